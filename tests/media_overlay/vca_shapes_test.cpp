/*
 * The geometry helpers are checked first with hand-worked numbers, then the shapes that draw and
 * hit-test on top of them. A shape is filled in through its public fields and drawn; a
 * RecordingPainter gives the calls back as text or subpixel positions, and one test draws on a
 * bitmap with RyxPainter and looks at the changed pixels. Screen coordinates are used throughout,
 * with y growing downwards, and headings run clockwise in degrees from the top. Hit tests return a
 * handle number, with 0 for no hit, or an index, with -1 for none.
 */
#include "common/media/overlay/vca_shapes.h"

#include "common/media/overlay/vca_ryx_painter.h"
#include "tests/media_overlay/overlay_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vexor::test::changedPixels;
using vexor::test::fillPicture;
using vexor::test::RecordingPainter;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::vca::distance;
using vms_common::graphics::vca::distanceToSegment;
using vms_common::graphics::vca::edgeAt;
using vms_common::graphics::vca::heading;
using vms_common::graphics::vca::IntPoint;
using vms_common::graphics::vca::lineIntersection;
using vms_common::graphics::vca::pointAtHeading;
using vms_common::graphics::vca::pointInPolygon;
using vms_common::graphics::vca::projectOntoLine;
using vms_common::graphics::vca::RealPoint;
using vms_common::graphics::vca::RyxPainter;
using vms_common::graphics::vca::VcaRyxBitmapLine;
using vms_common::graphics::vca::VcaRyxBitmapPolygon;
using vms_common::graphics::vca::VcaRyxBitmapRectangle;
using vms_common::graphics::vca::VcaRyxBitmapText;
using vms_common::graphics::vca::vertexAt;

TEST(VcaGeometry, Headings)
{
    // Since y grows downwards, (0, -1) points up and has heading 0, (1, 0) points right and has
    // 90. The zero vector has no direction and gives NaN, which needs isnan because NaN equals
    // nothing.
    struct Case {
        double dx, dy, heading;
    } cases[] = {{1, 0, 90},  {0, 1, 180},   {-1, 0, 270}, {0, -1, 0},
                 {1, 1, 135}, {-1, -1, 315}, {1, -1, 45},  {-1, 1, 225}};
    for (const Case& c : cases) {
        EXPECT_NEAR(heading(c.dx, c.dy), c.heading, 1e-9) << c.dx << "," << c.dy;
    }
    EXPECT_TRUE(std::isnan(heading(0, 0)));
}

TEST(VcaGeometry, PointAtHeadingCorrectsTheAngleOnce)
{
    // The point lies at x = sin(angle) * 10 and y = -cos(angle) * 10 from the origin, so angle 0
    // gives (0, -10), straight up, and 450 gives the same point as 90, (10, 0).
    struct Case {
        double angle;
        double x, y;
    } cases[] = {{450, 10, 0}, {-90, -10, 0}, {-450, 10, 0} /* -90 after one correction: sin(-90) = -1 */,
                 {0, 0, -10},  {180, 0, 10},  {360, 0, -10},
                 {720, 0, -10}};
    for (const Case& c : cases) {
        const RealPoint p = pointAtHeading({0, 0}, c.angle, 10);
        if (c.angle == -450) {
            EXPECT_NEAR(p.x, -10, 1e-9);
            EXPECT_NEAR(p.y, 0, 1e-9);
            continue;
        }
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.angle;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.angle;
    }
}

