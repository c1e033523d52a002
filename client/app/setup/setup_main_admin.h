// TCtrlMainAdmin: the root controller of the setup mode, in which an administrator configures the
// installation. It owns the setup pages, wires their callbacks to each other and to the recording server
// that is current in the setup menu and tells that server while this client is in setup mode. What the
// pages send to the server is its requests' part (SetupServerRequests); the server events of the dispatcher
// reach the pages through its event router (events(), SetupServerEventRouter). The live-mode controller's twin:
// the main controller builds both, the live one first.
//
//   TCtrlMainAdmin admin(mediaService, thumbnails, factories);   // the pages, in a fixed order
//   admin.servers = &servers; admin.setupMenu = &menu; admin.userGroups = &userGroups;
//   admin.systemEvents().monitorBar = primaryBar;
//   admin.setMultiLayoutSource(&multiLayouts); admin.setLayoutSource(&layouts); admin.setLiveControls(&live);
//   admin.isDeviceExporting = ...;            // the seven callbacks into the main controller
//   admin.init();
//   admin.selectServer(server);               // the setup menu's server changed
//   admin.enterSetupMode();                   // the operator switched to setup mode
//
// A page whose factory is empty is not built; every step that needs it is skipped and the first skip is
// logged. Made with SetupPagesMade::OnFirstEntry (as the program makes it), the pages wait for the first
// entry into the setup mode (or makePages): until then the controller holds the server, its lists and the
// texts the pages would get, and hands them over when it makes them. UI thread only; the device, profile and name lists it reads belong to server objects and the
// servers controller and are read under their locks.
#pragma once

#include "client/app/setup/setup_macro_ctrl.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_pages.h"
#include "client/app/setup/setup_system_events.h"

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CtrlMenuSetup;
class SettingsBarPages;
class SetupServerEventRouter;
class SetupServerRequests;
class TCtrlLayout;
class TCtrlLiveControls;

namespace vms_common::config {
class BaseConfig;
}
namespace vms_common::kova_core_client {
class IMediaService;
class ImageRequester;
}  // namespace vms_common::kova_core_client

// When the setup-mode controller makes its pages: in its constructor, or at the first entry into the setup
// mode, so that a user who never enters it (most operators) never pays for their widgets.
enum class SetupPagesMade { AtOnce, OnFirstEntry };

class TCtrlMainAdmin : public IMacroCtrl {
public:
    // Builds the pages in their fixed order; a page that fails to build takes the ones built before it
    // with it (in reverse order) and the failure propagates.
    TCtrlMainAdmin(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                   const std::weak_ptr<vms_common::kova_core_client::ImageRequester>& thumbnails,
                   SetupPageFactories factories = SetupPageFactories(), SetupPagesMade when = SetupPagesMade::AtOnce);
    // Deletes the pages in their fixed order, then the rest.
    ~TCtrlMainAdmin() override;
    TCtrlMainAdmin(const TCtrlMainAdmin&) = delete;
    TCtrlMainAdmin& operator=(const TCtrlMainAdmin&) = delete;

    // ---- IMacroCtrl
    void editServerMacro(int kind, const std::string& name) override;
    void editViewerMacro(int kind, const std::string& name) override;

    // ---- Set by the main controller after construction, then init()
    void setMultiLayoutSource(IMultiLayoutCtrl* multiLayouts);
    void setLayoutSource(TCtrlLayout* layouts);
    void setLiveControls(TCtrlLiveControls* liveControls);
    void init();
    // Makes the pages when they are still to be made: in the fixed order, each wired and given the current
    // server, the server list, its I/O devices and the restore text as init and the calls since would
    // have given it; then onPagesMade runs. False when they were made already.
    bool makePages();
    // After makePages has made the pages (the settings bar takes them then).
    std::function<void()> onPagesMade;
    // The setup mode's pages in the settings bar's record, with the servers page as set above (the layouts,
    // monitors, viewer macros and their partners are the live mode's).
    void fillSettingsBarPages(SettingsBarPages& pages);
    bool isAutoLogoutEnabled();
    void stop() {}

    // ---- Current server and setup notice
    void enterSetupMode();
    void leaveSetupMode();
    void selectServer(vms_common::kova_core_client::TKovaServer* server);
    void clearServer();
    void refreshTab();
    void clearTab();
    void clearPages();
    void timerTick(unsigned count);
    void serverListChanged(vms_common::kova_core_client::TKovaServerList* list);
    void loadDeviceLists();
    // The device controller's records made again from every server's list, in name order (on a thread of
    // their own; set when a view first asks for them).
    void publishDeviceConfigs();
    bool loadIoDevices();
    void setRestoreSystemText(const std::string& text);
    void stopPreviews();

    // ---- Shared by the pages
    // A page chose the device: the previews of other devices stop, the profiles page follows on the tabs
    // whose row says so.
    void deviceChanged(int deviceId);

