// The render step's pixels and geometry: letterboxing, the fill zoom of fit mode 1, the pan kept inside
// the picture, the pan following a change of the decode reduction, the panorama band, and a frame that
// needs a privacy mask it has not got.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/lens_corrector.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_engine/reported_ptz_position.h"
#include "common/model/devices/device_settings.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::DisplayTask;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;

// Identifies a panel's output by window number alone: two separate handle objects with the same
// number are equal, so equality doesn't depend on which object is asked.
class DisplayTestHandle : public IBitmapOutputHandle {
public:
    explicit DisplayTestHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        // A null pointer or a handle of another class becomes null here, so the comparison answers
        // false instead of reading a window number that isn't there.
        auto* handle = dynamic_cast<const DisplayTestHandle*>(other);
        return handle != nullptr && handle->window == window;
    }
    int window;
};

// An output that draws nowhere. The tests read the bitmap that the render leaves on the frame, so
// no real window is needed. The handle it gives out is a member, so that pointer is good only
// while the output lives.
class DisplayTestOutput : public IBitmapOutput {
public:
    explicit DisplayTestOutput(int window) : handle_(window) {}
    void draw(const RyxBitmap&) override {}
    const IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    DisplayTestHandle handle_;
};

// Matches the red, green, blue arguments given to setPixel in frame(): 0x30, 0xC0 and 0x40 read
// back from pixel() as 0x30C040.
constexpr uint32_t displayTestColour = 0x30C040;  // 0xRRGGBB

class DisplayTaskTest : public ::testing::Test {
protected:
    // Adds a panel to the fixture's engine and returns a reference into the engine's own list, so
    // tests can change pan, zoom or flags before processing. Raising windows_ first gives each
    // panel its own handle, starting at window 1.
    TDisplayContextItem& addPanel(int32_t width, int32_t height)
    {
        std::unique_ptr<IBitmapOutput> output = std::make_unique<DisplayTestOutput>(++windows_);
        // Held until the return, so both the change of the list and the change of the flags happen
        // under the list's writer lock.
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        TDisplayContextItem& panel = *engine.displayContexts().add(output, width, height);
        // The geometry is checked on the picture alone; the on-screen bar has tests of its own.
        panel.viewerFlags &= ~8;
        return panel;
    }

    // A frame whose decoded picture is a plain BGR24 area of the colour (an encoded byte marks it as
    // holding a picture).
    std::shared_ptr<ViewerItem> frame(int32_t width, int32_t height, int32_t divisor = 1)
    {
        std::shared_ptr<ViewerItem> item = engine.createItem();
        RyxBitmap& picture = *item->resource->bitmap();
        picture.setFormat(vms_common::graphics::BGR24);
        picture.resize(width, height, false);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                picture.setPixel(x, y, 0x30, 0xC0, 0x40);
            }
        }
        // Width and height are already the reduced ones; the divisor just tells by how much. A
        // 1280 x 960 picture at divisor 1 and a 320 x 240 one at divisor 4 cover the same scene.
        item->resource->setScaleDivisor(divisor);
        const char encoded = 1;
        item->resource->frameStream()->write(&encoded, 1);
        return item;
    }

    // The bitmap the render left for the context, or null.
    const RyxBitmap* rendered(const ViewerItem& item, const TDisplayContextItem& context)
    {
        // Looks the context up by its address, so it must be the very object in the engine's list.
        // The pointer returned belongs to the item and must not outlive it. Tests take null to
        // mean that the panel was skipped.
        for (const auto& [target, bitmap] : item.resource->extraBitmaps()) {
            if (target == &context) {
                return bitmap.get();
            }
        }
        return nullptr;
    }

    // The third argument sets the kind of viewer. The PTZ test uses this engine, made with 1, as
    // the live view and makes a second one with 2 for the recorded view.
    DeviceViewerEngine engine{"", 0, 1};
    // Called directly rather than through a chain, so the results are there when process returns.
    // Its sourceRect and picture are working state that a later process call can overwrite; tests
    // read them straight after the call they check.
    DisplayTask task{nullptr, nullptr, nullptr};

private:
    int windows_ = 0;
};

