#include "common/media/overlay/overlay_text.h"

#include "tests/common/test_support.h"
#include "tests/media_overlay/overlay_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using vexor::test::bytesAt;
using vexor::test::changedPixels;
using vexor::test::fillPicture;
using vms_common::graphics::FontSettings;
using vms_common::graphics::LogicalFont;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::TextExtent;
using vms_common::graphics::TRyxBitmapText;

void setPoints(TRyxBitmapText& text, int points)
{
    text.font().size.setPointSize(points);
}

// Bounding box of the changed pixels: left, top, right, bottom (inclusive); all -1 when none changed.
std::array<int, 4> changedBox(const RyxBitmap& bitmap, uint8_t background)
{
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (const auto& [x, y] : changedPixels(bitmap, background)) {
        if (box[0] < 0) {
            box = {x, y, x, y};
        }
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    }
    return box;
}

// Glyph pixels of the private surface (marker byte not 1).
int glyphPixelCount(const TRyxBitmapText& text)
{
    const uint8_t* p = text.glyphPixels();
    return int(std::count_if(p, p + TRyxBitmapText::kSurfaceWidth * TRyxBitmapText::kSurfaceHeight,
                             [](uint8_t v) { return v != 1; }));
}

bool fileExists(const char* path)
{
    struct stat st {};
    return stat(path, &st) == 0;
}

TEST(BitmapText, LogicalFontFollowsTheStyleBits)
{
    struct Case {
        uint32_t style;
        int weight;
        bool italic;
        bool underline;
    } cases[] = {{0, 400, false, false}, {1, 700, false, false}, {2, 400, true, false}, {3, 700, true, true}};
    for (const Case& c : cases) {
        FontSettings settings;
        settings.style = c.style;
        settings.size.setPointSize(10);
        settings.size.dpi = 96;
        settings.size.pixelHeight = FontSize::pixelHeightFor(10, 96);
        settings.name = "Tahoma";
        const LogicalFont font = TRyxBitmapText::logicalFont(settings, 1);
        EXPECT_EQ(font.weight, c.weight) << c.style;
        EXPECT_EQ(font.italic, c.italic) << c.style;
        EXPECT_EQ(font.underline, c.underline) << c.style;
        EXPECT_EQ(font.height, -13) << "10 points at 96 dpi";
        EXPECT_EQ(font.faceName, "Tahoma");
    }
    FontSettings longName;
    longName.name = std::string(40, 'x');
    EXPECT_EQ(TRyxBitmapText::logicalFont(longName, 1).faceName.size(), 31u);
}

TEST(BitmapText, DefaultsAfterConstruction)
{
    TRyxBitmapText text;
    EXPECT_EQ(text.font().size.pointSize, 8);
    EXPECT_EQ(text.font().size.pixelHeight, -11);
    EXPECT_EQ(text.font().size.dpi, FontSize::screenDpi());
    EXPECT_EQ(text.font().style, 0u);
    EXPECT_EQ(text.font().color, 0u);
    EXPECT_TRUE(text.font().name.empty());
    EXPECT_EQ(text.charset(), 1);
}

TEST(BitmapText, TahomaComesFromTheWineFontsElseDejaVu)
{
    TRyxBitmapText text;
    text.font().name = "Tahoma";
    text.createFont();
    const std::string file = text.fontFile();
    if (fileExists("/usr/share/wine/fonts/tahoma.ttf")) {
        EXPECT_EQ(file, "/usr/share/wine/fonts/tahoma.ttf");
        text.font().style = 1;
        text.createFont();
        EXPECT_EQ(text.fontFile(), "/usr/share/wine/fonts/tahomabd.ttf");
    } else {
        if (vexor::test::runningInCi()) {
            FAIL() << "fonts-wine is not installed";
        }
        EXPECT_NE(file.find("DejaVu"), std::string::npos) << file;
    }
}

TEST(BitmapText, NegativePositionIsDrawnAtTheOrigin)
{
    RyxBitmap frame;
    fillPicture(frame, 200, 60, 0);
    TRyxBitmapText text;
    setPoints(text, 12);
    text.font().color = 0xFFFFFF;
    text.setTransparentBackground(false);
    text.setBackgroundColor(0x808080);
    text.drawAt(-5, -7, "Entrance", frame);
    EXPECT_EQ(text.x(), 0);
    EXPECT_EQ(text.y(), 0);
    text.createFont();
    const TextExtent extent = text.textSize();
    const auto box = changedBox(frame, 0);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], extent.width - 1);
    EXPECT_EQ(box[3], extent.height - 1);
}

