#include "client/macros/convert/kova_macro_converter.h"

#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/macros/convert/macro_monitor_list.h"
#include "client/macros/convert/macro_number_text.h"
#include "client/macros/models/macro_models.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/viewer_panel_counter.h"
#include "client/views/config/layout_name_order.h"
#include "client/views/rest/rest_data_service.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/repositories/repositories_data_model.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

#include <QCoreApplication>
#include <QString>

#include <sstream>

namespace {

using vms_common::kova_core_client::TKovaServer;

constexpr int kConverterMaxLines = 6;
constexpr int kConverterSignalIoModule = 12;
constexpr int kConverterActionOutput = 7;
constexpr const char* kConverterAllLocations = "All locations";
constexpr const char* kConverterOnvifCollection = "onvifaudio";

QString converterTr(const char* text)
{
    return QCoreApplication::translate("KovaMacroConverter", text);
}

// The translator's conversion: an ASCII text (nearly every one) is written straight into the result,
// without the byte array and second copy of QString's own.
std::string converterUtf8(const QString& text)
{
    return ryx::Translator::utf8Text(text);
}

QString converterQ(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

bool converterBlank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// The value of the first entry of exactly that name; empty when none.
std::string converterText(const std::vector<MacroParameter>& parameters, const std::string& name)
{
    for (const MacroParameter& parameter : parameters) {
        if (parameter.name == name) {
            return parameter.value;
        }
    }
    return {};
}

// One row as the texts read it.
struct ConverterRow {
    const std::string& name;
    const std::vector<MacroParameter>& parameters;
    bool ioModule;
    bool isSignal;
};

template <typename Items, typename MakeRow, typename Phrase>
std::string converterAssemble(const Items& items, const QString& header, MakeRow makeRow, Phrase phrase)
{
    if (items.empty()) {
        return {};
    }
    std::ostringstream text;
    text << converterUtf8(header) << "\n";
    int written = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        text << (i + 1) << ": " << phrase(makeRow(items[i])) << "\n";
        ++written;
        if (i + 1 == items.size()) {
            break;
        }
        if (written == kConverterMaxLines) {
            text << "...\n";
            break;
        }
    }
    return text.str();
}

// The device a row names: by its name where the servers know it, "any device", or by its number; nothing
// for none.
std::string converterDevicePhrase(const std::string& deviceText, std::optional<int32_t> deviceNumber,
                                  const std::string& device)
{
    if (converterBlank(deviceText) || (deviceNumber && *deviceNumber <= 0)) {
        return std::string();
    }
    if (!device.empty()) {
        return converterUtf8(converterTr("on device '%1' ").arg(converterQ(device)));
    }
    if (deviceNumber == macroAnyDeviceId) {
        return converterUtf8(converterTr("on any device "));
    }
    return converterUtf8(converterTr("on device '%1' ").arg(converterQ(deviceText)));
}

}  // namespace