TEST(VcaGeometry, DistancesProjectionsIntersections)
{
    EXPECT_DOUBLE_EQ(distanceToSegment(5, 5, 0, 0, 10, 0), 5.0);
    EXPECT_DOUBLE_EQ(distanceToSegment(15, 0, 0, 0, 10, 0), 5.0) << "beyond the end: to the end point";
    EXPECT_DOUBLE_EQ(distanceToSegment(-3, 4, 0, 0, 10, 0), 5.0);
    // A segment whose ends coincide is treated as a point, which avoids a division by its zero
    // length: from (3, 4) to (2, 2) the offsets are 1 and 2, hence the root of 5.
    EXPECT_DOUBLE_EQ(distanceToSegment(3, 4, 2, 2, 2, 2), std::sqrt(5.0));
    // The difference on each axis is 4294967295, which does not fit into 32 bits, so it has to be
    // widened before the subtraction.
    EXPECT_DOUBLE_EQ(distance(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), std::sqrt(2.0) * 4294967295.0)
        << "squares summed without overflow";

    EXPECT_EQ(projectOntoLine(5, 7, 0, 0, 10, 0), (IntPoint{5, 0}));
    EXPECT_EQ(projectOntoLine(3, 8, 2, 2, 2, 2), (IntPoint{2, 2}));
    EXPECT_EQ(projectOntoLine(0, 10, 0, 0, 10, 10), (IntPoint{5, 5}));

    // The preset of -1 makes it visible that parallel lines, which have no crossing, leave the
    // output untouched.
    IntPoint out{-1, -1};
    EXPECT_TRUE(lineIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, out));
    EXPECT_EQ(out, (IntPoint{5, 5}));
    out = {-1, -1};
    EXPECT_FALSE(lineIntersection({0, 0}, {10, 0}, {0, 5}, {10, 5}, out));
    EXPECT_EQ(out, (IntPoint{-1, -1}));
}

TEST(VcaGeometry, VertexAndEdgeHits)
{
    // The point (98, 3) is about 3.6 from corner 1 and so within the reach of 5. An edge has the
    // index of the corner it starts from: (102, 50) is 2 away from the edge between corners 1 and
    // 2 and gives 1.
    const std::vector<IntPoint> polyline = {{0, 0}, {100, 0}, {100, 100}};
    EXPECT_EQ(vertexAt(polyline, 98, 3, 5.0), 1);
    EXPECT_EQ(vertexAt(polyline, 50, 50, 5.0), -1);
    EXPECT_EQ(edgeAt(polyline, 50, 2, false, 5.0), 0);
    EXPECT_EQ(edgeAt(polyline, 102, 50, false, 5.0), 1);
    // The closing edge (100,100)-(0,0) only exists when closed: an open polyline of three points never gives 2.
    EXPECT_EQ(edgeAt(polyline, 50, 50, false, 5.0), -1);
    EXPECT_EQ(edgeAt(polyline, 50, 50, true, 5.0), 2);
    EXPECT_EQ(edgeAt({{1, 1}}, 1, 1, true, 5.0), -1);
    // Border points are not all treated alike: the bottom right corner counts as inside, the
    // middle of the left edge as outside.
    EXPECT_TRUE(pointInPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10, 10));
    EXPECT_FALSE(pointInPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 5));
    EXPECT_FALSE(pointInPolygon({}, 0, 0));
}

TEST(VcaShapes, ArrowOfAHorizontalEdge)
{
    VcaRyxBitmapPolygon zone;
    zone.points = {{0, 0}, {100, 0}};
    zone.closed = false;
    // The arrow stands on the middle of the edge, turned 90 degrees from the edge's heading. This
    // edge runs right, heading 90, so the arrow has heading 180 and points down, 25 pixels long.
    zone.arrows = 1;
    RecordingPainter painter;
    RyxBitmap target;
    zone.draw(target, painter);
    // Down from the middle to (50, 25); barbs 15 pixels long at headings 45 and 315 from the tip:
    // (50 + 10.6, 25 - 10.6) and (50 - 10.6, 25 - 10.6), truncated.
    EXPECT_EQ(painter.named("drawLine"),
              (std::vector<std::string>{"drawLine 50 0 50 25", "drawLine 50 25 60 14", "drawLine 50 25 39 14"}));
}

