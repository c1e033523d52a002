#include "common/network/nvpacket/nvpacket_asio_parser.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/nvpacket/nvpacket_parser_thread.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/common/recording_log_sink.h"
#include "tests/network/nvpacket_golden.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::golden::bytesOf;

// A finished packet with one field of the given data size.
std::vector<uint8_t> packetWithField(uint32_t command, size_t dataSize, uint8_t fill)
{
    TNVPacket packet(command);
    std::vector<uint8_t> data(dataSize, fill);
    packet.addField(0x40110099, data.data(), static_cast<int32_t>(data.size()), NVKind::Field);
    packet.finish();
    return bytesOf(packet);
}

std::vector<uint8_t> lengthWord(uint32_t length)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &length, 4);
    return bytes;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// What a handler saw: each packet's bytes.
struct Delivered {
    std::vector<std::vector<uint8_t>> packets;
    std::function<void(TNVPacket*)> handler()
    {
        return [this](TNVPacket* packet) { packets.push_back(bytesOf(*packet)); };
    }
};

// A stream of good packets with bad ones in between: an empty packet (length word 0), one that is too
// short to parse, one whose item runs past its end, and one above the reuse threshold used below.
struct MixedStream {
    std::vector<uint8_t> bytes;
    std::vector<std::vector<uint8_t>> good;

    MixedStream()
    {
        add(vexor::test::golden::kWorkedExample, true);
        add(lengthWord(0), false);
        add(vexor::test::golden::kClientInformation, true);
        auto shortPacket = lengthWord(10);
        shortPacket.resize(14, 0);
        add(shortPacket, false);
        auto overrun = vexor::test::golden::kWorkedExample;
        overrun[20] = 0x09;  // the command item claims one word more than the packet holds
        add(overrun, false);
        add(packetWithField(0x40030042, 3000, 0xAB), true);
        add(packetWithField(0x10020001, 0, 0), true);
        add(vexor::test::golden::kWorkedExample, true);
    }
    void add(const std::vector<uint8_t>& packet, bool valid)
    {
        append(bytes, packet);
        if (valid) {
            good.push_back(packet);
        }
    }
};

void feedInChunks(TNVPacketParser& parser, const std::vector<uint8_t>& bytes, const std::vector<size_t>& sizes)
{
    size_t offset = 0;
    size_t i = 0;
    while (offset < bytes.size()) {
        const size_t size = std::min(sizes[i++ % sizes.size()], bytes.size() - offset);
        parser.feed(bytes.data() + offset, static_cast<uint32_t>(size));
        offset += size;
    }
}

// Any chunking of the bytes gives the same packets: fixed sizes (one byte at a time splits every length
// word) and random cuts.
TEST(NvPacketFraming_parser, SamePacketsForAnyChunking)
{
    vexor::test::ScopedLogCapture log;
    const MixedStream stream;
    std::vector<std::vector<size_t>> chunkings = {
        {1}, {2}, {3}, {4}, {5}, {7}, {13}, {64}, {1000}, {stream.bytes.size()}, {3, 1, 60, 2}};
    std::mt19937 random(20261216);
    for (int round = 0; round < 40; ++round) {
        std::vector<size_t> sizes;
        for (int i = 0; i < 32; ++i) {
            sizes.push_back(1 + random() % 200);
        }
        chunkings.push_back(sizes);
    }
    for (uint32_t threshold : {TNVPacketParser::kDefaultReuseThreshold, 64u}) {
        for (const auto& sizes : chunkings) {
            Delivered delivered;
            TNVPacketParser parser(delivered.handler(), threshold);
            feedInChunks(parser, stream.bytes, sizes);
            EXPECT_EQ(delivered.packets, stream.good) << "threshold " << threshold << ", first chunk " << sizes[0];
        }
    }
    // Each rejected packet was logged, the two that came complete but did not parse.
    size_t rejected = 0;
    for (const auto& line : log->lines()) {
        rejected += line.kind == "warning" && line.text.find("NVPacket rejected") != std::string::npos;
    }
    EXPECT_EQ(rejected, 3u * 2u * chunkings.size());
}

