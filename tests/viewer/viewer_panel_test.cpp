/*
 * Drives viewer panels with synthetic mouse, key and ini input and checks the geometry, flags,
 * callbacks and pixels that result. The storage tests write a panel under numbered "Panel.n." keys
 * of an ini section and read it back, and the scaling tests check that the design rectangle
 * outlives the one on screen. The drag tests switch on edit mode and selection before the press,
 * then follow moves and release. Override cursors are shared by the whole application, so they are
 * popped between tests, or one drag would disturb the next test's cursor checks. Tables of named
 * cases feed one test body where only the input differs.
 */
#include "client/viewer/panels/viewer_panel.h"

#include "common/base/ini/ini_file.h"
#include "common/base/scaling/layout_scaler.h"
#include "common/base/text/text_conversions.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

using namespace layouts_test;
using namespace panels_test;

namespace {

// The container owns the panel and is destroyed after the destructor body has run, so the cursors
// are popped while both widgets still exist. This also cleans up after tests that end in the
// middle of a drag without a release.
class ViewerPanelTest : public ::testing::Test, public WithApp {
protected:
    ViewerPanelTest()
    {
        container.resize(1000, 800);
        panel = new TfoViewerPanel(&container);
        panel->setGeometry(100, 100, 200, 150);
        // Gives the positioning the same rectangle as the widget, so that both start from (100,
        // 100) and 200 by 150, the numbers the tests below count from.
        panel->positioning.setPosition(panel->pos());
        panel->positioning.setSize(panel->size());
    }
    ~ViewerPanelTest() override { popAllOverrideCursors(); }

