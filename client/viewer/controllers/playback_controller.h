// TCtrlPlayback: the controller of recorded-video playback in the live viewer. It owns the playback state
// (position, speed, audio, playing, the span of the recordings), drives one playback synchroniser of the
// media engine and keeps every playback form and timeline panel that joined it in step. Export, image
// export, bookmark and video-tag requests of those views go on to the owner's callbacks; a remote, when set,
// mirrors each playback operation onto another client's monitor.
//
//   std::array<TCtrlPlayback, 2> playback;                 // index 1 serves only the layout "Video Tags"
//   playback[0].setPlaybackSynchronizer(mediaService.playbackSynchronizer(0));
//   playback[0].activate();                                 // 100 ms tick; audio on at speed 2
//   playback[0].addFormPlayback(form);                      // the form's fourteen callbacks now land here
//
// Speeds are -9..-1 backward and 1..9 forward, 2 is normal speed and the only speed with audio: entering
// speed 2 switches audio on, leaving it switches audio off, switching audio on sets speed 2.
//
// Threads: everything on the UI thread except the synchroniser's two reports. The position report only
// stores the position and marks it pending under a lock; the next tick brings it to the views, so views are
// updated at most every 100 ms however many pictures play. The playing-state report is posted to the UI
// thread (code 112) and dropped there when the controller has gone. Neither report calls back into the
// synchroniser, which may hold its own lock while it reports.
#pragma once

#include "common/recorded_video/export/export_video_data.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTimer;
class TfoPlayback;
class TfoViewerPanelTimeline;

namespace vms_common::kova_core_client {
class IPlaybackRemote;
class OperatorRights;
class TPlaybackSynchronizer;
}  // namespace vms_common::kova_core_client

// The code under which the playing-state report travels to the UI thread: a posted function object.
inline constexpr int kPlaybackPostFunction = 112;

class TCtrlPlayback {
public:
    // The interval of the tick that brings engine positions and recordings ranges to the views.
    static constexpr int kUpdateIntervalMs = 100;
    // The layout served by the second controller; any other layout name is served by the first.
    static constexpr const char* kVideoTagsLayoutName = "Video Tags";

    TCtrlPlayback();
    // Detaches nothing from forms, timelines or the synchroniser: reports that arrive later find no
    // controller and are dropped.
    virtual ~TCtrlPlayback();
    TCtrlPlayback(const TCtrlPlayback&) = delete;
    TCtrlPlayback& operator=(const TCtrlPlayback&) = delete;

    // Which of the two controllers serves a layout of that name (1 only for exactly "Video Tags").
    static int indexForLayout(const std::string& layoutName);

    // ---- Wiring (UI thread)
    // Null is ignored; otherwise shares it and installs the position and playing-state reports, replacing
    // any earlier ones.
    void setPlaybackSynchronizer(std::shared_ptr<vms_common::kova_core_client::TPlaybackSynchronizer> synchronizer);
    // Starts the 100 ms tick, then switches audio on when it is off (a fresh controller plays at speed 2).
    void activate();
    // A copy of the operator's settings and rights; every form follows the playback and export rights.
    void setSettings(const vms_common::kova_core_client::OperatorRights& settings);
    // Set only on the first controller; may be empty.
    void setRemote(std::shared_ptr<vms_common::kova_core_client::IPlaybackRemote> remote);
    // Not owned; each must outlive its registration. A form or timeline joins once.
    void addFormPlayback(TfoPlayback* form);
    void removeFormPlayback(TfoPlayback* form);
    void addTimelinePanel(TfoViewerPanelTimeline* timeline);
    void removeTimelinePanel(TfoViewerPanelTimeline* timeline);

