// Two administration controllers at their busiest. The statistics page controller updating 1,000 device
// records in place (sorting the server's list under its lock, formatting every figure, the "Overall" row),
// against a bare QTableWidget of the same 1,001 x 14 plain items given the same texts: what the table itself
// costs. And a storm of 10,000 system signals into the system events controller with its dialog open, 1 ms
// of injected clock apart (so at most two refresh posts), against the same dedupe and copies into a plain
// vector of at most 100 signals.
//
// Reports CPU time (everything runs on this thread); the statistics run also reports how long the list's
// lock was held. Run interleaved:
//   build/bench/admin_bench --benchmark_filter='CtrlStatistics|PlainTable1001|SignalStorm'
//       --benchmark_enable_random_interleaving=true --benchmark_repetitions=5
#include "bench/bench_offscreen_app.h"
#include "client/admin/system/ctrl_statistics.h"
#include "client/admin/system/ctrl_system_warnings.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/analytics/statistics/process_statistics.h"
#include "common/system/messages/message_poster.h"
#include "ui_statistics_page.h"

#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TProcessStatistics;
using vms_common::kova_core::TSignal;

constexpr int kSystemPagesBenchRecords = 1000;
constexpr int kSystemPagesBenchSignals = 10000;

// Three vectors share the same records: records owns them, shuffled keeps the arrival order, and
// list is the working copy that update sorts. The constructor runs one update first, so the timed
// ones find every row in place, and reads from it the texts the reference table will repeat.
struct SystemPagesStatisticsFixture {
    SystemPagesStatisticsFixture()
    {
        for (int i = 0; i < kSystemPagesBenchRecords; ++i) {
            auto record = std::make_unique<TProcessStatistics>();
            // 7919 and 1000 share no factor, so the names are all different: i = 1 gives Camera
            // 919, i = 2 gives Camera 838.
            record->name = "Camera " + std::to_string((i * 7919) % kSystemPagesBenchRecords);
            record->deviceId = i + 1;
            record->keyAverage(0).setLastAverage(25.0F + static_cast<float>(i % 7) * 0.1F);
            record->liveByteAverage.setLastAverage(250000.0F + static_cast<float>(i));
            record->storeDataAverage.setLastAverage(200000.0F);
            record->inputDataAverage.setLastAverage(260000.0F);
            record->outputDataAverage.setLastAverage(90000.0F);
            record->livePercentage = 99.5F;
            record->diskUsed = int64_t{123456789} * (i % 100 + 1);
            record->firstImage = kova::TDateTime(45000.0 + i % 30);
            record->lastImage = kova::TDateTime(45280.25);
            shuffled.push_back(record.get());
            records.push_back(std::move(record));
        }
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        TfoStatistics& page = ctrl.view();
        page.showAvgFrameSize = true;
        page.showLiveFramerate = true;
        page.showProgFrameSize = true;
        page.showStoreFramerate = true;
        page.showMotion = true;
        ctrl.init();
        page.buildHeader();
        list = shuffled;
        ctrl.update(&list, &lock);
        QTableWidget* table = page.form().twStatistics;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column) {
                cells.append(table->item(row, column)->text());
            }
            texts.push_back(cells);
        }
        reference.setColumnCount(table->columnCount());
        reference.setRowCount(table->rowCount());
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                auto* item = new QTableWidgetItem();
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                reference.setItem(row, column, item);
            }
        }
    }

    // reference is a widget and is built before the constructor's body runs, so the application
    // has to be declared ahead of it.
    QApplication& app = benchOffscreenApplication("admin_bench");  // before the first widget
    std::vector<std::unique_ptr<TProcessStatistics>> records;
    std::vector<TProcessStatistics*> shuffled;
    std::vector<TProcessStatistics*> list;
    // update takes this lock itself, and std::mutex is not recursive, so a caller must not hold it
    // when calling update.
    std::mutex lock;
    CtrlStatistics ctrl;
    std::vector<QStringList> texts;
    QTableWidget reference;
};

SystemPagesStatisticsFixture& systemPagesStatistics()
{
    static SystemPagesStatisticsFixture* fixture = new SystemPagesStatisticsFixture();
    return *fixture;
}

void BM_CtrlStatisticsUpdate1000(benchmark::State& state)
{
    SystemPagesStatisticsFixture& fixture = systemPagesStatistics();
    double heldNs = 0;
    for (auto _ : state) {
        // The server's list in its arrival order again, so every update sorts.
        fixture.list = fixture.shuffled;
        fixture.ctrl.update(&fixture.list, &fixture.lock);
        heldNs += static_cast<double>(fixture.ctrl.lastLockHold().count());
        benchmark::DoNotOptimize(fixture.ctrl.view().rowCount());
    }
    state.counters["rows"] = fixture.ctrl.view().rowCount();
    state.counters["columns"] = fixture.ctrl.view().form().twStatistics->columnCount();
    // Mean hold per update, in microseconds: 200 iterations with 50,000,000 ns held in total give
    // 50,000 us, or 250 us each.
    state.counters["lock_held_us"] = heldNs / 1000.0 / static_cast<double>(state.iterations());
}

