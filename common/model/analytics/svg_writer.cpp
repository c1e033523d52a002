#include "common/model/analytics/svg_writer.h"

#include <limits>

#include "common/base/text/text_conversions.h"

namespace vms_common::kova_core {

namespace {

constexpr const char* svgWriterNamespace = "http://www.w3.org/2000/svg";
constexpr const char* svgWriterWhite = "rgb(255, 255, 255)";

int32_t svgWriterHexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool svgWriterIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "%d,%d" of the point, appended.
void svgWriterAppendPoint(std::string& text, const SvgPoint& point)
{
    text += std::to_string(point.x);
    text += ',';
    text += std::to_string(point.y);
}

}  // namespace

SvgWriter::SvgWriter()
{
    reset();
}

SvgWriter::~SvgWriter() = default;

void SvgWriter::reset()
{
    // The whole document goes, the declaration of the base's constructor too: toString then puts
    // pugixml's own declaration first.
    pugi::xml_document::reset();
    pugi::xml_node root = createRoot("svg");
    setTextAttribute(root, "xmlns", svgWriterNamespace);
    setTextAttribute(root, "version", "1.2");
    setTextAttribute(root, "baseProfile", "tiny");
    viewBox_ = "0 0 720 576";
    color_ = svgWriterWhite;
    strokeWidth = 1;
}

void SvgWriter::setViewBox(int32_t x, int32_t y, int32_t width, int32_t height)
{
    viewBox_ = kova::format("%d %d %d %d", x, y, width, height);
}

void SvgWriter::setColor(int32_t red, int32_t green, int32_t blue)
{
    color_ = kova::format("rgb(%d,%d,%d)", red, green, blue);
}

void SvgWriter::setColor(const std::string& text)
{
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    if (text.size() == 7 && text[0] == '#') {
        red = hexToInt(text.substr(1, 2));
        green = hexToInt(text.substr(3, 2));
        blue = hexToInt(text.substr(5, 2));
    }
    setColor(red, green, blue);
}

void SvgWriter::addPolygon(const std::vector<SvgPoint>& points, bool filled)
{
    pugi::xml_node polygon = currentRoot().append_child("polygon");
    setTextAttribute(polygon, "stroke", color_);
    setIntAttribute(polygon, "stroke-width", strokeWidth);
    setTextAttribute(polygon, "style", filled ? "fill:" + color_ + ";" : std::string("fill:none;"));
    std::string text;
    text.reserve(points.size() * 12);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        svgWriterAppendPoint(text, points[i]);
    }
    setTextAttribute(polygon, "points", text);
}

void SvgWriter::addLine(const SvgPoint& first, const SvgPoint& second)
{
    pugi::xml_node line = currentRoot().append_child("line");
    setTextAttribute(line, "stroke", color_);
    setIntAttribute(line, "stroke-width", strokeWidth);
    setIntAttribute(line, "x1", first.x);
    setIntAttribute(line, "y1", first.y);
    setIntAttribute(line, "x2", second.x);
    setIntAttribute(line, "y2", second.y);
}

void SvgWriter::addText(const SvgPoint& position, const std::string& text)
{
    pugi::xml_node element = currentRoot().append_child("text");
    setIntAttribute(element, "x", position.x);
    setIntAttribute(element, "y", position.y);
    element.append_child(pugi::node_pcdata).set_value(text.c_str());
}

std::string SvgWriter::toString(bool withViewBox)
{
    if (withViewBox) {
        setTextAttribute(currentRoot(), "viewBox", viewBox_);
    }
    return PugiXmlDocument::toString();
}

void SvgWriter::setIntAttribute(pugi::xml_node element, const char* name, int32_t value)
{
    element.append_attribute(name).set_value(std::to_string(value).c_str());
}

void SvgWriter::setTextAttribute(pugi::xml_node element, const char* name, const std::string& text)
{
    element.append_attribute(name).set_value(text.c_str());
}

int32_t SvgWriter::hexToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && svgWriterIsSpace(text[i])) {
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int32_t digit = svgWriterHexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        value = value * 16 + digit;
        if (value > std::numeric_limits<int32_t>::max()) {
            return std::numeric_limits<int32_t>::max();
        }
    }
    return static_cast<int32_t>(value);
}

}  // namespace vms_common::kova_core
