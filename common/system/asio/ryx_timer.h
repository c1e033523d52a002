// A ready-made periodic timer with a worker thread of its own ("RyxTimer"): 1000 ms by default, enabled
// and disabled from any thread. The period counts from the end of each call of the handler.
//
//   kova::TRyxTimer timer;
//   timer.setHandler([this] { sendKeepAlive(); });
//   timer.setInterval(5000);
//   timer.setEnabled(true);   // first call 5000 ms from now
//
// The destructor stops the timer, waits for a handler call in progress and joins the thread. Never
// destroy the timer from inside its own handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vms_common::core {
class AsioWorker;
class AsioTask;
}  // namespace vms_common::core

namespace kova {

class TRyxTimer {
public:
    TRyxTimer();
    virtual ~TRyxTimer();

    TRyxTimer(const TRyxTimer&) = delete;
    TRyxTimer& operator=(const TRyxTimer&) = delete;

    // A pending expiry keeps its time; the new interval counts from the next re-arm.
    void setInterval(int32_t milliseconds);
    // False stops the timer; true (also on an enabled timer) starts its period from now.
    void setEnabled(bool enabled);
    // The last value given to setEnabled.
    bool isEnabled() const { return enabled_.load(); }
    virtual void setHandler(std::function<void()> handler);

private:
    std::shared_ptr<vms_common::core::AsioWorker> worker_;
    std::unique_ptr<vms_common::core::AsioTask> task_;
    std::atomic<int32_t> interval_{1000};
    std::atomic<bool> enabled_{false};
};

}  // namespace kova
