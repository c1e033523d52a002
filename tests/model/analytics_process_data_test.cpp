// Process data records: the byte forms of plates, matches, motion grids and GPS positions against bytes
// typed in from their layouts, the bounds checks of every reader, packets and stored forms.
#include <gtest/gtest.h>

#include <cstring>

#include "common/base/pools/object_pool.h"
#include "common/model/analytics/process/motion_data.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/process/quiro_data.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/analytics/process/timeline_data.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/test_support.h"
#include "tests/model/analytics_test_support.h"

namespace {

using namespace vms_common::kova_core;
using vexor::test::analytics::bytesOf;
using vexor::test::analytics::fieldsOf;
using vexor::test::analytics::hexBytes;
using vexor::test::analytics::RecordingWriter;
using vms_common::network::TNVPacket;

// One plate "ABC", confidence 987, box left 10, top 20, right 110, bottom 60, value 250.
const std::string kPlateABC = hexBytes("01000000"  // count 1
                                       "04000000 41424300"  // L = 4, "ABC" and its zero
                                       "db030000"  // confidence 987
                                       "0a000000 14000000"  // left 10, top 20
                                       "6e000000 3c000000"  // right 110, bottom 60
                                       "fa000000");  // value 250

// ---- Plates

TEST(PlavikData_parser, DecodesTheGoldenPlateAndEncodesTheSameBytes)
{
    PlavikData data;
    ASSERT_TRUE(data.setData(kPlateABC.data(), static_cast<int32_t>(kPlateABC.size())));
    ASSERT_EQ(data.plates().size(), 1u);
    const PlavikPlate& plate = data.plates()[0];
    EXPECT_EQ(plate.text, "ABC");
    EXPECT_EQ(plate.confidence, 987);
    EXPECT_EQ(plate.left, 10);
    EXPECT_EQ(plate.top, 20);
    EXPECT_EQ(plate.right, 110);
    EXPECT_EQ(plate.bottom, 60);
    EXPECT_EQ(plate.value, 250);
    EXPECT_EQ(bytesOf(data.data(), data.size()), kPlateABC);
}

TEST(PlavikData_parser, EncodesAPlateInTheWireOrderOfTheBox)
{
    PlavikData data;
    PlavikPlate& plate = data.plates()[0];
    plate.text = "ABC";
    plate.confidence = 987;
    plate.left = 10;
    plate.top = 20;
    plate.right = 110;
    plate.bottom = 60;
    plate.value = 250;
    plate.secondText = "never written";
    data.encode();
    EXPECT_EQ(bytesOf(data.data(), data.size()), kPlateABC);
}

TEST(PlavikData_parser, FreshAndEmptyRecords)
{
    PlavikData fresh;
    fresh.encode();
    EXPECT_EQ(bytesOf(fresh.data(), fresh.size()), hexBytes("01000000 01000000 00") + std::string(24, '\0'));

    PlavikData empty;
    const std::string zero(4, '\0');
    ASSERT_TRUE(empty.setData(zero.data(), 4));
    EXPECT_TRUE(empty.plates().empty());
    EXPECT_EQ(bytesOf(empty.data(), empty.size()), zero);
}

TEST(PlavikData_parser, TheNextEntryIsFoundBySkippingTheStatedLength)
{
    // The first text's zero comes before the end of its stated length of 6.
    const std::string bytes = hexBytes("02000000"
                                       "06000000 4142007a7a7a") +
                              std::string(24, '\x01') + hexBytes("02000000 5a00") + std::string(24, '\x02');
    PlavikData data;
    ASSERT_TRUE(data.setData(bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(data.plates().size(), 2u);
    EXPECT_EQ(data.plates()[0].text, "AB");
    EXPECT_EQ(data.plates()[0].confidence, 0x01010101);
    EXPECT_EQ(data.plates()[1].text, "Z");
    EXPECT_EQ(data.plates()[1].value, 0x02020202);
}

TEST(PlavikData_parser, RejectsEveryTruncationOfTheGoldenBytes)
{
    for (size_t length = 0; length < kPlateABC.size(); ++length) {
        PlavikData data;
        EXPECT_FALSE(data.setData(kPlateABC.data(), static_cast<int32_t>(length))) << length;
        EXPECT_TRUE(data.plates().empty()) << length;
        EXPECT_EQ(data.size(), 0) << length;
    }
}

TEST(PlavikData_parser, RejectsCountsAndLengthsThatDoNotFit)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"negative count", hexBytes("ffffffff")},
        {"count beyond the entries", hexBytes("02000000") + kPlateABC.substr(4)},
        {"huge count", hexBytes("ffffff7f") + kPlateABC.substr(4)},
        {"negative text length", hexBytes("01000000 feffffff") + std::string(40, '\0')},
        {"text length past the bytes", hexBytes("01000000 ffff0000 414243")},
        {"text without its zero", hexBytes("01000000 03000000 414243") + std::string(24, '\0')},
    };
    for (const Case& c : cases) {
        PlavikData data;
        EXPECT_FALSE(data.setData(c.bytes.data(), static_cast<int32_t>(c.bytes.size()))) << c.name;
        EXPECT_TRUE(data.plates().empty()) << c.name;
    }
    PlavikData none;
    EXPECT_FALSE(none.setData(nullptr, 100));
}

