/*
 * Carries a login command from its receipt to its outcome: it collects the credentials worth
 * reusing, logs the current user out, then starts a login by single sign on, by token or with the
 * stored credentials, in that order of preference. The credentials must be read before the logout,
 * which empties the current login. A command becomes pending only once a login was started; a
 * refused one is answered at once and never waits.
 */
#include "client/app/main_login_command.h"

#include "client/app/ctrl_main.h"
#include "client/login/controller/ctrl_login.h"
#include "client/login/domain/domain_login.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "common/http/login/http_current_login.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"

#include <string>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

void MainLoginCommand::answer(bool result)
{
    if (!command_) {
        return;
    }
    if (VexorClientApi* api = main_.clientApi()) {
        api->answerLoginCommand(connection_, result);
    }
    // Cleared even when there is no API object to answer through, so a command gets its outcome at
    // most once and a second call does nothing.
    command_.reset();
    connection_ = 0;
}

void MainLoginCommand::execute(const vms_common::network::LoginCommand& command, uint32_t connection)
{
    VexorClientApi* api = main_.clientApi();
    CtrlLogin& ctrlLogin = main_.ctrlLogin();
    // Received: the sender learns at once that the command is taken; the outcome follows.
    if (api) {
        api->answerLoginCommand(connection, true);
    }
    // A command still waiting for its outcome is replaced: its sender is told it came to nothing.
    answer(false);

    // 1: the credentials to reuse and the host they belong to.
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    std::string userName;
    std::string password;
    std::string userId;
    std::string credentialsHost;
    // Either an id or a name counts as a logged-in user. Only when both are empty do the client
    // settings supply name, password and host.
    if (!login.userId.empty() || !login.userName.empty()) {
        userName = login.userName;
        // An empty credential gives an empty password and is not handed to the decryption.
        password = login.credential.empty() ? std::string() : crypto::decrypt(login.credential);
        userId = login.userId;
        credentialsHost = login.host;
    } else {
        const ClientSettings& settings = main_.clientSettings();
        userName = settings.defaultUsername();
        password = settings.defaultPassword();
        credentialsHost = settings.defaultHost();
    }
    {
        Info entry(0);
        entry.cmd("Remote Login Command").message("logout current user");
        entry.add("userid", userId).add("host", login.host).add("port", static_cast<int>(login.port));
    }
    // 3, 4
    ctrlLogin.logout();
    // The credentials built below carry no port, so the command's port is handed over here, before
    // any login starts.
    if (CtrlServers* servers = main_.ctrlServers()) {
        servers->serverSessions().setCommandPort(command.port);
    }
    // 5, 6
    const bool ssoOption = ClientEnvironment::instance().options.getBool(ClientOption::EnableSSO);
    // The domain state is rebuilt for the command's host before domainJoined() is asked, so the
    // answer does not come from the previous login. Both the option and the joined domain are
    // needed for single sign on.
    resetDomainLogin();
    initDomainLogin(command.host);
    const bool sso = ssoOption && domainJoined();
    {
        Info entry(0);
        entry.cmd("Remote Login Command");
        entry.add("userid", userId).add("host", command.host).add("port", command.port).add("sso enabled", sso);
    }
    // 7, 8
    vms_common::logger::ILogger& log = vms_common::logger::Logger::instance();
    // Single sign on wins over a token: with both available, the token is not used.
    if (sso) {
        log.info("Remote Login Command: single sign on");
        ctrlLogin.startLogin();
    } else if (!command.token.empty()) {
        {
            Info entry(0);
            entry.cmd("Remote Login Command").message("login user with token");
            entry.add("host", command.host).add("port", command.port);
        }
        ctrlLogin.autoLogin(LoginCredentials("https", command.host, "", "", command.token));
    } else if (!credentialsHost.empty() && credentialsHost == command.host) {
        // Stored credentials go only to the host they belong to.
        {
            Info entry(0);
            entry.cmd("Remote Login Command").message("relogin user");
            entry.add("userid", userId).add("host", command.host).add("port", command.port);
        }
        ctrlLogin.autoLogin(LoginCredentials("https", command.host, userName, password, ""));
    } else {
        // The logout has already run, so the previous user stays logged out after a refusal. The
        // sender gets false after the earlier true.
        log.warningf("Remote Login Command: refused; no token, and the stored credentials are not those of host %s",
                     command.host.c_str());
        if (api) {
            api->answerLoginCommand(connection, false);
        }
        return;
    }
    // 9
    command_ = command;
    connection_ = connection;
}
