/*
 * Paints the time strip and the date strip of the ruler, keeps the scroll bar in step with the
 * current time, and turns mouse input into requests for a new time, zoom or export range. A paint
 * first lets the handler determine the column times and then reads them through pixelDateTime_;
 * the buffers are kTimelineMargin columns wider than the label on each side, so label x is buffer
 * column x + kTimelineMargin. The view reads the shared TimelineViewState and leaves changes to
 * the handler. Dragging is a small state machine: eventFilter arms the export handles under a
 * hovering pointer, and the press, move and release slots carry the drag out.
 */
#include "client/viewer/timeline/timeline_date_time_ribbon_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

#include <algorithm>
#include <cstdint>

#include "client/viewer/timeline/timeline_resources.h"
#include "client/viewer/timeline/timeline_view_handlers.h"
#include "client/viewer/timeline/timeline_view_state.h"
#include "client/views/timeline/timeline_picture_cache.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger_exception.h"
#include "ui_timeline_date_time_ribbon_view.h"

namespace {

const QColor kRibbonOutsideRange(0x15, 0x15, 0x15);
// Fills the whole span from rangeStart to rangeEnd while no export selection is active; gaps
// between recordings are not told apart here.
const QColor kRibbonRecorded(0x25, 0x25, 0x25);
const QColor kRibbonInsideSelection(0x35, 0x36, 0x25);
const QColor kRibbonOutsideSelection(0x19, 0x19, 0x19);
const QColor kRibbonTick(0x3F, 0x3F, 0x3F);
const QColor kRibbonTickShadow(0x0B, 0x0B, 0x0B);
const QColor kRibbonSelectedTick(0x4C, 0x4D, 0x3C);
const QColor kRibbonSelectedTickShadow(0x1E, 0x1F, 0x0D);
const QColor kRibbonText(0x88, 0x88, 0x88);
const QColor kRibbonMarker(0x9A, 0x12, 0x0B);
const QColor kRibbonDateBackground(0x40, 0x40, 0x40);
const QColor kRibbonDayLine(0x11, 0x11, 0x11);
constexpr int kRibbonMinorTick = 20;
constexpr int kRibbonMajorTick = 40;
// Within this many pixels of either end of the strip a drag also scrolls the time.
constexpr int kRibbonEdgeZone = 50;
// A handle picture is drawn rightwards from its column, so the pointer is matched from that column
// to this many columns further right.
constexpr int kRibbonHandleReach = 10;
constexpr char kRibbonHandleImage[] = ":/panels/images/panel icons/ExportHandle.png";

// Whole seconds of a day count, truncated as the tick rule wants.
int64_t ribbonSeconds(double days)
{
    return static_cast<int64_t>(days * 86400.0);
}

// Both from and to are painted, hence the + 1 in the height.
void ribbonColumn(QPainter& painter, int column, int from, int to, const QColor& colour)
{
    painter.fillRect(column, from, 1, to - from + 1, colour);
}

}  // namespace

TimelineDateTimeRibbonView::TimelineDateTimeRibbonView(IRibbonViewHandler* handler, TimelineViewState* state,
                                                       TimelinePictureCache* imageStore, QWidget* parent)
    : QWidget(parent), handler_(handler), state_(state), imageStore_(imageStore),
      ui_(std::make_unique<Ui_TimelineDateTimeRibbonView>())
{
    timelineViewResources();
    ui_->setupUi(this);
    // The filter sees a mouse move before the label does, so the handle flags it sets are in place
    // when timeRibbonMouseMove runs for the same move.
    ui_->timeRibbon->installEventFilter(this);
    connect(ui_->timeRibbon, &QCustomLabel::painted, this, &TimelineDateTimeRibbonView::timeRibbonPaint);
    connect(ui_->timeRibbon, &QCustomLabel::mouseDown, this, &TimelineDateTimeRibbonView::timeRibbonMouseDown);
    connect(ui_->timeRibbon, &QCustomLabel::mouseMove, this, &TimelineDateTimeRibbonView::timeRibbonMouseMove);
    connect(ui_->timeRibbon, &QCustomLabel::mouseUp, this, &TimelineDateTimeRibbonView::timeRibbonMouseUp);
    connect(ui_->timeRibbon, &QCustomLabel::mouseWheel, this, &TimelineDateTimeRibbonView::timeRibbonMouseWheel);
    connect(ui_->dateRibbon, &QCustomLabel::painted, this, &TimelineDateTimeRibbonView::dateRibbonPaint);
    // The wheel zooms over the whole ruler: the date strip as over the time strip.
    connect(ui_->dateRibbon, &QCustomLabel::mouseWheel, this, &TimelineDateTimeRibbonView::timeRibbonMouseWheel);
    ensurePixmap(timePixmap_, ui_->timeRibbon);
    ensurePixmap(datePixmap_, ui_->dateRibbon);
    ui_->timeRibbon->setAttribute(Qt::WA_OpaquePaintEvent);
    ui_->dateRibbon->setAttribute(Qt::WA_OpaquePaintEvent);
    ui_->horizontalScrollBar->show();
}

