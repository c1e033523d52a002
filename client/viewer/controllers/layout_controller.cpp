#include "client/viewer/controllers/layout_controller.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/maps/map_panel_controller.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/model/analytics/process/motion_data.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

TCtrlLayout::TCtrlLayout(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context)
    : LayoutControllerParts(*this, playbacks, std::move(context))
{
    hooks_.osdStyleCtrl = std::make_unique<ryx::osd::StyleCtrl>();
    hooks_.osmCtrl = std::make_unique<OSMCtrl>();
    hooks_.mapPanelCtrl = std::make_unique<MapPanelController>();
}

TCtrlLayout::~TCtrlLayout()
{
    hooks_.sequences.clear(true);
    // Before the layout manager, whose map frame holds the map editor's views, and before the layouts, whose
    // map panels hold the panels' map views: the map controller takes its views out of them itself.
    hooks_.mapPanelCtrl.reset();
}

// Not owned; the owner wired it with the layout events before.
void TCtrlLayout::addExternalLayout(TLayout* layout)
{
    if (layout != nullptr) {
        hooks_.externalLayouts.Add(layout);
    }
}

// Whether the layout is still one this controller knows (it may have gone while shown full screen).
bool TCtrlLayout::knowsLayout(const TLayout* layout) const
{
    auto* known = const_cast<TLayout*>(layout);
    return layout != nullptr &&
           (layout == hooks_.remoteLayout.get() || hooks_.layouts.IndexOf(known) >= 0 ||
            hooks_.externalLayouts.IndexOf(known) >= 0 || hooks_.receivedLayouts.IndexOf(known) >= 0);
}

TLayout* TCtrlLayout::createLayout(const std::string& name)
{
    if (name.empty()) {
        return nullptr;
    }
    // Its widgets are made when it is first shown or given panels.
    auto layout = std::make_unique<TLayout>(TLayout::DeferWidgets{});
    layout->userSettings = hooks_.settings;
    layout->userSchemeId = hooks_.userSchemeId;
    layout->sectionName = name;
    layout->editMode = hooks_.editMode;
    layout->version = 2;
    layout->counterStatus = hooks_.sharedService;
    layout->mediaService = hooks_.mediaService;
    // Asked before the section is read: reading gives a layout without a stored tag one in its section.
    const bool stored = hooks_.layoutsIni && hooks_.layoutsIni->sectionExists(name);
    layout->loadFromIni(hooks_.layoutsIni);
    // A layout not stored yet (the new-layout dialog's) is of the current version, as it is saved, and takes the
    // grid and target settings the layout manager shows; a stored one keeps its own, and without a manager the
    // stored defaults stand.
    if (!stored) {
        layout->version = 2;
    }
    TfoLayoutManager* manager = stored ? nullptr : layoutManagerForm();
    if (manager != nullptr) {
        const TfoLayoutSettings& shown = manager->layoutSettings();
        layout->setGridSize(shown.getGridSize());
        layout->setSnapToGrid(shown.isShowGrid());
        layout->hasTargetMode = shown.hasTargetMode();
    }
    assignLayoutEvents(layout.get());
    return layout.release();
}

// Stops the camera sequences, clears every monitor and deletes the layouts of the layouts ini and the
// received ones.
void TCtrlLayout::clearLayouts()
{
    hooks_.sequences.clear(true);
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->unbind();
    }
    placement_.clearAllMonitors();
    hooks_.lastLayout = nullptr;
    hooks_.layoutModel.clear();
    hooks_.layouts.Clear();
    hooks_.receivedLayouts.Clear();
    layoutsStore_.forgetWritten();
}

