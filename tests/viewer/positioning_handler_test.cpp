// How panels move and resize inside their layout: clamping, the minimum size, grid and neighbour
// snapping, keyboard nudges and the direction flags.
#include "client/viewer/panels/positioning_handler.h"
#include "tests/viewer/layouts_test_support.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// A parent of 800 x 600 and a panel of 200 x 150 at (0, 0).
class PositioningTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    // Both handlers drive the same panel, but each remembers for itself what it applied last. The
    // panel starts at (0, 0) to agree with the zeros the handlers start from; several tests depend
    // on that agreement.
    PositioningTest() : panel(&parent)
    {
        parent.resize(800, 600);
        panel.setGeometry(0, 0, 200, 150);
        handler.widget = &panel;
        handler.minimumSize = QSize(120, 120);
        panelHandler.widget = &panel;
        panelHandler.minimumSize = QSize(120, 120);
    }

    // Takes the base type so that either handler can be passed. The grid cases depend on virtual
    // calls reaching the derived behaviour through this reference.
    bool key(PositioningHandler& target, int code, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        return target.handleKeyEvent(&event);
    }

    // The parent must be declared before the panel. Members are destroyed in reverse, so the panel
    // goes first and detaches itself; the other way round the parent would delete a child that is
    // not on the heap.
    QWidget parent;
    QWidget panel;
    PositioningHandler handler;
    PanelPositioningHandler panelHandler;
};

TEST_F(PositioningTest, APositionIsKeptInsideTheParent)
{
    EXPECT_TRUE(handler.move(QPoint(-40, 10), Qt::Key_unknown));
    EXPECT_EQ(panel.pos(), QPoint(0, 10));
    // The far corner would be at 900 x 650, so the position falls back to 800 - 200 = 600 and 600
    // - 150 = 450.
    EXPECT_TRUE(handler.move(QPoint(700, 500), Qt::Key_unknown));
    EXPECT_EQ(panel.pos(), QPoint(600, 450));
    // The handler stores the clamped position, not the requested one, so later comparisons are
    // made against 600 and 450.
    EXPECT_EQ(handler.x, 600);
    EXPECT_EQ(handler.y, 450);
}

// The room is 800 - 900 = -100, and that upper limit is applied after the lower limit of 0. A
// request of -50 is first raised to 0 and then lowered to -100, so every request ends at the same
// place with the right edges aligned.
TEST_F(PositioningTest, AWidgetWiderThanItsParentGoesToANegativeX)
{
    panel.resize(900, 150);
    for (int value : {-50, 0, 10, 500}) {
        handler.setX(value);
        EXPECT_EQ(panel.x(), -100) << value;
    }
}

TEST_F(PositioningTest, TheMinimumSizeAppliesButTheRoomWins)
{
    EXPECT_TRUE(handler.setWidth(50));
    EXPECT_EQ(panel.width(), 120);
    // The room is measured from the widget's real position, although the handler did not make this
    // move: 800 - 750 leaves 50, which beats both the requested 200 and the minimum of 120.
    // Measured from the handler's stored x of 0, the full 200 would have fitted.
    panel.move(750, 0);
    EXPECT_TRUE(handler.setWidth(200));
    EXPECT_EQ(panel.width(), 50);
    panel.move(0, 520);
    EXPECT_TRUE(handler.setHeight(100));
    EXPECT_EQ(panel.height(), 80);
}

TEST_F(PositioningTest, TheSameValueTwiceChangesOnce)
{
    EXPECT_TRUE(handler.setX(30));
    EXPECT_FALSE(handler.setX(30));
    // One changed axis is enough for true: x is already 30 here and only y is new.
    EXPECT_TRUE(handler.setPosition(QPoint(30, 40)));
    EXPECT_FALSE(handler.setPosition(QPoint(30, 40)));
}

TEST_F(PositioningTest, TheHandlerComparesWithWhatItAppliedLastNotWithTheWidget)
{
    // Moved behind the handler's back: x 0 is what the handler applied last (its start), so 0 is no change.
    panel.move(100, 0);
    // Code that moves the widget directly therefore cannot use the setter to bring it back to the
    // last applied value; the request is dropped as a repeat.
    EXPECT_FALSE(handler.setX(0));
    EXPECT_EQ(panel.x(), 100);
    // The first width always applies: the stored width starts at 0.
    EXPECT_TRUE(handler.setWidth(200));
}

