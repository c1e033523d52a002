// vms_common::kova_core_client::IStorageExport: the export's handle on the recording servers and the media
// engine. The export controller and the edge-recording layout hold the device viewers that feed an export
// through it (display types that no panel shows: 13 the devices of a video export, 14 the picture of an
// image export, a bookmark or a report, 32 the edge-recording preview) and send the export commands per
// server for the devices held. StorageExportClient (common/media_service/storage_export_client.h) is the
// program's one implementation.
//
//   exports.removeExportDevices(13);
//   exports.addExportDevices(chosen, 13);        // one viewer per device, grouped by server
//   exports.requestExportDataSize(start, end);   // per server: 0x400300DC with that server's device ids
//   ...
//   exports.stopExport();
//   exports.removeExportDevices(13);
//
// UI thread only.
#pragma once

#include "common/link_records/requests/server_request_records.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <string>

namespace vms_common::kova_core_client {

class TDeviceSettingsList;

class IStorageExport {
public:
    virtual ~IStorageExport() = default;

    // One viewer of that display type per device of the list (read without its lock: the caller keeps it
    // unchanged during the call), all under one source update of the media service.
    virtual void addExportDevices(const TDeviceSettingsList& devices, int32_t displayType) = 0;
    // One viewer; true when the media service gave one, which is then held.
    virtual bool addExportDevice(uint64_t serverId, int32_t deviceId, int32_t displayType) = 0;
    // Lets go of every held viewer of that display type; servers left without viewers are forgotten.
    virtual void removeExportDevices(int32_t displayType) = 0;
    // The merged device list of all servers (client) or the local store's (player); not owned.
    virtual TDeviceSettingsList* getDeviceList() = 0;
    // Per server: the data size of the held devices between start and end (answered as message 14, or 15
    // with the sum in the player).
    virtual void requestExportDataSize(const kova::TDateTime& start, const kova::TDateTime& end) = 0;
    // Per server: the recorded range of the held devices (answered as message 16).
    virtual void requestExportRange() = 0;
    // The size that server last reported; 0 when none.
    virtual uint64_t getExportDataSize(uint64_t serverId) = 0;
    virtual std::string getServerDescription(uint64_t serverId) = 0;
    // The range that server last reported (server id 0 in the player: the local store's range).
    virtual kova::TDateTime getExportRangeStart(uint64_t serverId) = 0;
    virtual kova::TDateTime getExportRangeEnd(uint64_t serverId) = 0;
    // Per server that can export now: start and stop of the held devices' export.
    virtual void startExport(const kova::TDateTime& start, const kova::TDateTime& end) = 0;
    virtual void stopExport() = 0;
    // Whether the export holds video-export viewers (display type 13) of that server, or of that device.
    virtual bool isServerExporting(uint64_t serverId) = 0;
    virtual bool isDeviceExporting(uint64_t serverId, int32_t deviceId) = 0;
    virtual DeviceRecordingInfo getDeviceRecordingInfo(uint64_t serverId, int32_t deviceId) = 0;
};

}  // namespace vms_common::kova_core_client
