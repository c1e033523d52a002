// The pages known by their tab's name alone through the setup mode's tab bar: the Citilog page's holder, and
// each such page as its own row makes it; entering its tab without a current server shows the page disabled,
// leaving the tab hides it.
#include "client/app/setup/setup_citilog_page.h"
#include "client/app/setup/setup_page_table.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/setup/analytics/citilog/citilog_view.h"
#include "tests/app/setup/setup_tab_bar_rig.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Through the setup mode's tab bar: the tab without a current server shows a disabled page; leaving the tab
// hides it.
TEST(SetupCitilogTab, TheTabWithoutACurrentServerShowsADisabledPageAndLeavingHidesIt)
{
    setup_test::SetupTabBarRig rig;
    SetupCitilogPage citilog;
    rig.bar.pages.setAt<ISetupPage>("Citilog", &citilog);
    rig.start();
    CitilogView* view = citilog.ctrl().view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(citilog.pageWidget(), view);
    ASSERT_TRUE(rig.select("Calendar"));
    EXPECT_TRUE(view->isHidden());
    ASSERT_TRUE(rig.select("Citilog"));
    EXPECT_FALSE(view->isHidden());
    EXPECT_FALSE(view->isEnabled());
    ASSERT_TRUE(rig.select("Calendar"));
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
    ASSERT_NE(row->maker, nullptr);
    setup_test::SetupTabBarRig rig;
    // After the rig's page area: a page goes before the area that holds its widget.
    std::unique_ptr<ISetupPage> page = row->maker();
    ASSERT_NE(page, nullptr);
    QWidget* widget = page->pageWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isHidden());
    rig.bar.pages.setAt<ISetupPage>(GetParam(), page.get());
    rig.start(row->optionalNeighbour != nullptr ? GetParam() : nullptr);
    EXPECT_TRUE(rig.panel->form()->paLayout->isAncestorOf(widget)) << "placed in the page area";
    ASSERT_TRUE(rig.select("Calendar"));
    EXPECT_TRUE(widget->isHidden());
    ASSERT_TRUE(rig.select(GetParam()));
    EXPECT_FALSE(widget->isHidden());
    EXPECT_FALSE(widget->isEnabled()) << "no server is connected";
    ASSERT_TRUE(rig.select("Calendar"));
    EXPECT_TRUE(widget->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupTabPageRow, ::testing::Values("Citilog", "User Schemes", "Failover"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

}  // namespace
