// The SVG overlay writer: the documents it prints (typed here as they must come out), its colour texts and
// the hexadecimal reader.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/model/analytics/svg_writer.h"

namespace {

using vms_common::kova_core::SvgPoint;
using vms_common::kova_core::SvgWriter;

TEST(SvgWriter, NewWriterPrintsTheBareRootWithAndWithoutTheViewBox)
{
    SvgWriter plain;
    EXPECT_EQ(plain.toString(false),
              "<?xml version=\"1.0\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" />\n");
    SvgWriter boxed;
    EXPECT_EQ(
        boxed.toString(true),
        "<?xml version=\"1.0\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" viewBox=\"0 0 720 576\" />\n");
    SvgWriter set;
    set.setViewBox(-1, 2, 10000, 0);
    EXPECT_EQ(
        set.toString(true),
        "<?xml version=\"1.0\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" viewBox=\"-1 2 10000 0\" />\n");
}

TEST(SvgWriter_parser, ColourTextsGiveTheirPairsOrBlack)
{
    struct Case {
        const char* text;
        const char* colour;
    };
    const Case cases[] = {
        {"#00ff7F", "rgb(0,255,127)"},
        {"#FF8000", "rgb(255,128,0)"},
        {"#12345", "rgb(0,0,0)"},
        {"red", "rgb(0,0,0)"},
        {"", "rgb(0,0,0)"},
        {"#1z0000", "rgb(1,0,0)"},
        {"# f f f", "rgb(15,15,15)"},
        {"#zzzzzz", "rgb(0,0,0)"},
        {"00ff7F#", "rgb(0,0,0)"},
        {"#00ff7F0", "rgb(0,0,0)"},
    };
    for (const Case& c : cases) {
        SvgWriter writer;
        writer.setColor(c.text);
        EXPECT_EQ(writer.color(), c.colour) << '"' << c.text << '"';
    }
    SvgWriter writer;
    EXPECT_EQ(writer.color(), "rgb(255, 255, 255)");
    writer.setColor(-1, 300, 7);
    EXPECT_EQ(writer.color(), "rgb(-1,300,7)");
}

TEST(SvgWriter_parser, HexToIntReadsTheLeadingDigits)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"ff", 255},
        {"7F", 127},
        {"1z", 1},
        {"zz", 0},
        {"", 0},
        {" \t a", 10},
        {"-1", 0},
        {"0x10", 0},
        {"7fffffff", INT32_MAX},
        {"80000000", INT32_MAX},
        {"fffffffffffffffffff", INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SvgWriter::hexToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(SvgWriter, ShapesTakeTheColourAndWidthCurrentWhenAdded)
{
    SvgWriter writer;
    writer.addPolygon({}, false);
    writer.setColor("#00ff7F");
    writer.strokeWidth = 4;
    writer.addPolygon({{-3, 7}}, true);
    writer.strokeWidth = -2;
    writer.addPolygon({{1, 2}, {-30, -40}, {500, 6}}, false);
    writer.setColor(1, 2, 3);
    writer.addLine({-1, 2}, {3, -4});
    writer.addText({5, -6}, "a<b & \"c\"");
    EXPECT_EQ(
        writer.toString(true),
        "<?xml version=\"1.0\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" viewBox=\"0 0 720 576\">\n"
        "\t<polygon stroke=\"rgb(255, 255, 255)\" stroke-width=\"1\" style=\"fill:none;\" points=\"\" />\n"
        "\t<polygon stroke=\"rgb(0,255,127)\" stroke-width=\"4\" style=\"fill:rgb(0,255,127);\" points=\"-3,7\" />\n"
        "\t<polygon stroke=\"rgb(0,255,127)\" stroke-width=\"-2\" style=\"fill:none;\" "
        "points=\"1,2 -30,-40 500,6\" />\n"
        "\t<line stroke=\"rgb(1,2,3)\" stroke-width=\"-2\" x1=\"-1\" y1=\"2\" x2=\"3\" y2=\"-4\" />\n"
        "\t<text x=\"5\" y=\"-6\">a&lt;b &amp; \"c\"</text>\n"
        "</svg>\n");
}

TEST(SvgWriter, ResetEmptiesTheDocumentAndRestoresTheDefaults)
{
    SvgWriter writer;
    writer.setViewBox(0, 0, 1, 1);
    writer.setColor("#010203");
    writer.strokeWidth = 9;
    writer.addLine({0, 0}, {1, 1});
    writer.reset();
    EXPECT_EQ(writer.viewBox(), "0 0 720 576");
    EXPECT_EQ(writer.color(), "rgb(255, 255, 255)");
    EXPECT_EQ(writer.strokeWidth, 1);
    EXPECT_EQ(writer.toString(false), SvgWriter().toString(false));
}

}  // namespace
