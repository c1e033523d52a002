// Which thread of a pool that wakes its most recently active thread first takes up strand work.
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"

#include "common/platform/platform_system.h"
#include "tests/common/recording_log_sink.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vms_common::core;
using namespace std::chrono_literals;

namespace {

constexpr auto mostRecentFirst = AsioThreadPool::WakeOrder::MostRecentFirst;

// Work that holds its thread until released, and says when it runs.
struct HeldWork {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;  // Guarded by mutex.
    bool released = false;  // Guarded by mutex.

    std::function<void()> job()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex);
            ++running;
            changed.notify_all();
            changed.wait_for(lock, 20s, [this] { return released; });
        };
    }
    bool waitRunning(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return running >= count; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

}  // namespace

// A viewer's frames come one at a time to an otherwise idle pool: each is taken up by the thread that ran
// the one before, whose core holds its data, instead of going round the pool's threads as they waited
// longest (which moves it at nearly every frame). It may move now and then (when the pool is given work in the
// instant its thread returns to waiting, the thread watching the timers takes it).
TEST(StrandWakeOrder, WorkComingOneAtATimeStaysOnTheThreadThatRanTheLast)
{
    AsioThreadPool pool(4, "Engine", mostRecentFirst);
    auto strand = std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit);
    constexpr int rounds = 40;
    std::string order;
    int moves = 0;
    uint32_t last = 0;
    for (int i = 0; i < rounds; ++i) {
        ASSERT_TRUE(pool.waitUntilIdle(10s));
        std::promise<uint32_t> ran;
        strand->post([&ran] { ran.set_value(vexor::platform::currentThreadId()); });
        std::future<uint32_t> thread = ran.get_future();
        ASSERT_EQ(thread.wait_for(10s), std::future_status::ready);
        const uint32_t id = thread.get();
        moves += i > 0 && id != last;
        last = id;
        order += std::to_string(id) + " ";
    }
    EXPECT_LE(moves, 8) << "threads in turn: " << order;
}

// Strand work never waits for a busy thread: with one strand's work holding a thread, the work of three
// others runs beside it at once, on the threads that were set aside.
TEST(StrandWakeOrder, EveryThreadTakesStrandWorkWhileTheOthersAreBusy)
{
    HeldWork held;
    AsioThreadPool pool(4, "Engine", mostRecentFirst);
    std::vector<std::shared_ptr<StrandExecutionContext>> strands;
    for (int i = 0; i < 4; ++i) {
        strands.push_back(std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit));
        strands.back()->post(held.job());
        EXPECT_TRUE(held.waitRunning(i + 1)) << "work " << i << " waited for a busy thread";
    }
    held.release();
    EXPECT_TRUE(pool.waitUntilIdle(10s));
}

// An idle pool keeps only the two threads that wait for the context; strand work that finds them busy
// starts the others, up to the pool's size, and no more.
TEST(StrandWakeOrder, ThreadsBeyondTheTwoWaitingStartWhenStrandWorkNeedsThem)
{
    HeldWork held;
    AsioThreadPool pool(5, "Engine", mostRecentFirst);
    ASSERT_TRUE(pool.waitUntilIdle(10s));
    EXPECT_NE(pool.threadId(1), 0);
    EXPECT_EQ(pool.threadId(2), 0);
    std::vector<std::shared_ptr<StrandExecutionContext>> strands;
    for (int i = 0; i < 6; ++i) {
        strands.push_back(std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit));
        strands.back()->post(held.job());
        if (i < 5) {
            EXPECT_TRUE(held.waitRunning(i + 1)) << "work " << i << " waited for a thread the pool may start";
        }
    }
    EXPECT_NE(pool.threadId(4), 0);
    // The sixth waits for one of the five.
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        EXPECT_EQ(held.running, 5);
    }
    held.release();
    EXPECT_TRUE(held.waitRunning(6));
    EXPECT_TRUE(pool.waitUntilIdle(10s));
}

// The context's timers are served while strand work holds all threads but one: the waiting thread watches
// them.
TEST(StrandWakeOrder, TimersFireWhileStrandWorkHoldsTheOtherThreads)
{
    HeldWork held;
    AsioThreadPool pool(4, "Engine", mostRecentFirst);
    std::vector<std::shared_ptr<StrandExecutionContext>> strands;
    for (int i = 0; i < 3; ++i) {
        strands.push_back(std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit));
        strands.back()->post(held.job());
    }
    ASSERT_TRUE(held.waitRunning(3));
    boost::asio::steady_timer timer(pool.ioContext(), 1ms);
    std::promise<void> fired;
    timer.async_wait([&fired](const boost::system::error_code&) { fired.set_value(); });
    EXPECT_EQ(fired.get_future().wait_for(10s), std::future_status::ready);
    held.release();
    EXPECT_TRUE(pool.waitUntilIdle(10s));
}

// Work queued on strands and straight on the context before the pool ends all runs, in each strand's
// order, with threads set aside at the time.
TEST(StrandWakeOrder, QueuedWorkRunsInOrderBeforeThePoolEnds)
{
    std::vector<int> first;
    std::vector<int> second;
    int direct = 0;
    {
        AsioThreadPool pool(4, "Engine", mostRecentFirst);
        ASSERT_TRUE(pool.waitUntilIdle(10s));
        auto a = std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit);
        auto b = std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit);
        for (int i = 0; i < 200; ++i) {
            a->post([&first, i] { first.push_back(i); });
            b->post([&second, i] { second.push_back(i); });
        }
        std::mutex mutex;
        for (int i = 0; i < 50; ++i) {
            boost::asio::post(pool.ioContext(), [&] {
                std::lock_guard<std::mutex> lock(mutex);
                ++direct;
            });
        }
    }
    ASSERT_EQ(first.size(), 200u);
    ASSERT_EQ(second.size(), 200u);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    EXPECT_EQ(direct, 50);
}

// Strand work that throws out of the context is logged, and its thread counts as waiting again: the pool
// becomes idle and the next work runs.
TEST(StrandWakeOrder, ThrowingWorkLeavesThePoolIdleAfterwards)
{
    vexor::test::ScopedLogCapture capture;
    AsioThreadPool pool(2, "Engine", mostRecentFirst);
    auto strand = std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit);
    for (int i = 0; i < 3; ++i) {
        strand->post([] { throw std::runtime_error("decoder gone"); });
    }
    std::promise<void> after;
    strand->post([&after] { after.set_value(); });
    ASSERT_EQ(after.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(pool.waitUntilIdle(10s));
    size_t logged = 0;
    for (const auto& line : capture->lines()) {
        logged += line.text.find("decoder gone") != std::string::npos;
    }
    EXPECT_EQ(logged, 3u);
}

// A pool of the Asio order cannot say when it is idle.
TEST(StrandWakeOrder, AsioOrderPoolDoesNotWaitUntilIdle)
{
    AsioThreadPool pool(2, "Engine");
    EXPECT_FALSE(pool.waitUntilIdle(1ms));
}
