/*
 * Plays the recordings of several cameras in step, with one entry per viewer for its last request,
 * shown times and held picture. A command sends numbered requests, and process() matches each
 * answer to its entry by that number, dropping those no entry expects any more. Answers of active
 * entries go through continuousImage(), which releases them in time order; the others go through
 * singleImage(), which walks to the wanted frame. pace() may put off a release, and pictures
 * arriving meanwhile queue behind it. processMutex_ is taken before listMutex_, and dateTimeMutex_
 * comes innermost.
 */
#include "common/recorded_video/playback/playback_synchronizer.h"

#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/recorded_video/playback/device_synchronization.h"
#include "common/recorded_video/playback/synchronizer_clock.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace vms_common::kova_core_client {

namespace {

constexpr double playbackSameTime = 5.787037037037037e-9;  // 0.5 ms in days
constexpr double playbackMinute = 0.0006944444444444444;
constexpr double playbackTenMinutes = 0.006944444444444444;
constexpr double playbackDayMs = 86400000.0;
constexpr int32_t playbackKindSingle = 3;
constexpr std::chrono::milliseconds playbackFactoryWait(100);

// Times are day counts in a double, so two calculations of the same instant can differ in the last
// bits. A plain comparison would miss such matches and send the walk in singleImage() one frame
// too far.
bool playbackSame(const kova::TDateTime& a, const kova::TDateTime& b)
{
    return std::fabs(a.value() - b.value()) < playbackSameTime;
}

// Decides which path a picture takes: types 3 to 16 are handled as streams whose frames need the
// intra frame of their group first, the other types as pictures that are complete in themselves.
bool playbackPredictive(int frameType)
{
    return frameType >= 3 && frameType <= 16;
}

// The audit lines' date-time: local time, no milliseconds.
std::string playbackAuditTime(const kova::TDateTime& dateTime)
{
    return dateTime.utcToLocal().format("");
}

// Gives the factory up to 100 ms to get an item free for the answer about to be requested. After a
// timeout the request goes out all the same. The callers hold the list lock, so the bound also
// limits how long commands are blocked.
void playbackWaitForItem(DeviceSynchronization& entry)
{
    if (TProcessFactoryViewer* factory = entry.processFactory()) {
        factory->waitUntilAvailable(kova_core::TProcessFactory::Clock::now() + playbackFactoryWait);
    }
}

void playbackWaitForBusyAtMost(DeviceSynchronization& entry, int32_t count)
{
    if (TProcessFactoryViewer* factory = entry.processFactory()) {
        factory->waitUntilBusyAtMost(count, kova_core::TProcessFactory::Clock::now() + playbackFactoryWait);
    }
}

// Takes the item out of its chain without dropping it: run() later continues behind the synchroniser.
void playbackPark(ViewerItem& item)
{
    item.result = 2;
    item.position += 1;
    item.currentStrand.reset();
}

void playbackStoreTimes(DeviceSynchronization& entry, const TProcessItemViewer& picture)
{
    entry.currentFrameTime = picture.frameTime();
    entry.previousFrameTime = picture.previousFrameTime();
    entry.nextFrameTime = picture.nextFrameTime();
    entry.headerTimeStamp = kova::TDateTime(picture.frameStream()->timestamp());
}

}  // namespace

TPlaybackSynchronizer::TPlaybackSynchronizer(std::shared_ptr<core::StrandExecutionContext> strand,
                                             std::shared_ptr<SynchronizerClock> clock)
    : ViewerTask(strand), clock_(clock ? std::move(clock) : makeStrandClock(strand))
{
}

TPlaybackSynchronizer::~TPlaybackSynchronizer()
{
    // Entries report a last change while they are destroyed. Their callbacks are cut first, so
    // none of them reaches recomputePlaying() while the list is being emptied.
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        entry->onActiveChanged = nullptr;
    }
    entries_.clear();
}

// ---- Entries

void TPlaybackSynchronizer::addDeviceSync(TDeviceViewer* viewer, IServerRequestService& requestService)
{
    if (viewer == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        if (entry->viewerNumber == viewer->viewerNumber()) {
            return;
        }
    }
    TProcessFactoryViewer* factory = viewer->engine() ? &viewer->engine()->processFactory() : nullptr;
    auto entry = std::make_unique<DeviceSynchronization>(factory, &requestService);
    entry->serverId = viewer->serverId;
    entry->deviceId = viewer->deviceId();
    entry->streamType = viewer->playbackStreamType();
    entry->playbackGroup = viewer->playbackGroup();
    entry->viewerNumber = viewer->viewerNumber();
    entry->onActiveChanged = [this] { recomputePlaying(); };
    if (playing_.load()) {
        entry->setActive(true);
    }
    entries_.push_back(std::move(entry));
}

