// Timers bound to an Asio executor, and the owner that makes their destruction safe.
//
// AsioTimer keeps all of its state on its executor: every operation hands a small function to the
// executor (dispatch: run at once when already on it, queued otherwise), so a timer on a worker needs no
// lock, and an operation called from inside the callback takes effect at once. A periodic timer counts
// each period from the end of the callback: it never catches up missed periods and never runs its
// callback twice at the same time. It must be owned by a std::shared_ptr (in practice a SharedResource).
//
// AsioTask owns one timer on a shared worker; its destructor returns only when the timer is gone, so no
// callback of the task runs after it. Never destroy a task on its own worker's thread (for example from
// inside its callback): the destructor waits for work only that thread can run.
//
//   auto worker = std::make_shared<vms_common::core::AsioWorker>("AsioExecutor");
//   vms_common::core::AsioTask task(worker, boost::chrono::milliseconds(500), true, [] { poll(); });
//   task.startNow();   // poll() now, then 500 ms after each poll() returned
//
// A callback that throws ends a periodic series (it is not re-armed); the worker thread logs the
// exception and goes on.
#pragma once

#include "common/base/guarded/shared_resource.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/chrono/duration.hpp>
#include <boost/chrono/system_clocks.hpp>

#include <functional>
#include <memory>

namespace boost::system {
class error_code;
}

namespace vms_common::core {

class AsioWorker;

class AsioTimer : public std::enable_shared_from_this<AsioTimer> {
public:
    using Clock = boost::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Interval = boost::chrono::milliseconds;

    // Interval 0, one-shot, no end time, nothing armed.
    AsioTimer(boost::asio::any_io_executor executor, std::function<void()> callback);
    AsioTimer(boost::asio::any_io_executor executor, Interval interval, bool periodic, std::function<void()> callback);
    virtual ~AsioTimer();

    AsioTimer(const AsioTimer&) = delete;
    AsioTimer& operator=(const AsioTimer&) = delete;

    // Each of these throws std::bad_weak_ptr when the timer is not owned by a shared pointer.
    void setPeriodic(bool periodic);
    // A periodic timer re-arms only while its next expiry would lie before the end time.
    void setEndTime(TimePoint endTime);
    // A pending expiry keeps its time; the new interval counts from the next re-arm.
    void setInterval(Interval interval);
    void setHandler(std::function<void()> callback);
    // Cancels a pending wait and arms the timer for the given time.
    void startAt(TimePoint time);
    // startAt now: the callback runs as soon as the executor gets to it.
    void startNow();
    // Cancels a pending wait and arms the timer one interval from now.
    void restart();
    // Arms the timer one interval from now, only when it is not waiting (never started, its callback run,
    // stopped). An expiry that has passed while its callback is still to come counts as waiting.
    void startIfIdle();
    // Cancels a pending wait; the timer stays idle until started again.
    void stop();
    // Calls the callback once, if one is set; the schedule is not touched.
    void fire();
    // True from a start until the callback of that wait has run (or a stop): also once the expiry has
    // passed while the callback waits for the executor. Blocks until the executor has answered (at once on
    // the executor's own thread).
    bool isActive();

private:
    template <typename Function>
    void onExecutor(Function&& function);
    void startWait();
    void onTimer(const boost::system::error_code& error);

    struct Private;
    std::unique_ptr<Private> d_;
};

class AsioTask {
public:
    AsioTask(std::shared_ptr<AsioWorker> worker, std::function<void()> callback);
    AsioTask(std::shared_ptr<AsioWorker> worker, AsioTimer::Interval interval, bool periodic,
             std::function<void()> callback);
    // Stops the timer and waits until it is gone (also for a callback running right now), then lets go of
    // the worker, joining its thread when this was the last owner.
    virtual ~AsioTask();

    AsioTask(const AsioTask&) = delete;
    AsioTask& operator=(const AsioTask&) = delete;

    void setPeriodic(bool periodic) { timer().setPeriodic(periodic); }
    void setEndTime(AsioTimer::TimePoint endTime) { timer().setEndTime(endTime); }
    void setInterval(AsioTimer::Interval interval) { timer().setInterval(interval); }
    void setHandler(std::function<void()> callback) { timer().setHandler(std::move(callback)); }
    void startAt(AsioTimer::TimePoint time) { timer().startAt(time); }
    void startNow() { timer().startNow(); }
    void restart() { timer().restart(); }
    void startIfIdle() { timer().startIfIdle(); }
    void stop() { timer().stop(); }
    void fire() { timer().fire(); }
    bool isActive() { return timer().isActive(); }

private:
    // The timer object itself: alive until every reference to it has gone, also while the destructor
    // waits, so a running callback may still call its own task (stop, setInterval) at that time.
    AsioTimer& timer() const { return *timerObject_; }

    std::shared_ptr<AsioWorker> worker_;
    SharedResource<AsioTimer> timer_;
    AsioTimer* const timerObject_;
};

}  // namespace vms_common::core
