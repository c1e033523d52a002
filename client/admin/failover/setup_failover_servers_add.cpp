#include "client/admin/failover/setup_failover_servers_add.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/framed_title.h"
#include "common/marshalling/records/failover_records.h"

#include "ui_setup_failover_servers_add.h"

#include <QPushButton>

SetupFailoverServersAdd::SetupFailoverServersAdd(const UniqueHostPort& uniqueHostPort)
    : FunctionEventReceiver(nullptr), form_(new Ui_SetupFailoverServersAdd), uniqueHostPort_(uniqueHostPort)
{
    form_->setupUi(this);
    // Escape asks before typed edits are dropped.
    DiscardQuestion::watch(*this);
    // A window manager's dialog with its own title bar, so that it can be moved and closed as any window; the
    // label names it where no frame is drawn.
    useFramedTitle(*this, *form_->laTitleBar);
    new DragEventFilter(form_->laTitleBar, this);
    const vms_common::failover::MonitoredServer defaults;
    form_->host->setText(QString::fromStdString(defaults.host));
    form_->port->setValue(defaults.port);
    form_->username->setText(QString::fromStdString(defaults.username));
    form_->password->setText(QString::fromStdString(defaults.password));
    okButton()->setEnabled(false);

    host_ = ValidatorLineEdit(
        form_->host, form_->hostError, form_->hostOk, true,
        [this](const std::string& text) { return !uniqueHostPort_ || uniqueHostPort_(text, form_->port->value()); }, 0);
    port_ = ValidatorSpinBox(form_->port, form_->portError, form_->portOk);
    username_ = ValidatorLineEdit(
        form_->username, form_->usernameError, form_->usernameOk, true, [](const std::string&) { return true; }, 0);
    password_ = ValidatorPassword(
        form_->password, form_->passwordError, form_->passwordOk, true, false, false,
        [](const std::string&) { return true; }, 0);
    host_.onTextChanged([this](const QVariant& value) { hostEdited(value.toString()); });
    username_.onTextChanged(
        [this](const QVariant& value) { givenEdited(username_, usernameGiven_, value.toString()); });
    password_.onTextChanged(
        [this](const QVariant& value) { givenEdited(password_, passwordGiven_, value.toString()); });
    connect(form_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SetupFailoverServersAdd::~SetupFailoverServersAdd()
{
    form_->password->clear();
    delete form_;
}

std::string SetupFailoverServersAdd::host() const
{
    return form_->host->text().toStdString();
}

int SetupFailoverServersAdd::port() const
{
    return form_->port->value();
}

std::string SetupFailoverServersAdd::username() const
{
    return form_->username->text().toStdString();
}

std::string SetupFailoverServersAdd::password() const
{
    return form_->password->text().toStdString();
}

QPushButton* SetupFailoverServersAdd::okButton() const
{
    return form_->buttonBox->button(QDialogButtonBox::Ok);
}

void SetupFailoverServersAdd::hostEdited(const QString& text)
{
    // A server already monitored on this port cannot be added a second time: the message under the host
    // says so and OK stays disabled.
    const bool given = !text.trimmed().isEmpty();
    hostGiven_ = given && (!uniqueHostPort_ || uniqueHostPort_(text.toStdString(), form_->port->value()));
    const bool mark = hostGiven_;
    postFunction(this, [this, mark] { host_.setOkay(mark); });
    updateOk();
}

void SetupFailoverServersAdd::givenEdited(ValidatorWidget& field, bool& flag, const QString& text)
{
    flag = !text.trimmed().isEmpty();
    const bool mark = flag;
    ValidatorWidget* target = &field;
    postFunction(this, [target, mark] { target->setOkay(mark); });
    updateOk();
}

void SetupFailoverServersAdd::updateOk()
{
    okButton()->setEnabled(hostGiven_ && usernameGiven_ && passwordGiven_);
}
