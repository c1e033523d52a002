#include "common/network/server/server_tcp_client.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/network/nvpacket/nvpacket_asio_parser.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/server/server_plain_session.h"
#include "common/network/server/server_ssl_session.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/ssl/context.hpp>

#include <sys/socket.h>

#include <cstring>
#include <exception>
#include <limits>
#include <utility>

namespace vms_common::network {

namespace {

// The executor with outstanding work counted, so that its context's threads keep running until a step
// that is still to come has been posted.
boost::asio::any_io_executor tcpClientTracked(const boost::asio::any_io_executor& executor)
{
    return boost::asio::prefer(executor, boost::asio::execution::outstanding_work.tracked);
}

// The peer's IP address of a connected TCP socket held as a generic socket (IPv6 with its scope id).
std::string tcpClientAddressText(const boost::asio::generic::stream_protocol::endpoint& endpoint)
{
    boost::asio::ip::tcp::endpoint ip;
    if (endpoint.size() > ip.capacity()) {
        return std::string();
    }
    std::memcpy(ip.data(), endpoint.data(), endpoint.size());
    ip.resize(endpoint.size());
    return ip.address().to_string();
}

uint16_t tcpClientPort(const boost::asio::generic::stream_protocol::endpoint& endpoint)
{
    boost::asio::ip::tcp::endpoint ip;
    if (endpoint.size() > ip.capacity()) {
        return 0;
    }
    std::memcpy(ip.data(), endpoint.data(), endpoint.size());
    ip.resize(endpoint.size());
    return ip.port();
}

std::string tcpClientPath(const boost::asio::generic::stream_protocol::endpoint& endpoint)
{
    boost::asio::local::stream_protocol::endpoint local;
    if (endpoint.size() > local.capacity()) {
        return std::string();
    }
    std::memcpy(local.data(), endpoint.data(), endpoint.size());
    local.resize(endpoint.size());
    return local.path();
}

template <typename Option>
void tcpClientSetOption(tcp::server::GenericSocket& socket, const Option& option, const char* text,
                        const std::string& name)
{
    boost::system::error_code error;
    socket.set_option(option, error);
    if (error) {
        logger::Logger::instance().debugf(text, name.c_str(), error.message().c_str());
    }
}

}  // namespace

// The posted deletion step. Owns the session until it runs; destroyed without running, it still
// deletes the session, so that nobody waits for ever on a shut-down executor.
struct TBeastTcpClient::DeleteStep {
    TBeastTcpClient* client;
    std::unique_ptr<tcp::server::ISession> session;

    DeleteStep(TBeastTcpClient* owner, tcp::server::ISession* step) : client(owner), session(step) {}
    DeleteStep(DeleteStep&&) noexcept = default;
    ~DeleteStep()
    {
        if (session) {
            client->abandonSessionDeletion(session.release());
        }
    }
    void operator()() { client->deleteSession(session.release()); }
};

// The rest of a deletion step that waited for the parser.
struct TBeastTcpClient::ContinueStep {
    TBeastTcpClient* client;
    std::unique_ptr<tcp::server::ISession> session;

