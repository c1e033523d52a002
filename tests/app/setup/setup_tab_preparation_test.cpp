// The settings bar's preparation of each setup tab as the menu makes it current, with and without a
// connected recording server: the buttons shown and enabled, their tooltips, and the server picker frame.
#include "client/admin/settings_bar.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/widgets/helpers/config_model_hook.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/server_link/standin_session_support.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>

#include <array>
#include <map>

namespace {

using setup_test::Journal;
using setup_test::setupTestApp;
using vexor::test::PostRecorder;
using vexor::test::StandInSession;
using vms_common::kova_core_client::OperatorRights;

// The buttons whose enabled state the enable mask sets (the others follow the modified flag).
constexpr uint16_t kEnableBits =
    TfoSettings::kAdd | TfoSettings::kDelete | TfoSettings::kCopy | TfoSettings::kEdit | TfoSettings::kFindDevices;

// One row of the tab table: the tab's name as the menu has it and the state the settings bar must
// be in once that tab is current. In the four masks bit i stands for button i, so 1047 = 1024 + 16
// + 4 + 2 + 1 means buttons 0, 1, 2, 4 and 10.
struct TabCase {
    const char* tab;
    // Shown does not mean enabled: Devices shows 1047 but enables only 1025, which is buttons 0
    // and 10.
    uint16_t shownConnected;
    uint16_t shownAlone;  // no connected server
    uint16_t enabledConnected;
    // Not tied to shownAlone: Monitors expects 1025 here although it shows no button without a
    // server, because a hidden button still has an enabled state. Bits outside kEnableBits must
    // stay clear in both enabled masks, since enabledMask() drops them.
    uint16_t enabledAlone;
    // Button index to tooltip, set when connected.
    std::map<int, const char*> tooltips;
    // One value serves both passes, so the picker frame has to follow the tab and not the
    // connection.
    bool picker;
};

// The table is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. Rows are filled by position: both shown masks come before both enabled masks, and a
// swapped pair would still compile.
const std::vector<TabCase>& tabCases()
{
    static const std::vector<TabCase> cases = {
        {"Servers",
         1131,
         1131,
         1035,
         1025,
         {{0, "Add New Server"}, {1, "Delete Selected Server"}, {3, "Edit Selected Server"}, {10, "Find Servers"}},
         false},
        {"Devices",
         1047,
         0,
         1025,
         0,
         {{0, "Add new camera"}, {1, "Delete selected camera"}, {2, "Copy selected camera"}, {10, "Find cameras"}},
         true},
        {"Edge Server", 0, 0, 0, 0, {}, false},
        {"Citilog", 0, 0, 0, 0, {}, false},
        {"Profiles",
         111,
         0,
         1,
         0,
         {{0, "Add new profile"},
          {1, "Delete selected profile"},
          {2, "Copy selected profile"},
          {3, "Edit selected profileName"}},
         true},
        {"Calendar", 96, 0, 0, 0, {}, true},
        {"Statistics", 0, 0, 0, 0, {}, true},
        {"Server Macros",
         111,
         0,
         1,
         0,
         {{0, "Add new serverMacro"},
          {1, "Delete selected serverMacro"},
          {2, "Copy selected serverMacro"},
          {3, "Edit selected serverMacro"}},
         true},
        {"POS", 96, 0, 0, 0, {}, true},
        {"Layouts", 96, 0, 0, 0, {}, false},
        {"Monitors",
         1515,
         0,
         1025,
         1025,
         {{0, "Add new monitor"},
          {1, "Delete selected monitor"},
          {3, "Edit selected monitorName"},
          {10, "Find decoders"},
          {7, "Find remote TOVAN monitors / Vexor clients configured as videowall"},
          {8, "Edit video wall settings"}},
         false},
        {"Viewer Macros",
         111,
         0,
         1,
         1,
         {{0, "Add new viewerMacro"},
          {1, "Delete selected viewerMacro"},
          {2, "Copy selected viewerMacro"},
          {3, "Edit selected viewerMacro"}},
         false},
        {"User Management", 0, 0, 0, 0, {}, false},
        {"Device Groups", 0, 0, 0, 0, {}, false},
        {"User Schemes", 0, 0, 0, 0, {}, false},
        {"Plugins", 96, 96, 0, 0, {}, false},
        {"System", 96, 96, 0, 0, {}, false},
        {"Failover", 0, 0, 0, 0, {}, false},
    };
    return cases;
}

// Wires the menu, the settings bar and the layout panel to fake pages. The order of the members
// carries their lifetimes: the application first, then what the fakes are built from, then the
// fakes, and the bar last, so the bar is destroyed before the pages whose addresses it was given.
class SetupTabPreparation_peer : public ::testing::Test {
protected:
    SetupTabPreparation_peer()
    {
        panel = std::make_unique<BasicLayoutPanelView>();
        menu.setLayoutPanel(panel.get());
        menu.setTabFrame(panel->tabs());
        menu.setServerPickerFrame(panel->serverPicker());
        menu.setSettingsBarFrame(panel->setupButtons());
        menu.init();
        SettingsBarPages& pages = bar.pages;
        // Pages are handed over by address and before bar.init(); the fixture stays their owner. A
        // page with an interface of its own is entered under that type.
        pages.set<ICtrlServers>(&servers);
        pages.set<ISetupDevicesCtrl>(&devices);
        pages.set<ISetupProfilesAdminCtrl>(&profiles);
        pages.set<ICalendarCtrl>(&calendar);
        pages.set<ICtrlStatistics>(&statistics);
        pages.set<IServerMacrosConfigCtrl>(&serverMacros);
        pages.set<ISetupPosCtrl>(&pos);
        pages.layouts = &layouts;
        pages.set<IMonitorsCtrl>(&monitors);
        pages.set<IViewerMacrosConfigCtrl>(&viewerMacros);
        pages.set<ITfoUserGroup>(&userGroups);
        pages.set<ITfoDeviceGroup>(&deviceGroups);
        pages.set<ICtrlPlugins>(&plugins);
        pages.set<SystemTabView>(&systemTab.view());
        pages.set<IEdgeServersPage>(&edgeServers);
        // These three share the plain ISetupPage interface, so the type cannot tell them apart and
        // the tab's name serves as the key.
        pages.setAt<ISetupPage>("Citilog", &citilog);
        pages.setAt<ISetupPage>("User Schemes", &userSchemes);
        pages.setAt<ISetupPage>("Failover", &failover);
        pages.multiLayouts = &multiLayouts;
        pages.videoWall = &videoWall;
        bar.menu = &menu;
        bar.attachForm(panel->setupButtons());
        bar.init();
        // The rights text names both management sections, and the bar and the menu get the same
        // object. The viewer macro test later gives the bar a text without the second section to
        // reach the other branch.
        const OperatorRights all("[ServerManagement]\nx=1\n[ViewerManagement]\nx=1\n", std::string(), 1);
        bar.setRights(all);
        menu.setRights(all);
    }
    // The body runs before any member is destroyed, so the connection stops while the bar, the
    // fakes and the post recorder still exist. The check covers a test that ended without a
    // session.
    ~SetupTabPreparation_peer() override
    {
        if (standIn.session) {
            standIn.session->Connection().Stop();
        }
    }

