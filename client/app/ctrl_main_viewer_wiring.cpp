// TCtrlMainViewer: the wiring steps of init and the operations they bind (the layout controller, the
// sister layouts, the person list, monitors, video wall, decoders, live controls, event list, playback,
// export, system events and viewer macros).
#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/app/live_device_config_lookup.h"
#include "client/app/live_layout_editor.h"
#include "client/app/live_person_layouts.h"
#include "client/app/person_list_holder.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/layout_status_report.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/controllers/video_tag_layout_view.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/layouts/resolution_store.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/models/generic_model.h"
#include "common/media/tags/video_tag.h"
#include "common/media_engine/svg_task.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/server/kova_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/recorded_video/playback/playback_remote.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <QPoint>
#include <QWidget>

#include <string>

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

// The searches a management server answers, and those the recording server answers itself.
constexpr uint32_t kWiringResolvedSearches[] = {0x400300F6, 0x4003010C};
constexpr uint32_t kWiringOwnSearches[] = {0x400300E5, 0x40030123};
// The quality of a person image turned or de-interlaced before it is sent.
// Holds a device list's exclusive lock for its lifetime.
class WiringDeviceListWriter {
public:
    explicit WiringDeviceListWriter(vms_common::kova_core_client::TDeviceSettingsList& list) : list_(list)
    {
        list_.lock();
    }
    ~WiringDeviceListWriter() { list_.unlock(); }
    WiringDeviceListWriter(const WiringDeviceListWriter&) = delete;
    WiringDeviceListWriter& operator=(const WiringDeviceListWriter&) = delete;

private:
    vms_common::kova_core_client::TDeviceSettingsList& list_;
};

