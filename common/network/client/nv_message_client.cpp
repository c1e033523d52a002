#include "common/network/client/nv_message_client.h"

#include "common/base/files/file_functions.h"
#include "common/base/process/version_info.h"
#include "common/network/tls/tls_trust.h"
#include "common/system/asio/ryx_timer.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <chrono>

namespace vms_common::network {

const char* const kCommandSocketName = "vexorcommand";
const char* const kStreamSocketName = "vexorstream";
const char* const kClientSocketName = "vexorclient";

namespace {

using vms_common::logger::Logger;

constexpr int32_t kType4ConnectionType = 4;
// The longest wait for a network thread to report the loss of a paused connection; it always does, so
// the bound only turns a fault elsewhere into a log line instead of a hang.
constexpr auto kLossReportBound = std::chrono::seconds(10);

const std::string& programVersion()
{
    static const std::string version = VersionInfo().version;
    return version;
}

}  // namespace

NVMessageClient::NVMessageClient(bool withStream, bool useTls) : command_(false, useTls)
{
    command_.setThreadName("CommandClientThread");
    command_.setKeepAlive(true);
    command_.setPacketHandler([this](TNVPacket* packet) { onCommandPacket(packet); });
    command_.setConnectionHandler([this](bool up) { onCommandConnectionState(up); });
    command_.setErrorHandler([this](int code, const std::string&) { onNetworkError(code); });
    if (withStream) {
        stream_ = std::make_unique<TNetworkClientThread>(true, useTls);
        stream_->setThreadName("StreamClientThread");
        stream_->setPacketHandler([this](TNVPacket* packet) { onStreamPacket(packet); });
        stream_->setConnectionHandler([this](bool up) { onStreamConnectionState(up); });
        stream_->setErrorHandler([this](int code, const std::string&) { onNetworkError(code); });
    }
    authenticationRequest_.loginKind = 1;
    authenticationRequest_.connectionType = 0;
    authenticationRequest_.uniqueId = 0;
    authenticationRequest_.version = programVersion();
}

NVMessageClient::NVMessageClient(bool withStream) : NVMessageClient(withStream, tls::nvPacketTlsEnabled())
{
}

NVMessageClient::~NVMessageClient()
{
    stop();
    std::unique_ptr<kova::TRyxTimer> timer;
    {
        std::lock_guard<std::mutex> lock(timerLock_);
        timer = std::move(connectionTimer_);
    }
    timer.reset();  // waits for a tick in progress
}

void NVMessageClient::stop()
{
    disconnect(false);
    if (stream_) {
        stream_->Terminate();
    }
    command_.Terminate();
    if (stream_) {
        stream_->clearHandlers();
    }
    command_.clearHandlers();
    std::lock_guard<std::mutex> lock(timerLock_);
    if (connectionTimer_) {
        connectionTimer_->setEnabled(false);
    }
}

// ---- settings

void NVMessageClient::setName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(lock_);
    name_ = name;
}

void NVMessageClient::setConnectTimeoutMs(int32_t milliseconds)
{
    std::lock_guard<std::mutex> lock(lock_);
    connectTimeoutMs_ = milliseconds;
}

void NVMessageClient::setReconnectPause(uint32_t milliseconds)
{
    command_.setReconnectPause(milliseconds);
    if (stream_) {
        stream_->setReconnectPause(milliseconds);
    }
}

void NVMessageClient::setHost(const std::string& host, const std::string& streamHost)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (host == host_) {
            return;
        }
        host_ = host;
        if (!streamHost.empty()) {
            streamHost_ = streamHost;
        } else if (transport_ == TcpTransport) {
            streamHost_ = host;
        }
    }
    disconnect(false);
}

void NVMessageClient::setPort(int32_t port)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (port == port_) {
            return;
        }
        port_ = port;
    }
    disconnect(false);
}

void NVMessageClient::setStreamPort(int32_t port)
{
    std::lock_guard<std::mutex> lock(lock_);
    streamPort_ = port;
}

