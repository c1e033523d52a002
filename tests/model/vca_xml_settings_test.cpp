// The analytics settings documents (the rule-set analytics' form and the object-counting form): written
// byte for byte as the hand-typed documents of tests/data/analytics/, read back, and the reading rules of
// bad and missing values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "tests/model/vca_golden_models.h"

namespace vca_xml_settings_test {

using namespace vms_common::kova_core;
using namespace vexor::test::vca;

void expectSameVcaSettings(const PelmarVcaSettings& a, const PelmarVcaSettings& b)
{
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.framerateFactor, b.framerateFactor);
    EXPECT_EQ(a.edgeVcaEnabled, b.edgeVcaEnabled);
    EXPECT_EQ(a.showDetectedObjects, b.showDetectedObjects);
    EXPECT_EQ(a.showAlarms, b.showAlarms);
    EXPECT_EQ(a.activeRuleSet, b.activeRuleSet);
}

void expectSameDorskSettings(const DorskSettings& a, const DorskSettings& b)
{
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.showDetectedObjects, b.showDetectedObjects);
    EXPECT_EQ(a.showAlarms, b.showAlarms);
    EXPECT_EQ(a.activeRuleSet, b.activeRuleSet);
    EXPECT_EQ(a.framerateFactor, b.framerateFactor);
    EXPECT_EQ(a.algorithm, b.algorithm);
    EXPECT_FLOAT_EQ(a.threshold, b.threshold);
    EXPECT_EQ(a.cfgFile, b.cfgFile);
    EXPECT_EQ(a.weightsFile, b.weightsFile);
    EXPECT_EQ(a.debug, b.debug);
}

std::string vcaSettingsDocument(const std::string& children)
{
    return "<?xml version=\"1.0\"?><settings>" + children + "</settings>";
}

TEST(VcaSettingsXml_parser_numbers, GoldenDocumentsBothWays)
{
    const VcaXmlConverter converter;
    EXPECT_EQ(converter.writeVcaSettings(goldenVcaSettings()), golden("vca_settings.xml"));
    PelmarVcaSettings vca;
    converter.parseVcaSettings(golden("vca_settings.xml"), vca);
    expectSameVcaSettings(vca, goldenVcaSettings());

    EXPECT_EQ(converter.writeDorskSettings(goldenDorskSettings()), golden("dorsk_settings.xml"));
    DorskSettings dorsk;
    converter.parseDorskSettings(golden("dorsk_settings.xml"), dorsk);
    expectSameDorskSettings(dorsk, goldenDorskSettings());
}

TEST(VcaSettingsXml_parser_numbers, ReadingResetsFirstAndTakesDefaults)
{
    const VcaXmlConverter converter;
    struct Case {
        std::string text;
        bool enabled;
        int32_t framerateFactor;
        bool edge;
        std::string active;
    };
    const std::vector<Case> cases = {
        {"", false, 1, false, ""},
        {"<other><enabled>true</enabled></other>", false, 1, false, ""},
        {vcaSettingsDocument("<framerateFactor>abc</framerateFactor>"), false, 1, false, ""},
        {vcaSettingsDocument("<framerateFactor> 12abc</framerateFactor>"), false, 12, false, ""},
        {vcaSettingsDocument("<framerateFactor>0x10</framerateFactor>"), false, 16, false, ""},
        {vcaSettingsDocument("<framerateFactor>99999999999</framerateFactor>"), false, 1, false, ""},
        {vcaSettingsDocument("<enabled>on</enabled><edgevcaenabled>t</edgevcaenabled>"), true, 1, true, ""},
        {vcaSettingsDocument("<enabled>-1</enabled><edgevcaenabled>yes</edgevcaenabled>"), true, 1, false, ""},
        // The shared bool words count in any case after trimming.
        {vcaSettingsDocument("<enabled> TRUE </enabled><edgevcaenabled>1</edgevcaenabled>"), true, 1, true, ""},
        {vcaSettingsDocument("<enabled>0</enabled><edgevcaenabled>false</edgevcaenabled>"), false, 1, false, ""},
        // Cut short: what parsed before the cut is read.
        {"<settings><enabled>true</enabled><activeruleset>a.xml</activeruleset><showal", true, 1, false, "a.xml"},
        // The text of a CDATA section, the first text child.
        {vcaSettingsDocument("<activeruleset><![CDATA[b&c.xml]]></activeruleset>"), false, 1, false, "b&c.xml"},
    };
    for (const Case& c : cases) {
        PelmarVcaSettings settings;
        settings.enabled = true;
        settings.edgeVcaEnabled = true;
        settings.showAlarms = true;
        settings.framerateFactor = 7;
        settings.activeRuleSet = "old.xml";
        converter.parseVcaSettings(c.text, settings);
        EXPECT_EQ(settings.enabled, c.enabled) << c.text;
        EXPECT_EQ(settings.framerateFactor, c.framerateFactor) << c.text;
        EXPECT_EQ(settings.edgeVcaEnabled, c.edge) << c.text;
        EXPECT_FALSE(settings.showAlarms) << c.text;
        EXPECT_EQ(settings.activeRuleSet, c.active) << c.text;
    }
}

