// What the layout and multi-layout models do alike on their vectors of named records (anything with a
// std::string `name`): the order by lower-cased name, the record at an index, the list of names.
#pragma once

#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"

#include <algorithm>
#include <vector>

namespace viewer_layouts::details {

// Ascending by the ASCII-lower-cased name, byte-wise, so a name that is a prefix of another comes first;
// equal names in no defined order.
template <typename Record>
void sortByLowerCasedName(std::vector<Record>& records)
{
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return kova::lowerCase(a.name) < kova::lowerCase(b.name); });
}

// The record at the index; null when it is negative or past the end.
template <typename Record>
Record* recordAt(std::vector<Record>& records, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= records.size()) {
        return nullptr;
    }
    return &records[static_cast<size_t>(index)];
}

// Fills the list with every record's name, in record order.
template <typename Record>
const kova::StringList& namesOf(const std::vector<Record>& records, kova::StringList& names)
{
    names.lines.clear();
    for (const Record& record : records) {
        names.lines.push_back(record.name);
    }
    return names;
}

}  // namespace viewer_layouts::details
