/*
 * Keeps two fixed tables in memory, one of event categories and one of event types, and answers
 * lookups by name, category id or source kind. Each table is built on the first call that needs it
 * and only read afterwards, so the pointers and references handed out stay valid until static
 * objects are destroyed at exit. A type row refers to its category by number, and that number is
 * the category's position in the list of names. Names containing "plugin" get their category and
 * source kinds by rule instead of from the type table, so plugin events without a row are still
 * classified.
 */
#include "common/base/events/event_types.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Must equal the position of "plugins" in the category names and the category used by the plugin
// rows.
constexpr int kPluginCategory = 19;
constexpr int kPluginSourceKind = 15;
// A bit mask tested against a type's flags, not a whole value: MacroExecute with flags 3 is hidden
// as well as plugin.notifications.error with flags 2.
constexpr int kHiddenFromListing = 2;

std::vector<EventCategoryInfo> buildCategories()
{
    // The order is the data: ids are handed out by position from 0, so "connection" is 0 and
    // "licenseplatespeed" is 28. Inserting or removing a name in the middle shifts every later id
    // away from the numbers in the type rows; new names belong at the end.
    const char* names[] = {"connection",
                           "motion",
                           "alarm",
                           "quirogeneral",
                           "pavro",
                           "sarnel",
                           "facefound",
                           "facematch",
                           "plaviklicenseplatefound",
                           "plavikmatch",
                           "plaviklicenseplatefound",  // category 10 has no name of its own
                           "licenseplatenotread",
                           "licenseplatenotfound",
                           "licenseplatematch",
                           "pos",
                           "system",
                           "aid",
                           "bookmarks",
                           "dorsk",
                           "plugins",
                           "temperature",
                           "preset",
                           "edge",
                           "storage",
                           "videotag",
                           "database",
                           "viewer",
                           "citilog",
                           "licenseplatespeed"};
    std::vector<EventCategoryInfo> categories;
    int id = 0;
    for (const char* name : names) {
        categories.push_back({id++, name});
    }
    return categories;
}

// One row of the catalogue: several names that share category, kinds and flags, with one code per name
// (or one code for all of them).
void addRow(std::vector<EventTypeInfo>& types, std::initializer_list<const char*> names, int category,
            std::initializer_list<int> kinds, std::initializer_list<int> codes, int flags)
{
    size_t i = 0;
    for (const char* name : names) {
        // A single code is shared by the whole row, so both DeviceLatency names get -1. Otherwise
        // codes pair with names by position: VideoLost gets 51 and VideoRestored 52. Such a row
        // needs at least as many codes as names, because the index is not checked and would read
        // past the list.
        const int code = codes.size() == 1 ? *codes.begin() : *(codes.begin() + i);
        types.push_back({name, category, std::vector<int>(kinds), code, flags});
        ++i;
    }
}

