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
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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

// A connection's place among the open connections: taken at accept, given back when the connection has
// ended or was closed to make room.
struct TKovaTcpServer::Ticket {
    Ticket(const boost::asio::any_io_executor& executor, std::string from) : source(std::move(from)), deadline(executor)
    {
    }
    const std::string source;
    // Guarded by Private::admissionMutex, with every call on the timer. The client is set once it exists;
    // it is alive while it is listed.
    TBeastTcpClient* client = nullptr;
    bool authenticated = false;
    bool released = false;
    // A stranger's deadline, then an authenticated connection's idle check.
    boost::asio::steady_timer deadline;
    // When its last packet arrived or was done with, and whether one is being handled (its worker may wait
    // there for a while: that is no idleness of the peer's).
    std::atomic<std::chrono::steady_clock::rep> lastPacket{0};
    std::atomic<bool> handlingPacket{false};
};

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

    // The open connections per source and in all, against their limits. Taken after the client list's
    // lock where both are held.
    std::mutex admissionMutex;
    // Guarded by admissionMutex. With authentication required, perSource and open count the
    // authenticated connections, strangersPerSource and strangers (oldest first) the others.
    std::map<std::string, std::size_t> perSource;
    std::size_t open = 0;
    std::size_t perAddressLimit = kConnectionsPerAddress;
    std::size_t writeQueueBytes = kClientWriteQueueBytes;
    std::chrono::milliseconds writeStall = kClientWriteStall;
    std::size_t totalLimit = kConnections;
    bool perAddressLogged = false;
    bool totalLogged = false;
    bool authenticationRequired = false;
    AuthenticationRules rules;
    std::map<std::string, std::size_t> strangersPerSource;
    std::list<std::shared_ptr<Ticket>> strangers;
    // The authenticated connections whose idleness is watched.
    std::list<std::shared_ptr<Ticket>> watched;
    bool strangersPerAddressLogged = false;
    bool strangersLogged = false;
};

// The places of open connections: taken at accept, given back when the connection has ended.
struct TKovaTcpServer::Admission {
    // The new connection's ticket; null, logged the first time for each limit, when the source or the server
    // is at its limit (with authentication required: when no stranger could be closed to make room).
    static std::shared_ptr<Ticket> take(TKovaTcpServer& server, const std::string& source)
    {
        Private& d = *server.d_;
        std::unique_ptr<TBeastTcpClient> evicted;
        std::shared_ptr<Ticket> ticket;
        {
            std::lock_guard<NVServerClientList> listLock(server.clients_);
            std::lock_guard<std::mutex> lock(d.admissionMutex);
            if (!d.authenticationRequired) {
                if (d.open >= d.totalLimit) {
                    logOnce(d.totalLogged, d.totalLimit, "connections in total", source,
                            "further connections are closed");
                    return nullptr;
                }
                const auto found = d.perSource.find(source);
                if (found != d.perSource.end() && found->second >= d.perAddressLimit) {
                    logOnce(d.perAddressLogged, d.perAddressLimit, "connections from one address", source,
                            "further connections are closed");
                    return nullptr;
                }
                ++d.perSource[source];
                ++d.open;
                ticket = std::make_shared<Ticket>(d.executor, source);
                ticket->authenticated = true;
                return ticket;
            }
            // A stranger beyond a limit takes the place of the oldest stranger of its address, or of the
            // address holding the most strangers, so that a flood from one address pushes out its own.
            std::string victimSource;
            const auto found = d.strangersPerSource.find(source);
            const bool addressFull =
                found != d.strangersPerSource.end() && found->second >= d.rules.strangersPerAddress;
            const bool allFull = d.strangers.size() >= d.rules.strangers;
            if (addressFull) {
                logOnce(d.strangersPerAddressLogged, d.rules.strangersPerAddress,
                        "unauthenticated connections from one address", source, "the oldest is closed to make room");
                victimSource = source;
            } else if (allFull) {
                logOnce(d.strangersLogged, d.rules.strangers, "unauthenticated connections in total", source,
                        "the oldest of the address holding the most is closed to make room");
                std::size_t most = 0;
                for (const auto& [each, count] : d.strangersPerSource) {
                    if (count > most) {
                        most = count;
                        victimSource = each;
                    }
                }
            }
            if (addressFull || allFull) {
                evicted = takeOldestStranger(server, victimSource);
                if (!evicted) {
                    return nullptr;
                }
            }
            ++d.strangersPerSource[source];
            ticket = std::make_shared<Ticket>(d.executor, source);
            d.strangers.push_back(ticket);
            ticket->deadline.expires_after(d.rules.deadline);
            ticket->deadline.async_wait([&server, ticket](const boost::system::error_code& error) {
                if (!error) {
                    expire(server, ticket);
                }
            });
        }
        if (evicted) {
            logger::Logger::instance().debugf("TKovaTcpServer: an unauthenticated connection from %s is closed to "
                                              "make room",
                                              evicted->host().c_str());
            evicted->abort();
            TBeastTcpClient::deleteLater(std::move(evicted), d.executor);
        }
        return ticket;
    }

