#include "common/http/websocket/websocket_client.h"

#include "common/http/websocket/details/websocket_sessions.h"
#include "common/network/tls/tls_trust.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"
#include "common/system/url/url_record.h"

#include <boost/asio/ssl/context.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace vms_common::websocket {

namespace {

// Numbers the I/O threads of all clients of the process: "WS_Session 1", "WS_Session 2", ...
std::atomic<int> clientThreadCounter{0};

// The owner's code must not end the I/O thread or a session's destructor.
template <typename Call>
void clientGuarded(const char* what, Call&& call) noexcept
{
    try {
        call();
    } catch (...) {
        vms_common::logger::logCaughtException(what);
    }
}

bool clientIsHeaderSafe(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

}  // namespace

class Client::Impl : public ISessionHandler {
public:
    explicit Impl(IClientHandler& handler);
    ~Impl() override;

    void setCompression(bool enabled) { compression_ = enabled; }
    void open(const std::string& url, const std::string& user, const std::string& password, const std::string& token,
              const std::chrono::steady_clock::duration& handshakeTimeout);
    void sendTextMessage(const std::string& text);
    void sendBinaryMessage(const uint8_t* data, std::size_t size);
    void pong(const std::string& payload);
    void close();

    // ISessionHandler, called by the sessions.
    void connectionStateChanged(const ConnectionState& state) override;
    ConnectionState connectionState() const override;
    void receiveTextMessage(const std::string& text) override;
    void receiveBinaryMessage(const uint8_t* data, std::size_t size) override;
    void error(const Error& error) override;

private:
    bool onIoThread() const;
    std::shared_ptr<ISession> liveSession() const;
    void reportError(int code, const char* message);

    IClientHandler& handler_;  // Not owned; outlives the client.
    const int logLevel_;
    std::atomic<bool> compression_{true};
    boost::asio::ssl::context tlsContext_;
    // Whether tlsContext_ was set up; a failed set-up is tried again at the next open.
    bool tlsReady(std::string& problem);
    std::mutex tlsMutex_;
    bool tlsConfigured_ = false;  // Guarded by tlsMutex_.

    mutable std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    ConnectionState lastState_ = ConnectionState::Disconnected;  // Guarded by stateMutex_.

    mutable std::mutex sessionMutex_;
    std::weak_ptr<ISession> sessionRef_;  // Guarded by sessionMutex_. The session owns itself.

    // The I/O thread, started by the first open: a client that never opens keeps none.
    core::AsioWorker& worker();

