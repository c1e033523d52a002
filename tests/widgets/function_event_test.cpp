/*
 * Checks that functions posted to a QObject run on the thread the receiver lives in, and that its
 * other events still reach its base class. The tests hand callables to postFunction, sometimes
 * from a std::thread, then deliver them with sendPostedEvents or through a worker's event loop.
 * Results land in locals captured by reference, so these must live until delivery is over. Two
 * counters tell the paths apart: one raised by the posted function, one by the base's customEvent.
 */
#include "client/widgets/base/function_event.h"

#include "client/app/app_events.h"
#include "client/widgets/base/function_event_receiver.h"
#include "tests/common/recording_log_sink.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The base a receiver stands on: counts the custom events that reach it, and notes the thread of the last.
class FeCountingBase : public QObject {
public:
    using QObject::QObject;

    // Plain fields without a lock: read them on the delivering thread, or after that thread has
    // finished.
    int otherEvents = 0;
    QThread* otherEventThread = nullptr;

protected:
    void customEvent(QEvent* event) override
    {
        ++otherEvents;
        otherEventThread = QThread::currentThread();
        QObject::customEvent(event);
    }
};

// A receiver as the REST screens have it: FunctionEvents run, the rest reach the base.
using Receiver = FunctionEventReceiver<FeCountingBase>;

// Tells when the function object (and what it captured) has been destroyed.
struct DestructionFlag {
    // Held through a shared_ptr, so copies of a capturing lambda share one object and the flag
    // turns true only when the last copy is gone.
    explicit DestructionFlag(bool& flag) : flag_(flag) {}
    ~DestructionFlag() { flag_ = true; }
    bool& flag_;
};

class FunctionEventTest : public ::testing::Test {
protected:
    FunctionEventTest() { widgets_test::app(); }
};

}  // namespace

TEST_F(FunctionEventTest, PostsFromFourThreadsRunOnTheReceiversThreadInOrderPerThread)
{
    Receiver receiver;
    const QThread* uiThread = QThread::currentThread();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::map<int, std::vector<int>> seen;  // touched on the UI thread only
    std::atomic<int> wrongThread{0};
    std::atomic<int> ran{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // t and i are copied because the function runs after the loops that own them have
                // ended; references would dangle.
                postFunction(&receiver, [&, t, i] {
                    if (QThread::currentThread() != uiThread) {
                        ++wrongThread;
                    }
                    seen[t].push_back(i);
                    ++ran;
                });
            }
        });
    }
    // Joining first guarantees that all 4 * 500 = 2000 events are queued before the single
    // delivery below.
    for (auto& poster : posters) {
        poster.join();
    }
    QCoreApplication::sendPostedEvents(&receiver, FunctionEvent::kType);

    EXPECT_EQ(ran.load(), kThreads * kPerThread);
    EXPECT_EQ(wrongThread.load(), 0);
    // Posts of different threads may interleave in any way, but each thread's own must arrive as 0
    // to 499.
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        for (int i = 0; i < kPerThread; ++i) {
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
        }
    }
    EXPECT_EQ(receiver.otherEvents, 0);
}

TEST_F(FunctionEventTest, ReceiverDeletedBeforeDeliveryNeverRunsTheFunctionAndReleasesIt)
{
    auto receiver = std::make_unique<Receiver>();
    bool ran = false;
    bool released = false;
    auto flag = std::make_shared<DestructionFlag>(released);
    std::thread poster([&] { postFunction(receiver.get(), [&ran, flag] { ran = true; }); });
    poster.join();
    // Drops the test's own reference, which leaves the function in the queue as the only owner.
    flag.reset();
    EXPECT_FALSE(released);  // the queued event still holds the function
    // Destroying a QObject removes the events still posted to it, and the function goes with its
    // event.
    receiver.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(released);
}

