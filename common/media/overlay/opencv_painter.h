// vms_common::graphics::OpenCVPainter: the painter of the SVG overlays, privacy masks, exports with
// overlays and multi-line text boxes over frames. Lines, rectangles and polygons are drawn by OpenCV
// (8-connected, no anti-aliasing) on a matrix over the bitmap's own memory; pixels, sub-pixel points and
// texts by the program's own code.
//
//   OpenCVPainter painter(frame);           // BGR24 or RGB24; any other format draws nothing
//   painter.setFillColor(0x0000FF);
//   painter.setFillTransparency(30);
//   painter.drawPolygon(points, true, true);
//
// Defaults: pen black, transparency 0, line width 1, fill black at transparency 1 (not 0), text and
// shadow white, 12 points, line spacing 5, no shadow. Line widths are kept within 1 and OpenCV's limit.
// OpenCV's own errors (out of memory) are not caught here; callers that draw outside input catch them.
#pragma once

#include "common/media/overlay/overlay_painter.h"

namespace vms_common::graphics {

class RyxBitmap;

class OpenCVPainter : public IPainter {
public:
    explicit OpenCVPainter(RyxBitmap& bitmap);
    ~OpenCVPainter() override = default;

    void blendPixel(int32_t x, int32_t y) override;
    void plotSubpixel(float x, float y) override;
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void drawRect(int32_t x, int32_t y, int32_t width, int32_t height, bool filled) override;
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
    PainterSize textBlockSize(const std::vector<std::string>& lines) override;

    int32_t transparency() const { return transparency_; }
    int32_t lineWidth() const { return lineWidth_; }
    int32_t fillTransparency() const { return fillTransparency_; }
    // The pen and fill colours in the bitmap's byte order.
    const uint8_t* penBytes() const { return penBytes_; }
    const uint8_t* fillBytes() const { return fillBytes_; }

private:
    bool usable() const { return pixels_ != nullptr; }

    uint8_t* pixels_ = nullptr;  // Not owned: plane 0 of the bitmap.
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    int64_t bufferSize_ = 0;
    int32_t format_ = 0;
    uint8_t penBytes_[3] = {0, 0, 0};
    int32_t transparency_ = 0;
    int32_t lineWidth_ = 1;
    uint8_t fillBytes_[3] = {0, 0, 0};
    int32_t fillTransparency_ = 1;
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
