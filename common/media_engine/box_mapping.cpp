/*
 * Maps an analytics box in two steps: its fractions become edges in the turned source picture,
 * then the window's origin is subtracted and the rest scaled to the target. The four results are
 * handed out together at the end.
 */
#include "common/media_engine/box_mapping.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/details/viewer_drawing.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/model/analytics/process/quiro_data.h"

namespace vms_common::kova_core_client {

bool mapBoxToBitmap(const graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth,
                    int32_t sourceHeight, int32_t rotation, const kova_core::TQuiroTarget& box, int32_t& left,
                    int32_t& top, int32_t& right, int32_t& bottom)
{
    // Past this check the window's width and height are above 0, which the divisions below rely
    // on.
    if (details::viewerWindowEmpty(window)) {
        return false;
    }
    const float sw = static_cast<float>(sourceWidth);
    const float sh = static_cast<float>(sourceHeight);
    const float x = box.x;
    const float y = box.y;
    const float w = box.width;
    const float h = box.height;
    // The box's edges in source pixels of the turned picture.
    float l = 0;
    float t = 0;
    float r = 0;
    float b = 0;
    switch (rotation) {
    case 0:
        l = sw * x;
        t = sh * y;
        r = (x + w) * sw;
        b = (y + h) * sh;
        break;
    // For x 0.25, y 0.5, w 0.25, h 0.25 in a 1920 x 1080 turned picture: l = 960, t = 540, r =
    // 1440, b = 810.
    case 90:
        l = sw * y;
        t = (1 - x - w) * sh;
        r = (y + h) * sw;
        b = (1 - x) * sh;
        break;
    case 180:
        l = (1 - x - w) * sw;
        t = (1 - y - h) * sh;
        r = (1 - x) * sw;
        b = (1 - y) * sh;
        break;
    case 270:
        l = (1 - y - h) * sw;
        t = x * sh;
        r = (1 - y) * sw;
        b = (x + w) * sh;
        break;
    default:
        return false;
    }
    const float tw = static_cast<float>(target.width());
    const float th = static_cast<float>(target.height());
    const float wl = static_cast<float>(window.left);
    const float wt = static_cast<float>(window.top);
    // Subtracted in double and rounded to float once, so edges far apart do not overflow an
    // integer difference.
    const float ww = static_cast<float>(static_cast<double>(window.right) - window.left);
    const float wh = static_cast<float>(static_cast<double>(window.bottom) - window.top);
    // Collected here first, so that a failure at a later edge leaves the caller's values alone.
    // With a window from 480 to 1440 and a 640 pixel wide target, l = 960 gives 320 and r = 1440
    // gives 640.
    int32_t mapped[4] = {};
    if (!details::viewerTruncate(tw * (l - wl) / ww, mapped[0]) ||
        !details::viewerTruncate(th * (t - wt) / wh, mapped[1]) ||
        !details::viewerTruncate((r - wl) * tw / ww, mapped[2]) ||
        !details::viewerTruncate((b - wt) * th / wh, mapped[3])) {
        return false;
    }
    left = mapped[0];
    top = mapped[1];
    right = mapped[2];
    bottom = mapped[3];
    return true;
}

}  // namespace vms_common::kova_core_client
