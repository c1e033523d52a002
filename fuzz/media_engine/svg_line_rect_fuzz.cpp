// Any text as the SVG of a VCA blob whose line gives a still image its crop.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/media_engine/normalised_rect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vms_common::math::RectFloat rect =
        vms_common::kova_core_client::parseSvgLineRect(std::string(reinterpret_cast<const char*>(data), size));
    // Whatever the text, the corners are clamped into the picture (or not numbers at all).
    if (rect.x1 < 0.0f || rect.y1 < 0.0f || rect.x2 > 1.0f || rect.y2 > 1.0f) {
        std::abort();
    }
    return 0;
}