TimelineDateTimeRibbonView::~TimelineDateTimeRibbonView() = default;

void TimelineDateTimeRibbonView::updateTimeRibbon()
{
    ui_->timeRibbon->update();
}

void TimelineDateTimeRibbonView::updateDateRibbon()
{
    ui_->dateRibbon->update();
}

void TimelineDateTimeRibbonView::resizeRibbons()
{
    updateScrollBar();
    ensurePixmap(timePixmap_, ui_->timeRibbon);
    ensurePixmap(datePixmap_, ui_->dateRibbon);
}

int TimelineDateTimeRibbonView::timeRibbonWidth() const
{
    return ui_->timeRibbon->width();
}

int TimelineDateTimeRibbonView::dateRibbonWidth() const
{
    return ui_->dateRibbon->width();
}

void TimelineDateTimeRibbonView::setPixelDateTime(TimelinePixelDateTime pixelDateTime)
{
    pixelDateTime_ = std::move(pixelDateTime);
}

void TimelineDateTimeRibbonView::ensurePixmap(QPixmap& pixmap, const QWidget* label)
{
    // The height is at least 1, so a label without a height still gets a pixmap that can be
    // painted on. A new pixmap has undefined content; both paints fill it before use.
    const QSize size(label->width() + 2 * kTimelineMargin, std::max(label->height(), 1));
    if (pixmap.size() != size) {
        pixmap = QPixmap(size);
    }
}

double TimelineDateTimeRibbonView::pixelToDateTime(int column) const
{
    // Until a mapping is set, 0 is returned. Columns beyond the buffer get the time of its nearest
    // end, so a pointer far outside can't ask for a column that has no time. The upper bound is
    // one past the last column, because callers also ask for the column after the one they paint.
    if (!pixelDateTime_) {
        return 0.0;
    }
    return pixelDateTime_(std::clamp(column, 0, dateRibbonWidth() + 2 * kTimelineMargin), kTimelineColumnCentre);
}

TimelineTickIntervals TimelineDateTimeRibbonView::tickIntervals() const
{
    return timelineTickIntervals(state_->scale);
}

void TimelineDateTimeRibbonView::timeRibbonPaint(QPaintEvent*)
{
    vms_common::logger::guardedCall("TimelineDateTimeRibbonView::timeRibbonPaint", [&] {
        updateScrollBar();
        // The column times have to be settled before any column is read; the mapping is tested
        // after this call, since the handler may set it there.
        handler_->determinePixelDateTimes();
        if (!pixelDateTime_) {
            return;
        }
        ensurePixmap(timePixmap_, ui_->timeRibbon);
        const int width = ui_->timeRibbon->width();
        const int height = timePixmap_.height();
        const int count = width + 2 * kTimelineMargin;
        // Columns outside the recorded range keep this colour, as paintBackground skips them.
        timePixmap_.fill(kRibbonOutsideRange);
        {
            QPainter painter(&timePixmap_);
            paintBackground(painter, count, height);
            paintTicks(painter, count, height);
            paintTimeLabels(painter, count);
            // The cursor is two columns wide and painted after ticks and labels so that it stays
            // on top. It marks the middle of the buffer, which is also the middle of the label.
            const int centre = count / 2;
            ribbonColumn(painter, centre, 0, height - 1, kRibbonMarker);
            ribbonColumn(painter, centre + 1, 0, height - 1, kRibbonMarker);
            painter.fillRect(0, height - 1, count, 1, Qt::black);
        }
        QPainter label(ui_->timeRibbon);
        label.drawPixmap(0, 0, timePixmap_, kTimelineMargin, 0, width, ui_->timeRibbon->height());
    });
}

