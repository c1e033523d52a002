// TCtrlMainViewer: the root controller of the live (operator) mode. It owns the controllers of everything an
// operator works with outside the setup: the layout controller with its sister layouts (person database,
// match, search), the two playback controllers, the event list, the PTZ live controls, export, the
// multi-layout and decoder controllers, the system events, the viewer macros configuration and the timeline
// cache; it wires them to each other and to the main controller, and reports to every recording server which
// layout each monitor shows.
//
//   TCtrlMainViewer viewer(&storageExport, requestService, parts);   // parts: makers of the other controllers
//   viewer.ctrlServers = &servers;                                   // the main controller's duties ...
//   viewer.monitorsCtrl = &monitors;
//   viewer.mainRequests.saveUserLayouts = [&](const std::string& text) { userServer.sendText(0x401100FA, text); };
//   viewer.init();                                                   // 17 wiring steps, in order
//   ...
//   viewer.stopLive();                                               // before it goes
//
// The controllers of other parts of the client are reached through their narrow interfaces
// (live_mode_interfaces.h): each comes from its maker in LiveModeParts or, for the main controller's own,
// is set by the main controller. Without one, the wiring steps that need it are skipped (listed once in the
// log by init) and the operations that need it do nothing.
//
// Not a QObject. Everything runs on the UI thread except the layout report's layoutStatusReceived.
#pragma once

#include "client/app/live_layout_report.h"
#include "client/app/live_mode_interfaces.h"
#include "client/app/live_person_server.h"
#include "client/viewer/controllers/playback_controller.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/system/datetime/date_time.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CtrlEdgeRecording;
class CtrlEdgeRequest;
class CtrlVideoTagLayout;
class EdgeRequestView;
class IStorageExport;
class LiveDeviceConfigLookup;
class LiveLayoutEditor;
class LiveModeSwitch;
class LiveModeWiring;
class LiveMonitors;
class LiveServerEvents;
class LiveServerRequests;
class LiveUserTexts;
class LivePersonClient;
class PersonListHolder;
class TCtrlEventList;
class TCtrlLiveControls;
class TCtrlMain;
class VideoTagLayout;

namespace edge_recording {
class IEdgeRecordingView;
class IPreviewImageCache;
class IPreviewImageRequester;
}  // namespace edge_recording
namespace vms_common::kova_core {
class TSignalList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class ClientEngine;
class ICounterStatus;
class IMediaService;
class ImageRequester;
class IServerRequestService;
class IStorageExport;
class OperatorRights;
class PlaybackRemote;
class SignalViewer;
class TDeviceSettingsList;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

// The makers of the live mode's controllers that other parts of the client provide. An empty maker leaves
// its controller out.
struct LiveModeParts {
    using Playbacks = std::array<TCtrlPlayback, 2>;

    std::function<std::unique_ptr<ViewerMacrosConfigCtrl>()> viewerMacrosConfig;
    std::function<std::unique_ptr<MultiLayoutCtrl>()> multiLayout;
    std::function<std::unique_ptr<PelmarDecoderMainCtrl>()> decoderMain;
    // The layout controller's remote layout, which mirrors another client's monitor.
    std::function<std::unique_ptr<TLayoutRemote>()> remoteLayout;
    std::function<std::unique_ptr<TCtrlExport>(vms_common::kova_core_client::IStorageExport* storageExport)> exportCtrl;
    // Each is given the context its layout controller is made with (the live mode's callbacks).
    std::function<std::unique_ptr<TCtrlLayoutDatabase>(Playbacks& playbacks, LayoutControllerContext context)>
        layoutDatabase;
    std::function<std::unique_ptr<TCtrlLayoutMatch>(Playbacks& playbacks, LayoutControllerContext context)> layoutMatch;
    std::function<std::unique_ptr<LiveSearchLayout>(Playbacks& playbacks, LayoutControllerContext context)>
        layoutKovaSearch;
    std::function<std::unique_ptr<ICtrlSystemWarnings>()> systemWarnings;
    // The screens of the built-in layouts; without its screen (or, for the edge recordings, its preview
    // cache) a layout's controller is not made.
    std::function<std::unique_ptr<EdgeRequestView>()> edgeRequestView;
    std::function<std::unique_ptr<VideoTagLayout>()> videoTagView;
    std::function<std::unique_ptr<edge_recording::IEdgeRecordingView>()> edgeRecordingView;
    std::function<std::unique_ptr<edge_recording::IPreviewImageCache>()> edgePreviewCache;
};

// The edge-recording layout's streams over the export client: a stream is a held export viewer of its
// display type; its handle counts the streams started (0: none started).
class LiveEdgeStreamExport {
public:
    // Not owned, not null; outlives this.
    explicit LiveEdgeStreamExport(vms_common::kova_core_client::IStorageExport* exports);
    ~LiveEdgeStreamExport();
    LiveEdgeStreamExport(const LiveEdgeStreamExport&) = delete;
    LiveEdgeStreamExport& operator=(const LiveEdgeStreamExport&) = delete;

