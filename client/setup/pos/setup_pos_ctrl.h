// The controller of the setup mode's POS page: the editable copy of the selected recording server's POS
// and FTP connections, its POS link status and its pumps with their linked domes. It sends and receives
// nothing itself: its owners feed it the server's replies (under the records' read locks) and send the two
// texts it makes when the settings bar saves.
//
//   SetupPosCtrl pos(std::move(preview));
//   pos.init();  pos.attachToWidget(container);
//   pos.setServerId(id); pos.setDeviceSettingsList(devices);
//   settings.lockRead(); pos.loadPosSettings(&settings); settings.unlockRead();
//   if (pos.isModified()) { send(0x401100FE, pos.getPosSettingsText()); send(0x401100FD, ...); }
//
// The texts are enciphered with the site key set and empty without one (nothing may be sent then). UI
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/setup/pos/kova_pos_page.h"
#include "client/setup/pos/pump_ctrls.h"
#include "client/setup/pos/pump_models.h"
#include "client/setup/pos/pump_settings_converter.h"
#include "client/views/setup/setup_record_models.h"

class QWidget;

namespace vms_common::pos {
class TPOSSettings;
}  // namespace vms_common::pos
namespace vms_common::kova_core {
class TFtpSettings;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

class SetupPosCtrl {
public:
    static constexpr int kPresetImageWidth = 180;
    static constexpr int kPresetImageHeight = 145;

    // preview: the live preview of the pump dialog's link settings; clock: as PumpDeviceSettingsCtrl's.
    explicit SetupPosCtrl(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock = {});
    ~SetupPosCtrl();
    SetupPosCtrl(const SetupPosCtrl&) = delete;
    SetupPosCtrl& operator=(const SetupPosCtrl&) = delete;

    // Once, after the owner callbacks are set: the page observes the model, gets its validators and the
    // pump overview, and is hidden until the settings bar shows it.
    void init();
    // The page joins the container's layout; the container must not be destroyed before this controller.
    void attachToWidget(QWidget* container);
    void setReadOnly(bool readOnly);
    // After setReadOnly: the page's enabling rule reads the read-only flag.
    void setPageEnabled(bool enabled);
    void setServerId(uint64_t id);
    void setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list);
    // Stored without repainting: the settings replies that follow show it.
    void setPosConnected(bool connected);
    // The caller holds the record's read lock (and no lock of the device list). Null: the defaults.
    void loadPosSettings(const vms_common::pos::TPOSSettings* settings);
    void loadFtpSettings(const vms_common::kova_core::TFtpSettings* settings);
    // Empty without a site key set.
    std::string getPosSettingsText() const;
    std::string getFtpSettingsText() const;
    // Whether any pump links the device (a camera about to be deleted).
    bool usesDevice(int deviceId) const;
    // Takes a deleted camera out of the pumps that link it.
    void removeDevice(int deviceId);
    // Raises no callback.
    void setModified(bool value);
    bool isModified() const { return modified; }
    // Whether the POS text (the POS connection and the pumps) or the FTP text differs from what the server
    // sent: a save sends only the texts that do.
    bool posSettingsChanged() const;
    bool ftpSettingsChanged() const;
    // A finished save: what the page shows is what the server holds now.
    void keepAsSaved();
    // The page shows again what the server sent last, unmodified; raises no callback.
    void revertEdits();

    // The overview was double-clicked: the pump dialog on a copy of the pumps.
    void editPumpSettings();

    SetupPosModel model;
    PumpsModel pumps;
    TfoKovaPOS page;
    PumpCtrl pumpCtrl;
    PumpDetailCtrl pumpDetailCtrl;
    PumpSettingsConverter converter;
    vms_common::kova_core_client::TDeviceSettingsList* deviceList = nullptr;  // Not owned.
    uint64_t serverId = 0;
    bool modified = false;
    // Raised after each change: whether the page now differs from what the server sent.
    std::function<void(bool)> onChanged;
    // (device id, preset, timeout in minutes).
    std::function<void(int, int, int)> onHomePresetSet;
    // (device id).
    std::function<void(int)> onAccepted;
    // (device id, preset (0: home), width, height).
    std::function<void(int, int, int, int)> onPresetImageRequested;

private:
    void changed();
    // Whether the connections or the pumps differ from what the server sent.
    bool differsFromHeld() const;

    // What the server sent last (or what was saved since).
    SetupPosModel heldConnections_;
    PumpsModel heldPumps_;
    // The pumps were edited (the pump dialog accepted, a linked camera taken out) since.
    bool pumpsEdited_ = false;
    int shownDeviceId();
    void requestPresetImage(int preset);
    void forwardAccepted();
    void forwardHomePresetSet();
};
