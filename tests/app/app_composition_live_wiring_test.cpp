// The live mode's wiring, checked by what it does: the parts the main controller shares reach every layout
// controller that uses them, and the hooks of the layouts, the monitors and the playbacks reach the parts
// they should call with the values given.
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_layout_editor.h"
#include "client/app/live_mode_switch.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/layout_sequences.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/editor/new_layout_dialog.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/resolution_store.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/media_service/media_service.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/utils/network_adapter_list.h"
#include "tests/app/live_mode_test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using live_test::liveInOrder;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

// A media service that records what the live mode asks of it.
class WiringRecordingMedia : public vms_common::kova_core_client::IMediaService {
public:
    explicit WiringRecordingMedia(live_test::CallLog& log) : rec(log, "Media") {}
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> start(vms_common::kova_core::StreamRequest&) override
    {
        return {};
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool value) override { rec.record(std::string("setPlaybackAudio ") + (value ? "1" : "0")); }
    vms_common::kova_core_client::DateTimeRange getDateTimeRange() override { return {}; }
    void beginUpdate() override {}
    void endUpdate(vms_common::kova_core_client::StreamRequestServerMap&) override {}

    live_test::LiveRecorder rec;
};

class AppCompositionLiveWiring : public live_test::LiveModeFixture {
protected:
    AppCompositionLiveWiring() : media(std::make_shared<WiringRecordingMedia>(log)) {}
    ~AppCompositionLiveWiring() override
    {
        auto& options = ClientEnvironment::instance().options;
        options.setBool(ClientOption::EnableAudioPanel, false);
        options.setBool(ClientOption::EnableTimelinePanel, false);
        options.setBool(ClientOption::EventTimeInMilliSeconds, false);
    }

    // The viewer made over the stand-ins, given what the main controller gives it before init, then set up.
    void makeWithTheMainControllersParts()
    {
        make();
        attach();
        viewer->mediaService = media;
        viewer->clientName = "Desk 7";
        viewer->init();
        log.clear();
    }

    std::shared_ptr<WiringRecordingMedia> media;
};

// The media service, the servers' list, the client's name and the options of the panels reach every controller
// that reads them.
TEST_F(AppCompositionLiveWiring, TheSharedPartsAndTheOptionsReachEveryControllerThatReadsThem)
{
    auto& options = ClientEnvironment::instance().options;
    options.setBool(ClientOption::EnableAudioPanel, true);
    options.setBool(ClientOption::EnableTimelinePanel, true);
    options.setBool(ClientOption::EventTimeInMilliSeconds, true);
    makeWithTheMainControllersParts();
    const std::shared_ptr<vms_common::kova_core_client::IMediaService> shared = media;
    struct Reader {
        const char* name;
        std::function<std::shared_ptr<vms_common::kova_core_client::IMediaService>()> media;
    };
    const std::vector<Reader> readers = {
        {"the layouts", [&] { return viewer->ctrlLayout->hooks().mediaService.lock(); }},
        {"the person database", [&] { return database().hooks().mediaService.lock(); }},
        {"the matches", [&] { return match().hooks().mediaService.lock(); }},
        {"the search", [&] { return search().layouts().hooks().mediaService.lock(); }},
        {"the video tags", [&] { return viewer->ctrlVideoTagLayout->mediaService.lock(); }},
    };
    for (const Reader& reader : readers) {
        EXPECT_EQ(reader.media(), shared) << reader.name;
    }
    const LayoutControllerHooks& hooks = viewer->ctrlLayout->hooks();
    EXPECT_EQ(hooks.servers, &serverList) << "the servers controller's list";
    EXPECT_EQ(hooks.clientName, "Desk 7");
    EXPECT_TRUE(hooks.audioPanelsEnabled);
    EXPECT_TRUE(hooks.timelinePanelEnabled);
    EXPECT_TRUE(viewer->ctrlEventList->eventTimeInMilliseconds);
    // The status the layouts report names this client.
    EXPECT_NE(hooks.layoutStatusText(hooks.clientId, hooks.clientName, "10.0.0.9", {}).find("Desk 7"),
              std::string::npos);
    // The status the layouts report to the servers carries this machine's addresses.
    ASSERT_NE(hooks.localAdapters, nullptr);
    const std::string addresses = hooks.localAdapters->addressText();
    ASSERT_FALSE(addresses.empty());
    std::string status;
    viewer->ctrlLayout->layoutStatus(status);
    EXPECT_NE(status.find(addresses), std::string::npos) << status;
}

