/*
 * Implements how single shapes over a picture are hit, dragged, resized and drawn, all in picture
 * pixels. A press records where it landed and which part was grabbed, each move turns the
 * pointer's travel into new points kept inside the picture, and the release clears the grab but
 * leaves the changed mark for the caller to read. Lines and polygons add up small steps from the
 * last position, while rectangles work from the corners saved at the press. The perspective shape
 * derives a horizon from its sides, and the object-size box scales itself by its distance from a
 * horizon row.
 */
#include "client/widgets/drawing/ctrl_bitmap_objects.h"

#include "common/media/overlay/overlay_painter.h"
#include "common/media/overlay/overlay_text.h"
#include "common/media/overlay/vca_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vca = vms_common::graphics::vca;

namespace {

// Points and edges closer than this (picture pixels) are under the pointer.
constexpr double kDrawObjectsReach = 5.0;
constexpr double kDrawObjectsPi = 3.14159265;

// The more transparent value an unselected shape is drawn with.
int32_t drawObjectsFaded(int32_t transparency)
{
    // Goes three quarters of the way to fully transparent, in whole percent: 25 becomes 25 + 225 /
    // 4 = 81, 75 becomes 93, and 100 stays 100.
    return transparency + (3 * (100 - transparency)) / 4;
}

int32_t drawObjectsLimit(int64_t value, int32_t size)
{
    // Yields 0 to size - 1, and 0 when there is no size. The value is 64-bit so that callers can
    // add a step to a coordinate without overflow.
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max<int64_t>(int64_t(size) - 1, 0)));
}

}  // namespace

// ---- CtrlBitmapDrawObject

CtrlBitmapDrawObject::CtrlBitmapDrawObject(const CtrlBitmapDrawObject& other)
    : index(other.index), bitmapWidth(other.bitmapWidth), bitmapHeight(other.bitmapHeight), lastX(other.lastX),
      lastY(other.lastY), dragPoint(other.dragPoint), draggingPoint(other.draggingPoint), label(other.label),
      kind(other.kind), cursorShape(other.cursorShape), hitPart(other.hitPart), enabled(other.enabled),
      selected(other.selected), pressed(other.pressed), resizing(other.resizing), changed(other.changed),
      editable(other.editable)
{
}

// Copies the state but not labelText_, which drawLabel creates when it is first needed. A new
// field has to be added both here and in the copy constructor, as neither picks it up by itself.
CtrlBitmapDrawObject& CtrlBitmapDrawObject::operator=(const CtrlBitmapDrawObject& other)
{
    if (this != &other) {
        index = other.index;
        bitmapWidth = other.bitmapWidth;
        bitmapHeight = other.bitmapHeight;
        lastX = other.lastX;
        lastY = other.lastY;
        dragPoint = other.dragPoint;
        draggingPoint = other.draggingPoint;
        label = other.label;
        kind = other.kind;
        cursorShape = other.cursorShape;
        hitPart = other.hitPart;
        enabled = other.enabled;
        selected = other.selected;
        pressed = other.pressed;
        resizing = other.resizing;
        changed = other.changed;
        editable = other.editable;
    }
    return *this;
}

CtrlBitmapDrawObject::CtrlBitmapDrawObject() = default;

CtrlBitmapDrawObject::~CtrlBitmapDrawObject() = default;

void CtrlBitmapDrawObject::draw(vms_common::graphics::RyxBitmap& bitmap, vms_common::graphics::IPainter& painter)
{
    vca::VcaRyxBitmapObject* drawn = shape();
    if (drawn == nullptr || !drawn->visible) {
        return;
    }
    if (selected) {
        // The shape is told it is selected only while the object can be edited; a locked one still
        // keeps its full colours, because the fading below depends on this object's own flag.
        drawn->selected = enabled && editable;
        drawn->draw(bitmap, painter);
    } else {
        drawn->selected = false;
        // The configured values are saved and put back after drawing. Without that every frame
        // would fade the shape further: 25, then 81, then 95.
        const int32_t outline = drawn->transparency;
        const int32_t fill = drawn->fillTransparency;
        drawn->transparency = drawObjectsFaded(outline);
        drawn->fillTransparency = drawObjectsFaded(fill);
        drawn->draw(bitmap, painter);
        drawn->transparency = outline;
        drawn->fillTransparency = fill;
    }
    if (!label.empty()) {
        drawLabel(bitmap);
    }
}

