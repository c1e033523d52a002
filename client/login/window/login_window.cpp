#include "client/login/window/login_window.h"

#include "client/login/domain/domain_login.h"
#include "client/login/languages/ui_languages.h"
#include "client/login/records/login_credentials.h"
#include "client/login/window/login_enterprise_result.h"
#include "client/views/views_resources.h"
#include "client/widgets/controls/busy_mark.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/session/demonstration_site.h"
#include "common/http/login/enterprise_host.h"
#include "common/http/login/http_current_login.h"
#include "common/http/oidc/oidc_authorization_code_flow.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include "ui_login_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::network::AuthenticationRequest;
using vms_common::network::AuthenticationResponse;

// Logins from the window's pages: connection type 2, a user name and password.
constexpr int kWindowConnectionType = 2;
constexpr int kPasswordLoginKind = 2;
// The enterprise login's token login.
constexpr int kTokenLoginKind = 1;
constexpr int kTokenConnectionType = 0;

std::string loginWindowUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The logo as designed (logical pixels) and its title's size.
constexpr int kLoginLogoWidth = 300;
constexpr int kLoginLogoHeight = 70;
constexpr int kLoginLogoMinimumWidth = 350;
constexpr int kLoginLogoMinimumHeight = 75;
constexpr qreal kLoginTitlePoints = 50;
// Below this scale the logo and the title give way to the login pages.
constexpr qreal kLoginBrandSmallest = 0.3;

// The logo at its logical size for a screen of the ratio: from its @2x picture where the ratio asks for
// more pixels than the plain one has.
QPixmap loginWindowLogo(const QSize& size, qreal ratio)
{
    const QString plain = QStringLiteral(":/logo/images/logo/ostrel-logo.png");
    const QString sharp = QStringLiteral(":/logo/images/logo/ostrel-logo@2x.png");
    QPixmap source(ratio > 1.0 && QFile::exists(sharp) ? sharp : plain);
    if (source.isNull()) {
        return QPixmap();
    }
    QPixmap shown = source.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    return shown;
}

bool loginWindowIsLoopbackName(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

}  // namespace

