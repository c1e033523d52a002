/*
 * Checks the life of a kova::TThread through a probe subclass: the first SetActive(true) starts
 * the thread, later ones wake it, SetActive(false) pauses it, and Terminate ends and joins it. The
 * probe notes the hooks that run on the thread in an EventRecorder. Tests wait for such an entry,
 * usually "pause", before they read what the thread did, because SetActive returns without waiting
 * for it. Log lines, beats, the watchdog and waitWhileActive are checked on top of that sequence.
 */
#include "common/system/threads/named_thread.h"

#include "common/platform/platform_thread.h"
#include "common/system/asio/cpu_topology.h"
#include "common/system/threads/watchdog_thread.h"
#include "tests/common/recording_log_sink.h"
#include "tests/foundation/threads_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>

using vexor::test::EventRecorder;
using vexor::test::finishesWithin;

namespace {

// A thread that records its hooks. Each activation runs one Execute, which runs the step (when set) and
// then parks the thread, as the queue threads do; with keepRunning it runs steps back to back instead.
class ProbeThread : public kova::TThread {
public:
    explicit ProbeThread(std::string name = "Probe", uint32_t pauseWaitMs = kDefaultPauseWaitMs)
    {
        setName(std::move(name));
        // How long a paused thread sleeps before it wakes to beat. Tests that watch beats pass a
        // few milliseconds; the default is too long to wait for.
        setPauseWait(pauseWaitMs);
    }
    // The thread must be joined here, before the members go: once the base destructor runs, events
    // and step are destroyed and the overrides no longer apply, yet a running thread would still
    // use them.
    ~ProbeThread() override { Terminate(); }

    void setCpuMaskForTest(std::string mask) { setCpuMask(std::move(mask)); }
    using kova::TThread::waitWhileActive;

    EventRecorder events;  // hooks that run on the thread
    std::atomic<int> activeChanges{0};  // onActiveChanged, on whichever thread called SetActive
    std::atomic<int> executes{0};
    std::atomic<bool> keepRunning{false};
    std::function<void()> step;  // set before the first activation

protected:
    void Execute() override
    {
        // Counted before the step runs, so a step still in progress is included.
        ++executes;
        events.add("execute");
        if (step) {
            step();
        }
        if (!keepRunning) {
            SetActive(false);
        }
    }
    void onActiveChanged() override { ++activeChanges; }
    void onPause() override { events.add("pause"); }
    void onResume() override { events.add("resume"); }
};

using Events = std::vector<std::string>;

// The times the calling thread gave up its core of its own accord so far (a sleep, a wait).
long voluntarySwitches()
{
    // thread-self is the calling thread, while /proc/self would give the figures of the main
    // thread. The function therefore has to be called from inside the step it measures.
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The match must be at position 0, otherwise the line "nonvoluntary_ctxt_switches:" would
        // qualify too.
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

}  // namespace

TEST(NamedThread, PauseBeforeStartDoesNothingAndFirstActivationStarts)
{
    vexor::test::ScopedLogCapture capture;
    ProbeThread thread;
    thread.SetActive(false);
    EXPECT_EQ(thread.activeChanges.load(), 0);
    EXPECT_FALSE(capture->contains("Thread created"));

    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("pause"));
    // Execute parked the thread, so onActiveChanged ran twice: true from here, false on the thread.
    EXPECT_EQ(thread.activeChanges.load(), 2);
    EXPECT_EQ(thread.events.events(), (Events{"resume", "execute", "pause"}));
    EXPECT_TRUE(capture->contains("debug", "Thread created: 'Probe'"));
}

