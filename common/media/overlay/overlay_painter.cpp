/*
 * Measures, aligns and draws lines of text on a pixel buffer through TRyxBitmapText. For a block,
 * the font is set and created first, then each line is measured, the extents are turned into
 * corner positions, and the lines are drawn there. That order matters, because measuring uses the
 * font made by createFont, while drawing makes its own from the current settings.
 */
#include "common/media/overlay/overlay_painter.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/details/overlay_painter_text.h"
#include "common/media/overlay/overlay_text.h"

#include <algorithm>
#include <climits>

namespace vms_common::graphics {

namespace {

// Values beyond 32 bits stick at the nearest limit instead of wrapping to the opposite side of the
// picture.
int32_t painterSaturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t clampPainterLineWidth(int32_t width)
{
    return std::clamp(width, 1, kPainterMaxLineWidth);
}

std::vector<vms_common::math::Point2D<int>> layoutTextBlock(const PainterRect& rect, int32_t flags,
                                                            const std::vector<PainterSize>& sizes, int32_t lineSpacing)
{
    std::vector<vms_common::math::Point2D<int>> positions;
    if (sizes.empty()) {
        return positions;
    }
    int64_t blockHeight = 0;
    for (const PainterSize& s : sizes) {
        blockHeight += s.height;
    }
    // The early return for no sizes keeps the unsigned size() - 1 from wrapping. Heights 10 and 12
    // with spacing 4 give 26.
    blockHeight += int64_t(sizes.size() - 1) * lineSpacing;
    const int64_t left = rect.left;
    const int64_t right = rect.right;
    const int64_t top = rect.top;
    const int64_t bottom = rect.bottom;
    int64_t y = top;
    // Vertical centring wins if both flags are set. A block 26 high in a rect from 0 to 100 starts
    // at 50 - 13 = 37.
    if (flags & PainterAlignVCenter) {
        y = top + (bottom - top) / 2 - blockHeight / 2;
    } else if (flags & PainterAlignBottom) {
        y = bottom - blockHeight;
    }
    positions.reserve(sizes.size());
    for (const PainterSize& s : sizes) {
        int64_t x = left;
        if (flags & PainterAlignHCenter) {
            // Each line is centred by its own width, not by that of the widest line.
            x = left + (right - left) / 2 - s.width / 2;
        } else if (flags & PainterAlignRight) {
            x = right - s.width;
        }
        positions.emplace_back(painterSaturate(x), painterSaturate(y));
        y += int64_t(lineSpacing) + s.height;
    }
    return positions;
}

namespace details {

void setPainterFont(TRyxBitmapText& text, int32_t points, uint32_t style)
{
    FontSettings& font = text.font();
    font.size.pointSize = points;
    // Negative means em height in pixels: 10 points at 96 dpi give -13, the fraction being
    // dropped.
    font.size.pixelHeight = painterSaturate(-int64_t(points) * font.size.dpi / 72);
    font.style = style;
}

// Call createFont on text first, or the default face is measured. An empty line measures 0 x 0,
// and text is left holding the last line.
std::vector<PainterSize> measurePainterLines(TRyxBitmapText& text, const std::vector<std::string>& lines)
{
    std::vector<PainterSize> sizes;
    sizes.reserve(lines.size());
    for (const std::string& line : lines) {
        text.setText(line);
        const TextExtent extent = text.textSize();
        sizes.push_back({extent.width, extent.height});
    }
    return sizes;
}

// Here spacing is the total for the whole block, added once; with no lines the result is width 0
// and that spacing as height.
PainterSize measurePainterBlock(int32_t points, const std::vector<std::string>& lines, int64_t spacing)
{
    TRyxBitmapText text;
    setPainterFont(text, points, 0);
    text.createFont();
    int64_t width = 0;
    int64_t height = spacing;
    for (const PainterSize& s : measurePainterLines(text, lines)) {
        width = std::max<int64_t>(width, s.width);
        height += s.height;
    }
    return {int32_t(std::min<int64_t>(width, INT32_MAX)), int32_t(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX))};
}

void drawPainterTextBlock(const PainterPixels& target, const PainterTextStyle& style, const PainterRect& rect,
                          int32_t flags, const std::vector<std::string>& lines)
{
    if (lines.empty() || !target.pixels) {
        return;
    }
    TRyxBitmapText text;
    setPainterFont(text, style.fontSize, 0);
    text.createFont();
    const std::vector<PainterSize> sizes = measurePainterLines(text, lines);
    const std::vector<vms_common::math::Point2D<int>> positions =
        layoutTextBlock(rect, flags, sizes, style.lineSpacing);
    RyxBitmap view(target.pixels, target.width, target.height, target.stride, target.format);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& at = positions[i];
        // The shadow goes first, one pixel up and left, so that the text covers it where they
        // overlap.
        if (style.shadow) {
            text.font().color = static_cast<uint32_t>(style.shadowColor);
            text.drawAt(painterSaturate(int64_t(at.x) - 1), painterSaturate(int64_t(at.y) - 1), lines[i], view);
        }
        text.font().color = static_cast<uint32_t>(style.textColor);
        text.drawAt(at.x, at.y, lines[i], view);
    }
}

// No createFont is needed, since nothing is measured here; style 1 is bold.
void drawPainterText(const PainterPixels& target, int32_t points, int32_t colour, int32_t x, int32_t y,
                     const std::string& line)
{
    if (!target.pixels) {
        return;
    }
    TRyxBitmapText text;
    setPainterFont(text, points, 1);
    text.font().color = static_cast<uint32_t>(colour);
    RyxBitmap view(target.pixels, target.width, target.height, target.stride, BGR24);
    text.drawAt(x, y, line, view);
}

}  // namespace details

}  // namespace vms_common::graphics
