#include "client/views/plugins/plugin_xml_reader.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/system/logger/logger.h"

namespace {

using vms_common::data_dict::reflect::IArrayMember;
using vms_common::data_dict::reflect::IObjectMember;
using vms_common::data_dict::reflect::ITypeMember;
using vms_common::data_dict::reflect::MemberMap;

// What one read refused, so that each kind is logged once.
struct PluginReadRefusals {
    bool listCut = false;
    bool numberOutOfRange = false;
};

enum class PluginNumberText { Value, NoDigits, OutOfRange };

// Leading white space, an optional sign, then decimal digits up to the first other character.
PluginNumberText readPluginNumber(const char* text, int& value)
{
    const char* at = text;
    while (*at != '\0' && std::isspace(static_cast<unsigned char>(*at)) != 0) {
        ++at;
    }
    bool negative = false;
    if (*at == '+' || *at == '-') {
        negative = *at == '-';
        ++at;
    }
    if (std::isdigit(static_cast<unsigned char>(*at)) == 0) {
        return PluginNumberText::NoDigits;
    }
    // Accumulated as a magnitude with room for the one more negative value.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t magnitude = 0;
    bool tooLarge = false;
    for (; std::isdigit(static_cast<unsigned char>(*at)) != 0; ++at) {
        if (!tooLarge) {
            magnitude = magnitude * 10 + static_cast<uint64_t>(*at - '0');
            tooLarge = magnitude > limit;
        }
    }
    if (tooLarge) {
        return PluginNumberText::OutOfRange;
    }
    value = negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
    return PluginNumberText::Value;
}

std::string pluginXmlName(const std::string& memberName)
{
    if (!memberName.empty() && memberName.back() == '_') {
        return memberName.substr(0, memberName.size() - 1);
    }
    return memberName;
}

// The attribute of that name when the node has one (even empty), else the first text or CDATA of the first
// child element of that name, else empty.
const char* pluginMemberText(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (attribute) {
        return attribute.value();
    }
    return node.child(name).text().get();
}

void readPluginTypeMember(const pugi::xml_node& node, const std::string& memberName, const char* xmlName,
                          ITypeMember& member, PluginReadRefusals& refusals)
{
    const char* text = pluginMemberText(node, xmlName);
    if (!member.isInt()) {
        member.fromString(text);
        return;
    }
    int value = 0;
    switch (readPluginNumber(text, value)) {
    case PluginNumberText::Value:
        member.fromString(std::to_string(value));
        return;
    case PluginNumberText::NoDigits:
        member.fromString("0");
        return;
    case PluginNumberText::OutOfRange:
        if (!refusals.numberOutOfRange) {
            refusals.numberOutOfRange = true;
            vms_common::logger::Logger::instance().warningf(
                "XmlDeserializer: the number of '%s' does not fit 32 bits; the member keeps its value",
                memberName.c_str());
        }
        return;
    }
}

void readPluginMembers(const pugi::xml_node& node, MemberMap& map, PluginReadRefusals& refusals);

void readPluginList(const pugi::xml_node& node, const std::string& memberName, const char* xmlName, IArrayMember& array,
                    PluginReadRefusals& refusals)
{
    const pugi::xml_node list = node.child(xmlName);
    size_t count = 0;
    for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) {
        if (count == XmlDeserializer::kMaxListEntries) {
            if (!refusals.listCut) {
                refusals.listCut = true;
                vms_common::logger::Logger::instance().warningf(
                    "XmlDeserializer: the list '%s' stops at %zu entries; the rest is not read", memberName.c_str(),
                    XmlDeserializer::kMaxListEntries);
            }
            return;
        }
        MemberMap& element = array.element(array.size());
        readPluginMembers(item, element, refusals);
        ++count;
    }
}

// Recurses only along the record's member tree, never along the document's own nesting.
void readPluginMembers(const pugi::xml_node& node, MemberMap& map, PluginReadRefusals& refusals)
{
    for (const auto& [memberName, member] : map) {
        const std::string xmlName = pluginXmlName(memberName);
        if (ITypeMember* typed = member->asType()) {
            readPluginTypeMember(node, memberName, xmlName.c_str(), *typed, refusals);
        } else if (IObjectMember* nested = member->asObject()) {
            readPluginMembers(node.child(xmlName.c_str()), nested->members(), refusals);
        } else if (IArrayMember* array = member->asArray()) {
            readPluginList(node, memberName, xmlName.c_str(), *array, refusals);
        }
    }
}

// Moves every child element named item of parent, in order, into a new last child named wrapper, and
// returns the wrapper.
pugi::xml_node wrapPluginChildren(pugi::xml_node parent, const char* item, const char* wrapper)
{
    pugi::xml_node list = parent.append_child(wrapper);
    for (pugi::xml_node child = parent.child(item); child; child = parent.child(item)) {
        list.append_move(child);
    }
    return list;
}

}  // namespace

void XmlDeserializer::deserialize(const pugi::xml_node& node, vms_common::data_dict::resources::Object& record)
{
    MemberMap map;
    record.members(map);
    PluginReadRefusals refusals;
    readPluginMembers(node, map, refusals);
}

bool parsePluginReply(const std::string& body, pugi::xml_document& document)
{
    const pugi::xml_parse_result result = document.load_buffer(body.data(), body.size(), pugi::parse_default);
    if (!result) {
        document.reset();
        return false;
    }
    return true;
}

reflect::PluginSettings readPluginSettingsReply(pugi::xml_document& document)
{
    reflect::PluginSettings settings;
    pugi::xml_node root = document.child("settings");
    if (!root) {
        return settings;
    }
    pugi::xml_node groups = wrapPluginChildren(root, "group", "groups");
    for (pugi::xml_node group : groups.children()) {
        pugi::xml_node subgroups = wrapPluginChildren(group, "subgroup", "subgroups");
        for (pugi::xml_node subgroup : subgroups.children()) {
            pugi::xml_node list = wrapPluginChildren(subgroup, "setting", "settings");
            for (pugi::xml_node setting : list.children()) {
                pugi::xml_node related = setting.child("relatedsetting");
                if (related) {
                    wrapPluginChildren(related, "condition", "conditions");
                }
            }
        }
    }
    XmlDeserializer::deserialize(root, settings);
    return settings;
}
