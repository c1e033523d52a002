/*
 * Draws a strip of time for each camera row in view, with its recorded span, ticks, motion, audio,
 * video tags, events and thumbnails, and turns mouse input on that picture into drags, scale steps
 * and hover tips. A paint event of the label goes to the handler; renderCameraTimes then draws the
 * rows into a larger back buffer and copies its middle to the label. Drawing also fills rowMarks_
 * with the places of the events and tags, and hovering searches those marks, so it answers for the
 * last picture drawn. Nothing is drawn, dragged or hovered until the function that maps a pixel
 * column to a date-time is set. Date-times are UTC day counts held in doubles.
 */
#include "client/viewer/timeline/timeline_camera_detail_view.h"

#include <QBuffer>
#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/viewer/timeline/timeline_view_handlers.h"
#include "client/viewer/timeline/timeline_view_state.h"
#include "client/views/search/event_text_translation.h"
#include "client/views/timeline/timeline_picture_cache.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/events/event_types.h"
#include "common/base/streams/memory_stream.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/logger/logger_exception.h"
#include "ui_timeline_camera_detail_view.h"

namespace {

// The back buffer reaches this far above and below the label.
constexpr int kDetailRowMargin = 160;
constexpr int kDetailMenuTimerMs = 100;
constexpr int kDetailMinorTick = 20;
constexpr int kDetailMajorTick = 30;
constexpr double kDetailTickOpacity = 0.8;
constexpr int kDetailThumbnailWidth = 160;
constexpr int kDetailThumbnailHeight = 90;
// One millisecond as a fraction of a day. The event jumps move the start of their search by this
// much, so an event at the current position is not found again.
constexpr double kDetailMillisecond = 1.0 / 86400000.0;
const QColor kDetailBackground(0x30, 0x30, 0x30);
const QColor kDetailNoRecording(0x20, 0x20, 0x20);
// The colour pairs are indexed by the parity of the row's place among the shown rows, so
// neighbouring rows differ slightly.
const QColor kDetailRecorded[2] = {QColor(0x30, 0x30, 0x30), QColor(0x34, 0x34, 0x34)};
const QColor kDetailTopLine[2] = {QColor(0x3D, 0x3D, 0x3D), QColor(0x3B, 0x3B, 0x3B)};
const QColor kDetailBottomLine[2] = {QColor(0x2C, 0x2C, 0x2C), QColor(0x2A, 0x2A, 0x2A)};
const QColor kDetailTick(0x27, 0x27, 0x27);
const QColor kDetailTickLight(0x40, 0x40, 0x40);
const QColor kDetailMotionCap(0xB5, 0xBF, 0x24);
const QColor kDetailMotionBody(0x7B, 0x81, 0x2B);
const QColor kDetailAudio(0x2D, 0x67, 0xBD);
const QColor kDetailVideoTag(0xDE, 0x26, 0xE7);
const QColor kDetailEventDefault(0x2E, 0xCC, 0x71);
const QColor kDetailCursor(0x9A, 0x12, 0x0B);

// A one-column line from row `from` to row `to`, both included.
void detailColumn(QPainter& painter, int column, int from, int to, const QColor& colour)
{
    painter.fillRect(column, from, 1, to - from + 1, colour);
}

// The steady clock is not moved by changes of the system time. The value has no calendar meaning
// and can be compared only with other stamps from this function.
int64_t detailMonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The local date-and-time text of a UTC day count.
QString detailLocalText(double utc)
{
    return QString::fromStdString(kova::TDateTime(utc).utcToLocal().toString(0));
}

}  // namespace

// The handler, state and picture cache are borrowed and must outlive the view. The handler and
// state are used without a check, while a null picture cache just leaves out thumbnails that are
// not already held.
TimelineCameraDetailView::TimelineCameraDetailView(ICameraDetailViewHandler* handler, TimelineViewState* state,
                                                   TimelinePictureCache* images, QWidget* parent)
    : QWidget(parent), handler_(handler), state_(state), images_(images),
      ui_(std::make_unique<Ui_TimelineCameraDetailView>()), utcNow_([] { return kova::TDateTime::nowUtc().value(); })
{
    ui_->setupUi(this);
    // The filter sees the label's raw events before the label does and runs the hover timer from
    // them; the signals below serve painting, dragging and the wheel.
    ui_->cameraTime->installEventFilter(this);
    QCustomLabel* label = ui_->cameraTime;
    connect(label, &QCustomLabel::painted, this, &TimelineCameraDetailView::cameraTimePaint);
    connect(label, &QCustomLabel::mouseDown, this, &TimelineCameraDetailView::cameraTimeMouseDown);
    connect(label, &QCustomLabel::mouseMove, this, &TimelineCameraDetailView::cameraTimeMouseMove);
    connect(label, &QCustomLabel::mouseUp, this, &TimelineCameraDetailView::cameraTimeMouseUp);
    connect(label, &QCustomLabel::mouseWheel, this, &TimelineCameraDetailView::cameraTimeMouseWheel);
    connect(label, &QCustomLabel::mouseWheelHorizontal, this,
            &TimelineCameraDetailView::cameraTimeMouseWheelHorizontal);
    connect(label, &QCustomLabel::mouseEnter, this, &TimelineCameraDetailView::mouseIn);
    connect(label, &QCustomLabel::mouseLeave, this, &TimelineCameraDetailView::mouseOut);
    // Qt no longer clears the label before a paint, so the drawing has to cover all of it. The
    // copy of the back buffer in renderCameraTimes does that.
    label->setAttribute(Qt::WA_OpaquePaintEvent);
    menuTimer_.setInterval(kDetailMenuTimerMs);
    connect(&menuTimer_, &QTimer::timeout, this, &TimelineCameraDetailView::menuTimerTimeout, Qt::DirectConnection);
    // Each pointer move starts this single-shot timer again, so it fires once the pointer has
    // stayed still for kHoverRestMs.
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(kHoverRestMs);
    connect(&hoverTimer_, &QTimer::timeout, this, &TimelineCameraDetailView::hoverAtRest, Qt::DirectConnection);
}

