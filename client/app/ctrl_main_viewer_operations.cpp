// TCtrlMainViewer: the sequences the main controller and the dispatcher run, and the operations that hand a
// request on to one controller.
#include "client/app/ctrl_main_viewer.h"

#include "client/app/live_mode_switch.h"
#include "client/app/live_monitors.h"
#include "client/app/live_server_requests.h"
#include "client/app/live_user_texts.h"
#include "client/app/person_list_holder.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_types.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/system/logger/logger.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// The overlay widgets sit this far below the top while the top bar shows.
constexpr int kViewerOverlayBarOffset = 42;

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

// The commands that load the viewer macros' data from a server.
constexpr uint32_t kOperationsMacroDataCommand = 0x400300F3;

// Gates the live controls in selectDeviceViewer: a viewer of type 1, 5 or 21 becomes the active
// one, while one of type 2, for example, leaves the previous active viewer in place.
bool operationsLiveDisplayType(int32_t displayType)
{
    return displayType == 1 || displayType == 5 || displayType == 21;
}

// Callers dereference layout() straight after this check, so the null test on the layout must stay
// part of it.
bool operationsShownLocally(const ILayoutMonitorView* monitor)
{
    return monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive() && monitor->layout() != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Sequences

void TCtrlMainViewer::setServerList(vms_common::kova_core_client::TKovaServerList* list)
{
    serverList = list;
    layoutReport_->serverListChanged();
    ctrlLayout->setServer(list);
    MacroEditorSources withServers;
    withServers.servers = list;
    mergeMacroSources(withServers);
    if (ctrlLayoutKovaSearch) {
        ctrlLayoutKovaSearch->layouts().setServer(list);
    }
    if (ctrlLayoutDatabase) {
        ctrlLayoutDatabase->setServer(list);
    }
    // The names are refilled in place once the layout controllers have the new list, and are
    // merged into the macro sources in a second step, so that merge sees the refilled lists.
    refillDeviceNames(*deviceNames);
    refillIoDeviceNames();
    checkLiveControlsDevices();
    MacroEditorSources withNames;
    withNames.deviceNames = deviceNames.get();
    withNames.ioDeviceNames = ioDeviceNames.get();
    mergeMacroSources(withNames);
}

// Runs for each user application, not just the login. The server objects are fetched once, so the
// database, match and search controllers all get the same set of owners.
void TCtrlMainViewer::userApplied()
{
    const std::vector<TKovaServer*> servers = serverRequests_->serverObjects();
    if (ctrlLayoutDatabase) {
        ctrlLayoutDatabase->setOwner(servers);
    }
    if (ctrlLayoutMatch) {
        ctrlLayoutMatch->setOwner(servers);
    }
    if (ctrlLayoutKovaSearch) {
        ctrlLayoutKovaSearch->setOwner(servers);
    }
    ctrlLiveControls->resumeKeyboard();
    if (ctrlLayoutKovaSearch) {
        ctrlLayoutKovaSearch->refreshTabs();
    }
    // The live controls' keyboard settings are read once per login: a later user application keeps what the
    // operator changed since.
    if (!initialConnectionDone) {
        ctrlEventList->setLayout(nullptr);
        ctrlLiveControls->load();
        // Stays set until logout clears it, which is what makes the next login load the live
        // controls again.
        initialConnectionDone = true;
    }
    refreshDecoderDevices();
}

// Does nothing without a decoder controller. The names are gathered in a list of their own, so the
// shared deviceNames is neither refilled nor handed over here.
void TCtrlMainViewer::refreshDecoderDevices()
{
    if (!decoderMainCtrl) {
        return;
    }
    decoderMainCtrl->setMonitors(monitorsCtrl);
    DeviceNameList names(true);
    refillDeviceNames(names);
    decoderMainCtrl->setDeviceNames(names);
}

// Expects the server to be gone from the server objects already: forgetRemovedServers compares its
// record with that list and drops just the entries it no longer finds there.
void TCtrlMainViewer::serverRemoved(uint64_t serverId)
{
    layoutReport_->forgetRemovedServers();
    ctrlLayout->panelDevices().onServerRemoved(serverId);
    // Match results are cleared only when the removed server is the current one; removing another
    // server leaves them and currentServer alone. The pointer is reset here so that later users,
    // such as refreshOwnedSetupTab, find null and do nothing.
    if (personServer_->currentServer != nullptr && personServer_->currentServer->ServerId() == serverId) {
        if (ctrlLayoutMatch) {
            ctrlLayoutMatch->clearResults();
        }
        personServer_->currentServer = nullptr;
    }
    if (clientEngine) {
        if (auto sync = clientEngine->findPlaybackSynchronizer(0)) {
            sync->clearDeviceSyncs();
        }
    }
}

void TCtrlMainViewer::selectDeviceViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)
{
    // Three cases: null clears the active viewer, a live type replaces it, and any other type
    // changes nothing in the live controls. Export and audio below take the selection as it is,
    // null included.
    if (!viewer) {
        ctrlLiveControls->setActiveViewer(nullptr);
    } else if (operationsLiveDisplayType(viewer->displayType())) {
        ctrlLiveControls->setActiveViewer(viewer);
    }
    if (ctrlExport) {
        ctrlExport->setViewerSelection(viewer);
    }
    // The media service is held weakly, so it can be gone by now; the selection then simply skips
    // the audio.
    if (const std::shared_ptr<vms_common::kova_core_client::IMediaService> media = mediaService.lock()) {
        media->selectAudioViewer(viewer);
    }
    layoutReport_->reportCurrentLayout(false);
}

