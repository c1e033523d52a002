/*
 * Draws the lines, zones, rectangles and labels of the analytics setup and tells which part of a
 * shape a point hits. A draw() loads the shape's settings into the painter, which keeps them
 * between calls, then draws the body and, for a selected line, polygon or rectangle, the handles
 * on top. drawHandle() overwrites pen and fill settings, so handles come last. The hit tests
 * compute handle positions just as the drawing does, and handleAt() returns 0 when no handle is
 * hit.
 */
#include "common/media/overlay/vca_shapes.h"

#include "common/media/overlay/details/overlay_raster.h"
#include "common/system/os/os_utilities.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vms_common::graphics::vca {

namespace {

using details::kOverlayPi;
using details::truncateToInt32;

int32_t vcaShapesSaturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void vcaShapesApplyPen(IPainter& painter, const VcaRyxBitmapObject& shape)
{
    painter.setLineWidth(shape.lineWidth);
    painter.setPenColor(shape.penColor);
    painter.setTransparency(shape.transparency);
    painter.setFillColor(shape.fillColor);
    painter.setFillTransparency(shape.fillTransparency);
}

}  // namespace

void VcaRyxBitmapObject::setPen(int32_t width, int32_t colour, int32_t transparencyPercent)
{
    lineWidth = width;
    penColor = colour;
    transparency = transparencyPercent;
}

void VcaRyxBitmapObject::setFill(int32_t colour, int32_t transparencyPercent)
{
    fillColor = colour;
    fillTransparency = transparencyPercent;
}

void VcaRyxBitmapObject::drawHandle(IPainter& painter, int32_t x, int32_t y) const
{
    drawHandleAt(painter, x, y, kova::tickCount());
}

void VcaRyxBitmapObject::drawHandleAt(IPainter& painter, int32_t x, int32_t y, uint32_t tick) const
{
    painter.setLineWidth(1);
    painter.setPenColor(penColor);
    painter.setTransparency(transparency);
    painter.setFillColor(penColor);
    painter.setFillTransparency(transparency);
    // Runs from 0 to 59 over 1000 ticks (tick 500 gives 30). The dashes repeat every 60 degrees,
    // so the step from 59 back to 0 continues the pattern and the ring seems to turn.
    const int32_t start = int32_t(tick % 1000) * 6 / 100;
    int32_t previousX = 0;
    int32_t previousY = 0;
    for (int32_t k = 0; k < 6; ++k) {
        // A dash of 30 degrees, then a gap of 30: with start 30 the first covers 30 to 59 and the
        // sixth 330 to 359.
        for (int32_t d = start + 60 * k; d <= start + 60 * k + 29; ++d) {
            const double theta = d * kOverlayPi / 180.0;
            const float outerX = float(8.0 * std::sin(theta));
            const float outerY = float(-8.0 * std::cos(theta));
            const int32_t ox = int32_t(outerX);
            const int32_t oy = int32_t(outerY);
            // One degree is less than a pixel at radius 8, so neighbouring steps with the same
            // whole-pixel offset are plotted once: 1 and 2 degrees both truncate to (0, -7). The
            // initial (0, 0) cannot match, as one offset is at least 5 at this radius.
            if (ox == previousX && oy == previousY) {
                continue;
            }
            painter.plotSubpixel(float(x) + outerX, float(y) + outerY);
            painter.plotSubpixel(float(x) + float(7.0 * std::sin(theta)), float(y) + float(-7.0 * std::cos(theta)));
            previousX = ox;
            previousY = oy;
        }
    }
}

void VcaRyxBitmapObject::drawHandles(IPainter& painter) const
{
    for (const IntPoint& p : points) {
        drawHandle(painter, p.x, p.y);
    }
}

// ---------------------------------------------------------------------------------------------------------

void VcaRyxBitmapLine::draw(RyxBitmap& /*target*/, IPainter& painter)
{
    if (points.size() < 2) {
        return;
    }
    // Only colour and width are set here; the transparency is the one the painter already holds.
    painter.setPenColor(penColor);
    painter.setLineWidth(lineWidth);
    painter.drawLine(points[0].x, points[0].y, points[1].x, points[1].y);
    if (selected) {
        drawHandle(painter, points[0].x, points[0].y);
        drawHandle(painter, points[1].x, points[1].y);
    }
}

bool VcaRyxBitmapLine::contains(int32_t x, int32_t y) const
{
    if (points.size() < 2) {
        return false;
    }
    return distanceToSegment(x, y, points[0].x, points[0].y, points[1].x, points[1].y) < 5.0;
}