TEST(PlavikData_parser, PacketOnlyForTheAnalysisStreamWithProcessedFramesOn)
{
    struct Case {
        int vcaStreamIndex;
        int streamIndex;
        bool sendProcessed;
        bool added;
    };
    const Case cases[] = {{1, 1, true, true}, {1, 2, true, false}, {1, 1, false, false}, {0, 0, true, true}};
    for (const Case& c : cases) {
        TDeviceSettings device;
        device.VCAStreamIndex->setValue(c.vcaStreamIndex);
        TProcessSettings settings;
        settings.plavikSendProcessedFrames()->setValue(c.sendProcessed);
        PlavikData data;
        data.setData(kPlateABC.data(), static_cast<int32_t>(kPlateABC.size()));
        TNVPacket packet(0x400D012D);
        data.toPacket(packet, device, settings, c.streamIndex);
        data.toPacket(packet);  // the packet-only form adds nothing
        const auto fields = fieldsOf(packet);
        ASSERT_EQ(fields.size(), c.added ? 1u : 0u) << c.vcaStreamIndex << " " << c.streamIndex;
        if (c.added) {
            EXPECT_EQ(fields[0].id, 0x40070001u);
            EXPECT_EQ(fields[0].bytes, kPlateABC);
        }
    }
}

// ---- Matches

// Match id 7, day count 45000.5, device 3, plate "XY1", person 12.
const std::string kMatch = hexBytes("07000000 0000000010f9e540 03000000 58593100 0c000000");

TEST(PlavikMatch_parser, DecodesAndEncodesTheGoldenBytes)
{
    TPlavikMatch match;
    ASSERT_TRUE(match.setData(kMatch.data(), static_cast<int32_t>(kMatch.size())));
    EXPECT_EQ(match.id(), 7);
    EXPECT_EQ(match.time().value(), 45000.5);
    EXPECT_EQ(match.deviceId(), 3);
    EXPECT_EQ(match.plateText(), "XY1");
    EXPECT_EQ(match.personId(), 12);
    match.encode();
    EXPECT_EQ(bytesOf(match.stream().memory(), static_cast<int32_t>(match.stream().size())), kMatch);
}

TEST(PlavikMatch_parser, TruncatedBytesLeaveTheRecordUnchanged)
{
    for (size_t length = 0; length < kMatch.size(); ++length) {
        TPlavikMatch match;
        match.setId(99);
        match.setPlateText("KEEP");
        EXPECT_FALSE(match.setData(kMatch.data(), static_cast<int32_t>(length))) << length;
        EXPECT_EQ(match.id(), 99) << length;
        EXPECT_EQ(match.plateText(), "KEEP") << length;
    }
}

