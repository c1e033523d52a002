/*
 * Takes a finished frame out of a viewer's chain and hands its picture to the display outputs and
 * its decoded sound to the audio output. process() either presents at once or, for live views with
 * smoothing on, queues the frame for a timer that paces by the frames' own time stamps. The queue,
 * the pacing anchors and the last presented frame are touched on the task's strand without a lock,
 * so control calls from other threads are moved there first. The last frame is kept so that
 * refresh() can send it through the display steps again and captureLastImage() and getGpsData()
 * can read from it. stop() must run before the task can be destroyed while it holds a frame.
 */
#include "common/media_engine/media_output_task.h"

#include "common/base/threads/thread_locks.h"
#include "common/client_audio/audio_outputs.h"
#include "common/marshalling/geometry/geometry_rect_vector.h"
#include "common/media/audio/audio_decoders.h"
#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/overlay/privacy_mask.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/engine_texts.h"
#include "common/media_engine/normalised_rect.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/motion_data.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/model_functions.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <future>
#include <limits>

namespace vms_common::kova_core_client {

namespace {

constexpr double outputMsPerDay = 86400000.0;
// The audio codec of time-stamped G.722, whose time stamps the lag guard can trust.
constexpr uint32_t outputTimestampedG722 = 31;
// The flashback display type: its frames are not kept for refreshes.
constexpr uint32_t outputFlashbackDisplayType = 12;

// A day-count difference in milliseconds, truncated toward zero and kept inside 64 bits.
int64_t outputDaysToMs(double days)
{
    // Times are day counts, so 0.00001 days is 864 ms.
    const double ms = std::trunc(days * outputMsPerDay);
    // Casting an infinite or NaN double to an integer is undefined, so these are handled before
    // the cast; NaN fails the comparison and gives the minimum.
    if (!std::isfinite(ms)) {
        return ms > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    // 9.0e18 lies just inside the 64-bit range of about 9.22e18, so the cast cannot overflow.
    return static_cast<int64_t>(std::clamp(ms, -9.0e18, 9.0e18));
}

// Saturates instead of wrapping: a difference of 45000 days is 3888000000000 ms and becomes
// 2147483647, so a huge lag stays huge and keeps its sign.
int32_t outputClampToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The default wait: a steady timer on the strand's pool whose expiry is posted to the strand.
class MediaOutputSteadyTimer : public PresentationTimer {
public:
    explicit MediaOutputSteadyTimer(std::shared_ptr<core::StrandExecutionContext> strand)
        : strand_(std::move(strand)), timer_(strand_->ioContext())
    {
    }
    void arm(int64_t delayMs, std::function<void()> handler) override
    {
        // Setting the expiry cancels a pending wait.
        timer_.expires_after(std::chrono::milliseconds(std::clamp<int64_t>(delayMs, 0, 86400000)));
        // Captures the strand and the handler but not this, so a completion that arrives after the
        // timer object is gone touches nothing freed. A cancelled wait reports an error and posts
        // nothing; one that has already posted its handler can no longer be withdrawn, which is
        // why onTimer() accepts an empty queue.
        timer_.async_wait([strand = strand_, handler = std::move(handler)](const boost::system::error_code& error) {
            if (!error) {
                strand->post(handler);
            }
        });
    }
    void cancel() override { timer_.cancel(); }

private:
    std::shared_ptr<core::StrandExecutionContext> strand_;
    boost::asio::steady_timer timer_;
};

}  // namespace

// Brings an output item back to its blank state. Dropping the resource matters most: an idle item
// still holding it would keep the viewer item from going back to its factory.
void MediaOutputItemResetPolicy::reset(MediaOutputItem* item) const
{
    item->resource.reset();
    item->delayMs = 0;
    item->arrivalTick = 0;
    item->timestamp = 0;
    item->audio.clear();
    item->checkAudioLag = false;
    item->audioTime = kova::TDateTime(0.0);
}

MediaOutputTask::MediaOutputTask(std::shared_ptr<core::StrandExecutionContext> strand, IAudioOutput* engineOutput,
                                 bool debugOutput, std::unique_ptr<IAudioOutput> ownOutput, TickClock clock,
                                 std::unique_ptr<PresentationTimer> timer)
    : ViewerTask(std::move(strand)), clock_(std::move(clock)), timer_(std::move(timer)),
      audioOutput_(std::move(ownOutput)), engineOutput_(engineOutput), debugOutput_(debugOutput)
{
    if (!clock_) {
        clock_ = [] { return kova::performanceTickMs(); };
    }
    // A timer given by the caller wins; the default one needs a strand to post to.
    if (!timer_ && strand_) {
        timer_ = std::make_unique<MediaOutputSteadyTimer>(strand_);
    }
    // Without an output of its own the task makes one at its first audio: a stream of pictures only keeps
    // no sound device open and no playback threads ticking.
    if (audioOutput_) {
        audioOutput_->play();
    }
}

MediaOutputTask::~MediaOutputTask()
{
    if (audioOutput_) {
        audioOutput_->stop();
    }
    // The kept and queued frames are let go while the audio output and timer still exist.
    lastResource_.reset();
    queue_.clear();
    audioOutput_.reset();
    timer_.reset();
}

// Runs the function at once when already on the strand, so its effect is visible on return; from
// elsewhere it is only queued. No place is asked for with tryAcquire() as EngineItem::run() does,
// so a full strand does not refuse a control call.
void MediaOutputTask::onStrand(std::function<void()> function)
{
    if (!strand_ || strand_->runningInThisThread()) {
        function();
        return;
    }
    strand_->post(std::move(function));
}

// Blocks the caller until the function has run on the strand, and rethrows there whatever it
// threw.
void MediaOutputTask::onStrandAndWait(const std::function<void()>& function)
{
    if (!strand_ || strand_->runningInThisThread()) {
        // Waiting for our own strand from inside it would never end.
        function();
        return;
    }
    // Shared, because the waiting thread may wake and leave this method while set_value() is still
    // finishing on the strand.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The function is captured by reference, which holds only because the caller stays in
    // finished.get() until it has run.
    strand_->post([self = shared_from_this(), done, &function] {
        try {
            function();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    finished.get();
}

// Missing switches count as off, here and in playbackAudio().
bool MediaOutputTask::audioSelected() const
{
    return audioSwitches && audioSwitches->audioSelected.load();
}

bool MediaOutputTask::playbackAudio() const
{
    return audioSwitches && audioSwitches->playbackAudio.load();
}

void MediaOutputTask::process(const std::shared_ptr<ViewerItem>& item)
{
    PooledItem output = itemPool_.acquire();
    output->arrivalTick = clock_();
    output->resource = item;
    TProcessItemViewer& viewer = *item->resource;
    kova_core::TDeviceSettings* device = viewer.device();
    const bool rtpTimestamps = device != nullptr && device->CameraRtpTimestamps->getValue();
    // The second time stamp is the camera's own when it sends RTP times; else the receive time.
    const double frameTime = rtpTimestamps && viewer.ownFrameTime().value() != 0 ? viewer.ownFrameTime().value()
                                                                                 : viewer.receiveTime().value();
    output->timestamp = frameTime;
    // Done before the returns below, because it also empties the decoder's output: the sound of a
    // frame that is not shown must not end up with the next one.
    takeAudio(*output);

    const bool smoothing = device != nullptr && device->VideoSmoothing->getValue();
    if (!kova_core_types::isLiveDisplayType(viewer.displayType()) || !smoothing) {
        present(*output);
        return;
    }
    if (viewer.smoothingSkip() || frameTime == 0 || !std::isfinite(frameTime)) {
        return;
    }
    // The first frame waits out the display buffer time counted from its arrival: arriving at tick
    // 1000 with a buffer of 200 it is due at 1200. Each later frame stores only its distance to
    // the frame queued before it, since onTimer() moves baseTick_ on with every presentation.
    if (lastQueuedTimestamp_ == 0) {
        baseTick_ = output->arrivalTick;
        output->delayMs = device->VideoDisplayBufferTime->getValue();
    } else if (frameTime < lastQueuedTimestamp_) {
        // Older than the frame queued last: dropped, so the queue stays in time order. An equal
        // time stamp passes with a delay of 0.
        return;
    } else {
        output->delayMs = std::min(outputDaysToMs(frameTime - lastQueuedTimestamp_), maxPacingStepMs);
    }
    lastQueuedTimestamp_ = frameTime;
    queue_.push_back(std::move(output));
    // Presented later by the timer: this pass of the chain ends here without error.
    item->result = 1;
    // Only the first frame in the queue arms the timer. With more waiting it is already armed for
    // the front one, and onTimer() arms it again after each presentation.
    if (queue_.size() == 1) {
        schedule();
    }
}

void MediaOutputTask::schedule()
{
    if (queue_.empty() || !timer_) {
        return;
    }
    const int64_t now = clock_();
    const int64_t due = baseTick_ + queue_.front()->delayMs;
    timer_->cancel();
    // The delay is negative when the frame is already overdue; the default timer then fires at
    // once. The handler holds the task, so an armed timer keeps it alive until it fires or is
    // cancelled.
    timer_->arm(due - now, [self = shared_from_this()] { self->onTimer(); });
}

void MediaOutputTask::onTimer()
{
    // stop() may have emptied the queue after the expiry was posted.
    if (queue_.empty()) {
        return;
    }
    const int64_t now = clock_();
    baseTick_ = now;
    MediaOutputItem& front = *queue_.front();
    // The first paced frame becomes the anchor that media time and tick time are both measured
    // from, so small timer delays do not add up.
    if (startTimestamp_ == 0) {
        startTick_ = now;
        startTimestamp_ = front.timestamp;
    } else {
        const int64_t mediaMs = outputDaysToMs(front.timestamp - startTimestamp_);
        // Positive when the frame is shown too early, negative when too late.
        const int64_t drift = mediaMs - (now - startTick_);
        if (debugOutput_) {
            TProcessItemViewer* viewer = front.resource ? front.resource->resource : nullptr;
            logger::Logger::instance().debugf(
                engine_texts::mediaOutputPacing, viewer != nullptr ? viewer->deviceId() : 0,
                kova::TDateTime(front.timestamp).format("yyyy-mm-dd hh:nn:ss.zzz").c_str(),
                static_cast<long long>(drift), static_cast<long long>(now - front.arrivalTick),
                static_cast<long long>(now - baseTick_));
        }
        if (drift > maxPacingStepMs || drift < -maxPacingStepMs) {
            // The camera's clock jumped: pace from this frame on instead of waiting out the jump.
            startTick_ = now;
            startTimestamp_ = front.timestamp;
        } else {
            // Moves the base to the moment the frame should have been shown. With the anchor at
            // tick 1200, a frame 40 ms later that is shown at 1245 has a drift of 40 - 45 = -5, so
            // the base becomes 1240 and a next frame 40 ms on is due at 1280, not 1285.
            baseTick_ += drift;
        }
    }
    // Taken out before presenting, so that schedule() below finds the next frame at the front.
    PooledItem item = std::move(queue_.front());
    queue_.erase(queue_.begin());
    present(*item);
    item.reset();
    schedule();
}

// Moves the decoded sound into the output item if this viewer may be heard, with the frame's time
// as its audio time.
void MediaOutputTask::takeAudio(MediaOutputItem& item)
{
    TProcessItemViewer& viewer = *item.resource->resource;
    Audio::AudioDecoderSet* decoders = viewer.audioDecoders();
    if (decoders == nullptr) {
        return;
    }
    // The decoder set is its own lock; it is held until the output has been copied and cleared.
    std::lock_guard<Audio::AudioDecoderSet> guard(*decoders);
    TRyxMemoryStream& decoded = decoders->output();
    if (decoded.size() == 0) {
        return;
    }
    const uint32_t displayType = viewer.displayType();
    bool take = false;
    // With an audio panel that is on, only display types 1 and 2 sound, and type 2 needs playback
    // audio as well. Without a panel, the camera must be selected or multiple camera audio
    // allowed, and type 2 again needs playback audio. A panel that is off gives no sound.
    if (audioEnabled.load()) {
        if (viewer.audioPanel() && viewer.audioOn()) {
            take = displayType == 1 || (displayType == 2 && playbackAudio());
        } else if (!viewer.audioPanel()) {
            take = (displayType != 2 || playbackAudio()) && (audioSelected() || multipleCameraAudio);
        }
    }
    if (take) {
        item.audio.clear();
        item.audio.write(decoded.memory(), static_cast<int>(decoded.size()));
        item.audioTime = kova::TDateTime(item.timestamp);
        kova_core::TDeviceSettings* device = viewer.device();
        item.checkAudioLag = device != nullptr && device->CameraRtpTimestamps->getValue() &&
                             viewer.audioPayloadType() == outputTimestampedG722;
    }
    // Emptied whether taken or not: old audio never plays with a later frame.
    decoded.clear();
}

// Shows the picture on each display context that has a bitmap for it, plays the sound, and then
// keeps the frame for refresh(). Called from process() directly or from onTimer() for paced
// frames.
void MediaOutputTask::present(MediaOutputItem& item)
{
    if (!item.resource) {
        return;
    }
    TProcessItemViewer& viewer = *item.resource->resource;
    // refresh() moves lastResource_ out before its run, so finding one here means that another
    // frame was presented in between.
    if (viewer.stillFlag() && lastResource_) {
        // A refresh overtaken by a newer picture.
        return;
    }
    // Flashback frames and the picture of a stopping viewer stay with the frame and may be shown again:
    // the outputs copy them. Every other rendered bitmap goes back to its pool right after, so the outputs
    // may take its memory instead of copying it. Decided once: a stop arriving meanwhile must not leave a
    // kept bitmap with a buffer an output gave back.
    const bool keepBitmaps = viewer.displayType() == outputFlashbackDisplayType || viewer.stopRequested();
    if (TDisplayContextList* contexts = viewer.displayContexts()) {
        // The list's lock is held for the whole walk, and each context's own lock while it is
        // handed its picture.
        kova::TReadLocker listReader(*contexts->lock);
        for (TDisplayContextItem* context : *contexts) {
            kova::TReadLocker reader(*context->lock);
            for (const auto& [target, bitmap] : viewer.extraBitmaps()) {
                if (target == context && bitmap) {
                    // A picture rendered into memory the output lent stands for the bitmap.
                    if (keepBitmaps) {
                        // The lent frame is only looked at here and stays with the viewer item;
                        // the next branch takes it over and passes its ownership to the output.
                        kova_core_types::ILentFrame* lent = viewer.lentFrame(context);
                        context->present(lent ? lent->bitmap() : *bitmap);
                    } else if (std::unique_ptr<kova_core_types::ILentFrame> lent = viewer.takeLentFrame(context)) {
                        context->output->presentLent(std::move(lent));
                    } else {
                        context->handOver(*bitmap);
                    }
                    break;
                }
            }
        }
    }
    // A refresh repeats the picture, not the sound.
    if (!viewer.stillFlag() && item.audio.size() > 0) {
        playAudio(item);
    }
    if (keepBitmaps) {
        return;
    }
    viewer.releaseExtraBitmaps();
    // After stop() no frame may be kept: its task list refers back to this task, and the two would
    // keep each other alive.
    if (stopped_) {
        return;
    }
    std::shared_ptr<ViewerItem> work = std::move(item.resource);
    // The non-zero result makes run() return without advancing the position, so the position set
    // below survives until refresh() calls run(), which sets the result back to 0 and starts from
    // the display step. The minimum keeps the position inside a short chain; at the very end run()
    // has nothing to do.
    work->result = 1;
    work->position = std::min(displayStep, work->tasks.size());
    lastResource_ = std::move(work);
}

// Queues the frame's sound for playback, unless the lag guard finds too much sound still waiting.
// A standard exception is logged and goes no further, so the picture side carries on.
void MediaOutputTask::playAudio(MediaOutputItem& item)
{
    std::lock_guard<std::mutex> guard(audioMutex_);
    try {
        if (!audioOutput_) {
            audioOutput_ = std::make_unique<TWavePlayback>();
            audioOutput_->play();
        }
        const kova::TDateTime heard = audioOutput_->getPlaybackTime();
        // How far this frame's sound is ahead of what is being heard now, in milliseconds.
        const int32_t lag = outputClampToInt32(outputDaysToMs(item.timestamp - heard.value()));
        if (item.checkAudioLag) {
            // An empty output has no backlog, so old lags are forgotten and the sound is written.
            if (audioOutput_->isEmpty()) {
                lagHistory_.clear();
            } else {
                // Cut to 10 before the new value is added, so the mean covers at most 11 lags and
                // one late frame alone does not decide.
                while (lagHistory_.size() > 10) {
                    lagHistory_.erase(lagHistory_.begin());
                }
                lagHistory_.push_back(lag);
                // 64 bits wide, because lags saturated at the 32-bit limits would overflow a
                // 32-bit sum.
                int64_t sum = 0;
                for (int32_t value : lagHistory_) {
                    sum += value;
                }
                const int64_t mean = sum / static_cast<int64_t>(lagHistory_.size());
                // Leaves this frame's sound out, so the output can play off its backlog; writing
                // resumes once the mean falls to the limit or the output runs empty.
                if (mean > maxAudioLagMs) {
                    return;
                }
            }
        }
        // The buffer counts bytes and the output counts 16-bit samples: 640 bytes are 320 samples.
        audioOutput_->write(item.audioTime, reinterpret_cast<const int16_t*>(item.audio.memory()),
                            static_cast<int32_t>(item.audio.size() / 2));
    } catch (const std::exception& error) {
        logger::Logger::instance().errorf(engine_texts::failedWithException, "playAudio", error.what());
    }
}

void MediaOutputTask::start()
{
    onStrand([self = shared_from_this()] { self->stopped_ = false; });
}

// Lets go of the kept and queued frames. This also breaks a reference cycle: the task holds the
// frame, and the frame's copy of the chain holds the task, so without it the destructor would not
// be reached.
void MediaOutputTask::stop()
{
    onStrand([self = shared_from_this()] {
        self->stopped_ = true;
        self->lastResource_.reset();
        self->queue_.clear();
    });
}

void MediaOutputTask::refresh()
{
    onStrand([self = shared_from_this()] {
        if (!self->lastResource_) {
            return;
        }
        // Moved out, not copied, so a second refresh finds nothing until this frame has been
        // presented again, and present() can tell when a newer one came first.
        std::shared_ptr<ViewerItem> work = std::move(self->lastResource_);
        work->resource->setStillFlag(true);
        // Continues at the display step where present() left the position, not at the start of the
        // chain.
        work->run();
    });
}

// Copies the last presented picture, its moment and its encoding details for the caller, waiting
// for the strand. Without a kept frame or an image object, all outputs keep the values they came
// with.
void MediaOutputTask::captureLastImage(kova_core::TDatabaseImage* image, bool& halfHeight, bool& interlaced,
                                       math::RectFloat* cropRect)
{
    std::shared_ptr<MediaOutputTask> self = shared_from_this();
    onStrandAndWait([&] {
        if (!lastResource_ || image == nullptr) {
            return;
        }
        TProcessItemViewer& viewer = *lastResource_->resource;
        if (viewer.hasBitmap() && viewer.bitmap()->width() > 0) {
            graphics::RyxBitmap picture;
            graphics::FormatConverter converter;
            if (converter.convert(*viewer.bitmap(), picture)) {
                // The mask is drawn into the converted copy, so the kept bitmap is unchanged. Only
                // the first blur data of the frame is applied.
                if (!liftPrivacyMask) {
                    for (const std::shared_ptr<kova_core::TProcessData>& data : viewer.processData()) {
                        if (auto blur = std::dynamic_pointer_cast<kova_core::BlurProcessData>(data)) {
                            graphics::ImagePrivacyMask mask(0, 0, picture.width(), picture.height());
                            mask.apply(blur->text(), &picture);
                            break;
                        }
                    }
                }
                kova_core::DatabasePicture copy;
                copy.resize(picture.width(), picture.height());
                const size_t rowBytes = static_cast<size_t>(picture.width()) * 3;
                // Copied row by row because the source rows may be padded while the copy is
                // packed: a width of 5 needs 15 bytes, whatever the stride is. The offset is
                // computed in the wider type so that row times stride does not overflow 32 bits.
                for (int32_t row = 0; row < picture.height(); ++row) {
                    std::memcpy(copy.pixels.data() + row * rowBytes,
                                picture.plane(0) + static_cast<ptrdiff_t>(row) * picture.stride(0), rowBytes);
                }
                image->setDecodedPicture(copy);
                // The frame's own moment: a panel that moved to another time may still show this one.
                image->pictureTime = viewer.frameTime().value();
            }
        }
        // Filled in even when the frame has no usable bitmap.
        if (const graphics::TVideoDataStream* encoded = viewer.frameStream()) {
            halfHeight = encoded->isHalfHeight();
            interlaced = encoded->isInterlaced();
        }
        if (cropRect != nullptr) {
            if (const std::shared_ptr<kova_core::VcaBlobProcessData> blob = viewer.vcaBlobData()) {
                *cropRect = parseSvgLineRect(blob->text());
            }
        }
    });
}

// Fills in the first GPS data found with the last presented frame; without a frame or such data
// the argument stays unchanged.
void MediaOutputTask::getGpsData(kova_core::GPSData& gps)
{
    std::shared_ptr<MediaOutputTask> self = shared_from_this();
    onStrandAndWait([&] {
        if (!lastResource_) {
            return;
        }
        for (const std::shared_ptr<kova_core::TProcessData>& data : lastResource_->resource->processData()) {
            if (auto found = std::dynamic_pointer_cast<kova_core::GPSData>(data)) {
                gps.setData(found->data(), found->size());
                return;
            }
        }
    });
}

}  // namespace vms_common::kova_core_client
