// The requests a session sends, each checked field by field as the stand-in received it, and packets
// typed byte by byte from the message definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/link_records/requests/stream_requests.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/common/recording_log_sink.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
namespace kova_server = vms_common::kova_core_client::kova_server;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;
using Link = RecordingServerLink;
using Bytes = std::vector<uint8_t>;

// One expected field: its id and its value bytes before the padding.
struct Field {
    uint32_t id;
    Bytes value;
};

// Copies the bytes as they lie in memory, so the expected values match the little-endian wire form
// on a little-endian machine: 5 gives 05 00 00 00 and -1 gives FF FF FF FF.
Bytes intBytes(int32_t value)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// For values that travel as 64 bits. 1 << 33 gives 00 00 00 00 02 00 00 00, so a sender that cut
// it to 32 bits would show up as a wrong size.
Bytes eightBytes(uint64_t value)
{
    Bytes bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// The raw bits of the double, compared without tolerance. The tests therefore use times with an
// exact binary form, such as 45000.25.
Bytes doubleBytes(double value)
{
    Bytes bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// The terminating zero counts as part of the value: "ab" becomes 61 62 00, and the empty text is a
// single zero byte, which expectFields then expects padded to four.
Bytes textBytes(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The id is a parameter because the same four-byte integer form travels under many ids, for
// example 0x00110005 for a count and 0x40110005 for plain values.
Field i32(uint32_t id, int32_t value)
{
    return {id, intBytes(value)};
}

// A flag is one byte of value under a fixed id. On the wire it takes a whole word, so the other
// three bytes are checked as padding.
Field flag(bool value)
{
    return {0x40110002, Bytes{static_cast<uint8_t>(value ? 1 : 0)}};
}

// The fields of a received packet against the expectation: same ids in order, values equal, padding zero.
void expectFields(const NvRecordingServer::ReceivedPacket& received, const std::vector<Field>& expected)
{
    // The packet stays in a local for the whole function because the items below are read through
    // a reference.
    const TNVPacket packet = received.packet();
    const auto& items = packet.items();
    // The loop indexes both lists with the same i, so a different count has to stop here. The
    // ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(items.size(), expected.size()) << std::hex << received.command;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i].id) << "field " << i;
        const Bytes& value = expected[i].value;
        // Rounds up to whole 32-bit words: 1 byte becomes 4, 5 become 8, 10 become 12, and 8 stay
        // 8.
        const size_t padded = (value.size() + 3) / 4 * 4;
        // Must be an ASSERT ahead of the comparison: std::equal gets no end for the received data
        // and reads value.size() bytes from it.
        ASSERT_EQ(static_cast<size_t>(items[i].size), padded) << "field " << i;
        EXPECT_TRUE(std::equal(value.begin(), value.end(), items[i].data)) << "field " << i;
        for (size_t k = value.size(); k < padded; ++k) {
            EXPECT_EQ(items[i].data[k], 0) << "padding of field " << i;
        }
    }
}

// Gives a test a session that is logged in to a local recording server and has already received
// the settings, one profile and two cameras. A test calls a sender and then compares what the
// server recorded, so counts of received packets include those sent during SetUp.
class Senders_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ids are relied on further down: an action for every device is expected once for 5
        // and once for 6, and the profile's 3 is expected in the profile device packets.
        link.state.cameras = {{5, "Gate", "10.0.0.5", false}, {6, "Yard", "10.0.0.6", false}};
        link.state.profiles = {{3, "Night", true}};
        // The answers are in place before the session logs in and asks, so the three requests
        // below get their replies.
        link.answerStartupRequests();
        session = makeLinkSession(server);
        ASSERT_TRUE(loginLinkSession(*session));
        // Settings go first, the same order in which the parser tests dispatch the two replies
        // before they expect the server's id in the device records.
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        // Post 3 is the one the parser tests count once for a dispatched device list. Waiting here
        // means that a test does not start while the lists are still on their way.
        ASSERT_TRUE(posts.waitFor(3));
        ASSERT_TRUE(posts.waitFor(4));
        // The list's two privacy-mask requests and the status request have arrived.
        ASSERT_TRUE(server.waitForPacketCount(0x401C0001, 3, 5s));
    }
    // Stops the connection while the server and the post recorder still exist.
    void TearDown() override { session->Connection().Stop(); }

    // The last packet of the command the stand-in received (waiting for `count` of them).
    NvRecordingServer::ReceivedPacket last(uint32_t command, size_t count = 1)
    {
        // The count is a total since the server started, not the number of new packets. A test
        // that sends the same command a second time has to ask for 2, or it may get the first
        // packet back.
        const auto packets = receivedAfterWait(server, command, count);
        EXPECT_GE(packets.size(), count) << std::hex << command;
        // The EXPECT above does not stop the function, and back() on an empty vector is undefined,
        // so a missing packet becomes an empty one.
        return packets.empty() ? NvRecordingServer::ReceivedPacket() : packets.back();
    }

    // Registered before the session's threads start, as the logger asks.
    ScopedLogCapture capture;
    // Declared ahead of the session, so it exists before the first post and is destroyed after the
    // session.
    PostRecorder posts;
    // Has to come before the link, whose initializer takes the server.
    NvRecordingServer server{linkServerOptions()};
    Link link{server};
    // Declared last and so destroyed first, while the server, the link and the recorder are still
    // there.
    std::unique_ptr<TKovaServer> session;
};

