#include "client/widgets/controls/busy_mark.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPen>
#include <QTimer>

namespace {

// The style's accent colour.
const QColor kBusyMarkColour(0xc2, 0xcd, 0x23);
// The arc's steps around the circle.
constexpr int kBusyMarkSteps = 12;

}  // namespace

BusyMark::BusyMark(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("busyMark"));
    setFixedSize(kSide, kSide);
    setAccessibleName(QCoreApplication::translate("BusyMark", "Waiting for the server"));
    timer_->setInterval(kStepMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kBusyMarkSteps;
        update();
    });
    hide();
}

void BusyMark::setRunning(bool running)
{
    running_ = running;
    if (running) {
        step_ = 0;
        show();
        timer_->start();
    } else {
        timer_->stop();
        hide();
    }
}

QSize BusyMark::sizeHint() const
{
    return QSize(kSide, kSide);
}

void BusyMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = 2.5;
    QPen pen(kBusyMarkColour, width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF circle = QRectF(rect()).adjusted(width, width, -width, -width);
    // Qt's angles are in sixteenths of a degree, counter-clockwise: the arc turns clockwise.
    const int start = -step_ * (360 / kBusyMarkSteps) * 16;
    painter.drawArc(circle, start, 270 * 16);
}
