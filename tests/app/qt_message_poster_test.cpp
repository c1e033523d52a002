#include "client/app/qt_message_poster.h"

#include "client/app/app_events.h"
#include "common/system/threads/sanitizer_hand_over.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the UI thread received, in order.
struct Received {
    int type;
    int code;
    uint64_t value1;
    uint64_t value2;
    std::shared_ptr<void> object;
    bool onUiThread;
};

// Watches the application object for posted events, as the application's event filter does.
class PostedEventRecorder : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        vms_common::threads::handOverAcquired(event);
        const bool ui = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (auto* message = dynamic_cast<KovaEvent*>(event)) {
            received.push_back({event->type(), message->code(), message->value1(), message->value2(), nullptr, ui});
        } else if (auto* posted = dynamic_cast<ObjectPostEvent*>(event)) {
            received.push_back({event->type(), posted->code(), 0, 0, posted->object(), ui});
        } else {
            return QObject::eventFilter(watched, event);
        }
        if (onReceived) {
            onReceived(received.back());
        }
        if (received.size() >= expected) {
            QCoreApplication::quit();
        }
        return true;
    }

    std::vector<Received> received;
    size_t expected = 0;
    std::function<void(const Received&)> onReceived;
};

class QtMessagePosterTest : public ::testing::Test {
protected:
    QtMessagePosterTest() : app_(argc_, argv_) { app_.installEventFilter(&recorder_); }
    ~QtMessagePosterTest() override { setMessagePoster(nullptr); }

    // Runs the event loop until n posted events have arrived; false after the time-out.
    bool deliver(size_t n)
    {
        recorder_.expected = n;
        if (recorder_.received.size() < n) {
            QTimer::singleShot(10000, &app_, [] { QCoreApplication::exit(1); });
            if (QCoreApplication::exec() != 0) {
                return false;
            }
        }
        return recorder_.received.size() == n;
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QCoreApplication app_;
    PostedEventRecorder recorder_;
    QtMessagePoster poster_;
};

}  // namespace

TEST_F(QtMessagePosterTest, MessageArrivesAsEventOfType1000PlusCode)
{
    setMessagePoster(&poster_);
    EXPECT_TRUE(postMessage(20, 0xDEADBEEFCAFEull, 55));
    ASSERT_TRUE(deliver(1));
    const Received& r = recorder_.received[0];
    EXPECT_EQ(r.type, 1020);
    EXPECT_EQ(r.code, 20);
    EXPECT_EQ(r.value1, 0xDEADBEEFCAFEull);
    EXPECT_EQ(r.value2, 55u);
}

// Several worker threads post at once: everything arrives on the UI thread, and each sender's posts keep
// their order.
TEST_F(QtMessagePosterTest, PostsFromWorkersArriveOnTheUiThreadInOrder)
{
    setMessagePoster(&poster_);
    constexpr int kThreads = 4;
    constexpr int kPostsEach = 250;
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &refused] {
            for (int i = 0; i < kPostsEach; ++i) {
                const bool ok = i % 2 == 0 ? postMessage(40 + t, t, i) : postObject(100 + t, std::make_shared<int>(i));
                refused += !ok;
            }
        });
    }
    // The UI thread delivers while the workers are still posting.
    const bool delivered = deliver(kThreads * kPostsEach);
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(refused.load(), 0);
    ASSERT_TRUE(delivered);
    std::map<int, int> nextPerThread;
    for (const Received& r : recorder_.received) {
        EXPECT_TRUE(r.onUiThread);
        const bool isObject = r.object != nullptr;
        const int thread = isObject ? r.code - 100 : r.code - 40;
        const int sequence = isObject ? *std::static_pointer_cast<int>(r.object) : static_cast<int>(r.value2);
        EXPECT_EQ(r.type, 1000 + r.code);
        EXPECT_EQ(sequence, nextPerThread[thread]) << "thread " << thread;
        nextPerThread[thread] = sequence + 1;
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(nextPerThread[t], kPostsEach);
    }
}

TEST_F(QtMessagePosterTest, PostedObjectLivesUntilItsEventIsHandled)
{
    setMessagePoster(&poster_);
    auto object = std::make_shared<std::string>("layout text");
    std::weak_ptr<std::string> watch = object;
    EXPECT_TRUE(postObject(112, object));
    object.reset();  // the sender lets go right after posting
    EXPECT_FALSE(watch.expired());
    std::string seen;
    recorder_.onReceived = [&](const Received& r) { seen = *std::static_pointer_cast<std::string>(r.object); };
    ASSERT_TRUE(deliver(1));
    EXPECT_EQ(seen, "layout text");
    EXPECT_EQ(recorder_.received[0].type, 1112);
    recorder_.received.clear();  // the recorder's own share
    EXPECT_TRUE(watch.expired());
}

