// The client-mode request service over three sessions logged in at three recording-server stand-ins on
// loopback (server ids 7, 8 and 9): every operation, the packets as the stand-ins received them (some typed
// byte by byte from the message definitions), the state read back from the sessions, and the neutral
// answers for a server id that no session has.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/tags/video_tag.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/platform/platform_network.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/common/recording_log_sink.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::ClientServerMessageHandler;
using vms_common::kova_core_client::DeviceRecordingInfo;
using vms_common::kova_core_client::ImageRequest;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::RemoteServersRequestService;
using vms_common::kova_core_client::StreamEntry;
using vms_common::kova_core_client::TimelineRequest;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;
using Link = RecordingServerLink;
using Bytes = std::vector<uint8_t>;

// An id outside the fixture's 7, 8 and 9, so every lookup by it fails. It can't be 0, because 0 is
// a valid argument for the video tag calls, where it means no particular server.
constexpr uint64_t kAbsent = 99;

// ---- packets typed from their definitions (20-byte header: length of what follows the length word,
// four reserved words; then the command item and its fields, each "descriptor, id, value padded")

// StreamRequest 0x4003011E of a fresh record: id 0, deviceId 0, width 0, height 0, playback false,
// transcoding off, bandwidth 0, quality -1, fitToPanel false, stream -1. The server id is not sent.
const Bytes kDefaultStreamRequest = {
    0x90, 0x00, 0x00, 0x00,  // length 144
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x1F, 0x00, 0x00, 0x20, 0x1E, 0x01, 0x03, 0x40,  // 31 words, 0x4003011E
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // id 0
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // deviceId 0
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // width 0
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // height 0
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // playback false
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // transcoding.enabled false
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // transcoding.bandwidth 0
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0xFF, 0xFF, 0xFF, 0xFF,  // transcoding.quality -1
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // transcoding.fitToPanel false
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0xFF, 0xFF, 0xFF, 0xFF,  // stream -1
};

// StopStreamRequest 0x4003011F for id 3, deviceId 5.
const Bytes kStopStreamRequest = {
    0x30, 0x00, 0x00, 0x00,  // length 48
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x07, 0x00, 0x00, 0x20, 0x1F, 0x01, 0x03, 0x40,  // 7 words, 0x4003011F
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x03, 0x00, 0x00, 0x00,  // id 3
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x05, 0x00, 0x00, 0x00,  // deviceId 5
};

// The values of the recorded-picture request of the tests, field 0x4003011C up to the text's zero byte.
const Bytes kImageRequestHead = {
    0x01, 0x00, 0x00, 0x00,  // marker 1
    0x02, 0x00, 0x00, 0x00,  // location 2
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // request number 0x0102030405060708
    0x11, 0x00, 0x00, 0x00,  // device 17
    0x00, 0x00, 0x00, 0x00, 0x10, 0xF9, 0xE5, 0x40,  // 45000.5 as a day count
    0x03, 0x00, 0x00, 0x00,  // stream type 3
    0x04, 0x00, 0x00, 0x00,  // viewer number 4
    0x05, 0x00, 0x00, 0x00,  // viewer state 5
    'a',  'b',  0x00,  // text and its zero byte
};

// 0x4003011C without motion mask: the head, length 0 and one byte of padding (47 bytes in 12 words).
Bytes imageRequestWithoutMask()
{
    // The sizes build on each other. The head has 43 bytes, and with the 4-byte mask length that
    // makes 47, padded to 48, or 12 words. The field counts its id word as well (13), the command
    // item adds its own id and the field's descriptor (15), and the packet length is 16 reserved
    // bytes, the 4-byte item descriptor and 60 bytes, which gives 80.
    Bytes bytes = {
        0x50, 0x00, 0x00, 0x00,  // length 80
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
        0x00, 0x00, 0x00, 0x00,  //
        0x0F, 0x00, 0x00, 0x20, 0x1C, 0x01, 0x03, 0x40,  // 15 words, 0x4003011C
        0x0D, 0x00, 0x00, 0x20, 0x1C, 0x01, 0x03, 0x40,  // field: 13 words, 0x4003011C
    };
    bytes.insert(bytes.end(), kImageRequestHead.begin(), kImageRequestHead.end());
    // Four of the five bytes are the mask length; only the fifth is padding that brings the value
    // to a word boundary.
    bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x00, 0x00});  // mask length 0, padding
    return bytes;
}

