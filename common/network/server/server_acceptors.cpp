#include "common/network/server/server_acceptors.h"

#include "common/platform/platform_local_sockets.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace vms_common::tcp::server {

// ---- AcceptorBase ---------------------------------------------------------------------------------

template <typename Protocol>
AcceptorBase<Protocol>::AcceptorBase(boost::asio::any_io_executor executor, boost::asio::any_io_executor serial,
                                     Handler handler)
    : executor_(std::move(executor)), acceptor_(serial), handler_(std::move(handler)), errorTimer_(serial)
{
}

template <typename Protocol>
AcceptorBase<Protocol>::~AcceptorBase() = default;

template <typename Protocol>
bool AcceptorBase<Protocol>::admit(Socket&)
{
    return true;
}

template <typename Protocol>
void AcceptorBase<Protocol>::accept()
{
    if (!acceptor_.is_open()) {
        return;
    }
    auto self = this->shared_from_this();
    // The accepted socket runs on the plain executor; the session built on it makes a strand of its own.
    acceptor_.async_accept(executor_, [self](const boost::system::error_code& error, Socket socket) {
        self->onAccept(error, std::move(socket));
    });
}

template <typename Protocol>
void AcceptorBase<Protocol>::onAccept(const boost::system::error_code& error, Socket socket)
{
    if (error == boost::asio::error::operation_aborted) {
        return;
    }
    if (!error) {
        errorDelay_ = kFirstErrorDelay;
        errorLogged_ = false;
        if (socket.is_open() && handler_ && admit(socket)) {
            // The handler runs on the plain executor, so a slow one does not hold up the next accept. It
            // keeps the acceptor (and so its listener) alive until it has returned.
            boost::asio::post(executor_, [self = this->shared_from_this(), socket = std::move(socket)]() mutable {
                try {
                    self->handler_(std::move(socket));
                } catch (...) {
                    vms_common::logger::logCaughtException("Server accept handler");
                }
            });
        }
        accept();
        return;
    }
    // A lasting error (too many open files) would fail again at once: wait, longer each time.
    if (!errorLogged_) {
        logger::Logger::instance().debugf("Server accept error: %s", error.message().c_str());
        errorLogged_ = true;
    }
    if (!acceptor_.is_open()) {
        return;
    }
    errorTimer_.expires_after(errorDelay_);
    errorDelay_ = std::min(errorDelay_ * 2, kLastErrorDelay);
    auto self = this->shared_from_this();
    errorTimer_.async_wait([self](const boost::system::error_code& waitError) {
        if (!waitError) {
            self->accept();
        }
    });
}

template <typename Protocol>
void AcceptorBase<Protocol>::close()
{
    if (!acceptor_.is_open()) {
        return;
    }
    boost::system::error_code error;
    acceptor_.cancel(error);
    if (error) {
        logger::Logger::instance().debugf("Listensocket cancel error: %s", error.message().c_str());
    }
    acceptor_.close(error);
    if (error) {
        logger::Logger::instance().debugf("Listensocket close error: %s", error.message().c_str());
    }
    errorTimer_.cancel();
    listening_ = false;
}

template class AcceptorBase<boost::asio::ip::tcp>;
template class AcceptorBase<boost::asio::local::stream_protocol>;

// ---- TcpSocketAcceptor ----------------------------------------------------------------------------

TcpSocketAcceptor::TcpSocketAcceptor(boost::asio::any_io_executor executor, boost::asio::any_io_executor serial,
                                     const std::string& host, uint16_t port, Handler handler)
    : AcceptorBase(std::move(executor), std::move(serial), std::move(handler)), host_(host), port_(port)
{
}

