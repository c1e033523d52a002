// Panel positioning: 10^6 mouse moves of a panel through its positioning handler (clamped into the layout
// and snapped to a grid of 10, or to its neighbours through an adjustment function that answers as the
// layout's does for two neighbours), against the bare QWidget::move of the same positions.
//
// Candidate and reference run interleaved in rounds of 100,000 moves, timed in thread CPU time (the machine
// is shared); the counter "cpu_ratio" is candidate / reference.
#include "bench/bench_instructions.h"
#include "client/viewer/panels/positioning_handler.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int kSnapBenchMoves = 1000000;
constexpr int kSnapBenchRound = 100000;

double snapBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void snapBenchApplication()
{
    static int argc = 1;
    static char name[] = "panel_snapping_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static QApplication app(argc, argv);
}

// A drag's positions: a path back and forth across a 1920 x 1038 layout.
std::vector<QPoint> snapBenchPath()
{
    std::vector<QPoint> path;
    path.reserve(kSnapBenchRound);
    for (int i = 0; i < kSnapBenchRound; ++i) {
        path.emplace_back((i * 7) % 1900 - 20, (i * 3) % 1050 - 10);
    }
    return path;
}

// The edges within 10 pixels of two fixed neighbours, as the layout's adjustment function finds them.
SnapEdges snapBenchNeighbours(const QRect& proposed)
{
    static const QRect neighbours[] = {QRect(400, 300, 320, 240), QRect(1200, 600, 480, 270)};
    SnapEdges edges;
    for (const QRect& other : neighbours) {
        if (std::abs(proposed.top() - (other.bottom() + 1)) < 10) {
            edges.top = other.bottom() + 1;
        }
        if (std::abs(proposed.bottom() + 1 - other.top()) < 10) {
            edges.bottom = other.top();
        }
        if (std::abs(proposed.left() - (other.right() + 1)) < 10) {
            edges.left = other.right() + 1;
        }
        if (std::abs(proposed.right() + 1 - other.left()) < 10) {
            edges.right = other.left();
        }
    }
    return edges;
}

void snapBenchRun(benchmark::State& state, bool grid)
{
    snapBenchApplication();
    QWidget layout;
    layout.resize(1920, 1038);
    QWidget panel(&layout);
    panel.setGeometry(0, 0, 320, 240);
    QWidget plain(&layout);
    plain.setGeometry(0, 0, 320, 240);
    PanelPositioningHandler handler;
    handler.widget = &panel;
    handler.minimumSize = QSize(120, 120);
    handler.gridSize = 10;
    handler.setSnapToGrid(grid);
    handler.adjust = snapBenchNeighbours;
    const std::vector<QPoint> path = snapBenchPath();

    double candidate = 0;
    double reference = 0;
    for (auto _ : state) {
        for (int round = 0; round < kSnapBenchMoves / kSnapBenchRound; ++round) {
            vexor::bench::markSideStart();
            const double start = snapBenchThreadSeconds();
            for (const QPoint& position : path) {
                handler.move(position, Qt::Key_unknown);
            }
            const double moved = snapBenchThreadSeconds();
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            for (const QPoint& position : path) {
                plain.move(position);
            }
            const double bare = snapBenchThreadSeconds();
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
            candidate += moved - start;
            reference += bare - moved;
        }
        benchmark::DoNotOptimize(panel.pos());
        benchmark::DoNotOptimize(plain.pos());
    }
    state.counters["cpu_ratio"] = candidate / reference;
    state.counters["handler_ms"] = candidate * 1000.0 / static_cast<double>(state.iterations());
    state.counters["move_ms"] = reference * 1000.0 / static_cast<double>(state.iterations());
}

void GridSnappingMoves(benchmark::State& state)
{
    snapBenchRun(state, true);
}
BENCHMARK(GridSnappingMoves)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

void NeighbourSnappingMoves(benchmark::State& state)
{
    snapBenchRun(state, false);
}
BENCHMARK(NeighbourSnappingMoves)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

}  // namespace
