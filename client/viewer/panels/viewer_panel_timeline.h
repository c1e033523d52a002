// The timeline panel (display type 28): how the operator navigates recorded video. It lists the cameras the
// playback panels of its playback group show, draws their recordings, motion, audio, events, video tags and,
// for an open row, thumbnails along a time axis with the playback position in the middle, and lets the
// operator move the position, zoom, pick speed and direction, start and stop playback, jump between events,
// select a span for export or a video tag, and choose which kinds of data are drawn.
//
// The panel plays nothing itself: every request goes to the playback controller through the callbacks
// below (an unset callback drops the request), and the controller pushes position, speed and playing state
// back through applyPlaybackDateTime, speedControl().setSpeed and setPlaying. The three views draw; the panel is
// their handler and owns what they share: the state, the vertical scroll bar, the pixel table, the event
// colour scheme and the thumbnail cache.
//
//   auto* timeline = new TfoViewerPanelTimeline(container);
//   timeline->onPlaybackDateTime = [&](const kova::TDateTime& t) { playback.setPlaybackDateTime(t); };
//   timeline->setServerList(&servers);
//   timeline->setDeviceList(&devices);                 // one row per device, recording ranges read
//   timeline->restoreState();                         // zoom, speed, selection and row options by tag
//   timeline->applyPlaybackDateTime(playback.position());
//
// Threads: everything on the UI thread except the thumbnail loader's result, which stores the picture
// under the cache's lock and sets needsRepaint; the one-second timer repaints at most once per tick.
#pragma once

#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/timeline/timeline_camera_detail_view.h"
#include "client/viewer/timeline/timeline_camera_list_view.h"
#include "client/viewer/timeline/timeline_date_time_ribbon_view.h"
#include "client/viewer/timeline/timeline_event_colour_scheme.h"
#include "client/viewer/timeline/timeline_export_buttons.h"
#include "client/viewer/timeline/timeline_speed_control.h"
#include "client/viewer/timeline/timeline_time_axis.h"
#include "client/viewer/timeline/timeline_view_handlers.h"
#include "client/viewer/timeline/timeline_view_state.h"
#include "client/views/timeline/timeline_picture_cache.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/link_records/requests/server_request_records.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/system/datetime/date_time.h"

#include <QCalendarWidget>
#include <QDate>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Ui_foViewerPanelTimeline;

namespace vms_common::kova_core_client {
class OperatorRights;
class PlaybackImageLoader;
class TDeviceSettingsList;
class TimelineCacheClient;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class TfoViewerPanelTimeline : public FunctionEventReceiver<TfoViewerPanel>,
                               public ICameraListViewHandler,
                               public IRibbonViewHandler,
                               public ICameraDetailViewHandler {
    Q_OBJECT

public:
    // Seconds of recording per 30 pixels, by the zoom slider's index (coarsest first).
    static constexpr int kZoomLevels[15] = {10800, 7200, 3600, 1800, 900, 600, 300, 120, 60, 30, 20, 10, 5, 2, 1};
    static constexpr int kRepaintIntervalMs = 1000;

    explicit TfoViewerPanelTimeline(QWidget* parent = nullptr);
    // Tells the layout (onDestroyed), then stops and joins the thumbnail loader before anything it writes to
    // goes.
    ~TfoViewerPanelTimeline() override;

    // ---- Panel kind
    // Drops onDestroyed, then the base's callbacks: a panel whose callbacks were cleared leaves silently.
    void clearCallbacks() override;
    int getPanelType() const override { return 28; }
    // Empties the rows; the views and the tool, main and time frames show only outside edit mode.
    void setEditMode(bool on) override;

    // ---- Binding by the layout and its controller
    // Not owned; handed to the loader and the detail view.
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers);
    // Export rights, privacy-mask exemption and whether playback may be used at all.
    void setSettings(const vms_common::kova_core_client::OperatorRights& rights);
    // Not owned; the detail view reads the downloaded timeline data from it.
    void setTimelineDataStore(vms_common::kova_core_client::TimelineCacheClient* store);
    vms_common::kova_core_client::TimelineCacheClient* timelineDataStore() const { return dataStore; }
    vms_common::kova_core_client::TKovaServerList* serverListInUse() const { return serverList; }
    // One row per device, in list order; null empties the rows.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices);
    void refreshRecordingRanges();
    // The position the playback controller set (never reported back).
    void applyPlaybackDateTime(const kova::TDateTime& dateTime);
    // 0 to 14; anything else is ignored.
    void setZoomIndex(int index);
    // Outside edit mode the ribbon and detail views rebuild their buffers for their current sizes.
    void resizeViewBuffers();
    void setPlaying(bool playing);
    void setSelection(bool active, std::optional<kova::TDateTime> from, std::optional<kova::TDateTime> to);
    // "motion", "event", "audio" or "videotag" for every row.
    void setDisplayKind(const std::string& kind, bool on);
    void saveState();
    void restoreState();
    // The first row of that camera; the list's loading animation runs while any row loads.
    void setCameraLoading(uint64_t serverId, int deviceId, bool loading);
    // The detail view repaints on the next timer tick.
    void requestRepaint() { needsRepaint = true; }

