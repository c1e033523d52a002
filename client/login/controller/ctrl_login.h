// The login controller of client mode: decides how the first login happens, owns the login window and is
// its only handler, runs every server login on its one worker thread "AsioExecutor", fills CurrentLogin,
// connects the user-server link and reports to the main controller through a result callback:
// 0 the login window was closed, 1 a login completed and the user-server link is connecting, 2 logout.
//
//   CtrlLogin login(commandPort, &userServerLink, &rememberedLogin, [&](int code) { onLoginResult(code); });
//   login.setStartupMonitorIndex([&] { return monitors.startupMonitorIndex(); });
//   login.startLogin();                    // first main-timer tick
//   ...
//   login.authorizationRefused(answer);    // the user server refused the user-server link
//   login.logoutAndShowLogin();            // the auto-logout count-down ran out
//
// Threads: every operation is called on the UI thread. A login job and a host check run on the worker and
// return to the UI thread as a function posted with postObject code 112 (dropped while no poster is
// installed). A login's completion is dropped too when the controller is gone or a logout came after its
// login started: the login record then stays as the logout left it. The destructor runs the jobs already
// queued to their end first.
//
// A first login changes the password in the password change's dialog, which stays open until the server
// took a new one; the controller then logs in again with it, so the user goes on to the live mode.
//
// Credentials (passwords, tokens) travel in the jobs only, are overwritten when a job goes and are never
// logged; CurrentLogin keeps the password only in its encrypted form.
#pragma once

#include "client/login/records/login_credentials.h"
#include "client/login/records/login_records.h"
#include "client/login/window/login_window.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class IInitialPasswordChange;
class IRememberedLogin;

namespace vms_common::core {
class AsioWorker;
}
namespace vms_common::kova_core_client {
class IAuthService;
}
namespace vms_common::network {
class AuthorizationResponse;
}

