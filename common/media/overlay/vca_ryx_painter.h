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

#include "common/media/overlay/overlay_painter.h"

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::graphics::vca {

class RyxPainter : public IPainter {
public:
    explicit RyxPainter(RyxBitmap& bitmap);
    ~RyxPainter() override = default;

    void blendPixel(int32_t x, int32_t y) override;
    void plotSubpixel(float x, float y) override;
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    // Outline from (x, y) to (x + w - 1, y + h - 1) as four lines; when filled, first every row in the
    // fill colour at the fill transparency.
    void drawRect(int32_t x, int32_t y, int32_t width, int32_t height, bool filled) override;
    // The fill is blended at the fill transparency when the pen transparency is not 0, and written plainly
    // when it is 0.
    void drawPolygon(const std::vector<vms_common::math::Point2D<int>>& points, bool closed, bool filled) override;
    void drawText(int32_t x, int32_t y, const std::string& text) override;
    void drawTextBlock(const PainterRect& rect, int32_t flags, const std::vector<std::string>& lines) override;
    void setPenColor(int32_t colour) override;
    void setTransparency(int32_t percent) override { transparency_ = percent; }
    void setLineWidth(int32_t pixels) override { lineWidth_ = clampPainterLineWidth(pixels); }
    void setFillColor(int32_t colour) override;
    void setFillTransparency(int32_t percent) override { fillTransparency_ = percent; }
    void setTextColor(int32_t colour) override { textColor_ = colour; }
    void setShadowColor(int32_t colour) override { shadowColor_ = colour; }
    void setShadow(bool on) override { shadow_ = on; }
    void setFontSize(int32_t points) override { fontSize_ = points; }
    void setLineSpacing(int32_t pixels) override { lineSpacing_ = pixels; }
    // Width of the widest line; height the sum over all lines of (line height + spacing), so n lines
    // count n spacings, one more than drawTextBlock lays out.
    PainterSize textBlockSize(const std::vector<std::string>& lines) override;

    int32_t penColor() const { return penColor_; }
    int32_t transparency() const { return transparency_; }
    int32_t lineWidth() const { return lineWidth_; }
    int32_t fillColor() const { return fillColor_; }
    int32_t fillTransparency() const { return fillTransparency_; }
    int32_t textColor() const { return textColor_; }
    int32_t fontSize() const { return fontSize_; }
    int32_t shadowColor() const { return shadowColor_; }
    bool shadow() const { return shadow_; }

private:
    bool usable() const { return pixels_ != nullptr; }
    void penPixel(int64_t x, int64_t y);
    void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2);

    uint8_t* pixels_ = nullptr;  // Not owned: plane 0 of the bitmap.
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    int64_t bufferSize_ = 0;
    int32_t format_ = 0;
    int32_t penColor_ = 0;
    uint8_t penBytes_[3] = {0, 0, 0};
    int32_t transparency_ = 0;
    int32_t lineWidth_ = 1;
    int32_t fillColor_ = 0;
    uint8_t fillBytes_[3] = {0, 0, 0};
    int32_t fillTransparency_ = 0;
    int32_t textColor_ = 0xFFFFFF;
    int32_t shadowColor_ = 0xFFFFFF;
    int32_t fontSize_ = 12;
    int32_t lineSpacing_ = 5;
    bool shadow_ = false;
};

}  // namespace vms_common::graphics::vca