    // What the edge-recording layout holds.
    ::IStorageExport& streams();

private:
    class Streams;
    std::unique_ptr<Streams> streams_;
};

// What the live mode asks of the main controller, set by it; a raise of an empty one does nothing.
struct LiveModeRequests {
    std::function<void(bool shown)> layoutManagerToggled;
    // The monitor's identifier, by which the video wall knows it.
    std::function<void(const std::string& title, const std::string& monitorId)> monitorRemoved;
    std::function<void(const std::string& text)> sendUserServerText1;  // 0x40110111
    std::function<void(const std::string& text)> sendUserServerText2;  // 0x40110118
    std::function<void(const std::string& text)> sendUserServerText3;  // 0x4011015B
    std::function<void(const std::string& text, const void* data, int size)> sendUserServerData;  // 0x4011010F
    std::function<void(vms_common::kova_core_client::SignalViewer* signal)> raiseSignal;
    std::function<void(const std::string& text)> saveUserLayouts;  // 0x401100FA
    std::function<void(vms_common::kova_core::TAction* action)> executeAction;
    // A button panel's viewer macro, by the name the layout gives it ("<layout>.<button>").
    std::function<void(const std::string& macroName)> executeMacro;
};

class TCtrlMainViewer {
    // The start-up wiring binds the parts to this controller's private steps as well; the parts below are
    // this controller's own jobs and reach its members directly.
    friend class LiveModeWiring;
    friend class LiveModeSwitch;
    friend class LiveMonitors;
    friend class LiveServerRequests;
    friend class LiveUserTexts;
    // Declared first, so deleted last: the callbacks it gave the parts reach it until they go.
    std::unique_ptr<LiveModeWiring> wiring_;
    // Next, so deleted after every controller: the callbacks they were given reach these parts.
    std::unique_ptr<LiveServerRequests> serverRequests_;
    std::unique_ptr<LiveModeSwitch> modeSwitch_;
    std::unique_ptr<LiveUserTexts> userTexts_;
    std::unique_ptr<LiveMonitors> liveMonitors_;
    std::unique_ptr<LiveServerEvents> serverEvents_;

public:
    using Playbacks = std::array<TCtrlPlayback, 2>;

    // storageExport: the export client, not owned, may be null; requestService outlives the viewer. Builds
    // the controllers in their order (see the .cpp); nothing is wired yet.
    TCtrlMainViewer(vms_common::kova_core_client::IStorageExport* storageExport,
                    vms_common::kova_core_client::IServerRequestService& requestService, LiveModeParts parts = {});
    // Deletes every owned controller once, in a fixed order, also when init never ran.
    ~TCtrlMainViewer();
    TCtrlMainViewer(const TCtrlMainViewer&) = delete;
    TCtrlMainViewer& operator=(const TCtrlMainViewer&) = delete;

    // Runs once, after the main controller set the references, the engine, the media service, the
    // requesters, the counter-status handler and the callbacks: the seventeen wiring steps (LiveModeWiring), the decoder
    // controller's init, the playback pair to the client API, the client identifier copied.
    void init();

