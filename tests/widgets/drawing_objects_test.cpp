// The drawing objects in a 1000 x 1000 picture: each row of the tables is one gesture (press, moves,
// release, double click) on one object, with the points it must leave and whether it reports a change.
// Then the perspective's horizon, the object-size box's scaling, the cursor codes, the drawing of selected
// and unselected shapes, and copies that stay independent of the object they were made from.
#include "client/widgets/drawing/ctrl_bitmap_objects.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "tests/widgets/drawing_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::graphics::vca::IntPoint;
using Points = std::vector<IntPoint>;

constexpr int kObjectsSide = 1000;

// One step of a gesture, in picture pixels.
struct ObjectsStep {
    enum What { Press, Move, Release, DoubleClick } what;
    int x;
    int y;
};

void objectsRun(CtrlBitmapDrawObject& object, const std::vector<ObjectsStep>& steps)
{
    for (const ObjectsStep& step : steps) {
        switch (step.what) {
        case ObjectsStep::Press:
            object.mousePress(step.x, step.y);
            break;
        case ObjectsStep::Move:
            object.mouseMove(step.x, step.y);
            break;
        case ObjectsStep::Release:
            object.mouseRelease(step.x, step.y);
            break;
        case ObjectsStep::DoubleClick:
            object.mouseDoubleClick(step.x, step.y);
            break;
        }
    }
}

