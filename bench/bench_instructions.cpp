#include "bench/bench_instructions.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>
#include <valgrind/valgrind.h>

namespace vexor::bench {
namespace {

// Callgrind's collection switch belongs to the thread that flips it, so the work a benchmark hands to other
// threads (its process CPU time counts them all) would be lost; its instrumentation switch holds for the
// whole process, and with the program started uninstrumented (--instr-atstart=no) the set-up also runs at
// nearly native speed.
class CallgrindCounts final : public benchmark::MemoryManager {
public:
    void Start() override
    {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
    }

    void Stop(Result& result) override
    {
        CALLGRIND_DUMP_STATS_AT("vexor-bench-extra-run");
        CALLGRIND_STOP_INSTRUMENTATION;
        // Nothing about memory is measured.
        result.num_allocs = 0;
        result.max_bytes_used = 0;
    }

    void Stop(Result* result) override { Stop(*result); }
};

}  // namespace

void countInstructionsUnderCallgrind()
{
    if (RUNNING_ON_VALGRIND == 0) {
        return;
    }
    static CallgrindCounts counts;
    benchmark::RegisterMemoryManager(&counts);
}

}  // namespace vexor::bench
