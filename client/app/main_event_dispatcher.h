// The one place where the numbered messages of worker threads (codes 2 to 94, posted as KovaEvent) and the
// application's key presses turn into calls of the top-level controllers, on the UI thread.
//
//   MainEventDispatcher dispatcher;                 // opens the main-thread call queue (code 48)
//   dispatcher.servers = &servers;                  // the directory, once, in the main controller's init
//   dispatcher.setViewerCtrl(&viewer);
//   dispatcher.setAdminCtrl(&admin);
//   dispatcher.onLogoutRequest = [this] { ... };
//   ...
//   filter: if (dispatcher.handleEvent(event)) drop it; if (dispatcher.handleKey(key)) the key is used
//
// Every pointer of the directory is non-owning and may be null: a row whose controller is missing does
// nothing (and still counts as handled). A value that names an object (a server link, a remote monitor) is
// looked up in the live list first: a message from an object that has since gone is dropped, never
// followed. The setup mode's device records are published at the first device list (code 3) of a turn of
// the event loop, and once more behind the turn when further lists came in it (a login's burst of lists
// costs two publishes, not one per server). Not a QObject; UI thread only.
#pragma once

#include "client/app/setup/setup_dispatched_mode.h"
#include "client/app/viewer_macro_engine.h"
#include "common/base/lists/typed_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CtrlMenuSetup;
class CtrlServers;
class ILayoutMonitorView;
class ITfoUserGroup;
class KovaEvent;
class MonitorBarView;
class MonitorsCtrl;
class QKeyEvent;
class QObject;
class QString;
class TCtrlMain;
class TCtrlMainAdmin;
class TCtrlMainViewer;
class TRyxMemoryStream;

