// The UI thread of the macro tests: a QCoreApplication on the test's thread, with a poster that hands
// the calls of invokeInMainThread to it, as the client's dispatcher does.
//
//   MacroUiThread ui;                                  // on the test's thread
//   ...worker threads call invokeInMainThread...
//   ASSERT_TRUE(ui.runUntil([&] { return done; }));   // runs the event loop, at most 20 s
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/system/messages/message_poster.h"

namespace vexor::test {

class MacroUiThread : public MessagePoster {
public:
    MacroUiThread() : app_(argc_, argv_)
    {
        setMessagePoster(this);
        vms_common::kova_core::initPendingCalls();
    }
    ~MacroUiThread() override
    {
        vms_common::kova_core::shutdownPendingCalls();
        setMessagePoster(nullptr);
    }

    bool postMessage(int code, uint64_t first, uint64_t, bool) override
    {
        if (code != vms_common::kova_core::kMainThreadCallMessage) {
            return false;
        }
        return QMetaObject::invokeMethod(
            &app_, [first] { vms_common::kova_core::runPendingCall(first); }, Qt::QueuedConnection);
    }

    // Delivers posted calls until the condition holds; false after the time-out.
    bool runUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // Wakes the wait below now and then, for conditions that other threads make true.
        QTimer wake;
        wake.start(20);
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    QCoreApplication& app() { return app_; }

private:
    int argc_ = 1;
    char name_[12] = "macro_tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_;
};

}  // namespace vexor::test
