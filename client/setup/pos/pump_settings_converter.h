// Between a recording server's POS and FTP records and the models the POS setup edits: the loaders fill
// the models from the records (the caller holds each record's read lock), and the writers turn the models
// into the two ini texts the settings bar sends to the server, enciphered with the site key set.
//
//   PumpSettingsConverter converter;
//   converter.serverId = server.serverId;
//   converter.deviceList = server.devices.get();
//   pos.lockRead(); converter.loadPumps(&pos, pumps); PumpSettingsConverter::loadPosConnection(&pos, model);
//   pos.unlockRead();
//   const std::string text = PumpSettingsConverter::makePosSettingsText(model, pumps);   // empty: send nothing
//
// Without a site key set, or when enciphering fails, the texts are empty ("no site key" is logged): the
// passwords they hold never leave in the clear. A value the ini text cannot carry (a line break, a NUL byte)
// makes its text empty too, with a line naming the key: the server never receives settings without it.
#pragma once

#include <cstdint>
#include <string>

class PumpsModel;
class SetupPosModel;

namespace vms_common::pos {
class TPOSSettings;
}  // namespace vms_common::pos
namespace vms_common::kova_core {
class TFtpSettings;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

class PumpSettingsConverter {
public:
    // Empties the model; with settings, one pump per pump of the settings in their order (ids 0, 1, ...),
    // and, when a device list is set, one dome per link with the device's display name (empty when the
    // list does not hold the device under serverId). The device list is searched under its shared lock,
    // taken after the caller's lock of the settings.
    void loadPumps(const vms_common::pos::TPOSSettings* settings, PumpsModel& model) const;

    // The POS fields of the model; without settings inactive, empty texts and port "7500".
    static void loadPosConnection(const vms_common::pos::TPOSSettings* settings, SetupPosModel& model);
    // The FTP fields of the model; without settings inactive, empty texts and port "21", the FTP default.
    static void loadFtpConnection(const vms_common::kova_core::TFtpSettings* settings, SetupPosModel& model);

    // "POSConnection" and one "PumpSetting<number>" per pump, enciphered; a port text that is no number is
    // written as 0.
    static std::string makePosSettingsText(const SetupPosModel& model, const PumpsModel& pumps);
    // Section "FTP", enciphered.
    static std::string makeFtpSettingsText(const SetupPosModel& model);

    uint64_t serverId = 0;
    // Not owned; null lists the pumps without domes.
    vms_common::kova_core_client::TDeviceSettingsList* deviceList = nullptr;
};
