// The list of a camera's rule sets: the hand-typed list written byte for byte and read back, the current
// rule set and its selection kept across a read, and unreadable answers that must not cost rule sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/xml/xml_document.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "tests/common/recording_log_sink.h"
#include "tests/model/vca_golden_models.h"

namespace vca_xml_rule_set_list_test {

using namespace vms_common::kova_core;
using namespace vexor::test::vca;

PelmarVcaModel vcaNamedZones(const std::string& name, uint32_t zones)
{
    PelmarVcaModel rules;
    rules.ruleSetType = "zone";
    rules.name = name;
    rules.setZoneCount(zones, false);
    return rules;
}

std::vector<std::string> vcaNames(const RuleSets& list)
{
    std::vector<std::string> names;
    for (const PelmarVcaModel& rules : list.items) {
        names.push_back(rules.name);
    }
    return names;
}

// Logs of the converter while the object lives.
struct VcaLogCapture {
    VcaLogCapture() { vms_common::logger::Logger::instance().addSink(sink); }
    ~VcaLogCapture() { vms_common::logger::Logger::instance().removeSink(sink); }
    std::shared_ptr<vexor::test::RecordingLogSink> sink = std::make_shared<vexor::test::RecordingLogSink>();
};

TEST(VcaRuleSetList_parser, GoldenListBothWays)
{
    const VcaXmlConverter converter;
    const RuleSets list = goldenRuleSetList();
    EXPECT_EQ(converter.writeRuleSets(list), golden("rulesets_entrance_parking.xml"));

    RuleSets back;
    converter.parseRuleSets(golden("rulesets_entrance_parking.xml"), back);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.current, 0);  // nothing was current: the first becomes current
    EXPECT_EQ(back.items[0], list.items[0]);
    EXPECT_EQ(back.items[1], list.items[1]);
    // The inner documents' markup was escaped in the list and comes back unchanged.
    EXPECT_EQ(back.items[1].counters[0].eventText, "Cars & Vans <2t");
    EXPECT_EQ(converter.writeRuleSets(back), golden("rulesets_entrance_parking.xml"));
}

TEST(VcaRuleSetList_parser, CurrentRuleSetAndItsSelectionSurviveAReorderedList)
{
    const VcaXmlConverter converter;
    RuleSets camera;
    camera.add(vcaNamedZones("Entrance", 1));
    camera.add(vcaNamedZones("Parking", 3));
    RuleSets reordered;
    reordered.add(camera.items[1]);
    reordered.add(camera.items[0]);
    const std::string reply = converter.writeRuleSets(reordered);

    RuleSets editor;
    editor.add(vcaNamedZones("Entrance", 1));
    editor.add(vcaNamedZones("Parking", 2));
    ASSERT_EQ(editor.current, 1);
    editor.items[1].setSelection(1, "zone");  // Parking's second zone
    converter.parseRuleSets(reply, editor);
    EXPECT_EQ(vcaNames(editor), (std::vector<std::string>{"Parking", "Entrance"}));
    EXPECT_EQ(editor.current, 0);
    EXPECT_EQ(editor.items[0].selectedIndex, 1);
    EXPECT_EQ(editor.items[0].selectedKind, "zone");
    EXPECT_EQ(editor.items[0].zones.size(), 3u);  // the camera's rule set, not the editor's
    EXPECT_EQ(editor.items[0].fileName, camera.items[1].fileName);
    EXPECT_EQ(editor.items[1].selectedIndex, -1);

    // The current name is gone from the new list: none is current, although the list is not empty.
    RuleSets gone;
    gone.add(vcaNamedZones("Loading bay", 1));
    converter.parseRuleSets(reply, gone);
    EXPECT_EQ(gone.items.size(), 2u);
    EXPECT_EQ(gone.current, -1);

    // Two of one name: the first becomes current.
    RuleSets twins;
    twins.add(vcaNamedZones("Twin", 1));
    twins.add(vcaNamedZones("Twin", 2));
    const std::string twinReply = converter.writeRuleSets(twins);
    converter.parseRuleSets(twinReply, twins);
    EXPECT_EQ(twins.current, 0);

    // Nothing current and an empty list: none.
    RuleSets empty;
    converter.parseRuleSets("<rulesets/>", empty);
    EXPECT_EQ(empty.current, -1);
    EXPECT_TRUE(empty.items.empty());
    // A current index outside the list counts as nothing current.
    RuleSets stale;
    stale.items.push_back(vcaNamedZones("Parking", 1));
    stale.current = 5;
    converter.parseRuleSets(reply, stale);
    EXPECT_EQ(stale.current, 0);
}

