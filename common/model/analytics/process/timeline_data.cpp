/*
 * Fills both per-second arrays with 86400 zeros, so seconds 0 to 86399 index them directly.
 */
#include "common/model/analytics/process/timeline_data.h"

namespace vms_common::kova_core {

TimelineData::TimelineData() : wordsPerSecond(timelineSecondsPerDay, 0), bytesPerSecond(timelineSecondsPerDay, 0)
{
}

TimelineData::~TimelineData() = default;

}  // namespace vms_common::kova_core
