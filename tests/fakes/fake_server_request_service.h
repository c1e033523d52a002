// A server request service for tests of its callers: it records the stream-list, stream, PTZ and timeline
// calls in order, answers device and range questions from small tables the test fills, keeps the one
// message handler it is given, and gives every other operation the neutral answer of an unknown server.
// Tests that need a particular answer derive from it and override that operation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/device_settings_target.h"
#include "common/link_records/requests/server_request_service.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/model/devices/device_settings.h"

namespace vexor::fakes {

namespace requestfake = vms_common::kova_core_client;

// One call of the request service as its caller made it.
struct RequestCall {
    std::string name;  // "live", "playback", "processData", "confirm", "start", "stop", "ptz"
    uint64_t serverId = 0;
    std::vector<requestfake::StreamEntry> entries;
    std::set<int32_t> deviceIds;
    int32_t deviceId = 0;
    std::vector<uint8_t> bytes;
};

class RecordingRequestService : public requestfake::IServerRequestService {
public:
    using TimelineRequest = requestfake::TimelineRequest;
    using StreamEntry = requestfake::StreamEntry;

    class Subscription : public requestfake::IServerMessageSubscription {
    public:
        explicit Subscription(RecordingRequestService& owner) : owner_(owner) {}
        ~Subscription() override { owner_.handler.reset(); }

    private:
        RecordingRequestService& owner_;
    };

    struct SentTimeline {
        TimelineRequest request;
        int32_t silent = 0;
    };

    // Devices the servers list: (server id, device id) -> camera uid ("" when none).
    std::map<std::pair<uint64_t, int32_t>, std::string> devices;
    std::set<uint64_t> serversOnThisHost;
    std::map<uint64_t, std::string> descriptions;
    std::map<uint64_t, requestfake::RecordingRange> ranges;
    // Applied to a viewer's device settings by applyDeviceSettings, after its uid.
    std::function<void(vms_common::kova_core::TDeviceSettings&)> deviceSetup;
    // The handler of the last subscription, until that subscription ends.
    std::shared_ptr<requestfake::IServerIdMessageHandler> handler;
    // Timeline requests in order; not guarded (the timeline tests call from one thread).
    std::vector<SentTimeline> timelines;
    // Called inside requestTimeline, after the record was noted (to see what the client did before).
    std::function<void(const TimelineRequest&)> onTimeline;

    void addDevice(uint64_t serverId, int32_t deviceId, const std::string& uid = {})
    {
        devices[{serverId, deviceId}] = uid;
    }
    std::vector<RequestCall> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<RequestCall> calls(const std::string& name, uint64_t serverId) const
    {
        std::vector<RequestCall> found;
        for (const RequestCall& call : calls()) {
            if (call.name == name && call.serverId == serverId) {
                found.push_back(call);
            }
        }
        return found;
    }
    // The names of the calls in order, e.g. "live:5 playback:5 processData:5".
    std::string sequence() const
    {
        std::string text;
        for (const RequestCall& call : calls()) {
            text += (text.empty() ? "" : " ") + call.name + ":" + std::to_string(call.serverId);
        }
        return text;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

    void startStream(const vms_common::kova_core::StreamRequest& request) override
    {
        add(RequestCall{"start", request.serverId, {}, {}, request.deviceId, {}});
    }
    void stopStream(const vms_common::kova_core::StreamRequest& request) override
    {
        add(RequestCall{"stop", request.serverId, {}, {}, request.deviceId, {}});
    }
    void confirmStreamRequests(uint64_t serverId) override { add(RequestCall{"confirm", serverId, {}, {}, 0, {}}); }
    requestfake::RecordingRange getRecordingRange(uint64_t serverId) override
    {
        auto found = ranges.find(serverId);
        return found == ranges.end() ? requestfake::RecordingRange{} : found->second;
    }
    void sendPtzCommand(uint64_t serverId, int32_t deviceId, const void* data, int32_t length) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        add(RequestCall{"ptz", serverId, {}, {}, deviceId, std::vector<uint8_t>(bytes, bytes + length)});
    }
    bool hasDevice(uint64_t serverId, int32_t deviceId) override { return devices.count({serverId, deviceId}) > 0; }
    bool isServerOnThisHost(uint64_t serverId) override { return serversOnThisHost.count(serverId) > 0; }
    void requestLiveStreams(uint64_t serverId, const std::vector<StreamEntry>& entries) override
    {
        add(RequestCall{"live", serverId, entries, {}, 0, {}});
    }
    void requestPlaybackStreams(uint64_t serverId, const std::vector<StreamEntry>& entries) override
    {
        add(RequestCall{"playback", serverId, entries, {}, 0, {}});
    }
    void requestProcessData(uint64_t serverId, const std::set<int32_t>& deviceIds) override
    {
        add(RequestCall{"processData", serverId, {}, deviceIds, 0, {}});
    }
    void applyDeviceSettings(uint64_t serverId, int32_t deviceId, requestfake::IDeviceSettingsTarget& viewer) override
    {
        auto found = devices.find({serverId, deviceId});
        if (found == devices.end()) {
            return;
        }
        vms_common::kova_core::TDeviceSettings settings;
        settings.id->setValue(deviceId);
        settings.CameraUid->setText(found->second);
        if (deviceSetup) {
            deviceSetup(settings);
        }
        viewer.applyDeviceSettings(&settings);
    }
    void requestImage(uint64_t, const requestfake::ImageRequest&) override {}
    // Every server is connected but those listed here.
    bool isServerConnected(uint64_t serverId) override { return absentServers.count(serverId) == 0; }
    std::set<uint64_t> absentServers;
    requestfake::TDeviceSettingsList* getAllDeviceSettings() override { return nullptr; }
    void requestExportDataSize(uint64_t, const kova::TDateTime&, const kova::TDateTime&,
                               const std::vector<int32_t>&) override
    {
    }
    void requestExportRange(uint64_t, const std::vector<int32_t>&) override {}
    // The server's description from `descriptions`; empty for a server not in it.
    std::string getServerDescription(uint64_t serverId) override
    {
        const auto found = descriptions.find(serverId);
        return found != descriptions.end() ? found->second : std::string();
    }
    kova::TDateTime getExportRangeBegin(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return {}; }
    bool canExport(uint64_t) override { return false; }
    void startExport(uint64_t, const kova::TDateTime&, const kova::TDateTime&, const std::vector<int32_t>&) override {}
    void stopExport(uint64_t, const std::vector<int32_t>&) override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    requestfake::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }
    std::vector<uint64_t> requestVideoTags(uint64_t) override { return {}; }
    void updateVideoTag(const vms_common::kova_storage::VideoTag&) override {}
    void releaseVideoTag(const vms_common::kova_storage::VideoTag&) override {}
    std::optional<int32_t> getVideoTagStartOffset(uint64_t) override { return std::nullopt; }
    std::string getDeviceName(uint64_t, int32_t) override { return {}; }
    void requestTimeline(const TimelineRequest& request, int32_t silent) override
    {
        timelines.push_back({request, silent});
        if (onTimeline) {
            onTimeline(request);
        }
    }
    std::unique_ptr<requestfake::IServerMessageSubscription>
    subscribeMessages(std::shared_ptr<requestfake::IServerIdMessageHandler> subscriber) override
    {
        handler = std::move(subscriber);
        return std::make_unique<Subscription>(*this);
    }

private:
    void add(RequestCall call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<RequestCall> calls_;
};

}  // namespace vexor::fakes
