/*
 * Turns a press, drags and a release on a video panel into one reported area. Panel points become
 * picture points by taking off the picture's offset; press puts the rubber band among the
 * picture's overlay objects, drag reshapes it, and release removes it before reporting. start_
 * carries the anchor from press to the later calls, so press has to come first.
 */
#include "client/viewer/panels/panel_area_selection.h"

#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"

#include <algorithm>
#include <string>

namespace {

namespace engine = vms_common::kova_core_client;

// The brand whose cameras take an area selection in their visible frame's pixels.
constexpr int kFramePixelAreaBrand = 78;

// Colour value 0x0000FF of the rubber band.
constexpr uint32_t kAreaRectangleColour = 0x0000FF;

}  // namespace

PanelAreaSelection::PanelAreaSelection(TfoViewerPanelVideo& panel) : panel_(panel)
{
    rectangle_.setSolidBorder(true);
    rectangle_.setColor(kAreaRectangleColour);
}

void PanelAreaSelection::press(int x, int y)
{
    panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
        // With pictureLeft at 40, x = 100 gives 60, and x = 30, left of the picture, gives 0.
        start_ = {std::max(x - context.pictureLeft, 0), std::max(y - context.pictureTop, 0)};
        rectangle_.setRect(start_[0], start_[1], start_[0], start_[1]);
        kova::TWriteLocker overlays(*context.overlayObjects.lock);
        // Add gets the address of a member, so the entry has to be removed before this object
        // goes; release does that.
        context.overlayObjects.Add(&rectangle_);
    });
}

void PanelAreaSelection::drag(int x, int y)
{
    panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
        const int cx = std::max(x - context.pictureLeft, 0);
        const int cy = std::max(y - context.pictureTop, 0);
        // Sorts the corners, since the user may drag up or left: from (60, 50) to (20, 90) the
        // band is 20, 50, 60, 90.
        rectangle_.setRect(std::min(start_[0], cx), std::min(start_[1], cy), std::max(start_[0], cx),
                           std::max(start_[1], cy));
    });
}

void PanelAreaSelection::release(int x, int y)
{
    int w = 0;
    int h = 0;
    double visibleWidth = 0;
    double visibleHeight = 0;
    const bool found = panel_.withDisplayContext([&](engine::TDisplayContextItem& context) {
        end_ = {std::max(x - context.pictureLeft, 0), std::max(y - context.pictureTop, 0)};
        {
            kova::TWriteLocker overlays(*context.overlayObjects.lock);
            context.overlayObjects.Remove(&rectangle_);
        }
        w = context.pictureRight - context.pictureLeft;
        h = context.pictureBottom - context.pictureTop;
        visibleWidth = context.visibleWidth;
        visibleHeight = context.visibleHeight;
    });
    // The callback runs out here, after withDisplayContext has returned, on the values copied
    // above.
    if (!found || !onAreaSelected) {
        return;
    }
    const vms_common::kova_core::TDeviceSettings* settings = panel_.viewer()->settings;
    const std::string type =
        settings != nullptr && settings->CameraType != nullptr ? settings->CameraType->getText() : std::string();
    if (vms_common::kova_core::getCameraBrandId(type) == kFramePixelAreaBrand) {
        // Scales a picture coordinate to the visible frame: 300 of 600 with 1920 visible gives 300
        // * 1920 / 600 = 960, while 700 is first clamped to 600 and gives 1920. An extent of 0
        // gives 0 instead of a division by zero.
        auto mapped = [](int c, int extent, double visible) {
            if (extent <= 0) {
                return 0;
            }
            return static_cast<int>(std::clamp(c, 0, extent) * visible / extent);
        };
        onAreaSelected(mapped(start_[0], w, visibleWidth), mapped(start_[1], h, visibleHeight),
                       mapped(end_[0], w, visibleWidth), mapped(end_[1], h, visibleHeight),
                       static_cast<int>(visibleWidth), static_cast<int>(visibleHeight));
    } else {
        onAreaSelected(start_[0], start_[1], end_[0], end_[1], w, h);
    }
}
