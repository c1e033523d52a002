/*
 * Routes posted event codes and key presses to the controllers that act on them. An event carries
 * a code and two 64-bit values; handleEvent checks the code's range and the switch in dispatch
 * picks the receiver, while handleKey does the same for keys through dispatchKey. The receivers
 * are function tables and small adapters, built by the makeDispatched functions and installed by
 * the setters, and a null receiver means the message is consumed without effect. Values that stand
 * for servers or monitors are plain addresses, so they are looked up in the current lists before
 * anything is called on them. Device list messages may also queue one later publish on the event
 * loop.
 */
#include "client/app/main_event_dispatcher.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/app/app_events.h"
#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_mode_interfaces.h"
#include "client/app/live_monitors.h"
#include "client/app/live_server_events.h"
#include "client/app/main_exit.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/widgets/buttons/multi_check_button.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_service/media_service.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/model/analytics/process/timeline_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/server_connection_status.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <algorithm>
#include <exception>
#include <vector>

using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

// Case 83 hands the dispatcher's own constant to the model's notifyModel, so both must be the same
// number. A change to one of them stops the build here instead of sending the model a code it
// reads differently.
static_assert(kDispatchRemoteLayoutsChanged == MonitorsCtrl::kRemoteLayoutsChanged,
              "code 83 reports the monitors model's change of the remote layouts");

namespace {

// The posted codes the dispatcher knows, by what posts them.
enum DispatchCode : int {
    kDispatchConnectionChanged = 2,
    kDispatchDeviceList = 3,
    // Upper bound of the range test in handleEvent. A new case above it is rejected before the
    // switch until this value is raised.
    kDispatchHighestCode = 94,
};

// The server link's pointer travels as the first value of its messages.
TKovaServer* dispatchServerPointer(uint64_t value)
{
    // A cast and nothing more: the address may belong to a server that is gone, so compare it but
    // do not dereference it until serverOf has found it in the list.
    return reinterpret_cast<TKovaServer*>(static_cast<uintptr_t>(value));
}

// Keeps the low 32 bits as a signed number, so negative arguments survive the unsigned transport:
// -2 posted as 0xFFFFFFFFFFFFFFFE comes back as -2. Larger values lose their upper half.
int dispatchInt(uint64_t value)
{
    return static_cast<int>(static_cast<int64_t>(value));
}

// The monitors controller. The overlays flag is kept here until the monitor windows take it.
class DispatchedCtrlMonitors final : public DispatchedMonitors, public FoundStationsView {
public:
    // Holds a reference without owning it: the controller has to outlive this adapter.
    explicit DispatchedCtrlMonitors(MonitorsCtrl& monitors) : monitors_(monitors) {}

    std::vector<ILayoutMonitorView*> monitors() const override { return monitors_.monitors(); }
    bool isPrimaryMonitorVisible() override { return monitors_.windows().isMonitorWindowVisible(); }
    bool selectMonitor(const std::string& tag) override { return monitors_.selectMonitor(tag); }
    bool overlaysAtTop() const override { return overlaysAtTop_; }
    void setOverlaysAtTop(bool atTop) override { overlaysAtTop_ = atTop; }
    void notifyModel(int code) override { monitors_.notifyModel(code); }
    // The adapter is its own station view, so the returned pointer is valid just as long as the
    // adapter and dies when setMonitors replaces it.
    FoundStationsView* findRemoteView() override { return this; }
    void setFound(const vms_common::kova_core::TDeviceDescriptionList& stations,
                  const vms_common::kova_core::TDeviceDescriptionList& decoders) override
    {
        monitors_.showFoundStations(stations, decoders);
    }

private:
    MonitorsCtrl& monitors_;
    // Belongs to the adapter, so installing another one through setMonitors starts again from
    // false.
    bool overlaysAtTop_ = false;
};

}  // namespace

// Builds the table that hides CtrlServers from the dispatcher. The rows capture its address
// without owning it, so the table must be dropped, by setServers(nullptr) or by destroying the
// dispatcher, before the controller goes.
std::unique_ptr<DispatchedServers> makeDispatchedServers(CtrlServers& servers)
{
    auto rows = std::make_unique<DispatchedServers>();
    CtrlServers* c = &servers;
    // Asked for anew at each call and not stored, so the dispatcher works with whatever list the
    // controller holds at that moment.
    rows->serverList = [c] { return c->serverList(); };
    rows->allConnectedServersReady = [c] { return c->sessions().allConnectedServersReady(); };
    rows->collectDevices = [c](DeviceNameList& names) { c->serverSessions().collectDevices(names); };
    rows->refreshIfListed = [c](TKovaServer* server) { c->refreshIfListed(server); };
    rows->serverIdReceived = [c](const std::string& uniqueId) { c->settingsReceived(uniqueId); };
    rows->refreshList = [c] { c->model().rebuild(); };
    rows->refreshSelected = [c] { c->refresh(); };
    rows->discoveryFinished = [c](const vms_common::kova_core::TDeviceDescriptionList& found) {
        c->screens().discoveryFinished(found);
    };
    rows->showServerMessage = [c](TKovaServer* server) { c->serverMessageReceived(server); };
    rows->setExternalDatabase = [c](TKovaServer* server) { c->databaseOptionsReceived(server); };
    rows->setExternalDatabaseEnabled = [c](TKovaServer* server) { c->databaseStatusReceived(server); };
    rows->setExternalDatabaseAccount = [c](TKovaServer* server) { c->databaseNotificationReceived(server); };
    return rows;
}

