#include "common/http/websocket/details/websocket_sessions.h"

#include "common/base/text/text_conversions.h"
#include "common/network/tls/tls_trust.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/status.hpp>

#include <algorithm>
#include <cctype>

namespace vms_common::websocket {

namespace details {

void sessionLogLine(const std::string& text)
{
    vms_common::logger::Logger::instance().normalDebugf("%s", text.c_str());
}

std::string sessionErrorText(const boost::system::error_code& error)
{
    return std::string(error.category().name()) + ":" + std::to_string(error.value());
}

std::string sessionClipForLog(const char* data, std::size_t size)
{
    constexpr std::size_t kLimit = 128;
    if (size <= kLimit) {
        return std::string(data, size);
    }
    return std::string(data, kLimit) + "...";
}

std::string sessionBasicAuthorization(const std::string& user, const std::string& password)
{
    std::string pair = user + ":" + password;
    std::string text = "Basic " + vms_common::core::base64Encode(pair);
    crypto::wipe(pair);
    return text;
}

bool sessionHasBasicChallenge(const boost::beast::websocket::response_type& response)
{
    if (response.result() != boost::beast::http::status::unauthorized) {
        return false;
    }
    for (const auto& field : response) {
        if (field.name() != boost::beast::http::field::www_authenticate) {
            continue;
        }
        const auto value = field.value();
        std::size_t start = 0;
        while (start < value.size() && (value[start] == ' ' || value[start] == '\t')) {
            ++start;
        }
        static constexpr char kBasic[] = "basic";
        const std::size_t length = sizeof(kBasic) - 1;
        if (value.size() - start < length) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < length; ++i) {
            if (std::tolower(static_cast<unsigned char>(value[start + i])) != kBasic[i]) {
                same = false;
                break;
            }
        }
        if (same && (value.size() - start == length || value[start + length] == ' ')) {
            return true;
        }
    }
    return false;
}

void sessionWipe(std::string& text) noexcept
{
    crypto::wipe(text);
}

}  // namespace details

namespace {

// Shuts the TCP socket under any layer down and closes it, so that every pending operation on it ends.
template <typename Socket>
void sessionShutdownSocket(Socket& socket, const char* className, bool log)
{
    boost::system::error_code error;
    if (!socket.is_open()) {
        error = boost::asio::error::bad_descriptor;
    } else {
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
    }
    if (error && log) {
        details::sessionLogLine(std::string(className) +
                                "::shutdown ERROR shutdown: " + details::sessionErrorText(error));
    }
    error.clear();
    socket.close(error);
    if (error && log) {
        details::sessionLogLine(std::string(className) + "::shutdown ERROR close: " + details::sessionErrorText(error));
    }
}

// Each message goes out whole at once: with Nagle's algorithm a small message written while the peer still
// owes the ACK of the previous one (which a peer that does not answer delays by up to 40 ms) waited for it,
// as an unsubscribe and the close frame did after a subscribe that got no reply.
void sessionSocketOptions(boost::asio::ip::tcp::socket& socket)
{
    boost::system::error_code ignored;
    socket.set_option(boost::asio::socket_base::keep_alive(true), ignored);
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
}

}  // namespace

// ---- Session

Session::Session(boost::asio::io_context& ioContext, ISessionHandler& handler)
    : SessionBase<details::SessionStream>(handler, ioContext, ioContext)
{
}

Session::~Session()
{
    if (logs(3)) {
        details::sessionLogLine("Session::~Session()");
    }
}

void Session::on_resolve(const boost::system::error_code& error,
                         const boost::asio::ip::tcp::resolver::results_type& results)
{
    if (logs(3)) {
        details::sessionLogLine("Session::on_resolve()");
    }
    if (error) {
        if (logs(0)) {
            details::sessionLogLine("Session::on_resolve() ERROR on_resolve: " + details::sessionErrorText(error));
        }
        return;
    }
    if (stopping) {
        return;
    }
    endpoints = results;
    connect();
}