// The hooks no other table drives, each with the call it should make.
TEST_F(AppCompositionLiveWiring, EachHookReachesThePartItShouldCallWithTheValuesGiven)
{
    makeWithTheMainControllersParts();
    struct Binding {
        const char* name;
        std::function<void()> raise;
        std::vector<std::string> calls;
    };
    const std::vector<Binding> bindings = {
        {"playback 0: audio on", [&] { viewer->playbacks[0].onAudioChanged(true); }, {"Media.setPlaybackAudio 1"}},
        {"playback 1: audio off", [&] { viewer->playbacks[1].onAudioChanged(false); }, {"Media.setPlaybackAudio 0"}},
        {"monitors: a multi-layout by its uid",
         [&] { monitors.relay().onShowMultiLayout("ML-1"); },
         {"MultiLayout.chooseMultiLayout ML-1"}},
    };
    for (const Binding& binding : bindings) {
        SCOPED_TRACE(binding.name);
        log.clear();
        binding.raise();
        EXPECT_TRUE(liveInOrder(log, binding.calls));
    }
}

// A layout another controller makes joins the layouts the monitors can show.
TEST_F(AppCompositionLiveWiring, TheLayoutsOfTheOtherControllersJoinTheLayoutsMonitorsShow)
{
    makeWithTheMainControllersParts();
    struct Maker {
        const char* name;
        std::function<void(TLayout*)> created;
    };
    const std::vector<Maker> makers = {
        {"the matches", [&](TLayout* layout) { match().layoutCreated(layout); }},
        {"the edge requests", [&](TLayout* layout) { viewer->ctrlEdgeRequest->hooks().onLayoutCreated(layout); }},
        {"the video tags", [&](TLayout* layout) { viewer->ctrlVideoTagLayout->onLayoutCreated(layout); }},
        {"the edge recordings", [&](TLayout* layout) { viewer->ctrlEdgeRecording->hooks().onLayoutCreated(layout); }},
    };
    LayoutList& external = viewer->ctrlLayout->hooks().externalLayouts;
    for (const Maker& maker : makers) {
        TLayout made;
        made.sectionName = std::string("Made by ") + maker.name;
        const int before = external.Count();
        maker.created(&made);
        EXPECT_EQ(external.IndexOf(&made), before) << maker.name;
        if (external.IndexOf(&made) >= 0) {
            external.Delete(external.IndexOf(&made));
        }
    }
}

// The control strips and the live panels of the layouts (and of the search's layouts) reach the live controls
// while they are shown: a strip's buttons and a panel's PTZ steering move the controlled dome, and let go of
// it when the strip or the panel leaves.
TEST_F(AppCompositionLiveWiring, TheLayoutsStripsAndLivePanelsReachTheLiveControlsWhileTheyAreShown)
{
    makeWithTheMainControllersParts();
    LayoutControllerHooks& layouts = viewer->ctrlLayout->hooks();
    LayoutControllerHooks& searches = search().layouts().hooks();
    struct Strip {
        const char* name;
        LayoutControllerHooks& hooks;
    };
    for (const Strip& owner : {Strip{"the layouts", layouts}, Strip{"the search's layouts", searches}}) {
        TfoLiveControls strip;
        owner.hooks.onLiveControlsAdded(&strip);
        EXPECT_TRUE(strip.onPanTiltZoom) << owner.name;
        owner.hooks.onLiveControlsRemoved(&strip);
        EXPECT_FALSE(strip.onPanTiltZoom) << owner.name;
    }
    TfoViewerPanelVideo video(nullptr, media);
    layouts.onLiveVideoPanelAdded(&video);
    EXPECT_TRUE(video.ptz().onPtzMove) << "the video panel";
    layouts.onLiveVideoPanelRemoved(&video);
    EXPECT_FALSE(video.ptz().onPtzMove) << "the video panel";
    TfoViewerPanelTarget target(nullptr, media);
    layouts.onTargetPanelAdded(&target);
    EXPECT_TRUE(target.ptz().onPtzMove) << "the target panel";
    layouts.onTargetPanelRemoved(&target);
    EXPECT_FALSE(target.ptz().onPtzMove) << "the target panel";
}