std::unique_ptr<DispatchedMonitors> makeDispatchedMonitors(MonitorsCtrl& monitors)
{
    return std::make_unique<DispatchedCtrlMonitors>(monitors);
}

// Each row reaches the part of the live mode that takes the event. The parts the live mode may lack (made by
// makers the client leaves empty) are looked up at every call.
std::unique_ptr<DispatchedLiveMode> makeDispatchedLiveMode(TCtrlMainViewer& viewer)
{
    auto live = std::make_unique<DispatchedLiveMode>();
    // The rows share this plain pointer. The viewer has to stay alive while the table is
    // installed; setViewerCtrl(nullptr) detaches it.
    TCtrlMainViewer* v = &viewer;
    live->deviceListChanged = [v](vms_common::kova_core_client::TDeviceSettingsList* merged) {
        v->deviceListChanged(merged);
    };
    live->searchServerListChanged = [v] {
        if (v->ctrlLayoutKovaSearch) {
            v->ctrlLayoutKovaSearch->layouts().setServer(v->serverList);
        }
    };
    live->selectDeviceByNumber = [v](int number) { v->ctrlLayout->panelDevices().cameraByNumber(number); };
    live->selectPanelByNumber = [v](int number) { v->ctrlLayout->targetPanels().selectPanelByNumber(number); };
    live->selectLayoutByIndex = [v](int index) { v->ctrlLayout->placement().showLayoutByIndex(index); };
    live->addExportSize = [v](uint64_t serverId) {
        if (v->ctrlExport) {
            v->ctrlExport->sizes().addExportDataSize(serverId);
        }
    };
    live->setExportSize = [v](uint64_t size) {
        if (v->ctrlExport) {
            v->ctrlExport->sizes().setExportDataSize(size);
        }
    };
    live->updateExportRange = [v](uint64_t serverId) {
        if (v->ctrlExport) {
            v->ctrlExport->sizes().addExportRange(serverId);
        }
    };
    live->exportProgress = [v](int taskKind, int code, int value) {
        if (v->ctrlExport) {
            v->ctrlExport->progress().onExportMessage(taskKind, code, value);
        }
    };
    // The message gives no hint which dialog is open, so both are told to update.
    live->exportPdf = [v] {
        if (v->ctrlExport) {
            v->ctrlExport->controller().updateImageExportDialog();
            v->ctrlExport->controller().updateBookmarkDialog();
        }
    };
    live->reportCurrentLayout = [v](bool force) { v->layoutReport().reportCurrentLayout(force); };
    live->sendLayoutReport = [v] { v->layoutReport().sendLayoutReport(); };
    live->searchTimerEvent = [v](uint64_t serverId, int* value) {
        if (v->ctrlLayoutKovaSearch) {
            v->ctrlLayoutKovaSearch->timerEvent(serverId, value);
        }
    };
    live->personListReceived = [v](TKovaServer* server) { v->personServer().serverPersonsReceived(server); };
    // A match that arrives while the match layout is missing or inactive is dropped, not kept for
    // later.
    live->matchReceived = [v](uint64_t serverId) {
        if (v->ctrlLayoutMatch && v->ctrlLayoutMatch->isActive()) {
            v->ctrlLayoutMatch->matchReceived(serverId);
        }
    };
    live->plateMatchReceived = [v](uint64_t serverId) {
        if (v->ctrlLayoutMatch && v->ctrlLayoutMatch->isActive()) {
            v->ctrlLayoutMatch->plateMatchReceived(serverId);
        }
    };
    live->selectPreset = [v](int number) { v->ctrlLiveControls->showPresetNumber(number); };
    live->refreshIoDeviceNames = [v] { v->refreshIoDeviceNames(); };
    live->showPlaybackRange = [v] {
        // The viewer refers to the media service weakly; the lock keeps the service alive until
        // this row returns. With an expired service or an empty range the first playback keeps the
        // range it had.
        const std::shared_ptr<vms_common::kova_core_client::IMediaService> media = v->mediaService.lock();
        if (!media) {
            return;
        }
        if (const vms_common::kova_core_client::DateTimeRange range = media->getDateTimeRange()) {
            v->playbacks[0].setRecordingsRange(range->first, range->second);
        }
    };
    live->refreshTimelines = [v] { v->ctrlLayout->timelines().refreshTimelineRanges(); };
    live->setLiveControlsFlag = [v](bool connected) { v->ctrlLiveControls->setKeyboardConnected(connected); };
    live->showSystemEventView = [v] {
        if (v->ctrlSystemWarnings) {
            v->ctrlSystemWarnings->showSystemEventView();
        }
    };
    // The number becomes a pointer again here without a test, so the caller has to check it first,
    // as case 51 does with isKnownMonitor.
    live->remoteMonitorLayoutReceived = [v](uint64_t monitor) {
        v->liveMonitors().remoteMonitorLayoutReceived(
            reinterpret_cast<ILayoutMonitorView*>(static_cast<uintptr_t>(monitor)));
    };
    // The monitors controller takes the change before the video wall button is updated. Either of
    // them may be absent without holding up the other.
    live->remoteMonitorChanged = [v](uint64_t monitor) {
        if (v->monitorsCtrl != nullptr) {
            v->monitorsCtrl->monitorChanged(monitor);
        }
        if (v->videoWallCtrl != nullptr) {
            v->videoWallCtrl->updateVideoWallButton();
        }
    };
    // Message 67: the edge recordings file the oldest preview picture the engine handed over.
    live->refreshEdgeRecordings = [v] {
        if (v->ctrlEdgeRecording) {
            v->ctrlEdgeRecording->showQueuedImage();
        }
    };
    live->playbackSpeed = [v](int speed) { v->ctrlLayout->playbackButtons().playbackJog(speed); };
    live->playbackSpeedStep = [v](int step) { v->ctrlLayout->playbackButtons().playbackStep(step); };
    // The frame count is passed on as a playback speed: 3 sets the speed 3 here, and the same 3 in
    // the backward row sets -3. Without a current playback the step is ignored.
    live->stepForward = [v](int frames) {
        if (TCtrlPlayback* playback = v->ctrlLayout->playbackButtons().currentPlayback()) {
            playback->setPlaybackSpeed(frames);
        }
    };
    live->stepBackward = [v](int frames) {
        if (TCtrlPlayback* playback = v->ctrlLayout->playbackButtons().currentPlayback()) {
            playback->setPlaybackSpeed(-frames);
        }
    };
    live->startPlayback = [v] {
        if (TCtrlPlayback* playback = v->ctrlLayout->playbackButtons().currentPlayback()) {
            playback->startIfStopped();
        }
    };
    live->stopPlayback = [v] {
        if (TCtrlPlayback* playback = v->ctrlLayout->playbackButtons().currentPlayback()) {
            playback->stopIfPlaying();
        }
    };
    live->exportImage = [v] {
        if (v->ctrlExport) {
            v->ctrlExport->controller().exportImage();
        }
    };
    live->setOverlaysAtTop = [v](bool atTop) { v->setOverlaysAtTop(atTop); };
    live->editSelectedViewerMacro = [v] {
        if (v->viewerMacrosConfigCtrl) {
            v->viewerMacrosConfigCtrl->editSelectedMacro();
        }
    };
    // The reply is handed on by reference, so an empty pointer has to be stopped here.
    live->searchDevicesReply = [v](TKovaServer* server,
                                   const std::shared_ptr<vms_common::network::HttpRequestPayload>& reply) {
        if (reply) {
            v->serverEvents().searchDevicesReply(server, *reply);
        }
    };
    live->timelineDataReceived = [v](const vms_common::kova_core::TimelineData& data) {
        // Copied field for field from the reply, so the cache files the data under server, device,
        // name, day range and both marks. A field left out would let replies to different requests
        // share one entry.
        vms_common::kova_core::TimelineKey key;
        key.serverId = data.serverId;
        key.deviceId = data.deviceId;
        key.name = data.name;
        key.start = data.startDay;
        key.end = data.endDay;
        key.markA = data.markA;
        key.markB = data.markB;
        // The timeline cache keeps the data, then the timeline panels are drawn again. A day asked for again
        // often comes back as it was: drawing then would only ask the servers once more.
        if (!v->timelineCache.onReply(key, data.data)) {
            return;
        }
        v->ctrlLayout->timelines().updateTimelines();
        if (v->ctrlLayoutKovaSearch) {
            v->ctrlLayoutKovaSearch->redrawTimelinePanels();
        }
    };
    live->personResultReceived = [v](const std::shared_ptr<vms_common::kova_core::TDatabaseImage>& image) {
        v->personServer().personResultReceived(image);
    };
    // The cast from void* checks nothing: whoever calls this row must pass a
    // TLayout::TargetActionInfo that lives until the call returns.
    live->targetActionReceived = [v](void* action) {
        if (action != nullptr) {
            v->ctrlLayout->handleTargetAction(*static_cast<TLayout::TargetActionInfo*>(action));
        }
    };
    live->refreshPanelByName = [v](const QString& tagText) {
        v->ctrlLayout->panelDevices().restartPanelByTag(tagText.toStdString());
    };
    // Object 124: a recording server's map configuration for the map panels.
    live->mapConfigReceived = [v](const std::string& text) { v->ctrlLayout->mapActions().loadMapConfig(text); };
    return live;
}

