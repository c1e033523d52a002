// The large right-hand area of the timeline panel: one horizontal bar per camera row against the shared time
// axis, showing where recordings exist, the motion level, audio, video tags, events coloured by category,
// thumbnails of open rows, time ticks and the playback cursor in the middle. Dragging with the left button
// scrubs through time and scrolls the rows, over the bars as below them; the vertical wheel zooms; a
// horizontal wheel step scrubs by 20 columns. A pointer that rests over an event or a video tag with no
// button held (kHoverRestMs after its last move) shows what lies there: a tooltip with the event's picture
// and text, or a menu when several items are under the pointer. A press or a wheel step puts it away, and
// nothing shows while a button is held or until the pointer moves again after a release: the menu would
// take the pointer from a drag and the wheel from the zoom.
//
// The view owns only caches: the rows, range and zoom are the panel's TimelineViewState; requests go to
// ICameraDetailViewHandler. The panel fills the data cache (its data service and cameras), the colour table,
// the server list and pixelDateTime, and calls renderCameraTimes from the label's paint.
//
// Painting goes into a back buffer with 200 columns of margin left and right and 160 rows above and below
// the label; the marks of the last paint (label coordinates) serve the hover. UI thread only; the picture
// request of a hover waits for the server on the UI thread, bounded by its 500 ms time-out.
#pragma once

#include <QEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/viewer/timeline/timeline_time_axis.h"
#include "client/views/timeline/timeline_thumbnail_cache.h"
#include "common/server_link/timeline/timeline_preprocessed_cache.h"
#include "common/system/datetime/date_time.h"
#include "common/translator/translator.h"

class ICameraDetailViewHandler;
class TimelinePictureCache;
struct TimelineCameraRow;
struct TimelineViewState;
class Ui_TimelineCameraDetailView;

namespace vms_common::kova_core_client {
class TKovaServerList;
}

struct TimelineEventMark {
    QRect rect;
    std::string text;  // as stored
    double dateTime = 0;
};

struct TimelineVideoTagMark {
    QRect rect;
    uint64_t id = 0;
    double start = 0;
    double dateTime = 0;
    double end = 0;
    std::string title;
    std::string comment;
};

// What the last paint drew of one row, for the hover.
struct TimelineRowMarks {
    int deviceId = 0;
    uint64_t serverId = 0;
    std::vector<TimelineEventMark> events;
    // Event date-time -> index of its mark in events; equal times are all kept.
    std::multimap<double, int> eventIndexByTime;
    std::vector<TimelineVideoTagMark> videoTags;
};

class TimelineCameraDetailView : public QWidget {
    Q_OBJECT

public:
    using UtcClock = std::function<double()>;
    // Pictures answered to a hover kept for the next ones (per camera and moment).
    static constexpr size_t kPictureTipsKept = 64;
    static constexpr int kPictureWidth = 160;
    static constexpr int kPictureTimeoutMs = 500;
    // The multi-event menu closes once the pointer is outside it this long after it opened.
    static constexpr double kMenuOpenDays = 2.0 / 86400.0;
    // How long the pointer rests before what lies under it is shown.
    static constexpr int kHoverRestMs = 400;

    // The handler, state and picture store are the panel's, not owned, and outlive the view.
    TimelineCameraDetailView(ICameraDetailViewHandler* handler, TimelineViewState* state, TimelinePictureCache* images,
                             QWidget* parent = nullptr);
    ~TimelineCameraDetailView() override;

    // Paints everything (from within the label's paint); the playback cursor at cursorAreaWidth / 2.
    void renderCameraTimes(int cursorAreaWidth, int scrollY);
    void beginDrag(int x, int y, int scrollY);
    // Pictures come without the camera's privacy mask when set; a change empties the picture caches.
    void setUnmaskedPictures(bool unmasked);
    bool unmaskedPictures() const { return unmaskedPictures_; }
    void updateView();
    // Moves to the nearest event after (before) from on the shown rows that show events.
    void jumpToNextEvent(double from);
    void jumpToPreviousEvent(double from);

    // Pairs of event category name and colour text ("#e51837").
    void setEventColours(std::vector<std::pair<std::string, std::string>> colours);
    // Not owned; null when none.
    void setServers(vms_common::kova_core_client::TKovaServerList* servers);
    void setResumeAfterDrag(bool resume);
    void setPixelDateTime(TimelinePixelDateTime pixelDateTime);
    const TimelinePixelDateTime& pixelDateTime() const { return pixelDateTime_; }
    vms_common::kova_core_client::TimelinePreprocessedCache& dataCache() { return dataCache_; }
    // The clock of the menu's close timer (the current UTC time by default).
    void setUtcClock(UtcClock clock);

