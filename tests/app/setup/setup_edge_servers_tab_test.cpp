// The edge servers page's holder through the setup mode's tab bar: the page is the edge servers list with
// its forms, shown while its tab "Edge Server" is current and hidden when another tab is chosen.
#include "client/app/setup/setup_edge_servers_page.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/edge/admin/edge_servers_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/app/setup/setup_fakes.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QTabBar>

#include <memory>
#include <string>

namespace {

TEST(SetupEdgeServersTab, TheTabShowsTheEdgeServersListAndLeavingHidesIt)
{
    setup_test::setupTestApp();
    auto panel = std::make_unique<BasicLayoutPanelView>();
    CtrlMenuSetup menu;
    SettingsBarCtrl bar;
    SetupEdgeServersPage edge;
    setup_test::Journal journal;
    setup_test::FakeCalendar calendar(journal);  // another tab to leave to
    menu.setLayoutPanel(panel.get());
    menu.setTabFrame(panel->tabs());
    menu.setServerPickerFrame(panel->serverPicker());
    menu.setSettingsBarFrame(panel->setupButtons());
    menu.init();
    bar.pages.edgeServers = &edge;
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
    edge_recording::EdgeServersView* view = &edge.view();
    EXPECT_EQ(edge.pageWidget(), view);
    ASSERT_TRUE(select("Calendar"));
    EXPECT_TRUE(view->isHidden());
    ASSERT_TRUE(select("Edge Server"));
    EXPECT_FALSE(view->isHidden());
    ASSERT_TRUE(select("Calendar"));
    EXPECT_TRUE(view->isHidden());
}

}  // namespace
