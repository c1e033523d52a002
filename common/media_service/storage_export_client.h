// vms_common::kova_core_client::StorageExportClient: the program's IStorageExport. It holds the device
// viewers that feed an export (asked of the media service with a display type reserved for that use, kept
// per recording server in the order added) and turns each export command into one call of the request
// service per server, with the device ids of the viewers held for that server (a device held twice is
// listed twice). Everything else is a forward to the request service.
//
//   StorageExportClient exports(&requestService, mediaService);   // mediaService: a shared_ptr
//   exports.addExportDevice(7, 3, 13);        // viewer (7, 3, 13) held
//   exports.startExport(start, end);          // 0x400300DE to server 7 with device 3, if it can export
//
// Only viewers of the video export (display type 13) make a server or device count as exporting, so that
// an edge-recording preview (32) or a leftover picture viewer (14) never ties a server to a run it is not
// part of.
//
// UI thread only (both callers are UI controllers); no lock of its own. The media service is reached through
// a weak reference locked per operation, so it may end first.
#pragma once

#include "common/recorded_video/export/storage_export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vms_common::kova_core_client {

class IMediaService;
class IServerRequestService;
class TDeviceViewer;

class StorageExportClient : public IStorageExport {
public:
    // The display type of the devices of a video export, the only one that counts for isServerExporting
    // and isDeviceExporting.
    static constexpr int32_t kVideoExportDisplayType = 13;

    // requests: not owned, never null, outlives the client.
    StorageExportClient(IServerRequestService* requests, std::weak_ptr<IMediaService> media);
    ~StorageExportClient() override;
    StorageExportClient(const StorageExportClient&) = delete;
    StorageExportClient& operator=(const StorageExportClient&) = delete;

    void addExportDevices(const TDeviceSettingsList& devices, int32_t displayType) override;
    bool addExportDevice(uint64_t serverId, int32_t deviceId, int32_t displayType) override;
    void removeExportDevices(int32_t displayType) override;
    TDeviceSettingsList* getDeviceList() override;
    void requestExportDataSize(const kova::TDateTime& start, const kova::TDateTime& end) override;
    void requestExportRange() override;
    uint64_t getExportDataSize(uint64_t serverId) override;
    std::string getServerDescription(uint64_t serverId) override;
    kova::TDateTime getExportRangeStart(uint64_t serverId) override;
    kova::TDateTime getExportRangeEnd(uint64_t serverId) override;
    void startExport(const kova::TDateTime& start, const kova::TDateTime& end) override;
    void stopExport() override;
    bool isServerExporting(uint64_t serverId) override;
    bool isDeviceExporting(uint64_t serverId, int32_t deviceId) override;
    DeviceRecordingInfo getDeviceRecordingInfo(uint64_t serverId, int32_t deviceId) override;

    // The held viewers per server, in the order added (for tests and diagnostics).
    const std::unordered_map<uint64_t, std::vector<std::shared_ptr<TDeviceViewer>>>& exportViewers() const
    {
        return exportViewers_;
    }

private:
    // Asks the media service for the viewer and holds it; the caller holds the source update.
    bool addViewer(IMediaService& media, uint64_t serverId, int32_t deviceId, int32_t displayType);
    // The device ids of the viewers held for the server, in stored order.
    static std::vector<int32_t> deviceIds(const std::vector<std::shared_ptr<TDeviceViewer>>& viewers);

    IServerRequestService* requests_;  // Not owned.
    std::weak_ptr<IMediaService> media_;
    std::unordered_map<uint64_t, std::vector<std::shared_ptr<TDeviceViewer>>> exportViewers_;
};

}  // namespace vms_common::kova_core_client
