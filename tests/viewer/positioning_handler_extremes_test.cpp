// Grid sizes, positions and spans at the ends of the int range (a layouts text may hold any of them, and a
// keyboard step is a grid's size): every move, resize, nudge and geometry keeps the panel inside the layout,
// and no sum overflows (the sanitizer tree runs this suite).
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/positioning_handler.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "tests/viewer/layouts_test_support.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace positioning_extremes_test {

using namespace layouts_test;
namespace kct = vms_common::kova_core_types;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

struct ExtremeCase {
    int gridSize;
    // When false, the layout looks for edges of the other panel instead of grid lines, which is
    // why PrintTo names that choice "neighbours".
    bool snapToGrid;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExtremeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExtremeCase& c, std::ostream* out)
{
    *out << "grid " << c.gridSize << (c.snapToGrid ? " snapping" : " neighbours");
}

// A layout of 1280 x 1000 in edit mode with two panels, the first selected, so that the layout's own
// neighbour snapping answers the handler.
class PositioningExtremes_parser : public ::testing::TestWithParam<ExtremeCase>, public WithApp {
protected:
    // The limits are put in place before any extreme value arrives: first the fixed resolution,
    // then two panels that do not overlap, and last the grid under test. A failed addPanel is
    // reported with EXPECT because the ASSERT macros return from the function, which a constructor
    // does not allow.
    PositioningExtremes_parser()
    {
        layout.sectionName = "Extremes";
        layout.sizing().setFixedResolution(true);
        layout.sizing().setResolution(QSize(1280, 1000));
        layout.setEditMode(true);
        for (const QRect& place : {QRect(100, 100, 200, 150), QRect(400, 300, 200, 150)}) {
            TfoViewerPanel* panel = layout.createPanel(kct::Clock);
            panel->setGeometry(place);
            EXPECT_TRUE(layout.addPanel(panel));
        }
        // Inside the loop a local variable of the same name hides the member, so the member stays
        // null until this line. The panel at (100, 100) becomes the one under test, and the one at
        // (400, 300) is left as its neighbour.
        panel = layout.getPanel(0);
        layout.setSelectedPanel(panel);
        layout.setGridSize(GetParam().gridSize);
        layout.setSnapToGrid(GetParam().snapToGrid);
    }

    // The panel lies inside the layout's background, at least as large as the room allows.
    void expectInside(const char* step, int64_t value) const
    {
        // Reads the widget itself rather than the numbers the handler stores, so a wrong value
        // counts even when the handler's own record looks right.
        const QRect shown = panel->geometry();
        const QSize area = layout.background->size();
        EXPECT_GE(shown.x(), 0) << step << " " << value;
        EXPECT_GE(shown.y(), 0) << step << " " << value;
        // The sum is made in 64 bits so that the check cannot overflow itself. With x at
        // 2147483647 and a width of 200 an int sum would be undefined behaviour, and could wrap to
        // a negative number that passes the comparison.
        EXPECT_LE(int64_t{shown.x()} + shown.width(), area.width()) << step << " " << value;
        EXPECT_LE(int64_t{shown.y()} + shown.height(), area.height()) << step << " " << value;
        EXPECT_GT(shown.width(), 0) << step << " " << value;
        EXPECT_GT(shown.height(), 0) << step << " " << value;
    }

    // Hands the event straight to the handler, so neither keyboard focus nor a visible window is
    // needed. The event lives on the stack because the call is finished before it goes out of
    // scope.
    bool key(int code, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        return panel->positioning.handleKeyEvent(&event);
    }

    // Members are built after the base classes and destroyed before them, so WithApp is there for
    // the whole life of the layout and its panels.
    TLayout layout;
    TfoViewerPanel* panel = nullptr;
};

// Besides the ends of the int range the list holds values around 0 and on both sides of the layout
// width: 1279 is the last column inside, 1280 the first one outside.
const std::vector<int> kExtremeValues = {0, 1, -1, 119, 120, 1279, 1280, kIntMax, kIntMax - 1, kIntMin, kIntMin + 1};

// The panel is not put back between steps, so each call starts from the rectangle the previous one
// left. Qt::Key_unknown stands for the mouse and an arrow key for the keyboard, since the handler
// snaps differently for the two. The return values are ignored, because a request that is clamped
// to the current place may rightly report no change.
TEST_P(PositioningExtremes_parser, MovesAndResizesStayInsideTheLayout)
{
    PanelPositioningHandler& handler = panel->positioning;
    for (int value : kExtremeValues) {
        handler.move(QPoint(value, value), Qt::Key_unknown);
        expectInside("mouse move", value);
        handler.move(QPoint(value, value), Qt::Key_Left);
        expectInside("key move", value);
        handler.resize(QSize(value, value), Qt::Key_unknown);
        expectInside("mouse resize", value);
        handler.resize(QSize(value, value), Qt::Key_Down);
        expectInside("key resize", value);
        // Built from corners, this rectangle can be wider than an int can count: from 0 to
        // 2147483647 inclusive is 2147483648 columns. For kIntMin as the value it is 4294967296.
        handler.setGeometry(QRect(QPoint(value, value), QPoint(kIntMax, kIntMax)));
        expectInside("geometry to the end", value);
        handler.setGeometry(QRect(QPoint(kIntMin, kIntMin), QPoint(value, value)));
        expectInside("geometry from the start", value);
        // The check follows the second setter, so it is the position and the size together that
        // must fit the layout.
        handler.setPosition(QPoint(value, value));
        handler.setSize(QSize(value, value));
        expectInside("setters", value);
    }
}

