/*
 * Checks a picture buffer through its public calls: how rows and planes are laid out, when memory
 * is reused or released, and what the pixel operations write. Small helpers give pixels values
 * computed from their position, so a test can predict where each one lands after a turn, a copy or
 * a crop. Bitmaps appear here in three memory modes: owning their planes, viewing memory of the
 * caller, and showing planes kept alive by a shared holder. The later tests pair a holder with a
 * weak pointer to see when it is let go, and compare the held bytes to see that nothing wrote to
 * them.
 */
#include "common/media/bitmap/ryx_bitmap.h"

#include "common/base/pools/object_pool.h"
#include "common/media/bitmap/bitmap_scale.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vms_common::graphics;

namespace {

// Writes rowBytes per row and steps by the stride, so the padding keeps its old content. Tests
// that look at padding must not expect the fill value there.
void fillPlane(RyxBitmap& bitmap, int plane, uint8_t value)
{
    for (int row = 0; row < bitmap.planeRows(plane); ++row) {
        std::memset(bitmap.plane(plane) + row * bitmap.stride(plane), value, bitmap.rowBytes(plane));
    }
}

// Each packed pixel gets its own colour so that moves of pixels can be traced.
void paintCoordinates(RyxBitmap& bitmap)
{
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            bitmap.setPixel(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y));
        }
    }
}

// The packed 0xRRGGBB value that pixel() should return for a pixel set by paintCoordinates: (5, 3)
// gives 0x050306, since 5 ^ 3 is 6. Both functions keep the low 8 bits of a coordinate, so colours
// repeat once a side is longer than 256, and the two must be changed together.
uint32_t coordinateColour(int x, int y)
{
    return uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

// Builds a minimal BMP: a 54-byte header, zeros up to the pixel offset, then pixelBytes copies of
// fill. The pixel count is independent of width and height, which lets a test claim a large
// picture and supply few bytes. Header fields that are not set here, the bit count among them,
// stay zero.
std::string bmpFile(int32_t width, int32_t height, uint32_t offset, size_t pixelBytes, uint8_t fill)
{
    std::string file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // BMP numbers are little-endian, so the low byte goes first: 200 is stored as C8 00 00 00. A
    // negative size arrives as its two's complement, so -2 becomes FE FF FF FF.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    // An offset above 54 needs filler so that the pixel bytes start exactly there. With an offset
    // of 54 they follow the header directly.
    if (file.size() < offset) {
        file.resize(offset, '\0');
    }
    file.append(pixelBytes, static_cast<char>(fill));
    return file;
}

}  // namespace

// One layout to check. Planes that the format does not use have stride 0 and size 0.
struct LayoutCase {
    int format;
    int width;
    int height;
    bool align16;
    int strides[3];
    int sizes[3];
};

class RyxBitmapLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RyxBitmapLayout, StridesAndPlaneSizesFollowTheFormat)
{
    const LayoutCase& c = GetParam();
    RyxBitmap bitmap;
    // Alignment and format are set before resize, because the strides depend on both: a 641 pixel
    // luma row takes 644 bytes with 4-byte padding and 656 with 16-byte alignment.
    bitmap.setAlign16(c.align16);
    bitmap.setFormat(c.format);
    ASSERT_TRUE(bitmap.resize(c.width, c.height, false));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bitmap.stride(i), c.strides[i]) << "plane " << i;
        EXPECT_EQ(bitmap.planeSize(i), c.sizes[i]) << "plane " << i;
        // A plane has a pointer exactly when it has a size, so unused planes and those of a 0 x 0
        // picture read as null.
        EXPECT_EQ(bitmap.plane(i) != nullptr, c.sizes[i] > 0) << "plane " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RyxBitmapLayout,
    ::testing::Values(
        // 641 x 361: rows padded to 4 bytes, an even row count, and chroma rows of (641 + 1) / 2 bytes.
        LayoutCase{BGR24, 641, 361, false, {1924, 0, 0}, {362 * 1924, 0, 0}},
        LayoutCase{YUV420P, 641, 361, false, {644, 324, 324}, {362 * 644, 181 * 324, 181 * 324}},
        LayoutCase{GRAY8, 641, 361, false, {644, 0, 0}, {362 * 644, 0, 0}},
        LayoutCase{RGB24, 641, 2, true, {1936, 0, 0}, {2 * 1936, 0, 0}},
        LayoutCase{YUV420P, 641, 361, true, {656, 336, 336}, {362 * 656, 181 * 336, 181 * 336}},
        LayoutCase{YUV420P, 1280, 720, false, {1280, 640, 640}, {720 * 1280, 360 * 640, 360 * 640}},
        LayoutCase{BGR24, 0, 0, false, {0, 0, 0}, {0, 0, 0}}));

