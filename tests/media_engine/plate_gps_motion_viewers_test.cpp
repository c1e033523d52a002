// Licence-plate, GPS and motion overlays as pixel tables on small BGR24 targets, in the C locale and in
// one whose decimal separator is a comma. Texts are checked as texts and by where their pixels may lie,
// never by glyph shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_objects.h"
#include "common/media/overlay/overlay_text.h"
#include "common/media_engine/process_data_viewers.h"
#include "tests/common/test_support.h"
#include "tests/media_engine/overlay_viewer_support.h"

namespace {

using namespace vexor::test::overlays;
using vexor::test::pictures::valueBytes;
using vms_common::graphics::RyxBitmap;
using namespace vms_common::kova_core_client;

class PlateGpsMotionViewers : public ::testing::TestWithParam<bool> {
protected:
    PlateGpsMotionViewers() : locale_(GetParam() ? new ScopedGermanLocale : nullptr) {}
    ~PlateGpsMotionViewers() override { delete locale_; }
    void SetUp() override
    {
        if (locale_ && !locale_->active()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "locale de_DE.UTF-8 missing";
            }
            GTEST_SKIP() << "locale de_DE.UTF-8 missing";
        }
    }

private:
    ScopedGermanLocale* locale_;
};

INSTANTIATE_TEST_SUITE_P(Locales, PlateGpsMotionViewers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "German" : "C"; });

bool untouched(const RyxBitmap& target, uint8_t value)
{
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            if (bytesAt(target, x, y) != PixelBytes{value, value, value}) {
                return false;
            }
        }
    }
    return true;
}

TEST_P(PlateGpsMotionViewers, PlateLabelSitsOnOrUnderTheBox)
{
    TPlavikDataViewer viewer;
    viewer.setColor(viewerLoadedColor);
    const std::string plate = plateBytes("ABC", 987, 20, 40, 60, 50, 250);
    ASSERT_TRUE(viewer.setData(plate.data(), int32_t(plate.size())));
    RyxBitmap target;
    makeTarget(target, 100, 100, 0);
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, nullptr);
    EXPECT_EQ(viewer.label().text(), "ABC, 98.7%, 2");
    EXPECT_EQ(viewer.label().font().size.pixelHeight, -13);
    const int32_t labelHeight = viewer.label().textSize().height;
    ASSERT_GT(labelHeight, 0);
    ASSERT_LT(labelHeight, 40);
    EXPECT_EQ(viewer.label().y(), 40 - labelHeight);  // 27 for a 13-pixel label
    EXPECT_EQ(viewer.label().x(), 20);
    EXPECT_EQ(bytesAt(target, 20, 40), colourBytes(viewerLoadedColor));
    EXPECT_EQ(bytesAt(target, 60, 50), colourBytes(viewerLoadedColor));
    EXPECT_EQ(bytesAt(target, 40, 45), (PixelBytes{0, 0, 0}));

    // 5 pixels below the top edge: no room above, the label goes under the box.
    const std::string low = plateBytes("XY", 5, 20, 5, 60, 15, -250);
    ASSERT_TRUE(viewer.setData(low.data(), int32_t(low.size())));
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, nullptr);
    EXPECT_EQ(viewer.label().y(), 16);
    EXPECT_EQ(viewer.label().text(), "XY, 0.5%, -2");
}

TEST_P(PlateGpsMotionViewers, PlatesCollapsedByClampingAreSkipped)
{
    TPlavikDataViewer viewer;
    // Wholly left of the window (clamped to left = right = 0), and one that is a line after clamping.
    const std::string left = plateBytes("L", 900, 10, 10, 50, 40, 0);
    ASSERT_TRUE(viewer.setData(left.data(), int32_t(left.size())));
    RyxBitmap target;
    makeTarget(target, 50, 50, 0);
    viewer.draw(target, ViewerWindow{100, 0, 200, 100}, 300, 100, 0, nullptr);
    EXPECT_TRUE(untouched(target, 0));
    EXPECT_EQ(viewer.label().text(), "");
    // An empty window draws nothing.
    viewer.draw(target, ViewerWindow{0, 0, 0, 100}, 300, 100, 0, nullptr);
    EXPECT_TRUE(untouched(target, 0));
}