TEST(BitmapText, PositionAtTheRightEdge)
{
    RyxBitmap frame;
    fillPicture(frame, 100, 40, 0);
    TRyxBitmapText text;
    text.font().color = 0xFFFFFF;
    text.setTransparentBackground(false);
    text.setText("WWW");
    text.textSize();
    const int before = glyphPixelCount(text);
    ASSERT_GT(before, 0);

    // One column past the picture: nothing is done, not even rendering.
    text.drawAt(101, 0, "", frame);
    text.drawAt(101, 0, "|", frame);
    EXPECT_EQ(glyphPixelCount(text), before);
    EXPECT_TRUE(changedPixels(frame, 0).empty());

    // At the width: rendered (the surface now holds "|"), but the box is 0 columns wide.
    text.drawAt(100, 0, "|", frame);
    EXPECT_NE(glyphPixelCount(text), before);
    EXPECT_TRUE(changedPixels(frame, 0).empty());
}

TEST(BitmapText, CutAt1280ColumnsAnd50Rows)
{
    RyxBitmap frame;
    fillPicture(frame, 1600, 120, 0);
    TRyxBitmapText text;
    setPoints(text, 12);
    text.font().color = 0xFFFFFF;
    text.setTransparentBackground(false);
    text.setBackgroundColor(0x404040);
    const std::string wide(400, 'M');
    text.setText(wide);
    text.createFont();
    const TextExtent wideExtent = text.textSize();
    ASSERT_GT(wideExtent.width, 1280);
    text.drawAt(0, 0, wide, frame);
    const auto box = changedBox(frame, 0);
    EXPECT_EQ(box[2], 1279);
    EXPECT_EQ(box[3], wideExtent.height - 1);

    RyxBitmap tall;
    fillPicture(tall, 400, 120, 0);
    TRyxBitmapText big;
    big.font().size.pixelHeight = -60;
    big.font().color = 0xFFFFFF;
    big.setTransparentBackground(false);
    big.setBackgroundColor(0x404040);
    big.setText("Mg");
    big.createFont();
    const TextExtent tallExtent = big.textSize();
    ASSERT_GT(tallExtent.height, 50);
    big.drawAt(10, 5, "Mg", tall);
    const auto tallBox = changedBox(tall, 0);
    EXPECT_EQ(tallBox[1], 5);
    EXPECT_EQ(tallBox[3], 5 + 49);
    EXPECT_EQ(tallBox[2], 10 + tallExtent.width - 1);
}

TEST(BitmapText, CutAtTheFrameEdges)
{
    RyxBitmap frame;
    fillPicture(frame, 60, 20, 0);
    TRyxBitmapText text;
    setPoints(text, 12);
    text.font().color = 0xFFFFFF;
    text.setTransparentBackground(false);
    text.setBackgroundColor(0x404040);
    text.drawAt(40, 10, "Parking level 2", frame);
    const auto box = changedBox(frame, 0);
    EXPECT_EQ(box[0], 40);
    EXPECT_EQ(box[1], 10);
    EXPECT_EQ(box[2], 59);
    EXPECT_EQ(box[3], 19);
}

TEST(BitmapText, OpaqueBackgroundPaintsTheWholeBox)
{
    RyxBitmap frame;
    fillPicture(frame, 300, 60, 7);
    TRyxBitmapText text;
    setPoints(text, 14);
    text.font().color = 0x0000FF;  // red
    text.setTransparentBackground(false);
    text.setBackgroundColor(0x00FF00);  // green
    text.drawAt(20, 4, "Cam 01", frame);
    text.createFont();
    const TextExtent extent = text.textSize();
    int glyphs = 0;
    int background = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const auto b = bytesAt(frame, x, y);
            const bool inBox = x >= 20 && x < 20 + extent.width && y >= 4 && y < 4 + extent.height;
            if (!inBox) {
                EXPECT_EQ(b, (std::array<uint8_t, 3>{7, 7, 7})) << x << "," << y;
            } else if (b == std::array<uint8_t, 3>{0x00, 0x00, 0xFF}) {
                ++glyphs;  // red written blue, green, red: 00 00 FF
            } else {
                EXPECT_EQ(b, (std::array<uint8_t, 3>{0x00, 0xFF, 0x00})) << x << "," << y;
                ++background;
            }
        }
    }
    EXPECT_GT(glyphs, 20);
    EXPECT_GT(background, glyphs);
}

