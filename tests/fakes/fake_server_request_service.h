// A server request service that serves nobody and records the timeline requests it is handed, in order;
// every other operation gives the neutral answer of an unknown server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/client/messages/server_message_handler.h"
#include "common/client/requests/server_request_service.h"

namespace vexor::fakes {

class RecordingRequestService : public vms_common::kova_core_client::IServerRequestService {
public:
    using TimelineRequest = vms_common::kova_core_client::TimelineRequest;
    using StreamEntry = vms_common::kova_core_client::StreamEntry;

    struct SentTimeline {
        TimelineRequest request;
        int32_t silent = 0;
    };

    void requestTimeline(const TimelineRequest& request, int32_t silent) override
    {
        timelines.push_back({request, silent});
        if (onTimeline) {
            onTimeline(request);
        }
    }

    void startStream(const vms_common::kova_core::StreamRequest&) override {}
    void stopStream(const vms_common::kova_core::StreamRequest&) override {}
    void confirmStreamRequests(uint64_t) override {}
    vms_common::kova_core_client::RecordingRange getRecordingRange(uint64_t) override { return std::nullopt; }
    void sendPtzCommand(uint64_t, int32_t, const void*, int32_t) override {}
    bool hasDevice(uint64_t, int32_t) override { return false; }
    bool isServerOnThisHost(uint64_t) override { return false; }
    void requestLiveStreams(uint64_t, const std::vector<StreamEntry>&) override {}
    void requestPlaybackStreams(uint64_t, const std::vector<StreamEntry>&) override {}
    void requestProcessData(uint64_t, const std::set<int32_t>&) override {}
    void applyDeviceSettings(uint64_t, int32_t, vms_common::kova_core_client::TDeviceViewer&) override {}
    void requestImage(uint64_t, const vms_common::kova_core_client::ImageRequest&) override {}
    bool isServerConnected(uint64_t) override { return false; }
    vms_common::kova_core_client::TDeviceSettingsList* getAllDeviceSettings() override { return nullptr; }
    void requestExportDataSize(uint64_t, const kova::TDateTime&, const kova::TDateTime&,
                               const std::vector<int32_t>&) override
    {
    }
    void requestExportRange(uint64_t, const std::vector<int32_t>&) override {}
    std::string getServerDescription(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeBegin(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return {}; }
    bool canExport(uint64_t) override { return false; }
    void startExport(uint64_t, const kova::TDateTime&, const kova::TDateTime&, const std::vector<int32_t>&) override {}
    void stopExport(uint64_t, const std::vector<int32_t>&) override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    vms_common::kova_core_client::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }
    std::vector<uint64_t> requestVideoTags(uint64_t) override { return {}; }
    void updateVideoTag(const vms_common::kova_storage::VideoTag&) override {}
    void releaseVideoTag(const vms_common::kova_storage::VideoTag&) override {}
    std::optional<int32_t> getVideoTagStartOffset(uint64_t) override { return std::nullopt; }
    std::string getDeviceName(uint64_t, int32_t) override { return {}; }
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription>
    subscribeMessages(std::shared_ptr<vms_common::kova_core_client::IServerIdMessageHandler>) override
    {
        return nullptr;
    }

    std::vector<SentTimeline> timelines;
    // Called inside requestTimeline, after the record was noted (to see what the client did before).
    std::function<void(const TimelineRequest&)> onTimeline;
};

}  // namespace vexor::fakes
