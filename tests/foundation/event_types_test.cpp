/*
 * Pins the contents of the event type and category tables and the behaviour of the lookups that
 * read them. Types point to their category by id, and the lookups for a category name, source
 * kinds or code start from a type's name. Names missing from the table fall back to a rule for
 * plugins or to a fixed answer for unknown names. The expected values are written out by hand, so
 * a change to a table row has to be matched here.
 */
#include "common/base/events/event_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Reduces a listing to its names in the order given, so that one comparison checks both content
// and order.
std::vector<std::string> names(const std::vector<EventTypeInfo>& types)
{
    std::vector<std::string> out;
    for (const EventTypeInfo& t : types) {
        out.push_back(t.name);
    }
    return out;
}

TEST(EventTypes, TablesHaveAllRowsWithUniqueNames)
{
    // Adding or removing a row means changing these counts. They are asserted because the checks
    // of the first, last and 29th row below need the rows to exist.
    ASSERT_EQ(eventCategories().size(), 29u);
    ASSERT_EQ(eventTypes().size(), 108u);
    for (size_t i = 0; i < eventCategories().size(); ++i) {
        // A category's id equals its position in the table, so inserting a row in the middle would
        // renumber those after it.
        EXPECT_EQ(eventCategories()[i].id, static_cast<int>(i));
    }
    std::set<std::string> unique;
    for (const EventTypeInfo& t : eventTypes()) {
        // insert() reports false for a name already seen. Lookups go by name alone, so of two rows
        // with the same name one could not be told from the other.
        EXPECT_TRUE(unique.insert(t.name).second) << t.name;
        EXPECT_NE(findEventCategory(t.category), nullptr) << t.name;
        EXPECT_FALSE(t.sourceKinds.empty()) << t.name;
    }
    EXPECT_EQ(eventTypes().front().name, "ConnectionLost");
    EXPECT_EQ(eventTypes().back().name, "CitilogConnection");
    EXPECT_EQ(eventCategories()[28].name, "licenseplatespeed");
}

// A sample of rows across the table, each checked in every column.
TEST(EventTypes, RowsHoldTheirColumns)
{
    // A code of -1 stands in rows that have no code, while 0 is a code in use. In this sample the
    // rows with flags 2 or 3 are the ones the listing per source kind leaves out; those with 0 or
    // 1 can appear there.
    const struct {
        const char* name;
        int category;
        std::vector<int> kinds;
        int code;
        int flags;
    } rows[] = {
        {"ConnectionLost", 0, {1}, 4, 0},
        {"Reconnect", 0, {1}, 16, 0},
        {"ServerConnectionLost", 0, {9}, 48, 1},
        {"IOReconnect", 0, {12}, 90, 1},
        {"LatencyStop", 0, {11}, -1, 0},
        {"AlarmInput4", 2, {1}, 3, 0},
        {"AlarmInputHigh", 2, {12}, 49, 1},
        {"QuiroRule5", 3, {4}, 10, 0},
        {"PavroSceneLossRef", 4, {3}, 14, 0},
        {"Sarneletected", 5, {2}, 92, 0},
        {"LicensePlateMatch", 13, {1}, 98, 0},
        {"Speed", 28, {1}, -1, 0},
        {"POSFillingEnded", 14, {7}, 84, 0},
        {"POSNozzleOut", 14, {7}, 32, 0},
        {"SystemStateOk", 15, {11}, 63, 1},
        {"GenericEvent", 15, {1, 11}, 70, 0},
        {"TraficonEvent", 16, {1, 14}, 78, 0},
        {"TempLow", 20, {1}, 100, 0},
        {"PresetError", 21, {1}, 103, 0},
        {"Dorsk", 18, {17}, -1, 0},
        {"MacroExecute", 26, {9}, -1, 3},
        {"layoutChangedTo", 26, {9}, -1, 0},
        {"CounterEvent", 15, {16}, -1, 1},
        {"plugin.commendintercom.GenericEvent", 19, {15}, -1, 1},
        {"plugin.sensit.ParkinglotOccupation", 19, {15}, -1, 1},
        {"plugin.notifications.error", 19, {15}, -1, 2},
        {"CitilogVehicle", 27, {1}, -1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const EventTypeInfo* t = findEventType(r.name);
        // The assertion ends the test at the first missing row, since the checks below read
        // through the pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->category, r.category);
        EXPECT_EQ(t->sourceKinds, r.kinds);
        EXPECT_EQ(t->code, r.code);
        EXPECT_EQ(t->flags, r.flags);
    }
}

TEST(EventTypes, LookupIsExactAndCaseSensitive)
{
    EXPECT_EQ(findEventType("motion"), nullptr);
    const EventTypeInfo* motion = findEventType("Motion");
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->category, 1);
    EXPECT_EQ(motion->sourceKinds, std::vector<int>{1});
    EXPECT_EQ(motion->code, 5);
    EXPECT_EQ(findEventType("Motion "), nullptr);
    EXPECT_EQ(findEventType(""), nullptr);
    // A signal's type: by its exact name, and a point-of-sale signal's by its table name.
    EXPECT_EQ(findSignalEventType("Motion"), findEventType("Motion"));
    // Asserted first because two failed lookups would both be null and compare equal on the next
    // line.
    ASSERT_NE(findEventType("POSFillingStarted"), nullptr);
    EXPECT_EQ(findSignalEventType("POS.FillingStarted"), findEventType("POSFillingStarted"));
    // The text after "POS." must complete a full table name, and the prefix must stand at the very
    // start, as the next line shows.
    EXPECT_EQ(findSignalEventType("POS.Filling"), nullptr);
    EXPECT_EQ(findSignalEventType("xPOS.FillingStarted"), nullptr);
}