TEST_F(DisplayTaskTest, FourThreeIntoSixteenNineGetsBlackBars)
{
    // The smaller ratio wins: 1280 / 640 is 2 and 720 / 480 is 1.5, so the scale is 1.5 and the
    // picture is 960 wide. The 320 columns left are split into bars of 160, which puts the picture
    // at columns 160 to 1119.
    TDisplayContextItem& panel = addPanel(1280, 720);
    std::shared_ptr<ViewerItem> item = frame(640, 480);
    task.process(item);
    const RyxBitmap* output = rendered(*item, panel);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->width(), 1280);
    EXPECT_EQ(output->height(), 720);
    EXPECT_EQ(panel.pictureLeft, 160);
    EXPECT_EQ(panel.pictureTop, 0);
    // The right edge is one past the picture: column 1119 still has the colour and column 1120 is
    // already black.
    EXPECT_EQ(panel.pictureRight, 1120);
    EXPECT_EQ(panel.pictureBottom, 720);
    EXPECT_DOUBLE_EQ(panel.visibleWidth, 640);
    EXPECT_DOUBLE_EQ(panel.outputScale, 1.5);
    // Top, middle and bottom rows, with columns on both sides of each edge (159 and 160, 1119 and
    // 1120), so a bar that is one pixel too wide or too narrow shows up.
    for (int32_t y : {0, 360, 719}) {
        EXPECT_EQ(output->pixel(0, y), 0u);
        EXPECT_EQ(output->pixel(159, y), 0u);
        EXPECT_EQ(output->pixel(1120, y), 0u);
        EXPECT_EQ(output->pixel(1279, y), 0u);
        EXPECT_EQ(output->pixel(160, y), displayTestColour);
        EXPECT_EQ(output->pixel(1119, y), displayTestColour);
    }
    EXPECT_EQ(task.sourceRect.right, 640);
    // The task's own picture holds the scaled image without the bars: 640 * 1.5 = 960, not the
    // panel's 1280.
    EXPECT_EQ(task.picture.width(), 960);
}

// A live stream's pictures into one panel: each is scaled by the panel's one scaler context, kept from
// picture to picture (a mark set on it stays), and made again only when the panel's size changes.
TEST_F(DisplayTaskTest, APanelKeepsItsScalerUntilItsSizeChanges)
{
    // Makes a new item for each picture, so a scaler that lasts can't come from the frame.
    // frame(1, 1) supplies the mark of an encoded picture; the bitmap is then turned into YUV420P
    // at 1920 x 1080, which has to be both converted and scaled.
    auto yuvFrame = [this] {
        std::shared_ptr<ViewerItem> item = frame(1, 1);
        RyxBitmap& picture = *item->resource->bitmap();
        picture.setFormat(vms_common::graphics::YUV420P);
        EXPECT_TRUE(picture.resize(1920, 1080, false));
        picture.clear();
        return item;
    };
    // Reads an option from the panel's scaler. The expectation inside is an EXPECT because gtest's
    // ASSERT macros return without a value and so can't be used in a lambda that returns one.
    auto optionOf = [](const TDisplayContextItem& panel, const char* name) {
        int64_t value = -1;
        EXPECT_GE(av_opt_get_int(panel.scaler.get(), name, 0, &value), 0) << name;
        return value;
    };
    TDisplayContextItem& panel = addPanel(1280, 720);
    task.process(yuvFrame());
    ASSERT_TRUE(panel.scaler);
    // 1920 x 1080 and 1280 x 720 have the same shape, so there are no bars and the scaler's target
    // is the whole panel. The later 960 x 540 keeps that shape too.
    EXPECT_EQ(optionOf(panel, "dstw"), 1280);
    EXPECT_EQ(optionOf(panel, "dsth"), 720);
    // A mark that libswscale reads only when it makes a context, and never carries over to a new one.
    ASSERT_GE(av_opt_set_int(panel.scaler.get(), "alphablend", 1, 0), 0);
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<ViewerItem> item = yuvFrame();
        task.process(item);
        ASSERT_NE(rendered(*item, panel), nullptr);
        ASSERT_TRUE(panel.scaler);
        EXPECT_EQ(optionOf(panel, "alphablend"), 1) << "picture " << i;
    }
    {
        // The size is written under the panel's own lock. The block ends before the next process
        // call, so this thread doesn't still hold the lock while it renders.
        kova::TWriteLocker writer(*panel.lock);
        panel.width = 960;
        panel.height = 540;
    }
    task.process(yuvFrame());
    ASSERT_TRUE(panel.scaler);
    EXPECT_EQ(optionOf(panel, "dstw"), 960);
    EXPECT_EQ(optionOf(panel, "dsth"), 540);
    // The new size alone could come from changing the old context. The lost mark shows that a new
    // one was made.
    EXPECT_NE(optionOf(panel, "alphablend"), 1);
}

