// One stream of a device as the device stream settings view edits it, with the resets the view applies
// when the device lacks multicast or multi-streaming, and the comparison that tells whether the user
// changed something that matters.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core {

inline constexpr const char* kMulticastTypePassive = "MulticastTypePassive";
inline constexpr const char* kMulticastTypeRtspAuto = "MulticastTypeRTSPAuto";
inline constexpr const char* kMulticastTypeRtspManual = "MulticastTypeRTSPManual";

struct DeviceStreamEntry {
    bool enabled = false;
    bool recordStream = false;  // the stream used for recording
    bool multicastEnabled = false;
    int32_t maxPanelWidth = 0;
    uint16_t multicastPort = 0;
    std::string multicastAddress;
    std::string streamProfile;
    std::string multicastType = kMulticastTypePassive;
    bool vcaStream = false;  // the stream used for video analytics
    // Further stream settings; they take no part in the comparison.
    std::string resolution;
    int32_t bandwidth = 0;
    int32_t frameRate = 0;
    int32_t govLength = 0;
    int32_t bitrate = 0;
    std::string path;

    // The device offers no multicast: no recording or multicast on this stream, passive type, port 2.
    void clearMulticast();
    // The device offers no multi-streaming: no profile, no panel width limit.
    void clearMultiStream();
    // The server picks the RTSP multicast target itself: port 2 and no address.
    void clearRtspAutoTarget();

    // Compares enabled, recordStream, multicastEnabled, multicastAddress, multicastPort, streamProfile,
    // maxPanelWidth, multicastType, vcaStream and path only.
    bool operator==(const DeviceStreamEntry& other) const;
    bool operator!=(const DeviceStreamEntry& other) const { return !(*this == other); }
};

}  // namespace vms_common::kova_core
