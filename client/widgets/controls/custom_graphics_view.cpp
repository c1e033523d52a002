#include "client/widgets/controls/custom_graphics_view.h"

#include <QMouseEvent>

QCustomGraphicsView::QCustomGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
}

void QCustomGraphicsView::mousePressEvent(QMouseEvent* event)
{
    reportMousePress(this, clicks, *event);
    QGraphicsView::mousePressEvent(event);
}

void QCustomGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    reportMouseRelease(this, clicks, *event);
    QGraphicsView::mouseReleaseEvent(event);
}

void QCustomGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    reportMouseMove(this, *event);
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