void TimelineDateTimeRibbonView::paintBackground(QPainter& painter, int count, int height)
{
    // The hover uses these columns until the next paint. They stay at -1, meaning not drawn, when
    // no export is active or the edge lies right of the buffer.
    startHandleColumn_ = -1;
    endHandleColumn_ = -1;
    const TimelineViewState& state = *state_;
    // Columns of one colour are filled as one run.
    int runStart = 0;
    QColor runColour;
    // An invalid colour stands for a run outside the range, which is left to the fill beneath.
    const auto flush = [&](int end) {
        if (runColour.isValid() && end > runStart) {
            painter.fillRect(runStart, 0, end - runStart, height, runColour);
        }
    };
    for (int i = 0; i < count; ++i) {
        const double t = pixelToDateTime(i);
        QColor colour;
        if (state.rangeStart <= t && t <= state.rangeEnd) {
            if (!state.exportActive) {
                colour = kRibbonRecorded;
            } else {
                // The start handle takes the first column at or after exportStart, the end handle
                // the last column before exportEnd. With column 100 at 0 s and 10 s per column, a
                // selection from 15 s to 45 s puts the handles on column 102 (20 s) and column 104
                // (40 s, the next being 50 s). A selection that begins left of the buffer gets its
                // start handle on the first column within the range.
                if (startHandleColumn_ < 0 && t >= state.exportStart) {
                    startHandleColumn_ = i;
                }
                if (endHandleColumn_ < 0 && pixelToDateTime(i + 1) >= state.exportEnd) {
                    endHandleColumn_ = i;
                }
                const bool inside = state.exportStart <= t && t <= state.exportEnd;
                colour = inside ? kRibbonInsideSelection : kRibbonOutsideSelection;
            }
        }
        if (colour != runColour) {
            flush(i);
            runStart = i;
            runColour = colour;
        }
    }
    // The last run has no colour change after it and would otherwise stay unpainted.
    flush(count);
    const QPixmap handle(QString::fromLatin1(kRibbonHandleImage));
    if (startHandleColumn_ >= 0) {
        painter.drawPixmap(startHandleColumn_, 0, handle);
    }
    if (endHandleColumn_ >= 0) {
        painter.drawPixmap(endHandleColumn_, 0, handle);
    }
}

void TimelineDateTimeRibbonView::paintTicks(QPainter& painter, int count, int height)
{
    const TimelineTickIntervals ticks = tickIntervals();
    const TimelineViewState& state = *state_;
    const int centre = count / 2;
    for (int i = 0; i < count; ++i) {
        if (i == centre) {
            continue;
        }
        const int64_t a = ribbonSeconds(pixelDateTime_(i, kTimelineColumnLeftLocal));
        const int64_t b = ribbonSeconds(pixelDateTime_(i + 1, kTimelineColumnLeftLocal));
        // A tick belongs to the column in which a multiple of the interval is passed. With a minor
        // interval of 60, the seconds 119 and 121 give 1 and 2, so there is a tick; 121 and 123
        // both give 2, so there is none. Comparing quotients finds the multiple even when no
        // column starts exactly on it. The intervals must not be 0.
        if (a / ticks.minor == b / ticks.minor) {
            continue;
        }
        const int length = a / ticks.major != b / ticks.major ? kRibbonMajorTick : kRibbonMinorTick;
        // Ticks are placed by the column's local time, but the selection is compared with the same
        // column time that the background uses, so tick and background colours change together.
        const double t = pixelToDateTime(i);
        const bool selected = state.exportActive && state.exportStart <= t && t <= state.exportEnd;
        ribbonColumn(painter, i, height - length, height - 1, selected ? kRibbonSelectedTick : kRibbonTick);
        // The shadow falls on the next column. For a tick just left of the cursor that is the
        // cursor's own column, which the marker covers later.
        ribbonColumn(painter, i + 1, height - length, height - 1,
                     selected ? kRibbonSelectedTickShadow : kRibbonTickShadow);
    }
}

