// The recording-server stand-in against the client's codec: golden bytes both ways, the greeting, the
// login answers and the script.
#include "common/network/payload/payload_login_records.h"
#include "tests/common/test_support.h"
#include "tests/network/nvpacket_golden.h"
#include "tests/network/nvpacket_test_client.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::NvRecordingServer;
using vexor::test::NvTestClient;
using vexor::test::golden::bytesOf;
using vexor::test::golden::streamOf;
using Channel = NvRecordingServer::Channel;

constexpr auto kWait = std::chrono::seconds(5);
const std::string kHashed(128, 'a');

TNVPacket parse(const std::vector<uint8_t>& bytes)
{
    TNVPacket packet{NVStreamHandle()};
    EXPECT_TRUE(packet.setStream(streamOf(bytes)));
    return packet;
}

template <typename Record>
Record readRecord(const std::optional<std::vector<uint8_t>>& bytes)
{
    Record record;
    if (bytes) {
        nv::readPayload(record, parse(*bytes));
    }
    return record;
}

NvRecordingServer::Options options(const std::string& version = "2.6.0")
{
    NvRecordingServer::Options o;
    o.version = version;
    o.connectionNumber = 7;
    o.extraText = "extra";
    o.accounts = {{"op", kHashed, "tok-1", "uid-1", true}};
    return o;
}

// Connects to the command port and takes the greeting.
void connectAndGreet(NvTestClient& client, const NvRecordingServer& server)
{
    ASSERT_TRUE(client.connectTcp(server.commandPort()));
    auto greeting = client.receive(kWait);
    ASSERT_TRUE(greeting.has_value());
    ASSERT_EQ(parse(*greeting).commandId(), 0x20020001u);
}

// Opens a stream connection and registers it with the client number.
void registerStream(NvTestClient& stream, const NvRecordingServer& server, uint32_t number)
{
    ASSERT_TRUE(stream.connectTcp(server.streamPort()));
    TNVPacket registration(0x20020001);
    registration.addField(0x40020001, &number, 4, NVKind::Field);
    ASSERT_TRUE(stream.send(NvRecordingServer::packetBytes(registration)));
}

std::vector<uint8_t> currentAuthentication(const std::string& user, const std::string& hashed, int loginKind = 1)
{
    AuthenticationRequest request("127.0.0.1", user, "", 0, loginKind);
    request.hashedPassword = hashed;
    return NvRecordingServer::payloadBytes(request);
}

// The authentication of servers before 2.6, field by field.
std::vector<uint8_t> oldAuthentication(const std::string& user, const std::string& hashed)
{
    TNVPacket packet(0x400200C9);
    packet.addField(0x400101F6, user.c_str(), static_cast<int32_t>(user.size() + 1), NVKind::Field);
    packet.addField(0x400101F7, hashed.c_str(), static_cast<int32_t>(hashed.size() + 1), NVKind::Field);
    const int32_t type = 0;
    packet.addField(0x40110005, &type, 4, NVKind::Field);
    const uint64_t id = 1;
    packet.addField(0x4011000B, &id, 8, NVKind::Field);
    packet.addField(0x4011000F, "1.0.0", 6, NVKind::Field);
    packet.addField(0x40110010, "", 1, NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

TEST(NvStandIn_peer, GreetsWithItsVersionAndConnectionNumber)
{
    NvRecordingServer server(options("2.5.1"));
    NvTestClient client;
    ASSERT_TRUE(client.connectTcp(server.commandPort()));
    auto greeting = client.receive(kWait);
    ASSERT_TRUE(greeting.has_value());
    TNVPacket packet = parse(*greeting);
    EXPECT_EQ(packet.commandId(), 0x20020001u);
    ASSERT_EQ(packet.items().size(), 6u);
    std::string version;
    EXPECT_EQ(packet.getString(packet.items()[0].id, version), 0);
    EXPECT_EQ(version, "2.5.1");
    EXPECT_EQ(nvItemUInt(packet.items()[1]), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.items()[3].data)), "NVPacket test server");
    EXPECT_EQ(packet.items()[5].id, 0x400E0006u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.items()[5].data)), "extra");
}

