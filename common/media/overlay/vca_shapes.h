// The shapes of the analytics-setup screens: detection zones (polygons with optional direction arrows),
// tripwires (lines), boxes (rectangles with an optional rotation handle) and text labels. They hold
// their geometry in picture pixels and draw themselves through a painter (in practice vca::RyxPainter);
// the screens' drawing controllers own one shape each, move its points and ask the hit tests what the
// mouse is on. A selected shape shows animated handles: rings of six dashes that turn once per second.
//
//   VcaRyxBitmapPolygon zone;
//   zone.points = {{100, 100}, {300, 100}, {300, 250}};
//   zone.setPen(1, 0x00FF00, 0);
//   zone.arrows = 1;                         // one arrow per edge, turned clockwise
//   zone.selected = true;
//   zone.draw(picture, painter);
//
// Used on the GUI thread only.
#pragma once

#include "common/media/overlay/overlay_painter.h"
#include "common/media/overlay/vca_geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::graphics::vca {

class VcaRyxBitmapObject {
public:
    VcaRyxBitmapObject() = default;
    virtual ~VcaRyxBitmapObject() = default;

    void setPen(int32_t width, int32_t colour, int32_t transparencyPercent);
    void setColor(int32_t colour) { penColor = colour; }
    void setFill(int32_t colour, int32_t transparencyPercent);
    void setFillColor(int32_t colour) { fillColor = colour; }

    // The animated ring at (x, y), turned by the current tick count.
    void drawHandle(IPainter& painter, int32_t x, int32_t y) const;
    // The same at a given millisecond tick count.
    void drawHandleAt(IPainter& painter, int32_t x, int32_t y, uint32_t tick) const;
    // drawHandle at every point in order.
    void drawHandles(IPainter& painter) const;

    // Draws through the painter only; the target is passed along.
    virtual void draw(RyxBitmap& target, IPainter& painter) = 0;

    std::vector<IntPoint> points;
    std::string fontName = "Tahoma";
    int32_t fontSize = 9;
    int32_t textColor = -1;  // -1: the pen colour
    int32_t penColor = 0;
    int32_t transparency = 0;
    int32_t lineWidth = 1;
    int32_t fillColor = 0;
    int32_t fillTransparency = 0;
    bool selected = false;
    bool visible = true;  // For the owner; drawing does not test it.
};

class VcaRyxBitmapLine : public VcaRyxBitmapObject {
public:
    VcaRyxBitmapLine() = default;

    // Points 0 and 1 are the ends; a line with fewer points draws nothing and is never hit.
    void draw(RyxBitmap& target, IPainter& painter) override;
    // Closer than 5 pixels to the segment.
    bool contains(int32_t x, int32_t y) const;
    // 4 within 4 pixels (each way) of point 0, else 5 for point 1, else 0.
    int32_t handleAt(int32_t x, int32_t y) const;
};

class VcaRyxBitmapPolygon : public VcaRyxBitmapObject {
public:
    VcaRyxBitmapPolygon() = default;

    void draw(RyxBitmap& target, IPainter& painter) override;
    // An arrow on each edge but the closing one; nothing for fewer than two points.
    void drawArrows(IPainter& painter, double turn) const;
    // The arrow of edge i (point i to point i + 1), turned by turn degrees (+90 or -90) from the edge's
    // heading; nothing for an edge without length.
    void drawArrow(IPainter& painter, int32_t i, double turn) const;

    // 0 none, 1 turned clockwise, 2 counter-clockwise, 3 both; other values none.
    int32_t arrows = 0;
    bool closed = true;
    bool filled = false;
    // Limits the editing controller respects when deleting and inserting points.
    int32_t minPoints = 0;
    int32_t maxPoints = 2147483647;
};

class VcaRyxBitmapRectangle : public VcaRyxBitmapObject {
public:
    // Two points (0, 0); the owner sets the corners (point 0 and point 2 of at least three) before
    // drawing. With fewer than three points nothing is drawn and nothing is hit.
    VcaRyxBitmapRectangle();

    void draw(RyxBitmap& target, IPainter& painter) override;
    void drawHandles(IPainter& painter, int32_t x0, int32_t y0, int32_t x2, int32_t y2) const;
    void drawRotationLine(IPainter& painter, int32_t x0, int32_t y0, int32_t x2, int32_t y2, int32_t angle) const;
    // 25 pixels beyond the rectangle's edge in the direction of angle (0: below the bottom's middle).
    static IntPoint rotationHandle(int32_t x0, int32_t y0, int32_t x2, int32_t y2, int32_t angle);
    bool contains(int32_t x, int32_t y) const;
    // 1 to 8 corner and side handles, 9 the rotation handle, 0 none; overlapping hits resolve in the
    // order 9, 4, 5, 2, 3, 1, 7, 8, 6.
    int32_t handleAt(int32_t x, int32_t y) const;

    int32_t angle = 0;
    bool filled = false;
    bool noSideHandles = false;
    bool rotatable = false;

private:
    bool hasCorners() const { return points.size() >= 3; }
};

class VcaRyxBitmapText : public VcaRyxBitmapObject {
public:
    VcaRyxBitmapText() = default;

    void draw(RyxBitmap& target, IPainter& painter) override;

    std::vector<std::string> lines;
    int32_t flags = 0;  // Qt alignment flags, as the painters' text blocks take them
    PainterRect rect;
    int32_t shadowColor = 0;
    bool shadow = false;
};

}  // namespace vms_common::graphics::vca
