// The common part of the websocket sessions, over any stream Beast's websocket runs on (a TCP socket, a
// TLS stream, a test stream): start, stop, the send queue, the end of the websocket handshake and the
// read loop. The concrete sessions (websocket_sessions.h) add name resolution, connect, TLS and the
// upgrade request's preparation.
//
// Ownership: a session is created by std::make_shared and owned by its pending operations; it ends, and
// reports Disconnected from its destructor, when the last of them completes without starting another.
// Everything but start, stop and the queueing calls runs on the I/O thread, one handler at a time, so the
// members need no lock after start.
//
// One deadline, the handshake time-out, covers everything from start to the end of the websocket
// handshake: name resolution, the TCP connect, the TLS handshake and the upgrade. A peer that accepts the
// connection and then stays silent at any step ends the session there ("ERROR on_handshake"), so its owner
// sees Disconnected and can try again.
//
// Heavy (Beast) header: include only where sessions are made.
#pragma once

#include "common/http/websocket/websocket_session.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vms_common::websocket {

// One outgoing message of a session's send queue.
struct BufferItem {
    enum Type : int { Text = 0, Binary = 1, Pong = 2, Close = 3 };

    int type = Text;
    std::vector<uint8_t> data;  // a copy of the caller's bytes; empty for Close
};

namespace details {

// Writes the text through the process logger's debug level ("%s").
void sessionLogLine(const std::string& text);
// "<category>:<number>", the form of the connection steps' log lines.
std::string sessionErrorText(const boost::system::error_code& error);
// At most 128 bytes of the text, "..." appended when cut: received data in a log line.
std::string sessionClipForLog(const char* data, std::size_t size);
// "Basic " and the Base64 text of user ":" password.
std::string sessionBasicAuthorization(const std::string& user, const std::string& password);
// Whether the response is a 401 carrying a Basic challenge.
bool sessionHasBasicChallenge(const boost::beast::websocket::response_type& response);
void sessionWipe(std::string& text) noexcept;

}  // namespace details

template <typename Stream>
class SessionBase : public ISession, public std::enable_shared_from_this<SessionBase<Stream>> {
public:
    using WebSocket = boost::beast::websocket::stream<Stream>;

    // Received messages beyond this size end the connection ("ERROR on_read").
    static constexpr std::size_t kMaxMessageSize = std::size_t(16) << 20;
    // Queued outgoing bytes beyond this are dropped (a peer that stops reading must not grow memory).
    static constexpr std::size_t kMaxQueuedBytes = std::size_t(64) << 20;

    // The stream arguments build the websocket's next layer (an io_context, plus a TLS context for TLS).
    template <typename... StreamArguments>
    SessionBase(ISessionHandler& handler, boost::asio::io_context& ioContext, StreamArguments&&... arguments)
        : handler(handler), executor(ioContext.get_executor()),
          resolver(ioContext), timeouts{std::chrono::seconds(30), boost::beast::websocket::stream_base::none(), false},
          ws(std::forward<StreamArguments>(arguments)...), closeDeadline(ioContext), connectDeadline(ioContext)
    {
        ws.read_message_max(kMaxMessageSize);
    }

    ~SessionBase() override
    {
        if (logs(3)) {
            details::sessionLogLine("SessionBase::~SessionBase()");
        }
        details::sessionWipe(authorization);
        details::sessionWipe(deferredAuthorization);
        handler.connectionStateChanged(ConnectionState::Disconnected);
    }

    SessionBase(const SessionBase&) = delete;
    SessionBase& operator=(const SessionBase&) = delete;

    void start(const std::string& host, int port, const std::string& target, const std::string& user,
               const std::string& password, const std::string& token) override
    {
        if (logs(3)) {
            details::sessionLogLine("SessionBase::start()");
        }
        handler.connectionStateChanged(ConnectionState::Connecting);
        boost::asio::post(executor, [self = this->shared_from_this()] { self->armConnectDeadline(); });
        this->host = host;
        this->port = port;
        this->target = target;
        if (!token.empty()) {
            authorization = "Bearer " + token;
        } else if (!user.empty() && !password.empty()) {
            // Over a plain connection the password waits for the server to ask for it.
            (sendsCredentialsAtOnce() ? authorization : deferredAuthorization) =
                details::sessionBasicAuthorization(user, password);
        }
        resolve();
    }

    void stop() override
    {
        if (logs(3)) {
            details::sessionLogLine("SessionBase::stop()");
        }
        boost::asio::post(executor, [self = this->shared_from_this()] { self->stopStep(); });
    }

