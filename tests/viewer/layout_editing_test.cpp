// The layout controller in setup mode: layouts created from the new-layout dialog (generated, from a template,
// copied from another layout), renamed and deleted with their questions and audit lines; panels added, retyped,
// named, moved and deleted through the layout manager; the layout-name rules; the layout manager's handlers of
// the layout-level settings and the panel kinds; the manager following the selected panel. On two X screens:
// the manager placed over the selected monitor's screen, moved to another monitor when let go over its
// screen, and the layout in edit mode pictured beside it.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/maps/map_panel_ctrl.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_counter.h"
#include "client/viewer/panels/viewer_panel_dewarping.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/strings/string_list.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/common/recording_log_sink.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/viewer/layout_editing_test_support.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using controller_test::ControllerTestMonitor;
using editing_test::EditFakeHistorySettings;
using editing_test::EditFakeManager;
using editing_test::EditFakeNameDialog;
using editing_test::EditFakeNewLayout;

struct EditPanel {
    int type;
    int left;
    int top;
    int width;
    int height;
};

// A layout section with panels at the given places; fixed resolution unless said otherwise.
std::string editSection(const std::string& name, int width, int height, const std::vector<EditPanel>& panels,
                        bool fixed = true)
{
    std::string text = "[" + name + "]\r\nid=" + name + "-id\r\nVersion=2\r\nWidth=" + std::to_string(width) +
                       "\r\nHeight=" + std::to_string(height) + "\r\nFixedResolution=" + (fixed ? "1" : "0") +
                       "\r\nHasTargetMode=1\r\nPanelCount=" + std::to_string(panels.size()) + "\r\n";
    for (size_t i = 0; i < panels.size(); ++i) {
        const std::string key = "Panel." + std::to_string(i + 1) + ".";
        const EditPanel& p = panels[i];
        text += key + "Type=" + std::to_string(p.type) + "\r\n" + key + "Left=" + std::to_string(p.left) + "\r\n" +
                key + "Top=" + std::to_string(p.top) + "\r\n" + key + "Width=" + std::to_string(p.width) + "\r\n" +
                key + "Height=" + std::to_string(p.height) + "\r\n" + key + "Name=Panel" + std::to_string(i + 1) +
                "\r\n" + key + "Id=" + std::to_string(i + 1) + "\r\n";
    }
    return text + "\r\n";
}

// Lobby (800 x 600, fixed): live, timeline, playback controls, event list, button, clock. Side (800 x 642, not
// fixed): live. Source: live, playback, button, never shown.
std::string editLayouts()
{
    return editSection("Lobby", 800, 600,
                       {{1, 0, 0, 200, 150},
                        {28, 0, 400, 800, 150},
                        {8, 300, 0, 200, 150},
                        {3, 500, 200, 200, 150},
                        {20, 0, 200, 150, 100},
                        {19, 200, 200, 150, 100}}) +
           editSection("Side", 800, 642, {{20, 0, 0, 300, 200}}, false) +
           editSection("Source", 1280, 720, {{1, 10, 20, 300, 200}, {2, 320, 20, 300, 200}, {20, 10, 240, 150, 100}});
}

// Keeps the map item editor's requests the controller binds at init.
class EditMapPanels : public MapPanelCtrl {
public:
    void setMapPanelShown(TfoViewerPanel*, bool) override {}
    void panelDeselected(TfoViewerPanel* panel) override { deselected.push_back(panel); }
    void clearViews() override {}
    void reloadMapItems() override {}
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList*) override {}
    bool setMapImage(TfoViewerPanel*, const std::string&, const QByteArray&) override { return false; }
    void setMacroRequests(std::function<QString(const std::string&, const QString&)> macro,
                          std::function<void(const QString&)> removed) override
    {
        ++bindings;
        macroRequest = std::move(macro);
        macroRemoved = std::move(removed);
    }
    std::function<QString(const std::string&, const QString&)> macroRequest;
    std::function<void(const QString&)> macroRemoved;
    int bindings = 0;
    std::vector<TfoViewerPanel*> deselected;
};

// The on-screen-message styles, whose editor does not run: it notes the style it was opened on and does what
// the test scripts as the operator's work in it.
class EditMessageStyles : public OSMCtrl {
public:
    void edit() override
    {
        const bool current = model.current >= 0 && model.current < static_cast<int>(model.items.size());
        editedOn.push_back(current ? model.items[static_cast<size_t>(model.current)].name : std::string());
        if (operatorWork) {
            operatorWork(*this);
        }
    }
    std::function<void(EditMessageStyles&)> operatorWork;
    std::vector<std::string> editedOn;
};

// The OSD styles, whose editor does not run, as above.
class EditOsdStyles : public ryx::osd::StyleCtrl {
public:
    void edit() override
    {
        const bool current = styles.current >= 0 && styles.current < static_cast<int>(styles.items.size());
        editedOn.push_back(current ? styles.items[static_cast<size_t>(styles.current)].id : 0);
        if (operatorWork) {
            operatorWork(*this);
        }
    }
    std::function<void(EditOsdStyles&)> operatorWork;
    std::vector<int32_t> editedOn;
};

class LayoutEditingTest : public ::testing::Test, protected layouts_test::WithApp {
protected:
    LayoutEditingTest()
    {
        controller.hooks().userName = "u";
        auto managerForm = std::make_unique<EditFakeManager>();
        manager = managerForm.get();
        controller.hooks().layoutManager = std::move(managerForm);
        auto newLayoutForm = std::make_unique<EditFakeNewLayout>();
        newLayout = newLayoutForm.get();
        controller.hooks().newLayoutDialog = std::move(newLayoutForm);
        auto nameForm = std::make_unique<EditFakeNameDialog>();
        names = nameForm.get();
        controller.hooks().nameDialog = std::move(nameForm);
        auto historyForm = std::make_unique<EditFakeHistorySettings>();
        history = historyForm.get();
        controller.hooks().eventHistorySettings = std::move(historyForm);
        controller.hooks().monitors.push_back(&m1);
        controller.hooks().monitors.push_back(&m2);
        m1.selected = true;
        controller.hooks().showWarning = [this](const QString& text) { warnings.push_back(text.toStdString()); };
        controller.hooks().askQuestion = [this](const QString& text) {
            questions.push_back(text.toStdString());
            return answer;
        };
        controller.hooks().clientResolutions = {{800, 600}, {1280, 720}, {1920, 1080}};
        controller.hooks().timelinePanelEnabled = true;
        auto mapForm = std::make_unique<EditMapPanels>();
        maps = mapForm.get();
        controller.hooks().mapPanelCtrl = std::move(mapForm);
        auto messageStyles = std::make_unique<EditMessageStyles>();
        osm = messageStyles.get();
        controller.hooks().osmCtrl = std::move(messageStyles);
        auto osdForm = std::make_unique<EditOsdStyles>();
        osd = osdForm.get();
        controller.hooks().osdStyleCtrl = std::move(osdForm);
        controller.init();
        controller.layoutsStore().setText(editLayouts());
        controller.setEditMode(true);
        // The manager is open: panels that do not select themselves (buttons) may be selected.
        controller.hooks().layoutManagerMode = true;
        controller.placement().showLayout(layout("Lobby"), &m1, false, true);
        m1.window()->resize(900, 700);
        m1.window()->show();
        capture->clear();
    }
    ~LayoutEditingTest() override
    {
        // As the owner does at shutdown: the manager's window leaves the monitor window it was shown in.
        controller.editor().clearViewCallbacks();
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
        for (const int kind : {1, 2}) {
            ConfigCtrlRegistry::instance().clear(kind);
        }
    }

