/*
 * Checks a layout panel window through its public parts: the callbacks it makes, the events it
 * accepts and the pixels it draws. A shared fixture replaces the window's callbacks with lambdas
 * that append a line of text to one list, so a test drives the window with a menu signal, a drop,
 * a close or a mouse press and then compares the list, order included. Drops also depend on the
 * setup mode flag of a process-wide environment object, which has to be set before the drag is
 * sent. The parser that splits dragged text is tested on its own, without a window.
 */
#include "client/mainwindow/window/layout_panel_view.h"

#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "common/model/environment/client_environment.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using mainwindow_test::WithApp;

// Every callback of the view, as "<callback> <argument>[ <select>]".
class LayoutPanelViewTest : public ::testing::Test, public WithApp {
protected:
    // GoogleTest builds a new fixture for each test, so the list starts empty and a callback that
    // one test clears is set again for the next.
    LayoutPanelViewTest()
    {
        view.showLayout = [this](const QString& uid, bool select) { note("layout", uid, select); };
        view.showMultiLayout = [this](const QString& uid, bool select) { note("multilayout", uid, select); };
        view.showDevice = [this](const QString& uid) { calls.push_back("device " + uid.toStdString()); };
        view.showDeviceGroup = [this](const QString& uid) { calls.push_back("group " + uid.toStdString()); };
        view.showSystemEvents = [this](const QString& name) { calls.push_back("events " + name.toStdString()); };
        view.onClose = [this] { calls.push_back("close"); };
        // Comparing the pointer gives a wrong sender its own text, so a failing test shows that
        // the click arrived but with another view.
        view.onLayoutClick = [this](BasicLayoutPanelView* clicked) {
            calls.push_back(clicked == &view ? "click" : "click of another view");
        };
    }
    // The flag lives in a singleton that outlives the fixture. Without this reset, the drop case
    // that turns setup mode on would make later drops in the same process be refused.
    ~LayoutPanelViewTest() override { vms_common::kova_core_client::ClientEnvironment::instance().setupMode = false; }

    // The suffix appears just for a true select: a dropped L1 is recorded as "layout L1 selected",
    // a menu choice of uid-1 as "layout uid-1".
    void note(const char* what, const QString& uid, bool select)
    {
        calls.push_back(std::string(what) + " " + uid.toStdString() + (select ? " selected" : ""));
    }
    // Sends a drag entering the layout area, then hands the drop to the view's handler (Qt delivers no drop
    // after a refused enter; the handler must still refuse what it would not show); whether each was accepted.
    std::pair<bool, bool> dragAndDrop(const std::string& text)
    {
        // Both events keep a pointer to this object and do not copy it, so it has to live until
        // the drop has been handled.
        QMimeData data;
        data.setText(QString::fromStdString(text));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.layoutArea(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        view.handleDrop(&drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }

    BasicLayoutPanelView view;
    std::vector<std::string> calls;
};

TEST_F(LayoutPanelViewTest, FormHasItsPartsAndHidesTheOptionalStrips)
{
    EXPECT_EQ(view.objectName(), "BasicLayoutPanelView");
    EXPECT_EQ(view.size(), QSize(908, 780));
    EXPECT_EQ(view.windowTitle(), "Vexor");
    EXPECT_TRUE(view.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(view.monitorBar()->objectName(), "paMonitorBar");
    // Equal minimum and maximum fix the height at 41 rows, 0 to 40. The screenshot test relies on
    // this when it looks for the accent line in row 40.
    EXPECT_EQ(view.monitorBar()->minimumHeight(), 41);
    EXPECT_EQ(view.monitorBar()->maximumHeight(), 41);
    EXPECT_EQ(view.liveMenu()->minimumWidth(), 50);
    EXPECT_EQ(view.liveMenu()->maximumWidth(), 50);
    EXPECT_EQ(view.tabs()->maximumHeight(), 27);
    EXPECT_EQ(view.serverPicker()->maximumHeight(), 40);
    EXPECT_EQ(view.setupButtons()->maximumHeight(), 32);
    EXPECT_EQ(view.scrollArea()->widget(), view.layoutArea());
    EXPECT_EQ(view.layoutArea()->objectName(), "paLayout");
    EXPECT_TRUE(view.scrollArea()->widgetResizable());
    EXPECT_TRUE(view.scrollArea()->acceptDrops());
    EXPECT_TRUE(view.layoutArea()->acceptDrops());
    // The window is not shown in this test, so isVisible() would be false for every part.
    // isHidden() still tells the strips, which are hidden themselves, from the bar, which merely
    // waits for its parent.
    EXPECT_TRUE(view.tabs()->isHidden());
    EXPECT_TRUE(view.serverPicker()->isHidden());
    EXPECT_TRUE(view.setupButtons()->isHidden());
    EXPECT_TRUE(view.liveMenu()->isHidden());
    EXPECT_FALSE(view.monitorBar()->isHidden());

    // A plain widget that was named beforehand shows that setupUi leaves an existing object name
    // alone.
    QWidget named;
    named.setObjectName("Kept");
    Ui_BasicLayoutPanelView form;
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), "Kept");
}

struct ChoiceCase {
    std::string type;
    const char* call;  // "" for none
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it, failure output would show the case as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << '"' << c.type << '"';
}

class LayoutPanelChoiceTest : public LayoutPanelViewTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LayoutPanelChoiceTest, LiveMenuChoiceReachesItsCallback)
{
    // Emitting the menu's own signal, instead of calling showItem on the view, also covers the
    // connection between the two.
    emit view.liveMenu()->showItem(GetParam().type, QStringLiteral("uid-1"), false);
    const std::string expected = GetParam().call;
    EXPECT_EQ(calls, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
}

// Types match by exact case: "Device" reaches its callback, while "device" and "Layout" reach
// none. For "System Events" the callback receives the type text itself and not uid-1.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutPanelChoiceTest,
                         ::testing::Values(ChoiceCase{"layout", "layout uid-1"},
                                           ChoiceCase{"multilayout", "multilayout uid-1"},
                                           ChoiceCase{"Device", "device uid-1"},
                                           ChoiceCase{"devicegroup", "group uid-1"},
                                           ChoiceCase{"System Events", "events System Events"},
                                           ChoiceCase{"device", ""}, ChoiceCase{"Layout", ""}, ChoiceCase{"", ""}));