void CtrlBitmapDrawObject::drawLabel(vms_common::graphics::RyxBitmap& bitmap)
{
    vca::VcaRyxBitmapObject* drawn = shape();
    // A shape without points has nowhere to put its label.
    if (drawn == nullptr || drawn->points.empty()) {
        return;
    }
    if (!labelText_) {
        labelText_ = std::make_unique<vms_common::graphics::TRyxBitmapText>();
    }
    vms_common::graphics::FontSettings& font = labelText_->font();
    font.name = drawn->fontName;
    font.size.setPointSize(drawn->fontSize);
    font.style = 1;
    // A text colour of -1 means none is set, and the label takes the outline's colour.
    font.color = static_cast<uint32_t>(drawn->textColor == -1 ? drawn->penColor : drawn->textColor);
    labelText_->drawAt(drawn->points[0].x + 10, drawn->points[0].y + 10, label, bitmap);
}

void CtrlBitmapDrawObject::clampPoint(vca::IntPoint& point) const
{
    point.x = drawObjectsLimit(point.x, bitmapWidth);
    point.y = drawObjectsLimit(point.y, bitmapHeight);
}

// Each move applies only the travel since the previous one, so lastX and lastY advance every time.
// An active resize goes before a grabbed point, and without either the whole shape moves. changed
// is set even if the picture's edge absorbed the whole step.
void CtrlBitmapDrawObject::mouseMove(int32_t x, int32_t y)
{
    changed = false;
    updateCursor(x, y);
    if (!pressed) {
        return;
    }
    const int32_t dx = x - lastX;
    const int32_t dy = y - lastY;
    lastX = x;
    lastY = y;
    if (resizing) {
        resize(dx, dy);
    } else if (draggingPoint) {
        movePoint(dragPoint, dx, dy);
    } else {
        moveBy(dx, dy);
    }
    changed = true;
}

// Leaves changed alone: the drawing reads it right after this call to decide whether the points go
// to the owner.
void CtrlBitmapDrawObject::mouseRelease(int32_t /*x*/, int32_t /*y*/)
{
    pressed = false;
    resizing = false;
    draggingPoint = false;
    dragPoint = -1;
    hitPart = 0;
}

// Does not set pressed, so a kind of object that does not override this cannot be dragged by
// mouseMove.
void CtrlBitmapDrawObject::mousePress(int32_t /*x*/, int32_t /*y*/)
{
}

void CtrlBitmapDrawObject::mouseDoubleClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CtrlBitmapDrawObject::moveBy(int32_t dx, int32_t dy)
{
    vca::VcaRyxBitmapObject* moved = shape();
    if (moved == nullptr) {
        return;
    }
    int64_t stepX = dx;
    int64_t stepY = dy;
    // One step is shortened until it suits every point, so the shape keeps its form at the edge
    // instead of being squashed. In a picture 100 wide with points at x 10 and 90, a step of 20
    // passes the first point, is cut to 9 by the second, and gives 19 and 99.
    for (const vca::IntPoint& p : moved->points) {
        if (p.x + stepX < 0) {
            stepX = -int64_t(p.x);
        } else if (p.x + stepX >= bitmapWidth) {
            stepX = int64_t(bitmapWidth) - 1 - p.x;
        }
        if (p.y + stepY < 0) {
            stepY = -int64_t(p.y);
        } else if (p.y + stepY >= bitmapHeight) {
            stepY = int64_t(bitmapHeight) - 1 - p.y;
        }
    }
    for (vca::IntPoint& p : moved->points) {
        p.x = static_cast<int32_t>(p.x + stepX);
        p.y = static_cast<int32_t>(p.y + stepY);
    }
}

