#include "common/network/sockets/socket_clients.h"

#include "common/network/sockets/details/socket_poll.h"
#include "common/network/sockets/socket_connectors.h"
#include "common/platform/platform_socket_errors.h"
#include "common/system/logger/logger.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vms_common::network {

namespace {

using vms_common::logger::Logger;
namespace platform = vexor::platform;

// Windows reports a name that cannot be resolved with this code; it has no text in the table.
constexpr int kHostNotFound = 11001;

}  // namespace

StreamSocketClient::StreamSocketClient() : wakeFd_(details::makeWakeDescriptor())
{
    platform::ignoreBrokenPipeSignal();
}

StreamSocketClient::StreamSocketClient(int connectedSocket) : StreamSocketClient()
{
    socket_ = connectedSocket;
    const int on = 1;
    ::setsockopt(connectedSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    connected_.store(true);
}

StreamSocketClient::~StreamSocketClient()
{
    StreamSocketClient::close();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void StreamSocketClient::interruptReceive()
{
    details::signalWakeDescriptor(wakeFd_);
}

std::string StreamSocketClient::host() const
{
    std::lock_guard<std::mutex> lock(configLock_);
    return host_;
}

void StreamSocketClient::setHost(const std::string& host)
{
    {
        std::lock_guard<std::mutex> lock(configLock_);
        host_ = host;
    }
    updateName();
}

uint16_t StreamSocketClient::port() const
{
    std::lock_guard<std::mutex> lock(configLock_);
    return port_;
}

void StreamSocketClient::setPort(uint16_t port)
{
    {
        std::lock_guard<std::mutex> lock(configLock_);
        port_ = port;
    }
    updateName();
}

std::string StreamSocketClient::name() const
{
    std::lock_guard<std::mutex> lock(configLock_);
    return name_;
}

void StreamSocketClient::setName(std::string name)
{
    std::lock_guard<std::mutex> lock(configLock_);
    name_ = std::move(name);
}

int StreamSocketClient::socketHandle() const
{
    std::lock_guard<std::mutex> lock(socketLock_);
    return socket_;
}

StreamSocketClient::HandleUse::HandleUse(const StreamSocketClient& client) : client_(client)
{
    std::lock_guard<std::mutex> lock(client_.socketLock_);
    fd_ = client_.socket_;
    ++client_.handleUses_;
}

StreamSocketClient::HandleUse::~HandleUse()
{
    std::lock_guard<std::mutex> lock(client_.socketLock_);
    if (--client_.handleUses_ == 0) {
        for (const int fd : client_.heldClosedHandles_) {
            ::close(fd);
        }
        client_.heldClosedHandles_.clear();
    }
}

uint16_t StreamSocketClient::localPort() const
{
    const HandleUse use(*this);
    const int fd = use.fd();
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_INET) {
        return 0;
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

void StreamSocketClient::connectWith(ISocketConnector& connector)
{
    if (socketHandle() >= 0) {
        close();
    }
    const std::string hostName = host();
    if (hostName.empty()) {
        if (verbose()) {
            Logger::instance().debug("StreamSocketClient attempting to connect, but no host address set!");
        }
        return;
    }
    const int fd = connector.createSocket();
    if (fd < 0) {
        reportError("connect");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        socket_ = fd;
    }
    // A close() from another thread from here on ends the attempt and leaves the descriptor to this use.
    const HandleUse use(*this);
    if (use.fd() != fd) {
        return;
    }
    if (!connector.resolve(hostName, port())) {
        reportCode("connect", kHostNotFound);
        return;
    }
    if (!details::setSocketBlocking(fd, false)) {
        reportError("connect");
        return;
    }
    if (connector.connect(fd) != 0 && platform::socketErrorFromErrno(errno) != platform::kSocketWouldBlock) {
        reportError("connect");
        return;
    }
    short revents = 0;
    const int ready = details::pollSocket(fd, POLLOUT, connectTimeout_.load(), revents);
    if (ready == 0) {
        reportCode("connect", platform::kSocketTimedOut);
        return;
    }
    if (ready < 0) {
        reportError("connect");
        return;
    }
    int pending = 0;
    socklen_t length = sizeof(pending);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        reportError("connect");
        return;
    }
    if (pending != 0) {
        reportCode("connect", platform::socketErrorFromErrno(pending));
        return;
    }
    if ((revents & POLLOUT) == 0) {
        details::takePendingSocketError(fd, revents);
        reportError("connect");
        return;
    }
    if (!connector.verify(fd)) {
        reportCode("connect", platform::kSocketConnectionRefused);
        return;
    }
    if (!details::setSocketBlocking(fd, true)) {
        reportError("connect");
        return;
    }
    markConnected();
}

void StreamSocketClient::markConnected()
{
    if (verbose()) {
        Logger::instance().debug(name() + " connected");
    }
    connected_.store(true);
    if (connectionHandler_) {
        connectionHandler_(true);
    }
}

bool StreamSocketClient::reportError(const char* operation)
{
    return reportCode(operation, platform::socketErrorFromErrno(errno));
}

bool StreamSocketClient::reportCode(const char* operation, int code)
{
    lastError_.store(code);
    if (code == platform::kSocketWouldBlock || code == platform::kSocketInterrupted) {
        return true;
    }
    const char* text = platform::socketErrorText(code);
    if (verbose() && code != 0) {
        Logger::instance().debugf("%s %s failed, network error %d (%s)", name().c_str(), operation, code, text);
    }
    if (errorHandler_) {
        errorHandler_(code, text);
    }
    close();
    return false;
}

int StreamSocketClient::waitReadable(int fd)
{
    short revents = 0;
    bool woken = false;
    const int ready = details::pollSocketOrWake(fd, POLLIN | POLLPRI, wakeFd_, receiveTimeout_.load(), revents, woken);
    if (ready == 0) {
        // Nothing arrived in time, or the wait was ended early on purpose: the same for the caller.
        timedOut_.store(true);
        return 0;
    }
    if (ready < 0 || (revents & (POLLIN | POLLPRI)) == 0) {
        if (ready > 0) {
            details::takePendingSocketError(fd, revents);
        }
        if (reportError("receive")) {
            timedOut_.store(false);
            return 0;
        }
        return -1;
    }
    return 1;
}

int StreamSocketClient::receive(void* buffer, int size)
{
    timedOut_.store(false);
    const HandleUse use(*this);
    const int fd = use.fd();
    if (fd < 0) {
        return -1;
    }
    errno = 0;
    ssize_t count = 0;
    if (receiveTimeout_.load() == 0) {
        // No wait wanted: one non-blocking read answers what a poll and a read would, in one call.
        count = ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            timedOut_.store(true);
            return 0;
        }
    } else {
        const int readable = waitReadable(fd);
        if (readable <= 0) {
            return readable;
        }
        errno = 0;
        count = ::recv(fd, buffer, static_cast<size_t>(size), 0);
    }
    if (count > 0) {
        return static_cast<int>(count);
    }
    if (count == 0) {
        errno = 0;  // an orderly close of the peer carries no error code
    }
    if (reportError("receive")) {
        timedOut_.store(true);
        return 0;
    }
    if (verbose()) {
        Logger::instance().debug(name() + " closed connection");
    }
    return -1;
}

int StreamSocketClient::send(const void* data, int length)
{
    const HandleUse use(*this);
    const int fd = use.fd();
    if (fd < 0) {
        return -1;
    }
    // Never blocks: what does not fit now is left to the caller (a partial send). Only a full send
    // buffer waits, up to a second, for room.
    ssize_t count = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count >= 0) {
        return static_cast<int>(count);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return reportError("send") ? 0 : -1;
    }
    short revents = 0;
    const int ready = details::pollSocket(fd, POLLOUT, 1000, revents);
    if (ready == 0) {
        return 0;
    }
    if (ready < 0 || (revents & POLLOUT) == 0) {
        if (ready > 0) {
            details::takePendingSocketError(fd, revents);
        }
        return reportError("send") ? 0 : -1;
    }
    count = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0) {
        return reportError("send") ? 0 : -1;
    }
    return static_cast<int>(count);
}