LoginWindow::LoginWindow(ILoginWindowHandler* handler)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), ui_(new Ui::LoginWindow), hostBusy_(nullptr),
      loginBusy_(nullptr), handler_(handler), retryTimer_(new QTimer(this)), dualLoginTimer_(new QTimer(this)),
      firstResponse_(std::make_unique<AuthenticationResponse>())
{
    // The combo box's arrow image is one of the views library's resources.
    views::ensureResources();
    retryTimer_->setObjectName(QStringLiteral("retryTimer"));
    dualLoginTimer_->setObjectName(QStringLiteral("dualLoginTimer"));
    ui_->setupUi(this);
    setWindowTitle(windowTitle() + demonstrationSiteTitleSuffix());
    ui_->centralStackedWidget->setCurrentWidget(ui_->pageLogin);
    formTopMargin_ = ui_->verticalLayout->contentsMargins().top();
    setBrandScale(1.0);
    dragFilter_ = new DragEventFilter(ui_->logo, this);
    // The busy marks sit under the buttons whose request they stand for.
    const auto addBusyMark = [](QPushButton* button, const char* name) {
        auto* mark = new BusyMark(button->parentWidget());
        mark->setObjectName(QString::fromLatin1(name));
        if (auto* box = qobject_cast<QBoxLayout*>(button->parentWidget()->layout())) {
            box->insertWidget(box->indexOf(button) + 1, mark, 0, Qt::AlignHCenter);
        }
        return mark;
    };
    hostBusy_ = addBusyMark(ui_->checkHost, "hostBusy");
    loginBusy_ = addBusyMark(ui_->first_user_authenticate, "loginBusy");
    // What a server says is shown as it is, never as rich text.
    for (QLabel* label : {ui_->host_error, ui_->first_user_error, ui_->second_user_error}) {
        label->setTextFormat(Qt::PlainText);
    }

    connect(ui_->gotoSettings, &QPushButton::clicked, this, [this] {
        retryTimer_->stop();
        ui_->centralStackedWidget->setCurrentWidget(ui_->pageSettings);
    });
    connect(ui_->applySettings, &QPushButton::clicked, this, &LoginWindow::applySettings);
    // On a low screen only the shown page takes room: another page fits the form again.
    for (QStackedWidget* stack : {ui_->loginStackedWidget, ui_->centralStackedWidget}) {
        connect(stack, &QStackedWidget::currentChanged, this, [this] {
            if (compactPages_ && isVisible()) {
                fitToScreen();
            }
        });
    }
    connect(ui_->close, &QPushButton::clicked, this, [this] { QCoreApplication::postEvent(this, new QCloseEvent()); });
    connect(ui_->back_to_first_user, &QPushButton::clicked, this, [this] {
        ui_->loginStackedWidget->setCurrentWidget(ui_->firstLogin);
        updateButtons();
        dualLoginTimer_->stop();
        abandonDualLogin();
    });
    connect(ui_->host, &QLineEdit::textChanged, ui_->host_error, &QWidget::hide);
    connect(ui_->checkHost, &QPushButton::clicked, this, &LoginWindow::checkTypedHost);
    connect(ui_->back_to_host, &QPushButton::clicked, this, [this] {
        showError(LoginErrorType::None, std::string());
        ui_->loginStackedWidget->setCurrentWidget(ui_->hostPage);
    });
    for (QLineEdit* edit : {ui_->username, ui_->password, ui_->usernameAdmin, ui_->passwordAdmin}) {
        connect(edit, &QLineEdit::textChanged, this, &LoginWindow::updateButtons);
    }
    buildLanguageList();
    connect(ui_->languages, &QComboBox::currentTextChanged, this, [this] {
        const QString key = ui_->languages->currentData(Qt::UserRole).toString();
        vms_common::logger::guardedCall("LoginWindow language choice", [&key] { setLanguage(key.toStdString()); });
    });
    dualLoginTimer_->setInterval(ClientEnvironment::instance().options.getInt(ClientOption::DualLoginInterval) * 1000);
    retryTimer_->setInterval(kRetryIntervalMs);
    connect(dualLoginTimer_, &QTimer::timeout, this, &LoginWindow::resetToFirstUser);
    connect(retryTimer_, &QTimer::timeout, this, &LoginWindow::automaticAttempt);
    connect(ui_->sso, &QRadioButton::toggled, this, [this](bool checked) {
        ui_->preferredUsername->setEnabled(!checked);
        ui_->preferredPassword->setEnabled(!checked);
    });
    connect(ui_->authorizationCodeFlowAbort, &QPushButton::clicked, this, [this] { abortRequested_ = true; });
    connect(ui_->enterpriseSsoLogin, &QPushButton::clicked, this, &LoginWindow::enterpriseLogin);
    connect(ui_->first_user_authenticate, &QPushButton::clicked, this, &LoginWindow::firstUserLogin);
    connect(ui_->second_user_authenticate, &QPushButton::clicked, this, &LoginWindow::secondUserLogin);

    for (QLineEdit* edit : {ui_->host, ui_->username, ui_->password, ui_->usernameAdmin, ui_->passwordAdmin}) {
        edit->installEventFilter(this);
    }
}

LoginWindow::~LoginWindow()
{
    delete ui_;
}

void LoginWindow::buildLanguageList()
{
    ui_->languages->clear();
    ui_->languages->setView(new QListView(ui_->languages));
    ui_->languages->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView::item { min-height: 35px; min-width: 50px; }"));
    for (const auto& [shown, key] : loginLanguageList()) {
        ui_->languages->addItem(shown, key);
    }
    // The list comes sorted by the shown names' UTF-16 code units; "English" stays the current item.
    ui_->languages->setCurrentIndex(ui_->languages->findData(QStringLiteral("English")));
}

std::string LoginWindow::host() const
{
    return loginWindowUtf8(ui_->host->text());
}

std::string LoginWindow::username() const
{
    return loginWindowUtf8(ui_->username->text());
}

std::string LoginWindow::password() const
{
    return loginWindowUtf8(ui_->password->text());
}

// ---- Errors and requests

