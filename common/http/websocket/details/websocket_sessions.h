// The two websocket sessions: Session over plain TCP for "ws" URLs and SSLSession over TLS for "wss". Each
// resolves the host (IPv4), connects to the addresses in turn with TCP keep-alive on, (SSLSession: verifies
// the server in a TLS handshake with SNI) and sends the websocket upgrade request, whose end the common
// base takes over.
//
// Heavy (Beast, Asio TLS) header: include only where sessions are made.
#pragma once

#include "common/http/websocket/details/websocket_session_base.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <optional>
#include <utility>

namespace vms_common::websocket {

namespace details {

// The websocket's next layer for both sessions: a TCP socket, or TLS over one. Beast's websocket (its
// handshake, reads, writes, pings and close, each a stack of composed operations) and the session's
// steps around it are then compiled once for "ws" and "wss" instead of once per stream type; a read or a
// write costs one test more.
class SessionStream {
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;
    using TlsStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

    explicit SessionStream(boost::asio::io_context& ioContext) : plain_(std::in_place, ioContext) {}
    SessionStream(boost::asio::io_context& ioContext, boost::asio::ssl::context& tlsContext)
        : tls_(std::in_place, ioContext, tlsContext)
    {
    }

    executor_type get_executor() { return next_layer().get_executor(); }
    // The TCP socket (Beast's lowest layer).
    boost::asio::ip::tcp::socket& next_layer() { return tls_ ? tls_->next_layer() : *plain_; }
    // Only over TLS.
    TlsStream& tls() { return *tls_; }
    bool isTls() const { return tls_.has_value(); }

    template <typename Buffers, typename Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler)
    {
        if (tls_) {
            tls_->async_read_some(buffers, std::forward<Handler>(handler));
        } else {
            plain_->async_read_some(buffers, std::forward<Handler>(handler));
        }
    }

    template <typename Buffers, typename Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler)
    {
        if (tls_) {
            tls_->async_write_some(buffers, std::forward<Handler>(handler));
        } else {
            plain_->async_write_some(buffers, std::forward<Handler>(handler));
        }
    }

private:
    // Exactly one of them.
    std::optional<boost::asio::ip::tcp::socket> plain_;
    std::optional<TlsStream> tls_;
};

// The websocket's teardown after its close: a TLS shutdown over TLS, the TCP one otherwise (Beast finds
// these by the stream's type).
inline void teardown(boost::beast::role_type role, SessionStream& stream, boost::system::error_code& error)
{
    if (stream.isTls()) {
        boost::beast::teardown(role, stream.tls(), error);
    } else {
        boost::beast::websocket::teardown(role, stream.next_layer(), error);
    }
}

template <typename Handler>
void async_teardown(boost::beast::role_type role, SessionStream& stream, Handler&& handler)
{
    if (stream.isTls()) {
        boost::beast::async_teardown(role, stream.tls(), std::forward<Handler>(handler));
    } else {
        boost::beast::websocket::async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
    }
}

}  // namespace details

class Session : public SessionBase<details::SessionStream> {
public:
    Session(boost::asio::io_context& ioContext, ISessionHandler& handler);
    ~Session() override;

    void on_connect(const boost::system::error_code& error, const boost::asio::ip::tcp::endpoint& endpoint) override;
    void on_resolve(const boost::system::error_code& error,
                    const boost::asio::ip::tcp::resolver::results_type& results) override;
    void shutdown() override;

protected:
    bool sendsCredentialsAtOnce() const override { return false; }
    bool reconnect() override;

private:
    void connect();

    boost::asio::ip::tcp::resolver::results_type endpoints;
};

class SSLSession : public SessionBase<details::SessionStream> {
public:
    // tlsContext: the client's, shared by its sessions; not owned.
    SSLSession(boost::asio::io_context& ioContext, ISessionHandler& handler, boost::asio::ssl::context& tlsContext);
    ~SSLSession() override;

    void on_connect(const boost::system::error_code& error, const boost::asio::ip::tcp::endpoint& endpoint) override;
    void on_resolve(const boost::system::error_code& error,
                    const boost::asio::ip::tcp::resolver::results_type& results) override;
    void on_ssl_handshake(const boost::system::error_code& error) override;
    void shutdown() override;
};

}  // namespace vms_common::websocket
