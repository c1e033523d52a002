#include "client/viewer/controllers/layout_panel_devices.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/layout_playback_buttons.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/layout_timelines.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/panel_area_selection.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/strings/delimited_fields.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/logger/logger.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kDeviceConfigKind = 3;

}  // namespace

void LayoutPanelDevices::setModified()
{
    context_.layoutsChanged = true;
    if (context_.onLayoutsChanged &&
        (context_.editMode || (context_.settings && context_.settings->viewerManagement))) {
        context_.onLayoutsChanged(true);
    }
}

void LayoutPanelDevices::setPanelDevice(TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId,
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
        kova::auditField(context_.userName).c_str(), kova::auditField(layout->id).c_str(), video->id,
        std::to_string(serverId).c_str(), deviceId);
    TCtrlPlayback* playback = context_.playbacks.getPlayback(video->viewerId);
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
    if (markChanged && (context_.editMode || (context_.settings && context_.settings->viewerManagement)) &&
        context_.receivedLayouts.IndexOf(layout) < 0) {
        setModified();
    }
    tellViewerSelected(video);
    const std::unique_ptr<TLayoutRemote>& remote = context_.remoteLayout;
    // The remote layout, or a full-screen layout standing in for it.
    if (remote && (layout == remote.get() || steps_.fullScreenStandsInFor(layout, remote.get()))) {
        remote->relaySelectDevice(serverId, deviceId, video->id, layout->id);
    }
    steps_.syncTimelines();
}

void LayoutPanelDevices::tellViewerSelected(TfoViewerPanelVideo* video)
{
    if (!context_.onViewerSelected || !video->viewer()) {
        return;
    }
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
        context_.onViewerSelected(viewer);
    }
    if (context_.clientApi != nullptr) {
        context_.clientApi->selectedMonitorStateChanged();
    }
}

void LayoutPanelDevices::setDeviceOnPanel(uint64_t serverId, int32_t deviceId, int panelIndex, int panelNumber,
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
    steps_.stopSequence(panel->getTagText().toStdString());
    setPanelDevice(layout, panel, serverId, deviceId, true);
}

void LayoutPanelDevices::setDeviceOnPanelNumber(const std::string& layoutId, int panelNumber, uint64_t serverId,
                                                int32_t deviceId)
{
    // Without a number the panel index decides; -1 names no panel rather than the selected one.
    if (panelNumber > 0) {
        setDeviceOnPanel(serverId, deviceId, -1, panelNumber, layoutId);
    }
}

void LayoutPanelDevices::setDeviceOnSelectedPanel(uint64_t serverId, int32_t deviceId)
{
    TLayout* layout = context_.screens.activeLayout();
    if (layout == nullptr || layout->selectedPanel == nullptr) {
        return;
    }
    steps_.stopSequence(layout->selectedPanel->getTagText().toStdString());
    setPanelDevice(layout, layout->selectedPanel, serverId, deviceId, true);
}

void LayoutPanelDevices::setDeviceByUid(const std::string& uid)
{
    if (uid.empty() || uid == "-") {
        return;
    }
    QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(kDeviceConfigKind);
    TLayout* layout = context_.screens.activeLayout();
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

void LayoutPanelDevices::cameraByNumber(int number)
{
    if (context_.editMode || context_.inputBlocked != 0 || context_.deviceList == nullptr || number < 1) {
        return;
    }
    TLayout* layout = context_.screens.activeLayout();
    auto* video = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr;
    if (video == nullptr) {
        return;
    }
    context_.deviceList->lockShared();
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    const bool found = number <= context_.deviceList->count() && context_.deviceList->get(number - 1) != nullptr;
    if (found) {
        const vms_common::kova_core_client::TDeviceSettings* device = context_.deviceList->get(number - 1);
        serverId = device->serverId;
        deviceId = device->id->getValue();
    }
    context_.deviceList->unlockShared();
    if (found) {
        video->selectAfterAssignment = true;
        video->setDeviceId(serverId, deviceId);
    }
}

TfoViewerPanel* LayoutPanelDevices::getSelectedPanel() const
{
    TLayout* layout = context_.screens.activeLayout();
    return layout != nullptr ? layout->selectedPanel : nullptr;
}

void LayoutPanelDevices::selectedPlaybackDevice(uint64_t& serverId, int32_t& deviceId) const
{
    TfoViewerPanel* panel = context_.screens.firstSelectedPanel(0);
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
    if (video != nullptr && LayoutTimelines::isPlaybackPanel(panel)) {
        serverId = video->serverId;
        deviceId = video->deviceId;
    }
}

void LayoutPanelDevices::clearPanel(const std::string& layoutId, int panelIndex, int panelNumber)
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
    if (panel->selected && context_.onViewerSelected) {
        context_.onViewerSelected(TLayout::DeviceViewerPtr());
    }
}