TEST(RyxBitmap, NewBitmapIsAnEmptyOwningBgr24)
{
    RyxBitmap bitmap;
    EXPECT_EQ(bitmap.format(), BGR24);
    EXPECT_EQ(bitmap.planeCount(), 1);
    EXPECT_TRUE(bitmap.ownsMemory());
    EXPECT_EQ(bitmap.width(), 0);
    EXPECT_EQ(bitmap.plane(0), nullptr);
    EXPECT_EQ(bitmap.scaleContext(), nullptr);
    EXPECT_FALSE(bitmap.align16());
}

// A refused resize must be all or nothing. Size and plane pointer are compared after each attempt,
// since a bitmap whose size changed without its memory would be written past its end.
TEST(RyxBitmap, RefusedSizesChangeNothing)
{
    RyxBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(64, 48, false));
    uint8_t* plane = bitmap.plane(0);
    // One negative value per side, then one value above the limit per side. The other side is
    // valid each time, so that each check has to work alone.
    const int sizes[][2] = {{-1, 48}, {64, -1}, {RyxBitmap::kMaxDimension + 1, 10}, {10, 65500}};
    for (const auto& size : sizes) {
        EXPECT_FALSE(bitmap.resize(size[0], size[1], false)) << size[0] << " x " << size[1];
        EXPECT_EQ(bitmap.width(), 64);
        EXPECT_EQ(bitmap.height(), 48);
        EXPECT_EQ(bitmap.plane(0), plane);
    }
    // Asking for the current size again succeeds and keeps the same block.
    EXPECT_TRUE(bitmap.resize(64, 48, false));
    EXPECT_EQ(bitmap.plane(0), plane);
}

// Capacity is tracked apart from the size in use. Code that shows frames of changing size relies
// on this to avoid a new allocation per change.
TEST(RyxBitmap, ShrinkingAndGrowingWithinTheCapacityKeepsThePlanes)
{
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    ASSERT_TRUE(bitmap.resize(320, 240, false));
    uint8_t* planes[3] = {bitmap.plane(0), bitmap.plane(1), bitmap.plane(2)};
    const int capacity = bitmap.planeCapacity(0);
    ASSERT_TRUE(bitmap.resize(16, 16, false));
    ASSERT_TRUE(bitmap.resize(320, 240, false));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bitmap.plane(i), planes[i]);
    }
    EXPECT_EQ(bitmap.planeCapacity(0), capacity);
    // A format change and back keeps the chroma blocks for the next YUV frame.
    bitmap.setFormat(BGR24);
    // The chroma block still exists here but is hidden, because BGR24 has one plane. A null
    // pointer from plane() therefore does not mean that the memory was freed.
    EXPECT_EQ(bitmap.plane(1), nullptr);
    bitmap.setFormat(YUV420P);
    ASSERT_TRUE(bitmap.resize(320, 240, false));
    EXPECT_EQ(bitmap.plane(1), planes[1]);
}

TEST(RyxBitmap, GrowingWithKeepContentKeepsTheBytesInUse)
{
    RyxBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(4, 2, false));
    // A 4 x 2 BGR24 picture has two rows of 12 bytes, so the loop writes 1 to 24. Starting at 1
    // keeps each value apart from zeroed memory.
    for (int i = 0; i < bitmap.planeSize(0); ++i) {
        bitmap.plane(0)[i] = static_cast<uint8_t>(i + 1);
    }
    const std::vector<uint8_t> before(bitmap.plane(0), bitmap.plane(0) + bitmap.planeSize(0));
    ASSERT_TRUE(bitmap.resize(400, 300, true));
    // The bytes are kept as one run and are not laid out again for the new stride. The stride
    // grows from 12 to 1200, so byte 12, once the start of row 1, now belongs to pixel (4, 0).
    EXPECT_EQ(std::vector<uint8_t>(bitmap.plane(0), bitmap.plane(0) + before.size()), before);
}

// Unlike a pool reset, freeData also drops the capacities to 0, so the next resize has to
// allocate.
TEST(RyxBitmap, FreeDataReleasesEverything)
{
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    ASSERT_TRUE(bitmap.resize(32, 32, false));
    bitmap.freeData();
    EXPECT_EQ(bitmap.width(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bitmap.plane(i), nullptr);
        EXPECT_EQ(bitmap.planeCapacity(i), 0);
    }
}

TEST(RyxBitmap, PoolHandsBackAnEmptyBgr24WithItsCapacities)
{
    using BitmapPool = ryx::Pool<RyxBitmap, ryx::DefaultInitPolicy<RyxBitmap>, ryx::DefaultPoolDeleter<RyxBitmap>,
                                 BitmapResetPolicy, ryx::MutexLockPolicy>;
    BitmapPool pool(1);
    RyxBitmap* raw = nullptr;
    int capacity = 0;
    {
        // The inner scope ends the first handle, which returns the bitmap to the pool. The second
        // acquire must then yield the same object, or comparing the capacities would prove
        // nothing.
        auto bitmap = pool.acquire();
        raw = bitmap.get();
        bitmap->setFormat(YUV420P);
        bitmap->setAlign16(true);
        ASSERT_TRUE(bitmap->resize(1280, 720, false));
        capacity = bitmap->planeCapacity(0);
    }
    auto again = pool.acquire();
    ASSERT_EQ(again.get(), raw);
    EXPECT_EQ(again->format(), BGR24);
    EXPECT_EQ(again->width(), 0);
    EXPECT_EQ(again->height(), 0);
    EXPECT_FALSE(again->align16());
    // The reset clears shape, format and alignment but leaves the memory, which is the gain of
    // pooling bitmaps.
    EXPECT_EQ(again->planeCapacity(0), capacity);
}

