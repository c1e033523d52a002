// What a websocket connection attempt (a session) and the client that owns it say to each other. The
// client (websocket_client.h) creates one session per open: a Session over plain TCP for "ws" URLs, an
// SSLSession over TLS for "wss"; the session reports its progress to the client through ISessionHandler
// and takes the client's calls through ISession.
//
// A session reports Connecting when it starts, Connected after the websocket handshake, Closing when it is
// stopped, and Disconnected when the object is destroyed, which happens once its last network operation
// has completed. All of its network work runs on the client's I/O thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vms_common::websocket {

enum class ConnectionState : int {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
    Closing = 3,
};

// code 0: a failure of the session ("ERROR on_handshake", "ERROR on_read", "ERROR on_write") or "call open
// first"; 1: "cannot open while session is in use"; 2: "URL is not valid".
struct Error {
    int code = 0;
    std::string message;
};

class ISessionHandler {
public:
    virtual ~ISessionHandler() = default;
    virtual void connectionStateChanged(const ConnectionState& state) = 0;
    // The state last passed on; a session asks it when it is stopped, to know whether a close frame is due.
    virtual ConnectionState connectionState() const { return ConnectionState::Disconnected; }
    virtual void receiveTextMessage(const std::string& text) = 0;
    // The bytes are valid only during the call.
    virtual void receiveBinaryMessage(const uint8_t* data, std::size_t size) = 0;
    virtual void error(const Error& error) = 0;
};

class ISession {
public:
    virtual ~ISession() = default;
    // Reports Connecting on the calling thread and starts resolving host on the I/O thread. The
    // Authorization of the upgrade request is "Bearer <token>" when the token is not empty, else Basic of
    // user and password when both are given, else none.
    virtual void start(const std::string& host, int port, const std::string& target, const std::string& user,
                       const std::string& password, const std::string& token) = 0;
    // From any thread: hands the stop to the I/O thread and returns.
    virtual void stop() = 0;
    // From any thread: copy the data and queue it for the I/O thread. A pong payload holds at most 125 bytes.
    virtual void pong(const std::string& payload) = 0;
    virtual void writeText(const std::string& text) = 0;
    virtual void writeBinary(const uint8_t* data, std::size_t size) = 0;
    // Before start.
    virtual void setLogLevel(int level) = 0;
    virtual void setCompression(bool enabled) = 0;
    virtual void setHandshakeTimeout(const std::chrono::steady_clock::duration& timeout) = 0;
};

}  // namespace vms_common::websocket