// A null monitor is accepted: the shared steps still run, and just the click regions and the
// client API call, which need a monitor, are left out.
void TCtrlMainViewer::monitorLayoutChanged(ILayoutMonitorView* monitor, bool)
{
    // Monitors of remote clients stop here, so a layout applied to one of them does not make this
    // client report its own layout status again.
    if (setupMode || (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kRemoteClient)) {
        return;
    }
    // A layout just shown takes the styles its panels name.
    ctrlLayout->displayStyles().updateMonitorLayouts();
    for (TCtrlPlayback& playback : playbacks) {
        playback.refreshIfStopped();
    }
    if (monitor != nullptr && monitor->layout() != nullptr && viewerMacrosConfigCtrl) {
        TLayout* layout = monitor->layout();
        layout->panelOperations().setClickRegions(viewerMacrosConfigCtrl->regionClickMacros(layout->sectionName));
    }
    if (monitorsCtrl != nullptr) {
        monitorsCtrl->notifyModel(MonitorsCtrl::kMonitorLayoutChanged);
    }
    // Cheap to call repeatedly: the text is queued, and further changes before it is built join
    // the same pending build. Three monitors changing in a row thus give one text, taken from the
    // final state.
    layoutReport_->reportCurrentLayout(false);
    if (monitor != nullptr && clientApi != nullptr) {
        clientApi->monitorLayoutChanged(monitor);
    }
    findEventListPanel();
}

// Rebuilds the set from nothing, so calling it again does not add a panel twice. Pictures are
// restored after the loop, when the panels of all local monitors have been collected.
void TCtrlMainViewer::collectEventHistoryPanels()
{
    ctrlEventList->clearEventHistoryPanels();
    for (ILayoutMonitorView* monitor : liveMonitors_->monitorList()) {
        if (operationsShownLocally(monitor)) {
            ctrlEventList->addEventHistoryPanels(*monitor->layout());
        }
    }
    ctrlEventList->restoreEventHistoryImages();
}

void TCtrlMainViewer::findEventListPanel()
{
    // The first local monitor in list order whose layout has an event list panel wins; with none,
    // this stays null and the event list is detached below.
    TLayout* withList = nullptr;
    for (ILayoutMonitorView* monitor : liveMonitors_->monitorList()) {
        if (operationsShownLocally(monitor) &&
            monitor->layout()->panels.findByType(vms_common::kova_core_types::EventList) != nullptr) {
            withList = monitor->layout();
            break;
        }
    }
    // Setting the same layout again is avoided because it would empty the history panels for
    // nothing. The collection below runs either way, since a history panel may have appeared on
    // another monitor while the list stayed where it was.
    if (withList != ctrlEventList->layout()) {
        ctrlEventList->setLayout(withList);
    }
    // Collected once the event list has its layout: its history panels get their pictures only with one,
    // and a layout change empties them.
    collectEventHistoryPanels();
}

// Shared stop of playback and live controls that leaves the monitors and their layouts untouched;
// logout clears those itself afterwards.
void TCtrlMainViewer::stopLiveViews()
{
    if (clientEngine) {
        if (auto sync = clientEngine->findPlaybackSynchronizer(0)) {
            sync->stopPlayback();
        }
    }
    ctrlLiveControls->setActiveViewer(nullptr);
}