TEST_F(DisplayTaskTest, FitModeOneFillsTheOutputAndClampsThePan)
{
    TDisplayContextItem& panel = addPanel(1280, 720);
    // The fitted picture is 960 x 720 at scale 1.5. Filling the width takes a further 1280 / 960 =
    // 1.333, a total scale of 2, so the picture is 1280 x 960 and its height runs over the panel.
    panel.fitMode = 1;
    panel.panX = 50;
    panel.panY = 1000;
    std::shared_ptr<ViewerItem> item = frame(640, 480);
    task.process(item);
    EXPECT_NEAR(panel.fillZoom, 1280.0 / 960.0, 1e-9);
    EXPECT_NEAR(panel.zoom, panel.fillZoom, 1e-9);
    // Fitted 960 wide, zoomed to 1280: the width fits, so no pan across; 960 high shown 720 of it.
    EXPECT_DOUBLE_EQ(panel.panX, 0);
    EXPECT_NEAR(panel.visibleHeight, 360, 1e-9);
    // The pan is in source pixels and may go no further than the picture less its visible part:
    // 480 - 720 / 2 = 120, so the 1000 asked for becomes 120. Across, 640 - 1280 / 2 leaves 0, so
    // the 50 is dropped.
    EXPECT_NEAR(panel.panY, 120, 1e-9);
    const RyxBitmap* output = rendered(*item, panel);
    ASSERT_NE(output, nullptr);
    // Letterbox bars would reach the corners first, so four coloured corners show that the output
    // is filled.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1279, 0}, std::pair{0, 719}, std::pair{1279, 719}}) {
        EXPECT_EQ(output->pixel(x, y), displayTestColour) << x << "," << y;
    }
}

TEST_F(DisplayTaskTest, PanBeyondTheEdgeIsClampedAndNaNStartsAtTheOrigin)
{
    TDisplayContextItem& panel = addPanel(1280, 720);
    // Zoom multiplies the fitted scale: 1.5 * 2 = 3. The panel then shows 1280 / 3 = 426.67 source
    // columns, which leaves room to pan 640 - 426.67 = 213.33, and 5000 is cut to that.
    panel.zoom = 2;
    panel.panX = 5000;
    // NaN compares false with every number, so a plain minimum and maximum clamp can let it
    // through. It has to be caught on its own and end as 0.
    panel.panY = std::nan("");
    task.process(frame(640, 480));
    // Shown 1920 x 1440: 426.67 x 240 source pixels visible.
    EXPECT_NEAR(panel.visibleWidth, 1280.0 * 640.0 / 1920.0, 1e-9);
    EXPECT_NEAR(panel.panX, 640.0 - 1280.0 * 640.0 / 1920.0, 1e-9);
    EXPECT_DOUBLE_EQ(panel.panY, 0);
    EXPECT_EQ(panel.pictureLeft, 0);
}

// The same region stays in view when the picture arrives at another reduction.
TEST_F(DisplayTaskTest, DivisorChangeRescalesThePan)
{
    TDisplayContextItem& panel = addPanel(320, 240);
    // At zoom 4 the scale is 320 / 1280 * 4 = 1, so 320 x 240 source pixels are visible and the
    // pan may reach 960 and 720. 400 and 300 lie inside, so what changes later is the rescaling
    // and not the clamp.
    panel.zoom = 4;
    panel.panX = 400;
    panel.panY = 300;
    task.process(frame(1280, 960, 1));
    ASSERT_NEAR(panel.panX, 400, 1e-9);
    task.process(frame(320, 240, 4));
    EXPECT_EQ(panel.scaleDivisor, 4);
    // The pan is multiplied by the old divisor over the new one: 400 * 1 / 4 = 100 and 300 * 1 / 4
    // = 75. Going on to divisor 2 gives 100 * 4 / 2 = 200. The panel must remember the divisor of
    // its last picture for this to work.
    EXPECT_NEAR(panel.panX, 100, 1e-9);
    EXPECT_NEAR(panel.panY, 75, 1e-9);
    task.process(frame(640, 480, 2));
    EXPECT_NEAR(panel.panX, 200, 1e-9);
}

