// The client's own command API: other clients' monitor links and outside tools connect over TLS (TCP port
// 51413 by default, "-listenPort") or a local socket of this user, are greeted, authenticate against the
// user server, and then drive this client: show a layout on one of its monitors, ask what a monitor shows,
// run a macro action, log the client in or out. With the client option "EnableVideoWall" on it also pushes
// to every peer when a user logs in or out, what the local monitors are and what they show.
//
//   ClientCommandApi api(51413);
//   api.monitors = &monitorsCtrl;                    // not owned
//   api.layouts = &layoutCtrl;
//   api.executeApiAction = [&](const TAction& action, const ApiActionSource& source) {
//       return macroEngine.executeApiAction(action, source.macroName, source.account);
//   };
//   api.onLoginCommand = [&](const LoginCommand& command, uint32_t connection) { ... };
//   api.init();                                      // client mode only
//   api.setUser("op", "operator");                   // after a login
//   api.stop();                                      // at shutdown, after the event loop
//
// Peers: a connection is unauthenticated until its user name and hashed password pass the user server's
// password login (bounded by 5 s); until then the login status and authorization requests reveal no user,
// every other command is answered "Error: Unauthorized", no broadcast reaches it and its packets may hold
// 8 KiB at most; one that has not authenticated within "ApiAuthenticationTimeout" seconds is closed, and
// strangers count against limits of their own, so they never lock out a peer that authenticates. The fifth
// failed authentication closes the connection, and nothing it sent after is read or checked. Password
// checks at the user server take turns (ApiAuthenticationThrottle: a pace for each address, and one shared
// by the addresses that failed recently, which an address that authenticated within the hour passes); a
// check that found no turn in time is answered "busy, try again" as a reply text, counts nothing against
// the peer and leaves its connection open; an address whose authentications keep failing is held back: its
// connections are refused, for a time that grows with its failures. A failed authentication is logged for
// the first few of an address a minute, then counted in one line a minute ("N more failed authentications
// from host X"); the reply texts' error lines and the messages dropped as malformed are bounded the same
// way. An account holds at most kMaxConnectionsPerAccount authenticated connections, from all its
// addresses (beyond: "Error: Too many connections of this account", then the close), and an authenticated
// connection that sends no packet for three keep-alive periods of the peers' links is closed. An
// authenticated connection has at most kMaxRequestsWaiting requests (and kMaxBytesWaiting of them) waiting
// for the UI thread: beyond, its packets wait on its own thread and the socket is not read. Each
// connection's macro actions run in a macro of their own ("API:<connection>"), so that its "wait" holds back
// only its own, and count against its account's bytes in the macro queue; a macro action the macro engine
// refuses (its queue or the account's bytes are full) is answered "Error: Too many actions queued". The
// login and logout commands and the web-request macro actions need an administrator; macro actions run
// only while a user is logged in here. A malformed packet is dropped whole and logged. Without a
// certificate the API stays off (one informational line).
//
// Threads: the listener's threads greet, answer the login requests (a connection's own worker waits there
// for its check's turn) and post every other command to the UI thread (postObject code 112), where the
// handlers run; setUser, clearUser, the broadcasts and the login
// answers run on the UI thread. The user fields are guarded by one mutex.
#pragma once

#include "client/viewer/controllers/vexor_client_api.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

class MonitorsCtrl;
class TCtrlLayout;
class TKovaMonitor;

namespace vms_common::kova_core {
class TAction;
}
namespace vms_common::network {
class AuthenticationResponse;
class TBeastTcpClient;
class TKovaTcpServer;
class TNVPacket;
}  // namespace vms_common::network

class ApiAuthenticationThrottle;

namespace vms_common::logger {
class LogRateLimit;
}

class ClientCommandApi : public VexorClientApi {
public:
    struct RequestSlot;
    // One command packet from an authenticated connection, on its way to the UI thread.
    struct ApiRequest {
        int32_t connectionId = 0;
        std::string host;
        std::shared_ptr<vms_common::network::TNVPacket> packet;
        // Set by a handler that fails; the dispatcher sends it.
        std::string replyText;
        // The connection's user is an administrator.
        bool administrator = false;
        // The connection's account (its user name in lower case).
        std::string account;
        // The request's place among its connection's waiting requests, given back when the request goes.
        std::shared_ptr<RequestSlot> slot;
    };
    // Checks a peer's user name and hashed password; nothing when no answer came in time.
    using PeerVerifier = std::function<std::optional<vms_common::network::AuthenticationResponse>(
        const std::string& userName, const std::string& hashedPassword)>;

