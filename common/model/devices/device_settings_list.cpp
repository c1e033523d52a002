/*
 * Keeps pointers to device records in items_ and derives from it an index by device id, a filtered
 * view, display names and locations. Lookups by device id alone go through the index, while those
 * that also name a server walk the list, since devices of different servers may share an id. A
 * change of membership or order is followed by an update of the index. Sorting computes the keys
 * first, orders pairs of key and pointer, and writes the pointers back. The methods take no list
 * lock themselves: callers bracket them with the lock methods.
 */
#include "common/model/devices/device_settings_list.h"

#include <arpa/inet.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/camera_brands.h"

namespace vms_common::kova_core_client {

// Atomic because lists guarded by different locks, or by none, share it, so no list's lock could
// protect it.
std::atomic<bool> TDeviceSettingsList::sortAscending{true};

namespace {

// A dotted IPv4 address as an unsigned number in host order; 255.255.255.255 for any other text.
uint32_t addressKey(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return 0xFFFFFFFFu;
    }
    return ntohl(address.s_addr);
}

// Sorts the records by a key computed once per record (from the record and its index); the direction is read
// when the sort runs.
template <typename Key, typename MakeKey, typename Less>
void sortByKey(kova::TypedList<TDeviceSettings*>& items, MakeKey makeKey, Less less)
{
    // Keys are stored beside the pointers so that comparisons never go back to the records, whose
    // texts may be costly to read or convert.
    std::vector<std::pair<Key, TDeviceSettings*>> keyed;
    keyed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        keyed.emplace_back(makeKey(*items[i], i), items[i]);
    }
    // Read once for the whole sort: another thread may change the flag meanwhile, and a comparison
    // that switched direction halfway would break the consistent ordering std::sort requires.
    const bool ascending = TDeviceSettingsList::sortAscending.load();
    const auto before = [&](const auto& a, const auto& b) {
        // Descending order swaps the operands instead of negating the result. With negation two
        // equal keys would each come before the other, which is not a valid ordering for
        // std::sort.
        return ascending ? less(a.first, b.first) : less(b.first, a.first);
    };
    // A list sorted before and then appended to (a server's devices merged into the others') has a sorted
    // head: only the tail is sorted, and the two merged, instead of sorting every record again.
    const auto tail = std::is_sorted_until(keyed.begin(), keyed.end(), before);
    // Keys 1, 4, 9, 3, 7 ascending: the sorted head ends before 3, the tail becomes 3, 7, and the
    // merge gives 1, 3, 4, 7, 9. For an empty or already sorted list the tail is empty and both
    // calls change nothing.
    std::sort(tail, keyed.end(), before);
    std::inplace_merge(keyed.begin(), tail, keyed.end(), before);
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        items[i] = keyed[i].second;
    }
}

}  // namespace

// filtered_ is built non-owning whatever the argument says, because it points at records that
// items_ already holds; owning them in both would delete them twice.
TDeviceSettingsList::TDeviceSettingsList(bool owning, bool threadSafe)
    : lock_(threadSafe ? std::make_unique<kova::TReadWriteLock>() : nullptr), items_(owning), filtered_(false)
{
}

// Defined here, not in the header, because deleting the lock through unique_ptr needs the complete
// lock type, which the header only declares.
TDeviceSettingsList::~TDeviceSettingsList() = default;

// ---------------------------------------------------------------------------------------------------------
// Locking

void TDeviceSettingsList::lockShared()
{
    if (lock_) {
        lock_->lockRead();
    }
}

void TDeviceSettingsList::unlockShared()
{
    if (lock_) {
        lock_->unlockRead();
    }
}

void TDeviceSettingsList::lock()
{
    if (lock_) {
        lock_->lockWrite();
        // Counted after the lock is held, so the lock itself orders the change for readers who
        // hold it shared, and relaxed access is enough. A list without a lock stays at 0.
        writeCount_.fetch_add(1, std::memory_order_relaxed);
    }
}

