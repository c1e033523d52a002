// A mouse-event editor that records what its host hands it.
#pragma once

#include "client/widgets/drawing/mouse_events.h"

#include <QEvent>
#include <QMouseEvent>

#include <vector>

namespace vexor::fakes {

class FakeMouseEvents : public IMouseEvents {
public:
    struct Seen {
        QEvent::Type type;
        QPointF position;
        Qt::MouseButton button;
    };

    void mousePressEvent(QMouseEvent* event) override { record(event); }
    void mouseMoveEvent(QMouseEvent* event) override { record(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { record(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { record(event); }

    std::vector<Seen> seen;

private:
    void record(QMouseEvent* event) { seen.push_back({event->type(), event->localPos(), event->button()}); }
};

}  // namespace vexor::fakes
