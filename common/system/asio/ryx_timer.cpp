/*
 * Forwards each call to a periodic AsioTask on a private worker, keeping its own atomic copies of
 * interval and enabled state so they can be read without asking the worker.
 */
#include "common/system/asio/ryx_timer.h"

#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/asio_timer.h"

namespace kova {

using vms_common::core::AsioTimer;

// The handler starts empty, so expiries before setHandler call nothing.
TRyxTimer::TRyxTimer()
    : worker_(std::make_shared<vms_common::core::AsioWorker>("RyxTimer")),
      task_(std::make_unique<vms_common::core::AsioTask>(worker_, AsioTimer::Interval(1000), true,
                                                         std::function<void()>()))
{
}

TRyxTimer::~TRyxTimer()
{
    // The task first (stop, wait until the timer is gone), then the worker, which joins its thread.
    task_.reset();
    worker_.reset();
}

void TRyxTimer::setInterval(int32_t milliseconds)
{
    // Kept twice: setEnabled computes the first expiry from this copy, while the task re-arms from
    // its own.
    interval_.exchange(milliseconds);
    task_->setInterval(AsioTimer::Interval(milliseconds));
}

void TRyxTimer::setEnabled(bool enabled)
{
    enabled_.exchange(enabled);
    if (enabled) {
        task_->startAt(AsioTimer::Clock::now() + AsioTimer::Interval(interval_.load()));
    } else {
        task_->stop();
    }
}

void TRyxTimer::setHandler(std::function<void()> handler)
{
    task_->setHandler(std::move(handler));
}

}  // namespace kova
