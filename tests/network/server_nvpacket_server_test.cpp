// The NVPacket listening server against TLS peers on 127.0.0.1 and a local socket, with a throw-away
// certificate: packet fan-out with golden bytes, numbering, refusal, teardown order, the write-queue
// limit, Init failures, and openssl s_client as a real peer.
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/server/server_nvpacket_server.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/network/server_test_support.h"

#include <boost/asio/error.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vms_common::network;
namespace golden = vexor::test::golden;
using vexor::test::PlainTcpPeer;
using vexor::test::ServerCertificates;
using vexor::test::TempDir;
using vexor::test::TlsLocalPeer;
using vexor::test::TlsTcpPeer;
using vexor::test::Waiter;
using vexor::test::WaitingLogCapture;
using namespace std::chrono_literals;

// Everything the server reported to its owner, in order.
struct NvServerEvents {
    struct Event {
        TBeastTcpClient* client;
        std::string kind;  // "connected", "disconnected", "packet"
        std::vector<uint8_t> bytes;
    };

    Waiter waiter;
    std::vector<Event> events;
    std::function<bool(TBeastTcpClient*)> decide = [](TBeastTcpClient*) { return true; };
    std::function<void(TBeastTcpClient*, TNVPacket*)> onPacket;

    void install(TKovaTcpServer& server)
    {
        server.connectionCallback = [this](TBeastTcpClient* client, bool connected) {
            const bool keep = connected ? decide(client) : false;
            add({client, connected ? "connected" : "disconnected", {}});
            return keep;
        };
        server.packetCallback = [this](TBeastTcpClient* client, TNVPacket* packet) {
            if (onPacket) {
                onPacket(client, packet);
            }
            add({client, "packet", golden::bytesOf(*packet)});
        };
    }
    void add(Event event)
    {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            events.push_back(std::move(event));
        }
        waiter.notify();
    }
    size_t countLocked(const std::string& kind) const
    {
        return static_cast<size_t>(
            std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; }));
    }
    bool waitCount(const std::string& kind, size_t count, std::chrono::milliseconds timeout = 5s)
    {
        return waiter.waitFor(timeout, [&] { return countLocked(kind) >= count; });
    }
    std::vector<Event> all()
    {
        std::lock_guard<std::mutex> lock(waiter.mutex());
        return events;
    }
    // What was reported of the n-th connected client (0-based), from its "connected" on. A deleted
    // client's address may come back for a later one, whose own "connected" ends the run.
    std::vector<std::string> kindsOf(size_t n)
    {
        std::lock_guard<std::mutex> lock(waiter.mutex());
        std::vector<std::string> kinds;
        TBeastTcpClient* client = nullptr;
        for (const Event& e : events) {
            if (client == nullptr) {
                if (e.kind == "connected" && n-- == 0) {
                    client = e.client;
                    kinds.push_back(e.kind);
                }
            } else if (e.client == client) {
                if (e.kind == "connected") {
                    break;
                }
                kinds.push_back(e.kind);
            }
        }
        return kinds;
    }
    // The client of the n-th "connected" event (0-based).
    TBeastTcpClient* connected(size_t n)
    {
        std::lock_guard<std::mutex> lock(waiter.mutex());
        for (const Event& e : events) {
            if (e.kind == "connected" && n-- == 0) {
                return e.client;
            }
        }
        return nullptr;
    }
};

class NvServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!certificates_.make()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "openssl is needed";
            }
            GTEST_SKIP() << "openssl not installed";
        }
        port_ = vexor::test::freeLoopbackPort();
        server_ = std::make_unique<TKovaTcpServer>(port_, 4);
        events_.install(*server_);
    }
    void TearDown() override
    {
        if (server_) {
            server_->Stop();
        }
    }

    bool init(const std::string& localPath = "")
    {
        if (!server_->Init(certificates_.folder(), localPath)) {
            return false;
        }
        // The probe of the port is a connection too: wait until the server is done with it. It leaves
        // the list just after its (client, false), and then its place is given back ("ended").
        return vexor::test::waitForListening(port_, 5s) && events_.waitCount("disconnected", 1) &&
               log_.waitFor(", number of clients", 5s) && log_.waitFor("(127.0.0.1) ended", 5s);
    }
    // The log line that tells the n-th connection (counting from 1 over the test) has been listed.
    bool waitListed(size_t count) { return log_.waitFor(", number of clients", 5s, count); }

    WaitingLogCapture log_;
    ServerCertificates certificates_;
    boost::asio::ssl::context clientContext_{boost::asio::ssl::context::tls_client};
    uint16_t port_ = 0;
    NvServerEvents events_;
    std::unique_ptr<TKovaTcpServer> server_;
};

class NvServer : public NvServerFixture {
protected:
    void SetUp() override
    {
        NvServerFixture::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            clientContext_ = vexor::test::testClientContext(certificates_.caFile());
        }
    }
};

// ---- Sending --------------------------------------------------------------------------------------

TEST_F(NvServer, SendPacketToEveryClientDeliversTheWorkedExampleToEach)
{
    ASSERT_TRUE(init());
    std::vector<std::unique_ptr<TlsTcpPeer>> peers;
    for (size_t i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<TlsTcpPeer>(clientContext_, port_));
        ASSERT_TRUE(peers.back()->handshaken()) << peers.back()->error().message();
        ASSERT_TRUE(waitListed(i + 2));  // the probe of init() counted as the first line
    }
    TNVPacket packet = vexor::test::workedExamplePacket();
    server_->SendPacket(-1, &packet);
    for (auto& peer : peers) {
        EXPECT_EQ(peer->readPacket(), golden::kWorkedExample);
    }
    EXPECT_EQ(golden::bytesOf(packet), golden::kWorkedExample) << "the packet changed";

    // An id nobody has sends nothing: each peer's next packet is the one sent to all afterwards.
    TNVPacket lost = vexor::test::markerPacket(0x40030001, "lost");
    server_->SendPacket(987654, &lost);
    TNVPacket next = vexor::test::markerPacket(0x40030002, "next");
    server_->SendPacket(-1, &next);
    for (auto& peer : peers) {
        EXPECT_EQ(peer->readPacket(), golden::bytesOf(next));
    }
}

// The i-th packet of a sequence: its index in the text, with a body of its own size.
TNVPacket nvServerSequencePacket(int i)
{
    return vexor::test::markerPacket(0x40030013, std::to_string(i) + std::string(100 + (i * 7919) % 60000, 'q'));
}

