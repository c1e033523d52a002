// Any bytes as a device's region text, outlined by the render step over a small panel with a hover point
// taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_osd.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/osd_style.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"

namespace {

using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::DisplayTask;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;

// Equality is object identity, so a handle matches only itself.
class RegionFuzzHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
};

class RegionFuzzOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    // Does nothing: the render step's result stays in the item's own bitmap.
    void draw(const vms_common::graphics::RyxBitmap&) override {}
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    RegionFuzzHandle handle_;
};

// The engine, render task and one 64 x 48 panel that all runs share. The panel pointer comes from
// the engine's display contexts and is not owned here.
struct RegionFuzzScene {
    RegionFuzzScene()
    {
        std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> output = std::make_unique<RegionFuzzOutput>();
        // Held to the end of the constructor, so the panel is added and set up under one write
        // lock.
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        panel = engine.displayContexts().add(output, 64, 48);
        panel->viewerFlags = 8;
        // Works on a copy with every indicator switched off, then hands it back through setStyle.
        vms_common::kova_core_client::osd::Style style = *panel->style;
        for (auto& [number, on] : style.indicators) {
            on = false;
        }
        panel->setStyle(style);
        // Two entries, in step with the region count of 2 and the two texts each run writes.
        panel->regions = {1, 2};
        engine.updateDeviceSettings(
            [](vms_common::kova_core::TDeviceSettings& device) { device.RegionCount->setValue(2); });
    }

    DeviceViewerEngine engine{"", 0, 1};
    DisplayTask task{nullptr, nullptr, nullptr};
    TDisplayContextItem* panel = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and kept; every run that gets past the size check overwrites the
    // hover point and both region texts.
    static RegionFuzzScene scene;
    // The fixed header is 8 bytes of hover point and 4 of picture size; exactly 12 bytes leaves
    // both region texts empty.
    if (size < 12) {
        return 0;
    }
    int32_t hover[2];
    std::memcpy(hover, data, sizeof hover);
    uint16_t sourceSize[2];
    std::memcpy(sourceSize, data + 8, sizeof sourceSize);
    const std::string text(reinterpret_cast<const char*>(data + 12), size - 12);
    scene.panel->hoverX = hover[0];
    scene.panel->hoverY = hover[1];
    // The cut ignores content, so it can split a number: 7 bytes become 3 and 4.
    const size_t half = text.size() / 2;
    scene.engine.updateDeviceSettings([&](vms_common::kova_core::TDeviceSettings& device) {
        device.Region[0]->setText(text.substr(0, half));
        device.Region[1]->setText(text.substr(half));
    });

    std::shared_ptr<ViewerItem> item = scene.engine.createItem();
    if (!item) {
        return 0;
    }
    vms_common::graphics::RyxBitmap& picture = *item->resource->bitmap();
    picture.setFormat(vms_common::graphics::BGR24);
    // Each side lands in 1 to 200: 0 gives 1, 65535 gives 136.
    picture.resize(1 + sourceSize[0] % 200, 1 + sourceSize[1] % 200, false);
    picture.clear();
    // One byte keeps the frame stream from being empty; the picture was filled directly, not
    // decoded from it.
    const char encoded = 1;
    item->resource->frameStream()->write(&encoded, 1);
    {
        // The panel's lock covers only the render call and is released before the extra bitmaps
        // are.
        kova::TWriteLocker writer(*scene.panel->lock);
        scene.task.render(*item->resource, *scene.panel);
    }
    item->resource->releaseExtraBitmaps();
    (void)vms_common::kova_core_client::osd::regionPoints(text);
    return 0;
}
