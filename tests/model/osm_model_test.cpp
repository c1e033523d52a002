/*
 * Exercises the box style model and its XML form: ids, editing of the box list, font height, and
 * writing and reading of configurations. Single-field tests wrap a few elements in a minimal
 * document through readOneBox, while storage tests pass whole lists through roundTrip, which
 * prints and parses real text. Reading replaces what the list held, so several tests put an item
 * in first to show that it goes. Font pixel heights depend on a process-wide screen DPI, which the
 * test that changes it must put back.
 */
#include "common/base/xml/xml_document.h"
#include "common/model/osm/osm_model.h"
#include "common/platform/platform_display.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using Styles = ryx::mvc::Model<OSMModel>;

// Reads a document holding one configuration whose only box has the given child elements.
OSMBox readOneBox(const std::string& boxElements)
{
    PugiXmlDocument document;
    const std::string text = "<osm><osm><name>n</name><boxes><box>" + boxElements + "</box></boxes></osm></osm>";
    EXPECT_TRUE(document.loadString(text, pugi::parse_default));
    Styles styles;
    readOsmXml(document, styles);
    EXPECT_EQ(styles.items.size(), 1u);
    // The expectations above record a failure but carry on, so this check prevents indexing into
    // an empty list. ASSERT macros cannot be used here because they need a function returning
    // void.
    if (styles.items.empty() || styles.items[0].boxes.size() != 1) {
        ADD_FAILURE() << "no box read from " << text;
        return OSMBox{};
    }
    return styles.items[0].boxes[0];
}

// Going through printed text rather than handing the written document straight to the reader also
// covers escaping, encoding and number formatting. An empty filter writes every configuration;
// text, if given, receives the printed XML.
Styles roundTrip(const Styles& styles, const std::string& filter, std::string* text = nullptr)
{
    PugiXmlDocument written;
    writeOsmXml(styles, written, filter);
    const std::string printed = written.toString();
    if (text != nullptr) {
        *text = printed;
    }
    PugiXmlDocument parsed;
    EXPECT_TRUE(parsed.loadString(printed, pugi::parse_default));
    Styles back;
    readOsmXml(parsed, back);
    return back;
}

TEST(OsmModel, NewIdsAreVersionFourUuidsAndDiffer)
{
    // The third group must start with the version digit 4 and the fourth with 8, 9, a or b, the
    // variant bits of a random UUID. Only lower-case hex digits match.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = OSMModel::newId();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    // A default-constructed model already carries an id: 32 hex digits plus 4 hyphens.
    EXPECT_EQ(OSMModel().id.size(), 36u);
}

TEST(OsmModel, SetBoxCountStaggersNewBoxesAndCutsWithoutTouchingSelection)
{
    OSMModel style;
    // Each new box is 3000 wide and high and sits 500 further right and down than the one before:
    // box 0 starts at (3500, 2500), box 2 at (4500, 3500). Passing true selects the last new box,
    // hence index 2 below.
    ASSERT_TRUE(style.setBoxCount(3, true));
    ASSERT_EQ(style.boxes.size(), 3u);
    const std::vector<std::vector<OSMPoint>> expected = {
        {{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}},
        {{4000, 3000}, {7000, 3000}, {7000, 6000}, {4000, 6000}},
        {{4500, 3500}, {7500, 3500}, {7500, 6500}, {4500, 6500}},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(style.boxes[i].corners, expected[i]) << i;
        EXPECT_EQ(style.boxes[i].name, "Box " + std::to_string(i + 1));
        EXPECT_EQ(style.boxes[i].alignment, 33);
        EXPECT_EQ(style.boxes[i].backgroundColor, 65535);
        EXPECT_EQ(style.boxes[i].backgroundOpacity, 75);
        EXPECT_EQ(style.boxes[i].textOutlineColor, 16777215);
        EXPECT_EQ(style.boxes[i].fontSize, 9);
    }
    EXPECT_EQ(style.selectedBox, 2);
    // Asking for the count already present changes nothing and reports false.
    EXPECT_FALSE(style.setBoxCount(3, false));

    EXPECT_TRUE(style.setBoxCount(1, true));
    ASSERT_EQ(style.boxes.size(), 1u);
    EXPECT_EQ(style.boxes[0].corners, expected[0]);
    EXPECT_EQ(style.selectedBox, 2) << "a cut leaves the selection, selectLast or not";

    OSMModel other;
    other.setBoxCount(2, false);
    other.selectBox(1);
    EXPECT_TRUE(other.setBoxCount(1, false));
    EXPECT_EQ(other.selectedBox, 1) << "cutting does not touch the selection";
    // Growing again continues the staircase from the boxes that are left.
    EXPECT_TRUE(other.setBoxCount(2, false));
    // One box was left, so the new one takes index 1 and the second step of the staircase, not the
    // first.
    EXPECT_EQ(other.boxes[1].corners, expected[1]);

    EXPECT_TRUE(other.setBoxCount(-4, false));
    EXPECT_TRUE(other.boxes.empty()) << "a negative count empties the list";
}