KovaMacroConverter::KovaMacroConverter(int converterMode) : mode(converterMode)
{
    const char* const viewer[] = {"PlaySound",
                                  "SwitchMultiLayout",
                                  "TriggerSignal",
                                  "SwitchLayout",
                                  "SelectMonitor",
                                  "SelectPanel",
                                  "SelectDevice",
                                  "SelectNextPanel",
                                  "SelectPreviousPanel",
                                  "ClearPanel",
                                  "SelectCameraSequence",
                                  "StopCameraSequence",
                                  "SetOriginalLayout",
                                  "ShowSystemWarningDialog",
                                  "ShowExportImageDialog",
                                  "ShowBookmarkDialog",
                                  "SelectDeviceFromEvent",
                                  "SelectDeviceFromPanel",
                                  "SelectMapImage",
                                  "SelectMapItem",
                                  "MapItemBlink",
                                  "MapItemBlinkDuration",
                                  "MapItemChangeColor",
                                  "ShowGPSCoordinates",
                                  "SelectOsdStyle",
                                  "SetPlaybackDateTime",
                                  "SetTextColor",
                                  "SetText",
                                  "StartMicrophoneConversation",
                                  "StopMicrophoneConversation",
                                  "ShowMessageBox",
                                  "SelectOSMStyle"};
    for (const char* name : viewer) {
        actionTypes[name] = 3;
    }
    for (const char* name : {"MacroSetActive", "MacroSetInactive", "MacroExecute", "MacroTerminate", "Wait"}) {
        actionTypes[name] = mode == 1 ? 4 : 3;
    }
    for (const char* name : {"SetProfileSetting", "SwitchProfile", "TagVideoStart", "TagVideoStop"}) {
        actionTypes[name] = mode == 1 ? 4 : 5;
    }
    if (mode == 1) {
        actionTypes["LicenseToWhiteList"] = 4;
        actionTypes["XMLDeleteRecord"] = 4;
    }
    const char* const camera[] = {"GrabLicensePlate",
                                  "GoToPreset",
                                  "XMLEnrollPerson",
                                  "AlarmOutputOn",
                                  "AlarmOutputOff",
                                  "DayNightMode",
                                  "AuxOn",
                                  "AuxOff",
                                  "Wiper",
                                  "Infrared",
                                  "StartTour",
                                  "StopTour",
                                  "SendGenericEvent",
                                  "SendDeviceCommand",
                                  "EnableVCA",
                                  "EnableDorsk",
                                  "SetOSDColor",
                                  "SetOSDBorderColor",
                                  "SetOSDText1",
                                  "SetOSDText2",
                                  "FetchAndStoreThermal",
                                  "EnablePrivacyMask",
                                  "SetOSM1",
                                  "SetOSM2",
                                  "SetOSM3",
                                  "SetOSM4"};
    for (const char* name : camera) {
        actionTypes[name] = 1;
    }
    actionTypes["DetectColor"] = 2;
    actionTypes["TriggerAlarmOutput"] = kConverterActionOutput;
    actionTypes["ResetAlarmOutput"] = kConverterActionOutput;
    for (const char* name : {"GET", "POST", "PUT", "UPDATE", "DELETE"}) {
        actionTypes[name] = 9;
    }
    for (const char* name : {"Bandwidth", "Framerate", "Resolution", "GOV", "Bitrate"}) {
        actionTypes[name] = 10;
    }
}

int KovaMacroConverter::actionSourceType(const std::string& name)
{
    if (name.find('.') != std::string::npos) {
        return 8;
    }
    return actionTypes.emplace(name, 0).first->second;
}

std::string KovaMacroConverter::itemServerPhrase(const std::string& serverText,
                                                 std::optional<uint64_t> serverNumber) const
{
    // A text that is no whole number names no server: it is shown as it is, never read as another id.
    if (!serverNumber) {
        return converterBlank(serverText) ? std::string()
                                          : converterUtf8(converterTr("On server '%1' ").arg(converterQ(serverText)));
    }
    if (*serverNumber == 0) {
        return {};
    }
    const std::string name = serverName(*serverNumber);
    if (!name.empty()) {
        return converterUtf8(converterTr("On server '%1' ").arg(converterQ(name)));
    }
    if (*serverNumber == 1) {
        return converterUtf8(converterTr("On all servers "));
    }
    return converterUtf8(converterTr("On server '%1' ").arg(converterQ(serverText)));
}

