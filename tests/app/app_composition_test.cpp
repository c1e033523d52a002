// The program's own composition: the one function start-up calls to make the main controller's parts is
// complete, and the main controller made from it, logged in to the demonstration site as its administrator,
// leaves out nothing it reaches: every setup tab the rights allow is offered and opens its page, the live and
// the tools modes show their menus, and no part logs that it is not available, not offered, not set or skipped.
#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/server_discovery_dialog.h"
#include "client/admin/servers/server_picker.h"
#include "client/admin/servers/server_role_updater.h"
#include "client/admin/system_tab_video_decoder_view.h"
#include "client/admin/usermanagement/login_role_scheme.h"
#include "client/admin/usermanagement/user_first_login_change.h"
#include "client/app/app_composition.h"
#include "client/app/client_settings.h"
#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_object_events.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_export_ctrl.h"
#include "client/app/live_mode_switch.h"
#include "client/app/live_multi_layout_ctrl.h"
#include "client/app/live_system_warnings.h"
#include "client/app/live_video_wall_ctrl.h"
#include "client/app/main_discovery.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/main_timer.h"
#include "client/app/player/vexor_player_ctrl.h"
#include "client/app/setup/setup_macro_pages.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/app/setup/setup_pages.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/app/viewer_macro_engine_entry.h"
#include "client/app/win_event_filter.h"
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_client.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/export/clips/clip_config_connections.h"
#include "client/login/controller/ctrl_login.h"
#include "client/login/dialogs/auto_logout_message_box.h"
#include "client/macros/runtime/client_macro_action_handler.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/mainwindow/about/user_profile_dialog.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/monitors/api/client_command_api.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/videowall/video_wall_model.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "client/widgets/controls/custom_timer.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/directories/directory_sets.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/server_link/clips/event_clip_messages.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/server_link/userserver/counter_status.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/messages/message_poster.h"
#include "tests/app/app_composition_site.h"
#include "tests/edge/edge_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using composition_test::CompositionSite;

TEST(AppComposition, EveryMakerOfTheMainControllersPartsIsSet)
{
    const vms_common::kova_core_client::ClientDirectories folders("");
    const MainControllerParts parts = composeMainControllerParts(folders);
    std::vector<std::string> unset;
    int named = 0;
    forEachMainControllerPart(parts, [&](const char* name, bool set) {
        ++named;
        if (!set) {
            unset.push_back(name);
        }
    });
    EXPECT_GE(named, 35);
    EXPECT_TRUE(unset.empty()) << "made by no code of the program: " << ::testing::PrintToString(unset);
}

// The makers start-up installs for the whole process: the about page's own profile dialog, and the user schemes
// the event list and timeline panels and the export dialogs follow over their own clients.
TEST(AppComposition, TheProcessWideMakersAreInstalled)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const vms_common::kova_core_client::ClientDirectories folders("");
    composeMainControllerParts(folders);
    EXPECT_NE(makeUserProfileDlg(
                  MenuRights{{"userprofile", true}}, [] {}, nullptr),
              nullptr)
        << "the about page's profile button opens nothing";
    {
        TfoViewerPanelEventList panel;
        vms_common::rest_collection::Client client(panel);
        EXPECT_NE(makeUserSchemeService(client, &panel), nullptr) << "the panels keep their default colours";
    }
    setUserProfileDlgFactory(nullptr);
    setUserSchemeServiceMaker(nullptr);
}

// The setup tabs the site's administrator is given, in the bar's order: every tab of the three rights the
// user holds, with the optional tabs of a selected recording server, but "Failover", which is offered only
// for a recording server that runs the user server too (the site's runs on a host of its own).
const std::vector<std::string> compositionAdminTabs = {
    "Servers",         "Devices",       "Edge Server",  "Citilog", "Profiles", "Calendar",
    "Statistics",      "Server Macros", "POS",          "Layouts", "Monitors", "Viewer Macros",
    "User Management", "Device Groups", "User Schemes", "Plugins", "System"};

class AppComposition_peer_netns_slow : public ::testing::Test {
protected:
    AppComposition_peer_netns_slow() : app_(argc_, argv_) {}

    // The bar's names of its tabs, in order.
    std::vector<std::string> offeredTabs() const
    {
        std::vector<std::string> names;
        for (const CtrlMenuSetup::Tab& tab : program_->ctrl().menuSetup()->tabs()) {
            names.push_back(tab.name);
        }
        return names;
    }

    // The pages of the setup mode's page area that are shown.
    size_t shownPages() const
    {
        size_t shown = 0;
        for (QWidget* page :
             program_->panel().layoutArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            shown += page->isVisible() ? 1 : 0;
        }
        return shown;
    }

    // The live menu of the primary monitor window: the mode it shows, and whether it is shown.
    int liveMenu() const { return program_->panel().liveMenu()->currentMenu(); }
    bool macrosActive() const
    {
        auto* entry = dynamic_cast<ViewerMacroEngineEntry*>(program_->ctrl().viewerMacroEngine());
        return entry != nullptr && entry->engine().isActive();
    }
    bool setupModeOfTheCommandApi() const
    {
        auto* api = dynamic_cast<ClientCommandApi*>(program_->ctrl().clientApi());
        return api != nullptr && api->setupMode();
    }
    // The layout the primary monitor shows (null: none).
    const TLayout* primaryLayout() const
    {
        ILayoutMonitorView* monitor = program_->ctrl().viewer()->ctrlLayout->screens().primaryMonitor();
        return monitor != nullptr ? monitor->layout() : nullptr;
    }
    // The names of the events the event list shows or is about to show.
    std::vector<std::string> events() const
    {
        const TCtrlEventList& list = *program_->ctrl().viewer()->ctrlEventList;
        std::vector<std::string> names;
        for (const auto& event : list.shownEvents()) {
            names.push_back(event->text);
        }
        for (const auto& event : list.pendingEvents()) {
            names.push_back(event->text);
        }
        return names;
    }
    bool hasEvent(const std::string& name) const
    {
        const std::vector<std::string> names = events();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // The program made as start-up makes it, logged in to the site as the user (whose password is the name).
    ::testing::AssertionResult loggedInAs(const std::string& user)
    {
        program_ = std::make_unique<CompositionSite>();
        if (!program_->start() || !program_->logIn(user, user)) {
            return ::testing::AssertionFailure() << program_->why();
        }
        return ::testing::AssertionSuccess();
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    std::unique_ptr<CompositionSite> program_;
};

TEST_F(AppComposition_peer_netns_slow, TheAdministratorIsOfferedEveryTabTheRightsAllowAndEachOpensItsPage)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    EXPECT_EQ(program.bar().mode, MonitorBarView::ModeLive);

    // The Setup button of the bar.
    program.bar().form()->btSettings->click();
    ASSERT_TRUE(program.waitFor([&] { return program.bar().mode == MonitorBarView::ModeSetup; }, "the setup mode"));
    CtrlMenuSetup& menu = *ctrl.menuSetup();
    const vms_common::kova_core_client::OperatorRights& rights = menu.rights();
    EXPECT_TRUE(rights.serverManagement);
    EXPECT_TRUE(rights.viewerManagement);
    EXPECT_NE(rights.givenFlag, 0);
    EXPECT_EQ(offeredTabs(), compositionAdminTabs);
    // Each tab, chosen in the bar, shows its page: the Layouts tab the monitor window's own layout panel, every
    // other tab one page of the page area.
    for (int index = 0; index < menu.tabBar()->count(); ++index) {
        menu.tabBar()->setCurrentIndex(index);
        const std::string name = menu.tabs()[static_cast<size_t>(index)].name;
        EXPECT_EQ(menu.currentName(), name);
        if (name == CtrlMenuSetup::kLayouts) {
            EXPECT_TRUE(menu.tabs()[static_cast<size_t>(index)].page->isVisible());
            continue;
        }
        EXPECT_EQ(shownPages(), 1u) << "tab " << name;
        // The pages of one recording server choose it in the servers controller's picker above them.
        const bool serverBound = name == "Devices" || name == "Profiles" || name == "Calendar" ||
                                 name == "Statistics" || name == "Server Macros" || name == "POS";
        QWidget* picker = ctrl.ctrlServers()->model().picker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(program.panel().serverPicker()->isVisible(), serverBound) << "tab " << name;
        EXPECT_EQ(picker->isVisible(), serverBound) << "tab " << name;
        EXPECT_TRUE(program.panel().serverPicker()->isAncestorOf(picker)) << "tab " << name;
    }
    program.bar().form()->btLive->click();
    ASSERT_TRUE(program.waitFor([&] { return program.bar().mode == MonitorBarView::ModeLive; }, "the live mode"));
    EXPECT_EQ(program.linesLeavingOut(), "");
    EXPECT_TRUE(ctrl.missingParts().empty());
}

// The bar's mode buttons: each mode tells the parts that follow it (the monitor windows' live menus, the
// media service, the command API, the viewer macros, the setup tabs and buttons, the layouts on the
// monitors).
TEST_F(AppComposition_peer_netns_slow, EachModeOfTheBarReachesThePartsThatFollowIt)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    BasicLayoutPanelView& panel = program.panel();
    MonitorBarView& bar = program.bar();

