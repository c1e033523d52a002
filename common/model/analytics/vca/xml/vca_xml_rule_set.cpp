// One rule set as a document (the search-request form of the rule-set analytics, the counting form of
// the object-counting analytics) and the list of a camera's rule sets.
#include "common/model/analytics/vca/xml/vca_xml_converter.h"

#include <string_view>
#include <utility>

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/model/analytics/vca/xml/details/vca_xml_text.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

// What the search-request form names for each kind of rule set.
struct VcaRuleSetTemplate {
    const char* type;
    const char* target;
    const char* templateId;
    const char* label;
    const char* groupName;
};

constexpr VcaRuleSetTemplate kVcaRuleSetTemplates[] = {
    {"line", "tripwire", "110", "Tripwire", "tripwire"},
    {"multiline", "multitrip", "115", "MultiTripwire", "tripwire"},
    {"zone", "zone", "210", "Zone", "zone"},
    {"multizone", "multizone", "410", "MultiZone", "multizone"},
    {"leftobject", "leftobject", "510", "Left Object", "leftobjecttriggers"},
};

const VcaRuleSetTemplate* vcaRuleSetTemplateOf(const std::string& type)
{
    for (const VcaRuleSetTemplate& entry : kVcaRuleSetTemplates) {
        if (type == entry.type) {
            return &entry;
        }
    }
    return nullptr;
}

// The camera's fixed left-luggage parameters, in the order it expects them.
constexpr std::pair<const char*, const char*> kVcaLeftLuggageParameters[] = {
    {"app_left_luggage_background_update_curve", "1:1"},
    {"app_left_luggage_background_update_rate", "1:1:0"},
    {"app_left_luggage_dark_amp", "10"},
    {"app_left_luggage_dark_limit", "30"},
    {"app_left_luggage_enable", "1"},
    {"app_left_luggage_fv_get", "v2"},
    {"app_left_luggage_init_count_max", "200"},
    {"app_left_luggage_init_count_step", "60"},
    {"app_left_luggage_long_dark_amp", "10"},
    {"app_left_luggage_long_dark_limit", "30"},
    {"app_left_luggage_long_fv_get", "v2"},
    {"app_left_luggage_long_wf_len", "0:0"},
    {"app_left_luggage_max_fps", "1.1"},
    {"app_left_luggage_min_fps", "0.5"},
    {"app_left_luggage_movement_history_attack", "10"},
    {"app_left_luggage_movement_history_decay", "10"},
    {"app_left_luggage_moving_object_threshold", "100"},
    {"app_left_luggage_moving_sensitivity", "3000"},
    {"app_left_luggage_moving_smear_height", "4"},
    {"app_left_luggage_moving_smear_width", "8"},
    {"app_left_luggage_recent_activity_alarm_suppression", "1"},
    {"app_left_luggage_recent_activity_update_curve", "8:1"},
    {"app_left_luggage_recent_activity_update_rate", "1:10"},
    {"app_left_luggage_skip_history_sec", "60"},
    {"app_left_luggage_step_x", "2"},
    {"app_left_luggage_step_y", "2"},
    {"app_left_luggage_still_object_threshold", "195"},
    {"app_left_luggage_still_smear_height", "2"},
    {"app_left_luggage_still_smear_width", "4"},
    {"app_left_luggage_still_update_curve", "512:1"},
    {"app_left_luggage_still_update_rate", "1:20"},
    {"app_left_luggage_target_fps", "1.0"},
    {"app_left_luggage_update_curve", "8:1"},
    {"app_left_luggage_update_rate", "1:1:4"},
    {"app_left_luggage_wf_len", "0:0"},
    {"iframeonly", "1"},
    {"objectsize", "0"},
    {"sensitivity", "1000"},
    {"vcamode", "0"},
    {"vcatype", "3"},
};

bool vcaRuleSetStartsWith(const char* text, std::string_view prefix)
{
    return std::string_view(text).substr(0, prefix.size()) == prefix;
}

