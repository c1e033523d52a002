#include "common/network/http_server/http_server.h"

#include "common/network/http_server/details/http_server_read_step.h"
#include "common/network/server/server_socket.h"
#include "common/network/server/server_ssl_context.h"
#include "common/network/server/server_tcp_base.h"
#include "common/network/sockets/plain_or_tls_stream.h"
#include "common/network/uri/uri_request.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger_exception.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace vms_common::http::server {

const std::string kStreamBoundary = "VexorHttpServerBoundary";
const std::string kServerName = "Vexor HTTP Server";

namespace {

namespace beast_http = boost::beast::http;
using tcp::server::GenericSocket;
using HttpStrand = boost::asio::strand<boost::asio::any_io_executor>;
using HttpRequestParser = beast_http::request_parser<beast_http::string_body>;
using HttpResponse = beast_http::response<beast_http::string_body>;

constexpr std::chrono::seconds kHttpTlsShutdownLimit{3};

// A steady-clock time in nanoseconds since the clock's epoch; 0 is never a time.
int64_t httpSteadyNow()
{
    return std::max<int64_t>(1, std::chrono::steady_clock::now().time_since_epoch().count());
}

// When a connection began to wait for its peer (a handshake, a request's head or body, the next request),
// shared between the session and the server that may close it to make room; 0 while it does not wait.
using HttpWaitingSince = std::shared_ptr<std::atomic<int64_t>>;

// "Tue, 05 Mar 2024 14:03:09 GMT", in English whatever the process locale says.
std::string httpDateText(std::time_t now)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7], utc.tm_mday,
                  kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

void httpLogError(const char* command, const boost::system::error_code& error)
{
    Debug entry(0);
    entry.cmd(command).add("error", error.value()).add("message", error.message());
}

// One part of a stream: its two header lines, the data, two CR LF pairs and the next delimiter line.
std::string httpPartText(const std::string& data, const std::string& contentType)
{
    std::string part;
    part.reserve(data.size() + contentType.size() + kStreamBoundary.size() + 64);
    part.append("Content-Type: ").append(contentType).append("\r\n");
    part.append("Content-Length: ").append(std::to_string(data.size())).append("\r\n\r\n");
    part.append(data).append("\r\n\r\n--").append(kStreamBoundary).append("\r\n");
    return part;
}

// The bytes of a response (its head as Beast writes it, then its body) or of a stream's part (all in body).
struct HttpOutgoing {
    std::string head;
    std::string body;
};

// The response as Beast's serializer writes it, its body moved out: the serializer runs here, apart from
// the stream, and the bytes go out through the session's one write. Every response of the server has a
// Content-Length (prepare_payload of a string body), so the body follows its head unchanged.
HttpOutgoing httpOutgoing(HttpResponse& response)
{
    HttpOutgoing outgoing;
    beast_http::serializer<false, beast_http::string_body> serializer{response};
    serializer.split(true);
    boost::system::error_code error;
    while (!error && !serializer.is_header_done()) {
        serializer.next(error, [&](boost::system::error_code&, const auto& buffers) {
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                outgoing.head.append(static_cast<const char*>(buffer.data()), buffer.size());
            }
            serializer.consume(boost::beast::buffer_bytes(buffers));
        });
    }
    if (error) {
        throw boost::system::system_error(error);
    }
    outgoing.body = std::move(response.body());
    return outgoing;
}

// Items delivered by a stream's broker, shared between the broker's thread and the session's strand.
// The broker's callback owns this inbox, not the session: it wakes the session through a weak
// reference posted onto the strand, so a session never ends on the broker's thread.
struct HttpStreamInbox {
    std::mutex mutex;
    // Guarded by mutex.
    std::deque<std::shared_ptr<std::string>> items;
    bool stopped = false;
    // A write of the stream is outstanding or posted; the next item then waits for its completion.
    bool writing = true;
    std::function<void()> wake;
};

}  // namespace

// Plain and TLS connections share one session type over one stream type, so that Beast's reads and writes
// are compiled once.
using HttpStream = vms_common::network::PlainOrTlsStream<GenericSocket>;
using HttpTlsStream = HttpStream::TlsStream;