void TimelineDateTimeRibbonView::paintTimeLabels(QPainter& painter, int count)
{
    const TimelineTickIntervals ticks = tickIntervals();
    painter.setPen(kRibbonText);
    for (int i = 0; i < count; ++i) {
        const int64_t a = ribbonSeconds(pixelDateTime_(i, kTimelineColumnLeftLocal));
        const int64_t b = ribbonSeconds(pixelDateTime_(i + 1, kTimelineColumnLeftLocal));
        if (a / ticks.major == b / ticks.major) {
            continue;
        }
        // Rounds down to the multiple just passed: with a major interval of 3600, a = 35990 and b
        // = 36010 give 36000, shown as 10:00. Using b itself could show a time past the full
        // interval.
        const kova::TDateTime label(static_cast<double>(b - b % ticks.major) / 86400.0);
        // The text runs rightwards from its tick, so a label that starts in the left margin can
        // still reach into the visible part. This is why the margin columns are gone through as
        // well.
        painter.drawText(i + 4, 14, QString::fromStdString(label.format("hh:nn")));
    }
}

void TimelineDateTimeRibbonView::dateRibbonPaint(QPaintEvent*)
{
    vms_common::logger::guardedCall("TimelineDateTimeRibbonView::dateRibbonPaint", [&] {
        handler_->determinePixelDateTimes();
        if (!pixelDateTime_) {
            return;
        }
        ensurePixmap(datePixmap_, ui_->dateRibbon);
        const int width = ui_->dateRibbon->width();
        const int height = ui_->dateRibbon->height();
        const int count = width + 2 * kTimelineMargin;
        datePixmap_.fill(kRibbonDateBackground);
        {
            QPainter painter(&datePixmap_);
            for (int i = 0; i < count; ++i) {
                const double a = pixelDateTime_(i, kTimelineColumnLeftLocal);
                const double b = pixelDateTime_(i + 1, kTimelineColumnLeftLocal);
                // The whole part of a date-time is its day, so a change marks local midnight:
                // 45000.999 and 45001.001 fall on days 45000 and 45001, and the line is labelled
                // with the later one.
                if (static_cast<int64_t>(a) == static_cast<int64_t>(b)) {
                    continue;
                }
                ribbonColumn(painter, i, 0, datePixmap_.height() - 1, kRibbonDayLine);
                painter.setPen(kRibbonText);
                const kova::TDateTime day(static_cast<double>(static_cast<int64_t>(b)));
                painter.drawText(i + 4, 12, QString::fromStdString(day.toString(2)));
            }
            const int centre = count / 2;
            ribbonColumn(painter, centre, 0, datePixmap_.height() - 1, kRibbonMarker);
            ribbonColumn(painter, centre + 1, 0, datePixmap_.height() - 1, kRibbonMarker);
        }
        QPainter label(ui_->dateRibbon);
        label.drawPixmap(0, 0, datePixmap_, kTimelineMargin, 0, width, height);
        // Drawn on the label rather than into the buffer, so it has to follow the copy.
        label.fillRect(0, height - 1, width + 1, 1, Qt::black);
    });
}

void TimelineDateTimeRibbonView::updateScrollBar()
{
    QScrollBar* bar = ui_->horizontalScrollBar;
    const TimelineViewState& state = *state_;
    // Setting the range or value below emits valueChanged at once. The flag keeps that slot from
    // taking the change for the operator's and setting the current time from a rounded slider
    // position.
    updatingScrollBar_ = true;
    const double span = (state.rangeEnd - state.rangeStart) * 86400.0;
    const int width = timeRibbonWidth();
    // The scale counts seconds per 30 columns.
    const double visible = width * state.scale / 30.0;
    // Written as a negation so that a span that is not a number also ends here, before the
    // divisions.
    if (!(span > 0)) {
        bar->setRange(0, 0);
    } else {
        bar->show();
        bar->setMinimum(0);
        // A range shorter than the visible span gives a negative maximum: no movement.
        const auto maximum = static_cast<int>((width - 1) * (span - visible) / span);
        bar->setMaximum(maximum);
        bar->setPageStep(static_cast<int>((width - 1) * visible / span));
        bar->setValue(static_cast<int>(maximum * (state.currentDateTime - state.rangeStart) /
                                       (state.rangeEnd - state.rangeStart)));
    }
    updatingScrollBar_ = false;
}