bool vcaRuleSetIsMulti(const std::string& type)
{
    return type == "multiline" || type == "multizone";
}

void vcaRuleSetWriteCounting(const VcaXmlConverter& converter, PugiXmlDocument& document, const PelmarVcaModel& ruleSet)
{
    const pugi::xml_node root = document.createRoot("settings");
    PugiXmlDocument::addString(root, "version", "1", false);
    PugiXmlDocument::addString(root, "debug", kova::intToStr(ruleSet.debugLevel), false);
    PugiXmlDocument::addString(root, "name", ruleSet.name, false);
    const pugi::xml_node rules = PugiXmlDocument::addElement(root, "rules");
    for (size_t i = 0; i < ruleSet.counters.size(); ++i) {
        converter.writeCounterRule(rules, ruleSet.counters[i], static_cast<int32_t>(i));
    }
}

// One line for a list that held more than a camera accepts, however many more.
void vcaRuleSetLogDropped(const std::string& ruleSetName, const char* what, size_t dropped, size_t kept)
{
    if (dropped > 0) {
        logger::Logger::instance().warningf("Rule set '%s': %zu %s beyond the %zu a camera accepts dropped",
                                            ruleSetName.c_str(), dropped, what, kept);
    }
}

void vcaRuleSetReadCounting(const VcaXmlConverter& converter, const PugiXmlDocument& document, PelmarVcaModel& ruleSet)
{
    const pugi::xml_node root = document.child("settings");
    ruleSet.name = details::vcaXmlChildText(root, "name");
    ruleSet.ruleSetType = "dorsk";
    ruleSet.debugLevel = kova::strToIntDef(details::vcaXmlChildText(root, "debug"), 0);
    size_t dropped = 0;
    for (pugi::xml_node rule = root.child("rules").child("rule"); rule && std::string_view(rule.name()) == "rule";
         rule = rule.next_sibling()) {
        if (ruleSet.counters.size() >= PelmarVcaModel::kMaxCounters) {
            ++dropped;
            continue;
        }
        VcaCounter counter = VcaXmlConverter::readingCounter();
        converter.parseCounterRule(rule, counter);
        ruleSet.addCounter(counter);
    }
    vcaRuleSetLogDropped(ruleSet.name, "counters", dropped, PelmarVcaModel::kMaxCounters);
}

// The shapes read so far beyond what a camera accepts, by kind.
struct VcaRuleSetDropped {
    size_t lines = 0;
    size_t zones = 0;
    size_t leftObjectZones = 0;
    size_t ignoreLines = 0;
};

