// The layout editor on its own: a new layout made from the new-layout dialog's choices, the name rules of a
// rename (a name held by another layout, in any case, is refused), and a delete that asks first. The layout
// controller's steps are recorded; making a layout gives a bare one of the name asked for.
#include "client/viewer/controllers/layout_editor.h"

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/maps/map_panel_ctrl.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/strings/string_list.h"
#include "tests/common/box_return_press.h"
#include "tests/common/recording_log_sink.h"
#include "tests/viewer/layout_editing_test_support.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace layout_editor_test {

using editing_test::EditFakeManager;
using editing_test::EditFakeNameDialog;
using editing_test::EditFakeNewLayout;
using layout_parts_test::ControllerTestMonitor;

// Lobby and Side are layouts of the layouts text (Lobby the one last shown); Annex is an external layout. Two
// screens, Left selected.
class LayoutEditorTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    // Lobby and Side go into both the layout list and the model, because the tests look a layout
    // up in each after an edit. The screens, lists and model already exist when this body runs,
    // since members are initialised first.
    LayoutEditorTest()
    {
        for (const char* name : {"Lobby", "Side"}) {
            auto* layout = new TLayout;
            layout->sectionName = name;
            layouts.Add(layout);
            LayoutInfo info;
            info.name = name;
            layoutModel.addLayout(info);
        }
        // annex is a member of the fixture and not a heap object, so the list given its address
        // must not delete it.
        annex.sectionName = "Annex";
        externalLayouts.Add(&annex);
        lastLayout = layout("Lobby");
        // The position in this list is what a dialog's resolution choice refers to: index 0 is
        // 1280 x 720 and index 1 is 1920 x 1080.
        layoutModel.resolutions.items = {{1280, 720}, {1920, 1080}};
        left.select();
    }

    // Searches the layouts list only, so the external Annex is not found here. The tests look a
    // name up afresh after each edit, as a pointer taken before a delete may no longer be valid.
    TLayout* layout(const std::string& name) { return layouts.findByName(name); }

    // Builds the callbacks the editor works through. Those that matter to the tests write into the
    // fixture's vectors and counters, and the rest do nothing. They capture this, so they are
    // usable only while the fixture lives.
    LayoutEditor::Steps recordedSteps()
    {
        LayoutEditor::Steps steps;
        steps.activeLayout = [this] { return active; };
        // Gives the left screen whatever is selected, so a layout that turns up on Right can only
        // have got there by the dialog's choice.
        steps.selectedMonitor = [this] { return &left; };
        // Notes the name and returns a layout with nothing but that name. It is not added to the
        // list here, so a test that later finds it by name also proves that the editor stored it.
        steps.createLayout = [this](const std::string& name) {
            made.push_back(name);
            auto* layout = new TLayout;
            layout->sectionName = name;
            return layout;
        };
        steps.wireLayout = [](TLayout*) {};
        // The wording tells the two ways of placing a layout apart: this step records "Hall on
        // Right", while setMonitorLayout would record "Hall set on Right". The flags are not
        // recorded.
        steps.showLayout = [this](TLayout* layout, ILayoutMonitorView* monitor, bool, bool) {
            shown.push_back(layout->sectionName + " on " + monitor->name());
        };
        steps.setMonitorLayout = [this](TLayout* layout, ILayoutMonitorView* monitor, bool) {
            shown.push_back(layout->sectionName + " set on " + monitor->name());
        };
        steps.setLastLayout = [this](TLayout* layout) { lastLayout = layout; };
        // Records the name and reports success without touching the model's selectedIndex, so a
        // test sees only that the editor asked for the selection.
        steps.selectLayout = [this](const std::string& name) {
            selected.push_back(name);
            return true;
        };
        steps.resetMonitors = [this] { ++resets; };
        steps.clearAllMonitors = [] {};
        steps.setModified = [this] { ++modified; };
        steps.reloadLayouts = [] {};
        steps.publishLayoutConfigs = [](int) {};
        steps.findOsmStyle = [](const std::string&) { return std::optional<OSMModel>(); };
        return steps;
    }

    // The fakes are held by their base types because the editor takes these very pointers.
    // dialog(), names() and manager() cast them back.
    std::unique_ptr<TfoLayoutManager> layoutManager = std::make_unique<EditFakeManager>();
    std::unique_ptr<TfoNewLayout> newLayoutDialog = std::make_unique<EditFakeNewLayout>();
    std::unique_ptr<TfoAddItem> nameDialog = std::make_unique<EditFakeNameDialog>();
    std::unique_ptr<TfoEventHistorySettings> eventHistorySettings;
    LayoutModel layoutModel;
    LayoutList layouts{true};
    LayoutList externalLayouts{false};
    TLayout annex;
    TLayout* lastLayout = nullptr;
    TLayout* active = nullptr;
    bool layoutsChanged = false;
    bool layoutManagerMode = false;
    std::string userName = "anna";
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> settings;
    std::string userSchemeId;
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    std::weak_ptr<vms_common::kova_core_client::ICounterStatus> sharedService;
    std::unique_ptr<ryx::osd::StyleCtrl> osdStyleCtrl;
    std::unique_ptr<OSMCtrl> osmCtrl;
    std::unique_ptr<MapPanelCtrl> mapPanelCtrl;
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;
    vms_common::kova_core_client::TDeviceSettingsList* deviceList = nullptr;
    // These callbacks start empty, and a test sets the ones it needs after the editor has been
    // built. That works because the editor sees the fixture's own members and not copies taken at
    // construction.
    std::function<void(const QString&)> showWarning;
    std::function<bool(const QString&)> askQuestion;
    std::function<kova::StringList(const std::string&)> macrosUsingLayout;
    std::function<bool(const std::string&)> isLayoutInMultiLayout;
    std::function<void(const QString&)> onButtonMacroRemoved;
    std::function<void(const std::string&, const std::string&)> onLayoutRenamed;
    std::function<void(const std::string&)> onLayoutDeleted;
    std::function<void(bool)> onSetupTabsVisible;
    std::function<QString(const std::string&, const QString&)> editButtonMacro;
    std::function<void(const std::string&)> onLayoutNameAccepted;

    // Both screens are made by the base class, which is complete before any member here. They must
    // come before the constructor body, which selects left.
    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& right = addScreen("Right");

    std::vector<std::string> made;
    std::vector<std::string> shown;
    std::vector<std::string> selected;
    int resets = 0;
    int modified = 0;
    vexor::test::ScopedLogCapture log;

    // Declared last on purpose of order: it is built after everything it refers to and destroyed
    // before it. The unique_ptr members are passed as lvalues, which cannot be copied, so they are
    // bound by reference. The entries must stay in the order the editor's context declares them.
    LayoutEditor editor{{layoutManager,
                         newLayoutDialog,
                         nameDialog,
                         eventHistorySettings,
                         layoutModel,
                         layouts,
                         externalLayouts,
                         monitors,
                         lastLayout,
                         layoutsChanged,
                         layoutManagerMode,
                         userName,
                         settings,
                         userSchemeId,
                         mediaService,
                         sharedService,
                         osdStyleCtrl,
                         osmCtrl,
                         mapPanelCtrl,
                         servers,
                         deviceList,
                         showWarning,
                         askQuestion,
                         macrosUsingLayout,
                         isLayoutInMultiLayout,
                         onButtonMacroRemoved,
                         onLayoutRenamed,
                         onLayoutDeleted,
                         onSetupTabsVisible,
                         editButtonMacro,
                         onLayoutNameAccepted},
                        recordedSteps()};

    // These casts are unchecked. They hold only as long as the pointers still own the fakes
    // created above.
    EditFakeNewLayout& dialog() { return static_cast<EditFakeNewLayout&>(*newLayoutDialog); }
    EditFakeNameDialog& names() { return static_cast<EditFakeNameDialog&>(*nameDialog); }
    EditFakeManager& manager() { return static_cast<EditFakeManager&>(*layoutManager); }
};