TimelineCameraDetailView::~TimelineCameraDetailView()
{
    hoverTimer_.stop();
    menuTimer_.stop();
    if (menu_.isVisible()) {
        menu_.close();
    }
    // eventFilter reads ui_->cameraTime, so the filter has to be gone before ui_ is reset.
    ui_->cameraTime->removeEventFilter(this);
    ui_.reset();
    // An override cursor belongs to the whole application and would outlive the view if it were
    // not given back here.
    if (holdsCursor_) {
        restoreOverrideCursors();
    }
}

// Pairs of category name and colour text. eventColour searches them in order, so the first entry
// wins when a name occurs twice.
void TimelineCameraDetailView::setEventColours(std::vector<std::pair<std::string, std::string>> colours)
{
    eventColours_ = std::move(colours);
}

// Not owned. With null, hover tips show event text without a picture, apart from pictures already
// held.
void TimelineCameraDetailView::setServers(vms_common::kova_core_client::TKovaServerList* servers)
{
    servers_ = servers;
}

// When set, releasing the mouse after a drag reports dragFinished to the handler.
void TimelineCameraDetailView::setResumeAfterDrag(bool resume)
{
    resumeAfterDrag_ = resume;
}

void TimelineCameraDetailView::setPixelDateTime(TimelinePixelDateTime pixelDateTime)
{
    pixelDateTime_ = std::move(pixelDateTime);
}

// An empty clock brings back the system time, so utcNow_ can be called without a check. This clock
// measures how long the hover menu has been open; the age of thumbnails is taken from the system
// time directly.
void TimelineCameraDetailView::setUtcClock(UtcClock clock)
{
    utcNow_ = clock ? std::move(clock) : UtcClock([] { return kova::TDateTime::nowUtc().value(); });
}

// update() only schedules a paint, so several calls before the event loop runs again give one
// repaint.
void TimelineCameraDetailView::updateView()
{
    ui_->cameraTime->update();
}

void TimelineCameraDetailView::setUnmaskedPictures(bool unmasked)
{
    // Pictures held from before the switch would otherwise go on being shown, so both stores are
    // emptied, but only on a real change, to avoid needless fetching. No repaint is asked for
    // here.
    if (unmasked != unmaskedPictures_) {
        thumbnails_.clear();
        pictureTips_.clear();
    }
    unmaskedPictures_ = unmasked;
}

// Records the fixed origin of a drag. dragTo measures each move from these values and not from the
// previous move, so rounding does not add up, and they must be set before it runs.
void TimelineCameraDetailView::beginDrag(int x, int y, int scrollY)
{
    showCursor(QCursor(Qt::ClosedHandCursor));
    dragStartX_ = x;
    dragStartY_ = y;
    dragStartScroll_ = scrollY;
    dragStartDateTime_ = state_->currentDateTime;
}

double TimelineCameraDetailView::columnDateTime(int column, int kind) const
{
    if (!pixelDateTime_) {
        return 0.0;
    }
    // Columns count from the left edge of the back buffer. The upper limit is one past its last
    // column, so the right edge of the last column can still be asked for; hover positions and
    // drag distances beyond the buffer get the time at its edge.
    return pixelDateTime_(std::clamp(column, 0, ui_->cameraTime->width() + 2 * kTimelineMargin), kind);
}

// Gives 0 when the camera has no row, which the drawing code would read as recorded from the very
// start of the day count.
double TimelineCameraDetailView::firstRecordingDateTimeOf(uint64_t serverId, int deviceId) const
{
    for (const TimelineCameraRow& row : state_->cameras) {
        if (row.serverId == serverId && row.deviceId == deviceId) {
            return row.firstRecordingDateTime.value();
        }
    }
    return 0;
}