// Packets sent to all and packets sent to one connection leave each connection in the order they were sent,
// whole: the shared bytes of a broadcast join each queue where the broadcast was called.
TEST_F(NvServer, BroadcastsAndOwnPacketsArriveWholeAndInOrderAtEachPeer)
{
    ASSERT_TRUE(init());
    std::vector<std::unique_ptr<TlsTcpPeer>> peers;
    std::vector<TBeastTcpClient*> clients;
    for (size_t i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<TlsTcpPeer>(clientContext_, port_));
        ASSERT_TRUE(peers.back()->handshaken()) << peers.back()->error().message();
        ASSERT_TRUE(waitListed(i + 2));
        clients.push_back(events_.connected(i + 1));
    }
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        TNVPacket packet = nvServerSequencePacket(i);
        if (i % 3 == 0) {
            for (TBeastTcpClient* client : clients) {
                ASSERT_TRUE(TKovaTcpServer::SendPacketTo(client, &packet));
            }
        } else {
            server_->SendPacket(-1, &packet);
        }
    }
    for (size_t p = 0; p < peers.size(); ++p) {
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(peers[p]->readPacket(), golden::bytesOf(nvServerSequencePacket(i)))
                << "peer " << p << ", packet " << i;
        }
    }
}

// A peer that stops reading for a while holds up nobody else's broadcasts and still gets every one of them
// in order later (below the queue limit nothing is dropped); a peer that closes in the middle of them
// leaves the others' sequences whole.
TEST_F(NvServer, ABroadcastReachesEveryPeerWholeBesideASlowOneAndOneThatCloses)
{
    ASSERT_TRUE(init());
    std::vector<std::unique_ptr<TlsTcpPeer>> peers;
    for (size_t i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<TlsTcpPeer>(clientContext_, port_));
        ASSERT_TRUE(peers.back()->handshaken()) << peers.back()->error().message();
        ASSERT_TRUE(waitListed(i + 2));
    }
    TlsTcpPeer& reading = *peers[0];
    TlsTcpPeer& slow = *peers[1];
    // More than the slow peer's socket buffers take, fewer blocks and bytes than the queue's limits.
    int count = 0;
    for (std::size_t bytes = 0; bytes < TKovaTcpServer::kClientWriteQueueBytes * 3 / 4; ++count) {
        bytes += golden::bytesOf(nvServerSequencePacket(count)).size();
    }
    ASSERT_GT(count, 300);
    ASSERT_LT(count, static_cast<int>(TKovaTcpServer::kClientWriteQueueLimit));
    for (int i = 0; i < count; ++i) {
        TNVPacket packet = nvServerSequencePacket(i);
        server_->SendPacket(-1, &packet);
        if (i == 10) {
            for (int j = 0; j <= 10; ++j) {
                ASSERT_EQ(peers[2]->readPacket(), golden::bytesOf(nvServerSequencePacket(j))) << j;
            }
            peers[2].reset();
        }
    }
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(reading.readPacket(), golden::bytesOf(nvServerSequencePacket(i))) << "packet " << i;
    }
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(slow.readPacket(), golden::bytesOf(nvServerSequencePacket(i))) << "slow peer, packet " << i;
    }
    TNVPacket after = vexor::test::markerPacket(0x40030014, "after");
    server_->SendPacket(-1, &after);
    EXPECT_EQ(reading.readPacket(), golden::bytesOf(after));
    EXPECT_EQ(slow.readPacket(), golden::bytesOf(after));
}

TEST_F(NvServer, SendPacketToOneIdReachesTheFirstListedOnly)
{
    TempDir dir;
    const std::string path = dir.file("api.sock");
    ASSERT_TRUE(init(path));
    ASSERT_TRUE(vexor::test::pollUntil([&] { return std::filesystem::exists(path); }, 5s));
    // The two kinds count on their own, process-wide: bring both counts to the same next number.
    size_t listed = 1;
    auto nextId = [&](bool local) {
        std::unique_ptr<TlsTcpPeer> tcp;
        std::unique_ptr<TlsLocalPeer> unix;
        if (local) {
            unix = std::make_unique<TlsLocalPeer>(clientContext_, path);
        } else {
            tcp = std::make_unique<TlsTcpPeer>(clientContext_, port_);
        }
        EXPECT_TRUE(waitListed(++listed));
        return events_.connected(listed - 1)->id();
    };
    int tcpId = nextId(false);
    int localId = nextId(true);
    while (tcpId < localId) {
        tcpId = nextId(false);
    }
    while (localId < tcpId) {
        localId = nextId(true);
    }
    const int sharedId = tcpId + 1;
    ASSERT_EQ(localId + 1, sharedId);
    TlsTcpPeer tcp(clientContext_, port_);
    ASSERT_TRUE(waitListed(++listed));
    TlsLocalPeer local(clientContext_, path);
    ASSERT_TRUE(local.handshaken());
    ASSERT_TRUE(waitListed(++listed));
    ASSERT_EQ(events_.connected(listed - 2)->id(), sharedId);
    ASSERT_EQ(events_.connected(listed - 1)->id(), sharedId);

    TNVPacket only = vexor::test::markerPacket(0x40030003, "first listed");
    server_->SendPacket(sharedId, &only);
    TNVPacket all = vexor::test::markerPacket(0x40030004, "everyone");
    server_->SendPacket(-1, &all);
    EXPECT_EQ(tcp.readPacket(), golden::bytesOf(only));
    EXPECT_EQ(tcp.readPacket(), golden::bytesOf(all));
    EXPECT_EQ(local.readPacket(), golden::bytesOf(all));
}

// Init may return before the socket listens; once the server says it listens, a first connection is
// taken, with no probe ahead of it. Before Init and after Stop it listens nowhere.
TEST_F(NvServer, AConnectionRightAfterTheServerSaysItListensIsTaken)
{
    EXPECT_FALSE(server_->isListening());
    ASSERT_TRUE(server_->Init(certificates_.folder(), ""));
    ASSERT_TRUE(vexor::test::pollUntil([&] { return server_->isListening(); }, 5s));
    TlsTcpPeer first(clientContext_, port_);
    ASSERT_TRUE(first.handshaken()) << first.error().message();
    ASSERT_TRUE(events_.waitCount("connected", 1));
    server_->Stop();
    EXPECT_FALSE(server_->isListening());
}