void TPlaybackSynchronizer::removeDeviceSync(int32_t viewerNumber)
{
    std::vector<std::unique_ptr<DeviceSynchronization>> removed;
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->viewerNumber == viewerNumber) {
            if (leading_ == it->get()) {
                leading_ = nullptr;
            }
            removed.push_back(std::move(*it));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // Destroyed outside the list: their last reset recomputes playing over the entries that stay.
    removed.clear();
}

void TPlaybackSynchronizer::clearDeviceSyncs()
{
    logger::Logger::instance().debug("Clearing DeviceSynchronizationList");
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        entry->onActiveChanged = nullptr;
    }
    entries_.clear();
    leading_ = nullptr;
    recomputePlaying();
}

size_t TPlaybackSynchronizer::deviceSyncCount()
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    return entries_.size();
}

// playing_ is derived from the entries: true while at least one is active. exchange() yields the
// old value, so the handler runs on a change only. It runs with the list lock held; the lock is
// recursive, so the handler may call back on the same thread, but waiting there for another thread
// that needs the lock would deadlock.
void TPlaybackSynchronizer::recomputePlaying()
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    const bool now = std::any_of(entries_.begin(), entries_.end(),
                                 [](const std::unique_ptr<DeviceSynchronization>& e) { return e->isActive(); });
    if (playing_.exchange(now) != now && playingChanged) {
        playingChanged(now);
    }
}

// ---- Continuous playback

void TPlaybackSynchronizer::startPlayback()
{
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        if (speed_ == 0) {
            // Neither direction: the same picture would be asked for again and again.
            logger::Logger::instance().debug("StartPlayback at speed 0: nothing to play");
            return;
        }
        // Null times tell pace() that this run has no picture to measure from yet, so its first
        // picture goes out without delay.
        lastReleaseTime_ = kova::TDateTime();
        lastPacedFrameTime_ = kova::TDateTime();
        kova::TDateTime start;
        {
            std::lock_guard<std::mutex> timeLock(dateTimeMutex_);
            if (playbackDateTime_.value() == 0.0) {
                playbackDateTime_ = clock_->nowUtc() - playbackTenMinutes;
            }
            start = playbackDateTime_;
        }
        logger::Logger::instance().userf("%s;StartPlayback;Operator;Live;DateTime=%s", userName_.c_str(),
                                         playbackAuditTime(start).c_str());
        const int32_t direction =
            speed_ > 0 ? DeviceSynchronization::directionForward : DeviceSynchronization::directionBackward;
        for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
            if (entry->streamType == stillStreamType) {
                continue;
            }
            entry->reset();
            entry->setActive(true);
            entry->requestImageFrom(requestCounter_, start, direction);
        }
    }
    // This function's own list lock is released by now, but when setSpeed() restarts playback its
    // outer lock is still held during the call.
    if (playingChanged) {
        playingChanged(true);
    }
}

void TPlaybackSynchronizer::stopPlayback()
{
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        bool anyActive = false;
        for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
            if (!entry->isActive()) {
                continue;
            }
            anyActive = true;
            // With no number on record, answers still under way match no entry and are dropped
            // instead of being shown after the stop.
            entry->lastRequestNumber = -1;
            entry->setActive(false);
            entry->reset();
        }
        if (anyActive) {
            logger::Logger::instance().userf("%s;StopPlayback;Operator;Live;", userName_.c_str());
        }
    }
    if (playingChanged) {
        playingChanged(false);
    }
}

void TPlaybackSynchronizer::setSpeed(int32_t speed)
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    if (playing_.load() && speed == 0) {
        stopPlayback();
        speed_ = 0;
        return;
    }
    // A change of direction needs a new run, since the requests and held pictures belong to the
    // old one. The product is negative only for opposite signs: from 3 to -2 it is -6 and playback
    // restarts, from 2 to 4 it is 8 and the new speed is merely stored. It is formed in 64 bits
    // because it can exceed 32. The speed is set before startPlayback(), which takes its direction
    // from it.
    if (playing_.load() && static_cast<int64_t>(speed) * speed_ < 0) {
        stopPlayback();
        speed_ = speed;
        startPlayback();
        return;
    }
    speed_ = speed;
}

int32_t TPlaybackSynchronizer::speed()
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    return speed_;
}

// ---- Seeks and steps

