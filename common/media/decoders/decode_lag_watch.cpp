#include "common/media/decoders/decode_lag_watch.h"

#include <algorithm>
#include <cmath>

namespace vms_common::graphics {

namespace {

constexpr double kMillisecondsPerDay = 86'400'000.0;

}  // namespace

void DecodeLagWatch::restart()
{
    lastStamp_ = 0;
    lag_ = 0;
    firstLagAbove_ = 0;
    above_ = 0;
}

bool DecodeLagWatch::add(double timestampDays, int64_t decodeMicroseconds)
{
    const int64_t decoding = std::max<int64_t>(decodeMicroseconds, 0);
    if (!(timestampDays > 0) || !std::isfinite(timestampDays)) {
        restart();
        return false;
    }
    // Frame times are kept to the millisecond; a day count of today holds no finer step exactly.
    const int64_t step = std::llround((timestampDays - lastStamp_) * kMillisecondsPerDay) * 1000;
    if (lastStamp_ <= 0 || step < 0 || step > longestStep) {
        restart();
        lastStamp_ = timestampDays;
        lag_ = decoding;
    } else {
        lastStamp_ = timestampDays;
        lag_ = std::max<int64_t>(lag_ - step, 0) + decoding;
    }
    if (lag_ <= lagBound) {
        above_ = 0;
        return false;
    }
    if (above_ == 0) {
        firstLagAbove_ = lag_;
    }
    ++above_;
    return above_ >= windowPictures && lag_ > firstLagAbove_;
}

}  // namespace vms_common::graphics
