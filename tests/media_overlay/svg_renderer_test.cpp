/*
 * Markup goes through SvgRenderer into a painter, and the calls or pixels that come out are
 * compared with worked-out values. Most tests use a RecordingPainter, which keeps its calls as
 * text; one paints into a bitmap through OpenCVPainter. The renderer works through a pointer to
 * the painter, so the painter is declared first and outlives it. A view has to be set before
 * render is called, and the two sizes given to render stand in for a viewBox the markup lacks.
 */
#include "common/media/overlay/svg_renderer.h"

#include "common/media/overlay/opencv_painter.h"
#include "tests/common/recording_log_sink.h"
#include "tests/media_overlay/overlay_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using vexor::test::bytesAt;
using vexor::test::changedPixels;
using vexor::test::fillPicture;
using vexor::test::RecordingPainter;
using vms_common::graphics::OpenCVPainter;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::SvgRenderer;
using Bytes = std::array<uint8_t, 3>;

const std::map<std::string, std::string> kNoReplacements;

// On each axis the result is target origin + ((point - viewBox origin) / viewBox size - view
// origin) / view size * target size, where the view is x, y, width and height as fractions of the
// viewBox. With viewBox 100 50 200 100 and a target of 400 by 300, point (200, 100) gives 100 /
// 200 * 400 = 200 and 50 / 100 * 300 = 150.
struct MappingCase {
    const char* viewBox;
    float view[4];
    int target[4];
    int point[2];
    int expected[2];
};

TEST(SvgRenderer, MapsPointsThroughViewBoxZoomAndTarget)
{
    const MappingCase cases[] = {
        {"0 0 1000 1000", {0, 0, 1, 1}, {0, 0, 2000, 1000}, {500, 500}, {1000, 500}},
        {"0 0 1000 1000", {0.5f, 0.5f, 0.5f, 0.5f}, {10, 20, 640, 480}, {500, 500}, {10, 20}},
        {"0 0 1000 1000", {0.5f, 0.5f, 0.5f, 0.5f}, {10, 20, 640, 480}, {1000, 1000}, {650, 500}},
        {"100 50 200 100", {0, 0, 1, 1}, {0, 0, 400, 300}, {200, 100}, {200, 150}},
        {"0 0 1920 1080", {0, 0, 0.5f, 1}, {0, 0, 1920, 1080}, {100, 100}, {200, 100}},
        // Far-away points are mapped in wide arithmetic and kept at the 32-bit limits.
        {"0 0 10 10", {0, 0, 1, 1}, {0, 0, 2000000000, 2000000000}, {2000000000, -2000000000}, {INT32_MAX, INT32_MIN}},
    };
    for (const MappingCase& c : cases) {
        RecordingPainter painter;
        SvgRenderer renderer(&painter, c.target[0], c.target[1], c.target[2], c.target[3]);
        renderer.setView(c.view[0], c.view[1], c.view[2], c.view[3]);
        const std::string svg = std::string("<svg viewBox=\"") + c.viewBox + "\"><line x1=\"" +
                                std::to_string(c.point[0]) + "\" y1=\"" + std::to_string(c.point[1]) +
                                "\" x2=\"0\" y2=\"0\"/></svg>";
        renderer.render(svg, 0, 0, kNoReplacements);
        const auto lines = painter.named("drawLine");
        ASSERT_EQ(lines.size(), 1u) << c.viewBox;
        // The trailing space ends the second number, so that an expected 50 does not also accept
        // 500. Only the first end point is compared.
        const std::string prefix =
            "drawLine " + std::to_string(c.expected[0]) + " " + std::to_string(c.expected[1]) + " ";
        EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0] << " for " << c.viewBox;
    }
}

TEST(SvgRenderer, MissingViewBoxTakesTheDefaultSize)
{
    RecordingPainter painter;
    SvgRenderer renderer(&painter, 0, 0, 640, 480);
    // The size 1280 by 960 replaces the absent viewBox, so x is 320 / 1280 * 640 = 160 and y is
    // 240 / 960 * 480 = 120.
    renderer.render("<svg><text x=\"320\" y=\"240\">car</text></svg>", 1280, 960, kNoReplacements);
    EXPECT_EQ(renderer.viewBoxWidth(), 1280);
    EXPECT_EQ(renderer.viewBoxHeight(), 960);
    EXPECT_EQ(painter.named("drawText"), std::vector<std::string>{"drawText 160 120 car"});
}

