/*
 * Draws lines, polygons and rectangles into small in-memory bitmaps and checks the resulting pixel
 * bytes, along with the hit tests of the polygon and the rectangle. A typical test fills a picture
 * with one value, sets up a shape, draws it, then reads single bytes or compares the whole set of
 * changed pixels. Line tests get their expected pixels from two helpers: one turns a red byte back
 * into a number of blends, the other recomputes the stepping without skipping any step. Each test
 * builds its own shapes and pictures, so the tests do not depend on one another's order.
 */
#include "common/media/overlay/overlay_objects.h"

#include "tests/common/test_support.h"
#include "tests/media_overlay/overlay_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

using vexor::test::bytesAt;
using vexor::test::changedPixels;
using vexor::test::fillPicture;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::TRyxBitmapLine;
using vms_common::graphics::TRyxBitmapPolygon;
using vms_common::graphics::TRyxBitmapRectangle;
using Point = vms_common::math::Point2D<int>;

// How many times each pixel was blended: red 255 over black at 50 % gives 128, 192, 224, ... so the
// red byte tells the count.
std::map<std::pair<int, int>, int> blendCounts(const RyxBitmap& bitmap)
{
    std::map<std::pair<int, int>, int> counts;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            int red = bytesAt(bitmap, x, y)[2];
            int n = 0;
            int value = 0;
            // Replays the blend from black until it meets the red byte found: 0, 128, 192, 224,
            // 240, 248, 252, 254, 255. The eighth blend saturates at 255, so the limit of 8 loses
            // nothing and also ends the search for a value outside the series, which is then
            // reported as 8.
            while (value != red && n < 8) {
                value = 255 - (255 - value) * 50 / 100;
                ++n;
            }
            // Pixels still black stay out of the map, so comparing whole maps also catches a pixel
            // drawn where none was expected.
            if (n > 0) {
                counts[{x, y}] = n;
            }
        }
    }
    return counts;
}

// One line to draw into an 8 x 8 black picture. Pixels that fall outside the picture are simply
// left out of the expected map.
struct LineCase {
    const char* name;
    int x1, y1, x2, y2, width;
    std::map<std::pair<int, int>, int> plotted;  // pixel -> times blended
};

// GoogleTest finds this overload through the parameter's type and prints the case name in place of
// the raw bytes. It has to stay in the namespace of LineCase for that lookup to work.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class BitmapLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(BitmapLineCases, PlotsThePixelsOfTheStepping)
{
    const LineCase& c = GetParam();
    RyxBitmap bitmap;
    fillPicture(bitmap, 8, 8, 0);
    TRyxBitmapLine line;
    line.setColor(255);
    // At 50 % a second blend changes the byte again (128, then 192), so a pixel plotted twice can
    // be told from one plotted once. An opaque line would hide that.
    line.setTransparency(50);
    line.setWidth(c.width);
    line.setPoints(c.x1, c.y1, c.x2, c.y2);
    line.draw(bitmap);
    EXPECT_EQ(blendCounts(bitmap), c.plotted) << c.name;
}

