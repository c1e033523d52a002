#include "common/system/asio/asio_timer.h"

#include "common/system/asio/asio_thread_pool.h"
#include "tests/common/recording_log_sink.h"
#include "tests/foundation/threads_test_support.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace vms_common::core;
using Clock = AsioTimer::Clock;
using Ms = boost::chrono::milliseconds;

namespace {

// Times taken when the callback recorded its call.
using CallLog = vexor::test::CallTimes<Clock>;

Ms since(Clock::time_point from, Clock::time_point to)
{
    return boost::chrono::duration_cast<Ms>(to - from);
}

class AsioTimerTest : public ::testing::Test {
protected:
    // Registered before any thread of the test logs, removed after they have ended.
    vexor::test::ScopedLogCapture capture_;
    std::shared_ptr<AsioWorker> worker_ = std::make_shared<AsioWorker>("AsioExecutor");
    CallLog calls_;
    std::function<void()> record_ = [this] { calls_.record(); };
};

}  // namespace

TEST_F(AsioTimerTest, OneShotRunsOnceThenStartIfIdleRunsItAfterAnInterval)
{
    AsioTask task(worker_, Ms(30), false, record_);
    EXPECT_FALSE(task.isActive());
    task.startNow();
    ASSERT_TRUE(calls_.waitFor(1));
    EXPECT_FALSE(task.isActive());
    const auto restarted = Clock::now();
    task.startIfIdle();
    EXPECT_TRUE(task.isActive());
    ASSERT_TRUE(calls_.waitFor(2));
    EXPECT_GE(since(restarted, calls_.times()[1]), Ms(30));
    EXPECT_FALSE(task.isActive());
    worker_->sync();
    EXPECT_EQ(calls_.count(), 2u);
}

TEST_F(AsioTimerTest, StartIfIdleLeavesAWaitingTimerAlone)
{
    AsioTask task(worker_, Ms(5), false, record_);
    const auto start = Clock::now();
    task.startAt(start + Ms(150));
    task.startIfIdle();  // waiting: the 5 ms interval must not bring the call forward
    ASSERT_TRUE(calls_.waitFor(1));
    EXPECT_GE(since(start, calls_.times()[0]), Ms(150));
}

TEST_F(AsioTimerTest, StopCancelsAndFireCallsWithoutTouchingTheSchedule)
{
    AsioTask task(worker_, Ms(10000), true, record_);
    task.restart();
    EXPECT_TRUE(task.isActive());
    task.fire();
    ASSERT_TRUE(calls_.waitFor(1));
    EXPECT_TRUE(task.isActive());  // still waiting for its own expiry
    task.stop();
    EXPECT_FALSE(task.isActive());
    worker_->sync();
    EXPECT_EQ(calls_.count(), 1u);

    AsioTask silent(worker_, Ms(10), false, std::function<void()>());
    silent.fire();  // no callback: nothing happens
    silent.startNow();
    // Active until the executor has handled the expiry (which it may reach after a sync), then idle.
    const auto until = Clock::now() + boost::chrono::seconds(10);
    while (silent.isActive() && Clock::now() < until) {
        worker_->sync();
    }
    EXPECT_FALSE(silent.isActive());
}

// Each period counts from the end of the callback, so a slow callback stretches the period.
TEST_F(AsioTimerTest, PeriodCountsFromTheEndOfTheCallback)
{
    std::vector<Clock::time_point> starts;  // touched only on the worker until the task is gone
    std::promise<void> done;
    int n = 0;
    auto task = std::make_unique<AsioTask>(worker_, Ms(20), true, std::function<void()>());
    task->setHandler([&] {
        starts.push_back(Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the callback's own work
        if (++n == 4) {
            done.set_value();
        }
    });
    task->startNow();
    ASSERT_EQ(done.get_future().wait_for(vexor::test::kEventTimeout), std::future_status::ready);
    task.reset();
    ASSERT_GE(starts.size(), 4u);
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(since(starts[i - 1], starts[i]), Ms(35)) << i;
    }
}

