// The layout container: panels made by display type code and bound to the owner's callbacks, numbering,
// selection, edit mode, hiding and unloading, click regions, the layout and panel lists, sizing and
// scaling, guide lines and snap edges, target actions, and a look at a layout in the editor.
#include "client/viewer/layouts/layout.h"

#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/layouts/layout_grid.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_audio.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_clock.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/state_names.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/link_records/status/status_list.h"
#include "common/media_service/media_service.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/post_recorder.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"
#include "ui_viewer_panel_clock.h"

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace layouts_test;
namespace kct = vms_common::kova_core_types;

namespace {

using Code = TLayout::DisplayType;

// Each call makes a separate in-memory file. A test fills it through setText and may keep the
// pointer: a later writeInteger changes the same object the layout loaded from, which is how the
// tests below imitate a section that changed after loading.
std::shared_ptr<kova::TIniFile> plainIni()
{
    return std::make_shared<kova::TIniFile>(nullptr, false);
}

// A widget that holds the layout's background for one test and gives it back before it goes, so that the
// layout still owns its background.
class Host : public QWidget {
public:
    // With withLayout false the background is merely a child of the host, with no QGridLayout to
    // resize it. The scaling tests need that, because they read the geometry that the sizing code
    // itself gave the background.
    explicit Host(TLayout& layout, bool withLayout = true) : layout_(layout)
    {
        setObjectName(QStringLiteral("host"));
        if (withLayout) {
            setLayout(new QGridLayout);
            // Without margins the background starts at the host's pixel 0,0, so tests that grab
            // the host can use layout coordinates as pixel coordinates.
            QWidget::layout()->setContentsMargins(0, 0, 0, 0);
            layout_.setContainer(this);
        } else {
            layout_.background->setParent(this);
        }
    }
    // The QWidget destructor runs after this body and deletes whatever children are left. The
    // background must therefore be unparented here, or the layout would keep a pointer to a
    // deleted widget. Tests that parent the background to a plain widget of their own repeat this
    // step at their end.
    ~Host() override
    {
        layout_.setContainer(nullptr);
        layout_.background->setParent(nullptr);
    }

private:
    // The layout has to outlive the host. It does in these tests, because the layout is a member
    // of the fixture and the host is a local of the test body.
    TLayout& layout_;
};

// A layout of 1920 x 1080 with a fixed resolution.
class LayoutTest : public ::testing::Test, public WithApp {
protected:
    LayoutTest()
    {
        // This name is also the ini section that the tests fill as "[L1]", and the prefix of the
        // keys and click regions they expect.
        layout.sectionName = "L1";
        layout.sizing().setFixedResolution(true);
        layout.sizing().setResolution(QSize(1920, 1080));
    }

    // A bound panel of the code placed at the rectangle and added to the layout.
    TfoViewerPanel* add(Code code, QRect geometry = QRect(0, 0, 200, 150))
    {
        // createPanel hands the panel the callbacks that are set at that moment, so a test that
        // wants one copied into the panel sets it before calling add. The geometry must come
        // before addPanel, which refuses an empty rectangle.
        TfoViewerPanel* panel = layout.createPanel(code);
        panel->setGeometry(geometry);
        EXPECT_TRUE(layout.addPanel(panel));
        return panel;
    }

    // qgraphicsitem_cast gives null for an item of another type, so whatever else lies in the
    // grid's scene is left out of the count. Tests that expect no grid check layout.grid before
    // they call this, since it goes through ensureGrid.
    int guideLineCount()
    {
        int count = 0;
        for (QGraphicsItem* item : layout.ensureGrid().scene()->items()) {
            count += qgraphicsitem_cast<QGraphicsLineItem*>(item) != nullptr ? 1 : 0;
        }
        return count;
    }

    TLayout layout;
    // A log shared by the callbacks of one test. Callbacks capture the fixture and append to it,
    // and the test then compares the whole sequence, so both the order and any surplus call are
    // checked.
    std::vector<std::string> events;
};

// A media service that makes no viewer and counts the stream request passes.
class PassCountingService : public vms_common::kova_core_client::IMediaService {
public:
    // The empty pointer means that no panel ever gets a viewer from this service. The status test
    // relies on it: a camera on a working server then still counts as not connected.
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> start(vms_common::kova_core::StreamRequest&) override
    {
        return {};
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    vms_common::kova_core_client::DateTimeRange getDateTimeRange() override { return {}; }
    // Begin and end are counted apart, so that a pass opened and never closed would show as 1 and
    // 0 instead of looking complete.
    void beginUpdate() override { ++begun; }
    void endUpdate(vms_common::kova_core_client::StreamRequestServerMap&) override { ++ended; }

    int begun = 0;
    int ended = 0;
};

// ---- The panel factory

struct FactoryCase {
    // Kept as an int and cast at the call, so that the table can also hold a code such as 99.
    int code;
    // Differs from the code where several codes share one class: 12, 23 and 99 all make a panel
    // that reports type 1.
    int madeType;  // getPanelType of what is made
    const char* className;
    bool liveBinding;  // bound as a live panel (onLivePanelAdded)
};

// GoogleTest finds this overload by argument lookup and prints the code for a failed case, in
// place of the raw bytes of the struct.
void PrintTo(const FactoryCase& c, std::ostream* out)
{
    *out << "code " << c.code;
}

class LayoutFactoryTest : public LayoutTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(LayoutFactoryTest, MakesTheKindOfTheCodeAndBindsLivePanelsOnlyForCodeOne)
{
    const FactoryCase& c = GetParam();
    auto service = std::make_shared<PassCountingService>();
    // Set before the panel is made, because the factory passes the service on while binding. The
    // local shared pointer keeps the service alive, so the lock() further down has something to
    // return.
    layout.mediaService = service;
    std::vector<TfoViewerPanelVideo*> added;
    layout.callbacks().onLivePanelAdded = [&](TfoViewerPanelVideo* panel) { added.push_back(panel); };
    // Since the factory does not add the panel to the list, the test owns it. Deleting it through
    // the unique_ptr also takes it out of the background's children, so it is not deleted a second
    // time with the background.
    std::unique_ptr<TfoViewerPanel> panel(layout.createPanel(static_cast<Code>(c.code)));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPanelType(), c.madeType);
    // The class name must match exactly. A qobject_cast would also accept a class derived from the
    // expected one and could hide a wrong choice in the factory.
    EXPECT_STREQ(panel->metaObject()->className(), c.className);
    EXPECT_EQ(panel->parentWidget(), layout.background) << "adopted into the background";
    EXPECT_EQ(layout.panels.Count(), 0) << "the factory does not add";
    EXPECT_EQ(added.size(), c.liveBinding ? 1U : 0U);
    // The cast separates the class from the binding: code 12 makes a TfoViewerPanelLive just as
    // code 1 does, but its regionClickHandler stays empty.
    if (auto* live = qobject_cast<TfoViewerPanelLive*>(panel.get())) {
        EXPECT_EQ(static_cast<bool>(live->regionClickHandler), c.liveBinding);
    }
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel.get())) {
        EXPECT_EQ(video->mediaService.lock(), service) << "video kinds get the layout's media service";
    }
}

// Codes 1 and 25 are the rows with the live binding. Codes 12, 23 and 99 also give a
// TfoViewerPanelLive, yet they are not announced through onLivePanelAdded, so the class alone
// doesn't tell whether a panel was bound as live.
INSTANTIATE_TEST_SUITE_P(
    Codes, LayoutFactoryTest,
    ::testing::Values(
        FactoryCase{0, 0, "TfoViewerPanel", false}, FactoryCase{1, 1, "TfoViewerPanelLive", true},
        FactoryCase{2, 2, "TfoViewerPanelPlayback", false}, FactoryCase{3, 3, "TfoViewerPanelEventList", false},
        FactoryCase{4, 4, "TfoViewerPanelTarget", false}, FactoryCase{5, 5, "TfoViewerPanelEventLive", false},
        FactoryCase{6, 6, "TfoViewerPanelEventPlayback", false}, FactoryCase{10, 10, "TfoViewerPanelHTML", false},
        FactoryCase{11, 11, "TfoViewerPanelMap", false}, FactoryCase{12, 1, "TfoViewerPanelLive", false},
        FactoryCase{17, 17, "TfoViewerPanelEventFound", false},
        FactoryCase{18, 18, "TfoViewerPanelEventHistory", false}, FactoryCase{19, 19, "TfoViewerPanelClock", false},
        FactoryCase{20, 20, "TfoViewerPanelButton", false}, FactoryCase{21, 21, "TfoViewerPanelAudioLive", false},
        FactoryCase{22, 22, "TfoViewerPanelAudioPlayback", false}, FactoryCase{23, 1, "TfoViewerPanelLive", false},
        FactoryCase{25, 25, "TfoViewerPanelDewarping", true}, FactoryCase{28, 28, "TfoViewerPanelTimeline", false},
        FactoryCase{29, 29, "TfoViewerPanelCounter", false}, FactoryCase{99, 1, "TfoViewerPanelLive", false}));

