// The connection of a recording-server session: one NVPacket conversation (a command and a stream
// connection) with its login, the greeting, the connection's state and the stop.
//
//   session.Connection().Connect(std::move(authenticator), 0);
//   ...
//   session.Connection().Stop();            // no packet reaches the session afterwards
//
// Threads: the owner connects, disconnects and stops (UI thread or a worker); the connection's threads
// run the greeting and the state steps, its packet and stream threads hand their packets to the
// session's dispatch. Stop joins them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kova {
class TRyxTimer;
}  // namespace kova

namespace vms_common::network {
class NVMessageClient;
class IServerAuthenticator;
class TNVPacket;
}  // namespace vms_common::network

namespace vms_common::kova_core_client {

class TKovaServer;

class KovaServerConnection {
public:
    // The connection reports to the session, which owns this and outlives it.
    explicit KovaServerConnection(TKovaServer& session);
    ~KovaServerConnection();
    KovaServerConnection(const KovaServerConnection&) = delete;
    KovaServerConnection& operator=(const KovaServerConnection&) = delete;

    // Hands the connection's packets and state changes to the session; called once the session's parts
    // exist.
    void InstallCallbacks();

    // Ready flag cleared; ports, identity, the login method (owned) and login steps 3 handed to the
    // connection, then connect with the mode (0: do not wait).
    bool Connect(std::unique_ptr<network::IServerAuthenticator> authenticator, int mode);
    // The same with a user name and a password hash instead of a login method.
    bool ConnectWithCredentials(const std::string& username, const std::string& hashedPassword, int clientType,
                                int mode);
    void Disconnect(int wait);
    // Final: the connection stops for good and its callbacks are taken away.
    void Stop();
    bool IsLoggedIn() const;
    bool IsConnected() const;
    // Logout request while connected; the device list emptied; the ready flag cleared.
    void LogoutAndClear();
    // Queued on the connection; the packet stays the caller's.
    void SendPacket(network::TNVPacket* packet);
    // The server's version is refused: the connection is dropped and made again after the retry pause,
    // so that a server updated meanwhile, or one whose settings were damaged on their way, comes back by
    // itself. Connect, Disconnect and Stop end the wait.
    void RefuseForVersion();
    // 30 s unless changed (tests shorten it).
    void SetVersionRetryPause(int32_t milliseconds) { versionRetryMs_.store(milliseconds); }

    // The connection object, for the session's parts, diagnostics and tests.
    network::NVMessageClient& Client() { return *client_; }

private:
    // The entry's ports and identity handed to the connection before it connects.
    void prepareConnect();
    void OnGreeting(const std::string& itemText, const std::string& serverVersion, const std::string& greetingId);
    void OnConnectionStateChanged(bool up);
    void OnLoginRefused(int code, const std::string& text);
    void postStatus(int code, const char* statusName);
    void cancelVersionRetry();
    void retryAfterRefusal();

    TKovaServer& session_;
    const std::unique_ptr<network::NVMessageClient> client_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> wasConnected_{false};
    std::atomic<double> lastConnect_{0};
    std::atomic<int32_t> versionRetryMs_{30000};
    // Held while the retry connects and while Stop stops, so that no connect follows the stop.
    std::mutex retryMutex_;
    // Made at the first refusal; guarded by retryMutex_.
    std::unique_ptr<kova::TRyxTimer> retryTimer_;
};

}  // namespace vms_common::kova_core_client
