#include "client/viewer/panels/positioning_handler.h"

#include "common/system/logger/logger_check.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Grid sizes, positions and spans come from layouts texts and keyboard steps of a grid's size: every sum
// and difference of them is taken in 64 bits and brought back into the int range here (the setters then
// clamp to the parent).
int positioningToInt(int64_t value)
{
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The grid line nearest to the value; a value exactly halfway goes to the lower line. The remainder
// keeps the value's sign (C remainder), so negative values go towards zero. grid > 0.
int64_t positioningSnap(int64_t value, int64_t grid)
{
    const int64_t remainder = value % grid;
    return value - remainder + (remainder > grid / 2 ? grid : 0);
}

// The proposed rectangle of a widget of the size at the place, its corners inclusive; kept within the int
// range so that QRect's own arithmetic stays defined.
QRect positioningProposed(QPoint origin, QSize size)
{
    return QRect(QPoint(origin.x(), origin.y()), QPoint(positioningToInt(int64_t{origin.x()} + size.width() - 1),
                                                        positioningToInt(int64_t{origin.y()} + size.height() - 1)));
}

bool positioningHorizontalKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right;
}

bool positioningVerticalKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

bool PositioningHandler::hasParent() const
{
    return widget != nullptr && widget->parentWidget() != nullptr;
}

bool PositioningHandler::setX(int value)
{
    VEXOR_CHECK_OR_RETURN(hasParent(), false);
    // A widget wider than its parent gets a negative limit, and so a negative x.
    const int limit = positioningToInt(int64_t{widget->parentWidget()->width()} - widget->width());
    value = std::max(value, 0);
    value = std::min(value, limit);
    if (value == x) {
        return false;
    }
    (value > x ? movedRight : movedLeft) = true;
    widget->move(value, widget->y());
    x = value;
    return true;
}

bool PositioningHandler::setY(int value)
{
    VEXOR_CHECK_OR_RETURN(hasParent(), false);
    const int limit = positioningToInt(int64_t{widget->parentWidget()->height()} - widget->height());
    value = std::max(value, 0);
    value = std::min(value, limit);
    if (value == y) {
        return false;
    }
    (value > y ? movedDown : movedUp) = true;
    widget->move(widget->x(), value);
    y = value;
    return true;
}

bool PositioningHandler::setWidth(int value)
{
    VEXOR_CHECK_OR_RETURN(hasParent(), false);
    const int room = positioningToInt(int64_t{widget->parentWidget()->width()} - widget->x());
    value = std::max(value, minimumSize.width());
    value = std::min(value, room);
    if (value == width) {
        return false;
    }
    (value > width ? grewWider : grewNarrower) = true;
    widget->resize(value, widget->height());
    width = value;
    return true;
}

bool PositioningHandler::setHeight(int value)
{
    VEXOR_CHECK_OR_RETURN(hasParent(), false);
    const int room = positioningToInt(int64_t{widget->parentWidget()->height()} - widget->y());
    value = std::max(value, minimumSize.height());
    value = std::min(value, room);
    if (value == height) {
        return false;
    }
    (value > height ? grewTaller : grewShorter) = true;
    widget->resize(widget->width(), value);
    height = value;
    return true;
}

bool PositioningHandler::setPosition(QPoint position)
{
    const bool movedX = setX(position.x());
    const bool movedY = setY(position.y());
    return movedX || movedY;
}

bool PositioningHandler::setSize(QSize size)
{
    const bool changedWidth = setWidth(size.width());
    const bool changedHeight = setHeight(size.height());
    return changedWidth || changedHeight;
}

bool PositioningHandler::setGeometry(QRect geometry)
{
    const bool movedX = setX(geometry.left());
    const bool movedY = setY(geometry.top());
    const bool changedWidth = setWidth(positioningToInt(int64_t{geometry.right()} - geometry.left() + 1));
    const bool changedHeight = setHeight(positioningToInt(int64_t{geometry.bottom()} - geometry.top() + 1));
    return movedX || movedY || changedWidth || changedHeight;
}

bool PositioningHandler::resize(QSize size, int /*key*/)
{
    if (!hasParent()) {
        return false;
    }
    return setSize(size);
}

bool PositioningHandler::move(QPoint position, int /*key*/)
{
    if (!hasParent()) {
        return false;
    }
    return setPosition(position);
}