TEST(RyxBitmap, ClearMakesBlack)
{
    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    ASSERT_TRUE(yuv.resize(5, 3, false));
    yuv.clear();
    EXPECT_EQ(yuv.plane(0)[0], 0);
    // Black in YUV is luma 0 with chroma 128; zeroed chroma would show as green. At 5 x 3 a chroma
    // row has 3 bytes padded to 4, and there are 2 rows, so the last byte, index 7, is padding:
    // clear covers that too.
    EXPECT_EQ(yuv.plane(1)[yuv.planeSize(1) - 1], 128);
    EXPECT_EQ(yuv.plane(2)[0], 128);

    // A view clears its own area only.
    RyxBitmap whole;
    ASSERT_TRUE(whole.resize(8, 8, false));
    fillPlane(whole, 0, 0xEE);
    // The view starts at pixel (2, 2) and spans x and y from 2 to 5. It uses the stride of the
    // whole picture, 24 bytes, so clearing by stride instead of row width would wipe the pixels to
    // its right.
    RyxBitmap view(whole.plane(0) + 2 * whole.stride(0) + 2 * 3, 4, 4, whole.stride(0), BGR24);
    view.clear();
    EXPECT_EQ(whole.pixel(2, 2), 0u);
    EXPECT_EQ(whole.pixel(5, 5), 0u);
    EXPECT_EQ(whole.pixel(1, 2), 0xEEEEEEu);
    EXPECT_EQ(whole.pixel(6, 5), 0xEEEEEEu);
    EXPECT_EQ(whole.pixel(2, 6), 0xEEEEEEu);
}

TEST(RyxBitmap, PixelReadsTheFormatsByteOrder)
{
    struct Case {
        int format;
        // The bytes 10, 20, 30 are 0A 14 1E. RGB24 reads them in that order and BGR24 reversed,
        // GRAY8 returns its single byte without spreading it over three channels, and YUV420P
        // gives 0.
        uint32_t expected;
    } cases[] = {{RGB24, 0x0A141E}, {BGR24, 0x1E140A}, {GRAY8, 10}, {YUV420P, 0}};
    for (const Case& c : cases) {
        RyxBitmap bitmap;
        bitmap.setFormat(c.format);
        ASSERT_TRUE(bitmap.resize(2, 2, false));
        bitmap.plane(0)[0] = 10;
        bitmap.plane(0)[1] = 20;
        bitmap.plane(0)[2] = 30;
        EXPECT_EQ(bitmap.pixel(0, 0), c.expected) << "format " << c.format;
        // Coordinates outside the picture read as 0. Here x = 2 is the first column past the right
        // edge.
        EXPECT_EQ(bitmap.pixel(2, 0), 0u);
        EXPECT_EQ(bitmap.pixel(0, -1), 0u);
    }
}

TEST(RyxBitmap, SetPixelWritesInTheFormatsOrderAndOnlyInside)
{
    RyxBitmap bgr;
    ASSERT_TRUE(bgr.resize(2, 1, false));
    bgr.setPixel(1, 0, 1, 2, 3);
    // Pixel 1 starts at byte 3, and BGR24 stores blue first: byte 3 holds the 3 passed as blue,
    // byte 5 the 1 passed as red.
    EXPECT_EQ(bgr.plane(0)[3], 3);
    EXPECT_EQ(bgr.plane(0)[5], 1);
    // Writes outside the picture are dropped. Without the check, x = -1 would land 3 bytes before
    // the plane.
    bgr.setPixel(2, 0, 9, 9, 9);
    bgr.setPixel(-1, 0, 9, 9, 9);
    EXPECT_EQ(bgr.pixel(1, 0), 0x010203u);

    RyxBitmap rgb;
    rgb.setFormat(RGB24);
    ASSERT_TRUE(rgb.resize(1, 1, false));
    rgb.setPixel(0, 0, 1, 2, 3);
    EXPECT_EQ(rgb.plane(0)[0], 1);
    EXPECT_EQ(rgb.pixel(0, 0), 0x010203u);
}

TEST(RyxBitmap, AspectRatio)
{
    RyxBitmap bitmap;
    // An empty bitmap has height 0, and the answer is 0 instead of the result of a division by
    // zero.
    EXPECT_EQ(bitmap.aspectRatio(), 0.0f);
    ASSERT_TRUE(bitmap.resize(1920, 1080, false));
    EXPECT_FLOAT_EQ(bitmap.aspectRatio(), 1920.0f / 1080.0f);
}