void TPlaybackSynchronizer::setPlaybackDateTime(const kova::TDateTime& dateTime, const std::string& text, int32_t mode)
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    approachMode_ = mode == 4 ? 2 : mode;
    logger::Logger::instance().userf("%s;SetPlaybackDateTime;Operator;Live;DateTime=%s", userName_.c_str(),
                                     playbackAuditTime(dateTime).c_str());
    setPlaybackDateTimeValue(dateTime);
    bool sent = false;
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        if (entry->streamType == stillStreamType) {
            continue;
        }
        entry->reset();
        entry->targetDateTime = dateTime;
        entry->requestImageWithLocation(requestCounter_, text, dateTime, approachMode_);
        sent = true;
    }
    if (sent) {
        logger::Logger::instance().userf("%s;SetPlaybackDateTime;Operator;Live;DateTime=%s executed", userName_.c_str(),
                                         playbackAuditTime(dateTime).c_str());
    }
}

void TPlaybackSynchronizer::showImagesAt(const kova::TDateTime& dateTime, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    setPlaybackDateTimeValue(dateTime);
    if (dateTimeChanged) {
        dateTimeChanged(dateTime);
    }
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        entry->reset();
        entry->targetDateTime = dateTime;
        entry->requestImageAt(requestCounter_, text, dateTime, playbackKindSingle);
    }
}

// Picks the camera whose next frame comes first, so that repeated steps visit the frames of all
// cameras in time order. With next frames at 10:00:00.040 and 10:00:00.020 the second camera is
// picked. A null time means no known next frame and is passed over; if that holds for all, the
// result is nullptr.
DeviceSynchronization* TPlaybackSynchronizer::earliestNext()
{
    DeviceSynchronization* picked = nullptr;
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        if (entry->nextFrameTime.value() != 0.0 &&
            (picked == nullptr || entry->nextFrameTime.value() < picked->nextFrameTime.value())) {
            picked = entry.get();
        }
    }
    return picked;
}

DeviceSynchronization* TPlaybackSynchronizer::latestPrevious()
{
    DeviceSynchronization* picked = nullptr;
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        if (entry->previousFrameTime.value() != 0.0 &&
            (picked == nullptr || entry->previousFrameTime.value() > picked->previousFrameTime.value())) {
            picked = entry.get();
        }
    }
    return picked;
}

void TPlaybackSynchronizer::playFrameForward()
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    approachMode_ = 3;
    DeviceSynchronization* entry = earliestNext();
    if (entry == nullptr) {
        return;
    }
    const kova::TDateTime next = entry->nextFrameTime;
    entry->targetDateTime = next;
    entry->requestImageFrom(requestCounter_, entry->currentFrameTime, DeviceSynchronization::directionForward);
    logger::Logger::instance().userf("%s;PlayFrameForward;Operator;Live", userName_.c_str());
    if (dateTimeChanged) {
        setPlaybackDateTimeValue(next);
        dateTimeChanged(next);
    }
}

void TPlaybackSynchronizer::playFrameBackward()
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    approachMode_ = 2;
    DeviceSynchronization* entry = latestPrevious();
    if (entry == nullptr) {
        return;
    }
    const kova::TDateTime previous = entry->previousFrameTime;
    entry->reset();
    entry->targetDateTime = previous;
    entry->requestImageAt(requestCounter_, std::string(), previous, DeviceSynchronization::kindPrevious);
    // The position becomes the newest picture on screen, not simply the frame just asked for. If
    // this camera goes back to 10:00:04.000 while another still shows 10:00:04.500, the position
    // is 10:00:04.500.
    kova::TDateTime newest = previous;
    for (const std::unique_ptr<DeviceSynchronization>& other : entries_) {
        if (other.get() != entry && other->currentFrameTime.value() != 0.0 &&
            other->currentFrameTime.value() > newest.value()) {
            newest = other->currentFrameTime;
        }
    }
    setPlaybackDateTimeValue(newest);
    logger::Logger::instance().userf("%s;PlayFrameBackward;Operator;Live", userName_.c_str());
    if (dateTimeChanged) {
        dateTimeChanged(newest);
    }
}

void TPlaybackSynchronizer::playStepForward()
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    DeviceSynchronization* entry = earliestNext();
    if (entry == nullptr) {
        return;
    }
    // A step is one minute, unless the next frame is further away than that: then it goes straight
    // to that frame, so a gap in the recording takes one step. From 10:00:00 with the next frame
    // at 10:05:00 the target is 10:05:00; with the next at 10:00:00.040 it is the position plus
    // one minute.
    const kova::TDateTime target = entry->nextFrameTime.value() - entry->currentFrameTime.value() > playbackMinute
                                       ? entry->nextFrameTime
                                       : playbackDateTime() + playbackMinute;
    setPlaybackDateTime(target, std::string(), 2);
    if (dateTimeChanged) {
        dateTimeChanged(target);
    }
}