TEST(NvPacketFraming_parser, TwoPacketsInOneChunkArriveInOrderWithinOneFeed)
{
    Delivered delivered;
    TNVPacketParser parser(delivered.handler(), TNVPacketParser::kDefaultReuseThreshold);
    std::vector<uint8_t> bytes = vexor::test::golden::kWorkedExample;
    append(bytes, vexor::test::golden::kClientInformation);
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(delivered.packets.size(), 2u);
    EXPECT_EQ(delivered.packets[0], vexor::test::golden::kWorkedExample);
    EXPECT_EQ(delivered.packets[1], vexor::test::golden::kClientInformation);
}

TEST(NvPacketFraming_parser, HandlerSeesTheParsedPacketOnlyWhileItRuns)
{
    TNVPacket* seen = nullptr;
    uint32_t command = 0;
    size_t fields = 0;
    TNVPacketParser parser(
        [&](TNVPacket* packet) {
            seen = packet;
            command = packet->commandId();
            fields = packet->items().size();
        },
        TNVPacketParser::kDefaultReuseThreshold);
    const auto& bytes = vexor::test::golden::kWorkedExample;
    // The chunk ends right after the length word: the parser then gathers the body.
    parser.feed(bytes.data(), 4);
    EXPECT_EQ(seen, nullptr);
    parser.feed(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 5));
    EXPECT_EQ(seen, nullptr);
    parser.feed(bytes.data() + bytes.size() - 1, 1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(command, 0x4003011Eu);
    EXPECT_EQ(fields, 2u);
    EXPECT_TRUE(seen->items().empty());  // cleared once the handler returned
}

TEST(NvPacketFraming_parser, BuffersUpToTheThresholdAreReusedLargerOnesAreFreed)
{
    constexpr uint32_t kThreshold = 128;
    std::vector<const TRyxMemoryStream*> buffers;
    TNVPacketParser parser([&](TNVPacket* packet) { buffers.push_back(packet->stream()); }, kThreshold);
    const auto atThreshold = packetWithField(0x40000001, kThreshold - 36, 1);
    const auto aboveThreshold = packetWithField(0x40000001, kThreshold - 36 + 4, 2);
    ASSERT_EQ(atThreshold.size(), kThreshold);
    ASSERT_EQ(aboveThreshold.size(), kThreshold + 4);
    for (const auto* packet : {&atThreshold, &atThreshold, &aboveThreshold, &atThreshold}) {
        parser.feed(packet->data(), static_cast<uint32_t>(packet->size()));
    }
    ASSERT_EQ(buffers.size(), 4u);
    EXPECT_EQ(buffers[0], buffers[1]);
    EXPECT_NE(buffers[2], buffers[0]);  // a buffer of its own ...
    EXPECT_EQ(buffers[3], buffers[0]);  // ... while the spare stayed for the next small packet
}

TEST(NvPacketFraming_parser, ShortLengthWordsAreDroppedAndTheNextPacketArrives)
{
    for (uint32_t length = 0; length < 20; ++length) {
        Delivered delivered;
        TNVPacketParser parser(delivered.handler(), TNVPacketParser::kDefaultReuseThreshold);
        std::vector<uint8_t> bytes = lengthWord(length);
        bytes.resize(4 + length, 0);
        append(bytes, vexor::test::golden::kWorkedExample);
        parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_EQ(delivered.packets.size(), 1u) << length;
        EXPECT_EQ(delivered.packets[0], vexor::test::golden::kWorkedExample);
    }
}

TEST(NvPacketFraming_parser, ResetInTheMiddleOfABodyStartsANewLengthWord)
{
    Delivered delivered;
    TNVPacketParser parser(delivered.handler(), TNVPacketParser::kDefaultReuseThreshold);
    const auto& bytes = vexor::test::golden::kClientInformation;
    parser.feed(bytes.data(), 30);
    parser.reset();
    parser.feed(vexor::test::golden::kWorkedExample.data(),
                static_cast<uint32_t>(vexor::test::golden::kWorkedExample.size()));
    ASSERT_EQ(delivered.packets.size(), 1u);
    EXPECT_EQ(delivered.packets[0], vexor::test::golden::kWorkedExample);
}

