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

#include "common/media/overlay/bitmap_painter.h"

namespace vms_common::graphics {

class RyxBitmap;

class OpenCVPainter : public BitmapPainter {
public:
    explicit OpenCVPainter(RyxBitmap& bitmap);
    ~OpenCVPainter() override = default;

    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void drawRect(int32_t x, int32_t y, int32_t width, int32_t height, bool filled) override;
    void drawPolygon(const std::vector<vms_common::math::Point2D<int>>& points, bool closed, bool filled) override;
    void drawText(int32_t x, int32_t y, const std::string& text) override;
    PainterSize textBlockSize(const std::vector<std::string>& lines) override;
};

}  // namespace vms_common::graphics
