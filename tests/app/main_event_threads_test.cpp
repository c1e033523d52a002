// Link callbacks posting from their own threads while the UI thread runs: messages, main-thread calls and
// posted functions go through the real poster and the application's event filter to the dispatcher and the
// object events, every one handled on the UI thread; and a dispatcher that goes while threads still post
// leaves nothing parked and runs nothing afterwards. (Run under the thread sanitizer as well.)
#include "client/app/app_events.h"
#include "client/app/ctrl_main_object_events.h"
#include "client/app/kova_event_filter.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/qt_message_poster.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/messages/message_poster.h"
#include "tests/app/dispatch_fakes.h"
#include "tests/app/live_mode_fakes.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kThreadsPosting = 4;
constexpr int kThreadsEach = 2000;

// Counts what reaches the live mode, and on which thread.
class ThreadsCountingLive : public dispatch_test::DispatchRecordingLive {
public:
    explicit ThreadsCountingLive(live_test::CallLog& log) : DispatchRecordingLive(log)
    {
        selectPanelByNumber = [this](int) { note(); };
        refreshTimelines = [this] { note(); };
    }
    // The rows hold this object.
    ThreadsCountingLive(const ThreadsCountingLive&) = delete;
    ThreadsCountingLive& operator=(const ThreadsCountingLive&) = delete;
    void note()
    {
        ++handled;
        offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
    }
    int handled = 0;
    bool offThread = false;
};

class MainEventThreads : public ::testing::Test {
protected:
    MainEventThreads() : app_(argc_, argv_), serverList_(false), servers_(log_), objectServers_(log_), live_(log_)
    {
        serverList_.AddServer(&session_);
        servers_.list = &serverList_;
        objectServers_.list = &serverList_;
        objectServers_.servers = {&session_};
        setMessagePoster(&poster_);
        app_.installEventFilter(&filter_);
    }
    ~MainEventThreads() override
    {
        app_.removeEventFilter(&filter_);
        filter_.unbind();
        setMessagePoster(nullptr);
        serverList_.Clear();
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    QtMessagePoster poster_;
    KovaEventFilter filter_;
    live_test::CallLog log_;
    vms_common::kova_core_client::TKovaServer session_;
    vms_common::kova_core_client::TKovaServerList serverList_;
    dispatch_test::DispatchRecordingServers servers_;
    live_test::LiveFakeServers objectServers_;
    ThreadsCountingLive live_;
};

TEST_F(MainEventThreads, LinkCallbacksPostWhileTheUiRuns)
{
    MainEventDispatcher dispatcher;
    dispatcher.viewerCtrl = &live_;
    dispatcher.servers = &servers_;
    MainObjectEvents objects;
    objects.servers = &objectServers_;
    filter_.onKovaEvent = [&dispatcher](KovaEvent& event) { return dispatcher.handleEvent(event); };
    filter_.onObjectEvent = [&objects](ObjectPostEvent& event) { return objects.handle(event.code(), event.object()); };

    // Touched on the UI thread only, by the calls the threads hand over.
    int calls = 0;
    int functions = 0;
    bool callsOffThread = false;
    const int expected = kThreadsPosting * kThreadsEach;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    QTimer::singleShot(0, &app_, [&] {
        for (int t = 0; t < kThreadsPosting; ++t) {
            threads.emplace_back([&, t] {
                ++started;
                for (int i = 0; i < kThreadsEach; ++i) {
                    switch (i % 4) {
                    case 0:
                        postMessage(9, static_cast<uint64_t>(t), 0);
                        break;
                    case 1:
                        postMessage(43, 0, 0);
                        break;
                    case 2:
                        vms_common::kova_core::invokeInMainThread([&] {
                            ++calls;
                            callsOffThread =
                                callsOffThread || QThread::currentThread() != QCoreApplication::instance()->thread();
                        });
                        break;
                    default:
                        postObject(112, std::make_shared<std::function<void()>>([&] { ++functions; }));
                        break;
                    }
                }
            });
        }
    });
    // Ends the loop once everything is in, on an event of the loop itself rather than a sleep.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &app_, [&] {
        if (live_.handled + calls + functions == expected) {
            QCoreApplication::exit(0);
        }
    });
    check.start(5);
    QTimer::singleShot(120000, &app_, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(started.load(), kThreadsPosting);
    EXPECT_EQ(live_.handled, expected / 2);
    EXPECT_EQ(calls, expected / 4);
    EXPECT_EQ(functions, expected / 4);
    EXPECT_FALSE(live_.offThread);
    EXPECT_FALSE(callsOffThread);
}

TEST_F(MainEventThreads, TeardownWhileThreadsStillPost)
{
    auto dispatcher = std::make_unique<MainEventDispatcher>();
    dispatcher->viewerCtrl = &live_;
    filter_.onKovaEvent = [&dispatcher](KovaEvent& event) { return dispatcher && dispatcher->handleEvent(event); };
    std::atomic<bool> stop{false};
    std::atomic<int> ran{0};
    std::atomic<int> posts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadsPosting; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                vms_common::kova_core::invokeInMainThread([&ran] { ++ran; });
                postMessage(43, 0, 0);
                ++posts;
            }
        });
    }
    // Some of the calls run while the dispatcher is there.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &app_, [&] {
        if (ran.load() > 100 && posts.load() > 1000) {
            QCoreApplication::exit(0);
        }
    });
    check.start(5);
    QTimer::singleShot(120000, &app_, [] { QCoreApplication::exit(1); });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    // The main controller unbinds and destroys the dispatcher while the links still post.
    filter_.onKovaEvent = nullptr;
    dispatcher.reset();
    const int ranAtTeardown = ran.load();
    EXPECT_EQ(vms_common::kova_core::pendingCallCount(), 0u);
    // The posts that were queued meanwhile arrive with nobody bound: consumed and dropped.
    const int postsAfter = posts.load();
    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, &app_, [&] {
        if (posts.load() > postsAfter + 1000) {
            QCoreApplication::exit(0);
        }
    });
    drain.start(5);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), ranAtTeardown);
    EXPECT_EQ(vms_common::kova_core::pendingCallCount(), 0u);
}

}  // namespace