// The run callback stands for the time the dialog is open: what it sets is what the operator
// chose, and its return value is accept or cancel. The test then follows the choices into the
// layout, the model's record, the screen and the log.
TEST_F(LayoutEditorTest, ANewLayoutIsMadeFromTheDialogsChoicesAndShownOnItsMonitor)
{
    dialog().name = "Hall";
    dialog().tag = right.tag();
    dialog().fullResolution = false;
    // The operator picks the second resolution in the open dialog, which offers the monitor's first.
    dialog().run = [this] {
        EXPECT_TRUE(dialog().shownResolution.isValid());
        // Index 1 is the 1920 x 1080 entry, which is where the width, height and resolutionIndex
        // expected below come from.
        dialog().resolution = 1;
        return true;
    };

    editor.createNewLayout();

    EXPECT_EQ(made, std::vector<std::string>{"Hall"});
    TLayout* hall = layout("Hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->width, 1920);
    EXPECT_EQ(hall->height, 1080);
    EXPECT_FALSE(hall->fixedResolution);
    EXPECT_TRUE(hall->panelsLoaded);
    // On the monitor the dialog named, not the selected one.
    EXPECT_EQ(shown, std::vector<std::string>{"Hall on Right"});
    const LayoutInfo* record = layoutModel.findByName("Hall");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->resolutionIndex, 1);
    EXPECT_EQ(modified, 1);
    EXPECT_TRUE(log->contains("anna;CreatedLayout;Operator;Setup;LayoutName=Hall"));
}

