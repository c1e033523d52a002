/*
 * A single background thread accepts one connection at a time, cuts its byte stream into requests,
 * records each one and sends back the next scripted reply. The test's threads share the script and
 * the recorded requests with it under one mutex, and a condition variable wakes those waiting for
 * a request count. A pipe ends the thread: both places where it waits for input poll the pipe as
 * well, so destruction interrupts an idle accept or a half-received request.
 */
#include "tests/peers/raw_http_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vexor::test {

namespace {

// The Content-Length of a request head, any case; 0 without one.
std::size_t rawPeerContentLength(const std::string& head)
{
    std::string lower = head;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    // Lowering keeps the length, so the offset found in the copy fits the original; 17 is the
    // length of the searched text, CR LF included.
    return static_cast<std::size_t>(std::strtoull(head.c_str() + at + 17, nullptr, 10));
}

}  // namespace

RawHttpPeer::RawHttpPeer()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port was left 0, so bind picks a free one and getsockname reads it back into the same
    // struct.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::abort();
    }
    port_ = ntohs(address.sin_port);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        std::abort();
    }
    // Started last, because run() uses the listening socket and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

RawHttpPeer::~RawHttpPeer()
{
    // Nobody reads this byte, so the pipe stays readable for every later poll, in readRequest()
    // and then in run().
    const char stop = 'x';
    (void)::write(wakeFds_[1], &stop, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void RawHttpPeer::setReplies(std::vector<Reply> replies)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replies_ = std::move(replies);
    nextReply_ = 0;
}

std::vector<std::string> RawHttpPeer::requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool RawHttpPeer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Requests are counted since construction; setReplies() does not reset them.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void RawHttpPeer::run()
{
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return;
        }
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            serve(connection);
            ::close(connection);
        }
    }
}

bool RawHttpPeer::readRequest(int connection, std::string& pending, std::string& request)
{
    while (true) {
        const std::size_t headEnd = pending.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            // With headEnd 36 and a Content-Length of 5, the request is 36 + 4 + 5 = 45 bytes.
            const std::size_t total = headEnd + 4 + rawPeerContentLength(pending.substr(0, headEnd + 4));
            if (pending.size() >= total) {
                request = pending.substr(0, total);
                // Bytes past this request stay in pending and start the next one on the same
                // connection.
                pending.erase(0, total);
                return true;
            }
        }
        pollfd fds[2] = {{connection, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return false;
        }
        char buffer[16384];
        const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

void RawHttpPeer::serve(int connection)
{
    std::string pending;
    std::string request;
    while (readRequest(connection, pending, request)) {
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the reply goes out, so a client holding its reply already finds the
            // request in requests().
            requests_.push_back(request);
            if (!replies_.empty()) {
                // With two replies, successive requests take indexes 0, 1, 1, 1.
                reply = replies_[std::min(nextReply_, replies_.size() - 1)];
                ++nextReply_;
            } else {
                reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
            }
        }
        changed_.notify_all();
        std::size_t sent = 0;
        while (sent < reply.bytes.size()) {
            // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE
            // that would end the test program.
            const ssize_t n = ::send(connection, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
        if (reply.close) {
            return;
        }
    }
}

}  // namespace vexor::test
