// The recording-server stand-in for the edge tests that ask servers for camera pictures: one stand-in with a
// session of the server link logged in to it, its settings and its device list received.
#pragma once

#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "tests/server_link/client_test_support.h"

#include <memory>
#include <string>

namespace edge_test {

// One stand-in with its session, logged in, its settings (server id) and devices received.
struct PreviewServer {
    explicit PreviewServer(const std::string& uniqueId)
    {
        link.state.uniqueId = uniqueId;
        link.state.managementAddress = "127.0.0.1";
        link.state.cameras = {{5, "Gate", "10.0.0.5", false}};
        link.answerStartupRequests();
        session = vexor::test::makeLinkSession(server);
    }
    bool start(vexor::test::PostRecorder& posts, size_t index)
    {
        if (!vexor::test::loginLinkSession(*session)) {
            return false;
        }
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(vms_common::kova_core_client::KovaServerCommands::StartupDeviceList);
        return posts.waitFor(3, index + 1);
    }
    // The device image reply 0x40010028 of device 5 at the size.
    void pushImage(int32_t width, int32_t height, const std::string& bytes)
    {
        vms_common::network::TNVPacket packet(0x40010028);
        vexor::test::RecordingServerLink::addInt(packet, 0x40010029, 0);
        packet.addField(0x00090001, bytes.data(), static_cast<int32_t>(bytes.size()),
                        vms_common::network::NVKind::Field);
        vexor::test::RecordingServerLink::addInt(packet, 0x00110003, 5);
        vexor::test::RecordingServerLink::addInt(packet, 0x401100F2, width);
        vexor::test::RecordingServerLink::addInt(packet, 0x401100F3, height);
        server.push(vexor::test::NvRecordingServer::Channel::Command,
                    vexor::test::NvRecordingServer::packetBytes(packet));
    }
    vexor::test::NvRecordingServer server{vexor::test::linkServerOptions()};
    vexor::test::RecordingServerLink link{server};
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> session;
};

}  // namespace edge_test