TimelineTickIntervals TimelineCameraDetailView::tickIntervals() const
{
    return timelineTickIntervals(state_->scale);
}

void TimelineCameraDetailView::cameraTimePaint(QPaintEvent* event)
{
    vms_common::logger::guardedCall("TimelineCameraDetailView::cameraTimePaint",
                                    [&] { handler_->paintCameraDetailView(event); });
}

void TimelineCameraDetailView::renderCameraTimes(int cursorAreaWidth, int scrollY)
{
    // This comes before the check of pixelDateTime_, so the handler can still install or refresh
    // the mapping for this paint.
    handler_->determinePixelDateTimes();
    if (!pixelDateTime_) {
        return;
    }
    QCustomLabel* label = ui_->cameraTime;
    const int width = label->width();
    const int height = label->height();
    // The buffer is wider than the label by kTimelineMargin on each side and taller by
    // kDetailRowMargin above and below. Thumbnails and rows that begin outside the label can thus
    // be drawn whole and cut by the copy. Label position (x, y) is buffer position (x +
    // kTimelineMargin, y + kDetailRowMargin).
    const QSize size(width + 2 * kTimelineMargin, height + 2 * kDetailRowMargin);
    if (backBuffer_.size() != size) {
        backBuffer_ = QPixmap(size);
    }
    backBuffer_.fill(kDetailBackground);

    int total = 0;
    for (const TimelineCameraRow& row : state_->cameras) {
        if (state_->isShown(row)) {
            total += row.height();
        }
    }
    // The range is the part of the rows that does not fit: 500 pixels of rows in a label 300 high
    // give 200, and rows that all fit give 0.
    handler_->setVerticalScrollRange(std::max(total - height, 0), height);

    {
        // The enclosing block ends this painter before the buffer is copied, because a pixmap must
        // not be drawn while a painter is still active on it.
        QPainter painter(&backBuffer_);
        // The marks are rebuilt with every picture and belong to the rows drawn below, so hovering
        // never meets marks of rows that have scrolled away.
        rowMarks_.clear();
        int top = 0;
        int shown = 0;
        for (TimelineCameraRow& row : state_->cameras) {
            if (!state_->isShown(row)) {
                continue;
            }
            // Tests the row's top edge against the label plus the margin. With scrollY 400 and a
            // height of 300, rows whose tops lie from 240 to 859 are drawn.
            if (scrollY - kDetailRowMargin <= top && top <= scrollY + height + kDetailRowMargin - 1) {
                drawCameraRow(painter, row, 0, width + 2 * kTimelineMargin - 1, top - scrollY + kDetailRowMargin,
                              shown);
            }
            // Skipped rows still move top and shown on, so the rows after them keep their place
            // and their shade does not flip while scrolling.
            top += row.height();
            ++shown;
        }
    }
    QPainter painter(label);
    painter.drawPixmap(0, 0, backBuffer_, kTimelineMargin, kDetailRowMargin, width, height + kDetailRowMargin);
    // Drawn on the label after the copy, so the cursor line lies over every row and picture.
    painter.fillRect(cursorAreaWidth / 2, 0, 2, height, kDetailCursor);
}

