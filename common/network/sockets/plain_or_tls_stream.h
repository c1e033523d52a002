// A connection's bytes, plain or through TLS, as one stream type. Beast's composed operations over it (HTTP
// reads and writes, a websocket's handshake, reads, writes and close) and the session steps around them are
// then compiled once for both kinds of connection instead of once per stream type; a read or a write costs
// one test more.
//
//   PlainOrTlsStream<tcp::socket> stream(std::move(socket));                   // plain
//   PlainOrTlsStream<tcp::socket> secure(ssl::stream<tcp::socket>(...));        // TLS over the socket
//   boost::asio::async_read(stream, buffers, handler);
//
// Heavy (Asio TLS) header: include only where such sessions are made.
#pragma once

#include <boost/asio/ssl/stream.hpp>

#include <optional>
#include <utility>

namespace vms_common::network {

template <typename Socket>
class PlainOrTlsStream {
public:
    using executor_type = typename Socket::executor_type;
    using TlsStream = boost::asio::ssl::stream<Socket>;

    explicit PlainOrTlsStream(Socket socket) : plain_(std::move(socket)) {}
    explicit PlainOrTlsStream(TlsStream tls) : tls_(std::move(tls)) {}

    executor_type get_executor() { return socket().get_executor(); }
    // The socket under the stream, TLS or not.
    Socket& socket() { return tls_ ? tls_->next_layer() : *plain_; }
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

protected:
    // Made in place, for a stream (a websocket's next layer) that is built from its constructor's arguments.
    template <typename... Args>
    explicit PlainOrTlsStream(std::in_place_type_t<Socket>, Args&&... args)
        : plain_(std::in_place, std::forward<Args>(args)...)
    {
    }
    template <typename... Args>
    explicit PlainOrTlsStream(std::in_place_type_t<TlsStream>, Args&&... args)
        : tls_(std::in_place, std::forward<Args>(args)...)
    {
    }

private:
    // Exactly one of them.
    std::optional<Socket> plain_;
    std::optional<TlsStream> tls_;
};

}  // namespace vms_common::network
