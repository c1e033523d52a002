// The text steps the two painters share: a text object sized from a point size, the extents of a block
// of lines and the drawing of such a block into the painter's pixels.
#pragma once

#include "common/media/overlay/overlay_painter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::graphics {
class TRyxBitmapText;
}

namespace vms_common::graphics::details {

// The pixels a painter draws into.
struct PainterPixels {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int32_t format = 0;
};

// Points, height (-points x dpi) / 72 in 64-bit integers (kept within 32 bits), style, face unset.
void setPainterFont(TRyxBitmapText& text, int32_t points, uint32_t style);

// Each line's extent in the font of setPainterFont(points, style 0).
std::vector<PainterSize> measurePainterLines(TRyxBitmapText& text, const std::vector<std::string>& lines);

// textBlockSize of both painters: the widest line of the block and the sum of the lines' heights plus the
// spacing the painter counts, in the font of setPainterFont(points, style 0), kept within 32 bits.
PainterSize measurePainterBlock(int32_t points, const std::vector<std::string>& lines, int64_t spacing);

struct PainterTextStyle {
    int32_t fontSize = 12;
    int32_t lineSpacing = 5;
    bool shadow = false;
    int32_t shadowColor = 0xFFFFFF;
    int32_t textColor = 0xFFFFFF;
};

// drawTextBlock of both painters: the lines laid out by layoutTextBlock, each drawn (after its shadow one
// pixel up and to the left, when asked) into a view of the pixels with the painter's format.
void drawPainterTextBlock(const PainterPixels& target, const PainterTextStyle& style, const PainterRect& rect,
                          int32_t flags, const std::vector<std::string>& lines);

// drawText of both painters: a bold text object of the given size and colour, default face,
// transparent background, drawn at (x, y) into a BGR24 view of the pixels.
void drawPainterText(const PainterPixels& target, int32_t points, int32_t colour, int32_t x, int32_t y,
                     const std::string& text);

}  // namespace vms_common::graphics::details
