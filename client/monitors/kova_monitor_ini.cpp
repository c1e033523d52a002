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

void TKovaMonitor::saveToIni(kova::TIniFile& ini, const std::string& section) const
{
    ini.writeBool(section, "startup", startup_);
    ini.writeBool(section, "active", active_);
    ini.writeBool(section, "primary", primary_);
    ini.writeInteger(section, "type", kind_);
    ini.writeInteger(section, "screenindex", screenIndex_);
    ini.writeInteger(section, "pixelwidth", pixelWidth_);
    ini.writeInteger(section, "pixelheight", pixelHeight_);
    ini.writeString(section, "id", id_);
    ini.writeString(section, "name", name_);
    ini.writeString(section, "address", address_);
    ini.writeString(section, "tag", tag_);
    ini.writeString(section, "plugname", plugName_);
    const auto writeOrDelete = [&](const char* key, const std::string& value) {
        if (value.empty()) {
            ini.deleteKey(section, key);
        } else {
            ini.writeString(section, key, value);
        }
    };
    writeOrDelete("oldtag", oldTag_);
    writeOrDelete("screenserial", screenSerial_);
    writeOrDelete("migratedservers", monitorIniServersText(migratedServers_));
}

void TKovaMonitor::loadFromIni(const kova::TIniFile& ini, const std::string& section)
{
    notify_ = false;
    setType(ini.readInteger(section, "type", kLocalScreen));
    name_ = ini.readString(section, "name", "");
    address_ = ini.readString(section, "address", "");
    id_ = ini.readString(section, "id", "");
    tag_ = ini.readString(section, "tag", "");
    screenIndex_ = ini.readInteger(section, "screenindex", -1);
    setPrimary(ini.readBool(section, "primary", false));
    // A primary monitor is always in use.
    active_ = primary_ || ini.readBool(section, "active", false);
    startup_ = ini.readBool(section, "startup", false);
    pixelWidth_ = ini.readInteger(section, "pixelwidth", 0);
    pixelHeight_ = ini.readInteger(section, "pixelheight", 0);
    plugName_ = ini.readString(section, "plugname", "");
    oldTag_ = ini.readString(section, "oldtag", "");
    screenSerial_ = ini.readString(section, "screenserial", "");
    const std::string servers = ini.readString(section, "migratedservers", "");
    if (!servers.empty()) {
        monitorIniReadServers(servers, section, migratedServers_);
    }
    notify_ = true;
}