// The behaviour of both session kinds; the derived session adds open and close over its stream.
class HttpSession : public ISession, public IResponseHandler, public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(HttpStream&& stream, IRequestHandler& handler, std::string peerAddress, const Server::Limits& limits,
                HttpWaitingSince waitingSince)
        : stream_(std::move(stream)), strand_(boost::asio::make_strand(stream_.get_executor())), deadline_(strand_),
          limits_(limits), waitingSince_(std::move(waitingSince)), handler_(handler),
          peerAddress_(std::move(peerAddress))
    {
    }

    ~HttpSession() override
    {
        if (inbox_) {
            std::lock_guard<std::mutex> lock(inbox_->mutex);
            inbox_->stopped = true;
            inbox_->items.clear();
        }
        subscription_.reset();
    }

    void send(int status, const std::string& body, const std::string& contentType,
              const std::map<std::string, std::string>& headers, bool keepAlive) override
    {
        if (status < 0 || status > 999) {
            throw std::invalid_argument("invalid status-code");
        }
        if ((status == 204 || status == 304) && !body.empty()) {
            throw std::invalid_argument("invalid response body");
        }
        std::string authenticate;
        const auto found = headers.find("WWW-Authenticate");
        const bool hasAuthenticate = found != headers.end();
        if (hasAuthenticate) {
            authenticate = found->second;
        }
        // Dispatched: an answer given from the request's own handler (on the strand) is written at once, one
        // hand-over through the executor fewer per request; from any other thread it is posted.
        boost::asio::dispatch(strand_, [self = self(), status, body = std::string(body), contentType, hasAuthenticate,
                                        authenticate = std::move(authenticate), keepAlive]() mutable {
            self->guarded("HTTPSession::send", [&] {
                self->sendStep(status, std::move(body), contentType, hasAuthenticate, authenticate, keepAlive);
            });
        });
    }

    void startStream(IStreamBroker& broker, const std::string& topic, const std::string& contentType,
                     StreamFilter filter) override
    {
        auto inbox = std::make_shared<HttpStreamInbox>();
        std::weak_ptr<HttpSession> weak = self();
        HttpStrand strand = strand_;
        inbox->wake = [weak, strand] {
            boost::asio::post(strand, [weak] {
                if (auto session = weak.lock()) {
                    session->streaming({});
                }
            });
        };
        // The session holds itself while the stream is open: an idle stream has no operation outstanding.
        auto hold = self();
        std::weak_ptr<HttpStreamInbox> weakInbox = inbox;
        auto subscription = broker.subscribe(
            topic,
            [weakInbox](const std::shared_ptr<std::string>& data) {
                auto box = weakInbox.lock();
                if (!box || !data) {
                    return;
                }
                bool wake = false;
                {
                    std::lock_guard<std::mutex> lock(box->mutex);
                    if (box->stopped) {
                        return;
                    }
                    box->items.push_back(data);
                    if (!box->writing) {
                        box->writing = true;
                        wake = true;
                    }
                }
                if (wake) {
                    box->wake();
                }
            },
            std::move(filter));
        boost::asio::post(strand_, [self = std::move(hold), inbox = std::move(inbox),
                                    subscription = std::move(subscription), contentType]() mutable {
            self->guarded("HTTPSession::startStream",
                          [&] { self->startStreamStep(std::move(inbox), std::move(subscription), contentType); });
        });
    }

    void setCookie(const std::string& cookie) override
    {
        // Dispatched like send, so that a cookie set before the answer is in it wherever both are called.
        boost::asio::dispatch(strand_, [self = self(), cookie] { self->cookie_ = cookie; });
    }

    // On the strand: ends the connection at once.
    virtual void abort() = 0;

