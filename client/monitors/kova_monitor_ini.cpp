// A monitor's section of the local monitors file and of the user's monitors text.
#include "client/monitors/kova_monitor.h"
#include "common/base/ini/ini_file.h"
#include "common/system/logger/logger.h"

#include <charconv>
#include <set>
#include <string>

namespace {

std::string monitorIniServersText(const std::set<uint64_t>& servers)
{
    std::string text;
    for (const uint64_t id : servers) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(id);
    }
    return text;
}

// Adds every piece that is an unsigned 64-bit decimal number; a piece that is not (empty, a sign, a
// letter, out of range) is logged and skipped, so one bad piece loses neither the others nor the monitor.
void monitorIniReadServers(const std::string& text, const std::string& section, std::set<uint64_t>& servers)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        uint64_t id = 0;
        const auto [at, error] = std::from_chars(first, last, id);
        if (first == last || error != std::errc() || at != last) {
            vms_common::logger::Logger::instance().warningf(
                "monitor section '%s': migratedservers piece '%s' is no server id, skipped", section.c_str(),
                std::string(first, last).c_str());
        } else {
            servers.insert(id);
        }
        start = end + 1;
    }
}

}  // namespace

bool MonitorSection::operator==(const MonitorSection& other) const
{
    return kind == other.kind && name == other.name && address == other.address && id == other.id && tag == other.tag &&
           screenIndex == other.screenIndex && primary == other.primary && active == other.active &&
           startup == other.startup && pixelWidth == other.pixelWidth && pixelHeight == other.pixelHeight &&
           plugName == other.plugName && oldTag == other.oldTag && screenSerial == other.screenSerial &&
           migratedServers == other.migratedServers;
}

void TKovaMonitor::writeSection(kova::TIniFile& ini, const std::string& section, const MonitorSection& stored)
{
    ini.writeBool(section, "startup", stored.startup);
    ini.writeBool(section, "active", stored.active);
    ini.writeBool(section, "primary", stored.primary);
    ini.writeInteger(section, "type", stored.kind);
    ini.writeInteger(section, "screenindex", stored.screenIndex);
    ini.writeInteger(section, "pixelwidth", stored.pixelWidth);
    ini.writeInteger(section, "pixelheight", stored.pixelHeight);
    ini.writeString(section, "id", stored.id);
    ini.writeString(section, "name", stored.name);
    ini.writeString(section, "address", stored.address);
    ini.writeString(section, "tag", stored.tag);
    ini.writeString(section, "plugname", stored.plugName);
    const auto writeOrDelete = [&](const char* key, const std::string& value) {
        if (value.empty()) {
            ini.deleteKey(section, key);
        } else {
            ini.writeString(section, key, value);
        }
    };
    writeOrDelete("oldtag", stored.oldTag);
    writeOrDelete("screenserial", stored.screenSerial);
    writeOrDelete("migratedservers", monitorIniServersText(stored.migratedServers));
}

MonitorSection TKovaMonitor::storedSection() const
{
    MonitorSection stored;
    stored.kind = kind_;
    stored.name = name_;
    stored.address = address_;
    stored.id = id_;
    stored.tag = tag_;
    stored.screenIndex = screenIndex_;
    stored.primary = primary_;
    stored.active = active_;
    stored.startup = startup_;
    stored.pixelWidth = screenIdentity_.pixelWidth;
    stored.pixelHeight = screenIdentity_.pixelHeight;
    stored.plugName = screenIdentity_.plugName;
    stored.oldTag = screenIdentity_.oldTag;
    stored.screenSerial = screenIdentity_.screenSerial;
    stored.migratedServers = screenIdentity_.migratedServers;
    return stored;
}

MonitorSection TKovaMonitor::readSection(const kova::TIniFile& ini, const std::string& section)
{
    MonitorSection stored;
    stored.kind = ini.readInteger(section, "type", kLocalScreen);
    stored.name = ini.readString(section, "name", "");
    stored.address = ini.readString(section, "address", "");
    stored.id = ini.readString(section, "id", "");
    stored.tag = ini.readString(section, "tag", "");
    stored.screenIndex = ini.readInteger(section, "screenindex", -1);
    stored.primary = ini.readBool(section, "primary", false);
    // A primary monitor is always in use.
    stored.active = stored.primary || ini.readBool(section, "active", false);
    stored.startup = ini.readBool(section, "startup", false);
    stored.pixelWidth = ini.readInteger(section, "pixelwidth", 0);
    stored.pixelHeight = ini.readInteger(section, "pixelheight", 0);
    stored.plugName = ini.readString(section, "plugname", "");
    stored.oldTag = ini.readString(section, "oldtag", "");
    stored.screenSerial = ini.readString(section, "screenserial", "");
    const std::string servers = ini.readString(section, "migratedservers", "");
    if (!servers.empty()) {
        monitorIniReadServers(servers, section, stored.migratedServers);
    }
    return stored;
}

void TKovaMonitor::applySection(const MonitorSection& stored)
{
    notify_ = false;
    setType(stored.kind);
    {
        kova::TMutexLocker lock(identityMutex_);
        name_ = stored.name;
        address_ = stored.address;
    }
    id_ = stored.id;
    tag_ = stored.tag;
    screenIndex_ = stored.screenIndex;
    setPrimary(stored.primary);
    active_ = stored.active;
    startup_ = stored.startup;
    screenIdentity_.pixelWidth = stored.pixelWidth;
    screenIdentity_.pixelHeight = stored.pixelHeight;
    screenIdentity_.plugName = stored.plugName;
    screenIdentity_.oldTag = stored.oldTag;
    screenIdentity_.screenSerial = stored.screenSerial;
    screenIdentity_.migratedServers.insert(stored.migratedServers.begin(), stored.migratedServers.end());
    notify_ = true;
}
