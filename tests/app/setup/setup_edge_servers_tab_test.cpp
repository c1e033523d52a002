// The edge servers page's holder through the setup mode's tab bar: the page is the edge servers list with
// its forms, shown while its tab "Edge Server" is current and hidden when another tab is chosen.
#include "client/app/setup/setup_edge_servers_page.h"
#include "client/edge/admin/edge_servers_view.h"
#include "tests/app/setup/setup_tab_bar_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(SetupEdgeServersTab, TheTabShowsTheEdgeServersListAndLeavingHidesIt)
{
    setup_test::SetupTabBarRig rig;
    SetupEdgeServersPage edge;
    rig.bar.pages.set<IEdgeServersPage>(&edge);
    rig.start();
    edge_recording::EdgeServersView* view = &edge.view();
    EXPECT_EQ(edge.pageWidget(), view);
    ASSERT_TRUE(rig.select("Calendar"));
    EXPECT_TRUE(view->isHidden());
    ASSERT_TRUE(rig.select("Edge Server"));
    EXPECT_FALSE(view->isHidden());
    ASSERT_TRUE(rig.select("Calendar"));
    EXPECT_TRUE(view->isHidden());
}

}  // namespace
