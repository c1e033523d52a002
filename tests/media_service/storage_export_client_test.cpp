// The export's handle on the servers, end to end: the storage export client over the real request service
// and media service, with sessions logged in at two recording-server stand-ins on loopback (servers 7 and
// 8). The export viewers come from the media service in one source update, the export commands reach each
// stand-in with that server's device ids (packets typed byte by byte from the command definitions), the
// answers come back as posted messages and read back through the client. In the player, the same client
// over the local request service answers from an export folder.
#include "common/media_service/storage_export_client.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/link_records/messages/server_message_handler.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/helpers/storage_writer_fixture.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::ClientEngine;
using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::ClientServerMessageHandler;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::RemoteServersRequestService;
using vms_common::kova_core_client::StorageExportClient;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::TNVPacket;
using StorageExportBytes = std::vector<uint8_t>;

// ---- the export commands of server 7 for devices 5, 6 and 5 again (the NVPacket layout: the length of
// what follows the length word, four reserved words, the command item, then each field as descriptor, id
// and value; device ids as 4-byte fields 0x00110003, times as 8-byte day counts)

// 0x400300DC: devices 5, 6, 5, then 0x40030004 = 45000.25 and 0x40030005 = 45001.75.
const StorageExportBytes kStorageExportDataSize = {
    0x5C, 0x00, 0x00, 0x00,  // length 92
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x12, 0x00, 0x00, 0x20, 0xDC, 0x00, 0x03, 0x40,  // 18 words, 0x400300DC
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // device 5
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x06, 0x00, 0x00, 0x00,  // device 6
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // device 5 again
    0x03, 0x00, 0x00, 0x20, 0x04, 0x00, 0x03, 0x40,  // 0x40030004
    0x00, 0x00, 0x00, 0x00, 0x08, 0xF9, 0xE5, 0x40,  // 45000.25
    0x03, 0x00, 0x00, 0x20, 0x05, 0x00, 0x03, 0x40,  // 0x40030005
    0x00, 0x00, 0x00, 0x00, 0x38, 0xF9, 0xE5, 0x40,  // 45001.75
};

// 0x400300DE: the same fields.
const StorageExportBytes kStorageExportStart = {
    0x5C, 0x00, 0x00, 0x00,  // length 92
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x12, 0x00, 0x00, 0x20, 0xDE, 0x00, 0x03, 0x40,  // 18 words, 0x400300DE
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // device 5
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x06, 0x00, 0x00, 0x00,  // device 6
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // device 5 again
    0x03, 0x00, 0x00, 0x20, 0x04, 0x00, 0x03, 0x40,  // 0x40030004
    0x00, 0x00, 0x00, 0x00, 0x08, 0xF9, 0xE5, 0x40,  // 45000.25
    0x03, 0x00, 0x00, 0x20, 0x05, 0x00, 0x03, 0x40,  // 0x40030005
    0x00, 0x00, 0x00, 0x00, 0x38, 0xF9, 0xE5, 0x40,  // 45001.75
};

// 0x400300DD: devices 5, 6, 5.
const StorageExportBytes kStorageExportRange = {
    0x3C, 0x00, 0x00, 0x00,  // length 60
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x0A, 0x00, 0x00, 0x20, 0xDD, 0x00, 0x03, 0x40,  // 10 words, 0x400300DD
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // device 5
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x06, 0x00, 0x00, 0x00,  // device 6
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // device 5 again
};

// 0x400300DF: devices 5, 6, 5.
const StorageExportBytes kStorageExportStop = {
    0x3C, 0x00, 0x00, 0x00,  // length 60
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x0A, 0x00, 0x00, 0x20, 0xDF, 0x00, 0x03, 0x40,  // 10 words, 0x400300DF
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // device 5
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x06, 0x00, 0x00, 0x00,  // device 6
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x05, 0x00, 0x00, 0x00,  // device 5 again
};