TEST(OsmModel, BoxEditsCheckTheirIndex)
{
    OSMModel style;
    style.setBoxCount(2, false);
    OSMBox changed = style.boxes[0];
    changed.textPrefix = "Gate";
    // The two values just outside the valid range 0 to 1. Comparing with a copy taken beforehand
    // shows that a refused edit leaves the list as it was.
    for (int32_t index : {-1, 2}) {
        const auto before = style.boxes;
        EXPECT_FALSE(style.setBox(index, changed)) << index;
        EXPECT_FALSE(style.removeBox(index)) << index;
        EXPECT_EQ(style.boxes, before);
    }
    EXPECT_TRUE(style.setBox(1, changed));
    EXPECT_EQ(style.boxes[1].textPrefix, "Gate");
    style.selectBox(1);
    // Removing box 0 moves the edited box down to index 0, while the selection stays at 1.
    EXPECT_TRUE(style.removeBox(0));
    ASSERT_EQ(style.boxes.size(), 1u);
    EXPECT_EQ(style.boxes[0].textPrefix, "Gate");
    EXPECT_EQ(style.selectedBox, 1) << "may point past the end; users check it";
    EXPECT_FALSE(style.selectBox(1));
    // The result tells whether there was a selection to clear, so the first call succeeds even
    // with an index past the end and the second reports false.
    EXPECT_TRUE(style.clearSelectedBox());
    EXPECT_FALSE(style.clearSelectedBox());
}

TEST(OsmModel, FontPixelHeightFollowsTheScreen)
{
    // The DPI is shared by the whole process, so it is restored on the last line. Keep to EXPECT
    // in between: a failing ASSERT would return early and leak the changed value into other tests.
    const int saved = vexor::platform::screenLogicalDpiY();
    vexor::platform::setScreenLogicalDpiY(96);
    OSMModel style;
    style.setBoxCount(1, false);
    // Height is size times DPI over 72: the default size 9 at 96 gives 12.
    EXPECT_EQ(style.boxes[0].fontPixelHeight, 12);
    vexor::platform::setScreenLogicalDpiY(120);
    // 10 * 120 / 72 is 16.67, and the fraction is dropped.
    EXPECT_EQ(readOneBox("<fontsize>10</fontsize>").fontPixelHeight, 16);
    EXPECT_EQ(readOneBox("<fontsize>2147483647</fontsize>").fontPixelHeight, 2147483647) << "clamped, no overflow";
    vexor::platform::setScreenLogicalDpiY(0);
    EXPECT_EQ(vexor::platform::screenLogicalDpiY(), 120) << "a value below 1 is ignored";
    vexor::platform::setScreenLogicalDpiY(saved);
}

TEST(OsmXml_parser, RoundTripKeepsEveryStoredField)
{
    Styles styles;
    OSMModel style;
    // Angle brackets, an ampersand and quotes have to be escaped on writing and restored on
    // reading.
    style.name = "Entrance <north> & \"gate\"";
    style.enabled = false;
    style.setBoxCount(2, true);
    OSMBox& box = style.boxes[1];
    box.textPrefix = "Line 1\\r\\nZählung";
    box.alignment = 66;
    box.backgroundColor = 0x123456;
    // Zero differs from the 75 a new box starts with, so a stored 0 must not be taken for a
    // missing value.
    box.backgroundOpacity = 0;
    box.fontColor = 0xFF0000;
    box.autoResize = true;
    box.textOutline = true;
    box.textOutlineColor = 0x00FF00;
    box.fontSize = 14;
    box.enabled = false;
    // Coordinates outside 0 to 10000 are kept, not clamped. The corners must form an upright
    // rectangle in this order, because only left, top, right and bottom are stored and the reader
    // rebuilds the four points from them.
    box.corners = {{-20, 10}, {10001, 10}, {10001, 9000}, {-20, 9000}};
    // Setting fontSize directly leaves the old pixel height behind. The reader derives the height
    // from the size, so without this call the comparison below would fail.
    box.computeFontPixelHeight();
    styles.add(style);

    std::string text;
    const Styles back = roundTrip(styles, "", &text);
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.current, -1);
    OSMModel expected = style;
    expected.selectedBox = -1;  // not stored
    EXPECT_EQ(back.items[0], expected);
    EXPECT_EQ(back.items[0].boxes[0].fontFamily, "Tahoma");
    // Searching backwards from position 0 can match only at the start, which makes this a
    // starts-with test.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("\n\t<osm>\n\t\t<name>"), std::string::npos) << "one tab per level:\n" << text;
    // 0x123456 is 18 * 65536 + 52 * 256 + 86 = 1193046.
    EXPECT_NE(text.find("<backgroundcolor>1193046</backgroundcolor>"), std::string::npos) << "colours in decimal";
    EXPECT_NE(text.find("<left>-20</left>"), std::string::npos);
}