void Session::connect()
{
    boost::asio::async_connect(boost::beast::get_lowest_layer(ws), endpoints,
                               [self = selfAs<Session>()](const boost::system::error_code& error,
                                                          const boost::asio::ip::tcp::endpoint& endpoint) {
                                   self->on_connect(error, endpoint);
                               });
}

void Session::on_connect(const boost::system::error_code& error, const boost::asio::ip::tcp::endpoint&)
{
    if (logs(3)) {
        details::sessionLogLine("Session::on_connect()");
    }
    if (error) {
        if (logs(0)) {
            details::sessionLogLine("Session::on_connect() ERROR on_connect: " + details::sessionErrorText(error));
        }
        return;
    }
    sessionSocketOptions(boost::beast::get_lowest_layer(ws));
    prepareStream(true);
    startHandshake();
}

bool Session::reconnect()
{
    // The server answered the upgrade with a Basic challenge; the same addresses are asked again, now with
    // the credentials.
    boost::system::error_code ignored;
    boost::beast::get_lowest_layer(ws).close(ignored);
    connect();
    return true;
}

void Session::shutdown()
{
    sessionShutdownSocket(boost::beast::get_lowest_layer(ws), "Session", logs(0));
}

// ---- SSLSession

SSLSession::SSLSession(boost::asio::io_context& ioContext, ISessionHandler& handler,
                       boost::asio::ssl::context& tlsContext)
    : SessionBase<details::SessionStream>(handler, ioContext, ioContext, tlsContext)
{
}

SSLSession::~SSLSession()
{
    if (logs(3)) {
        details::sessionLogLine("SSLSession::~SSLSession()");
    }
}

void SSLSession::on_resolve(const boost::system::error_code& error,
                            const boost::asio::ip::tcp::resolver::results_type& results)
{
    if (logs(3)) {
        details::sessionLogLine("SSLSession::on_resolve()");
    }
    if (error) {
        if (logs(0)) {
            details::sessionLogLine("SSLSession::on_resolve() ERROR on_resolve: " + details::sessionErrorText(error));
        }
        return;
    }
    if (stopping) {
        return;
    }
    boost::asio::async_connect(boost::beast::get_lowest_layer(ws), results,
                               [self = selfAs<SSLSession>()](const boost::system::error_code& connectError,
                                                             const boost::asio::ip::tcp::endpoint& endpoint) {
                                   self->on_connect(connectError, endpoint);
                               });
}

void SSLSession::on_connect(const boost::system::error_code& error, const boost::asio::ip::tcp::endpoint&)
{
    if (logs(3)) {
        details::sessionLogLine("SSLSession::on_connect()");
    }
    if (error) {
        if (logs(0)) {
            details::sessionLogLine("SSLSession::on_connect() ERROR on_connect: " + details::sessionErrorText(error));
        }
        return;
    }
    sessionSocketOptions(boost::beast::get_lowest_layer(ws));
    ws.set_option(timeouts);
    // The server must present a certificate for host, which is also sent as the server name.
    std::string problem;
    if (!network::tls::configureClientSession(ws.next_layer().tls().native_handle(), host, problem)) {
        if (logs(0)) {
            details::sessionLogLine("SSLSession::on_ssl_handshake() ERROR on_ssl_handshake: " + problem);
        }
        return;
    }
    ws.next_layer().tls().async_handshake(
        boost::asio::ssl::stream_base::client,
        [self = selfAs<SSLSession>()](const boost::system::error_code& handshakeError) {
            self->on_ssl_handshake(handshakeError);
        });
}

void SSLSession::on_ssl_handshake(const boost::system::error_code& error)
{
    if (logs(3)) {
        details::sessionLogLine("SSLSession::on_ssl_handshake()");
    }
    if (error) {
        if (logs(0)) {
            details::sessionLogLine("SSLSession::on_ssl_handshake() ERROR on_ssl_handshake: " +
                                    details::sessionErrorText(error));
        }
        return;
    }
    prepareStream(false);
    startHandshake();
}

void SSLSession::shutdown()
{
    // The TCP socket under TLS: no close-notify is sent, pending operations end with an error.
    sessionShutdownSocket(boost::beast::get_lowest_layer(ws), "SSLSession", logs(0));
}

}  // namespace vms_common::websocket