    // Under the list's lock and admissionMutex: the oldest listed stranger of the source, taken out of the
    // list with its place given back; null when none is listed.
    static std::unique_ptr<TBeastTcpClient> takeOldestStranger(TKovaTcpServer& server, const std::string& source)
    {
        Private& d = *server.d_;
        auto& list = server.clients_.value;
        for (const std::shared_ptr<Ticket>& stranger : d.strangers) {
            if (stranger->source != source || stranger->client == nullptr) {
                continue;
            }
            const auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<TBeastTcpClient>& entry) {
                return entry.get() == stranger->client;
            });
            if (it == list.end()) {
                continue;
            }
            std::unique_ptr<TBeastTcpClient> taken = std::move(*it);
            list.erase(it);
            // A copy: releasing erases the list entry the loop holds.
            const std::shared_ptr<Ticket> victim = stranger;
            releaseLocked(d, *victim);
            return taken;
        }
        return nullptr;
    }

    // The deadline of a stranger: one that has not authenticated by then is closed.
    static void expire(TKovaTcpServer& server, const std::shared_ptr<Ticket>& ticket)
    {
        Private& d = *server.d_;
        std::unique_ptr<TBeastTcpClient> expired;
        {
            std::lock_guard<NVServerClientList> listLock(server.clients_);
            std::lock_guard<std::mutex> lock(d.admissionMutex);
            if (ticket->released || ticket->authenticated || ticket->client == nullptr) {
                return;
            }
            auto& list = server.clients_.value;
            const auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<TBeastTcpClient>& entry) {
                return entry.get() == ticket->client;
            });
            // Not listed: refused by the owner or ended, and closed on that way.
            if (it == list.end()) {
                return;
            }
            expired = std::move(*it);
            list.erase(it);
            releaseLocked(d, *ticket);
        }
        logger::Logger::instance().infof("TKovaTcpServer: a connection from %s has not authenticated within %lld ms "
                                         "and is closed",
                                         expired->host().c_str(), static_cast<long long>(d.rules.deadline.count()));
        expired->abort();
        TBeastTcpClient::deleteLater(std::move(expired), d.executor);
    }

    // Under admissionMutex: the idle check of an authenticated connection, due when it may have been idle
    // for the whole time-out.
    static void watchLocked(TKovaTcpServer& server, const std::shared_ptr<Ticket>& ticket,
                            std::chrono::steady_clock::duration after)
    {
        ticket->deadline.expires_after(after);
        ticket->deadline.async_wait([&server, ticket](const boost::system::error_code& error) {
            if (!error) {
                checkIdle(server, ticket);
            }
        });
    }

    static void checkIdle(TKovaTcpServer& server, const std::shared_ptr<Ticket>& ticket)
    {
        Private& d = *server.d_;
        std::unique_ptr<TBeastTcpClient> idle;
        {
            std::lock_guard<NVServerClientList> listLock(server.clients_);
            std::lock_guard<std::mutex> lock(d.admissionMutex);
            if (ticket->released || !ticket->authenticated || ticket->client == nullptr) {
                return;
            }
            // Not listed: closed on another way, or the server stops (and is not to be kept waiting).
            auto& list = server.clients_.value;
            const auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<TBeastTcpClient>& entry) {
                return entry.get() == ticket->client;
            });
            if (it == list.end()) {
                return;
            }
            const auto timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(d.rules.idleTimeout);
            const auto since =
                std::chrono::steady_clock::now() -
                std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticket->lastPacket.load()));
            if (ticket->handlingPacket || since < timeout) {
                watchLocked(server, ticket, ticket->handlingPacket ? timeout : timeout - since);
                return;
            }
            idle = std::move(*it);
            list.erase(it);
            releaseLocked(d, *ticket);
        }
        logger::Logger::instance().infof("TKovaTcpServer: a connection from %s sent nothing for %lld ms and is closed",
                                         idle->host().c_str(), static_cast<long long>(d.rules.idleTimeout.count()));
        idle->abort();
        TBeastTcpClient::deleteLater(std::move(idle), d.executor);
    }

    static void logOnce(bool& logged, std::size_t limit, const char* kind, const std::string& source,
                        const char* consequence)
    {
        if (logged) {
            return;
        }
        logged = true;
        logger::Logger::instance().warningf("TKovaTcpServer: the limit of %zu %s is reached (%s); %s", limit, kind,
                                            source.c_str(), consequence);
    }

    // Under admissionMutex: the place goes back to its count, once.
    static void releaseLocked(Private& d, Ticket& ticket)
    {
        if (ticket.released) {
            return;
        }
        ticket.released = true;
        if (ticket.authenticated) {
            ticket.deadline.cancel();
            d.watched.remove_if([&ticket](const std::shared_ptr<Ticket>& each) { return each.get() == &ticket; });
            const auto found = d.perSource.find(ticket.source);
            if (found != d.perSource.end() && --found->second == 0) {
                d.perSource.erase(found);
            }
            --d.open;
            return;
        }
        ticket.deadline.cancel();
        const auto found = d.strangersPerSource.find(ticket.source);
        if (found != d.strangersPerSource.end() && --found->second == 0) {
            d.strangersPerSource.erase(found);
        }
        d.strangers.remove_if([&ticket](const std::shared_ptr<Ticket>& each) { return each.get() == &ticket; });
    }

    static void giveBack(Private& d, Ticket& ticket)
    {
        std::lock_guard<std::mutex> lock(d.admissionMutex);
        releaseLocked(d, ticket);
    }

    // A stranger becomes an authenticated connection, within the authenticated limits.
    static bool authenticate(TKovaTcpServer& server, TBeastTcpClient* client)
    {
        Private& d = *server.d_;
        std::lock_guard<std::mutex> lock(d.admissionMutex);
        if (!d.authenticationRequired) {
            return false;
        }
        const auto it = std::find_if(d.strangers.begin(), d.strangers.end(),
                                     [client](const std::shared_ptr<Ticket>& each) { return each->client == client; });
        if (it == d.strangers.end()) {
            return false;
        }
        const std::shared_ptr<Ticket> ticket = *it;
        if (d.open >= d.totalLimit) {
            logOnce(d.totalLogged, d.totalLimit, "authenticated connections in total", ticket->source,
                    "further ones are closed");
            return false;
        }
        const auto found = d.perSource.find(ticket->source);
        if (found != d.perSource.end() && found->second >= d.perAddressLimit) {
            logOnce(d.perAddressLogged, d.perAddressLimit, "authenticated connections from one address", ticket->source,
                    "further ones are closed");
            return false;
        }
        releaseLocked(d, *ticket);
        ticket->released = false;
        ticket->authenticated = true;
        ++d.perSource[ticket->source];
        ++d.open;
        if (d.rules.idleTimeout.count() > 0) {
            ticket->lastPacket = std::chrono::steady_clock::now().time_since_epoch().count();
            d.watched.push_back(ticket);
            watchLocked(server, ticket, d.rules.idleTimeout);
        }
        return true;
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
    if (server.admissionFilter && !server.admissionFilter(source)) {
        return;  // closed as the socket goes
    }
    const std::shared_ptr<Ticket> ticket = Admission::take(server, source);
    if (!ticket) {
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
        Admission::giveBack(*server.d_, *ticket);
        logger.debugf("%s Exception: %s", "createSession", exception.what());
        return;
    }
    TBeastTcpClient* raw = client.get();
    client->setId(number);
    client->setSendQueueLimit(kClientWriteQueueLimit);
    {
        std::lock_guard<std::mutex> lock(server.d_->admissionMutex);
        client->setSendQueueBytes(server.d_->writeQueueBytes, server.d_->writeStall);
        ticket->client = raw;
        if (server.d_->authenticationRequired) {
            client->setMaxPacketSize(server.d_->rules.packetLimitBefore);
        } else {
            client->setAuthenticated(true);
        }
    }
    client->setPacketCallback([&server, raw, ticket](TNVPacket* packet) {
        ticket->handlingPacket = true;
        logger::guardedCall("TKovaTcpServer packet callback", [&] {
            if (server.packetCallback) {
                server.packetCallback(raw, packet);
            }
        });
        ticket->lastPacket = std::chrono::steady_clock::now().time_since_epoch().count();
        ticket->handlingPacket = false;
    });
    client->setDataCallback([&server](const char* data, int length) {
        if (server.dataCallback) {
            server.dataCallback(data, length);
        }
    });
    // Set under the list's lock when the connection has ended, so that a connection that ends before it
    // is listed is never listed.
    auto ended = std::make_shared<bool>(false);
    client->setConnectionCallback([&server, raw, ended, ticket, name](bool connected) {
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
        Admission::giveBack(*server.d_, *ticket);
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

void TKovaTcpServer::setWriteQueueBytes(std::size_t bytes, std::chrono::milliseconds stallTimeout)
{
    std::lock_guard<std::mutex> lock(d_->admissionMutex);
    d_->writeQueueBytes = bytes;
    d_->writeStall = stallTimeout;
}

void TKovaTcpServer::requireAuthentication(const AuthenticationRules& rules)
{
    std::lock_guard<std::mutex> lock(d_->admissionMutex);
    d_->authenticationRequired = true;
    d_->rules = rules;
    d_->rules.strangersPerAddress = std::max<std::size_t>(rules.strangersPerAddress, 1);
    d_->rules.strangers = std::max<std::size_t>(rules.strangers, 1);
}

bool TKovaTcpServer::markAuthenticated(TBeastTcpClient* client)
{
    if (client == nullptr || !Admission::authenticate(*this, client)) {
        return false;
    }
    client->setMaxPacketSize(d_->rules.packetLimitAfter);
    client->setAuthenticated(true);
    return true;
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
    {
        // The strangers' deadlines end now, so that the pool is not kept waiting for them.
        // Their timers go before the pool's context does.
        std::list<std::shared_ptr<Ticket>> strangers;
        std::lock_guard<std::mutex> lock(d_->admissionMutex);
        for (const std::shared_ptr<Ticket>& stranger : d_->strangers) {
            stranger->deadline.cancel();
        }
        strangers.swap(d_->strangers);
        for (const std::shared_ptr<Ticket>& member : d_->watched) {
            member->deadline.cancel();
        }
        d_->watched.clear();
    }
    // The pool runs everything queued (the deletions and, through them, every session's teardown) before
    // its threads are joined.
    d_->threadPool.reset();
}

void TKovaTcpServer::removeClient(TBeastTcpClient* client)
{
    std::lock_guard<NVServerClientList> lock(clients_);
    auto& list = clients_.value;
    auto it = std::find_if(list.begin(), list.end(),
                           [client](const std::unique_ptr<TBeastTcpClient>& entry) { return entry.get() == client; });
    if (it == list.end()) {
        return;
    }
    std::unique_ptr<TBeastTcpClient> taken = std::move(*it);
    list.erase(it);
    // Handed to the pool before the list's lock is let go: Stop, which takes the list under that lock, either
    // finds the client still listed or finds its deletion already counted as the pool's work, so the pool
    // is not joined and destroyed while a worker (a packet callback) is still on its way to post the
    // deletion. This may run inside the client's own teardown: the deletion waits for that teardown to end,
    // without holding this thread; deleteLater only posts.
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
    if (clientId != -1) {
        std::lock_guard<NVServerClientList> lock(clients_);
        for (const std::unique_ptr<TBeastTcpClient>& client : clients_.value) {
            if (client->id() == clientId) {
                SendPacketTo(client.get(), packet);
                break;
            }
        }
        return;
    }
    if (packet == nullptr || packet->stream() == nullptr) {
        return;
    }
    // Serialized once: every connection's queue holds these bytes, none a copy of its own.
    packet->finish();
    const char* memory = packet->stream()->memory();
    const auto bytes =
        std::make_shared<const std::vector<char>>(memory, memory + static_cast<std::size_t>(packet->stream()->size()));
    std::vector<std::shared_ptr<tcp::server::ISession>> toWrite;
    {
        std::lock_guard<NVServerClientList> lock(clients_);
        toWrite.reserve(clients_.value.size());
        for (const std::unique_ptr<TBeastTcpClient>& client : clients_.value) {
            // The flag is set for every connection of a server that requires no authentication.
            if (client->authenticated()) {
                if (auto session = client->queueShared(bytes, false)) {
                    toWrite.push_back(std::move(session));
                }
            }
        }
    }
    if (toWrite.empty()) {
        return;
    }
    // One step starts every session's write-out, each in turn on the thread it woke: a step per session
    // would wake a pool thread per session (and the threads woken wake others while steps are queued).
    boost::asio::post(d_->executor, [sessions = std::move(toWrite)] {
        for (const std::shared_ptr<tcp::server::ISession>& session : sessions) {
            // Each on its own: a session left without its drain would never write again.
            logger::guardedCall("TKovaTcpServer broadcast", [&session] { session->writeQueued(); });
        }
    });
}

}  // namespace vms_common::network
