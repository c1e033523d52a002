// vms_common::graphics::vca::RyxPainter: the painter of the analytics-setup screens. Everything is drawn
// pixel by pixel with the line stepping and winding fill of the overlay objects, so every line,
// rectangle and polygon honours the pen transparency.
//
//   RyxPainter painter(picture);            // a copy of the camera picture, BGR24
//   shape.draw(picture, painter);            // zones, tripwires, labels, handles
//
// Defaults: pen black, transparency 0, line width 1 (any other width draws the five-pixel cross), fill
// black at transparency 0, text and shadow white, 12 points, line spacing 5, no shadow.
#pragma once

#include "common/media/overlay/bitmap_painter.h"

namespace vms_common::graphics::vca {

class RyxPainter : public BitmapPainter {
public:
    explicit RyxPainter(RyxBitmap& bitmap);
    ~RyxPainter() override = default;

    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    // Outline from (x, y) to (x + w - 1, y + h - 1) as four lines; when filled, first every row in the
    // fill colour at the fill transparency.
    void drawRect(int32_t x, int32_t y, int32_t width, int32_t height, bool filled) override;
    // The fill is blended at the fill transparency when the pen transparency is not 0, and written plainly
    // when it is 0.
    void drawPolygon(const std::vector<vms_common::math::Point2D<int>>& points, bool closed, bool filled) override;
    void drawText(int32_t x, int32_t y, const std::string& text) override;
    // Width of the widest line; height the sum over all lines of (line height + spacing), so n lines
    // count n spacings, one more than drawTextBlock lays out.
    PainterSize textBlockSize(const std::vector<std::string>& lines) override;

private:
    void penPixel(int64_t x, int64_t y);
    void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
};

}  // namespace vms_common::graphics::vca
