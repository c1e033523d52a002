// The records into which the client reads the plug-in manager's XML replies: the plug-ins with their
// commands, the result of a request for one plug-in, a plug-in's typed settings tree (groups, subgroups,
// settings, their options and related settings) and a pushed batch of notifications; and the operator's
// pending settings changes. Each record registers its fields in a member map by member name; the reader
// (plugin_xml_reader.h) fills any of them from a pugixml node through that map.
//
//   reflect::PluginSettings settings;
//   XmlDeserializer::deserialize(settingsElement, settings);
//   for (const reflect::PluginSettingsGroup& group : settings.groups) ...
//
// A member name ending in one underscore ("id_", "default_", "delete_") is matched in XML without it. The
// base's id, href and type are never registered: plug-in records do not carry them, and a record whose own
// member is named "id" or "type" keeps it in a field of its own that hides the base's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/views/plugins/plugin_notification.h"
#include "common/marshalling/data_dict/data_dict_resources.h"

namespace reflect {

using vms_common::data_dict::reflect::MemberMap;

// One page or operation a plug-in offers.
class Command : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    std::string type;  // "settings", "calendar", "actions", "signals" ...
    std::string get;  // request path of the read operation
    std::string update;
    std::string add;
    std::string delete_;  // XML name "delete"
};

class Plugin : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    std::string name;
    std::string settingspath;
    std::vector<Command> commandlist;
};

// The plug-ins the plug-in manager offers: the reply document's root element "pluginlist".
class PluginList : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    std::vector<Plugin> pluginlist;
};

class PluginResult : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    Plugin plugin;
};

// One choice of a setting.
class PluginSettingOption : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    int id_ = 0;  // XML name "id"
    std::string value;  // what choosing the option gives the setting
    std::string description;  // shown
};

class ConditionalOption : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    std::string value;  // a value of the owning setting
    std::vector<PluginSettingOption> optionlist;
};

class RelatedSetting : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    std::string name;
    std::vector<ConditionalOption> conditions;
};

class PluginSetting : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    int id_ = 0;  // XML name "id"
    std::string name;  // the key under which a change is sent
    // "string", "integer", "password", "boolean", "info", "status", "notification", "list", "button",
    // "sensitbay"; hides the base's resource type.
    std::string type;
    std::string value;
    std::string default_;  // XML name "default"
    std::string help;
    std::string title;
    int min = 0;
    int max = 0;
    bool show = false;
    bool enable = false;
    bool wildcard = false;
    std::vector<PluginSettingOption> optionlist;
    RelatedSetting relatedsetting;  // empty when absent
};

class PluginSettingsSubgroup : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    int id = 0;  // hides the base's text id
    std::string name;
    std::vector<PluginSetting> settings;
};

class PluginSettingsGroup : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    int id = 0;  // the key of this group's changes; hides the base's text id
    std::string name;
    std::vector<PluginSettingsSubgroup> subgroups;
};

// The root of a plug-in's settings tree.
class PluginSettings : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    std::string name;
    std::vector<PluginSettingsGroup> groups;
};

// One pushed batch of notifications.
class NotificationsResult : public vms_common::data_dict::resources::Object {
public:
    void members(MemberMap& map) override;

    std::vector<Notification> notifications;
};

// The operator's pending changes: group id (ascending) -> setting name (byte order) -> new value. UI thread
// only.
class PluginSettingsUpdate {
public:
    // Creates the group's map when missing; inserts the name or replaces its value.
    void set(int groupId, const std::string& name, const std::string& value);

    std::map<int, std::map<std::string, std::string>> groups;
};

}  // namespace reflect
