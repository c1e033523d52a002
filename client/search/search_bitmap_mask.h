// TCtrlBitmapMask: a coarse on/off mask that the operator paints with the mouse over a camera's picture in a
// video panel. The picture is divided into columns x rows cells; the left button marks the cells of the
// rectangle dragged over, the right button frees them. The editor draws nothing itself: it owns one filled
// rectangle per cell (red, 50 % transparent while marked, invisible while free), and its owner hands these to
// the overlay list of the panel's display context, which the engine draws over every frame.
//
//   TCtrlBitmapMask mask(40, 30);
//   mask.onInactivePress = [&](TCtrlBitmapMask&) { attachAgain(); };
//   mask.setPanel(panel);                              // the panel's mouse events come here
//   mask.setPicture(viewer->videoWidth(), viewer->videoHeight(), angle);
//   mask.addCells(context->overlayObjects);             // under the list's write lock
//   ...
//   std::vector<uint8_t> bytes = mask.mask;            // byte r * 40 + c: 1 marked
//
// The bytes stay in the camera's own orientation; with a rotation the grid on screen turns with the picture.
// Cell rectangles are in device pixels of the picture area, so the grid covers the picture at any screen
// scale.
//
// UI thread only. The cells are read by the engine threads that draw the list they were handed to: every
// change of a cell runs inside guardCells, which the owner sets to hold that list's lock. The cells stay the
// editor's; a list that holds them must drop them before the editor goes (the owner does so).
#pragma once

#include "client/viewer/panels/panel_mouse_attachment.h"
#include "client/widgets/drawing/mouse_events.h"
#include "common/base/lists/typed_list.h"
#include "common/media/overlay/overlay_objects.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

class TfoViewerPanelVideo;

class TCtrlBitmapMask : public IMouseEvents {
public:
    using OverlayList = kova::TypedList<vms_common::graphics::TRyxBitmapObject*>;
    using Callback = std::function<void(TCtrlBitmapMask&)>;
    // Runs `change` (which writes cells); see the class comment.
    using CellGuard = std::function<void(const std::function<void()>& change)>;

    // All cells free and invisible; not active, not read-only, no callbacks.
    TCtrlBitmapMask(int32_t columns, int32_t rows);
    // Stops being the panel's mouse-event handler.
    ~TCtrlBitmapMask() override;
    TCtrlBitmapMask(const TCtrlBitmapMask&) = delete;
    TCtrlBitmapMask& operator=(const TCtrlBitmapMask&) = delete;

    // The previous panel no longer sends its mouse events here (unless another handler took them over); the
    // new one (null: none) does. The mask and the cells stay as they are.
    void setPanel(TfoViewerPanelVideo* panel);
    // Null once the panel is gone.
    TfoViewerPanelVideo* panel() const;
    // The camera picture's size and rotation (0, 90, 180 or 270 degrees). A zero size makes the editor
    // inactive; otherwise, with a panel, it becomes active and lays the cells out over the picture's place in
    // the panel. Without a panel only the values are kept.
    void setPicture(int32_t width, int32_t height, int32_t rotation);
    // Copies columns x rows bytes (shorter input: the rest free), then updateCells.
    void setMask(const std::vector<uint8_t>& bytes);
    // Every cell free, the panel's picture refreshed, then onChanged.
    void clear();
    // Appends every cell, row by row, to the list (the caller holds its lock); the list does not own them.
    void addCells(OverlayList& overlay);
    // Takes every cell out of the list (the caller holds its lock).
    void removeCells(OverlayList& overlay) const;
    // Every cell's transparency from the mask: 50 marked, 100 free.
    void updateCells();

    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    bool active() const { return active_; }
    const vms_common::graphics::TRyxBitmapRectangle& cell(int32_t column, int32_t row) const;
    // The picture's place in the panel, in device pixels: left, top, width, height.
    int32_t areaLeft() const { return areaLeft_; }
    int32_t areaTop() const { return areaTop_; }
    int32_t areaWidth() const { return areaWidth_; }
    int32_t areaHeight() const { return areaHeight_; }
    // The cell under a position in the panel (logical pixels), as the mouse finds it; false while inactive.
    bool cellAt(double x, double y, int32_t& column, int32_t& row) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // One byte per cell, index r * columns + c: 1 marked, 0 free. An owner that writes it calls updateCells.
    std::vector<uint8_t> mask;
    // The mouse changes nothing.
    bool readOnly = false;
    // An edit ended (release) or the mask was cleared.
    Callback onChanged;
    // A press while the picture size is not known; when it makes the editor active, the press paints.
    Callback onInactivePress;
    // Empty: the change runs as it is.
    CellGuard guardCells;

private:
    void changeCells(const std::function<void()>& change);
    void layOutCells();
    void setCell(int32_t column, int32_t row, uint8_t value);
    void refreshPanel();
    // The panel's device pixels per logical pixel (1 without a panel).
    double pixelRatio() const;

    // The panel the editor paints on, whose mouse events reach it.
    VideoPanelAttachment attachment_{*this};
    std::vector<vms_common::graphics::TRyxBitmapRectangle> cells_;
    std::vector<uint8_t> maskAtPress_;
    bool active_ = false;
    bool painting_ = false;
    bool erasing_ = false;
    int32_t columns_;
    int32_t rows_;
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
    int32_t rotation_ = 0;
    int32_t areaWidth_ = 0;
    int32_t areaHeight_ = 0;
    int32_t areaLeft_ = 0;
    int32_t areaTop_ = 0;
    int32_t startColumn_ = 0;
    int32_t startRow_ = 0;
};