TEST_F(LayoutPanelViewTest, AChoiceWithoutItsCallbackDoesNothing)
{
    // The owner may leave a callback unset, so showItem has to check before it calls. The other
    // callbacks stay in place, and a choice sent to the wrong one would still appear in the list.
    view.showDevice = nullptr;
    view.showSystemEvents = nullptr;
    view.showItem("Device", "uid-2", false);
    view.showItem("System Events", "uid-2", false);
    EXPECT_TRUE(calls.empty());
}

struct DropCase {
    // Becomes part of the test's name, so it must be unique within the suite and made of letters,
    // digits or underscores.
    const char* name;
    std::string text;
    bool setupMode;
    bool enterAccepted;
    bool dropAccepted;
    // The callbacks expected in order. They are independent of dropAccepted: a refused drop can
    // still show layouts.
    std::vector<std::string> calls;
};

void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.name;
}

class LayoutPanelDropTest : public LayoutPanelViewTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(LayoutPanelDropTest, DroppedLayoutsAreShownInOrder)
{
    const DropCase& c = GetParam();
    vms_common::kova_core_client::ClientEnvironment::instance().setupMode = c.setupMode;
    const auto [enter, drop] = dragAndDrop(c.text);
    EXPECT_EQ(enter, c.enterAccepted);
    EXPECT_EQ(drop, c.dropAccepted);
    EXPECT_EQ(calls, c.calls);
}

