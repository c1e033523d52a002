// The benchmark programs' main: Google Benchmark's own, with callgrind's counts of each benchmark when the
// program runs under valgrind (bench/bench_instructions.h).
#include "bench/bench_main.h"

#include "bench/bench_instructions.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::function<void()>>& teardowns()
{
    static std::vector<std::function<void()>> registered;
    return registered;
}

}  // namespace

void vexor::bench::atEndOfBenchmarks(std::function<void()> teardown)
{
    teardowns().push_back(std::move(teardown));
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    vexor::bench::countInstructionsUnderCallgrind();
    benchmark::RunSpecifiedBenchmarks();
    for (auto it = teardowns().rbegin(); it != teardowns().rend(); ++it) {
        (*it)();
    }
    teardowns().clear();
    benchmark::Shutdown();
    return 0;
}
