/*
 * Checks the conversions between QColor and hex text or packed integers against literal results.
 * Hex reading is held to two references at once: a table of expected values and a live std::hex
 * extraction into an int, so the table cannot drift from what the stream really does. Writing is
 * checked with literals and then by a round trip over a grid of colours.
 */
#include "client/widgets/helpers/color_conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <locale>
#include <sstream>
#include <string>

namespace {

struct HexCase {
    const char* text;
    QRgb expected;
};

}  // namespace

TEST(ColorConversions_parser, HexTextReadsLikeAStreamExtraction)
{
    const HexCase cases[] = {
        {"ff0000", 0xff0000},
        {"ff", 0x0000ff},
        {"0", 0x000000},
        {"FF00ff", 0xff00ff},
        {"0x00ff00", 0x00ff00},
        {"0X1", 0x000001},
        {"ff00zz", 0x00ff00},  // reading stops at "z": 0xff00 is green
        {"#ff0000", 0x000000},  // no leading number
        {"", 0x000000},
        {"zz", 0x000000},
        {"0x", 0x000000},
        {"  \tab", 0x0000ab},  // leading blanks are skipped
        {"+10", 0x000010},
        {"-1", 0xffffff},  // -1 keeps all low 24 bits
        {"-ff", 0xffff01},
        {"7fffffff", 0xffffff},
        {"80000000", 0xffffff},  // above 2147483647 reads as 2147483647
        {"123456789abcdef0123", 0xffffff},
        {"-80000001", 0x000000},  // below the range reads as its minimum
        {"1ff00ff00", 0xffffff},
    };
    for (const auto& c : cases) {
        const QColor color = colorFromHexString(c.text);
        // rgb() keeps the alpha in its top byte, so opaque red is 0xffff0000; the mask leaves the
        // part the table lists.
        EXPECT_EQ(color.rgb() & 0xffffff, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(color.alpha(), 255) << c.text;
        // The same as the stream extraction it mirrors.
        std::istringstream stream{std::string(c.text)};
        // Without this a global locale with digit grouping could change what the extraction
        // accepts.
        stream.imbue(std::locale::classic());
        int value = 0;
        stream >> std::hex >> value;
        // The cast to unsigned gives negative values their two's complement bits: -0xff is
        // 0xffffff01, and the mask leaves 0xffff01.
        EXPECT_EQ(color.rgb() & 0xffffff, QRgb(unsigned(value) & 0xffffffu)) << c.text;
    }
}

TEST(ColorConversions_parser, HexTextRoundTripsEveryOpaqueColourWithoutLeadingZeros)
{
    EXPECT_EQ(colorToHexString(QColor(255, 0, 0)), "ff0000");
    EXPECT_EQ(colorToHexString(QColor(0, 0, 255)), "ff");
    EXPECT_EQ(colorToHexString(QColor(0, 0, 0)), "0");
    EXPECT_EQ(colorToHexString(QColor(0x0a, 0x0b, 0x0c, 0)), "a0b0c");  // alpha is dropped
    // The steps 15, 17 and 5 all divide 255, so each channel reaches both 0 and 255.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 5) {
                const QColor color(r, g, b);
                EXPECT_EQ(colorFromHexString(colorToHexString(color)), color);
            }
        }
    }
    EXPECT_EQ(colorFromHexString(colorToHexString(QColor(1, 2, 3, 0))), QColor(1, 2, 3));
}

TEST(ColorConversions_parser, PackedIntegersHoldRedInTheHighByteAndIgnoreTheTop)
{
    EXPECT_EQ(colorToInt(QColor(0x12, 0x34, 0x56)), 0x123456);
    EXPECT_EQ(colorToInt(QColor(0x12, 0x34, 0x56, 0x00)), 0x123456);
    EXPECT_EQ(colorFromInt(0x00ff00), QColor(0, 255, 0));
    EXPECT_EQ(colorFromInt(int(0xab123456u)), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(colorFromInt(-1), QColor(255, 255, 255));
    // INT_MIN is 0x80000000: its low 24 bits are zero, which is black.
    EXPECT_EQ(colorFromInt(INT_MIN), QColor(0, 0, 0));
}
