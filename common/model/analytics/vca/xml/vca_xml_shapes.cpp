// The "shape" elements of the search-request form: tripwires, zones, left-object zones, ignore lines, the
// perspective and the two object-size boxes.
#include "common/model/analytics/vca/xml/vca_xml_converter.h"

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/model/analytics/vca/xml/details/vca_xml_text.h"

namespace vms_common::kova_core {

namespace {

// Every shape states the coordinate space it is written in.
constexpr int32_t kVcaShapeSpace = 10000;

pugi::xml_node vcaShapeStart(pugi::xml_node shapes, const std::string& name, const char* type)
{
    pugi::xml_node shape = PugiXmlDocument::addElement(shapes, "shape");
    VcaXmlConverter::setAttribute(shape, "name", name);
    VcaXmlConverter::setAttribute(shape, "type", type);
    return shape;
}

void vcaShapeDirectionStyle(pugi::xml_node shape)
{
    VcaXmlConverter::setAttribute(shape, "direction_rgb_r", 20);
    VcaXmlConverter::setAttribute(shape, "direction_rgb_g", 200);
    VcaXmlConverter::setAttribute(shape, "direction_rgb_b", 20);
}

}  // namespace

void VcaXmlConverter::writeShapePoints(pugi::xml_node shape, const VcaPoints& points, bool closed) const
{
    if (points.empty()) {
        return;
    }
    int32_t number = 0;
    const auto writePoint = [&](const VcaPoint& point) {
        pugi::xml_node element = PugiXmlDocument::addElement(shape, "point");
        setAttribute(element, "nr", number++);
        setAttribute(element, "xpos", point.x);
        setAttribute(element, "ypos", point.y);
    };
    for (const VcaPoint& point : points) {
        writePoint(point);
    }
    if (closed) {
        writePoint(points.front());
    }
}

void VcaXmlConverter::writeShapeStyle(pugi::xml_node shape, int32_t width, int32_t height, int32_t red, int32_t green,
                                      int32_t blue) const
{
    setAttribute(shape, "imagewidth", width);
    setAttribute(shape, "imageheight", height);
    setAttribute(shape, "shape_rgb_r", red);
    setAttribute(shape, "shape_rgb_g", green);
    setAttribute(shape, "shape_rgb_b", blue);
}

void VcaXmlConverter::writeTripwire(pugi::xml_node shapes, const PelmarVcaLine& line, int32_t index,
                                    bool withShapeTrigger) const
{
    const int32_t number = index + 1;
    pugi::xml_node shape = vcaShapeStart(shapes, kova::format("tripwire%d", number), "open");
    writeShapeStyle(shape, kVcaShapeSpace, kVcaShapeSpace, 20, 200, 20);
    vcaShapeDirectionStyle(shape);
    writeShapePoints(shape, line.points, false);
    pugi::xml_node parameters = PugiXmlDocument::addElement(shape, "parameters");
    setAttribute(parameters, "active", "true");
    setAttribute(parameters, "label", kova::format("Tripwire%d", number));
    if (withShapeTrigger) {
        setAttribute(parameters, "shape_trigger", line.shapeTrigger);
    }
    setAttribute(parameters, "trigger_point", line.triggerPoint);
    setAttribute(parameters, "event_text", kova::format("Line %d: ", number) + line.eventText);
    setAttribute(parameters, "minarea", line.minArea);
    setAttribute(parameters, "maxarea", line.maxArea);
}

void VcaXmlConverter::writeZone(pugi::xml_node shapes, const PelmarVcaZone& zone, int32_t index,
                                bool withShapeTrigger) const
{
    const int32_t number = index + 1;
    pugi::xml_node shape = vcaShapeStart(shapes, kova::format("zone%d", number), "closed");
    writeShapeStyle(shape, kVcaShapeSpace, kVcaShapeSpace, 20, 200, 20);
    writeShapePoints(shape, zone.points, true);
    pugi::xml_node parameters = PugiXmlDocument::addElement(shape, "parameters");
    setAttribute(parameters, "active", "true");
    setAttribute(parameters, "label", kova::format("Zone%d", number));
    if (withShapeTrigger) {
        setAttribute(parameters, "shape_trigger", zone.shapeTrigger);
    }
    setAttribute(parameters, "trigger_point", zone.triggerPoint);
    setAttribute(parameters, "event_text", kova::format("Zone %d: ", number) + zone.eventText);
    setAttribute(parameters, "minarea", zone.minArea);
    setAttribute(parameters, "maxarea", zone.maxArea);
    setAttribute(parameters, "shapetime", details::vcaXmlFixed(zone.shapeTime, 1));
}

void VcaXmlConverter::writeLeftObjectZone(pugi::xml_node shapes, const PelmarVcaLeftObjectZone& zone,
                                          int32_t index) const
{
    const int32_t number = index + 1;
    pugi::xml_node shape = vcaShapeStart(shapes, kova::format("zone%d", number), "closed");
    writeShapeStyle(shape, kVcaShapeSpace, kVcaShapeSpace, 20, 200, 20);
    writeShapePoints(shape, zone.points, true);
    pugi::xml_node parameters = PugiXmlDocument::addElement(shape, "parameters");
    setAttribute(parameters, "active", "true");
    setAttribute(parameters, "label", kova::format("Zone%d", number));
    setAttribute(parameters, "trigger_point", zone.triggerPoint);
    setAttribute(parameters, "event_text", kova::format("Left Object %d: ", number) + zone.eventText);
    setAttribute(parameters, "minarea", zone.minArea);
    setAttribute(parameters, "maxarea", zone.maxArea);
    setAttribute(parameters, "shapetime", details::vcaXmlFixed(zone.shapeTime, 1));
}

void VcaXmlConverter::writeIgnoreLine(pugi::xml_node shapes, const PelmarVcaIgnoreLine& line) const
{
    // Every ignore line carries the number 1: the camera knows them by position.
    pugi::xml_node shape = vcaShapeStart(shapes, "ignoreline1", "open");
    writeShapeStyle(shape, kVcaShapeSpace, kVcaShapeSpace, 80, 250, 200);
    vcaShapeDirectionStyle(shape);
    writeShapePoints(shape, line.points, false);
    pugi::xml_node parameters = PugiXmlDocument::addElement(shape, "parameters");
    setAttribute(parameters, "active", "true");
    setAttribute(parameters, "ignoretimea", details::vcaXmlFixed(line.ignoreTime, 1));
    setAttribute(parameters, "ignoretimeb", "1");
    setAttribute(parameters, "trigger_mode", line.triggerMode);
}

void VcaXmlConverter::writePerspective(pugi::xml_node shapes, bool enabled, const VcaPoints& points) const
{
    pugi::xml_node shape = vcaShapeStart(shapes, "perspective", "closed");
    setAttribute(shape, "fixed", "true");
    writeShapeStyle(shape, kVcaShapeSpace, kVcaShapeSpace, 255, 153, 0);
    writeShapePoints(shape, points, true);
    pugi::xml_node parameters = PugiXmlDocument::addElement(shape, "parameters");
    setAttribute(parameters, "active", enabled);
}

void VcaXmlConverter::writeSizeBox(pugi::xml_node shapes, bool enabled, const VcaPoints& points,
                                   const std::string& name, bool perspectiveEnabled, int32_t red, int32_t green,
                                   int32_t blue) const
{
    pugi::xml_node shape = vcaShapeStart(shapes, name, "closed");
    setAttribute(shape, "rigid", "true");
    setAttribute(shape, "perspective", perspectiveEnabled);
    writeShapeStyle(shape, kVcaShapeSpace, kVcaShapeSpace, red, green, blue);
    writeShapePoints(shape, points, true);
    pugi::xml_node parameters = PugiXmlDocument::addElement(shape, "parameters");
    setAttribute(parameters, "active", enabled);
}

// ---- reading

void VcaXmlConverter::parseShapePoints(pugi::xml_node firstPoint, VcaPoints& points, bool closed) const
{
    if (!firstPoint) {
        return;
    }
    points.clear();
    // At most as many points as a shape can sensibly have; the rest of a hostile text is not read.
    for (pugi::xml_node point = firstPoint;
         point && std::string_view(point.name()) == "point" && points.size() < PelmarVcaModel::kMaxReadEntries;
         point = point.next_sibling()) {
        points.push_back(VcaPoint{point.attribute("xpos").as_int(), point.attribute("ypos").as_int()});
    }
    if (closed && !points.empty()) {
        points.pop_back();
    }
}

std::string VcaXmlConverter::shapeParameter(pugi::xml_node shape, const char* name,
                                            const std::string& defaultText) const
{
    const pugi::xml_attribute attribute = shape.child("parameters").attribute(name);
    const char* value = attribute.value();
    return value[0] == '\0' ? defaultText : std::string(value);
}

void VcaXmlConverter::parseTripwire(pugi::xml_node shape, PelmarVcaLine& line) const
{
    parseShapePoints(shape.child("point"), line.points, false);
    line.shapeTrigger = shapeParameter(shape, "shape_trigger", "touch");
    line.triggerPoint = shapeParameter(shape, "trigger_point", "");
    line.eventText = details::vcaXmlStripLabelPrefixes(shapeParameter(shape, "event_text", ""));
    line.minArea = kova::strToIntDef(shapeParameter(shape, "minarea", "100"), 0);
    line.maxArea = kova::strToIntDef(shapeParameter(shape, "maxarea", ""), 0);
}

void VcaXmlConverter::parseZone(pugi::xml_node shape, PelmarVcaZone& zone) const
{
    parseShapePoints(shape.child("point"), zone.points, true);
    zone.shapeTrigger = shapeParameter(shape, "shape_trigger", "touch");
    zone.triggerPoint = shapeParameter(shape, "trigger_point", "");
    zone.shapeTime = kova::strToFloat(shapeParameter(shape, "shapetime", ""));
    zone.eventText = details::vcaXmlStripLabelPrefixes(shapeParameter(shape, "event_text", ""));
    zone.minArea = kova::strToIntDef(shapeParameter(shape, "minarea", ""), 0);
    zone.maxArea = kova::strToIntDef(shapeParameter(shape, "maxarea", ""), 0);
}

void VcaXmlConverter::parseLeftObjectZone(pugi::xml_node shape, PelmarVcaLeftObjectZone& zone) const
{
    parseShapePoints(shape.child("point"), zone.points, true);
    zone.triggerPoint = shapeParameter(shape, "trigger_point", "center");
    zone.shapeTime = kova::strToFloat(shapeParameter(shape, "shapetime", "30"));
    zone.eventText = details::vcaXmlStripLabelPrefixes(shapeParameter(shape, "event_text", ""));
    zone.minArea = kova::strToIntDef(shapeParameter(shape, "minarea", ""), 0);
    zone.maxArea = kova::strToIntDef(shapeParameter(shape, "maxarea", ""), 0);
}

void VcaXmlConverter::parseIgnoreLine(pugi::xml_node shape, PelmarVcaIgnoreLine& line) const
{
    parseShapePoints(shape.child("point"), line.points, false);
    const pugi::xml_node parameters = shape.child("parameters");
    if (!parameters) {
        return;
    }
    if (const pugi::xml_attribute time = parameters.attribute("ignoretimea")) {
        line.ignoreTime = details::vcaXmlAttributeFloat(time);
    }
    const pugi::xml_attribute mode = parameters.attribute("trigger_mode");
    line.triggerMode = mode ? mode.value() : "touch";
}

void VcaXmlConverter::parsePerspective(pugi::xml_node shape, bool& enabled, VcaPoints& points) const
{
    parseShapePoints(shape.child("point"), points, true);
    enabled = shapeParameter(shape, "active", "") == "true";
}

void VcaXmlConverter::parseSizeBox(pugi::xml_node shape, bool& enabled, VcaPoints& points) const
{
    parseShapePoints(shape.child("point"), points, true);
    enabled = shapeParameter(shape, "active", "") == "true";
}

}  // namespace vms_common::kova_core
