// The macro thread's throughput: 100,000 signals of mixed names offered to 200 macros that expect three
// signals each, from the first AddSignal to the last evaluate. The reference hands the same signals over
// a bare mutex, condition variable and std::deque to one consumer thread that offers each to the same
// macros (processSignal, then evaluate), so the ratio is what the macro thread's own machinery costs: its
// bounded queue, the analytics normalisation, the waiting checks and the per-macro filters.
//
// The macro thread keeps only the newest 1024 signals, so both sides hand over in rounds of 512 ended by a
// marker signal whose macro wakes the producer: no signal is dropped and both wait the same way.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/thread/macro_thread.h"

namespace {

using vms_common::kova_core::OwnedSignal;
using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacro;
using vms_common::kova_core::TMacroThread;
using vms_common::kova_core::TSignal;
using MacroThreadBenchList = kova::TSharedSafeTypedList<TMacro*>;

constexpr int kMacroBenchMacros = 200;
constexpr int kMacroBenchSignals = 100000;
constexpr int kMacroBenchRound = 512;
constexpr int kMacroBenchKinds = 120;  // the macros expect 100 of them; the rest match nothing

// Counts the markers the consumer has reached.
struct MacroBenchRounds {
    void reached()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++markers;
        }
        changed.notify_all();
    }
    void waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return markers >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int markers = 0;
};

TSignal* macroBenchExpected(const std::string& name)
{
    auto* signal = new TSignal(name);
    signal->parameters.clear();  // any value matches
    return signal;
}

void fillMacroBenchList(MacroThreadBenchList& list, MacroBenchRounds& rounds)
{
    kova::TWriteLocker writer(*list.lock);
    for (int i = 0; i < kMacroBenchMacros; ++i) {
        auto* macro = new TMacro;
        macro->name = "Macro" + std::to_string(i);
        macro->active = true;
        macro->conditionAnd = i % 2 == 0;
        macro->timeout = 10;
        for (int k : {i % 100, (i * 7 + 1) % 100, (i * 13 + 2) % 100}) {
            macro->expectedSignals.Add(macroBenchExpected("Kind" + std::to_string(k)));
        }
        macro->actions.Add(new TAction("Nothing", false));
        list.Add(macro);
    }
    auto* marker = new TMacro;
    marker->name = "Marker";
    marker->active = true;
    marker->expectedSignals.Add(macroBenchExpected("Marker"));
    auto* action = new TAction("Wake", false);
    action->executor = [&rounds](TAction* a) {
        a->proceed = true;
        rounds.reached();
    };
    marker->actions.Add(action);
    list.Add(marker);
}

std::vector<std::unique_ptr<TSignal>> macroBenchSignals()
{
    std::vector<std::unique_ptr<TSignal>> signals;
    for (int i = 0; i < kMacroBenchSignals; ++i) {
        auto signal = std::make_unique<TSignal>("Kind" + std::to_string((i * 37) % kMacroBenchKinds));
        signal->setValue(std::to_string(i % 10));
        signal->markTriggered();
        signals.push_back(std::move(signal));
    }
    return signals;
}

TSignal* macroBenchMarker()
{
    auto* signal = new TSignal("Marker");
    signal->markTriggered();
    return signal;
}

void MacroThreadThroughput(benchmark::State& state)
{
    const auto signals = macroBenchSignals();
    MacroBenchRounds rounds;
    MacroThreadBenchList macros(true);
    fillMacroBenchList(macros, rounds);
    TMacroThread thread(false);
    thread.macroList = &macros;
    int markersSent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMacroBenchSignals; ++i) {
            thread.AddSignal(OwnedSignal(new TSignal(*signals[size_t(i)])));
            if (i % kMacroBenchRound == kMacroBenchRound - 1 || i == kMacroBenchSignals - 1) {
                thread.AddSignal(OwnedSignal(macroBenchMarker()));
                rounds.waitFor(++markersSent);
            }
        }
    }
    thread.Terminate();
    state.SetItemsProcessed(state.iterations() * kMacroBenchSignals);
}
BENCHMARK(MacroThreadThroughput)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same signals and macros behind a bare mutex, condition variable and std::deque.
void MacroThreadDequeReference(benchmark::State& state)
{
    const auto signals = macroBenchSignals();
    MacroBenchRounds rounds;
    MacroThreadBenchList macros(true);
    fillMacroBenchList(macros, rounds);
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::unique_ptr<TSignal>> queue;
    bool stop = false;
    std::thread consumer([&] {
        for (;;) {
            std::unique_ptr<TSignal> signal;
            {
                std::unique_lock<std::mutex> lock(mutex);
                arrived.wait(lock, [&] { return stop || !queue.empty(); });
                if (queue.empty()) {
                    return;
                }
                signal = std::move(queue.front());
                queue.pop_front();
            }
            kova::TReadLocker reader(*macros.lock);
            for (TMacro* macro : macros) {
                macro->processSignal(*signal);
                macro->evaluate();
            }
        }
    });
    const auto hand = [&](TSignal* signal) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.emplace_back(signal);
        }
        arrived.notify_one();
    };
    int markersSent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMacroBenchSignals; ++i) {
            hand(new TSignal(*signals[size_t(i)]));
            if (i % kMacroBenchRound == kMacroBenchRound - 1 || i == kMacroBenchSignals - 1) {
                hand(macroBenchMarker());
                rounds.waitFor(++markersSent);
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    arrived.notify_one();
    consumer.join();
    state.SetItemsProcessed(state.iterations() * kMacroBenchSignals);
}
BENCHMARK(MacroThreadDequeReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
