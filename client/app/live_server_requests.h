// LiveServerRequests: what the live mode sends to the recording servers of the servers controller: the
// searches of its layouts (to the server that answers them) and the PTZ settings the live controls changed;
// and the look-up of a listed server by its id.
//
//   viewer.serverRequests().sendSearchRequest(serverId, &packet);   // 0: every management server
//   viewer.serverRequests().storePtzSettings(serverId, deviceId);
//
// UI thread only; a device list is written under its lock.
#pragma once

#include <cstdint>
#include <vector>

class TCtrlMainViewer;

namespace vms_common::kova_core_client {
class TKovaServer;
}
namespace vms_common::network {
class TNVPacket;
}

class LiveServerRequests {
public:
    // The device settings sent after a PTZ change, and the notice that follows them.
    static constexpr uint32_t kDeviceSettingsCommand = 0x401100CA;
    static constexpr uint32_t kSettingsSavedCommand = 0x401100CC;
    static constexpr uint32_t kDeviceIdField = 0x00110003;

    // The viewer outlives this part (it owns it).
    explicit LiveServerRequests(TCtrlMainViewer& viewer);

    // Server id 0: to every server, true. Otherwise the server of the id (none: false): 0x400300F6 and
    // 0x4003010C go to the server that answers its searches, 0x400300E5 and 0x40030123 to the server
    // itself (true after sending); any other command is not sent (false).
    bool sendSearchRequest(uint64_t serverId, vms_common::network::TNVPacket* packet);
    // Null when the id is not in the server list.
    vms_common::kova_core_client::TKovaServer* findServer(uint64_t serverId);
    // The live controls' presets, home preset and tours into the device's settings, whose text goes to its
    // server encrypted with the site key set (0x401100CA, then 0x401100CC). Nothing for an unknown server
    // or device, an empty settings text or without a site key ("no site key" is logged).
    void storePtzSettings(uint64_t serverId, int deviceId);
    // The server objects of the servers controller; empty without one.
    std::vector<vms_common::kova_core_client::TKovaServer*> serverObjects() const;

private:
    TCtrlMainViewer& viewer_;
};