TEST(NvPacketFraming_parser, WithoutHandlerPacketsAreDiscardedAndFramingGoesOn)
{
    TNVPacketParser parser(TNVPacketParser::kDefaultReuseThreshold);
    const auto& bytes = vexor::test::golden::kWorkedExample;
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Delivered delivered;
    parser.OnReceivepacket = delivered.handler();
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(delivered.packets.size(), 1u);
}

TEST(NvPacketFraming_parser, HandlerExceptionsAreLoggedAndTheNextPacketArrives)
{
    vexor::test::ScopedLogCapture log;
    int calls = 0;
    TNVPacketParser parser(
        [&](TNVPacket*) {
            if (++calls == 1) {
                throw std::runtime_error("handler broke");
            }
        },
        TNVPacketParser::kDefaultReuseThreshold);
    std::vector<uint8_t> bytes = vexor::test::golden::kWorkedExample;
    append(bytes, vexor::test::golden::kWorkedExample);
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log->contains("debug", "Exception in OnReceivepacket: handler broke"));
}

TEST(NvPacketFraming_parser, AnExceptionOfAnotherKindLeavesTheParserUsable)
{
    int calls = 0;
    TNVPacketParser parser(
        [&](TNVPacket*) {
            if (++calls == 1) {
                throw 42;
            }
        },
        TNVPacketParser::kDefaultReuseThreshold);
    const auto& bytes = vexor::test::golden::kWorkedExample;
    EXPECT_THROW(parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size())), int);
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(calls, 2);
}

// A length word beyond the limit (or one that could never be completed, like 0xFFFFFFFC..0xFFFFFFFF) is a
// framing error: no allocation of that size, no hang, the rest of the stream is dropped until reset.
TEST(NvPacketFraming_parser, LengthWordBeyondTheLimitIsAFramingError)
{
    for (uint32_t length : {kMaxNVPacketSize - 3, 0x7FFFFFFFu, 0xFFFFFFFCu, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
        vexor::test::ScopedLogCapture log;
        Delivered delivered;
        int framingErrors = 0;
        TNVPacketParser parser(delivered.handler(), TNVPacketParser::kDefaultReuseThreshold);
        parser.OnFramingError = [&] { ++framingErrors; };
        std::vector<uint8_t> bytes = lengthWord(length);
        append(bytes, vexor::test::golden::kWorkedExample);
        // The length word arrives split across two reads.
        parser.feed(bytes.data(), 2);
        parser.feed(bytes.data() + 2, static_cast<uint32_t>(bytes.size() - 2));
        parser.feed(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4));
        EXPECT_EQ(framingErrors, 1) << length;
        EXPECT_TRUE(parser.framingFailed());
        EXPECT_TRUE(delivered.packets.empty()) << length;
        EXPECT_TRUE(log->contains("error", "framing error")) << length;

        parser.reset();
        EXPECT_FALSE(parser.framingFailed());
        parser.feed(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4));
        EXPECT_EQ(delivered.packets.size(), 1u) << length;
    }
}

TEST(NvPacketFraming_parser, APacketOfExactlyTheLimitIsGathered)
{
    // The header of a packet of exactly the limit: the parser starts gathering its body instead of
    // failing, and a small packet follows normally after a reset.
    const uint32_t dataWords = (kMaxNVPacketSize - 36) / 4;
    const uint32_t head[] = {kMaxNVPacketSize - 4,         0,         0, 0, 0, 0x20000000 | (dataWords + 3), 0x40030001,
                             0x20000000 | (dataWords + 1), 0x40110099};
    Delivered delivered;
    int framingErrors = 0;
    TNVPacketParser parser(delivered.handler(), TNVPacketParser::kDefaultReuseThreshold);
    parser.OnFramingError = [&] { ++framingErrors; };
    parser.feed(head, sizeof(head));
    EXPECT_EQ(framingErrors, 0);
    EXPECT_FALSE(parser.framingFailed());
    parser.reset();
    const auto& bytes = vexor::test::golden::kWorkedExample;
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(delivered.packets.size(), 1u);
}

