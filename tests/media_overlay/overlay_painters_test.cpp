/*
 * Draws shapes and text with the two overlay painters into small bitmaps and compares the
 * resulting bytes with hand-computed values, with direct OpenCV calls or with the overlay text and
 * line classes. The text block layout is checked on its own first and later supplies the boxes in
 * which drawn glyphs must lie. The last tests call the polygon and line functions directly with
 * vertices up to the ends of the int range, judged by distance formulas in double. Painters keep
 * their colours, widths and transparencies between calls, so the setters come before the drawing
 * they affect. No state passes from one test to another.
 */
#include "common/media/overlay/details/overlay_far_shapes.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/overlay_objects.h"
#include "common/media/overlay/overlay_text.h"
#include "common/media/overlay/vca_ryx_painter.h"

#include "tests/common/test_support.h"
#include "tests/media_overlay/overlay_test_support.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using vexor::test::bytesAt;
using vexor::test::changedPixels;
using vexor::test::fillGradient;
using vexor::test::fillPicture;
using vms_common::graphics::IPainter;
using vms_common::graphics::layoutTextBlock;
using vms_common::graphics::OpenCVPainter;
using vms_common::graphics::PainterRect;
using vms_common::graphics::PainterSize;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::TRyxBitmapText;
using vms_common::graphics::vca::RyxPainter;
using Point = vms_common::math::Point2D<int>;
using Bytes = std::array<uint8_t, 3>;

// The flags are bits that can be joined with |. With none set, a block starts at the left and top
// edges of its rectangle, as the layout cases expect for flags 0.
constexpr int kHCenter = vms_common::graphics::PainterAlignHCenter;
constexpr int kVCenter = vms_common::graphics::PainterAlignVCenter;
constexpr int kRight = vms_common::graphics::PainterAlignRight;
constexpr int kBottom = vms_common::graphics::PainterAlignBottom;

bool sameBytes(const RyxBitmap& a, const RyxBitmap& b)
{
    // The sizes must match before the rows are compared, because the loop takes its limits from a
    // alone and would otherwise read past a smaller b.
    if (a.width() != b.width() || a.height() != b.height()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        // Compares only the three bytes per pixel in plane 0, row by row. Each bitmap uses its own
        // stride, so padding at the row ends may differ without making the pictures unequal.
        if (std::memcmp(a.plane(0) + int64_t(y) * a.stride(0), b.plane(0) + int64_t(y) * b.stride(0),
                        size_t(a.width()) * 3) != 0) {
            return false;
        }
    }
    return true;
}

// The point size whose lines are exactly `height` pixels high in the default face, or 0.
int pointSizeForLineHeight(int height)
{
    // Tries sizes upwards from 4 to 39 points and returns the first match, so the result is the
    // smallest fitting size.
    for (int points = 4; points < 40; ++points) {
        TRyxBitmapText text;
        text.font().size.pointSize = points;
        // The height in pixels is kept in step with the point size and given as a negative number.
        // At 96 dpi, 10 points give -(960 / 72) = -13. Both sizes are set before createFont(),
        // which in turn precedes the measuring.
        text.font().size.pixelHeight = -int(int64_t(points) * text.font().size.dpi / 72);
        text.createFont();
        text.setText("Ag");
        if (text.textSize().height == height) {
            return points;
        }
    }
    // Callers use 0 as false and skip the checks that need this exact line height, since the fonts
    // present decide whether it can be reached.
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Text block layout, shared by both painters.

TEST(PainterTextLayout, Alignments)
{
    // For right and bottom alignment the 37-row block starts at row 250 - 37 = 213 and its second
    // line at 213 + 16 + 5 = 234. Each line is aligned by its own width: 300 - 40 = 260 and 300 -
    // 60 = 240.
    const PainterRect rect{100, 50, 300, 250};  // centre row 150, centre column 200
    struct Case {
        int flags;
        std::vector<PainterSize> sizes;
        int spacing;
        std::vector<Point> expected;
    } cases[] = {
        // Two lines of 16 with spacing 5: 37 rows, the first line's top at the centre row minus 18.
        {kHCenter | kVCenter, {{40, 16}, {60, 16}}, 5, {{180, 132}, {170, 153}}},
        {0, {{40, 16}, {60, 16}}, 5, {{100, 50}, {100, 71}}},
        {kRight | kBottom, {{40, 16}, {60, 16}}, 5, {{260, 213}, {240, 234}}},
        {kVCenter, {{40, 14}}, 5, {{100, 143}}},  // a single line has no spacing
        {0x1 | 0x20, {{40, 14}}, 5, {{100, 50}}},  // other bits are ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layoutTextBlock(rect, c.flags, c.sizes, c.spacing), c.expected) << "flags " << c.flags;
    }
    // No lines must give no positions, even with a vertical alignment that has to work with the
    // block's height.
    EXPECT_TRUE(layoutTextBlock(rect, kVCenter, {}, 5).empty());
}

// ---------------------------------------------------------------------------------------------------------
// OpenCV painter

TEST(OpenCVPainter, DefaultFillTransparencyIsOne)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 40, 30, 0);
    OpenCVPainter painter(bitmap);
    EXPECT_EQ(painter.fillTransparency(), 1);
    painter.setFillColor(0xFFFFFF);
    painter.drawRect(5, 5, 10, 10, true);
    // The exact product is 252.45. The black background adds nothing, so the result shows the
    // weight of the fill alone.
    EXPECT_EQ(bytesAt(bitmap, 8, 8), (Bytes{252, 252, 252})) << "255 x 0.99, rounded by OpenCV";
}

