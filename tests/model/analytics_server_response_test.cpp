// The recording server's response message: its bytes typed in from the message table, the fixed start
// positions of the reader, malformed items, and the message arriving from the recording-server
// stand-in through the message client.
#include "common/model/analytics/messages/server_response.h"

#include "common/network/client/nv_message_client.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/network/connection_test_support.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::NvRecordingServer;
using vms_common::kova_core::ServerResponse;
using namespace std::chrono_literals;

// ids 3 and -1, status 2, texts "ok" and "".
const std::vector<uint8_t> kFullResponse = {
    0x54, 0x00, 0x00, 0x00,  // length word 84
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // reserved
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // reserved
    0x10, 0x00, 0x00, 0x20,  // command item: kind 2, 16 words
    0x0F, 0x00, 0x04, 0x40,  // command 0x4004000F
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x03, 0x00, 0x00, 0x00,  // 0x40110005 = 3
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0xFF, 0xFF, 0xFF, 0xFF,  // 0x40110005 = -1
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x02, 0x00, 0x00, 0x00,  // 0x40110002 = 2, padded
    0x02, 0x00, 0x00, 0x20, 0x0F, 0x00, 0x11, 0x40, 0x6F, 0x6B, 0x00, 0x00,  // "ok", zero, fill
    0x02, 0x00, 0x00, 0x20, 0x0F, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // "": one zero byte, fill
};

// The same without the second id: first id 9, status 4, texts "a" and "b".
const std::vector<uint8_t> kWithoutSecondId = {
    0x48, 0x00, 0x00, 0x00,  // length word 72
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x20,  // command item: 13 words
    0x0F, 0x00, 0x04, 0x40,  // command 0x4004000F
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x09, 0x00, 0x00, 0x00,  // 0x40110005 = 9
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x04, 0x00, 0x00, 0x00,  // 0x40110002 = 4
    0x02, 0x00, 0x00, 0x20, 0x0F, 0x00, 0x11, 0x40, 0x61, 0x00, 0x00, 0x00,  // "a"
    0x02, 0x00, 0x00, 0x20, 0x0F, 0x00, 0x11, 0x40, 0x62, 0x00, 0x00, 0x00,  // "b"
};

std::vector<uint8_t> bytesOf(TNVPacket& packet)
{
    packet.finish();
    const auto* data = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    return std::vector<uint8_t>(data, data + packet.stream()->size());
}

TNVPacket parsed(const std::vector<uint8_t>& bytes)
{
    auto stream = makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    TNVPacket packet{NVStreamHandle()};
    EXPECT_TRUE(packet.setStream(std::move(stream)));
    return packet;
}

ServerResponse sample()
{
    ServerResponse response;
    response.firstId = 3;
    response.secondId = -1;
    response.status = 2;
    response.firstText = "ok";
    return response;
}

TEST(ServerResponse, WritesTheMessageOfTheTable)
{
    TNVPacket packet(0);
    sample().writeTo(packet);
    EXPECT_EQ(packet.commandId(), 0x4004000Fu);
    EXPECT_EQ(bytesOf(packet), kFullResponse);
}

TEST(ServerResponse_parser, ReadsBackWhatWasWritten)
{
    ServerResponse back;
    back.readFrom(parsed(kFullResponse));
    EXPECT_EQ(back.firstId, 3);
    EXPECT_EQ(back.secondId, -1);
    EXPECT_EQ(back.status, 2);
    EXPECT_EQ(back.firstText, "ok");
    EXPECT_EQ(back.secondText, "");

    ServerResponse wide;
    wide.firstId = INT32_MIN;
    wide.secondId = INT32_MAX;
    wide.status = 255;
    wide.firstText = std::string(1000, 'x');
    wide.secondText = "\xc3\xa9t\xc3\xa9";
    TNVPacket packet(0);
    wide.writeTo(packet);
    ServerResponse wideBack;
    wideBack.readFrom(parsed(bytesOf(packet)));
    EXPECT_EQ(wideBack.firstId, INT32_MIN);
    EXPECT_EQ(wideBack.secondId, INT32_MAX);
    EXPECT_EQ(wideBack.status, 255);
    EXPECT_EQ(wideBack.firstText, wide.firstText);
    EXPECT_EQ(wideBack.secondText, wide.secondText);
}

// One item of a hand-made message.
struct Item {
    uint32_t id;
    std::string bytes;
};

TNVPacket messageOf(const std::vector<Item>& items)
{
    TNVPacket packet(0x4004000F);
    for (const Item& item : items) {
        packet.addField(item.id, item.bytes.data(), static_cast<int32_t>(item.bytes.size()), NVKind::Field);
    }
    return parsed(bytesOf(packet));
}

