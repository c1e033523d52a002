// Operator commands and macro actions for a monitor of another client (kind 2) go to that client as a
// single, complete action over the monitor's link. Every other monitor gets nothing.
//
//   selectPanelOnRemoteMonitor(monitor, 7);   // with 3 panels: "SelectPanel" naming the second one
#pragma once

class ILayoutMonitor;

namespace vms_common::kova_core {
class TAction;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

// A copy of the action with sequence id 0 and the end-of-sequence flag; the caller's action is unchanged.
void sendActionToRemoteMonitor(ILayoutMonitor* monitor, const vms_common::kova_core::TAction& action);
// "SelectPanel" with "parameter" = the name of the panel at index modulo the panel count.
void selectPanelOnRemoteMonitor(ILayoutMonitor* monitor, int panelIndex);
// "SelectDevice" with the server and device id of the list's device at the index.
void selectDeviceOnRemoteMonitor(ILayoutMonitor* monitor, int deviceIndex,
                                 const vms_common::kova_core_client::TDeviceSettingsList& devices);