void vcaRuleSetReadShape(const VcaXmlConverter& converter, pugi::xml_node shape, const std::string& type,
                         PelmarVcaModel& ruleSet, VcaRuleSetDropped& dropped)
{
    const pugi::xml_attribute nameAttribute = shape.attribute("name");
    if (!nameAttribute) {
        return;
    }
    const char* name = nameAttribute.value();
    const size_t most = PelmarVcaModel::kMaxShapesOfAKind;
    const bool line = (type == "line" || type == "multiline") && vcaRuleSetStartsWith(name, "tripwire");
    const bool zone = (type == "zone" || type == "multizone") && vcaRuleSetStartsWith(name, "zone");
    const bool leftObject = type == "leftobject" && vcaRuleSetStartsWith(name, "zone");
    const bool ignore = !line && !zone && !leftObject && type != "multizone" && type != "leftobject" &&
                        vcaRuleSetStartsWith(name, "ignoreline");
    if ((line && ruleSet.lines.size() >= most && ++dropped.lines) ||
        (zone && ruleSet.zones.size() >= most && ++dropped.zones) ||
        (leftObject && ruleSet.leftObjectZones.size() >= most && ++dropped.leftObjectZones) ||
        (ignore && ruleSet.ignoreLines.size() >= PelmarVcaModel::kMaxIgnoreLines && ++dropped.ignoreLines)) {
        return;
    }
    if (line) {
        ruleSet.setLineCount(static_cast<uint32_t>(ruleSet.lines.size() + 1), false);
        PelmarVcaLine line;
        converter.parseTripwire(shape, line);
        ruleSet.setLine(static_cast<int32_t>(ruleSet.lines.size()) - 1, line);
    } else if (zone) {
        ruleSet.setZoneCount(static_cast<uint32_t>(ruleSet.zones.size() + 1), false);
        PelmarVcaZone zone;
        converter.parseZone(shape, zone);
        ruleSet.setZone(static_cast<int32_t>(ruleSet.zones.size()) - 1, zone);
    } else if (leftObject) {
        ruleSet.setLeftObjectZoneCount(static_cast<uint32_t>(ruleSet.leftObjectZones.size() + 1), false);
        PelmarVcaLeftObjectZone zone;
        converter.parseLeftObjectZone(shape, zone);
        ruleSet.setLeftObjectZone(static_cast<int32_t>(ruleSet.leftObjectZones.size()) - 1, zone);
    } else if (ignore) {
        ruleSet.setIgnoreLineCount(static_cast<uint32_t>(ruleSet.ignoreLines.size() + 1), false);
        PelmarVcaIgnoreLine line;
        converter.parseIgnoreLine(shape, line);
        ruleSet.setIgnoreLine(static_cast<int32_t>(ruleSet.ignoreLines.size()) - 1, line);
    } else if (vcaRuleSetStartsWith(name, "perspective")) {
        bool enabled = false;
        VcaPoints points;
        converter.parsePerspective(shape, enabled, points);
        ruleSet.perspectiveEnabled = enabled;
        ruleSet.perspective = std::move(points);
    } else if (vcaRuleSetStartsWith(name, "minsizebox")) {
        bool enabled = false;
        VcaPoints points;
        converter.parseSizeBox(shape, enabled, points);
        ruleSet.minObjectEnabled = enabled;
        ruleSet.minObjectBox = std::move(points);
    } else if (vcaRuleSetStartsWith(name, "maxsizebox")) {
        bool enabled = false;
        VcaPoints points;
        converter.parseSizeBox(shape, enabled, points);
        ruleSet.maxObjectEnabled = enabled;
        ruleSet.maxObjectBox = std::move(points);
    }
}

}  // namespace