void NVMessageClient::setTransport(int32_t kind, bool applyHosts, const std::string& socketPath)
{
    std::lock_guard<std::mutex> lock(lock_);
    transport_ = kind;
    if (!applyHosts) {
        return;
    }
    if (kind != LocalSocketTransport) {
        host_ = "127.0.0.1";
        streamHost_ = "127.0.0.1";
    } else {
        host_ = socketPath;
        streamHost_ = kova::GetTempDirectory() + kStreamSocketName;
    }
}

void NVMessageClient::setCredentials(const std::string& userName, const std::string& hashedPassword)
{
    std::lock_guard<std::mutex> lock(lock_);
    authenticationRequest_.username = userName;
    authorizationRequest_.username = userName;
    authenticationRequest_.hashedPassword = hashedPassword;
}

void NVMessageClient::setConnectionType(int32_t type)
{
    std::lock_guard<std::mutex> lock(lock_);
    authenticationRequest_.connectionType = type;
    authorizationRequest_.connectionType = type;
}

void NVMessageClient::setUniqueId(unsigned long long uniqueId)
{
    std::lock_guard<std::mutex> lock(lock_);
    authenticationRequest_.uniqueId = uniqueId;
}

void NVMessageClient::setVersion(const std::string& version)
{
    std::lock_guard<std::mutex> lock(lock_);
    authenticationRequest_.version = version;
}

void NVMessageClient::setDescription(const std::string& description)
{
    std::lock_guard<std::mutex> lock(lock_);
    authenticationRequest_.description = description;
    authorizationRequest_.description = description;
}

void NVMessageClient::setAuthenticator(std::unique_ptr<IServerAuthenticator> authenticator)
{
    std::shared_ptr<IServerAuthenticator> method(std::move(authenticator));
    const int32_t type = method ? method->connectionType() : 0;
    std::shared_ptr<IServerAuthenticator> previous;
    std::lock_guard<std::mutex> lock(lock_);
    previous = std::move(authenticator_);
    authenticator_ = std::move(method);
    if (authenticator_) {
        authenticationRequest_.connectionType = type;
        authorizationRequest_.connectionType = type;
    }
}

// ---- queries

std::string NVMessageClient::getHost() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return host_;
}

int32_t NVMessageClient::getPort() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return port_;
}

int32_t NVMessageClient::getStreamPort() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return streamPort_;
}

int32_t NVMessageClient::getTransport() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return transport_;
}

unsigned long long NVMessageClient::getUniqueId() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return authenticationRequest_.uniqueId;
}

bool NVMessageClient::isConnected() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return commandConnected_;
}

bool NVMessageClient::isLoggedIn() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return loggedIn_;
}

bool NVMessageClient::isLoginDone() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return loginDone_;
}

std::string NVMessageClient::loginUserId() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return loginUserId_;
}

uint32_t NVMessageClient::connectionNumber() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return connectionNumber_;
}

double NVMessageClient::getBandwidth() const
{
    return command_.bandwidth() + (stream_ ? stream_->bandwidth() : 0.0);
}

void NVMessageClient::setBandwidthStatistics(bool on)
{
    command_.setBandwidthLogging(on);
    if (stream_) {
        stream_->setBandwidthLogging(on);
    }
}

std::string NVMessageClient::prefixLocked(bool stream) const
{
    std::string prefix = name_ + " " + (stream ? streamHost_ : host_);
    if (transport_ != LocalSocketTransport) {
        prefix += ":" + std::to_string(stream ? streamPort_ : port_);
    }
    return prefix + " ";
}

std::string NVMessageClient::commandPrefix() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return prefixLocked(false);
}

// ---- connecting

bool NVMessageClient::connect(int32_t waitMode)
{
    int32_t timeout = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        timeout = connectTimeoutMs_;
    }
    return connect(waitMode, timeout);
}