void LoginWindow::showError(LoginErrorType type, const std::string& detail)
{
    ui_->pageLogin->setEnabled(true);
    loginBusy_->setRunning(false);
    const char* source = loginErrorSourceText(static_cast<int>(type));
    QString message = source != nullptr ? QCoreApplication::translate("LoginWindow", source) : QString();
    QLabel* label = nullptr;
    if (ui_->hostPage->isVisibleTo(this)) {
        label = ui_->host_error;
    } else if (ui_->firstLogin->isVisibleTo(this)) {
        if (!detail.empty()) {
            message += QLatin1Char('\n') + QString::fromStdString(detail);
        }
        label = ui_->first_user_error;
    } else if (ui_->secondLogin->isVisibleTo(this)) {
        label = ui_->second_user_error;
    }
    if (label == nullptr) {
        return;
    }
    label->setText(message);
    label->setVisible(!message.isEmpty());
    // What the window says, for the operator's support and for tools driving the window (the label is not
    // otherwise readable from outside the program).
    if (!message.isEmpty()) {
        vms_common::logger::Logger::instance().debugf("Login window says '%s' (%s)", message.toUtf8().constData(),
                                                      label->objectName().toUtf8().constData());
    }
}

void LoginWindow::startRequest()
{
    ui_->first_user_error->hide();
    ui_->second_user_error->hide();
    ui_->pageLogin->setEnabled(false);
    loginBusy_->setRunning(true);
}

void LoginWindow::endRequest()
{
    ui_->pageLogin->setEnabled(true);
    loginBusy_->setRunning(false);
}

