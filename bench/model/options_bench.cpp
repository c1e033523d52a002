// Option reads as the program makes them, by id on every use: 10^7 getInt and getString calls on the
// client's options, each next to std::map::find of the same keys on a map holding the same values (for
// texts, find and a copy of the value, which is what the getter hands out).
#include "common/model/options/client_options.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::VexorClientOptions;

namespace {

constexpr int64_t kCalls = 10000000;

const VexorClientOptions& clientOptions()
{
    static const VexorClientOptions options;
    return options;
}

// The ids of one type, in a fixed shuffled order, so lookups do not walk the map in order.
template <typename Map>
std::vector<int> idsOf(const Map& map)
{
    std::vector<int> ids;
    for (const auto& entry : map) {
        ids.push_back(entry.first);
    }
    std::vector<int> shuffled;
    for (size_t i = 0; i < ids.size(); ++i) {
        shuffled.push_back(ids[(i * 7) % ids.size()]);
    }
    return shuffled;
}

void BM_OptionsGetInt(benchmark::State& state)
{
    const VexorClientOptions& options = clientOptions();
    const std::vector<int> ids = idsOf(options.intOptions());
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(options.getInt(ids[next]));
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_OptionsGetInt)->Iterations(kCalls)->MeasureProcessCPUTime();

void BM_MapFindInt(benchmark::State& state)
{
    std::map<int, int> map;
    for (const auto& [id, option] : clientOptions().intOptions()) {
        map.emplace(id, option.value);
    }
    const std::vector<int> ids = idsOf(map);
    size_t next = 0;
    for (auto _ : state) {
        auto it = map.find(ids[next]);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_MapFindInt)->Iterations(kCalls)->MeasureProcessCPUTime();

void BM_OptionsGetString(benchmark::State& state)
{
    const VexorClientOptions& options = clientOptions();
    const std::vector<int> ids = idsOf(options.textOptions());
    size_t next = 0;
    for (auto _ : state) {
        std::string value = options.getString(ids[next]);
        benchmark::DoNotOptimize(value.data());
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_OptionsGetString)->Iterations(kCalls)->MeasureProcessCPUTime();

void BM_MapFindStringCopy(benchmark::State& state)
{
    std::map<int, std::string> map;
    for (const auto& [id, option] : clientOptions().textOptions()) {
        map.emplace(id, option.value.empty() ? option.defaultValue : option.value);
    }
    const std::vector<int> ids = idsOf(map);
    size_t next = 0;
    for (auto _ : state) {
        auto it = map.find(ids[next]);
        std::string value = it == map.end() ? std::string() : it->second;
        benchmark::DoNotOptimize(value.data());
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_MapFindStringCopy)->Iterations(kCalls)->MeasureProcessCPUTime();

}  // namespace
