// The setup page table row by row: each tab needs its row's right, each row's maker makes that row's page and
// no other, and each row's show and hide reach that row's page alone.
#include "client/app/setup/setup_citilog_page.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_page_rows.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "tests/app/setup/setup_fakes.h"

#include <gtest/gtest.h>

#include <QFrame>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using setup_test::Journal;
using setup_test::setupRights;
using vms_common::kova_core_client::OperatorRights;

OperatorRights setupTableRightsWith(SetupPageRight right, bool granted)
{
    const bool server = right == SetupPageRight::ServerManagement;
    const bool viewer = right == SetupPageRight::ViewerManagement;
    const bool admin = right == SetupPageRight::Administrator;
    return granted ? setupRights(server, viewer, admin) : setupRights(!server, !viewer, !admin);
}

// Which maker of the setup-mode controller makes each page; the pages of other controllers have none.
const std::map<std::string, std::function<void(SetupPageFactories&)>>& setupTableMakerClearers()
{
    static const std::map<std::string, std::function<void(SetupPageFactories&)>> clearers = {
        {"Devices", [](SetupPageFactories& f) { f.remove(ISetupDevicesCtrl::kSetupTab); }},
        {"Edge Server", [](SetupPageFactories& f) { f.remove(IEdgeServersPage::kSetupTab); }},
        {"Citilog", [](SetupPageFactories& f) { f.remove("Citilog"); }},
        {"Profiles", [](SetupPageFactories& f) { f.remove(ISetupProfilesAdminCtrl::kSetupTab); }},
        {"Calendar", [](SetupPageFactories& f) { f.remove(IBlinkItemExecuteCtrl::kSetupTab); }},
        {"Statistics", [](SetupPageFactories& f) { f.remove(ICtrlStatistics::kSetupTab); }},
        {"Server Macros", [](SetupPageFactories& f) { f.remove(IServerMacrosConfigCtrl::kSetupTab); }},
        {"POS", [](SetupPageFactories& f) { f.remove(ISetupPosCtrl::kSetupTab); }},
        {"Device Groups", [](SetupPageFactories& f) { f.remove(ITfoDeviceGroup::kSetupTab); }},
        {"User Schemes", [](SetupPageFactories& f) { f.remove("User Schemes"); }},
        {"Plugins", [](SetupPageFactories& f) { f.remove(ICtrlPlugins::kSetupTab); }},
        {"System", [](SetupPageFactories& f) { f.remove(ICtrlSystemTab::kSetupTab); }},
        {"Failover", [](SetupPageFactories& f) { f.remove("Failover"); }},
    };
    return clearers;
}

// The name each page's fake writes its calls under; "Layouts" and "System" have no page interface.
const std::map<std::string, std::string>& setupTableFakeNames()
{
    static const std::map<std::string, std::string> names = {
        {"Servers", "servers"},
        {"Devices", "devices"},
        {"Edge Server", "edgeServers"},
        {"Citilog", "citilog"},
        {"Profiles", "profiles"},
        {"Calendar", "calendar"},
        {"Statistics", "statistics"},
        {"Server Macros", "serverMacros"},
        {"POS", "pos"},
        {"Monitors", "monitors"},
        {"Viewer Macros", "viewerMacros"},
        {"User Management", "userGroups"},
        {"Device Groups", "deviceGroups"},
        {"User Schemes", "userSchemes"},
        {"Plugins", "plugins"},
        {"Failover", "failover"},
    };
    return names;
}

TEST(SetupPageTable, EveryRowHasItsOwnNameAndItsHooks)
{
    std::set<std::string> names;
    for (const SetupPageRow& row : setupPageTable()) {
        ASSERT_NE(row.name, nullptr);
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " is in two rows";
        EXPECT_NE(row.present, nullptr) << row.name;
        EXPECT_NE(row.show, nullptr) << row.name;
        EXPECT_NE(row.hide, nullptr) << row.name;
        EXPECT_EQ(setupPageRow(row.name), &row);
        if (row.optionalNeighbour != nullptr) {
            const SetupPageRow* neighbour = setupPageRow(row.optionalNeighbour);
            ASSERT_NE(neighbour, nullptr) << row.name << " goes next to a tab no row names";
            EXPECT_EQ(neighbour->right, row.right) << row.name << " and its neighbour come with the same right";
        }
        EXPECT_EQ(row.factory != nullptr, setupTableMakerClearers().count(row.name) == 1) << row.name;
    }
    EXPECT_EQ(names.size(), 18U);
    EXPECT_EQ(setupPageRow("Video Wall"), nullptr);
    EXPECT_EQ(setupPageRow(""), nullptr);
}

