// Test set-up of the recorded-video synchronisers: a clock advanced by hand, a scripted recording that
// answers the picture requests of several cameras the way a recording server does (previous and next
// times, the request number, empty answers), and a last chain step that notes every picture it is given.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/engine_resource.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/recorded_video/playback/synchronizer_clock.h"
#include "common/system/asio/strand_execution_context.h"
#include "tests/fakes/fake_server_request_service.h"

namespace vexor::test::playback {

using vms_common::kova_core_client::ImageRequest;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_client::ViewerTask;

inline constexpr double msDays = 1.0 / 86400000.0;
inline constexpr double secondDays = 1.0 / 86400.0;

// Wall clock and delayed work under the test's control: runAfter only notes the work, advance runs what
// became due, in due order, on the test's thread.
class ManualClock : public vms_common::kova_core_client::SynchronizerClock {
public:
    explicit ManualClock(double now) : now_(now) {}

    kova::TDateTime nowUtc() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return kova::TDateTime(now_);
    }
    void runAfter(std::chrono::milliseconds delay, std::function<void()> function) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back({now_ + static_cast<double>(delay.count()) * msDays, order_++, std::move(function)});
        delays.push_back(delay.count());
    }
    // Moves the clock on by ms milliseconds, running every piece of work that falls due on the way.
    void advance(double ms)
    {
        double end = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            end = now_ + ms * msDays;
        }
        for (;;) {
            std::function<void()> function;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                auto due = std::min_element(pending_.begin(), pending_.end(), [](const Work& a, const Work& b) {
                    return a.due < b.due || (a.due == b.due && a.order < b.order);
                });
                // Day counts near 46000 carry about 1 µs of rounding: work due within 0.1 ms counts as due.
                if (due == pending_.end() || due->due > end + 1e-9) {
                    now_ = end;
                    return;
                }
                now_ = std::max(now_, due->due);
                function = std::move(due->function);
                pending_.erase(due);
            }
            function();
        }
    }
    size_t pendingCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_.size();
    }

    // Every delay asked for, in milliseconds.
    std::vector<int64_t> delays;

private:
    struct Work {
        double due;
        uint64_t order;
        std::function<void()> function;
    };
    std::mutex mutex_;
    double now_;
    uint64_t order_ = 0;
    std::vector<Work> pending_;
};

// One recorded picture of a camera.
struct RecordedFrame {
    double time = 0;  // day count
    int frameType = 0;  // 0 JPEG; 3 and 4 H.264 intra and predicted
};

// What the last chain step saw of one picture.
struct ShownPicture {
    int32_t deviceId = 0;
    double frameTime = 0;
    int32_t displayFlag = 1;
    bool flush = false;
};

// The pictures that reached the end of the test chains, in order, shared by the chains of all cameras.
class PictureLog {
public:
    void add(const ShownPicture& picture)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(picture);
        }
        changed_.notify_all();
    }
    // True once at least count pictures were shown (at most 10 s).
    bool waitForShown(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::count_if(seen_.begin(), seen_.end(), [](const ShownPicture& p) {
                       return p.displayFlag != 0;
                   }) >= static_cast<std::ptrdiff_t>(count);
        });
    }
    std::vector<ShownPicture> pictures()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    // Shown pictures only (display flag set), as (camera, frame time).
    std::vector<std::pair<int32_t, double>> shown()
    {
        std::vector<std::pair<int32_t, double>> result;
        for (const ShownPicture& picture : pictures()) {
            if (picture.displayFlag != 0) {
                result.emplace_back(picture.deviceId, picture.frameTime);
            }
        }
        return result;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ShownPicture> seen_;
};

// The last step of a camera's test chain: notes every picture that reaches it under the camera's id.
class NotingTask : public ViewerTask {
public:
    NotingTask(int32_t deviceId, std::shared_ptr<PictureLog> log) : deviceId_(deviceId), log_(std::move(log)) {}
    void process(const std::shared_ptr<ViewerItem>& item) override
    {
        log_->add({deviceId_, item->resource->frameTime().value(), item->resource->displayFlag(),
                   item->resource->flushFlag()});
    }

private:
    const int32_t deviceId_;
    std::shared_ptr<PictureLog> log_;
};