    QWidget container;
    TfoViewerPanel* panel = nullptr;  // Owned by the container.
};

// The tag is 16 bytes. Base64 turns the first 15 into 20 characters and the last one into two
// characters plus "==", which makes 24 with the padding at index 22.
TEST_F(ViewerPanelTest, TagSurvivesASaveAndLoadByteForByte)
{
    kova::TIniFile ini(nullptr, false);
    panel->saveToIni(ini, "Lobby", 3);
    const std::string text = ini.readString("Lobby", "Panel.3.tag", "");
    ASSERT_EQ(text.size(), 24u);
    EXPECT_EQ(text.substr(22), "==");
    EXPECT_EQ(QString::fromStdString(text), panel->getTagText());
    // A version-4 uuid: version nibble 4, variant bits 10.
    EXPECT_EQ(panel->tag[6] >> 4, 4);
    // Shifting byte 8 right by six leaves its top two bits: any value from 0x80 to 0xBF gives 2,
    // binary 10.
    EXPECT_EQ(panel->tag[8] >> 6, 2);

    TfoViewerPanel other(&container);
    // A new panel makes its own tag. If both were equal from the start, the comparison after the
    // load would prove nothing.
    ASSERT_NE(other.tag, panel->tag);
    other.loadFromIni(ini, "Lobby", 3);
    EXPECT_EQ(other.tag, panel->tag);
}

// The values are compared as text, so this also fixes the stored form: plain decimal numbers under
// "Panel.1.". The load must then fill the live geometry and the unscaled one alike, since no
// scaling has taken place.
TEST_F(ViewerPanelTest, SavesTheBaseKeysInOrderWithTypeZero)
{
    panel->setName("Entrance");
    panel->id = 7;
    kova::TIniFile ini(nullptr, false);
    panel->saveToIni(ini, "L", 1);
    EXPECT_EQ(ini.readString("L", "Panel.1.Left", ""), "100");
    EXPECT_EQ(ini.readString("L", "Panel.1.Top", ""), "100");
    EXPECT_EQ(ini.readString("L", "Panel.1.Width", ""), "200");
    EXPECT_EQ(ini.readString("L", "Panel.1.Height", ""), "150");
    EXPECT_EQ(ini.readString("L", "Panel.1.Type", ""), "0");
    EXPECT_EQ(ini.readString("L", "Panel.1.Name", ""), "Entrance");
    EXPECT_EQ(ini.readString("L", "Panel.1.Id", ""), "7");

    TfoViewerPanel loaded(&container);
    loaded.loadFromIni(ini, "L", 1);
    EXPECT_EQ(loaded.name, "Entrance");
    EXPECT_EQ(loaded.id, 7);
    EXPECT_EQ(loaded.geometry(), QRect(100, 100, 200, 150));
    EXPECT_EQ(loaded.unscaledGeometry, QRect(100, 100, 200, 150));
}

// One stored text that the tag loader must refuse. The name becomes part of the test's name, so it
// has to be unique in the table and made of letters, digits and underscores.
struct StoredTag {
    const char* name;
    std::string bytes;  // base64-encoded before storing, unless raw is set
    bool raw;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of a
// dump of the struct's bytes.
void PrintTo(const StoredTag& p, std::ostream* out)
{
    *out << p.name;
}

class ViewerPanelStoredTagTest : public ::testing::TestWithParam<StoredTag>, public WithApp {};

// A refused text must leave the tag as the constructor made it, neither cleared nor partly
// overwritten, so the panel still has a usable tag after reading a damaged ini.
TEST_P(ViewerPanelStoredTagTest, AnythingButSixteenBytesKeepsTheGeneratedTag)
{
    TfoViewerPanel panel;
    // Copied before the load, because the generated tag differs from panel to panel and cannot be
    // written as a constant.
    const TfoViewerPanel::Tag generated = panel.tag;
    kova::TIniFile ini(nullptr, false);
    const std::string text = GetParam().raw ? GetParam().bytes : vms_common::core::base64Encode(GetParam().bytes);
    ini.writeString("L", "Panel.2.tag", text);
    panel.loadTag(ini, "L", 2);
    EXPECT_EQ(panel.tag, generated);
}

// Seventeen bytes also encode to 24 characters, with a single "=", so the length of the text alone
// cannot tell them from a real tag: the decoded size has to be checked. The raw cases skip the
// encoder, as it would never produce such texts.
INSTANTIATE_TEST_SUITE_P(Refused, ViewerPanelStoredTagTest,
                         ::testing::Values(StoredTag{"fifteen_bytes", std::string(15, '\x7f'), false},
                                           StoredTag{"seventeen_bytes", std::string(17, '\x7f'), false},
                                           StoredTag{"not_base64", "!!!!!!!!!!!!!!!!!!!!!!!!", true},
                                           StoredTag{"unpadded", "AAAAAAAAAAAAAAAAAAAAAA", true}),
                         [](const ::testing::TestParamInfo<StoredTag>& info) { return info.param.name; });

// A layouts ini text may store numbers at the ends of the int range: the panel takes a rectangle whose
// edges a widget can hold, and a negative size stays empty (the layout then refuses the panel).
TEST_F(ViewerPanelTest, AStoredRectangleAtTheEndsOfTheRangeIsKeptWithinAWidgetsReach)
{
    kova::TIniFile ini(nullptr, false);
    // Panel 1 puts each number at an end of the int range, while panel 2 has only its width there,
    // which shows that one bad value leaves the other three as stored.
    ini.setText("[L]\r\nPanel.1.Left=-2147483648\r\nPanel.1.Top=2147483647\r\nPanel.1.Width=2147483647\r\n"
                "Panel.1.Height=2147483647\r\n"
                "Panel.2.Left=10\r\nPanel.2.Top=20\r\nPanel.2.Width=-2147483648\r\nPanel.2.Height=30\r\n");
    panel->loadFromIni(ini, "L", 1);
    // Each number is limited by itself to Qt's widget limit of 16777215, so the left edge of
    // -2147483648 becomes -16777215.
    EXPECT_EQ(panel->unscaledGeometry, QRect(-QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // QRect counts the right edge as left + width - 1, here -16777215 + 16777215 - 1 = -1. The
    // sums for both far edges stay within int only because the parts were limited first.
    EXPECT_EQ(panel->unscaledGeometry.right(), -1);
    EXPECT_EQ(panel->unscaledGeometry.bottom(), 2 * QWIDGETSIZE_MAX - 1);
    panel->loadFromIni(ini, "L", 2);
    // A negative width becomes 0 rather than a positive size, so the rectangle still counts as
    // empty.
    EXPECT_EQ(panel->unscaledGeometry, QRect(10, 20, 0, 30));
    EXPECT_TRUE(panel->unscaledGeometry.isEmpty());
}

TEST_F(ViewerPanelTest, ARectangleScaledFarUpStaysWithinAWidgetsReach)
{
    LayoutScaler scaler;
    // One design unit becomes 1280 pixels, so a coordinate that is valid by itself leaves the int
    // range once it is scaled.
    scaler.source = {0, 0, 1, 1};
    scaler.target = {0, 0, 1280, 1280};
    ASSERT_TRUE(scaler.calculate());
    kova::TIniFile ini(nullptr, false);
    ini.setText("[L]\r\nPanel.1.Left=-16777215\r\nPanel.1.Top=2\r\nPanel.1.Width=16777215\r\nPanel.1.Height=1\r\n");
    panel->loadFromIni(ini, "L", 1);
    panel->scaleGeometry(scaler);
    // -16777215 * 1280 is about -21.5 thousand million, far below the smallest int, so the limit
    // has to be applied before the result is narrowed. The top edge, 2 * 1280 = 2560, is in reach
    // and passes unchanged.
    EXPECT_EQ(panel->geometry().left(), -QWIDGETSIZE_MAX) << "the edge stops where a widget's reach ends";
    EXPECT_EQ(panel->geometry().top(), 2560);
    EXPECT_EQ(panel->geometry().height(), 1280);
    EXPECT_EQ(panel->unscaledGeometry, QRect(-16777215, 2, 16777215, 1)) << "the design geometry is kept";
}

// The scale is one half, so the panel shows at (50, 50) with 100 by 75. Saving those numbers would
// shrink the stored layout at each save, so the ini must get the design values.
TEST_F(ViewerPanelTest, SavingWhileScaledWritesTheUnscaledGeometry)
{
    LayoutScaler scaler;
    scaler.source = {0, 0, 1000, 800};
    scaler.target = {0, 0, 500, 400};
    ASSERT_TRUE(scaler.calculate());
    panel->scaleGeometry(scaler);
    EXPECT_TRUE(panel->scaled);
    EXPECT_EQ(panel->geometry(), QRect(50, 50, 100, 75));

    kova::TIniFile ini(nullptr, false);
    panel->saveToIni(ini, "L", 1);
    // The default of -1 matches none of the expected numbers, so a missing key fails the test too.
    EXPECT_EQ(ini.readInteger("L", "Panel.1.Left", -1), 100);
    EXPECT_EQ(ini.readInteger("L", "Panel.1.Width", -1), 200);
    EXPECT_EQ(ini.readInteger("L", "Panel.1.Height", -1), 150);

    // Restoring puts the design rectangle back on the widget and clears the scaled flag.
    panel->restoreUnscaledGeometry(ini, "L", 1);
    EXPECT_FALSE(panel->scaled);
    EXPECT_EQ(panel->geometry(), QRect(100, 100, 200, 150));
}

// A press given by its distance from the panel's right and bottom, so that the size of the grip
// can be read straight from the table.
struct PressCase {
    const char* name;
    int dx;  // from the width
    int dy;  // from the height
    bool resizes;
};

void PrintTo(const PressCase& p, std::ostream* out)
{
    *out << p.name;
}

class ViewerPanelPressTest : public ::testing::TestWithParam<PressCase>, public WithApp {};

// Both distances must be at most nine for a resize. Every case still selects the panel and marks
// it pressed, so the place of the press decides only between resizing and moving.
TEST_P(ViewerPanelPressTest, OnlyTheBottomRightNineByNineResizes)
{
    QWidget container;
    container.resize(800, 600);
    TfoViewerPanel panel(&container);
    panel.setGeometry(10, 10, 200, 150);
    panel.alwaysSelectable = true;
    panel.setEditMode(true);
    sendMouse(panel, QEvent::MouseButtonPress, QPoint(200 - GetParam().dx, 150 - GetParam().dy), Qt::LeftButton,
              Qt::LeftButton);
    EXPECT_TRUE(panel.pressed);
    EXPECT_TRUE(panel.selected);
    EXPECT_EQ(panel.resizing, GetParam().resizes);
}

// In the panel of 200 by 150, corner_9_9 presses at (191, 141), the grip's innermost pixel, and
// last_pixel at (199, 149). Then x_10 and y_10 step one pixel out along a single axis, to (190,
// 141) and (191, 140).
INSTANTIATE_TEST_SUITE_P(Grip, ViewerPanelPressTest,
                         ::testing::Values(PressCase{"corner_9_9", 9, 9, true}, PressCase{"last_pixel", 1, 1, true},
                                           PressCase{"x_10", 10, 9, false}, PressCase{"y_10", 9, 10, false},
                                           PressCase{"middle", 100, 75, false}),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

// Qt keeps override cursors on a stack, and each one pushed needs its own restore. As every move
// pushes one, the release has to pop as many as there were steps, or the drag cursor would stay on
// for the whole application.
TEST_F(ViewerPanelTest, EachMoveStepPushesACursorAndTheReleasePopsThemAll)
{
    panel->setEditMode(true);
    panel->alwaysSelectable = true;
    int geometryChanges = 0;
    std::vector<int> dragMoves;
    int dragEnds = 0;
    panel->onGeometryChanged = [&] { ++geometryChanges; };
    panel->onDragMove = [&](int id) { dragMoves.push_back(id); };
    panel->onDragEnd = [&] { ++dragEnds; };
    panel->id = 4;

    sendMouse(*panel, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*panel, QEvent::MouseMove, QPoint(30, 25), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(overrideCursorDepth(), 1);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
    sendMouse(*panel, QEvent::MouseMove, QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(overrideCursorDepth(), 2);
    // Pressed at (20, 20) of the panel at (100, 100); the mouse moved on to (40, 30) within the panel as it
    // was after the first step.
    EXPECT_EQ(panel->pos(), QPoint(130, 115));
    EXPECT_EQ(geometryChanges, 2);
    // The panel's id is reported once for each step, not once for the drag.
    EXPECT_EQ(dragMoves, (std::vector<int>{4, 4}));

    sendMouse(*panel, QEvent::MouseButtonRelease, QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(panel->pressed);
    EXPECT_EQ(dragEnds, 1);
}

TEST_F(ViewerPanelTest, ADragFromTheGripResizes)
{
    panel->setEditMode(true);
    panel->alwaysSelectable = true;
    // Five pixels from the right and the bottom, so inside the grip.
    sendMouse(*panel, QEvent::MouseButtonPress, QPoint(195, 145), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*panel, QEvent::MouseMove, QPoint(250, 180), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeFDiagCursor);
    // The new size is the mouse position itself: the width is 250, not 200 + (250 - 195) = 255.
    // The top left corner stays where it was.
    EXPECT_EQ(panel->size(), QSize(250, 180));
    EXPECT_EQ(panel->pos(), QPoint(100, 100));
    EXPECT_TRUE(panel->getGridPosition());
}

TEST_F(ViewerPanelTest, TheEditFrameIsBuiltBeneathThePanelsWidgetsWithWhatWasGivenBefore)
{
    // A widget of the panel's own, made before edit mode (as a kind's form is).
    auto* content = new QLabel(panel);
    content->setGeometry(0, 0, 200, 150);
    panel->canSelect = [] { return true; };
    panel->setDeviceCaption("Lobby door");
    panel->setIcon("counter.png");
    panel->setBorder(true);
    // isVisible is true only when all the parents are shown as well, so the container has to be on
    // screen for the checks of the frame and the grip.
    container.show();
    QApplication::processEvents();
    // Live, the panel has no edit frame.
    EXPECT_EQ(panel->findChild<QFrame*>(QStringLiteral("frPanelSettings")), nullptr);
    EXPECT_EQ(panel->deviceCaption(), "Lobby door");

    panel->setEditMode(true);
    auto* frame = panel->findChild<QFrame*>(QStringLiteral("frPanelSettings"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    // One pixel is left free on each side: 200 - 2 = 198 and 150 - 2 = 148.
    EXPECT_EQ(frame->geometry(), QRect(1, 1, 198, 148));
    // Qt keeps sibling widgets in their stacking order, so index 0 is the lowest.
    EXPECT_EQ(panel->children().indexOf(frame), 0) << "beneath the panel's other widgets";
    EXPECT_LT(panel->children().indexOf(frame), panel->children().indexOf(content));
    const auto* caption = frame->findChild<QLabel*>(QStringLiteral("laDeviceName"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Lobby door"));
    const auto* icon = frame->findChild<QLabel*>(QStringLiteral("laPanelIcon"));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->pixmap(Qt::ReturnByValue).isNull(), true) << "the icon given before edit mode";
    const auto* grip = frame->findChild<QFrame*>(QStringLiteral("paSizeGrip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->isVisible());

    // Built, the frame follows the panel.
    panel->setDeviceCaption("Loading bay");
    // Read through the pointer found earlier, so the caption is changed in place and the label is
    // not built anew.
    EXPECT_EQ(caption->text(), QStringLiteral("Loading bay"));
    panel->setBorder(false);
    EXPECT_FALSE(grip->isVisible());
    panel->resize(300, 200);
    EXPECT_EQ(frame->geometry(), QRect(1, 1, 298, 198));
    panel->setEditMode(false);
    EXPECT_FALSE(frame->isVisible());
    // Leaving edit mode hides the frame but keeps it, and there must be one such frame, not one
    // for each switch.
    EXPECT_EQ(panel->findChildren<QFrame*>(QStringLiteral("frPanelSettings")).size(), 1);
}

TEST_F(ViewerPanelTest, EachPanelsEditFrameHoldsItsOwnCaption)
{
    auto* other = new TfoViewerPanel(&container);
    other->setGeometry(400, 100, 200, 150);
    panel->setDeviceCaption("One");
    other->setDeviceCaption("Two");
    panel->setEditMode(true);
    other->setEditMode(true);
    // Both panels use the same object names inside, so the search has to start at the panel in
    // question. A missing label gives an empty text, which fails the comparison without reading
    // through a null pointer.
    const auto caption = [](TfoViewerPanel* p) {
        const auto* label = p->findChild<QLabel*>(QStringLiteral("laDeviceName"));
        return label != nullptr ? label->text() : QString();
    };
    EXPECT_EQ(caption(panel), QStringLiteral("One"));
    EXPECT_EQ(caption(other), QStringLiteral("Two"));
}

struct HeldButtons {
    const char* name;
    Qt::MouseButtons buttons;
};

void PrintTo(const HeldButtons& p, std::ostream* out)
{
    *out << p.name;
}

class ViewerPanelDragButtonsTest : public ::testing::TestWithParam<HeldButtons>, public WithApp {
protected:
    // The override cursors are the application's: a case run before in the same process may have left one.
    ViewerPanelDragButtonsTest() { popAllOverrideCursors(); }
};

// The press is the same valid left press in each case, and only the buttons reported with the move
// differ. So the move itself has to check what is held and cannot rely on the press before it.
TEST_P(ViewerPanelDragButtonsTest, OnlyTheLeftButtonAloneDrags)
{
    QWidget container;
    container.resize(800, 600);
    TfoViewerPanel panel(&container);
    panel.setGeometry(100, 100, 200, 150);
    panel.alwaysSelectable = true;
    panel.setEditMode(true);
    sendMouse(panel, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(panel, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, GetParam().buttons);
    // With the left button alone the same move of (40, 40) would have put the panel at (140, 140).
    EXPECT_EQ(panel.pos(), QPoint(100, 100));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Also clears up when a check above failed, so that a cursor pushed by mistake does not fail
    // the tests that follow.
    popAllOverrideCursors();
}

INSTANTIATE_TEST_SUITE_P(Buttons, ViewerPanelDragButtonsTest,
                         ::testing::Values(HeldButtons{"right", Qt::RightButton},
                                           HeldButtons{"left_and_right", Qt::LeftButton | Qt::RightButton},
                                           HeldButtons{"none", Qt::NoButton}),
                         [](const ::testing::TestParamInfo<HeldButtons>& info) { return info.param.name; });

// The flag records that selection was asked for, while canSelect decides whether the border, the
// grip, the report and the raise follow from it.
TEST_F(ViewerPanelTest, ARefusedSelectionKeepsTheFlagButShowsNothing)
{
    panel->setEditMode(true);
    int reported = 0;
    panel->onSelected = [&](TfoViewerPanel*) { ++reported; };
    panel->canSelect = [] { return false; };
    // Made after the panel and so stacked above it. Without this sibling the panel would be the
    // last child anyway, and a raise could not be noticed.
    QWidget* above = new QWidget(&container);
    above->setGeometry(0, 0, 10, 10);

    panel->setSelected(true);
    EXPECT_TRUE(panel->selected);
    EXPECT_EQ(panel->property("border").toString(), "false");
    // The container is not shown here, so isVisible would be false in both halves of the test.
    // isVisibleTo tells whether the grip would show if the panel did.
    EXPECT_FALSE(panel->findChild<QFrame*>("paSizeGrip")->isVisibleTo(panel));
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(container.children().last(), above);  // not raised

    panel->canSelect = [] { return true; };
    // The flag is already set, yet the call must ask canSelect again and catch up on everything
    // that was held back.
    panel->setSelected(true);
    EXPECT_EQ(panel->property("border").toString(), "true");
    EXPECT_TRUE(panel->findChild<QFrame*>("paSizeGrip")->isVisibleTo(panel));
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(container.children().last(), panel);
}

TEST_F(ViewerPanelTest, KeysActOnlyInEditMode)
{
    int deletes = 0;
    int changes = 0;
    panel->onDeleteRequested = [&] { ++deletes; };
    panel->onGeometryChanged = [&] { ++changes; };
    // Sent before edit mode is on, so the key must not reach the delete callback.
    sendKey(*panel, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(deletes, 0);

    panel->setEditMode(true);
    sendKey(*panel, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(changes, 0);

    sendKey(*panel, Qt::Key_Right, Qt::NoModifier);
    // An arrow without a modifier does nothing. Control moves the panel by one pixel and Shift
    // changes its size by one.
    EXPECT_EQ(panel->pos(), QPoint(100, 100));
    sendKey(*panel, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(panel->pos(), QPoint(101, 100));
    sendKey(*panel, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(panel->size(), QSize(200, 151));
    // Only the two arrows with a modifier count: neither the delete request nor the plain arrow
    // reports a change of geometry.
    EXPECT_EQ(changes, 2);
}

// In edit mode the press already selects, as a drag may follow it. Outside edit mode the selection
// waits for the release.
TEST_F(ViewerPanelTest, AClickOutsideEditModeSelectsOnRelease)
{
    panel->alwaysSelectable = true;
    sendMouse(*panel, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(panel->selected);
    sendMouse(*panel, QEvent::MouseButtonRelease, QPoint(20, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(panel->selected);
}

// Keeps each double click as one text of name, x and y, so a single comparison covers the number,
// the order and the content of the calls. The other events are dropped.
class RecordingRelay : public IRelayMouseEvents {
public:
    void relayMouseDown(const std::string&, int, int) override {}
    void relayMouseMove(const std::string&, int, int) override {}
    void relayMouseUp(const std::string&, int, int) override {}
    void relayDoubleClick(const std::string& name, int x, int y) override
    {
        doubleClicks.push_back(name + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void relayWheel(const std::string&, int, int, int) override {}
    std::vector<std::string> doubleClicks;
};

TEST_F(ViewerPanelTest, ADoubleClickIsRelayedOutsideEditModeOnly)
{
    RecordingRelay relay;
    panel->relayMouseEvents = &relay;
    panel->setName("Cam 1");
    sendMouse(*panel, QEvent::MouseButtonDblClick, QPoint(30, 40), Qt::LeftButton, Qt::LeftButton);
    panel->setEditMode(true);
    sendMouse(*panel, QEvent::MouseButtonDblClick, QPoint(30, 40), Qt::LeftButton, Qt::LeftButton);
    // A single entry, as the second double click came in edit mode. The position passed on is 0 0,
    // not the (30, 40) of the click.
    EXPECT_EQ(relay.doubleClicks, (std::vector<std::string>{"Cam 1 0 0"}));
}

TEST_F(ViewerPanelTest, MousePressedRunsThePressOnlyForAnUnselectedPanelAndAnnouncesItOnce)
{
    panel->setEditMode(true);
    panel->alwaysSelectable = true;
    int downs = 0;
    QObject::connect(panel, &QCustomWidget::mouseDown, [&](Qt::MouseButton, int, int) { ++downs; });
    // The point lies in the grip, so the resizing flag shows whether the press was really handled.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(195, 145), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    panel->mousePressed(&press);
    EXPECT_TRUE(panel->selected);
    EXPECT_TRUE(panel->resizing);
    EXPECT_EQ(downs, 1);
    // Cleared by hand, so that the flag can only be true again if the second call handled the
    // press once more.
    panel->resizing = false;
    panel->mousePressed(&press);  // already selected: no second press handling
    EXPECT_FALSE(panel->resizing);
    // The signal goes out once for each call, whether the panel was selected before or not.
    EXPECT_EQ(downs, 2);
}

TEST_F(ViewerPanelTest, ResizingKeepsTheEditFrameOnePixelInside)
{
    // The frame is there once edit mode has shown it.
    panel->setEditMode(true);
    // Qt holds back the resize event of a hidden widget until it is shown, so the panel has to be
    // visible for the frame to follow at once.
    container.show();
    panel->resize(300, 200);
    const auto* frame = panel->findChild<QFrame*>("frPanelSettings");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRect(1, 1, 298, 198));
}

TEST_F(ViewerPanelTest, APressOnAChildOfAnAlwaysSelectablePanelIsAnnounced)
{
    auto* child = new QLabel(panel);
    child->setGeometry(10, 10, 50, 20);
    std::vector<QPoint> downs;
    QObject::connect(panel, &QCustomWidget::mouseDown,
                     [&](Qt::MouseButton, int x, int y) { downs.emplace_back(x, y); });
    sendMouse(*child, QEvent::MouseButtonPress, QPoint(5, 6), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(downs.empty());
    panel->alwaysSelectable = true;
    sendMouse(*child, QEvent::MouseButtonPress, QPoint(5, 6), Qt::LeftButton, Qt::LeftButton);
    // The position is the child's own (5, 6), not (15, 16) as the panel would count it. Only the
    // second press is listed, since the first came before alwaysSelectable was set.
    EXPECT_EQ(downs, (std::vector<QPoint>{QPoint(5, 6)}));
}

// A video panel's deactivate detaches it from its device; a window's activation change, which every child
// widget sees, must not reach it through the panel's watch on its children.
class DeactivationCountingPanel : public TfoViewerPanel {
public:
    using TfoViewerPanel::TfoViewerPanel;
    // Counts the calls and leaves out the base class's work, so the number shows only whether the
    // panel was told to deactivate.
    void deactivate() override { ++deactivations; }
    int deactivations = 0;
};

TEST_F(ViewerPanelTest, AChildsActivationChangeDoesNotDeactivateThePanel)
{
    DeactivationCountingPanel counting(&container);
    auto* child = new QLabel(&counting);
    QEvent change(QEvent::ActivationChange);
    // Sent straight to the child, so the panel can learn of it only through its watch on that
    // child and no real window has to change its state.
    QApplication::sendEvent(child, &change);
    EXPECT_EQ(counting.deactivations, 0);
}

TEST_F(ViewerPanelTest, CopyPlacementTakesSizePositionGridAndCaption)
{
    TfoViewerPanel other(&container);
    other.setGeometry(300, 200, 150, 130);
    other.positioning.gridSize = 10;
    other.positioning.setSnapToGrid(true);
    other.setDeviceCaption("Gate");
    other.setName("Other");
    other.id = 9;
    // Takes the name and the id along with the placement. Every value set on the other panel
    // differs from this panel's own rectangle or from what the fixture gave it.
    panel->assignFrom(other);
    EXPECT_EQ(panel->geometry(), QRect(300, 200, 150, 130));
    EXPECT_TRUE(panel->positioning.snapToGrid);
    EXPECT_FALSE(panel->positioning.snapToNeighbours);
    EXPECT_EQ(panel->positioning.gridSize, 10);
    EXPECT_EQ(panel->deviceCaption(), "Gate");
    EXPECT_EQ(panel->name, "Other");
    EXPECT_EQ(panel->id, 9);
}

// The edit frame as the style sheet draws it: a selected panel has the accent border on all four edges and
// its grip at the bottom right, an unselected one the dark top-left and light bottom-right bevel.
TEST_F(ViewerPanelTest, EditFrameLooksAsTheStyleSheetSays)
{
    QWidget window;
    window.setStyleSheet(styleSheetText());
    window.resize(420, 300);
    auto* selectedPanel = new TfoViewerPanel(&window);
    selectedPanel->setGeometry(0, 0, 200, 150);
    // Without this permission the selected flag would be set but the border and the grip would
    // stay hidden, and the accent pixels would be missing.
    selectedPanel->canSelect = [] { return true; };
    selectedPanel->setEditMode(true);
    selectedPanel->setSelected(true);
    auto* plainPanel = new TfoViewerPanel(&window);
    plainPanel->setGeometry(210, 0, 200, 150);
    window.show();

    const QImage selectedImage = selectedPanel->grab().toImage();
    saveScreenshot(selectedImage, "viewer_panel_selected_edit");
    const QColor accent("#c2cd23");
    // The middle of each edge of a widget of 200 by 150, whose last column is 199 and last row is
    // 149.
    for (const QPoint& edge : {QPoint(100, 0), QPoint(100, 149), QPoint(0, 75), QPoint(199, 75)}) {
        EXPECT_EQ(pixelAt(selectedImage, edge.x(), edge.y()), accent) << edge.x() << "," << edge.y();
    }
    EXPECT_EQ(pixelAt(selectedImage, 100, 60), QColor("#333333"));
    // The grip's own accent edges (x 190..198, y 140..148), just inside the panel's border.
    EXPECT_EQ(pixelAt(selectedImage, 198, 141), accent);
    EXPECT_EQ(pixelAt(selectedImage, 191, 148), accent);
    // Two pixels above the grip's top row at 140, and on the next line two pixels left of its
    // first column at 190. Together with the hits above they pin down the grip's size, not just
    // its presence.
    EXPECT_NE(pixelAt(selectedImage, 198, 138), accent);
    EXPECT_NE(pixelAt(selectedImage, 188, 148), accent);

    const QImage plainImage = plainPanel->grab().toImage();
    saveScreenshot(plainImage, "viewer_panel_unselected");
    // This panel was never put into edit mode, so the bevel belongs to the panel itself and not to
    // the edit frame.
    EXPECT_EQ(pixelAt(plainImage, 100, 0), QColor("#262626"));
    EXPECT_EQ(pixelAt(plainImage, 0, 75), QColor("#262626"));
    EXPECT_EQ(pixelAt(plainImage, 100, 149), QColor("#747474"));
    EXPECT_EQ(pixelAt(plainImage, 199, 75), QColor("#747474"));
}

}  // namespace
