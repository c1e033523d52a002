// The device ini form of the device record: section "Device" with one key per parameter and a format
// version, as stored in "Device.ini" and sent by the recording servers in their device lists.
#include <exception>
#include <fstream>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/text/text_conversions.h"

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
    kova::TIniFile ini(deviceFolder + deviceIniName, true, false);
    try {
        writeToIni(ini);
        if (stripConnection) {
            for (const char* key : connectionKeys) {
                ini.deleteKey(deviceSection, key);
            }
        }
        ini.updateFile();
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().criticalf("%s failed with exception: %s", "Save", e.what());
    }
}

void TDeviceSettings::loadDeviceIni()
{
    const std::string path = deviceFolder + deviceIniName;
    const bool existed = kova::FileExists(path);
    kova::TIniFile ini(path, true, false);

    // A file that exists but gives no device section could not be read or deciphered (damage, other
    // keys, permissions). Upgrading it would replace the stored device by a default one, so it is left
    // as it is and reported.
    if (existed && (!fileReadable(path) || !ini.sectionExists(deviceSection))) {
        vms_common::logger::Logger::instance().errorf("%s: cannot read %s, the file is left unchanged",
                                                      "loadDeviceIni", path.c_str());
        std::string unused;
        loadPrivacyMask(unused);
        return;
    }

    std::string version;
    try {
        readFromIni(ini);
        ini.getValue(deviceSection, versionKey, version);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().criticalf("%s failed with exception: %s", "Load", e.what());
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

std::string TDeviceSettings::toIniText(bool encrypted)
{
    kova::TIniFile ini(encrypted, false);
    writeToIni(ini);
    return ini.getText();
}

void TDeviceSettings::fromIniText(const std::string& text)
{
    kova::TIniFile ini(true, false);
    ini.setText(text);
    readFromIni(ini);
}

}  // namespace vms_common::kova_core