// A recording of several cameras that answers picture requests like a server: location 0 the last picture
// before the time, 1 the first after it, 2 the last at or before it; an answer carries the request number
// and the times of the pictures before and after it, and is empty when there is no such picture. Requests
// are kept until the test answers them, so the test decides the order in which answers arrive.
class ScriptedRecording : public vexor::fakes::RecordingRequestService {
public:
    struct Sent {
        uint64_t serverId = 0;
        ImageRequest request;
        bool answered = false;
    };

    void requestImage(uint64_t serverId, const ImageRequest& request) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sent.push_back({serverId, request, false});
    }

    // The camera's recording and the viewer (and chain) that receives its pictures.
    void addCamera(int32_t deviceId, std::vector<RecordedFrame> frames, TDeviceViewer* viewer,
                   std::vector<std::shared_ptr<ViewerTask>> chain)
    {
        std::sort(frames.begin(), frames.end(),
                  [](const RecordedFrame& a, const RecordedFrame& b) { return a.time < b.time; });
        cameras_[deviceId] = Camera{std::move(frames), viewer, std::move(chain)};
    }

    std::vector<Sent> requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent;
    }
    std::vector<Sent> requestsOf(int32_t deviceId)
    {
        std::vector<Sent> result;
        for (const Sent& s : requests()) {
            if (s.request.deviceId == deviceId) {
                result.push_back(s);
            }
        }
        return result;
    }
    // The oldest unanswered request of the camera, answered; false when it has none.
    bool answer(int32_t deviceId)
    {
        ImageRequest request;
        if (!takeOldest(deviceId, request)) {
            return false;
        }
        deliver(request, false);
        return true;
    }
    // Answers the request with an empty picture whose next frame time is given.
    bool answerEmpty(int32_t deviceId, double nextFrameTime)
    {
        ImageRequest request;
        if (!takeOldest(deviceId, request)) {
            return false;
        }
        deliverEmpty(request, nextFrameTime);
        return true;
    }
    // Answers a request again (a late answer of a request that was superseded).
    void answerAgain(const ImageRequest& request) { deliver(request, false); }
    size_t unanswered(int32_t deviceId)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [deviceId](const Sent& s) {
            return !s.answered && s.request.deviceId == deviceId;
        }));
    }

    // The picture the request asks for, or -1.
    int frameIndex(const ImageRequest& request)
    {
        const Camera& camera = cameras_.at(request.deviceId);
        const double t = request.dateTime.value();
        const double same = 0.5 * msDays;
        int found = -1;
        for (size_t i = 0; i < camera.frames.size(); ++i) {
            const double ft = camera.frames[i].time;
            if (request.location == 1) {
                if (ft > t + same) {
                    return static_cast<int>(i);
                }
            } else if (request.location == 0) {
                if (ft < t - same) {
                    found = static_cast<int>(i);
                }
            } else if (ft <= t + same) {
                found = static_cast<int>(i);
            }
        }
        return found;
    }

    std::vector<Sent> sent;
    // Answers lost because their viewer had no free item.
    std::atomic<int> lostAnswers{0};
    // Off: every answer takes an item, as one made before its request was superseded (still on its way).
    void setAnswersFiltered(bool filtered) { filtered_ = filtered; }