// queueGuard_ is the context object of the queued publish in publishDeviceRecords. Qt discards
// calls still queued for a destroyed context object, so none of them runs on a dispatcher that is
// gone.
MainEventDispatcher::MainEventDispatcher() : queueGuard_(std::make_unique<QObject>())
{
    vms_common::kova_core::initPendingCalls();
}

MainEventDispatcher::~MainEventDispatcher()
{
    // Parked functions capture controllers that go right after the dispatcher: they never run.
    vms_common::kova_core::shutdownPendingCalls();
    // Emptying the functions releases whatever they captured now, ahead of the destruction of the
    // members.
    onLogoutRequest = nullptr;
    onRefresh = nullptr;
    clearDeviceThumbnail = nullptr;
    confirmDiscardSettings = nullptr;
}

// ownedViewer_ keeps the table alive and viewerCtrl is the pointer the handlers read, so the two
// have to change together. Null detaches the live mode. Replacing the table destroys its rows, so
// do not call this from inside one of them.
void MainEventDispatcher::setViewerCtrl(TCtrlMainViewer* viewer)
{
    ownedViewer_ = viewer != nullptr ? makeDispatchedLiveMode(*viewer) : nullptr;
    viewerCtrl = ownedViewer_.get();
}

// Unlike the other setters this one builds nothing: the events object is the admin controller's
// own, so pass null here before that controller is destroyed.
void MainEventDispatcher::setAdminCtrl(TCtrlMainAdmin* admin)
{
    adminCtrl = admin != nullptr ? &admin->events() : nullptr;
}

