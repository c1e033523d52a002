// TCtrlMainViewer: construction, teardown, init and the helpers every part of it uses.
#include "client/app/ctrl_main_viewer.h"

#include "client/app/live_mode_switch.h"
#include "client/app/live_monitors.h"
#include "client/app/live_server_events.h"
#include "client/app/live_server_requests.h"
#include "client/app/live_user_texts.h"

#include "client/app/live_mode_wiring.h"

#include "client/app/ctrl_main.h"
#include "client/app/live_device_config_lookup.h"
#include "client/app/live_layout_editor.h"
#include "client/app/live_person_layouts.h"
#include "client/app/person_list_holder.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/controllers/storage_export.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/controllers/video_tag_layout_view.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/files/file_paths.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/environment/client_environment.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/recorded_video/playback/playback_remote.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

template <typename Made, typename Maker, typename... Args>
std::unique_ptr<Made> viewerMake(const Maker& maker, Args&&... args)
{
    return maker ? maker(std::forward<Args>(args)...) : std::unique_ptr<Made>();
}

}  // namespace

class LiveEdgeStreamExport::Streams : public ::IStorageExport {
public:
    explicit Streams(vms_common::kova_core_client::IStorageExport* exports) : exports_(exports) {}

    uint64_t startStream(uint64_t serverId, int deviceId, int displayType) override
    {
        if (!exports_->addExportDevice(serverId, deviceId, displayType)) {
            return 0;
        }
        return ++started_;
    }
    void stopStreams(int displayType) override { exports_->removeExportDevices(displayType); }

private:
    vms_common::kova_core_client::IStorageExport* exports_;  // Not owned.
    uint64_t started_ = 0;
};

LiveEdgeStreamExport::LiveEdgeStreamExport(vms_common::kova_core_client::IStorageExport* exports)
    : streams_(std::make_unique<Streams>(exports))
{
}

LiveEdgeStreamExport::~LiveEdgeStreamExport() = default;

::IStorageExport& LiveEdgeStreamExport::streams()
{
    return *streams_;
}

std::string liveTimelineCacheFolder(const std::string& option)
{
    return kova::IncludeTrailingPathDelimiter(option) + "TimelineCacheClient/";
}

TCtrlMainViewer::TCtrlMainViewer(vms_common::kova_core_client::IStorageExport* storageExport,
                                 vms_common::kova_core_client::IServerRequestService& requests, LiveModeParts parts)
    // 1. the two playback controllers (in place), 2. the viewer macros configuration, 3. the edge request
    // layout, 4. the video-tag layout over playback controller 1, 5. the multi-layout and decoder
    // controllers, 6. the timeline cache over its folder.
    : serverRequests_(std::make_unique<LiveServerRequests>(*this)),
      modeSwitch_(std::make_unique<LiveModeSwitch>(*this)), userTexts_(std::make_unique<LiveUserTexts>(*this)),
      liveMonitors_(std::make_unique<LiveMonitors>(*this)), serverEvents_(std::make_unique<LiveServerEvents>(*this)),
      requestService(requests), viewerMacrosConfigCtrl(viewerMake<ViewerMacrosConfigCtrl>(parts.viewerMacrosConfig)),
      ctrlEdgeRequest(parts.edgeRequestView
                          ? std::make_unique<CtrlEdgeRequest>(playbacks, parts.edgeRequestView(),
                                                              LiveModeWiring::edgeLayoutContext(*this))
                          : nullptr),
      ctrlVideoTagLayout(parts.videoTagView
                             ? std::make_unique<CtrlVideoTagLayout>(&playbacks[1], requests, parts.videoTagView())
                             : nullptr),
      multiLayoutCtrl(viewerMake<MultiLayoutCtrl>(parts.multiLayout)),
      decoderMainCtrl(viewerMake<PelmarDecoderMainCtrl>(parts.decoderMain)),
      timelineCache(liveTimelineCacheFolder(
                        ClientEnvironment::instance().options.getString(ClientOption::TimelineCacheStorePath)),
                    requests),
      layoutReport_(std::make_unique<LiveLayoutReport>(*this)), personServer_(std::make_unique<LivePersonServer>(*this))
{
    // 7. the flags, callbacks and report fields start empty (member initialisers); 8. the placeholder.
    placeholderDeviceNames = std::make_unique<DeviceNameList>(true);
    // 9. the layout controller, the event list, export, the person list and the sister layouts.
    ctrlLayout = std::make_unique<TCtrlLayout>(playbacks, LiveModeWiring::layoutContext(*this));
    if (parts.remoteLayout) {
        ctrlLayout->setRemoteLayout(parts.remoteLayout());
    }
    layoutEditor = std::make_unique<LiveLayoutEditor>(*ctrlLayout);
    ctrlEventList = std::make_unique<TCtrlEventList>();
    ctrlExport = viewerMake<TCtrlExport>(parts.exportCtrl, storageExport);
    personList = std::make_unique<PersonListHolder>();
    personClient = std::make_unique<LivePersonClient>(*personList);
    ctrlLayoutDatabase =
        viewerMake<TCtrlLayoutDatabase>(parts.layoutDatabase, playbacks, LiveModeWiring::personLayoutContext(*this));
    if (ctrlLayoutDatabase) {
        ctrlLayoutDatabase->setClient(personClient.get());
    }
    ctrlLayoutMatch =
        viewerMake<TCtrlLayoutMatch>(parts.layoutMatch, playbacks, LiveModeWiring::personLayoutContext(*this));
    ctrlLayoutKovaSearch =
        viewerMake<LiveSearchLayout>(parts.layoutKovaSearch, playbacks, LiveModeWiring::searchLayoutContext(*this));
    // 10. the two name lists.
    deviceNames = std::make_unique<DeviceNameList>(true);
    ioDeviceNames = std::make_unique<DeviceNameList>(true);
    // 11. the edge recordings over the export client's streams.
    if (storageExport != nullptr) {
        edgeStreams_ = std::make_unique<LiveEdgeStreamExport>(storageExport);
    }
    if (parts.edgeRecordingView && parts.edgePreviewCache) {
        // The screen first, then its cache: made one after the other, not as arguments of one call, whose
        // order the compiler chooses.
        auto edgeView = parts.edgeRecordingView();
        auto edgeCache = parts.edgePreviewCache();
        ctrlEdgeRecording = std::make_unique<CtrlEdgeRecording>(
            playbacks, edgeStreams_ ? &edgeStreams_->streams() : nullptr, std::move(edgeView), std::move(edgeCache),
            LiveModeWiring::edgeLayoutContext(*this));
    }
    // 12. the macros' bundle holds the placeholder until the first server list.
    MacroEditorSources placeholder;
    placeholder.deviceNames = placeholderDeviceNames.get();
    mergeMacroSources(placeholder);
    // 13. the signal catalogue; 14. the live controls over their ini; 15. the system events.
    signalList = std::make_unique<vms_common::kova_core::TSignalList>();
    ctrlLiveControls = std::make_unique<TCtrlLiveControls>(ClientEnvironment::instance().directories.settingsDirectory +
                                                           "livecontrols.ini");
    ctrlSystemWarnings = viewerMake<ICtrlSystemWarnings>(parts.systemWarnings);
    // 16. a camera's timeline data starts or stops loading: the layouts' and the search's timelines show it.
    timelineCache.setBusyCallback([this](uint64_t serverId, int32_t deviceId, bool busy) {
        ctrlLayout->timelines().updateTimelineDevice(serverId, deviceId, busy);
        if (ctrlLayoutKovaSearch) {
            ctrlLayoutKovaSearch->refreshTimelinePanels(serverId, deviceId, busy);
        }
    });
    // 17. the person list to the database layout and export.
    if (ctrlLayoutDatabase) {
        ctrlLayoutDatabase->setPersonList(personList->persons.get());
    }
    if (ctrlExport) {
        ctrlExport->setPersonList(personList.get());
    }
}

