#include "client/setup/pos/pump_settings_converter.h"

#include <iterator>
#include <string>

#include "client/setup/pos/pump_models.h"
#include "client/views/setup/setup_record_models.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/pos/pos_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"

namespace {

constexpr const char* kPosDefaultPortText = "7500";
constexpr const char* kFtpDefaultPortText = "21";

std::string pumpLinkKey(const char* name, size_t index)
{
    return std::string(name) + "." + std::to_string(index);
}

// An ini writer refuses a value it cannot hold (a line break, a NUL byte): such a text is not made at all,
// rather than sent without the value and reported saved.
class PumpIniWriter {
public:
    explicit PumpIniWriter(const char* operation) : operation_(operation) {}

    void text(const char* section, const char* key, const std::string& value)
    {
        if (!ini.writeString(section, key, value)) {
            refuse(section, key);
        }
    }
    void number(const std::string& section, const std::string& key, int value)
    {
        if (!ini.writeInteger(section, key, value)) {
            refuse(section.c_str(), key.c_str());
        }
    }
    void flag(const char* section, const char* key, bool value)
    {
        if (!ini.writeBool(section, key, value)) {
            refuse(section, key);
        }
    }
    bool refused() const { return refused_; }

    kova::TIniFile ini{nullptr, false};

private:
    void refuse(const char* section, const char* key)
    {
        if (!refused_) {
            vms_common::logger::Logger::instance().errorf(
                "%s: %s/%s holds a character the settings text cannot carry (a line break or NUL); nothing is sent",
                operation_, section, key);
        }
        refused_ = true;
    }

    const char* operation_;
    bool refused_ = false;
};

// The plain ini text enciphered for the server; the plain copy is wiped, it holds a password.
std::string encipheredIniText(const kova::TIniFile& ini, const char* operation)
{
    std::string plain = ini.getText();
    std::string text = vms_common::kova_core::encipherForPeer(plain, operation);
    crypto::wipe(plain);
    return text;
}

}  // namespace

void PumpSettingsConverter::loadPumps(const vms_common::pos::TPOSSettings* settings, PumpsModel& model) const
{
    model.pumps.clear();
    if (settings == nullptr) {
        return;
    }
    for (const vms_common::pos::TPumpSettings* pump : settings->pumps) {
        if (pump == nullptr) {
            continue;
        }
        PumpsModel::Pump entry;
        entry.id = model.nextId();
        entry.number = pump->number;
        if (deviceList != nullptr) {
            for (const vms_common::pos::TPumpDeviceSettings* link : pump->devices) {
                if (link == nullptr) {
                    continue;
                }
                PumpDeviceModel device;
                device.deviceId = link->deviceId;
                device.preset1 = link->preset1;
                device.preset2 = link->preset2;
                device.grabImageTime = link->grabImageTime;
                device.timeToPreset2 = link->timeToPreset2;
                device.timeToHomePreset = link->timeToHomePreset;
                deviceList->lockShared();
                if (const vms_common::kova_core::TDeviceSettings* found = deviceList->find(serverId, link->deviceId)) {
                    device.deviceName = found->getDisplayName();
                }
                deviceList->unlockShared();
                entry.devices.devices.push_back(std::move(device));
            }
        }
        model.pumps.push_back(std::move(entry));
    }
}

void PumpSettingsConverter::loadPosConnection(const vms_common::pos::TPOSSettings* settings, SetupPosModel& model)
{
    crypto::wipe(model.posPassword);
    if (settings == nullptr) {
        model.posActive = false;
        model.posHost.clear();
        model.posPort = kPosDefaultPortText;
        model.posUsername.clear();
        return;
    }
    model.posActive = settings->active;
    model.posHost = settings->host;
    model.posPort = std::to_string(settings->port);
    model.posUsername = settings->username;
    model.posPassword = settings->password;
}

void PumpSettingsConverter::loadFtpConnection(const vms_common::kova_core::TFtpSettings* settings, SetupPosModel& model)
{
    crypto::wipe(model.ftpPassword);
    if (settings == nullptr) {
        model.ftpActive = false;
        model.ftpHost.clear();
        model.ftpPort = kFtpDefaultPortText;
        model.ftpUsername.clear();
        model.ftpPath.clear();
        return;
    }
    model.ftpActive = settings->active;
    model.ftpHost = settings->host;
    model.ftpPort = std::to_string(settings->port);
    model.ftpUsername = settings->userName;
    model.ftpPassword = settings->password;
    model.ftpPath = settings->path;
}

std::string PumpSettingsConverter::makePosSettingsText(const SetupPosModel& model, const PumpsModel& pumps)
{
    static constexpr const char* kLinkKeys[] = {"DeviceId",      "Preset1",       "Preset2",
                                                "GrabImageTime", "TimeToPreset2", "TimeToHomePreset"};
    PumpIniWriter writer("makePosSettingsText");
    writer.flag("POSConnection", "Active", model.posActive);
    writer.text("POSConnection", "Host", model.posHost);
    writer.number("POSConnection", "Port", kova::strToIntDef(model.posPort, 0));
    writer.text("POSConnection", "Username", model.posUsername);
    writer.text("POSConnection", "Password", model.posPassword);
    for (const PumpsModel::Pump& pump : pumps.pumps) {
        const std::string section = "PumpSetting" + std::to_string(pump.number);
        for (size_t i = 0; i < pump.devices.devices.size(); ++i) {
            const PumpDeviceModel& d = pump.devices.devices[i];
            const int values[] = {d.deviceId,      d.preset1,       d.preset2,
                                  d.grabImageTime, d.timeToPreset2, d.timeToHomePreset};
            for (size_t k = 0; k < std::size(kLinkKeys); ++k) {
                writer.number(section, pumpLinkKey(kLinkKeys[k], i), values[k]);
            }
        }
    }
    return writer.refused() ? std::string() : encipheredIniText(writer.ini, "makePosSettingsText");
}

std::string PumpSettingsConverter::makeFtpSettingsText(const SetupPosModel& model)
{
    PumpIniWriter writer("makeFtpSettingsText");
    writer.flag("FTP", "FTPActive", model.ftpActive);
    writer.text("FTP", "FTPHost", model.ftpHost);
    writer.number("FTP", "FTPPort", kova::strToIntDef(model.ftpPort, 0));
    writer.text("FTP", "FTPUserName", model.ftpUsername);
    writer.text("FTP", "FTPPassword", model.ftpPassword);
    writer.text("FTP", "FTPPath", model.ftpPath);
    return writer.refused() ? std::string() : encipheredIniText(writer.ini, "makeFtpSettingsText");
}