TEST_F(LayoutTest, NewPanelsAreShownOnlyWhenTheBackgroundHasAParent)
{
    std::unique_ptr<TfoViewerPanel> orphan(layout.createPanel(kct::Clock));
    // Qt sets this attribute once show or hide has been called on a widget, so it tells an
    // untouched panel from one that the factory showed. A parentless background would otherwise
    // carry panels marked as shown before the layout has a place on screen.
    EXPECT_FALSE(orphan->testAttribute(Qt::WA_WState_ExplicitShowHide));
    Host host(layout);
    std::unique_ptr<TfoViewerPanel> shown(layout.createPanel(kct::Clock));
    EXPECT_TRUE(shown->testAttribute(Qt::WA_WState_ExplicitShowHide));
    // The host itself is never shown here, so isVisible() would be false. isHidden() looks at the
    // panel's own state and is the right question.
    EXPECT_FALSE(shown->isHidden());
}

// ---- Adding and numbering

TEST_F(LayoutTest, NumbersAndNamesUnnumberedPanelsAfterTheHighest)
{
    // The panels arrive without an id and are numbered 1, 2, 3 as they are added, each taking its
    // name from its number.
    for (int i = 0; i < 3; ++i) {
        add(kct::Clock);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.getPanel(i)->id, i + 1);
        EXPECT_EQ(layout.getPanel(i)->name, "Panel" + std::to_string(i + 1));
    }
    TLayout other;
    other.sizing().setResolution(QSize(800, 600));
    TfoViewerPanel* seven = other.createPanel(kct::Clock);
    // A number and a name given before adding are kept. The next panel goes past the highest
    // number in use, 7 + 1 = 8, and does not fill the gap from 1 to 6.
    seven->id = 7;
    seven->setName("Door");
    ASSERT_TRUE(other.addPanel(seven));
    TfoViewerPanel* next = other.createPanel(kct::Clock);
    ASSERT_TRUE(other.addPanel(next));
    EXPECT_EQ(seven->id, 7);
    EXPECT_EQ(seven->name, "Door");
    EXPECT_EQ(next->id, 8);
    EXPECT_EQ(next->name, "Panel8");
}

// A stored section may give a panel the highest number there is: the next panel still gets a number of its
// own above 0 instead of one past the end of the range.
TEST_F(LayoutTest, ANumberAtTheTopOfTheRangeLeavesTheNextPanelTheLowestFreeNumber)
{
    auto ini = plainIni();
    ini->setText("[L1]\r\nPanelCount=3\r\n"
                 "Panel.1.Type=19\r\nPanel.1.Id=2147483647\r\nPanel.1.Width=200\r\nPanel.1.Height=150\r\n"
                 "Panel.2.Type=19\r\nPanel.2.Id=1\r\nPanel.2.Width=200\r\nPanel.2.Height=150\r\n"
                 "Panel.3.Type=19\r\nPanel.3.Width=200\r\nPanel.3.Height=150\r\n");
    // loadFromIni reads the layout's section without making panels; loadPanelsFromIni makes them.
    // The two calls must come in this order.
    layout.loadFromIni(ini);
    layout.loadPanelsFromIni(false);
    ASSERT_EQ(layout.panels.Count(), 3);
    EXPECT_EQ(layout.getPanel(0)->id, 2147483647);
    // One past 2147483647 would overflow an int, so numbering falls back to the lowest free
    // number. 1 is taken by the second panel, which leaves 2 for the third, and with 2147483647, 1
    // and 2 in use the next one is 3.
    EXPECT_EQ(layout.getPanel(2)->id, 2);
    EXPECT_EQ(layout.getPanel(2)->name, "Panel2");
    EXPECT_EQ(layout.panels.nextPanelNumber(), 3);
}

TEST_F(LayoutTest, AnEmptyRectangleIsRejectedAndLeavesTheListAlone)
{
    add(kct::Clock);
    // A panel that addPanel refuses stays with the caller, so the unique_ptr has to keep owning
    // it.
    std::unique_ptr<TfoViewerPanel> flat(layout.createPanel(kct::Clock));
    flat->setGeometry(10, 10, 0, 100);
    EXPECT_FALSE(layout.addPanel(flat.get()));
    EXPECT_FALSE(layout.addPanel(nullptr));
    EXPECT_EQ(layout.panels.Count(), 1);
    // The number is given on acceptance. A refused panel keeps id 0 and uses up no number.
    EXPECT_EQ(flat->id, 0);
}

TEST_F(LayoutTest, AddedPanelsTakeTheLayoutsEditMode)
{
    layout.setEditMode(true);
    TfoViewerPanel* panel = add(kct::Clock);
    EXPECT_TRUE(panel->editMode);
    // Switching the mode reaches panels that are already in the list, not just those added later.
    // The grid that edit mode built is kept and only leaves edit mode itself.
    layout.setEditMode(false);
    EXPECT_FALSE(panel->editMode);
    ASSERT_NE(layout.grid, nullptr);
    EXPECT_FALSE(layout.grid->editMode());
}

TEST_F(LayoutTest, EditModeBuildsTheGridWithItsSettingsBeneathThePanelsAndAboveTheBorder)
{
    Host container(layout);
    // There is no grid yet to take these settings. The layout has to remember them and pass them
    // on when edit mode builds the grid, which the checks for 16 and for the shown grid confirm.
    layout.setGridSize(16);
    layout.setSnapToGrid(true);
    TfoViewerPanel* first = add(kct::Clock, QRect(0, 0, 200, 150));
    TfoViewerPanel* second = add(kct::Clock, QRect(300, 0, 200, 150));
    layout.setLayoutVisible(true);
    container.show();
    QApplication::processEvents();
    // Live, the layout and its panels show without a grid.
    EXPECT_EQ(layout.grid, nullptr);
    EXPECT_FALSE(first->isHidden());

    layout.setEditMode(true);
    ASSERT_NE(layout.grid, nullptr);
    EXPECT_EQ(layout.grid->gridSize(), 16);
    EXPECT_TRUE(layout.grid->showGrid());
    EXPECT_TRUE(layout.grid->editMode());
    EXPECT_FALSE(layout.grid->isHidden());
    EXPECT_EQ(layout.grid->parentWidget(), layout.background);
    // The stacking of the background's children, lowest first: the border, the grid, the panels.
    const QObjectList& children = layout.background->children();
    const auto* border = layout.background->findChild<QWidget*>(QStringLiteral("backgroundLayoutBorder"));
    ASSERT_NE(border, nullptr);
    // A child's place in children() follows the stacking, later ones lying on top. The panels were
    // added before the grid existed, so the grid must have been moved beneath them; left last in
    // the list, it would cover the panels and take their mouse events.
    const int borderAt = children.indexOf(const_cast<QWidget*>(border));
    const int gridAt = children.indexOf(layout.grid);
    EXPECT_LT(borderAt, gridAt);
    EXPECT_LT(gridAt, children.indexOf(first));
    EXPECT_LT(gridAt, children.indexOf(second));

    // Out of edit mode the grid stays, hidden, and keeps what it was given.
    LayoutGrid* grid = layout.grid;
    layout.setEditMode(false);
    // The hidden grid still takes a new size, so the next switch to edit mode needs no rebuild.
    layout.setGridSize(24);
    EXPECT_EQ(layout.grid, grid);
    EXPECT_TRUE(grid->isHidden());
    EXPECT_EQ(grid->gridSize(), 24);
}

TEST_F(LayoutTest, GuideLinesOfALayoutWithoutAGridBuildItAndClearingThemBuildsNone)
{
    add(kct::Clock, QRect(100, 100, 200, 100));
    // The tops at 100 and 105 are 5 pixels apart, near enough for a guide line.
    TfoViewerPanel* dragged = add(kct::Clock, QRect(360, 105, 200, 150));
    // Clearing lines when there are none must not build a grid as a side effect, since the live
    // view runs without one.
    layout.sizing().hideGuideLines();
    EXPECT_EQ(layout.grid, nullptr);
    layout.sizing().showGuideLines(dragged->id);
    ASSERT_NE(layout.grid, nullptr);
    EXPECT_GT(guideLineCount(), 0);
    layout.sizing().hideGuideLines();
    EXPECT_EQ(guideLineCount(), 0);
}

// ---- Selection

TEST_F(LayoutTest, SelectionCallbacksComeInOrder)
{
    // Live panels can be selected outside the design view. Clocks can't, so they would produce no
    // events here.
    TfoViewerPanel* a = add(kct::Live);
    TfoViewerPanel* b = add(kct::Live);
    layout.callbacks().onPanelSelected = [&](TfoViewerPanel* p) {
        events.push_back("selected " + (p ? p->name : "null"));
    };
    layout.callbacks().onPanelDeselected = [&](TfoViewerPanel* p) { events.push_back("deselected " + p->name); };
    layout.setSelectedPanel(a);
    layout.setSelectedPanel(b);
    layout.setSelectedPanel(b);
    // Moving from the first panel to the second reports the deselection before the new selection.
    // Selecting the second again reports it once more with no deselection in between, so a handler
    // of onPanelSelected must bear being called twice for the same panel.
    EXPECT_EQ(events,
              (std::vector<std::string>{"selected Panel1", "deselected Panel1", "selected Panel2", "selected Panel2"}));
    EXPECT_EQ(layout.selectedPanel, b);
}

TEST_F(LayoutTest, APanelThatIsNotSelectableIsSelectedOnlyInTheDesignView)
{
    TfoViewerPanel* clock = add(kct::Clock);
    layout.callbacks().onPanelSelected = [&](TfoViewerPanel*) { events.push_back("selected"); };
    layout.setSelectedPanel(clock);
    EXPECT_EQ(layout.selectedPanel, nullptr);
    EXPECT_TRUE(events.empty());
    // Captured by reference, so that flipping the flag changes the answer without setting the
    // query again. The first attempt above ran with no query at all, which counts as not being in
    // the design view.
    bool design = false;
    layout.callbacks().designViewQuery = [&] { return design; };
    layout.setSelectedPanel(clock);
    EXPECT_EQ(layout.selectedPanel, nullptr);
    design = true;
    layout.setSelectedPanel(clock);
    EXPECT_EQ(layout.selectedPanel, clock);
    EXPECT_EQ(events.size(), 1U);
}