// The rectangle is limited to end at width - 1 and height - 1. A 100 x 50 request at the origin
// thus shrinks to 99 x 49, and its far edges lie in column 98 and row 48.
TEST(OpenCVPainter, RectangleStopsShortOfTheLastColumnAndRow)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 100, 50, 0);
    OpenCVPainter painter(bitmap);
    painter.setPenColor(0xFFFFFF);
    painter.drawRect(0, 0, 100, 50, false);
    EXPECT_EQ(bytesAt(bitmap, 98, 20)[0], 255);
    EXPECT_EQ(bytesAt(bitmap, 99, 20)[0], 0);
    EXPECT_EQ(bytesAt(bitmap, 40, 48)[0], 255);
    EXPECT_EQ(bytesAt(bitmap, 40, 49)[0], 0);
    EXPECT_EQ(bytesAt(bitmap, 0, 0)[0], 255);
    EXPECT_EQ(bytesAt(bitmap, 50, 25)[0], 0);

    RyxBitmap untouched;
    fillPicture(untouched, 20, 20, 0);
    OpenCVPainter degenerate(untouched);
    degenerate.setPenColor(0xFFFFFF);
    // In a bitmap 20 pixels wide the limit is column 19, where this rectangle starts, so 19 - 19 =
    // 0 columns remain.
    degenerate.drawRect(19, 5, 10, 10, false);  // clamped to 0 columns
    degenerate.drawRect(5, 5, 0, 3, true);
    degenerate.drawRect(-30, 2, 10, 10, true);  // wholly left of the bitmap
    EXPECT_TRUE(changedPixels(untouched, 0).empty());
}

// A rectangle starting left of or above the bitmap is cut at its edge and still ends where it ends.
TEST(OpenCVPainter, RectangleStartingOutsideIsCutAtTheEdge)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 40, 30, 0);
    OpenCVPainter painter(bitmap);
    painter.setFillColor(0xFFFFFF);
    // The default fill transparency of 1 would turn white into 252, so it is set to 0 to get the
    // 255 expected below.
    painter.setFillTransparency(0);
    // The end is fixed by the requested position: -6 + 10 = 4 and -4 + 10 = 6. Columns 0 to 3 and
    // rows 0 to 5 are filled. Moving the start to 0 without shortening the size would fill up to
    // column 9.
    painter.drawRect(-6, -4, 10, 10, true);
    EXPECT_EQ(bytesAt(bitmap, 0, 0)[0], 255);
    EXPECT_EQ(bytesAt(bitmap, 3, 5)[0], 255);
    EXPECT_EQ(bytesAt(bitmap, 4, 2)[0], 0) << "right of the rectangle's end";
    EXPECT_EQ(bytesAt(bitmap, 2, 6)[0], 0) << "below the rectangle's end";
}

TEST(OpenCVPainter, TransparentRectangleFillBlends)
{
    RyxBitmap bitmap;
    // A grey background lets both halves of the blend show. Over black, a wrong weight for the old
    // pixel would go unnoticed.
    fillPicture(bitmap, 30, 30, 100);
    OpenCVPainter painter(bitmap);
    painter.setFillColor(0xFFFFFF);
    painter.setFillTransparency(40);
    painter.drawRect(2, 2, 10, 10, true);
    EXPECT_EQ(bytesAt(bitmap, 5, 5)[0], 193) << "255 x 0.6 + 100 x 0.4";
    EXPECT_EQ(bytesAt(bitmap, 20, 20)[0], 100);
}

TEST(OpenCVPainter, BlendPixelAtTheEndOfTheBuffer)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 8, 4, 0);  // stride 24: exactly three bytes per pixel
    // The test depends on rows without padding. Pixel (7, 3) then takes bytes 93 to 95 of 96, so
    // access to a fourth byte would pass the end of the picture.
    ASSERT_EQ(bitmap.stride(0), 24);
    OpenCVPainter painter(bitmap);
    painter.setPenColor(0xFFFFFF);
    painter.blendPixel(7, 3);
    // Column 8 of the last row would start at byte 96, just past the picture, and column -1 of the
    // first row would start before it. Both calls must leave the pixels alone.
    painter.blendPixel(8, 3);
    painter.blendPixel(-1, 0);
    EXPECT_EQ(changedPixels(bitmap, 0), (std::set<std::pair<int, int>>{{7, 3}}));
}