// Paints one row in layers, each over the one before: background, edge lines, ticks, lanes,
// thumbnails. n is the row's place among the shown rows. The row is not const because looking up a
// kind in kindShown with [] may add an entry.
void TimelineCameraDetailView::drawCameraRow(QPainter& painter, TimelineCameraRow& row, int first, int last, int top,
                                             int n)
{
    const TimelineTickIntervals ticks = tickIntervals();
    const int rowHeight = row.height();
    const int bottom = top + rowHeight;
    const int parity = n % 2;
    const uint64_t serverId = row.serverId;
    const int deviceId = row.deviceId;
    const double start = firstRecordingDateTimeOf(serverId, deviceId);
    const double end = state_->rangeEnd;

    // Recorded time between the first recording and the end of the range; none before and after.
    int recordedFrom = -1;
    for (int column = first; column <= last; ++column) {
        if (columnDateTime(column, kTimelineColumnCentre) >= start) {
            recordedFrom = column;
            break;
        }
    }
    int recordedTo = -1;
    if (recordedFrom >= 0) {
        for (int column = recordedFrom; column <= last; ++column) {
            if (columnDateTime(column, kTimelineColumnCentre) >= end) {
                recordedTo = column;
                break;
            }
        }
    }
    // Leaves the two lowest pixel lines free: the bottom line takes the last one, and the one
    // above it keeps the buffer's background.
    const int fillHeight = rowHeight - 2;
    if (recordedFrom < 0) {
        painter.fillRect(first, top, last - first + 1, fillHeight, kDetailNoRecording);
    } else {
        // recordedTo is the first column past the recorded time, or -1 when the range ends beyond
        // the row. With columns 0 to 999, recordedFrom 200 and recordedTo -1, the end is 1000:
        // columns 200 to 999 are filled as recorded and the last fill has no width.
        const int recordedEnd = recordedTo < 0 ? last + 1 : recordedTo;
        painter.fillRect(first, top, recordedFrom - first, fillHeight, kDetailNoRecording);
        painter.fillRect(recordedFrom, top, recordedEnd - recordedFrom, fillHeight, kDetailRecorded[parity]);
        painter.fillRect(recordedEnd, top, last + 1 - recordedEnd, fillHeight, kDetailNoRecording);
    }
    painter.fillRect(first, top, last - first + 1, 1, kDetailTopLine[parity]);
    painter.fillRect(first, bottom - 1, last - first + 1, 1, kDetailBottomLine[parity]);

    drawTimeTicks(painter, last, bottom, ticks, serverId, deviceId);

    eventMarks_.clear();
    videoTagMarks_.clear();
    TimelineRowMarks marks;
    // One stamp per row: the data cache fetches each day once for all the row's columns.
    const int64_t now = detailMonotonicNanoseconds();
    const bool motionShown = row.kindShown["motion"];
    const bool audioShown = row.kindShown["audio"];
    const bool videoTagShown = row.kindShown["videotag"];
    const bool eventShown = row.kindShown["event"];
    std::multimap<double, std::string> events;
    for (int j = first; j <= last; ++j) {
        const double t0 = pixelDateTime_(j, kTimelineColumnLeft);
        const double t1 = pixelDateTime_(j + 1, kTimelineColumnLeft);
        // A column counts only when its whole time span lies between the first recording and the
        // end of the range.
        if (t0 < start || t1 > end) {
            continue;
        }
        if (motionShown) {
            const int level = dataCache_.motionLevel(serverId, deviceId, t0, t1, end, now);
            if (level > 0) {
                // Scales the level to a bar height, rounding up so that the weakest motion still
                // shows: level 1 gives 1, 128 gives 13 and 255 gives 25. Above 2 the bar has a cap
                // of three pixels over a darker body; a lower bar is all cap.
                const int u = (25 * level + 254) / 255;
                if (u > 2) {
                    detailColumn(painter, j, bottom - 2 - u, bottom - u, kDetailMotionCap);
                    detailColumn(painter, j, bottom - u + 1, bottom - 2, kDetailMotionBody);
                } else {
                    detailColumn(painter, j, bottom - 2 - u, bottom - 2, kDetailMotionCap);
                }
            }
        }
        if (audioShown && dataCache_.audioLevel(serverId, deviceId, t0, t1, end, now) > 0) {
            detailColumn(painter, j, bottom - 30, bottom - 2, kDetailAudio);
        }
        if (videoTagShown) {
            vms_common::kova_core_client::TimelineVideoTag tag;
            if (dataCache_.videoTagsBetween(serverId, deviceId, t0, t1, end, now, tag) > 0 && tag.id != 0) {
                // A tag that spans several columns is found again in each of them. It keeps one
                // mark per id, widened to cover those columns, so hovering lists it once.
                const auto found = std::find_if(videoTagMarks_.begin(), videoTagMarks_.end(),
                                                [&](const TimelineVideoTagMark& mark) { return mark.id == tag.id; });
                const int x = j - kTimelineMargin;
                if (found != videoTagMarks_.end()) {
                    found->rect.setLeft(std::min(found->rect.left(), x));
                    found->rect.setRight(std::max(found->rect.right(), x));
                } else {
                    // Marks are kept in label coordinates, so both margins are taken off. The rows
                    // bottom - 190 to bottom - 163 are the buffer rows bottom - 30 to bottom - 3
                    // less the 160 of kDetailRowMargin. Event marks below use the same shift.
                    videoTagMarks_.push_back({QRect(QPoint(x, bottom - 190), QPoint(x + 1, bottom - 163)), tag.id,
                                              tag.start, tag.dateTime, tag.end, tag.title, tag.comment});
                }
                detailColumn(painter, j, bottom - 30, bottom - 2, kDetailVideoTag);
            }
        }
        if (eventShown) {
            events.clear();
            dataCache_.eventsBetween(serverId, deviceId, t0, t1, end, events, now);
            const int x = j - kTimelineMargin;
            for (const auto& [dateTime, text] : events) {
                // The size before the push is the index of the mark added next, so this line has
                // to stay ahead of the push_back.
                marks.eventIndexByTime.emplace(dateTime, static_cast<int>(eventMarks_.size()));
                eventMarks_.push_back({QRect(QPoint(x, bottom - 190), QPoint(x + 1, bottom - 163)), text, dateTime});
                painter.fillRect(QRect(QPoint(j, bottom - 30), QPoint(j + 1, bottom - 3)), eventColour(text));
            }
        }
    }
    marks.deviceId = deviceId;
    marks.serverId = serverId;
    marks.events = eventMarks_;
    marks.videoTags = videoTagMarks_;
    rowMarks_.push_back(std::move(marks));

    // Thumbnails come last because they reach 80 columns to the left of their moment and must
    // cover what is already drawn there.
    if (row.showThumbnails) {
        drawThumbnails(painter, serverId, deviceId, first, last, top);
    }
}

