// Two hot paths of the timeline and event list panels, each against a careful reference in the same
// process, interleaved in rounds and timed in thread CPU time (the machine is shared):
// - the timeline's pixel table for a strip 3695 pixels wide (4096 columns around the playback position,
//   each with its local time), as determinePixelDateTimes fills it on every drag and playback step, against
//   4096 bare localtime_r calls on the same moments;
// - 10,000 events through the event list's addEvent and limitRows (colour lookup, value translation, the
//   1000-row cap), against a bare QTableWidget::insertRow(0) with five setItem and the same cap.
// The counter "cpu_ratio" is candidate / reference. TZ is Europe/Berlin.
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/macros/signals/signal_viewer.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPanelsBenchPosition = 46037.5;  // 2026-01-15 12:00 UTC
constexpr int kPanelsBenchStripWidth = 3695;
constexpr int kPanelsBenchTables = 200;
constexpr int kPanelsBenchEvents = 10000;

double panelsBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void panelsBenchApplication()
{
    static int argc = 1;
    static char name[] = "timeline_event_panels_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    static QApplication app(argc, argv);
}

// 4096 columns, 30 seconds each, their left edges turned into local broken-down time.
double panelsBenchBareLocalTimes(double position)
{
    double sum = 0;
    const double column = 30.0 / 86400.0;
    // The centre column, as the table counts it (rounded down).
    const int centre = (kPanelsBenchStripWidth + 400) / 2;
    for (int i = 0; i < kPanelsBenchStripWidth + 401; ++i) {
        const double left = position + (i - centre) * column - column / 2;
        const auto seconds = static_cast<time_t>(std::floor((left - 25569.0) * 86400.0));
        tm local{};
        localtime_r(&seconds, &local);
        sum += local.tm_hour + local.tm_gmtoff;
    }
    return sum;
}

void timelinePixelTableBench(benchmark::State& state)
{
    panelsBenchApplication();
    TfoViewerPanelTimeline panel;
    panel.resize(kPanelsBenchStripWidth + 250, 300);
    panel.ribbonView().findChild<QWidget*>(QStringLiteral("timeRibbon"))->resize(kPanelsBenchStripWidth, 20);
    panel.applyPlaybackDateTime(kova::TDateTime(kPanelsBenchPosition));
    for (auto _ : state) {
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        double sink = 0;
        for (int round = 0; round < kPanelsBenchTables; ++round) {
            double began = panelsBenchThreadSeconds();
            panel.determinePixelDateTimes();
            candidateSeconds += panelsBenchThreadSeconds() - began;
            sink += panel.pixelTable().value(100, 2);
            began = panelsBenchThreadSeconds();
            sink += panelsBenchBareLocalTimes(kPanelsBenchPosition);
            referenceSeconds += panelsBenchThreadSeconds() - began;
        }
        benchmark::DoNotOptimize(sink);
        state.counters["columns"] = panel.pixelTable().columns();
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
    }
}

std::vector<std::shared_ptr<vms_common::kova_core_client::SignalViewer>> panelsBenchEvents()
{
    std::vector<std::shared_ptr<vms_common::kova_core_client::SignalViewer>> events;
    for (int i = 0; i < kPanelsBenchEvents; ++i) {
        auto signal =
            std::make_shared<vms_common::kova_core_client::SignalViewer>(i % 3 == 0 ? "Motion" : "AlarmInput1");
        signal->addDisplayText("2026-01-15 12:00:" + std::to_string(i % 60));
        signal->addDisplayText("Server " + std::to_string(i % 4));
        signal->addDisplayText("Camera " + std::to_string(i % 50));
        signal->addDisplayText(signal->text);
        signal->addDisplayText(i % 5 == 0 ? "Line 2 Type=Person" : "Value " + std::to_string(i));
        events.push_back(std::move(signal));
    }
    return events;
}

void eventListAddBench(benchmark::State& state)
{
    panelsBenchApplication();
    const auto events = panelsBenchEvents();
    for (auto _ : state) {
        TfoViewerPanelEventList panel;
        panel.setPanelEnabled(true);
        QTableWidget reference;
        reference.setColumnCount(5);
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        for (int done = 0; done < kPanelsBenchEvents; done += 1000) {
            double began = panelsBenchThreadSeconds();
            for (int i = done; i < done + 1000; ++i) {
                panel.addEvent(events[static_cast<size_t>(i)]);
                panel.limitRows();
            }
            candidateSeconds += panelsBenchThreadSeconds() - began;
            began = panelsBenchThreadSeconds();
            for (int i = done; i < done + 1000; ++i) {
                const auto& signal = *events[static_cast<size_t>(i)];
                reference.insertRow(0);
                for (int column = 0; column < 5; ++column) {
                    auto* item = new QTableWidgetItem(QString::fromStdString(signal.displayText(column)));
                    item->setForeground(QColor(187, 187, 187));
                    reference.setItem(0, column, item);
                }
                while (reference.rowCount() > TfoViewerPanelEventList::kMaxRows) {
                    reference.removeRow(reference.rowCount() - 1);
                }
            }
            referenceSeconds += panelsBenchThreadSeconds() - began;
        }
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
    }
}

}  // namespace

BENCHMARK(timelinePixelTableBench)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(eventListAddBench)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