// With no server controller serverOf finds nothing, so messages that depend on a listed server are
// dropped until a controller is set again.
void MainEventDispatcher::setServers(CtrlServers* list)
{
    ownedServers_ = list != nullptr ? makeDispatchedServers(*list) : nullptr;
    servers = ownedServers_.get();
}

// Without monitors, isKnownMonitor answers false and dispatchKey claims no keys.
void MainEventDispatcher::setMonitors(MonitorsCtrl* list)
{
    ownedMonitors_ = list != nullptr ? makeDispatchedMonitors(*list) : nullptr;
    monitors = ownedMonitors_.get();
}

// Turns a posted address into a server that can be used, or null if it is zero or no longer
// listed. The read lock ends with the return, so do not keep the result across a call that can
// change the list; serverSettingsReceived looks its server up a second time for that reason.
TKovaServer* MainEventDispatcher::serverOf(uint64_t value) const
{
    TKovaServerList* list = servers != nullptr ? servers->serverList() : nullptr;
    if (list == nullptr || value == 0) {
        return nullptr;
    }
    // Find compares the pointer with the listed sessions only; a gone session is never dereferenced.
    kova::TReadLocker reader(*list->lock);
    return list->Find(dispatchServerPointer(value));
}

// True if the address is the server open in setup and that server is still listed. The plain
// comparison comes first and spares the list lock for messages of other servers.
bool MainEventDispatcher::isOpenServer(uint64_t value) const
{
    return adminCtrl != nullptr && value != 0 && adminCtrl->openServer() == dispatchServerPointer(value) &&
           serverOf(value) != nullptr;
}

// Compares addresses and never follows the posted one, so a monitor closed after the message was
// posted simply is not found, and cases 51 and 52 drop the message.
bool MainEventDispatcher::isKnownMonitor(uint64_t value) const
{
    if (monitors == nullptr || value == 0) {
        return false;
    }
    const std::vector<ILayoutMonitorView*> list = monitors->monitors();
    return std::any_of(list.begin(), list.end(), [value](const ILayoutMonitorView* monitor) {
        return reinterpret_cast<uintptr_t>(monitor) == static_cast<uintptr_t>(value);
    });
}

bool MainEventDispatcher::handleEvent(const KovaEvent& event)
{
    return handleEvent(event.code(), event.value1(), event.value2());
}

// Returns whether the code is one the dispatcher handles, not whether anything happened. Code 95,
// for example, gives false at once, while a known code with no receiver gives true.
bool MainEventDispatcher::handleEvent(int code, uint64_t value1, uint64_t value2)
{
    // The code of the parked main thread calls has to lie within these bounds too, or its case is
    // not reached.
    if (code < kDispatchConnectionChanged || code > kDispatchHighestCode) {
        return false;
    }
    // Called from the application's event filter: a controller's failure is logged, never thrown into Qt.
    try {
        return dispatch(code, value1, value2);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s",
                                                      "MainEventDispatcher::handleEvent", e.what());
    } catch (...) {
        vms_common::logger::logCaughtException("MainEventDispatcher::handleEvent");
    }
    // Reached after a logged failure. The code did belong to a case here, so the event still
    // counts as handled.
    return true;
}

