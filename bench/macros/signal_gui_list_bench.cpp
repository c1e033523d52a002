// The event list's signal list: 100k signals arriving newest last (ascending times, a few equal), cut to
// the 1000 newest after every 100, against the reference a careful engineer would write for the same
// order: a vector sorted newest first, the place found with std::upper_bound, cut the same way.
#include "common/macros/signals/macro_signal.h"
#include "common/macros/signals/signal_gui_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using vms_common::kova_core::TKovaSignalGUIList;
using vms_common::kova_core::TSignal;

constexpr int kSignalBenchCount = 100000;

std::vector<std::shared_ptr<TSignal>> signalBenchInput()
{
    std::vector<std::shared_ptr<TSignal>> signals;
    signals.reserve(kSignalBenchCount);
    for (int i = 0; i < kSignalBenchCount; ++i) {
        auto signal = std::make_shared<TSignal>("Motion");
        signal->timestamp = 45000.0 + (i / 3) * 1e-5;  // three signals per stamp
        signals.push_back(std::move(signal));
    }
    return signals;
}

void SignalGuiListInsertAndTrim(benchmark::State& state)
{
    const auto signals = signalBenchInput();
    for (auto _ : state) {
        TKovaSignalGUIList list;
        for (int i = 0; i < kSignalBenchCount; ++i) {
            list.insertSorted(signals[size_t(i)]);
            if (i % 100 == 99) {
                list.trim();
            }
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kSignalBenchCount);
}
BENCHMARK(SignalGuiListInsertAndTrim)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void SortedVectorUpperBoundReference(benchmark::State& state)
{
    const auto signals = signalBenchInput();
    for (auto _ : state) {
        std::vector<std::shared_ptr<TSignal>> list;
        for (int i = 0; i < kSignalBenchCount; ++i) {
            const auto& signal = signals[size_t(i)];
            // Newest first; an equal time goes before the entries of that time.
            const auto place = std::upper_bound(list.begin(), list.end(), signal, [](const auto& a, const auto& b) {
                return a->timestamp >= b->timestamp;
            });
            list.insert(place, signal);
            if (i % 100 == 99 && list.size() > 1000) {
                list.resize(1000);
            }
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kSignalBenchCount);
}
BENCHMARK(SortedVectorUpperBoundReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
