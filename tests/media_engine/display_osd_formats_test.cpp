// The on-screen display's drawing on the two picture formats of the render step: each drawing leaves an
// RGB32 picture with exactly the colours it leaves a BGR24 one with, and every alpha byte opaque.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_text.h"
#include "common/media_engine/display_osd.h"

namespace {

using vms_common::graphics::BGR24;
using vms_common::graphics::RGB32;
using vms_common::graphics::RyxBitmap;
namespace osd = vms_common::kova_core_client::osd;

// At 97 pixels an RGB32 row takes 388 bytes and the colour bytes of a BGR24 row 291, so a drawing
// that steps by the wrong pixel size soon lands on wrong colours.
constexpr int kOsdFormatsWidth = 97;  // Odd, and not a multiple of the vector widths.
constexpr int kOsdFormatsHeight = 41;

// Gives both formats the same starting colours, so later differences come from the drawing alone.
// It returns void because ASSERT_TRUE compiles only in functions that do.
void osdFormatsPattern(RyxBitmap& bitmap, int format)
{
    bitmap.setFormat(format);
    ASSERT_TRUE(bitmap.resize(kOsdFormatsWidth, kOsdFormatsHeight, false));
    for (int y = 0; y < kOsdFormatsHeight; ++y) {
        for (int x = 0; x < kOsdFormatsWidth; ++x) {
            // The casts wrap at 256, which keeps neighbouring pixels different: at (96, 40) red is
            // 904, stored as 136, green 683 as 171 and blue 3880 as 40.
            bitmap.setPixel(x, y, uint8_t(x * 9 + y), uint8_t(y * 17 + 3), uint8_t(x * y + 40));
        }
    }
}

// One drawing, run once on each format, so draw must give the same result on its second call as on
// its first.
struct OsdFormatsCase {
    const char* what;
    std::function<void(RyxBitmap&)> draw;
};

TEST(DisplayOsdFormats, EachDrawingGivesRgb32TheColoursOfBgr24)
{
    RyxBitmap icon;
    ASSERT_TRUE(icon.resize(6, 5, false));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // White pixels of an icon are transparent, so these must leave the picture as it was.
            // The others can't turn white by chance, since their blue is 90.
            const bool white = (x + y) % 3 == 0;
            icon.setPixel(x, y, white ? 255 : uint8_t(20 * x), white ? 255 : uint8_t(40 * y), white ? 255 : 90);
        }
    }
    // One grey byte per cell, 30 cells to a row and 12 rows. The cases hold the grid and the icon
    // by reference, so both must outlive the list.
    std::vector<uint8_t> grid(30 * 12);
    for (size_t i = 0; i < grid.size(); ++i) {
        grid[i] = uint8_t(i * 7);
    }
    // Several cases cross an edge on purpose. The bottom bar asks for 20 rows from row 32, of
    // which only 32 to 40 exist, with its separator at row 31. The icon at x -2 shows just its
    // columns 2 to 5, and the outline reaches to 101 in a picture 97 wide.
    const std::vector<OsdFormatsCase> cases{
        {"bar at the top", [](RyxBitmap& b) { osd::blendBar(b, 0, 12, 12, 60, 0x203040); }},
        {"bar at the bottom past the edge",
         [](RyxBitmap& b) { osd::blendBar(b, kOsdFormatsHeight - 9, 20, kOsdFormatsHeight - 10, 100, 0xFF00FF); }},
        {"outline", [](RyxBitmap& b) { osd::drawOutline(b, 2, 3, kOsdFormatsWidth + 4, 30, 0x0000FF); }},
        {"icon over the left edge", [&icon](RyxBitmap& b) { osd::drawIcon(icon, b, -2, 20); }},
        {"icon", [&icon](RyxBitmap& b) { osd::drawIcon(icon, b, 50, kOsdFormatsHeight); }},
        {"grid", [&grid](RyxBitmap& b) { osd::copyGrid(grid.data(), grid.size(), 30, 12, b); }},
        {"text",
         [](RyxBitmap& b) {
             // The text object is made anew in each call, so nothing kept from the BGR24 run can
             // affect the RGB32 one.
             vms_common::graphics::TRyxBitmapText text;
             text.font().name = "Tahoma";
             text.font().size.setPointSize(9);
             text.font().color = 0xE0C0A0;
             text.drawAt(3, 20, "Gate 12 - 1920x1080", b);
         }},
    };
    for (const OsdFormatsCase& c : cases) {
        SCOPED_TRACE(c.what);
        RyxBitmap narrow;
        RyxBitmap wide;
        osdFormatsPattern(narrow, BGR24);
        osdFormatsPattern(wide, RGB32);
        c.draw(narrow);
        c.draw(wide);
        int changed = 0;
        int different = 0;
        int transparent = 0;
        for (int y = 0; y < kOsdFormatsHeight; ++y) {
            for (int x = 0; x < kOsdFormatsWidth; ++x) {
                different += wide.pixel(x, y) != narrow.pixel(x, y) ? 1 : 0;
                // pixel() returns colour only, so alpha is read from the plane, as the fourth byte
                // of each pixel: for (2, 1) that is byte 388 + 8 + 3 = 399.
                transparent += wide.plane(0)[int64_t(y) * wide.stride(0) + 4 * x + 3] != 255 ? 1 : 0;
            }
        }
        // Two drawings that both did nothing would also match, so the BGR24 result is compared
        // with a newly made pattern too.
        RyxBitmap original;
        osdFormatsPattern(original, BGR24);
        for (int y = 0; y < kOsdFormatsHeight; ++y) {
            for (int x = 0; x < kOsdFormatsWidth; ++x) {
                changed += original.pixel(x, y) != narrow.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_GT(changed, 0) << "the drawing drew nothing";
        EXPECT_EQ(different, 0);
        EXPECT_EQ(transparent, 0);
    }
}

// The picture's own bytes in the 32-bit format: blue, green, red, then 255, and black cleared opaque.
TEST(DisplayOsdFormats, Rgb32BitmapHoldsTheWindowsPixelWords)
{
    RyxBitmap bitmap;
    bitmap.setFormat(RGB32);
    ASSERT_TRUE(bitmap.resize(5, 3, false));
    EXPECT_EQ(bitmap.stride(0), 20);
    bitmap.setPixel(1, 2, 0x12, 0x34, 0x56);
    // Row 2 starts at byte 40 and pixel 1 four bytes later, at 44.
    const uint8_t* pixel = bitmap.plane(0) + 2 * bitmap.stride(0) + 4;
    EXPECT_EQ(pixel[0], 0x56);
    EXPECT_EQ(pixel[1], 0x34);
    EXPECT_EQ(pixel[2], 0x12);
    EXPECT_EQ(pixel[3], 0xFF);
    EXPECT_EQ(bitmap.pixel(1, 2), 0x123456u);
    bitmap.clear();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            uint32_t word = 0;
            // Copying the bytes avoids reading them through a cast pointer. The expected word
            // relies on little-endian order, where the fourth byte, alpha, is the highest.
            std::copy_n(bitmap.plane(0) + y * bitmap.stride(0) + 4 * x, 4, reinterpret_cast<uint8_t*>(&word));
            EXPECT_EQ(word, 0xFF000000u) << x << "," << y;
        }
    }
}