// The meaning of the two values depends on the code. For server messages value1 is mostly the
// server's address and value2 a detail such as an id; for operator commands value1 is the number
// itself. Each listed case returns true even if its receiver is missing, so false stands for an
// unknown code alone.
bool MainEventDispatcher::dispatch(int code, uint64_t value1, uint64_t value2)
{
    DispatchedLiveMode* live = viewerCtrl;
    DispatchedSetupMode* setup = adminCtrl;
    switch (code) {
    case kDispatchConnectionChanged:
        // A link that has gone since it posted is not followed.
        if (connectionStatus != nullptr) {
            if (TKovaServer* server = serverOf(value1)) {
                connectionStatus->connectionStatusChanged(server, value2 != 0);
            }
        }
        return true;
    case kDispatchDeviceList:
        deviceListReceived(value1);
        return true;
    case 4:
        // The setup pages show one server at a time, so the same news from another server is
        // dropped. The cases below that call isOpenServer follow the same rule.
        if (setup != nullptr && isOpenServer(value1)) {
            setup->profileListChanged();
        }
        return true;
    case 5:
        // No server is compared here: the macro list message goes to setup whichever server is
        // open.
        if (setup != nullptr) {
            setup->macroListChanged();
        }
        return true;
    case 6:
        if (setup != nullptr && isOpenServer(value1)) {
            setup->macroChanged(dispatchInt(value2));
        }
        return true;
    case 7:
        if (setup != nullptr && isOpenServer(value1)) {
            setup->calendarChanged();
        }
        return true;
    case 8:
        if (live != nullptr) {
            live->selectDeviceByNumber(dispatchInt(value1));
        }
        return true;
    case 9:
        if (live != nullptr) {
            live->selectPanelByNumber(dispatchInt(value1));
        }
        return true;
    case 10:
        if (live != nullptr) {
            // The message counts layouts from one and the row from zero: 1 shows index 0. A posted
            // 0 goes on as -1.
            live->selectLayoutByIndex(dispatchInt(value1) - 1);
        }
        return true;
    case 12:
        if (setup != nullptr && isOpenServer(value1)) {
            setup->activeProfileChanged(dispatchInt(value2));
        }
        return true;
    case 14:
        // The export sizes are kept by server id, so the address is resolved first and the id is
        // what travels on.
        if (TKovaServer* server = serverOf(value1); server != nullptr && live != nullptr) {
            live->addExportSize(server->ServerId());
        }
        return true;
    case 15:
        if (live != nullptr) {
            // Here value1 is the size itself, passed on at full 64 bits. Running it through
            // dispatchInt would cut sizes of 2 GiB and more.
            live->setExportSize(value1);
        }
        return true;
    case 16:
        if (live != nullptr) {
            if (TKovaServer* server = serverOf(value1)) {
                live->updateExportRange(server->ServerId());
            } else if (playerMode) {
                live->updateExportRange(0);
            }
        }
        return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        // Six codes share this case, and the code itself is passed on to say which kind of
        // progress it is. The monitor bar is told whether or not there is a live mode.
        if (monitorBar != nullptr) {
            monitorBar->exportProgress(dispatchInt(value1), code, dispatchInt(value2));
        }
        if (live != nullptr) {
            live->exportProgress(dispatchInt(value1), code, dispatchInt(value2));
        }
        return true;
    case 23:
        if (live != nullptr) {
            live->exportPdf();
        }
        return true;
    case 24:
        serverSettingsReceived(value1);
        return true;
    case 25:
        if (live != nullptr) {
            // The row wants a pointer, so it gets a local copy; anything written through it is
            // lost afterwards. value1 is handed on as a server id, hence no lookup through
            // serverOf.
            int value = dispatchInt(value2);
            live->searchTimerEvent(value1, &value);
        }
        return true;
    case 26:
        if (TKovaServer* server = serverOf(value1); server != nullptr && setup != nullptr) {
            setup->statisticsReceived(server);
        }
        return true;
    case 27:
        if (TKovaServer* server = serverOf(value1); server != nullptr && live != nullptr) {
            live->personListReceived(server);
        }
        return true;
    case 29:
    case 30:
        if (TKovaServer* server = serverOf(value1); server != nullptr && live != nullptr) {
            if (code == 29) {
                live->matchReceived(server->ServerId());
            } else {
                live->plateMatchReceived(server->ServerId());
            }
        }
        return true;
    case 31:
        if (setup != nullptr && isOpenServer(value1)) {
            setup->deviceProcessesChanged(dispatchInt(value2));
        }
        return true;
    case 32:
        if (setup != nullptr && isOpenServer(value1)) {
            setup->devicesChanged();
        }
        return true;
    case 33:
        if (TKovaServer* server = serverOf(value1)) {
            const int deviceId = dispatchInt(value2);
            // Setup is told only about its open server, whereas the thumbnail below is cleared for
            // a device of any listed server.
            if (setup != nullptr && setup->openServer() == server) {
                setup->processSettingsRequested(deviceId);
            }
            std::string uid;
            // The device belongs to the list, so its uid is copied while the shared lock is held.
            // clearDeviceThumbnail then works on the copy with the lock already released.
            server->Lists().devices->lockShared();
            if (const vms_common::kova_core::TDeviceSettings* device = server->Lists().devices->findById(deviceId)) {
                uid = device->CameraUid != nullptr ? device->CameraUid->getText() : std::string();
            }
            server->Lists().devices->unlockShared();
            // An empty uid means the device was not found or has none, so there is no thumbnail to
            // name.
            if (!uid.empty() && clearDeviceThumbnail) {
                clearDeviceThumbnail(uid);
            }
        }
        return true;
    case 34:
        if (setup != nullptr && isOpenServer(value1)) {
            setup->serverDeviceStateChanged();
        }
        return true;
    case 35:
    case 36:
    case 37:
        if (setup != nullptr && isOpenServer(value1)) {
            if (code == 35) {
                setup->pumpsChanged();
            } else if (code == 36) {
                setup->pumpDevicesChanged();
            } else {
                setup->posStateChanged(dispatchInt(value2));
            }
        }
        return true;
    case 38:
        if (live != nullptr) {
            live->selectPreset(dispatchInt(value1));
        }
        return true;
    case 40:
        // Claimed without any action, so that the code does not reach the default branch and come
        // back as unknown.
        return true;
    case 41:
        // Three receivers take this news independently. The server list and the live mode refresh
        // for any server; only setup asks whether value1 is its open one.
        if (servers != nullptr) {
            servers->refreshList();
        }
        if (setup != nullptr && isOpenServer(value1)) {
            setup->loadIoDevices();
        }
        if (live != nullptr) {
            live->refreshIoDeviceNames();
        }
        return true;
    case 42:
        if (live != nullptr) {
            live->showPlaybackRange();
        }
        return true;
    case 43:
        if (live != nullptr) {
            live->refreshTimelines();
        }
        return true;
    case 45:
        if (monitors != nullptr) {
            // The loop walks a copy of the list, so a change that selectMonitor makes to the
            // controller's own list does not disturb the iteration. There is no break: if two
            // monitors had the same number, both would be selected in turn.
            for (ILayoutMonitorView* monitor : monitors->monitors()) {
                if (monitor != nullptr && monitor->number() == dispatchInt(value1)) {
                    monitors->selectMonitor(monitor->tag());
                }
            }
        }
        return true;
    case 46:
        if (live != nullptr) {
            live->setLiveControlsFlag(value1 != 0);
        }
        return true;
    case 47:
        if (setup != nullptr) {
            setup->profilesTabChanged();
        }
        return true;
    case vms_common::kova_core::kMainThreadCallMessage:
        // value1 tells which parked function to run, and it runs here, on the thread that handles
        // the event. An exception that gets out of it is caught in handleEvent.
        vms_common::kova_core::runPendingCall(value1);
        return true;
    case 49:
        // The results go out before the callback runs, and this order matters: discoveryFinished
        // ends by setting the mode to -1, which would wipe the mode of a new search started from
        // the callback.
        discoveryFinished();
        if (onDiscoveryRunEnded) {
            onDiscoveryRunEnded();
        }
        return true;
    case 50:
        if (live != nullptr) {
            live->showSystemEventView();
        }
        return true;
    case 51:
        if (live != nullptr && isKnownMonitor(value1)) {
            live->remoteMonitorLayoutReceived(value1);
        }
        return true;
    case 52:
        if (live != nullptr && isKnownMonitor(value1)) {
            live->remoteMonitorChanged(value1);
        }
        return true;
    case 53:
        if (onRefresh) {
            onRefresh();
        }
        return true;
    case 62:
        if (setup != nullptr) {
            setup->serverStatusTextChanged();
        }
        return true;
    case 65:
        if (servers != nullptr) {
            servers->refreshSelected();
        }
        return true;
    case 66:
        if (servers != nullptr) {
            servers->refreshList();
        }
        if (setup != nullptr) {
            // The page reads the intercoms of the server only while it is listed.
            setup->intercomsChanged(serverOf(value1));
        }
        return true;
    case 67:
        if (live != nullptr) {
            live->refreshEdgeRecordings();
        }
        return true;
    case 69:
        if (live != nullptr) {
            live->playbackSpeed(dispatchInt(value1));
        }
        return true;
    case 70:
        if (live != nullptr) {
            live->playbackSpeedStep(dispatchInt(value1));
        }
        return true;
    case 74:
        if (macroEngine != nullptr) {
            macroEngine->keyboardFunctionKey(dispatchInt(value1));
        }
        return true;
    case 75:
        if (live != nullptr) {
            live->stepForward(dispatchInt(value1));
        }
        return true;
    case 76:
        if (live != nullptr) {
            live->stepBackward(dispatchInt(value1));
        }
        return true;
    case 77:
        if (live != nullptr) {
            live->startPlayback();
        }
        return true;
    case 78:
        if (live != nullptr) {
            live->stopPlayback();
        }
        return true;
    case 79:
        if (live != nullptr) {
            live->exportImage();
        }
        return true;
    case 80:
        if (live != nullptr) {
            // The forced report has to come first, so that the send that follows includes the
            // current layout.
            live->reportCurrentLayout(true);
            live->sendLayoutReport();
        }
        return true;
    case 81:
        if (TKovaServer* server = serverOf(value1); server != nullptr && servers != nullptr) {
            servers->showServerMessage(server);
        }
        return true;
    case 83:
        if (monitors != nullptr) {
            monitors->notifyModel(kDispatchRemoteLayoutsChanged);
        }
        return true;
    case 90:
        editCurrentMacro();
        return true;
    case 92:
    case 93:
    case 94:
        if (TKovaServer* server = serverOf(value1); server != nullptr && servers != nullptr) {
            if (code == 92) {
                servers->setExternalDatabase(server);
            } else if (code == 93) {
                servers->setExternalDatabaseEnabled(server);
            } else {
                servers->setExternalDatabaseAccount(server);
            }
        }
        return true;
    default:
        // Codes inside the range that have no case of their own end here and are reported as not
        // handled.
        return false;
    }
}

