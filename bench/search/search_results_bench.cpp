// A search tab taking 100,000 result signals (newest first, oldest first, shuffled; from one thread and from
// four), against the same work with the results kept in a std::multiset keyed by time, and with the results
// pushed back and sorted once at the end. Every variant makes the same result records (a copy of the signal
// with its display texts), tests for a repeat (the multiset on the equal range, the sorted vector once at the
// end) and lets its records go at the end of each pass, under one mutex when four threads share it. The
// "allocs/signal" counter counts calls of the global operator new per signal in the timed part, after a warm
// pass.
#include "bench/bench_offscreen_app.h"
#include "client/search/search_events_tab.h"
#include "common/macros/signals/signal_viewer.h"
#include "tests/common/counting_new.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using vms_common::kova_core_client::SignalViewer;

constexpr int kResultsBenchCount = 100000;

enum ResultsBenchOrder { kNewestFirst = 0, kOldestFirst = 1, kShuffled = 2 };

// The signals as the servers send them, in the order of the argument: distinct times a second apart.
const std::vector<SignalViewer>& resultsBenchSignals(int order)
{
    static std::vector<std::vector<SignalViewer>> made(3);
    std::vector<SignalViewer>& input = made[static_cast<size_t>(order)];
    if (!input.empty()) {
        return input;
    }
    std::vector<int> index(kResultsBenchCount);
    std::iota(index.begin(), index.end(), 0);
    if (order == kNewestFirst) {
        std::reverse(index.begin(), index.end());
    } else if (order == kShuffled) {
        std::shuffle(index.begin(), index.end(), std::mt19937(42));
    }
    input.reserve(kResultsBenchCount);
    for (const int i : index) {
        SignalViewer signal("Motion");
        signal.timestamp = 46000.0 + i / 86400.0;
        signal.setServerId(static_cast<uint64_t>(1 + i % 3));
        signal.setDeviceId(i % 50);
        signal.setValue("zone " + std::to_string(i % 8));
        // As a signal read from a server's answer holds them: its state among its parameters.
        signal.writeState();
        input.push_back(std::move(signal));
    }
    return input;
}

// The record every variant makes of a signal: a copy with the display texts the tab gives it (no server list:
// the names are "-").
void resultsBenchPrepare(SignalViewer& record)
{
    record.serverName = "-";
    record.deviceName = "-";
    record.timeWithMilliseconds = false;
    record.displayTextCount = record.updateDisplayTexts();
}

bool resultsBenchEqual(const SignalViewer& a, const SignalViewer& b)
{
    return a.timestamp == b.timestamp && a.getServerId() == b.getServerId() && a.getDeviceId() == b.getDeviceId() &&
           a.text == b.text && a.getValue() == b.getValue();
}

