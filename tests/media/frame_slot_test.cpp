#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/ryx_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace vms_common::graphics;

namespace {

void paintUniform(RyxBitmap& bitmap, int width, int height, uint8_t value)
{
    ASSERT_TRUE(bitmap.resize(width, height, false));
    for (int row = 0; row < height; ++row) {
        std::memset(bitmap.plane(0) + row * bitmap.stride(0), value, static_cast<size_t>(width) * 3);
    }
}

// True when every pixel byte of the picture has the same value; that value goes to *value.
bool uniform(const RyxBitmap& bitmap, uint8_t* value)
{
    const uint8_t first = bitmap.plane(0)[0];
    for (int row = 0; row < bitmap.height(); ++row) {
        const uint8_t* p = bitmap.plane(0) + row * bitmap.stride(0);
        for (int i = 0; i < bitmap.width() * 3; ++i) {
            if (p[i] != first) {
                return false;
            }
        }
    }
    *value = first;
    return true;
}

}  // namespace

TEST(FrameSlot, ReadsNothingBeforeTheFirstFrame)
{
    FrameSlot slot;
    bool painted = false;
    EXPECT_FALSE(slot.read([&](const RyxBitmap&) { painted = true; }));
    EXPECT_FALSE(painted);
}

TEST(FrameSlot, PublishesOnlyBgr24Pictures)
{
    FrameSlot slot;
    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    ASSERT_TRUE(yuv.resize(16, 16, false));
    EXPECT_FALSE(yuv.drawToWindow(slot));
    RyxBitmap empty;
    EXPECT_FALSE(empty.drawToWindow(slot));
    EXPECT_EQ(slot.publishedCount(), 0u);
}

TEST(FrameSlot, ReaderSeesTheNewestFrameTopDown)
{
    FrameSlot slot;
    RyxBitmap frame;
    ASSERT_TRUE(frame.resize(640, 480, false));
    frame.setPixel(0, 0, 1, 2, 3);
    frame.setPixel(639, 479, 4, 5, 6);
    ASSERT_TRUE(frame.drawToWindow(slot));
    frame.setPixel(0, 0, 7, 8, 9);
    ASSERT_TRUE(frame.drawToWindow(slot));
    bool painted = false;
    ASSERT_TRUE(slot.read([&](const RyxBitmap& shown) {
        painted = true;
        EXPECT_EQ(shown.width(), 640);
        EXPECT_EQ(shown.height(), 480);
        EXPECT_EQ(shown.pixel(0, 0), 0x070809u);
        EXPECT_EQ(shown.pixel(639, 479), 0x040506u);
    }));
    EXPECT_TRUE(painted);
    // The frame stays readable for a later repaint (an expose) until a newer one comes.
    EXPECT_TRUE(slot.read(nullptr));
    slot.clear();
    EXPECT_FALSE(slot.read(nullptr));
}

TEST(FrameSlot, QueuesAtMostOneRepaintUntilTheWindowPaints)
{
    FrameSlot slot;
    std::atomic<int> repaints{0};
    slot.setRepaintHook([&] { ++repaints; });
    RyxBitmap frame;
    paintUniform(frame, 8, 8, 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(frame.drawToWindow(slot));
    }
    EXPECT_EQ(repaints.load(), 1);
    slot.read(nullptr);
    frame.drawToWindow(slot);
    frame.drawToWindow(slot);
    EXPECT_EQ(repaints.load(), 2);
    EXPECT_EQ(slot.publishedCount(), 7u);
    slot.setRepaintHook(nullptr);
    slot.read(nullptr);
    frame.drawToWindow(slot);
    EXPECT_EQ(repaints.load(), 2);
}

TEST(FrameSlot, CopyToIsOneToOneOrStretched)
{
    FrameSlot slot;
    RyxBitmap frame;
    ASSERT_TRUE(frame.resize(4, 2, false));
    for (int x = 0; x < 4; ++x) {
        frame.setPixel(x, 0, 200, 0, 0);
        frame.setPixel(x, 1, 0, 0, 200);
    }
    ASSERT_TRUE(frame.drawToWindow(slot));

    RyxBitmap same;
    ASSERT_TRUE(same.resize(4, 2, false));
    ASSERT_TRUE(slot.copyTo(same));
    EXPECT_EQ(same.pixel(3, 0), 0xC80000u);
    EXPECT_EQ(same.pixel(0, 1), 0x0000C8u);

    RyxBitmap larger;
    ASSERT_TRUE(larger.resize(8, 8, false));
    ASSERT_TRUE(slot.copyTo(larger));
    // Upper half from the red row, lower half from the blue row.
    EXPECT_GT(larger.pixel(4, 1) >> 16, 150u);
    EXPECT_GT(larger.pixel(4, 6) & 0xFF, 150u);

    RyxBitmap gray;
    gray.setFormat(GRAY8);
    ASSERT_TRUE(gray.resize(4, 2, false));
    EXPECT_FALSE(slot.copyTo(gray));
}

