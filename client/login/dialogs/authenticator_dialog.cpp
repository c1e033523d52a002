#include "client/login/dialogs/authenticator_dialog.h"

#include "client/login/dialogs/authenticator_answer.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_url_builder.h"
#include "common/network/payload/payload_login_records.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_wipe.h"

#include "ui_authenticator_dialog.h"

#include <QEvent>
#include <QPushButton>

#include <utility>

AuthenticatorDialog::AuthenticatorDialog(std::string host, unsigned short port)
    : ui_(new Ui::AuthenticatorDialog), host_(std::move(host)), port_(port),
      response_(std::make_unique<vms_common::network::AuthenticationResponse>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui_->laTitleBar, this);
    // Required fields whose own check only ever reports an empty field: the verdict is the server's.
    const auto anyText = [](const std::string&) { return true; };
    usernameField_ = ValidatorLineEdit(ui_->username, ui_->usernameError, ui_->usernameOk, true, anyText, 1);
    passwordField_ = ValidatorLineEdit(ui_->password, ui_->passwordError, ui_->passwordOk, true, anyText, 1);
    connect(ui_->username, &QLineEdit::textChanged, this, &AuthenticatorDialog::updateOkButton);
    connect(ui_->password, &QLineEdit::textChanged, this, &AuthenticatorDialog::updateOkButton);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &AuthenticatorDialog::authenticate);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

AuthenticatorDialog::~AuthenticatorDialog()
{
    delete ui_;
}

int AuthenticatorDialog::exec()
{
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    ui_->username->setFocus(Qt::OtherFocusReason);
    return QDialog::exec();
}

std::string AuthenticatorDialog::userId() const
{
    return response_->userId;
}

std::string AuthenticatorDialog::username() const
{
    return response_->username;
}

void AuthenticatorDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QDialog::changeEvent(event);
}

void AuthenticatorDialog::updateOkButton()
{
    ui_->buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(!ui_->username->text().isEmpty() && !ui_->password->text().isEmpty());
}

void AuthenticatorDialog::authenticate()
{
    using namespace vms_common::http::client;
    *response_ = vms_common::network::AuthenticationResponse();
    CurlClient client(false);
    const std::string url = UrlBuilder()
                                .setScheme(vms_common::network::httpScheme())
                                .setHost(host_)
                                .setPort(vms_common::network::httpsPort())
                                .setPath("/authentication/v1/basic")
                                .str();
    Request request(url, false);
    request.method = Request::Post;
    const std::string userName = ui_->username->text().toStdString();
    std::string password = ui_->password->text().toStdString();
    std::string body = authenticatorRequestBody(userName, password);
    request.setBody(body);
    crypto::wipe(body);
    crypto::wipe(password);
    request.setContentType("application/json");
    Response response;
    client.execute(request, response);
    if (auto answer = parseAuthenticatorAnswer(
            response.status,
            std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()))) {
        *response_ = *answer;
    }
    if (response_->success) {
        usernameField_.setOkay(true);
        passwordField_.setOkay(true);
        accept();
        return;
    }
    usernameField_.setOkay(false);
    passwordField_.setOkay(false);
    passwordField_.showError(tr("Invalid credentials").toStdString());
}
