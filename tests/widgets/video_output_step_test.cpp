// The engine's output step in front of a real video widget: live frames are handed over, so the widget
// paints the very memory the engine rendered into and the engine's bitmap pool gets a buffer back instead
// of allocating; frames that stay with the engine (flashback, the picture of a stopping viewer) are copied.
// And a live clip through the real decode, render and output steps: the widget paints, without a copy, the
// render's conversion of the decoder's own frame, byte for byte the conversion of ffmpeg's decode.
#include "client/widgets/video/video_widget.h"

#include "common/base/threads/thread_locks.h"
#include "common/client_audio/audio_outputs.h"
#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/test_support.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/media/media_test_streams.h"
#include "tests/widgets/widgets_test_support.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

namespace m = vexor::test::media;
using vms_common::graphics::RyxBitmap;
using vms_common::kova_core::PooledBitmap;
using vms_common::kova_core::TProcessItem;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::MediaOutputTask;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;

constexpr int kStepWidth = 64;
constexpr int kStepHeight = 48;

using StepSilence = vexor::fakes::SilentAudioOutput;

QRgb stepPatternPixel(int x, int y, int seed)
{
    return qRgb((x * 3 + seed * 29) & 0xFF, (y * 5 + seed * 7) & 0xFF, (x + y + seed * 13) & 0xFF);
}

void fillStepPattern(RyxBitmap& frame, int seed)
{
    frame.setFormat(vms_common::graphics::BGR24);
    ASSERT_TRUE(frame.resize(kStepWidth, kStepHeight, false));
    for (int y = 0; y < kStepHeight; ++y) {
        for (int x = 0; x < kStepWidth; ++x) {
            const QRgb rgb = stepPatternPixel(x, y, seed);
            frame.setPixel(x, y, qRed(rgb), qGreen(rgb), qBlue(rgb));
        }
    }
}

int stepPatternMismatches(const QImage& image, int seed)
{
    int wrong = 0;
    for (int y = 0; y < kStepHeight; ++y) {
        for (int x = 0; x < kStepWidth; ++x) {
            wrong += (image.pixel(x, y) & 0xFFFFFF) != (stepPatternPixel(x, y, seed) & 0xFFFFFF) ? 1 : 0;
        }
    }
    return wrong;
}

class VideoOutputStepTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    explicit VideoOutputStepTest(int32_t displayType = 1) : engine_("", 0, displayType)
    {
        widget_ = std::make_unique<VideoWidget>();
        widget_->resize(kStepWidth, kStepHeight);
        widget_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
        std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> output = createWinGDIOutput(widget_.get());
        {
            kova::TWriteLocker writer(*engine_.displayContexts().lock);
            panel_ = engine_.displayContexts().add(output, kStepWidth, kStepHeight);
        }
        engine_.updateDeviceSettings(
            [](vms_common::kova_core::TDeviceSettings& device) { device.VideoSmoothing->setValue(false); });
        task_ = std::make_shared<MediaOutputTask>(nullptr, nullptr, false, std::make_unique<StepSilence>());
        task_->audioSwitches = engine_.audioSwitches();
        std::weak_ptr<MediaOutputTask> weak = task_;
        engine_.setStopCallback([weak] {
            if (std::shared_ptr<MediaOutputTask> task = weak.lock()) {
                task->stop();
            }
        });
    }

    // Renders a pattern into a bitmap of the engine's pool, presents it as the chain's last step does and
    // waits for the widget to paint. Returns the bitmap's pixel memory at presentation time; the frame
    // stays in item when given.
    const uint8_t* present(int seed, bool stopRequested = false, std::shared_ptr<ViewerItem>* kept = nullptr)
    {
        std::shared_ptr<ViewerItem> item = engine_.createItem();
        item->resource->setStopRequested(stopRequested);
        PooledBitmap bitmap = TProcessItem::acquireBitmap();
        fillStepPattern(*bitmap, seed);
        const uint8_t* pixels = bitmap->plane(0);
        item->resource->addExtraBitmap(panel_, std::move(bitmap));
        const int before = widget_->framePaintCount();
        task_->process(item);
        EXPECT_TRUE(QTest::qWaitFor([&] { return widget_->framePaintCount() > before; }, 5000));
        if (kept != nullptr) {
            *kept = item;
        }
        return pixels;
    }

    // The memory the widget paints from now.
    const uint8_t* paintedMemory()
    {
        const uint8_t* painted = nullptr;
        widget_->frameSlot().read([&](const RyxBitmap& frame) { painted = frame.plane(0); });
        return painted;
    }

    QImage shown() { return widget_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    DeviceViewerEngine engine_;
    std::unique_ptr<VideoWidget> widget_;
    TDisplayContextItem* panel_ = nullptr;
    std::shared_ptr<MediaOutputTask> task_;
};

