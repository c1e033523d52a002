#pragma once

namespace vexor::bench {

// Under valgrind's callgrind, registers a memory manager whose extra run of each benchmark (Google
// Benchmark runs min(16, iterations) more iterations between its Start and Stop after the first repetition)
// is the only work callgrind counts: Start turns counting on and zeroes the counts, Stop dumps them and turns
// counting off (the report's instruction pass narrows the count further, to the run's loop, by callgrind's
// own triggers). Natively it does nothing, so no extra run is made.
// Call it after benchmark::Initialize and before benchmark::RunSpecifiedBenchmarks.
void countInstructionsUnderCallgrind();

}  // namespace vexor::bench