// Puts a tick where an interval boundary falls between the left edges of two neighbouring columns.
// The edges are taken in local time, so ticks sit on round local times, while the limits of the
// recorded time are compared in UTC.
void TimelineCameraDetailView::drawTimeTicks(QPainter& painter, int last, int bottom, TimelineTickIntervals ticks,
                                             uint64_t serverId, int deviceId)
{
    const double start = firstRecordingDateTimeOf(serverId, deviceId);
    const double end = state_->rangeEnd;
    const int centre = last / 2;
    // Only the tick lines are translucent: the rows, lanes and pictures drawn after them keep their colours.
    painter.save();
    painter.setOpacity(kDetailTickOpacity);
    for (int i = 0; i < last; ++i) {
        if (i == centre) {
            continue;
        }
        const auto s0 = static_cast<int64_t>(pixelDateTime_(i, kTimelineColumnLeftLocal) * 86400.0);
        const auto s1 = static_cast<int64_t>(pixelDateTime_(i + 1, kTimelineColumnLeftLocal) * 86400.0);
        // Whole-number division gives the interval each edge lies in. With a minor interval of 60
        // s, edges at 119 s and 121 s give 1 and 2, so a tick is drawn; with a major interval of
        // 600 s both give 0, so it is a short one.
        if (s0 / ticks.minor == s1 / ticks.minor) {
            continue;
        }
        const double t = columnDateTime(i, kTimelineColumnCentre);
        if (t < start || t > end) {
            continue;
        }
        const int length = s0 / ticks.major != s1 / ticks.major ? kDetailMajorTick : kDetailMinorTick;
        detailColumn(painter, i, bottom - length, bottom - 1, kDetailTick);
        // A light line beside the dark one. The loop stops before last, so column i + 1 is still
        // inside the row.
        detailColumn(painter, i + 1, bottom - length, bottom - 1, kDetailTickLight);
    }
    painter.restore();
}

void TimelineCameraDetailView::drawThumbnails(QPainter& painter, uint64_t serverId, int deviceId, int first, int last,
                                              int top)
{
    const double now = kova::TDateTime::nowUtc().value();
    // One thumbnail per 160 columns' worth of time.
    const double interval = kDetailThumbnailWidth * static_cast<double>(state_->scale) / (30.0 * 86400.0);
    const double firstRecording = firstRecordingDateTimeOf(serverId, deviceId);
    for (int c = first; c <= last; ++c) {
        const double t0 = pixelDateTime_(c, kTimelineColumnLeft);
        const double t1 = pixelDateTime_(c + 1, kTimelineColumnLeft);
        // Time is cut into slots counted from day 0, not from the edge of the view, so a slot asks
        // for the same moment wherever the view is scrolled and its held picture is found again. A
        // scale of 60 gives slots of 160 * 60 / 30 = 320 s. A thumbnail is drawn at the column
        // where a new slot begins.
        const double slot0 = std::floor(t0 / interval);
        const double slot1 = std::floor(t1 / interval);
        if (t0 < firstRecording || t1 > state_->rangeEnd || slot0 == slot1) {
            continue;
        }
        const double moment = slot1 * interval;
        QImage* picture = thumbnails_.find(serverId, deviceId, moment, now);
        if (picture == nullptr) {
            if (images_ == nullptr) {
                continue;
            }
            TRyxMemoryStream stream;
            images_->get(serverId, deviceId, moment, interval, stream);
            if (stream.size() == 0) {
                // Asked for; the panel repaints when it arrives.
                continue;
            }
            // A picture that does not decode is kept too, so it is not decoded again on every paint.
            auto decoded = std::make_unique<QImage>(QImage::fromData(reinterpret_cast<const uchar*>(stream.memory()),
                                                                     static_cast<int>(stream.size()), "JPG"));
            // Taken before the move, which hands over ownership but leaves the image where it is.
            picture = decoded.get();
            thumbnails_.insert(serverId, deviceId, moment, std::move(decoded), now);
        }
        const int x0 = c - kDetailThumbnailWidth / 2;
        // A taller picture is cut to its middle: a height of 120 skips the top 15 lines and shows
        // 90. A picture that did not decode has height 0 and takes this branch, where nothing is
        // drawn.
        if (picture->height() <= kDetailThumbnailHeight) {
            painter.drawImage(x0, top, *picture);
        } else {
            painter.drawImage(QPoint(x0, top), *picture,
                              QRect(0, (picture->height() - kDetailThumbnailHeight) / 2, kDetailThumbnailWidth,
                                    kDetailThumbnailHeight));
        }
        // The picture covers columns c - 80 to c + 79, so these two black lines lie on its right
        // edge and part it from the next one.
        detailColumn(painter, c + 78, top, top + kDetailThumbnailHeight, Qt::black);
        detailColumn(painter, c + 79, top, top + kDetailThumbnailHeight, Qt::black);
    }
}