bool wiringHolds(const uint32_t (&commands)[2], uint32_t command)
{
    return commands[0] == command || commands[1] == command;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The layout controller

void TCtrlMainViewer::initializeCtrlLayout()
{
    TCtrlLayout& layouts = *ctrlLayout;
    LayoutControllerHooks& hooks = layouts.hooks();
    hooks.timelineContext = &timelineCache;
    monitorListChanged();
    if (ctrlServers != nullptr) {
        layouts.setServer(ctrlServers->serverList());
    }
    // A camera dragged onto a video panel names its device configuration: the servers' device settings
    // give its server and device.
    deviceLookup_ = std::make_unique<LiveDeviceConfigLookup>(
        [this] { return ctrlServers != nullptr ? ctrlServers->serverList() : serverList; });
    TfoViewerPanelVideo::setDeviceConfigLookup(deviceLookup_.get());

    hooks.onMonitorLayoutChanged = [this](ILayoutMonitorView* monitor, bool byCommand) {
        monitorLayoutChanged(monitor, byCommand);
    };
    hooks.onViewerSelected = [this](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) {
        selectDeviceViewer(viewer);
    };
    // What the operator is told (a layout a decoder cannot show, a second panel of a single kind): a frameless
    // box with Ok and no title.
    hooks.showWarning = [](const QString& text) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
        box.exec();
    };
    TCtrlLiveControls* live = ctrlLiveControls.get();
    hooks.onLiveControlsAdded = [live](TfoLiveControls* form) { live->addLiveControls(form); };
    hooks.onLiveControlsRemoved = [live](TfoLiveControls* form) { live->removeLiveControls(form); };
    hooks.onLiveVideoPanelAdded = [live](TfoViewerPanelVideo* panel) { live->addLiveVideoPanel(panel); };
    hooks.onLiveVideoPanelRemoved = [live](TfoViewerPanelVideo* panel) { live->removeLiveVideoPanel(panel); };
    hooks.onTargetPanelAdded = [live](TfoViewerPanelTarget* panel) { live->addTargetPanel(panel); };
    hooks.onTargetPanelRemoved = [live](TfoViewerPanelTarget* panel) { live->removeTargetPanel(panel); };
    hooks.editButtonMacro = [this](const std::string& key, const QString& current) {
        return viewerMacrosConfigCtrl ? viewerMacrosConfigCtrl->updateButtonMacro(key, current) : QString();
    };
    hooks.findButtonMacro = [this](const std::string& key) {
        return viewerMacrosConfigCtrl ? viewerMacrosConfigCtrl->macroNameOf(key) : QString();
    };
    // A pressed button panel runs its viewer macro (the main controller's macro engine, read at each press).
    hooks.executeMacro = [this](const std::string& macroName) {
        if (mainRequests.executeMacro) {
            mainRequests.executeMacro(macroName);
        }
    };
    // A map item's macro in the layout editor: the macro of the uid, else the one named by the key, else a new
    // one of that name.
    hooks.editMapItemMacro = [this](const std::string& key, const QString& current) {
        return viewerMacrosConfigCtrl ? viewerMacrosConfigCtrl->createButtonMacro(key, current) : current;
    };
    // The layout manager's "Show setup menus" box: the main controller shows or hides the setup menus.
    hooks.onSetupTabsVisible = [this](bool shown) {
        if (mainRequests.layoutManagerToggled) {
            mainRequests.layoutManagerToggled(shown);
        }
    };
    // The macros and multi-layouts that name a layout follow its rename and delete; both are asked before
    // a layout is deleted.
    hooks.onLayoutRenamed = [this](const std::string& oldName, const std::string& newName) {
        if (viewerMacrosConfigCtrl) {
            viewerMacrosConfigCtrl->renameLayoutInMacros(oldName, newName);
        }
        if (multiLayoutCtrl) {
            multiLayoutCtrl->renameLayout(oldName, newName);
        }
    };
    hooks.onLayoutDeleted = [this](const std::string& name) {
        if (viewerMacrosConfigCtrl) {
            viewerMacrosConfigCtrl->removeLayoutFromMacros(name);
        }
    };
    // A monitor deleted in the setup leaves the video wall.
    hooks.onMonitorRemoved = [this](const std::string& title, const std::string& monitorId) {
        if (mainRequests.monitorRemoved) {
            mainRequests.monitorRemoved(title, monitorId);
        }
    };
    // The layouts are read again: the decoder control, playback 0 and the event list let go of their panels.
    hooks.layoutsReset = [this]() { resetLiveViews(); };
    hooks.isLayoutInMultiLayout = [this](const std::string& name) {
        return multiLayoutCtrl ? multiLayoutCtrl->isLayoutUsed(name) : false;
    };
    hooks.macrosUsingLayout = [this](const std::string& name) {
        return viewerMacrosConfigCtrl ? viewerMacrosConfigCtrl->macrosUsingLayout(name) : kova::StringList();
    };
    // A camera chosen on a map, where the option makes that an operator's signal rather than a panel's device.
    hooks.onMapDeviceSignal = [this](uint64_t serverId, int32_t deviceId) {
        raiseOperatorEvent(serverId, deviceId, "SelectDevice");
    };
    // A button panel that goes takes its macro with it.
    hooks.onButtonMacroRemoved = [this](const QString& macroUid) {
        if (viewerMacrosConfigCtrl) {
            viewerMacrosConfigCtrl->deleteMacro(macroUid);
        }
    };

    // Copies of what is set now: a callback the main controller sets later does not reach the layouts.
    if (mainRequests.sendUserServerText1) {
        hooks.sendUserServerText1 = mainRequests.sendUserServerText1;
    }
    if (mainRequests.sendUserServerText2) {
        hooks.sendUserServerText2 = mainRequests.sendUserServerText2;
    }
    if (mainRequests.sendUserServerData) {
        hooks.sendUserServerData = mainRequests.sendUserServerData;
    }
    // A layout name that none of the layouts here has is the user server's to judge too (the site's layouts
    // are more than this operator's): the name form accepts it at once, and the server's answer
    // may take that back.
    hooks.onLayoutNameAccepted = [this](const std::string& name) {
        ctrlLayout->editor().setNameDialogAccept(true);
        if (ctrlLayout->hooks().sendUserServerText2) {
            ctrlLayout->hooks().sendUserServerText2(name);
        }
    };

    // A change to the layouts stores the whole layouts text with the user server.
    const auto save = [this]() {
        if (mainRequests.saveUserLayouts) {
            mainRequests.saveUserLayouts(ctrlLayout->layoutsText());
        }
    };
    hooks.onLayoutsChanged = [save](bool) { save(); };
    hooks.onSaveLayouts = save;

    const uint64_t id = ctrlMain != nullptr ? ctrlMain->clientSettings().clientId() : clientId;
    hooks.clientId = std::to_string(id);
    hooks.clientName = ctrlMain != nullptr ? ctrlMain->clientSettings().name() : clientName;
    hooks.clientAddress = hooks.localAdapters ? hooks.localAdapters->addressText() : std::string();
    hooks.clientApi = clientApi;
    hooks.layoutStatusText = [](const std::string& clientId, const std::string& clientName,
                                const std::string& clientAddress, const std::vector<ILayoutMonitorView*>& monitors) {
        return LayoutStatusReport(clientId, clientName, clientAddress).toXml(monitors);
    };
    hooks.mediaService = mediaService;
    // The multi-layout dialog lists the layouts' records. The model goes with the layout controller, before
    // the multi-layout controller and its view.
    if (multiLayoutCtrl) {
        if (GenericView* view = multiLayoutCtrl->layoutRecordsView()) {
            hooks.layoutModel.addView(view);
        }
    }

    // The remote commands of the playback go to the layout that mirrors another client's monitor (none:
    // every command does nothing).
    playbackRemote = std::make_shared<vms_common::kova_core_client::PlaybackRemote>(hooks.remoteLayout.get());

    // The layout editor: the panel kinds the options offer, the resolutions of the resolutions file and the
    // monitors the new-layout dialog offers; then the controller sets its forms up and installs their
    // callbacks.
    const auto& options = ClientEnvironment::instance().options;
    hooks.audioPanelsEnabled = options.getBool(ClientOption::EnableAudioPanel);
    hooks.timelinePanelEnabled = options.getBool(ClientOption::EnableTimelinePanel);
    hooks.clientResolutions = ResolutionListModel(ClientEnvironment::instance().directories.settingsDirectory).items;
    if (layoutEditor) {
        layoutEditor->observeMonitors(monitorsCtrl != nullptr ? &monitorsCtrl->model() : nullptr);
        layoutEditor->whenManagerMade(
            [this](TfoLayoutManagerView& manager) { manager.setSetupMenusChecked(layoutManagerChecked_); });
    }
    layouts.init();
}

