#include "common/model/analytics/settings/process_settings.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <unordered_map>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

using namespace vms_common::param;

namespace {

constexpr const char* settingsSection = "Settings";

// "1" ... "last", plain decimal.
std::vector<std::string> wholeNumbers(int last)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= last; ++i) {
        texts.push_back(kova::intToStr(i));
    }
    return texts;
}

TKVParamArray* makeChoice(const std::string& name, std::initializer_list<const char*> choices, const char* defaultText)
{
    auto* param = new TKVParamArray(name);
    for (const char* choice : choices) {
        param->addChoice(choice);
    }
    param->setDefaultText(defaultText);
    param->setText(defaultText);
    return param;
}

}  // namespace

FrameRateChoices frameRateChoices(uint32_t cameraType)
{
    switch (cameraType) {
    case 1:
    case 24:
        return {{"1", "2", "3", "4", "5", "6", "8", "12", "25"}, "25"};
    case 2:
    case 4:
    case 5:
    case 28:
    case 31:
    case 42:
    case 43:
    case 72:
    case 75:
        return {wholeNumbers(25), "25"};
    case 45:
    case 59:
        return {wholeNumbers(25), "24"};
    case 10:
    case 13:
    case 30:
    case 37:
        return {wholeNumbers(30), "25"};
    case 21:
    case 22:
    case 23:
    case 69:
    case 71:
        return {wholeNumbers(60), "25"};
    case 74:
        return {wholeNumbers(8), "8"};
    case 6:
    case 7:
    case 8:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 25:
    case 26:
    case 29:
    case 32:
    case 36:
        return {{"Max"}, "Max"};
    case 18:
        return {{"1", "2", "3", "5", "7", "10", "15", "25", "30"}, "25"};
    case 27:
        return {{"3", "6", "10", "15", "20", "25"}, "25"};
    case 34:
        return {{"1", "3", "5", "8", "12", "16", "20", "25"}, "25"};
    case 35:
        return {{"1", "2", "3", "4", "5", "6", "7", "8", "10", "12", "15", "20", "25", "30"}, "25"};
    case 38:
        return {{"1", "2", "3", "4", "5", "6", "8", "12", "16", "20", "25"}, "25"};
    case 39:
        return {{"1", "2", "3", "4", "5", "6", "8", "10", "12", "15", "16", "20", "25"}, "25"};
    case 47:
        return {{"1", "25"}, "25"};
    case 67:
        return {{"1", "2", "4", "6", "8", "10", "12", "15", "16", "18", "20", "22", "25", "30", "45"}, "25"};
    case 70:
        return {{"8", "12", "17", "25", "35"}, "35"};
    case 73:
        return {{"1", "3", "5", "7.5", "10", "12", "15", "20", "30", "60"}, "20"};
    default:
        return {{"25"}, "25"};
    }
}

TProcessSettings::TProcessSettings() : lock_(std::make_unique<kova::TReadWriteLock>())
{
    createParameters();
    keepMembersInPlace();
}

TProcessSettings::~TProcessSettings() = default;