TEST_F(DisplayTaskTest, PanoramaBandIsOneFifthOfTheWidthCentred)
{
    DeviceViewerEngine panoramaEngine("", 0, DisplayTask::dewarpingPanelType);
    panoramaEngine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
        device.DewarpingEnabled->setValue(true);
        device.DewarpingAlgorithm->setText("Ryx");
    });
    std::unique_ptr<IBitmapOutput> output = std::make_unique<DisplayTestOutput>(1);
    TDisplayContextItem* panel = nullptr;
    {
        kova::TWriteLocker writer(*panoramaEngine.displayContexts().lock);
        panel = panoramaEngine.displayContexts().add(output, 800, 600);
    }
    // The panel's own dewarpType picks the view within a dewarping viewer;
    // OtherDewarpingViewDrawsNothing gives another text here and gets an empty bitmap.
    panel->dewarpType = "Panorama";
    std::shared_ptr<ViewerItem> item = panoramaEngine.createItem();
    RyxBitmap& picture = *item->resource->bitmap();
    picture.setFormat(vms_common::graphics::BGR24);
    picture.resize(640, 640, false);
    for (int32_t y = 0; y < 640; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            picture.setPixel(x, y, 200, 200, 200);
        }
    }
    const char encoded = 1;
    item->resource->frameStream()->write(&encoded, 1);
    task.process(item);

    // The band is 800 / 5 = 160 rows high and starts at (600 - 160) / 2 = 220, so rows 220 to 379
    // belong to it and 380 is one past.
    EXPECT_EQ(panel->pictureTop, 220);
    EXPECT_EQ(panel->pictureBottom, 380);
    // This is the panel's last column, whereas the letterboxed picture's right edge is one past
    // its last column. Code that works out a width from these fields must allow for both.
    EXPECT_EQ(panel->pictureRight, 799);
    EXPECT_EQ(task.picture.height(), 160);
    const RyxBitmap* shown = rendered(*item, *panel);
    ASSERT_NE(shown, nullptr);
    int lit = 0;
    for (int32_t y = 0; y < 600; ++y) {
        const bool inBand = y >= 220 && y < 380;
        // Every seventh column is enough: 115 samples a row over 160 rows make 18400 in the band.
        // The count asks for just over 1000 of them to be lit, since a dewarped view may leave
        // parts black. Outside the band a single lit sample ends the test.
        for (int32_t x = 0; x < 800; x += 7) {
            if (!inBand) {
                ASSERT_EQ(shown->pixel(x, y), 0u) << x << "," << y;
            } else if (shown->pixel(x, y) != 0) {
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 1000);
}

// A live dewarped view looks where the camera's reported PTZ position points (not where its panel was left),
// with the vertical angle clamped to the view's limits, and the panel keeps the view as drawn; a recorded
// view keeps its panel's own angles.
TEST_F(DisplayTaskTest, LiveDewarpedViewTakesTheReportedPtzPositionAndKeepsItClamped)
{
    vms_common::kova_core_client::ReportedPtzPosition reported;
    reported.store({30.0F, 1.0e6F, 2.0F});
    DeviceViewerEngine recorded("", 0, 2);
    // Both viewers get the same settings and the same reported position, so any difference in the
    // result comes from the kind of viewer.
    for (DeviceViewerEngine* viewer : {&engine, &recorded}) {
        viewer->updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
            device.DewarpingEnabled->setValue(true);
            device.DewarpingAlgorithm->setText("Ryx");
            device.DewarpingLocation->setText("Floor");
        });
        viewer->processFactory().setPtzPosition(&reported);
    }
    TDisplayContextItem& live = addPanel(320, 240);
    // Set apart from the reported 30 and 2, so the values read back after the render tell which
    // source was used.
    live.panX = -5;
    live.panY = 7;
    live.zoom = 1;
    std::shared_ptr<ViewerItem> item = frame(640, 640);
    // The item carries a pointer to the reported position, not a copy, so the object must still
    // exist when the frame is processed.
    ASSERT_EQ(item->resource->ptzPosition(), &reported);
    task.process(item);
    EXPECT_DOUBLE_EQ(live.panX, 30.0);
    EXPECT_LT(live.panY, 1.0e6);
    EXPECT_DOUBLE_EQ(live.zoom, 2.0);
    // For a dewarped view sourceRect carries the viewing angles rather than pixels: left is the
    // pan and top the vertical angle, both cut to whole numbers. The top is compared with the
    // panel's clamped angle, not with the reported 1.0e6.
    EXPECT_EQ(task.sourceRect.left, 30);
    EXPECT_EQ(task.sourceRect.top, static_cast<int32_t>(live.panY));

    std::unique_ptr<IBitmapOutput> output = std::make_unique<DisplayTestOutput>(99);
    TDisplayContextItem* panel = nullptr;
    {
        kova::TWriteLocker writer(*recorded.displayContexts().lock);
        panel = recorded.displayContexts().add(output, 320, 240);
    }
    panel->panX = -5;
    panel->panY = 7;
    // The pixels are left unset because only the angles are checked for this view.
    std::shared_ptr<ViewerItem> picture = recorded.createItem();
    picture->resource->bitmap()->setFormat(vms_common::graphics::BGR24);
    picture->resource->bitmap()->resize(640, 640, false);
    const char encoded = 1;
    picture->resource->frameStream()->write(&encoded, 1);
    task.process(picture);
    EXPECT_DOUBLE_EQ(panel->panX, -5.0);
    EXPECT_EQ(task.sourceRect.left, -5);
    EXPECT_EQ(task.sourceRect.top, 7);
}

