// The root controller of the client. The entry point builds exactly one on the UI thread, after the
// application, logging, the message poster, fonts and the style sheet exist, runs init, binds its two event
// filters to it, and after the event loop has returned stops and destroys it. It owns the top-level
// controllers, wires them together and is the one place every request to end the program passes through.
//
//   auto ctrlMain = std::make_unique<TCtrlMain>(commandPort, listenPort, httpPort, mainControllerParts());
//   ctrlMain->init(videoDecoderType);
//   ...                                   // event loop
//   ctrlMain->stop();
//   ctrlMain.reset();
//
// The controllers other parts of the client provide come from the makers of MainControllerParts; without
// one, its steps are skipped (init lists them once in the log). Not a QObject; UI thread only. Worker
// threads reach it only through posted events (object code 112 carries a function run here).
#pragma once

#include "client/app/client_settings.h"
#include "client/app/ctrl_main_object_events.h"
#include "client/app/main_controller_parts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AutoLogoutMessageBox;
class BasicLayoutPanelView;
class BlinkItemExecuteCtrl;
class CtrlLogin;
class CtrlMenuSetup;
struct DispatchedLiveMode;
class ICtrlServers;
class DispatchedSetupMode;
class MainDiscovery;
class MainExit;
class MainBindings;
class MainLoginCommand;
class MainMemoryReport;
class MainMonitorMigration;
class MainRememberedLogin;
class MainTimer;
class MainUserServerTexts;
class MainUserSteps;
class MainEventDispatcher;
class SettingsBarCtrl;
class TCtrlMainAdmin;
class TCtrlMainViewer;
class VexorPlayerCtrl;
class WinEventsMessageHandler;

namespace vms_common::kova_core {
class TSignal;
}
namespace vms_common::kova_core_client {
class ClientEngine;
class ClientMediaService;
class CounterStatusHandler;
class ImageRequester;
class IServerRequestService;
class LocalStorageCtrl;
class OperatorRights;
class ServerConnectionStatusHandler;
class StorageExportClient;
class TKovaServer;
}  // namespace vms_common::kova_core_client
namespace vms_common::network {
class HttpRequestPayload;
}

// The outcome of a login the login controller reports.
enum LoginFinishedCode : int { LoginWindowClosed = 0, LoggedIn = 1, LoggedOut = 2 };

// The logged-in operator's name; empty while nobody is logged in. UI thread.
extern std::string currentOperator;
// The bar of the primary monitor window; null until init found one. UI thread.
extern MonitorBarView* primaryMonitorBar;

// The two lines of the memory report, from /proc/meminfo and /proc/self/status (text of those files); sizes
// in MiB. False when a needed value is missing.
bool memoryReportLines(const std::string& meminfo, const std::string& status, uint64_t totalVirtual,
                       std::string& systemLine, std::string& applicationLine);

class TCtrlMain {
public:
    // The object code of a function posted to the UI thread.
    static constexpr int kRunFunction = 112;
    // The client kind the user-server link announces.
    static constexpr const char* kClientKind = "VexorClient";

    // The command port goes to the server list and the login, the listen port to the command API; the
    // HTTP port is not used. Builds the members in declaration order, makes the client identifier when
    // none is stored. No window is shown; the main timer does not run.
    TCtrlMain(int const& commandPort, int const& listenPort, int const& httpPort, MainControllerParts parts = {});
    // Destroys the members in the fixed order; also when init never ran.
    ~TCtrlMain();
    TCtrlMain(const TCtrlMain&) = delete;
    TCtrlMain& operator=(const TCtrlMain&) = delete;

    // Runs once after construction with the decoder type of the command line: the engine and services, the
    // live-mode and setup-mode controllers, every callback, the main timer, discovery and (client mode) the
    // command API. No window is visible when it returns.
    void init(const std::string& videoDecoderType);
    void createViewer();
    void createAdmin();
    // Stops the long-running parts; called by the entry point after the event loop has returned.
    void stop();

    // ---- Login outcome, user application, mode changes and logout
    MainUserSteps& userSteps() { return *userSteps_; }

