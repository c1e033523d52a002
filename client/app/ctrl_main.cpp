/*
 * Builds the client's main controller, stops it and takes it apart in a fixed order, and adds
 * helpers for memory reports, exit codes and the primary monitor. The constructor works in steps
 * because later parts receive pointers to earlier ones; optional parts come from factories, and an
 * absent factory leaves a null member and a name in missingParts_. Work from the link's receiving
 * thread comes in through postToUi, whose functions run only while alive_ is held. stop halts
 * activity but releases nothing; that is left to the destructor.
 */
#include "client/app/ctrl_main.h"

#include "client/admin/usermanagement/user_first_login_change.h"
#include "client/app/app_events.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_user_texts.h"
#include "client/app/main_bindings.h"
#include "client/app/main_discovery.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/main_exit.h"
#include "client/app/main_login_command.h"
#include "client/app/main_memory_report.h"
#include "client/app/main_monitor_migration.h"
#include "client/app/main_remembered_login.h"
#include "client/app/main_timer.h"
#include "client/app/main_user_server_texts.h"
#include "client/app/main_user_steps.h"
#include "client/app/player/vexor_player_ctrl.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_monitors_page.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/app/win_event_filter.h"
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_client.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/login/controller/ctrl_login.h"
#include "client/login/dialogs/auto_logout_message_box.h"
#include "client/login/languages/ui_languages.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/maps/blink/blink_item_execute_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/widgets/controls/custom_timer.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/process/random_generator.h"
#include "common/base/strings/delimited_fields.h"
#include "common/http/login/http_current_login.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/macros/actions/macro_action.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/storage_export_client.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/server_link/discovery/discovery_response_thread.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/server_connection_status.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/server_link/userserver/counter_status.h"
#include "common/server_link/userserver/macro_api_client.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"
#include "common/system/threads/task_thread.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QUrl>
#include <QWebView>
#include <QWidget>

#include <sys/resource.h>

#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

std::string currentOperator;
// Not owned here; primaryMonitorPanel starts its walk at this bar.
MonitorBarView* primaryMonitorBar = nullptr;

namespace {

std::string ctrlMainSettingsFile()
{
    // The controller's constructor calls this, so the environment's directories must be set before
    // it runs. The folder path must end with a separator.
    return ClientEnvironment::instance().directories.settingsDirectory + "kovaclientsettings.ini";
}

vms_common::logger::ILogger& ctrlMainLog()
{
    return vms_common::logger::Logger::instance();
}

// When the client settings hold no identifier, makes one from four random 16-bit values (the first in the top
// bits) and saves the settings.
void ctrlMainEnsureClientId(ClientSettings& settings)
{
    if (settings.clientId() != 0) {
        return;
    }
    RandomGenerator random;
    uint64_t id = 0;
    for (int i = 0; i < 4; ++i) {
        // Each step moves the earlier values up by 16 bits: 1, 2, 3 and 4 give 0x0001000200030004.
        id = (id << 16) | random.range(0, 65535);
    }
    settings.setClientId(id);
    // A failed save is only logged: the identifier serves this run from memory, and the next start
    // finds none in the file and makes another.
    if (!settings.save()) {
        ctrlMainLog().errorf("%s: the new client identifier could not be saved in %s", "TCtrlMain::ensureClientId",
                             settings.fileName().c_str());
    }
}

// The value of a "Key:   123 kB" line of a /proc file, in bytes; false when there is none.
bool ctrlMainProcValue(const std::string& text, const std::string& key, uint64_t& bytes)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The colon is part of the comparison, so a longer key with the same beginning does not
        // match.
        if (line.compare(0, key.size() + 1, key + ":") != 0) {
            continue;
        }
        std::istringstream fields(line.substr(key.size() + 1));
        uint64_t value = 0;
        std::string unit;
        // The first line with the key decides: a value that is no number ends the search, and
        // bytes keeps what the caller put there.
        if (!(fields >> value)) {
            return false;
        }
        fields >> unit;
        // A line "MemTotal: 16384 kB" gives 16384 * 1024 = 16777216 bytes; a value without that
        // unit is taken as it stands.
        bytes = unit == "kB" ? value * 1024 : value;
        return true;
    }
    return false;
}

}  // namespace