void StreamSocketClient::closeHandleLocked()
{
    if (socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
        if (handleUses_ > 0) {
            heldClosedHandles_.push_back(socket_);
        } else {
            ::close(socket_);
        }
        socket_ = -1;
    }
}

void StreamSocketClient::closeHandle()
{
    std::lock_guard<std::mutex> lock(socketLock_);
    closeHandleLocked();
}

void StreamSocketClient::close()
{
    bool wasConnected = false;
    {
        std::lock_guard<std::mutex> lock(socketLock_);
        closeHandleLocked();
        wasConnected = connected_.exchange(false);
    }
    if (!wasConnected) {
        return;
    }
    if (verbose()) {
        Logger::instance().debug(name() + " closing connection");
    }
    if (connectionHandler_) {
        connectionHandler_(false);
    }
}

int StreamSocketClient::setBufferSize(int option, int bytes)
{
    const HandleUse use(*this);
    const int fd = use.fd();
    if (fd < 0) {
        return 0;
    }
    const int rc = ::setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof(bytes));
    lastError_.store(rc);
    if (rc != 0) {
        return 0;
    }
    int granted = 0;
    socklen_t length = sizeof(granted);
    return ::getsockopt(fd, SOL_SOCKET, option, &granted, &length) == 0 ? granted : 0;
}

