// The pages known by their tab's name alone through the setup mode's tab bar: the Citilog page's holder, and
// each such page as its own row makes it; entering its tab without a current server shows the page disabled,
// leaving the tab hides it.
#include "client/app/setup/setup_citilog_page.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/setup/analytics/citilog/citilog_view.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/app/setup/setup_fakes.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QTabBar>

#include <algorithm>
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

// Each page known by its tab's name alone, made by its row's own maker: it goes into the page area, its tab
// (in for an administrator with a selected server) shows it disabled while no server is connected, and
// leaving the tab hides it.
class SetupTabPageRow : public ::testing::TestWithParam<const char*> {};

TEST_P(SetupTabPageRow, ItsRowsMakerMakesThePageItsTabShowsAndLeavingHides)
{
    setup_test::setupTestApp();
    const SetupPageRow* row = setupPageRow(GetParam());
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->make, nullptr);
    auto panel = std::make_unique<BasicLayoutPanelView>();
    CtrlMenuSetup menu;
    SettingsBarCtrl bar;
    setup_test::Journal journal;
    setup_test::FakeCalendar calendar(journal);  // another tab to leave to
    // After the page area: a page goes before the area that holds its widget.
    std::unique_ptr<ISetupPage> page = row->make();
    ASSERT_NE(page, nullptr);
    QWidget* widget = page->pageWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isHidden());
    menu.setLayoutPanel(panel.get());
    menu.setTabFrame(panel->tabs());
    menu.setServerPickerFrame(panel->serverPicker());
    menu.setSettingsBarFrame(panel->setupButtons());
    menu.init();
    bar.pages.tabPages[GetParam()] = page.get();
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
    if (row->optionalNeighbour != nullptr) {
        menu.showOptionalTab(GetParam(), true);
    }
    bar.setServer(nullptr);
    auto select = [&](const std::string& name) {
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        return menu.currentName() == name;
    };
    EXPECT_TRUE(panel->form()->paLayout->isAncestorOf(widget)) << "placed in the page area";
    ASSERT_TRUE(select("Calendar"));
    EXPECT_TRUE(widget->isHidden());
    ASSERT_TRUE(select(GetParam()));
    EXPECT_FALSE(widget->isHidden());
    EXPECT_FALSE(widget->isEnabled()) << "no server is connected";
    ASSERT_TRUE(select("Calendar"));
    EXPECT_TRUE(widget->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupTabPageRow, ::testing::Values("Citilog", "User Schemes", "Failover"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

}  // namespace
