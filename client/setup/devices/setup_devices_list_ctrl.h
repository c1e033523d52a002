// What the intercom tab and the I/O module tab of the devices page share: a working copy of one kind of the
// recording server's devices, shown in a list and a detail view, and one add, update or delete command per
// device to the server. The server stores the devices; its next list, handed to setList, replaces the copy.
// A new device whose add command was sent cannot be saved again until that list arrives (it would be added
// twice).
//
// A tab derives from it with itself as Derived, hands it the kind's description (DeviceSetupKind: the device
// kind, the names for the log, and what is done with a record alone) and supplies what uses its views: the
// type choice (fillTypes), the detail view's fields (readDetail) and the validation of the detail view
// (validateDetail, which ends in setModified).
//
//   class SetupDevicesIntercomsCtrl
//       : public SetupDevicesListCtrl<SetupDevicesIntercomsCtrl, IntercomSettings, IntercomSettingsList,
//                                     IIntercomDetailView> { ... };
//
// The members are defined in details/device_setup_list_ctrl_impl.h and instantiated by each tab's .cpp.
// UI thread only.
#pragma once

#include "client/setup/devices/devices_setup_views.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}

// One kind of device list: how its commands and log lines name it, and what is done with a record alone.
template <class Record>
struct DeviceSetupKind {
    // The device kind field of the add, update and delete commands.
    int32_t deviceKind = 0;
    // The controller's name and a record's noun in the log lines.
    const char* ctrlName = "";
    const char* recordNoun = "";
    // The name, the address and the type: what the filter searches.
    std::array<std::string, 3> (*shownFields)(const Record& record) = nullptr;
    // A new record with the kind's defaults; the list takes it.
    Record* (*newRecord)() = nullptr;
    // A copy made of a stored record, before it is listed as new.
    void (*prepareCopy)(Record& copy) = nullptr;
    // The number the commands carry.
    int32_t (*recordId)(const Record& record) = nullptr;
    std::string (*recordName)(const Record& record) = nullptr;
    // The audit lines of a sent add command and of a confirmed delete (of the device with that number).
    void (*auditAdd)(const Record& record) = nullptr;
    void (*auditDelete)(int32_t id) = nullptr;
};

template <class Derived, class Record, class RecordList, class DetailView>
class SetupDevicesListCtrl {
public:
    static constexpr const char* kDeleteQuestion = "Are you sure you want to delete this device?";
    static constexpr const char* kSaveQuestion = "Settings have changed, save these settings?";

    SetupDevicesListCtrl(const SetupDevicesListCtrl&) = delete;
    SetupDevicesListCtrl& operator=(const SetupDevicesListCtrl&) = delete;

    // Told the new modified value each time it is set or cleared.
    std::function<void(bool)> onChanged;
    // Told whenever refusal() changes.
    std::function<void(const QString& reason)> onRefusalChanged;
    // Sends a finished packet to the current server; the packet stays the caller's.
    std::function<void(vms_common::network::TNVPacket*)> sendPacket;

    // Binds the views' callbacks, fills the type choice and hides both views.
    void init();
    // Shows (registers and refreshes the views) or hides the tab.
    void show(bool visible);
    bool isActive() const { return active_; }
    bool isModified() const { return modified_; }
    // Replaces the copy by the given list's records (null empties it); the caller holds that list's lock.
    void setList(const RecordList* list);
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
    void setModified(bool modified);
    // Drops the edits: the detail view shows the stored record again and nothing is modified.
    void discardChanges();

    // The working copy, as the views see it.
    const RecordList& list() const { return *records_; }
    // The reason of the first field the operator edited that refuses its input (each field shows its own
    // under it); empty when every field takes its input.
    const QString& refusal() const { return refusal_; }

protected:
    // The views outlive the controller.
    SetupDevicesListCtrl(const DeviceSetupKind<Record>& kind, IDeviceSetupListView& list, DetailView& detail);
    ~SetupDevicesListCtrl();

    void notify(int code);
    // A new current record whose add command went out waits for the server's list.
    bool currentWaiting() const;
    // Shows each field's reason under it (in the order given) and makes the first the tab's refusal while
    // the operator has edited the form; true when no field refuses.
    bool showReasons(const std::vector<std::pair<DeviceField, QString>>& reasons);
    // The name rule of the kind's forms: required, at most 256 characters, and no other record's (blanks
    // around it and the letters' case aside).
    QString nameReason(const std::string& name) const;

    const DeviceSetupKind<Record> kind_;
    IDeviceSetupListView& listView_;
    DetailView& detailView_;
    std::unique_ptr<RecordList> records_;
    // New records whose add command went out; saving one again waits for the server's list.
    std::set<const Record*> addSent_;
    bool active_ = false;
    bool modified_ = false;
    QString refusal_;

private:
    Derived& derived() { return static_cast<Derived&>(*this); }
};
