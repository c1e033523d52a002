/*
 * Runs handlers on a thread pool and on a one-thread worker and checks what they leave behind.
 * Many handlers write plain locals by reference, so the tests read these only after sync(), a join
 * or the end of the pool's scope. Where threads have to overlap, a mutex and a condition variable
 * bring them together, and time limits turn a missing thread into a failed check. Thread names and
 * escaped exceptions are read back from the captured log.
 */
#include "common/system/asio/asio_thread_pool.h"

#include "common/platform/platform_system.h"
#include "common/platform/platform_thread.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/threads_test_support.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vms_common::core;
using namespace std::chrono_literals;

namespace {

// Counts how many log lines of a kind hold the text.
size_t countLines(vexor::test::ScopedLogCapture& capture, const std::string& kind, const std::string& text)
{
    size_t n = 0;
    for (const auto& line : capture->lines()) {
        // The comparison adds 0 or 1. The whole text has to match, not just a part of it.
        n += line.kind == kind && line.text == text;
    }
    return n;
}

}  // namespace

TEST(AsioThreadPool, PoolWithoutThreadsRunsNothingAndEndsAtOnce)
{
    bool ran = false;
    {
        AsioThreadPool pool(0, "Empty");
        // With no thread to run it, the handler stays queued and is dropped when the pool ends.
        // The flag lives outside that scope so that it can be read afterwards.
        boost::asio::post(pool.ioContext(), [&ran] { ran = true; });
        EXPECT_EQ(pool.threadId(0), 0);
    }
    EXPECT_FALSE(ran);
}

TEST(AsioThreadPool, ThreadsAreNamedAfterThePool)
{
    struct Case {
        uint64_t count;
        std::string name;
        std::vector<std::string> threadNames;
    } cases[] = {
        {1, "AsioExecutor", {"AsioExecutor"}},
        {3, "Engine", {"Engine 0", "Engine 1", "Engine 2"}},
    };
    for (const Case& c : cases) {
        vexor::test::ScopedLogCapture capture;
        {
            // The pool ends at once, so its destructor has to wait for the threads: their
            // 'finished' lines are counted right after this scope.
            AsioThreadPool pool(c.count, c.name);
        }
        for (const std::string& threadName : c.threadNames) {
            EXPECT_EQ(countLines(capture, "normalDebug", "Thread created: '" + threadName + "'"), 1u);
            EXPECT_EQ(countLines(capture, "normalDebug", "Thread " + threadName + " finished"), 1u);
        }
        // An index equal to the count would mean one thread too many: 'Engine 3' for three
        // threads, 'AsioExecutor 1' for one.
        EXPECT_FALSE(capture->contains("Thread created: '" + c.name + " " + std::to_string(c.count) + "'"));
    }
}

TEST(AsioThreadPool, LongNamesAreKeptWholeInTheLogAndCutForTheKernel)
{
    vexor::test::ScopedLogCapture capture;
    std::string kernelName;
    {
        AsioWorker worker("AuthorizationCodeFlow");
        boost::asio::post(worker.ioContext(), [&] { kernelName = vexor::platform::currentThreadName(); });
        worker.sync();
    }
    // Linux keeps 15 characters of a thread name plus the terminating null, so the 21 characters
    // are cut after 'Co'.
    EXPECT_EQ(kernelName, "AuthorizationCo");
    EXPECT_EQ(countLines(capture, "normalDebug", "Thread created: 'AuthorizationCodeFlow'"), 1u);
}

TEST(AsioThreadPool, ThreadIdsAreTheThreadsOwn)
{
    AsioWorker worker("AsioExecutor");
    uint32_t seen = 0;
    boost::asio::post(worker.ioContext(), [&] { seen = vexor::platform::currentThreadId(); });
    worker.sync();
    EXPECT_EQ(static_cast<uint32_t>(worker.threadId(0)), seen);
    EXPECT_NE(seen, vexor::platform::currentThreadId());
    EXPECT_EQ(worker.threadId(1), 0);
}

