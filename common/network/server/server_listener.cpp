#include "common/network/server/server_listener.h"

#include "common/network/server/server_acceptors.h"
#include "common/system/logger/logger.h"

#include <boost/asio/dispatch.hpp>

#include <algorithm>
#include <exception>

namespace vms_common::tcp::server {

// Owns each acceptor's listener reference: the listener lives until its last acceptor is gone, and the
// acceptor's entry leaves activeAcceptors_ as it goes.
struct SharedListener::AcceptorDeleter {
    std::shared_ptr<SharedListener> listener;

    void operator()(IAcceptor* acceptor)
    {
        listener->eraseGoneAcceptors();
        delete acceptor;
        listener.reset();
    }
};

SharedListener::SharedListener(boost::asio::any_io_executor&& executor)
    : executor_(std::move(executor)), strand_(boost::asio::make_strand(executor_)), retryTimer_(strand_)
{
}

SharedListener::~SharedListener() = default;

template <typename T>
std::shared_ptr<IAcceptor> SharedListener::keep(T* acceptor)
{
    return std::shared_ptr<T>(acceptor, AcceptorDeleter{shared_from_this()});
}

void SharedListener::addTcpSocket(const std::string& host, uint16_t port, const TcpHandler& handler)
{
    addPending(keep(new TcpSocketAcceptor(executor_, strand_, host, port, handler)));
}

void SharedListener::addUnixSocket(const std::string& path, const UnixHandler& handler)
{
    addPending(keep(new UnixSocketAcceptor(executor_, strand_, path, handler)));
}

void SharedListener::addPending(std::shared_ptr<IAcceptor> acceptor)
{
    boost::asio::dispatch(strand_, [self = shared_from_this(), acceptor = std::move(acceptor)]() mutable {
        if (!self->stopped_) {
            self->pendingAcceptors_.push_back(std::move(acceptor));
        }
    });
}

void SharedListener::start()
{
    boost::asio::dispatch(strand_, [self = shared_from_this()] { self->openPending(); });
}

void SharedListener::stop()
{
    boost::asio::dispatch(strand_, [self = shared_from_this()] { self->stopStep(); });
}

bool SharedListener::isOpen()
{
    std::shared_ptr<IAcceptor> first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (activeAcceptors_.empty()) {
            return false;
        }
        first = activeAcceptors_.front().lock();
    }
    // Released outside the lock: the last reference runs the deleter, which takes the lock.
    return first && first->isOpen();
}

void SharedListener::openPending()
{
    if (stopped_) {
        return;
    }
    std::vector<std::shared_ptr<IAcceptor>> failed;
    std::vector<std::shared_ptr<IAcceptor>> opened;
    for (std::shared_ptr<IAcceptor>& acceptor : pendingAcceptors_) {
        bool open = false;
        try {
            open = acceptor->open();
        } catch (const std::exception& exception) {
            logger::Logger::instance().debugf("Server open error: %s", exception.what());
        }
        (open ? opened : failed).push_back(std::move(acceptor));
    }
    pendingAcceptors_ = std::move(failed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::shared_ptr<IAcceptor>& acceptor : opened) {
            activeAcceptors_.push_back(acceptor);
        }
    }
    // From here on each opened acceptor is owned by its pending accept.
    opened.clear();
    if (pendingAcceptors_.empty()) {
        return;
    }
    retryTimer_.expires_after(kRetryInterval);
    retryTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (!error && !self->stopped_) {
            self->openPending();
        }
    });
}

void SharedListener::stopStep()
{
    stopped_ = true;
    pendingAcceptors_.clear();
    retryTimer_.cancel();
    std::vector<std::shared_ptr<IAcceptor>> live;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::weak_ptr<IAcceptor>& acceptor : activeAcceptors_) {
            if (auto alive = acceptor.lock()) {
                live.push_back(std::move(alive));
            }
        }
    }
    // Closed and released outside the lock, which the acceptors' deleters take.
    for (const std::shared_ptr<IAcceptor>& acceptor : live) {
        acceptor->close();
    }
}

void SharedListener::eraseGoneAcceptors()
{
    std::lock_guard<std::mutex> lock(mutex_);
    activeAcceptors_.erase(std::remove_if(activeAcceptors_.begin(), activeAcceptors_.end(),
                                          [](const std::weak_ptr<IAcceptor>& acceptor) { return acceptor.expired(); }),
                           activeAcceptors_.end());
}

Listener::Listener(boost::asio::any_io_executor executor) : listener_(std::move(executor))
{
}

Listener::~Listener() = default;

void Listener::addTcpSocket(const std::string& host, uint16_t port, const SharedListener::TcpHandler& handler)
{
    listener_->addTcpSocket(host, port, handler);
}

void Listener::addUnixSocket(const std::string& path, const SharedListener::UnixHandler& handler)
{
    listener_->addUnixSocket(path, handler);
}

void Listener::start()
{
    listener_->start();
}

bool Listener::isOpen()
{
    return listener_->isOpen();
}

}  // namespace vms_common::tcp::server
