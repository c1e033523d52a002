#include "client/viewer/controllers/device_group_reader.h"

#include "common/base/ini/ini_file.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <exception>

DeviceGroupRecord readDeviceGroup(const kova::TIniFile& ini, const std::string& section)
{
    DeviceGroupRecord group;
    group.id = ini.readString(section, "id", "");
    group.name = ini.readString(section, "name", "");
    group.interval = ini.readInteger(section, "interval", 5);
    if (group.name.empty()) {
        group.name = section;
    }
    const int count = std::min(ini.readInteger(section, "count", 0), kDeviceGroupMaxMembers);
    for (int i = 0; i < count; ++i) {
        const std::string prefix = "device." + std::to_string(i);
        // A count beyond the stored members ends at the first one that is not there.
        if (!ini.valueExists(section, prefix + ".serverid")) {
            break;
        }
        DeviceGroupMember member;
        member.deviceId = ini.readInteger(section, prefix + ".deviceid", 0);
        member.serverId = std::stoull(ini.readString(section, prefix + ".serverid", ""), nullptr, 10);
        group.members.push_back(std::move(member));
    }
    return group;
}

std::vector<DeviceGroupRecord> readDeviceGroups(const std::string& text)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    std::vector<DeviceGroupRecord> groups;
    for (const std::string& section : ini.getSections()) {
        try {
            groups.push_back(readDeviceGroup(ini, section));
        } catch (const std::exception& error) {
            vms_common::logger::Logger::instance().errorf("Device group '%s' skipped: server id not readable (%s)",
                                                          section.c_str(), error.what());
        }
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DeviceGroupRecord& a, const DeviceGroupRecord& b) { return a.name < b.name; });
    return groups;
}
