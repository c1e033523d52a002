#include "common/model/server/kova_settings.h"

#include <exception>
#include <mutex>

#include "common/base/files/file_functions.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

namespace vms_common::kova_core {

namespace {

constexpr int32_t kMax = 2147483647;
constexpr size_t kValueFieldCount = 25;
constexpr size_t kUnusedField = 2;
constexpr const char* kKovaSection = "Settings";

std::mutex defaultPasswordMutex;
// Nothing is built in: the installation's configuration provides it at start.
std::string defaultPassword;  // NOLINT(cert-err58-cpp)

template <typename Param, typename... Args>
Param* make(param::TKVSettings& set, Args&&... args)
{
    return static_cast<Param*>(set.add(new Param(std::forward<Args>(args)...)));
}

}  // namespace

void TKovaSettings::setDefaultManagementPassword(const std::string& password)
{
    std::lock_guard<std::mutex> guard(defaultPasswordMutex);
    defaultPassword = password;
}

std::string TKovaSettings::defaultManagementPassword()
{
    std::lock_guard<std::mutex> guard(defaultPasswordMutex);
    return defaultPassword;
}

TKovaSettings::TKovaSettings()
    : lock(std::make_unique<kova::TReadWriteLock>()),
      KovaDescription(make<param::TKVParamText>(*this, "KovaDescription", kova::computerName())),
      KovaTitle(make<param::TKVParamText>(*this, "KovaTitle", "")),
      KovaVersion(make<param::TKVParamText>(*this, "KovaVersion", "")),
      DaysToStoreMatches(make<param::TKVParamInteger>(*this, "DaysToStoreMatches", 92, 1, 99999)),
      TranscodingQuality(make<param::TKVParamInteger>(*this, "TranscodingQuality", 50, 1, 100)),
      PlavikAvailableCountries(make<param::TKVParamText>(*this, "PlavikAvailableCountries", "NL")),
      PlavikInstalledCountries(make<param::TKVParamText>(*this, "PlavikInstalledCountries", "")),
      ManagementServerAddress(make<param::TKVParamText>(*this, "ManagementServerAddress", "127.0.0.1")),
      ManagementServerPort(make<param::TKVParamInteger>(*this, "ManagementServerPort", 51410, 0, kMax)),
      ManagementServerUsername(make<param::TKVParamText>(*this, "ManagementServerUsername", "Administrator")),
      ManagementServerPassword(
          make<param::TKVParamText>(*this, "ManagementServerPassword", defaultManagementPassword())),
      DaysToStorePOSMessages(make<param::TKVParamInteger>(*this, "DaysToStorePOSMessages", 92, 1, 99999)),
      PersonExpirationDate(make<param::TKVParamInteger>(*this, "PersonExpirationDate", 92, 0, 99999)),
      UniqueId(make<param::TKVParamText>(*this, "UniqueId", "")),
      PlaybackLimit(make<param::TKVParamInteger>(*this, "PlaybackLimit", 0, 0, kMax)),
      MinimumStorageEnabled(make<param::TKVParamBoolean>(*this, "MinimumStorageEnabled", false)),
      MinimumStorage(make<param::TKVParamInteger>(*this, "MinimumStorage", 1, 1, kMax)),
      MinimumStorageThreshold(make<param::TKVParamInteger>(*this, "MinimumStorageThreshold", 0, 0, kMax)),
      ClipsRetentionSize(make<param::TKVParamInteger>(*this, "ClipsRetentionSize", 100, 0, kMax)),
      ClipsRetentionTime(make<param::TKVParamInteger>(*this, "ClipsRetentionTime", 7, 1, kMax)),
      FailoverStorePath(make<param::TKVParamText>(*this, "FailoverStorePath", "")),
      FailoverOsUsername(make<param::TKVParamText>(*this, "FailoverOsUsername", "")),
      FailoverOsPassword(make<param::TKVParamText>(*this, "FailoverOsPassword", "")),
      VideoTagStartOffset(make<param::TKVParamInteger>(*this, "VideoTagStartOffset", 0, 0, kMax)),
      ExternalDBRetentionTime(make<param::TKVParamInteger>(*this, "ExternalDBRetentionTime", 30, 1, kMax)),
      DorskSupport(make<param::TKVParamBoolean>(*this, "DorskSupport", false)),
      EdgeTempPath(make<param::TKVParamText>(*this, "EdgeTempPath", "D:\\EdgeTemp")),
      VideoTagMaxStorage(make<param::TKVParamInteger>(*this, "VideoTagMaxStorage", 99999, 0, kMax)),
      PostEventVideoTag(make<param::TKVParamInteger>(*this, "PostEventVideoTag", 0, 0, kMax)), iniFile(nullptr, false)
{
    keepMembersInPlace();
}

TKovaSettings::TKovaSettings(const TKovaSettings& other) : TKovaSettings()
{
    assign(other);
}

TKovaSettings::~TKovaSettings() = default;

void TKovaSettings::lockRead()
{
    lock->lockRead();
}

void TKovaSettings::unlockRead()
{
    lock->unlockRead();
}

void TKovaSettings::lockWrite()
{
    lock->lockWrite();
}

void TKovaSettings::unlockWrite()
{
    lock->unlockWrite();
}

TKovaSettings& TKovaSettings::assign(const TKovaSettings& other)
{
    if (&other == this) {
        return *this;
    }
    kova::TWriteLocker writer(*lock);
    iniFile = other.iniFile;
    for (int32_t i = 0; i < size(); ++i) {
        item(i)->setText(other.item(i)->getText());
    }
    return *this;
}

std::string TKovaSettings::getIniText() const
{
    return encipherForPeer(iniFile.getText(), "getIniText");
}

void TKovaSettings::setIniText(const std::string& text)
{
    if (const std::optional<std::string> plain = decipherFromPeer(text, "setIniText")) {
        iniFile.setText(*plain);
    }
}

void TKovaSettings::setDescription(const std::string& description)
{
    KovaDescription->setText(description);
}

std::vector<param::TKVParam*> TKovaSettings::valueFields() const
{
    return {KovaDescription,
            DaysToStoreMatches,
            nullptr,
            TranscodingQuality,
            ManagementServerAddress,
            ManagementServerPort,
            DaysToStorePOSMessages,
            PersonExpirationDate,
            PlaybackLimit,
            MinimumStorageEnabled,
            MinimumStorage,
            MinimumStorageThreshold,
            VideoTagStartOffset,
            ClipsRetentionTime,
            ClipsRetentionSize,
            FailoverStorePath,
            FailoverOsUsername,
            FailoverOsPassword,
            PlavikAvailableCountries,
            ExternalDBRetentionTime,
            DorskSupport,
            EdgeTempPath,
            ManagementServerUsername,
            PostEventVideoTag,
            VideoTagMaxStorage};
}

std::vector<param::TKVParam*> TKovaSettings::storedParams() const
{
    std::vector<param::TKVParam*> stored;
    for (int32_t i = 0; i < size(); ++i) {
        param::TKVParam* p = item(i);
        if (p != KovaTitle && p != KovaVersion && p != PlavikInstalledCountries) {
            stored.push_back(p);
        }
    }
    return stored;
}

std::string TKovaSettings::refusedValueTextField() const
{
    for (const param::TKVParam* p : valueFields()) {
        if (p != nullptr && !kova::isPlainField(p->getText(), ';')) {
            return p->getName();
        }
    }
    return std::string();
}

namespace {

// Joins the texts of the fields (null: an empty field); refused fields are logged by name, never by value.
std::string joinValueFields(const std::vector<param::TKVParam*>& fields, const char* operation)
{
    std::vector<std::string> texts;
    texts.reserve(fields.size());
    for (const param::TKVParam* p : fields) {
        texts.push_back(p != nullptr ? p->getText() : std::string());
    }
    int refused = -1;
    auto text = kova::joinPlainFields(texts, ';', &refused);
    if (!text) {
        logger::Logger::instance().errorf("%s: %s holds ';' or a line break; no value text built", operation,
                                          fields[static_cast<size_t>(refused)]->getName().c_str());
        return std::string();
    }
    return *text;
}

}  // namespace

std::string TKovaSettings::toValueText() const
{
    return joinValueFields(valueFields(), "toValueText");
}

std::string TKovaSettings::toShortValueText() const
{
    std::vector<param::TKVParam*> fields = valueFields();
    fields[17] = nullptr;  // the failover password stays out
    fields.erase(fields.begin() + 22);  // and so does the management user name
    return joinValueFields(fields, "toShortValueText");
}

void TKovaSettings::fromValueText(const std::string& text)
{
    kova::StringList pieces;
    kova::splitToStringList(text, pieces, ";");
    if (static_cast<size_t>(pieces.count()) > kValueFieldCount) {
        logger::Logger::instance().errorf("fromValueText: %d fields instead of %zu; the text is ignored",
                                          pieces.count(), kValueFieldCount);
        return;
    }
    const std::vector<param::TKVParam*> fields = valueFields();
    for (size_t i = 0; i < pieces.lines.size(); ++i) {
        if (i != kUnusedField) {
            fields[i]->setText(pieces.lines[i]);
        }
    }
}

bool TKovaSettings::Save()
{
    try {
        kova::TIniFile ini(crypto::settingsIniCipher(), false);
        for (param::TKVParam* p : storedParams()) {
            const std::string& key = p->getName();
            switch (p->getType()) {
            case param::kvpInteger:
                ini.writeInteger(kKovaSection, key, p->getInteger());
                break;
            case param::kvpBoolean:
                ini.writeBool(kKovaSection, key, p->getBool());
                break;
            default:
                ini.writeString(kKovaSection, key, p->getText());
                break;
            }
        }
        // Written to a temporary file and renamed over the old one: a failure leaves the old file whole.
        return ini.saveToFile(fileName);
    } catch (...) {
        vms_common::logger::logCaughtException("Save", vms_common::logger::ExceptionLogLevel::Critical);
    }
    return false;
}

bool TKovaSettings::Load()
{
    if (fileName.empty() || !kova::FileExists(fileName)) {
        return false;
    }
    kova::TIniFile ini(crypto::settingsIniCipher(), false);
    if (!ini.loadFromFile(fileName)) {
        logger::Logger::instance().errorf("Load: %s could not be read", fileName.c_str());
        return false;
    }
    kova::TWriteLocker writer(*lock);
    try {
        for (param::TKVParam* p : storedParams()) {
            const std::string& key = p->getName();
            switch (p->getType()) {
            case param::kvpInteger:
                p->setInteger(ini.readInteger(kKovaSection, key, p->getInteger()));
                break;
            case param::kvpBoolean:
                p->setBool(ini.readBool(kKovaSection, key, p->getBool()));
                break;
            default:
                p->setText(ini.readString(kKovaSection, key, p->getText()));
                break;
            }
        }
    } catch (const std::exception& error) {
        logger::Logger::instance().criticalf("%s %s", "Load", error.what());
        return false;
    }
    KovaDescription->setModified(false);
    return true;
}

}  // namespace vms_common::kova_core