// Unlike moveBy this limits the one point by itself, so the shape changes form. An index outside
// the list, such as the -1 of no grabbed point, is ignored.
void CtrlBitmapDrawObject::movePoint(int32_t pointIndex, int32_t dx, int32_t dy)
{
    vca::VcaRyxBitmapObject* moved = shape();
    if (moved == nullptr || pointIndex < 0 || size_t(pointIndex) >= moved->points.size()) {
        return;
    }
    vca::IntPoint& p = moved->points[size_t(pointIndex)];
    p.x = drawObjectsLimit(int64_t(p.x) + dx, bitmapWidth);
    p.y = drawObjectsLimit(int64_t(p.y) + dy, bitmapHeight);
}

void CtrlBitmapDrawObject::resize(int32_t /*dx*/, int32_t /*dy*/)
{
}

void CtrlBitmapDrawObject::rotate(int32_t /*x*/, int32_t /*y*/)
{
}

// ---- CtrlBitmapDrawLine

bool CtrlBitmapDrawLine::hitTest(int32_t x, int32_t y)
{
    return line.contains(x, y);
}

void CtrlBitmapDrawLine::mousePress(int32_t x, int32_t y)
{
    lastX = x;
    lastY = y;
    pressed = true;
    resizing = false;
    draggingPoint = false;
    dragPoint = -1;
    // The loop does not stop at the first match, so when both ends are in reach the second one is
    // grabbed. With neither in reach, the drag moves the whole line.
    for (size_t i = 0; i < line.points.size() && i < 2; ++i) {
        if (vca::distance(x, y, line.points[i].x, line.points[i].y) < kDrawObjectsReach) {
            draggingPoint = true;
            dragPoint = int32_t(i);
        }
    }
}

int32_t CtrlBitmapDrawLine::updateCursor(int32_t x, int32_t y)
{
    // The ends are tested before the line, in keeping with mousePress, where grabbing an end takes
    // precedence over moving the line.
    if (vca::vertexAt(line.points, x, y, kDrawObjectsReach) >= 0) {
        cursorShape = CursorShape::PointingHand;
    } else if (line.contains(x, y)) {
        cursorShape = CursorShape::SizeAll;
    } else {
        cursorShape = CursorShape::Arrow;
    }
    return cursorShape;
}

// ---- CtrlBitmapDrawPolygon

bool CtrlBitmapDrawPolygon::hitTest(int32_t x, int32_t y)
{
    // Checking the edges first lets a press just outside the outline, within the reach, still take
    // the polygon.
    if (vca::edgeAt(polygon.points, x, y, polygon.closed, kDrawObjectsReach) >= 0) {
        return true;
    }
    return vca::pointInPolygon(polygon.points, x, y);
}

void CtrlBitmapDrawPolygon::mousePress(int32_t x, int32_t y)
{
    lastX = x;
    lastY = y;
    pressed = true;
    resizing = false;
    draggingPoint = false;
    dragPoint = -1;
    // Of several corners in reach the last one in the list is grabbed; with none, the drag moves
    // the whole polygon.
    for (size_t i = 0; i < polygon.points.size(); ++i) {
        if (vca::distance(x, y, polygon.points[i].x, polygon.points[i].y) < kDrawObjectsReach) {
            draggingPoint = true;
            dragPoint = int32_t(i);
        }
    }
}

