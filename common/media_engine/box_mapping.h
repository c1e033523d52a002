// Where an object box of the analytics (fractions x, y, w, h of the picture) lies in a target bitmap that
// shows a window of the source picture turned by a rotation.
//
//   int32_t left, top, right, bottom;
//   if (mapBoxToBitmap(frame, window, 1920, 1080, 90, target, left, top, right, bottom)) { ...draw... }
//
// Single precision, truncated toward zero. For rotation 90 the box's left edge comes from W x y, its top
// from (1 - x - w) x H; 180 and 270 turn it further; each horizontal value then has the window's left
// subtracted and is scaled by targetWidth / window width, each vertical one likewise.
#pragma once

#include <cstdint>

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::kova_core {
struct TQuiroTarget;
}

namespace vms_common::kova_core_client {

struct ViewerWindow;

// The box's edges in target pixels. False, leaving the results unwritten, for a rotation other than 0,
// 90, 180 and 270, an empty window (right <= left or bottom <= top) or a box that gives no finite edges;
// edges far outside the target are held at +-2^30, so they stay outside.
bool mapBoxToBitmap(const graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth,
                    int32_t sourceHeight, int32_t rotation, const kova_core::TQuiroTarget& box, int32_t& left,
                    int32_t& top, int32_t& right, int32_t& bottom);

}  // namespace vms_common::kova_core_client