bool PositioningHandler::handleKeyEvent(QKeyEvent* event)
{
    return handleKeyStep(event, 1);
}

bool PositioningHandler::handleKeyStep(QKeyEvent* event, int step)
{
    if (event == nullptr || widget == nullptr) {
        return false;
    }
    const int key = event->key();
    // A step of a grid's size (up to 2^31 - 1) from a place or size near the int range's ends.
    const auto stepped = [step](int from, int sign) { return positioningToInt(int64_t{from} + sign * int64_t{step}); };
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        QSize size = widget->size();
        switch (key) {
        case Qt::Key_Left:
            size.setWidth(stepped(size.width(), -1));
            break;
        case Qt::Key_Right:
            size.setWidth(stepped(size.width(), 1));
            break;
        case Qt::Key_Up:
            size.setHeight(stepped(size.height(), -1));
            break;
        case Qt::Key_Down:
            size.setHeight(stepped(size.height(), 1));
            break;
        default:
            return false;
        }
        return resize(size, key);
    }
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        QPoint position = widget->pos();
        switch (key) {
        case Qt::Key_Left:
            position.setX(stepped(position.x(), -1));
            break;
        case Qt::Key_Right:
            position.setX(stepped(position.x(), 1));
            break;
        case Qt::Key_Up:
            position.setY(stepped(position.y(), -1));
            break;
        case Qt::Key_Down:
            position.setY(stepped(position.y(), 1));
            break;
        default:
            break;
        }
        if (position == widget->pos()) {
            return false;
        }
        return move(position, key);
    }
    return false;
}

void PanelPositioningHandler::setSnapToGrid(bool on)
{
    snapToGrid = on;
    snapToNeighbours = !on;
}

SnapEdges PanelPositioningHandler::neighbourEdges(const QRect& proposed) const
{
    return adjust ? adjust(proposed) : SnapEdges();
}

bool PanelPositioningHandler::move(QPoint position, int key)
{
    if (!hasParent()) {
        return false;
    }
    if (snapToNeighbours && key == Qt::Key_unknown) {
        const QSize size = widget->size();
        const SnapEdges edges = neighbourEdges(positioningProposed(position, size));
        // The bottom edge wins over the top one, the right edge over the left one.
        if (edges.top != 0) {
            position.setY(edges.top);
        }
        if (edges.bottom != 0) {
            position.setY(positioningToInt(int64_t{edges.bottom} - size.height()));
        }
        if (edges.left != 0) {
            position.setX(edges.left);
        }
        if (edges.right != 0) {
            position.setX(positioningToInt(int64_t{edges.right} - size.width()));
        }
    } else if (snapToGrid && gridSize > 0) {
        if (!positioningVerticalKey(key)) {
            position.setX(positioningToInt(positioningSnap(position.x(), gridSize)));
        }
        if (!positioningHorizontalKey(key)) {
            position.setY(positioningToInt(positioningSnap(position.y(), gridSize)));
        }
    }
    return PositioningHandler::move(position, key);
}

bool PanelPositioningHandler::resize(QSize size, int key)
{
    if (!hasParent()) {
        return false;
    }
    const QPoint origin = widget->pos();
    if (snapToNeighbours && key == Qt::Key_unknown) {
        const SnapEdges edges = neighbourEdges(positioningProposed(origin, size));
        if (edges.bottom != 0) {
            size.setHeight(positioningToInt(int64_t{edges.bottom} - origin.y()));
        }
        if (edges.right != 0) {
            size.setWidth(positioningToInt(int64_t{edges.right} - origin.x()));
        }
    } else if (snapToGrid && gridSize > 0) {
        // The far edge snaps, not the size itself.
        if (!positioningVerticalKey(key)) {
            const int64_t right = int64_t{origin.x()} + size.width();
            size.setWidth(positioningToInt(positioningSnap(right, gridSize) - origin.x()));
        }
        if (!positioningHorizontalKey(key)) {
            const int64_t bottom = int64_t{origin.y()} + size.height();
            size.setHeight(positioningToInt(positioningSnap(bottom, gridSize) - origin.y()));
        }
    }
    return PositioningHandler::resize(size, key);
}

bool PanelPositioningHandler::handleKeyEvent(QKeyEvent* event)
{
    const int step = snapToGrid ? gridSize : 1;
    if (step <= 0) {
        return false;
    }
    return handleKeyStep(event, step);
}
