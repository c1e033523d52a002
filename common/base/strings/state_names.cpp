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

}  // namespace kova