// 0x4003011C with the 1200-byte mask: 1247 bytes in 312 words.
Bytes imageRequestWithMask(const ImageRequest::MotionMask& mask)
{
    // The same sums as without a mask: 43 + 4 + 1200 = 1247 bytes, padded to 1248, or 312 words.
    // The field then counts 313 words, the command item 315 (0x13B), and the packet length is 16 +
    // 4 + 1260 = 1280 (0x500). A change to the head's length or the mask's size has to be carried
    // through all three numbers.
    Bytes bytes = {
        0x00, 0x05, 0x00, 0x00,  // length 1280
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
        0x00, 0x00, 0x00, 0x00,  //
        0x3B, 0x01, 0x00, 0x20, 0x1C, 0x01, 0x03, 0x40,  // 315 words, 0x4003011C
        0x39, 0x01, 0x00, 0x20, 0x1C, 0x01, 0x03, 0x40,  // field: 313 words, 0x4003011C
    };
    bytes.insert(bytes.end(), kImageRequestHead.begin(), kImageRequestHead.end());
    // 0xB0, 0x04 is 0x04B0, or 1200, low byte first. The mask bytes follow at once, with no
    // padding between length and data.
    bytes.insert(bytes.end(), {0xB0, 0x04, 0x00, 0x00});  // mask length 1200
    bytes.insert(bytes.end(), mask.begin(), mask.end());
    bytes.push_back(0x00);  // padding
    return bytes;
}

// 0x400300EC for device 5 shown at 640 x 480, with the trailer of transcoding off.
const Bytes kPlaybackStreams = {
    0x90, 0x00, 0x00, 0x00,  // length 144
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x1F, 0x00, 0x00, 0x20, 0xEC, 0x00, 0x03, 0x40,  // 31 words, 0x400300EC
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x00, 0x01, 0x00, 0x00, 0x00,  // 0x00110005: 1 camera
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x05, 0x00, 0x00, 0x00,  // device 5
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x01, 0x00, 0x00, 0x00,  // 1 size
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x80, 0x02, 0x00, 0x00,  // width 640
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0xE0, 0x01, 0x00, 0x00,  // height 480
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // transcoding off
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x02, 0x00, 0x00, 0x00,  // 2
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // 0
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0xFF, 0xFF, 0xFF, 0xFF,  // -1
    0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // second flag off
};

// The bare confirmation 0x400300CA.
const Bytes kConfirmStreams = {
    0x18, 0x00, 0x00, 0x00,  // length 24
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x01, 0x00, 0x00, 0x20, 0xCA, 0x00, 0x03, 0x40,  // 1 word, 0x400300CA
};

// 0x400300DC for devices 5 and 6 from 45000.25 to 45001.75.
const Bytes kExportDataSize = {
    0x50, 0x00, 0x00, 0x00,  // length 80
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x0F, 0x00, 0x00, 0x20, 0xDC, 0x00, 0x03, 0x40,  // 15 words, 0x400300DC
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // 0x00110003 device 5
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x06, 0x00, 0x00, 0x00,  // 0x00110003 device 6
    0x03, 0x00, 0x00, 0x20, 0x04, 0x00, 0x03, 0x40,  // 0x40030004
    0x00, 0x00, 0x00, 0x00, 0x08, 0xF9, 0xE5, 0x40,  // 45000.25
    0x03, 0x00, 0x00, 0x20, 0x05, 0x00, 0x03, 0x40,  // 0x40030005
    0x00, 0x00, 0x00, 0x00, 0x38, 0xF9, 0xE5, 0x40,  // 45001.75
};

// ---- field-level checks

struct RequestField {
    // An expected field as its id and its unpadded value. The padding to whole words is worked out
    // in expectRequestFields, so the helpers below give only the bytes that carry meaning.
    uint32_t id;
    Bytes value;
};

// Copies the value as it lies in memory, so numbers take the byte order of the machine that runs
// the test. The comparison with packet data therefore holds where that order is little-endian, as
// in the typed packets above.
Bytes requestFieldBytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

RequestField intField(uint32_t id, int32_t value)
{
    return {id, requestFieldBytes(&value, 4)};
}

RequestField eightField(uint32_t id, uint64_t value)
{
    return {id, requestFieldBytes(&value, 8)};
}

// The bit pattern is compared, not the number within a tolerance. The day counts used here, such
// as 45000.25, have exact binary fractions, so expected and sent values can match bit for bit.
RequestField doubleField(uint32_t id, double value)
{
    return {id, requestFieldBytes(&value, 8)};
}

// The terminating zero belongs to the value: "Motion" gives 7 bytes, which take 8 in the packet.
RequestField textField(uint32_t id, const std::string& text)
{
    return {id, requestFieldBytes(text.c_str(), text.size() + 1)};
}