TEST_F(LayoutTest, ABackgroundClickDeselectsThenReportsNoSelection)
{
    TfoViewerPanel* a = add(kct::Live);
    layout.setSelectedPanel(a);
    // Set after the panel was selected, so the log holds just what the background click causes.
    layout.callbacks().onPanelSelected = [&](TfoViewerPanel* p) {
        events.push_back("selected " + (p ? p->name : "null"));
    };
    layout.callbacks().onPanelDeselected = [&](TfoViewerPanel* p) { events.push_back("deselected " + p->name); };
    // The callbacks are checked straight after the release, without running the event loop, so the
    // click must not be held back for an interval.
    layout.background->setSingleClickInterval(0);
    panels_test::sendMouse(*layout.background, QEvent::MouseButtonPress, QPoint(900, 900), Qt::LeftButton,
                           Qt::LeftButton);
    panels_test::sendMouse(*layout.background, QEvent::MouseButtonRelease, QPoint(900, 900), Qt::LeftButton,
                           Qt::NoButton);
    // The deselection of the old panel comes first and then a null selection, so a handler of
    // onPanelSelected has to accept null.
    EXPECT_EQ(events, (std::vector<std::string>{"deselected Panel1", "selected null"}));
    EXPECT_EQ(layout.selectedPanel, nullptr);
}

TEST_F(LayoutTest, SelectingByNameIgnoresCaseAndRefusesAHiddenPanel)
{
    Host host(layout);
    host.show();
    // Host, layout and panel are all shown, because selecting by name refuses a hidden panel.
    layout.setLayoutVisible(true);
    add(kct::Live);
    TfoViewerPanel* second = add(kct::Live);
    second->show();
    layout.getPanel(0)->setSelected(true);
    EXPECT_EQ(layout.selectPanelByName("panel2"), second);
    EXPECT_TRUE(second->selected);
    EXPECT_FALSE(layout.getPanel(0)->selected);
    second->hide();
    // The marks are cleared before the search starts, so a search that finds nothing, or finds a
    // hidden panel, leaves the layout with no panel marked.
    EXPECT_EQ(layout.selectPanelByName("PANEL2"), nullptr);
    EXPECT_FALSE(second->selected) << "all selections were cleared first";
    EXPECT_EQ(layout.selectPanelByName("Panel9"), nullptr);
}

TEST_F(LayoutTest, NextAndPreviousVideoPanelStopAtTheEnds)
{
    add(kct::Live);
    add(kct::Clock);
    TfoViewerPanel* last = add(kct::Live);
    // The return value tells whether a panel was selected. At the last video panel there is no
    // wrap to the first: the call returns false.
    EXPECT_TRUE(layout.selectNextVideoPanel()) << "from the first panel when none is selected";
    EXPECT_TRUE(layout.getPanel(0)->selected);
    layout.deselectAll();
    last->setSelected(true);
    EXPECT_FALSE(layout.selectNextVideoPanel());
    // Going back from index 2 skips the clock at index 1 and lands on index 0.
    EXPECT_TRUE(layout.selectPreviousVideoPanel());
    EXPECT_TRUE(layout.getPanel(0)->selected);
    EXPECT_FALSE(layout.getPanel(1)->selected) << "the clock is no video panel";
}

TEST_F(LayoutTest, DeleteKeyAsksTheOwnerOnlyWithASelectedPanel)
{
    TfoViewerPanel* panel = add(kct::Live);
    int requests = 0;
    layout.callbacks().onDeletePanelRequest = [&] { ++requests; };
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // False tells the caller that the key was not handled, so it can go elsewhere. Nothing is
    // deleted here in either case: the layout asks through onDeletePanelRequest and leaves the
    // deletion to the owner.
    EXPECT_FALSE(layout.handleKeyPress(&del));
    EXPECT_EQ(requests, 0);
    panel->setSelected(true);
    EXPECT_TRUE(layout.handleKeyPress(&del));
    EXPECT_EQ(requests, 1);
}

TEST_F(LayoutTest, DeselectingAllReportsNoSelectionOnlyWhenSomethingWasMarked)
{
    TfoViewerPanel* panel = add(kct::Live);
    int nulls = 0;
    layout.callbacks().onPanelSelected = [&](TfoViewerPanel* p) { nulls += p == nullptr ? 1 : 0; };
    // With nothing marked the owner hears nothing, so repeated calls cause no stream of null
    // selections.
    layout.deselectAll();
    EXPECT_EQ(nulls, 0);
    panel->setSelected(true);
    // The mark on the panel and the layout's pointer are set separately here, and deselectAll has
    // to clear both.
    layout.selectedPanel = panel;
    layout.deselectAll();
    EXPECT_EQ(nulls, 1);
    EXPECT_FALSE(panel->selected);
    EXPECT_EQ(layout.selectedPanel, nullptr);
}

TEST_F(LayoutTest, PressesOnPanelsAndTheBackgroundReachOnlyTheCurrentContainer)
{
    // Containers that declare the relayed signal (any widget class with it serves).
    QCustomLabel first;
    QCustomLabel second;
    std::vector<std::string> heard;
    QObject::connect(&first, &QCustomLabel::mouseDown,
                     [&](Qt::MouseButton, int x, int) { heard.push_back("first " + std::to_string(x)); });
    QObject::connect(&second, &QCustomLabel::mouseDown,
                     [&](Qt::MouseButton, int x, int) { heard.push_back("second " + std::to_string(x)); });
    layout.setContainer(&first);
    TfoViewerPanel* panel = add(kct::Clock);
    emit layout.background->mouseDown(Qt::LeftButton, 1, 0);
    emit panel->mouseDown(Qt::LeftButton, 2, 0);
    // The panel was added while the first label was the container, yet its next press goes to the
    // second one. The relay must therefore follow the current container and drop the earlier one,
    // or a press would be heard twice.
    layout.setContainer(&second);
    emit panel->mouseDown(Qt::LeftButton, 3, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "first 2", "second 3"}));
    // The labels are locals and go before the layout does. The background has to leave them first,
    // or it would be deleted as a child of the second label.
    layout.setContainer(nullptr);
    layout.background->setParent(nullptr);
}

// ---- Showing, hiding, unloading

TEST_F(LayoutTest, HidingUnloadsOnlyOutsideEditMode)
{
    add(kct::Live);
    add(kct::Clock);
    // Set by hand because the panels were added directly and not loaded. Only then does the false
    // at the end show that unloading reset it, which lets a later showing load the panels again.
    layout.panelsLoaded = true;
    std::vector<TLayout*> unloads;
    layout.callbacks().onBeforeUnload = [&](TLayout* l) { unloads.push_back(l); };
    layout.setEditMode(true);
    // In edit mode hiding keeps the panels, which may hold changes not yet saved. The same call
    // outside edit mode empties the list and tells the owner once.
    layout.setLayoutVisible(false);
    EXPECT_EQ(layout.panels.Count(), 2);
    EXPECT_TRUE(unloads.empty());
    layout.setEditMode(false);
    layout.setLayoutVisible(false);
    EXPECT_EQ(layout.panels.Count(), 0);
    EXPECT_EQ(unloads, std::vector<TLayout*>{&layout});
    EXPECT_FALSE(layout.panelsLoaded);
}

TEST_F(LayoutTest, ClearingPanelsTellsTheOwnerWhichGoAwayWithoutCallingTheirCallbacks)
{
    std::vector<std::string> removed;
    layout.callbacks().onLivePanelRemoved = [&](TfoViewerPanelVideo*) { removed.push_back("live"); };
    layout.callbacks().onTargetPanelRemoved = [&](TfoViewerPanelTarget*) { removed.push_back("target"); };
    layout.callbacks().onTimelinePanelRemoved = [&](TfoViewerPanelTimeline*) { removed.push_back("timeline"); };
    add(kct::Live);
    add(kct::Target);
    add(kct::Timeline);
    add(kct::Playback);
    // Code 99 makes a panel of the live class that was never announced as added. Its removal is
    // still reported as "live", so the owner must cope with a removal it has no matching addition
    // for.
    add(static_cast<Code>(99));
    TfoViewerPanel* selected = layout.getPanel(0);
    layout.setSelectedPanel(selected);
    layout.clearPanels();
    // The reports follow the order of adding. The playback panel gives none of the three, and the
    // code 99 panel gives the second "live".
    EXPECT_EQ(removed, (std::vector<std::string>{"live", "target", "timeline", "live"}));
    // Clearing the list must also clear this pointer, or it would point at a panel that is gone.
    EXPECT_EQ(layout.selectedPanel, nullptr);
}

