// The full-screen layout of a monitor: its four fixed panels, the strips under the shown panel (115 pixels
// of live controls under a dome camera, 175 of playback controls or 214 of timeline), what each mode shows,
// and hiding without unloading.
#include "client/viewer/layouts/layout_full_screen.h"

#include "client/viewer/controls/playback_form.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/widgets/controls/custom_label.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/model/param/param_types.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace layout_full_screen_test {

using namespace layouts_test;
namespace engine = vms_common::kova_core_client;
namespace kct = vms_common::kova_core_types;

// Sets the option for one test and puts the old value back.
class ScopedTimelineOption {
public:
    // The old value is read in the initializer list, before the body overwrites it. The options
    // belong to the one ClientEnvironment of the process, so a value left behind would reach the
    // tests that run after this one.
    explicit ScopedTimelineOption(bool on)
        : old_(engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::EnableTimelinePanel))
    {
        engine::ClientEnvironment::instance().options.setBool(engine::ClientOption::EnableTimelinePanel, on);
    }
    ~ScopedTimelineOption()
    {
        engine::ClientEnvironment::instance().options.setBool(engine::ClientOption::EnableTimelinePanel, old_);
    }
    // A copy would put the old value back a second time, at the end of its own life.
    ScopedTimelineOption(const ScopedTimelineOption&) = delete;
    ScopedTimelineOption& operator=(const ScopedTimelineOption&) = delete;

private:
    bool old_;
};

// The modes the tests ask for are 1 for live, 2 for playback, 12, which also shows the live panel,
// and 5, which shows none. fitToWindow is 1 so that a test can see it arrive at the panel.
FullScreenRequest request(int mode, uint64_t serverId = 5, int deviceId = 7)
{
    FullScreenRequest r;
    r.mode = mode;
    r.serverId = serverId;
    r.deviceId = deviceId;
    r.fitToWindow = 1;
    return r;
}

// A layout of 1280 x 1000 whose panels are made with the timeline option as given.
class FullScreenTest : public ::testing::Test, public WithApp {
protected:
    // The option is already set when createPanels() decides which panels to make. The height of
    // 1000 is what the expected rectangles add up to: 825 + 175, 786 + 214 and 885 + 115.
    explicit FullScreenTest(bool timeline = false) : option(timeline), layout(std::make_unique<TFullScreenLayout>())
    {
        layout->sectionName = "Full Screen";
        layout->sizing().setFixedResolution(true);
        layout->sizing().setResolution(QSize(1280, 1000));
        layout->createPanels();
    }

    // isHidden() reads the panel's own flag, while isVisible() would also need every parent to be
    // visible. A null panel counts as not shown.
    bool shown(const TfoViewerPanel* panel) const { return panel != nullptr && !panel->isHidden(); }

    // Declared before the layout, so it is set before the layout is built and put back only after
    // the layout is gone.
    ScopedTimelineOption option;
    std::unique_ptr<TFullScreenLayout> layout;
};

class FullScreenTimelineTest : public FullScreenTest {
protected:
    FullScreenTimelineTest() : FullScreenTest(true) {}
};

TEST_F(FullScreenTest, MakesFourHiddenPanelsNumberedInOrder)
{
    ASSERT_EQ(layout->panels.Count(), 4);
    EXPECT_FALSE(layout->useTimeline);
    EXPECT_EQ(layout->getPanel(0), layout->livePanel);
    EXPECT_EQ(layout->getPanel(2), layout->playbackPanel);
    EXPECT_EQ(layout->timelinePanel, nullptr);
    for (int i = 0; i < 4; ++i) {
        // The ids count from 1 while getPanel() counts from 0.
        EXPECT_EQ(layout->getPanel(i)->id, i + 1);
        EXPECT_TRUE(layout->getPanel(i)->isHidden()) << i;
    }
    EXPECT_TRUE(layout->panelsLoaded);
    layout->createPanels();
    EXPECT_EQ(layout->panels.Count(), 4) << "made once";
}

