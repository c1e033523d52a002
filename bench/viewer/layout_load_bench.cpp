// A layout of 64 live panels read from its layouts ini section, shown and scaled into a 1280 x 720 monitor,
// then destroyed, against 64 bare QWidgets created on a container, placed at the same rectangles, shown,
// placed again at the scaled rectangles and destroyed.
//
// Candidate and reference run interleaved, timed in thread CPU time (the machine is shared); the counter
// "cpu_ratio" is candidate / reference. The panels have no media service: no stream is asked for.
#include "bench/bench_instructions.h"
#include "bench/bench_offscreen_app.h"
#include "client/viewer/layouts/layout.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the same 64-panel grid twice per round, once as a layout loaded from ini text and once as
// plain widgets, and adds up the thread CPU time of each side. One list of rectangles feeds both
// the ini text and the bare widgets, so the geometry cannot drift apart. Both sides work on one
// monitor widget that stays shown throughout, and each removes what it built before the next
// begins. Destruction and the event processing after it are inside the timed spans.
constexpr int kLayoutBenchPanels = 64;
constexpr int kLayoutBenchRounds = 5;

double layoutBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// An 8 x 8 grid of panels over 1920 x 1080.
std::vector<QRect> layoutBenchRects()
{
    std::vector<QRect> rects;
    for (int i = 0; i < kLayoutBenchPanels; ++i) {
        // Panel 9 is in column 1, row 1, at (240, 135); panel 63 starts at (1680, 945) and ends
        // exactly at the 1920 x 1080 corner.
        rects.emplace_back((i % 8) * 240, (i / 8) * 135, 240, 135);
    }
    return rects;
}

std::shared_ptr<kova::TIniFile> layoutBenchIni(const std::vector<QRect>& rects)
{
    // The section name must match the sectionName set before loading, and PanelCount is written
    // out here, so it has to change together with kLayoutBenchPanels.
    std::string text = "[Wall]\nPanelCount=64\nVersion=2\nWidth=1920\nHeight=1080\nFixedResolution=1\n";
    for (size_t i = 0; i < rects.size(); ++i) {
        // Panel keys count from 1, so rectangle 0 is written under "Panel.1.".
        const std::string key = "Panel." + std::to_string(i + 1) + ".";
        text += key + "Type=1\n" + key + "Left=" + std::to_string(rects[i].x()) + "\n" + key +
                "Top=" + std::to_string(rects[i].y()) + "\n" + key + "Width=240\n" + key + "Height=135\n";
    }
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    ini->setText(text);
    return ini;
}

void layoutBenchLoadShowScale(QWidget& monitor, const std::shared_ptr<kova::TIniFile>& ini)
{
    TLayout layout;
    layout.sectionName = "Wall";
    layout.setContainer(&monitor);
    layout.loadFromIni(ini);
    layout.showPanels();
    layout.setLayoutVisible(true);
    layout.sizing().scaleToContainer(true);
    // Reads the last panel, index 63, so the load must have produced all 64.
    benchmark::DoNotOptimize(layout.getPanel(kLayoutBenchPanels - 1)->geometry());
    layout.setContainer(nullptr);
    // A Qt parent deletes its children, so the background is taken off its parent before the
    // layout goes out of scope at the end of this function.
    layout.background->setParent(nullptr);
}

void layoutBenchBareWidgets(QWidget& monitor, const std::vector<QRect>& rects)
{
    // Owned here although it has a parent: its destructor deletes the 64 child widgets and takes
    // it off the monitor. The pointers in the vector own nothing.
    auto container = std::make_unique<QCustomLabel>(&monitor);
    container->setGeometry(0, 0, 1920, 1080);
    std::vector<QWidget*> widgets;
    widgets.reserve(rects.size());
    for (const QRect& rect : rects) {
        auto* widget = new QWidget(container.get());
        widget->setGeometry(rect);
        widget->show();
        widgets.push_back(widget);
    }
    container->show();
    container->setGeometry(0, 0, 1280, 720);
    for (size_t i = 0; i < widgets.size(); ++i) {
        const QRect& r = rects[i];
        // Both 1280 / 1920 and 720 / 1080 are 2/3. Multiplying before dividing keeps the integers
        // exact: 240 x 135 becomes 160 x 90, while 2 / 3 alone would be 0.
        widgets[i]->setGeometry(r.x() * 2 / 3, r.y() * 2 / 3, r.width() * 2 / 3, r.height() * 2 / 3);
    }
    benchmark::DoNotOptimize(widgets.back()->geometry());
}

void LayoutLoadShowScale64(benchmark::State& state)
{
    benchOffscreenApplication("viewer_bench");
    const std::vector<QRect> rects = layoutBenchRects();
    const std::shared_ptr<kova::TIniFile> ini = layoutBenchIni(rects);
    QWidget monitor;
    monitor.resize(1280, 720);
    monitor.show();

    double candidate = 0;
    double reference = 0;
    for (auto _ : state) {
        for (int round = 0; round < kLayoutBenchRounds; ++round) {
            vexor::bench::markSideStart();
            const double start = layoutBenchThreadSeconds();
            layoutBenchLoadShowScale(monitor, ini);
            // Handles the events the layout left pending, so that their cost is counted on this
            // side and not on the next.
            QApplication::processEvents();
            // One reading ends the candidate's span and begins the reference's.
            const double loaded = layoutBenchThreadSeconds();
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            layoutBenchBareWidgets(monitor, rects);
            QApplication::processEvents();
            const double bare = layoutBenchThreadSeconds();
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
            candidate += loaded - start;
            reference += bare - loaded;
        }
    }
    state.counters["cpu_ratio"] = candidate / reference;
    // The sums run over all iterations, so 3 iterations of 5 rounds are divided by 15 to give
    // milliseconds per layout.
    state.counters["layout_ms"] = candidate * 1000.0 / static_cast<double>(state.iterations() * kLayoutBenchRounds);
    state.counters["widgets_ms"] = reference * 1000.0 / static_cast<double>(state.iterations() * kLayoutBenchRounds);
}
// The benchmark's own time covers both sides together; only the counters tell them apart.
BENCHMARK(LayoutLoadShowScale64)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

}  // namespace
