// The login controller: construction, the window's requests, the window logins and their completions, the
// settings record and the posted completions.
#include "client/login/controller/ctrl_login.h"

#include "client/login/controller/details/ctrl_login_jobs.h"
#include "client/login/domain/domain_login.h"
#include "client/login/records/initial_password_change.h"
#include "client/login/records/remembered_login.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/session/connection_settings.h"
#include "common/base/files/file_functions.h"
#include "common/base/strings/delimited_fields.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/http/auth/http_jwt_authenticator.h"
#include "common/http/auth/http_sso_authenticator.h"
#include "common/http/login/enterprise_host.h"
#include "common/http/login/http_current_login.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/server_link/userserver/auth_service.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"
#include "common/system/os/os_utilities.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>

#include <utility>

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::network::AuthenticationRequest;
using vms_common::network::AuthenticationResponse;

// The code of a posted function object, which the main controller runs on the UI thread.
constexpr int kCtrlLoginPostFunction = 112;

// The password login, remembering the HTTP status of its answer: an empty answer with 401 or 403 is the
// server refusing the user name or the password, told apart from a host that gave no answer.
class CtrlLoginPasswordMethod : public vms_common::network::DefaultAuthenticator {
public:
    using DefaultAuthenticator::DefaultAuthenticator;
    std::optional<AuthenticationResponse> authenticate(const std::string& host) override
    {
        return DefaultAuthenticator::authenticate(host, status_);
    }
    bool refused() const { return status_ == 401 || status_ == 403; }

private:
    int status_ = 0;
};

// The answer of a login the server refused: no success.
AuthenticationResponse ctrlLoginRefusal()
{
    AuthenticationResponse refusal;
    refusal.success = false;
    return refusal;
}

}  // namespace

CtrlLogin::CtrlLogin(int commandPort, vms_common::kova_core_client::IAuthService* userServer,
                     IRememberedLogin* remembered, std::function<void(int)> resultCallback)
    : FunctionEventReceiver(nullptr), commandPort_(commandPort), userServer_(userServer), remembered_(remembered),
      resultCallback_(std::move(resultCallback)), window_(this), restClient_(*this), alive_(std::make_shared<int>(0)),
      worker_(std::make_unique<vms_common::core::AsioWorker>("AsioExecutor"))
{
}

CtrlLogin::~CtrlLogin()
{
    // Jobs refer to the user-server link and post completions: they run to their end before anything
    // else goes. Their completions find the controller gone and are dropped.
    worker_.reset();
    alive_.reset();
}

// ---- Jobs and completions

void CtrlLogin::runOnWorker(std::function<void()> job)
{
    boost::asio::dispatch(worker_->ioContext(),
                          [job = std::move(job)] { vms_common::logger::guardedCall("CtrlLogin login job", job); });
}

std::function<void(std::function<void()>)> CtrlLogin::completionPoster()
{
    // Taken on the UI thread when the login starts; the worker only carries them.
    const std::weak_ptr<int> alive = alive_;
    const uint64_t generation = generation_;
    return [this, alive, generation](std::function<void()> completion) {
        auto run = std::make_shared<std::function<void()>>([this, alive, generation, completion] {
            // A controller that is gone, or a logout since the login started: the completion has no say.
            if (alive.expired() || !isCurrent(generation)) {
                return;
            }
            vms_common::logger::guardedCall("CtrlLogin login completion", completion);
        });
        postObject(kCtrlLoginPostFunction, run);
    };
}

void CtrlLogin::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo CtrlLogin::connectionInfo()
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        if (pendingConnection_) {
            return *pendingConnection_;
        }
    }
    return currentConnectionSettings();
}

void CtrlLogin::writeLogin(const AuthenticationResponse& response, const std::string& password, int loginKind)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pendingConnection_.reset();
    }
    // An encryption failure stores no credential rather than the clear password.
    const std::string credential = crypto::encrypt(password).value_or(std::string());
    CurrentLogin::instance().update([&response, &credential, loginKind](CurrentLogin::Record& record) {
        record.host = response.host;
        record.port = response.port;
        record.userId = response.userId;
        record.userName = response.username;
        record.isAdmin = response.isAdmin;
        record.foreignKey = response.foreignKey;
        record.oldPasswords = response.oldPasswords;
        record.credential = credential;
        record.loginKind = loginKind;
    });
}

// ---- The window's requests

void CtrlLogin::authenticate(const AuthenticationRequest& request, SuccessCallback onSuccess, ErrorCallback onError)
{
    const LoginWindowSettings settings = loginSettings();
    initDomainLogin(request.host);
    const auto post = completionPoster();
    // Under dual login each user logs in with name and password: a single sign-on would make the desktop
    // account both the first and the second user.
    if (domainJoined() && settings.sso && !settings.dualLogin) {
        // A single sign-on with the desktop account to the host being logged in to; the typed user name and
        // password play no part.
        auto job = std::make_shared<SsoJob>();
        job->credentials = LoginCredentials("https", request.host, kova::userName(), std::string(), std::string());
        job->onSuccess = std::move(onSuccess);
        job->onError = std::move(onError);
        runOnWorker([this, job, post] {
            vms_common::network::SsoAuthenticator method(job->credentials.username, job->credentials.password,
                                                         kConnectionType);
            job->response = userServer_->authenticate(
                method, AuthenticationRequest(job->credentials.host, "", "", kConnectionType, 2));
            post([this, job] { completeSsoWindowLogin(*job); });
        });
        return;
    }
    startPasswordLogin(request, std::move(onSuccess), std::move(onError), false);
}

