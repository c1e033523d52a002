// The request service of the player mode: answers the media engine, the synchronisers and the export
// screens from the export the player opened (the LocalStorageCtrl), and does nothing for every operation
// only a live recording server could perform. The server id of every call is ignored: an export holds the
// devices of one server, id 1.
//
//   LocalRequestService requests(&localStore);   // the store outlives the service
//   requests.requestImage(1, request);            // answered by the store's worker thread
//
// Threads: stateless; any thread. Thread safety comes from the store.
#pragma once

#include "common/link_records/requests/server_request_service.h"

namespace vms_common::kova_core_client {

class LocalStorageCtrl;

class LocalRequestService : public IServerRequestService {
public:
    // store: not owned, never null; must outlive the service.
    explicit LocalRequestService(LocalStorageCtrl* store) : store_(store) {}

    void startStream(const kova_core::StreamRequest& request) override;
    void stopStream(const kova_core::StreamRequest& request) override;
    void confirmStreamRequests(uint64_t serverId) override;
    // Always a value: (earliest recording start, latest recording end) of the store.
    RecordingRange getRecordingRange(uint64_t serverId) override;
    void sendPtzCommand(uint64_t serverId, int32_t deviceId, const void* data, int32_t length) override;
    bool hasDevice(uint64_t serverId, int32_t deviceId) override;
    bool isServerOnThisHost(uint64_t serverId) override;
    void requestLiveStreams(uint64_t serverId, const std::vector<StreamEntry>& entries) override;
    void requestPlaybackStreams(uint64_t serverId, const std::vector<StreamEntry>& entries) override;
    void requestProcessData(uint64_t serverId, const std::set<int32_t>& deviceIds) override;
    // The device's settings only; the player has no process settings.
    void applyDeviceSettings(uint64_t serverId, int32_t deviceId, IDeviceSettingsTarget& viewer) override;
    void requestImage(uint64_t serverId, const ImageRequest& request) override;
    bool isServerConnected(uint64_t serverId) override;
    // The store's own list (not a copy).
    TDeviceSettingsList* getAllDeviceSettings() override;
    // The store posts message 15 with the sum, 0 when no listed device has a store.
    void requestExportDataSize(uint64_t serverId, const kova::TDateTime& from, const kova::TDateTime& to,
                               const std::vector<int32_t>& deviceIds) override;
    // Posts message 16 with 0, 0 at once.
    void requestExportRange(uint64_t serverId, const std::vector<int32_t>& deviceIds) override;
    std::string getServerDescription(uint64_t serverId) override;
    kova::TDateTime getExportRangeBegin(uint64_t serverId) override;
    kova::TDateTime getExportRangeEnd(uint64_t serverId) override;
    bool canExport(uint64_t serverId) override;
    void startExport(uint64_t serverId, const kova::TDateTime& from, const kova::TDateTime& to,
                     const std::vector<int32_t>& deviceIds) override;
    void stopExport(uint64_t serverId, const std::vector<int32_t>& deviceIds) override;
    uint64_t getExportDataSize(uint64_t serverId) override;
    DeviceRecordingInfo getDeviceRecordingInfo(uint64_t serverId, int32_t deviceId) override;
    std::vector<uint64_t> requestVideoTags(uint64_t serverId) override;
    void updateVideoTag(const kova_storage::VideoTag& tag) override;
    void releaseVideoTag(const kova_storage::VideoTag& tag) override;
    std::optional<int32_t> getVideoTagStartOffset(uint64_t serverId) override;
    std::string getDeviceName(uint64_t serverId, int32_t deviceId) override;
    void requestTimeline(const TimelineRequest& request, int32_t silent) override;
    // Releases the handler; there are no server messages in the player.
    std::unique_ptr<IServerMessageSubscription>
    subscribeMessages(std::shared_ptr<IServerIdMessageHandler> handler) override;

private:
    LocalStorageCtrl* store_;  // Not owned.
};

}  // namespace vms_common::kova_core_client
