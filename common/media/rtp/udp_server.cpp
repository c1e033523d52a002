/*
 * Setters store the addresses and options, start turns them into a bound socket, and receive and
 * send use it until stop closes it. A socket_ of -1 means there is none, and the methods that need
 * a socket test for that first. Each received datagram leaves its sender in source_, which the
 * source accessors read.
 */
#include "common/media/rtp/udp_server.h"

#include "common/platform/platform_system.h"
#include "common/system/logger/logger.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vms_common::network {

namespace {

// The system's text for an error number; "unknown network error" when it has none.
std::string udpServerErrorText(int code)
{
    const std::string text = vexor::platform::errorText(code);
    // Searching backwards from position 0 tests just the beginning, so "Unknown error 9999" is
    // replaced while a message with these words further on is kept.
    if (text.empty() || text.rfind("Unknown error", 0) == 0) {
        return "unknown network error";
    }
    return text;
}

std::string udpServerAddressText(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// A dotted address or a host name; false when it does not resolve.
bool udpServerResolve(const std::string& host, in_addr& address)
{
    // Dotted text is converted without a lookup; other text goes to getaddrinfo, which can block
    // while it asks a name server.
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1) {
        return true;
    }
    addrinfo hints{};
    // Asking for IPv4 results alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        return false;
    }
    // The first result is taken, and it must be copied before freeaddrinfo releases the list.
    address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
    ::freeaddrinfo(result);
    return true;
}

}  // namespace

TUdpServer::TUdpServer()
{
    bindAddress_.sin_family = AF_INET;
    bindAddress_.sin_addr.s_addr = htonl(INADDR_ANY);
    destination_.sin_family = AF_INET;
}

TUdpServer::~TUdpServer()
{
    stop();
}

void TUdpServer::setPort(uint16_t port)
{
    port_ = port;
    // The destination port changes at once, while a running socket keeps its local port until the
    // next start. The socket structure holds network byte order: 5004 is stored as the bytes 13
    // 8C.
    destination_.sin_port = htons(port);
}

void TUdpServer::setAddress(const std::string& address)
{
    // Parsing goes into a local variable, so bad text cannot damage the address in use.
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) == 1) {
        bindAddress_.sin_addr = parsed;
    }
}

void TUdpServer::setDestination(const std::string& address)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) == 1) {
        destination_.sin_addr = parsed;
    }
    broadcast_ = address == "255.255.255.255";
    applyBroadcast();
}

void TUdpServer::applyBroadcast()
{
    // Without a socket the choice is merely remembered in broadcast_, and start applies it to the
    // socket it creates.
    if (socket_ >= 0) {
        const int on = broadcast_ ? 1 : 0;
        ::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
}

bool TUdpServer::start()
{
    auto& log = vms_common::logger::Logger::instance();
    bindAddress_.sin_port = htons(port_);
    // Closing the old socket first avoids leaking its descriptor and frees the port for the bind
    // below.
    if (started_ || socket_ >= 0) {
        stop();
    }
    const std::string bindText = bindAddressText();
    // SOCK_CLOEXEC keeps programs launched by this process from inheriting the socket and holding
    // the port.
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket_ < 0) {
        // errno is saved before the log call, which may overwrite it.
        lastError = errno;
        log.debugf("Could not start UDP server on address %s and port %d: creating socket failed, reason: %s",
                   bindText.c_str(), port_, udpServerErrorText(lastError).c_str());
        return false;
    }
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof receiveBufferSize);
    // Address reuse has to be set before bind, because bind is where the system checks for a
    // conflicting socket.
    if (reuseAddress) {
        const int on = 1;
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (!interfaceName_.empty()) {
        ::setsockopt(socket_, SOL_SOCKET, SO_BINDTODEVICE, interfaceName_.c_str(),
                     static_cast<socklen_t>(interfaceName_.size()));
    }
    applyBroadcast();
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&bindAddress_), sizeof bindAddress_) != 0) {
        lastError = errno;
        log.debugf("Could not start UDP server on address %s and port %d: binding socket failed, reason: %s",
                   bindText.c_str(), port_, udpServerErrorText(lastError).c_str());
        ::close(socket_);
        // Back to -1, so that a later stop does not close a descriptor number that may by then
        // belong to something else.
        socket_ = -1;
        return false;
    }
    if (multicast) {
        in_addr groupAddress{};
        // A group that does not resolve skips the join but not the start; the log then shows the
        // configured text instead of an address.
        std::string groupText = group;
        if (udpServerResolve(group, groupAddress)) {
            ip_mreq request{};
            request.imr_multiaddr = groupAddress;
            request.imr_interface = bindAddress_.sin_addr;
            // A failed join leaves a bound socket that simply receives nothing of the group.
            ::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
            groupText = udpServerAddressText(groupAddress);
        }
        log.debugf("Multicast UDP server started for address %s, port %d, interface %s", groupText.c_str(), port_,
                   bindText.c_str());
    } else {
        log.debugf("UDP server started on address %s, port %d", bindText.c_str(), port_);
    }
    started_ = true;
    return true;
}