    TLayout* layout(const std::string& name) { return controller.hooks().layouts.findByName(name); }
    TfoViewerPanel* panel(int number) { return layout("Lobby")->panels.findByNumber(number); }
    void select(TfoViewerPanel* chosen)
    {
        chosen->setSelected(true);
        layout("Lobby")->setSelectedPanel(chosen);
    }
    // The audit lines of setup mode (showing a layout writes live-mode lines of its own).
    std::vector<std::string> setupLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : auditLines()) {
            if (line.find(";Setup;") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    std::vector<std::string> auditLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    vexor::test::ScopedLogCapture capture;
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout controller{playbacks};
    std::vector<ControllerTestMonitor*> all;
    ControllerTestMonitor m1{all, "M1", ILayoutMonitorView::kLocalScreen, true};
    ControllerTestMonitor m2{all, "M2", ILayoutMonitorView::kLocalScreen};
    EditFakeManager* manager = nullptr;  // Owned by the controller.
    EditFakeNewLayout* newLayout = nullptr;
    EditFakeNameDialog* names = nullptr;
    EditFakeHistorySettings* history = nullptr;
    EditMapPanels* maps = nullptr;
    EditMessageStyles* osm = nullptr;
    EditOsdStyles* osd = nullptr;
    std::vector<std::string> warnings;
    std::vector<std::string> questions;
    bool answer = false;
};

}  // namespace

// Typed place and size are limited to the layout, position first: x 750 with width 100 in an 800-wide layout
// ends at 700; width 900 ends at 0 with width 800; heights in a layout without fixed resolution count 42 less.
// (A button panel: its own minimum, 80 x 60, lets these sizes through.)
// A panel that loses the selection is no longer the one the map editor works on.
TEST_F(LayoutEditingTest, ADeselectedPanelLeavesTheMapEditor)
{
    TfoViewerPanel* first = panel(1);
    TfoViewerPanel* second = panel(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    select(first);
    maps->deselected.clear();
    select(second);
    EXPECT_EQ(maps->deselected, std::vector<TfoViewerPanel*>{first});
}

// The server list's merged devices are what the manager's location and camera lists and the event-history
// dialog offer; a rebuilt merged list replaces them.
TEST_F(LayoutEditingTest, TheServersDevicesReachTheManagerAndTheEventHistoryDialog)
{
    EXPECT_EQ(manager->devices, nullptr);
    vms_common::kova_core_client::TKovaServerList servers(true);
    controller.setServer(&servers);
    ASSERT_NE(servers.MergedDevices(), nullptr);
    EXPECT_EQ(manager->devices, servers.MergedDevices());
    EXPECT_EQ(history->devices, servers.MergedDevices());
    vms_common::kova_core_client::TDeviceSettingsList rebuilt{true, true};
    controller.setDeviceList(&rebuilt);
    EXPECT_EQ(manager->devices, &rebuilt);
    EXPECT_EQ(history->devices, &rebuilt);
    controller.setDeviceList(nullptr);
    EXPECT_EQ(manager->devices, nullptr);
    controller.hooks().servers = nullptr;
}

TEST_F(LayoutEditingTest, TypedGeometryIsLimitedToTheLayout)
{
    struct Case {
        const char* layoutName;
        QPoint typedPosition;
        QSize typedSize;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {"Lobby", {750, 10}, {100, 100}, {700, 10, 100, 100}},   {"Lobby", {750, 10}, {900, 100}, {0, 10, 800, 100}},
        {"Lobby", {100, 550}, {200, 100}, {100, 500, 200, 100}}, {"Lobby", {-20, 0}, {200, 700}, {0, 0, 200, 600}},
        {"Lobby", {10, 20}, {90, 70}, {10, 20, 90, 70}},         {"Side", {0, 550}, {100, 100}, {0, 500, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutName + std::string(" ") + std::to_string(c.typedPosition.x()) + "," +
                     std::to_string(c.typedPosition.y()));
        controller.placement().showLayout(layout(c.layoutName), &m1, false, true);
        TfoViewerPanel* chosen =
            layout(c.layoutName)->panels.findByNumber(c.layoutName == std::string("Lobby") ? 5 : 1);
        chosen->setSelected(true);
        layout(c.layoutName)->setSelectedPanel(chosen);
        layout(c.layoutName)->templates().registerPanelConfig(chosen);
        manager->position = c.typedPosition;
        manager->size = c.typedSize;
        manager->onPanelGeometryChanged();
        EXPECT_EQ(chosen->geometry(), c.expected);
        // Written back into the manager and the panel's record.
        EXPECT_EQ(manager->position, c.expected.topLeft());
        EXPECT_EQ(manager->size, c.expected.size());
        QBaseConfigCtrl* records = ConfigCtrlRegistry::instance().controller(2);
        EXPECT_EQ(records->data(chosen->getTagText(), "Left", false).toInt(), c.expected.left());
        EXPECT_EQ(records->data(chosen->getTagText(), "Width", false).toInt(), c.expected.width());
        EXPECT_TRUE(controller.hooks().layoutsChanged);
    }
}

// The question names the macros that use the layout and a multi-layout holding it; No keeps everything.
TEST_F(LayoutEditingTest, TheDeleteQuestionNamesTheMacrosAndNoKeepsTheLayout)
{
    struct Case {
        std::vector<std::string> macros;
        bool inMultiLayout;
        std::string question;
    };
    const std::vector<Case> cases = {
        {{"M1"},
         false,
         std::string("This layout is in use by the following macro:") + " \n" + "'M1'" +
             "Are you sure you want to delete this layout?"},
        {{"Alarm1", "Alarm2"},
         true,
         "This layout is in use by the following macros: \n'Alarm1, Alarm2'Layout is assigned to a multiLayout! "
         "\nAre you sure you want to delete this layout?"},
        {{}, false, "Are you sure you want to delete this layout?"},
    };
    for (const Case& c : cases) {
        questions.clear();
        controller.hooks().macrosUsingLayout = [&c](const std::string& name) {
            EXPECT_EQ(name, "Lobby");
            kova::StringList list;
            for (const std::string& macro : c.macros) {
                list.add(macro);
            }
            return list;
        };
        controller.hooks().isLayoutInMultiLayout = [&c](const std::string&) { return c.inMultiLayout; };
        answer = false;
        manager->onDeleteLayout(false);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], c.question);
        EXPECT_NE(layout("Lobby"), nullptr);
        EXPECT_EQ(m1.layout(), layout("Lobby"));
    }
    EXPECT_TRUE(auditLines().empty());
}

// A silent delete asks nothing and still writes its audit line; the layout, its record and its model record go.
TEST_F(LayoutEditingTest, ASilentDeleteAsksNothingAndAudits)
{
    std::vector<std::string> deleted;
    controller.hooks().onLayoutDeleted = [&deleted](const std::string& name) { deleted.push_back(name); };
    std::vector<QString> macros;
    controller.hooks().onButtonMacroRemoved = [&macros](const QString& uid) { macros.push_back(uid); };
    qobject_cast<TfoViewerPanelButton*>(panel(5))->setMacroUid("macro-7");
    controller.editor().deleteLayout(layout("Lobby"), true);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(layout("Lobby"), nullptr);
    // The model's neighbour, now selected, is shown instead.
    EXPECT_EQ(m1.layout(), layout("Side"));
    EXPECT_EQ(deleted, std::vector<std::string>{"Lobby"});
    EXPECT_EQ(macros, std::vector<QString>{"macro-7"});
    EXPECT_EQ(controller.hooks().layoutModel.indexOfName("Lobby"), -1);
    EXPECT_EQ(setupLines(), std::vector<std::string>{"u;DeletedLayout;Operator;Setup;LayoutName=Lobby"});
    EXPECT_TRUE(controller.hooks().layoutsChanged);
}