int32_t CtrlBitmapDrawPolygon::updateCursor(int32_t x, int32_t y)
{
    cursorShape = CursorShape::Arrow;
    // The outermost pixels show the arrow. The drawing maps a pointer outside the picture onto
    // exactly these pixels, so at width 100 a pointer far to the right arrives as x 99 and gets no
    // shape cursor.
    if (x < 1 || x >= bitmapWidth - 1 || y < 1 || y >= bitmapHeight - 1) {
        return cursorShape;
    }
    const int64_t count = int64_t(polygon.points.size());
    if (vca::vertexAt(polygon.points, x, y, kDrawObjectsReach) >= 0) {
        cursorShape = CursorShape::PointingHand;
    } else if (vca::edgeAt(polygon.points, x, y, polygon.closed, kDrawObjectsReach) >= 0 && count < polygon.maxPoints) {
        // The cross marks a place where togglePoint can insert a corner. At maxPoints the edge is
        // passed over, and the pointer may still count as inside the body.
        cursorShape = CursorShape::Cross;
    } else if (polygon.closed && vca::pointInPolygon(polygon.points, x, y)) {
        cursorShape = CursorShape::SizeAll;
    }
    return cursorShape;
}

// Removes the corner under the pointer, or else adds one on the edge under it. changed is set only
// if the list really changed, so a polygon at its minimum or maximum stays as it is.
void CtrlBitmapDrawPolygon::togglePoint(int32_t x, int32_t y)
{
    std::vector<vca::IntPoint>& points = polygon.points;
    const int64_t count = int64_t(points.size());
    const int32_t vertex = vca::vertexAt(points, x, y, kDrawObjectsReach);
    if (vertex >= 0) {
        if (count > polygon.minPoints) {
            points.erase(points.begin() + vertex);
            changed = true;
        }
        // Returns even when the corner had to stay, so that no new corner is inserted right beside
        // it.
        return;
    }
    if (count >= polygon.maxPoints || count < 2) {
        return;
    }
    const int32_t edge = vca::edgeAt(points, x, y, polygon.closed, kDrawObjectsReach);
    if (edge < 0) {
        return;
    }
    const vca::IntPoint& a = points[size_t(edge)];
    // The remainder closes the outline: with 4 points, edge 3 runs from point 3 back to point 0,
    // and the new corner goes to the end of the list.
    const vca::IntPoint& b = points[(size_t(edge) + 1) % points.size()];
    // Has to be computed before the insert, which may reallocate the list and leave a and b
    // dangling.
    const vca::IntPoint foot = vca::projectOntoLine(x, y, a.x, a.y, b.x, b.y);
    points.insert(points.begin() + edge + 1, foot);
    changed = true;
}

// ---- CtrlBitmapDrawPerspective

CtrlBitmapDrawPerspective::CtrlBitmapDrawPerspective()
{
    // Keeps togglePoint from removing a corner when only four are left; horizonCrossing needs that
    // many.
    polygon.minPoints = 4;
}

// Extends the sides 3-0 and 2-1 to the point where they meet, whose row is the horizon. In a
// picture 200 by 100 with corners (80,40), (120,40), (160,80) and (40,80) they meet at (100,20):
// flipped, that is y 79 against 59 for the far corners, and flipping back gives row 20. x and row
// are written only on success.
bool CtrlBitmapDrawPerspective::horizonCrossing(int32_t width, int32_t height, int32_t& x, int32_t& row) const
{
    const std::vector<vca::IntPoint>& p = polygon.points;
    if (p.size() < 4) {
        return false;
    }
    // Upside down, so that the horizon lies above the far corners in the usual sense.
    auto flip = [height](const vca::IntPoint& point) {
        return vca::IntPoint(point.x, static_cast<int32_t>(int64_t(height) - 1 - point.y));
    };
    const vca::IntPoint p0 = flip(p[0]);
    const vca::IntPoint p1 = flip(p[1]);
    const vca::IntPoint p2 = flip(p[2]);
    const vca::IntPoint p3 = flip(p[3]);
    vca::IntPoint crossing;
    if (!vca::lineIntersection(p3, p0, p2, p1, crossing)) {
        return false;
    }
    // The sides must meet above both far corners, so they have to converge away from the near
    // edge, and no higher than the picture's top row. Both values are flipped here, so greater
    // means higher.
    if (crossing.y <= p0.y || crossing.y <= p1.y || crossing.y >= height) {
        return false;
    }
    // The crossing may lie beside the picture, but by less than about one picture width: at width
    // 200, x has to be from -199 to 399.
    if (!(int64_t(crossing.x) > -int64_t(width) && int64_t(crossing.x) < 2 * int64_t(width))) {
        return false;
    }
    x = crossing.x;
    row = static_cast<int32_t>(int64_t(height) - 1 - crossing.y);
    return true;
}

