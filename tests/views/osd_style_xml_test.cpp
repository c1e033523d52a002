// The OSD styles document: the written form against a golden file, the bounds applied when reading, and
// round trips.
#include "client/views/osd/osd_style_xml.h"
#include "common/base/xml/xml_document.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <string>

using vms_common::kova_core_client::osd::Style;

namespace {

Style nightStyle()
{
    Style style;
    style.id = 7;
    style.name = "Night & <day>";
    style.enabled = false;
    style.position = 1;
    style.backgroundColor = 255;
    style.backgroundOpacity = 80;
    style.borderColor = 0xFF0000;
    style.borderWidth = 5;
    style.fontColor = 0;
    style.fontSize = 40;
    for (auto& [key, on] : style.indicators) {
        on = key == 13;
    }
    return style;
}

ryx::osd::StyleList readText(const std::string& text)
{
    PugiXmlDocument document;
    document.loadString(text);
    ryx::osd::StyleList styles;
    styles.add(Style());  // read replaces whatever the list held
    ryx::osd::StyleXml().read(document, styles);
    return styles;
}

// One "osdstyle" with the given children inside the root.
std::string oneStyle(const std::string& children)
{
    return "<osdstyles><osdstyle>" + children + "</osdstyle></osdstyles>";
}

}  // namespace

TEST(OsdStyle, ANewStyleHasTheDefaults)
{
    const Style style;
    EXPECT_EQ(style.id, 0);
    EXPECT_TRUE(style.name.empty());
    EXPECT_TRUE(style.enabled);
    EXPECT_EQ(style.position, 2);
    EXPECT_EQ(style.backgroundOpacity, 50);
    EXPECT_EQ(style.borderWidth, 3);
    EXPECT_EQ(style.fontColor, 0xBBBBBB);
    EXPECT_EQ(style.fontSize, 9);
    ASSERT_EQ(style.indicators.size(), 14u);
    for (const auto& [key, on] : style.indicators) {
        const bool expected =
            key == 1 || key == 2 || key == 3 || key == 4 || key == 5 || key == 7 || key == 10 || key == 12;
        EXPECT_EQ(on, expected) << key;
    }
}

TEST(StyleXml_parser_numbers, WrittenDocumentMatchesTheGoldenFile)
{
    ryx::osd::StyleList styles;
    Style standard;
    standard.id = 1;
    standard.name = "Default";
    styles.add(standard);
    styles.add(nightStyle());
    PugiXmlDocument document;
    ryx::osd::StyleXml().write(styles, document);
    EXPECT_EQ(document.toString(), vexor::test::readFile(vexor::test::dataDir() + "/views/osdstyles_written.xml"));
}

TEST(StyleXml_parser_numbers, AnEmptyListWritesABareRootAndReadsBackEmpty)
{
    PugiXmlDocument document;
    ryx::osd::StyleXml().write(ryx::osd::StyleList(), document);
    const std::string text = document.toString();
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osdstyles />\n");
    const ryx::osd::StyleList styles = readText(text);
    EXPECT_TRUE(styles.items.empty());
    EXPECT_EQ(styles.current, -1);
}

TEST(StyleXml_parser_numbers, ReadingBoundsTheNumbers)
{
    struct Case {
        const char* children;
        int fontSize;
        int opacity;
        int borderWidth;
    };
    const Case cases[] = {
        {"<fontsize>40</fontsize>", 36, 0, 3},
        {"<fontsize>-4</fontsize>", 6, 0, 3},
        {"<fontsize>3</fontsize>", 3, 0, 3},
        {"<fontsize>NaN</fontsize><backgroundopacity>1e3</backgroundopacity>", 0, 1, 3},
        {"<backgroundopacity>150</backgroundopacity>", 0, 100, 3},
        {"<backgroundopacity>-5</backgroundopacity>", 0, 0, 3},
        {"<borderwidth>12</borderwidth>", 0, 0, 10},
        {"<borderwidth>-2</borderwidth>", 0, 0, 0},
        {"<borderwidth>abc</borderwidth>", 0, 0, 3},
        {"<borderwidth>99999999999</borderwidth>", 0, 0, 3},
        {"<borderwidth>7</borderwidth>", 0, 0, 7},
    };
    for (const Case& c : cases) {
        const ryx::osd::StyleList styles = readText(oneStyle(c.children));
        ASSERT_EQ(styles.items.size(), 1u) << c.children;
        EXPECT_EQ(styles.items[0].fontSize, c.fontSize) << c.children;
        EXPECT_EQ(styles.items[0].backgroundOpacity, c.opacity) << c.children;
        EXPECT_EQ(styles.items[0].borderWidth, c.borderWidth) << c.children;
    }
}