class SetupPageTableRow : public ::testing::TestWithParam<size_t> {
protected:
    SetupPageTableRow() { setup_test::setupTestApp(); }
    const SetupPageRow& row() const { return setupPageTable()[GetParam()]; }

    Journal journal;
};

TEST_P(SetupPageTableRow, ItsTabNeedsItsRight)
{
    BasicLayoutPanelView panel;
    CtrlMenuSetup menu;
    menu.setLayoutPanel(&panel);
    menu.setTabFrame(panel.tabs());
    menu.init();
    const auto hasTab = [&menu, this] {
        const std::vector<CtrlMenuSetup::Tab>& tabs = menu.tabs();
        return std::any_of(tabs.begin(), tabs.end(),
                           [this](const CtrlMenuSetup::Tab& tab) { return tab.name == row().name; });
    };
    menu.setRights(setupTableRightsWith(row().right, false));
    EXPECT_FALSE(hasTab()) << row().name << " shown to an operator without its right";
    menu.stop();
    menu.setRights(setupTableRightsWith(row().right, true));
    EXPECT_TRUE(hasTab()) << row().name << " hidden from an operator with its right";
}

TEST_P(SetupPageTableRow, ItsMakerMakesItsPageAndNoOther)
{
    if (row().factory == nullptr) {
        GTEST_SKIP() << row().name << " is made by another controller";
    }
    setup_test::FakeSetupPages fakes{journal};
    SetupPageFactories only = fakes.factories();
    for (const auto& [name, clear] : setupTableMakerClearers()) {
        if (name != row().name) {
            clear(only);
        }
    }
    {
        TCtrlMainAdmin later({}, {}, only, SetupPagesMade::OnFirstEntry);
        for (const SetupPageRow& other : setupPageTable()) {
            EXPECT_EQ(later.pages().toBeMade(other.name), other.name == std::string(row().name)) << other.name;
        }
    }
    TCtrlMainAdmin admin({}, {}, only);
    SettingsBarPages pages;
    admin.fillSettingsBarPages(pages);
    for (const SetupPageRow& other : setupPageTable()) {
        EXPECT_EQ(other.present(pages), other.name == std::string(row().name)) << other.name;
    }
}

TEST_P(SetupPageTableRow, ItsShowAndHideReachItsPageAlone)
{
    const auto fake = setupTableFakeNames().find(row().name);
    if (fake == setupTableFakeNames().end()) {
        GTEST_SKIP() << row().name << " has no page interface";
    }
    setup_test::FakeSetupPages fakes{journal};
    TCtrlMainAdmin admin({}, {}, fakes.factories());
    setup_test::FakeServers servers(journal);
    setup_test::FakeMonitors monitors(journal);
    setup_test::FakeViewerMacros viewerMacros(journal);
    setup_test::FakeUserGroups userGroups(journal);
    admin.servers = &servers;
    admin.userGroups = &userGroups;
    SettingsBarCtrl bar;
    admin.fillSettingsBarPages(bar.pages);
    bar.pages.set<IMonitorsCtrl>(&monitors);
    bar.pages.set<IViewerMacrosConfigCtrl>(&viewerMacros);
    bar.init();
    const auto shown = [this](const std::string& page, const char* how) {
        return journal.count(page + ".showPage(" + how + ")");
    };
    journal.clear();
    bar.onTabShown(row().name, false);
    for (const auto& [tab, page] : setupTableFakeNames()) {
        EXPECT_EQ(shown(page, "true"), tab == row().name ? 1U : 0U) << tab << " on " << row().name;
        EXPECT_EQ(shown(page, "false"), 0U) << tab << " on " << row().name;
    }
    journal.clear();
    bar.onTabHidden(row().name);
    for (const auto& [tab, page] : setupTableFakeNames()) {
        EXPECT_EQ(shown(page, "false"), tab == row().name ? 1U : 0U) << tab << " left from " << row().name;
        EXPECT_EQ(shown(page, "true"), 0U) << tab << " left from " << row().name;
    }
}

