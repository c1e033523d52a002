// Plug-in lists made in the test itself for the plug-in window and the rows that open it: plug-ins with
// their entries (actions or signals), each entry one group with one subgroup of settings.
#pragma once

#include "client/macros/models/macro_row_models.h"

#include <string>
#include <utility>
#include <vector>

namespace client_macros_test {

inline reflect::PluginSetting pluginSetting(const std::string& name, const std::string& type,
                                            const std::string& value = "", const std::string& defaultValue = "")
{
    reflect::PluginSetting setting;
    setting.name = name;
    setting.type = type;
    setting.value = value;
    setting.default_ = defaultValue;
    setting.show = true;
    return setting;
}

inline reflect::PluginSettingOption pluginOption(const std::string& description, const std::string& value)
{
    reflect::PluginSettingOption option;
    option.description = description;
    option.value = value;
    return option;
}

inline reflect::ConditionalOption pluginCondition(const std::string& value,
                                                  std::vector<reflect::PluginSettingOption> options)
{
    reflect::ConditionalOption condition;
    condition.value = value;
    condition.optionlist = std::move(options);
    return condition;
}

struct PluginEntry {
    std::string name;
    std::vector<reflect::PluginSetting> settings;
};

inline PluginInfo pluginInfo(const std::string& name, const std::string& path, const std::vector<PluginEntry>& entries)
{
    PluginInfo info;
    info.name = name;
    info.settingsPath = path;
    for (const PluginEntry& entry : entries) {
        reflect::PluginSettings settings;
        settings.name = entry.name;
        reflect::PluginSettingsGroup group;
        reflect::PluginSettingsSubgroup subgroup;
        subgroup.name = entry.name;
        subgroup.settings = entry.settings;
        group.subgroups.push_back(subgroup);
        settings.groups.push_back(group);
        info.settings.items.push_back(settings);
    }
    return info;
}

// "Dim": a list, a list depending on it that its choice leaves empty (a hidden row), a number, a box and a
// long text; "Off" without settings.
inline std::vector<PluginEntry> dimmerEntries()
{
    reflect::PluginSetting mode = pluginSetting("mode", "list", "", "soft");
    mode.optionlist = {pluginOption("Soft", "soft"), pluginOption("Hard", "hard")};
    reflect::PluginSetting zone = pluginSetting("zone", "list", "", "z1");
    zone.relatedsetting.name = "mode";
    zone.relatedsetting.conditions = {pluginCondition("hard", {pluginOption("Zone 1", "z1")})};
    return {{"Dim",
             {mode, zone, pluginSetting("level", "integer", "", "5"), pluginSetting("fast", "boolean", "", "0"),
              pluginSetting("note", "longstring", "", "")}},
            {"Off", {}}};
}

}  // namespace client_macros_test