bool NVMessageClient::connect(int32_t waitMode, int32_t timeoutMs)
{
    waitUntilDisconnected();
    {
        std::lock_guard<std::mutex> lock(lock_);
        command_.setServer(host_, transport_);
        command_.setPort(static_cast<uint16_t>(port_));
    }
    command_.SetActive(true);
    switch (waitMode) {
    case Connected:
        return waitUntilConnected(timeoutMs);
    case LoginDone:
        return waitUntilLoginDone(timeoutMs);
    case LoggedIn:
        return waitUntilLoggedIn(timeoutMs);
    default:
        return true;
    }
}

bool NVMessageClient::waitUntilConnected(int32_t timeoutMs)
{
    return waitUntil(commandConnected_, timeoutMs);
}

bool NVMessageClient::waitUntilLoginDone(int32_t timeoutMs)
{
    return waitUntil(loginDone_, timeoutMs);
}

bool NVMessageClient::waitUntilLoggedIn(int32_t timeoutMs)
{
    return waitUntil(loggedIn_, timeoutMs);
}

bool NVMessageClient::waitUntil(const bool& flag, int32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(lock_);
    stateChanged_.wait_until(lock, deadline, [&flag] { return flag; });
    if (!flag && &flag != &commandConnected_ && authenticationRequest_.connectionType == kType4ConnectionType) {
        assumeType4LoginLocked();
        lock.unlock();
        stateChanged_.notify_all();
        lock.lock();
    }
    return flag;
}

void NVMessageClient::assumeType4LoginLocked()
{
    // Another client's command port answers no login: the connection itself decides.
    loginDone_ = commandConnected_;
    authenticated_ = commandConnected_;
    loggedIn_ = commandConnected_;
    command_.setSendingEnabled(commandConnected_);
}

bool NVMessageClient::bothThreadsDownLocked() const
{
    if (command_.isActive() || (stream_ && stream_->isActive())) {
        return true;  // running again: nothing left to wait for
    }
    return !commandConnected_ && (!stream_ || !streamConnected_);
}

void NVMessageClient::waitUntilDisconnected()
{
    std::unique_lock<std::mutex> lock(lock_);
    if (!stateChanged_.wait_for(lock, kLossReportBound, [this] { return bothThreadsDownLocked(); })) {
        Logger::instance().warningf("%sno report of the lost connection, going on", prefixLocked(false).c_str());
    }
}

void NVMessageClient::disconnect(bool wait)
{
    command_.setSendingEnabled(false);
    command_.SetActive(false);
    if (stream_) {
        stream_->SetActive(false);
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        greetingReceived_ = false;
        authenticated_ = false;
        loggedIn_ = false;
        loginDone_ = false;
        loginUserId_.clear();
        serverVersion_.clear();
    }
    stateChanged_.notify_all();
    if (wait) {
        waitUntilDisconnected();
    }
}

// ---- sending

bool NVMessageClient::send(TNVPacket& packet)
{
    return command_.send(packet);
}

bool NVMessageClient::sendPooled(NVPacketHandle packet)
{
    if (!packet) {
        return false;
    }
    return command_.sendStream(*packet);  // the emptied packet goes back to its pool with the handle
}

bool NVMessageClient::sendNow(TNVPacket& packet)
{
    if (!command_.isSocketConnected()) {
        return false;
    }
    return command_.sendDirect(packet) > 0;
}

bool NVMessageClient::sendOnce(TNVPacket& packet, int32_t timeoutMs)
{
    bool written = false;
    if (connect(LoggedIn, timeoutMs) && command_.isSocketConnected()) {
        written = command_.sendDirect(packet) > 0;
    }
    disconnect(false);
    return written;
}

void NVMessageClient::sendSessionEnd()
{
    TNVPacket packet(kCmdSessionEnd);
    if (command_.isSocketConnected()) {
        command_.sendDirect(packet);
    }
}

void NVMessageClient::waitUntilSent()
{
    command_.waitForQueue();
}

// ---- connection reactions