TEST_P(PositioningExtremes_parser, KeyboardStepsOfTheGridStayInsideTheLayout)
{
    // The start is the near corner of a rectangle reaching to kIntMax: 0 asks for more than the
    // whole layout, 1280 begins just past its right side, and kIntMax leaves a single pixel at the
    // far end.
    for (int start : {0, 1280, kIntMax}) {
        panel->positioning.setGeometry(QRect(QPoint(start, start), QPoint(kIntMax, kIntMax)));
        // The flags type is spelled out because the braces need one common type: a lone modifier
        // is an enum value, while two joined by | are already flags.
        for (Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
              Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)}) {
            for (int code : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
                // The first press may only bring the panel to a border or a grid line. The repeats
                // then take the same step from that new place, where a grid of kIntMax added to
                // any positive coordinate no longer fits an int.
                for (int repeat = 0; repeat < 3; ++repeat) {
                    key(code, modifiers);
                    expectInside("key", code);
                }
            }
        }
    }
}

// Asks the layout directly, with no handler in between to clamp the proposal first. Many proposals
// are inverted, such as left kIntMax with right kIntMin, where the distance between the corners is
// 4294967295 and does not fit an int.
TEST_P(PositioningExtremes_parser, TheLayoutsSnapEdgesTakeProposalsAtTheEndsOfTheRange)
{
    for (int left : kExtremeValues) {
        for (int right : {kIntMax, kIntMin, 0}) {
            const QRect proposed(QPoint(left, left), QPoint(right, right));
            const SnapEdges edges = layout.sizing().snapTargets(proposed);
            // The other panel's edges, or nothing: never a value outside the layout.
            for (int edge : {edges.top, edges.bottom, edges.left, edges.right}) {
                // 0 is the answer for "no edge here", so it has to be allowed. 1280 is the longer
                // side of the layout and serves as one upper bound for all four edges.
                EXPECT_GE(edge, 0) << left << " " << right;
                EXPECT_LE(edge, 1280) << left << " " << right;
            }
        }
    }
}

// Zero, negative and huge grids each strain the arithmetic differently: 0 cannot be a divisor,
// kIntMin divided by -1 does not fit an int, and the next line of a grid of kIntMax lies beyond
// the range. The last two cases turn grid snapping off.
INSTANTIATE_TEST_SUITE_P(Grids, PositioningExtremes_parser,
                         ::testing::Values(ExtremeCase{0, true}, ExtremeCase{1, true}, ExtremeCase{-1, true},
                                           ExtremeCase{10, true}, ExtremeCase{kIntMax, true},
                                           ExtremeCase{kIntMax - 1, true}, ExtremeCase{kIntMin, true},
                                           ExtremeCase{kIntMax, false}, ExtremeCase{10, false}));

// The layouts text of a review: a grid of 2^31 - 1 with snapping on, and a panel stored at the far end of
// the range; the editor's mouse and keys then act on it.
TEST(PositioningExtremesText_parser, ALayoutWithTheLargestGridSizeKeepsItsPanelsInside)
{
    // A plain TEST has no fixture, so the application is a local object. Declared outside the
    // loop, it outlives every layout made inside.
    WithApp app;
    for (const char* extreme : {"2147483647", "-2147483648", "0", "-1"}) {
        TLayout layout;
        layout.sectionName = "Huge";
        const std::string e = extreme;
        auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
        ini->setText("[Huge]\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\nSnapToGrid=1\r\n"
                     "GridSize=" +
                     e +
                     "\r\nPanelCount=2\r\n"
                     "Panel.1.Type=19\r\nPanel.1.Left=" +
                     e + "\r\nPanel.1.Top=" + e + "\r\nPanel.1.Width=" + e + "\r\nPanel.1.Height=" + e +
                     "\r\n"
                     "Panel.2.Type=19\r\nPanel.2.Left=10\r\nPanel.2.Top=10\r\nPanel.2.Width=200\r\n"
                     "Panel.2.Height=150\r\n");
        layout.loadFromIni(ini);
        layout.setEditMode(true);
        layout.loadPanelsFromIni(false);
        // This has to stop the test: with no panels the index on the next line would be -1. One
        // panel is enough, so the check does not demand that both stored panels load.
        ASSERT_GE(layout.panels.Count(), 1) << extreme;
        TfoViewerPanel* panel = layout.getPanel(layout.panels.Count() - 1);
        layout.setSelectedPanel(panel);
        PanelPositioningHandler& handler = panel->positioning;
        // Pulls the panel towards the far right and the top at once, so that both the upper and
        // the lower limit are met in one move.
        handler.move(QPoint(2147483647, -2147483647), Qt::Key_unknown);
        handler.resize(QSize(2147483647, 2147483647), Qt::Key_unknown);
        // Each arrow is pressed with Ctrl, which moves, and then with Shift, which resizes. Either
        // may return false at a border, so only the final rectangle is checked.
        for (int code : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            QKeyEvent nudge(QEvent::KeyPress, code, Qt::ControlModifier);
            handler.handleKeyEvent(&nudge);
            QKeyEvent grow(QEvent::KeyPress, code, Qt::ShiftModifier);
            handler.handleKeyEvent(&grow);
        }
        const QRect shown = panel->geometry();
        const QSize area = layout.background->size();
        EXPECT_GE(shown.x(), 0) << extreme;
        EXPECT_GE(shown.y(), 0) << extreme;
        EXPECT_LE(int64_t{shown.x()} + shown.width(), area.width()) << extreme;
        EXPECT_LE(int64_t{shown.y()} + shown.height(), area.height()) << extreme;
    }
}

}  // namespace positioning_extremes_test
