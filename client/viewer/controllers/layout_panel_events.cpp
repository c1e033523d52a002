// TCtrlLayout's handlers of the layouts' panel events: selection, audio, buttons and their macros, map items
// and polygons, wired into every layout it holds.
#include "client/viewer/controllers/layout_controller.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/controls/playback_form.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/network/utils/network_utils.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// The first IPv4 address the system resolver gives for the host, asking for TCP streams of the service; ""
// when it gives none.
std::string resolveIpv4ForService(const std::string& host, const char* service)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service, &hints, &found) != 0 || found == nullptr) {
        return std::string();
    }
    std::string text;
    char buffer[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (found->ai_family == AF_INET && inet_ntop(AF_INET, &address->sin_addr, buffer, sizeof buffer) != nullptr) {
        text = buffer;
    }
    freeaddrinfo(found);
    return text;
}

// A layout slot that hands its argument to the owner's callback as the callback is when the slot runs (the
// owner may set or empty it later); nothing while it is empty. The callback is a member of the controller,
// which outlives the layouts it wires.
template <typename Arg>
std::function<void(Arg)> relayTo(const std::function<void(Arg)>& callback)
{
    return [&callback](Arg value) {
        if (callback) {
            callback(value);
        }
    };
}

// A playback form or a timeline panel joins or leaves the playback controller its index names (the form's
// playbackIndex, the timeline's playbackGroup); nothing for null or an index without a controller.
template <typename Item>
std::function<void(Item*)> relayToPlayback(TCtrlLayout& controller, int Item::*index,
                                           void (TCtrlPlayback::*step)(Item*))
{
    return [&controller, index, step](Item* item) {
        if (TCtrlPlayback* playback =
                item != nullptr ? controller.playbackButtons().getPlayback(item->*index) : nullptr) {
            (playback->*step)(item);
        }
    };
}

}  // namespace