    // The start mode: live.
    EXPECT_EQ(liveMenu(), LiveMenuView::MenuLive);
    EXPECT_TRUE(ctrl.mediaService()->liveActive());
    EXPECT_TRUE(ctrl.mediaService()->multicastAllowed());
    EXPECT_FALSE(setupModeOfTheCommandApi());
    EXPECT_TRUE(macrosActive());
    EXPECT_FALSE(panel.tabs()->isVisible());
    EXPECT_FALSE(panel.setupButtons()->isVisible());
    // An administrator chooses the layout himself.
    TCtrlLayout& layouts = *ctrl.viewer()->ctrlLayout;
    layouts.ensureLayoutsLoaded();
    ASSERT_NE(layouts.hooks().layouts.at(0), nullptr);
    const std::string chosen = layouts.hooks().layouts.at(0)->sectionName;
    ASSERT_TRUE(layouts.placement().selectLayout(chosen));
    ASSERT_NE(primaryLayout(), nullptr);
    EXPECT_EQ(primaryLayout()->sectionName, chosen);
    EXPECT_FALSE(ctrl.viewer()->setupMode);

    bar.form()->btInvestigate->click();
    EXPECT_EQ(bar.mode, MonitorBarView::ModeTools);
    EXPECT_EQ(liveMenu(), LiveMenuView::MenuTools);

    bar.form()->btSettings->click();
    ASSERT_EQ(bar.mode, MonitorBarView::ModeSetup);
    EXPECT_NE(liveMenu(), LiveMenuView::MenuLive);
    EXPECT_NE(liveMenu(), LiveMenuView::MenuTools);
    EXPECT_FALSE(panel.liveMenu()->isVisible());
    EXPECT_FALSE(ctrl.mediaService()->liveActive());
    EXPECT_FALSE(ctrl.mediaService()->multicastAllowed());
    EXPECT_TRUE(setupModeOfTheCommandApi());
    EXPECT_FALSE(macrosActive());
    EXPECT_TRUE(panel.tabs()->isVisible());
    EXPECT_TRUE(panel.setupButtons()->isVisible());
    EXPECT_EQ(ctrl.menuSetup()->currentName(), "Servers");
    EXPECT_EQ(primaryLayout(), nullptr) << "the setup pages take the layouts' place";
    EXPECT_TRUE(ctrl.viewer()->setupMode);
    EXPECT_TRUE(ctrl.viewer()->modeSwitch().layoutManagerChecked());
    EXPECT_TRUE(ctrl.admin()->isSetupActive());

    bar.form()->btLive->click();
    ASSERT_EQ(bar.mode, MonitorBarView::ModeLive);
    EXPECT_EQ(liveMenu(), LiveMenuView::MenuLive);
    EXPECT_TRUE(ctrl.mediaService()->liveActive());
    EXPECT_TRUE(ctrl.mediaService()->multicastAllowed());
    EXPECT_FALSE(setupModeOfTheCommandApi());
    EXPECT_TRUE(macrosActive());
    EXPECT_FALSE(panel.tabs()->isVisible());
    EXPECT_FALSE(panel.setupButtons()->isVisible());
    EXPECT_FALSE(ctrl.viewer()->setupMode);
    EXPECT_FALSE(ctrl.viewer()->modeSwitch().layoutManagerChecked());
    EXPECT_FALSE(ctrl.admin()->isSetupActive());
    EXPECT_EQ(ctrl.menuSetup()->currentName(), "") << "the setup tab is left with the mode";
    ASSERT_NE(primaryLayout(), nullptr) << "the layout chosen before the setup mode";
    EXPECT_EQ(primaryLayout()->sectionName, chosen);
    EXPECT_EQ(program.linesLeavingOut(), "");
}

// A recording server's signals reach the event list: the door alarm of camera 2, which the server sends, and
// the connection's own loss and return, which the session raises.
TEST_F(AppComposition_peer_netns_slow, TheServersSignalsReachTheEventList)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;

    EXPECT_TRUE(program.waitFor([&] { return hasEvent("CamAlarmInputHigh"); }, "the door alarm", 45s))
        << ::testing::PrintToString(events());
    ASSERT_EQ(program.site().control("pause drop").rfind("OK", 0), 0u);
    EXPECT_TRUE(program.waitFor([&] { return hasEvent("ServerConnectionLost"); }, "the lost connection"))
        << ::testing::PrintToString(events());
    ASSERT_EQ(program.site().control("resume").rfind("OK", 0), 0u);
    EXPECT_TRUE(program.waitFor([&] { return hasEvent("ServerConnectionRestored"); }, "the connection back"))
        << ::testing::PrintToString(events());
    EXPECT_EQ(program.linesLeavingOut(), "");
}

// The LAN discovery: its task runs once at the start, and again for the servers page's search (Find in its
// dialog); the end of each run reaches the page (posted to the UI thread, whose dispatcher hands the servers
// found to the page), and the dialog leaves its searching state.
TEST_F(AppComposition_peer_netns_slow, TheServerSearchEndsWithTheDiscoverysRun)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    CtrlServers& servers = *program.ctrl().ctrlServers();
    ASSERT_TRUE(
        program.waitFor([&] { return servers.screens().discoveryRuns() >= 1; }, "the start's discovery run", 120s));
    program.bar().form()->btSettings->click();
    ASSERT_EQ(program.bar().mode, MonitorBarView::ModeSetup);
    TfoServerList* dialog = servers.screens().discoveryDialog();
    ASSERT_NE(dialog, nullptr);
    auto* find = dialog->findChild<QPushButton*>("btFind");
    auto* searching = dialog->findChild<QLabel*>("laSearching");
    ASSERT_NE(find, nullptr);
    ASSERT_NE(searching, nullptr);
    // The page's Find runs the dialog modally: a poll inside its loop waits for the end of the search's own
    // run (or two minutes) and closes it.
    const int runsBefore = servers.screens().discoveryRuns();
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog->isVisible()) {
            return;
        }
        ended = servers.screens().discoveryRuns() > runsBefore && searching->isHidden() && find->isEnabled();
        if (ended || std::chrono::steady_clock::now() > deadline) {
            dialog->reject();
        }
    });
    poll.start(20);
    servers.actions().findServers();
    poll.stop();
    EXPECT_TRUE(ended) << "the dialog still searching two minutes after Find";
    program.bar().form()->btLive->click();
    EXPECT_EQ(program.linesLeavingOut(), "");
}