void LoginWindow::checkHostThen(const std::string& hostText, bool keepKeys, std::function<void(bool answers)> then)
{
    const uint64_t check = ++hostCheck_;
    hostCheckRunning_ = true;
    ui_->checkHost->setEnabled(false);
    hostBusy_->setRunning(true);
    if (keepKeys && !holdingKeys_) {
        holdingKeys_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    handler_->checkHost(hostText, [this, check, hostText, then](const HostCheckResult& result) {
        if (check != hostCheck_) {
            return;
        }
        hostCertificate_ = result.answers ? vms_common::network::tls::CertificateFault::None : result.certificate;
        if (result.answers) {
            identityProvider_ = result.provider;
            ui_->host_info->setText(QString::fromStdString(hostText));
            ui_->enterprise_sso->setVisible(identityProvider_.enabled.oidc);
            ui_->loginStackedWidget->setCurrentWidget(ui_->firstLogin);
        }
        endHostCheck();
        if (then) {
            then(result.answers);
        }
    });
}

LoginErrorType LoginWindow::unansweredHostError() const
{
    switch (hostCertificate_) {
    case vms_common::network::tls::CertificateFault::Expired:
        return LoginErrorType::CertificateExpired;
    case vms_common::network::tls::CertificateFault::NotYetValid:
        return LoginErrorType::CertificateNotYetValid;
    case vms_common::network::tls::CertificateFault::Refused:
        return LoginErrorType::CertificateRefused;
    case vms_common::network::tls::CertificateFault::None:
        break;
    }
    return LoginErrorType::InvalidHost;
}

void LoginWindow::endHostCheck()
{
    hostCheckRunning_ = false;
    hostBusy_->setRunning(false);
    ui_->checkHost->setEnabled(true);
    if (!holdingKeys_) {
        return;
    }
    holdingKeys_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    // The keys go where the user would have typed them once the page was there: one after the other to the
    // field that has the focus by then (a Tab moves it on).
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(heldKeys_);
    heldKeys_.clear();
    for (std::unique_ptr<QKeyEvent>& key : keys) {
        if (QWidget* target = QApplication::focusWidget(); target != nullptr && target->window() == this) {
            QApplication::sendEvent(target, key.get());
        }
    }
}

void LoginWindow::checkTypedHost()
{
    if (hostCheckRunning_) {
        return;
    }
    checkHostThen(host(), true, [this](bool answers) {
        if (!answers) {
            showError(unansweredHostError(), std::string());
        }
    });
}

void LoginWindow::updateButtons()
{
    QWidget* page = ui_->loginStackedWidget->currentWidget();
    if (page == ui_->firstLogin) {
        initDomainLogin(host());
        const bool singleSignOn = singleSignOnApplies();
        ui_->first_user_authenticate->setEnabled(
            singleSignOn || (!ui_->username->text().isEmpty() && !ui_->password->text().isEmpty()));
    } else if (page == ui_->secondLogin) {
        dualLoginTimer_->start();
        ui_->second_user_authenticate->setEnabled(!ui_->usernameAdmin->text().isEmpty() &&
                                                  !ui_->passwordAdmin->text().isEmpty());
    }
    ui_->first_user_error->hide();
    ui_->second_user_error->hide();
}

AuthenticationRequest LoginWindow::firstUserRequest(const QString& username, const QString& password) const
{
    return AuthenticationRequest(host(), loginWindowUtf8(username), loginWindowUtf8(password), kWindowConnectionType,
                                 kPasswordLoginKind);
}

// ---- First and second user

void LoginWindow::firstUserLogin()
{
    startRequest();
    handler_->authenticate(
        firstUserRequest(ui_->username->text(), ui_->password->text()),
        [this](const AuthenticationResponse& response) { acceptFirstUser(response); },
        [this](LoginErrorType error) {
            endRequest();
            showError(error, std::string());
            if (error == LoginErrorType::InvalidCredentials && ui_->firstLogin->isVisibleTo(this)) {
                // The user name stays; the password is typed again at once, over the wrong one.
                ui_->password->setFocus(Qt::OtherFocusReason);
                ui_->password->selectAll();
            }
        });
}

void LoginWindow::acceptFirstUser(const AuthenticationResponse& response)
{
    endRequest();
    if (mode_ != kDualLogin || response.isAdmin) {
        // Administrators never need a second user.
        handler_->loginSucceeded(response);
        return;
    }
    *firstResponse_ = response;
    ui_->firstUserInfo->setText(QString::fromStdString(response.username) + QStringLiteral(" on ") + ui_->host->text());
    ui_->loginStackedWidget->setCurrentWidget(ui_->secondLogin);
    showError(LoginErrorType::DualLoginRequired, std::string());
    dualLoginTimer_->start();
}

void LoginWindow::secondUserLogin()
{
    startRequest();
    handler_->authenticate(
        firstUserRequest(ui_->usernameAdmin->text(), ui_->passwordAdmin->text()),
        [this](const AuthenticationResponse& response) { acceptSecondUser(response); },
        [this](LoginErrorType error) {
            endRequest();
            showError(error, std::string());
        });
}

void LoginWindow::acceptSecondUser(const AuthenticationResponse& second)
{
    endRequest();
    if (second.userId == firstResponse_->userId) {
        resetSecondUser();
        showError(LoginErrorType::SameUser, std::string());
        return;
    }
    if (!second.success) {
        resetSecondUser();
        dualLoginTimer_->stop();
        showError(LoginErrorType::InvalidCredentials, std::string());
        return;
    }
    // The controller has just recorded the second user: the first is the one logged in.
    std::string firstPassword = password();
    const std::string credential = crypto::encrypt(firstPassword).value_or(std::string());
    crypto::wipe(firstPassword);
    const AuthenticationResponse first = *firstResponse_;
    CurrentLogin::instance().update([&first, &credential](CurrentLogin::Record& record) {
        record.host = first.host;
        record.port = first.port;
        record.userId = first.userId;
        record.userName = first.username;
        record.isAdmin = first.isAdmin;
        record.foreignKey = first.foreignKey;
        record.oldPasswords = first.oldPasswords;
        record.credential = credential;
        record.loginKind = 1;
    });
    *firstResponse_ = AuthenticationResponse();
    handler_->loginSucceeded(first);
    // Emptying the second-user fields counts as an edit of them: the timer stops after that, or it would
    // run on behind an accepted login.
    resetSecondUser();
    dualLoginTimer_->stop();
}

void LoginWindow::resetSecondUser()
{
    ui_->usernameAdmin->clear();
    ui_->passwordAdmin->clear();
    ui_->second_user_authenticate->setEnabled(false);
    ui_->usernameAdmin->setFocus();
}

void LoginWindow::resetToFirstUser()
{
    ui_->usernameAdmin->clear();
    ui_->passwordAdmin->clear();
    ui_->username->clear();
    ui_->password->clear();
    ui_->first_user_authenticate->setEnabled(false);
    ui_->second_user_authenticate->setEnabled(false);
    ui_->loginStackedWidget->setCurrentWidget(ui_->firstLogin);
    ui_->first_user_error->hide();
    ui_->second_user_error->hide();
    ui_->username->setFocus();
    dualLoginTimer_->stop();
    abandonDualLogin();
}

void LoginWindow::abandonDualLogin()
{
    if (firstResponse_->userId.empty()) {
        return;
    }
    *firstResponse_ = AuthenticationResponse();
    CurrentLogin::instance().reset();
}

// ---- Automatic retry

void LoginWindow::automaticAttempt()
{
    retryTimer_->stop();
    startRequest();
    checkHostThen(host(), false, [this](bool answers) {
        if (!answers) {
            endRequest();
            showError(unansweredHostError(), std::string());
            retryTimer_->start();
            return;
        }
        handler_->authenticate(
            firstUserRequest(ui_->username->text(), ui_->password->text()),
            [this](const AuthenticationResponse& response) {
                endRequest();
                handler_->loginSucceeded(response);
            },
            [this](LoginErrorType error) {
                endRequest();
                showError(error, std::string());
                retryTimer_->start();
            });
    });
}

// ---- Enterprise login

void LoginWindow::setEnterpriseControlsEnabled(bool enabled)
{
    for (QWidget* widget : {static_cast<QWidget*>(ui_->back_to_host_frame),
                            static_cast<QWidget*>(ui_->enterpriseSsoLogin), static_cast<QWidget*>(ui_->username),
                            static_cast<QWidget*>(ui_->password), static_cast<QWidget*>(ui_->first_user_authenticate),
                            static_cast<QWidget*>(ui_->close), static_cast<QWidget*>(ui_->gotoSettings)}) {
        widget->setEnabled(enabled);
    }
}

void LoginWindow::enterpriseLogin()
{
    // The flow keeps events flowing while it waits: a second start meanwhile is ignored.
    if (enterpriseRunning_) {
        return;
    }
    enterpriseRunning_ = true;
    vms_common::logger::guardedCall("LoginWindow::enterpriseLogin", [this] { runEnterpriseFlow(); });
    ui_->authorizationCodeFlowAbort->setEnabled(false);
    setEnterpriseControlsEnabled(true);
    enterpriseRunning_ = false;
}

void LoginWindow::runEnterpriseFlow()
{
    // An automatic attempt must not start inside the flow: it would disable the page and its Abort button.
    retryTimer_->stop();
    startRequest();
    // The flow has its own Abort button: no busy mark while the browser is out.
    endRequest();
    ui_->authorizationCodeFlowAbort->setEnabled(true);
    setEnterpriseControlsEnabled(false);
    abortRequested_ = false;

    nlohmann::json result;
    {
        vms_common::oidc::Provider provider = identityProvider_.oidc;
        // The browser is the client's own setting; a browser path from the provider record is never run.
        const std::string browser =
            ClientEnvironment::instance().options.getString(ClientOption::EnterpriseLoginBrowser);
        vms_common::oidc::AuthorizationCodeFlow flow(std::move(provider), browser);
        result = flow.authorize([this] {
            QCoreApplication::processEvents();
            return abortRequested_;
        });
    }
    EnterpriseLoginOutcome outcome = readEnterpriseLoginResult(result);
    if (const auto token = result.is_object() ? result.find("id_token") : result.end();
        token != result.end() && token->is_string()) {
        crypto::wipe(token->get_ref<std::string&>());
    }
    if (outcome.idToken) {
        AuthenticationRequest request(host(), std::string(), std::string(), kTokenConnectionType, kTokenLoginKind);
        // The token login hands the request's hashed-password field to the token login method.
        request.hashedPassword = std::move(*outcome.idToken);
        crypto::wipe(*outcome.idToken);
        loginBusy_->setRunning(true);
        handler_->authenticate(
            request,
            [this](const AuthenticationResponse& response) {
                endRequest();
                handler_->loginSucceeded(response);
            },
            [this](LoginErrorType error) {
                endRequest();
                showError(error, std::string());
            });
    }
    if (outcome.failed) {
        showError(LoginErrorType::EnterpriseAuthenticationFailed, outcome.detail);
    }
}

// ---- Showing the pages

bool LoginWindow::singleSignOnApplies() const
{
    // Under dual login both users type their names: a single sign-on would log the desktop account in
    // twice, and the second user could never confirm the first.
    return domainJoined() && ui_->sso->isChecked() && mode_ != kDualLogin;
}

void LoginWindow::fillFirstUser(const std::string& hostText, const std::string& user, const std::string& secret)
{
    initDomainLogin(hostText);
    const bool singleSignOn = singleSignOnApplies();
    if (singleSignOn) {
        ui_->username->setText(QString::fromStdString(kova::userName()));
        ui_->password->clear();
    } else {
        ui_->username->setText(QString::fromStdString(user));
        ui_->password->setText(QString::fromStdString(secret));
    }
    ui_->username->setEnabled(!singleSignOn);
    ui_->password->setEnabled(!singleSignOn);
}

void LoginWindow::showLogin(const LoginCredentials& credentials, int mode)
{
    if (isHidden()) {
        showNormal();
        moveToScreen();
        showFullScreenOnTarget();
    }
    mode_ = mode;
    // A request whose answer was dropped (a logout came first) must not leave the pages disabled, nor a host
    // check its answer to come.
    endRequest();
    ++hostCheck_;
    endHostCheck();
    dualLoginTimer_->stop();
    *firstResponse_ = AuthenticationResponse();
    ui_->centralStackedWidget->setCurrentWidget(ui_->pageLogin);
    ui_->loginStackedWidget->setCurrentWidget(ui_->hostPage);
    ui_->host->setText(QString::fromStdString(credentials.host));
    fillFirstUser(credentials.host, credentials.username, credentials.password);
    ui_->usernameAdmin->clear();
    ui_->passwordAdmin->clear();
    ui_->second_user_authenticate->setEnabled(false);
    ui_->first_user_error->hide();
    ui_->second_user_error->hide();
    retryTimer_->stop();
    if (mode == kAutomaticRetry) {
        showError(LoginErrorType::None, std::string());
        retryTimer_->start();
    }
}

void LoginWindow::showRefusal(const LoginCredentials& credentials, const std::string& reason)
{
    showLogin(credentials, kManual);
    // The host answered a moment ago: the first-user page at once, with the provider known from then.
    ui_->host_info->setText(QString::fromStdString(credentials.host));
    ui_->enterprise_sso->setVisible(identityProvider_.enabled.oidc);
    ui_->loginStackedWidget->setCurrentWidget(ui_->firstLogin);
    updateButtons();
    // A reason from the server, cut to what a label shows.
    std::string shown = reason.substr(0, 200);
    showError(LoginErrorType::AuthorizationRefused, shown);
    ui_->password->setFocus(Qt::OtherFocusReason);
}

// ---- Settings page

void LoginWindow::setSettings(const LoginWindowSettings& settings)
{
    for (const QMetaObject::Connection& connection : settingConnections_) {
        disconnect(connection);
    }
    settingConnections_.clear();
    screenIndex_ = settings.screenIndex;
    ui_->preferredHost->clear();
    ui_->preferredUsername->clear();
    ui_->preferredPassword->clear();
    const bool editable = !settings.dualLogin;
    ui_->preferredHost->setEnabled(editable);
    ui_->preferredUsername->setEnabled(editable);
    ui_->preferredPassword->setEnabled(editable);
    ui_->sso->setEnabled(!settings.dualLogin);
    if (editable) {
        ui_->preferredHost->setText(QString::fromStdString(settings.preferredHost));
        ui_->preferredUsername->setText(QString::fromStdString(settings.preferredUsername));
        ui_->preferredPassword->setText(QString::fromStdString(settings.preferredPassword));
    }
    ui_->videowall->setChecked(settings.videowall);
    ui_->autoStart->setChecked(settings.autoStart);
    // The three login options are one exclusive group: the one that holds is checked, "Manually" otherwise.
    ui_->none->setChecked(true);
    ui_->autoSignin->setChecked(settings.autoSignin && editable);
    ui_->sso->setChecked(settings.sso);
    const int language = ui_->languages->findData(QString::fromStdString(currentLanguageName()), Qt::UserRole,
                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (language >= 0) {
        ui_->languages->setCurrentIndex(language);
    }
    ui_->host->setReadOnly(settings.hostFixed);
    for (QLineEdit* edit : {ui_->preferredHost, ui_->preferredUsername, ui_->preferredPassword}) {
        settingConnections_.push_back(
            connect(edit, &QLineEdit::textChanged, this, [this, editable] { updateAutoSignin(editable); }));
    }
}

void LoginWindow::updateAutoSignin(bool editable)
{
    const QString defaultHost = ui_->preferredHost->text();
    // Automatic sign-in only for a server given by address or on this machine.
    const bool allowed =
        (loginWindowIsLoopbackName(defaultHost) || kova::isValidIpAddress(loginWindowUtf8(defaultHost))) &&
        !ui_->preferredUsername->text().isEmpty() && !ui_->preferredPassword->text().isEmpty();
    ui_->autoSignin->setEnabled(allowed && editable);
    if (!allowed && ui_->autoSignin->isChecked()) {
        ui_->none->setChecked(true);
    }
}

void LoginWindow::applySettings()
{
    LoginWindowSettings settings;
    settings.preferredHost = loginWindowUtf8(ui_->preferredHost->text());
    settings.preferredUsername = loginWindowUtf8(ui_->preferredUsername->text());
    settings.preferredPassword = loginWindowUtf8(ui_->preferredPassword->text());
    settings.videowall = ui_->videowall->isChecked();
    settings.autoStart = ui_->autoStart->isChecked();
    settings.autoSignin = ui_->autoSignin->isChecked();
    settings.sso = ui_->sso->isChecked();
    settings.dualLogin = false;
    settings.screenIndex = -1;
    settings.hostFixed = false;
    settings.commandLineHost = ClientEnvironment::instance().host;
    handler_->saveLoginSettings(settings);

    std::string hostToUse;
    if (ui_->host->isReadOnly()) {
        hostToUse = loadEnterpriseHost();
    } else {
        hostToUse = settings.commandLineHost.empty() ? settings.preferredHost : settings.commandLineHost;
    }
    ui_->host->setText(QString::fromStdString(hostToUse));
    fillFirstUser(hostToUse, settings.preferredUsername, settings.preferredPassword);
    ui_->first_user_error->hide();
    ui_->second_user_error->hide();
    ui_->centralStackedWidget->setCurrentWidget(ui_->pageLogin);
    ui_->loginStackedWidget->setCurrentWidget(ui_->hostPage);
    checkHostThen(hostToUse, false, [this](bool answers) {
        if (!answers) {
            showError(unansweredHostError(), std::string());
            return;
        }
        focusCredentials();
    });
}

void LoginWindow::focusCredentials()
{
    if (ui_->username->text().isEmpty()) {
        ui_->username->setFocus();
    } else {
        ui_->password->setFocus();
    }
}

// ---- Events

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    // While a host check runs, the keys typed into this window wait for the page that follows it.
    if (holdingKeys_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                         event->type() == QEvent::ShortcutOverride)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            if (event->type() != QEvent::ShortcutOverride) {
                const auto* key = static_cast<QKeyEvent*>(event);
                heldKeys_.push_back(std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text(),
                                                                key->isAutoRepeat(),
                                                                static_cast<ushort>(key->count())));
            }
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            vms_common::logger::guardedCall("LoginWindow return key", [this] {
                QWidget* page = ui_->loginStackedWidget->currentWidget();
                if (page == ui_->hostPage) {
                    checkTypedHost();
                } else if (page == ui_->firstLogin) {
                    if (ui_->first_user_authenticate->isEnabled()) {
                        ui_->first_user_authenticate->click();
                    }
                } else if (page == ui_->secondLogin) {
                    if (ui_->second_user_authenticate->isEnabled()) {
                        ui_->second_user_authenticate->click();
                    }
                }
            });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LoginWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // An enterprise login waiting for its browser must not keep the program from ending.
    abortRequested_ = true;
    vms_common::logger::guardedCall("LoginWindow::closeEvent", [this] { handler_->loginWindowClosed(); });
}

