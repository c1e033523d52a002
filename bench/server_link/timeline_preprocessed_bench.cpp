// The questions of one paint of the timeline's camera bars: 20 cameras, 2,320 columns (a 1,920-pixel strip
// and its margins) at 30 s per column, four kinds (motion level, audio, video-tag coverage with its tag,
// events), every camera's day held by the real timeline cache client. Each painted row takes one stamp, so the
// cache fetches each of its days once per row, as the view does.
//
// Reference: the same sums over plain prefix arrays in std::vector, built once, and the same event lookups in
// a multimap: what the answers cost without the cache's records, fetches and growth checks.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "common/server_link/timeline/timeline_preprocessed_cache.h"
#include "tests/common/test_support.h"
#include "tests/fakes/fake_server_request_service.h"

namespace {

using vms_common::kova_core_client::TimelineCacheClient;
using vms_common::kova_core_client::TimelinePreprocessedCache;
using vms_common::kova_core_client::TimelineVideoTag;

constexpr uint64_t kBenchServer = 11;
constexpr int kBenchCameras = 20;
constexpr int kBenchColumns = 2320;
constexpr int32_t kBenchDay = 46037;
constexpr double kBenchSecond = 1.0 / 86400.0;
constexpr double kBenchColumn = 30 * kBenchSecond;
// The strip from 02:00 on: 2,320 columns end at 21:20, within the day.
constexpr double kBenchFirstColumn = kBenchDay + 2.0 / 24.0;

template <typename Value>
void benchAppend(std::string& out, Value value)
{
    char bytes[sizeof(Value)];
    std::memcpy(bytes, &value, sizeof(Value));
    out.append(bytes, sizeof(Value));
}

// A camera's day: motion and audio levels that vary by second, a tag every 20 minutes lasting 5, an event every
// 97 seconds.
struct BenchDay {
    std::string motion = std::string(86400, '\0');
    std::string audio = std::string(86400, '\0');
    std::string events;
    std::string tags;
    std::vector<std::pair<double, std::string>> eventList;
    std::vector<TimelineVideoTag> tagList;

