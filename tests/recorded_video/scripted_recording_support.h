// A scripted recording for the synchronisers' tests: per camera a list of recorded frames, a request
// service that keeps every picture request, and the recorded pictures made from the script as a server
// would send them back (frame, times, the request's number and stream type). The test pumps the answers
// itself, so nothing waits and the order is the test's.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/engine_resource.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "tests/media_service/media_service_fakes.h"

namespace vexor::test::scripted {

namespace engine = vms_common::kova_core_client;

constexpr double scriptSecond = 1.0 / 86400.0;

struct ScriptedFrame {
    double time = 0.0;
    // Frame type 0 (intra-only) or 5 (an H.264 intra frame) / 6 (a predicted one).
    int type = 0;
    // The time of the frame's intra frame, which a predicted frame's header holds.
    double intraTime = 0.0;
};

// count frames from start, period seconds apart; with a group size, H.264 groups of that many frames,
// else intra-only frames.
inline std::vector<ScriptedFrame> scriptedFrames(double start, int count, double period, int group = 0)
{
    std::vector<ScriptedFrame> frames;
    double intra = start;
    for (int i = 0; i < count; ++i) {
        const double time = start + i * period * scriptSecond;
        ScriptedFrame frame{time, 0, time};
        if (group > 0) {
            if (i % group == 0) {
                intra = time;
            }
            frame.type = i % group == 0 ? 5 : 6;
            frame.intraTime = intra;
        }
        frames.push_back(frame);
    }
    return frames;
}

struct SentRequest {
    uint64_t serverId = 0;
    engine::ImageRequest request;
};

// Keeps the picture requests in order; the test answers them.
class ScriptedRequests : public RecordingRequestService {
public:
    void requestImage(uint64_t serverId, const engine::ImageRequest& request) override
    {
        {
            std::lock_guard<std::mutex> lock(sentMutex_);
            sent_.push_back({serverId, request});
            pending_.push_back({serverId, request});
        }
        sentSignal_.notify_all();
    }
    // Waits up to the time-out for a request to answer.
    bool waitPending(SentRequest& request, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(sentMutex_);
        if (!sentSignal_.wait_for(lock, timeout, [&] { return !pending_.empty(); })) {
            return false;
        }
        request = pending_.front();
        pending_.pop_front();
        return true;
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(sentMutex_);
        sent_.clear();
        pending_.clear();
    }
    std::vector<SentRequest> sent() const
    {
        std::lock_guard<std::mutex> lock(sentMutex_);
        return sent_;
    }
    bool takePending(SentRequest& request)
    {
        std::lock_guard<std::mutex> lock(sentMutex_);
        if (pending_.empty()) {
            return false;
        }
        request = pending_.front();
        pending_.pop_front();
        return true;
    }
    size_t pendingCount() const
    {
        std::lock_guard<std::mutex> lock(sentMutex_);
        return pending_.size();
    }

private:
    mutable std::mutex sentMutex_;
    std::condition_variable sentSignal_;
    std::vector<SentRequest> sent_;
    std::deque<SentRequest> pending_;
};

// One recorded camera: its settings, its viewer's process factory and its frames.
class ScriptedCamera {
public:
    ScriptedCamera(uint64_t serverId, int32_t deviceId, std::vector<ScriptedFrame> frames)
        : serverId(serverId), deviceId(deviceId), frames(std::move(frames))
    {
        device.id->setValue(deviceId);
        factory.setDevice(&device);
        factory.setSettings(&settings);
    }
    ~ScriptedCamera() { factory.stopAndWait(nullptr); }

    // The frame a server gives for the request: location 0 the last before the time, 1 the first after
    // it, 2 the one shown at it (the last at or before it); -1 when there is none.
    int answerIndex(const engine::ImageRequest& request) const
    {
        const double t = request.dateTime.value();
        int found = -1;
        for (size_t i = 0; i < frames.size(); ++i) {
            const double f = frames[i].time;
            if ((request.location == 0 && f < t) || (request.location == 2 && f <= t)) {
                found = static_cast<int>(i);
            }
            if (request.location == 1 && f > t) {
                return static_cast<int>(i);
            }
        }
        return found;
    }

    // The recorded picture answering the request: empty (no frame data) when the recording has none.
    std::shared_ptr<engine::ViewerItem> answer(const engine::ImageRequest& request)
    {
        engine::TProcessItemViewer* item = factory.NewSequencedProcessItem();
        if (item == nullptr) {
            return nullptr;
        }
        item->setServerId(serverId);
        item->setStreamType(request.streamType);
        item->setDisplayType(request.streamType == 8 ? 32 : 10 + request.streamType);
        item->setRequestNumber(request.requestNumber);
        const int index = answerIndex(request);
        if (index < 0) {
            return engine::ViewerItem::create(item);
        }
        const ScriptedFrame& frame = frames[static_cast<size_t>(index)];
        vms_common::graphics::TVideoDataStream& stream = *item->frameStream();
        stream.setFrameType(frame.type);
        stream.setTimestamp(frame.type == 6 ? frame.intraTime : frame.time);
        const std::string payload = framePayload.empty() ? std::string(100, static_cast<char>(index)) : framePayload;
        stream.write(payload.data(), static_cast<int>(payload.size()));
        item->setFrameTime(kova::TDateTime(frame.time));
        if (index > 0) {
            item->setPreviousFrameTime(frames[static_cast<size_t>(index) - 1].time);
        }
        if (static_cast<size_t>(index) + 1 < frames.size()) {
            item->setNextFrameTime(frames[static_cast<size_t>(index) + 1].time);
        }
        return engine::ViewerItem::create(item);
    }

    const uint64_t serverId;
    const int32_t deviceId;
    std::vector<ScriptedFrame> frames;
    // The bytes of every frame when set (a real JPEG, say, for a factory with decoders); else 100 bytes of
    // the frame's index.
    std::string framePayload;
    vms_common::kova_core::TDeviceSettings device;
    vms_common::kova_core::TProcessSettings settings;
    engine::TProcessFactoryViewer factory;
};

}  // namespace vexor::test::scripted