// Checks the fields by position: the count, then for each field the id, the padded size and the
// value. Order matters because several requests repeat one field id for different values. An empty
// list states that the command carries no fields. The ASSERT macros leave only this helper, so a
// test goes on after a failure here.
void expectRequestFields(const NvRecordingServer::ReceivedPacket& received, const std::vector<RequestField>& expected)
{
    const TNVPacket packet = received.packet();
    const auto& items = packet.items();
    // Has to be fatal: the loop runs over the received items and indexes the expected ones with
    // the same number, so a longer packet would read past the end of the expected list.
    ASSERT_EQ(items.size(), expected.size()) << std::hex << received.command;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i].id) << "field " << i;
        const Bytes& value = expected[i].value;
        // Rounds the expected size up to whole words: a flag of 1 byte becomes 4, a 7-byte text 8,
        // a 4-byte number stays 4. It is fatal because the next check reads that many bytes from
        // the received item. Only the value's own bytes are compared, so the content of the
        // padding is left open.
        ASSERT_EQ(static_cast<size_t>(items[i].size), (value.size() + 3) / 4 * 4) << "field " << i;
        EXPECT_TRUE(std::equal(value.begin(), value.end(), items[i].data)) << "field " << i;
    }
}

// Builds the bytes of a server message by hand. The tests push it when they choose, so they can
// look at a session's state both before and after the answer.
Bytes pushedReply(uint32_t command, const std::function<void(TNVPacket&)>& fill)
{
    TNVPacket packet(command);
    fill(packet);
    return NvRecordingServer::packetBytes(packet);
}

class RequestService_peer : public ::testing::Test {
protected:
    struct Station {
        uint64_t id = 0;
        // Held by pointer so that its address stays the same when the station is moved into the
        // vector or the vector grows. The link is built over this object by reference and would
        // otherwise refer to a moved-from server.
        std::unique_ptr<NvRecordingServer> server;
        std::unique_ptr<Link> link;
        TKovaServer* session = nullptr;  // owned by the list
    };

    void SetUp() override
    {
        const std::pair<uint64_t, const char*> entries[] = {{7, "127.0.0.1"}, {8, "127.0.0.5"}, {9, "10.1.1.1"}};
        for (const auto& [id, management] : entries) {
            Station station;
            station.id = id;
            station.server = std::make_unique<NvRecordingServer>(linkServerOptions());
            station.link = std::make_unique<Link>(*station.server);
            station.link->state.uniqueId = std::to_string(id);
            station.link->state.description = "Recorder " + std::to_string(id);
            station.link->state.managementAddress = management;
            // Camera 6 has no name on purpose, so that the name lookup has to fall back to its
            // address. Two cameras at each of three stations also give the 6 entries expected from
            // getAllDeviceSettings.
            station.link->state.cameras = {{5, "Gate", "10.0.0.5", false}, {6, "", "10.0.0.6", false}};
            station.link->state.profiles = {{3, "Night", true}};
            station.link->state.activeProfile = 3;
            // Set up after the state is filled in and before the session logs in, so the answers
            // are ready when the startup requests arrive.
            station.link->answerStartupRequests();
            std::unique_ptr<TKovaServer> session = makeLinkSession(*station.server);
            station.session = session.get();
            // Ownership passes to the list here. The raw pointer in the station was taken
            // beforehand, since the unique_ptr is empty after the release.
            servers->AddServer(session.release());
            stations.push_back(std::move(station));
        }
        for (Station& station : stations) {
            ASSERT_TRUE(loginLinkSession(*station.session));
            for (unsigned request : {KovaServerCommands::StartupServerSettings, KovaServerCommands::StartupProfileList,
                                     KovaServerCommands::StartupActiveProfile, KovaServerCommands::StartupDeviceList}) {
                station.session->Commands().SendStartupRequest(request);
            }
        }
        // The count of 3 stands for one post from each session. Without these waits a test could
        // start while a session still lacks its id, profile or devices, and lookups by server id
        // would miss it.
        ASSERT_TRUE(posts.waitFor(24, 3));  // server settings: the sessions know their ids
        ASSERT_TRUE(posts.waitFor(4, 3));
        ASSERT_TRUE(posts.waitFor(12, 3));
        ASSERT_TRUE(posts.waitFor(3, 3));
        for (const Station& station : stations) {
            ASSERT_EQ(station.session->ServerId(), station.id);
            // The stream connection registers after the login: a picture a station pushes before it is up
            // finds no connection and is lost.
            ASSERT_TRUE(station.server->waitForPacket(0x20020001, 10s).has_value()) << station.id;
        }
        service = std::make_unique<RemoteServersRequestService>(*servers);
    }

    void TearDown() override
    {
        service.reset();
        servers->StopAll();
    }

    // Throws for an unknown id because there is no station to refer to; gtest reports the
    // exception as a failure of the test. The reference stays valid during a test, as the vector
    // doesn't change after SetUp.
    Station& station(uint64_t id)
    {
        for (Station& station : stations) {
            if (station.id == id) {
                return station;
            }
        }
        throw std::logic_error("no station");
    }

    // The last packet of the command that the stand-in of the server received (waiting for `count`).
    NvRecordingServer::ReceivedPacket last(uint64_t id, uint32_t command, size_t count = 1)
    {
        const auto packets = receivedAfterWait(*station(id).server, command, count);
        EXPECT_GE(packets.size(), count) << std::hex << command;
        // The check above doesn't stop the function, so an empty list still gets here, and back()
        // on it would be undefined. The default packet lets the caller's comparison fail normally.
        return packets.empty() ? NvRecordingServer::ReceivedPacket() : packets.back();
    }