std::string objectsText(const Points& points)
{
    std::string out;
    for (const IntPoint& p : points) {
        out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    return out;
}

template <typename Object>
void objectsInPicture(Object& object)
{
    object.bitmapWidth = kObjectsSide;
    object.bitmapHeight = kObjectsSide;
    object.kind = "zone";
    object.index = 0;
    object.selected = true;
}

struct PolygonGesture {
    const char* name;
    Points points;
    bool closed;
    int32_t minPoints;
    int32_t maxPoints;
    std::vector<ObjectsStep> steps;
    Points expected;
    bool changed;
};

using S = ObjectsStep;

class DrawingObjectsPolygon : public ::testing::TestWithParam<PolygonGesture> {};

TEST_P(DrawingObjectsPolygon, GestureLeavesThePoints)
{
    const PolygonGesture& row = GetParam();
    CtrlBitmapDrawPolygon polygon;
    objectsInPicture(polygon);
    polygon.polygon.points = row.points;
    polygon.polygon.closed = row.closed;
    polygon.polygon.minPoints = row.minPoints;
    polygon.polygon.maxPoints = row.maxPoints;
    objectsRun(polygon, row.steps);
    EXPECT_EQ(objectsText(polygon.polygon.points), objectsText(row.expected));
    EXPECT_EQ(polygon.changed, row.changed);
    EXPECT_FALSE(polygon.pressed);
}

const Points kObjectsTriangle{{100, 100}, {300, 100}, {300, 300}};
const Points kObjectsSquare{{400, 400}, {600, 400}, {600, 600}, {400, 600}};

INSTANTIATE_TEST_SUITE_P(
    DrawingObjects, DrawingObjectsPolygon,
    ::testing::Values(
        // Dragged against the left border: the leftmost point stops at column 0, the form stays.
        PolygonGesture{"border_left",
                       kObjectsTriangle,
                       true,
                       3,
                       INT32_MAX,
                       {{S::Press, 250, 150}, {S::Move, 50, 160}, {S::Release, 50, 160}},
                       {{0, 110}, {200, 110}, {200, 310}},
                       true},
        // Against the bottom right corner in one move: both steps shortened, nothing squeezed.
        PolygonGesture{"border_corner",
                       kObjectsTriangle,
                       true,
                       3,
                       INT32_MAX,
                       {{S::Press, 250, 150}, {S::Move, 999, 999}, {S::Release, 999, 999}},
                       {{799, 799}, {999, 799}, {999, 999}},
                       true},
        // A plain move of the whole shape.
        PolygonGesture{"move",
                       kObjectsSquare,
                       true,
                       3,
                       INT32_MAX,
                       {{S::Press, 500, 500}, {S::Move, 510, 490}, {S::Move, 530, 480}, {S::Release, 530, 480}},
                       {{430, 380}, {630, 380}, {630, 580}, {430, 580}},
                       true},
        // Two points within 5 px of the press: the later one is dragged, the other stays.
        PolygonGesture{"later_near_point_wins",
                       {{100, 100}, {104, 100}, {300, 300}},
                       true,
                       3,
                       INT32_MAX,
                       {{S::Press, 102, 101}, {S::Move, 152, 131}, {S::Release, 152, 131}},
                       {{100, 100}, {154, 130}, {300, 300}},
                       true},
        // A dragged point crosses another and stops at the border.
        PolygonGesture{"point_to_border",
                       kObjectsTriangle,
                       true,
                       3,
                       INT32_MAX,
                       {{S::Press, 300, 300}, {S::Move, 1200, -40}, {S::Release, 999, 0}},
                       {{100, 100}, {300, 100}, {999, 0}},
                       true},
        // Exactly 5 px away is not near: the whole shape moves.
        PolygonGesture{"five_is_not_near",
                       kObjectsSquare,
                       true,
                       3,
                       INT32_MAX,
                       {{S::Press, 405, 400}, {S::Move, 415, 400}, {S::Release, 415, 400}},
                       {{410, 400}, {610, 400}, {610, 600}, {410, 600}},
                       true},
        // Press and release without a move changes nothing.
        PolygonGesture{"press_release",
                       kObjectsSquare,
                       true,
                       3,
                       INT32_MAX,
                       {{S::Press, 500, 500}, {S::Release, 500, 500}},
                       kObjectsSquare,
                       false},
        // Double click on a point of a three-point zone whose minimum is 3: unchanged.
        PolygonGesture{"double_click_at_minimum",
                       kObjectsTriangle,
                       true,
                       3,
                       INT32_MAX,
                       {{S::DoubleClick, 300, 101}},
                       kObjectsTriangle,
                       false},
        // ... of a four-point zone: the point goes.
        PolygonGesture{"double_click_removes",
                       kObjectsSquare,
                       true,
                       3,
                       INT32_MAX,
                       {{S::DoubleClick, 601, 599}},
                       {{400, 400}, {600, 400}, {400, 600}},
                       true},
        // On an edge: the foot of the perpendicular goes in after the edge's start.
        PolygonGesture{"double_click_inserts",
                       kObjectsSquare,
                       true,
                       3,
                       INT32_MAX,
                       {{S::DoubleClick, 503, 403}},
                       {{400, 400}, {503, 400}, {600, 400}, {600, 600}, {400, 600}},
                       true},
        // On the closing edge of a closed polygon: after the last point.
        PolygonGesture{"double_click_closing_edge",
                       kObjectsSquare,
                       true,
                       3,
                       INT32_MAX,
                       {{S::DoubleClick, 398, 500}},
                       {{400, 400}, {600, 400}, {600, 600}, {400, 600}, {400, 500}},
                       true},
        // At the maximum no point is added.
        PolygonGesture{"double_click_at_maximum",
                       {{200, 500}, {800, 500}},
                       false,
                       2,
                       2,
                       {{S::DoubleClick, 500, 502}},
                       {{200, 500}, {800, 500}},
                       false},
        // A tripwire with a larger maximum gets a point on its line.
        PolygonGesture{"double_click_tripwire",
                       {{200, 500}, {800, 500}},
                       false,
                       2,
                       INT32_MAX,
                       {{S::DoubleClick, 500, 502}},
                       {{200, 500}, {500, 500}, {800, 500}},
                       true},
        // Ignore lines have no minimum: a point of a two-point line goes in the drawn copy.
        PolygonGesture{"double_click_ignore_line",
                       {{200, 500}, {800, 500}},
                       false,
                       0,
                       INT32_MAX,
                       {{S::DoubleClick, 800, 500}},
                       {{200, 500}},
                       true},
        // Far from everything nothing happens.
        PolygonGesture{"double_click_nowhere",
                       kObjectsSquare,
                       true,
                       3,
                       INT32_MAX,
                       {{S::DoubleClick, 100, 900}},
                       kObjectsSquare,
                       false}),
    [](const ::testing::TestParamInfo<PolygonGesture>& info) { return std::string(info.param.name); });

TEST(DrawingObjects, ThePerspectiveKeepsItsCornersOnDoubleClick)
{
    CtrlBitmapDrawPerspective perspective;
    objectsInPicture(perspective);
    perspective.polygon.points = {{300, 600}, {700, 600}, {800, 900}, {200, 900}};
    perspective.polygon.maxPoints = INT32_MAX;
    perspective.mouseDoubleClick(700, 600);  // a corner
    perspective.mouseDoubleClick(500, 601);  // an edge
    EXPECT_EQ(objectsText(perspective.polygon.points), "(300,600)(700,600)(800,900)(200,900)");
    EXPECT_FALSE(perspective.changed);
    EXPECT_EQ(perspective.polygon.minPoints, 4);
}

struct HorizonCase {
    const char* name;
    Points points;
    int32_t row;
};

class DrawingObjectsHorizon : public ::testing::TestWithParam<HorizonCase> {};

TEST_P(DrawingObjectsHorizon, Row)
{
    CtrlBitmapDrawPerspective perspective;
    perspective.polygon.points = GetParam().points;
    EXPECT_EQ(perspective.computeHorizon(kObjectsSide, kObjectsSide), GetParam().row);
    perspective.updateHorizon(kObjectsSide, kObjectsSide);
    EXPECT_EQ(perspective.horizonRow, GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(DrawingObjects, DrawingObjectsHorizon,
                         ::testing::Values(
                             // The model's default trapezoid: the sides meet at (500, row 0).
                             HorizonCase{"default", {{300, 600}, {700, 600}, {800, 900}, {200, 900}}, 0},
                             // Steeper sides meet lower: x 450 + t ... at flipped y 599 -> row 400.
                             HorizonCase{"steep", {{400, 500}, {600, 500}, {800, 700}, {200, 700}}, 400},
                             HorizonCase{"parallel", {{300, 600}, {700, 600}, {700, 900}, {300, 900}}, -1},
                             // Sides that widen upwards meet below the near corners.
                             HorizonCase{"below_far_corners", {{200, 600}, {800, 600}, {700, 900}, {300, 900}}, -1},
                             // Nearly parallel: the crossing lies above the picture (flipped y >= height).
                             HorizonCase{"above_picture", {{300, 600}, {700, 600}, {710, 900}, {290, 900}}, -1},
                             // Crossing far to the side: x not within (-width, 2 width).
                             // Sides leaning far to the right meet at x 4500, row 400: outside (-width, 2 width).
                             HorizonCase{"far_to_the_side", {{900, 800}, {980, 800}, {100, 900}, {0, 900}}, -1}),
                         [](const ::testing::TestParamInfo<HorizonCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Rectangles

struct RectangleGesture {
    const char* name;
    Points corners;  // top-left, bottom-right
    int32_t minimumSize;
    std::vector<ObjectsStep> steps;
    Points expected;  // four corners
    bool changed;
};

class DrawingObjectsRectangle : public ::testing::TestWithParam<RectangleGesture> {};

TEST_P(DrawingObjectsRectangle, GestureLeavesTheCorners)
{
    const RectangleGesture& row = GetParam();
    CtrlBitmapDrawRectangle box;
    objectsInPicture(box);
    const IntPoint a = row.corners[0];
    const IntPoint b = row.corners[1];
    box.rectangle.points = {a, {b.x, a.y}, b, {a.x, b.y}};
    box.rectangle.selected = true;  // handle marks on, as a selected editable box is drawn
    box.minimumSize = row.minimumSize;
    objectsRun(box, row.steps);
    EXPECT_EQ(objectsText(box.rectangle.points), objectsText(row.expected));
    EXPECT_EQ(box.changed, row.changed);
}

INSTANTIATE_TEST_SUITE_P(
    DrawingObjects, DrawingObjectsRectangle,
    ::testing::Values(RectangleGesture{"move",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 500, 450}, {S::Move, 530, 420}},
                                       {{430, 370}, {630, 370}, {630, 470}, {430, 470}},
                                       true},
                      // Up beyond the top: the height stays, the top at row 0.
                      RectangleGesture{"move_beyond_top",
                                       {{400, 100}, {600, 300}},
                                       0,
                                       {{S::Press, 500, 200}, {S::Move, 500, 0}},
                                       {{400, 0}, {600, 0}, {600, 200}, {400, 200}},
                                       true},
                      // Right beyond the border: the right edge at 999, the width kept.
                      RectangleGesture{"move_beyond_right",
                                       {{700, 100}, {900, 300}},
                                       0,
                                       {{S::Press, 800, 200}, {S::Move, 999, 200}},
                                       {{799, 100}, {999, 100}, {999, 300}, {799, 300}},
                                       true},
                      // Moves count from the press: two moves end where one would.
                      RectangleGesture{"moves_from_the_press",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 500, 450}, {S::Move, 600, 450}, {S::Move, 510, 460}},
                                       {{410, 410}, {610, 410}, {610, 510}, {410, 510}},
                                       true},
                      // The eight handles.
                      RectangleGesture{"handle_1",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 400, 400}, {S::Move, 380, 390}},
                                       {{380, 390}, {600, 390}, {600, 500}, {380, 500}},
                                       true},
                      RectangleGesture{"handle_2",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 500, 400}, {S::Move, 530, 350}},
                                       {{400, 350}, {600, 350}, {600, 500}, {400, 500}},
                                       true},
                      RectangleGesture{"handle_3",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 600, 400}, {S::Move, 650, 450}},
                                       {{400, 450}, {650, 450}, {650, 500}, {400, 500}},
                                       true},
                      RectangleGesture{"handle_4",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 400, 450}, {S::Move, 300, 0}},
                                       {{300, 400}, {600, 400}, {600, 500}, {300, 500}},
                                       true},
                      RectangleGesture{"handle_5",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 600, 450}, {S::Move, 1500, 450}},
                                       {{400, 400}, {999, 400}, {999, 500}, {400, 500}},
                                       true},
                      RectangleGesture{"handle_6",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 400, 500}, {S::Move, 420, 560}},
                                       {{420, 400}, {600, 400}, {600, 560}, {420, 560}},
                                       true},
                      RectangleGesture{"handle_7",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 500, 500}, {S::Move, 100, 520}},
                                       {{400, 400}, {600, 400}, {600, 520}, {400, 520}},
                                       true},
                      RectangleGesture{"handle_8",
                                       {{400, 400}, {600, 500}},
                                       0,
                                       {{S::Press, 600, 500}, {S::Move, 620, 530}},
                                       {{400, 400}, {620, 400}, {620, 530}, {400, 530}},
                                       true},
                      // The right handle dragged left of the left edge stops at left + minimumSize.
                      RectangleGesture{"right_handle_past_left",
                                       {{400, 400}, {600, 500}},
                                       20,
                                       {{S::Press, 600, 450}, {S::Move, 300, 450}},
                                       {{400, 400}, {420, 400}, {420, 500}, {400, 500}},
                                       true},
                      // The top handle below the bottom stops at bottom - minimumSize.
                      RectangleGesture{"top_handle_past_bottom",
                                       {{400, 400}, {600, 500}},
                                       18,
                                       {{S::Press, 500, 400}, {S::Move, 500, 700}},
                                       {{400, 482}, {600, 482}, {600, 500}, {400, 500}},
                                       true}),
    [](const ::testing::TestParamInfo<RectangleGesture>& info) { return std::string(info.param.name); });