// Created, renamed and deleted: the three audit lines exactly; the rename dialog refuses an empty name and a
// name that differs from another layout's only in case, each with its reason.
TEST_F(LayoutEditingTest, CreatedRenamedAndDeletedWithTheirAuditLines)
{
    newLayout->name = "New One";
    newLayout->tag = m2.tag();
    // The operator moves the resolution slider from the monitor's resolution to the second entry.
    newLayout->run = [this] {
        newLayout->resolution = 1;
        return true;
    };
    manager->onNewLayout();
    TLayout* made = layout("New One");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m2.layout(), made);
    EXPECT_EQ(made->width, 1280);
    EXPECT_EQ(made->height, 720);
    EXPECT_TRUE(made->fixedResolution);
    ASSERT_NE(controller.hooks().layoutModel.findByName("New One"), nullptr);
    EXPECT_EQ(controller.hooks().layoutModel.findByName("New One")->resolutionIndex, 1);
    QBaseConfigCtrl* records = ConfigCtrlRegistry::instance().controller(1);
    EXPECT_EQ(records->data(made->getTagText(), "Name", false).toString(), QStringLiteral("New One"));
    EXPECT_EQ(records->data(made->getTagText(), "ResolutionIndex", false).toInt(), 1);

    std::vector<std::pair<std::string, std::string>> renamed;
    controller.hooks().onLayoutRenamed = [&renamed](const std::string& from, const std::string& to) {
        renamed.emplace_back(from, to);
    };
    manager->layoutName = "New One";
    std::vector<std::pair<bool, std::string>> checks;
    names->run = [&] {
        for (const std::string& typed : {std::string(), std::string("lobby"), std::string("Renamed")}) {
            std::string message;
            const bool ok = names->onCheckName(typed, message);
            checks.emplace_back(ok, message);
        }
        names->typed = "Renamed";
        return true;
    };
    manager->onEditLayout();
    EXPECT_EQ(names->label, "Edit layout");
    EXPECT_EQ(names->shownName, "New One");
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0], std::make_pair(false, std::string("Layout name can't be empty: type a name")));
    EXPECT_EQ(checks[1], std::make_pair(false, std::string("Layout name \"lobby\" already exists: choose another")));
    EXPECT_EQ(checks[2], std::make_pair(true, std::string()));
    // The case-only duplicate disabled the open dialog's accept button.
    ASSERT_FALSE(names->validity.empty());
    EXPECT_FALSE(names->validity[0]);
    EXPECT_EQ(layout("New One"), nullptr);
    ASSERT_NE(layout("Renamed"), nullptr);
    EXPECT_EQ(renamed, (std::vector<std::pair<std::string, std::string>>{{"New One", "Renamed"}}));
    EXPECT_EQ(controller.hooks().layoutModel.getSelectedLayout()->name, "Renamed");
    EXPECT_EQ(records->data(made->getTagText(), "Name", false).toString(), QStringLiteral("Renamed"));

    answer = true;
    controller.editor().deleteLayout(layout("Renamed"), false);
    EXPECT_EQ(layout("Renamed"), nullptr);
    EXPECT_EQ(setupLines(), (std::vector<std::string>{
                                "u;CreatedLayout;Operator;Setup;LayoutName=New One",
                                "u;ChangedLayoutName;Operator;Setup;OldLayoutName=New One;NewLayoutName=Renamed",
                                "u;DeletedLayout;Operator;Setup;LayoutName=Renamed"}));
}

// A cancelled dialog creates nothing; a generated grid has its cells; template 31 copies a layout never
// loaded, panel for panel; a name no layout has, or none, leaves the new layout empty.
TEST_F(LayoutEditingTest, NewLayoutsFromTheDialogsChoices)
{
    newLayout->name = "Cancelled";
    newLayout->run = [] { return false; };
    manager->onNewLayout();
    EXPECT_EQ(layout("Cancelled"), nullptr);
    EXPECT_TRUE(auditLines().empty());

    newLayout->run = [] { return true; };
    newLayout->name = "Grid";
    newLayout->generate = true;
    newLayout->columns = 3;
    newLayout->rows = 2;
    manager->onNewLayout();
    ASSERT_NE(layout("Grid"), nullptr);
    EXPECT_EQ(layout("Grid")->panels.Count(), 6);

    ASSERT_FALSE(layout("Source")->panelsLoaded);
    newLayout->generate = false;
    newLayout->fromTemplate = true;
    newLayout->templateNumber = 31;
    struct Case {
        std::string name;
        std::string source;
        int panels;
    };
    for (const Case& c : {Case{"Copy", "Source", 3}, Case{"Unknown copy", "No such layout", 0},
                          Case{"Empty copy", "", 0}, Case{"Case copy", "source", 0}}) {
        newLayout->name = c.name;
        newLayout->templateLayout = c.source;
        manager->onNewLayout();
        ASSERT_NE(layout(c.name), nullptr) << c.name;
        EXPECT_EQ(layout(c.name)->panels.Count(), c.panels) << c.name;
    }
    TLayout* copy = layout("Copy");
    TLayout* source = layout("Source");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->panels[static_cast<size_t>(i)]->getPanelType(),
                  source->panels[static_cast<size_t>(i)]->getPanelType());
        EXPECT_EQ(copy->panels[static_cast<size_t>(i)]->geometry(), source->panels[static_cast<size_t>(i)]->geometry());
        EXPECT_NE(copy->panels[static_cast<size_t>(i)]->getTagText(),
                  source->panels[static_cast<size_t>(i)]->getTagText());
    }
    EXPECT_EQ(source->panels[1]->geometry(), QRect(320, 20, 300, 200));
}