// There is no connect() for this slot: setupUi joins it to the scroll bar by its name, so slot and
// widget have to be renamed together.
void TimelineDateTimeRibbonView::on_horizontalScrollBar_valueChanged(int value)
{
    vms_common::logger::guardedCall("TimelineDateTimeRibbonView::on_horizontalScrollBar_valueChanged", [&] {
        if (!updatingScrollBar_) {
            QScrollBar* bar = ui_->horizontalScrollBar;
            const TimelineViewState& state = *state_;
            const int maximum = bar->maximum();
            double target = state.rangeStart;
            // At an end of the range, a value equal to the one at the press means the slider has
            // not really moved, so the time stays exactly at that end. The blocker keeps the
            // setValue from calling this slot again.
            if (state.currentDateTime == state.rangeEnd && value == sliderPressValue_) {
                const QSignalBlocker blocker(bar);
                bar->setValue(bar->maximum());
                target = state.rangeEnd;
            } else if (state.currentDateTime == state.rangeStart && value == sliderPressValue_) {
                const QSignalBlocker blocker(bar);
                bar->setValue(bar->minimum());
                target = state.rangeStart;
            } else if (maximum > 0) {
                // The reverse of updateScrollBar, but coarser: value 404 of 809 over 9000 s gives
                // about 4494 s where 4500 s went in. A maximum of 0 or less leaves the start of
                // the range as target and avoids the division.
                target = value * (state.rangeEnd - state.rangeStart) / maximum + state.rangeStart;
            }
            handler_->setCurrentDateTime(target);
        }
        // The thumbnails asked for around the old position are no longer wanted.
        if (imageStore_ != nullptr) {
            imageStore_->refresh();
        }
    });
}

void TimelineDateTimeRibbonView::on_horizontalScrollBar_sliderPressed()
{
    sliderPressValue_ = ui_->horizontalScrollBar->value();
}

void TimelineDateTimeRibbonView::timeRibbonMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !pixelDateTime_) {
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
    pressX_ = x;
    pressY_ = y;
    pressed_ = true;
    // While unarmed, eventFilter leaves the drag flags and moved_ alone, so a handle picked by the
    // hover stays picked for the whole drag. The release of a drag arms the handles again.
    handlesArmed_ = false;
    const TimelineViewState& state = *state_;
    const double t = pixelToDateTime(x + kTimelineMargin);
    // A handle usually lies within the selection, so this can be set together with draggingStart_
    // or draggingEnd_; the move slot tests those two first.
    draggingSelection_ = state.exportActive && state.exportStart <= t && t <= state.exportEnd;
    if (draggingSelection_) {
        // The distances keep the grabbed point under the pointer: for a selection from 10:00 to
        // 10:10 pressed at 10:04 they are 4 and 6 minutes.
        grabOffsetLeft_ = t - state.exportStart;
        grabOffsetRight_ = state.exportEnd - t;
    }
}

// Moves the current time by as much as the pointer has entered the edge zone: at x = 20 of a zone
// of 50, by 30 columns. The side must also match the direction from the press, so a drag from x =
// 10 to x = 30 does not scroll left. The result is held within the range. The columns may stand
// for other times afterwards, so callers read the pointer's time again.
void TimelineDateTimeRibbonView::autoScroll(int x)
{
    const TimelineViewState& state = *state_;
    const int width = timeRibbonWidth();
    if (x <= pressX_ && x <= kRibbonEdgeZone) {
        const double step = pixelToDateTime(kTimelineMargin + kRibbonEdgeZone) - pixelToDateTime(x + kTimelineMargin);
        handler_->setCurrentDateTime(std::max(state.rangeStart, state.currentDateTime - step));
    } else if (x > pressX_ && x >= width - kRibbonEdgeZone) {
        // Both columns lack the margin here; only their difference counts, so it cancels out.
        const double step = pixelToDateTime(x) - pixelToDateTime(width - kRibbonEdgeZone);
        handler_->setCurrentDateTime(std::min(state.rangeEnd, state.currentDateTime + step));
    }
}