    // ---- Server events (the dispatcher and the main controller's object events)
    SetupServerEventRouter& events() const { return *events_; }

    // ---- State
    vms_common::kova_core_client::TKovaServer* currentServer() const { return currentServer_; }
    bool isSetupActive() const { return setupActive_; }
    // The live mode's parts the setup pages read (not owned; null until given).
    TCtrlLayout* layoutSource() const { return layouts_; }
    IMultiLayoutCtrl* multiLayoutSource() const { return multiLayouts_; }
    TCtrlLiveControls* liveControls() const { return liveControls_; }
    DeviceNameList& cameraNames() const { return *cameraNames_; }
    DeviceNameList& ioDeviceNames() const { return *ioNames_; }
    // The pages (each null when its maker is empty or the pages wait for the first entry).
    const SetupPages& pages() const { return *pages_; }
    // The servers' system events no operator has closed; the dispatcher hands it their signals.
    SetupSystemEvents& systemEvents() const { return *systemEvents_; }
    // The list the servers controller last rebuilt, else its own; null without either.
    vms_common::kova_core_client::TKovaServerList* serverList() const;

    // Not owned; set by the main controller before init.
    ICtrlServers* servers = nullptr;
    CtrlMenuSetup* setupMenu = nullptr;
    ITfoUserGroup* userGroups = nullptr;

    // ---- Into the main controller (each may be empty: its call sites do nothing then)
    // Whether an export of that device runs and goes on (the export controller may ask to abort it).
    std::function<bool(uint64_t serverId, int deviceId)> isDeviceExporting;
    std::function<void(int kind, std::string name)> requestViewerMacro;
    // Command 0x4011012F over the user-server link.
    std::function<void()> notifyUserServer;
    // The settings bar's save.
    std::function<void()> saveSettings;
    std::function<void(const std::string& profile, int& count)> countViewerMacrosWithProfile;
    std::function<void(const std::string& profile)> removeProfileFromViewerMacros;
    std::function<void(uint64_t serverId, int deviceId, const std::string& text, bool flag)> deviceChangedForMacros;

private:
    std::string currentTab() const;
    void liveControlsChanged();
    // The initialisation steps of init.
    void initializeCtrlServers();
    // The steps of init that wire the pages.
    void initializePages();
    // The pages' part of selectServer: the server's lists and identity to every page.
    void showServerOnPages(vms_common::kova_core_client::TKovaServer* server);
    void initializeSetupDevicesCtrl();
    void initializeProfilesCtrl();
    void initializeBlinkItemExecuteCtrl();
    void initializeCtrlStatistics();
    void initializeSetupPosCtrl();
    void initializeCtrlSystemTab();
    void forwardDeviceChange(uint64_t serverId, int deviceId, const std::string& text, bool flag);
    std::string pickServer(const std::string& text);
    void countMacrosWithProfile(const std::string& profile, int& serverCount, int& viewerCount);
    void removeProfileFromMacros(const std::string& profile, int serverCount, int viewerCount);
    void keyboardSettingsChanged(int type, bool active, int port, bool customButtons);
    void systemSettingsChanged();
    ViewerCallback previewViewer();
    std::function<void()> previewClosed();

    std::weak_ptr<vms_common::kova_core_client::IMediaService> media_;  // 1
    vms_common::kova_core_client::TKovaServer* currentServer_ = nullptr;  // 2, not owned
    TCtrlLiveControls* liveControls_ = nullptr;  // 7, not owned
    std::unique_ptr<DeviceNameList> cameraNames_;  // 8
    std::unique_ptr<DeviceNameList> ioNames_;  // 9
    bool setupActive_ = false;  // 23
    bool initialized_ = false;
    IMultiLayoutCtrl* multiLayouts_ = nullptr;  // Not owned.
    TCtrlLayout* layouts_ = nullptr;  // Not owned.
    // The last restore text, for a system tab made after it arrived; none before the first.
    std::optional<std::string> restoreSystemText_;
    // The list the servers controller last rebuilt. Not owned.
    vms_common::kova_core_client::TKovaServerList* serverList_ = nullptr;
    std::unique_ptr<SetupSystemEvents> systemEvents_;
    std::unique_ptr<SetupServerRequests> requests_;
    std::unique_ptr<SetupServerEventRouter> events_;
    // The device records still being made on their threads: a source the device controller drops for a newer
    // one then does not wait for its thread (the last holder of a thread's result waits for it).
    std::vector<std::shared_future<std::shared_ptr<std::vector<std::shared_ptr<vms_common::config::BaseConfig>>>>>
        madeRecords_;
    // Last: deleted first, before the lists and callbacks above that the pages' callbacks reach.
    std::unique_ptr<SetupPages> pages_;
};