TEST(VcaRuleSetList_parser, FileNamesAndEveryChildNode)
{
    const VcaXmlConverter converter;
    RuleSets list;
    converter.parseRuleSets("<rulesets><ruleset filename=\"a.xml\"><![CDATA[<settings><name>A</name></settings>]]>"
                            "</ruleset><other/><ruleset filename=\"\"/></rulesets>",
                            list);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].fileName, "a.xml");
    EXPECT_EQ(list.items[0].name, "A");
    EXPECT_EQ(list.items[0].ruleSetType, "dorsk");
    EXPECT_TRUE(list.items[0].parsed);
    // Whatever the child's name, it is a rule set; without "filename" its file name is empty.
    EXPECT_EQ(list.items[1].fileName, "");
    EXPECT_EQ(list.items[2].fileName, "");
}

TEST(VcaRuleSetList_parser, UnreadableRuleSetsAreKeptAndWrittenBackAsTheyCame)
{
    const VcaXmlConverter converter;
    const std::string broken = "<searchRequest target=\"zone\" description=\"Half\"><shapes><shape name=\"zone1\"";
    PugiXmlDocument reply("rulesets");
    PugiXmlDocument::addString(reply.currentRoot(), "ruleset", broken, false)
        .append_attribute("filename")
        .set_value("half.xml");
    PugiXmlDocument::addString(reply.currentRoot(), "ruleset", "", false)
        .append_attribute("filename")
        .set_value("empty.xml");
    PugiXmlDocument::addString(reply.currentRoot(), "ruleset", converter.writeRuleSet(goldenZoneRuleSet()), false)
        .append_attribute("filename")
        .set_value("good.xml");

    RuleSets list;
    converter.parseRuleSets(reply.toString(), list);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_FALSE(list.items[0].parsed);
    EXPECT_EQ(list.items[0].originalText, broken);
    EXPECT_FALSE(list.items[1].parsed);
    EXPECT_EQ(list.items[1].originalText, "");
    EXPECT_TRUE(list.items[2].parsed);

    // A save sends the unreadable ones back unchanged instead of counting documents in their place.
    RuleSets again;
    converter.parseRuleSets(converter.writeRuleSets(list), again);
    ASSERT_EQ(again.items.size(), 3u);
    EXPECT_EQ(again.items[0].originalText, broken);
    EXPECT_EQ(again.items[0].fileName, "half.xml");
    EXPECT_FALSE(again.items[1].parsed);
    EXPECT_EQ(again.items[1].fileName, "empty.xml");
    again.items[2].fileName = goldenZoneRuleSet().fileName;
    EXPECT_EQ(again.items[2], goldenZoneRuleSet());
    PugiXmlDocument written;
    written.loadString(converter.writeRuleSets(list));
    EXPECT_EQ(written.child("rulesets").child("ruleset").text().get(), broken);
}

TEST(VcaRuleSetList_parser, AnUnreadableListLeavesTheRuleSetsAsTheyWere)
{
    const VcaXmlConverter converter;
    VcaLogCapture log;
    for (const std::string& text :
         {std::string(), std::string("<rulesets><ruleset>"), std::string("<settings/>"), std::string("garbage")}) {
        RuleSets list;
        list.add(vcaNamedZones("Entrance", 2));
        list.items[0].setSelection(1, "zone");
        const RuleSets before = list;
        log.sink->clear();
        converter.parseRuleSets(text, list);
        EXPECT_EQ(list.items, before.items) << text;
        EXPECT_EQ(list.current, 0) << text;
        EXPECT_TRUE(log.sink->contains("warning", "Rule-set list of")) << text;
    }
}

