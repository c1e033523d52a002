#include "client/widgets/controls/custom_label.h"

#include "client/widgets/base/wheel_steps.h"
#include "client/widgets/base/widgets_guard.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>

namespace {

const char* const kLabelStyleTemplate = "QCustomLabel:disabled { color: #606060; } QCustomLabel { color: %1; }";

}  // namespace

QCustomLabel::QCustomLabel(QWidget* parent)
    : QLabel(parent), singleClickTimer(new QTimer(this)), horizontalScrollTimer(new QTimer(this))
{
    singleClickTimer->setSingleShot(true);
    singleClickTimer->setInterval(QApplication::doubleClickInterval());
    connect(singleClickTimer, &QTimer::timeout, this, &QCustomLabel::singleClick);
    horizontalScrollTimer->setInterval(200);
    connect(horizontalScrollTimer, &QTimer::timeout, this, &QCustomLabel::horizontalScrollTimerTimeout);
}

QCustomLabel::~QCustomLabel() = default;

void QCustomLabel::setColor(const QString& color)
{
    setStyleSheet(QString::fromLatin1(kLabelStyleTemplate).arg(color));
}

void QCustomLabel::setColor(const QColor& color)
{
    setColor(color.name());
}

void QCustomLabel::setColor(QRgb color)
{
    setColor(QColor(color).name());
}

void QCustomLabel::setSingleClickInterval(int milliseconds)
{
    singleClickTimer->setInterval(milliseconds);
}

void QCustomLabel::setHorizontalScrollBlockInterval(int milliseconds)
{
    horizontalScrollTimer->setInterval(milliseconds);
}

void QCustomLabel::emitClicked()
{
    emit clicked();
    if (onClick) {
        widgets::details::guardedCall("QCustomLabel::onClick", [this] { onClick(this); });
    }
}

void QCustomLabel::mousePressEvent(QMouseEvent* event)
{
    if (scrolling) {
        return;
    }
    if (afterDoubleClick) {
        afterDoubleClick = false;
        QLabel::mousePressEvent(event);
        return;
    }
    const QPoint p = event->localPos().toPoint();
    emit mouseDown(event->button(), p.x(), p.y());
    emit pressed();
    singleClickTimer->start();
    if (onMousePress) {
        widgets::details::guardedCall("QCustomLabel::onMousePress", [&] { onMousePress(this, p.x(), p.y()); });
    }
    lastPos = p;
    mousePressed = true;
    QLabel::mousePressEvent(event);
}

void QCustomLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (scrolling) {
        return;
    }
    const QPoint p = event->localPos().toPoint();
    emit mouseUp(event->button(), p.x(), p.y());
    emit released();
    if (onMouseRelease) {
        widgets::details::guardedCall("QCustomLabel::onMouseRelease", [&] { onMouseRelease(this, p.x(), p.y()); });
    }
    if (mousePressed && p == lastPos) {
        singleClickTimer->stop();
        emitClicked();
    }
    mousePressed = false;
    QLabel::mouseReleaseEvent(event);
}

void QCustomLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (scrolling) {
        return;
    }
    singleClickTimer->stop();
    afterDoubleClick = true;
    emit doubleClicked(event);
    QWidget::mouseDoubleClickEvent(event);
}

void QCustomLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (scrolling) {
        return;
    }
    const QPoint p = event->localPos().toPoint();
    emit mouseMove(event->button(), p.x(), p.y());
    if (mousePressed && onMouseDrag) {
        widgets::details::guardedCall("QCustomLabel::onMouseDrag", [&] { onMouseDrag(this, p.x(), p.y()); });
    }
    lastPos = p;
    QLabel::mouseMoveEvent(event);
}

void QCustomLabel::wheelEvent(QWheelEvent* event)
{
    if (widgets::isHorizontalWheel(*event)) {
        horizontalScrollTimer->start();
        scrolling = true;
        const QPoint from = mapFromGlobal(QCursor::pos());
        const QPoint to = from + QPoint(widgets::wheelDelta(*event) > 0 ? 20 : -20, 0);
        emit mouseWheelHorizontal(from, to);
        event->accept();
        return;
    }
    if (scrolling) {
        event->accept();
        return;
    }
    bool handled = false;
    emit mouseWheel(event->modifiers(), widgets::wheelDelta(*event), widgets::wheelPosition(*event), handled);
    if (handled) {
        event->accept();
    } else {
        QWidget::wheelEvent(event);
    }
}

void QCustomLabel::keyReleaseEvent(QKeyEvent* event)
{
    emit keyPress(event->key());
    QWidget::keyReleaseEvent(event);
}

void QCustomLabel::focusInEvent(QFocusEvent* event)
{
    emit enterFocus(event);
    QLabel::focusInEvent(event);
}

void QCustomLabel::focusOutEvent(QFocusEvent* event)
{
    emit leaveFocus(event);
    QLabel::focusOutEvent(event);
}

void QCustomLabel::enterEvent(QEvent* event)
{
    emit mouseEnter(event);
    QWidget::enterEvent(event);
}

void QCustomLabel::leaveEvent(QEvent* event)
{
    emit mouseLeave(event);
    QWidget::leaveEvent(event);
}

void QCustomLabel::paintEvent(QPaintEvent* event)
{
    emit painted(event);
    QLabel::paintEvent(event);
}

void QCustomLabel::resizeEvent(QResizeEvent* event)
{
    emit resized(event);
    QWidget::resizeEvent(event);
}

void QCustomLabel::dragMoveEvent(QDragMoveEvent* event)
{
    emit dragMove(event);
    QWidget::dragMoveEvent(event);
}

void QCustomLabel::dropEvent(QDropEvent* event)
{
    emit dragDrop(event);
    QWidget::dropEvent(event);
}

void QCustomLabel::showEvent(QShowEvent* event)
{
    emit shown(event);
    QWidget::showEvent(event);
}

void QCustomLabel::hideEvent(QHideEvent* event)
{
    emit hidden(event);
    QWidget::hideEvent(event);
}

void QCustomLabel::singleClick()
{
    afterDoubleClick = false;
    emitClicked();
}

void QCustomLabel::horizontalScrollTimerTimeout()
{
    scrolling = false;
    horizontalScrollTimer->stop();
}