// Takes down what belongs to the user in steps, from the views to the monitors. The layout report
// comes last because its text has to describe the emptied state.
void TCtrlMainViewer::logout()
{
    userTexts_->forgetAppliedLayouts();
    modeSwitch_->forgetLayoutsBeforeSetup();
    stopLiveViews();
    if (ctrlSystemWarnings) {
        ctrlSystemWarnings->close();
    }
    if (ctrlLayoutDatabase) {
        ctrlLayoutDatabase->clearResults();
    }
    if (ctrlLayoutMatch) {
        ctrlLayoutMatch->clearResults();
    }
    if (ctrlLayoutKovaSearch) {
        ctrlLayoutKovaSearch->clearResults();
    }
    personList->clear();
    personServer_->currentServer = nullptr;
    ctrlEventList->setLayout(nullptr);
    ctrlEventList->clearEventList();
    ctrlEventList->clearPendingEvents();
    ctrlEventList->clearEventHistoryPanels();
    // The pictures of the events this user looked at are not the next user's, who may not see those cameras.
    ctrlEventList->dropEventHistoryImages(true);
    resetLayoutStates();
    if (ctrlExport) {
        ctrlExport->setOperatorName("");
    }
    if (monitorsCtrl != nullptr) {
        monitorsCtrl->clearMonitors();
        // Called after the monitors are cleared, so that the live monitors pick up the emptied
        // list.
        liveMonitors_->monitorListChanged();
    }
    if (viewerMacrosConfigCtrl) {
        viewerMacrosConfigCtrl->clearListModel();
    }
    initialConnectionDone = false;
    // Forced, so that sendLayoutReport skips its pacing and sends at once. Sending first builds
    // the text that was just queued, so the servers get the state after the clearing above rather
    // than an older text.
    layoutReport_->reportCurrentLayout(true);
    layoutReport_->sendLayoutReport();
}

void TCtrlMainViewer::resetLayoutStates()
{
    ctrlLayout->hooks().sequences.clear(true);
    ctrlLayout->resetMonitors();
}

// With a null list the device change and the reload of the layouts still run, which drops the
// previous export, and no new layout is built.
void TCtrlMainViewer::exportOpened(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    deviceListChanged(devices);
    // The layouts read again from the player's layouts text, which is empty: the previous export's layout
    // goes, with whatever held its panels letting go first.
    ctrlLayout->loadLayouts();
    if (devices == nullptr) {
        return;
    }
    // The panels take the cameras in the order of their numbers, not in the order the bundle's folders
    // were read in.
    std::vector<vms_common::kova_core::TDeviceSettings*> ordered;
    // Just the pointers are gathered under the shared lock, so sorting and building the layout do
    // not hold it. Null entries are skipped, because the sort reads the id of every device.
    devices->lockShared();
    for (int32_t index = 0; index < devices->count(); ++index) {
        if (vms_common::kova_core::TDeviceSettings* device = devices->get(index); device != nullptr) {
            ordered.push_back(device);
        }
    }
    devices->unlockShared();
    // Ids are compared as numbers: 10, 9, 2 becomes 2, 9, 10, where a text order would put 10
    // first. Devices with equal ids keep their order from the list.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->id->getInteger() < b->id->getInteger(); });
    vms_common::kova_core_client::TDeviceSettingsList shown(false, false);
    for (vms_common::kova_core::TDeviceSettings* device : ordered) {
        shown.add(device);
    }
    // A monitor that is already selected is kept; the primary one is a fallback. This has to
    // happen before createLayoutFromDevices, which is given no monitor.
    if (ctrlLayout->screens().selectedMonitor() == nullptr) {
        ctrlLayout->placement().selectMonitor(ctrlLayout->screens().primaryMonitor());
    }
    ctrlLayout->editor().createLayoutFromDevices(&shown);
}

// Stops the controllers but, unlike logout, sends no layout report and leaves
// initialConnectionDone as it is.
void TCtrlMainViewer::stopLive()
{
    // A change whose text is still queued is written to the restore files while the layouts are whole.
    layoutReport_->flushLayoutStatus();
    if (decoderMainCtrl) {
        decoderMainCtrl->stop();
    }
    if (clientEngine) {
        if (auto sync = clientEngine->findPlaybackSynchronizer(0)) {
            sync->stopPlayback();
        }
    }
    ctrlLayout->hooks().sequences.clear(true);
    ctrlEventList->clearEventList();
    ctrlLiveControls->stop();
    if (ctrlExport) {
        ctrlExport->controller().clearDialogCallbacks();
    }
    if (ctrlLayoutDatabase) {
        ctrlLayoutDatabase->stop();
    }
    if (ctrlLayoutMatch) {
        ctrlLayoutMatch->stop();
    }
    if (ctrlLayoutKovaSearch) {
        ctrlLayoutKovaSearch->stop();
    }
    if (ctrlSystemWarnings) {
        ctrlSystemWarnings->clearCallbacks();
    }
    if (monitorsCtrl != nullptr) {
        monitorsCtrl->stop();
    }
    // Unbound last, so that the controllers above stop while the monitors are still bound.
    liveMonitors_->unbindMonitors();
}

