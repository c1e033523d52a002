#include "client/widgets/controls/custom_graphics_view.h"

#include <QMouseEvent>

QCustomGraphicsView::QCustomGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
}

void QCustomGraphicsView::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->localPos().toPoint();
    mousePressed = true;
    emit mouseDown(event->button(), pressPos.x(), pressPos.y());
    emit pressed();
    QGraphicsView::mousePressEvent(event);
}

void QCustomGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseUp(event->button(), p.x(), p.y());
    emit released();
    if (mousePressed && p == pressPos) {
        emit clicked();
    }
    mousePressed = false;
    QGraphicsView::mouseReleaseEvent(event);
}

void QCustomGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseMove(event->button(), p.x(), p.y());
    QGraphicsView::mouseMoveEvent(event);
}

void QCustomGraphicsView::dragMoveEvent(QDragMoveEvent* event)
{
    emit dragMove(event);
    QGraphicsView::dragMoveEvent(event);
}

void QCustomGraphicsView::dropEvent(QDropEvent* event)
{
    emit dragDrop(event);
    QGraphicsView::dropEvent(event);
}