TEST(OsmXml_parser, IdFilterWritesMatchingConfigurationsOnly)
{
    Styles styles;
    OSMModel a;
    OSMModel b;
    OSMModel twin;
    // Sharing an id is allowed in the list, and the filter must then write both configurations,
    // not stop at the first match.
    twin.id = a.id;
    styles.add(a);
    styles.add(b);
    styles.add(twin);
    EXPECT_EQ(roundTrip(styles, "").items.size(), 3u);
    EXPECT_EQ(roundTrip(styles, b.id).items.size(), 1u);
    EXPECT_EQ(roundTrip(styles, a.id).items.size(), 2u) << "both configurations sharing the id";
    std::string text;
    EXPECT_TRUE(roundTrip(styles, "no-such-id", &text).items.empty());
    EXPECT_NE(text.find("<osm"), std::string::npos) << "the root is written alone";
    // Cutting the 36-character id by one shows that the filter compares whole ids.
    EXPECT_EQ(roundTrip(styles, a.id.substr(0, 35)).items.size(), 0u) << "a prefix of an id is another id";
}

TEST(OsmXml_parser, WritingIntoADocumentWithARootAppendsBelowIt)
{
    Styles first;
    first.add(OSMModel());
    Styles second;
    second.add(OSMModel());
    PugiXmlDocument document;
    // The second write has to reuse the root made by the first. The reader then finds both
    // configurations under one root, in the order they were written.
    writeOsmXml(first, document, "");
    writeOsmXml(second, document, "");
    Styles back;
    readOsmXml(document, back);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0].id, first.items[0].id);
    EXPECT_EQ(back.items[1].id, second.items[0].id);
}

// The pointer to member lets one test body check any int32_t field of OSMBox, so a new case needs
// only its XML, the field and the value.
struct OsmFieldCase {
    const char* elements;
    int32_t OSMBox::*field;
    int32_t expected;
};

class OsmXmlNumberField_parser : public ::testing::TestWithParam<OsmFieldCase> {};

TEST_P(OsmXmlNumberField_parser, ReadsWithItsDefaultAndChecks)
{
    EXPECT_EQ(readOneBox(GetParam().elements).*GetParam().field, GetParam().expected) << GetParam().elements;
}

// Numbers may have leading blanks, a plus sign and trailing characters, so "80%" reads as 80.
// Values beyond 32 bits give 0 rather than the nearest limit, while opacity is clamped to 0 to
// 100. A missing font size stays 0, but a present -3 is raised to 6. The vertical alignment
// element counts only when textalignment is absent: an unreadable textalignment gives 33, not 129.
INSTANTIATE_TEST_SUITE_P(
    Cases, OsmXmlNumberField_parser,
    ::testing::Values(
        OsmFieldCase{"", &OSMBox::fontSize, 0}, OsmFieldCase{"", &OSMBox::fontPixelHeight, 0},
        OsmFieldCase{"<fontsize>-3</fontsize>", &OSMBox::fontSize, 6},
        OsmFieldCase{"<textalignment>66</textalignment>", &OSMBox::alignment, 66},
        OsmFieldCase{"<verticaltextalignment>129</verticaltextalignment>", &OSMBox::alignment, 129},
        OsmFieldCase{"<textalignment>x</textalignment><verticaltextalignment>129</verticaltextalignment>",
                     &OSMBox::alignment, 33},
        OsmFieldCase{"", &OSMBox::alignment, 33},
        OsmFieldCase{"<backgroundopacity>150</backgroundopacity>", &OSMBox::backgroundOpacity, 100},
        OsmFieldCase{"<backgroundopacity>-5</backgroundopacity>", &OSMBox::backgroundOpacity, 0},
        OsmFieldCase{"<backgroundopacity>80%</backgroundopacity>", &OSMBox::backgroundOpacity, 80},
        OsmFieldCase{"<backgroundopacity> 42</backgroundopacity>", &OSMBox::backgroundOpacity, 42},
        OsmFieldCase{"<backgroundcolor>+65535</backgroundcolor>", &OSMBox::backgroundColor, 65535},
        OsmFieldCase{"<backgroundcolor>2147483648</backgroundcolor>", &OSMBox::backgroundColor, 0},
        OsmFieldCase{"<backgroundcolor>-2147483648</backgroundcolor>", &OSMBox::backgroundColor, -2147483647 - 1},
        OsmFieldCase{"<backgroundcolor>99999999999999999999</backgroundcolor>", &OSMBox::backgroundColor, 0},
        OsmFieldCase{"<fontcolor>- 5</fontcolor>", &OSMBox::fontColor, 0},
        OsmFieldCase{"", &OSMBox::textOutlineColor, 0}));