TCtrlMainViewer::~TCtrlMainViewer()
{
    // Drops on panels that outlive the live mode find no camera.
    if (deviceLookup_ && TfoViewerPanelVideo::deviceConfigLookup() == deviceLookup_.get()) {
        TfoViewerPanelVideo::setDeviceConfigLookup(nullptr);
    }
    timelineCache.setBusyCallback(nullptr);
    ctrlSystemWarnings.reset();
    placeholderDeviceNames.reset();
    ctrlEdgeRecording.reset();
    ctrlLayoutKovaSearch.reset();
    deviceNames.reset();
    ioDeviceNames.reset();
    ctrlLayoutMatch.reset();
    ctrlLayoutDatabase.reset();
    personClient.reset();
    personList.reset();
    ctrlEventList.reset();
    layoutEditor.reset();
    ctrlLayout.reset();
    ctrlLiveControls.reset();
    ctrlExport.reset();
    signalList.reset();
    // The members built in place follow in reverse order of declaration: the settings, the callbacks, the
    // playback remote, the timeline cache, the decoder and multi-layout controllers, the video-tag and edge
    // request layouts, the macros configuration, the requesters, the playback controllers (1 first), the media service, the engine.
}

void TCtrlMainViewer::init()
{
    wiring_ = std::make_unique<LiveModeWiring>(*this);
    wiring_->run();
    if (decoderMainCtrl) {
        decoderMainCtrl->init();
    }
    if (clientApi != nullptr) {
        clientApi->setPlaybacks(&playbacks);
    }
    if (ctrlMain != nullptr) {
        clientId = ctrlMain->clientSettings().clientId();
    }
}

kova::TDateTime TCtrlMainViewer::now() const
{
    return nowUtc ? nowUtc() : kova::TDateTime::nowUtc();
}

void TCtrlMainViewer::refillDeviceNames(DeviceNameList& names)
{
    if (ctrlServers == nullptr) {
        return;
    }
    kova::TWriteLocker writer(*names.lock);
    ctrlServers->serverSessions().collectDevices(names);
}

void TCtrlMainViewer::refillIoDeviceNames()
{
    if (ctrlServers == nullptr) {
        return;
    }
    kova::TWriteLocker writer(*ioDeviceNames->lock);
    ctrlServers->serverSessions().collectIoDevices(*ioDeviceNames);
}

void TCtrlMainViewer::checkLiveControlsDevices()
{
    TCtrlLiveControls::DeviceList devices;
    {
        kova::TReadLocker reader(*deviceNames->lock);
        devices.reserve(deviceNames->size());
        for (const vms_common::kova_core_types::TDeviceNameLookup* name : *deviceNames) {
            devices.emplace_back(static_cast<int32_t>(name->deviceId), name->serverId);
        }
    }
    ctrlLiveControls->checkDeviceList(devices);
}

void TCtrlMainViewer::mergeMacroSources(const MacroEditorSources& sources)
{
    if (viewerMacrosConfigCtrl) {
        viewerMacrosConfigCtrl->sources().merge(sources);
    }
}
