#include "client/widgets/controls/custom_table_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

QCustomTableWidget::QCustomTableWidget(QWidget* parent) : QTableWidget(parent)
{
}

void QCustomTableWidget::keyPressEvent(QKeyEvent* event)
{
    emit keyPress(event);
    QAbstractItemView::keyPressEvent(event);
}

void QCustomTableWidget::keyReleaseEvent(QKeyEvent* event)
{
    emit keyRelease(event);
    QWidget::keyReleaseEvent(event);
}

void QCustomTableWidget::focusInEvent(QFocusEvent* event)
{
    emit focusIn(event);
    QAbstractItemView::focusInEvent(event);
}

void QCustomTableWidget::focusOutEvent(QFocusEvent* event)
{
    emit focusOut(event);
    QAbstractItemView::focusOutEvent(event);
}

void QCustomTableWidget::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMove(event);
    if (handleMouseEvents) {
        QAbstractItemView::mouseMoveEvent(event);
    }
}

void QCustomTableWidget::mousePressEvent(QMouseEvent* event)
{
    emit mousePress(event);
    if (handleMouseEvents) {
        QAbstractItemView::mousePressEvent(event);
    }
}

void QCustomTableWidget::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseRelease(event);
    if (handleMouseEvents) {
        QAbstractItemView::mouseReleaseEvent(event);
    }
}

void QCustomTableWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit mouseDoubleClick(event);
    if (handleMouseEvents) {
        QAbstractItemView::mouseDoubleClickEvent(event);
    }
}

void QCustomTableWidget::wheelEvent(QWheelEvent* event)
{
    emit mouseWheel(event);
    QAbstractScrollArea::wheelEvent(event);
}