// Fills the layout's event slots with this controller's handlers (replacing what was there) and copies
// the owner's layout callbacks in their present state (a later change reaches only layouts wired later).
// Installing again is harmless: the handlers capture only the controller, which outlives the layouts it
// wires.
void TCtrlLayout::assignLayoutEvents(TLayout* layout)
{
    if (layout == nullptr) {
        return;
    }
    layout->callbacks().serverIdByAddressQuery = [this](unsigned int ipv4Address, uint64_t& serverId) {
        serverIdByAddress(ipv4Address, serverId);
    };
    layout->callbacks().onDeviceDropped = [this](const std::string& layoutId, int panelNumber, uint64_t serverId,
                                                 int deviceId) {
        TLayout* shown = screens_.findShownLayoutById(layoutId);
        if (shown != nullptr && panelNumber > 0) {
            panelDevices_.setDeviceOnPanel(serverId, deviceId, shown->panels.indexOfNumber(panelNumber), panelNumber,
                                           layoutId);
        }
    };
    layout->callbacks().onPanelAction = [this](const std::string& layoutId, int panelNumber, int sequenceIndex) {
        cameraSequences_.startSequenceOnPanelByIndex(layoutId, panelNumber, sequenceIndex);
    };
    layout->callbacks().onPanelTextAction = [this](const std::string& layoutId, int panelNumber,
                                                   const QString& groupName) {
        cameraSequences_.startSequenceOnPanel(layoutId, panelNumber, groupName.toStdString());
    };
    layout->callbacks().onVideoPanelChanged = [this] {
        if (hooks_.settings && hooks_.settings->viewerManagement) {
            panelDevices_.setModified();
        }
    };
    layout->callbacks().onTargetAction = [this](TLayout::TargetActionInfo& info) { handleTargetAction(info); };
    layout->callbacks().onAudioRequest = [this](uint64_t serverId, int deviceId, TLayout::DisplayType displayType,
                                                bool on) {
        toggleAudio(serverId, deviceId, static_cast<int>(displayType), on);
    };
    layout->callbacks().serverNameQuery = [this](uint64_t serverId) { return serverName(serverId); };
    layout->callbacks().deviceNameQuery = [this](uint64_t serverId, int deviceId) {
        if (hooks_.deviceList == nullptr) {
            return std::string();
        }
        hooks_.deviceList->lockShared();
        std::string name = hooks_.deviceList->displayNameOf(serverId, deviceId);
        hooks_.deviceList->unlockShared();
        return name;
    };
    layout->callbacks().onDeviceListDeviceChosen = [this](uint64_t serverId, int deviceId) {
        panelDevices_.setDeviceOnSelectedPanel(serverId, deviceId);
    };
    layout->callbacks().serverAddressQuery = [this](uint64_t serverId, const std::string& hint) {
        return serverAddress(serverId, hint);
    };
    layout->callbacks().onPanelSelected = [this](TfoViewerPanel* panel) { panelSelected(panel); };
    layout->callbacks().onPanelDeselected = [this](TfoViewerPanel* panel) { panelDeselected(panel); };
    layout->callbacks().onDeviceListRequest = [this](vms_common::kova_core_client::TDeviceSettingsList* list) {
        fillDeviceList(list);
    };
    layout->callbacks().onTimelineDeviceSelected = [this](uint64_t serverId, int deviceId) {
        highlightPlaybackDevice(serverId, deviceId);
    };
    layout->callbacks().onPanelChanged = [this] { panelDevices_.setModified(); };
    // The layout editor's rows: the Delete key asks before the selected panel goes; a panel moved or
    // resized on screen writes its place into the layout manager and its record.
    layout->callbacks().onDeletePanelRequest = [this] {
        vms_common::logger::guardedCall("TCtrlLayout delete panel", [this] { editor_.deletePanel(); });
    };
    layout->callbacks().onPanelGeometryChanged = [this] {
        vms_common::logger::guardedCall("TCtrlLayout panel geometry", [this] { editor_.panelGeometryChanged(); });
    };
    layout->callbacks().designViewQuery = [this] { return hooks_.layoutManagerMode; };
    layout->callbacks().onButtonPressed = [this](const std::string& macroName) { pressButton(macroName); };
    layout->callbacks().onLivePanelAdded = relayTo(hooks_.onLiveVideoPanelAdded);
    layout->callbacks().onLivePanelRemoved = relayTo(hooks_.onLiveVideoPanelRemoved);
    layout->callbacks().onTargetPanelAdded = relayTo(hooks_.onTargetPanelAdded);
    layout->callbacks().onTargetPanelRemoved = relayTo(hooks_.onTargetPanelRemoved);
    layout->callbacks().onMapPanelShown = [this](TfoViewerPanel* panel, bool shown) {
        if (hooks_.mapPanelCtrl != nullptr) {
            hooks_.mapPanelCtrl->setMapPanelShown(panel, shown);
        }
    };
    layout->callbacks().onViewerStarted = relayTo(hooks_.onViewerAttached);
    layout->callbacks().onViewerStopped = relayTo(hooks_.onViewerReleased);
    layout->callbacks().onGeoMapDeviceClicked = [this](const std::string& cameraUid) {
        mapActions_.showMapDeviceByUid(cameraUid);
    };
    layout->callbacks().onPlaybackControlsAttach =
        relayToPlayback(*this, &TfoPlayback::playbackIndex, &TCtrlPlayback::addFormPlayback);
    layout->callbacks().onPlaybackControlsDetach =
        relayToPlayback(*this, &TfoPlayback::playbackIndex, &TCtrlPlayback::removeFormPlayback);
    layout->callbacks().onTimelinePanelAdded =
        relayToPlayback(*this, &TfoViewerPanelTimeline::playbackGroup, &TCtrlPlayback::addTimelinePanel);
    layout->callbacks().onTimelinePanelRemoved =
        relayToPlayback(*this, &TfoViewerPanelTimeline::playbackGroup, &TCtrlPlayback::removeTimelinePanel);
    // Copies: a later change of the controller's callbacks does not reach layouts wired before.
    layout->callbacks().onLiveControlsAttach = hooks_.onLiveControlsAdded;
    layout->callbacks().onLiveControlsDetach = hooks_.onLiveControlsRemoved;
    layout->callbacks().buttonCaptionQuery = hooks_.findButtonMacro;
    layout->callbacks().buttonTextQuery = hooks_.editButtonMacro;
    // The owner's text callback as it is now; the region signal as it is when the click comes.
    layout->callbacks().onLiveKey = [this, text = hooks_.onLivePanelText](const std::string& key) {
        if (text) {
            text(key);
        }
        if (hooks_.viewerSignals.onRegionClick) {
            hooks_.viewerSignals.onRegionClick(key);
        }
    };
    layout->callbacks().onCounterChanged = hooks_.onSaveLayouts;
}