// A parser with a smaller limit fails on one byte more than its limit and gathers the limit itself.
TEST(NvPacketFraming_parser, ASmallerLimitIsAppliedExactly)
{
    constexpr uint32_t limit = 5242880;
    Delivered delivered;
    int framingErrors = 0;
    TNVPacketParser parser(delivered.handler(), TNVPacketParser::kDefaultReuseThreshold);
    parser.setMaxPacketSize(limit);
    parser.OnFramingError = [&] { ++framingErrors; };
    const uint32_t atLimit = limit - 4;
    parser.feed(&atLimit, 4);
    EXPECT_FALSE(parser.framingFailed());
    parser.reset();
    const uint32_t over = limit - 3;
    parser.feed(&over, 4);
    EXPECT_TRUE(parser.framingFailed());
    EXPECT_EQ(framingErrors, 1);
    parser.reset();
    const auto& bytes = vexor::test::golden::kWorkedExample;
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(delivered.packets.size(), 1u);
}

// What a peer sends, whole, broken or unframeable, never puts the hashed password into the log.
TEST(NvPacketFraming_parser, TheHashedPasswordIsNeverLogged)
{
    const std::string secret = "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8";
    AuthenticationRequest request("host", "op", "", 0, 1);
    request.hashedPassword = secret;
    TNVPacket packet(0);
    nv::writePayload(request, packet);
    packet.finish();
    const auto good = bytesOf(packet);
    auto broken = good;
    broken[28] = 0x40;  // the first field's descriptor becomes kind 4
    auto truncated = good;
    truncated[20] = 0x7F;  // the command item runs past the packet

    vexor::test::ScopedLogCapture log;
    Delivered delivered;
    TNVPacketParser parser(
        [&](TNVPacket* received) {
            delivered.packets.push_back(bytesOf(*received));
            throw std::runtime_error("handler failed");  // its text is logged, the packet is not
        },
        TNVPacketParser::kDefaultReuseThreshold);
    std::vector<uint8_t> stream = good;
    append(stream, broken);
    append(stream, truncated);
    append(stream, lengthWord(0xFFFFFFF0));
    append(stream, good);
    parser.feed(stream.data(), static_cast<uint32_t>(stream.size()));
    EXPECT_EQ(delivered.packets.size(), 1u);
    ASSERT_FALSE(log->lines().empty());
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.text.find(secret.substr(0, 16)), std::string::npos) << line.text;
    }
}

// ---- the parser thread

// Collects packets delivered on another thread and lets the test wait for a count.
struct ThreadedDelivery {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<std::thread::id> threads;

    std::function<void(TNVPacket*)> handler()
    {
        return [this](TNVPacket* packet) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                packets.push_back(bytesOf(*packet));
                threads.push_back(std::this_thread::get_id());
            }
            arrived.notify_all();
        };
    }
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return packets.size() >= count; });
    }
};

TEST(NvPacketFraming_parser, ParserThreadDeliversInOrderOnItsOwnThread)
{
    ThreadedDelivery delivery;
    TNVPacketParserThread parser(delivery.handler());
    EXPECT_EQ(parser.name(), "NVPacketParserThread");
    const MixedStream stream;
    feedInChunks(parser, stream.bytes, {5, 17, 1, 300});
    ASSERT_TRUE(delivery.waitFor(stream.good.size()));
    std::lock_guard<std::mutex> lock(delivery.mutex);
    EXPECT_EQ(delivery.packets, stream.good);
    EXPECT_NE(delivery.threads[0], std::this_thread::get_id());
}

// A parser thread that tells each of its pauses.
class PausingParserThread : public TNVPacketParserThread {
public:
    using TNVPacketParserThread::TNVPacketParserThread;
    ~PausingParserThread() override { Terminate(); }

    bool waitPauses(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return paused_.wait_for(lock, std::chrono::seconds(5), [&] { return pauses_ >= count; });
    }

protected:
    void onPause() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++pauses_;
        }
        paused_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable paused_;
    uint64_t pauses_ = 0;
};