void KovaMacroConverter::conditionsToText(MacroModel& model)
{
    const QString header =
        model.conditionAnd
            ? converterTr("If all of the following conditions are met within %1 seconds:").arg(model.timeout)
            : converterTr("If any of the following conditions are met:");
    model.signalsText = converterAssemble(
        model.signalsModel.items, header,
        [](const MacroSignalModel& s) {
            return ConverterRow{s.name, s.parameters, s.sourceType == kConverterSignalIoModule, true};
        },
        [this](const ConverterRow& row) {
            const std::string serverText = converterText(row.parameters, "serverid");
            const auto serverNumber = macroWholeUInt64(serverText);
            std::string line = itemServerPhrase(serverText, serverNumber);
            if (!row.name.empty()) {
                line += translator.translate("Signal", row.name) + " ";
            }
            const std::string deviceText = converterText(row.parameters, "deviceid");
            const auto deviceNumber = macroWholeInt32(deviceText);
            const std::string device =
                servers ? deviceName(serverNumber.value_or(0), deviceNumber.value_or(0), row.ioModule) : std::string();
            std::string value;
            const std::string valueText = converterText(row.parameters, "value");
            if (!valueText.empty() && valueText != device) {
                value = valueText;
            }
            const std::string parameterValue = converterText(row.parameters, "parametervalue");
            if (!parameterValue.empty() && parameterValue != device) {
                value = parameterValue;
            }
            if (row.name == "CounterEvent") {
                line += converterUtf8(
                    converterTr("with action '%1' with value '%2' ")
                        .arg(converterQ(counterName(value)), converterQ(converterText(row.parameters, "extravalue"))));
            } else if (!value.empty()) {
                line += converterUtf8(
                    converterTr("with value '%1' ").arg(QCoreApplication::translate("Signal", value.c_str())));
            }
            line += converterDevicePhrase(deviceText, deviceNumber, device);
            const std::string location = converterText(row.parameters, "devicelocation");
            if (location == kConverterAllLocations) {
                line += converterUtf8(converterTr("on all locations"));
            } else if (!location.empty()) {
                line += converterUtf8(converterTr("on location '%1'").arg(converterQ(location)));
            }
            return line;
        });
}

void KovaMacroConverter::actionsToText(MacroModel& model)
{
    model.actionsText = converterAssemble(
        model.actionsModel.items, converterTr("Perform the following actions:"),
        [](const MacroActionModel& a) {
            return ConverterRow{a.name, a.parameters, a.sourceType == kConverterActionOutput, false};
        },
        [this](const ConverterRow& row) {
            const std::string serverText = converterText(row.parameters, "serverid");
            const auto serverNumber = macroWholeUInt64(serverText);
            std::string line = itemServerPhrase(serverText, serverNumber);
            if (!row.name.empty()) {
                line += translator.translate("Action", row.name) + " ";
            }
            const std::string deviceText = converterText(row.parameters, "deviceid");
            const auto deviceNumber = macroWholeInt32(deviceText);
            const std::string device =
                servers ? deviceName(serverNumber.value_or(0), deviceNumber.value_or(0), row.ioModule) : std::string();
            const std::string value = converterText(row.parameters, "value");
            if (!value.empty() && value != device) {
                std::string shown = value;
                if (row.name == "GoToPreset") {
                    const auto preset = macroWholeInt32(value);
                    if (preset && *preset != 0) {
                        shown = presetName(serverNumber.value_or(0), deviceNumber.value_or(0), *preset - 1);
                    }
                } else if (row.name == "SelectMonitor") {
                    shown = monitorName(value);
                } else if (row.name == "SelectMapImage") {
                    shown = configItemName(10, value);
                } else if (row.name == "SelectMapItem") {
                    shown = configItemName(11, value);
                } else if (row.name == "StartMicrophoneConversation" || row.name == "StopMicrophoneConversation") {
                    shown = onvifDeviceLookUp(value);
                }
                const QString translated = QCoreApplication::translate("Action", shown.c_str());
                const bool withExtra = row.name == "SelectDeviceFromPanel" || row.name == "Bandwidth" ||
                                       row.name == "Framerate" || row.name == "Resolution" || row.name == "GOV" ||
                                       row.name == "Bitrate";
                if (withExtra) {
                    line +=
                        converterUtf8(converterTr("with action '%1' with value '%2' ")
                                          .arg(translated, converterQ(converterText(row.parameters, "extravalue"))));
                } else {
                    line += converterUtf8(converterTr("with value '%1' ").arg(translated));
                }
            }
            line += converterDevicePhrase(deviceText, deviceNumber, device);
            const std::string location = converterText(row.parameters, "devicelocation");
            if (location == kConverterAllLocations) {
                line += converterUtf8(converterTr("on all locations "));
            } else if (!location.empty()) {
                line += converterUtf8(converterTr("on location '%1' ").arg(converterQ(location)));
            }
            return line;
        });
}