    // ---- Time, zoom, display (also the handlers' answers)
    // Clamped into the range and shown; the requested value itself goes to onPlaybackDateTime.
    void setPlaybackDateTime(double value);
    // Grows only: a zero end collapses the range to now.
    void setRange(const kova::TDateTime& start, const kova::TDateTime& end);
    // Negative: one level coarser; otherwise one finer; nothing at the ends.
    void stepZoom(int direction);
    // The chosen date at the position's time of day, clamped to the range; sent to the controller.
    void onDatePicked(const QDate& date);
    // Repaints the views, updates the export buttons and shows the position as text.
    void refresh();
    void setFilterText(const QString& text);
    void updateDisplayButtons();
    // Some row shows that kind.
    bool anyCameraShows(const std::string& kind) const;

    // ---- ICameraListViewHandler
    void paintCameraList(QPaintEvent* event) override;
    void pressCameraList(int x, int y) override;
    void scrollCameraList(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled) override;
    void refreshViews() override { refresh(); }
    void selectCamera(uint64_t serverId, int deviceId) override;
    void cameraDisplayChanged() override;

    // ---- IRibbonViewHandler and ICameraDetailViewHandler
    void stepScale(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled) override;
    void setCurrentDateTime(double utcDays) override { setPlaybackDateTime(utcDays); }
    // The ribbon's selection: stored clamped, then the clamped span goes to onSelection.
    void setExportRange(int active, double start, double end) override;
    // Refills the pixel table (W + 401 columns around the position) and installs it in both views.
    void determinePixelDateTimes() override;
    void paintCameraDetailView(QPaintEvent* event) override;
    // Stops playback (remembering in the view whether it ran), then the view's drag.
    void startCameraDetailDrag(int x, int y) override;
    void setVerticalScrollValue(int value) override;
    void setVerticalScrollRange(int maximum, int pageStep) override;
    // Resumes playback after a drag that interrupted it.
    void dragFinished() override;

    // ---- For the layout, the controller and tests
    const TimelineViewState& timelineState() const { return state; }
    // The event colours, which follow the user scheme while the panel is shown.
    TimelineEventColourScheme& eventColourScheme() { return eventColourScheme_; }
    const TimelineEventColourScheme& eventColourScheme() const { return eventColourScheme_; }
    const TimelinePixelTable& pixelTable() const { return *pixelTable_; }
    TimelinePictureCache& imageCache() { return imageCache_; }
    vms_common::kova_core_client::PlaybackImageLoader& loader() { return *loader_; }
    TimelineCameraListView& cameraListView() { return cameraListView_; }
    TimelineCameraDetailView& cameraDetailView() { return cameraDetailView_; }
    TimelineDateTimeRibbonView& ribbonView() { return ribbonView_; }
    QCalendarWidget& calendar() { return calendar_; }
    QTimer& repaintTimer() { return repaintTimer_; }
    // The export and bookmark buttons, with the callbacks of their requests.
    TimelineExportButtons& exportButtons() { return exportButtons_; }
    // The speed slider, with the callback of the speed asked for.
    TimelineSpeedControl& speedControl() { return speedControl_; }
    Ui_foViewerPanelTimeline* form = nullptr;  // Owned.
    bool playing = false;
    bool notifyController = true;

    // Which of the layout controller's two playback controllers serves the panel (0 or 1).
    int playbackGroup = 0;

    std::function<void(const kova::TDateTime&)> onPlaybackDateTime;
    std::function<void(double from, double to)> onSelection;
    std::function<void(bool on)> onAudio;
    std::function<void()> onStart;
    std::function<void()> onStop;
    std::function<void(uint64_t serverId, int deviceId)> onCameraSelected;
    std::function<void(TfoViewerPanelTimeline*)> onDestroyed;

public slots:
    // Repaints the detail view when something asked for it since the last tick.
    void systemTimerTick();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The state's cursor: rangeStart below it, else at most rangeEnd.
    double setCursor(double value);
    void playInDirection(bool forward);
    void zoomSliderChanged(int index);
    void showCalendar();
    std::optional<vms_common::kova_core_client::DeviceRecordingInfo> getRecordingInfo(uint64_t serverId,
                                                                                      int deviceId) const;
    void purgeBefore(uint64_t serverId, int deviceId, double time);
    // The record a panel without one starts from: zoom index 7, speed code 1.
    static PanelStateCache::TimelineRecord newTimelineRecord();

    TimelineViewState state;
    TimelinePictureCache imageCache_;
    std::atomic<bool> needsRepaint{false};
    QCalendarWidget calendar_;
    TimelineCameraListView cameraListView_;
    TimelineCameraDetailView cameraDetailView_;
    TimelineDateTimeRibbonView ribbonView_;
    // Filled in place; both views read it through the function installed by determinePixelDateTimes.
    std::shared_ptr<TimelinePixelTable> pixelTable_;
    bool settingScrollValue = false;
    bool restoring = false;
    vms_common::kova_core_client::TimelineCacheClient* dataStore = nullptr;  // Not owned.
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;  // Not owned.
    TimelineEventColourScheme eventColourScheme_;
    QTimer repaintTimer_;
    TimelineExportButtons exportButtons_{state};
    TimelineSpeedControl speedControl_{playing};
    // Last member: its thread writes to the cache and needsRepaint, so it goes first (and is stopped and
    // joined explicitly by the destructor before that).
    std::unique_ptr<vms_common::kova_core_client::PlaybackImageLoader> loader_;
};