TEST_F(LayoutTest, ShowingCreatesThePanelsFromTheIniAndLaterReReadsTheirKeys)
{
    auto ini = plainIni();
    ini->setText("[L1]\nPanelCount=2\nVersion=2\nWidth=1920\nHeight=1080\nFixedResolution=1\n"
                 "Panel.1.Type=1\nPanel.1.Left=10\nPanel.1.Top=20\nPanel.1.Width=300\nPanel.1.Height=200\n"
                 "Panel.2.Type=19\nPanel.2.Left=400\nPanel.2.Top=20\nPanel.2.Width=300\nPanel.2.Height=200\n");
    layout.loadFromIni(ini);
    // Loading the section makes no panels yet. They are created by the first showPanels, so a
    // layout that is never shown costs no panel widgets.
    EXPECT_EQ(layout.panels.Count(), 0);
    layout.showPanels();
    ASSERT_EQ(layout.panels.Count(), 2);
    EXPECT_EQ(layout.getPanel(0)->getPanelType(), 1);
    EXPECT_EQ(layout.getPanel(1)->geometry(), QRect(400, 20, 300, 200));
    TfoViewerPanel* kept = layout.getPanel(1);
    // Written to the same ini object the layout holds. The next showPanels reads the key again and
    // moves the existing panel from 400 to 500.
    ini->writeInteger("L1", "Panel.2.Left", 500);
    layout.showPanels();
    EXPECT_EQ(layout.getPanel(1), kept) << "existing panels are refreshed, not made anew";
    EXPECT_EQ(kept->x(), 500);
    layout.setEditMode(true);
    ini->writeInteger("L1", "Panel.2.Left", 600);
    layout.showPanels();
    EXPECT_EQ(kept->x(), 500) << "in edit mode panels keep what the editor did";
}

// Every panel is painted into its window's one native surface: a native panel or video widget would be a
// window of its own, made again at each switch (and would make its parents and siblings native too).
TEST_F(LayoutTest, AShownLayoutOfLivePanelsMakesNoNativeWindowBelowItsWindow)
{
    auto ini = plainIni();
    std::string text = "[L1]\nPanelCount=5\nVersion=2\nWidth=1920\nHeight=1080\nFixedResolution=1\n";
    for (int i = 1; i <= 5; ++i) {
        // The panels fall into two columns: lefts 0, 400, 0, 400, 0 and tops 0, 0, 300, 300, 600.
        // The last one ends at 600 + 280 = 880 and the right column at 400 + 380 = 780, so all
        // five fit into the 800 x 900 host.
        const std::string p = "Panel." + std::to_string(i) + ".";
        // Four live panels and a clock.
        text += p + "Type=" + (i == 5 ? "19" : "1") + "\n" + p + "Left=" + std::to_string((i - 1) % 2 * 400) + "\n" +
                p + "Top=" + std::to_string((i - 1) / 2 * 300) + "\n" + p + "Width=380\n" + p + "Height=280\n";
    }
    ini->setText(text);
    layout.loadFromIni(ini);
    Host host(layout);
    host.resize(800, 900);
    host.show();
    layout.showPanels();
    layout.setLayoutVisible(true);
    // Native surfaces are made when a window is really shown, so the checks below would mean
    // little before this point.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_EQ(layout.panels.Count(), 5);
    for (TfoViewerPanel* panel : layout.panels) {
        EXPECT_TRUE(panel->isVisible());
    }
    const QList<QWidget*> below = host.findChildren<QWidget*>();
    // More widgets than panels means that the panels' own children are in the list too and get
    // checked.
    ASSERT_GT(below.size(), 5);
    for (const QWidget* widget : below) {
        EXPECT_FALSE(widget->testAttribute(Qt::WA_NativeWindow)) << widget->metaObject()->className();
        // internalWinId only reads the handle. winId() would create a native window for the widget
        // and so bring about what the test is meant to rule out.
        EXPECT_EQ(widget->internalWinId(), WId(0)) << widget->metaObject()->className();
    }
    EXPECT_NE(host.internalWinId(), WId(0)) << "the window itself has its native surface";
}

// A shown layout's live panels each lay out their status view once, with the text their state says: the panels
// are built off screen (their edit mode and camera set), then the show asks for the streams.
TEST_F(LayoutTest, EachLivePanelOfAShownLayoutLaysOutItsStatusViewOnce)
{
    namespace status = vms_common::kova_core_client::status;
    // The ids are the ones the ini text uses as ServerId. Both states are set before any panel
    // exists, so a panel finds the state of its server already there when it first asks.
    status::StatusList::get(status::kServerConnectionStatusType)
        .set("41", kova::kServerConnectionLost, status::kServerConnectionStatusType);
    status::StatusList::get(status::kServerConnectionStatusType)
        .set("42", kova::kServerOk, status::kServerConnectionStatusType);
    auto service = std::make_shared<PassCountingService>();
    layout.mediaService = service;
    auto ini = plainIni();
    std::string text = "[L1]\nPanelCount=4\nVersion=2\nWidth=1920\nHeight=1080\nFixedResolution=1\n";
    // Panels 1 and 2 belong to server 41, which is lost, and panels 3 and 4 to server 42, which
    // works. They sit in a grid of two by two that fits the 800 x 600 host.
    for (int i = 1; i <= 4; ++i) {
        const std::string p = "Panel." + std::to_string(i) + ".";
        text += p + "Type=1\n" + p + "Left=" + std::to_string((i - 1) % 2 * 400) + "\n" + p +
                "Top=" + std::to_string((i - 1) / 2 * 300) + "\n" + p + "Width=380\n" + p + "Height=280\n" + p +
                "ServerId=" + (i <= 2 ? "41" : "42") + "\n" + p + "DeviceId=" + std::to_string(i) + "\n";
    }
    ini->setText(text);
    layout.loadFromIni(ini);
    Host host(layout);
    host.resize(800, 600);
    host.show();
    layout.showPanels();
    layout.setLayoutVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_EQ(layout.panels.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(layout.getPanel(i));
        ASSERT_NE(video, nullptr);
        // Read before showStatusText is called below, which could itself cause another layout
        // pass. A count above 1 would mean that the view was built for an interim state and then
        // again for the final one.
        EXPECT_EQ(video->statusDisplay().layouts(), 1) << "panel " << i + 1;
        // The server lost, or the server working and no viewer to report the camera.
        const std::string expected = i < 2 ? kova::kServerConnectionLost : kova::kConnectionLost;
        EXPECT_EQ(video->statusDisplay().currentStatus(), expected) << "panel " << i + 1;
        ASSERT_FALSE(video->messageLabel()->isHidden()) << "panel " << i + 1;
        const QString shown = video->messageLabel()->text();
        EXPECT_TRUE(
            shown.contains(i < 2 ? QStringLiteral("Server connection lost") : QStringLiteral("Connection lost")))
            << shown.toStdString();
        // Showing the expected state again must give the same text, which proves that the label
        // already said what that state says and not just something that contains the words.
        video->statusDisplay().showStatusText(expected);
        EXPECT_EQ(shown, video->messageLabel()->text()) << "panel " << i + 1;
    }
}

// The background's border is drawn beneath the panels without styling them: the panels' widgets take the
// application's style (not one made for a style sheet of the background), and a form shown instead of panels
// sits inside the border.
TEST_F(LayoutTest, TheBorderLeavesThePanelsTheApplicationsStyleAndAFormInsideIt)
{
    Host host(layout);
    host.resize(400, 300);
    // Leaves the left and top edges of the background free, so the border pixels tested below are
    // not covered by the panel.
    TfoViewerPanel* panel = add(kct::Live, QRect(50, 50, 200, 150));
    host.show();
    layout.setLayoutVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Qt gives a widget beneath a styled ancestor a style sheet style of its own, so style() would
    // no longer be the application's object. Comparing the pointers detects a style sheet on the
    // background.
    EXPECT_EQ(panel->style(), QApplication::style());
    for (const QWidget* child : panel->findChildren<QWidget*>()) {
        // A child with a style sheet of its own rightly has a different style and is left out.
        if (child->styleSheet().isEmpty()) {
            EXPECT_EQ(child->style(), QApplication::style()) << child->objectName().toStdString();
        }
    }
    // The left and top edges of the background (larger than the host at its fixed 1920 x 1080), and inside.
    const QImage shot = host.grab().toImage();
    // The panel covers 50 to 249 across and 50 to 199 down, so these points are free. Row 0 has
    // the border colour and row 1 has not, so the border is one pixel wide.
    EXPECT_EQ(shot.pixelColor(0, 150), QColor(0x27, 0x27, 0x27));
    EXPECT_EQ(shot.pixelColor(300, 0), QColor(0x27, 0x27, 0x27));
    EXPECT_NE(shot.pixelColor(300, 1), QColor(0x27, 0x27, 0x27));

    layout.clearPanels();
    auto* form = new QWidget;
    layout.setContentWidget(form);
    // Lets the pending layout pass run, which gives the form its geometry.
    QApplication::processEvents();
    // The form leaves one pixel free on each side, just the width of the border, so the border
    // stays visible around it.
    EXPECT_EQ(form->geometry(), layout.background->rect().adjusted(1, 1, -1, -1));
}

TEST_F(LayoutTest, PanelNamesAndLivePanelsLoadThePanelsFirst)
{
    auto ini = plainIni();
    ini->setText("[L1]\nPanelCount=2\nPanel.1.Type=19\nPanel.1.Name=Clock\nPanel.1.Width=100\nPanel.1.Height=100\n"
                 "Panel.2.Type=13\nPanel.2.Width=100\nPanel.2.Height=100\n");
    layout.loadFromIni(ini);
    // Nothing was loaded explicitly: asking for the names makes the panels. The second has no name
    // in the ini and gets the one made from its number.
    EXPECT_EQ(layout.getPanelNames().lines, (std::vector<std::string>{"Clock", "Panel2"}));
    EXPECT_TRUE(layout.panelsLoaded);
    TLayout clocks;
    clocks.sectionName = "L1";
    // The second layout reads the same section but now sees a count of 1, so it loads the clock
    // alone. The first layout has its panels already and is not affected, which the last check
    // depends on.
    ini->writeInteger("L1", "PanelCount", 1);
    clocks.loadFromIni(ini);
    EXPECT_FALSE(clocks.hasLivePanel());
    EXPECT_EQ(clocks.panels.Count(), 1);
    EXPECT_TRUE(layout.hasLivePanel()) << "code 13 makes a live panel";
}