// Reads every section of the layouts ini, sorted by name afterwards. Never throws: a section whose
// layout cannot be made is kept as text (see keptSections).
void TCtrlLayout::loadLayouts()
{
    // Every panel of the layouts goes: whoever holds one (the event list, a playback) lets go first.
    if (hooks_.layoutsReset) {
        hooks().layoutsReset();
    }
    resetMonitors();
    clearLayouts();
    kept_.clear();
    for (const std::string& name : hooks_.layoutsIni->getSections()) {
        try {
            if (TLayout* layout = createLayout(name)) {
                hooks_.layouts.Add(layout);
            }
        } catch (const std::exception& error) {
            vms_common::logger::Logger::instance().criticalf("%s failed with exception: %s", "loadLayouts",
                                                             error.what());
            kept_.keep(*hooks_.layoutsIni, name);
        } catch (...) {
            vms_common::logger::Logger::instance().criticalf("%s failed with unknown exception", "loadLayouts");
            kept_.keep(*hooks_.layoutsIni, name);
        }
    }
    hooks_.layouts.sortByName();
    hooks_.layoutModel.loadFromIni(hooks_.layoutsIni);
    hooks_.layoutModel.sortByName();
    hooks_.layoutModel.notifyViews();
    hooks_.layoutsLoaded = true;
}

void TCtrlLayout::ensureLayoutsLoaded()
{
    if (!hooks_.layoutsLoaded) {
        loadLayouts();
    }
}

namespace {

// The configuration kinds that a layouts ini holds: layouts, panels, map images, map items.
constexpr std::array<int, 4> kLayoutsIniConfigKinds = {1, 2, 10, 11};

}  // namespace

// The layouts read again from the layouts ini, which holds a new text (layoutsStore().setText).
void TCtrlLayout::applyLayoutsIni()
{
    hooks_.layoutsLoaded = false;
    loadLayouts();
    // The four kinds' records from one read of the ini just parsed (the layouts' tags written into it).
    vms_common::config::LayoutConfigSet set;
    set.readIni(*hooks_.layoutsIni);
    for (int kind : kLayoutsIniConfigKinds) {
        publishLayoutConfigSet(kind, set);
    }
    if (hooks_.mapPanelCtrl) {
        hooks_.mapPanelCtrl->reloadMapItems();
    }
    // After the map items were taken again: their old icons lack the device uid.
    hooks_.mapItemDeviceUids.update();
    vms_common::logger::Logger::instance().debugf("Layouts text applied: %d layouts", hooks_.layouts.Count());
}

// The configuration controller of that kind (1 layouts, 2 panels, 10 map images, 11 map items) takes
// the records of the layouts ini's current text in place of its own (the layouts' controller keeps its
// built-in layouts after them); nothing without that controller.
void TCtrlLayout::publishLayoutConfigs(int kind)
{
    if (!ConfigCtrlRegistry::instance().controller(kind)) {
        return;
    }
    vms_common::config::LayoutConfigSet set;
    set.readIni(*hooks_.layoutsIni);
    publishLayoutConfigSet(kind, set);
}

// The records of that kind from the set to its configuration controller (see publishLayoutConfigs).
void TCtrlLayout::publishLayoutConfigSet(int kind, vms_common::config::LayoutConfigSet& set)
{
    QBaseConfigCtrl* records = ConfigCtrlRegistry::instance().controller(kind);
    if (!records) {
        return;
    }
    switch (kind) {
    case 1:
        // The layouts' controller keeps its built-in layouts after those of the text.
        if (auto* layoutRecords = dynamic_cast<QLayoutConfigCtrl*>(records)) {
            layoutRecords->setLayouts(set);
            return;
        }
        break;
    case 2:
        if (auto* panels = dynamic_cast<QPanelConfigCtrl*>(records)) {
            panels->setPanels(set);
            return;
        }
        break;
    case 10:
        if (auto* images = dynamic_cast<QMapImageConfigCtrl*>(records)) {
            images->setMapImages(set);
            return;
        }
        break;
    case 11:
        // The map items' controller also finds the macros and the targets of items saved by older versions.
        if (auto* items = dynamic_cast<QMapItemConfigCtrl*>(records)) {
            items->setMapItems(set);
            return;
        }
        break;
    default:
        break;
    }
    records->setConfigs(set.objectsOfType(kind));
}

