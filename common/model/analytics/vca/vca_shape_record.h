// One privacy-mask region of a camera: its polygon and how it is drawn. The privacy-mask settings file and
// the per-frame mask read it; the rule-set model (vca_rule_set.h) keeps a camera's regions in this form.
#pragma once

#include <cstdint>
#include <string>

#include "common/model/analytics/vca/vca_point.h"

namespace vms_common::kova_core {

struct VcaShapeRecord {
    // The polygon's vertices, in order.
    VcaPoints points;
    std::string name;
    std::string maskType;
    // Decimal text.
    std::string zoomLimit;
    int32_t id = 0;
    // The editor's change mark: "added", "changed" or "removed"; empty when unchanged since reading.
    std::string status;
    // "#rrggbb".
    std::string color = "#000000";
    // Highlighted in the editor.
    bool selected = false;
    // The region is drawn into the picture; the per-frame mask skips disabled regions.
    bool enabled = true;

    bool operator==(const VcaShapeRecord& other) const
    {
        return points == other.points && name == other.name && maskType == other.maskType &&
               zoomLimit == other.zoomLimit && id == other.id && status == other.status && color == other.color &&
               selected == other.selected && enabled == other.enabled;
    }
    bool operator!=(const VcaShapeRecord& other) const { return !(*this == other); }
};

}  // namespace vms_common::kova_core
