// vms_common::graphics::SvgRenderer: draws the analytics overlay markup, a small subset of SVG, through a
// painter into a target rectangle of a frame, following the viewer's digital zoom.
//
//   OpenCVPainter painter(frame);
//   SvgRenderer renderer(&painter, 0, 0, frame.width(), frame.height());
//   renderer.setView(zoomLeft, zoomTop, zoomWidth, zoomHeight);   // fractions of the picture
//   renderer.render(svgText, frame.width(), frame.height(), classNames);
//
// Accepted: a top-level `svg` with "viewBox" (four integers), and its children `line` ("x1", "y1", "x2",
// "y2", "stroke", "stroke-width"), `text` ("x", "y", content) and `polygon` ("points", "stroke",
// "stroke-width", "style"); everything else is ignored. Colours are read from "rgb(r,g,b)"; the default
// stroke and fill is orange 0x0B84FF. Pen, width and fill stay in the painter for the next elements.
//
// The markup comes from servers: text that does not parse or has no top-level svg draws nothing; so does
// markup whose zoomed view or viewBox has no height or width (it cannot be mapped). Coordinates are mapped
// in 64-bit arithmetic and kept within 32 bits; stroke widths are kept within the painter's range.
// A renderer is made on the stack for one frame and used by one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class PugiXmlDocument;
namespace pugi {
class xml_node;
}

namespace vms_common::graphics {

class IPainter;

class SvgRenderer {
public:
    static constexpr int32_t kDefaultStroke = 0x0B84FF;

    // The painter is not owned. x, y, width, height: where the markup's view lands in the painter's bitmap.
    SvgRenderer(IPainter* painter, int32_t x, int32_t y, int32_t width, int32_t height);
    ~SvgRenderer();
    SvgRenderer(const SvgRenderer&) = delete;
    SvgRenderer& operator=(const SvgRenderer&) = delete;

    // The visible part of the picture as fractions of the whole (0, 0, 1, 1 after construction).
    void setView(float x, float y, float width, float height);

    // Parses the markup and draws its top-level svg element. defaultWidth and defaultHeight stand for a
    // missing "viewBox"; a text element whose content is a key of textReplacements is drawn with the
    // mapped text. Nothing is reported; a failure of the drawing library is logged.
    void render(const std::string& svgText, int32_t defaultWidth, int32_t defaultHeight,
                const std::map<std::string, std::string>& textReplacements);

    // Draws an svg element already parsed elsewhere (the privacy mask's). Errors of the drawing library
    // reach the caller. False when the markup was skipped because its view cannot be mapped.
    bool renderElement(const pugi::xml_node& svg, int32_t defaultWidth, int32_t defaultHeight,
                       const std::map<std::string, std::string>& textReplacements);

    // One markup point to target pixels in place (nothing when the target width or viewBox width is 0).
    void toTarget(int32_t& x, int32_t& y) const;

    // "rgb(r,g,b)" to a COLORREF value (components clamped to 0..255); false without "(" and ")" or with
    // fewer than three components.
    static bool parseColour(const std::string& text, int32_t& colour);

    int32_t viewBoxX() const { return viewBoxX_; }
    int32_t viewBoxY() const { return viewBoxY_; }
    int32_t viewBoxWidth() const { return viewBoxWidth_; }
    int32_t viewBoxHeight() const { return viewBoxHeight_; }

private:
    // False when the mapping cannot be done (zero zoomed width or height, zero viewBox height).
    bool mappable() const;
    void applyStroke(const pugi::xml_node& element);

    IPainter* painter_;  // Not owned.
    int32_t targetX_;
    int32_t targetY_;
    int32_t targetWidth_;
    int32_t targetHeight_;
    std::unique_ptr<PugiXmlDocument> document_;
    int32_t viewBoxX_ = 0;
    int32_t viewBoxY_ = 0;
    int32_t viewBoxWidth_ = 0;
    int32_t viewBoxHeight_ = 0;
    float viewX_ = 0.0f;
    float viewY_ = 0.0f;
    float viewWidth_ = 1.0f;
    float viewHeight_ = 1.0f;
};

}  // namespace vms_common::graphics
