/*
 * Checks how an event history panel's settings travel to and from an ini section, which events
 * they let through, and what assignment copies. Keys carry the panel's number, as in
 * "Panel.3.EventHistoryId", so several panels can share one section. Each test builds its own
 * settings and, where it needs one, its own ini object, so the tests share no state but the
 * section name. The server and device lists belong together by position, which both the id parsing
 * and the filter tests rely on.
 */
#include "client/viewer/event_history_settings.h"

#include "common/base/ini/ini_file.h"

#include <gtest/gtest.h>

namespace {

const char* const kHistorySection = "Layout1";

TEST(EventHistorySettings_numbers, FreshRecordWritesDefaults)
{
    kova::TIniFile ini(nullptr, false);
    EventHistorySettings().writeToIni(ini, kHistorySection, 3);
    // The fallback "?" differs from every expected value, so a key that was never written cannot
    // pass for one written with its default or with empty text.
    EXPECT_EQ(ini.readString(kHistorySection, "Panel.3.EventHistoryId", "?"), "1");
    EXPECT_EQ(ini.readString(kHistorySection, "Panel.3.EventHistoryLinkId", "?"), "0");
    EXPECT_EQ(ini.readString(kHistorySection, "Panel.3.EventHistoryServerIds", "?"), "");
    EXPECT_EQ(ini.readString(kHistorySection, "Panel.3.EventHistoryDeviceIds", "?"), "");
    EXPECT_EQ(ini.readString(kHistorySection, "Panel.3.EventHistoryEnabledEvents", "?"), "");
}

TEST(EventHistorySettings_numbers, WritesAndReadsBackEveryKey)
{
    EventHistorySettings written;
    written.historyId = 4;
    written.linkId = 2;
    // The last id is the largest 64-bit unsigned value; reading it through a signed or
    // floating-point type would change it.
    written.serverIds = {7, 12, 18446744073709551615ull};
    written.deviceIds = {1, 2, -3};
    written.enabledEvents.lines = {"Motion", "Input 1"};

    kova::TIniFile ini(nullptr, false);
    written.writeToIni(ini, kHistorySection, 0);
    // Id lists are joined with a comma and a space, the event names below with a bare comma.
    EXPECT_EQ(ini.readString(kHistorySection, "Panel.0.EventHistoryServerIds", ""), "7, 12, 18446744073709551615");
    EXPECT_EQ(ini.readString(kHistorySection, "Panel.0.EventHistoryDeviceIds", ""), "1, 2, -3");
    EXPECT_EQ(ini.readString(kHistorySection, "Panel.0.EventHistoryEnabledEvents", ""), "Motion,Input 1");

    // Through the text form, as the layouts file stores it.
    kova::TIniFile reread(nullptr, false);
    reread.setText(ini.getText());
    EventHistorySettings read;
    read.readFromIni(reread, kHistorySection, 0);
    EXPECT_EQ(read.historyId, 4);
    EXPECT_EQ(read.linkId, 2);
    EXPECT_EQ(read.serverIds, written.serverIds);
    EXPECT_EQ(read.deviceIds, written.deviceIds);  // -3 stays -3
    EXPECT_EQ(read.enabledEvents.lines, written.enabledEvents.lines);
    // Matches through the third pair, server 18446744073709551615 with device -3, so the order of
    // both lists must survive the round trip.
    EXPECT_TRUE(read.isEventEnabled(-3, 18446744073709551615ull, "Input 1"));
}

TEST(EventHistorySettings_numbers, MissingKeysReplaceWhatTheRecordHeld)
{
    EventHistorySettings settings;
    settings.historyId = 9;
    settings.linkId = 8;
    settings.serverIds = {1};
    settings.deviceIds = {1};
    settings.enabledEvents.lines = {"Motion"};
    kova::TIniFile ini(nullptr, false);
    // The section exists but holds nothing for panel 0, so a read that ignored the panel number
    // would give 5 instead of the default 1.
    ini.writeString(kHistorySection, "Panel.1.EventHistoryId", "5");  // another panel's key
    settings.readFromIni(ini, kHistorySection, 0);
    EXPECT_EQ(settings.historyId, 1);
    EXPECT_EQ(settings.linkId, 0);
    EXPECT_TRUE(settings.serverIds.empty());
    EXPECT_TRUE(settings.deviceIds.empty());
    EXPECT_EQ(settings.enabledEvents.count(), 0);
}

struct IdTextCase {
    const char* servers;
    const char* devices;
    std::vector<uint64_t> serverIds;
    std::vector<int> deviceIds;
};

class EventHistorySettings_parser_numbers : public ::testing::TestWithParam<IdTextCase> {};

TEST_P(EventHistorySettings_parser_numbers, ReadsIdTexts)
{
    kova::TIniFile ini(nullptr, false);
    // Written as raw text, because writeToIni could not produce malformed lists such as "5,,6".
    ini.writeString(kHistorySection, "Panel.2.EventHistoryServerIds", GetParam().servers);
    ini.writeString(kHistorySection, "Panel.2.EventHistoryDeviceIds", GetParam().devices);
    EventHistorySettings settings;
    settings.readFromIni(ini, kHistorySection, 2);
    EXPECT_EQ(settings.serverIds, GetParam().serverIds);
    EXPECT_EQ(settings.deviceIds, GetParam().deviceIds);
}

// An empty piece between commas reads as 0 and keeps its place, so "5,,6" gives 5, 0, 6 and later
// ids stay paired. A trailing comma adds no entry, spaces around a number are dropped, and "x"
// reads as 0.
INSTANTIATE_TEST_SUITE_P(Texts, EventHistorySettings_parser_numbers,
                         ::testing::Values(IdTextCase{"5,,6", "5,,6", {5, 0, 6}, {5, 0, 6}},
                                           IdTextCase{"5,6,", " -3 , x", {5, 6}, {-3, 0}}, IdTextCase{"", "", {}, {}},
                                           IdTextCase{" 7 ,  12 ", "1,2", {7, 12}, {1, 2}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(EventHistorySettings, FilterNeedsTheFollowedDeviceAndTheExactEventName)
{
    EventHistorySettings settings;
    // Zero ids and an empty name match nothing in a fresh record, whose lists are empty.
    EXPECT_FALSE(settings.isEventEnabled(0, 0, ""));
    EXPECT_FALSE(settings.isEventEnabled(1, 7, "Motion"));

    settings.serverIds = {7, 12, 99};
    settings.deviceIds = {1, 2};  // server 99 has no device: not followed
    settings.enabledEvents.lines = {"Motion"};
    // Server 12 and device 2 both stand at index 1 of their lists.
    EXPECT_TRUE(settings.isEventEnabled(2, 12, "Motion"));
    EXPECT_FALSE(settings.isEventEnabled(2, 12, "motion"));
    EXPECT_FALSE(settings.isEventEnabled(2, 7, "Motion"));  // device 2 is followed on server 12 only
    // The absent device of server 99 does not count as device 0.
    EXPECT_FALSE(settings.isEventEnabled(0, 99, "Motion"));
}

TEST(EventHistorySettings, AssignmentKeepsTheTargetsNewestEventTime)
{
    EventHistorySettings source;
    source.historyId = 3;
    source.linkId = 2;
    source.serverIds = {7};
    source.deviceIds = {1};
    source.enabledEvents.lines = {"Motion"};
    source.enabledEvents.delimiter = ";";
    source.newestEventTime = kova::TDateTime(100.5);

    EventHistorySettings target;
    target.newestEventTime = kova::TDateTime(42.25);
    target = source;
    EXPECT_EQ(target.historyId, 3);
    EXPECT_EQ(target.linkId, 2);
    EXPECT_EQ(target.serverIds, source.serverIds);
    EXPECT_EQ(target.deviceIds, source.deviceIds);
    EXPECT_EQ(target.enabledEvents.lines, source.enabledEvents.lines);
    EXPECT_EQ(target.enabledEvents.delimiter, ";");
    // The target keeps its own 42.25 and does not take the source's 100.5, unlike the settings
    // above.
    EXPECT_EQ(target.newestEventTime.value(), 42.25);

    // Assigning a record to itself must leave its settings intact.
    target = *&target;
    EXPECT_EQ(target.historyId, 3);
}

}  // namespace
