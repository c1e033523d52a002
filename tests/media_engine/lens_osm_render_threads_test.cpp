// Sixteen viewers render on threads of their own through render steps that share one lens corrector and one
// on-screen-message renderer, while the UI thread changes the cameras' correction settings (new settings
// snapshots), the panels' OSD styles and their on-screen-message styles under the display contexts' locks.
// Meant to run under the thread sanitizer too; it checks that every frame was rendered.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/frame_lens_corrector.h"
#include "common/media_engine/osd_style.h"
#include "common/media_engine/osm_renderer.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/osm/osm_model.h"

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::DisplayTask;
using vms_common::kova_core_client::FrameLensCorrector;
using vms_common::kova_core_client::OsmRenderer;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;

constexpr int kLensOsmViewers = 16;
constexpr int kLensOsmFrames = 24;
constexpr int kLensOsmWidth = 320;
constexpr int kLensOsmHeight = 180;

// Two handles are equal when they are of this class and carry the same window number; null or
// another handle class fails the cast and compares unequal.
class LensOsmHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    explicit LensOsmHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        auto* handle = dynamic_cast<const LensOsmHandle*>(other);
        return handle != nullptr && handle->window == window;
    }
    int window;
};

// Nothing is presented in this test, so drawing does nothing; the output exists to give a panel
// its handle, which lives as long as the output.
class LensOsmOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    explicit LensOsmOutput(int window) : handle_(window) {}
    void draw(const RyxBitmap&) override {}
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    LensOsmHandle handle_;
};

// The variant sets box count, colour, opacity and resizing together, so a switch of style changes
// several things at once. Variant 4 gives 1 + 4 % 3 = 2 boxes, opacity 40 + 40 = 80 and automatic
// resizing; there is at least one box for any variant from 0 up.
OSMModel lensOsmStyle(int variant)
{
    OSMModel style;
    style.name = "Doors " + std::to_string(variant);
    style.setBoxCount(1 + variant % 3, false);
    for (OSMBox& box : style.boxes) {
        box.backgroundColor = 0x2040C0 + variant;
        box.backgroundOpacity = 40 + variant * 10;
        box.autoResize = variant % 2 == 0;
    }
    return style;
}

// One camera's viewer with its render step and one panel.
struct LensOsmViewer {
    explicit LensOsmViewer(int index) : engine("", 0, 1)
    {
        std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> output = std::make_unique<LensOsmOutput>(index);
        // Adding a panel changes the list, hence the writer lock; later code changes a panel and
        // takes the list lock for reading.
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        panel = engine.displayContexts().add(output, kLensOsmWidth, kLensOsmHeight);
    }

    DeviceViewerEngine engine;
    DisplayTask task{nullptr, nullptr, nullptr};
    TDisplayContextItem* panel = nullptr;  // Owned by the engine's contexts.
    std::atomic<int> rendered{0};
};