TEST(OpenCVPainter, SubpixelCoverage)
{
    // The point's fraction is shared among four pixels, and transparency is 100 minus the coverage
    // in percent. At x = 10.25 and y = 10 the left pixel gets 75 % coverage, so transparency 25,
    // the right one gets 25 %, and the row below gets none.
    struct Case {
        float x, y;
        std::vector<std::pair<std::pair<int, int>, int>> transparencies;  // pixel -> transparency
    } cases[] = {
        {10.0f, 10.0f, {{{10, 10}, 0}, {{11, 10}, 100}, {{10, 11}, 100}, {{11, 11}, 100}}},
        {10.5f, 10.5f, {{{10, 10}, 75}, {{11, 10}, 75}, {{10, 11}, 75}, {{11, 11}, 75}}},
        {10.25f, 10.0f, {{{10, 10}, 25}, {{11, 10}, 75}, {{10, 11}, 100}, {{11, 11}, 100}}},
    };
    for (const Case& c : cases) {
        RyxBitmap bitmap;
        fillPicture(bitmap, 20, 20, 0);
        OpenCVPainter painter(bitmap);
        painter.setPenColor(0xFFFFFF);
        painter.plotSubpixel(c.x, c.y);
        for (const auto& [pixel, t] : c.transparencies) {
            // Uses the integer blend over black. Transparency 75 gives 255 - 19125 / 100 = 255 -
            // 191 = 64, and 25 gives 255 - 63 = 192.
            EXPECT_EQ(bytesAt(bitmap, pixel.first, pixel.second)[0], 255 - 255 * t / 100)
                << c.x << "," << c.y << " pixel " << pixel.first << "," << pixel.second;
        }
        // The pixel to the lower right is handled last, and its transparency remains as the pen's.
        // Code that draws on after this call has to set the transparency again.
        EXPECT_EQ(painter.transparency(), c.transparencies.back().second) << "the last coverage stays";
    }
    RyxBitmap bitmap;
    fillPicture(bitmap, 20, 20, 0);
    OpenCVPainter painter(bitmap);
    painter.setPenColor(0xFFFFFF);
    // Negative, just past the last column or row, not a number and infinite: each is tried once as
    // x and once as y, because one bad coordinate is enough to reject the point.
    for (float bad : {-0.5f, 20.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        painter.plotSubpixel(bad, 5.0f);
        painter.plotSubpixel(5.0f, bad);
    }
    EXPECT_TRUE(changedPixels(bitmap, 0).empty());
    painter.plotSubpixel(19.5f, 19.5f);  // the last pixel has no neighbours to spread to
    EXPECT_EQ(changedPixels(bitmap, 0), (std::set<std::pair<int, int>>{{19, 19}}));
}

TEST(OpenCVPainter, TransparentPolygonFillEqualsTheWholePictureBlend)
{
    // One vertex lies left of the 80 x 60 picture and one below it, so the comparison also covers
    // a polygon that is cut at the picture's edges.
    const std::vector<Point> points = {{10, 5}, {60, 20}, {45, 70}, {-10, 40}, {5, 30}};
    RyxBitmap bitmap;
    fillGradient(bitmap, 80, 60);
    RyxBitmap reference;
    // The copy is taken before the painter draws, so both results start from the same gradient.
    reference.copyFrom(bitmap);

    OpenCVPainter painter(bitmap);
    painter.setFillColor(0x3366CC);
    painter.setFillTransparency(30);
    painter.setPenColor(0x00FF00);
    painter.setLineWidth(2);
    painter.drawPolygon(points, true, true);

    // What the rule says: the whole picture copied, the polygon filled into the copy, the two blended.
    cv::Mat picture(reference.height(), reference.width(), CV_8UC3, reference.plane(0), size_t(reference.stride(0)));
    // The first matrix only wraps the reference bitmap's memory. Filling it directly would destroy
    // the old pixels that the blend still needs, hence the separate copy.
    cv::Mat copy = picture.clone();
    std::vector<cv::Point> contour;
    for (const Point& p : points) {
        contour.emplace_back(p.x, p.y);
    }
    // A colour's highest byte is the first byte of a BGR pixel, so 0x3366CC becomes 0x33, 0x66,
    // 0xCC in memory order.
    cv::fillPoly(copy, std::vector<std::vector<cv::Point>>{contour}, cv::Scalar(0x33, 0x66, 0xCC), cv::LINE_8);
    // Transparency 30 means weight 0.7 for the filled copy and 0.3 for the old picture. Outside
    // the polygon both inputs are equal and the pixels keep their values. The result goes straight
    // into the reference bitmap.
    cv::addWeighted(copy, 0.7, picture, 0.3, 0.0, picture);
    // The outline follows the blend and so stays opaque. Drawn earlier, it would be mixed with the
    // old picture as well.
    cv::polylines(picture, std::vector<std::vector<cv::Point>>{contour}, true, cv::Scalar(0, 255, 0), 2, cv::LINE_8);
    EXPECT_TRUE(sameBytes(bitmap, reference));
}

TEST(OpenCVPainter, PlainPolygonFillAndOutline)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 40, 40, 0);
    OpenCVPainter painter(bitmap);
    painter.setFillTransparency(0);
    painter.setFillColor(0x0000FF);
    painter.setPenColor(0x00FF00);
    painter.drawPolygon({{5, 5}, {30, 5}, {30, 30}, {5, 30}}, true, true);
    EXPECT_EQ(bytesAt(bitmap, 15, 15), (Bytes{0, 0, 255}));
    // Column 5 is an edge of the square, where the fill also reaches. Green there shows that the
    // outline is drawn after the fill.
    EXPECT_EQ(bytesAt(bitmap, 5, 15), (Bytes{0, 255, 0}));
    // An empty point list has no first vertex to start from and must be accepted even when closing
    // and filling are requested.
    painter.drawPolygon({}, true, true);
}