// 0x400300DC of server 8 for its one device 3.
const StorageExportBytes kStorageExportDataSizeOfEight = {
    0x44, 0x00, 0x00, 0x00,  // length 68
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x0C, 0x00, 0x00, 0x20, 0xDC, 0x00, 0x03, 0x40,  // 12 words, 0x400300DC
    0x02, 0x00, 0x00, 0x20, 0x03, 0x00, 0x11, 0x00, 0x03, 0x00, 0x00, 0x00,  // device 3
    0x03, 0x00, 0x00, 0x20, 0x04, 0x00, 0x03, 0x40,  // 0x40030004
    0x00, 0x00, 0x00, 0x00, 0x08, 0xF9, 0xE5, 0x40,  // 45000.25
    0x03, 0x00, 0x00, 0x20, 0x05, 0x00, 0x03, 0x40,  // 0x40030005
    0x00, 0x00, 0x00, 0x00, 0x38, 0xF9, 0xE5, 0x40,  // 45001.75
};

constexpr uint32_t kStorageExportMarker = 0x400300F5;

StorageExportBytes storageExportPushed(uint32_t command, const std::function<void(TNVPacket&)>& fill)
{
    TNVPacket packet(command);
    fill(packet);
    return NvRecordingServer::packetBytes(packet);
}

// A device record of a server as the merged device list holds it.
std::unique_ptr<vms_common::kova_core::TDeviceSettings> storageExportDevice(uint64_t serverId, int32_t id)
{
    auto device = std::make_unique<vms_common::kova_core::TDeviceSettings>();
    device->serverId = serverId;
    device->id->setValue(id);
    return device;
}

class StorageExportClient_peer : public ::testing::Test {
protected:
    struct Station {
        uint64_t id = 0;
        std::unique_ptr<NvRecordingServer> server;
        std::unique_ptr<RecordingServerLink> link;
        TKovaServer* session = nullptr;  // owned by the list
    };

    void SetUp() override
    {
        const std::pair<uint64_t, std::vector<RecordingServerLink::Camera>> entries[] = {
            {7, {{5, "Gate", "10.0.0.5", false}, {6, "Yard", "10.0.0.6", false}}},
            {8, {{3, "Dock", "10.0.1.3", false}}}};
        for (const auto& [id, cameras] : entries) {
            Station station;
            station.id = id;
            station.server = std::make_unique<NvRecordingServer>(linkServerOptions());
            station.link = std::make_unique<RecordingServerLink>(*station.server);
            station.link->state.uniqueId = std::to_string(id);
            station.link->state.managementAddress = "127.0.0.1";
            station.link->state.cameras = cameras;
            station.link->answerStartupRequests();
            std::unique_ptr<TKovaServer> session = makeLinkSession(*station.server);
            station.session = session.get();
            servers->AddServer(session.release());
            stations.push_back(std::move(station));
        }
        for (Station& station : stations) {
            ASSERT_TRUE(loginLinkSession(*station.session));
            station.session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
            station.session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        }
        ASSERT_TRUE(posts.waitFor(24, 2));  // the settings: the sessions know their ids
        ASSERT_TRUE(posts.waitFor(3, 2));  // the device lists
        for (const Station& station : stations) {
            ASSERT_EQ(station.session->ServerId(), station.id);
        }
        requests = std::make_unique<RemoteServersRequestService>(*servers);
        ASSERT_TRUE(requests->hasDevice(7, 6));
        ASSERT_TRUE(requests->hasDevice(8, 3));
        engine = std::make_unique<ClientEngine>(2);
        engine->audioOutputFactory = [] { return std::make_unique<vexor::fakes::SilentAudioOutput>(); };
        media = std::make_shared<ClientMediaService>(*engine, 0, *requests);
        exports = std::make_unique<StorageExportClient>(requests.get(), media);
    }

    void TearDown() override
    {
        exports.reset();
        media.reset();
        engine.reset();
        requests.reset();
        servers->StopAll();
    }

    Station& station(uint64_t id)
    {
        for (Station& station : stations) {
            if (station.id == id) {
                return station;
            }
        }
        throw std::logic_error("no station");
    }

