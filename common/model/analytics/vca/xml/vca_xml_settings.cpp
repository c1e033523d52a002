// The settings documents: the rule-set analytics' form and the object-counting form, both with the root
// "settings".
#include "common/model/analytics/vca/xml/vca_xml_converter.h"

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/model/analytics/vca/xml/details/vca_xml_text.h"

namespace vms_common::kova_core {

using details::vcaXmlChildText;

namespace {

void vcaSettingsAddBool(pugi::xml_node root, const char* name, bool value)
{
    PugiXmlDocument::addString(root, name, value ? "true" : "false", false);
}

void vcaSettingsAddInt(pugi::xml_node root, const char* name, int32_t value)
{
    PugiXmlDocument::addString(root, name, kova::intToStr(value), false);
}

}  // namespace

std::string VcaXmlConverter::attributeText(int32_t value)
{
    return kova::intToStr(value);
}

void VcaXmlConverter::parseVcaSettings(const std::string& text, PelmarVcaSettings& settings) const
{
    settings.reset();
    PugiXmlDocument document;
    document.loadString(text, pugi::parse_default);
    const pugi::xml_node root = document.child("settings");
    if (!root) {
        return;
    }
    settings.enabled = kova::strToBool(vcaXmlChildText(root, "enabled"));
    settings.framerateFactor = kova::strToIntDef(vcaXmlChildText(root, "framerateFactor"), 1);
    settings.edgeVcaEnabled = kova::strToBool(vcaXmlChildText(root, "edgevcaenabled"));
    settings.showDetectedObjects = kova::strToBool(vcaXmlChildText(root, "showdetectedobjects"));
    settings.showAlarms = kova::strToBool(vcaXmlChildText(root, "showalarms"));
    settings.activeRuleSet = vcaXmlChildText(root, "activeruleset");
}

std::string VcaXmlConverter::writeVcaSettings(const PelmarVcaSettings& settings) const
{
    PugiXmlDocument document("settings");
    const pugi::xml_node root = document.currentRoot();
    vcaSettingsAddBool(root, "enabled", settings.enabled);
    vcaSettingsAddInt(root, "framerateFactor", settings.framerateFactor);
    vcaSettingsAddBool(root, "edgevcaenabled", settings.edgeVcaEnabled);
    vcaSettingsAddBool(root, "showdetectedobjects", settings.showDetectedObjects);
    vcaSettingsAddBool(root, "showalarms", settings.showAlarms);
    PugiXmlDocument::addString(root, "activeruleset", settings.activeRuleSet, false);
    return document.toString();
}

void VcaXmlConverter::parseDorskSettings(const std::string& text, DorskSettings& settings) const
{
    settings.reset();
    PugiXmlDocument document;
    document.loadString(text, pugi::parse_default);
    const pugi::xml_node root = document.child("settings");
    if (!root) {
        return;
    }
    settings.enabled = kova::strToBool(vcaXmlChildText(root, "enabled"));
    settings.showDetectedObjects = kova::strToBool(vcaXmlChildText(root, "showdetectedobjects"));
    settings.showAlarms = kova::strToBool(vcaXmlChildText(root, "showalarms"));
    settings.activeRuleSet = vcaXmlChildText(root, "activeruleset");
    settings.framerateFactor = kova::strToIntDef(vcaXmlChildText(root, "framerate_factor"), 0);
    settings.algorithm = vcaXmlChildText(root, "algorithm");
    // The document holds a fraction, the model percent.
    settings.threshold = kova::strToFloat(vcaXmlChildText(root, "threshold")) * 100.0f;
    settings.cfgFile = vcaXmlChildText(root, "cfgfile");
    settings.weightsFile = vcaXmlChildText(root, "weightsfile");
    settings.debug = kova::strToIntDef(vcaXmlChildText(root, "debug"), 0);
}

std::string VcaXmlConverter::writeDorskSettings(const DorskSettings& settings) const
{
    PugiXmlDocument document("settings");
    const pugi::xml_node root = document.currentRoot();
    vcaSettingsAddBool(root, "enabled", settings.enabled);
    vcaSettingsAddBool(root, "showdetectedobjects", settings.showDetectedObjects);
    vcaSettingsAddBool(root, "showalarms", settings.showAlarms);
    PugiXmlDocument::addString(root, "activeruleset", settings.activeRuleSet, false);
    vcaSettingsAddInt(root, "framerate_factor", settings.framerateFactor);
    PugiXmlDocument::addString(root, "algorithm", settings.algorithm, false);
    const float fraction = settings.threshold / 100.0f;
    PugiXmlDocument::addString(root, "threshold", details::vcaXmlTwoDigits(static_cast<double>(fraction)), false);
    PugiXmlDocument::addString(root, "cfgfile", settings.cfgFile, false);
    PugiXmlDocument::addString(root, "weightsfile", settings.weightsFile, false);
    vcaSettingsAddInt(root, "debug", settings.debug);
    return document.toString();
}

}  // namespace vms_common::kova_core
