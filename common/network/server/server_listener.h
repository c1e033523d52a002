// The set of listening sockets of one server on one executor, and its owning handle.
//
//   Listener listener(pool.ioContext().get_executor());
//   listener.addTcpSocket("0.0.0.0", 51413, [](boost::asio::ip::tcp::socket socket) { ... });
//   listener.addUnixSocket(path, [](boost::asio::local::stream_protocol::socket socket) { ... });
//   listener.start();          // opens what it can; retries the others every 3 s
//   ...                        // ~Listener: stops, and returns once the last acceptor is gone
//
// SharedListener's own steps (opening, the retry, stopping) and its acceptors' steps run on one strand of
// the executor; accepted sockets, and the handlers they are handed to, run on the plain executor, so
// handlers of different connections may run at the same time.
//
// Listener's destructor blocks with no time limit until every accept loop has ended: never destroy it on
// the only thread of its executor.
#pragma once

#include "common/base/guarded/shared_resource.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::tcp::server {

class IAcceptor;

class SharedListener : public std::enable_shared_from_this<SharedListener> {
public:
    using TcpHandler = std::function<void(boost::asio::ip::tcp::socket)>;
    using UnixHandler = std::function<void(boost::asio::local::stream_protocol::socket)>;

    static constexpr std::chrono::seconds kRetryInterval{3};

    explicit SharedListener(boost::asio::any_io_executor&& executor);
    ~SharedListener();

    SharedListener(const SharedListener&) = delete;
    SharedListener& operator=(const SharedListener&) = delete;

    // Adds an acceptor, opened by the next start or retry. Throw std::bad_weak_ptr when no shared pointer
    // owns the listener.
    void addTcpSocket(const std::string& host, uint16_t port, const TcpHandler& handler);
    void addUnixSocket(const std::string& path, const UnixHandler& handler);
    // Opens every acceptor added; those that fail are retried every 3 s until they open or stop.
    void start();
    // Stops for good: pending acceptors are dropped, listening ones closed, the retry wait cancelled.
    void stop();
    // True when the first acceptor that opened is still listening.
    bool isOpen();

private:
    struct AcceptorDeleter;

    // Owns a new acceptor; T is its own class, so that its shared_from_this works.
    template <typename T>
    std::shared_ptr<IAcceptor> keep(T* acceptor);
    void addPending(std::shared_ptr<IAcceptor> acceptor);
    void openPending();
    void stopStep();
    void eraseGoneAcceptors();

    boost::asio::any_io_executor executor_;
    boost::asio::strand<boost::asio::any_io_executor> strand_;

    // Guarded by mutex_.
    std::mutex mutex_;
    std::vector<std::weak_ptr<IAcceptor>> activeAcceptors_;

    // On the strand only.
    std::vector<std::shared_ptr<IAcceptor>> pendingAcceptors_;
    boost::asio::steady_timer retryTimer_;
    bool stopped_ = false;
};

// The owning handle of a SharedListener.
class Listener {
public:
    explicit Listener(boost::asio::any_io_executor executor);
    // Stops the listener and waits until it has been deleted: every accept loop has ended, every acceptor
    // is gone and no handler of the listener can run any more.
    ~Listener();

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void addTcpSocket(const std::string& host, uint16_t port, const SharedListener::TcpHandler& handler);
    void addUnixSocket(const std::string& path, const SharedListener::UnixHandler& handler);
    void start();
    bool isOpen();

private:
    SharedResource<SharedListener> listener_;
};

}  // namespace vms_common::tcp::server
