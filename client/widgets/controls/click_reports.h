// How the frame and the graphics view report the mouse as signals before their own handling: a press as
// mouseDown and pressed, a release as mouseUp and released, and as clicked where the press was, a move as
// mouseMove. Widget is a widget class with those signals.
//
//   void QCustomFrame::mousePressEvent(QMouseEvent* event)
//   {
//       reportMousePress(this, clicks, *event);
//       QWidget::mousePressEvent(event);
//   }
//
// UI thread only.
#pragma once

#include <QMouseEvent>
#include <QPoint>

// The press a release is measured against.
struct ClickState {
    QPoint pressPos;
    bool mousePressed = false;
};

template <class Widget>
void reportMousePress(Widget* widget, ClickState& clicks, const QMouseEvent& event)
{
    clicks.pressPos = event.localPos().toPoint();
    clicks.mousePressed = true;
    emit widget->mouseDown(event.button(), clicks.pressPos.x(), clicks.pressPos.y());
    emit widget->pressed();
}

template <class Widget>
void reportMouseRelease(Widget* widget, ClickState& clicks, const QMouseEvent& event)
{
    const QPoint p = event.localPos().toPoint();
    emit widget->mouseUp(event.button(), p.x(), p.y());
    emit widget->released();
    if (clicks.mousePressed && p == clicks.pressPos) {
        emit widget->clicked();
    }
    clicks.mousePressed = false;
}

template <class Widget>
void reportMouseMove(Widget* widget, const QMouseEvent& event)
{
    const QPoint p = event.localPos().toPoint();
    emit widget->mouseMove(event.button(), p.x(), p.y());
}