std::string setupTableRowName(const ::testing::TestParamInfo<size_t>& info)
{
    std::string name = setupPageTable()[info.param].name;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupPageTableRow, ::testing::Range<size_t>(0, setupPageTable().size()),
                         setupTableRowName);

// What each row says of its tab beyond its hooks: moving a row or building it with defaults keeps these.
struct SetupTableRowCase {
    const char* name;
    SetupPageRight right;
    SetupSettingsBarFrame frame;
    bool serverPicker;
    bool appliesEdits;
    bool followsConnection;
    const char* neighbour;
    bool afterNeighbour;
    bool readsMacros;
    uint16_t feeds;
    // Which of bind, buttons, refresh, clear, preview, place and the row's own maker the row has ("bBrcpPm").
    const char* hooks;
};

const SetupTableRowCase kSetupTableRowCases[] = {
    {"Servers", SetupPageRight::ServerManagement, SetupSettingsBarFrame::ForAdministrator, false, false, true, nullptr,
     false, true, kSetupFeedStatusText, "bBr--P-"},
    {"Devices", SetupPageRight::ServerManagement, SetupSettingsBarFrame::ForAdministrator, true, true, false, nullptr,
     false, false, kSetupFeedDeviceNotifications | kSetupFeedProfilesDevice, "bB---P-"},
    {"Edge Server", SetupPageRight::ServerManagement, SetupSettingsBarFrame::Never, false, false, false, "Devices",
     true, false, kSetupFeedNone, "-----P-"},
    {"Citilog", SetupPageRight::ServerManagement, SetupSettingsBarFrame::Never, false, false, false, "Profiles", false,
     false, kSetupFeedNone, "-----Pm"},
    {"Profiles", SetupPageRight::ServerManagement, SetupSettingsBarFrame::ForAdministrator, true, false, false, nullptr,
     false, true, kSetupFeedProcessSettings, "bBrcpP-"},
    {"Calendar", SetupPageRight::ServerManagement, SetupSettingsBarFrame::ForAdministrator, true, false, false, nullptr,
     false, false, kSetupFeedNone, "bBrc-P-"},
    {"Statistics", SetupPageRight::ServerManagement, SetupSettingsBarFrame::ForAdministrator, true, false, false,
     nullptr, false, false, kSetupFeedStatistics | kSetupFeedProfilesDevice, "--r--P-"},
    {"Server Macros", SetupPageRight::ServerManagement, SetupSettingsBarFrame::ForAdministrator, true, false, false,
     nullptr, false, true, kSetupFeedNone, "bBrc-P-"},
    {"POS", SetupPageRight::ServerManagement, SetupSettingsBarFrame::ForAdministrator, true, false, false,
     "Server Macros", true, false, kSetupFeedProfilesDevice, "bBrcpP-"},
    {"Layouts", SetupPageRight::ViewerManagement, SetupSettingsBarFrame::ForViewerManagement, false, false, false,
     nullptr, false, false, kSetupFeedNone, "bB-----"},
    {"Monitors", SetupPageRight::ViewerManagement, SetupSettingsBarFrame::ForViewerManagement, false, false, false,
     nullptr, false, false, kSetupFeedNone, "bB---P-"},
    {"Viewer Macros", SetupPageRight::ViewerManagement, SetupSettingsBarFrame::ForViewerManagement, false, false, false,
     nullptr, false, false, kSetupFeedNone, "bB---P-"},
    {"User Management", SetupPageRight::Administrator, SetupSettingsBarFrame::Never, false, false, false, nullptr,
     false, false, kSetupFeedNone, "-----P-"},
    {"Device Groups", SetupPageRight::Administrator, SetupSettingsBarFrame::ForAdministrator, false, false, false,
     nullptr, false, false, kSetupFeedNone, "-----P-"},
    {"User Schemes", SetupPageRight::Administrator, SetupSettingsBarFrame::Never, false, false, false, nullptr, false,
     false, kSetupFeedNone, "-----Pm"},
    {"Plugins", SetupPageRight::Administrator, SetupSettingsBarFrame::ForAdministrator, false, false, false, nullptr,
     false, true, kSetupFeedNone, "bBr--P-"},
    {"System", SetupPageRight::Administrator, SetupSettingsBarFrame::ForAdministrator, false, false, false, nullptr,
     false, false, kSetupFeedNone, "bB---P-"},
    {"Failover", SetupPageRight::Administrator, SetupSettingsBarFrame::Never, false, false, false, "System", true,
     false, kSetupFeedNone, "-----Pm"},
};