// ---------------------------------------------------------------------------------------------------------
// The sister layout controllers and the person list

void TCtrlMainViewer::initializeMultiLayoutCtrl()
{
    if (!multiLayoutCtrl) {
        return;
    }
    multiLayoutCtrl->setLayoutList(&ctrlLayout->hooks().layouts);
    multiLayoutCtrl->multiLayoutDeleted = [this](const std::string& name) {
        if (viewerMacrosConfigCtrl) {
            viewerMacrosConfigCtrl->removeMultiLayoutFromMacros(name);
        }
    };
    multiLayoutCtrl->multiLayoutRenamed = [this](const std::string& oldName, const std::string& newName) {
        if (viewerMacrosConfigCtrl) {
            viewerMacrosConfigCtrl->renameMultiLayoutInMacros(oldName, newName);
        }
    };
    multiLayoutCtrl->multiLayoutShown = [this](const std::vector<std::string>& layoutNames) {
        ctrlLayout->placement().applyMultiLayout(layoutNames);
    };
    // The layout manager's "Manage Multi Layouts" opens the multi-layout controller's editor.
    if (layoutEditor) {
        layoutEditor->whenManagerMade([this](TfoLayoutManagerView& manager) {
            if (multiLayoutCtrl) {
                multiLayoutCtrl->setLayoutManager(&manager);
            }
        });
    }
    multiLayoutCtrl->init();
}

void TCtrlMainViewer::initializeCtrlLayoutDatabase()
{
    if (!ctrlLayoutDatabase) {
        return;
    }
    TCtrlLayoutDatabase& database = *ctrlLayoutDatabase;
    database.setMonitors(monitorsCtrl);
    database.hooks().layoutsReset = [this]() { resetLiveViews(); };
    database.layoutCreated = [this](TLayout* layout) { ctrlLayout->addExternalLayout(layout); };
    database.referenceImageRequested = [this](int personId) { personServer_->requestReferenceImage(personId); };
    database.personImageSaved = [this](vms_common::kova_core::TDatabaseImage* image) {
        personServer_->sendPersonImage(image);
    };
    database.personCommand = [this](int personId) { personServer_->sendPersonCommand(personId); };
    database.serverIndexChosen = [this](int index) { personServer_->selectServerByIndex(index); };
    database.personSearchRequested = [this](kova::StringList* first, kova::StringList* second, int value, bool flag) {
        personServer_->requestPersonSearch(first, second, value, flag);
    };
    database.setPersonList(personList->persons.get());
    if (ctrlServers != nullptr) {
        database.setServer(ctrlServers->serverList());
    }
    database.setOwner(serverObjects());
    database.hooks().mediaService = mediaService;
    database.init();
}