TEST_F(LayoutTest, OperationsOnOneKindReachOnlyThatKind)
{
    auto* a = qobject_cast<TfoViewerPanelVideo*>(add(kct::Live));
    auto* b = qobject_cast<TfoViewerPanelVideo*>(add(kct::Playback));
    auto* button = qobject_cast<TfoViewerPanelButton*>(add(kct::Button));
    a->serverId = 1;
    b->serverId = 2;
    a->setDeviceCaption("front");
    b->setDeviceCaption("back");
    layout.panelOperations().clearServerCaptions(1);
    EXPECT_EQ(a->deviceCaption(), "");
    EXPECT_EQ(b->deviceCaption(), "back");

    std::vector<QString> texts;
    // No callback is set yet, so this call has to pass without effect and must not be delivered
    // later.
    layout.panelOperations().sendButtonText(button);
    layout.callbacks().onButtonText = [&](const QString& text) { texts.push_back(text); };
    button->setCaption("Open gate");
    // A video panel is not a button and sends nothing, even though it has a caption. That leaves
    // one text in the list, from the call below.
    layout.panelOperations().sendButtonText(a);
    layout.panelOperations().sendButtonText(button);
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("Open gate")});
}

TEST_F(LayoutTest, OnlyClocksOnScreenShowTheTime)
{
    Host host(layout);
    host.show();
    layout.setLayoutVisible(true);
    auto* shown = qobject_cast<TfoViewerPanelClock*>(add(kct::Clock));
    // Never shown, so the clock moved into it is off screen while it stays in the layout's list.
    QWidget hiddenParent;
    auto* hidden = qobject_cast<TfoViewerPanelClock*>(add(kct::Clock, QRect(300, 0, 200, 150)));
    hidden->setParent(&hiddenParent);
    const QString before = hidden->form()->clock->text();
    kova::TDateTime time;
    time.encodeDateTime(2026, 3, 14, 13, 5, 9, 250);
    layout.panelOperations().updateClocks(time);
    // Minutes and seconds are enough here: the hour depends on whether the clock shows 12 or 24
    // hours.
    EXPECT_TRUE(shown->form()->clock->text().contains(QStringLiteral("05:09")))
        << shown->form()->clock->text().toStdString();
    EXPECT_EQ(hidden->form()->clock->text(), before);
    // Moved back before hiddenParent goes out of scope, which would delete the clock while the
    // layout's list still holds it.
    hidden->setParent(layout.background);
}

// ---- Click regions

TEST_F(LayoutTest, ClickRegionsGoToTheLivePanelTheyName)
{
    TfoViewerPanel* live = add(kct::Live);
    kova::StringList values;
    // An entry reads layout, panel, region number. "x" is no number and "L2" is another layout, so
    // 3 and 12 are left for this panel.
    for (const char* value : {"L1.Panel1.3", "L1.Panel1.x", "L2.Panel1.4", "L1.Panel1.12"}) {
        values.add(value);
    }
    layout.panelOperations().setClickRegions(values);
    EXPECT_EQ(qobject_cast<TfoViewerPanelVideo*>(live)->regionNumbers, (std::vector<int>{3, 12}));
    kova::StringList none;
    // The list has no usable entry, and the earlier 3 and 12 go as well: a new set of regions
    // replaces the old one and is not merged into it.
    none.add("L1.Panel1.x");
    layout.panelOperations().setClickRegions(none);
    EXPECT_TRUE(qobject_cast<TfoViewerPanelVideo*>(live)->regionNumbers.empty());
}

// ---- Lists

TEST(LayoutListTest, LooksUpByNameCaseAndIndex)
{
    // The layouts own widgets, which need a QApplication, so this must be made first and destroyed
    // last.
    WithApp app;
    // The layouts below are made with new and not deleted by the test; the list is to own them.
    // The panel lists in the next test are built with false, because there unique_ptrs own the
    // panels.
    LayoutList layouts(true);
    EXPECT_EQ(layouts.findByName("Live"), nullptr);
    EXPECT_EQ(layouts.indexOfName("Live"), -1);
    EXPECT_EQ(layouts.at(0), nullptr);
    for (const char* name : {"b", "Live", "A", "a1"}) {
        auto* layout = new TLayout;
        layout->sectionName = name;
        layout->id = std::string("id-") + name;
        layouts.Add(layout);
    }
    // The two lookups treat case differently: indexOfName ignores it, while findByName and
    // findByTag need an exact match. Swapping one for the other changes which names are found.
    EXPECT_EQ(layouts.indexOfName("LIVE"), 1);
    EXPECT_EQ(layouts.findByName("LIVE"), nullptr);
    EXPECT_EQ(layouts.findByName("Live"), layouts.at(1));
    EXPECT_EQ(layouts.findById("id-A"), layouts.at(2));
    EXPECT_EQ(layouts.findByTag(layouts.at(3)->getTagText()), layouts.at(3));
    EXPECT_EQ(layouts.findByTag(layouts.at(3)->getTagText().toLower()), nullptr);
    // An index outside the list, below 0 or at Count(), gives null, so callers may pass the -1 of
    // a failed indexOfName straight on.
    EXPECT_EQ(layouts.at(-1), nullptr);
    EXPECT_EQ(layouts.at(layouts.Count()), nullptr);
    layouts.sortByName();
    std::vector<std::string> names;
    for (TLayout* layout : layouts) {
        names.push_back(layout->sectionName);
    }
    // The order ignores case. By character codes "Live" would come before "a1" and "b".
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a1", "b", "Live"}));
}

TEST_F(LayoutTest, PanelListNumbersAndFindsTheSelectedLivePanel)
{
    TViewerPanelList list(false);
    EXPECT_EQ(list.nextPanelNumber(), 1);
    std::vector<std::unique_ptr<TfoViewerPanel>> owned;
    for (int number : {1, 4, 2}) {
        owned.emplace_back(new TfoViewerPanel);
        owned.back()->id = number;
        list.Add(owned.back().get());
    }
    // One past the highest number, 4 + 1, although 3 is free. The position in the list is
    // something else: number 4 sits at index 1.
    EXPECT_EQ(list.nextPanelNumber(), 5);
    EXPECT_EQ(list.indexOfNumber(4), 1);
    EXPECT_EQ(list.findByNumber(9), nullptr);

    TViewerPanelList kinds(false);
    auto playback = std::make_unique<TfoViewerPanelPlayback>();
    auto live1 = std::make_unique<TfoViewerPanelLive>();
    auto live2 = std::make_unique<TfoViewerPanelLive>();
    // The selected playback panel stands before the selected live one. findSelected takes the
    // first selected panel of any kind, while findSelectedLivePanel has to pass over it and over
    // the live panel that isn't selected.
    playback->selected = true;
    live2->selected = true;
    kinds.Add(playback.get());
    kinds.Add(live1.get());
    kinds.Add(live2.get());
    EXPECT_EQ(kinds.findSelected(), playback.get());
    EXPECT_EQ(kinds.findSelectedLivePanel(), live2.get());
    EXPECT_EQ(kinds.findByType(1), live1.get());
    EXPECT_EQ(kinds.findByTag(live2->getTagText()), live2.get());
}

// ---- Binding

TEST_F(LayoutTest, OwnerCallbacksAreCopiedWhenThePanelIsBound)
{
    std::vector<std::string> drops;
    layout.callbacks().onDeviceDropped = [&](const std::string&, int, uint64_t, int) { drops.push_back("first"); };
    auto* video = qobject_cast<TfoViewerPanelVideo*>(add(kct::Live));
    // Replaces the layout's callback after the panel was bound. The panel kept its copy, so its
    // drop still reaches the first one; owners must set this kind of callback before making
    // panels.
    layout.callbacks().onDeviceDropped = [&](const std::string&, int, uint64_t, int) { drops.push_back("second"); };
    ASSERT_TRUE(video->onDeviceDropped);
    video->onDeviceDropped("L1", 1, 5, 6);
    EXPECT_EQ(drops, std::vector<std::string>{"first"});

    // The result goes out through the reference. Only 0x0A000001 is known here, and 0 stands for
    // no server.
    layout.callbacks().serverIdByAddressQuery = [](unsigned int address, uint64_t& serverId) {
        serverId = address == 0x0A000001U ? 77 : 0;
    };
    layout.callbacks().onPanelTextAction = [&](const std::string& name, int number, const QString& text) {
        drops.push_back(name + " " + std::to_string(number) + " " + text.toStdString());
    };
    layout.callbacks().deviceNameQuery = [](uint64_t server, int device) {
        return "cam " + std::to_string(server) + "/" + std::to_string(device);
    };
    auto* unnamed = qobject_cast<TfoViewerPanelVideo*>(add(kct::Playback));
    EXPECT_EQ(unnamed->captionForDevice(2, 3), "cam 2/3");
    EXPECT_EQ(video->captionForDevice(2, 3), "") << "bound before the query was set";
    EXPECT_EQ(unnamed->serverIdFromLegacy(0x0A000001), 77U);
    EXPECT_EQ(video->serverIdFromLegacy(0x0A000001), 0U);
    // A group dropped on a panel arrives at onPanelTextAction with the layout name, the panel
    // number and the group's name. This panel is the second one added, hence the 2.
    unnamed->onDeviceGroupDropped("L1", 2, QStringLiteral("Doors"));
    EXPECT_EQ(drops.back(), "L1 2 Doors");
}

