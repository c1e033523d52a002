// The network client thread: queue limits, keep-alive, reconnecting, held and released sending, and the
// framing of the stream across partial writes and lost connections.
#include "common/network/client/network_client_thread.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "tests/network/connection_test_support.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::NvRecordingServer;
using vexor::test::RawListener;
using vexor::test::Waiter;
using vexor::test::WaitingLogCapture;
using Channel = NvRecordingServer::Channel;
using namespace std::chrono_literals;

constexpr uint32_t kTestCommand = 0x40030200;

TNVPacket packetWithPayload(uint32_t command, size_t payloadBytes, uint8_t fill = 0x5A)
{
    TNVPacket packet(command);
    if (payloadBytes > 0) {
        std::vector<uint8_t> payload(payloadBytes, fill);
        packet.addField(0x40110006, payload.data(), static_cast<int32_t>(payload.size()), NVKind::Field);
    }
    packet.finish();
    return packet;
}

// Connection changes of a thread, for waiting on them.
struct ConnectionEvents {
    Waiter waiter;
    std::vector<bool> changes;  // guarded by waiter.mutex()

    void attach(TNetworkClientThread& thread)
    {
        thread.setConnectionHandler([this](bool up) {
            {
                std::lock_guard<std::mutex> lock(waiter.mutex());
                changes.push_back(up);
            }
            waiter.notify();
        });
    }
    bool waitForCount(size_t count, std::chrono::milliseconds timeout = 5s)
    {
        return waiter.waitFor(timeout, [&] { return changes.size() >= count; });
    }
    std::vector<bool> all()
    {
        std::lock_guard<std::mutex> lock(waiter.mutex());
        return changes;
    }
};

NvRecordingServer::Options silentServer()
{
    NvRecordingServer::Options options;
    options.greet = false;
    return options;
}

TEST(NetworkClientThread, QueueKeepsTheNewest1024Packets)
{
    WaitingLogCapture capture;
    TNetworkClientThread thread(true, false);
    for (uint32_t i = 0; i < 1024; ++i) {
        TNVPacket packet = packetWithPayload(kTestCommand, 4);
        thread.send(packet);
    }
    EXPECT_EQ(thread.queuedCount(), 1024u);
    EXPECT_EQ(capture.count("NetworkClientThread maximum sendbuffer size/count reached"), 0u);
    TNVPacket last = packetWithPayload(kTestCommand, 4);
    thread.send(last);
    EXPECT_EQ(thread.queuedCount(), 1024u);
    EXPECT_EQ(thread.queuedBytes(), 1024u * last.stream()->size());
    EXPECT_EQ(capture.count("NetworkClientThread maximum sendbuffer size/count reached"), 1u);
}

TEST(NetworkClientThread, QueueBytesLimitDropsOldestButKeepsALonePacket)
{
    struct Case {
        std::vector<size_t> payloads;
        size_t remaining;
    };
    const size_t mib = 1024 * 1024;
    const Case cases[] = {
        {{4 * mib, 4 * mib, 4 * mib}, 2},
        {{12 * mib}, 1},
        {{3 * mib, 12 * mib}, 1},
        {{5 * mib, 5 * mib - 128}, 2},
    };
    for (const Case& c : cases) {
        TNetworkClientThread thread(true, false);
        uint64_t lastSize = 0;
        for (size_t payload : c.payloads) {
            TNVPacket packet = packetWithPayload(kTestCommand, payload);
            lastSize = packet.stream()->size();
            thread.send(packet);
        }
        EXPECT_EQ(thread.queuedCount(), c.remaining);
        EXPECT_TRUE(thread.queuedBytes() <= TNetworkClientThread::kMaxQueuedBytes || thread.queuedCount() == 1);
        EXPECT_GE(thread.queuedBytes(), lastSize);  // the newest is never the one dropped
    }
}

TEST(NetworkClientThread, WaitForQueueGivesUpAfter100ms)
{
    TNetworkClientThread thread(true, false);
    TNVPacket packet = packetWithPayload(kTestCommand, 4);
    thread.send(packet);
    const auto start = std::chrono::steady_clock::now();
    thread.waitForQueue();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 90ms);
    // It gives up rather than waiting on; the bound leaves room for a thread woken late on a loaded machine.
    EXPECT_LT(elapsed, 5s);
    EXPECT_EQ(thread.sendDirect(packet), -1);  // not connected
}

