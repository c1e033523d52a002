#include "client/widgets/controls/custom_spin_box.h"

#include "client/widgets/base/wheel_steps.h"

#include <QKeyEvent>

QCustomSpinBox::QCustomSpinBox(QWidget* parent) : QSpinBox(parent)
{
}

void QCustomSpinBox::keyPressEvent(QKeyEvent* event)
{
    lastKey = event->key();
    keyPressed = true;
    QAbstractSpinBox::keyPressEvent(event);
}

void QCustomSpinBox::keyReleaseEvent(QKeyEvent* event)
{
    if (keyPressed && event->key() == lastKey) {
        emit keyPress(event->key());
    }
    keyPressed = false;
    QAbstractSpinBox::keyReleaseEvent(event);
}

void QCustomSpinBox::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    emit mouseWheel(event->modifiers(), widgets::wheelDelta(*event), widgets::wheelPosition(*event), handled);
    if (handled) {
        event->accept();
    } else {
        QAbstractSpinBox::wheelEvent(event);
    }
}

void QCustomSpinBox::focusInEvent(QFocusEvent* event)
{
    emit enterFocus(event);
    QAbstractSpinBox::focusInEvent(event);
}

void QCustomSpinBox::focusOutEvent(QFocusEvent* event)
{
    emit leaveFocus(event);
    QAbstractSpinBox::focusOutEvent(event);
}
