// Display contexts: one per panel output, found by the output's handle, owning their outputs, with the
// start values a panel's first picture is drawn with.
#include <gtest/gtest.h>

#include <memory>

#include "common/base/threads/thread_locks.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/osd_style.h"

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::TDisplayContextList;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;

class ContextWindowHandle : public IBitmapOutputHandle {
public:
    explicit ContextWindowHandle(uint64_t window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        auto* same = dynamic_cast<const ContextWindowHandle*>(other);
        return same && same->window == window;
    }
    uint64_t window;
};

// A handle of another kind whose comparison says "equal" to everything.
class ContextAnyHandle : public IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle*) const override { return true; }
};

struct ContextOutputLog {
    int destroyed = 0;
    int drawn = 0;
    int lastWidth = 0;
};

class ContextOutput : public IBitmapOutput {
public:
    ContextOutput(ContextOutputLog& log, std::unique_ptr<IBitmapOutputHandle> handle)
        : log_(log), handle_(std::move(handle))
    {
    }
    ~ContextOutput() override { ++log_.destroyed; }
    void draw(const RyxBitmap& frame) override
    {
        ++log_.drawn;
        log_.lastWidth = frame.width();
    }
    const IBitmapOutputHandle* handle() const override { return handle_.get(); }

private:
    ContextOutputLog& log_;
    std::unique_ptr<IBitmapOutputHandle> handle_;
};

std::unique_ptr<IBitmapOutput> windowOutput(ContextOutputLog& log, uint64_t window)
{
    return std::make_unique<ContextOutput>(log, std::make_unique<ContextWindowHandle>(window));
}

TEST(DisplayContexts, OneContextPerWindowFoundByItsHandle)
{
    ContextOutputLog log;
    ContextWindowHandle window1(1);
    ContextWindowHandle window2(2);
    ContextAnyHandle other;
    {
        TDisplayContextList contexts(true);
        kova::TWriteLocker writer(*contexts.lock);
        auto first = windowOutput(log, 1);
        TDisplayContextItem* item = contexts.add(first, 640, 360);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(first, nullptr);
        auto second = windowOutput(log, 2);
        ASSERT_NE(contexts.add(second, 320, 180), nullptr);

        // A second output for window 1 is refused and stays with the caller; the item keeps its size.
        auto duplicate = windowOutput(log, 1);
        EXPECT_EQ(contexts.add(duplicate, 100, 100), nullptr);
        ASSERT_NE(duplicate, nullptr);
        duplicate.reset();
        EXPECT_EQ(log.destroyed, 1);
        EXPECT_EQ(contexts.Count(), 2);
        EXPECT_EQ(contexts.find(&window1), item);
        EXPECT_EQ(item->width, 640);

        EXPECT_EQ(contexts.indexOf(&window2), 1);
        // Another kind of handle never matches, whatever its comparison says.
        EXPECT_EQ(contexts.indexOf(&other), -1);
        EXPECT_EQ(contexts.find(&other), nullptr);
        ContextWindowHandle unknown(9);
        contexts.remove(&unknown);
        EXPECT_EQ(contexts.Count(), 2);

        RyxBitmap frame;
        ASSERT_TRUE(frame.resize(640, 360, false));
        item->present(frame);
        EXPECT_EQ(log.drawn, 1);
        EXPECT_EQ(log.lastWidth, 640);

        contexts.remove(&window1);
        EXPECT_EQ(contexts.Count(), 1);
        EXPECT_EQ(log.destroyed, 2);
        EXPECT_EQ(contexts.indexOf(&window2), 0);
    }
    // The list deletes the items it owns, and the items their outputs.
    EXPECT_EQ(log.destroyed, 3);
}