protected:
    std::shared_ptr<HttpSession> self() { return shared_from_this(); }

    template <typename Call>
    void guarded(const char* what, Call&& call)
    {
        try {
            call();
        } catch (...) {
            vms_common::logger::logCaughtException(what);
        }
    }

    template <typename Handler>
    auto onStrand(Handler&& handler)
    {
        return boost::asio::bind_executor(strand_, std::forward<Handler>(handler));
    }

    void doRead()
    {
        parser_ = std::make_unique<HttpRequestParser>();
        const uint64_t limit = handler_.bodyLimit();
        if (limit != 0) {
            parser_->body_limit(limit);
        }
        // Bytes of a request pipelined behind the previous one are dropped.
        buffer_.consume(buffer_.size());
        // The head, then the body, each within its deadline: a peer that sends neither in time (a head
        // that never ends, a body shorter than its Content-Length, an idle kept-alive connection) is closed.
        markWaiting(true);
        armDeadline(firstRequest_ ? limits_.head : limits_.idle, firstRequest_ ? "head" : "idle");
        firstRequest_ = false;
        readRequest(false);
    }

    // The head (wholeMessage false) or the whole request, through one read operation for both: Beast's
    // read of some bytes, repeated until the parser has what is asked for, as its reads of a head and of a
    // message do (the parser eager for the body only).
    void readRequest(bool wholeMessage)
    {
        parser_->eager(wholeMessage);
        beast_http::async_read_some(
            stream_, buffer_, *parser_,
            onStrand([self = self(), wholeMessage](const boost::system::error_code& error, std::size_t) {
                self->guarded("HTTPSession::onRead", [&] { self->onReadSome(error, wholeMessage); });
            }));
    }

    void onReadSome(const boost::system::error_code& error, bool wholeMessage)
    {
        if (!error && !(wholeMessage ? parser_->is_done() : parser_->is_header_done())) {
            readRequest(wholeMessage);
        } else if (wholeMessage) {
            onRead(error);
        } else {
            onHead(error);
        }
    }

    // On the strand: the connection is closed unless the deadline is replaced or cleared within the time.
    void armDeadline(std::chrono::milliseconds time, const char* phase)
    {
        const uint64_t generation = ++deadlineGeneration_;
        deadline_.expires_after(time);
        // Weak: a session whose connection ended goes at once, not when its deadline passes.
        std::weak_ptr<HttpSession> weak = self();
        deadline_.async_wait(onStrand([weak, generation, phase](const boost::system::error_code& error) {
            const std::shared_ptr<HttpSession> session = weak.lock();
            if (session && !error && generation == session->deadlineGeneration_) {
                session->guarded("HTTPSession::deadline", [&] { session->deadlinePassed(phase); });
            }
        }));
    }

    void clearDeadline()
    {
        ++deadlineGeneration_;
        deadline_.cancel();
    }

    void markWaiting(bool waiting) { waitingSince_->store(waiting ? httpSteadyNow() : 0); }

    // Ends a running stream: no part is written any more and the stream's hold on the session goes.
    void endStream()
    {
        if (inbox_) {
            std::lock_guard<std::mutex> lock(inbox_->mutex);
            inbox_->stopped = true;
            inbox_->items.clear();
        }
        auto hold = std::move(streamHold_);
    }

    HttpStream stream_;
    HttpStrand strand_;

