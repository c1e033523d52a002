#include "client/widgets/controls/custom_slider.h"

#include "client/widgets/base/wheel_steps.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// True for the arrow keys, Page Up, Page Down and End (the key code's three lowest bits), not for Home.
bool sliderReportsKey(int key)
{
    return (key & 7) != 0;
}

}  // namespace

QCustomSlider::QCustomSlider(QWidget* parent) : QSlider(parent)
{
    connect(this, &QSlider::valueChanged, this, &QCustomSlider::valueChangedEmitted);
}

void QCustomSlider::click(QMouseEvent* event)
{
    const int x = event->localPos().toPoint().x();
    const double position = width() > 0 ? static_cast<double>(x) / width() : 0.0;
    emit clicked(minimum() + position * (maximum() - minimum()));
}

void QCustomSlider::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->localPos().toPoint();
    mousePressed = true;
    emit mouseDown(event->button(), pressPos.x(), pressPos.y());
    QSlider::mousePressEvent(event);
    if (acceptMouseEvents) {
        event->accept();
    }
}

void QCustomSlider::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    emit mouseUp(event->button(), p.x(), p.y());
    if (mousePressed && p == pressPos) {
        click(event);
    }
    mousePressed = false;
    QSlider::mouseReleaseEvent(event);
    if (acceptMouseEvents) {
        event->accept();
    }
}

void QCustomSlider::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (widgets::wheelDelta(*event) < 0) {
        if (value() > minimum()) {
            emit activated(value() - 1);
        }
    } else if (value() < maximum()) {
        emit activated(value() + 1);
    }
}

void QCustomSlider::keyPressEvent(QKeyEvent* event)
{
    QAbstractSlider::keyPressEvent(event);
    if (sliderReportsKey(event->key())) {
        emit activated(value());
        emit keyPress(value());
    }
}

void QCustomSlider::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    QWidget::keyReleaseEvent(event);
    if (sliderReportsKey(event->key())) {
        emit activated(value());
        emit keyRelease(value());
    }
}

void QCustomSlider::valueChangedEmitted(int value)
{
    if (emitActivatedOnChange) {
        emit activated(value);
    }
}