// Goes from the event text to its type, the type's category and the colour set for that category.
// A text like "Abc(5)" has the type "Abc"; without a bracket the whole text is the type. An
// unlisted category or an unreadable colour gives the default.
QColor TimelineCameraDetailView::eventColour(const std::string& text) const
{
    const std::string type = text.substr(0, text.find('('));
    std::string category;
    if (const EventTypeInfo* info = findSignalEventType(type)) {
        if (const EventCategoryInfo* found = findEventCategory(info->category)) {
            category = found->name;
        }
    }
    for (const auto& [name, colour] : eventColours_) {
        if (name == category) {
            const QColor named(QString::fromStdString(colour));
            return named.isValid() ? named : kDetailEventDefault;
        }
    }
    return kDetailEventDefault;
}

void TimelineCameraDetailView::cameraTimeMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton) {
        return;
    }
    vms_common::logger::guardedCall("TimelineCameraDetailView::cameraTimeMouseDown", [&] {
        // Makes the following moves count as a drag and keeps hoverAtRest quiet until the button
        // is released.
        pressed_ = true;
        handler_->startCameraDetailDrag(x, y);
    });
}

void TimelineCameraDetailView::cameraTimeMouseMove(Qt::MouseButton, int x, int y)
{
    if (!pixelDateTime_ || !pressed_) {
        return;
    }
    vms_common::logger::guardedCall("TimelineCameraDetailView::cameraTimeMouseMove", [&] { dragTo(x, y); });
}

void TimelineCameraDetailView::dragTo(int x, int y)
{
    showCursor(QCursor(Qt::ClosedHandCursor));
    const int dx = x - dragStartX_;
    const int dy = y - dragStartY_;
    // A purely horizontal drag leaves the scroll position alone.
    if (dy != 0) {
        handler_->setVerticalScrollValue(dragStartScroll_ - dy);
    }
    // The content follows the pointer: dragging to the right moves to earlier times.
    const double origin = columnDateTime(0, kTimelineColumnCentre);
    const double column = columnDateTime(1, kTimelineColumnCentre) - origin;
    const int width = ui_->cameraTime->width();
    double t = 0;
    // Within reach of the buffer, the time moved is read from the column map: dx 40 at 2 s a
    // column goes 80 s back. Further out, columnDateTime would stop at the buffer's edge and the
    // content would no longer follow the pointer, so one column's time is multiplied by the
    // distance instead.
    if (x > width + kTimelineMargin) {
        t = dragStartDateTime_ - column * dx;
    } else if (x < -kTimelineMargin) {
        t = dragStartDateTime_ + column * (dragStartX_ - x);
    } else if (dx > 0) {
        t = dragStartDateTime_ - (columnDateTime(dx, kTimelineColumnCentre) - origin);
    } else {
        t = dragStartDateTime_ + (columnDateTime(-dx, kTimelineColumnCentre) - origin);
    }
    handler_->setCurrentDateTime(std::min(state_->rangeEnd, std::max(state_->rangeStart, t)));
}

void TimelineCameraDetailView::cameraTimeMouseUp(Qt::MouseButton, int, int)
{
    vms_common::logger::guardedCall("TimelineCameraDetailView::cameraTimeMouseUp", [&] {
        pressed_ = false;
        showCursor(QCursor(Qt::OpenHandCursor));
        if (resumeAfterDrag_) {
            handler_->dragFinished();
        }
    });
}

void TimelineCameraDetailView::cameraTimeMouseWheel(Qt::KeyboardModifiers keyboardModifiers, int delta, QPoint position,
                                                    bool& handled)
{
    vms_common::logger::guardedCall("TimelineCameraDetailView::cameraTimeMouseWheel",
                                    [&] { handler_->stepScale(keyboardModifiers, delta, position, handled); });
}

void TimelineCameraDetailView::cameraTimeMouseWheelHorizontal(QPoint startPosition, QPoint newPosition)
{
    if (!pixelDateTime_) {
        return;
    }
    vms_common::logger::guardedCall("TimelineCameraDetailView::cameraTimeMouseWheelHorizontal", [&] {
        // A horizontal wheel step is played as a complete short drag. Clearing pressed_ ends any
        // drag in progress, whose later moves would otherwise go on from the new origin.
        pressed_ = false;
        handler_->startCameraDetailDrag(startPosition.x(), startPosition.y());
        dragTo(newPosition.x(), newPosition.y());
    });
}

