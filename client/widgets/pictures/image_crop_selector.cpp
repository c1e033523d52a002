#include "client/widgets/pictures/image_crop_selector.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>

#include <algorithm>

ImageCropSelector::ImageCropSelector(QWidget* parent) : QWidget(parent)
{
}

void ImageCropSelector::clampCropRect(bool keepSize)
{
    const int w = width();
    const int h = height();
    if (cropRect.left() > 0 && cropRect.top() > 0 && cropRect.right() < w - 1 && cropRect.bottom() < h - 1) {
        return;
    }
    int left = std::max(cropRect.left(), 0);
    int top = std::max(cropRect.top(), 0);
    const int newRight = std::min(cropRect.right(), w - 2);
    const int newBottom = std::min(cropRect.bottom(), h - 2);
    if (keepSize) {
        left -= cropRect.right() - newRight;
        top -= cropRect.bottom() - newBottom;
    }
    cropRect = QRect(QPoint(left, top), QPoint(newRight, newBottom));
}

void ImageCropSelector::setSelectorGeometry(const QRect& geometry)
{
    setGeometry(geometry);
    clampCropRect(true);
}

void ImageCropSelector::paintEvent(QPaintEvent*)
{
    clampCropRect(false);
    QPainter painter(this);
    QPen pen(QColor(0xc3, 0xce, 0x1a), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cropRect);
    // The clear window reaches one pixel past the outline on each side, so the darkening never covers it.
    const QPolygon window(
        {QPoint(cropRect.left() - 1, cropRect.top() - 1), QPoint(cropRect.right() + 2, cropRect.top() - 1),
         QPoint(cropRect.right() + 2, cropRect.bottom() + 2), QPoint(cropRect.left() - 1, cropRect.bottom() + 2)});
    QPainterPath whole;
    whole.addRect(rect());
    QPainterPath clear;
    clear.addPolygon(window);
    clear.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.fillPath(whole.subtracted(clear), QColor(0, 0, 0, 200));
}