// The position in the table is the index of the start-up request: index 0 has to send 0x400300C9
// and index 7 has to send 0x400300E1, none of them with fields.
TEST_F(Senders_peer, StartupRequestsAndTheirCommands)
{
    const uint32_t commands[] = {0x400300C9, 0x400300F8, 0x400300D5, 0x400300D8,
                                 0x400300E0, 0x400300D9, 0x400300DA, 0x400300E1};
    for (unsigned index = 0; index < 8; ++index) {
        // SetUp has already sent three start-up requests, so the test waits for one packet more
        // than were there before, whatever the index.
        const size_t before = server.received(commands[index]).size();
        session->Commands().SendStartupRequest(index);
        expectFields(last(commands[index], before + 1), {});
    }
    // 8 is the first index past the eight requests in the table and 40 is far beyond it. Neither
    // may reach the server, and the log has to name the 40.
    session->Commands().SendStartupRequest(8);
    session->Commands().SendStartupRequest(40);
    EXPECT_TRUE(capture->contains("no start-up request 40"));
    // A valid command sent behind the two bad ones. Once it has arrived, a packet caused by them
    // would have arrived as well, so the check for command 0 below means something.
    session->Commands().SendCommand(0x400300F5);
    ASSERT_TRUE(server.waitForPacket(0x400300F5, 5s));
    EXPECT_TRUE(server.received(0).empty());  // index 8 sends no command 0
}

// Both stream requests have the same layout: the number of devices, then for each device its id,
// its number of pairs and the pairs, then a five-field trailer.
TEST_F(Senders_peer, StreamRequestsWithTheirTrailer)
{
    session->Commands().RequestLiveStreams({{5, {{1, 2}}}, {6, {}}});
    // Twelve fields: the count 2, four for device 5 with its pair, two for device 6, and the
    // trailer. A device without pairs still sends its id and a 0, so that a reader can find where
    // the next entry starts.
    expectFields(last(0x400300D2), {i32(0x00110005, 2), i32(0x40110005, 5), i32(0x40110005, 1), i32(0x40110005, 1),
                                    i32(0x40110005, 2), i32(0x40110005, 6), i32(0x40110005, 0), flag(false),
                                    i32(0x40110005, 2), i32(0x40110005, 0), i32(0x40110005, -1), flag(false)});
    session->Commands().RequestPlaybackStreams({});
    // An empty request is still sent, as the count 0 followed by the full trailer.
    expectFields(last(0x400300EC), {i32(0x00110005, 0), flag(false), i32(0x40110005, 2), i32(0x40110005, 0),
                                    i32(0x40110005, -1), flag(false)});
    EXPECT_TRUE(server.received(0x400300CA).empty());  // an empty playback request is not confirmed
    // The server is on this machine: no transcoding, whatever the switch says.
    session->Commands().SetTranscoding(true, 7, 8, true);
    session->Commands().RequestPlaybackStreams({{6, {}}});
    // The switch was set to true, yet the first flag is off. The numbers 7 and 8 and the second
    // flag travel as they were set. The count is 2 because the empty request above used the same
    // command.
    expectFields(last(0x400300EC, 2), {i32(0x00110005, 1), i32(0x40110005, 6), i32(0x40110005, 0), flag(false),
                                       i32(0x40110005, 2), i32(0x40110005, 7), i32(0x40110005, 8), flag(true)});
    // A playback request that names a device is followed by this second command.
    ASSERT_TRUE(server.waitForPacket(0x400300CA, 5s));
}

// The size request and the start carry the same fields and differ in the command alone, so one
// expectation serves both. Stop and range carry just the devices.
TEST_F(Senders_peer, ExportRequests)
{
    // Quarters and halves of a day have an exact binary form, so the times can be compared bit by
    // bit.
    const kova::TDateTime start(45000.25);
    const kova::TDateTime end(45000.75);
    session->Commands().RequestExportDataSize(start, end, {5, 6});
    // One field for each device and no count in front. The times come last and have ids of their
    // own, which is how start and end are told apart.
    const std::vector<Field> exportFields = {i32(0x00110003, 5),
                                             i32(0x00110003, 6),
                                             {0x40030004, doubleBytes(45000.25)},
                                             {0x40030005, doubleBytes(45000.75)}};
    expectFields(last(0x400300DC), exportFields);
    session->Commands().StartExport(start, end, {5, 6});
    expectFields(last(0x400300DE), exportFields);
    session->Commands().StopExport({6});
    expectFields(last(0x400300DF), {i32(0x00110003, 6)});
    session->Commands().RequestExportRange({5});
    expectFields(last(0x400300DD), {i32(0x00110003, 5)});
}