TEST(DrawingObjects, TheNinthHandleTurnsTheBoxAndChangesNoPoint)
{
    CtrlBitmapDrawRectangle box;
    objectsInPicture(box);
    box.rectangle.points = {{400, 400}, {600, 400}, {600, 500}, {400, 500}};
    box.rectangle.selected = true;
    box.rectangle.rotatable = true;
    // Angle 0: the handle lies 25 px below the bottom edge's middle.
    const IntPoint handle = vms_common::graphics::vca::VcaRyxBitmapRectangle::rotationHandle(400, 400, 600, 500, 0);
    box.mousePress(handle.x, handle.y);
    ASSERT_EQ(box.hitPart, 9);
    EXPECT_TRUE(box.rotating);
    // Straight to the right of the centre (500, 450): atan2(500 - 700, 450 - 450) = -90 degrees.
    box.mouseMove(700, 450);
    EXPECT_EQ(box.rectangle.angle, -90);
    EXPECT_FALSE(box.changed);
    box.mouseMove(500, 700);
    EXPECT_EQ(box.rectangle.angle, 0);
    box.mouseMove(300, 450);
    EXPECT_EQ(box.rectangle.angle, 90);
    EXPECT_EQ(objectsText(box.rectangle.points), "(400,400)(600,400)(600,500)(400,500)");
    box.mouseRelease(300, 450);
    EXPECT_FALSE(box.pressed);
    EXPECT_EQ(box.hitPart, 0);
}

