// The benchmark programs' main: Google Benchmark's own, with callgrind's counts of each benchmark when the
// program runs under valgrind (bench/bench_instructions.h).
#include "bench/bench_instructions.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    vexor::bench::countInstructionsUnderCallgrind();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