TEST_F(NvServer, ConnectionsAreNamedAndNumberedPerSocketKind)
{
    TempDir dir;
    const std::string path = dir.file("api.sock");
    ASSERT_TRUE(init(path));
    ASSERT_TRUE(vexor::test::pollUntil([&] { return std::filesystem::exists(path); }, 5s));
    TlsTcpPeer a(clientContext_, port_);
    ASSERT_TRUE(waitListed(2));
    TlsTcpPeer b(clientContext_, port_);
    ASSERT_TRUE(waitListed(3));
    TlsLocalPeer c(clientContext_, path);
    ASSERT_TRUE(waitListed(4));
    TBeastTcpClient* first = events_.connected(1);
    TBeastTcpClient* second = events_.connected(2);
    TBeastTcpClient* local = events_.connected(3);
    EXPECT_EQ(second->id(), first->id() + 1);
    EXPECT_EQ(first->host(), "127.0.0.1");
    EXPECT_EQ(first->port(), port_);
    EXPECT_TRUE(first->isTls());
    EXPECT_FALSE(first->isLocal());
    EXPECT_EQ(local->host(), path);
    EXPECT_EQ(local->port(), 0);
    EXPECT_TRUE(local->isLocal());
    const std::string tcpName = "Monitor " + std::to_string(second->id()) + "(127.0.0.1)";
    const std::string localName = "Monitor " + std::to_string(local->id()) + "(" + path + ")";
    EXPECT_TRUE(log_.contains(tcpName + " created, number of clients 2"));
    EXPECT_TRUE(log_.contains(localName + " created, number of clients 3"));
    EXPECT_TRUE(log_.contains("SSLSession 127.0.0.1:" + std::to_string(port_) + " created"));
    EXPECT_TRUE(log_.contains("SSLSession " + path + " created"));
}

TEST_F(NvServer, PacketsOfEveryConnectionReachThePacketCallback)
{
    ASSERT_TRUE(init());
    TlsTcpPeer peer(clientContext_, port_);
    ASSERT_TRUE(waitListed(2));
    ASSERT_TRUE(peer.write(golden::kWorkedExample));
    ASSERT_TRUE(peer.write(golden::kClientInformation));
    ASSERT_TRUE(events_.waitCount("packet", 2));
    const auto all = events_.all();
    std::vector<std::vector<uint8_t>> packets;
    for (const auto& e : all) {
        if (e.kind == "packet") {
            EXPECT_EQ(e.client, events_.connected(1));
            packets.push_back(e.bytes);
        }
    }
    EXPECT_EQ(packets, (std::vector<std::vector<uint8_t>>{golden::kWorkedExample, golden::kClientInformation}));
}

// ---- Ending and teardown --------------------------------------------------------------------------

TEST_F(NvServer, DisconnectIsReportedOnlyAfterThePacketsInFlightAndNothingAfter)
{
    ASSERT_TRUE(init());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> delivered{0};
    events_.onPacket = [&](TBeastTcpClient*, TNVPacket*) {
        if (delivered++ == 0) {
            released.wait();  // the worker holds the parser while a packet is being delivered
        }
    };
    {
        TlsTcpPeer peer(clientContext_, port_);
        ASSERT_TRUE(waitListed(2));
        ASSERT_TRUE(peer.write(golden::kWorkedExample));
        ASSERT_TRUE(peer.write(golden::kClientInformation));
        ASSERT_TRUE(vexor::test::pollUntil([&] { return delivered.load() == 1; }, 5s));
    }
    // The session has ended on the pool; its deletion step waits for the parser without a thread.
    ASSERT_TRUE(log_.waitFor("SSLSession 127.0.0.1:" + std::to_string(port_) + " read error", 5s));
    EXPECT_FALSE(events_.waitCount("disconnected", 2, 300ms)) << "told before the parser was let go";
    release.set_value();
    ASSERT_TRUE(events_.waitCount("disconnected", 2));
    EXPECT_EQ(events_.kindsOf(1), (std::vector<std::string>{"connected", "packet", "packet", "disconnected"}));
}

TEST_F(NvServer, ConnectionsThatEndAtOnceAreReportedStartedThenEndedAndNeverListed)
{
    // Ending connections may overlap beyond the limit of one address: not what is checked here.
    server_->setConnectionLimits(1000, 1000);
    ASSERT_TRUE(init());
    for (int i = 0; i < 50; ++i) {
        PlainTcpPeer peer(port_);
        ASSERT_TRUE(peer.connected());
    }
    ASSERT_TRUE(events_.waitCount("disconnected", 51, 10s));
    // Addresses of deleted clients come back for new ones: follow which are open, in event order.
    std::set<TBeastTcpClient*> open;
    for (const auto& e : events_.all()) {
        if (e.kind == "connected") {
            EXPECT_TRUE(open.insert(e.client).second) << "started twice";
        } else if (e.kind == "disconnected") {
            EXPECT_EQ(open.erase(e.client), 1u) << "ended before it started";
        }
    }
    EXPECT_TRUE(open.empty());
    // A client leaves the list just after its (client, false), and then it has ended.
    ASSERT_TRUE(log_.waitFor("(127.0.0.1) ended", 10s, 51));
    // None of them stayed in the list: the next client is the only one.
    TlsTcpPeer next(clientContext_, port_);
    ASSERT_TRUE(next.handshaken());
    ASSERT_TRUE(events_.waitCount("connected", 52));
    const std::string name = "Monitor " + std::to_string(events_.connected(51)->id()) + "(127.0.0.1)";
    EXPECT_TRUE(log_.waitFor(name + " created, number of clients 1", 5s));
}

TEST_F(NvServer, StopWithOpenConnectionsDeletesEveryClientFirst)
{
    ASSERT_TRUE(init());
    std::vector<std::weak_ptr<void>> contexts;
    std::mutex contextsMutex;
    events_.decide = [&](TBeastTcpClient* client) {
        auto context = std::make_shared<int>(1);
        std::lock_guard<std::mutex> lock(contextsMutex);
        contexts.push_back(context);
        client->setContext(context);
        return true;
    };
    std::vector<std::thread> readers;
    std::vector<std::unique_ptr<TlsTcpPeer>> peers;
    for (size_t i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<TlsTcpPeer>(clientContext_, port_));
        ASSERT_TRUE(waitListed(i + 2));
    }
    // Each peer answers the server's close_notify, so the TLS shutdowns end at once.
    std::atomic<int> ended{0};
    for (auto& peer : peers) {
        readers.emplace_back([&ended, p = peer.get()] {
            p->read(1, 10s);
            boost::system::error_code error;
            p->stream().shutdown(error);
            ++ended;
        });
    }
    server_->Stop();
    {
        std::lock_guard<std::mutex> lock(contextsMutex);
        ASSERT_EQ(contexts.size(), 3u);
        for (const auto& context : contexts) {
            EXPECT_TRUE(context.expired()) << "a client outlived Stop";
        }
    }
    EXPECT_TRUE(events_.waitCount("disconnected", 4, 0ms));
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(ended.load(), 3);
    // Nothing is accepted any more.
    PlainTcpPeer late(port_);
    EXPECT_FALSE(late.connected());
    server_->Stop();
}