// Merges one server's new device list and then tells setup, the live mode and the server list, in
// that order. A server that has gone since it posted ends the method before anything is merged.
void MainEventDispatcher::deviceListReceived(uint64_t value)
{
    TKovaServer* server = serverOf(value);
    TKovaServerList* list = servers != nullptr ? servers->serverList() : nullptr;
    if (server == nullptr || list == nullptr) {
        return;
    }
    vms_common::kova_core_client::TDeviceSettingsList* merged = list->MergeDeviceList(server);
    DispatchedSetupMode* setup = adminCtrl;
    if (setup != nullptr) {
        // Done for a list from any server, while the page below is told only when its own server
        // has posted.
        publishDeviceRecords(*setup);
        if (setup->openServer() == server) {
            setup->deviceListChanged();
        }
        // Names are collected only when all connected servers are ready. With three connected and
        // two ready, the old names stay until a list arrives with the third one ready, so a
        // half-filled list is not shown.
        if (servers->allConnectedServersReady()) {
            if (DeviceNameList* names = setup->cameraNames()) {
                {
                    // The inner block ends the write lock before cameraNamesRefilled, so whoever
                    // reads the names in answer to that call does not meet a lock still held here.
                    kova::TWriteLocker writer(*names->lock);
                    servers->collectDevices(*names);
                }
                setup->cameraNamesRefilled();
            }
        }
    }
    if (viewerCtrl != nullptr) {
        viewerCtrl->deviceListChanged(merged);
        viewerCtrl->searchServerListChanged();
    }
    // servers cannot be null at this point, because the list tested at the top came from it.
    servers->refreshIfListed(server);
}

