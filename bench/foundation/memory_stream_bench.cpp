// Memory stream writes against a plain std::vector<char>, growth of a large stream in 64 KB pieces
// (both double their buffer as they are appended to), and the start-code scan over a
// 4 MB H.264 byte stream against a plain memmem loop.
#include "bench/bench_allocator.h"
#include "common/base/streams/memory_stream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Typed 32-bit writes into an emptied stream / vector whose storage is kept.
void BM_StreamWriteInt32(benchmark::State& state)
{
    TRyxMemoryStream stream;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        stream.clear();
        for (int i = 0; i < count; ++i) {
            stream.writeInt32(i);
        }
        benchmark::DoNotOptimize(stream.memory());
    }
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_StreamWriteInt32)->Arg(1024)->MeasureProcessCPUTime();

void BM_VectorWriteInt32(benchmark::State& state)
{
    std::vector<char> vector;
    // A buffer that code elsewhere sees keeps its end in memory, and a byte store may change it, so each
    // append reads it back. The stream is such a buffer (its clear() and destructor are calls); a vector
    // no call ever sees had its end kept in a register for the whole loop, up to twice as fast as the same
    // appends to a vector that is passed around. Letting its address escape makes it the same work.
    benchmark::DoNotOptimize(&vector);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        vector.clear();
        for (int i = 0; i < count; ++i) {
            const int32_t value = i;
            const char* bytes = reinterpret_cast<const char*>(&value);
            vector.insert(vector.end(), bytes, bytes + sizeof value);
        }
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_VectorWriteInt32)->Arg(1024)->MeasureProcessCPUTime();

// 1500-byte payloads (one network packet each), 64 of them per emptied buffer.
void BM_StreamWritePayload(benchmark::State& state)
{
    TRyxMemoryStream stream;
    std::vector<char> payload(1500, 'p');
    for (auto _ : state) {
        stream.clear();
        for (int i = 0; i < 64; ++i) {
            stream.write(payload.data(), 1500);
        }
        benchmark::DoNotOptimize(stream.memory());
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1500);
}
BENCHMARK(BM_StreamWritePayload)->MeasureProcessCPUTime();

void BM_VectorWritePayload(benchmark::State& state)
{
    std::vector<char> vector;
    std::vector<char> payload(1500, 'p');
    for (auto _ : state) {
        vector.clear();
        for (int i = 0; i < 64; ++i) {
            vector.insert(vector.end(), payload.begin(), payload.end());
        }
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1500);
}
BENCHMARK(BM_VectorWritePayload)->MeasureProcessCPUTime();

// glibc serves a block above its mmap threshold with fresh pages from the kernel, and raises the threshold
// to the size of such a block when it is freed. Which side of a growth pair runs first then decided whose
// buffers were fresh pages (a page fault every 4 KB) and whose came back from the heap: the vector's
// 1 MB measured 0.04 ms after the 4 MB runs had raised the threshold and 1.6 ms before, the stream's the
// same. Both sides run with the threshold fixed above their largest buffer, so that both reuse the heap
// and the pair compares their copying, whatever ran before.
void memoryStreamBenchFixAllocator()
{
    vexor::bench::fixAllocatorThresholds(64 << 20, 128 << 20);
}

// A fresh buffer filled to N MB in 64 KB pieces.
void BM_StreamGrowth(benchmark::State& state)
{
    memoryStreamBenchFixAllocator();
    const int64_t total = state.range(0) << 20;
    std::vector<char> piece(64 * 1024, 'g');
    for (auto _ : state) {
        TRyxMemoryStream stream;
        for (int64_t done = 0; done < total; done += static_cast<int64_t>(piece.size())) {
            stream.write(piece.data(), static_cast<int>(piece.size()));
        }
        benchmark::DoNotOptimize(stream.memory());
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_StreamGrowth)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_VectorGrowth(benchmark::State& state)
{
    memoryStreamBenchFixAllocator();
    const int64_t total = state.range(0) << 20;
    std::vector<char> piece(64 * 1024, 'g');
    for (auto _ : state) {
        std::vector<char> vector;
        for (int64_t done = 0; done < total; done += static_cast<int64_t>(piece.size())) {
            vector.insert(vector.end(), piece.begin(), piece.end());
        }
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_VectorGrowth)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// 4 MB of Annex B data: NAL units of 200 to 3000 random bytes, each behind a 3- or 4-byte start code.
const std::string& annexB()
{
    static const std::string data = [] {
        std::mt19937 random(7);
        std::string out;
        out.reserve(4 << 20);
        while (out.size() < (4u << 20)) {
            if (random() % 2) {
                out.push_back('\0');
            }
            out.append("\0\0\1", 3);
            const size_t length = 200 + random() % 2800;
            for (size_t i = 0; i < length; ++i) {
                // No zero bytes inside a unit, as emulation prevention guarantees no start code there.
                out.push_back(static_cast<char>(1 + random() % 255));
            }
        }
        return out;
    }();
    return data;
}

int memmemStartCodes(const std::string& data, std::vector<int>& positions)
{
    static const char code[3] = {0, 0, 1};
    const char* begin = data.data();
    const char* end = begin + data.size();
    const char* at = begin;
    while (const void* found = memmem(at, static_cast<size_t>(end - at), code, sizeof code)) {
        const char* hit = static_cast<const char*>(found);
        const char* first = (hit > begin && hit[-1] == 0 && hit - 1 >= at) ? hit - 1 : hit;
        positions.push_back(static_cast<int>(first - begin));
        at = hit + 3;
    }
    return static_cast<int>(positions.size());
}

void BM_FindStartCodes(benchmark::State& state)
{
    const std::string& data = annexB();
    std::vector<int> positions;
    std::vector<int> reference;
    memmemStartCodes(data, reference);
    for (auto _ : state) {
        positions.clear();
        TRyxMemoryStream::findStartCodes(0, data.data(), static_cast<int>(data.size()), positions, INT32_MAX);
        benchmark::DoNotOptimize(positions.data());
    }
    if (positions != reference) {
        state.SkipWithError("the scan and the memmem loop disagree");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
    state.counters["codes"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_FindStartCodes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MemmemStartCodes(benchmark::State& state)
{
    const std::string& data = annexB();
    std::vector<int> positions;
    for (auto _ : state) {
        positions.clear();
        memmemStartCodes(data, positions);
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_MemmemStartCodes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
