/*
 * Emits a signal from each event handler and then hands the event to the base class, so directly
 * connected receivers act before Qt does. A press stores state that the matching release reads to
 * decide on a click, and keys are paired the same way. The show handler also places the window.
 */
#include "client/widgets/base/custom_dialog.h"

#include "client/widgets/base/screen_centring.h"

#include <QKeyEvent>
#include <QMouseEvent>

QCustomDialog::QCustomDialog(QWidget* parent) : QDialog(parent, Qt::WindowFlags())
{
}

QCustomDialog::~QCustomDialog() = default;

bool QCustomDialog::eventFilter(QObject* watched, QEvent* event)
{
    // isActiveWindow asks about this dialog's window, whichever object is being watched.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            emit activated();
        } else {
            emit deactivated();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QCustomDialog::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->localPos().toPoint();
    mousePressed = true;
    emit mouseDown(event->button(), pressPos.x(), pressPos.y());
    QDialog::mousePressEvent(event);
}

void QCustomDialog::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseUp(event->button(), p.x(), p.y());
    // Positions are compared after rounding: a press at x 10.4 and a release at 9.6 both give 10
    // and make a click.
    if (mousePressed && p == pressPos) {
        emit clicked(event->button(), p.x(), p.y());
    }
    mousePressed = false;
    QDialog::mouseReleaseEvent(event);
}

void QCustomDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit doubleClicked(event->button(), p.x(), p.y());
    // QWidget's default double-click handling calls mousePressEvent, so mouseDown follows
    // doubleClicked and the second release can emit clicked again.
    QDialog::mouseDoubleClickEvent(event);
}

void QCustomDialog::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseMove(event->button(), p.x(), p.y());
    QDialog::mouseMoveEvent(event);
}

void QCustomDialog::wheelEvent(QWheelEvent* event)
{
    emit mouseWheel(event);
    QWidget::wheelEvent(event);
}

void QCustomDialog::keyPressEvent(QKeyEvent* event)
{
    lastKey = event->key();
    keyPressed = true;
    emit keyDown(event->key());
    QDialog::keyPressEvent(event);
}

void QCustomDialog::keyReleaseEvent(QKeyEvent* event)
{
    emit keyUp(event->key());
    if (keyPressed && event->key() == lastKey) {
        emit keyPress(event->key());
    }
    keyPressed = false;
    QWidget::keyReleaseEvent(event);
}

void QCustomDialog::resizeEvent(QResizeEvent* event)
{
    emit resized(event);
    QDialog::resizeEvent(event);
}

void QCustomDialog::closeEvent(QCloseEvent* event)
{
    emit closed(event);
    QDialog::closeEvent(event);
}

void QCustomDialog::showEvent(QShowEvent* event)
{
    // Must run before QDialog::showEvent: the move marks the position as chosen, and QDialog then
    // skips its own placement.
    centerOnActiveScreen(this);
    emit shown(event);
    QDialog::showEvent(event);
}

void QCustomDialog::hideEvent(QHideEvent* event)
{
    emit hidden(event);
    QWidget::hideEvent(event);
}
