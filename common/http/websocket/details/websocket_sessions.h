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

namespace vms_common::websocket {

class Session : public SessionBase<boost::asio::ip::tcp::socket> {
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

class SSLSession : public SessionBase<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>> {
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