// The settings bar's record of the setup pages: each tab, chosen in the bar, shows the page the record keeps
// under it (whose buttons, save and revert the bar runs), the admin's own; the pages still to be made are
// offered before the first entry into the setup mode; the client settings' change and save reach the main
// controller's settings; the layouts' companions are the live mode's own.
TEST_F(AppComposition_peer_netns_slow, EachSetupTabShowsThePageTheSettingsBarKeepsForIt)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    const SettingsBarCtrl& settings = ctrl.settingsBar();
    const TCtrlMainViewer& viewer = *ctrl.viewer();
    // Before the first entry: the admin's pages are still to be made, the live mode's are not the admin's.
    ASSERT_TRUE(settings.pageToBeMade);
    for (const char* tab : {"Devices", "Profiles", "System", "Plugins"}) {
        EXPECT_TRUE(settings.pageToBeMade(tab)) << tab;
    }
    EXPECT_FALSE(settings.pageToBeMade(CtrlMenuSetup::kLayouts));
    EXPECT_FALSE(settings.pageToBeMade("No such tab"));

    program.bar().form()->btSettings->click();
    ASSERT_EQ(program.bar().mode, MonitorBarView::ModeSetup);
    EXPECT_FALSE(settings.pageToBeMade("Devices")) << "made at the first entry";
    const TCtrlMainAdmin& admin = *ctrl.admin();
    const SetupPages& made = admin.pages();
    const auto madeTabPage = [&](const std::string& tab) -> ISetupPage* { return made.page<ISetupPage>(tab); };
    struct Page {
        const char* tab;
        ISetupPage* kept;  // the settings bar's
        ISetupPage* own;  // the part's that makes it
    };
    const std::vector<Page> table = {
        {"Servers", settings.pages.get<ICtrlServers>(), admin.servers},
        {"Devices", settings.pages.get<ISetupDevicesCtrl>(), made.get<ISetupDevicesCtrl>()},
        {"Profiles", settings.pages.get<ISetupProfilesAdminCtrl>(), made.get<ISetupProfilesAdminCtrl>()},
        {"Calendar", settings.pages.get<ICalendarCtrl>(),
         made.get<IBlinkItemExecuteCtrl>() != nullptr ? made.get<IBlinkItemExecuteCtrl>()->calendar() : nullptr},
        {"Statistics", settings.pages.get<ICtrlStatistics>(), made.get<ICtrlStatistics>()},
        {"Server Macros", settings.pages.get<IServerMacrosConfigCtrl>(), made.get<IServerMacrosConfigCtrl>()},
        {"POS", settings.pages.get<ISetupPosCtrl>(), made.get<ISetupPosCtrl>()},
        {"User Management", settings.pages.get<ITfoUserGroup>(), admin.userGroups},
        {"Device Groups", settings.pages.get<ITfoDeviceGroup>(), made.get<ITfoDeviceGroup>()},
        {"Plugins", settings.pages.get<ICtrlPlugins>(), made.get<ICtrlPlugins>()},
        {"Edge Server", settings.pages.get<IEdgeServersPage>(), made.get<IEdgeServersPage>()},
        {"User Schemes", settings.pages.tabPage("User Schemes"), madeTabPage("User Schemes")},
        {"Citilog", settings.pages.tabPage("Citilog"), madeTabPage("Citilog")},
        {"Monitors", settings.pages.get<IMonitorsCtrl>(), settings.pages.get<IMonitorsCtrl>()},
        {"Viewer Macros", settings.pages.get<IViewerMacrosConfigCtrl>(),
         dynamic_cast<IViewerMacrosConfigCtrl*>(viewer.viewerMacrosConfigCtrl.get())},
    };
    CtrlMenuSetup& menu = *ctrl.menuSetup();
    QWidget* area = program.panel().layoutArea();
    for (const Page& page : table) {
        SCOPED_TRACE(page.tab);
        ASSERT_NE(page.kept, nullptr) << "the settings bar keeps no page";
        EXPECT_EQ(page.kept, page.own) << "the settings bar keeps another page than the one made";
        const auto tab = std::find_if(menu.tabs().begin(), menu.tabs().end(),
                                      [&](const CtrlMenuSetup::Tab& offered) { return offered.name == page.tab; });
        ASSERT_NE(tab, menu.tabs().end()) << "not offered";
        menu.tabBar()->setCurrentIndex(static_cast<int>(tab - menu.tabs().begin()));
        ASSERT_EQ(menu.currentName(), page.tab);
        QWidget* shown = page.kept->pageWidget();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible()) << "the tab shows another page";
        EXPECT_TRUE(area->isAncestorOf(shown));
    }
    // The System tab shows the system tab's own view.
    ASSERT_NE(made.get<ICtrlSystemTab>(), nullptr);
    EXPECT_EQ(settings.pages.get<SystemTabView>(), &made.get<ICtrlSystemTab>()->view());
    // Saved and reverted with the layouts and the monitors: the live mode's own editors.
    EXPECT_EQ(settings.pages.multiLayouts, dynamic_cast<IMultiLayoutCtrl*>(viewer.multiLayoutCtrl.get()));
    EXPECT_NE(settings.pages.multiLayouts, nullptr);
    EXPECT_EQ(settings.pages.videoWall, dynamic_cast<IVideoWallCtrl*>(viewer.videoWallCtrl));
    EXPECT_NE(settings.pages.videoWall, nullptr);
    program.bar().form()->btLive->click();
    ASSERT_EQ(program.bar().mode, MonitorBarView::ModeLive);

    // The client settings the bar asks about and saves are the main controller's.
    ClientSettings& client = ctrl.clientSettings();
    ASSERT_TRUE(settings.clientSettingsChanged);
    ASSERT_TRUE(settings.saveClientSettings);
    ASSERT_FALSE(client.isModified());
    EXPECT_FALSE(settings.clientSettingsChanged());
    const std::string host = client.defaultHost();
    client.setDefaultHost(host + ".changed");
    EXPECT_TRUE(settings.clientSettingsChanged());
    settings.saveClientSettings();
    EXPECT_FALSE(client.isModified()) << "the bar's save left the client settings unsaved";
    client.setDefaultHost(host);
    client.save();
    EXPECT_EQ(program.linesLeavingOut(), "");
}

// The servers controller's hooks reach the parts that follow a recording server: the selected server reaches
// the settings bar and the setup pages, a removed one leaves them and the clips' connections, and a server is
// told to be free of exports while no export runs.
TEST_F(AppComposition_peer_netns_slow, TheServersHooksReachThePartsThatFollowARecordingServer)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    CtrlServers& servers = *ctrl.ctrlServers();
    SettingsBarCtrl& settings = ctrl.settingsBar();
    const TCtrlMainAdmin& admin = *ctrl.admin();
    uint64_t serverId = 0;
    {
        vms_common::kova_core_client::TKovaServerList& list = ctrl.serverList();
        kova::TReadLocker reader(*list.lock);
        ASSERT_GE(list.Count(), 1);
        serverId = list[0]->ServerId();
    }
    // The first server, selected at the login, is the one the settings bar and the setup pages work on.
    ASSERT_TRUE(program.waitFor([&] { return settings.selectedServer() != nullptr; }, "the selected server"));
    vms_common::kova_core_client::TKovaServer* selected = settings.selectedServer();
    EXPECT_EQ(admin.currentServer(), selected);
    auto* clips = dynamic_cast<ClipConfigServerConnections*>(ctrl.clipConnections());
    ASSERT_NE(clips, nullptr);
    ASSERT_TRUE(program.waitFor([&] { return clips->isConnected(serverId); }, "the server's clip connection"));

    ASSERT_TRUE(servers.onServerRemoved);
    servers.onServerRemoved(serverId);
    EXPECT_EQ(settings.selectedServer(), nullptr) << "the settings bar keeps a removed server";
    EXPECT_EQ(admin.currentServer(), nullptr) << "the setup pages keep a removed server";
    EXPECT_FALSE(clips->isConnected(serverId)) << "the clips keep a removed server's connection";

    // Chosen again in the servers controller: the parts follow its selection.
    ASSERT_TRUE(servers.onSelectedServerChanged);
    servers.onSelectedServerChanged();
    EXPECT_EQ(settings.selectedServer(), selected);
    EXPECT_EQ(admin.currentServer(), selected);

    ASSERT_TRUE(servers.isExportActive);
    bool active = true;
    servers.isExportActive(serverId, active);
    EXPECT_FALSE(active) << "a server is held as exporting while no export runs";
}