TEST(NetworkClientThread_peer, KeepAliveAtItsInterval)
{
    NvRecordingServer server(silentServer());
    TNetworkClientThread thread(true, false);
    thread.setPort(server.commandPort());
    thread.setKeepAlive(true);
    thread.setKeepAliveInterval(100);
    thread.SetActive(true);
    ASSERT_TRUE(server.waitForPacketCount(TNetworkClientThread::kKeepAliveCommand, 4, 5s));
    const auto keepAlives = server.received(TNetworkClientThread::kKeepAliveCommand);
    // Measured over three intervals, so that a late delivery of one packet does not count.
    EXPECT_GE(keepAlives[3].time - keepAlives[0].time, 250ms);
    EXPECT_EQ(keepAlives[0].bytes.size(), 28u);
    thread.Terminate();
}

TEST(NetworkClientThread_peer, QueueIsHeldUntilSendingIsEnabled)
{
    NvRecordingServer server(silentServer());
    TNetworkClientThread thread(true, false);
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(server.commandPort());
    thread.SetActive(true);
    ASSERT_TRUE(events.waitForCount(1));
    TNVPacket packet = packetWithPayload(kTestCommand, 16);
    thread.send(packet);
    EXPECT_FALSE(server.waitForPacket(kTestCommand, 200ms));
    thread.setSendingEnabled(true);
    EXPECT_TRUE(server.waitForPacket(kTestCommand, 5s));
    thread.Terminate();
}