TEST(PlavikMatch_parser, TimeKeepsItsFullDoubleAndResetKeepsTheKind)
{
    TPlavikMatch match;
    const double day = 45123.123456789012;
    match.setTime(kova::TDateTime(day));
    match.setPlateText("P");
    match.setServerId(5);
    match.encode();
    TPlavikMatch copy;
    ASSERT_TRUE(copy.setData(match.stream().memory(), static_cast<int32_t>(match.stream().size())));
    EXPECT_EQ(copy.time().value(), day);

    match.reset();
    EXPECT_EQ(match.typeCode(), 1);
    EXPECT_EQ(match.typeName(), "Plavik");
    EXPECT_EQ(match.serverId(), 0u);
    EXPECT_EQ(match.plateText(), "");
    EXPECT_EQ(match.extension(), ".plavikmatch");
}

TEST(PlavikMatch, DateTimeStringShowsTheLocalDay)
{
    TPlavikMatch match;
    // Before 1970 the local form of a time is day 0 whatever the time zone.
    match.setTime(kova::TDateTime(100.0));
    EXPECT_EQ(match.DateTimeString(), "30-12-1899 00:00:00");
    match.setTime(kova::TDateTime::nowUtc());
    EXPECT_EQ(match.DateTimeString(), match.time().utcToLocal().format("dd-mm-yyyy hh:nn:ss"));
    EXPECT_EQ(match.DateTimeString().size(), 19u);
}

TEST(PlavikMatch_parser, SavesAndLoadsItsFile)
{
    vexor::test::TempDir temp;
    const std::string base = temp.path() + "/match1";
    TPlavikMatch match;
    ASSERT_TRUE(match.setData(kMatch.data(), static_cast<int32_t>(kMatch.size())));
    ASSERT_TRUE(match.save(base));
    EXPECT_EQ(vexor::test::readFile(base + ".plavikmatch"), kMatch);

    TPlavikMatch loaded;
    EXPECT_FALSE(loaded.load(temp.path() + "/missing"));
    EXPECT_EQ(loaded.id(), 0);
    ASSERT_TRUE(loaded.load(base));
    EXPECT_EQ(loaded.plateText(), "XY1");
    EXPECT_EQ(loaded.personId(), 12);
}

TEST(PlavikMatch_parser, ReplyFieldsGiveMatchesWithTheirServerIds)
{
    TNVPacket reply(0x40070003);
    const uint64_t early = 111;
    const uint64_t server = 0x0102030405060708ull;
    reply.addField(fieldMatchServerId, &early, 8, processDataItemKind);  // before any match: ignored
    reply.addField(fieldPlavikMatch, kMatch.data(), static_cast<int32_t>(kMatch.size()), processDataItemKind);
    reply.addField(fieldMatchServerId, &server, 8, processDataItemKind);
    reply.addField(fieldPlavikMatch, kMatch.data(), 10, processDataItemKind);  // does not decode
    reply.addField(fieldMatchServerId, &early, 8, processDataItemKind);  // belongs to the bad one
    reply.addField(fieldPlavikMatch, kMatch.data(), static_cast<int32_t>(kMatch.size()), processDataItemKind);
    reply.finish();
    TNVPacket received{vms_common::network::NVStreamHandle()};
    ASSERT_TRUE(received.setStream(reply.takeStream()));
    const auto matches = readPlavikMatches(received);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0]->serverId(), server);
    EXPECT_EQ(matches[0]->plateText(), "XY1");
    EXPECT_EQ(matches[1]->serverId(), 0u);
}

TEST(PlavikMatch_parser, PacketHoldsTheMatchAndTheServerId)
{
    TPlavikMatch match;
    ASSERT_TRUE(match.setData(kMatch.data(), static_cast<int32_t>(kMatch.size())));
    match.setServerId(0x1122334455667788ull);
    TNVPacket packet(0x40070003);
    match.toPacket(packet);
    const auto fields = fieldsOf(packet);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].id, fieldPlavikMatch);
    EXPECT_EQ(fields[0].bytes, kMatch);
    EXPECT_EQ(fields[1].id, fieldMatchServerId);
    EXPECT_EQ(fields[1].bytes, hexBytes("8877665544332211"));
}

