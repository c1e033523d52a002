// Camera request entries, device stream entries and event-type selections.
#include "common/model/records/camera_request_entry.h"
#include "common/model/records/device_stream_entry.h"
#include "common/model/records/event_type_selection.h"
#include "common/network/nvpacket/nvpacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace kc = vms_common::kova_core;
using vms_common::network::TNVPacket;

namespace {

// The fields of a packet as (id, 32-bit value) pairs, read back from its finished bytes.
std::vector<std::pair<uint32_t, int32_t>> intFields(TNVPacket& packet)
{
    packet.finish();
    const TNVPacket parsed(packet);
    std::vector<std::pair<uint32_t, int32_t>> fields;
    for (const auto& item : parsed.items()) {
        EXPECT_EQ(item.size, 4) << "item " << fields.size();
        int32_t value = 0;
        if (item.size >= 4) {
            std::memcpy(&value, item.data, 4);
        }
        fields.emplace_back(item.id, value);
    }
    return fields;
}

std::vector<std::pair<uint32_t, int32_t>> expectedFields(std::initializer_list<int32_t> values)
{
    std::vector<std::pair<uint32_t, int32_t>> fields;
    for (int32_t value : values) {
        fields.emplace_back(0x40110005u, value);
    }
    return fields;
}

}  // namespace

TEST(CameraRequestEntry, WritesDeviceIdPairCountAndPairs)
{
    kc::CameraRequestEntry entry(7);
    EXPECT_FALSE(entry.pairsAdded);
    entry.addPair(1, 2);
    entry.addPair(3, 4);
    EXPECT_TRUE(entry.pairsAdded);
    entry.flag = true;  // never written

    TNVPacket packet(0x4003011E);
    entry.write(packet);
    EXPECT_EQ(intFields(packet), expectedFields({7, 2, 1, 2, 3, 4}));
}

TEST(CameraRequestEntry, EntriesWithoutPairsFollowEachOther)
{
    TNVPacket packet(0x4003011E);
    kc::CameraRequestEntry(7).write(packet);
    kc::CameraRequestEntry(-3).write(packet);
    kc::CameraRequestEntry().write(packet);
    EXPECT_EQ(intFields(packet), expectedFields({7, 0, -3, 0, 0, 0}));
}

TEST(DeviceStreamEntry, ClearMulticastAlsoDropsRecording)
{
    kc::DeviceStreamEntry entry;
    entry.recordStream = true;
    entry.multicastEnabled = true;
    entry.multicastType = kc::kMulticastTypeRtspManual;
    entry.multicastPort = 5000;
    entry.multicastAddress = "239.1.1.1";
    entry.streamProfile = "profile1";
    entry.vcaStream = true;

    entry.clearMulticast();
    EXPECT_FALSE(entry.recordStream);
    EXPECT_FALSE(entry.multicastEnabled);
    EXPECT_EQ(entry.multicastType, "MulticastTypePassive");
    EXPECT_EQ(entry.multicastPort, 2);
    EXPECT_EQ(entry.multicastAddress, "");
    EXPECT_EQ(entry.streamProfile, "profile1");
    EXPECT_TRUE(entry.vcaStream);
}

TEST(DeviceStreamEntry, ClearMultiStreamAndRtspAutoTargetTouchOnlyTheirFields)
{
    kc::DeviceStreamEntry entry;
    entry.streamProfile = "profile2";
    entry.maxPanelWidth = 1920;
    entry.multicastEnabled = true;
    entry.multicastPort = 5004;
    entry.multicastAddress = "239.0.0.9";
    entry.multicastType = kc::kMulticastTypeRtspAuto;

    kc::DeviceStreamEntry expected = entry;
    entry.clearMultiStream();
    expected.streamProfile.clear();
    expected.maxPanelWidth = 0;
    EXPECT_EQ(entry, expected);

    entry.clearRtspAutoTarget();
    EXPECT_EQ(entry.multicastPort, 2);
    EXPECT_EQ(entry.multicastAddress, "");
    EXPECT_TRUE(entry.multicastEnabled);
    EXPECT_EQ(entry.multicastType, "MulticastTypeRTSPAuto");
}

