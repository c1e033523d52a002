// TPlaybackSynchronizer keeps the recorded playback of the cameras of one playback group in step. It is a
// step of every playback viewer's chain of the group, in front of decoding: it asks the servers for one
// picture at a time per camera (DeviceSynchronization), holds back the pictures of the cameras that are
// ahead, releases them in frame-time order paced to the chosen speed, and reports the playback date-time.
// While playback is stopped it serves single pictures: seeks, frame steps and one-minute jumps, walking
// from the intra frame to the wanted frame for codecs with predicted frames.
//
//   auto sync = engine.getPlaybackSynchronizer(0);       // one per playback group, made by the engine
//   sync->dateTimeChanged = [](const kova::TDateTime& t) { ... };   // hand over to the UI thread
//   sync->startPlayback();
//   sync->setSpeed(4);                                    // 4 times real time
//
// Threads: while a group plays one camera, process runs on the thread that delivers the picture (the one
// that received the answer), so that the next request of a fast playback leaves without waiting for another
// thread to wake; the process lock keeps it and the strand's work from running at once. Every other picture
// goes through the synchroniser's strand: those of a group playing several cameras, which wait for
// one another, single pictures and pictures without a free item, whose handling waits for the viewer's pool
// (a receiving thread never waits for decoding), and superseded answers. Every other operation is called
// from the UI thread or the media service and takes the list lock. A release that must wait for its time is
// not slept on: it continues from a timer on the strand, and pictures that arrive meanwhile wait in arrival
// order.
// dateTimeChanged and playingChanged are called on whichever thread caused them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/media_engine/engine_resource.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

class DeviceSynchronization;
class IServerRequestService;
class SynchronizerClock;
class TDeviceViewer;

class TPlaybackSynchronizer : public ViewerTask, public std::enable_shared_from_this<TPlaybackSynchronizer> {
public:
    // Entries of this stream type are neither started by startPlayback nor moved by setPlaybackDateTime.
    static constexpr int32_t stillStreamType = 6;

    // The strand runs the timers and the pictures handed over; without a clock, the system clock with timers
    // on the strand. Without a strand everything runs on the caller's thread.
    explicit TPlaybackSynchronizer(std::shared_ptr<core::StrandExecutionContext> strand,
                                   std::shared_ptr<SynchronizerClock> clock = {});
    // Entries are deleted without calling back into the synchroniser.
    ~TPlaybackSynchronizer() override;

    const char* taskName() const override { return "TPlaybackSynchronizer"; }
    // One picture of a viewer of the group; any thread.
    void process(const std::shared_ptr<ViewerItem>& item) override;
    // A picture of a group playing one camera, which has a free item, on the thread that delivers it.
    bool takesFrameHere(const ViewerItem& item) override;
    // False for the answer of a request no camera waits for any more (a superseded one); true when unsure
    // (the list is busy: the answer is then dropped when it is handled). Any thread; never blocks.
    bool wantsAnswer(int64_t requestNumber) override;
    // Sets the delay before the item may leave (releaseDelayMs) from the speed and the time since the last
    // release; under the process lock.
    virtual void pace(const std::shared_ptr<ViewerItem>& item);

    // An entry for the viewer (by its viewer number, once); active at once while playing.
    void addDeviceSync(TDeviceViewer* viewer, IServerRequestService& requestService);
    void removeDeviceSync(int32_t viewerNumber);
    void clearDeviceSyncs();

