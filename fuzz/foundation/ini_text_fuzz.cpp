// Outside text into the settings parsers: ini text (which must read back to the same content after it is
// printed), URL texts, and the XML form of named parameters.
#include "common/base/ini/ini_file.h"
#include "common/base/parameters/named_parameters.h"
#include "common/system/url/url_record.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using Content = std::map<std::string, std::map<std::string, std::string>>;

Content contentOf(const kova::TIniFile& ini)
{
    Content c;
    for (const std::string& section : ini.getSections()) {
        auto& keys = c[section];
        for (const std::string& key : ini.getKeys(section)) {
            keys[key] = ini.readString(section, key, std::string());
        }
    }
    return c;
}

void checkIni(const std::string& text)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    kova::TIniFile again(nullptr, false);
    again.setText(ini.getText());
    if (contentOf(ini) != contentOf(again)) {
        std::abort();
    }
    // Whatever was read can be written back key by key without being refused.
    kova::TIniFile copy(nullptr, false);
    for (const auto& [section, keys] : contentOf(ini)) {
        for (const auto& [key, value] : keys) {
            if (!key.empty() && !copy.writeString(section, key, value)) {
                std::abort();
            }
        }
    }
    ini.readInteger("A", "n", 0);
    ini.readBool("A", "b", false);
    ini.readFloat("A", "f", 0);
}

void checkUrl(const std::string& text)
{
    ryx::Url url(text);
    url.parameters["fuzz"] = text;
    url.rebuildQuery();
    // Outside text in a parameter stays one parameter.
    ryx::Url printed(url.toString());
    if (printed.parameters.count("fuzz") != 1) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkIni(text);
    checkUrl(text);
    kova::NamedParameters parameters;
    if (parameters.loadFromXmlText(text)) {
        (void)parameters.toXml();
    }
    return 0;
}