// ---- Motion

TEST(MotionData_parser, PackedFormSetsTheMarkedCells)
{
    const std::string bytes = hexBytes("04000000 02000000 81");
    TMotionData motion;
    EXPECT_EQ(motion.setData(bytes.data(), static_cast<int32_t>(bytes.size()), motionPackedForm), 2);
    EXPECT_EQ(motion.motionCount(), 2);
    ASSERT_EQ(motion.columns(), 4);
    ASSERT_EQ(motion.rows(), 2);
    const uint8_t expected[] = {8, 0, 0, 0, 0, 0, 0, 8};
    EXPECT_EQ(std::memcmp(motion.cells(), expected, 8), 0);
    EXPECT_EQ(bytesOf(reinterpret_cast<const char*>(motion.cells()) + 8, 8), hexBytes("04000000 02000000"));
}

TEST(MotionData_parser, EncodeWritesThePackedForm)
{
    TMotionData motion;
    motion.setGridSize(0, 0, 4, 2);
    motion.cells()[0] = 3;
    motion.cells()[7] = 1;
    motion.encode();
    EXPECT_EQ(bytesOf(motion.stream().memory(), motion.size()), hexBytes("04000000 02000000 81"));

    // And what encode writes reads back as the same grid.
    TMotionData back;
    EXPECT_EQ(back.setData(motion.stream().memory(), motion.size(), motionPackedForm), 2);
}

TEST(MotionData_parser, CellFormTakesTheCellsBeforeTheTrailer)
{
    const std::string bytes = hexBytes("05 00 07 03000000 01000000");
    TMotionData motion;
    EXPECT_EQ(motion.setData(bytes.data(), static_cast<int32_t>(bytes.size()), motionCellForm), 0);
    EXPECT_EQ(motion.columns(), 3);
    EXPECT_EQ(motion.rows(), 1);
    ASSERT_EQ(motion.cellBufferSize(), 11);
    EXPECT_EQ(bytesOf(reinterpret_cast<const char*>(motion.cells()), 11), bytes);

    // A smaller second frame leaves exactly its own cells and trailer.
    const std::string smaller = hexBytes("09 01000000 01000000");
    motion.setData(smaller.data(), static_cast<int32_t>(smaller.size()), motionCellForm);
    ASSERT_EQ(motion.cellBufferSize(), 9);
    EXPECT_EQ(bytesOf(reinterpret_cast<const char*>(motion.cells()), 9), smaller);
}

TEST(MotionData_parser, RejectedBytesChangeNothingButTheCount)
{
    std::string tooManyCells = hexBytes("29000000 1e000000");  // 41 x 30 = 1230 cells
    tooManyCells += std::string(154, '\xff');
    struct Case {
        const char* name;
        std::string bytes;
        int32_t form;
    };
    const Case cases[] = {
        {"cell form under 8 bytes", hexBytes("01 02 03 04 05 06 07"), motionCellForm},
        {"cell count not matching the trailer", hexBytes("01 02 03000000 01000000"), motionCellForm},
        {"negative cell-form size", hexBytes("ffffffff ffffffff"), motionCellForm},
        {"packed bits missing", hexBytes("10000000 02000000 ff ff ff"), motionPackedForm},
        {"packed head only", hexBytes("04000000"), motionPackedForm},
        {"negative packed size", hexBytes("feffffff 02000000 ff"), motionPackedForm},
        {"overflowing packed size", hexBytes("ffffff7f ffffff7f ff"), motionPackedForm},
        {"packed grid over 1200 cells", tooManyCells, motionPackedForm},
        {"unknown form", hexBytes("04000000 02000000 81"), 3},
    };
    for (const Case& c : cases) {
        TMotionData motion;
        const std::string before = hexBytes("04000000 02000000 ff");
        ASSERT_EQ(motion.setData(before.data(), static_cast<int32_t>(before.size()), motionPackedForm), 8);
        EXPECT_EQ(motion.setData(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.form), 0) << c.name;
        EXPECT_EQ(motion.motionCount(), 0) << c.name;
        EXPECT_EQ(motion.columns(), 4) << c.name;
        EXPECT_EQ(motion.rows(), 2) << c.name;
        EXPECT_EQ(motion.cells()[7], 8) << c.name;
    }
}