// The monitors controller's hooks reach the parts they ask: the Find dialogs' searches run the LAN discovery
// on the port of what they look for, a monitor is in the video wall when a cell of the wall shows it, and a
// mirrored monitor of another client that goes is let go by the remote layout first.
TEST_F(AppComposition_peer_netns_slow, TheMonitorsHooksReachTheDiscoveryTheVideoWallAndTheRemoteLayout)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    MonitorsCtrl& monitors = *ctrl.monitorsCtrl();
    vms_common::kova_core::TTaskKovaDiscover& discovery = *ctrl.discovery().task();
    ASSERT_TRUE(program.waitFor([&] { return discovery.lastRequestTime().value() != 0; }, "the first discovery run"));
    // The discovery's modes: 1 the decoders' station port, 2 the video-wall clients' port.
    struct Search {
        const char* name;
        const std::function<void()>& find;
        int mode;
    };
    MainDiscovery& searches = ctrl.discovery();
    ASSERT_TRUE(program.waitFor([&] { return !searches.runUnderway(); }, "the end of the first discovery run"));
    for (const Search& search :
         {Search{"Find decoders", monitors.onFindDecoders, 1}, Search{"Find clients", monitors.onFindClients, 2},
          Search{"Find decoders again", monitors.onFindDecoders, 1}}) {
        SCOPED_TRACE(search.name);
        ASSERT_TRUE(search.find);
        const int before = discovery.mode();
        const bool underway = searches.runUnderway();
        search.find();
        if (underway) {
            // The run underway keeps its socket and mode; the search goes out at its end (message 49).
            EXPECT_EQ(discovery.mode(), before);
        }
        EXPECT_TRUE(program.waitFor([&] { return discovery.mode() == search.mode && searches.runUnderway(); },
                                    "the search's own run"));
        EXPECT_TRUE(program.waitFor([&] { return discovery.lastRequestTime().value() != 0; }, "the search's request"));
    }
    // The clients' search asked for while the decoders' runs: both run, one after the other.
    monitors.onFindDecoders();
    monitors.onFindClients();
    EXPECT_EQ(discovery.mode(), 1);
    EXPECT_TRUE(program.waitFor([&] { return discovery.mode() == 2; }, "the waiting clients' search"));
    EXPECT_TRUE(program.waitFor([&] { return !searches.runUnderway() && discovery.mode() == -1; },
                                "the end of the clients' search"));

    auto* wall = dynamic_cast<LiveVideoWallCtrl*>(ctrl.viewer()->videoWallCtrl);
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(monitors.isMonitorInVideoWall);
    VideoWallCell cell;
    cell.id = "wall-monitor-7";
    wall->controller().model().rows = {{cell}};
    EXPECT_TRUE(monitors.isMonitorInVideoWall("wall-monitor-7"));
    EXPECT_FALSE(monitors.isMonitorInVideoWall("wall-monitor-8"));
    wall->controller().model().rows.clear();
    EXPECT_FALSE(monitors.isMonitorInVideoWall("wall-monitor-7"));

    TLayoutRemote* remote = ctrl.viewer()->ctrlLayout->hooks().remoteLayout.get();
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(monitors.onMonitorDeleting);
    TKovaMonitor mirrored{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    TKovaMonitor other{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    mirrored.setNotify(false);
    other.setNotify(false);
    remote->setRemoteKovaMonitor(&mirrored);
    monitors.onMonitorDeleting(&other);
    EXPECT_EQ(remote->remoteMonitor(), &mirrored) << "another monitor's deletion lets go of the mirror";
    monitors.onMonitorDeleting(&mirrored);
    EXPECT_EQ(remote->remoteMonitor(), nullptr) << "the remote layout keeps a deleted monitor";
    remote->setRemoteKovaMonitor(nullptr);
    EXPECT_EQ(program.linesLeavingOut(), "");
}

// The setup mode's hooks reach the parts they call: a page's save and a profile's removal from the viewer
// macros save every changed page through the settings bar, and the profiles page's count of the viewer macros
// that use a profile is the viewer macros page's.
TEST_F(AppComposition_peer_netns_slow, TheSetupModesHooksReachTheSettingsBarAndTheViewerMacros)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    program.bar().form()->btSettings->click();
    ASSERT_EQ(program.bar().mode, MonitorBarView::ModeSetup);
    TCtrlMainAdmin& admin = *ctrl.admin();
    SettingsBarCtrl& settings = ctrl.settingsBar();
    struct Save {
        const char* name;
        std::function<void()> raise;
    };
    const std::vector<Save> saves = {
        {"a page's save", [&] { admin.saveSettings(); }},
        {"a profile's removal from the viewer macros",
         [&] { admin.removeProfileFromViewerMacros("No profile of the site"); }},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        settings.setModified(true);
        save.raise();
        EXPECT_FALSE(settings.isModified()) << "the settings bar did not save";
    }
    ASSERT_TRUE(admin.countViewerMacrosWithProfile);
    int count = -1;
    admin.countViewerMacrosWithProfile("No profile of the site", count);
    EXPECT_EQ(count, 0) << "the viewer macros page did not count";
    program.bar().form()->btLive->click();
    ASSERT_EQ(program.bar().mode, MonitorBarView::ModeLive);
}

// The live mode's requests to the main controller reach the parts that answer them: the layout manager's
// button shows the setup menus with the manager, a monitor that goes leaves the video wall's cells, and a
// signal the live mode raises reaches the event list.
TEST_F(AppComposition_peer_netns_slow, TheLiveModesRequestsReachTheSetupMenusTheVideoWallAndTheEventList)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    TCtrlMainViewer& viewer = *ctrl.viewer();
    LiveModeRequests& requests = viewer.mainRequests;
    ASSERT_TRUE(requests.layoutManagerToggled);
    for (const bool shown : {true, false, true, false}) {
        SCOPED_TRACE(shown ? "the manager shown" : "the manager hidden");
        requests.layoutManagerToggled(shown);
        EXPECT_EQ(viewer.modeSwitch().layoutManagerChecked(), shown);
        EXPECT_EQ(ctrl.menuSetup()->setupFlag, shown);
    }

    auto* wall = dynamic_cast<LiveVideoWallCtrl*>(viewer.videoWallCtrl);
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(requests.monitorRemoved);
    VideoWallCell kept;
    kept.id = "wall-monitor-1";
    VideoWallCell removed;
    removed.id = "wall-monitor-2";
    wall->controller().model().rows = {{kept, removed}};
    requests.monitorRemoved("Wall screen 2", "wall-monitor-2");
    EXPECT_FALSE(wall->isMonitorInVideoWall("wall-monitor-2")) << "the video wall keeps a removed monitor";
    EXPECT_TRUE(wall->isMonitorInVideoWall("wall-monitor-1"));
    wall->controller().model().rows.clear();

    ASSERT_TRUE(requests.raiseSignal);
    vms_common::kova_core_client::SignalViewer signal("CompositionRaisedSignal");
    requests.raiseSignal(&signal);
    EXPECT_TRUE(program.waitFor([&] { return hasEvent("CompositionRaisedSignal"); }, "the raised signal"))
        << ::testing::PrintToString(events());
    EXPECT_EQ(program.linesLeavingOut(), "");
}