TEST_F(Senders_peer, SmallRequests)
{
    // One packet goes out per device, in ascending order of the ids although 9 is named first. The
    // 3 in front is the profile from SetUp.
    session->Commands().SendProfileDevices({9, 2});
    const auto profileDevices = receivedAfterWait(server, 0x400300D6, 2);
    ASSERT_EQ(profileDevices.size(), 2u);
    expectFields(profileDevices[0], {i32(0x40010009, 3), i32(0x00110003, 2)});
    expectFields(profileDevices[1], {i32(0x40010009, 3), i32(0x00110003, 9)});
    session->Commands().RequestRefImage(44);
    expectFields(last(0x400300E3), {i32(0x40010258, 44)});
    session->Commands().RequestMatchList();
    expectFields(last(0x400300E4), {});
    // "cam.local" is 9 characters, 10 bytes with its zero, and so takes 12 bytes on the wire. The
    // port follows as a plain integer.
    session->Commands().RequestProxyConnection("cam.local", 8080);
    expectFields(last(0x400300E7), {{kNVTextFieldId, textBytes("cam.local")}, i32(0x40110005, 8080)});
    // A tag id beyond 32 bits: cut to 32 bits it would arrive as 0.
    session->Commands().ReleaseVideoTag(1ull << 33);
    expectFields(last(0x40030108), {{0x40030183, eightBytes(1ull << 33)}});
    // Title and comment travel under the same field id, so their order alone tells them apart.
    session->Commands().SetVideoTagTexts(5, "title", "comment");
    expectFields(
        last(0x40030109),
        {{0x40030183, eightBytes(5)}, {kNVTextFieldId, textBytes("title")}, {kNVTextFieldId, textBytes("comment")}});
    // The three times share one field id too. Distinct values make a swap of two of them visible.
    // The second argument of the call, 9, goes last.
    kova_server::RecordQuery query;
    query.id = 123;
    query.number = 4;
    query.text = "q";
    query.first = kova::TDateTime(1.0);
    query.second = kova::TDateTime(2.0);
    query.third = kova::TDateTime(3.0);
    session->Commands().SendRecordQuery(query, 9);
    expectFields(last(0x40030117), {{0x401100F4, eightBytes(123)},
                                    i32(0x40110151, 4),
                                    {0x4011000F, textBytes("q")},
                                    {0x40110004, doubleBytes(1.0)},
                                    {0x40110004, doubleBytes(2.0)},
                                    {0x40110004, doubleBytes(3.0)},
                                    i32(0x40110005, 9)});
    // Five bytes, not a multiple of four, so the field also shows that the sender fills up the
    // last word with zeros.
    const uint8_t data[] = {1, 2, 3, 4, 5};
    session->Commands().SendDeviceData(6, data, 5);
    expectFields(last(0x401100F0), {i32(0x00110003, 6), {0x40110008, Bytes(data, data + 5)}});
    // The expected texts come from getText() of the same lists, so this checks how they are sent
    // and not how a list is turned into text. The empty second list keeps its own field, which
    // leaves the 3 and the flag in their places.
    kova::StringList first;
    first.add("a");
    first.add("b");
    kova::StringList second;
    session->Commands().SendListTexts(first, second, 3, true);
    expectFields(last(0x4011011D), {{kNVTextFieldId, textBytes(first.getText())},
                                    {kNVTextFieldId, textBytes(second.getText())},
                                    i32(0x40110005, 3),
                                    flag(true)});
    session->Commands().SendSingleValueRequest(17);
    expectFields(last(0x40030124), {i32(0x40110005, 17)});
    // Three integers under three different ids, so both the values and the ids have to be in the
    // right order.
    session->Commands().SendTripleValueRequest(1, 2, 3);
    expectFields(last(0x4003011D), {i32(0x40110005, 1), i32(0x401100F2, 2), i32(0x400102A9, 3)});
    // Both numbers are plain integers with the same id. The request's own id goes first and the
    // device second.
    vms_common::kova_core::StopStreamRequest stop;
    stop.id = 4;
    stop.deviceId = 6;
    session->Commands().SendStopStreamRequest(stop);
    expectFields(last(0x4003011F), {i32(0x40110005, 4), i32(0x40110005, 6)});
    // Just four members are set. The other six expected fields are therefore the defaults of a new
    // request: two flags off, 0, -1, a flag off and -1.
    vms_common::kova_core::StreamRequest stream;
    stream.id = 1;
    stream.deviceId = 6;
    stream.width = 640;
    stream.height = 480;
    session->Commands().SendStreamRequest(stream);
    expectFields(last(0x4003011E),
                 {i32(0x40110005, 1), i32(0x40110005, 6), i32(0x40110005, 640), i32(0x40110005, 480), flag(false),
                  flag(false), i32(0x40110005, 0), i32(0x40110005, -1), flag(false), i32(0x40110005, -1)});
}