bool vcaAllInside(const VcaPoints& points)
{
    for (const VcaPoint& point : points) {
        if (point.x < 0 || point.x > 10000 || point.y < 0 || point.y > 10000) {
            return false;
        }
    }
    return !points.empty();
}

TEST(VcaRuleSetList_parser_numbers, FullRuleSetsStayPutOverTenSaves)
{
    RuleSets camera;
    PelmarVcaModel lines;
    lines.name = "Lines";
    lines.setLineCount(8, false);
    lines.setIgnoreLineCount(2, false);
    camera.add(lines);
    PelmarVcaModel zones;
    zones.ruleSetType = "zone";
    zones.name = "Zones";
    zones.setZoneCount(8, false);
    zones.setIgnoreLineCount(2, false);
    camera.add(zones);
    PelmarVcaModel left;
    left.ruleSetType = "leftobject";
    left.name = "Left";
    left.setLeftObjectZoneCount(8, false);
    camera.add(left);
    PelmarVcaModel counting;
    counting.ruleSetType = "dorsk";
    counting.name = "Counting";
    for (int i = 0; i < 64; ++i) {
        counting.addCounterShape(i % 2 == 0 ? "Line" : "Zone", true);
    }
    camera.add(counting);
    camera.current = 1;

    const VcaXmlConverter converter;
    RuleSets list = camera;
    for (int cycle = 0; cycle < 10; ++cycle) {
        RuleSets next;
        next.add(PelmarVcaModel());
        next.items[0].name = "Zones";
        converter.parseRuleSets(converter.writeRuleSets(list), next);
        list = next;
    }
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.current, 1);
    for (size_t i = 0; i < camera.items.size(); ++i) {
        EXPECT_EQ(list.items[i], camera.items[i]) << camera.items[i].name;
    }
    size_t shapes = 0;
    for (const PelmarVcaModel& rules : list.items) {
        for (const auto& line : rules.lines) {
            shapes += vcaAllInside(line.points) ? 1 : 0;
        }
        for (const auto& zone : rules.zones) {
            shapes += vcaAllInside(zone.points) ? 1 : 0;
        }
        for (const auto& zone : rules.leftObjectZones) {
            shapes += vcaAllInside(zone.points) ? 1 : 0;
        }
        for (const auto& line : rules.ignoreLines) {
            shapes += vcaAllInside(line.points) ? 1 : 0;
        }
        for (const auto& counter : rules.counters) {
            shapes += vcaAllInside(counter.points) ? 1 : 0;
        }
    }
    EXPECT_EQ(shapes, 8u + 2u + 8u + 2u + 8u + 64u);
}

TEST(VcaRuleSetList_parser, DeepNestingAndAnAnswerAsLargeAsAPacket)
{
    const VcaXmlConverter converter;
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }
    std::string escaped;
    for (int i = 0; i < 100000; ++i) {
        escaped += "&lt;a&gt;";
    }
    RuleSets nested;
    converter.parseRuleSets("<rulesets><ruleset filename=\"d.xml\">" + deep, nested);
    EXPECT_TRUE(nested.items.empty());  // does not parse: nothing is replaced
    converter.parseRuleSets("<rulesets><ruleset filename=\"d.xml\">" + escaped + "</ruleset></rulesets>", nested);
    ASSERT_EQ(nested.items.size(), 1u);
    EXPECT_FALSE(nested.items[0].parsed);
    EXPECT_EQ(nested.items[0].originalText.size(), 300000u);
    PelmarVcaModel rules;
    converter.parseRuleSet("<searchRequest target=\"zone\"><shapes>" + deep, rules);
    EXPECT_EQ(rules.ruleSetType, "zone");

    // A counting rule set whose name fills a packet of 64 MiB, the most a server connection carries.
    const std::string head = "<rulesets><ruleset filename=\"big.xml\">&lt;settings&gt;&lt;name&gt;";
    const std::string tail = "&lt;/name&gt;&lt;/settings&gt;</ruleset></rulesets>";
    const size_t nameSize = (64u << 20) - head.size() - tail.size();
    RuleSets big;
    converter.parseRuleSets(head + std::string(nameSize, 'n') + tail, big);
    ASSERT_EQ(big.items.size(), 1u);
    EXPECT_TRUE(big.items[0].parsed);
    EXPECT_EQ(big.items[0].name.size(), nameSize);
    EXPECT_EQ(big.items[0].ruleSetType, "dorsk");
}

