#include "client/viewer/controllers/layout_screens.h"

#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace layout_screens_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;
using kct::Clock;
using kct::Live;
using kct::Map;
using kct::Playback;

class LayoutScreensTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutScreensTest()
    {
        left.setLayout(desk);
        decoder.setLayout(wall);
        right.setLayout(side);
    }

    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& decoder = addScreen("Wall", ILayoutMonitorView::kDecoder);
    ControllerTestMonitor& right = addScreen("Right", ILayoutMonitorView::kLocalScreen, true);
    TLayout* desk = makeLayout("Desk", "D-1", {Live, Playback});
    TLayout* wall = makeLayout("Wall", "W-1", {Map});
    TLayout* side = makeLayout("Side", "S-1", {Clock, Playback, Map});
    LayoutScreens screens{monitors};
};

TEST_F(LayoutScreensTest, TheActiveLayoutIsTheSelectedScreensAndNoneWithoutASelection)
{
    EXPECT_EQ(screens.selectedMonitor(), nullptr);
    EXPECT_EQ(screens.activeLayout(), nullptr);
    EXPECT_EQ(screens.primaryMonitor(), &right);

    right.select();
    EXPECT_EQ(screens.selectedMonitor(), &right);
    EXPECT_EQ(screens.activeLayout(), side);
    // A monitor added to the controller's list later is seen: the list is read, not copied.
    ControllerTestMonitor& late = addScreen("Late");
    late.setLayout(wall);
    late.select();
    EXPECT_EQ(screens.activeLayout(), wall);
    right.setLayout(nullptr);
    right.select();
    EXPECT_EQ(screens.activeLayout(), nullptr);
}

TEST_F(LayoutScreensTest, ShownLayoutsAreFoundByIdOnlyOnThisClientsScreens)
{
    EXPECT_EQ(screens.findShownLayoutById("D-1"), desk);
    EXPECT_EQ(screens.findShownLayoutById("S-1"), side);
    EXPECT_EQ(screens.findShownLayoutById("W-1"), nullptr);  // a decoder's layout is not on a screen here
    EXPECT_EQ(screens.findShownLayoutById("d-1"), nullptr);  // exactly
    EXPECT_EQ(screens.findShownLayoutById(""), nullptr);
}

TEST_F(LayoutScreensTest, PanelsAreFoundOverTheMonitorsInUseInMonitorOrder)
{
    struct Case {
        const char* what;
        int type;
        bool leftInUse;
        TfoViewerPanel* expected;
        int monitorIndex;
    };
    const Case cases[] = {
        {"the first screen's playback panel", Playback, true, desk->getPanel(1), 0},
        {"a map panel: the decoder's comes before the right screen's", Map, true, wall->getPanel(0), 1},
        {"the left screen not in use", Playback, false, side->getPanel(1), 2},
        {"no such panel", kct::Html, true, nullptr, -1},
    };
    for (const Case& c : cases) {
        left.active = c.leftInUse;
        int index = -1;
        EXPECT_EQ(screens.findPanelOfType(c.type, index), c.expected) << c.what;
        EXPECT_EQ(index, c.monitorIndex) << c.what;
    }
    left.active = true;

    EXPECT_EQ(screens.findPanelByTag(side->getPanel(2)->getTagText().toStdString()), side->getPanel(2));
    right.active = false;
    EXPECT_EQ(screens.findPanelByTag(side->getPanel(2)->getTagText().toStdString()), nullptr);
    EXPECT_EQ(screens.findPanelByTag("no such tag"), nullptr);
}

TEST_F(LayoutScreensTest, TheFirstSelectedPanelOfATypeOrOfAny)
{
    EXPECT_EQ(screens.firstSelectedPanel(0), nullptr);
    side->getPanel(1)->selected = true;
    desk->getPanel(0)->selected = true;
    EXPECT_EQ(screens.firstSelectedPanel(0), desk->getPanel(0));
    EXPECT_EQ(screens.firstSelectedPanel(Playback), side->getPanel(1));
    left.active = false;
    EXPECT_EQ(screens.firstSelectedPanel(0), side->getPanel(1));
    EXPECT_EQ(screens.firstSelectedPanel(Clock), nullptr);
}

}  // namespace layout_screens_test
