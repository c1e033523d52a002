// The camera tab's four previews as real live panels in the real strip and detail form, over a recording
// media service whose viewers carry a network dome: the panels sit in their frames, a shown camera is
// asked for in one pass by the panels on screen only, the tab's dome is the dome of the viewer its picture
// shows, stopping lets every viewer go, the privacy flag reaches all four, and either the form or the
// previews may go first.
#include "client/setup/camera/camera_page_wiring.h"
#include "client/setup/camera/camera_preview_panels.h"
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "tests/widgets/widgets_test_support.h"

#include "common/devices/dome/dome_network.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/media_service.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QPointer>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace engine = vms_common::kova_core_client;

// Gives each request a viewer of the asked camera; camera 2 has a dome. Counts passes and releases.
class RecordingMedia : public engine::IMediaService {
public:
    std::shared_ptr<engine::TDeviceViewer> start(vms_common::kova_core::StreamRequest& request) override
    {
        // The pass number is the count of passes begun so far, so two panels asking in the same
        // update give the same number.
        requests.push_back(std::to_string(request.serverId) + "/" + std::to_string(request.deviceId) + " in pass " +
                           std::to_string(begun));
        auto viewer = std::make_shared<engine::TDeviceViewer>(request.displayType);
        // The viewer carries the asked ids, which lets a test tell whose picture a panel holds and
        // whose release was recorded.
        viewer->serverId = request.serverId;
        viewer->setDeviceId(request.deviceId);
        if (request.deviceId == 2) {
            viewer->setDome(std::make_shared<vms_common::dome::TDomeNetwork>());
        }
        return viewer;
    }
    void releaseDevice(uint64_t, int32_t deviceId, int32_t) override { released.push_back(deviceId); }
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<engine::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    engine::DateTimeRange getDateTimeRange() override { return {}; }
    // Passes are counted separately at both ends, so begun > ended means that a pass is open at
    // that moment.
    void beginUpdate() override { ++begun; }
    void endUpdate(engine::StreamRequestServerMap&) override { ++ended; }

    std::vector<std::string> requests;
    std::vector<int> released;
    int begun = 0;
    int ended = 0;
};

// Builds the form, the strip and the previews in the order they depend on each other. Nothing is
// shown yet, and since only panels on screen ask for a camera, each test has to show what it wants
// to see asking.
class CameraPreviewPanelsTest : public ::testing::Test, public widgets_test::WithApp {
protected:
    CameraPreviewPanelsTest()
    {
        // The strip and the lens list are given to the form before init. The previews come last,
        // because their constructor puts the panels into frames of the finished form and strip.
        detail->setLiveImageView(&strip);
        detail->lensDescriptions = [] { return std::vector<std::string>{}; };
        detail->init();
        previews = std::make_unique<CameraPreviewPanels>(media, strip, *detail);
    }
    ~CameraPreviewPanelsTest() override
    {
        // The previews go while the form and the strip still stand, then the form, which refers to
        // the strip. A test that has already reset one of them leaves a null pointer, and
        // resetting that again does nothing.
        previews.reset();
        detail.reset();
    }

    void showTab(QWidget* page)
    {
        // The page is looked up by its widget, so the tests do not depend on the order of the tabs
        // in the form.
        QTabWidget* tabs = detail->form().devicesTabs;
        tabs->setCurrentIndex(tabs->indexOf(page));
    }

    std::shared_ptr<RecordingMedia> media = std::make_shared<RecordingMedia>();
    SetupDevicesCamerasDetailLiveImageView strip;
    CameraDetailHandlerProxy handler;
    std::unique_ptr<TSetupDevicesCamerasDetailView_> detail =
        std::make_unique<TSetupDevicesCamerasDetailView_>(&handler);
    std::unique_ptr<CameraPreviewPanels> previews;
};