TEST(OpenCVPainter, ColourBytesFollowTheFormat)
{
    RyxBitmap bgr;
    fillPicture(bgr, 10, 10, 0, vms_common::graphics::BGR24);
    RyxBitmap rgb;
    fillPicture(rgb, 10, 10, 0, vms_common::graphics::RGB24);
    for (RyxBitmap* bitmap : {&bgr, &rgb}) {
        OpenCVPainter painter(*bitmap);
        painter.setPenColor(0x0000FF);  // red
        // A line with equal end points still sets its one pixel.
        painter.drawLine(2, 2, 2, 2);
    }
    // Red is the lowest byte of the colour value. It has to land last in a BGR pixel and first in
    // an RGB pixel.
    EXPECT_EQ(bytesAt(bgr, 2, 2), (Bytes{0, 0, 255}));
    EXPECT_EQ(bytesAt(rgb, 2, 2), (Bytes{255, 0, 0}));
}

TEST(OpenCVPainter, LineWidthsStayInOpenCVsRange)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 40, 40, 0);
    OpenCVPainter painter(bitmap);
    painter.setPenColor(0xFFFFFF);
    // OpenCV's line functions throw for a thickness above 32767 or below zero, and cv::rectangle
    // takes a negative one as a request to fill. The setter therefore has to bring every value
    // into 1 to 32767 before drawing.
    for (int width : {0, -7, INT32_MIN, 40000, INT32_MAX}) {
        painter.setLineWidth(width);
        EXPECT_GE(painter.lineWidth(), 1);
        EXPECT_LE(painter.lineWidth(), 32767);
        EXPECT_NO_THROW(painter.drawLine(1, 1, 30, 30));
        EXPECT_NO_THROW(painter.drawRect(2, 2, 20, 20, false));
        EXPECT_NO_THROW(painter.drawPolygon({{1, 1}, {20, 3}, {8, 25}}, false, false));
    }
    // The calls must not merely avoid throwing: something has to be drawn with the limited widths.
    EXPECT_FALSE(changedPixels(bitmap, 0).empty());
}

TEST(OpenCVPainter, OtherFormatsDrawNothing)
{
    RyxBitmap yuv;
    yuv.setFormat(vms_common::graphics::YUV420P);
    yuv.resize(32, 32, false);
    // The final check compares with 0, so the plane has to start out cleared.
    yuv.clear();
    OpenCVPainter painter(yuv);
    painter.setPenColor(0xFFFFFF);
    // With full opacity a fill that did reach the plane would leave its whole colour there.
    painter.setFillTransparency(0);
    painter.drawLine(0, 0, 31, 31);
    painter.drawRect(0, 0, 31, 31, true);
    painter.drawPolygon({{0, 0}, {31, 0}, {0, 31}}, true, true);
    painter.blendPixel(3, 3);
    painter.drawText(0, 0, "Text");
    EXPECT_TRUE(std::all_of(yuv.plane(0), yuv.plane(0) + yuv.planeSize(0), [](uint8_t v) { return v == 0; }));
}