// A new layout takes the grid size, the grid switch and the target mode the layout manager shows; layouts
// read from the stored text keep their own.
TEST_F(LayoutEditingTest, ANewLayoutTakesTheManagersGridAndTargetSettings)
{
    const int storedGrid = layout("Lobby")->gridSize;
    const bool storedSnap = layout("Lobby")->snapToGrid;
    const bool storedTarget = layout("Lobby")->hasTargetMode;
    manager->gridSize = 70;
    manager->showGrid = !storedSnap;
    manager->targetMode = !storedTarget;
    ASSERT_NE(manager->gridSize, storedGrid);
    newLayout->run = [] { return true; };
    newLayout->name = "Fresh";
    manager->onNewLayout();
    TLayout* fresh = layout("Fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->gridSize, 70);
    EXPECT_EQ(fresh->snapToGrid, !storedSnap);
    EXPECT_EQ(fresh->hasTargetMode, !storedTarget);
    EXPECT_EQ(fresh->version, 2);

    // Read again from the stored text, Lobby is as it was stored, whatever the manager shows.
    controller.layoutsStore().setText(editLayouts());
    ASSERT_NE(layout("Lobby"), nullptr);
    EXPECT_EQ(layout("Lobby")->gridSize, storedGrid);
    EXPECT_EQ(layout("Lobby")->snapToGrid, storedSnap);
    EXPECT_EQ(layout("Lobby")->hasTargetMode, storedTarget);
}

// A case-only duplicate disables the new-layout dialog's accept button; a new name is passed to the owner.
TEST_F(LayoutEditingTest, ACaseOnlyDuplicateDisablesAccept)
{
    std::vector<std::string> accepted;
    controller.hooks().onLayoutNameAccepted = [&accepted](const std::string& name) { accepted.push_back(name); };
    newLayout->run = [&] {
        newLayout->onCheckName("LOBBY");
        newLayout->onCheckName("Yard");
        newLayout->onCheckName("");
        return false;
    };
    manager->onNewLayout();
    EXPECT_EQ(newLayout->validity, (std::vector<bool>{false, false}));
    EXPECT_EQ(accepted, std::vector<std::string>{"Yard"});
    EXPECT_TRUE(controller.editor().checkLayoutName("Yard"));
    EXPECT_FALSE(controller.editor().checkLayoutName("side"));
    std::string error;
    EXPECT_FALSE(controller.editor().validateLayoutName("", error));
    EXPECT_EQ(error, "Layout name can't be empty: type a name");
}

// The user server's answer to a name reaches the name form that is open: the new-layout dialog while it is
// shown, else the rename dialog; with neither open it reaches none.
TEST_F(LayoutEditingTest, TheUserServersAnswerReachesTheOpenNameForm)
{
    newLayout->run = [&] {
        controller.editor().setNameDialogAccept(false);
        controller.editor().setNameDialogAccept(true);
        return false;
    };
    manager->onNewLayout();
    EXPECT_EQ(newLayout->validity, (std::vector<bool>{false, true}));
    names->run = [&] {
        controller.editor().setNameDialogAccept(false);
        return false;
    };
    names->execute();
    EXPECT_EQ(names->validity, std::vector<bool>{false});
    controller.editor().setNameDialogAccept(false);
    EXPECT_EQ(newLayout->validity.size(), 2u);
    EXPECT_EQ(names->validity.size(), 1u);
}

// A second timeline panel is refused with the exact text and the panel stays live; the live-and-playback
// controls exclude the playback controls, the live controls do not.
TEST_F(LayoutEditingTest, PanelKindsALayoutHoldsOnceAreRefusedTwice)
{
    struct Case {
        int wanted;
        bool refused;
    };
    for (const Case& c : {Case{28, true}, Case{9, true}, Case{3, true}, Case{7, false}}) {
        SCOPED_TRACE(c.wanted);
        warnings.clear();
        TfoViewerPanel* live = nullptr;
        for (TfoViewerPanel* candidate : layout("Lobby")->panels) {
            if (candidate->getPanelType() == 1) {
                live = candidate;
            }
        }
        ASSERT_NE(live, nullptr);
        const QRect old = live->geometry();
        select(live);
        manager->panelType = c.wanted;
        manager->onPanelTypeChanged();
        if (c.refused) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0],
                      "A panel of this type already exists. \nIt is not possible to have two panels of this type.");
            EXPECT_EQ(live->getPanelType(), 1);
            EXPECT_EQ(manager->panelType, 1);
        } else {
            EXPECT_TRUE(warnings.empty());
            TfoViewerPanel* made = layout("Lobby")->selectedPanel;
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->getPanelType(), 7);
            // The old place; the old size or more where the new kind needs more (its form's own minimum).
            EXPECT_EQ(made->pos(), old.topLeft());
            EXPECT_EQ(made->width(), std::max(old.width(), made->positioning.minimumSize.width()));
            EXPECT_GE(made->height(), std::max(old.height(), made->positioning.minimumSize.height()));
            EXPECT_EQ(made->name, "Panel1");
            EXPECT_EQ(made->id, 1);
            EXPECT_EQ(manager->panelType, 7);
        }
    }
}

// The Delete key asks first and deletes only after Yes; the panel's record goes with it.
TEST_F(LayoutEditingTest, TheDeleteKeyDeletesOnlyAfterYes)
{
    TfoViewerPanel* clock = panel(6);
    select(clock);
    layout("Lobby")->templates().registerPanelConfig(clock);
    const QString uid = clock->getTagText();
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    answer = false;
    EXPECT_TRUE(controller.forwardInputEvent(&remove));
    ASSERT_EQ(questions, std::vector<std::string>{"Are you sure you want to delete this panel?"});
    EXPECT_EQ(panel(6), clock);
    answer = true;
    EXPECT_TRUE(controller.forwardInputEvent(&remove));
    EXPECT_EQ(panel(6), nullptr);
    EXPECT_EQ(layout("Lobby")->panels.Count(), 5);
    EXPECT_EQ(layout("Lobby")->selectedPanel, nullptr);
    EXPECT_FALSE(ConfigCtrlRegistry::instance().controller(2)->data(uid, "Left", false).isValid());
    EXPECT_EQ(manager->panelType, 0);
    EXPECT_FALSE(manager->panelControls);
    EXPECT_TRUE(controller.hooks().layoutsChanged);
}

// The button alignment list's rows 0, 1, 2 give alignments 0, 2, 1, and back.
TEST_F(LayoutEditingTest, ButtonAlignmentRowsMapToAlignments)
{
    auto* button = qobject_cast<TfoViewerPanelButton*>(panel(5));
    ASSERT_NE(button, nullptr);
    select(button);
    for (const auto& [row, alignment] : std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {0, 0}, {7, 0}}) {
        manager->alignmentRow = row;
        manager->onButtonAlignmentChanged();
        EXPECT_EQ(button->alignment, alignment) << row;
    }
    for (const auto& [alignment, row] : std::vector<std::pair<int, int>>{{2, 1}, {1, 2}, {0, 0}}) {
        button->setAlignment(alignment);
        controller.editor().loadPanelIntoManager(button);
        EXPECT_EQ(manager->alignmentRow, row) << alignment;
    }
}

// A new panel: of the selected panel's kind when a layout may hold several (a clock), else a live one (for an
// event list); a live panel shows the manager's device, a target panel none, a button its name.
TEST_F(LayoutEditingTest, NewPanelsTakeTheirKindAndDefaults)
{
    manager->serverId = 12;
    manager->deviceId = 7;
    struct Case {
        int selectedNumber;
        int madeType;
    };
    for (const Case& c : {Case{4, 1}, Case{6, 19}}) {
        select(panel(c.selectedNumber));
        const int before = layout("Lobby")->panels.Count();
        manager->onNewPanel();
        ASSERT_EQ(layout("Lobby")->panels.Count(), before + 1);
        TfoViewerPanel* made = layout("Lobby")->panels[static_cast<size_t>(before)];
        EXPECT_EQ(made->getPanelType(), c.madeType);
        EXPECT_TRUE(made->selected);
        // Loaded into the manager.
        EXPECT_EQ(manager->panelType, c.madeType);
        EXPECT_EQ(manager->position, made->pos());
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(made)) {
            EXPECT_EQ(video->serverId, 12u);
            EXPECT_EQ(video->deviceId, 7);
        }
    }
    auto* target = qobject_cast<TfoViewerPanelVideo*>(controller.editor().createPanel(4));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->deviceId, 0);
    auto* button = qobject_cast<TfoViewerPanelButton*>(controller.editor().createPanel(20));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->caption, button->name);
    EXPECT_FALSE(button->name.empty());
}