// A QRect made from two points includes both, so 10 to 209 is 209 - 10 + 1 = 200 wide and 20 to
// 169 is 150 high.
TEST_F(PositioningTest, SetGeometryTakesInclusiveCorners)
{
    EXPECT_TRUE(handler.setGeometry(QRect(QPoint(10, 20), QPoint(209, 169))));
    EXPECT_EQ(panel.geometry(), QRect(10, 20, 200, 150));
}

// The flags compare each request with the one before, so the order of the calls matters: 100 then
// 50 reads as left and up, and 300 x 200 then 250 x 180 as narrower and shorter.
TEST_F(PositioningTest, DirectionFlagsFollowEachChange)
{
    handler.move(QPoint(100, 100), Qt::Key_unknown);
    EXPECT_TRUE(handler.movedRight);
    EXPECT_TRUE(handler.movedDown);
    EXPECT_FALSE(handler.movedLeft);
    handler.move(QPoint(50, 50), Qt::Key_unknown);
    EXPECT_TRUE(handler.movedLeft);
    EXPECT_TRUE(handler.movedUp);
    handler.resize(QSize(300, 200), Qt::Key_unknown);
    EXPECT_TRUE(handler.grewWider);
    EXPECT_TRUE(handler.grewTaller);
    handler.resize(QSize(250, 180), Qt::Key_unknown);
    EXPECT_TRUE(handler.grewNarrower);
    EXPECT_TRUE(handler.grewShorter);
}

// The limits come from the parent's size, so without a parent there is nothing to clamp against
// and the call is refused. A handler with no widget set must refuse as well, before it touches the
// pointer.
TEST_F(PositioningTest, WithoutAParentNothingMoves)
{
    QWidget orphan;
    PositioningHandler lonely;
    lonely.widget = &orphan;
    EXPECT_FALSE(lonely.move(QPoint(10, 10), Qt::Key_unknown));
    EXPECT_FALSE(lonely.resize(QSize(10, 10), Qt::Key_unknown));
    PositioningHandler empty;
    EXPECT_FALSE(empty.move(QPoint(10, 10), Qt::Key_unknown));
}

struct PositioningKeyCase {
    const char* what;
    bool snapToGrid;
    int gridSize;
    Qt::KeyboardModifiers modifiers;
    int key;
    QRect start;
    // The value handleKeyEvent should return: true when the key altered the geometry, false when
    // it had no effect or is not an arrow key.
    bool changed;
    QRect end;
};

void PrintTo(const PositioningKeyCase& c, std::ostream* out)
{
    *out << c.what;
}

// PositioningTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class PositioningKeyTest : public PositioningTest, public ::testing::WithParamInterface<PositioningKeyCase> {};

