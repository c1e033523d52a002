#include "common/system/threads/process_task_list.h"

#include "common/system/os/os_utilities.h"
#include "tests/foundation/threads_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using vexor::test::EventRecorder;

namespace {

constexpr uint64_t kTaskListUnbounded = std::numeric_limits<uint64_t>::max();

// A parent that counts how often it was told, and records it.
class TaskListParent : public ProcessTask {
public:
    explicit TaskListParent(EventRecorder& events) : ProcessTask(nullptr, nullptr, 2), events_(events) {}
    void notify() override
    {
        ++told;
        events_.add("parent told");
    }
    std::atomic<int> told{0};

protected:
    int32_t execute() override { return 0; }

private:
    EventRecorder& events_;
};

// A task that gives the results of its script one per run (the last one for every later run), and records
// each run with the OS thread it ran on and each notify.
class ScriptedTask : public ProcessTask {
public:
    ScriptedTask(std::string name, std::vector<int32_t> results, EventRecorder& events,
                 ProcessTaskThread* thread = nullptr)
        : ProcessTask(thread, nullptr, 0), name_(std::move(name)), results_(std::move(results)), events_(events)
    {
    }
    void notify() override { events_.add("notify " + name_); }

    std::atomic<uint32_t> ranOn{0};
    std::atomic<ProcessTask*> parentWhenRun{nullptr};

protected:
    int32_t execute() override
    {
        ranOn = kova::currentThreadId();
        parentWhenRun = parent();
        const int32_t result = results_.at(std::min(runs_, results_.size() - 1));
        ++runs_;
        events_.add("run " + name_ + " " + std::to_string(result));
        return result;
    }

private:
    std::string name_;
    std::vector<int32_t> results_;
    size_t runs_ = 0;
    EventRecorder& events_;
};

struct TaskListCase {
    const char* name;
    std::vector<int32_t> firstResults;  // of the first of three tasks, one per run
    int32_t firstRunResult;  // what the list's first run returns
    std::vector<std::string> firstRunEvents;
    // What a second run of the list does, when it is made.
    bool runAgain;
    std::vector<std::string> secondRunEvents;
};

void PrintTo(const TaskListCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProcessTaskListResults : public ::testing::TestWithParam<TaskListCase> {};

// The first of three tasks gives the case's results; the other two give 0. Runs on the test's thread.
TEST_P(ProcessTaskListResults, FollowTheResultTable)
{
    const TaskListCase& c = GetParam();
    EventRecorder events;
    TaskListParent parent(events);
    ProcessTaskList list(nullptr, &parent, 0);
    list.tasks = {std::make_shared<ScriptedTask>("a", c.firstResults, events),
                  std::make_shared<ScriptedTask>("b", std::vector<int32_t>{0}, events),
                  std::make_shared<ScriptedTask>("c", std::vector<int32_t>{0}, events)};
    list.current = list.tasks.begin();

    EXPECT_EQ(list.run(), c.firstRunResult);
    EXPECT_EQ(events.events(), c.firstRunEvents);
    if (c.runAgain) {
        const size_t before = events.events().size();
        list.run();
        const std::vector<std::string> all = events.events();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.secondRunEvents);
    }
    // Each task ran with the list's parent as its own.
    EXPECT_EQ(static_cast<ScriptedTask*>(list.tasks[0].get())->parentWhenRun.load(), &parent);
}

INSTANTIATE_TEST_SUITE_P(
    Results, ProcessTaskListResults,
    ::testing::Values(
        TaskListCase{"zero_goes_on_to_the_end", {0}, 0, {"run a 0", "run b 0", "run c 0", "parent told"}, false, {}},
        TaskListCase{
            "below_minus_one_goes_on_like_zero", {-7}, 0, {"run a -7", "run b 0", "run c 0", "parent told"}, false, {}},
        TaskListCase{"minus_one_stops_and_tells_the_parent_once",
                     {-1},
                     -1,
                     {"run a -1", "parent told"},
                     true,
                     // Past the stopping task: the next run goes on with b (the owner resets before reuse).
                     {"run b 0", "run c 0", "parent told"}},
        TaskListCase{"one_pauses_at_the_task",
                     {1, 0},
                     1,
                     {"run a 1", "notify a"},
                     true,
                     {"run a 0", "run b 0", "run c 0", "parent told"}},
        TaskListCase{
            "two_pauses_after_the_task", {2}, 2, {"run a 2", "notify a"}, true, {"run b 0", "run c 0", "parent told"}},
        TaskListCase{"above_two_runs_the_task_again_at_once",
                     {3, 5, 0},
                     0,
                     {"run a 3", "run a 5", "run a 0", "run b 0", "run c 0", "parent told"},
                     false,
                     {}}),
    [](const ::testing::TestParamInfo<TaskListCase>& info) { return std::string(info.param.name); });

TEST(ProcessTaskList, EndedSequenceTellsTheParentAgainAndReturnsZero)
{
    EventRecorder events;
    TaskListParent parent(events);
    ProcessTaskList list(nullptr, &parent, 0);
    list.tasks = {std::make_shared<ScriptedTask>("a", std::vector<int32_t>{-4}, events)};
    list.current = list.tasks.begin();
    // The last task's own result comes back.
    EXPECT_EQ(list.run(), -4);
    EXPECT_EQ(list.run(), 0);
    EXPECT_EQ(parent.told.load(), 2);
}

TEST(ProcessTaskList, EmptyListTellsItsParentOnceAndReturnsZero)
{
    EventRecorder events;
    TaskListParent parent(events);
    ProcessTaskList list(nullptr, &parent, 0);
    list.current = list.tasks.begin();
    EXPECT_EQ(list.run(), 0);
    EXPECT_EQ(parent.told.load(), 1);
    // Without a parent nothing is told and nothing breaks.
    ProcessTaskList orphan(nullptr, nullptr, 0);
    orphan.current = orphan.tasks.begin();
    EXPECT_EQ(orphan.run(), 0);
}

TEST(ProcessTaskList, TasksHopToTheirOwnThreadsInOrder)
{
    EventRecorder events;
    TaskListParent parent(events);
    ProcessTaskThread first(kTaskListUnbounded);
    ProcessTaskThread second(kTaskListUnbounded);
    auto a = std::make_shared<ScriptedTask>("a", std::vector<int32_t>{0}, events, &first);
    auto b = std::make_shared<ScriptedTask>("b", std::vector<int32_t>{0}, events, &second);
    auto c = std::make_shared<ScriptedTask>("c", std::vector<int32_t>{0}, events);  // any thread
    ProcessTaskList list(nullptr, &parent, 0);
    list.tasks = {a, b, c};
    list.current = list.tasks.begin();

    // The list moves itself to a's thread and returns at once.
    EXPECT_EQ(list.run(), 0);
    ASSERT_TRUE(events.waitFor("parent told"));
    EXPECT_EQ(events.events(), (std::vector<std::string>{"run a 0", "run b 0", "run c 0", "parent told"}));
    EXPECT_NE(a->ranOn.load(), kova::currentThreadId());
    EXPECT_EQ(a->ranOn.load(), first.threadId());
    EXPECT_EQ(b->ranOn.load(), second.threadId());
    EXPECT_NE(first.threadId(), second.threadId());
    // A task without a thread runs on whatever thread runs the list: the one it came from.
    EXPECT_EQ(c->ranOn.load(), second.threadId());
    EXPECT_EQ(list.thread(), &second);
    EXPECT_EQ(parent.told.load(), 1);
    // Joined before the list goes: the last run may still be returning on its thread.
    first.Terminate();
    second.Terminate();
}

TEST(ProcessTaskList, TaskOfTheListsOwnThreadRunsAtOnce)
{
    EventRecorder events;
    TaskListParent parent(events);
    ProcessTaskThread worker(kTaskListUnbounded);
    auto a = std::make_shared<ScriptedTask>("a", std::vector<int32_t>{0}, events, &worker);
    ProcessTaskList list(&worker, &parent, 0);
    list.tasks = {a};
    list.current = list.tasks.begin();
    // The list counts as being on the worker already: no hop, the task runs inside this call.
    EXPECT_EQ(list.run(), 0);
    EXPECT_EQ(events.events(), (std::vector<std::string>{"run a 0", "parent told"}));
    EXPECT_EQ(a->ranOn.load(), kova::currentThreadId());
}

TEST(ProcessTaskList, PausedTaskRunsAgainOnItsOwnThread)
{
    EventRecorder events;
    TaskListParent parent(events);
    ProcessTaskThread worker(kTaskListUnbounded);
    auto a = std::make_shared<ScriptedTask>("a", std::vector<int32_t>{1, 0}, events, &worker);
    ProcessTaskList list(nullptr, &parent, 0);
    list.tasks = {a};
    list.current = list.tasks.begin();
    EXPECT_EQ(list.run(), 0);
    ASSERT_TRUE(events.waitFor("notify a"));
    // The list forgot its thread before it told the task: a run from here hops to the worker again.
    EXPECT_EQ(list.thread(), nullptr);
    a->ranOn = 0;
    EXPECT_EQ(list.run(), 0);
    ASSERT_TRUE(events.waitFor("parent told"));
    EXPECT_EQ(a->ranOn.load(), worker.threadId());
    EXPECT_EQ(events.events(), (std::vector<std::string>{"run a 1", "notify a", "run a 0", "parent told"}));
    worker.Terminate();
}

TEST(ProcessTaskList, StoppedThreadTellsTheParentInsteadOfQueuing)
{
    EventRecorder events;
    TaskListParent parent(events);
    ProcessTaskThread worker(kTaskListUnbounded);
    worker.Terminate();
    auto a = std::make_shared<ScriptedTask>("a", std::vector<int32_t>{0}, events, &worker);
    ProcessTaskList list(nullptr, &parent, 0);
    list.tasks = {a};
    list.current = list.tasks.begin();
    EXPECT_EQ(list.run(), 0);
    // Told at once, on this thread, and the task never ran.
    EXPECT_EQ(parent.told.load(), 1);
    EXPECT_EQ(events.events(), (std::vector<std::string>{"parent told"}));
    EXPECT_EQ(a->ranOn.load(), 0u);
}

TEST(ProcessTaskThread, TerminatedThreadRefusesTasksAndTellsTheirParents)
{
    EventRecorder events;
    TaskListParent parent(events);
    ScriptedTask task("a", {0}, events);
    task.setParent(&parent);
    ProcessTaskThread worker(kTaskListUnbounded);
    EXPECT_TRUE(worker.addTask(&task));
    ASSERT_TRUE(events.waitFor("run a 0"));
    worker.Terminate();
    EXPECT_FALSE(worker.addTask(&task));
    EXPECT_EQ(parent.told.load(), 1);
    EXPECT_EQ(events.count("run a 0"), 1u);
}

}  // namespace