TEST(NamedThread, SameValueTwiceChangesOnce)
{
    ProbeThread thread;
    // A probe that parked itself would add a change of its own, at a time the test does not
    // control, and spoil the counts of 1 and 2.
    thread.keepRunning = true;
    thread.SetActive(true);
    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("execute"));
    EXPECT_EQ(thread.activeChanges.load(), 1);
    thread.SetActive(false);
    thread.SetActive(false);
    // The change is counted on the calling thread before SetActive returns, but the pause is
    // reported by the probe's own thread and has to be waited for.
    EXPECT_EQ(thread.activeChanges.load(), 2);
    ASSERT_TRUE(thread.events.waitFor("pause"));
    EXPECT_TRUE(thread.isActive() == false);
}

TEST(NamedThread, TerminateBeforeStartLogsNothingAndBlocksLaterStarts)
{
    vexor::test::ScopedLogCapture capture;
    ProbeThread thread;
    // The destructor calls Terminate again, so ending twice, even without a start, must do no
    // harm.
    thread.Terminate();
    EXPECT_TRUE(thread.isTerminated());
    thread.SetActive(true);
    EXPECT_FALSE(thread.isActive());
    EXPECT_EQ(thread.activeChanges.load(), 0);
    EXPECT_TRUE(capture->lines().empty());
    EXPECT_EQ(thread.threadId(), 0u);
}

TEST(NamedThread, TerminateWakesAPausedThreadAtOnceAndLogsItsId)
{
    vexor::test::ScopedLogCapture capture;
    ProbeThread thread;  // the 60 s pause wait of the system
    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("pause"));
    // Five seconds is far below the pause wait, so this passes only if Terminate wakes the
    // sleeping thread.
    EXPECT_TRUE(finishesWithin([&] { thread.Terminate(); }, std::chrono::seconds(5)));
    const uint32_t id = thread.threadId();
    ASSERT_NE(id, 0u);
    char hex[16];
    // Pads to at least four hex digits: id 42 gives 002a, and larger ids are written in full.
    std::snprintf(hex, sizeof hex, "%.04x", id);
    EXPECT_TRUE(capture->contains("debug", "Terminating thread: 'Probe' (id 0x" + std::string(hex) + ")"));
    EXPECT_TRUE(capture->contains("debug", "Thread terminated: 'Probe' (id 0x" + std::string(hex) + ")"));
    const std::regex shape("Thread terminated: 'Probe' \\(id 0x[0-9a-f]{4,}\\)");
    bool matched = false;
    for (const auto& line : capture->lines()) {
        // regex_match needs the whole line to fit, whereas contains is also satisfied by part of a
        // line.
        matched = matched || std::regex_match(line.text, shape);
    }
    EXPECT_TRUE(matched);
    // Terminated for good: no restart.
    thread.SetActive(true);
    EXPECT_FALSE(thread.isActive());
}

// Marked terminated while a step runs, the thread starts no further step although it stays active; the
// step in progress runs to its end and Terminate then joins.
TEST(NamedThread, MarkedTerminatedStartsNoFurtherStep)
{
    ProbeThread thread;
    thread.keepRunning = true;
    std::mutex mutex;
    std::condition_variable changed;
    bool inStep = false;
    bool release = false;
    thread.step = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        inStep = true;
        changed.notify_all();
        // Waiting lets go of the mutex, so the test can take it, and holds the thread inside its
        // first step.
        changed.wait(lock, [&] { return release; });
    };
    thread.SetActive(true);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inStep; }));
    }
    // Terminate would not do here: it joins, and the step it would wait for is released only
    // further down by this same thread.
    thread.markTerminated();
    EXPECT_TRUE(thread.isTerminated());
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(finishesWithin([&] { thread.Terminate(); }, std::chrono::seconds(10)));
    // With keepRunning set, a second step would have followed the release if the mark had been
    // ignored.
    EXPECT_EQ(thread.executes.load(), 1);
}