TEST(MotionData_parser, TheFullPackedGridFitsAndLargerGridsAreNotPacked)
{
    std::string full = hexBytes("28000000 1e000000");  // 40 x 30 = 1200 cells
    full += std::string(motionPackedBytes, '\xff');
    TMotionData motion;
    EXPECT_EQ(motion.setData(full.data(), static_cast<int32_t>(full.size()), motionPackedForm), 1200);
    motion.encode();
    EXPECT_EQ(bytesOf(motion.stream().memory(), motion.size()), full);

    // 50 x 30 cells arrive in the cell form; the packed form has no room for them.
    std::string cells(1500, '\x01');
    cells += hexBytes("32000000 1e000000");
    ASSERT_EQ(motion.setData(cells.data(), static_cast<int32_t>(cells.size()), motionCellForm), 0);
    ASSERT_EQ(motion.columns(), 50);
    motion.encode();
    EXPECT_EQ(motion.size(), 0);
}

TEST(MotionData_parser, PacketOnlyWhenValidAndResetEmptiesTheGrids)
{
    TMotionData motion;
    const std::string bytes = hexBytes("05 00 07 03000000 01000000");
    motion.setData(bytes.data(), static_cast<int32_t>(bytes.size()), motionCellForm);
    TNVPacket notValid(0x400D012D);
    motion.toPacket(notValid);
    EXPECT_TRUE(fieldsOf(notValid).empty());

    motion.setValid(true);
    TNVPacket packet(0x400D012D);
    motion.toPacket(packet);
    const auto fields = fieldsOf(packet);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].id, static_cast<uint32_t>(kindMotionData));
    EXPECT_EQ(fields[0].bytes.substr(0, 11), bytes);  // padded to 12
    EXPECT_EQ(fields[1].id, fieldMotionForm);
    EXPECT_EQ(fields[1].bytes, hexBytes("01000000"));

    motion.setTime(kova::TDateTime(45000.0));
    motion.reset();
    EXPECT_FALSE(motion.isValid());
    EXPECT_EQ(motion.time().value(), 0.0);
    EXPECT_EQ(motion.columns(), 0);
    EXPECT_EQ(motion.cellBufferSize(), 8);
    EXPECT_EQ(motion.analysisGridSize(), 0);
}

// ---- GPS

// Latitude 52.5, longitude 4.25, count 7.
const std::string kGps = hexBytes("0000000000404a40 0000000000001140 07000000");

TEST(GpsData_parser, ReadsTheGoldenPositionAndSendsItWithATrailingByte)
{
    GPSData gps;
    ASSERT_TRUE(gps.setData(kGps.data(), static_cast<int32_t>(kGps.size())));
    EXPECT_EQ(gps.latitude(), 52.5);
    EXPECT_EQ(gps.longitude(), 4.25);
    EXPECT_EQ(gps.count(), 7);
    EXPECT_TRUE(gps.hasFix());
    EXPECT_EQ(bytesOf(gps.data(), gps.size()), kGps);

    TNVPacket packet(0x400D012D);
    gps.toPacket(packet);
    const auto fields = fieldsOf(packet);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].id, static_cast<uint32_t>(kindGpsData));
    EXPECT_EQ(fields[0].bytes.substr(0, 21), kGps + std::string(1, '\0'));
}

