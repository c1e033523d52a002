// IMouseEvents: how a host widget hands its mouse events to whatever edits the picture it shows (the
// analytics shape editors). The host forwards press, move, release and double-click and then does nothing
// else with the event; the editor reads the event's local position and, except on move, its button. The host
// also says when the pointer left it, so an editor can put back a cursor it changed.
#pragma once

class QMouseEvent;

class IMouseEvents {
public:
    virtual ~IMouseEvents() = default;
    virtual void mousePressEvent(QMouseEvent* event) = 0;
    virtual void mouseMoveEvent(QMouseEvent* event) = 0;
    virtual void mouseReleaseEvent(QMouseEvent* event) = 0;
    virtual void mouseDoubleClickEvent(QMouseEvent* event) = 0;
    // The pointer left the host widget.
    virtual void mouseLeaveEvent() {}
};