TEST(NamedThread, PauseIsReportedOnceWhetherEndingPausedOrRunning)
{
    {
        ProbeThread paused;
        paused.SetActive(true);
        ASSERT_TRUE(paused.events.waitFor("pause"));
        paused.Terminate();
        EXPECT_EQ(paused.events.events(), (Events{"resume", "execute", "pause"}));
    }
    {
        ProbeThread running;
        running.keepRunning = true;
        running.SetActive(true);
        // Three executes show that the thread is looping without a pause in between when it is
        // ended.
        ASSERT_TRUE(running.events.waitFor("execute", 3));
        running.Terminate();
        const Events events = running.events.events();
        EXPECT_EQ(running.events.count("pause"), 1u);
        EXPECT_EQ(events.front(), "resume");
        EXPECT_EQ(events.back(), "pause");
    }
}

TEST(NamedThread, ResumeComesBeforeTheFirstStepAndAfterEveryPause)
{
    ProbeThread thread;
    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("pause", 1));
    thread.SetActive(true);
    // The number is the total since the start, not the new entries: waiting for 1 again would
    // return at once on the earlier pause.
    ASSERT_TRUE(thread.events.waitFor("pause", 2));
    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("pause", 3));
    thread.Terminate();
    EXPECT_EQ(thread.events.events(),
              (Events{"resume", "execute", "pause", "resume", "execute", "pause", "resume", "execute", "pause"}));
}

// A paused thread wakes by its pause wait and beats, without reporting the pause again or resuming.
TEST(NamedThread, PausedThreadBeatsAtEachPauseWait)
{
    ProbeThread thread("Probe", 5);
    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("pause"));
    // Zero stands for "no beat since", so any other value later is a new beat. Doing this twice
    // shows that the beats repeat.
    thread.setLastBeat(0);
    ASSERT_TRUE(vexor::test::eventually([&] { return thread.lastBeat() != 0; }));
    thread.setLastBeat(0);
    ASSERT_TRUE(vexor::test::eventually([&] { return thread.lastBeat() != 0; }));
    EXPECT_EQ(thread.events.events(), (Events{"resume", "execute", "pause"}));
    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("pause", 2));
    EXPECT_EQ(thread.events.events(), (Events{"resume", "execute", "pause", "resume", "execute", "pause"}));
}

TEST(NamedThread, LongNameIsLoggedWholeAndCutForTheKernel)
{
    vexor::test::ScopedLogCapture capture;
    std::string kernelName;
    {
        ProbeThread thread("RepositoryReloadAsync");
        // The step runs on the probe's thread, so this reads that thread's name and not the
        // test's.
        thread.step = [&] { kernelName = vexor::platform::currentThreadName(); };
        thread.SetActive(true);
        ASSERT_TRUE(thread.events.waitFor("pause"));
    }
    // Linux keeps 15 characters of a thread name plus the closing zero, so the 21 characters given
    // end after "Reloa". The block above has joined the thread by now, which makes the string
    // ready to read and the "terminated" line present.
    EXPECT_EQ(kernelName, "RepositoryReloa");
    EXPECT_TRUE(capture->contains("debug", "Thread created: 'RepositoryReloadAsync'"));
    EXPECT_TRUE(capture->contains("debug", "Thread terminated: 'RepositoryReloadAsync'"));
}

TEST(NamedThread, CpuMaskBindingIsLoggedAndAFailureDoesNotStopTheThread)
{
    struct Case {
        std::string mask;
        std::string line;
    } cases[] = {
        {vms_common::core::cpuPackageMask(0), "Thread Probe bound, cpumask: '"},
        {"no-such-mask", "Thread Probe bind failed, cpumask: 'no-such-mask'"},
    };
    for (const Case& c : cases) {
        vexor::test::ScopedLogCapture capture;
        ProbeThread thread;
        thread.setCpuMaskForTest(c.mask);
        thread.SetActive(true);
        ASSERT_TRUE(thread.events.waitFor("pause")) << c.mask;
        EXPECT_TRUE(capture->contains("debug", c.line)) << c.mask;
        EXPECT_EQ(thread.executes.load(), 1);
    }
}

