// Benchmarks of known proportions for the report's instruction pass (bench_report_test.py): "Twice" does
// exactly twice the additions of "Once"; the fixed-iteration one does Once's work in fewer iterations than
// the 16 of the pass's extra run; one sets up at length before its loop; one hands Once's work to another
// thread; the one of several benchmark threads is of the kind the pass leaves out; one aborts its process
// after its loop. The last two time their own sides, as a benchmark with a ratio counter does: the
// candidate does three times the reference's work (a third of it on a thread of its own) between work of
// neither side; the other marks no side.
#include "bench/bench_instructions.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

volatile std::int64_t sink = 0;

void add(std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        sink = sink + i;
    }
}

constexpr std::int64_t kOnce = 200000;

struct Once {
    static constexpr std::int64_t count = kOnce;
};
struct Twice {
    static constexpr std::int64_t count = 2 * kOnce;
};

template <typename Work>
void ProbeSum(benchmark::State& state)
{
    for (auto _ : state) {
        add(Work::count);
    }
}
BENCHMARK_TEMPLATE(ProbeSum, Once)->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(ProbeSum, Twice)->MeasureProcessCPUTime();

void ProbeSumFixed(benchmark::State& state)
{
    for (auto _ : state) {
        add(state.range(0));
    }
}
BENCHMARK(ProbeSumFixed)->Arg(kOnce)->Iterations(5)->MeasureProcessCPUTime();

// Once's work per iteration after a set-up of fifty times as much, which is no part of an iteration.
void ProbeSumAfterSetUp(benchmark::State& state)
{
    add(50 * kOnce);
    for (auto _ : state) {
        add(kOnce);
    }
}
BENCHMARK(ProbeSumAfterSetUp)->MeasureProcessCPUTime();

// Once's work done by a thread of its own each iteration: the count must cover the process's other threads.
void ProbeSumOnWorker(benchmark::State& state)
{
    for (auto _ : state) {
        std::thread worker([] { add(kOnce); });
        worker.join();
    }
}
BENCHMARK(ProbeSumOnWorker)->MeasureProcessCPUTime();

void ProbeSumThreads(benchmark::State& state)
{
    for (auto _ : state) {
        add(kOnce);
    }
}
BENCHMARK(ProbeSumThreads)->Threads(2)->MeasureProcessCPUTime();

// A benchmark that takes its process down, as a crash would, after counting like the others.
void ProbeSumThenAbort(benchmark::State& state)
{
    for (auto _ : state) {
        add(kOnce);
    }
    std::abort();
}
BENCHMARK(ProbeSumThenAbort)->MeasureProcessCPUTime();

using vexor::bench::BenchSide;

void ProbeSides(benchmark::State& state)
{
    for (auto _ : state) {
        add(5 * kOnce);
        vexor::bench::markSideStart();
        std::thread worker([] { add(kOnce); });
        add(2 * kOnce);
        worker.join();
        vexor::bench::markSideEnd(BenchSide::Candidate);
        add(5 * kOnce);
        vexor::bench::markSideStart();
        add(kOnce);
        vexor::bench::markSideEnd(BenchSide::Reference);
    }
    state.counters["cpu_ratio"] = 3.0;
}
BENCHMARK(ProbeSides)->MeasureProcessCPUTime();

void ProbeSidesUnmarked(benchmark::State& state)
{
    for (auto _ : state) {
        add(kOnce);
    }
    state.counters["cpu_ratio"] = 1.0;
}
BENCHMARK(ProbeSidesUnmarked)->MeasureProcessCPUTime();

}  // namespace
