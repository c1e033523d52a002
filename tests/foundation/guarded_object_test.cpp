/*
 * Checks that a value and its lock work as one unit: under contention, after an exception, through
 * the lock directly and as a queue of pooled streams. Threads that lock through a
 * ProtectedObjectBase reference must reach the lock of the derived object, while the base by
 * itself locks nothing. Worker threads are joined, or their result fetched, before the final
 * checks, so those need no lock of their own.
 */
#include "common/base/guarded/guarded_object.h"
#include "common/base/pools/object_pool.h"
#include "common/base/streams/memory_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Adds to the value through the base class only, as code that gets a ProtectedObjectBase<T>& does.
void addThroughBase(ProtectedObjectBase<long>& guarded, int times)
{
    for (int i = 0; i < times; ++i) {
        // lock_guard knows just the base type here, so the derived lock is taken only if lock and
        // unlock dispatch to it; otherwise additions of different threads would overlap.
        std::lock_guard<ProtectedObjectBase<long>> guard(guarded);
        guarded.value += 1;
    }
}

template <typename Guarded>
struct ProtectedObjectKinds : ::testing::Test {
};

using GuardedKinds = ::testing::Types<ProtectedObject<long>, ProtectedSharedObject<long>>;
TYPED_TEST_SUITE(ProtectedObjectKinds, GuardedKinds);

TYPED_TEST(ProtectedObjectKinds, GuardsTheValueAcrossThreads)
{
    TypeParam guarded;
    EXPECT_EQ(guarded.value, 0) << "the value starts value-initialised";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&guarded] { addThroughBase(guarded, 5000); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 4 threads * 5000 additions = 20000; a smaller total means that additions were lost.
    EXPECT_EQ(guarded.value, 20000);
}

TEST(ProtectedObject, AnExceptionInsideTheBracketStillUnlocks)
{
    ProtectedObject<long> guarded;
    ProtectedObjectBase<long>& base = guarded;
    try {
        std::lock_guard<ProtectedObjectBase<long>> guard(base);
        base.value = 7;
        throw std::runtime_error("failed inside");
    } catch (const std::runtime_error&) {
    }
    // Another thread can take the mutex now (a mutex left held would make it give up, not hang;
    // try_lock may fail spuriously, hence a few tries).
    auto other = std::async(std::launch::async, [&guarded] {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (guarded.mutex.try_lock()) {
                long value = guarded.value;
                guarded.mutex.unlock();
                return value;
            }
            std::this_thread::yield();
        }
        // Written as long because both returns of the lambda must deduce one type; -1 cannot be
        // mistaken for the stored 7.
        return -1L;
    });
    EXPECT_EQ(other.get(), 7);
}

TEST(ProtectedObject, BaseAloneIsAnUnguardedHolder)
{
    ProtectedObjectBase<std::string> holder(std::in_place, "text");
    holder.lock();
    holder.lock();  // nothing to deadlock on
    holder.unlock();
    holder.unlock();
    EXPECT_EQ(holder.value, "text");
}

TEST(ProtectedObject, ItsMutexCanBeUsedDirectly)
{
    // The arguments after in_place reach the vector's (count, value) constructor: three elements
    // of 9.
    ProtectedObject<std::vector<int>> guarded(std::in_place, 3, 9);
    {
        std::lock_guard<std::mutex> lock(guarded.mutex);
        guarded.value.push_back(1);
    }
    EXPECT_EQ(guarded.value, (std::vector<int>{9, 9, 9, 1}));
}

TEST(ProtectedObject, SharedObjectLetsReadersShare)
{
    ProtectedSharedObject<std::vector<int>> guarded;
    std::atomic<bool> stop{false};
    std::atomic<int> oddSizes{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                guarded.rwLock.lockRead();
                // The writer pushes in pairs under one lock, so an odd size shows that a reader
                // got in between the two pushes. The counter is atomic because readers sharing the
                // lock may add at the same time.
                oddSizes += guarded.value.size() % 2;
                guarded.rwLock.unlockRead();
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        std::lock_guard<ProtectedObjectBase<std::vector<int>>> guard(guarded);
        guarded.value.push_back(i);
        guarded.value.push_back(i);
    }
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(oddSizes, 0);
    EXPECT_EQ(guarded.value.size(), 4000u);
}

// The receive queue of a packet parser: pooled streams waiting in a guarded deque go back to their
// pool when the queue goes.
TEST(ProtectedObject, QueueOfPooledStreamsGivesThemBack)
{
    using StreamPool =
        ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, ryx::DefaultPoolDeleter<TRyxMemoryStream>,
                  RyxMemoryStreamResetPolicy, ryx::MutexLockPolicy>;
    // Declared outside the block so that it outlives the queue, whose stream pointers return to it
    // on destruction.
    StreamPool pool;
    {
        ProtectedObject<std::deque<StreamPool::Pointer>> queue;
        std::thread producer([&] {
            for (int i = 0; i < 3; ++i) {
                auto stream = pool.acquire();
                stream->writeInt32(i);
                std::lock_guard<std::mutex> lock(queue.mutex);
                queue.value.push_back(std::move(stream));
            }
        });
        producer.join();
        std::lock_guard<ProtectedObjectBase<std::deque<StreamPool::Pointer>>> guard(queue);
        EXPECT_EQ(queue.value.size(), 3u);
        EXPECT_EQ(pool.freeCount(), 0u);
    }
    EXPECT_EQ(pool.freeCount(), 3u);
    // All three streams were held at once, so none could be reused and the pool had to create
    // three.
    EXPECT_EQ(pool.createdCount(), 3u);
}

}  // namespace
