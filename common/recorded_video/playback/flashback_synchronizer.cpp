#include "common/recorded_video/playback/flashback_synchronizer.h"

#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/recorded_video/playback/device_synchronization.h"
#include "common/recorded_video/playback/synchronizer_clock.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/logger/logger.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace vms_common::kova_core_client {

namespace {

constexpr double flashbackTenSeconds = 0.00011574074074074073;
constexpr double flashbackLimit = 0.0002314814814814815;  // 20 s
constexpr double flashbackCatchUp = 5.787037037037037e-6;  // 0.5 s
constexpr double flashbackDayMs = 86400000.0;
constexpr int32_t flashbackKindSingle = 3;
constexpr int64_t flashbackMaxDelayMs = 500;
constexpr std::chrono::seconds flashbackLimitTimer(20);
// A server without a recording of the moment (or that does not answer) sends nothing: the replay ends then
// instead of holding the panel's last live picture for the whole 20 s.
constexpr std::chrono::seconds flashbackFirstAnswerTimer(3);

void flashbackPark(ViewerItem& item)
{
    item.result = 2;
    item.position += 1;
    item.currentStrand.reset();
}

}  // namespace

TFlashbackSynchronizer::TFlashbackSynchronizer(std::shared_ptr<core::StrandExecutionContext> strand,
                                               std::shared_ptr<SynchronizerClock> clock)
    : FlashbackTask(strand), clock_(clock ? std::move(clock) : makeStrandClock(strand))
{
}

TFlashbackSynchronizer::~TFlashbackSynchronizer() = default;

void TFlashbackSynchronizer::addFlashbackDevice(TDeviceViewer* viewer, IServerRequestService& requestService)
{
    if (viewer == nullptr) {
        return;
    }
    TProcessFactoryViewer* factory = viewer->engine() ? &viewer->engine()->processFactory() : nullptr;
    auto entry = std::make_unique<DeviceSynchronization>(factory, &requestService);
    entry->serverId = viewer->serverId;
    entry->deviceId = viewer->deviceId();
    entry->streamType = flashbackStreamType;
    entry_ = std::move(entry);
}

void TFlashbackSynchronizer::startFlashback(uint64_t serverId, int32_t deviceId, const kova::TDateTime& moment)
{
    if (!strand_) {
        start(serverId, deviceId, moment);
        return;
    }
    std::weak_ptr<TFlashbackSynchronizer> weak = weak_from_this();
    strand_->post([weak, serverId, deviceId, moment] {
        if (std::shared_ptr<TFlashbackSynchronizer> self = weak.lock()) {
            self->start(serverId, deviceId, moment);
        }
    });
}

void TFlashbackSynchronizer::startFlashback(uint64_t serverId, int32_t deviceId, const kova::TDateTime& moment,
                                            std::function<void(const std::shared_ptr<ViewerItem>&)> finished)
{
    if (!strand_) {
        flashbackFinished = std::move(finished);
        start(serverId, deviceId, moment);
        return;
    }
    std::weak_ptr<TFlashbackSynchronizer> weak = weak_from_this();
    strand_->post([weak, serverId, deviceId, moment, finished = std::move(finished)]() mutable {
        if (std::shared_ptr<TFlashbackSynchronizer> self = weak.lock()) {
            self->flashbackFinished = std::move(finished);
            self->start(serverId, deviceId, moment);
        }
    });
}

void TFlashbackSynchronizer::start(uint64_t serverId, int32_t deviceId, const kova::TDateTime& moment)
{
    flashbackStartTime_ = clock_->nowUtc();
    flashbackOffset_ = moment.value() - flashbackStartTime_.value();
    ++run_;
    running_ = false;
    if (!entry_) {
        return;
    }
    running_ = true;
    entry_->reset();
    entry_->setActive(true);
    // The audit line goes out before the request, so it is written by the time the server sees the request.
    logger::Logger::instance().userf("%s;StartFlashback;Operator;Live;ServerId=%s,DeviceId=%d,DateTime=%s",
                                     userName().c_str(), std::to_string(serverId).c_str(), deviceId,
                                     moment.format("").c_str());
    entry_->requestImageAt(requestCounter_, std::string(), moment - flashbackTenSeconds, flashbackKindSingle);
    // Without a picture the replay would never end by itself.
    std::weak_ptr<TFlashbackSynchronizer> weak = weak_from_this();
    const uint64_t run = run_;
    clock_->runAfter(flashbackLimitTimer, [weak, run] {
        std::shared_ptr<TFlashbackSynchronizer> self = weak.lock();
        if (self && self->run_ == run && self->running_) {
            self->finish(nullptr, self->entry_ ? self->entry_->deviceId : 0);
        }
    });
    answered_ = false;
    clock_->runAfter(flashbackFirstAnswerTimer, [weak, run] {
        std::shared_ptr<TFlashbackSynchronizer> self = weak.lock();
        if (self && self->run_ == run && self->running_ && !self->answered_) {
            const int32_t device = self->entry_ ? self->entry_->deviceId : 0;
            logger::Logger::instance().infof("Flashback for device %d: no recorded picture within %lld s; back to live",
                                             device, static_cast<long long>(flashbackFirstAnswerTimer.count()));
            self->finish(nullptr, device);
        }
    });
}

