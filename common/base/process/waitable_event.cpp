#include "common/base/process/waitable_event.h"

#include <chrono>

WaitableEvent::WaitableEvent(bool autoReset) : autoReset_(autoReset)
{
}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::set()
{
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
    condition_.notify_all();
}

void WaitableEvent::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

bool WaitableEvent::isSet() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return signalled_;
}

bool WaitableEvent::wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs == 0) {
        condition_.wait(lock, [this] { return signalled_; });
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!condition_.wait_until(lock, deadline, [this] { return signalled_; })) {
            return false;
        }
    }
    if (autoReset_) {
        signalled_ = false;
    }
    return true;
}
