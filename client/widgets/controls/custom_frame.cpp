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
    reportMousePress(this, clicks, *event);
    QWidget::mousePressEvent(event);
}

void QCustomFrame::mouseReleaseEvent(QMouseEvent* event)
{
    reportMouseRelease(this, clicks, *event);
    QWidget::mouseReleaseEvent(event);
}

void QCustomFrame::mouseMoveEvent(QMouseEvent* event)
{
    reportMouseMove(this, *event);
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