    // Counts of the command at every stand-in, after a marker request sent behind it to each of them has
    // arrived (the connection keeps the order of what it queues).
    std::vector<size_t> countsAtEveryServer(uint32_t command)
    {
        // Proves that something was not sent without waiting for a fixed time: once the marker has
        // arrived, whatever was queued before it has arrived too. Markers from earlier calls
        // remain in the record, so each call waits for one more than it found.
        for (Station& station : stations) {
            const size_t markers = station.server->received(0x400300F5).size();
            station.session->Commands().SendCommand(0x400300F5);
            EXPECT_TRUE(station.server->waitForPacketCount(0x400300F5, markers + 1, 5s));
        }
        std::vector<size_t> counts;
        // Counts are read only after the markers of all stations are in. They are running totals
        // for the whole test: a command sent once before and once now shows as 2.
        for (Station& station : stations) {
            counts.push_back(station.server->received(command).size());
        }
        return counts;
    }

    ScopedLogCapture capture;  // before the sessions' threads start
    // Records the posts that the tests wait for after pushing an answer. A post is their sign that
    // a session has taken the message in and its state can be read.
    PostRecorder posts;
    // Built with a message handler, which is what makes subscribeMessages return a subscription;
    // the list without one in ListWithoutFanOutHasNoSubscription gives nullptr.
    std::unique_ptr<TKovaServerList> servers =
        std::make_unique<TKovaServerList>(std::make_unique<ClientServerMessageHandler>());
    std::vector<Station> stations;
    std::unique_ptr<RemoteServersRequestService> service;
};

// Compares whole packets byte for byte, and counts at all three stations that only server 8 was
// addressed.
TEST_F(RequestService_peer, StreamRequestsGoToTheServerOfTheirId)
{
    vms_common::kova_core::StreamRequest request;
    request.serverId = 8;
    service->startStream(request);
    EXPECT_EQ(last(8, 0x4003011E).bytes, kDefaultStreamRequest);

    // The stop takes id and device id from the request that started the stream, nothing else.
    request.id = 3;
    request.deviceId = 5;
    // Width, client id and stream are set only to show that they don't travel: the expected stop
    // packet has room for two numbers, 3 and 5.
    request.width = 640;
    request.clientId = 11;
    request.stream = 2;
    service->stopStream(request);
    EXPECT_EQ(last(8, 0x4003011F).bytes, kStopStreamRequest);
    EXPECT_EQ(countsAtEveryServer(0x4003011E), (std::vector<size_t>{0, 1, 0}));
    EXPECT_EQ(countsAtEveryServer(0x4003011F), (std::vector<size_t>{0, 1, 0}));
}

TEST_F(RequestService_peer, RecordedPictureRequestsWithAndWithoutMask)
{
    ImageRequest request;
    request.location = 2;
    // Eight different bytes, so that a swapped half or a wrong byte order shows up in the typed
    // packet, where they appear as 08 07 06 up to 01.
    request.requestNumber = 0x0102030405060708LL;
    request.deviceId = 17;
    request.dateTime = kova::TDateTime(45000.5);
    request.streamType = 3;
    request.viewerNumber = 4;
    request.viewerState = 5;
    request.text = "ab";
    service->requestImage(7, request);
    EXPECT_EQ(last(7, 0x4003011C).bytes, imageRequestWithoutMask());

    // Neighbouring bytes differ and the values wrap at 256: index 0 gives 1, index 36 gives 253
    // and index 37 gives 260, stored as 4. A mask that is shifted or cut short therefore doesn't
    // match.
    ImageRequest::MotionMask mask;
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    // The request holds only a pointer, so the mask must outlive the call that sends it.
    request.motionMask = &mask;
    service->requestImage(7, request);
    EXPECT_EQ(last(7, 0x4003011C, 2).bytes, imageRequestWithMask(mask));
}