    // Counts of the command at both stand-ins, after a marker sent behind it to each has arrived (a
    // connection keeps the order of what it queues).
    std::vector<size_t> countsAtBoth(uint32_t command)
    {
        std::vector<size_t> counts;
        for (Station& station : stations) {
            const size_t markers = station.server->received(kStorageExportMarker).size();
            station.session->Commands().SendCommand(kStorageExportMarker);
            EXPECT_TRUE(station.server->waitForPacketCount(kStorageExportMarker, markers + 1, 10s));
            counts.push_back(station.server->received(command).size());
        }
        return counts;
    }

    // Devices 5, 6 and 5 again of server 7, and device 3 of server 8, through one call.
    void addTheExportDevices(int32_t displayType)
    {
        TDeviceSettingsList list(true, false);
        list.add(storageExportDevice(7, 5).release());
        list.add(storageExportDevice(8, 3).release());
        list.add(storageExportDevice(7, 6).release());
        list.add(storageExportDevice(7, 5).release());
        exports->addExportDevices(list, displayType);
    }

    ScopedLogCapture capture;  // before the sessions' threads start
    PostRecorder posts;
    std::unique_ptr<TKovaServerList> servers =
        std::make_unique<TKovaServerList>(std::make_unique<ClientServerMessageHandler>());
    std::vector<Station> stations;
    std::unique_ptr<RemoteServersRequestService> requests;
    std::unique_ptr<ClientEngine> engine;
    std::shared_ptr<ClientMediaService> media;
    std::unique_ptr<StorageExportClient> exports;
};

