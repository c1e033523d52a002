#include "common/model/osm/osm_drawing.h"

#include "common/base/text/text_conversions.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/opencv_painter.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Between a box's edge and its text, in pixels.
constexpr int32_t kOsmTextMargin = 5;
constexpr int32_t kOsmLineGap = 5;

// Far enough outside any frame that the painter clips it, near enough that box sizes stay in 32 bits.
constexpr double kOsmCoordinateLimit = 1 << 28;

int32_t osmScaled(int32_t corner, int32_t size)
{
    const double scaled = std::floor(static_cast<double>(size) * corner / 10000.0 + 0.5);
    return static_cast<int32_t>(std::clamp(scaled, -kOsmCoordinateLimit, kOsmCoordinateLimit));
}

// The message text's entry for the box position: the first "osm" entry whose index matches.
std::string osmMessageFor(const pugi::xml_node& root, size_t position)
{
    for (pugi::xml_node entry = root.child("osm"); entry; entry = entry.next_sibling("osm")) {
        const unsigned index = kova::strToUIntDef(entry.child_value("index"), static_cast<unsigned>(-1));
        if (index == position) {
            return entry.child_value("text");
        }
    }
    return {};
}

}  // namespace

int32_t osmPainterColour(int32_t rgb)
{
    const auto value = static_cast<uint32_t>(rgb);
    return static_cast<int32_t>(((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF));
}

int32_t osmFillTransparency(int32_t opacity)
{
    return 100 - std::clamp(opacity, 0, 100);
}

void drawOsmBoxes(vms_common::graphics::RyxBitmap& bitmap, const std::vector<OSMBox>& boxes,
                  const std::string& messageText, const std::function<void(const std::string&)>& textCallback)
{
    if (boxes.empty()) {
        return;
    }
    pugi::xml_document message;
    pugi::xml_node root;
    if (!messageText.empty() &&
        message.load_buffer(messageText.data(), messageText.size(), pugi::parse_default & ~pugi::parse_eol)) {
        root = message.child("osm");
    }
    for (size_t position = 0; position < boxes.size(); ++position) {
        std::string text = boxes[position].textPrefix;
        if (root) {
            const std::string extra = osmMessageFor(root, position);
            if (!extra.empty()) {
                if (!text.empty()) {
                    text += ' ';
                }
                text += extra;
            }
        }
        if (text.empty()) {
            continue;
        }
        if (textCallback) {
            textCallback(text);
        }
        drawOsmBox(bitmap, boxes[position], text);
    }
}

void drawOsmBox(vms_common::graphics::RyxBitmap& bitmap, const OSMBox& box, const std::string& text)
{
    using vms_common::graphics::PainterRect;
    using vms_common::graphics::PainterSize;
    if (box.corners.size() != 4) {
        return;
    }
    const int32_t width = bitmap.width();
    const int32_t height = bitmap.height();
    const int32_t left = osmScaled(box.corners[0].x, width);
    const int32_t top = osmScaled(box.corners[0].y, height);
    const int32_t right = osmScaled(box.corners[1].x, width);
    const int32_t bottom = osmScaled(box.corners[2].y, height);

    vms_common::graphics::OpenCVPainter painter(bitmap);
    const std::vector<std::string> lines = kova::splitString(text, "\\r\\n", false);
    const int32_t transparency = osmFillTransparency(box.backgroundOpacity);
    painter.setPenColor(osmPainterColour(box.backgroundColor));
    painter.setFillColor(osmPainterColour(box.backgroundColor));
    painter.setFillTransparency(transparency);
    painter.setTextColor(osmPainterColour(box.fontColor));
    painter.setShadowColor(osmPainterColour(box.textOutlineColor));
    painter.setFontSize(box.fontSize);
    painter.setLineSpacing(kOsmLineGap);
    painter.setShadow(box.textOutline);
    painter.setTransparency(transparency);
    painter.setLineWidth(3);

    PainterRect textRect;
    if (box.autoResize) {
        const PainterSize size = painter.textBlockSize(lines);
        const int32_t w = size.width + 2 * kOsmTextMargin;
        const int32_t h = size.height + 2 * kOsmTextMargin;
        int32_t x = left + w / 2;
        if ((box.alignment & 1) != 0) {
            x = left;
        } else if ((box.alignment & 2) != 0) {
            x = right - w;
        }
        int32_t y = top + h / 2;
        if ((box.alignment & 32) != 0) {
            y = top;
        } else if ((box.alignment & 64) != 0) {
            y = bottom - h;
        }
        painter.drawRect(x, y, w, h, true);
        textRect = {x + kOsmTextMargin, y + kOsmTextMargin, x + kOsmTextMargin + size.width,
                    y + kOsmTextMargin + size.height};
    } else {
        painter.drawRect(left, top, right - left, bottom - top, true);
        textRect = {left + kOsmTextMargin, top + kOsmTextMargin, right - kOsmTextMargin, bottom - kOsmTextMargin};
    }
    painter.drawTextBlock(textRect, box.alignment, lines);
}
