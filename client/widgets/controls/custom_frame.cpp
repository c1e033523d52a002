#include "client/widgets/controls/custom_frame.h"

#include <QMouseEvent>

QCustomFrame::QCustomFrame(QWidget* parent) : QFrame(parent)
{
}

void QCustomFrame::setEnabled(bool value)
{
    QWidget::setEnabled(value);
    emit enabled(value);
}

void QCustomFrame::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->localPos().toPoint();
    mousePressed = true;
    emit mouseDown(event->button(), pressPos.x(), pressPos.y());
    emit pressed();
    QWidget::mousePressEvent(event);
}

void QCustomFrame::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseUp(event->button(), p.x(), p.y());
    emit released();
    if (mousePressed && p == pressPos) {
        emit clicked();
    }
    mousePressed = false;
    QWidget::mouseReleaseEvent(event);
}

void QCustomFrame::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseMove(event->button(), p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

void QCustomFrame::resizeEvent(QResizeEvent* event)
{
    emit resized(event);
    QWidget::resizeEvent(event);
}

void QCustomFrame::showEvent(QShowEvent* event)
{
    emit shown(event);
    QWidget::showEvent(event);
}

void QCustomFrame::hideEvent(QHideEvent* event)
{
    emit hidden(event);
    QWidget::hideEvent(event);
}