// The layout-level settings go to the active layout and its model record; without an active layout every
// control is inert.
TEST_F(LayoutEditingTest, LayoutSettingsReachTheLayoutAndItsRecord)
{
    controller.hooks().layoutModel.selectByName("Lobby");
    manager->gridSize = 30;
    manager->onGridSizeChanged();
    manager->showGrid = true;
    manager->onShowGridChanged();
    manager->targetMode = false;
    manager->onTargetModeChanged();
    manager->resolutionIndex = 2;
    manager->onResolutionChanged();
    manager->fullResolution = false;
    manager->onFullResolutionChanged();
    TLayout* lobby = layout("Lobby");
    EXPECT_EQ(lobby->gridSize, 30);
    EXPECT_TRUE(lobby->snapToGrid);
    EXPECT_FALSE(lobby->hasTargetMode);
    EXPECT_EQ(lobby->width, 1920);
    EXPECT_EQ(lobby->height, 1080);
    EXPECT_FALSE(lobby->fixedResolution);
    const LayoutInfo* record = controller.hooks().layoutModel.getSelectedLayout();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->gridSize, 30);
    EXPECT_TRUE(record->snapToGrid);
    EXPECT_FALSE(record->hasTargetMode);
    EXPECT_EQ(record->resolutionIndex, 2);
    EXPECT_FALSE(record->fixedResolution);
    EXPECT_EQ(manager->resolutionMaximum, 2);
    EXPECT_EQ(newLayout->resolutionMaximum, 2);
    // What init gave the manager: the panel kinds of the client options; hidden until edit mode opens it.
    EXPECT_EQ(manager->offered, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_FALSE(manager->widget()->isVisible());

    controller.placement().clearAllMonitors();
    controller.hooks().layoutsChanged = false;
    manager->gridSize = 50;
    manager->onGridSizeChanged();
    select(panel(1));
    manager->onNewPanel();
    manager->onDeletePanel();
    EXPECT_EQ(lobby->gridSize, 30);
    EXPECT_EQ(lobby->panels.Count(), 6);
    EXPECT_FALSE(controller.hooks().layoutsChanged);
}

// While the manager is open, a selected panel is loaded into it and a deselected one leaves it empty.
TEST_F(LayoutEditingTest, TheManagerFollowsThePanelSelection)
{
    controller.panelSelected(panel(3));
    EXPECT_EQ(manager->position, QPoint(300, 0));
    EXPECT_EQ(manager->size, QSize(200, 150));
    EXPECT_EQ(manager->panelType, 8);
    EXPECT_EQ(manager->panelName, "Panel3");
    EXPECT_TRUE(manager->panelControls);
    controller.panelDeselected(panel(3));
    EXPECT_EQ(manager->panelType, 0);
    EXPECT_FALSE(manager->panelControls);
    controller.hooks().layoutManagerMode = false;
    controller.panelSelected(panel(1));
    EXPECT_EQ(manager->panelType, 0);
}

// A panel moved or resized on screen (here by the keyboard, as a drag does through the same hook) writes its
// new place into the layout manager and into its record, and marks the layouts changed.
TEST_F(LayoutEditingTest, APanelMovedOnScreenReachesTheManagerAndItsRecord)
{
    TfoViewerPanel* chosen = panel(1);
    select(chosen);
    layout("Lobby")->templates().registerPanelConfig(chosen);
    controller.panelSelected(chosen);
    controller.hooks().layoutsChanged = false;
    const QRect before = chosen->geometry();
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(static_cast<int>(modifier));
        const QRect was = chosen->geometry();
        QTest::keyClick(chosen, Qt::Key_Right, modifier);
        QTest::keyClick(chosen, Qt::Key_Down, modifier);
        EXPECT_NE(chosen->geometry(), was);
        EXPECT_EQ(manager->position, chosen->pos());
        EXPECT_EQ(manager->size, chosen->size());
        QBaseConfigCtrl* records = ConfigCtrlRegistry::instance().controller(2);
        EXPECT_EQ(records->data(chosen->getTagText(), "Left", false).toInt(), chosen->x());
        EXPECT_EQ(records->data(chosen->getTagText(), "Top", false).toInt(), chosen->y());
        EXPECT_EQ(records->data(chosen->getTagText(), "Width", false).toInt(), chosen->width());
        EXPECT_EQ(records->data(chosen->getTagText(), "Height", false).toInt(), chosen->height());
    }
    EXPECT_NE(chosen->geometry(), before);
    EXPECT_TRUE(controller.hooks().layoutsChanged);
}

// The map item editor's macro request, bound once at init: only in setup mode is the owner asked, for the macro
// "<layout>.<item key>"; otherwise the item keeps its uid. A macro its item let go reaches the owner.
TEST_F(LayoutEditingTest, TheMapItemMacroRequestAsksTheOwnerOnlyInSetupMode)
{
    ASSERT_EQ(maps->bindings, 1);
    ASSERT_TRUE(maps->macroRequest);
    std::vector<std::string> asked;
    controller.hooks().editMapItemMacro = [&asked](const std::string& key, const QString& current) {
        asked.push_back(key + " " + current.toStdString());
        return QStringLiteral("{new}");
    };
    auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    struct Case {
        bool setupMode;
        bool panelSelected;
        const char* itemKey;
        const char* expectedUid;
        const char* expectedAsk;  // Empty: the owner is not asked.
    };
    const std::vector<Case> cases = {
        {false, true, "Door", "{old}", ""},
        {true, true, "Door", "{new}", "Lobby.Door {old}"},
        {true, false, "Door", "{new}", "Lobby.Door {old}"},
        {true, false, "", "{old}", ""},
        {true, true, "", "{new}", "Lobby. {old}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.itemKey) + (c.setupMode ? " setup" : " live") +
                     (c.panelSelected ? " selected" : ""));
        environment.setupMode = c.setupMode;
        if (c.panelSelected) {
            select(panel(1));
        } else {
            layout("Lobby")->selectedPanel = nullptr;
        }
        asked.clear();
        EXPECT_EQ(maps->macroRequest(c.itemKey, QStringLiteral("{old}")).toStdString(), c.expectedUid);
        EXPECT_EQ(asked, std::string(c.expectedAsk).empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{c.expectedAsk});
    }
    // Without a layout on the selected monitor, or without the owner's callback, the uid stays.
    m1.selected = false;
    m2.selected = true;
    asked.clear();
    EXPECT_EQ(maps->macroRequest("Door", QStringLiteral("{old}")), QStringLiteral("{old}"));
    EXPECT_TRUE(asked.empty());
    m2.selected = false;
    m1.selected = true;
    controller.hooks().editMapItemMacro = nullptr;
    EXPECT_EQ(maps->macroRequest("Door", QStringLiteral("{old}")), QStringLiteral("{old}"));
    environment.setupMode = false;

    std::vector<std::string> removed;
    controller.hooks().onButtonMacroRemoved = [&removed](const QString& uid) { removed.push_back(uid.toStdString()); };
    maps->macroRemoved(QStringLiteral("{gone}"));
    EXPECT_EQ(removed, std::vector<std::string>{"{gone}"});
}