TEST_P(PlateGpsMotionViewers, PlateMappingDoesNotOverflow)
{
    TPlavikDataViewer viewer;
    // 32-bit products of these would overflow; in 64 bits they map far right and are held at the edge.
    const std::string plate = plateBytes("W", 0, 1000000000, 10, 2000000000, 40, 0);
    ASSERT_TRUE(viewer.setData(plate.data(), int32_t(plate.size())));
    RyxBitmap target;
    makeTarget(target, 50, 50, 0);
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, nullptr);
    EXPECT_TRUE(untouched(target, 0)) << "both edges clamp to column 49: a line, skipped";
    const std::string wide = plateBytes("W", 0, -2000000000, 10, 2000000000, 40, 0);
    ASSERT_TRUE(viewer.setData(wide.data(), int32_t(wide.size())));
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, nullptr);
    EXPECT_EQ(viewer.box().left(), 0);
    EXPECT_EQ(viewer.box().right(), 49);
}

TEST_P(PlateGpsMotionViewers, GpsLineOverADarkenedBand)
{
    GPSDataViewer viewer;
    const std::string bytes = valueBytes(-33.5) + valueBytes(151.25) + valueBytes(int32_t{7});
    ASSERT_TRUE(viewer.setData(bytes.data(), int32_t(bytes.size())));
    RyxBitmap target;
    makeTarget(target, 41, 30, 200);  // rows of 123 bytes padded to a stride of 124
    ASSERT_EQ(target.stride(0), 124);
    viewer.draw(target, ViewerWindow{}, 0, 0, 0, nullptr);
    EXPECT_EQ(viewer.line().text(), "GPS: -33.500000 N, 151.250000 E, 7");
    if (GetParam()) {
        EXPECT_EQ(std::to_string(0.5), "0,500000") << "the comma locale is in effect";
    }
    EXPECT_EQ(viewer.line().font().size.pixelHeight, -13);
    const PixelBytes grey{0xC0, 0xC0, 0xC0};
    int text = 0;
    for (int y = 0; y < 30; ++y) {
        const uint8_t expected = y < 15 ? 100 : y == 15 ? 75 : 200;
        for (int x = 0; x < 41; ++x) {
            const PixelBytes pixel = bytesAt(target, x, y);
            if (pixel == grey && y < 16) {
                ++text;
                continue;
            }
            ASSERT_EQ(pixel, (PixelBytes{expected, expected, expected})) << x << ", " << y;
        }
    }
    EXPECT_GT(text, 0);
    EXPECT_EQ(target.plane(0)[15 * 124 + 123], 75) << "row 15 is darkened over its whole stride";
    EXPECT_EQ(target.plane(0)[14 * 124 + 123], 200) << "the band rows only over their pixels";

    // A target lower than the band: its rows only.
    RyxBitmap low;
    makeTarget(low, 8, 4, 200);
    viewer.draw(low, ViewerWindow{}, 0, 0, 0, nullptr);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const PixelBytes pixel = bytesAt(low, x, y);
            EXPECT_TRUE(pixel == grey || pixel == (PixelBytes{100, 100, 100})) << x << ", " << y;
        }
    }
}

// The motion grid in cell form: columns x rows levels, then columns and rows.
std::string motionCells(int32_t columns, int32_t rows, const std::vector<uint8_t>& levels)
{
    return std::string(levels.begin(), levels.end()) + valueBytes(columns) + valueBytes(rows);
}

PixelBytes tint(PixelBytes target, PixelBytes colour, int level)
{
    const int a = std::max(0, 255 - level * 100 / 8);
    PixelBytes out{};
    for (int i = 0; i < 3; ++i) {
        out[i] = uint8_t(std::lround(target[i] * a / 255.0 + colour[i] * (255 - a) / 255.0));
    }
    return out;
}

