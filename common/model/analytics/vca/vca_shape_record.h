// One shape of the analytics setup screens: an analysis zone, or one privacy-mask region. This holds the
// fields the privacy mask reads and writes; the setup screens add their own operations.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vms_common::kova_core {

struct VcaShapeRecord {
    // The polygon's vertices, in order.
    std::vector<std::pair<int32_t, int32_t>> points;
    std::string name;
    std::string maskType;
    // Decimal text.
    std::string zoomLimit;
    int32_t id = 0;
    // Left empty by the privacy mask.
    std::string extraText;
    // "#rrggbb".
    std::string color = "#000000";
    // Left false by the privacy mask.
    bool flag = false;
    bool enabled = true;

    bool operator==(const VcaShapeRecord& other) const
    {
        return points == other.points && name == other.name && maskType == other.maskType &&
               zoomLimit == other.zoomLimit && id == other.id && extraText == other.extraText && color == other.color &&
               flag == other.flag && enabled == other.enabled;
    }
    bool operator!=(const VcaShapeRecord& other) const { return !(*this == other); }
};

}  // namespace vms_common::kova_core
