// Receive times of frames that arrive without a time of their own. A receiver that feeds process items
// stamps each such frame with the current UTC time, nudged forward so that the stamps of one stream never
// go backwards and never repeat:
//
//   std::vector<double> recent;                       // the receiving thread's recent stamps (day counts)
//   kova::TDateTime stamp = latestDateTime(kova::TDateTime::nowUtc(), recent);
//   recent.push_back(stamp.value());
//
// Kept inline and low in the foundation, so that the analytics model's receivers and the client's can use it.
#pragma once

#include <vector>

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {

// Two stamps closer than this (0.9 ms, in days) count as the same moment.
constexpr double receiveTimeToleranceDays = 1.0416666666666667e-8;
// How far a stamp is moved past the last one (2 ms, in days).
constexpr double receiveTimeNudgeDays = 2.0 / 86400000.0;

// now when there is no earlier stamp or the last one lies more than 0.9 ms before now; the last stamp
// plus 2 ms when it lies 0.9 ms or more after now; now plus 2 ms when the two are within 0.9 ms.
inline kova::TDateTime latestDateTime(const kova::TDateTime& now, const std::vector<double>& stamps)
{
    if (stamps.empty()) {
        return now;
    }
    const double last = stamps.back();
    const double difference = last - now.value();
    if (difference >= receiveTimeToleranceDays) {
        return kova::TDateTime(last + receiveTimeNudgeDays);
    }
    if (difference >= -receiveTimeToleranceDays) {
        return kova::TDateTime(now.value() + receiveTimeNudgeDays);
    }
    return now;
}

}  // namespace vms_common::kova_core
