// The models behind the analytics documents of tests/data/analytics/, built field by field: each golden
// document there was typed from the document tables, and these are the models it must be written from and
// read back into. Their file names are fixed, so that two calls give equal models.
#pragma once

#include <ostream>
#include <string>

#include "common/base/models/generic_model.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "tests/common/test_support.h"

namespace vms_common::kova_core {

// Failures show a rule set as its document and the fields the document does not hold. Every test file
// that compares rule sets includes this header, so that all of them print alike.
inline void PrintTo(const PelmarVcaModel& rules, std::ostream* out)
{
    *out << "\n"
         << VcaXmlConverter().writeRuleSet(rules) << "file " << rules.fileName << ", selected " << rules.selectedIndex
         << " " << rules.selectedKind << ", privacy regions " << rules.privacyMasks.size() << ", parsed "
         << rules.parsed << " " << rules.originalText.size() << " bytes\n";
}

}  // namespace vms_common::kova_core

namespace vexor::test::vca {

using vms_common::kova_core::DorskSettings;
using vms_common::kova_core::PelmarVcaIgnoreLine;
using vms_common::kova_core::PelmarVcaLeftObjectZone;
using vms_common::kova_core::PelmarVcaLine;
using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::PelmarVcaSettings;
using vms_common::kova_core::PelmarVcaZone;
using vms_common::kova_core::VcaCounter;
using vms_common::kova_core::VcaPoints;
using RuleSets = ryx::mvc::Model<PelmarVcaModel>;

inline std::string golden(const std::string& name)
{
    return readFile(dataDir() + "/analytics/" + name);
}

inline PelmarVcaSettings goldenVcaSettings()
{
    PelmarVcaSettings settings;
    settings.enabled = true;
    settings.framerateFactor = 3;
    settings.edgeVcaEnabled = false;
    settings.showDetectedObjects = true;
    settings.showAlarms = false;
    settings.activeRuleSet = "0f8e2c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b.xml";
    return settings;
}

inline DorskSettings goldenDorskSettings()
{
    DorskSettings settings;
    settings.enabled = true;
    settings.showDetectedObjects = false;
    settings.showAlarms = true;
    settings.activeRuleSet = "d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f70.xml";
    settings.framerateFactor = 2;
    settings.algorithm = "yolo";
    settings.threshold = 45;
    settings.cfgFile = "yolov7.cfg";
    settings.weightsFile = "yolov7.weights";
    settings.debug = 1;
    return settings;
}

inline PelmarVcaZone vcaZone(VcaPoints points, float shapeTime, const std::string& trigger, const std::string& point,
                             const std::string& text, int32_t minArea, int32_t maxArea)
{
    PelmarVcaZone zone;
    zone.points = std::move(points);
    zone.shapeTime = shapeTime;
    zone.shapeTrigger = trigger;
    zone.triggerPoint = point;
    zone.eventText = text;
    zone.minArea = minArea;
    zone.maxArea = maxArea;
    return zone;
}

// "zone", two zones, an ignore line, perspective on, the maximum box on.
inline PelmarVcaModel goldenZoneRuleSet()
{
    PelmarVcaModel rules;
    rules.fileName = "0f8e2c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b.xml";
    rules.ruleSetType = "zone";
    rules.name = "Entrance";
    rules.debugLevel = 2;
    rules.maxEventDuration = 120;
    rules.glueTime = 1.5f;
    rules.objectLifeMin = 0.5f;
    rules.zones.push_back(
        vcaZone({{4000, 3000}, {7000, 3000}, {7000, 6000}, {4000, 6000}}, 2.5f, "touch", "center", "Door", 100, -1));
    rules.zones.push_back(vcaZone({{1000, 1000}, {3000, 1000}, {3000, 2500}, {1000, 2500}}, 0.0f, "cover", "bottom",
                                  "Yard & <B", 250, 9000));
    PelmarVcaIgnoreLine ignore;
    ignore.points = {{2000, 2000}, {8000, 8000}};
    ignore.ignoreTime = 1.5f;
    ignore.triggerMode = "cover";
    rules.ignoreLines.push_back(ignore);
    rules.perspectiveEnabled = true;
    rules.maxObjectEnabled = true;
    rules.maxObjectBox = {{1000, 2000}, {9000, 2000}, {9000, 9500}, {1000, 9500}};
    return rules;
}

// "multizone" with the trigger type "forward" and one triangular zone.
inline PelmarVcaModel goldenMultizoneRuleSet()
{
    PelmarVcaModel rules;
    rules.fileName = "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d.xml";
    rules.ruleSetType = "multizone";
    rules.triggerType = "forward";
    rules.name = "Platform";
    rules.zones.push_back(vcaZone({{500, 500}, {9500, 500}, {5000, 9500}}, 1.0f, "touch", "center", "Edge", 100, -1));
    return rules;
}

// "leftobject" with one zone and the minimum box on.
inline PelmarVcaModel goldenLeftObjectRuleSet()
{
    PelmarVcaModel rules;
    rules.fileName = "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e.xml";
    rules.ruleSetType = "leftobject";
    rules.name = "Lobby";
    rules.debugLevel = 1;
    rules.maxEventDuration = 600;
    rules.glueTime = 2.0f;
    PelmarVcaLeftObjectZone zone;
    zone.points = {{4000, 3000}, {7000, 3000}, {7000, 6000}, {4000, 6000}};
    zone.shapeTime = 45.0f;
    zone.triggerPoint = "bottom";
    zone.eventText = "Bag";
    zone.minArea = 50;
    zone.maxArea = -1;
    rules.leftObjectZones.push_back(zone);
    rules.minObjectEnabled = true;
    return rules;
}

inline VcaCounter vcaCounter(const std::string& shape, const std::string& detection, VcaPoints points,
                             const std::string& text, const std::string& classes, const std::string& mode)
{
    VcaCounter counter;
    counter.shapeType = shape;
    counter.detectionType = detection;
    counter.points = std::move(points);
    counter.eventText = text;
    counter.classes = classes;
    counter.triggerMode = mode;
    return counter;
}

// "dorsk" with a zone counter, a line tracker and a whole-picture zone counted at the bottom point. As read
// back, the last counter is selected.
inline PelmarVcaModel goldenDorskRuleSet()
{
    PelmarVcaModel rules;
    rules.fileName = "3c4d5e6f-7a8b-4c9d-ae0f-2a3b4c5d6e7f.xml";
    rules.ruleSetType = "dorsk";
    rules.name = "Car park";
    rules.debugLevel = 3;
    VcaCounter door = vcaCounter("Zone", "counter", {{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}}, "Door",
                                 "person", "enter");
    door.threshold = 5;
    door.thresholdTime = 2;
    door.thresholdTimeUnit = 1;
    rules.counters.push_back(door);
    VcaCounter gate =
        vcaCounter("Line", "tracking", {{4000, 3000}, {4000, 6000}}, "Gate", "car;truck", "pass clockwise");
    gate.glueTime = 1.5f;
    gate.maxEventDuration = 60;
    gate.thresholdTime = 1.5f;
    gate.thresholdTimeUnit = 2;
    rules.counters.push_back(gate);
    VcaCounter whole = vcaCounter("Zone", "counter", {{0, 0}, {10000, 0}, {10000, 10000}, {1, 9999}}, "Whole picture",
                                  "person;car", "touch");
    whole.triggerPoint = "bottom";
    whole.threshold = 12;
    whole.thresholdTime = 30;
    whole.thresholdTimeUnit = 3;
    rules.counters.push_back(whole);
    rules.setSelection(2, "dorsk");
    return rules;
}

// The list of Entrance (a tripwire rule set) and Parking (counting, an event text with "&" and "<").
inline RuleSets goldenRuleSetList()
{
    RuleSets list;
    PelmarVcaModel entrance;
    entrance.name = "Entrance";
    entrance.fileName = "6b1f0c2e-9a4d-4c3b-8e7f-1a2b3c4d5e6f.xml";
    PelmarVcaLine line;
    line.points = {{3000, 2000}, {3000, 7000}};
    line.eventText = "In";
    entrance.lines.push_back(line);
    list.add(entrance);
    PelmarVcaModel parking;
    parking.ruleSetType = "dorsk";
    parking.name = "Parking";
    parking.fileName = "d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f70.xml";
    parking.counters.push_back(vcaCounter("Zone", "counter", {{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}},
                                          "Cars & Vans <2t", "car", "touch"));
    parking.setSelection(0, "dorsk");
    list.add(parking);
    return list;
}

}  // namespace vexor::test::vca
