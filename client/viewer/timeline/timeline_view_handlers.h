// The interfaces through which the timeline views ask the timeline panel for everything they do not own:
// clamping and storing a new playback moment or export selection, zoom steps, the shared vertical scroll
// bar, the pixel-column table, repaints. The panel implements all three; the views hold it unowned.
// Declared in the panel's slot order. UI thread only.
#pragma once

#include <QPoint>
#include <Qt>

#include <cstdint>

class QPaintEvent;

class IRibbonViewHandler {
public:
    virtual ~IRibbonViewHandler() = default;

    // A wheel step on the time strip, forwarded unchanged: delta >= 0 one zoom index finer, < 0 coarser.
    virtual void stepScale(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled) = 0;
    // The playback moment, clamped into the range; the views repaint and the playback follows.
    virtual void setCurrentDateTime(double utcDays) = 0;
    // The export selection (active 0 with 0, 0 clears it), clamped into the range; the views repaint.
    virtual void setExportRange(int active, double start, double end) = 0;
    // Refills the pixel-column table and installs pixelDateTime in the views.
    virtual void determinePixelDateTimes() = 0;
};

class ICameraListViewHandler {
public:
    virtual ~ICameraListViewHandler() = default;

    // Answered with TimelineCameraListView::paintList(vertical scroll value).
    virtual void paintCameraList(QPaintEvent* event) = 0;
    // Answered with TimelineCameraListView::rowClicked(x, y, vertical scroll value).
    virtual void pressCameraList(int x, int y) = 0;
    // Scrolls the shared vertical scroll bar by the raw wheel delta while it is visible.
    virtual void scrollCameraList(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled) = 0;
    // Repaints the three views (no report to the playback).
    virtual void refreshViews() = 0;
    // The operator looks at this camera (the layout highlights its playback panel).
    virtual void selectCamera(uint64_t serverId, int deviceId) = 0;
    // A row's kindShown changed: the panel's all-camera toggles follow and the flags are kept.
    virtual void cameraDisplayChanged() = 0;
};

class ICameraDetailViewHandler {
public:
    virtual ~ICameraDetailViewHandler() = default;

    // Answered with TimelineCameraDetailView::renderCameraTimes(date ribbon width, vertical scroll value).
    virtual void paintCameraDetailView(QPaintEvent* event) = 0;
    // Pauses playback (noting in the view whether it ran) and calls the view's beginDrag(x, y, scroll).
    virtual void startCameraDetailDrag(int x, int y) = 0;
    virtual void stepScale(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled) = 0;
    // Moves the vertical scroll bar without the panel reacting to the move.
    virtual void setVerticalScrollValue(int value) = 0;
    // The scroll bar is shown only when maximum > 0.
    virtual void setVerticalScrollRange(int maximum, int pageStep) = 0;
    // Resumes playback after a drag.
    virtual void dragFinished() = 0;
    virtual void setCurrentDateTime(double utcDays) = 0;
    virtual void determinePixelDateTimes() = 0;
};