// Every layout (its panels loaded first when they never were) in list order, then the kept sections
// as they came; clears layoutsChanged.
void TCtrlLayout::layoutsText(std::string& out)
{
    out = layoutsText();
}

// The same text without a copy; valid until the layouts are next written or read.
const std::string& TCtrlLayout::layoutsText()
{
    ensureLayoutsLoaded();
    const std::string& text = layoutsStore_.write(hooks_.layoutsIni, hooks_.layouts, kept_, true);
    hooks_.layoutsChanged = false;
    return text;
}

// The layouts text as the layouts hold it now, without building any layout's panels: a layout of the
// layouts ini never shown gives its section as it was read (a panel that would store no camera keeps
// it). For telling whether the layouts changed since a text was applied; what is stored is layoutsText's.
// Leaves layoutsChanged as it is.
void TCtrlLayout::heldLayoutsText(std::string& out)
{
    ensureLayoutsLoaded();
    out = layoutsStore_.write(hooks_.layoutsIni, hooks_.layouts, kept_, false);
}

// Ignored for null; the merged device list of the servers becomes deviceList.
void TCtrlLayout::setServer(vms_common::kova_core_client::TKovaServerList* list)
{
    if (list == nullptr) {
        return;
    }
    hooks_.servers = list;
    hooks_.deviceList = list->MergedDevices();
    handDeviceListToForms();
    hooks_.mapItemDeviceUids.setDeviceList(hooks_.deviceList);
    list->GetAllIoDeviceSettings();
    panelDevices_.refreshDeviceNames();
    hooks_.layoutModel.notifyViews();
}

// The merged device list was rebuilt: names, streams and the geographic maps follow.
void TCtrlLayout::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    hooks_.deviceList = list;
    handDeviceListToForms();
    hooks_.mapItemDeviceUids.setDeviceList(list);
    panelDevices_.refreshDeviceNames();
    panelDevices_.restartDeviceStreams();
    for (ILayoutMonitorView* monitor : hooks_.monitors) {
        if (monitor != nullptr && monitor->layout() != nullptr) {
            monitor->layout()->panelOperations().refreshGeoMaps();
        }
    }
}

// The map panels, the layout manager and the event-history dialog take deviceList (may be null).
void TCtrlLayout::handDeviceListToForms()
{
    if (hooks_.mapPanelCtrl) {
        hooks_.mapPanelCtrl->setDeviceList(hooks_.deviceList);
    }
    // The layout manager's location and camera lists and the event-history dialog's cameras are read from it
    // now: under its read lock, as every reader of the merged list.
    if (hooks_.deviceList != nullptr) {
        hooks().deviceList->lockShared();
    }
    if (hooks_.layoutManager) {
        hooks_.layoutManager->deviceSettings().setDeviceList(hooks_.deviceList);
    }
    if (hooks_.eventHistorySettings) {
        hooks_.eventHistorySettings->setDeviceList(hooks_.deviceList);
    }
    if (hooks_.deviceList != nullptr) {
        hooks_.deviceList->unlockShared();
    }
}

// The server's description; empty for an unknown id, id 0 or without a server list.
std::string TCtrlLayout::serverName(uint64_t serverId)
{
    if (hooks_.servers == nullptr || serverId == 0) {
        return std::string();
    }
    kova::TReadLocker reader(*hooks_.servers->lock);
    vms_common::kova_core_client::TKovaServer* server = hooks_.servers->FindById(serverId);
    return server != nullptr ? server->GetDescription() : std::string();
}