// The same, then the remote layout's own slots (selection, replaced layouts, received states, drops,
// target actions, layouts it asks to show and the first playback controller's time).
void TCtrlLayout::assignLayoutEvents(TLayoutRemote* layout)
{
    if (layout == nullptr) {
        return;
    }
    // The slots every layout has come from the general wiring; what follows are the remote layout's own.
    assignLayoutEvents(static_cast<TLayout*>(layout));
    layout->onLayoutReplaced = [this](TLayout* replaced) { cameraSequences_.stopLayoutSequences(replaced); };
    layout->onLayoutReceived = [this](kova::TIniFile* state) {
        if (state != nullptr) {
            applyRemoteLayoutState(*state);
        }
    };
    layout->onShowLayoutRequested = [this](TLayout* shown, ILayoutMonitorView* monitor, bool checkDecoder,
                                           bool notify) {
        placement_.showLayout(shown, monitor, checkDecoder, notify);
    };
    layout->getPlaybackDateTime = [this] { return playbacks_[0].playbackDateTime(); };
    layout->onPlaybackDateTimeChosen = [this](const kova::TDateTime& time) { playbacks_[0].selectDateTime(time); };
}

// Replaces the list's devices by copies of every device of every server and tells its views.
void TCtrlLayout::fillDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    if (list == nullptr || hooks_.servers == nullptr) {
        return;
    }
    vms_common::kova_core_client::TDeviceSettingsList* all = hooks_.servers->GetAllDeviceSettings();
    if (all == nullptr || all == list) {
        return;
    }
    all->lockShared();
    list->copyFrom(*all);
    all->unlockShared();
    list->notifyViews();
}

// The address a decoder or another client reaches the server at: its host resolved to IPv4 (the host
// itself when that fails), or, for a server on this machine, this machine's address in the hint's subnet
// (else its first address); empty for an unknown server.
std::string TCtrlLayout::serverAddress(uint64_t serverId, const std::string& hint)
{
    std::string host;
    if (hooks_.servers != nullptr) {
        kova::TReadLocker reader(*hooks_.servers->lock);
        if (vms_common::kova_core_client::TKovaServer* server = hooks_.servers->FindById(serverId)) {
            host = server->Host();
        }
    }
    if (host.empty()) {
        return std::string();
    }
    std::string candidate = resolveIpv4ForService(host, "51410");
    if (candidate.empty()) {
        candidate = host;
    }
    if (!vms_common::network::isLocalAddress(hooks_.localAdapters.get(), candidate)) {
        return candidate;
    }
    // A server on this machine is reached by the decoder or the other client over this machine's address in
    // their network, never over loopback.
    if (!hooks_.localAdapters) {
        return std::string();
    }
    std::string local = hooks_.localAdapters->localAddressFor(hint);
    if (local.empty()) {
        vms_common::logger::Logger::instance().infof(
            "NetworkAdapterList: Could not find network adapter for address %s", hint.c_str());
        local = hooks_.localAdapters->firstAddress();
    }
    return local;
}

