#include "common/system/threads/worker_thread.h"

#include "common/platform/platform_system.h"
#include "common/platform/platform_thread.h"
#include "tests/common/recording_log_sink.h"
#include "tests/foundation/threads_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using vexor::test::EventRecorder;

namespace {

// Reports its pauses, so tests can wait for the thread to park.
class RecordingWorker : public WorkerThread {
public:
    using WorkerThread::WorkerThread;
    ~RecordingWorker() override { Terminate(); }
    EventRecorder events;

protected:
    void onPause() override { events.add("pause"); }
};

}  // namespace

TEST(WorkerThread, BurstRunsInOrderOnTheNamedThreadThenPausesAndWakesAgain)
{
    // The first task holds the worker until the whole burst is queued: else a quick worker drains the
    // first two, pauses, and the third comes as a second burst.
    vexor::test::Gate queued;  // outlives the worker's thread
    RecordingWorker worker("BackupWorker", true);
    std::vector<std::string> ran;  // Touched only on the worker until it pauses.
    uint32_t ranOn = 0;
    worker.addTask([&] { queued.pass(); });
    for (const char* name : {"first", "second", "third"}) {
        worker.addTask([&, name] {
            ran.push_back(std::string(name) + "@" + vexor::platform::currentThreadName());
            ranOn = vexor::platform::currentThreadId();
        });
    }
    ASSERT_TRUE(queued.waitArrived());
    queued.open();
    ASSERT_TRUE(worker.events.waitFor("pause"));
    EXPECT_EQ(ran, (std::vector<std::string>{"first@BackupWorker", "second@BackupWorker", "third@BackupWorker"}));
    EXPECT_EQ(ranOn, worker.threadId());
    EXPECT_FALSE(worker.isActive());

    worker.addTask([&] { ran.push_back("fourth"); });
    ASSERT_TRUE(worker.events.waitFor("pause", 2));
    EXPECT_EQ(ran.back(), "fourth");
}

TEST(WorkerThread, EmptyFunctionDoesNotStartTheThread)
{
    vexor::test::ScopedLogCapture capture;
    WorkerThread worker(true);
    worker.addTask(std::function<void()>());
    EXPECT_FALSE(worker.isActive());
    EXPECT_EQ(worker.threadId(), 0u);
    EXPECT_FALSE(capture->contains("Thread created"));
}

TEST(WorkerThread, DefaultNameAndNullName)
{
    vexor::test::ScopedLogCapture capture;
    {
        RecordingWorker worker(true);
        worker.addTask([] {});
        ASSERT_TRUE(worker.events.waitFor("pause"));
    }
    EXPECT_TRUE(capture->contains("debug", "Thread created: 'WorkerThread'"));
    try {
        WorkerThread unnamed(nullptr, true);
        FAIL() << "a null name was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "basic_string: construction from null is not valid");
    }
}

// Producers on several threads race with the worker parking itself; no task may be left waiting.
TEST(WorkerThread, NoTaskIsLostWhileTheThreadParks)
{
    WorkerThread worker("RepositoryReloadAsync", true);
    constexpr int kProducers = 4;
    constexpr int kTasksEach = 2000;
    std::atomic<int> done{0};
    std::promise<void> allDone;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&] {
            for (int i = 0; i < kTasksEach; ++i) {
                worker.addTask([&] {
                    if (++done == kProducers * kTasksEach) {
                        allDone.set_value();
                    }
                });
                if (i % 64 == 0) {
                    std::this_thread::yield();  // let the worker drain the queue and park now and then
                }
            }
        });
    }
    for (auto& t : producers) {
        t.join();
    }
    EXPECT_EQ(allDone.get_future().wait_for(vexor::test::kEventTimeout), std::future_status::ready);
}

TEST(WorkerThread, TerminateFinishesTheRunningTaskAndDropsTheQueuedOnes)
{
    auto unrun = std::make_shared<int>(0);
    std::weak_ptr<int> watch = unrun;
    std::atomic<bool> firstFinished{false};
    std::atomic<bool> secondRan{false};
    vexor::test::Gate gate;  // outlives the worker's thread
    {
        WorkerThread worker(true);
        worker.addTask([&] {
            gate.pass();
            firstFinished = true;
        });
        worker.addTask([&secondRan, unrun] { secondRan = true; });
        unrun.reset();
        EXPECT_TRUE(gate.waitArrived());
        std::thread terminator([&] { worker.Terminate(); });
        // Terminate has set its flag and now waits for the running task.
        EXPECT_TRUE(vexor::test::eventually([&] { return worker.isTerminated(); }));
        gate.open();
        terminator.join();
        EXPECT_TRUE(firstFinished);
        EXPECT_FALSE(watch.expired());  // still queued until the worker goes
    }
    EXPECT_FALSE(secondRan);
    EXPECT_TRUE(watch.expired());
}

TEST(WorkerThread, ThrowingTaskIsLoggedAndTheNextOneRuns)
{
    vexor::test::ScopedLogCapture capture;
    vexor::test::Gate queued;  // outlives the worker's thread; holds it until both tasks are queued
    RecordingWorker worker("BackupWorker", true);
    std::atomic<bool> nextRan{false};
    worker.addTask([&] {
        queued.pass();
        throw std::runtime_error("archive locked");
    });
    worker.addTask([&] { nextRan = true; });
    ASSERT_TRUE(queued.waitArrived());
    queued.open();
    ASSERT_TRUE(worker.events.waitFor("pause"));
    EXPECT_TRUE(nextRan);
    EXPECT_TRUE(capture->contains("error", "BackupWorker::Execute failed with exception: archive locked"));
}