// Takes the text of the two /proc files and the size of the address space in bytes, the unit used
// here until the final shift to MiB. Each return of false comes before the first assignment to an
// output, so both lines then keep their old content.
bool memoryReportLines(const std::string& meminfo, const std::string& status, uint64_t totalVirtual,
                       std::string& systemLine, std::string& applicationLine)
{
    uint64_t total = 0;
    uint64_t available = 0;
    uint64_t commitLimit = 0;
    uint64_t committed = 0;
    if (!ctrlMainProcValue(meminfo, "MemTotal", total) || !ctrlMainProcValue(meminfo, "MemAvailable", available) ||
        !ctrlMainProcValue(meminfo, "CommitLimit", commitLimit) ||
        !ctrlMainProcValue(meminfo, "Committed_AS", committed)) {
        return false;
    }
    uint64_t rss = 0;
    uint64_t peakRss = 0;
    uint64_t anonymous = 0;
    uint64_t swapped = 0;
    uint64_t size = 0;
    uint64_t peakSize = 0;
    if (!ctrlMainProcValue(status, "VmRSS", rss) || !ctrlMainProcValue(status, "VmHWM", peakRss) ||
        !ctrlMainProcValue(status, "VmSize", size) || !ctrlMainProcValue(status, "VmPeak", peakSize)) {
        return false;
    }
    // Kernels without them report neither; the private part is then the resident set.
    if (!ctrlMainProcValue(status, "RssAnon", anonymous)) {
        anonymous = rss;
    }
    // A missing "VmSwap" line needs no handling: swapped then stays 0 and adds nothing to the
    // private part.
    ctrlMainProcValue(status, "VmSwap", swapped);

    // With overcommit the committed amount can exceed the limit; the unsigned difference would
    // wrap, so it is cut to 0. A limit of 8192 MiB with 6144 MiB committed leaves 2048 MiB, which
    // is 25 percent free.
    const uint64_t availablePageFile = commitLimit > committed ? commitLimit - committed : 0;
    const int percentageFree = commitLimit == 0 ? 0 : static_cast<int>(availablePageFile * 100 / commitLimit);
    // The quotient is rounded down, so the load rounds up: 5000 of 16000 available is 31 percent
    // and gives a load of 69. A zero total would divide by zero and is reported as load 0.
    const int load = total == 0 ? 0 : static_cast<int>(100 - available * 100 / total);
    const uint64_t availableVirtual = totalVirtual > size ? totalVirtual - size : 0;
    char line[512];
    snprintf(line, sizeof(line),
             "System Memory: PercentageFree: %d Load: %d, TotalPhys: %zu, AvailPhys: %zu, TotalPageFile: %zu, "
             "AvailPageFile: %zu, TotalVirtual: %zu, AvailVirtual: %zu",
             percentageFree, load, static_cast<size_t>(total >> 20), static_cast<size_t>(available >> 20),
             static_cast<size_t>(commitLimit >> 20), static_cast<size_t>(availablePageFile >> 20),
             static_cast<size_t>(totalVirtual >> 20), static_cast<size_t>(availableVirtual >> 20));
    systemLine = line;
    // The private part is added up in bytes before the shift, so only the sum is rounded down.
    snprintf(line, sizeof(line),
             "Application Memory: Working set: %zu, PeakWorkingSet: %zu, PrivateUsage: %zu, PeakPagefileUsage: %zu",
             static_cast<size_t>(rss >> 20), static_cast<size_t>(peakRss >> 20),
             static_cast<size_t>((anonymous + swapped) >> 20), static_cast<size_t>(peakSize >> 20));
    applicationLine = line;
    return true;
}

