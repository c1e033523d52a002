#include "client/macros/models/macro_row_models.h"

#include "common/base/text/text_conversions.h"

#include <algorithm>

namespace {

constexpr const char* kMacroRowAllLocations = "All locations";

}  // namespace

bool MacroDevice::operator==(const MacroDevice& other) const
{
    return serverId == other.serverId && deviceId == other.deviceId && name == other.name &&
           location == other.location && type == other.type && mivelActive == other.mivelActive &&
           plavikActive == other.plavikActive && dorskActive == other.dorskActive;
}

MacroDeviceModel::~MacroDeviceModel() = default;

void MacroDeviceModel::setLocation(const std::string& location)
{
    locationFilter = location;
    deviceNames.lines.clear();
    const bool every = location.empty() || location == kMacroRowAllLocations;
    for (const MacroDevice& device : items) {
        if (every || device.location == location) {
            deviceNames.lines.push_back(device.name);
        }
    }
    // Byte order: upper-case letters before lower-case ones.
    std::sort(deviceNames.lines.begin(), deviceNames.lines.end());
    notifyViews(kLocationChanged);
}

const kova::StringList& MacroDeviceModel::collectLocations()
{
    locations.lines.clear();
    for (const MacroDevice& device : items) {
        if (std::find(locations.lines.begin(), locations.lines.end(), device.location) == locations.lines.end()) {
            locations.lines.push_back(device.location);
        }
    }
    return locations;
}

bool ParameterData::operator==(const ParameterData& other) const
{
    return text == other.text && value == other.value && translatable == other.translatable;
}

MacroParameterModel::~MacroParameterModel() = default;

void MacroParameterModel::setVisible(bool shown)
{
    visible = shown;
    notifyViews();
}

void MacroParameterModel::sort()
{
    std::stable_sort(items.begin(), items.end(), [](const ParameterData& a, const ParameterData& b) {
        if (!a.value.empty() || !b.value.empty()) {
            return kova::naturalCompare(a.value, b.value) < 0;
        }
        return kova::naturalCompare(a.text, b.text) < 0;
    });
}

bool PluginInfo::operator==(const PluginInfo& other) const
{
    return name == other.name && settingsPath == other.settingsPath;
}

PluginInfoList::~PluginInfoList() = default;

MacroActionModelWrapper::MacroActionModelWrapper() : plugins(std::make_shared<PluginInfoList>())
{
}

MacroActionModelWrapper::~MacroActionModelWrapper() = default;

MacroSignalModelWrapper::MacroSignalModelWrapper() : plugins(std::make_shared<PluginInfoList>())
{
}

MacroSignalModelWrapper::~MacroSignalModelWrapper() = default;
