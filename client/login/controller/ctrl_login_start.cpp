// The login controller's first login decision and its automatic and single sign-on logins.
#include "client/login/controller/ctrl_login.h"

#include "client/login/controller/details/ctrl_login_jobs.h"
#include "client/login/domain/domain_login.h"
#include "client/login/records/initial_password_change.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/http/auth/http_jwt_authenticator.h"
#include "common/http/auth/http_sso_authenticator.h"
#include "common/http/login/http_current_login.h"
#include "common/server_link/userserver/auth_service.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

namespace {

using vms_common::network::AuthenticationRequest;
using vms_common::network::AuthenticationResponse;

// The request the user-server link asks its login method with: only its host counts.
AuthenticationRequest ctrlLoginHostRequest(const std::string& host)
{
    return AuthenticationRequest(host, std::string(), std::string(), CtrlLogin::kConnectionType, 2);
}

}  // namespace

void CtrlLogin::startLogin()
{
    const LoginWindowSettings settings = loginSettings();
    window_.setSettings(settings);
    if (settings.preferredUsername == "system") {
        // A remote login command logs in.
        return;
    }
    const std::string host = settings.commandLineHost.empty() ? settings.preferredHost : settings.commandLineHost;
    if (settings.dualLogin) {
        window_.showLogin(LoginCredentials("https", host, std::string(), std::string(), std::string()),
                          LoginWindow::kDualLogin);
        return;
    }
    initDomainLogin(settings.preferredHost);
    if (domainJoined() && settings.sso) {
        ssoLogin(LoginCredentials("https", settings.preferredHost, kova::userName(), std::string(), std::string()));
        return;
    }
    const LoginCredentials credentials("https", host, settings.preferredUsername, settings.preferredPassword,
                                       std::string());
    if (settings.autoSignin) {
        autoLogin(credentials);
    } else {
        window_.showLogin(credentials, LoginWindow::kManual);
    }
}

void CtrlLogin::autoLogin(const LoginCredentials& credentials)
{
    startAutoLogin(credentials, false);
}

void CtrlLogin::startAutoLogin(const LoginCredentials& credentials, bool afterChange)
{
    auto job = std::make_shared<AutomaticJob>();
    job->credentials = credentials;
    job->afterChange = afterChange;
    if (!credentials.token.empty() && credentials.host.empty()) {
        job->windowHost = window_.host();
    }
    job->passwordChange = passwordChange_;
    const auto post = completionPoster();
    runOnWorker([this, job, post] {
        const LoginCredentials& given = job->credentials;
        if (!given.token.empty()) {
            vms_common::network::JwtAuthenticator method(given.token);
            job->response = userServer_->authenticate(
                method, ctrlLoginHostRequest(given.host.empty() ? job->windowHost : given.host));
            job->loginKind = 4;
        } else {
            // Only the double SHA-512 leaves the process; the clear password stays for the login record.
            std::string hashed = crypto::hashPassword(given.password);
            vms_common::network::DefaultAuthenticator method(given.username, std::string(), hashed, kConnectionType);
            crypto::wipe(hashed);
            job->response = userServer_->authenticate(method, ctrlLoginHostRequest(given.host));
            job->loginKind = 1;
        }
        post([this, job] { completeAutomaticLogin(*job); });
    });
}

void CtrlLogin::completeAutomaticLogin(const AutomaticJob& job)
{
    if (!job.response || !job.response->success) {
        auditFailedLogin(job.credentials.username, job.credentials.host);
        window_.showLogin(job.credentials, LoginWindow::kAutomaticRetry);
        return;
    }
    const AuthenticationResponse& response = *job.response;
    writeLogin(response, job.credentials.password, job.loginKind);
    if (job.loginKind == 4) {
        const std::string& token = job.credentials.token;
        CurrentLogin::instance().update([&token](CurrentLogin::Record& record) {
            record.token = token;
            record.loginKind = token.empty() ? 0 : 4;
        });
    }
    if (response.firstLogin) {
        changeInitialPassword(job.passwordChange, job.credentials, response, job.afterChange);
    } else {
        connectUserServer(response);
    }
}

void CtrlLogin::connectUserServer(const AuthenticationResponse& response)
{
    vms_common::network::AuthorizationRequest request;
    request.userId = response.userId;
    request.username = response.username;
    request.connectionType = kConnectionType;
    request.description = std::string();
    request.unixSocketAuthorization = false;
    userServer_->authorize(response.host, static_cast<uint16_t>(commandPort_), request);
    window_.hide();
    resultCallback_(kLoggedIn);
}

void CtrlLogin::changeInitialPassword(const std::weak_ptr<IInitialPasswordChange>& change,
                                      const LoginCredentials& credentials, const AuthenticationResponse& response,
                                      bool afterChange)
{
    if (afterChange) {
        // The server took the new password and still asks for one: no dialog in a loop.
        CurrentLogin::instance().reset();
        window_.showLogin(credentials, LoginWindow::kManual);
        return;
    }
    InitialChange result = runInitialPasswordChange(change, response);
    switch (result.outcome) {
    case InitialChange::Gone:
        return;
    case InitialChange::Cancelled:
        window_.showLogin(credentials, LoginWindow::kManual);
        return;
    case InitialChange::Changed: {
        // The automatic login again, with the password the server has just taken.
        LoginCredentials again = credentials;
        again.password = result.newPassword;
        crypto::wipe(result.newPassword);
        startAutoLogin(again, true);
        return;
    }
    }
}

void CtrlLogin::ssoLogin(const LoginCredentials& credentials)
{
    auto job = std::make_shared<SsoJob>();
    job->credentials = credentials;
    const auto post = completionPoster();
    runOnWorker([this, job, post] {
        vms_common::network::SsoAuthenticator method(job->credentials.username, job->credentials.password,
                                                     kConnectionType);
        job->response = userServer_->authenticate(method, ctrlLoginHostRequest(job->credentials.host));
        post([this, job] { completeSsoLogin(*job); });
    });
}

void CtrlLogin::completeSsoLogin(const SsoJob& job)
{
    if (!job.response || !job.response->success) {
        auditFailedLogin(job.credentials.username, job.credentials.host);
        window_.showLogin(job.credentials, LoginWindow::kAutomaticRetry);
        return;
    }
    const AuthenticationResponse& response = *job.response;
    writeLogin(response, job.credentials.password, 2);
    vms_common::network::AuthorizationRequest request;
    request.userId = response.userId;
    request.username = response.username;
    request.connectionType = kConnectionType;
    request.description = "UserServerClient";
    request.unixSocketAuthorization = false;
    userServer_->authorize(job.credentials.host, static_cast<uint16_t>(commandPort_), request);
    resultCallback_(kLoggedIn);
}