bool TcpSocketAcceptor::open()
{
    if (listening_) {
        return true;
    }
    auto& logger = logger::Logger::instance();
    boost::system::error_code error;
    boost::asio::ip::tcp::resolver resolver(executor_);
    const auto results = resolver.resolve(host_, std::to_string(port_), error);
    if (error) {
        logger.debugf("Server resolve error: %s:%u %s", host_.c_str(), static_cast<unsigned>(port_),
                      error.message().c_str());
        return false;
    }
    if (results.empty()) {
        logger.debugf("Server resolve error: no endpoint");
        return false;
    }
    const boost::asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();
    logger.debugf("Server bind to %s:%u", endpoint.address().to_string().c_str(),
                  static_cast<unsigned>(endpoint.port()));
    if (!acceptor_.is_open()) {
        acceptor_.open(endpoint.protocol(), error);
        if (error) {
            logger.debugf("Server open error: %s", error.message().c_str());
            return false;
        }
    }
    acceptor_.set_option(boost::asio::socket_base::reuse_address(true), error);
    acceptor_.bind(endpoint, error);
    if (error) {
        logger.debugf("Server bind error: %s", error.message().c_str());
        return false;
    }
    acceptor_.listen(boost::asio::socket_base::max_listen_connections, error);
    if (error) {
        logger.debugf("Server listen error: %s", error.message().c_str());
        return false;
    }
    listening_ = true;
    accept();
    return true;
}

void TcpSocketAcceptor::close()
{
    auto& logger = logger::Logger::instance();
    logger.debugf("Closing listensocket: %s:%u", host_.c_str(), static_cast<unsigned>(port_));
    AcceptorBase::close();
    logger.debugf("Closed listensocket: %s:%u", host_.c_str(), static_cast<unsigned>(port_));
}

// ---- UnixSocketAcceptor ---------------------------------------------------------------------------

UnixSocketAcceptor::UnixSocketAcceptor(boost::asio::any_io_executor executor, boost::asio::any_io_executor serial,
                                       const std::string& path, Handler handler)
    : AcceptorBase(std::move(executor), std::move(serial), std::move(handler)), path_(path)
{
}

bool UnixSocketAcceptor::open()
{
    if (listening_) {
        return true;
    }
    auto& logger = logger::Logger::instance();
    if (path_.size() > kMaxPathLength) {
        logger.debugf("Server bind error: %s", "local socket path longer than 107 bytes");
        return false;
    }
    boost::system::error_code error;
    if (!acceptor_.is_open()) {
        // A socket file of an earlier run that nobody accepts on is ours to replace; anything else at the
        // path stays, and the bind below then fails and is retried.
        vexor::platform::removeStaleLocalSocket(path_);
        acceptor_.open(boost::asio::local::stream_protocol(), error);
        if (error) {
            logger.debugf("Server open error: %s", error.message().c_str());
            return false;
        }
        acceptor_.bind(boost::asio::local::stream_protocol::endpoint(path_), error);
        if (error) {
            logger.debugf("Server bind error: %s", error.message().c_str());
            // Bound nowhere: the next attempt starts over with a fresh socket.
            acceptor_.close(error);
            return false;
        }
        // Before listen, so that nobody can connect while the file still has the umask's mode.
        if (const int modeError = vexor::platform::restrictToOwner(path_)) {
            logger.debugf("Server bind error: %s", std::strerror(modeError));
            acceptor_.close(error);
            ::unlink(path_.c_str());
            return false;
        }
    }
    acceptor_.listen(boost::asio::socket_base::max_listen_connections, error);
    if (error) {
        logger.debugf("Server listen error: %s", error.message().c_str());
        return false;
    }
    listening_ = true;
    accept();
    return true;
}

void UnixSocketAcceptor::close()
{
    auto& logger = logger::Logger::instance();
    logger.debugf("Closing listensocket: %s", path_.c_str());
    AcceptorBase::close();
    logger.debugf("Closed listensocket: %s", path_.c_str());
}

bool UnixSocketAcceptor::admit(Socket& socket)
{
    uint32_t peer = 0;
    const int error = vexor::platform::localPeerUserId(socket.native_handle(), peer);
    if (error != 0 || peer != vexor::platform::effectiveUserId()) {
        logger::Logger::instance().debugf("Server refused local peer of user id %u: %s", static_cast<unsigned>(peer),
                                          error != 0 ? std::strerror(error) : "another user");
        return false;
    }
    return true;
}

}  // namespace vms_common::tcp::server
