// One accepted connection of the NVPacket listening server: the server session that reads and writes
// the socket (plain or TLS), the NVPacket parser its reads feed, and the worker thread on which the parser
// delivers packets. Given a worker name instead of a worker, the client starts its worker, and its parser,
// with the first bytes of the peer: after the TLS handshake, so that a peer that never completes one
// costs no thread.
//
//   auto client = std::make_unique<TBeastTcpClient>(std::move(socket), &tlsContext, true, "Monitor 7(10.0.0.7)");
//   client->setPacketCallback([](TNVPacket* packet) { ... on the worker thread ... });
//   client->setConnectionCallback([](bool connected) { ... false once, when the connection has ended ... });
//   client->activate(true);                 // handshake (TLS), then reading
//   client->sendPacket(&reply);             // from any thread
//   ...
//   TBeastTcpClient::deleteLater(std::move(client), poolExecutor);   // never blocks the caller
//
// Teardown. The session and the parser are shared with handlers on other threads, so the client never
// deletes them itself: it drops its references, and their deleters report back. When the session's last
// reference goes, its deleter posts the deletion step (deleteSession) onto the session's executor. The
// step lets go of the parser; once the parser is gone as well (at once, or later on the thread that held
// it last, without blocking anyone) the owner hears connectionCallback(false), the session is deleted and
// the client is told. No packet reaches packetCallback after connectionCallback(false).
//
// Reading follows parsing: while kMaxUnparsedChunks chunks read from the socket wait for the worker (a worker
// slower than the peer, or one that its packet callback holds), the session reads no more, so a peer cannot
// queue more than those chunks in this process, whatever it sends.
//
// The destructor closes the session and waits, with no time limit, until both the session and the
// parser are gone. It must not run on a thread that their last steps need: not on the session's executor
// while that has no other thread free, and never on the worker. deleteLater() instead closes the session
// and deletes the client on the given executor once both are gone, so no thread waits at all.
#pragma once

#include "common/network/server/server_session.h"
#include "common/network/server/server_socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace vms_common::core {
class AsioWorker;
}

namespace vms_common::tcp::server {
class Session;
class SSLSession;
}  // namespace vms_common::tcp::server

namespace vms_common::network {

class AsioNVPacketParser;
class TNVPacket;

// A connection of the listening side, as its owner sees it.
class ITcpClient {
public:
    virtual ~ITcpClient() = default;

    // Copies the bytes into the session's write queue. False, and nothing sent, once the session is gone.
    virtual bool send(const char* data, std::size_t size, bool force) = 0;
    // Hands a filled stream to the session without copying. False once the session is gone; the stream
    // then goes back through its own release function.
    virtual bool sendStream(std::unique_ptr<TRyxMemoryStream, std::function<void(TRyxMemoryStream*)>> buffer,
                            bool force) = 0;
    // No effect.
    virtual void reserved() = 0;
    // Write-queue limit of the session in blocks; 0 means none.
    virtual void setSendQueueLimit(std::size_t limit) = 0;
    // Write-queue limit of the session in bytes, and how long it may stay full before the connection ends
    // (ISession::setMaxQueuedBytes); 0 bytes means none.
    virtual void setSendQueueBytes(std::size_t bytes, std::chrono::milliseconds stallTimeout) = 0;
    // True: starts the session (once). False: closes it. Either way the client's own strong reference to
    // the session goes, and the session lives on through its pending operations only.
    virtual void activate(bool on) = 0;
    virtual void close() = 0;
    // Closes at once, for a peer that is dropped: nothing queued for it is written any more.
    virtual void abort() = 0;
    virtual std::string host() const = 0;
    virtual void setHost(const std::string& host) = 0;
    virtual int port() const = 0;
    virtual void setPort(int port) = 0;
    virtual std::shared_ptr<void> context() const = 0;
    virtual void setContext(std::shared_ptr<void> context) = 0;
    virtual int id() const = 0;
    virtual void setId(int id) = 0;
    virtual void setConnectionCallback(std::function<void(bool)> callback) = 0;
    virtual void setPacketCallback(std::function<void(TNVPacket*)> callback) = 0;
    virtual void setDataCallback(std::function<void(const char*, int)> callback) = 0;
    virtual bool isLocal() const = 0;
    virtual bool isTls() const = 0;
};

class TBeastTcpClient : public ITcpClient {
public:
    // Chunks of up to one read buffer (64 KiB) each.
    static constexpr int kMaxUnparsedChunks = 4;

    // Built on an accepted TCP or local stream socket (a generic stream socket: the family tells which).
    // With a TLS context the connection is TLS. Throws boost::system::system_error naming
    // "remote_endpoint" or "local_endpoint" when the socket's addresses cannot be read; the socket is then
    // closed.
    TBeastTcpClient(tcp::server::GenericSocket socket, boost::asio::ssl::context* tlsContext, bool createParser,
                    std::string workerName);
    // The same, with a worker of the caller's.
    TBeastTcpClient(tcp::server::GenericSocket socket, boost::asio::ssl::context* tlsContext, bool createParser,
                    std::shared_ptr<core::AsioWorker> worker);
    ~TBeastTcpClient() override;

    TBeastTcpClient(const TBeastTcpClient&) = delete;
    TBeastTcpClient& operator=(const TBeastTcpClient&) = delete;

    // Closes the session and deletes the client on the executor once its session and parser are both
    // gone; the executor's context is kept busy until then. Never blocks the calling thread.
    static void deleteLater(std::unique_ptr<TBeastTcpClient> client, boost::asio::any_io_executor executor);

