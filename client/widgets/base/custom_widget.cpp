/*
 * Turns widget events into signals and virtual hooks. Mouse, key and resize handlers keep small
 * pieces of state between events: a press is remembered for its release, and a resize records
 * which side changed so that sizeHint can answer the layout. Signals go out before the QWidget
 * handling, while the accept flag of mouse events is set after it.
 */
#include "client/widgets/base/custom_widget.h"

#include "client/widgets/base/wheel_steps.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

QCustomWidget::QCustomWidget(QWidget* parent) : QWidget(parent, Qt::WindowFlags())
{
}

QCustomWidget::~QCustomWidget() = default;

void QCustomWidget::setReadOnly(bool value)
{
    readOnly = value;
}

void QCustomWidget::activate()
{
    emit activated();
}

void QCustomWidget::deactivate()
{
    emit deactivated();
}

void QCustomWidget::click(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit clicked(event->button(), p.x(), p.y());
}

QSize QCustomWidget::sizeHint() const
{
    // The width follows the present height, with integer division: height 360 gives 640, height
    // 100 gives 177. Otherwise the current size is the hint.
    if (aspect16to9 && heightChanged) {
        return QSize(height() * 16 / 9, QWidget::sizeHint().height());
    }
    return size();
}

bool QCustomWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            activate();
        } else {
            deactivate();
        }
    }
    return QObject::eventFilter(watched, event);
}

void QCustomWidget::childEvent(QChildEvent* event)
{
    // Polished, the third kind of child event, is left out. An added child may still be in its
    // constructor, so receivers can count on it only as a QObject.
    if (event->added() || event->removed()) {
        emit childrenChanged(event);
    }
    QObject::childEvent(event);
}

void QCustomWidget::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->localPos().toPoint();
    mousePressed = true;
    emit mouseDown(event->button(), pressPos.x(), pressPos.y());
    QWidget::mousePressEvent(event);
    // QWidget's own press handling ignores the event, so an accept made earlier would be undone
    // and the parent would get the press.
    if (acceptMouseEvents_) {
        event->accept();
    }
}

void QCustomWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseUp(event->button(), p.x(), p.y());
    if (mousePressed && p == pressPos) {
        click(event);
    }
    mousePressed = false;
    QWidget::mouseReleaseEvent(event);
    if (acceptMouseEvents_) {
        event->accept();
    }
}

void QCustomWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit doubleClicked(event->button(), p.x(), p.y());
    QWidget::mouseDoubleClickEvent(event);
    if (acceptMouseEvents_) {
        event->accept();
    }
}

void QCustomWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseMove(event->button(), p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

void QCustomWidget::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    // handled goes by reference, so a receiver must run inside the emit for its answer to count.
    emit mouseWheel(event->modifiers(), widgets::wheelDelta(*event), widgets::wheelPosition(*event), handled);
    if (handled) {
        event->accept();
    } else {
        QWidget::wheelEvent(event);
    }
}

void QCustomWidget::keyPressEvent(QKeyEvent* event)
{
    lastKey = event->key();
    keyPressed = true;
    emit keyDown(event->key());
    QWidget::keyPressEvent(event);
}

void QCustomWidget::keyReleaseEvent(QKeyEvent* event)
{
    emit keyUp(event->key());
    // Press A, press B, release B emits keyPress for B; the release of A after it emits none, as
    // keyPressed is already false.
    if (keyPressed && event->key() == lastKey) {
        emit keyPress(event->key());
    }
    keyPressed = false;
    QWidget::keyReleaseEvent(event);
}

void QCustomWidget::paintEvent(QPaintEvent* event)
{
    if (testAttribute(Qt::WA_OpaquePaintEvent) || testAttribute(Qt::WA_NoSystemBackground)) {
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void QCustomWidget::resizeEvent(QResizeEvent* event)
{
    emit resized(event);
    QWidget::resizeEvent(event);
    if (aspect16to9) {
        widthChanged = event->size().width() != event->oldSize().width();
        heightChanged = event->size().height() != event->oldSize().height();
        // Only a height change makes the layout ask again, as the 16:9 width depends on height
        // alone. Going from 640x360 to 700x360 clears heightChanged, and sizeHint then returns
        // 700x360.
        if (heightChanged) {
            updateGeometry();
        }
    }
}

void QCustomWidget::closeEvent(QCloseEvent* event)
{
    emit closed(event);
    QWidget::closeEvent(event);
}

void QCustomWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // QWidget's drag handlers leave the event as it is, so a receiver's accept or ignore stands.
    emit dragEnter(event);
    QWidget::dragEnterEvent(event);
}

void QCustomWidget::dragMoveEvent(QDragMoveEvent* event)
{
    emit dragMove(event);
    QWidget::dragMoveEvent(event);
}

void QCustomWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    emit dragLeave(event);
    QWidget::dragLeaveEvent(event);
}

void QCustomWidget::dropEvent(QDropEvent* event)
{
    emit drop(event);
    QWidget::dropEvent(event);
}

void QCustomWidget::showEvent(QShowEvent* event)
{
    emit shown(event);
    QWidget::showEvent(event);
}

void QCustomWidget::hideEvent(QHideEvent* event)
{
    emit hidden(event);
    QWidget::hideEvent(event);
}