// The x-major case shows the rounding: y starts at 0.5 and grows by 1/3 a step, giving 0.83 and
// then 1.17, so the row changes at x = 2. Width 2 plots a pixel with its four direct neighbours;
// in the corner two of those fall outside and three pixels remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapLineCases,
    ::testing::Values(LineCase{"single point", 5, 5, 5, 5, 1, {{{5, 5}, 1}}},
                      LineCase{"wide point in the corner", 0, 0, 0, 0, 2, {{{0, 0}, 1}, {{1, 0}, 1}, {{0, 1}, 1}}},
                      LineCase{"x-major", 0, 0, 3, 1, 1, {{{0, 0}, 1}, {{1, 0}, 1}, {{2, 1}, 1}, {{3, 1}, 1}}},
                      // Truncation toward zero moves the steps left of x = 0 one pixel right: (0, 0) twice, and the
                      // end point (-2, -1) is never plotted.
                      LineCase{"toward negative", 2, 0, -2, -1, 1, {{{2, 0}, 1}, {{1, 0}, 1}, {{0, 0}, 2}}},
                      LineCase{"vertical upward", 3, 4, 3, 1, 1, {{{3, 1}, 1}, {{3, 2}, 1}, {{3, 3}, 1}, {{3, 4}, 1}}},
                      LineCase{"y-major", 1, 1, 2, 4, 1, {{{1, 1}, 1}, {{1, 2}, 1}, {{2, 3}, 1}, {{2, 4}, 1}}}),
    [](const auto& info) {
        // GoogleTest accepts just letters, digits and underscores in a parameterised name, so
        // "x-major" becomes "x_major". The results must stay unique after this replacement.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for a negative char value.
            if (!isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(BitmapLine, BlendRule)
{
    // The expected red is colour - (colour - below) * transparency / 100 in integer arithmetic.
    // For 255 over 7 at 85: 248 * 85 / 100 = 210, and 255 - 210 = 45. For 0 over 255 at 50 the
    // division truncates toward zero, which gives 127 and not 128.
    struct Case {
        int colour;
        uint8_t below;
        int transparency;
        uint8_t red;
    } cases[] = {{255, 0, 0, 255}, {255, 0, 100, 0}, {255, 0, 50, 128}, {0, 255, 50, 127}, {255, 7, 85, 45}};
    for (const Case& c : cases) {
        RyxBitmap bitmap;
        fillPicture(bitmap, 4, 4, c.below);
        TRyxBitmapLine line;
        line.setColor(c.colour);
        line.setTransparency(c.transparency);
        line.setPoints(1, 1, 1, 1);
        line.draw(bitmap);
        EXPECT_EQ(bytesAt(bitmap, 1, 1)[2], c.red) << c.colour << " over " << int(c.below) << " at " << c.transparency;
    }
}

TEST(BitmapLine, ColourBytesGoBlueGreenRed)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 4, 4, 0);
    TRyxBitmapLine line;
    line.setColor(0x23CDC2);  // red 0xC2, green 0xCD, blue 0x23
    // No transparency is set, so the exact bytes expected below also require a new line to be
    // opaque.
    line.setPoints(0, 0, 0, 0);
    line.draw(bitmap);
    EXPECT_EQ(bytesAt(bitmap, 0, 0), (std::array<uint8_t, 3>{0x23, 0xCD, 0xC2}));
    EXPECT_EQ(line.color(), 0x23CDC2u);
}

// The stepping rule itself, every step visited: the reference for lines whose ends lie far outside.
std::set<std::pair<int, int>> referenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int width, int height)
{
    // Here width and height are the size of the picture, not of the pen. The pen is fixed to the
    // five-pixel cross of setWidth(2), so a caller has to draw with that width. The two ends must
    // differ, because the step count is used as a divisor.
    std::set<std::pair<int, int>> out;
    auto plot = [&](int64_t x, int64_t y) {
        const int64_t around[5][2] = {{x, y - 1}, {x - 1, y}, {x, y}, {x + 1, y}, {x, y + 1}};
        for (const auto& p : around) {
            if (p[0] >= 0 && p[1] >= 0 && p[0] < width && p[1] < height) {
                out.insert({int(p[0]), int(p[1])});
            }
        }
    };
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    // The offsets are computed in float and widened to double only for the sum. Their rounding is
    // part of the expected result, so doing it all in double could move pixels of a long line.
    const float m = float(steps);
    for (int64_t k = 0; k <= steps; ++k) {
        const float i = float(k);
        plot(int64_t(std::trunc(double(x1) + 0.5 + double(float(dx) * i / m))),
             int64_t(std::trunc(double(y1) + 0.5 + double(float(dy) * i / m))));
    }
    return out;
}

TEST(BitmapLine, FarAwayEndsDrawTheSameVisiblePart)
{
    // The first case has 4,000,000 steps, of which about 64 fall on the 64 visible columns, near
    // row 24. The second is steep, the third diagonal, and the last starts inside the picture and
    // leaves it on the left.
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{-2000000, 20, 2000000, 27},
                 {30, -3000000, 33, 3000000},
                 {-1000000, -1000000, 1000000, 1000000},
                 {63, 5, -900000, 41}};
    for (const Case& c : cases) {
        RyxBitmap bitmap;
        fillPicture(bitmap, 64, 48, 0);
        TRyxBitmapLine line;
        line.setColor(0xFFFFFF);
        line.setWidth(2);
        line.setPoints(c.x1, c.y1, c.x2, c.y2);
        line.draw(bitmap);
        EXPECT_EQ(changedPixels(bitmap, 0), referenceLine(c.x1, c.y1, c.x2, c.y2, 64, 48))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(BitmapLine, EndsAtTheIntegerLimitsFinishQuickly)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 64, 48, 0);
    TRyxBitmapLine line;
    line.setColor(0xFFFFFF);
    // Four billion steps if every step were visited.
    line.setPoints(INT32_MIN, 20, INT32_MAX, 21);
    // CPU time of this thread is measured, so waiting for a busy machine does not count. Both long
    // lines share the one-second limit; the vertical one below is checked for its pixels instead.
    const double start = vexor::test::threadCpuSeconds();
    line.draw(bitmap);
    line.setPoints(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    line.draw(bitmap);
    EXPECT_LT(vexor::test::threadCpuSeconds() - start, 1.0);

    RyxBitmap vertical;
    fillPicture(vertical, 16, 16, 0);
    line.setPoints(5, INT32_MIN, 5, INT32_MAX);
    line.draw(vertical);
    // With x constant, a line one pixel wide must leave exactly one pixel in each of the 16 rows.
    EXPECT_EQ(changedPixels(vertical, 0).size(), 16u);
}

