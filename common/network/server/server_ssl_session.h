// A server session over TLS: the server-side handshake runs before the first read, and close is an
// orderly TLS shutdown (close_notify both ways) that a 3-second timer cuts short. The blocks queued before
// the close are written first (the last answer to a peer that is being closed reaches it), within the same
// 3 seconds: a TLS stream takes no shutdown while a write is in flight.
//
//   auto stream = std::make_unique<TlsStream>(std::move(socket), serverContext);
//   auto session = std::make_shared<SSLSession>(std::move(stream), onData, "SSLSession 10.0.0.7:51413");
//   session->start();      // handshake, then the read loop of SessionBase
//
// A peer that has not finished its handshake within the handshake deadline (15 s unless changed before
// start) is closed, so a connection that never sends a ClientHello does not hold its session for ever.
//
// Log lines, each opened by the session's name: "%s closing" and "%s closing at once" (debug level); at the debug level of the
// normal channel "%s handshake error: %s", "%s handshake done", "%s handshake timeout, closing socket",
// "%s cancel error: %s", "%s shutdown done", "%s shutdown error: %s", "%s shutdowntimer timeout, closing
// socket", "%s shutdowntimer error: %s", "%s socket shutdown error: %s", "%s socket close error: %s", and
// the read and write lines of SessionBase.
#pragma once

#include "common/network/server/server_session_base.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <chrono>

namespace vms_common::tcp::server {

using TlsStream = boost::beast::ssl_stream<GenericSocket>;

class SSLSession : public SessionBase<SSLSession, TlsStream> {
public:
    static constexpr std::chrono::seconds kShutdownTimeout{3};
    static constexpr std::chrono::seconds kHandshakeTimeout{15};

    SSLSession(std::unique_ptr<TlsStream> stream, DataHandler handler, const std::string& name);
    ~SSLSession() override;

    // Starts the server-side handshake on the executor; reading begins once it is done.
    void start() override;
    // Once the blocks queued so far are written, cancels the socket's operations and starts the TLS
    // shutdown; the socket is closed when the shutdown ends or 3 s after the close. A close while one is
    // in progress is ignored.
    void close() override;
    // Closes the socket at once, without the shutdown (and without the blocks still queued).
    void abort() override;

    // SessionBase's hook, on the strand: the write queue has run empty, or a write failed.
    void writesDone(bool failed);

    // Deadline of the handshake, counted from start. Set before start.
    void setHandshakeTimeout(std::chrono::milliseconds timeout) { handshakeTimeout_ = timeout; }

private:
    GenericSocket& socket() { return stream_.next_layer(); }
    void handshakeStep();
    void onHandshake(const boost::system::error_code& error);
    void onHandshakeTimer(const boost::system::error_code& error);
    void closeStep();
    void abortStep();
    // Cancels the socket's operations and starts the TLS shutdown.
    void shutdownStep();
    void onShutdown(const boost::system::error_code& error);
    void onShutdownTimer(const boost::system::error_code& error);
    void closeSocket();

    // On the strand only (their waits complete there; the timers themselves sit on the socket's context).
    boost::asio::steady_timer shutdownTimer_;
    boost::asio::steady_timer handshakeTimer_;
    std::chrono::milliseconds handshakeTimeout_ = kHandshakeTimeout;
    bool handshaking_ = false;
    bool closing_ = false;
    // Closing, and the shutdown waits for the block being written.
    bool shutdownAfterWrites_ = false;
    bool aborted_ = false;
};

}  // namespace vms_common::tcp::server