void TimelineCameraDetailView::mouseIn(QEvent*)
{
    showCursor(QCursor(Qt::OpenHandCursor));
}

void TimelineCameraDetailView::mouseOut(QEvent*)
{
    restoreOverrideCursors();
    holdsCursor_ = false;
}

void TimelineCameraDetailView::showCursor(const QCursor& cursor)
{
    QGuiApplication::setOverrideCursor(cursor);
    // Tells the destructor that there is an override cursor to give back.
    holdsCursor_ = true;
}

// Moves to the earliest following event among the shown cameras whose event lane is on. A time of
// 0 stands for no event: results of 0, 45000.5 and 45000.2 give 45000.2, and when all are 0 the
// position stays as it is.
void TimelineCameraDetailView::jumpToNextEvent(double from)
{
    double best = 0;
    for (TimelineCameraRow& row : state_->cameras) {
        if (!state_->isShown(row) || !row.kindShown["event"]) {
            continue;
        }
        const double t =
            dataCache_.nextEventTime(row.serverId, row.deviceId, from + kDetailMillisecond, state_->rangeEnd);
        if (best == 0) {
            best = t;
        } else if (t != 0) {
            best = std::min(best, t);
        }
    }
    if (best != 0) {
        handler_->setCurrentDateTime(std::min(state_->rangeEnd, std::max(state_->rangeStart, best)));
    }
}

// The mirror of jumpToNextEvent: it looks back as far as rangeStart and takes the latest event
// found.
void TimelineCameraDetailView::jumpToPreviousEvent(double from)
{
    double best = 0;
    for (TimelineCameraRow& row : state_->cameras) {
        if (!state_->isShown(row) || !row.kindShown["event"]) {
            continue;
        }
        const double t =
            dataCache_.previousEventTime(row.serverId, row.deviceId, state_->rangeStart, from - kDetailMillisecond);
        if (t != 0 && (best == 0 || t > best)) {
            best = t;
        }
    }
    if (best != 0) {
        handler_->setCurrentDateTime(std::min(state_->rangeEnd, std::max(state_->rangeStart, best)));
    }
}

bool TimelineCameraDetailView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui_->cameraTime) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() != Qt::NoButton) {
            // A drag: nothing may pop up and take the pointer from it.
            hoverTimer_.stop();
            break;
        }
        // The timer's signal carries no event, so both positions are kept for hoverAtRest: the
        // local one finds the marks and the global one places the tip or menu.
        hoverAt_ = QPoint(qRound(mouse->localPos().x()), qRound(mouse->localPos().y()));
        hoverGlobal_ = mouse->screenPos().toPoint();
        hoverTimer_.start();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // A press or a wheel step is about to move the content, so a tip for the old place must
        // not stay or appear.
        dismissHover();
        break;
    default:
        break;
    }
    // The event is not consumed here, so the label still handles it and sends its own signals.
    return QWidget::eventFilter(watched, event);
}

void TimelineCameraDetailView::dismissHover()
{
    hoverTimer_.stop();
    if (menu_.isVisible()) {
        menuShownAt_ = kova::TDateTime(0.0);
        menuTimer_.stop();
        menu_.close();
    }
    QToolTip::hideText();
}

void TimelineCameraDetailView::hoverAtRest()
{
    // The timer runs only after a move with no button held, and a press stops it; a drag of the left button
    // that began elsewhere still shows nothing.
    if (!pixelDateTime_ || pressed_) {
        return;
    }
    vms_common::logger::guardedCall("TimelineCameraDetailView::hoverAtRest",
                                    [&] { hover(hoverAt_.x(), hoverAt_.y(), hoverGlobal_); });
}

