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

// What the dispatcher and the main controller's object events hand the live mode: a table of one row an
// event, each row the member of the live mode's part that takes it (makeDispatchedLiveMode sets every row
// over the real live mode; tests set rows that record). Filled once where it is made; the dispatcher and the
// object events only call the rows. An empty row is a programming error: the call throws and the dispatcher
// logs it.
struct DispatchedLiveMode {
    template <typename... Args>
    using Row = std::function<void(Args...)>;

    Row<vms_common::kova_core_client::TDeviceSettingsList*> deviceListChanged;
    Row<> searchServerListChanged;
    Row<int> selectDeviceByNumber;
    Row<int> selectPanelByNumber;
    Row<int> selectLayoutByIndex;
    Row<uint64_t> addExportSize;
    Row<uint64_t> setExportSize;
    Row<uint64_t> updateExportRange;
    // Task kind, code, value.
    Row<int, int, int> exportProgress;
    Row<> exportPdf;
    // Whether the report goes out although nothing changed.
    Row<bool> reportCurrentLayout;
    Row<> sendLayoutReport;
    // The server's id and the search's status value.
    Row<uint64_t, int*> searchTimerEvent;
    // The server's person list arrived.
    Row<vms_common::kova_core_client::TKovaServer*> personListReceived;
    // The server's id; the match layout takes it only while it is the active layout.
    Row<uint64_t> matchReceived;
    Row<uint64_t> plateMatchReceived;
    Row<int> selectPreset;
    Row<> refreshIoDeviceNames;
    Row<> showPlaybackRange;
    Row<> refreshTimelines;
    Row<bool> setLiveControlsFlag;
    Row<> showSystemEventView;
    // The monitor is one of the monitors controller's (the dispatcher checked).
    Row<uint64_t> remoteMonitorLayoutReceived;
    Row<uint64_t> remoteMonitorChanged;
    Row<> refreshEdgeRecordings;
    Row<int> playbackSpeed;
    Row<int> playbackSpeedStep;
    // Frames.
    Row<int> stepForward;
    Row<int> stepBackward;
    Row<> startPlayback;
    Row<> stopPlayback;
    Row<> exportImage;
    Row<bool> setOverlaysAtTop;
    // The viewer-macro page opens its current row in the "Macro Rules" dialog.
    Row<> editSelectedViewerMacro;
    // The object events (100, 102, 103, 116, 117, 124).
    Row<vms_common::kova_core_client::TKovaServer*, const std::shared_ptr<vms_common::network::HttpRequestPayload>&>
        searchDevicesReply;
    Row<const vms_common::kova_core::TimelineData&> timelineDataReceived;
    Row<const std::shared_ptr<vms_common::kova_core::TDatabaseImage>&> personResultReceived;
    // The object of code 116 (a layout target action record).
    Row<void*> targetActionReceived;
    Row<const QString&> refreshPanelByName;
    Row<const std::string&> mapConfigReceived;
};

// What the dispatcher asks of the server list controller: a table of one row a question or event, each the
// member of the controller's part that takes it (setServers fills every row over a CtrlServers; tests set
// rows that record). An empty row is a programming error, as in the live mode's table.
struct DispatchedServers {
    using TKovaServer = vms_common::kova_core_client::TKovaServer;

    // Null while there is none.
    std::function<vms_common::kova_core_client::TKovaServerList*()> serverList;
    // True when every server has delivered its device list.
    std::function<bool()> allConnectedServersReady;
    // Refills the camera names from every server; the caller holds the list's write lock.
    std::function<void(DeviceNameList& names)> collectDevices;
    // The server's lists changed (a listed server).
    std::function<void(TKovaServer* server)> refreshIfListed;
    // A server told its identifier text (empty: the server is gone): the list is redrawn and, when it is
    // the selected server's, the server-selected step runs.
    std::function<void(const std::string& uniqueId)> serverIdReceived;
    std::function<void()> refreshList;
    // The pages of the selected server are redrawn.
    std::function<void()> refreshSelected;
    // The servers the LAN discovery found; the caller holds the list's read lock.
    std::function<void(const vms_common::kova_core::TDeviceDescriptionList& found)> discoveryFinished;
    // The server's last message (TKovaServer::GetServerMessage) is shown.
    std::function<void(TKovaServer* server)> showServerMessage;
    std::function<void(TKovaServer* server)> setExternalDatabase;
    std::function<void(TKovaServer* server)> setExternalDatabaseEnabled;
    std::function<void(TKovaServer* server)> setExternalDatabaseAccount;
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

// The tables of the live mode and the server list and the monitors' target over the real controllers (not
// owned; each outlives what is made over it).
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

    // The root controllers; null clears one. The live mode, the server list and the monitors are reached
    // through a table or target the dispatcher makes and owns; the setup mode through its event router, which
    // takes the dispatcher's calls itself.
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
    // Code 49, after what the run found is handed on: the discovery may start the next search.
    std::function<void()> onDiscoveryRunEnded;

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
