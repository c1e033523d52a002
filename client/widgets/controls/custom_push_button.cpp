#include "client/widgets/controls/custom_push_button.h"

#include <QMouseEvent>

QCustomPushButton::QCustomPushButton(QWidget* parent) : QPushButton(parent)
{
}

void QCustomPushButton::enterEvent(QEvent* event)
{
    emit mouseEnter(event);
    QWidget::enterEvent(event);
}

void QCustomPushButton::leaveEvent(QEvent* event)
{
    emit mouseLeave(event);
    QWidget::leaveEvent(event);
}

void QCustomPushButton::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseDown(event->button(), p.x(), p.y());
    QAbstractButton::mousePressEvent(event);
}

void QCustomPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseUp(event->button(), p.x(), p.y());
    QAbstractButton::mouseReleaseEvent(event);
}

void QCustomPushButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseMove(event->button(), event->buttons(), p.x(), p.y());
    QAbstractButton::mouseMoveEvent(event);
}

void QCustomPushButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit doubleClicked(event->button(), p.x(), p.y());
    QWidget::mouseDoubleClickEvent(event);
}

void QCustomPushButton::showEvent(QShowEvent* event)
{
    emit shown(event);
    QWidget::showEvent(event);
}

void QCustomPushButton::hideEvent(QHideEvent* event)
{
    emit hidden(event);
    QWidget::hideEvent(event);
}