void TPlaybackSynchronizer::playStepBackward()
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    DeviceSynchronization* entry = latestPrevious();
    if (entry == nullptr) {
        return;
    }
    const kova::TDateTime target = entry->currentFrameTime.value() - entry->previousFrameTime.value() > playbackMinute
                                       ? entry->previousFrameTime
                                       : playbackDateTime() - playbackMinute;
    setPlaybackDateTime(target, std::string(), 2);
    if (dateTimeChanged) {
        dateTimeChanged(target);
    }
}

void TPlaybackSynchronizer::refreshPlaybackDateTime()
{
    // Before a first position (a layout shown or left before anything was played or sought) there is no
    // picture to load again: no request at the null date, and no audit line naming it as a date.
    const kova::TDateTime position = playbackDateTime();
    if (position.value() == 0) {
        return;
    }
    setPlaybackDateTime(position, std::string(), 2);
}

kova::TDateTime TPlaybackSynchronizer::frameTimeOf(uint64_t serverId, int32_t deviceId, int32_t streamType)
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        if (entry->serverId == serverId && entry->deviceId == deviceId && entry->streamType == streamType) {
            return entry->currentFrameTime;
        }
    }
    return kova::TDateTime();
}

// The position has its own mutex, so reading it does not wait for the list lock, which can be held
// through the factory waits and the handlers.
kova::TDateTime TPlaybackSynchronizer::playbackDateTime()
{
    std::lock_guard<std::mutex> lock(dateTimeMutex_);
    return playbackDateTime_;
}

void TPlaybackSynchronizer::setPlaybackDateTimeValue(const kova::TDateTime& dateTime)
{
    std::lock_guard<std::mutex> lock(dateTimeMutex_);
    playbackDateTime_ = dateTime;
}

void TPlaybackSynchronizer::setEndDateTime(const kova::TDateTime& dateTime)
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        entry->endDateTime = dateTime;
    }
}

void TPlaybackSynchronizer::setUserName(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    userName_ = name;
}

// ---- Pictures (the strand)

bool TPlaybackSynchronizer::takesFrameHere(const ViewerItem& item)
{
    if (!strand_) {
        return true;
    }
    // Only trying the lock keeps the caller from blocking behind a command; if the list is busy,
    // the frame is left to the strand.
    std::unique_lock<std::recursive_mutex> lock(listMutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    const int64_t number = item.resource->requestNumber();
    DeviceSynchronization* answered = nullptr;
    size_t active = 0;
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        active += entry->isActive() ? 1 : 0;
        if (entry->lastRequestNumber == number) {
            answered = entry.get();
        }
    }
    // Only the answer to the current request of a lone active camera qualifies. Several active
    // cameras need their pictures ordered against each other, and with an exhausted factory
    // continuousImage() would wait for a free item on the caller's thread.
    if (answered == nullptr || !answered->isActive() || active > 1) {
        return false;
    }
    TProcessFactoryViewer* factory = answered->processFactory();
    return factory == nullptr || !factory->isExhausted();
}

void TPlaybackSynchronizer::process(const std::shared_ptr<ViewerItem>& item)
{
    // Held for the whole picture, including the run() of a released one, so pictures are handled
    // one at a time. Code that holds the list lock must not take this mutex, as the order here is
    // the reverse.
    std::lock_guard<std::recursive_mutex> lock(processMutex_);
    if (releasePending_ || !waiting_.empty()) {
        if (isStale(*item->resource)) {
            // The answer of a superseded request is dropped whenever it comes: it must not hold its viewer's
            // item while releases are delayed, or a burst of commands empties the pool and later answers (the
            // current one too) find no item at all.
            item->result = -1;
            return;
        }
        // A delayed release is due first: this picture waits its turn.
        playbackPark(*item);
        waiting_.push_back(item);
        return;
    }
    handleImage(item, true);
}

void TPlaybackSynchronizer::handleWaiting()
{
    // Stops as soon as a picture sets a new delay; the rest stay queued in order of arrival until
    // finishDelayedRelease() calls this again.
    while (!releasePending_ && !waiting_.empty()) {
        std::shared_ptr<ViewerItem> next = std::move(waiting_.front());
        waiting_.pop_front();
        handleImage(next, false);
    }
}

bool TPlaybackSynchronizer::wantsAnswer(int64_t requestNumber)
{
    if (requestNumber == -1) {
        return true;
    }
    // A request is sent under the list lock, its number set first: holding the lock, a number no entry
    // has is no camera's any more, and never will be again.
    std::unique_lock<std::recursive_mutex> lock(listMutex_, std::try_to_lock);
    // A needless yes costs little, since process() and handleImage() check the number again,
    // whereas a wrong no would lose a picture that is still needed.
    if (!lock.owns_lock()) {
        return true;
    }
    return std::any_of(entries_.begin(), entries_.end(), [&](const std::unique_ptr<DeviceSynchronization>& entry) {
        return entry->lastRequestNumber == requestNumber;
    });
}