// The upper half is spread over the full height in place, so A B x y becomes A A B B. The order of
// copying matters: going from the top down, row 1 would receive A before B had been moved.
TEST(RyxBitmap, ExpandFieldDoublesTheUpperRows)
{
    RyxBitmap bitmap;
    bitmap.setFormat(GRAY8);
    ASSERT_TRUE(bitmap.resize(3, 4, false));
    const uint8_t rows[4] = {'A', 'B', 'x', 'y'};
    for (int row = 0; row < 4; ++row) {
        std::memset(bitmap.plane(0) + row * bitmap.stride(0), rows[row], 3);
    }
    bitmap.expandField();
    const char expected[4] = {'A', 'A', 'B', 'B'};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(bitmap.pixel(2, row), static_cast<uint32_t>(expected[row])) << "row " << row;
    }
}

TEST(RyxBitmap, DeinterlaceCopiesEvenRowsDown)
{
    RyxBitmap bitmap;
    bitmap.setFormat(GRAY8);
    // The height is odd on purpose. Row 4 is even but has no row below it, so it must stay as it
    // is and nothing may be written past the plane.
    ASSERT_TRUE(bitmap.resize(2, 5, false));
    for (int row = 0; row < 5; ++row) {
        std::memset(bitmap.plane(0) + row * bitmap.stride(0), row, 2);
    }
    bitmap.deinterlace();
    const uint32_t expected[5] = {0, 0, 2, 2, 4};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(bitmap.pixel(1, row), expected[row]) << "row " << row;
    }
}

// The bars are what lies outside the given rectangle, after that is cut to the picture. For the
// last case -5 + 100 = 95 is cut to 10 and 8, which leaves no bars at all.
TEST(RyxBitmap, ClearOutsideZeroesExactlyTheBars)
{
    struct Case {
        const char* name;
        int x, y, w, h;
        int keptLeft, keptTop, keptRight, keptBottom;  // rectangle that keeps its pixels (exclusive)
    } cases[] = {
        {"horizontal bars", 0, 2, 10, 4, 0, 2, 10, 6},
        {"vertical bars", 3, 0, 4, 8, 3, 0, 7, 8},
        {"nothing to clear", 0, 0, 10, 8, 0, 0, 10, 8},
        {"rectangle beyond the picture", -5, -5, 100, 100, 0, 0, 10, 8},
    };
    for (const Case& c : cases) {
        RyxBitmap bitmap;
        ASSERT_TRUE(bitmap.resize(10, 8, false));
        fillPlane(bitmap, 0, 0x77);
        bitmap.clearOutside(c.x, c.y, c.w, c.h);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool kept = x >= c.keptLeft && x < c.keptRight && y >= c.keptTop && y < c.keptBottom;
                ASSERT_EQ(bitmap.pixel(x, y), kept ? 0x777777u : 0u) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(RyxBitmap, RotateToTurnsClockwise)
{
    RyxBitmap source;
    ASSERT_TRUE(source.resize(6, 4, false));
    paintCoordinates(source);
    struct Case {
        int degrees;
        int width, height;
    } cases[] = {{0, 6, 4}, {90, 4, 6}, {180, 6, 4}, {270, 4, 6}};
    for (const Case& c : cases) {
        RyxBitmap turned;
        source.rotateTo(turned, c.degrees);
        ASSERT_EQ(turned.width(), c.width) << c.degrees;
        ASSERT_EQ(turned.height(), c.height) << c.degrees;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                // Where a pixel of the 6 x 4 source must land. At 90 degrees the top-left corner
                // moves to the top right, (0, 0) to (3, 0), and at 270 degrees to the bottom left,
                // (0, 5).
                int tx = x, ty = y;
                if (c.degrees == 90) {
                    tx = 3 - y;
                    ty = x;
                } else if (c.degrees == 180) {
                    tx = 5 - x;
                    ty = 3 - y;
                } else if (c.degrees == 270) {
                    tx = y;
                    ty = 5 - x;
                }
                ASSERT_EQ(turned.pixel(tx, ty), coordinateColour(x, y)) << c.degrees << " deg, " << x << "," << y;
            }
        }
    }
}

TEST(RyxBitmap, RotateToRefusesOtherAnglesAndDestinationFormats)
{
    RyxBitmap source;
    ASSERT_TRUE(source.resize(6, 4, false));
    RyxBitmap turned;
    source.rotateTo(turned, 45);
    // The destination keeps width 0, so the angle is refused before the destination is resized.
    EXPECT_EQ(turned.width(), 0);
    // A YUV destination has one byte per luma pixel: writing 3-byte pixels into it would run past it.
    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    source.rotateTo(yuv, 90);
    EXPECT_EQ(yuv.width(), 0);
}

