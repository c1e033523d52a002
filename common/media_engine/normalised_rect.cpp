/*
 * Converts between picture fractions and pixels in two independent functions that share no state.
 * One reads a line from SVG text and returns a widened box in fractions; the other takes a box in
 * fractions and finds its pixels in a bitmap showing part of a turned picture. On unusable input
 * the first returns an all-zero rectangle, while the second leaves its outputs untouched.
 */
#include "common/media_engine/normalised_rect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

namespace {

// Long overlays are logged only up to this many bytes.
constexpr size_t normalisedRectLogLimit = 4096;
// A share of the view box, not a pixel count: with a width of 200 it adds 10 units on each side.
constexpr float normalisedRectMargin = 0.05f;

// Two blanks in a row give an empty part between them, and a text without blanks comes back as a
// single part, so the result is never empty.
std::vector<std::string> normalisedRectSplitBlanks(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t blank = text.find(' ', start);
        parts.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) {
            return parts;
        }
        start = blank + 1;
    }
}

float normalisedRectAttribute(const pugi::xml_node& node, const char* name)
{
    return kova::strToFloat(node.attribute(name).as_string(""));
}

// A finite float truncated toward zero into the 32-bit range.
bool normalisedRectPixel(float value, int32_t& pixel)
{
    // Clamping would let a NaN through, and converting that to an integer is undefined.
    if (!std::isfinite(value)) {
        return false;
    }
    // Done in double because float cannot hold 2147483647: it would round up to 2147483648, which
    // no longer fits the integer.
    const double clamped = std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0);
    pixel = static_cast<int32_t>(clamped);
    return true;
}

}  // namespace

math::RectFloat parseSvgLineRect(const std::string& svg)
{
    vms_common::logger::Logger::instance().debug(
        svg.size() > normalisedRectLogLimit ? svg.substr(0, normalisedRectLogLimit) : svg);
    math::RectFloat result(0, 0, 0, 0);
    PugiXmlDocument document;
    if (!document.loadString(svg, pugi::parse_default)) {
        return result;
    }
    const pugi::xml_node root = PugiXmlDocument::findPath(document, "svg");
    const std::vector<std::string> viewBox = normalisedRectSplitBlanks(root.attribute("viewBox").as_string(""));
    const pugi::xml_node line = root.child("line");
    // The size test has to come before parts 2 and 3 are read below.
    if (!line || viewBox.size() < 4) {
        return result;
    }
    const float width = kova::strToFloat(viewBox[2]);
    const float height = kova::strToFloat(viewBox[3]);
    if (width == 0.0f || height == 0.0f) {
        return result;
    }
    const float x1 = normalisedRectAttribute(line, "x1");
    const float y1 = normalisedRectAttribute(line, "y1");
    const float x2 = normalisedRectAttribute(line, "x2");
    const float y2 = normalisedRectAttribute(line, "y2");
    // With a view box of 200 by 100, x1 = 20 gives 0.1 - 0.05 = 0.05, y1 = 2 gives -0.03 and is
    // raised to 0, and x2 = 180 gives 0.95.
    result.x1 = std::max(0.0f, x1 / width - normalisedRectMargin);
    result.y1 = std::max(0.0f, y1 / height - normalisedRectMargin);
    result.x2 = std::min(1.0f, x2 / width + normalisedRectMargin);
    result.y2 = std::min(1.0f, y2 / height + normalisedRectMargin);
    return result;
}

// Works in two steps: the rotation turns fractions into source pixels, then the region is scaled
// to the target. With rotation 0, a picture 1000 wide, a region from 0 to 500 and a target 250
// wide, x = 0.1 and w = 0.2 give 100 and 300, then left 50 and right 150.
void mapNormalisedRect(const graphics::RyxBitmap& target, const VisibleRegion& region, int32_t pictureWidth,
                       int32_t pictureHeight, int32_t rotation, float x, float y, float w, float h, int32_t& left,
                       int32_t& top, int32_t& right, int32_t& bottom)
{
    const float a = static_cast<float>(pictureWidth);
    const float b = static_cast<float>(pictureHeight);
    const float x0 = static_cast<float>(region.x0);
    const float y0 = static_cast<float>(region.y0);
    const float regionWidth = static_cast<float>(region.x1) - x0;
    const float regionHeight = static_cast<float>(region.y1) - y0;
    const float targetWidth = static_cast<float>(target.width());
    const float targetHeight = static_cast<float>(target.height());
    // Both sizes are divisors below.
    if (regionWidth == 0.0f || regionHeight == 0.0f) {
        return;
    }
    // Source coordinates of the box's corners along the shown picture's axes, by rotation.
    float horizontal1 = 0;
    float vertical1 = 0;
    float horizontal2 = 0;
    float vertical2 = 0;
    switch (rotation) {
    case 0:
        horizontal1 = x * a;
        vertical1 = y * b;
        horizontal2 = (x + w) * a;
        vertical2 = (y + h) * b;
        break;
    case 90:
        // The box's y runs along the horizontal axis and its x runs backwards along the vertical.
        // For x 0.1, y 0.2, w 0.3, h 0.4 this gives 0.2 to 0.6 of a and 0.6 to 0.9 of b.
        horizontal1 = y * a;
        vertical1 = (1 - x - w) * b;
        horizontal2 = (y + h) * a;
        vertical2 = (1 - x) * b;
        break;
    case 180:
        // Mirroring swaps the edges, so the far edge x + w supplies the start and the first corner
        // stays the smaller one.
        horizontal1 = (1 - x - w) * a;
        vertical1 = (1 - y - h) * b;
        horizontal2 = (1 - x) * a;
        vertical2 = (1 - y) * b;
        break;
    case 270:
        // The same box gives 0.4 to 0.8 of a and 0.1 to 0.4 of b here.
        horizontal1 = (1 - y - h) * a;
        vertical1 = x * b;
        horizontal2 = (1 - y) * a;
        vertical2 = (x + w) * b;
        break;
    default:
        return;
    }
    // All four results are collected before any output is written, so one failure cannot leave a
    // half-updated box. Nothing is clipped to the target: a box outside the region gives negative
    // or too large pixels.
    int32_t pixels[4] = {0, 0, 0, 0};
    if (!normalisedRectPixel((horizontal1 - x0) * targetWidth / regionWidth, pixels[0]) ||
        !normalisedRectPixel((vertical1 - y0) * targetHeight / regionHeight, pixels[1]) ||
        !normalisedRectPixel((horizontal2 - x0) * targetWidth / regionWidth, pixels[2]) ||
        !normalisedRectPixel((vertical2 - y0) * targetHeight / regionHeight, pixels[3])) {
        return;
    }
    left = pixels[0];
    top = pixels[1];
    right = pixels[2];
    bottom = pixels[3];
}

}  // namespace vms_common::kova_core_client