private:
    void deadlinePassed(const char* phase)
    {
        Debug entry(0);
        entry.cmd("HTTPSession").message("deadline passed, closing").add("phase", phase).add("peer", peerAddress_);
        markWaiting(false);
        abort();
    }

    void onHead(const boost::system::error_code& error)
    {
        if (error) {
            onRead(error);
            return;
        }
        if (parser_->is_done()) {
            // No body: the request is complete with its head, and needs neither a body's read nor its deadline.
            onRead({});
            return;
        }
        armDeadline(limits_.body, "body");
        readRequest(true);
    }

    void onRead(const boost::system::error_code& error)
    {
        clearDeadline();
        markWaiting(false);
        if (error == beast_http::error::end_of_stream) {
            close();
            return;
        }
        if (error) {
            return;
        }
        const auto& message = parser_->get();
        version_ = message.version();
        uri::Request request;
        if (!details::requestFromMessage(message, peerAddress_, request)) {
            sendStep(400, "Invalid target", "text/plain", false, {}, false);
            return;
        }
        ResponseHandle handle{self(), false, 0, {}};
        handler_.handleRequest(request, handle);
    }

    void sendStep(int status, std::string body, const std::string& contentType, bool hasAuthenticate,
                  const std::string& authenticate, bool keepAlive)
    {
        auto response = std::make_shared<HttpResponse>();
        response->version(version_);
        response->result(static_cast<unsigned>(status));
        // Connection first, as the keep-alive setting places it.
        response->keep_alive(keepAlive);
        response->set(beast_http::field::server, kServerName);
        response->set(beast_http::field::content_type, contentType);
        if (hasAuthenticate) {
            response->set(beast_http::field::www_authenticate, authenticate);
        }
        if (!cookie_.empty()) {
            response->set(beast_http::field::set_cookie, cookie_);
        }
        response->body() = std::move(body);
        response->prepare_payload();
        writeOut(httpOutgoing(*response), keepAlive ? AfterWrite::readNext : AfterWrite::close);
    }

    // What follows a written response or part.
    enum class AfterWrite { readNext, close, streamNext };

    // Every response and part goes out through this one write, whatever its kind: a single composed
    // write operation per stream for all of them.
    void writeOut(HttpOutgoing outgoing, AfterWrite after)
    {
        auto bytes = std::make_shared<HttpOutgoing>(std::move(outgoing));
        const std::array<boost::asio::const_buffer, 2> buffers{boost::asio::buffer(bytes->head),
                                                               boost::asio::buffer(bytes->body)};
        boost::asio::async_write(
            stream_, buffers,
            onStrand([self = self(), bytes, after](const boost::system::error_code& error, std::size_t) {
                if (after == AfterWrite::streamNext) {
                    self->streaming(error);
                    return;
                }
                self->guarded("HTTPSession::sendFinished",
                              [&] { self->sendFinished(error, after == AfterWrite::readNext); });
            }));
    }

    void sendFinished(const boost::system::error_code& error, bool keepAlive)
    {
        if (keepAlive) {
            // After a failed write this read fails too and ends the session.
            doRead();
        } else if (!error) {
            close();
        } else {
            httpLogError("HTTPSession::sendFinished", error);
        }
    }

    void startStreamStep(std::shared_ptr<HttpStreamInbox> inbox, std::shared_ptr<void> subscription,
                         const std::string& contentType)
    {
        inbox_ = std::move(inbox);
        subscription_ = std::move(subscription);
        contentType_ = contentType;
        if (closed_) {
            endStream();
            return;
        }
        streamHold_ = self();
        auto response = std::make_shared<HttpResponse>();
        response->version(version_);
        response->result(beast_http::status::ok);
        response->keep_alive(true);
        response->set(beast_http::field::server, kServerName);
        response->set(beast_http::field::content_type, "multipart/x-mixed-replace; boundary=" + kStreamBoundary);
        response->set(beast_http::field::accept_ranges, "bytes");
        response->set(beast_http::field::date, httpDateText(std::time(nullptr)));
        response->set(beast_http::field::expires, "-1");
        response->set(beast_http::field::pragma, "no-cache");
        response->erase(beast_http::field::connection);
        response->set(beast_http::field::connection, "Keep-Alive");
        response->body() = "--" + kStreamBoundary + "\r\n";
        writeOut(httpOutgoing(*response), AfterWrite::streamNext);
    }

public:
    // The part loop: runs on the strand after the first response, after each part and when an item
    // arrives while no write is outstanding. It never waits: with nothing queued it returns, and the
    // next item starts the next write.
    void streaming(const boost::system::error_code& error)
    {
        if (error) {
            httpLogError("HTTPSession::streaming", error);
            endStream();
            return;
        }
        try {
            if (!inbox_) {
                return;
            }
            std::shared_ptr<std::string> item;
            {
                std::lock_guard<std::mutex> lock(inbox_->mutex);
                if (inbox_->stopped || inbox_->items.empty()) {
                    inbox_->writing = false;
                    return;
                }
                item = std::move(inbox_->items.front());
                inbox_->items.pop_front();
                inbox_->writing = true;
            }
            writeOut(HttpOutgoing{{}, httpPartText(*item, contentType_)}, AfterWrite::streamNext);
        } catch (const std::exception& exception) {
            Debug entry(0);
            entry.cmd("HTTPSession::streaming").add("exception", exception.what());
            endStream();
        }
    }

protected:
    bool closed_ = false;
    // On the strand only.
    boost::asio::steady_timer deadline_;
    const Server::Limits limits_;

private:
    // Shared with the server, which reads it from its accepting threads.
    const HttpWaitingSince waitingSince_;
    uint64_t deadlineGeneration_ = 0;
    bool firstRequest_ = true;
    IRequestHandler& handler_;
    std::unique_ptr<HttpRequestParser> parser_;
    const std::string peerAddress_;
    boost::beast::flat_buffer buffer_;
    unsigned version_ = 11;
    std::string cookie_;
    std::string contentType_;
    std::shared_ptr<HttpStreamInbox> inbox_;
    std::shared_ptr<void> subscription_;
    std::shared_ptr<HttpSession> streamHold_;
};

namespace {

class HttpPlainSession final : public HttpSession {
public:
    using HttpSession::HttpSession;

