// The per-frame privacy-mask document: for every frame of a viewer whose blur step is on,
// createBlurProcessData turns the camera's privacy-mask settings into one BlurProcessData whose text the
// renderer (vms_common::graphics::ImagePrivacyMask) applies to the decoded picture.
//
//   BlurProcessDataPool pool(0, SIZE_MAX);
//   createBlurProcessData(pool, item);        // appends at most one BlurProcessData to the item
//
// The document: a declaration with encoding "UTF-8", the root "frame" with "HowToBlur" and "blurRadius",
// and inside it an SVG Tiny "svg" whose "viewBox" is "0 0 10000 10000" (origin top-left, y downwards)
// holding one filled polygon per enabled region, stroke width 3, in the region's colour. Region points are
// in the settings' normalised screen space (origin bottom-left, y upwards) and are mapped, clamped onto
// the screen, with kova::scaleValue.
//
// Fail closed: a device whose mask settings could not be read, or whose normalised screen width or height
// is 0 or less, gets one black "color" polygon over the whole picture; this is logged once per device.
//
// Threads: runs on the engine thread of the viewer's chain; reads the device's mask under the device's
// shared lock (writers take it exclusively), so a document is built from wholly old or wholly new
// settings. The pool locks itself.
#pragma once

#include "common/base/pools/object_pool.h"
#include "common/model/analytics/process/process_data.h"
#include "common/model/analytics/process/text_process_data.h"

namespace vms_common::kova_core {

class TProcessItem;

// Side of the square space the mask polygons are written in.
constexpr int32_t privacyMaskSpace = 10000;

using BlurProcessDataPool =
    ryx::Pool<BlurProcessData, ryx::DefaultInitPolicy<BlurProcessData>, ryx::DefaultPoolDeleter<BlurProcessData>,
              ProcessDataResetPolicy, ryx::MutexLockPolicy>;

// Appends the item's mask document as a BlurProcessData of the pool, timed with the item's frame time.
// Nothing for an item without video, with an empty frame, without device settings, or whose device has
// its privacy mask off.
void createBlurProcessData(BlurProcessDataPool& pool, TProcessItem& item);

}  // namespace vms_common::kova_core
