#include "common/network/server/server_ssl_session.h"

#include "common/network/server/details/server_session_base_impl.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/error.hpp>

namespace vms_common::tcp::server {

template class SessionBase<SSLSession, TlsStream>;

SSLSession::SSLSession(std::unique_ptr<TlsStream> stream, DataHandler handler, const std::string& name)
    : SessionBase(std::move(*stream), std::move(handler), name), shutdownTimer_(stream_.get_executor()),
      handshakeTimer_(stream_.get_executor())
{
}

SSLSession::~SSLSession()
{
    // Pending waits hold the session, so none is left here; cancelling is for the record.
    shutdownTimer_.cancel();
    handshakeTimer_.cancel();
}

void SSLSession::start()
{
    boost::asio::post(strand_, [self = shared_from_this()] { self->handshakeStep(); });
}

void SSLSession::handshakeStep()
{
    if (handshaking_ || closing_) {
        return;
    }
    handshaking_ = true;
    handshakeTimer_.expires_after(handshakeTimeout_);
    handshakeTimer_.async_wait(onStrand(
        [self = shared_from_this()](const boost::system::error_code& error) { self->onHandshakeTimer(error); }));
    stream_.async_handshake(
        boost::asio::ssl::stream_base::server,
        onStrand([self = shared_from_this()](const boost::system::error_code& error) { self->onHandshake(error); }));
}

void SSLSession::onHandshake(const boost::system::error_code& error)
{
    handshaking_ = false;
    handshakeTimer_.cancel();
    auto& logger = logger::Logger::instance();
    if (error) {
        // No read is started; the stream's destruction closes the socket once the session is released.
        logger.normalDebugf("%s handshake error: %s", name_.c_str(), error.message().c_str());
        return;
    }
    if (closing_) {
        return;
    }
    logger.normalDebugf("%s handshake done", name_.c_str());
    startStep();
}

void SSLSession::onHandshakeTimer(const boost::system::error_code& error)
{
    // The wait may have expired just as the handshake completed: only a handshake still running is cut.
    if (error || !handshaking_) {
        return;
    }
    logger::Logger::instance().normalDebugf("%s handshake timeout, closing socket", name_.c_str());
    closeSocket();
}

void SSLSession::close()
{
    boost::asio::post(strand_, [self = shared_from_this()] { self->closeStep(); });
}

void SSLSession::closeStep()
{
    // A second TLS shutdown must not run on the stream while the first is in progress.
    if (closing_) {
        return;
    }
    closing_ = true;
    endReading();
    logger::Logger::instance().debugf("%s closing", name_.c_str());
    handshakeTimer_.cancel();
    shutdownTimer_.expires_after(kShutdownTimeout);
    shutdownTimer_.async_wait(onStrand(
        [self = shared_from_this()](const boost::system::error_code& waitError) { self->onShutdownTimer(waitError); }));
    // The shutdown writes close_notify through the same stream: it waits until the block in flight, and
    // those queued behind it, are out.
    if (writing()) {
        shutdownAfterWrites_ = true;
        return;
    }
    shutdownStep();
}

void SSLSession::abort()
{
    boost::asio::post(strand_, [self = shared_from_this()] { self->abortStep(); });
}

void SSLSession::abortStep()
{
    if (aborted_) {
        return;
    }
    aborted_ = true;
    closing_ = true;
    endReading();
    shutdownAfterWrites_ = false;
    logger::Logger::instance().debugf("%s closing at once", name_.c_str());
    handshakeTimer_.cancel();
    shutdownTimer_.cancel();
    closeSocket();
}

void SSLSession::writesDone(bool failed)
{
    if (!shutdownAfterWrites_) {
        return;
    }
    shutdownAfterWrites_ = false;
    if (failed) {
        closeSocket();
    } else {
        shutdownStep();
    }
}

void SSLSession::shutdownStep()
{
    boost::system::error_code error;
    socket().cancel(error);
    if (error) {
        logger::Logger::instance().normalDebugf("%s cancel error: %s", name_.c_str(), error.message().c_str());
    }
    stream_.async_shutdown(onStrand([self = shared_from_this()](const boost::system::error_code& shutdownError) {
        self->onShutdown(shutdownError);
    }));
}

void SSLSession::onShutdown(const boost::system::error_code& error)
{
    auto& logger = logger::Logger::instance();
    if (!error || error == boost::asio::error::eof) {
        logger.normalDebugf("%s shutdown done", name_.c_str());
    } else {
        logger.normalDebugf("%s shutdown error: %s", name_.c_str(), error.message().c_str());
    }
    shutdownTimer_.cancel();
    closeSocket();
}

void SSLSession::onShutdownTimer(const boost::system::error_code& error)
{
    if (error == boost::asio::error::operation_aborted) {
        return;
    }
    auto& logger = logger::Logger::instance();
    if (error) {
        logger.normalDebugf("%s shutdowntimer error: %s", name_.c_str(), error.message().c_str());
        return;
    }
    logger.normalDebugf("%s shutdowntimer timeout, closing socket", name_.c_str());
    // Also a write that a peer which stops reading never lets finish.
    shutdownAfterWrites_ = false;
    closeSocket();
}

void SSLSession::closeSocket()
{
    auto& logger = logger::Logger::instance();
    boost::system::error_code error;
    socket().shutdown(GenericSocket::shutdown_both, error);
    if (error) {
        logger.normalDebugf("%s socket shutdown error: %s", name_.c_str(), error.message().c_str());
    }
    if (socket().is_open()) {
        socket().close(error);
        if (error) {
            logger.normalDebugf("%s socket close error: %s", name_.c_str(), error.message().c_str());
        }
    }
}

}  // namespace vms_common::tcp::server
