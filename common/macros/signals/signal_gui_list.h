// The signals the live event list and the search tabs show, newest first: shared records in descending
// order of their time (equal times: the one inserted last first), with a test for an equal signal and a
// cut to the 1000 newest.
//
//   TKovaSignalGUIList list;
//   if (!list.containsEqual(*signal)) list.insertSorted(signal);
//   list.trim();   // after a batch
//
// No lock of its own: the owner serialises access (a search tab holds its list's write lock around the
// duplicate test and the insertion).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vms_common::kova_core {

class TSignal;

class TKovaSignalGUIList : public std::vector<std::shared_ptr<TSignal>> {
public:
    static constexpr size_t kMaxEntries = 1000;

    // Before every entry of the same or an older time.
    void insertSorted(const std::shared_ptr<TSignal>& signal);
    // Whether an entry of the same time has the same server id, device id, text and "value" text.
    bool containsEqual(const TSignal& signal) const;
    // Whether this very record is in the list.
    bool contains(const std::shared_ptr<TSignal>& signal) const;
    // Drops the oldest entries beyond kMaxEntries.
    void trim();

private:
    // The first entry not newer than the time, or the last entry when all are newer; the list is not empty.
    size_t search(double timestamp) const;
};

}  // namespace vms_common::kova_core