// Returning false from run is a cancel. The count of 2 is Lobby and Side, so neither the list nor
// the model may have gained an entry.
TEST_F(LayoutEditorTest, ACancelledNewLayoutDialogMakesNothing)
{
    dialog().name = "Hall";
    dialog().run = [] { return false; };

    editor.createNewLayout();

    EXPECT_TRUE(made.empty());
    EXPECT_EQ(layouts.Count(), 2);
    EXPECT_EQ(layoutModel.findByName("Hall"), nullptr);
    EXPECT_EQ(modified, 0);
}

TEST_F(LayoutEditorTest, ARenameToANameAnotherLayoutHoldsIsRefused)
{
    // editLayout takes no argument; the layout to rename is the one named by the manager.
    manager().layoutName = "Lobby";
    struct Case {
        std::string name;
        bool accepted;
        std::string error;
    };
    // 257 characters is the shortest length over the limit of 256. A name of spaces alone gets the
    // same error as an empty one.
    const std::vector<Case> cases = {
        {"side", false, "Layout name \"side\" already exists: choose another"},  // another layout's, in another case
        {"ANNEX", false, "Layout name \"ANNEX\" already exists: choose another"},  // an external layout's
        {"", false, "Layout name can't be empty: type a name"},
        {"   ", false, "Layout name can't be empty: type a name"},
        {std::string(257, 'l'), false, "Layout name is too long: at most 256 characters"},
        {std::string(10000, 'l'), false, "Layout name is too long: at most 256 characters"},
        {"Hall", true, ""},
    };
    std::vector<std::string> renamed;
    onLayoutRenamed = [&renamed](const std::string& from, const std::string& to) {
        renamed.push_back(from + ">" + to);
    };
    // The names are tried while the dialog is open, so each verdict is reached with Lobby still
    // under its old name.
    names().run = [&] {
        EXPECT_EQ(names().shownName, "Lobby");
        for (const Case& c : cases) {
            // The text is preset so that an untouched error shows up: the accepted name must leave
            // it empty, not "unset".
            std::string error = "unset";
            EXPECT_EQ(names().onCheckName(c.name, error), c.accepted) << c.name.substr(0, 20);
            EXPECT_EQ(error, c.error) << c.name.substr(0, 20);
        }
        // The open dialog's accept button follows each verdict.
        EXPECT_EQ(names().validity, (std::vector<bool>{false, false, true}));
        names().typed = "Hall";
        return true;
    };

    editor.editLayout();

    // The rename has to reach the list and the model alike, with the old name gone from both, and
    // is reported once as old name and new name.
    EXPECT_EQ(layout("Lobby"), nullptr);
    ASSERT_NE(layout("Hall"), nullptr);
    EXPECT_NE(layoutModel.findByName("Hall"), nullptr);
    EXPECT_EQ(layoutModel.findByName("Lobby"), nullptr);
    EXPECT_EQ(renamed, std::vector<std::string>{"Lobby>Hall"});
    EXPECT_EQ(modified, 1);
    EXPECT_TRUE(log->contains("anna;ChangedLayoutName;Operator;Setup;OldLayoutName=Lobby;NewLayoutName=Hall"));
}