TEST(StyleXml_parser_numbers, MissingElementsReadAsZeroFalseAndEmpty)
{
    const ryx::osd::StyleList styles = readText(oneStyle(""));
    ASSERT_EQ(styles.items.size(), 1u);
    const Style& style = styles.items[0];
    EXPECT_EQ(style.id, 0);
    EXPECT_TRUE(style.name.empty());
    EXPECT_FALSE(style.enabled);
    EXPECT_EQ(style.position, 0);
    EXPECT_EQ(style.fontColor, 0);
    EXPECT_EQ(style.fontSize, 0);
    EXPECT_EQ(style.borderWidth, 3);
    ASSERT_EQ(style.indicators.size(), 14u);
    for (const auto& [key, on] : style.indicators) {
        EXPECT_FALSE(on) << key;
    }
}

TEST(StyleXml_parser, EnabledAndIndicatorTextsFollowTheBoolRule)
{
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {{"true", true}, {"on", true},     {"t", true},    {"1", true},  {"-1", true},
                          {"TRUE", true}, {" true ", true}, {"yes", false}, {"0", false}, {"", false}};
    for (const Case& c : cases) {
        const std::string children = std::string("<enabled>") + c.text + "</enabled><indicators><iconptz>" + c.text +
                                     "</iconptz><unknown>true</unknown></indicators>";
        const ryx::osd::StyleList styles = readText(oneStyle(children));
        ASSERT_EQ(styles.items.size(), 1u) << c.text;
        EXPECT_EQ(styles.items[0].enabled, c.value) << c.text;
        EXPECT_EQ(styles.items[0].indicators.at(3), c.value) << c.text;
        EXPECT_FALSE(styles.items[0].indicators.at(1)) << c.text;
        EXPECT_EQ(styles.items[0].indicators.size(), 14u) << c.text;
    }
}

TEST(StyleXml_parser, SiblingsAfterTheFirstStyleAreReadWhateverTheirName)
{
    const ryx::osd::StyleList styles =
        readText("<osdstyles><other><name>before</name></other><osdstyle><name>first</name></osdstyle><!-- note -->"
                 "<something><name>second</name><id>5</id></something>text<osdstyle><name>third</name></osdstyle>"
                 "</osdstyles>");
    ASSERT_EQ(styles.items.size(), 3u);
    EXPECT_EQ(styles.items[0].name, "first");
    EXPECT_EQ(styles.items[1].name, "second");
    EXPECT_EQ(styles.items[1].id, 5);
    EXPECT_EQ(styles.items[2].name, "third");
    EXPECT_EQ(styles.current, -1);
}

TEST(StyleXml_parser, DocumentsWithoutTheRootOrAStyleGiveAnEmptyList)
{
    for (const char* text : {"", "<osdstyle><name>x</name></osdstyle>", "<styles><osdstyle/></styles>",
                             "<osdstyles><style/></osdstyles>"}) {
        const ryx::osd::StyleList styles = readText(text);
        EXPECT_TRUE(styles.items.empty()) << text;
        EXPECT_EQ(styles.current, -1) << text;
    }
}

TEST(StyleXml_parser_numbers, StylesWithinTheBoundsRoundTrip)
{
    ryx::osd::StyleList styles;
    styles.add(Style());
    Style night = nightStyle();
    night.fontSize = 36;
    night.id = -3;
    night.backgroundColor = -1;
    styles.add(night);
    Style plain;
    plain.name = "Grüße";
    plain.borderWidth = 0;
    plain.backgroundOpacity = 100;
    plain.fontSize = 6;
    styles.add(plain);

    PugiXmlDocument written;
    ryx::osd::StyleXml().write(styles, written);
    const ryx::osd::StyleList back = readText(written.toString());
    EXPECT_EQ(back.items, styles.items);
}