bool TPlaybackSynchronizer::isStale(const TProcessItemViewer& picture)
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    if (picture.requestNumber() == -1) {
        return false;
    }
    return std::none_of(entries_.begin(), entries_.end(), [&](const std::unique_ptr<DeviceSynchronization>& entry) {
        return entry->lastRequestNumber == picture.requestNumber();
    });
}

void TPlaybackSynchronizer::handleImage(const std::shared_ptr<ViewerItem>& item, bool inChain)
{
    releaseDelayMs_ = 0;
    TProcessItemViewer& picture = *item->resource;
    const graphics::TVideoDataStream& frame = *picture.frameStream();
    const bool empty = frame.size() == 0;
    // Key frames of predicted streams keep their keepWhenFull setting, because the frames after
    // them cannot be decoded without them; other pictures with content lose it.
    if (!empty && !(playbackPredictive(frame.frameType()) && frame.isKeyFrame())) {
        item->keepWhenFull = 0;
    }
    Outcome outcome = Outcome::Pass;
    std::shared_ptr<ViewerItem> released;
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        leading_ = nullptr;
        for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
            if (entry->lastRequestNumber == picture.requestNumber()) {
                leading_ = entry.get();
                break;
            }
        }
        // A picture numbered -1 answers no request of an entry and passes unchanged. Any other
        // number without an entry belongs to a superseded request, so that picture is dropped.
        if (leading_ == nullptr) {
            if (picture.requestNumber() != -1) {
                outcome = Outcome::Drop;
            }
        } else if (leading_->isActive()) {
            released = continuousImage(item, outcome);
        } else {
            singleImage(item, outcome);
        }
    }
    if (!inChain && outcome == Outcome::Pass) {
        // A waiting picture is already out of its chain: passing means continuing it below.
        released = released ? released : item;
    }
    // Whole milliseconds; 10 µs of slack keep 40 ms between two day counts (exact to about 1 µs) from
    // truncating to 39.
    const auto delay = static_cast<int64_t>(releaseDelayMs_ + 0.01);
    // The delay holds back the release, not the thread. A picture in its chain that is due itself
    // is parked as pendingCurrent_ and taken out of released, or it would run twice. A dropped one
    // ends here while another camera's picture may still be due, and a parked one stays held by
    // its entry.
    if (delay > 0) {
        if (inChain && outcome == Outcome::Pass) {
            playbackPark(*item);
            pendingCurrent_ = item;
            if (released == item) {
                released.reset();
            }
        } else if (inChain && outcome == Outcome::Drop) {
            item->result = -1;
        } else if (inChain) {
            playbackPark(*item);
        }
        pendingReleased_ = released;
        releasePending_ = true;
        // The timer holds a weak pointer, so a pending release does not keep the synchroniser
        // alive and does nothing once it is gone. The object has to be owned by a shared_ptr:
        // otherwise weak_from_this() is empty and the release would stay pending.
        std::weak_ptr<TPlaybackSynchronizer> weak = weak_from_this();
        clock_->runAfter(std::chrono::milliseconds(delay), [weak] {
            if (std::shared_ptr<TPlaybackSynchronizer> self = weak.lock()) {
                self->finishDelayedRelease();
            }
        });
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        lastReleaseTime_ = clock_->nowUtc();
    }
    if (inChain) {
        if (outcome == Outcome::Drop) {
            item->result = -1;
        } else if (outcome == Outcome::Park) {
            playbackPark(*item);
        }
    }
    // A picture released within its own chain goes on when process() returns, so running it here
    // too would send it through twice. run() is for another camera's held picture or one from the
    // queue, and it is called outside the list lock so that the later stages do not block
    // commands.
    if (released && (released != item || !inChain)) {
        released->run();
    }
}

void TPlaybackSynchronizer::finishDelayedRelease()
{
    std::lock_guard<std::recursive_mutex> processLock(processMutex_);
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        lastReleaseTime_ = clock_->nowUtc();
    }
    // The pending state is emptied and the flag lowered before run(), so that a picture coming in
    // during it finds no release pending. The queue is handled last because its pictures arrived
    // after these.
    std::shared_ptr<ViewerItem> current = std::move(pendingCurrent_);
    std::shared_ptr<ViewerItem> released = std::move(pendingReleased_);
    releasePending_ = false;
    if (current) {
        current->run();
    }
    if (released) {
        released->run();
    }
    handleWaiting();
}