TEST(GpsData_parser, FixNeedsAFreshNonZeroPosition)
{
    GPSData gps;
    ASSERT_TRUE(gps.setData(kGps.data(), static_cast<int32_t>(kGps.size())));
    gps.setFixTime(kova::TDateTime::nowUtc() - 6.0 / 86400.0);
    EXPECT_FALSE(gps.hasFix());
    gps.setFixTime(kova::TDateTime::nowUtc() - 3.0 / 86400.0);
    EXPECT_TRUE(gps.hasFix());

    const std::string zeroLatitude = std::string(8, '\0') + kGps.substr(8);
    ASSERT_TRUE(gps.setData(zeroLatitude.data(), static_cast<int32_t>(zeroLatitude.size())));
    EXPECT_FALSE(gps.hasFix());

    const std::string noCount = kGps.substr(0, 16) + hexBytes("00000000");
    ASSERT_TRUE(gps.setData(noCount.data(), static_cast<int32_t>(noCount.size())));
    EXPECT_FALSE(gps.hasFix());
}

TEST(GpsData_parser, ShortBytesAreRejectedAndLeaveNoFix)
{
    GPSData gps;
    ASSERT_TRUE(gps.setData(kGps.data(), static_cast<int32_t>(kGps.size())));
    for (int32_t length : {0, 8, 16, 19}) {
        EXPECT_FALSE(gps.setData(kGps.data(), length)) << length;
        EXPECT_FALSE(gps.hasFix()) << length;
        EXPECT_EQ(gps.latitude(), 0.0) << length;
    }
}

// ---- Detected objects

// One target: x 0, y 0, width 2147483648, height 4294967295, 4 unread bytes, extra bytes 1 to 8.
const std::string kTarget = hexBytes("00000000 00000000 00000080 ffffffff eeeeeeee 0102030405060708");

std::string targets(int32_t stated, int32_t present)
{
    std::string bytes(reinterpret_cast<const char*>(&stated), 4);
    for (int32_t i = 0; i < present; ++i) {
        bytes += kTarget;
    }
    return bytes;
}