TEST_F(CameraPreviewPanelsTest, EachPanelFillsItsFrame)
{
    // One frame belongs to the strip and three to the form, which decides which panels survive
    // when the form is deleted.
    const std::vector<std::pair<CameraPreviewPanels::Panel, QWidget*>> frames{
        {CameraPreviewPanels::liveImage, strip.getPreviewPanel()},
        {CameraPreviewPanels::liveTab, detail->tabs().largePreviewPanel()},
        {CameraPreviewPanels::dewarp, detail->tabs().dewarpPreviewPanel()},
        {CameraPreviewPanels::distortion, detail->tabs().distortionPreviewPanel()},
    };
    for (const auto& [which, frame] : frames) {
        TfoViewerPanelLive* panel = previews->panel(which);
        ASSERT_NE(panel, nullptr) << which;
        EXPECT_EQ(panel->parentWidget(), frame) << which;
        ASSERT_NE(frame->layout(), nullptr) << which;
        // Being a child of the frame is not enough to be resized with it; the panel has to be in
        // the frame's layout.
        EXPECT_GE(frame->layout()->indexOf(panel), 0) << which << ": the panel follows the frame's size";
        EXPECT_EQ(panel->mouseEnabled, which == CameraPreviewPanels::liveTab)
            << which << ": only the Live tab's picture takes the mouse";
        EXPECT_TRUE(panel->styleSheet().startsWith(QStringLiteral("QCustomWidget { border-right: 1px solid #747474;")))
            << which;
    }
}

TEST_F(CameraPreviewPanelsTest, ACameraIsAskedForOnceInOnePassByThePanelsOnScreenAndTheTabsDomeIsItsViewers)
{
    // Form, tab and strip are made visible before start, as a panel that is hidden at that moment
    // does not ask.
    detail->show();
    showTab(detail->form().tsPTZ);
    detail->placeLiveImage(3, true);
    strip.show();
    previews->start(42, 2, 3);
    // Only the strip's picture is on screen; the other pages' panels wait until they are shown.
    EXPECT_EQ(media->requests, (std::vector<std::string>{"42/2 in pass 1"}));
    EXPECT_EQ(media->ended, 1);
    // The PTZ tab takes its dome from the strip's picture. The pointer is compared with that
    // viewer's, so a second dome object for the same camera would fail.
    const auto ptzDome = previews->domeOfTab(3);
    ASSERT_NE(ptzDome, nullptr);
    EXPECT_EQ(ptzDome, previews->panel(CameraPreviewPanels::liveImage)->viewer()->dome());
    EXPECT_EQ(previews->domeOfTab(4), nullptr) << "the Live tab's panel holds no viewer while hidden";

    // No second start is needed: the Live tab's panel remembers the camera and asks for it when it
    // becomes visible.
    showTab(detail->form().tsLive);
    ASSERT_EQ(media->requests.size(), 2U);
    // Tests that the entry starts with server 42 and device 2. The pass number is left open.
    EXPECT_EQ(media->requests[1].rfind("42/2", 0), 0U);
    ASSERT_NE(previews->domeOfTab(4), nullptr);
    EXPECT_EQ(previews->domeOfTab(4), previews->panel(CameraPreviewPanels::liveTab)->viewer()->dome());
    // Tabs without a picture of their own have no dome; the editors' tabs ask their editors.
    EXPECT_EQ(previews->domeOfTab(8), nullptr);
    EXPECT_EQ(previews->domeOfTab(9), nullptr);
    EXPECT_EQ(previews->domeOfTab(5), nullptr);
    auto editorsDome = std::make_shared<vms_common::dome::TDomeNetwork>();
    std::vector<int> asked;
    previews->editorDome = [&](int tab) {
        asked.push_back(tab);
        return editorsDome;
    };
    EXPECT_EQ(previews->domeOfTab(5), editorsDome);
    EXPECT_EQ(previews->domeOfTab(11), editorsDome);
    // The callback was asked exactly twice, once for each editor tab queried, and was given that
    // tab's number.
    EXPECT_EQ(asked, (std::vector<int>{5, 11}));

    // Remembered here because the number of passes used by the tab change is not fixed; only the
    // one added by stop matters.
    const int passes = media->ended;
    previews->stop();
    EXPECT_EQ(previews->panel(CameraPreviewPanels::liveImage)->viewer(), nullptr);
    EXPECT_EQ(previews->panel(CameraPreviewPanels::liveTab)->viewer(), nullptr);
    // Two panels each held a viewer of camera 2, so the device is released twice, once for each.
    EXPECT_EQ(media->released, (std::vector<int>{2, 2}));
    EXPECT_EQ(media->ended, passes + 1) << "both releases in one pass";
    EXPECT_EQ(previews->domeOfTab(3), nullptr);
    EXPECT_EQ(previews->domeOfTab(4), nullptr);
}