TEST(OpenCVPainter, TextBlockSizeAndLayout)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 400, 200, 0);
    OpenCVPainter painter(bitmap);
    painter.setFontSize(10);
    const std::vector<std::string> lines = {"Zone 1", "Counted: 12", "Left"};
    // Measures the lines independently of the painter at the same 10 points. The block has to be
    // as wide as its widest line and as high as the sum of its lines plus the gaps.
    TRyxBitmapText probe;
    probe.font().size.setPointSize(10);
    probe.createFont();
    int height = 0;
    int width = 0;
    std::vector<PainterSize> sizes;
    for (const auto& line : lines) {
        probe.setText(line);
        const auto e = probe.textSize();
        sizes.push_back({e.width, e.height});
        height += e.height;
        width = std::max(width, e.width);
    }
    const PainterSize size = painter.textBlockSize(lines);
    EXPECT_EQ(size.width, width);
    // Three lines have two gaps of 5 between them; there is no gap after the last line.
    EXPECT_EQ(size.height, height + 2 * 5);
    EXPECT_EQ(painter.textBlockSize({}).height, 0);

    if (const int points = pointSizeForLineHeight(14)) {
        painter.setFontSize(points);
        // Three lines of 14 and two gaps of 5 make 42 + 10 = 52.
        EXPECT_EQ(painter.textBlockSize({"Ag", "Ag", "Ag"}).height, 52);
    }

    // Every glyph pixel lies inside the box its line was laid out in.
    const PainterRect rect{20, 20, 380, 180};
    // The size may have been changed just above. It must return to 10 points, because the boxes
    // below come from the sizes probed at 10.
    painter.setFontSize(10);
    painter.setTextColor(0x00FFFF);
    painter.drawTextBlock(rect, kHCenter | kVCenter, lines);
    const auto positions = layoutTextBlock(rect, kHCenter | kVCenter, sizes, 5);
    std::vector<int> perLine(lines.size(), 0);
    for (const auto& [x, y] : changedPixels(bitmap, 0)) {
        bool inside = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (x >= positions[i].x && x < positions[i].x + sizes[i].width && y >= positions[i].y &&
                y < positions[i].y + sizes[i].height) {
                inside = true;
                ++perLine[i];
            }
        }
        EXPECT_TRUE(inside) << x << "," << y;
        // Each changed pixel has the full text colour, so glyph edges are not smoothed into the
        // background.
        EXPECT_EQ(bytesAt(bitmap, x, y), (Bytes{0, 255, 255}));
    }
    // Without this count a line that was never drawn would pass, as the loop above looks only at
    // pixels that changed.
    for (int n : perLine) {
        EXPECT_GT(n, 10);
    }
}

TEST(OpenCVPainter, ShadowIsDrawnOnePixelUpAndLeft)
{
    // Draws the same text with and without a shadow. The plain picture then tells which pixels
    // belong to the glyphs and which can only come from the shadow.
    auto draw = [](bool shadow, RyxBitmap& bitmap) {
        fillPicture(bitmap, 200, 60, 0);
        OpenCVPainter painter(bitmap);
        painter.setTextColor(0x0000FF);
        painter.setShadowColor(0xFF0000);
        painter.setShadow(shadow);
        painter.drawTextBlock({10, 10, 190, 50}, 0, {"Shadowed"});
    };
    RyxBitmap plain;
    RyxBitmap shadowed;
    draw(false, plain);
    draw(true, shadowed);
    const auto red = changedPixels(plain, 0);
    // With no glyph pixels the following loop would have nothing to check and would pass.
    ASSERT_FALSE(red.empty());
    for (const auto& [x, y] : red) {
        EXPECT_EQ(bytesAt(shadowed, x, y), (Bytes{0, 0, 255})) << "text over its shadow";
    }
    for (const auto& [x, y] : changedPixels(shadowed, 0)) {
        if (red.count({x, y})) {
            continue;
        }
        EXPECT_EQ(bytesAt(shadowed, x, y), (Bytes{255, 0, 0}));
        // A shadow pixel must have a glyph pixel one column right and one row down, which fixes
        // both the direction and the distance of the shift.
        EXPECT_TRUE(red.count({x + 1, y + 1})) << "shadow pixel " << x << "," << y;
    }
}

TEST(OpenCVPainter, DrawTextIsBoldWhiteAt12Points)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 200, 60, 0);
    OpenCVPainter painter(bitmap);
    painter.setTextColor(0x0000FF);  // does not apply to single texts
    // Like the text colour, the font size set here must not affect drawText; the reference is
    // drawn at 12 points.
    painter.setFontSize(30);
    painter.drawText(5, 5, "Label");
    TRyxBitmapText reference;
    reference.font().size.setPointSize(12);
    reference.font().style = 1;
    reference.font().color = 0xFFFFFF;
    RyxBitmap expected;
    fillPicture(expected, 200, 60, 0);
    reference.drawAt(5, 5, "Label", expected);
    EXPECT_TRUE(sameBytes(bitmap, expected));
}

// ---------------------------------------------------------------------------------------------------------
// Analytics-setup painter

TEST(RyxPainter, FilledRectangleBlendsOnceThenTheBorder)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 30, 30, 0);
    RyxPainter painter(bitmap);
    painter.setPenColor(0x00FF00);
    painter.setFillColor(0x0000FF);
    painter.setFillTransparency(50);
    // Covers columns 10 to 14 and rows 10 to 12. Inside, red at 50 % over black gives 255 - 12750
    // / 100 = 128; filling a pixel twice would give 192.
    painter.drawRect(10, 10, 5, 3, true);
    for (int y = 10; y <= 12; ++y) {
        for (int x = 10; x <= 14; ++x) {
            const bool border = y == 10 || y == 12 || x == 10 || x == 14;
            const Bytes expected = border ? Bytes{0, 255, 0} : Bytes{0, 0, 128};
            EXPECT_EQ(bytesAt(bitmap, x, y), expected) << x << "," << y;
        }
    }
    // The loop above checks the 5 x 3 block, and this count of 15 shows that nothing outside it
    // was touched.
    EXPECT_EQ(changedPixels(bitmap, 0).size(), 15u);
    EXPECT_EQ(painter.fillTransparency(), 50);
    EXPECT_EQ(painter.transparency(), 0) << "the pen's transparency is restored";
}

