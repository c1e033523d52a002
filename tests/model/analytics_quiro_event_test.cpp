// Object-recognition events and track segments: event records typed in from their layout, labels, the
// bounds checks of the readers, copies, packets and stored forms.
#include <gtest/gtest.h>

#include <cstring>

#include "common/model/analytics/process/quiro_event_data.h"
#include "tests/model/analytics_test_support.h"

namespace {

using namespace vms_common::kova_core;
using vexor::test::analytics::bytesOf;
using vexor::test::analytics::fieldsOf;
using vexor::test::analytics::hexBytes;
using vexor::test::analytics::RecordingWriter;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;

// An event record: length, kind, type, then the payload bytes.
std::string quiroEventRecord(int32_t kind, int32_t type, const std::string& payload)
{
    // The header is three 32-bit integers, and the stated length includes those 12 bytes: a
    // payload of 8 gives 20. The integers are copied in the machine's byte order.
    std::string record(12, '\0');
    const int32_t length = static_cast<int32_t>(12 + payload.size());
    std::memcpy(&record[0], &length, 4);
    std::memcpy(&record[4], &kind, 4);
    std::memcpy(&record[8], &type, 4);
    return record + payload;
}

// Gives the four bytes of a number as they lie in memory, for building payloads by hand.
std::string quiroInt32Bytes(int32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// Each type has a fixed block before its text, and the label is the type's or rule's name, a colon
// and that text. An unknown type is still accepted, with an empty label.
TEST(QuiroEventData_parser, PayloadsAndLabelsByEventType)
{
    struct Case {
        const char* name;
        int32_t type;
        std::string payload;
        std::string text;
        int32_t zoneRule;
    };
    // A zone holds eight points of two 32-bit values, so 8 * 8 = 64 bytes follow its two leading
    // integers.
    const std::string eightPoints(64, '\x01');
    // The fixed blocks are 16 bytes for a tripwire, 4 + 4 + 64 for a zone, 4 for a scene change
    // and 32 for a multiline tripwire. A zone's label starts with the name of its rule, so rule 9,
    // which has none, leaves only the colon and the text.
    const Case cases[] = {
        {"tripwire", quiroEventTripwire, std::string(16, '\x7f') + std::string("crossed\0", 8), "Tripwire: crossed", 0},
        {"zone, rule 6", quiroEventZone,
         quiroInt32Bytes(6) + quiroInt32Bytes(3) + eightPoints + std::string("bag\0", 4), "Taken away: bag", 6},
        {"zone, rule 9", quiroEventZone, quiroInt32Bytes(9) + quiroInt32Bytes(0) + eightPoints + std::string("x\0", 2),
         ": x", 9},
        {"scene change", quiroEventSceneChange, hexBytes("01020304") + std::string("cam\0", 4), "Scene change: cam", 0},
        {"multiline tripwire", quiroEventMultilineTripwire, std::string(32, '\0') + std::string("m\0", 2),
         "Multiline tripwire: m", 0},
        {"occupancy: payload not read, label still given", quiroEventOccupancy, "whatever", "Occupancy: ", 0},
        {"dwell time", quiroEventDwellTime, "", "DwellTime: ", 0},
        {"unknown type: no label", 0x40060072, "abc", "", 0},
        {"text without its zero ends with the record", quiroEventSceneChange, "1234open", "Scene change: open", 0},
    };
    for (const Case& c : cases) {
        TQuiroEventData event;
        const std::string record = quiroEventRecord(0x40060069, c.type, c.payload);
        ASSERT_TRUE(event.setData(record.data(), static_cast<int32_t>(record.size()))) << c.name;
        EXPECT_EQ(event.text(), c.text) << c.name;
        EXPECT_EQ(event.zoneRule(), c.zoneRule) << c.name;
        EXPECT_EQ(event.eventType(), c.type) << c.name;
        EXPECT_EQ(event.kind(), 0x40060069) << c.name;
        // data() gives the record with its header and payload() the part behind it. Both hold for
        // types whose payload isn't interpreted as well.
        EXPECT_EQ(bytesOf(event.data(), event.size()), record) << c.name;
        EXPECT_EQ(bytesOf(event.payload(), event.payloadSize()), c.payload) << c.name;
    }
}

TEST(QuiroEventData_parser, SegmentTripwiresReadTheirPointsAndTheTextBehindThem)
{
    TQuiroEventData event;
    // A count comes first, then that many pairs, then the text, so with three points the text
    // starts at payload offset 4 + 3 * 8 = 28. The last pair has the top bit set to show that
    // coordinates are read as unsigned values.
    const std::string segment = quiroInt32Bytes(3) + hexBytes("01000000 02000000 03000000 04000000 ffffffff 00000080") +
                                std::string("fence\0", 6);
    std::string record = quiroEventRecord(0x40060002, quiroEventSegmentTripwire, segment);
    ASSERT_TRUE(event.setData(record.data(), static_cast<int32_t>(record.size())));
    ASSERT_EQ(event.points().size(), 3u);
    EXPECT_EQ(event.points()[1], (TPointUnsigned{3, 4}));
    EXPECT_EQ(event.points()[2], (TPointUnsigned{0xFFFFFFFFu, 0x80000000u}));
    EXPECT_EQ(event.text(), "Segment tripwire: fence");

    // Two counted lists follow each other, so the second count can only be found after the first
    // list: 4 + 8 bytes, then 4 + 16, which puts the text at offset 32.
    const std::string lines = quiroInt32Bytes(1) + hexBytes("05000000 06000000") + quiroInt32Bytes(2) +
                              hexBytes("07000000 08000000 09000000 0a000000") + std::string("two\0", 4);
    record = quiroEventRecord(0x40060002, quiroEventMultilineSegmentTripwire, lines);
    ASSERT_TRUE(event.setData(record.data(), static_cast<int32_t>(record.size())));
    // The same object held three points from the record before; setData() has to clear them, as
    // this type fills linePoints() instead.
    EXPECT_TRUE(event.points().empty());
    ASSERT_EQ(event.linePoints()[0].size(), 1u);
    ASSERT_EQ(event.linePoints()[1].size(), 2u);
    EXPECT_EQ(event.linePoints()[1][1], (TPointUnsigned{9, 10}));
    EXPECT_EQ(event.text(), "Multiline segment tripwire: two");
}

TEST(QuiroEventData_parser, RecordsThatDoNotHoldWhatTheyStateAreRejected)
{
    // The smallest tripwire with a text: 12 bytes of header, 16 of coordinates and one letter, 29
    // in all.
    const std::string good = quiroEventRecord(0x40060002, quiroEventTripwire, std::string(16, '\0') + "t");
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string longer = good;
    // States 30 bytes while only 29 are handed over.
    const int32_t claimed = static_cast<int32_t>(good.size() + 1);
    std::memcpy(&longer[0], &claimed, 4);
    std::string shortHeader = good;
    const int32_t eleven = 11;
    std::memcpy(&shortHeader[0], &eleven, 4);
    // Every count or fixed block has to fit in the record before it is read. The segment case
    // claims two points, 16 bytes, but brings only 8; the last case has an empty first line and
    // then a second line of five points with no bytes behind it.
    const Case cases[] = {
        {"length above the bytes", longer},
        {"length below the header", shortHeader},
        {"tripwire without its coordinates", quiroEventRecord(0x40060002, quiroEventTripwire, std::string(15, '\0'))},
        {"zone without its points",
         quiroEventRecord(0x40060002, quiroEventZone, quiroInt32Bytes(1) + quiroInt32Bytes(8))},
        {"segment count beyond the record",
         quiroEventRecord(0x40060002, quiroEventSegmentTripwire, quiroInt32Bytes(2) + std::string(8, '\0'))},
        {"negative segment count", quiroEventRecord(0x40060002, quiroEventSegmentTripwire, quiroInt32Bytes(-1))},
        {"second line missing",
         quiroEventRecord(0x40060002, quiroEventMultilineSegmentTripwire, quiroInt32Bytes(0) + quiroInt32Bytes(5))},
    };
    for (const Case& c : cases) {
        TQuiroEventData event;
        // A valid record goes in first, so the checks below show that a rejected one clears the
        // event instead of leaving the old payload and label behind.
        ASSERT_TRUE(event.setData(good.data(), static_cast<int32_t>(good.size())));
        EXPECT_FALSE(event.setData(c.bytes.data(), static_cast<int32_t>(c.bytes.size()))) << c.name;
        EXPECT_EQ(event.size(), 0) << c.name;
        EXPECT_EQ(event.payload(), nullptr) << c.name;
        EXPECT_TRUE(event.text().empty()) << c.name;
        EXPECT_EQ(event.eventType(), 0) << c.name;
    }
    // Fewer than four bytes are ignored: the record keeps what it held.
    TQuiroEventData event;
    ASSERT_TRUE(event.setData(good.data(), static_cast<int32_t>(good.size())));
    EXPECT_FALSE(event.setData("\x10\0\0", 3));
    EXPECT_EQ(event.text(), "Tripwire: t");
}

TEST(QuiroEventData, CopiesKeepTheirOwnBytesButNotTimeOrZoneRule)
{
    const std::string record = quiroEventRecord(
        0x401A0065, quiroEventZone, quiroInt32Bytes(2) + quiroInt32Bytes(1) + std::string(64, '\x02') + "left");
    // Held by pointer so that the source can be destroyed before the copy is looked at.
    auto source = std::make_unique<TQuiroEventData>();
    ASSERT_TRUE(source->setData(record.data(), static_cast<int32_t>(record.size())));
    source->setDeviceId(17);
    source->setValid(true);
    source->setTime(kova::TDateTime(45000.25));
    TQuiroEventData copy;
    copy.assign(*source);
    source.reset();  // the copy must not point into the source's bytes
    EXPECT_EQ(bytesOf(copy.data(), copy.size()), record);
    EXPECT_EQ(bytesOf(copy.payload(), copy.payloadSize()), record.substr(12));
    // The label is copied as finished text. It still names the rule, "Exits", although the copy's
    // own zone rule is 0.
    EXPECT_EQ(copy.text(), "Exits: left");
    EXPECT_EQ(copy.kind(), 0x401A0065);
    EXPECT_EQ(copy.eventType(), quiroEventZone);
    EXPECT_EQ(copy.deviceId(), 17);
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.zoneRule(), 0);
    // The time isn't carried over either, so whoever needs it has to set it on the copy.
    EXPECT_EQ(copy.time().value(), 0.0);
}

TEST(QuiroEventData, PacketAndStoredForm)
{
    const std::string record = quiroEventRecord(0x4006006A, quiroEventSceneChange, "0000dark");
    TQuiroEventData event;
    ASSERT_TRUE(event.setData(record.data(), static_cast<int32_t>(record.size())));
    TNVPacket packet(0x400D012D);
    // Writes two fields: the whole record, header included, with the event's kind as field id, and
    // the label as a text field.
    event.toPacket(packet);
    const auto fields = fieldsOf(packet);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].id, 0x4006006Au);
    EXPECT_EQ(fields[0].bytes, record);  // 24 bytes: no padding
    EXPECT_EQ(fields[1].id, kNVTextFieldId);
    // The label has 18 characters and its closing zero makes 19; only these are compared, so bytes
    // behind the zero don't matter.
    EXPECT_EQ(fields[1].bytes.substr(0, 19), std::string("Scene change: dark\0", 19));

    RecordingWriter writer;
    // The stored form is the raw record without the label, which can be built again from it. The
    // day passed in goes to the writer unchanged.
    EXPECT_TRUE(event.saveTo(kova::TDateTime(45001.0), writer));
    ASSERT_EQ(writer.records.size(), 1u);
    EXPECT_EQ(writer.records[0].typeName, "QuiroEvent");
    EXPECT_EQ(writer.records[0].version, 1);
    EXPECT_EQ(writer.records[0].day, 45001.0);
    EXPECT_EQ(writer.records[0].bytes, record);
}

