// A video panel's steering of its dome: a drag on the selected panel pans and tilts the dome at speeds that
// follow the drag's distance, the wheel zooms it and stops the zoom a while after the last step, and the
// dewarping panels send absolute positions. The panel's owner hears the commands through the hooks.
//
//   panel->ptz().onPtzMove = [&](int pan, int tilt, int zoomCode) { dome.move(pan, tilt, zoomCode); };
//
// UI thread only, like its panel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;
class TfoViewerPanelVideo;

class PanelPtzSteering {
public:
    explicit PanelPtzSteering(TfoViewerPanelVideo& panel);
    ~PanelPtzSteering();
    PanelPtzSteering(const PanelPtzSteering&) = delete;
    PanelPtzSteering& operator=(const PanelPtzSteering&) = delete;

    // A press at the panel's press point starts a drag that steers the dome.
    void beginDrag() { dragActive_ = true; }
    // The drag's move to panel point (x, y): pan and tilt speeds of -127..127 over the video's size.
    void move(int x, int y);
    // The release: the dome stops when a drag was steering it.
    void endDrag();
    bool dragActive() const { return dragActive_; }
    // A wheel step: zooms in (delta > 0) or out, and stops half a second after the first step, a quarter of a
    // second later for each further step, never more than a second ahead.
    void zoom(int delta);
    // When the zoom stop falls due, on the clock below.
    int64_t zoomStopDeadline() const { return zoomStopDeadline_; }

    // The millisecond clock of the zoom stop (the performance counter unless replaced).
    std::function<int64_t()> clock;
    // A relative move: pan and tilt speeds and a zoom code (0 in, 2 out, 4 none and stop).
    std::function<void(int pan, int tilt, int zoomCode)> onPtzMove;
    // An absolute position in tenths of a degree and a zoom value; the receiver may change them.
    std::function<void(int& pan, int& tilt, int& zoom)> onAbsolutePosition;

private:
    void stopZoom();

    TfoViewerPanelVideo& panel_;
    std::unique_ptr<QTimer> zoomStopTimer_;
    int64_t zoomStopDeadline_ = 0;
    bool dragActive_ = false;
};
