// NVPacket parsing and stream reassembly against a plain memcpy of the same bytes, with the allocations
// per packet in steady state (a counting operator new).
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/nvpacket/nvpacket_parser_thread.h"
#include "tests/common/counting_new.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <vector>

namespace {

using namespace vms_common::network;

std::vector<uint8_t> bytesOf(TNVPacket& packet)
{
    packet.finish();
    const auto* data = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    return std::vector<uint8_t>(data, data + packet.stream()->size());
}

// A command with ten small fields.
std::vector<uint8_t> tenFieldCommand()
{
    TNVPacket packet(0x4003011E);
    for (int i = 0; i < 10; ++i) {
        const int32_t value = i;
        if (i % 2 == 0) {
            packet.addField(0x40110005, &value, 4, NVKind::Field);
        } else {
            packet.addField(0x4011000F, "camera name", 12, NVKind::Field);
        }
    }
    return bytesOf(packet);
}

std::vector<uint8_t> picture(size_t bytes)
{
    TNVPacket packet(0x40030042);
    const std::vector<uint8_t> data(bytes, 0xD8);
    const int32_t camera = 3;
    packet.addField(0x40110005, &camera, 4, NVKind::Field);
    packet.addField(0x40110099, data.data(), static_cast<int32_t>(data.size()), NVKind::Field);
    return bytesOf(packet);
}

// Mixed traffic from 28 bytes to 1 MB, with the number of packets in it.
struct Traffic {
    std::vector<uint8_t> bytes;
    size_t packets = 0;
    std::vector<size_t> chunks;  // random read sizes of 1 to 65536 bytes

    Traffic()
    {
        TNVPacket keepAlive(0x10020001);
        const auto small = bytesOf(keepAlive);
        const auto command = tenFieldCommand();
        const auto medium = picture(4096);
        const auto large = picture(200000);
        const auto huge = picture(1 << 20);
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 50; ++i) {
                add(small);
                add(command);
            }
            for (int i = 0; i < 10; ++i) {
                add(medium);
            }
            add(large);
            add(large);
        }
        add(huge);
        std::mt19937 random(1216);
        for (size_t total = 0; total < bytes.size();) {
            const size_t n = 1 + random() % 65536;
            chunks.push_back(n);
            total += n;
        }
    }
    void add(const std::vector<uint8_t>& packet)
    {
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        ++packets;
    }
};

const Traffic& traffic()
{
    static const Traffic instance;
    return instance;
}

// Feeds the traffic in its random read sizes.
void feedTraffic(TNVPacketParser& parser, const Traffic& t)
{
    size_t offset = 0;
    for (size_t chunk : t.chunks) {
        const size_t n = std::min(chunk, t.bytes.size() - offset);
        parser.feed(t.bytes.data() + offset, static_cast<uint32_t>(n));
        offset += n;
    }
}

void BM_MemcpyTraffic(benchmark::State& state)
{
    const Traffic& t = traffic();
    std::vector<uint8_t> target(t.bytes.size());
    for (auto _ : state) {
        size_t offset = 0;
        for (size_t chunk : t.chunks) {
            const size_t n = std::min(chunk, t.bytes.size() - offset);
            std::memcpy(target.data() + offset, t.bytes.data() + offset, n);
            offset += n;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes.size()));
}
BENCHMARK(BM_MemcpyTraffic)->MeasureProcessCPUTime();

void BM_ReassembleTraffic(benchmark::State& state)
{
    const Traffic& t = traffic();
    size_t delivered = 0;
    TNVPacketParser parser([&](TNVPacket* packet) { delivered += packet->items().size() > 0 ? 1 : 0; },
                           TNVPacketParser::kDefaultReuseThreshold);
    auto feedAll = [&] { feedTraffic(parser, t); };
    feedAll();  // warm: the reused buffer reaches its size
    const size_t before = vexor::test::allocationCount();
    for (auto _ : state) {
        feedAll();
    }
    const size_t allocations = vexor::test::allocationCount() - before;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes.size()));
    state.counters["packets/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * t.packets), benchmark::Counter::kIsRate);
    state.counters["allocs/packet"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * t.packets);
    benchmark::DoNotOptimize(delivered);
}
BENCHMARK(BM_ReassembleTraffic)->MeasureProcessCPUTime();

void BM_ReassembleTrafficOnParserThread(benchmark::State& state)
{
    const Traffic& t = traffic();
    std::mutex mutex;
    std::condition_variable done;
    size_t delivered = 0;
    TNVPacketParserThread parser([&](TNVPacket*) {
        std::lock_guard<std::mutex> lock(mutex);
        if (++delivered % t.packets == 0) {
            done.notify_all();
        }
    });
    size_t expected = 0;
    auto feedAll = [&] {
        feedTraffic(parser, t);
        expected += t.packets;
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return delivered >= expected; });
    };
    feedAll();
    const size_t before = vexor::test::allocationCount();
    for (auto _ : state) {
        feedAll();
    }
    const size_t allocations = vexor::test::allocationCount() - before;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes.size()));
    state.counters["allocs/packet"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * t.packets);
}
BENCHMARK(BM_ReassembleTrafficOnParserThread)->UseRealTime()->MeasureProcessCPUTime();

// Parse alone: a packet handed over with setStream and taken back, as the framing does.
void parsePacket(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    TNVPacket packet{NVStreamHandle()};
    NVStreamHandle stream = makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    const size_t before = vexor::test::allocationCount();
    size_t items = 0;
    for (auto _ : state) {
        packet.setStream(std::move(stream));
        items += packet.items().size();
        stream = packet.takeStream();
        stream->setSize(bytes.size(), true);  // the bytes are still in place: only size and position moved
    }
    state.counters["allocs/packet"] =
        static_cast<double>(vexor::test::allocationCount() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    benchmark::DoNotOptimize(items);
}

void BM_ParseTenFieldCommand(benchmark::State& state)
{
    parsePacket(state, tenFieldCommand());
}
BENCHMARK(BM_ParseTenFieldCommand)->MeasureProcessCPUTime();

void BM_ParsePicture200K(benchmark::State& state)
{
    parsePacket(state, picture(200000));
}
BENCHMARK(BM_ParsePicture200K)->MeasureProcessCPUTime();

void BM_BuildPooledTenFieldCommand(benchmark::State& state)
{
    NVPacketFactory factory(4);
    // Warm, as the connection's factory is after its first messages: a pooled packet's stream grows to its
    // size once, on the first packet built in it, and keeps that capacity. Counting from a cold factory
    // charged that one growth to the run (one allocation over millions of packets).
    {
        NVPacketHandle warm = factory.create(0x4003011E);
        for (int i = 0; i < 10; ++i) {
            const int32_t value = i;
            warm->addField(0x40110005, &value, 4, NVKind::Field);
        }
        warm->finish();
    }
    const size_t before = vexor::test::allocationCount();
    for (auto _ : state) {
        NVPacketHandle packet = factory.create(0x4003011E);
        for (int i = 0; i < 10; ++i) {
            const int32_t value = i;
            packet->addField(0x40110005, &value, 4, NVKind::Field);
        }
        packet->finish();
        benchmark::DoNotOptimize(packet->stream()->memory());
    }
    state.counters["allocs/packet"] =
        static_cast<double>(vexor::test::allocationCount() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildPooledTenFieldCommand)->MeasureProcessCPUTime();

}  // namespace
