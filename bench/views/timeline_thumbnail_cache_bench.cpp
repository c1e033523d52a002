// The timeline's thumbnail cache: 1M look-ups (hits and misses) in a full cache of 100 images, against
// a std::unordered_map keyed the same way (the reference an engineer would reach for first).
#include "client/views/timeline/timeline_thumbnail_cache.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace {

constexpr int kThumbnailLookups = 1000000;

struct ThumbnailKey {
    uint64_t server;
    int32_t device;
    double time;
    // Times are compared exactly, with no tolerance. That works here because the fill and the
    // look-ups both take them from thumbnailTime, which returns the identical double for the same
    // i % 150.
    bool operator==(const ThumbnailKey& other) const
    {
        return server == other.server && device == other.device && time == other.time;
    }
};

struct ThumbnailKeyHash {
    // The shifts keep equal fields from cancelling out in the XOR. Where integers hash to
    // themselves, server 7 and device 7 would give 0 without a shift, but give 7 ^ 14 = 9 with it.
    size_t operator()(const ThumbnailKey& key) const
    {
        return std::hash<uint64_t>()(key.server) ^ (std::hash<int32_t>()(key.device) << 1) ^
               (std::hash<double>()(key.time) << 2);
    }
};

double thumbnailTime(int i)
{
    return 45000.0 + (i % 150) * 1e-4;  // a third of the look-ups miss
}

void ThumbnailCacheFind(benchmark::State& state)
{
    TimelineThumbnailCache cache;
    for (int i = 0; i < 100; ++i) {
        // The images are empty, so the run measures the look-up and not pixel memory.
        cache.insert(1, 7, thumbnailTime(i), std::make_unique<QImage>(), i);
    }
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < kThumbnailLookups; ++i) {
            hits += cache.find(1, 7, thumbnailTime(i), 1000.0 + i) != nullptr;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kThumbnailLookups);
}
BENCHMARK(ThumbnailCacheFind)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void UnorderedMapReference(benchmark::State& state)
{
    std::unordered_map<ThumbnailKey, std::pair<std::unique_ptr<QImage>, double>, ThumbnailKeyHash> cache;
    for (int i = 0; i < 100; ++i) {
        cache.emplace(ThumbnailKey{1, 7, thumbnailTime(i)}, std::make_pair(std::make_unique<QImage>(), double(i)));
    }
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < kThumbnailLookups; ++i) {
            // Positions 0 to 99 of each 150 are found and 100 to 149 are not, which makes 666,700
            // hits in the million look-ups.
            const auto found = cache.find(ThumbnailKey{1, 7, thumbnailTime(i)});
            if (found != cache.end()) {
                // A hit overwrites the number stored at the fill, using the value that cache.find
                // gets as its last argument.
                found->second.second = 1000.0 + i;
                ++hits;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kThumbnailLookups);
}
BENCHMARK(UnorderedMapReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
