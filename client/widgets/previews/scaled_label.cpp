#include "client/widgets/previews/scaled_label.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

ScaledLabel::ScaledLabel(QWidget* parent) : QLabel(parent)
{
}

void ScaledLabel::setMaximumPixelSize(int pixels)
{
    maximumPixelSize_ = pixels;
    update();
}

void ScaledLabel::setPercentage(int percent)
{
    percentage_ = percent;
    update();
}

void ScaledLabel::paintEvent(QPaintEvent* event)
{
    QFont font = this->font();
    const QString shownText = text();
    const int textWidth = QFontMetrics(font).horizontalAdvance(shownText);
    // The font height at which the text would fill the width.
    int fitting = textWidth != 0 ? width() * QFontMetrics(font).height() / textWidth : 0;
    if (fitting > height() - 1) {
        fitting = height();
    }
    const int share = fitting * percentage_ / 100;
    int pixels = 0;
    if (share > 0) {
        font.setPixelSize(share);
        // The pixel size whose line height is the share.
        pixels = share * font.pixelSize() / std::max(1, QFontMetrics(font).height());
    }
    pixels = std::max(std::min(pixels, maximumPixelSize_), minimumPixelSize_);
    if (pixels > 0) {
        font.setPixelSize(pixels);
    }
    lastPixelSize_ = pixels;
    QPainter painter(this);
    painter.setFont(font);
    painter.drawText(event->rect(), static_cast<int>(alignment()), shownText);
}
