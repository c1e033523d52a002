// The websocket client: one connection at a time to a "ws" or "wss" URL, text and binary messages and pong
// frames sent over it, state changes, received messages and errors reported to the owner's handler.
//
//   class Owner : public websocket::IClientHandler { ... };
//   Owner owner;
//   websocket::Client client(owner);                       // its I/O thread "WS_Session N" runs now
//   client.open("wss://host/usermanagement/v1/notifications", "", "", token, std::chrono::seconds(30));
//   client.sendTextMessage(R"({"action":"subscribe","topics":["users"]})");
//   client.close();                                        // blocks until the connection is gone
//
// Connecting is reported on the thread that calls open, refusals of the client's own ("URL is not
// valid", "cannot open while session is in use", "call open first") on the calling thread before the
// call returns, everything else on the I/O thread; Disconnected may also come on the thread of a client
// call that held the connection at the moment it ended. Only real state changes are passed on.
//
// close and the destructor wait until the connection is gone, so that no callback of it can follow; they
// must not be called from a handler callback while the handler is inside connectionStateChanged (the
// state lock is held). Called on the I/O thread, close only stops the connection and returns. The
// destructor must not run on the I/O thread.
//
// wss connections verify the server's certificate chain and host name against the trust of
// common/network/tls and send the host name (SNI); TLS 1.2 at least, with the suites that common/network/tls
// allows. Over plain ws, user and password go
// only in answer to a Basic challenge (401); a token is always sent, and wins over user and password.
// Received messages are limited to 16 MiB; a longer one ends the connection with "ERROR on_read".
#pragma once

#include "common/http/websocket/websocket_session.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::websocket {

class IClientHandler {
public:
    virtual ~IClientHandler() = default;
    virtual void connectionStateChanged(const ConnectionState& state) = 0;
    virtual void receiveTextMessage(const std::string& text) = 0;
    // The bytes are valid only during the call.
    virtual void receiveBinaryMessage(const uint8_t* data, std::size_t size) = 0;
    virtual void error(const Error& error) = 0;
    // How much the client logs (asked once, in its constructor): above 3 every call, above 5 with the
    // message texts; 1 or more the refusals; sessions log their failures at 0 or more.
    virtual int logLevel() const { return 0; }
};

class Client {
public:
    // A wss open whose TLS context cannot be set up (trust files that exist but cannot be loaded) reports
    // error 2 with the reason and opens nothing.
    explicit Client(IClientHandler& handler);
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Whether connections opened later offer permessage-deflate; on by default.
    void setCompression(bool enabled);
    void open(const std::string& url, const std::string& user, const std::string& password, const std::string& token,
              const std::chrono::steady_clock::duration& handshakeTimeout);
    void sendTextMessage(const std::string& text);
    void sendBinaryMessage(const uint8_t* data, std::size_t size);
    // At most 125 bytes; a longer payload is refused with error 0.
    void pong(const std::string& payload);
    void close();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vms_common::websocket
