// What the edge-recording layout needs of the export client: starting a camera's stream of a display type
// through the request service and stopping every stream of a type. The export client implements it.
//
//   uint64_t handle = exports.startStream(serverId, deviceId, 32);   // 0 when it did not start
//   exports.stopStreams(32);
//
// UI thread only.
#pragma once

#include <cstdint>

class IStorageExport {
public:
    virtual ~IStorageExport() = default;
    virtual uint64_t startStream(uint64_t serverId, int deviceId, int displayType) = 0;
    virtual void stopStreams(int displayType) = 0;
};
