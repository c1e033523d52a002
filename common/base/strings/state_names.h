// The names of device, server, latency, stream and parking-bay states, plug-in setting keys and labels,
// and one error text, that the recording-server link,
// the media engine, the panels, the maps and the translator exchange and compare. One definition each,
// in state_names.cpp, so that a producer and a consumer can never disagree on a spelling; compared by
// exact text (case matters).
#pragma once

namespace kova {

extern const char kCameraNormal[];
extern const char kConnectionLost[];
extern const char kCameraInactive[];
extern const char kNoRecording[];
extern const char kNoVideo[];
extern const char kNoAccess[];
extern const char kOnDemand[];
extern const char kInitStream[];
extern const char kServerOk[];
extern const char kServerConnectionLost[];
extern const char kLatencyOk[];
extern const char kLatencyDelayed[];
extern const char kBayOk[];
extern const char kBayOccupied[];

// Keys of server plug-in settings that the translator labels (context "plugin"), and their labels.
extern const char kVexorRecordingSettingKey[];
extern const char kVexorRecordingSettingLabel[];
extern const char kVexorSendSignalRecordingStartedKey[];
extern const char kVexorSendSignalRecordingStartedLabel[];
extern const char kVexorOnDemandStreamingKey[];
extern const char kVexorOnDemandStreamingLabel[];
extern const char kFailoverServerInactiveKey[];
extern const char kFailoverServerInactiveLabel[];
extern const char kSnmpIntervalKey[];
extern const char kSnmpIntervalLabel[];
extern const char kMaxStorageDaysKey[];
extern const char kMaxStorageDaysLabel[];
extern const char kAutomaticImportKey[];
extern const char kAutomaticImportLabel[];
extern const char kAutoUpdateHourKey[];
extern const char kAutoUpdateHourLabel[];
extern const char kCookieOnlySessionKeyKey[];
extern const char kCookieOnlySessionKeyLabel[];
extern const char kAddMacAddressKey[];
extern const char kAddMacAddressLabel[];

// The error text of a reply that is not valid JSON.
extern const char kJsonParseError[];

}  // namespace kova