TEST(DrawingObjects, WithoutHandleMarksAHandlePressMovesTheBox)
{
    CtrlBitmapDrawRectangle box;
    objectsInPicture(box);
    box.rectangle.points = {{400, 400}, {600, 400}, {600, 500}, {400, 500}};
    box.mousePress(600, 450);
    EXPECT_EQ(box.hitPart, 0);
    box.mouseMove(610, 450);
    EXPECT_EQ(objectsText(box.rectangle.points), "(410,400)(610,400)(610,500)(410,500)");
}

// ---- Object-size boxes

struct SizeBoxCase {
    const char* name;
    int32_t horizon;
    Points corners;  // top-left, bottom-right
    int dx;
    int dy;
    Points expected;  // four corners
};

class DrawingObjectsSizeBox : public ::testing::TestWithParam<SizeBoxCase> {};

TEST_P(DrawingObjectsSizeBox, Move)
{
    const SizeBoxCase& row = GetParam();
    CtrlBitmapDrawObjectSize box;
    objectsInPicture(box);
    const IntPoint a = row.corners[0];
    const IntPoint b = row.corners[1];
    box.rectangle.points = {a, {b.x, a.y}, b, {a.x, b.y}};
    box.minimumSize = 20;
    box.horizonRow = row.horizon;
    const int px = (a.x + b.x) / 2;
    const int py = (a.y + b.y) / 2;
    box.mousePress(px, py);
    box.mouseMove(px + row.dx, py + row.dy);
    EXPECT_EQ(objectsText(box.rectangle.points), objectsText(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    DrawingObjects, DrawingObjectsSizeBox,
    ::testing::Values(
        // No perspective: a plain rectangle move.
        SizeBoxCase{
            "no_horizon", -1, {{200, 600}, {400, 800}}, 50, -100, {{250, 500}, {450, 500}, {450, 700}, {250, 700}}},
        // Horizon at row 200, bottom 800 (distance 600) moved up by 300 (distance 300): k = 0.5, the box halves
        // around the moved centre.
        SizeBoxCase{"halves_towards_horizon",
                    200,
                    {{200, 600}, {400, 800}},
                    0,
                    -300,
                    {{250, 400}, {350, 400}, {350, 500}, {250, 500}}},
        // Towards the camera: distance 600 -> 750, k = 1.25.
        SizeBoxCase{"grows_towards_camera",
                    200,
                    {{200, 600}, {400, 800}},
                    10,
                    150,
                    {{185, 700}, {435, 700}, {435, 950}, {185, 950}}},
        // Close to the horizon it stops 25 rows below it and keeps the minimum size.
        SizeBoxCase{"at_least_25_below",
                    200,
                    {{200, 600}, {400, 800}},
                    0,
                    -590,
                    {{290, 205}, {310, 205}, {310, 225}, {290, 225}}},
        // Left border: the left edge stops at 0 with the scaled width.
        SizeBoxCase{"left_border", 200, {{20, 600}, {220, 800}}, -200, 0, {{0, 600}, {200, 600}, {200, 800}, {0, 800}}},
        // A bottom edge on the horizon row cannot move.
        SizeBoxCase{
            "on_the_horizon", 800, {{200, 600}, {400, 800}}, 50, 50, {{200, 600}, {400, 600}, {400, 800}, {200, 800}}},
        SizeBoxCase{"above_the_horizon",
                    900,
                    {{200, 600}, {400, 800}},
                    50,
                    50,
                    {{200, 600}, {400, 600}, {400, 800}, {200, 800}}},
        // A distance of the whole picture height from a horizon inside it stays in the picture: the bottom at
        // the last row.
        SizeBoxCase{"stays_in_picture",
                    100,
                    {{400, 150}, {500, 300}},
                    0,
                    990,
                    {{200, 249}, {700, 249}, {700, 999}, {200, 999}}}),
    [](const ::testing::TestParamInfo<SizeBoxCase>& info) { return std::string(info.param.name); });

// ---- Cursors

TEST(DrawingObjects, CursorCodes)
{
    CtrlBitmapDrawPolygon zone;
    objectsInPicture(zone);
    zone.polygon.points = {{400, 400}, {600, 400}, {600, 600}, {400, 600}};
    zone.polygon.maxPoints = INT32_MAX;
    EXPECT_EQ(zone.updateCursor(402, 401), 13);  // a point
    EXPECT_EQ(zone.updateCursor(500, 403), 2);  // an edge, below the maximum
    EXPECT_EQ(zone.updateCursor(500, 500), 9);  // inside a closed polygon
    EXPECT_EQ(zone.updateCursor(100, 100), 0);
    EXPECT_EQ(zone.updateCursor(0, 500), 0);  // the border column
    EXPECT_EQ(zone.cursorShape, 0);
    zone.polygon.maxPoints = 4;
    EXPECT_EQ(zone.updateCursor(500, 403), 9);  // at the maximum an edge is inside
    zone.polygon.closed = false;
    EXPECT_EQ(zone.updateCursor(500, 500), 0);

    CtrlBitmapDrawRectangle box;
    objectsInPicture(box);
    box.rectangle.points = {{400, 400}, {600, 400}, {600, 500}, {400, 500}};
    box.rectangle.selected = true;
    const std::vector<std::pair<IntPoint, int32_t>> handles{
        {{400, 400}, 8}, {{500, 400}, 5}, {{600, 400}, 7}, {{400, 450}, 6}, {{600, 450}, 6},
        {{400, 500}, 7}, {{500, 500}, 5}, {{600, 500}, 8}, {{450, 430}, 9}, {{100, 100}, 0}};
    for (const auto& [at, cursor] : handles) {
        EXPECT_EQ(box.updateCursor(at.x, at.y), cursor) << at.x << "," << at.y;
        EXPECT_EQ(box.cursorShape, cursor);
    }
    // During a resize the cursor stays the handle's wherever the pointer goes.
    box.mousePress(600, 500);
    box.mouseMove(900, 100);
    EXPECT_EQ(box.cursorShape, 8);
    box.mouseRelease(900, 100);
    box.editable = false;
    EXPECT_EQ(box.updateCursor(450, 430), 0);
    for (int32_t handle = 0; handle <= 9; ++handle) {
        const int32_t expected[] = {0, 8, 5, 7, 6, 6, 7, 5, 8, 0};
        EXPECT_EQ(CtrlBitmapDrawRectangle::cursorForHandle(handle), expected[handle]) << handle;
    }

    CtrlBitmapDrawText text;
    text.cursorShape = 13;
    EXPECT_EQ(text.updateCursor(1, 1), 13);
    EXPECT_FALSE(text.hitTest(1, 1));
}

// ---- Drawing

TEST(DrawingObjects, UnselectedShapesAreDrawnMoreTransparentForThatDrawingOnly)
{
    vms_common::graphics::RyxBitmap bitmap;
    CtrlBitmapDrawPolygon zone;
    objectsInPicture(zone);
    zone.polygon.points = kObjectsSquare;
    zone.polygon.setPen(2, 0x00FFFF, 25);
    zone.polygon.setFill(0x00FFFF, 75);
    zone.polygon.filled = true;

    drawing_test::DrawingRecordingPainter selectedPaint;
    zone.draw(bitmap, selectedPaint);
    ASSERT_EQ(selectedPaint.of("polygon").size(), 1U);
    EXPECT_EQ(selectedPaint.of("polygon")[0].transparency, 25);
    EXPECT_EQ(selectedPaint.of("polygon")[0].fillTransparency, 75);
    EXPECT_GT(selectedPaint.subpixels, 0);  // handle marks

    zone.selected = false;
    drawing_test::DrawingRecordingPainter unselectedPaint;
    zone.draw(bitmap, unselectedPaint);
    ASSERT_EQ(unselectedPaint.of("polygon").size(), 1U);
    EXPECT_EQ(unselectedPaint.of("polygon")[0].transparency, 81);
    EXPECT_EQ(unselectedPaint.of("polygon")[0].fillTransparency, 93);
    EXPECT_EQ(unselectedPaint.subpixels, 0);
    EXPECT_EQ(zone.polygon.transparency, 25);
    EXPECT_EQ(zone.polygon.fillTransparency, 75);

    zone.polygon.setPen(2, 0x00FFFF, 100);
    drawing_test::DrawingRecordingPainter clear;
    zone.draw(bitmap, clear);
    EXPECT_EQ(clear.of("polygon")[0].transparency, 100);

    // Selected but not editable (or not enabled): no handle marks.
    zone.selected = true;
    zone.editable = false;
    drawing_test::DrawingRecordingPainter locked;
    zone.draw(bitmap, locked);
    EXPECT_EQ(locked.subpixels, 0);
    EXPECT_EQ(locked.of("polygon")[0].transparency, 100);

    zone.polygon.visible = false;
    drawing_test::DrawingRecordingPainter hidden;
    zone.draw(bitmap, hidden);
    EXPECT_TRUE(hidden.shapes.empty());
}

TEST(DrawingObjects, ThePerspectiveDrawsItsGuidesOnlyWithAHorizon)
{
    vms_common::graphics::RyxBitmap bitmap;
    CtrlBitmapDrawPerspective perspective;
    objectsInPicture(perspective);
    perspective.polygon.points = {{400, 500}, {600, 500}, {800, 700}, {200, 700}};
    drawing_test::DrawingRecordingPainter painter;
    perspective.draw(bitmap, painter);
    EXPECT_EQ(perspective.horizonRow, 400);
    const auto lines = painter.of("line");
    ASSERT_GE(lines.size(), 5U);
    // Horizon, far corners to the crossing (500, 400), near sides down to the bottom row.
    EXPECT_EQ(objectsText({lines[0].points[0], lines[0].points[1]}), "(0,400)(999,400)");
    EXPECT_EQ(objectsText({lines[1].points[0], lines[1].points[1]}), "(400,500)(500,400)");
    EXPECT_EQ(objectsText({lines[2].points[0], lines[2].points[1]}), "(600,500)(500,400)");
    EXPECT_EQ(objectsText({lines[3].points[0], lines[3].points[1]}), "(200,700)(-99,999)");
    EXPECT_EQ(objectsText({lines[4].points[0], lines[4].points[1]}), "(800,700)(1099,999)");
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].penColor, 0x888888);
        EXPECT_EQ(lines[i].lineWidth, 2);
        EXPECT_EQ(lines[i].transparency, 50);
    }

    perspective.polygon.points = {{300, 600}, {700, 600}, {700, 900}, {300, 900}};
    drawing_test::DrawingRecordingPainter parallel;
    perspective.draw(bitmap, parallel);
    EXPECT_EQ(perspective.horizonRow, -1);
    EXPECT_TRUE(parallel.of("line").empty());
    EXPECT_EQ(parallel.of("polygon").size(), 1U);
}