// Arguments of each row are names, category id, source kinds, codes and flags. Codes do not
// identify a type: MivelFaceFound and FaceFound both carry 91, and many rows carry -1.
std::vector<EventTypeInfo> buildTypes()
{
    std::vector<EventTypeInfo> t;
    addRow(t, {"ConnectionLost", "Reconnect"}, 0, {1}, {4, 16}, 0);
    addRow(t, {"ServerConnectionLost"}, 0, {9}, {48}, 1);
    addRow(t, {"ServerConnectionRestored"}, 0, {9}, {83}, 0);
    addRow(t, {"VideoLost", "VideoRestored"}, 0, {1}, {51, 52}, 0);
    addRow(t, {"IOConnectionLost", "IOReconnect"}, 0, {12}, {89, 90}, 1);
    addRow(t, {"DeviceLatencyStart", "DeviceLatencyStop"}, 0, {1}, {-1}, 0);
    addRow(t, {"LatencyStart", "LatencyStop"}, 0, {11}, {-1}, 0);
    addRow(t, {"Motion"}, 1, {1}, {5}, 0);
    addRow(t, {"AlarmInput1", "AlarmInput2", "AlarmInput3", "AlarmInput4"}, 2, {1}, {0, 1, 2, 3}, 0);
    addRow(t, {"AlarmInputLow"}, 2, {12}, {50}, 0);
    addRow(t, {"AlarmInputHigh"}, 2, {12}, {49}, 1);
    addRow(t, {"CamAlarmInputLow"}, 2, {1}, {69}, 1);
    addRow(t, {"CamAlarmInputHigh"}, 2, {1}, {68}, 0);
    addRow(t, {"QuiroRule1", "QuiroRule2", "QuiroRule3", "QuiroRule4", "QuiroRule5"}, 3, {4}, {6, 7, 8, 9, 10}, 0);
    addRow(t, {"ObservisionEvent"}, 3, {13}, {71}, 0);
    addRow(t, {"PelmarVCA"}, 3, {1}, {81}, 0);
    addRow(t, {"PavroCameraAngleChange", "PavroSceneLoss", "PavroCameraAngleChangeRef", "PavroSceneLossRef"}, 4, {3},
           {11, 12, 13, 14}, 0);
    addRow(t, {"Sarneletected"}, 5, {2}, {92}, 0);
    addRow(t, {"MivelFaceFound"}, 6, {5}, {91}, 0);
    addRow(t, {"FaceFound"}, 6, {1}, {91}, 0);
    addRow(t, {"FaceMatch"}, 7, {1}, {-1}, 0);
    addRow(t, {"PlavikLicensePlateFound"}, 8, {6}, {18}, 0);
    addRow(t, {"PlavikMatch"}, 9, {6}, {19}, 0);
    addRow(t, {"LicensePlateMatch"}, 13, {1}, {98}, 0);
    addRow(t, {"LicensePlateFound"}, 10, {1}, {95}, 0);
    addRow(t, {"Speed"}, 28, {1}, {-1}, 0);
    addRow(t, {"LicensePlateNotRead"}, 11, {1}, {96}, 0);
    addRow(t, {"LicensePlateNotFound"}, 12, {1}, {97}, 0);
    addRow(t, {"POSFillingStarted", "POSFillingEnded", "POSNozzleIn", "POSNozzleOut"}, 14, {7}, {34, 84, 33, 32}, 0);
    addRow(t, {"SystemEvent", "SystemFailover", "SystemRestore", "SystemStateError", "SystemStateOk"}, 15, {11},
           {53, 74, 82, 64, 63}, 1);
    addRow(t, {"GenericEvent"}, 15, {1, 11}, {70}, 0);
    addRow(t, {"ExportEvent", "ProfileChanged"}, 15, {11}, {-1}, 0);
    addRow(t, {"VexorNotClosedGracefully"}, 15, {11}, {-1}, 1);
    addRow(t, {"TraficonEvent"}, 16, {1, 14}, {78}, 0);
    addRow(t, {"Bookmark"}, 17, {1}, {94}, 0);
    addRow(t, {"TempHigh", "TempLow"}, 20, {1}, {99, 100}, 0);
    addRow(t, {"Temperature"}, 20, {1}, {-1}, 0);
    addRow(t, {"PresetOn", "PresetOff", "PresetError"}, 21, {1}, {101, 102, 103}, 0);
    addRow(t, {"Dorsk"}, 18, {17}, {-1}, 0);
    addRow(t, {"EdgeRequestStatus"}, 22, {1}, {-1}, 0);
    addRow(t, {"Storage"}, 23, {11}, {-1}, 1);
    addRow(t, {"VideoTagUsage"}, 24, {11}, {-1}, 1);
    addRow(t, {"Database"}, 25, {11}, {-1}, 1);
    addRow(t, {"UserButtonClick", "RegionClick", "DeviceSelected", "DeviceDeselected"}, 26, {9}, {-1}, 0);
    addRow(t, {"MacroExecute"}, 26, {9}, {-1}, 3);
    addRow(t, {"UserLoggedIn", "OperatorEvent", "MapPolygonClick", "layoutChangedTo"}, 26, {9}, {-1}, 0);
    addRow(t, {"CounterEvent"}, 15, {16}, {-1}, 1);
    addRow(t,
           {"plugin.tamsel.intrusion", "plugin.tamsel.arming", "plugin.tamsel.disarming", "plugin.tamsel.restore",
            "plugin.tamsel.zoneOk", "plugin.tamsel.alarm"},
           19, {15}, {-1}, 1);
    addRow(t,
           {"plugin.commendintercom.ConversationStarted", "plugin.commendintercom.ConversationEnded",
            "plugin.commendintercom.ConversationRequested", "plugin.commendintercom.GenericEvent"},
           19, {15}, {-1}, 1);
    addRow(t,
           {"plugin.velt4.SimpleStatus", "plugin.velt4.AdvancedStatus", "plugin.velt4.SimpleAlarm",
            "plugin.velt4.AdvancedAlarm", "plugin.velt4.UserData"},
           19, {15}, {-1}, 1);
    addRow(t,
           {"plugin.norvo.BayEntry", "plugin.norvo.BayExit", "plugin.norvo.PlateFound", "plugin.norvo.PlateMissing",
            "plugin.norvo.PlateFailed"},
           19, {15}, {-1}, 1);
    addRow(t,
           {"plugin.sensit.BayEntry", "plugin.sensit.BayExit", "plugin.sensit.BayOverstay",
            "plugin.sensit.ParkinglotOccupation"},
           19, {15}, {-1}, 1);
    addRow(t, {"plugin.notifications.error"}, 19, {15}, {-1}, 2);
    addRow(t, {"CitilogAlarm", "CitilogMeasure", "CitilogVehicle", "CitilogConnection"}, 27, {1}, {-1}, 0);
    return t;
}