// Runs the same delete twice, first answered no and then yes, so the first half proves that
// nothing changes before consent.
TEST_F(LayoutEditorTest, ADeleteAsksFirstAndNoKeepsTheLayout)
{
    macrosUsingLayout = [](const std::string& name) {
        kova::StringList macros;
        if (name == "Lobby") {
            macros.add("Morning");
        }
        return macros;
    };
    isLayoutInMultiLayout = [](const std::string& name) { return name == "Lobby"; };
    std::vector<QString> questions;
    // Captured by reference, so setting it to true further down changes the reply to the next
    // question.
    bool answer = false;
    askQuestion = [&](const QString& text) {
        questions.push_back(text);
        return answer;
    };
    std::vector<std::string> deleted;
    onLayoutDeleted = [&deleted](const std::string& name) { deleted.push_back(name); };

    editor.deleteLayout(layout("Lobby"), false);

    ASSERT_EQ(questions.size(), 1U);
    EXPECT_TRUE(questions[0].contains("following macro:")) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains("'Morning'"));
    EXPECT_TRUE(questions[0].contains("multiLayout"));
    EXPECT_NE(layout("Lobby"), nullptr);
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(modified, 0);

    answer = true;
    // Side is selected while Lobby is deleted. Removing an entry can shift the indexes, so the
    // selection is expected to be asked for again by name.
    layoutModel.selectedIndex = layoutModel.indexOfName("Side");
    editor.deleteLayout(layout("Lobby"), false);

    // The total over both calls: one question for each delete.
    EXPECT_EQ(questions.size(), 2U);
    EXPECT_EQ(layout("Lobby"), nullptr);
    EXPECT_EQ(layoutModel.findByName("Lobby"), nullptr);
    // The layout last shown was the deleted one: nothing dangles.
    EXPECT_EQ(lastLayout, nullptr);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(deleted, std::vector<std::string>{"Lobby"});
    EXPECT_EQ(selected, std::vector<std::string>{"Side"});
    EXPECT_EQ(modified, 1);
    EXPECT_TRUE(log->contains("anna;DeletedLayout;Operator;Setup;LayoutName=Lobby"));
}

// The editor's own question, where no one set another: Return, pressed by habit, keeps the layout.
TEST_F(LayoutEditorTest, ReturnOnTheOwnDeleteQuestionKeepsTheLayout)
{
    std::vector<std::string> deleted;
    onLayoutDeleted = [&deleted](const std::string& name) { deleted.push_back(name); };
    // Must exist before the delete is called, because the question is shown and answered within
    // that call.
    BoxReturnPress press;
    editor.deleteLayout(layout("Lobby"), false);
    ASSERT_TRUE(press.shown());
    EXPECT_TRUE(press.text().contains(QStringLiteral("Are you sure you want to delete this layout?")));
    // Return presses the default button, so No being the default is what keeps the layout.
    EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
    EXPECT_NE(layout("Lobby"), nullptr);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(modified, 0);
}

// Shown over a monitor window, the manager stands below the window's bars above the layout (the setup mode's
// tabs), and is fitted into the layout's height below its top.
TEST_F(LayoutEditorTest, TheManagerStandsBelowTheBarsAboveTheLayoutAndFitsTheScreen)
{
    left.active = true;
    QWidget* window = left.window();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    // Bars far deeper than a tenth of the screen above the layout.
    const int bars = area.height() / 3;
    window->layout()->setContentsMargins(0, bars, 0, 0);
    window->setGeometry(area);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int layoutTop = left.layoutContainer()->mapToGlobal(QPoint(0, 0)).y();
    // Confirms that the margin really pushed the layout down; without that the position check
    // below would prove little.
    ASSERT_GE(layoutTop, area.top() + bars);

    editor.showLayoutManager(true);
    const QWidget* shown = manager().widget();
    EXPECT_GE(shown->y(), layoutTop);
    ASSERT_FALSE(manager().heights.empty());
    const QWidget* layout = left.layoutContainer();
    // bottom() of a QRect is the last row inside it, hence the + 1 to get the edge. The height
    // runs from the manager's top to the screen's edge or the layout's, whichever is higher: with
    // both at 1080 and the manager at 370, it is 710.
    EXPECT_EQ(manager().heights.back(),
              std::min(area.bottom() + 1, layout->mapToGlobal(QPoint(0, 0)).y() + layout->height()) - shown->y());
    editor.showLayoutManager(false);
}

// Covers an external layout and a null pointer. Both must be turned away before any question is
// put.
TEST_F(LayoutEditorTest, ALayoutNotOfTheLayoutsTextIsNotDeleted)
{
    askQuestion = [](const QString&) {
        ADD_FAILURE() << "asked";
        // Answers yes, so that a question asked by mistake would not also stop the delete and hide
        // its effects from the checks below.
        return true;
    };

    editor.deleteLayout(&annex, false);
    editor.deleteLayout(nullptr, false);

    EXPECT_EQ(layouts.Count(), 2);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(modified, 0);
}

}  // namespace layout_editor_test