// Collects the events and tags under the pointer from the marks of the last paint. One find is
// shown as a tooltip and several as a menu with an entry for each; none hides the tooltip. The
// position is in label coordinates.
void TimelineCameraDetailView::hover(int x, int y, const QPoint& global)
{
    menu_.clear();
    menu_.setToolTipsVisible(true);
    menu_.setObjectName(QStringLiteral("TimeLineMultiEventToolTip"));
    // From the left edge of the column 4 left of the pointer to that of the column 5 right of it.
    const double from = columnDateTime(x + kTimelineMargin - 4, kTimelineColumnLeft);
    const double to = columnDateTime(x + kTimelineMargin + 5, kTimelineColumnLeft);
    int count = 0;
    for (const TimelineRowMarks& row : rowMarks_) {
        bool hit = false;
        QString tip;
        // The marks are ordered by time, so the search starts at the first event in the span and
        // stops after the last. The height is checked separately, because several rows can have
        // events at the same time.
        for (auto it = row.eventIndexByTime.lower_bound(from); it != row.eventIndexByTime.end() && it->first <= to;
             ++it) {
            const TimelineEventMark& mark = row.events[static_cast<size_t>(it->second)];
            if (y < mark.rect.top() || y > mark.rect.bottom()) {
                continue;
            }
            hit = true;
            QAction* entry = menu_.addAction(QStringLiteral("%1 %2").arg(
                detailLocalText(mark.dateTime), QString::fromStdString(translateEventText(translator_, mark.text))));
            const QString picture = eventPictureToolTip(row.serverId, row.deviceId, kova::TDateTime(mark.dateTime));
            entry->setToolTip(picture);
            // The tooltip is rich text: the event text from the server is shown as text, never as markup.
            tip = picture + QStringLiteral("<br>%1").arg(QString::fromStdString(mark.text).toHtmlEscaped());
            ++count;
        }
        for (const TimelineVideoTagMark& mark : row.videoTags) {
            if (!mark.rect.contains(x, y)) {
                continue;
            }
            hit = true;
            tip = QStringLiteral("Start:%1\r\nVideotag:%2\r\nEnd:%3\r\nTitle:%4\r\nComment:%5")
                      .arg(detailLocalText(mark.start), detailLocalText(mark.dateTime), detailLocalText(mark.end),
                           QString::fromStdString(mark.title), QString::fromStdString(mark.comment));
            // Plain text: its first line (the start time) holds no markup, so Qt never reads it as rich text.
            menu_.addAction(tip);
            ++count;
        }
        // The loop leaves at the first row that was hit, so count holds the entries of that row
        // alone. popup returns at once, which is why menuTimer_ has to watch over the menu and
        // close it.
        if (count > 1) {
            menuShownAt_ = kova::TDateTime(utcNow_());
            menuTimer_.start();
            menu_.popup(global);
        } else if (count == 1) {
            QToolTip::showText(global, tip);
        }
        if (hit) {
            showCursor(QCursor(Qt::PointingHandCursor));
            return;
        }
    }
    showCursor(QCursor(Qt::OpenHandCursor));
    QToolTip::showText(global, QString());
}

// Returns the picture as an HTML image with its data inside, or an empty text when there is no
// server, no connection or no usable picture. Failures are not held, so the next hover asks again.
QString TimelineCameraDetailView::eventPictureToolTip(uint64_t serverId, int deviceId, const kova::TDateTime& dateTime)
{
    // A picture once answered is shown again without asking the server on every pointer move.
    for (const PictureTip& held : pictureTips_) {
        if (held.serverId == serverId && held.deviceId == deviceId && held.dateTime == dateTime.value()) {
            return held.html;
        }
    }
    if (servers_ == nullptr) {
        return QString();
    }
    TRyxMemoryStream stream;
    {
        // Held from the lookup to the end of the fetch, so the list cannot be changed by a writer
        // while the server is in use. Decoding happens after the lock is released.
        kova::TReadLocker reader(*servers_->lock);
        vms_common::kova_core_client::TKovaServer* server = servers_->FindById(serverId);
        if (server == nullptr || !ConnectionOf(*server).IsConnected()) {
            return QString();
        }
        vms_common::kova_core_client::KovaServerImageRequest::Request request;
        request.width = kPictureWidth;
        request.height = 0;
        request.deviceId = deviceId;
        request.time = dateTime;
        request.timeoutMs = kPictureTimeoutMs;
        if (ImageRequestsOf(*server).Fetch(request, stream, unmaskedPictures_, kova::TDateTime(0.0)) != 0) {
            return QString();
        }
    }
    QPixmap pixmap;
    if (stream.size() == 0 ||
        !pixmap.loadFromData(reinterpret_cast<const uchar*>(stream.memory()), static_cast<uint>(stream.size()))) {
        return QString();
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encoded again as JPEG so that the data matches the image type named in the HTML, whatever
    // format arrived.
    pixmap.save(&buffer, "JPEG");
    const QString html = QStringLiteral("<img src='data:image/jpeg;base64,%1' height='%2' width='%3'>")
                             .arg(QString::fromLatin1(jpeg.toBase64()))
                             .arg(pixmap.height())
                             .arg(pixmap.width());
    // Makes room by dropping the picture held longest, so the list never grows beyond
    // kPictureTipsKept.
    if (pictureTips_.size() >= kPictureTipsKept) {
        pictureTips_.erase(pictureTips_.begin());
    }
    pictureTips_.push_back({serverId, deviceId, dateTime.value(), html});
    return html;
}

// Runs at each tick while the menu is open and closes it once it has been up longer than
// kMenuOpenDays and the pointer is off it. A pointer resting on the menu keeps it open, and the
// next tick after it leaves closes it.
void TimelineCameraDetailView::menuTimerTimeout()
{
    if (utcNow_() - menuShownAt_.value() <= kMenuOpenDays) {
        return;
    }
    if (menu_.geometry().contains(QCursor::pos())) {
        return;
    }
    menuShownAt_ = kova::TDateTime(0.0);
    menuTimer_.stop();
    menu_.close();
}