TEST(NamedThread, ExceptionFromAStepIsLoggedAndTheThreadGoesOn)
{
    vexor::test::ScopedLogCapture capture;
    ProbeThread thread;
    std::atomic<int> calls{0};
    thread.step = [&] {
        if (++calls == 1) {
            throw std::runtime_error("socket closed");
        }
    };
    // The first step throws before it parks the thread, so the loop runs a second step, which parks it.
    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("pause"));
    EXPECT_EQ(calls.load(), 2);
    EXPECT_TRUE(capture->contains("error", "Probe::Execute failed with exception: socket closed"));
}

TEST(NamedThread, RegistersWithTheInstalledWatchdogWhileRunning)
{
    TWatchdogThread watchdog;  // checked by hand, not started
    setProcessWatchdog(&watchdog);
    {
        ProbeThread thread;
        thread.SetActive(true);
        ASSERT_TRUE(thread.events.waitFor("pause"));
        std::string text;
        // The time is handed in, so nothing has to wait: one millisecond past twice the timeout
        // after the last beat. With a beat at 5000 and a timeout of 1000 it would be 7001. The
        // long default pause wait keeps the probe from beating in between.
        watchdog.check(thread.lastBeat() + 2 * WatchdogItem::kDefaultTimeoutMs + 1);
        EXPECT_EQ(watchdog.statusText(text), -1);
        char expected[64];
        std::snprintf(expected, sizeof expected, "Thread(s) Probe(%x) not running", thread.threadId());
        EXPECT_EQ(text, expected);
        thread.Terminate();
        // Just as overdue as before, but a terminated thread is no longer registered, so the
        // status is 0.
        watchdog.check(thread.lastBeat() + 2 * WatchdogItem::kDefaultTimeoutMs + 1);
        EXPECT_EQ(watchdog.status(), 0);
    }
    // The watchdog is a local object and must not stay installed after the test. The probe's block
    // closes first, so the thread has ended by then.
    setProcessWatchdog(nullptr);
}

// A run step that waits for a while sleeps through it: one wait, not a wake-up every few milliseconds.
TEST(NamedThread, AWaitWhileActiveSleepsThroughItsTime)
{
    ProbeThread thread;
    std::atomic<long> switches{-1};
    std::atomic<bool> waited{false};
    thread.step = [&] {
        const long before = voluntarySwitches();
        waited = thread.waitWhileActive(std::chrono::milliseconds(300));
        switches = voluntarySwitches() - before;
    };
    thread.SetActive(true);
    ASSERT_TRUE(thread.events.waitFor("pause"));
    EXPECT_TRUE(waited.load());
    ASSERT_GE(switches.load(), 0);
    // One sleep costs about one switch, and the rest is slack. Polling every 10 ms over the 300 ms
    // would come to about 30.
    EXPECT_LE(switches.load(), 3);
}

// A pause or the end of the thread cuts the wait short, whether it comes before the wait or during it.
TEST(NamedThread, AWaitWhileActiveEndsAtAPauseOrTheEnd)
{
    for (const bool terminate : {false, true}) {
        SCOPED_TRACE(terminate ? "terminated" : "paused");
        ProbeThread thread;
        std::atomic<int> result{-1};
        thread.step = [&] {
            thread.events.add("waiting");
            // Ten minutes is far beyond the 30 seconds allowed below, so finishing in time means
            // the wait was cut short. The result stays -1 if the step never got this far, and
            // becomes 1 only after a full wait.
            result = thread.waitWhileActive(std::chrono::minutes(10)) ? 1 : 0;
        };
        thread.SetActive(true);
        ASSERT_TRUE(thread.events.waitFor("waiting"));
        EXPECT_TRUE(finishesWithin(
            [&] {
                if (terminate) {
                    thread.Terminate();
                } else {
                    thread.SetActive(false);
                    // SetActive(false) does not wait for the thread, so the result may be read
                    // only after this entry; Terminate joins and needs no such wait.
                    thread.events.waitFor("pause");
                }
            },
            std::chrono::seconds(30)));
        EXPECT_EQ(result.load(), 0);
    }
}
