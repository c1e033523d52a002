#include "client/admin/servers/tabs/join_cluster_dialog.h"

#include "client/admin/servers/tabs/cluster_service_interface.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/validators/ip_validator.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "ui_join_cluster_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>

namespace {

QString joinClusterTr(const char* text)
{
    return QCoreApplication::translate("JoinClusterDlg", text);
}

}  // namespace

JoinClusterDlg::JoinClusterDlg(IClusterService* service)
    : QDialog(nullptr), form_(std::make_unique<Ui::JoinClusterDlg>()), service_(service)
{
    form_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
    validator_ = new IPValidator(IPValidator::IPv4 | IPValidator::RejectLoopback, this);
    form_->host->setValidator(validator_);
    // A service message is shown as it came, never read as markup.
    form_->laStatusMessage->setTextFormat(Qt::PlainText);
    form_->laStatusMessage->hide();
    const auto check = [this] { setOkEnabled(isInputComplete()); };
    connect(form_->host, &QLineEdit::editingFinished, this, check);
    connect(form_->port, &QSpinBox::editingFinished, this, check);
    connect(form_->host, &QLineEdit::textChanged, this, [this, check] {
        check();
        colourHost();
    });
    connect(form_->username, &QLineEdit::textChanged, this, check);
    connect(form_->password, &QLineEdit::textChanged, this, check);
    connect(form_->buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { onOkClicked(); });
    connect(form_->buttonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QDialog::reject);
}

JoinClusterDlg::~JoinClusterDlg()
{
    crypto::wipe(acceptedPassword_);
}

int JoinClusterDlg::exec(ClusterJoinRequest& request)
{
    form_->host->setText(QString::fromStdString(request.host));
    form_->port->setValue(request.port);
    form_->username->setText(QString::fromStdString(request.userName));
    form_->password->clear();
    // The colour follows every change, also when the text stays the same as last time.
    colourHost();
    form_->buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(true);
    setOkEnabled(false);
    form_->laStatusMessage->hide();
    form_->host->setFocus(Qt::OtherFocusReason);
    crypto::wipe(acceptedPassword_);
    const int result = QDialog::exec() == QDialog::Accepted ? 1 : 0;
    if (result == 1) {
        request.host = form_->host->text().toUtf8().toStdString();
        request.port = static_cast<uint16_t>(form_->port->value());
        request.userName = form_->username->text().toUtf8().toStdString();
        crypto::wipe(request.password);
        request.password = acceptedPassword_;
    }
    crypto::wipe(acceptedPassword_);
    form_->password->clear();
    return result;
}

bool JoinClusterDlg::isInputComplete() const
{
    return form_->host->hasAcceptableInput() && form_->port->hasAcceptableInput() &&
           !form_->username->text().isEmpty() && !form_->password->text().isEmpty();
}

void JoinClusterDlg::setOkEnabled(bool enable)
{
    form_->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(enable);
    if (enable) {
        form_->laStatusMessage->clear();
        form_->laStatusMessage->hide();
    }
}

void JoinClusterDlg::colourHost()
{
    form_->host->setStyleSheet(
        QStringLiteral("color: %1")
            .arg(form_->host->hasAcceptableInput() ? QStringLiteral("#CCCCCC") : QStringLiteral("#FF0000")));
}

std::string JoinClusterDlg::encipheredPassword() const
{
    std::string typed = form_->password->text().toUtf8().toStdString();
    std::string sealed = crypto::encrypt(typed, crypto::KeySet::site).value_or(std::string());
    crypto::wipe(typed);
    return sealed;
}

void JoinClusterDlg::onOkClicked()
{
    form_->buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(false);
    setOkEnabled(false);
    ClusterJoinRequest request;
    request.flag = false;
    request.host = form_->host->text().toUtf8().toStdString();
    request.port = static_cast<uint16_t>(form_->port->value());
    request.userName = form_->username->text().toUtf8().toStdString();
    request.password = encipheredPassword();
    if (request.password.empty()) {
        // Without the site key the password could only go out as typed: nothing is sent.
        showJoinResult(joinClusterTr("The password cannot be sent: this computer has no site key").toStdString(),
                       false);
        return;
    }
    ClusterJoinResult result;
    if (service_ != nullptr) {
        result = service_->requestJoin(request);
    } else {
        result.message = joinClusterTr("No cluster service").toStdString();
    }
    if (result.success) {
        acceptedPassword_ = request.password;
    }
    crypto::wipe(request.password);
    showJoinResult(result.message, result.success);
}

void JoinClusterDlg::showJoinResult(const std::string& message, bool success)
{
    if (success) {
        accept();
        return;
    }
    form_->buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(true);
    form_->laStatusMessage->setText(QString::fromStdString(message));
    form_->laStatusMessage->show();
}

void JoinClusterDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QDialog::changeEvent(event);
}
