/*
 * Collects the category ids of the known names first, then switches on the matching flags.
 */
#include "client/viewer/event_type_selection.h"

#include "common/base/events/event_types.h"
#include "common/base/strings/string_list.h"

#include <algorithm>
#include <set>

void enableEventTypesByName(const kova::StringList& names, std::vector<EventTypeFlag>& flags)
{
    std::set<uint32_t> ids;
    for (const std::string& name : names.lines) {
        if (const EventTypeInfo* type = findSignalEventType(name)) {
            ids.insert(static_cast<uint32_t>(type->category));
        }
    }
    for (uint32_t id : ids) {
        // Only the first pair with the id is set; a later duplicate keeps its flag.
        auto pair = std::find_if(flags.begin(), flags.end(), [id](const EventTypeFlag& f) { return f.first == id; });
        if (pair != flags.end()) {
            pair->second = true;
        }
    }
}