// ---------------------------------------------------------------------------------------------------------

void setSquare(TRyxBitmapPolygon& polygon, bool reversed)
{
    std::vector<Point> corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    if (reversed) {
        std::reverse(corners.begin(), corners.end());
    }
    // Clearing first lets the helper be used on a polygon that already has corners. Each corner is
    // then added as a new heap object, since the list holds pointers.
    polygon.points().Clear();
    for (const Point& p : corners) {
        polygon.points().Add(new Point(p));
    }
}

TEST(BitmapPolygon, WindingTestOfTheSquareInBothOrders)
{
    // The right and bottom edges count as inside, the left and top ones as outside: 0 < x <= 10
    // and 0 < y <= 10. Reversing the corners flips the sign of the winding, which must not change
    // an answer.
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{5, 5, true},  {10, 5, true}, {5, 10, true},  {10, 10, true}, {0, 5, false},
                 {5, 0, false}, {0, 0, false}, {11, 5, false}, {-1, 5, false}, {5, 11, false}};
    for (bool reversed : {false, true}) {
        TRyxBitmapPolygon polygon;
        setSquare(polygon, reversed);
        for (const Case& c : cases) {
            EXPECT_EQ(polygon.contains(c.x, c.y), c.inside) << c.x << "," << c.y << (reversed ? " reversed" : "");
        }
    }
    TRyxBitmapPolygon empty;
    EXPECT_FALSE(empty.contains(0, 0));
}

TEST(BitmapPolygon, FillsByNonZeroWinding)
{
    // Winding 2: the square listed twice around; a bow-tie: a left and a right triangle meeting at (10, 10).
    const std::vector<Point> twice = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2}, {12, 2}, {12, 12}, {2, 12}};
    // The two triangles run in opposite directions, so their windings have opposite signs and both
    // must still be filled. In the doubled square, an even-odd rule would leave the middle empty.
    const std::vector<Point> bowTie = {{0, 0}, {20, 20}, {20, 0}, {0, 20}};
    for (int shape = 0; shape < 2; ++shape) {
        const std::vector<Point>& corners = shape == 0 ? twice : bowTie;
        TRyxBitmapPolygon polygon;
        for (const Point& p : corners) {
            polygon.points().Add(new Point(p));
        }
        polygon.setFilled(true);
        polygon.setColor(0xFFFFFF);
        RyxBitmap bitmap;
        fillPicture(bitmap, 24, 24, 0);
        polygon.draw(bitmap);
        if (shape == 0) {
            EXPECT_EQ(bytesAt(bitmap, 7, 7)[0], 255);
            EXPECT_EQ(bytesAt(bitmap, 1, 7)[0], 0);
        } else {
            EXPECT_EQ(bytesAt(bitmap, 4, 10)[0], 255) << "left triangle";
            EXPECT_EQ(bytesAt(bitmap, 16, 10)[0], 255) << "right triangle";
            EXPECT_EQ(bytesAt(bitmap, 10, 4)[0], 0) << "above the crossing";
            EXPECT_EQ(bytesAt(bitmap, 10, 16)[0], 0) << "below the crossing";
        }
    }
}

TEST(BitmapPolygon, EdgesOpenOrClosedAndOnePointPolygon)
{
    TRyxBitmapPolygon polygon;
    polygon.points().Add(new Point(1, 1));
    polygon.points().Add(new Point(6, 1));
    polygon.points().Add(new Point(6, 6));
    polygon.setColor(0xFFFFFF);
    RyxBitmap closed;
    fillPicture(closed, 8, 8, 0);
    polygon.draw(closed);
    // The polygon is neither filled nor explicitly closed here, and (3, 3) lies on the diagonal
    // back to the first corner, so this pixel shows that a new polygon is closed.
    EXPECT_EQ(bytesAt(closed, 3, 3)[0], 255) << "closing edge (6,6)-(1,1)";

    polygon.setClosed(false);
    RyxBitmap open;
    fillPicture(open, 8, 8, 0);
    polygon.draw(open);
    EXPECT_EQ(bytesAt(open, 3, 3)[0], 0);
    // The edge from (6, 1) to (6, 6) must remain; opening the polygon drops just the closing edge.
    EXPECT_EQ(bytesAt(open, 6, 4)[0], 255);

    TRyxBitmapPolygon single;
    single.points().Add(new Point(2, 3));
    single.setColor(0xFFFFFF);
    RyxBitmap one;
    fillPicture(one, 8, 8, 0);
    single.draw(one);
    EXPECT_EQ(changedPixels(one, 0), (std::set<std::pair<int, int>>{{2, 3}}));
}