TEST_F(StorageExportClient_peer, DevicesOfTwoServersComeFromOnePassAndCommandsCarryTheirIds)
{
    const std::vector<size_t> liveBefore = countsAtBoth(0x400300D2);
    const std::vector<size_t> playbackBefore = countsAtBoth(0x400300EC);
    addTheExportDevices(13);

    // Held per server in the order added; the device asked twice is held twice (one viewer reused).
    const auto& held = exports->exportViewers();
    ASSERT_EQ(held.size(), 2u);
    ASSERT_EQ(held.at(7).size(), 3u);
    ASSERT_EQ(held.at(8).size(), 1u);
    EXPECT_EQ(held.at(7)[0]->deviceId(), 5);
    EXPECT_EQ(held.at(7)[1]->deviceId(), 6);
    EXPECT_EQ(held.at(7)[2], held.at(7)[0]);
    EXPECT_EQ(held.at(8)[0]->deviceId(), 3);
    for (const auto& [server, viewers] : held) {
        for (const auto& viewer : viewers) {
            EXPECT_EQ(viewer->displayType(), 13);
            EXPECT_EQ(viewer->serverId, server);
        }
    }
    // One pass for the whole list: each server got its stream lists once, without the export's viewers in
    // the live list (no panel shows them), and the process data of its new devices.
    const std::vector<size_t> live = countsAtBoth(0x400300D2);
    const std::vector<size_t> playback = countsAtBoth(0x400300EC);
    EXPECT_EQ(live[0] - liveBefore[0], 1u);
    EXPECT_EQ(live[1] - liveBefore[1], 1u);
    EXPECT_EQ(playback[0] - playbackBefore[0], 1u);
    EXPECT_EQ(playback[1] - playbackBefore[1], 1u);
    for (uint32_t list : {0x400300D2u, 0x400300ECu}) {
        const TNVPacket sent = station(7).server->received(list).back().packet();
        ASSERT_FALSE(sent.items().empty());
        // The camera count that leads the list.
        EXPECT_EQ(sent.items()[0].id, 0x00110005u);
        int32_t cameras = -1;
        std::memcpy(&cameras, sent.items()[0].data, 4);
        EXPECT_EQ(cameras, 0) << std::hex << list;
    }
    EXPECT_EQ(countsAtBoth(0x400300D6), (std::vector<size_t>{2, 1}));

    exports->requestExportDataSize(kova::TDateTime(45000.25), kova::TDateTime(45001.75));
    exports->requestExportRange();
    ASSERT_TRUE(exports->isServerExporting(7));
    exports->startExport(kova::TDateTime(45000.25), kova::TDateTime(45001.75));
    exports->stopExport();
    EXPECT_EQ(receivedAfterWait(*station(7).server, 0x400300DC).back().bytes, kStorageExportDataSize);
    EXPECT_EQ(receivedAfterWait(*station(7).server, 0x400300DD).back().bytes, kStorageExportRange);
    EXPECT_EQ(receivedAfterWait(*station(7).server, 0x400300DE).back().bytes, kStorageExportStart);
    EXPECT_EQ(receivedAfterWait(*station(7).server, 0x400300DF).back().bytes, kStorageExportStop);
    EXPECT_EQ(receivedAfterWait(*station(8).server, 0x400300DC).back().bytes, kStorageExportDataSizeOfEight);
    EXPECT_EQ(countsAtBoth(0x400300DE), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(countsAtBoth(0x400300DF), (std::vector<size_t>{1, 1}));
    EXPECT_TRUE(capture->contains("Requesting datasize for export"));
    EXPECT_TRUE(capture->contains("Requesting date time range for export devices"));
}

TEST_F(StorageExportClient_peer, AnswersArePostedAndReadBackPerServer)
{
    addTheExportDevices(13);
    exports->requestExportDataSize(kova::TDateTime(45000.25), kova::TDateTime(45001.75));
    ASSERT_TRUE(station(8).server->waitForPacket(0x400300DC, 10s).has_value());
    EXPECT_EQ(exports->getExportDataSize(8), 0u);  // until the server answers
    station(8).link->push(storageExportPushed(
        0x40010010, [](TNVPacket& p) { RecordingServerLink::addUInt64(p, 0x40010012, 5368709120ull); }));
    ASSERT_TRUE(posts.waitFor(14));
    // The message names the server's session; the UI thread's dispatcher turns it into the server id.
    EXPECT_EQ(posts.posts(14).back().first, reinterpret_cast<uint64_t>(station(8).session));
    EXPECT_EQ(exports->getExportDataSize(8), 5368709120ull);
    EXPECT_EQ(exports->getExportDataSize(7), 0u);

    exports->requestExportRange();
    ASSERT_TRUE(station(7).server->waitForPacket(0x400300DD, 10s).has_value());
    station(7).link->push(storageExportPushed(0x40010011, [](TNVPacket& p) {
        RecordingServerLink::addDouble(p, 0x40010002, 45000.125);
        RecordingServerLink::addDouble(p, 0x40010002, 45002.5);
    }));
    ASSERT_TRUE(posts.waitFor(16));
    EXPECT_EQ(posts.posts(16).back().first, reinterpret_cast<uint64_t>(station(7).session));
    EXPECT_EQ(exports->getExportRangeStart(7).value(), 45000.125);
    EXPECT_EQ(exports->getExportRangeEnd(7).value(), 45002.5);
    EXPECT_EQ(exports->getServerDescription(7), station(7).link->state.description);
    // A server the list does not know: neutral answers.
    EXPECT_EQ(exports->getExportDataSize(99), 0u);
    EXPECT_EQ(exports->getServerDescription(99), "");
    EXPECT_EQ(exports->getExportRangeStart(99).value(), 0.0);
    EXPECT_EQ(exports->getDeviceList(), requests->getAllDeviceSettings());
}

TEST_F(StorageExportClient_peer, ServerThatCannotExportIsSkippedOnStartAndStop)
{
    addTheExportDevices(13);
    // Server 8 waits for its client handler: connected, but not ready for requests.
    station(8).session->Commands().RequestClientHandler();
    ASSERT_FALSE(requests->canExport(8));
    exports->startExport(kova::TDateTime(45000.25), kova::TDateTime(45001.75));
    exports->stopExport();
    EXPECT_EQ(countsAtBoth(0x400300DE), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(countsAtBoth(0x400300DF), (std::vector<size_t>{1, 0}));
    // The size and range requests do not ask: they still go to both.
    exports->requestExportRange();
    EXPECT_EQ(countsAtBoth(0x400300DD), (std::vector<size_t>{1, 1}));
}

TEST_F(StorageExportClient_peer, RemovingOneDisplayTypeKeepsTheOthersAndForgetsEmptiedServers)
{
    addTheExportDevices(13);
    ASSERT_TRUE(exports->addExportDevice(8, 3, 14));  // an image export's picture
    ASSERT_TRUE(exports->addExportDevice(7, 6, 32));  // an edge-recording preview
    ASSERT_TRUE(exports->addExportDevice(8, 3, 32));
    EXPECT_FALSE(exports->addExportDevice(8, 77, 14));  // not a device of that server: nothing held

    exports->removeExportDevices(14);
    ASSERT_EQ(exports->exportViewers().at(7).size(), 4u);
    ASSERT_EQ(exports->exportViewers().at(8).size(), 2u);
    exports->removeExportDevices(13);
    // Server 7 keeps its preview; server 8 keeps only its preview, in the order added.
    ASSERT_EQ(exports->exportViewers().at(7).size(), 1u);
    EXPECT_EQ(exports->exportViewers().at(7)[0]->displayType(), 32);
    ASSERT_EQ(exports->exportViewers().at(8).size(), 1u);
    EXPECT_EQ(exports->exportViewers().at(8)[0]->displayType(), 32);
    // A preview is not part of a video export: neither the server nor the device counts as exporting.
    EXPECT_FALSE(exports->isServerExporting(7));
    EXPECT_FALSE(exports->isDeviceExporting(7, 6));

    exports->removeExportDevices(32);
    EXPECT_TRUE(exports->exportViewers().empty());
    // Nothing held: the commands send nothing.
    const std::vector<size_t> sizes = countsAtBoth(0x400300DC);
    exports->requestExportDataSize(kova::TDateTime(45000.25), kova::TDateTime(45001.75));
    exports->requestExportRange();
    exports->startExport(kova::TDateTime(45000.25), kova::TDateTime(45001.75));
    exports->stopExport();
    EXPECT_EQ(countsAtBoth(0x400300DC), sizes);
    EXPECT_EQ(countsAtBoth(0x400300DD), (std::vector<size_t>{0, 0}));
    EXPECT_EQ(countsAtBoth(0x400300DE), (std::vector<size_t>{0, 0}));
    EXPECT_EQ(countsAtBoth(0x400300DF), (std::vector<size_t>{0, 0}));
}

TEST_F(StorageExportClient_peer, ExportingCountsOnlyTheVideoExportsViewers)
{
    ASSERT_TRUE(exports->addExportDevice(7, 5, 13));
    ASSERT_TRUE(exports->addExportDevice(8, 3, 14));
    EXPECT_TRUE(exports->isServerExporting(7));
    EXPECT_TRUE(exports->isDeviceExporting(7, 5));
    EXPECT_FALSE(exports->isDeviceExporting(7, 6));
    // A leftover picture viewer ties no server to a run.
    EXPECT_FALSE(exports->isServerExporting(8));
    EXPECT_FALSE(exports->isDeviceExporting(8, 3));
    EXPECT_FALSE(exports->isServerExporting(99));
}

TEST_F(StorageExportClient_peer, WithoutTheMediaServiceAddsHoldNothingAndRemovalsStillHappen)
{
    ASSERT_TRUE(exports->addExportDevice(7, 5, 13));
    std::weak_ptr<vms_common::kova_core_client::TDeviceViewer> viewer = exports->exportViewers().at(7)[0];
    // The client's reference alone keeps the viewer; the media service may go first.
    std::weak_ptr<ClientMediaService> gone = media;
    media.reset();
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(exports->addExportDevice(7, 6, 13));
    TDeviceSettingsList list(true, false);
    list.add(storageExportDevice(7, 6).release());
    exports->addExportDevices(list, 13);
    ASSERT_EQ(exports->exportViewers().at(7).size(), 1u);
    exports->removeExportDevices(13);
    EXPECT_TRUE(exports->exportViewers().empty());
    EXPECT_TRUE(viewer.expired());
}

// ---- the player

class StorageExportClientPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        data_ = temp_.path();
        for (const auto& [number, name] : std::vector<std::pair<int32_t, std::string>>{{1, "Gate"}, {2, "Yard"}}) {
            const std::string folder = data_ + "/Settings/Devices/" + std::to_string(number);
            std::filesystem::create_directories(folder);
            vms_common::kova_core::TDeviceSettings settings;
            settings.CameraName->setText(name);
            settings.CameraUid->setText("uid-" + std::to_string(number));
            writeFile(folder + "/Device.ini", settings.toIniText(false));
            vms_common::kova_storage::DeviceDataStorage storage;
            storage.start(number);
            storage.addDirectory(
                vms_common::kova_core_client::LocalStorageCtrl::deviceStoreFolder(data_ + "/Store/", number));
            for (int64_t k = 0; k < 30; ++k) {
                const std::string frame = storage_writer::videoFrame(k);
                ASSERT_GE(storage
                              .save("Video", 2, storage_writer::videoTime(k), frame.data(),
                                    static_cast<int32_t>(frame.size()), storage_writer::videoFlags(k))
                              .code,
                          1);
            }
            storage.closeOutputs();
        }
        store.loadStore(data_ + "/Settings/Devices/", data_ + "/Store/");
        requests = std::make_unique<vms_common::kova_core_client::LocalRequestService>(&store);
        engine = std::make_unique<ClientEngine>(2);
        engine->audioOutputFactory = [] { return std::make_unique<vexor::fakes::SilentAudioOutput>(); };
        media = std::make_shared<ClientMediaService>(*engine, 0, *requests);
        exports = std::make_unique<StorageExportClient>(requests.get(), media);
    }
    void TearDown() override
    {
        exports.reset();
        media.reset();
        engine.reset();
        requests.reset();
    }

    TempDir temp_;
    std::string data_;
    PostRecorder posts;
    vms_common::kova_core_client::LocalStorageCtrl store;
    std::unique_ptr<vms_common::kova_core_client::LocalRequestService> requests;
    std::unique_ptr<ClientEngine> engine;
    std::shared_ptr<ClientMediaService> media;
    std::unique_ptr<StorageExportClient> exports;
};

