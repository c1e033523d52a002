// One logged-in NVPacket conversation with a server: a command connection and, optionally, a stream
// connection, each kept up by its own network thread; the login when the server greets; the state under
// one lock; the owner's handlers.
//
//   NVMessageClient client(true);                         // with stream connection, TLS unless switched off
//   client.setName("ServerGetClient");
//   client.packetHandler = [](TNVPacket* packet) { ... };  // valid only during the call
//   client.setHost("recorder.example", "");
//   client.setPort(51410);
//   client.setStreamPort(51411);
//   client.setCredentials("op", crypto::hashPassword(password));
//   client.connect(NVMessageClient::LoggedIn, 3000);      // false when not logged in within 3 s
//   client.send(packet);                                   // queued; written once logged in
//   client.stop();                                         // before the owner's handlers go
//
// Login: the server greets (0x20020001); the client authenticates (a login method when one is set,
// else 0x400200C9 in the form the server's version asks for, or 0x20020002 for connection type 4)
// and/or authorizes (0x400200DB); a successful answer starts the stream connection, announces it with the
// greeting's connection number and releases the queued packets. A lost connection clears the login; the
// thread reconnects and the next greeting logs in again. Each step the client waits for the server in (the
// greeting, the answer to the authentication, the answer to the authorization) is bounded by the login
// step time-out: a server that accepts the connection and then stays silent has it dropped and made
// again, as after a loss. A login method's own request and connection type 4 keep their own bounds.
//
// Threads: handlers run on the client's threads ("CommandClientThread", its parser thread,
// "StreamClientThread", the connection timer) with the lock released. connect, disconnect(true) and the
// login's stream start wait for reactions of the network threads: never call them from a handler of the
// same client. Secrets (the hashed password) are never logged.
#pragma once

#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/network_client_thread.h"
#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/network/payload/payload_login_records.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kova {
class TRyxTimer;
}

namespace vms_common::network {

enum TransportKind : int32_t { LocalSocketTransport = 0, TcpTransport = 1 };

// Names of the local sockets in the per-user temporary folder (kova::GetTempDirectory()).
extern const char* const kCommandSocketName;  // "vexorcommand"
extern const char* const kStreamSocketName;  // "vexorstream"
extern const char* const kClientSocketName;  // "vexorclient"

constexpr uint32_t kCmdGreeting = 0x20020001;
constexpr uint32_t kCmdType4Authentication = 0x20020002;
constexpr uint32_t kCmdType4LoginAccepted = 0x00110001;
constexpr uint32_t kCmdNoticeMinusOne = 0x400200D2;
constexpr uint32_t kCmdNoticeMinusTwo = 0x400200D3;
constexpr uint32_t kCmdSessionEnd = 0x400200CE;

class NVMessageClient {
public:
    enum ConnectWait : int32_t { NoWait = 0, Connected = 1, LoginDone = 2, LoggedIn = 3 };
    enum LoginSteps : int32_t { Authentication = 1, Authorization = 2 };
    static constexpr uint32_t kLoginStepTimeoutMs = 15000;

    NVMessageClient(bool withStream, bool useTls);
    // TLS unless VEXOR_DISABLE_TLS is exactly "true".
    explicit NVMessageClient(bool withStream);
    virtual ~NVMessageClient();
    NVMessageClient(const NVMessageClient&) = delete;
    NVMessageClient& operator=(const NVMessageClient&) = delete;

    // Disconnects and ends both threads for good; no handler is called afterwards.
    void stop();

    // ---- owner's settings, made before connect
    void setName(const std::string& name);
    void setConnectTimeoutMs(int32_t milliseconds);
    void setKeepAlive(bool on) { command_.setKeepAlive(on); }
    // 5000 ms unless changed (tests shorten it).
    void setKeepAliveInterval(uint32_t milliseconds) { command_.setKeepAliveInterval(milliseconds); }
    // Pause between connection attempts, 500 ms unless changed.
    void setReconnectPause(uint32_t milliseconds);
    // What the command connection takes from the server (packet size, backlog, rate, silence).
    void setReceiveLimits(const ReceiveLimits& limits) { command_.setReceiveLimits(limits); }
    // The longest wait for each answer of the login, kLoginStepTimeoutMs unless changed.
    void setLoginStepTimeoutMs(uint32_t milliseconds) { loginStepTimeoutMs_.store(milliseconds); }

    std::function<void(int code, const std::string& text)> noticeHandler;
    NVPacketHandler packetHandler;
    NVPacketHandler streamPacketHandler;
    std::function<void(bool up)> connectionStateHandler;
    std::function<void(bool up)> streamConnectionStateHandler;
    std::function<void(const std::optional<AuthenticationResponse>&)> authenticationHandler;
    std::function<void(const std::string& text, const std::string& serverVersion, const std::string& extraText)>
        greetingHandler;
    std::function<void(int code)> networkErrorHandler;
    std::function<void(const AuthorizationResponse&)> authorizationHandler;