// Matches the word anywhere in the name, not just as a prefix, and is case-sensitive.
bool mentionsPlugin(std::string_view name)
{
    return name.find("plugin") != std::string_view::npos;
}

}  // namespace

const std::vector<EventCategoryInfo>& eventCategories()
{
    static const std::vector<EventCategoryInfo> categories = buildCategories();
    return categories;
}

const std::vector<EventTypeInfo>& eventTypes()
{
    // Initialization of a local static runs once even when several threads make the first call
    // together.
    static const std::vector<EventTypeInfo> types = buildTypes();
    return types;
}

// Exact, case-sensitive scan in table order; null when no row has the name. The result points into
// the shared table, so the caller must not delete it.
const EventTypeInfo* findEventType(std::string_view name)
{
    for (const EventTypeInfo& t : eventTypes()) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

// Also accepts point-of-sale names written with a dot: "POS.NozzleIn" has no row of its own, so
// the dot is dropped and "POSNozzleIn" is looked up. The exact name is tried first and wins.
const EventTypeInfo* findSignalEventType(std::string_view name)
{
    if (const EventTypeInfo* exact = findEventType(name)) {
        return exact;
    }
    constexpr std::string_view kPointOfSale = "POS.";
    // A bare "POS." is rejected here too, since nothing follows the prefix.
    if (name.size() <= kPointOfSale.size() || name.substr(0, kPointOfSale.size()) != kPointOfSale) {
        return nullptr;
    }
    const std::string tableName = std::string("POS") + std::string(name.substr(kPointOfSale.size()));
    return findEventType(tableName);
}

const EventCategoryInfo* findEventCategory(int id)
{
    for (const EventCategoryInfo& c : eventCategories()) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

// The result -1 is ambiguous: it means either an unknown name or a known type whose row holds -1,
// such as FaceMatch. Dotted point-of-sale names are not translated here.
int eventTypeCode(std::string_view name)
{
    const EventTypeInfo* t = findEventType(name);
    return t ? t->code : -1;
}

// The plugin rule runs before the table, so "plugin.x.y" yields "plugins" without a row. An
// unknown name yields an empty view; otherwise the view refers to text that lives as long as the
// category table.
std::string_view eventCategoryName(std::string_view name)
{
    const EventCategoryInfo* category = nullptr;
    if (mentionsPlugin(name)) {
        category = findEventCategory(kPluginCategory);
    } else if (const EventTypeInfo* t = findSignalEventType(name)) {
        category = findEventCategory(t->category);
    }
    return category ? std::string_view(category->name) : std::string_view();
}

std::vector<int> eventSourceKinds(std::string_view name)
{
    if (mentionsPlugin(name)) {
        return {kPluginSourceKind};
    }
    if (const EventTypeInfo* t = findEventType(name)) {
        return t->sourceKinds;
    }
    // No row uses kind 0, so this marks an unknown name and matches nothing when passed to
    // eventTypesForSourceKind.
    return {0};
}

// Returns copies in table order. A type with several kinds is listed under each: GenericEvent
// appears for 1 and for 11.
std::vector<EventTypeInfo> eventTypesForSourceKind(int kind)
{
    std::vector<EventTypeInfo> result;
    for (const EventTypeInfo& t : eventTypes()) {
        if ((t.flags & kHiddenFromListing) == 0 &&
            std::find(t.sourceKinds.begin(), t.sourceKinds.end(), kind) != t.sourceKinds.end()) {
            result.push_back(t);
        }
    }
    return result;
}
