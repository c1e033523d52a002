// The single-axis reading of a wheel event: a wheel step is horizontal when its horizontal angle exceeds its
// vertical one, and its delta is the angle along that axis (what Qt 4's orientation() and delta() gave).
#pragma once

#include <QWheelEvent>

#include <cstdlib>

namespace widgets {

inline bool isHorizontalWheel(const QWheelEvent& event)
{
    const QPoint angle = event.angleDelta();
    return std::abs(angle.x()) > std::abs(angle.y());
}

inline int wheelDelta(const QWheelEvent& event)
{
    const QPoint angle = event.angleDelta();
    return isHorizontalWheel(event) ? angle.x() : angle.y();
}

// The event's widget-local position, each coordinate rounded to the nearest integer.
inline QPoint wheelPosition(const QWheelEvent& event)
{
    return event.position().toPoint();
}

}  // namespace widgets
