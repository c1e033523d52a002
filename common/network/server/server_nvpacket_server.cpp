#include "common/network/server/server_nvpacket_server.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/network/server/server_listener.h"
#include "common/network/server/server_ssl_context.h"
#include "common/network/utils/network_endpoint_text.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <optional>

namespace vms_common::network {

namespace {

using NVServerClientList = ProtectedObjectBase<std::vector<std::unique_ptr<TBeastTcpClient>>>;

// The certificate folder and a file name in it; the folder text normally ends with its separator.
std::string nvServerFile(const std::string& folder, const char* name)
{
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// Process-wide running counts of accepted connections, one per socket kind; the first is 1.
template <typename Socket>
int nvServerNextConnectionNumber()
{
    static std::atomic<int> counter{0};
    return counter.fetch_add(1) + 1;
}

// The source a connection counts against: the peer's IP address, or one source for all local-socket peers.
// Empty when the peer has gone already (its connection fails at once anyway).
std::string nvServerSourceOf(const boost::asio::ip::tcp::socket& socket)
{
    boost::system::error_code error;
    const auto endpoint = socket.remote_endpoint(error);
    return error ? std::string() : endpoint.address().to_string();
}

std::string nvServerSourceOf(const boost::asio::local::stream_protocol::socket&)
{
    return "local socket";
}

// A refused connection, kept until its delay has passed.
struct NVServerRefusedClient {
    explicit NVServerRefusedClient(const boost::asio::any_io_executor& executor) : timer(executor) {}
    std::unique_ptr<TBeastTcpClient> client;
    boost::asio::steady_timer timer;
};

}  // namespace

struct TKovaTcpServer::Private {
    Private(uint32_t threadCount)
        : threadPool(std::make_unique<core::AsioThreadPool>(
              threadCount != 0 ? threadCount : core::AsioThreadPool::defaultThreadCount(), "TCP Server Thread")),
          executor(threadPool->ioContext().get_executor()), sslContext(boost::asio::ssl::context::tls),
          listener(std::make_unique<tcp::server::Listener>(executor))
    {
        // TLS 1.2 only: the command API's peers speak exactly that. No compression.
        SSL_CTX_set_min_proto_version(sslContext.native_handle(), TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(sslContext.native_handle(), TLS1_2_VERSION);
        sslContext.set_options(boost::asio::ssl::context::no_compression);
    }

    std::unique_ptr<core::AsioThreadPool> threadPool;
    // The pool's executor, kept apart from the pool: handlers still use it while the pool is being joined.
    boost::asio::any_io_executor executor;
    boost::asio::ssl::context sslContext;
    std::unique_ptr<tcp::server::Listener> listener;

    // Guarded by refusedMutex, with every call on their timers (which are not thread-safe themselves).
    // No strand here: a strand must not outlive the pool's context, and this record does.
    std::mutex refusedMutex;
    std::vector<std::shared_ptr<NVServerRefusedClient>> refused;
    bool stopping = false;

    // The open connections per source and in all, against their limits.
    std::mutex admissionMutex;
    // Guarded by admissionMutex.
    std::map<std::string, std::size_t> perSource;
    std::size_t open = 0;
    std::size_t perAddressLimit = kConnectionsPerAddress;
    std::size_t totalLimit = kConnections;
    bool perAddressLogged = false;
    bool totalLogged = false;
};

// The places of open connections: taken at accept, given back when the connection has ended.
struct TKovaTcpServer::Admission {
    // False, and logged the first time for each limit, when the source or the server is at its limit.
    static bool take(Private& d, const std::string& source)
    {
        std::lock_guard<std::mutex> lock(d.admissionMutex);
        if (d.open >= d.totalLimit) {
            logOnce(d.totalLogged, d.totalLimit, "in total", source);
            return false;
        }
        const auto found = d.perSource.find(source);
        if (found != d.perSource.end() && found->second >= d.perAddressLimit) {
            logOnce(d.perAddressLogged, d.perAddressLimit, "from one address", source);
            return false;
        }
        ++d.perSource[source];
        ++d.open;
        return true;
    }

    static void logOnce(bool& logged, std::size_t limit, const char* kind, const std::string& source)
    {
        if (logged) {
            return;
        }
        logged = true;
        logger::Logger::instance().warningf(
            "TKovaTcpServer: the limit of %zu connections %s is reached (%s); further connections are closed", limit,
            kind, source.c_str());
    }