TEST(RyxBitmap, PostProcessExpandsHalfHeightFields)
{
    // 704 x 288 (704 / 288 = 2): the field becomes 704 x 576 with every row doubled.
    RyxBitmap field;
    ASSERT_TRUE(field.resize(704, 288, false));
    for (int row = 0; row < 288; ++row) {
        // The row number is split over two channels because 288 rows do not fit in one byte: row
        // 287 is stored as red 31 and green 1.
        field.setPixel(0, row, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), 1);
    }
    // Source and destination are the same object, so the field has to grow without losing the rows
    // it still needs. The second argument marks half height, the last is the angle.
    field.postProcess(field, true, false, 0);
    ASSERT_EQ(field.width(), 704);
    ASSERT_EQ(field.height(), 576);
    for (int row = 0; row < 576; ++row) {
        ASSERT_EQ(field.pixel(0, row), uint32_t((row / 2) & 0xFF) << 16 | uint32_t((row / 2) >> 8) << 8 | 1)
            << "row " << row;
    }
    // 704 x 576 flagged as half height keeps its size and stretches its upper half.
    RyxBitmap frame;
    ASSERT_TRUE(frame.resize(704, 576, false));
    for (int row = 0; row < 576; ++row) {
        frame.setPixel(3, row, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), 2);
    }
    frame.postProcess(frame, true, false, 0);
    ASSERT_EQ(frame.height(), 576);
    // Row 575 comes from row 575 / 2 = 287, the last of the upper half, and reads 0x1F0102.
    EXPECT_EQ(frame.pixel(3, 575), uint32_t(287 & 0xFF) << 16 | uint32_t(287 >> 8) << 8 | 2);
    EXPECT_EQ(frame.pixel(3, 1), 0x000002u);
}

TEST(RyxBitmap, PostProcessRotatesIntoTheDestination)
{
    RyxBitmap decoded;
    ASSERT_TRUE(decoded.resize(640, 480, false));
    paintCoordinates(decoded);
    RyxBitmap shown;
    decoded.postProcess(shown, false, false, 90);
    EXPECT_EQ(shown.width(), 480);
    EXPECT_EQ(shown.height(), 640);
    // A clockwise quarter turn sends (x, y) to (479 - y, x), so the top-left corner ends up in the
    // last column of row 0.
    EXPECT_EQ(shown.pixel(479, 0), coordinateColour(0, 0));
}

TEST(RyxBitmap, CopyFromTakesShapeAndPixelsAlsoOfAView)
{
    RyxBitmap whole;
    ASSERT_TRUE(whole.resize(10, 10, false));
    paintCoordinates(whole);
    // A 5 x 4 window at pixel (2, 3) with the 32-byte stride of the whole picture. A copy that
    // took the rows as tightly packed would go wrong from the second row on.
    RyxBitmap view(whole.plane(0) + 3 * whole.stride(0) + 2 * 3, 5, 4, whole.stride(0), BGR24);
    RyxBitmap copy;
    copy.setFormat(YUV420P);
    ASSERT_TRUE(copy.copyFrom(view));
    EXPECT_EQ(copy.format(), BGR24);
    EXPECT_EQ(copy.width(), 5);
    EXPECT_EQ(copy.height(), 4);
    EXPECT_TRUE(copy.ownsMemory());
    EXPECT_EQ(copy.pixel(0, 0), coordinateColour(2, 3));
    // Pixel (4, 3) of the copy is (2 + 4, 3 + 3) = (6, 6) of the whole picture.
    EXPECT_EQ(copy.pixel(4, 3), coordinateColour(6, 6));

    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    ASSERT_TRUE(yuv.resize(7, 5, false));
    fillPlane(yuv, 2, 99);
    RyxBitmap yuvCopy;
    ASSERT_TRUE(yuvCopy.copyFrom(yuv));
    // A 7 x 5 picture has chroma planes of 4 x 3, so this is the last pixel of the last row in the
    // third plane.
    EXPECT_EQ(yuvCopy.plane(2)[yuvCopy.stride(2) * 2 + 3], 99);
}

// The ownership flag has to travel with the pointers. If it stayed behind, one bitmap would free
// memory it does not own and the other would leak its planes.
TEST(RyxBitmap, SwapExchangesEverything)
{
    RyxBitmap a;
    a.setFormat(YUV420P);
    ASSERT_TRUE(a.resize(8, 8, false));
    uint8_t* plane = a.plane(0);
    RyxBitmap b(false);
    a.swap(b);
    EXPECT_EQ(b.format(), YUV420P);
    EXPECT_EQ(b.plane(0), plane);
    EXPECT_TRUE(b.ownsMemory());
    EXPECT_FALSE(a.ownsMemory());
    EXPECT_EQ(a.width(), 0);
}