// The user server's layouts, received again, are the configurations' new state: the settings bar has no
// change left to save.
TEST_F(AppComposition_peer_netns_slow, TheUserServersLayoutsReceivedLeaveTheSettingsBarUnchanged)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    vms_common::kova_core_client::TCtrlUserServerConnection& link = ctrl.userServer();
    SettingsBarCtrl& settings = ctrl.settingsBar();
    ASSERT_TRUE(link.onLayoutsReceived);
    settings.setModified(true);
    link.onLayoutsReceived();
    EXPECT_TRUE(program.waitFor([&] { return !settings.isModified(); }, "the layouts applied"));
}

// A layout name the live mode asks the user server about comes back as the site's answer to the layout
// editor: taken by one of the site's layouts, or free.
TEST_F(AppComposition_peer_netns_slow, ALayoutNamesCheckGoesToTheUserServerAndItsAnswerToTheLayoutEditor)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMainViewer& viewer = *program.ctrl().viewer();
    TCtrlLayout& layouts = *viewer.ctrlLayout;
    layouts.ensureLayoutsLoaded();
    ASSERT_NE(layouts.hooks().layouts.at(0), nullptr);
    struct Check {
        std::string name;
        const char* answer;
    };
    const std::vector<Check> checks = {
        {layouts.hooks().layouts.at(0)->sectionName, "Layout name is unique: false"},
        {"A name no layout of the site has", "Layout name is unique: true"},
    };
    ASSERT_TRUE(viewer.mainRequests.sendUserServerText2);
    for (const Check& check : checks) {
        SCOPED_TRACE(check.name);
        const size_t before = program.log().lines().size();
        viewer.mainRequests.sendUserServerText2(check.name);
        EXPECT_TRUE(program.waitFor(
            [&] {
                const auto& lines = program.log().lines();
                return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                                   [&](const auto& line) { return line.text == check.answer; });
            },
            check.answer));
    }
}

// The application's events, taken by its event filter, and the hooks the session gives reach the parts they
// concern: a posted change of a server's connection the clips' connections, a posted microphone state the bar's
// indicator, Ctrl+W the monitors' overlays, a mouse move the logout count-down while the operator's activity is
// watched (and not while it is not), the login role's scheme the layouts' colours, and a viewer macro's request
// the live mode's system events.
TEST_F(AppComposition_peer_netns_slow, TheApplicationsEventsAndTheSessionsHooksReachThePartsTheyConcern)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    const TCtrlMainViewer& viewer = *ctrl.viewer();
    vms_common::kova_core_client::TKovaServer* server = nullptr;
    uint64_t serverId = 0;
    {
        vms_common::kova_core_client::TKovaServerList& list = ctrl.serverList();
        kova::TReadLocker reader(*list.lock);
        ASSERT_GE(list.Count(), 1);
        server = list[0];
        serverId = server->ServerId();
    }
    auto* clips = dynamic_cast<ClipConfigServerConnections*>(ctrl.clipConnections());
    ASSERT_NE(clips, nullptr);
    ASSERT_TRUE(program.waitFor([&] { return clips->isConnected(serverId); }, "the server's clip connection"));
    auto* microphone = program.bar().findChild<QWidget*>("laMic");
    ASSERT_NE(microphone, nullptr);
    const DispatchedMonitors* monitors = ctrl.dispatcher().monitors;
    ASSERT_NE(monitors, nullptr);
    const bool overlaysAtTop = monitors->overlaysAtTop();
    auto* warnings = dynamic_cast<LiveSystemWarnings*>(viewer.ctrlSystemWarnings.get());
    ASSERT_NE(warnings, nullptr);
    auto* macroEntry = dynamic_cast<ViewerMacroEngineEntry*>(ctrl.viewerMacroEngine());
    ASSERT_NE(macroEntry, nullptr);
    client_macros::MacroSystemWarnings* macroWarnings =
        macroEntry->engine().actionHandler().controllers().systemWarnings;
    ASSERT_NE(macroWarnings, nullptr);
    ASSERT_NE(ctrl.loginRoleScheme(), nullptr);
    ASSERT_TRUE(ctrl.loginRoleScheme()->onChanged);
    AutoLogoutMessageBox& box = ctrl.autoLogoutBox();
    auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
    const bool watched = options.getBool(vms_common::kova_core_client::ClientOption::EnableAutoLogout);
    QWidget* window = program.bar().window();
    const auto press = [window](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(window, &event);
    };
    // The count-down shown, the mouse moved over the monitor window.
    const auto moveWhileCountingDown = [&](bool watch) {
        options.setBool(vms_common::kova_core_client::ClientOption::EnableAutoLogout, watch);
        box.show();
        QMouseEvent event(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    // A camera of the site, and the device records' thumbnail of it.
    std::string cameraUid;
    ASSERT_TRUE(program.waitFor(
        [&] {
            vms_common::kova_core_client::TDeviceSettingsList& devices = *server->Lists().devices;
            devices.lockShared();
            const vms_common::kova_core::TDeviceSettings* first = devices.count() > 0 ? devices.get(0) : nullptr;
            cameraUid = first != nullptr && first->CameraUid != nullptr ? first->CameraUid->getText() : "";
            devices.unlockShared();
            return !cameraUid.empty() && ConfigCtrlRegistry::instance().controller(3) != nullptr;
        },
        "the site's cameras"));
    const auto thumbnail = [&cameraUid] {
        return ConfigCtrlRegistry::instance().controller(3)->data(QString::fromStdString(cameraUid), "thumbnail",
                                                                  false);
    };
    const QByteArray picture("composition thumbnail");
    const vms_common::kova_core_client::ImageRequester& images = *ctrl.objectEvents.images;
    const uint64_t session = reinterpret_cast<uint64_t>(server);
    bool hiddenByTheMove = false;
    struct Delivery {
        const char* name;
        std::function<void()> deliver;
        std::function<bool()> arrived;
    };
    std::vector<Delivery> deliveries = {
        {"the server's connection lost", [&] { postMessage(2, session, 0); },
         [&] { return !clips->isConnected(serverId); }},
        {"the server's connection back", [&] { postMessage(2, session, 1); },
         [&] { return clips->isConnected(serverId); }},
        {"the microphone captures",
         [&] { postObject(122, std::make_shared<PostedBarText>(true, "Desk mic : 10.0.0.5")); },
         [&] { return !microphone->isHidden() && microphone->toolTip() == "Desk mic : 10.0.0.5"; }},
        {"the microphone stops", [&] { postObject(122, std::make_shared<PostedBarText>(false, "")); },
         [&] { return microphone->isHidden(); }},
        {"Ctrl+W", [&] { press(Qt::Key_W, Qt::ControlModifier); },
         [&] { return monitors->overlaysAtTop() != overlaysAtTop; }},
        {"Ctrl+W again", [&] { press(Qt::Key_W, Qt::ControlModifier); },
         [&] { return monitors->overlaysAtTop() == overlaysAtTop; }},
        // At once: the count-down's own end hides the box too.
        {"a mouse move while the activity is watched",
         [&] {
             moveWhileCountingDown(true);
             hiddenByTheMove = box.isHidden();
         },
         [&] { return hiddenByTheMove; }},
        {"a camera's thumbnail", [&] { images.thumbnailStore()(cameraUid, picture); },
         [&] { return thumbnail().toByteArray() == picture; }},
        {"a camera's pictures changed on its server", [&] { ctrl.dispatcher().clearDeviceThumbnail(cameraUid); },
         [&] { return thumbnail().toByteArray().isEmpty(); }},
        {"the login role's scheme", [&] { ctrl.loginRoleScheme()->onChanged("scheme-of-the-role"); },
         [&] { return viewer.ctrlLayout->hooks().userSchemeId == "scheme-of-the-role"; }},
        {"a viewer macro's system events", [&] { macroWarnings->showSystemEventView(); },
         [&] { return warnings->ctrl().isViewVisible() && macroWarnings->isViewVisible(); }},
    };
    // Last, as it makes the setup pages: the microphone of a viewer macro is the system tab's.
    client_macros::MacroMicrophone* macroMicrophone = macroEntry->engine().actionHandler().controllers().systemTab;
    ASSERT_NE(macroMicrophone, nullptr);
    const SettingsBarCtrl& settings = ctrl.settingsBar();
    ASSERT_TRUE(settings.pageToBeMade && settings.pageToBeMade("System")) << "the setup pages made before";
    // The system tab has its microphone page where the client has a loudspeaker for the intercoms.
    const bool speaker = options.getBool(vms_common::kova_core_client::ClientOption::EnableCommendSpeaker);
    deliveries.push_back(
        {"a viewer macro's microphone",
         [&] {
             options.setBool(vms_common::kova_core_client::ClientOption::EnableCommendSpeaker, true);
             macroMicrophone->setConversation("", false);
             options.setBool(vms_common::kova_core_client::ClientOption::EnableCommendSpeaker, speaker);
         },
         [&] { return !settings.pageToBeMade("System") && program.linesWith("no microphone page").empty(); }});
    for (const Delivery& delivery : deliveries) {
        SCOPED_TRACE(delivery.name);
        delivery.deliver();
        EXPECT_TRUE(program.waitFor(delivery.arrived, delivery.name));
    }
    viewer.ctrlSystemWarnings->close();
    // Not watched, the activity leaves the count-down shown.
    moveWhileCountingDown(false);
    EXPECT_TRUE(box.isVisible()) << "a mouse move counted while the activity is not watched";
    box.hide();
    options.setBool(vms_common::kova_core_client::ClientOption::EnableAutoLogout, watched);
    EXPECT_EQ(program.linesLeavingOut(), "");
}

// What the live mode and the servers page store reaches the user server as they give it: the operator's
// layouts, a map image of the layout editor, the server list.
TEST_F(AppComposition_peer_netns_slow, TheLiveModesAndTheServersPagesStoresReachTheUserServer)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    LiveModeRequests& requests = ctrl.viewer()->mainRequests;
    CtrlServers& servers = *ctrl.ctrlServers();
    const std::string layouts = "[Composition layout]\r\nid=CL-1\r\nVersion=2\r\nPanelCount=0\r\n";
    const std::string serverList = "[Composition server]\r\nHost=10.0.0.9\r\n";
    // Of whole four-byte words: the packet counts an item's length in them.
    const std::string image = "composition map picture.";
    struct Store {
        const char* kind;
        std::function<void()> store;
        std::string written;
    };
    const std::vector<Store> stores = {
        {"layouts", [&] { requests.saveUserLayouts(layouts); }, layouts},
        {"map image",
         [&] { requests.sendUserServerData("composition-map.png", image.data(), static_cast<int>(image.size())); },
         "composition-map.png (" + std::to_string(image.size()) + " bytes)"},
        {"server list", [&] { servers.onSaveServerList(serverList); }, serverList},
    };
    // The texts the site received of a kind.
    const auto written = [&](const std::string& kind) {
        std::vector<std::string> texts;
        for (const vexor::test::DemoSiteWrite& write : program.site().received()) {
            if (write.kind == kind) {
                texts.push_back(write.text);
            }
        }
        return texts;
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.kind);
        store.store();
        EXPECT_TRUE(program.waitFor(
            [&] {
                const std::vector<std::string> texts = written(store.kind);
                return std::find(texts.begin(), texts.end(), store.written) != texts.end();
            },
            store.kind))
            << ::testing::PrintToString(written(store.kind));
    }
}

