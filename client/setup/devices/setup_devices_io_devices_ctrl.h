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

#include "client/setup/devices/devices_setup_views.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core {
class AdamIOSettings;
class AdamIOSettingsList;
}  // namespace vms_common::kova_core

class SetupDevicesIODevicesCtrl {
public:
    static constexpr int32_t kDeviceKind = 3;
    static constexpr const char* kDeleteQuestion = "Are you sure you want to delete this device?";
    static constexpr const char* kSaveQuestion = "Settings have changed, save these settings?";

    SetupDevicesIODevicesCtrl(IDeviceSetupListView& list, IIODeviceDetailView& detail);
    ~SetupDevicesIODevicesCtrl();
    SetupDevicesIODevicesCtrl(const SetupDevicesIODevicesCtrl&) = delete;
    SetupDevicesIODevicesCtrl& operator=(const SetupDevicesIODevicesCtrl&) = delete;

    std::function<void(bool)> onChanged;
    std::function<void(vms_common::network::TNVPacket*)> sendPacket;
    // (server id, module id, location, false): told the location of a stored module when it is saved.
    std::function<void(uint64_t, int, const std::string&, bool)> deviceLocationNotifier;

    void init();
    void show(bool visible);
    bool isActive() const { return active_; }
    bool isModified() const { return modified_; }
    void setList(const vms_common::kova_core::AdamIOSettingsList* list);
    void filter(const std::string& text);
    void sort(int key);
    void addDevice();
    void copyDevice();
    void deleteDevice();
    bool save();
    int askSave();
    void onListSelection();
    void validateDetail();
    void setModified(bool modified);
    // Drops the edits: the detail view shows the stored record again and nothing is modified.
    void discardChanges();

    const vms_common::kova_core::AdamIOSettingsList& list() const { return *modules_; }

private:
    void notify(int code);

    IDeviceSetupListView& listView_;
    IIODeviceDetailView& detailView_;
    std::unique_ptr<vms_common::kova_core::AdamIOSettingsList> modules_;
    // New records whose add command went out; saving one again waits for the server's list.
    std::set<const vms_common::kova_core::AdamIOSettings*> addSent_;
    bool active_ = false;
    bool modified_ = false;
};