void TDeviceSettingsList::unlock()
{
    if (lock_) {
        lock_->unlockWrite();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Contents

int32_t TDeviceSettingsList::count() const
{
    return static_cast<int32_t>(items_.size());
}

bool TDeviceSettingsList::isEmpty() const
{
    return items_.empty();
}

TDeviceSettings* TDeviceSettingsList::get(int32_t index) const
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)];
}

void TDeviceSettingsList::add(TDeviceSettings* record)
{
    items_.Add(record);
    // emplace keeps an existing entry, so with a repeated id the earlier record stays indexed,
    // which matches the first-match rule. The record must not be null, and it goes to the end: add
    // does not sort.
    byId_.emplace(record->id->getValue(), record);
    current_ = record;
}

void TDeviceSettingsList::remove(TDeviceSettings* record)
{
    const int32_t index = indexOfItem(record);
    if (index < 0) {
        return;
    }
    // The filtered list may point at the record; it is rebuilt by the next filtered operation.
    filtered_.Clear();
    // When the list owns, the record is gone after this call, so the id index is rebuilt at once
    // and no longer holds its pointer.
    items_.Delete(index);
    indexIds();
    if (items_.empty()) {
        current_ = nullptr;
    } else {
        // The index was taken before the deletion. Removing index 2 of three records leaves two,
        // so min(2, 1) selects the new last one; removing index 0 selects the record that moved
        // up. This happens even if another record was current.
        current_ = items_[static_cast<std::size_t>(std::min(index, count() - 1))];
    }
}

void TDeviceSettingsList::clear()
{
    filtered_.Clear();
    items_.Clear();
    byId_.clear();
    current_ = nullptr;
}

void TDeviceSettingsList::copyFrom(const TDeviceSettingsList& other)
{
    // Without this check clear() would empty the very list that is about to be copied.
    if (&other == this) {
        return;
    }
    // The id is kept rather than the pointer, because clear() may delete the current record.
    const int32_t rememberedId = currentId();
    clear();
    items_.reserve(other.items_.size());
    for (TDeviceSettings* record : other.items_) {
        kova::TReadLocker reader(*record->lock);
        // Added straight to items_, bypassing add(), so neither the index nor the current record
        // is updated per copy; the sort below rebuilds the index in one pass.
        items_.Add(new TDeviceSettings(*record));
    }
    // Must come before findById, which needs the rebuilt index. The mode is this list's own, but
    // the direction is the shared flag.
    sortBy(sortMode_);

    // A positive id selects its copy, or nothing if that device is gone. Id 0 selects the record
    // with the highest id: among 3, 12 and 7 it is 12. With no current record the id is -1, and
    // the selection stays empty after clear().
    if (rememberedId > 0) {
        current_ = findById(rememberedId);
    } else if (rememberedId == 0) {
        for (TDeviceSettings* record : items_) {
            if (current_ == nullptr || record->id->getValue() > current_->id->getValue()) {
                current_ = record;
            }
        }
    }
}

bool TDeviceSettingsList::equals(const TDeviceSettingsList& other) const
{
    // Equal counts also keep the index into the other list in range below. The comparison depends
    // on order: the same records sorted differently are not equal.
    if (count() != other.count()) {
        return false;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]->isEqual(*other.items_[i])) {
            return false;
        }
    }
    return true;
}

bool TDeviceSettingsList::equalsWithCurrent(const TDeviceSettingsList& other) const
{
    // Compares addresses, not contents. A deep copy has records of its own, so its current pointer
    // matches the source's only when both are null.
    return equals(other) && current_ == other.current_;
}

// ---------------------------------------------------------------------------------------------------------
// Lookups

TDeviceSettings* TDeviceSettingsList::find(uint64_t serverId, int32_t deviceId) const
{
    const int32_t index = indexOf(serverId, deviceId);
    return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)];
}