// The series ends at the last expiry before the end time: a call re-arms only while now + interval
// lies before the end. The check follows the calls as they came, so a slow machine changes their
// number but not the rule.
TEST_F(AsioTimerTest, PeriodicSeriesEndsBeforeTheEndTime)
{
    AsioTask task(worker_, Ms(40), true, record_);
    const auto start = Clock::now();
    const auto end = start + Ms(100);
    task.setEndTime(end);
    task.startAt(start);
    size_t seen = 0;
    for (;;) {
        ASSERT_TRUE(calls_.waitFor(seen + 1));
        // The callback runs on the worker and re-arms there: once the worker has passed it, the timer's
        // state belongs to the last call seen.
        worker_->sync();
        seen = calls_.count();
        if (!task.isActive()) {
            break;  // the callback did not re-arm the timer: the series is over
        }
    }
    const auto times = calls_.times();
    ASSERT_EQ(times.size(), seen);
    ASSERT_GE(times.size(), 1u);
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        EXPECT_LT(times[i] + Ms(40), end) << "call " << i << " re-armed past the end";
    }
    EXPECT_GE(times.back() + Ms(40), end - Ms(2));
    EXPECT_GE(since(start, times.back()), Ms(40) * static_cast<int>(times.size() - 1));
}

TEST_F(AsioTimerTest, StopInsideTheCallbackEndsTheSeriesAtOnce)
{
    AsioTask* self = nullptr;
    AsioTask task(worker_, Ms(0), true, std::function<void()>());
    self = &task;
    task.setHandler([&] {
        calls_.record();
        self->stop();
    });
    task.startNow();
    ASSERT_TRUE(calls_.waitFor(1));
    EXPECT_FALSE(task.isActive());
    worker_->sync();
    EXPECT_EQ(calls_.count(), 1u);
}

TEST_F(AsioTimerTest, SetIntervalInsideTheCallbackSetsTheVeryNextPeriod)
{
    AsioTask* self = nullptr;
    AsioTask task(worker_, Ms(0), true, std::function<void()>());
    self = &task;
    task.setHandler([&] {
        calls_.record();
        if (calls_.count() == 1) {
            self->setInterval(Ms(60));
        } else {
            self->stop();
        }
    });
    task.startNow();
    ASSERT_TRUE(calls_.waitFor(2));
    const auto times = calls_.times();
    EXPECT_GE(since(times[0], times[1]), Ms(60));
}

// With interval 0 the callback runs over and over, each time behind what is already queued.
TEST_F(AsioTimerTest, ZeroIntervalKeepsRunningWithoutStarvingTheWorker)
{
    std::atomic<int> n{0};
    AsioTask task(worker_, Ms(0), true, [&] { ++n; });
    task.startNow();
    std::promise<int> posted;
    boost::asio::post(worker_->ioContext(), [&] { posted.set_value(n.load()); });
    auto future = posted.get_future();
    // The posted function gets its turn between two calls of the busy timer.
    ASSERT_EQ(future.wait_for(vexor::test::kEventTimeout), std::future_status::ready);
    const int atPost = future.get();
    ASSERT_TRUE(vexor::test::eventually([&] { return n.load() > atPost + 50; }));
    task.stop();
    worker_->sync();
    const int stoppedAt = n.load();
    worker_->sync();
    EXPECT_EQ(n.load(), stoppedAt);
}

TEST_F(AsioTimerTest, ThrowingCallbackEndsTheSeriesAndTheWorkerGoesOn)
{
    std::atomic<int> n{0};
    AsioTask task(worker_, Ms(1), true, [&] {
        calls_.record();
        if (++n == 2) {
            throw std::runtime_error("camera gone");
        }
    });
    task.startNow();
    ASSERT_TRUE(calls_.waitFor(2));
    worker_->sync();
    EXPECT_FALSE(task.isActive());
    EXPECT_EQ(n.load(), 2);
    EXPECT_TRUE(capture_->contains("normalDebug", "Exception in thread AsioExecutor: camera gone"));
    task.startNow();  // started again, it runs again
    ASSERT_TRUE(calls_.waitFor(3));
}

