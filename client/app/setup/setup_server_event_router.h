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
// A page that was not made (its maker empty, or the pages wait for the first entry) is skipped. UI thread
// only; the server's lists are read under their locks.
#pragma once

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

class SetupServerEventRouter {
public:
    // The controller and its requests outlive the router (the controller owns both).
    SetupServerEventRouter(TCtrlMainAdmin& admin, SetupServerRequests& requests);

    // Each answers 1 (handled) unless it says otherwise.
    int deviceListChanged();
    int profileListChanged();
    int macroListChanged();
    void macroChanged(int macroId);
    void calendarChanged();
    void activeProfileChanged(int profileId);
    void statisticsReceived(vms_common::kova_core_client::TKovaServer* server);
    void deviceProcessesChanged(int deviceId);
    // The devices page's answer; 0 without a current server or devices page.
    int processSettingsRequested(int deviceId);
    void serverDeviceStateChanged();
    void devicesChanged();
    // 0 without a current server.
    int pumpsChanged();
    int pumpDevicesChanged();
    void posStateChanged(int state);
    void profilesTabChanged();
    void serverStatusTextChanged();
    int intercomsChanged(vms_common::kova_core_client::TKovaServer* server);
    void serverNotification(vms_common::kova_core_client::TKovaServer* server,
                            const std::shared_ptr<vms_common::network::HttpRequestPayload>& notification);
    void devicePreviewEvent(void* viewer, int64_t first, int64_t second);
    void profileProcessSettingsReceived(vms_common::kova_core_client::TKovaServer* server,
                                        const std::shared_ptr<vms_common::kova_core::TProcessSettings>& settings);

private:
    vms_common::kova_core_client::TKovaServer* currentServer() const;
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
