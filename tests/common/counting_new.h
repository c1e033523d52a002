// Counts calls of the global operator new, for tests and benchmarks that show a path allocates nothing.
// Include from exactly one source file of a program: it replaces the program's global allocation
// functions (the non-array and array forms, with and without nothrow; aligned forms keep the library's).
//
//   vexor::test::AllocationCounter counter;  // this thread, while it lives
//   pool.acquire();
//   EXPECT_EQ(counter.count(), 0u);
//
//   const uint64_t before = vexor::test::allocationCount();  // every thread
//
// The thread sanitizer's runtime defines the global allocation functions itself: a program built with it
// cannot replace them too, so there the counting is left out (VEXOR_COUNTING_NEW is 0) and a test that
// relies on it begins with VEXOR_REQUIRE_COUNTING_NEW(), which skips it there with a message. Every other
// build counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define VEXOR_COUNTING_NEW 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXOR_COUNTING_NEW 0
#endif
#endif
#ifndef VEXOR_COUNTING_NEW
#define VEXOR_COUNTING_NEW 1
#endif

// Skips the test in a build without the counting (the thread sanitizer's); never in any other build.
#if VEXOR_COUNTING_NEW
#define VEXOR_REQUIRE_COUNTING_NEW() static_cast<void>(0)
#else
#define VEXOR_REQUIRE_COUNTING_NEW()                                                                                   \
    GTEST_SKIP() << "allocation counting is left out under the thread sanitizer, which replaces operator new itself"
#endif

namespace vexor::test {

namespace counting_new {

// The total is kept in shards on lines of their own, a thread's shard picked once per thread: one shared
// counter made every allocation of fifty busy threads wait for the same cache line, which a benchmark then
// charged to the code it measured.
struct alignas(64) Shard {
    std::atomic<uint64_t> count{0};
};
constexpr std::size_t kShards = 64;
inline Shard g_shards[kShards];
inline std::atomic<std::size_t> g_nextShard{0};
inline thread_local bool t_counting = false;
inline thread_local uint64_t t_count = 0;

inline Shard& threadShard()
{
    thread_local Shard& shard = g_shards[g_nextShard.fetch_add(1, std::memory_order_relaxed) % kShards];
    return shard;
}

inline void* allocate(std::size_t size)
{
    threadShard().count.fetch_add(1, std::memory_order_relaxed);
    if (t_counting) {
        ++t_count;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

inline void* allocateOrNull(std::size_t size) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace counting_new

// Calls of operator new by every thread since the program started.
inline uint64_t allocationCount()
{
    uint64_t total = 0;
    for (const counting_new::Shard& shard : counting_new::g_shards) {
        total += shard.count.load(std::memory_order_relaxed);
    }
    return total;
}

// Calls of operator new by the constructing thread while the counter lives. One at a time per thread.
class AllocationCounter {
public:
    AllocationCounter()
    {
        counting_new::t_count = 0;
        counting_new::t_counting = true;
    }
    ~AllocationCounter() { counting_new::t_counting = false; }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    uint64_t count() const { return counting_new::t_count; }
};

}  // namespace vexor::test

#if VEXOR_COUNTING_NEW

// The replacements pair malloc with free; the compiler cannot see that through inlined new expressions
// and would warn about a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    return vexor::test::counting_new::allocate(size);
}
void* operator new[](std::size_t size)
{
    return vexor::test::counting_new::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return vexor::test::counting_new::allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return vexor::test::counting_new::allocateOrNull(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

#endif  // VEXOR_COUNTING_NEW
