// The device ini form of the device record: section "Device" with one key per parameter and a format
// version, as stored in "Device.ini" and sent by the recording servers in their device lists.
#include <exception>
#include <fstream>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

using namespace vms_common::param;

namespace {

const char* const deviceSection = "Device";
const char* const versionKey = "Version";
const char* const deviceIniName = "Device.ini";

// Keys left out of a file that must not carry the device's credentials, address, control ports and the
// multicast targets of streams 1 and 2.
const char* const connectionKeys[] = {
    "CameraAdminName",
    "CameraAdminPassword",
    "CameraAddress",
    "CameraPort",
    "CameraStreamPort",
    "CameraRtspPort",
    "StatusStream1MulticastAddress",
    "StatusStream1MulticastPort",
    "StatusStream2MulticastAddress",
    "StatusStream2MulticastPort",
    "Stream1MulticastAddress",
    "Stream1MulticastPort",
    "Stream2MulticastAddress",
    "Stream2MulticastPort",
    "StreamUri",
};

bool fileReadable(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

}  // namespace

void TDeviceSettings::writeToIni(kova::TIniFile& ini)
{
    ini.writeString(deviceSection, versionKey, deviceIniVersion);
    for (const TKVParam* param : params()) {
        ini.writeString(deviceSection, param->getName(), param->getText());
    }
}

void TDeviceSettings::readFromIni(kova::TIniFile& ini)
{
    std::string value;
    for (TKVParam* param : params()) {
        if (ini.getValue(deviceSection, param->getName(), value)) {
            param->setText(value);
        }
        param->setModified(false);
    }
    updateStreamInfo();
}

void TDeviceSettings::saveDeviceIni(bool stripConnection)
{
    kova::ForceDirectories(deviceFolder);
    kova::TIniFile ini(deviceFolder + deviceIniName, crypto::settingsIniCipher(), false);
    try {
        writeToIni(ini);
        if (stripConnection) {
            for (const char* key : connectionKeys) {
                ini.deleteKey(deviceSection, key);
            }
        }
        ini.updateFile();
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("Save", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void TDeviceSettings::loadDeviceIni()
{
    const std::string path = deviceFolder + deviceIniName;
    const bool existed = kova::FileExists(path);
    kova::TIniFile ini(path, crypto::settingsIniCipher(), false);

    // A file that exists but gives no device section could not be read or deciphered (damage, other
    // keys, permissions). Upgrading it would replace the stored device by a default one, so it is left
    // as it is and reported.
    if (existed && (!fileReadable(path) || !ini.sectionExists(deviceSection))) {
        vms_common::logger::Logger::instance().errorf("%s: cannot read %s, the file is left unchanged", "loadDeviceIni",
                                                      path.c_str());
        std::string unused;
        loadPrivacyMask(unused);
        return;
    }

    std::string version;
    try {
        readFromIni(ini);
        ini.getValue(deviceSection, versionKey, version);
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("Load", vms_common::logger::ExceptionLogLevel::Critical);
    }

    bool changed = false;
    bool write = false;
    if (version.empty() || version == "1.0") {
        if (version.empty() && kova::sameText(CameraType->getText(), "Ryx")) {
            CameraType->setText("Kova");
        }
        switch (getCameraBrandId(CameraType->getText())) {
        case brandActi:
        case brandOpgal:
            CameraPort->setValue(80);
            break;
        case brandRyx:
            CameraPort->setValue(80);
            CameraStreamPort->setValue(8008);
            break;
        case brandKova:
            CameraPort->setValue(51410);
            CameraStreamPort->setValue(51411);
            break;
        default:
            CameraPort->setValue(80);
            CameraStreamPort->setValue(80);
            break;
        }
        changed = true;
    }
    if (version == deviceIniVersion && getCameraBrandId(CameraType->getText()) == brandPelmarMegapixel &&
        EventPort->getText().empty()) {
        EventPort->setText("5656");
        createUidIfEmpty();
        write = true;
    } else {
        const bool created = createUidIfEmpty();
        write = changed || created;
    }
    if (write) {
        writeToIni(ini);
    }
    ini.updateFile();

    std::string unused;
    loadPrivacyMask(unused);
}

// The encrypted text goes to a recording server, so it is enciphered with the site key set the server
// shares; without one nothing is given (never the plain text).
std::string TDeviceSettings::toIniText(bool encrypted)
{
    kova::TIniFile ini(nullptr, false);
    writeToIni(ini);
    return encrypted ? encipherForPeer(ini.getText(), "toIniText") : ini.getText();
}

std::string TDeviceSettings::exportIniText()
{
    kova::TIniFile ini(nullptr, false);
    writeToIni(ini);
    for (const char* key : connectionKeys) {
        ini.deleteKey(deviceSection, key);
    }
    return ini.getText();
}

// Texts come from a recording server (site key set) or from a "Device.ini" this client wrote (local
// set). A text with the encrypted prefix that opens with neither is logged and changes nothing.
void TDeviceSettings::fromIniText(const std::string& text)
{
    std::optional<std::string> plain;
    if (crypto::hasEncryptedPrefix(text)) {
        plain = crypto::tryDecrypt(text, crypto::KeySet::site);
        if (!plain) {
            plain = crypto::tryDecrypt(text, crypto::KeySet::local);
        }
        if (!plain) {
            vms_common::logger::Logger::instance().errorf("fromIniText: the text does not decipher; it is ignored");
            return;
        }
    } else {
        plain = text;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(*plain);
    readFromIni(ini);
}

}  // namespace vms_common::kova_core
