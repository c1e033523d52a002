// The I/O module tab of the devices page: a working copy of the recording server's network I/O modules,
// shown in a list and a detail view, validated while the operator types, and one add, update or delete
// command per module to the server (device kind 3). The server's next module list, handed to setList,
// replaces the copy.
//
//   SetupDevicesIODevicesCtrl modules(listView, detailView);   // views outlive the controller
//   modules.sendPacket = [&](TNVPacket* p) { server->SendPacket(p); };
//   modules.deviceLocationNotifier = [&](uint64_t server, int id, const std::string& location, bool) { ... };
//   modules.init();
//   modules.setList(server->ioDevices.get());   // under the server list's read lock
//
// An address must be a valid IPv4 address used by no other module. A new module whose add command was sent
// cannot be saved again until the server's next list arrives (it would be added twice). Audit lines go to
// the user level with the operator's name first: "AddIODevice" when an add command is sent,
// "DeleteIODevice" after a confirmed delete.
//
// UI thread only.
#pragma once

#include "client/setup/devices/setup_devices_list_ctrl.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vms_common::kova_core {
class AdamIOSettings;
class AdamIOSettingsList;
}  // namespace vms_common::kova_core

class SetupDevicesIODevicesCtrl
    : public SetupDevicesListCtrl<SetupDevicesIODevicesCtrl, vms_common::kova_core::AdamIOSettings,
                                  vms_common::kova_core::AdamIOSettingsList, IIODeviceDetailView> {
public:
    static constexpr int32_t kDeviceKind = 3;

    SetupDevicesIODevicesCtrl(IDeviceSetupListView& list, IIODeviceDetailView& detail);
    ~SetupDevicesIODevicesCtrl();

    // (server id, module id, location, false): told the location of a stored module when it is saved.
    std::function<void(uint64_t, int, const std::string&, bool)> deviceLocationNotifier;

    // Marks the address (valid, not used by another module) and sets the modified state from it.
    void validateDetail();

private:
    friend SetupDevicesListCtrl;

    void fillTypes();
    void readDetail(vms_common::kova_core::AdamIOSettings& module);
};
