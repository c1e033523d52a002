// A TCP port for a test's listener that nothing holds now and that no outgoing connection will take:
// ports of the kernel's range for outgoing connections are handed to the connections of tests running
// beside this one, and a connection that took the port between the check and the listener's bind would
// keep it blocked for the minute of its TIME_WAIT. So the port comes from below that range (at random,
// checked free on every address); only when no such port is free does the kernel pick one.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>

namespace vexor::test {

inline bool loopbackPortBindable(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return free;
}

inline uint16_t loopbackPortOutsideTheEphemeralRange()
{
    int low = 32768;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range >> low;
    constexpr int kFirst = 20000;
    if (low > kFirst + 100) {
        static thread_local std::minstd_rand random(static_cast<unsigned>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<unsigned>(::getpid()) << 16)));
        std::uniform_int_distribution<int> pick(kFirst, low - 1);
        for (int attempt = 0; attempt < 200; ++attempt) {
            const auto port = static_cast<uint16_t>(pick(random));
            if (loopbackPortBindable(port)) {
                return port;
            }
        }
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

}  // namespace vexor::test