TEST(FrameSlot, ThrowingRepaintHookIsContained)
{
    FrameSlot slot;
    slot.setRepaintHook([] { throw std::runtime_error("window gone"); });
    RyxBitmap frame;
    paintUniform(frame, 2, 2, 9);
    EXPECT_TRUE(frame.drawToWindow(slot));
    EXPECT_TRUE(slot.read(nullptr));
}

// The engine publishes whole frames of one value each while the window reads: a frame mixing two values
// would be a torn read, and so would a handed-over buffer that the reader still paints from and the engine
// gets back to render into. Sizes change on the way, so both 1:1 copies and stretches are exercised.
TEST(FrameSlot, ReaderNeverSeesATornFrame)
{
    enum class Publishing { Copy, HandOver, Alternating };
    for (const Publishing mode : {Publishing::Copy, Publishing::HandOver, Publishing::Alternating}) {
        SCOPED_TRACE(static_cast<int>(mode));
        FrameSlot slot;
        std::atomic<bool> done{false};
        std::atomic<int> repaints{0};
        slot.setRepaintHook([&] { ++repaints; });
        std::thread engine([&] {
            RyxBitmap frame;
            for (int i = 1; i <= 600; ++i) {
                const int width = (i / 50) % 2 ? 320 : 160;
                paintUniform(frame, width, width * 3 / 4, static_cast<uint8_t>(i));
                if (mode == Publishing::HandOver || (mode == Publishing::Alternating && i % 2 == 0)) {
                    slot.handOver(frame);
                } else {
                    frame.drawToWindow(slot);
                }
            }
            done = true;
        });
        int reads = 0;
        int torn = 0;
        RyxBitmap target;
        ASSERT_TRUE(target.resize(320, 240, false));
        while (!done || reads == 0) {
            uint8_t value = 0;
            slot.read([&](const RyxBitmap& shown) {
                ++reads;
                if (!uniform(shown, &value)) {
                    ++torn;
                }
            });
            if (slot.copyTo(target) && !uniform(target, &value)) {
                ++torn;
            }
        }
        engine.join();
        EXPECT_EQ(torn, 0);
        EXPECT_GT(reads, 0);
        EXPECT_EQ(slot.publishedCount(), 600u);
        EXPECT_GE(repaints.load(), 1);
    }
}

TEST(FrameSlot, HandOverTakesTheFrameWithoutACopy)
{
    FrameSlot slot;
    int repaints = 0;
    slot.setRepaintHook([&] { ++repaints; });
    RyxBitmap frame;
    paintUniform(frame, 64, 48, 7);
    const uint8_t* pixels = frame.plane(0);
    ASSERT_TRUE(slot.handOver(frame, FramePlacement::TopLeft));
    EXPECT_EQ(1, repaints);
    EXPECT_EQ(1u, slot.publishedCount());
    // The caller holds another owning buffer, so rendering the next frame cannot touch the shown one.
    EXPECT_TRUE(frame.ownsMemory());
    EXPECT_NE(pixels, frame.plane(0));
    paintUniform(frame, 64, 48, 99);
    const uint8_t* shownPixels = nullptr;
    uint8_t value = 0;
    FramePlacement placement = FramePlacement::Stretched;
    ASSERT_TRUE(slot.readPlaced([&](const RyxBitmap& shown, FramePlacement how) {
        shownPixels = shown.plane(0);
        placement = how;
        EXPECT_EQ(64, shown.width());
        EXPECT_TRUE(uniform(shown, &value));
    }));
    EXPECT_EQ(pixels, shownPixels);
    EXPECT_EQ(7, value);
    EXPECT_EQ(FramePlacement::TopLeft, placement);
}

// Frame after frame the buffers go round between the engine and the slot: nothing is allocated once three
// exist, whether the window paints each frame or drops some unseen, and the window always gets the newest.
TEST(FrameSlot, HandedOverBuffersCirculateAndTheNewestWins)
{
    FrameSlot slot;
    RyxBitmap frame;
    std::set<const uint8_t*> buffers;
    for (int i = 1; i <= 40; ++i) {
        paintUniform(frame, 32, 24, static_cast<uint8_t>(i));
        buffers.insert(frame.plane(0));
        ASSERT_TRUE(slot.handOver(frame));
        if (i % 3 == 0) {
            continue;  // The window is late: this frame is replaced before it is painted.
        }
        uint8_t value = 0;
        ASSERT_TRUE(slot.read([&](const RyxBitmap& shown) { EXPECT_TRUE(uniform(shown, &value)); }));
        EXPECT_EQ(i, value);
    }
    EXPECT_LE(buffers.size(), 3u);
    // A slot emptied by clear hands back and shows nothing until the next frame.
    slot.clear();
    EXPECT_FALSE(slot.read(nullptr));
}

