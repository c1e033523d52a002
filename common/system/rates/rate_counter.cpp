#include "common/system/rates/rate_counter.h"

#include "common/system/os/os_utilities.h"

#include <algorithm>

namespace kova {

TRateCounter::TRateCounter(int n) : TRateCounter(n, [] { return kova::tickCount(); })
{
}

TRateCounter::TRateCounter(int n, Clock clock)
    : buckets_(static_cast<size_t>(n > 0 ? n : 0), 0), clock_(std::move(clock))
{
}

void TRateCounter::add(int32_t value)
{
    if (buckets_.empty()) {
        return;
    }
    const uint32_t n = static_cast<uint32_t>(buckets_.size());
    const uint32_t tick = clock_();
    const uint32_t second = tick / 1000;
    const int32_t index = static_cast<int32_t>(second % n);
    if (currentIndex_ != -1) {
        const uint32_t lastSecond = lastTick_ / 1000;
        // The same second, not merely the same bucket: n seconds later the bucket starts afresh.
        if (second == lastSecond) {
            buckets_[static_cast<size_t>(index)] += value;
            lastTick_ = tick;
            return;
        }
        // Seconds without an add read 0; more than n of them clear the whole ring once.
        if (second > lastSecond + 1) {
            const uint32_t gap = second - lastSecond - 1;
            for (uint32_t k = 1; k <= gap && k <= n; ++k) {
                buckets_[(lastSecond + k) % n] = 0;
            }
        }
    }
    buckets_[static_cast<size_t>(index)] = value;
    lastTick_ = tick;
    currentIndex_ = index;
}

float TRateCounter::average()
{
    add(0);
    if (buckets_.size() < 2) {
        average_ = 0;
        return average_;
    }
    double sum = 0;
    for (size_t i = 0; i < buckets_.size(); ++i) {
        if (static_cast<int32_t>(i) != currentIndex_) {
            sum += buckets_[i];
        }
    }
    average_ = static_cast<float>(sum / static_cast<double>(buckets_.size() - 1));
    return average_;
}

int32_t TRateCounter::total() const
{
    int32_t sum = 0;
    for (size_t i = 0; i < buckets_.size(); ++i) {
        if (static_cast<int32_t>(i) != currentIndex_) {
            sum += buckets_[i];
        }
    }
    return sum;
}

void TRateCounter::setFirstBucket(int32_t value)
{
    if (!buckets_.empty()) {
        buckets_[0] = value;
    }
}

void TRateCounter::reset()
{
    std::fill(buckets_.begin(), buckets_.end(), 0);
    lastTick_ = 2147483647;
    currentIndex_ = -1;
}

}  // namespace kova
