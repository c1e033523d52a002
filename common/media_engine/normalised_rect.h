// Rectangles given as fractions (0 to 1) of a picture: the widened rectangle of a VCA blob's SVG line,
// which gives a still-image capture its crop, and the mapping of a normalised box onto the pixels of a
// bitmap that shows part of a rotated picture.
#pragma once

#include <cstdint>
#include <string>

#include "common/marshalling/geometry/geometry_rect_vector.h"

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::kova_core_client {

// The "line" element of the SVG's "svg" element, relative to the first four "viewBox" values (split at
// single blanks), widened by 0.05 on every side and clamped to 0 and 1: left, top, right, bottom as
// x1, y1, x2, y2 of the result. {0, 0, 0, 0} when the text is not well-formed XML, has no line, its view
// box has fewer than four values or a zero width or height.
math::RectFloat parseSvgLineRect(const std::string& svg);

// Visible region of a picture as shown: (x0, y0) to (x1, y1) in picture pixels.
struct VisibleRegion {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

// Maps the normalised box (x, y, w, h) of a picture of pictureWidth x pictureHeight, shown turned by
// rotation (0, 90, 180, 270) and through the visible region, onto the pixels of target. Computed in single
// precision and truncated toward zero into left, top, right, bottom. Another rotation, an empty region,
// or a result that is not a finite number leaves the four outputs as they were; results beyond the 32-bit
// range are clamped to it.
void mapNormalisedRect(const graphics::RyxBitmap& target, const VisibleRegion& region, int32_t pictureWidth,
                       int32_t pictureHeight, int32_t rotation, float x, float y, float w, float h, int32_t& left,
                       int32_t& top, int32_t& right, int32_t& bottom);

}  // namespace vms_common::kova_core_client
