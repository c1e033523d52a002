// vms_common::kova_core_client::RemoteServersRequestService: the client-mode request service. Every call
// finds the session of the server id in the server list and forwards to it: the session builds the
// NVPacket and queues it on its own connection (the recorded-picture request and, while transcoding, the
// stream lists are written at once instead). Nothing waits for an answer; answers come back as server
// messages or update the session's state, which the reading operations return copies of.
//
// Locking: each call holds the server list's shared lock around its lookup and its use of the session, so
// the UI thread cannot delete a session under it (the list's rule for callers off the UI thread). A
// caller must therefore not hold the list's lock itself.
#pragma once

#include "common/link_records/requests/server_request_service.h"

#include <vector>

namespace vms_common::network {
class TNetworkAdapterList;
}

namespace vms_common::kova_core_client {

class TKovaServer;
class TKovaServerList;

class RemoteServersRequestService : public IServerRequestService {
public:
    // Not owned; the list outlives the service.
    explicit RemoteServersRequestService(TKovaServerList& servers);
    ~RemoteServersRequestService() override;

    void startStream(const kova_core::StreamRequest& request) override;
    void stopStream(const kova_core::StreamRequest& request) override;
    void confirmStreamRequests(uint64_t serverId) override;
    RecordingRange getRecordingRange(uint64_t serverId) override;
    void sendPtzCommand(uint64_t serverId, int32_t deviceId, const void* data, int32_t length) override;
    bool hasDevice(uint64_t serverId, int32_t deviceId) override;
    bool isServerOnThisHost(uint64_t serverId) override;
    void requestLiveStreams(uint64_t serverId, const std::vector<StreamEntry>& entries) override;
    void requestPlaybackStreams(uint64_t serverId, const std::vector<StreamEntry>& entries) override;
    void requestProcessData(uint64_t serverId, const std::set<int32_t>& deviceIds) override;
    void applyDeviceSettings(uint64_t serverId, int32_t deviceId, IDeviceSettingsTarget& viewer) override;
    void requestImage(uint64_t serverId, const ImageRequest& request) override;
    bool isServerConnected(uint64_t serverId) override;
    TDeviceSettingsList* getAllDeviceSettings() override;
    void requestExportDataSize(uint64_t serverId, const kova::TDateTime& from, const kova::TDateTime& to,
                               const std::vector<int32_t>& deviceIds) override;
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
    std::unique_ptr<IServerMessageSubscription>
    subscribeMessages(std::shared_ptr<IServerIdMessageHandler> handler) override;

    // The sessions that act as management servers of the list's sessions, each once, in list order of
    // first appearance: a session's "ManagementServerAddress" names it; an address of this machine by
    // name or 127.x means the session itself, another address of one of its adapters the session of
    // that address or else the local one. The caller holds the list's shared lock.
    static std::vector<TKovaServer*> managementServers(TKovaServerList& servers,
                                                       const network::TNetworkAdapterList& adapters);

private:
    TKovaServerList& servers_;  // Not owned.
};

}  // namespace vms_common::kova_core_client