// ---- Copies

TEST(DrawingObjects, ACopyIsIndependentOfItsPrototypeAlsoMidDrag)
{
    CtrlBitmapDrawRectangle box;
    objectsInPicture(box);
    box.kind = "privacymask";
    box.index = 3;
    box.label = "Region 4";
    box.rectangle.points = {{400, 400}, {600, 400}, {600, 500}, {400, 500}};
    box.rectangle.fontName = "Tahoma";
    box.rectangle.selected = true;
    box.minimumSize = 7;
    box.mousePress(600, 450);  // the right handle
    box.mouseMove(650, 450);

    auto copy = std::make_unique<CtrlBitmapDrawRectangle>(box);
    EXPECT_TRUE(copy->pressed);
    EXPECT_TRUE(copy->resizing);
    EXPECT_EQ(copy->hitPart, 5);
    EXPECT_EQ(copy->startRight, 600);
    EXPECT_EQ(copy->minimumSize, 7);
    EXPECT_EQ(copy->label, "Region 4");
    EXPECT_EQ(copy->kind, "privacymask");
    EXPECT_EQ(copy->index, 3);
    // The copy goes on with the drag; the prototype keeps its points.
    copy->mouseMove(700, 450);
    EXPECT_EQ(objectsText(copy->rectangle.points), "(400,400)(700,400)(700,500)(400,500)");
    EXPECT_EQ(objectsText(box.rectangle.points), "(400,400)(650,400)(650,500)(400,500)");
    copy->rectangle.fontName = "DejaVu Sans";
    EXPECT_EQ(box.rectangle.fontName, "Tahoma");
    // The prototype can go first.
    box.mouseRelease(650, 450);
    copy->mouseRelease(700, 450);
    EXPECT_FALSE(copy->pressed);

    CtrlBitmapDrawPolygon zone;
    objectsInPicture(zone);
    zone.polygon.points = kObjectsSquare;
    zone.mousePress(600, 600);
    auto zoneCopy = std::make_unique<CtrlBitmapDrawPolygon>(zone);
    EXPECT_TRUE(zoneCopy->draggingPoint);
    EXPECT_EQ(zoneCopy->dragPoint, 2);
    zoneCopy->mouseMove(650, 640);
    EXPECT_EQ(objectsText(zoneCopy->polygon.points), "(400,400)(600,400)(650,640)(400,600)");
    EXPECT_EQ(objectsText(zone.polygon.points), objectsText(kObjectsSquare));

    CtrlBitmapDrawObjectSize size;
    size.horizonRow = 321;
    const std::unique_ptr<CtrlBitmapDrawObject> sizeCopy = std::make_unique<CtrlBitmapDrawObjectSize>(size);
    EXPECT_EQ(static_cast<CtrlBitmapDrawObjectSize&>(*sizeCopy).horizonRow, 321);
}

