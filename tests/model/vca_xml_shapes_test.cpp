// The "shape" elements of the rule-set documents: points of open and closed shapes, names, labels and
// event texts with their prefixes, and the defaults of missing parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/xml/xml_document.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"

namespace vca_xml_shapes_test {

using namespace vms_common::kova_core;

// A "shapes" element in a document of its own.
struct VcaShapesDocument {
    // The root element is "shapes", and the converter's write methods append their shape elements
    // to it, so one document can collect several shapes in the order they were written.
    VcaShapesDocument() : document("shapes") {}
    pugi::xml_node shapes() { return document.currentRoot(); }
    // Walks index siblings on from the first child. pugixml answers with a null node past the last
    // one, and a null node can still be asked for children and attributes, so a shape that was not
    // written fails a comparison instead of crashing the test.
    pugi::xml_node shape(size_t index = 0)
    {
        pugi::xml_node node = shapes().first_child();
        for (size_t i = 0; i < index; ++i) {
            node = node.next_sibling();
        }
        return node;
    }
    // Prints the first shape only. format_raw leaves out indentation and line breaks, which lets a
    // test compare the whole element with one exact string.
    std::string text() { return PugiXmlDocument::nodeToString(shape(), pugi::format_raw); }

    PugiXmlDocument document;
};

// The returned node is a handle into the given document and stays usable only while that document
// lives and is not loaded again. Tests that still need an earlier shape therefore parse the next
// text into another document.
pugi::xml_node vcaParsedShape(PugiXmlDocument& document, const std::string& text)
{
    document.loadString(text, pugi::parse_default);
    return document.child("shape");
}

TEST(VcaShapeXml_parser_numbers, ZonesRepeatTheirFirstPointAndCarryTheirNumber)
{
    const VcaXmlConverter converter;
    VcaShapesDocument doc;
    PelmarVcaZone zone;
    zone.points = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    zone.eventText = "Gate";
    zone.shapeTime = 30;
    // The index counts from 0 but the texts count from 1: index 2 gives the name "zone3", the
    // label "Zone3" and the event prefix "Zone 3: ". The last argument decides whether
    // shape_trigger is written.
    converter.writeZone(doc.shapes(), zone, 2, true);
    // Comparing the full text also fixes the attribute order and the number forms. The four points
    // become five, because a closed shape ends with a copy of its first point, and the time 30 is
    // written as "30.0".
    EXPECT_EQ(doc.text(),
              "<shape name=\"zone3\" type=\"closed\" imagewidth=\"10000\" imageheight=\"10000\" shape_rgb_r=\"20\" "
              "shape_rgb_g=\"200\" shape_rgb_b=\"20\"><point nr=\"0\" xpos=\"1\" ypos=\"2\"/><point nr=\"1\" "
              "xpos=\"3\" ypos=\"4\"/><point nr=\"2\" xpos=\"5\" ypos=\"6\"/><point nr=\"3\" xpos=\"7\" ypos=\"8\""
              "/><point nr=\"4\" xpos=\"1\" ypos=\"2\"/><parameters active=\"true\" label=\"Zone3\" "
              "shape_trigger=\"touch\" trigger_point=\"center\" event_text=\"Zone 3: Gate\" minarea=\"100\" "
              "maxarea=\"-1\" shapetime=\"30.0\"/></shape>");
    // The way back undoes both additions: the fifth point is dropped and "Zone 3: " is cut from
    // the event text, so the zone equals the one that was written.
    PelmarVcaZone back;
    converter.parseZone(doc.shape(), back);
    EXPECT_EQ(back, zone);

    // Without the shape trigger, and a zone of twelve whose number has two digits.
    VcaShapesDocument twelve;
    zone.shapeTime = 1.5f;
    converter.writeZone(twelve.shapes(), zone, 11, false);
    // pugixml returns an empty handle for an attribute that is not there. Equality with a
    // default-constructed handle therefore means absent, which an empty attribute value would not
    // satisfy.
    EXPECT_EQ(twelve.shape().child("parameters").attribute("shape_trigger"), pugi::xml_attribute());
    EXPECT_STREQ(twelve.shape().child("parameters").attribute("event_text").value(), "Zone 12: Gate");
    EXPECT_STREQ(twelve.shape().child("parameters").attribute("shapetime").value(), "1.5");
    PelmarVcaZone read;
    converter.parseZone(twelve.shape(), read);
    EXPECT_EQ(read.eventText, "Zone 12: Gate");  // the prefix pattern takes one digit only
}

TEST(VcaShapeXml_parser_numbers, EveryKindWithItsNameColoursAndParameters)
{
    const VcaXmlConverter converter;
    VcaShapesDocument doc;
    PelmarVcaLine line;
    line.points = {{10, 20}, {30, 40}};
    line.eventText = "Exit";
    line.triggerPoint = "bottom";
    converter.writeTripwire(doc.shapes(), line, 0, true);
    PelmarVcaIgnoreLine ignore;
    ignore.points = {{5, 5}, {6, 6}};
    // The method takes no index, so the second call cannot produce a different name. Both lines
    // are written to show that the names repeat.
    converter.writeIgnoreLine(doc.shapes(), ignore);
    converter.writeIgnoreLine(doc.shapes(), ignore);
    PelmarVcaLeftObjectZone left;
    left.points = {{1, 1}, {2, 1}, {2, 2}};
    converter.writeLeftObjectZone(doc.shapes(), left, 0);
    converter.writePerspective(doc.shapes(), false, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // The two flags go to different places: the false ends up in the active attribute of the
    // parameters, the true in the perspective attribute of the shape itself.
    converter.writeSizeBox(doc.shapes(), false, {}, "minsizebox", true, 220, 220, 0);

    // Shapes are found by the order of the write calls: 0 is the tripwire, 1 and 2 the ignore
    // lines, 3 the left object zone, 4 the perspective and 5 the size box. The open tripwire keeps
    // its two points without a repeated first one.
    EXPECT_EQ(PugiXmlDocument::nodeToString(doc.shape(0), pugi::format_raw),
              "<shape name=\"tripwire1\" type=\"open\" imagewidth=\"10000\" imageheight=\"10000\" shape_rgb_r=\"20\" "
              "shape_rgb_g=\"200\" shape_rgb_b=\"20\" direction_rgb_r=\"20\" direction_rgb_g=\"200\" "
              "direction_rgb_b=\"20\"><point nr=\"0\" xpos=\"10\" ypos=\"20\"/><point nr=\"1\" xpos=\"30\" "
              "ypos=\"40\"/><parameters active=\"true\" label=\"Tripwire1\" shape_trigger=\"touch\" "
              "trigger_point=\"bottom\" event_text=\"Line 1: Exit\" minarea=\"100\" maxarea=\"-1\"/></shape>");
    // Every ignore line is number one.
    EXPECT_STREQ(doc.shape(1).attribute("name").value(), "ignoreline1");
    EXPECT_STREQ(doc.shape(2).attribute("name").value(), "ignoreline1");
    EXPECT_EQ(PugiXmlDocument::nodeToString(doc.shape(2).child("parameters"), pugi::format_raw),
              "<parameters active=\"true\" ignoretimea=\"1.0\" ignoretimeb=\"1\" trigger_mode=\"touch\"/>");
    // An empty event text still gets its prefix, including the blank after the colon. Reading
    // removes prefix and blank together, so the text comes back empty and the zone compares equal
    // below.
    EXPECT_STREQ(doc.shape(3).child("parameters").attribute("event_text").value(), "Left Object 1: ");
    EXPECT_EQ(doc.shape(3).child("parameters").attribute("shape_trigger"), pugi::xml_attribute());
    EXPECT_STREQ(doc.shape(4).attribute("fixed").value(), "true");
    EXPECT_STREQ(doc.shape(4).child("parameters").attribute("active").value(), "false");
    // A box states whether the perspective is on, not its own flag; a shape without points has none.
    EXPECT_STREQ(doc.shape(5).attribute("perspective").value(), "true");
    EXPECT_STREQ(doc.shape(5).child("parameters").attribute("active").value(), "false");
    EXPECT_EQ(doc.shape(5).child("point"), pugi::xml_node());

    PelmarVcaLine lineBack;
    converter.parseTripwire(doc.shape(0), lineBack);
    EXPECT_EQ(lineBack, line);
    PelmarVcaIgnoreLine ignoreBack;
    converter.parseIgnoreLine(doc.shape(1), ignoreBack);
    EXPECT_EQ(ignoreBack, ignore);
    PelmarVcaLeftObjectZone leftBack;
    converter.parseLeftObjectZone(doc.shape(3), leftBack);
    EXPECT_EQ(leftBack, left);
    // Starts as true so that the false expected below can only come from the active attribute in
    // the document.
    bool enabled = true;
    VcaPoints points;
    converter.parsePerspective(doc.shape(4), enabled, points);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(points, (VcaPoints{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(VcaShapeXml_parser_numbers, MissingParametersTakeEachKindsDefaults)
{
    const VcaXmlConverter converter;
    PugiXmlDocument document;
    // The parameters element exists but has no attributes, so each value takes the path for a
    // missing attribute. That differs from a shape without the element, which is tested with the
    // ignore lines.
    const pugi::xml_node bare = vcaParsedShape(document, "<shape name=\"x\"><parameters/></shape>");

    PelmarVcaLine line;
    line.points = {{7, 7}};
    converter.parseTripwire(bare, line);
    EXPECT_EQ(line.points, (VcaPoints{{7, 7}}));  // no point elements: the points stay
    EXPECT_EQ(line.minArea, 100);
    EXPECT_EQ(line.maxArea, 0);
    EXPECT_EQ(line.shapeTrigger, "touch");
    EXPECT_EQ(line.triggerPoint, "");

    // The same bare shape gives a zone the minimum area 0 where the tripwire got 100, and the
    // shape time 0 where the left object zone gets 30. The kinds cannot share one set of defaults.
    PelmarVcaZone zone;
    converter.parseZone(bare, zone);
    EXPECT_EQ(zone.minArea, 0);
    EXPECT_EQ(zone.maxArea, 0);
    EXPECT_FLOAT_EQ(zone.shapeTime, 0.0f);

    PelmarVcaLeftObjectZone left;
    // The 1 differs from the default, which shows that a missing shapetime overwrites the field
    // with 30 and does not leave it as it was.
    left.shapeTime = 1;
    converter.parseLeftObjectZone(bare, left);
    EXPECT_FLOAT_EQ(left.shapeTime, 30.0f);
    EXPECT_EQ(left.triggerPoint, "center");
    EXPECT_EQ(left.minArea, 0);

    // Ignore lines: without "parameters" nothing but the points is read; an empty mode stays empty.
    PelmarVcaIgnoreLine ignore;
    // Both fields start with values that are not defaults, so the checks can tell a field that was
    // left alone from one that was set.
    ignore.ignoreTime = 4;
    ignore.triggerMode = "cover";
    PugiXmlDocument noParameters;
    converter.parseIgnoreLine(vcaParsedShape(noParameters, "<shape/>"), ignore);
    EXPECT_FLOAT_EQ(ignore.ignoreTime, 4);
    EXPECT_EQ(ignore.triggerMode, "cover");
    // Once the parameters element is there, the two missing attributes behave differently: the
    // ignore time keeps its 4, but the mode is replaced by "touch".
    converter.parseIgnoreLine(bare, ignore);
    EXPECT_FLOAT_EQ(ignore.ignoreTime, 4);
    EXPECT_EQ(ignore.triggerMode, "touch");
    PugiXmlDocument emptyMode;
    // The number is read up to the first character that does not fit, so "2.5x" gives 2.5. The
    // empty trigger_mode is taken as it stands, unlike the empty shape_trigger of a tripwire,
    // which becomes "touch".
    converter.parseIgnoreLine(
        vcaParsedShape(emptyMode, "<shape><parameters ignoretimea=\"2.5x\" trigger_mode=\"\"/></shape>"), ignore);
    EXPECT_FLOAT_EQ(ignore.ignoreTime, 2.5f);
    EXPECT_EQ(ignore.triggerMode, "");

    // Empty values count as missing; values that do not convert read 0.
    PugiXmlDocument bad;
    const pugi::xml_node badShape = vcaParsedShape(
        bad, "<shape><parameters minarea=\"\" maxarea=\"lots\" shape_trigger=\"\" shapetime=\"soon\"/></shape>");
    PelmarVcaLine badLine;
    converter.parseTripwire(badShape, badLine);
    EXPECT_EQ(badLine.minArea, 100);
    EXPECT_EQ(badLine.maxArea, 0);
    EXPECT_EQ(badLine.shapeTrigger, "touch");
    PelmarVcaZone badZone;
    converter.parseZone(badShape, badZone);
    EXPECT_FLOAT_EQ(badZone.shapeTime, 0);
}

TEST(VcaShapeXml_parser_numbers, PointsOfClosedShapesAndTheirAttributes)
{
    const VcaXmlConverter converter;
    struct Case {
        std::string points;
        bool closed;
        VcaPoints expected;
    };
    // With the closed flag the last point read is removed without comparing it to the first: three
    // points give two, and a single point gives an empty list.
    const std::vector<Case> cases = {
        // A closed shape that arrives without the repeated first point loses its last real point.
        {"<point xpos=\"1\" ypos=\"1\"/><point xpos=\"2\" ypos=\"2\"/><point xpos=\"3\" ypos=\"3\"/>",
         true,
         {{1, 1}, {2, 2}}},
        {"<point xpos=\"1\" ypos=\"1\"/><point xpos=\"2\" ypos=\"2\"/>", false, {{1, 1}, {2, 2}}},
        // Missing and non-numeric coordinates are 0; pugixml's integers: hexadecimal, clamped to the range.
        {"<point/><point xpos=\"abc\" ypos=\"0x10\"/><point xpos=\"99999999999\" ypos=\"-99999999999\"/>",
         false,
         {{0, 0}, {0, 16}, {2147483647, -2147483647 - 1}}},
        // The run of points ends at the first other element.
        {"<point xpos=\"1\" ypos=\"1\"/><note/><point xpos=\"2\" ypos=\"2\"/>", false, {{1, 1}}},
        {"<point xpos=\"1\" ypos=\"1\"/>", true, {}},
        // Points are never rescaled, whatever size the shape states.
        {"<point xpos=\"20000\" ypos=\"5\"/>", false, {{20000, 5}}},
    };
    for (const Case& c : cases) {
        PugiXmlDocument document;
        const pugi::xml_node shape =
            vcaParsedShape(document, "<shape imagewidth=\"640\" imageheight=\"480\">" + c.points + "</shape>");
        // The old point is in none of the expected lists, so each case also shows that reading
        // replaces the previous content, even where the result is empty.
        VcaPoints points = {{9, 9}};
        // Reading starts at the first point element and follows its siblings, which is why the
        // node passed is the point and not the shape.
        converter.parseShapePoints(shape.child("point"), points, c.closed);
        EXPECT_EQ(points, c.expected) << c.points;
    }
}

TEST(VcaShapeXml_parser, EventTextsLoseTheirLabelPrefixes)
{
    const VcaXmlConverter converter;
    struct Case {
        std::string eventText;
        std::string read;
    };
    // In "Zone Zone 1: 1: x" the match is the inner "Zone 1: ". Taking it out joins the rest to
    // "Zone 1: x", which looks like a prefix again but is not searched a second time. The blank
    // after the colon and the capital letter are both part of the pattern.
    const std::vector<Case> cases = {
        {"Zone 3: Gate", "Gate"},
        {"Line 1: Left Object 4: bag", "bag"},  // every match, wherever it stands
        {"Line 1: Zone 12: x", "Zone 12: x"},
        {"Zone 1:Gate", "Zone 1:Gate"},
        {"Zone Zone 1: 1: x", "Zone 1: x"},  // one pass, as a regular-expression replacement
        {"Left Object 9: ", ""},
        {"line 1: lower", "line 1: lower"},
        {"", ""},
    };
    for (const Case& c : cases) {
        PugiXmlDocument document("shape");
        // The attribute is set through pugixml and not parsed from text, so the cases need no XML
        // escaping.
        PugiXmlDocument::addElement(document.currentRoot(), "parameters")
            .append_attribute("event_text")
            .set_value(c.eventText.c_str());
        PelmarVcaZone zone;
        converter.parseZone(document.currentRoot(), zone);
        EXPECT_EQ(zone.eventText, c.read) << c.eventText;
    }
}

TEST(VcaShapeXml_parser, SetAttributeFormsItsValues)
{
    VcaShapesDocument doc;
    const pugi::xml_node element = doc.shapes();
    // In C++ a string literal converts to bool before it converts to std::string. Literals
    // therefore need handling of their own, or this attribute would read "true".
    VcaXmlConverter::setAttribute(element, "text", "a\"b");
    VcaXmlConverter::setAttribute(element, "string", std::string("<&>"));
    // The smallest int has to be computed, because 2147483648 does not fit an int and the minus
    // sign is not part of the literal.
    VcaXmlConverter::setAttribute(element, "int", -2147483647 - 1);
    VcaXmlConverter::setAttribute(element, "on", true);
    VcaXmlConverter::setAttribute(element, "off", false);
    EXPECT_EQ(PugiXmlDocument::nodeToString(element, pugi::format_raw),
              "<shapes text=\"a&quot;b\" string=\"&lt;&amp;>\" int=\"-2147483648\" on=\"true\" off=\"false\"/>");
}

}  // namespace vca_xml_shapes_test
