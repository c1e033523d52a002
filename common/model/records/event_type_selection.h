// The event types a user ticked in an event list or timeline filter, turned into their names.
#pragma once

#include "common/base/events/event_types.h"
#include "common/base/strings/string_list.h"

#include <cstdint>
#include <vector>

namespace vms_common::kova_core {

struct EventTypeSelectionEntry {
    int32_t eventTypeId = 0;  // the event type's code in the event type table
    bool enabled = false;
};
using EventTypeSelection = std::vector<EventTypeSelectionEntry>;

// Clears the list, then adds, in table order, the name of every type of the table whose code the
// selection holds with its enabled flag set (an id listed twice counts when any entry is enabled).
void enabledEventTypeNames(const EventTypeSelection& selection, kova::StringList& names,
                           const std::vector<EventTypeInfo>& table);
// The same over the program's event type table.
void enabledEventTypeNames(const EventTypeSelection& selection, kova::StringList& names);

}  // namespace vms_common::kova_core
