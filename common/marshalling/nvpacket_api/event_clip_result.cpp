#include "common/marshalling/nvpacket_api/event_clip_result.h"

namespace vms_common::kova_core::event_clip {

std::string resultText(int32_t code)
{
    static const char* const texts[] = {
        "Ok",
        "Clip not found",
        "File not found",
        "No video data for timestamp",
        "No response from server",
        "Clip is pending or busy",
        "Output size exceeds retention size",
        "Storage location doesn't exist",
        "Clip build failed",
        "Image size is not valid",
        "Failed after multiple tries to create clip",
        "Database offline",
        "Parse error",
        "Clip Segment Not Found",
        "Not enough storage space",
    };
    constexpr int32_t lowest = -static_cast<int32_t>(sizeof texts / sizeof texts[0] - 1);
    if (code > 0 || code < lowest) {
        return texts[0];
    }
    return texts[-code];
}

}  // namespace vms_common::kova_core::event_clip
