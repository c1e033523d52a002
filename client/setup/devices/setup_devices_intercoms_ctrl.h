// The intercom tab of the devices page: a working copy of the recording server's intercom servers, shown
// in a list and a detail view, validated while the operator types, and one add, update or delete command
// per device to the server (device kind 2). The server stores the devices; its next intercom list,
// handed to setList, replaces the copy.
//
//   SetupDevicesIntercomsCtrl intercoms(listView, detailView);   // views outlive the controller
//   intercoms.sendPacket = [&](TNVPacket* p) { server->SendPacket(p); };
//   intercoms.onChanged = [&](bool modified) { bar.enableApply(modified); };
//   intercoms.init();
//   intercoms.setList(server->intercoms.get());   // under the server list's read lock
//
// An address must be a valid IPv4 address used by no other intercom, a port a whole decimal number from 0
// to 65535 and a block number two characters long; until all three hold the edit cannot be applied. A new
// device whose add command was sent cannot be saved again until the server's next list arrives (it would
// be added twice). Audit lines go to the user level with the operator's name first: "AddIntercomDevice"
// when an add command is sent, "DeleteIntercomDevice" after a confirmed delete.
//
// UI thread only.
#pragma once

#include "client/setup/devices/setup_devices_list_ctrl.h"

#include <cstdint>

namespace vms_common::kova_core {
class IntercomSettings;
class IntercomSettingsList;
}  // namespace vms_common::kova_core

class SetupDevicesIntercomsCtrl
    : public SetupDevicesListCtrl<SetupDevicesIntercomsCtrl, vms_common::kova_core::IntercomSettings,
                                  vms_common::kova_core::IntercomSettingsList, IIntercomDetailView> {
public:
    static constexpr int32_t kDeviceKind = 2;

    SetupDevicesIntercomsCtrl(IDeviceSetupListView& list, IIntercomDetailView& detail);
    ~SetupDevicesIntercomsCtrl();

    // Marks the port, the address and the block number and sets the modified state from them.
    void validateDetail();

private:
    friend SetupDevicesListCtrl;

    void fillTypes();
    void readDetail(vms_common::kova_core::IntercomSettings& record);
};
