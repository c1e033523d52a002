/*
 * Carries out the connect steps for IPv4 TCP and for Unix stream sockets. resolve() fills
 * address_, which connect() passes to the kernel and the TCP verify() compares against, so they
 * run in that order. No step closes the descriptor, also not on failure; that stays with the
 * caller.
 */
#include "common/network/sockets/socket_connectors.h"

#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vms_common::network {

int InetSocketConnecter::createSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
    return fd;
}

bool InetSocketConnecter::resolve(const std::string& host, uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &results) != 0 || results == nullptr) {
        return false;
    }
    // The hints admit only AF_INET, so the first result is a sockaddr_in and the copied size fits.
    std::memcpy(&address_, results->ai_addr, sizeof(address_));
    address_.sin_port = htons(port);
    ::freeaddrinfo(results);
    return true;
}

int InetSocketConnecter::connect(int socket)
{
    return ::connect(socket, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
}

bool InetSocketConnecter::verify(int socket)
{
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        // Only a proven self-connection is refused; an unreadable local address passes.
        return true;
    }
    return !(local.sin_addr.s_addr == address_.sin_addr.s_addr && local.sin_port == address_.sin_port);
}

// Takes the real user id, not the effective one, once at construction.
UnixSocketConnecter::UnixSocketConnecter() : expectedPeerUser_(::getuid())
{
}

int UnixSocketConnecter::createSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool UnixSocketConnecter::resolve(const std::string& host, uint16_t)
{
    // Clears an earlier path: a 20-byte path after a 50-byte one would otherwise keep 30 old
    // bytes.
    std::memset(&address_, 0, sizeof(address_));
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, host.data(), std::min<size_t>(host.size(), sizeof(address_.sun_path) - 1));
    return true;
}

int UnixSocketConnecter::connect(int socket)
{
    return ::connect(socket, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
}

bool UnixSocketConnecter::verify(int socket)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // A short answer is refused too, since fields left at zero would read as uid 0, root.
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials)) {
        return false;
    }
    return credentials.uid == expectedPeerUser_;
}

}  // namespace vms_common::network