int32_t CtrlBitmapDrawPerspective::computeHorizon(int32_t width, int32_t height) const
{
    int32_t x = 0;
    int32_t row = -1;
    return horizonCrossing(width, height, x, row) ? row : -1;
}

void CtrlBitmapDrawPerspective::draw(vms_common::graphics::RyxBitmap& bitmap, vms_common::graphics::IPainter& painter)
{
    const int32_t width = bitmapWidth;
    const int32_t height = bitmapHeight;
    int32_t crossingX = 0;
    int32_t row = -1;
    const bool guides = horizonCrossing(width, height, crossingX, row);
    // Refreshed on each draw, even while the polygon is hidden and no guides are painted; -1
    // stands for no horizon.
    horizonRow = guides ? row : -1;
    if (guides && polygon.visible) {
        const std::vector<vca::IntPoint>& p = polygon.points;
        painter.setPenColor(0x888888);
        painter.setLineWidth(2);
        painter.setTransparency(50);
        painter.drawLine(0, row, width - 1, row);
        painter.drawLine(p[0].x, p[0].y, crossingX, row);
        painter.drawLine(p[1].x, p[1].y, crossingX, row);
        // The near sides continued down to the picture's bottom row.
        auto toBottom = [&](const vca::IntPoint& near, const vca::IntPoint& far) {
            // A level side never reaches the bottom row, and its height is the divisor below.
            const int64_t dy = int64_t(near.y) - far.y;
            if (dy == 0) {
                return;
            }
            // Follows the side's slope down: near (160,80), far (120,40) and height 100 give 160 +
            // 40 * 19 / 40 = 179.
            const double bottomX =
                double(near.x) + double(int64_t(near.x) - far.x) * double(int64_t(height) - 1 - near.y) / double(dy);
            // An almost level side can end far beyond the int32_t range, where the conversion
            // would be undefined.
            const double limited = std::clamp(bottomX, -1.0e6, 1.0e6);
            painter.drawLine(near.x, near.y, static_cast<int32_t>(std::trunc(limited)), height - 1);
        };
        toBottom(p[3], p[0]);
        toBottom(p[2], p[1]);
    }
    // Comes last so that the polygon lies over its guide lines.
    CtrlBitmapDrawPolygon::draw(bitmap, painter);
}

// ---- CtrlBitmapDrawRectangle

