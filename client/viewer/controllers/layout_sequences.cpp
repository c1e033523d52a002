// TCtrlLayout's camera sequences: the device groups they run, started and stopped on the panels of the shown
// layouts.
#include "client/viewer/controllers/layout_controller.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/media_output_task.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/logger/logger.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kDeviceConfigKind = 3;
constexpr int kDeviceGroupConfigKind = 5;

}  // namespace

TLayout* TCtrlLayout::activeLayout() const
{
    ILayoutMonitorView* monitor = selectedMonitor();
    return monitor != nullptr ? monitor->layout() : nullptr;
}

void TCtrlLayout::setDeviceGroupsText(const std::string& text)
{
    sequences.setGroupsText(text);
    // The configuration screens and the live menu see each group as a device-group record.
    std::vector<QBaseConfigCtrl::Record> records;
    for (const DeviceGroupRecord& group : sequences.deviceSequences()) {
        auto record = std::make_shared<vms_common::config::DeviceGroupConfig>();
        record->uid.value = group.id;
        record->name.value = group.name;
        record->deviceCount.value = static_cast<int32_t>(group.members.size());
        record->deviceSequenceInterval.value = group.interval;
        record->deviceSequence.value = true;
        records.push_back(record);
    }
    ConfigCtrlRegistry::instance().setConfigs(kDeviceGroupConfigKind, records);
}

void TCtrlLayout::startSequenceByGroupUid(const std::string& uid)
{
    if (uid.empty()) {
        return;
    }
    if (QBaseConfigCtrl* groups = ConfigCtrlRegistry::instance().controller(kDeviceGroupConfigKind)) {
        startSequenceByName(groups->data(QString::fromStdString(uid), "Name", false).toString().toStdString());
    }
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

void TCtrlLayout::startSequence(const DeviceGroupRecord& group)
{
    TLayout* layout = activeLayout();
    if (layout == nullptr || qobject_cast<TfoViewerPanelLive*>(layout->selectedPanel) == nullptr) {
        return;
    }
    sequences.start(layout, layout->selectedPanel, group);
}

void TCtrlLayout::startSequenceByName(const std::string& name)
{
    const int index = sequences.groupIndexByName(name);
    if (index >= 0) {
        startSequence(sequences.deviceSequences()[static_cast<size_t>(index)]);
    }
}

void TCtrlLayout::startSequenceByIndex(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < sequences.deviceSequences().size()) {
        startSequence(sequences.deviceSequences()[static_cast<size_t>(index)]);
    }
}

void TCtrlLayout::stopSequence(const std::string& panelTag)
{
    sequences.stop(panelTag);
}

void TCtrlLayout::stopSelectedPanelSequence()
{
    TLayout* layout = activeLayout();
    if (layout != nullptr && qobject_cast<TfoViewerPanelLive*>(layout->selectedPanel) != nullptr) {
        stopSequence(layout->selectedPanel->getTagText().toStdString());
    }
}

void TCtrlLayout::stopLayoutSequences(const TLayout* layout)
{
    sequences.stopLayout(layout != nullptr ? layout : activeLayout());
}

// ---- Sequences started on panels of shown layouts

TfoViewerPanel* TCtrlLayout::findPanelByTag(const std::string& tagText) const
{
    const QString tag = QString::fromStdString(tagText);
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || !monitor->isActive() || monitor->layout() == nullptr) {
            continue;
        }
        if (TfoViewerPanel* panel = monitor->layout()->panels.findByTag(tag)) {
            return panel;
        }
    }
    return nullptr;
}

void TCtrlLayout::startSequenceOnPanel(const std::string& layoutId, int panelNumber, const std::string& groupName)
{
    TLayout* layout = findShownLayoutById(layoutId);
    if (layout == nullptr) {
        return;
    }
    if (TfoViewerPanel* panel = layout->panels.findByNumber(panelNumber)) {
        layout->selectedPanel = panel;
    }
    startSequenceByName(groupName);
}

void TCtrlLayout::startSequenceOnPanelByIndex(const std::string& layoutId, int panelNumber, int index)
{
    TLayout* layout = findShownLayoutById(layoutId);
    if (layout == nullptr) {
        return;
    }
    if (TfoViewerPanel* panel = layout->panels.findByNumber(panelNumber)) {
        layout->selectedPanel = panel;
    }
    startSequenceByIndex(index);
}

void TCtrlLayout::startSequenceOnPanelByName(const std::string& groupName, const std::string& layoutId, int panelNumber)
{
    const int index = sequences.groupIndexByNameIgnoringCase(groupName);
    if (index >= 0) {
        startSequenceOnPanelByIndex(layoutId, panelNumber, index);
    }
}

void TCtrlLayout::wireSequences()
{
    sequences.assignDevice = [this](TLayout* layout, TfoViewerPanelVideo* panel, const DeviceGroupMember& member) {
        setPanelDevice(layout, panel, member.serverId, member.deviceId, false);
    };
    sequences.findPanel = [this](const PanelSequence& sequence) { return findPanelByTag(sequence.panelTag); };
    sequences.onStarted = [this](TLayout* layout, const std::string& groupName, int panelNumber) {
        if (remoteLayout && layout == remoteLayout.get()) {
            remoteLayout->relaySequence(groupName, panelNumber, layout->id);
        }
    };
}