TEST_F(DisplayTaskTest, OtherDewarpingViewDrawsNothing)
{
    DeviceViewerEngine panoramaEngine("", 0, DisplayTask::dewarpingPanelType);
    panoramaEngine.updateDeviceSettings(
        [](vms_common::kova_core::TDeviceSettings& device) { device.DewarpingEnabled->setValue(true); });
    std::unique_ptr<IBitmapOutput> output = std::make_unique<DisplayTestOutput>(1);
    TDisplayContextItem* panel = nullptr;
    {
        kova::TWriteLocker writer(*panoramaEngine.displayContexts().lock);
        panel = panoramaEngine.displayContexts().add(output, 320, 240);
    }
    panel->dewarpType = "Quad";
    std::shared_ptr<ViewerItem> item = panoramaEngine.createItem();
    item->resource->bitmap()->resize(64, 64, false);
    task.process(item);
    const RyxBitmap* shown = rendered(*item, *panel);
    // A view that isn't drawn still leaves an entry for the panel, with a bitmap of width 0. A
    // skipped panel has no entry at all, so callers have to tell null from empty.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width(), 0);
}

// Never shown unmasked: a frame marked as needing the mask keeps the panel's previous picture until the
// mask data arrives; panels that do not blur are served.
TEST_F(DisplayTaskTest, FrameNeedingAMaskItHasNotGotIsNotRendered)
{
    TDisplayContextItem& blurring = addPanel(320, 240);
    TDisplayContextItem& plain = addPanel(320, 240);
    // 63 & ~32 is 31: bit 32, which asks for the blur, is off and the lower five are on. That also
    // turns bit 8 back on, which addPanel had cleared; it doesn't matter here, as no pixels are
    // compared.
    plain.viewerFlags = 63 & ~32;
    std::shared_ptr<ViewerItem> item = frame(320, 240);
    item->resource->frameStream()->setBlurRequired(true);
    task.process(item);
    // Both panels are served from one process call, so the missing mask must hold back just this
    // panel and not end the step for the whole frame.
    EXPECT_EQ(rendered(*item, blurring), nullptr);
    EXPECT_NE(rendered(*item, plain), nullptr);
}

TEST_F(DisplayTaskTest, OtherStreamsAndDisplayFlagZeroAreSkipped)
{
    TDisplayContextItem& panel = addPanel(320, 240);
    panel.streamIndex = 1;
    std::shared_ptr<ViewerItem> item = frame(320, 240);
    // The second number is the stream, compared with the panel's streamIndex: 0 against 1 is
    // skipped. The steps below change one condition at a time on the same item, and the last
    // render shows that nothing else was holding it back.
    item->resource->setStreamRecord(vms_common::kova_core_client::StreamRecord{0, 0});
    task.process(item);
    EXPECT_EQ(rendered(*item, panel), nullptr);
    item->resource->setStreamRecord(vms_common::kova_core_client::StreamRecord{0, 1});
    item->resource->setDisplayFlag(0);
    task.process(item);
    EXPECT_EQ(rendered(*item, panel), nullptr);
    item->resource->setDisplayFlag(1);
    task.process(item);
    EXPECT_NE(rendered(*item, panel), nullptr);
}

}  // namespace