TEST(RyxBitmap, ViewNeverOwnsAndSizeChangesClearItsPointers)
{
    uint8_t memory[64] = {};
    RyxBitmap view(memory, 4, 4, 12, YUV420P);
    // A view has a single plane even when its format is planar, and it reports size 0.
    EXPECT_EQ(view.planeCount(), 1);
    EXPECT_EQ(view.plane(0), memory);
    EXPECT_EQ(view.planeSize(0), 0);
    EXPECT_TRUE(view.resize(2, 2, false));
    // The old pointer may not fit the new size, so resize on a view succeeds but drops it. The
    // caller must supply memory through setViewPlane before using pixels again.
    EXPECT_EQ(view.plane(0), nullptr);
    view.setViewPlane(memory, 8);
    EXPECT_EQ(view.plane(0), memory);
}

TEST(RyxBitmap, HalveAveragesTwoByTwoBlocks)
{
    RyxBitmap source;
    // With odd sides, 5 x 3 halves to 2 x 1: the last column and the last row have no partner and
    // are left out.
    ASSERT_TRUE(source.resize(5, 3, false));
    fillPlane(source, 0, 0);
    source.setPixel(0, 0, 4, 8, 0);
    source.setPixel(1, 0, 4, 0, 0);
    source.setPixel(0, 1, 4, 0, 0);
    source.setPixel(1, 1, 5, 0, 3);
    RyxBitmap half;
    halveBitmap(half, source);
    ASSERT_EQ(half.width(), 2);
    ASSERT_EQ(half.height(), 1);
    EXPECT_EQ(half.pixel(0, 0), 0x040200u);  // (4+4+4+5)>>2 = 4, 8>>2 = 2, 3>>2 = 0
    // canHalve accepts the size rounded down, here 5 / 2 = 2 by 3 / 2 = 1, and turns down a width
    // of 3.
    EXPECT_TRUE(canHalve(source, 2, 1));
    EXPECT_FALSE(canHalve(source, 3, 1));
}

TEST(RyxBitmap, BlendImagesWeighsByAlpha)
{
    uint8_t dst[3] = {255, 0, 100};
    const uint8_t src[3] = {0, 255, 100};
    // Alpha is the weight of the destination out of 255: 51 / 255 = 0.2. So 255 over 0 gives 51, 0
    // over 255 gives 204, and equal inputs stay 100.
    blendImages(dst, 3, src, 3, 1, 1, 51);  // dst x 0.2 + src x 0.8
    EXPECT_EQ(dst[0], 51);
    EXPECT_EQ(dst[1], 204);
    EXPECT_EQ(dst[2], 100);
}

TEST(RyxBitmap_parser, LoadBmpFillsPlaneZeroInFileOrder)
{
    vexor::test::TempDir dir;
    // 3 x 2 BGR24: rows of 12 bytes (9 + 3 padding), bottom-up as stored.
    std::string file = bmpFile(3, 2, 54, 24, 0);
    for (int i = 0; i < 24; ++i) {
        file[54 + i] = static_cast<char>(i);
    }
    vexor::test::writeFile(dir.file("icon.bmp"), file);
    RyxBitmap bitmap;
    ASSERT_TRUE(bitmap.loadBmp(dir.file("icon.bmp")));
    EXPECT_EQ(bitmap.width(), 3);
    EXPECT_EQ(bitmap.height(), 2);
    EXPECT_EQ(bitmap.format(), BGR24);
    EXPECT_EQ(bitmap.pixel(0, 0), 0x020100u);
    // Row 1 starts at file pixel byte 12, and bytes 0C 0D 0E read as BGR give 0x0E0D0C. Rows are
    // not flipped on loading: the first row stored in the file is row 0 here, so a bottom-up
    // picture stands on its head.
    EXPECT_EQ(bitmap.pixel(0, 1), 0x0E0D0Cu);
}

TEST(RyxBitmap_parser, LoadBmpOfABadFileLeavesTheBitmapAsItWas)
{
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"shorter than a header", std::string(53, 'B')},
        {"pixel offset beyond the file", bmpFile(2, 2, 200, 0, 0)},
        {"pixel offset at the end", bmpFile(2, 2, 54, 0, 0)},
        {"zero width", bmpFile(0, 2, 54, 16, 1)},
        {"negative height", bmpFile(2, -2, 54, 16, 1)},
        {"claimed 65500 x 65500", bmpFile(65500, 65500, 54, 16, 1)},
        {"width above 16384", bmpFile(16385, 1, 54, 16, 1)},
    };
    vexor::test::TempDir dir;
    for (const Case& c : cases) {
        // The bitmap starts with a size and a marked pixel, so a loader that resized or wrote
        // before finishing its checks would be noticed.
        RyxBitmap bitmap;
        ASSERT_TRUE(bitmap.resize(4, 4, false));
        bitmap.setPixel(1, 1, 1, 2, 3);
        vexor::test::writeFile(dir.file("bad.bmp"), c.bytes);
        EXPECT_FALSE(bitmap.loadBmp(dir.file("bad.bmp"))) << c.name;
        EXPECT_EQ(bitmap.width(), 4) << c.name;
        EXPECT_EQ(bitmap.pixel(1, 1), 0x010203u) << c.name;
    }
    RyxBitmap bitmap;
    EXPECT_FALSE(bitmap.loadBmp(dir.file("missing.bmp")));
}

