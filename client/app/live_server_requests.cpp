// What the live mode sends to the recording servers.
#include "client/app/live_server_requests.h"

#include "client/app/ctrl_main_viewer.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

namespace {

using vms_common::kova_core_client::TKovaServer;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

// The searches a management server answers, and those the recording server answers itself.
constexpr uint32_t kWiringResolvedSearches[] = {0x400300F6, 0x4003010C};
constexpr uint32_t kWiringOwnSearches[] = {0x400300E5, 0x40030123};
// Holds a device list's exclusive lock for its lifetime.
class WiringDeviceListWriter {
public:
    explicit WiringDeviceListWriter(vms_common::kova_core_client::TDeviceSettingsList& list) : list_(list)
    {
        list_.lock();
    }
    ~WiringDeviceListWriter() { list_.unlock(); }
    WiringDeviceListWriter(const WiringDeviceListWriter&) = delete;
    WiringDeviceListWriter& operator=(const WiringDeviceListWriter&) = delete;

private:
    vms_common::kova_core_client::TDeviceSettingsList& list_;
};

bool wiringHolds(const uint32_t (&commands)[2], uint32_t command)
{
    return commands[0] == command || commands[1] == command;
}

}  // namespace

LiveServerRequests::LiveServerRequests(TCtrlMainViewer& viewer) : viewer_(viewer)
{
}

bool LiveServerRequests::sendSearchRequest(uint64_t serverId, TNVPacket* packet)
{
    if (packet == nullptr || viewer_.ctrlServers == nullptr) {
        return false;
    }
    if (serverId == 0) {
        for (TKovaServer* server : serverObjects()) {
            ConnectionOf(*server).SendPacket(packet);
        }
        return true;
    }
    TKovaServer* server = findServer(serverId);
    if (server == nullptr) {
        return false;
    }
    const uint32_t command = packet->commandId();
    if (wiringHolds(kWiringResolvedSearches, command)) {
        TKovaServer* resolved = viewer_.ctrlServers->serverSessions().resolveServer(server);
        if (resolved == nullptr) {
            return false;
        }
        ConnectionOf(*resolved).SendPacket(packet);
        return true;
    }
    if (wiringHolds(kWiringOwnSearches, command)) {
        ConnectionOf(*server).SendPacket(packet);
        return true;
    }
    return false;
}

TKovaServer* LiveServerRequests::findServer(uint64_t serverId)
{
    vms_common::kova_core_client::TKovaServerList* list =
        viewer_.ctrlServers != nullptr ? viewer_.ctrlServers->serverList() : nullptr;
    // An id of 0 would name a server that has not told its id yet: no server is looked up by it.
    if (list == nullptr || serverId == 0) {
        return nullptr;
    }
    return list->FindById(serverId);
}

void LiveServerRequests::storePtzSettings(uint64_t serverId, int deviceId)
{
    TKovaServer* server = findServer(serverId);
    if (server == nullptr) {
        return;
    }
    std::string text;
    {
        // Written under the write lock: the list's readers on other threads never see a half-written device.
        vms_common::kova_core_client::TDeviceSettingsList& devices = *ListsOf(*server).devices;
        WiringDeviceListWriter writer(devices);
        vms_common::kova_core::TDeviceSettings* device = devices.findById(deviceId);
        if (device == nullptr) {
            return;
        }
        if (viewer_.ctrlLiveControls->presetNames) {
            device->setDomePresetList(*viewer_.ctrlLiveControls->presetNames);
        }
        device->HomePreset->setValue(viewer_.ctrlLiveControls->homePreset);
        device->DomeTours->setText(viewer_.ctrlLiveControls->toursText());
        text = device->toText("", true);
    }
    if (text.empty()) {
        return;
    }
    const std::optional<std::string> sealed = crypto::encrypt(text, crypto::KeySet::site);
    if (!sealed) {
        vms_common::logger::Logger::instance().errorf("PTZ settings of device %d not sent: no site key", deviceId);
        return;
    }
    TNVPacket settings(kDeviceSettingsCommand);
    const int32_t settingsDeviceId = deviceId;
    settings.addField(kDeviceIdField, &settingsDeviceId, 4, NVKind::Field);
    vms_common::network::NVPacketTextWriter(settings).write(*sealed);
    settings.finish();
    vms_common::kova_core_client::KovaServerConnection& connection = ConnectionOf(*server);
    connection.SendPacket(&settings);
    TNVPacket saved(kSettingsSavedCommand);
    saved.finish();
    connection.SendPacket(&saved);
}

std::vector<vms_common::kova_core_client::TKovaServer*> LiveServerRequests::serverObjects() const
{
    return viewer_.ctrlServers != nullptr ? viewer_.ctrlServers->serverSessions().managementServers()
                                          : std::vector<vms_common::kova_core_client::TKovaServer*>();
}
