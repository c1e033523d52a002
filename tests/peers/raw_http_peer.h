// An HTTP server on 127.0.0.1 (port chosen by the system) that answers with scripted bytes, so tests can
// send replies no real server would (odd header lines, broken status lines) and see requests byte for
// byte. Connections are served one at a time; each request (head, and body by Content-Length) gets the
// next scripted reply, the last one repeating.
//
//   RawHttpPeer peer;
//   peer.setReplies({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true}});
//   ... request to http://127.0.0.1:<peer.port()>/ ...
//   peer.waitForRequests(1, 5s);  peer.requests()[0]   // "GET / HTTP/1.1\r\nHost: ...\r\n\r\n"
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexor::test {

class RawHttpPeer {
public:
    struct Reply {
        std::string bytes;
        bool close = true;  // close the connection after the reply
    };

    RawHttpPeer();
    ~RawHttpPeer();
    RawHttpPeer(const RawHttpPeer&) = delete;
    RawHttpPeer& operator=(const RawHttpPeer&) = delete;

    uint16_t port() const { return port_; }
    void setReplies(std::vector<Reply> replies);
    std::vector<std::string> requests();
    // True once that many requests have come, false after the time-out.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout);

private:
    void run();
    void serve(int connection);
    // One whole request from the connection into request; false when the peer closed first.
    bool readRequest(int connection, std::string& pending, std::string& request);

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::vector<Reply> replies_;
    std::size_t nextReply_ = 0;
    std::vector<std::string> requests_;
};

}  // namespace vexor::test
