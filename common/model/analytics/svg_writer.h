// vms_common::kova_core::SvgWriter: a small SVG Tiny 1.2 document of coloured polygons, lines and texts,
// returned as text. The privacy-mask step describes a camera's masked polygons with it.
//
//   SvgWriter svg;
//   svg.setViewBox(0, 0, 10000, 10000);
//   svg.strokeWidth = 3;
//   svg.setColor("#FF8000");                  // rgb(255,128,0) for the shapes added next
//   svg.addPolygon({{0, 0}, {5000, 0}, {5000, 5000}}, true);
//   std::string text = svg.toString(true);    // once per document: the view box is appended then
//
// Every shape takes the colour and stroke width current when it is added. Attributes are appended in
// a fixed order and never replaced, so the text is the same byte for byte for the same calls.
//
// A writer is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/xml/xml_document.h"

namespace vms_common::kova_core {

// A point in the coordinates of the view box.
struct SvgPoint {
    int32_t x = 0;
    int32_t y = 0;
};

class SvgWriter : public PugiXmlDocument {
public:
    SvgWriter();
    ~SvgWriter();
    SvgWriter(const SvgWriter&) = delete;
    SvgWriter& operator=(const SvgWriter&) = delete;

    // An empty "svg" root (no declaration node); view box "0 0 720 576", white, stroke width 1.
    void reset();

    void setViewBox(int32_t x, int32_t y, int32_t width, int32_t height);
    // "rgb(%d,%d,%d)" of the three values, unchecked.
    void setColor(int32_t red, int32_t green, int32_t blue);
    // "#rrggbb" (either case); any text that is not seven characters starting with "#" gives black. Each
    // pair of characters is read by hexToInt, so "#1z0000" gives rgb(1,0,0).
    void setColor(const std::string& text);

    // A "polygon" whose fill is the outline colour when filled, else "none".
    void addPolygon(const std::vector<SvgPoint>& points, bool filled);
    void addLine(const SvgPoint& first, const SvgPoint& second);
    void addText(const SvgPoint& position, const std::string& text);

    // The document with pugixml's default declaration, indented with tabs. With the view box flag the
    // root gets its "viewBox" attribute first (so call once per document).
    std::string toString(bool withViewBox);

    // Append an attribute holding the decimal value or the text.
    static void setIntAttribute(pugi::xml_node element, const char* name, int32_t value);
    static void setTextAttribute(pugi::xml_node element, const char* name, const std::string& text);
    // Skips leading white space and reads the longest run of hexadecimal digits that follows; 0 when
    // there is none, the largest int32 when the run does not fit.
    static int32_t hexToInt(const std::string& text);

    const std::string& viewBox() const { return viewBox_; }
    const std::string& color() const { return color_; }

    // "stroke-width" of the shapes added next.
    int32_t strokeWidth = 1;

private:
    std::string viewBox_;
    std::string color_;
};

}  // namespace vms_common::kova_core