namespace vms_common::kova_core {
class TDatabaseImage;
class TDeviceDescription;
class TProcessSettings;
class TTaskKovaDiscover;
class TimelineData;
using TDeviceDescriptionList = kova::TSharedSafeTypedList<TDeviceDescription*>;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class IServerConnectionStatusHandler;
class TCtrlUserServerConnection;
class TDeviceSettingsList;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client
namespace vms_common::network {
class HttpRequestPayload;
}

// Where the discovery's stations go: the monitors' search dialog for remote monitor stations, video walls and
// decoders.
class FoundStationsView {
public:
    virtual ~FoundStationsView() = default;
    // Shows what the discovery found: the remote monitor stations (in the client search followed by the
    // monitors of the video walls that answered) and the decoders; the caller holds the lists' read locks.
    virtual void setFound(const vms_common::kova_core::TDeviceDescriptionList& stations,
                          const vms_common::kova_core::TDeviceDescriptionList& decoders) = 0;
};

// What the dispatcher and the main controller's object events ask of the live-mode root controller.
class DispatchedLiveMode {
public:
    virtual ~DispatchedLiveMode() = default;
    virtual void deviceListChanged(vms_common::kova_core_client::TDeviceSettingsList* merged) = 0;
    virtual void searchServerListChanged() = 0;
    virtual void selectDeviceByNumber(int number) = 0;
    virtual void selectPanelByNumber(int number) = 0;
    virtual void selectLayoutByIndex(int index) = 0;
    virtual void addExportSize(uint64_t serverId) = 0;
    virtual void setExportSize(uint64_t size) = 0;
    virtual void updateExportRange(uint64_t serverId) = 0;
    virtual void exportProgress(int taskKind, int code, int value) = 0;
    virtual void exportPdf() = 0;
    virtual void reportCurrentLayout(bool force) = 0;
    virtual void sendLayoutReport() = 0;
    virtual void searchTimerEvent(uint64_t serverId, int* value) = 0;
    // The server's person list arrived.
    virtual void personListReceived(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void matchReceived(uint64_t serverId) = 0;
    virtual void plateMatchReceived(uint64_t serverId) = 0;
    virtual void selectPreset(int number) = 0;
    virtual void refreshIoDeviceNames() = 0;
    virtual void showPlaybackRange() = 0;
    virtual void refreshTimelines() = 0;
    virtual void setLiveControlsFlag(bool connected) = 0;
    virtual void showSystemEventView() = 0;
    // The monitor is one of the monitors controller's (the dispatcher checked).
    virtual void remoteMonitorLayoutReceived(uint64_t monitor) = 0;
    virtual void remoteMonitorChanged(uint64_t monitor) = 0;
    virtual void refreshEdgeRecordings() = 0;
    virtual void playbackSpeed(int speed) = 0;
    virtual void playbackSpeedStep(int step) = 0;
    virtual void stepForward(int frames) = 0;
    virtual void stepBackward(int frames) = 0;
    virtual void startPlayback() = 0;
    virtual void stopPlayback() = 0;
    virtual void exportImage() = 0;
    virtual void setOverlaysAtTop(bool atTop) = 0;
    // The viewer-macro page opens its current row in the "Macro Rules" dialog.
    virtual void editSelectedViewerMacro() = 0;
    // The object events (100, 102, 103, 116, 117, 124).
    virtual void searchDevicesReply(vms_common::kova_core_client::TKovaServer* server,
                                    const std::shared_ptr<vms_common::network::HttpRequestPayload>& reply) = 0;
    virtual void timelineDataReceived(const vms_common::kova_core::TimelineData& data) = 0;
    virtual void personResultReceived(const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image) = 0;
    // The object of code 116 (a layout target action record).
    virtual void targetActionReceived(void* action) = 0;
    virtual void refreshPanelByName(const QString& tagText) = 0;
    virtual void mapConfigReceived(const std::string& text) = 0;
};

// What the dispatcher asks of the server list controller. setServers puts one over the CtrlServers.
class DispatchedServers {
public:
    virtual ~DispatchedServers() = default;
    // Null while there is none.
    virtual vms_common::kova_core_client::TKovaServerList* serverList() = 0;
    // True when every server has delivered its device list.
    virtual bool allConnectedServersReady() = 0;
    // Refills the camera names from every server; the caller holds the list's write lock.
    virtual void collectDevices(DeviceNameList& names) = 0;
    // The server's lists changed (a listed server).
    virtual void refreshIfListed(vms_common::kova_core_client::TKovaServer* server) = 0;
    // A server told its identifier text (empty: the server is gone): the list is redrawn and, when it is
    // the selected server's, the server-selected step runs.
    virtual void serverIdReceived(const std::string& uniqueId) = 0;
    virtual void refreshList() = 0;
    // The pages of the selected server are redrawn.
    virtual void refreshSelected() = 0;
    // The servers the LAN discovery found; the caller holds the list's read lock.
    virtual void discoveryFinished(const vms_common::kova_core::TDeviceDescriptionList& found) = 0;
    // The server's last message (TKovaServer::GetServerMessage) is shown.
    virtual void showServerMessage(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void setExternalDatabase(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void setExternalDatabaseEnabled(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void setExternalDatabaseAccount(vms_common::kova_core_client::TKovaServer* server) = 0;
};

// What the dispatcher asks of the monitors controller. setMonitors puts one over the MonitorsCtrl.
class DispatchedMonitors {
public:
    virtual ~DispatchedMonitors() = default;
    // In list order.
    virtual std::vector<ILayoutMonitorView*> monitors() const = 0;
    // True when the first local main monitor has a visible window; false when there is none.
    virtual bool isPrimaryMonitorVisible() = 0;
    // Selects the monitor of the tag; false when no monitor has it.
    virtual bool selectMonitor(const std::string& tag) = 0;
    virtual bool overlaysAtTop() const = 0;
    // Stores a changed flag for every local monitor window.
    virtual void setOverlaysAtTop(bool atTop) = 0;
    // The model reports a change of that kind to its views.
    virtual void notifyModel(int code) = 0;
    // The search dialog for remote monitor stations, video walls and decoders; null while there is none.
    virtual FoundStationsView* findRemoteView() = 0;
};

// The model's code of a change of the remote monitors' layouts (code 83).
constexpr int kDispatchRemoteLayoutsChanged = 3;

// The live-mode and setup-mode targets over the real root controllers (not owned; each outlives the
// target).
std::unique_ptr<DispatchedLiveMode> makeDispatchedLiveMode(TCtrlMainViewer& viewer);
std::unique_ptr<DispatchedServers> makeDispatchedServers(CtrlServers& servers);
std::unique_ptr<DispatchedMonitors> makeDispatchedMonitors(MonitorsCtrl& monitors);

// The monitors' search dialog's search, set up in the discovery task (the caller queues it). Other clients
// configured as video wall answer on the video walls' port with their monitors: the client search asks
// there, having forgotten the monitors of the last one; decoders answer on the stations' port. Either asks the
// network at once, whenever the last request went out.
void prepareMonitorSearch(vms_common::kova_core::TTaskKovaDiscover& task, bool decoders);

class MainEventDispatcher {
public:
    // Every field empty; then the process-wide main-thread call queue is opened.
    MainEventDispatcher();
    // The functions still waiting in the main-thread call queue are dropped without being run and the
    // queue is closed; then the hooks go.
    ~MainEventDispatcher();
    MainEventDispatcher(const MainEventDispatcher&) = delete;
    MainEventDispatcher& operator=(const MainEventDispatcher&) = delete;

    // True when the code has a row (the filter then drops the event); false for codes without one, among
    // them every code above 94. A controller's exception is logged and the event counts as handled.
    bool handleEvent(const KovaEvent& event);
    bool handleEvent(int code, uint64_t value1, uint64_t value2);
    // True when the key press was used and must not reach any widget.
    bool handleKey(QKeyEvent& event);

    // The root controllers, each behind a target the dispatcher owns; null clears it. The setup mode is
    // reached through its event router, which takes the dispatcher's calls itself.
    void setViewerCtrl(TCtrlMainViewer* viewer);
    void setAdminCtrl(TCtrlMainAdmin* admin);
    void setServers(CtrlServers* servers);
    void setMonitors(MonitorsCtrl* monitors);

    // ---- The directory (not owned; set once by the main controller's init)
    vms_common::kova_core::TTaskKovaDiscover* discovery = nullptr;
    TCtrlMain* mainCtrl = nullptr;
    DispatchedSetupMode* adminCtrl = nullptr;
    DispatchedLiveMode* viewerCtrl = nullptr;
    ITfoUserGroup* userGroups = nullptr;  // kept, not used here
    vms_common::kova_core_client::TCtrlUserServerConnection* userServer = nullptr;  // kept, not used here
    DispatchedServers* servers = nullptr;
    DispatchedMonitors* monitors = nullptr;
    MonitorBarView* monitorBar = nullptr;
    CtrlMenuSetup* setupMenu = nullptr;
    ViewerMacroEngine* macroEngine = nullptr;
    vms_common::kova_core_client::IServerConnectionStatusHandler* connectionStatus = nullptr;
    // Whether the client runs as the player (code 16 without a server, no global shortcuts).
    bool playerMode = false;

    // ---- Hooks (owned)
    // Ctrl+L: the operator is logged out.
    std::function<void()> onLogoutRequest;
    // Code 53: the live mode is refreshed.
    std::function<void()> onRefresh;
    // Code 33: the "thumbnail" of the device configuration with that identifier is cleared.
    std::function<void(const std::string& deviceUid)> clearDeviceThumbnail;
    // Ctrl+S: whether changed settings may be dropped; the main controller's question when empty.
    std::function<bool()> confirmDiscardSettings;

private:
    bool dispatch(int code, uint64_t value1, uint64_t value2);
    bool dispatchKey(QKeyEvent& event);
    // The server link named by the value while it is still in the server list; null otherwise.
    vms_common::kova_core_client::TKovaServer* serverOf(uint64_t value) const;
    bool isOpenServer(uint64_t value) const;
    // Whether the value names one of the monitors controller's monitors.
    bool isKnownMonitor(uint64_t value) const;
    void deviceListReceived(uint64_t value);
    // The setup mode's device records: at once for the first device list of a turn of the event loop, once
    // more behind the turn's messages when further lists came in it.
    void publishDeviceRecords(DispatchedSetupMode& setup);
    void publishQueuedDeviceRecords();
    void serverSettingsReceived(uint64_t value);
    void discoveryFinished();
    void editCurrentMacro();
    bool monitorShortcut(QKeyEvent& event, int keyCode, bool controlOnly);

    std::unique_ptr<DispatchedLiveMode> ownedViewer_;
    std::unique_ptr<DispatchedServers> ownedServers_;
    std::unique_ptr<DispatchedMonitors> ownedMonitors_;
    // The context of the queued publish: deleted with the dispatcher, it takes a publish still queued along.
    std::unique_ptr<QObject> queueGuard_;
    // A publish is queued behind this turn's messages; a device list came in after this turn's publish.
    bool deviceRecordsQueued_ = false;
    bool deviceRecordsDue_ = false;
};