// The bars a fit leaves are black and opaque in the 32-bit format, the picture between them untouched.
TEST(DisplayOsdFormats, Rgb32BarsAreOpaqueBlack)
{
    RyxBitmap bitmap;
    osdFormatsPattern(bitmap, RGB32);
    // Keeps 70 columns from column 10, so 10 to 79 stay and 80 to 96 form the right bar.
    bitmap.clearOutside(10, 0, 70, kOsdFormatsHeight);
    RyxBitmap original;
    osdFormatsPattern(original, RGB32);
    for (int y = 0; y < kOsdFormatsHeight; ++y) {
        for (int x = 0; x < kOsdFormatsWidth; ++x) {
            const bool bar = x < 10 || x >= 80;
            EXPECT_EQ(bitmap.pixel(x, y), bar ? 0u : original.pixel(x, y)) << x << "," << y;
            EXPECT_EQ(bitmap.plane(0)[int64_t(y) * bitmap.stride(0) + 4 * x + 3], 255) << x << "," << y;
        }
    }
}

}  // namespace

// The bar on 32-bit rows of every length a run of four pixels leaves over: the colours of the 24-bit bar,
// every alpha byte as it was (also one that is not opaque), nothing written past the row.
TEST(DisplayOsdFormats, TheBarKeepsEachAlphaByteAndTheColoursOfBgr24AtEveryRowLength)
{
    for (const int width : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 97}) {
        for (const int opacity : {1, 60, 100}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", opacity " + std::to_string(opacity));
            RyxBitmap narrow;
            RyxBitmap wide;
            narrow.setFormat(BGR24);
            wide.setFormat(RGB32);
            ASSERT_TRUE(narrow.resize(width, 3, false));
            ASSERT_TRUE(wide.resize(width, 3, false));
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    narrow.setPixel(x, y, uint8_t(x * 29 + y), uint8_t(x * 3 + 200), uint8_t(255 - x));
                    wide.setPixel(x, y, uint8_t(x * 29 + y), uint8_t(x * 3 + 200), uint8_t(255 - x));
                    // Written after setPixel, which sets alpha to 255. The values vary by pixel,
                    // so a changed or shifted alpha shows: at (7, 1) 292 wraps to 36.
                    wide.plane(0)[int64_t(y) * wide.stride(0) + 4 * x + 3] = uint8_t(x * 41 + y * 5);
                }
            }
            // The middle row is saved now because the bar is drawn over narrow itself. It serves
            // for wide as well, as both start with the same colours.
            std::vector<uint32_t> before;
            for (int x = 0; x < width; ++x) {
                before.push_back(narrow.pixel(x, 1));
            }
            // The bar over the middle row only: the rows around it show what is written past its end.
            osd::blendBar(narrow, 1, 1, -1, opacity, 0xC08040);
            // Separator row -1 lies outside the bitmap, so only the bar's own row is blended.
            osd::blendBar(wide, 1, 1, -1, opacity, 0xC08040);
            int different = 0;
            int alphaChanged = 0;
            int barChanged = 0;
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    different += wide.pixel(x, y) != narrow.pixel(x, y) ? 1 : 0;
                    alphaChanged +=
                        wide.plane(0)[int64_t(y) * wide.stride(0) + 4 * x + 3] != uint8_t(x * 41 + y * 5) ? 1 : 0;
                    barChanged += y == 1 && wide.pixel(x, y) != before[size_t(x)] ? 1 : 0;
                }
            }
            EXPECT_EQ(different, 0);
            EXPECT_EQ(alphaChanged, 0);
            // Holds even for width 1 at opacity 1, where the weight is 2 of 256: blue 255 blended
            // with 0xC0 gives (255 * 254 + 2 * 192) >> 8 = 254.
            EXPECT_GT(barChanged, 0) << "the bar drew nothing";
        }
    }
}