    static void giveBack(Private& d, const std::string& source)
    {
        std::lock_guard<std::mutex> lock(d.admissionMutex);
        const auto found = d.perSource.find(source);
        if (found != d.perSource.end() && --found->second == 0) {
            d.perSource.erase(found);
        }
        --d.open;
    }
};

// The accept step, one instance per socket kind.
struct TKovaTcpServer::Accept {
    template <typename Socket>
    static void createSession(TKovaTcpServer& server, Socket socket);
    static void refuse(TKovaTcpServer& server, std::unique_ptr<TBeastTcpClient> client);
};

template <typename Socket>
void TKovaTcpServer::Accept::createSession(TKovaTcpServer& server, Socket socket)
{
    auto& logger = logger::Logger::instance();
    const std::string source = nvServerSourceOf(socket);
    if (!Admission::take(*server.d_, source)) {
        return;  // closed as the socket goes
    }
    const int number = nvServerNextConnectionNumber<Socket>();
    std::unique_ptr<TBeastTcpClient> client;
    std::string name;
    try {
        // A peer that reset the connection at once has no address any more: logged, and accepting goes on.
        // The worker starts with the peer's first bytes, after the handshake.
        name = "Monitor " + std::to_string(number) + "(" + endpointText(socket) + ")";
        client = std::make_unique<TBeastTcpClient>(tcp::server::GenericSocket(std::move(socket)),
                                                   &server.d_->sslContext, true, name);
    } catch (const std::exception& exception) {
        Admission::giveBack(*server.d_, source);
        logger.debugf("%s Exception: %s", "createSession", exception.what());
        return;
    }
    TBeastTcpClient* raw = client.get();
    client->setId(number);
    client->setSendQueueLimit(kClientWriteQueueLimit);
    client->setPacketCallback([&server, raw](TNVPacket* packet) {
        logger::guardedCall("TKovaTcpServer packet callback", [&] {
            if (server.packetCallback) {
                server.packetCallback(raw, packet);
            }
        });
    });
    client->setDataCallback([&server](const char* data, int length) {
        if (server.dataCallback) {
            server.dataCallback(data, length);
        }
    });
    // Set under the list's lock when the connection has ended, so that a connection that ends before it
    // is listed is never listed.
    auto ended = std::make_shared<bool>(false);
    client->setConnectionCallback([&server, raw, ended, source, name](bool connected) {
        if (connected) {
            return;
        }
        logger::guardedCall("TKovaTcpServer connection callback", [&] {
            if (server.connectionCallback) {
                server.connectionCallback(raw, false);
            }
        });
        {
            std::lock_guard<NVServerClientList> lock(server.clients_);
            *ended = true;
        }
        server.removeClient(raw);
        Admission::giveBack(*server.d_, source);
        logger::Logger::instance().debugf("%s ended", name.c_str());
    });

    bool kept = true;
    bool listed = false;
    try {
        // The owner is asked before the session starts, so that it hears (client, true) before a
        // (client, false) of a connection that ends at once. Writes it makes meanwhile wait for the start.
        if (server.connectionCallback) {
            kept = server.connectionCallback(raw, true);
        }
        client->activate(true);
        std::lock_guard<NVServerClientList> lock(server.clients_);
        if (kept && !*ended) {
            server.clients_.value.push_back(std::move(client));
            listed = true;
        }
        logger.debugf("%s created, number of clients %zu", name.c_str(), server.clients_.value.size());
    } catch (const std::exception& exception) {
        logger.debugf("%s Exception: %s", "createSession", exception.what());
        if (!listed) {
            TBeastTcpClient::deleteLater(std::move(client), server.d_->executor);
        }
        return;
    }
    if (listed) {
        return;
    }
    if (!kept) {
        refuse(server, std::move(client));
    } else {
        // Kept, but its connection ended before it could be listed.
        TBeastTcpClient::deleteLater(std::move(client), server.d_->executor);
    }
}

void TKovaTcpServer::Accept::refuse(TKovaTcpServer& server, std::unique_ptr<TBeastTcpClient> client)
{
    Private& d = *server.d_;
    auto entry = std::make_shared<NVServerRefusedClient>(d.executor);
    entry->client = std::move(client);
    {
        std::lock_guard<std::mutex> lock(d.refusedMutex);
        if (!d.stopping) {
            d.refused.push_back(entry);
            entry->timer.expires_after(kRefusalDelay);
            // Expired or cancelled by Stop: either way the connection is closed and deleted now.
            entry->timer.async_wait([&d, entry](const boost::system::error_code&) {
                std::unique_ptr<TBeastTcpClient> expired;
                {
                    std::lock_guard<std::mutex> lock(d.refusedMutex);
                    d.refused.erase(std::remove(d.refused.begin(), d.refused.end(), entry), d.refused.end());
                    expired = std::move(entry->client);
                }
                TBeastTcpClient::deleteLater(std::move(expired), d.executor);
            });
            return;
        }
    }
    TBeastTcpClient::deleteLater(std::move(entry->client), d.executor);
}

TKovaTcpServer::TKovaTcpServer(const int& port, uint32_t threadCount)
    : port_(port), d_(std::make_unique<Private>(threadCount))
{
}

void TKovaTcpServer::setConnectionLimits(std::size_t perAddress, std::size_t total)
{
    std::lock_guard<std::mutex> lock(d_->admissionMutex);
    d_->perAddressLimit = perAddress;
    d_->totalLimit = total;
}

TKovaTcpServer::~TKovaTcpServer()
{
    // Stopping first keeps the listener and the pool's handlers from reaching a half-destroyed server.
    Stop();
}

bool TKovaTcpServer::Init(const std::string& certificateFolder, const std::string& localSocketPath)
{
    if (port_ == 0 || !d_->listener) {
        return false;
    }
    tcp::ssl::SslContextInitFields fields;
    fields.certificateChainFile = nvServerFile(certificateFolder, "fullchain.crt");
    fields.privateKeyFile = nvServerFile(certificateFolder, "private.key");
    fields.tlsEnabled = true;
    const bool tlsReady =
        tcp::ssl::initContext(d_->sslContext, fields, [](std::string_view operation, std::string_view message) {
            logger::Logger::instance().debugf("TKovaListenThread::work %.*s error: %.*s",
                                              static_cast<int>(operation.size()), operation.data(),
                                              static_cast<int>(message.size()), message.data());
        });
    // Without its certificate or key every handshake would fail: listen nowhere and say so.
    if (!tlsReady) {
        return false;
    }
    d_->listener->addTcpSocket("0.0.0.0", static_cast<uint16_t>(port_), [this](boost::asio::ip::tcp::socket socket) {
        Accept::createSession(*this, std::move(socket));
    });
    if (!localSocketPath.empty()) {
        d_->listener->addUnixSocket(localSocketPath, [this](boost::asio::local::stream_protocol::socket socket) {
            Accept::createSession(*this, std::move(socket));
        });
    }
    d_->listener->start();
    return true;
}

bool TKovaTcpServer::isListening() const
{
    return d_->listener && d_->listener->isOpen();
}

void TKovaTcpServer::Stop()
{
    if (!d_->threadPool) {
        return;
    }
    // Blocks until every accept loop has ended: no connection arrives after this line.
    d_->listener.reset();
    std::vector<std::unique_ptr<TBeastTcpClient>> taken;
    {
        std::lock_guard<NVServerClientList> lock(clients_);
        taken.swap(clients_.value);
    }
    for (std::unique_ptr<TBeastTcpClient>& client : taken) {
        TBeastTcpClient::deleteLater(std::move(client), d_->executor);
    }
    {
        std::lock_guard<std::mutex> lock(d_->refusedMutex);
        d_->stopping = true;
        for (const std::shared_ptr<NVServerRefusedClient>& entry : d_->refused) {
            entry->timer.cancel();
        }
    }
    // The pool runs everything queued (the deletions and, through them, every session's teardown) before
    // its threads are joined.
    d_->threadPool.reset();
}

void TKovaTcpServer::removeClient(TBeastTcpClient* client)
{
    std::unique_ptr<TBeastTcpClient> taken;
    {
        std::lock_guard<NVServerClientList> lock(clients_);
        auto& list = clients_.value;
        auto it = std::find_if(list.begin(), list.end(), [client](const std::unique_ptr<TBeastTcpClient>& entry) {
            return entry.get() == client;
        });
        if (it == list.end()) {
            return;
        }
        taken = std::move(*it);
        list.erase(it);
    }
    // This may run inside the client's own teardown: the deletion waits for that teardown to end,
    // without holding this thread.
    TBeastTcpClient::deleteLater(std::move(taken), d_->executor);
}

bool TKovaTcpServer::SendPacketTo(TBeastTcpClient* client, TNVPacket* packet)
{
    if (client == nullptr || packet == nullptr || packet->stream() == nullptr) {
        return false;
    }
    return client->sendPacket(packet);
}

void TKovaTcpServer::SendPacket(int clientId, TNVPacket* packet)
{
    std::lock_guard<NVServerClientList> lock(clients_);
    for (const std::unique_ptr<TBeastTcpClient>& client : clients_.value) {
        if (clientId == -1) {
            SendPacketTo(client.get(), packet);
        } else if (client->id() == clientId) {
            SendPacketTo(client.get(), packet);
            break;
        }
    }
}

}  // namespace vms_common::network
