/*
 * Resolves a group's uid, name or index to its record and starts it through CameraSequences. Every
 * start ends in startSequence, which takes the active layout's selected panel as the target; the
 * variants that name a layout and a panel number set that layout's selectedPanel beforehand. In
 * the other direction, the callbacks set in the constructor let CameraSequences assign devices,
 * find panels by tag and report a start.
 */
#include "client/viewer/controllers/layout_sequences.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_kinds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kDeviceGroupConfigKind = 5;

}  // namespace

LayoutSequences::LayoutSequences(CameraSequences& sequences, const LayoutScreens& screens,
                                 const std::unique_ptr<TLayoutRemote>& remoteLayout, AssignDevice assignDevice)
    : sequences_(sequences), screens_(screens), remoteLayout_(remoteLayout)
{
    // The callback owns the moved function, and an empty one makes each assignment a no-op.
    sequences_.assignDevice = [assign = std::move(assignDevice)](TLayout* layout, TfoViewerPanelVideo* panel,
                                                                 const DeviceGroupMember& member) {
        if (assign) {
            assign(layout, panel, member.serverId, member.deviceId);
        }
    };
    // This callback and the next capture this, so sequences_ must not call them once this object
    // is gone.
    sequences_.findPanel = [this](const PanelSequence& sequence) { return screens_.findPanelByTag(sequence.panelTag); };
    sequences_.onStarted = [this](TLayout* layout, const std::string& groupName, int panelNumber) {
        // remoteLayout_ refers to the owner's pointer and is read at each start, so a remote
        // layout created after this constructor is still recognised. Starts on other layouts are
        // not relayed.
        if (remoteLayout_ && layout == remoteLayout_.get()) {
            remoteLayout_->relaySequence(groupName, panelNumber, layout->id);
        }
    };
}

void LayoutSequences::setDeviceGroupsText(const std::string& text)
{
    // Must come first, as the records below are built from the groups it leaves in sequences_.
    sequences_.setGroupsText(text);
    // The configuration screens and the live menu see each group as a device-group record.
    std::vector<QBaseConfigCtrl::Record> records;
    for (const DeviceGroupRecord& group : sequences_.deviceSequences()) {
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

void LayoutSequences::startSequenceByGroupUid(const std::string& uid)
{
    if (uid.empty()) {
        return;
    }
    if (QBaseConfigCtrl* groups = ConfigCtrlRegistry::instance().controller(kDeviceGroupConfigKind)) {
        // The uid serves only to get the name from the registry; the group started is the one
        // groupIndexByName returns for that name.
        startSequenceByName(groups->data(QString::fromStdString(uid), "Name", false).toString().toStdString());
    }
}

void LayoutSequences::startSequence(const DeviceGroupRecord& group)
{
    TLayout* layout = screens_.activeLayout();
    // qobject_cast gives null for a null pointer too, so this also covers a layout without a
    // selected panel.
    if (layout == nullptr || qobject_cast<TfoViewerPanelLive*>(layout->selectedPanel) == nullptr) {
        return;
    }
    sequences_.start(layout, layout->selectedPanel, group);
}

void LayoutSequences::startSequenceByName(const std::string& name)
{
    const int index = sequences_.groupIndexByName(name);
    if (index >= 0) {
        startSequence(sequences_.deviceSequences()[static_cast<size_t>(index)]);
    }
}

void LayoutSequences::startSequenceByIndex(int index)
{
    // With three groups, 0 to 2 start one, while -1 and 3 do nothing.
    if (index >= 0 && static_cast<size_t>(index) < sequences_.deviceSequences().size()) {
        startSequence(sequences_.deviceSequences()[static_cast<size_t>(index)]);
    }
}

void LayoutSequences::stopSequence(const std::string& panelTag)
{
    sequences_.stop(panelTag);
}

void LayoutSequences::stopSelectedPanelSequence()
{
    TLayout* layout = screens_.activeLayout();
    if (layout != nullptr && qobject_cast<TfoViewerPanelLive*>(layout->selectedPanel) != nullptr) {
        // A running sequence is addressed by its panel's tag, the same key the findPanel callback
        // searches by.
        stopSequence(layout->selectedPanel->getTagText().toStdString());
    }
}

void LayoutSequences::stopLayoutSequences(const TLayout* layout)
{
    // A null layout stands for the active one; without an active layout, stopLayout receives null.
    sequences_.stopLayout(layout != nullptr ? layout : screens_.activeLayout());
}

bool LayoutSequences::selectShownPanel(const std::string& layoutId, int panelNumber)
{
    TLayout* layout = screens_.findShownLayoutById(layoutId);
    if (layout == nullptr) {
        return false;
    }
    if (TfoViewerPanel* panel = layout->panels.findByNumber(panelNumber)) {
        layout->selectedPanel = panel;
    }
    // True means the layout is on screen, not that the number was found: an unknown number leaves
    // selectedPanel as it was.
    return true;
}

void LayoutSequences::startSequenceOnPanel(const std::string& layoutId, int panelNumber, const std::string& groupName)
{
    if (selectShownPanel(layoutId, panelNumber)) {
        startSequenceByName(groupName);
    }
}

void LayoutSequences::startSequenceOnPanelByIndex(const std::string& layoutId, int panelNumber, int index)
{
    if (selectShownPanel(layoutId, panelNumber)) {
        startSequenceByIndex(index);
    }
}

void LayoutSequences::startSequenceOnPanelByName(const std::string& groupName, const std::string& layoutId,
                                                 int panelNumber)
{
    // The group is looked up before any panel is selected, so an unknown name leaves the layout's
    // selectedPanel alone. startSequenceOnPanel works the other way round and selects first.
    const int index = sequences_.groupIndexByNameIgnoringCase(groupName);
    if (index >= 0) {
        startSequenceOnPanelByIndex(layoutId, panelNumber, index);
    }
}