int32_t TDeviceSettingsList::indexOf(uint64_t serverId, int32_t deviceId) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Both parts are compared because a merged list may hold the same device id from several
        // servers; byId_ is keyed by device id alone and cannot tell them apart.
        if (items_[i]->serverId == serverId && items_[i]->id->getValue() == deviceId) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void TDeviceSettingsList::indexIds()
{
    byId_.clear();
    byId_.reserve(items_.size());
    for (TDeviceSettings* record : items_) {
        // For a repeated id the first record in list order stays, so the index gives the same
        // answer as a walk from the start.
        byId_.emplace(record->id->getValue(), record);
    }
}

TDeviceSettings* TDeviceSettingsList::findById(int32_t deviceId) const
{
    const auto indexed = byId_.find(deviceId);
    // The entry is checked against the record's present id. If a record indexed under 5 was
    // changed to 9, a search for 5 rejects the entry and a search for 9 finds none; both fall
    // through to the walk. An unknown id therefore also costs a full walk.
    if (indexed != byId_.end() && indexed->second->id->getValue() == deviceId) {
        return indexed->second;
    }
    for (TDeviceSettings* record : items_) {
        if (record->id->getValue() == deviceId) {
            return record;
        }
    }
    return nullptr;
}

TDeviceSettings* TDeviceSettingsList::findByUid(const std::string& uid) const
{
    for (TDeviceSettings* record : items_) {
        if (record->CameraUid->getText() == uid) {
            return record;
        }
    }
    return nullptr;
}

TDeviceSettings* TDeviceSettingsList::findByName(const std::string& displayName) const
{
    for (TDeviceSettings* record : items_) {
        if (record->getDisplayName() == displayName) {
            return record;
        }
    }
    return nullptr;
}

TDeviceSettings* TDeviceSettingsList::findByAddress(const std::string& address) const
{
    for (TDeviceSettings* record : items_) {
        if (record->CameraAddress->getText() == address) {
            return record;
        }
    }
    return nullptr;
}

std::string TDeviceSettingsList::getName(uint64_t serverId, int32_t deviceId) const
{
    for (TDeviceSettings* record : items_) {
        if (record->serverId == serverId && record->id->getValue() == deviceId) {
            std::string name = record->getDisplayName();
            if (!name.empty()) {
                return name;
            }
        }
    }
    return std::string();
}

std::string TDeviceSettingsList::displayNameOf(uint64_t serverId, int32_t deviceId) const
{
    const TDeviceSettings* record = find(serverId, deviceId);
    return record == nullptr ? std::string() : record->getDisplayName();
}

int32_t TDeviceSettingsList::indexOfItem(const TDeviceSettings* record) const
{
    // Compares pointers without reading the record, so an equal copy from another list is not
    // found.
    const auto found = std::find(items_.begin(), items_.end(), record);
    return found == items_.end() ? -1 : static_cast<int32_t>(found - items_.begin());
}

// ---------------------------------------------------------------------------------------------------------
// Current item

int32_t TDeviceSettingsList::currentId() const
{
    // -1 for no current record must stay distinct from id 0, because copyFrom treats the two
    // differently.
    return current_ ? current_->id->getValue() : -1;
}

uint64_t TDeviceSettingsList::currentServerId() const
{
    return current_ ? current_->serverId : 0;
}

std::string TDeviceSettingsList::currentUid() const
{
    return current_ ? current_->CameraUid->getText() : std::string();
}

int32_t TDeviceSettingsList::currentIndex() const
{
    return current_ == nullptr ? -1 : indexOfItem(current_);
}

void TDeviceSettingsList::setCurrentIndex(int32_t index)
{
    // An index outside the list clears the selection, since get() returns null for it.
    current_ = get(index);
}

// ---------------------------------------------------------------------------------------------------------
// Derived lists

