#include "common/model/options/options_store.h"

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace vms_common::kova_core {

namespace {

const char* const optionsValueKey = "Value";
const char* const optionsDescriptionKey = "Description";

template <typename T>
T clampOption(T value, T minimum, T maximum)
{
    if (value < minimum) {
        return minimum;
    }
    return std::min(value, maximum);
}

}  // namespace

IniOptions::IniOptions() = default;

IniOptions::~IniOptions() = default;

bool IniOptions::loadAndSave()
{
    load();
    return save();
}

void IniOptions::load()
{
    unusable_ = {};
    kova::TIniFile ini(nullptr, false);
    std::string text;
    const int error = vexor::platform::readFileLocked(fileName_, text);
    if (error == ENOENT || error == ENOTDIR) {
        logger::Logger::instance().debugf("%s: Could not open file %s", "ReadFile", fileName_.c_str());
    } else if (error != 0) {
        // The file is there but this user cannot read it: its settings are unknown, not absent.
        markUnusable("unreadable", std::string("it cannot be read: ") +
                                       (error == EINVAL || error == EFBIG ? vexor::platform::receivedFileRefusal(error)
                                                                          : std::string(std::strerror(error))));
    } else if (crypto::hasEncryptedPrefix(text)) {
        std::optional<std::string> plain = crypto::tryDecrypt(text);
        if (!plain) {
            markUnusable("undecryptable", "it is stored encrypted and does not decrypt with this installation's keys");
        } else if (!ini.setTextChecked(*plain)) {
            markUnusable("unrecognised", "its text does not read as an ini file");
        }
    } else if (!ini.setTextChecked(text)) {
        markUnusable("unrecognised", "its text does not read as an ini file");
    }
    readOptions(ini);
}

void IniOptions::markUnusable(const char* suffix, const std::string& why)
{
    unusable_.suffix = suffix;
    unusable_.why = why;
    logger::Logger::instance().errorf("%s: %s is not used: %s; the options start from their defaults and the file is "
                                      "kept aside before anything is saved",
                                      "IniOptions::load", fileName_.c_str(), why.c_str());
}

bool IniOptions::keepAside()
{
    const std::string stamp = kova::TDateTime::nowUtc().format("yyyymmdd-hhnnss");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = fileName_ + "." + stamp;
        if (attempt > 0) {
            aside += "-" + std::to_string(attempt);
        }
        aside += "." + unusable_.suffix;
        const int error = vexor::platform::moveNoReplace(fileName_, aside);
        if (error == 0 || error == ENOENT) {
            if (error == 0) {
                logger::Logger::instance().errorf("%s: %s (%s) kept as %s", "IniOptions::save", fileName_.c_str(),
                                                  unusable_.why.c_str(), aside.c_str());
            }
            unusable_ = {};
            return true;
        }
        if (error != EEXIST) {
            logger::Logger::instance().errorf("%s: %s (%s) could not be kept aside (%s); it is not overwritten",
                                              "IniOptions::save", fileName_.c_str(), unusable_.why.c_str(),
                                              std::strerror(error));
            return false;
        }
    }
    logger::Logger::instance().errorf("%s: %s (%s): no free name was found to keep it aside; it is not overwritten",
                                      "IniOptions::save", fileName_.c_str(), unusable_.why.c_str());
    return false;
}

bool IniOptions::save()
{
    if (!unusable_.suffix.empty() && !keepAside()) {
        return false;
    }
    if (fileName_.empty()) {
        logger::Logger::instance().errorf("%s: no file name", "IniOptions::save");
        return false;
    }
    const std::string folder = kova::ExtractFileDir(fileName_);
    if (!folder.empty() && !kova::DirectoryExists(folder)) {
        kova::ForceDirectories(folder);
    }
    const std::string text = toText();
    if (const int error = vexor::platform::saveFileLocked(fileName_, text)) {
        logger::Logger::instance().errorf("%s: could not save %s: %s", "IniOptions::save", fileName_.c_str(),
                                          std::strerror(error));
        return false;
    }
    return true;
}

void IniOptions::loadFromText(const std::string& text)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    readOptions(ini);
}

std::string IniOptions::toText() const
{
    kova::TIniFile ini(nullptr, false);
    writeOptions(ini);
    return ini.getText();
}

bool IniOptions::getBool(int id) const
{
    const Option<bool>* option = boolOptions_.find(id);
    return option && option->value;
}

