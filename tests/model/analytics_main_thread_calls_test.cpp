// Calls handed to the UI thread through message 48, delivered by the client's Qt message poster to a
// dispatcher stand-in on a QCoreApplication: order and uniqueness under many posting threads, clearing,
// failing functions and the closed list.
#include "common/model/analytics/messages/main_thread_calls.h"

#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "tests/common/recording_log_sink.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace vms_common::kova_core;

// Hands message 48 to the pending-call list, as the application's dispatcher does.
class DispatcherStandIn : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* message = dynamic_cast<KovaEvent*>(event);
        if (!message || message->code() != kMainThreadCallMessage) {
            return QObject::eventFilter(watched, event);
        }
        ++delivered;
        runPendingCall(message->value1());
        if (done && done()) {
            QCoreApplication::quit();
        }
        return true;
    }

    int delivered = 0;
    std::function<bool()> done;
};

// A poster that only counts.
class CountingPoster : public MessagePoster {
public:
    bool postMessage(int code, uint64_t, uint64_t, bool) override
    {
        ++posts;
        return code == kMainThreadCallMessage;
    }
    std::atomic<int> posts{0};
};

class MainThreadCalls : public ::testing::Test {
protected:
    MainThreadCalls() : app_(argc_, argv_)
    {
        app_.installEventFilter(&dispatcher_);
        setMessagePoster(&poster_);
        initPendingCalls();
        vms_common::logger::Logger::instance().addSink(log_);
    }
    ~MainThreadCalls() override
    {
        shutdownPendingCalls();
        setMessagePoster(nullptr);
        vms_common::logger::Logger::instance().removeSink(log_);
    }

    // Runs the event loop until the condition holds after a delivered message 48; false after 20 s.
    bool deliverUntil(std::function<bool()> condition)
    {
        if (condition()) {
            return true;
        }
        dispatcher_.done = condition;
        QTimer::singleShot(20000, &app_, [] { QCoreApplication::exit(1); });
        const bool ok = QCoreApplication::exec() == 0;
        dispatcher_.done = nullptr;
        return ok && condition();
    }
    bool onUiThread() const { return QThread::currentThread() == app_.thread(); }

    static inline int argc_ = 1;
    static inline char name_[] = "model_tests";
    static inline char* argv_[] = {name_, nullptr};
    QCoreApplication app_;
    DispatcherStandIn dispatcher_;
    QtMessagePoster poster_;
    std::shared_ptr<vexor::test::RecordingLogSink> log_ = std::make_shared<vexor::test::RecordingLogSink>();
};

TEST_F(MainThreadCalls, EveryThreadsCallsRunOnceInTheirOrderOnTheUiThread)
{
    constexpr int kThreads = 8;
    constexpr int kCallsPerThread = 10000;
    std::vector<std::vector<int>> ran(kThreads);
    int total = 0;
    int offUiThread = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                invokeInMainThread([&, t, i] {
                    if (!onUiThread()) {
                        ++offUiThread;
                    }
                    ran[static_cast<size_t>(t)].push_back(i);
                    ++total;
                });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(deliverUntil([&] { return total == kThreads * kCallsPerThread; })) << total;
    EXPECT_EQ(offUiThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<int>& calls = ran[static_cast<size_t>(t)];
        ASSERT_EQ(calls.size(), static_cast<size_t>(kCallsPerThread)) << "thread " << t;
        for (int i = 0; i < kCallsPerThread; ++i) {
            ASSERT_EQ(calls[static_cast<size_t>(i)], i) << "thread " << t;
        }
    }
    EXPECT_EQ(dispatcher_.delivered, kThreads * kCallsPerThread);
    EXPECT_EQ(pendingCallCount(), 0u);
}

TEST_F(MainThreadCalls, EqualFunctionsAreTwoCallsAndACallMayPostAnother)
{
    int count = 0;
    auto increment = [&count] { ++count; };
    invokeInMainThread(increment);
    invokeInMainThread(increment);
    bool inner = false;
    invokeInMainThread([&] { invokeInMainThread([&] { inner = true; }); });
    ASSERT_TRUE(deliverUntil([&] { return dispatcher_.delivered == 4; }));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(inner);
}

