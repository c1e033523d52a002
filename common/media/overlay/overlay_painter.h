// vms_common::graphics::IPainter: the drawing surface over the pixels of a 24-bit RyxBitmap through which
// the SVG overlay renderer and the analytics-setup shapes draw. Two painters implement it:
// OpenCVPainter (OpenCV lines, rectangles and polygons; overlays, privacy masks, exports) and
// vca::RyxPainter (everything pixel by pixel with the pen transparency; analytics-setup screens).
//
//   vms_common::graphics::OpenCVPainter painter(frame);
//   painter.setPenColor(0x0000FF);          // COLORREF layout, placed by the bitmap's format
//   painter.setLineWidth(2);
//   painter.drawLine(0, 0, 100, 50);
//
// A painter is made on the stack for one drawing pass over one bitmap; the bitmap's memory must stay
// valid and unchanged in size while it is used. Nothing is reported: pixels outside the bitmap are
// skipped.
#pragma once

#include "common/media/overlay/overlay_point2d.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::graphics {

// A text block's rectangle in bitmap pixels.
struct PainterRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct PainterSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Alignment flags of text blocks (Qt::Alignment values); other bits are ignored. No horizontal flag means
// left-aligned, no vertical flag top-aligned.
enum PainterAlignment : int32_t {
    PainterAlignRight = 0x2,
    PainterAlignHCenter = 0x4,
    PainterAlignBottom = 0x40,
    PainterAlignVCenter = 0x80,
};

// OpenCV's limit for line thickness; both painters keep line widths within 1 and this.
constexpr int32_t kPainterMaxLineWidth = 32767;
int32_t clampPainterLineWidth(int32_t width);

class IPainter {
public:
    virtual ~IPainter() = default;

    virtual void blendPixel(int32_t x, int32_t y) = 0;
    virtual void plotSubpixel(float x, float y) = 0;
    virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void drawRect(int32_t x, int32_t y, int32_t width, int32_t height, bool filled) = 0;
    virtual void drawPolygon(const std::vector<vms_common::math::Point2D<int>>& points, bool closed, bool filled) = 0;
    virtual void drawText(int32_t x, int32_t y, const std::string& text) = 0;
    virtual void drawTextBlock(const PainterRect& rect, int32_t flags, const std::vector<std::string>& lines) = 0;
    virtual void setPenColor(int32_t colour) = 0;
    virtual void setTransparency(int32_t percent) = 0;
    virtual void setLineWidth(int32_t pixels) = 0;
    virtual void setFillColor(int32_t colour) = 0;
    virtual void setFillTransparency(int32_t percent) = 0;
    virtual void setTextColor(int32_t colour) = 0;
    virtual void setShadowColor(int32_t colour) = 0;
    virtual void setShadow(bool on) = 0;
    virtual void setFontSize(int32_t points) = 0;
    virtual void setLineSpacing(int32_t pixels) = 0;
    virtual PainterSize textBlockSize(const std::vector<std::string>& lines) = 0;
};

// Where the lines of a text block go: the top-left corner of each line, laid out as the painters do
// (block height = the line heights plus lineSpacing between lines; vertical then horizontal alignment
// inside rect, integer divisions). sizes are the lines' extents in order.
std::vector<vms_common::math::Point2D<int>> layoutTextBlock(const PainterRect& rect, int32_t flags,
                                                            const std::vector<PainterSize>& sizes, int32_t lineSpacing);

}  // namespace vms_common::graphics
