// The client's list of device records: one per connected recording server, one merged list of all
// servers' devices, and lists of the screens (copies, or views onto another list's records).
//
// The list offers lookups, a current item, locations and a filter by location and brand, four sorts and a
// deep copy. A list built thread-safe holds a reader/writer lock that its USERS take around the list
// operations they call; no operation of the list takes it:
//
//   devices.lockShared();
//   auto* camera = devices.find(serverId, 7);   // ...read under the shared lock...
//   devices.unlockShared();
//
//   devices.lock();                             // the recording-server link applies a new device list
//   if (!devices.equals(incoming)) devices.copyFrom(incoming);
//   devices.unlock();
//
// The derived lists (getNames, getLocations, the filtered operations) are rebuilt inside the list object
// on every call, so two threads must not call them at the same time even under the shared lock.
//
// The sort direction is one process-wide flag, set by the last sort of any list and read by every sort
// (copyFrom re-sorts with it); it may be read and written from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"
#include "common/model/devices/device_settings.h"

namespace kova {
class TReadWriteLock;
}

namespace vms_common::kova_core_client {

using vms_common::kova_core::TDeviceSettings;

class TDeviceSettingsList : public GenericModel {
public:
    // The last sort applied by one of the four sort operations.
    enum SortMode : int32_t { sortByNameMode = 0, sortByAddressMode = 1, sortByTypeMode = 2, sortByIdMode = 3 };

    // Direction of the last sort made by any list; true (ascending) at program start.
    static std::atomic<bool> sortAscending;

    // An owning list deletes its records when they leave it; a thread-safe list has a lock.
    TDeviceSettingsList(bool owning, bool threadSafe);
    TDeviceSettingsList(const TDeviceSettingsList&) = delete;
    TDeviceSettingsList& operator=(const TDeviceSettingsList&) = delete;
    ~TDeviceSettingsList() override;

    // ---- Locking (each does nothing without a lock)
    void lockShared();
    void unlockShared();
    void lock();
    void unlock();
    // Whether the list was built with a lock (the lock operations above do nothing otherwise).
    bool isThreadSafe() const { return lock_ != nullptr; }
    // How many times the exclusive lock was taken: a writer changes the list or its records only under
    // it, so a record copied under the same count is still equal to its original. Read it under a lock.
    uint64_t writeCount() const { return writeCount_.load(std::memory_order_relaxed); }

    // ---- Contents
    int32_t count() const;
    bool isEmpty() const;
    // Null for an index outside the list.
    TDeviceSettings* get(int32_t index) const;
    // Appends the record (owned when the list owns) and makes it current.
    void add(TDeviceSettings* record);
    // Takes the record out (deleting it when owning); the record now at its place, or the new last one,
    // becomes current. A record that is not in the list is ignored.
    void remove(TDeviceSettings* record);
    void clear();
    // Replaces the records by copies of the other list's records (each copied under its own shared lock),
    // sorts them by this list's sort mode and selects again the record with the remembered current id.
    // The other list's lock is not taken: the caller holds what it needs.
    void copyFrom(const TDeviceSettingsList& other);
    // Same count and every record equal (isEqual) to the other's record at the same index.
    bool equals(const TDeviceSettingsList& other) const;
    // equals, and both current pointers are the same pointer.
    bool equalsWithCurrent(const TDeviceSettingsList& other) const;

    // ---- Lookups (first match in list order; null, -1 or empty when none)
    TDeviceSettings* find(uint64_t serverId, int32_t deviceId) const;
    int32_t indexOf(uint64_t serverId, int32_t deviceId) const;
    // Found through an index of the ids the records had when the list last changed (a record whose id was
    // changed in place since is found by a walk through the list), so a site's thousands of devices each
    // looked up once cost one pass, not one pass each.
    TDeviceSettings* findById(int32_t deviceId) const;
    TDeviceSettings* findByUid(const std::string& uid) const;
    TDeviceSettings* findByName(const std::string& displayName) const;
    TDeviceSettings* findByAddress(const std::string& address) const;
    // Display name of the first record of that server and id whose display name is not empty.
    std::string getName(uint64_t serverId, int32_t deviceId) const;
    // Display name of the first record of that server and id, even when it is empty; empty when none.
    std::string displayNameOf(uint64_t serverId, int32_t deviceId) const;
    int32_t indexOfItem(const TDeviceSettings* record) const;

    // ---- Current item
    int32_t currentId() const;
    uint64_t currentServerId() const;
    std::string currentUid() const;
    int32_t currentIndex() const;
    void setCurrentIndex(int32_t index);
    TDeviceSettings* current() const { return current_; }

    // ---- Derived lists
    // Display names of all records, in list order.
    const kova::StringList& getNames();
    // "All locations", then the distinct non-empty locations in ascending byte order.
    const kova::StringList& getLocations();
    // Display names of the records that pass the filter.
    const kova::StringList& getFilteredNames(int32_t locationIndex, int32_t brandId);
    // The records that pass the filter (not owned; valid until the next filtered operation).
    kova::TypedList<TDeviceSettings*>& filteredList(int32_t locationIndex, int32_t brandId);
    TDeviceSettings* filteredItem(int32_t index, int32_t locationIndex, int32_t brandId);
    int32_t filteredIndexOf(const TDeviceSettings* record, int32_t locationIndex, int32_t brandId);
    // The index, under the second location, of the record found at the index under the first location.
    int32_t mapFilteredIndex(int32_t index, int32_t firstLocationIndex, int32_t secondLocationIndex, int32_t brandId);

    // ---- Sorting (unstable: records with equal keys end in no defined order)
    void sortByName(bool ascending);
    // sortByName, given the display names of the last records of the list (as many as there are names, in
    // list order) instead of reading them again; more names than records are not used.
    void sortByName(bool ascending, std::vector<std::string> lastNames);
    void sortByAddress(bool ascending);
    void sortByType(bool ascending);
    void sortById(bool ascending);
    // Sorts with the caller's comparison; sort mode and direction stay.
    void sort(const std::function<bool(const TDeviceSettings*, const TDeviceSettings*)>& less);
    SortMode sortMode() const { return sortMode_; }

private:
    // The last records' keys may be given for a sort by name (sortByName's lastNames).
    void sortBy(SortMode mode, std::vector<std::string> lastNames = {});
    void rebuildLocations();
    bool passesFilter(const TDeviceSettings& record, const std::string& location, bool anyLocation,
                      int32_t brandId) const;
    void applyFilter(int32_t locationIndex, int32_t brandId);
    void buildFilteredNames(int32_t locationIndex, int32_t brandId);
    // The location text for the index, and whether the index means all locations.
    std::string filterLocation(int32_t locationIndex) const;
    // Every change of the records' order or membership makes the id index again; it is only read otherwise,
    // so readers under the shared lock never write it.
    void indexIds();

    std::unique_ptr<kova::TReadWriteLock> lock_;
    std::atomic<uint64_t> writeCount_{0};
    kova::TypedList<TDeviceSettings*> items_;
    kova::TypedList<TDeviceSettings*> filtered_;
    kova::StringList names_;
    kova::StringList locations_;
    TDeviceSettings* current_ = nullptr;
    SortMode sortMode_ = sortByNameMode;
    // The first record in list order of each id, as the ids stood at the last change of the list.
    std::unordered_map<int32_t, TDeviceSettings*> byId_;
};

}  // namespace vms_common::kova_core_client
