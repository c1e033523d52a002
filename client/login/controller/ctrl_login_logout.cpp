// The login controller's logout, with the end of an identity-provider session, and the ways back to a login.
#include "client/login/controller/ctrl_login.h"

#include "client/login/records/login_credentials.h"
#include "common/http/login/http_current_login.h"
#include "common/http/oidc/oidc_authorization_code_flow.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/payload/payload_login_records.h"
#include "common/server_link/userserver/auth_service.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger_exception.h"

void CtrlLogin::logout()
{
    // Logins started before this point complete into nothing.
    ++generation_;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pendingConnection_.reset();
    }
    CurrentLogin::Record login = CurrentLogin::instance().get();
    if (!login.token.empty()) {
        vms_common::logger::guardedCall("CtrlLogin::logout", [this, &login] {
            // A synchronous request on the UI thread, as the window's host checks are.
            vms_common::user_management_client::IdentityProvider provider = userServer_->identityProvider(login.host);
            if (!provider.enabled.oidc) {
                return;
            }
            using vms_common::kova_core_client::ClientEnvironment;
            using vms_common::kova_core_client::ClientOption;
            const std::string browser =
                ClientEnvironment::instance().options.getString(ClientOption::EnterpriseLoginBrowser);
            vms_common::oidc::AuthorizationCodeFlow flow(std::move(provider.oidc), browser);
            flow.logout(login.token);
        });
    }
    CurrentLogin::instance().reset();
    resultCallback_(kLoggedOut);
}

void CtrlLogin::restartLogin()
{
    logout();
    startLogin();
}

void CtrlLogin::showLoginAgain()
{
    const LoginWindowSettings settings = loginSettings();
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        crypto::wipe(record.token);
        record.loginKind = 0;
    });
    const LoginCredentials credentials(
        "https", settings.commandLineHost.empty() ? settings.preferredHost : settings.commandLineHost,
        settings.preferredUsername, settings.preferredPassword, std::string());
    window_.setSettings(settings);
    window_.showLogin(credentials, settings.dualLogin ? LoginWindow::kDualLogin : LoginWindow::kManual);
}

void CtrlLogin::logoutAndShowLogin()
{
    logout();
    showLoginAgain();
}

void CtrlLogin::authorizationRefused(const vms_common::network::AuthorizationResponse& answer)
{
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    // A late answer for a login that is over (or for someone else) is not this login's refusal.
    if (login.userId.empty() || (!answer.userId.empty() && answer.userId != login.userId)) {
        return;
    }
    // The name as the user typed it in the window, else as the login has it (an automatic login).
    std::string userName = window_.username();
    if (userName.empty()) {
        userName = login.userName;
    }
    const std::string host = window_.host().empty() ? login.host : window_.host();
    logout();
    window_.showRefusal(LoginCredentials("https", host, userName, std::string(), std::string()), answer.error);
}