const kova::StringList& TDeviceSettingsList::getNames()
{
    // names_ is shared with getFilteredNames, so a later call of either replaces the text behind a
    // reference returned earlier.
    names_.lines.clear();
    for (TDeviceSettings* record : items_) {
        names_.lines.push_back(record->getDisplayName());
    }
    return names_;
}

const kova::StringList& TDeviceSettingsList::getLocations()
{
    rebuildLocations();
    return locations_;
}

const kova::StringList& TDeviceSettingsList::getFilteredNames(int32_t locationIndex, int32_t brandId)
{
    buildFilteredNames(locationIndex, brandId);
    return names_;
}

kova::TypedList<TDeviceSettings*>& TDeviceSettingsList::filteredList(int32_t locationIndex, int32_t brandId)
{
    applyFilter(locationIndex, brandId);
    return filtered_;
}

TDeviceSettings* TDeviceSettingsList::filteredItem(int32_t index, int32_t locationIndex, int32_t brandId)
{
    applyFilter(locationIndex, brandId);
    if (index < 0 || index >= static_cast<int32_t>(filtered_.size())) {
        return nullptr;
    }
    return filtered_[static_cast<std::size_t>(index)];
}

int32_t TDeviceSettingsList::filteredIndexOf(const TDeviceSettings* record, int32_t locationIndex, int32_t brandId)
{
    applyFilter(locationIndex, brandId);
    const auto found = std::find(filtered_.begin(), filtered_.end(), record);
    return found == filtered_.end() ? -1 : static_cast<int32_t>(found - filtered_.begin());
}

int32_t TDeviceSettingsList::mapFilteredIndex(int32_t index, int32_t firstLocationIndex, int32_t secondLocationIndex,
                                              int32_t brandId)
{
    // The pointer stays valid while filtered_ is rebuilt for the second location, because the
    // record itself belongs to items_. If the record at index 1 under one location is sixth in the
    // whole list, mapping to location 0 with brand 0 gives 5.
    const TDeviceSettings* record = filteredItem(index, firstLocationIndex, brandId);
    if (record == nullptr) {
        // Leaves filtered_ built for the second location, just as the successful path does.
        applyFilter(secondLocationIndex, brandId);
        return -1;
    }
    return filteredIndexOf(record, secondLocationIndex, brandId);
}

void TDeviceSettingsList::rebuildLocations()
{
    locations_.lines.clear();
    for (TDeviceSettings* record : items_) {
        const std::string& location = record->LocationName->getText();
        if (!location.empty() && locations_.indexOf(location) < 0) {
            locations_.lines.push_back(location);
        }
    }
    locations_.sort();
    // Inserted after sorting so that it stays at index 0, the index the filters take to mean any
    // location; real locations start at 1.
    locations_.insert(0, "All locations");
}

std::string TDeviceSettingsList::filterLocation(int32_t locationIndex) const
{
    if (locationIndex < 0 || locationIndex >= static_cast<int32_t>(locations_.lines.size())) {
        // With this empty text passesFilter keeps just the records that have no location. Index 0
        // yields the heading text, which is then ignored.
        return std::string();
    }
    return locations_.lines[static_cast<std::size_t>(locationIndex)];
}

bool TDeviceSettingsList::passesFilter(const TDeviceSettings& record, const std::string& location, bool anyLocation,
                                       int32_t brandId) const
{
    if (!anyLocation && record.LocationName->getText() != location) {
        return false;
    }
    // Brand 0 accepts any brand, and the camera type is not looked up for it.
    return brandId == 0 || vms_common::kova_core::getCameraBrandId(record.CameraType->getText()) == brandId;
}

void TDeviceSettingsList::applyFilter(int32_t locationIndex, int32_t brandId)
{
    // Comes first because the location index refers to positions in locations_, which must reflect
    // the present records. A new location may shift what a remembered index means.
    rebuildLocations();
    const std::string location = filterLocation(locationIndex);
    filtered_.Clear();
    for (TDeviceSettings* record : items_) {
        if (passesFilter(*record, location, locationIndex == 0, brandId)) {
            filtered_.Add(record);
        }
    }
}

