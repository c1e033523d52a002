// The setup pages the client places in the monitor window's page area (their real controllers and views, as
// the composition makes them): a page takes room there only while its tab shows it, so the layout of the
// live mode, which shares the area, has all of it otherwise.
#include "client/app/setup/setup_calendar_page.h"
#include "client/app/setup/setup_devices_page.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_pos_page.h"
#include "client/app/setup/setup_profiles_page.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "tests/app/setup/setup_fakes.h"

#include <QLayout>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class SetupPageArea_real : public ::testing::Test {
protected:
    SetupPageArea_real()
    {
        SetupPageFactories factories = fakes.factories();
        factories.set<ISetupDevicesCtrl>(makeSetupDevicesPageWithViews);
        factories.set<ISetupPosCtrl>(makeSetupPosPage);
        factories.set<ISetupProfilesAdminCtrl>(makeSetupProfilesPageWithForm);
        factories.set<IBlinkItemExecuteCtrl>(makeSetupCalendarPage);
        admin = std::make_unique<TCtrlMainAdmin>(SetupPageFactories::Media(), SetupPageFactories::Thumbnails(),
                                                 std::move(factories));
        admin->init();
        SettingsBarPages all;
        admin->fillSettingsBarPages(all);
        pages = {{"Devices", all.get<ISetupDevicesCtrl>()},
                 {"POS", all.get<ISetupPosCtrl>()},
                 {"Profiles", all.get<ISetupProfilesAdminCtrl>()},
                 {"Calendar", all.get<ICalendarCtrl>()}};
        bar.pages.set<ISetupDevicesCtrl>(all.get<ISetupDevicesCtrl>());
        bar.pages.set<ISetupPosCtrl>(all.get<ISetupPosCtrl>());
        bar.pages.set<ISetupProfilesAdminCtrl>(all.get<ISetupProfilesAdminCtrl>());
        bar.pages.set<ICalendarCtrl>(all.get<ICalendarCtrl>());
        panel.resize(1400, 900);
        bar.attachPages(panel.layoutArea());
        // What a layout of the live mode puts into the same area.
        layout = new QWidget;
        panel.layoutArea()->layout()->addWidget(layout);
        panel.show();
    }

    struct App {
        App() { setup_test::setupTestApp(); }
    } app;
    setup_test::Journal journal;
    setup_test::FakeSetupPages fakes{journal};
    std::unique_ptr<TCtrlMainAdmin> admin;
    SettingsBarCtrl bar;
    BasicLayoutPanelView panel;
    std::vector<std::pair<std::string, ISetupPage*>> pages;
    QWidget* layout = nullptr;
};

TEST_F(SetupPageArea_real, APageTakesRoomOnlyWhileItsTabShowsIt)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QWidget* area = panel.layoutArea();
    for (const auto& [name, page] : pages) {
        ASSERT_NE(page, nullptr) << name;
        ASSERT_NE(page->pageWidget(), nullptr) << name;
        EXPECT_EQ(page->pageWidget()->parentWidget(), area) << name;
        EXPECT_FALSE(page->pageWidget()->isVisible()) << name << ": placed hidden";
    }
    area->layout()->activate();
    const int whole = layout->height();
    EXPECT_GE(whole, area->height() - 40) << "the layout has the area to itself";

    for (const auto& [name, page] : pages) {
        page->showPage(true);
        EXPECT_TRUE(page->pageWidget()->isVisible()) << name;
        page->showPage(false);
        EXPECT_FALSE(page->pageWidget()->isVisible()) << name << ": hidden with its tab";
    }
    area->layout()->activate();
    EXPECT_EQ(layout->height(), whole) << "no page left behind takes a share";
}

}  // namespace