TEST(BitmapText, TransparentBackgroundWritesOnlyGlyphs)
{
    RyxBitmap frame;
    fillPicture(frame, 200, 40, 9);
    TRyxBitmapText text;
    setPoints(text, 12);
    text.font().color = 0x0000FF;
    text.drawAt(3, 2, "Gate", frame);
    const auto changed = changedPixels(frame, 9);
    ASSERT_FALSE(changed.empty());
    for (const auto& [x, y] : changed) {
        EXPECT_EQ(bytesAt(frame, x, y), (std::array<uint8_t, 3>{0x00, 0x00, 0xFF}));
        // Every written pixel is a glyph pixel of the surface at the same place.
        EXPECT_NE(text.glyphPixels()[(y - 2) * TRyxBitmapText::kSurfaceWidth + (x - 3)], 1);
    }
    EXPECT_EQ(int(changed.size()), glyphPixelCount(text));
}

TEST(BitmapText, BoldItalicAndUnderlineChangeTheGlyphs)
{
    // The default face (DejaVu Sans): its bold face has visibly wider strokes at this size.
    auto render = [](uint32_t style) {
        TRyxBitmapText text;
        text.font().size.pixelHeight = -24;
        text.font().style = style;
        text.setText("HOHOHO");
        text.createFont();
        text.textSize();
        std::vector<uint8_t> surface(text.glyphPixels(), text.glyphPixels() + TRyxBitmapText::kSurfaceWidth *
                                                                                  TRyxBitmapText::kSurfaceHeight);
        return surface;
    };
    auto count = [](const std::vector<uint8_t>& s) { return std::count(s.begin(), s.end(), 0); };
    // Mean column of the glyph pixels in the upper and the lower half of their rows.
    auto slant = [](const std::vector<uint8_t>& s) {
        int top = 50;
        int bottom = -1;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 1280; ++x) {
                if (s[size_t(y) * 1280 + size_t(x)] == 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        const int middle = (top + bottom) / 2;
        double upper = 0, lower = 0;
        int nu = 0, nl = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = 0; x < 1280; ++x) {
                if (s[size_t(y) * 1280 + size_t(x)] == 0) {
                    (y < middle ? upper : lower) += x;
                    ++(y < middle ? nu : nl);
                }
            }
        }
        return upper / nu - lower / nl;
    };
    // The longest run of glyph pixels on one row.
    auto longestRun = [](const std::vector<uint8_t>& s) {
        int best = 0;
        for (int y = 0; y < 50; ++y) {
            int run = 0;
            for (int x = 0; x < 1280; ++x) {
                run = s[size_t(y) * 1280 + size_t(x)] == 0 ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    const auto regular = render(0);
    const auto bold = render(1);
    const auto italic = render(2);
    const auto all = render(3);
    EXPECT_GT(count(bold), count(regular) * 5 / 4) << "bold strokes are wider";
    EXPECT_GT(slant(italic), slant(regular) + 1.0) << "italic leans to the right";
    EXPECT_LT(longestRun(italic), 60) << "style 2 has no underline";
    EXPECT_GT(longestRun(all), 60) << "style 3 is underlined across the text";
}

TEST(BitmapText, EmptyTextAndOtherFormatsDrawNothing)
{
    RyxBitmap frame;
    fillPicture(frame, 64, 32, 0);
    TRyxBitmapText text;
    text.font().color = 0xFFFFFF;
    text.drawAt(0, 0, "", frame);
    EXPECT_TRUE(changedPixels(frame, 0).empty());

    RyxBitmap grey;
    grey.setFormat(vms_common::graphics::GRAY8);
    grey.resize(64, 32, false);
    std::fill(grey.plane(0), grey.plane(0) + grey.planeSize(0), 0);
    text.drawAt(0, 0, "Text", grey);
    EXPECT_TRUE(std::all_of(grey.plane(0), grey.plane(0) + grey.planeSize(0), [](uint8_t v) { return v == 0; }));
}

TEST(BitmapText, MalformedUtf8IsDrawnWithoutReadingPastTheText)
{
    RyxBitmap frame;
    fillPicture(frame, 200, 40, 0);
    TRyxBitmapText text;
    text.font().color = 0xFFFFFF;
    const std::string texts[] = {std::string("\xE2\x82", 2),
                                 std::string("A\xF0\x9F\x98", 4),
                                 "\xC0\xAF",
                                 std::string("\x00\x41", 2),
                                 "\xED\xA0\x80",
                                 "Caf\xC3\xA9"};
    for (const std::string& t : texts) {
        text.drawAt(0, 0, t, frame);
        EXPECT_GE(text.textSize().width, 0);
    }
}

TEST(BitmapText, ThreadsDrawWithSharedFaces)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            RyxBitmap frame;
            fillPicture(frame, 320, 60, 0);
            TRyxBitmapText text;
            text.font().name = "Tahoma";
            text.font().color = 0xFFFFFF;
            for (int i = 0; i < 50; ++i) {
                text.font().size.pixelHeight = -(10 + (i + t) % 4);
                text.drawAt(0, 0, "Camera " + std::to_string(i), frame);
                if (changedPixels(frame, 0).empty()) {
                    ++failures;
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

// One object drawing a sequence of texts, faces and styles, as a display step does frame after frame, gives
// the pixels and glyph surface a fresh object gives for each draw: a surface kept from an earlier draw is
// only reused for the same text in the same face and style.
TEST(BitmapText, RepeatedDrawsMatchAFreshObjectWhateverChangedBetweenThem)
{
    struct Step {
        const char* text;
        int32_t pixelHeight;
        uint32_t style;
        uint32_t colour;
    };
    const Step steps[] = {
        {"12:00:01 Camera", -11, 0, 0x000000},  // first draw
        {"12:00:01 Camera", -11, 0, 0xFFFFFF},  // the same text again, another colour (shadow, then text)
        {"12:00:02 Camera", -11, 0, 0xFFFFFF},  // the clock turned: one character differs
        {"12:00:02 Camera", -16, 0, 0xFFFFFF},  // another height: another face
        {"12:00:02 Camera", -16, 3, 0xFFFFFF},  // bold and underlined
        {"12:00:02 Camera", -16, 1, 0xFFFFFF},  // bold alone: the underline goes
        {"12:00:02 Camera", -11, 0, 0xFFFFFF},  // back to the first face
        {"12:00:02", -11, 0, 0xFFFFFF},  // a shorter text leaves nothing of the longer one
    };
    TRyxBitmapText reused;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.text) + " " + std::to_string(step.pixelHeight) + " style " +
                     std::to_string(step.style));
        auto draw = [&step](TRyxBitmapText& text) {
            text.font().size.pixelHeight = step.pixelHeight;
            text.font().style = step.style;
            text.font().color = step.colour;
            RyxBitmap frame;
            fillPicture(frame, 240, 40, 0x40);
            text.drawAt(2, 3, step.text, frame);
            return std::vector<uint8_t>(frame.plane(0), frame.plane(0) + frame.planeSize(0));
        };
        TRyxBitmapText fresh;
        const std::vector<uint8_t> expected = draw(fresh);
        EXPECT_EQ(draw(reused), expected);
        EXPECT_TRUE(std::equal(reused.glyphPixels(),
                               reused.glyphPixels() + TRyxBitmapText::kSurfaceWidth * TRyxBitmapText::kSurfaceHeight,
                               fresh.glyphPixels()));
    }
}

// textSize measures in the font of createFont, whatever a draw in another font left on the surface, and a
// draw after it rasterises in its own font again.
TEST(BitmapText, TextSizeAndDrawsInOtherFontsDoNotShareASurface)
{
    TRyxBitmapText text;
    text.setText("Measured");
    text.font().size.pixelHeight = -24;
    text.createFont();
    const TextExtent large = text.textSize();
    const int largeGlyphs = glyphPixelCount(text);

    text.font().size.pixelHeight = -11;
    RyxBitmap frame;
    fillPicture(frame, 200, 40, 0);
    text.font().color = 0xFFFFFF;
    text.drawAt(0, 0, "Measured", frame);
    const int smallGlyphs = glyphPixelCount(text);
    EXPECT_LT(smallGlyphs, largeGlyphs);

    const TextExtent again = text.textSize();
    EXPECT_EQ(again.width, large.width);
    EXPECT_EQ(again.height, large.height);
    EXPECT_EQ(glyphPixelCount(text), largeGlyphs);

    fillPicture(frame, 200, 40, 0);
    text.drawAt(0, 0, "Measured", frame);
    EXPECT_EQ(glyphPixelCount(text), smallGlyphs);
}

}  // namespace

namespace {

// A glyph first met past the surface's 1280 columns is measured without being rasterised; drawn later it
// is loaded again and drawn as itself, not as whatever glyph FreeType loaded last in its face, and the
// bitmap kept from that draw gives the same pixels again.
TEST(BitmapText, GlyphsFirstMeasuredPastTheCutAreDrawnAsThemselves)
{
    TRyxBitmapText text;
    text.font().size.pixelHeight = -43;  // a face no other test draws in
    text.font().color = 0xFFFFFF;
    RyxBitmap wide;
    fillPicture(wide, 200, 60, 0);
    text.drawAt(0, 0, std::string(120, 'x') + "Ao", wide);
    const auto drawn = [&text](const char* characters) {
        RyxBitmap frame;
        fillPicture(frame, 200, 60, 0);
        text.drawAt(0, 0, characters, frame);
        return changedPixels(frame, 0);
    };
    const auto a = drawn("A");
    const auto o = drawn("o");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(o.empty());
    EXPECT_NE(a, o);
    EXPECT_EQ(drawn("A"), a);
    EXPECT_EQ(drawn("o"), o);
}

}  // namespace
