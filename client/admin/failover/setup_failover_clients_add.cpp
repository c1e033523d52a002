#include "client/admin/failover/setup_failover_clients_add.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/framed_title.h"
#include "common/marshalling/records/failover_records.h"

#include "ui_setup_failover_clients_add.h"

#include <QCoreApplication>
#include <QPushButton>

SetupFailoverClientsAdd::SetupFailoverClientsAdd(const UniqueHostPort& uniqueHostPort)
    : FunctionEventReceiver(nullptr), form_(new Ui_SetupFailoverClientsAdd), uniqueHostPort_(uniqueHostPort)
{
    form_->setupUi(this);
    // Escape asks before typed edits are dropped.
    DiscardQuestion::watch(*this);
    // A window manager's dialog with its own title bar, so that it can be moved and closed as any window; the
    // label names it where no frame is drawn.
    useFramedTitle(*this, *form_->laTitleBar);
    new DragEventFilter(form_->laTitleBar, this);
    okButton()->setEnabled(false);
    host_ = ValidatorLineEdit(
        form_->host, form_->hostErr, form_->hostOk, true,
        [this](const std::string& text) { return !uniqueHostPort_ || uniqueHostPort_(text, form_->port->value()); }, 0);
    host_.onTextChanged([this](const QVariant& value) { hostEdited(value.toString()); });
    port_ = ValidatorSpinBox(form_->port, form_->portErr, form_->portOk);
    clusterName_ = ValidatorLineEdit(
        form_->clusterName, form_->clusterNameErr, form_->clusterNameOk, true, [](const std::string&) { return true; },
        0);
    clusterName_.setNameRule(QCoreApplication::translate("SetupFailoverClientsAdd", "Cluster name"));
    clusterName_.onTextChanged([this](const QVariant& value) { clusterNameEdited(value.toString()); });
    connect(form_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const vms_common::failover::FailoverClient defaults;
    form_->host->setText(QString::fromStdString(defaults.host));
    form_->port->setValue(defaults.port);
    form_->clusterName->setText(QString::fromStdString(defaults.clusterName));
}

SetupFailoverClientsAdd::~SetupFailoverClientsAdd()
{
    delete form_;
}

std::string SetupFailoverClientsAdd::host() const
{
    return form_->host->text().toStdString();
}

int SetupFailoverClientsAdd::port() const
{
    return form_->port->value();
}

std::string SetupFailoverClientsAdd::clusterName() const
{
    return form_->clusterName->text().toStdString();
}

QPushButton* SetupFailoverClientsAdd::okButton() const
{
    return form_->buttonBox->button(QDialogButtonBox::Ok);
}

void SetupFailoverClientsAdd::hostEdited(const QString& text)
{
    // A host already used on this port cannot be added a second time: the message under the host says so
    // and OK stays disabled.
    hostValid_ =
        !text.trimmed().isEmpty() && (!uniqueHostPort_ || uniqueHostPort_(text.toStdString(), form_->port->value()));
    const bool mark = hostValid_;
    postFunction(this, [this, mark] { host_.setOkay(mark); });
    updateOk();
}

void SetupFailoverClientsAdd::clusterNameEdited(const QString& /*text*/)
{
    // The name rule has shown its reason under the field already (the field's live check runs first).
    clusterNameGiven_ = !clusterName_.errorText().isError;
    const bool mark = clusterNameGiven_;
    postFunction(this, [this, mark] { clusterName_.setOkay(mark); });
    updateOk();
}

void SetupFailoverClientsAdd::updateOk()
{
    okButton()->setEnabled(hostValid_ && clusterNameGiven_);
}