void BM_PlainTable1001x14(benchmark::State& state)
{
    SystemPagesStatisticsFixture& fixture = systemPagesStatistics();
    QTableWidget& table = fixture.reference;
    for (auto _ : state) {
        // The list is copied here too, though this loop never reads it, so both benchmarks carry
        // the same copying cost and their difference comes from the update itself. DoNotOptimize
        // on the data keeps the compiler from dropping the copy.
        fixture.list = fixture.shuffled;
        benchmark::DoNotOptimize(fixture.list.data());
        const int last = table.rowCount() - 1;
        for (int row = 0; row <= last; ++row) {
            const QStringList& cells = fixture.texts[static_cast<size_t>(row)];
            for (int column = 0; column < table.columnCount(); ++column) {
                table.item(row, column)->setText(cells[column]);
            }
        }
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.counters["rows"] = table.rowCount();
    state.counters["columns"] = table.columnCount();
}

class SystemPagesPostCounter : public MessagePoster {
public:
    bool postMessage(int code, uint64_t, uint64_t, bool) override
    {
        // Other codes are accepted but not counted. Nothing is delivered, so a posted refresh
        // never runs inside the storm; the true result only tells the sender that the post
        // succeeded.
        posts += code == CtrlSystemWarnings::kShowViewMessage ? 1 : 0;
        return true;
    }
    int posts = 0;
};

std::vector<TSignal> systemPagesSignals()
{
    const char* names[] = {"Storage", "Database", "SystemEvent", "MotionDetected"};
    std::vector<TSignal> storm;
    for (int i = 0; i < kSystemPagesBenchSignals; ++i) {
        // Name, value and server all repeat with i % 300, since 4 and 3 both divide 300: the storm
        // holds 300 different signals, 75 of them MotionDetected. For example i = 5 is Database,
        // Event 5, server 3, and i = 305 is the same again, only with a later timestamp.
        TSignal signal(names[i % 4]);
        signal.setValue("Event " + std::to_string(i % 300));
        signal.setServerId(static_cast<uint64_t>(1 + i % 3));
        signal.timestamp = 46000.0 + i / 86400000.0;
        storm.push_back(signal);
    }
    return storm;
}

void BM_SystemWarningsSignalStorm(benchmark::State& state)
{
    benchOffscreenApplication("admin_bench");
    const std::vector<TSignal> storm = systemPagesSignals();
    SystemPagesPostCounter poster;
    // The poster is a local object that is registered globally, so the nullptr call at the end
    // must run before it goes out of scope, or later posts would reach a dead object.
    setMessagePoster(&poster);
    int posts = 0;
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ctrl = std::make_unique<CtrlSystemWarnings>();
        double now = 46000.0;
        // The hooks go in before init. The clock refers to now, which is declared after ctrl and
        // so would die first at the end of the pass; the explicit ctrl.reset() below destroys the
        // controller while now still exists.
        ctrl->clock = [&now] { return kova::TDateTime(now); };
        ctrl->armRefresh = [](int) {};
        ctrl->followupPath = "/nonexistent/EventFollowup.ini";
        ctrl->init();
        ctrl->view().show();
        // Cleared after init and show, so only posts made by the storm are counted.
        poster.posts = 0;
        state.ResumeTiming();
        for (const TSignal& signal : storm) {
            // The clock moves before each signal, by 1 ms expressed in days, so the whole storm
            // spans 10 seconds.
            now += 0.001 / 86400.0;
            ctrl->addSignal(signal);
        }
        state.PauseTiming();
        // Read while the controller still exists. Each pass overwrites these values, so the
        // counters show the final pass.
        posts = poster.posts;
        kept = ctrl->events().size();
        ctrl.reset();
        state.ResumeTiming();
    }
    setMessagePoster(nullptr);
    state.counters["posts"] = posts;
    state.counters["kept"] = static_cast<double>(kept);
}

// What the storm costs without the controller: the same linear dedupe over at most 100 kept copies.
void BM_SignalStormVectorDedupe(benchmark::State& state)
{
    const std::vector<TSignal> storm = systemPagesSignals();
    for (auto _ : state) {
        std::vector<std::unique_ptr<TSignal>> kept;
        for (const TSignal& signal : storm) {
            if (signal.handled || signal.text == "MotionDetected") {
                continue;
            }
            const std::string value = signal.getValue();
            const uint64_t server = signal.getServerId();
            // With this storm no match is ever found: a signal comes back 300 signals later, after
            // 224 others were kept, and only the newest 100 remain. Every signal that gets here is
            // therefore compared against the whole vector and then copied.
            const bool found = std::any_of(kept.begin(), kept.end(), [&](const std::unique_ptr<TSignal>& k) {
                return k->getValue() == value && k->text == signal.text && k->getServerId() == server;
            });
            if (found) {
                continue;
            }
            kept.push_back(std::make_unique<TSignal>(signal));
            // One signal is added at a time, so this removes at most one: 101 become 100, the
            // oldest going first. The erase shifts pointers, not signals.
            while (kept.size() > 100) {
                kept.erase(kept.begin());
            }
        }
        benchmark::DoNotOptimize(kept.size());
    }
}

}  // namespace

BENCHMARK(BM_CtrlStatisticsUpdate1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PlainTable1001x14)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SystemWarningsSignalStorm)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SignalStormVectorDedupe)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
