// Reads the plug-in manager's XML replies into the plug-in records (plugin_records.h): any record from a
// pugixml node by the names of its members, and the two replies the macro editors ask for, the plug-in
// list and a plug-in's settings.
//
//   pugi::xml_document reply;
//   if (parsePluginReply(body, reply)) {
//       reflect::PluginList list;
//       XmlDeserializer::deserialize(reply, list);      // root element "pluginlist"
//   }
//
// The replies come from a peer. They are parsed with pugixml's default options, which decode only the
// predefined entities and character references and never expand an entity a document declares; the reader
// descends only as deep as the record's own member tree, whatever the document's depth; a list stops at
// kMaxListEntries entries; a number that does not fit its member leaves the member as it was. Each kind of
// refusal is logged once per record read. Calls on different records may run on any threads at once.
#pragma once

#include <cstddef>
#include <string>

#include <pugixml.hpp>

#include "client/views/plugins/plugin_records.h"

class XmlDeserializer {
public:
    static constexpr size_t kMaxListEntries = 10000;

    // Fills the record's registered members from the node (a document or an element) and leaves the base's
    // fields alone. Expects a fresh record: list members are appended to. Raises nothing for any content.
    static void deserialize(const pugi::xml_node& node, vms_common::data_dict::resources::Object& record);
};

// Parses a reply body; false (and an empty document) when it is not XML.
bool parsePluginReply(const std::string& body, pugi::xml_document& document);

// The settings reply: the first "settings" element of the document, its repeated "group", "subgroup",
// "setting" and "condition" children moved in document order into the wrapper elements "groups",
// "subgroups", "settings" and "conditions" the records name, then read. A document without "settings"
// gives an empty record. Rewrites the document.
reflect::PluginSettings readPluginSettingsReply(pugi::xml_document& document);
