#include "client/widgets/previews/osd_style_preview.h"

#include <QPainter>
#include <QPen>

OsdStylePreviewImage::OsdStylePreviewImage(QWidget* parent) : QFrame(parent)
{
}

void OsdStylePreviewImage::paintEvent(QPaintEvent* event)
{
    const int w = width();
    const int h = height();
    if (latencyWarningShown && latencyWidth > 0) {
        const int lw = latencyWidth;
        const int half = lw / 2;
        {
            QPainter painter(this);
            painter.setPen(QPen(QColor(Qt::red), lw));
            // The whole stroke lies inside the widget.
            painter.drawRect(QRect(QPoint(half, half), QPoint(w - 1 - lw + half, h - 1 - lw + half)));
            painter.drawLine(0, 0, w, h);
            painter.drawLine(w, 0, 0, h);
        }
        QFrame::paintEvent(event);
        return;
    }
    if (borderShown && borderWidth > 0) {
        {
            QPainter painter(this);
            // Twice the width around the outer pixels: borderWidth pixels of it lie inside.
            painter.setPen(QPen(borderColor, 2 * borderWidth));
            painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)));
        }
        QFrame::paintEvent(event);
    }
}

OsdStylePreviewLabel::OsdStylePreviewLabel(QWidget* parent) : QFrame(parent)
{
}

void OsdStylePreviewLabel::applyStyle()
{
    QString style = QStringLiteral(
        "#previewFrame{ background-color: rgba(bgRColorValue, bgGColorValue, bgBColorValue, bgAColorValue); } "
        "#previewLabel{ color: rgb(rFontColor, gFontColor, bFontColor); font-size: fontSizeValuept; }");
    const std::pair<const char*, int> values[] = {
        {"bgRColorValue", backgroundColor.red()},  {"bgGColorValue", backgroundColor.green()},
        {"bgBColorValue", backgroundColor.blue()}, {"bgAColorValue", backgroundAlpha},
        {"rFontColor", fontColor.red()},           {"gFontColor", fontColor.green()},
        {"bFontColor", fontColor.blue()},          {"fontSizeValue", fontSize}};
    for (const auto& [name, value] : values) {
        style.replace(QLatin1String(name), QString::number(value), Qt::CaseSensitive);
    }
    setStyleSheet(style);
}

void setPreviewStyleEnabled(OsdStylePreviewLabel* preview, bool enabled)
{
    if (!preview) {
        return;
    }
    if (enabled) {
        preview->applyStyle();
    } else {
        preview->setStyleSheet(QString());
    }
}