TEST_F(FullScreenTest, PlaybackWithoutTheTimelineLeaves175PixelsForTheControls)
{
    layout->setView(request(2));
    layout->setLayoutVisible(true);
    EXPECT_EQ(layout->playbackPanel->geometry(), QRect(0, 0, 1280, 825));
    EXPECT_EQ(layout->getPanel(3)->geometry(), QRect(0, 825, 1280, 175));
    EXPECT_TRUE(shown(layout->playbackPanel));
    EXPECT_TRUE(shown(layout->getPanel(3)));
    EXPECT_FALSE(shown(layout->livePanel));
    EXPECT_TRUE(layout->playbackPanel->selected);
    EXPECT_EQ(layout->selectedPanel, layout->playbackPanel);
    EXPECT_EQ(layout->playbackPanel->fitToWindow, 1);
    EXPECT_EQ(layout->getDeviceId(), 7);
    EXPECT_EQ(layout->getServerId(), 5U);
    EXPECT_EQ(layout->livePanel->deviceId, 0) << "only the shown panel takes the camera";
}

TEST_F(FullScreenTimelineTest, PlaybackWithTheTimelineLeaves214PixelsAndRemembersTheSpeed)
{
    ASSERT_TRUE(layout->useTimeline);
    ASSERT_NE(layout->timelinePanel, nullptr);
    EXPECT_EQ(layout->getPanel(3), layout->timelinePanel);
    FullScreenRequest r = request(2, 3, 9);
    r.playbackSpeed = -3;
    layout->setView(r);
    layout->setLayoutVisible(true);
    EXPECT_EQ(layout->playbackPanel->geometry(), QRect(0, 0, 1280, 786));
    EXPECT_EQ(layout->timelinePanel->geometry(), QRect(0, 786, 1280, 214));
    // The speed and the thumbnail cameras are kept in the panel state cache under the panel's tag,
    // so the test looks there and not at the panel.
    const auto& record = PanelStateCache::instance().timelines.at(layout->timelinePanel->tag);
    EXPECT_EQ(record.speed, -3);
    EXPECT_EQ(record.showThumbnails.count(PanelStateCache::Camera{3, 9}), 1U);
    r.playbackSpeed = 2;
    layout->setView(r);
    // The stored speed is not always the number asked for: -3 is kept as it is, while 2 is stored
    // as 3.
    EXPECT_EQ(PanelStateCache::instance().timelines.at(layout->timelinePanel->tag).speed, 3);
    // The cache is shared by the whole process, so the record is taken out while the layout, and
    // with it the tag, still exists.
    PanelStateCache::instance().timelines.erase(layout->timelinePanel->tag);
}

TEST_F(FullScreenTest, ALiveCameraWithoutDomeFillsTheScreenAndADomeGetsTheControlsStrip)
{
    layout->setView(request(1));
    layout->setLayoutVisible(true);
    EXPECT_EQ(layout->livePanel->geometry(), QRect(0, 0, 1280, 1000));
    EXPECT_TRUE(shown(layout->livePanel));
    EXPECT_FALSE(shown(layout->getPanel(1)));
    EXPECT_FALSE(shown(layout->playbackPanel));
    EXPECT_EQ(layout->getDeviceId(), 7);

    // The device counts as a dome through its matrix type text; the assertion makes sure of this
    // first, or the strip checked below would have no reason to appear.
    auto dome = std::make_shared<engine::TDeviceViewer>(1);
    dome->settings->MatrixType->setText("Pelco");
    ASSERT_NE(dome->settings->getDomeType(), 0);
    layout->livePanel->setDevice(dome);
    // setDevice() goes past setView(), so the layout is shown again to lay the panels out for the
    // dome: 1000 less 115 leaves 885.
    layout->setLayoutVisible(true);
    EXPECT_EQ(layout->livePanel->geometry(), QRect(0, 0, 1280, 885));
    EXPECT_EQ(layout->getPanel(1)->geometry(), QRect(0, 885, 1280, 115));
    EXPECT_EQ(layout->getPanel(1)->getPanelType(), kct::ControlsLive);
    EXPECT_TRUE(shown(layout->getPanel(1)));
    EXPECT_EQ(layout->getDeviceViewer(), dome);
    layout->livePanel->clearDevice();
}