// Runs the part of the input of each of `threads` threads (0 runs it on this thread).
template <typename Add>
void resultsBenchFeed(const std::vector<SignalViewer>& input, int threads, Add add)
{
    if (threads <= 1) {
        for (const SignalViewer& signal : input) {
            add(signal);
        }
        return;
    }
    std::vector<std::thread> workers;
    const size_t share = input.size() / static_cast<size_t>(threads);
    for (int t = 0; t < threads; ++t) {
        const size_t first = share * static_cast<size_t>(t);
        const size_t last = t + 1 == threads ? input.size() : first + share;
        workers.emplace_back([&input, first, last, &add] {
            for (size_t i = first; i < last; ++i) {
                add(input[i]);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void resultsBenchReport(benchmark::State& state, uint64_t before)
{
    const uint64_t after = vexor::test::allocationCount();
    state.counters["allocs/signal"] = benchmark::Counter(static_cast<double>(after - before) / kResultsBenchCount,
                                                         benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kResultsBenchCount);
}

void SearchResultsEventsTab(benchmark::State& state)
{
    benchOffscreenApplication("search_results_bench");
    const std::vector<SignalViewer>& input = resultsBenchSignals(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    CtrlSearchEvents tab;
    // A search of every time: each signal is a result.
    tab.setSearchedSpanUnbounded();
    // Warm: the pool holds every record and the list its blocks.
    resultsBenchFeed(input, 1, [&](const SignalViewer& signal) { tab.addSignal(signal); });
    tab.clearResults();
    const uint64_t before = vexor::test::allocationCount();
    for (auto _ : state) {
        resultsBenchFeed(input, threads, [&](const SignalViewer& signal) { tab.addSignal(signal); });
        benchmark::DoNotOptimize(tab.results()->value.size());
        tab.clearResults();
    }
    resultsBenchReport(state, before);
}

// Later first; looked up by a time alone, so that a search makes no record.
struct ResultsBenchLater {
    using is_transparent = void;
    bool operator()(const std::shared_ptr<SignalViewer>& a, const std::shared_ptr<SignalViewer>& b) const
    {
        return a->timestamp > b->timestamp;
    }
    bool operator()(const std::shared_ptr<SignalViewer>& a, double time) const { return a->timestamp > time; }
    bool operator()(double time, const std::shared_ptr<SignalViewer>& b) const { return time > b->timestamp; }
};

void SearchResultsMultisetReference(benchmark::State& state)
{
    const std::vector<SignalViewer>& input = resultsBenchSignals(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    std::mutex mutex;
    const auto pass = [&](std::multiset<std::shared_ptr<SignalViewer>, ResultsBenchLater>& results) {
        resultsBenchFeed(input, threads, [&](const SignalViewer& signal) {
            std::lock_guard<std::mutex> lock(mutex);
            const auto range = results.equal_range(signal.timestamp);
            for (auto it = range.first; it != range.second; ++it) {
                if (resultsBenchEqual(**it, signal)) {
                    return;
                }
            }
            auto record = std::make_shared<SignalViewer>(signal);
            resultsBenchPrepare(*record);
            // Before the results of its time, as the tab keeps them.
            results.insert(range.first, std::move(record));
        });
    };
    {
        std::multiset<std::shared_ptr<SignalViewer>, ResultsBenchLater> warm;
        pass(warm);
    }
    const uint64_t before = vexor::test::allocationCount();
    for (auto _ : state) {
        std::multiset<std::shared_ptr<SignalViewer>, ResultsBenchLater> results;
        pass(results);
        benchmark::DoNotOptimize(results.size());
    }
    resultsBenchReport(state, before);
}

void SearchResultsSortOnceReference(benchmark::State& state)
{
    const std::vector<SignalViewer>& input = resultsBenchSignals(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    std::mutex mutex;
    std::vector<std::shared_ptr<SignalViewer>> results;
    results.reserve(kResultsBenchCount);
    const uint64_t before = vexor::test::allocationCount();
    for (auto _ : state) {
        resultsBenchFeed(input, threads, [&](const SignalViewer& signal) {
            auto record = std::make_shared<SignalViewer>(signal);
            resultsBenchPrepare(*record);
            std::lock_guard<std::mutex> lock(mutex);
            results.push_back(std::move(record));
        });
        // Newest first, the later arrival first among equal times; then repeats out.
        std::reverse(results.begin(), results.end());
        std::stable_sort(results.begin(), results.end(), ResultsBenchLater());
        results.erase(std::unique(results.begin(), results.end(),
                                  [](const auto& a, const auto& b) { return resultsBenchEqual(*a, *b); }),
                      results.end());
        benchmark::DoNotOptimize(results.size());
        results.clear();
    }
    resultsBenchReport(state, before);
}

void resultsBenchArguments(benchmark::internal::Benchmark* benchmark)
{
    for (const int order : {kNewestFirst, kOldestFirst, kShuffled}) {
        for (const int threads : {1, 4}) {
            benchmark->Args({order, threads});
        }
    }
    benchmark->ArgNames({"order", "threads"})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

BENCHMARK(SearchResultsEventsTab)->Apply(resultsBenchArguments);
BENCHMARK(SearchResultsMultisetReference)->Apply(resultsBenchArguments);
BENCHMARK(SearchResultsSortOnceReference)->Apply(resultsBenchArguments);

}  // namespace