std::shared_ptr<ViewerItem> TPlaybackSynchronizer::continuousImage(const std::shared_ptr<ViewerItem>& item,
                                                                   Outcome& outcome)
{
    TProcessItemViewer& picture = *item->resource;
    const graphics::TVideoDataStream& frame = *picture.frameStream();
    if (speed_ < 0 && frame.size() != 0 && playbackPredictive(frame.frameType()) && !frame.isKeyFrame()) {
        // Backward, a predicted picture cannot be decoded: the frames it depends on come after it here. It is
        // not shown; its group's intra frame is asked for instead.
        outcome = Outcome::Drop;
        requestIntraBefore(*leading_, picture);
        return {};
    }
    if (frame.size() != 0) {
        leading_->heldImage = item;
    } else {
        emptyImage(*leading_, picture);
        outcome = Outcome::Drop;
    }
    // The camera whose picture goes next: none while an active camera has nothing to show yet.
    DeviceSynchronization* next = nullptr;
    // Nothing is released until every active camera holds a picture, since one that is still
    // loading could turn out to have the frame that is due first.
    bool waitForOthers = false;
    double best = 0.0;
    for (const std::unique_ptr<DeviceSynchronization>& entry : entries_) {
        if (!entry->isActive()) {
            continue;
        }
        if (!entry->heldImage || entry->deviceId == 0) {
            waitForOthers = true;
            break;
        }
        const double heldTime = entry->heldImage->resource->frameTime().value();
        // Forward, the earliest held picture goes first: with 10:00:00.040 and 10:00:00.020 held,
        // the second is released and the first stays held until that camera's next answer is in.
        // Backward, a camera is weighed first by the picture it shows now: of two showing 10:00:05
        // and 10:00:03, the one at 10:00:05 moves back.
        if (speed_ > 0) {
            if (next == nullptr || heldTime < best) {
                next = entry.get();
                best = heldTime;
            }
        } else if (entry->currentFrameTime.value() != 0.0 && entry->currentFrameTime.value() > best) {
            next = entry.get();
            best = entry->currentFrameTime.value();
        } else if (heldTime > best) {
            next = entry.get();
            best = heldTime;
        }
    }
    leading_ = waitForOthers ? nullptr : next;
    std::shared_ptr<ViewerItem> released = leading_ != nullptr ? leading_->heldImage : nullptr;
    if (released != item && outcome == Outcome::Pass) {
        outcome = Outcome::Park;
    }
    if (leading_ == nullptr) {
        return {};
    }
    DeviceSynchronization& entry = *leading_;
    // Emptying the slot makes the others wait for this camera's next answer; left filled, the same
    // picture could be picked again.
    entry.heldImage.reset();
    const TProcessItemViewer& shown = *released->resource;
    playbackStoreTimes(entry, shown);
    kova::TDateTime newest;
    for (const std::unique_ptr<DeviceSynchronization>& other : entries_) {
        if (other->isActive() && other->currentFrameTime.value() != 0.0 &&
            other->currentFrameTime.value() > newest.value()) {
            newest = other->currentFrameTime;
        }
    }
    setPlaybackDateTimeValue(newest);
    if (dateTimeChanged) {
        dateTimeChanged(newest);
    }
    // The next picture is requested before pace() sets the delay, so its loading time runs
    // alongside the wait instead of adding to it.
    playbackWaitForItem(entry);
    requestNext(entry, released);
    // Speeds 7 to 9 work by skipping, which requestNext() does not do for predicted streams, so
    // they come down to the limit: 9 becomes 6 and -8 becomes -6.
    if (playbackPredictive(shown.frameStream()->frameType())) {
        speed_ = std::clamp(speed_, -6, 6);
    }
    pace(released);
    return released;
}

void TPlaybackSynchronizer::requestNext(DeviceSynchronization& entry, const std::shared_ptr<ViewerItem>& released)
{
    const TProcessItemViewer& picture = *released->resource;
    const bool forward = speed_ > 0;
    const int32_t direction =
        forward ? DeviceSynchronization::directionForward : DeviceSynchronization::directionBackward;
    if (!playbackPredictive(picture.frameStream()->frameType())) {
        kova::TDateTime base = picture.frameTime();
        // In days: speeds 7, 8 and 9 skip 0.2, 0.5 and 1 second of recording per picture. After a
        // picture at 10:00:00.000, speed 8 asks from 10:00:00.500 and speed -8 from 09:59:59.500.
        static constexpr double skips[] = {2.3148148148148148e-6, 5.787037037037037e-6, 1.1574074074074073e-5};
        const int32_t magnitude = std::abs(speed_);
        if (magnitude >= 7 && magnitude <= 9) {
            const double skip = skips[magnitude - 7];
            base = forward ? base + skip : base - skip;
        }
        entry.requestImageFrom(requestCounter_, base, direction);
        return;
    }
    // Backward the next picture is the group before: the released one is its group's intra frame (predicted
    // frames are not shown backward), so the step starts at the frame before it. From the intra frame's own
    // time, the header's, the same intra frame would come back for ever.
    const kova::TDateTime base = !forward ? picture.previousFrameTime() : picture.frameTime();
    if (!forward) {
        entry.requestImageAt(requestCounter_, std::string(), base, DeviceSynchronization::kindPrevious);
    } else if (base.value() == 0.0) {
        entry.requestImageAt(requestCounter_, std::string(), clock_->nowUtc() + 1.0, DeviceSynchronization::kindNext);
    } else {
        entry.requestImageFrom(requestCounter_, base, DeviceSynchronization::directionForward);
    }
}

