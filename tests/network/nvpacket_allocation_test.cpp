// Steady traffic allocates nothing: the packet, its item lists and the parser's buffer are reused. Counted
// with a replaced global operator new that counts only on a thread that asks for it.
#include "common/network/nvpacket/nvpacket_asio_parser.h"
#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/nvpacket/nvpacket_parser_thread.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/common/counting_new.h"
#include "tests/network/nvpacket_golden.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <new>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::golden::kClientInformation;
using vexor::test::golden::kWorkedExample;

std::vector<uint8_t> trafficBytes()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i) {
        bytes.insert(bytes.end(), kWorkedExample.begin(), kWorkedExample.end());
        bytes.insert(bytes.end(), kClientInformation.begin(), kClientInformation.end());
    }
    TNVPacket picture(0x40030042);
    std::vector<uint8_t> data(200000, 0x11);
    picture.addField(0x40110099, data.data(), static_cast<int32_t>(data.size()), NVKind::Field);
    picture.finish();
    const auto pictureBytes = vexor::test::golden::bytesOf(picture);
    bytes.insert(bytes.end(), pictureBytes.begin(), pictureBytes.end());
    return bytes;
}

void feedChunked(TNVPacketParser& parser, const std::vector<uint8_t>& bytes)
{
    static const size_t sizes[] = {1, 7, 1460, 3, 65536};
    size_t offset = 0;
    for (size_t i = 0; offset < bytes.size(); ++i) {
        const size_t n = std::min(sizes[i % 5], bytes.size() - offset);
        parser.feed(bytes.data() + offset, static_cast<uint32_t>(n));
        offset += n;
    }
}

TEST(NvPacketAllocation, CounterSeesAllocationsOfItsThread)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    vexor::test::AllocationCounter counter;
    auto* value = new std::vector<int>(100);
    delete value;
    EXPECT_EQ(counter.count(), 2u);  // the vector object and its elements
    // A cold parser allocates its buffer.
    TNVPacketParser parser([](TNVPacket*) {}, TNVPacketParser::kDefaultReuseThreshold);
    const size_t before = counter.count();
    parser.feed(kWorkedExample.data(), static_cast<uint32_t>(kWorkedExample.size()));
    EXPECT_GT(counter.count(), before);
}

TEST(NvPacketAllocation_parser, FramingAndParsingAllocateNothingOnceWarm)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    const auto bytes = trafficBytes();
    size_t delivered = 0;
    uint32_t sum = 0;
    TNVPacketParser parser(
        [&](TNVPacket* packet) {
            ++delivered;
            sum += static_cast<uint32_t>(packet->items().size());
        },
        TNVPacketParser::kDefaultReuseThreshold);
    feedChunked(parser, bytes);  // warm-up: the buffer grows to the largest packet
    const size_t warm = delivered;
    {
        vexor::test::AllocationCounter counter;
        for (int round = 0; round < 50; ++round) {
            feedChunked(parser, bytes);
        }
        EXPECT_EQ(counter.count(), 0u);
    }
    EXPECT_EQ(delivered, warm * 51);
    EXPECT_GT(sum, 0u);
}

TEST(NvPacketAllocation, PooledPacketsAllocateNothingOnceWarm)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    NVPacketFactory factory(4);
    const int32_t value = 7;
    auto build = [&](bool takeStream) {
        NVPacketHandle packet = factory.create(0x4003011E);
        packet->addField(kNVTextFieldId, "cam1", 5, NVKind::Field);
        packet->addField(0x40110005, &value, 4, NVKind::Field);
        packet->finish();
        if (takeStream) {
            NVStreamHandle bytes = packet->takeStream();  // handed to the sender, back to its pool after
        }
    };
    for (int i = 0; i < 4; ++i) {
        build(i % 2 == 0);
    }
    vexor::test::AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        build(i % 2 == 0);
    }
    EXPECT_EQ(counter.count(), 0u);
}