    // ---- Playback operations (UI thread)
    void startPlayback();
    void startIfStopped();
    void stopPlayback();
    void stopIfPlaying();
    // The text goes on to the synchroniser (an event's image id, mostly empty).
    void setPlaybackDateTime(const kova::TDateTime& value, const std::string& text);
    // The same without onPositionChanged, also when the call leaves by an exception.
    void setPlaybackDateTimeWithoutNotify(const kova::TDateTime& value, const std::string& text);
    // The operator picked a moment: stops, switches audio off and moves there (nothing when unchanged).
    void selectDateTime(const kova::TDateTime& value);
    // A move without audit line; the views learn the position from the synchroniser's report.
    void gotoDateTime(const kova::TDateTime& value, const std::string& text);
    kova::TDateTime playbackDateTime() const;
    // The time of the picture shown for that device; 0 without synchroniser or when it takes no part.
    kova::TDateTime deviceDateTime(uint64_t serverId, int deviceId) const;
    void refreshIfStopped();
    void nextFrame();
    void previousFrame();
    void nextBlock();
    void previousBlock();
    void setPlaybackSpeed(int speed);
    void setAudio(bool on);
    void setAudioIfChanged(bool on);
    // A signed shuttle value: 0 stops; otherwise speed (value +- 1) * 7 / 127, which stops when it is 0.
    void jog(int value);
    void stepFrame(int value);
    // Applied to the forms by the next tick.
    void setRecordingsRange(const kova::TDateTime& start, const kova::TDateTime& end);
    void setExportStart(const kova::TDateTime& value);
    void setExportStop(const kova::TDateTime& value);
    void setExportRange(double start, double end);

    // The tick: pending recordings range and engine position to every view.
    void updateForms();

    // ---- State, for the layout controller and tests
    int speed() const { return speed_; }
    bool audio() const { return audio_; }
    bool playing() const { return playing_; }
    const std::vector<TfoPlayback*>& forms() const { return forms_; }
    const std::vector<TfoViewerPanelTimeline*>& timelines() const { return timelines_; }
    QTimer* timer() const { return timer_.get(); }

    // ---- Installed by the main viewer controller; each may be empty.
    std::function<void()> onPositionChanged;
    std::function<void(ExportVideoData*)> onExportVideo;
    std::function<void()> onExportImage;
    std::function<void()> onBookmark;
    std::function<void(ExportVideoData*)> onExportVideoTag;
    std::function<void(bool)> onAudioChanged;

    // The UTC clock of the initial position and of an empty recordings range; tests set their own.
    std::function<kova::TDateTime()> clock;

private:
    // What the engine's threads write: the position and its pending flag. Shared with the synchroniser's
    // callback so that a report arriving after the controller went writes into this box, not freed memory.
    struct PositionBox {
        mutable std::mutex mutex;
        // Guarded by mutex.
        kova::TDateTime position;
        bool pending = false;
    };

    // The playing-state report, on the UI thread.
    void applyPlaying(bool value);
    // Start and end as the views get them: the current time at both ends when the range is empty.
    void usableRange(kova::TDateTime& start, kova::TDateTime& end) const;
    void applyRights(TfoPlayback& form) const;
    void notifyPositionChanged() const;

    std::shared_ptr<vms_common::kova_core_client::TPlaybackSynchronizer> synchronizer_;
    std::vector<TfoPlayback*> forms_;  // Not owned.
    std::vector<TfoViewerPanelTimeline*> timelines_;  // Not owned.
    const std::shared_ptr<PositionBox> position_;
    std::unique_ptr<QTimer> timer_;
    kova::TDateTime recordingsStart_ = 0.0;
    kova::TDateTime recordingsEnd_ = 0.0;
    int speed_ = 0;
    bool recordingsRangePending_ = false;
    bool notifyPositionListener_ = true;
    bool playing_ = false;
    bool audio_ = false;
    std::shared_ptr<vms_common::kova_core_client::IPlaybackRemote> remote_;
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> settings_;
    // Released first in the destructor: posted playing-state reports that still wait find it expired.
    std::shared_ptr<char> alive_;
};
