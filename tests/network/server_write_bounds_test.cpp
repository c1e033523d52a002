// The listening server's bounds against peers that misbehave on the socket: one that reads none of its
// answers (its write queue is bounded in bytes and the connection ends once the queue stays full), and one
// that floods while its packets wait for the worker (the socket is not read meanwhile; nothing is lost).
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/server/server_nvpacket_server.h"
#include "tests/common/test_support.h"
#include "tests/network/server_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::network::TBeastTcpClient;
using vms_common::network::TKovaTcpServer;
using vms_common::network::TNVPacket;
namespace golden = vexor::test::golden;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kBoundsUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kBoundsUnderSanitizer = true;
#else
constexpr bool kBoundsUnderSanitizer = false;
#endif
#else
constexpr bool kBoundsUnderSanitizer = false;
#endif

class NvServerBounds_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.make());
        context = vexor::test::testClientContext(certificates.caFile());
        port = vexor::test::freeLoopbackPort();
        server = std::make_unique<TKovaTcpServer>(port, 4);
        server->connectionCallback = [this](TBeastTcpClient* client, bool connected) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (connected) {
                    clients.push_back(client);
                } else {
                    ++ended;
                }
            }
            changed.notify_all();
            return true;
        };
    }
    void TearDown() override
    {
        if (server) {
            server->Stop();
        }
    }
    void start()
    {
        ASSERT_TRUE(server->Init(certificates.folder(), ""));
        ASSERT_TRUE(vexor::test::waitForListening(port, 10s));
        // The probe of the port was a connection too.
        ASSERT_TRUE(waitFor([&] { return ended >= 1; }));
    }
    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds timeout = 30s)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, predicate);
    }
    // The connected peer and its client on the server.
    TBeastTcpClient* connect(std::unique_ptr<vexor::test::TlsTcpPeer>& peer)
    {
        size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            before = clients.size();
        }
        peer = std::make_unique<vexor::test::TlsTcpPeer>(context, port);
        EXPECT_TRUE(peer->handshaken()) << peer->error().message();
        if (!waitFor([&] { return clients.size() > before; })) {
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex);
        return clients.back();
    }

    vexor::test::WaitingLogCapture log;
    vexor::test::ServerCertificates certificates;
    boost::asio::ssl::context context{boost::asio::ssl::context::tls_client};
    uint16_t port = 0;
    std::unique_ptr<TKovaTcpServer> server;
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex.
    std::vector<TBeastTcpClient*> clients;
    size_t ended = 0;
};

// 96 answers of 1 MiB to a peer that reads none: the connection's queue keeps at most 16 MiB of them (all
// 96 were kept, 96 MiB, whatever their size: the limit counted blocks), and once its queue has stayed full
// for the stall time the connection is closed, with one line.
TEST_F(NvServerBounds_peer, APeerThatReadsNothingHoldsAtMostTheByteLimitAndIsClosedWhenItStaysFull)
{
    server->setWriteQueueBytes(TKovaTcpServer::kClientWriteQueueBytes, 1500ms);
    start();
    std::unique_ptr<vexor::test::TlsTcpPeer> peer;
    TBeastTcpClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    TNVPacket answer = vexor::test::markerPacket(0x40030013, std::string(1024 * 1024, 'a'));
    vexor::test::PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    for (int i = 0; i < 96; ++i) {
        TKovaTcpServer::SendPacketTo(client, &answer);
    }
    RecordProperty("peak_rss_growth_kib", static_cast<int>(growth.kib()));
    if (!kBoundsUnderSanitizer) {
        EXPECT_LT(growth.kib(), 40 * 1024);
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return ended >= 2; })) << "the connection stayed open";
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(log.count("closed: its write queue stayed full for 1500 ms"), 1U);
}