void TProcessSettings::createParameters()
{
    SarnelActive_ = addParam(new TKVParamBoolean("SarnelActive", false));
    SarnelTopLeftX_ = addParam(new TKVParamFloat("SarnelTopLeftX", 0.1f, 0, 1));
    SarnelTopLeftY_ = addParam(new TKVParamFloat("SarnelTopLeftY", 0.1f, 0, 1));
    SarnelTopRightX_ = addParam(new TKVParamFloat("SarnelTopRightX", 0.9f, 0, 1));
    SarnelTopRightY_ = addParam(new TKVParamFloat("SarnelTopRightY", 0.1f, 0, 1));
    SarnelBottomLeftX_ = addParam(new TKVParamFloat("SarnelBottomLeftX", 0.1f, 0, 1));
    SarnelBottomLeftY_ = addParam(new TKVParamFloat("SarnelBottomLeftY", 0.9f, 0, 1));
    SarnelBottomRightX_ = addParam(new TKVParamFloat("SarnelBottomRightX", 0.9f, 0, 1));
    SarnelBottomRightY_ = addParam(new TKVParamFloat("SarnelBottomRightY", 0.9f, 0, 1));
    DeviceActive_ = addParam(new TKVParamBoolean("DeviceActive", true));
    CameraFramerate_ = addParam(new TKVParamArray("CameraFramerate"));
    CameraFramerateStoreFactor_ = addParam(new TKVParamInteger("CameraFramerateStoreFactor", 1, 1, 125));
    CameraResolution_ = addParam(makeChoice("CameraResolution", {"Half", "Full"}, "Half"));
    CroppedCameraResolution_ =
        addParam(makeChoice("CroppedCameraResolution",
                            {"NoCropping", "2560x1600", "2048x1536", "1920x1200", "1920x1080", "1600x1200", "1280x1024",
                             "1280x720", "1024x768", "800x600", "704x570", "704x480", "352x288", "320x240"},
                            "NoCropping"));
    CameraJpegQuality_ = addParam(makeChoice("CameraJpegQuality", {"Medium", "High", "Very high"}, "Very high"));
    CameraExposureMode_ = addParam(
        makeChoice("CameraExposureMode",
                   {"Auto exposure", "Auto with window", "Auto exposure off", "Auto exposure full"}, "Auto exposure"));
    SettingCameraExposureWindowLeft_ = addParam(new TKVParamFloat("SettingCameraExposureWindowLeft", 0.1f, 0, 1));
    SettingCameraExposureWindowTop_ = addParam(new TKVParamFloat("SettingCameraExposureWindowTop", 0.1f, 0, 1));
    SettingCameraExposureWindowRight_ = addParam(new TKVParamFloat("SettingCameraExposureWindowRight", 0.2f, 0, 1));
    SettingCameraExposureWindowBottom_ = addParam(new TKVParamFloat("SettingCameraExposureWindowBottom", 0.2f, 0, 1));
    InfraredMode_ = addParam(makeChoice("InfraredMode", {"Auto", "Manual on", "Manual off"}, "Auto"));
    MotionActive_ = addParam(new TKVParamBoolean("MotionActive", false));
    MotionThreshold_ = addParam(new TKVParamFloat("MotionThreshold", 0.5f, 0.01f, 100));
    MotionSensitivity_ = addParam(new TKVParamInteger("MotionSensitivity", 85, 1, 100));
    MotionMask_ = addParam(new TKVParamMask("MotionMask", 1200));
    SendMotionGrid_ = addParam(new TKVParamBoolean("SendMotionGrid", false));
    SkipFramesWithoutMotion_ = addParam(new TKVParamBoolean("SkipFramesWithoutMotion", true));
    MotionDetectionType_ =
        addParam(makeChoice("MotionDetectionType", {"Server Motion", "Device Motion"}, "Server Motion"));
    StorageActive_ = addParam(new TKVParamBoolean("StorageActive", true));
    StorageContinuous_ = addParam(new TKVParamBoolean("StorageContinuous", true));
    StorageMotion_ = addParam(new TKVParamBoolean("StorageMotion", false));
    StoragePreEvent_ = addParam(
        makeChoice("StoragePreEvent", {"0", "30", "60", "90", "120", "150", "180", "210", "240", "270", "300"}, "0"));
    StoragePostEvent_ = addParam(new TKVParamInteger("StoragePostEvent", 0, 0, 300));
    StorageInterval_ = addParam(new TKVParamInteger("StorageInterval", 3600, 0, 2147483647));
    AlarmOutputTimeout_ = addParam(new TKVParamInteger("AlarmOutputTimeout", 5000, 500, 3600000));
    ConnectionLostSendInterval_ = addParam(new TKVParamInteger("ConnectionLostSendInterval", 60, 1, 1440));
    PavroActive_ = addParam(new TKVParamBoolean("PavroActive", false));
    PavroSpeed_ = addParam(makeChoice("PavroSpeed", {"Low", "Medium", "High"}, "Medium"));
    PavroSensitivity_ = addParam(makeChoice("PavroSensitivity", {"Low", "Medium", "High"}, "Medium"));
    PavroMask_ = addParam(new TKVParamMask("PavroMask", 1200));
    PavroUseReferenceImage_ = addParam(new TKVParamBoolean("PavroUseReferenceImage", false));
    PlavikActive_ = addParam(new TKVParamBoolean("PlavikActive", false));
    PlavikLicensePlateFoundDistance_ =
        addParam(new TKVParamInteger("PlavikLicensePlateFoundDistance", 60, 0, 99999999));
    PlavikMatchDistance_ = addParam(new TKVParamInteger("PlavikMatchDistance", 60, 0, 99999999));
    PlavikMinimumConfidenceLevel_ = addParam(new TKVParamInteger("PlavikMinimumConfidenceLevel", 60, 0, 100));
    PlavikMinCharacterSize_ = addParam(new TKVParamInteger("PlavikMinCharacterSize", 12, 1, 1000));
    PlavikMaxCharacterSize_ = addParam(new TKVParamInteger("PlavikMaxCharacterSize", 95, 1, 1000));
    PlavikMaxProcessTime_ = addParam(new TKVParamInteger("PlavikMaxProcessTime", 1000, 10, 9999999));
    PlavikCountries_ = addParam(new TKVParamText("PlavikCountries", "NL"));
    PlavikSendProcessedFrames_ = addParam(new TKVParamBoolean("PlavikSendProcessedFrames", false));
    PlavikProcessType_ = addParam(makeChoice("PlavikProcessType", {"None", "Recorded frames", "Macro", "POS"}, "None"));
    PlavikPerspectiveCorrection_ = addParam(new TKVParamBoolean("PlavikPerspectiveCorrection", false));
    PlavikPerspectiveTopLeftX_ = addParam(new TKVParamFloat("PlavikPerspectiveTopLeftX", 0.1f, 0, 1));
    PlavikPerspectiveTopLeftY_ = addParam(new TKVParamFloat("PlavikPerspectiveTopLeftY", 0.1f, 0, 1));
    PlavikPerspectiveTopRightX_ = addParam(new TKVParamFloat("PlavikPerspectiveTopRightX", 0.9f, 0, 1));
    PlavikPerspectiveTopRightY_ = addParam(new TKVParamFloat("PlavikPerspectiveTopRightY", 0.1f, 0, 1));
    PlavikPerspectiveBottomLeftX_ = addParam(new TKVParamFloat("PlavikPerspectiveBottomLeftX", 0.1f, 0, 1));
    PlavikPerspectiveBottomLeftY_ = addParam(new TKVParamFloat("PlavikPerspectiveBottomLeftY", 0.9f, 0, 1));
    PlavikPerspectiveBottomRightX_ = addParam(new TKVParamFloat("PlavikPerspectiveBottomRightX", 0.9f, 0, 1));
    PlavikPerspectiveBottomRightY_ = addParam(new TKVParamFloat("PlavikPerspectiveBottomRightY", 0.9f, 0, 1));
    PlavikPerspectiveFrameWidth_ = addParam(new TKVParamInteger("PlavikPerspectiveFrameWidth", 1000, 1000, 10000));
    PlavikPerspectiveFrameHeight_ = addParam(new TKVParamInteger("PlavikPerspectiveFrameHeight", 1000, 1000, 10000));
    OsdBarOpacity_ = addParam(new TKVParamInteger("OsdBarOpacity", 50, 0, 100));
    OsdTextColor_ = addParam(new TKVParamColor("OsdTextColor", 0xBBBBBB));
    MivelActive_ = addParam(new TKVParamBoolean("MivelActive", false));
    MivelFaceSize_ = addParam(new TKVParamInteger("MivelFaceSize", 20, 10, 100));
    MivelSizeAsMinimum_ = addParam(new TKVParamBoolean("MivelSizeAsMinimum", false));
    TempEnabled_ = addParam(new TKVParamBoolean("TempEnabled", false));
    TempHigh_ = addParam(new TKVParamInteger("TempHigh", 10, INT32_MIN, INT32_MAX));
    TempLow_ = addParam(new TKVParamInteger("TempLow", -30, INT32_MIN, INT32_MAX));
    TempInterval_ = addParam(new TKVParamInteger("TempInterval", 1, 1, 2147483647));
    ThermalPollingType_ =
        addParam(makeChoice("ThermalPollingType", {"Continuous Polling", "Macro"}, "Continuous Polling"));
}