    std::mutex workerMutex_;
    // Set once with worker_, read without the lock by onIoThread.
    std::atomic<core::AsioWorker*> workerSet_{nullptr};
    // Last member: stopped and joined first, while everything the sessions call is still there.
    std::unique_ptr<core::AsioWorker> worker_;  // Made under workerMutex_.
};

Client::Impl::Impl(IClientHandler& handler)
    : handler_(handler), logLevel_(handler.logLevel()), tlsContext_(boost::asio::ssl::context::tls_client)
{
}

// At the first wss open, not with the client: the trust files are read then (once for all contexts of the
// process), not while the program that makes its clients at its start is starting.
bool Client::Impl::tlsReady(std::string& problem)
{
    std::lock_guard<std::mutex> lock(tlsMutex_);
    if (!tlsConfigured_) {
        tlsConfigured_ = network::tls::configureClientContext(tlsContext_.native_handle(), problem);
    }
    return tlsConfigured_;
}

core::AsioWorker& Client::Impl::worker()
{
    std::lock_guard<std::mutex> lock(workerMutex_);
    if (!worker_) {
        worker_ = std::make_unique<core::AsioWorker>("WS_Session " + std::to_string(++clientThreadCounter));
        // Returns once the thread runs (named, its id known), as the owner may rely on.
        worker_->sync();
        workerSet_.store(worker_.get());
    }
    return *worker_;
}

Client::Impl::~Impl()
{
    if (logLevel_ > 3) {
        logger::Logger::instance().normalDebugf("websocket::Client::Impl::~Impl()");
    }
    close();
    // Nothing of a session is left to run; whatever a stopped context still holds is released with it.
    std::unique_ptr<core::AsioWorker> worker;
    {
        // Joined outside the lock: a handler still running may reach worker().
        std::lock_guard<std::mutex> lock(workerMutex_);
        worker = std::move(worker_);
    }
    if (worker) {
        worker->ioContext().stop();
        workerSet_.store(nullptr);
        worker.reset();
    }
}

bool Client::Impl::onIoThread() const
{
    const core::AsioWorker* worker = workerSet_.load();
    return worker && static_cast<uint32_t>(worker->threadId(0)) == kova::currentThreadId();
}

std::shared_ptr<ISession> Client::Impl::liveSession() const
{
    std::lock_guard<std::mutex> lock(sessionMutex_);
    return sessionRef_.lock();
}

void Client::Impl::reportError(int code, const char* message)
{
    if (logLevel_ >= 1) {
        logger::Logger::instance().normalDebugf("%s", message);
    }
    clientGuarded("websocket::Client error", [&] { handler_.error(Error{code, message}); });
}

void Client::Impl::open(const std::string& url, const std::string& user, const std::string& password,
                        const std::string& token, const std::chrono::steady_clock::duration& handshakeTimeout)
{
    if (logLevel_ > 3) {
        logger::Logger::instance().normalDebugf("websocket::Client::Impl::open(%s)", url.c_str());
    }
    const ryx::Url parsed(url);
    const bool secure = parsed.scheme == "wss";
    if ((!secure && parsed.scheme != "ws") || parsed.host.empty()) {
        reportError(2, "URL is not valid");
        return;
    }
    std::string target = parsed.path;
    if (!parsed.query.empty()) {
        target += "?" + parsed.query;
    }
    // The request target of an empty path is "/": an upgrade request must name one.
    if (target.empty() || target[0] != '/') {
        target.insert(0, "/");
    }
    // Blanks and control characters would end the request line or a header line early.
    if (!clientIsHeaderSafe(parsed.host) || !clientIsHeaderSafe(target)) {
        reportError(2, "URL is not valid");
        return;
    }
    const int port = parsed.port != 0 ? parsed.port : (secure ? 443 : 80);
    {
        // The copy is dropped outside the lock: a session that ends now reports from this thread.
        std::shared_ptr<ISession> previous = liveSession();
        if (previous) {
            previous.reset();
            reportError(1, "cannot open while session is in use");
            return;
        }
    }
    std::shared_ptr<ISession> session;
    if (secure) {
        std::string problem;
        if (!tlsReady(problem)) {
            reportError(2, ("websocket TLS context: " + problem).c_str());
            return;
        }
        session = std::make_shared<SSLSession>(worker().ioContext(), *this, tlsContext_);
    } else {
        session = std::make_shared<Session>(worker().ioContext(), *this);
    }
    // Configured before it is published: senders on other threads may reach it from then on.
    session->setCompression(compression_);
    session->setLogLevel(logLevel_);
    session->setHandshakeTimeout(handshakeTimeout);
    {
        std::lock_guard<std::mutex> lock(sessionMutex_);
        sessionRef_ = session;
    }
    session->start(parsed.host, port, target, user, password, token);
}

void Client::Impl::sendTextMessage(const std::string& text)
{
    if (logLevel_ > 3) {
        logger::Logger::instance().normalDebugf("websocket::Client::Impl::sendTextMessage(%s, length:%zu)",
                                                logLevel_ > 5 ? text.c_str() : "...", text.size());
    }
    std::shared_ptr<ISession> session = liveSession();
    if (!session) {
        reportError(0, "call open first");
        return;
    }
    session->writeText(text);
}

void Client::Impl::sendBinaryMessage(const uint8_t* data, std::size_t size)
{
    if (logLevel_ > 3) {
        logger::Logger::instance().normalDebugf("websocket::Client::Impl::sendBinaryMessage(..., length:%zu)", size);
    }
    std::shared_ptr<ISession> session = liveSession();
    if (!session) {
        reportError(0, "call open first");
        return;
    }
    session->writeBinary(data, size);
}

void Client::Impl::pong(const std::string& payload)
{
    if (logLevel_ > 3) {
        logger::Logger::instance().normalDebugf("websocket::Client::Impl::pong()");
    }
    // A control frame holds at most 125 bytes: a longer payload cannot be sent at all.
    if (payload.size() > 125) {
        logger::Logger::instance().normalDebugf("websocket::Client::Impl::pong() payload of %zu bytes refused",
                                                payload.size());
        clientGuarded("websocket::Client error", [&] { handler_.error(Error{0, "pong payload over 125 bytes"}); });
        return;
    }
    std::shared_ptr<ISession> session = liveSession();
    if (!session) {
        reportError(0, "call open first");
        return;
    }
    session->pong(payload);
}

void Client::Impl::close()
{
    if (logLevel_ > 3) {
        logger::Logger::instance().normalDebugf("websocket::Client::Impl::close()");
    }
    std::shared_ptr<ISession> session = liveSession();
    if (!session) {
        // A session whose last reference has just gone may still be reporting Disconnected from its
        // destructor; that report is waited for, so that nothing of it follows close.
        std::unique_lock<std::mutex> lock(stateMutex_);
        if (lastState_ == ConnectionState::Disconnected || onIoThread()) {
            lock.unlock();
            if (logLevel_ >= 1) {
                logger::Logger::instance().normalDebugf("not closing inactive session");
            }
            return;
        }
        stateChanged_.wait(lock, [this] { return lastState_ == ConnectionState::Disconnected; });
        return;
    }
    const ConnectionState state = connectionState();
    if (state == ConnectionState::Connecting || state == ConnectionState::Connected) {
        session->stop();
    }
    session.reset();
    if (onIoThread()) {
        // Waiting here would wait for this very thread; the session ends once this callback returns.
        logger::Logger::instance().normalDebugf(
            "websocket::Client::Impl::close() called on the websocket thread: not waiting");
        return;
    }
    if (logLevel_ > 2) {
        logger::Logger::instance().normalDebugf("waiting until websocket is closed");
    }
    {
        std::unique_lock<std::mutex> lock(stateMutex_);
        stateChanged_.wait(lock, [this] { return lastState_ == ConnectionState::Disconnected; });
    }
    if (logLevel_ > 2) {
        logger::Logger::instance().normalDebugf("all session handlers returned");
    }
}

void Client::Impl::connectionStateChanged(const ConnectionState& state)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (state != lastState_) {
            clientGuarded("websocket::Client connectionStateChanged", [&] { handler_.connectionStateChanged(state); });
        }
        lastState_ = state;
    }
    stateChanged_.notify_all();
}

