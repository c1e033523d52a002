// vms_common::kova_core_client::IServerRequestService: the one service through which the media engine,
// the export, the timeline cache and the video-tag screens reach recording servers, naming a server by
// its 64-bit id and never holding a server object. Two implementations exist, chosen once at start-up:
// RemoteServersRequestService over the client's server list (each call finds the server of the id and
// turns the call into NVPacket commands or reads of that server's state), and LocalRequestService over the
// player's local store. Callers never know which one they hold.
//
// No operation throws or waits for an answer. For a server id that is not known, actions do nothing and
// questions give neutral answers: false, empty texts, date-times 0, empty optionals, zeroed records.
//
// The owner (the main controller) creates the one instance and destroys it through this interface after
// every user of it; users hold plain references. Operations are called from the UI thread, the engine
// threads and the export and timeline workers; implementations keep no state of their own.
#pragma once

#include "common/link_records/requests/server_request_records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vms_common::kova_core {
class StreamRequest;
}
namespace vms_common::kova_storage {
class VideoTag;
}

namespace vms_common::kova_core_client {

class IDeviceSettingsTarget;
class IServerIdMessageHandler;
class IServerMessageSubscription;
class TDeviceSettingsList;

class IServerRequestService {
public:
    virtual ~IServerRequestService() = default;

    // Starts the described stream: command 0x4003011E to the request's server.
    virtual void startStream(const kova_core::StreamRequest& request) = 0;
    // Stops it: command 0x4003011F with the request's id and device id.
    virtual void stopStream(const kova_core::StreamRequest& request) = 0;
    // Bare command 0x400300CA, after a pass of stream requests that held playback entries.
    virtual void confirmStreamRequests(uint64_t serverId) = 0;
    // The recorded range the server last reported; empty until it did.
    virtual RecordingRange getRecordingRange(uint64_t serverId) = 0;
    // Raw PTZ bytes for a device: command 0x401100F0.
    virtual void sendPtzCommand(uint64_t serverId, int32_t deviceId, const void* data, int32_t length) = 0;
    virtual bool hasDevice(uint64_t serverId, int32_t deviceId) = 0;
    // True when the server runs on this machine (multicast is then never used for it).
    virtual bool isServerOnThisHost(uint64_t serverId) = 0;
    // The cameras whose live streams the client wants from the server: command 0x400300D2.
    virtual void requestLiveStreams(uint64_t serverId, const std::vector<StreamEntry>& entries) = 0;
    // The same for playback: command 0x400300EC, then 0x400300CA when the list is not empty.
    virtual void requestPlaybackStreams(uint64_t serverId, const std::vector<StreamEntry>& entries) = 0;
    // Command 0x400300D6 per device, in ascending order.
    virtual void requestProcessData(uint64_t serverId, const std::set<int32_t>& deviceIds) = 0;
    // Hands the viewer the device's settings and the active profile's process settings for it.
    virtual void applyDeviceSettings(uint64_t serverId, int32_t deviceId, IDeviceSettingsTarget& viewer) = 0;
    // One recorded picture: command 0x4003011C (writeImageRequestBlock); it comes back as a recorded
    // picture message.
    virtual void requestImage(uint64_t serverId, const ImageRequest& request) = 0;
    virtual bool isServerConnected(uint64_t serverId) = 0;
    // The merged device list of all servers, rebuilt on each call and owned by the service's source.
    virtual TDeviceSettingsList* getAllDeviceSettings() = 0;
    // Clears the server's last export data size and asks for a new one: command 0x400300DC.
    virtual void requestExportDataSize(uint64_t serverId, const kova::TDateTime& from, const kova::TDateTime& to,
                                       const std::vector<int32_t>& deviceIds) = 0;
    // Command 0x400300DD.
    virtual void requestExportRange(uint64_t serverId, const std::vector<int32_t>& deviceIds) = 0;
    // The server's "KovaDescription" setting.
    virtual std::string getServerDescription(uint64_t serverId) = 0;
    virtual kova::TDateTime getExportRangeBegin(uint64_t serverId) = 0;
    virtual kova::TDateTime getExportRangeEnd(uint64_t serverId) = 0;
    // True when the server is connected and ready for requests.
    virtual bool canExport(uint64_t serverId) = 0;
    // Command 0x400300DE.
    virtual void startExport(uint64_t serverId, const kova::TDateTime& from, const kova::TDateTime& to,
                             const std::vector<int32_t>& deviceIds) = 0;
    // Command 0x400300DF.
    virtual void stopExport(uint64_t serverId, const std::vector<int32_t>& deviceIds) = 0;
    // The size of the last export-size answer; 0 after a new request until the answer came.
    virtual uint64_t getExportDataSize(uint64_t serverId) = 0;
    virtual DeviceRecordingInfo getDeviceRecordingInfo(uint64_t serverId, int32_t deviceId) = 0;
    // Command 0x40030107 to the server, or with 0 to every ready server; the tags come as server messages
    // and the returned list is always empty.
    virtual std::vector<uint64_t> requestVideoTags(uint64_t serverId) = 0;
    // Command 0x40030109 to the tag's server, or to each distinct serving server when it names none.
    virtual void updateVideoTag(const kova_storage::VideoTag& tag) = 0;
    // Command 0x40030108 to the tag's server, or to every server when it names none.
    virtual void releaseVideoTag(const kova_storage::VideoTag& tag) = 0;
    // The server's "VideoTagStartOffset" setting in seconds.
    virtual std::optional<int32_t> getVideoTagStartOffset(uint64_t serverId) = 0;
    // The device's display name; empty when it is not found.
    virtual std::string getDeviceName(uint64_t serverId, int32_t deviceId) = 0;
    // Timeline data of a device: command 0x40030117 to the request's server.
    virtual void requestTimeline(const TimelineRequest& request, int32_t silent) = 0;
    // Adds the handler to the fan-out of all servers' messages; destroying the result removes it. Null
    // where there is no fan-out.
    virtual std::unique_ptr<IServerMessageSubscription>
    subscribeMessages(std::shared_ptr<IServerIdMessageHandler> handler) = 0;
};

}  // namespace vms_common::kova_core_client