// Matching is case-sensitive and does not trim blanks, unlike the number fields: " true" is false
// although " 42" is read as 42.
TEST(OsmXml_parser, BooleansReadOnlyTheirExactTrueForms)
{
    for (const char* yes : {"true", "1", "-1", "t", "on"}) {
        EXPECT_TRUE(readOneBox(std::string("<enabled>") + yes + "</enabled>").enabled) << yes;
    }
    for (const char* no : {"TRUE", "yes", "True", "", "2", " true", "false"}) {
        EXPECT_FALSE(readOneBox(std::string("<enabled>") + no + "</enabled>").enabled) << no;
    }
    EXPECT_FALSE(readOneBox("").enabled) << "a missing element";
}

TEST(OsmXml_parser, ReadingRebuildsCornersAndCapsTheBoxes)
{
    const OSMBox box = readOneBox("<left>100</left><right>900</right><top>200</top><bottom>800</bottom>");
    const std::vector<OSMPoint> corners = {{100, 200}, {900, 200}, {900, 800}, {100, 800}};
    EXPECT_EQ(box.corners, corners);
    // The name comes from the box's position, as no element supplies it here.
    EXPECT_EQ(box.name, "Box 1");

    std::string boxes;
    // Seven boxes go in and the first five are kept, so the last one read carries prefix "4".
    for (int i = 0; i < 7; ++i) {
        boxes += "<box><textprefix>" + std::to_string(i) + "</textprefix></box>";
    }
    PugiXmlDocument document;
    ASSERT_TRUE(document.loadString("<osm><osm><boxes>" + boxes + "</boxes></osm><osm/></osm>", pugi::parse_default));
    Styles styles;
    // This item must be gone after reading; otherwise the list would hold three.
    styles.add(OSMModel());
    readOsmXml(document, styles);
    ASSERT_EQ(styles.items.size(), 2u);
    ASSERT_EQ(styles.items[0].boxes.size(), 5u);
    EXPECT_EQ(styles.items[0].boxes[4].textPrefix, "4");
    EXPECT_EQ(styles.items[0].boxes[4].name, "Box 5");
    EXPECT_EQ(styles.items[0].selectedBox, -1);
    EXPECT_TRUE(styles.items[1].boxes.empty()) << "no boxes element";
    // A default-constructed model has a generated id, so an empty one shows that the reader does
    // not keep or invent an id for a configuration stored without one.
    EXPECT_TRUE(styles.items[1].id.empty()) << "no id element";
    EXPECT_FALSE(styles.items[1].enabled);
}

TEST(OsmXml_parser, DocumentsWithoutConfigurationsLeaveTheListEmpty)
{
    for (const char* text : {"", "<other><osm/></other>", "<osm/>", "<osm><style/></osm>"}) {
        PugiXmlDocument document;
        // The load result is not checked on purpose of the empty string, which holds no root
        // element; the reader must clear the list in that case too. A root with another name, or
        // children not called osm, count as no configurations.
        document.loadString(text, pugi::parse_default);
        Styles styles;
        styles.add(OSMModel());
        readOsmXml(document, styles);
        EXPECT_TRUE(styles.items.empty()) << text;
        EXPECT_EQ(styles.current, -1) << text;
    }
}

}  // namespace