void TProcessSettings::setCameraType(uint32_t type)
{
    if (type == cameraType_) {
        return;
    }
    cameraType_ = type;
    rebuildFrameRates();
}

void TProcessSettings::rebuildFrameRates()
{
    const FrameRateChoices rates = frameRateChoices(cameraType_);
    // The selected index stays while the choices are replaced; selecting the default marks the parameter
    // only when the selection changes.
    CameraFramerate_->clearChoices();
    for (const std::string& choice : rates.choices) {
        CameraFramerate_->addChoice(choice);
    }
    CameraFramerate_->setDefaultText(rates.defaultText);
    CameraFramerate_->setText(rates.defaultText);
}

bool TProcessSettings::deleteFile()
{
    return kova::DeleteFile(fileName_);
}

void TProcessSettings::lockRead()
{
    lock_->lockRead();
}
void TProcessSettings::unlockRead()
{
    lock_->unlockRead();
}
void TProcessSettings::lockWrite()
{
    lock_->lockWrite();
}
void TProcessSettings::unlockWrite()
{
    lock_->unlockWrite();
}

void TProcessSettings::fromText(const std::string& text)
{
    readText(text);
}

int32_t TProcessSettings::readText(const std::string& text)
{
    int32_t read = 0;
    std::vector<std::string> lines;
    for (const std::string& line : kova::splitString(text, "\n", false)) {
        for (std::string& part : kova::splitString(line, "\r", false)) {
            lines.push_back(std::move(part));
        }
    }
    kova::TWriteLocker writer(*lock_);
    std::unordered_map<std::string, TKVParam*> byName;
    for (int32_t i = 0; i < size(); ++i) {
        byName[kova::lowerCase(item(i)->getName())] = item(i);
    }
    auto find = [&byName](const char* name) -> TKVParam* {
        auto it = byName.find(kova::lowerCase(name));
        return it == byName.end() ? nullptr : it->second;
    };
    for (const std::string& line : lines) {
        std::string name;
        std::string value;
        for (const std::string& field : kova::splitString(line, ";", true)) {
            const std::size_t equals = field.find('=');
            const std::string key = kova::trim(field.substr(0, equals));
            const std::string text = equals == std::string::npos ? std::string() : kova::trim(field.substr(equals + 1));
            if (kova::sameText(key, "name")) {
                name = text;
            } else if (kova::sameText(key, "value")) {
                value = text;
            }
            if (!name.empty() && !value.empty()) {
                break;
            }
        }
        auto it = byName.find(kova::lowerCase(name));
        if (it == byName.end()) {
            continue;
        }
        ++read;
        TKVParam* param = it->second;
        // The temperature pair stays ordered: high is never below low.
        if (name == "TempHigh") {
            if (TKVParam* low = find("TempLow")) {
                value = kova::intToStr(std::max(kova::strToIntDef(value, 0), low->getInteger()));
            }
        } else if (name == "TempLow") {
            if (TKVParam* high = find("TempHigh")) {
                value = kova::intToStr(std::min(kova::strToIntDef(value, 0), high->getInteger()));
            }
        }
        param->setText(value);
        // Continuous and motion-triggered storage exclude each other.
        if (name == "StorageContinuous") {
            StorageMotion_->setBool(!kova::strToBool(value));
        } else if (name == "StorageMotion") {
            StorageContinuous_->setBool(!kova::strToBool(value));
        }
    }
    return read;
}