    // Looks the tab up by name, so the tests do not depend on tab positions. QTabBar signals only
    // a change of index, so asking for the tab that is already current prepares nothing anew. The
    // ASSERT leaves only this helper: after a failure the calling test goes on.
    void selectTab(const std::string& name)
    {
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        ASSERT_EQ(menu.currentName(), name);
    }
    uint16_t shownMask()
    {
        uint16_t mask = 0;
        for (int i = 0; i <= 10; ++i) {
            // A button the form does not have counts as not shown. isHidden() reports the button's
            // own state, while isVisible() would also be false as long as a parent is hidden.
            if (QPushButton* button = bar.form().button(i); button && !button->isHidden()) {
                mask = static_cast<uint16_t>(mask | (1u << i));
            }
        }
        return mask;
    }
    uint16_t enabledMask()
    {
        uint16_t mask = 0;
        for (int i = 0; i <= 10; ++i) {
            // isEnabled() is also false when a parent is disabled, so a disabled bar would read as
            // 0 here whatever was set on its buttons.
            if (QPushButton* button = bar.form().button(i); button && button->isEnabled()) {
                mask = static_cast<uint16_t>(mask | (1u << i));
            }
        }
        return mask & kEnableBits;
    }

    // A member rather than a call in the constructor body, because the other members are built
    // before that body runs and Qt needs its application object before any widget.
    struct App {
        App() { setupTestApp(); }
    } app;
    // Declared before the session that start() connects with it, so it is destroyed after that
    // session.
    PostRecorder posts;
    StandInSession standIn{"4242"};
    Journal journal;
    setup_test::FakeServers servers{journal};
    setup_test::FakeDevices devices{journal};
    setup_test::FakeProfiles profiles{journal};
    setup_test::FakeCalendar calendar{journal};
    setup_test::FakeStatistics statistics{journal};
    setup_test::FakeServerMacros serverMacros{journal};
    setup_test::FakePos pos{journal};
    setup_test::FakeMonitors monitors{journal};
    setup_test::FakeViewerMacros viewerMacros{journal};
    setup_test::FakeUserGroups userGroups{journal};
    setup_test::FakeDeviceGroups deviceGroups{journal};
    setup_test::FakePlugins plugins{journal, nullptr};
    setup_test::FakeSystemTab systemTab{journal};
    setup_test::FakeEdgeServers edgeServers{journal};
    setup_test::FakeCitilog citilog{journal};
    setup_test::FakeUserSchemes userSchemes{journal};
    setup_test::FakeFailover failover{journal};
    setup_test::FakeMultiLayouts multiLayouts{journal};
    setup_test::FakeVideoWall videoWall{journal};
    // Has to stand before layouts, which is constructed from this array.
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    std::unique_ptr<BasicLayoutPanelView> panel;
    CtrlMenuSetup menu;
    SettingsBarCtrl bar;
};

// Runs the whole table twice over the same buttons, first connected and then without a server, so
// the second pass also shows that what the first one left behind is replaced.
TEST_F(SetupTabPreparation_peer, EachTabShowsEnablesAndExplainsItsButtons)
{
    ASSERT_TRUE(standIn.start(posts, 1));
    menu.showMenu();
    for (const bool connected : {true, false}) {
        bar.setServer(connected ? standIn.session.get() : nullptr);
        for (const TabCase& c : tabCases()) {
            // Through another tab, so that each case starts from a tab left.
            selectTab(std::string(c.tab) == "Calendar" ? "POS" : "Calendar");
            selectTab(c.tab);
            const std::string where = std::string(c.tab) + (connected ? " connected" : " alone");
            EXPECT_EQ(shownMask(), connected ? c.shownConnected : c.shownAlone) << where;
            EXPECT_EQ(enabledMask(), connected ? c.enabledConnected : c.enabledAlone) << where;
            // Without a server only the Servers tab has its tooltips checked. Button 0 last passed
            // its check in the connected pass with "Add new viewerMacro", so finding "Add New
            // Server" there means the tab set it again.
            if (connected || std::string(c.tab) == "Servers") {
                for (const auto& [index, text] : c.tooltips) {
                    EXPECT_EQ(bar.form().button(index)->toolTip().toStdString(), text) << where << " " << index;
                }
            }
            EXPECT_EQ(!panel->serverPicker()->isHidden(), c.picker) << where;
        }
    }
    // Button 10 is shared, and its label is separate from its tooltip: on Monitors the label is
    // "Find Decoders" and the tooltip "Find decoders". The loop ended without a server, so one is
    // set again before Monitors and Devices, which show no buttons without it.
    selectTab("Servers");
    EXPECT_EQ(bar.form().button(10)->text(), "Find Servers");
    bar.setServer(standIn.session.get());
    selectTab("Monitors");
    EXPECT_EQ(bar.form().button(10)->text(), "Find Decoders");
    selectTab("Devices");
    EXPECT_EQ(bar.form().button(10)->text(), "Find Devices");
}

// Map records are edited on the Layouts page alone (its layout editor) and saved with the layouts there: map
// records that come or change while another page is shown (a server's map configuration, resolved device
// ids) are no edit of that page, so its Save writes no layouts and nothing is offered to save.
TEST_F(SetupTabPreparation_peer, MapRecordsChangedAwayFromTheLayoutsPageMarkNothingToSave)
{
    ASSERT_TRUE(standIn.start(posts, 1));
    menu.showMenu();
    bar.setServer(standIn.session.get());
    QStandardItemModel mapItems;
    // Offers mapItems as the model for type 11 and an empty pair for other types, so the bar can
    // be connected to a model the test controls.
    setConfigModelLookup([&mapItems](int type) {
        return type == 11 ? ConfigModels{&mapItems, nullptr} : ConfigModels{};
    });
    bar.connectConfigCtrl(11);
    // The lookup captures the local mapItems by reference, so it is taken out before that model
    // goes away. The bar has its model by now: the Layouts case below still reacts to new rows.
    setConfigModelLookup(nullptr);
    auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    // The environment is one object for the whole process, so the flag has to be set back at the
    // end or later tests would run with it. A failed selectTab() does not skip that, since its
    // ASSERT returns from the helper only.
    environment.setupMode = true;
    struct Case {
        const char* tab;
        bool marked;
    };
    // The Layouts case is what gives the other two their meaning: if the model were not connected
    // at all, both false expectations would pass as well.
    for (const Case& c : {Case{"Servers", false}, Case{"POS", false}, Case{"Layouts", true}}) {
        selectTab(c.tab);
        // Both flags are cleared after the tab is chosen, so a mark made by the switch itself is
        // not taken for one made by the new row.
        bar.setModified(false);
        layouts.hooks().layoutsChanged = false;
        // The model takes ownership of the item. Rows pile up over the cases, and each append
        // signals its own insertion.
        mapItems.appendRow(new QStandardItem(QStringLiteral("item")));
        EXPECT_EQ(layouts.hooks().layoutsChanged, c.marked) << c.tab;
        EXPECT_EQ(bar.isModified(), c.marked) << c.tab;
        // Unmodified again, so that the next tab is reached without the save question.
        bar.setModified(false);
    }
    environment.setupMode = false;
    // The Layouts case left this flag set, and the loop resets only the bar's own.
    layouts.hooks().layoutsChanged = false;
}

// The devices page's tooltips follow its device kind; a kind it does not know gets none.
TEST_F(SetupTabPreparation_peer, TheDevicesTooltipsFollowTheDeviceKind)
{
    ASSERT_TRUE(standIn.start(posts, 1));
    menu.showMenu();
    bar.setServer(standIn.session.get());
    selectTab("Devices");
    struct KindCase {
        int kind;
        std::vector<std::string> tips;  // Add, Delete, Copy, Find Devices; empty: none set
    };
    // The texts are compared letter for letter, capitals and spelling included. In kind 3 the Copy
    // tooltip carries an item name with its angle brackets escaped, because Qt may read a tooltip
    // as rich text.
    const std::vector<KindCase> cases = {
        {0, {"Add new camera", "Delete selected camera", "Copy selected camera", "Find cameras"}},
        {1, {"Add new IODevice", "Delete selected IO device", "Copy selected IO Device", "Find IO devices"}},
        {2,
         {"Add new intercomServer", "Delete selected intercom server", "Copy selected intercom server",
          "Find intercom servers"}},
        {3,
         {"Add new onvif audio deivce", "Delete selected onvif audio device",
          "Copy onvif audio device Speaker &lt;1&gt;", "Find onvif audio device"}},
        {7, {}},
    };
    for (const KindCase& c : cases) {
        // Emptied before each kind, so a text left from the previous kind can neither pass for a
        // new one nor spoil the unknown kind, where all four must stay empty.
        for (int index : {0, 1, 2, 10}) {
            bar.form().setButtonToolTip(index, QString());
        }
        devices.kind = c.kind;
        devices.kindCount = 2;
        // Calling an empty std::function would throw, so a callback that was never set ends the
        // test here with a clear failure.
        ASSERT_TRUE(static_cast<bool>(devices.refreshCallback));
        devices.refreshCallback();
        std::vector<std::string> tips;
        for (int index : {0, 1, 2, 10}) {
            tips.push_back(bar.form().button(index)->toolTip().toStdString());
        }
        if (c.tips.empty()) {
            EXPECT_EQ(tips, std::vector<std::string>(4)) << c.kind;
        } else {
            EXPECT_EQ(tips, c.tips) << c.kind;
        }
        EXPECT_EQ(shownMask(), 1047) << "buttons shown for every kind";
        // 1031 = 1024 + 4 + 2 + 1: with kindCount at 2, Delete and Copy join the Add and Find
        // buttons that make up the 1025 in the tab table.
        EXPECT_EQ(enabledMask(), 1031) << "the kind holds items";
    }
}

// The fakes' counts take effect only when the buttons are worked out again, which the profiles
// page asks for through its selection callback and the monitors part does by calling
// updateButtons() itself.
TEST_F(SetupTabPreparation_peer, ProfileAndMonitorCountsPickTheEnableMask)
{
    ASSERT_TRUE(standIn.start(posts, 1));
    menu.showMenu();
    bar.setServer(standIn.session.get());
    selectTab("Profiles");
    // Only the bits in kEnableBits are compared: 97 leaves 1 (Add), 109 leaves 13 (Add, Copy,
    // Edit) and 111 leaves 15, which adds Delete. The last profile therefore cannot be deleted.
    for (const auto& [count, mask] : std::vector<std::pair<int, uint16_t>>{{0, 97}, {1, 109}, {2, 111}}) {
        profiles.count = count;
        ASSERT_TRUE(static_cast<bool>(profiles.selectionCallback));
        profiles.selectionCallback(false);
        EXPECT_EQ(enabledMask(), mask & kEnableBits) << count;
    }
    selectTab("Monitors");
    // Cut to kEnableBits, no monitors gives 1025 (Add, Find) even with the mark set, two marked
    // give 1035 with Delete and Edit, and two unmarked give 1033, where Delete is missing.
    for (const auto& [count, marked, mask] :
         std::vector<std::tuple<int, bool, uint16_t>>{{0, true, 1505}, {2, true, 1515}, {2, false, 1513}}) {
        monitors.count = count;
        monitors.marked = marked;
        bar.updateButtons(false);
        EXPECT_EQ(enabledMask(), mask & kEnableBits) << count << marked;
    }
}

// Without "ViewerManagement" the viewer macro page's preparation is announced twice when connected.
TEST_F(SetupTabPreparation_peer, ViewerMacrosWithoutTheRightAreAnnouncedTwice)
{
    ASSERT_TRUE(standIn.start(posts, 1));
    bar.setServer(standIn.session.get());
    bar.setRights(OperatorRights("[ServerManagement]\nx=1\n", std::string(), 0));
    std::vector<std::string> prepared;
    bar.onTabPrepared = [&prepared](const std::string& name) { prepared.push_back(name); };
    journal.clear();
    // Calls the handler directly, so this test needs neither showMenu() nor a tab change, and the
    // announcements counted come from this one call.
    bar.onTabShown("Viewer Macros", false);
    EXPECT_EQ(prepared, std::vector<std::string>({"Viewer Macros", "Viewer Macros"}));
    EXPECT_TRUE(journal.contains("viewerMacros.clearMacroList"));
    prepared.clear();
    bar.setServer(nullptr);
    // Cleared a second time because setServer(nullptr) may announce a tab itself, which must not
    // count towards the single announcement expected next.
    prepared.clear();
    bar.onTabShown("Viewer Macros", false);
    EXPECT_EQ(prepared, std::vector<std::string>({"Viewer Macros"}));
}

}  // namespace