// The manager's on-screen-message choice goes to the selected video panel (none when the name is unknown); the
// style editor opens on that choice; a style chosen there with "Apply to Layout" goes to every video panel of the
// last layout, and once the styles were changed the manager's choice goes to the selected panel again.
TEST_F(LayoutEditingTest, OnScreenMessageStylesFromTheManagerAndItsEditor)
{
    OSMModel doors;
    doors.name = "Doors";
    doors.id = "osm-doors";
    OSMModel night;
    night.name = "Night";
    night.id = "osm-night";
    osm->model.items = {doors, night};
    osm->model.current = 0;
    osm->modified = false;
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel(1));
    ASSERT_NE(video, nullptr);
    select(video);
    controller.hooks().layoutsChanged = false;

    manager->osm = "Night";
    manager->onOsmChanged();
    ASSERT_TRUE(video->osmConfig.has_value());
    EXPECT_EQ(video->osmConfig->name, "Night");
    EXPECT_EQ(video->osmId, "osm-night");
    EXPECT_TRUE(controller.hooks().layoutsChanged);
    // The panel holds the style's id: the styles shown again (as when the server sends them) keep it.
    controller.displayStyles().updateMonitorLayouts();
    ASSERT_TRUE(video->osmConfig.has_value());
    EXPECT_EQ(video->osmConfig->name, "Night");
    manager->osm = "Gone";
    manager->onOsmChanged();
    EXPECT_FALSE(video->osmConfig.has_value());
    EXPECT_EQ(video->osmId, "");

    // "Apply to Layout" on "Doors", nothing changed: every video panel of the layout shows it, unmarked.
    osm->model.items[0].enabled = false;
    controller.hooks().layoutsChanged = false;
    manager->osm = "Night";
    osm->operatorWork = [](EditMessageStyles& styles) { styles.applyToLayout(0); };
    manager->onEditOsm();
    EXPECT_EQ(osm->editedOn, std::vector<std::string>{"Night"});
    EXPECT_EQ(osm->model.items[static_cast<size_t>(osm->model.current)].name, "Night");
    EXPECT_TRUE(osm->appliedStyleId.empty());
    for (TfoViewerPanel* each : controller.hooks().lastLayout->panels) {
        if (auto* other = qobject_cast<TfoViewerPanelVideo*>(each)) {
            ASSERT_TRUE(other->osmConfig.has_value());
            EXPECT_EQ(other->osmConfig->name, "Doors");
            EXPECT_FALSE(other->osmConfig->enabled);
        }
    }
    EXPECT_FALSE(controller.hooks().layoutsChanged);
    // The styles were changed in the editor: the selected panel takes the manager's choice again, marked.
    osm->operatorWork = [](EditMessageStyles& styles) { styles.setStyleName("Night"); };
    manager->onEditOsm();
    EXPECT_TRUE(osm->modified);
    EXPECT_EQ(video->osmConfig->name, "Night");
    EXPECT_TRUE(controller.hooks().layoutsChanged);
}

// The button panel's rows: type, caption and sub-caption, font with colour, colour alone, and its macro (the owner
// asked for "<layout chosen in the manager>.<panel name>"); each marks the layouts changed. The setup-menus box
// reaches the owner. With the clock selected instead, the button rows change nothing.
TEST_F(LayoutEditingTest, TheButtonRowsReachTheSelectedButton)
{
    auto* button = qobject_cast<TfoViewerPanelButton*>(panel(5));
    ASSERT_NE(button, nullptr);
    select(button);
    struct Row {
        const char* name;
        std::function<void()> act;
        std::function<bool()> reached;
    };
    const QColor red(0xc0, 0x10, 0x10);
    const std::vector<Row> rows = {
        {"type",
         [&] {
             manager->buttonType = 2;
             manager->onButtonTypeChanged();
         },
         [&] { return button->buttonType == 2; }},
        {"caption",
         [&] {
             manager->caption = "Gate";
             manager->subCaption = QStringLiteral("North");
             manager->onButtonCaptionChanged();
         },
         [&] { return button->caption == "Gate" && button->subCaption == QStringLiteral("North"); }},
        {"font",
         [&] {
             manager->font = QFont(QStringLiteral("DejaVu Sans"), 17);
             manager->colour = red;
             manager->onButtonFontChanged();
         },
         [&] { return button->font.pointSize() == 17 && button->fontColor == red; }},
        {"colour",
         [&] {
             manager->colour = QColor(0x10, 0xc0, 0x10);
             manager->onButtonColourChanged();
         },
         [&] { return button->fontColor == QColor(0x10, 0xc0, 0x10); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller.hooks().layoutsChanged = false;
        row.act();
        EXPECT_TRUE(row.reached());
        EXPECT_TRUE(controller.hooks().layoutsChanged);
    }

    std::vector<std::string> asked;
    controller.hooks().editButtonMacro = [&asked](const std::string& key, const QString& current) {
        asked.push_back(key + " " + current.toStdString());
        return QStringLiteral("{gate}");
    };
    manager->layoutName = "Lobby";
    manager->onEditMacro();
    EXPECT_EQ(asked, std::vector<std::string>{"Lobby.Panel5 "});
    EXPECT_EQ(button->macroUid, QStringLiteral("{gate}"));

    std::vector<bool> tabs;
    controller.hooks().onSetupTabsVisible = [&tabs](bool visible) { tabs.push_back(visible); };
    manager->setupMenus = true;
    manager->onSetupMenusToggled();
    manager->setupMenus = false;
    manager->onSetupMenusToggled();
    EXPECT_EQ(tabs, (std::vector<bool>{true, false}));

    // Another kind selected: the button keeps what it has, nothing is marked.
    select(panel(6));
    controller.hooks().layoutsChanged = false;
    manager->buttonType = 0;
    manager->onButtonTypeChanged();
    manager->caption = "Other";
    manager->onButtonCaptionChanged();
    EXPECT_EQ(button->buttonType, 2);
    EXPECT_EQ(button->caption, "Gate");
    EXPECT_FALSE(controller.hooks().layoutsChanged);
}

// The OSD style rows: the manager's choice goes to the selected video panel (an unknown id changes nothing); the
// style editor opens on the manager's choice, a style it changed goes to every video panel of the last layout,
// and a style chosen there goes to the selected panel.
TEST_F(LayoutEditingTest, OsdStylesFromTheManagerAndItsEditor)
{
    vms_common::kova_core_client::osd::Style plain;
    plain.id = 1;
    plain.name = "Default";
    vms_common::kova_core_client::osd::Style night;
    night.id = 3;
    night.name = "Night";
    night.fontSize = 20;
    osd->styles.items = {plain, night};
    osd->styles.current = 0;
    osd->modified = false;
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel(1));
    ASSERT_NE(video, nullptr);
    select(video);
    controller.hooks().layoutsChanged = false;

    manager->osdStyle = 3;
    manager->onOsdStyleChanged();
    EXPECT_EQ(video->osdStyleId, 3);
    EXPECT_EQ(video->getOsdStyle().name, "Night");
    EXPECT_TRUE(controller.hooks().layoutsChanged);
    controller.hooks().layoutsChanged = false;
    manager->osdStyle = 9;
    manager->onOsdStyleChanged();
    EXPECT_EQ(video->osdStyleId, 3);
    EXPECT_FALSE(controller.hooks().layoutsChanged);

    // "Apply to Layout" on style 1 in the editor opened on the manager's style 3: the last layout's video panels
    // show it; nothing changed, so nothing is marked.
    manager->osdStyle = 3;
    osd->styles.items[0].fontSize = 31;
    osd->operatorWork = [](EditOsdStyles& styles) { styles.applyStyle(0); };
    manager->onEditOsdStyles();
    EXPECT_EQ(osd->editedOn, std::vector<int32_t>{3});
    EXPECT_EQ(osd->appliedStyleId, 0);
    EXPECT_EQ(video->getOsdStyle().fontSize, 31);
    EXPECT_FALSE(controller.hooks().layoutsChanged);
    // A style changed in the editor: the manager's style goes to the selected panel.
    osd->operatorWork = [](EditOsdStyles& styles) { styles.setFontSize(12); };
    manager->onEditOsdStyles();
    EXPECT_EQ(video->getOsdStyle().name, "Night");
    EXPECT_EQ(video->getOsdStyle().fontSize, 12);
    EXPECT_EQ(video->osdStyleId, 3);
    EXPECT_TRUE(controller.hooks().layoutsChanged);
}

// The new-layout dialog: the chosen resolution's record is shown (a slider position without one shows nothing
// new); a monitor chosen by name shows its screen's size at that size's place in the list; the dialog's
// full-resolution box is the manager's.
TEST_F(LayoutEditingTest, TheNewLayoutDialogsResolutionRows)
{
    newLayout->resolution = 2;
    newLayout->onResolutionChanged();
    EXPECT_EQ(newLayout->shownResolution, QSize(1920, 1080));
    newLayout->resolution = 7;
    newLayout->onResolutionChanged();
    EXPECT_EQ(newLayout->shownResolution, QSize(1920, 1080));

    newLayout->monitor = "M2";
    newLayout->resolution = 2;
    newLayout->onMonitorActivated();
    const QSize screen = m2.window()->screen()->geometry().size();
    EXPECT_EQ(newLayout->shownResolution, screen);
    if (screen == QSize(800, 600)) {
        EXPECT_EQ(newLayout->resolution, 0);
    }
    newLayout->monitor = "Nowhere";
    newLayout->shownResolution = QSize();
    newLayout->onMonitorActivated();
    EXPECT_EQ(newLayout->shownResolution, QSize());

    ASSERT_TRUE(layout("Lobby")->fixedResolution);
    manager->fullResolution = false;
    newLayout->onFullResolutionChanged();
    EXPECT_FALSE(layout("Lobby")->fixedResolution);
}

// The dewarping panel's type and visualization, and the counter panel's settings, reach the current panel of
// that kind only.
TEST_F(LayoutEditingTest, DewarpingAndCounterSettingsReachTheirPanels)
{
    auto* dewarp = qobject_cast<TfoViewerPanelDewarping*>(controller.editor().createPanel(25));
    ASSERT_NE(dewarp, nullptr);
    select(dewarp);
    controller.hooks().layoutsChanged = false;
    manager->dewarpType = "Panorama";
    manager->onDewarpTypeChanged();
    manager->visualization = true;
    manager->onDewarpVisualizationChanged();
    EXPECT_EQ(dewarp->dewarpType, "Panorama");
    EXPECT_TRUE(dewarp->dewarpVisualization);
    EXPECT_TRUE(controller.hooks().layoutsChanged);

    CounterConfigInfo info;
    info.incrementEventName = "Door open";
    info.refreshRate = 5;
    info.continuous = true;
    // The dewarping panel is current: counter settings change nothing.
    manager->onCounterSettingsChanged(info);
    auto* counter = qobject_cast<TfoViewerPanelCounter*>(controller.editor().createPanel(29));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->getConfigInfo().incrementEventName, "");
    select(counter);
    controller.hooks().layoutsChanged = false;
    manager->onCounterSettingsChanged(info);
    EXPECT_EQ(counter->getConfigInfo().incrementEventName, "Door open");
    EXPECT_EQ(counter->getConfigInfo().refreshRate, 5);
    EXPECT_TRUE(counter->getConfigInfo().continuous);
    EXPECT_TRUE(controller.hooks().layoutsChanged);
    // The counter is current now: dewarping settings leave the dewarping panel as it was.
    manager->dewarpType = "Fisheye";
    manager->onDewarpTypeChanged();
    EXPECT_EQ(dewarp->dewarpType, "Panorama");
}