    bool send(const char* data, std::size_t size, bool force) override;
    bool sendStream(std::unique_ptr<TRyxMemoryStream, std::function<void(TRyxMemoryStream*)>> buffer,
                    bool force) override;
    void reserved() override;
    void setSendQueueLimit(std::size_t limit) override;
    void setSendQueueBytes(std::size_t bytes, std::chrono::milliseconds stallTimeout) override;
    void activate(bool on) override;
    void close() override;
    void abort() override;
    std::string host() const override { return host_; }
    void setHost(const std::string& host) override { host_ = host; }
    int port() const override { return port_; }
    void setPort(int port) override { port_ = port; }
    std::shared_ptr<void> context() const override { return context_; }
    void setContext(std::shared_ptr<void> context) override { context_ = std::move(context); }
    int id() const override { return id_; }
    void setId(int id) override { id_ = id; }
    void setConnectionCallback(std::function<void(bool)> callback) override;
    void setPacketCallback(std::function<void(TNVPacket*)> callback) override;
    void setDataCallback(std::function<void(const char*, int)> callback) override;
    bool isLocal() const override { return local_; }
    bool isTls() const override { return tls_; }

    // Finishes the packet and sends its bytes, not forced.
    bool sendPacket(TNVPacket* packet);
    // Queues bytes shared with other connections on the session, in order with the other sends, leaving
    // the write-out to the caller: the session when the caller must call its writeQueued() (once), else
    // null (a step already on its way takes the bytes, or the session is gone).
    std::shared_ptr<tcp::server::ISession> queueShared(tcp::server::SharedBytes bytes, bool force);

    // The largest packet, length word included, that this connection's parser takes; a longer length
    // word ends the connection with a log line. Before the first bytes it holds from the first packet on;
    // set during packetCallback, from the next packet's length word on (the parser's own thread applies it
    // after every packet). Default: kMaxNVPacketSize.
    void setMaxPacketSize(uint32_t bytes);
    uint32_t maxPacketSize() const { return maxPacketSize_.load(); }
    // Whether the owner counts the peer as authenticated (the listening server's broadcasts reach only
    // such peers when it requires authentication). Any thread.
    void setAuthenticated(bool authenticated) { authenticated_.store(authenticated); }
    bool authenticated() const { return authenticated_.load(); }
    // True once this side closed the connection (activate(false), close, deleteLater): from then on no
    // byte is fed to the parser and no packet reaches packetCallback, also none already received.
    bool closedHere() const { return closedHere_.load(); }

    // The deletion step of the session, posted by the session's deleter onto the session's executor.
    void deleteSession(tcp::server::ISession* session);

private:
    struct DeleteStep;
    struct ContinueStep;

    // With the first bytes, on the session's executor: the worker (unless given) and the parser.
    void createNVPacketParser();
    // A chunk went to the parser (session's executor) / the worker has parsed one: reading is held while
    // kMaxUnparsedChunks wait.
    void chunkFed();
    void chunkParsed();
    template <typename T, typename Stream>
    std::shared_ptr<T> createSession(Stream stream, bool createParser, const std::string& name);
    template <typename T>
    void sessionDeleter(T* session);
    // Steps 3 to 5 of the deletion, once the parser is gone.
    void finishSessionDeletion(tcp::server::ISession* session);
    void onParserDeleted();
    // A deletion step destroyed without running (its executor shut down): the session is deleted at once.
    void abandonSessionDeletion(tcp::server::ISession* session);

    // Declared first: the parser's deleter may still take them while the members below are destroyed.
    std::mutex teardownLock_;
    std::condition_variable teardownSignal_;
    // Guarded by teardownLock_.
    bool sessionGone_ = false;
    bool parserGone_ = true;
    // The session whose deletion waits for the parser, with its executor (kept busy meanwhile).
    tcp::server::ISession* sessionAwaitingParser_ = nullptr;
    std::optional<boost::asio::any_io_executor> awaitingExecutor_;
    // Set by deleteLater: where the client is deleted once both flags are set.
    std::optional<boost::asio::any_io_executor> deleteExecutor_;

    std::string host_;
    int port_ = 0;
    std::shared_ptr<void> context_;
    std::shared_ptr<AsioNVPacketParser> parser_;
    int id_ = 0;
    std::weak_ptr<tcp::server::ISession> weakSession_;
    std::shared_ptr<tcp::server::ISession> session_;
    // The executor of the session's socket, where its deletion step runs.
    boost::asio::any_io_executor sessionExecutor_;
    // Set once the session's shared pointer exists: from then on its deleter posts the deletion step.
    bool sessionAdopted_ = false;
    bool local_ = false;
    bool tls_ = false;
    std::atomic<uint32_t> maxPacketSize_;
    std::atomic<bool> authenticated_{false};
    std::atomic<bool> closedHere_{false};
    // Guarded by gateMutex_: chunks fed and not yet parsed, and whether the session's reading is held for them.
    std::mutex gateMutex_;
    int unparsedChunks_ = 0;
    bool readHeld_ = false;
    // On the session's executor only, until the session is gone.
    bool parserMade_ = false;
    const std::string workerName_;
    std::shared_ptr<core::AsioWorker> worker_;
    std::function<void(bool)> connectionCallback_;
    std::function<void(TNVPacket*)> packetCallback_;
    std::function<void(const char*, int)> dataCallback_;
};

}  // namespace vms_common::network
