// A video panel's area selection: while it is on, a drag over the picture draws a rubber band in the picture and
// the release reports the area, in the picture's pixels (or, for the cameras that take them so, in the pixels
// of the frame's visible part), for a dome to zoom into.
//
//   panel->areaSelection().onAreaSelected = [&](int l, int t, int r, int b, int w, int h) { ... };
//   panel->areaSelection().setActive(true);
//
// UI thread only, like its panel.
#pragma once

#include "common/media/overlay/overlay_objects.h"

#include <array>
#include <functional>

class TfoViewerPanelVideo;

class PanelAreaSelection {
public:
    explicit PanelAreaSelection(TfoViewerPanelVideo& panel);
    PanelAreaSelection(const PanelAreaSelection&) = delete;
    PanelAreaSelection& operator=(const PanelAreaSelection&) = delete;

    // While active, the panel's left-button drags select an area instead of panning.
    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }
    // The drag at panel point (x, y): its start, its moves, its end (which reports the area).
    void press(int x, int y);
    void drag(int x, int y);
    void release(int x, int y);
    // The rubber band, in the picture's pixels.
    const vms_common::graphics::TRyxBitmapRectangle& rectangle() const { return rectangle_; }

    // left, top, right, bottom and the width and height they are measured in.
    std::function<void(int left, int top, int right, int bottom, int width, int height)> onAreaSelected;

private:
    TfoViewerPanelVideo& panel_;
    vms_common::graphics::TRyxBitmapRectangle rectangle_;
    std::array<int, 2> start_{0, 0};
    std::array<int, 2> end_{0, 0};
    bool active_ = false;
};