int StreamSocketClient::setSendBufferSize(int bytes)
{
    return setBufferSize(SO_SNDBUF, bytes);
}

int StreamSocketClient::setReceiveBufferSize(int bytes)
{
    return setBufferSize(SO_RCVBUF, bytes);
}

void StreamSocketClient::applyKeepAlive(bool on)
{
    const HandleUse use(*this);
    const int fd = use.fd();
    if (fd < 0) {
        return;
    }
    const int value = on ? 1 : 0;
    const int rc = ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &value, sizeof(value));
    lastError_.store(rc);
    if (rc != 0) {
        reportError("setKeepAlive");
    }
}

// ---- kinds

namespace {

std::string tcpName(const StreamSocketClient& client)
{
    return "StreamSocketClient " + client.host() + ":" + std::to_string(client.port());
}

std::string localName(const StreamSocketClient& client)
{
    return "StreamSocketClient " + client.host();
}

}  // namespace

void TRyxTcpClient::connect()
{
    InetSocketConnecter connector;
    connectWith(connector);
}

void TRyxTcpClient::updateName()
{
    setName(tcpName(*this));
}

void UnixSocketClient::connect()
{
    UnixSocketConnecter connector;
    connectWith(connector);
}

void UnixSocketClient::updateName()
{
    setName(localName(*this));
}

void GenericSocketClient::connect()
{
    if (kind() == Tcp) {
        InetSocketConnecter connector;
        connectWith(connector);
    } else if (kind() == LocalSocket) {
        UnixSocketConnecter connector;
        connectWith(connector);
    }
}

void GenericSocketClient::updateName()
{
    if (kind() == Tcp) {
        setName(tcpName(*this));
    } else if (kind() == LocalSocket) {
        setName(localName(*this));
    }
}

void GenericSocketClient::setKeepAlive(bool on)
{
    if (kind() == Tcp) {
        applyKeepAlive(on);
    }
}

void GenericSocketClient::setKind(int32_t kind)
{
    kind_.store(kind);
    updateName();
}

// ---- process guard

WinsockSession::WinsockSession() : started_(true)
{
    platform::ignoreBrokenPipeSignal();
}

WinsockSession::~WinsockSession() = default;

WinsockSession::WinsockSession(WinsockSession&& other) noexcept : started_(other.started_)
{
    other.started_ = false;
}

WinsockSession& WinsockSession::operator=(WinsockSession&& other) noexcept
{
    if (this != &other) {
        started_ = other.started_;
        other.started_ = false;
    }
    return *this;
}

}  // namespace vms_common::network
