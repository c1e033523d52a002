#include "common/system/asio/asio_timer.h"

#include "common/system/asio/asio_thread_pool.h"

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>

#include <cassert>
#include <cstdint>
#include <future>

namespace vms_common::core {
namespace {

using SteadyTimer = boost::asio::basic_waitable_timer<AsioTimer::Clock, boost::asio::wait_traits<AsioTimer::Clock>,
                                                      boost::asio::any_io_executor>;

// time + interval, held at the largest time point instead of overflowing.
AsioTimer::TimePoint saturatingAdd(AsioTimer::TimePoint time, AsioTimer::Interval interval)
{
    const auto room = AsioTimer::TimePoint::max() - time;
    if (interval > boost::chrono::duration_cast<AsioTimer::Interval>(room)) {
        return AsioTimer::TimePoint::max();
    }
    return time + interval;
}

}  // namespace

// Everything here is touched only by functions running on the executor.
struct AsioTimer::Private {
    Private(boost::asio::any_io_executor executor, std::function<void()> callback, Interval interval, bool periodic)
        : executor(executor), callback(std::move(callback)), timer(executor), interval(interval), periodic(periodic)
    {
    }

    boost::asio::any_io_executor executor;
    std::function<void()> callback;
    // Expiry: the clock's epoch after construction (idle), the smallest time point when stopped.
    SteadyTimer timer;
    Interval interval;
    TimePoint endTime = TimePoint::max();
    bool periodic;
    // The wait now meant: a completion already queued when a start or stop replaced its wait (its expiry
    // had passed, so it could no longer be cancelled) belongs to an older one and calls nothing.
    uint64_t wait = 0;
    // A wait is under way whose completion has not been handled: its expiry may have passed while the
    // completion waits behind other work of the executor, and the callback is still to come.
    bool pending = false;
};

AsioTimer::AsioTimer(boost::asio::any_io_executor executor, std::function<void()> callback)
    : AsioTimer(std::move(executor), Interval(0), false, std::move(callback))
{
}

AsioTimer::AsioTimer(boost::asio::any_io_executor executor, Interval interval, bool periodic,
                     std::function<void()> callback)
    : d_(std::make_unique<Private>(std::move(executor), std::move(callback), interval, periodic))
{
}

AsioTimer::~AsioTimer() = default;

template <typename Function>
void AsioTimer::onExecutor(Function&& function)
{
    // The reference keeps the timer alive until the function has run.
    boost::asio::dispatch(d_->executor, [self = shared_from_this(), function = std::forward<Function>(
                                                                        function)]() mutable { function(*self->d_); });
}

void AsioTimer::setPeriodic(bool periodic)
{
    onExecutor([periodic](Private& d) { d.periodic = periodic; });
}

void AsioTimer::setEndTime(TimePoint endTime)
{
    onExecutor([endTime](Private& d) { d.endTime = endTime; });
}

void AsioTimer::setInterval(Interval interval)
{
    onExecutor([interval](Private& d) { d.interval = interval; });
}

void AsioTimer::setHandler(std::function<void()> callback)
{
    onExecutor([callback = std::move(callback)](Private& d) mutable { d.callback = std::move(callback); });
}

void AsioTimer::startAt(TimePoint time)
{
    onExecutor([this, time](Private& d) {
        d.timer.expires_at(time);  // cancels a pending wait
        startWait();
    });
}

void AsioTimer::startNow()
{
    startAt(Clock::now());
}

void AsioTimer::restart()
{
    onExecutor([this](Private& d) {
        d.timer.expires_after(d.interval);  // cancels a pending wait; saturates
        startWait();
    });
}

void AsioTimer::startIfIdle()
{
    onExecutor([this](Private& d) {
        // An expiry passed whose completion is still queued is no idle timer: its callback comes.
        if (!d.pending) {
            d.timer.expires_after(d.interval);
            startWait();
        }
    });
}

void AsioTimer::stop()
{
    onExecutor([](Private& d) {
        d.timer.expires_at(TimePoint::min());
        ++d.wait;
        d.pending = false;
    });
}

void AsioTimer::fire()
{
    onExecutor([](Private& d) {
        if (d.callback) {
            d.callback();
        }
    });
}

bool AsioTimer::isActive()
{
    std::promise<bool> answer;
    std::future<bool> result = answer.get_future();
    onExecutor([&answer](Private& d) { answer.set_value(d.pending); });
    return result.get();
}

void AsioTimer::startWait()
{
    const uint64_t wait = ++d_->wait;
    d_->pending = true;
    d_->timer.async_wait([self = shared_from_this(), wait](const boost::system::error_code& error) {
        if (wait == self->d_->wait) {
            self->d_->pending = false;
            self->onTimer(error);
        }
    });
}

void AsioTimer::onTimer(const boost::system::error_code& error)
{
    if (error == boost::asio::error::operation_aborted) {
        return;
    }
    // Stopped after this completion had been queued.
    if (d_->timer.expiry() == TimePoint::min()) {
        return;
    }
    if (d_->callback) {
        d_->callback();
    }
    if (!d_->periodic) {
        return;
    }
    // The series ends at the last expiry that lies before the end time.
    if (!(saturatingAdd(Clock::now(), d_->interval) < d_->endTime)) {
        return;
    }
    // Stopped by the callback.
    if (d_->timer.expiry() == TimePoint::min()) {
        return;
    }
    d_->timer.expires_after(d_->interval);
    startWait();
}

AsioTask::AsioTask(std::shared_ptr<AsioWorker> worker, std::function<void()> callback)
    : worker_(std::move(worker)), timer_(worker_->ioContext().get_executor(), std::move(callback)),
      timerObject_(timer_.resource().get())
{
}

AsioTask::AsioTask(std::shared_ptr<AsioWorker> worker, AsioTimer::Interval interval, bool periodic,
                   std::function<void()> callback)
    : worker_(std::move(worker)), timer_(boost::asio::any_io_executor(worker_->ioContext().get_executor()), interval,
                                         periodic, std::move(callback)),
      timerObject_(timer_.resource().get())
{
}

AsioTask::~AsioTask()
{
    // The timer's last references are dropped by functions only the worker's thread runs.
    assert(!worker_->ioContext().get_executor().running_in_this_thread() &&
           "AsioTask destroyed on its own worker's thread");
    // Members go in reverse order: the timer (stop, wait for its end), then the worker.
}

}  // namespace vms_common::core