TEST_F(RequestService_peer, StreamListsAndTheirConfirmation)
{
    // One call sends two commands: the list and, because it isn't empty, the confirmation.
    service->requestPlaybackStreams(9, {StreamEntry{5, {{640, 480}}}});
    EXPECT_EQ(last(9, 0x400300EC).bytes, kPlaybackStreams);
    EXPECT_EQ(last(9, 0x400300CA).bytes, kConfirmStreams);

    // An empty playback list: the count 0 and no confirmation.
    service->requestPlaybackStreams(9, {});
    // Even with no cameras the packet keeps its transcoding trailer of five values after the count
    // 0.
    expectRequestFields(last(9, 0x400300EC, 2), {intField(0x00110005, 0),
                                                 {0x40110002, {0}},
                                                 intField(0x40110005, 2),
                                                 intField(0x40110005, 0),
                                                 intField(0x40110005, -1),
                                                 {0x40110002, {0}}});
    // Two sizes for one camera: the number of sizes comes first, then width and height in pairs.
    // Camera 5 is left out, so nothing from the earlier playback list may show up here.
    service->requestLiveStreams(9, {StreamEntry{6, {{320, 240}, {1280, 720}}}});
    expectRequestFields(last(9, 0x400300D2), {intField(0x00110005, 1),
                                              intField(0x40110005, 6),
                                              intField(0x40110005, 2),
                                              intField(0x40110005, 320),
                                              intField(0x40110005, 240),
                                              intField(0x40110005, 1280),
                                              intField(0x40110005, 720),
                                              {0x40110002, {0}},
                                              intField(0x40110005, 2),
                                              intField(0x40110005, 0),
                                              intField(0x40110005, -1),
                                              {0x40110002, {0}}});
    service->confirmStreamRequests(9);
    // The total of 2 is one confirmation from the playback list with an entry and one from the
    // explicit call. The empty playback list and the live list added none.
    EXPECT_EQ(countsAtEveryServer(0x400300CA), (std::vector<size_t>{0, 0, 2}));

    // The devices are passed as 6, 5 but expected as 5, then 6, in one packet each, so the order
    // of sending doesn't follow the order of the argument.
    service->requestProcessData(9, {6, 5});
    const auto process = receivedAfterWait(*station(9).server, 0x400300D6, 2);
    ASSERT_EQ(process.size(), 2u);
    expectRequestFields(process[0], {intField(0x40010009, 3), intField(0x00110003, 5)});
    expectRequestFields(process[1], {intField(0x40010009, 3), intField(0x00110003, 6)});
}

TEST_F(RequestService_peer, ExportRequestsAndTheirAnswers)
{
    const std::vector<int32_t> devices = {5, 6};
    service->requestExportDataSize(7, kova::TDateTime(45000.25), kova::TDateTime(45001.75), devices);
    // Asking for the size doesn't wait for it. The value stays 0 until the test itself pushes the
    // answer below.
    EXPECT_EQ(service->getExportDataSize(7), 0u);  // until the answer has come
    EXPECT_EQ(last(7, 0x400300DC).bytes, kExportDataSize);
    EXPECT_TRUE(capture->contains("Requesting datasize for export"));
    station(7).link->push(pushedReply(0x40010010, [](TNVPacket& p) { Link::addUInt64(p, 0x40010012, 123456789); }));
    // The push returns before the session has handled the message, so the size can be read only
    // after this post.
    ASSERT_TRUE(posts.waitFor(14));
    EXPECT_EQ(service->getExportDataSize(7), 123456789u);

    service->requestExportRange(7, devices);
    expectRequestFields(last(7, 0x400300DD), {intField(0x00110003, 5), intField(0x00110003, 6)});
    EXPECT_TRUE(capture->contains("Requesting date time range for export devices"));
    // Both times use the same field id and are told apart by position: the first is the beginning
    // of the range, the second its end.
    station(7).link->push(pushedReply(0x40010011, [](TNVPacket& p) {
        Link::addDouble(p, 0x40010002, 45000.0);
        Link::addDouble(p, 0x40010002, 45003.5);
    }));
    ASSERT_TRUE(posts.waitFor(16));
    EXPECT_EQ(service->getExportRangeBegin(7).value(), 45000.0);
    EXPECT_EQ(service->getExportRangeEnd(7).value(), 45003.5);

    ASSERT_TRUE(service->canExport(7));
    // The start names the devices first and then the two times, while the stop below carries only
    // the devices.
    service->startExport(7, kova::TDateTime(45000.25), kova::TDateTime(45001.75), devices);
    expectRequestFields(last(7, 0x400300DE), {intField(0x00110003, 5), intField(0x00110003, 6),
                                              doubleField(0x40030004, 45000.25), doubleField(0x40030005, 45001.75)});
    service->stopExport(7, devices);
    expectRequestFields(last(7, 0x400300DF), {intField(0x00110003, 5), intField(0x00110003, 6)});
    EXPECT_TRUE(capture->contains("Start Export"));
    EXPECT_TRUE(capture->contains("Stop Export"));
}

