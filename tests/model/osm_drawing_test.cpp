/*
 * Checks box drawing by rendering into small in-memory bitmaps and looking either at the strings
 * passed to the text callback or at the pixels that changed. Box corners are given in
 * ten-thousandths of the frame, so the same box lands on different pixels in frames of different
 * sizes. The text tests run a prefix and an XML message through drawOsmBoxes, while the geometry
 * and blending tests call drawOsmBox with a ready text. Most pixel tests start from a black
 * picture, which lets any non-black pixel count as drawn.
 */
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/model/osm/osm_drawing.h"
#include "tests/media_overlay/overlay_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>

namespace {

using vexor::test::bytesAt;
using vexor::test::changedPixels;
using vexor::test::fillGradient;
using vexor::test::fillPicture;
using vms_common::graphics::RyxBitmap;

// Corners run clockwise from the top left, so corner 0 is the left/top point and corner 2 the
// right/bottom one.
OSMBox osmTestBox(int32_t left, int32_t top, int32_t right, int32_t bottom, const std::string& prefix)
{
    OSMBox box;
    box.corners = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    box.textPrefix = prefix;
    return box;
}

// The callback collects each text in drawing order. A box that ends up with no text adds no entry,
// so the result can be shorter than the box list. The bitmap only gives the drawing a target and
// is not examined.
std::vector<std::string> drawnTexts(const std::vector<OSMBox>& boxes, const std::string& message)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 64, 32, 0);
    std::vector<std::string> texts;
    drawOsmBoxes(bitmap, boxes, message, [&](const std::string& text) { texts.push_back(text); });
    return texts;
}

// The smallest rectangle holding every pixel that is not black, as left, top, right, bottom (inclusive).
std::array<int, 4> changedBounds(const RyxBitmap& bitmap)
{
    // The start values lose to any real coordinate. If nothing was drawn they come back unchanged,
    // with left greater than right, and cannot match a real rectangle.
    std::array<int, 4> bounds{INT_MAX, INT_MAX, -1, -1};
    for (const auto& [x, y] : changedPixels(bitmap, 0)) {
        bounds = std::array<int, 4>{std::min(bounds[0], x), std::min(bounds[1], y), std::max(bounds[2], x),
                                    std::max(bounds[3], y)};
    }
    return bounds;
}

struct OsmTextCase {
    const char* name;
    const char* message;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OsmTextCase. Failures then show the case name instead of raw bytes.
void PrintTo(const OsmTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class OsmBoxTexts_parser : public ::testing::TestWithParam<OsmTextCase> {};

TEST_P(OsmBoxTexts_parser, PrefixAndMessageMakeEachBoxText)
{
    // The middle box has no prefix, so it appears in the result only when the message supplies its
    // text.
    const std::vector<OSMBox> boxes = {osmTestBox(0, 0, 5000, 5000, "Gate"), osmTestBox(5000, 0, 10000, 5000, ""),
                                       osmTestBox(0, 5000, 5000, 10000, "Lane")};
    EXPECT_EQ(drawnTexts(boxes, GetParam().message), GetParam().expected);
}

// Indexes count from 0. Prefix and entry text are joined by one space, as in "Gate Open", but box
// 1 has no prefix and gives "Open" without a leading space. An unreadable index must not fall back
// to 0, or "x" would yield "Gate Open". Messages that cannot be used still leave the prefixes
// drawn.
INSTANTIATE_TEST_SUITE_P(
    Cases, OsmBoxTexts_parser,
    ::testing::Values(
        OsmTextCase{"no message", "", {"Gate", "Lane"}},
        OsmTextCase{"second box", "<osm><osm><index>1</index><text>Open</text></osm></osm>", {"Gate", "Open", "Lane"}},
        OsmTextCase{
            "after the prefix", "<osm><osm><index>0</index><text>Open</text></osm></osm>", {"Gate Open", "Lane"}},
        OsmTextCase{"first entry wins",
                    "<osm><osm><index>2</index><text>one</text></osm><osm><index>2</index><text>two</text></osm></osm>",
                    {"Gate", "Lane one"}},
        OsmTextCase{"empty entry text", "<osm><osm><index>1</index><text></text></osm></osm>", {"Gate", "Lane"}},
        OsmTextCase{"index not a number", "<osm><osm><index>x</index><text>Open</text></osm></osm>", {"Gate", "Lane"}},
        OsmTextCase{
            "index past the boxes", "<osm><osm><index>9</index><text>Open</text></osm></osm>", {"Gate", "Lane"}},
        OsmTextCase{"not XML", "<osm><osm><index>1</index>", {"Gate", "Lane"}},
        OsmTextCase{"another root", "<other><osm><index>1</index><text>Open</text></osm></other>", {"Gate", "Lane"}},
        OsmTextCase{"line ends kept",
                    "<osm><osm><index>1</index><text>a\r\nb</text></osm></osm>",
                    {"Gate", "a\r\nb", "Lane"}}));

TEST(OsmDrawing, FixedBoxFillsItsRectangleInTheBoxColour)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 200, 100, 0);
    OSMBox box = osmTestBox(1000, 2000, 5000, 6000, "");
    box.backgroundColor = 0xFF8000;  // 0xRRGGBB
    box.backgroundOpacity = 100;
    // Text in the background's own colour cannot disturb the colour sampled below.
    box.fontColor = 0xFF8000;
    drawOsmBox(bitmap, box, "x");
    // (1000, 2000)-(5000, 6000) of 10000 on a 200 x 100 frame.
    const std::array<int, 4> expected{20, 20, 99, 59};
    // Right and bottom are exclusive: 5000 of 10000 on 200 pixels is 100, so the last filled
    // column is 99, and likewise the last row is 59.
    EXPECT_EQ(changedBounds(bitmap), expected);
    const auto bytes = bytesAt(bitmap, 21, 21);  // BGR24
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[1], 0x80);
    EXPECT_EQ(bytes[0], 0x00);
}

