/*
 * Runs tasks through TaskThread and checks where each one runs, in which order, and what becomes
 * of it afterwards: it is deleted, or handed back through onDisposed if that hook is set. Tasks
 * note their run and their destruction in an EventRecorder. As these notes usually come from the
 * other thread, a test waits for the last one it needs, or for the thread's end, before it
 * compares the whole sequence. Where a test has a recorder, it is declared before the thread and
 * so outlives it.
 */
#include "common/system/threads/task_thread.h"

#include "common/platform/platform_system.h"
#include "common/platform/platform_thread.h"
#include "common/system/threads/task.h"
#include "tests/common/recording_log_sink.h"
#include "tests/foundation/threads_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using vexor::test::EventRecorder;
using vms_common::KovaTask::Task;
using vms_common::KovaTask::TaskThread;

namespace {

// Records "<name>@<thread>" when it runs and "~<name>" when it is destroyed.
class RecordedTask : public Task {
public:
    RecordedTask(EventRecorder& events, std::string name, std::function<void()> work = {})
        : events_(events), name_(std::move(name)), work_(std::move(work))
    {
    }
    ~RecordedTask() override { events_.add("~" + name_); }

    void run() override
    {
        // Noted before the work is done, so a task whose work throws still shows that it ran.
        events_.add(name_ + "@" + vexor::platform::currentThreadName());
        if (work_) {
            work_();
        }
    }

private:
    // Not owned: the recorder must outlive the task, whose destructor still writes to it.
    EventRecorder& events_;
    std::string name_;
    std::function<void()> work_;
};

class RecordingTaskThread : public TaskThread {
public:
    using TaskThread::TaskThread;
    // The thread is stopped here, while pauses and the onPause() override still exist. Once the
    // base destructor runs, both are gone.
    ~RecordingTaskThread() override { Terminate(); }
    EventRecorder pauses;

protected:
    void onPause() override { pauses.add("pause"); }
};

}  // namespace

TEST(TaskThread, RunsTasksInOrderOnTheNamedThreadDeletesThemAndPausesWhenEmpty)
{
    EventRecorder events;
    RecordingTaskThread thread;
    EXPECT_EQ(thread.threadId(), 0u);  // not started by its construction
    for (const char* name : {"A", "B", "C"}) {
        thread.AddTask(new RecordedTask(events, name));
    }
    // Deletion follows the run, so "~C" is the last of the six events and the list is complete
    // once it appears.
    ASSERT_TRUE(events.waitFor("~C"));
    ASSERT_TRUE(thread.pauses.waitFor("pause"));
    EXPECT_EQ(events.events(),
              (std::vector<std::string>{"A@TaskThread", "~A", "B@TaskThread", "~B", "C@TaskThread", "~C"}));
    EXPECT_FALSE(thread.isActive());

    // A paused thread wakes for the next task.
    thread.AddTask(new RecordedTask(events, "D"));
    ASSERT_TRUE(events.waitFor("~D"));
    ASSERT_TRUE(thread.pauses.waitFor("pause", 2));
}

TEST(TaskThread, TaskWithDisposedHookIsHandedBackAfterEachRunAndReused)
{
    EventRecorder events;
    RecordingTaskThread thread("BackupWorker");
    // This task lives on the stack, so the thread must not delete it. With the hook set it is
    // handed back instead, and no "~kept" may show up among the events.
    RecordedTask kept(events, "kept");
    std::atomic<uint32_t> handedBackOn{0};
    kept.onDisposed = [&](Task* task) {
        EXPECT_EQ(task, &kept);
        // Stored before "back" is recorded, so whoever has waited for "back" reads the id of the
        // thread that called the hook.
        handedBackOn = vexor::platform::currentThreadId();
        events.add("back");
    };
    thread.AddTask(&kept);
    ASSERT_TRUE(events.waitFor("back"));
    // The task is added again only after it came back, so it is never in the queue twice.
    thread.AddTask(&kept);
    ASSERT_TRUE(events.waitFor("back", 2));
    ASSERT_TRUE(thread.pauses.waitFor("pause"));
    EXPECT_EQ(events.events(), (std::vector<std::string>{"kept@BackupWorker", "back", "kept@BackupWorker", "back"}));
    EXPECT_EQ(handedBackOn.load(), thread.threadId());
}

