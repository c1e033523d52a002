// TCtrlLayout's cameras on panels: the one way a camera is put on a panel, the panels found for the macro
// actions and the other controllers, the device names and streams, and the timelines kept in step.
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/layout_timelines.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controls/playback_form.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/media_output_task.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kDeviceConfigKind = 3;

}  // namespace

void TCtrlLayout::setModified()
{
    layoutsChanged = true;
    if (onLayoutsChanged && (editMode || (settings && settings->viewerManagement))) {
        onLayoutsChanged(true);
    }
}

void TCtrlLayout::setPanelDevice(TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId,
                                 bool markChanged)
{
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
    if (layout == nullptr || video == nullptr || qobject_cast<TfoViewerPanelTarget*>(panel) != nullptr) {
        return;
    }
    if (video->serverId == serverId && video->deviceId == deviceId && video->viewer()) {
        return;
    }
    vms_common::logger::Logger::instance().userf(
        "%s;SelectDevice;Operator;Live;LayoutId=%s,PanelId=%d,ServerId=%s,DeviceId=%d",
        kova::auditField(userName).c_str(), kova::auditField(layout->id).c_str(), video->id,
        std::to_string(serverId).c_str(), deviceId);
    TCtrlPlayback* playback = getPlayback(video->viewerId);
    if (playback == nullptr) {
        video->setDeviceId(serverId, deviceId);
    } else if (playback->playing()) {
        playback->stopIfPlaying();
        video->setDeviceId(serverId, deviceId);
        playback->startIfStopped();
    } else {
        video->setDeviceId(serverId, deviceId);
        playback->refreshIfStopped();
    }
    if (markChanged && (editMode || (settings && settings->viewerManagement)) && receivedLayouts.IndexOf(layout) < 0) {
        setModified();
    }
    if (onViewerSelected && video->viewer()) {
        // The viewer carries the panel's selection state only while the owner hears of it; its own flag comes
        // back afterwards, also when the owner throws.
        const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer = video->viewer();
        {
            struct FlagBack {
                vms_common::kova_core_client::TDeviceViewer& viewer;
                bool kept;
                ~FlagBack() { viewer.panelFlag = kept; }
            } back{*viewer, viewer->panelFlag};
            viewer->panelFlag = viewerSelectionState(video);
            onViewerSelected(viewer);
        }
        if (clientApi != nullptr) {
            clientApi->selectedMonitorStateChanged();
        }
    }
    if (remoteLayout) {
        // The remote layout, or a full-screen layout standing in for it.
        if (layout == remoteLayout.get() || targetPanels_.fullScreenStandsInFor(layout, remoteLayout.get())) {
            remoteLayout->relaySelectDevice(serverId, deviceId, video->id, layout->id);
        }
    }
    syncTimelines();
}

void TCtrlLayout::setDeviceOnPanel(uint64_t serverId, int32_t deviceId, int panelIndex, int panelNumber,
                                   const std::string& layoutId)
{
    TLayout* layout = layoutForAction(layoutId);
    if (layout == nullptr) {
        return;
    }
    TfoViewerPanel* panel = panelForAction(layout, panelIndex, panelNumber);
    if (panel == nullptr) {
        return;
    }
    stopSequence(panel->getTagText().toStdString());
    setPanelDevice(layout, panel, serverId, deviceId, true);
}

void TCtrlLayout::setDeviceOnPanelNumber(const std::string& layoutId, int panelNumber, uint64_t serverId,
                                         int32_t deviceId)
{
    // Without a number the panel index decides; -1 names no panel rather than the selected one.
    if (panelNumber > 0) {
        setDeviceOnPanel(serverId, deviceId, -1, panelNumber, layoutId);
    }
}

void TCtrlLayout::setDeviceOnSelectedPanel(uint64_t serverId, int32_t deviceId)
{
    TLayout* layout = activeLayout();
    if (layout == nullptr || layout->selectedPanel == nullptr) {
        return;
    }
    stopSequence(layout->selectedPanel->getTagText().toStdString());
    setPanelDevice(layout, layout->selectedPanel, serverId, deviceId, true);
}

void TCtrlLayout::setDeviceByUid(const std::string& uid)
{
    if (uid.empty() || uid == "-") {
        return;
    }
    QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(kDeviceConfigKind);
    TLayout* layout = activeLayout();
    if (devices == nullptr || layout == nullptr || layout->selectedPanel == nullptr) {
        return;
    }
    const QString key = QString::fromStdString(uid);
    const QVariant server = devices->data(key, "ServerId", false);
    const QVariant device = devices->data(key, "DeviceId", false);
    if (!server.isValid() || !device.isValid()) {
        return;
    }
    setDeviceOnPanelNumber(layout->id, layout->selectedPanel->id, server.toULongLong(), device.toInt());
}

