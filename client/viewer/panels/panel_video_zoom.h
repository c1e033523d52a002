// A video panel's zoom and pan of its picture: the digital zoom of the shown frame, or the dewarper's zoom and
// pan where the panel shows a dewarping camera. It keeps the panel's zoom state (stored with the layout and the
// panel's tag), zooms it by the wheel and by a region, pans it by a drag, and writes it into the panel's
// display context of the viewer.
//
//   panel->digitalZoom().onZoomChanged = [&] { layout.markChanged(); };
//   panel->digitalZoom().setState({10, 20, 2.0});   // kept and shown at once
//
// UI thread only, like its panel.
#pragma once

#include <array>
#include <functional>

class QPoint;
class TfoViewerPanelVideo;

// The zoom factor and the source pixel at the picture's left and top.
struct PanelZoomState {
    double panX = 0;
    double panY = 0;
    double zoom = 1.0;
};

// Takes back every override cursor the panel's drags and zooms set.
void restorePanelCursors();

class PanelVideoZoom {
public:
    explicit PanelVideoZoom(TfoViewerPanelVideo& panel);
    PanelVideoZoom(const PanelVideoZoom&) = delete;
    PanelVideoZoom& operator=(const PanelVideoZoom&) = delete;

    PanelZoomState state() const { return state_; }
    // Keeps the state without showing it (a stored layout, a new viewer's start); apply() shows it.
    void keep(const PanelZoomState& state) { state_ = state; }
    // Keeps the state and shows it.
    void setState(const PanelZoomState& state);
    void reset();
    void apply();
    // Zooms to a part of the frame, given in thousandths of its width and height.
    void setRegion(int left, int top, int right, int bottom);

    // The wheel: the picture's zoom about point (x, y) of the video area, or the dewarper's zoom.
    void zoomDigital(int delta, int x, int y);
    void zoomDewarp(int delta);
    // A press starts a drag of the picture, or of the dewarper's view when dewarp, from the panel's press point;
    // false (no drag) while the viewer has no visible picture.
    bool beginDrag(bool dewarp);
    // The drag's moves; also keeps the source point under the mouse for the viewer.
    void panDigital(int x, int y);
    void panDewarp(int x, int y);
    // The release; true when a dewarp drag ended (its cursor goes).
    bool endDrag();
    bool digitalPanActive() const { return digitalPanActive_; }
    bool dewarpPanActive() const { return dewarpPanActive_; }

    // A dome's picture zooms digitally instead of the dome (recorded video).
    bool digitalZoomOnDomes = false;
    // Told after the wheel, a drag or a region changed the zoom.
    std::function<void()> onZoomChanged;

private:
    void reportChange();
    // The zoom cursor while the picture is zoomed past its fill, none at the fill.
    static void showZoomCursor(bool zoomed);

    TfoViewerPanelVideo& panel_;
    PanelZoomState state_;
    std::array<double, 2> pressPan_{0, 0};
    bool digitalPanActive_ = false;
    bool dewarpPanActive_ = false;
};