const char* exitCodeText(int32_t code)
{
    switch (code) {
    case 0:
        return "No error";
    case -2:
        return "Query end session";
    case -100:
        return "Insufficient memory";
    default:
        return "Unknown error";
    }
}

// ---- Construction, stop, destruction

TCtrlMain::TCtrlMain(int const& commandPort, int const& listenPort, int const&, MainControllerParts parts)
    : parts_(std::move(parts)), alive_(std::make_shared<char>(0)), aliveWeak_(alive_),
      clientSettings_(ctrlMainSettingsFile()), rememberedLogin_(std::make_unique<MainRememberedLogin>(clientSettings_)),
      userServerTexts_(std::make_unique<MainUserServerTexts>(
          *this, [this](std::function<void()> function) { postToUi(std::move(function)); })),
      exit_(std::make_unique<MainExit>(*this)), monitorMigration_(std::make_unique<MainMonitorMigration>(*this)),
      memoryReport_(std::make_unique<MainMemoryReport>()), userSteps_(std::make_unique<MainUserSteps>(*this)),
      loginCommand_(std::make_unique<MainLoginCommand>(*this))
{
    using namespace vms_common::kova_core_client;
    // Called in the order of construction, so missingParts_ lists the absent parts in that order.
    // A member without its factory stays null, and code using it has to test for that.
    auto missing = [this](const char* name) { missingParts_.emplace_back(name); };
    bindings_ = std::make_unique<MainBindings>(*this);
    // 2
    if (parts_.monitors) {
        monitorsCtrl_ = parts_.monitors();
    } else {
        missing("monitors");
    }
    if (parts_.videoWall) {
        videoWallCtrl_ = parts_.videoWall();
    } else {
        missing("video wall");
    }
    // 3
    mainTimer_ = std::make_unique<MainTimer>(*this);
    // 4 to 6
    if (parts_.userGroups) {
        userGroups_ = parts_.userGroups();
    } else {
        missing("user groups");
    }
    if (parts_.servers) {
        // Must come before the first call of serverList(): requesters made earlier would keep a
        // pointer to the fallback list instead of this part's list.
        ctrlServers_ = parts_.servers(commandPort);
    } else {
        missing("servers");
    }
    menuSetup_ = std::make_unique<CtrlMenuSetup>();
    // 7 to 11
    userServer_ = std::make_unique<TCtrlUserServerConnection>();
    winEventsMessageHandler_ = std::make_unique<WinEventsMessageHandler>();
    dispatcher_ = std::make_unique<MainEventDispatcher>();
    autoLogoutBox_ = std::make_unique<AutoLogoutMessageBox>();
    imageRequester_ = std::make_shared<ImageRequester>(&serverList());
    if (parts_.previewImageRequester) {
        previewImageRequester_ = parts_.previewImageRequester(&serverList());
    } else {
        missing("edge preview images");
    }
    // 14
    ctrlLogin_ = std::make_unique<CtrlLogin>(commandPort, userServer_.get(), rememberedLogin_.get(),
                                             [this](int code) { userSteps_->loginFinished(code); });
    // A first login sets its own password in the user-management dialog, over the login's REST client.
    ctrlLogin_->setInitialPasswordChange(std::make_shared<FirstLoginPasswordChange>(ctrlLogin_->restClient()));
    // 15
    settingsBar_ = std::make_unique<SettingsBarCtrl>();
    if (parts_.viewerMacroEngine) {
        viewerMacroEngine_ = parts_.viewerMacroEngine();
    } else {
        missing("viewer macro engine");
    }
    if (parts_.clientApi) {
        clientApi_ = parts_.clientApi(listenPort);
    } else {
        missing("client command API");
    }
    statusHandler_ = std::make_unique<ServerConnectionStatusHandler>();
    blinkItems_ = std::make_unique<BlinkItemExecuteCtrl>();
    // 16: the player-mode controller with its bar and store; initialised only in player mode.
    player_ = std::make_unique<VexorPlayerCtrl>();
    // 17
    if (parts_.clipConnections) {
        clipConnections_ = parts_.clipConnections(&serverList());
    } else {
        missing("event clip connections");
    }
    // 18
    TCtrlUserServerConnection* link = userServer_.get();
    // The handler keeps a plain pointer to the link, so it may send only as long as userServer_
    // lives. A null packet is dropped.
    counterStatus_ = std::make_shared<CounterStatusHandler>([link](vms_common::network::TNVPacket* packet) {
        if (packet) {
            link->send(*packet);
        }
    });
    // 19
    if (parts_.macroApiClient) {
        macroApiClient_ = parts_.macroApiClient();
    } else {
        missing("viewer macro API client");
    }
    if (parts_.loginRoleScheme) {
        // The factory must return an object, because onChanged is set on it straight away.
        loginRoleScheme_ = parts_.loginRoleScheme();
        loginRoleScheme_->onChanged = [this](const std::string& id) {
            // viewer_ is not made in this constructor, so a change that arrives before it exists
            // is dropped here.
            if (viewer_) {
                viewer_->userTexts().setUserSchemeId(id);
            }
        };
    } else {
        missing("user scheme of the login's role");
    }
    // 20
    discovery_ = std::make_unique<MainDiscovery>(
        *this, ClientEnvironment::instance().options.getBool(ClientOption::EnableVideoWall));
    // 22
    ctrlMainEnsureClientId(clientSettings_);
    // 23: the web engine starts once here, so the first HTML panel does not stall the live view.
    {
        QWebView warmUp;
        // load only starts the request, and the view is destroyed at the end of this block, so the
        // constructor does not wait for an answer.
        warmUp.load(QUrl(QStringLiteral("http://127.0.0.1/")));
    }
    // 24
    userServer_->addRestDataFilter(std::make_unique<CounterStatusFilter>(counterStatus_));
    // 25
    userServer_->onAction = [this](const vms_common::kova_core::TAction& action) {
        // The link's receiving thread: the action runs on the UI thread.
        auto copy = std::make_shared<vms_common::kova_core::TAction>(action);
        // The reference passed in is good only during the receiving thread's call; the shared copy
        // keeps the action alive until the function has run. The macro engine is tested because
        // its factory may be absent.
        postToUi([this, copy] {
            if (viewerMacroEngine_) {
                viewerMacroEngine_->executeApiAction(*copy);
            }
        });
    };
}