void TCtrlLayout::cameraByNumber(int number)
{
    if (editMode || inputBlocked != 0 || deviceList == nullptr || number < 1) {
        return;
    }
    TLayout* layout = activeLayout();
    auto* video = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr;
    if (video == nullptr) {
        return;
    }
    deviceList->lockShared();
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    const bool found = number <= deviceList->count() && deviceList->get(number - 1) != nullptr;
    if (found) {
        const vms_common::kova_core_client::TDeviceSettings* device = deviceList->get(number - 1);
        serverId = device->serverId;
        deviceId = device->id->getValue();
    }
    deviceList->unlockShared();
    if (found) {
        video->selectAfterAssignment = true;
        video->setDeviceId(serverId, deviceId);
    }
}

TfoViewerPanel* TCtrlLayout::getSelectedPanel() const
{
    TLayout* layout = activeLayout();
    return layout != nullptr ? layout->selectedPanel : nullptr;
}

void TCtrlLayout::selectedPlaybackDevice(uint64_t& serverId, int32_t& deviceId) const
{
    TfoViewerPanel* panel = firstSelectedPanel(0);
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
    if (video != nullptr && LayoutTimelines::isPlaybackPanel(panel)) {
        serverId = video->serverId;
        deviceId = video->deviceId;
    }
}

void TCtrlLayout::clearPanel(const std::string& layoutId, int panelIndex, int panelNumber)
{
    TLayout* layout = layoutForAction(layoutId);
    if (layout == nullptr) {
        return;
    }
    TfoViewerPanel* panel = panelForAction(layout, panelIndex, panelNumber);
    if (qobject_cast<TfoViewerPanelVideo*>(panel) == nullptr || qobject_cast<TfoViewerPanelTarget*>(panel) != nullptr) {
        return;
    }
    panel->deactivate();
    if (panel->selected && onViewerSelected) {
        onViewerSelected(TLayout::DeviceViewerPtr());
    }
}

TLayout* TCtrlLayout::findReceivedLayout(const std::string& name) const
{
    for (TLayout* layout : receivedLayouts) {
        if (kova::sameText(layout->sectionName, name)) {
            return layout;
        }
    }
    return nullptr;
}

void TCtrlLayout::refreshDeviceNames()
{
    if (deviceList == nullptr) {
        return;
    }
    deviceList->lockShared();
    for (TLayout* layout : layouts) {
        for (TfoViewerPanel* panel : layout->panels) {
            if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                const vms_common::kova_core_client::TDeviceSettings* device =
                    deviceList->find(video->serverId, video->deviceId);
                video->setDeviceCaption(device != nullptr ? device->getDisplayName() : std::string());
            }
        }
    }
    deviceList->unlockShared();
}

// ---- Services of the device lists, panels and timelines

TLayout* TCtrlLayout::layoutForAction(const std::string& layoutId) const
{
    return layoutId.empty() ? activeLayout() : findShownLayoutById(layoutId);
}

TfoViewerPanel* TCtrlLayout::panelForAction(TLayout* layout, int panelIndex, int panelNumber)
{
    if (layout == nullptr) {
        return nullptr;
    }
    if (panelNumber > 0) {
        return layout->panels.findByNumber(panelNumber);
    }
    if (panelIndex < 0) {
        return layout->selectedPanel;
    }
    return layout->getPanel(panelIndex);
}

void TCtrlLayout::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    deviceList = list;
    handDeviceListToForms();
    mapItemDeviceUids.setDeviceList(list);
    refreshDeviceNames();
    restartDeviceStreams();
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->layout() != nullptr) {
            monitor->layout()->refreshGeoMaps();
        }
    }
}

void TCtrlLayout::restartDeviceStreams()
{
    if (deviceList == nullptr) {
        return;
    }
    const auto guard = acquireSourceUpdateGuard();
    deviceList->lockShared();
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->layout() != nullptr) {
            monitor->layout()->restartDevicesOfList(deviceList);
        }
    }
    deviceList->unlockShared();
}

void TCtrlLayout::onServerRemoved(uint64_t serverId)
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->layout() != nullptr) {
            monitor->layout()->releaseVideoDevices(serverId);
        }
    }
    if (serverId != 0) {
        layouts.clearCaptionsOfServer(serverId);
    }
}

void TCtrlLayout::restartPanelByTag(const std::string& tagText)
{
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(findPanelByTag(tagText))) {
        video->setDeviceId(video->serverId, video->deviceId);
    }
}

void TCtrlLayout::zoomSelectedPanel(int x, int y, int width, int height)
{
    if (x == 0 && y == 0 && width == 1000 && height == 1000) {
        return;
    }
    TLayout* layout = activeLayout();
    if (auto* video = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr) {
        video->setZoomRegion(x, y, x + width, y + height);
    }
}

bool TCtrlLayout::viewerSelectionState(const TfoViewerPanelVideo* panel) const
{
    // A panel without a viewer has no viewer state to keep.
    if (panel == nullptr || !panel->selected || !panel->viewer()) {
        return false;
    }
    const bool own = panel->viewer()->panelFlag;
    for (ILayoutMonitorView* monitor : monitors) {
        TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
        auto* selected = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr;
        if (selected != nullptr) {
            // Another viewer selected elsewhere: this one counts as selected too; the same viewer keeps its state.
            return selected->viewer() == panel->viewer() ? own : true;
        }
    }
    return own;
}

void TCtrlLayout::setRegionDrawing(bool on)
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                video->areaSelectMode = on;
            }
        }
    }
}
