#include "client/views/plugins/plugin_records.h"

namespace reflect {

namespace {

using vms_common::data_dict::reflect::ArrayMember;
using vms_common::data_dict::reflect::ObjectMember;
using vms_common::data_dict::reflect::TypeMember;

void pluginText(MemberMap& map, const char* name, std::string* field)
{
    map.emplace<TypeMember<std::string>>(name, field, 0u);
}

void pluginNumber(MemberMap& map, const char* name, int* field)
{
    map.emplace<TypeMember<int>>(name, field, 0u);
}

void pluginFlag(MemberMap& map, const char* name, bool* field)
{
    map.emplace<TypeMember<bool>>(name, field, 0u);
}

template <typename T>
void pluginList(MemberMap& map, const char* name, std::vector<T>* field)
{
    map.emplace<ArrayMember<T>>(name, field);
}

}  // namespace

void Command::members(MemberMap& map)
{
    map.clear();
    pluginText(map, "type", &type);
    pluginText(map, "get", &get);
    pluginText(map, "update", &update);
    pluginText(map, "add", &add);
    pluginText(map, "delete_", &delete_);
}

void Plugin::members(MemberMap& map)
{
    map.clear();
    pluginText(map, "name", &name);
    pluginText(map, "settingspath", &settingspath);
    pluginList(map, "commandlist", &commandlist);
}

void PluginList::members(MemberMap& map)
{
    map.clear();
    pluginList(map, "pluginlist", &pluginlist);
}

void PluginResult::members(MemberMap& map)
{
    map.clear();
    map.emplace<ObjectMember<Plugin>>("plugin", &plugin);
}

void PluginSettingOption::members(MemberMap& map)
{
    map.clear();
    pluginNumber(map, "id_", &id_);
    pluginText(map, "value", &value);
    pluginText(map, "description", &description);
}

void ConditionalOption::members(MemberMap& map)
{
    map.clear();
    pluginText(map, "value", &value);
    pluginList(map, "optionlist", &optionlist);
}

void RelatedSetting::members(MemberMap& map)
{
    map.clear();
    pluginText(map, "name", &name);
    pluginList(map, "conditions", &conditions);
}

void PluginSetting::members(MemberMap& map)
{
    map.clear();
    pluginNumber(map, "id_", &id_);
    pluginText(map, "name", &name);
    pluginText(map, "type", &type);
    pluginText(map, "value", &value);
    pluginText(map, "default_", &default_);
    pluginText(map, "help", &help);
    pluginText(map, "title", &title);
    pluginNumber(map, "min", &min);
    pluginNumber(map, "max", &max);
    pluginFlag(map, "show", &show);
    pluginFlag(map, "enable", &enable);
    pluginFlag(map, "wildcard", &wildcard);
    pluginList(map, "optionlist", &optionlist);
    map.emplace<ObjectMember<RelatedSetting>>("relatedsetting", &relatedsetting);
}

void PluginSettingsSubgroup::members(MemberMap& map)
{
    map.clear();
    pluginNumber(map, "id", &id);
    pluginText(map, "name", &name);
    pluginList(map, "settings", &settings);
}

void PluginSettingsGroup::members(MemberMap& map)
{
    map.clear();
    pluginNumber(map, "id", &id);
    pluginText(map, "name", &name);
    pluginList(map, "subgroups", &subgroups);
}

void PluginSettings::members(MemberMap& map)
{
    map.clear();
    pluginText(map, "name", &name);
    pluginList(map, "groups", &groups);
}

void NotificationsResult::members(MemberMap& map)
{
    map.clear();
    pluginList(map, "notifications", &notifications);
}

void PluginSettingsUpdate::set(int groupId, const std::string& name, const std::string& value)
{
    groups[groupId][name] = value;
}

}  // namespace reflect