void TUdpServer::stop()
{
    // A repeated call finds no socket and just clears the flag, so the destructor and start can
    // call this in any state.
    if (socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        socket_ = -1;
    }
    started_ = false;
}

int TUdpServer::receive(void* buffer, int size)
{
    if (socket_ < 0) {
        return -1;
    }
    pollfd entry{};
    entry.fd = socket_;
    entry.events = POLLIN | POLLPRI;
    // The timeout is in milliseconds: 0 returns at once and a negative value waits until something
    // happens.
    const int ready = ::poll(&entry, 1, pollTimeout);
    int failure = 0;
    // In the log line, 268 marks a failure while polling and 256 a failure of recvfrom.
    int code = 268;
    if (ready == 0) {
        return 0;
    }
    if (ready < 0) {
        failure = errno;
    } else if ((entry.revents & (POLLIN | POLLPRI)) == 0) {
        // poll woke up with error flags alone, which set no errno, so a code is chosen here: EBADF
        // for a descriptor that is not open, EIO for the rest.
        failure = (entry.revents & POLLNVAL) != 0 ? EBADF : EIO;
    } else {
        socklen_t length = sizeof source_;
        // A datagram longer than size is cut to size and its remainder is lost, so the buffer must
        // fit the largest expected packet.
        const ssize_t received = ::recvfrom(socket_, buffer, size > 0 ? static_cast<size_t>(size) : 0, 0,
                                            reinterpret_cast<sockaddr*>(&source_), &length);
        if (received >= 0) {
            return static_cast<int>(received);
        }
        failure = errno;
        code = 256;
    }
    lastError = failure;
    // A signal that interrupts the call counts as no data yet, so the caller simply polls again;
    // nothing is logged.
    if (failure == EINTR) {
        return 0;
    }
    vms_common::logger::Logger::instance().debugf("%s (%d): (host '%s', listen address '%s') Network error %d",
                                                  "Receive", code, destinationText().c_str(), bindAddressText().c_str(),
                                                  failure);
    return -1;
}

bool TUdpServer::send(const void* data, int length)
{
    // The negative length is refused before the cast below, which would make it a huge size.
    if (socket_ < 0 || length < 0) {
        return false;
    }
    const ssize_t sent = ::sendto(socket_, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
    if (sent < 0) {
        lastError = errno;
        return false;
    }
    return sent == length;
}

std::string TUdpServer::sourceAddressText() const
{
    return udpServerAddressText(source_.sin_addr);
}

uint16_t TUdpServer::sourcePort() const
{
    return ntohs(source_.sin_port);
}

std::string TUdpServer::bindAddressText() const
{
    return udpServerAddressText(bindAddress_.sin_addr);
}

std::string TUdpServer::destinationText() const
{
    return udpServerAddressText(destination_.sin_addr);
}

uint16_t TUdpServer::boundPort() const
{
    if (socket_ < 0) {
        return 0;
    }
    // The system is asked because port_ stays 0 when the system picked the port.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

bool TUdpServer::isBroadcastEnabled() const
{
    if (socket_ < 0) {
        return false;
    }
    int on = 0;
    socklen_t length = sizeof on;
    ::getsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, &length);
    return on != 0;
}

int TUdpServer::grantedReceiveBufferSize() const
{
    if (socket_ < 0) {
        return 0;
    }
    // Linux doubles the requested size for its own bookkeeping and reports the doubled value, so
    // 32768 can read back as 65536.
    int size = 0;
    socklen_t length = sizeof size;
    ::getsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, &length);
    return size;
}

}  // namespace vms_common::network