// The hooks the session leaves for later reach the parts they call, with the values given: a command the command
// API receives is answered by its handlers, a clip's status a server sends the clips' configuration, and a
// server's new address the roles of the site's user management.
TEST_F(AppComposition_peer_netns_slow, TheCommandApiTheClipsAndTheServersRolesTakeWhatTheirHooksGive)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    TCtrlMain& ctrl = program.ctrl();
    auto* api = dynamic_cast<ClientCommandApi*>(ctrl.clientApi());
    ASSERT_NE(api, nullptr);
    CtrlServers& servers = *ctrl.ctrlServers();
    uint64_t serverId = 0;
    std::string serverUid;
    {
        vms_common::kova_core_client::TKovaServerList& list = ctrl.serverList();
        kova::TReadLocker reader(*list.lock);
        ASSERT_GE(list.Count(), 1);
        serverId = list[0]->ServerId();
        serverUid = list[0]->UniqueId();
    }
    auto* clips = dynamic_cast<ClipConfigServerConnections*>(ctrl.clipConnections());
    ASSERT_NE(clips, nullptr);
    ASSERT_TRUE(program.waitFor([&] { return clips->isConnected(serverId); }, "the server's clip connection"));
    struct Delivery {
        const char* name;
        std::function<void()> deliver;
        std::string line;  // a log line that tells it arrived
    };
    const std::vector<Delivery> deliveries = {
        // A peer that is no administrator may not log this client in: the handler refuses it.
        {"a login command of a peer",
         [&] {
             auto request = std::make_shared<ClientCommandApi::ApiRequest>();
             request->connectionId = 41;
             request->host = "composition-peer";
             request->packet = std::make_shared<vms_common::network::TNVPacket>(vms_common::network::kCmdLoginCommand);
             api->dispatch(request);
         },
         "API: remote monitor request: 'Error: Unauthorized', from host 'composition-peer'"},
        {"a clip's status of the server",
         [&] {
             auto status = std::make_shared<vms_common::kova_core::event_clip::ClipRequest>();
             status->serverId = serverId;
             status->clipId = 4711;
             status->status = 2;
             postObject(ClipConfigServerConnections::kPostClipStatus, status);
         },
         "Status received : Clip: 4711, serverid: " + std::to_string(serverId) + ", device 0, status: finished"},
        // The roles are read from the user management of the site logged in to.
        {"a server's new address",
         [&] {
             if (servers.roleUpdater != nullptr) {
                 servers.roleUpdater->update(serverUid, "10.0.0.77");
             }
         },
         "cmd: RoleUpdate, get roles: ok"},
    };
    for (const Delivery& delivery : deliveries) {
        SCOPED_TRACE(delivery.name);
        delivery.deliver();
        EXPECT_TRUE(program.waitFor([&] { return !program.linesWith(delivery.line).empty(); }, delivery.name));
    }
}

// Given the part it should be given: the same object, not merely one.
template <typename Given, typename Expected>
bool compositionIsSame(Given* given, Expected* expected)
{
    return given != nullptr && given == expected;
}
#define COMPOSITION_PARTNER(given, expected)                                                                           \
    {                                                                                                                  \
#given, compositionIsSame(given, expected)                                                                     \
    }