// The id of the server whose host is the address (IPv4 in network byte order, as sockets keep it); the
// out value is left alone when none has it. Servers that have not told their id yet are not waited for:
// this runs on the UI thread.
void TCtrlLayout::serverIdByAddress(uint32_t ipv4Address, uint64_t& serverId)
{
    if (hooks_.servers == nullptr) {
        return;
    }
    // Network byte order: the bytes in memory are the dotted parts in order.
    unsigned char parts[4];
    std::memcpy(parts, &ipv4Address, sizeof parts);
    const std::string host = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                             std::to_string(parts[2]) + "." + std::to_string(parts[3]);
    kova::TReadLocker reader(*hooks_.servers->lock);
    if (vms_common::kova_core_client::TKovaServer* server = hooks_.servers->FindByHost(host)) {
        serverId = server->ServerId();
    }
}

// ---- Edit mode, settings, input

void TCtrlLayout::setEditMode(bool on)
{
    hooks_.editMode = on;
    {
        const auto guard = placement_.acquireSourceUpdateGuard();
        hooks_.layouts.setEditMode(on);
        hooks_.externalLayouts.setEditMode(on);
    }
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->unbind();
    }
    if (hooks_.layoutManager) {
        hooks_.layoutManager->clearAll();
    }
    // The timer runs on: a sequence started again after the switch steps at once.
    hooks_.sequences.clear(false);
    ensureLayoutsLoaded();
}

// No layout selected, the map views cleared, the remote layout unbound and every monitor cleared.
void TCtrlLayout::resetMonitors()
{
    hooks_.layoutModel.selectedIndex = -1;
    hooks_.layoutModel.notifyViews();
    if (hooks_.layoutManager) {
        hooks_.layoutManager->clearAll();
    }
    if (hooks_.mapPanelCtrl) {
        hooks_.mapPanelCtrl->clearViews();
    }
    const auto guard = placement_.acquireSourceUpdateGuard();
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->unbind();
    }
    placement_.clearAllMonitors();
}

// What the local screens in use show, as screen tag and layout name, in monitor order: kept by whoever
// takes the layouts off for a while (the setup mode) to give them back with showLayouts.
std::vector<std::pair<std::string, std::string>> TCtrlLayout::shownLayouts() const
{
    std::vector<std::pair<std::string, std::string>> shown;
    for (const ILayoutMonitorView* monitor : hooks_.monitors) {
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive() &&
            monitor->layout() != nullptr) {
            shown.emplace_back(monitor->tag(), monitor->layout()->sectionName);
        }
    }
    return shown;
}

// Each named layout (of the layouts text, else of the external ones) on the local screen of that tag
// again; a screen no longer in use, or a layout renamed or deleted meanwhile, is left out.
void TCtrlLayout::showLayouts(const std::vector<std::pair<std::string, std::string>>& shown)
{
    if (shown.empty()) {
        return;
    }
    ensureLayoutsLoaded();
    for (const std::pair<std::string, std::string>& entry : shown) {
        const std::string& tag = entry.first;
        const auto screen =
            std::find_if(hooks_.monitors.begin(), hooks_.monitors.end(), [&tag](const ILayoutMonitorView* monitor) {
                return monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen &&
                       monitor->isActive() && monitor->tag() == tag;
            });
        TLayout* layout = hooks_.layouts.findByName(entry.second);
        if (layout == nullptr) {
            layout = hooks_.externalLayouts.findByName(entry.second);
        }
        if (screen != hooks_.monitors.end() && layout != nullptr) {
            placement_.showLayout(layout, *screen, false, true);
        }
    }
}

// A monitor is about to be removed: the remote layout lets go of it when it mirrors it, then onMonitorRemoved
// hears "<tag> @ <host>" and the monitor's identifier (the video wall knows its monitors by identifier;
// names need not be unique).
void TCtrlLayout::monitorRemoving(ILayoutMonitorView* monitor)
{
    if (monitor == nullptr) {
        return;
    }
    // The monitor of another client that the remote layout mirrors: it is no longer mirrored.
    if (hooks_.remoteLayout && hooks_.remoteLayout->remoteMonitor() == monitor) {
        hooks().remoteLayout->setRemoteKovaMonitor(nullptr);
    }
    if (hooks_.onMonitorRemoved) {
        hooks_.onMonitorRemoved(monitor->tag() + " @ " + monitor->address(), monitor->identifier());
    }
}

