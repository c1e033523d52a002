#include "client/widgets/previews/osm_label.h"

#include "client/widgets/drawing/bitmap_drawing.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/media/overlay/vca_ryx_painter.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

const char* const kOsmSamplePicture = ":/OSD/images/OSD/previewImage.png";

}  // namespace

QOSMLabel::QOSMLabel(QWidget* parent) : QLabel(parent), refreshTimer_(new QTimer(this))
{
    refreshTimer_->setInterval(kRefreshMilliseconds);
    connect(refreshTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setMouseTracking(true);
}

QOSMLabel::~QOSMLabel() = default;

IBitmapDrawing* QOSMLabel::setController(IVcaObjects* controller)
{
    if (!drawing_) {
        return nullptr;
    }
    // The picture is made and drawn in device pixels, and the drawing maps the mouse's widget points there.
    const QSize pixels = pixelSize();
    drawing_->setSize(pixels.width(), pixels.height(), pixelRatio());
    drawing_->setObjects(controller);
    mouseHandler_ = drawing_;
    return drawing_;
}

double QOSMLabel::pixelRatio() const
{
    const QScreen* shownOn = screen();
    return shownOn ? shownOn->devicePixelRatio() : 1.0;
}

QSize QOSMLabel::pixelSize() const
{
    const double ratio = pixelRatio();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void QOSMLabel::loadBackground()
{
    ++backgroundLoads_;
    const QSize pixels = pixelSize();
    const QImage image = QPixmap(QString::fromLatin1(kOsmSamplePicture))
                             .scaled(pixels.width(), pixels.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .toImage();
    if (!image.isNull()) {
        imageToBitmap(image, background_);
    }
}

void QOSMLabel::paintEvent(QPaintEvent* event)
{
    if (background_.width() <= 0 || background_.height() <= 0) {
        loadBackground();
    }
    if (background_.width() > 0 && background_.height() > 0 && frame_.copyFrom(background_)) {
        vms_common::graphics::vca::RyxPainter painter(frame_);
        if (drawing_) {
            drawing_->draw(frame_, painter);
        }
        const QImage image = bitmapToImage(frame_);
        if (!image.isNull()) {
            QPainter onLabel(this);
            onLabel.drawImage(QRect(0, 0, width(), height()), image);
        }
    }
    QLabel::paintEvent(event);
}

void QOSMLabel::showEvent(QShowEvent* event)
{
    refreshTimer_->start();
    loadBackground();
    QLabel::showEvent(event);
}

void QOSMLabel::hideEvent(QHideEvent* event)
{
    refreshTimer_->stop();
    QLabel::hideEvent(event);
}

void QOSMLabel::mousePressEvent(QMouseEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mousePressEvent(event);
        return;
    }
    QLabel::mousePressEvent(event);
}

void QOSMLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mouseReleaseEvent(event);
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void QOSMLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mouseDoubleClickEvent(event);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void QOSMLabel::leaveEvent(QEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mouseLeaveEvent();
    }
    QLabel::leaveEvent(event);
}

void QOSMLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (mouseHandler_) {
        mouseHandler_->mouseMoveEvent(event);
        return;
    }
    QLabel::mouseMoveEvent(event);
}
