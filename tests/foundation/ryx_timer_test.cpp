#include "common/system/asio/ryx_timer.h"

#include "tests/common/recording_log_sink.h"
#include "tests/foundation/threads_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Times taken when the handler was entered.
using Calls = vexor::test::CallTimes<SteadyClock>;

}  // namespace

TEST(RyxTimer, NeverEnabledNeverCalls)
{
    Calls calls;
    {
        kova::TRyxTimer timer;
        timer.setInterval(1);
        timer.setHandler([&] { calls.record(); });
        EXPECT_FALSE(timer.isEnabled());
        EXPECT_FALSE(calls.waitFor(1, milliseconds(50)));
    }
    EXPECT_TRUE(calls.times().empty());
}

TEST(RyxTimer, FirstCallComesOneIntervalAfterEnablingThenEveryInterval)
{
    vexor::test::ScopedLogCapture capture;
    Calls calls;
    SteadyClock::time_point enabledAt;
    {
        kova::TRyxTimer timer;
        timer.setHandler([&] { calls.record(); });
        timer.setInterval(40);
        enabledAt = SteadyClock::now();
        timer.setEnabled(true);
        EXPECT_TRUE(timer.isEnabled());
        ASSERT_TRUE(calls.waitFor(3));
    }
    const auto times = calls.times();
    EXPECT_GE(times[0] - enabledAt, milliseconds(40));
    EXPECT_GE(times[1] - times[0], milliseconds(40));
    EXPECT_GE(times[2] - times[1], milliseconds(40));
    EXPECT_TRUE(capture->contains("normalDebug", "Thread created: 'RyxTimer'"));
    EXPECT_TRUE(capture->contains("normalDebug", "Thread RyxTimer finished"));
}

TEST(RyxTimer, EnablingAgainRestartsThePeriodFromNow)
{
    // The second enable must fall inside the first period. A machine too busy for that (the first period
    // ran out before or while enabling again) says nothing about the restart: the scenario runs again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        Calls calls;
        kova::TRyxTimer timer;
        timer.setHandler([&] { calls.record(); });
        timer.setInterval(100);
        const auto firstEnable = SteadyClock::now();
        timer.setEnabled(true);
        std::this_thread::sleep_for(milliseconds(60));  // part of the first period goes by
        const auto secondEnable = SteadyClock::now();
        timer.setEnabled(true);
        const auto enabled = SteadyClock::now();
        ASSERT_TRUE(calls.waitFor(1));
        const auto first = calls.times()[0];
        // A first period that had run out by the second enable may have its call already under way, entered
        // only after the enable returned.
        if (first < enabled || secondEnable - firstEnable >= milliseconds(100)) {
            continue;
        }
        EXPECT_GE(first - secondEnable, milliseconds(100));
        return;
    }
    GTEST_SKIP() << "the first period ran out before enabling again in every attempt";
}

TEST(RyxTimer, NewIntervalAppliesFromTheNextPeriod)
{
    Calls calls;
    kova::TRyxTimer timer;
    timer.setHandler([&] { calls.record(); });
    timer.setInterval(300);
    const auto enabledAt = SteadyClock::now();
    timer.setEnabled(true);
    timer.setInterval(20);  // the pending expiry keeps its time
    ASSERT_TRUE(calls.waitFor(3));
    const auto times = calls.times();
    EXPECT_GE(times[0] - enabledAt, milliseconds(300));
    EXPECT_GE(times[1] - times[0], milliseconds(20));
    EXPECT_LT(times[1] - times[0], milliseconds(300));
}

TEST(RyxTimer, DisablingWhileTheHandlerRunsLetsItFinishAndEndsTheSeries)
{
    Calls calls;
    vexor::test::Gate gate;
    kova::TRyxTimer timer;
    bool first = true;  // touched only on the timer's thread
    timer.setHandler([&] {
        if (first) {
            first = false;
            gate.pass();
        }
        calls.record();
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    ASSERT_TRUE(gate.waitArrived());
    timer.setEnabled(false);
    gate.open();
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_FALSE(timer.isEnabled());
    // Several periods go by without a call.
    EXPECT_FALSE(calls.waitFor(2, milliseconds(60)));
}

TEST(RyxTimer, ThrowingHandlerStopsTheSeriesButStaysEnabled)
{
    vexor::test::ScopedLogCapture capture;
    Calls calls;
    kova::TRyxTimer timer;
    timer.setHandler([&] {
        calls.record();
        throw std::runtime_error("no route");
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_FALSE(calls.waitFor(2, milliseconds(60)));
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_TRUE(capture->contains("normalDebug", "Exception in thread RyxTimer: no route"));
    timer.setEnabled(true);
    EXPECT_TRUE(calls.waitFor(2));
}