void TCtrlMainViewer::initializeCtrlLayoutMatch()
{
    if (!ctrlLayoutMatch) {
        return;
    }
    TCtrlLayoutMatch& match = *ctrlLayoutMatch;
    match.setMonitors(monitorsCtrl);
    match.setOwner(serverObjects());
    match.layoutCreated = [this](TLayout* layout) { ctrlLayout->addExternalLayout(layout); };
    match.matchListRequested = [this]() { personServer_->requestMatchList(); };
    match.setMatchCommandHandler(
        [this](vms_common::kova_core::TKovaMatch* found) { personServer_->sendMatchCommand(found); });
    match.referenceImageRequested = [this](int personId) { personServer_->requestReferenceImage(personId); };
    match.serverIndexChosen = [this](int index) { personServer_->selectServerByIndex(index); };
    match.hooks().layoutsReset = [this]() { resetLiveViews(); };
    match.setPersonList(personList->persons.get());
    match.hooks().mediaService = mediaService;
    match.init();
}

void TCtrlMainViewer::initializeCtrlLayoutKovaSearch()
{
    if (!ctrlLayoutKovaSearch) {
        return;
    }
    LiveSearchLayout& search = *ctrlLayoutKovaSearch;
    TCtrlLayout& layouts = search.layouts();
    layouts.hooks().timelineContext = &timelineCache;
    search.setMonitors(monitorsCtrl);
    if (ctrlServers != nullptr) {
        search.setServer(ctrlServers->serverList());
    }
    layouts.hooks().onMonitorLayoutChanged = [this](ILayoutMonitorView* monitor, bool byCommand) {
        monitorLayoutChanged(monitor, byCommand);
    };
    layouts.hooks().onViewerSelected =
        [this](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) {
            selectDeviceViewer(viewer);
        };
    TCtrlLiveControls* live = ctrlLiveControls.get();
    layouts.hooks().onLiveControlsAdded = [live](TfoLiveControls* form) { live->addLiveControls(form); };
    layouts.hooks().onLiveControlsRemoved = [live](TfoLiveControls* form) { live->removeLiveControls(form); };
    search.svgOverlayRequested = [this](uint64_t serverId, int32_t deviceId, const kova::TDateTime& time,
                                        const std::string& text) {
        return renderSvgOverlay(serverId, deviceId, time, text);
    };
    search.layoutCreated = [this](TLayout* layout) { ctrlLayout->addExternalLayout(layout); };
    search.searchRequestReady = [this](uint64_t serverId, TNVPacket* packet) {
        return sendSearchRequest(serverId, packet);
    };
    search.layoutsReset = [this]() { resetLiveViews(); };
    search.setOwner(serverObjects());
    layouts.hooks().mediaService = mediaService;
    search.init();
}

void TCtrlMainViewer::initializePersonList()
{
    personList->sendPacket = [this](TNVPacket* packet) { personServer_->sendPacketToCurrentServer(packet); };
}

bool TCtrlMainViewer::sendSearchRequest(uint64_t serverId, TNVPacket* packet)
{
    if (packet == nullptr || ctrlServers == nullptr) {
        return false;
    }
    if (serverId == 0) {
        for (TKovaServer* server : serverObjects()) {
            server->Connection().SendPacket(packet);
        }
        return true;
    }
    TKovaServer* server = findServer(serverId);
    if (server == nullptr) {
        return false;
    }
    const uint32_t command = packet->commandId();
    if (wiringHolds(kWiringResolvedSearches, command)) {
        TKovaServer* resolved = ctrlServers->resolveServer(server);
        if (resolved == nullptr) {
            return false;
        }
        resolved->Connection().SendPacket(packet);
        return true;
    }
    if (wiringHolds(kWiringOwnSearches, command)) {
        server->Connection().SendPacket(packet);
        return true;
    }
    return false;
}

TKovaServer* TCtrlMainViewer::findServer(uint64_t serverId)
{
    vms_common::kova_core_client::TKovaServerList* list = ctrlServers != nullptr ? ctrlServers->serverList() : nullptr;
    // An id of 0 would name a server that has not told its id yet: no server is looked up by it.
    if (list == nullptr || serverId == 0) {
        return nullptr;
    }
    return list->FindById(serverId);
}