TEST_F(Senders_peer, HttpRequestsAndSignals)
{
    // The start-up has already sent packets under this command, so the test counts from there.
    const size_t before = server.received(0x401C0001).size();
    // The empty path goes first. If it did send a packet, that packet would arrive ahead of the
    // real one, and the text or the count below would not match.
    session->Commands().SendHttpGet("");
    session->Commands().SendHttpGet("status/devices");
    const auto request = last(0x401C0001, before + 1);
    vms_common::network::HttpRequestPayload read;
    ASSERT_TRUE(read.readFrom(request.packet()));
    // The path was given without a leading slash, and the request carries one.
    EXPECT_EQ(read.toText(), "GET /status/devices KOVA/1.0");
    EXPECT_EQ(server.received(0x401C0001).size(), before + 1);  // the empty path sent nothing

    // The signal is read back from the received packet with its own reader, so name, value and
    // parameters are checked as a round trip and not field by field.
    vms_common::kova_core::TSignal signal("UserLoggedIn");
    signal.setValue("op");
    session->Commands().SendSignal(signal);
    vms_common::kova_core::TSignal received;
    received.readFrom(last(0x40110065).packet());
    EXPECT_EQ(received.text, "UserLoggedIn");
    EXPECT_EQ(received.getValue(), "op");
    // Sent back as closed: the flag travels as the parameter "handled".
    EXPECT_TRUE(signal.handled);
    EXPECT_TRUE(received.handled);
}

TEST_F(Senders_peer, FieldlessCommandsAndPacketsOfTheCaller)
{
    // Sends 0x400300EB and 0x401100E3 once each. The counts 2 and 1 at the end of the test build
    // on that.
    for (uint32_t command :
         {0x400300CAu, 0x400300EBu, 0x400300F3u, 0x400300F4u, 0x400300F5u, 0x40030107u, 0x40110131u, 0x401100E3u}) {
        session->Commands().SendCommand(command);
        expectFields(last(command), {});
    }
    // A packet built by the caller goes out with its fields untouched and in the order they were
    // added.
    TNVPacket thumbnail(0x400300E6);
    Link::addInt(thumbnail, 0x00110003, 5);
    Link::addInt(thumbnail, 0x40010029, 0);
    session->Connection().SendPacket(&thumbnail);
    expectFields(last(0x400300E6), {i32(0x00110003, 5), i32(0x40010029, 0)});
    EXPECT_EQ(thumbnail.commandId(), 0x400300E6u);  // the packet stays the caller's
    // The statistics request is dropped while the connection is down; other commands wait for it.
    session->Connection().Disconnect(1);
    ASSERT_TRUE(posts.waitFor(2));  // the session has heard of the loss
    // The request that gets dropped is sent first. If it were kept as well, it would be delivered
    // ahead of the 0x400300EB that the test waits for.
    session->Commands().SendCommand(0x401100E3);
    session->Commands().SendCommand(0x400300EB);
    ASSERT_TRUE(loginLinkSession(*session));
    // The second 0x400300EB is the one sent while the connection was down, delivered after the new
    // login.
    ASSERT_TRUE(server.waitForPacketCount(0x400300EB, 2, 5s));
    EXPECT_EQ(server.received(0x401100E3).size(), 1u);
}

TEST_F(Senders_peer, LayoutStatusOnlyWhileLoggedIn)
{
    // The id travels as eight bytes and the name as text. The bool argument has no field in the
    // packet.
    EXPECT_TRUE(session->Commands().SendLayoutStatus(99, "Main", true));
    expectFields(last(0x4003010A), {{0x40110012, eightBytes(99)}, {0x4011000F, textBytes("Main")}});
    session->Connection().Disconnect(1);
    // Unlike the commands that wait for the next login, this call reports false at once, and the
    // server's count stays at 1.
    EXPECT_FALSE(session->Commands().SendLayoutStatus(100, "Other", false));
    EXPECT_TRUE(capture->contains("cmd: TKovaServer::SendLayoutStatus, connected: 0"));
    EXPECT_EQ(server.received(0x4003010A).size(), 1u);
}

// The busy state begins with the call itself, before any answer, and ends when the server's ready
// packet has been handled.
TEST_F(Senders_peer, ClientHandlerRequestKeepsTheSessionBusyUntilAnswered)
{
    EXPECT_TRUE(session->IsAdministrable());
    session->Commands().RequestClientHandler();
    EXPECT_FALSE(session->IsAdministrable());
    ASSERT_TRUE(server.waitForPacket(0x40030110, 5s));
    // The ready packet is pushed by the server on its own and is not tied to a request as an
    // answer.
    link.push([] {
        TNVPacket ready(0x400102AD);
        return NvRecordingServer::packetBytes(ready);
    }());
    // The ready reply was pushed before the answer to this command, so it is handled first.
    server.on(0x400300F5, {{NvRecordingServer::commandBytes(0x40040008)}});
    session->Commands().SendCommand(0x400300F5);
    // The post caused by the later answer serves as a marker: once it is there, the ready packet
    // before it has been handled too, and the state can be read without a further wait.
    ASSERT_TRUE(posts.waitFor(80));
    EXPECT_TRUE(session->IsAdministrable());
    EXPECT_TRUE(session->clientHandlerReady.load());
}

