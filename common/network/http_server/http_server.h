// The embedded HTTP/1.x server: plain or TLS connections on TCP ports or local stream sockets, one request
// at a time per connection, every request handed to one IRequestHandler. The handler answers through the
// session's IResponseHandler: one response (send) or a multipart stream that stays open (startStream).
//
//   struct Redirects : IRequestHandler {
//       void handleRequest(const vms_common::uri::Request& request, ResponseHandle& handle) override {
//           handle.handler->send(200, "ok", "text/plain", {}, false);
//           handle.responded = true;
//       }
//       ...
//   };
//   Server server(executor, redirects, vms_common::tcp::ssl::SslContextInitFields{});
//   server.listen("127.0.0.1", 10003, "");
//   ...
//   server.stop();   // before destruction; closes every connection, streams included, and waits for them
//
// handleRequest runs on an executor thread and must return promptly. A handler that answers later keeps
// a copy of ResponseHandle::handler; the response side may be called from any thread.
//
// Peers cannot hold the server: a connection must finish its TLS handshake, send its request's head and
// then its body, and start its next request on a kept-alive connection, each within a deadline (Limits),
// or it is closed. At most maxConnections connections are open: one more closes the connection that has
// waited longest for a request of its peer (a handshake, a head, a body or the next request), or is itself
// closed when every connection is busy with an answer; reaching the limit is logged once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

namespace openapi {
class Object;
}

namespace vms_common::uri {
class Request;
}

namespace vms_common::tcp::ssl {
struct SslContextInitFields;
}

namespace vms_common::tcp::server {
struct ConnectionInfo;
}

namespace vms_common::http::server {

// The boundary between the parts of every multipart stream of the server.
extern const std::string kStreamBoundary;
// The Server header of every response.
extern const std::string kServerName;

using StreamFilter = std::function<bool(const openapi::Object&)>;

class IStreamBroker {
public:
    using Callback = std::function<void(const std::shared_ptr<std::string>&)>;
    virtual ~IStreamBroker() = default;
    // Delivers items of the topic to the callback until the returned handle is released. A broker may
    // call the callback on any thread; once the handle is released it neither runs nor calls it again.
    virtual std::shared_ptr<void> subscribe(const std::string& topic, Callback callback, StreamFilter filter) = 0;
};

class ISession {
public:
    virtual ~ISession() = default;
    virtual void open() = 0;
    virtual void close() = 0;
};

class IResponseHandler {
public:
    virtual ~IResponseHandler() = default;
    // One response. Only a headers entry named exactly "WWW-Authenticate" is sent. With keepAlive the
    // next request is read after the write, otherwise the connection closes. Throws std::invalid_argument
    // for a status outside 0..999 and for a body with 204 or 304, before anything is written.
    virtual void send(int status, const std::string& body, const std::string& contentType,
                      const std::map<std::string, std::string>& headers, bool keepAlive) = 0;
    // Turns the connection into a multipart stream with one part per item the broker delivers; it ends
    // when a write fails or the session is closed.
    virtual void startStream(IStreamBroker& broker, const std::string& topic, const std::string& contentType,
                             StreamFilter filter) = 0;
    // Sent as Set-Cookie by every later send while not empty.
    virtual void setCookie(const std::string& cookie) = 0;
};

struct ResponseHandle {
    std::shared_ptr<IResponseHandler> handler;
    bool responded = false;
    int status = 0;
    std::string body;
};

class IRequestHandler {
public:
    virtual ~IRequestHandler() = default;
    virtual void handleRequest(const uri::Request& request, ResponseHandle& handle) = 0;
    // The largest request body accepted; 0 keeps the default of 1048576 bytes.
    virtual uint64_t bodyLimit() = 0;
    // Receives the server's error lines (TLS set-up).
    virtual std::ostream& errorStream() = 0;
};

class Server {
public:
    struct Limits {
        std::chrono::milliseconds handshake{10000};  // accept to the end of the TLS handshake
        std::chrono::milliseconds head{20000};  // start of a connection's first request to the end of its head
        std::chrono::milliseconds body{60000};  // end of a head to the end of its body
        std::chrono::milliseconds idle{15000};  // end of an answer to the end of the next request's head
        std::size_t maxConnections = 128;
    };

    Server(const boost::asio::any_io_executor& executor, IRequestHandler& handler,
           const tcp::ssl::SslContextInitFields& tls);
    // Stops first when the owner has not: sessions refer to the server until they are gone.
    ~Server();

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Before listen.
    void setLimits(const Limits& limits);
    // Adds a TCP socket on address:port and, when the path is not empty, a local socket, and starts
    // listening. May be called again to add sockets.
    void listen(const std::string& address, uint16_t port, std::string_view localSocketPath);
    // Closes the listening sockets and every session and waits until all sessions are gone. Call it from
    // a thread the executor does not need.
    void stop();
    bool isListening();
    // The open connections by session id (1 for the first accepted, then counting up; never reused):
    // the peer's address and port (a local socket's peer path, usually empty, and 0).
    std::vector<tcp::server::ConnectionInfo> connections();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vms_common::http::server