// Every packet fed after the thread has paused on its emptied queue wakes it again; a packet fed while it
// runs needs no wake-up of its own and still arrives.
TEST(NvPacketFraming_parser, ParserThreadWakesForEachFeedAfterItPaused)
{
    ThreadedDelivery delivery;
    PausingParserThread parser(delivery.handler());
    const std::vector<uint8_t> packet = vexor::test::golden::kWorkedExample;
    for (uint64_t i = 1; i <= 20; ++i) {
        parser.feed(packet.data(), static_cast<uint32_t>(packet.size()));
        ASSERT_TRUE(delivery.waitFor(i)) << "packet " << i;
        ASSERT_TRUE(parser.waitPauses(i)) << "pause " << i;
    }
    for (int i = 0; i < 200; ++i) {
        parser.feed(packet.data(), static_cast<uint32_t>(packet.size()));
    }
    ASSERT_TRUE(delivery.waitFor(220));
}

// A reset drops what is queued and the parser thread forgets the partial packet before it parses anything
// fed later. The handler blocks the thread so that chunks are still queued when reset comes.
TEST(NvPacketFraming_parser, ParserThreadResetDropsQueuedChunksAndThePartialPacket)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::vector<uint8_t>> packets;
    std::mutex mutex;
    std::condition_variable arrived;
    TNVPacketParserThread parser([&](TNVPacket* packet) {
        const bool first = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            packets.push_back(bytesOf(*packet));
            return packets.size() == 1;
        }();
        arrived.notify_all();
        if (first) {
            entered.set_value();
            released.wait();
        }
    });
    const auto& example = vexor::test::golden::kWorkedExample;
    const auto& info = vexor::test::golden::kClientInformation;
    // One chunk: a whole packet, whose handler blocks, then the first 30 bytes of the next packet, which
    // the parser takes in as a partial packet once the handler returns.
    std::vector<uint8_t> first = example;
    first.insert(first.end(), info.begin(), info.begin() + 30);
    parser.feed(first.data(), static_cast<uint32_t>(first.size()));
    entered.get_future().wait();
    parser.feed(example.data(), static_cast<uint32_t>(example.size()));  // still queued at the reset
    parser.reset();
    parser.feed(info.data(), static_cast<uint32_t>(info.size()));
    release.set_value();

    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return packets.size() >= 2; }));
    EXPECT_EQ(packets[1], info);
}

// Packets of every size, small, above 64 KiB and above the reuse threshold, queued while the handler is
// held: more large packets than the kept buffers hold together, each delivered whole and in order.
TEST(NvPacketFraming_parser, ParserThreadDeliversABacklogOfPacketsOfEverySize)
{
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> stream;
    for (int i = 0; i < 24; ++i) {
        const size_t size = i % 3 == 0 ? 100 : i % 3 == 1 ? 70000 + static_cast<size_t>(i) * 4096 : 1200000;
        sent.push_back(packetWithField(0x40030042, size, static_cast<uint8_t>(i)));
        append(stream, sent.back());
    }
    sent.push_back(packetWithField(0x40030042, TNVPacketParser::kDefaultReuseThreshold + 8, 0x5A));
    append(stream, sent.back());
    sent.push_back(vexor::test::golden::kWorkedExample);
    append(stream, sent.back());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ThreadedDelivery delivery;
    auto record = delivery.handler();
    TNVPacketParserThread parser([&](TNVPacket* packet) {
        released.wait();
        record(packet);
    });
    feedInChunks(parser, stream, {65536, 3, 100000, 7});
    release.set_value();
    ASSERT_TRUE(delivery.waitFor(sent.size()));
    std::lock_guard<std::mutex> lock(delivery.mutex);
    ASSERT_EQ(delivery.packets.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(delivery.packets[i], sent[i]) << i;
    }
}