TEST_F(CameraPreviewPanelsTest, EveryPanelReportsTheViewerItGetsAndLetsGo)
{
    std::vector<std::string> heard;
    // Set before start, so that the very first viewer is reported as well.
    previews->setViewerCallbacks(
        [&heard](const std::shared_ptr<engine::TDeviceViewer>& viewer) {
            heard.push_back("activated " + std::to_string(viewer->deviceId()));
        },
        [&heard] { heard.push_back("released"); });
    detail->show();
    showTab(detail->form().tsLive);
    previews->start(42, 2, 4);
    ASSERT_NE(previews->panel(CameraPreviewPanels::liveTab)->viewer(), nullptr);
    // One entry only: the strip is not shown in this test, so just the Live tab's panel gets a
    // viewer.
    EXPECT_EQ(heard, (std::vector<std::string>{"activated 2"}));
    previews->stop();
    EXPECT_EQ(heard, (std::vector<std::string>{"activated 2", "released"}));

    // An editor's own preview keeps the hooks its editor gave it, which run first.
    TfoViewerPanelLive editorPanel(nullptr, media);
    // The editor's hooks are in place before the panel is added, because addEditorPanel has to
    // keep them and report after them.
    editorPanel.onViewerAttached = [&heard](TfoViewerPanelVideo::DeviceViewerPtr&) { heard.push_back("own set"); };
    editorPanel.onViewerDetached = [&heard](TfoViewerPanelVideo::DeviceViewerPtr&) { heard.push_back("own gone"); };
    previews->addEditorPanel(&editorPanel);
    heard.clear();
    // The test holds the viewer itself, so the same one can be attached again after each
    // clearDevice.
    auto viewer = std::make_shared<engine::TDeviceViewer>(1);
    viewer->setDeviceId(3);
    editorPanel.setDevice(viewer);
    editorPanel.clearDevice();
    EXPECT_EQ(heard, (std::vector<std::string>{"own set", "activated 3", "own gone", "released"}));

    // Emptied, and once the previews are gone, the panels report to nobody.
    heard.clear();
    // Null callbacks are allowed and silence only the report; the editor's own hooks go on
    // running.
    previews->setViewerCallbacks(nullptr, nullptr);
    editorPanel.setDevice(viewer);
    editorPanel.clearDevice();
    // New callbacks are set just before the previews go, so a panel still reporting afterwards
    // would leave a "late" in the list. What remains are two rounds of the editor's own hooks.
    previews->setViewerCallbacks([&heard](const std::shared_ptr<engine::TDeviceViewer>&) { heard.push_back("late"); },
                                 [&heard] { heard.push_back("late"); });
    previews.reset();
    editorPanel.setDevice(viewer);
    editorPanel.clearDevice();
    EXPECT_EQ(heard, (std::vector<std::string>{"own set", "own gone", "own set", "own gone"}));
}

TEST_F(CameraPreviewPanelsTest, ACameraWithoutADomeLeavesEveryTabWithout)
{
    detail->show();
    showTab(detail->form().tsLive);
    previews->start(42, 3, 4);
    // The viewer exists, so the null dome below comes from camera 3 having none and not from a
    // missing picture.
    ASSERT_NE(previews->panel(CameraPreviewPanels::liveTab)->viewer(), nullptr);
    EXPECT_EQ(previews->domeOfTab(4), nullptr);
}