std::string responseInt32Bytes(int32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// Each member is the first item with its id at or after its own position; what is missing or malformed
// keeps the value the record had (here: 11, 22, 33, "old1", "old2").
TEST(ServerResponse_parser, ReadsEachMemberFromItsOwnPosition)
{
    constexpr uint32_t kId = 0x40110005;
    constexpr uint32_t kStatus = 0x40110002;
    constexpr uint32_t kText = 0x4011000F;
    const std::string z("\0", 1);
    struct Case {
        const char* what;
        std::vector<Item> items;
        int32_t firstId;
        int32_t secondId;
        int status;
        const char* firstText;
        const char* secondText;
    };
    const Case cases[] = {
        {"no items", {}, 11, 22, 33, "old1", "old2"},
        {"second id missing: the status and first text are looked for past their items",
         {{kId, responseInt32Bytes(9)}, {kStatus, "\x04"}, {kText, "a" + z}, {kText, "b" + z}},
         9,
         22,
         33,
         "b",
         "old2"},
        {"status in front: not found from position 2, and both ids come from position 1",
         {{kStatus, "\x05"},
          {kId, responseInt32Bytes(1)},
          {kId, responseInt32Bytes(2)},
          {kText, "x" + z},
          {kText, "y" + z}},
         1,
         1,
         33,
         "x",
         "y"},
        {"one id item serves as first id only", {{kId, responseInt32Bytes(7)}}, 7, 22, 33, "old1", "old2"},
        {"ids of other sizes are not taken",
         {{kId, ""}, {kId, std::string(8, '\x01')}, {kStatus, "\x06"}, {kText, z}, {kText, z}},
         11,
         22,
         6,
         "",
         ""},
        {"an empty status item is not taken",
         {{kId, responseInt32Bytes(1)},
          {kId, responseInt32Bytes(2)},
          {kStatus, ""},
          {kText, "p" + z},
          {kText, "q" + z}},
         1,
         2,
         33,
         "p",
         "q"},
        {"a text without zero ends with its item (padding zeros included)",
         {{kId, responseInt32Bytes(1)},
          {kId, responseInt32Bytes(2)},
          {kStatus, "\x01"},
          {kText, "abcd"},
          {kText, "efg"}},
         1,
         2,
         1,
         "abcd",
         "efg"},
        {"an item of another id in front shifts every member by one",
         {{0x40110006, responseInt32Bytes(5)},
          {kId, responseInt32Bytes(1)},
          {kId, responseInt32Bytes(2)},
          {kStatus, "\x03"},
          {kText, "t" + z},
          {kText, "u" + z}},
         1,
         1,
         3,
         "t",
         "t"},
    };
    for (const Case& c : cases) {
        ServerResponse response;
        response.firstId = 11;
        response.secondId = 22;
        response.status = 33;
        response.firstText = "old1";
        response.secondText = "old2";
        response.readFrom(messageOf(c.items));
        EXPECT_EQ(response.firstId, c.firstId) << c.what;
        EXPECT_EQ(response.secondId, c.secondId) << c.what;
        EXPECT_EQ(response.status, c.status) << c.what;
        EXPECT_EQ(response.firstText, c.firstText) << c.what;
        EXPECT_EQ(response.secondText, c.secondText) << c.what;
    }

    // A text stops at the first zero inside its item.
    ServerResponse cut;
    cut.readFrom(messageOf({{kId, responseInt32Bytes(1)},
                            {kId, responseInt32Bytes(2)},
                            {kStatus, "\x01"},
                            {kText, "ab" + z + "cd" + z},
                            {kText, "e" + z}}));
    EXPECT_EQ(cut.firstText, "ab");
    EXPECT_EQ(cut.secondText, "e");
}

// The stand-in sends the response messages as a recording server does; the message client hands them
// to its packet handler, where they are read.
TEST(ServerResponse_peer, ArrivesFromTheRecordingServer)
{
    NvRecordingServer::Options options;
    const std::string hash = crypto::hashPassword("secret");
    options.accounts = {{"op", hash, "", "uid-1", false}};
    NvRecordingServer server(options);
    NVMessageClient client(false, false);
    client.setName("ServerResponseClient");
    client.setPort(server.commandPort());
    client.setReconnectPause(50);
    client.setCredentials("op", hash);

    vexor::test::Waiter waiter;
    std::vector<ServerResponse> received;
    client.packetHandler = [&](TNVPacket* packet) {
        if (packet->commandId() != 0x4004000F) {
            return;
        }
        ServerResponse response;
        response.readFrom(*packet);
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            received.push_back(response);
        }
        waiter.notify();
    };
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));

    TNVPacket written(0);
    ServerResponse unicode;
    unicode.firstId = 42;
    unicode.secondId = 0x1234567;
    unicode.status = 1;
    unicode.firstText = "Kamera \xc3\xb6"
                        "ffnen";
    unicode.writeTo(written);
    server.push(NvRecordingServer::Channel::Command, kFullResponse);
    server.push(NvRecordingServer::Channel::Command, kWithoutSecondId);
    server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(written));
    ASSERT_TRUE(waiter.waitFor(5s, [&] { return received.size() == 3; }));
    client.stop();

    EXPECT_EQ(received[0].firstId, 3);
    EXPECT_EQ(received[0].secondId, -1);
    EXPECT_EQ(received[0].status, 2);
    EXPECT_EQ(received[0].firstText, "ok");
    EXPECT_EQ(received[0].secondText, "");

    EXPECT_EQ(received[1].firstId, 9);
    EXPECT_EQ(received[1].secondId, 0);
    EXPECT_EQ(received[1].status, 0);
    EXPECT_EQ(received[1].firstText, "b");
    EXPECT_EQ(received[1].secondText, "");

    EXPECT_EQ(received[2].firstId, 42);
    EXPECT_EQ(received[2].secondId, 0x1234567);
    EXPECT_EQ(received[2].status, 1);
    EXPECT_EQ(received[2].firstText, "Kamera \xc3\xb6"
                                     "ffnen");
    EXPECT_EQ(received[2].secondText, "");
}

}  // namespace
