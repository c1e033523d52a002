// The live mode's event-history panels: a layout shown on a monitor whose event list becomes the event
// list controller's has its history panels listed with the pictures they show.
#include "client/app/ctrl_main_viewer.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "tests/app/live_mode_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "Plain": one video panel; "Wall": an event playback panel, the event list and two linked history panels.
std::string liveHistoryLayouts()
{
    std::string text = "[Plain]\r\nname=Plain\r\nVersion=2\r\nPanelCount=1\r\n"
                       "Panel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=640\r\nPanel.1.Height=480\r\n"
                       "Panel.1.Type=1\r\nPanel.1.Name=Video\r\nPanel.1.Id=1\r\n\r\n";
    text += "[Wall]\r\nname=Wall\r\nVersion=2\r\nPanelCount=4\r\n"
            "Panel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=640\r\nPanel.1.Height=360\r\n"
            "Panel.1.Type=6\r\nPanel.1.Name=Playback\r\nPanel.1.Id=1\r\n"
            "Panel.2.Left=640\r\nPanel.2.Top=0\r\nPanel.2.Width=640\r\nPanel.2.Height=360\r\n"
            "Panel.2.Type=3\r\nPanel.2.Name=Events\r\nPanel.2.Id=2\r\n";
    for (int n = 1; n <= 2; ++n) {
        const std::string key = "Panel." + std::to_string(n + 2) + ".";
        text += key + "Left=" + std::to_string((n - 1) * 640) + "\r\n" + key + "Top=360\r\n" + key + "Width=640\r\n" +
                key + "Height=360\r\n" + key + "Type=18\r\n" + key + "Name=History " + std::to_string(n) + "\r\n" +
                key + "Id=" + std::to_string(n + 2) + "\r\n" + key + "EventHistoryId=" + std::to_string(n) + "\r\n" +
                key + "EventHistoryLinkId=" + std::to_string(n - 1) + "\r\n" + key + "EventHistoryServerIds=7\r\n" +
                key + "EventHistoryDeviceIds=1\r\n" + key + "EventHistoryEnabledEvents=Motion\r\n";
    }
    return text + "\r\n";
}

std::vector<TfoViewerPanelEventHistory*> liveHistoryPanels(TLayout& layout)
{
    std::vector<TfoViewerPanelEventHistory*> found;
    for (TfoViewerPanel* panel : layout.panels) {
        if (auto* history = dynamic_cast<TfoViewerPanelEventHistory*>(panel)) {
            found.push_back(history);
        }
    }
    return found;
}

class LiveEventHistoryPanels : public live_test::LiveModeFixture {};

// The wall is shown after a layout without an event list: once its event list is the controller's, each of
// its history panels holds a picture to take the events looked at (an empty panel takes none, so the wall
// stayed empty until another layout change collected the panels again).
TEST_F(LiveEventHistoryPanels, AWallShownAfterALayoutWithoutAnEventListHoldsItsPictures)
{
    makeAndInit();
    viewer->ctrlLayout->setLayoutsText(liveHistoryLayouts());
    local.selected = true;
    // The layout controller tells the live mode of each layout a monitor shows, once.
    viewer->ctrlLayout->placement().selectLayout("Plain");
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(viewer->ctrlEventList->layout(), nullptr);

    viewer->ctrlLayout->placement().selectLayout("Wall");
    ASSERT_NE(local.layout(), nullptr);
    ASSERT_EQ(local.layout()->sectionName, "Wall");
    EXPECT_EQ(viewer->ctrlEventList->layout(), local.layout());
    const std::vector<TfoViewerPanelEventHistory*> panels = liveHistoryPanels(*local.layout());
    ASSERT_EQ(panels.size(), 2u);
    for (const TfoViewerPanelEventHistory* panel : panels) {
        EXPECT_NE(panel->image(), nullptr) << panel->settings.historyId;
    }

    // Shown again after the plain layout, the wall's panels hold their pictures once more.
    viewer->ctrlLayout->placement().selectLayout("Plain");
    EXPECT_EQ(viewer->ctrlEventList->layout(), nullptr);
    viewer->ctrlLayout->placement().selectLayout("Wall");
    for (const TfoViewerPanelEventHistory* panel : liveHistoryPanels(*local.layout())) {
        EXPECT_NE(panel->image(), nullptr) << panel->settings.historyId;
    }
}

}  // namespace