TEST_F(VideoOutputStepTest, LiveFramesArePaintedFromTheEnginesMemoryAndBuffersGoRound)
{
    auto& pool = vms_common::kova_core::processBitmapPool();
    size_t createdAfterWarmUp = 0;
    std::set<const uint8_t*> buffers;
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const uint8_t* rendered = present(seed);
        // No copy: the widget paints the memory the engine rendered the frame into.
        EXPECT_EQ(rendered, paintedMemory());
        EXPECT_EQ(0, stepPatternMismatches(shown(), seed));
        if (seed == 4) {
            createdAfterWarmUp = pool.createdCount();
        }
        if (seed > 4) {
            buffers.insert(rendered);
        }
    }
    // Once the widget's three buffers go round, the pool hands out buffers the widget gave back: no new
    // bitmap is made and the engine renders into the same few buffers over and over.
    EXPECT_EQ(createdAfterWarmUp, pool.createdCount());
    EXPECT_LE(buffers.size(), 3u);
    EXPECT_GE(buffers.size(), 2u);
}

class VideoOutputStepKeptTest : public VideoOutputStepTest {
protected:
    VideoOutputStepKeptTest() : VideoOutputStepTest(12) {}
};

// The flashback's frames stay with the engine and may be shown again: the widget gets a copy and the
// engine's bitmap keeps its memory and its picture.
TEST_F(VideoOutputStepKeptTest, FlashbackFramesAreCopied)
{
    std::shared_ptr<ViewerItem> item;
    const uint8_t* rendered = present(5, false, &item);
    EXPECT_NE(rendered, paintedMemory());
    EXPECT_EQ(0, stepPatternMismatches(shown(), 5));
    ASSERT_EQ(item->resource->extraBitmaps().size(), 1u);
    const RyxBitmap& kept = *item->resource->extraBitmaps().front().second;
    EXPECT_EQ(rendered, kept.plane(0));
    EXPECT_EQ(stepPatternPixel(7, 9, 5) & 0xFFFFFF, kept.pixel(7, 9) & 0xFFFFFF);
}

// The picture of a viewer that is stopping stays too.
TEST_F(VideoOutputStepTest, PictureOfAStoppingViewerIsCopied)
{
    present(1);
    std::shared_ptr<ViewerItem> item;
    const uint8_t* rendered = present(6, true, &item);
    EXPECT_NE(rendered, paintedMemory());
    EXPECT_EQ(0, stepPatternMismatches(shown(), 6));
    ASSERT_EQ(item->resource->extraBitmaps().size(), 1u);
    EXPECT_EQ(rendered, item->resource->extraBitmaps().front().second->plane(0));
}

}  // namespace

namespace {

using vms_common::graphics::YUV420P;

// A tight YUV420P picture (ffmpeg's raw output) into a bitmap of its own.
void stepChainYuv(const std::string& tight, size_t offset, int width, int height, RyxBitmap& picture)
{
    picture.setFormat(YUV420P);
    EXPECT_TRUE(picture.resize(width, height, false));
    const int widths[3] = {width, (width + 1) / 2, (width + 1) / 2};
    const int rows[3] = {height, (height + 1) / 2, (height + 1) / 2};
    size_t at = offset;
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < rows[plane]; ++row) {
            std::memcpy(picture.plane(plane) + static_cast<ptrdiff_t>(row) * picture.stride(plane), tight.data() + at,
                        static_cast<size_t>(widths[plane]));
            at += static_cast<size_t>(widths[plane]);
        }
    }
}