TEST_F(RequestService_peer, DeviceDataTimelineAndPtz)
{
    const uint8_t ptz[] = {0x81, 0x01, 0x06, 0x01};
    // The four command bytes are sent unchanged as one field behind the device id and fill exactly
    // one word, so no padding is involved.
    service->sendPtzCommand(8, 5, ptz, sizeof ptz);
    expectRequestFields(last(8, 0x401100F0),
                        {intField(0x00110003, 5), {0x40110008, requestFieldBytes(ptz, sizeof ptz)}});

    TimelineRequest timeline;
    timeline.serverId = 8;
    timeline.deviceId = 6;
    timeline.kind = "Motion";
    timeline.from = 45000.0;
    timeline.to = 45001.0;
    timeline.time = 45000.75;
    service->requestTimeline(timeline, 1);
    // The three times share one field id, so only their order tells from, to and time apart; that
    // is why the test gives each a different value. Unlike the stream request, this one does carry
    // the server id, in 8 bytes, and the second argument of the call goes last.
    expectRequestFields(last(8, 0x40030117),
                        {eightField(0x401100F4, 8), intField(0x40110151, 6), textField(0x4011000F, "Motion"),
                         doubleField(0x40110004, 45000.0), doubleField(0x40110004, 45001.0),
                         doubleField(0x40110004, 45000.75), intField(0x40110005, 1)});
}

TEST_F(RequestService_peer, VideoTagRequestsGoOnlyToReadyServers)
{
    // Server 8 waits for its client handler: it is not ready for requests.
    station(8).session->Commands().RequestClientHandler();
    EXPECT_FALSE(service->canExport(8));
    // Server id 0 asks every ready server, so 7 and 9 get the request and 8 is passed over.
    EXPECT_TRUE(service->requestVideoTags(0).empty());
    EXPECT_EQ(countsAtEveryServer(0x40030107), (std::vector<size_t>{1, 0, 1}));
    // Naming server 8 directly doesn't get round its state: its count stays 0, while the call for
    // server 9 raises that one from 1 to 2.
    EXPECT_TRUE(service->requestVideoTags(8).empty());
    EXPECT_TRUE(service->requestVideoTags(9).empty());
    EXPECT_EQ(countsAtEveryServer(0x40030107), (std::vector<size_t>{1, 0, 2}));
    expectRequestFields(last(9, 0x40030107), {});
}

TEST_F(RequestService_peer, VideoTagTextsAndReleases)
{
    vms_common::kova_storage::VideoTag tag;
    // In decimal this is 1234605616436508552, the number looked for in the log text further down.
    tag.id = 0x1122334455667788ULL;
    tag.comment = "door left open";
    tag.title = "Night shift";
    tag.serverId = 9;
    service->updateVideoTag(tag);
    // Comment and title share the text field id, so the comment has to come first; swapped texts
    // would fail only by their position.
    expectRequestFields(last(9, 0x40030109),
                        {eightField(0x40030183, tag.id), textField(kNVTextFieldId, "door left open"),
                         textField(kNVTextFieldId, "Night shift")});

    // A tag of no server goes to the management servers: 7 names 127.0.0.1 and 8 names 127.0.0.5 (this
    // machine: each manages itself); 9's manager 10.1.1.1 is not in the list.
    tag.serverId = 0;
    service->updateVideoTag(tag);
    // The 1 for server 9 is left from the update addressed to it above. The update without a
    // server added one each at 7 and 8.
    EXPECT_EQ(countsAtEveryServer(0x40030109), (std::vector<size_t>{1, 1, 1}));

    // With server id 0 a release goes further than an update does: it reaches server 9 too,
    // although that one isn't a management server.
    service->releaseVideoTag(tag);  // every server
    EXPECT_EQ(countsAtEveryServer(0x40030108), (std::vector<size_t>{1, 1, 1}));
    expectRequestFields(last(8, 0x40030108), {eightField(0x40030183, tag.id)});
    EXPECT_TRUE(capture->contains("ReleaseVideoTag    [VideoTag] Releasing tag:1234605616436508552;"));
    tag.serverId = 7;
    service->releaseVideoTag(tag);
    EXPECT_EQ(countsAtEveryServer(0x40030108), (std::vector<size_t>{2, 1, 1}));
}

TEST_F(RequestService_peer, StateReadBackFromTheSessions)
{
    EXPECT_TRUE(service->hasDevice(7, 5));
    EXPECT_FALSE(service->hasDevice(7, 42));
    EXPECT_TRUE(service->isServerOnThisHost(7));
    EXPECT_TRUE(service->isServerConnected(9));
    EXPECT_EQ(service->getServerDescription(8), "Recorder 8");
    EXPECT_EQ(service->getDeviceName(7, 5), "Gate");
    EXPECT_EQ(service->getDeviceName(7, 6), "10.0.0.6");  // no camera name: the address
    EXPECT_EQ(service->getDeviceName(7, 42), "");
    EXPECT_EQ(service->getVideoTagStartOffset(7), std::optional<int32_t>(station(7).session->GetVideoTagStartOffset()));
    // Covers all sessions together: 3 stations with 2 cameras each.
    EXPECT_EQ(service->getAllDeviceSettings()->count(), 6);

    EXPECT_FALSE(service->getRecordingRange(7));
    station(7).link->push(pushedReply(0x40010136, [](TNVPacket& p) {
        Link::addDouble(p, 0x40010002, 45000.0);
        Link::addDouble(p, 0x40010002, 45002.0);
    }));
    ASSERT_TRUE(posts.waitFor(42));
    const auto range = service->getRecordingRange(7);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first.value(), 45000.0);
    EXPECT_EQ(range->second.value(), 45002.0);
    // A range pushed by station 7 must stay with its session; server 8 has still reported none.
    EXPECT_FALSE(service->getRecordingRange(8));
    const DeviceRecordingInfo none = service->getDeviceRecordingInfo(7, 5);  // nothing reported
    EXPECT_EQ(none.values[0] + none.values[1] + none.values[2], 0u);
    EXPECT_EQ(none.first.value(), 0.0);
}

