// The whole hand-over from worker threads to the UI thread as the program wires it: posts through the
// installed poster, taken off the queue by the application event filter and delivered to the handlers.
#include "client/app/app_events.h"
#include "client/app/kova_event_filter.h"
#include "client/app/qt_message_poster.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kHandOverThreads = 4;
constexpr int kHandOverPosts = 10000;

class HandOver : public ::testing::Test {
protected:
    HandOver() : app_(argc_, argv_) { app_.installEventFilter(&filter_); }
    ~HandOver() override
    {
        setMessagePoster(nullptr);
        app_.removeEventFilter(&filter_);
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QCoreApplication app_;
    KovaEventFilter filter_;
};

// Each worker posts messages (code 40 + worker, value2 = sequence) and objects (code 100 + worker, the
// sequence as the object) alternately; the UI thread gets all of them, each worker's in its order.
TEST_F(HandOver, PostsOfFourWorkersArriveCompleteAndInOrder)
{
    for (int round = 0; round < 3; ++round) {
        QtMessagePoster poster;
        setMessagePoster(&poster);
        std::vector<int> next(kHandOverThreads, 0);
        int delivered = 0;
        int outOfOrder = 0;
        int offUiThread = 0;
        const auto check = [&](int worker, int sequence) {
            offUiThread += QThread::currentThread() != app_.thread();
            outOfOrder += sequence != next[worker];
            next[worker] = sequence + 1;
            if (++delivered == kHandOverThreads * kHandOverPosts) {
                QCoreApplication::exit(0);
            }
        };
        filter_.onKovaEvent = [&](KovaEvent& e) {
            check(e.code() - 40, static_cast<int>(e.value2()));
            return true;
        };
        filter_.onObjectEvent = [&](ObjectPostEvent& e) {
            check(e.code() - 100, *static_cast<const int*>(e.object().get()));
            return true;
        };
        std::atomic<int> refused{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kHandOverThreads; ++w) {
            workers.emplace_back([w, &refused] {
                for (int i = 0; i < kHandOverPosts; ++i) {
                    const bool ok = i % 2 == 0 ? postMessage(40 + w, reinterpret_cast<uint64_t>(&refused), i)
                                               : postObject(100 + w, std::make_shared<int>(i));
                    refused += !ok;
                }
            });
        }
        QTimer::singleShot(60000, &app_, [] { QCoreApplication::exit(1); });
        const int result = QCoreApplication::exec();
        for (auto& worker : workers) {
            worker.join();
        }
        ASSERT_EQ(result, 0) << "round " << round << ": " << delivered << " delivered";
        EXPECT_EQ(refused.load(), 0);
        EXPECT_EQ(outOfOrder, 0);
        EXPECT_EQ(offUiThread, 0);
        for (int w = 0; w < kHandOverThreads; ++w) {
            EXPECT_EQ(next[w], kHandOverPosts);
        }

        // Removed: further posts are refused and reach nobody.
        setMessagePoster(nullptr);
        std::thread late([] {
            EXPECT_FALSE(postMessage(40, 0, 0));
            EXPECT_FALSE(postObject(100, std::make_shared<int>(0)));
        });
        late.join();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(delivered, kHandOverThreads * kHandOverPosts);
        filter_.unbind();
    }
}

}  // namespace