TEST(VcaSettingsXml_parser_numbers, CountingFormDefaultsDifferFromTheVcaForm)
{
    const VcaXmlConverter converter;
    DorskSettings dorsk;
    converter.parseDorskSettings(vcaSettingsDocument("<framerate_factor>abc</framerate_factor>"), dorsk);
    EXPECT_EQ(dorsk.framerateFactor, 0);
    EXPECT_EQ(dorsk.algorithm, "");  // a missing element is empty, not the reset value
    EXPECT_FLOAT_EQ(dorsk.threshold, 0);

    // A document of the rule-set analytics read as the counting form loses what that form does not hold.
    converter.parseDorskSettings(golden("vca_settings.xml"), dorsk);
    EXPECT_TRUE(dorsk.enabled);
    EXPECT_EQ(dorsk.framerateFactor, 0);
    EXPECT_TRUE(dorsk.showDetectedObjects);
    EXPECT_EQ(dorsk.activeRuleSet, "0f8e2c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b.xml");

    // A counting document without a "settings" root keeps the reset values.
    DorskSettings reset;
    reset.algorithm = "custom";
    converter.parseDorskSettings("<rules/>", reset);
    EXPECT_EQ(reset.algorithm, "yolo");
    EXPECT_EQ(reset.framerateFactor, 1);
}

TEST(VcaSettingsXml_parser_numbers, ThresholdIsAFractionWithTwoSignificantDigits)
{
    const VcaXmlConverter converter;
    struct Case {
        float percent;
        std::string text;
    };
    const std::vector<Case> cases = {
        {20, "0.2"}, {45, "0.45"}, {100, "1"}, {5, "0.05"}, {33, "0.33"}, {33.3f, "0.33"}, {0.2f, "0.002"}, {0, "0"},
    };
    for (const Case& c : cases) {
        DorskSettings settings;
        settings.threshold = c.percent;
        const std::string text = converter.writeDorskSettings(settings);
        EXPECT_NE(text.find("\t<threshold>" + c.text + "</threshold>\n"), std::string::npos) << c.percent << text;
    }
    DorskSettings read;
    converter.parseDorskSettings(vcaSettingsDocument("<threshold>0.333</threshold>"), read);
    EXPECT_FLOAT_EQ(read.threshold, 33.3f);
    converter.parseDorskSettings(vcaSettingsDocument("<threshold>1,5</threshold>"), read);
    EXPECT_FLOAT_EQ(read.threshold, 100.0f);  // the decimal point is "." only
}

TEST(VcaSettingsXml_parser, MarkupInTextsIsEscapedAndRestored)
{
    const VcaXmlConverter converter;
    PelmarVcaSettings settings;
    settings.activeRuleSet = "a&b<c>\"d\".xml";
    const std::string text = converter.writeVcaSettings(settings);
    EXPECT_NE(text.find("<activeruleset>a&amp;b&lt;c&gt;\"d\".xml</activeruleset>"), std::string::npos) << text;
    PelmarVcaSettings back;
    converter.parseVcaSettings(text, back);
    EXPECT_EQ(back.activeRuleSet, settings.activeRuleSet);

    DorskSettings dorsk;
    dorsk.algorithm = "</algorithm><debug>9</debug>";
    DorskSettings dorskBack;
    converter.parseDorskSettings(converter.writeDorskSettings(dorsk), dorskBack);
    EXPECT_EQ(dorskBack.algorithm, dorsk.algorithm);
    EXPECT_EQ(dorskBack.debug, 0);
}

}  // namespace vca_xml_settings_test
