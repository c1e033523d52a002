// Whether a live viewer may join its camera's multicast group itself, and what its receiver needs to
// connect: getMulticastReceiverSettings chooses the stream the viewer needs, reads that stream's
// multicast settings, fills the receiver settings and checks address and port. The check only reports:
// a warning or an error is a message for the caller's log, never a refusal.
//
//   MulticastReceiverSettings receiver;
//   MulticastCheck check = getMulticastReceiverSettings(device, viewer.widestPanel(), receiver);
//   if (check.code != 0) { log(check.message); }
//   if (check.useMulticast) { ...start the viewer's own receiver with `receiver`... }
//
// The settings hold the camera's credentials; they are never logged.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core {
class TDeviceSettings;
}

namespace vms_common::kova_core_client {

constexpr const char* multicastTypeRtspAuto = "MulticastTypeRTSPAuto";
constexpr const char* multicastTypeRtspManual = "MulticastTypeRTSPManual";
constexpr const char* multicastTypePassive = "MulticastTypePassive";

struct MulticastReceiverSettings {
    uint16_t multicastPort = 0;
    uint16_t rtspPort = 0;
    std::string multicastAddress;
    // Host part of the camera address.
    std::string cameraHost;
    // TRtpStreamType code: "JPEG" 0, "MPEG2" 2, "MPEG4" 3, "H.264" 5, "H.265" 6; other codec texts keep
    // the caller's value.
    int32_t videoStreamType = 22;
    bool audioEnabled = false;
    int32_t audioStreamType = 22;
    std::string userName;
    std::string password;
    // Path of the stream's URI, then "?" and its query when there is one.
    std::string streamPath;
    std::string multicastType;
    bool rtspOverTcp = false;
    bool fastConnect = false;
    bool rtpTimestamps = false;
};

// Every member equal, the texts byte for byte.
bool operator==(const MulticastReceiverSettings& a, const MulticastReceiverSettings& b);
bool operator!=(const MulticastReceiverSettings& a, const MulticastReceiverSettings& b);

struct MulticastCheck {
    std::string message;
    // 0 no finding, -1 warning (address outside 239.0.0.1 to 239.255.255.255), -2 error (odd port).
    int32_t code = 0;
    bool useMulticast = false;
};

// For the stream selectStream picks for requestedWidth: nothing written and no multicast when the stream
// has multicast disabled; otherwise the settings are filled, multicast is used, and for the manual RTSP
// and passive types the address and the port are checked.
MulticastCheck getMulticastReceiverSettings(const kova_core::TDeviceSettings& device, int32_t requestedWidth,
                                            MulticastReceiverSettings& settings);

}  // namespace vms_common::kova_core_client
