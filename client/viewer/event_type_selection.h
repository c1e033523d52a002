// The event list panel keeps the event types it shows as names and edits them as (category id, enabled)
// pairs, one per event category of the event type table; this turns stored names into flags of such a
// list.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kova {
class StringList;
}

// One entry of the panel's list: an event category id (the "type" of the event type table) and whether
// it is enabled.
using EventTypeFlag = std::pair<uint32_t, bool>;

// Sets the flag of every pair whose id is the category of a listed name. Names are looked up as signal
// names (findSignalEventType: exactly, letter case mattering, and "POS.<kind>" as "POS<kind>"); unknown
// names and ids without a pair change nothing. Flags are only set, never
// cleared, and a category named several times counts once.
void enableEventTypesByName(const kova::StringList& names, std::vector<EventTypeFlag>& flags);