    ContinueStep(TBeastTcpClient* owner, tcp::server::ISession* step) : client(owner), session(step) {}
    ContinueStep(ContinueStep&&) noexcept = default;
    ~ContinueStep()
    {
        if (session) {
            client->abandonSessionDeletion(session.release());
        }
    }
    void operator()() { client->finishSessionDeletion(session.release()); }
};

TBeastTcpClient::TBeastTcpClient(tcp::server::GenericSocket socket, boost::asio::ssl::context* tlsContext,
                                 bool createParser, std::shared_ptr<core::AsioWorker> worker)
    : TBeastTcpClient(std::move(socket), tlsContext, createParser, std::string())
{
    // The session has not started: nothing can ask for the worker yet.
    worker_ = std::move(worker);
}

TBeastTcpClient::TBeastTcpClient(tcp::server::GenericSocket socket, boost::asio::ssl::context* tlsContext,
                                 bool createParser, std::string workerName)
    : tls_(tlsContext != nullptr), maxPacketSize_(kMaxNVPacketSize), workerName_(std::move(workerName))
{
    // The peer first: a peer that reset the connection right after it was made fails here.
    const auto remote = socket.remote_endpoint();
    const auto localEndpoint = socket.local_endpoint();
    local_ = remote.protocol().family() == AF_UNIX;
    if (local_) {
        host_ = tcpClientPath(localEndpoint);
        port_ = 0;
    } else {
        host_ = tcpClientAddressText(remote);
        port_ = tcpClientPort(localEndpoint);
    }
    id_ = static_cast<int>(socket.native_handle());

    std::string name = tls_ ? "SSLSession " : "Session ";
    name += host_;
    if (!local_) {
        name += ":" + std::to_string(port_);
    }
    logger::Logger::instance().debugf("%s created", name.c_str());

    if (!local_) {
        tcpClientSetOption(socket, boost::asio::ip::tcp::no_delay(true), "%s set TCP_NODELAY error: %s", name);
    }
    tcpClientSetOption(socket, boost::asio::socket_base::send_buffer_size(1048576), "%s set SO_SNDBUF error: %s", name);
    if (!local_) {
        tcpClientSetOption(socket, boost::asio::socket_base::receive_buffer_size(65536), "%s set SO_RCVBUF error: %s",
                           name);
        tcpClientSetOption(socket, boost::asio::socket_base::keep_alive(true), "%s set SO_KEEPALIVE error: %s", name);
    }

    if (tlsContext != nullptr) {
        session_ = createSession<tcp::server::SSLSession>(
            std::make_unique<tcp::server::TlsStream>(std::move(socket), *tlsContext), createParser, name);
    } else {
        session_ = createSession<tcp::server::Session>(std::move(socket), createParser, name);
    }
    weakSession_ = session_;
}

TBeastTcpClient::~TBeastTcpClient()
{
    activate(false);
    std::unique_lock<std::mutex> lock(teardownLock_);
    teardownSignal_.wait(lock, [this] { return sessionGone_ && parserGone_; });
}

void TBeastTcpClient::createNVPacketParser()
{
    parserMade_ = true;
    if (!worker_) {
        worker_ = std::make_shared<core::AsioWorker>(workerName_);
    }
    auto* parser = new AsioNVPacketParser(worker_->ioContext().get_executor(), nullptr);
    parser->setMaxPacketSize(maxPacketSize_.load());
    // Runs on the worker, as the parsing does: the limit the owner set meanwhile holds from the next
    // length word on. A connection closed here delivers nothing more, not even what already came.
    parser->OnReceivepacket = [this, parser](TNVPacket* packet) {
        if (packetCallback_ && !closedHere_.load()) {
            packetCallback_(packet);
        }
        parser->setMaxPacketSize(maxPacketSize_.load());
    };
    // Once a stream cannot be framed any more, every byte after it is lost: end the connection instead
    // of keeping it open and deaf.
    parser->OnFramingError = [this] {
        logger::Logger::instance().warningf("%s closed: a packet beyond the limit of %u bytes", workerName_.c_str(),
                                            maxPacketSize_.load());
        abort();
    };
    {
        std::lock_guard<std::mutex> lock(teardownLock_);
        parserGone_ = false;
    }
    // When the shared pointer cannot be made, the deleter runs at once and reports the parser gone.
    parser_ = std::shared_ptr<AsioNVPacketParser>(parser, [this](AsioNVPacketParser* gone) {
        delete gone;
        onParserDeleted();
    });
}

template <typename T, typename Stream>
std::shared_ptr<T> TBeastTcpClient::createSession(Stream stream, bool createParser, const std::string& name)
{
    tcp::server::DataHandler handler;
    if (createParser) {
        // The session's reads and its deletion step run on one executor, so parser_ is still set here.
        handler = [this](const char* data, int length) {
            if (closedHere_.load()) {
                return;
            }
            if (!parserMade_) {
                try {
                    createNVPacketParser();
                } catch (const std::exception& exception) {
                    // No thread to deliver packets on: the connection cannot be served.
                    logger::Logger::instance().debugf("%s worker not started: %s", workerName_.c_str(),
                                                      exception.what());
                    if (auto session = weakSession_.lock()) {
                        session->close();
                    }
                    return;
                }
            }
            if (parser_) {
                parser_->feed(data, static_cast<uint32_t>(length));
                chunkFed();
                // Behind the chunk on the worker's one thread: runs once the chunk is parsed. It holds the
                // parser, so the client is alive when it runs.
                boost::asio::post(worker_->ioContext().get_executor(), [this, parser = parser_] { chunkParsed(); });
            }
        };
    } else {
        handler = [this](const char* data, int length) {
            if (dataCallback_) {
                dataCallback_(data, length);
            }
        };
    }
    std::shared_ptr<T> session(new T(std::move(stream), std::move(handler), name),
                               [this](T* gone) { sessionDeleter(gone); });
    sessionExecutor_ = session->executor();
    sessionAdopted_ = true;
    return session;
}

template <typename T>
void TBeastTcpClient::sessionDeleter(T* session)
{
    if (!sessionAdopted_) {
        // The shared pointer could not be made: nothing else has seen the session.
        delete session;
        return;
    }
    // Never deleted here: the step runs later on the session's executor, also when the last reference
    // went on that executor.
    boost::asio::post(session->executor(), DeleteStep(this, session));
}

void TBeastTcpClient::deleteSession(tcp::server::ISession* session)
{
    parser_.reset();
    {
        std::lock_guard<std::mutex> lock(teardownLock_);
        if (!parserGone_) {
            // Another thread still holds the parser (a packet being delivered on the worker): the rest of
            // this step runs once it lets go, instead of blocking this thread until then.
            sessionAwaitingParser_ = session;
            awaitingExecutor_ = tcpClientTracked(sessionExecutor_);
            return;
        }
    }
    finishSessionDeletion(session);
}

void TBeastTcpClient::onParserDeleted()
{
    tcp::server::ISession* awaiting = nullptr;
    std::optional<boost::asio::any_io_executor> executor;
    std::optional<boost::asio::any_io_executor> deleteAt;
    {
        std::lock_guard<std::mutex> lock(teardownLock_);
        parserGone_ = true;
        awaiting = std::exchange(sessionAwaitingParser_, nullptr);
        executor.swap(awaitingExecutor_);
        // Only when the session went without its deletion step (its executor had shut down).
        if (sessionGone_) {
            deleteAt.swap(deleteExecutor_);
        }
        teardownSignal_.notify_all();
    }
    if (awaiting != nullptr) {
        boost::asio::post(*executor, ContinueStep(this, awaiting));
    } else if (deleteAt) {
        boost::asio::post(*deleteAt, [owned = std::unique_ptr<TBeastTcpClient>(this)] {});
    }
}

void TBeastTcpClient::finishSessionDeletion(tcp::server::ISession* session)
{
    // Whatever the owner's callback or the session's destruction does, the client is told that the
    // session is gone: its destructor waits for exactly that.
    logger::guardedCall("TBeastTcpClient connection callback", [this] {
        if (connectionCallback_) {
            connectionCallback_(false);
        }
    });
    logger::guardedCall("TBeastTcpClient session deletion", [session] { delete session; });
    std::optional<boost::asio::any_io_executor> deleteAt;
    {
        std::lock_guard<std::mutex> lock(teardownLock_);
        sessionGone_ = true;
        if (parserGone_) {
            deleteAt.swap(deleteExecutor_);
        }
        teardownSignal_.notify_all();
    }
    if (deleteAt) {
        boost::asio::post(*deleteAt, [owned = std::unique_ptr<TBeastTcpClient>(this)] {});
    }
}

void TBeastTcpClient::abandonSessionDeletion(tcp::server::ISession* session)
{
    parser_.reset();
    delete session;
    std::optional<boost::asio::any_io_executor> deleteAt;
    {
        std::lock_guard<std::mutex> lock(teardownLock_);
        sessionGone_ = true;
        awaitingExecutor_.reset();
        sessionAwaitingParser_ = nullptr;
        if (parserGone_) {
            deleteAt.swap(deleteExecutor_);
        }
        teardownSignal_.notify_all();
    }
    if (deleteAt) {
        boost::asio::post(*deleteAt, [owned = std::unique_ptr<TBeastTcpClient>(this)] {});
    }
}

void TBeastTcpClient::deleteLater(std::unique_ptr<TBeastTcpClient> client, boost::asio::any_io_executor executor)
{
    if (!client) {
        return;
    }
    client->activate(false);
    {
        std::lock_guard<std::mutex> lock(client->teardownLock_);
        if (!(client->sessionGone_ && client->parserGone_)) {
            // The last of the two deleters posts the deletion.
            TBeastTcpClient* owned = client.release();
            owned->deleteExecutor_ = tcpClientTracked(executor);
            return;
        }
    }
    boost::asio::post(executor, [owned = std::move(client)] {});
}

bool TBeastTcpClient::send(const char* data, std::size_t size, bool force)
{
    if (size > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    auto session = weakSession_.lock();
    if (!session) {
        return false;
    }
    session->write(data, static_cast<uint32_t>(size), force);
    return true;
}

bool TBeastTcpClient::sendStream(std::unique_ptr<TRyxMemoryStream, std::function<void(TRyxMemoryStream*)>> buffer,
                                 bool force)
{
    auto session = weakSession_.lock();
    if (!session) {
        buffer.reset();
        return false;
    }
    session->write(std::move(buffer), force);
    return true;
}

std::shared_ptr<tcp::server::ISession> TBeastTcpClient::queueShared(tcp::server::SharedBytes bytes, bool force)
{
    auto session = weakSession_.lock();
    if (!session || !session->queueShared(std::move(bytes), force)) {
        return nullptr;
    }
    return session;
}

void TBeastTcpClient::reserved()
{
}

void TBeastTcpClient::setSendQueueLimit(std::size_t limit)
{
    if (auto session = weakSession_.lock()) {
        session->setMaxQueuedWrites(limit);
    }
}

void TBeastTcpClient::setSendQueueBytes(std::size_t bytes, std::chrono::milliseconds stallTimeout)
{
    if (auto session = weakSession_.lock()) {
        session->setMaxQueuedBytes(bytes, stallTimeout);
    }
}

void TBeastTcpClient::chunkFed()
{
    std::lock_guard<std::mutex> lock(gateMutex_);
    if (++unparsedChunks_ >= kMaxUnparsedChunks && !readHeld_) {
        if (auto session = weakSession_.lock()) {
            readHeld_ = true;
            session->holdReading(true);
        }
    }
}

void TBeastTcpClient::chunkParsed()
{
    std::lock_guard<std::mutex> lock(gateMutex_);
    if (--unparsedChunks_ < kMaxUnparsedChunks && readHeld_) {
        readHeld_ = false;
        if (auto session = weakSession_.lock()) {
            session->holdReading(false);
        }
    }
}

void TBeastTcpClient::setMaxPacketSize(uint32_t bytes)
{
    maxPacketSize_.store(bytes);
}

void TBeastTcpClient::activate(bool on)
{
    if (!on) {
        closedHere_.store(true);
    }
    if (on) {
        if (session_) {
            session_->start();
        }
    } else if (auto session = weakSession_.lock()) {
        session->close();
    }
    session_.reset();
}

void TBeastTcpClient::close()
{
    activate(false);
}

void TBeastTcpClient::abort()
{
    closedHere_.store(true);
    if (auto session = weakSession_.lock()) {
        session->abort();
    }
}

void TBeastTcpClient::setConnectionCallback(std::function<void(bool)> callback)
{
    connectionCallback_ = std::move(callback);
}

void TBeastTcpClient::setPacketCallback(std::function<void(TNVPacket*)> callback)
{
    packetCallback_ = std::move(callback);
}

void TBeastTcpClient::setDataCallback(std::function<void(const char*, int)> callback)
{
    dataCallback_ = std::move(callback);
}

bool TBeastTcpClient::sendPacket(TNVPacket* packet)
{
    packet->finish();
    return send(packet->stream()->memory(), static_cast<std::size_t>(packet->stream()->size()), false);
}

}  // namespace vms_common::network