void TPlaybackSynchronizer::requestIntraBefore(DeviceSynchronization& entry, const TProcessItemViewer& picture)
{
    // The header names the group's intra frame; a header that does not lie before the picture cannot, and the
    // walk goes on from the frame before it.
    const kova::TDateTime stamp(picture.frameStream()->timestamp());
    // A picture at 10:00:01.000 whose header says 10:00:00.000 leads to a request at 10:00:00.000.
    // With a header that is null, later, or within half a millisecond of the picture, the request
    // uses the previous frame's time, as the header's would not lead back.
    const kova::TDateTime at =
        stamp.value() != 0.0 && stamp.value() < picture.frameTime().value() && !playbackSame(stamp, picture.frameTime())
            ? stamp
            : picture.previousFrameTime();
    playbackWaitForItem(entry);
    entry.requestImageAt(requestCounter_, std::string(), at, DeviceSynchronization::kindPrevious);
}

void TPlaybackSynchronizer::emptyImage(DeviceSynchronization& entry, const TProcessItemViewer& picture)
{
    logger::Logger::instance().debugf("Empty image received for device %d", entry.deviceId);
    bool clearTimes = !entry.isActive();
    if (entry.isActive()) {
        const bool repeatSingle = entry.lastRequestKind() == playbackKindSingle;
        // Forward, an active camera asks on from the same date if its last request was for a
        // single picture, or was a next request and the answer names a later frame: asked at
        // 10:00:00 and told of a next frame at 10:05:00, it tries again. In the other cases the
        // entry is reset and its times are cleared, which leaves it out of the frame and step
        // commands.
        const bool repeatNext = entry.lastRequestKind() == DeviceSynchronization::kindNext &&
                                entry.lastRequestedDateTime.value() < picture.nextFrameTime().value();
        if (speed_ > 0 && (repeatSingle || repeatNext)) {
            entry.requestImageFrom(requestCounter_, entry.lastRequestedDateTime,
                                   DeviceSynchronization::directionForward);
        } else {
            entry.reset();
            clearTimes = true;
        }
    }
    if (clearTimes) {
        entry.currentFrameTime = kova::TDateTime();
        entry.previousFrameTime = kova::TDateTime();
        entry.nextFrameTime = kova::TDateTime();
        entry.headerTimeStamp = kova::TDateTime();
    }
}

