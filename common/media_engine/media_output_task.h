// The last step of a viewer's chain: hands each context's rendered bitmap to the panel's output, plays
// the frame's audio, and keeps the last presented frame for refreshes, still captures and GPS queries.
//
// Live views with "VideoSmoothing" on are paced: the first frame is shown "VideoDisplayBufferTime" ms after
// it arrived, every later one at its time stamp's distance from the first, so network jitter does not show.
// Frames older than the last queued one are dropped. Other frames are presented at once.
//
//   auto task = std::make_shared<MediaOutputTask>(strand, nullptr, false);   // owned by a shared pointer
//   task->captureLastImage(&image, halfHeight, interlaced, &crop);          // waits for the strand
//
// Threads: process, the timer handler and the bodies of start, stop, refresh, captureLastImage and
// getGpsData run on the task's strand (inline when the task has none). The audio switches are atomics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/base/pools/object_pool.h"
#include "common/base/streams/memory_stream.h"
#include "common/media_engine/engine_resource.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {
class GPSData;
class TDatabaseImage;
}  // namespace vms_common::kova_core

namespace vms_common::math {
struct RectFloat;
}

namespace vms_common::kova_core_client {

class IAudioOutput;
struct ViewerAudioSwitches;

// One frame waiting for or undergoing presentation.
struct MediaOutputItem {
    std::shared_ptr<ViewerItem> resource;
    // Presentation delay counted from the task's base tick (ms).
    int64_t delayMs = 0;
    int64_t arrivalTick = 0;
    // Frame time as a day count.
    double timestamp = 0;
    // 16-bit PCM decoded with the frame.
    TRyxMemoryStream audio;
    bool checkAudioLag = false;
    // The time handed to the audio output with the samples: the frame's time.
    kova::TDateTime audioTime;
};

struct MediaOutputItemResetPolicy {
    void reset(MediaOutputItem* item) const;
};

using MediaOutputItemPool =
    ryx::Pool<MediaOutputItem, ryx::DefaultInitPolicy<MediaOutputItem>, ryx::DefaultPoolDeleter<MediaOutputItem>,
              MediaOutputItemResetPolicy, ryx::NoLockPolicy>;

// The wait for the next paced frame. arm replaces a pending wait; the handler runs once, on any thread,
// unless cancelled first.
class PresentationTimer {
public:
    virtual ~PresentationTimer() = default;
    virtual void arm(int64_t delayMs, std::function<void()> handler) = 0;
    virtual void cancel() = 0;
};

class MediaOutputTask : public ViewerTask, public std::enable_shared_from_this<MediaOutputTask> {
public:
    // Milliseconds of a monotonic clock.
    using TickClock = std::function<int64_t()>;
    // Lags above this mean (ms) skip the frame's audio.
    static constexpr int32_t maxAudioLagMs = 149;
    // A paced frame never waits longer than this after its predecessor (ms), and a pacing drift beyond it
    // restarts the pacing from the frame at hand: a camera clock that jumps must not freeze the picture.
    static constexpr int64_t maxPacingStepMs = 3000;

    // engineOutput: the engine's audio output, not written to. ownOutput: the task's own audio output, play
    // called on it; when empty, a TWavePlayback on the default sound device is made (and played) at the
    // first audio presented. clock: the program's
    // performance tick when empty. timer: a steady timer on the strand's pool when empty.
    MediaOutputTask(std::shared_ptr<core::StrandExecutionContext> strand, IAudioOutput* engineOutput, bool debugOutput,
                    std::unique_ptr<IAudioOutput> ownOutput = {}, TickClock clock = {},
                    std::unique_ptr<PresentationTimer> timer = {});
    ~MediaOutputTask() override;

    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "MediaOutputTask"; }

    // Each has the strand do its work and returns; they throw std::bad_weak_ptr when the task is not owned
    // by a shared pointer any more.
    void start();
    void stop();
    void refresh();
    // Copy of the last presented picture (privacy mask applied unless lifted), its field flags and the
    // crop of its VCA blob. Waits until the strand has run the body; inline when called on the strand.
    void captureLastImage(kova_core::TDatabaseImage* image, bool& halfHeight, bool& interlaced,
                          math::RectFloat* cropRect);
    // The GPS position that came with the last presented picture; gps unchanged when none.
    void getGpsData(kova_core::GPSData& gps);

    // Set by the chain builder before pictures flow.
    std::atomic<bool> audioEnabled{false};
    // Where a refresh starts the kept frame again: the chain's display step. Without one a refresh shows
    // nothing.
    static constexpr size_t noDisplayStep = SIZE_MAX;
    size_t displayStep = noDisplayStep;
    bool liftPrivacyMask = false;
    bool multipleCameraAudio = false;
    // Shared with the viewer's engine, where the media service sets them; empty: neither is set.
    std::shared_ptr<ViewerAudioSwitches> audioSwitches;

    // For tests: what the strand holds.
    size_t queuedCount() const { return queue_.size(); }
    bool hasLastResource() const { return lastResource_ != nullptr; }
    // The engine's audio output the task was made with (never written to; may be null).
    IAudioOutput* engineAudioOutput() const { return engineOutput_; }
    // The task's own audio output; null until one is given or the first audio has been presented.
    IAudioOutput* ownAudioOutput()
    {
        std::lock_guard<std::mutex> guard(audioMutex_);
        return audioOutput_.get();
    }

private:
    using PooledItem = MediaOutputItemPool::Pointer;

    // Runs the function on the strand (inline without one, or when already on it).
    void onStrand(std::function<void()> function);
    // onStrand, and waits until it has run.
    void onStrandAndWait(const std::function<void()>& function);
    void takeAudio(MediaOutputItem& item);
    void present(MediaOutputItem& item);
    void playAudio(MediaOutputItem& item);
    void schedule();
    void onTimer();
    bool audioSelected() const;
    bool playbackAudio() const;

    MediaOutputItemPool itemPool_;
    TickClock clock_;
    std::unique_ptr<PresentationTimer> timer_;
    std::mutex audioMutex_;
    std::unique_ptr<IAudioOutput> audioOutput_;
    IAudioOutput* const engineOutput_;  // Not owned.
    std::vector<int32_t> lagHistory_;  // Guarded by audioMutex_.
    // The rest belongs to the strand.
    double startTimestamp_ = 0;
    int64_t startTick_ = 0;
    int64_t baseTick_ = 0;
    double lastQueuedTimestamp_ = 0;
    std::vector<PooledItem> queue_;
    bool stopped_ = false;
    std::shared_ptr<ViewerItem> lastResource_;
    const bool debugOutput_;
};

}  // namespace vms_common::kova_core_client
