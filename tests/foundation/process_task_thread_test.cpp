#include "common/system/threads/process_task_thread.h"

#include "tests/common/recording_log_sink.h"
#include "tests/foundation/threads_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using vexor::test::EventRecorder;

namespace {

// A task that records its run; its parent records notifications under the task's name.
class NamedTask : public ProcessTask {
public:
    NamedTask(std::string name, int32_t level, EventRecorder& events, std::function<void()> work = {})
        : ProcessTask(nullptr, &parentOf_, level), parentOf_(name, events), name_(std::move(name)), events_(events),
          work_(std::move(work))
    {
    }

protected:
    int32_t execute() override
    {
        if (work_) {
            work_();
        }
        events_.add("run " + name_);
        return 0;
    }

private:
    class Parent : public ProcessTask {
    public:
        Parent(std::string child, EventRecorder& events)
            : ProcessTask(nullptr, nullptr, 2), child_(std::move(child)), events_(events)
        {
        }
        void notify() override { events_.add("notify " + child_); }

    protected:
        int32_t execute() override { return 0; }

    private:
        std::string child_;
        EventRecorder& events_;
    };

    Parent parentOf_;
    std::string name_;
    EventRecorder& events_;
    std::function<void()> work_;
};

}  // namespace

TEST(ProcessTaskThread, RunsTasksInOrderAndPausesWhenEmpty)
{
    EventRecorder events;
    NamedTask a("a", 2, events), b("b", 2, events), c("c", 2, events);
    ProcessTaskThread thread(std::numeric_limits<uint64_t>::max());
    thread.addTask(&a);
    thread.addTask(&b);
    thread.addTask(&c);
    ASSERT_TRUE(events.waitForSize(3));
    EXPECT_EQ(events.events(), (std::vector<std::string>{"run a", "run b", "run c"}));
    EXPECT_TRUE(vexor::test::eventually([&] { return !thread.isActive(); }));
    NamedTask d("d", 2, events);
    thread.addTask(&d);
    ASSERT_TRUE(events.waitFor("run d"));
}

struct DropCase {
    const char* name;
    uint64_t bound;
    std::vector<int32_t> queuedLevels;  // queued behind the running blocker, oldest first
    std::vector<std::string> expectedEvents;  // the drop, then the queue as clear() discards it
};

class ProcessTaskThreadDrop : public ::testing::TestWithParam<DropCase> {};

// A task added to a queue at its bound drops the oldest task of the lowest level below 2, or nothing.
TEST_P(ProcessTaskThreadDrop, DropsTheOldestTaskOfTheLowestLevel)
{
    const DropCase& c = GetParam();
    EventRecorder events;
    vexor::test::Gate gate;
    NamedTask blocker("blocker", 2, events, [&] { gate.pass(); });
    ProcessTaskThread thread(c.bound);
    thread.addTask(&blocker);
    ASSERT_TRUE(gate.waitArrived());

    std::vector<std::unique_ptr<NamedTask>> tasks;
    for (size_t i = 0; i < c.queuedLevels.size(); ++i) {
        tasks.push_back(std::make_unique<NamedTask>("q" + std::to_string(i), c.queuedLevels[i], events));
        thread.addTask(tasks.back().get());
    }
    NamedTask added("new", 2, events);
    thread.addTask(&added);
    thread.clear();  // newest first, so the events show what stayed queued
    gate.open();
    ASSERT_TRUE(events.waitFor("run blocker"));
    thread.Terminate();
    std::vector<std::string> seen = events.events();
    seen.erase(std::remove(seen.begin(), seen.end(), "run blocker"), seen.end());
    EXPECT_EQ(seen, c.expectedEvents);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ProcessTaskThreadDrop,
    ::testing::Values(DropCase{"LevelZeroGoesFirst", 2, {1, 0}, {"notify q1", "notify new", "notify q0"}},
                      DropCase{"NeverDroppedGrowsPastTheBound", 2, {2, 2}, {"notify new", "notify q1", "notify q0"}},
                      DropCase{"OlderOfTwoLevelOnes", 2, {1, 1}, {"notify q0", "notify new", "notify q1"}},
                      DropCase{"OldestLevelZeroAmongMany",
                               5,
                               {2, 1, 0, 1, 0},
                               {"notify q2", "notify new", "notify q4", "notify q3", "notify q1", "notify q0"}}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// The statistics line is written on the 10000th add; its average has two decimals with a '.' whatever
// the locale, and the counters start again from 0.
TEST(ProcessTaskThread_numbers, LogsQueueStatisticsEvery10000Adds)
{
    vexor::test::ScopedLogCapture capture;
    EventRecorder events;
    vexor::test::Gate gate;
    NamedTask blocker("blocker", 2, events, [&] { gate.pass(); });
    ProcessTaskThread thread(1000);
    thread.addTask(&blocker);  // add 1: queue length 1
    ASSERT_TRUE(gate.waitArrived());
    // Level-0 tasks: once 1000 are queued each add drops one, so the queue stays at 1000.
    std::vector<std::unique_ptr<NamedTask>> tasks;
    for (int i = 0; i < 9999; ++i) {
        tasks.push_back(std::make_unique<NamedTask>("t", 0, events));
        thread.addTask(tasks.back().get());
    }
    // Lengths after each add: 1 (the blocker, which then left the queue), 1..1000, then 1000 for the
    // other 8999 adds, each of which dropped a task: (1 + 500500 + 8999000) / 10000 = 949.9501.
    const std::string expected = "ProcessTaskThread average queue size: 949.95, max: 1000, drops: 8999/10000";
    EXPECT_TRUE(capture->contains("debug", expected)) << expected;
    capture->clear();
    NamedTask one_more("t", 0, events);
    thread.addTask(&one_more);
    EXPECT_FALSE(capture->contains("average queue size"));
    thread.clear();  // the queued tasks are discarded unrun
    gate.open();
}

TEST(ProcessTaskThread, TerminateWaitsForTheRunningTaskAndDiscardsTheRest)
{
    EventRecorder events;
    vexor::test::Gate gate;
    NamedTask running("running", 2, events, [&] { gate.pass(); });
    NamedTask waiting("waiting", 2, events);
    {
        ProcessTaskThread thread(std::numeric_limits<uint64_t>::max());
        thread.addTask(&running);
        ASSERT_TRUE(gate.waitArrived());
        thread.addTask(&waiting);
        std::thread terminator([&] { thread.Terminate(); });
        EXPECT_TRUE(vexor::test::eventually([&] { return thread.isTerminated(); }));
        gate.open();
        terminator.join();
    }
    EXPECT_EQ(events.events(), (std::vector<std::string>{"run running", "notify waiting"}));
}

TEST(ProcessTaskThread, ThrowingTaskIsLoggedAndTheNextOneRuns)
{
    vexor::test::ScopedLogCapture capture;
    EventRecorder events;
    NamedTask failing("failing", 2, events, [] { throw std::runtime_error("disk full"); });
    NamedTask next("next", 2, events);
    ProcessTaskThread thread(std::numeric_limits<uint64_t>::max());
    thread.addTask(&failing);
    thread.addTask(&next);
    ASSERT_TRUE(events.waitFor("run next"));
    EXPECT_TRUE(capture->contains("error", "ProcessTaskThread::Execute failed with exception: disk full"));
}