TEST(VcaShapes, ArrowModesAndDegenerateEdges)
{
    // An arrow takes three lines, a shaft and two barbs. Modes 1 and 2 give one arrow on each of
    // the two edges that qualify, 2 * 3 = 6 lines, and mode 3 gives two arrows on each, 12 lines.
    // Other values draw none.
    struct Case {
        int mode;
        size_t lines;
    } cases[] = {{0, 0}, {1, 6}, {2, 6}, {3, 12}, {4, 0}, {-1, 0}};
    for (const Case& c : cases) {
        VcaRyxBitmapPolygon zone;
        // Three edges with arrows, the closing edge and the zero-length one without.
        zone.points = {{0, 0}, {100, 0}, {100, 0}, {100, 100}};
        zone.arrows = c.mode;
        RecordingPainter painter;
        RyxBitmap target;
        zone.draw(target, painter);
        EXPECT_EQ(painter.named("drawLine").size(), c.lines) << "mode " << c.mode;
    }
    VcaRyxBitmapPolygon counter;
    counter.points = {{0, 0}, {100, 0}};
    RecordingPainter painter;
    counter.drawArrow(painter, 0, -90.0);
    EXPECT_EQ(painter.named("drawLine").front(), "drawLine 50 0 50 -25") << "counter-clockwise points up";
    // Edge 1 would need a third point and edge -1 does not exist; both are ignored, so the count
    // stays at the three lines of the first arrow.
    counter.drawArrow(painter, 1, 90.0);
    counter.drawArrow(painter, -1, 90.0);
    EXPECT_EQ(painter.named("drawLine").size(), 3u);
}

TEST(VcaShapes, RotationHandle)
{
    // The centre is (20, 20), and the handle lies half the height plus 25 pixels away, 10 + 25 =
    // 35. At angle 0 that is below the box, at (20, 55); a turn of 90 degrees clockwise takes it
    // to the left, at (-15, 20).
    EXPECT_EQ(VcaRyxBitmapRectangle::rotationHandle(10, 10, 30, 30, 0), (IntPoint{20, 55}));
    EXPECT_EQ(VcaRyxBitmapRectangle::rotationHandle(10, 10, 30, 30, 90), (IntPoint{-15, 20}));
    // sin(-pi) is a hair below 0: truncation gives column 19.
    EXPECT_EQ(VcaRyxBitmapRectangle::rotationHandle(10, 10, 30, 30, 180), (IntPoint{19, -15}));
}

TEST(VcaShapes, RectangleHitOrder)
{
    VcaRyxBitmapRectangle box;
    box.points = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    EXPECT_EQ(box.handleAt(10, 10), 0) << "not selected";
    box.selected = true;
    // Handles are numbered row by row from the top left, leaving out the centre: 1 to 3 on top, 4
    // and 5 at the sides, 6 to 8 at the bottom. A point 4 pixels off on both axes, (14, 14), still
    // hits; 5 pixels off, (15, 15), does not. The rotation handle is 9 and answers only when the
    // box is rotatable.
    struct Case {
        int x, y, handle;
    } cases[] = {{10, 10, 1}, {20, 10, 2}, {30, 10, 3}, {10, 20, 4}, {30, 20, 5}, {10, 30, 6},
                 {20, 30, 7}, {30, 30, 8}, {14, 14, 1}, {15, 15, 0}, {20, 55, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(box.handleAt(c.x, c.y), c.handle) << c.x << "," << c.y;
    }
    box.rotatable = true;
    EXPECT_EQ(box.handleAt(20, 55), 9);

    // A small box: the rotation handle wins, then middle-left over the others.
    VcaRyxBitmapRectangle small;
    small.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    small.selected = true;
    EXPECT_EQ(small.handleAt(2, 2), 4);
    small.rotatable = true;
    EXPECT_EQ(small.handleAt(2, 28), 9) << "the rotation handle lies 25 pixels below the bottom";
    small.points = {{0, 0}, {0, 0}, {0, -25}};  // the rotation handle comes to (0, 1), over corner 1
    EXPECT_EQ(small.handleAt(0, 0), 9);
    small.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};

    small.noSideHandles = true;
    small.rotatable = false;
    // The scan reaches six pixels beyond the box on every side, so the side handles are shown to
    // be off around the box as well as in it.
    for (int y = -6; y <= 10; ++y) {
        for (int x = -6; x <= 10; ++x) {
            const int h = small.handleAt(x, y);
            EXPECT_TRUE(h != 2 && h != 4 && h != 5 && h != 7) << x << "," << y << " gave " << h;
        }
    }
    EXPECT_EQ(small.handleAt(2, 2), 3);
}

