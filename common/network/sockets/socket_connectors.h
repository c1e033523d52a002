// The address-family part of a connect: make the socket, resolve, start the connection, check it.
// One connecter serves one connect call.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstdint>
#include <string>

namespace vms_common::network {

class ISocketConnector {
public:
    virtual ~ISocketConnector() = default;
    // A new socket handle, or -1 (errno set).
    virtual int createSocket() = 0;
    virtual bool resolve(const std::string& host, uint16_t port) = 0;
    // 0, or -1 with errno set.
    virtual int connect(int socket) = 0;
    // False when the connected socket must not be used.
    virtual bool verify(int socket) = 0;
};

// IPv4 TCP with Nagle's algorithm off.
class InetSocketConnecter : public ISocketConnector {
public:
    int createSocket() override;
    bool resolve(const std::string& host, uint16_t port) override;
    int connect(int socket) override;
    // False when the system connected the socket to itself (its local address and port equal the
    // destination: a connect to a local port without listener that met its own ephemeral port).
    bool verify(int socket) override;

private:
    sockaddr_in address_{};
};

// A local stream socket. The peer must run as the expected user (by default this process's user): a
// socket path in a folder another user could write to must not hand our login to that user.
class UnixSocketConnecter : public ISocketConnector {
public:
    UnixSocketConnecter();
    explicit UnixSocketConnecter(uid_t expectedPeerUser) : expectedPeerUser_(expectedPeerUser) {}

    int createSocket() override;
    // Copies at most 107 bytes of the path, so it always ends with a zero byte.
    bool resolve(const std::string& host, uint16_t port) override;
    int connect(int socket) override;
    // False when the peer's user id (SO_PEERCRED) cannot be read or is not the expected one.
    bool verify(int socket) override;

    const sockaddr_un& address() const { return address_; }

private:
    sockaddr_un address_{};
    uid_t expectedPeerUser_;
};

}  // namespace vms_common::network