// The whole request travels as one field whose id equals the command. Inside it the values lie
// directly behind one another, without ids or padding between them.
TEST_F(Senders_peer, BinaryRequestWithAndWithoutBlock)
{
    kova_server::BinaryRequest request;
    request.a = 1;
    request.b = 2;
    request.c = 3;
    request.d = 4;
    request.e = 5;
    request.f = 6;
    request.g = 7;
    request.h = 8;
    request.text = "ab";
    session->Commands().SendBinaryRequest(request);
    // 47 bytes: six integers of 4, two values of 8, "ab" with its zero as 3, and the block's size,
    // 0 here, as 4. The text is not filled up to a whole word, so the size starts at an odd
    // offset. Only the field as a whole is padded, to 48.
    Bytes record;
    for (const Bytes& part : {intBytes(1), intBytes(2), eightBytes(3), intBytes(4), eightBytes(5), intBytes(6),
                              intBytes(7), intBytes(8), textBytes("ab"), intBytes(0)}) {
        record.insert(record.end(), part.begin(), part.end());
    }
    expectFields(last(0x4003011C), {{0x4003011C, record}});
    request.block.emplace();
    request.block->fill(0xAB);
    session->Commands().SendBinaryRequest(request);
    // Drops the last four bytes, the size 0, and puts 1200 and the block in their place. That
    // makes 43 + 4 + 1200 = 1247 bytes, padded to 1248.
    Bytes withBlock(record.begin(), record.end() - 4);
    const Bytes size = intBytes(1200);
    withBlock.insert(withBlock.end(), size.begin(), size.end());
    withBlock.insert(withBlock.end(), 1200, 0xAB);
    expectFields(last(0x4003011C, 2), {{0x4003011C, withBlock}});
}

// Device -1 stands for every device. Such an action is split into one packet per known device,
// except for "TagVideoStart", which goes out once with the -1 kept.
TEST_F(Senders_peer, ServerActionForEveryDeviceOrOne)
{
    vms_common::kova_core::TAction action("SetOutput", true);
    action.setDeviceId(-1);
    action.parameters["deviceid"].value = "-1";
    // An id that differs from the connected server's 4242, to show that the packets carry the
    // session's server while the caller's action keeps 77.
    action.setServerId(77);
    session->Commands().ExecuteServerAction(action);
    // One packet for each camera from SetUp, in the order of the device list.
    const auto perDevice = receivedAfterWait(server, 0x401100F5, 2);
    ASSERT_EQ(perDevice.size(), 2u);
    std::vector<int32_t> ids;
    for (const auto& packet : perDevice) {
        vms_common::kova_core::TAction sent;
        sent.readFrom(packet.packet());
        EXPECT_EQ(sent.getServerId(), 4242u);
        ids.push_back(sent.getDeviceId());
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 6}));
    // The caller's action is given back as it was.
    EXPECT_EQ(action.getServerId(), 77u);
    EXPECT_EQ(action.getDeviceId(), -1);

    vms_common::kova_core::TAction tag("TagVideoStart", true);
    tag.parameters["deviceid"] = {"-1", "integer"};
    session->Commands().ExecuteServerAction(tag);
    // The total so far: two from the split action and one for the tag.
    const auto tagged = receivedAfterWait(server, 0x401100F5, 3);
    ASSERT_EQ(tagged.size(), 3u);
    vms_common::kova_core::TAction sent;
    sent.readFrom(tagged.back().packet());
    EXPECT_EQ(sent.text, "TagVideoStart");
    EXPECT_EQ(sent.getDeviceId(), -1);
}

// The session does not request a device list here, so it knows no device the action could be split
// over.
TEST(Senders, ActionForEveryDeviceOnAServerWithoutDevicesSendsNothing)
{
    NvRecordingServer server(linkServerOptions());
    auto session = makeLinkSession(server);
    ASSERT_TRUE(loginLinkSession(*session));
    vms_common::kova_core::TAction action("SetOutput", true);
    action.parameters["deviceid"] = {"-1", "integer"};
    session->Commands().ExecuteServerAction(action);
    // Sent after the action as a marker: when it has arrived, a packet from the action would have
    // been recorded before it.
    session->Commands().SendCommand(0x400300F5);
    ASSERT_TRUE(server.waitForPacket(0x400300F5, 5s));
    EXPECT_TRUE(server.received(0x401100F5).empty());
    session->Connection().Stop();
}

// ---- packets typed from their definitions