void TPlaybackSynchronizer::singleImage(const std::shared_ptr<ViewerItem>& item, Outcome& outcome)
{
    DeviceSynchronization& entry = *leading_;
    TProcessItemViewer& picture = *item->resource;
    const graphics::TVideoDataStream& frame = *picture.frameStream();
    if (frame.size() == 0) {
        emptyImage(entry, picture);
        outcome = Outcome::Drop;
        return;
    }
    if (!playbackPredictive(frame.frameType())) {
        playbackStoreTimes(entry, picture);
        return;
    }
    const kova::TDateTime frameTime = picture.frameTime();
    const kova::TDateTime next = picture.nextFrameTime();
    kova::TDateTime wanted;
    bool wantedSet = false;
    if (frame.isKeyFrame()) {
        // If the next frame lies at the date just asked for, going on to it would repeat that
        // request, so this key frame is taken as the result.
        if (!playbackSame(next, entry.lastRequestedDateTime)) {
            const int32_t result = approach(entry.targetDateTime, frameTime, next);
            if (result == 0) {
                entry.keyFrameSeen = true;
                picture.setFlushFlag(true);
            } else if (result == 1) {
                wanted = next;
                wantedSet = true;
                entry.keyFrameSeen = true;
            } else {
                // The frame before a key frame belongs to the previous group, so both flags are
                // cleared: that group's own intra frame has to be fetched before anything in it
                // can be decoded.
                wanted = picture.previousFrameTime();
                wantedSet = true;
                entry.keyFrameSeen = false;
                entry.intraRequested = false;
            }
        } else {
            entry.keyFrameSeen = true;
            picture.setFlushFlag(true);
        }
    } else if (!entry.keyFrameSeen && !entry.intraRequested) {
        // A predicted frame is useless without its intra frame: ask for that first.
        wanted = kova::TDateTime(frame.timestamp());
        // Take a key frame at 10:00:00.000, frames every 40 ms, mode 2 and a target of .080. A
        // first answer at .080 is dropped and .000 requested; .000 and .040 then pass undisplayed,
        // each asking for its next frame, until .080 comes again and is shown.
        wantedSet = true;
        entry.intraRequested = true;
    } else if (!playbackSame(next, entry.lastRequestedDateTime)) {
        if (approach(entry.targetDateTime, frameTime, next) != 0) {
            wanted = next;
            wantedSet = true;
        } else {
            picture.setFlushFlag(true);
        }
    } else {
        picture.setFlushFlag(true);
    }
    // A null date means there is no neighbour to go to, so the walk ends and the picture at hand
    // is kept even if it misses the target.
    if (wantedSet && wanted.value() != 0.0) {
        playbackWaitForBusyAtMost(entry, 3);
        entry.requestImageAt(requestCounter_, std::string(), wanted, playbackKindSingle);
        if (entry.keyFrameSeen) {
            // Decoded as a reference for the frames after it, never shown.
            picture.setDisplayFlag(0);
        } else {
            outcome = Outcome::Drop;
        }
        return;
    }
    // Reached only by a picture that ends the walk, so the frame and step commands start from it
    // and not from a reference frame on the way.
    playbackStoreTimes(entry, picture);
}

// Tells the walk where to go from a frame: 1 to the next, 0 to take it, -1 back. With frames at
// .000, .040 and .080 and a target of .050, modes 0 and 2 end at .040, modes 1 and 3 at .080. With
// a target of .040, mode 0 ends at .000, mode 1 at .080, modes 2 and 3 at .040. So 0 and 1 exclude
// the date itself, while 2 and 3 accept it.
int32_t TPlaybackSynchronizer::approach(const kova::TDateTime& target, const kova::TDateTime& frameTime,
                                        const kova::TDateTime& nextFrameTime) const
{
    const bool equal = playbackSame(frameTime, target);
    const bool before = !equal && frameTime.value() < target.value();
    const bool nextEqual = playbackSame(nextFrameTime, target);
    const bool targetAfterNext = target.value() > nextFrameTime.value();
    switch (approachMode_) {
    case 0:
        if (before) {
            return nextEqual ? 0 : (targetAfterNext ? 1 : 0);
        }
        return -1;
    case 1:
        return equal || before ? 1 : 0;
    case 2:
        if (equal || before) {
            return nextEqual || targetAfterNext ? 1 : 0;
        }
        return -1;
    case 3:
        return before ? 1 : 0;
    case 4:
        return 0;
    default:
        return 1;
    }
}

void TPlaybackSynchronizer::pace(const std::shared_ptr<ViewerItem>& item)
{
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    const kova::TDateTime frameTime = item->resource->frameTime();
    const int32_t magnitude = std::abs(speed_);
    // Nothing to pace against before the first picture of a run: a stale answer handled since the start
    // would otherwise make the first picture wait the whole second.
    if (magnitude >= 1 && magnitude <= 5 && lastReleaseTime_.value() != 0.0 && lastPacedFrameTime_.value() != 0.0) {
        // Divisors for speeds 1 to 5, from half to eight times the recorded pace; faster speeds
        // are not delayed. For frames 40 ms apart, speed 1 allows 80 ms, speed 2 40 ms and speed 3
        // 20 ms. If 15 ms have passed since the last release at speed 2, a delay of 25 ms remains.
        static constexpr double factors[] = {0.5, 1.0, 2.0, 4.0, 8.0};
        const double recorded = std::fabs(frameTime.value() - lastPacedFrameTime_.value()) / factors[magnitude - 1];
        const double elapsed = clock_->nowUtc().value() - lastReleaseTime_.value();
        if (recorded > elapsed) {
            double delay = (recorded - elapsed) * playbackDayMs;
            // So long a wait comes from a gap in the recording. Speeds 1 and 2 pause for one
            // second, the others go on at once: a ten minute gap costs 1 s at speed 2 and nothing
            // at speed 3.
            if (delay > 1000.0) {
                delay = magnitude <= 2 ? 1000.0 : 0.0;
            }
            releaseDelayMs_ = std::max(delay, 0.0);
        }
    }
    // Stored even when no delay was worked out, so that a change from speed 6 to 2 measures from
    // the picture released last.
    lastPacedFrameTime_ = frameTime;
}

}  // namespace vms_common::kova_core_client