std::string KovaMacroConverter::readServer(uint64_t serverId,
                                           const std::function<std::string(TKovaServer&)>& read) const
{
    if (!servers) {
        return {};
    }
    kova::TReadLocker reader(*servers->lock);
    TKovaServer* server = servers->FindById(serverId);
    return server ? read(*server) : std::string();
}

std::string KovaMacroConverter::serverName(uint64_t serverId) const
{
    return readServer(serverId, [](TKovaServer& server) { return server.GetDescription(); });
}

std::string KovaMacroConverter::deviceName(uint64_t serverId, int deviceId, bool ioModule) const
{
    return readServer(serverId, [&](TKovaServer& server) -> std::string {
        if (ioModule) {
            vms_common::kova_core::AdamIOSettingsList& modules = *server.ioDevices;
            std::optional<kova::TReadLocker> moduleReader;
            if (modules.lock) {
                moduleReader.emplace(*modules.lock);
            }
            for (vms_common::kova_core::AdamIOSettings* module : *modules.items) {
                if (module && module->getServerId() == serverId && module->getId() == deviceId) {
                    return module->getDeviceName();
                }
            }
            return {};
        }
        server.devices->lockShared();
        const vms_common::kova_core::TDeviceSettings* device = server.devices->findById(deviceId);
        std::string name = device ? device->getDisplayName() : std::string();
        server.devices->unlockShared();
        return name;
    });
}

std::string KovaMacroConverter::presetName(uint64_t serverId, int deviceId, int index) const
{
    return readServer(serverId, [&](TKovaServer& server) {
        server.devices->lockShared();
        const vms_common::kova_core::TDeviceSettings* device = server.devices->findById(deviceId);
        std::string name;
        if (device) {
            const kova::StringList presets = device->getDomePresetList();
            if (index >= 0 && index < presets.count()) {
                name = presets.lines[size_t(index)];
            }
        }
        server.devices->unlockShared();
        return name;
    });
}

std::string KovaMacroConverter::monitorName(const std::string& id) const
{
    if (!monitors) {
        return {};
    }
    std::string result;
    for (int i = 0; i < monitors->monitorCount(); ++i) {
        if (monitors->monitorIdentifier(i) == id) {
            result = monitors->monitorName(i) + " " + monitors->monitorAddress(i);
        }
    }
    return result;
}

std::string KovaMacroConverter::counterName(const std::string& value) const
{
    if (!layouts) {
        return value;
    }
    for (TLayout* layout : *layouts) {
        if (!layout) {
            continue;
        }
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            if (dynamic_cast<TfoViewerPanelCounter*>(panel) && converterUtf8(panel->getTagText()) == value) {
                return panel->name;
            }
        }
    }
    return value;
}

std::string KovaMacroConverter::configItemName(int kind, const std::string& uid) const
{
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(kind);
    if (!controller) {
        return {};
    }
    return converterUtf8(controller->data(converterQ(uid), "Name", false).toString());
}

std::string KovaMacroConverter::onvifDeviceLookUp(const std::string& id)
{
    DataService service(kConverterOnvifCollection);
    // One reload per converter: a text of many microphone actions must not block the UI once per action.
    if (!onvifReloaded_) {
        onvifReloaded_ = true;
        service.reload({}, {}, [](int, const std::string&) {});
    }
    std::string name;
    std::string host;
    if (const auto* records = dynamic_cast<const vms_common::repositories::IDataModel*>(service.model())) {
        records->forEach(std::function<bool(const vms_common::data_dict::resources::Object&)>(
            OnvifAudioDeviceMatch(name, host, id)));
    }
    return name + " : " + host;
}
