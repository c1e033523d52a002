#pragma once

#include <benchmark/benchmark.h>

namespace vexor::bench {

// Under valgrind's callgrind, registers a memory manager whose extra run of each benchmark (Google
// Benchmark runs min(16, iterations) more iterations between its Start and Stop after the first repetition)
// is the only work callgrind counts: Start turns counting on and zeroes the counts, Stop dumps them and turns
// counting off (the report's instruction pass narrows the count further, to the run's loop, by callgrind's
// own triggers). Natively it does nothing, so no extra run is made.
// Call it after benchmark::Initialize and before benchmark::RunSpecifiedBenchmarks.
void countInstructionsUnderCallgrind();

// The two sides of a benchmark that times a candidate against a reference itself and reports their ratio
// as a counter. Around each side's work, while the extra run above is counted: markSideStart() leaves what
// ran since the last mark to neither side, markSideEnd(side) gives it to that side (a callgrind dump under
// the side's name), and the report's instruction pass adds each side's dumps up. Natively, and in the
// iterations callgrind does not count, they do nothing.
enum class BenchSide { Candidate, Reference };
void markSideStart();
void markSideEnd(BenchSide side);

// Work a benchmark does with its timing paused, such as tearing down what an iteration made: from the
// guard's making to its end the timing is paused (state.PauseTiming) and, while the extra run is counted,
// callgrind does not count the calling thread's work either, so that the counted instructions are those of
// the work the CPU time measures. (Only the calling thread's: switching the whole process's instrumentation
// off and on left callgrind's counts of the loop below zero.)
class PausedWork {
public:
    explicit PausedWork(benchmark::State& state);
    ~PausedWork();
    PausedWork(const PausedWork&) = delete;
    PausedWork& operator=(const PausedWork&) = delete;

private:
    benchmark::State& state_;
    bool uncounted_ = false;
};

}  // namespace vexor::bench