void CtrlBitmapDrawRectangle::setCorners(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The order is clockwise from the top left. mousePress relies on it when it reads points 0 and
    // 2 as opposite corners.
    rectangle.points = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

bool CtrlBitmapDrawRectangle::hitTest(int32_t x, int32_t y)
{
    return rectangle.contains(x, y) || rectangle.handleAt(x, y) != 0;
}

void CtrlBitmapDrawRectangle::mousePress(int32_t x, int32_t y)
{
    lastX = x;
    lastY = y;
    // moveBy and resize start from these saved corners with the whole travel since the press, so
    // lastX and lastY stay put during the drag. A box stopped at an edge thus meets the pointer
    // again when it comes back, without an offset.
    if (hasCorners()) {
        startLeft = rectangle.points[0].x;
        startTop = rectangle.points[0].y;
        startRight = rectangle.points[2].x;
        startBottom = rectangle.points[2].y;
    }
    rotating = false;
    draggingPoint = false;
    pressed = true;
    resizing = false;
    dragPoint = -1;
    if (!editable) {
        // A box that is not editable (a message box that sizes itself) is neither moved nor resized.
        pressed = false;
        return;
    }
    hitPart = rectangle.handleAt(x, y);
    // Handle 9 turns the box and 1 to 8 resize it; 0 means no handle, and the drag moves the box.
    if (hitPart == 9) {
        rotating = true;
    } else if (hitPart != 0) {
        resizing = true;
    }
}

void CtrlBitmapDrawRectangle::mouseMove(int32_t x, int32_t y)
{
    changed = false;
    updateCursor(x, y);
    if (!pressed) {
        return;
    }
    if (rotating) {
        rotate(x, y);
        // A turn alters only the angle and not the corners, so changed stays false.
        return;
    }
    const int32_t dx = x - lastX;
    const int32_t dy = y - lastY;
    if (resizing) {
        resize(dx, dy);
    } else {
        moveBy(dx, dy);
    }
    changed = true;
}

// The handles are numbered by row from the top: 1, 2, 3 along the top edge, 4 and 5 at the left
// and right, 6, 7, 8 along the bottom. Opposite ones share a cursor, and the turning handle 9
// falls to the arrow.
int32_t CtrlBitmapDrawRectangle::cursorForHandle(int32_t handle)
{
    switch (handle) {
    case 1:
    case 8:
        return CursorShape::SizeFallingDiagonal;
    case 3:
    case 6:
        return CursorShape::SizeRisingDiagonal;
    case 2:
    case 7:
        return CursorShape::SizeVertical;
    case 4:
    case 5:
        return CursorShape::SizeHorizontal;
    default:
        return CursorShape::Arrow;
    }
}

int32_t CtrlBitmapDrawRectangle::updateCursor(int32_t x, int32_t y)
{
    if (!editable || x <= 0 || x >= bitmapWidth - 1 || y <= 0 || y >= bitmapHeight - 1) {
        cursorShape = CursorShape::Arrow;
    } else if (resizing || rotating) {
        // During a drag the grabbed handle decides, even when the pointer has run ahead of a box
        // held at its minimum size.
        cursorShape = cursorForHandle(hitPart);
    } else if (const int32_t handle = rectangle.handleAt(x, y); handle != 0) {
        cursorShape = cursorForHandle(handle);
    } else if (rectangle.contains(x, y)) {
        cursorShape = CursorShape::SizeAll;
    } else {
        cursorShape = CursorShape::Arrow;
    }
    return cursorShape;
}

void CtrlBitmapDrawRectangle::moveBy(int32_t dx, int32_t dy)
{
    if (!hasCorners()) {
        return;
    }
    // Moves one axis and keeps the box's length on it. At size 100, 10 to 30 with step 80 stops at
    // 79 to 99, and with step -20 at 0 to 20.
    auto along = [](int64_t low, int64_t high, int64_t step, int64_t size, int64_t& newLow, int64_t& newHigh) {
        if (step > 0) {
            newHigh = std::min(high + step, size - 1);
            newLow = low + (newHigh - high);
        } else if (low + step < 0) {
            newLow = 0;
            newHigh = high - low;
        } else {
            newLow = low + step;
            newHigh = high + step;
        }
    };
    int64_t left = 0;
    int64_t right = 0;
    int64_t top = 0;
    int64_t bottom = 0;
    along(startLeft, startRight, dx, bitmapWidth, left, right);
    along(startTop, startBottom, dy, bitmapHeight, top, bottom);
    setCorners(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
}

void CtrlBitmapDrawRectangle::resize(int32_t dx, int32_t dy)
{
    if (!hasCorners()) {
        return;
    }
    const int64_t m = minimumSize;
    int64_t left = startLeft;
    int64_t top = startTop;
    int64_t right = startRight;
    int64_t bottom = startBottom;
    const int32_t h = hitPart;
    if (h == 1 || h == 4 || h == 6) {
        const int64_t newLeft = int64_t(startLeft) + dx;
        // The opposite side stays fixed, and the dragged one stops at the minimum instead of
        // crossing it: with the right side at 100, a minimum of 10 and a new left of 95, the left
        // becomes 90. The other three sides follow the same rule.
        left = startRight - newLeft < m ? startRight - m : drawObjectsLimit(newLeft, bitmapWidth);
    }
    if (h == 1 || h == 2 || h == 3) {
        const int64_t newTop = int64_t(startTop) + dy;
        top = startBottom - newTop < m ? startBottom - m : drawObjectsLimit(newTop, bitmapHeight);
    }
    if (h == 3 || h == 5 || h == 8) {
        const int64_t newRight = int64_t(startRight) + dx;
        right = newRight - startLeft < m ? startLeft + m : drawObjectsLimit(newRight, bitmapWidth);
    }
    if (h == 6 || h == 7 || h == 8) {
        const int64_t newBottom = int64_t(startBottom) + dy;
        bottom = newBottom - startTop < m ? startTop + m : drawObjectsLimit(newBottom, bitmapHeight);
    }
    setCorners(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
}

void CtrlBitmapDrawRectangle::rotate(int32_t x, int32_t y)
{
    if (!rotating) {
        return;
    }
    const int64_t cx = (int64_t(startLeft) + startRight) / 2;
    const int64_t cy = (int64_t(startTop) + startBottom) / 2;
    // Zero is straight below the centre; a pointer to the left gives 90, one to the right -90 and
    // one above 180. The centre comes from the corners saved at the press.
    const double degrees = std::atan2(double(cx - x), double(y - cy)) * 180.0 / kDrawObjectsPi;
    rectangle.angle = static_cast<int32_t>(std::trunc(degrees));
}

// ---- CtrlBitmapDrawObjectSize

void CtrlBitmapDrawObjectSize::moveBy(int32_t dx, int32_t dy)
{
    if (!hasCorners()) {
        return;
    }
    const int64_t h = horizonRow;
    const int64_t b = startBottom;
    // Without a horizon there is no perspective to follow, and the box moves at constant size.
    if (h < 0) {
        CtrlBitmapDrawRectangle::moveBy(dx, dy);
        return;
    }
    if (h >= b) {
        // At or above the horizon the box has no distance to scale by.
        return;
    }
    const int64_t d = (b + dy) - h;
    // The new distance from the horizon to the bottom edge is held between 25 rows and the
    // picture's height, so a box dragged up to or past the horizon shrinks to a limit and never
    // flips over.
    const int64_t reach = d <= 24 ? 25 : std::min<int64_t>(d, bitmapHeight);
    // The size grows in proportion to the distance. With the horizon at row 40, the bottom at 104
    // and dy 64, reach is 128 and k is 2, so a box 30 by 50 becomes 60 by 100.
    const float k = 1.0f / float(b - h) * float(reach);
    const int64_t m = minimumSize;
    const int64_t w = std::max<int64_t>(int64_t(std::trunc(float(int64_t(startRight) - startLeft) * k)), m);
    const int64_t v = std::max<int64_t>(int64_t(std::trunc(float(b - startTop) * k)), m);
    // The sides are set from the centre by this half, so an odd width loses one pixel: 75 is laid
    // out as 74.
    const int64_t half = w / 2;
    const int64_t centre = (int64_t(startLeft) + startRight) / 2 + dx;
    int64_t left = 0;
    int64_t right = 0;
    // Only the edge the box moves towards is checked. On contact the whole box is shifted back and
    // keeps its scaled width, so in a picture 640 wide the right side ends at 639.
    if (dx <= 0) {
        left = centre - half;
        right = centre + half;
        if (left < 0) {
            left = 0;
            right = 2 * half;
        }
    } else {
        right = centre + half;
        left = centre - half;
        if (right >= bitmapWidth) {
            right = int64_t(bitmapWidth) - 1;
            left = int64_t(bitmapWidth) - 1 - 2 * half;
        }
    }
    // The distance is at most the picture's height, which from a horizon inside the picture would put the
    // bottom edge below the picture: it stops at the last row, and the box keeps its height above it.
    const int64_t bottom = std::min<int64_t>(h + reach, int64_t(bitmapHeight) - 1);
    // A box taller than the space above its bottom edge is cut off at row 0.
    const int64_t top = std::max<int64_t>(bottom - v, 0);
    // All four corners follow, so the owner never receives a box whose corners disagree.
    setCorners(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
}
