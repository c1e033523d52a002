// The XML documents of a camera's analytics, both ways: the settings (rule-set analytics and object
// counting), one rule set (the search-request form with its shapes, the counting form with its rules) and
// the list of a camera's rule sets, each rule set embedded as text.
//
//   VcaXmlConverter converter;
//   std::string body = converter.writeRuleSets(ruleSets);   // the "rulesets" document of a PUT
//   converter.parseVcaSettings(reply.getBody(), settings);  // then settings.notifyViews()
//
// Documents are built and read through pugixml nodes only, so names and event texts are escaped by it.
// They are printed with one tab per level. Numbers are written and read without the process locale.
// Readers never fail: a missing element or a value that does not convert takes the reader's default, and
// what the parser built before an error is read as if the document were complete. The converter holds no
// state; any thread may use it on models of its own.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>

#include "common/base/models/generic_model.h"
#include "common/model/analytics/vca/vca_point.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"

namespace vms_common::kova_core {

class VcaXmlConverter {
public:
    VcaXmlConverter() = default;

    // ---- settings
    // Reset the model, then fill it from the text's "settings" root (the model keeps its reset values when
    // there is none).
    void parseVcaSettings(const std::string& text, PelmarVcaSettings& settings) const;
    std::string writeVcaSettings(const PelmarVcaSettings& settings) const;
    void parseDorskSettings(const std::string& text, DorskSettings& settings) const;
    std::string writeDorskSettings(const DorskSettings& settings) const;

    // ---- rule sets
    // The search-request document of a rule set, or the counting form for kind "dorsk".
    std::string writeRuleSet(const PelmarVcaModel& ruleSet) const;
    // Fills a default-constructed rule set; a text that does not parse reads as an empty counting rule set.
    void parseRuleSet(const std::string& text, PelmarVcaModel& ruleSet) const;
    // The "rulesets" document. A rule set that could not be read (parsed false) is written as the text
    // the camera sent.
    std::string writeRuleSets(const ryx::mvc::Model<PelmarVcaModel>& list) const;
    // Replaces the rule sets and keeps the current one (found again by name) with its selection. A rule set
    // whose text is empty or does not parse is kept with parsed false and its text. A list text that does
    // not parse, or has no "rulesets" root, leaves the list as it was and logs a warning. Notifies nobody.
    void parseRuleSets(const std::string& text, ryx::mvc::Model<PelmarVcaModel>& list) const;

    // ---- shapes of the search-request form (index: 0-based position in the shape's collection)
    void writeTripwire(pugi::xml_node shapes, const PelmarVcaLine& line, int32_t index, bool withShapeTrigger) const;
    void writeZone(pugi::xml_node shapes, const PelmarVcaZone& zone, int32_t index, bool withShapeTrigger) const;
    void writeLeftObjectZone(pugi::xml_node shapes, const PelmarVcaLeftObjectZone& zone, int32_t index) const;
    void writeIgnoreLine(pugi::xml_node shapes, const PelmarVcaIgnoreLine& line) const;
    void writePerspective(pugi::xml_node shapes, bool enabled, const VcaPoints& points) const;
    void writeSizeBox(pugi::xml_node shapes, bool enabled, const VcaPoints& points, const std::string& name,
                      bool perspectiveEnabled, int32_t red, int32_t green, int32_t blue) const;
    // A closed shape repeats its first point after its last.
    void writeShapePoints(pugi::xml_node shape, const VcaPoints& points, bool closed) const;
    void writeShapeStyle(pugi::xml_node shape, int32_t width, int32_t height, int32_t red, int32_t green,
                         int32_t blue) const;

    // Readers fill a record constructed with the rule-set reader's defaults.
    void parseTripwire(pugi::xml_node shape, PelmarVcaLine& line) const;
    void parseZone(pugi::xml_node shape, PelmarVcaZone& zone) const;
    void parseLeftObjectZone(pugi::xml_node shape, PelmarVcaLeftObjectZone& zone) const;
    void parseIgnoreLine(pugi::xml_node shape, PelmarVcaIgnoreLine& line) const;
    void parsePerspective(pugi::xml_node shape, bool& enabled, VcaPoints& points) const;
    void parseSizeBox(pugi::xml_node shape, bool& enabled, VcaPoints& points) const;
    // From the first point element on while the siblings are "point"; a closed shape drops its last point
    // (the repeated first one). A null first point leaves the points as they are.
    void parseShapePoints(pugi::xml_node firstPoint, VcaPoints& points, bool closed) const;
    // The attribute of the shape's first "parameters" child; the default when it is missing or empty.
    std::string shapeParameter(pugi::xml_node shape, const char* name, const std::string& defaultText) const;

    // ---- counting rules
    void writeCounterRule(pugi::xml_node rules, const VcaCounter& counter, int32_t index) const;
    void writeRulePoints(pugi::xml_node pointsElement, const VcaPoints& points) const;
    void writeZoneDirection(pugi::xml_node event, const VcaCounter& counter) const;
    void writeLineDirection(pugi::xml_node event, const VcaCounter& counter) const;
    // Fills a counter constructed with the reading defaults (readingCounter).
    void parseCounterRule(pugi::xml_node rule, VcaCounter& counter) const;
    void parseRulePoints(pugi::xml_node firstPoint, VcaPoints& points) const;
    void parseZoneDirection(pugi::xml_node event, VcaCounter& counter) const;
    void parseLineDirection(pugi::xml_node event, VcaCounter& counter) const;
    // Milliseconds per unit: 0 days, 1 hours, 2 minutes, any other value seconds (single precision).
    static float toMilliseconds(float value, int32_t unit);
    static float fromMilliseconds(int32_t milliseconds, int32_t unit);
    // The counter that parseCounterRule starts from.
    static VcaCounter readingCounter();

    // One attribute, its value as text: texts as they are, integers in decimal, bools "true"/"false".
    template <typename Value>
    static void setAttribute(pugi::xml_node element, const char* name, const Value& value)
    {
        element.append_attribute(name).set_value(attributeText(value).c_str());
    }

private:
    static std::string attributeText(const char* value) { return value; }
    static std::string attributeText(const std::string& value) { return value; }
    static std::string attributeText(int32_t value);
    static std::string attributeText(bool value) { return value ? "true" : "false"; }

    // parseRuleSet's work; false when the text is empty or does not parse as a whole.
    bool readRuleSet(const std::string& text, PelmarVcaModel& ruleSet) const;
};

}  // namespace vms_common::kova_core