// The choices of the monitor windows' menus, of the video wall and of a multi-layout reach the layouts on the
// monitor: a camera for the selected panel, a camera group's sequence, a layout by its name, the layouts of a
// multi-layout.
TEST_F(AppCompositionLiveWiring, TheMenusTheWallAndTheMultiLayoutsChoicesReachTheLayoutsOnTheMonitor)
{
    makeWithTheMainControllersParts();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    layouts.layoutsStore().setText(
        "[Desk]\r\nname=Desk\r\nVersion=2\r\nPanelCount=1\r\nPanel.1.Left=0\r\nPanel.1.Top=0\r\n"
        "Panel.1.Width=320\r\nPanel.1.Height=240\r\nPanel.1.Type=1\r\n\r\n" +
        live_test::liveFiveLayouts());
    TLayout* desk = layouts.hooks().layouts.findByName("Desk");
    ASSERT_NE(desk, nullptr);
    local.selected = true;
    layouts.placement().showLayout(desk, &local, false, false);
    ASSERT_EQ(local.layout(), desk);
    desk->selectedPanel = desk->panels.findByNumber(1);
    auto* video = qobject_cast<TfoViewerPanelVideo*>(desk->selectedPanel);
    ASSERT_NE(video, nullptr);

    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    auto camera = std::make_shared<vms_common::config::DeviceConfig>();
    camera->uid.value = "cam-x";
    camera->serverId.value = 13;
    camera->deviceId.value = 7;
    registry.setConfigs(3, {camera});
    monitors.relay().onShowDevice("cam-x");
    EXPECT_EQ(video->serverId, 13u) << "the menu's camera";
    EXPECT_EQ(video->deviceId, 7);

    layouts.cameraSequences().setDeviceGroupsText(
        "[a]\r\nid=g-1\r\nname=Gate\r\ncount=1\r\ndevice.0.deviceid=8\r\ndevice.0.serverid=12\r\n");
    monitors.relay().onShowDeviceGroup("g-1");
    ASSERT_EQ(layouts.hooks().sequences.panelSequences().size(), 1u) << "the menu's camera group";
    EXPECT_EQ(layouts.hooks().sequences.panelSequences()[0].groupName, "Gate");
    EXPECT_EQ(video->deviceId, 8);
    layouts.cameraSequences().stopSelectedPanelSequence();
    desk->selectedPanel = nullptr;
    registry.clear(3);
    registry.clear(5);

    wall.layoutChosenForMonitor(&local, "L2");
    EXPECT_EQ(local.layout(), layouts.hooks().layouts.findByName("L2")) << "the video wall's layout";
    multi().multiLayoutShown({"L4"});
    EXPECT_EQ(local.layout(), layouts.hooks().layouts.findByName("L4")) << "the multi-layout's first layout";
}

// The layout editor as the live mode sets it up: the resolutions of the client's settings folder, the screens
// of the monitors model in the new-layout dialog, and the manager, made later, with the setup menus' box as
// the main controller last set it and its "Manage Multi Layouts" opening the multi-layout editor.
TEST_F(AppCompositionLiveWiring, TheLayoutEditorOffersTheClientsResolutionsScreensAndMultiLayouts)
{
    auto* screen = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
    screen->setNotify(false);
    screen->setType(ILayoutMonitorView::kLocalScreen);
    screen->setTag("4");
    screen->setName("Wall screen");
    screen->setActive(true);
    monitors.model().monitors.Add(screen);
    makeWithTheMainControllersParts();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    const std::vector<Resolution> stored =
        ResolutionListModel(ClientEnvironment::instance().directories.settingsDirectory).items;
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(layouts.hooks().layoutModel.resolutions.items, stored);

    ASSERT_NE(viewer->layoutEditor, nullptr);
    auto* offered = viewer->layoutEditor->newLayout().findChild<QComboBox*>("cbMonitors");
    ASSERT_NE(offered, nullptr);
    ASSERT_EQ(offered->count(), 1);
    EXPECT_EQ(offered->itemText(0), "Wall screen");

    viewer->modeSwitch().setLayoutManagerChecked(true);
    ASSERT_EQ(viewer->layoutEditor->manager(), nullptr) << "made on first use";
    ASSERT_NE(layouts.layoutManagerForm(), nullptr);
    TfoLayoutManagerView* manager = viewer->layoutEditor->manager();
    ASSERT_NE(manager, nullptr);
    auto* setupMenus = manager->findChild<QCheckBox*>("cxSetupTabsVisible");
    ASSERT_NE(setupMenus, nullptr);
    EXPECT_TRUE(setupMenus->isChecked());
    auto* manageMultiLayouts = manager->findChild<QAbstractButton*>("btOpenMultiLayoutEdit");
    ASSERT_NE(manageMultiLayouts, nullptr);
    log.clear();
    manageMultiLayouts->click();
    EXPECT_EQ(log.with("MultiLayout.editMultiLayouts").size(), 1U);
    viewer.reset();
    monitors.model().monitors.Clear();
}

}  // namespace
