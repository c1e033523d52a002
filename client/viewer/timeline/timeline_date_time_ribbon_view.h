// The timeline panel's time axis at its foot: a date strip (a line and the date at each local day
// boundary), a time strip (the recorded range, ticks and "hh:nn" labels on local clock times, the export
// selection with its two handles, the playback moment in the middle) and a horizontal scroll bar over the
// whole recorded range. With the mouse the operator picks a playback moment, draws, moves and resizes the
// export selection (dragging past an end of the strip scrolls), steps the zoom and scrolls.
//
// The view owns no timeline state: it reads the panel's TimelineViewState and reports every change to its
// IRibbonViewHandler (the panel), which clamps and stores it and repaints. Until the panel has installed
// pixelDateTime (at the first paint), presses and hovering are ignored.
//
// The mouse state: a press arms nothing; the first move picks the drag: a handle armed by hovering it after
// an earlier drag wins over moving the whole selection (pressed inside it), which wins over drawing a new
// one. A handle dragged across the other continues as that one. A release after a move ends the drag and
// arms the handles; a release without a move is a click: it clears a selection, or else picks the moment.
// UI thread only.
#pragma once

#include <QPaintEvent>
#include <QPixmap>
#include <QWidget>

#include <memory>

#include "client/viewer/timeline/timeline_time_axis.h"

class IRibbonViewHandler;
class TimelinePictureCache;
struct TimelineViewState;
class Ui_TimelineDateTimeRibbonView;

class TimelineDateTimeRibbonView : public QWidget {
    Q_OBJECT

public:
    // The handler, state and picture store are the panel's, not owned, and outlive the view.
    TimelineDateTimeRibbonView(IRibbonViewHandler* handler, TimelineViewState* state, TimelinePictureCache* imageStore,
                               QWidget* parent = nullptr);
    ~TimelineDateTimeRibbonView() override;

    void updateTimeRibbon();
    void updateDateRibbon();
    // After the panel's geometry changed: the scroll bar, then pixmaps of the labels' new sizes.
    void resizeRibbons();
    // The width W of the time axis (the panel's pixel table spans W + 401 columns).
    int timeRibbonWidth() const;
    int dateRibbonWidth() const;

    void setPixelDateTime(TimelinePixelDateTime pixelDateTime);
    const TimelinePixelDateTime& pixelDateTime() const { return pixelDateTime_; }

    // Pixmap columns of the two handles at the last paint; -1 when not drawn.
    int startHandleColumn() const { return startHandleColumn_; }
    int endHandleColumn() const { return endHandleColumn_; }
    // The handle drags under way, for the panel's and the tests' eyes.
    bool draggingStart() const { return draggingStart_; }
    bool draggingEnd() const { return draggingEnd_; }
    bool handlesArmed() const { return handlesArmed_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void timeRibbonPaint(QPaintEvent* event);
    void timeRibbonMouseDown(Qt::MouseButton button, int x, int y);
    void timeRibbonMouseMove(Qt::MouseButton button, int x, int y);
    void timeRibbonMouseUp(Qt::MouseButton button, int x, int y);
    void timeRibbonMouseWheel(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled);
    void dateRibbonPaint(QPaintEvent* event);
    void on_horizontalScrollBar_valueChanged(int value);
    void on_horizontalScrollBar_sliderPressed();

private:
    // pixelDateTime (kind 0) of the column clamped into 0..W + 400.
    double pixelToDateTime(int column) const;
    TimelineTickIntervals tickIntervals() const;
    void paintBackground(QPainter& painter, int count, int height);
    void paintTicks(QPainter& painter, int count, int height);
    void paintTimeLabels(QPainter& painter, int count);
    void updateScrollBar();
    // Scrolls when the pointer is in the 50-column zone at the end it is dragged towards.
    void autoScroll(int x);
    void ensurePixmap(QPixmap& pixmap, const QWidget* label);

    IRibbonViewHandler* handler_;  // Not owned.
    TimelineViewState* state_;  // Not owned.
    TimelinePictureCache* imageStore_;  // Not owned.
    std::unique_ptr<Ui_TimelineDateTimeRibbonView> ui_;
    bool updatingScrollBar_ = false;
    bool pressed_ = false;
    bool handlesArmed_ = false;
    int pressX_ = 0;
    int pressY_ = 0;
    int startHandleColumn_ = -1;
    int endHandleColumn_ = -1;
    double grabOffsetLeft_ = 0;  // days
    double grabOffsetRight_ = 0;
    bool draggingStart_ = false;
    bool draggingEnd_ = false;
    bool moved_ = false;
    bool draggingSelection_ = false;
    int sliderPressValue_ = 0;
    QPixmap timePixmap_;
    QPixmap datePixmap_;
    TimelinePixelDateTime pixelDateTime_;
};