    static constexpr int kMaxFailedAuthentications = 5;
    static constexpr int kMaxRequestsWaiting = 64;
    static constexpr std::size_t kMaxBytesWaiting = 8u * 1024u * 1024u;
    // The authenticated connections one account may hold, from all its addresses.
    static constexpr std::size_t kMaxConnectionsPerAccount = 16;

    // Nothing listens yet: init builds the server on the port when the API is set up.
    explicit ClientCommandApi(int listenPort);
    ~ClientCommandApi() override;
    ClientCommandApi(const ClientCommandApi&) = delete;
    ClientCommandApi& operator=(const ClientCommandApi&) = delete;

    // ---- VexorClientApi
    // broadcastLayoutState of the selected monitor.
    void selectedMonitorStateChanged() override;
    // broadcastLayoutState of the monitor.
    void monitorLayoutChanged(ILayoutMonitorView* monitor) override;
    void setPlaybacks(std::array<TCtrlPlayback, 2>* playbacks) override { playbacks_ = playbacks; }
    // Fills the handler table and listens: TLS on the port with the certificate folder's "fullchain.crt"
    // and "private.key", and on the local socket.
    void init() override;
    // The user-logged-out message when a user is logged in (video wall), then the listener stops and
    // closes every connection; the controllers are forgotten.
    void stop() override;
    // The user server's host, for the client login status.
    void setHostText(const std::string& host) override;
    // Stores the user (the id from the current login) and tells every peer (video wall).
    void setUser(const std::string& userName, const std::string& operatorName) override;
    // clearUser.
    void forgetUser() override { clearUser(); }
    // Stores the flag, then broadcastAllMonitorInfo.
    void setSetupMode(bool setup) override;
    // broadcastAllMonitorInfo.
    void announceMonitors() override { broadcastAllMonitorInfo(); }
    // The login result to the connection: while the login command is being handed over, the confirmation
    // alone; afterwards the outcome followed by the client login status (sendLoginResult).
    void answerLoginCommand(uint32_t connection, bool result) override;
    // The text to the authenticated connection of the macro ("API:<connection>"), logged as sendText does;
    // nothing when the connection is gone. UI thread.
    void answerActionSource(const std::string& macroName, const std::string& text) override;
    // Sets monitors, layouts and executeApiAction.
    void setControllers(MonitorsCtrl* monitorsCtrl, TCtrlLayout* layoutCtrl, ActionEntry execute) override
    {
        monitors = monitorsCtrl;
        layouts = layoutCtrl;
        executeApiAction = std::move(execute);
    }

    // ---- The broadcasts and the user, also called by the main controller
    void clearUser();
    void broadcastLayoutState(TKovaMonitor* monitor);
    void broadcastMonitorInfo(TKovaMonitor* monitor);
    // Every local monitor, in list order.
    void broadcastAllMonitorInfo();
    void sendLoginResult(int32_t connection, bool success);
    // The reply text to one connection, logged at error level with the host.
    void sendText(const std::string& text, int32_t connection, const std::string& host);
    // The layout state of the monitor (0x400300F7); the command id alone when there is no layout to
    // describe or it cannot be enciphered for the peer. The layout's panels are refreshed as shown (their
    // settings not read again); with the client option "LoadViewerPanelFromStatus" the written ini becomes
    // the layout's panel store.
    void writeLayoutState(TKovaMonitor* monitor, vms_common::network::TNVPacket& packet);
    // A packet of a connection (listener thread).
    void commandPacketReceived(vms_common::network::TBeastTcpClient* client, vms_common::network::TNVPacket* packet);
    // The UI thread's half: the handler of the request's command, and its reply text when it fails.
    void dispatch(const std::shared_ptr<ApiRequest>& request);

    // ---- Set by the owner before init (not owned; null: the steps that need them answer as without)
    MonitorsCtrl* monitors = nullptr;
    TCtrlLayout* layouts = nullptr;
    // False: the action was refused (the macro queue is full). Each connection's actions run in a macro of
    // their own and count against its account.
    ActionEntry executeApiAction;
    // Where "fullchain.crt" and "private.key" are; default: the all-users data folder followed by
    // "Ryx Vuvovivi/VexorOpenAPI/settings/".
    std::string certificateFolder;
    // The local socket; default: "vexorclient" in the per-user runtime folder (a second instance adds its
    // process id). Empty after init when there is none.
    std::string localSocketPath;
    // Default: the user server's password login at the current login's host and port; before any login, at
    // the host the client was started for (ClientEnvironment::host) on the default port.
    PeerVerifier verifyPeer;
    // Whether the client runs as video wall; default: the client option "EnableVideoWall".
    std::function<bool()> videoWallEnabled;
    // How long a peer has to authenticate before its connection is closed; default: the client option
    // "ApiAuthenticationTimeout" (10 s).
    std::optional<std::chrono::milliseconds> authenticationDeadline;
    // How long an authenticated connection may send nothing before it is closed; default: three keep-alive
    // periods of the peers' links (15 s).
    std::optional<std::chrono::milliseconds> idleTimeout;