TEST_F(AsioTimerTest, StartAtFromOutsideRestartsTheSchedule)
{
    AsioTask task(worker_, Ms(5000), true, record_);
    task.startNow();
    ASSERT_TRUE(calls_.waitFor(1));  // now waiting 5 s for the next call
    const auto again = Clock::now() + Ms(20);
    task.startAt(again);
    ASSERT_TRUE(calls_.waitFor(2));
    EXPECT_GE(calls_.times()[1], again);
    task.stop();
}

// The destructor returns only after the running callback has returned; the callback may still use its
// task meanwhile (here it stops it, as callbacks that end their own series do).
TEST_F(AsioTimerTest, DestroyingTheTaskWaitsForTheRunningCallback)
{
    vexor::test::EventRecorder order;
    vexor::test::Gate gate;
    std::unique_ptr<AsioTask> task;
    AsioTask* self = nullptr;
    task = std::make_unique<AsioTask>(worker_, Ms(1), true, [&] {
        if (order.count("callback started") == 0) {
            order.add("callback started");
            gate.pass();
            self->setInterval(Ms(2));
            self->stop();
            order.add("callback ended");
        } else {
            order.add("called after destruction began");
        }
    });
    self = task.get();
    task->startNow();
    ASSERT_TRUE(gate.waitArrived());
    std::thread destroyer([&] {
        order.add("destroying");
        task.reset();
        order.add("destroyed");
    });
    ASSERT_TRUE(order.waitFor("destroying"));
    // Let the destructor get to its wait before the callback goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.open();
    destroyer.join();
    EXPECT_EQ(order.events(),
              (std::vector<std::string>{"callback started", "destroying", "callback ended", "destroyed"}));
    // The worker lives on; nothing of the task runs on it any more.
    worker_->sync();
    EXPECT_EQ(order.events().back(), "destroyed");
}

// An expiry that has passed while the executor is busy leaves the callback still to come: the timer is
// active, and startIfIdle leaves it alone rather than putting the call an interval off. All of it runs on the
// worker's own thread, so the expired wait's completion cannot have been handled in between.
TEST_F(AsioTimerTest, AnExpiryPassedWhileTheExecutorIsBusyStaysActiveUntilItsCallback)
{
    AsioTask task(worker_, Ms(60000), false, record_);
    std::promise<std::pair<bool, bool>> seen;
    boost::asio::post(worker_->ioContext(), [&] {
        task.startAt(Clock::now() - Ms(1));
        // The wait's expiry lies in the past; its completion waits behind this function.
        const bool activeAtOnce = task.isActive();
        task.startIfIdle();
        seen.set_value({activeAtOnce, task.isActive()});
    });
    const auto [activeAtOnce, activeAfterStartIfIdle] = seen.get_future().get();
    EXPECT_TRUE(activeAtOnce);
    EXPECT_TRUE(activeAfterStartIfIdle);
    // The call comes now, not a minute later.
    ASSERT_TRUE(calls_.waitFor(1));
    worker_->sync();
    EXPECT_FALSE(task.isActive());
    EXPECT_EQ(calls_.count(), 1u);
}

TEST_F(AsioTimerTest, LastOwnerOfTheWorkerJoinsItsThread)
{
    {
        AsioTask task(std::make_shared<AsioWorker>("LocalStorage"), Ms(1), true, record_);
        task.startNow();
        ASSERT_TRUE(calls_.waitFor(3));
    }
    EXPECT_TRUE(capture_->contains("normalDebug", "Thread LocalStorage finished"));
}

TEST_F(AsioTimerTest, TimerNotOwnedBySharedPointerRefusesOperations)
{
    AsioTimer timer(worker_->ioContext().get_executor(), record_);
    EXPECT_THROW(timer.startNow(), std::bad_weak_ptr);
    EXPECT_THROW(timer.stop(), std::bad_weak_ptr);
}