void MainEventDispatcher::publishDeviceRecords(DispatchedSetupMode& setup)
{
    // At a login every server posts its list at once, and each publish reads every server's list: a publish
    // per message would cost the square of the number of servers. The first message of a turn publishes at
    // once; the others of the same turn leave one publish, queued behind them, that reads every list as the
    // turn left it.
    if (deviceRecordsQueued_) {
        // Just a note for the publish already queued. If five servers post in one turn, the first
        // publishes at once and the other four set this flag, which makes two publishes instead of
        // five.
        deviceRecordsDue_ = true;
        return;
    }
    // Published before deviceRecordsQueued_ is set: if this throws, the flag stays false and the
    // next message tries again instead of waiting for a queued call that was never made.
    setup.publishDeviceConfigs();
    if (QCoreApplication::instance() == nullptr) {
        // No event loop to queue behind: every message publishes.
        return;
    }
    deviceRecordsQueued_ = true;
    // The queued call runs from the event loop, outside the try block of handleEvent, so it brings
    // its own guard. queueGuard_ as context ties it to the dispatcher's lifetime.
    QMetaObject::invokeMethod(
        queueGuard_.get(),
        [this] {
            vms_common::logger::guardedCall("MainEventDispatcher::publishQueuedDeviceRecords",
                                            [this] { publishQueuedDeviceRecords(); });
        },
        Qt::QueuedConnection);
}

void MainEventDispatcher::publishQueuedDeviceRecords()
{
    // Both flags are reset before publishing, so a message that arrives during the publish, or
    // after one that failed, starts a new round.
    const bool due = deviceRecordsDue_;
    deviceRecordsQueued_ = false;
    deviceRecordsDue_ = false;
    // If no further message came, the first publish already covered everything. adminCtrl is read
    // again because setup may have closed since the call was queued.
    if (due && adminCtrl != nullptr) {
        adminCtrl->publishDeviceConfigs();
    }
}

void MainEventDispatcher::serverSettingsReceived(uint64_t value)
{
    // Filled under the list's lock and used after it is released, so serverIdReceived can work on
    // the list without this method holding it. For an unknown server it stays empty, and
    // serverIdReceived is called all the same.
    std::string uniqueId;
    TKovaServer* server = nullptr;
    if (TKovaServerList* list = servers != nullptr ? servers->serverList() : nullptr; list != nullptr && value != 0) {
        kova::TReadLocker reader(*list->lock);
        server = list->Find(dispatchServerPointer(value));
        if (server != nullptr) {
            uniqueId = server->UniqueId();
        }
    }
    if (servers != nullptr) {
        servers->serverIdReceived(uniqueId);
    }
    // The server list may have dropped the server meanwhile (serverIdReceived runs the selection).
    server = serverOf(value);
    if (server != nullptr && connectionStatus != nullptr) {
        // The message does not carry the connection state, so it is asked from the server itself.
        connectionStatus->connectionStatusChanged(server, server->Connection().IsConnected());
    }
    if (viewerCtrl != nullptr) {
        // Not forced, unlike code 80, and done even if the server was not found.
        viewerCtrl->reportCurrentLayout(false);
    }
}

// Hands the results of a finished search to whoever asked for it, as told by the task's mode: 0
// goes to the server list, 1 (decoders) and 2 (monitors) to the station view. prepareMonitorSearch
// sets the last two.
void MainEventDispatcher::discoveryFinished()
{
    if (discovery == nullptr) {
        return;
    }
    switch (discovery->mode()) {
    case 0:
        if (servers != nullptr) {
            // Held for the whole call, since the handler gets the task's own list and not a copy.
            kova::TReadLocker reader(*discovery->servers->lock);
            servers->discoveryFinished(*discovery->servers);
        }
        break;
    case 1:
    case 2:
        if (FoundStationsView* view = monitors != nullptr ? monitors->findRemoteView() : nullptr) {
            // All three locks stay held until setFound returns, because the combined list borrows
            // entries from the task's lists. Code that takes more than one of these locks should
            // keep this order.
            kova::TReadLocker stations(*discovery->stations->lock);
            kova::TReadLocker walls(*discovery->wallMonitors->lock);
            kova::TReadLocker decoders(*discovery->decoders->lock);
            // The client search asks on the video walls' port: there the other clients configured as video
            // wall answer with their monitors, each a station of its own after the remote monitor stations.
            // The entries stay the task's; the list only points at them.
            vms_common::kova_core::TDeviceDescriptionList found(false);
            for (vms_common::kova_core::TDeviceDescription* station : *discovery->stations) {
                found.Add(station);
            }
            // Two stations and three wall monitors give five entries in mode 2 but two in mode 1.
            // The test matters because a decoder search does not clear the wall monitors, so those
            // of an earlier search may still be there.
            if (discovery->mode() == 2) {
                for (vms_common::kova_core::TDeviceDescription* wall : *discovery->wallMonitors) {
                    found.Add(wall);
                }
            }
            view->setFound(found, *discovery->decoders);
        }
        break;
    default:
        break;
    }
    // Marks the results as delivered, even if there was no receiver. A second message 49 then
    // finds mode -1 and hands out nothing twice.
    discovery->setMode(-1, true);
}

