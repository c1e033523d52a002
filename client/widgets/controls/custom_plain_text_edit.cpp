#include "client/widgets/controls/custom_plain_text_edit.h"

#include <QKeyEvent>
#include <QMouseEvent>

QCustomPlainTextEdit::QCustomPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
}

void QCustomPlainTextEdit::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->localPos().toPoint();
    mousePressed = true;
    QPlainTextEdit::mousePressEvent(event);
}

void QCustomPlainTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    if (mousePressed && p == pressPos) {
        emit clicked(event->button(), p.x(), p.y());
    }
    mousePressed = false;
    QPlainTextEdit::mouseReleaseEvent(event);
}

void QCustomPlainTextEdit::keyPressEvent(QKeyEvent* event)
{
    lastKey = event->key();
    keyPressed = true;
    QPlainTextEdit::keyPressEvent(event);
}

void QCustomPlainTextEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (keyPressed && event->key() == lastKey) {
        emit keyPress(event->key());
    }
    keyPressed = false;
    QPlainTextEdit::keyReleaseEvent(event);
}