ConnectionState Client::Impl::connectionState() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return lastState_;
}

void Client::Impl::receiveTextMessage(const std::string& text)
{
    if (logLevel_ > 3) {
        logger::Logger::instance().normalDebugf("websocket::Client::Impl::receiveTextMessage(%s, length:%zu)",
                                                logLevel_ > 5 ? text.c_str() : "...", text.size());
    }
    clientGuarded("websocket::Client receiveTextMessage", [&] { handler_.receiveTextMessage(text); });
}

void Client::Impl::receiveBinaryMessage(const uint8_t* data, std::size_t size)
{
    clientGuarded("websocket::Client receiveBinaryMessage", [&] { handler_.receiveBinaryMessage(data, size); });
}

void Client::Impl::error(const Error& error)
{
    clientGuarded("websocket::Client error", [&] { handler_.error(error); });
}

// ---- Client

Client::Client(IClientHandler& handler) : impl_(std::make_unique<Impl>(handler))
{
}

Client::~Client() = default;

void Client::setCompression(bool enabled)
{
    impl_->setCompression(enabled);
}

void Client::open(const std::string& url, const std::string& user, const std::string& password,
                  const std::string& token, const std::chrono::steady_clock::duration& handshakeTimeout)
{
    impl_->open(url, user, password, token, handshakeTimeout);
}

void Client::sendTextMessage(const std::string& text)
{
    impl_->sendTextMessage(text);
}

void Client::sendBinaryMessage(const uint8_t* data, std::size_t size)
{
    impl_->sendBinaryMessage(data, size);
}

void Client::pong(const std::string& payload)
{
    impl_->pong(payload);
}

void Client::close()
{
    impl_->close();
}

}  // namespace vms_common::websocket