void NVMessageClient::onCommandConnectionState(bool up)
{
    Logger::instance().debugf("%s%sconnected", commandPrefix().c_str(), up ? "" : "dis");
    bool type4 = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        commandConnected_ = up;
        ++connectionGeneration_;
        if (up) {
            type4 = authenticationRequest_.connectionType == kType4ConnectionType;
            // The greeting is due; connection type 4 gets none and decides by its own timer.
            if (!type4) {
                expectLoginAnswer();
            }
        } else {
            if (stream_ && stream_->isActive()) {
                stream_->SetActive(false);
            }
            loggedIn_ = false;
            loginDone_ = false;
            loginUserId_.clear();
            serverVersion_.clear();
            command_.setSendingEnabled(false);
            greetingReceived_ = false;
            authenticationSent_ = false;
            authorizationSent_ = false;
        }
    }
    if (type4) {
        createConnectionTimer();
        {
            std::lock_guard<std::mutex> lock(lock_);
            timerTicks_ = 0;
        }
        std::lock_guard<std::mutex> timerLock(timerLock_);  // after lock_, never before it
        if (!connectionTimer_->isEnabled()) {
            connectionTimer_->setEnabled(true);
        }
    }
    stateChanged_.notify_all();
    if (connectionStateHandler) {
        logger::guardedCall("NVMessageClient::connectionStateHandler", [&] { connectionStateHandler(up); });
    }
}

void NVMessageClient::onStreamConnectionState(bool up)
{
    std::string prefix;
    {
        std::lock_guard<std::mutex> lock(lock_);
        streamConnected_ = up;
        prefix = prefixLocked(true);
    }
    stateChanged_.notify_all();
    Logger::instance().debugf("%s%sconnected", prefix.c_str(), up ? "" : "dis");
    if (streamConnectionStateHandler) {
        logger::guardedCall("NVMessageClient::streamConnectionStateHandler", [&] { streamConnectionStateHandler(up); });
    }
    if (up) {
        registerStreamConnection();
    }
}

void NVMessageClient::registerStreamConnection()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!stream_ || !greetingReceived_) {
        return;
    }
    TNVPacket packet(kCmdGreeting);
    const uint32_t number = connectionNumber_;
    const uint8_t bytes[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                              static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
    packet.addField(0x40020001, bytes, 4, NVKind::Field);
    stream_->send(packet);
}

void NVMessageClient::connectStream()
{
    if (!stream_) {
        return;
    }
    stream_->SetActive(false);
    {
        std::unique_lock<std::mutex> lock(lock_);
        if (!stateChanged_.wait_for(lock, kLossReportBound, [this] { return !streamConnected_; })) {
            Logger::instance().warningf("%sno report of the lost stream connection, going on",
                                        prefixLocked(true).c_str());
        }
        stream_->setServer(streamHost_, transport_);
        stream_->setPort(static_cast<uint16_t>(streamPort_));
    }
    stream_->SetActive(true);
    stream_->setSendingEnabled(true);
}

void NVMessageClient::onStreamPacket(TNVPacket* packet)
{
    if (streamPacketHandler) {
        logger::guardedCall("NVMessageClient::streamPacketHandler", [&] { streamPacketHandler(packet); });
    }
}

void NVMessageClient::onNetworkError(int code)
{
    if (networkErrorHandler) {
        logger::guardedCall("NVMessageClient::networkErrorHandler", [&] { networkErrorHandler(code); });
    }
}

void NVMessageClient::onCommandPacket(TNVPacket* packet)
{
    if (packet->commandId() == TNetworkClientThread::kKeepAliveCommand) {
        return;  // the server's sign of life: its arrival is all it says
    }
    logger::guardedCall("NVMessageClient::onCommandPacket", [&] {
        if (packet->commandGroup() == 2) {
            handleLoginPacket(packet);
        }
        if (packet->commandId() == kCmdType4LoginAccepted) {
            handleType4LoginAccepted();
        }
    });
    if (packetHandler) {
        logger::guardedCall("NVMessageClient::packetHandler", [&] { packetHandler(packet); });
    }
}

}  // namespace vms_common::network
