// One rule set as a document: the hand-typed documents of tests/data/analytics/ written byte for byte and
// read back, the routing of shapes by the document's type, and the reading of broken documents.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "common/base/xml/xml_document.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "tests/model/vca_golden_models.h"

namespace vca_xml_rule_set_test {

using namespace vms_common::kova_core;
using namespace vexor::test::vca;

// The rule set read from the text into a fresh one, with the file name of the expected one so that the
// two compare.
PelmarVcaModel vcaReadBack(const std::string& text, const PelmarVcaModel& expected)
{
    PelmarVcaModel back;
    VcaXmlConverter().parseRuleSet(text, back);
    back.fileName = expected.fileName;
    return back;
}

std::string vcaSearchRequest(const std::string& attributes, const std::string& children)
{
    return "<searchRequest " + attributes + ">" + children + "</searchRequest>";
}

TEST(VcaRuleSetDoc_parser_numbers, GoldenDocumentsBothWays)
{
    struct Case {
        const char* file;
        PelmarVcaModel model;
    };
    const std::vector<Case> cases = {
        {"ruleset_zone.xml", goldenZoneRuleSet()},
        {"ruleset_multizone.xml", goldenMultizoneRuleSet()},
        {"ruleset_leftobject.xml", goldenLeftObjectRuleSet()},
        {"ruleset_dorsk.xml", goldenDorskRuleSet()},
    };
    const VcaXmlConverter converter;
    for (const Case& c : cases) {
        const std::string expected = golden(c.file);
        ASSERT_FALSE(expected.empty()) << c.file;
        EXPECT_EQ(converter.writeRuleSet(c.model), expected) << c.file;
        EXPECT_EQ(vcaReadBack(expected, c.model), c.model) << c.file;
    }
    PugiXmlDocument leftObject;
    leftObject.loadString(golden("ruleset_leftobject.xml"));
    const pugi::xml_node luggage = PugiXmlDocument::findPath(leftObject, "searchRequest", "blobberconfig", "general");
    EXPECT_EQ(std::distance(luggage.attributes_begin(), luggage.attributes_end()), 40);
}

TEST(VcaRuleSetDoc_parser_numbers, WritersDoNotDependOnTheLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!german) {
        german = std::setlocale(LC_ALL, "de_DE.utf8");
    }
    if (!german) {
        std::setlocale(LC_ALL, previous.c_str());
        if (vexor::test::runningInCi()) {
            FAIL() << "the de_DE.UTF-8 locale is missing";
        }
        GTEST_SKIP() << "the de_DE.UTF-8 locale is missing";
    }
    const VcaXmlConverter converter;
    EXPECT_EQ(converter.writeRuleSet(goldenZoneRuleSet()), golden("ruleset_zone.xml"));
    EXPECT_EQ(converter.writeRuleSet(goldenDorskRuleSet()), golden("ruleset_dorsk.xml"));
    EXPECT_EQ(converter.writeDorskSettings(goldenDorskSettings()), golden("dorsk_settings.xml"));
    EXPECT_EQ(converter.writeRuleSets(goldenRuleSetList()), golden("rulesets_entrance_parking.xml"));
    EXPECT_EQ(vcaReadBack(golden("ruleset_zone.xml"), goldenZoneRuleSet()), goldenZoneRuleSet());
    EXPECT_EQ(vcaReadBack(golden("ruleset_dorsk.xml"), goldenDorskRuleSet()), goldenDorskRuleSet());
    DorskSettings dorsk;
    converter.parseDorskSettings(golden("dorsk_settings.xml"), dorsk);
    EXPECT_FLOAT_EQ(dorsk.threshold, 45);
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(VcaRuleSetDoc_parser, WhatEachTypeWrites)
{
    const VcaXmlConverter converter;
    struct Case {
        std::string type;
        bool target;
        bool shapeTrigger;
        bool triggerType;
        bool ignoreLines;
        std::string group;
    };
    const std::vector<Case> cases = {
        {"line", true, true, false, true, "Generic"},
        {"multiline", true, false, true, true, "Generic"},
        {"zone", true, true, false, true, "Generic"},
        {"multizone", true, false, true, false, "Generic"},
        {"leftobject", true, false, false, false, "Development"},
        {"", false, false, false, true, "Generic"},
        {"privacymask", false, false, false, true, "Generic"},
    };
    for (const Case& c : cases) {
        PelmarVcaModel rules;
        rules.ruleSetType = c.type;
        rules.setLineCount(1, false);
        rules.setZoneCount(1, false);
        rules.setLeftObjectZoneCount(1, false);
        rules.setIgnoreLineCount(2, false);
        PugiXmlDocument document;
        document.loadString(converter.writeRuleSet(rules));
        const pugi::xml_node root = document.child("searchRequest");
        ASSERT_TRUE(root) << c.type;
        EXPECT_STREQ(root.attribute("group").value(), c.group.c_str()) << c.type;
        EXPECT_EQ(static_cast<bool>(root.attribute("target")), c.target) << c.type;
        EXPECT_EQ(static_cast<bool>(root.child("shapes").attribute("groupname")), c.target) << c.type;
        EXPECT_EQ(static_cast<bool>(root.child("general").attribute("trigger_type")), c.triggerType) << c.type;
        int ignore = 0;
        int shapes = 0;
        bool trigger = false;
        for (pugi::xml_node shape : root.child("shapes").children("shape")) {
            ++shapes;
            ignore += std::string(shape.attribute("name").value()) == "ignoreline1" ? 1 : 0;
            trigger = trigger || shape.child("parameters").attribute("shape_trigger");
        }
        EXPECT_EQ(ignore, c.ignoreLines ? 2 : 0) << c.type;
        EXPECT_EQ(trigger, c.shapeTrigger) << c.type;
        // The shapes of the type (one) and the three boxes are always there.
        EXPECT_EQ(shapes, (c.target ? 1 : 0) + ignore + 3) << c.type;
        EXPECT_EQ(static_cast<bool>(root.child("blobberconfig")), c.type == "leftobject") << c.type;
        EXPECT_EQ(PugiXmlDocument::findPathValue(root, "license"), "PELMAR-ADVANCED");
    }
}

TEST(VcaRuleSetDoc_parser, ShapesAreRoutedByTheDocumentsType)
{
    const std::string zoneShape = "<shape name=\"zone1\" type=\"closed\"><point xpos=\"1\" ypos=\"1\"/><point "
                                  "xpos=\"2\" ypos=\"2\"/><point xpos=\"1\" ypos=\"1\"/><parameters/></shape>";
    const std::string ignoreShape = "<shape name=\"ignoreline7\"><point xpos=\"5\" ypos=\"6\"/></shape>";
    const std::string boxes = "<shape name=\"perspectiveX\"><parameters active=\"true\"/></shape><shape "
                              "name=\"maxsizebox\"><parameters active=\"true\"/><point xpos=\"3\" ypos=\"3\"/><point "
                              "xpos=\"3\" ypos=\"3\"/></shape><shape><parameters/></shape><shape name=\"other\"/>";

    // A tripwire rule set whose shapes are named as zones reads without lines.
    PelmarVcaModel tripwire;
    VcaXmlConverter().parseRuleSet(
        vcaSearchRequest("target=\"tripwire\" description=\"T\"", "<shapes>" + zoneShape + ignoreShape + "</shapes>"),
        tripwire);
    EXPECT_EQ(tripwire.ruleSetType, "line");
    EXPECT_EQ(tripwire.name, "T");
    EXPECT_TRUE(tripwire.lines.empty());
    EXPECT_TRUE(tripwire.zones.empty());
    ASSERT_EQ(tripwire.ignoreLines.size(), 1u);
    EXPECT_EQ(tripwire.ignoreLines[0].points, (VcaPoints{{5, 6}}));
    EXPECT_FLOAT_EQ(tripwire.ignoreLines[0].ignoreTime, 1.0f);

    // Without "target" the type is empty: only the ignore lines and the boxes are read.
    PelmarVcaModel untyped;
    untyped.name = "kept";
    VcaXmlConverter().parseRuleSet(vcaSearchRequest("", "<shapes>" + zoneShape + ignoreShape + boxes + "</shapes>"),
                                   untyped);
    EXPECT_EQ(untyped.ruleSetType, "");
    EXPECT_EQ(untyped.name, "kept");
    EXPECT_TRUE(untyped.zones.empty());
    EXPECT_EQ(untyped.ignoreLines.size(), 1u);
    EXPECT_TRUE(untyped.perspectiveEnabled);
    EXPECT_TRUE(untyped.perspective.empty());
    EXPECT_TRUE(untyped.maxObjectEnabled);
    EXPECT_EQ(untyped.maxObjectBox, (VcaPoints{{3, 3}}));

    // A target the reader does not know keeps the constructed type; multizone and left objects read no
    // ignore lines.
    for (const char* target : {"unknown", "multizone", "leftobject"}) {
        PelmarVcaModel rules;
        VcaXmlConverter().parseRuleSet(vcaSearchRequest("target=\"" + std::string(target) + "\"",
                                                        "<shapes>" + zoneShape + ignoreShape + "</shapes>"),
                                       rules);
        const std::string type = std::string(target) == "unknown" ? "line" : target;
        EXPECT_EQ(rules.ruleSetType, type);
        EXPECT_TRUE(rules.ignoreLines.empty() == (type != "line")) << target;
        EXPECT_EQ(rules.zones.size() + rules.leftObjectZones.size(), type == "line" ? 0u : 1u) << target;
    }
}

TEST(VcaRuleSetDoc_parser, TriggerTypesOfMultiRuleSets)
{
    struct Case {
        std::string target;
        std::string general;
        std::string type;
        std::string triggerType;
    };
    const std::vector<Case> cases = {
        {"multitrip", "trigger_type=\"forward\"", "multiline", "forward"},
        // The constructed trigger type is already "disabled": the setter changes nothing.
        {"multitrip", "trigger_type=\"disabled\"", "multiline", "disabled"},
        {"multizone", "", "multizone", ""},
        {"zone", "trigger_type=\"forward\"", "zone", "disabled"},
    };
    for (const Case& c : cases) {
        PelmarVcaModel rules;
        VcaXmlConverter().parseRuleSet(vcaSearchRequest("target=\"" + c.target + "\"", "<general " + c.general + "/>"),
                                       rules);
        EXPECT_EQ(rules.ruleSetType, c.type) << c.target << c.general;
        EXPECT_EQ(rules.triggerType, c.triggerType) << c.target << c.general;
    }
}

TEST(VcaRuleSetDoc_parser, GeneralValuesAndBrokenDocuments)
{
    PelmarVcaModel general;
    VcaXmlConverter().parseRuleSet(vcaSearchRequest("target=\"zone\"", "<general/>"), general);
    EXPECT_FLOAT_EQ(general.glueTime, 0);
    EXPECT_EQ(general.maxEventDuration, 0);
    EXPECT_FLOAT_EQ(general.objectLifeMin, 0);
    EXPECT_EQ(general.debugLevel, 0);
    VcaXmlConverter().parseRuleSet(vcaSearchRequest("target=\"zone\"",
                                                    "<general gluetime=\"2,5\" maxeventduration=\"0x20\" "
                                                    "objectlifemin=\" 0.25s\" debug_level=\"99999999999\"/>"),
                                   general);
    EXPECT_FLOAT_EQ(general.glueTime, 2);
    EXPECT_EQ(general.maxEventDuration, 32);
    EXPECT_FLOAT_EQ(general.objectLifeMin, 0.25f);
    EXPECT_EQ(general.debugLevel, 2147483647);

    // Text that does not parse, or is empty, reads as an empty counting rule set.
    for (const std::string& text : {std::string(), std::string("no xml"), std::string("<?xml version=\"1.0\"?>")}) {
        PelmarVcaModel rules;
        rules.name = "old";
        rules.debugLevel = 4;
        VcaXmlConverter().parseRuleSet(text, rules);
        EXPECT_EQ(rules.ruleSetType, "dorsk") << text;
        EXPECT_EQ(rules.name, "") << text;
        EXPECT_EQ(rules.debugLevel, 0) << text;
        EXPECT_TRUE(rules.counters.empty()) << text;
    }

    // The counting form: rules from the first "rule" on while they are named so; each added is selected.
    PelmarVcaModel counting;
    VcaXmlConverter().parseRuleSet("<settings><name>N</name><debug>2x</debug><rules><rule type=\"Zone\"/>"
                                   "<rule type=\"Line\"/><note/><rule/></rules></settings>",
                                   counting);
    EXPECT_EQ(counting.ruleSetType, "dorsk");
    EXPECT_EQ(counting.name, "N");
    EXPECT_EQ(counting.debugLevel, 2);
    EXPECT_EQ(counting.counters.size(), 2u);
    EXPECT_EQ(counting.selectedIndex, 1);
    EXPECT_EQ(counting.selectedKind, "dorsk");
}

TEST(VcaRuleSetDoc_parser, NamesAndEventTextsWithMarkupComeBack)
{
    PelmarVcaModel rules;
    rules.ruleSetType = "line";
    rules.name = "A&B <\"quoted\"> 'x'\n\tnext";
    rules.setLineCount(1, false);
    rules.lines[0].eventText = "</parameters><shape name=\"tripwire9\">";
    rules.lines[0].triggerPoint = "center";
    const std::string text = VcaXmlConverter().writeRuleSet(rules);
    const PelmarVcaModel back = vcaReadBack(text, rules);
    EXPECT_EQ(back.name, rules.name);
    ASSERT_EQ(back.lines.size(), 1u);
    EXPECT_EQ(back.lines[0].eventText, rules.lines[0].eventText);
}

}  // namespace vca_xml_rule_set_test
