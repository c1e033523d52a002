// vms_common::graphics::BitmapPainter: what the two painters of 24-bit pictures share, the OpenCV painter of
// the overlays and the pixel painter of the analytics-setup screens: the picture they draw on (BGR24 or
// RGB24; any other format draws nothing), the pen, fill and text settings, a pixel blended at the pen's
// transparency, a sub-pixel point spread over its four pixels and the text block drawn in the text settings.
// Lines, rectangles, polygons, single texts and the text block's size are each painter's own.
#pragma once

#include "common/media/overlay/details/overlay_painter_text.h"
#include "common/media/overlay/overlay_painter.h"

namespace vms_common::graphics {

class RyxBitmap;

class BitmapPainter : public IPainter {
public:
    void blendPixel(int32_t x, int32_t y) override;
    void plotSubpixel(float x, float y) override;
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

    int32_t penColor() const { return penColor_; }
    int32_t transparency() const { return transparency_; }
    int32_t lineWidth() const { return lineWidth_; }
    int32_t fillColor() const { return fillColor_; }
    int32_t fillTransparency() const { return fillTransparency_; }
    int32_t textColor() const { return textColor_; }
    int32_t fontSize() const { return fontSize_; }
    int32_t shadowColor() const { return shadowColor_; }
    bool shadow() const { return shadow_; }
    // The pen and fill colours in the bitmap's byte order.
    const uint8_t* penBytes() const { return penBytes_; }
    const uint8_t* fillBytes() const { return fillBytes_; }

protected:
    // Draws on plane 0 of the bitmap (not owned); fillTransparency is the painter's default.
    BitmapPainter(RyxBitmap& bitmap, int32_t fillTransparency);

    bool usable() const { return pixels_ != nullptr; }
    details::PainterPixels target() const { return {pixels_, width_, height_, stride_, format_}; }

    uint8_t* pixels_ = nullptr;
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

// Places a COLORREF colour into the three bytes of a pixel: blue, green, red for BGR24 (format 0), red,
// green, blue for any other format.
void placePainterColour(int32_t colour, int32_t format, uint8_t bytes[3]);

}  // namespace vms_common::graphics
