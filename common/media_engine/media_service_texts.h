// The media service's log texts (printf formats, exact), and the status texts of its viewers. Levels:
// 1 warnings, 2 info, 3 verbose; a text is written only when the service's log level reaches its level.
#pragma once

namespace vms_common::kova_core_client::media_texts {

// Level 1.
inline constexpr const char* kStartInvalidDevice = "MediaService: start %s, invalid deviceid";
inline constexpr const char* kStartDeviceNotFound = "MediaService: start %s, device not found";
inline constexpr const char* kFactoryReturnedNothing =
    "MediaService: engine item requested but factory returned nothing";
inline constexpr const char* kUnknownDeviceItem = "MediaService: requesting engine item for unknown device";
inline constexpr const char* kDecoderNotSupported = "MediaService: video decoder %s not supported";

// Level 2.
inline constexpr const char* kStart = "MediaService: start %s";
inline constexpr const char* kReusingDevice = "MediaService: reusing device instance %s";
inline constexpr const char* kCreatingDevice =
    "MediaService: creating device serverId: %llu, device: %d, internalid: %d, displaytype %d";
inline constexpr const char* kDeletingDevice = "MediaService: deleting device serverId: %llu, id: %d, displaytype %d";
inline constexpr const char* kEnableAudio =
    "MediaService: enableaudio serverid %llu, deviceid %d displaytype %d, value = %s";
inline constexpr const char* kDateTimeRange = "MediaService: get datetime range, start: %s, end: %s";
inline constexpr const char* kNoDateTimeRange = "MediaService: get datetime range, no valid range received yet";
inline constexpr const char* kMaintenance = "MediaService: maintenance";
inline constexpr const char* kDecoderSet = "MediaService: video decoder set to %s";
inline constexpr const char* kDecoderFlagsSet = "MediaService: video decoder flags set to %d";
inline constexpr const char* kForcedRtspClient = "MediaService: set forced multicast rtspclient to %d";
inline constexpr const char* kStartingUpdate = "MediaService: starting update";
inline constexpr const char* kEndingUpdate = "MediaService: ending update";
inline constexpr const char* kDoingStreamRequests = "MediaService: doing stream requests";
inline constexpr const char* kLiveListUnchanged = "MediaService: live list of server %llu unchanged, not sent again";
inline constexpr const char* kDeviceSettings = "MediaService: processing device settings, serverId: %llu, device %d,";
inline constexpr const char* kProcessSettings = "MediaService: processing process settings, serverId: %llu, device %d,";
inline constexpr const char* kServerReady = "MediaService: processing server ready, serverId: %llu";
inline constexpr const char* kConnectionChange =
    "MediaService: processing server connection change, serverId: %llu, connected %d";
inline constexpr const char* kResolutionChange = "MediaService: resolution change";

// Level 3.
inline constexpr const char* kProcessingImage = "MediaService: processing image. serverid %llu, deviceid %d, "
                                                "imagetype: %d, displaytype %d, timestamp: %s, rtptimestamp: %s";
inline constexpr const char* kProcessingPtz =
    "MediaService: processing ptz serverId: %llu, device %d, pan: %f, tilt: %f, zoom: %f";
inline constexpr const char* kSendingPtz = "MediaService: sending ptz command, serverId: %llu, deviceid %d";

// Viewer status texts.
inline constexpr const char* kCameraNormal = "CameraNormal";
inline constexpr const char* kConnectionLost = "ConnectionLost";
inline constexpr const char* kInitStream = "InitStream";
inline constexpr const char* kCameraInactive = "CameraInactive";
inline constexpr const char* kNoVideo = "NoVideo";
// The live stream watch's changes (server id, device id, the new status or "pictures again").
inline constexpr const char* kStreamWatch = "MediaService: live stream of server %llu, device %d: %s";

}  // namespace vms_common::kova_core_client::media_texts
