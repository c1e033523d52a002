#include "common/media/overlay/overlay_text.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/details/overlay_font_faces.h"

#include <algorithm>
#include <cstring>

namespace vms_common::graphics {

FontSettings::FontSettings()
{
    size.pointSize = 8;
    size.pixelHeight = -11;
}

TRyxBitmapText::TRyxBitmapText() : glyphPixels_(new uint8_t[size_t(kSurfaceWidth) * kSurfaceHeight])
{
    std::memset(glyphPixels_.get(), 1, size_t(kSurfaceWidth) * kSurfaceHeight);
}

TRyxBitmapText::~TRyxBitmapText() = default;

LogicalFont TRyxBitmapText::logicalFont(const FontSettings& settings, uint8_t charset)
{
    LogicalFont font;
    font.height = settings.size.pixelHeight;
    font.weight = (settings.style & 1u) ? 700 : 400;
    font.italic = (settings.style & 2u) != 0;
    font.underline = (settings.style & 3u) == 3u;
    font.charset = charset;
    font.faceName = settings.name.substr(0, kMaxFaceNameLength);
    return font;
}

std::shared_ptr<details::FontFace> TRyxBitmapText::makeFont(const LogicalFont& font) const
{
    details::FontRequest request;
    request.faceName = font.faceName;
    request.height = font.height;
    request.bold = font.weight >= 700;
    request.italic = font.italic;
    request.underline = font.underline;
    return details::findFontFace(request);
}

void TRyxBitmapText::createFont()
{
    const LogicalFont font = logicalFont(font_, charset_);
    cachedFont_ = makeFont(font);
    cachedUnderline_ = font.underline;
    if (cachedFont_) {
        lastFont_ = cachedFont_;
    }
}

std::string TRyxBitmapText::fontFile() const
{
    return lastFont_ ? details::fontFaceFile(*lastFont_) : std::string();
}

TextExtent TRyxBitmapText::render(const std::shared_ptr<details::FontFace>& face, bool underline)
{
    // A text drawn again in the same face (its shadow and then itself, and the same status line frame
    // after frame until its clock turns) finds its glyphs on the surface already: no clearing of the
    // 64 KB surface and no rasterising.
    if (rendered_.valid && rendered_.face == face && rendered_.underline == underline && rendered_.text == text_) {
        return rendered_.extent;
    }
    rendered_.valid = false;
    std::memset(glyphPixels_.get(), 1, size_t(kSurfaceWidth) * kSurfaceHeight);
    TextExtent extent;
    if (face && !text_.empty()) {
        const details::TextMetrics metrics =
            details::renderFontText(*face, underline, text_, glyphPixels_.get(), kSurfaceWidth, kSurfaceHeight);
        extent = {metrics.width, metrics.height};
    }
    // The face is held, so a new face made later at the same address cannot pass for it.
    rendered_ = {true, face, underline, text_, extent};
    return extent;
}

TextExtent TRyxBitmapText::textSize()
{
    if (cachedFont_) {
        return render(cachedFont_, cachedUnderline_);
    }
    // Without createFont the default face at its default height is measured.
    const std::shared_ptr<details::FontFace> fallback = makeFont(LogicalFont{});
    return render(fallback, false);
}

void TRyxBitmapText::draw(RyxBitmap& target)
{
    if (y_ < 0) {
        y_ = 0;
    }
    if (x_ < 0) {
        x_ = 0;
    }
    const int64_t width = target.width();
    const int64_t height = target.height();
    if (height < y_ || width < x_ || text_.empty()) {
        return;
    }
    const int format = target.format();
    uint8_t* pixels = target.plane(0);
    const int64_t stride = target.stride(0);
    // RGB32 keeps BGR24's byte order, each pixel followed by its alpha byte (left as it is).
    const int64_t step = format == RGB32 ? 4 : 3;
    if (!pixels || (format != BGR24 && format != RGB24 && format != RGB32) || stride < width * step) {
        return;
    }
    // A font per draw, as the settings stand now; the faces themselves come from the cache.
    const LogicalFont font = logicalFont(font_, charset_);
    const std::shared_ptr<details::FontFace> face = makeFont(font);
    if (!face) {
        return;
    }
    lastFont_ = face;
    const TextExtent extent = render(face, font.underline);

    const int64_t boxWidth = std::min<int64_t>({extent.width, kSurfaceWidth, width - x_});
    const int64_t boxHeight = std::min<int64_t>({extent.height, kSurfaceHeight, height - y_});
    const uint8_t text[3] = {uint8_t(font_.color >> 16), uint8_t(font_.color >> 8), uint8_t(font_.color)};
    const uint8_t back[3] = {uint8_t(backgroundColor_ >> 16), uint8_t(backgroundColor_ >> 8),
                             uint8_t(backgroundColor_)};
    for (int64_t r = 0; r < boxHeight; ++r) {
        const uint8_t* marker = glyphPixels_.get() + r * kSurfaceWidth;
        uint8_t* out = pixels + (y_ + r) * stride + step * int64_t(x_);
        for (int64_t c = 0; c < boxWidth; ++c, out += step) {
            const uint8_t* colour = nullptr;
            if (marker[c] != 1) {
                colour = text;
            } else if (!transparentBackground_) {
                colour = back;
            } else {
                continue;
            }
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
        }
    }
}

void TRyxBitmapText::drawAt(int32_t x, int32_t y, const std::string& text, RyxBitmap& target)
{
    setText(text);
    setX(x);
    setY(y);
    draw(target);
}

}  // namespace vms_common::graphics