namespace {

// Records what the render step hands its lens corrector and marks the picture's first pixel.
class DisplayTestCorrector : public vms_common::kova_core_client::LensCorrector {
public:
    void correct(RyxBitmap& picture, const vms_common::kova_core_client::LensCorrectionSettings& given) override
    {
        ++calls;
        settings = given;
        pictureSize = {picture.width(), picture.height()};
        // Turns the first pixel red, so that a test can see in the output whether the corrected
        // picture is the one shown.
        picture.setPixel(0, 0, 0xFF, 0, 0);
    }
    int calls = 0;
    vms_common::kova_core_client::LensCorrectionSettings settings;
    std::pair<int, int> pictureSize;
};

}  // namespace

// The corrector is asked only for a camera with a barrel distortion or perspective correction on, with all
// of the camera's settings, and corrects the shown picture itself (the output shows the change).
TEST_F(DisplayTaskTest, LensCorrectionRunsOnlyWhenTheCameraAsksForIt)
{
    auto corrector = std::make_shared<DisplayTestCorrector>();
    task.corrector = corrector;
    // Panel and picture have the same size, so the scale is 1 and the red mark at 0, 0 reaches the
    // output's 0, 0 without being mixed with its neighbours.
    TDisplayContextItem& panel = addPanel(640, 360);
    task.process(frame(640, 360));
    EXPECT_EQ(corrector->calls, 0) << "coefficient 0, perspective off";

    engine.setServerId(77);
    engine.updateDeviceSettings(
        [](vms_common::kova_core::TDeviceSettings& device) { device.DistortionCoefficient->setValue(-0.00005f); });
    std::shared_ptr<ViewerItem> barrel = frame(640, 360);
    task.process(barrel);
    ASSERT_EQ(corrector->calls, 1);
    EXPECT_EQ(corrector->settings.serverId, 77u) << "the corrector keeps its maps per camera";
    EXPECT_FLOAT_EQ(corrector->settings.distortionCoefficient, -0.00005f);
    EXPECT_FALSE(corrector->settings.perspectiveEnabled);
    EXPECT_EQ(corrector->pictureSize, std::make_pair(640, 360));
    const RyxBitmap* shown = rendered(*barrel, panel);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pixel(0, 0), 0xFF0000u);

    engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
        device.DistortionCoefficient->setValue(0.0f);
        device.PerspectiveCorrectionEnabled->setValue(true);
        device.PerspectiveCorrectionX1->setValue(0.2f);
        device.PerspectiveCorrectionY1->setValue(0.3f);
        device.PerspectiveCorrectionX4->setValue(0.7f);
        device.PerspectiveCorrectionY4->setValue(0.8f);
        device.PerspectiveCorrectionZoom->setValue(1.5f);
        device.PerspectiveCorrectionFrameWidth->setValue(640);
        device.PerspectiveCorrectionFrameHeight->setValue(360);
    });
    task.process(frame(640, 360));
    ASSERT_EQ(corrector->calls, 2);
    EXPECT_TRUE(corrector->settings.perspectiveEnabled);
    // The settings count corners from 1 and the arrays from 0, so X1 and Y1 land at index 0 and X4
    // and Y4 at index 3.
    EXPECT_FLOAT_EQ(corrector->settings.cornerX[0], 0.2f);
    EXPECT_FLOAT_EQ(corrector->settings.cornerY[0], 0.3f);
    EXPECT_FLOAT_EQ(corrector->settings.cornerX[3], 0.7f);
    EXPECT_FLOAT_EQ(corrector->settings.cornerY[3], 0.8f);
    EXPECT_FLOAT_EQ(corrector->settings.zoom, 1.5f);
    EXPECT_FLOAT_EQ(corrector->settings.frameWidth, 640);
    EXPECT_FLOAT_EQ(corrector->settings.frameHeight, 360);

    // A camera without a corrector given to the chain: nothing is corrected.
    task.corrector.reset();
    // Perspective is still on, so the settings ask for a correction and the empty pointer is what
    // prevents it. The test's own shared pointer keeps the corrector alive for reading its count.
    task.process(frame(640, 360));
    EXPECT_EQ(corrector->calls, 2);
}
