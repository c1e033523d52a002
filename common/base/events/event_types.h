// The catalogue of event type names that servers, devices, analytics modules, plug-ins and the client
// raise: 29 categories and 108 types, built once and constant afterwards, so every lookup may run on any
// thread. Names are compared byte for byte (letter case matters).
//
//   std::string_view colourKey = eventCategoryName(event.type);     // "motion", "plugins", ...
//   for (const EventTypeInfo& t : eventTypesForSourceKind(12)) ...   // the I/O module events
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct EventCategoryInfo {
    int id;
    std::string name;
};

struct EventTypeInfo {
    std::string name;  // unique in the table
    int category;  // id of the type's category
    std::vector<int> sourceKinds;  // kinds of source that raise it
    int code;  // numeric event code, -1 when none
    int flags;  // bit 1 (value 2): left out of eventTypesForSourceKind
};

// The two tables, in table order.
const std::vector<EventCategoryInfo>& eventCategories();
const std::vector<EventTypeInfo>& eventTypes();

// The first type of that exact name, or null.
const EventTypeInfo* findEventType(std::string_view name);
// The type of a signal's name: the type of that exact name; else, for a point-of-sale signal named
// "POS.<kind>" as the servers send them ("POS.FillingStarted"), the type "POS<kind>" of the table; else null.
const EventTypeInfo* findSignalEventType(std::string_view name);
// The category of that id, or null.
const EventCategoryInfo* findEventCategory(int id);
// The type's code; -1 for an unknown name or a type without code.
int eventTypeCode(std::string_view name);
// "plugins" for any name containing "plugin"; otherwise the name of the category of the signal's type
// (findSignalEventType); empty when
// the type or its category is unknown. The view stays valid for the program's life.
std::string_view eventCategoryName(std::string_view name);
// {15} for any name containing "plugin"; otherwise the type's source kinds; {0} for an unknown name.
std::vector<int> eventSourceKinds(std::string_view name);
// Copies of every type, in table order, raised by the kind and not flagged to be left out of listings.
std::vector<EventTypeInfo> eventTypesForSourceKind(int kind);
