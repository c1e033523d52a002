// Listening sockets of the embedded servers: a TCP host and port, or a local (AF_UNIX) stream socket
// path. A listening acceptor re-arms its asynchronous accept after every completion and hands each
// accepted socket, which runs on the plain executor, to its connection handler; the session built on it
// serialises its own steps on a strand of its own.
//
// The acceptor's own socket and timer live on a serial executor (the listener's strand): open, close
// and every accept completion run there, so closing never races a completion that re-arms. The handler
// itself is posted to the plain executor: handlers of several connections run side by side, and a slow
// one does not hold up accepting. A posted handler keeps its acceptor, and so the listener, alive.
//
// An accept error other than cancellation (for example too many open files) is logged once per run of
// errors ("Server accept error: %s") and the accept is re-armed after a back-off of 100 ms, doubling up
// to 1 s, so that a lasting error does not spin the executor.
//
// Local sockets: before binding, a socket file left at the path by an earlier run of this user (nobody
// accepts on it any more) is removed; anything else at the path makes the bind fail. The socket file
// gets mode 0600, and a peer whose user id differs from ours (SO_PEERCRED) is refused. A path longer
// than 107 bytes cannot be bound and is refused with a log line.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/basic_socket_acceptor.hpp>
#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vms_common::tcp::server {

class IAcceptor {
public:
    virtual ~IAcceptor() = default;
    // Makes the socket listen and arms the first accept. True when listening (also when it already
    // was); false after a logged failure.
    virtual bool open() = 0;
    // Arms one asynchronous accept when the socket is open. Needs shared ownership.
    virtual void accept() = 0;
    // Cancels and closes the listening socket; nothing on a closed socket.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

template <typename Protocol>
class AcceptorBase : public IAcceptor, public std::enable_shared_from_this<AcceptorBase<Protocol>> {
public:
    using Socket = boost::asio::basic_stream_socket<Protocol, boost::asio::any_io_executor>;
    using Handler = std::function<void(Socket)>;

    static constexpr std::chrono::milliseconds kFirstErrorDelay{100};
    static constexpr std::chrono::milliseconds kLastErrorDelay{1000};

    void accept() override;
    void close() override;
    bool isOpen() const override { return listening_.load(); }

protected:
    // executor: the plain executor the accepted sockets run on; serial: the executor the acceptor's own
    // steps run on.
    AcceptorBase(boost::asio::any_io_executor executor, boost::asio::any_io_executor serial, Handler handler);
    ~AcceptorBase() override;

    // Called for each accepted socket before the handler; false drops (and so closes) it.
    virtual bool admit(Socket& socket);

    boost::asio::any_io_executor executor_;
    boost::asio::basic_socket_acceptor<Protocol, boost::asio::any_io_executor> acceptor_;
    std::atomic<bool> listening_{false};
    Handler handler_;

private:
    void onAccept(const boost::system::error_code& error, Socket socket);

    // On the serial executor only.
    boost::asio::steady_timer errorTimer_;
    std::chrono::milliseconds errorDelay_ = kFirstErrorDelay;
    bool errorLogged_ = false;
};

class TcpSocketAcceptor : public AcceptorBase<boost::asio::ip::tcp> {
public:
    TcpSocketAcceptor(boost::asio::any_io_executor executor, boost::asio::any_io_executor serial,
                      const std::string& host, uint16_t port, Handler handler);

    bool open() override;
    void close() override;

private:
    const std::string host_;
    const uint16_t port_;
};

class UnixSocketAcceptor : public AcceptorBase<boost::asio::local::stream_protocol> {
public:
    // The size of a local address's path field less its terminator.
    static constexpr std::size_t kMaxPathLength = 107;

    UnixSocketAcceptor(boost::asio::any_io_executor executor, boost::asio::any_io_executor serial,
                       const std::string& path, Handler handler);

    bool open() override;
    void close() override;

protected:
    bool admit(Socket& socket) override;

private:
    const std::string path_;
};

}  // namespace vms_common::tcp::server
