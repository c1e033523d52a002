// The drawing objects of a shape drawing (ctrl_bitmap_drawing.h): one editable shape each (a zone, a
// tripwire, an ignore line, the perspective trapezoid, an object-size box, a privacy area, an on-screen
// message box or the text inside one). Each embeds one analytics-setup shape (vca_shapes.h), which holds the
// points in picture pixels and draws itself; the object adds what editing needs: the kind and index under
// which the owner knows it, its label, its flags, the state of a drag and the cursor to show, and the rules by
// which presses, drags and double clicks change the points inside the picture.
//
//   CtrlBitmapDrawPolygon zone;
//   zone.kind = "zone";
//   zone.index = 0;
//   zone.bitmapWidth = 1000;
//   zone.bitmapHeight = 1000;
//   zone.polygon.points = {{100, 100}, {300, 100}, {300, 300}};
//   zone.mousePress(200, 200);               // inside: the whole zone follows
//   zone.mouseMove(250, 200);                // moved 50 to the right, zone.changed is set
//   zone.mouseRelease(250, 200);
//
// The builders (the analytics and on-screen-message drawings) fill the objects and hand heap copies to the
// drawing, which owns them; copies are independent of the object they were made from, also in mid-drag.
// Objects never talk to a model or an owner. An object is used by one thread at a time: the drawing's lock
// guards it.
#pragma once

#include "common/media/overlay/vca_shapes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::graphics {
class IPainter;
class RyxBitmap;
class TRyxBitmapText;
}  // namespace vms_common::graphics

// The values of Qt::CursorShape the objects ask for.
namespace CursorShape {
constexpr int32_t Arrow = 0;
constexpr int32_t Cross = 2;
constexpr int32_t SizeVertical = 5;
constexpr int32_t SizeHorizontal = 6;
constexpr int32_t SizeRisingDiagonal = 7;
constexpr int32_t SizeFallingDiagonal = 8;
constexpr int32_t SizeAll = 9;
constexpr int32_t PointingHand = 13;
}  // namespace CursorShape

class CtrlBitmapDrawObject {
public:
    CtrlBitmapDrawObject();
    CtrlBitmapDrawObject(const CtrlBitmapDrawObject& other);
    CtrlBitmapDrawObject& operator=(const CtrlBitmapDrawObject& other);
    virtual ~CtrlBitmapDrawObject();

    // Selected: the shape shows its handle marks when the object is enabled and editable. Not selected: no
    // marks, and outline and fill are drawn more transparent (t + 3 (100 - t) / 4). Then the label, bold, 10
    // pixels right of and below the first point. Nothing for a missing or hidden shape.
    virtual void draw(vms_common::graphics::RyxBitmap& bitmap, vms_common::graphics::IPainter& painter);
    virtual vms_common::graphics::vca::VcaRyxBitmapObject* shape() = 0;
    virtual bool hitTest(int32_t x, int32_t y) = 0;
    // Updates the cursor; while pressed, drags (a point, the shape or a resize) and sets changed.
    virtual void mouseMove(int32_t x, int32_t y);
    // Ends the drag; changed stays as the last move left it.
    virtual void mouseRelease(int32_t x, int32_t y);
    virtual void mousePress(int32_t x, int32_t y);
    virtual void mouseDoubleClick(int32_t x, int32_t y);
    // The cursor for (x, y), also kept in cursorShape.
    virtual int32_t updateCursor(int32_t x, int32_t y) = 0;
    // Every point by (dx, dy), the step shortened so that all points stay inside the picture.
    virtual void moveBy(int32_t dx, int32_t dy);
    // One point by (dx, dy), limited to the picture.
    virtual void movePoint(int32_t index, int32_t dx, int32_t dy);
    virtual void resize(int32_t dx, int32_t dy);
    virtual void rotate(int32_t x, int32_t y);

    // The position among the objects of its kind in the model; -1: not a model object.
    int32_t index = -1;
    // Point moves are limited to 0..width-1 and 0..height-1.
    int32_t bitmapWidth = 0;
    int32_t bitmapHeight = 0;
    // The pointer at the press (rectangles) or at the last move (the others).
    int32_t lastX = 0;
    int32_t lastY = 0;
    // The point being dragged, -1 for none.
    int32_t dragPoint = 0;
    bool draggingPoint = false;
    std::string label;
    // The owner's kind text ("zone", "ignore", "boxes"...).
    std::string kind;
    int32_t cursorShape = CursorShape::Arrow;
    // The rectangle handle found at the press, 0 for none.
    int32_t hitPart = 0;
    bool enabled = true;
    bool selected = false;
    bool pressed = false;
    bool resizing = false;
    // The last move while pressed changed the points.
    bool changed = false;
    bool editable = true;

protected:
    void drawLabel(vms_common::graphics::RyxBitmap& bitmap);
    // x and y inside the picture.
    void clampPoint(vms_common::graphics::vca::IntPoint& point) const;

private:
    // Made on the first label drawn; never copied (a copy makes its own).
    std::unique_ptr<vms_common::graphics::TRyxBitmapText> labelText_;
};

// A text shown in the picture (the name inside an on-screen message box): never hit, never dragged.
class CtrlBitmapDrawText : public CtrlBitmapDrawObject {
public:
    CtrlBitmapDrawText() = default;

    vms_common::graphics::vca::VcaRyxBitmapObject* shape() override { return &text; }
    bool hitTest(int32_t, int32_t) override { return false; }
    // Keeps the cursor it has.
    int32_t updateCursor(int32_t, int32_t) override { return cursorShape; }