TEST(QuiroData_parser, ReadsNormalisedBoxes)
{
    QuiroData data;
    const std::string bytes = targets(1, 1);
    ASSERT_TRUE(data.setData(bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(data.targetCount(), 1);
    const TQuiroTarget& target = *data.targets()[0];
    EXPECT_EQ(target.x, 0.0f);
    EXPECT_EQ(target.y, 0.0f);
    EXPECT_NEAR(target.width, 0.5f, 1e-6);
    EXPECT_EQ(target.height, 1.0f);
    EXPECT_EQ(target.state, 1);
    EXPECT_EQ(target.extra[0], 1);
    EXPECT_EQ(target.extra[7], 8);
    EXPECT_EQ(bytesOf(data.data(), data.size()), bytes);
}

TEST(QuiroData_parser, KeptDataStatesTheCountItKeeps)
{
    struct Case {
        int32_t stated;
        int32_t present;
        bool accepted;
        int32_t kept;
    };
    const Case cases[] = {
        {27, 27, true, 25},  // more than 25: the first 25 are kept, and the count says 25
        {27, 25, true, 25},  // the records beyond 25 are not needed
        {25, 25, true, 25}, {3, 2, false, 0},  // a stated record is missing
        {-4, 0, true, 0},   {0, 3, true, 0},
    };
    for (const Case& c : cases) {
        QuiroData data;
        const std::string bytes = targets(c.stated, c.present);
        EXPECT_EQ(data.setData(bytes.data(), static_cast<int32_t>(bytes.size())), c.accepted) << c.stated;
        EXPECT_EQ(data.targetCount(), c.kept) << c.stated;
        EXPECT_EQ(static_cast<int32_t>(data.targets().size()), c.kept) << c.stated;
        if (c.accepted) {
            EXPECT_EQ(bytesOf(data.data(), data.size()), targets(c.kept, c.kept)) << c.stated;
        } else {
            EXPECT_EQ(data.size(), 0) << c.stated;
        }
    }
}

TEST(QuiroData, StoredWithItsOwnTimeWhenSet)
{
    const std::pair<double, double> cases[] = {{0.0, 500.0}, {42.0, 42.0}};
    for (const auto& [own, written] : cases) {
        RecordingWriter writer;
        QuiroData data;
        data.setTime(kova::TDateTime(own));
        data.saveTo(kova::TDateTime(500.0), writer);
        ASSERT_EQ(writer.records.size(), 1u);
        EXPECT_EQ(writer.records[0].typeName, "Quiro");
        EXPECT_EQ(writer.records[0].day, written) << own;
    }
}

// ---- Text records and the base

TEST(TextProcessData, PacketConditionsPerKind)
{
    struct Case {
        const char* name;
        std::unique_ptr<details::TextProcessData> record;
        bool showAlarms;
        bool forced;
        bool added;
    };
    Case cases[] = {
        {"svg, nothing set", std::make_unique<SvgProcessData>(), false, false, false},
        {"svg, alarms shown", std::make_unique<SvgProcessData>(), true, false, true},
        {"svg, forced", std::make_unique<SvgProcessData>(), false, true, true},
        {"osm, alarms shown", std::make_unique<OSMProcessData>(), true, false, true},
        {"osm, nothing set", std::make_unique<OSMProcessData>(), false, false, false},
        {"blur, nothing set", std::make_unique<BlurProcessData>(), false, false, true},
        {"blob, alarms shown", std::make_unique<VcaBlobProcessData>(), true, false, false},
        {"blob, forced", std::make_unique<VcaBlobProcessData>(), false, true, true},
    };
    for (Case& c : cases) {
        TDeviceSettings device;
        device.VcaShowAlarms->setValue(c.showAlarms);
        TProcessSettings settings;
        c.record->setText("<svg/>");
        c.record->setForced(c.forced);
        TNVPacket packet(0x400D012D);
        c.record->toPacket(packet, device, settings, 0);
        const auto fields = fieldsOf(packet);
        ASSERT_EQ(fields.size(), c.added ? 1u : 0u) << c.name;
        if (c.added) {
            EXPECT_EQ(fields[0].id, static_cast<uint32_t>(c.record->kind())) << c.name;
            EXPECT_EQ(fields[0].bytes, std::string("<svg/>\0\0", 8)) << c.name;
        }
    }
}

TEST(TextProcessData, BlobsAreNoSvgRecords)
{
    VcaBlobProcessData blob;
    TProcessData* record = &blob;
    EXPECT_EQ(dynamic_cast<SvgProcessData*>(record), nullptr);
    BlurProcessData blur;
    record = &blur;
    EXPECT_NE(dynamic_cast<SvgProcessData*>(record), nullptr);
}

TEST(TextProcessData, EmptyTextTravelsAsOneZeroByte)
{
    BlurProcessData blur;
    EXPECT_EQ(blur.size(), 0);
    TDeviceSettings device;
    TProcessSettings settings;
    TNVPacket packet(0x400D012D);
    blur.toPacket(packet, device, settings, 0);
    const auto fields = fieldsOf(packet);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].bytes, std::string(4, '\0'));  // one zero byte, padded
}

TEST(TextProcessData_parser, ReceivedTextEndsAtItsZeroOrTheBytes)
{
    SvgProcessData svg;
    svg.setData("abc\0pad", 7);
    EXPECT_EQ(svg.text(), "abc");
    svg.setData("xyz", 3);
    EXPECT_EQ(svg.text(), "xyz");
    svg.setData(nullptr, 5);
    EXPECT_EQ(svg.text(), "");
}

