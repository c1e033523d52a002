// The process-wide status table: one list per category, each mapping identifier texts to a Status whose
// observers are called back whenever a value is stored. UI thread only (checked in debug builds):
// producers on other threads post their Status to the UI thread, whose handler calls set().
//
//   auto token = StatusList::get(status::kDeviceStatusType)
//                    .subscribe(status::kDeviceStatusType, deviceId, this, [this](const Status* s) { ... });
//   ...                         // the callback runs now, and on each set() of deviceId
//   token.reset();              // the last copy of the token removes the callback
//
// Views derive from StatusObserver, which keeps one token per identifier.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/link_records/status/server_status.h"

namespace pugi {
class xml_document;
}

namespace vms_common::kova_core_client::status {

class StatusList {
public:
    StatusList();
    ~StatusList();
    StatusList(const StatusList&) = delete;
    StatusList& operator=(const StatusList&) = delete;

    // The list of the category, created empty on first use and kept until the process ends.
    static StatusList& get(const ConfigType& type);

    // Stores uniqueId, value and type under uniqueId and calls every callback of that entry, also when
    // the value did not change. Nothing happens when the identifier or the value is empty.
    void set(const Status& status);
    void set(const std::string& uniqueId, const std::string& value, const ConfigType& type);

    // The entry of the identifier, created empty when missing; never null. Entries are never removed,
    // so the pointer stays valid as long as the list.
    Status* find(const std::string& uniqueId);
    // A copy of the stored value; empty when none was stored (the entry is created).
    std::string value(const std::string& uniqueId);

    // Stores the callback under key (replacing one stored under the same key), stores the category's
    // default value ("ConnectionLost" for devices, "BayOccupied" for bays, "ServerConnectionLost" for
    // servers) when the entry has none yet, then calls the callback once with the entry. Releasing the
    // last copy of the returned token removes the callback; a token released after the list is gone
    // does nothing. A callback must not subscribe to or unsubscribe from the entry being announced.
    std::shared_ptr<void> subscribe(const ConfigType& type, const std::string& uniqueId, const void* key,
                                    StatusCallback callback);
    // Removes the callback stored under key from the identifier's entry; nothing when there is none.
    void unsubscribe(const std::string& uniqueId, const void* key);

private:
    // Hashed: a status document stores thousands of identifiers at once. Its nodes stay where they are when
    // it grows, so entry pointers stay valid.
    std::unordered_map<std::string, Status> entries_;
    // Tokens hold a weak reference to this, so that they can tell whether the list still exists.
    std::shared_ptr<StatusList*> self_;
};

// Base of views that follow status values. Each identifier has at most one subscription, whatever its
// category; destroying the observer releases all of them.
class StatusObserver {
public:
    StatusObserver(const StatusObserver&) = delete;
    StatusObserver& operator=(const StatusObserver&) = delete;

    virtual void onStatusChanged(const Status* status) = 0;

    // Subscribes this observer to the identifier in the list of the category, replacing its earlier
    // subscription to that identifier; onStatusChanged runs once during this call.
    void subscribe(const ConfigType& type, const std::string& uniqueId);
    // Drops the subscription to the identifier; nothing when there is none.
    void unsubscribe(const std::string& uniqueId);
    void unsubscribeAll();

protected:
    StatusObserver() = default;
    // Not virtual: observers are never deleted through this base.
    ~StatusObserver() = default;

    std::map<std::string, std::shared_ptr<void>> subscriptions;
};

// Reads a recording server's device status document ("status" / "device" / "uniqueid", "status" /
// "name", "reference", "value") into the lists: items with a reference set the parking bay state
// ("BayOccupied" when the value is 1000, else "BayOk"), the others the device state named by "name".
void updateFromStatusDocument(const pugi::xml_document& document);

// The values updateFromStatusDocument stores, in the order it stores them, without storing them. Reads
// only the document, so it may run on any thread.
std::vector<Status> readStatusDocument(const pugi::xml_document& document);

// Stores each value in the list of its category, in order. UI thread.
void storeStatuses(const std::vector<Status>& values);

}  // namespace vms_common::kova_core_client::status
