// The display contexts of a device viewer: one per panel output that shows the viewer's device. A
// context holds what is particular to that output: its size, its view state (zoom, pan, fit mode,
// dewarped view), the panel's on-screen-display style and flags, its draw callback, the scaler for its
// size and the geometry of the last picture drawn into it.
//
//   TDisplayContextList contexts(true);                      // owns its items
//   { kova::TWriteLocker writer(*contexts.lock);
//     contexts.add(std::move(output), 640, 360); }           // a second output of the same window is refused
//   { kova::TReadLocker reader(*contexts.lock);
//     if (TDisplayContextItem* item = contexts.find(handle)) {
//         kova::TWriteLocker itemWriter(*item->lock);
//         item->zoom = 2.0;
//     } }
//
// Locks: the list operations take no lock themselves. Callers hold the list's lock (exclusive to add or
// remove, shared to use an item) and then an item's own lock, always list before item. The render of an
// item holds the item's lock exclusively.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/overlay/overlay_objects.h"
#include "common/model/osm/osm_model.h"

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::kova_core_client {

namespace osd {
struct Style;
}

class TDisplayContextItem {
public:
    // Takes the output over; it must not be null.
    TDisplayContextItem(std::unique_ptr<kova_core_types::IBitmapOutput> output, int32_t width, int32_t height);
    ~TDisplayContextItem();
    TDisplayContextItem(const TDisplayContextItem&) = delete;
    TDisplayContextItem& operator=(const TDisplayContextItem&) = delete;

    // Engages, replaces or clears the panel's on-screen-message boxes (a copy).
    void setOsmConfig(const std::optional<OSMModel>& config) { osm = config; }
    // Replaces the panel's on-screen-display style by a copy of the given one (under the item's lock).
    void setStyle(const osd::Style& value);

    // Hands a rendered frame to the output; the frame stays as it was (for frames shown again later).
    void present(const graphics::RyxBitmap& frame);
    // Hands over a rendered frame the caller is done with: the output may take its pixel memory and give
    // another buffer back in it (IBitmapOutput::handOver).
    void handOver(graphics::RyxBitmap& frame);
    // The handle of the output's target.
    const kova_core_types::IBitmapOutputHandle* handle() const { return output->handle(); }

    // Scaler for the current source size, crop and output size; replaced when any of them changes.
    graphics::ScaleContextHolder scaler;
    // Never null.
    std::unique_ptr<kova_core_types::IBitmapOutput> output;
    // Size of the panel's video area in pixels.
    int32_t width;
    int32_t height;
    // Top-left corner of the visible source region in source pixels (a dewarped view: the horizontal
    // and vertical angle in degrees).
    double panX = 0;
    double panY = 0;
    // Relative to the fitted picture (a dewarped view: the dewarper's zoom).
    double zoom = 1.0;
    // Source region shown at the last render, in source pixels.
    double visibleWidth = 0;
    double visibleHeight = 0;
    // Output pixels per source pixel at the last render.
    double outputScale = 0;
    // Fit mode 1: the smallest zoom at which the picture covers the whole output.
    double fillZoom = 1.0;
    // Guards every field of the item.
    const std::unique_ptr<kova::TReadWriteLock> lock;
    // 0 keep the aspect ratio and letterbox, 1 keep it and never zoom below fillZoom, 2 stretch.
    int32_t fitMode = 0;
    // Drawing objects the panel wants on the picture. Not owned: the panel keeps them; the render draws
    // them under the list's shared lock.
    kova::TSharedSafeTypedList<graphics::TRyxBitmapObject*> overlayObjects{false};
    // The viewer's picture scale divisor at the last render.
    int32_t scaleDivisor = 1;
    // Audio panels: a placeholder picture instead of video.
    bool audioOnly = false;
    // Source picture size at the last render.
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    // Output rectangle the picture covered at the last render (right and bottom exclusive).
    int32_t pictureLeft = 0;
    int32_t pictureTop = 0;
    int32_t pictureRight = 0;
    int32_t pictureBottom = 0;
    // A point in source pixels; a region outline shows only while it lies inside the region.
    int32_t hoverX = 0;
    int32_t hoverY = 0;
    // 1-based numbers of the device's regions to outline.
    std::vector<uint32_t> regions;
    // TDisplayType code of the panel (25: the dewarping panel).
    int32_t displayType = 0;
    // "Fisheye", "Panorama" or another view name of the dewarping panel.
    std::string dewarpType;
    bool dewarpVisualization = false;
    // Called after the overlay objects with the picture area.
    std::function<void(TDisplayContextItem*, graphics::RyxBitmap*)> drawCallback;
    // The panel's on-screen-display style (the default style until the panel sets one); never null. It is
    // replaced as a whole under the item's lock and never changed in place, so a holder of the pointer reads
    // a style that stays as it was.
    std::shared_ptr<const osd::Style> style;
    // The panel's on-screen-message boxes; absent when the panel shows none.
    std::optional<OSMModel> osm;
    // The latency state ("LatencyOk", "LatencyDelayed") last posted for the panel; empty before the first.
    std::string latencyState;
    // Which overlay groups the render draws.
    int32_t viewerFlags = 63;
    // The stream this output wants; -1 accepts pictures of any stream.
    int32_t streamIndex = 0;
};

class TDisplayContextList : public kova::TSharedSafeTypedList<TDisplayContextItem*> {
public:
    explicit TDisplayContextList(bool ownsItems);
    ~TDisplayContextList() override;

    // Index of the first item whose output's handle names the same target (same dynamic type, equal by
    // its comparison), or -1.
    int32_t indexOf(const kova_core_types::IBitmapOutputHandle* handle) const;
    // The item of that target, or null.
    TDisplayContextItem* find(const kova_core_types::IBitmapOutputHandle* handle) const;
    // Deletes the item of that target (owning list); nothing when there is none.
    void remove(const kova_core_types::IBitmapOutputHandle* handle);
    // Adds a context for the output unless one for the same target exists. Returns the new item; when
    // refused (a context exists, or the output is null) the output stays with the caller, which
    // destroys it, and the result is null.
    TDisplayContextItem* add(std::unique_ptr<kova_core_types::IBitmapOutput>& output, int32_t width, int32_t height);
};

}  // namespace vms_common::kova_core_client