    // ---- Its parts, each a job of its own
    // What the live mode sends to the recording servers.
    LiveServerRequests& serverRequests() const { return *serverRequests_; }
    // The switches to and from the setup mode.
    LiveModeSwitch& modeSwitch() const { return *modeSwitch_; }
    // The user's texts and the login's names.
    LiveUserTexts& userTexts() const { return *userTexts_; }
    // The monitors controller's monitors.
    LiveMonitors& liveMonitors() const { return *liveMonitors_; }
    // What the recording servers send the views.
    LiveServerEvents& serverEvents() const { return *serverEvents_; }

    // ---- Sequences driven by the main controller and the dispatcher
    void setServerList(vms_common::kova_core_client::TKovaServerList* list);
    void userApplied();
    void refreshDecoderDevices();
    void serverRemoved(uint64_t serverId);
    void selectDeviceViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer);
    void monitorLayoutChanged(ILayoutMonitorView* monitor, bool byCommand);
    void collectEventHistoryPanels();
    void findEventListPanel();
    void stopLiveViews();
    void logout();
    // Before the player opens another export: no layout selected or shown, the camera sequences stopped (the
    // configurations they refer to are about to be replaced).
    void resetLayoutStates();
    // Player mode: an export was opened. Its devices become the device list, and the selected monitor (the
    // primary one when none is) shows them in a layout of their own, a playback panel per camera, in place
    // of the layout the previous export had: the player keeps no layouts of its own.
    void exportOpened(vms_common::kova_core_client::TDeviceSettingsList* devices);
    void stopLive();
    void setSettings(const vms_common::kova_core_client::OperatorRights& settings);

    // ---- Forwarding operations (dispatcher codes and the main controller)
    void deviceListChanged(vms_common::kova_core_client::TDeviceSettingsList* merged);
    void refreshIoDeviceNames();
    void setOverlaysAtTop(bool atTop);
    // Every 200 ms, followed by sendLayoutReport.
    void timerTick(const kova::TDateTime& now);
    // The setup tab the live mode owns ("Viewer Macros", by its row's trait) is prepared: the chosen
    // server's macros are loaded for the macro configuration.
    void refreshOwnedSetupTab();

    // ---- The layout status exchange and operator events
    LiveLayoutReport& layoutReport() { return *layoutReport_; }
    // ---- The chosen server of the person layouts
    LivePersonServer& personServer() { return *personServer_; }

    // ---- Members, in order of their description (public for the main controller's wiring and the tests)
    std::shared_ptr<vms_common::kova_core_client::ClientEngine> clientEngine;
    // Locked for every use; expired: the operation does nothing.
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    vms_common::kova_core_client::IServerRequestService& requestService;  // Not owned.
    Playbacks playbacks;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> imageRequester;
    std::weak_ptr<edge_recording::IPreviewImageRequester> previewImageRequester;
    std::unique_ptr<TCtrlLayout> ctrlLayout;
    // The layout controller's editor forms (the controller owns them); goes before the controller.
    std::unique_ptr<LiveLayoutEditor> layoutEditor;
    std::unique_ptr<TCtrlEventList> ctrlEventList;
    std::unique_ptr<TCtrlLiveControls> ctrlLiveControls;
    CtrlServers* ctrlServers = nullptr;  // Not owned.
    MonitorsCtrl* monitorsCtrl = nullptr;  // Not owned.
    VideoWallCtrl* videoWallCtrl = nullptr;  // Not owned.
    std::unique_ptr<ViewerMacrosConfigCtrl> viewerMacrosConfigCtrl;
    std::unique_ptr<TCtrlExport> ctrlExport;
    std::unique_ptr<TCtrlLayoutDatabase> ctrlLayoutDatabase;
    std::unique_ptr<TCtrlLayoutMatch> ctrlLayoutMatch;
    std::unique_ptr<LiveSearchLayout> ctrlLayoutKovaSearch;
    // The built-in layouts' controllers; null when the client gave no screen for them.
    std::unique_ptr<CtrlEdgeRequest> ctrlEdgeRequest;
    std::unique_ptr<CtrlVideoTagLayout> ctrlVideoTagLayout;
    std::unique_ptr<CtrlEdgeRecording> ctrlEdgeRecording;
    std::unique_ptr<vms_common::kova_core::TSignalList> signalList;
    std::unique_ptr<PersonListHolder> personList;
    // The person database layout's person commands, over personList; the current server's expiration period.
    std::unique_ptr<LivePersonClient> personClient;
    std::unique_ptr<DeviceNameList> deviceNames;
    std::unique_ptr<DeviceNameList> ioDeviceNames;
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;  // Not owned.
    // Stands in the macros' bundle until the first server list brings deviceNames.
    std::unique_ptr<DeviceNameList> placeholderDeviceNames;
    std::unique_ptr<ICtrlSystemWarnings> ctrlSystemWarnings;
    TCtrlMain* ctrlMain = nullptr;  // Not owned.
    std::unique_ptr<MultiLayoutCtrl> multiLayoutCtrl;
    std::unique_ptr<PelmarDecoderMainCtrl> decoderMainCtrl;
    vms_common::kova_core_client::TimelineCacheClient timelineCache;
    std::shared_ptr<vms_common::kova_core_client::PlaybackRemote> playbackRemote;
    bool initialConnectionDone = false;
    bool setupMode = false;