    explicit BenchDay(int camera)
    {
        for (int s = 0; s < 86400; ++s) {
            motion[static_cast<size_t>(s)] = static_cast<char>((s * 7 + camera) % 256);
            audio[static_cast<size_t>(s)] = static_cast<char>((s / 60 + camera) % 3 == 0 ? 40 : 0);
        }
        for (int s = camera; s < 86400; s += 97) {
            eventList.emplace_back(kBenchDay + (s + 0.5) * kBenchSecond, "Motion(Line " + std::to_string(s % 4) + ")");
        }
        benchAppend(events, static_cast<int32_t>(eventList.size()));
        for (const auto& [time, text] : eventList) {
            benchAppend(events, time);
            events += text;
            events += '\0';
        }
        for (int s = 0; s + 300 < 86400; s += 1200) {
            TimelineVideoTag tag;
            tag.id = static_cast<uint64_t>(camera) * 1000 + static_cast<uint64_t>(s / 1200) + 1;
            tag.start = kBenchDay + (s + 0.5) * kBenchSecond;
            tag.dateTime = tag.start;
            tag.end = kBenchDay + (s + 300.5) * kBenchSecond;
            tag.title = "Tag";
            tagList.push_back(tag);
        }
        benchAppend(tags, static_cast<int32_t>(tagList.size()));
        for (const TimelineVideoTag& tag : tagList) {
            benchAppend(tags, tag.id);
            benchAppend(tags, tag.start);
            benchAppend(tags, tag.dateTime);
            benchAppend(tags, tag.end);
            tags += tag.title + '\0' + tag.comment + '\0';
        }
    }
};

void benchDeliver(TimelineCacheClient& client, int32_t device, const char* kind, const std::string& data)
{
    vms_common::kova_core::TimelineKey key;
    key.serverId = kBenchServer;
    key.deviceId = device;
    key.name = kind;
    key.start = kBenchDay;
    key.end = kBenchDay + 1.0;
    TRyxMemoryStream stream;
    stream.write(data.data(), static_cast<int>(data.size()));
    client.onReply(key, stream);
}

int benchSecond(double t)
{
    return vms_common::kova_core_client::timelineSecondOfDay(t);
}

void BM_PreprocessedCacheOnePaint(benchmark::State& state)
{
    vexor::test::TempDir dir;
    vexor::fakes::RecordingRequestService service;
    TimelineCacheClient client(dir.file("TimelineCacheClient/"), service);
    for (int camera = 0; camera < kBenchCameras; ++camera) {
        const BenchDay day(camera);
        benchDeliver(client, camera, "Motion", day.motion);
        benchDeliver(client, camera, "Audio", day.audio);
        benchDeliver(client, camera, "Event", day.events);
        benchDeliver(client, camera, "videotag", day.tags);
    }
    TimelinePreprocessedCache cache;
    cache.setDataService(&client);
    const double reference = kBenchDay + 1.0;  // a past day: fetched, never asked again
    int64_t stamp = 0;
    std::multimap<double, std::string> events;
    const auto paint = [&] {
        int64_t sum = 0;
        for (int camera = 0; camera < kBenchCameras; ++camera) {
            ++stamp;
            for (int column = 0; column < kBenchColumns; ++column) {
                const double t0 = kBenchFirstColumn + column * kBenchColumn;
                const double t1 = t0 + kBenchColumn;
                sum += cache.motionLevel(kBenchServer, camera, t0, t1, reference, stamp);
                sum += cache.audioLevel(kBenchServer, camera, t0, t1, reference, stamp);
                TimelineVideoTag tag;
                sum += cache.videoTagsBetween(kBenchServer, camera, t0, t1, reference, stamp, tag);
                events.clear();
                cache.eventsBetween(kBenchServer, camera, t0, t1, reference, events, stamp);
                sum += static_cast<int64_t>(events.size() + tag.id);
            }
        }
        return sum;
    };
    // The reference builds its tables before its loop; the cache makes its records on the first paint (which
    // asks the client for each day) and fills their tables on the second (which finds the days the client
    // holds). Two paints before the loop make both loops the paint of a view already shown: the run whose
    // instructions are counted has a single iteration, which otherwise was mostly the records' making.
    benchmark::DoNotOptimize(paint());
    benchmark::DoNotOptimize(paint());
    for (auto _ : state) {
        benchmark::DoNotOptimize(paint());
    }
}
BENCHMARK(BM_PreprocessedCacheOnePaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The reference: each camera's four tables as prefix sums in vectors, and its events in a multimap.
struct BenchPrefixCamera {
    std::vector<int32_t> motion = std::vector<int32_t>(86401, 0);
    std::vector<int32_t> audio = std::vector<int32_t>(86401, 0);
    std::vector<int32_t> tags = std::vector<int32_t>(86401, 0);
    std::vector<int32_t> events = std::vector<int32_t>(86401, 0);
    std::multimap<double, std::string> eventTimes;
    std::vector<TimelineVideoTag> tagList;
};

void BM_PlainPrefixArraysOnePaint(benchmark::State& state)
{
    std::vector<BenchPrefixCamera> cameras(kBenchCameras);
    for (int camera = 0; camera < kBenchCameras; ++camera) {
        const BenchDay day(camera);
        BenchPrefixCamera& c = cameras[static_cast<size_t>(camera)];
        std::vector<int32_t> coverage(86400, 0);
        std::vector<int32_t> counts(86400, 0);
        for (const TimelineVideoTag& tag : day.tagList) {
            for (int s = benchSecond(tag.start); s < benchSecond(tag.end); ++s) {
                ++coverage[static_cast<size_t>(s)];
            }
        }
        for (const auto& [time, text] : day.eventList) {
            ++counts[static_cast<size_t>(benchSecond(time))];
            c.eventTimes.emplace(time, text);
        }
        for (size_t s = 0; s < 86400; ++s) {
            c.motion[s + 1] = c.motion[s] + static_cast<uint8_t>(day.motion[s]);
            c.audio[s + 1] = c.audio[s] + static_cast<uint8_t>(day.audio[s]);
            c.tags[s + 1] = c.tags[s] + coverage[s];
            c.events[s + 1] = c.events[s] + counts[s];
        }
        c.tagList = day.tagList;
    }
    std::multimap<double, std::string> events;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const BenchPrefixCamera& c : cameras) {
            for (int column = 0; column < kBenchColumns; ++column) {
                const double t0 = kBenchFirstColumn + column * kBenchColumn;
                const double t1 = t0 + kBenchColumn;
                const auto sf = static_cast<size_t>(benchSecond(t0));
                const auto st = static_cast<size_t>(benchSecond(t1));
                sum += (c.motion[st + 1] - c.motion[sf]) / static_cast<int32_t>(st - sf + 1);
                sum += c.audio[st + 1] - c.audio[sf];
                const int32_t covered = st == sf ? c.tags[sf + 1] - c.tags[sf] : c.tags[st] - c.tags[sf];
                sum += covered;
                TimelineVideoTag tag;
                if (covered > 0) {
                    for (const TimelineVideoTag& held : c.tagList) {
                        if ((held.start <= t0 && t0 <= held.end) || (held.start <= t1 && t1 <= held.end)) {
                            tag = held;
                            break;
                        }
                    }
                }
                events.clear();
                for (auto it = c.eventTimes.lower_bound(t0); it != c.eventTimes.end() && it->first <= t1; ++it) {
                    events.emplace(it->first, it->second);
                }
                sum += static_cast<int64_t>(events.size() + tag.id);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainPrefixArraysOnePaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