void LoginWindow::showEvent(QShowEvent* event)
{
    ui_->host_error->hide();
    ui_->authorizationCodeFlowAbort->setEnabled(false);
    QWidget::showEvent(event);
}

void LoginWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        // The form's title comes back translated, without the run's suffix.
        setWindowTitle(windowTitle() + demonstrationSiteTitleSuffix());
        ui_->label_Or->setText(QCoreApplication::translate("LoginWindow", "Or"));
        ui_->label_Or->setMinimumWidth(QFontMetrics(ui_->label_Or->font()).boundingRect(ui_->label_Or->text()).width());
    }
    QWidget::changeEvent(event);
}

// ---- Placement

void LoginWindow::moveToScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screenIndex_ < 0 || screenIndex_ >= screens.size()) {
        return;
    }
    const QRect area = screens.at(screenIndex_)->geometry();
    move(area.topLeft() + QPoint((area.width() - width()) / 2, (area.height() - height()) / 2));
}

QScreen* LoginWindow::targetScreen() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screenIndex_ >= 0 && screenIndex_ < screens.size()) {
        return screens.at(screenIndex_);
    }
    if (QScreen* at = QGuiApplication::screenAt(geometry().center())) {
        return at;
    }
    return QGuiApplication::primaryScreen();
}