TEST_F(LayoutTest, AdaptersReachTheLayoutWhenTheyRun)
{
    TfoViewerPanel* panel = add(kct::Clock);
    int changes = 0;
    int geometry = 0;
    // Set after the panel was bound and still reached: these adapters ask the layout when they
    // run, unlike the callbacks that are copied at binding.
    layout.callbacks().onPanelChanged = [&] { ++changes; };
    layout.callbacks().onPanelGeometryChanged = [&] { ++geometry; };
    panel->onSettingsChanged(panel);
    // A null panel is not counted as a change.
    panel->onSettingsChanged(nullptr);
    // Blocks the report of changed settings but not that of changed geometry. Of the three
    // settings calls the first alone counts, and the geometry call still comes through.
    layout.actionsDisabled = true;
    panel->onSettingsChanged(panel);
    panel->onGeometryChanged();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(geometry, 1);
    EXPECT_FALSE(panel->canSelect());
    layout.callbacks().designViewQuery = [] { return true; };
    EXPECT_TRUE(panel->canSelect());
}

TEST_F(LayoutTest, LiveKeysCarryTheLayoutName)
{
    std::vector<std::string> keys;
    layout.callbacks().onLiveKey = [&](const std::string& key) { keys.push_back(key); };
    auto* live = qobject_cast<TfoViewerPanelLive*>(add(kct::Live));
    // The panel passes its own name and the region number, and the layout puts its section name in
    // front. The result has the form that setClickRegions takes apart again.
    live->regionClickHandler("Panel1.2");
    EXPECT_EQ(keys, std::vector<std::string>{"L1.Panel1.2"});
}

// The flashback of live and event live panels replays recorded video: only with the "PlaybackControl" right,
// and only for the panels bound as such (a live panel made for another code is not).
TEST_F(LayoutTest, LiveAndEventLivePanelsReplayOnlyWithThePlaybackRight)
{
    for (const bool right : {false, true}) {
        auto rights = std::make_shared<vms_common::kova_core_client::OperatorRights>(std::string(), std::string(), 0);
        rights->playbackControl = right;
        layout.userSettings = rights;
        // The loop adds new panels for each value of the right, because the right is applied when
        // a panel is bound. Panels of the first round stay in the layout and are not looked at
        // again.
        auto* live = qobject_cast<TfoViewerPanelFlashback*>(add(kct::Live));
        auto* eventLive = qobject_cast<TfoViewerPanelFlashback*>(add(kct::EventLive));
        // Has the live class but not the live binding, so its flashback stays off even when the
        // right is there.
        auto* other = qobject_cast<TfoViewerPanelFlashback*>(add(static_cast<Code>(99)));
        ASSERT_NE(live, nullptr);
        ASSERT_NE(eventLive, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(live->flashbackEnabled, right);
        EXPECT_EQ(eventLive->flashbackEnabled, right);
        EXPECT_FALSE(other->flashbackEnabled);
    }
    layout.userSettings = nullptr;
    auto* unknownUser = qobject_cast<TfoViewerPanelFlashback*>(add(kct::Live));
    ASSERT_NE(unknownUser, nullptr);
    EXPECT_FALSE(unknownUser->flashbackEnabled) << "no settings record: no right";
}

TEST_F(LayoutTest, ButtonKeysAreTheLayoutNameAndTheButtonText)
{
    // Renamed before the button is made, so its keys start with "Gate" and not with the fixture's
    // "L1".
    layout.sectionName = "Gate";
    std::vector<std::string> asked;
    layout.callbacks().buttonCaptionQuery = [&](const std::string& key) {
        asked.push_back(key);
        return QStringLiteral("macro-1");
    };
    layout.callbacks().onButtonPressed = [&](const std::string& key) { asked.push_back("pressed " + key); };
    auto* button = qobject_cast<TfoViewerPanelButton*>(add(kct::Button));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->macroUidForName("Open"), QStringLiteral("macro-1"));
    EXPECT_EQ(button->chooseMacro("Open", QStringLiteral("kept")), QStringLiteral("kept"))
        << "without a text query the current text stays";
    button->runMacro("Open");
    // chooseMacro left no trace in this list, since it needs another query that is not set here.
    EXPECT_EQ(asked, (std::vector<std::string>{"Gate.Open", "pressed Gate.Open"}));
}

TEST_F(LayoutTest, AudioRequestsReachTheOwnerWithTheDisplayType)
{
    std::vector<int> types;
    // The sign records whether the request was to turn audio on or off, so an unwanted request to
    // turn it off would appear as -21.
    layout.callbacks().onAudioRequest = [&](uint64_t, int, Code type, bool on) { types.push_back(on ? type : -type); };
    auto* live = qobject_cast<TfoViewerPanelAudioLive*>(add(kct::AudioLive));
    ASSERT_TRUE(live->onAudioToggled);
    live->onAudioToggled(1, 2, 21, true);
    live->audioOn = true;
    // Clears the panel's flag without asking the owner again: the list still holds the single 21
    // from the toggle.
    layout.panelOperations().resetAudioPanels();
    EXPECT_FALSE(live->audioOn);
    EXPECT_EQ(types, std::vector<int>{21});
}

TEST_F(LayoutTest, TargetPanelsShowTheLayoutsMonitorCountAndAreAnnounced)
{
    layout.monitorCount = 2;
    std::vector<TfoViewerPanelTarget*> announced;
    // Set before the panel is added, or the announcement would be missed.
    layout.callbacks().onTargetPanelAdded = [&](TfoViewerPanelTarget* t) { announced.push_back(t); };
    auto* target = qobject_cast<TfoViewerPanelTarget*>(add(kct::Target));
    EXPECT_EQ(announced, std::vector<TfoViewerPanelTarget*>{target});
}

TEST_F(LayoutTest, AnEventHistoryPanelLinksToTheLastConfiguredOne)
{
    auto* first = qobject_cast<TfoViewerPanelEventHistory*>(add(kct::EventHistory));
    const int ownId = first->settings.historyId;
    EXPECT_EQ(first->settings.linkId, 0) << "the first keeps its own settings";
    EventHistorySettings configured = first->settings;
    configured.historyId = 4;
    // The second panel continues from the configured one: its own id is 4 + 1 = 5 and its link
    // points at 4. The first had nothing to link to and kept link id 0.
    first->setSettings(configured);
    auto* second = qobject_cast<TfoViewerPanelEventHistory*>(add(kct::EventHistory));
    EXPECT_EQ(second->settings.historyId, 5);
    EXPECT_EQ(second->settings.linkId, 4);
    EXPECT_NE(ownId, 0);
}

struct TargetActionCase {
    const char* layoutName;
    // Without target mode the action goes nowhere, whatever the layout is called.
    bool targetMode;
    bool toCallback;
    bool posted;
};

class LayoutTargetActionTest : public LayoutTest, public ::testing::WithParamInterface<TargetActionCase> {};

TEST_P(LayoutTargetActionTest, GoesToTheCallbackIsPostedOrIsDroppedButTagged)
{
    const TargetActionCase& c = GetParam();
    // Has to exist before the action runs, so that it catches the posted message.
    vexor::test::PostRecorder posts;
    layout.sectionName = c.layoutName;
    layout.hasTargetMode = c.targetMode;
    int handled = 0;
    layout.callbacks().onTargetAction = [&](TLayout::TargetActionInfo&) { ++handled; };
    auto* video = qobject_cast<TfoViewerPanelVideo*>(add(kct::Live));
    TLayout::TargetActionInfo info;
    info.deviceId = 9;
    // The record is passed by reference, and the layout writes its tag into it in every case of
    // the table, including those where the action is then dropped.
    video->onTargetAction(info);
    EXPECT_EQ(info.layoutTag, layout.tag);
    EXPECT_EQ(handled, c.toCallback ? 1 : 0);
    const auto sent = posts.posts(116);
    ASSERT_EQ(sent.size(), c.posted ? 1U : 0U);
    if (c.posted) {
        // The posted object is a record of its own behind a shared pointer, so it can be read
        // after the caller's local one is gone. It must carry both the device and the tag.
        auto record = std::static_pointer_cast<TLayout::TargetActionInfo>(sent.front().object);
        EXPECT_EQ(record->deviceId, 9);
        EXPECT_EQ(record->layoutTag, layout.tag);
    }
}

// With target mode on, "Video Tags" and "Full Screen" go to the callback and another name such as
// "Lobby" is posted. With it off, neither happens.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTargetActionTest,
                         ::testing::Values(TargetActionCase{"Video Tags", true, true, false},
                                           TargetActionCase{"Full Screen", true, true, false},
                                           TargetActionCase{"Lobby", true, false, true},
                                           TargetActionCase{"Video Tags", false, false, false},
                                           TargetActionCase{"Lobby", false, false, false}));

// ---- Sizing and scaling