TEST_F(NvServer, AnOwnerCallbackThatThrowsStillLetsTheClientGo)
{
    ASSERT_TRUE(init());
    std::weak_ptr<void> context;
    events_.decide = [&](TBeastTcpClient* client) {
        auto owned = std::make_shared<int>(2);
        context = owned;
        client->setContext(owned);
        return true;
    };
    server_->connectionCallback = [inner = server_->connectionCallback](TBeastTcpClient* client, bool connected) {
        const bool kept = inner(client, connected);
        if (!connected) {
            throw std::runtime_error("owner broke");
        }
        return kept;
    };
    {
        TlsTcpPeer peer(clientContext_, port_);
        ASSERT_TRUE(waitListed(2));
    }
    ASSERT_TRUE(events_.waitCount("disconnected", 2));
    EXPECT_TRUE(vexor::test::pollUntil([&] { return context.expired(); }, 5s)) << "the client was never deleted";
    EXPECT_TRUE(log_.contains("TKovaTcpServer connection callback failed with exception: owner broke"));
}

TEST_F(NvServer, RefusedConnectionIsHeldOneSecondThenClosed)
{
    ASSERT_TRUE(init());
    events_.decide = [](TBeastTcpClient*) { return false; };
    // Taken before connecting: the server's hold may start before our side of the handshake returns.
    const auto connectedAt = std::chrono::steady_clock::now();
    TlsTcpPeer peer(clientContext_, port_);
    ASSERT_TRUE(peer.handshaken());
    ASSERT_TRUE(waitListed(2));
    // Refused, so never listed.
    const std::vector<std::string> lines = log_.lines();
    std::vector<std::string> created;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(created),
                 [](const std::string& line) { return line.find(" created, number of clients") != std::string::npos; });
    ASSERT_EQ(created.size(), 2u);
    EXPECT_NE(created[1].find(" created, number of clients 0"), std::string::npos) << created[1];
    EXPECT_TRUE(peer.read(1, 5s).empty());
    EXPECT_EQ(peer.lastError(), boost::asio::error::eof);
    EXPECT_GE(std::chrono::steady_clock::now() - connectedAt, 900ms);
    boost::system::error_code error;
    peer.stream().shutdown(error);
    ASSERT_TRUE(events_.waitCount("disconnected", 2));
}

TEST_F(NvServer, RefusalsDoNotStarveAConnectedClient)
{
    // The owner's refusals are what is checked, not the server's own limits.
    server_->setConnectionLimits(1000, 1000);
    ASSERT_TRUE(init());
    std::atomic<bool> refuseAll{false};
    events_.decide = [&](TBeastTcpClient*) { return !refuseAll.load(); };
    events_.onPacket = [](TBeastTcpClient* client, TNVPacket* packet) {
        TNVPacket reply = vexor::test::markerPacket(0x40030005, "pong");
        TKovaTcpServer::SendPacketTo(client, &reply);
        (void)packet;
    };
    TlsTcpPeer good(clientContext_, port_);
    ASSERT_TRUE(waitListed(2));
    refuseAll = true;

    // 200 connections that the owner refuses, opened within a second by another thread.
    std::vector<int> refused;
    std::thread burst([&] {
        for (int i = 0; i < 200; ++i) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port_);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
                refused.push_back(fd);
            } else {
                ::close(fd);
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    auto slowest = std::chrono::steady_clock::duration::zero();
    int answered = 0;
    while (std::chrono::steady_clock::now() - start < 2500ms) {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(good.write(golden::kWorkedExample));
        if (good.readPacket(2s).empty()) {
            break;
        }
        ++answered;
        slowest = std::max(slowest, std::chrono::steady_clock::now() - sent);
    }
    burst.join();
    const auto burstTime = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(refused.size(), 200u);
    EXPECT_GE(answered, 10);
    EXPECT_LT(slowest, 800ms) << "the good client waited for the refusals";
    // Every refused connection is dropped after its second and deleted.
    EXPECT_LT(burstTime, 5s);
    EXPECT_TRUE(events_.waitCount("disconnected", 201, 20s));
    for (int fd : refused) {
        ::close(fd);
    }
}

// ---- Peers that connect and show nothing ---------------------------------------------------------

// This process's thread count and resident memory, as /proc tells them.
struct NvServerProcessFigures {
    long threads = 0;
    long rssKb = 0;
};

NvServerProcessFigures nvServerProcessFigures()
{
    NvServerProcessFigures figures;
    std::istringstream status(vexor::test::readFile("/proc/self/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            figures.threads = std::atol(line.c_str() + 8);
        } else if (line.rfind("VmRSS:", 0) == 0) {
            figures.rssKb = std::atol(line.c_str() + 6);
        }
    }
    return figures;
}

// Connections to 127.0.0.1:port that send nothing, as fast as they go.
std::vector<int> nvServerIdleConnects(uint16_t port, int count)
{
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            fds.push_back(fd);
        } else {
            ::close(fd);
        }
    }
    return fds;
}

// Waits until the server has closed count of the connections (the others stay open); the count it closed.
size_t nvServerWaitClosedByServer(const std::vector<int>& fds, size_t count, std::chrono::milliseconds timeout)
{
    std::vector<bool> closed(fds.size(), false);
    size_t closedCount = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (closedCount < count && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> polled;
        std::vector<size_t> index;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!closed[i]) {
                polled.push_back({fds[i], POLLIN | POLLRDHUP, 0});
                index.push_back(i);
            }
        }
        if (::poll(polled.data(), polled.size(), 200) <= 0) {
            continue;
        }
        for (size_t k = 0; k < polled.size(); ++k) {
            if (polled[k].revents != 0) {
                closed[index[k]] = true;
                ++closedCount;
            }
        }
    }
    return closedCount;
}