    int listenPort() const { return listenPort_; }
    // The commands the API answers (filled by init).
    size_t handledCommands() const { return handlers_.size(); }
    bool setupMode() const { return setupMode_; }
    std::string userName() const;

    // The password checks' turns and the addresses held back (its settings before init).
    ApiAuthenticationThrottle& authenticationThrottle() { return *throttle_; }

private:
    struct LoginState;
    struct Backlog;

    void onConnection(vms_common::network::TBeastTcpClient* client, bool connected);
    void authenticate(vms_common::network::TBeastTcpClient* client, const vms_common::network::TNVPacket& packet);
    void answerLoginStatus(vms_common::network::TBeastTcpClient* client, const vms_common::network::TNVPacket& packet);
    void answerAuthorization(vms_common::network::TBeastTcpClient* client);
    // The failed authentication's answer, its count and log line; the connection closed at the fifth.
    void refuseAuthentication(vms_common::network::TBeastTcpClient* client, const std::string& userName);
    // The authentication's answer sent, then the connection closed: a peer refused a place.
    void answerAndClose(vms_common::network::TBeastTcpClient* client, LoginState& state,
                        const vms_common::network::AuthenticationResponse& response);
    // The summaries of the log lines held back: those whose minute is over, or all of them.
    void logHeldBack(bool all);
    // A dropped message of the host: the first few lines a minute, then counted.
    void reportMalformed(const std::string& host, uint32_t command, const char* reason);
    // The account's authenticated place for the connection; false when it holds all of its places.
    bool takeAccountPlace(LoginState& state, const std::string& userName);
    // Under placesMutex_: the connection's account place goes back.
    void releasePlaceLocked(LoginState& state);
    // Waits on the connection's worker while its requests waiting for the UI thread are at their bounds;
    // their place, or null when the API stops or the connection was closed meanwhile.
    std::shared_ptr<RequestSlot> takeRequestSlot(const std::shared_ptr<LoginState>& state, std::size_t bytes);
    void sendToAll(vms_common::network::TNVPacket& packet);
    void sendTo(int32_t connection, vms_common::network::TNVPacket& packet);
    void sendClientLoginStatus(int32_t connection, int id);
    bool wallMode() const;
    // The wall requests need the wall mode, a logged-in user and the live mode; false with the reply text
    // of the first that is missing.
    bool wallReady(ApiRequest& request) const;
    void fillHandlers();

    bool showLayoutOnMonitor(ApiRequest& request);
    bool layoutStateRequest(ApiRequest& request);
    bool monitorInformationRequest(ApiRequest& request);
    bool macroAction(ApiRequest& request);
    bool executeLoginCommand(ApiRequest& request);
    bool executeLogoutCommand(ApiRequest& request);

    std::map<uint32_t, std::function<bool(ApiRequest&)>> handlers_;
    const int listenPort_;
    std::unique_ptr<vms_common::network::TKovaTcpServer> server_;
    std::array<TCtrlPlayback, 2>* playbacks_ = nullptr;  // Not owned.
    bool setupMode_ = false;
    mutable std::mutex userMutex_;
    std::string userName_;  // Guarded by userMutex_.
    std::string userId_;  // Guarded by userMutex_.
    std::string userServerHost_;  // Guarded by userMutex_.
    // The connection whose login command is being handed to onLoginCommand (UI thread); -1: none.
    int32_t acknowledging_ = -1;
    bool acknowledged_ = false;
    bool stopped_ = false;
    // Posted requests hold it weakly: once stop has dropped it, a request still queued does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Shared with the requests on their way, which give their places back even after the API is gone.
    std::shared_ptr<Backlog> backlog_;
    std::unique_ptr<ApiAuthenticationThrottle> throttle_;
    std::unique_ptr<vms_common::logger::LogRateLimit> failureLog_;
    std::unique_ptr<vms_common::logger::LogRateLimit> replyLog_;
    std::unique_ptr<vms_common::logger::LogRateLimit> malformedLog_;
    std::mutex placesMutex_;
    // Guarded by placesMutex_: the authenticated connections of each account, and the accounts whose
    // limit was logged (once until they hold none).
    std::map<std::string, std::size_t> accountPlaces_;
    // Guarded by placesMutex_: the host of each connection that holds an account's place, by its id.
    std::map<int32_t, std::string> placeHosts_;
    std::set<std::string> accountsLogged_;
};