// Resets members by hand because the order matters between objects that hold plain pointers to
// each other. Members not named here, such as rememberedLogin_ and userSteps_, live on until the
// body has finished.
TCtrlMain::~TCtrlMain()
{
    // Functions still queued find the controller gone.
    alive_.reset();
    // 1
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::restoreOverrideCursor();
    }
    // 2
    dispatcher_.reset();
    // These pointers are cleared before the controllers are released below, so code that reads
    // them during the teardown finds null.
    objectEvents.servers = nullptr;
    objectEvents.adminCtrl = nullptr;
    objectEvents.viewerCtrl = nullptr;
    objectEvents.images = nullptr;
    objectEvents.previewImage = nullptr;
    objectEvents.clipConfigResult = nullptr;
    dispatchedViewer_.reset();
    winEventsMessageHandler_.reset();
    // 3
    exportClient_.reset();
    mediaService_.reset();
    // 4: the discovery task ends its run before the thread that runs it goes, and goes after it.
    discovery_.reset();
    mainTimer_.reset();
    // 5
    admin_.reset();
    setupServers_.reset();
    viewer_.reset();
    // From here on primaryMonitorPanel returns null instead of starting at a widget that may have
    // gone with the viewer.
    primaryMonitorBar = nullptr;
    // The requesters and the request service hold the server list: they go before the servers controller.
    requestService_.reset();
    imageRequester_.reset();
    previewImageRequester_.reset();
    ctrlServers_.reset();
    menuSetup_.reset();
    userGroups_.reset();
    // 6: the rest in reverse declaration order.
    loginRoleScheme_.reset();
    macroApiClient_.reset();
    counterStatus_.reset();
    engine_.reset();
    // The registry outlives this controller: it must not keep the backend that goes now.
    if (auto* clips = dynamic_cast<IConfigClient*>(clipConnections_.get())) {
        QBaseConfigCtrl* clipsCtrl = ConfigCtrlRegistry::instance().controller(12);
        // Another backend may have been registered under 12 in the meantime; the entry is cleared
        // only when it still holds this one.
        if (clipsCtrl != nullptr && clipsCtrl->client() == clips) {
            ConfigCtrlRegistry::instance().setClient(nullptr, 12);
        }
    }
    clipConnections_.reset();
    player_.reset();
    blinkItems_.reset();
    statusHandler_.reset();
    loginCommand_.reset();
    clientApi_.reset();
    viewerMacroEngine_.reset();
    settingsBar_.reset();
    // Goes before userServer_, to which it was given a plain pointer. Its callback uses
    // userSteps_, which still exists here.
    ctrlLogin_.reset();
    autoLogoutBox_.reset();
    userServer_.reset();
    videoWallCtrl_.reset();
    monitorsCtrl_.reset();
}

