/*
 * Draws the analytics shapes straight into the bitmap's bytes. Lines and the outlines of
 * rectangles and polygons go through line(), which steps along the pixels and calls penPixel();
 * that method and the polygon fill both end in blendPixelBytes(). Pen, fill, transparency and line
 * width are state held between calls, and drawRect() borrows the pen for its fill and gives it
 * back before the outline.
 */
#include "common/media/overlay/vca_ryx_painter.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/details/overlay_painter_text.h"
#include "common/media/overlay/details/overlay_raster.h"
#include "common/media/overlay/overlay_text.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vms_common::graphics::vca {

RyxPainter::RyxPainter(RyxBitmap& bitmap) : BitmapPainter(bitmap, 0)
{
}

void RyxPainter::penPixel(int64_t x, int64_t y)
{
    // Clips every pen pixel before its address is formed. The wide pen reaches one pixel past the
    // stepped position, so a line along the border arrives here with -1 or the picture size.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    details::blendPixelBytes(pixels_ + y * stride_ + 3 * x, penBytes_, transparency_);
}

void RyxPainter::line(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    if (lineWidth_ == 1) {
        details::stepOverlayLine(x1, y1, x2, y2, width_, height_, [this](int64_t x, int64_t y) { penPixel(x, y); });
        return;
    }
    details::stepOverlayLine(x1, y1, x2, y2, width_, height_, [this](int64_t x, int64_t y) {
        penPixel(x, y - 1);
        penPixel(x - 1, y);
        penPixel(x, y);
        penPixel(x + 1, y);
        penPixel(x, y + 1);
    });
}

void RyxPainter::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!usable()) {
        return;
    }
    line(x1, y1, x2, y2);
}

void RyxPainter::drawRect(int32_t x, int32_t y, int32_t w, int32_t h, bool filled)
{
    if (!usable()) {
        return;
    }
    // Summed in 64 bits, so a large x plus w cannot overflow. The last pixel is included: x = 10
    // and w = 5 end at 14.
    const int64_t right = int64_t(x) + w - 1;
    const int64_t bottom = int64_t(y) + h - 1;
    if (filled) {
        // line() knows only the pen, so the fill settings are lent to it for the rows. Width 1
        // matters: the five-pixel cross would spread each row into its neighbours and past the
        // sides.
        uint8_t savedBytes[3] = {penBytes_[0], penBytes_[1], penBytes_[2]};
        const int32_t savedTransparency = transparency_;
        const int32_t savedWidth = lineWidth_;
        std::copy(fillBytes_, fillBytes_ + 3, penBytes_);
        transparency_ = fillTransparency_;
        lineWidth_ = 1;
        // Rows outside the picture draw nothing; they are not stepped through.
        for (int64_t r = std::max<int64_t>(y, -1); r <= std::min<int64_t>(bottom, height_); ++r) {
            line(x, r, right, r);
        }
        std::copy(savedBytes, savedBytes + 3, penBytes_);
        transparency_ = savedTransparency;
        lineWidth_ = savedWidth;
    }
    line(x, y, right, y);
    line(right, y, right, bottom);
    line(right, bottom, x, bottom);
    line(x, bottom, x, y);
}

void RyxPainter::drawPolygon(const std::vector<vms_common::math::Point2D<int>>& points, bool closed, bool filled)
{
    if (!usable() || points.empty()) {
        return;
    }
    if (filled) {
        int64_t minX = points[0].x;
        int64_t maxX = minX;
        int64_t minY = points[0].y;
        int64_t maxY = minY;
        for (const auto& p : points) {
            minX = std::min<int64_t>(minX, p.x);
            maxX = std::max<int64_t>(maxX, p.x);
            minY = std::min<int64_t>(minY, p.y);
            maxY = std::max<int64_t>(maxY, p.y);
        }
        // Limits the winding test to pixels of the picture. A polygon wholly outside shrinks to an
        // edge row or column, where the test still decides.
        minX = std::clamp<int64_t>(minX, 0, width_ - 1);
        maxX = std::clamp<int64_t>(maxX, 0, width_ - 1);
        minY = std::clamp<int64_t>(minY, 0, height_ - 1);
        maxY = std::clamp<int64_t>(maxY, 0, height_ - 1);
        const int32_t t = transparency_ != 0 ? fillTransparency_ : 0;
        auto at = [&points](size_t i) -> const vms_common::math::Point2D<int>& { return points[i]; };
        for (int64_t py = minY; py <= maxY; ++py) {
            uint8_t* row = pixels_ + py * stride_;
            for (int64_t px = minX; px <= maxX; ++px) {
                if (details::windingContains(points.size(), at, px, py)) {
                    details::blendPixelBytes(row + 3 * px, fillBytes_, t);
                }
            }
        }
    }
    const size_t n = points.size();
    // An open shape of one point has no edge; a closed one gets a line from the point to itself.
    // For no points n - 1 would wrap around, which the check at the top prevents.
    const size_t edges = closed ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % n];
        line(a.x, a.y, b.x, b.y);
    }
}

void RyxPainter::drawText(int32_t x, int32_t y, const std::string& text)
{
    if (!usable()) {
        return;
    }
    details::drawPainterText(target(), fontSize_, textColor_, x, y, text);
}

PainterSize RyxPainter::textBlockSize(const std::vector<std::string>& lines)
{
    // A spacing after every line.
    return details::measurePainterBlock(fontSize_, lines, int64_t(lines.size()) * lineSpacing_);
}

}  // namespace vms_common::graphics::vca