TEST(NvStandIn_peer, PacketBuiltByTheClientArrivesAsTheGoldenBytes)
{
    NvRecordingServer server(options());
    NvTestClient client;
    connectAndGreet(client, server);
    TNVPacket packet(0x4003011E);
    packet.addField(kNVTextFieldId, "cam1", 5, NVKind::Field);
    const int32_t seven = 7;
    packet.addField(0x40110005, &seven, 4, NVKind::Field);
    packet.finish();
    ASSERT_TRUE(client.send(bytesOf(packet)));

    auto received = server.waitForPacket(0x4003011E, kWait);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->bytes, vexor::test::golden::kWorkedExample);
    EXPECT_EQ(received->channel, Channel::Command);
    EXPECT_EQ(received->connection, 1);
    EXPECT_EQ(received->packet().items().size(), 2u);
}

TEST(NvStandIn_peer, ReplyBuiltByTheStandInArrivesAsTheGoldenBytes)
{
    NvRecordingServer server(options());
    ClientInformation info;
    info.uniqueId = 5;
    info.description = "ab";
    server.on(0x4003011E, {{NvRecordingServer::payloadBytes(info)}});
    NvTestClient client;
    connectAndGreet(client, server);
    ASSERT_TRUE(client.send(vexor::test::golden::kWorkedExample));
    auto reply = client.receive(kWait);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, vexor::test::golden::kClientInformation);
    const auto back = readRecord<ClientInformation>(reply);
    EXPECT_EQ(back.uniqueId, 5u);
    EXPECT_EQ(back.description, "ab");
}

// Which authentication form each server version accepts, and with which credentials.
TEST(NvStandIn_peer, AnswersTheAuthenticationByVersionAndCredentials)
{
    struct Case {
        const char* version;
        bool oldForm;
        const char* user;
        std::string hashed;
        bool accepted;
    };
    const Case cases[] = {
        {"2.6.0", false, "op", kHashed, true},
        {"2.6.0", false, "op", "wrong", false},
        {"2.6.0", false, "nobody", kHashed, false},
        {"2.10", false, "op", kHashed, true},
        {"2.5", true, "op", kHashed, true},
        {"1.9", true, "op", kHashed, true},
        {"", true, "op", kHashed, true},
        {"2.5", false, "op", kHashed, false},
        {"2.6.0", true, "op", kHashed, false},
        {"2.5", true, "op", "wrong", false},
    };
    for (const auto& c : cases) {
        NvRecordingServer server(options(c.version));
        NvTestClient client;
        connectAndGreet(client, server);
        ASSERT_TRUE(
            client.send(c.oldForm ? oldAuthentication(c.user, c.hashed) : currentAuthentication(c.user, c.hashed)));
        auto answer = client.receive(kWait);
        ASSERT_TRUE(answer.has_value()) << c.version;
        EXPECT_EQ(parse(*answer).commandId(), 0x400200D7u);
        const auto response = readRecord<AuthenticationResponse>(answer);
        EXPECT_EQ(response.success, c.accepted) << c.version << " old " << c.oldForm << " " << c.user;
        if (c.accepted) {
            EXPECT_EQ(response.userId, "uid-1");
            EXPECT_EQ(response.username, "op");
            EXPECT_TRUE(response.isAdmin);
        }
    }
}

TEST(NvStandIn_peer, AcceptsATokenInALoginOfTheOtherKind)
{
    NvRecordingServer server(options());
    NvTestClient client;
    connectAndGreet(client, server);
    ASSERT_TRUE(client.send(currentAuthentication("", "tok-1", 2)));
    EXPECT_TRUE(readRecord<AuthenticationResponse>(client.receive(kWait)).success);
    ASSERT_TRUE(client.send(currentAuthentication("", "tok-2", 2)));
    EXPECT_FALSE(readRecord<AuthenticationResponse>(client.receive(kWait)).success);
    EXPECT_EQ(server.received(0x400200DA).size(), 2u);
}