std::string VcaXmlConverter::writeRuleSet(const PelmarVcaModel& ruleSet) const
{
    PugiXmlDocument document;
    const std::string& type = ruleSet.ruleSetType;
    if (type == "dorsk") {
        vcaRuleSetWriteCounting(*this, document, ruleSet);
        return document.toString();
    }
    const VcaRuleSetTemplate* const form = vcaRuleSetTemplateOf(type);
    const pugi::xml_node root = document.createRoot("searchRequest");
    setAttribute(root, "group", type == "leftobject" ? "Development" : "Generic");
    if (form != nullptr) {
        setAttribute(root, "target", form->target);
        setAttribute(root, "template_id", form->templateId);
        setAttribute(root, "label", form->label);
        setAttribute(root, "name", form->label);
    }
    setAttribute(root, "description", ruleSet.name);

    // A constant of the camera's format, not a secret.
    PugiXmlDocument::addString(root, "license", "PELMAR-ADVANCED", false);
    const pugi::xml_node general = PugiXmlDocument::addElement(root, "general");
    setAttribute(general, "relaycommand", "");
    setAttribute(general, "objectstream", "false");
    setAttribute(general, "objecttracking", "true");
    setAttribute(general, "blobs_in_ovl", "false");
    setAttribute(general, "maxeventduration", ruleSet.maxEventDuration);
    setAttribute(general, "gluetime", details::vcaXmlFixed(ruleSet.glueTime, 1));
    setAttribute(general, "objectlifemin", details::vcaXmlFixed(ruleSet.objectLifeMin, 1));
    setAttribute(general, "objectlifemax", "3600");
    setAttribute(general, "debug_level", ruleSet.debugLevel);
    if (vcaRuleSetIsMulti(type)) {
        setAttribute(general, "trigger_type", ruleSet.triggerType);
    }

    const pugi::xml_node shapes = PugiXmlDocument::addElement(root, "shapes");
    if (form != nullptr) {
        setAttribute(shapes, "groupname", form->groupName);
    }
    if (type == "leftobject") {
        const pugi::xml_node luggage =
            PugiXmlDocument::addElement(PugiXmlDocument::addElement(root, "blobberconfig"), "general");
        for (const auto& [name, value] : kVcaLeftLuggageParameters) {
            setAttribute(luggage, name, value);
        }
    }

    const bool withShapeTrigger = type == "line" || type == "zone";
    if (type == "line" || type == "multiline") {
        for (size_t i = 0; i < ruleSet.lines.size(); ++i) {
            writeTripwire(shapes, ruleSet.lines[i], static_cast<int32_t>(i), withShapeTrigger);
        }
    } else if (type == "zone" || type == "multizone") {
        for (size_t i = 0; i < ruleSet.zones.size(); ++i) {
            writeZone(shapes, ruleSet.zones[i], static_cast<int32_t>(i), withShapeTrigger);
        }
    } else if (type == "leftobject") {
        for (size_t i = 0; i < ruleSet.leftObjectZones.size(); ++i) {
            writeLeftObjectZone(shapes, ruleSet.leftObjectZones[i], static_cast<int32_t>(i));
        }
    }
    if (type != "multizone" && type != "leftobject") {
        for (const PelmarVcaIgnoreLine& line : ruleSet.ignoreLines) {
            writeIgnoreLine(shapes, line);
        }
    }
    writePerspective(shapes, ruleSet.perspectiveEnabled, ruleSet.perspective);
    writeSizeBox(shapes, ruleSet.minObjectEnabled, ruleSet.minObjectBox, "minsizebox", ruleSet.perspectiveEnabled, 220,
                 220, 0);
    writeSizeBox(shapes, ruleSet.maxObjectEnabled, ruleSet.maxObjectBox, "maxsizebox", ruleSet.perspectiveEnabled, 250,
                 150, 150);
    return document.toString();
}

void VcaXmlConverter::parseRuleSet(const std::string& text, PelmarVcaModel& ruleSet) const
{
    readRuleSet(text, ruleSet);
}

bool VcaXmlConverter::readRuleSet(const std::string& text, PelmarVcaModel& ruleSet) const
{
    PugiXmlDocument document;
    const pugi::xml_parse_result result = document.loadString(text, pugi::parse_default);
    const pugi::xml_node search = document.child("searchRequest");
    if (search) {
        if (const pugi::xml_attribute target = search.attribute("target")) {
            const std::string_view value = target.value();
            if (value == "tripwire") {
                ruleSet.ruleSetType = "line";
            } else if (value == "zone") {
                ruleSet.ruleSetType = "zone";
            } else if (value == "multitrip") {
                ruleSet.ruleSetType = "multiline";
            } else if (value == "multizone") {
                ruleSet.ruleSetType = "multizone";
            } else if (value == "leftobject") {
                ruleSet.ruleSetType = "leftobject";
            }
        } else {
            ruleSet.ruleSetType.clear();
        }
        if (const pugi::xml_attribute description = search.attribute("description")) {
            ruleSet.name = description.value();
        }
    } else {
        vcaRuleSetReadCounting(*this, document, ruleSet);
    }

    // The shapes are routed by the type the document named, not by what setTriggerType makes of it.
    const std::string type = ruleSet.ruleSetType;
    if (const pugi::xml_node general = search.child("general")) {
        ruleSet.glueTime = details::vcaXmlAttributeFloat(general.attribute("gluetime"));
        ruleSet.maxEventDuration = general.attribute("maxeventduration").as_int();
        ruleSet.objectLifeMin = details::vcaXmlAttributeFloat(general.attribute("objectlifemin"));
        if (vcaRuleSetIsMulti(type)) {
            ruleSet.setTriggerType(general.attribute("trigger_type").value());
        }
        ruleSet.debugLevel = general.attribute("debug_level").as_int();
    }
    VcaRuleSetDropped dropped;
    for (pugi::xml_node shape = search.child("shapes").child("shape");
         shape && std::string_view(shape.name()) == "shape"; shape = shape.next_sibling()) {
        vcaRuleSetReadShape(*this, shape, type, ruleSet, dropped);
    }
    vcaRuleSetLogDropped(ruleSet.name, "lines", dropped.lines, PelmarVcaModel::kMaxShapesOfAKind);
    vcaRuleSetLogDropped(ruleSet.name, "zones", dropped.zones, PelmarVcaModel::kMaxShapesOfAKind);
    vcaRuleSetLogDropped(ruleSet.name, "left-object zones", dropped.leftObjectZones, PelmarVcaModel::kMaxShapesOfAKind);
    vcaRuleSetLogDropped(ruleSet.name, "ignore lines", dropped.ignoreLines, PelmarVcaModel::kMaxIgnoreLines);
    return !text.empty() && result.status == pugi::status_ok;
}

