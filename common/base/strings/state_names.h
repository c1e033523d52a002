// The names of device, server, latency, stream and parking-bay states that the recording-server link,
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

}  // namespace kova
