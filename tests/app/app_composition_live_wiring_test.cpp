// The live mode's wiring, checked by what it does: the parts the main controller shares reach every layout
// controller that uses them, and the hooks of the layouts, the monitors and the playbacks reach the parts
// they should call with the values given.
#include "client/app/ctrl_main_viewer.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/media_service/media_service.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "tests/app/live_mode_test_support.h"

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
         [&] { monitors.onShowMultiLayout("ML-1"); },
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

}  // namespace