TEST(VcaShapes, RectangleWithoutCornersIsInert)
{
    VcaRyxBitmapRectangle box;  // two points (0, 0) after construction
    box.selected = true;
    RecordingPainter painter;
    RyxBitmap target;
    box.draw(target, painter);
    EXPECT_TRUE(painter.calls.empty());
    EXPECT_EQ(box.handleAt(0, 0), 0);
    EXPECT_FALSE(box.contains(0, 0));
}

TEST(VcaShapes, RectangleDrawing)
{
    VcaRyxBitmapRectangle box;
    // Points 0 and 2 are the opposite corners, here in reverse order. The recorded size is the
    // difference plus one, 10 - 30 + 1 = -19, and stays negative; contains must therefore sort the
    // corners itself, and it counts the border as inside.
    box.points = {{30, 30}, {10, 30}, {10, 10}, {30, 10}};
    box.setPen(2, 0x0000FF, 20);
    box.setFill(0x00FF00, 60);
    box.filled = true;
    RecordingPainter painter;
    RyxBitmap target;
    box.draw(target, painter);
    EXPECT_EQ(painter.calls,
              (std::vector<std::string>{"setLineWidth 2", "setPenColor 255", "setTransparency 20", "setFillColor 65280",
                                        "setFillTransparency 60", "drawRect 30 30 -19 -19 1"}));
    EXPECT_TRUE(box.contains(20, 20));
    EXPECT_TRUE(box.contains(10, 30));
    EXPECT_FALSE(box.contains(31, 20));
}

TEST(VcaShapes, LineHitsAndDrawing)
{
    VcaRyxBitmapLine wire;
    wire.points = {{0, 0}, {100, 0}};
    EXPECT_TRUE(wire.contains(50, 4));
    EXPECT_FALSE(wire.contains(50, 5));
    // A line has only the end handles, 4 at the start and 5 at the end, and unlike the rectangle
    // it answers without being selected.
    EXPECT_EQ(wire.handleAt(4, -4), 4);
    EXPECT_EQ(wire.handleAt(96, 4), 5);
    EXPECT_EQ(wire.handleAt(50, 0), 0);
    wire.penColor = 0x123456;
    wire.lineWidth = 3;
    RecordingPainter painter;
    RyxBitmap target;
    wire.draw(target, painter);
    EXPECT_EQ(painter.calls, (std::vector<std::string>{"setPenColor 1193046", "setLineWidth 3", "drawLine 0 0 100 0"}));

    VcaRyxBitmapLine stub;
    stub.points = {{1, 1}};
    stub.draw(target, painter);
    EXPECT_FALSE(stub.contains(1, 1));
    EXPECT_EQ(stub.handleAt(1, 1), 0);
}