    void open() override
    {
        boost::asio::post(strand_, [self = std::static_pointer_cast<HttpPlainSession>(self())] {
            self->guarded("HTTPSession::open", [&] { self->doRead(); });
        });
    }

    void close() override
    {
        boost::asio::post(strand_, [self = self()] { self->abort(); });
    }

    void abort() override
    {
        closed_ = true;
        endStream();
        boost::system::error_code ignored;
        stream_.socket().shutdown(GenericSocket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }
};

class HttpTlsSession final : public HttpSession {
public:
    using HttpSession::HttpSession;

    void open() override
    {
        boost::asio::post(strand_, [self = tlsSelf()] {
            self->armDeadline(self->limits_.handshake, "handshake");
            self->stream_.tls().async_handshake(boost::asio::ssl::stream_base::server,
                                                self->onStrand([self](const boost::system::error_code& error) {
                                                    self->clearDeadline();
                                                    if (error) {
                                                        httpLogError("HTTPSession SSLSession::handshake", error);
                                                        self->markWaiting(false);
                                                        return;
                                                    }
                                                    self->guarded("HTTPSession::open", [&] { self->doRead(); });
                                                }));
        });
    }

    // The close notification goes out asynchronously, bounded by a timer, so that a peer that stops
    // reading cannot hold an executor thread.
    void close() override
    {
        boost::asio::post(strand_, [self = tlsSelf()] {
            if (self->closed_) {
                return;
            }
            self->closed_ = true;
            self->endStream();
            boost::system::error_code ignored;
            self->stream_.socket().cancel(ignored);
            auto timer = std::make_shared<boost::asio::steady_timer>(self->strand_, kHttpTlsShutdownLimit);
            timer->async_wait([self, timer](const boost::system::error_code& error) {
                if (!error) {
                    self->closeSocket();
                }
            });
            self->stream_.tls().async_shutdown(self->onStrand([self, timer](const boost::system::error_code&) {
                timer->cancel();
                self->closeSocket();
            }));
        });
    }

    // On the strand: ends the connection at once, without a close notification (the peer is not
    // keeping up with the one it has).
    void abort() override
    {
        closed_ = true;
        endStream();
        closeSocket();
    }

private:
    std::shared_ptr<HttpTlsSession> tlsSelf() { return std::static_pointer_cast<HttpTlsSession>(self()); }

    void closeSocket()
    {
        boost::system::error_code ignored;
        stream_.socket().shutdown(GenericSocket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }
};

}  // namespace

class Server::Impl final : public tcp::server::TcpServerBase<ISession> {
public:
    Impl(const boost::asio::any_io_executor& executor, IRequestHandler& handler,
         const tcp::ssl::SslContextInitFields& fields)
        : TcpServerBase(executor), handler_(handler), tls_(boost::asio::ssl::context::tls),
          tlsEnabled_(fields.tlsEnabled)
    {
        SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(tls_.native_handle(), TLS1_2_VERSION);
        tls_.set_options(boost::asio::ssl::context::no_compression);
        if (tlsEnabled_) {
            tcp::ssl::initContext(tls_, fields, [this](std::string_view operation, std::string_view message) {
                handler_.errorStream() << "HTTP Server " << operation << " error: " << message << "\n";
            });
        }
    }

    ~Impl() override
    {
        vms_common::logger::guardedCall("HTTP Server stop", [this] { stop(); });
    }

protected:
    void onTcpAccept(boost::asio::ip::tcp::socket socket) override
    {
        tcp::server::ConnectionInfo info;
        boost::system::error_code error;
        const auto endpoint = socket.remote_endpoint(error);
        if (error) {
            // The peer left between the accept and this step: no session, accepting goes on.
            return;
        }
        info.address = endpoint.address().to_string();
        info.port = endpoint.port();
        createSession(GenericSocket(std::move(socket)), std::move(info));
    }

    void onUnixAccept(boost::asio::local::stream_protocol::socket socket) override
    {
        tcp::server::ConnectionInfo info;
        boost::system::error_code error;
        const auto endpoint = socket.remote_endpoint(error);
        if (error) {
            return;
        }
        info.address = endpoint.path();
        createSession(GenericSocket(std::move(socket)), std::move(info));
    }

public:
    void setLimits(const Server::Limits& limits) { limits_ = limits; }

protected:
    void onSessionClosed(int id) override
    {
        std::lock_guard<std::mutex> lock(slotsMutex_);
        slots_.erase(id);
    }

private:
    // An open connection as the limit sees it.
    struct Slot {
        std::weak_ptr<ISession> session;
        HttpWaitingSince waitingSince;
        bool closing = false;  // closed to make room: it no longer counts
    };