TEST(RyxPainter, OnePixelRectangleIsDrawnFourTimes)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 10, 10, 0);
    RyxPainter painter(bitmap);
    painter.setPenColor(0x0000FF);
    painter.setTransparency(50);
    // All four sides of the outline fall on the same pixel, so it is blended once per side instead
    // of once in total.
    painter.drawRect(4, 4, 1, 1, false);
    // 128, 192, 224, 240 after four blends of red over black at 50 %.
    EXPECT_EQ(bytesAt(bitmap, 4, 4)[2], 240);

    RyxBitmap filled;
    fillPicture(filled, 10, 10, 0);
    RyxPainter fillPainter(filled);
    fillPainter.setPenColor(0x0000FF);
    fillPainter.setTransparency(50);
    fillPainter.setFillColor(0x0000FF);
    fillPainter.setFillTransparency(50);
    // The fill adds one blend before the outline's four: 128, 192, 224, 240, 248. The last step is
    // 255 - 15 * 50 / 100 = 255 - 7 = 248.
    fillPainter.drawRect(4, 4, 1, 1, true);
    EXPECT_EQ(bytesAt(filled, 4, 4)[2], 248) << "once as fill, four times as outline";
}

TEST(RyxPainter, PolygonFillIsPlainWhenThePenIsOpaque)
{
    const std::vector<Point> square = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    RyxBitmap bitmap;
    fillPicture(bitmap, 16, 16, 0);
    RyxPainter painter(bitmap);
    painter.setFillColor(0xFFFFFF);
    painter.setFillTransparency(80);
    // The pen's transparency decides whether the fill is blended at all. Here it is still 0, so
    // the fill's own 80 has no effect.
    painter.drawPolygon(square, true, true);
    EXPECT_EQ(bytesAt(bitmap, 7, 7)[0], 255) << "pen transparency 0: the fill is written plainly";

    // The picture is reset because it is white by now, and blending white over white would give
    // 255 whatever the transparency.
    fillPicture(bitmap, 16, 16, 0);
    RyxPainter transparent(bitmap);
    transparent.setFillColor(0xFFFFFF);
    transparent.setFillTransparency(80);
    transparent.setTransparency(10);
    transparent.drawPolygon(square, true, true);
    // A pen transparency of 10 switches blending on, but the amount comes from the fill's 80: 255
    // - 204 = 51.
    EXPECT_EQ(bytesAt(bitmap, 7, 7)[0], 255 - 255 * 80 / 100);
}

TEST(RyxPainter, TextBlockSizeCountsOneSpacingMore)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 100, 100, 0);
    RyxPainter ryx(bitmap);
    OpenCVPainter opencv(bitmap);
    const std::vector<std::string> lines = {"Ag", "Ag"};
    // This painter counts a spacing after every line, the last one included, while the other
    // counts only the gaps between lines.
    EXPECT_EQ(ryx.textBlockSize(lines).height, opencv.textBlockSize(lines).height + 5);
    EXPECT_EQ(ryx.textBlockSize(lines).width, opencv.textBlockSize(lines).width);
    if (const int points = pointSizeForLineHeight(14)) {
        ryx.setFontSize(points);
        opencv.setFontSize(points);
        // Two lines of 14 with two spacings give 28 + 10 = 38; with the single gap the other
        // painter gives 28 + 5 = 33.
        EXPECT_EQ(ryx.textBlockSize(lines).height, 38);
        EXPECT_EQ(opencv.textBlockSize(lines).height, 33) << "the rows the block is laid out over";
    }
}

TEST(RyxPainter, SubpixelLeavesTheLastCoverage)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 20, 20, 0);
    RyxPainter painter(bitmap);
    painter.setTransparency(40);
    painter.plotSubpixel(3.5f, 3.5f);
    // The point lies midway between four pixels, so each gets 25 % coverage and transparency 75.
    // That value replaces the 40 set before the call.
    EXPECT_EQ(painter.transparency(), 75);
}