    // How long the pointer rests before the hover shows (kHoverRestMs unless set; 0: at the next turn of the
    // event loop).
    void setHoverRestMs(int ms) { hoverTimer_.setInterval(ms); }
    // A hover waits for the pointer to rest.
    bool hoverPending() const { return hoverTimer_.isActive(); }

    const std::vector<TimelineRowMarks>& rowMarks() const { return rowMarks_; }
    const QMenu& multiEventMenu() const { return menu_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void cameraTimePaint(QPaintEvent* event);
    void cameraTimeMouseDown(Qt::MouseButton button, int x, int y);
    void cameraTimeMouseMove(Qt::MouseButton button, int x, int y);
    void cameraTimeMouseUp(Qt::MouseButton button, int x, int y);
    void cameraTimeMouseWheel(Qt::KeyboardModifiers keyboardModifiers, int delta, QPoint position, bool& handled);
    void cameraTimeMouseWheelHorizontal(QPoint startPosition, QPoint newPosition);
    void mouseIn(QEvent* event);
    void mouseOut(QEvent* event);
    void menuTimerTimeout();
    // Shows what lies under the pointer where it came to rest (the rest timer's end).
    void hoverAtRest();

private:
    struct PictureTip {
        uint64_t serverId = 0;
        int deviceId = 0;
        double dateTime = 0;
        QString html;
    };

    // pixelDateTime of the column clamped into 0..W + 400.
    double columnDateTime(int column, int kind) const;
    double firstRecordingDateTimeOf(uint64_t serverId, int deviceId) const;
    TimelineTickIntervals tickIntervals() const;
    void drawCameraRow(QPainter& painter, TimelineCameraRow& row, int first, int last, int top, int n);
    void drawTimeTicks(QPainter& painter, int last, int bottom, TimelineTickIntervals ticks, uint64_t serverId,
                       int deviceId);
    void drawThumbnails(QPainter& painter, uint64_t serverId, int deviceId, int first, int last, int top);
    QColor eventColour(const std::string& text) const;
    void dragTo(int x, int y);
    // x, y in the label's pixels; global the pointer's place on the screen.
    void hover(int x, int y, const QPoint& global);
    // Stops a pending hover and closes the menu and the tooltip it showed.
    void dismissHover();
    // Pushes the application's cursor, as every view here does, and remembers that it did.
    void showCursor(const QCursor& cursor);
    // An <img> of the event's picture as the server answers it, "" when there is none.
    QString eventPictureToolTip(uint64_t serverId, int deviceId, const kova::TDateTime& dateTime);

    ICameraDetailViewHandler* handler_;  // Not owned.
    TimelineViewState* state_;  // Not owned.
    TimelinePictureCache* images_;  // Not owned.
    std::unique_ptr<Ui_TimelineCameraDetailView> ui_;
    QTimer menuTimer_;
    // Runs once the pointer rested kHoverRestMs with no button held; hoverAt_ and hoverGlobal_ say where.
    QTimer hoverTimer_;
    QPoint hoverAt_;
    QPoint hoverGlobal_;
    QMenu menu_;
    kova::TDateTime menuShownAt_;
    int dragStartX_ = 0;
    int dragStartY_ = 0;
    double dragStartDateTime_ = 0;
    int dragStartScroll_ = 0;
    bool pressed_ = false;
    bool resumeAfterDrag_ = false;
    // The view set the application's cursor (a hand while the pointer is over it or drags) and the pointer's
    // leaving has not put it back yet: a view destroyed meanwhile puts it back itself.
    bool holdsCursor_ = false;
    QPixmap backBuffer_;
    std::vector<TimelineEventMark> eventMarks_;
    std::vector<TimelineVideoTagMark> videoTagMarks_;
    std::vector<TimelineRowMarks> rowMarks_;
    vms_common::kova_core_client::TimelinePreprocessedCache dataCache_;
    TimelineThumbnailCache thumbnails_;
    std::vector<std::pair<std::string, std::string>> eventColours_;
    vms_common::kova_core_client::TKovaServerList* servers_ = nullptr;  // Not owned.
    ryx::Translator translator_;
    bool unmaskedPictures_ = false;
    TimelinePixelDateTime pixelDateTime_;
    // Oldest first; emptied when unmaskedPictures changes.
    std::vector<PictureTip> pictureTips_;
    UtcClock utcNow_;
};