TEST(NvPacketAllocation, PooledPacketIsTheGoldenExample)
{
    NVPacketFactory factory(1);
    const int32_t value = 7;
    TNVPacket* first = nullptr;
    {
        NVPacketHandle packet = factory.create(0x4003011E);
        first = packet.get();
        packet->addField(kNVTextFieldId, "cam1", 5, NVKind::Field);
        packet->addField(0x40110005, &value, 4, NVKind::Field);
        packet->finish();
        EXPECT_EQ(vexor::test::golden::bytesOf(*packet), kWorkedExample);
    }
    // The same packet comes back with the new command and without the old fields.
    NVPacketHandle again = factory.create(0x40000001);
    EXPECT_EQ(again.get(), first);
    again->finish();
    EXPECT_EQ(again->stream()->size(), 28u);
    EXPECT_EQ(factory.packetPool().createdCount(), 1u);

    // An empty free list makes a new one.
    NVPacketHandle second = factory.create(0x40000002);
    EXPECT_NE(second.get(), first);
    EXPECT_EQ(factory.packetPool().createdCount(), 2u);

    // create without a command: empty stream, no header.
    NVPacketHandle bare;
    second.reset();
    bare = factory.create();
    EXPECT_EQ(bare->stream()->size(), 0u);
    EXPECT_EQ(bare->commandId(), 0u);
}

TEST(NvPacketAllocation, PacketWhoseStreamWasTakenGetsAPooledOne)
{
    NVPacketFactory factory(1);
    TRyxMemoryStream* stream = nullptr;
    {
        NVPacketHandle packet = factory.create(0x40000001);
        stream = packet->stream();
        NVStreamHandle taken = packet->takeStream();
        EXPECT_EQ(packet->stream(), nullptr);
    }  // the stream returns to the stream pool, the packet to the packet pool
    NVPacketHandle packet = factory.create(0x40000001);
    EXPECT_EQ(packet->stream(), stream);
    EXPECT_EQ(packet->stream()->size(), 28u);
}

TEST(NvPacketAllocation_parser, AsioParserAllocatesNothingOnItsExecutorOnceWarm)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    vms_common::core::AsioWorker worker("NvPacketAlloc");
    size_t delivered = 0;
    auto parser =
        std::make_shared<AsioNVPacketParser>(worker.ioContext().get_executor(), [&](TNVPacket*) { ++delivered; });
    const auto bytes = trafficBytes();
    std::promise<size_t> allocations;
    // Fed on the worker's own thread, so every chunk is parsed inline.
    boost::asio::post(worker.ioContext(), [&] {
        feedChunked(*parser, bytes);
        vexor::test::AllocationCounter counter;
        for (int round = 0; round < 20; ++round) {
            feedChunked(*parser, bytes);
        }
        allocations.set_value(counter.count());
    });
    EXPECT_EQ(allocations.get_future().get(), 0u);
    EXPECT_EQ(delivered, 21u * 9u);
}

TEST(NvPacketAllocation_parser, ParserThreadQueuesChunksWithoutAllocatingOnceWarm)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    // Far more chunks than one block of a node-based queue holds, so such a queue would allocate.
    constexpr int kChunks = 300;
    std::mutex mutex;
    std::condition_variable changed;
    int delivered = 0;
    bool held = true;
    TNVPacketParserThread parser([&](TNVPacket*) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !held; });
        ++delivered;
        changed.notify_all();
    });
    auto feedChunks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            parser.feed(kWorkedExample.data(), static_cast<uint32_t>(kWorkedExample.size()));
        }
    };
    auto waitDelivered = [&](int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return delivered >= count; });
    };
    // Warm-up with the handler held: the whole backlog waits in the queue at once, the most it holds below.
    feedChunks(kChunks);
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
    }
    changed.notify_all();
    ASSERT_TRUE(waitDelivered(kChunks));
    int expected = kChunks;
    {
        vexor::test::AllocationCounter counter;
        for (int round = 0; round < 20; ++round) {
            // One chunk fewer than the warm-up: the last chunk of a round may still be out of the pool.
            feedChunks(kChunks - 1);
            expected += kChunks - 1;
            if (!waitDelivered(expected)) {
                break;
            }
        }
        EXPECT_EQ(counter.count(), 0u);
    }
    EXPECT_TRUE(waitDelivered(expected));
}

}  // namespace
