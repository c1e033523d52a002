// One point of an analytics shape, in the picture-independent space of the analytics: 0 to 10000 on each
// axis (10000 is the picture's full width or height). The drawing maps it onto the video.
#pragma once

#include <cstdint>
#include <vector>

namespace vms_common::kova_core {

struct VcaPoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const VcaPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const VcaPoint& other) const { return !(*this == other); }
};

using VcaPoints = std::vector<VcaPoint>;

}  // namespace vms_common::kova_core
