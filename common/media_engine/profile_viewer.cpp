/*
 * Fills a profile object from ini text: load hands the text to fromText, which parses it through
 * the settings cipher and passes the values of one section to the setters. A missing key gives 0,
 * an empty name or false, so values of an earlier text don't linger.
 */
#include "common/media_engine/profile_viewer.h"

#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_ini_cipher.h"

namespace vms_common::kova_core_client {

namespace {
constexpr const char* profileViewerSection = "profile";
}

TProfileViewer::TProfileViewer() : kova_core::TProfile(std::string())
{
}

void TProfileViewer::load(const std::string& text)
{
    fromText(text);
}

void TProfileViewer::fromText(const std::string& text)
{
    kova::TIniFile ini(crypto::settingsIniCipher(), false);
    ini.setText(text);
    setId(ini.readInteger(profileViewerSection, "id", 0));
    setName(ini.readString(profileViewerSection, "name", std::string()));
    setColor(ini.readInteger(profileViewerSection, "color", 0));
    setReportedChannelCount(ini.readInteger(profileViewerSection, "plavikChannels", 0));
    setActive(ini.readBool(profileViewerSection, "active", false));
}

}  // namespace vms_common::kova_core_client