TEST_F(FunctionEventTest, ThrowingFunctionIsLoggedAndLaterFunctionsStillRun)
{
    vexor::test::ScopedLogCapture log;
    Receiver receiver;
    int after = 0;
    postFunction(&receiver, [] { throw std::runtime_error("model gone"); });
    // An int is no std::exception, so this one needs a catch-all and is logged without a message
    // of its own.
    postFunction(&receiver, [] { throw 42; });
    postFunction(&receiver, [&after] { ++after; });
    // One call delivers all three; an exception escaping from the first would leave the counter at
    // 0.
    QCoreApplication::sendPostedEvents(&receiver, FunctionEvent::kType);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log->contains("error", "FunctionEvent::run failed with exception: model gone"));
    EXPECT_TRUE(log->contains("error", "FunctionEvent::run failed with exception: unknown exception"));
}

TEST_F(FunctionEventTest, EmptyFunctionIsSkippedWithALogLine)
{
    vexor::test::ScopedLogCapture log;
    Receiver receiver;
    // Calling an empty std::function throws std::bad_function_call, so the warning shows that it
    // was noticed before the call.
    postFunction(&receiver, std::function<void()>());
    QCoreApplication::sendPostedEvents(&receiver, FunctionEvent::kType);
    EXPECT_TRUE(log->contains("warning", "empty function skipped"));
    EXPECT_EQ(receiver.otherEvents, 0);
}

TEST_F(FunctionEventTest, PostedMessageOfCodeZeroSharesTheTypeButIsNotRun)
{
    Receiver receiver;
    EXPECT_EQ(FunctionEvent::kType, static_cast<QEvent::Type>(kPostedEventTypeBase + 0));
    QCoreApplication::postEvent(&receiver, new KovaEvent(0, 1, 2));
    int ran = 0;
    postFunction(&receiver, [&ran] { ++ran; });
    // The type filter lets both events through, so only their class can tell them apart: one runs,
    // the other goes to the base.
    QCoreApplication::sendPostedEvents(&receiver, FunctionEvent::kType);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(receiver.otherEvents, 1);

    FunctionEvent direct([&ran] { ++ran; });
    // A new QEvent starts out accepted; ignoring it first makes the later isAccepted check prove
    // that dispatch accepted it.
    direct.ignore();
    EXPECT_TRUE(FunctionEvent::dispatch(&direct));
    EXPECT_TRUE(direct.isAccepted());
    EXPECT_EQ(ran, 2);
    // Run once: a second dispatch of the same event finds it empty.
    vexor::test::ScopedLogCapture log;
    // The result is still true, since it tells that the event is a FunctionEvent and not that
    // something ran.
    EXPECT_TRUE(FunctionEvent::dispatch(&direct));
    EXPECT_EQ(ran, 2);
}

TEST_F(FunctionEventTest, NullReceiverPostsNothing)
{
    bool released = false;
    auto flag = std::make_shared<DestructionFlag>(released);
    EXPECT_FALSE(postFunction(nullptr, [flag] {}));
    flag.reset();
    EXPECT_TRUE(released);
}

TEST_F(FunctionEventTest, ReceiverOnAnotherThreadRunsThePostedFunctionThereAndPassesOtherEventsToItsBase)
{
    QThread worker;
    QObject parent;
    auto receiver = std::make_unique<Receiver>();
    EXPECT_EQ(Receiver(&parent).parent(), &parent);  // the base's constructors stand as they are
    // Qt moves only objects without a parent to another thread, which is why the parent check
    // above uses a separate receiver.
    receiver->moveToThread(&worker);

    // Both posted before the thread runs, so the plain event is delivered first and the function's promise
    // tells that both have been.
    QCoreApplication::postEvent(receiver.get(), new QEvent(QEvent::User));
    std::promise<QThread*> ranOn;
    std::future<QThread*> ran = ranOn.get_future();
    postFunction(receiver.get(), [&ranOn] { ranOn.set_value(QThread::currentThread()); });
    worker.start();

    // The outcome is kept rather than asserted here, so that the thread is stopped either way:
    // destroying a running QThread aborts the program.
    const bool delivered = ran.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    worker.quit();
    ASSERT_TRUE(worker.wait(60000));
    ASSERT_TRUE(delivered);
    EXPECT_EQ(ran.get(), &worker);
    // The worker has finished by now, so its writes to these plain fields can be read without a
    // race.
    EXPECT_EQ(receiver->otherEvents, 1);
    EXPECT_EQ(receiver->otherEventThread, &worker);
}