TEST(RyxBitmap_parser, LoadBmpTakesNoMoreThanTheFileHas)
{
    // 4 x 4 needs 48 pixel bytes; the file has 10: the rest of the plane is left alone.
    const std::string file = bmpFile(4, 4, 54, 10, 0x5A);
    RyxBitmap bitmap;
    ASSERT_TRUE(bitmap.loadBmpData(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    // Index 9 is the last byte supplied. The claimed size sets the plane, while the length passed
    // in limits the copy.
    EXPECT_EQ(bitmap.plane(0)[9], 0x5A);
}

TEST(RyxBitmap, SaveRawWritesPlaneZeroOnly)
{
    vexor::test::TempDir dir;
    RyxBitmap bitmap;
    bitmap.setFormat(GRAY8);
    ASSERT_TRUE(bitmap.resize(3, 2, false));
    fillPlane(bitmap, 0, 'g');
    ASSERT_TRUE(bitmap.saveRaw(dir.file("dump.raw")));
    // Rows of 3 bytes padded to 4: the padding goes into the file too.
    const std::string dump = vexor::test::readFile(dir.file("dump.raw"));
    ASSERT_EQ(dump.size(), 8u);
    // Only the 3 picture bytes of each 4-byte row are compared, because fillPlane leaves the
    // padding unset.
    EXPECT_EQ(dump.substr(0, 3), "ggg");
    EXPECT_EQ(dump.substr(4, 3), "ggg");

    vexor::test::writeFile(dir.file("kept.raw"), "old");
    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    ASSERT_TRUE(yuv.resize(2, 2, false));
    EXPECT_FALSE(yuv.saveRaw(dir.file("kept.raw")));
    // The old text must survive, so the format has to be refused before the file is opened for
    // writing.
    EXPECT_EQ(vexor::test::readFile(dir.file("kept.raw")), "old");
}

namespace {

// Planes of a 6 x 4 YUV420P picture owned by a test holder, each byte its plane's mark.
struct HeldPicture {
    static constexpr int kWidth = 6;
    static constexpr int kHeight = 4;
    static constexpr int kStride = 32;
    // Must stay declared before planes, whose initialiser takes addresses inside this vector.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(3 * kStride * kHeight, 0);
    uint8_t* planes[3] = {bytes.data(), bytes.data() + kStride* kHeight, bytes.data() + 2 * kStride* kHeight};
    int strides[3] = {kStride, kStride, kStride};

    HeldPicture()
    {
        std::memset(planes[0], 'Y', kStride * kHeight);
        std::memset(planes[1], 'U', kStride * kHeight);
        std::memset(planes[2], 'V', kStride * kHeight);
    }
    // The holder stands for the decoder's reference: it lives as long as the bitmap shows the planes.
    std::shared_ptr<const void> holder() { return std::make_shared<int>(1); }
    // Each plane takes 32 * 4 = 128 bytes, so i / 128 picks the expected mark: byte 130 gives
    // index 1, 'U'. Padding is compared as well, so a stray write beyond a row's 6 pixels also
    // counts.
    bool untouched() const
    {
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != "YUV"[i / (kStride * kHeight)]) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

TEST(RyxBitmap, HeldPlanesAreShownWithoutCopyOrAllocation)
{
    HeldPicture picture;
    RyxBitmap bitmap;
    auto holder = picture.holder();
    // Taken before the holder is moved away. From then on the bitmap has the only strong
    // reference, and expired() tells exactly when it lets go.
    std::weak_ptr<const void> watch = holder;
    ASSERT_TRUE(bitmap.holdPlanes(YUV420P, HeldPicture::kWidth, HeldPicture::kHeight, picture.planes, picture.strides,
                                  std::move(holder)));
    EXPECT_TRUE(bitmap.holdsPlanes());
    EXPECT_EQ(bitmap.format(), YUV420P);
    EXPECT_EQ(bitmap.width(), HeldPicture::kWidth);
    EXPECT_EQ(bitmap.height(), HeldPicture::kHeight);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bitmap.plane(i), picture.planes[i]);
        EXPECT_EQ(bitmap.stride(i), HeldPicture::kStride);
        // Capacity counts the bitmap's own memory, so it stays 0 while it merely shows held
        // planes.
        EXPECT_EQ(bitmap.planeCapacity(i), 0);
    }
    EXPECT_FALSE(watch.expired());
    // Resizing for a new picture lets go of the held one without writing into it.
    ASSERT_TRUE(bitmap.resize(HeldPicture::kWidth, HeldPicture::kHeight, false));
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(bitmap.holdsPlanes());
    EXPECT_NE(bitmap.plane(0), picture.planes[0]);
    EXPECT_GT(bitmap.planeCapacity(0), 0);
    fillPlane(bitmap, 0, 1);
    EXPECT_TRUE(picture.untouched());
}

// Every change of a holding bitmap works on planes of its own; the held memory is never written.
TEST(RyxBitmap, ChangesOfAHoldingBitmapNeverWriteTheHeldPlanes)
{
    // Each entry runs on a fresh holding bitmap. A new call that alters a bitmap belongs in this
    // list too.
    const std::vector<std::pair<const char*, std::function<void(RyxBitmap&)>>> changes = {
        {"clear", [](RyxBitmap& b) { b.clear(); }},
        {"grow keeping content", [](RyxBitmap& b) { b.resize(8, 6, true); }},
        {"format", [](RyxBitmap& b) { b.setFormat(BGR24); }},
        {"alignment", [](RyxBitmap& b) { b.setAlign16(true); }},
        {"free", [](RyxBitmap& b) { b.freeData(); }},
        {"pool reset", [](RyxBitmap& b) { BitmapResetPolicy().reset(&b); }},
        {"copy into",
         [](RyxBitmap& b) {
             RyxBitmap other;
             other.setFormat(YUV420P);
             other.resize(4, 2, false);
             b.copyFrom(other);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        HeldPicture picture;
        RyxBitmap bitmap;
        auto holder = picture.holder();
        std::weak_ptr<const void> watch = holder;
        ASSERT_TRUE(bitmap.holdPlanes(YUV420P, HeldPicture::kWidth, HeldPicture::kHeight, picture.planes,
                                      picture.strides, std::move(holder)));
        change(bitmap);
        EXPECT_FALSE(bitmap.holdsPlanes());
        EXPECT_TRUE(watch.expired());
        for (int i = 0; i < bitmap.planeCount(); ++i) {
            // Some changes, such as freeing, leave no planes, so null has to be skipped. Where a
            // plane exists, the write shows whether it still points into the held memory, since
            // 0xEE matches none of the marks.
            if (bitmap.plane(i) != nullptr && bitmap.planeRows(i) > 0) {
                std::memset(bitmap.plane(i), 0xEE, static_cast<size_t>(bitmap.rowBytes(i)));
            }
        }
        EXPECT_TRUE(picture.untouched());
    }
}

TEST(RyxBitmap, HeldPixelsAreKeptWhenGrowingAndCopiedByCopyFrom)
{
    HeldPicture picture;
    // A byte that differs from the rest of the plane, so that real content is told apart from a
    // plain fill.
    picture.planes[0][1] = 'y';
    RyxBitmap copy;
    {
        // The scope ends the bitmap and its holder before the copy is read, so the copy has to
        // stand on its own.
        RyxBitmap bitmap;
        ASSERT_TRUE(bitmap.holdPlanes(YUV420P, HeldPicture::kWidth, HeldPicture::kHeight, picture.planes,
                                      picture.strides, picture.holder()));
        ASSERT_TRUE(copy.copyFrom(bitmap));
        ASSERT_TRUE(bitmap.resize(HeldPicture::kWidth, HeldPicture::kHeight + 2, true));
        EXPECT_EQ(bitmap.plane(0)[1], 'y');
        EXPECT_EQ(bitmap.plane(1)[0], 'U');
        EXPECT_EQ(bitmap.plane(2)[bitmap.stride(2)], 'V');
    }
    EXPECT_EQ(copy.plane(0)[0], 'Y');
    EXPECT_EQ(copy.plane(0)[1], 'y');
    EXPECT_EQ(copy.plane(2)[0], 'V');
    EXPECT_FALSE(copy.holdsPlanes());
}

TEST(RyxBitmap, HoldingKeepsTheOwnPlanesForLaterAndSwapCarriesTheHold)
{
    HeldPicture picture;
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    ASSERT_TRUE(bitmap.resize(64, 32, false));
    // The own block is remembered here, hidden while planes are held, and expected back after the
    // hold ends. It has to move along in the swap, since the resize that brings it back is made on
    // the other bitmap.
    const uint8_t* own = bitmap.plane(0);
    ASSERT_TRUE(bitmap.holdPlanes(YUV420P, HeldPicture::kWidth, HeldPicture::kHeight, picture.planes, picture.strides,
                                  picture.holder()));
    RyxBitmap other;
    other.swap(bitmap);
    EXPECT_FALSE(bitmap.holdsPlanes());
    EXPECT_TRUE(other.holdsPlanes());
    EXPECT_EQ(other.plane(0), picture.planes[0]);
    ASSERT_TRUE(other.resize(64, 32, false));
    EXPECT_EQ(other.plane(0), own);
    EXPECT_TRUE(picture.untouched());
    RyxBitmap view(picture.planes[0], 6, 4, 32, GRAY8);
    // Two refusals: a view cannot take over a hold, and a null holder is turned down because
    // nothing would keep the planes alive.
    EXPECT_FALSE(view.holdPlanes(YUV420P, 6, 4, picture.planes, picture.strides, picture.holder()));
    EXPECT_FALSE(other.holdPlanes(YUV420P, 6, 4, picture.planes, picture.strides, nullptr));
}