TEST(BitmapPolygon, NullPointCountsAsEmpty)
{
    TRyxBitmapPolygon polygon;
    polygon.points().Add(new Point(0, 0));
    // One null among valid points empties the whole polygon, for the outline, the fill and the hit
    // test alike. Skipping the null instead would leave a line from (0, 0) to (5, 5), and (1, 1)
    // lies on it.
    polygon.points().Add(nullptr);
    polygon.points().Add(new Point(5, 5));
    polygon.setFilled(true);
    polygon.setColor(0xFFFFFF);
    RyxBitmap bitmap;
    fillPicture(bitmap, 8, 8, 0);
    polygon.draw(bitmap);
    EXPECT_TRUE(changedPixels(bitmap, 0).empty());
    EXPECT_FALSE(polygon.contains(1, 1));
}

// ---------------------------------------------------------------------------------------------------------

TEST(BitmapRectangle, SolidBorderIsOpaqueAndInsideTransparent)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 20, 20, 0);
    TRyxBitmapRectangle rect;
    rect.setColor(255);
    rect.setTransparency(85);
    rect.setFilled(true);
    rect.setSolidBorder(true);
    rect.setRect(2, 3, 10, 12);
    rect.draw(bitmap);
    EXPECT_EQ(bytesAt(bitmap, 2, 3)[2], 255);
    EXPECT_EQ(bytesAt(bitmap, 10, 12)[2], 255);
    EXPECT_EQ(bytesAt(bitmap, 6, 3)[2], 255);
    EXPECT_EQ(bytesAt(bitmap, 2, 8)[2], 255);
    // The inside is blended once: 255 * 85 / 100 = 216, which leaves 39. The corners (2, 3) and
    // (10, 12) are both part of the border, so right and bottom are inclusive, and column 11 stays
    // black.
    EXPECT_EQ(bytesAt(bitmap, 5, 7)[2], 255 - 255 * 85 / 100);
    EXPECT_EQ(bytesAt(bitmap, 11, 7)[2], 0);
}

TEST(BitmapRectangle, OutlineFilledAndEmptyAreas)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 12, 12, 0);
    TRyxBitmapRectangle rect;
    rect.setColor(0xFFFFFF);
    rect.setRect(2, 2, 5, 4);
    rect.draw(bitmap);
    std::set<std::pair<int, int>> outline;
    // Ten pixels in all: four in each of rows 2 and 4, and the two sides in row 3. Comparing the
    // complete set also proves that (3, 3) and (4, 3) stay untouched.
    for (int x = 2; x <= 5; ++x) {
        outline.insert({x, 2});
        outline.insert({x, 4});
    }
    outline.insert({2, 3});
    outline.insert({5, 3});
    EXPECT_EQ(changedPixels(bitmap, 0), outline);

    RyxBitmap empty;
    fillPicture(empty, 12, 12, 0);
    rect.setFilled(true);
    // Reversed sides mean an empty area; they are not swapped.
    rect.setRect(6, 2, 5, 4);  // right < left
    rect.draw(empty);
    EXPECT_TRUE(changedPixels(empty, 0).empty());
}

TEST(BitmapRectangle, RightEdgeBeyondThePictureIsDrawnInTheLastColumn)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 10, 10, 0);
    TRyxBitmapRectangle rect;
    rect.setColor(0xFFFFFF);
    // Both far edges lie outside the 10 x 10 picture, so the right border must appear in column 9
    // and the bottom border in row 9.
    rect.setRect(2, 2, 50, 50);
    rect.draw(bitmap);
    for (int y = 2; y < 10; ++y) {
        EXPECT_EQ(bytesAt(bitmap, 9, y)[0], 255) << y;
    }
    for (int x = 2; x < 10; ++x) {
        EXPECT_EQ(bytesAt(bitmap, x, 9)[0], 255) << x;
    }
}