// Every hook and partner start-up gives the main controller's parts, seen after the administrator's login and
// a visit of the setup mode (which makes the setup pages): one left out is named.
TEST_F(AppComposition_peer_netns_slow, EveryHookStartUpFillsIsSetOnceTheAdministratorVisitedTheSetupMode)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo-admin"));
    CompositionSite& program = *program_;
    program.bar().form()->btSettings->click();
    ASSERT_EQ(program.bar().mode, MonitorBarView::ModeSetup);
    program.bar().form()->btLive->click();
    ASSERT_EQ(program.bar().mode, MonitorBarView::ModeLive);

    TCtrlMain& ctrl = program.ctrl();
    const TCtrlMainViewer& viewer = *ctrl.viewer();
    const TCtrlMainAdmin& admin = *ctrl.admin();
    const MainEventDispatcher& dispatcher = ctrl.dispatcher();
    const MainObjectEvents& objects = ctrl.objectEvents;
    const WinEventsMessageHandler& windows = ctrl.winEvents();
    MonitorsCtrl& monitors = *ctrl.monitorsCtrl();
    const vms_common::kova_core_client::TCtrlUserServerConnection& link = ctrl.userServer();
    const SettingsBarCtrl& settings = ctrl.settingsBar();
    auto* api = dynamic_cast<ClientCommandApi*>(ctrl.clientApi());
    ASSERT_NE(api, nullptr);
    ASSERT_NE(ctrl.loginRoleScheme(), nullptr);
    ASSERT_NE(viewer.viewerMacrosConfigCtrl, nullptr);
    // The identity the site's recording server is logged in with.
    uint64_t sessionClientId = 0;
    uint64_t sessionServerId = 0;
    std::string sessionClientName;
    {
        vms_common::kova_core_client::TKovaServerList& list = ctrl.serverList();
        kova::TReadLocker reader(*list.lock);
        // The site's servers: its recording server and its failover server, both logged in the same way.
        ASSERT_GE(list.Count(), 1);
        sessionClientId = list[0]->ClientId();
        sessionClientName = list[0]->ClientName();
        sessionServerId = list[0]->ServerId();
    }
    // The connection's status reaches the clip configuration through the status handler.
    auto* clips = dynamic_cast<ClipConfigServerConnections*>(ctrl.clipConnections());
    ASSERT_NE(clips, nullptr);
    EXPECT_TRUE(program.waitFor([&] { return clips->isConnected(sessionServerId); }, "the server's clip connection"));
    auto* viewerMacros = dynamic_cast<SetupViewerMacrosPage*>(viewer.viewerMacrosConfigCtrl.get());
    ASSERT_NE(viewerMacros, nullptr);
    // The client macros' actions reach the parts they drive.
    auto* macroEntry = dynamic_cast<ViewerMacroEngineEntry*>(ctrl.viewerMacroEngine());
    ASSERT_NE(macroEntry, nullptr);
    const client_macros::VexorClientControllers& driven = macroEntry->engine().actionHandler().controllers();
    ASSERT_NE(driven.servers, nullptr);
    QBaseConfigCtrl* clipConfigs = ConfigCtrlRegistry::instance().controller(12);
    ASSERT_NE(clipConfigs, nullptr);
    // The hooks no case drives yet, each seen set, and the parts seen of their kind or with their value.
    const std::vector<std::pair<const char*, bool>> hooks = {
        // The user management's own dialog, over the login's REST client.
        {"ctrl.ctrlLogin().initialPasswordChange() (the user management's)",
         dynamic_cast<FirstLoginPasswordChange*>(ctrl.ctrlLogin().initialPasswordChange().get()) != nullptr},
        // The monitor the monitors model starts on.
        {"ctrl.ctrlLogin().startupMonitorIndex() (the monitors model's)",
         ctrl.ctrlLogin().startupMonitorIndex() &&
             ctrl.ctrlLogin().startupMonitorIndex()() == monitors.model().startupMonitorIndex()},
        // The views' own column lookup, not the requester's default.
        {"objects.images->columnReader() (not the default)",
         objects.images->columnReader().target<QVariant (*)(const QModelIndex&, const QString&)>() == nullptr},
    };
    // The partners, each the main controller's own part (a hook checked by what it does is driven by its own
    // case: the application's events, the stores and the live mode's, the servers', the monitors' and the setup
    // mode's hooks by the cases above; the logouts, the refresh, the close, the user's application, the exit's
    // question, the workers' posts, the modes' requests and the servers' signals by AppCompositionSession; the
    // login command by MainCtlFixture, the bar's buttons by the mode case and by MainCtlBarHooks).
    vms_common::kova_core_client::ImageRequester* images = viewer.imageRequester.lock().get();
    auto* multiLayouts = dynamic_cast<LiveMultiLayoutCtrl*>(viewer.multiLayoutCtrl.get());
    auto* exports = dynamic_cast<LiveExportCtrl*>(viewer.ctrlExport.get());
    const std::vector<std::pair<const char*, bool>> partners = {
        COMPOSITION_PARTNER(dispatcher.discovery, ctrl.discovery().task()),
        COMPOSITION_PARTNER(dispatcher.mainCtrl, &ctrl),
        COMPOSITION_PARTNER(dispatcher.userGroups, admin.userGroups),
        COMPOSITION_PARTNER(dispatcher.userServer, &ctrl.userServer()),
        COMPOSITION_PARTNER(dispatcher.monitorBar, &program.bar()),
        COMPOSITION_PARTNER(dispatcher.setupMenu, ctrl.menuSetup()),
        COMPOSITION_PARTNER(dispatcher.macroEngine, ctrl.viewerMacroEngine()),
        COMPOSITION_PARTNER(objects.servers, ctrl.ctrlServers()),
        // The live mode's thumbnails are the object events' own.
        COMPOSITION_PARTNER(objects.images, images),
        COMPOSITION_PARTNER(viewer.ctrlMain, &ctrl),
        COMPOSITION_PARTNER(viewer.ctrlServers, ctrl.ctrlServers()),
        COMPOSITION_PARTNER(viewer.monitorsCtrl, ctrl.monitorsCtrl()),
        COMPOSITION_PARTNER(viewer.clientApi, ctrl.clientApi()),
        COMPOSITION_PARTNER(viewer.mediaService.lock().get(), ctrl.mediaService()),
        COMPOSITION_PARTNER(monitors.mediaService().lock().get(), ctrl.mediaService()),
        COMPOSITION_PARTNER(viewer.clientEngine ? viewer.clientEngine->environment() : nullptr,
                            &vms_common::kova_core_client::ClientEnvironment::instance()),
        COMPOSITION_PARTNER(admin.setupMenu, ctrl.menuSetup()),
        COMPOSITION_PARTNER(admin.systemEvents().monitorBar, &program.bar()),
        COMPOSITION_PARTNER(settings.pages.layouts, viewer.ctrlLayout.get()),
        COMPOSITION_PARTNER(settings.pages.database, viewer.ctrlLayoutDatabase.get()),
        COMPOSITION_PARTNER(settings.pages.match, viewer.ctrlLayoutMatch.get()),
        COMPOSITION_PARTNER(settings.pages.search, viewer.ctrlLayoutKovaSearch.get()),
        COMPOSITION_PARTNER(settings.menu, ctrl.menuSetup()),
        COMPOSITION_PARTNER(settings.userServer, &ctrl.userServer()),
        COMPOSITION_PARTNER(settings.events, viewer.ctrlEventList.get()),
        COMPOSITION_PARTNER(settings.liveControls, viewer.ctrlLiveControls.get()),
        COMPOSITION_PARTNER(ctrl.autoLogoutBox().centreWindow.data(), program.bar().window()),
        COMPOSITION_PARTNER(api->monitors, ctrl.monitorsCtrl()),
        COMPOSITION_PARTNER(api->layouts, viewer.ctrlLayout.get()),
        COMPOSITION_PARTNER(driven.monitors, ctrl.monitorsCtrl()),
        COMPOSITION_PARTNER(driven.layouts, viewer.ctrlLayout.get()),
        COMPOSITION_PARTNER(driven.userServer, &ctrl.userServer()),
        COMPOSITION_PARTNER(driven.servers->serverList(), &ctrl.serverList()),
        COMPOSITION_PARTNER(driven.signalList, viewer.signalList.get()),
        COMPOSITION_PARTNER(driven.playback, viewer.ctrlLayout->playbackButtons().getPlayback(0)),
        COMPOSITION_PARTNER(driven.multiLayouts, multiLayouts != nullptr ? &multiLayouts->controller() : nullptr),
        COMPOSITION_PARTNER(driven.exporter, exports != nullptr ? &exports->controller() : nullptr),
        COMPOSITION_PARTNER(viewerMacros->link(), &ctrl.userServer()),
        COMPOSITION_PARTNER(ctrl.player().store().mediaService().lock().get(),
                            ctrl.mediaService()->playerMediaSource().get()),
        COMPOSITION_PARTNER(admin.multiLayoutSource(), dynamic_cast<IMultiLayoutCtrl*>(viewer.multiLayoutCtrl.get())),
        COMPOSITION_PARTNER(clipConfigs->client(), dynamic_cast<IConfigClient*>(ctrl.clipConnections())),
        // The counter panels' layouts reach the user server's counter status.
        COMPOSITION_PARTNER(viewer.ctrlLayout->hooks().sharedService.lock().get(), &ctrl.counterStatus()),
        COMPOSITION_PARTNER(admin.layoutSource(), viewer.ctrlLayout.get()),
        COMPOSITION_PARTNER(admin.liveControls(), viewer.ctrlLiveControls.get()),
    };
    std::vector<std::string> others;
    for (const auto& [name, same] : partners) {
        if (!same) {
            others.push_back(name);
        }
    }
    EXPECT_TRUE(others.empty()) << "not given the main controller's own part: " << ::testing::PrintToString(others);
    // The identity the parts tell the servers and the user server: this client's, as its settings hold it.
    EXPECT_EQ(sessionClientId, ctrl.clientSettings().clientId());
    EXPECT_EQ(sessionClientName, ctrl.clientSettings().name());
    EXPECT_EQ(link.clientId, ctrl.clientSettings().clientId());
    // The user server is told the kind of client, not the desk's name.
    EXPECT_EQ(link.clientName, TCtrlMain::kClientKind);
    EXPECT_EQ(objects.clientId, ctrl.clientSettings().clientId());
    EXPECT_EQ(viewer.clientName, ctrl.clientSettings().name());
    EXPECT_NE(ctrl.clientSettings().clientId(), 0u);
    // The hooks that answer, asked: the operator logged in, and the monitor windows among the windows.
    EXPECT_EQ(monitors.currentUserName ? monitors.currentUserName() : std::string(), "demo-admin");
    QWidget stranger;
    EXPECT_TRUE(windows.isMonitorWindow && windows.isMonitorWindow(program.bar().window()));
    EXPECT_FALSE(windows.isMonitorWindow && windows.isMonitorWindow(&stranger));
    std::vector<std::string> unset;
    for (const auto& [name, set] : hooks) {
        if (!set) {
            unset.push_back(name);
        }
    }
    EXPECT_TRUE(unset.empty()) << "left empty: " << ::testing::PrintToString(unset);
    // The LAN discovery: its task ran once at the start (its request sent) and reads what its sockets receive.
    vms_common::kova_core::TTaskKovaDiscover& discovery = *ctrl.discovery().task();
    EXPECT_TRUE(program.waitFor([&] { return discovery.lastRequestTime().value() != 0; }, "the first discovery run"));
    EXPECT_TRUE(discovery.callbacksInstalled());
    // The setup pages' hooks start-up gives, each by its setter.
    const std::vector<std::pair<const SetupPageWiring*, std::vector<const char*>>> pages = {
        {admin.servers, {"setServerSettingsSaved"}},
        {admin.pages().get<ISetupDevicesCtrl>(),
         {"setServerCommand", "setPacketSender", "setDeviceBusyQuestion", "setOpenWebPage", "setDeviceLinkedToPos",
          "setDeviceRemoved", "setDeviceChangedForMacros", "setPreviewViewer", "setPreviewClosed"}},
        {admin.pages().get<ISetupProfilesAdminCtrl>(),
         {"setPickServer", "setCountMacrosWithProfile", "setRemoveProfileFromMacros", "setActivateProfile",
          "setRequestProcessSettings", "setDeviceChanged", "setPreviewViewer", "setPreviewClosed"}},
        {admin.pages().get<IBlinkItemExecuteCtrl>(), {"setActivateProfile"}},
        {admin.pages().get<ICtrlStatistics>(), {"setDeviceChanged"}},
        {admin.pages().get<ISetupPosCtrl>(),
         {"setHomePreset", "setDeviceChanged", "setProcessRequest", "setPreviewViewer", "setPreviewClosed"}},
        {admin.pages().get<ICtrlSystemTab>(),
         {"setKeyboardSettingsHandler", "setSettingsChangedHandler", "setDecoderChosenHandler", "setKeyboardModel"}},
        {admin.pages().get<IEdgeServersPage>(), {"setDeviceListSource"}},
    };
    for (const auto& [page, setters] : pages) {
        ASSERT_NE(page, nullptr);
        for (const char* setter : setters) {
            EXPECT_TRUE(page->isWired(setter)) << setter << " of a setup page was not called";
        }
    }
    // The settings bar's buttons and the system tab among its pages.
    EXPECT_TRUE(program.panel().setupButtons()->isAncestorOf(&ctrl.settingsBar().form()));
    EXPECT_NE(settings.pages.get<SystemTabView>(), nullptr);
    EXPECT_NE(settings.pages.tabPage("Failover"), nullptr);
    // The user texts the program follows as the user server sends them again.
    for (const int32_t slot : {vms_common::kova_core_client::Layouts, vms_common::kova_core_client::DeviceSequence,
                               vms_common::kova_core_client::ViewerText, vms_common::kova_core_client::OsdStyles,
                               vms_common::kova_core_client::OnScreenMessages}) {
        EXPECT_TRUE(ctrl.userServer().hasUserTextListener(slot)) << "user text slot " << slot;
    }
}