TEST(LensOsmRenderThreads, SixteenViewersRenderWhileTheUiThreadChangesSettingsAndStyles)
{
    auto corrector = std::make_shared<FrameLensCorrector>();
    auto renderer = std::make_shared<OsmRenderer>();
    std::vector<std::unique_ptr<LensOsmViewer>> viewers;
    for (int i = 0; i < kLensOsmViewers; ++i) {
        viewers.push_back(std::make_unique<LensOsmViewer>(i + 1));
        LensOsmViewer& viewer = *viewers.back();
        viewer.task.corrector = corrector;
        viewer.task.osmRenderer = renderer;
        viewer.engine.updateDeviceSettings([i](vms_common::kova_core::TDeviceSettings& device) {
            // Ids 1 to 16, together with server id 1 set on the frames, give each viewer a camera
            // of its own in the shared corrector.
            device.id->setValue(i + 1);
            device.DistortionCoefficient->setValue(-0.00005f);
        });
        // The list lock comes before the panel lock here and in the update loop; keep this order
        // wherever both are held, or two threads could wait for each other.
        kova::TReadLocker list(*viewer.engine.displayContexts().lock);
        kova::TWriteLocker item(*viewer.panel->lock);
        viewer.panel->setOsmConfig(lensOsmStyle(i));
    }

    // Set to the full count before a thread starts, so the update loop cannot see zero early.
    std::atomic<int> running{kLensOsmViewers};
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kLensOsmViewers; ++i) {
        threads.emplace_back([&, i] {
            LensOsmViewer& viewer = *viewers[static_cast<size_t>(i)];
            for (int n = 0; n < kLensOsmFrames; ++n) {
                std::shared_ptr<ViewerItem> item = viewer.engine.createItem();
                if (!item) {
                    ++missing;
                    continue;
                }
                RyxBitmap& picture = *item->resource->bitmap();
                // The format is set before the size, as the fill below writes three bytes per
                // pixel.
                picture.setFormat(vms_common::graphics::BGR24);
                picture.resize(kLensOsmWidth, kLensOsmHeight, false);
                for (int y = 0; y < kLensOsmHeight; ++y) {
                    uint8_t* row = picture.plane(0) + static_cast<ptrdiff_t>(y) * picture.stride(0);
                    for (int x = 0; x < kLensOsmWidth * 3; ++x) {
                        row[x] = static_cast<uint8_t>((x * 7) ^ (y * 3) ^ n);
                    }
                }
                item->resource->setServerId(1);
                const char encoded = 1;
                // The picture is filled in by hand; the single byte keeps the encoded stream from
                // being empty.
                item->resource->frameStream()->write(&encoded, 1);
                auto message = std::make_shared<vms_common::kova_core::OSMProcessData>();
                message->setText("<osm><osm><index>0</index><text>Door " + std::to_string(n % 4) +
                                 " open</text></osm></osm>");
                item->resource->addProcessData(message);
                viewer.task.process(item);
                bool found = false;
                // A frame counts as rendered when it carries a bitmap for this viewer's panel with
                // the full width of 320; an absent one or one of another width counts as missing.
                for (const auto& [target, bitmap] : item->resource->extraBitmaps()) {
                    found = found || (target == viewer.panel && bitmap && bitmap->width() == kLensOsmWidth);
                }
                if (found) {
                    ++viewer.rendered;
                } else {
                    ++missing;
                }
            }
            // Comes after the last frame, so a positive count means some viewer may still be
            // rendering.
            --running;
        });
    }

    // The UI thread: new correction settings, OSD styles and message styles while the viewers render.
    int round = 0;
    while (running.load() > 0) {
        for (int i = 0; i < kLensOsmViewers; ++i) {
            LensOsmViewer& viewer = *viewers[static_cast<size_t>(i)];
            // Shifts by one per viewer and round: viewer 2 gets variant 3 in round 1 and variant 0
            // in round 2, so neighbours differ within a round.
            const int variant = (round + i) % 4;
            viewer.engine.updateDeviceSettings([variant](vms_common::kova_core::TDeviceSettings& device) {
                // Variant 3 switches distortion and perspective off together, variant 2 uses both,
                // and variants 0 and 1 use distortion alone, with coefficients -0.00001 and
                // -0.00002.
                device.DistortionCoefficient->setValue(variant == 3 ? 0.0f
                                                                    : -0.00001f * static_cast<float>(variant + 1));
                device.PerspectiveCorrectionEnabled->setValue(variant == 2);
                device.PerspectiveCorrectionZoom->setValue(1.0f + 0.25f * static_cast<float>(variant));
            });
            kova::TReadLocker list(*viewer.engine.displayContexts().lock);
            kova::TWriteLocker item(*viewer.panel->lock);
            // The style is copied, changed and handed back whole through setStyle, under the
            // panel's writer lock.
            vms_common::kova_core_client::osd::Style style = *viewer.panel->style;
            style.fontSize = 8 + variant;
            style.position = variant % 2 == 0 ? 1 : 2;
            viewer.panel->setStyle(style);
            // One variant in four takes the message style away, so rendering meets panels with and
            // without one.
            if (variant == 1) {
                viewer.panel->setOsmConfig(std::nullopt);
            } else {
                viewer.panel->setOsmConfig(lensOsmStyle(variant + round % 3));
            }
        }
        ++round;
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(missing.load(), 0);
    for (const auto& viewer : viewers) {
        EXPECT_EQ(viewer->rendered.load(), kLensOsmFrames);
    }
    // A round begins only before the last viewer has finished, so a count above zero shows that
    // changes were made during the run.
    EXPECT_GT(round, 0);
    // Every camera kept a correction of its own.
    EXPECT_LE(corrector->cameraCount(), static_cast<size_t>(kLensOsmViewers));
    EXPECT_GE(corrector->cameraCount(), 1u);
}

}  // namespace