// The stream is a 32-bit count followed by segments of 24 bytes each, and it must stay in step
// with trackCount() through every change.
TEST(QuiroTrackingData_parser, SegmentsCountsAndResets)
{
    QuiroTrackingData tracks;
    EXPECT_EQ(tracks.trackCount(), 0);
    // Even an empty object holds its count, so the stream is never shorter than four bytes here.
    EXPECT_EQ(tracks.stream().size(), 4u);
    const std::string segment = hexBytes("0000803f 00000000 0000003f 0000803e 00ff0000 32000000");
    // Only a pointer is passed, with no length, so the caller must supply a full 24-byte segment.
    // The count at the start of the stream is raised as well, and the stream grows to 4 + 24 = 28
    // bytes.
    tracks.addTrack(segment.data());
    EXPECT_EQ(tracks.trackCount(), 1);
    EXPECT_EQ(tracks.stream().size(), 28u);
    EXPECT_EQ(bytesOf(tracks.firstTrack(), 24), segment);
    EXPECT_EQ(bytesOf(tracks.stream().memory(), 4), quiroInt32Bytes(1));

    const std::string two = quiroInt32Bytes(2) + segment + segment;
    // Replaces what was held instead of adding to it: the total is 2, not 3.
    EXPECT_TRUE(tracks.setData(two.data(), static_cast<int32_t>(two.size())));
    EXPECT_EQ(tracks.trackCount(), 2);
    TNVPacket packet(0x400D012D);
    tracks.toPacket(packet);
    const auto fields = fieldsOf(packet);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].id, 0x40060003u);
    EXPECT_EQ(fields[0].bytes, two);

    // Two segments need 4 + 2 * 24 = 52 bytes and this text has 51. Reading by the count alone
    // would run one byte past the end.
    const std::string short1 = quiroInt32Bytes(2) + segment + segment.substr(0, 23);
    const std::string negative = quiroInt32Bytes(-1);
    // The last input is too short even to hold the count. After each refusal the object is empty
    // but usable, with its count of zero in place and no first track to point to.
    for (const std::string& bad : {short1, negative, std::string("\x01\0", 2)}) {
        EXPECT_FALSE(tracks.setData(bad.data(), static_cast<int32_t>(bad.size())));
        EXPECT_EQ(tracks.trackCount(), 0);
        EXPECT_EQ(tracks.firstTrack(), nullptr);
        EXPECT_EQ(tracks.stream().size(), 4u);
    }

    RecordingWriter writer;
    // Saving returns false and hands the writer nothing. data() and size() report no record
    // either, although the stream still has its four bytes.
    EXPECT_FALSE(tracks.saveTo(kova::TDateTime(45000.0), writer));
    EXPECT_TRUE(writer.records.empty());
    EXPECT_EQ(tracks.data(), nullptr);
    EXPECT_EQ(tracks.size(), 0);
    tracks.setValid(true);
    tracks.addTrack(segment.data());
    // Besides dropping the segments, reset() takes back the valid flag, so a reused object has to
    // be marked valid again.
    tracks.reset();
    EXPECT_EQ(tracks.trackCount(), 0);
    EXPECT_EQ(tracks.stream().size(), 4u);
    EXPECT_FALSE(tracks.isValid());
}

}  // namespace
