#include "client/viewer/panels/positioning_handler.h"

#include "common/system/logger/logger_check.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace {

// The grid line nearest to the value; a value exactly halfway goes to the lower line. The remainder
// keeps the value's sign (C remainder), so negative values go towards zero.
int positioningSnap(int value, int grid)
{
    const int remainder = value % grid;
    return value - remainder + (remainder > grid / 2 ? grid : 0);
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
    const int limit = widget->parentWidget()->width() - widget->width();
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
    const int limit = widget->parentWidget()->height() - widget->height();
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
    const int room = widget->parentWidget()->width() - widget->x();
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
    const int room = widget->parentWidget()->height() - widget->y();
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
    const bool changedWidth = setWidth(geometry.right() - geometry.left() + 1);
    const bool changedHeight = setHeight(geometry.bottom() - geometry.top() + 1);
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
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        QSize size = widget->size();
        switch (key) {
        case Qt::Key_Left:
            size.rwidth() -= step;
            break;
        case Qt::Key_Right:
            size.rwidth() += step;
            break;
        case Qt::Key_Up:
            size.rheight() -= step;
            break;
        case Qt::Key_Down:
            size.rheight() += step;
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
            position.rx() -= step;
            break;
        case Qt::Key_Right:
            position.rx() += step;
            break;
        case Qt::Key_Up:
            position.ry() -= step;
            break;
        case Qt::Key_Down:
            position.ry() += step;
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
        const SnapEdges edges =
            neighbourEdges(QRect(QPoint(position.x(), position.y()),
                                 QPoint(position.x() + size.width() - 1, position.y() + size.height() - 1)));
        // The bottom edge wins over the top one, the right edge over the left one.
        if (edges.top != 0) {
            position.setY(edges.top);
        }
        if (edges.bottom != 0) {
            position.setY(edges.bottom - size.height());
        }
        if (edges.left != 0) {
            position.setX(edges.left);
        }
        if (edges.right != 0) {
            position.setX(edges.right - size.width());
        }
    } else if (snapToGrid && gridSize > 0) {
        if (!positioningVerticalKey(key)) {
            position.setX(positioningSnap(position.x(), gridSize));
        }
        if (!positioningHorizontalKey(key)) {
            position.setY(positioningSnap(position.y(), gridSize));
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
        const SnapEdges edges =
            neighbourEdges(QRect(origin, QPoint(origin.x() + size.width() - 1, origin.y() + size.height() - 1)));
        if (edges.bottom != 0) {
            size.setHeight(edges.bottom - origin.y());
        }
        if (edges.right != 0) {
            size.setWidth(edges.right - origin.x());
        }
    } else if (snapToGrid && gridSize > 0) {
        // The far edge snaps, not the size itself.
        if (!positioningVerticalKey(key)) {
            const int right = origin.x() + size.width();
            size.setWidth(positioningSnap(right, gridSize) - origin.x());
        }
        if (!positioningHorizontalKey(key)) {
            const int bottom = origin.y() + size.height();
            size.setHeight(positioningSnap(bottom, gridSize) - origin.y());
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
