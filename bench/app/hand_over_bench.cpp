// The hand-over from worker threads to the UI thread, and what the application event filter costs on the
// UI thread's every event.
//
// - Hand-over: 4 producer threads post 25,000 messages each through the installed QtMessagePoster; the
//   application event filter takes them off the queue and hands them to a handler. Measured: events per
//   second and the post-to-handler latency (p50, p99). Reference: the same threads posting a bare QEvent
//   of their own with QCoreApplication::postEvent to an object that takes it in customEvent, no filter.
// - Filter overhead: 1,000,000 paint events sent to an object, without the filter, with it (automatic
//   logout off) and with it watching activity (automatic logout on).
#include "client/app/app_events.h"
#include "client/app/kova_event_filter.h"
#include "client/app/qt_message_poster.h"

#include "bench/bench_offscreen_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int kBenchProducers = 4;
constexpr int kBenchPostsEach = 25000;
constexpr int kBenchTotal = kBenchProducers * kBenchPostsEach;

int64_t benchNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct LatencyRecord {
    std::vector<int64_t> latencies;
    int delivered = 0;

    void reset()
    {
        latencies.clear();
        latencies.reserve(kBenchTotal);
        delivered = 0;
    }
    void add(int64_t postedAt)
    {
        latencies.push_back(benchNowNs() - postedAt);
        if (++delivered == kBenchTotal) {
            QCoreApplication::exit(0);
        }
    }
    void report(benchmark::State& state, std::vector<int64_t>& all)
    {
        all.insert(all.end(), latencies.begin(), latencies.end());
        std::sort(all.begin(), all.end());
        if (!all.empty()) {
            state.counters["p50_us"] = static_cast<double>(all[all.size() / 2]) / 1000.0;
            state.counters["p99_us"] = static_cast<double>(all[all.size() * 99 / 100]) / 1000.0;
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBenchTotal);
    }
};

template <typename Post>
void benchRunProducers(Post post)
{
    std::vector<std::thread> producers;
    for (int p = 0; p < kBenchProducers; ++p) {
        producers.emplace_back([p, &post] {
            for (int i = 0; i < kBenchPostsEach; ++i) {
                post(p, i);
            }
        });
    }
    QCoreApplication::exec();
    for (auto& t : producers) {
        t.join();
    }
}

void BM_HandOverPosterAndFilter(benchmark::State& state)
{
    QApplication& app = benchOffscreenApplication("hand_over_bench");
    QtMessagePoster poster;
    setMessagePoster(&poster);
    KovaEventFilter filter;
    LatencyRecord record;
    filter.onKovaEvent = [&record](KovaEvent& e) {
        record.add(static_cast<int64_t>(e.value1()));
        return true;
    };
    app.installEventFilter(&filter);
    std::vector<int64_t> all;
    for (auto _ : state) {
        record.reset();
        benchRunProducers([](int p, int i) { postMessage(40 + p, static_cast<uint64_t>(benchNowNs()), i); });
        all.insert(all.end(), record.latencies.begin(), record.latencies.end());
        record.latencies.clear();
    }
    app.removeEventFilter(&filter);
    setMessagePoster(nullptr);
    record.report(state, all);
}
BENCHMARK(BM_HandOverPosterAndFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The reference: Qt's own posting of a minimal event, taken in customEvent, no filter anywhere.
class BenchTimedEvent : public QEvent {
public:
    explicit BenchTimedEvent(int64_t postedAt)
        : QEvent(static_cast<QEvent::Type>(QEvent::User + 500)), postedAt(postedAt)
    {
    }
    int64_t postedAt;
};

class BenchReceiver : public QObject {
public:
    explicit BenchReceiver(LatencyRecord& record) : record_(record) {}

protected:
    void customEvent(QEvent* event) override { record_.add(static_cast<BenchTimedEvent*>(event)->postedAt); }

private:
    LatencyRecord& record_;
};

void BM_BarePostEventToCustomEvent(benchmark::State& state)
{
    benchOffscreenApplication("hand_over_bench");
    LatencyRecord record;
    BenchReceiver receiver(record);
    std::vector<int64_t> all;
    for (auto _ : state) {
        record.reset();
        benchRunProducers(
            [&receiver](int, int) { QCoreApplication::postEvent(&receiver, new BenchTimedEvent(benchNowNs())); });
        all.insert(all.end(), record.latencies.begin(), record.latencies.end());
        record.latencies.clear();
    }
    record.report(state, all);
}
BENCHMARK(BM_BarePostEventToCustomEvent)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

class BenchPaintTarget : public QObject {
public:
    bool event(QEvent* e) override
    {
        ++seen;
        return e->type() == QEvent::Paint;
    }
    int64_t seen = 0;
};

// An application event filter that lets every event pass: what Qt's routing of an event through an
// application filter costs, whatever the filter does.
class BenchPassingFilter : public QObject {
protected:
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

// 0: no filter; 1: the filter, automatic logout off; 2: the filter watching activity; 3: a filter that
// lets every event pass.
void BM_PaintEvents(benchmark::State& state)
{
    QApplication& app = benchOffscreenApplication("hand_over_bench");
    const int mode = static_cast<int>(state.range(0));
    KovaEventFilter filter;
    int activity = 0;
    filter.onKovaEvent = [](KovaEvent&) { return true; };
    filter.onObjectEvent = [](ObjectPostEvent&) { return true; };
    filter.onKeyPress = [](QKeyEvent&) { return false; };
    filter.onActivity = [&activity] { ++activity; };
    filter.isActivityWatched = [mode] { return mode == 2; };
    BenchPassingFilter passing;
    QObject* installed = mode == 3 ? static_cast<QObject*>(&passing) : &filter;
    if (mode > 0) {
        app.installEventFilter(installed);
    }
    BenchPaintTarget target;
    QEvent paint(QEvent::Paint);
    constexpr int kPaints = 1000000;
    for (auto _ : state) {
        for (int i = 0; i < kPaints; ++i) {
            QCoreApplication::sendEvent(&target, &paint);
        }
    }
    if (mode > 0) {
        app.removeEventFilter(installed);
    }
    benchmark::DoNotOptimize(target.seen);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPaints);
    state.counters["ns_per_event"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPaints,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaintEvents)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