TEST_F(LayoutTest, TheTaskBarTakes42PixelsUnlessTheResolutionIsFixed)
{
    // The resolution stays 1920 x 1080, but the background is 1080 - 42 = 1038 high until the
    // resolution is fixed again.
    layout.sizing().setFixedResolution(false);
    EXPECT_EQ(layout.background->size(), QSize(1920, 1038));
    layout.sizing().setFixedResolution(true);
    EXPECT_EQ(layout.background->size(), QSize(1920, 1080));
}

struct ScaleCase {
    QSize design;  // fixed resolution
    QSize parent;
    bool keepAspect;
    QRect expected;
};

class LayoutScaleTest : public LayoutTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(LayoutScaleTest, FitsTheParent)
{
    const ScaleCase& c = GetParam();
    // Without a layout in the host, so that nothing but the scaling sets the background's
    // geometry.
    Host host(layout, false);
    host.resize(c.parent);
    layout.sizing().setResolution(c.design);
    layout.sizing().scaleToContainer(c.keepAspect);
    EXPECT_EQ(layout.background->geometry(), c.expected);
    EXPECT_TRUE(layout.scaled);
}

// The first row scales by 1280 / 1920, and 1038 becomes 692 at y 0, so spare height is not split.
// The second is limited by height, 300 / 500 = 0.6, and its 600 pixels are centred across: (1000 -
// 600) / 2 = 200. Without aspect both sides follow the parent, and an empty parent gives an empty
// rectangle.
INSTANTIATE_TEST_SUITE_P(Sizes, LayoutScaleTest,
                         ::testing::Values(ScaleCase{{1920, 1038}, {1280, 1024}, true, {0, 0, 1280, 692}},
                                           ScaleCase{{1000, 500}, {1000, 300}, true, {200, 0, 600, 300}},
                                           ScaleCase{{1000, 500}, {2000, 1000}, false, {0, 0, 2000, 1000}},
                                           ScaleCase{{1000, 500}, {0, 0}, true, {0, 0, 0, 0}}));

TEST_F(LayoutTest, ScalingAskForStreamsInOnePass)
{
    auto service = std::make_shared<PassCountingService>();
    layout.mediaService = service;
    Host host(layout, false);
    // Half of 1920 x 1080, so the fourth panel at 900 with 200 x 150 ends at 450 with 100 x 75.
    // Four panels still make one pass.
    host.resize(960, 540);
    for (int i = 0; i < 4; ++i) {
        add(kct::Clock, QRect(i * 300, 0, 200, 150));
    }
    layout.sizing().scaleToContainer(true);
    EXPECT_EQ(service->begun, 1);
    EXPECT_EQ(service->ended, 1) << "the pass ends with the scaling";
    EXPECT_EQ(layout.getPanel(3)->geometry(), QRect(450, 0, 100, 75));
}

TEST_F(LayoutTest, ScalingAWidthOfZeroChangesNothing)
{
    Host host(layout, false);
    host.resize(800, 600);
    // Written straight into the field, past the sizing code. A width of 0 gives no factor to scale
    // by, so the call must leave both the geometry and the scaled flag as they were.
    layout.width = 0;
    const QRect before = layout.background->geometry();
    layout.sizing().scaleToContainer(true);
    EXPECT_FALSE(layout.scaled);
    EXPECT_EQ(layout.background->geometry(), before);
}

TEST_F(LayoutTest, EditModeFitRestoresTheDesignGeometryFromTheIni)
{
    Host host(layout, false);
    host.resize(960, 540);
    TfoViewerPanel* panel = add(kct::Clock, QRect(100, 200, 400, 300));
    auto ini = plainIni();
    // Saving comes before scaling and gives the layout a file with the design geometry. The fit in
    // edit mode takes the panel's rectangle back from there.
    layout.saveToIni(ini);
    layout.sizing().fitToContainer(true);
    EXPECT_TRUE(layout.scaled);
    EXPECT_EQ(panel->geometry(), QRect(50, 100, 200, 150));
    EXPECT_EQ(layout.background->size(), QSize(960, 540));
    layout.setEditMode(true);
    // The same call does the opposite in edit mode: the host is still 960 x 540, yet the layout
    // returns to its design size, so the editor works on unscaled coordinates.
    layout.sizing().fitToContainer(true);
    EXPECT_FALSE(layout.scaled);
    EXPECT_EQ(panel->geometry(), QRect(100, 200, 400, 300));
    EXPECT_EQ(layout.background->geometry(), QRect(0, 0, 1920, 1080));
}

TEST_F(LayoutTest, ANewPanelGoesBesideTheReferenceOrBackToTen)
{
    // QRect made of two points includes both corners, so this one is 241 x 181 pixels.
    EXPECT_EQ(layout.sizing().newPanelRect(), QRect(QPoint(0, 0), QPoint(240, 180)));
    layout.sizing().setFixedResolution(false);
    add(kct::Clock, QRect(1800, 900, 200, 150));
    // Ten pixels beyond the panel at 1800 the new one would reach 1810 + 200 = 2010, past the
    // width of 1920, so it starts again at 10, 10 with the reference's size.
    EXPECT_EQ(layout.sizing().newPanelRect(), QRect(QPoint(10, 10), QPoint(210, 160)));
    TfoViewerPanel* middle = add(kct::Live, QRect(100, 100, 200, 150));
    layout.setSelectedPanel(middle);
    // The selected panel is the reference now: 100 + 10 = 110, and 110 + 200 = 310 across and 110
    // + 150 = 260 down.
    EXPECT_EQ(layout.sizing().newPanelRect(), QRect(QPoint(110, 110), QPoint(310, 260)));
    TfoViewerPanel* placed = layout.createPanel(kct::Clock);
    EXPECT_EQ(placed->geometry(), QRect(110, 110, 200, 150)) << "the factory places new panels there";
    // Made but never added, so the test has to delete it.
    delete placed;
}

struct GuideCase {
    int offset;  // of the dragged panel's top from the other's top
    int lines;
};

class LayoutGuideLineTest : public LayoutTest, public ::testing::WithParamInterface<GuideCase> {};

TEST_P(LayoutGuideLineTest, AppearWithinNinePixels)
{
    layout.setSnapToGrid(false);
    add(kct::Clock, QRect(100, 100, 200, 100));
    // Apart from the tops, the edges of the two panels are far from each other: sides at 100 and
    // 300 against 600 and 800, bottoms about 200 apart. A line can therefore come from the tops
    // alone.
    TfoViewerPanel* dragged = add(kct::Clock, QRect(600, 100 + GetParam().offset, 200, 300));
    layout.sizing().showGuideLines(dragged->id);
    EXPECT_EQ(guideLineCount(), GetParam().lines);
    layout.sizing().hideGuideLines();
    EXPECT_EQ(guideLineCount(), 0);
}

// 9 and 10 mark the limit, which still includes 9. Equal tops give one line as well.
INSTANTIATE_TEST_SUITE_P(Offsets, LayoutGuideLineTest,
                         ::testing::Values(GuideCase{9, 1}, GuideCase{-9, 1}, GuideCase{10, 0}, GuideCase{0, 1}));

TEST_F(LayoutTest, SnapTargetsTakeTheNearEdgesOfOtherPanels)
{
    TfoViewerPanel* moving = add(kct::Live, QRect(0, 0, 100, 100));
    add(kct::Clock, QRect(300, 200, 100, 50));  // top 200, bottom 249, left 300, right 399
    // Without a selected panel there is nothing being moved, so 0 comes back although this
    // rectangle lies near the clock's lower edge.
    EXPECT_EQ(layout.sizing().snapTargets(QRect(305, 255, 50, 50)).top, 0) << "no selected panel";
    layout.setSelectedPanel(moving);
    // The top at 255 is near the clock's bottom and snaps to 250, the first row below it. The left
    // side at 305 goes to 300, and the right at 395 to 400, the first column past the clock. The
    // bottom at 500 is near nothing, and 0 stands for no target.
    const SnapEdges edges = layout.sizing().snapTargets(QRect(QPoint(305, 255), QPoint(395, 500)));
    EXPECT_EQ(edges.top, 250);
    EXPECT_EQ(edges.bottom, 0);
    EXPECT_EQ(edges.left, 300);
    EXPECT_EQ(edges.right, 400);
}

TEST(LayoutListTest, BulkOperationsReachEveryLayout)
{
    WithApp app;
    auto ini = plainIni();
    ini->setText("[A]\nPanelCount=1\nPanel.1.Type=1\nPanel.1.Width=100\nPanel.1.Height=100\n"
                 "[B]\nPanelCount=1\nPanel.1.Type=19\nPanel.1.Width=100\nPanel.1.Height=100\n");
    LayoutList layouts(true);
    for (const char* name : {"A", "B"}) {
        auto* layout = new TLayout;
        layout->sectionName = name;
        layout->loadFromIni(ini);
        layouts.Add(layout);
    }
    // Loads the second layout by hand, so that loadMissingPanels finds one layout to fill and one
    // to leave. The pointer kept below would differ if its panel had been made anew.
    layouts.at(1)->loadPanelsFromIni(false);
    TfoViewerPanel* kept = layouts.at(1)->getPanel(0);
    layouts.loadMissingPanels();
    EXPECT_EQ(layouts.at(0)->panels.Count(), 1);
    EXPECT_EQ(layouts.at(1)->getPanel(0), kept) << "loaded layouts are left alone";

    auto* live = qobject_cast<TfoViewerPanelVideo*>(layouts.at(0)->getPanel(0));
    live->serverId = 5;
    live->setDeviceCaption("cam");
    layouts.clearCaptionsOfServer(5);
    EXPECT_EQ(live->deviceCaption(), "");

    layouts.setEditMode(true);
    EXPECT_TRUE(layouts.at(0)->editMode && layouts.at(1)->editMode && kept->editMode);

    auto saved = plainIni();
    layouts.saveAllToIni(saved);
    EXPECT_TRUE(saved->sectionExists("A") && saved->sectionExists("B"));
    // Saving also makes the given file the layout's own, so later reads of panel keys come from
    // it.
    EXPECT_EQ(layouts.at(1)->iniFile, saved);

    int detached = 0;
    layouts.at(0)->callbacks().onLiveControlsDetach = [&](TfoLiveControls*) { ++detached; };
    // Drops the panels too, so the pointers taken above must not be used after this call.
    layouts.resetAll();
    EXPECT_EQ(layouts.at(0)->panels.Count(), 0);
    EXPECT_EQ(layouts.at(1)->panels.Count(), 0);
    EXPECT_FALSE(layouts.at(0)->callbacks().onLiveControlsDetach) << "the controls callbacks are dropped";
}