// 2,000 connects that never start a handshake (once 2,005 threads and 342 MB for their 15 s): one address
// holds at most its share of connections, none of them a thread, and a client from another address is
// served meanwhile.
TEST_F(NvServer, IdleConnectsHoldNoThreadAndOneAddressItsShareOnly)
{
    events_.onPacket = [](TBeastTcpClient* client, TNVPacket*) {
        TNVPacket reply = vexor::test::markerPacket(0x40030005, "pong");
        TKovaTcpServer::SendPacketTo(client, &reply);
    };
    ASSERT_TRUE(init());
    const NvServerProcessFigures before = nvServerProcessFigures();
    const std::vector<int> idle = nvServerIdleConnects(port_, 2000);
    ASSERT_EQ(idle.size(), 2000u);
    const size_t kept = TKovaTcpServer::kConnectionsPerAddress;
    EXPECT_EQ(nvServerWaitClosedByServer(idle, idle.size() - kept, 20s), idle.size() - kept);
    const NvServerProcessFigures during = nvServerProcessFigures();
    RecordProperty("threads_added", static_cast<int>(during.threads - before.threads));
    RecordProperty("rss_added_kb", static_cast<int>(during.rssKb - before.rssKb));
    EXPECT_LE(during.threads - before.threads, 0) << before.threads << " threads before";
    EXPECT_LT(during.rssKb - before.rssKb, 64 * 1024) << before.rssKb << " kB before";
    EXPECT_TRUE(log_.contains("the limit of 32 connections from one address is reached (127.0.0.1)"));

    TlsTcpPeer good(clientContext_, port_, "127.0.0.2");
    ASSERT_TRUE(good.handshaken()) << good.error().message();
    ASSERT_TRUE(good.write(golden::kWorkedExample));
    EXPECT_FALSE(good.readPacket(5s).empty()) << "the client of another address is served";
    // Its worker started with its first packet: one thread, for the one client that spoke.
    EXPECT_EQ(nvServerProcessFigures().threads - before.threads, 1);
    for (const int fd : idle) {
        ::close(fd);
    }
    // Logged once, not per connection.
    EXPECT_EQ(log_.count("connections from one address is reached"), 1u);
}

// With the limits out of the way, every idle connection is taken: still none starts a thread.
TEST_F(NvServer, ConnectionsWithoutAHandshakeStartNoThread)
{
    server_->setConnectionLimits(4000, 4000);
    ASSERT_TRUE(init());
    const NvServerProcessFigures before = nvServerProcessFigures();
    const std::vector<int> idle = nvServerIdleConnects(port_, 2000);
    ASSERT_EQ(idle.size(), 2000u);
    ASSERT_TRUE(log_.waitFor(", number of clients", 30s, 1 + idle.size()));
    const NvServerProcessFigures during = nvServerProcessFigures();
    RecordProperty("threads_added", static_cast<int>(during.threads - before.threads));
    RecordProperty("rss_added_kb", static_cast<int>(during.rssKb - before.rssKb));
    EXPECT_LE(during.threads - before.threads, 0);
    for (const int fd : idle) {
        ::close(fd);
    }
}

// The limit in total: beyond it a connection from any address is closed at once, unheard of by the owner,
// and once one goes another is taken.
TEST_F(NvServer, ConnectionsBeyondTheTotalAreClosedAtOnce)
{
    server_->setConnectionLimits(100, 3);
    ASSERT_TRUE(init());
    std::vector<std::unique_ptr<TlsTcpPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<TlsTcpPeer>(clientContext_, port_));
        ASSERT_TRUE(peers.back()->handshaken());
    }
    ASSERT_TRUE(events_.waitCount("connected", 4));
    TlsTcpPeer beyond(clientContext_, port_, "127.0.0.2");
    EXPECT_FALSE(beyond.handshaken());
    EXPECT_TRUE(log_.waitFor("the limit of 3 connections in total is reached (127.0.0.2)", 5s));
    peers.front().reset();
    ASSERT_TRUE(events_.waitCount("disconnected", 2));
    ASSERT_TRUE(log_.waitFor("(127.0.0.1) ended", 5s, 2));
    TlsTcpPeer again(clientContext_, port_, "127.0.0.2");
    EXPECT_TRUE(again.handshaken());
    EXPECT_TRUE(events_.waitCount("connected", 5));
    EXPECT_EQ(events_.all().size(), 7u) << "the connection beyond the limit was never reported";
}

// ---- A server that requires authentication ------------------------------------------------------

// The owner vouches for a connection when it sends the marker "login" (command 0x40020001).
class NvServerAuthentication : public NvServer {
protected:
    void SetUp() override
    {
        NvServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        rules_.deadline = 20s;
        rules_.packetLimitBefore = 256;
        rules_.packetLimitAfter = 4096;
        rules_.strangersPerAddress = 4;
        rules_.strangers = 5;
        events_.onPacket = [this](TBeastTcpClient* client, TNVPacket* packet) {
            if (packet->commandId() == kLoginCommand) {
                const bool vouched = server_->markAuthenticated(client);
                TNVPacket reply = vexor::test::markerPacket(0x40020002, vouched ? "in" : "refused");
                TKovaTcpServer::SendPacketTo(client, &reply);
            }
        };
    }
    bool start()
    {
        server_->requireAuthentication(rules_);
        return init();
    }
    // A peer that the server has listed, from the address.
    std::unique_ptr<TlsTcpPeer> stranger(const std::string& from = "127.0.0.1")
    {
        auto peer = std::make_unique<TlsTcpPeer>(clientContext_, port_, from);
        EXPECT_TRUE(peer->handshaken()) << peer->error().message();
        EXPECT_TRUE(waitListed(++listed_));
        return peer;
    }
    // The owner's verdict on the peer's login.
    std::string login(TlsTcpPeer& peer)
    {
        const TNVPacket marker = vexor::test::markerPacket(kLoginCommand, "login");
        EXPECT_TRUE(peer.write(golden::bytesOf(marker)));
        const std::vector<uint8_t> reply = peer.readPacket(5s);
        if (reply == golden::bytesOf(vexor::test::markerPacket(0x40020002, "in"))) {
            return "in";
        }
        return reply.empty() ? "nothing" : "refused";
    }
    // True when the server ended the connection (a read that ends with an error other than the time-out).
    static bool closedByServer(TlsTcpPeer& peer, std::chrono::milliseconds timeout = 10s)
    {
        while (!peer.readPacket(timeout).empty()) {}
        return peer.lastError() && peer.lastError() != boost::asio::error::operation_aborted;
    }

    static constexpr uint32_t kLoginCommand = 0x40020001;
    TKovaTcpServer::AuthenticationRules rules_;
    size_t listed_ = 1;  // the probe of init()
};

// A packet of bytes total (length word included), of an arbitrary command.
std::vector<uint8_t> nvServerPacketOf(uint32_t bytes)
{
    return golden::bytesOf(vexor::test::markerPacket(0x40030009, std::string(bytes - 37, 'p')));
}

// Before the owner vouches for a connection its packets hold 256 bytes, afterwards 4096; a length word
// beyond the limit ends the connection with a log line.
TEST_F(NvServerAuthentication, AConnectionsPacketLimitRisesOnceItIsVouchedFor)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(nvServerPacketOf(256).size(), 256u);
    struct LimitCase {
        bool vouched;
        uint32_t bytes;
        bool served;
    };
    const LimitCase cases[] = {{false, 256, true}, {false, 257, false}, {true, 4096, true}, {true, 4097, false}};
    for (const LimitCase& c : cases) {
        auto peer = stranger();
        if (c.vouched) {
            ASSERT_EQ(login(*peer), "in");
        }
        const size_t packetsBefore = events_.all().size();
        const std::vector<uint8_t> bytes = nvServerPacketOf(c.bytes);
        ASSERT_TRUE(peer->write(c.served ? bytes : std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)));
        if (c.served) {
            EXPECT_TRUE(events_.waiter.waitFor(5s, [&] { return events_.events.size() > packetsBefore; })) << c.bytes;
        } else {
            EXPECT_TRUE(closedByServer(*peer)) << c.bytes;
            EXPECT_TRUE(log_.waitFor("closed: a packet beyond the limit of " + std::to_string(c.bytes - 1), 5s));
        }
    }
}