TEST(NvStandIn_peer, AnswersTheAuthorization)
{
    vexor::test::TempDir dir;
    auto o = options();
    o.commandSocketPath = dir.file("vexorcommand");
    NvRecordingServer server(o);
    const auto authorize = [](NvTestClient& client, const std::string& id, const std::string& user, bool bySocket) {
        AuthorizationRequest request;
        request.userId = id;
        request.username = user;
        request.connectionType = 0;
        request.unixSocketAuthorization = bySocket;
        EXPECT_TRUE(client.send(NvRecordingServer::payloadBytes(request)));
        return readRecord<AuthorizationResponse>(client.receive(kWait));
    };
    NvTestClient tcp;
    connectAndGreet(tcp, server);
    const auto accepted = authorize(tcp, "uid-1", "op", false);
    EXPECT_TRUE(accepted.success);
    EXPECT_EQ(accepted.username, "op");
    EXPECT_EQ(accepted.userId, "uid-1");
    const auto refused = authorize(tcp, "uid-9", "op", false);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.error, "access denied");
    EXPECT_FALSE(authorize(tcp, "", "Administrator", true).success);  // by socket, but over TCP

    NvTestClient local;
    ASSERT_TRUE(local.connectLocal(o.commandSocketPath));
    ASSERT_TRUE(local.receive(kWait).has_value());  // greeting
    EXPECT_TRUE(authorize(local, "", "Administrator", true).success);
    auto last = server.received(0x400200DB).back();
    EXPECT_TRUE(last.local);
}

TEST(NvStandIn_peer, ConnectionTypeFourLogsInOnItsCredentials)
{
    const auto type4 = [](const std::string& user, const std::string& hashed) {
        TNVPacket packet(0x20020002);
        packet.addField(kNVTextFieldId, user.c_str(), static_cast<int32_t>(user.size() + 1), NVKind::Field);
        packet.addField(kNVTextFieldId, hashed.c_str(), static_cast<int32_t>(hashed.size() + 1), NVKind::Field);
        return NvRecordingServer::packetBytes(packet);
    };
    for (bool answer : {true, false}) {
        auto o = options();
        o.answerType4Login = answer;
        NvRecordingServer server(o);
        server.on(0x40000077, {{NvRecordingServer::commandBytes(0x40000078)}});
        NvTestClient client;
        connectAndGreet(client, server);
        ASSERT_TRUE(client.send(type4("op", "wrong")));
        ASSERT_TRUE(client.send(type4("op", kHashed)));
        ASSERT_TRUE(client.send(NvRecordingServer::commandBytes(0x40000077)));
        // Answers come in order on one connection: what arrives before the scripted reply was sent
        // before it.
        auto first = client.receive(kWait);
        ASSERT_TRUE(first.has_value());
        if (answer) {
            EXPECT_EQ(parse(*first).commandId(), 0x00110001u);
            first = client.receive(kWait);
            ASSERT_TRUE(first.has_value());
        }
        EXPECT_EQ(parse(*first).commandId(), 0x40000078u);
    }
}

TEST(NvStandIn_peer, RecordsTheStreamRegistrationAndPushesPictures)
{
    NvRecordingServer server(options());
    NvTestClient stream;
    const uint32_t number = 7;
    ASSERT_NO_FATAL_FAILURE(registerStream(stream, server, number));
    auto received = server.waitForPacket(0x20020001, kWait);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->channel, Channel::Stream);
    EXPECT_EQ(server.registrationNumbers(), std::vector<uint32_t>{7});

    TNVPacket picture(0x40030042);
    const std::vector<uint8_t> jpeg(5000, 0xD8);
    picture.addField(0x40110099, jpeg.data(), static_cast<int32_t>(jpeg.size()), NVKind::Field);
    server.pushEvery(Channel::Stream, NvRecordingServer::packetBytes(picture), std::chrono::milliseconds(5), 5);
    for (int i = 0; i < 5; ++i) {
        auto bytes = stream.receive(kWait);
        ASSERT_TRUE(bytes.has_value()) << i;
        EXPECT_EQ(parse(*bytes).items()[0].size, 5000);
    }
}