TEST(BitmapRectangle, NegativeLeftContinuesInTheRowAbove)
{
    // 8 pixels: rows of exactly 24 bytes.
    RyxBitmap bitmap;
    fillPicture(bitmap, 8, 8, 0);
    TRyxBitmapRectangle rect;
    rect.setColor(0xFFFFFF);
    rect.setFilled(true);
    // The start is computed as a byte offset without clipping the left side: 3 * 24 - 2 * 3 = 66,
    // which is byte 18 of row 2 and so column 6.
    rect.setRect(-2, 3, 1, 3);
    rect.draw(bitmap);
    // Row 3 from column -2: the last two pixels of row 2, then columns 0 and 1 of row 3.
    EXPECT_EQ(changedPixels(bitmap, 0), (std::set<std::pair<int, int>>{{6, 2}, {7, 2}, {0, 3}, {1, 3}}));
}

TEST(BitmapRectangle, HandleMarksNeverWritePastThePlane)
{
    // A view over a buffer with guard bytes: 5 x 5 pixels, rows of 16 bytes (one byte of padding).
    constexpr int kWidth = 5;
    constexpr int kHeight = 5;
    constexpr int kStride = 16;
    // The plane takes the first 80 bytes and the 32 bytes after it are the guard. The vector has
    // to outlive the view, which draws straight into it.
    std::vector<uint8_t> memory(kStride * kHeight + 32, 0xAB);
    std::fill(memory.begin(), memory.begin() + kStride * kHeight, 0);
    RyxBitmap view(memory.data(), kWidth, kHeight, kStride, 0);
    TRyxBitmapRectangle rect;
    rect.setColor(0xFFFFFF);
    rect.setShowHandles(true);
    // The mark around (4, 4) reaches two pixels further, to column and row 6. Row 5 would start at
    // byte 80, the first guard byte, so an unclipped mark would show up there.
    rect.setRect(0, 0, 4, 4);
    rect.draw(view);
    for (size_t i = kStride * kHeight; i < memory.size(); ++i) {
        EXPECT_EQ(memory[i], 0xAB) << "byte " << i << " past the plane";
    }
    EXPECT_EQ(bytesAt(view, 4, 4)[0], 255);
}

TEST(BitmapRectangle, HandleHitOrder)
{
    TRyxBitmapRectangle rect;
    rect.setRect(10, 10, 14, 14);
    EXPECT_EQ(rect.handleAt(12, 12), 0) << "without handles";
    rect.setShowHandles(true);
    // In this small rectangle (12, 12) is within two pixels of all eight handles, so the answer
    // depends purely on the order in which they are tested.
    EXPECT_EQ(rect.handleAt(12, 12), 4) << "middle-left wins over the overlapping handles";

    rect.setRect(100, 100, 200, 160);
    // Handles are numbered row by row, 1 to 3 on top, 4 and 5 at the sides, 6 to 8 below, and
    // reach two pixels each way. So (202, 102) still hits 3, while (103, 100) is three pixels off
    // and hits none.
    struct Case {
        int x, y, handle;
    } cases[] = {{100, 100, 1}, {150, 98, 2},  {202, 102, 3}, {98, 130, 4},  {200, 130, 5},
                 {100, 160, 6}, {150, 162, 7}, {200, 160, 8}, {150, 130, 0}, {103, 100, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(rect.handleAt(c.x, c.y), c.handle) << c.x << "," << c.y;
    }
    // Unlike the polygon's hit test, the rectangle's includes its left edge.
    EXPECT_TRUE(rect.contains(100, 160));
    EXPECT_FALSE(rect.contains(99, 160));
}

TEST(BitmapRectangle, HandleMarksAreOpaqueSquares)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 40, 40, 0);
    TRyxBitmapRectangle rect;
    rect.setColor(255);
    rect.setTransparency(50);
    rect.setShowHandles(true);
    rect.setRect(10, 10, 30, 30);
    rect.draw(bitmap);
    // A mark is 5 x 5 pixels centred on its handle, here columns 18 to 22 and rows 8 to 12. Red
    // 255 throughout means it ignores the 50 % set above.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            EXPECT_EQ(bytesAt(bitmap, 20 + dx, 10 + dy)[2], 255) << "top-middle mark";
        }
    }
    // Column 15 lies between the corner mark, which ends at 12, and the middle mark, which starts
    // at 18, so it shows the plain border blended once.
    EXPECT_EQ(bytesAt(bitmap, 15, 10)[2], 128) << "the border keeps its transparency";
}

}  // namespace
