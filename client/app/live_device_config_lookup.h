// The video panels' look-up of a dropped camera: the device configuration's unique id that a drag from
// the live menu carries ("Device;<uid>;<name>") to the recording server id and device id of the camera, read
// from the device settings the servers sent (the same records the live menu's camera list is made of).
//
//   LiveDeviceConfigLookup lookup([&] { return servers.serverList(); });
//   TfoViewerPanelVideo::setDeviceConfigLookup(&lookup);   // the live mode's init; null again before it goes
//
// UI thread; takes the server list's shared lock, each server's device list lock and each device's lock.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vms_common::kova_core_client {
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class LiveDeviceConfigLookup : public IDeviceConfigLookup {
public:
    // The list of the moment (null: none, every look-up finds nothing).
    using ServerListSource = std::function<vms_common::kova_core_client::TKovaServerList*()>;

    explicit LiveDeviceConfigLookup(ServerListSource servers);

    // The first camera of the servers in list order whose unique id is exactly the uid (an empty uid names
    // none); its server id and device id.
    bool findDevice(const std::string& uid, uint64_t& serverId, int32_t& deviceId) const override;

private:
    ServerListSource servers_;
};