std::string setupTableRowHooks(const SetupPageRow& row)
{
    std::string hooks;
    hooks += row.bind != nullptr ? 'b' : '-';
    hooks += row.buttons != nullptr ? 'B' : '-';
    hooks += row.refresh != nullptr ? 'r' : '-';
    hooks += row.clear != nullptr ? 'c' : '-';
    hooks += row.preview != nullptr ? 'p' : '-';
    hooks += row.place != nullptr ? 'P' : '-';
    hooks += row.maker != nullptr ? 'm' : '-';
    return hooks;
}

TEST(SetupPageTable, EveryRowDescribesItsTabInTabOrder)
{
    const std::vector<SetupPageRow>& rows = setupPageTable();
    ASSERT_EQ(rows.size(), std::size(kSetupTableRowCases));
    for (size_t i = 0; i < rows.size(); ++i) {
        const SetupPageRow& row = rows[i];
        const SetupTableRowCase& expected = kSetupTableRowCases[i];
        ASSERT_STREQ(row.name, expected.name) << "row " << i;
        EXPECT_EQ(row.right, expected.right) << row.name;
        EXPECT_EQ(row.settingsBarFrame, expected.frame) << row.name;
        EXPECT_EQ(row.serverPicker, expected.serverPicker) << row.name;
        EXPECT_EQ(row.appliesEdits, expected.appliesEdits) << row.name;
        EXPECT_EQ(row.followsConnection, expected.followsConnection) << row.name;
        EXPECT_STREQ(row.optionalNeighbour, expected.neighbour) << row.name;
        EXPECT_EQ(row.optionalAfterNeighbour, expected.afterNeighbour) << row.name;
        EXPECT_EQ(row.readsMacros, expected.readsMacros) << row.name;
        // The viewer macros are the live mode's: it refreshes their tab, the setup mode every other.
        EXPECT_EQ(row.refreshedByLiveMode, std::string(row.name) == "Viewer Macros") << row.name;
        EXPECT_EQ(row.feeds, expected.feeds) << row.name;
        EXPECT_EQ(setupTableRowHooks(row), expected.hooks) << row.name;
    }
}

// A row built from its tab's name and right alone: the frame its right implies and nothing else.
TEST(SetupPageRowBuilder, ATabTakesTheFrameOfItsRightAndNoHooks)
{
    const std::pair<SetupPageRight, SetupSettingsBarFrame> cases[] = {
        {SetupPageRight::ServerManagement, SetupSettingsBarFrame::ForAdministrator},
        {SetupPageRight::ViewerManagement, SetupSettingsBarFrame::ForViewerManagement},
        {SetupPageRight::Administrator, SetupSettingsBarFrame::ForAdministrator},
    };
    for (const auto& [right, frame] : cases) {
        const SetupPageRow row = SetupPageRow::tab("Tab", right);
        EXPECT_STREQ(row.name, "Tab");
        EXPECT_EQ(row.right, right);
        EXPECT_EQ(row.settingsBarFrame, frame);
        EXPECT_EQ(setupTableRowHooks(row), "-------");
        EXPECT_EQ(row.factory, nullptr);
        EXPECT_EQ(row.show, nullptr);
        EXPECT_FALSE(row.serverPicker || row.appliesEdits || row.followsConnection || row.readsMacros ||
                     row.refreshedByLiveMode);
        EXPECT_EQ(row.optionalNeighbour, nullptr);
        EXPECT_EQ(row.feeds, kSetupFeedNone);
    }
    EXPECT_EQ(SetupPageRow::tab("Tab", SetupPageRight::ViewerManagement).withoutSettingsBar().settingsBarFrame,
              SetupSettingsBarFrame::Never);
}