TEST(FrameSlot, HandOverCopiesViewsAndLeavesRefusedFramesAlone)
{
    FrameSlot slot;
    std::vector<uint8_t> memory(16 * 8 * 3, 5);
    RyxBitmap view(memory.data(), 16, 8, 16 * 3, BGR24);
    ASSERT_TRUE(slot.handOver(view));
    EXPECT_EQ(memory.data(), view.plane(0));  // The view still shows its own memory...
    std::fill(memory.begin(), memory.end(), uint8_t(200));
    uint8_t value = 0;
    ASSERT_TRUE(slot.read([&](const RyxBitmap& shown) { EXPECT_TRUE(uniform(shown, &value)); }));
    EXPECT_EQ(5, value);  // ...and the slot kept a copy, not a pointer into it.

    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    ASSERT_TRUE(yuv.resize(16, 16, false));
    const uint8_t* yuvPixels = yuv.plane(0);
    EXPECT_FALSE(slot.handOver(yuv));
    EXPECT_EQ(yuvPixels, yuv.plane(0));
    EXPECT_EQ(YUV420P, yuv.format());
    RyxBitmap empty;
    EXPECT_FALSE(slot.handOver(empty));
    EXPECT_EQ(1u, slot.publishedCount());
}

TEST(FrameSlot, HandOverLeavesTheScalerContextWithTheCaller)
{
    FrameSlot slot;
    RyxBitmap source;
    paintUniform(source, 64, 48, 30);
    RyxBitmap frame;
    ASSERT_TRUE(frame.resize(32, 24, false));
    scaleBitmapFill(source, frame, Bilinear);
    SwsContext* context = frame.scaleContext();
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(slot.handOver(frame));
    EXPECT_EQ(context, frame.scaleContext());
    // The next frame's scaling reuses it; the slot's frame carries none.
    ASSERT_TRUE(frame.resize(32, 24, false));
    scaleBitmapFill(source, frame, Bilinear);
    ASSERT_TRUE(slot.handOver(frame));
    EXPECT_EQ(context, frame.scaleContext());
    ASSERT_TRUE(slot.read([](const RyxBitmap& shown) { EXPECT_EQ(nullptr, shown.scaleContext()); }));
}

TEST(FrameSlot, PlacementTravelsWithItsFrame)
{
    FrameSlot slot;
    RyxBitmap first;
    paintUniform(first, 4, 2, 10);
    RyxBitmap second;
    paintUniform(second, 2, 2, 20);
    ASSERT_TRUE(slot.publish(first, FramePlacement::TopLeft));
    ASSERT_TRUE(slot.publish(second));  // Stretched by default; the newer frame wins.
    FramePlacement seen = FramePlacement::TopLeft;
    int width = 0;
    ASSERT_TRUE(slot.readPlaced([&](const RyxBitmap& frame, FramePlacement placement) {
        seen = placement;
        width = frame.width();
    }));
    EXPECT_EQ(FramePlacement::Stretched, seen);
    EXPECT_EQ(2, width);

    ASSERT_TRUE(slot.publish(first, FramePlacement::TopLeft));
    ASSERT_TRUE(slot.readPlaced(nullptr));  // Takes the frame without painting.
    ASSERT_TRUE(slot.readPlaced([&](const RyxBitmap& frame, FramePlacement placement) {
        seen = placement;
        width = frame.width();
    }));
    EXPECT_EQ(FramePlacement::TopLeft, seen);
    EXPECT_EQ(4, width);
}

// Copied frames: a window that paints every frame gets them from two buffers in turn (the one it painted
// before is filled again), each the newest frame whole; frames the window is late for go to a third buffer,
// so the one waiting unseen stays readable while the next is copied.
TEST(FrameSlot, CopiedFramesGoRoundTwoBuffersWhileEachIsPainted)
{
    FrameSlot slot;
    RyxBitmap frame;
    std::set<const uint8_t*> painted;
    for (int i = 1; i <= 12; ++i) {
        paintUniform(frame, 32, 24, static_cast<uint8_t>(i));
        ASSERT_TRUE(slot.publish(frame));
        uint8_t value = 0;
        ASSERT_TRUE(slot.read([&](const RyxBitmap& shown) {
            painted.insert(shown.plane(0));
            EXPECT_TRUE(uniform(shown, &value));
        }));
        EXPECT_EQ(i, value);
    }
    EXPECT_EQ(2u, painted.size());

    // The window is late twice in a row: the second frame replaces the first unseen one, and the frame
    // shown last is never written into while the window may still paint from it.
    const uint8_t* shownPixels = nullptr;
    ASSERT_TRUE(slot.read([&](const RyxBitmap& shown) { shownPixels = shown.plane(0); }));
    paintUniform(frame, 32, 24, 100);
    ASSERT_TRUE(slot.publish(frame));
    paintUniform(frame, 32, 24, 101);
    ASSERT_TRUE(slot.publish(frame));
    uint8_t value = 0;
    const uint8_t* newPixels = nullptr;
    ASSERT_TRUE(slot.read([&](const RyxBitmap& shown) {
        newPixels = shown.plane(0);
        EXPECT_TRUE(uniform(shown, &value));
    }));
    EXPECT_EQ(101, value);
    EXPECT_NE(shownPixels, newPixels);
}