// Stops the macro engine and the command API first, then the timer and the server link, and after
// them the controllers that show and edit. Only parts that may be absent are tested: the first two
// come from factories, and admin_ and viewer_ are not made in the constructor. The others exist
// from construction on.
void TCtrlMain::stop()
{
    if (viewerMacroEngine_) {
        viewerMacroEngine_->stop();
    }
    if (clientApi_) {
        clientApi_->stop();
    }
    mainTimer_->timer().stop();
    userServer_->stop();
    if (admin_) {
        admin_->stop();
    }
    if (viewer_) {
        viewer_->stopLive();
    }
    menuSetup_->stop();
    player_->stop();
}

// Prefers the list of the servers part, which may be absent or have none. The fallback is made on
// first need and then kept, so repeated calls return the same object and callers may hold its
// address.
vms_common::kova_core_client::TKovaServerList& TCtrlMain::serverList()
{
    if (ctrlServers_) {
        if (vms_common::kova_core_client::TKovaServerList* list = ctrlServers_->serverList()) {
            return *list;
        }
    }
    if (!ownServerList_) {
        ownServerList_ = std::make_unique<vms_common::kova_core_client::TKovaServerList>(
            std::make_unique<vms_common::kova_core_client::ClientServerMessageHandler>());
    }
    return *ownServerList_;
}

void TCtrlMain::postToUi(std::function<void()> function)
{
    // aliveWeak_ is copied rather than alive_, because the destructor resets alive_ and another
    // thread may be calling here.
    std::weak_ptr<char> alive = aliveWeak_;
    auto posted = std::make_shared<std::function<void()>>([alive, function = std::move(function)] {
        // Tested when the function runs, not when it is posted. This relies on the destructor
        // running on the same thread as the posted functions: the controller then cannot go
        // between the test and the end of the call.
        if (alive.lock()) {
            function();
        }
    });
    postObject(kRunFunction, posted);
}

// ---- Free functions

bool operatorActivityWatched()
{
    return ClientEnvironment::instance().options.getBool(ClientOption::EnableAutoLogout);
}

BasicLayoutPanelView* primaryMonitorPanel()
{
    // The walk begins with the bar itself and goes outwards, so the nearest enclosing panel is
    // returned. With no bar set the loop does not run and the result is null, as it is when no
    // parent is a panel.
    for (QWidget* widget = primaryMonitorBar; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* panel = qobject_cast<BasicLayoutPanelView*>(widget)) {
            return panel;
        }
    }
    return nullptr;
}
