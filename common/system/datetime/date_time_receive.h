// Receive times of frames that arrive without a time of their own. A receiver that feeds process items
// stamps each such frame with the current UTC time, nudged forward so that the stamps of one stream never
// go backwards and never repeat:
//
//   std::vector<double> recent;                       // the receiving thread's recent stamps (day counts)
//   kova::TDateTime stamp = latestDateTime(kova::TDateTime::nowUtc(), recent);
//   recent.push_back(stamp.value());
//
// A receiver keeps a ReceiveTimeWindows per stream: the receive stamps (first) and the stream's own
// frame times (second) of the last ten seconds, so that a later item can be matched to a stamp:
//
//   if (item.first == 0) item.first = latestDateTime(windows).value();
//   windows.addFirst(item.first);
//   if (item.second != 0) windows.addSecond(item.second);
//
// Kept inline and low in the foundation, so that the analytics model's receivers and the client's can use it.
#pragma once

#include <optional>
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

// The stamps of the last ten seconds of one stream, oldest first. Owned by the receiving thread; no lock.
class ReceiveTimeWindows {
public:
    // Ten seconds, in days.
    static constexpr double kWindowDays = 10.0 / 86400.0;

    // Appends the stamp (a day count), then drops the stamps more than ten seconds older than it. A stamp
    // that is not a number is ignored: it would stop the window from ever being trimmed again.
    void addFirst(double stamp) { add(first_, stamp); }
    void addSecond(double stamp) { add(second_, stamp); }

    const std::vector<double>& first() const { return first_; }
    const std::vector<double>& second() const { return second_; }

private:
    static void add(std::vector<double>& stamps, double stamp);

    std::vector<double> first_;
    std::vector<double> second_;
};

// latestDateTime at the current UTC time over the window's receive stamps.
kova::TDateTime latestDateTime(const ReceiveTimeWindows& windows);

// The newest stamp of the chosen list (second when useSecond) that is not later than time; none when
// every stamp is later or the list is empty.
std::optional<kova::TDateTime> timeAtOrBefore(const ReceiveTimeWindows& windows, const kova::TDateTime& time,
                                              bool useSecond);

}  // namespace vms_common::kova_core