TEST_F(StorageExportClientPlayer, SizeComesAsTheStoresSumAndTheRangeForServerZero)
{
    TDeviceSettingsList* devices = exports->getDeviceList();
    ASSERT_EQ(devices, &store.deviceList());
    ASSERT_EQ(devices->count(), 2);
    exports->addExportDevices(*devices, 13);
    ASSERT_EQ(exports->exportViewers().size(), 1u);
    const uint64_t server = exports->exportViewers().begin()->first;
    ASSERT_EQ(exports->exportViewers().at(server).size(), 2u);

    const kova::TDateTime from(storage_writer::videoTime(0) - 1.0);
    const kova::TDateTime to(storage_writer::videoTime(29) + 1.0);
    const uint64_t expected = store.exportDataSize(from, to, {1, 2});
    ASSERT_GT(expected, 0u);
    posts.clear();
    exports->requestExportDataSize(from, to);
    ASSERT_TRUE(posts.waitFor(15));
    EXPECT_EQ(posts.posts(15).back().first, expected);
    EXPECT_EQ(posts.count(14), 0u);
    // The range is posted at once without a server; server 0 reads the store's range.
    exports->requestExportRange();
    ASSERT_EQ(posts.count(16), 1u);
    EXPECT_EQ(posts.posts(16).back().first, 0u);
    EXPECT_DOUBLE_EQ(exports->getExportRangeStart(0).value(), store.earliestStart().value());
    EXPECT_DOUBLE_EQ(exports->getExportRangeEnd(0).value(), store.latestEnd().value());
    EXPECT_GT(exports->getExportRangeEnd(0).value(), exports->getExportRangeStart(0).value());
    EXPECT_EQ(exports->getServerDescription(0), "");
    // The player cannot export: start and stop do nothing, and neither changes what is held.
    exports->startExport(from, to);
    exports->stopExport();
    EXPECT_EQ(exports->exportViewers().at(server).size(), 2u);
    EXPECT_EQ(exports->getExportDataSize(server), 0u);
}

}  // namespace