// ---- The editor's scroll area

TEST_F(LayoutTest, TheDesignViewScrollsALayoutLargerThanTheViewport)
{
    QScrollArea area;
    area.resize(600, 400);
    auto* host = new QWidget;
    host->setLayout(new QGridLayout);
    // The scroll area takes ownership of the host, so the host is not deleted here.
    area.setWidget(host);
    layout.setContainer(host);
    layout.scrollArea = &area;
    layout.callbacks().designViewQuery = [] { return true; };
    area.show();
    QApplication::processEvents();
    // In the design view a layout larger than the viewport must not be squeezed into it: the host
    // keeps 1920 x 1080 and the scroll bars stay on.
    layout.sizing().fitScrollArea(true);
    EXPECT_FALSE(area.widgetResizable());
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(host->size(), QSize(1920, 1080));

    // Changing the resolution refits the scroll area by itself; the test does not call
    // fitScrollArea again.
    layout.sizing().setResolution(QSize(200, 100));
    EXPECT_TRUE(area.widgetResizable()) << "a layout smaller than the viewport fills it";
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    layout.callbacks().designViewQuery = nullptr;
    // Turned off by hand, so that the true below can come only from fitScrollArea.
    area.setWidgetResizable(false);
    layout.sizing().fitScrollArea(true);
    EXPECT_TRUE(area.widgetResizable()) << "outside the design view the area sizes its widget";
    // The background has to leave the host before the area goes, as the area deletes the host
    // together with its children.
    layout.setContainer(nullptr);
    layout.background->setParent(nullptr);
}

struct ScrollCase {
    int panelY;
    // The vertical scroll position before the move. Together with panelY it decides whether the
    // panel lies near the edge of the view it moves towards.
    int startValue;
    bool movedUp;
    bool movedDown;
    int expectedValue;
};

class LayoutScrollTest : public LayoutTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(LayoutScrollTest, FollowsTheDraggedPanel)
{
    const ScrollCase& c = GetParam();
    QScrollArea area;
    area.resize(600, 400);
    auto* host = new QWidget;
    host->resize(1920, 1080);
    area.setWidget(host);
    layout.background->setParent(host);
    layout.scrollArea = &area;
    area.show();
    // Lets the area lay itself out, so that the scroll bar has its range. Without it setValue
    // would be clamped and the start value lost.
    QApplication::processEvents();
    TfoViewerPanel* panel = add(kct::Live, QRect(100, c.panelY, 200, 150));
    layout.setSelectedPanel(panel);
    area.verticalScrollBar()->setValue(c.startValue);
    PositioningHandler& h = panel->positioning;
    // Adding and placing the panel may have left flags behind, so the others are cleared to leave
    // just the direction under test.
    h.movedLeft = h.movedRight = h.grewWider = h.grewNarrower = h.grewTaller = h.grewShorter = false;
    panel->positioning.movedUp = c.movedUp;
    panel->positioning.movedDown = c.movedDown;
    panel->onGeometryChanged();
    EXPECT_EQ(area.verticalScrollBar()->value(), c.expectedValue);
    // The flags are cleared once handled, or the next geometry change would scroll again for an
    // old move.
    EXPECT_FALSE(panel->positioning.movedUp || panel->positioning.movedDown) << "the flags are spent";
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    layout.background->setParent(nullptr);
}

// The step is 20 pixels. At 400 the panel ends at 550, below a view that starts at 100, so moving
// down gives 120. Starting at 360 its top is 40 below the view's top, so moving up gives 340. A
// panel that lies far from the edge it moves towards leaves the position alone.
INSTANTIATE_TEST_SUITE_P(Moves, LayoutScrollTest,
                         ::testing::Values(ScrollCase{400, 100, false, true, 120},  // down by a step
                                           ScrollCase{400, 360, true, false, 340},  // up by a step
                                           ScrollCase{10, 40, true, false, 0},  // near the top: to the start
                                           ScrollCase{400, 100, true, false, 100},  // far below the view
                                           ScrollCase{100, 600, false, true, 600}));  // far above the view

// ---- Edit mode releases video

TEST_F(LayoutTest, EditModeDetachesVideoAndEventPanelsForgetTheirDevice)
{
    auto* event = qobject_cast<TfoViewerPanelVideo*>(add(kct::EventLive));
    auto* live = qobject_cast<TfoViewerPanelVideo*>(add(kct::Live));
    event->serverId = 3;
    event->deviceId = 4;
    live->serverId = 3;
    live->deviceId = 5;
    // Both panels belong to server 3 and the call names server 7. The event panel still loses its
    // server, because it shows a camera just for the event, while the live panel's camera is part
    // of its settings.
    layout.panelOperations().releaseVideoDevices(7);
    EXPECT_EQ(event->serverId, 0U) << "another server: the event panel forgets";
    EXPECT_EQ(live->deviceId, 5);
    layout.setEditMode(true);
    EXPECT_EQ(live->serverId, 3U) << "a live panel keeps its camera, only its viewer goes";
    EXPECT_EQ(live->viewer(), nullptr);
}

// ---- The editor's look

TEST_F(LayoutTest, EditModeScreenshotShowsGridGuideLinesAndPanels)
{
    Host container(layout);
    // The selector names the host's object name, so the dark background stays off the panels and
    // the grid and gives the pixel checks a known colour.
    container.setStyleSheet(QStringLiteral("QWidget#host { background: rgb(10, 10, 10); }"));
    container.resize(640, 400);
    layout.sizing().setResolution(QSize(640, 400));
    layout.setGridSize(20);
    layout.setSnapToGrid(true);
    add(kct::Clock, QRect(100, 100, 200, 100));
    TfoViewerPanel* dragged = add(kct::Clock, QRect(360, 105, 200, 150));
    layout.setEditMode(true);
    layout.setLayoutVisible(true);
    container.show();
    QApplication::processEvents();
    const QImage dots = container.grab().toImage();
    EXPECT_FALSE(saveScreenshot(dots, "layout_edit_mode_grid").empty());
    const QColor host(10, 10, 10);
    // The dots lie at multiples of 20, the grid size, and these points are outside both panels.
    // The points checked next fall between the dots and must show the host's colour.
    for (const QPoint& point : {QPoint(20, 20), QPoint(600, 380), QPoint(320, 300)}) {
        EXPECT_EQ(pixelAt(dots, point.x(), point.y()), QColor(0x80, 0x80, 0x80)) << point.x() << "," << point.y();
    }
    for (const QPoint& point : {QPoint(10, 10), QPoint(330, 290)}) {
        EXPECT_EQ(pixelAt(dots, point.x(), point.y()), host) << point.x() << "," << point.y();
    }
    // The edit frame of the panel at 100, 100 lies over the grid; beside it the grid shows.
    bool frame = false;
    // Looks at three columns because the check needs the frame to be there, not its exact offset
    // or width.
    for (int x = 100; x <= 102; ++x) {
        frame = frame || pixelAt(dots, x, 150) != host;
    }
    EXPECT_TRUE(frame);
    EXPECT_EQ(pixelAt(dots, 95, 150), host);

    layout.setSnapToGrid(false);
    layout.sizing().showGuideLines(dragged->id);
    QApplication::processEvents();
    const QImage shot = container.grab().toImage();
    EXPECT_FALSE(saveScreenshot(shot, "layout_edit_mode_guide_lines").empty());
    // QColor made from a QRgb ignores the alpha part, so this is an opaque colour that can be
    // compared with a grabbed pixel.
    const QColor guide(QRgb(0x666C37));
    // The other panel's top edge, drawn across the whole layout where no panel covers it.
    for (int x : {20, 330, 600}) {
        EXPECT_EQ(pixelAt(shot, x, 100), guide) << x;
    }
    EXPECT_EQ(pixelAt(shot, 330, 150), host) << "no dots with guide lines";
    // This point held a dot in the first picture, so the host's colour here shows that the dots
    // are really gone.
    EXPECT_EQ(pixelAt(shot, 320, 300), host);

    layout.setEditMode(false);
    layout.sizing().hideGuideLines();
    QApplication::processEvents();
    const QImage plain = container.grab().toImage();
    EXPECT_EQ(pixelAt(plain, 0, 300), QColor(0x27, 0x27, 0x27)) << "the background's border outside edit mode";
    EXPECT_NE(pixelAt(plain, 20, 100), guide);
}

}  // namespace