TEST(AsioThreadPool, AllThreadsRunHandlersAtTheSameTime)
{
    AsioThreadPool pool(3, "Engine");
    std::mutex mutex;
    std::condition_variable allThere;
    int arrived = 0;
    std::promise<void> done;
    std::atomic<int> finished{0};
    // Each handler waits until all three run at once; a pool that ran them one by one would time out.
    for (int i = 0; i < 3; ++i) {
        boost::asio::post(pool.ioContext(), [&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++arrived;
            allThere.notify_all();
            const bool together = allThere.wait_for(lock, 5s, [&] { return arrived == 3; });
            lock.unlock();
            // The mutex is free by now, so finished is atomic. Just one handler sees it reach 3,
            // which matters because a second set_value() would throw. If a handler timed out, the
            // count stays below 3 and the future below runs into its limit.
            if (together && ++finished == 3) {
                done.set_value();
            }
        });
    }
    EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

TEST(AsioThreadPool, ThrowingHandlerIsLoggedAndTheThreadGoesOn)
{
    struct Case {
        std::function<void()> thrower;
        std::string line;
    } cases[] = {
        {[] { throw std::runtime_error("disk gone"); }, "Exception in thread AsioExecutor: disk gone"},
        {[] { throw 42; }, "Exception in thread AsioExecutor: unknown exception"},
    };
    for (const Case& c : cases) {
        vexor::test::ScopedLogCapture capture;
        AsioWorker worker("AsioExecutor");
        uint32_t before = 0, after = 0;
        boost::asio::post(worker.ioContext(), [&] { before = vexor::platform::currentThreadId(); });
        boost::asio::post(worker.ioContext(), c.thrower);
        boost::asio::post(worker.ioContext(), [&] { after = vexor::platform::currentThreadId(); });
        worker.sync();
        // Both ids start at 0, so equality alone would also hold if neither handler had run.
        EXPECT_NE(after, 0u);
        EXPECT_EQ(after, before);
        EXPECT_EQ(countLines(capture, "normalDebug", c.line), 1u);
    }
}

TEST(AsioWorker, HandlersRunInOrderAndSyncWaitsForThem)
{
    AsioWorker worker("AsioExecutor");
    std::vector<int> order;  // Touched only on the worker until sync() returns.
    for (int i = 0; i < 200; ++i) {
        boost::asio::post(worker.ioContext(), [&order, i] { order.push_back(i); });
    }
    worker.sync();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST(AsioWorker, SyncOnItsOwnThreadReturnsAtOnce)
{
    AsioWorker worker("AsioExecutor");
    std::promise<void> returned;
    boost::asio::post(worker.ioContext(), [&] {
        // On the worker's own thread, waiting for a later handler would mean waiting for itself.
        // The promise gets its value only if this call comes back.
        worker.sync();
        returned.set_value();
    });
    EXPECT_EQ(returned.get_future().wait_for(5s), std::future_status::ready);
}

TEST(AsioWorker, DestructorRunsQueuedHandlersFirst)
{
    std::atomic<bool> lastRan{false};
    vexor::test::Gate gate;  // outlives the worker's thread
    {
        AsioWorker worker("AsioExecutor");
        // Holds the only thread inside the first handler, so the second is still queued while the
        // test waits. The gate opens just before the scope ends, so that the destructor can meet
        // pending work.
        boost::asio::post(worker.ioContext(), [&gate] { gate.pass(); });
        boost::asio::post(worker.ioContext(), [&lastRan] { lastRan = true; });
        ASSERT_TRUE(gate.waitArrived());
        gate.open();
    }
    EXPECT_TRUE(lastRan);
}

// A process held to fewer cores than the machine has (taskset, a cgroup's cpuset) gets threads for those
// cores: the count follows the affinity of the thread that asks, narrowed here to one and two processors.
TEST(AsioThreadPool, DefaultCountFollowsTheAffinityMask)
{
    const std::vector<int> allowed = vexor::test::allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    for (std::size_t processors : {std::size_t{1}, std::size_t{2}}) {
        if (processors > allowed.size()) {
            continue;
        }
        SCOPED_TRACE("processors: " + std::to_string(processors));
        int setResult = -1;
        uint32_t count = 0;
        // sched_setaffinity with pid 0 changes the calling thread only, so a separate thread keeps
        // the narrowed mask away from the test's own. The join makes both results readable here.
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t i = 0; i < processors; ++i) {
                CPU_SET(allowed[i], &set);
            }
            setResult = sched_setaffinity(0, sizeof set, &set);
            count = AsioThreadPool::defaultThreadCount();
        }).join();
        ASSERT_EQ(setResult, 0);
        // Two threads per processor: one allowed processor gives 2, two give 4.
        EXPECT_EQ(count, 2 * processors);
    }
}

TEST(AsioThreadPool, DefaultPoolRunsTwoTasksPerHardwareThreadAtOnce)
{
    const auto threads = 2 * static_cast<unsigned>(vexor::platform::usableProcessorCount());
    AsioThreadPool pool("Default");
    // Each task waits until all have started, which only that many threads at once can bring about;
    // one task more has to wait for a free thread.
    std::mutex mutex;
    std::condition_variable changed;
    unsigned started = 0;
    bool release = false;
    // The bound is inclusive, so one task more than there are threads is posted: 4 processors mean
    // 8 threads and 9 tasks.
    for (unsigned i = 0; i <= threads; ++i) {
        boost::asio::post(pool.ioContext(), [&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    }
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return started >= threads; }));
    // Here the timeout is the expected result: wait_for returns the predicate's value, which stays
    // false while no blocked thread takes the extra task.
    EXPECT_FALSE(changed.wait_for(lock, 100ms, [&] { return started > threads; }));
    EXPECT_EQ(started, threads);
    EXPECT_NE(pool.threadId(threads - 1), 0);
    EXPECT_EQ(pool.threadId(threads), 0);
    // The wait below gives up the mutex, so the blocked handlers can leave and the last task can
    // start. It finds release already set and does not block.
    release = true;
    changed.notify_all();
    EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return started == threads + 1; }));
}