TEST(DeviceStreamEntry, EqualityLooksAtTheEditedFieldsOnly)
{
    struct Change {
        const char* field;
        std::function<void(kc::DeviceStreamEntry&)> apply;
        bool stillEqual;
    };
    const Change changes[] = {
        {"enabled", [](auto& e) { e.enabled = true; }, false},
        {"recordStream", [](auto& e) { e.recordStream = true; }, false},
        {"multicastEnabled", [](auto& e) { e.multicastEnabled = true; }, false},
        {"multicastAddress", [](auto& e) { e.multicastAddress = "239.1.1.1"; }, false},
        {"multicastPort", [](auto& e) { e.multicastPort = 7; }, false},
        {"streamProfile", [](auto& e) { e.streamProfile = "p"; }, false},
        {"maxPanelWidth", [](auto& e) { e.maxPanelWidth = 640; }, false},
        {"multicastType", [](auto& e) { e.multicastType = kc::kMulticastTypeRtspAuto; }, false},
        {"vcaStream", [](auto& e) { e.vcaStream = true; }, false},
        {"path", [](auto& e) { e.path = "/stream2"; }, false},
        {"bitrate", [](auto& e) { e.bitrate = 4096; }, true},
        {"resolution", [](auto& e) { e.resolution = "1920x1080"; }, true},
        {"frameRate", [](auto& e) { e.frameRate = 25; }, true},
        {"govLength", [](auto& e) { e.govLength = 50; }, true},
        {"bandwidth", [](auto& e) { e.bandwidth = 100; }, true},
    };
    for (const Change& change : changes) {
        const kc::DeviceStreamEntry base;
        kc::DeviceStreamEntry changed;
        change.apply(changed);
        EXPECT_EQ(base == changed, change.stillEqual) << change.field;
        EXPECT_EQ(base != changed, !change.stillEqual) << change.field;
    }
}

TEST(EventTypeSelection, NamesFollowTableOrderAndAnyEnabledEntryCounts)
{
    const std::vector<EventTypeInfo> table = {
        {"Alpha", 0, {1}, 5, 0}, {"Beta", 0, {1}, 7, 0}, {"Gamma", 0, {1}, 5, 0}, {"Delta", 0, {1}, 9, 0}};
    kova::StringList names(std::vector<std::string>{"left over"});

    kc::enabledEventTypeNames({{9, false}, {7, true}, {5, false}, {5, true}}, names, table);
    EXPECT_EQ(names.lines, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_TRUE(names.contains("Beta"));
    EXPECT_FALSE(names.contains("Delta"));
    EXPECT_FALSE(names.contains("beta"));
}

TEST(EventTypeSelection, EmptyOrAllDisabledSelectionStillClearsTheList)
{
    const std::vector<EventTypeInfo> table = {{"Alpha", 0, {1}, 5, 0}};
    for (const kc::EventTypeSelection& selection : {kc::EventTypeSelection{}, kc::EventTypeSelection{{5, false}}}) {
        kova::StringList names(std::vector<std::string>{"stale"});
        kc::enabledEventTypeNames(selection, names, table);
        EXPECT_EQ(names.count(), 0);
    }
}

TEST(EventTypeSelection, UsesTheProgramsEventTypeTable)
{
    std::vector<const EventTypeInfo*> coded;
    for (const EventTypeInfo& type : eventTypes()) {
        if (type.code != -1) {
            coded.push_back(&type);
        }
    }
    ASSERT_GE(coded.size(), 2u);
    const EventTypeInfo* first = coded.front();
    const EventTypeInfo* last = coded.back();
    kova::StringList names;
    kc::enabledEventTypeNames({{last->code, true}, {first->code, true}}, names);
    ASSERT_GE(names.count(), 2);
    EXPECT_EQ(names.lines.front(), first->name);
    EXPECT_EQ(names.lines.back(), last->name);
}
