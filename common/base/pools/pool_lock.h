// The locks of the pools and the shared-block cache: MutexLockPolicy for parts that several threads use,
// NoLockPolicy for a pool of one thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ryx {

// A lock for what is held for a few instructions and mostly by one thread: a part of a pool's free list
// (each thread has a shard of its own), a shared-block cache's list. Taking and releasing it free is one
// atomic step each, inline: through std::mutex those two were calls into the thread library that cost
// twice a new/delete pair of a small object on one thread. A thread that finds it held sleeps on a
// condition variable until the holder lets go. lock() throws std::system_error when the wait's mutex
// cannot be locked.
class MutexLockPolicy {
public:
    void lock()
    {
        if (!try_lock()) {
            lockContended();
        }
    }
    bool try_lock() noexcept
    {
        uint32_t expected = kFree;
        return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() noexcept
    {
        uint32_t held = kHeld;
        if (state_.compare_exchange_strong(held, kFree, std::memory_order_release, std::memory_order_relaxed)) {
            return;
        }
        // A thread may sleep. The lock is let go and the sleeper woken with the mutex held: a sleeper marks
        // the lock with the mutex held until its wait begins, so the wake-up cannot come before the wait,
        // and one that wakes on its own cannot leave the wait, take the lock and free what holds it (the
        // last block of a cache) while this thread still touches it.
        std::lock_guard<std::mutex> guard(sleepMutex_);
        state_.store(kFree, std::memory_order_release);
        awake_.notify_one();
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kHeld = 1;
    // Held, and a thread may be asleep waiting for it: its release wakes one.
    static constexpr uint32_t kHeldWithSleepers = 2;

    void lockContended()
    {
        std::unique_lock<std::mutex> guard(sleepMutex_);
        // Marked before sleeping, so the holder's release sees a sleeper; a thread that takes the lock
        // here keeps the mark, as others may still sleep, and its release wakes the next.
        while (state_.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree) {
            awake_.wait(guard);
        }
    }

    std::atomic<uint32_t> state_{kFree};
    std::mutex sleepMutex_;
    std::condition_variable awake_;
};

// For pools used by one thread only.
struct NoLockPolicy {
    void lock() noexcept {}
    void unlock() noexcept {}
};

}  // namespace ryx
