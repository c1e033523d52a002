// Steps shared by the I/O module and intercom lists: the current item after a removal, and the three
// sorts (name, address, type) with the class-wide direction.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/functions/model_functions.h"

namespace vms_common::kova_core::settings_list {

// Erases item from the list (deleting it when the list owns it) and gives the new current item: the one
// that followed the erased one, else the last one, else null. An item not in the list changes nothing.
template <typename T>
void removeAndMoveCurrent(kova::TypedList<T*>& items, T*& current, T* item)
{
    const int index = items.IndexOf(item);
    if (index < 0) {
        return;
    }
    items.Delete(index);
    if (items.empty()) {
        current = nullptr;
    } else if (index < items.Count()) {
        current = items[static_cast<size_t>(index)];
    } else {
        current = items.back();
    }
}

// The item at the index, or null for an index outside the list.
template <typename T>
T* itemAt(const kova::TypedList<T*>& items, int32_t index)
{
    return (index >= 0 && index < items.Count()) ? items[static_cast<size_t>(index)] : nullptr;
}

// True when an item other than current has exactly this address.
template <typename T, typename Address>
bool addressUsedByOther(const kova::TypedList<T*>& items, const T* current, const std::string& address,
                        Address addressOf)
{
    for (const T* item : items) {
        if (item != current && addressOf(item) == address) {
            return true;
        }
    }
    return false;
}

// Holding otherLock shared (when there is one): the same count and equal items (T::equals) in order.
template <typename T>
bool sameItems(const kova::TypedList<T*>& items, const kova::TypedList<T*>& otherItems, kova::TReadWriteLock* otherLock)
{
    if (otherLock != nullptr) {
        otherLock->lockRead();
    }
    bool same = items.Count() == otherItems.Count();
    for (size_t i = 0; same && i < items.size(); ++i) {
        same = items[i]->equals(*otherItems[i]);
    }
    if (otherLock != nullptr) {
        otherLock->unlockRead();
    }
    return same;
}

template <typename T>
int32_t indexOfCurrent(const kova::TypedList<T*>& items, const T* current)
{
    if (current == nullptr) {
        return -1;
    }
    return items.IndexOf(const_cast<T*>(current));
}

// Sorts by column (0 name, 1 address in numeric order with unparsable ones last, 2 type); descending
// swaps the operands. Equal items end in no defined order.
template <typename T, typename Name, typename Address, typename Type>
void sortByColumn(kova::TypedList<T*>& items, int32_t column, bool ascending, Name name, Address address, Type type)
{
    const auto ordered = [ascending](const auto& less) {
        return [ascending, less](const T* a, const T* b) { return ascending ? less(a, b) : less(b, a); };
    };
    switch (column) {
    case 1:
        std::sort(items.begin(), items.end(), ordered([&address](const T* a, const T* b) {
                      return ipToHostOrder(address(a)) < ipToHostOrder(address(b));
                  }));
        break;
    case 2:
        std::sort(items.begin(), items.end(), ordered([&type](const T* a, const T* b) { return type(a) < type(b); }));
        break;
    default:
        std::sort(items.begin(), items.end(), ordered([&name](const T* a, const T* b) { return name(a) < name(b); }));
        break;
    }
}

}  // namespace vms_common::kova_core::settings_list
