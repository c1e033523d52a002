#include "common/model/records/event_type_selection.h"

#include <unordered_set>

namespace vms_common::kova_core {

void enabledEventTypeNames(const EventTypeSelection& selection, kova::StringList& names,
                           const std::vector<EventTypeInfo>& table)
{
    names.lines.clear();
    std::unordered_set<int32_t> enabledIds;
    for (const EventTypeSelectionEntry& entry : selection) {
        if (entry.enabled) {
            enabledIds.insert(entry.eventTypeId);
        }
    }
    if (enabledIds.empty()) {
        return;
    }
    for (const EventTypeInfo& type : table) {
        if (enabledIds.count(type.code) != 0) {
            names.add(type.name);
        }
    }
}

void enabledEventTypeNames(const EventTypeSelection& selection, kova::StringList& names)
{
    enabledEventTypeNames(selection, names, eventTypes());
}

}  // namespace vms_common::kova_core