// After clearViewCallbacks, late signals of the manager and the dialog reach nothing.
TEST_F(LayoutEditingTest, ClearedCallbacksReachNothing)
{
    controller.editor().clearViewCallbacks();
    EXPECT_FALSE(manager->onNewLayout);
    EXPECT_FALSE(manager->onDeleteLayout);
    EXPECT_FALSE(manager->onNewPanel);
    EXPECT_FALSE(manager->onDeletePanel);
    EXPECT_FALSE(manager->onGridSizeChanged);
    EXPECT_FALSE(newLayout->onCheckName);
    EXPECT_FALSE(newLayout->onResolutionChanged);
    EXPECT_TRUE(manager->onPanelTypeChanged);
    EXPECT_FALSE(layout("Lobby")->callbacks().onPlaybackControlsAttach);
}

// ---- On two X screens (run by the xvfb entries of the CMake file: 1920 x 1080 and 1280 x 1024 through
// Xinerama; both heads stand at 0, 0 there, so the screen a window is on is named by its QWindow).

TEST_F(LayoutEditingTest, DISABLED_TheManagerSitsOverTheSelectedScreenAndFollowsTheScreenItIsLetGoOn)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 2) << "needs two screens";
    m1.window()->setStyleSheet(panels_test::styleSheetText());
    m1.window()->setGeometry(screens[0]->geometry());
    m1.window()->show();
    // The second monitor's window stays hidden: on Xvfb its screen lies over the first one.
    m2.window()->winId();
    m2.window()->windowHandle()->setScreen(screens[1]);
    m2.window()->setGeometry(screens[1]->geometry());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m1.window()));
    QWidget* window = manager->widget();
    EXPECT_EQ(window->width(), 400);

    controller.setLayoutManagerMode(true);
    const QRect area = screens[0]->geometry();
    const QPoint expected(area.left() + area.width() / 2 - 400, area.top() + static_cast<int>(area.height() * 0.1));
    if (area == QRect(0, 0, 1920, 1080)) {
        EXPECT_EQ(expected, QPoint(560, 108));
    }
    EXPECT_EQ(window->pos(), expected);
    EXPECT_EQ(window->parentWidget(), m1.window());
    // A tool window of its monitor window, which the window manager keeps above it.
    EXPECT_EQ(window->windowFlags(), Qt::Tool | Qt::FramelessWindowHint);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(manager->screenIndex(), 0);

    // The layout in edit mode with a selected panel, pictured with the manager over it.
    TfoViewerPanel* chosen = panel(1);
    chosen->canSelect = [] { return true; };
    select(chosen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(0);
    QCoreApplication::processEvents();
    const QImage shot = screens[0]->grabWindow(0).toImage();
    layouts_test::saveScreenshot(shot, "layout_editor_with_manager_" + QGuiApplication::platformName().toStdString());
    const QPoint origin = chosen->mapToGlobal(QPoint(0, 0)) - area.topLeft();
    const QColor accent("#c2cd23");
    for (const QPoint& edge : {QPoint(100, 0), QPoint(0, 75), QPoint(199, 75), QPoint(100, 149)}) {
        EXPECT_EQ(layouts_test::pixelAt(shot, origin.x() + edge.x(), origin.y() + edge.y()), accent)
            << edge.x() << "," << edge.y();
    }
    // The manager's own background where it stands.
    EXPECT_EQ(layouts_test::pixelAt(shot, expected.x() - area.left() + 200, expected.y() - area.top() + 300),
              QColor("#3a3a3a"));

    // Let go over its own screen: nothing; over the second screen: it moves to the monitor at index 1.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(window->parentWidget(), m1.window());
    window->windowHandle()->setScreen(screens[1]);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(manager->screenIndex(), 1);
    EXPECT_EQ(window->parentWidget(), m2.window());
    // A tool window of its monitor window, which the window manager keeps above it.
    EXPECT_EQ(window->windowFlags(), Qt::Tool | Qt::FramelessWindowHint);
    EXPECT_TRUE(window->isVisible());
    controller.setLayoutManagerMode(false);
    EXPECT_FALSE(window->isVisible());
}