TEST_P(PlateGpsMotionViewers, MotionGridTurnedBy90)
{
    TMotionDataViewer viewer;
    viewer.setColor(viewerLoadedColor);
    // 4 columns, 3 rows; motion in row 0 column 0 and row 2 column 1.
    std::vector<uint8_t> levels(12, 0);
    levels[0] = 8;
    levels[2 * 4 + 1] = 8;
    const std::string bytes = motionCells(4, 3, levels);
    viewer.setData(bytes.data(), int32_t(bytes.size()), 1);
    viewer.setValid(true);
    RyxBitmap first;
    RyxBitmap second;
    makeTarget(first, 12, 12, 0);
    makeTarget(second, 12, 12, 0);
    viewer.draw(first, ViewerWindow{0, 0, 12, 12}, 12, 12, 90, nullptr);
    viewer.draw(second, ViewerWindow{0, 0, 12, 12}, 12, 12, 90, nullptr);
    // Turned: 3 columns of 4 pixels, 4 rows of 3. Row 0 column 0 goes to row 3 column 0; row 2 column 1
    // to row 2 column 2.
    const PixelBytes tinted = tint({0, 0, 0}, colourBytes(viewerLoadedColor), 8);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool cellA = x < 4 && y >= 9;
            const bool cellB = x >= 8 && y >= 6 && y < 9;
            EXPECT_EQ(bytesAt(first, x, y), (cellA || cellB ? tinted : PixelBytes{0, 0, 0})) << x << ", " << y;
            EXPECT_EQ(bytesAt(second, x, y), bytesAt(first, x, y));
        }
    }
    EXPECT_EQ(viewer.columns(), 4);
    EXPECT_EQ(viewer.rows(), 3);
    EXPECT_EQ(viewer.cells()[0], 8);
    EXPECT_EQ(viewer.cells()[9], 8);
}

TEST_P(PlateGpsMotionViewers, MotionTintByLevel)
{
    const PixelBytes colour = colourBytes(viewerLoadedColor);
    EXPECT_EQ(tint({0, 0, 0}, colour, 8), (PixelBytes{14, 80, 76}));
    struct Case {
        uint8_t level;
        PixelBytes background;
        PixelBytes expected;
    };
    const Case cases[] = {
        {8, {0, 0, 0}, {14, 80, 76}}, {8, colour, colour}, {1, {200, 100, 0}, tint({200, 100, 0}, colour, 1)},
        {200, {200, 100, 0}, colour},  // above level 20 the picture's weight is held at 0
        {255, {0, 0, 0}, colour},
    };
    for (const Case& c : cases) {
        TMotionDataViewer viewer;
        viewer.setColor(viewerLoadedColor);
        const std::string bytes = motionCells(2, 1, {c.level, 0});
        viewer.setData(bytes.data(), int32_t(bytes.size()), 1);
        viewer.setValid(true);
        RyxBitmap target;
        target.resize(4, 2, false);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                target.setPixel(x, y, c.background[2], c.background[1], c.background[0]);
            }
        }
        viewer.draw(target, ViewerWindow{0, 0, 40, 20}, 40, 20, 0, nullptr);
        EXPECT_EQ(bytesAt(target, 0, 0), c.expected) << int(c.level);
        EXPECT_EQ(bytesAt(target, 1, 1), c.expected) << int(c.level);
        EXPECT_EQ(bytesAt(target, 2, 0), c.background) << int(c.level);
    }
}

