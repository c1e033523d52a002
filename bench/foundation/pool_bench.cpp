// Pool acquire/release against new/delete, for a memory stream with a 64 KB buffer and for a small
// object, on one thread and on several sharing one pool. The "allocs/iter" counter counts calls of the
// global operator new per iteration in the timed part: 0 for a warm pool. "runqueue_wait_share" is the
// share of its time a benchmark thread waited for a core in the timed part (the threads' average): eight
// threads contend as the goals mean only while they run at once, on cores of their own.
#include "common/base/pools/object_pool.h"
#include "common/base/streams/memory_stream.h"
#include "tests/common/counting_new.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

constexpr uint64_t kBufferBytes = 64 * 1024;

struct SmallRecord {
    int id = 0;
    double values[6] = {};
};

using StreamPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, ryx::DefaultPoolDeleter<TRyxMemoryStream>,
              RyxMemoryStreamResetPolicy, ryx::MutexLockPolicy>;
using FunctionStreamPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
              RyxMemoryStreamResetPolicy, ryx::MutexLockPolicy>;
using UnlockedStreamPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, ryx::DefaultPoolDeleter<TRyxMemoryStream>,
              RyxMemoryStreamResetPolicy, ryx::NoLockPolicy>;
using RecordPool = ryx::Pool<SmallRecord, ryx::DefaultInitPolicy<SmallRecord>, ryx::DefaultPoolDeleter<SmallRecord>,
                             ryx::NoOpResetPolicy<SmallRecord>, ryx::MutexLockPolicy>;

// The calling thread's nanoseconds on a core and waiting for one, from the kernel's scheduler statistics;
// zero where they cannot be read.
struct ThreadSchedule {
    unsigned long long runNs = 0;
    unsigned long long waitNs = 0;

    static ThreadSchedule now()
    {
        ThreadSchedule schedule;
        if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(file, "%llu %llu", &schedule.runNs, &schedule.waitNs) != 2) {
                schedule = ThreadSchedule();
            }
            std::fclose(file);
        }
        return schedule;
    }
};

// Reads the thread's schedule when the timed loop starts and sets the share it waited when it ends.
class RunQueueWait {
public:
    explicit RunQueueWait(benchmark::State& state) : state_(state), start_(ThreadSchedule::now()) {}
    ~RunQueueWait()
    {
        const ThreadSchedule end = ThreadSchedule::now();
        const double run = static_cast<double>(end.runNs - start_.runNs);
        const double wait = static_cast<double>(end.waitNs - start_.waitNs);
        state_.counters["runqueue_wait_share"] =
            benchmark::Counter(run + wait > 0 ? wait / (run + wait) : 0, benchmark::Counter::kAvgThreads);
    }
    RunQueueWait(const RunQueueWait&) = delete;
    RunQueueWait& operator=(const RunQueueWait&) = delete;

private:
    benchmark::State& state_;
    const ThreadSchedule start_;
};

void reportAllocations(benchmark::State& state, long before)
{
    const long after = vexor::test::allocationCount();
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(after - before), benchmark::Counter::kAvgIterations);
}

template <typename Pool>
Pool& sharedStreamPool()
{
    static Pool pool;
    return pool;
}

template <typename Pool>
void BM_PoolStream(benchmark::State& state)
{
    Pool& pool = sharedStreamPool<Pool>();
    {
        // Warm-up: the stream this thread will use has its 64 KB buffer.
        auto stream = pool.acquire();
        stream->setSize(kBufferBytes, false);
    }
    const long before = state.thread_index() == 0 ? vexor::test::allocationCount() : 0;
    {
        const RunQueueWait wait(state);
        for (auto _ : state) {
            auto stream = pool.acquire();
            stream->setSize(kBufferBytes, false);  // within the kept capacity: no allocation
            benchmark::DoNotOptimize(stream->memory());
        }
    }
    if (state.thread_index() == 0) {
        reportAllocations(state, before);
    }
}
BENCHMARK_TEMPLATE(BM_PoolStream, StreamPool)->Threads(1)->Threads(8)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(BM_PoolStream, FunctionStreamPool)->Threads(1)->Threads(8)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_TEMPLATE(BM_PoolStream, UnlockedStreamPool)->Threads(1)->MeasureProcessCPUTime();

void BM_NewDeleteStream(benchmark::State& state)
{
    const long before = state.thread_index() == 0 ? vexor::test::allocationCount() : 0;
    {
        const RunQueueWait wait(state);
        for (auto _ : state) {
            auto stream = std::make_unique<TRyxMemoryStream>();
            stream->setSize(kBufferBytes, false);
            benchmark::DoNotOptimize(stream->memory());
        }
    }
    if (state.thread_index() == 0) {
        reportAllocations(state, before);
    }
}
BENCHMARK(BM_NewDeleteStream)->Threads(1)->Threads(8)->UseRealTime()->MeasureProcessCPUTime();

void BM_PoolSmallRecord(benchmark::State& state)
{
    static RecordPool pool;
    pool.acquire().reset();
    const long before = state.thread_index() == 0 ? vexor::test::allocationCount() : 0;
    {
        const RunQueueWait wait(state);
        for (auto _ : state) {
            auto record = pool.acquire();
            record->id = 1;
            benchmark::DoNotOptimize(record.get());
        }
    }
    if (state.thread_index() == 0) {
        reportAllocations(state, before);
    }
}
BENCHMARK(BM_PoolSmallRecord)->Threads(1)->Threads(8)->UseRealTime()->MeasureProcessCPUTime();

void BM_NewDeleteSmallRecord(benchmark::State& state)
{
    const RunQueueWait wait(state);
    for (auto _ : state) {
        auto record = std::make_unique<SmallRecord>();
        record->id = 1;
        benchmark::DoNotOptimize(record.get());
    }
}
BENCHMARK(BM_NewDeleteSmallRecord)->Threads(1)->Threads(8)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