// A layout made from a device list: one video panel per device in order (a 2 x 2 grid for four) on the
// selected monitor, neither
// audited nor marked changed; reverting reads the layouts again and drops the edits.
TEST_F(LayoutEditingTest, ALayoutFromDevicesAndRevertingTheEdits)
{
    vms_common::kova_core_client::TDeviceSettingsList devices(true, false);
    for (const int id : {7, 8, 9, 10}) {
        auto* device = new vms_common::kova_core_client::TDeviceSettings();
        device->serverId = 12;
        device->id->setValue(id);
        devices.add(device);
    }
    controller.hooks().layoutsChanged = false;
    const size_t before = controller.hooks().layouts.size();
    controller.editor().createLayoutFromDevices(&devices);
    ASSERT_EQ(controller.hooks().layouts.size(), before + 1);
    TLayout* made = m1.layout();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, layout("Lobby"));
    std::vector<int> shown;
    for (TfoViewerPanel* each : made->panels) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(each)) {
            EXPECT_EQ(video->serverId, 12u);
            shown.push_back(video->deviceId);
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{7, 8, 9, 10}));
    EXPECT_TRUE(setupLines().empty());
    EXPECT_FALSE(controller.hooks().layoutsChanged);

    controller.placement().showLayout(layout("Lobby"), &m1, false, true);
    select(panel(6));
    answer = true;
    controller.editor().deletePanel();
    EXPECT_EQ(panel(6), nullptr);
    EXPECT_TRUE(controller.hooks().layoutsChanged);
    controller.editor().revertLayouts(false);
    EXPECT_FALSE(controller.hooks().layoutsChanged);
    ASSERT_NE(layout("Lobby"), nullptr);
    EXPECT_EQ(m1.layout(), layout("Lobby"));
    EXPECT_EQ(layout("Lobby")->getPanelNames().count(), 6);
    EXPECT_EQ(controller.hooks().layouts.size(), before);
}

// A layout made from a device list has the monitor window's shape and its grid covers the whole layout
// (before it was cut to the size a fresh layout's background has); in the player the panels are playback
// panels.
struct DeviceGridCase {
    const char* name;
    int devices;
    int columns;
    int rows;
    bool player;
};

class LayoutFromDevicesGrid : public LayoutEditingTest, public ::testing::WithParamInterface<DeviceGridCase> {};

TEST_P(LayoutFromDevicesGrid, TheGridCoversTheLayoutInTheMonitorsShape)
{
    const DeviceGridCase& c = GetParam();
    vms_common::kova_core_client::TDeviceSettingsList devices(true, false);
    for (int id = 1; id <= c.devices; ++id) {
        auto* device = new vms_common::kova_core_client::TDeviceSettings();
        device->serverId = 1;
        device->id->setValue(id);
        devices.add(device);
    }
    m1.window()->resize(1600, 900);
    auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    const int32_t mode = environment.clientMode;
    environment.clientMode = c.player ? 0 : 1;
    controller.editor().createLayoutFromDevices(&devices);
    environment.clientMode = mode;
    TLayout* made = m1.layout();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width, 1600);
    EXPECT_EQ(made->height, 900);
    ASSERT_EQ(made->panels.Count(), c.columns * c.rows);
    QRect covered;
    for (TfoViewerPanel* panel : made->panels) {
        EXPECT_EQ(panel->getPanelType(), c.player ? 2 : 1);
        covered = covered.united(panel->geometry());
    }
    // Designed for the window (less the task bar's height), shown fitted to the monitor's layout area: the
    // grid covers the whole layout but for at most a pixel a cell at the right and bottom.
    EXPECT_EQ(made->sizing().designSize(), QSize(1600, 900 - 42));
    const QRect area = made->background->rect();
    EXPECT_GE(area.width(), 1500);
    EXPECT_EQ(covered.topLeft(), QPoint(0, 0));
    EXPECT_GE(covered.width(), area.width() - c.columns);
    EXPECT_GE(covered.height(), area.height() - c.rows);
    EXPECT_LE(covered.width(), area.width());
    EXPECT_LE(covered.height(), area.height());
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutFromDevicesGrid,
                         ::testing::Values(DeviceGridCase{"OneCameraInThePlayer", 1, 1, 1, true},
                                           DeviceGridCase{"ThreeCamerasInThePlayer", 3, 2, 2, true},
                                           DeviceGridCase{"FiveLiveCameras", 5, 3, 2, false}),
                         [](const ::testing::TestParamInfo<DeviceGridCase>& info) {
                             return std::string(info.param.name);
                         });

// The panel kinds' settings from the manager reach the current panel of that kind only: a video panel's
// camera and fit mode, an HTML panel's source (one source clears the other) and reload settings, an
// event-history panel's settings through its dialog with the other history panels as link targets.
TEST_F(LayoutEditingTest, PanelSettingsReachTheCurrentPanelOfTheirKind)
{
    auto* live = qobject_cast<TfoViewerPanelVideo*>(panel(1));
    select(live);
    manager->serverId = 13;
    manager->deviceId = 4;
    manager->onDeviceChanged();
    manager->videoFit = 2;
    manager->onVideoFitChanged();
    EXPECT_EQ(live->serverId, 13u);
    EXPECT_EQ(live->deviceId, 4);
    EXPECT_EQ(live->fitToWindow, 2);
    // An HTML setting on a video panel changes nothing.
    manager->url = "http://127.0.0.1/";
    manager->onHtmlUrlChanged();

    auto* html = qobject_cast<TfoViewerPanelHTML*>(controller.editor().createPanel(10));
    ASSERT_NE(html, nullptr);
    manager->onHtmlUrlChanged();
    EXPECT_EQ(html->url(), "http://127.0.0.1/");
    manager->folder = "/srv/pages";
    manager->onHtmlFolderChanged();
    EXPECT_EQ(html->url(), "");
    EXPECT_EQ(html->folder(), "/srv/pages");
    manager->onHtmlUrlChanged();
    EXPECT_EQ(html->folder(), "");
    manager->reload = 0;
    manager->onReloadTimeoutChanged();
    EXPECT_EQ(html->reloadInterval(), 0);
    manager->reload = 30;
    manager->onReloadTimeoutChanged();
    EXPECT_EQ(html->reloadInterval(), 30);
    manager->reloadActive = true;
    manager->onReloadActiveChanged();
    EXPECT_TRUE(html->reloadActive);
    EXPECT_EQ(live->serverId, 13u);

    auto* first = qobject_cast<TfoViewerPanelEventHistory*>(controller.editor().createPanel(18));
    auto* second = qobject_cast<TfoViewerPanelEventHistory*>(controller.editor().createPanel(18));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    controller.hooks().lastLayout = layout("Lobby");
    select(first);
    history->edited.enabledEvents.add("Motion");
    history->accept = false;
    controller.hooks().layoutsChanged = false;
    manager->onEventHistorySettings();
    EXPECT_EQ(history->targets, std::vector<std::string>{std::to_string(second->id)});
    EXPECT_EQ(first->settings.enabledEvents.count(), 0);
    EXPECT_FALSE(controller.hooks().layoutsChanged);
    history->accept = true;
    manager->onEventHistorySettings();
    EXPECT_EQ(first->settings.enabledEvents.join(","), "Motion");
    EXPECT_TRUE(controller.hooks().layoutsChanged);
}
