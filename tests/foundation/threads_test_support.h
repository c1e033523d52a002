// Helpers for tests of threads, queues and timers: waiting on what other threads did, never on the clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexor::test {

// Generous bound for waits that succeed within milliseconds unless the code under test is broken.
constexpr std::chrono::seconds kEventTimeout{10};

// Runs the function on a thread of its own and tells whether it finished within the time-out. A function
// that blocks for good (the fault under test) leaves its thread behind instead of hanging the test.
inline bool finishesWithin(std::function<void()> fn, std::chrono::milliseconds timeout = kEventTimeout)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    std::thread([fn = std::move(fn), done] {
        fn();
        done->set_value();
    }).detach();
    return future.wait_for(timeout) == std::future_status::ready;
}

// Events recorded by several threads, in the order they happened, with waits for a given state.
class EventRecorder {
public:
    void add(std::string event)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }

    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    size_t count(const std::string& event) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count(events_.begin(), events_.end(), event));
    }

    // Waits until the event has been recorded at least n times; false after the time-out.
    bool waitFor(const std::string& event, size_t n = 1, std::chrono::milliseconds timeout = kEventTimeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(
            lock, timeout, [&] { return static_cast<size_t>(std::count(events_.begin(), events_.end(), event)) >= n; });
    }

    // Waits until at least n events have been recorded; false after the time-out.
    bool waitForSize(size_t n, std::chrono::milliseconds timeout = kEventTimeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return events_.size() >= n; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// A point where code running on another thread stops until the test opens it:
//   worker: gate.pass();            test: gate.waitArrived(); ...; gate.open();
class Gate {
public:
    // Announces the arrival and waits until the gate is open.
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    // False when nobody arrived within the time-out.
    bool waitArrived(std::chrono::milliseconds timeout = kEventTimeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return arrived_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool open_ = false;
};

// Records when each call happened, on the given clock, and lets tests wait for the n-th call.
template <typename Clock>
class CallTimes {
public:
    void record()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            times_.push_back(Clock::now());
        }
        changed_.notify_all();
    }
    // False when fewer than n calls came within the time-out.
    bool waitFor(size_t n, std::chrono::milliseconds timeout = kEventTimeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return times_.size() >= n; });
    }
    std::vector<typename Clock::time_point> times() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    size_t count() const { return times().size(); }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<typename Clock::time_point> times_;
};

// Waits until the condition holds, checking it again every millisecond; for state that announces no
// event of its own (a heartbeat counter). False after the time-out.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kEventTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vexor::test