void CtrlLogin::startPasswordLogin(const AuthenticationRequest& request, SuccessCallback onSuccess,
                                   ErrorCallback onError, bool afterChange)
{
    const auto post = completionPoster();
    auto job = std::make_shared<PasswordJob>();
    job->request = request;
    job->onSuccess = std::move(onSuccess);
    job->onError = std::move(onError);
    job->passwordChange = passwordChange_;
    job->afterChange = afterChange;
    runOnWorker([this, job, post] {
        const AuthenticationRequest& request = job->request;
        // The token login takes the request's hashed-password field as its token.
        if (!request.hashedPassword.empty()) {
            vms_common::network::JwtAuthenticator method(request.hashedPassword);
            job->response = userServer_->authenticate(method, request);
        } else if (request.username != "system") {
            CtrlLoginPasswordMethod method(request.username, request.password, std::string(), kConnectionType);
            job->response = userServer_->authenticate(method, request);
            if (!job->response && method.refused()) {
                job->response = ctrlLoginRefusal();
            }
        }
        post([this, job] { completePasswordLogin(*job); });
    });
}

void CtrlLogin::auditFailedLogin(const std::string& user, const std::string& host)
{
    const std::string name = kova::auditField(user);
    vms_common::logger::Logger::instance().userf("%s;UserLoginFailed;Operator;OperatorUid=%s,Host=%s;", name.c_str(),
                                                 name.c_str(), kova::auditField(host).c_str());
}

void CtrlLogin::completePasswordLogin(const PasswordJob& job)
{
    const AuthenticationRequest& request = job.request;
    if (!job.response) {
        // Missing input reads as invalid credentials, not as an invalid host.
        const bool bothGiven = !request.username.empty() && !request.password.empty();
        auditFailedLogin(request.username, request.host);
        job.onError(bothGiven ? LoginErrorType::InvalidHost : LoginErrorType::InvalidCredentials);
        return;
    }
    const AuthenticationResponse& response = *job.response;
    if (!response.success) {
        auditFailedLogin(request.username, request.host);
        job.onError(LoginErrorType::InvalidCredentials);
        return;
    }
    writeLogin(response, request.password, 1);
    CurrentLogin::instance().update([&response](CurrentLogin::Record& record) {
        record.token = response.token;
        record.loginKind = response.token.empty() ? 0 : 4;
    });
    if (!response.firstLogin) {
        job.onSuccess(response);
        return;
    }
    if (job.afterChange) {
        // The server took the new password and still asks for one: the user logs in again by hand rather
        // than meeting the dialog in a loop.
        vms_common::logger::Logger::instance().warning(
            "CtrlLogin: the user server still asks for a new password after the change; the login ends unaccepted");
        CurrentLogin::instance().reset();
        job.onError(LoginErrorType::PasswordChanged);
        return;
    }
    InitialChange change = runInitialPasswordChange(job.passwordChange, response);
    switch (change.outcome) {
    case InitialChange::Gone:
        return;
    case InitialChange::Cancelled:
        job.onError(LoginErrorType::None);
        return;
    case InitialChange::Changed: {
        // The same login again with the password the server has just taken: the user goes on.
        AuthenticationRequest again = request;
        again.password = change.newPassword;
        crypto::wipe(change.newPassword);
        startPasswordLogin(again, job.onSuccess, job.onError, true);
        crypto::wipe(again.password);
        return;
    }
    }
}

CtrlLogin::InitialChange
CtrlLogin::runInitialPasswordChange(const std::weak_ptr<IInitialPasswordChange>& passwordChange,
                                    const AuthenticationResponse& response)
{
    InitialChange result;
    const std::shared_ptr<IInitialPasswordChange> change = passwordChange.lock();
    if (!change) {
        vms_common::logger::Logger::instance().warning(
            "CtrlLogin: first login, but no password change is available; the login ends unaccepted");
        CurrentLogin::instance().reset();
        result.outcome = InitialChange::Cancelled;
        return result;
    }
    // The change's requests take this login's credentials for as long as the dialog runs; nothing else
    // sees them after the reset below.
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pendingConnection_ = currentConnectionSettings();
    }
    const std::weak_ptr<int> alive = alive_;
    const uint64_t generation = generation_;
    std::optional<std::string> newPassword = change->changePassword(
        response.userId, response.username, response.oldPasswords, IInitialPasswordChange::kFirstLoginOptions);
    // The dialog ran its own event loop: the controller may be gone, or a logout (and perhaps another
    // login) may own the login record now.
    if (alive.expired() || !isCurrent(generation)) {
        if (newPassword) {
            crypto::wipe(*newPassword);
        }
        return result;
    }
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pendingConnection_.reset();
    }
    // Either way this login was not accepted: nobody may count it as logged in.
    CurrentLogin::instance().reset();
    if (!newPassword) {
        result.outcome = InitialChange::Cancelled;
        return result;
    }
    result.outcome = InitialChange::Changed;
    result.newPassword = std::move(*newPassword);
    crypto::wipe(*newPassword);
    return result;
}

