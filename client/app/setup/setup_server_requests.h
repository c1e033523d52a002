// SetupServerRequests: what the setup pages send to the recording server that is current in the setup mode:
// the setup notice, raw packets and commands of the device page, the saved server settings, a profile's
// activation and process settings, the POS page's process requests and home presets, and a device's web
// page through the server's proxy. Each request goes to the setup-mode controller's current server when it
// is sent; without one nothing is sent.
//
//   SetupServerRequests requests(admin);         // lives as long as the setup-mode controller
//   devices->setPacketSender([&](TNVPacket* packet) { return requests.sendToServer(packet); });
//   requests.setServerNotice(false);             // this client is now in setup on the server
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

class TCtrlMainAdmin;

namespace vms_common::kova_core {
class TKovaSettings;
}
namespace vms_common::kova_core_client {
class TKovaServer;
}
namespace vms_common::network {
class TNVPacket;
}

class SetupServerRequests {
public:
    // The setup notice: one boolean, false while this client is in setup on the server.
    static constexpr uint32_t kSetupNotice = 0x401100D9;
    // Through which a device's web page is reached on its recording server.
    static constexpr int kProxyPort = 51412;

    // The controller outlives this part (it owns it).
    explicit SetupServerRequests(TCtrlMainAdmin& admin);

    void setServerNotice(bool value);
    // False when there is no current server.
    bool sendToServer(vms_common::network::TNVPacket* packet);
    // Whether an export of the current server's device runs and goes on (the export controller may ask to
    // abort it); false without a current server or an answer.
    bool isCurrentDeviceExporting(int deviceId);
    void sendServerCommand();
    // The saved settings to the current server; false when nothing was sent.
    bool serverSettingsSaved(vms_common::kova_core::TKovaSettings* settings);
    void openDeviceWebPage(const std::string& host, int port, int type);
    void activateProfile(int position);
    void requestProcessSettings(int profileId, int deviceId);
    // A home preset timeout without a preset is refused with a message box; nothing is sent then.
    void homePresetChanged(int deviceId, int homePreset, int homePresetTimeout);
    void requestPosProcess(int deviceId, int preset, int type, int subType);

private:
    vms_common::kova_core_client::TKovaServer* currentServer() const;
    void sendDeviceSettingsText(int deviceId, const std::string& text);

    TCtrlMainAdmin& admin_;
};

// The address of a device's web page through its recording server's proxy, by the device type code.
std::string deviceWebPageUrl(const std::string& serverHost, int port, int type);