// One entry that is no layout makes both events refused, yet the layouts beside it are shown,
// whether they come before or after it. Setup mode refuses the drop and shows nothing. Empty text,
// or a type without a uid, is accepted without any call. The separator is the four characters
// "/n/r", not a line break: "layout;L1\nlayout;L2" stays one entry with the fields "layout",
// "L1\nlayout" and "L2", and the second field is taken as the uid while the third is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutPanelDropTest,
    ::testing::Values(
        DropCase{
            "twoLayouts", "layout;L1/n/rlayout;L2", false, true, true, {"layout L1 selected", "layout L2 selected"}},
        DropCase{"multiLayout", "multilayout;M1", false, true, true, {"multilayout M1 selected"}},
        DropCase{"layoutThenDevice", "layout;L1/n/rDevice;D1", false, false, false, {"layout L1 selected"}},
        DropCase{"deviceThenLayout", "Device;D1/n/rlayout;L1", false, false, false, {"layout L1 selected"}},
        DropCase{"setupMode", "layout;L1", true, false, false, {}}, DropCase{"nothing", "", false, true, true, {}},
        DropCase{"emptyEntriesAndFields", "/n/r/n/r;;layout;;L3;/n/r", false, true, true, {"layout L3 selected"}},
        DropCase{"typeWithoutUid", "layout", false, true, true, {}},
        DropCase{"lineBreaksAreNoSeparator", "layout;L1\nlayout;L2", false, true, true, {"layout L1\nlayout selected"}},
        DropCase{"systemEventsIsNoLayout", "System Events;x", false, false, false, {}}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST(LayoutDragText_parser, EntriesAndFieldsSkipEmptyParts)
{
    EXPECT_EQ(layoutDragEntries(""), (std::vector<std::vector<std::string>>{}));
    EXPECT_EQ(layoutDragEntries("/n/r"), (std::vector<std::vector<std::string>>{}));
    // Empty entries vanish, but ";;" is not empty text: it remains as an entry with no fields, so
    // code that reads the result must check the field count before it takes a type or uid.
    EXPECT_EQ(layoutDragEntries("a;b/n/r;;/n/rc"), (std::vector<std::vector<std::string>>{{"a", "b"}, {}, {"c"}}));
    // Without the final "r" this is no separator and stays as ordinary text.
    EXPECT_EQ(layoutDragEntries("/n/"), (std::vector<std::vector<std::string>>{{"/n/"}}));
    EXPECT_EQ(layoutDragEntries("x/n/r/n/ry"), (std::vector<std::vector<std::string>>{{"x"}, {"y"}}));
}

TEST_F(LayoutPanelViewTest, ClosingTheWindowOnlyTellsTheOwner)
{
    view.show();
    // close() returns false when the close event is ignored. The window therefore stays visible,
    // and it is up to the owner's callback to decide what happens next.
    EXPECT_FALSE(view.close());
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
}

TEST_F(LayoutPanelViewTest, AMouseButtonOnTheLayoutAreaIsAClick)
{
    // The press goes to the layout area, not to the view, so the view must pick it up from its
    // child. The right button is used to show that a click is not limited to the left one.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.layoutArea(), &press);
    EXPECT_EQ(calls, std::vector<std::string>{"click"});
}

TEST_F(LayoutPanelViewTest, EveryShowMarksTheWindowMappedAndSignalsIt)
{
    QSignalSpy shown(&view, &QCustomWidget::shown);
    view.show();
    EXPECT_TRUE(view.testAttribute(Qt::WA_Mapped));
    EXPECT_EQ(shown.count(), 1);
    view.hide();
    // Cleared by hand so that the next check cannot pass on a value left from the first show. The
    // spy keeps counting across both, hence 2 at the end.
    view.setAttribute(Qt::WA_Mapped, false);
    view.show();
    EXPECT_TRUE(view.testAttribute(Qt::WA_Mapped));
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(LayoutPanelViewTest, ScreenshotShowsTheBarAboveTheLayoutArea)
{
    // A fixed size keeps all the sampled points inside the picture, the furthest being (1200,
    // 680).
    view.resize(1280, 720);
    view.show();
    const QImage picture = mainwindow_test::grab(view);
    mainwindow_test::saveScreenshot(picture, "layout_panel_view");
    // Away from the bar's buttons and logos: its background, then its accent line in row 40.
    for (int y : {0, 20, 39}) {
        EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(640, y)), QColor(0x20, 0x20, 0x20)) << y;
    }
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(640, 40)), QColor(0xc2, 0xcd, 0x23));
    // The layout area fills the rest (the strips and the live menu are hidden).
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(10, 60)), QColor(0x32, 0x32, 0x32));
    // The centre and a point near the far corner show that the area stretches with the window and
    // does not stop at the form's initial 908x780.
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(640, 400)), QColor(0x32, 0x32, 0x32));
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(1200, 680)), QColor(0x32, 0x32, 0x32));
}

}  // namespace
