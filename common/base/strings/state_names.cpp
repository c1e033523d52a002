#include "common/base/strings/state_names.h"

namespace kova {

// Plain character arrays: constant-initialised, so they are valid even to code that runs during static
// initialisation of another unit.
const char kCameraNormal[] = "CameraNormal";
const char kConnectionLost[] = "ConnectionLost";
const char kCameraInactive[] = "CameraInactive";
const char kNoRecording[] = "NoRecording";
const char kNoVideo[] = "NoVideo";
const char kNoAccess[] = "NoAccess";
const char kOnDemand[] = "OnDemand";
const char kInitStream[] = "InitStream";
const char kServerOk[] = "ServerOk";
const char kServerConnectionLost[] = "ServerConnectionLost";
const char kLatencyOk[] = "LatencyOk";
const char kLatencyDelayed[] = "LatencyDelayed";
const char kBayOk[] = "BayOk";
const char kBayOccupied[] = "BayOccupied";

const char kVexorRecordingSettingKey[] = "VexorRecordingSetting";
const char kVexorRecordingSettingLabel[] = "Vexor recording setting";
const char kVexorSendSignalRecordingStartedKey[] = "VexorSendSignalRecordingStarted";
const char kVexorSendSignalRecordingStartedLabel[] = "Vexor send signal recording started";
const char kVexorOnDemandStreamingKey[] = "VexorOnDemandStreaming";
const char kVexorOnDemandStreamingLabel[] = "Vexor on demand streaming";
const char kFailoverServerInactiveKey[] = "Failover_Server_Inactive";
const char kFailoverServerInactiveLabel[] = "Failover Server Inactive";
const char kSnmpIntervalKey[] = "SNMP_Interval";
const char kSnmpIntervalLabel[] = "SNMP Interval";
const char kMaxStorageDaysKey[] = "Max_storage_days";
const char kMaxStorageDaysLabel[] = "Max storage days";
const char kAutomaticImportKey[] = "Automatic_import";
const char kAutomaticImportLabel[] = "Automatic import";
const char kAutoUpdateHourKey[] = "Hour_of_day_to_auto_update_-_24h";
const char kAutoUpdateHourLabel[] = "Hour of day to auto update - 24h";
const char kCookieOnlySessionKeyKey[] = "Enable_cookie_only_sessionkey";
const char kCookieOnlySessionKeyLabel[] = "Enable cookie only sessionkey";
const char kAddMacAddressKey[] = "Add_MAC-address";
const char kAddMacAddressLabel[] = "Add MAC-address";

const char kJsonParseError[] = "JSON Parse error";

}  // namespace kova