    // Takes a place for the connection's session, closing the one that has waited longest for its peer
    // when the limit is reached; false when every open connection is busy with an answer. The slot holds
    // its session from the moment it counts: a slot chosen to make room before its session was known
    // would be marked closing while its connection stayed open, uncounted, for good.
    bool takeSlot(int id, const HttpWaitingSince& waitingSince, const std::shared_ptr<ISession>& session,
                  const std::string& peer)
    {
        std::shared_ptr<ISession> oldest;
        {
            std::lock_guard<std::mutex> lock(slotsMutex_);
            std::size_t open = 0;
            Slot* candidate = nullptr;
            int64_t candidateSince = 0;
            for (auto& entry : slots_) {
                Slot& slot = entry.second;
                if (slot.closing) {
                    continue;
                }
                ++open;
                const int64_t since = slot.waitingSince->load();
                if (since != 0 && (candidate == nullptr || since < candidateSince)) {
                    candidate = &slot;
                    candidateSince = since;
                }
            }
            if (open >= limits_.maxConnections) {
                if (!limitLogged_) {
                    limitLogged_ = true;
                    Warning entry(0);
                    entry.cmd("HTTP Server")
                        .message("connection limit reached: the connection waiting longest for its peer makes room")
                        .add("limit", static_cast<uint64_t>(limits_.maxConnections));
                }
                if (candidate == nullptr) {
                    Debug entry(0);
                    entry.cmd("HTTP Server").message("connection refused, every connection is busy").add("peer", peer);
                    return false;
                }
                candidate->closing = true;
                oldest = candidate->session.lock();
            }
            slots_[id] = Slot{session, waitingSince, false};
        }
        if (oldest) {
            oldest->close();
        }
        return true;
    }

    void createSession(GenericSocket socket, tcp::server::ConnectionInfo info)
    {
        info.id = ++nextId_;
        // A new connection waits for its peer from the start: for its handshake or its first request.
        auto waitingSince = std::make_shared<std::atomic<int64_t>>(httpSteadyNow());
        std::shared_ptr<ISession> session;
        try {
            if (tlsEnabled_) {
                session = std::shared_ptr<HttpTlsSession>(
                    new HttpTlsSession(HttpStream(HttpTlsStream(std::move(socket), tls_)), handler_, info.address,
                                       limits_, waitingSince),
                    getSessionDeleter(info.id));
            } else {
                session = std::shared_ptr<HttpPlainSession>(
                    new HttpPlainSession(HttpStream(std::move(socket)), handler_, info.address, limits_, waitingSince),
                    getSessionDeleter(info.id));
            }
        } catch (const std::exception&) {
            vms_common::logger::logCaughtException("HTTP Server createSession");
            return;
        }
        if (!takeSlot(info.id, waitingSince, session, info.address)) {
            return;  // never opened: the socket closes with the session
        }
        addSession(info, session);
        session->open();
    }

    IRequestHandler& handler_;
    boost::asio::ssl::context tls_;
    const bool tlsEnabled_;
    std::atomic<int> nextId_{0};
    // Set before listening, read by the accepting threads only.
    Server::Limits limits_;
    std::mutex slotsMutex_;
    // Guarded by slotsMutex_.
    std::map<int, Slot> slots_;
    bool limitLogged_ = false;
};

Server::Server(const boost::asio::any_io_executor& executor, IRequestHandler& handler,
               const tcp::ssl::SslContextInitFields& tls)
    : impl_(std::make_unique<Impl>(executor, handler, tls))
{
}

Server::~Server() = default;

void Server::setLimits(const Limits& limits)
{
    impl_->setLimits(limits);
}

void Server::listen(const std::string& address, uint16_t port, std::string_view localSocketPath)
{
    impl_->addTcpSocket(address, port);
    if (!localSocketPath.empty()) {
        impl_->addUnixSocket(localSocketPath);
    }
    impl_->start();
}

void Server::stop()
{
    impl_->stop();
}

bool Server::isListening()
{
    return impl_->isListening();
}

std::vector<tcp::server::ConnectionInfo> Server::connections()
{
    return impl_->connections();
}

}  // namespace vms_common::http::server