TEST(EventTypes, CategoryNames)
{
    // The table is consulted first. A name it lacks counts as a plugin if it contains "plugin" in
    // lower case, and otherwise gets an empty category name.
    const struct {
        const char* type;
        const char* category;
    } cases[] = {
        {"LicensePlateFound", "plaviklicenseplatefound"},
        {"PlavikLicensePlateFound", "plaviklicenseplatefound"},
        {"Motion", "motion"},
        {"CitilogAlarm", "citilog"},
        {"some.plugin.event", "plugins"},  // not in the table, "plugin" anywhere
        {"pluginX", "plugins"},
        {"Plugin.Unknown", ""},  // capital P: not recognised
        {"Unknown", ""},
        {"POS.FillingStarted", "pos"},  // a point-of-sale signal as the servers name it
        {"POSNozzleIn", "pos"},
        {"POS.", ""},
        {"POS.Unknown", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(eventCategoryName(c.type), c.category);
    }
    ASSERT_NE(findEventCategory(8), nullptr);
    // Two categories share one name, so a category has to be identified by its id.
    EXPECT_EQ(findEventCategory(8)->name, findEventCategory(10)->name);
    // Valid ids run from 0 to 28. The first id past the end and a negative one both give null.
    EXPECT_EQ(findEventCategory(29), nullptr);
    EXPECT_EQ(findEventCategory(-1), nullptr);
}

TEST(EventTypes, SourceKindsAndCodes)
{
    EXPECT_EQ(eventSourceKinds("GenericEvent"), (std::vector<int>{1, 11}));
    EXPECT_EQ(eventSourceKinds("plugin.sensit.BayExit"), std::vector<int>{15});
    // This name is not in the table; the word "plugin" inside it is enough for kind 15.
    EXPECT_EQ(eventSourceKinds("my plugin"), std::vector<int>{15});
    // An unknown name yields one kind, 0, and not an empty list. No type is listed under kind 0,
    // as the listing test checks.
    EXPECT_EQ(eventSourceKinds("Unknown"), std::vector<int>{0});
    EXPECT_EQ(eventTypeCode("FaceFound"), 91);
    EXPECT_EQ(eventTypeCode("MivelFaceFound"), 91);
    // The value -1 serves both for names not found and for rows without a code, so a caller cannot
    // tell the two apart by it. AlarmInput1 below has the code 0, which must not be read as
    // missing.
    EXPECT_EQ(eventTypeCode("FaceMatch"), -1);
    EXPECT_EQ(eventTypeCode("Unknown"), -1);
    EXPECT_EQ(eventTypeCode("AlarmInput1"), 0);
}

TEST(EventTypes, ListingPerSourceKindLeavesOutHiddenTypes)
{
    // The listing keeps the table's order, so moving a row can break this comparison. MacroExecute
    // has kind 9 as well but is hidden and must not appear.
    EXPECT_EQ(names(eventTypesForSourceKind(9)),
              (std::vector<std::string>{"ServerConnectionLost", "ServerConnectionRestored", "UserButtonClick",
                                        "RegionClick", "DeviceSelected", "DeviceDeselected", "UserLoggedIn",
                                        "OperatorEvent", "MapPolygonClick", "layoutChangedTo"}));
    const std::vector<std::string> plugins = names(eventTypesForSourceKind(15));
    EXPECT_EQ(plugins.size(), 24u);
    for (const std::string& n : plugins) {
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(n.rfind("plugin.", 0), 0u) << n;
    }
    EXPECT_EQ(std::count(plugins.begin(), plugins.end(), "plugin.notifications.error"), 0);

    const std::vector<std::string> cameras = names(eventTypesForSourceKind(1));
    ASSERT_GE(cameras.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(cameras.begin(), cameras.begin() + 3),
              (std::vector<std::string>{"ConnectionLost", "Reconnect", "VideoLost"}));
    // A type with several source kinds, here 1 and 11, appears once in the list of each of them.
    EXPECT_EQ(std::count(cameras.begin(), cameras.end(), "GenericEvent"), 1);
    EXPECT_EQ(std::count(cameras.begin(), cameras.end(), "TraficonEvent"), 1);
    EXPECT_EQ(names(eventTypesForSourceKind(12)),
              (std::vector<std::string>{"IOConnectionLost", "IOReconnect", "AlarmInputLow", "AlarmInputHigh"}));
    // A kind that no type names gives an empty list, not an error.
    EXPECT_TRUE(eventTypesForSourceKind(8).empty());
    EXPECT_TRUE(eventTypesForSourceKind(0).empty());
}

}  // namespace