// A copy of the operator's settings and rights for the controller, its layouts and its remote layout.
void TCtrlLayout::setSettings(std::shared_ptr<const vms_common::kova_core_client::OperatorRights> rights)
{
    hooks_.settings = std::move(rights);
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->userSettings = hooks_.settings;
    }
    // The layouts read before the user was applied (a login's layouts text comes first) take the user's
    // rights too: they are not read again when the same text comes after, and their panels are built, and
    // their timelines told what the operator may export, from these rights.
    for (TLayout* layout : hooks_.layouts) {
        layout->userSettings = hooks_.settings;
    }
}

void TCtrlLayout::setUserSchemeId(const std::string& id)
{
    hooks_.userSchemeId = id;
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->panelOperations().setUserSchemeId(id);
    }
    for (LayoutList* list : {&hooks_.layouts, &hooks_.receivedLayouts}) {
        for (TLayout* layout : *list) {
            layout->panelOperations().setUserSchemeId(id);
        }
    }
}

// Offers the input event to the active layout (its current panel; Delete deletes it): false without an
// active layout with a visible container, or while input is blocked.
bool TCtrlLayout::forwardInputEvent(QEvent* event)
{
    TLayout* layout = screens_.activeLayout();
    if (event == nullptr || layout == nullptr || layout->container == nullptr || hooks_.inputBlocked == 1 ||
        !layout->container->isVisible()) {
        return false;
    }
    TfoViewerPanel* panel = layout->panels.findSelected();
    if (panel == nullptr) {
        return false;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        if (event->type() == QEvent::KeyPress) {
            return layout->handleKeyPress(static_cast<QKeyEvent*>(event));
        }
    }
    event->setAccepted(true);
    QCoreApplication::sendEvent(panel, event);
    return event->isAccepted();
}

// ---------------------------------------------------------------------------------------------------------
// The second step of construction

// Every layout (of the layouts text and the external ones) follows; camera sequences are forgotten (the
// timer runs on), the remote layout is unbound; the layouts are read when they never were.
// The second step of construction, once the owner has set the monitors, the callbacks and the forms: the
// layout manager placed and hidden, the forms' callbacks installed (setViewCallbacks), the resolutions
// offered. Subclasses of the built-in layouts replace it.
void TCtrlLayout::init()
{
    initialised_ = true;
    if (hooks_.layoutManager) {
        placeLayoutManager();
    }
    editor_.setViewCallbacks();
    editor_.setResolutionList(hooks_.clientResolutions);
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->mediaService = hooks_.mediaService;
    }
    if (hooks_.osdStyleCtrl) {
        hooks_.osdStyleCtrl->init();
    }
    if (hooks_.osmCtrl) {
        hooks_.osmCtrl->init();
    }
    if (auto* maps = dynamic_cast<MapPanelController*>(hooks_.mapPanelCtrl.get())) {
        initMapPanelController(*maps);
    }
    if (hooks_.mapPanelCtrl) {
        hooks_.mapPanelCtrl->setMacroRequests(
            [this](const std::string& itemKey, const QString& currentUid) {
                QString uid = currentUid;
                vms_common::logger::guardedCall("TCtrlLayout map item macro",
                                                [&] { uid = mapItemMacro(itemKey, currentUid); });
                return uid;
            },
            [this](const QString& macroUid) {
                if (hooks_.onButtonMacroRemoved) {
                    hooks_.onButtonMacroRemoved(macroUid);
                }
            });
    }
}

void TCtrlLayout::placeLayoutManager()
{
    hooks_.layoutManager->offerPanelKinds(hooks_.audioPanelsEnabled, hooks_.timelinePanelEnabled);
    editor_.moveLayoutManagerToMonitor(0);
    hooks_.layoutManager->widget()->hide();
}