TEST(RyxPainter, LinesStepLikeTheOverlayLine)
{
    // The cases include a line that runs backwards out of the bitmap, wider lines, and one with
    // both ends outside the 32 x 32 picture, so stepping has to agree for hidden parts too.
    struct Case {
        int x1, y1, x2, y2, width;
    } cases[] = {{0, 0, 3, 1, 1}, {2, 0, -2, -1, 1}, {1, 1, 30, 17, 2}, {25, 3, 4, 28, 3}, {-40, 5, 70, 9, 1}};
    for (const Case& c : cases) {
        RyxBitmap viaPainter;
        fillPicture(viaPainter, 32, 32, 0);
        RyxPainter painter(viaPainter);
        painter.setPenColor(0x0000FF);
        // At 50 % a pixel blended twice differs from one blended once, so the comparison catches
        // repeated steps as well as missing ones.
        painter.setTransparency(50);
        painter.setLineWidth(c.width);
        painter.drawLine(c.x1, c.y1, c.x2, c.y2);

        RyxBitmap viaLine;
        fillPicture(viaLine, 32, 32, 0);
        vms_common::graphics::TRyxBitmapLine line;
        line.setColor(0x0000FF);
        line.setTransparency(50);
        line.setWidth(c.width);
        line.setPoints(c.x1, c.y1, c.x2, c.y2);
        line.draw(viaLine);
        EXPECT_TRUE(sameBytes(viaPainter, viaLine)) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(RyxPainter, BlendPixelKeepsThePixelInsideTheBuffer)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 8, 4, 0);
    RyxPainter painter(bitmap);
    painter.setPenColor(0xFFFFFF);
    painter.blendPixel(7, 3);
    painter.blendPixel(8, 3);
    painter.blendPixel(0, -1);
    EXPECT_EQ(changedPixels(bitmap, 0), (std::set<std::pair<int, int>>{{7, 3}}));
}

}  // namespace

namespace {

// Inside by the even-odd rule at the pixel's centre, and the distance to the nearest edge, in double.
std::pair<bool, double> exactPolygonTest(const std::vector<cv::Point>& polygon, double x, double y)
{
    bool inside = false;
    double nearest = 1e300;
    // j trails i by one vertex and starts at the last, so the closing edge is tested first and no
    // edge is left out.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        // The coordinates become double before any subtraction, because INT32_MAX minus INT32_MIN
        // does not fit in an int.
        const double xi = polygon[i].x, yi = polygon[i].y, xj = polygon[j].x, yj = polygon[j].y;
        // An edge counts only if exactly one end lies below the row, so a vertex on the row is not
        // counted for both of its edges by mistake. Horizontal edges never pass the first test,
        // which keeps yj - yi from being 0 in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
        const double vx = xj - xi, vy = yj - yi;
        // Finds the nearest point of the edge as a fraction of its length, held to 0 to 1 so that
        // it stays between the vertices. Neighbouring vertices must differ, otherwise the length
        // is 0.
        const double t = std::clamp(((x - xi) * vx + (y - yi) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(xi + t * vx - x, yi + t * vy - y));
    }
    return {inside, nearest};
}

TEST(OverlayFarShapes, FarVerticesAreClippedToTheSameInside)
{
    using vms_common::graphics::details::fillOverlayPolygon;
    const std::vector<std::vector<cv::Point>> polygons = {
        {{20000000, -20000000}, {10, 10}, {60, 5}},
        {{-3000000, 40}, {100, 45}, {200, 2000000}, {90, 20}},
        {{5, 5}, {7000000, 30}, {5, 60}, {-7000000, 30}},
        {{-5000000, -5000000}, {5000000, -5000000}, {5000000, 5000000}, {-5000000, 5000000}},
        {{3000000, 3000000}, {3000100, 3000000}, {3000000, 3000100}},  // wholly outside
        {{40, 10}, {INT32_MAX, 50}, {40, 80}, {INT32_MIN, 45}},
    };
    for (const auto& polygon : polygons) {
        cv::Mat filled(90, 160, CV_8UC1, cv::Scalar(0));
        fillOverlayPolygon(filled, polygon, cv::Scalar(255));
        int checked = 0;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 160; ++x) {
                const auto [inside, distance] = exactPolygonTest(polygon, x, y);
                if (distance <= 1.5) {
                    continue;  // edge pixels follow the drawing library's rounding
                }
                ++checked;
                ASSERT_EQ(filled.at<uchar>(y, x) != 0, inside) << polygon[0].x << ": pixel " << x << "," << y;
            }
        }
        // Makes sure that leaving out the pixels near edges does not leave the comparison almost
        // empty; the picture has 14400 pixels.
        EXPECT_GT(checked, 1000);
    }

    // Within reach the fill is OpenCV's own, pixel for pixel.
    const std::vector<cv::Point> near = {{-60000, 30}, {100, 5}, {150, 60000}, {20, 70}};
    cv::Mat direct(90, 160, CV_8UC3, cv::Scalar::all(0));
    cv::fillPoly(direct, std::vector<std::vector<cv::Point>>{near}, cv::Scalar(1, 2, 3), cv::LINE_8);
    cv::Mat ours(90, 160, CV_8UC3, cv::Scalar::all(0));
    fillOverlayPolygon(ours, near, cv::Scalar(1, 2, 3));
    // The norm adds up the absolute differences of all bytes, so 0 means identical pictures.
    EXPECT_EQ(cv::norm(direct, ours, cv::NORM_L1), 0.0);

    // Vertices at the ends of the integer range: OpenCV alone would scan four billion rows.
    cv::Mat image(48, 64, CV_8UC3, cv::Scalar::all(0));
    const double start = vexor::test::threadCpuSeconds();
    for (int i = 0; i < 20; ++i) {
        fillOverlayPolygon(image, {{INT32_MAX, INT32_MIN}, {0, 0}, {5, 0}, {INT32_MIN, INT32_MAX}},
                           cv::Scalar(9, 9, 9));
    }
    // Counts processor time of this thread, so waiting does not add to it. Twenty fills have to
    // stay under half a second, 25 ms each.
    EXPECT_LT(vexor::test::threadCpuSeconds() - start, 0.5);
    // Speed means nothing if the polygon was dropped. reshape(1) turns the three channels into
    // one, as countNonZero accepts a single channel only.
    EXPECT_GT(cv::countNonZero(image.reshape(1)), 0);
}