    void startPlayback();
    void stopPlayback();
    // Speed step: sign is the direction (above 0 forward), magnitude 1 to 9 (0.5x, 1x, 2x, 4x, 8x, as fast as
    // pictures come, and the last three skipping 0.2, 0.5 and 1 s on intra-only codecs). Reversing while
    // playing restarts playback. Speed 0 is no playing at all: it stops playback, and startPlayback at
    // speed 0 starts nothing. Backward, codecs with predicted frames show their intra frames only.
    void setSpeed(int32_t speed);
    int32_t speed();
    // Seek with audit lines; mode 0 to 2 is the location asked for and the approach row of single pictures
    // (4 counts as 2).
    void setPlaybackDateTime(const kova::TDateTime& dateTime, const std::string& text, int32_t mode);
    // Seek of every entry (still streams too) without audit line.
    void showImagesAt(const kova::TDateTime& dateTime, const std::string& text);
    void playFrameForward();
    void playFrameBackward();
    // Jumps of one minute, or to the next (previous) recording after a gap of more than a minute.
    void playStepForward();
    void playStepBackward();
    // The pictures of the position loaded again (setPlaybackDateTime with it); nothing before a first position.
    void refreshPlaybackDateTime();
    // The current frame time of the first entry of the camera and stream type; zero when there is none.
    kova::TDateTime frameTimeOf(uint64_t serverId, int32_t deviceId, int32_t streamType);
    kova::TDateTime playbackDateTime();
    // Requests after it reset an entry instead.
    void setEndDateTime(const kova::TDateTime& dateTime);
    // The name that begins every audit line.
    void setUserName(const std::string& name);
    // True while at least one entry is active.
    bool playing() const { return playing_.load(); }
    size_t deviceSyncCount();

    // Assigned by the playback controller before use; may be empty.
    std::function<void(const kova::TDateTime&)> dateTimeChanged;
    std::function<void(bool)> playingChanged;

private:
    enum class Outcome { Pass, Park, Drop };

    // Steps of process for one picture; inChain is false for a picture that waited during a delayed release.
    void handleImage(const std::shared_ptr<ViewerItem>& item, bool inChain);
    std::shared_ptr<ViewerItem> continuousImage(const std::shared_ptr<ViewerItem>& item, Outcome& outcome);
    void singleImage(const std::shared_ptr<ViewerItem>& item, Outcome& outcome);
    void requestNext(DeviceSynchronization& entry, const std::shared_ptr<ViewerItem>& released);
    void emptyImage(DeviceSynchronization& entry, const TProcessItemViewer& picture);
    // The picture answers no entry's last request (a superseded one): it would be dropped. Takes the list lock.
    bool isStale(const TProcessItemViewer& picture);
    // Backward playback met a predicted picture: asks for its group's intra frame (at the header's time).
    void requestIntraBefore(DeviceSynchronization& entry, const TProcessItemViewer& picture);
    int32_t approach(const kova::TDateTime& target, const kova::TDateTime& frameTime,
                     const kova::TDateTime& nextFrameTime) const;
    void finishDelayedRelease();
    // Handles the waiting pictures in arrival order until a release must wait again; under the process lock.
    void handleWaiting();
    void recomputePlaying();
    void setPlaybackDateTimeValue(const kova::TDateTime& dateTime);
    DeviceSynchronization* earliestNext();
    DeviceSynchronization* latestPrevious();

    std::shared_ptr<SynchronizerClock> clock_;

    std::recursive_mutex listMutex_;
    // Guarded by listMutex_.
    std::vector<std::unique_ptr<DeviceSynchronization>> entries_;
    int64_t requestCounter_ = 0;
    int32_t approachMode_ = 2;
    DeviceSynchronization* leading_ = nullptr;
    int32_t speed_ = 2;
    std::string userName_;
    // Wall-clock time the last picture left; frame time of the last paced picture.
    kova::TDateTime lastReleaseTime_;
    kova::TDateTime lastPacedFrameTime_;

    std::mutex dateTimeMutex_;
    // Guarded by dateTimeMutex_.
    kova::TDateTime playbackDateTime_;

    std::atomic<bool> playing_{false};

    // Recursive: without a strand, delayed work runs at once inside the step that asked for it.
    std::recursive_mutex processMutex_;
    // Guarded by processMutex_.
    double releaseDelayMs_ = 0;
    bool releasePending_ = false;
    std::shared_ptr<ViewerItem> pendingCurrent_;
    std::shared_ptr<ViewerItem> pendingReleased_;
    std::deque<std::shared_ptr<ViewerItem>> waiting_;
};

}  // namespace vms_common::kova_core_client