    // ---- configuration (none of these connects)
    void setHost(const std::string& host, const std::string& streamHost);
    void setPort(int32_t port);
    void setStreamPort(int32_t port);
    void setTransport(int32_t kind, bool applyHosts, const std::string& socketPath);
    void setCredentials(const std::string& userName, const std::string& hashedPassword);
    void setConnectionType(int32_t type);
    void setUniqueId(unsigned long long uniqueId);
    void setVersion(const std::string& version);
    void setDescription(const std::string& description);
    void setAuthenticator(std::unique_ptr<IServerAuthenticator> authenticator);
    void setAuthorizationRequest(const AuthorizationRequest& request);
    void setLoginSteps(int32_t steps);

    // ---- queries
    std::string getHost() const;
    int32_t getPort() const;
    int32_t getStreamPort() const;
    int32_t getTransport() const;
    unsigned long long getUniqueId() const;
    bool isConnected() const;
    bool isLoggedIn() const;
    bool isLoginDone() const;
    // The user id the server gave the current login (empty before a successful answer and after the
    // connection was lost).
    std::string loginUserId() const;
    uint32_t connectionNumber() const;
    double getBandwidth() const;
    void setBandwidthStatistics(bool on);

    // ---- connecting
    bool connect(int32_t waitMode, int32_t timeoutMs);
    bool connect(int32_t waitMode);
    void disconnect(bool wait);

    // ---- sending (command connection)
    bool send(TNVPacket& packet);
    bool sendPooled(NVPacketHandle packet);
    bool sendNow(TNVPacket& packet);
    bool sendOnce(TNVPacket& packet, int32_t timeoutMs);
    void sendSessionEnd();
    void waitUntilSent();

    // For tests and diagnostics.
    TNetworkClientThread& commandConnection() { return command_; }
    TNetworkClientThread* streamConnection() { return stream_.get(); }

private:
    std::string prefixLocked(bool stream) const;
    std::string commandPrefix() const;

    // The waits of connect's modes: true as soon as the state is reached, false at the deadline (a
    // type-4 connection's login is then decided by the connection alone).
    bool waitUntilConnected(int32_t timeoutMs);
    bool waitUntilLoginDone(int32_t timeoutMs);
    bool waitUntilLoggedIn(int32_t timeoutMs);
    bool waitUntil(const bool& flag, int32_t timeoutMs);
    void waitUntilDisconnected();
    bool bothThreadsDownLocked() const;
    void assumeType4LoginLocked();

    void onCommandPacket(TNVPacket* packet);
    void onCommandConnectionState(bool up);
    void onStreamConnectionState(bool up);
    void onStreamPacket(TNVPacket* packet);
    void onNetworkError(int code);
    void registerStreamConnection();
    void connectStream();

    // Login sequence.
    void handleLoginPacket(TNVPacket* packet);
    void handleGreeting(TNVPacket* packet);
    void handleAuthenticationResponse(TNVPacket* packet);
    void handleAuthorizationResponse(TNVPacket* packet);
    void handleType4LoginAccepted();
    void runLoginStep();
    void authenticateWith(std::unique_lock<std::mutex>& lock);
    void sendAuthentication(std::unique_lock<std::mutex>& lock);
    void sendAuthorization(std::unique_lock<std::mutex>& lock);
    void sendLoginRequest(TNVPacket& packet);
    void createConnectionTimer();
    void onConnectionTimer();
    void releaseQueue();
    // The server's next answer of the login is due within the step time-out.
    void expectLoginAnswer();

    TNetworkClientThread command_;
    std::unique_ptr<TNetworkClientThread> stream_;

    mutable std::mutex lock_;
    std::condition_variable stateChanged_;
    // Guarded by lock_.
    int32_t port_ = 51410;
    int32_t streamPort_ = 51411;
    std::string host_ = "127.0.0.1";
    std::string streamHost_ = "127.0.0.1";
    int32_t transport_ = TcpTransport;
    bool commandConnected_ = false;
    bool streamConnected_ = false;
    bool authenticated_ = false;
    bool loggedIn_ = false;
    bool loginDone_ = false;
    std::string loginUserId_;
    uint32_t connectionNumber_ = 0;
    bool greetingReceived_ = false;
    AuthorizationRequest authorizationRequest_;
    bool authorizationSent_ = false;
    std::string name_ = "MessageClient";
    AuthenticationRequest authenticationRequest_;
    bool authenticationSent_ = false;
    int32_t connectTimeoutMs_ = 1000;
    std::string serverVersion_;
    // The login method; shared so that a replacement cannot pull it away from a running login step.
    std::shared_ptr<IServerAuthenticator> authenticator_;
    // A login method is being asked; another step waits for its answer instead of asking again.
    bool authenticating_ = false;
    // Counts command connections, so that an answer for a lost connection is not used on the next.
    uint64_t connectionGeneration_ = 0;
    int32_t timerTicks_ = 0;

    std::atomic<int32_t> loginSteps_{Authentication | Authorization};
    std::atomic<uint32_t> loginStepTimeoutMs_{kLoginStepTimeoutMs};
    std::unique_ptr<kova::TRyxTimer> connectionTimer_;  // made on the first type-4 connection
    std::mutex timerLock_;  // guards connectionTimer_; taken after lock_
};

// The server's version below 2.6 (each of "major.minor" read as a number, 0 when unreadable).
bool isServerBefore26(const std::string& serverVersion);

}  // namespace vms_common::network