// A camera keeps at most 8 shapes of each kind (2 ignore lines), 64 counters; a text from a camera or a server
// that holds more (here hundreds of thousands) is read up to those counts, points of a shape and rule sets
// of a list up to 1024, and the rest is dropped with one log line per list.
TEST(VcaRuleSetList_parser, ListsBeyondWhatACameraKeepsAreCutWithOneLineEach)
{
    const VcaXmlConverter converter;
    const auto shapes = [](const char* name, int count, int points) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += std::string("<shape name=\"") + name + std::to_string(i + 1) + "\" type=\"closed\">";
            for (int p = 0; p < points; ++p) {
                text += "<point xpos=\"" + std::to_string(p % 10000) + "\" ypos=\"1\"/>";
            }
            text += "<parameters/></shape>";
        }
        return text;
    };
    struct BoundCase {
        const char* what;
        std::string text;
        size_t (*count)(const PelmarVcaModel&);
        size_t kept;
    };
    const BoundCase cases[] = {
        {"zones", "<searchRequest target=\"zone\"><shapes>" + shapes("zone", 200000, 3) + "</shapes></searchRequest>",
         [](const PelmarVcaModel& m) { return m.zones.size(); }, PelmarVcaModel::kMaxShapesOfAKind},
        {"lines", "<searchRequest target=\"line\"><shapes>" + shapes("tripwire", 1000, 2) + "</shapes></searchRequest>",
         [](const PelmarVcaModel& m) { return m.lines.size(); }, PelmarVcaModel::kMaxShapesOfAKind},
        {"ignore lines",
         "<searchRequest target=\"line\"><shapes>" + shapes("ignoreline", 50, 2) + "</shapes></searchRequest>",
         [](const PelmarVcaModel& m) { return m.ignoreLines.size(); }, PelmarVcaModel::kMaxIgnoreLines},
        {"points of a zone",
         "<searchRequest target=\"zone\"><shapes>" + shapes("zone", 1, 100000) + "</shapes></searchRequest>",
         [](const PelmarVcaModel& m) { return m.zones.empty() ? size_t(0) : m.zones[0].points.size(); },
         PelmarVcaModel::kMaxReadEntries - 1},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        vexor::test::ScopedLogCapture log;
        PelmarVcaModel rules;
        converter.parseRuleSet(c.text, rules);
        EXPECT_EQ(c.count(rules), c.kept);
    }

    std::string counters = "<settings><name>c</name><rules>";
    for (int i = 0; i < 5000; ++i) {
        counters += "<rule><name>r" + std::to_string(i) + "</name></rule>";
    }
    counters += "</rules></settings>";
    vexor::test::ScopedLogCapture log;
    PelmarVcaModel counting;
    converter.parseRuleSet(counters, counting);
    EXPECT_EQ(counting.counters.size(), PelmarVcaModel::kMaxCounters);
    EXPECT_TRUE(log->contains("warning", "4936 counters beyond the 64"));

    std::string many = "<rulesets>";
    for (int i = 0; i < 3000; ++i) {
        many += "<ruleset filename=\"r" + std::to_string(i) + ".xml\">x</ruleset>";
    }
    many += "</rulesets>";
    RuleSets list;
    converter.parseRuleSets(many, list);
    EXPECT_EQ(list.items.size(), PelmarVcaModel::kMaxReadEntries);
    EXPECT_TRUE(log->contains("warning", "1976 rule sets beyond"));
}

}  // namespace vca_xml_rule_set_list_test