void LoginWindow::fitToScreen()
{
    QScreen* screen = targetScreen();
    if (screen == nullptr) {
        return;
    }
    const int room = screen->geometry().height();
    QMargins margins = ui_->verticalLayout->contentsMargins();
    const auto fits = [this, room] {
        // A shown, hidden or resized child is counted only once every layout above it has been told: the
        // layouts keep their children's sizes until then.
        for (QWidget* child : findChildren<QWidget*>()) {
            child->updateGeometry();
            if (QLayout* own = child->layout()) {
                own->invalidate();
            }
        }
        ui_->verticalLayout->invalidate();
        return ui_->verticalLayout->minimumSize().height() <= room;
    };
    // The form as designed first; then less space above it; then only the page shown takes room (the form
    // then fits again whenever the page changes); then the logo and the title shrink with the room; only on
    // a screen too low even for a small logo do they give way.
    margins.setTop(formTopMargin_);
    ui_->verticalLayout->setContentsMargins(margins);
    ui_->frLogo->show();
    brandRatio_ = screen->devicePixelRatio();
    setBrandScale(1.0);
    setCompactPages(false);
    if (!fits()) {
        margins.setTop(margins.bottom());
        ui_->verticalLayout->setContentsMargins(margins);
        if (!fits()) {
            setCompactPages(true);
        }
        for (int step = 9; !fits() && step >= qRound(kLoginBrandSmallest * 10); --step) {
            setBrandScale(step / 10.0);
        }
        if (!fits()) {
            ui_->frLogo->hide();
        }
    }
    ui_->verticalLayout->activate();
}