void TimelineDateTimeRibbonView::timeRibbonMouseMove(Qt::MouseButton, int x, int)
{
    if (!pressed_) {
        return;
    }
    vms_common::logger::guardedCall("TimelineDateTimeRibbonView::timeRibbonMouseMove", [&] {
        const TimelineViewState& state = *state_;
        const int width = timeRibbonWidth();
        if (x < -kTimelineMargin) {
            // Far beyond the left end: scroll (and drag a handle) by the distance.
            const int p = std::min(-kTimelineMargin - x, width + 2 * kTimelineMargin);
            const double step = pixelToDateTime(p) - pixelToDateTime(0);
            handler_->setCurrentDateTime(std::max(state.rangeStart, state.currentDateTime - step));
            if (draggingStart_) {
                handler_->setExportRange(1, state.exportStart - step, state.exportEnd);
            }
            if (draggingEnd_) {
                handler_->setExportRange(1, state.exportStart, state.exportEnd - step);
                if (state.exportStart > state.exportEnd - step) {
                    draggingEnd_ = false;
                    draggingStart_ = true;
                }
            }
            return;
        }
        if (x > width + kTimelineMargin) {
            const int p = x - width > width ? 4 * kTimelineMargin : x - width + 2 * kTimelineMargin;
            const double step = pixelToDateTime(p) - pixelToDateTime(0);
            handler_->setCurrentDateTime(std::min(state.rangeEnd, state.currentDateTime + step));
            if (draggingStart_) {
                handler_->setExportRange(1, state.exportStart + step, state.exportEnd);
                if (state.exportStart + step > state.exportEnd) {
                    draggingStart_ = false;
                    draggingEnd_ = true;
                    handler_->setExportRange(1, state.exportStart, state.exportEnd + step);
                }
            } else if (draggingEnd_) {
                handler_->setExportRange(1, state.exportStart, state.exportEnd + step);
            }
            return;
        }
        // From here on the release ends a drag and no longer counts as a click.
        moved_ = true;
        const double t = pixelToDateTime(x + kTimelineMargin);
        if (draggingStart_) {
            if (t <= state.exportEnd) {
                autoScroll(x);
                handler_->setExportRange(1, pixelToDateTime(x + kTimelineMargin), state.exportEnd);
                return;
            }
            // Dragged across the end handle: the drag goes on as an end-handle drag.
            draggingStart_ = false;
            draggingEnd_ = true;
        }
        if (draggingEnd_) {
            // Dragged across the start handle, the end drag becomes a start drag. The range is
            // reported unchanged this time and the next move carries on with the start.
            if (t < state.exportStart) {
                draggingEnd_ = false;
                draggingStart_ = true;
                handler_->setExportRange(1, state.exportStart, state.exportEnd);
                return;
            }
            autoScroll(x);
            handler_->setExportRange(1, state.exportStart, pixelToDateTime(x + kTimelineMargin));
            return;
        }
        if (draggingSelection_) {
            // The length is taken from the press and not from the state, so it stays constant
            // through the whole drag, also at the ends of the range. With distances of 4 and 6
            // minutes and a range starting at 9:00, a pointer at 9:03 would give 8:59, so the
            // selection becomes 9:00 to 9:10.
            const double length = grabOffsetLeft_ + grabOffsetRight_;
            double start = 0;
            double end = 0;
            if (t - grabOffsetLeft_ < state.rangeStart) {
                start = state.rangeStart;
                end = state.rangeStart + length;
            } else if (t + grabOffsetRight_ >= state.rangeEnd) {
                start = state.rangeEnd - length;
                end = state.rangeEnd;
            } else {
                autoScroll(x);
                const double moved = pixelToDateTime(x + kTimelineMargin);
                start = moved - grabOffsetLeft_;
                end = moved + grabOffsetRight_;
            }
            handler_->setExportRange(1, start, end);
            return;
        }
        // A new selection from the press to the pointer; outside the range the old values are reported again.
        const double pressed = pixelToDateTime(pressX_ + kTimelineMargin);
        double start = state.exportStart;
        double end = state.exportEnd;
        if (x > pressX_) {
            if (pressed >= state.rangeStart && t <= state.rangeEnd) {
                start = pressed;
                end = t;
            }
            draggingEnd_ = true;
        } else {
            if (t >= state.rangeStart && pressed <= state.rangeEnd) {
                start = t;
                end = pressed;
            }
            draggingStart_ = true;
        }
        handler_->setExportRange(1, start, end);
    });
}