// Each trait of the mask sets its own flag, and the neighbour's side is the one named.
TEST(SetupPageRowBuilder, EachTraitAndSideSetsWhatItNames)
{
    struct Case {
        unsigned traits;
        bool picker, applies, follows, macros, live;
    };
    const Case cases[] = {
        {kSetupRowServerPicker, true, false, false, false, false},
        {kSetupRowAppliesEdits, false, true, false, false, false},
        {kSetupRowFollowsConnection, false, false, true, false, false},
        {kSetupRowReadsMacros, false, false, false, true, false},
        {kSetupRowRefreshedByLiveMode, false, false, false, false, true},
        {kSetupRowServerPicker | kSetupRowReadsMacros, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        const SetupPageRow row = SetupPageRow::tab("Tab", SetupPageRight::Administrator).with(c.traits);
        EXPECT_EQ(row.serverPicker, c.picker) << c.traits;
        EXPECT_EQ(row.appliesEdits, c.applies) << c.traits;
        EXPECT_EQ(row.followsConnection, c.follows) << c.traits;
        EXPECT_EQ(row.readsMacros, c.macros) << c.traits;
        EXPECT_EQ(row.refreshedByLiveMode, c.live) << c.traits;
    }
    const SetupPageRow after = SetupPageRow::tab("Tab", SetupPageRight::Administrator).optionalAfter("System");
    EXPECT_STREQ(after.optionalNeighbour, "System");
    EXPECT_TRUE(after.optionalAfterNeighbour);
    const SetupPageRow before = SetupPageRow::tab("Tab", SetupPageRight::Administrator).optionalBefore("Profiles");
    EXPECT_STREQ(before.optionalNeighbour, "Profiles");
    EXPECT_FALSE(before.optionalAfterNeighbour);
}

constexpr char kSetupTableTestTab[] = "Test Tab";

// A page's key gives the row its presence, placing and hiding; a page whose edits the bar saves also reports
// its changes to the bar, a page without edits is given no change callback; a page known by its tab's name
// is made by the maker kept under that name.
TEST(SetupPageRowBuilder, APagesKeyGivesItsHooksAndAnEditablePageReportsItsChanges)
{
    setup_test::setupTestApp();
    Journal journal;
    const SetupPageRow calendar =
        setupPage<ICalendarCtrl, IBlinkItemExecuteCtrl>("Calendar", SetupPageRight::ServerManagement);
    const SetupPageRow statistics = setupPage<ICtrlStatistics>("Statistics", SetupPageRight::ServerManagement);
    EXPECT_EQ(setupTableRowHooks(calendar), "b----P-");
    EXPECT_NE(calendar.factory, nullptr);
    EXPECT_EQ(setupTableRowHooks(statistics), "-----P-");
    EXPECT_EQ(statistics.factory, nullptr);

    setup_test::FakeCalendar page(journal);
    SettingsBarCtrl bar;
    EXPECT_FALSE(calendar.present(bar.pages));
    bar.pages.set<ICalendarCtrl>(&page);
    EXPECT_TRUE(calendar.present(bar.pages));
    EXPECT_FALSE(statistics.present(bar.pages));
    calendar.bind(bar, calendar.name);
    ASSERT_TRUE(page.changeCallback);
    page.changeCallback(true);
    EXPECT_TRUE(bar.isModified());
    calendar.hide(bar.pages);
    EXPECT_TRUE(journal.contains("calendar.showPage(false)"));

    const SetupPageRow tabPage = setupTabPage<kSetupTableTestTab, SetupCitilogPage>(SetupPageRight::Administrator);
    EXPECT_STREQ(tabPage.name, kSetupTableTestTab);
    EXPECT_EQ(setupTableRowHooks(tabPage), "-----Pm");
    SetupPageFactories makers;
    EXPECT_FALSE(tabPage.factory(makers));
    makers.setTab(kSetupTableTestTab, tabPage.maker);
    EXPECT_TRUE(tabPage.factory(makers));
}

// The hooks are set by their kind, in any order.
TEST(SetupPageRowBuilder, HooksAreSetByTheirKindInAnyOrder)
{
    const auto show = [](SettingsBarCtrl&) {};
    const auto buttons = [](SettingsBarCtrl&, bool) -> uint16_t { return 1; };
    const auto clear = [](TCtrlMainAdmin&) {};
    void (*showHook)(SettingsBarCtrl&) = show;
    uint16_t (*buttonsHook)(SettingsBarCtrl&, bool) = buttons;
    void (*clearHook)(TCtrlMainAdmin&) = clear;
    const SetupPageRow row =
        SetupPageRow::tab("Tab", SetupPageRight::Administrator).hooks(clearHook, showHook, buttonsHook);
    EXPECT_EQ(row.show, showHook);
    EXPECT_EQ(row.buttons, buttonsHook);
    EXPECT_EQ(row.clear, clearHook);
    EXPECT_EQ(setupTableRowHooks(row), "-B-c---");
}

}  // namespace