void TDeviceSettingsList::buildFilteredNames(int32_t locationIndex, int32_t brandId)
{
    // Follows the same steps as applyFilter but collects names, leaving filtered_ untouched.
    rebuildLocations();
    const std::string location = filterLocation(locationIndex);
    names_.lines.clear();
    for (TDeviceSettings* record : items_) {
        if (passesFilter(*record, location, locationIndex == 0, brandId)) {
            names_.lines.push_back(record->getDisplayName());
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Sorting

void TDeviceSettingsList::sortBy(SortMode mode, std::vector<std::string> lastNames)
{
    switch (mode) {
    case sortByNameMode: {
        // The given names belong to the last records; the others are read.
        const std::size_t firstNamed =
            lastNames.size() <= items_.size() ? items_.size() - lastNames.size() : items_.size();
        // With ten records and three names, firstNamed is 7 and record 7 takes name 0. With more
        // names than records it equals the record count, so every name is read and the subtraction
        // cannot wrap below zero.
        sortByKey<std::string>(
            items_,
            [&](const TDeviceSettings& r, std::size_t i) {
                // Moving the name out is fine because sortByKey asks for the key of each index
                // once.
                return i >= firstNamed ? std::move(lastNames[i - firstNamed]) : r.getDisplayName();
            },
            [](const std::string& a, const std::string& b) { return kova::naturalLess(a, b); });
        break;
    }
    case sortByAddressMode:
        sortByKey<uint32_t>(
            items_, [](const TDeviceSettings& r, std::size_t) { return addressKey(r.CameraAddress->getText()); },
            std::less<uint32_t>());
        break;
    case sortByTypeMode:
        // Lower-cased keys make types that differ only in letter case, such as "Dome" and "dome",
        // compare equal.
        sortByKey<std::string>(
            items_, [](const TDeviceSettings& r, std::size_t) { return kova::lowerCase(r.CameraType->getText()); },
            std::less<std::string>());
        break;
    case sortByIdMode:
        sortByKey<int32_t>(
            items_, [](const TDeviceSettings& r, std::size_t) { return r.id->getValue(); }, std::less<int32_t>());
        break;
    }
    // The order decides which record is first for a repeated id, so the index is made again.
    // current_ is a pointer and still names the same record; only its index may change.
    indexIds();
}

void TDeviceSettingsList::sortByName(bool ascending)
{
    // The mode is stored for later copyFrom calls, and the direction is stored before sorting
    // because sortByKey reads it from the flag.
    sortMode_ = sortByNameMode;
    sortAscending.store(ascending);
    sortBy(sortMode_);
}

void TDeviceSettingsList::sortByName(bool ascending, std::vector<std::string> lastNames)
{
    sortMode_ = sortByNameMode;
    sortAscending.store(ascending);
    // The names must match the tail as it stands before this sort; afterwards the positions no
    // longer correspond.
    sortBy(sortMode_, std::move(lastNames));
}

void TDeviceSettingsList::sortByAddress(bool ascending)
{
    sortMode_ = sortByAddressMode;
    sortAscending.store(ascending);
    sortBy(sortMode_);
}

void TDeviceSettingsList::sortByType(bool ascending)
{
    sortMode_ = sortByTypeMode;
    sortAscending.store(ascending);
    sortBy(sortMode_);
}

void TDeviceSettingsList::sortById(bool ascending)
{
    sortMode_ = sortByIdMode;
    sortAscending.store(ascending);
    sortBy(sortMode_);
}

void TDeviceSettingsList::sort(const std::function<bool(const TDeviceSettings*, const TDeviceSettings*)>& less)
{
    // The comparison must be a strict ordering, returning false for equal records. This order is
    // not remembered: the next copyFrom sorts by the stored mode again.
    std::sort(items_.begin(), items_.end(), less);
    indexIds();
}

}  // namespace vms_common::kova_core_client