// A double click in a macros list: the page of the open setup tab edits its current row.
void MainEventDispatcher::editCurrentMacro()
{
    // The open tab decides alone: on the server macros tab the live mode's macro is not edited,
    // even if there is no setup controller to take the call.
    if (setupMenu != nullptr && setupMenu->currentName() == IServerMacrosConfigCtrl::kSetupTab) {
        if (adminCtrl != nullptr) {
            adminCtrl->editSelectedServerMacro();
        }
    } else if (viewerCtrl != nullptr) {
        viewerCtrl->editSelectedViewerMacro();
    }
}

bool MainEventDispatcher::handleKey(QKeyEvent& event)
{
    try {
        return dispatchKey(event);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "MainEventDispatcher::handleKey",
                                                      e.what());
    } catch (...) {
        vms_common::logger::logCaughtException("MainEventDispatcher::handleKey");
    }
    // A key whose handler failed counts as handled, so it is not offered elsewhere after half its
    // work was done.
    return true;
}

// Tries the program shortcuts first, then the monitor shortcuts and last the setup menu. True
// claims the key; false leaves it to the caller. Player mode skips the first group.
bool MainEventDispatcher::dispatchKey(QKeyEvent& event)
{
    if (monitors == nullptr || !monitors->isPrimaryMonitorVisible()) {
        return false;
    }
    // Drops modifiers that do not matter here, such as the keypad flag, which would otherwise make
    // the comparison with NoModifier fail.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    // Meta is left out of this test but kept in modifiers: Ctrl+Meta+S still counts as Ctrl+S,
    // while Meta+F5 is not a plain F5. Ctrl+Shift+S fails the test.
    const bool controlOnly =
        (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == Qt::ControlModifier;
    const int key = event.key();
    // Relies on Qt numbering F1 to F12 consecutively.
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F12;
    if (!playerMode) {
        if (controlOnly && key == Qt::Key_S) {
            // An installed function replaces the main controller's own prompt; the two are not run
            // one after the other. The key is claimed even if neither exists.
            if (confirmDiscardSettings) {
                confirmDiscardSettings();
            } else if (mainCtrl != nullptr) {
                mainCtrl->programExit().confirmDiscardSettings();
            }
            return true;
        }
        if (controlOnly && key == Qt::Key_L) {
            if (onLogoutRequest) {
                onLogoutRequest();
            }
            return true;
        }
        // F1 to F12, alone or with Ctrl, stop here and do not reach the setup menu. Shift+F5 goes
        // on, and in player mode so do all function keys.
        if (functionKey && (controlOnly || modifiers == Qt::NoModifier)) {
            return true;
        }
    }
    if (monitorShortcut(event, key, controlOnly)) {
        return true;
    }
    if (monitorBar != nullptr && monitorBar->mode == MonitorBarView::ModeSetup) {
        return setupMenu != nullptr && setupMenu->handleKey(&event);
    }
    return false;
}

// Handles the Ctrl shortcuts on M and W; true means the key is used up. It relies on the caller
// for the modifier test and for the check that the primary monitor is visible.
bool MainEventDispatcher::monitorShortcut(QKeyEvent&, int keyCode, bool controlOnly)
{
    if (!controlOnly) {
        return false;
    }
    if (keyCode == Qt::Key_M && monitorBar != nullptr && monitorBar->mode == MonitorBarView::ModeLive) {
        QCustomMultiCheckButton* live = monitorBar->form()->btLive;
        // The key stands in for a click: the state is flipped first, so the slot runs with the new
        // one.
        live->setState(live->state != 0 ? 0 : 1);
        // The slot is found by its name at run time, so renaming it still compiles but leaves the
        // shortcut without effect. The direct connection runs it before this method returns.
        QMetaObject::invokeMethod(monitorBar, "on_btLive_clicked", Qt::DirectConnection);
        return true;
    }
    if (keyCode == Qt::Key_W) {
        // In setup Ctrl+W is claimed but changes nothing. A missing monitor bar counts as not
        // being in setup.
        if ((monitorBar == nullptr || monitorBar->mode != MonitorBarView::ModeSetup) && monitors != nullptr) {
            const bool atTop = !monitors->overlaysAtTop();
            // The flag is stored with the monitors first, as the next key press toggles from
            // there. That way the toggling also works while there is no live mode to show it.
            monitors->setOverlaysAtTop(atTop);
            if (viewerCtrl != nullptr) {
                viewerCtrl->setOverlaysAtTop(atTop);
            }
        }
        return true;
    }
    return false;
}

void prepareMonitorSearch(vms_common::kova_core::TTaskKovaDiscover& task, bool decoders)
{
    // The operator asked: the request goes out now, also within 30 s of the last one, which may have been
    // the other search on the other port (its answers would otherwise stand for this search's).
    task.resetLastRequestTime();
    // The wall monitors are left alone here, since discoveryFinished does not read them in mode 1.
    if (decoders) {
        task.setMode(1, true);
        return;
    }
    {
        // Without the clearing, monitors found by an earlier search would be listed again by
        // discoveryFinished. The write lock waits for a reader still using the entries, and the
        // block releases it before the mode is set.
        kova::TWriteLocker writer(*task.wallMonitors->lock);
        task.wallMonitors->Clear();
    }
    // Set last, once the old entries are gone. Mode 2 is what makes discoveryFinished add the wall
    // monitors to the stations.
    task.setMode(2, true);
}
