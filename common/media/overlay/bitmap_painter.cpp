/*
 * Draws blended points and text blocks straight into the pixels of a 24-bit bitmap. The
 * constructor copies the bitmap's geometry and plane pointer, so the bitmap must outlive the
 * painter and keep its buffer. Colours are turned into the picture's byte order when set, and
 * plotSubpixel() passes a weight for each pixel to blendPixel() through the shared transparency_.
 */
#include "common/media/overlay/bitmap_painter.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/details/overlay_raster.h"

#include <cmath>

namespace vms_common::graphics {

void placePainterColour(int32_t colour, int32_t format, uint8_t bytes[3])
{
    // Red is the lowest byte of the colour: 0x00FF8000 has red 0x00, green 0x80 and blue 0xFF,
    // stored as FF 80 00 for BGR24 and as 00 80 FF for any other format.
    const uint32_t c = static_cast<uint32_t>(colour);
    const uint8_t red = uint8_t(c);
    const uint8_t green = uint8_t(c >> 8);
    const uint8_t blue = uint8_t(c >> 16);
    if (format == BGR24) {
        bytes[0] = blue;
        bytes[1] = green;
        bytes[2] = red;
    } else {
        bytes[0] = red;
        bytes[1] = green;
        bytes[2] = blue;
    }
}

BitmapPainter::BitmapPainter(RyxBitmap& bitmap, int32_t fillTransparency)
    : width_(bitmap.width()), height_(bitmap.height()), stride_(bitmap.stride(0)), format_(bitmap.format()),
      fillTransparency_(fillTransparency)
{
    bufferSize_ = int64_t(stride_) * height_;
    // Only 24-bit pictures are drawn on, three bytes a pixel.
    if ((format_ == BGR24 || format_ == RGB24) && bitmap.plane(0) && width_ > 0 && height_ > 0 &&
        int64_t(stride_) >= int64_t(width_) * 3) {
        pixels_ = bitmap.plane(0);
    }
}

void BitmapPainter::setPenColor(int32_t colour)
{
    penColor_ = colour;
    placePainterColour(colour, format_, penBytes_);
}

void BitmapPainter::setFillColor(int32_t colour)
{
    fillColor_ = colour;
    placePainterColour(colour, format_, fillBytes_);
}

void BitmapPainter::blendPixel(int32_t x, int32_t y)
{
    if (!usable()) {
        return;
    }
    const int64_t o = int64_t(y) * stride_ + 3 * int64_t(x);
    // This limits the offset to the buffer, not to the row, so the caller must pass a column
    // inside the picture.
    if (o < 0 || o + 3 > bufferSize_) {
        return;
    }
    details::blendPixelBytes(pixels_ + o, penBytes_, transparency_);
}

void BitmapPainter::plotSubpixel(float x, float y)
{
    // Written so that NaN fails every test.
    if (!(x >= 0.0f) || !(y >= 0.0f) || !(x < float(width_)) || !(y < float(height_))) {
        return;
    }
    // The tests above also keep these casts defined; for values from 0 up, cutting the fraction is
    // rounding down.
    const int32_t ix = static_cast<int32_t>(x);
    const int32_t iy = static_cast<int32_t>(y);
    // The point is shared among up to four pixels by closeness. For x 10.25 and y 4.5, a is 75 and
    // b is 0.5: the left pixels weigh 37.5 each and the right ones 12.5, which gives
    // transparencies of 62 and 87.
    const double a = (1.0 - (double(x) - ix)) * 100.0;
    const double b = 1.0 - (double(y) - iy);
    transparency_ = static_cast<int32_t>(std::trunc(100.0 - a * b));
    blendPixel(ix, iy);
    int32_t nx = 0;
    if (ix < width_ - 1) {
        nx = static_cast<int32_t>(x + 1.0f);
        transparency_ = static_cast<int32_t>(std::trunc(100.0 - double(1.0f - (float(nx) - x)) * 100.0 * b));
        blendPixel(nx, iy);
    }
    if (iy < height_ - 1) {
        const int32_t ny = static_cast<int32_t>(y + 1.0f);
        const double c = double(1.0f - (float(ny) - y));
        transparency_ = static_cast<int32_t>(std::trunc(100.0 - a * c));
        blendPixel(ix, ny);
        // Same condition as for the upper right pixel, so nx has been set by now.
        if (ix < width_ - 1) {
            transparency_ = static_cast<int32_t>(std::trunc(100.0 - double(1.0f - (float(nx) - x)) * 100.0 * c));
            blendPixel(nx, ny);
        }
    }
}

void BitmapPainter::drawTextBlock(const PainterRect& rect, int32_t flags, const std::vector<std::string>& lines)
{
    if (!usable()) {
        return;
    }
    // The style is a copy of the current settings, so later changes affect only later blocks.
    details::PainterTextStyle style;
    style.fontSize = fontSize_;
    style.lineSpacing = lineSpacing_;
    style.shadow = shadow_;
    style.shadowColor = shadowColor_;
    style.textColor = textColor_;
    details::drawPainterTextBlock(target(), style, rect, flags, lines);
}

}  // namespace vms_common::graphics