    void pong(const std::string& payload) override
    {
        // A control frame holds at most 125 bytes.
        if (payload.size() > 125) {
            if (logs(0)) {
                details::sessionLogLine("SessionBase::pong() payload longer than 125 bytes");
            }
            return;
        }
        enqueue(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), BufferItem::Pong);
    }

    void writeText(const std::string& text) override
    {
        enqueue(reinterpret_cast<const uint8_t*>(text.data()), text.size(), BufferItem::Text);
    }

    void writeBinary(const uint8_t* data, std::size_t size) override
    {
        if (data == nullptr) {
            if (logs(0)) {
                details::sessionLogLine("SessionBase::writeBinary() data == nullptr");
            }
            return;
        }
        enqueue(data, size, BufferItem::Binary);
    }

    void setLogLevel(int level) override { logLevel = level; }
    void setCompression(bool enabled) override { compression = enabled; }
    void setHandshakeTimeout(const std::chrono::steady_clock::duration& timeout) override
    {
        timeouts.handshake_timeout = std::chrono::duration_cast<decltype(timeouts.handshake_timeout)>(timeout);
    }

    // The steps of the concrete sessions, on the I/O thread.
    virtual void on_connect(const boost::system::error_code& error, const boost::asio::ip::tcp::endpoint& endpoint) = 0;
    virtual void on_resolve(const boost::system::error_code& error,
                            const boost::asio::ip::tcp::resolver::results_type& results) = 0;
    virtual void on_ssl_handshake(const boost::system::error_code& error) {}
    virtual void shutdown() {}

protected:
    template <typename Derived>
    std::shared_ptr<Derived> selfAs()
    {
        return std::static_pointer_cast<Derived>(this->shared_from_this());
    }

    bool logs(int threshold) const { return logLevel >= threshold; }

    // Whether Basic credentials go in the first upgrade request; a plain connection waits for a challenge.
    virtual bool sendsCredentialsAtOnce() const { return true; }
    // Opens the connection again for the handshake with credentials; false when the session cannot.
    virtual bool reconnect() { return false; }

    // Resolves host and port (IPv4 only); the completion goes to on_resolve.
    void resolve()
    {
        resolver.async_resolve(
            boost::asio::ip::tcp::v4(), host, std::to_string(port), boost::asio::ip::tcp::resolver::flags(),
            [self = this->shared_from_this()](const boost::system::error_code& error,
                                              const boost::asio::ip::tcp::resolver::results_type& results) {
                self->on_resolve(error, results);
            });
    }

    // The permessage-deflate offer (when compression is on), the upgrade request's headers, and (when
    // applyTimeout) the time-out option.
    void prepareStream(bool applyTimeout)
    {
        if (compression) {
            boost::beast::websocket::permessage_deflate deflate;
            deflate.client_enable = true;
            deflate.server_enable = false;
            deflate.server_max_window_bits = 15;
            deflate.client_max_window_bits = 15;
            deflate.server_no_context_takeover = false;
            deflate.client_no_context_takeover = false;
            deflate.compLevel = 8;
            deflate.memLevel = 4;
            ws.set_option(deflate);
        }
        // The session outlives its stream, so the decorator reads the texts where they are kept instead of
        // holding its own copy of the credentials.
        ws.set_option(
            boost::beast::websocket::stream_base::decorator([this](boost::beast::websocket::request_type& request) {
                request.set(boost::beast::http::field::host, host + ":" + std::to_string(port));
                request.set(boost::beast::http::field::user_agent, "Ryx WebSocketClient");
                if (!authorization.empty()) {
                    request.set(boost::beast::http::field::authorization, authorization);
                }
            }));
        if (applyTimeout) {
            ws.set_option(timeouts);
        }
    }

    void startHandshake()
    {
        handshakeResponse = {};
        ws.async_handshake(
            handshakeResponse, host, target,
            [self = this->shared_from_this()](const boost::system::error_code& error) { self->on_handshake(error); });
    }

    void on_handshake(const boost::system::error_code& error)
    {
        if (logs(3)) {
            details::sessionLogLine("SessionBase::on_handshake()");
        }
        if (error) {
            if (retryWithCredentials()) {
                return;
            }
            if (logs(0)) {
                details::sessionLogLine("SessionBase::on_handshake() ERROR on_handshake: " + error.message());
            }
            if (!deadlinePassed) {
                handler.error(Error{0, "ERROR on_handshake"});
            }
            return;
        }
        established = true;
        connectDeadline.cancel();
        if (stopping) {
            if (logs(0)) {
                details::sessionLogLine("SessionBase::on_handshake() in the meantime stop was called");
            }
            return;
        }
        handler.connectionStateChanged(ConnectionState::Connected);
        if (logs(3)) {
            details::sessionLogLine("SessionBase::on_handshake() start receiving messages");
        }
        read();
    }

    ISessionHandler& handler;  // Not owned: the client's Impl, alive longer than its sessions.
    boost::asio::io_context::executor_type executor;
    boost::asio::ip::tcp::resolver resolver;
    boost::beast::websocket::stream_base::timeout timeouts;
    WebSocket ws;
    std::string host;
    int port = 0;
    std::string target;
    std::string authorization;  // secret
    std::string deferredAuthorization;  // secret; sent after a Basic challenge
    int logLevel = 0;
    bool compression = true;
    boost::beast::flat_buffer buffer;
    // Front: the item being sent. A deque, so that taking the front stays cheap with many items waiting.
    std::deque<std::shared_ptr<BufferItem>> queue;
    std::size_t queuedBytes = 0;
    std::atomic<bool> stopping{false};
    boost::beast::websocket::response_type handshakeResponse;
    // Ends a close that cannot complete (a peer that stopped reading holds the close frame back).
    boost::asio::steady_timer closeDeadline;
    // Ends a connection that is not up within the handshake time-out, whichever step it waits in.
    boost::asio::steady_timer connectDeadline;
    bool established = false;  // the websocket handshake succeeded
    bool deadlinePassed = false;  // the connect deadline ended the session (already reported)