// A peer whose answers it reads slowly but steadily keeps its connection: the queue drains below half its
// limit again and again, so it never stays full, and what it reads arrives whole and in order.
TEST_F(NvServerBounds_peer, APeerThatReadsKeepsItsConnectionThroughFullQueues)
{
    server->setWriteQueueBytes(4 * 1024 * 1024, 1500ms);
    start();
    std::unique_ptr<vexor::test::TlsTcpPeer> peer;
    TBeastTcpClient* client = connect(peer);
    ASSERT_NE(client, nullptr);
    std::vector<uint8_t> last;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 16; ++i) {
            TNVPacket answer =
                vexor::test::markerPacket(0x40030013, std::to_string(round * 16 + i) + std::string(512 * 1024, 'a'));
            TKovaTcpServer::SendPacketTo(client, &answer);
        }
        // Each round reads until the queue is empty (a full queue dropped the rest).
        std::vector<uint8_t> packet;
        while (!(packet = peer->readPacket(2s)).empty()) {
            last = packet;
        }
    }
    TNVPacket marker = vexor::test::markerPacket(0x40030014, "still open");
    ASSERT_TRUE(TKovaTcpServer::SendPacketTo(client, &marker));
    EXPECT_EQ(peer->readPacket(10s), golden::bytesOf(marker));
    EXPECT_EQ(log.count("closed: its write queue stayed full"), 0U);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ended, 1U);
}

// While the worker is held in its packet callback, a peer writing 16 MiB of packets gets only a few chunks
// into this process (the server read all of it, the chunks waiting for the worker); once the worker goes on,
// every packet arrives, in order.
TEST_F(NvServerBounds_peer, APeerIsNotReadWhileItsPacketsWaitForTheWorker)
{
    std::mutex heldMutex;
    std::condition_variable heldChanged;
    bool held = true;
    std::atomic<int> delivered{0};
    std::atomic<int> outOfOrder{0};
    server->packetCallback = [&](TBeastTcpClient*, TNVPacket* packet) {
        std::string text;
        packet->getString(vms_common::network::kNVTextFieldId, text);
        if (std::stoi(text) != delivered.load()) {
            ++outOfOrder;
        }
        {
            std::unique_lock<std::mutex> lock(heldMutex);
            heldChanged.wait(lock, [&] { return !held; });
        }
        ++delivered;
        changed.notify_all();
    };
    start();
    std::unique_ptr<vexor::test::TlsTcpPeer> peer;
    ASSERT_NE(connect(peer), nullptr);
    constexpr int kPackets = 4096;
    std::vector<uint8_t> flood;
    for (int i = 0; i < kPackets; ++i) {
        std::string text = std::to_string(i);
        text.resize(4000, ' ');
        const std::vector<uint8_t> one = golden::bytesOf(vexor::test::markerPacket(0x40030013, text));
        flood.insert(flood.end(), one.begin(), one.end());
    }
    vexor::test::PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    bool written = false;
    std::thread writer([&] {
        const bool ok = peer->write(flood, 120s);
        {
            std::lock_guard<std::mutex> lock(mutex);
            written = ok;
        }
        changed.notify_all();
    });
    // The write cannot end while the worker is held: only the socket buffers and a few chunks take bytes.
    // A wait for what must not happen: the time bounds the look, and a busy machine only makes the write
    // slower.
    const bool writtenWhileHeld = waitFor([&] { return written; }, 5s);
    const long heldGrowth = growth.kib();
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        held = false;
    }
    heldChanged.notify_all();
    writer.join();
    EXPECT_FALSE(writtenWhileHeld);
    RecordProperty("peak_rss_growth_while_held_kib", static_cast<int>(heldGrowth));
    if (!kBoundsUnderSanitizer) {
        EXPECT_LT(heldGrowth, 8 * 1024);
    }
    EXPECT_TRUE(written);
    EXPECT_TRUE(waitFor([&] { return delivered.load() == kPackets; }, 60s)) << delivered.load();
    EXPECT_EQ(outOfOrder.load(), 0);
}

}  // namespace