TEST_F(RequestService_peer, DeviceSettingsAndProcessSettingsReachTheViewer)
{
    auto seen = std::make_shared<RecordingIdHandler>();
    auto subscription = service->subscribeMessages(seen);
    ASSERT_TRUE(subscription);
    // The message puts the settings text under profile 3, the active one from SetUp, and device 5.
    // Motion is off in a fresh viewer, so value=1 makes the change visible.
    station(7).link->push(pushedReply(0x4001013F, [](TNVPacket& p) {
        Link::addText(p, kNVTextFieldId, "name=MotionActive;value=1");
        Link::addInt(p, 0x40110001, 3);
        Link::addInt(p, 0x00110003, 5);
    }));
    ASSERT_TRUE(seen->waitFor("process"));
    StandInViewer viewer;
    // Fixes the starting point: only because the flag is false here does the later true prove that
    // applyDeviceSettings set it.
    ASSERT_FALSE(viewer.processSettings->motionActive()->getBool());
    service->applyDeviceSettings(7, 5, viewer);
    EXPECT_EQ(viewer.settings->CameraName->getText(), "Gate");
    EXPECT_TRUE(viewer.processSettings->motionActive()->getBool());

    // Device 6 has no process settings in the active profile: only its device settings arrive.
    StandInViewer other;
    service->applyDeviceSettings(7, 6, other);
    EXPECT_EQ(other.settings->CameraAddress->getText(), "10.0.0.6");
    EXPECT_FALSE(other.processSettings->motionActive()->getBool());
}

TEST_F(RequestService_peer, PicturesReachSubscribersByServerId)
{
    auto seen = std::make_shared<RecordingIdHandler>();
    auto subscription = service->subscribeMessages(seen);
    station(7).server->push(NvRecordingServer::Channel::Stream, Link::pictureMessage(0x400D012D, 4000));
    ASSERT_TRUE(seen->waitFor("image"));
    const auto images = seen->calls("image");
    EXPECT_EQ(images.front().serverId, 7u);
    EXPECT_EQ(images.front().a, 1);  // live
    station(9).server->push(NvRecordingServer::Channel::Stream, Link::pictureMessage(0x40010137, 100));
    ASSERT_TRUE(seen->waitFor("image", 2));
    EXPECT_EQ(seen->calls("image").back().serverId, 9u);
    EXPECT_EQ(seen->calls("image").back().a, 2);  // recorded
    // Dropping the subscription object ends the delivery; the handler itself lives on in the test,
    // so its recorded calls can still be counted.
    subscription.reset();
    station(7).server->push(NvRecordingServer::Channel::Stream, Link::pictureMessage(0x400D012D, 10));
    // The unsubscribed handler hears nothing more; a handler subscribed now sees the next picture.
    auto later = std::make_shared<RecordingIdHandler>();
    auto laterSubscription = service->subscribeMessages(later);
    station(7).server->push(NvRecordingServer::Channel::Stream, Link::pictureMessage(0x400D012D, 10));
    ASSERT_TRUE(later->waitFor("image"));
    // By now a picture pushed after the reset has been handed out, as the later handler has seen
    // one. The count of 2 therefore shows that the first handler was really left out, not merely
    // that nothing had arrived yet.
    EXPECT_EQ(seen->calls("image").size(), 2u);
}