// A device list of two records: "[Device]\nid=5\n" as a zero-terminated text (0x00110006) and
// "[Device]\nid=6\n" counted (0x40110014).
const Bytes kDeviceListReply = {
    0x4C, 0x00, 0x00, 0x00,  // length 76
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x0E, 0x00, 0x00, 0x20,  // command item: 14 words
    0x35, 0x01, 0x01, 0x40,  // 0x40010135
    0x05, 0x00, 0x00, 0x20,  // field: 5 words
    0x06, 0x00, 0x11, 0x00,  // 0x00110006
    '[',  'D',  'e',  'v',  'i',  'c',  'e',  ']',  '\n', 'i',  'd',  '=',  '5',  '\n', 0,    0,
    0x06, 0x00, 0x00, 0x20,  // field: 6 words
    0x14, 0x00, 0x11, 0x40,  // 0x40110014
    0x0E, 0x00, 0x00, 0x00,  // 14 bytes
    '[',  'D',  'e',  'v',  'i',  'c',  'e',  ']',  '\n', 'i',  'd',  '=',  '6',  '\n', 0,    0,
};

// Builds a packet from raw bytes as if they had been received: they are written to a stream of
// their own, which the packet takes over and parses. The check is an EXPECT because ASSERT cannot
// be used in a function that returns a value.
TNVPacket parsedPacket(const Bytes& bytes)
{
    TNVPacket packet{vms_common::network::makeOwnedNVStream()};
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(packet.setStream(std::move(stream)));
    return packet;
}

// Works without a connection: the packets are handed to the dispatcher directly and handled by the
// time the call returns, so the posts are counted without waiting.
TEST(GoldenPackets_parser, DeviceListReplyTypedByHand)
{
    PostRecorder posts;
    TKovaServer session;
    Link::State state;
    // Dispatched ahead of the list, whose records are then expected to carry the server id 4242.
    TNVPacket settings = parsedPacket(Link::serverSettingsReply(state));
    session.Dispatch().DispatchPacket(settings);
    // The sizes in these bytes leave out the word that holds them. The packet has 80 bytes and
    // says 76. The command item says 14 words: its id, 6 words of the first field and 7 of the
    // second.
    TNVPacket list = parsedPacket(kDeviceListReply);
    session.Dispatch().DispatchPacket(list);
    ASSERT_EQ(posts.count(3), 1u);
    // The list is read under its shared lock, and count and records are looked at within the same
    // hold.
    session.Lists().devices->lockShared();
    ASSERT_EQ(session.Lists().devices->count(), 2);
    // Record 0 came from the zero-terminated field and record 1 from the counted one, so both
    // forms are read and the order of the packet is kept.
    EXPECT_EQ(session.Lists().devices->get(0)->id->getInteger(), 5);
    EXPECT_EQ(session.Lists().devices->get(1)->id->getInteger(), 6);
    EXPECT_EQ(session.Lists().devices->get(1)->serverId, 4242u);
    // Filling a record from the server's text must not mark its settings as changed.
    EXPECT_FALSE(session.Lists().devices->get(0)->CameraName->isModified());
    session.Lists().devices->unlockShared();
}

TEST(GoldenPackets_parser, AReceivedListLeavesItsRecordsCopiesForTheMergeUntilAWriterComes)
{
    PostRecorder posts;
    Link::State state;
    // A session given the server's settings and then its device list.
    const auto receiveList = [&state](TKovaServer& session) {
        TNVPacket settings = parsedPacket(Link::serverSettingsReply(state));
        session.Dispatch().DispatchPacket(settings);
        TNVPacket list = parsedPacket(kDeviceListReply);
        session.Dispatch().DispatchPacket(list);
    };
    TKovaServer session;
    receiveList(session);
    session.Lists().devices->lockShared();
    // Called with the shared lock held, so that the copies and the records they are compared with
    // belong to the same state of the list.
    vms_common::kova_core_client::KovaServerLists::DeviceCopies copies = session.Lists().TakeDeviceCopies();
    ASSERT_EQ(copies.records.size(), 2u);
    ASSERT_EQ(copies.displayNames.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const vms_common::kova_core::TDeviceSettings* own = session.Lists().devices->get(i);
        // A copy has to be an object of its own with equal contents. The merge takes it over while
        // the list keeps its record.
        EXPECT_NE(copies.records[static_cast<size_t>(i)].get(), own);
        EXPECT_TRUE(copies.records[static_cast<size_t>(i)]->isEqual(*own));
        EXPECT_EQ(copies.records[static_cast<size_t>(i)]->serverId, 4242u);
        EXPECT_EQ(copies.displayNames[static_cast<size_t>(i)], own->getDisplayName());
    }
    // Taken once.
    EXPECT_TRUE(session.Lists().TakeDeviceCopies().records.empty());
    session.Lists().devices->unlockShared();

    // A record edited under the list's lock after the list arrived: the copies would show the old name.
    TKovaServer edited;
    // A fresh session, because the copies of the first one have already been taken and would be
    // empty for that reason alone.
    receiveList(edited);
    edited.Lists().devices->lock();
    edited.Lists().devices->get(0)->CameraName->setText("Renamed");
    edited.Lists().devices->unlock();
    edited.Lists().devices->lockShared();
    // After the writer there are no copies at all, rather than copies that still show the old
    // name.
    EXPECT_TRUE(edited.Lists().TakeDeviceCopies().records.empty());
    edited.Lists().devices->unlockShared();
}

