// The small analytics records: device categories of type codes, object class names, and the fuel-pump
// search request with its 56-byte form, also as the recording-server stand-in receives it.
#include "common/model/analytics/messages/pos_search_request.h"
#include "common/model/analytics/process/process_data.h"
#include "common/model/analytics/process/quiro_data.h"

#include "common/network/client/nv_message_client.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vms_common::kova_core;
using namespace vms_common::network;
using vexor::test::NvRecordingServer;
using namespace std::chrono_literals;

TEST(DeviceCategory, FollowsTheTypeCodeRanges)
{
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, 0},  {1, 1},  {25, 1}, {49, 1}, {50, 3}, {51, 1}, {52, 1},         {53, 0},          {54, 0},
        {55, 3}, {56, 1}, {70, 1}, {81, 1}, {82, 0}, {83, 0}, {0x7FFFFFFF, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& [code, category] : cases) {
        EXPECT_EQ(deviceCategory(code), category) << code;
    }
    // The signals' "devicetype" parameter is the category's name.
    EXPECT_EQ(deviceTypeName(deviceCategory(50)), "IO");
    EXPECT_EQ(deviceTypeName(deviceCategory(12)), "Camera");
    EXPECT_EQ(deviceTypeName(deviceCategory(90)), "None");
}

TEST(QuiroClassNames, NumbersAndNamesOfTheTable)
{
    const std::pair<int32_t, const char*> table[] = {
        {0, "person"},    {1, "bicycle"}, {2, "car"},         {3, "motorbike"}, {5, "bus"},
        {6, "train"},     {7, "truck"},   {8, "boat"},        {24, "backpack"}, {26, "handbag"},
        {28, "suitcase"}, {63, "laptop"}, {67, "cell phone"},
    };
    for (const auto& [number, name] : table) {
        EXPECT_EQ(classNameForNumber(number), name) << number;
        EXPECT_EQ(classNumberForName(name), number) << name;
    }
    for (int32_t unlisted : {4, 9, 25, 64, 68, -1, 1000}) {
        EXPECT_EQ(classNameForNumber(unlisted), "unknown") << unlisted;
    }
    for (const char* other : {"unknown", "", "Person", "cell_phone", "car "}) {
        EXPECT_EQ(classNumberForName(other), 0) << other;
    }
}

// The fresh request: two zero day counts, pump 0, group 0, spare A -1, code 0, spares B and C 0,
// filling token -1, ticket 0, spare D 0.
const std::vector<uint8_t> kFreshPosRequest = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // start
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // end
    0x00, 0x00, 0x00, 0x00,  // pump
    0x00, 0x00, 0x00, 0x00,  // event group
    0xFF, 0xFF, 0xFF, 0xFF,  // spare A
    0x00, 0x00, 0x00, 0x00,  // event code
    0x00, 0x00, 0x00, 0x00,  // spare B
    0x00, 0x00, 0x00, 0x00,  // spare C
    0xFF, 0xFF, 0xFF, 0xFF,  // filling token
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ticket
    0x00, 0x00, 0x00, 0x00,  // spare D
};

std::vector<uint8_t> fieldBytes(const TNVPacket& packet, uint32_t id)
{
    const NVItem* item = packet.findItem(id);
    if (!item) {
        return {};
    }
    return std::vector<uint8_t>(item->data, item->data + item->size);
}

std::vector<uint8_t> streamBytes(const PosSearchRequest& request)
{
    const auto* data = reinterpret_cast<const uint8_t*>(request.stream().memory());
    return std::vector<uint8_t>(data, data + request.stream().size());
}

TEST(PosSearchRequest, FreshRequestEncodesAsTheTableSays)
{
    PosSearchRequest request;
    TNVPacket first(kCmdPosSearch);
    request.toPacket(first);
    EXPECT_EQ(streamBytes(request), kFreshPosRequest);
    TNVPacket second(kCmdPosSearch);
    request.toPacket(second);
    EXPECT_EQ(streamBytes(request), kFreshPosRequest);  // the stream is emptied first, not appended to
}

