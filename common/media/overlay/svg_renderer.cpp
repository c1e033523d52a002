/*
 * Turns a small SVG subset into painter calls, element by element in document order. render()
 * parses the text into document_ and hands its top-level svg to renderElement(), which also
 * accepts an element parsed elsewhere. That method settles the view box, stops if the mapping
 * would divide by zero, and only then maps coordinates with toTarget() and draws. View and view
 * box are members read by toTarget(), so setView() has to come before drawing.
 */
#include "common/media/overlay/svg_renderer.h"

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/media/overlay/overlay_painter.h"
#include "common/system/logger/logger_exception.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <vector>

namespace vms_common::graphics {

namespace {

// trunc of a float product, kept within 64 bits; NaN counts as 0.
int64_t svgTruncate(float value)
{
    // NaN has to go first: std::clamp would hand it through, and casting it to an integer is
    // undefined. The limit below is under 2^63, so the cast is in range even for infinities.
    if (std::isnan(value)) {
        return 0;
    }
    const float limit = 4.0e18f;
    return static_cast<int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

int32_t svgSaturate32(__int128 value)
{
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Keeps a zoomed coordinate small enough for the second step of toTarget(): 2^62 times a 32-bit
// target size stays near 2^93, well inside 128 bits.
__int128 svgClamp62(__int128 value)
{
    const __int128 limit = __int128(1) << 62;
    return std::clamp(value, -limit, limit);
}

int32_t svgAttributeInt(const pugi::xml_node& element, const char* name)
{
    return kova::strToIntDef(element.attribute(name).value(), 0);
}

}  // namespace

SvgRenderer::SvgRenderer(IPainter* painter, int32_t x, int32_t y, int32_t width, int32_t height)
    : painter_(painter), targetX_(x), targetY_(y), targetWidth_(width), targetHeight_(height),
      document_(std::make_unique<PugiXmlDocument>())
{
}

// Defined here because the header only forward-declares PugiXmlDocument, and unique_ptr needs the
// complete type to delete it.
SvgRenderer::~SvgRenderer() = default;

void SvgRenderer::setView(float x, float y, float width, float height)
{
    viewX_ = x;
    viewY_ = y;
    viewWidth_ = width;
    viewHeight_ = height;
}

// Computes the divisors of toTarget() with the same float arithmetic, so both agree on what is
// zero. A view box width of 0 shows up as zoomW 0. Truncation counts too: a width of 100 viewed at
// 0.005 gives 0.5, hence 0, and is refused.
bool SvgRenderer::mappable() const
{
    if (viewBoxHeight_ == 0) {
        return false;
    }
    const int64_t zoomW = svgTruncate(float(viewBoxWidth_) * viewWidth_);
    const int64_t zoomH = svgTruncate(float(viewBoxHeight_) * viewHeight_);
    return zoomW != 0 && zoomH != 0;
}

// Applies the zoom first, then scales view box units to target pixels. With view box 0 0 1000
// 1000, view x 0.25 and width 0.5, and a target 500 wide at 0, x = 500 becomes (500 - 250) * 1000
// / 500 = 500, then 500 * 500 / 1000 = 250, the middle of the target.
void SvgRenderer::toTarget(int32_t& x, int32_t& y) const
{
    if (targetWidth_ == 0 || viewBoxWidth_ == 0) {
        return;
    }
    const int64_t vbW = viewBoxWidth_;
    const int64_t vbH = viewBoxHeight_;
    const int64_t offX = svgTruncate(viewX_ * float(vbW));
    const int64_t zoomW = svgTruncate(float(vbW) * viewWidth_);
    const int64_t offY = svgTruncate(viewY_ * float(vbH));
    const int64_t zoomH = svgTruncate(float(vbH) * viewHeight_);
    if (zoomW == 0 || zoomH == 0 || vbH == 0) {
        return;
    }
    __int128 mx = svgClamp62((__int128(x) - offX) * vbW / zoomW);
    __int128 my = svgClamp62((__int128(y) - offY) * vbH / zoomH);
    mx -= viewBoxX_;
    my -= viewBoxY_;
    mx = mx * targetWidth_ / vbW + targetX_;
    my = my * targetHeight_ / vbH + targetY_;
    x = svgSaturate32(mx);
    y = svgSaturate32(my);
}

// Reads what stands between the first "(" and the first ")"; the word before them is not checked.
// Red lands in the low byte: "rgb(255,132,11)" gives (11 << 16) + (132 << 8) + 255 = 0x0B84FF. On
// false the colour is untouched.
bool SvgRenderer::parseColour(const std::string& text, int32_t& colour)
{
    const size_t open = text.find('(');
    const size_t close = text.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    const std::vector<std::string> parts = kova::splitString(text.substr(open + 1, close - open - 1), ",", true);
    if (parts.size() < 3) {
        return false;
    }
    const int32_t red = std::clamp(kova::strToIntDef(parts[0], 0), 0, 255);
    const int32_t green = std::clamp(kova::strToIntDef(parts[1], 0), 0, 255);
    const int32_t blue = std::clamp(kova::strToIntDef(parts[2], 0), 0, 255);
    colour = (blue << 16) + (green << 8) + red;
    return true;
}

void SvgRenderer::applyStroke(const pugi::xml_node& element)
{
    const pugi::xml_attribute stroke = element.attribute("stroke");
    int32_t colour = 0;
    // A missing stroke sets the default, while one that is present but unreadable keeps the pen
    // colour of an earlier element.
    if (!stroke) {
        painter_->setPenColor(kDefaultStroke);
    } else if (parseColour(stroke.value(), colour)) {
        painter_->setPenColor(colour);
    }
    const pugi::xml_attribute width = element.attribute("stroke-width");
    painter_->setLineWidth(width ? clampPainterLineWidth(kova::strToIntDef(width.value(), 0)) : 1);
}

void SvgRenderer::render(const std::string& svgText, int32_t defaultWidth, int32_t defaultHeight,
                         const std::map<std::string, std::string>& textReplacements)
{
    try {
        if (!document_->loadString(svgText, pugi::parse_default)) {
            return;
        }
        const pugi::xml_node svg = document_->child("svg");
        if (svg) {
            renderElement(svg, defaultWidth, defaultHeight, textReplacements);
        }
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("SvgRenderer::render");
    }
}

bool SvgRenderer::renderElement(const pugi::xml_node& svg, int32_t defaultWidth, int32_t defaultHeight,
                                const std::map<std::string, std::string>& textReplacements)
{
    if (!painter_ || !svg) {
        return true;
    }
    const pugi::xml_attribute viewBox = svg.attribute("viewBox");
    if (viewBox) {
        const std::vector<std::string> parts = kova::splitString(viewBox.value(), " ", true);
        // Missing numbers count as 0, so "0 0 640" has height 0 and the svg is refused below.
        auto part = [&parts](size_t i) { return i < parts.size() ? kova::strToIntDef(parts[i], 0) : 0; };
        viewBoxX_ = part(0);
        viewBoxY_ = part(1);
        viewBoxWidth_ = part(2);
        viewBoxHeight_ = part(3);
    } else {
        // Only the size is replaced; the origin keeps its value, which is 0 in a new renderer.
        viewBoxWidth_ = defaultWidth;
        viewBoxHeight_ = defaultHeight;
    }
    // A view that cannot be mapped (zero zoomed size or viewBox height) would divide by zero.
    if (!mappable()) {
        return false;
    }
    for (pugi::xml_node element = svg.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element) {
            continue;
        }
        const std::string name = element.name();
        if (name == "line") {
            int32_t x1 = svgAttributeInt(element, "x1");
            int32_t y1 = svgAttributeInt(element, "y1");
            int32_t x2 = svgAttributeInt(element, "x2");
            int32_t y2 = svgAttributeInt(element, "y2");
            toTarget(x1, y1);
            toTarget(x2, y2);
            applyStroke(element);
            painter_->drawLine(x1, y1, x2, y2);
        } else if (name == "text") {
            std::string content = element.text().get();
            const auto replacement = textReplacements.find(content);
            if (replacement != textReplacements.end()) {
                // Changes the parsed document too, so drawing the same element again looks up the
                // replaced text, not the first key.
                element.text().set(replacement->second.c_str());
                content = replacement->second;
            }
            int32_t x = svgAttributeInt(element, "x");
            int32_t y = svgAttributeInt(element, "y");
            toTarget(x, y);
            painter_->drawText(x, y, content);
        } else if (name == "polygon") {
            std::vector<vms_common::math::Point2D<int>> points;
            for (const std::string& pair : kova::splitString(element.attribute("points").value(), " ", false)) {
                const std::vector<std::string> xy = kova::splitString(pair, ",", true);
                int32_t x = xy.empty() ? 0 : kova::strToIntDef(xy[0], 0);
                int32_t y = xy.size() > 1 ? kova::strToIntDef(xy[1], 0) : 0;
                toTarget(x, y);
                points.emplace_back(x, y);
            }
            applyStroke(element);
            const pugi::xml_attribute style = element.attribute("style");
            int32_t fill = 0;
            // Without a style the polygon is filled in the default colour. A style with no
            // readable colour keeps the painter's fill colour, and "none" anywhere in it leaves
            // just the outline.
            if (!style) {
                painter_->setFillColor(kDefaultStroke);
            } else if (parseColour(style.value(), fill)) {
                painter_->setFillColor(fill);
            }
            const bool filled = !style || std::string(style.value()).find("none") == std::string::npos;
            painter_->drawPolygon(points, true, filled);
        }
    }
    return true;
}

}  // namespace vms_common::graphics