// A second list that comes before the merge took the first one's copies leaves the copies of its own
// records, in their order; the first list's go.
TEST(GoldenPackets_parser, ALaterListLeavesTheCopiesOfItsOwnRecords)
{
    PostRecorder posts;
    Link::State state;
    TKovaServer session;
    TNVPacket settings = parsedPacket(Link::serverSettingsReply(state));
    session.Dispatch().DispatchPacket(settings);
    TNVPacket first = parsedPacket(kDeviceListReply);
    session.Dispatch().DispatchPacket(first);
    // Three cameras against the two of the first list, so that leftovers of the first list would
    // show in the counts: the result has to be 3 and not 5.
    TNVPacket second = parsedPacket(Link::deviceListReply(Link::makeCameras(3)));
    session.Dispatch().DispatchPacket(second);
    // One post for each list, including the one whose copies nobody took.
    ASSERT_EQ(posts.count(3), 2u);
    session.Lists().devices->lockShared();
    ASSERT_EQ(session.Lists().devices->count(), 3);
    vms_common::kova_core_client::KovaServerLists::DeviceCopies copies = session.Lists().TakeDeviceCopies();
    ASSERT_EQ(copies.records.size(), 3u);
    ASSERT_EQ(copies.displayNames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const vms_common::kova_core::TDeviceSettings* own = session.Lists().devices->get(i);
        EXPECT_TRUE(copies.records[static_cast<size_t>(i)]->isEqual(*own));
        EXPECT_EQ(copies.records[static_cast<size_t>(i)]->CameraName->getText(), own->CameraName->getText());
        // Besides the comparison of whole records, a stream's setting and the display name are
        // checked separately.
        EXPECT_EQ(copies.records[static_cast<size_t>(i)]->getStreamInfo(0).multicastType,
                  own->getStreamInfo(0).multicastType);
        EXPECT_EQ(copies.displayNames[static_cast<size_t>(i)], own->getDisplayName());
    }
    session.Lists().devices->unlockShared();
}