// A counter panel of the live mode, as the counter layouts register theirs.
class CompositionCounterPanel : public vms_common::kova_core_client::ICounterPanel {
public:
    std::string counterTagText() const override { return "AAECAwQFBgcICQoLDA0ODw=="; }
    void setCounterValueText(const std::string& text) override { values.push_back(text); }
    std::vector<std::string> values;
};

// A counter's status the user server pushes reaches the counter panels over the link's REST filter.
TEST_F(AppComposition_peer_netns_slow, TheUserServersCounterStatusReachesTheCounterPanels)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    ASSERT_TRUE(loggedInAs("demo"));
    CompositionSite& program = *program_;
    CompositionCounterPanel panel;
    program.ctrl().counterStatus().addCounterPanel(&panel);
    vms_common::network::HttpRequestPayload status(vms_common::network::HttpMessage::Put, "");
    status.setPath("server/status/counter");
    status.setBody("<counterstatus><type>in</type><value>-5</value><uids><uid>" + panel.counterTagText() +
                       "</uid></uids></counterstatus>",
                   "application/xml");
    vms_common::network::TNVPacket written(0);
    status.writeTo(written);
    // As received: the finished packet read back.
    written.finish();
    vms_common::network::TNVPacket packet(written);
    program.ctrl().userServer().handleRestData(packet);
    EXPECT_TRUE(program.waitFor([&] { return !panel.values.empty(); }, "the counter's value", 20s));
    EXPECT_EQ(panel.values, std::vector<std::string>{"-5"});
    program.ctrl().counterStatus().removeCounterPanel(&panel);
}

}  // namespace
