/*
 * Keeps one playback state (position, speed, audio, playing) and spreads it over the playback
 * forms, the timeline panels, the synchroniser and an optional remote. Operator input arrives
 * through callbacks installed when a form or timeline is added, and the operations pass the change
 * on to the other parties. In the other direction the synchroniser reports from its own threads:
 * positions wait in a mutex-guarded box until the timer tick hands them to the views, and playing
 * changes are posted to the UI thread. activate has to be called for the tick to run.
 */
#include "client/viewer/controllers/playback_controller.h"

#include "client/viewer/controls/playback_form.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/recorded_video/playback/playback_remote.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace playback_kcc = vms_common::kova_core_client;

namespace {

// The stream types whose picture time answers deviceDateTime, in the order asked: recorded video, the live
// stream kind of a plain viewer, still pictures.
constexpr int32_t kDeviceTimeStreamTypes[] = {1, 0, playback_kcc::TPlaybackSynchronizer::stillStreamType};

template <typename T>
bool playbackListHas(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Sets a flag for the lifetime of the object and restores its earlier value, also when leaving by an exception.
class PlaybackFlagScope {
public:
    // Saving the earlier value makes scopes nest: an inner scope inside an already quiet one
    // restores false, not true.
    PlaybackFlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~PlaybackFlagScope() { flag_ = saved_; }
    PlaybackFlagScope(const PlaybackFlagScope&) = delete;
    PlaybackFlagScope& operator=(const PlaybackFlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

TCtrlPlayback::TCtrlPlayback()
    : clock([] { return kova::TDateTime::nowUtc(); }), position_(std::make_shared<PositionBox>()),
      timer_(std::make_unique<QTimer>()), settings_(std::make_unique<playback_kcc::OperatorRights>("", "", 0)),
      alive_(std::make_shared<char>(0))
{
    // The position starts at the current time, so a form added before any seek gets a real time
    // instead of 0.
    position_->position = kova::TDateTime::nowUtc();
}

TCtrlPlayback::~TCtrlPlayback()
{
    // Released before any member is destroyed, so a posted playing change that runs later finds
    // the token expired and returns without touching this object.
    alive_.reset();
}

int TCtrlPlayback::indexForLayout(const std::string& layoutName)
{
    return layoutName == kVideoTagsLayoutName ? 1 : 0;
}

// ---- Wiring

void TCtrlPlayback::setPlaybackSynchronizer(std::shared_ptr<playback_kcc::TPlaybackSynchronizer> synchronizer)
{
    // A null synchroniser is ignored and the one already set stays in use.
    if (!synchronizer) {
        return;
    }
    synchronizer_ = std::move(synchronizer);
    // Engine threads: the position goes into the shared box only; the tick carries it to the views.
    synchronizer_->dateTimeChanged = [box = position_](const kova::TDateTime& value) {
        // The callback owns a share of the box, so it can still write after this controller is
        // gone. Several positions between two ticks overwrite each other, and the views get just
        // the last one.
        std::lock_guard<std::mutex> lock(box->mutex);
        box->position = value;
        box->pending = true;
    };
    // Any thread, possibly inside the synchroniser's lock: the views are touched later on the UI thread, and
    // only while this controller still exists.
    synchronizer_->playingChanged = [this, alive = std::weak_ptr<char>(alive_)](bool value) {
        auto run = std::make_shared<std::function<void()>>([this, alive, value] {
            if (alive.expired()) {
                return;
            }
            vms_common::logger::guardedCall("TCtrlPlayback playing state", [&] { applyPlaying(value); });
        });
        postObject(kPlaybackPostFunction, run);
    };
}

void TCtrlPlayback::activate()
{
    // Dropping the earlier connection keeps a repeated call from running updateForms twice per
    // tick. The timer belongs to this controller, so the captured pointer is valid for as long as
    // the tick can fire.
    timer_->disconnect();
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(),
                     [this] { vms_common::logger::guardedCall("TCtrlPlayback tick", [this] { updateForms(); }); });
    timer_->start(kUpdateIntervalMs);
    // Turning audio on also sets the speed to 2, through setAudio.
    if (!audio_) {
        setAudio(true);
    }
}

void TCtrlPlayback::setSettings(const playback_kcc::OperatorRights& settings)
{
    // The rights are copied and kept, because a form added later receives them in addFormPlayback.
    settings_ = std::make_unique<playback_kcc::OperatorRights>(settings);
    for (TfoPlayback* form : forms_) {
        applyRights(*form);
    }
}

void TCtrlPlayback::setRemote(std::shared_ptr<playback_kcc::IPlaybackRemote> remote)
{
    remote_ = std::move(remote);
}

void TCtrlPlayback::applyRights(TfoPlayback& form) const
{
    form.setEnabled(settings_->playbackControl);
    form.setExportVisible(settings_->exportControl);
    form.setExportImageVisible(settings_->exportImageControl);
}

void TCtrlPlayback::usableRange(kova::TDateTime& start, kova::TDateTime& end) const
{
    start = recordingsStart_;
    end = recordingsEnd_;
    // 0 counts as unset. A range that is missing, empty or reversed, such as start 45001 with end
    // 45000, becomes a zero-length range at the current time, so the forms are not given a
    // reversed one.
    if (start.value() == 0 || end.value() == 0 || start.value() >= end.value()) {
        start = clock();
        end = start;
    }
}

void TCtrlPlayback::addFormPlayback(TfoPlayback* form)
{
    // Adding the same form again changes nothing, so it is not listed twice and does not get each
    // update twice.
    if (form == nullptr || playbackListHas(forms_, form)) {
        return;
    }
    forms_.push_back(form);
    form->onStartPlayback = [this] { startIfStopped(); };
    form->onStopPlayback = [this] { stopIfPlaying(); };
    form->onPlaybackDateTimeChanged = [this](const kova::TDateTime& value) { setPlaybackDateTime(value, {}); };
    form->onPlaybackSpeedChanged = [this](int speed) { setPlaybackSpeed(speed); };
    form->onNextFrame = [this] { nextFrame(); };
    form->onPreviousFrame = [this] { previousFrame(); };
    form->onNextBlock = [this] { nextBlock(); };
    form->onPreviousBlock = [this] { previousBlock(); };
    // Playback is stopped before the listener runs, so the export begins with the position at
    // rest.
    form->onExportVideo = [this](ExportVideoData* data) {
        stopIfPlaying();
        if (onExportVideo) {
            onExportVideo(data);
        }
    };
    form->onExportImage = [this] {
        stopIfPlaying();
        if (onExportImage) {
            onExportImage();
        }
    };
    form->onBookmark = [this] {
        if (onBookmark) {
            onBookmark();
        }
    };
    form->onExportStartChanged = [this](const kova::TDateTime& value) { setExportStart(value); };
    form->onExportStopChanged = [this](const kova::TDateTime& value) { setExportStop(value); };
    form->onAudioChanged = [this](bool on) { setAudioIfChanged(on); };

    applyRights(*form);
    kova::TDateTime start;
    kova::TDateTime end;
    usableRange(start, end);
    {
        // A position that the form reports while its range is being set passes through
        // setPlaybackDateTime; with the flag down it does not reach onPositionChanged.
        PlaybackFlagScope quiet(notifyPositionListener_, false);
        form->setRecordingsRange(start, end);
    }
    const kova::TDateTime position = playbackDateTime();
    if (position.value() != 0) {
        form->setPlaybackDateTime(position);
    }
    form->setPlaybackSpeed(speed_);
    form->setAudioChecked(audio_);
    form->initialize();
    // Delivers a waiting range or position at once instead of at the next tick.
    updateForms();
}

void TCtrlPlayback::removeFormPlayback(TfoPlayback* form)
{
    const auto found = std::find(forms_.begin(), forms_.end(), form);
    // A form that is not in the list is left as it is, with its callbacks untouched.
    if (found == forms_.end()) {
        return;
    }
    form->onPlaybackDateTimeChanged = nullptr;
    form->onStartPlayback = nullptr;
    form->onStopPlayback = nullptr;
    form->onPlaybackSpeedChanged = nullptr;
    form->onNextFrame = nullptr;
    form->onPreviousFrame = nullptr;
    form->onNextBlock = nullptr;
    form->onPreviousBlock = nullptr;
    form->onAudioChanged = nullptr;
    form->setExportVisible(false);
    forms_.erase(found);
}

void TCtrlPlayback::addTimelinePanel(TfoViewerPanelTimeline* timeline)
{
    if (timeline == nullptr || playbackListHas(timelines_, timeline)) {
        return;
    }
    timeline->onStart = [this] { startIfStopped(); };
    timeline->onStop = [this] { stopIfPlaying(); };
    // A time picked on a timeline goes through selectDateTime, which stops playback and turns
    // audio off; a form's time goes straight to setPlaybackDateTime and does neither.
    timeline->onPlaybackDateTime = [this](const kova::TDateTime& value) { selectDateTime(value); };
    timeline->speedControl().onSpeed = [this](int speed) { setPlaybackSpeed(speed); };
    timeline->exportButtons().onExportVideo = [this](ExportVideoData* data) {
        stopIfPlaying();
        if (onExportVideo) {
            onExportVideo(data);
        }
    };
    timeline->exportButtons().onExportImage = [this] {
        stopIfPlaying();
        if (onExportImage) {
            onExportImage();
        }
    };
    timeline->exportButtons().onBookmark = [this] {
        if (onBookmark) {
            onBookmark();
        }
    };
    timeline->onSelection = [this](double from, double to) { setExportRange(from, to); };
    timeline->onAudio = [this](bool on) { setAudioIfChanged(on); };
    timeline->exportButtons().onCreateVideoTag = [this](ExportVideoData* tag) {
        if (onExportVideoTag) {
            onExportVideoTag(tag);
        }
    };
    timelines_.push_back(timeline);
}

void TCtrlPlayback::removeTimelinePanel(TfoViewerPanelTimeline* timeline)
{
    const auto found = std::find(timelines_.begin(), timelines_.end(), timeline);
    if (found != timelines_.end()) {
        timelines_.erase(found);
    }
}

// ---- Playback operations

void TCtrlPlayback::notifyPositionChanged() const
{
    if (onPositionChanged) {
        onPositionChanged();
    }
}

void TCtrlPlayback::startPlayback()
{
    if (synchronizer_) {
        synchronizer_->startPlayback();
        // The state is read back rather than assumed, so the buttons show stopped if the
        // synchroniser did not start. Without a synchroniser playing_ keeps its value, and the
        // remote is still told to start.
        playing_ = synchronizer_->playing();
    }
    for (TfoPlayback* form : forms_) {
        form->updatePlayButtons(playing_);
    }
    notifyPositionChanged();
    if (remote_) {
        remote_->startPlayback();
    }
}

void TCtrlPlayback::startIfStopped()
{
    // This guard and the one in stopIfPlaying keep repeated input, such as a stream of jog values,
    // from sending the same command to the synchroniser and the remote again.
    if (!playing_) {
        startPlayback();
    }
}

void TCtrlPlayback::stopPlayback()
{
    // Cleared first, so a stopIfPlaying reached from one of the calls below finds playback stopped
    // and does not stop it a second time.
    playing_ = false;
    if (synchronizer_) {
        synchronizer_->stopPlayback();
    }
    for (TfoPlayback* form : forms_) {
        form->updatePlayButtons(false);
    }
    if (remote_) {
        remote_->stopPlayback();
    }
}

void TCtrlPlayback::stopIfPlaying()
{
    if (playing_) {
        stopPlayback();
    }
}

void TCtrlPlayback::setPlaybackDateTime(const kova::TDateTime& value, const std::string& text)
{
    {
        // The lock ends before the synchroniser is called: its dateTimeChanged callback takes the
        // same non-recursive mutex and would deadlock if it ran inside that call. pending is not
        // set, since the views are updated directly below.
        std::lock_guard<std::mutex> lock(position_->mutex);
        position_->position = value;
    }
    if (synchronizer_) {
        synchronizer_->setPlaybackDateTime(value, text, 2);
    }
    for (TfoPlayback* form : forms_) {
        form->setPlaybackDateTime(value);
    }
    for (TfoViewerPanelTimeline* timeline : timelines_) {
        timeline->applyPlaybackDateTime(value);
    }
    if (notifyPositionListener_) {
        notifyPositionChanged();
    }
    if (remote_) {
        remote_->setPlaybackDateTime(kova::TDateTime(value));
    }
}

void TCtrlPlayback::setPlaybackDateTimeWithoutNotify(const kova::TDateTime& value, const std::string& text)
{
    // Silences just the onPositionChanged listener; the synchroniser, the views and the remote
    // still get the new time.
    PlaybackFlagScope quiet(notifyPositionListener_, false);
    setPlaybackDateTime(value, text);
}

void TCtrlPlayback::selectDateTime(const kova::TDateTime& value)
{
    // A timeline that reports the position already in force must not stop playback or turn audio
    // off, so an equal time ends here.
    if (value.value() == playbackDateTime().value()) {
        return;
    }
    stopIfPlaying();
    if (audio_) {
        setAudio(false);
    }
    for (TfoPlayback* form : forms_) {
        form->clearPlayButtons();
    }
    setPlaybackDateTime(value, {});
}

void TCtrlPlayback::gotoDateTime(const kova::TDateTime& value, const std::string& text)
{
    // Only the synchroniser is asked to show the images. The stored position, the views and the
    // remote are not changed here.
    if (synchronizer_) {
        synchronizer_->showImagesAt(value, text);
    }
}

kova::TDateTime TCtrlPlayback::playbackDateTime() const
{
    // Engine threads write the box, so the value is copied out under the lock and no reference to
    // it leaves this method.
    std::lock_guard<std::mutex> lock(position_->mutex);
    return kova::TDateTime(position_->position.value());
}

kova::TDateTime TCtrlPlayback::deviceDateTime(uint64_t serverId, int deviceId) const
{
    if (!synchronizer_) {
        return kova::TDateTime(0.0);
    }
    for (const int32_t streamType : kDeviceTimeStreamTypes) {
        // The first time that is not 0 wins: if type 1 gives 0 and type 0 gives 45000.5, the
        // result is 45000.5 and still pictures are not asked. A result of 0 means that no type has
        // a picture time.
        const kova::TDateTime time = synchronizer_->frameTimeOf(serverId, deviceId, streamType);
        if (time.value() != 0) {
            return time;
        }
    }
    return kova::TDateTime(0.0);
}

void TCtrlPlayback::refreshIfStopped()
{
    if (!synchronizer_ || playing_) {
        return;
    }
    // Cameras shown before anything was sought show the pictures of the controller's position, where its
    // timelines stand, rather than none; with no camera there is nothing to load.
    if (synchronizer_->playbackDateTime().value() == 0) {
        if (synchronizer_->deviceSyncCount() > 0) {
            synchronizer_->setPlaybackDateTime(playbackDateTime(), std::string(), 2);
        }
        return;
    }
    synchronizer_->refreshPlaybackDateTime();
}

// The step itself does not compute a position: the synchroniser reports the new one through the
// box, and the next tick shows it. The listener is called even without a synchroniser. The other
// three step methods work the same way.
void TCtrlPlayback::nextFrame()
{
    if (synchronizer_) {
        synchronizer_->playFrameForward();
    }
    if (remote_) {
        remote_->playFrameForward();
    }
    notifyPositionChanged();
}

void TCtrlPlayback::previousFrame()
{
    if (synchronizer_) {
        synchronizer_->playFrameBackward();
    }
    if (remote_) {
        remote_->playFrameBackward();
    }
    notifyPositionChanged();
}

void TCtrlPlayback::nextBlock()
{
    if (synchronizer_) {
        synchronizer_->playStepForward();
    }
    if (remote_) {
        remote_->playStepForward();
    }
    notifyPositionChanged();
}

void TCtrlPlayback::previousBlock()
{
    if (synchronizer_) {
        synchronizer_->playStepBackward();
    }
    if (remote_) {
        remote_->playStepBackward();
    }
    notifyPositionChanged();
}

void TCtrlPlayback::setPlaybackSpeed(int speed)
{
    speed_ = speed;
    if (synchronizer_) {
        synchronizer_->setSpeed(speed);
    }
    for (TfoPlayback* form : forms_) {
        form->setPlaybackSpeed(speed);
    }
    for (TfoViewerPanelTimeline* timeline : timelines_) {
        timeline->speedControl().setSpeed(speed);
    }
    if (remote_) {
        remote_->setPlaybackSpeed(speed);
    }
    // Audio goes with speed 2 and is switched to match. The mutual calls end because setAudio
    // stores audio_ first: speed 2 with audio off calls setAudio(true), which calls back with 2,
    // and that inner call finds audio already on. Speed 4 with audio on calls setAudio(false),
    // which does not touch the speed.
    if (speed == 2 && !audio_) {
        setAudio(true);
    } else if (speed != 2 && audio_) {
        setAudio(false);
    }
}

void TCtrlPlayback::setAudio(bool on)
{
    // Has to be stored before the forms and the speed are updated: a form that echoes the new
    // state is then dropped by setAudioIfChanged, and setPlaybackSpeed does not call back here.
    audio_ = on;
    for (TfoPlayback* form : forms_) {
        form->setAudioChecked(on);
    }
    // The coupling is one-way: turning audio off leaves the speed as it is, so playback can run at
    // speed 2 without sound.
    if (on) {
        setPlaybackSpeed(2);
    }
    if (onAudioChanged) {
        onAudioChanged(on);
    }
    if (remote_) {
        remote_->setAudioPlaybackActive(on);
    }
}

void TCtrlPlayback::setAudioIfChanged(bool on)
{
    if (on != audio_) {
        setAudio(on);
    }
}

void TCtrlPlayback::jog(int value)
{
    auto& log = vms_common::logger::Logger::instance();
    if (value == 0) {
        log.debugf("Playbackspeed: %d", 0);
        stopIfPlaying();
        return;
    }
    // Widened: a shuttle value near the int limits must not overflow in the scaling.
    const int64_t shifted = value > 0 ? int64_t{value} + 1 : int64_t{value} - 1;
    // Scales the shuttle value to a speed, truncating toward zero: 127 gives 128 * 7 / 127 = 7, 18
    // gives 133 / 127 = 1, and 17 gives 126 / 127 = 0. Values from -17 to 17 therefore stop
    // playback. Negative values mirror this, so -127 gives -7.
    const int speed = static_cast<int>(shifted * 7 / 127);
    log.debugf("Playbackspeed: %d", speed);
    if (speed != 0) {
        // The speed is set before the start, so playback does not begin at the old one. Values 36
        // to 53 give speed 2, which also turns audio on.
        setPlaybackSpeed(speed);
        startIfStopped();
    } else {
        stopIfPlaying();
    }
}

void TCtrlPlayback::stepFrame(int value)
{
    // Playback stops before the step. The size of value does not matter: a positive one moves a
    // single frame forward, and 0 or a negative one a single frame back.
    stopIfPlaying();
    if (value > 0) {
        nextFrame();
    } else {
        previousFrame();
    }
}

void TCtrlPlayback::setRecordingsRange(const kova::TDateTime& start, const kova::TDateTime& end)
{
    recordingsStart_ = start;
    recordingsEnd_ = end;
    // The range is only stored here; updateForms hands it to the forms, so several calls between
    // two ticks cost one update with the last pair.
    recordingsRangePending_ = true;
}

void TCtrlPlayback::setExportStart(const kova::TDateTime& value)
{
    for (TfoPlayback* form : forms_) {
        form->setExportStart(value);
    }
    for (TfoViewerPanelTimeline* timeline : timelines_) {
        // nullopt stands for the end that this call does not set, and a value of 0 or below passes
        // false as the first argument. setExportStop does the same for the other end.
        timeline->setSelection(value.value() > 0, value, std::nullopt);
    }
}

void TCtrlPlayback::setExportStop(const kova::TDateTime& value)
{
    for (TfoPlayback* form : forms_) {
        form->setExportStop(value);
    }
    for (TfoViewerPanelTimeline* timeline : timelines_) {
        timeline->setSelection(value.value() > 0, std::nullopt, value);
    }
}

void TCtrlPlayback::setExportRange(double start, double end)
{
    // Start and end go separately to every form and timeline, including the timeline whose
    // selection caused the call.
    setExportStart(kova::TDateTime(start));
    setExportStop(kova::TDateTime(end));
}

void TCtrlPlayback::updateForms()
{
    // The range goes out before the position, so the forms place a new position within the new
    // range.
    if (recordingsRangePending_) {
        kova::TDateTime start;
        kova::TDateTime end;
        usableRange(start, end);
        {
            PlaybackFlagScope quiet(notifyPositionListener_, false);
            for (TfoPlayback* form : forms_) {
                form->setRecordingsRange(start, end);
            }
        }
        recordingsRangePending_ = false;
    }
    std::optional<kova::TDateTime> position;
    {
        // The lock covers just the copy and the flag. The views are updated after it is released,
        // because a callback from them can reach playbackDateTime, which takes the same mutex.
        std::lock_guard<std::mutex> lock(position_->mutex);
        if (position_->pending) {
            position = kova::TDateTime(position_->position.value());
            position_->pending = false;
        }
    }
    if (position) {
        for (TfoPlayback* form : forms_) {
            form->setPlaybackDateTime(*position);
        }
        for (TfoViewerPanelTimeline* timeline : timelines_) {
            timeline->applyPlaybackDateTime(*position);
        }
    }
}

void TCtrlPlayback::applyPlaying(bool value)
{
    // Takes over a state change that the synchroniser made by itself, such as playback ending
    // without a button press. The forms have their buttons cleared on a stop only, while the
    // timelines are told of both states.
    playing_ = value;
    if (!value) {
        for (TfoPlayback* form : forms_) {
            form->clearPlayButtons();
        }
    }
    for (TfoViewerPanelTimeline* timeline : timelines_) {
        timeline->setPlaying(value);
    }
}