TEST_P(PositioningKeyTest, NudgesByGridOrPixel)
{
    const PositioningKeyCase& c = GetParam();
    // Sets the widget behind the handler's back, so the step has to be counted from the widget's
    // real geometry and not from the zeros the handler still holds.
    panel.setGeometry(c.start);
    panelHandler.gridSize = c.gridSize;
    panelHandler.setSnapToGrid(c.snapToGrid);
    EXPECT_EQ(key(panelHandler, c.key, c.modifiers), c.changed) << c.what;
    EXPECT_EQ(panel.geometry(), c.end) << c.what;
}

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// By grid, a key takes one step and then snaps on its own axis. Ctrl+Up from y 47 gives 37, which
// goes to 40, while x stays at 23 off the grid. Shift+Down from y 23 with height 150 puts the
// bottom edge at 23 + 160 = 183, which goes to 180, so the height is 157. With both modifiers
// Shift decides and the panel is resized. A grid of 0 makes a step of 0, so nothing changes and
// the result is false.
INSTANTIATE_TEST_SUITE_P(
    Keys, PositioningKeyTest,
    ::testing::Values(
        PositioningKeyCase{
            "ctrl right by grid", true, 10, kCtrl, Qt::Key_Right, {20, 20, 200, 150}, true, {30, 20, 200, 150}},
        PositioningKeyCase{
            "ctrl right by pixel", false, 10, kCtrl, Qt::Key_Right, {20, 20, 200, 150}, true, {21, 20, 200, 150}},
        PositioningKeyCase{
            "ctrl up by grid snaps y only", true, 10, kCtrl, Qt::Key_Up, {23, 47, 200, 150}, true, {23, 40, 200, 150}},
        PositioningKeyCase{
            "ctrl left at the edge", false, 10, kCtrl, Qt::Key_Left, {0, 0, 200, 150}, false, {0, 0, 200, 150}},
        PositioningKeyCase{
            "ctrl other key", false, 10, kCtrl, Qt::Key_A, {20, 20, 200, 150}, false, {20, 20, 200, 150}},
        PositioningKeyCase{
            "shift right by pixel", false, 10, kShift, Qt::Key_Right, {20, 20, 200, 150}, true, {20, 20, 201, 150}},
        PositioningKeyCase{"shift down by grid snaps the far edge",
                           true,
                           10,
                           kShift,
                           Qt::Key_Down,
                           {20, 23, 200, 150},
                           true,
                           {20, 23, 200, 157}},
        PositioningKeyCase{
            "shift other key", false, 10, kShift, Qt::Key_B, {20, 20, 200, 150}, false, {20, 20, 200, 150}},
        PositioningKeyCase{"shift and ctrl resize",
                           false,
                           10,
                           kShift | kCtrl,
                           Qt::Key_Left,
                           {20, 20, 200, 150},
                           true,
                           {20, 20, 199, 150}},
        PositioningKeyCase{
            "grid of 0, ctrl", true, 0, kCtrl, Qt::Key_Right, {20, 20, 200, 150}, false, {20, 20, 200, 150}},
        PositioningKeyCase{
            "grid of 0, shift", true, 0, kShift, Qt::Key_Right, {20, 20, 200, 150}, false, {20, 20, 200, 150}},
        PositioningKeyCase{
            "no modifier", false, 10, Qt::NoModifier, Qt::Key_Right, {20, 20, 200, 150}, false, {20, 20, 200, 150}}));

// The base handler has no grid, so its step is one pixel and y goes from 20 to 21.
TEST_F(PositioningTest, TheBaseNudgesByOnePixel)
{
    panel.move(20, 20);
    EXPECT_TRUE(key(handler, Qt::Key_Down, kCtrl));
    EXPECT_EQ(panel.pos(), QPoint(20, 21));
}

struct PositioningSnapCase {
    int grid;
    int value;
    int snapped;
};

void PrintTo(const PositioningSnapCase& c, std::ostream* out)
{
    *out << "grid " << c.grid << ": " << c.value << " -> " << c.snapped;
}

class PositioningSnapTest : public PositioningTest, public ::testing::WithParamInterface<PositioningSnapCase> {};

// The value is used for both axes. The result of move is not checked, because -7 ends at 0, where
// the panel already is, and that counts as no change.
TEST_P(PositioningSnapTest, AHalfwayValueGoesToTheLowerLine)
{
    const PositioningSnapCase& c = GetParam();
    panelHandler.gridSize = c.grid;
    panelHandler.setSnapToGrid(true);
    panelHandler.move(QPoint(c.value, c.value), Qt::Key_unknown);
    EXPECT_EQ(panel.pos(), QPoint(c.snapped, c.snapped)) << c.grid << " " << c.value;
}

// With a grid of 10, 15 is exactly halfway and goes down to 10, while 16 goes up to 20. A grid of
// 5 has no whole number halfway: 7 is nearer to 5 and 8 nearer to 10. The line nearest to -7 is
// -10, outside the parent, so the panel stays at 0.
INSTANTIATE_TEST_SUITE_P(Grid, PositioningSnapTest,
                         ::testing::Values(PositioningSnapCase{10, 15, 10}, PositioningSnapCase{10, 16, 20},
                                           PositioningSnapCase{5, 7, 5}, PositioningSnapCase{5, 8, 10},
                                           PositioningSnapCase{10, 20, 20}, PositioningSnapCase{10, 24, 20},
                                           PositioningSnapCase{10, -7, 0}));

TEST_F(PositioningTest, AMouseMoveSnapsBothAxesAnArrowKeyOnlyItsOwn)
{
    panelHandler.gridSize = 10;
    panelHandler.setSnapToGrid(true);
    // Turning the grid on turns neighbour snapping off; the two are not used together.
    EXPECT_FALSE(panelHandler.snapToNeighbours);
    panelHandler.move(QPoint(23, 47), Qt::Key_unknown);
    EXPECT_EQ(panel.pos(), QPoint(20, 50));
    // The same point again, now as an arrow key: x still goes to 20, but y keeps its 47, so a
    // horizontal key does not shift the panel vertically.
    panelHandler.move(QPoint(23, 47), Qt::Key_Left);
    EXPECT_EQ(panel.pos(), QPoint(20, 47));
}