// Calls each operation with an id that matches no session. None may throw or fall back to another
// server, and the getters have to return empty, false or zero.
TEST_F(RequestService_peer, AbsentServerIdsGiveNeutralAnswersAndSendNothing)
{
    vms_common::kova_core::StreamRequest request;
    request.serverId = kAbsent;
    service->startStream(request);
    service->stopStream(request);
    service->confirmStreamRequests(kAbsent);
    const uint8_t ptz[] = {1};
    service->sendPtzCommand(kAbsent, 5, ptz, 1);
    service->requestLiveStreams(kAbsent, {StreamEntry{5, {}}});
    service->requestPlaybackStreams(kAbsent, {StreamEntry{5, {}}});
    service->requestProcessData(kAbsent, {5});
    service->requestImage(kAbsent, ImageRequest());
    service->requestExportDataSize(kAbsent, kova::TDateTime(1.0), kova::TDateTime(2.0), {5});
    service->requestExportRange(kAbsent, {5});
    service->startExport(kAbsent, kova::TDateTime(1.0), kova::TDateTime(2.0), {5});
    service->stopExport(kAbsent, {5});
    EXPECT_TRUE(service->requestVideoTags(kAbsent).empty());
    vms_common::kova_storage::VideoTag tag;
    tag.serverId = kAbsent;
    service->updateVideoTag(tag);
    service->releaseVideoTag(tag);
    TimelineRequest timeline;
    timeline.serverId = kAbsent;
    service->requestTimeline(timeline, 0);
    StandInViewer viewer;
    service->applyDeviceSettings(kAbsent, 5, viewer);
    // The viewer is left as it was made, with no camera name filled in.
    EXPECT_EQ(viewer.settings->CameraName->getText(), "");

    EXPECT_FALSE(service->getRecordingRange(kAbsent));
    EXPECT_FALSE(service->hasDevice(kAbsent, 5));
    EXPECT_FALSE(service->isServerOnThisHost(kAbsent));
    EXPECT_FALSE(service->isServerConnected(kAbsent));
    EXPECT_EQ(service->getServerDescription(kAbsent), "");
    EXPECT_EQ(service->getExportRangeBegin(kAbsent).value(), 0.0);
    EXPECT_EQ(service->getExportRangeEnd(kAbsent).value(), 0.0);
    EXPECT_FALSE(service->canExport(kAbsent));
    EXPECT_EQ(service->getExportDataSize(kAbsent), 0u);
    const DeviceRecordingInfo info = service->getDeviceRecordingInfo(kAbsent, 5);
    EXPECT_EQ(info.values[0] + info.values[1] + info.values[2], 0u);
    EXPECT_FALSE(service->getVideoTagStartOffset(kAbsent));
    EXPECT_EQ(service->getDeviceName(kAbsent, 5), "");

    // Lists the 16 commands that the operations above send for a known server. Each pass puts a
    // new marker behind the earlier traffic, so a stray packet at any of the stations would be
    // counted. An operation added to the service needs its command here too.
    for (uint32_t command :
         {0x4003011Eu, 0x4003011Fu, 0x400300CAu, 0x401100F0u, 0x400300D2u, 0x400300ECu, 0x400300D6u, 0x4003011Cu,
          0x400300DCu, 0x400300DDu, 0x400300DEu, 0x400300DFu, 0x40030107u, 0x40030108u, 0x40030109u, 0x40030117u}) {
        EXPECT_EQ(countsAtEveryServer(command), (std::vector<size_t>{0, 0, 0})) << std::hex << command;
    }
}

// ---- without the network

TEST(RequestService, ListWithoutFanOutHasNoSubscription)
{
    TKovaServerList borrowed(false);
    RemoteServersRequestService service(borrowed);
    EXPECT_EQ(service.subscribeMessages(std::make_shared<RecordingIdHandler>()), nullptr);
}

TEST(RequestService, ManagementServersFollowTheAddressRules)
{
    // With true the list owns its sessions, so the ones created with new in the helper below are
    // freed with it.
    TKovaServerList servers(true);
    auto add = [&](const std::string& host, const std::string& management) {
        auto* session = new TKovaServer();
        session->SetHost(host);
        session->SetManagementServerAddress(management);
        servers.AddServer(session);
        return session;
    };
    TKovaServer* local = add("127.0.0.1", "127.0.0.5");  // this machine by 127.x: manages itself
    add("10.0.0.2", "192.0.2.10");  // an adapter address without session: the local one
    add("10.0.0.3", "10.0.0.2");  // managed by the session of 10.0.0.2
    add("10.0.0.4", "10.9.9.9");  // its manager is not in the list
    TKovaServer* third = servers.FindByHost("10.0.0.2");
    // Starts empty instead of reading the machine's adapters, so the result depends only on the
    // one address assigned below.
    vms_common::network::TNetworkAdapterList adapters(vms_common::network::TNetworkAdapterList::NoRead{});
    vexor::platform::NetworkInterface eth;
    eth.name = "eth0";
    eth.addresses = {"192.0.2.10"};
    eth.masks = {"255.255.255.0"};
    adapters.assign({eth});
    {
        // The reader is held while the sessions are looked up and the returned pointers compared.
        // The block ends it before the list gets another session.
        kova::TReadLocker reader(*servers.lock);
        EXPECT_EQ(RemoteServersRequestService::managementServers(servers, adapters),
                  (std::vector<TKovaServer*>{local, third}));
    }
    // With a session of the adapter address, that session is the manager.
    TKovaServer* adapterSession = add("192.0.2.10", "192.0.2.10");
    kova::TReadLocker reader(*servers.lock);
    EXPECT_EQ(RemoteServersRequestService::managementServers(servers, adapters),
              (std::vector<TKovaServer*>{local, adapterSession, third}));
}

}  // namespace