// A connection the owner has not vouched for within the deadline is closed; one it vouched for is not.
TEST_F(NvServerAuthentication, AStrangerIsClosedAtItsDeadline)
{
    rules_.deadline = 300ms;
    ASSERT_TRUE(start());
    const auto start = std::chrono::steady_clock::now();
    auto vouched = stranger();
    auto idle = stranger();
    ASSERT_EQ(login(*vouched), "in");
    EXPECT_TRUE(closedByServer(*idle));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_TRUE(log_.contains("a connection from 127.0.0.1 has not authenticated within 300 ms and is closed"));
    TNVPacket ping = vexor::test::markerPacket(0x40030010, "still here");
    server_->SendPacket(-1, &ping);
    EXPECT_EQ(vouched->readPacket(), golden::bytesOf(ping));
}

// Strangers beyond their limits push out the oldest stranger of their address (or, beyond the total, of
// the address holding the most): a newcomer gets in at once, and vouched-for connections are never taken.
TEST_F(NvServerAuthentication, StrangersMakeRoomForANewcomerAndNeverTakeAVouchedForPlace)
{
    ASSERT_TRUE(start());
    auto inside = stranger();
    ASSERT_EQ(login(*inside), "in");
    std::vector<std::unique_ptr<TlsTcpPeer>> first;
    for (int i = 0; i < 4; ++i) {
        first.push_back(stranger());
    }
    // The address's limit: the newcomer takes the oldest stranger's place.
    auto newcomer = stranger();
    EXPECT_TRUE(closedByServer(*first[0]));
    EXPECT_TRUE(log_.contains("the limit of 4 unauthenticated connections from one address is reached (127.0.0.1)"));
    ASSERT_EQ(login(*newcomer), "in");
    // The total of 5: two strangers from 127.0.0.2 fill it, and the next one pushes out 127.0.0.1's oldest
    // (that address holds the most), not one of its own address.
    auto other = stranger("127.0.0.2");
    auto other2 = stranger("127.0.0.2");
    auto other3 = stranger("127.0.0.2");
    EXPECT_TRUE(closedByServer(*first[1]));
    EXPECT_TRUE(log_.contains("the limit of 5 unauthenticated connections in total is reached (127.0.0.2)"));
    TNVPacket ping = vexor::test::markerPacket(0x40030010, "vouched for");
    server_->SendPacket(-1, &ping);
    EXPECT_EQ(inside->readPacket(), golden::bytesOf(ping));
    EXPECT_EQ(newcomer->readPacket(), golden::bytesOf(ping));
}

// The connection limits count vouched-for connections: the owner's third vouching from one address is
// refused at a limit of 2, and a place comes back when one of them goes.
TEST_F(NvServerAuthentication, TheConnectionLimitsCountVouchedForConnections)
{
    server_->setConnectionLimits(2, 100);
    ASSERT_TRUE(start());
    auto a = stranger();
    auto b = stranger();
    auto c = stranger();
    EXPECT_EQ(login(*a), "in");
    EXPECT_EQ(login(*b), "in");
    EXPECT_EQ(login(*c), "refused");
    EXPECT_TRUE(log_.contains("the limit of 2 authenticated connections from one address is reached (127.0.0.1)"));
    a.reset();
    ASSERT_TRUE(log_.waitFor("(127.0.0.1) ended", 5s, 2));
    EXPECT_EQ(login(*c), "in");
}

// Broadcasts reach the connections the owner vouched for; a stranger's first packet is the answer to its
// own login, sent after them.
TEST_F(NvServerAuthentication, BroadcastsReachVouchedForConnectionsOnly)
{
    ASSERT_TRUE(start());
    auto vouched = stranger();
    auto idle = stranger();
    ASSERT_EQ(login(*vouched), "in");
    TNVPacket notice = vexor::test::markerPacket(0x40030011, "notice");
    server_->SendPacket(-1, &notice);
    EXPECT_EQ(vouched->readPacket(), golden::bytesOf(notice));
    EXPECT_EQ(login(*idle), "in");
}

