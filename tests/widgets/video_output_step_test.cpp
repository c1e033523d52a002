// The engine's output step in front of a real video widget: live frames are handed over, so the widget
// paints the very memory the engine rendered into and the engine's bitmap pool gets a buffer back instead
// of allocating; frames that stay with the engine (flashback, the picture of a stopping viewer) are copied.
#include "client/widgets/video/video_widget.h"

#include "common/base/threads/thread_locks.h"
#include "common/client_audio/audio_outputs.h"
#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/devices/device_settings.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/widgets/widgets_test_support.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

namespace {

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