double farLineDistance(double px, double py, cv::Point a, cv::Point b)
{
    const double vx = double(b.x) - a.x, vy = double(b.y) - a.y;
    // Gives the position of the nearest point between a (0) and b (1). The limits make the
    // distance refer to the segment, not to the endless line through it.
    const double t = std::clamp(((px - a.x) * vx + (py - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(a.x + t * vx - px, a.y + t * vy - py);
}

TEST(OverlayFarShapes, FarLinesAreClippedNeverFaulted)
{
    using vms_common::graphics::details::drawOverlayLine;
    using vms_common::graphics::details::drawOverlayPolyline;
    struct Case {
        cv::Point a, b;
        int thickness;
    } cases[] = {
        {{2147, INT32_MIN}, {0, 0}, 32767},
        {{2147, INT32_MIN}, {30, 40}, 2},
        {{INT32_MIN, 20}, {INT32_MAX, 30}, 3},
        {{-90000000, -90000000}, {90000000, 90000000}, 1},
        {{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, 7},
    };
    for (const Case& c : cases) {
        cv::Mat image(90, 160, CV_8UC1, cv::Scalar(0));
        drawOverlayLine(image, c.a, c.b, cv::Scalar(255), c.thickness);
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 160; ++x) {
                const double d = farLineDistance(x, y, c.a, c.b);
                // Leaves a tolerance band around the stroke's edge. For thickness 3, pixels
                // further than 3.0 must stay black and those nearer than 0.5 must be set. For
                // thickness 1 and 2 the inner limit is not above 0, so only the outside is
                // checked.
                if (d > c.thickness / 2.0 + 1.5) {
                    ASSERT_EQ(image.at<uchar>(y, x), 0) << c.a.x << "," << c.a.y << " pixel " << x << "," << y;
                } else if (d < c.thickness / 2.0 - 1.0) {
                    ASSERT_EQ(image.at<uchar>(y, x), 255) << c.a.x << "," << c.a.y << " pixel " << x << "," << y;
                }
            }
        }
    }
    // Within reach the lines and polylines are OpenCV's own.
    const std::vector<cv::Point> near = {{-60000, 30}, {100, 5}, {150, 60000}, {20, 70}};
    for (int thickness : {1, 4}) {
        cv::Mat direct(90, 160, CV_8UC1, cv::Scalar(0));
        cv::polylines(direct, std::vector<std::vector<cv::Point>>{near}, true, cv::Scalar(255), thickness, cv::LINE_8);
        // Drawn over the polyline in both pictures, so one comparison covers both functions.
        cv::line(direct, {-500, -7}, {170, 88}, cv::Scalar(255), thickness, cv::LINE_8);
        cv::Mat ours(90, 160, CV_8UC1, cv::Scalar(0));
        drawOverlayPolyline(ours, near, true, cv::Scalar(255), thickness);
        drawOverlayLine(ours, {-500, -7}, {170, 88}, cv::Scalar(255), thickness);
        EXPECT_EQ(cv::norm(direct, ours, cv::NORM_L1), 0.0) << thickness;
    }
    // A far polyline covers what its segments cover.
    const std::vector<cv::Point> far = {{10, 10}, {INT32_MAX, 50}, {40, 80}};
    cv::Mat polyline(90, 160, CV_8UC1, cv::Scalar(0));
    drawOverlayPolyline(polyline, far, true, cv::Scalar(255), 3);
    cv::Mat segments(90, 160, CV_8UC1, cv::Scalar(0));
    for (size_t i = 0; i < far.size(); ++i) {
        // The remainder leads from the last vertex back to the first, adding the side that the
        // closed polyline draws itself.
        drawOverlayLine(segments, far[i], far[(i + 1) % far.size()], cv::Scalar(255), 3);
    }
    EXPECT_EQ(cv::norm(polyline, segments, cv::NORM_L1), 0.0);
    // Two empty pictures would also compare equal, so enough pixels have to be set.
    EXPECT_GT(cv::countNonZero(polyline), 100);
}

}  // namespace
