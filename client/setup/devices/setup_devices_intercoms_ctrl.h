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

#include "client/setup/devices/devices_setup_views.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core {
class IntercomSettings;
class IntercomSettingsList;
}  // namespace vms_common::kova_core

class SetupDevicesIntercomsCtrl {
public:
    static constexpr int32_t kDeviceKind = 2;
    static constexpr const char* kDeleteQuestion = "Are you sure you want to delete this device?";
    static constexpr const char* kSaveQuestion = "Settings have changed, save these settings?";

    SetupDevicesIntercomsCtrl(IDeviceSetupListView& list, IIntercomDetailView& detail);
    ~SetupDevicesIntercomsCtrl();
    SetupDevicesIntercomsCtrl(const SetupDevicesIntercomsCtrl&) = delete;
    SetupDevicesIntercomsCtrl& operator=(const SetupDevicesIntercomsCtrl&) = delete;

    // Told the new modified value each time it is set or cleared.
    std::function<void(bool)> onChanged;
    // Sends a finished packet to the current server; the packet stays the caller's.
    std::function<void(vms_common::network::TNVPacket*)> sendPacket;

    // Binds the views' callbacks, fills the type choice and hides both views.
    void init();
    // Shows (registers and refreshes the views) or hides the tab.
    void show(bool visible);
    bool isActive() const { return active_; }
    bool isModified() const { return modified_; }
    // Replaces the copy by the given list's records (null empties it); the caller holds that list's lock.
    void setList(const vms_common::kova_core::IntercomSettingsList* list);
    // Hides the records whose name, address and type (lower-cased) all lack the lower-case text.
    void filter(const std::string& text);
    // 0 name, 1 address (numeric), 2 type; 3 changes nothing.
    void sort(int key);
    void addDevice();
    void copyDevice();
    void deleteDevice();
    // Sends the current record with the detail view's fields; false when nothing was sent.
    bool save();
    // -1 without changes; otherwise the answer to the save question (saved on Yes).
    int askSave();
    void onListSelection();
    void validateDetail();
    void setModified(bool modified);
    // Drops the edits: the detail view shows the stored record again and nothing is modified.
    void discardChanges();

    // The working copy, as the views see it.
    const vms_common::kova_core::IntercomSettingsList& list() const { return *intercoms_; }

private:
    void notify(int code);
    void audit(const char* format, const std::string& id) const;

    IDeviceSetupListView& listView_;
    IIntercomDetailView& detailView_;
    std::unique_ptr<vms_common::kova_core::IntercomSettingsList> intercoms_;
    // New records whose add command went out; saving one again waits for the server's list.
    std::set<const vms_common::kova_core::IntercomSettings*> addSent_;
    bool active_ = false;
    bool modified_ = false;
};