TEST(DrawingObjects, ALabelledCopyDrawsItsOwnLabel)
{
    vms_common::graphics::RyxBitmap bitmap;
    bitmap.setFormat(vms_common::graphics::BGR24);
    ASSERT_TRUE(bitmap.resize(200, 100, false));
    bitmap.clear();
    CtrlBitmapDrawPolygon zone;
    zone.bitmapWidth = 200;
    zone.bitmapHeight = 100;
    zone.label = "zone 1";
    zone.polygon.points = {{5, 5}, {150, 5}, {150, 90}};
    zone.polygon.setPen(1, 0x0000FF, 0);
    drawing_test::DrawingRecordingPainter painter;
    zone.draw(bitmap, painter);
    auto copy = std::make_unique<CtrlBitmapDrawPolygon>(zone);
    zone.draw(bitmap, painter);
    vms_common::graphics::RyxBitmap second;
    second.setFormat(vms_common::graphics::BGR24);
    ASSERT_TRUE(second.resize(200, 100, false));
    second.clear();
    copy->draw(second, painter);
    // The label is written in the outline colour (red, 0xRRGGBB here) somewhere right of and below (15, 15).
    int red = 0;
    int elsewhere = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (second.pixel(x, y) == 0xFF0000U) {
                (x >= 15 && y >= 15 ? red : elsewhere) += 1;
            }
        }
    }
    EXPECT_GT(red, 10);
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