TEST(OsmDrawing, OpacityBlendsTheBackground)
{
    // Over black, half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    for (const auto& [opacity, expectedRed] : std::vector<std::pair<int32_t, int>>{{0, 0}, {50, 128}, {100, 255}}) {
        RyxBitmap bitmap;
        fillPicture(bitmap, 100, 100, 0);
        OSMBox box = osmTestBox(0, 0, 10000, 10000, "");
        box.backgroundColor = 0xFF0000;
        box.backgroundOpacity = opacity;
        // A space is a text without visible glyphs, so the sampled pixel shows the blended
        // background alone.
        drawOsmBox(bitmap, box, " ");
        EXPECT_NEAR(bytesAt(bitmap, 2, 2)[2], expectedRed, 1) << "opacity " << opacity;
    }
}

TEST(OsmDrawing, AutoResizedBoxHugsItsTextFromTheAlignedCorner)
{
    const std::vector<std::string> oneLine = {"Door 4"};
    const std::vector<std::string> twoLines = {"Door 4", "open"};
    // The doubled backslashes put the literal characters \r\n into the text, not control
    // characters. They split it into lines, and the third text shows that an empty line between
    // two breaks takes no height: it must measure the same as two lines.
    for (const auto& [text, lines] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"Door 4", oneLine}, {"Door 4\\r\\nopen", twoLines}, {"Door 4\\r\\n\\r\\nopen", twoLines}}) {
        RyxBitmap bitmap;
        fillPicture(bitmap, 320, 240, 0);
        OSMBox box = osmTestBox(1000, 1000, 9000, 9000, "");
        box.autoResize = true;
        box.alignment = 33;
        box.backgroundColor = 0xFFFFFF;
        box.backgroundOpacity = 100;
        // White on white keeps glyph pixels non-black, so changedBounds sees one solid rectangle.
        box.fontColor = 0xFFFFFF;
        box.fontSize = 12;
        drawOsmBox(bitmap, box, text);

        // Measuring uses its own bitmap to leave the drawn one untouched. Font size 12 and line
        // spacing 5 must agree with what drawOsmBox uses, or the expected size drifts from the
        // drawn one.
        RyxBitmap scratch;
        fillPicture(scratch, 8, 8, 0);
        vms_common::graphics::OpenCVPainter measuring(scratch);
        measuring.setFontSize(12);
        measuring.setLineSpacing(5);
        const auto size = measuring.textBlockSize(lines);
        // With a zero width the expected rectangle would be nothing but padding, so the comparison
        // would prove little.
        ASSERT_GT(size.width, 0);
        // From the first corner (32, 24), the text plus 5 pixels on each side.
        const std::array<int, 4> expected{32, 24, 32 + size.width + 10 - 1, 24 + size.height + 10 - 1};
        EXPECT_EQ(changedBounds(bitmap), expected) << text;
    }
}