// Only the given panel stays marked selected over all monitors; the owner learns the panel's viewer
// (an empty one for a panel without video).
void TCtrlLayout::panelSelected(TfoViewerPanel* panel)
{
    for (ILayoutMonitorView* monitor : hooks_.monitors) {
        TLayout* layout = monitor != nullptr && monitor->isActive() ? monitor->layout() : nullptr;
        if (layout != nullptr && layout->selectedPanel != nullptr && layout->selectedPanel != panel &&
            layout->selectedPanel->selected) {
            layout->selectedPanel->setSelected(false);
        }
    }
    if (hooks_.onViewerSelected) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        hooks_.onViewerSelected(video != nullptr ? video->viewer() : TLayout::DeviceViewerPtr());
    }
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        video != nullptr && hooks_.viewerSignals.onDeviceSelected) {
        if (const TLayout::DeviceViewerPtr viewer = video->viewer()) {
            hooks_.viewerSignals.onDeviceSelected(viewer);
        }
    }
    if (hooks_.layoutManagerMode && panel != nullptr) {
        editor_.loadPanelIntoManager(panel);
    }
}

void TCtrlLayout::panelDeselected(TfoViewerPanel* panel)
{
    if (panel != nullptr) {
        panel->setSelected(false);
    }
    // A map panel that was being edited lets the map editor's lists go.
    if (hooks_.mapPanelCtrl && panel != nullptr) {
        hooks().mapPanelCtrl->panelDeselected(panel);
    }
    if (hooks_.onViewerSelected) {
        hooks_.onViewerSelected(TLayout::DeviceViewerPtr());
    }
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        video != nullptr && hooks_.viewerSignals.onDeviceDeselected) {
        if (const TLayout::DeviceViewerPtr viewer = video->viewer()) {
            hooks_.viewerSignals.onDeviceDeselected(viewer);
        }
    }
    if (hooks_.layoutManagerMode && hooks_.layoutManager) {
        hooks_.layoutManager->setPanelType(0);
        hooks_.layoutManager->clearPanelFields();
        hooks_.layoutManager->setPanelControlsEnabled(false);
    }
}

// At most one audio source plays: every audio panel of every monitor's layout is switched off, then the
// media service switches the source (mode 2 for a playback audio panel, 1 otherwise).
void TCtrlLayout::toggleAudio(uint64_t serverId, int32_t deviceId, int displayType, bool on)
{
    constexpr int kPlaybackAudioPanelType = 22;
    for (ILayoutMonitorView* monitor : hooks_.monitors) {
        if (monitor != nullptr && monitor->layout() != nullptr) {
            monitor->layout()->panelOperations().resetAudioPanels();
        }
    }
    if (std::shared_ptr<vms_common::kova_core_client::IMediaService> service = hooks_.mediaService.lock()) {
        service->enableAudio(serverId, deviceId, displayType == kPlaybackAudioPanelType ? 2 : 1, on);
    }
}

// The first playback panel showing the camera on each monitor's layout is marked selected.
void TCtrlLayout::highlightPlaybackDevice(uint64_t serverId, int32_t deviceId)
{
    for (ILayoutMonitorView* monitor : hooks_.monitors) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            auto* playback = qobject_cast<TfoViewerPanelPlayback*>(panel);
            if (playback != nullptr && playback->serverId == serverId && playback->deviceId == deviceId) {
                playback->setSelected(true);
                break;
            }
        }
    }
}

// "PressButton" audit line and the macro; nothing (not even the line) without executeMacro.
void TCtrlLayout::pressButton(const std::string& macroName)
{
    if (hooks_.viewerSignals.onUserButtonClick) {
        hooks_.viewerSignals.onUserButtonClick(macroName);
    }
    if (!hooks_.executeMacro) {
        return;
    }
    vms_common::logger::Logger::instance().userf("%s;PressButton;Operator;Live;MacroName=%s",
                                                 kova::auditField(hooks_.userName).c_str(),
                                                 kova::auditField(macroName).c_str());
    hooks_.executeMacro(macroName);
}