// The names of a received list's records, read on the threads that parsed it, are those the name lists
// read out of the records themselves; once a writer took the list's lock they are gone (they may be stale),
// and the next list brings its own.
TEST(GoldenPackets_parser, AReceivedListLeavesItsRecordsNamesUntilAWriterComes)
{
    PostRecorder posts;
    Link::State state;
    TKovaServer session;
    TNVPacket settings = parsedPacket(Link::serverSettingsReply(state));
    session.Dispatch().DispatchPacket(settings);
    // Can be called again on the same session, which is how the test replaces the list later.
    const auto receive = [&session](const std::vector<Link::Camera>& cameras) {
        TNVPacket list = parsedPacket(Link::deviceListReply(cameras));
        session.Dispatch().DispatchPacket(list);
    };
    // Puts the five parts of a name into one string, so that whole lists can be compared at once
    // and a failure shows readable text.
    const auto line = [](int64_t id, const std::string& name, const std::string& location, const std::string& address,
                         const std::string& uri) {
        return std::to_string(id) + "|" + name + "|" + location + "|" + address + "|" + uri;
    };
    // What the name lists read out of the records as the list holds them now. Under the shared lock.
    const auto read = [&] {
        std::vector<std::string> lines;
        vms_common::kova_core_client::TDeviceSettingsList& devices = *session.Lists().devices;
        for (int32_t i = 0; i < devices.count(); ++i) {
            const vms_common::kova_core::TDeviceSettings& device = *devices.get(i);
            lines.push_back(line(device.id.read().getValue(), device.getDisplayName(),
                                 device.LocationName.read().getText(), device.CameraAddress.read().getText(),
                                 device.StreamUri.read().getText()));
        }
        return lines;
    };
    // The names left by the list's arrival; "none" when there are none. Under the shared lock.
    const auto received = [&] {
        const auto names = session.Lists().ReceivedDeviceNames();
        // A null result means that there are no names to use, which is different from an empty
        // list of names.
        if (names == nullptr) {
            return std::vector<std::string>{"none"};
        }
        std::vector<std::string> lines;
        for (const vms_common::kova_core_types::TDeviceNameLookup& name : *names) {
            lines.push_back(line(name.deviceId, name.name, name.location, name.address, name.streamUri));
        }
        return lines;
    };
    // Going by the expected lines below, the ids fall from 3 to 1 and the address ends in the id
    // plus one: camera 3 has 10.0.0.4.
    std::vector<Link::Camera> cameras = Link::makeCameras(3);
    // These lines replace the location "Hall" the other cameras show and add a stream address, so
    // that all five parts are filled once.
    cameras[0].extraSettings = "LocationName=Gate\nStreamUri=rtsp://10.0.0.4/live\n";
    // Without a name a camera shows its address, with its stream number beyond the first.
    cameras[1].name = "";
    cameras[2].name = "";
    cameras[2].extraSettings = "CameraStream=2\n";
    receive(cameras);
    session.Lists().devices->lockShared();
    const std::vector<std::string> first{line(3, "Camera 0003", "Gate", "10.0.0.4", "rtsp://10.0.0.4/live"),
                                         line(2, "10.0.0.3", "Hall", "10.0.0.3", ""),
                                         line(1, "10.0.0.2:2", "Hall", "10.0.0.2", "")};
    // Both ways of getting the names are held against the same written-out lines, so they cannot
    // agree on a wrong result.
    EXPECT_EQ(read(), first);
    EXPECT_EQ(received(), first);
    // Read again while no writer came: the same names, also after the merge took the copies.
    session.Lists().TakeDeviceCopies();
    // Taking the copies of the records does not use up the names.
    EXPECT_EQ(received(), first);
    // The entries for the first name list filled: the same names, each on its own, taken once.
    std::vector<std::string> made;
    // These entries can be taken one time. The names behind ReceivedDeviceNames() remain after
    // that, as the checks below show.
    for (const auto& entry : session.Lists().TakeDeviceNameCopies()) {
        made.push_back(line(entry->deviceId, entry->name, entry->location, entry->address, entry->streamUri));
    }
    EXPECT_EQ(made, first);
    EXPECT_TRUE(session.Lists().TakeDeviceNameCopies().empty());
    EXPECT_EQ(received(), first);
    session.Lists().devices->unlockShared();

    // A camera renamed under the list's lock after the list arrived: the names read beside it are stale.
    session.Lists().devices->lock();
    session.Lists().devices->get(0)->CameraName->setText("Renamed");
    session.Lists().devices->unlock();
    session.Lists().devices->lockShared();
    // The records already show the new name here, while the names read on arrival are withheld
    // instead of being returned out of date.
    EXPECT_EQ(received(), std::vector<std::string>{"none"});
    EXPECT_EQ(read()[0], line(3, "Renamed", "Gate", "10.0.0.4", "rtsp://10.0.0.4/live"));
    session.Lists().devices->unlockShared();

    // The server's next list brings its names; a writer after it leaves no entries to take.
    receive(Link::makeCameras(2));
    session.Lists().devices->lockShared();
    const std::vector<std::string> second{line(2, "Camera 0002", "Hall", "10.0.0.3", ""),
                                          line(1, "Camera 0001", "Hall", "10.0.0.2", "")};
    EXPECT_EQ(read(), second);
    EXPECT_EQ(received(), second);
    session.Lists().devices->unlockShared();
    // Nothing is changed under this lock. Taking it as a writer is enough to drop the entries,
    // since the list cannot tell whether a record was edited.
    session.Lists().devices->lock();
    session.Lists().devices->unlock();
    session.Lists().devices->lockShared();
    // The entries of this second list were not taken before, so it is the writer that has removed
    // them.
    EXPECT_TRUE(session.Lists().TakeDeviceNameCopies().empty());
    session.Lists().devices->unlockShared();
}

// A live request for device 5 with the pair (1, 2): the count, the entry, and the trailer of transcoding
// off, the constant 2, the two transcoding integers 0 and -1 and the second flag off.
const Bytes kLiveRequest = {
    0x90, 0x00, 0x00, 0x00,  // length 144
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x20, 0xD2, 0x00, 0x03, 0x40,  // command item 31 words, 0x400300D2
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x00, 0x01, 0x00, 0x00, 0x00,  // 0x00110005 = 1 entry
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x05, 0x00, 0x00, 0x00,  // device 5
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x01, 0x00, 0x00, 0x00,  // 1 pair
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x01, 0x00, 0x00, 0x00,  // 1
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x02, 0x00, 0x00, 0x00,  // 2
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // transcoding off
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x02, 0x00, 0x00, 0x00,  // 2
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // 0
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0xFF, 0xFF, 0xFF, 0xFF,  // -1
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // second flag off
};

// Compares the complete packet, header included, with bytes written by hand. The other sender
// tests read packets back through TNVPacket and would miss an error that writer and reader share.
TEST(GoldenPackets_peer, LiveRequestTypedByHand)
{
    NvRecordingServer server(linkServerOptions());
    auto session = makeLinkSession(server);
    ASSERT_TRUE(loginLinkSession(*session));
    session->Commands().RequestLiveStreams({{5, {{1, 2}}}});
    const auto request = server.waitForPacket(0x400300D2, 5s);
    ASSERT_TRUE(request);
    // The packet has 148 bytes, and its length word says 144 because it leaves itself out. The
    // command item's 31 words are its id and ten fields of three words: size, id and value.
    EXPECT_EQ(request->bytes, kLiveRequest);
    // This test does not use the fixture, so it stops the connection itself before the session and
    // the server go.
    session->Connection().Stop();
}

}  // namespace