    // ---- State, for the entry point and the tests
    ClientSettings& clientSettings() { return clientSettings_; }
    MonitorsCtrl* monitorsCtrl() const { return monitorsCtrl_.get(); }
    CtrlServers* ctrlServers() const { return ctrlServers_.get(); }
    TCtrlMainViewer* viewer() const { return viewer_.get(); }
    TCtrlMainAdmin* admin() const { return admin_.get(); }
    CtrlMenuSetup* menuSetup() const { return menuSetup_.get(); }
    ViewerMacroEngine* viewerMacroEngine() const { return viewerMacroEngine_.get(); }
    VexorClientApi* clientApi() const { return clientApi_.get(); }
    // The event filters hand posted messages and key presses to the dispatcher, operator activity to the
    // automatic-logout box, posted objects to objectEvents (code 112 carries a function that runs here) and
    // the window system's requests to the Windows message handler.
    MainEventDispatcher& dispatcher() { return *dispatcher_; }
    WinEventsMessageHandler& winEvents() { return *winEventsMessageHandler_; }
    LoginRoleScheme* loginRoleScheme() const { return loginRoleScheme_.get(); }
    vms_common::kova_core_client::CounterStatusHandler& counterStatus() { return *counterStatus_; }
    CtrlLogin& ctrlLogin() { return *ctrlLogin_; }
    SettingsBarCtrl& settingsBar() { return *settingsBar_; }
    AutoLogoutMessageBox& autoLogoutBox() { return *autoLogoutBox_; }
    MainTimer& mainTimer() { return *mainTimer_; }
    VexorPlayerCtrl& player() { return *player_; }
    vms_common::kova_core_client::TCtrlUserServerConnection& userServer() { return *userServer_; }
    vms_common::kova_core_client::TKovaServerList& serverList();
    vms_common::kova_core_client::ClientMediaService* mediaService() const { return mediaService_.get(); }
    vms_common::kova_core_client::IClipConfigConnections* clipConnections() const { return clipConnections_.get(); }
    MainDiscovery& discovery() const { return *discovery_; }
    // The settings texts the user server sends (any thread: each copies and posts).
    MainUserServerTexts& userServerTexts() const { return *userServerTexts_; }
    // Every request to end the program.
    MainExit& programExit() const { return *exit_; }
    // The login another program asks for over the command API.
    MainLoginCommand& loginCommand() const { return *loginCommand_; }
    // The map items' blinks the macros start.
    const BlinkItemExecuteCtrl& blinkItems() const { return *blinkItems_; }
    MainMonitorMigration& monitorMigration() const { return *monitorMigration_; }
    // The parts whose maker was empty, in the order of the record.
    const std::vector<std::string>& missingParts() const { return missingParts_; }

    // The memory report the main timer writes once in five minutes.
    MainMemoryReport& memoryReport() const { return *memoryReport_; }

    // Object events and the dispatcher
    // What handleObjectEvent does with each code, with its targets (set in init) and the late-device list,
    // which lives as long as the main controller, across logouts.
    MainObjectEvents objectEvents;

private:
    // The steps, the bindings and the timer are this controller's own, kept in classes of their own: they
    // reach its parts directly.
    friend class MainBindings;
    friend class MainTimer;
    friend class MainUserSteps;

    // Runs the function on the UI thread, unless this controller has gone by then.
    void postToUi(std::function<void()> function);

    MainControllerParts parts_;
    std::vector<std::string> missingParts_;
    // Stands in for the servers controller's list while there is none.
    std::unique_ptr<vms_common::kova_core_client::TKovaServerList> ownServerList_;
    // Released first in the destructor: functions posted earlier find it expired and do nothing. The weak
    // copy is set once at construction, so any thread may read it.
    std::shared_ptr<char> alive_;
    const std::weak_ptr<char> aliveWeak_;