// The map item editor's macro request: in setup mode the owner (editMapItemMacro) is asked for the macro
// "<layout>.<item key>"; otherwise, or without a layout on the selected monitor, the current uid stays.
QString TCtrlLayout::mapItemMacro(const std::string& itemKey, const QString& currentUid)
{
    TLayout* layout = screens_.activeLayout();
    if (layout == nullptr || (layout->selectedPanel == nullptr && itemKey.empty())) {
        return currentUid;
    }
    if (!vms_common::kova_core_client::ClientEnvironment::instance().setupMode || !hooks_.editMapItemMacro) {
        return currentUid;
    }
    return hooks_.editMapItemMacro(layout->sectionName + "." + itemKey, currentUid);
}

// A polygon of a map panel was double-clicked (item key: the panel's name, ".", the polygon's name).
// Outside setup mode this runs the polygon's macro: onMapPolygonClick hears "<layout>.<item key>" of the
// layout that shows the panel on a monitor, the name under which the macro was made for the polygon.
// In setup mode, or for a panel no monitor shows, nothing happens here.
void TCtrlLayout::mapPolygonClicked(TfoViewerPanel* panel, const std::string& itemKey)
{
    if (panel == nullptr || !hooks_.viewerSignals.onMapPolygonClick ||
        vms_common::kova_core_client::ClientEnvironment::instance().setupMode) {
        return;
    }
    // The panel's own layout, which need not be the selected monitor's.
    for (ILayoutMonitorView* monitor : hooks_.monitors) {
        TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
        if (layout != nullptr &&
            std::find(layout->panels.begin(), layout->panels.end(), panel) != layout->panels.end()) {
            hooks_.viewerSignals.onMapPolygonClick(layout->sectionName + "." + itemKey);
            return;
        }
    }
}

// Button panels of the layouts that run the macro lose it; each such change marks the layouts changed.
void TCtrlLayout::removeButtonMacroReferences(const QString& macroUid)
{
    ensureLayoutsLoaded();
    for (TLayout* layout : hooks_.layouts) {
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
            if (button != nullptr && button->macroUid == macroUid) {
                button->setMacroUid(QString());
                hooks_.layoutsChanged = true;
            }
        }
    }
}

void TCtrlLayout::showMacroText(const std::string& macroName, const std::string& text)
{
    QString shown = QString::fromStdString(text).left(kMostMacroText);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    const auto showOn = [&](LayoutList& list) {
        for (TLayout* layout : list) {
            if (layout == nullptr || !layout->panelsLoaded) {
                continue;
            }
            for (TfoViewerPanel* panel : layout->panels) {
                auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
                if (button != nullptr && kova::sameText(layout->sectionName + "." + button->name, macroName)) {
                    button->setSubCaption(shown);
                }
            }
        }
    };
    showOn(hooks_.layouts);
    showOn(hooks_.receivedLayouts);
}

// A viewer macro was renamed: a button panel without a macro whose key ("<layout>.<button>") now names that
// macro (findButtonMacro) runs it from now on, as a button loaded without a macro would; each such change
// marks the layouts changed. Buttons bound to a macro keep theirs. Nothing without findButtonMacro.
void TCtrlLayout::updateButtonPanels(const QString& macroUid)
{
    if (macroUid.isEmpty() || !hooks_.findButtonMacro) {
        return;
    }
    ensureLayoutsLoaded();
    for (TLayout* layout : hooks_.layouts) {
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
            if (button == nullptr || !button->macroUid.isEmpty()) {
                continue;
            }
            if (hooks_.findButtonMacro(layout->sectionName + "." + button->name) == macroUid) {
                button->setMacroUid(macroUid);
                hooks_.layoutsChanged = true;
            }
        }
    }
}
