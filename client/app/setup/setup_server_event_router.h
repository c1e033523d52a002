// SetupServerEventRouter: what the recording servers send while the setup mode runs (lists, states,
// notifications and replies the dispatcher and the main controller's object events hand over), routed to the
// setup pages that show it. An event about the setup-mode controller's current server reaches a page only
// while that server is current; one a single tab's page takes reaches it only while its tab shows, as the
// tab's row of the setup page table says (SetupPageRow::feeds, readsMacros).
//
//   SetupServerEventRouter& events = admin.events();
//   events.profileListChanged();                 // the current server's profile list changed
//   events.statisticsReceived(server);           // shown only while the statistics tab is
//
// It takes the main event dispatcher's calls itself (DispatchedSetupMode): the dispatcher reaches the pages
// through it. A page that was not made (its maker empty, or the pages wait for the first entry) is skipped.
// UI thread only; the server's lists are read under their locks.
#pragma once

#include "client/app/setup/setup_dispatched_mode.h"

#include <cstdint>
#include <memory>

class SetupPages;
class SetupServerRequests;
class TCtrlMainAdmin;

namespace vms_common::kova_core {
class TProcessSettings;
}
namespace vms_common::kova_core_client {
class TKovaServer;
}
namespace vms_common::network {
class HttpRequestPayload;
}

class SetupServerEventRouter final : public DispatchedSetupMode {
public:
    // The controller and its requests outlive the router (the controller owns both).
    SetupServerEventRouter(TCtrlMainAdmin& admin, SetupServerRequests& requests);

    // The controller's current server.
    vms_common::kova_core_client::TKovaServer* openServer() const override;
    void publishDeviceConfigs() override;
    // The setup pages are the names' only readers: none before the pages are made (which fills them).
    DeviceNameList* cameraNames() override;
    void cameraNamesRefilled() override;
    void loadIoDevices() override;
    void editSelectedServerMacro() override;

    // Each answers 1 (handled) unless it says otherwise.
    int deviceListChanged() override;
    int profileListChanged() override;
    int macroListChanged() override;
    void macroChanged(int macroId) override;
    void calendarChanged() override;
    void activeProfileChanged(int profileId) override;
    void statisticsReceived(vms_common::kova_core_client::TKovaServer* server) override;
    void deviceProcessesChanged(int deviceId) override;
    // The devices page's answer; 0 without a current server or devices page.
    int processSettingsRequested(int deviceId) override;
    void serverDeviceStateChanged() override;
    void devicesChanged() override;
    // 0 without a current server.
    int pumpsChanged() override;
    int pumpDevicesChanged() override;
    void posStateChanged(int state) override;
    void profilesTabChanged() override;
    void serverStatusTextChanged() override;
    int intercomsChanged(vms_common::kova_core_client::TKovaServer* server) override;
    void serverNotification(vms_common::kova_core_client::TKovaServer* server,
                            const std::shared_ptr<vms_common::network::HttpRequestPayload>& notification) override;
    void devicePreviewEvent(void* viewer, int64_t first, int64_t second) override;
    void
    profileProcessSettingsReceived(vms_common::kova_core_client::TKovaServer* server,
                                   const std::shared_ptr<vms_common::kova_core::TProcessSettings>& settings) override;

private:
    const SetupPages& pages() const;
    // Whether the shown tab's row has the feed.
    bool tabFeeds(uint16_t feed) const;
    bool isMacroTab() const;
    // A recording server's answer to a "/server/macros" request of the server macros page.
    void macroRequestAnswered(vms_common::kova_core_client::TKovaServer* server,
                              vms_common::network::HttpRequestPayload& reply);

    TCtrlMainAdmin& admin_;
    SetupServerRequests& requests_;
};