TEST_F(PositioningTest, AMouseResizeSnapsTheFarEdge)
{
    panelHandler.gridSize = 10;
    panelHandler.setSnapToGrid(true);
    panel.move(5, 0);
    panelHandler.resize(QSize(52, 200), Qt::Key_unknown);
    // The minimum outranks the grid: the right edge ends at 5 + 120 = 125, which is not on a line.
    EXPECT_EQ(panel.width(), 120) << "the minimum first";
    // With the minimum out of the way the snapped width shows: the edge at 60 less the left side
    // at 5 is 55.
    panelHandler.minimumSize = QSize(0, 0);
    panelHandler.resize(QSize(52, 200), Qt::Key_unknown);
    EXPECT_EQ(panel.width(), 55) << "the right edge 57 goes to 60";
}

// A drag carries its own target, so it still works with a grid of 0 and simply goes where the
// mouse is. A key press, whose step is the grid, does nothing in that case.
TEST_F(PositioningTest, WithGridSnappingOnAGridOf0ADragDoesNotSnap)
{
    panelHandler.gridSize = 0;
    panelHandler.setSnapToGrid(true);
    EXPECT_TRUE(panelHandler.move(QPoint(23, 47), Qt::Key_unknown));
    EXPECT_EQ(panel.pos(), QPoint(23, 47));
}

TEST_F(PositioningTest, NeighbourEdgesWinBottomOverTopAndRightOverLeft)
{
    panel.resize(200, 120);
    std::vector<QRect> asked;
    // The order is top, bottom, left, right, and 0 means that no edge was found. Here only the
    // bottom is given, so the panel's lower side goes to 400 and y becomes 400 - 120 = 280.
    SnapEdges answer{0, 400, 0, 0};
    // Captures by reference, so assigning a new answer later in the test changes what the handler
    // is told without installing the function again.
    panelHandler.adjust = [&](const QRect& proposed) {
        asked.push_back(proposed);
        return answer;
    };
    panelHandler.move(QPoint(30, 290), Qt::Key_unknown);
    EXPECT_EQ(panel.pos(), QPoint(30, 280));
    ASSERT_EQ(asked.size(), 1u);
    // The function receives the proposed place with inclusive corners: 30 + 200 - 1 = 229 and 290
    // + 120 - 1 = 409.
    EXPECT_EQ(asked[0], QRect(QPoint(30, 290), QPoint(229, 409)));

    // With all four edges given, the bottom gives y = 500 - 120 = 380 and the right gives x = 700
    // - 200 = 500; the top at 100 and the left at 60 are passed over.
    answer = SnapEdges{100, 500, 60, 700};
    panelHandler.move(QPoint(30, 290), Qt::Key_unknown);
    EXPECT_EQ(panel.pos(), QPoint(500, 380));

    // Keys never ask the neighbours.
    asked.clear();
    panelHandler.move(QPoint(10, 10), Qt::Key_Left);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(panel.pos(), QPoint(10, 10));
}

// A resize keeps the top left corner, so the edges 5 and 7 are ignored. The far edges set the
// size: 420 - 100 = 320 wide and 350 - 100 = 250 high.
TEST_F(PositioningTest, ANeighbourResizeUsesOnlyTheBottomAndRightEdges)
{
    panel.move(100, 100);
    panelHandler.adjust = [](const QRect&) { return SnapEdges{5, 350, 7, 420}; };
    panelHandler.resize(QSize(210, 230), Qt::Key_unknown);
    EXPECT_EQ(panel.geometry(), QRect(100, 100, 320, 250));
}

TEST_F(PositioningTest, WithoutAnAdjustmentFunctionNothingSnapsToNeighbours)
{
    // Neighbour snapping is on from the start, so every handler without a function takes this
    // path; the handler has to check that one is set before calling it.
    EXPECT_TRUE(panelHandler.snapToNeighbours);
    panelHandler.move(QPoint(33, 44), Qt::Key_unknown);
    EXPECT_EQ(panel.pos(), QPoint(33, 44));
}

}  // namespace
