// A TLS 1.3 server on a thread of the test: it takes one connection, makes the handshake (OpenSSL sends its
// session tickets right after the client's Finished), then either writes a greeting at once or reads one
// HTTP request and writes one answer (at once, or held until the test lets it go: while the client waits for
// it, the acknowledgement mode its socket is left in after reading the tickets can be looked at without a
// race against the answer's read), and keeps the connection open until it goes. It writes without
// Nagle's algorithm, so that nothing it sends waits for the client's acknowledgements: when the client has
// read, the kernel's acknowledgement mode of the client's socket is the client's own doing (a server that
// waits for the acknowledgement would turn a held-back one into a delay of 40 ms or more). The client's port
// tells the test which socket of its own is the client's.
//
//   TicketTlsPeer peer(folder.file("server.pem"), folder.file("server.key"), TicketTlsPeer::Greeting);
//   ... the client connects to 127.0.0.1:peer.port() and reads the greeting ...
//   ASSERT_TRUE(peer.waitServed(10s));
//   const int fd = localSocketOfPort(peer.clientPort());
#pragma once

#include "tests/network/connection_test_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vexor::test {

class TicketTlsPeer {
public:
    enum Mode { Greeting, HttpAnswer, HeldHttpAnswer };
    static constexpr const char* kGreeting = "greeting of the ticket peer";
    static constexpr const char* kAnswerBody = "{\"ok\":true}";

    TicketTlsPeer(std::string certificate, std::string key, Mode mode)
        : certificate_(std::move(certificate)), key_(std::move(key)), mode_(mode)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // Without a listening socket the port stays 0 and no client gets through.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(listener_, 1) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
            thread_ = std::thread([this] { run(); });
        }
    }
    ~TicketTlsPeer()
    {
        stop_.store(true);
        waiter_.notify();
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(listener_);
    }
    TicketTlsPeer(const TicketTlsPeer&) = delete;
    TicketTlsPeer& operator=(const TicketTlsPeer&) = delete;

    uint16_t port() const { return port_; }
    // True once the greeting or the answer is written.
    bool waitServed(std::chrono::milliseconds timeout)
    {
        return waiter_.waitFor(timeout, [&] { return served_; });
    }
    // True once the request is read (HeldHttpAnswer: the answer then waits for releaseAnswer()).
    bool waitRequestRead(std::chrono::milliseconds timeout)
    {
        return waiter_.waitFor(timeout, [&] { return requestRead_; });
    }
    void releaseAnswer()
    {
        {
            std::lock_guard<std::mutex> lock(waiter_.mutex());
            answerReleased_ = true;
        }
        waiter_.notify();
    }
    // The client's end of the connection: its port on 127.0.0.1 (0 before a client came).
    uint16_t clientPort()
    {
        std::lock_guard<std::mutex> lock(waiter_.mutex());
        return clientPort_;
    }

private:
    void run()
    {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) <= 0) {
            return;
        }
        sockaddr_in client{};
        socklen_t length = sizeof(client);
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&client), &length, SOCK_CLOEXEC);
        {
            std::lock_guard<std::mutex> lock(waiter_.mutex());
            clientPort_ = ntohs(client.sin_port);
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        SSL* session = nullptr;
        if (fd >= 0 && context != nullptr && SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION) == 1 &&
            SSL_CTX_use_certificate_chain_file(context, certificate_.c_str()) == 1 &&
            SSL_CTX_use_PrivateKey_file(context, key_.c_str(), SSL_FILETYPE_PEM) == 1) {
            session = SSL_new(context);
            SSL_set_fd(session, fd);
            if (SSL_accept(session) == 1 && serve(session, fd)) {
                {
                    std::lock_guard<std::mutex> lock(waiter_.mutex());
                    served_ = true;
                }
                waiter_.notify();
                while (!stop_.load()) {
                    pollfd open{fd, POLLIN, 0};
                    ::poll(&open, 1, 20);
                    char ignored[256];
                    if ((open.revents & POLLIN) != 0 && SSL_read(session, ignored, sizeof(ignored)) <= 0) {
                        break;
                    }
                }
            }
        }
        if (session != nullptr) {
            SSL_free(session);
        }
        SSL_CTX_free(context);
        ERR_clear_error();
        if (fd >= 0) {
            ::close(fd);
        }
    }

    bool serve(SSL* session, int fd)
    {
        std::string reply = kGreeting;
        if (mode_ != Greeting) {
            // The request head and its body, as long as its Content-Length says.
            std::string request;
            char buffer[4096];
            for (;;) {
                const size_t head = request.find("\r\n\r\n");
                if (head != std::string::npos) {
                    const size_t field = request.find("Content-Length: ");
                    const size_t body = field == std::string::npos || field > head
                                            ? 0
                                            : std::strtoul(request.c_str() + field + 16, nullptr, 10);
                    if (request.size() >= head + 4 + body) {
                        break;
                    }
                }
                pollfd readable{fd, POLLIN, 0};
                if (SSL_pending(session) == 0 && ::poll(&readable, 1, 20000) <= 0) {
                    return false;
                }
                const int count = SSL_read(session, buffer, sizeof(buffer));
                if (count <= 0) {
                    return false;
                }
                request.append(buffer, static_cast<size_t>(count));
            }
            {
                std::lock_guard<std::mutex> lock(waiter_.mutex());
                requestRead_ = true;
            }
            waiter_.notify();
            if (mode_ == HeldHttpAnswer &&
                !waiter_.waitFor(std::chrono::seconds(60), [&] { return answerReleased_ || stop_.load(); })) {
                return false;
            }
            const std::string body = kAnswerBody;
            reply =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body;
        }
        return SSL_write(session, reply.data(), static_cast<int>(reply.size())) == static_cast<int>(reply.size());
    }

    const std::string certificate_;
    const std::string key_;
    const Mode mode_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    Waiter waiter_;
    // Guarded by waiter_.mutex().
    bool served_ = false;
    bool requestRead_ = false;
    bool answerReleased_ = false;
    uint16_t clientPort_ = 0;
    std::thread thread_;
};

// This process's TCP socket bound to that port of 127.0.0.1; -1 when there is none.
inline int localSocketOfPort(uint16_t port)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return -1;
    }
    int found = -1;
    while (dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (entry->d_name[0] != '.' && fd != ::dirfd(folder) &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET &&
            ntohs(address.sin_port) == port) {
            found = fd;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// Whether the kernel acknowledges what arrives on the socket at once, rather than holding the
// acknowledgement back for an answer of the program's own (its interactive, delayed-acknowledgement mode).
inline bool acknowledgesAtOnce(int fd)
{
    int value = 0;
    socklen_t length = sizeof(value);
    return ::getsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &value, &length) == 0 && value != 0;
}

}  // namespace vexor::test
