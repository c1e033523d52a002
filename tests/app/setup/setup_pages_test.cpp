// The setup pages held by their rows' keys, by the setup mode and by the settings bar: each handed out only as
// the type it was made or given as, under the key its interface declares, which names the row of its tab.
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_pages.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "tests/app/setup/setup_fakes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using setup_test::FakeSetupPages;
using setup_test::Journal;
using setup_test::setupTestApp;

TEST(SetupPages, APageIsHandedOutOnlyAsTheTypeItWasMadeAsUnderItsKey)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages fakes(journal);
    TCtrlMainAdmin admin({}, {}, fakes.factories());
    const SetupPages& pages = admin.pages();
    ASSERT_NE(fakes.devices, nullptr);
    EXPECT_EQ(pages.get<ISetupDevicesCtrl>(), fakes.devices);
    EXPECT_EQ(pages.page<ISetupDevicesCtrl>(kSetupDevicesTab), fakes.devices);
    // The same object, but not made as a plain page, and no other key holds it.
    EXPECT_EQ(pages.page<ISetupPage>(kSetupDevicesTab), nullptr);
    EXPECT_EQ(pages.page<ISetupDevicesCtrl>(kSetupProfilesTab), nullptr);
    EXPECT_EQ(pages.page<ISetupDevicesCtrl>("No such tab"), nullptr);
    // A page known by its tab's name alone is made as a plain page.
    ASSERT_NE(fakes.citilog, nullptr);
    EXPECT_EQ(pages.page<ISetupPage>("Citilog"), fakes.citilog);
    EXPECT_EQ(pages.get<IBlinkItemExecuteCtrl>(), fakes.blink);
    EXPECT_EQ(pages.get<ICtrlPlugins>(), fakes.plugins);
}

// A maker under a key no row makes is left alone, and a key's maker is replaced by a later one.
TEST(SetupPages, OnlyTheRowsKeysAreMadeAndTheLastMakerOfAKeyMakesIt)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages fakes(journal);
    SetupPageFactories makers = fakes.factories();
    bool strayMade = false;
    makers.setAt<ISetupPage>("No such tab", [&strayMade](const SetupPageContext&) {
        strayMade = true;
        return std::unique_ptr<ISetupPage>();
    });
    setup_test::FakeStatistics* replaced = nullptr;
    makers.set<ICtrlStatistics>([&](const SetupPageContext&) {
        auto page = std::make_unique<setup_test::FakeStatistics>(journal);
        replaced = page.get();
        return page;
    });
    TCtrlMainAdmin admin({}, {}, std::move(makers));
    EXPECT_FALSE(strayMade);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(admin.pages().get<ICtrlStatistics>(), replaced);
    EXPECT_EQ(fakes.statistics, nullptr) << "the first maker of the key was replaced";
}

// Every interface the setup mode makes a page as declares the key of its tab's row, and that row makes it.
template <typename Page>
void expectMadeUnderItsRow()
{
    const SetupPageRow* row = setupPageRow(Page::kSetupTab);
    ASSERT_NE(row, nullptr) << Page::kSetupTab;
    ASSERT_NE(row->key, nullptr) << Page::kSetupTab;
    EXPECT_EQ(std::string(row->key), Page::kSetupTab);
    SetupPageFactories makers;
    EXPECT_FALSE(row->factory(makers)) << Page::kSetupTab;
    makers.set<Page>([](const SetupPageContext&) { return std::unique_ptr<Page>(); });
    EXPECT_TRUE(row->factory(makers)) << Page::kSetupTab;
}

TEST(SetupPages, EveryMadeInterfacesKeyNamesTheRowThatMakesIt)
{
    expectMadeUnderItsRow<IEdgeServersPage>();
    expectMadeUnderItsRow<IBlinkItemExecuteCtrl>();
    expectMadeUnderItsRow<IServerMacrosConfigCtrl>();
    expectMadeUnderItsRow<ISetupDevicesCtrl>();
    expectMadeUnderItsRow<ICtrlStatistics>();
    expectMadeUnderItsRow<ICtrlSystemTab>();
    expectMadeUnderItsRow<ISetupPosCtrl>();
    expectMadeUnderItsRow<ISetupProfilesAdminCtrl>();
    expectMadeUnderItsRow<ITfoDeviceGroup>();
    expectMadeUnderItsRow<ICtrlPlugins>();
}

// The settings bar's record keeps a page as the type it was given as; null takes it out again.
TEST(SettingsBarPagesRecord, APageIsHandedOutAsTheTypeItWasGivenAsAndNullTakesItOut)
{
    setupTestApp();
    Journal journal;
    setup_test::FakeCalendar calendar(journal);
    setup_test::FakeCitilog citilog(journal);
    SettingsBarPages pages;
    pages.set<ICalendarCtrl>(&calendar);
    pages.setAt<ISetupPage>("Citilog", &citilog);
    EXPECT_EQ(pages.get<ICalendarCtrl>(), &calendar);
    EXPECT_EQ(pages.page<ICalendarCtrl>(ICalendarCtrl::kSetupTab), &calendar);
    EXPECT_EQ(pages.tabPage(ICalendarCtrl::kSetupTab), nullptr) << "given as the calendar, not as a plain page";
    EXPECT_EQ(pages.tabPage("Citilog"), &citilog);
    EXPECT_EQ(pages.page<ICalendarCtrl>("Citilog"), nullptr);
    pages.set<ICalendarCtrl>(nullptr);
    EXPECT_EQ(pages.get<ICalendarCtrl>(), nullptr);
    EXPECT_EQ(pages.tabPage("Citilog"), &citilog);
}

// Every page the settings bar is given by its type is found by its tab's row, and by no other row.
template <typename Page, typename Fake>
void expectFoundByItsRow()
{
    Journal journal;
    Fake fake(journal);
    SettingsBarPages pages;
    pages.set<Page>(&fake);
    for (const SetupPageRow& row : setupPageTable()) {
        ASSERT_NE(row.present, nullptr) << row.name;
        EXPECT_EQ(row.present(pages), row.name == std::string(Page::kSetupTab)) << Page::kSetupTab << " " << row.name;
    }
}

TEST(SettingsBarPagesRecord, EveryPageGivenByItsTypeIsFoundByItsTabsRowAlone)
{
    setupTestApp();
    expectFoundByItsRow<ICtrlServers, setup_test::FakeServers>();
    expectFoundByItsRow<ISetupDevicesCtrl, setup_test::FakeDevices>();
    expectFoundByItsRow<ISetupProfilesAdminCtrl, setup_test::FakeProfiles>();
    expectFoundByItsRow<ICalendarCtrl, setup_test::FakeCalendar>();
    expectFoundByItsRow<ICtrlStatistics, setup_test::FakeStatistics>();
    expectFoundByItsRow<IServerMacrosConfigCtrl, setup_test::FakeServerMacros>();
    expectFoundByItsRow<ISetupPosCtrl, setup_test::FakePos>();
    expectFoundByItsRow<IMonitorsCtrl, setup_test::FakeMonitors>();
    expectFoundByItsRow<IViewerMacrosConfigCtrl, setup_test::FakeViewerMacros>();
    expectFoundByItsRow<ITfoUserGroup, setup_test::FakeUserGroups>();
    expectFoundByItsRow<ITfoDeviceGroup, setup_test::FakeDeviceGroups>();
    expectFoundByItsRow<IEdgeServersPage, setup_test::FakeEdgeServers>();
}

}  // namespace