// A cell is blended in 16-bit integer lanes: every byte value of the picture, at every level from 1 to 21
// (weights 243 down to 0), in cells as wide as a vector register and an odd width that leaves a tail, with
// the colour changed between two draws, gives the rounded blend of each byte.
TEST_P(PlateGpsMotionViewers, MotionBlendOfEveryByteAndLevelIsTheRoundedMix)
{
    const int32_t colours[] = {viewerLoadedColor, 0x00FF7F01, 0x00000000, 0x00FFFFFF};
    for (const int width : {256, 77}) {
        TMotionDataViewer viewer;
        for (const int32_t colourValue : colours) {
            viewer.setColor(colourValue);
            const PixelBytes colour = colourBytes(colourValue);
            for (int level = 1; level <= 21; ++level) {
                // One cell over the whole target: the pixels count up through every byte value.
                const std::string bytes = motionCells(1, 1, {static_cast<uint8_t>(level)});
                viewer.setData(bytes.data(), int32_t(bytes.size()), 1);
                viewer.setValid(true);
                RyxBitmap target;
                target.resize(width, 3, false);
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const int v = (x * 3 + y * 97) % 256;
                        target.setPixel(x, y, uint8_t(v), uint8_t(255 - v), uint8_t(v ^ 0x5A));
                    }
                }
                std::vector<PixelBytes> expected;
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < width; ++x) {
                        expected.push_back(tint(bytesAt(target, x, y), colour, level));
                    }
                }
                viewer.draw(target, ViewerWindow{0, 0, width, 3}, width, 3, 0, nullptr);
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < width; ++x) {
                        ASSERT_EQ(bytesAt(target, x, y), expected[size_t(y * width + x)])
                            << "width " << width << ", colour " << colourValue << ", level " << level << " at " << x
                            << ", " << y;
                    }
                }
            }
        }
    }
}

// Cells of one level share the colour's terms: a wider cell after a narrower one, and a cell of another
// level between two of the same, are blended with their own whole rows.
TEST_P(PlateGpsMotionViewers, NeighbouringCellsOfOneOrAnotherLevelAreEachBlendedWhole)
{
    const PixelBytes colour = colourBytes(viewerLoadedColor);
    const PixelBytes background{200, 100, 30};
    TMotionDataViewer viewer;
    viewer.setColor(viewerLoadedColor);
    // Seven pixels over four cells of 1.75 each, their ends cut to whole pixels: 1, 2, 2 and 2 pixels wide.
    const std::vector<uint8_t> levels = {8, 8, 3, 8};
    const std::string bytes = motionCells(4, 1, levels);
    viewer.setData(bytes.data(), int32_t(bytes.size()), 1);
    viewer.setValid(true);
    RyxBitmap target;
    target.resize(7, 1, false);
    for (int x = 0; x < 7; ++x) {
        target.setPixel(x, 0, background[2], background[1], background[0]);
    }
    viewer.draw(target, ViewerWindow{0, 0, 7, 1}, 7, 1, 0, nullptr);
    const int cellOfPixel[7] = {0, 1, 1, 2, 2, 3, 3};
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(bytesAt(target, x, 0), tint(background, colour, levels[size_t(cellOfPixel[x])])) << x;
    }
}

TEST_P(PlateGpsMotionViewers, MotionDrawsNothingWithoutAGridOrWindow)
{
    TMotionDataViewer viewer;
    const std::string bytes = motionCells(2, 2, {8, 8, 8, 8});
    viewer.setData(bytes.data(), int32_t(bytes.size()), 1);
    RyxBitmap target;
    makeTarget(target, 8, 8, 0);
    viewer.draw(target, ViewerWindow{0, 0, 8, 8}, 8, 8, 0, nullptr);
    EXPECT_TRUE(untouched(target, 0)) << "not valid";
    viewer.setValid(true);
    viewer.draw(target, ViewerWindow{0, 0, 8, 8}, 8, 8, 45, nullptr);
    viewer.draw(target, ViewerWindow{0, 0, 0, 8}, 8, 8, 0, nullptr);
    viewer.draw(target, ViewerWindow{0, 8, 8, 8}, 8, 8, 0, nullptr);
    EXPECT_TRUE(untouched(target, 0)) << "other rotation or empty window";
    viewer.setGridSize(0, 0, 0, 5);
    viewer.draw(target, ViewerWindow{0, 0, 8, 8}, 8, 8, 0, nullptr);
    EXPECT_TRUE(untouched(target, 0)) << "no columns";
    RyxBitmap empty;
    viewer.draw(empty, ViewerWindow{0, 0, 8, 8}, 8, 8, 0, nullptr);
}

}  // namespace