TEST(TaskThread, TaskAddedAfterTerminateNeverRunsAndIsDisposedOnTheCaller)
{
    EventRecorder events;
    TaskThread thread;
    // Terminated before its first task, the thread is never started, which is why its id is still
    // 0 at the end.
    thread.Terminate();

    thread.AddTask(new RecordedTask(events, "owned"));
    // No wait is needed: AddTask() itself disposes of the task before it returns.
    EXPECT_EQ(events.events(), (std::vector<std::string>{"~owned"}));  // destroyed at once, never run

    RecordedTask kept(events, "kept");
    const uint32_t caller = vexor::platform::currentThreadId();
    kept.onDisposed = [&](Task*) { events.add(vexor::platform::currentThreadId() == caller ? "back" : "elsewhere"); };
    thread.AddTask(&kept);
    EXPECT_EQ(events.events(), (std::vector<std::string>{"~owned", "back"}));
    EXPECT_EQ(thread.threadId(), 0u);

    thread.AddTask(nullptr);  // ignored
}

TEST(TaskThread, TasksStillQueuedWhenTheThreadEndsAreDisposedUnrun)
{
    EventRecorder events;
    vexor::test::Gate gate;
    auto thread = std::make_unique<TaskThread>();
    thread->AddTask(new RecordedTask(events, "running", [&] { gate.pass(); }));
    // The first task must be inside the gate before others are added. That keeps the thread busy,
    // so the next two are certain to be still queued when the end begins.
    ASSERT_TRUE(gate.waitArrived());
    thread->AddTask(new RecordedTask(events, "queued"));
    RecordedTask kept(events, "kept");
    kept.onDisposed = [&](Task*) { events.add("back"); };
    thread->AddTask(&kept);

    // The destructor waits for the running task; the gate opens once the thread is marked terminated, so
    // the queued tasks are never started.
    TaskThread* const ending = thread.get();  // reset() clears the pointer before the destructor runs
    std::thread opener([&] {
        while (!ending->isTerminated()) {
            std::this_thread::yield();
        }
        gate.open();
    });
    ASSERT_TRUE(vexor::test::finishesWithin([&] { thread.reset(); }));
    opener.join();
    // Both unrun tasks are disposed of in the order they were added: the owned one is deleted, the
    // one with a hook handed back.
    EXPECT_EQ(events.events(), (std::vector<std::string>{"running@TaskThread", "~running", "~queued", "back"}));
}

TEST(TaskThread, TaskThatThrowsIsLoggedAndStillDeletedAndTheQueueGoesOn)
{
    vexor::test::ScopedLogCapture capture;
    EventRecorder events;
    RecordingTaskThread thread;
    thread.AddTask(new RecordedTask(events, "bad", [] { throw std::runtime_error("disk gone"); }));
    thread.AddTask(new RecordedTask(events, "next"));
    ASSERT_TRUE(events.waitFor("~next"));
    // "~bad" shows that the task is deleted although its run threw, and the events of "next" that
    // the thread survived.
    EXPECT_EQ(events.events(), (std::vector<std::string>{"bad@TaskThread", "~bad", "next@TaskThread", "~next"}));
    EXPECT_TRUE(capture->contains("error", "TaskThread task failed with exception: disk gone"));
}

// Each task is added just as the thread finishes the one before and finds its queue empty: a task added
// in that moment must still run, not wait in the queue for a later AddTask.
TEST(TaskThread, TaskAddedWhileTheThreadRunsDryIsNotStranded)
{
    constexpr int kRounds = 3000;
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;

    class CountingTask : public Task {
    public:
        explicit CountingTask(std::function<void()> fn) : fn_(std::move(fn)) {}
        void run() override { fn_(); }

    private:
        std::function<void()> fn_;
    };

    // Declared after the mutex, the condition variable and the counter, so it is destroyed before
    // them and no task can touch them too late.
    TaskThread thread;
    auto count = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++done;
        changed.notify_all();
    };
    // The next task is added as soon as the counter moves, while the thread is just returning from
    // the last one. That moment is short, hence the many rounds.
    for (int round = 0; round < kRounds; ++round) {
        thread.AddTask(new CountingTask(count));
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate looks at the counter under the mutex, so a task that finished before this
        // wait began is not missed.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return done == round + 1; }))
            << "task " << round + 1 << " of " << kRounds << " never ran";
    }
}
