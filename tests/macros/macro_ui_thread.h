// The UI thread of the macro tests: the test's thread, which owns a QCoreApplication, runs the calls of
// invokeInMainThread as the client's dispatcher does. The poster parks the keys in a queue of its own
// (a std::mutex and condition variable, which the thread sanitizer sees, where Qt's own event queue is
// not instrumented) and runUntil runs them on this thread.
//
//   MacroUiThread ui;                                  // on the test's thread
//   ...worker threads call invokeInMainThread...
//   ASSERT_TRUE(ui.runUntil([&] { return done; }));   // runs the parked calls, at most 20 s
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            keys_.push_back(first);
        }
        posted_.notify_all();
        return true;
    }

    // Runs the posted calls on this thread until the condition holds; false after the time-out.
    // Conditions that other threads make true without a post are looked at every 20 ms.
    bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::deque<uint64_t> keys;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                posted_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !keys_.empty(); });
                keys.swap(keys_);
            }
            for (uint64_t key : keys) {
                vms_common::kova_core::runPendingCall(key);
            }
        }
        return true;
    }

    QCoreApplication& app() { return app_; }

private:
    int argc_ = 1;
    char name_[12] = "macro_tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<uint64_t> keys_;  // Guarded by mutex_.
};

}  // namespace vexor::test
