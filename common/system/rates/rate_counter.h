// Events per second over a short sliding window: a ring of n buckets, one per second of the millisecond
// tick count. The bucket of the current second fills up; the others hold the last completed seconds, so
// average() covers the last n - 1 completed seconds.
//
//   kova::TRateCounter frames(4);
//   frames.add(1);                        // per frame
//   float fps = frames.average();         // over the last 3 completed seconds
//
// Not thread-safe: each counter is used by one thread at a time (or under its owner's lock).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kova {

class TRateCounter {
public:
    // Milliseconds of a monotonic clock; the default is kova::tickCount.
    using Clock = std::function<uint32_t()>;

    // n zeroed buckets. A counter of 0 buckets counts nothing.
    explicit TRateCounter(int n);
    TRateCounter(int n, Clock clock);

    // Counts value in the current second. A bucket is restarted when its second comes round again, and
    // seconds that passed without an add read 0.
    void add(int32_t value);
    // Moves the window to the current second and returns the mean of the other n - 1 buckets; 0 for a
    // counter of fewer than 2 buckets. Also kept as lastAverage().
    float average();
    // Sum of every bucket except the current one; does not move the window.
    int32_t total() const;
    // Stores value into bucket 0 unchanged.
    void setFirstBucket(int32_t value);
    // Zeroes every bucket and forgets the current second.
    void reset();

    float lastAverage() const { return average_; }
    // Replaces the kept average (an accumulator of several counters' averages sets its sum).
    void setLastAverage(float value) { average_ = value; }
    const std::vector<int32_t>& buckets() const { return buckets_; }
    int32_t currentIndex() const { return currentIndex_; }

private:
    std::vector<int32_t> buckets_;
    uint32_t lastTick_ = 2147483647;  // tick of the last add
    int32_t currentIndex_ = -1;  // bucket of the last add; -1: no current second
    float average_ = 0;
    Clock clock_;
};

}  // namespace kova