TEST_F(MainThreadCalls, ClearedCallsNeverRunAndTheirMessagesFindNothing)
{
    int stale = 0;
    auto destroyed = std::make_shared<int>(0);
    std::weak_ptr<int> watch = destroyed;
    for (int i = 0; i < 3; ++i) {
        invokeInMainThread([&stale, destroyed] { ++stale; });
    }
    destroyed.reset();
    EXPECT_EQ(pendingCallCount(), 3u);
    clearPendingCalls();  // a logout before the UI thread got to the messages
    EXPECT_EQ(pendingCallCount(), 0u);
    EXPECT_TRUE(watch.expired());  // the dropped copies are released at once

    // A call parked after the clear runs; its key is new, so none of the three stale messages reaches it.
    int fresh = 0;
    invokeInMainThread([&fresh] { ++fresh; });
    ASSERT_TRUE(deliverUntil([&] { return dispatcher_.delivered == 4; }));
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(fresh, 1);

    // A key that was never handed out, and one that already ran.
    EXPECT_EQ(runPendingCall(0), 1);
    EXPECT_EQ(runPendingCall(~uint64_t{0}), 1);
    EXPECT_EQ(fresh, 1);
}

TEST_F(MainThreadCalls, FailingAndEmptyFunctionsAreLoggedAndTheNextCallsStillRun)
{
    int after = 0;
    invokeInMainThread([] { throw std::runtime_error("camera gone"); });
    invokeInMainThread([] { throw 42; });
    invokeInMainThread(SafeFunction());
    invokeInMainThread([&after] { ++after; });
    ASSERT_TRUE(deliverUntil([&] { return dispatcher_.delivered == 4; }));
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log_->contains("error", "runPendingCall failed with exception: camera gone"));
    EXPECT_TRUE(log_->contains("error", "runPendingCall failed with exception: unknown exception"));
    EXPECT_TRUE(log_->contains("warning", "runPendingCall: empty function skipped"));
    EXPECT_EQ(pendingCallCount(), 0u);
}

TEST_F(MainThreadCalls, NothingIsParkedOrPostedWhileTheListIsClosed)
{
    CountingPoster counter;
    setMessagePoster(&counter);
    bool ran = false;
    shutdownPendingCalls();
    invokeInMainThread([&ran] { ran = true; });
    EXPECT_EQ(counter.posts, 0);
    EXPECT_EQ(pendingCallCount(), 0u);

    initPendingCalls();
    invokeInMainThread([&ran] { ran = true; });
    EXPECT_EQ(counter.posts, 1);
    EXPECT_EQ(pendingCallCount(), 1u);
    shutdownPendingCalls();
    EXPECT_EQ(pendingCallCount(), 0u);
    EXPECT_FALSE(ran);

    // Without a poster the message is lost: the call is not kept waiting for a clear.
    initPendingCalls();
    setMessagePoster(nullptr);
    invokeInMainThread([&ran] { ran = true; });
    EXPECT_EQ(pendingCallCount(), 0u);
    EXPECT_FALSE(ran);
}

// Posting threads keep going while the UI thread shuts the list: afterwards no message 48 is posted.
TEST_F(MainThreadCalls, ShutdownWhilePostingLeavesNoPostBehind)
{
    CountingPoster counter;
    setMessagePoster(&counter);
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            ++started;
            while (!stop) {
                invokeInMainThread([] {});
            }
        });
    }
    while (started < 4 || counter.posts < 1000) {
        std::this_thread::yield();
    }
    shutdownPendingCalls();
    const int atShutdown = counter.posts;
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::yield();
    }
    const int later = counter.posts;
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(later, atShutdown);
    EXPECT_EQ(pendingCallCount(), 0u);
}

}  // namespace
