// The UI thread of a command API under test: keeps the functions the API posts (postObject code 112) and
// runs them on the thread that asks, one at a time.
#pragma once

#include "common/system/messages/message_poster.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace monitors_test {

class ApiUiQueue : public MessagePoster {
public:
    ApiUiQueue() { setMessagePoster(this); }
    ~ApiUiQueue() override { setMessagePoster(nullptr); }
    ApiUiQueue(const ApiUiQueue&) = delete;
    ApiUiQueue& operator=(const ApiUiQueue&) = delete;

    bool postMessage(int, uint64_t, uint64_t, bool) override { return true; }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code != 112) {
            return true;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::static_pointer_cast<std::function<void()>>(object));
        }
        changed_.notify_all();
        return true;
    }
    // Runs the next posted function; false when none came in time.
    bool runNext(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::shared_ptr<std::function<void()>> next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, timeout, [&] { return !queue_.empty(); })) {
                return false;
            }
            next = queue_.front();
            queue_.pop_front();
        }
        (*next)();
        return true;
    }
    // True once at least that many functions wait; false at the time-out.
    bool waitPending(size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return queue_.size() >= count; });
    }
    size_t pending() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<std::function<void()>>> queue_;
};

}  // namespace monitors_test