TEST(VcaShapes, HandleRingIsSixTurningDashes)
{
    VcaRyxBitmapPolygon shape;
    shape.penColor = 0x00FF00;
    shape.transparency = 30;
    RecordingPainter painter;
    shape.drawHandleAt(painter, 100, 100, 0);
    EXPECT_EQ(painter.calls.front(), "setLineWidth 1");
    ASSERT_FALSE(painter.subpixels.empty());
    EXPECT_LE(painter.subpixels.size(), 360u);
    EXPECT_EQ(painter.subpixels.size() % 2, 0u);
    // Subpixels come in pairs, one on the outer radius of 8 and one on the inner radius of 7,
    // which is why their number must be even before the loop reads i + 1.
    for (size_t i = 0; i < painter.subpixels.size(); i += 2) {
        const double outer = std::hypot(painter.subpixels[i].first - 100, painter.subpixels[i].second - 100);
        const double inner = std::hypot(painter.subpixels[i + 1].first - 100, painter.subpixels[i + 1].second - 100);
        EXPECT_NEAR(outer, 8.0, 1e-3);
        EXPECT_NEAR(inner, 7.0, 1e-3);
        // Tick 0: the dashes cover 0-29, 60-89, ... degrees clockwise from the top.
        const double degrees = std::fmod(
            std::atan2(painter.subpixels[i].first - 100, -(painter.subpixels[i].second - 100)) * 180.0 / M_PI + 360.0,
            360.0);
        // Dashes repeat every 60 degrees and fill the first 30. The added 0.01 keeps an angle that
        // rounding put just below a multiple of 60 from being taken for the end of a gap.
        EXPECT_LT(std::fmod(degrees + 0.01, 60.0), 30.01) << degrees;
    }
    // Half a second later the pattern has turned by 30 degrees: into the former gaps.
    RecordingPainter later;
    shape.drawHandleAt(later, 100, 100, 500);
    for (size_t i = 0; i < later.subpixels.size(); i += 2) {
        const double degrees = std::fmod(
            std::atan2(later.subpixels[i].first - 100, -(later.subpixels[i].second - 100)) * 180.0 / M_PI + 360.0,
            360.0);
        EXPECT_GE(std::fmod(degrees + 0.01, 60.0), 29.99) << degrees;
    }
}

TEST(VcaShapes, SelectedShapesDrawTheirHandles)
{
    RyxBitmap picture;
    fillPicture(picture, 200, 120, 0);
    RyxPainter painter(picture);
    VcaRyxBitmapPolygon zone;
    zone.points = {{40, 30}, {160, 30}, {100, 100}};
    zone.setPen(1, 0x00FF00, 0);
    zone.selected = true;
    zone.draw(picture, painter);
    const auto changed = changedPixels(picture, 0);
    for (const auto& corner : zone.points) {
        // The ring has a radius of 7 to 8 pixels, and the band from 6 to 9.5 leaves room for
        // rounding to whole pixels. The zone's own one-pixel edges cross the band too, but with
        // only a few pixels each, so more than 10 points to a ring.
        int near = 0;
        for (const auto& [x, y] : changed) {
            const double d = std::hypot(x - corner.x, y - corner.y);
            near += d > 6.0 && d < 9.5;
        }
        EXPECT_GT(near, 10) << "a ring around " << corner.x << "," << corner.y;
    }
}

TEST(VcaShapes, TextTakesThePenColourUnlessItHasItsOwn)
{
    VcaRyxBitmapText label;
    label.penColor = 0x0000FF;
    label.lines = {"Zone A"};
    label.rect = {1, 2, 3, 4};
    label.flags = 0x84;
    RecordingPainter painter;
    RyxBitmap target;
    label.draw(target, painter);
    EXPECT_EQ(painter.calls, (std::vector<std::string>{"setTextColor 255", "setFontSize 9", "setShadowColor 0",
                                                       "setShadow 0", "drawTextBlock 1 2 3 4 132 [Zone A]"}));
    // The pen colour is still set to 0x0000FF here, so the second drawing shows that the text's
    // own colour takes precedence.
    label.textColor = 0x00FF00;
    RecordingPainter own;
    label.draw(target, own);
    EXPECT_EQ(own.calls.front(), "setTextColor 65280");
}

}  // namespace