TEST(NetworkClientThread_peer, LossEmptiesTheQueueAndReconnects)
{
    NvRecordingServer server(silentServer());
    TNetworkClientThread thread(true, false);
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(server.commandPort());
    thread.setReconnectPause(50);
    thread.SetActive(true);
    ASSERT_TRUE(events.waitForCount(1));
    for (int i = 0; i < 3; ++i) {
        TNVPacket packet = packetWithPayload(kTestCommand, 16);
        thread.send(packet);
    }
    EXPECT_EQ(thread.queuedCount(), 3u);
    ASSERT_TRUE(server.waitForAccepted(Channel::Command, 1, 5s));
    server.dropConnections(Channel::Command);
    ASSERT_TRUE(events.waitForCount(3));
    EXPECT_EQ(events.all(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(thread.queuedCount(), 0u);
    EXPECT_EQ(thread.queuedBytes(), 0u);
    EXPECT_TRUE(server.waitForAccepted(Channel::Command, 2, 5s));
    // Pausing closes the connection and reports it.
    thread.SetActive(false);
    ASSERT_TRUE(events.waitForCount(4));
    EXPECT_FALSE(events.all().back());
    EXPECT_TRUE(server.waitForClosed(Channel::Command, 2, 5s));
    thread.Terminate();
}

TEST(NetworkClientThread_peer, UnreachableServerIsRetriedAfterThePause)
{
    const uint16_t port = vexor::test::freeLoopbackPort();  // nothing listens there
    TNetworkClientThread thread(true, false);
    Waiter waiter;
    std::vector<std::chrono::steady_clock::time_point> failures;
    thread.setErrorHandler([&](int code, const std::string&) {
        EXPECT_EQ(code, 10061);
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            failures.push_back(std::chrono::steady_clock::now());
        }
        waiter.notify();
    });
    thread.setPort(port);
    thread.setReconnectPause(100);
    thread.SetActive(true);
    ASSERT_TRUE(waiter.waitFor(5s, [&] { return failures.size() >= 3; }));
    thread.Terminate();
    EXPECT_GE(failures[2] - failures[1], 90ms);
}

// Feeds bytes into a parser and keeps the commands and the framing state.
struct StreamCheck {
    std::vector<uint32_t> commands;
    std::vector<size_t> sizes;
    TNVPacketParser parser{[this](TNVPacket* packet) {
                               commands.push_back(packet->commandId());
                               sizes.push_back(packet->stream()->size());
                           },
                           TNVPacketParser::kDefaultReuseThreshold};
};

TEST(NetworkClientThread, PartlyWrittenPacketIsNotFinishedOnTheNextConnection)
{
    RawListener listener;
    TNetworkClientThread thread(true, false);
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(listener.port());
    thread.setReconnectPause(20);
    thread.setSendingEnabled(true);
    thread.SetActive(true);
    const int first = listener.accept();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(events.waitForCount(1));
    TNVPacket big = packetWithPayload(kTestCommand, 4 * 1024 * 1024);
    thread.send(big);
    // The peer takes a little, then resets: most of the packet is still unsent.
    EXPECT_EQ(vexor::test::readBytes(first, 1000, 5s).size(), 1000u);
    linger hard{1, 0};
    ::setsockopt(first, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(first);

    const int second = listener.accept();
    ASSERT_GE(second, 0);
    ASSERT_TRUE(events.waitForCount(3));
    TNVPacket small = packetWithPayload(0x40030201, 8);
    thread.send(small);
    const std::vector<uint8_t> bytes = vexor::test::readBytes(second, small.stream()->size(), 5s);
    StreamCheck check;
    check.parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(check.parser.framingFailed());
    EXPECT_EQ(check.commands, std::vector<uint32_t>{0x40030201});
    thread.Terminate();
    ::close(second);
}

// A plain client that, once armed, loses its connection right after a partial write: what a framing-error
// close from the parser thread does when it lands between the write and the caller putting the rest back.
class ClosingAfterPartialWrite : public GenericSocketClient {
public:
    std::atomic<bool> armed{false};

    int send(const void* data, int length) override
    {
        if (!armed.exchange(false)) {
            return GenericSocketClient::send(data, length);
        }
        const int sent = GenericSocketClient::send(data, std::min(length, 1000));
        close();
        return sent;
    }
};

TEST(NetworkClientThread, ConnectionLostDuringAPartialWriteDropsTheRest)
{
    RawListener listener;
    auto client = std::make_unique<ClosingAfterPartialWrite>();
    ClosingAfterPartialWrite& closing = *client;
    TNetworkClientThread thread(true, std::move(client));
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(listener.port());
    thread.setReconnectPause(20);
    thread.setSendingEnabled(true);
    thread.SetActive(true);
    const int first = listener.accept();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(events.waitForCount(1));
    closing.armed.store(true);
    TNVPacket big = packetWithPayload(kTestCommand, 5000);
    thread.send(big);
    EXPECT_EQ(vexor::test::readBytes(first, big.stream()->size(), 5s).size(), 1000u);
    ::close(first);

    const int second = listener.accept();
    ASSERT_GE(second, 0);
    ASSERT_TRUE(events.waitForCount(3));
    TNVPacket small = packetWithPayload(0x40030201, 8);
    thread.send(small);
    const std::vector<uint8_t> bytes = vexor::test::readBytes(second, small.stream()->size(), 5s);
    StreamCheck check;
    check.parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(check.parser.framingFailed());
    EXPECT_EQ(check.commands, std::vector<uint32_t>{0x40030201});
    thread.Terminate();
    ::close(second);
}

TEST(NetworkClientThread, DirectWriteNeverSplitsAQueuedPacket)
{
    RawListener listener;
    TNetworkClientThread thread(true, false);
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(listener.port());
    thread.setSendingEnabled(true);
    thread.SetActive(true);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(events.waitForCount(1));
    TNVPacket big = packetWithPayload(kTestCommand, 2 * 1024 * 1024);
    const size_t bigSize = big.stream()->size();
    thread.send(big);
    // Once the first bytes are out the packet is partly written (the peer has not read the rest).
    std::vector<uint8_t> bytes = vexor::test::readBytes(peer, 100, 5s);
    ASSERT_EQ(bytes.size(), 100u);
    TNVPacket direct = packetWithPayload(0x40030202, 8);
    const size_t directSize = direct.stream()->size();
    auto written = std::async(std::launch::async, [&] { return thread.sendDirect(direct); });
    const std::vector<uint8_t> rest = vexor::test::readBytes(peer, bigSize + directSize - bytes.size(), 10s);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    EXPECT_EQ(written.get(), static_cast<int>(directSize));
    StreamCheck check;
    check.parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(check.parser.framingFailed());
    EXPECT_EQ(check.commands, (std::vector<uint32_t>{kTestCommand, 0x40030202}));
    thread.Terminate();
    ::close(peer);
}

// A plain client whose waits for data last a minute: a packet that had to wait one out would be a
// minute late. Counts its receives.
class MinuteLongIdleWaits : public GenericSocketClient {
public:
    std::atomic<int> receives{0};
    Waiter received;

    void setReceiveTimeout(int milliseconds) override
    {
        GenericSocketClient::setReceiveTimeout(milliseconds > 0 ? 60000 : 0);
    }
    int receive(void* buffer, int size) override
    {
        ++receives;
        received.notify();
        return GenericSocketClient::receive(buffer, size);
    }
};

TEST(NetworkClientThread, QueuedPacketEndsTheWaitForData)
{
    RawListener listener;
    auto client = std::make_unique<MinuteLongIdleWaits>();
    TNetworkClientThread thread(true, std::move(client));
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(listener.port());
    thread.setSendingEnabled(true);
    thread.SetActive(true);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(events.waitForCount(1));
    for (int round = 0; round < 3; ++round) {
        TNVPacket packet = packetWithPayload(kTestCommand, 16);
        thread.send(packet);
        EXPECT_EQ(vexor::test::readBytes(peer, packet.stream()->size(), 20s).size(), packet.stream()->size());
    }
    // Held packets go once sending is turned on again, without waiting for data first.
    thread.setSendingEnabled(false);
    TNVPacket held = packetWithPayload(0x40030201, 8);
    thread.send(held);
    thread.setSendingEnabled(true);
    EXPECT_EQ(vexor::test::readBytes(peer, held.stream()->size(), 20s).size(), held.stream()->size());
    const auto stopping = std::chrono::steady_clock::now();
    thread.Terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 30s);
    ::close(peer);
}

// A plain client that notes its sends and receives in the order they are made.
class CallOrder : public GenericSocketClient {
public:
    int send(const void* data, int length) override
    {
        note('s');
        return GenericSocketClient::send(data, length);
    }
    int receive(void* buffer, int size) override
    {
        note('r');
        return GenericSocketClient::receive(buffer, size);
    }
    std::string calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    void note(char call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_ += call;
    }
    std::mutex mutex_;
    std::string calls_;
};

// A plain client that writes at most this many bytes a call, as a full send buffer would.
class ShortWrites : public CallOrder {
public:
    explicit ShortWrites(int most) : most_(most) {}
    int send(const void* data, int length) override { return CallOrder::send(data, std::min(length, most_)); }

private:
    const int most_;
};

// Small packets waiting in the queue leave together in one write, and reach the peer whole and in order,
// also where each write takes only part of what it is given (a packet cut anywhere, or right at its end).
TEST(NetworkClientThread, QueuedSmallPacketsGoOutTogether)
{
    constexpr int kPackets = 20;
    // (bytes a write takes at most, writes it takes: one for all, else more than one)
    for (const int most : {1 << 20, 150, 37}) {
        RawListener listener;
        auto owned = std::make_unique<ShortWrites>(most);
        CallOrder* client = owned.get();
        TNetworkClientThread thread(true, std::move(owned));
        ConnectionEvents events;
        events.attach(thread);
        thread.setPort(listener.port());
        thread.SetActive(true);
        const int peer = listener.accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(events.waitForCount(1));
        std::vector<uint8_t> expected;
        for (int i = 0; i < kPackets; ++i) {
            TNVPacket packet = packetWithPayload(kTestCommand + static_cast<uint32_t>(i), 100, static_cast<uint8_t>(i));
            const auto* bytes = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
            expected.insert(expected.end(), bytes, bytes + packet.stream()->size());
            thread.send(packet);
        }
        thread.setSendingEnabled(true);
        EXPECT_EQ(vexor::test::readBytes(peer, expected.size(), 20s), expected) << most;
        const std::string calls = client->calls();
        const auto writes = std::count(calls.begin(), calls.end(), 's');
        if (most > static_cast<int>(expected.size())) {
            EXPECT_EQ(writes, 1) << calls;
        } else {
            EXPECT_GE(writes, static_cast<long>(expected.size()) / most) << calls;
        }
        thread.Terminate();
        ::close(peer);
    }
}

TEST(NetworkClientThread, NextConnectionWaitsForDataAfterABusyOneWasLost)
{
    RawListener listener;
    auto client = std::make_unique<MinuteLongIdleWaits>();
    MinuteLongIdleWaits& counting = *client;
    TNetworkClientThread thread(true, std::move(client));
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(listener.port());
    thread.setReconnectPause(20);
    thread.setSendingEnabled(true);
    thread.SetActive(true);
    const int first = listener.accept();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(events.waitForCount(1));
    // Several big packets the peer does not read: the thread writes without waiting for data between them.
    for (int i = 0; i < 3; ++i) {
        TNVPacket big = packetWithPayload(kTestCommand, 2 * 1024 * 1024);
        thread.send(big);
    }
    EXPECT_EQ(vexor::test::readBytes(first, 1000, 5s).size(), 1000u);
    linger hard{1, 0};
    ::setsockopt(first, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(first);
    const int second = listener.accept();
    ASSERT_GE(second, 0);
    ASSERT_TRUE(events.waitForCount(3));
    EXPECT_EQ(thread.queuedCount(), 0u);
    // With nothing to send, the thread waits for data instead of spinning through empty steps.
    const int before = counting.receives.load();
    EXPECT_FALSE(counting.received.waitFor(300ms, [&] { return counting.receives.load() > before + 50; }));
    thread.Terminate();
    ::close(second);
}

// A plain client whose receive, once armed, holds its run step until released.
class HeldReceive : public GenericSocketClient {
public:
    std::atomic<bool> armed{false};
    Waiter gate;
    bool holding = false;  // guarded by gate.mutex()
    bool released = false;  // guarded by gate.mutex()

    int receive(void* buffer, int size) override
    {
        if (armed.exchange(false)) {
            {
                std::lock_guard<std::mutex> lock(gate.mutex());
                holding = true;
            }
            gate.notify();
            gate.waitFor(20s, [&] { return released; });
        }
        return GenericSocketClient::receive(buffer, size);
    }
};

TEST(NetworkClientThread, PauseAndResumeWithinOneStepStillStartAFreshConnection)
{
    RawListener listener;
    auto client = std::make_unique<HeldReceive>();
    HeldReceive& held = *client;
    TNetworkClientThread thread(true, std::move(client));
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(listener.port());
    thread.setReconnectPause(20);
    thread.SetActive(true);
    const int first = listener.accept();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(events.waitForCount(1));
    held.armed.store(true);
    ASSERT_TRUE(held.gate.waitFor(20s, [&] { return held.holding; }));
    // Both while the thread is inside one run step: its loop never sees the pause.
    thread.SetActive(false);
    thread.SetActive(true);
    {
        std::lock_guard<std::mutex> lock(held.gate.mutex());
        held.released = true;
    }
    held.gate.notify();
    const int second = listener.accept();
    EXPECT_GE(second, 0);
    ASSERT_TRUE(events.waitForCount(3));
    EXPECT_EQ(events.all(), (std::vector<bool>{true, false, true}));
    thread.Terminate();
    ::close(first);
    if (second >= 0) {
        ::close(second);
    }
}

// A plain client that records the wait for data each receive was given.
class RecordedWaits : public GenericSocketClient {
public:
    Waiter received;
    std::vector<int> waits;  // guarded by received.mutex()

    void setReceiveTimeout(int milliseconds) override
    {
        timeout_.store(milliseconds);
        GenericSocketClient::setReceiveTimeout(milliseconds);
    }
    int receive(void* buffer, int size) override
    {
        {
            std::lock_guard<std::mutex> lock(received.mutex());
            waits.push_back(timeout_.load());
        }
        received.notify();
        return GenericSocketClient::receive(buffer, size);
    }
    // The waits of the receives from the index on, once there are that many more.
    std::vector<int> waitsFrom(size_t from, size_t count)
    {
        if (!received.waitFor(20s, [&] { return waits.size() >= from + count; })) {
            return {};
        }
        std::lock_guard<std::mutex> lock(received.mutex());
        return std::vector<int>(waits.begin() + static_cast<std::ptrdiff_t>(from),
                                waits.begin() + static_cast<std::ptrdiff_t>(from + count));
    }
    size_t receives()
    {
        std::lock_guard<std::mutex> lock(received.mutex());
        return waits.size();
    }

private:
    std::atomic<int> timeout_{0};
};

// A quiet connection waits long for data, not a hundredth of a second at a time; the keep-alive and the
// answer deadline bound the wait, so each still comes on time.
struct IdleWaitCase {
    const char* name;
    int keepAliveMs;  // 0: none
    int deadlineMs;  // 0: none
    int longestWaitMs;
    int shortestWaitMs;
    size_t receives;  // looked at (a deadline passes after the first)
};

class NetworkClientThreadIdleWait : public ::testing::TestWithParam<IdleWaitCase> {};

TEST_P(NetworkClientThreadIdleWait, TheWaitForDataLastsUntilTheNextDuty)
{
    const IdleWaitCase& c = GetParam();
    RawListener listener;
    auto client = std::make_unique<RecordedWaits>();
    RecordedWaits& recorded = *client;
    TNetworkClientThread thread(true, std::move(client));
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(listener.port());
    if (c.keepAliveMs > 0) {
        thread.setKeepAlive(true);
        thread.setKeepAliveInterval(static_cast<uint32_t>(c.keepAliveMs));
    }
    thread.setSendingEnabled(true);
    thread.SetActive(true);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(events.waitForCount(1));
    // The first receive or two may come before the connection's state settled, or before the deadline was
    // set. The count is taken before the deadline: taken after, a test thread held off the core past the
    // deadline would look at the receives of the next connection, which has none.
    const size_t before = recorded.receives();
    if (c.deadlineMs > 0) {
        thread.setAnswerDeadline(std::chrono::milliseconds(c.deadlineMs));
    }
    const std::vector<int> waits = recorded.waitsFrom(before + 1, c.receives);
    ASSERT_EQ(waits.size(), c.receives);
    for (int wait : waits) {
        EXPECT_LE(wait, c.longestWaitMs);
        EXPECT_GE(wait, c.shortestWaitMs);
    }
    if (c.deadlineMs > 0) {
        // The deadline still drops the silent connection.
        ASSERT_TRUE(events.waitForCount(2, 20s));
        EXPECT_EQ(events.all()[1], false);
    }
    thread.Terminate();
    ::close(peer);
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkClientThreadIdleWait,
                         ::testing::Values(IdleWaitCase{"Quiet", 0, 0, 250, 200, 3},
                                           IdleWaitCase{"KeepAlive", 60, 0, 61, 1, 3},
                                           IdleWaitCase{"AnswerDeadline", 0, 150, 150, 1, 1}),
                         [](const ::testing::TestParamInfo<IdleWaitCase>& info) {
                             return std::string(info.param.name);
                         });

// A pause comes while the thread waits a minute for data: the wait ends, and the connection with it.
TEST(NetworkClientThread, APauseEndsTheWaitForData)
{
    RawListener listener;
    auto client = std::make_unique<MinuteLongIdleWaits>();
    MinuteLongIdleWaits& counting = *client;
    TNetworkClientThread thread(true, std::move(client));
    ConnectionEvents events;
    events.attach(thread);
    thread.setPort(listener.port());
    thread.setSendingEnabled(true);
    thread.SetActive(true);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(events.waitForCount(1));
    // In the wait of its first receive (or about to be).
    ASSERT_TRUE(counting.received.waitFor(20s, [&] { return counting.receives.load() > 0; }));
    const auto pausing = std::chrono::steady_clock::now();
    thread.SetActive(false);
    ASSERT_TRUE(events.waitForCount(2, 40s));
    EXPECT_LT(std::chrono::steady_clock::now() - pausing, 30s) << "the pause waited for the minute-long wait";
    EXPECT_EQ(events.all(), (std::vector<bool>{true, false}));
    thread.Terminate();
    ::close(peer);
}

TEST(NetworkClientThread_numbers, BandwidthLineHasTwoDecimalsInEveryLocale)
{
    const uint16_t port = vexor::test::freeLoopbackPort();  // nothing listens there
    WaitingLogCapture capture;
    TNetworkClientThread thread(true, false);
    thread.setPort(port);
    thread.setReconnectPause(0);
    thread.setBandwidthLogging(true);
    thread.client().setVerbose(false);
    thread.SetActive(true);
    EXPECT_TRUE(capture.waitFor("Bandwidth:", 10s));
    thread.Terminate();
    EXPECT_TRUE(capture.contains("127.0.0.1:" + std::to_string(port) + " Bandwidth: 0.00 MBit"));
    EXPECT_EQ(thread.bandwidth(), 0.0);
}

}  // namespace