// A client that reads too slowly is left pictures while its connection holds less than the byte bound
// unwritten, however many packets that is (a moment of 64 small streams is 64 packets), and the pictures
// left out past it are counted; packets that are not pictures are never left out.
TEST(NvStandIn_peer, LeavesOutPicturesPastABoundInBytesAndCountsThem)
{
    NvRecordingServer server(options());
    NvTestClient stream;
    const uint32_t number = 7;
    ASSERT_NO_FATAL_FAILURE(registerStream(stream, server, number));
    ASSERT_TRUE(server.waitForPacket(0x20020001, kWait).has_value());

    // 48 MB of 8 KB pictures pushed while the client reads nothing: far more than the socket's buffers and
    // the bound hold, far less than the bound that closes the connection.
    constexpr int kPictures = 6000;
    TNVPacket picture(0x400D012D);
    const std::vector<uint8_t> payload(8192, 0x5A);
    picture.addField(0x40010046, payload.data(), static_cast<int32_t>(payload.size()), NVKind::Field);
    const std::vector<uint8_t> pictureBytes = NvRecordingServer::packetBytes(picture);
    for (int i = 0; i < kPictures; ++i) {
        server.pushTo(Channel::Stream, number, pictureBytes, true);
    }
    server.pushTo(Channel::Stream, number, NvRecordingServer::commandBytes(0x00110001));
    server.settle();
    const uint64_t dropped = server.droppedPictures();

    int received = 0;
    bool sawEnd = false;
    while (!sawEnd) {
        auto bytes = stream.receive(kWait);
        ASSERT_TRUE(bytes.has_value()) << "after " << received << " pictures";
        const uint32_t command = parse(*bytes).commandId();
        sawEnd = command == 0x00110001u;
        received += command == 0x400D012Du ? 1 : 0;
    }
    EXPECT_EQ(static_cast<uint64_t>(received) + dropped, static_cast<uint64_t>(kPictures));
    EXPECT_GT(dropped, 0u) << "48 MB unread exceed the bound";
    EXPECT_GE(static_cast<size_t>(received) * pictureBytes.size(), NvRecordingServer::kMostQueuedPictureBytes)
        << "pictures were left out before the bound was reached";
    EXPECT_EQ(server.closedCount(Channel::Stream), 0) << "a slow reader keeps its connection";
}

TEST(NvStandIn_peer, DropsConnectionsWhenScriptedOrAsked)
{
    NvRecordingServer server(options());
    server.on(0x40000001, {{NvRecordingServer::noticeBytes(0x400200D2, "going down")}, true});
    NvTestClient first;
    connectAndGreet(first, server);
    ASSERT_TRUE(first.send(NvRecordingServer::commandBytes(0x40000001)));
    auto notice = first.receive(kWait);  // written before the drop
    ASSERT_TRUE(notice.has_value());
    std::string text;
    EXPECT_TRUE(parse(*notice).hasString(0x4011000F, text));
    EXPECT_EQ(text, "going down");
    EXPECT_TRUE(first.waitClosed(kWait));

    NvTestClient second;
    connectAndGreet(second, server);
    server.dropConnections(Channel::Command);
    EXPECT_TRUE(second.waitClosed(kWait));
    EXPECT_TRUE(server.waitForClosed(Channel::Command, 2, kWait));
    EXPECT_EQ(server.acceptedCount(Channel::Command), 2);
}

TEST(NvStandIn_peer, StaysSilentWhenAsked)
{
    auto o = options();
    o.greet = false;
    NvRecordingServer server(o);
    server.on(0x40000077, {{NvRecordingServer::commandBytes(0x40000078)}});
    server.setSilent(true);
    NvTestClient client;
    ASSERT_TRUE(client.connectTcp(server.commandPort()));
    ASSERT_TRUE(client.send(currentAuthentication("op", kHashed)));
    ASSERT_TRUE(client.send(NvRecordingServer::commandBytes(0x40000077)));
    ASSERT_TRUE(server.waitForPacket(0x40000077, kWait).has_value());
    server.setSilent(false);
    ASSERT_TRUE(client.send(NvRecordingServer::commandBytes(0x40000077)));
    // Neither a greeting nor the answers of the silent phase came before this reply.
    auto first = client.receive(kWait);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(parse(*first).commandId(), 0x40000078u);
    EXPECT_EQ(server.received().size(), 3u);
}

TEST(NvStandIn_peer, ClosesAConnectionWhoseFramingBreaks)
{
    NvRecordingServer server(options());
    NvTestClient client;
    connectAndGreet(client, server);
    ASSERT_TRUE(client.send({0xFC, 0xFF, 0xFF, 0xFF, 1, 2, 3}));
    EXPECT_TRUE(client.waitClosed(kWait));
}

}  // namespace
