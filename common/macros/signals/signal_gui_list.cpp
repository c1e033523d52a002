/*
 * Keeps signals ordered from newest to oldest by timestamp, using one binary search for both
 * insertion and the check for equal entries. Insertion does not limit the length, so trim has to
 * be called separately.
 */
#include "common/macros/signals/signal_gui_list.h"

#include "common/macros/signals/macro_signal.h"

#include <algorithm>

namespace vms_common::kova_core {

// Finds the first index whose time is not later than the given one, or the last index if there is
// none. The list must not be empty, since size() - 1 would wrap. With times 50, 40, 30, 20, a
// search for 35 gives 2 and one for 10 gives 3.
size_t TKovaSignalGUIList::search(double timestamp) const
{
    size_t lo = 0;
    size_t hi = size() - 1;
    while (lo != hi) {
        const size_t mid = (lo + hi) / 2;
        if (timestamp >= (*this)[mid]->timestamp) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

void TKovaSignalGUIList::insertSorted(const std::shared_ptr<TSignal>& signal)
{
    if (empty()) {
        push_back(signal);
        return;
    }
    const size_t lo = search(signal->timestamp);
    // The search cannot point past the end, so a signal older than the last entry is appended
    // here. One with an equal time goes in front of its equals.
    if (lo == size() - 1 && (*this)[lo]->timestamp > signal->timestamp) {
        push_back(signal);
        return;
    }
    insert(begin() + std::ptrdiff_t(lo), signal);
}

bool TKovaSignalGUIList::containsEqual(const TSignal& signal) const
{
    if (empty()) {
        return false;
    }
    const double timestamp = signal.timestamp;
    size_t lo = search(timestamp);
    // Times must be exactly equal; the nearest entry is not enough.
    if ((*this)[lo]->timestamp != timestamp) {
        return false;
    }
    while (lo > 0 && (*this)[lo - 1]->timestamp == timestamp) {
        --lo;
    }
    const uint64_t serverId = signal.getServerId();
    const int32_t deviceId = signal.getDeviceId();
    const std::string value = signal.getValue();
    for (size_t i = lo; i < size() && (*this)[i]->timestamp == timestamp; ++i) {
        const TSignal& entry = *(*this)[i];
        if (entry.getServerId() == serverId && entry.getDeviceId() == deviceId && entry.text == signal.text &&
            entry.getValue() == value) {
            return true;
        }
    }
    return false;
}

bool TKovaSignalGUIList::contains(const std::shared_ptr<TSignal>& signal) const
{
    // Compares pointers, so another object with equal content does not count.
    return std::any_of(begin(), end(), [&](const std::shared_ptr<TSignal>& entry) { return entry == signal; });
}

void TKovaSignalGUIList::trim()
{
    if (size() > kMaxEntries) {
        // The oldest entries sit at the end and are the ones dropped.
        erase(begin() + std::ptrdiff_t(kMaxEntries), end());
    }
}

}  // namespace vms_common::kova_core