// Once the owner has closed a connection from its packet callback, nothing more of it reaches the owner,
// also not the packets that came in the same write (all 200 did before).
TEST_F(NvServer, NothingAConnectionSentIsDeliveredOnceItIsClosedHere)
{
    events_.onPacket = [this](TBeastTcpClient* client, TNVPacket*) { server_->removeClient(client); };
    ASSERT_TRUE(init());
    TlsTcpPeer peer(clientContext_, port_);
    ASSERT_TRUE(peer.handshaken());
    std::vector<uint8_t> burst;
    for (int i = 0; i < 200; ++i) {
        const std::vector<uint8_t> one = golden::bytesOf(vexor::test::markerPacket(0x40030012, std::to_string(i)));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(peer.write(burst));
    ASSERT_TRUE(events_.waitCount("disconnected", 2, 10s));
    EXPECT_EQ(events_.kindsOf(1), (std::vector<std::string>{"connected", "packet", "disconnected"}));
}

TEST_F(NvServer, AWriteQueueLimitBoundsAPeerThatStopsReading)
{
    ASSERT_TRUE(init());
    TlsTcpPeer peer(clientContext_, port_);
    ASSERT_TRUE(waitListed(2));
    TBeastTcpClient* client = events_.connected(1);
    std::vector<uint8_t> body(16 * 1024 - 40, 0x5a);
    TNVPacket big(0x40030006);
    big.addField(kNVTextFieldId, body.data(), static_cast<int32_t>(body.size()), NVKind::Field);
    big.finish();
    const int sent = 4000;
    for (int i = 0; i < sent; ++i) {
        server_->SendPacket(client->id(), &big);
    }
    // A forced block passes the limit.
    TNVPacket last = vexor::test::markerPacket(0x40030007, "forced");
    ASSERT_TRUE(client->send(last.stream()->memory(), last.stream()->size(), true));
    int received = 0;
    for (;;) {
        const std::vector<uint8_t> packet = peer.readPacket(3s);
        ASSERT_FALSE(packet.empty()) << "after " << received << " packets";
        if (packet == golden::bytesOf(last)) {
            break;
        }
        ASSERT_EQ(packet, golden::bytesOf(big));
        ++received;
    }
    EXPECT_GE(received, static_cast<int>(TKovaTcpServer::kClientWriteQueueLimit) - 1);
    EXPECT_LT(received, sent) << "nothing was dropped";
    // The connection goes on.
    TNVPacket after = vexor::test::markerPacket(0x40030008, "after");
    server_->SendPacket(client->id(), &after);
    EXPECT_EQ(peer.readPacket(), golden::bytesOf(after));
}

TEST_F(NvServer, APeerThatResetsBeforeItsAddressIsReadIsLoggedAndAcceptingGoesOn)
{
    ASSERT_TRUE(init());
    // Four connections whose owner callbacks hold all four pool threads: nothing is accepted meanwhile.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> offered{0};
    events_.decide = [&](TBeastTcpClient*) {
        if (offered++ < 4) {
            released.wait();
        }
        return true;
    };
    std::vector<std::unique_ptr<PlainTcpPeer>> holders;
    for (int i = 0; i < 4; ++i) {
        holders.push_back(std::make_unique<PlainTcpPeer>(port_));
    }
    ASSERT_TRUE(vexor::test::pollUntil([&] { return offered.load() == 4; }, 5s));
    // A peer that connects and resets while it waits in the listening socket's queue.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    ::close(fd);
    release.set_value();
    EXPECT_TRUE(log_.waitFor("createSession Exception: remote_endpoint", 5s));
    holders.clear();
    TlsTcpPeer after(clientContext_, port_);
    EXPECT_TRUE(after.handshaken());
    EXPECT_TRUE(events_.waitCount("connected", 6));
}

TEST_F(NvServer, PeerThatNeverAnswersCloseNotifyIsCutAfterThreeSeconds)
{
    ASSERT_TRUE(init());
    TlsTcpPeer peer(clientContext_, port_);
    ASSERT_TRUE(waitListed(2));
    const auto closedAt = std::chrono::steady_clock::now();
    events_.connected(1)->close();
    const std::string name = "SSLSession 127.0.0.1:" + std::to_string(port_);
    ASSERT_TRUE(log_.waitFor(name + " shutdowntimer timeout, closing socket", 6s));
    EXPECT_GE(std::chrono::steady_clock::now() - closedAt, 2900ms);
    EXPECT_TRUE(log_.contains(name + " closing"));
    ASSERT_TRUE(events_.waitCount("disconnected", 2));
}

// ---- Init -----------------------------------------------------------------------------------------

struct NvServerInitCase {
    const char* name;
    bool chain;
    bool key;
    bool zeroPort;
    const char* logged;
};

class NvServerInit : public ::testing::TestWithParam<NvServerInitCase> {};

TEST_P(NvServerInit, FailsAndListensNowhere)
{
    const NvServerInitCase& c = GetParam();
    ServerCertificates certificates;
    if (!certificates.make()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "openssl is needed";
        }
        GTEST_SKIP() << "openssl not installed";
    }
    if (!c.chain) {
        std::filesystem::remove(certificates.folder() + "fullchain.crt");
    }
    if (!c.key) {
        std::filesystem::remove(certificates.folder() + "private.key");
    }
    WaitingLogCapture log;
    TempDir dir;
    const uint16_t port = vexor::test::freeLoopbackPort();
    TKovaTcpServer server(c.zeroPort ? 0 : port, 2);
    EXPECT_FALSE(server.Init(certificates.folder(), dir.file("api.sock")));
    if (*c.logged) {
        EXPECT_TRUE(log.contains(c.logged));
    }
    PlainTcpPeer peer(port);
    EXPECT_FALSE(peer.connected());
    EXPECT_FALSE(std::filesystem::exists(dir.file("api.sock")));
    server.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NvServerInit,
    ::testing::Values(
        NvServerInitCase{"noChain", false, true, false, "TKovaListenThread::work use_certificate_chain_file error: "},
        NvServerInitCase{"noKey", true, false, false, "TKovaListenThread::work use_private_key_file error: "},
        NvServerInitCase{"portZero", true, true, true, ""}),
    [](const ::testing::TestParamInfo<NvServerInitCase>& info) { return std::string(info.param.name); });

// ---- Real peers -----------------------------------------------------------------------------------

class NvServer_peer : public NvServer {
protected:
    std::string packetFile()
    {
        const std::string file = files_.file("packet.bin");
        vexor::test::writeFile(file, std::string(golden::kWorkedExample.begin(), golden::kWorkedExample.end()));
        return file;
    }
    TempDir files_;
};

TEST_F(NvServer_peer, OpensslTls12ClientIsServedAndItsPacketArrives)
{
    ASSERT_TRUE(init());
    vexor::test::FedProgram client(certificates_.openssl(),
                                   {"s_client", "-connect", "127.0.0.1:" + std::to_string(port_), "-tls1_2", "-quiet",
                                    "-CAfile", certificates_.caFile(), "-verify_return_error", "-verify_ip",
                                    "127.0.0.1"},
                                   packetFile(), files_.file("client.out"));
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(events_.waitCount("packet", 1, 10s)) << vexor::test::readFile(files_.file("client.out"));
    EXPECT_EQ(events_.all().back().bytes, golden::kWorkedExample);
    server_->Stop();
    EXPECT_TRUE(client.wait(10s).has_value());
}

TEST_F(NvServer_peer, OpensslTls13ClientIsRefused)
{
    ASSERT_TRUE(init());
    vexor::test::FedProgram client(
        certificates_.openssl(),
        {"s_client", "-connect", "127.0.0.1:" + std::to_string(port_), "-tls1_3", "-CAfile", certificates_.caFile()},
        "/dev/null", files_.file("client.out"));
    const auto status = client.wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_TRUE(log_.waitFor("SSLSession 127.0.0.1:" + std::to_string(port_) + " handshake error: ", 5s));
    EXPECT_FALSE(events_.waitCount("packet", 1, 0ms));
}

TEST_F(NvServer_peer, PlainTcpIntoTheTlsPortLogsAHandshakeError)
{
    ASSERT_TRUE(init());
    PlainTcpPeer peer(port_);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.write({'h', 'e', 'l', 'l', 'o', '\r', '\n', '\r', '\n'}));
    EXPECT_TRUE(log_.waitFor("SSLSession 127.0.0.1:" + std::to_string(port_) + " handshake error: ", 5s));
    EXPECT_TRUE(events_.waitCount("disconnected", 2));
}