double IniOptions::getDouble(int id) const
{
    const Option<double>* option = doubleOptions_.find(id);
    return option ? option->value : 0.0;
}

int IniOptions::getInt(int id) const
{
    const Option<int>* option = intOptions_.find(id);
    return option ? option->value : 0;
}

std::string IniOptions::getString(int id) const
{
    const Option<std::string>* option = textOptions_.find(id);
    if (!option) {
        return {};
    }
    return option->value.empty() ? option->defaultValue : option->value;
}

void IniOptions::setTextDefault(int id, const std::string& value)
{
    if (Option<std::string>* option = textOptions_.find(id)) {
        option->defaultValue = value;
    }
}

void IniOptions::setBool(int id, bool value)
{
    if (Option<bool>* option = boolOptions_.find(id)) {
        option->value = value;
    }
}

void IniOptions::setDouble(int id, double value)
{
    Option<double>* option = doubleOptions_.find(id);
    if (option && !std::isnan(value)) {
        option->value = clampOption(value, option->minimum, option->maximum);
    }
}

void IniOptions::setInt(int id, int value)
{
    if (Option<int>* option = intOptions_.find(id)) {
        option->value = clampOption(value, option->minimum, option->maximum);
    }
}

void IniOptions::setString(int id, const std::string& value)
{
    Option<std::string>* option = textOptions_.find(id);
    if (!option) {
        return;
    }
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        logger::Logger::instance().warningf("%s: refused a line break or NUL in the value of %s",
                                            "IniOptions::setString", option->key.c_str());
        return;
    }
    option->value = value;
}

void IniOptions::addOption(int id, const std::string& key, const std::string& description, bool defaultValue)
{
    boolOptions_.declare(id, Option<bool>{key, description, defaultValue, defaultValue, false, false});
}

void IniOptions::addOption(int id, const std::string& key, const std::string& description, double defaultValue,
                           double minimum, double maximum)
{
    doubleOptions_.declare(id, Option<double>{key, description, defaultValue, defaultValue, minimum, maximum});
}

void IniOptions::addOption(int id, const std::string& key, const std::string& description, int defaultValue,
                           int minimum, int maximum)
{
    intOptions_.declare(id, Option<int>{key, description, defaultValue, defaultValue, minimum, maximum});
}

void IniOptions::addOption(int id, const std::string& key, const std::string& description,
                           const std::string& defaultValue)
{
    textOptions_.declare(id, Option<std::string>{key, description, defaultValue, defaultValue, {}, {}});
}

void IniOptions::readOptions(const kova::TIniFile& ini)
{
    for (auto& [id, option] : boolOptions_.all()) {
        option.value = ini.readBool(option.key, optionsValueKey, option.defaultValue);
    }
    for (auto& [id, option] : doubleOptions_.all()) {
        double value = ini.readFloat(option.key, optionsValueKey, option.defaultValue);
        if (std::isnan(value)) {
            value = option.defaultValue;
        }
        option.value = clampOption(value, option.minimum, option.maximum);
    }
    for (auto& [id, option] : intOptions_.all()) {
        option.value = clampOption(ini.readInteger(option.key, optionsValueKey, option.defaultValue), option.minimum,
                                   option.maximum);
    }
    for (auto& [id, option] : textOptions_.all()) {
        option.value = ini.readString(option.key, optionsValueKey, option.defaultValue);
    }
}

void IniOptions::writeOptions(kova::TIniFile& ini) const
{
    for (const auto& [id, option] : boolOptions_.all()) {
        ini.writeBool(option.key, optionsValueKey, option.value);
        ini.writeString(option.key, optionsDescriptionKey, option.description);
    }
    for (const auto& [id, option] : doubleOptions_.all()) {
        ini.writeFloat(option.key, optionsValueKey, option.value);
        ini.writeString(option.key, optionsDescriptionKey, option.description);
    }
    for (const auto& [id, option] : intOptions_.all()) {
        ini.writeInteger(option.key, optionsValueKey, option.value);
        ini.writeString(option.key, optionsDescriptionKey, option.description);
    }
    for (const auto& [id, option] : textOptions_.all()) {
        ini.writeString(option.key, optionsValueKey, option.value);
        ini.writeString(option.key, optionsDescriptionKey, option.description);
    }
}

uint16_t toPort(int value)
{
    return static_cast<uint16_t>(clampOption(value, 0, 65535));
}

uint16_t getPortOption(const OptionsInterface& options, int id)
{
    return toPort(options.getInt(id));
}

}  // namespace vms_common::kova_core