void TProcessSettings::Load()
{
    kova::TIniFile ini(fileName_, crypto::settingsIniCipher(), false);
    // Older files hold one switch "ContinuousRecord" instead of the two storage switches. It is converted
    // only while the file has neither of them: once the two switches are saved they hold, so a later change
    // of them is not undone by the old key at every load.
    const std::string legacy = ini.readString(settingsSection, "ContinuousRecord", std::string());
    if (!legacy.empty() && !ini.valueExists(settingsSection, "StorageContinuous") &&
        !ini.valueExists(settingsSection, "StorageMotion")) {
        ini.writeString(settingsSection, "StorageContinuous", legacy);
        ini.writeString(settingsSection, "StorageMotion", legacy == "-1" ? "0" : "-1");
    }
    kova::TWriteLocker writer(*lock_);
    try {
        for (int32_t i = 0; i < size(); ++i) {
            TKVParam* param = item(i);
            param->setText(ini.readString(settingsSection, param->getName(), param->getText()));
            param->setModified(false);
        }
    } catch (const std::exception& error) {
        logger::Logger::instance().criticalf("%s %s", "Load", error.what());
    }
}

bool TProcessSettings::Save()
{
    kova::TIniFile ini(fileName_, crypto::settingsIniCipher(), false);
    {
        kova::TReadLocker reader(*lock_);
        try {
            for (int32_t i = 0; i < size(); ++i) {
                ini.writeString(settingsSection, item(i)->getName(), item(i)->getText());
            }
        } catch (const std::exception&) {
            vms_common::logger::logCaughtException("Save", vms_common::logger::ExceptionLogLevel::Critical);
        }
    }
    return ini.updateFile();
}

void TProcessSettings::assign(const TProcessSettings& other)
{
    if (&other == this) {
        return;
    }
    {
        kova::TWriteLocker writer(*lock_);
        if (other.cameraType_ != cameraType_) {
            cameraType_ = other.cameraType_;
            rebuildFrameRates();
        }
        const int32_t count = std::min(size(), other.size());
        for (int32_t i = 0; i < count; ++i) {
            param::copyParamValue(*item(i), *other.item(i));
        }
    }
    processId_ = other.processId_;
    profileId_ = other.profileId_;
}

}  // namespace vms_common::kova_core