    // What the live mode asks of the main controller.
    LiveModeRequests mainRequests;

    // The main controller's identifier, copied at the end of init (kept as set without a main controller).
    uint64_t clientId = 0;
    // The client's name in the layout status; the main controller's settings give it when there is one.
    std::string clientName;
    VexorClientApi* clientApi = nullptr;  // Not owned.
    // The settings last applied; null until then.
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> userSettings;

    // The UTC clock of the layout reports and the operator events (TDateTime::nowUtc unless replaced).
    std::function<kova::TDateTime()> nowUtc;

    kova::TDateTime now() const;
    // The device names of the server list's devices.
    void refillDeviceNames(DeviceNameList& names);

private:
    void refillIoDeviceNames();
    void checkLiveControlsDevices();
    void mergeMacroSources(const MacroEditorSources& sources);
    // The edge recordings' streams; outlives ctrlEdgeRecording. Null without an export client.
    std::unique_ptr<LiveEdgeStreamExport> edgeStreams_;
    // The video panels' look-up of dropped cameras, installed by init and removed by the destructor.
    std::unique_ptr<LiveDeviceConfigLookup> deviceLookup_;
    // The parts the owned controllers reach: they outlive the release of the controllers in the destructor.
    std::unique_ptr<LiveLayoutReport> layoutReport_;
    std::unique_ptr<LivePersonServer> personServer_;
};

// What the layout status and the remote monitors read from other clients' texts (outside input).

// One monitor of another client as a layout status can name it.
struct LayoutStatusTarget {
    std::string address;
    std::string name;
    // The id of the layout the monitor shows; shows false: none.
    bool shows = false;
    std::string layoutId;
};

// Parses the "layoutstatus" document (pugixml's default options) and calls change(target index, layout id)
// for every monitor entry that names a target whose layout differs: the client's "kovaid" is not "0", the
// target's address is one whole entry of the client's ","-separated "addresses", its name equals the entry's
// "name" exactly. The target is updated before the next entry is read (shows true, the id) unless change
// returns false (no such layout: shows false). Malformed text or a document without "layoutstatus" or
// "kovas" changes nothing. Returns whether change was called.
bool applyLayoutStatusDocument(const std::string& text, std::vector<LayoutStatusTarget>& targets,
                               const std::function<bool(size_t target, const std::string& layoutId)>& change);

// The largest layout text of another client's monitor that is read.
inline constexpr size_t kMaxRemoteLayoutBytes = 1024 * 1024;

// The layout a monitor of another client reports: none for "-", a text over the size limit or an ini without
// sections; otherwise the name of its first section (in text order) that holds a key.
bool remoteLayoutName(const std::string& text, std::string& name);

// The timeline cache's folder for the option "TimelineCacheStorePath": the option with a trailing delimiter
// (an empty option stays empty: the cache lies below the working folder), then "TimelineCacheClient/".
std::string liveTimelineCacheFolder(const std::string& option);