void TimelineDateTimeRibbonView::timeRibbonMouseUp(Qt::MouseButton button, int x, int)
{
    if (button != Qt::LeftButton) {
        return;
    }
    vms_common::logger::guardedCall("TimelineDateTimeRibbonView::timeRibbonMouseUp", [&] {
        restoreOverrideCursors();
        const bool click = pressed_ && !moved_;
        const bool ended = moved_;
        pressed_ = false;
        if (ended) {
            // draggingStart_ and draggingEnd_ keep their values here; with the handles armed, the
            // next hovering move sets or clears them.
            handlesArmed_ = true;
            moved_ = false;
            draggingSelection_ = false;
            grabOffsetLeft_ = 0;
            grabOffsetRight_ = 0;
            return;
        }
        if (!click || !pixelDateTime_) {
            return;
        }
        // A click while a selection is active gives the selection up and leaves the current time
        // as it is; without a selection it moves the time to the clicked column.
        if (state_->exportActive) {
            handler_->setExportRange(0, 0, 0);
        } else {
            handler_->setCurrentDateTime(pixelToDateTime(x + kTimelineMargin));
        }
    });
}

void TimelineDateTimeRibbonView::timeRibbonMouseWheel(Qt::KeyboardModifiers modifiers, int delta, QPoint position,
                                                      bool& handled)
{
    vms_common::logger::guardedCall("TimelineDateTimeRibbonView::timeRibbonMouseWheel",
                                    [&] { handler_->stepScale(modifiers, delta, position, handled); });
}

bool TimelineDateTimeRibbonView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui_->timeRibbon || event->type() != QEvent::MouseMove || !pixelDateTime_) {
        return QWidget::eventFilter(watched, event);
    }
    vms_common::logger::guardedCall("TimelineDateTimeRibbonView::eventFilter", [&] {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int x = qRound(mouse->localPos().x());
        const TimelineViewState& state = *state_;
        const double t = pixelToDateTime(x + kTimelineMargin);
        if (state.exportActive && state.exportStart <= t && t <= state.exportEnd) {
            const auto local = [](double time) {
                // The state's times are UTC; the tooltip shows them in local time, as the ruler
                // does.
                return QString::fromStdString(kova::TDateTime(time).utcToLocal().toString(0));
            };
            QToolTip::showText(
                mouse->globalPos(),
                QStringLiteral("Start: %1 \nEnd: %2").arg(local(state.exportStart), local(state.exportEnd)));
        } else {
            QToolTip::hideText();
        }
        if (state.exportActive && handlesArmed_) {
            const int column = x + kTimelineMargin;
            const auto near = [column](int handle) {
                // The test for 0 keeps a handle that was not drawn (-1) from matching.
                return handle >= 0 && handle <= column && column <= handle + kRibbonHandleReach;
            };
            if (near(startHandleColumn_) || near(endHandleColumn_)) {
                QGuiApplication::setOverrideCursor(QCursor(Qt::OpenHandCursor));
                // Set on mere hovering, so a press and release on a handle without a move counts
                // as the end of a drag and does not drop the selection. Nothing is dragged yet,
                // since the move slot waits for pressed_.
                moved_ = true;
                // When both handles are within reach, the start handle wins.
                draggingStart_ = near(startHandleColumn_);
                draggingEnd_ = !draggingStart_;
                return;
            }
        }
        restoreOverrideCursors();
        if (handlesArmed_) {
            draggingStart_ = false;
            draggingEnd_ = false;
            moved_ = false;
        }
    });
    // The base class answers false, so the label still receives the move and can emit its own
    // signal.
    return QWidget::eventFilter(watched, event);
}
