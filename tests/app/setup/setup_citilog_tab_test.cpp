// The Citilog page's holder through the setup mode's tab bar: entering the tab "Citilog" without a current
// server shows the page disabled; leaving the tab hides it.
#include "client/app/setup/setup_citilog_page.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/setup/analytics/citilog/citilog_view.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/app/setup/setup_fakes.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QTabBar>

#include <memory>
#include <string>

namespace {

// Through the setup mode's tab bar: the tab without a current server shows a disabled page; leaving the tab
// hides it.
TEST(SetupCitilogTab, TheTabWithoutACurrentServerShowsADisabledPageAndLeavingHidesIt)
{
    setup_test::setupTestApp();
    auto panel = std::make_unique<BasicLayoutPanelView>();
    CtrlMenuSetup menu;
    SettingsBarCtrl bar;
    SetupCitilogPage citilog;
    setup_test::Journal journal;
    setup_test::FakeCalendar calendar(journal);  // another tab to leave to
    menu.setLayoutPanel(panel.get());
    menu.setTabFrame(panel->tabs());
    menu.setServerPickerFrame(panel->serverPicker());
    menu.setSettingsBarFrame(panel->setupButtons());
    menu.init();
    bar.pages.tabPages["Citilog"] = &citilog;
    bar.pages.calendar = &calendar;
    bar.menu = &menu;
    bar.attachForm(panel->setupButtons());
    bar.attachPages(panel->form()->paLayout);
    bar.init();
    const vms_common::kova_core_client::OperatorRights all("[ServerManagement]\nx=1\n[ViewerManagement]\nx=1\n",
                                                           std::string(), 1);
    bar.setRights(all);
    menu.setRights(all);
    menu.showMenu();
    bar.setServer(nullptr);
    auto select = [&](const std::string& name) {
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        return menu.currentName() == name;
    };
    CitilogView* view = citilog.ctrl().view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(citilog.pageWidget(), view);
    ASSERT_TRUE(select("Calendar"));
    EXPECT_TRUE(view->isHidden());
    ASSERT_TRUE(select("Citilog"));
    EXPECT_FALSE(view->isHidden());
    EXPECT_FALSE(view->isEnabled());
    ASSERT_TRUE(select("Calendar"));
    EXPECT_TRUE(view->isHidden());
}

}  // namespace
