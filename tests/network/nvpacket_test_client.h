// A blocking NVPacket client for tests of the stand-in server: plain sockets framed by the client's own
// parser. Every wait has a time-out; nothing sleeps.
#pragma once

#include "common/network/nvpacket/nvpacket_parser.h"
#include "tests/network/nvpacket_golden.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vexor::test {

class NvTestClient {
public:
    NvTestClient()
        : parser_([this](vms_common::network::TNVPacket* packet) { received_.push_back(golden::bytesOf(*packet)); },
                  vms_common::network::TNVPacketParser::kDefaultReuseThreshold)
    {
    }
    ~NvTestClient() { close(); }

    bool connectTcp(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }

    bool connectLocal(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }

    bool send(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // The next whole packet; empty at the time-out or when the peer closed first.
    std::optional<std::vector<uint8_t>> receive(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (received_.empty()) {
            if (!readSome(deadline)) {
                return std::nullopt;
            }
        }
        auto packet = std::move(received_.front());
        received_.pop_front();
        return packet;
    }

    // True once the peer has closed the connection (whatever it sent before is kept for receive).
    bool waitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!peerClosed_) {
            if (!readSome(deadline) && !peerClosed_) {
                return false;
            }
        }
        return true;
    }

    void close()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    bool readSome(std::chrono::steady_clock::time_point deadline)
    {
        if (peerClosed_ || fd_ < 0) {
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd poller{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        uint8_t buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            peerClosed_ = true;
            return false;
        }
        parser_.feed(buffer, static_cast<uint32_t>(n));
        return true;
    }

    int fd_ = -1;
    bool peerClosed_ = false;
    std::deque<std::vector<uint8_t>> received_;
    vms_common::network::TNVPacketParser parser_;
};

}  // namespace vexor::test