    ClientSettings clientSettings_;  // 1
    // The parts of this controller that reach the others through it.
    std::unique_ptr<MainRememberedLogin> rememberedLogin_;
    std::unique_ptr<MainUserServerTexts> userServerTexts_;
    std::unique_ptr<MainExit> exit_;
    std::unique_ptr<MainMonitorMigration> monitorMigration_;
    std::unique_ptr<MainMemoryReport> memoryReport_;
    std::unique_ptr<MainUserSteps> userSteps_;
    std::unique_ptr<MonitorsCtrl> monitorsCtrl_;  // 2
    std::unique_ptr<VideoWallCtrl> videoWallCtrl_;  // 3
    std::unique_ptr<MainTimer> mainTimer_;  // 4
    std::unique_ptr<TCtrlMainViewer> viewer_;  // 5
    std::unique_ptr<TCtrlMainAdmin> admin_;  // 6
    std::unique_ptr<ITfoUserGroup> userGroups_;  // 7
    // The callbacks between the parts, and what they made (the servers' role updater, the settings bar's
    // monitors page).
    std::unique_ptr<MainBindings> bindings_;
    std::unique_ptr<CtrlServers> ctrlServers_;  // 8
    // The setup mode's servers page over ctrlServers_; goes with the setup mode, before ctrlServers_.
    std::unique_ptr<ICtrlServers> setupServers_;
    std::unique_ptr<CtrlMenuSetup> menuSetup_;  // 9
    std::unique_ptr<vms_common::kova_core_client::TCtrlUserServerConnection> userServer_;  // 10
    std::unique_ptr<WinEventsMessageHandler> winEventsMessageHandler_;  // 11
    std::unique_ptr<MainEventDispatcher> dispatcher_;  // 12
    // The object events' views of the root controllers (the dispatcher keeps its own); made by init.
    std::unique_ptr<DispatchedLiveMode> dispatchedViewer_;
    std::unique_ptr<AutoLogoutMessageBox> autoLogoutBox_;  // 13
    std::shared_ptr<vms_common::kova_core_client::ImageRequester> imageRequester_;  // 14
    std::shared_ptr<edge_recording::IPreviewImageRequester> previewImageRequester_;  // 15
    // 19 to 21: the discovery task, its thread and the response thread.
    std::unique_ptr<MainDiscovery> discovery_;
    std::unique_ptr<CtrlLogin> ctrlLogin_;  // 22
    std::unique_ptr<SettingsBarCtrl> settingsBar_;  // 23
    std::unique_ptr<ViewerMacroEngine> viewerMacroEngine_;  // 24
    std::unique_ptr<VexorClientApi> clientApi_;  // 25
    std::unique_ptr<MainLoginCommand> loginCommand_;  // 26
    std::unique_ptr<vms_common::kova_core_client::ServerConnectionStatusHandler> statusHandler_;  // 27
    std::unique_ptr<BlinkItemExecuteCtrl> blinkItems_;  // 28
    std::unique_ptr<VexorPlayerCtrl> player_;  // 29
    std::unique_ptr<vms_common::kova_core_client::IClipConfigConnections> clipConnections_;  // 30
    std::shared_ptr<vms_common::kova_core_client::ClientEngine> engine_;  // 31
    std::unique_ptr<vms_common::kova_core_client::IServerRequestService> requestService_;  // 32
    std::shared_ptr<vms_common::kova_core_client::ClientMediaService> mediaService_;  // 33
    std::unique_ptr<vms_common::kova_core_client::StorageExportClient> exportClient_;  // 34
    std::shared_ptr<vms_common::kova_core_client::CounterStatusHandler> counterStatus_;  // 35
    std::unique_ptr<vms_common::kova_core_client::IMacroApiClient> macroApiClient_;  // 36
    // While a user is logged in: the user scheme of the user's role for the live mode.
    std::unique_ptr<LoginRoleScheme> loginRoleScheme_;
    // 37, the late devices, are kept by the object events.
};

// The primary monitor window's form (the one that holds the primary bar); null when there is none.
BasicLayoutPanelView* primaryMonitorPanel();

// Whether the application filter reports operator activity (automatic logout enabled).
bool operatorActivityWatched();

// "No error" (0), "Query end session" (-2), "Insufficient memory" (-100), "Unknown error" (any other).
const char* exitCodeText(int32_t code);