TEST(PosSearchRequest_parser, ReadsBackEveryField)
{
    PosSearchRequest request;
    request.start.encodeDateTime(2024, 5, 31, 8, 0, 0, 0);
    request.end.encodeDateTime(2024, 5, 31, 23, 59, 59, 999);
    request.pump = 12;
    request.eventGroup = 3;
    request.eventCode = 4;
    request.fillingToken = 77;
    request.ticket = 0x123456789ABCDEF0;
    TNVPacket packet(kCmdPosSearch);
    request.toPacket(packet);
    const std::vector<uint8_t> encoded = streamBytes(request);
    ASSERT_EQ(encoded.size(), 56u);

    // Spares as a server may fill them come back as well.
    std::vector<uint8_t> received = encoded;
    received[32] = 5;  // spare B
    received[52] = 9;  // spare D
    PosSearchRequest back;
    ASSERT_TRUE(back.fromBytes(received.data(), static_cast<int32_t>(received.size())));
    EXPECT_EQ(back.start.value(), request.start.value());
    EXPECT_EQ(back.end.value(), request.end.value());
    EXPECT_EQ(back.pump, 12);
    EXPECT_EQ(back.eventGroup, 3);
    EXPECT_EQ(back.spareA, -1);
    EXPECT_EQ(back.eventCode, 4);
    EXPECT_EQ(back.spareB, 5);
    EXPECT_EQ(back.spareC, 0);
    EXPECT_EQ(back.fillingToken, 77);
    EXPECT_EQ(back.ticket, 0x123456789ABCDEF0);
    EXPECT_EQ(back.spareD, 9);
    TNVPacket again(kCmdPosSearch);
    back.toPacket(again);
    EXPECT_EQ(streamBytes(back), received);

    // Bytes beyond the form are ignored.
    std::vector<uint8_t> longer = encoded;
    longer.resize(64, 0xEE);
    PosSearchRequest fromLonger;
    ASSERT_TRUE(fromLonger.fromBytes(longer.data(), static_cast<int32_t>(longer.size())));
    TNVPacket third(kCmdPosSearch);
    fromLonger.toPacket(third);
    EXPECT_EQ(streamBytes(fromLonger), encoded);
}

TEST(PosSearchRequest_parser, RefusesAShortForm)
{
    PosSearchRequest request;
    request.pump = 4;
    for (int32_t length : {0, 1, 52, 55}) {
        EXPECT_FALSE(request.fromBytes(kFreshPosRequest.data(), length)) << length;
        EXPECT_EQ(request.pump, 4) << length;
        EXPECT_EQ(request.stream().size(), 0u) << length;
    }
    EXPECT_FALSE(request.fromBytes(nullptr, 56));
    EXPECT_TRUE(request.fromBytes(kFreshPosRequest.data(), 56));
    EXPECT_EQ(request.pump, 0);

    // Odd day counts from outside stay data: they are carried, not interpreted.
    std::vector<uint8_t> bytes = kFreshPosRequest;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(bytes.data(), &nan, 8);
    ASSERT_TRUE(request.fromBytes(bytes.data(), 56));
    EXPECT_TRUE(std::isnan(request.start.value()));
}

// The search goes out twice through the message client; the stand-in receives the same 56 bytes each
// time in field 0x4001003F of command 0x400300F6.
TEST(PosSearchRequest_peer, ReachesTheRecordingServerTwiceUnchanged)
{
    NvRecordingServer::Options options;
    const std::string hash = crypto::hashPassword("secret");
    options.accounts = {{"op", hash, "", "uid-1", false}};
    NvRecordingServer server(options);
    NVMessageClient client(false, false);
    client.setName("PosSearchClient");
    client.setPort(server.commandPort());
    client.setReconnectPause(50);
    client.setCredentials("op", hash);
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));

    PosSearchRequest request;
    for (int i = 0; i < 2; ++i) {
        TNVPacket packet(kCmdPosSearch);
        request.toPacket(packet);
        ASSERT_TRUE(client.send(packet));
    }
    ASSERT_TRUE(server.waitForPacketCount(kCmdPosSearch, 2, 5s));
    client.stop();
    const auto searches = server.received(kCmdPosSearch);
    ASSERT_EQ(searches.size(), 2u);
    for (const auto& search : searches) {
        const TNVPacket packet = search.packet();
        ASSERT_EQ(packet.items().size(), 1u);
        EXPECT_EQ(packet.items()[0].id, kPosSearchRequestField);
        EXPECT_EQ(fieldBytes(packet, kPosSearchRequestField), kFreshPosRequest);
    }
}

}  // namespace
