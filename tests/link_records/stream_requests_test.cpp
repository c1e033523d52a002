// The stream request records and the stream selection rule.
#include <gtest/gtest.h>

#include <sstream>

#include "common/link_records/requests/stream_requests.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_members.h"

namespace {

using vms_common::kova_core::selectStream;
using vms_common::kova_core::StopStreamRequest;
using vms_common::kova_core::StreamRequest;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

TNVPacket streamReparsed(TNVPacket& packet)
{
    packet.finish();
    return TNVPacket(packet);
}

TEST(StreamRequest_parser, DefaultRecordWritesTenFieldsInWireOrder)
{
    StreamRequest request;
    TNVPacket packet(0);
    request.writeTo(packet);
    TNVPacket parsed = streamReparsed(packet);
    EXPECT_EQ(parsed.commandId(), 0x4003011Eu);
    const uint32_t ids[] = {0x40110005, 0x40110005, 0x40110005, 0x40110005, 0x40110002,
                            0x40110002, 0x40110005, 0x40110005, 0x40110002, 0x40110005};
    const int32_t values[] = {0, 0, 0, 0, 0, 0, 0, -1, 0, -1};
    ASSERT_EQ(parsed.items().size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(parsed.items()[i].id, ids[i]) << i;
        const int32_t value = ids[i] == 0x40110002
                                  ? parsed.items()[i].data[0]
                                  : static_cast<int32_t>(vms_common::network::nvItemUInt(parsed.items()[i]));
        EXPECT_EQ(value, values[i]) << i;
    }
    // The reflected members describe the same order.
    vms_common::network::nv::MemberList members;
    request.describeMembers(members);
    ASSERT_EQ(members.size(), 10u);
    EXPECT_EQ(members[4]->name(), "playback");
    EXPECT_EQ(members[9]->name(), "stream");
}

TEST(StreamRequest_parser, ReadingByPosition)
{
    StreamRequest written;
    written.id = 3;
    written.deviceId = 9;
    written.width = 640;
    written.height = 360;
    written.transcoding.quality = 5;
    written.stream = 2;
    TNVPacket full(0);
    written.writeTo(full);
    StreamRequest read;
    ASSERT_TRUE(read.readFrom(streamReparsed(full)));
    EXPECT_EQ(read.deviceId, 9);
    EXPECT_EQ(read.transcoding.quality, 5);
    EXPECT_EQ(read.stream, 2);

    // Nine fields: `stream` keeps its value.
    TNVPacket nine(0x4003011E);
    const int32_t ints[] = {1, 2, 3, 4};
    for (int32_t value : ints) {
        nine.addField(0x40110005, &value, 4, NVKind::Field);
    }
    const uint8_t no = 0;
    nine.addField(0x40110002, &no, 1, NVKind::Field);
    nine.addField(0x40110002, &no, 1, NVKind::Field);
    nine.addField(0x40110005, &ints[0], 4, NVKind::Field);
    nine.addField(0x40110005, &ints[1], 4, NVKind::Field);
    nine.addField(0x40110002, &no, 1, NVKind::Field);
    StreamRequest partial;
    partial.stream = 7;
    ASSERT_TRUE(partial.readFrom(streamReparsed(nine)));
    EXPECT_EQ(partial.stream, 7);
    EXPECT_EQ(partial.height, 4);

    // A missing bool among the first nine fails.
    TNVPacket noBool(0x4003011E);
    for (int32_t value : ints) {
        noBool.addField(0x40110005, &value, 4, NVKind::Field);
    }
    StreamRequest failed;
    EXPECT_FALSE(failed.readFrom(streamReparsed(noBool)));
    EXPECT_EQ(failed.height, 4);  // filled before the failure
}

TEST(StreamRequest, TextForm)
{
    StreamRequest request;
    request.serverId = 7;
    request.deviceId = 3;
    std::ostringstream out;
    out << request;
    EXPECT_EQ(out.str(), "StreamRequest{serverid: 7  deviceId: 3, clientId: 0, width: 0, height: 0, transcoding: 0, "
                         "bandwidth: 0, fitToPanel: 0, quality: -1, stream: -1}");
}

TEST(StreamRequest, StopRequestMembers)
{
    StopStreamRequest stop;
    stop.id = 4;
    stop.deviceId = 8;
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(stop, packet);
    TNVPacket parsed = streamReparsed(packet);
    EXPECT_EQ(parsed.commandId(), 0x4003011Fu);
    ASSERT_EQ(parsed.items().size(), 2u);
    EXPECT_EQ(vms_common::network::nvItemUInt(parsed.items()[1]), 8u);
}

TEST(StreamSelection, Table)
{
    struct Case {
        bool dual, second;
        int32_t w2;
        bool third;
        int32_t w3, required, forced, count, expected;
    };
    const Case cases[] = {
        {false, true, 0, true, 0, 100, 1, 3, 0},      {true, true, 0, false, 0, 100, 5, 2, 1},
        {true, true, 0, false, 0, 100, -3, 2, 0},     {true, true, 640, true, 320, 300, -1, 3, 2},
        {true, true, 640, true, 320, 500, -1, 3, 1},  {true, true, 640, true, 320, 700, -1, 3, 0},
        {true, true, 0, true, 320, 2000, -1, 3, 1},   {true, true, 640, true, 320, -1, -1, 3, 0},
        {true, false, 640, true, 320, 300, -1, 2, 2}, {true, true, 320, true, 640, 500, -1, 3, 2},
        {true, false, 0, false, 0, 100, 2, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selectStream(c.dual, c.second, c.w2, c.third, c.w3, c.required, c.forced, c.count), c.expected)
            << c.dual << c.second << " " << c.w2 << " " << c.third << " " << c.w3 << " r=" << c.required
            << " f=" << c.forced;
    }
    EXPECT_TRUE(vms_common::kova_core::isSelectedStream(2, true, true, 640, true, 320, 300, -1, 3));
}

}  // namespace