private:
    struct Camera {
        std::vector<RecordedFrame> frames;
        TDeviceViewer* viewer = nullptr;
        std::vector<std::shared_ptr<ViewerTask>> chain;
    };

    // The oldest unanswered request of the camera, marked answered; false when it has none.
    bool takeOldest(int32_t deviceId, ImageRequest& request)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = std::find_if(sent.begin(), sent.end(),
                                  [deviceId](const Sent& s) { return !s.answered && s.request.deviceId == deviceId; });
        if (found == sent.end()) {
            return false;
        }
        found->answered = true;
        request = found->request;
        return true;
    }

    // A work item for an answer, as the media service makes it: none for an answer the chain no longer
    // wants (it takes no item), and none when the viewer has no free item (the answer is lost then).
    std::shared_ptr<ViewerItem> makeItem(const Camera& camera, int64_t requestNumber)
    {
        for (const std::shared_ptr<ViewerTask>& task : camera.chain) {
            if (filtered_ && task && !task->wantsAnswer(requestNumber)) {
                return {};
            }
        }
        std::shared_ptr<ViewerItem> item = camera.viewer->engine()->createItem();
        if (!item) {
            lostAnswers.fetch_add(1);
            return item;
        }
        item->tasks = camera.chain;
        item->resource->setRequestNumber(requestNumber);
        return item;
    }

    void deliver(const ImageRequest& request, bool)
    {
        const int index = frameIndex(request);
        if (index < 0) {
            deliverEmpty(request, 0);
            return;
        }
        const Camera& camera = cameras_.at(request.deviceId);
        const RecordedFrame& frame = camera.frames[static_cast<size_t>(index)];
        std::shared_ptr<ViewerItem> item = makeItem(camera, request.requestNumber);
        if (!item) {
            return;
        }
        vms_common::graphics::TVideoDataStream& stream = *item->resource->frameStream();
        stream.setFrameType(frame.frameType);
        // The header's time stamp: the picture's own for intra frames, else its intra frame's.
        double intraTime = frame.time;
        for (int i = index; i >= 0; --i) {
            const RecordedFrame& candidate = camera.frames[static_cast<size_t>(i)];
            if (candidate.frameType != 4) {
                intraTime = candidate.time;
                break;
            }
        }
        stream.setTimestamp(intraTime);
        const char payload[] = "picture";
        stream.write(payload, sizeof(payload));
        item->resource->setFrameTime(kova::TDateTime(frame.time));
        item->resource->setPreviousFrameTime(
            kova::TDateTime(index > 0 ? camera.frames[static_cast<size_t>(index) - 1].time : 0.0));
        item->resource->setNextFrameTime(kova::TDateTime(static_cast<size_t>(index) + 1 < camera.frames.size()
                                                             ? camera.frames[static_cast<size_t>(index) + 1].time
                                                             : 0.0));
        item->keepWhenFull = frame.frameType != 0 ? 1 : 0;
        item->run();
    }

    void deliverEmpty(const ImageRequest& request, double nextFrameTime)
    {
        const Camera& camera = cameras_.at(request.deviceId);
        std::shared_ptr<ViewerItem> item = makeItem(camera, request.requestNumber);
        if (!item) {
            return;
        }
        item->resource->frameStream()->setFrameType(0);
        item->resource->setNextFrameTime(kova::TDateTime(nextFrameTime));
        item->run();
    }

    std::mutex mutex_;
    std::map<int32_t, Camera> cameras_;
    std::atomic<bool> filtered_{true};
};

// True once everything posted to the strand before the call has run (at most 10 s).
inline bool drainStrand(vms_common::core::StrandExecutionContext& strand)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    strand.post([done] { done->set_value(); });
    return ran.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// A viewer of one camera for the synchroniser tests.
inline std::unique_ptr<TDeviceViewer> makePlaybackViewer(int32_t displayType, uint64_t serverId, int32_t deviceId,
                                                         int32_t playbackGroup = 0, int32_t streamType = 1)
{
    auto viewer = std::make_unique<TDeviceViewer>(displayType, "", 0);
    viewer->setServerId(serverId);
    viewer->setDeviceId(deviceId);
    viewer->setPlaybackGroup(playbackGroup);
    viewer->setPlaybackStreamType(streamType);
    // The engine's copy of the settings, which the media service fills from the server's device list.
    viewer->engine()->updateDeviceSettings(
        [deviceId](vms_common::kova_core::TDeviceSettings& settings) { settings.id->setValue(deviceId); });
    return viewer;
}

// Frames from start, interval ms apart; every gop-th one intra (gop 1: all intra JPEG).
inline std::vector<RecordedFrame> recordedFrames(double start, double intervalMs, int count, int gop)
{
    std::vector<RecordedFrame> frames;
    for (int i = 0; i < count; ++i) {
        const int type = gop <= 1 ? 0 : (i % gop == 0 ? 3 : 4);
        frames.push_back({start + i * intervalMs * msDays, type});
    }
    return frames;
}

}  // namespace vexor::test::playback