void CtrlLogin::completeSsoWindowLogin(const SsoJob& job)
{
    if (!job.response) {
        auditFailedLogin(job.credentials.username, job.credentials.host);
        job.onError(LoginErrorType::InvalidHost);
        return;
    }
    if (!job.response->success) {
        auditFailedLogin(job.credentials.username, job.credentials.host);
        job.onError(LoginErrorType::InvalidCredentials);
        return;
    }
    writeLogin(*job.response, job.credentials.password, 2);
    job.onSuccess(*job.response);
}

void CtrlLogin::loginSucceeded(const AuthenticationResponse& response)
{
    vms_common::network::AuthorizationRequest request;
    request.userId = response.userId;
    request.username = response.username;
    request.connectionType = kConnectionType;
    request.description = "UserServerClient";
    request.unixSocketAuthorization = false;
    userServer_->authorize(window_.host(), static_cast<uint16_t>(commandPort_), request);
    window_.hide();
    resultCallback_(kLoggedIn);
}

void CtrlLogin::loginWindowClosed()
{
    resultCallback_(kWindowClosed);
}

void CtrlLogin::checkHost(const std::string& host, HostCheckCallback done)
{
    // Only the controller's life counts: a logout does not change what a host is.
    const std::weak_ptr<int> alive = alive_;
    runOnWorker([this, host, done = std::move(done), alive] {
        auto result = std::make_shared<HostCheckResult>();
        result->answers = userServer_->isUserServerAvailable(host, result->certificate);
        if (result->answers) {
            result->provider = userServer_->identityProvider(host);
        }
        auto run = std::make_shared<std::function<void()>>([alive, done, result] {
            if (!alive.expired() && done) {
                vms_common::logger::guardedCall("CtrlLogin host check", [&] { done(*result); });
            }
        });
        postObject(kCtrlLoginPostFunction, run);
    });
}

// ---- Settings

LoginWindowSettings CtrlLogin::loginSettings() const
{
    auto& environment = ClientEnvironment::instance();
    const auto& options = environment.options;
    LoginWindowSettings settings;
    const std::string enterpriseHost = loadEnterpriseHost();
    if (!enterpriseHost.empty()) {
        settings.preferredHost = enterpriseHost;
        settings.hostFixed = true;
    } else {
        settings.hostFixed = false;
        settings.commandLineHost = environment.host;
        settings.preferredHost = remembered_->defaultHost();
        if (settings.preferredHost.empty()) {
            settings.preferredHost = remembered_->userServerAddress();
        }
    }
    settings.preferredUsername = remembered_->defaultUsername();
    settings.preferredPassword = remembered_->defaultPassword();
    settings.autoStart = vms_common::kova_core_client::isAutostartEnabled(environment.displayName);
    settings.videowall = options.getBool(ClientOption::EnableVideoWall);
    settings.autoSignin = options.getBool(ClientOption::AutoAdminLogon);
    settings.dualLogin = options.getBool(ClientOption::EnableDualLogin);
    settings.sso = options.getBool(ClientOption::EnableSSO);
    settings.screenIndex = startupMonitorIndex_ ? startupMonitorIndex_() : -1;
    return settings;
}

void CtrlLogin::saveLoginSettings(const LoginWindowSettings& settings)
{
    remembered_->setDefaultHost(settings.preferredHost);
    remembered_->setDefaultUsername(settings.preferredUsername == "system" ? std::string()
                                                                           : settings.preferredUsername);
    remembered_->setDefaultPassword(settings.preferredPassword);
    remembered_->saveRemembered();
    auto& environment = ClientEnvironment::instance();
    if (const int32_t error = vms_common::kova_core_client::setAutostart(
            environment.displayName, kova::GetApplicationFileName(), settings.autoStart)) {
        vms_common::logger::Logger::instance().errorf("CtrlLogin: the autostart entry could not be changed (%d)",
                                                      static_cast<int>(error));
    }
    auto& options = environment.options;
    options.setBool(ClientOption::EnableVideoWall, settings.videowall);
    options.setBool(ClientOption::AutoAdminLogon, settings.autoSignin);
    options.setBool(ClientOption::EnableSSO, settings.sso);
    options.save();
}

void CtrlLogin::setStartupMonitorIndex(std::function<int()> startupMonitorIndex)
{
    startupMonitorIndex_ = std::move(startupMonitorIndex);
}

void CtrlLogin::setInitialPasswordChange(std::shared_ptr<IInitialPasswordChange> change)
{
    passwordChange_ = std::move(change);
}
