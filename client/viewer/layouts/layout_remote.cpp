#include "client/viewer/layouts/layout_remote.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_monitor.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"

namespace {

// A screen of another client, reached over the monitor's NVPacket link.
constexpr int32_t kRemoteClientMonitor = 2;

}  // namespace

void sendActionToRemoteMonitor(ILayoutMonitor* monitor, const vms_common::kova_core::TAction& action)
{
    if (monitor == nullptr || monitor->kind() != kRemoteClientMonitor) {
        return;
    }
    // The receiver runs it as one complete step of its own.
    vms_common::kova_core::TAction copy(action);
    copy.setSequenceId(0);
    copy.endOfSequence = true;
    vms_common::network::TNVPacket packet(0);
    copy.writeTo(packet);
    monitor->send(packet);
}

void selectPanelOnRemoteMonitor(ILayoutMonitor* monitor, int panelIndex)
{
    if (monitor == nullptr || panelIndex < 0) {
        return;
    }
    TLayout* layout = monitor->layout();
    if (layout == nullptr || layout->panels.Count() == 0) {
        return;
    }
    const TfoViewerPanel* panel = layout->getPanel(panelIndex % layout->panels.Count());
    if (panel == nullptr) {
        return;
    }
    vms_common::kova_core::TAction action("SelectPanel", false);
    action.setString("parameter", panel->name);
    sendActionToRemoteMonitor(monitor, action);
}

void selectDeviceOnRemoteMonitor(ILayoutMonitor* monitor, int deviceIndex,
                                 const vms_common::kova_core_client::TDeviceSettingsList& devices)
{
    const vms_common::kova_core::TDeviceSettings* device = devices.get(deviceIndex);
    if (device == nullptr) {
        return;
    }
    vms_common::kova_core::TAction action("SelectDevice", false);
    {
        kova::TReadLocker reader(*device->lock);
        action.setDeviceId(device->id->getValue());
    }
    action.setServerId(device->serverId);
    sendActionToRemoteMonitor(monitor, action);
}