void LayoutPanelDevices::refreshDeviceNames()
{
    if (context_.deviceList == nullptr) {
        return;
    }
    context_.deviceList->lockShared();
    for (TLayout* layout : context_.layouts) {
        for (TfoViewerPanel* panel : layout->panels) {
            if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                const vms_common::kova_core_client::TDeviceSettings* device =
                    context_.deviceList->find(video->serverId, video->deviceId);
                video->setDeviceCaption(device != nullptr ? device->getDisplayName() : std::string());
            }
        }
    }
    context_.deviceList->unlockShared();
}

TLayout* LayoutPanelDevices::layoutForAction(const std::string& layoutId) const
{
    return layoutId.empty() ? context_.screens.activeLayout() : context_.screens.findShownLayoutById(layoutId);
}

TfoViewerPanel* LayoutPanelDevices::panelForAction(TLayout* layout, int panelIndex, int panelNumber)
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

void LayoutPanelDevices::restartDeviceStreams()
{
    if (context_.deviceList == nullptr) {
        return;
    }
    const auto guard = steps_.holdSourceUpdates();
    context_.deviceList->lockShared();
    for (ILayoutMonitorView* monitor : context_.screens.monitors()) {
        if (monitor != nullptr && monitor->layout() != nullptr) {
            monitor->layout()->panelOperations().restartDevicesOfList(context_.deviceList);
        }
    }
    context_.deviceList->unlockShared();
}

void LayoutPanelDevices::onServerRemoved(uint64_t serverId)
{
    for (ILayoutMonitorView* monitor : context_.screens.monitors()) {
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->layout() != nullptr) {
            monitor->layout()->panelOperations().releaseVideoDevices(serverId);
        }
    }
    if (serverId != 0) {
        context_.layouts.clearCaptionsOfServer(serverId);
    }
}

void LayoutPanelDevices::restartPanelByTag(const std::string& tagText)
{
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(context_.screens.findPanelByTag(tagText))) {
        video->setDeviceId(video->serverId, video->deviceId);
    }
}

void LayoutPanelDevices::zoomSelectedPanel(int x, int y, int width, int height)
{
    if (x == 0 && y == 0 && width == 1000 && height == 1000) {
        return;
    }
    TLayout* layout = context_.screens.activeLayout();
    if (auto* video = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr) {
        video->digitalZoom().setRegion(x, y, x + width, y + height);
    }
}

bool LayoutPanelDevices::viewerSelectionState(const TfoViewerPanelVideo* panel) const
{
    // A panel without a viewer has no viewer state to keep.
    if (panel == nullptr || !panel->selected || !panel->viewer()) {
        return false;
    }
    const bool own = panel->viewer()->panelFlag;
    for (ILayoutMonitorView* monitor : context_.screens.monitors()) {
        TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
        auto* selected = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr;
        if (selected != nullptr) {
            // Another viewer selected elsewhere: this one counts as selected too; the same viewer keeps its state.
            return selected->viewer() == panel->viewer() ? own : true;
        }
    }
    return own;
}

void LayoutPanelDevices::setRegionDrawing(bool on)
{
    for (ILayoutMonitorView* monitor : context_.screens.monitors()) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                video->areaSelection().setActive(on);
            }
        }
    }
}