TEST_F(QtMessagePosterTest, PostsWithoutAnInstalledPosterReachNobody)
{
    EXPECT_FALSE(postMessage(2, 1, 1));
    setMessagePoster(&poster_);
    EXPECT_TRUE(postMessage(3, 0, 0));
    setMessagePoster(nullptr);
    EXPECT_FALSE(postMessage(4, 1, 1));
    EXPECT_FALSE(postObject(97, std::make_shared<int>(1)));
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder_.received.size(), 1u);
    EXPECT_EQ(recorder_.received[0].code, 3);
}

// Events still queued when the application goes are deleted undelivered; each releases its object.
TEST_F(QtMessagePosterTest, UndeliveredEventReleasesItsObjectWhenDeleted)
{
    setMessagePoster(&poster_);
    auto object = std::make_shared<int>(5);
    std::weak_ptr<int> watch = object;
    EXPECT_TRUE(postObject(126, object));
    object.reset();
    EXPECT_FALSE(watch.expired());
    QCoreApplication::removePostedEvents(&app_);
    EXPECT_TRUE(watch.expired());
}

// A worker that posts faster than the UI thread takes waits for it: never more than the bound wait, and
// every post arrives in order once the UI thread delivers.
TEST_F(QtMessagePosterTest, AWorkerWaitsWhileTheBoundOfPostsWaitsForTheUiThread)
{
    constexpr int64_t kMost = 10;
    constexpr int kPosts = 40;
    poster_.setMostPendingPosts(kMost, std::chrono::seconds(30));
    setMessagePoster(&poster_);
    std::mutex mutex;
    std::condition_variable changed;
    int posted = 0;  // guarded by mutex
    int64_t mostPending = 0;  // guarded by mutex
    std::thread worker([&] {
        for (int i = 0; i < kPosts; ++i) {
            postMessage(41, 0, static_cast<uint64_t>(i));
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++posted;
                mostPending = std::max(mostPending, poster_.pendingPosts());
            }
            changed.notify_all();
        }
    });
    {
        // The worker stops at the bound while the UI thread takes nothing.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return posted >= kMost; }));
        EXPECT_LE(posted, kMost);
    }
    const bool delivered = deliver(kPosts);
    worker.join();
    ASSERT_TRUE(delivered);
    EXPECT_LE(mostPending, kMost);
    for (int i = 0; i < kPosts; ++i) {
        EXPECT_EQ(recorder_.received[static_cast<size_t>(i)].value2, static_cast<uint64_t>(i));
    }
    EXPECT_EQ(poster_.pendingPosts(), 0);
}

// A UI thread that joins a worker posting far beyond the bound, taking nothing meanwhile: the worker waits
// once for the UI thread, then posts the rest at once (a wait a post would hold the join for 200 x 300 ms).
// Once the UI thread takes events again, the bound holds the next posts back as before.
TEST_F(QtMessagePosterTest, AUiThreadThatJoinsItsWorkerHoldsItBackOnceNotOnceAPost)
{
    constexpr int64_t kMost = 10;
    constexpr int kPosts = 210;
    poster_.setMostPendingPosts(kMost, std::chrono::milliseconds(300));
    setMessagePoster(&poster_);
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        for (int i = 0; i < kPosts; ++i) {
            postMessage(43, 0, static_cast<uint64_t>(i));
        }
    });
    worker.join();
    const auto joined = std::chrono::steady_clock::now() - start;
    EXPECT_LT(joined, std::chrono::seconds(20)) << "the join waited for the worker's posts one by one";
    EXPECT_EQ(poster_.pendingPosts(), kPosts);
    ASSERT_TRUE(deliver(kPosts));
    for (int i = 0; i < kPosts; ++i) {
        EXPECT_EQ(recorder_.received[static_cast<size_t>(i)].value2, static_cast<uint64_t>(i));
    }
    EXPECT_EQ(poster_.pendingPosts(), 0);
}

TEST_F(QtMessagePosterTest, TheUiThreadsOwnPostsNeverWait)
{
    // With a wait that would outlast the test's time-out, the UI thread posts beyond the bound at once.
    poster_.setMostPendingPosts(1, std::chrono::hours(1));
    setMessagePoster(&poster_);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(postMessage(42, 0, static_cast<uint64_t>(i)));
    }
    EXPECT_EQ(poster_.pendingPosts(), 5);
    ASSERT_TRUE(deliver(5));
    EXPECT_EQ(poster_.pendingPosts(), 0);
}

TEST(QtMessagePoster, WithoutAnApplicationObjectNothingIsQueued)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    QtMessagePoster poster;
    EXPECT_FALSE(poster.postMessage(20, 1, 2, false));
    EXPECT_FALSE(poster.postObject(112, std::make_shared<int>(1), false));
}