// A framing error is reported on the parser thread once the packets framed before it were handled, and
// nothing fed after it is delivered until a reset.
TEST(NvPacketFraming_parser, ParserThreadReportsAFramingErrorAfterThePacketsBeforeIt)
{
    ThreadedDelivery delivery;
    TNVPacketParserThread parser(delivery.handler());
    std::mutex mutex;
    std::condition_variable reported;
    size_t deliveredBefore = 0;
    std::thread::id reportedOn;
    parser.OnFramingError = [&] {
        const size_t count = [&] {
            std::lock_guard<std::mutex> lock(delivery.mutex);
            return delivery.packets.size();
        }();
        std::lock_guard<std::mutex> lock(mutex);
        deliveredBefore = count;
        reportedOn = std::this_thread::get_id();
        reported.notify_all();
    };
    const auto& example = vexor::test::golden::kWorkedExample;
    std::vector<uint8_t> bytes;
    append(bytes, example);
    append(bytes, packetWithField(0x40030042, 200000, 0x11));
    append(bytes, lengthWord(0xFFFFFFF0u));
    append(bytes, example);
    feedInChunks(parser, bytes, {1000});
    EXPECT_TRUE(parser.framingFailed());
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(reported.wait_for(lock, std::chrono::seconds(5), [&] { return reportedOn != std::thread::id(); }));
        EXPECT_EQ(deliveredBefore, 2u);
        EXPECT_NE(reportedOn, std::this_thread::get_id());
    }
    parser.reset();
    parser.feed(example.data(), static_cast<uint32_t>(example.size()));
    ASSERT_TRUE(delivery.waitFor(3));
    std::lock_guard<std::mutex> lock(delivery.mutex);
    EXPECT_EQ(delivery.packets.size(), 3u);
    EXPECT_EQ(delivery.packets[2], example);
}

TEST(NvPacketFraming_parser, ParserThreadSwallowsHandlerExceptions)
{
    ThreadedDelivery delivery;
    bool thrown = false;
    auto record = delivery.handler();
    TNVPacketParserThread parser([&](TNVPacket* packet) {
        if (!thrown) {
            thrown = true;
            throw 7;
        }
        record(packet);
    });
    const auto& bytes = vexor::test::golden::kWorkedExample;
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    parser.feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(delivery.waitFor(1));
}

// ---- the asio parser

TEST(NvPacketFraming_parser, AsioParserDeliversOnTheExecutorsThread)
{
    vms_common::core::AsioWorker worker("NvPacketTest");
    ThreadedDelivery delivery;
    auto parser = std::make_shared<AsioNVPacketParser>(worker.ioContext().get_executor(), delivery.handler());
    const MixedStream stream;
    feedInChunks(*parser, stream.bytes, {9, 2, 77});
    ASSERT_TRUE(delivery.waitFor(stream.good.size()));
    std::thread::id workerThread;
    boost::asio::post(worker.ioContext(), [&] { workerThread = std::this_thread::get_id(); });
    worker.sync();
    std::lock_guard<std::mutex> lock(delivery.mutex);
    EXPECT_EQ(delivery.packets, stream.good);
    for (const auto& id : delivery.threads) {
        EXPECT_EQ(id, workerThread);
    }
}

TEST(NvPacketFraming_parser, AsioParserResetRunsOnTheExecutorInOrder)
{
    vms_common::core::AsioWorker worker("NvPacketTest");
    ThreadedDelivery delivery;
    auto parser = std::make_shared<AsioNVPacketParser>(worker.ioContext().get_executor(), delivery.handler());
    const auto& info = vexor::test::golden::kClientInformation;
    parser->feed(info.data(), 30);
    parser->reset();
    parser->feed(vexor::test::golden::kWorkedExample.data(),
                 static_cast<uint32_t>(vexor::test::golden::kWorkedExample.size()));
    ASSERT_TRUE(delivery.waitFor(1));
    worker.sync();
    std::lock_guard<std::mutex> lock(delivery.mutex);
    ASSERT_EQ(delivery.packets.size(), 1u);
    EXPECT_EQ(delivery.packets[0], vexor::test::golden::kWorkedExample);
}

TEST(NvPacketFraming_parser, AsioParserNeedsASharedOwner)
{
    boost::asio::io_context io;
    AsioNVPacketParser parser(io.get_executor(), nullptr);
    const uint8_t byte = 0;
    EXPECT_THROW(parser.feed(&byte, 1), std::bad_weak_ptr);
    EXPECT_THROW(parser.reset(), std::bad_weak_ptr);
}

}  // namespace