// A live H.264 clip through the real decode, render and output steps into a real video widget. The decoded
// picture is the decoder's own frame (held, not copied); the render converts it straight into the bitmap
// the widget then paints (the same memory: nothing is copied between the decoder's frame and the widget's
// frame slot); and that bitmap is, byte for byte, the bilinear conversion of ffmpeg's own decode.
TEST(VideoOutputStepChain_parser, LiveFramesReachTheWidgetAsConvertedFromTheDecodersFrameWithoutACopy)
{
    widgets_test::WithApp app;
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string clip =
        m::ffmpegFile(ffmpeg, "stepchain640.h264",
                      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-frames:v", "12", "-c:v", "libx264",
                       "-preset", "veryfast", "-g", "6", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    ASSERT_FALSE(clip.empty());
    const std::string reference = m::ffmpegRawYuv(ffmpeg, clip);
    const m::Frames frames = m::splitH264(vexor::test::readFile(clip));
    ASSERT_EQ(frames.size(), 12u);
    const size_t yuvBytes = 640 * 360 * 3 / 2;
    ASSERT_EQ(reference.size(), frames.size() * yuvBytes);

    VideoWidget widget;
    widget.resize(320, 180);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    const QSize pixels = widget.pixelSize();
    DeviceViewerEngine engine("", 0, 1);
    TDisplayContextItem* panel = nullptr;
    {
        std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> output = createWinGDIOutput(&widget);
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        panel = engine.displayContexts().add(output, pixels.width(), pixels.height());
    }
    ASSERT_NE(panel, nullptr);
    // The picture alone, without the on-screen bar; the drawing hook notes where the render put it.
    panel->viewerFlags &= ~8;
    const uint8_t* converted = nullptr;
    panel->drawCallback = [&converted](TDisplayContextItem*, RyxBitmap* picture) { converted = picture->plane(0); };
    vms_common::kova_core_client::DecodeTask decode(nullptr);
    vms_common::kova_core_client::DisplayTask display(nullptr, nullptr, nullptr);
    auto present = std::make_shared<MediaOutputTask>(nullptr, nullptr, false, std::make_unique<StepSilence>());
    engine.setStopCallback([weak = std::weak_ptr<MediaOutputTask>(present)] {
        if (std::shared_ptr<MediaOutputTask> task = weak.lock()) {
            task->stop();
        }
    });

    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        std::shared_ptr<ViewerItem> item = engine.createItem();
        ASSERT_TRUE(item);
        item->resource->setFrameData(*frames[i]);
        decode.process(item);
        ASSERT_EQ(item->resource->decodeResult(), 0);
        EXPECT_TRUE(item->resource->bitmap()->holdsPlanes()) << "the decoded picture is a copy";
        converted = nullptr;
        display.process(item);
        ASSERT_NE(converted, nullptr);
        const int before = widget.framePaintCount();
        present->process(item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget.framePaintCount() > before; }, 10000));

        RyxBitmap source;
        stepChainYuv(reference, i * yuvBytes, 640, 360, source);
        RyxBitmap expected;
        ASSERT_TRUE(expected.resize(pixels.width(), pixels.height(), false));
        const uint8_t* planes[3] = {source.plane(0), source.plane(1), source.plane(2)};
        const int strides[3] = {source.stride(0), source.stride(1), source.stride(2)};
        vms_common::graphics::ScaleContextHolder scaler(vms_common::graphics::scaleWithCrop(
            nullptr, planes, strides, 640, 360, 0, 0, 640, 360, expected.plane(0), pixels.width(), pixels.height(),
            expected.stride(0), vms_common::graphics::Bilinear));
        ASSERT_TRUE(scaler);
        int wrongRows = 0;
        const bool painted = widget.frameSlot().read([&](const RyxBitmap& frame) {
            EXPECT_EQ(frame.plane(0), converted) << "the widget paints a copy of the render's bitmap";
            ASSERT_EQ(frame.width(), pixels.width());
            ASSERT_EQ(frame.height(), pixels.height());
            for (int row = 0; row < frame.height(); ++row) {
                wrongRows += std::memcmp(frame.plane(0) + static_cast<ptrdiff_t>(row) * frame.stride(0),
                                         expected.plane(0) + static_cast<ptrdiff_t>(row) * expected.stride(0),
                                         static_cast<size_t>(frame.width()) * 3) != 0
                                 ? 1
                                 : 0;
            }
        });
        EXPECT_TRUE(painted);
        EXPECT_EQ(wrongRows, 0) << "rows that differ from the conversion of ffmpeg's decode";
    }
}

}  // namespace
