#include "common/base/scaling/layout_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ScaleCase {
    LayoutRect source;
    LayoutRect target;
    bool noShortcut;
    LayoutRect result;
    double scaleX;
    double scaleY;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.source.width() << "x" << c.source.height() << " into " << c.target.width() << "x" << c.target.height()
        << (c.noShortcut ? " without shortcut" : "");
}

class LayoutScaler_numbers : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(LayoutScaler_numbers, FitsKeepingProportions)
{
    const ScaleCase& c = GetParam();
    LayoutScaler scaler;
    scaler.source = c.source;
    scaler.target = c.target;
    scaler.noShortcut = c.noShortcut;
    ASSERT_TRUE(scaler.calculate());
    EXPECT_TRUE(scaler.valid);
    EXPECT_EQ(scaler.result, c.result);
    EXPECT_DOUBLE_EQ(scaler.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(scaler.scaleY, c.scaleY);
}

INSTANTIATE_TEST_SUITE_P(Areas, LayoutScaler_numbers,
                         ::testing::Values(
                             // Same proportions, other height: the whole target.
                             ScaleCase{{0, 0, 1600, 900}, {0, 0, 1920, 1080}, false, {0, 0, 1920, 1080}, 1.2, 1.2},
                             // Relatively taller target: full width, at the top.
                             ScaleCase{{0, 0, 1600, 900}, {0, 0, 1920, 1200}, false, {0, 0, 1920, 1080}, 1.2, 1.2},
                             // Relatively wider target: full height, centred.
                             ScaleCase{{0, 0, 1600, 900}, {0, 0, 2560, 1080}, false, {320, 0, 2240, 1080}, 1.2, 1.2},
                             // The shortcut switched off gives the same place by the fitting rule.
                             ScaleCase{{0, 0, 1600, 900}, {0, 0, 1920, 1080}, true, {0, 0, 1920, 1080}, 1.2, 1.2},
                             // Equal sizes: no shortcut (same height), scale 1.
                             ScaleCase{{0, 0, 800, 600}, {0, 0, 800, 600}, false, {0, 0, 800, 600}, 1.0, 1.0},
                             // Odd leftover width: the offset is rounded down.
                             ScaleCase{{0, 0, 100, 100}, {0, 0, 301, 100}, false, {100, 0, 200, 100}, 1.0, 1.0},
                             // A source with an offset uses only its size.
                             ScaleCase{{50, 50, 150, 100}, {0, 0, 400, 300}, false, {0, 0, 400, 200}, 4.0, 4.0}));

// A layout that takes the monitor's shape: the whole target, each axis on its own; panels that share an
// edge still share it.
TEST(LayoutScalerFill_numbers, TheWholeTargetWithTwoScales)
{
    LayoutScaler scaler;
    scaler.source = {0, 0, 1280, 982};
    scaler.target = {0, 0, 1920, 1039};
    scaler.fillTarget = true;
    ASSERT_TRUE(scaler.calculate());
    EXPECT_EQ(scaler.result, (LayoutRect{0, 0, 1920, 1039}));
    EXPECT_DOUBLE_EQ(scaler.scaleX, 1.5);
    EXPECT_DOUBLE_EQ(scaler.scaleY, 1039.0 / 982.0);
    const LayoutRect left = scaler.mapRect({0, 0, 640, 491});
    const LayoutRect right = scaler.mapRect({640, 491, 1280, 982});
    EXPECT_EQ(left, (LayoutRect{0, 0, 960, 519}));
    EXPECT_EQ(right.left, left.right);
    EXPECT_EQ(right.top, left.bottom);
    EXPECT_EQ(right, (LayoutRect{960, 519, 1920, 1039}));
    // An empty target gives an empty result, no division by it.
    scaler.target = {0, 0, 0, 0};
    ASSERT_TRUE(scaler.calculate());
    EXPECT_EQ(scaler.result, (LayoutRect{0, 0, 0, 0}));
    // An empty source still fails.
    scaler.source = {0, 0, 0, 982};
    EXPECT_FALSE(scaler.calculate());
}

TEST(LayoutScaler, EmptySourceIsNotValidAndMapsNothing)
{
    for (const LayoutRect source : {LayoutRect{0, 0, 0, 900}, LayoutRect{0, 0, 1600, 0}, LayoutRect{10, 10, 5, 20}}) {
        LayoutScaler scaler;
        scaler.source = source;
        scaler.target = {0, 0, 1920, 1080};
        EXPECT_FALSE(scaler.calculate());
        EXPECT_FALSE(scaler.valid);
        const LayoutRect panel{1, 2, 3, 4};
        EXPECT_EQ(scaler.mapRect(panel), panel);
    }
}

TEST(LayoutScalerPanels_numbers, NeighbouringPanelsStayAdjacent)
{
    LayoutScaler scaler;
    scaler.source = {0, 0, 1600, 900};
    scaler.target = {0, 0, 1920, 1080};
    ASSERT_TRUE(scaler.calculate());
    EXPECT_EQ(scaler.mapRect({0, 0, 800, 450}), (LayoutRect{0, 0, 960, 540}));
    EXPECT_EQ(scaler.mapRect({800, 0, 1600, 450}), (LayoutRect{960, 0, 1920, 540}));

    // A scale that gives fractions: the right edge of one panel is the left edge of the next.
    scaler.target = {0, 0, 1000, 563};
    scaler.noShortcut = true;
    ASSERT_TRUE(scaler.calculate());
    for (int x = 0; x < 1600; x += 533) {
        const LayoutRect left = scaler.mapRect({0, 0, x, 300});
        const LayoutRect right = scaler.mapRect({x, 0, 1600, 300});
        EXPECT_EQ(left.right, right.left) << x;
    }
}

// A rectangle far outside a small design area, scaled up, ends at the ends of the int32 range instead of
// leaving it.
TEST(LayoutScalerPanels_numbers, EdgesBeyondTheRangeStopAtItsEnds)
{
    LayoutScaler scaler;
    scaler.source = {0, 0, 1, 1};
    scaler.target = {0, 0, 1280, 1280};
    ASSERT_TRUE(scaler.calculate());
    const LayoutRect mapped = scaler.mapRect({-16777215, -16777215, 16777215, 16777215});
    EXPECT_EQ(mapped, (LayoutRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
    EXPECT_EQ(scaler.mapRect({2, 3, 4, 5}), (LayoutRect{2560, 3840, 5120, 6400})) << "within the range as before";
}

TEST(FontSize_numbers, PixelHeightFromPoints)
{
    EXPECT_EQ(FontSize::pixelHeightFor(9, 96), -12);
    EXPECT_EQ(FontSize::pixelHeightFor(9, 120), -15);
    EXPECT_EQ(FontSize::pixelHeightFor(10, 96), -13);  // -13.33 truncated toward zero
    EXPECT_EQ(FontSize::pixelHeightFor(0, 96), 0);

    EXPECT_EQ(FontSize().dpi, FontSize::screenDpi());
    const int before = FontSize::screenDpi();
    FontSize::setScreenDpi(120);
    FontSize font;
    font.setPointSize(9);
    EXPECT_EQ(font.dpi, 120);
    EXPECT_EQ(font.pointSize, 9);
    EXPECT_EQ(font.pixelHeight, -15);
    FontSize::setScreenDpi(0);  // ignored
    EXPECT_EQ(FontSize::screenDpi(), 120);
    FontSize::setScreenDpi(before);
}

}  // namespace
