#include "client/viewer/controllers/layout_target_panels.h"

#include "client/viewer/controllers/layout_display_styles.h"
#include "client/viewer/controllers/layout_playback_buttons.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/panel_display_settings.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/widgets/controls/custom_label.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace layout_target_panels_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;

// Desk (on Left, number 1): live, target, playback. Side (on Right, number 2): live. Left has a full-screen
// layout. The controller's steps are recorded; showing a layout places it on the monitor.
class LayoutTargetPanelsTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutTargetPanelsTest()
    {
        right.number_ = 2;
        fullScreen.sectionName = "Full Screen";
        fullScreen.createPanels();
        left.fullScreen = &fullScreen;
        left.window()->resize(800, 400);
        place(desk, left);
        place(side, right);
        left.select();
        known = {desk, side};
    }
    ~LayoutTargetPanelsTest() override { fullScreen.setContainer(nullptr); }

    void place(TLayout* layout, ControllerTestMonitor& monitor)
    {
        monitor.setLayout(layout);
        layout->setContainer(monitor.layoutContainer());
        layout->showPanels();
        monitor.window()->show();
        layout->setLayoutVisible(true);
    }
    TfoViewerPanelTarget* target() const { return qobject_cast<TfoViewerPanelTarget*>(desk->getPanel(1)); }
    PanelDisplaySettings camera(uint64_t serverId, int32_t deviceId, int32_t panelId) const
    {
        PanelDisplaySettings display;
        display.displayType = 1;
        display.serverId = serverId;
        display.deviceId = deviceId;
        display.panelId = panelId;
        return display;
    }
    bool isKnown(const TLayout* layout) const
    {
        return std::find(known.begin(), known.end(), layout) != known.end() || layout == &fullScreen;
    }

    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& right = addScreen("Right");
    TLayout* desk = makeLayout("Desk", "D-1", {kct::Live, kct::Target, kct::Playback});
    TLayout* side = makeLayout("Side", "S-1", {kct::Live});
    TFullScreenLayout fullScreen;
    std::vector<const TLayout*> known;
    std::vector<std::string> shown;  // "<layout> on <monitor>" for each showLayout step
    std::vector<bool> commandDuringToggle;

    std::array<TCtrlPlayback, 2> playbackPair;
    std::unique_ptr<ryx::osd::StyleCtrl> osdStyles;
    std::unique_ptr<OSMCtrl> osmStyles;
    LayoutList layouts{false};
    LayoutList receivedLayouts{false};
    TLayout* lastLayout = nullptr;
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> settings;
    std::string userSchemeId;
    std::string userName = "anna";
    bool editMode = false;
    uint8_t inputBlocked = 0;
    bool applyingCommand = false;
    LayoutTargetPanels::ViewerCallback onViewerSelected;
    LayoutScreens screens{monitors};
    LayoutPlaybackButtons playbacks{playbackPair, screens};
    LayoutDisplayStyles styles{osdStyles, osmStyles, screens, layouts, receivedLayouts, lastLayout};
    LayoutTargetPanels targets{
        {screens, playbacks, styles, settings, userSchemeId, userName, editMode, inputBlocked, applyingCommand,
         onViewerSelected},
        {[this](TLayout* layout, ILayoutMonitorView* monitor, bool /*checkDecoder*/, bool /*notify*/) {
             shown.push_back(layout->sectionName + " on " + monitor->name());
             place(layout, *static_cast<ControllerTestMonitor*>(monitor));
         },
         [](TLayout* /*layout*/) {}, [](TfoViewerPanel* /*panel*/) {}, [] { return nullptr; },
         [this](const TLayout* layout) { return isKnown(layout); },
         [this](const PanelDisplaySettings& display, ILayoutMonitorView* monitor) {
             commandDuringToggle.push_back(applyingCommand);
             targets.toggleFullScreen(display, monitor);
         }}};
};