std::string VcaXmlConverter::writeRuleSets(const ryx::mvc::Model<PelmarVcaModel>& list) const
{
    PugiXmlDocument document("rulesets");
    const pugi::xml_node root = document.currentRoot();
    for (const PelmarVcaModel& ruleSet : list.items) {
        pugi::xml_node element = PugiXmlDocument::addString(
            root, "ruleset", ruleSet.parsed ? writeRuleSet(ruleSet) : ruleSet.originalText, false);
        setAttribute(element, "filename", ruleSet.fileName);
    }
    return document.toString();
}

void VcaXmlConverter::parseRuleSets(const std::string& text, ryx::mvc::Model<PelmarVcaModel>& list) const
{
    PugiXmlDocument document;
    const pugi::xml_parse_result result = document.loadString(text, pugi::parse_default);
    const pugi::xml_node root = document.child("rulesets");
    if (result.status != pugi::status_ok || !root) {
        // An answer the client cannot read must not empty the list: the next save would replace every rule
        // set of the camera.
        logger::Logger::instance().warningf("Rule-set list of %zu bytes ignored: %s", text.size(),
                                            root ? result.description() : "no \"rulesets\" root");
        return;
    }
    const bool remembered = list.current >= 0 && static_cast<size_t>(list.current) < list.items.size();
    std::string currentName;
    int32_t selectedIndex = -1;
    std::string selectedKind;
    if (remembered) {
        const PelmarVcaModel& current = list.items[static_cast<size_t>(list.current)];
        currentName = current.name;
        selectedIndex = current.selectedIndex;
        selectedKind = current.selectedKind;
    }
    list.items.clear();
    list.current = -1;
    size_t droppedRuleSets = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (list.items.size() >= PelmarVcaModel::kMaxReadEntries) {
            ++droppedRuleSets;
            continue;
        }
        PelmarVcaModel ruleSet;
        ruleSet.fileName = node.attribute("filename").value();
        const std::string inner = node.text().get();
        if (!readRuleSet(inner, ruleSet)) {
            // Kept as the camera sent it, and written back so.
            ruleSet.parsed = false;
            ruleSet.originalText = inner;
        }
        list.items.push_back(std::move(ruleSet));
    }
    vcaRuleSetLogDropped("list", "rule sets", droppedRuleSets, PelmarVcaModel::kMaxReadEntries);
    if (remembered) {
        list.current = list.indexOfName(currentName);
        if (list.current >= 0) {
            list.items[static_cast<size_t>(list.current)].setSelection(selectedIndex, selectedKind);
        }
    } else if (!list.items.empty()) {
        list.current = 0;
    }
}

}  // namespace vms_common::kova_core
