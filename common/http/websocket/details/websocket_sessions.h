// The two websocket sessions: Session over plain TCP for "ws" URLs and SSLSession over TLS for "wss". Each
// resolves the host (IPv4), connects to the addresses in turn with TCP keep-alive on, (SSLSession: verifies
// the server in a TLS handshake with SNI) and sends the websocket upgrade request, whose end the common
// base takes over.
//
// Heavy (Beast, Asio TLS) header: include only where sessions are made.
#pragma once

#include "common/http/websocket/details/websocket_session_base.h"
#include "common/network/sockets/plain_or_tls_stream.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <optional>
#include <utility>

namespace vms_common::websocket {

namespace details {

// The websocket's next layer for both sessions: a TCP socket, or TLS over one, so that Beast's websocket
// (its handshake, reads, writes, pings and close) is compiled once for "ws" and "wss".
class SessionStream : public network::PlainOrTlsStream<boost::asio::ip::tcp::socket> {
public:
    explicit SessionStream(boost::asio::io_context& ioContext)
        : PlainOrTlsStream(std::in_place_type<boost::asio::ip::tcp::socket>, ioContext)
    {
    }
    SessionStream(boost::asio::io_context& ioContext, boost::asio::ssl::context& tlsContext)
        : PlainOrTlsStream(std::in_place_type<TlsStream>, ioContext, tlsContext)
    {
    }

    // The TCP socket (Beast's lowest layer).
    boost::asio::ip::tcp::socket& next_layer() { return socket(); }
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