TEST_F(LayoutTargetPanelsTest, FullScreenStandsInForTheLayoutBehindUntilToggledBack)
{
    EXPECT_FALSE(targets.showsFullScreen(&left));
    targets.toggleFullScreen(camera(12, 8, 1), &left);
    EXPECT_EQ(left.layout(), &fullScreen);
    EXPECT_TRUE(targets.showsFullScreen(&left));
    EXPECT_EQ(fullScreen.getDeviceId(), 8);
    EXPECT_EQ(targets.fullScreenLayoutBehind(&left), desk);
    EXPECT_TRUE(targets.fullScreenStandsInFor(&fullScreen, desk));
    EXPECT_FALSE(targets.fullScreenStandsInFor(&fullScreen, side));
    EXPECT_EQ(targets.fullScreenLayoutBehind(&right), nullptr);

    targets.toggleFullScreen(PanelDisplaySettings(), &left);
    EXPECT_EQ(left.layout(), desk);
    EXPECT_FALSE(targets.showsFullScreen(&left));
    EXPECT_FALSE(targets.fullScreenStandsInFor(&fullScreen, desk));
    EXPECT_EQ(shown, (std::vector<std::string>{"Full Screen on Left", "Desk on Left"}));
    // A monitor without a full-screen layout, and none at all, change nothing.
    targets.toggleFullScreen(camera(12, 8, 1), &right);
    targets.toggleFullScreen(camera(12, 8, 1), nullptr);
    EXPECT_EQ(right.layout(), side);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(LayoutTargetPanelsTest, ALayoutBehindThatWentIsNeverShownAgain)
{
    targets.toggleFullScreen(camera(12, 8, 1), &left);
    known.clear();  // the layouts were read again meanwhile
    EXPECT_EQ(targets.fullScreenLayoutBehind(&left), nullptr);
    shown.clear();
    targets.toggleFullScreen(PanelDisplaySettings(), &left);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(fullScreen.getDeviceId(), 0);
    EXPECT_TRUE(fullScreen.background->isHidden());
}

TEST_F(LayoutTargetPanelsTest, TargetPanelsWatchTheMonitorsTheirSourcesName)
{
    target()->setSourceEnabled(1, true);
    target()->setSourceEnabled(2, false);
    struct Case {
        const char* what;
        int number;
        bool decoder;
        TfoViewerPanelTarget* expected;
    };
    const Case cases[] = {
        {"a watched monitor", 1, false, target()},      {"a monitor not watched", 2, false, nullptr},
        {"a number outside 1 to 4", 5, false, nullptr}, {"no number", 0, false, nullptr},
        {"the layout on a decoder", 1, true, nullptr},
    };
    for (const Case& c : cases) {
        ControllerTestMonitor& asking = addScreen(std::string("Asking ") + c.what);
        asking.number_ = c.number;
        if (c.decoder) {
            left.setLayout(nullptr);
            ControllerTestMonitor& decoder = addScreen("Decoder", ILayoutMonitorView::kDecoder);
            decoder.setLayout(desk);
        }
        EXPECT_EQ(targets.findTargetPanel(&asking), c.expected) << c.what;
    }
}

TEST_F(LayoutTargetPanelsTest, AnActionGoesToTheWatchingTargetPanelElseFullScreenAsACommand)
{
    target()->setSourceEnabled(1, true);
    TLayout::TargetActionInfo info;
    info.serverId = 12;
    info.deviceId = 8;
    info.streamDisplayType = 1;
    info.panelId = 1;
    info.layoutTag = desk->tag;
    targets.handleTargetAction(info);
    EXPECT_EQ(target()->deviceId, 8);
    EXPECT_EQ(left.layout(), desk);
    EXPECT_TRUE(commandDuringToggle.empty());

    // Without a camera: only the target panels are cleared.
    info.serverId = 0;
    targets.handleTargetAction(info);
    EXPECT_EQ(target()->deviceId, 0);
    EXPECT_EQ(left.layout(), desk);

    // Kind 4 always full screen, through the controller's toggle and as a command.
    info.serverId = 12;
    info.panelType = 4;
    info.deviceId = 9;
    targets.handleTargetAction(info);
    EXPECT_EQ(left.layout(), &fullScreen);
    EXPECT_EQ(fullScreen.getDeviceId(), 9);
    EXPECT_EQ(target()->deviceId, 0);
    EXPECT_EQ(commandDuringToggle, std::vector<bool>{true});
    EXPECT_FALSE(applyingCommand);
}

}  // namespace layout_target_panels_test
