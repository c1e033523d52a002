// The "rule" elements of the counting form: one per counter of the object-counting analytics.
#include "common/model/analytics/vca/xml/vca_xml_converter.h"

#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/model/analytics/process/quiro_data.h"
#include "common/model/analytics/vca/xml/details/vca_xml_text.h"

namespace vms_common::kova_core {

using details::vcaXmlChildText;

namespace {

float vcaCounterUnitFactor(int32_t unit)
{
    switch (unit) {
    case 0:
        return 86400000.0f;
    case 1:
        return 3600000.0f;
    case 2:
        return 60000.0f;
    default:
        return 1000.0f;
    }
}

void vcaCounterAddText(pugi::xml_node parent, const char* name, const std::string& text)
{
    PugiXmlDocument::addString(parent, name, text, false);
}

void vcaCounterAddInt(pugi::xml_node parent, const char* name, int32_t value)
{
    PugiXmlDocument::addString(parent, name, kova::intToStr(value), false);
}

// "%f" of the value.
std::string vcaCounterSixDecimals(float value)
{
    return details::vcaXmlFixed(static_cast<double>(value), 6);
}

int32_t vcaCounterDirectionCode(pugi::xml_node event)
{
    return kova::strToIntDef(vcaXmlChildText(event, "direction"), 0);
}

}  // namespace

float VcaXmlConverter::toMilliseconds(float value, int32_t unit)
{
    return value * vcaCounterUnitFactor(unit);
}

float VcaXmlConverter::fromMilliseconds(int32_t milliseconds, int32_t unit)
{
    return static_cast<float>(milliseconds) / vcaCounterUnitFactor(unit);
}

VcaCounter VcaXmlConverter::readingCounter()
{
    VcaCounter counter;
    counter.detectionType.clear();
    counter.eventText.clear();
    counter.glueTime = 3.0f;
    counter.maxEventDuration = 300.0f;
    counter.triggerMode = "touch";
    counter.triggerPoint = "center";
    counter.classes = "person";
    counter.shapeType.clear();
    counter.points.clear();
    counter.threshold = 1;
    counter.thresholdTime = 0.0f;
    counter.thresholdTimeUnit = 3;
    return counter;
}

void VcaXmlConverter::writeRulePoints(pugi::xml_node pointsElement, const VcaPoints& points) const
{
    for (const VcaPoint& point : points) {
        pugi::xml_node element = PugiXmlDocument::addElement(pointsElement, "point");
        setAttribute(element, "x", vcaCounterSixDecimals(static_cast<float>(point.x) / 10000.0f));
        setAttribute(element, "y", vcaCounterSixDecimals(static_cast<float>(point.y) / 10000.0f));
    }
}

void VcaXmlConverter::writeZoneDirection(pugi::xml_node event, const VcaCounter& counter) const
{
    const std::string& mode = counter.triggerMode;
    int32_t code = 0;
    if (mode == "enter") {
        code = 1;
    } else if (mode == "exit") {
        code = 2;
    } else if (mode == "inside") {
        code = 3;
    } else if (mode == "touch") {
        code = 9;
    }
    vcaCounterAddInt(event, "direction", code);
}

void VcaXmlConverter::writeLineDirection(pugi::xml_node event, const VcaCounter& counter) const
{
    const std::string& mode = counter.triggerMode;
    int32_t code = 0;
    if (mode == "any_direction") {
        code = 1;
    } else if (mode == "pass clockwise") {
        code = 2;
    } else if (mode == "pass counter clockwise") {
        code = 3;
    } else if (mode == "touch") {
        code = 4;
    }
    vcaCounterAddInt(event, "direction", code);
}

void VcaXmlConverter::writeCounterRule(pugi::xml_node rules, const VcaCounter& counter, int32_t index) const
{
    pugi::xml_node rule = PugiXmlDocument::addElement(rules, "rule");
    setAttribute(rule, "type", counter.shapeType);
    setAttribute(PugiXmlDocument::addElement(rule, "detection"), "type", counter.detectionType);
    writeRulePoints(PugiXmlDocument::addElement(rule, "points"), counter.points);

    pugi::xml_node event = PugiXmlDocument::addElement(rule, "event");
    vcaCounterAddText(event, "name", "Dorsk");
    // "{1}" and "{2}" stay as they are: the camera fills them into the events it raises.
    const std::string count = counter.detectionType == "tracking" ? "" : " Count={1},";
    vcaCounterAddText(event, "value",
                      counter.shapeType + "=" + kova::intToStr(index + 1) + "," + count +
                          " Type={2}, Text=" + counter.eventText);
    vcaCounterAddText(event, "drawoverlay", "true");

    kova::StringList classes;
    kova::splitToStringList(counter.classes, classes, ";");
    std::vector<std::string> numbers;
    numbers.reserve(classes.lines.size());
    for (const std::string& name : classes.lines) {
        numbers.push_back(kova::intToStr(classNumberForName(name)));
    }
    vcaCounterAddText(event, "condition_class", kova::joinStrings(numbers, ";"));
    vcaCounterAddInt(event, "condition_threshold", counter.threshold);
    if (counter.triggerPoint == "center" || counter.triggerPoint == "bottom") {
        const bool center = counter.triggerPoint == "center";
        vcaCounterAddInt(event, "triggerpoint", center ? 1 : 0);
        vcaCounterAddText(event, "condition_relative_test_point_x", vcaCounterSixDecimals(0.5f));
        vcaCounterAddText(event, "condition_relative_test_point_y", vcaCounterSixDecimals(center ? 0.5f : 1.0f));
    }
    vcaCounterAddInt(event, "condition_glue_time_ms", details::vcaXmlTruncate(counter.glueTime * 1000.0f));
    vcaCounterAddInt(event, "condition_max_event_duration_ms",
                     details::vcaXmlTruncate(counter.maxEventDuration * 1000.0f));
    vcaCounterAddInt(event, "condition_threshold_time_ms",
                     details::vcaXmlTruncate(toMilliseconds(counter.thresholdTime, counter.thresholdTimeUnit)));
    vcaCounterAddInt(event, "condition_threshold_type", counter.thresholdTimeUnit);
    if (counter.shapeType == "Zone") {
        writeZoneDirection(event, counter);
    } else {
        writeLineDirection(event, counter);
    }
}

void VcaXmlConverter::parseRulePoints(pugi::xml_node firstPoint, VcaPoints& points) const
{
    for (pugi::xml_node point = firstPoint;
         point && std::string_view(point.name()) == "point" && points.size() < PelmarVcaModel::kMaxReadEntries;
         point = point.next_sibling()) {
        // Rounded, so that every coordinate written as a six-decimal fraction reads back unchanged.
        const double x = details::vcaXmlAttributeFloat(point.attribute("x"));
        const double y = details::vcaXmlAttributeFloat(point.attribute("y"));
        points.push_back(VcaPoint{details::vcaXmlRound(x * 10000.0), details::vcaXmlRound(y * 10000.0)});
    }
}

void VcaXmlConverter::parseZoneDirection(pugi::xml_node event, VcaCounter& counter) const
{
    switch (vcaCounterDirectionCode(event)) {
    case 1:
        counter.triggerMode = "enter";
        break;
    case 2:
        counter.triggerMode = "exit";
        break;
    case 3:
        counter.triggerMode = "inside";
        break;
    default:
        counter.triggerMode = "touch";
        break;
    }
}

void VcaXmlConverter::parseLineDirection(pugi::xml_node event, VcaCounter& counter) const
{
    switch (vcaCounterDirectionCode(event)) {
    case 2:
        counter.triggerMode = "pass clockwise";
        break;
    case 3:
        counter.triggerMode = "pass counter clockwise";
        break;
    case 4:
        counter.triggerMode = "touch";
        break;
    default:
        counter.triggerMode = "any_direction";
        break;
    }
}

void VcaXmlConverter::parseCounterRule(pugi::xml_node rule, VcaCounter& counter) const
{
    counter.detectionType = rule.child("detection").attribute("type").value();
    if (const pugi::xml_node event = rule.child("event")) {
        const std::string value = vcaXmlChildText(event, "value");
        if (details::vcaXmlHasLabelPrefix(value)) {
            counter.eventText = details::vcaXmlStripLabelPrefixes(value);
        } else if (const size_t text = value.find("Text="); text != std::string::npos) {
            counter.eventText = value.substr(text + 5);
        }

        kova::StringList numbers;
        kova::splitToStringList(vcaXmlChildText(event, "condition_class"), numbers, ";");
        std::vector<std::string> names;
        names.reserve(numbers.lines.size());
        for (const std::string& number : numbers.lines) {
            names.push_back(classNameForNumber(kova::strToIntDef(number, 0)));
        }
        counter.classes = kova::joinStrings(names, ";");

        counter.triggerPoint = kova::strToIntDef(vcaXmlChildText(event, "triggerpoint"), 0) == 1 ? "center" : "bottom";
        counter.threshold = kova::strToIntDef(vcaXmlChildText(event, "condition_threshold"), 0);
        counter.thresholdTimeUnit = kova::strToIntDef(vcaXmlChildText(event, "condition_threshold_type"), 3);
        counter.thresholdTime = fromMilliseconds(
            kova::strToIntDef(vcaXmlChildText(event, "condition_threshold_time_ms"), 0), counter.thresholdTimeUnit);
        counter.glueTime = kova::strToFloat(vcaXmlChildText(event, "condition_glue_time_ms")) / 1000.0f;
        counter.maxEventDuration =
            kova::strToFloat(vcaXmlChildText(event, "condition_max_event_duration_ms")) / 1000.0f;
        counter.shapeType = rule.attribute("type").value();
        if (counter.shapeType == "Zone") {
            parseZoneDirection(event, counter);
        } else {
            parseLineDirection(event, counter);
        }
    }
    if (const pugi::xml_node points = rule.child("points")) {
        counter.points.clear();
        parseRulePoints(points.child("point"), counter.points);
    }
}

}  // namespace vms_common::kova_core
