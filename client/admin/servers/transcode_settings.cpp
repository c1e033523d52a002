/*
 * Keeps transcoding values per host in a map and moves them between memory and an encrypted ini
 * file. set changes only the map; nothing reaches the disk before save. save reads the present
 * file first and lays the map over it, which is how sections of hosts outside the map survive. The
 * path has to be set before either: with an empty one, load leaves the map empty and save fails.
 */
#include "client/admin/servers/transcode_settings.h"

#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"

#include <fstream>
#include <iterator>

namespace {

// The file's text, or nothing when it does not exist; false when it exists and cannot be read.
bool transcodeReadFile(const std::string& path, std::string& text, bool& exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = in.is_open();
    if (!exists) {
        return true;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

void TranscodeSettings::load()
{
    hosts_.clear();
    if (path_.empty()) {
        return;
    }
    kova::TIniFile ini(path_, crypto::settingsIniCipher(), false);
    for (const std::string& host : ini.getSections()) {
        Value value;
        // A section that lacks a key gets that key's default: one holding only "enabletranscoding"
        // set to 1 loads as {true, 512}.
        value.enabled = ini.readBool(host, "enabletranscoding", false);
        value.bandwidth = ini.readInteger(host, "bandwidth", kDefaultBandwidth);
        hosts_[host] = value;
    }
}

bool TranscodeSettings::save()
{
    if (path_.empty()) {
        vms_common::logger::Logger::instance().error("TranscodeSettings::save: no file name; nothing is stored");
        return false;
    }
    std::string text;
    bool exists = false;
    if (!transcodeReadFile(path_, text, exists)) {
        vms_common::logger::Logger::instance().errorf("TranscodeSettings::save: %s cannot be read; it is not "
                                                      "written",
                                                      path_.c_str());
        return false;
    }
    // The ini object starts without a file and is fed the text just read, so text that does not
    // parse is noticed before anything is written. A missing or empty file starts with no
    // sections.
    kova::TIniFile ini(crypto::settingsIniCipher(), false);
    if (exists && !text.empty() && !ini.setTextChecked(text)) {
        // Writing over a file that does not read would lose the other hosts' settings.
        vms_common::logger::Logger::instance().errorf("TranscodeSettings::save: %s does not read as settings; it "
                                                      "is not written",
                                                      path_.c_str());
        return false;
    }
    for (const auto& [host, value] : hosts_) {
        ini.writeBool(host, "enabletranscoding", value.enabled);
        ini.writeInteger(host, "bandwidth", value.bandwidth);
    }
    return ini.saveToFile(path_);
}

TranscodeSettings::Value TranscodeSettings::get(const std::string& host) const
{
    const auto found = hosts_.find(host);
    return found != hosts_.end() ? found->second : Value{};
}

void TranscodeSettings::set(const std::string& host, const Value& value)
{
    hosts_[host] = value;
}