// Tests a square of 9 x 9 pixels around each end, and the first end wins where the squares
// overlap. Unlike the rectangle's version it does not ask whether the shape is selected.
int32_t VcaRyxBitmapLine::handleAt(int32_t x, int32_t y) const
{
    if (points.size() < 2) {
        return 0;
    }
    auto near = [x, y](const IntPoint& p) {
        return std::llabs(int64_t(x) - p.x) <= 4 && std::llabs(int64_t(y) - p.y) <= 4;
    };
    if (near(points[0])) {
        return 4;
    }
    if (near(points[1])) {
        return 5;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------

void VcaRyxBitmapPolygon::draw(RyxBitmap& /*target*/, IPainter& painter)
{
    vcaShapesApplyPen(painter, *this);
    painter.drawPolygon(points, closed, filled);
    // 1 puts the arrows at the edge heading plus 90 degrees, 2 at minus 90, and 3 draws both.
    if (arrows == 1 || arrows == 3) {
        drawArrows(painter, 90.0);
    }
    if (arrows == 2 || arrows == 3) {
        drawArrows(painter, -90.0);
    }
    if (selected) {
        drawHandles(painter);
    }
}

void VcaRyxBitmapPolygon::drawArrows(IPainter& painter, double turn) const
{
    if (points.size() < 2) {
        return;
    }
    // The edge from the last point back to the first gets no arrow, even when the polygon is
    // closed.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        drawArrow(painter, int32_t(i), turn);
    }
}

void VcaRyxBitmapPolygon::drawArrow(IPainter& painter, int32_t i, double turn) const
{
    if (i < 0 || size_t(i) + 1 >= points.size()) {
        return;
    }
    const IntPoint& a = points[size_t(i)];
    const IntPoint& b = points[size_t(i) + 1];
    // An edge without length has no direction: heading() would return NaN.
    if (a == b) {
        return;
    }
    const RealPoint middle{(double(a.x) + b.x) * 0.5, (double(a.y) + b.y) * 0.5};
    const double edgeHeading = double(float(heading(double(b.x) - a.x, double(b.y) - a.y)));
    // For an edge (0,0) to (100,0) the heading is 90; a turn of 90 makes w 180, downwards. The
    // shaft runs from (50, 0) to the tip (50, 25), and the barbs leave the tip at 45 and 315
    // degrees, ending near (60, 14) and (39, 14).
    const double w = edgeHeading + turn;
    const RealPoint tip = pointAtHeading(middle, w, 25.0);
    const int32_t tipX = truncateToInt32(tip.x);
    const int32_t tipY = truncateToInt32(tip.y);
    painter.drawLine(truncateToInt32(middle.x), truncateToInt32(middle.y), tipX, tipY);
    const RealPoint barb1 = pointAtHeading(tip, w - 135.0, 15.0);
    painter.drawLine(tipX, tipY, truncateToInt32(barb1.x), truncateToInt32(barb1.y));
    const RealPoint barb2 = pointAtHeading(tip, w + 135.0, 15.0);
    painter.drawLine(tipX, tipY, truncateToInt32(barb2.x), truncateToInt32(barb2.y));
}

// ---------------------------------------------------------------------------------------------------------

VcaRyxBitmapRectangle::VcaRyxBitmapRectangle()
{
    // There is no points[2] yet, the opposite corner that the other methods read; they test
    // hasCorners() first.
    points = {{0, 0}, {0, 0}};
}

// Moves on an ellipse around the centre whose half axes are 25 pixels longer than the rectangle's.
// For (0,0)-(100,60) the centre is (50, 30) and the half axes are 75 and 55: angle 0 gives (50,
// 85), below the shape, and 90 gives (-25, 30), to its left.
IntPoint VcaRyxBitmapRectangle::rotationHandle(int32_t x0, int32_t y0, int32_t x2, int32_t y2, int32_t angle)
{
    const int64_t cx = (int64_t(x0) + x2) / 2;
    const int64_t cy = (int64_t(y0) + y2) / 2;
    const int64_t hw = (int64_t(x2) - x0) / 2 + 25;
    const int64_t hh = (int64_t(y2) - y0) / 2 + 25;
    const double r = -double(angle) / 57.29577957855229;
    return {truncateToInt32(double(cx) + double(hw) * std::sin(r)),
            truncateToInt32(double(cy) + double(hh) * std::cos(r))};
}

void VcaRyxBitmapRectangle::draw(RyxBitmap& /*target*/, IPainter& painter)
{
    if (!hasCorners()) {
        return;
    }
    const int32_t x0 = points[0].x;
    const int32_t y0 = points[0].y;
    const int32_t x2 = points[2].x;
    const int32_t y2 = points[2].y;
    vcaShapesApplyPen(painter, *this);
    // The painter ends a rectangle at x + w - 1, so the + 1 makes it reach x2: from 10 to 14 is a
    // width of 5.
    painter.drawRect(x0, y0, vcaShapesSaturate(int64_t(x2) - x0 + 1), vcaShapesSaturate(int64_t(y2) - y0 + 1), filled);
    // Has to precede the handles, which would leave the painter at line width 1 instead of the
    // shape's own.
    if (rotatable && selected) {
        drawRotationLine(painter, x0, y0, x2, y2, angle);
    }
    if (selected) {
        drawHandles(painter, x0, y0, x2, y2);
    }
}

// Works from the two opposite corners alone. Side middles and the rotation handle appear under the
// same flags that handleAt() checks, so a handle that is not drawn cannot be grabbed.
void VcaRyxBitmapRectangle::drawHandles(IPainter& painter, int32_t x0, int32_t y0, int32_t x2, int32_t y2) const
{
    drawHandle(painter, x0, y0);
    drawHandle(painter, x2, y0);
    drawHandle(painter, x0, y2);
    drawHandle(painter, x2, y2);
    if (!noSideHandles) {
        const int32_t mx = int32_t((int64_t(x0) + x2) / 2);
        const int32_t my = int32_t((int64_t(y0) + y2) / 2);
        drawHandle(painter, mx, y0);
        drawHandle(painter, x0, my);
        drawHandle(painter, x2, my);
        drawHandle(painter, mx, y2);
    }
    if (rotatable) {
        const IntPoint handle = rotationHandle(x0, y0, x2, y2, angle);
        drawHandle(painter, handle.x, handle.y);
    }
}

void VcaRyxBitmapRectangle::drawRotationLine(IPainter& painter, int32_t x0, int32_t y0, int32_t x2, int32_t y2,
                                             int32_t rotation) const
{
    const IntPoint handle = rotationHandle(x0, y0, x2, y2, rotation);
    const int32_t mx = int32_t((int64_t(x0) + x2) / 2);
    const int32_t my = int32_t((int64_t(y0) + y2) / 2);
    painter.drawLine(mx, my, handle.x, handle.y);
}

// The corners may be in either order, as after dragging one past the other, and the border itself
// counts as inside.
bool VcaRyxBitmapRectangle::contains(int32_t x, int32_t y) const
{
    if (!hasCorners()) {
        return false;
    }
    const int32_t x0 = points[0].x;
    const int32_t y0 = points[0].y;
    const int32_t x2 = points[2].x;
    const int32_t y2 = points[2].y;
    return std::min(x0, x2) <= x && x <= std::max(x0, x2) && std::min(y0, y2) <= y && y <= std::max(y0, y2);
}

int32_t VcaRyxBitmapRectangle::handleAt(int32_t x, int32_t y) const
{
    if (!selected || !hasCorners()) {
        return 0;
    }
    const int32_t x0 = points[0].x;
    const int32_t y0 = points[0].y;
    const int32_t x2 = points[2].x;
    const int32_t y2 = points[2].y;
    const int32_t mx = int32_t((int64_t(x0) + x2) / 2);
    const int32_t my = int32_t((int64_t(y0) + y2) / 2);
    const IntPoint rotation = rotationHandle(x0, y0, x2, y2, angle);
    struct Handle {
        int32_t number;
        IntPoint at;
        bool active;
    };
    const bool sides = !noSideHandles;
    // The order decides where handles overlap on a small shape: rotation first, then left and
    // right middles, and each top or bottom middle before its corners. On a rectangle (0,0)-(8,8)
    // with side handles, a click at (0, 0) is 4 pixels from the left middle (0, 4), so it returns
    // 4 and not corner 1.
    const Handle order[] = {{9, rotation, rotatable}, {4, {x0, my}, sides}, {5, {x2, my}, sides},
                            {2, {mx, y0}, sides},     {3, {x2, y0}, true},  {1, {x0, y0}, true},
                            {7, {mx, y2}, sides},     {8, {x2, y2}, true},  {6, {x0, y2}, true}};
    for (const Handle& h : order) {
        if (h.active && std::llabs(int64_t(x) - h.at.x) <= 4 && std::llabs(int64_t(y) - h.at.y) <= 4) {
            return h.number;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------

void VcaRyxBitmapText::draw(RyxBitmap& /*target*/, IPainter& painter)
{
    // A text colour of -1 means the pen colour is used, so -1 cannot serve as a colour of its own.
    painter.setTextColor(textColor == -1 ? penColor : textColor);
    painter.setFontSize(fontSize);
    painter.setShadowColor(shadowColor);
    painter.setShadow(shadow);
    painter.drawTextBlock(rect, flags, lines);
}

}  // namespace vms_common::graphics::vca