TEST(OsmDrawing, BoxesWithoutFourCornersOrFarOutsideDrawNothingAndDoNotCrash)
{
    RyxBitmap bitmap;
    fillPicture(bitmap, 64, 64, 0);
    OSMBox threeCorners = osmTestBox(0, 0, 10000, 10000, "A");
    threeCorners.corners.pop_back();
    threeCorners.backgroundOpacity = 100;
    drawOsmBox(bitmap, threeCorners, "A");
    EXPECT_TRUE(changedPixels(bitmap, 0).empty());

    // The span from INT_MIN to INT_MAX does not fit in 32 bits, which exercises the coordinate
    // arithmetic. No pixels are checked for these two draws; returning normally is the whole
    // expectation.
    OSMBox far = osmTestBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, "A");
    far.backgroundOpacity = 100;
    far.backgroundColor = 0x00FF00;
    drawOsmBox(bitmap, far, "A");
    far.autoResize = true;
    far.alignment = 2 | 64;
    drawOsmBox(bitmap, far, "A");
    // 20000 of 10000 on 64 pixels starts at 128, past the edge. A fresh bitmap is needed because
    // the huge boxes may have painted the first one.
    OSMBox outside = osmTestBox(20000, 20000, 30000, 30000, "A");
    outside.backgroundOpacity = 100;
    RyxBitmap clean;
    fillPicture(clean, 64, 64, 0);
    drawOsmBox(clean, outside, "A");
    EXPECT_TRUE(changedPixels(clean, 0).empty());
}

TEST(OsmDrawing, TwoStyledBoxesOverAPicture)
{
    // A picture for a person to look at: build/screenshots/model/osm_boxes.ppm.
    RyxBitmap bitmap;
    fillGradient(bitmap, 480, 270);
    OSMBox top = osmTestBox(300, 300, 6000, 2500, "Entrance");
    top.fontSize = 14;
    top.fontColor = 0x000000;
    OSMBox bottom = osmTestBox(5000, 7000, 9700, 9700, "");
    bottom.autoResize = true;
    bottom.alignment = 2 | 64;
    bottom.backgroundColor = 0x202020;
    bottom.backgroundOpacity = 60;
    bottom.fontColor = 0xFFFF00;
    bottom.textOutline = true;
    bottom.textOutlineColor = 0x000000;
    std::vector<std::string> texts;
    // The callback gets the text before it is split into lines, so the literal \r\n is still in
    // it.
    drawOsmBoxes(bitmap, {top, bottom}, "<osm><osm><index>1</index><text>Alarm\\r\\nDoor 4 open</text></osm></osm>",
                 [&](const std::string& text) { texts.push_back(text); });
    EXPECT_EQ(texts, (std::vector<std::string>{"Entrance", "Alarm\\r\\nDoor 4 open"}));
    // The gradient has no single background value, so an identical undrawn picture serves as the
    // reference. The bottom box's last corner, 9700 of 10000, falls near (465, 261): (460, 255)
    // lies just inside it and (470, 266) just outside.
    RyxBitmap plain;
    fillGradient(plain, 480, 270);
    EXPECT_NE(bytesAt(bitmap, 460, 255), bytesAt(plain, 460, 255)) << "the bottom box ends at the bottom-right corner";
    EXPECT_EQ(bytesAt(bitmap, 470, 266), bytesAt(plain, 470, 266)) << "and not beyond";
    EXPECT_EQ(bytesAt(bitmap, 5, 265), bytesAt(plain, 5, 265)) << "outside both boxes";

    std::filesystem::create_directories("screenshots/model");
    // The path is relative to the working directory. If the file cannot be opened the picture is
    // skipped and the checks above still decide the test. Binary mode matters because newline
    // translation would corrupt the pixel data.
    if (FILE* out = std::fopen("screenshots/model/osm_boxes.ppm", "wb")) {
        std::fprintf(out, "P6\n%d %d\n255\n", bitmap.width(), bitmap.height());
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                const auto b = bytesAt(bitmap, x, y);
                // PPM stores red first while the bitmap stores blue first, so the bytes are
                // swapped.
                const uint8_t rgb[3] = {b[2], b[1], b[0]};
                std::fwrite(rgb, 1, 3, out);
            }
        }
        std::fclose(out);
    }
}

}  // namespace