class CtrlLogin : public FunctionEventReceiver<QObject>,
                  public ILoginWindowHandler,
                  public vms_common::rest_collection::IConnectionHandler {
    Q_OBJECT

public:
    // Result codes of the result callback.
    static constexpr int kWindowClosed = 0;
    static constexpr int kLoggedIn = 1;
    static constexpr int kLoggedOut = 2;
    // The connection type of every login this controller makes.
    static constexpr int kConnectionType = 2;

    // userServer and remembered: not owned; both outlive the controller.
    CtrlLogin(int commandPort, vms_common::kova_core_client::IAuthService* userServer, IRememberedLogin* remembered,
              std::function<void(int)> resultCallback);
    // Ends the worker first (queued jobs run to their end), then the rest.
    ~CtrlLogin() override;
    CtrlLogin(const CtrlLogin&) = delete;
    CtrlLogin& operator=(const CtrlLogin&) = delete;

    // ---- ILoginWindowHandler
    void authenticate(const vms_common::network::AuthenticationRequest& request, SuccessCallback onSuccess,
                      ErrorCallback onError) override;
    void loginSucceeded(const vms_common::network::AuthenticationResponse& response) override;
    void loginWindowClosed() override;
    void saveLoginSettings(const LoginWindowSettings& settings) override;
    // On the worker: whether the host answers as a user server, then its identity provider.
    void checkHost(const std::string& host, HostCheckCallback done) override;

    // ---- IConnectionHandler (the REST collection client of the first-login password change)
    void post(std::function<void()> function) override;
    // The current login's connection settings; for the one request that changes a refused first login's
    // password, that login's settings.
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override {}
    void onDisconnected(bool lost) override {}
    void onError(int severity, int source, const std::string& text) override {}
    int logLevel() const override { return 5; }

    // ---- The first login, automatic and single sign-on logins
    // The settings record of the login window, built afresh.
    LoginWindowSettings loginSettings() const;
    // Decides once, in this order: remembered user "system" (wait for a remote login command), dual login
    // (window in mode 2), single sign-on, automatic login, else the window filled with the remembered login.
    void startLogin();
    // Starts a login with the credentials on the worker and returns: a token login with a token, else a
    // password login that sends only the password's double SHA-512. On failure the window shows in mode 1.
    void autoLogin(const LoginCredentials& credentials);
    // Starts a single sign-on with the desktop account to the credentials' host.
    void ssoLogin(const LoginCredentials& credentials);

    // ---- Logout
    // Ends an identity-provider session when the login holds a token, empties CurrentLogin and reports 2.
    void logout();
    void restartLogin();
    // Shows the window again with the remembered login, without logging out.
    void showLoginAgain();
    void logoutAndShowLogin();
    // The user server refused the user-server link of the current login (UI thread): the login is undone
    // (logout, result code 2) and the window shows the first-user page of the login's host with the user
    // name kept and the server's reason. An answer for another user than the current one changes nothing.
    void authorizationRefused(const vms_common::network::AuthorizationResponse& answer);

    // ---- Wiring by the main controller
    // The index of the monitor the program starts on; unset, the window's screen index is -1.
    void setStartupMonitorIndex(std::function<int()> startupMonitorIndex);
    const std::function<int()>& startupMonitorIndex() const { return startupMonitorIndex_; }
    // The first-login password change (the user-management screens'); unset, a first login ends unaccepted.
    void setInitialPasswordChange(std::shared_ptr<IInitialPasswordChange> change);
    const std::shared_ptr<IInitialPasswordChange>& initialPasswordChange() const { return passwordChange_; }
    LoginWindow& window() { return window_; }
    // The REST collection client the password change runs on.
    vms_common::rest_collection::Client& restClient() { return restClient_; }

private:
    struct PasswordJob;
    struct AutomaticJob;
    struct SsoJob;

    // How a first login's change of password ended.
    struct InitialChange {
        enum Outcome { Gone, Cancelled, Changed } outcome = Gone;
        std::string newPassword;  // secret, with Changed
    };

    // Runs the job on the worker: at once on the worker thread, queued otherwise.
    void runOnWorker(std::function<void()> job);
    // Posts the completion to the UI thread (code 112) for a login started in the present generation; it
    // runs only if this controller still lives and no logout came in between.
    void postCompletion(std::function<void()> completion);
    // The completion may act: the controller lives and no logout came since the login started.
    bool isCurrent(uint64_t generation) const { return generation == generation_; }
    std::function<void(std::function<void()>)> completionPoster();
    // A window password login; afterChange: the login that follows a first login's change of password.
    void startPasswordLogin(const vms_common::network::AuthenticationRequest& request, SuccessCallback onSuccess,
                            ErrorCallback onError, bool afterChange);
    void startAutoLogin(const LoginCredentials& credentials, bool afterChange);

    void completePasswordLogin(const PasswordJob& job);
    // A login that did not get the user in goes into the audit trail as an accepted one does, with the user
    // name as given (the desktop account of a single sign-on) and the host, each kept to one field of the line.
    static void auditFailedLogin(const std::string& user, const std::string& host);
    void completeSsoWindowLogin(const SsoJob& job);
    void completeAutomaticLogin(const AutomaticJob& job);
    void completeSsoLogin(const SsoJob& job);
    void connectUserServer(const vms_common::network::AuthenticationResponse& response);
    void changeInitialPassword(const std::weak_ptr<IInitialPasswordChange>& change, const LoginCredentials& credentials,
                               const vms_common::network::AuthenticationResponse& response, bool afterChange);
    // Runs the password-change dialog for a first login (Cancelled when no change is available); its
    // requests take this login's credentials. The login ends unaccepted either way (CurrentLogin is emptied):
    // after a change the caller logs in with the new password. Gone when the controller went or a logout came
    // while the dialog ran: the caller must then touch nothing of the controller.
    InitialChange runInitialPasswordChange(const std::weak_ptr<IInitialPasswordChange>& passwordChange,
                                           const vms_common::network::AuthenticationResponse& response);
    void writeLogin(const vms_common::network::AuthenticationResponse& response, const std::string& password,
                    int loginKind);

    const int commandPort_;
    vms_common::kova_core_client::IAuthService* const userServer_;  // Not owned.
    IRememberedLogin* const remembered_;  // Not owned.
    std::function<void(int)> resultCallback_;
    LoginWindow window_;
    std::function<int()> startupMonitorIndex_;
    vms_common::rest_collection::Client restClient_;
    std::shared_ptr<IInitialPasswordChange> passwordChange_;
    // Counts logouts; a completion carries the count of its start.
    uint64_t generation_ = 0;
    // Completions hold it weakly: gone with the controller.
    std::shared_ptr<int> alive_;
    // The worker reads it when the password change's requests ask for their credentials.
    std::mutex pendingMutex_;
    // The refused first login's settings while its password change runs. Guarded by pendingMutex_.
    std::optional<vms_common::rest_collection::ConnectionInfo> pendingConnection_;
    std::unique_ptr<vms_common::core::AsioWorker> worker_;
};