TEST_F(FullScreenTest, ModeTwelveShowsTheLivePanelAndModeFiveNothing)
{
    layout->setView(request(12));
    layout->setLayoutVisible(true);
    EXPECT_TRUE(shown(layout->livePanel));
    EXPECT_EQ(layout->getServerId(), 5U);

    layout->setLayoutVisible(false);
    // The request carries a real server and camera, so the zeros below show that the getters
    // answer from a shown panel and not from the last request.
    layout->setView(request(5, 6, 8));
    layout->setLayoutVisible(true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(shown(layout->getPanel(i))) << i;
    }
    EXPECT_EQ(layout->getDeviceId(), 0);
    EXPECT_EQ(layout->getServerId(), 0U);
    EXPECT_EQ(layout->getOsdStyleId(), 0);
    EXPECT_EQ(layout->getOnScreenMessageId(), "");
    EXPECT_EQ(layout->getDeviceViewer(), nullptr);
    EXPECT_EQ(layout->livePanel->deviceId, 0);
    EXPECT_EQ(layout->playbackPanel->deviceId, 0);
}

// The playback controls strip is handed to the owner again with every view, carrying the playback
// controller the request names, so that the owner attaches it to that controller.
TEST_F(FullScreenTest, ThePlaybackStripJoinsTheRequestsPlaybackController)
{
    std::vector<int> attached;
    // The index is copied during the call. The strip comes again with the next view and a new
    // index, so a list of form pointers would read 0 twice at the end. The panels were made before
    // this callback was set, so their making adds no entry.
    layout->callbacks().onPlaybackControlsAttach = [&](TfoPlayback* form) { attached.push_back(form->playbackIndex); };
    FullScreenRequest r = request(2);
    r.playbackIndex = 1;
    layout->setView(r);
    r.playbackIndex = 0;
    layout->setView(r);
    EXPECT_EQ(attached, (std::vector<int>{1, 0}));
}

TEST(FullScreenPlayerTest, ThePlayerPairsPlaybackWithTheControlsEvenWithTheTimelineOption)
{
    WithApp app;
    // With the option on, the missing timeline can only come from the client mode.
    ScopedTimelineOption option(true);
    engine::ClientEnvironment& environment = engine::ClientEnvironment::instance();
    const int32_t mode = environment.clientMode;
    // The client mode is 0 only while the constructor runs and is put back before createPanels().
    // The layout therefore has to settle that it is a player when it is built.
    environment.clientMode = 0;
    TFullScreenLayout player;
    environment.clientMode = mode;
    player.sizing().setFixedResolution(true);
    player.sizing().setResolution(QSize(1280, 1000));
    player.createPanels();
    EXPECT_FALSE(player.useTimeline);
    EXPECT_EQ(player.timelinePanel, nullptr);
    ASSERT_NE(player.playbackControlsPanel, nullptr);
    EXPECT_EQ(player.getPanel(3), player.playbackControlsPanel);
    player.setView(request(2));
    player.setLayoutVisible(true);
    EXPECT_EQ(player.playbackControlsPanel->geometry(), QRect(0, 825, 1280, 175));
}

TEST_F(FullScreenTest, HidingKeepsThePanelsAndResetForgetsTheCamera)
{
    layout->setView(request(2));
    layout->setLayoutVisible(true);
    layout->setLayoutVisible(false);
    EXPECT_EQ(layout->panels.Count(), 4) << "the panels live as long as the layout";
    EXPECT_TRUE(layout->background->isHidden());
    EXPECT_FALSE(shown(layout->playbackPanel));
    // A zoom of 2.0 differs from the default, so the 1.0 at the end has to come from reset().
    layout->playbackPanel->digitalZoom().setState({0.2, 0.3, 2.0});
    layout->reset();
    EXPECT_EQ(layout->mode, 0);
    EXPECT_EQ(layout->playbackPanel->deviceId, 0);
    EXPECT_DOUBLE_EQ(layout->playbackPanel->digitalZoom().state().zoom, 1.0);
}

}  // namespace layout_full_screen_test
