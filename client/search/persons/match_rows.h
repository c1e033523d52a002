// The rows of the match layout's table, built from a recording server's match list: at most the first
// kMaxMatchRows positions, a match whose id is 0 or less leaves no row, and new matches arrive at the top,
// so the selected match keeps its selection across a refill.
//
//   MatchRefill refill = collectMatchRows(*matches, deviceNames, personModel);   // list locked shared inside
//   for (const MatchRow& row : refill.rows) view.addMatchRow(row.texts(), row.match);
//   view.selectRow(matchSelectionRow(selectedRow, rowCount, refill.considered, refill.listCount));
//
// The server's network thread writes the match list under its lock: the fields of the matches are copied
// under the shared lock and everything else (names, persons) is done after it is released.
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/model/devices/device_name_lookup.h"

#include <cstdint>
#include <string>
#include <vector>

class PersonModel;

namespace kova {
class StringList;
}

namespace vms_common::kova_core {
class TKovaMatch;
}

using MatchList = kova::TSharedSafeTypedList<vms_common::kova_core::TKovaMatch*>;
// Owns its records: whoever makes or destroys one needs the record's whole type, which comes with this header.
using MatchDeviceNames = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;

inline constexpr int kMaxMatchRows = 1000;

struct MatchRow {
    std::string type;
    std::string time;
    std::string device;
    std::string person;
    int32_t personId = 0;
    // The match's id, copied under the list's lock: a later list may hold a new match at the address of a
    // deleted one, so the row's match is known by its pointer and this id together.
    int32_t matchId = 0;
    // The match the row stands for; it may have left the list by the time the row is used, so it is only
    // ever compared with the list's elements under the list's lock, never followed without that.
    const vms_common::kova_core::TKovaMatch* match = nullptr;

    // The four cell texts in column order: type, date/time, device, person.
    kova::StringList texts() const;
};

struct MatchRefill {
    std::vector<MatchRow> rows;
    // The positions looked at: the smaller of the list's count and kMaxMatchRows.
    int considered = 0;
    // The matches in the list when it was copied.
    int listCount = 0;
};

// The rows of the list's first positions. The device cell is the name of the last entry of the device's
// and server's ids (empty when none); the person cell "first last" of the model's row of the match's
// person (a single blank when the model has none). The model's current person changes while the rows are
// built; its views are not notified. Takes the list's read lock; deviceNames is read without its lock (the
// owner fills it on this thread).
MatchRefill collectMatchRows(const MatchList& matches, const MatchDeviceNames& deviceNames, PersonModel& persons);

// The row to select after a refill, from the row selected before (-1: none) and the row count before: the
// last match when the selected row is past the list, row 0 when none was selected, else the same match,
// moved down by the number of new ones.
int matchSelectionRow(int selectedRow, int rowCountBefore, int considered, int listCount);