void LoginWindow::setCompactPages(bool compact)
{
    compactPages_ = compact;
    for (QStackedWidget* stack : {ui_->loginStackedWidget, ui_->centralStackedWidget}) {
        for (int index = 0; index < stack->count(); ++index) {
            QWidget* page = stack->widget(index);
            // A page that is not shown asks for no room (its size is ignored by the stack).
            const QSizePolicy::Policy policy =
                !compact || page == stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            page->setSizePolicy(policy, policy);
        }
        stack->updateGeometry();
    }
}

void LoginWindow::setBrandScale(qreal scale)
{
    brandScale_ = scale;
    const qreal ratio = brandRatio_ > 0 ? brandRatio_ : devicePixelRatioF();
    ui_->logo->setMinimumSize(qRound(kLoginLogoMinimumWidth * scale), qRound(kLoginLogoMinimumHeight * scale));
    ui_->logo->setPixmap(
        loginWindowLogo(QSize(qRound(kLoginLogoWidth * scale), qRound(kLoginLogoHeight * scale)), ratio));
    QFont title = ui_->label_4->font();
    title.setPointSizeF(kLoginTitlePoints * scale);
    ui_->label_4->setFont(title);
    // The frame's own layout hears of its children's new sizes only when it runs again: at once here, so
    // that the form's minimum is measured with them.
    ui_->frLogo->layout()->invalidate();
    ui_->frLogo->updateGeometry();
}

void LoginWindow::showFullScreenOnTarget()
{
    fitToScreen();
    // Without a window manager (a kiosk session) nobody else sizes the window to its screen.
    if (QScreen* screen = targetScreen()) {
        setGeometry(screen->geometry());
    }
    showFullScreen();
}

void LoginWindow::on_logo_doubleClicked(QMouseEvent* event)
{
    Q_UNUSED(event);
    if (isFullScreen()) {
        showNormal();
        // The window system applies the normal state on its own time and puts the old normal size back
        // meanwhile: the small window is sized once that is done.
        QTimer::singleShot(0, this, [this] {
            if (!isFullScreen()) {
                // The minimum size follows a compacted form only once the layout has run.
                ui_->verticalLayout->activate();
                resize(minimumSizeHint());
                moveToScreen();
            }
        });
    } else {
        moveToScreen();
        showFullScreenOnTarget();
    }
    dragFilter_->enabled = !isFullScreen();
}
