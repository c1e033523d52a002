/*
 * Builds the starting indicator map of a style and compares two styles field by field.
 */
#include "common/media_engine/osd_style.h"

namespace vms_common::kova_core_client::osd {

std::map<int32_t, bool> Style::defaultIndicators()
{
    std::map<int32_t, bool> indicators;
    // Each key gets an entry even when off, because map equality tells a missing key from one
    // stored as false.
    for (int32_t key = kFirstIndicator; key <= kLastIndicator; ++key) {
        indicators[key] = false;
    }
    for (const int32_t on : {IconRecord, IconAudio, IconPtz, IconVca, TextDeviceName, TextPlaybackDateTime,
                             TextMotionValue, TextAdditionalInfo}) {
        indicators[on] = true;
    }
    return indicators;
}

bool Style::operator==(const Style& other) const
{
    // For the same reason, a lookup that adds a missing indicator makes a style differ from its
    // earlier copy.
    return id == other.id && name == other.name && enabled == other.enabled && position == other.position &&
           indicators == other.indicators && backgroundColor == other.backgroundColor &&
           backgroundOpacity == other.backgroundOpacity && borderColor == other.borderColor &&
           borderWidth == other.borderWidth && fontColor == other.fontColor && fontSize == other.fontSize;
}

}  // namespace vms_common::kova_core_client::osd