void TCtrlMainViewer::setSettings(const vms_common::kova_core_client::OperatorRights& settings)
{
    // One constant copy is shared by the layout, search, video tag and edge recording controllers.
    // It cannot be edited in place: a change of rights has to come through here again, or those
    // holders keep the old object.
    userSettings = std::make_shared<const vms_common::kova_core_client::OperatorRights>(settings);
    ctrlLayout->setSettings(userSettings);
    if (ctrlLayoutKovaSearch) {
        ctrlLayoutKovaSearch->layouts().setSettings(userSettings);
    }
    ctrlLiveControls->setSettings(settings);
    for (TCtrlPlayback& playback : playbacks) {
        playback.setSettings(settings);
    }
    // The event list owns a separate copy, which does not follow the shared one and so must be
    // replaced on each call.
    ctrlEventList->userSettings = std::make_unique<vms_common::kova_core_client::OperatorRights>(settings);
    if (ctrlExport) {
        ctrlExport->setSettings(settings);
    }
    if (ctrlVideoTagLayout) {
        ctrlVideoTagLayout->applySettings(userSettings);
    }
    if (ctrlEdgeRecording) {
        ctrlEdgeRecording->setSettings(userSettings);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Forwarding operations

void TCtrlMainViewer::deviceListChanged(vms_common::kova_core_client::TDeviceSettingsList* merged)
{
    // The names are refilled after the layout controller has the merged list, and the event list
    // completes its missing names after that, when new names can be found. The list may be null,
    // as exportOpened passes its own on unchecked.
    ctrlLayout->setDeviceList(merged);
    refillDeviceNames(*deviceNames);
    if (ctrlEventList) {
        ctrlEventList->completeMissingNames();
    }
    if (ctrlLayoutKovaSearch) {
        ctrlLayoutKovaSearch->devicesChanged();
    }
}

void TCtrlMainViewer::refreshIoDeviceNames()
{
    refillIoDeviceNames();
    MacroEditorSources withNames;
    withNames.ioDeviceNames = ioDeviceNames.get();
    mergeMacroSources(withNames);
}

void TCtrlMainViewer::setOverlaysAtTop(bool atTop)
{
    // The offset is 0 at the top and 42 below the bar, and serves both the video wall overlay and
    // the remote layout overlay.
    const int offset = atTop ? 0 : kViewerOverlayBarOffset;
    if (videoWallCtrl != nullptr) {
        videoWallCtrl->placeOverlay(offset);
    }
    TLayoutRemote* remote = ctrlLayout->hooks().remoteLayout.get();
    // The video wall overlay has been placed by now; without a bound remote layout and its monitor
    // there is nothing further to move.
    if (remote == nullptr || !remote->bound || remote->boundMonitor == nullptr) {
        return;
    }
    QWidget* overlay = remote->overlayWidget();
    QWidget* window = remote->boundMonitor->window();
    if (overlay != nullptr && window != nullptr) {
        // Centred across the window: a 400 wide overlay in a 1920 wide window lands at x = 760. An
        // overlay wider than its window gets a negative x and overhangs both sides equally.
        overlay->move((window->width() - overlay->width()) / 2, offset);
    }
}

void TCtrlMainViewer::timerTick(const kova::TDateTime&)
{
    // Export progress is polled just while an export runs; the event list gets its tick every
    // time.
    if (ctrlExport && ctrlExport->progress().running()) {
        ctrlExport->progress().updateProgress();
    }
    ctrlEventList->onTimer();
}

void TCtrlMainViewer::refreshOwnedSetupTab()
{
    // There is no current server after logout or after that server was removed, and then nothing
    // is requested.
    if (personServer_->currentServer == nullptr) {
        return;
    }
    if (viewerMacrosConfigCtrl) {
        // The macro configuration is pointed at the server before the requests for devices,
        // macros, macro data and active profile go out to it.
        viewerMacrosConfigCtrl->setServer(personServer_->currentServer, personServer_->currentServer->ServerId());
    }
    personServer_->currentServer->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
    personServer_->currentServer->Commands().SendStartupRequest(KovaServerCommands::StartupMacroList);
    personServer_->currentServer->Commands().SendCommand(kOperationsMacroDataCommand);
    personServer_->currentServer->Commands().SendStartupRequest(KovaServerCommands::StartupActiveProfile);
}
