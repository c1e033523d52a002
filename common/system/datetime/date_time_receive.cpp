#include "common/system/datetime/date_time_receive.h"

#include <algorithm>
#include <cmath>

namespace vms_common::kova_core {

void ReceiveTimeWindows::add(std::vector<double>& stamps, double stamp)
{
    if (std::isnan(stamp)) {
        return;
    }
    stamps.push_back(stamp);
    // The new stamp itself always stays, so the list is never emptied here.
    const double oldest = stamp - kWindowDays;
    const auto keep = std::find_if(stamps.begin(), stamps.end(), [oldest](double s) { return !(oldest > s); });
    stamps.erase(stamps.begin(), keep);
}

kova::TDateTime latestDateTime(const ReceiveTimeWindows& windows)
{
    return latestDateTime(kova::TDateTime::nowUtc(), windows.first());
}

std::optional<kova::TDateTime> timeAtOrBefore(const ReceiveTimeWindows& windows, const kova::TDateTime& time,
                                              bool useSecond)
{
    const std::vector<double>& stamps = useSecond ? windows.second() : windows.first();
    for (auto it = stamps.rbegin(); it != stamps.rend(); ++it) {
        if (*it <= time.value()) {
            return kova::TDateTime(*it);
        }
    }
    return std::nullopt;
}

}  // namespace vms_common::kova_core