int TCtrlMainViewer::renderSvgOverlay(uint64_t serverId, int32_t deviceId, const kova::TDateTime& time,
                                      const std::string& text)
{
    if (!clientEngine || !clientEngine->svgTask()) {
        return -1;
    }
    clientEngine->svgTask()->setSvg(serverId, deviceId, time, text);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Monitors, video wall and decoders

void TCtrlMainViewer::initializeMonitorsCtrl()
{
    if (monitorsCtrl == nullptr) {
        return;
    }
    monitorsCtrl->videoWallChanged = [this]() { refreshVideoWall(); };
    monitorsCtrl->monitorChosen = [this](ILayoutMonitorView* monitor) { showDecoderForMonitor(monitor); };
    monitorsCtrl->decoderClosed = [this]() { hideDecoder(); };
    monitorsCtrl->menuItemChosen = [this](const QString& item) { menuItemChosen(item); };
    monitorsCtrl->multiLayoutChosen = [this](const QString& name) {
        if (multiLayoutCtrl) {
            multiLayoutCtrl->showMultiLayoutByName(name);
        }
    };
    monitorsCtrl->monitorListChanged = [this]() { monitorListChanged(); };
    // The monitors' own events that concern the layouts: a monitor deleted in the setup, and the choices of a
    // monitor window's menu (a camera for the current panel, a camera sequence, a layout for that monitor).
    monitorsCtrl->onMonitorRemoving = [this](TKovaMonitor* monitor) { ctrlLayout->monitorRemoving(monitor); };
    monitorsCtrl->onShowDevice = [this](const QString& uid) {
        ctrlLayout->panelDevices().setDeviceByUid(uid.toStdString());
    };
    monitorsCtrl->onShowDeviceGroup = [this](const QString& uid) {
        ctrlLayout->cameraSequences().startSequenceByGroupUid(uid.toStdString());
    };
    monitorsCtrl->onShowLayout = [this](const QString& monitorTag, const QString& layoutTag) {
        ctrlLayout->placement().showLayoutOnTaggedMonitor(monitorTag, layoutTag);
    };
    // The menu names a multi-layout by its uid (the monitor was already selected by the monitors controller).
    monitorsCtrl->onShowMultiLayout = [this](const QString& uid) {
        if (multiLayoutCtrl) {
            multiLayoutCtrl->chooseMultiLayout(uid);
        }
    };
}

void TCtrlMainViewer::bindPrimaryBarDrops()
{
    MonitorBarView* bar = monitorsCtrl != nullptr ? monitorsCtrl->primaryMonitorBar() : nullptr;
    if (bar == nullptr) {
        return;
    }
    bar->onLayoutDropped = [this](const QString& monitorTag, const QString& layoutTag) {
        ctrlLayout->placement().showLayoutOnTaggedMonitor(monitorTag, layoutTag);
    };
    bar->onMultiLayoutDropped = [this](const QString& name) {
        if (multiLayoutCtrl) {
            multiLayoutCtrl->showMultiLayoutByName(name);
        }
    };
}

void TCtrlMainViewer::unbindMonitors()
{
    if (monitorsCtrl == nullptr) {
        return;
    }
    monitorsCtrl->onMonitorRemoving = nullptr;
    monitorsCtrl->onShowDevice = nullptr;
    monitorsCtrl->onShowDeviceGroup = nullptr;
    monitorsCtrl->onShowLayout = nullptr;
    monitorsCtrl->onShowMultiLayout = nullptr;
    if (MonitorBarView* bar = monitorsCtrl->primaryMonitorBar()) {
        bar->onLayoutDropped = nullptr;
        bar->onMultiLayoutDropped = nullptr;
    }
}

void TCtrlMainViewer::initializeVideoWallCtrl()
{
    if (videoWallCtrl == nullptr) {
        return;
    }
    videoWallCtrl->setPrimaryBar(monitorsCtrl != nullptr ? monitorsCtrl->primaryMonitorBar() : nullptr);
    videoWallCtrl->setLayoutList(&ctrlLayout->hooks().layouts);
    videoWallCtrl->setMonitors(monitorsCtrl);
    videoWallCtrl->layoutChosenForMonitor = [this](ILayoutMonitorView* monitor, const std::string& name) {
        showLayoutOnMonitorByName(monitor, name);
    };
    videoWallCtrl->remoteMonitorChosen = [this](ILayoutMonitorView* monitor) { return setRemoteMonitor(monitor); };
    videoWallCtrl->monitorChosen = [this](ILayoutMonitorView* monitor) { showDecoderForMonitor(monitor); };
    videoWallCtrl->monitorAtPrimary = [this]() { return monitorAtPrimaryPosition(); };
    videoWallCtrl->init();
}

void TCtrlMainViewer::refreshVideoWall()
{
    if (videoWallCtrl != nullptr) {
        videoWallCtrl->updateVideoWallButton();
    }
}

void TCtrlMainViewer::showDecoderForMonitor(ILayoutMonitorView* monitor)
{
    if (setupMode || !decoderMainCtrl || monitor == nullptr) {
        return;
    }
    decoderMainCtrl->showInMonitorWindow(primaryWindow());
    decoderMainCtrl->selectDecoderOf(monitor);
}

void TCtrlMainViewer::hideDecoder()
{
    if (decoderMainCtrl) {
        decoderMainCtrl->showInMonitorWindow(nullptr);
    }
}

void TCtrlMainViewer::menuItemChosen(const QString& item)
{
    if (item == QLatin1String("System Events") && ctrlSystemWarnings) {
        ctrlSystemWarnings->showSystemEventView();
    }
}

void TCtrlMainViewer::showLayoutOnMonitorByName(ILayoutMonitorView* monitor, const std::string& layoutName)
{
    if (monitor != nullptr) {
        ctrlLayout->placement().showNamedLayoutOn(monitor, layoutName);
    }
}

bool TCtrlMainViewer::setRemoteMonitor(ILayoutMonitorView* monitor)
{
    TLayoutRemote* remote = ctrlLayout->hooks().remoteLayout.get();
    if (remote == nullptr || remote->isBusy()) {
        return false;
    }
    remote->setRemoteKovaMonitor(monitor);
    if (monitor != nullptr && monitorsCtrl != nullptr) {
        monitorsCtrl->requestLayouts(monitor);
    }
    return true;
}

ILayoutMonitorView* TCtrlMainViewer::monitorAtPrimaryPosition()
{
    ILayoutMonitorView* primary = primaryMonitor();
    if (primary == nullptr) {
        return nullptr;
    }
    QWidget* window = primary->window();
    if (window == nullptr || videoWallCtrl == nullptr) {
        return primary;
    }
    return videoWallCtrl->monitorAt(window->mapToGlobal(QPoint(0, 0)));
}

// ---------------------------------------------------------------------------------------------------------
// Viewer macros

void TCtrlMainViewer::initializeViewerMacrosConfigCtrl()
{
    if (!viewerMacrosConfigCtrl) {
        return;
    }
    MacroEditorSources parts;
    parts.multiLayouts = multiLayoutCtrl ? multiLayoutCtrl->multiLayoutModel() : nullptr;
    parts.layouts = &ctrlLayout->hooks().layouts;
    parts.addedLayouts = &ctrlLayout->hooks().externalLayouts;
    parts.monitors = monitorsCtrl != nullptr ? &monitorsCtrl->model() : nullptr;
    parts.cameraSequences = &ctrlLayout->hooks().sequences.deviceSequences();
    mergeMacroSources(parts);
    viewerMacrosConfigCtrl->sendMacrosText = [this](const std::string& text) {
        if (mainRequests.sendUserServerText3) {
            mainRequests.sendUserServerText3(text);
        }
    };
    // A macro deleted on the page leaves the button panels that ran it.
    viewerMacrosConfigCtrl->macroDeleted = [this](const QString& macroUid) {
        if (ctrlLayout) {
            ctrlLayout->removeButtonMacroReferences(macroUid);
        }
    };
    // A renamed macro: the button panels it now names run it.
    viewerMacrosConfigCtrl->macroRenamed = [this](const QString& macroUid) {
        if (ctrlLayout) {
            ctrlLayout->updateButtonPanels(macroUid);
        }
    };
    viewerMacrosConfigCtrl->init();
}

// ---------------------------------------------------------------------------------------------------------
// Live controls, event list, playback, export, system events

void TCtrlMainViewer::initializeCtrlLiveControls()
{
    ctrlLiveControls->onDevicePtzSettingsChanged = [this](uint64_t serverId, int32_t deviceId) {
        storePtzSettings(serverId, deviceId);
    };
    ctrlLiveControls->onBookmark = [this]() { addBookmark(); };
    // The 3D PTZ mode: every video panel's rectangle mode.
    ctrlLiveControls->on3DPtzChanged = [this](bool on) { ctrlLayout->panelDevices().setRegionDrawing(on); };
    ctrlLiveControls->init();
}

void TCtrlMainViewer::storePtzSettings(uint64_t serverId, int deviceId)
{
    TKovaServer* server = findServer(serverId);
    if (server == nullptr) {
        return;
    }
    std::string text;
    {
        // Written under the write lock: the list's readers on other threads never see a half-written device.
        WiringDeviceListWriter writer(*server->Lists().devices);
        vms_common::kova_core::TDeviceSettings* device = server->Lists().devices->findById(deviceId);
        if (device == nullptr) {
            return;
        }
        if (ctrlLiveControls->presetNames) {
            device->setDomePresetList(*ctrlLiveControls->presetNames);
        }
        device->HomePreset->setValue(ctrlLiveControls->homePreset);
        device->DomeTours->setText(ctrlLiveControls->toursText());
        text = device->toText("", true);
    }
    if (text.empty()) {
        return;
    }
    const std::optional<std::string> sealed = crypto::encrypt(text, crypto::KeySet::site);
    if (!sealed) {
        vms_common::logger::Logger::instance().errorf("PTZ settings of device %d not sent: no site key", deviceId);
        return;
    }
    TNVPacket settings(kDeviceSettingsCommand);
    const int32_t settingsDeviceId = deviceId;
    settings.addField(kDeviceIdField, &settingsDeviceId, 4, NVKind::Field);
    vms_common::network::NVPacketTextWriter(settings).write(*sealed);
    settings.finish();
    server->Connection().SendPacket(&settings);
    TNVPacket saved(kSettingsSavedCommand);
    saved.finish();
    server->Connection().SendPacket(&saved);
}

void TCtrlMainViewer::addBookmark()
{
    if (ctrlExport) {
        ctrlExport->addBookmark();
    }
}

void TCtrlMainViewer::exportImage()
{
    if (ctrlExport) {
        ctrlExport->exportImage();
    }
}

void TCtrlMainViewer::initializeCtrlEventList()
{
    TCtrlEventList& events = *ctrlEventList;
    events.findServer = [this](unsigned long long serverId) { return findServer(serverId); };
    events.completeNames = [this](vms_common::kova_core_client::SignalViewer& event) {
        return ctrlServers != nullptr && ctrlServers->sessions().completeSignalNames(event);
    };
    events.showEventTime = [this](const kova::TDateTime& time, const std::string& imageId) {
        playbacks[0].setPlaybackDateTimeWithoutNotify(time, imageId);
    };
    events.eventTimeInMilliseconds =
        ClientEnvironment::instance().options.getBool(ClientOption::EventTimeInMilliSeconds);
    events.eventDeviceSelected = [this](unsigned long long, int) { stopPlaybackAndExportEvent(); };
    // An event's camera went onto the event playback panel, or the event panels left: the timelines list the
    // playback cameras of their controller again.
    events.eventPanelsChanged = [this]() { ctrlLayout->timelines().syncTimelines(); };
}

void TCtrlMainViewer::stopPlaybackAndExportEvent()
{
    playbacks[0].stopIfPlaying();
    TfoViewerPanelEventPlayback* panel = ctrlEventList->eventPlaybackPanel();
    if (ctrlExport && panel != nullptr && panel->viewer()) {
        ctrlExport->setViewerSelection(panel->viewer());
    }
}

void TCtrlMainViewer::initializeCtrlPlayback()
{
    for (size_t index = 0; index < playbacks.size(); ++index) {
        TCtrlPlayback& playback = playbacks[index];
        playback.onPositionChanged = [this]() { ctrlEventList->setAutoSelectEvent(false); };
        playback.onExportVideo = [this](ExportVideoData* data) {
            uint64_t serverId = 0;
            int32_t deviceId = 0;
            ctrlLayout->panelDevices().selectedPlaybackDevice(serverId, deviceId);
            if (ctrlExport) {
                ctrlExport->exportVideo(data, serverId, deviceId, false, "");
            }
        };
        playback.onExportImage = [this]() { exportImage(); };
        playback.onBookmark = [this]() { addBookmark(); };
        playback.onExportVideoTag = [this](ExportVideoData* data) {
            if (ctrlExport) {
                ctrlExport->tagVideo(data);
            }
        };
        playback.onAudioChanged = [this](bool on) {
            if (const std::shared_ptr<vms_common::kova_core_client::IMediaService> media = mediaService.lock()) {
                media->setPlaybackAudio(on);
            }
        };
        if (clientEngine) {
            playback.setPlaybackSynchronizer(clientEngine->getPlaybackSynchronizer(static_cast<int32_t>(index)));
        }
        if (index == 0) {
            playback.setRemote(playbackRemote);
        }
        playback.activate();
    }
}

void TCtrlMainViewer::initializeCtrlExport()
{
    if (!ctrlExport) {
        return;
    }
    if (clientEngine) {
        ctrlExport->setExportSynchronizer(clientEngine->exportSynchronizer());
        ctrlExport->setExportStoreTask(clientEngine->exportStoreTask());
    }
    ctrlExport->setPlaybacks(&playbacks);
    ctrlExport->setLayoutController(ctrlLayout.get());
    ctrlExport->init();
}

// ---------------------------------------------------------------------------------------------------------
// The built-in layouts: edge requests, video tags, edge recordings

void TCtrlMainViewer::initializeCtrlEdgeRequest()
{
    if (!ctrlEdgeRequest) {
        return;
    }
    CtrlEdgeRequest& requests = *ctrlEdgeRequest;
    requests.hooks().onMonitorLayoutChanged = [this](ILayoutMonitorView* monitor, bool byCommand) {
        monitorLayoutChanged(monitor, byCommand);
    };
    requests.hooks().onLayoutCreated = [this](TLayout* layout) { ctrlLayout->addExternalLayout(layout); };
    requests.setDeviceNames(deviceNames.get());
    requests.init();
}

void TCtrlMainViewer::initializeCtrlVideoTagLayout()
{
    if (!ctrlVideoTagLayout) {
        return;
    }
    CtrlVideoTagLayout& tags = *ctrlVideoTagLayout;
    tags.onDeviceViewerShown = [this](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) {
        selectDeviceViewer(viewer);
    };
    // Its panels raise their events to the layout controller like those of the operator's layouts.
    tags.onLayoutCreated = [this](TLayout* layout) {
        ctrlLayout->assignLayoutEvents(layout);
        ctrlLayout->addExternalLayout(layout);
    };
    // The export of the selected tag's camera, named by the tag's title; nothing without a selected tag.
    tags.onExportVideo = [this](ExportVideoData* data) {
        const std::shared_ptr<vms_common::kova_storage::VideoTag> tag =
            ctrlVideoTagLayout->view().getSelectedVideoTag();
        if (ctrlExport && tag) {
            ctrlExport->exportVideo(data, tag->serverId, tag->deviceId, true, tag->title);
        }
    };
    tags.mediaService = mediaService;
    tags.init();
    // Its timeline's name text is the one the other controllers are given (the operator's name), also when
    // that came before the layout was set up.
    tags.setTimelineText(ctrlLayout->hooks().userName);
}

void TCtrlMainViewer::initializeCtrlEdgeRecord()
{
    if (!ctrlEdgeRecording) {
        return;
    }
    CtrlEdgeRecording& recordings = *ctrlEdgeRecording;
    recordings.hooks().monitors = monitorList();
    recordings.thumbnailRequester = imageRequester;
    recordings.setEdgeRecordingPreviewImageRequester(previewImageRequester);
    recordings.hooks().onMonitorLayoutChanged = [this](ILayoutMonitorView* monitor, bool byCommand) {
        monitorLayoutChanged(monitor, byCommand);
    };
    recordings.hooks().onLayoutCreated = [this](TLayout* layout) { ctrlLayout->addExternalLayout(layout); };
    if (ctrlServers != nullptr) {
        recordings.setServer(ctrlServers->serverList());
    }
    if (clientEngine) {
        recordings.setSynchronizer(clientEngine->edgeRecordingImageSynchronizer());
    }
    recordings.init();
}

void TCtrlMainViewer::initializeSystemWarnings()
{
    if (!ctrlSystemWarnings) {
        return;
    }
    ctrlSystemWarnings->setServerList(ctrlServers != nullptr ? ctrlServers->serverList() : nullptr);
    ctrlSystemWarnings->setExecuteAction(mainRequests.executeAction);
    ctrlSystemWarnings->init();
    ctrlSystemWarnings->setParentWindow(primaryWindow());
}
