// An event one thread waits for and another sets, for handing a result between threads:
//
//   WaitableEvent replied(true);                  // auto reset: one wait consumes one set
//   client.onReply([&](Reply r) { reply = r; replied.set(); });
//   client.send(request);
//   if (!replied.wait(5000)) ...timed out...
//
// A set that comes before the wait is not lost.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class WaitableEvent {
public:
    explicit WaitableEvent(bool autoReset);
    ~WaitableEvent();
    WaitableEvent(const WaitableEvent&) = delete;
    WaitableEvent& operator=(const WaitableEvent&) = delete;

    // Marks the event signalled and wakes every waiter.
    void set();
    void reset();
    bool isSet() const;
    // True once signalled (clearing it with auto reset); false when the time-out in milliseconds passed
    // first. A time-out of 0 waits without limit.
    bool wait(uint32_t timeoutMs);

private:
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    bool signalled_ = false;  // guarded by mutex_
    const bool autoReset_;
};
