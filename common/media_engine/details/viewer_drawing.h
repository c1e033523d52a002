// Small steps the overlay viewers share: the window test, the bounded conversion of mapped coordinates
// and the 24-bit target.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/process_data_viewers.h"

namespace vms_common::kova_core_client::details {

// Far enough outside any bitmap that clipping treats it as outside, small enough to add and subtract.
constexpr double viewerFarCoordinate = 1073741824.0;

inline bool viewerWindowEmpty(const ViewerWindow& window)
{
    return window.right <= window.left || window.bottom <= window.top;
}

// A mapped coordinate truncated toward zero; false for a value that is not a number or infinite. Finite
// values beyond +-2^30 are held there.
inline bool viewerTruncate(double value, int32_t& result)
{
    if (!std::isfinite(value)) {
        return false;
    }
    if (value > viewerFarCoordinate) {
        value = viewerFarCoordinate;
    } else if (value < -viewerFarCoordinate) {
        value = -viewerFarCoordinate;
    }
    result = static_cast<int32_t>(value);
    return true;
}

// A target the viewers write pixels into: 24 bits per pixel with memory for every row.
struct ViewerTarget {
    uint8_t* pixels = nullptr;
    int64_t width = 0;
    int64_t height = 0;
    int64_t stride = 0;

    explicit ViewerTarget(graphics::RyxBitmap& bitmap)
        : pixels(bitmap.plane(0)), width(bitmap.width()), height(bitmap.height()), stride(bitmap.stride(0))
    {
        const int format = bitmap.format();
        if (!pixels || width <= 0 || height <= 0 || stride < width * 3 ||
            (format != graphics::BGR24 && format != graphics::RGB24)) {
            pixels = nullptr;
        }
    }
    bool usable() const { return pixels != nullptr; }
};

// The colour's pixel bytes: first bits 16-23, then bits 8-15, then bits 0-7.
inline void viewerColourBytes(int32_t colour, uint8_t bytes[3])
{
    bytes[0] = static_cast<uint8_t>(colour >> 16);
    bytes[1] = static_cast<uint8_t>(colour >> 8);
    bytes[2] = static_cast<uint8_t>(colour);
}

}  // namespace vms_common::kova_core_client::details
