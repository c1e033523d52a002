// The counting rules of the object-counting form: the event value, classes by number, trigger points,
// times in milliseconds, direction codes, and points as fractions that survive a write and read.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/base/xml/xml_document.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"

namespace vca_xml_counters_test {

using namespace vms_common::kova_core;

// One counter written into a "rules" element, then read back into a counter with the reading defaults.
struct VcaCounterTrip {
    explicit VcaCounterTrip(const VcaCounter& counter, int32_t index = 0) : document("rules")
    {
        converter.writeCounterRule(document.currentRoot(), counter, index);
        back = VcaXmlConverter::readingCounter();
        converter.parseCounterRule(rule(), back);
    }
    pugi::xml_node rule() { return document.currentRoot().child("rule"); }
    std::string event(const char* name) { return PugiXmlDocument::findPathValue(rule(), "event", name); }

    VcaXmlConverter converter;
    PugiXmlDocument document;
    VcaCounter back;
};

VcaCounter vcaCountingRule(const std::string& shape, const std::string& detection)
{
    VcaCounter counter;
    counter.shapeType = shape;
    counter.detectionType = detection;
    return counter;
}

VcaCounter vcaReadRule(const std::string& ruleText)
{
    PugiXmlDocument document;
    document.loadString(ruleText, pugi::parse_default);
    VcaCounter counter = VcaXmlConverter::readingCounter();
    VcaXmlConverter().parseCounterRule(document.child("rule"), counter);
    return counter;
}

TEST(VcaCounterXml_parser_numbers, EventValueNamesTheCounterAndItsText)
{
    VcaCounter door = vcaCountingRule("Zone", "counter");
    door.eventText = "Door";
    VcaCounterTrip counting(door);
    EXPECT_EQ(counting.event("value"), "Zone=1, Count={1}, Type={2}, Text=Door");
    EXPECT_EQ(counting.event("name"), "Dorsk");
    EXPECT_EQ(counting.event("drawoverlay"), "true");
    EXPECT_EQ(counting.back.eventText, "Door");
    door.detectionType = "tracking";
    VcaCounterTrip tracking(door, 4);
    EXPECT_EQ(tracking.event("value"), "Zone=5, Type={2}, Text=Door");
    EXPECT_EQ(tracking.back.eventText, "Door");
    EXPECT_EQ(tracking.back, door);

    struct Case {
        std::string value;
        std::string eventText;
    };
    const std::vector<Case> cases = {
        {"Zone 1: Door", "Door"},
        {"Line=1, Type={2}, Text=a Text=b", "a Text=b"},
        {"neither", "before"},
        {"", "before"},
    };
    for (const Case& c : cases) {
        PugiXmlDocument document("rule");
        PugiXmlDocument::addString(PugiXmlDocument::addElement(document.currentRoot(), "event"), "value", c.value,
                                   false);
        VcaCounter counter = VcaXmlConverter::readingCounter();
        counter.eventText = "before";
        VcaXmlConverter().parseCounterRule(document.currentRoot(), counter);
        EXPECT_EQ(counter.eventText, c.eventText) << c.value;
    }
}

TEST(VcaCounterXml_parser_numbers, ClassesTravelAsNumbers)
{
    struct Case {
        std::string classes;
        std::string written;
        std::string read;
    };
    const std::vector<Case> cases = {
        {"person;car;unicorn", "0;2;0", "person;car;person"},
        {"", "", ""},
        {" bus ; cell phone ;", "5;67", "bus;cell phone"},
        {"car;;truck", "2;0;7", "car;person;truck"},
    };
    for (const Case& c : cases) {
        VcaCounter counter = vcaCountingRule("Zone", "counter");
        counter.classes = c.classes;
        VcaCounterTrip trip(counter);
        EXPECT_EQ(trip.event("condition_class"), c.written) << c.classes;
        EXPECT_EQ(trip.back.classes, c.read) << c.classes;
    }
    EXPECT_EQ(vcaReadRule("<rule><event><condition_class>4;99</condition_class></event></rule>").classes,
              "unknown;unknown");
}

TEST(VcaCounterXml_parser_numbers, TriggerPointsAndTheirTestPoints)
{
    VcaCounter bottom = vcaCountingRule("Zone", "counter");
    bottom.triggerPoint = "bottom";
    VcaCounterTrip trip(bottom);
    EXPECT_EQ(trip.event("triggerpoint"), "0");
    EXPECT_EQ(trip.event("condition_relative_test_point_x"), "0.500000");
    EXPECT_EQ(trip.event("condition_relative_test_point_y"), "1.000000");
    EXPECT_EQ(trip.back.triggerPoint, "bottom");

    VcaCounter other = vcaCountingRule("Zone", "counter");
    other.triggerPoint = "head";
    VcaCounterTrip none(other);
    EXPECT_EQ(none.rule().child("event").child("triggerpoint"), pugi::xml_node());
    EXPECT_EQ(none.rule().child("event").child("condition_relative_test_point_x"), pugi::xml_node());
    EXPECT_EQ(none.back.triggerPoint, "bottom");  // a missing trigger point reads as the bottom
}

TEST(VcaCounterXml_parser_numbers, TimesInMilliseconds)
{
    struct Case {
        float time;
        int32_t unit;
        std::string written;
    };
    const std::vector<Case> cases = {
        {2, 1, "7200000"},
        {1.5f, 2, "90000"},
        {1, 0, "86400000"},
        {2.5f, 3, "2500"},
        {2.5f, 17, "2500"},
        // Beyond the range of the integer: held at its end instead of an undefined conversion.
        {30, 0, "2147483647"},
        {-30, 0, "-2147483648"},
    };
    for (const Case& c : cases) {
        VcaCounter counter = vcaCountingRule("Line", "tracking");
        counter.thresholdTime = c.time;
        counter.thresholdTimeUnit = c.unit;
        VcaCounterTrip trip(counter);
        EXPECT_EQ(trip.event("condition_threshold_time_ms"), c.written) << c.time << " " << c.unit;
        EXPECT_EQ(trip.event("condition_threshold_type"), std::to_string(c.unit));
    }
    VcaCounter glue = vcaCountingRule("Line", "tracking");
    glue.glueTime = 2.0009f;
    glue.maxEventDuration = std::numeric_limits<float>::infinity();
    VcaCounterTrip trip(glue);
    EXPECT_EQ(trip.event("condition_glue_time_ms"), "2000");  // truncated
    EXPECT_EQ(trip.event("condition_max_event_duration_ms"), "2147483647");

    const VcaCounter read = vcaReadRule(
        "<rule><event><condition_threshold_time_ms>90000</condition_threshold_time_ms><condition_threshold_type>2"
        "</condition_threshold_type><condition_glue_time_ms>250</condition_glue_time_ms></event></rule>");
    EXPECT_FLOAT_EQ(read.thresholdTime, 1.5f);
    EXPECT_EQ(read.thresholdTimeUnit, 2);
    EXPECT_FLOAT_EQ(read.glueTime, 0.25f);
    EXPECT_FLOAT_EQ(read.maxEventDuration, 0.0f);  // a missing time reads 0
    EXPECT_EQ(read.threshold, 0);
    const VcaCounter seconds =
        vcaReadRule("<rule><event><condition_threshold_time_ms>4000</condition_threshold_time_ms></event></rule>");
    EXPECT_EQ(seconds.thresholdTimeUnit, 3);
    EXPECT_FLOAT_EQ(seconds.thresholdTime, 4.0f);
}

TEST(VcaCounterXml_parser_numbers, DirectionCodesByShape)
{
    struct Case {
        std::string shape;
        std::string mode;
        std::string code;
        std::string read;
    };
    const std::vector<Case> cases = {
        {"Zone", "enter", "1", "enter"},
        {"Zone", "exit", "2", "exit"},
        {"Zone", "inside", "3", "inside"},
        {"Zone", "touch", "9", "touch"},
        {"Zone", "pass clockwise", "0", "touch"},
        {"Line", "any_direction", "1", "any_direction"},
        {"Line", "pass clockwise", "2", "pass clockwise"},
        {"Line", "pass counter clockwise", "3", "pass counter clockwise"},
        {"Line", "touch", "4", "touch"},
        // A zone word on a line is no line code and reads back as any direction.
        {"Line", "enter", "0", "any_direction"},
        {"", "touch", "4", "touch"},
    };
    for (const Case& c : cases) {
        VcaCounter counter = vcaCountingRule(c.shape, "counter");
        counter.triggerMode = c.mode;
        VcaCounterTrip trip(counter);
        EXPECT_EQ(trip.event("direction"), c.code) << c.shape << " " << c.mode;
        EXPECT_EQ(trip.back.triggerMode, c.read) << c.shape << " " << c.mode;
    }
    for (const char* code : {"4", "99", "-1", "x"}) {
        EXPECT_EQ(
            vcaReadRule("<rule type=\"Zone\"><event><direction>" + std::string(code) + "</direction></event></rule>")
                .triggerMode,
            "touch")
            << code;
    }
}

TEST(VcaCounterXml_parser_numbers, EveryCoordinateSurvivesWriteAndRead)
{
    const VcaXmlConverter converter;
    // Every coordinate of the picture's 0 to 10000, in shapes of as many points as a shape is read with.
    for (int32_t first = 0; first <= 10000; first += static_cast<int32_t>(PelmarVcaModel::kMaxReadEntries)) {
        PugiXmlDocument document("points");
        VcaPoints points;
        for (int32_t value = first; value <= 10000 && points.size() < PelmarVcaModel::kMaxReadEntries; ++value) {
            points.push_back(VcaPoint{value, 10000 - value});
        }
        converter.writeRulePoints(document.currentRoot(), points);
        PugiXmlDocument parsed;
        parsed.loadString(document.toString(), pugi::parse_default);
        VcaPoints back;
        converter.parseRulePoints(parsed.child("points").child("point"), back);
        ASSERT_EQ(back.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(back[i], points[i]) << i;
        }
        if (first == 0) {
            EXPECT_STREQ(document.currentRoot().first_child().attribute("x").value(), "0.000000");
            EXPECT_STREQ(document.currentRoot().child("point").next_sibling().attribute("y").value(), "0.999900");
        }
    }

    VcaCounter counter = vcaCountingRule("Zone", "counter");
    counter.points = {{5000, 2500}};
    VcaCounterTrip trip(counter);
    EXPECT_STREQ(trip.rule().child("points").child("point").attribute("x").value(), "0.500000");
    EXPECT_STREQ(trip.rule().child("points").child("point").attribute("y").value(), "0.250000");
    EXPECT_EQ(trip.back.points, counter.points);
}

TEST(VcaCounterXml_parser_numbers, PointsOutsideTheRangeStayInsideTheInteger)
{
    const VcaCounter read = vcaReadRule("<rule><points><point x=\"1e30\" y=\"-1e30\"/><point x=\"nan\"/><point "
                                        "x=\"0.5,7\" y=\"abc\"/><other/><point x=\"1\"/></points></rule>");
    EXPECT_EQ(read.points, (VcaPoints{{2147483647, -2147483647 - 1}, {0, 0}, {5000, 0}}));
}

TEST(VcaCounterXml_parser, RuleWithoutEventKeepsTheReadingDefaults)
{
    const VcaCounter read =
        vcaReadRule("<rule type=\"Line\"><detection type=\"tracking\"/><points><point x=\"0.1\" y=\"0.2\"/></points>"
                    "</rule>");
    VcaCounter expected = VcaXmlConverter::readingCounter();
    expected.detectionType = "tracking";
    expected.points = {{1000, 2000}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.shapeType, "");  // the rule's type is taken with its event only
    EXPECT_EQ(vcaReadRule("<rule/>"), [] {
        VcaCounter counter = VcaXmlConverter::readingCounter();
        return counter;
    }());
}

}  // namespace vca_xml_counters_test
