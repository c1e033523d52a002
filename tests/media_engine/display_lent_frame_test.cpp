// The render step into memory a window lends (IBitmapOutput::lendFrame): a 32-bit picture is scaled and its
// bar drawn there, pixel for pixel what the step renders into its own bitmap; a 24-bit render never asks; an
// output that lends nothing keeps today's path; and a lent frame that is never presented goes back to its
// output with the frame's bitmaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/process_factory_viewer.h"

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::DisplayTask;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;
using vms_common::kova_core_types::ILentFrame;

class LentTestHandle : public IBitmapOutputHandle {
public:
    explicit LentTestHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        auto* handle = dynamic_cast<const LentTestHandle*>(other);
        return handle != nullptr && handle->window == window;
    }
    int window;
};

// Lends one buffer of its own at a time (filled with a colour no render leaves, so an unwritten pixel shows).
class LendingOutput : public IBitmapOutput {
public:
    class Frame : public ILentFrame {
    public:
        Frame(LendingOutput& owner, int width, int height)
            : owner_(owner), memory_(size_t(width) * size_t(height) * 4, 0x5A),
              bitmap_(memory_.data(), width, height, width * 4, vms_common::graphics::RGB32)
        {
            owner_.lent = true;
        }
        ~Frame() override { owner_.lent = false; }
        RyxBitmap& bitmap() override { return bitmap_; }

    private:
        LendingOutput& owner_;
        std::vector<uint8_t> memory_;
        RyxBitmap bitmap_;
    };

    LendingOutput(int window, bool lends) : lends_(lends), handle_(window) {}
    void draw(const RyxBitmap&) override { ++draws; }
    void handOver(RyxBitmap&) override { ++handOvers; }
    std::unique_ptr<ILentFrame> lendFrame(int32_t width, int32_t height) override
    {
        ++lendRequests;
        if (!lends_ || lent) {
            return nullptr;
        }
        return std::make_unique<Frame>(*this, width, height);
    }
    const IBitmapOutputHandle* handle() const override { return &handle_; }

    int lendRequests = 0;
    int draws = 0;
    int handOvers = 0;
    bool lent = false;

private:
    bool lends_;
    LentTestHandle handle_;
};

class DisplayLentFrameTest : public ::testing::Test {
protected:
    // A panel of 160 x 90 with the on-screen bar; its output is kept for the checks.
    TDisplayContextItem& addPanel(bool lends, LendingOutput** output)
    {
        auto made = std::make_unique<LendingOutput>(++windows_, lends);
        *output = made.get();
        std::unique_ptr<IBitmapOutput> given = std::move(made);
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        return *engine.displayContexts().add(given, 160, 90);
    }

    // A frame whose decoded picture is a 64 x 36 BGR24 pattern.
    std::shared_ptr<ViewerItem> patternFrame()
    {
        std::shared_ptr<ViewerItem> item = engine.createItem();
        RyxBitmap& picture = *item->resource->bitmap();
        picture.setFormat(vms_common::graphics::BGR24);
        EXPECT_TRUE(picture.resize(64, 36, false));
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 64; ++x) {
                picture.setPixel(x, y, uint8_t(x * 4), uint8_t(y * 7), uint8_t((x * y) & 0xFF));
            }
        }
        const char encoded = 1;
        item->resource->frameStream()->write(&encoded, 1);
        return item;
    }

    const RyxBitmap* rendered(const ViewerItem& item, const TDisplayContextItem& context)
    {
        for (const auto& [target, bitmap] : item.resource->extraBitmaps()) {
            if (target == &context) {
                return bitmap.get();
            }
        }
        return nullptr;
    }

    DeviceViewerEngine engine{"", 0, 1};
    DisplayTask task{nullptr, nullptr, nullptr};

private:
    int windows_ = 0;
};

TEST_F(DisplayLentFrameTest, AThirtyTwoBitPictureIsRenderedIntoTheLentMemoryAsIntoItsOwnBitmap)
{
    LendingOutput* own = nullptr;
    LendingOutput* lending = nullptr;
    TDisplayContextItem& ownPanel = addPanel(false, &own);
    TDisplayContextItem& lentPanel = addPanel(true, &lending);
    std::shared_ptr<ViewerItem> item = patternFrame();
    task.process(item);

    const RyxBitmap* expected = rendered(*item, ownPanel);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(expected->format(), vms_common::graphics::RGB32);
    ASSERT_EQ(expected->width(), 160);
    ILentFrame* lent = item->resource->lentFrame(&lentPanel);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(item->resource->lentFrame(&ownPanel), nullptr);
    const RyxBitmap& shown = lent->bitmap();
    ASSERT_EQ(shown.width(), expected->width());
    ASSERT_EQ(shown.height(), expected->height());
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            wrong += shown.pixel(x, y) != expected->pixel(x, y);
            wrong += shown.plane(0)[int64_t(y) * shown.stride(0) + x * 4 + 3] != 0xFF;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The frame's own bitmap of that panel holds nothing: the lent frame stands for it.
    const RyxBitmap* unused = rendered(*item, lentPanel);
    ASSERT_NE(unused, nullptr);
    EXPECT_EQ(unused->width(), 0);

    EXPECT_TRUE(lending->lent);
    item->resource->releaseExtraBitmaps();
    EXPECT_FALSE(lending->lent) << "a lent frame never presented goes back with the frame's bitmaps";
}

TEST_F(DisplayLentFrameTest, ATwentyFourBitRenderAsksForNoMemory)
{
    LendingOutput* lending = nullptr;
    TDisplayContextItem& panel = addPanel(true, &lending);
    // A drawing callback takes the render onto the 24-bit path every overlay draws on.
    panel.drawCallback = [](TDisplayContextItem*, RyxBitmap*) {};
    std::shared_ptr<ViewerItem> item = patternFrame();
    task.process(item);
    EXPECT_EQ(lending->lendRequests, 0);
    EXPECT_EQ(item->resource->lentFrame(&panel), nullptr);
    const RyxBitmap* own = rendered(*item, panel);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->format(), vms_common::graphics::BGR24);
    EXPECT_EQ(own->width(), 160);
}

TEST_F(DisplayLentFrameTest, WhileTheOutputLendsNothingThePictureGoesIntoTheFramesBitmap)
{
    LendingOutput* lending = nullptr;
    TDisplayContextItem& panel = addPanel(true, &lending);
    std::shared_ptr<ViewerItem> first = patternFrame();
    task.process(first);
    ASSERT_NE(first->resource->lentFrame(&panel), nullptr);
    // Its only buffer is still out with the first frame.
    std::shared_ptr<ViewerItem> second = patternFrame();
    task.process(second);
    EXPECT_EQ(lending->lendRequests, 2);
    EXPECT_EQ(second->resource->lentFrame(&panel), nullptr);
    const RyxBitmap* own = rendered(*second, panel);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->format(), vms_common::graphics::RGB32);
    EXPECT_EQ(own->width(), 160);
    EXPECT_EQ(own->pixel(80, 45), first->resource->lentFrame(&panel)->bitmap().pixel(80, 45));
}

}  // namespace