TEST(DisplayContexts, ANewContextDrawsWithTheDefaultStyle)
{
    ContextOutputLog log;
    TDisplayContextItem item(windowOutput(log, 1), 800, 600);
    EXPECT_EQ(item.zoom, 1.0);
    EXPECT_EQ(item.fillZoom, 1.0);
    EXPECT_EQ(item.fitMode, 0);
    EXPECT_EQ(item.scaleDivisor, 1);
    EXPECT_EQ(item.viewerFlags, 63);
    EXPECT_EQ(item.streamIndex, 0);
    EXPECT_FALSE(item.scaler);
    EXPECT_TRUE(item.style->enabled);
    EXPECT_NE(item.style->position, 1);  // the bar at the bottom
    EXPECT_EQ(item.style->backgroundColor, 0);
    EXPECT_EQ(item.style->backgroundOpacity, 50);
    EXPECT_EQ(item.style->fontColor, 0xBBBBBB);
    EXPECT_EQ(item.style->fontSize, 9);
    EXPECT_EQ(item.style->borderWidth, 3);
    for (int32_t number = 1; number <= 14; ++number) {
        const bool on = number <= 5 || number == 7 || number == 10 || number == 12;
        EXPECT_EQ(item.style->indicator(number), on) << number;
    }
    // A number the map does not hold reads as off; the item's shared style stays as it is, a style of one's
    // own gets the number added.
    EXPECT_FALSE(item.style->indicator(15));
    EXPECT_EQ(item.style->indicators.size(), 14u);
    vms_common::kova_core_client::osd::Style own = *item.style;
    EXPECT_FALSE(own.indicator(15));
    EXPECT_EQ(own.indicators.size(), 15u);
}

// The panel's drawing objects stay the panel's: a context that goes away leaves them alone.
TEST(DisplayContexts, OverlayObjectsOutliveTheirContext)
{
    ContextOutputLog log;
    vms_common::graphics::TRyxBitmapRectangle frameBorder;
    {
        TDisplayContextList contexts(true);
        std::unique_ptr<IBitmapOutput> output = windowOutput(log, 1);
        TDisplayContextItem* item = contexts.add(output, 640, 360);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->overlayObjects.Count(), 0);
        item->overlayObjects.Add(&frameBorder);
        contexts.remove(item->handle());
    }
    frameBorder.setColor(0x0000FF);
    EXPECT_EQ(frameBorder.color(), 0x0000FFu);
}

}  // namespace

TEST(DisplayContexts, OnScreenMessageBoxesAreCopiedAndCanBeCleared)
{
    ContextOutputLog log;
    TDisplayContextItem item(windowOutput(log, 1), 800, 600);
    EXPECT_FALSE(item.osm.has_value());
    OSMModel style;
    style.setBoxCount(2, false);
    item.setOsmConfig(style);
    style.boxes[0].textPrefix = "changed after the hand-over";
    ASSERT_TRUE(item.osm.has_value());
    EXPECT_EQ(item.osm->id, style.id);
    EXPECT_TRUE(item.osm->boxes[0].textPrefix.empty()) << "the context keeps its own copy";
    OSMModel other;
    item.setOsmConfig(other);
    EXPECT_EQ(item.osm->id, other.id);
    EXPECT_TRUE(item.osm->boxes.empty());
    item.setOsmConfig(std::nullopt);
    EXPECT_FALSE(item.osm.has_value());
}

// A drawing thread may go on with the style it took while the panel sets another: setting replaces the
// item's style as a whole and leaves the taken one as it was.
TEST(DisplayContexts, SettingAStyleReplacesItAndLeavesATakenOneAlone)
{
    ContextOutputLog log;
    TDisplayContextItem item(windowOutput(log, 1), 800, 600);
    const std::shared_ptr<const vms_common::kova_core_client::osd::Style> taken = item.style;
    vms_common::kova_core_client::osd::Style night;
    night.id = 3;
    night.fontSize = 20;
    night.indicators[vms_common::kova_core_client::osd::Border] = true;
    item.setStyle(night);
    night.fontSize = 30;
    ASSERT_NE(item.style, nullptr);
    EXPECT_NE(item.style, taken);
    EXPECT_EQ(item.style->id, 3);
    EXPECT_EQ(item.style->fontSize, 20) << "the context keeps its own copy";
    EXPECT_TRUE(item.style->indicator(vms_common::kova_core_client::osd::Border));
    EXPECT_EQ(taken->id, 0);
    EXPECT_EQ(taken->fontSize, 9);
    EXPECT_FALSE(taken->indicator(vms_common::kova_core_client::osd::Border));
}