TEST_F(NvServer_peer, OpensslClientIsServedOnTheLocalSocket)
{
    TempDir dir;
    const std::string path = dir.file("api.sock");
    ASSERT_TRUE(init(path));
    ASSERT_TRUE(vexor::test::pollUntil([&] { return std::filesystem::exists(path); }, 5s));
    vexor::test::FedProgram client(
        certificates_.openssl(),
        {"s_client", "-unix", path, "-tls1_2", "-quiet", "-CAfile", certificates_.caFile(), "-verify_return_error"},
        packetFile(), files_.file("client.out"));
    ASSERT_TRUE(events_.waitCount("packet", 1, 10s)) << vexor::test::readFile(files_.file("client.out"));
    TBeastTcpClient* local = events_.all().back().client;
    EXPECT_TRUE(local->isLocal());
    EXPECT_EQ(events_.all().back().bytes, golden::kWorkedExample);
}

TEST_F(NvServer_peer, ClientUnderAnotherUserIdIsRefused)
{
    VEXOR_REQUIRE_PROGRAM(setpriv, "setpriv");
    if (::geteuid() != 0) {
        if (vexor::test::runningInCi()) {
            FAIL() << "the tests run as root in CI";
        }
        GTEST_SKIP() << "needs root to start a client under another user id";
    }
    char pattern[] = "/tmp/vexor-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ::chmod(folder.c_str(), 0755);
    const std::string path = folder + "/api.sock";
    ASSERT_TRUE(init(path));
    ASSERT_TRUE(vexor::test::pollUntil([&] { return std::filesystem::exists(path); }, 5s));
    // Standard input and output are opened before setpriv changes the user.
    const std::string file = packetFile();
    auto runAsNobody = [&] {
        vexor::test::FedProgram client(setpriv,
                                       {"--reuid=65534", "--regid=65534", "--clear-groups", certificates_.openssl(),
                                        "s_client", "-unix", path, "-tls1_2", "-quiet"},
                                       file, folder + "/client.out");
        return client.wait(10s);
    };
    // Kept out by the socket file's mode first...
    const auto denied = runAsNobody();
    ASSERT_TRUE(denied.has_value());
    EXPECT_NE(*denied, 0);
    // ...and by the peer's user id when the mode would let it in.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const auto refused = runAsNobody();
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(*refused, 0);
    EXPECT_TRUE(log_.contains("Server refused local peer of user id 65534"));
    EXPECT_FALSE(events_.waitCount("packet", 1, 0ms));
    EXPECT_EQ(events_.all().size(), 2u) << "only the probe of the TCP port was offered";
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// ---- The connection object on its own ------------------------------------------------------------

class BeastTcpClient : public ::testing::Test {
protected:
    // The accepted side of a loopback TCP connection, on the pool; the peer connects from the test.
    vms_common::tcp::server::GenericSocket acceptFrom(std::unique_ptr<PlainTcpPeer>& peer)
    {
        boost::asio::ip::tcp::acceptor acceptor(pool_.ioContext().get_executor(),
                                                {boost::asio::ip::make_address("127.0.0.1"), 0});
        peer = std::make_unique<PlainTcpPeer>(acceptor.local_endpoint().port());
        boost::asio::ip::tcp::socket accepted(pool_.ioContext().get_executor());
        acceptor.accept(accepted);
        return vms_common::tcp::server::GenericSocket(std::move(accepted));
    }

    WaitingLogCapture log_;
    vms_common::core::AsioThreadPool pool_{3, "ClientTest"};
};

TEST_F(BeastTcpClient, PlainConnectionWithoutParserHandsOverRawBytes)
{
    std::unique_ptr<PlainTcpPeer> peer;
    vms_common::tcp::server::GenericSocket socket = acceptFrom(peer);
    boost::asio::ip::tcp::endpoint local;
    std::memcpy(local.data(), socket.local_endpoint().data(), socket.local_endpoint().size());
    const uint16_t localPort = local.port();
    auto client = std::make_unique<TBeastTcpClient>(std::move(socket), nullptr, false,
                                                    std::make_shared<vms_common::core::AsioWorker>("ClientWorker"));
    EXPECT_EQ(client->host(), "127.0.0.1");
    EXPECT_EQ(client->port(), localPort);
    EXPECT_FALSE(client->isTls());
    EXPECT_FALSE(client->isLocal());
    EXPECT_TRUE(log_.contains("Session 127.0.0.1:" + std::to_string(localPort) + " created"));

    Waiter waiter;
    std::string received;
    bool ended = false;
    client->setDataCallback([&](const char* data, int length) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            received.append(data, static_cast<size_t>(length));
        }
        waiter.notify();
    });
    client->setConnectionCallback([&](bool connected) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            ended = !connected;
        }
        waiter.notify();
    });
    ASSERT_TRUE(client->send("hello", 5, false)) << "queued before activate";
    client->activate(true);
    EXPECT_EQ(peer->read(5), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(peer->write({'r', 'a', 'w'}));
    EXPECT_TRUE(waiter.waitFor(5s, [&] { return received == "raw"; }));
    peer.reset();
    EXPECT_TRUE(waiter.waitFor(5s, [&] { return ended; }));
    EXPECT_FALSE(client->send("late", 4, false));
    EXPECT_FALSE(client->sendStream(std::unique_ptr<TRyxMemoryStream, std::function<void(TRyxMemoryStream*)>>(
                                        new TRyxMemoryStream, [](TRyxMemoryStream* stream) { delete stream; }),
                                    false));
    client.reset();
}

TEST_F(BeastTcpClient, DestroyedBeforeActivateStillWaitsForItsSession)
{
    std::unique_ptr<PlainTcpPeer> peer;
    bool told = false;
    {
        TBeastTcpClient client(acceptFrom(peer), nullptr, true,
                               std::make_shared<vms_common::core::AsioWorker>("ClientWorker"));
        client.setConnectionCallback([&](bool connected) { told = !connected; });
    }
    // The destructor returned only after the session's deletion step had run.
    EXPECT_TRUE(told);
    EXPECT_TRUE(peer->read(1, 2s).empty());
    EXPECT_EQ(peer->lastError(), boost::asio::error::eof);
}

TEST_F(BeastTcpClient, AFramingErrorEndsTheConnection)
{
    std::unique_ptr<PlainTcpPeer> peer;
    Waiter waiter;
    bool ended = false;
    auto client = std::make_unique<TBeastTcpClient>(acceptFrom(peer), nullptr, true,
                                                    std::make_shared<vms_common::core::AsioWorker>("ClientWorker"));
    client->setConnectionCallback([&](bool connected) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            ended = !connected;
        }
        waiter.notify();
    });
    client->activate(true);
    // A length word beyond the largest packet: nothing after it can be framed.
    ASSERT_TRUE(peer->write({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}));
    EXPECT_TRUE(waiter.waitFor(5s, [&] { return ended; }));
    EXPECT_TRUE(peer->read(1, 2s).empty());
}

}  // namespace
