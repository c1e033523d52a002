#include "bench/bench_instructions.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>
#include <valgrind/valgrind.h>

#include <atomic>

namespace vexor::bench {
namespace {

// Set while the extra run is counted; the sides' marks dump only then.
std::atomic<bool> countingExtraRun{false};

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
        countingExtraRun.store(true);
    }

    void Stop(Result& result) override
    {
        countingExtraRun.store(false);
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

void markSideStart()
{
    if (countingExtraRun.load()) {
        CALLGRIND_DUMP_STATS_AT("vexor-side:none");
    }
}

void markSideEnd(BenchSide side)
{
    if (countingExtraRun.load()) {
        CALLGRIND_DUMP_STATS_AT(side == BenchSide::Candidate ? "vexor-side:candidate" : "vexor-side:reference");
    }
}

PausedWork::PausedWork(benchmark::State& state) : state_(state)
{
    state_.PauseTiming();
    if (countingExtraRun.load()) {
        uncounted_ = true;
        CALLGRIND_TOGGLE_COLLECT;
    }
}

PausedWork::~PausedWork()
{
    if (uncounted_) {
        CALLGRIND_TOGGLE_COLLECT;
    }
    state_.ResumeTiming();
}

}  // namespace vexor::bench