TEST(TextProcessData, StoredTypeTimeAndTheValidRule)
{
    struct Case {
        std::unique_ptr<details::TextProcessData> record;
        const char* typeName;
        bool writtenWhenValid;
    };
    Case cases[] = {
        {std::make_unique<SvgProcessData>(), "Svg", false},
        {std::make_unique<OSMProcessData>(), "OSM", true},
        {std::make_unique<BlurProcessData>(), "Blur", true},
        {std::make_unique<VcaBlobProcessData>(), "VcaBlob", false},
    };
    for (Case& c : cases) {
        RecordingWriter writer;
        c.record->setText("t");
        c.record->setTime(kova::TDateTime(100.0));
        c.record->setValid(true);
        EXPECT_TRUE(c.record->saveTo(kova::TDateTime(200.0), writer)) << c.typeName;
        EXPECT_EQ(writer.records.size(), c.writtenWhenValid ? 1u : 0u) << c.typeName;
        c.record->setValid(false);
        writer.result = false;
        EXPECT_FALSE(c.record->saveTo(kova::TDateTime(200.0), writer)) << c.typeName;
        const auto& last = writer.records.back();
        EXPECT_EQ(last.typeName, c.typeName);
        EXPECT_EQ(last.version, 1);
        EXPECT_EQ(last.day, 100.0) << c.typeName;  // the record's own time
        EXPECT_EQ(last.bytes, "t");
    }
}

TEST(ProcessData, StoredFormsOfTheByteKindsUseTheFrameTime)
{
    RecordingWriter writer;
    const kova::TDateTime frame(300.0);
    PlavikData plates;
    plates.setTime(kova::TDateTime(1.0));
    plates.saveTo(frame, writer);
    TMotionData motion;
    motion.setGridSize(0, 0, 8, 1);
    motion.cells()[1] = 1;
    motion.encode();
    motion.saveTo(frame, writer);
    GPSData gps;
    gps.setData(kGps.data(), static_cast<int32_t>(kGps.size()));
    gps.saveTo(frame, writer);
    ASSERT_EQ(writer.records.size(), 3u);
    EXPECT_EQ(writer.records[0].typeName, "Plavik");
    EXPECT_EQ(writer.records[1].typeName, "Motion");
    EXPECT_EQ(writer.records[1].version, 2);
    EXPECT_EQ(writer.records[1].bytes, hexBytes("08000000 01000000 40"));
    EXPECT_EQ(writer.records[2].typeName, "GPS");
    EXPECT_EQ(writer.records[2].bytes, kGps);
    for (const auto& record : writer.records) {
        EXPECT_EQ(record.day, 300.0) << record.typeName;
    }
}

TEST(ProcessData, PooledRecordsComeBackReset)
{
    using BlurPool = ryx::Pool<BlurProcessData, ryx::DefaultInitPolicy<BlurProcessData>,
                               ryx::DefaultPoolDeleter<BlurProcessData>, ProcessDataResetPolicy, ryx::MutexLockPolicy>;
    BlurPool pool(0);
    BlurProcessData* first = nullptr;
    {
        auto record = pool.acquire();
        first = record.get();
        record->setValid(true);
        record->setForced(true);
        record->setTime(kova::TDateTime(5.0));
        record->setText("kept");
    }
    auto again = pool.acquire();
    ASSERT_EQ(again.get(), first);
    EXPECT_FALSE(again->isValid());
    EXPECT_FALSE(again->isForced());
    EXPECT_EQ(again->time().value(), 0.0);
    EXPECT_EQ(again->text(), "kept");  // the text stays until the next record replaces it
}

TEST(TimelineData, StartsAsAnEmptyDay)
{
    const auto day = std::make_shared<TimelineData>();
    EXPECT_EQ(day->wordsPerSecond.size(), 86400u);
    EXPECT_EQ(day->bytesPerSecond.size(), 86400u);
    EXPECT_EQ(day->index, -1);
    EXPECT_EQ(static_cast<uint64_t>(day->markA), 0x8000000000000000ull);
    EXPECT_EQ(static_cast<uint64_t>(day->markB), 0x8000000000000000ull);
    EXPECT_EQ(day->data.size(), 0u);
}

TEST(ProcessData, DeviceTypeNames)
{
    const std::pair<int32_t, const char*> cases[] = {{0, "None"},    {1, "Camera"},  {2, "IntercomServer"}, {3, "IO"},
                                                     {4, "Decoder"}, {5, "Unknown"}, {-1, "Unknown"}};
    for (const auto& [type, name] : cases) {
        EXPECT_EQ(deviceTypeName(type), name) << type;
    }
}

}  // namespace
