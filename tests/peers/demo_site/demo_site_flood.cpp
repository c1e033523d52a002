#include "tests/peers/demo_site/demo_site_flood.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_search.h"
#include "tests/peers/recording_server_link.h"

namespace vexor::demo {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::TNVPacket;

std::vector<uint8_t> demoFloodPacket(const std::string& kind, uint64_t serverId)
{
    if (kind == "ranges") {
        TNVPacket packet(0x40010140);
        for (int32_t device = 1; device <= 4; ++device) {
            RecordingServerLink::addInt(packet, 0x40110151, device);
            RecordingServerLink::addDouble(packet, 0x40010002, 45000.0);
            RecordingServerLink::addDouble(packet, 0x40010002, 45001.0);
            RecordingServerLink::addUInt64(packet, 0x400102CD, 1);
            RecordingServerLink::addUInt64(packet, 0x400102CE, 2);
            RecordingServerLink::addUInt64(packet, 0x400102CF, 3);
        }
        return NvRecordingServer::packetBytes(packet);
    }
    if (kind == "signals") {
        vexor::test::RecordingSearch::Event event;
        event.time = 45000.0;
        event.deviceId = 1;
        event.type = "Motion";
        event.value = "1";
        return vexor::test::RecordingSearch::raisedSignalMessage(serverId, event, "Hall", "Camera");
    }
    if (kind == "unknown") {
        return NvRecordingServer::commandBytes(0x4001FFFE);
    }
    if (kind == "big") {
        TNVPacket packet(0x40110001);
        const std::vector<uint8_t> payload(size_t(60) << 20, 0x42);
        packet.addField(0x40110006, payload.data(), static_cast<int32_t>(payload.size()),
                        vms_common::network::NVKind::Field);
        return NvRecordingServer::packetBytes(packet);
    }
    return {};
}

}  // namespace vexor::demo
