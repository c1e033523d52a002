#include "client/views/osd/osd_style_xml.h"

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"

#include <algorithm>

using vms_common::kova_core_client::osd::Indicator;
using vms_common::kova_core_client::osd::Style;

namespace ryx::osd {

namespace {

constexpr char kOsdRoot[] = "osdstyles";
constexpr char kOsdStyle[] = "osdstyle";
constexpr char kOsdIndicators[] = "indicators";
constexpr int32_t kOsdDefaultBorderWidth = 3;

std::string osdChildText(const pugi::xml_node& node, const char* name)
{
    return node.child(name).text().get();
}

int32_t osdChildInt(const pugi::xml_node& node, const char* name)
{
    return kova::strToIntDef(osdChildText(node, name), 0);
}

const char* osdBoolText(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

StyleXml::StyleXml()
    : indicatorNames_{{Indicator::IconRecord, "iconrecord"},
                      {Indicator::IconAudio, "iconaudio"},
                      {Indicator::IconPtz, "iconptz"},
                      {Indicator::IconVca, "iconvca"},
                      {Indicator::TextDeviceName, "textdevicename"},
                      {Indicator::TextLiveVideoDateTime, "textlivevideodatetime"},
                      {Indicator::TextPlaybackDateTime, "textplaybackdatetime"},
                      {Indicator::TextFrameRate, "textframerate"},
                      {Indicator::TextResolution, "textresolution"},
                      {Indicator::TextMotionValue, "textmotionvalue"},
                      {Indicator::TextLatencyValue, "textlatencyvalue"},
                      {Indicator::TextAdditionalInfo, "textadditionalinfo"},
                      {Indicator::Border, "border"},
                      {Indicator::BorderLatencyWarning, "borderlatencywarning"}}
{
}

void StyleXml::write(const StyleList& styles, PugiXmlDocument& document) const
{
    const pugi::xml_node root = document.root(kOsdRoot);
    for (const Style& style : styles.items) {
        const pugi::xml_node node = PugiXmlDocument::addElement(root, kOsdStyle);
        PugiXmlDocument::addString(node, "name", style.name, false);
        PugiXmlDocument::addChild(node, "id", style.id, false);
        PugiXmlDocument::addString(node, "enabled", osdBoolText(style.enabled), false);
        PugiXmlDocument::addChild(node, "backgroundcolor", style.backgroundColor, false);
        PugiXmlDocument::addChild(node, "backgroundopacity", style.backgroundOpacity, false);
        PugiXmlDocument::addChild(node, "bordercolor", style.borderColor, false);
        PugiXmlDocument::addChild(node, "borderwidth", style.borderWidth, false);
        PugiXmlDocument::addChild(node, "fontcolor", style.fontColor, false);
        PugiXmlDocument::addChild(node, "fontsize", style.fontSize, false);
        PugiXmlDocument::addChild(node, "position", style.position, false);
        const pugi::xml_node indicators = PugiXmlDocument::addElement(node, kOsdIndicators);
        for (const auto& [key, on] : style.indicators) {
            const auto name = indicatorNames_.find(key);
            // A key without an element name has no place in the document.
            if (name != indicatorNames_.end()) {
                PugiXmlDocument::addString(indicators, name->second, osdBoolText(on), false);
            }
        }
    }
}

void StyleXml::read(const PugiXmlDocument& document, StyleList& styles) const
{
    styles.items.clear();
    styles.current = -1;
    const pugi::xml_node first = document.child(kOsdRoot).child(kOsdStyle);
    for (pugi::xml_node node = first; node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        Style style;
        style.name = osdChildText(node, "name");
        style.id = osdChildInt(node, "id");
        style.enabled = kova::strToBool(osdChildText(node, "enabled"));
        style.backgroundColor = osdChildInt(node, "backgroundcolor");
        style.backgroundOpacity = std::clamp(osdChildInt(node, "backgroundopacity"), 0, 100);
        style.borderColor = osdChildInt(node, "bordercolor");
        const unsigned borderWidth = kova::strToUIntDef(osdChildText(node, "borderwidth"), kOsdDefaultBorderWidth);
        style.borderWidth = std::clamp(static_cast<int32_t>(borderWidth), 0, 10);
        style.fontColor = osdChildInt(node, "fontcolor");
        const int32_t fontSize = osdChildInt(node, "fontsize");
        style.fontSize = fontSize < 0 ? 6 : std::min(fontSize, 36);
        style.position = osdChildInt(node, "position");
        const pugi::xml_node indicators = node.child(kOsdIndicators);
        for (const auto& [key, name] : indicatorNames_) {
            style.indicators[key] = kova::strToBool(osdChildText(indicators, name.c_str()));
        }
        styles.items.push_back(std::move(style));
    }
}

}  // namespace ryx::osd