    vms_common::graphics::vca::VcaRyxBitmapText text;
};

// A two-point line: hit along the segment, dragged by an end or as a whole.
class CtrlBitmapDrawLine : public CtrlBitmapDrawObject {
public:
    CtrlBitmapDrawLine() = default;

    vms_common::graphics::vca::VcaRyxBitmapObject* shape() override { return &line; }
    bool hitTest(int32_t x, int32_t y) override;
    void mousePress(int32_t x, int32_t y) override;
    // 13 near an end, 9 on the line, else 0.
    int32_t updateCursor(int32_t x, int32_t y) override;

    vms_common::graphics::vca::VcaRyxBitmapLine line;
};

// Zones (closed) and tripwires (open): points within 5 pixels are dragged one by one, the rest of the shape
// drags it whole, and a double click removes or inserts a point within the shape's point limits.
class CtrlBitmapDrawPolygon : public CtrlBitmapDrawObject {
public:
    CtrlBitmapDrawPolygon() = default;

    vms_common::graphics::vca::VcaRyxBitmapObject* shape() override { return &polygon; }
    // On an edge (within 5 pixels; the closing edge only when closed) or inside.
    bool hitTest(int32_t x, int32_t y) override;
    // Of several points within 5 pixels the last one is dragged.
    void mousePress(int32_t x, int32_t y) override;
    void mouseDoubleClick(int32_t x, int32_t y) override { togglePoint(x, y); }
    int32_t updateCursor(int32_t x, int32_t y) override;
    // A point within 5 pixels goes while the polygon has more than its minimum; else, below the maximum, an
    // edge within 5 pixels gets the foot of the perpendicular from (x, y) as a new point after its start.
    virtual void togglePoint(int32_t x, int32_t y);

    vms_common::graphics::vca::VcaRyxBitmapPolygon polygon;
};

// The perspective trapezoid: points 0 and 1 the far corners, 2 and 3 the near ones, sides 0-3 and 1-2. Its
// sides extended meet on the horizon, which the object-size boxes scale against; its corners stay four.
class CtrlBitmapDrawPerspective : public CtrlBitmapDrawPolygon {
public:
    CtrlBitmapDrawPerspective();

    // The horizon and the guides to it (grey, 2 pixels, transparency 50) when there is one, then the shape.
    void draw(vms_common::graphics::RyxBitmap& bitmap, vms_common::graphics::IPainter& painter) override;
    void togglePoint(int32_t, int32_t) override {}

    // The picture row of the horizon for a picture of that size: where the extended sides meet, or -1 when
    // they are parallel, meet below a far corner, at or beyond the picture's height, or outside
    // (-width, 2 width) horizontally.
    int32_t computeHorizon(int32_t width, int32_t height) const;
    void updateHorizon(int32_t width, int32_t height) { horizonRow = computeHorizon(width, height); }

    int32_t horizonRow = -1;

private:
    // Where the extended sides meet (picture coordinates, x) when computeHorizon gives a row.
    bool horizonCrossing(int32_t width, int32_t height, int32_t& x, int32_t& row) const;
};

// A box: dragged whole from inside, resized by its eight handles down to minimumSize, turned by its ninth.
// Points: top-left, top-right, bottom-right, bottom-left; points 0 and 2 define it. Moves and resizes start
// from the rectangle saved at the press, so they depend only on the total displacement.
class CtrlBitmapDrawRectangle : public CtrlBitmapDrawObject {
public:
    CtrlBitmapDrawRectangle() = default;

    vms_common::graphics::vca::VcaRyxBitmapObject* shape() override { return &rectangle; }
    // Inside (borders included) or on a handle.
    bool hitTest(int32_t x, int32_t y) override;
    void mouseMove(int32_t x, int32_t y) override;
    void mousePress(int32_t x, int32_t y) override;
    int32_t updateCursor(int32_t x, int32_t y) override;
    void moveBy(int32_t dx, int32_t dy) override;
    void resize(int32_t dx, int32_t dy) override;
    void rotate(int32_t x, int32_t y) override;

    // Handles 1 and 8: falling diagonal; 3 and 6: rising; 2 and 7: vertical; 4 and 5: horizontal; else 0.
    static int32_t cursorForHandle(int32_t handle);

    vms_common::graphics::vca::VcaRyxBitmapRectangle rectangle;
    int32_t startLeft = 0;
    int32_t startTop = 0;
    int32_t startRight = 0;
    int32_t startBottom = 0;
    // The smallest width and height a resize leaves, pixels.
    int32_t minimumSize = 0;
    bool rotating = false;

protected:
    bool hasCorners() const { return rectangle.points.size() >= 3; }
    // The four corners of (left, top) - (right, bottom).
    void setCorners(int32_t left, int32_t top, int32_t right, int32_t bottom);
};

// The minimum and maximum object-size boxes: with a perspective horizon a move scales the box with its
// distance below the horizon (larger near the camera, smaller towards the horizon), never below minimumSize and
// never closer than 25 rows to the horizon; a box at or above the horizon does not move.
class CtrlBitmapDrawObjectSize : public CtrlBitmapDrawRectangle {
public:
    CtrlBitmapDrawObjectSize() = default;

    void moveBy(int32_t dx, int32_t dy) override;

    // -1: no perspective; the box moves as a plain rectangle.
    int32_t horizonRow = -1;
};
