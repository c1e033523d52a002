// What a peer can make a connection hold: the parser thread's backlog held within its limits by leaving
// the socket unread, the packet limit, the flood limit and the silence limit.
#include "common/network/client/network_client_thread.h"
#include "common/network/nvpacket/nvpacket_parser_thread.h"
#include "tests/network/connection_test_support.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::NvRecordingServer;
using vexor::test::Waiter;
using vexor::test::WaitingLogCapture;
using Channel = NvRecordingServer::Channel;
using namespace std::chrono_literals;

constexpr uint32_t kLimitsTestCommand = 0x40010140;

std::vector<uint8_t> limitsPacket(size_t payloadBytes)
{
    TNVPacket packet(kLimitsTestCommand);
    std::vector<uint8_t> payload(payloadBytes, 0x3C);
    packet.addField(0x40110006, payload.data(), static_cast<int32_t>(payload.size()), NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

std::string limitsLineWith(WaitingLogCapture& capture, const std::string& part)
{
    for (const std::string& line : capture.lines()) {
        if (line.find(part) != std::string::npos) {
            return line;
        }
    }
    return std::string();
}

NvRecordingServer::Options limitsQuietServer()
{
    NvRecordingServer::Options options;
    options.greet = false;
    options.mostKept = 64;
    return options;
}

// The packets a connection handed over and its connection changes, for waiting on them.
struct LimitsRecorder {
    Waiter waiter;
    uint64_t packets = 0;  // guarded by waiter.mutex()
    std::vector<bool> changes;  // guarded by waiter.mutex()
    bool heldBack = false;  // guarded by waiter.mutex()

    void attach(TNetworkClientThread& thread)
    {
        thread.setConnectionHandler([this](bool up) {
            {
                std::lock_guard<std::mutex> lock(waiter.mutex());
                changes.push_back(up);
            }
            waiter.notify();
        });
        thread.setHeldBackHandler([this] {
            {
                std::lock_guard<std::mutex> lock(waiter.mutex());
                heldBack = true;
            }
            waiter.notify();
        });
    }
    void countPacket()
    {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            ++packets;
        }
        waiter.notify();
    }
    bool waitForPackets(uint64_t count, std::chrono::milliseconds timeout = 30s)
    {
        return waiter.waitFor(timeout, [&] { return packets >= count; });
    }
    bool waitForChanges(size_t count, std::chrono::milliseconds timeout = 10s)
    {
        return waiter.waitFor(timeout, [&] { return changes.size() >= count; });
    }
    bool waitForHeldBack(std::chrono::milliseconds timeout = 10s)
    {
        return waiter.waitFor(timeout, [&] { return heldBack; });
    }
    std::vector<bool> allChanges()
    {
        std::lock_guard<std::mutex> lock(waiter.mutex());
        return changes;
    }
};

// A handler that stops at its first packet until the test lets it go: the backlog of a slow dispatch.
struct LimitsGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;  // guarded by mutex

    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait_for(lock, 30s, [this] { return open; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

TEST(NetworkClientReceiveLimits_peer, AFullBacklogLeavesTheSocketUnreadAndLosesNoPacket)
{
    struct Case {
        size_t payload;  // bytes of each flooded packet's field
        uint64_t backlogBytes;
        size_t backlogPackets;
    };
    // Small packets stop at the packet count, larger ones at the bytes; the last one's packets are each
    // larger than the whole backlog.
    const Case cases[] = {{368, 64u << 20, 256}, {4000, 256u << 10, 100000}, {400u << 10, 128u << 10, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        NvRecordingServer server(limitsQuietServer());
        LimitsGate gate;
        LimitsRecorder recorder;
        TNetworkClientThread thread(false, false);
        recorder.attach(thread);
        ReceiveLimits limits;
        limits.backlogBytes = c.backlogBytes;
        limits.backlogPackets = c.backlogPackets;
        thread.setReceiveLimits(limits);
        thread.setPacketHandler([&](TNVPacket* packet) {
            EXPECT_EQ(packet->commandId(), kLimitsTestCommand);
            gate.pass();
            recorder.countPacket();
        });
        thread.setPort(server.commandPort());
        thread.SetActive(true);
        ASSERT_TRUE(recorder.waitForChanges(1));
        ASSERT_TRUE(server.waitForAccepted(Channel::Command, 1, 5s));

        const std::vector<uint8_t> packet = limitsPacket(c.payload);
        // Far more than the backlog, the socket buffers and the peer's own queue together hold.
        const uint64_t count = std::max<uint64_t>(2000, (48u << 20) / packet.size());
        server.flood(Channel::Command, packet, count);
        ASSERT_TRUE(recorder.waitForHeldBack())
            << "flooded " << server.floodedPackets() << ", backlog at most " << thread.peakBacklogBytes();
        // Held back: the peer cannot have written everything, the backlog stays within its limits plus
        // what one read of the socket completes (64 KiB) and one packet beyond a limit.
        EXPECT_LT(server.floodedPackets(), count);
        const uint64_t slack = 64u * 1024u + 2 * packet.size() + 64u * 1024u;
        EXPECT_LE(thread.peakBacklogBytes(), c.backlogBytes + slack);

        gate.release();
        ASSERT_TRUE(recorder.waitForPackets(count, 60s)) << recorder.packets;
        EXPECT_EQ(recorder.allChanges(), std::vector<bool>{true});  // one connection all along
        EXPECT_LE(thread.peakBacklogBytes(), c.backlogBytes + slack);
        thread.Terminate();
    }
}

TEST(NetworkClientReceiveLimits_peer, APacketBeyondTheLimitClosesTheConnectionWithOneLine)
{
    struct Case {
        size_t payload;
        bool accepted;
    };
    constexpr uint32_t kLimit = 1u << 20;
    // A field adds 8 bytes and the header with the command item 28: 1 MiB - 36 fills the limit exactly.
    const Case cases[] = {{kLimit - 36, true}, {kLimit - 32, false}, {60u << 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        WaitingLogCapture capture;
        NvRecordingServer server(limitsQuietServer());
        LimitsRecorder recorder;
        TNetworkClientThread thread(false, false);
        recorder.attach(thread);
        ReceiveLimits limits;
        limits.maxPacketBytes = kLimit;
        thread.setReceiveLimits(limits);
        thread.setReconnectPause(50);
        thread.setPacketHandler([&](TNVPacket* packet) {
            if (packet->commandId() == kLimitsTestCommand) {
                recorder.countPacket();
            }
        });
        thread.setPort(server.commandPort());
        thread.SetActive(true);
        ASSERT_TRUE(recorder.waitForChanges(1));
        ASSERT_TRUE(server.waitForAccepted(Channel::Command, 1, 5s));
        server.push(Channel::Command, limitsPacket(c.payload));
        if (c.accepted) {
            EXPECT_TRUE(recorder.waitForPackets(1, 10s));
            EXPECT_EQ(capture.count("NVPacket framing error"), 0u);
        } else {
            // Closed, said once, and made again.
            ASSERT_TRUE(recorder.waitForChanges(3));
            EXPECT_EQ(recorder.allChanges(), (std::vector<bool>{true, false, true}));
            EXPECT_EQ(capture.count("NVPacket framing error"), 1u);
            EXPECT_EQ(recorder.packets, 0u);
            EXPECT_LT(thread.peakBacklogBytes(), uint64_t(kLimit));
        }
        thread.Terminate();
    }
}

// Each close of a flooding peer is one line with its address: a flood on the next connection is told too,
// and no flood is told more than once.
TEST(NetworkClientReceiveLimits_peer, EachCloseOfAFloodingPeerIsOneLineWithItsAddress)
{
    WaitingLogCapture capture;
    NvRecordingServer server(limitsQuietServer());
    LimitsRecorder recorder;
    TNetworkClientThread thread(false, false);
    recorder.attach(thread);
    ReceiveLimits limits;
    limits.floodPacketsPerSecond = 2000;
    thread.setReceiveLimits(limits);
    thread.setReconnectPause(50);
    thread.setPacketHandler([&](TNVPacket*) { recorder.countPacket(); });
    thread.setPort(server.commandPort());
    thread.SetActive(true);
    ASSERT_TRUE(recorder.waitForChanges(1));
    ASSERT_TRUE(server.waitForAccepted(Channel::Command, 1, 5s));
    // Bounded: the flood ends by itself long after the client should have closed.
    server.flood(Channel::Command, limitsPacket(16), 50000000);
    ASSERT_TRUE(recorder.waitForChanges(2, 30s));
    EXPECT_FALSE(recorder.allChanges()[1]);
    const std::string address = "127.0.0.1:" + std::to_string(server.commandPort());
    ASSERT_TRUE(capture.waitFor("far beyond any server's rate", 5s));
    EXPECT_EQ(limitsLineWith(capture, "far beyond any server's rate").find(address) == std::string::npos, false);
    EXPECT_EQ(capture.count("far beyond any server's rate"), 1u);
    // The next connection is flooded and closed too, with a line of its own.
    ASSERT_TRUE(recorder.waitForChanges(3));
    ASSERT_TRUE(server.waitForAccepted(Channel::Command, 2, 5s));
    server.flood(Channel::Command, limitsPacket(16), 50000000);
    ASSERT_TRUE(recorder.waitForChanges(4, 30s));
    ASSERT_TRUE(capture.waitFor("far beyond any server's rate", 5s, 2));
    server.stopFlooding();
    // The third connection is left alone: no close, and no line beyond the two closes.
    ASSERT_TRUE(recorder.waitForChanges(5));
    EXPECT_TRUE(recorder.allChanges()[4]);
    EXPECT_EQ(capture.count("far beyond any server's rate"), 2u);
    thread.Terminate();
}

TEST(NetworkClientReceiveLimits_peer, AServerSilentForThreeKeepAlivesIsLostAndConnectedAgain)
{
    WaitingLogCapture capture;
    NvRecordingServer server(limitsQuietServer());
    LimitsRecorder recorder;
    TNetworkClientThread thread(false, false);
    recorder.attach(thread);
    ReceiveLimits limits;
    limits.silentKeepAlives = 3;
    thread.setReceiveLimits(limits);
    thread.setKeepAlive(true);
    thread.setKeepAliveInterval(100);
    thread.setReconnectPause(50);
    thread.setPort(server.commandPort());
    thread.SetActive(true);
    ASSERT_TRUE(recorder.waitForChanges(1));
    // A server that answers its keep-alives stays: ten of them span more than three intervals.
    ASSERT_TRUE(server.waitForPacketCount(TNetworkClientThread::kKeepAliveCommand, 10, 10s));
    EXPECT_EQ(recorder.allChanges(), std::vector<bool>{true});
    EXPECT_EQ(server.closedCount(Channel::Command), 0);

    // Silent with its connection open: lost after three intervals, and connected again.
    const auto silentSince = std::chrono::steady_clock::now();
    server.setSilent(true);
    ASSERT_TRUE(recorder.waitForChanges(3));
    const std::vector<bool> changes = recorder.allChanges();
    EXPECT_EQ(std::vector<bool>(changes.begin(), changes.begin() + 3), (std::vector<bool>{true, false, true}));
    EXPECT_GE(std::chrono::steady_clock::now() - silentSince, 250ms);
    const std::string address = "127.0.0.1:" + std::to_string(server.commandPort());
    ASSERT_TRUE(capture.waitFor("nothing received for", 5s));
    EXPECT_EQ(limitsLineWith(capture, "nothing received for").find(address) == std::string::npos, false);
    EXPECT_TRUE(server.waitForAccepted(Channel::Command, 2, 5s));
    thread.Terminate();
}

TEST(NetworkClientReceiveLimits_peer, SilenceIsNoReasonWithoutTheLimit)
{
    // Without the limit the connection stays however long the server is silent: the keep-alives of
    // twenty intervals went out on one connection.
    NvRecordingServer server(limitsQuietServer());
    server.setSilent(true);
    LimitsRecorder recorder;
    TNetworkClientThread thread(false, false);
    recorder.attach(thread);
    thread.setKeepAlive(true);
    thread.setKeepAliveInterval(50);
    thread.setPort(server.commandPort());
    thread.SetActive(true);
    ASSERT_TRUE(server.waitForPacketCount(TNetworkClientThread::kKeepAliveCommand, 20, 10s));
    EXPECT_EQ(recorder.allChanges(), std::vector<bool>{true});
    EXPECT_EQ(server.acceptedCount(Channel::Command), 1);
    thread.Terminate();
}

}  // namespace