void TFlashbackSynchronizer::process(const std::shared_ptr<ViewerItem>& item)
{
    if (delayPending_) {
        flashbackPark(*item);
        waiting_.push_back(item);
        return;
    }
    handleImage(item, true);
}

void TFlashbackSynchronizer::handleImage(const std::shared_ptr<ViewerItem>& item, bool inChain)
{
    TProcessItemViewer& picture = *item->resource;
    // Answers of an earlier run, or after the end, belong to no replay.
    if (!entry_ || !running_ || picture.requestNumber() != entry_->lastRequestNumber) {
        item->result = -1;
        return;
    }
    answered_ = true;
    const kova::TDateTime now = clock_->nowUtc();
    if (picture.frameStream()->size() == 0 || now.value() - flashbackStartTime_.value() > flashbackLimit ||
        std::fabs(picture.frameTime().value() - (now.value() + flashbackOffset_)) < flashbackCatchUp) {
        finish(item, picture.deviceId());
        return;
    }
    DeviceSynchronization& entry = *entry_;
    const kova::TDateTime frameTime = picture.frameTime();
    const double recorded =
        entry.currentFrameTime.value() != 0.0 ? frameTime.value() - entry.currentFrameTime.value() : 0.0;
    const double wall = entry.lastImageWallTime.value() != 0.0 ? now.value() - entry.lastImageWallTime.value() : 0.0;
    entry.currentFrameTime = frameTime;
    entry.lastImageWallTime = now;
    kova::TDateTime nextRequest = frameTime;
    int64_t delayMs = 0;
    if (recorded > 0 && wall > 0) {
        if (wall > 1.5 * recorded) {
            // Lagging: an intra-only camera skips ahead; predicted frames cannot be skipped.
            if (picture.frameStream()->frameType() == 0) {
                nextRequest = frameTime + 1.5 * wall;
            }
        } else {
            const double paced = static_cast<double>(static_cast<int64_t>(recorded * flashbackDayMs / 1.5)) / 1.5;
            const auto elapsed = static_cast<double>(static_cast<int64_t>(wall * flashbackDayMs));
            if (paced > elapsed) {
                delayMs = std::min(static_cast<int64_t>(paced - elapsed), flashbackMaxDelayMs);
            }
        }
    }
    if (delayMs <= 0) {
        requestNext(nextRequest);
        if (!inChain) {
            item->run();
        }
        return;
    }
    if (inChain) {
        flashbackPark(*item);
    }
    delayPending_ = true;
    std::weak_ptr<TFlashbackSynchronizer> weak = weak_from_this();
    const uint64_t run = run_;
    clock_->runAfter(std::chrono::milliseconds(delayMs), [weak, run, item, nextRequest] {
        if (std::shared_ptr<TFlashbackSynchronizer> self = weak.lock()) {
            self->finishDelay(run, item, nextRequest);
        }
    });
}

void TFlashbackSynchronizer::finishDelay(uint64_t run, std::shared_ptr<ViewerItem> item, kova::TDateTime nextRequest)
{
    delayPending_ = false;
    if (run == run_ && running_) {
        // The wall interval of the next picture counts from here: measured from before the wait, every
        // other picture would find its time used up and the replay would run at twice the pace.
        entry_->lastImageWallTime = clock_->nowUtc();
        requestNext(nextRequest);
        item->run();
    }
    drainWaiting();
}

void TFlashbackSynchronizer::drainWaiting()
{
    while (!delayPending_ && !waiting_.empty()) {
        std::shared_ptr<ViewerItem> next = std::move(waiting_.front());
        waiting_.pop_front();
        handleImage(next, false);
    }
}

void TFlashbackSynchronizer::requestNext(const kova::TDateTime& from)
{
    DeviceSynchronization& entry = *entry_;
    if (TProcessFactoryViewer* factory = entry.processFactory()) {
        // Bounded at 100 ms, as the polling it replaces (every 1 ms, 100 times).
        factory->waitUntilAvailable(kova_core::TProcessFactory::Clock::now() + std::chrono::milliseconds(100));
    }
    entry.requestImageFrom(requestCounter_, from, DeviceSynchronization::directionForward);
}

void TFlashbackSynchronizer::finish(const std::shared_ptr<ViewerItem>& item, int32_t deviceId)
{
    running_ = false;
    if (entry_) {
        // Answers still on their way are stale from now on.
        entry_->reset();
    }
    if (flashbackFinished) {
        flashbackFinished(item);
    }
    logger::Logger::instance().debugf("Finished flashback for device %d", deviceId);
    if (item) {
        item->result = -1;
    }
}

void TFlashbackSynchronizer::setUserName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(userNameMutex_);
    userName_ = name;
}

std::string TFlashbackSynchronizer::userName() const
{
    std::lock_guard<std::mutex> lock(userNameMutex_);
    return userName_;
}

}  // namespace vms_common::kova_core_client