TEST_F(CameraPreviewPanelsTest, ThePrivacyFlagReachesAllFourPanelsAndLeavesTheOtherFlags)
{
    // Reads the flags of all four panels at once, so a panel that was left out shows up in one
    // comparison.
    const auto flags = [this] {
        std::vector<int> all;
        for (auto which : {CameraPreviewPanels::liveImage, CameraPreviewPanels::liveTab, CameraPreviewPanels::dewarp,
                           CameraPreviewPanels::distortion}) {
            all.push_back(previews->panel(which)->viewerFlags);
        }
        return all;
    };
    previews->setPrivacyMasksShown(false);
    // Only bit 32 is cleared: 63 & ~32 = 31. Showing the masks again sets it back, giving 63.
    EXPECT_EQ(flags(), std::vector<int>(4, 63 & ~32));
    previews->setPrivacyMasksShown(true);
    EXPECT_EQ(flags(), std::vector<int>(4, 63));
}

// Whatever tab is current, the editors' previews are given the started camera with that tab, inside the
// pass of the four panels, so that the server hears of all previews in one update.
TEST_F(CameraPreviewPanelsTest, TheEditorsAreGivenEveryStartedCameraWithTheCurrentTabInThePanelsPass)
{
    std::vector<std::string> given;
    previews->startEditorPreviews = [&](uint64_t serverId, int deviceId, int tab) {
        // Whether a pass is open is noted while the callback runs, since afterwards the counts
        // would be equal again.
        given.push_back(std::to_string(serverId) + "/" + std::to_string(deviceId) + " tab " + std::to_string(tab) +
                        (media->begun > media->ended ? " in pass" : " outside"));
    };
    // Tabs 5 and 11 are editor tabs, 0 and 9 are not, yet each start must reach the editors.
    for (int tab : {0, 5, 9, 11}) {
        previews->start(42, 3, tab);
    }
    EXPECT_EQ(given, (std::vector<std::string>{"42/3 tab 0 in pass", "42/3 tab 5 in pass", "42/3 tab 9 in pass",
                                               "42/3 tab 11 in pass"}));
    // The form is never shown here, so the four panels have nothing to ask for, but each start
    // still opens and closes its pass.
    EXPECT_EQ(media->begun, 4);
    EXPECT_EQ(media->ended, 4);
}

TEST_F(CameraPreviewPanelsTest, TheFormMayGoFirst)
{
    detail.reset();  // takes three of the panels with its frames
    // Qt deletes the panels along with their parent frames. The previews have to notice this and
    // give null instead of a dangling pointer.
    EXPECT_EQ(previews->panel(CameraPreviewPanels::liveTab), nullptr);
    EXPECT_EQ(previews->panel(CameraPreviewPanels::dewarp), nullptr);
    ASSERT_NE(previews->panel(CameraPreviewPanels::liveImage), nullptr);
    // Each call has to skip the three panels that are gone and still serve the strip's. The dome
    // of tab 4 is null because its panel no longer exists.
    previews->start(42, 2, 4);
    previews->setPrivacyMasksShown(false);
    EXPECT_EQ(previews->domeOfTab(4), nullptr);
    previews->stop();
}

TEST_F(CameraPreviewPanelsTest, ThePreviewsMayGoFirstAndTakeTheirPanels)
{
    // A QPointer turns null when its object is deleted, so it can be checked after the previews
    // are gone.
    QPointer<TfoViewerPanelLive> live = previews->panel(CameraPreviewPanels::liveImage);
    previews.reset();
    EXPECT_TRUE(live.isNull());
    // The frames outlive the previews, so the panels must have been deleted out of them, not just
    // dropped by the previews.
    EXPECT_EQ(strip.getPreviewPanel()->findChild<TfoViewerPanelLive*>(), nullptr);
    EXPECT_EQ(detail->tabs().largePreviewPanel()->findChild<TfoViewerPanelLive*>(), nullptr);
}

}  // namespace