TEST(SvgRenderer, UnmappableMarkupIsSkipped)
{
    // Each case leaves nothing to draw: a viewBox of height 0, a view of width 0, of height 0.001
    // and of width NaN, a viewBox of two numbers, an svg without children, a root other than svg,
    // markup cut off inside a tag, and empty text.
    struct Case {
        const char* svg;
        float view[4];
    } cases[] = {
        {"<svg viewBox=\"0 0 100 0\"><line x1=\"1\" y1=\"1\" x2=\"5\" y2=\"5\"/></svg>", {0, 0, 1, 1}},
        {"<svg viewBox=\"0 0 100 100\"><line x1=\"1\" y1=\"1\" x2=\"5\" y2=\"5\"/></svg>", {0, 0, 0, 1}},
        {"<svg viewBox=\"0 0 100 100\"><line x1=\"1\" y1=\"1\" x2=\"5\" y2=\"5\"/></svg>", {0, 0, 1, 0.001f}},
        {"<svg viewBox=\"0 0 100 100\"><line x1=\"1\" y1=\"1\" x2=\"5\" y2=\"5\"/></svg>", {0, 0, std::nanf(""), 1}},
        {"<svg viewBox=\"0 0\"><polygon points=\"1,1 5,5 1,5\"/></svg>", {0, 0, 1, 1}},
        {"<svg viewBox=\"0 0 100 100\"/>", {0, 0, 1, 1}},
        {"<notsvg><svg viewBox=\"0 0 100 100\"><line/></svg></notsvg>", {0, 0, 1, 1}},
        {"<svg viewBox=\"0 0 100 100\"><line", {0, 0, 1, 1}},
        {"", {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        RecordingPainter painter;
        SvgRenderer renderer(&painter, 0, 0, 640, 480);
        renderer.setView(c.view[0], c.view[1], c.view[2], c.view[3]);
        renderer.render(c.svg, 640, 480, kNoReplacements);
        EXPECT_TRUE(painter.named("draw").empty()) << c.svg;
    }
}

TEST(SvgRenderer, StrokeAndStyle)
{
    RecordingPainter painter;
    SvgRenderer renderer(&painter, 0, 0, 100, 100);
    renderer.render("<svg viewBox=\"0 0 100 100\">"
                    "<polygon points=\"1,1 9,1 9,9\" style=\"fill:rgb(255,0,0)\" stroke=\"rgb(0,255,0)\"/>"
                    "<polygon points=\"1,1 9,1 9,9\" style=\"fill:none\" stroke=\"green\" stroke-width=\"3\"/>"
                    "<polygon points=\"1,1 9,1 9,9\"/>"
                    "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"\" stroke-width=\"0\"/>"
                    "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke=\"rgb(1,2)\" stroke-width=\"99999999\"/>"
                    "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\"/><circle cx=\"5\" cy=\"5\" r=\"3\"/>"
                    "</svg>",
                    100, 100, kNoReplacements);
    // The whole log is compared, so order counts: pen colour, line width and fill colour come
    // before the shape that uses them. A pen colour lasts across elements until another replaces
    // it. The rect and the circle leave no calls at all.
    const std::vector<std::string> expected = {
        "setPenColor 65280",  // rgb(0,255,0) is 0x00FF00
        "setLineWidth 1",
        "setFillColor 255",  // rgb(255,0,0)
        "drawPolygon 1,1 9,1 9,9 closed filled",
        // "green" has no parentheses: the pen stays as the previous element set it.
        "setLineWidth 3",
        "drawPolygon 1,1 9,1 9,9 closed outline",
        "setPenColor 754943",  // the default orange 0x0B84FF
        "setLineWidth 1",
        "setFillColor 754943",
        "drawPolygon 1,1 9,1 9,9 closed filled",
        // An empty stroke changes nothing; widths are kept within 1 and 32767.
        "setLineWidth 1",
        "drawLine 0 0 5 5",
        "setLineWidth 32767",
        "drawLine 0 0 5 5",
    };
    EXPECT_EQ(painter.calls, expected);
}

TEST(SvgRenderer, ColourTexts)
{
    // Red goes into the lowest byte, so rgb(10,20,30) becomes 0x1E140A. Components are held within
    // 0 and 255: 300 becomes 255 and -5 becomes 0. A component that is no number counts as 0 and
    // the text is still accepted, whereas too few components or parentheses in the wrong order are
    // refused.
    struct Case {
        const char* text;
        bool ok;
        int colour;
    } cases[] = {{"rgb(255,128,0)", true, 0x0080FF},
                 {"fill:rgb(0,0,255);", true, 0xFF0000},
                 {"rgb( 10 , 20 , 30 )", true, 0x1E140A},
                 {"rgb(300,-5,2147483647)", true, 0xFF00FF},
                 {"rgb(1,2)", false, 0},
                 {"green", false, 0},
                 {")rgb(1,2,3(", false, 0},
                 {"rgb(a,b,c)", true, 0}};
    for (const Case& c : cases) {
        int colour = -1;
        EXPECT_EQ(SvgRenderer::parseColour(c.text, colour), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(colour, c.colour) << c.text;
        }
    }
}

TEST(SvgRenderer, TextReplacements)
{
    RecordingPainter painter;
    SvgRenderer renderer(&painter, 0, 0, 100, 100);
    renderer.render("<svg viewBox=\"0 0 100 100\"><text x=\"5\" y=\"6\">cell phone</text>"
                    "<text x=\"7\" y=\"8\">bicycle</text></svg>",
                    100, 100, {{"cell phone", "Mobiltelefon"}});
    EXPECT_EQ(painter.named("drawText"),
              (std::vector<std::string>{"drawText 5 6 Mobiltelefon", "drawText 7 8 bicycle"}));
    EXPECT_TRUE(painter.named("setPen").empty()) << "no stroke applies to text";
}

TEST(SvgRenderer, PointsAndNumbersFromOutside)
{
    RecordingPainter painter;
    SvgRenderer renderer(&painter, 0, 0, 100, 100);
    // ViewBox and target are the same size, so the parsed numbers show unscaled. Points are split
    // at spaces first: "5" lacks its y and ",6," its x, and each missing half becomes 0. In the
    // line, 99999999999 is too large and gives 0, -3.7 is cut to -3, 0x10 is read as hexadecimal
    // 16, and the absent y2 is 0.
    renderer.render("<svg viewBox=\"0 0 100 100\">"
                    "<polygon points=\"1,2  3,4 5 ,6, x,y\"/>"
                    "<line x1=\"99999999999\" y1=\"-3.7\" x2=\"0x10\"/>"
                    "<polygon/></svg>",
                    100, 100, kNoReplacements);
    EXPECT_EQ(painter.named("draw"), (std::vector<std::string>{"drawPolygon 1,2 3,4 5,0 0,6 0,0 closed filled",
                                                               "drawLine 0 -3 16 0", "drawPolygon closed filled"}));
}

TEST(SvgRenderer, DrawsIntoTheFrame)
{
    RyxBitmap frame;
    fillPicture(frame, 200, 100, 0);
    OpenCVPainter painter(frame);
    painter.setFillTransparency(0);
    SvgRenderer renderer(&painter, 0, 0, 200, 100);
    // Coordinates shrink by five, so the square covers 20 to 80 on both axes: (50, 50) is inside,
    // (20, 50) on its left edge and (150, 50) outside. The expected bytes are in blue, green, red
    // order.
    renderer.render("<svg viewBox=\"0 0 1000 500\"><polygon points=\"100,100 400,100 400,400 100,400\" "
                    "style=\"fill:rgb(255,0,0)\" stroke=\"rgb(0,0,255)\"/></svg>",
                    200, 100, kNoReplacements);
    EXPECT_EQ(bytesAt(frame, 50, 50), (Bytes{0, 0, 255})) << "filled red";
    EXPECT_EQ(bytesAt(frame, 20, 50), (Bytes{255, 0, 0})) << "outlined blue";
    EXPECT_EQ(bytesAt(frame, 150, 50), (Bytes{0, 0, 0}));
}

TEST(SvgRenderer, DeeplyNestedMarkupIsHandled)
{
    // A walk that recursed once per level could run out of stack on 100000 nested groups. The line
    // follows after they are closed, which shows that the rest of the markup is still reached.
    std::string svg = "<svg viewBox=\"0 0 10 10\">";
    for (int i = 0; i < 100000; ++i) {
        svg += "<g>";
    }
    for (int i = 0; i < 100000; ++i) {
        svg += "</g>";
    }
    svg += "<line x1=\"1\" y1=\"1\" x2=\"2\" y2=\"2\"/></svg>";
    RecordingPainter painter;
    SvgRenderer renderer(&painter, 0, 0, 10, 10);
    renderer.render(svg, 10, 10, kNoReplacements);
    EXPECT_EQ(painter.named("draw"), std::vector<std::string>{"drawLine 1 1 2 2"});
}

}  // namespace