// Made on demand it costs the start nothing: the form, its native window and the map editor's frame are a
// large part of the time to the login window. What init and the later steps gave a manager they found is given
// to it now; the steps that only clear or refill it had nothing to do while it did not exist.
TfoLayoutManager* TCtrlLayout::layoutManagerForm()
{
    if (hooks_.layoutManager || !hooks_.makeLayoutManager) {
        return hooks_.layoutManager.get();
    }
    hooks_.layoutManager = hooks_.makeLayoutManager();
    // Made before init, it is set up by init as a manager given.
    if (!hooks_.layoutManager || !initialised_) {
        return hooks_.layoutManager.get();
    }
    placeLayoutManager();
    editor_.setViewCallbacks();
    editor_.setResolutionList(hooks_.clientResolutions);
    if (auto* maps = dynamic_cast<MapPanelController*>(hooks_.mapPanelCtrl.get())) {
        maps->placeEditor(hooks_.layoutManager->mapSettingsContainer(), hooks_.layoutManager->mapItemFontDialog());
    }
    if (hooks_.deviceList != nullptr) {
        hooks_.deviceList->lockShared();
    }
    hooks_.layoutManager->deviceSettings().setDeviceList(hooks_.deviceList);
    if (hooks_.deviceList != nullptr) {
        hooks_.deviceList->unlockShared();
    }
    return hooks_.layoutManager.get();
}

// The map panel controller this controller made: its owner's requests, its place in the layout manager.
void TCtrlLayout::initMapPanelController(MapPanelController& maps)
{
    // Copies of the owner's sends as they are now, as for the layout editor.
    maps.imageFileRequested = hooks_.sendUserServerText1;
    maps.macroUidLookup = hooks_.findButtonMacro;
    maps.uploadImageData = [send = hooks_.sendUserServerData](const std::string& fileName, TRyxMemoryStream* data) {
        if (!send || data == nullptr) {
            return;
        }
        if (data->size() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
            vms_common::logger::Logger::instance().errorf("Map image %s too large to store: %llu bytes",
                                                          fileName.c_str(),
                                                          static_cast<unsigned long long>(data->size()));
            return;
        }
        send(fileName, data->memory(), static_cast<int>(data->size()));
    };
    maps.deviceOpenRequested = [this](std::uint64_t serverId, int deviceId) {
        vms_common::logger::guardedCall("TCtrlLayout map device",
                                        [&] { mapActions_.showMapDevice(serverId, deviceId); });
    };
    maps.polygonClicked = [this](TfoViewerPanel* panel, const std::string& itemKey) {
        vms_common::logger::guardedCall("TCtrlLayout map polygon", [&] { mapPolygonClicked(panel, itemKey); });
    };
    maps.init(hooks_.layoutManager ? hooks_.layoutManager->mapSettingsContainer() : nullptr,
              hooks_.layoutManager ? hooks_.layoutManager->mapItemFontDialog() : nullptr);
}

// The manager is made first when it is switched on, so that the editor has it to show.
void TCtrlLayout::setLayoutManagerMode(bool on)
{
    if (on) {
        layoutManagerForm();
    }
    editor_.setLayoutManagerMode(on);
}

void TCtrlLayout::toggleFullScreen(const PanelDisplaySettings& display, ILayoutMonitorView* monitor)
{
    targetPanels_.toggleFullScreen(display, monitor);
}

void TCtrlLayout::handleTargetAction(TLayout::TargetActionInfo& info)
{
    targetPanels_.handleTargetAction(info);
}

// Takes the remote layout (may be null) and wires it with the remote-layout events.
void TCtrlLayout::setRemoteLayout(std::unique_ptr<TLayoutRemote> layout)
{
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->unbind();
    }
    hooks_.remoteLayout = std::move(layout);
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->mediaService = hooks_.mediaService;
        assignLayoutEvents(hooks_.remoteLayout.get());
    }
}