private:
    void armConnectDeadline()
    {
        if (timeouts.handshake_timeout == boost::beast::websocket::stream_base::none() || established || stopping) {
            return;
        }
        connectDeadline.expires_after(timeouts.handshake_timeout);
        // Weak: a session whose connection failed at once ends at once, not when the deadline passes.
        std::weak_ptr<SessionBase> weak = this->shared_from_this();
        connectDeadline.async_wait([weak](const boost::system::error_code& error) {
            if (auto self = weak.lock(); self && !error) {
                self->onConnectDeadline();
            }
        });
    }

    void onConnectDeadline()
    {
        if (established || stopping) {
            return;
        }
        if (logs(0)) {
            details::sessionLogLine("SessionBase: no connection within the handshake time-out, giving up");
        }
        deadlinePassed = true;
        handler.error(Error{0, "ERROR on_handshake"});
        resolver.cancel();
        shutdown();
    }

    bool retryWithCredentials()
    {
        if (deferredAuthorization.empty() || stopping || !details::sessionHasBasicChallenge(handshakeResponse)) {
            return false;
        }
        authorization = std::move(deferredAuthorization);
        deferredAuthorization.clear();
        if (logs(3)) {
            details::sessionLogLine("SessionBase::on_handshake() asked for credentials, connecting again");
        }
        return reconnect();
    }

    void read()
    {
        ws.async_read(buffer, [self = this->shared_from_this()](const boost::system::error_code& error,
                                                                std::size_t bytes) { self->on_read(error, bytes); });
    }

    void on_read(const boost::system::error_code& error, std::size_t)
    {
        if (logs(3)) {
            details::sessionLogLine("SessionBase::on_read()");
        }
        // The close handshake is over: the peer's close (closed), or our own close, which ends the read
        // that was waiting beside it (aborted).
        if (error == boost::beast::websocket::error::closed ||
            (stopping && error == boost::asio::error::operation_aborted)) {
            return;
        }
        if (error) {
            if (logs(1)) {
                const auto data = buffer.data();
                details::sessionLogLine("SessionBase::on_read() ERROR on_read data: " +
                                        details::sessionClipForLog(static_cast<const char*>(data.data()), data.size()));
            }
            handler.error(Error{0, "ERROR on_read"});
            return;
        }
        const auto data = buffer.data();
        if (ws.got_binary()) {
            handler.receiveBinaryMessage(static_cast<const uint8_t*>(data.data()), data.size());
        } else {
            handler.receiveTextMessage(std::string(static_cast<const char*>(data.data()), data.size()));
        }
        buffer.consume(buffer.size());
        read();
    }

    void enqueue(const uint8_t* data, std::size_t size, int type)
    {
        auto item = std::make_shared<BufferItem>();
        item->type = type;
        if (data != nullptr && size != 0) {
            item->data.assign(data, data + size);
        }
        boost::asio::post(executor,
                          [self = this->shared_from_this(), item = std::move(item)] { self->queueStep(item); });
    }

    void queueStep(const std::shared_ptr<BufferItem>& item)
    {
        if (item->type != BufferItem::Close && stopping) {
            if (logs(0)) {
                details::sessionLogLine("SessionBase::write() write not allowed when closing");
            }
            return;
        }
        if (item->type != BufferItem::Close && queuedBytes + item->data.size() > kMaxQueuedBytes) {
            if (logs(0)) {
                details::sessionLogLine("SessionBase::write() send queue full, message dropped");
            }
            return;
        }
        if (logs(2)) {
            details::sessionLogLine("SessionBase::write() write item to queue");
        }
        queue.push_back(item);
        queuedBytes += item->data.size();
        if (queue.size() > 1) {
            return;
        }
        if (ws.is_open()) {
            write();
        } else {
            queue.clear();
            queuedBytes = 0;
            if (logs(0)) {
                details::sessionLogLine("SessionBase::write() websocket is not open");
            }
        }
    }

    void write()
    {
        if (logs(2)) {
            details::sessionLogLine("SessionBase::write()");
        }
        if (queue.empty()) {
            if (logs(2)) {
                details::sessionLogLine("SessionBase::write() ran out of work");
            }
            return;
        }
        const std::shared_ptr<BufferItem> item = queue.front();
        auto self = this->shared_from_this();
        switch (item->type) {
        case BufferItem::Text:
        case BufferItem::Binary:
            ws.text(item->type == BufferItem::Text);
            ws.async_write(boost::asio::buffer(item->data),
                           [self, item](const boost::system::error_code& error, std::size_t bytes) {
                               self->on_write(error, bytes);
                           });
            break;
        case BufferItem::Pong:
            ws.async_pong(
                boost::beast::websocket::ping_data(reinterpret_cast<const char*>(item->data.data()), item->data.size()),
                [self, item](const boost::system::error_code& error) { self->on_pong(error); });
            break;
        case BufferItem::Close:
            ws.async_close(boost::beast::websocket::close_code::normal,
                           [self, item](const boost::system::error_code& error) { self->on_close(error); });
            break;
        default:
            break;
        }
    }

    void removeFront()
    {
        queuedBytes -= queue.front()->data.size();
        queue.pop_front();
    }

    void on_write(const boost::system::error_code& error, std::size_t)
    {
        if (error) {
            if (logs(0)) {
                details::sessionLogLine("SessionBase::on_write() ERROR on_write: " + error.message());
            }
            handler.error(Error{0, "ERROR on_write"});
            return;
        }
        removeFront();
        if (!queue.empty()) {
            write();
        }
    }

    void on_pong(const boost::system::error_code& error)
    {
        if (error) {
            if (logs(0)) {
                details::sessionLogLine("SessionBase::on_pong() ERROR on_pong: " + error.message());
            }
            return;
        }
        removeFront();
        if (!queue.empty()) {
            write();
        }
    }

    void on_close(const boost::system::error_code& error)
    {
        if (logs(3)) {
            details::sessionLogLine("SessionBase::on_close()");
        }
        if (error) {
            if (logs(0)) {
                details::sessionLogLine("SessionBase::on_close() ERROR on_close: " + error.message());
            }
            return;
        }
        if (logs(1)) {
            details::sessionLogLine("SessionBase::on_close() connection closed gracefully ");
        }
        removeFront();
    }

    void stopStep()
    {
        if (stopping.exchange(true)) {
            return;
        }
        const ConnectionState asked = handler.connectionState();
        handler.connectionStateChanged(ConnectionState::Closing);
        if (asked == ConnectionState::Connected) {
            if (logs(1)) {
                details::sessionLogLine("SessionBase::stop() sending close frame");
            }
            enqueue(nullptr, 0, BufferItem::Close);
            armCloseDeadline();
        } else {
            connectDeadline.cancel();
            resolver.cancel();
            shutdown();
        }
    }

    // The close frame may wait behind a write the peer never takes; after the handshake time-out the
    // socket is shut down so that the session ends and close() returns.
    void armCloseDeadline()
    {
        if (timeouts.handshake_timeout == boost::beast::websocket::stream_base::none()) {
            return;
        }
        closeDeadline.expires_after(timeouts.handshake_timeout);
        std::weak_ptr<SessionBase> weak = this->shared_from_this();
        closeDeadline.async_wait([weak](const boost::system::error_code& error) {
            if (error) {
                return;
            }
            if (auto self = weak.lock()) {
                if (self->logs(0)) {
                    details::sessionLogLine("SessionBase::stop() close did not complete in time, shutting down");
                }
                self->shutdown();
            }
        });
    }
};

}  // namespace vms_common::websocket
