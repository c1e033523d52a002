// The main controller over recording stand-ins of the parts other areas provide: the order of construction,
// init, stop and destruction, the first main-timer tick that shows the login window, the periodic steps and
// the memory report, the new user's application and the logout, the live and setup switch, the user server's
// texts posted from its thread, and the remote login command with its answers.
#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/server_picker.h"
#include "client/admin/system_tab_microphone_view.h"
#include "client/app/app_events.h"
#include "client/app/app_startup.h"
#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_object_events.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/kova_event_filter.h"
#include "client/app/live_layout_report.h"
#include "client/app/live_viewer_macros.h"
#include "client/app/main_discovery.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/main_exit.h"
#include "client/app/main_login_command.h"
#include "client/app/main_memory_report.h"
#include "client/app/main_monitor_migration.h"
#include "client/app/main_timer.h"
#include "client/app/main_user_server_texts.h"
#include "client/app/main_user_steps.h"
#include "client/app/player/vexor_player_ctrl.h"
#include "client/app/qt_message_poster.h"
#include "client/app/setup/setup_macro_ctrl.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/app/viewer_macro_engine_entry.h"
#include "client/app/win_event_filter.h"
#include "client/config/config_members.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/map_records.h"
#include "client/login/controller/ctrl_login.h"
#include "client/login/dialogs/auto_logout_message_box.h"
#include "client/login/window/login_window.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/macros/pages/macro_detail_form.h"
#include "client/macros/pages/macro_detail_view.h"
#include "client/macros/pages/viewer_macros_config_ctrl.h"
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/bar/player_bar_view.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/maps/blink/blink_item_execute_ctrl.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/monitors_model.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/maps/map_panel_ctrl.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/controls/custom_timer.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/helpers/config_model_hook.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/client/api_action_source.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/storage_export_client.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/payload/payload_login_records.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/server_link/discovery/discovery_response_thread.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/server_link/server/server_connection_status.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/server_link/userserver/macro_api_client.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/app/live_mode_fakes.h"
#include "tests/app/live_mode_test_support.h"
#include "tests/app/player_bundle.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/event_wait.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using live_test::CallLog;
using live_test::LiveRecorder;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::UserTextSlot;

class MainCtlFakeEngine : public ViewerMacroEngine {
public:
    explicit MainCtlFakeEngine(CallLog& log) : rec(log, "MacroEngine") {}
    void stop() override { rec.record("stop"); }
    bool executeApiAction(const vms_common::kova_core::TAction&) override
    {
        rec.record("executeApiAction");
        return true;
    }
    bool executeConnectionAction(const vms_common::kova_core::TAction&,
                                 const vms_common::kova_core_client::ApiActionSource& source) override
    {
        rec.record("executeConnectionAction " + source.macroName);
        return true;
    }
    void dropConnectionActions(const vms_common::kova_core_client::ApiActionSource& source) override
    {
        rec.record("dropConnectionActions " + source.macroName);
    }
    void setPeerAnswer(std::function<void(const std::string& macroName, const std::string& text)> answer) override
    {
        peerAnswer = std::move(answer);
    }
    std::function<void(const std::string& macroName, const std::string& text)> peerAnswer;
    void setActive(bool active) override { rec.record(std::string("setActive ") + (active ? "1" : "0")); }
    void periodicStep(const kova::TDateTime&) override { ++steps; }
    void keyboardFunctionKey(int key) override { rec.record("keyboardFunctionKey " + std::to_string(key)); }
    void executeMacro(const std::string& name) override { rec.record("executeMacro " + name); }
    void queueSignal(const vms_common::kova_core::TSignal& signal) override
    {
        rec.record("queueSignal " + signal.getValue());
    }
    void init(MonitorsCtrl* monitors, vms_common::kova_core_client::TCtrlUserServerConnection* userServer) override
    {
        rec.record(std::string("init") + (monitors ? " monitors" : "") + (userServer ? " link" : ""));
    }

    LiveRecorder rec;
    int steps = 0;
};

class MainCtlFakeUserGroups : public ITfoUserGroup {
public:
    explicit MainCtlFakeUserGroups(CallLog& log) : rec(log, "UserGroups") {}
    QWidget* pageWidget() override { return nullptr; }
    void showPage(bool) override {}
    void setPageReadOnly(bool) override {}
    void setPageEnabled(bool) override {}

    LiveRecorder rec;
};

class MainCtlFakeClips : public vms_common::kova_core_client::IClipConfigConnections {
public:
    explicit MainCtlFakeClips(CallLog& log) : rec(log, "ClipConnections") {}
    void startConnection(uint64_t) override {}
    void removeConnection(uint64_t) override {}

    LiveRecorder rec;
};

class MainCtlFakeMacroApi : public vms_common::kova_core_client::IMacroApiClient {
public:
    explicit MainCtlFakeMacroApi(CallLog& log) : rec(log, "MacroApiClient") {}
    void macrosReceived(const std::string&) override {}
    void macroUpdated(const std::string&) override {}
    void macroRemoved(int32_t) override {}
    void macroNameExists(bool) override {}

    LiveRecorder rec;
};

// Records when the login's scheme is followed; the test tells the new scheme through tell.
class MainCtlFakeLoginScheme : public LoginRoleScheme {
public:
    explicit MainCtlFakeLoginScheme(CallLog& log) : rec(log, "LoginScheme") {}
    void start(const std::string& userId) override { rec.record("start " + userId); }
    void stop() override
    {
        rec.record("stop");
        setSchemeId(std::string());
    }
    void tell(const std::string& id) { setSchemeId(id); }

    LiveRecorder rec;
};

class MainCtlFakePreviews : public edge_recording::IPreviewImageRequester {
public:
    explicit MainCtlFakePreviews(CallLog& log) : rec(log, "PreviewImages") {}
    void requestImage(const std::string&, uint64_t, int, const QSize&) override {}
    void setImageCallback(ImageCallback callback) override
    {
        rec.record(callback ? "setImageCallback" : "setImageCallback cleared");
    }
    void onImageReceived(uint64_t serverId, const vms_common::kova_core::TDatabaseImage&) override
    {
        rec.record("onImageReceived " + std::to_string(serverId));
    }

    LiveRecorder rec;
};

class MainCtlFakeApi : public live_test::LiveFakeClientApi {
public:
    explicit MainCtlFakeApi(CallLog& log) : live_test::LiveFakeClientApi(log), rec(log, "ClientApi") {}
    void answerActionSource(const std::string& macroName, const std::string& text) override
    {
        rec.record("answerActionSource " + macroName + " " + text);
    }
    void setControllers(MonitorsCtrl* monitorsCtrl, TCtrlLayout* layoutCtrl, ActionEntry execute) override
    {
        monitors = monitorsCtrl;
        layouts = layoutCtrl;
        executeApiAction = std::move(execute);
    }

    LiveRecorder rec;
    MonitorsCtrl* monitors = nullptr;
    TCtrlLayout* layouts = nullptr;
    ActionEntry executeApiAction;
};

class MainCtlFixture : public ::testing::Test {
protected:
    MainCtlFixture() : app_(argc_, argv_), primary_("Main", 0, "10.0.0.9", true)
    {
        ClientEnvironment::instance().setConfigDir(root_.path());
        std::filesystem::create_directories(settingsDirectory());
        ClientEnvironment::instance().setClientMode(1);
        sink_ = std::make_shared<vexor::test::RecordingLogSink>();
        vms_common::logger::Logger::instance().addSink(sink_);
        app_.installEventFilter(&filter_);
        filter_.onObjectEvent = [this](ObjectPostEvent& event) {
            return ctrl ? ctrl->objectEvents.handle(event.code(), event.object()) : true;
        };
        setMessagePoster(&poster_);
    }
    ~MainCtlFixture() override
    {
        ctrl.reset();
        setMessagePoster(nullptr);
        filter_.unbind();
        app_.removeEventFilter(&filter_);
        vms_common::logger::Logger::instance().removeSink(sink_);
        CurrentLogin::instance().reset();
        currentOperator.clear();
        ClientEnvironment::instance().options.setBool(ClientOption::EnableVideoWall, false);
    }

    static std::string settingsDirectory() { return ClientEnvironment::instance().directories.settingsDirectory; }

    // Every maker, each making a recording stand-in; the stand-ins are reachable through the pointers.
    MainControllerParts fakeParts()
    {
        MainControllerParts parts;
        parts.monitors = [this] {
            auto made = std::make_unique<live_test::LiveFakeMonitors>(log);
            made->list = {&primary_};
            made->bar = panel_.monitorBar();
            made->window = &panel_;
            monitors = made.get();
            return made;
        };
        parts.videoWall = [this] { return std::make_unique<live_test::LiveFakeVideoWall>(log); };
        parts.userGroups = [this] { return std::make_unique<MainCtlFakeUserGroups>(log); };
        parts.servers = [this](int port) {
            log.add("servers port " + std::to_string(port));
            auto made = std::make_unique<live_test::LiveFakeServers>(log);
            servers = made.get();
            return made;
        };
        parts.previewImageRequester = [this](vms_common::kova_core_client::TKovaServerList* list) {
            log.add(std::string("previews over ") + (list ? "a list" : "none"));
            return std::make_shared<MainCtlFakePreviews>(log);
        };
        parts.viewerMacroEngine = [this] {
            auto made = std::make_unique<MainCtlFakeEngine>(log);
            engine = made.get();
            return made;
        };
        parts.clientApi = [this](int port) {
            log.add("api port " + std::to_string(port));
            auto made = std::make_unique<MainCtlFakeApi>(log);
            api = made.get();
            return made;
        };
        parts.clipConnections = [this](vms_common::kova_core_client::TKovaServerList*) {
            return std::make_unique<MainCtlFakeClips>(log);
        };
        parts.macroApiClient = [this] { return std::make_unique<MainCtlFakeMacroApi>(log); };
        parts.loginRoleScheme = [this] {
            auto made = std::make_unique<MainCtlFakeLoginScheme>(log);
            loginScheme = made.get();
            return made;
        };
        parts.live = live_test::liveFakeParts(log);
        return parts;
    }

    void make(bool withParts = true)
    {
        ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, withParts ? fakeParts() : MainControllerParts{});
    }

    // The main controller, initialized, with the fakes but the real servers controller at commandPort.
    CtrlServers* makeWithRealServers(uint16_t commandPort)
    {
        MainControllerParts parts = fakeParts();
        CtrlServers* realServers = nullptr;
        parts.servers = [&](int) {
            auto made = std::make_unique<CtrlServers>(commandPort);
            realServers = made.get();
            return made;
        };
        ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
        ctrl->init("");
        return realServers;
    }

    // The main controller with the real servers controller, whose list holds one server of that
    // description, its id told; null when it was not made.
    vms_common::kova_core_client::TKovaServer* makeWithOneRealServer(uint16_t commandPort, const std::string& host,
                                                                     const std::string& description, uint64_t id)
    {
        CtrlServers* realServers = makeWithRealServers(commandPort);
        if (realServers == nullptr) {
            return nullptr;
        }
        realServers->sessions().loadServerList("[" + host + "]\r\nid=a\r\nDescription=" + description + "\r\n\r\n");
        vms_common::kova_core_client::TKovaServerList* list = realServers->serverList();
        kova::TReadLocker reader(*list->lock);
        if (list->size() != 1U) {
            return nullptr;
        }
        vms_common::kova_core_client::TKovaServer* server = *list->begin();
        server->serverId = id;
        return server;
    }

    // A raw motion signal of camera 5 of the server, as its connection receives it.
    static vms_common::kova_core_client::SignalViewer
    motionOfCamera5(const vms_common::kova_core_client::TKovaServer& server)
    {
        vms_common::kova_core_client::SignalViewer motion("Motion");
        motion.setServerId(server.serverId);
        motion.setDeviceId(5);
        motion.setValue("Zone 1");
        return motion;
    }

    // Runs the event loop until the function posted after `step` has run (posts arrive in order).
    void drainPosts()
    {
        bool done = false;
        postObject(112, std::make_shared<std::function<void()>>([&] {
                       done = true;
                       QCoreApplication::exit(0);
                   }));
        QTimer::singleShot(20000, &app_, [] { QCoreApplication::exit(1); });
        QCoreApplication::exec();
        EXPECT_TRUE(done);
    }

    size_t count(const std::string& kind, const std::string& part) const
    {
        size_t found = 0;
        for (const auto& line : sink_->lines()) {
            found += line.kind == kind && line.text.find(part) != std::string::npos;
        }
        return found;
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    vexor::test::TempDir root_;
    std::shared_ptr<vexor::test::RecordingLogSink> sink_;
    QtMessagePoster poster_;
    KovaEventFilter filter_;
    CallLog log;
    BasicLayoutPanelView panel_;
    live_test::LiveTestMonitor primary_;
    live_test::LiveFakeMonitors* monitors = nullptr;
    live_test::LiveFakeServers* servers = nullptr;
    MainCtlFakeEngine* engine = nullptr;
    MainCtlFakeApi* api = nullptr;
    MainCtlFakeLoginScheme* loginScheme = nullptr;
    std::unique_ptr<TCtrlMain> ctrl;
};

// The positions of the calls in the log, which must rise.
void expectInOrder(const CallLog& log, const std::vector<std::string>& calls)
{
    int last = -1;
    for (const std::string& call : calls) {
        const int at = log.indexOf(call);
        EXPECT_GT(at, last) << call << " missing or out of order";
        if (at >= 0) {
            last = at;
        }
    }
}

// ---- Construction, init, stop, destruction

TEST_F(MainCtlFixture, ConstructionBuildsThePartsInTheirOrderAndNothingRuns)
{
    make();
    expectInOrder(log, {"+Monitors", "+VideoWall", "+UserGroups", "servers port 51410", "+Servers",
                        "previews over a list", "+PreviewImages", "+MacroEngine", "api port 51413", "+ClientApi",
                        "+ClipConnections", "+MacroApiClient"});
    EXPECT_FALSE(ctrl->mainTimer().timer().isActive());
    EXPECT_EQ(ctrl->mainTimer().timer().interval(), 100);
    EXPECT_EQ(ctrl->viewer(), nullptr);
    EXPECT_EQ(ctrl->admin(), nullptr);
    EXPECT_NE(ctrl->clientSettings().clientId(), 0u);
    // Without "EnableVideoWall" the plain discovery task, idle.
    ASSERT_NE(ctrl->discovery().task(), nullptr);
    EXPECT_EQ(ctrl->discovery().task()->mode(), -1);
    EXPECT_EQ(ctrl->discovery().responseThread(), nullptr);
    EXPECT_FALSE(sink_->contains("not available"));
}

TEST_F(MainCtlFixture, WithTheVideoWallOptionTheDiscoveryThreadAnswersInstead)
{
    ClientEnvironment::instance().options.setBool(ClientOption::EnableVideoWall, true);
    make(false);
    EXPECT_EQ(ctrl->discovery().task(), nullptr);
    EXPECT_NE(ctrl->discovery().responseThread(), nullptr);
    // The discovery hooks find no task and do nothing.
    ctrl->init("");
    ctrl->discovery().init();
}

TEST_F(MainCtlFixture, DestroyedWithoutInitReleasesThePartsInReverseOrder)
{
    make();
    log.clear();
    ctrl.reset();
    expectInOrder(log, {"~PreviewImages", "~Servers", "~UserGroups", "~MacroApiClient", "~ClipConnections",
                        "~ClientApi", "~MacroEngine", "~VideoWall", "~Monitors"});
    EXPECT_EQ(log.count("~Monitors"), 1u);
}

TEST_F(MainCtlFixture, EveryMakerEmptyBuildsAndGoesWithoutInit)
{
    make(false);
    EXPECT_EQ(ctrl->monitorsCtrl(), nullptr);
    EXPECT_EQ(ctrl->ctrlServers(), nullptr);
    // The own server list stands in for the servers controller's.
    EXPECT_EQ(ctrl->serverList().Count(), 0);
    EXPECT_EQ(ctrl->missingParts().size(), 10u);
    ctrl.reset();
}

// A command-API connection that closed reaches the macro engine, which drops what it queued; what the engine
// answers a connection's macro reaches the command API.
TEST_F(MainCtlFixture, TheCommandApisConnectionsAndTheMacroEngineReachEachOther)
{
    make();
    ctrl->init("ignored in client mode");
    ASSERT_TRUE(api->onConnectionClosed);
    log.clear();
    api->onConnectionClosed(vms_common::kova_core_client::ApiActionSource::ofConnection(5, "demo"));
    EXPECT_EQ(log.count("MacroEngine.dropConnectionActions API:5"), 1u);
    ASSERT_TRUE(engine->peerAnswer);
    engine->peerAnswer("API:5", "Error: Too many exports waiting");
    EXPECT_EQ(log.count("ClientApi.answerActionSource API:5 Error: Too many exports waiting"), 1u);
}

TEST_F(MainCtlFixture, InitBindsInItsOrderAndStartsTheTimer)
{
    make();
    log.clear();
    ctrl->init("ignored in client mode");
    expectInOrder(log, {"Monitors.showMonitorWindows 0", "Monitors.init", "Servers.init",
                        "MacroEngine.init monitors link", "ClientApi.init"});
    ASSERT_NE(ctrl->viewer(), nullptr);
    ASSERT_NE(ctrl->admin(), nullptr);
    // The live mode before the setup mode, both over the main controller's parts.
    EXPECT_EQ(ctrl->viewer()->ctrlServers, servers);
    EXPECT_EQ(ctrl->viewer()->monitorsCtrl, monitors);
    EXPECT_EQ(ctrl->viewer()->clientApi, api);
    EXPECT_TRUE(ctrl->mainTimer().timer().isActive());
    EXPECT_EQ(primaryMonitorBar, panel_.monitorBar());
    // The setup menu's tabs went into the primary window's tab frame.
    EXPECT_EQ(ctrl->menuSetup()->tabBar()->parentWidget(), panel_.tabs());
    // Client mode: the media service takes option 38, not the argument.
    EXPECT_NE(ctrl->mediaService()->videoDecoder(), "ignored in client mode");
    // Every part was there.
    EXPECT_FALSE(sink_->contains("Main controller: not available"));
    // The command API's callbacks are set before it listens.
    EXPECT_TRUE(api->onLoginCommand);
    EXPECT_TRUE(api->onLogoutCommand);
    // A server's new address or its deletion reaches the user server's roles.
    ASSERT_NE(ctrl->ctrlServers(), nullptr);
    EXPECT_NE(dynamic_cast<ServerRoleUpdater*>(ctrl->ctrlServers()->roleUpdater), nullptr);
}

// A pressed button panel of a live layout runs its viewer macro through the main controller's macro engine.
TEST_F(MainCtlFixture, AButtonPressReachesTheMacroEngineByTheMacrosName)
{
    make();
    ctrl->init("");
    ASSERT_NE(ctrl->viewer(), nullptr);
    log.clear();
    ctrl->viewer()->ctrlLayout->pressButton("Lobby.Door");
    EXPECT_TRUE(log.has("MacroEngine.executeMacro Lobby.Door"));
}

// The primary bar's hooks, each with what it reaches.
struct BarHookCase {
    const char* name;
    std::function<void(MonitorBarView& bar)> press;
    const char* call;
};

class MainCtlBarHooks : public MainCtlFixture, public ::testing::WithParamInterface<BarHookCase> {};

TEST_P(MainCtlBarHooks, EachHookReachesItsController)
{
    make();
    ctrl->init("");
    ASSERT_NE(primaryMonitorBar, nullptr);
    log.clear();
    GetParam().press(*primaryMonitorBar);
    EXPECT_TRUE(log.has(GetParam().call)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainCtlBarHooks,
    ::testing::Values(
        // The Setup button first closes the live mode's system warnings popup.
        BarHookCase{"Setup", [](MonitorBarView& bar) { bar.onSettingsPressed(); }, "SystemWarnings.close"},
        BarHookCase{"VideoWall", [](MonitorBarView& bar) { bar.onVideoWallClicked(); }, "VideoWall.showInLiveMode"},
        BarHookCase{"ExportStatus", [](MonitorBarView& bar) { bar.onExportStatusClicked(); },
                    "Export.showStatusDialog"}),
    [](const ::testing::TestParamInfo<BarHookCase>& info) { return std::string(info.param.name); });

TEST_F(MainCtlFixture, MissingPartsAreNamedOnceAtInit)
{
    MainControllerParts parts = fakeParts();
    parts.clipConnections = nullptr;
    parts.previewImageRequester = nullptr;
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    EXPECT_EQ(count("info", "Main controller: not available, their steps are skipped: edge preview images, event "
                            "clip connections"),
              1u);
    ctrl->mainTimer().tick();
    ctrl->mainTimer().tick();
    EXPECT_EQ(count("info", "Main controller: not available"), 1u);
}

TEST_F(MainCtlFixture, StopEndsTheLongRunningPartsInOrder)
{
    make();
    ctrl->init("");
    log.clear();
    ctrl->stop();
    expectInOrder(log, {"MacroEngine.stop", "ClientApi.stop"});
    EXPECT_FALSE(ctrl->mainTimer().timer().isActive());
    ctrl.reset();
    expectInOrder(log, {"~PreviewImages", "~Servers", "~UserGroups", "~ClientApi", "~VideoWall", "~Monitors"});
}

// ---- The first window

TEST_F(MainCtlFixture, WithEveryPartMissingTheFirstTickShowsTheLoginWindow)
{
    app_.setStyleSheet(styleSheetText());
    make(false);
    ctrl->init("");
    EXPECT_EQ(count("info", "Main controller: not available, their steps are skipped: monitors, video wall, user "
                            "groups, servers, edge preview images, viewer macro engine, client command API, event "
                            "clip connections, viewer macro API client"),
              1u);
    LoginWindow& window = ctrl->ctrlLogin().window();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ctrl->mainTimer().tick(), 1u);
    EXPECT_TRUE(ctrl->mainTimer().firstTickDone());
    ASSERT_TRUE(window.isVisible());
    QApplication::processEvents();

    const QPixmap pixmap = window.grab();
    const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = pixmap.devicePixelRatio();
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/app");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/first_window_login_x%1.png").arg(static_cast<int>(ratio)));
    ASSERT_EQ(shot.width(), static_cast<int>(std::lround(window.width() * ratio)));
    // The window's dark ground at its corner.
    const QRgb corner = shot.pixel(static_cast<int>(3 * ratio), static_cast<int>(3 * ratio));
    EXPECT_NEAR(qRed(corner), 0x2b, 6);
    EXPECT_NEAR(qGreen(corner), 0x2b, 6);
    EXPECT_NEAR(qBlue(corner), 0x2b, 6);
    // A button of the page shown is drawn light on it.
    QPushButton* shown = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->isEnabled() && button->width() > 40) {
            shown = button;
            break;
        }
    }
    ASSERT_NE(shown, nullptr);
    // Its middle, as far as the window shows it (a screen smaller than the window cuts it).
    const QRect area = QRect(shown->mapTo(&window, QPoint(shown->width() / 4, shown->height() / 3)),
                             QSize(shown->width() / 2, shown->height() / 3))
                           .intersected(QRect(QPoint(0, 0), QSize(static_cast<int>(shot.width() / ratio) - 1,
                                                                  static_cast<int>(shot.height() / ratio) - 1)));
    double sum = 0;
    int pixels = 0;
    for (int y = static_cast<int>(area.top() * ratio); y < static_cast<int>(area.bottom() * ratio); ++y) {
        for (int x = static_cast<int>(area.left() * ratio); x < static_cast<int>(area.right() * ratio); ++x) {
            sum += qGray(shot.pixel(x, y));
            ++pixels;
        }
    }
    ASSERT_GT(pixels, 0);
    EXPECT_GT(sum / pixels, 150.0) << "the button is not drawn";

    // Later ticks start nothing again.
    window.hide();
    ctrl->mainTimer().tick();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainCtlFixture, WithAnOperatorLoggedInTheFirstTickStartsNoLogin)
{
    make(false);
    ctrl->init("");
    currentOperator = "ann";
    ctrl->mainTimer().tick();
    EXPECT_TRUE(ctrl->mainTimer().firstTickDone());
    EXPECT_FALSE(ctrl->ctrlLogin().window().isVisible());
}

// ---- Main timer

TEST_F(MainCtlFixture, PeriodicStepsFollowTheTickCount)
{
    make();
    ctrl->init("");
    log.clear();
    for (int i = 0; i < 201; ++i) {
        ctrl->mainTimer().tick();
    }
    EXPECT_EQ(ctrl->mainTimer().tickCount(), 201u);
    // Every second tick: the clocks; every hundredth: the display check.
    EXPECT_EQ(log.count("Monitors.updateTime"), 101u);
    EXPECT_EQ(engine->steps, 101);
    EXPECT_EQ(log.count("Monitors.checkDisplays"), 3u);
}

// An output of a window for the stream watch's viewer: it only has to exist.
class MainCtlWatchOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    class Handle : public vms_common::kova_core_types::IBitmapOutputHandle {
    public:
        bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
    };
    void draw(const vms_common::graphics::RyxBitmap&) override {}
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    Handle handle_;
};

// The media service's live stream watch runs from the main timer, every fifth tick (twice a second): a live
// viewer with an output that has waited long for its pictures shows the lost connection after one such tick.
TEST_F(MainCtlFixture, TheMainTimerLetsTheMediaServiceLookAtItsLiveStreams)
{
    make();
    ctrl->init("");
    ASSERT_NE(ctrl->mediaService(), nullptr);
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer =
        ctrl->mediaService()->createDevice(77, 3, 1, 0, 0);
    ASSERT_TRUE(viewer);
    viewer->addOutput(std::make_unique<MainCtlWatchOutput>(), 640, 360);
    viewer->restartStreamWatch(vms_common::kova_core_client::ClientMediaService::steadyMilliseconds() - 60000);
    for (int i = 0; i < 5 && viewer->streamWatchStatus().empty(); ++i) {
        ctrl->mainTimer().tick();
    }
    EXPECT_EQ(viewer->streamWatchStatus(), "ConnectionLost");
    viewer.reset();
}

// The media service's maintenance runs from the main timer every fiftieth tick (five seconds): the rendered
// pictures of a layout that no frame took for a whole round between two of them are gone a hundred ticks
// later, not minutes later.
TEST_F(MainCtlFixture, TheMainTimerRunsTheMediaServiceMaintenanceEveryFiftiethTick)
{
    make();
    ctrl->init("");
    ASSERT_NE(ctrl->mediaService(), nullptr);
    auto& pool = vms_common::kova_core::processBitmapPool();
    // Two trims in a row leave the process-wide pool empty, whatever earlier tests gave back to it.
    pool.trimUnused();
    pool.trimUnused();
    ASSERT_EQ(pool.freeCount(), 0u);
    ctrl->mainTimer().tick();
    {
        std::vector<vms_common::kova_core::PooledBitmap> rendered;
        for (int i = 0; i < 3; ++i) {
            rendered.push_back(vms_common::kova_core::TProcessItem::acquireBitmap());
            ASSERT_TRUE(rendered.back()->resize(640, 360, false));
        }
    }
    ASSERT_EQ(pool.freeCount(), 3u);
    // Ticks 1 to 99: the round of tick 50 sees them untaken, the one of tick 100 lets them go.
    for (int i = 1; i < 100; ++i) {
        ctrl->mainTimer().tick();
    }
    EXPECT_EQ(pool.freeCount(), 3u);
    ctrl->mainTimer().tick();
    EXPECT_EQ(pool.freeCount(), 0u);
}

TEST_F(MainCtlFixture, MemoryReportIsFirstWrittenAtTick2400)
{
    const std::string meminfo = root_.path() + "/meminfo";
    const std::string status = root_.path() + "/status";
    vexor::test::writeFile(meminfo, "MemTotal:       16777216 kB\nMemFree:  1 kB\nMemAvailable:    4194304 kB\n"
                                    "CommitLimit:    8388608 kB\nCommitted_AS:   2097152 kB\n");
    vexor::test::writeFile(status, "Name:\tx\nVmPeak:\t  3145728 kB\nVmSize:\t  2097152 kB\nVmHWM:\t   524288 kB\n"
                                   "VmRSS:\t   262144 kB\nRssAnon:\t   131072 kB\nVmSwap:\t    65536 kB\n");
    make(false);
    ctrl->memoryReport().meminfoPath = meminfo;
    ctrl->memoryReport().statusPath = status;
    ctrl->init("");
    for (int i = 0; i < 2400; ++i) {
        ctrl->mainTimer().tick();
    }
    EXPECT_FALSE(sink_->contains("System Memory:"));
    ctrl->mainTimer().tick();
    ASSERT_EQ(count("info", "System Memory:"), 1u);
    EXPECT_TRUE(sink_->contains("info", "System Memory: PercentageFree: 75 Load: 75, TotalPhys: 16384, AvailPhys: "
                                        "4096, TotalPageFile: 8192, AvailPageFile: 6144, TotalVirtual: "));
    EXPECT_TRUE(sink_->contains(
        "info",
        "Application Memory: Working set: 256, PeakWorkingSet: 512, PrivateUsage: 192, PeakPagefileUsage: 3072"));
}

struct MemoryCase {
    const char* name;
    std::string meminfo;
    std::string status;
    bool ok;
    const char* systemStart;
};

void PrintTo(const MemoryCase& value, std::ostream* out)
{
    *out << value.name;
}

class MainCtlMemoryLines : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MainCtlMemoryLines, FromTheProcTexts)
{
    std::string system;
    std::string application;
    EXPECT_EQ(memoryReportLines(GetParam().meminfo, GetParam().status, uint64_t(4) << 30, system, application),
              GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(system.rfind(GetParam().systemStart, 0), 0u) << system;
        EXPECT_NE(system.find("TotalVirtual: 4096, AvailVirtual: 3072"), std::string::npos) << system;
    }
}

const std::string kMainCtlStatus = "VmPeak: 2048 kB\nVmSize: 1048576 kB\nVmHWM: 1024 kB\nVmRSS: 1024 kB\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MainCtlMemoryLines,
    ::testing::Values(
        MemoryCase{"Plain",
                   "MemTotal: 1048576 kB\nMemAvailable: 524288 kB\nCommitLimit: 1048576 kB\nCommitted_AS: 262144 kB\n",
                   kMainCtlStatus, true, "System Memory: PercentageFree: 75 Load: 50, TotalPhys: 1024,"},
        // More committed than the limit: nothing free, not a wrapped-around size.
        MemoryCase{"Overcommitted",
                   "MemTotal: 1048576 kB\nMemAvailable: 0 kB\nCommitLimit: 1048576 kB\nCommitted_AS: 2097152 kB\n",
                   kMainCtlStatus, true,
                   "System Memory: PercentageFree: 0 Load: 100, TotalPhys: 1024, AvailPhys: 0, "
                   "TotalPageFile: 1024, AvailPageFile: 0,"},
        MemoryCase{"NoCommitLimit",
                   "MemTotal: 1048576 kB\nMemAvailable: 524288 kB\nCommitLimit: 0 kB\nCommitted_AS: 0 kB\n",
                   kMainCtlStatus, true, "System Memory: PercentageFree: 0 Load: 50,"},
        MemoryCase{"MissingAvailable", "MemTotal: 1048576 kB\nCommitLimit: 1 kB\nCommitted_AS: 0 kB\n", kMainCtlStatus,
                   false, ""},
        MemoryCase{"MissingResidentSet",
                   "MemTotal: 1048576 kB\nMemAvailable: 524288 kB\nCommitLimit: 1048576 kB\nCommitted_AS: 262144 kB\n",
                   "VmPeak: 2048 kB\nVmSize: 1024 kB\n", false, ""}),
    [](const ::testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

// ---- Login outcome, user application, logout

TEST_F(MainCtlFixture, TheNewUserIsAppliedInOrder)
{
    make();
    ctrl->clientSettings().setUserServerAddress("users.example");
    ctrl->init("");
    ctrl->userServer().connection().setHost("users.example", "");
    ctrl->userServer().setUserText(UserTextSlot::ServerList, "[Server1]\r\nHost=10.0.0.5\r\n");
    ctrl->userServer().setUserText(UserTextSlot::Monitors, "monitors-text");
    // The user may watch live video: the first mode after the login is Live.
    ctrl->userServer().setUserText(UserTextSlot::Rights, "[Live]\r\nid=\r\n");
    CurrentLogin::instance().update([](CurrentLogin::Record& r) {
        r.host = "users.example";
        r.userName = "ann";
        r.userId = "ann-uid";
    });
    // What the last user's panels kept: a new user starts without it.
    PanelStateCache::instance().buttons[PanelStateCache::Tag{7}].caption = "Open gate";
    log.clear();
    // The link reports the new user from its thread: the application runs on the UI thread.
    std::thread([this] { ctrl->userServer().onUserApplied(); }).join();
    EXPECT_FALSE(sink_->contains("Applying new user"));
    drainPosts();

    EXPECT_TRUE(PanelStateCache::instance().buttons.empty()) << "the last user's panel states were kept";
    EXPECT_EQ(currentOperator, "ann");
    expectInOrder(log, {"ClientApi.setHostText users.example", "Servers.setUserServerHost users.example",
                        "Servers.loadServerList [Server1]\r\nHost=10.0.0.5\r\n", "Servers.connectAllServers",
                        "Servers.selectFirstServer", "ClientApi.setUser ann ann", "Monitors.setUserProfile",
                        "Monitors.setMonitorsSource monitors-text", "MacroEngine.setActive 1",
                        "MacroEngine.queueSignal ann", "Monitors.setBarUserProfile"});
    EXPECT_TRUE(sink_->contains("user", "ann;LoggedIn;Operator;Live"));
    EXPECT_TRUE(sink_->contains("user", "ann;UserLogin;Operator;OperatorUid=ann,Host=users.example;"));
    // Last, the primary bar enters the first mode the user may use, and with it the live mode.
    EXPECT_TRUE(sink_->contains("user", "ann;SelectLiveMode;Operator;Live;"));
    ASSERT_NE(primaryMonitorBar, nullptr);
    EXPECT_EQ(primaryMonitorBar->mode, MonitorBarView::ModeLive);
    const auto lines = sink_->lines();
    size_t applying = lines.size();
    size_t applied = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.find(" - Applying new user") != std::string::npos) {
            applying = i;
        }
        if (lines[i].text.find(" - New user applied") != std::string::npos) {
            applied = i;
        }
    }
    EXPECT_LT(applying, applied);
    EXPECT_LT(applied, lines.size());
    // The user server's address was stored in the client settings file.
    kova::TIniFile ini(settingsDirectory() + "kovaclientsettings.ini", crypto::settingsIniCipher(), false);
    EXPECT_EQ(ini.readString("Settings", "UserServerAddress", ""), "users.example");
    // Not in wall mode: the monitors are not announced.
    EXPECT_FALSE(log.has("ClientApi.announceMonitors"));
}

// Handles events until the condition holds; false when it did not within a minute.
bool mainCtlWaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        vexor::test::handleEventsOrSleep(100);
    }
    return done();
}

// Player mode: the first tick applies the player's operator in the place of a user's and opens the export
// beside the program through the player's bar, placed on the primary bar's player page.
TEST_F(MainCtlFixture, ThePlayerOfABundleShowsItsExportAsThePlayersOperator)
{
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    player_test::PlayerBundle bundle(root_.path() + "/Bundle");
    OSMCtrl styles;
    styles.loadFromXml("");
    styles.addStyle("Dock");
    bundle.addExport("Export_A_1", "Gate", 5, styles.text());
    ClientEnvironment::instance().setClientMode(0);
    make();
    ctrl->player().arguments = {bundle.program()};
    ctrl->init("");
    log.clear();
    int openings = 0;
    ctrl->player().onOpenEnded = [&] { ++openings; };

    ctrl->mainTimer().tick();
    // The export is read on the store's worker and handed over on this thread.
    ASSERT_TRUE(mainCtlWaitFor([&] { return openings == 1; }));

    EXPECT_EQ(currentOperator, "Player");
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    EXPECT_EQ(login.userName, "Player");
    EXPECT_EQ(login.host, "");
    // Neither the log nor the audit file hears of a login.
    EXPECT_FALSE(sink_->contains("Applying new user"));
    EXPECT_FALSE(sink_->contains("user", "LoggedIn"));
    EXPECT_FALSE(sink_->contains("user", "UserLogin"));
    // The user steps in their order, the windows full screen after them.
    expectInOrder(log, {"Monitors.setUserProfile", "MacroEngine.queueSignal Player", "Monitors.setBarUserProfile",
                        "Monitors.showMonitorWindows 1"});
    ASSERT_NE(primaryMonitorBar, nullptr);
    EXPECT_EQ(primaryMonitorBar->mode, MonitorBarView::ModeLive);

    // The bar sits on the player page and shows the export it opened.
    PlayerBarView& bar = ctrl->player().bar();
    EXPECT_EQ(bar.parentWidget(), primaryMonitorBar->playerPage());
    EXPECT_EQ(bar.playbackLocation().toStdString(), bundle.folder() + "/Data/Export_A_1");
    // The live mode has the export's device, its on-screen messages and its first moment.
    TCtrlLayout& layouts = *ctrl->viewer()->ctrlLayout;
    ASSERT_NE(layouts.hooks().deviceList, nullptr);
    EXPECT_EQ(layouts.hooks().deviceList, &ctrl->player().store().deviceList());
    ASSERT_NE(layouts.hooks().osmCtrl, nullptr);
    EXPECT_TRUE(layouts.hooks().osmCtrl->findByName("Dock").has_value());
    EXPECT_NEAR(ctrl->viewer()->playbacks[0].playbackDateTime().value(), player_test::kPlayerFirstFrame, 1e-9);

    // Later ticks open nothing again; stopping takes the bar off the page before the windows go.
    const int devices = layouts.hooks().deviceList->count();
    ctrl->mainTimer().tick();
    EXPECT_EQ(layouts.hooks().deviceList->count(), devices);
    ctrl->stop();
    EXPECT_EQ(bar.parentWidget(), nullptr);
}

// The cameras a layout's video panels show, in panel order, with the kind of each panel ({type, device}; a
// panel without a camera has device 0); every camera is expected on the export's server 1.
std::vector<std::pair<int, int>> playerPanelsOf(const TLayout& layout)
{
    std::vector<std::pair<int, int>> shown;
    for (TfoViewerPanel* panel : layout.panels) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
            EXPECT_EQ(video->serverId, video->deviceId > 0 ? 1u : 0u) << "panel " << shown.size() + 1;
            shown.emplace_back(video->getPanelType(), video->deviceId);
        }
    }
    return shown;
}

// Player mode: the primary monitor, which nothing selected before, shows the export's camera on a playback
// panel of a layout of its own, positioned at the export's first picture. Another export chosen in the bar
// takes that layout's place: its three cameras on a grid of four, and no layout of the first export left.
TEST_F(MainCtlFixture, ThePlayerShowsTheExportsCamerasOnPlaybackPanelsInPlaceOfThePreviousExports)
{
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    player_test::PlayerBundle bundle(root_.path() + "/Bundle");
    bundle.addExport("Export_A_1", "Gate", 5, "");
    const std::string second = bundle.addExport("Export_B_2", {"Dock", "Yard", "Lane"}, 5, "");
    ClientEnvironment::instance().setClientMode(0);
    make();
    ctrl->player().arguments = {bundle.program()};
    ctrl->init("");
    ASSERT_FALSE(primary_.selected);
    int openings = 0;
    ctrl->player().onOpenEnded = [&] { ++openings; };

    ctrl->mainTimer().tick();
    ASSERT_TRUE(mainCtlWaitFor([&] { return openings == 1; }));

    TCtrlLayout& layouts = *ctrl->viewer()->ctrlLayout;
    EXPECT_TRUE(primary_.selected);
    ASSERT_NE(primary_.layout(), nullptr);
    EXPECT_EQ(layouts.hooks().layouts.Count(), 1);
    EXPECT_EQ(layouts.hooks().layouts.at(0), primary_.layout());
    // One playback panel (type 2) with the export's device.
    EXPECT_EQ(playerPanelsOf(*primary_.layout()), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_NEAR(ctrl->viewer()->playbacks[0].playbackDateTime().value(), player_test::kPlayerFirstFrame, 1e-9);
    // The player's layout is not the operator's change to save.
    EXPECT_FALSE(layouts.hooks().layoutsChanged);

    PlayerBarView& bar = ctrl->player().bar();
    bar.setPlaybackLocation(QString::fromStdString(second));
    ASSERT_TRUE(bar.onPlaybackLocationChanged);
    bar.onPlaybackLocationChanged();
    ASSERT_TRUE(mainCtlWaitFor([&] { return openings == 2; }));

    ASSERT_NE(primary_.layout(), nullptr);
    EXPECT_EQ(layouts.hooks().layouts.Count(), 1);
    EXPECT_EQ(layouts.hooks().layouts.at(0), primary_.layout());
    EXPECT_EQ(playerPanelsOf(*primary_.layout()), (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {2, 3}, {2, 0}}));
    EXPECT_EQ(layouts.hooks().deviceList->count(), 3);
    EXPECT_FALSE(layouts.hooks().layoutsChanged);
    ctrl->stop();
}

// The scheme of the user's role is followed from the login on: each scheme it names reaches the layouts
// (their event lists and timelines), the search's and the video tags' layouts and the export; the logout
// stops it and takes the scheme away.
TEST_F(MainCtlFixture, TheLoginsRoleSchemeReachesTheLayoutsAndTheExportUntilTheLogout)
{
    make();
    ctrl->init("");
    ctrl->userServer().setUserText(UserTextSlot::Rights, "[Live]\r\nid=\r\n");
    CurrentLogin::instance().update([](CurrentLogin::Record& r) {
        r.userName = "ann";
        r.userId = "ann-uid";
    });
    log.clear();
    ctrl->userSteps().applyNewUser();
    EXPECT_TRUE(log.has("LoginScheme.start ann-uid"));
    ASSERT_NE(loginScheme, nullptr);
    loginScheme->tell("scheme-day");
    EXPECT_EQ(ctrl->viewer()->ctrlLayout->hooks().userSchemeId, "scheme-day");
    ASSERT_NE(ctrl->viewer()->ctrlLayoutKovaSearch, nullptr);
    EXPECT_EQ(ctrl->viewer()->ctrlLayoutKovaSearch->layouts().hooks().userSchemeId, "scheme-day");
    ASSERT_NE(ctrl->viewer()->ctrlVideoTagLayout, nullptr);
    EXPECT_EQ(ctrl->viewer()->ctrlVideoTagLayout->layout().userSchemeId, "scheme-day");
    EXPECT_TRUE(log.has("Export.setUserSchemeId scheme-day"));

    ctrl->userSteps().loginFinished(LoggedOut);
    EXPECT_TRUE(log.has("LoginScheme.stop"));
    EXPECT_EQ(ctrl->viewer()->ctrlLayout->hooks().userSchemeId, "");
    EXPECT_EQ(ctrl->viewer()->ctrlLayoutKovaSearch->layouts().hooks().userSchemeId, "");
    EXPECT_EQ(ctrl->viewer()->ctrlVideoTagLayout->layout().userSchemeId, "");
    EXPECT_TRUE(log.has("Export.setUserSchemeId "));
}

TEST_F(MainCtlFixture, LoggingOutDropsTheSessionInOrder)
{
    make();
    ctrl->init("");
    currentOperator = "ann";
    CurrentLogin::instance().update([](CurrentLogin::Record& r) { r.userName = "ann"; });
    log.clear();
    ctrl->userSteps().loginFinished(LoggedOut);
    EXPECT_TRUE(currentOperator.empty());
    EXPECT_TRUE(CurrentLogin::instance().get().userName.empty());
    expectInOrder(log, {"MacroEngine.setActive 0", "Servers.clearServers", "ClientApi.forgetUser",
                        "Monitors.showMonitorWindows 0"});
    EXPECT_FALSE(ctrl->menuSetup()->setupFlag);
}

// The user's device records, device groups and map images and items leave with the user: the next one, who may
// see other cameras, sees none of them before the servers' own lists come (none when a server stays silent).
TEST_F(MainCtlFixture, ALogoutDropsTheUsersDeviceRecords)
{
    make();
    ctrl->init("");
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    QBaseConfigCtrl* devices = registry.controller(3);
    ASSERT_NE(devices, nullptr);
    // The registry lives as long as the process: earlier cases of the same batch may have left records.
    const std::size_t before = devices->configModel()->items().size();
    QBaseConfigCtrl::Record camera = devices->createConfig();
    camera->name.value = "Camera of the last user";
    devices->add(camera);
    ASSERT_EQ(devices->configModel()->items().size(), before + 1);
    ctrl->userSteps().loginFinished(LoggedOut);
    EXPECT_TRUE(devices->configModel()->items().empty());
}

// The layout manager's setup-menus toggle follows the setup menu bar: checked with setup mode, cleared by
// live mode and by a logout. The manager is made when the editor first needs it, after the setup mode began:
// it starts with the state given before.
TEST_F(MainCtlFixture, TheLayoutManagersSetupMenusToggleFollowsTheSetupMenuBar)
{
    make();
    ctrl->init("");
    TCtrlLayout& layouts = *ctrl->viewer()->ctrlLayout;
    EXPECT_EQ(layouts.hooks().layoutManager, nullptr) << "not made before anyone edits layouts";
    ctrl->userSteps().selectSetupMode(true);
    EXPECT_TRUE(ctrl->menuSetup()->setupFlag);
    // The program's own layout manager, which the layout editor makes and the layout model notifies.
    auto* manager = dynamic_cast<TfoLayoutManagerView*>(layouts.layoutManagerForm());
    ASSERT_NE(manager, nullptr);
    auto* toggle = manager->findChild<QCheckBox*>("cxSetupTabsVisible");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    ctrl->userSteps().selectSetupMode(false);
    EXPECT_FALSE(toggle->isChecked());
    ctrl->userSteps().selectSetupMode(true);
    ASSERT_TRUE(toggle->isChecked());
    ctrl->userSteps().loginFinished(LoggedOut);
    EXPECT_FALSE(ctrl->menuSetup()->setupFlag);
    EXPECT_FALSE(toggle->isChecked());
}

// The setup tabs and the server picker head the setup pages only: the live mode, and a logout from the setup
// mode, hide them, so that the live layouts take the whole area below the monitor bar.
TEST_F(MainCtlFixture, TheSetupTabsAndTheServerPickerShowOnlyInTheSetupMode)
{
    make();
    ctrl->init("");
    QWidget* tabs = ctrl->menuSetup()->tabFrame();
    QWidget* picker = ctrl->menuSetup()->serverPickerFrame();
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(tabs->isHidden()) << "hidden until the setup mode";
    ctrl->userSteps().selectSetupMode(true);
    EXPECT_FALSE(tabs->isHidden());
    // A page of one recording server shows its picker.
    picker->show();
    ctrl->userSteps().selectSetupMode(false);
    EXPECT_TRUE(tabs->isHidden());
    EXPECT_TRUE(picker->isHidden());
    ctrl->userSteps().selectSetupMode(true);
    EXPECT_FALSE(tabs->isHidden()) << "shown again with the next setup mode";
    picker->show();
    ctrl->userSteps().loginFinished(LoggedOut);
    EXPECT_TRUE(tabs->isHidden());
    EXPECT_TRUE(picker->isHidden());
}

// An administrator's layout, which the setup mode took off his screen, is there again when he goes back to
// the live mode, but not when he logs out from the setup mode (which leaves it through the live mode's entry).
TEST_F(MainCtlFixture, TheAdministratorsLayoutComesBackWithTheLiveModeNotWithALogout)
{
    make();
    ctrl->init("");
    TCtrlLayout& layouts = *ctrl->viewer()->ctrlLayout;
    layouts.layoutsStore().setText(live_test::liveFiveLayouts());
    ctrl->viewer()->setSettings(
        vms_common::kova_core_client::OperatorRights("[Live]\r\n[ViewerManagement]\r\n", "", 1));
    primary_.selected = true;
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));
    ASSERT_TRUE(layouts.placement().selectLayout("L3"));
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup));
    ASSERT_EQ(primary_.layout(), nullptr);
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));
    ASSERT_NE(primary_.layout(), nullptr);
    EXPECT_EQ(primary_.layout()->sectionName, "L3");

    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup));
    const size_t shown = count("user", "ShowLayout");
    ASSERT_GE(shown, 2u) << "each show is an audit line";
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeNone));
    EXPECT_EQ(primary_.layout(), nullptr) << "no layout, and no pictures asked for, on the way out";
    EXPECT_EQ(count("user", "ShowLayout"), shown);
}

TEST_F(MainCtlFixture, ALoginShowsTheWindowsFullScreenInTheWallModeOfTheOption)
{
    ClientEnvironment::instance().options.setBool(ClientOption::EnableVideoWall, true);
    make();
    ctrl->init("");
    log.clear();
    ctrl->userSteps().loginFinished(LoggedIn);
    EXPECT_TRUE(log.has("Monitors.showMonitorWindows 1"));
    // In wall mode the applied user's monitors are announced.
    ctrl->userSteps().applyNewUser();
    EXPECT_TRUE(log.has("ClientApi.announceMonitors"));
}

struct ModeCase {
    const char* name;
    std::vector<int> modes;
    size_t setupLines;
    size_t liveLines;
};

void PrintTo(const ModeCase& value, std::ostream* out)
{
    *out << value.name;
}

class MainCtlModes : public MainCtlFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MainCtlModes, SwitchesWriteTheirAuditLines)
{
    make();
    ctrl->init("");
    currentOperator = "ann";
    for (int mode : GetParam().modes) {
        EXPECT_TRUE(ctrl->userSteps().changeMode(mode));
        EXPECT_EQ(primaryMonitorBar->mode, mode);
    }
    EXPECT_EQ(count("user", "ann;SelectSetupMode;Operator;Setup;"), GetParam().setupLines);
    EXPECT_EQ(count("user", "ann;SelectLiveMode;Operator;Live;"), GetParam().liveLines);
    EXPECT_EQ(ClientEnvironment::instance().setupMode, GetParam().modes.back() == MonitorBarView::ModeSetup);
    ClientEnvironment::instance().setupMode = false;
}

// A user applied again while the live mode runs (the user server sent the user's data once more): the
// windows' menus leave their mode with the bar, so that the start mode shows the menu again instead of
// hiding it as a second Live press would.
TEST_F(MainCtlFixture, AUserAppliedAgainInTheLiveModeShowsTheLiveMenuAgain)
{
    make();
    ctrl->init("");
    ctrl->userServer().setUserText(UserTextSlot::Rights, "[Live]\r\nid=\r\n");
    ctrl->userSteps().applyNewUser();
    LiveMenuView* menu = panel_.liveMenu();
    ASSERT_EQ(primaryMonitorBar->mode, MonitorBarView::ModeLive);
    EXPECT_FALSE(menu->isHidden());
    log.clear();
    ctrl->userSteps().applyNewUser();
    EXPECT_EQ(log.with("Monitors.setLiveMenuMode"),
              (std::vector<std::string>{"Monitors.setLiveMenuMode 4", "Monitors.setLiveMenuMode 1"}));
    EXPECT_EQ(primaryMonitorBar->mode, MonitorBarView::ModeLive);
    EXPECT_FALSE(menu->isHidden()) << "the second Live hid the menu";
    ClientEnvironment::instance().setupMode = false;
}

// The named features of the profile the windows get are the rights text's sections of those exact names,
// and Tools follows the operator's own settings text.
struct ProfileCase {
    const char* name;
    const char* rights;
    const char* settings;
    std::vector<std::string> features;
    bool tools;
};

class MainCtlProfiles : public MainCtlFixture, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(MainCtlProfiles, TheFeaturesAreTheRightsSectionsOfTheirNames)
{
    make();
    ctrl->init("");
    ctrl->userServer().setUserText(UserTextSlot::Rights, GetParam().rights);
    ctrl->userServer().setUserText(UserTextSlot::UserSettings, GetParam().settings);
    ctrl->userSteps().applyNewUser();
    ASSERT_NE(monitors, nullptr);
    EXPECT_EQ(monitors->profileFeatures, GetParam().features);
    EXPECT_EQ(monitors->profileTools, GetParam().tools);
    ClientEnvironment::instance().setupMode = false;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainCtlProfiles,
    ::testing::Values(
        ProfileCase{"WithSearch",
                    "[Live]\r\nOn=1\r\n[Vexor Search]\r\nOn=1\r\n",
                    "[General]\r\nOn=1\r\n",
                    {"Vexor Search"},
                    true},
        ProfileCase{"WithoutSearch", "[Live]\r\nOn=1\r\n[EventListControl]\r\nOn=1\r\n", "", {}, false},
        // Case matters, and a key of the name is no section.
        ProfileCase{
            "NearNames", "[Live]\r\nOn=1\r\n[vexor search]\r\nOn=1\r\n[Other]\r\nVexor Search=1\r\n", "", {}, false},
        ProfileCase{"SeveralInTheirOrder",
                    "[Video Tags]\r\nOn=1\r\n[Live]\r\nOn=1\r\n[Database]\r\nOn=1\r\n[System Events]\r\nOn=1\r\n"
                    "[Edge Recordings]\r\nOn=1\r\n",
                    "",
                    {"Database", "System Events", "Video Tags", "Edge Recordings"},
                    false}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

// Every accepted switch tells the monitor windows the mode, their live menus show it (a refused one: below).
TEST_F(MainCtlFixture, EveryAcceptedModeSwitchReachesTheMonitorWindows)
{
    make();
    ctrl->init("");
    log.clear();
    for (int mode : {1, 1, 3, 2, 1, 4}) {
        EXPECT_TRUE(ctrl->userSteps().changeMode(mode));
    }
    EXPECT_EQ(log.with("Monitors.setLiveMenuMode"),
              (std::vector<std::string>{"Monitors.setLiveMenuMode 1", "Monitors.setLiveMenuMode 1",
                                        "Monitors.setLiveMenuMode 3", "Monitors.setLiveMenuMode 2",
                                        "Monitors.setLiveMenuMode 1", "Monitors.setLiveMenuMode 4"}));
    ClientEnvironment::instance().setupMode = false;
}

INSTANTIATE_TEST_SUITE_P(Cases, MainCtlModes,
                         ::testing::Values(ModeCase{"LiveAndTools", {1, 3, 1}, 0, 1},
                                           ModeCase{"IntoSetupAndBack", {1, 2, 1}, 1, 2},
                                           ModeCase{"NoneAfterLiveEntersNothingAndLiveAgainDoes", {1, 4, 1}, 0, 2},
                                           ModeCase{"NoneAfterSetupLeavesTheSetupMode", {2, 4}, 1, 1},
                                           ModeCase{"SameModeTwice", {2, 2}, 1, 0}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// ---- Settings texts from the user server

// The microphone page posts its capture state from wherever the capture reports it: the primary bar's
// indicator shows while it captures, with the loudspeaker as its tool tip, and goes when it stops.
TEST_F(MainCtlFixture, TheMicrophonesCaptureStateShowsTheBarsIndicator)
{
    make();
    ctrl->init("");
    ASSERT_NE(primaryMonitorBar, nullptr);
    QLabel* indicator = primaryMonitorBar->form()->laMic;
    indicator->hide();  // as the bar's init leaves it
    std::thread capture([] {
        postObject(SystemTabMicrophoneView::kMicrophoneStatusPost,
                   std::make_shared<std::pair<bool, std::string>>(true, "Hall speaker : 10.0.0.7"));
    });
    capture.join();
    drainPosts();
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(indicator->toolTip(), QStringLiteral("Hall speaker : 10.0.0.7"));
    postObject(SystemTabMicrophoneView::kMicrophoneStatusPost,
               std::make_shared<std::pair<bool, std::string>>(false, std::string()));
    drainPosts();
    EXPECT_TRUE(indicator->isHidden());
}

TEST_F(MainCtlFixture, TextsPostedFromTheLinkThreadReachTheLiveModeInOrder)
{
    make();
    ctrl->init("");
    std::atomic<int> posted{0};
    std::thread link([&] {
        for (int i = 1; i <= 200; ++i) {
            ctrl->userServerTexts().userLayoutsReceived("[L" + std::to_string(i) + "]\r\nname=L" + std::to_string(i) +
                                                        "\r\nVersion=2\r\n\r\n");
            ++posted;
        }
    });
    // The UI runs while the link posts.
    QTimer::singleShot(0, &app_, [&] { QCoreApplication::processEvents(); });
    link.join();
    drainPosts();
    std::string text;
    ctrl->viewer()->ctrlLayout->layoutsText(text);
    EXPECT_NE(text.find("[L200]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[L199]"), std::string::npos);
}

TEST_F(MainCtlFixture, OnlyTheServersSignalsReachTheSearchLayout)
{
    make();
    ctrl->init("");
    log.clear();
    vms_common::kova_core_client::SignalViewer motion("Motion");
    ctrl->ctrlServers()->onSignalViewer(&motion);
    drainPosts();
    EXPECT_TRUE(log.has("Search.signalReceived Motion"));
    // The client's own signal goes to the event list and the macros, not into search results.
    ctrl->userSteps().signalUserLoggedIn("anna");
    EXPECT_FALSE(log.has("Search.signalReceived UserLoggedIn"));
}

// The connection's own signals ("ServerConnectionLost" when a recording server drops) come completed on the
// UI thread; they reach the viewer macros, the event list and the setup mode, named after their server. A
// raw signal gets its server's and its device's names before the live mode sees it.
TEST_F(MainCtlFixture, ServerSignalsReachTheEventListNamedAfterTheirServerAndDevice)
{
    vms_common::kova_core_client::TKovaServer* server = makeWithOneRealServer(51410, "127.0.0.32", "Yard", 77);
    ASSERT_NE(server, nullptr);
    vexor::test::addSessionCamera(*server, 5, "Gate");
    log.clear();

    server->RaiseLocalSignal("ServerConnectionLost");
    ASSERT_TRUE(server->Callbacks().onSignalViewer);
    vms_common::kova_core_client::SignalViewer motion = motionOfCamera5(*server);
    server->Callbacks().onSignalViewer(motion);
    drainPosts();

    EXPECT_TRUE(log.has("MacroEngine.queueSignal Zone 1"));
    const auto& pending = ctrl->viewer()->ctrlEventList->pendingEvents();
    ASSERT_EQ(pending.size(), 2U);
    EXPECT_EQ(pending[0]->text, "ServerConnectionLost");
    EXPECT_EQ(pending[0]->serverName, "Yard");
    EXPECT_EQ(pending[1]->text, "Motion");
    EXPECT_EQ(pending[1]->serverName, "Yard");
    EXPECT_EQ(pending[1]->deviceName, "Gate");
    EXPECT_EQ(count("debug", "onSignal is not set"), 0U);
}

// A signal that comes before its server's device list (the first ones of a login) names no device; when the
// list is there the event list gives the waiting event its device's name.
TEST_F(MainCtlFixture, AnEventBeforeTheDeviceListTakesItsDevicesNameWhenTheListCame)
{
    vms_common::kova_core_client::TKovaServer* server = makeWithOneRealServer(51411, "127.0.0.33", "Yard", 78);
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->Callbacks().onSignalViewer);
    vms_common::kova_core_client::SignalViewer motion = motionOfCamera5(*server);
    server->Callbacks().onSignalViewer(motion);
    drainPosts();
    const auto& pending = ctrl->viewer()->ctrlEventList->pendingEvents();
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_EQ(pending[0]->serverName, "Yard");
    EXPECT_EQ(pending[0]->deviceName, "");

    vexor::test::addSessionCamera(*server, 5, "Gate");
    // The server's message as the program's event filter hands it to the main controller.
    filter_.onKovaEvent = [this](KovaEvent& event) { return ctrl->dispatcher().handleEvent(event); };
    ASSERT_TRUE(postMessage(vms_common::kova_core_client::kPostDeviceList, reinterpret_cast<uint64_t>(server), 0));
    drainPosts();
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_EQ(pending[0]->deviceName, "Gate");
    EXPECT_EQ(pending[0]->getString("DeviceName"), "Gate");
}

TEST_F(MainCtlFixture, TextsArrivingWithoutAPosterOrLiveModeAreDropped)
{
    make(false);
    // Before init: no live mode when the event runs.
    const uint8_t bytes[] = {1, 2, 3};
    ctrl->userServerTexts().mapImageReceived("map.png", bytes, 3);
    ctrl->userServerTexts().mapImageReceived("empty.png", nullptr, 0);
    drainPosts();
    setMessagePoster(nullptr);
    ctrl->userServerTexts().userLayoutsReceived("[L1]\r\n");
    setMessagePoster(&poster_);
    drainPosts();
    EXPECT_EQ(ctrl->viewer(), nullptr) << "the texts made no live mode";
    // The live mode made afterwards starts without them.
    ctrl->init("");
    drainPosts();
    ASSERT_NE(ctrl->viewer(), nullptr);
    std::string text;
    ctrl->viewer()->ctrlLayout->layoutsText(text);
    EXPECT_EQ(text.find("[L1]"), std::string::npos) << text;
}

// The finishing step splits the tags at every ';' and hands them to the monitors: the monitor whose old tag
// is one of them records the server, the other does not.
TEST_F(MainCtlFixture, MonitorTagMigrationSplitsTheTagsAndTheMonitorsRecordTheServer)
{
    make();
    const auto addMonitor = [this](const std::string& oldTag) {
        auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setNotify(false);
        monitor->setType(ILayoutMonitorView::kLocalScreen);
        monitor->screenIdentity().oldTag = oldTag;
        monitors->model().monitors.Add(monitor);
        return monitor;
    };
    TKovaMonitor* migrated = addMonitor("b");
    TKovaMonitor* other = addMonitor("x");
    ctrl->monitorMigration().finishTagMigration("a;b;;c", 7);
    ctrl->monitorMigration().finishTagMigration("single", 8);
    EXPECT_TRUE(sink_->contains("info", "[Migrate Monitors] - finishing tag migration for tags: a;b;;c"));
    EXPECT_TRUE(sink_->contains("[Migrate Monitors] - 4 tags of server 7"));
    EXPECT_TRUE(sink_->contains("[Migrate Monitors] - 1 tags of server 8"));
    EXPECT_EQ(migrated->screenIdentity().migratedServers, std::set<uint64_t>{7});
    EXPECT_TRUE(other->screenIdentity().migratedServers.empty());
}

// The check runs when the viewer macros' configuration reports, with the monitors' own flags: a version-2
// local monitors file needs its tags migrated, so the local monitors go to the user server.
TEST_F(MainCtlFixture, TheViewerMacrosConfigurationStartsTheMonitorMigrationCheck)
{
    {
        kova::TIniFile stored(settingsDirectory() + "localmonitors.ini", crypto::settingsIniCipher(), false);
        stored.writeInteger("Version", "Value", 2);
        ASSERT_TRUE(stored.writeFile());
    }
    make();
    ctrl->init("");
    ViewerMacrosConfigCtrl* macros = ctrl->viewer()->viewerMacrosConfigCtrl.get();
    ASSERT_NE(macros, nullptr);
    ASSERT_TRUE(macros->configurationReceived);
    macros->configurationReceived();
    // The file was not read yet: empty, nothing required, nothing said.
    EXPECT_FALSE(sink_->contains("[Migrate Monitors]"));
    monitors->locals().file().loadFromIni();
    ASSERT_TRUE(monitors->locals().file().tagMigrationRequired());
    macros->configurationReceived();
    EXPECT_TRUE(sink_->contains("info", "[Migrate Monitors] - required; sending local monitors to server"));
    EXPECT_TRUE(sink_->contains("info", "[Migrate Monitors] - sending local monitors ini"));
}

TEST_F(MainCtlFixture, MonitorMigrationIsSentOnlyWhenRequired)
{
    make();
    ctrl->monitorMigration().check(false, false);
    EXPECT_TRUE(
        sink_->contains("info", "[Migrate Monitors] - not required; empty ini(false) && required update(false)"));
    sink_->clear();
    ctrl->monitorMigration().check(true, false);
    EXPECT_FALSE(sink_->contains("[Migrate Monitors]"));
    ctrl->monitorMigration().check(true, true);
    EXPECT_TRUE(sink_->contains("info", "[Migrate Monitors] - required; sending local monitors to server"));
}

TEST_F(MainCtlFixture, TheOperatorNameIsHandedToTheUiThreadLikeTheOtherTexts)
{
    make();
    ctrl->init("");
    std::thread([this] { ctrl->userServer().setUserTextForCommand(0x401100FB, "Night Shift"); }).join();
    // Nothing of the live mode was written from the link's thread.
    EXPECT_EQ(ctrl->viewer()->ctrlLayout->hooks().userName, "");
    drainPosts();
    EXPECT_EQ(ctrl->viewer()->ctrlLayout->hooks().userName, "Night Shift");
    EXPECT_TRUE(log.has("Search.setOperatorName Night Shift"));
}

// A single sign-on login of "sso-user" (from host, when given) and the recording-server stand-in that takes
// it over plain TCP: version 2.7.0, unique id 4242, the start-up requests answered.
struct MainCtlSsoStandin {
    explicit MainCtlSsoStandin(const std::string& host = "",
                               std::vector<vexor::test::RecordingServerLink::Camera> cameras = {})
        : standin(standinOptions()), link(standin)
    {
        CurrentLogin::instance().update([&host](CurrentLogin::Record& record) {
            record.host = host;
            record.loginKind = 2;
            record.userId = "uid-sso";
            record.userName = "sso-user";
            record.credential = crypto::encrypt("secret").value_or("");
        });
        link.state.version = "2.7.0";
        link.state.uniqueId = "4242";
        link.state.cameras = std::move(cameras);
        link.answerStartupRequests();
    }

    static vexor::test::NvRecordingServer::Options standinOptions()
    {
        vexor::test::NvRecordingServer::Options options;
        options.version = "2.7.0";
        // Single sign-on: the stand-in takes the user it names.
        options.accounts = {{"sso-user", "", "", "uid-sso", false}};
        return options;
    }

    vexor::test::TempDir keyFolder;
    const vexor::test::ScopedTestKeyFile keys{keyFolder};
    const vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    vexor::test::NvRecordingServer standin;
    vexor::test::RecordingServerLink link;
};

// A thumbnail the recording server sends travels as the program carries it: from the real servers
// controller's session, posted to the UI thread, through the main controller's dispatcher to the
// thumbnail requester it handed to the monitors.
TEST_F(MainCtlFixture, APushedThumbnailReachesTheImageRequesterThroughTheServersAndTheDispatcher)
{
    using vexor::test::NvRecordingServer;
    using vexor::test::RecordingServerLink;
    MainCtlSsoStandin sso("", {{5, "Gate", "10.0.0.5", false}});
    NvRecordingServer& standin = sso.standin;
    CtrlServers* realServers = makeWithRealServers(standin.commandPort());
    ASSERT_NE(realServers, nullptr);
    ASSERT_EQ(ctrl->ctrlServers(), realServers);
    const std::shared_ptr<vms_common::kova_core_client::ImageRequester> requester = monitors->images.lock();
    ASSERT_NE(requester, nullptr);
    std::vector<std::string> stored;
    requester->setThumbnailStore([&stored](const std::string& uid, const QByteArray& jpeg) {
        stored.push_back(uid + "=" + jpeg.toStdString());
    });

    vms_common::kova_core_client::TKovaServer* session = nullptr;
    {
        kova::TWriteLocker writer(*realServers->serverList()->lock);
        session = realServers->sessions().addNewServer("127.0.0.1", 0, standin.streamPort());
    }
    realServers->sessions().connectServer(session);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session->Connection().IsConnected() && session->ServerId() == 4242; }, 60000));

    QStandardItemModel rows(1, 3);
    rows.setHorizontalHeaderLabels({"Uid", "ServerId", "DeviceId"});
    rows.setItem(0, 0, new QStandardItem("uid-5"));
    rows.setItem(0, 1, new QStandardItem("4242"));
    rows.setItem(0, 2, new QStandardItem("5"));
    requester->requestImage(rows.index(0, 0), QSize(160, 90));
    ASSERT_TRUE(standin.waitForPacketCount(0x400300E6, 1, std::chrono::seconds(20)));

    // The stored picture of device 5 at the asked size, as the server answers.
    const std::string jpeg = "thumb160";
    vms_common::network::TNVPacket answer(0x40010028);
    RecordingServerLink::addInt(answer, 0x40010029, 0);
    answer.addField(0x00090001, jpeg.data(), static_cast<int32_t>(jpeg.size()), vms_common::network::NVKind::Field);
    RecordingServerLink::addInt(answer, 0x00110003, 5);
    RecordingServerLink::addInt(answer, 0x401100F2, 160);
    RecordingServerLink::addInt(answer, 0x401100F3, 90);
    standin.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(answer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored.empty(); }, 20000));
    EXPECT_EQ(stored, std::vector<std::string>{"uid-5=thumb160"});
    realServers->sessions().clearServers();
}

// Deleting a server stores the rest of the list on the user server once, through the main controller's
// binding of the real servers controller to its user-server connection; the user server's own computer is
// stored under the loopback address.
TEST_F(MainCtlFixture, ADeletedServerLeavesTheUserServerOneListWithTheRest)
{
    using vexor::test::NvRecordingServer;
    vexor::test::TempDir keyFolder;
    const vexor::test::ScopedTestKeyFile keys(keyFolder);
    const vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
    NvRecordingServer::Options options;
    options.accounts = {{"op", "", "", "uid-1", false}};
    NvRecordingServer userServer(options);

    MainControllerParts parts = fakeParts();
    CtrlServers* realServers = nullptr;
    parts.servers = [&](int port) {
        auto made = std::make_unique<CtrlServers>(port);
        realServers = made.get();
        return made;
    };
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    ASSERT_NE(realServers, nullptr);
    vms_common::network::AuthorizationRequest request;
    request.userId = "uid-1";
    request.username = "op";
    ASSERT_TRUE(ctrl->userServer().authorize("127.0.0.1", userServer.commandPort(), request));
    ASSERT_TRUE(userServer.waitForPacket(0x400200DB, std::chrono::seconds(20)).has_value());

    realServers->sessions().setUserServerHost("127.0.0.1");
    realServers->messageBox = [](QMessageBox::Icon, const QString&, const QString&, int) {
        return static_cast<int>(QMessageBox::Yes);
    };
    {
        kova::TWriteLocker writer(*realServers->serverList()->lock);
        realServers->sessions().addNewServer("127.0.0.1", 0, 0);
        realServers->sessions().addNewServer("10.255.0.9", 0, 0);
    }
    const size_t storedBefore = userServer.received(0x40110106).size();
    const auto rowOf = [&](const std::string& host) {
        kova::TReadLocker reader(*realServers->serverList()->lock);
        for (int row = 0; row < realServers->serverList()->Count(); ++row) {
            if ((*realServers->serverList())[static_cast<size_t>(row)]->Host() == host) {
                return row;
            }
        }
        return -1;
    };
    realServers->model().select(rowOf("10.255.0.9"));
    realServers->actions().deleteSelectedServer();
    ASSERT_EQ(realServers->serverList()->Count(), 1);

    // A fence: whatever the delete sent has arrived once the stand-in has the packet sent after it.
    ctrl->userServer().sendAdminRequest();
    ASSERT_TRUE(userServer.waitForPacket(0x4011012F, std::chrono::seconds(20)).has_value());
    const auto stored = userServer.received(0x40110106);
    ASSERT_EQ(stored.size(), storedBefore + 1);
    // The counted text: a little-endian byte count, then the bytes.
    const vms_common::network::TNVPacket packet = stored.back().packet();
    const vms_common::network::NVItem* field = packet.findItem(0x40110014);
    ASSERT_NE(field, nullptr);
    ASSERT_GE(field->size, 4);
    uint32_t count = 0;
    std::memcpy(&count, field->data, 4);
    ASSERT_LE(count, static_cast<uint32_t>(field->size) - 4);
    kova::TIniFile list(nullptr, false);
    list.setText(std::string(reinterpret_cast<const char*>(field->data) + 4, count));
    kova::StringList sections;
    list.readSections(sections);
    EXPECT_EQ(sections.lines, std::vector<std::string>{"127.0.0.1"});
    realServers->sessions().clearServers();
}

// The layout controller's two user-server texts go out as their commands (a map image asked for as
// 0x40110111, a layout name to check as 0x40110118), and the user server's answer 0x40110119 reaches the open
// name dialog's OK button.
TEST_F(MainCtlFixture, TheLayoutControllersUserServerTextsAndTheNameAnswer)
{
    using vexor::test::NvRecordingServer;
    vexor::test::TempDir keyFolder;
    const vexor::test::ScopedTestKeyFile keys(keyFolder);
    const vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
    NvRecordingServer::Options options;
    options.accounts = {{"op", "", "", "uid-1", false}};
    NvRecordingServer userServer(options);
    make();
    ctrl->init("");
    vms_common::network::AuthorizationRequest request;
    request.userId = "uid-1";
    request.username = "op";
    ASSERT_TRUE(ctrl->userServer().authorize("127.0.0.1", userServer.commandPort(), request));
    ASSERT_TRUE(userServer.waitForPacket(0x400200DB, std::chrono::seconds(20)).has_value());

    TCtrlLayout& layouts = *ctrl->viewer()->ctrlLayout;
    ASSERT_TRUE(layouts.hooks().sendUserServerText1);
    ASSERT_TRUE(layouts.hooks().sendUserServerText2);
    layouts.hooks().sendUserServerText1("floor.png");
    layouts.hooks().sendUserServerText2("Lobby");
    const auto asked = userServer.waitForPacket(0x40110111, std::chrono::seconds(20));
    const auto checked = userServer.waitForPacket(0x40110118, std::chrono::seconds(20));
    ASSERT_TRUE(asked.has_value());
    ASSERT_TRUE(checked.has_value());
    std::string askedName;
    std::string checkedName;
    EXPECT_TRUE(asked->packet().hasString(vms_common::network::kNVTextFieldId, askedName));
    EXPECT_TRUE(checked->packet().hasString(vms_common::network::kNVTextFieldId, checkedName));
    EXPECT_EQ(askedName, "floor.png");
    EXPECT_EQ(checkedName, "Lobby");

    auto dialog = std::make_unique<TfoAddItemDialog>();
    TfoAddItemDialog* shown = dialog.get();
    layouts.hooks().nameDialog = std::move(dialog);
    shown->show();
    auto* ok = shown->findChild<QPushButton*>("btOk");
    ASSERT_NE(ok, nullptr);
    shown->showNameValidity(true);
    ASSERT_TRUE(ok->isEnabled());
    for (const uint8_t unique : {uint8_t{0}, uint8_t{1}}) {
        vms_common::network::TNVPacket answer(0x40110119);
        answer.addField(vms_common::network::kNVTextFieldId, &unique, 1, vms_common::network::NVKind::Field);
        userServer.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(answer));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled() == (unique != 0); }, 20000)) << int(unique);
    }
}

// The user server's monitors text (slot 5, enciphered with the site set as the client stores it) reaches
// the program's own monitors controller once the user is applied: another client's monitor, a decoder and
// a hardware decoder join the screens sorted by kind and numbered, a section without tag or id gets one; a
// logout leaves the screens only.
TEST_F(MainCtlFixture, TheUserServersMonitorsTextJoinsTheMonitorsUntilTheLogout)
{
    using vexor::test::NvRecordingServer;
    vexor::test::TempDir keyFolder;
    const vexor::test::ScopedTestKeyFile keys(keyFolder);
    const vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
    NvRecordingServer::Options options;
    options.accounts = {{"op", "", "", "uid-1", false}};
    NvRecordingServer userServer(options);
    MainControllerParts parts = fakeParts();
    MonitorsCtrl* real = nullptr;
    parts.monitors = [&real, this] {
        auto made = std::make_unique<MonitorsCtrl>(root_.file("localmonitors.ini"));
        real = made.get();
        return made;
    };
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    ASSERT_NE(real, nullptr);
    const int screens = real->model().getMonitorCount();
    ASSERT_GE(screens, 1);
    CurrentLogin::instance().update([](CurrentLogin::Record& r) {
        r.host = "127.0.0.1";
        r.userName = "op";
        r.userId = "uid-1";
    });
    vms_common::network::AuthorizationRequest request;
    request.userId = "uid-1";
    request.username = "op";
    ASSERT_TRUE(ctrl->userServer().authorize("127.0.0.1", userServer.commandPort(), request));
    ASSERT_TRUE(userServer.waitForPacket(0x400200DB, std::chrono::seconds(20)).has_value());

    // The user may watch live video: the first mode after the login is Live, not Setup.
    ctrl->userServer().setUserText(UserTextSlot::Rights, "[Live]\r\nid=\r\n");
    const std::string text = "[Version]\r\nValue=3\r\n"
                             "[Pel @ 10.0.0.3]\r\ntype=3\r\nname=Pel\r\naddress=10.0.0.3\r\ntag=p3\r\n"
                             "[Hall @ 10.0.0.2]\r\ntype=2\r\nid=00112233445566778899aabbccddeeff\r\nname=Hall\r\n"
                             "address=10.0.0.2\r\n"
                             "[Dec @ 10.0.0.1]\r\ntype=1\r\nname=Dec\r\naddress=10.0.0.1\r\ntag=d1\r\n";
    const std::optional<std::string> enciphered = crypto::encrypt(text, crypto::KeySet::site);
    ASSERT_TRUE(enciphered.has_value());
    vms_common::network::TNVPacket monitorsText(0x40110113);
    vexor::test::RecordingServerLink::addCounted(monitorsText, *enciphered);
    userServer.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(monitorsText));
    vms_common::network::TNVPacket complete(0x4011010A);
    vexor::test::RecordingServerLink::addInt(complete, 0x40110005, 1);
    userServer.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(complete));
    ASSERT_TRUE(QTest::qWaitFor([&] { return real->model().getMonitorCount() == screens + 3; }, 30000))
        << real->model().getMonitorCount();

    const MonitorsModel& model = real->model();
    std::vector<int> kinds;
    for (int i = 0; i < model.getMonitorCount(); ++i) {
        kinds.push_back(model.getMonitor(i)->kind());
        EXPECT_EQ(model.getMonitor(i)->number(), i + 1);
    }
    std::vector<int> expected(static_cast<size_t>(screens), ILayoutMonitorView::kLocalScreen);
    expected.insert(expected.end(), {ILayoutMonitorView::kDecoder, ILayoutMonitorView::kRemoteClient,
                                     ILayoutMonitorView::kUnsupportedDecoder});
    EXPECT_EQ(kinds, expected);
    const int first = screens;
    EXPECT_EQ(model.getMonitor(first)->name(), "Dec");
    EXPECT_EQ(model.getMonitor(first)->tag(), "d1");
    EXPECT_EQ(model.getMonitor(first)->id().size(), 32u) << "a section without id gets one";
    EXPECT_EQ(model.getMonitor(first + 1)->tag().size(), 36u) << "a section without tag gets one";
    EXPECT_EQ(model.getMonitor(first + 2)->address(), "10.0.0.3");
    // What goes back to the user server deciphers to the same sections.
    kova::TIniFile back(nullptr, false);
    back.setText(crypto::decrypt(real->userMonitorsText(), crypto::KeySet::site));
    EXPECT_EQ(back.getSections(), (std::vector<std::string>{"Dec @ 10.0.0.1", "Hall @ 10.0.0.2", "Pel @ 10.0.0.3"}));

    EXPECT_EQ(primaryMonitorBar->mode, MonitorBarView::ModeLive);
    // Nothing was changed: the logout asks nothing (a question would be answered No here, and noted).
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        QWidget* box = QApplication::activeModalWidget();
        auto* inner = box != nullptr ? box->findChild<QMessageBox*>() : nullptr;
        if (inner != nullptr && inner->button(QMessageBox::No) != nullptr) {
            asked = true;
            inner->button(QMessageBox::No)->click();
        }
    });
    EXPECT_TRUE(ctrl->userSteps().requestLogout());
    EXPECT_FALSE(asked) << "the logout asked to save settings nobody changed";
    drainPosts();
    EXPECT_EQ(model.getMonitorCount(), screens) << "the logout leaves the screens only";
}

TEST_F(MainCtlFixture, AnEventPostedWhileTheSettingsQuestionIsOpenRunsAndCancelKeepsTheMode)
{
    make();
    ctrl->init("");
    // The first tick's login window would take the question's place as the modal window.
    ctrl->mainTimer().timer().stop();
    ctrl->settingsBar().setModified(true);
    // A posted function that runs inside the question's own event loop answers it; until the question is
    // up it posts itself again.
    bool ranDuringQuestion = false;
    int reposts = 0;
    std::function<void()> answer;
    answer = [&] {
        auto* dialog = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
        QMessageBox* box = dialog ? dialog->messageBox() : nullptr;
        if (box == nullptr) {
            if (++reposts < 100000) {
                postObject(112, std::make_shared<std::function<void()>>(answer));
            }
            return;
        }
        ranDuringQuestion = true;
        ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
        box->button(QMessageBox::Cancel)->click();
    };
    postObject(112, std::make_shared<std::function<void()>>(answer));
    const int before = primaryMonitorBar->mode;
    log.clear();
    EXPECT_FALSE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup));
    EXPECT_TRUE(ranDuringQuestion);
    EXPECT_EQ(primaryMonitorBar->mode, before);
    EXPECT_FALSE(sink_->contains("SelectSetupMode"));
    // The windows keep their menus.
    EXPECT_TRUE(log.with("Monitors.setLiveMenuMode").empty());
}

TEST_F(MainCtlFixture, WhileClipsAreExportedTheMonitorsExitNeitherLogsOutNorEnds)
{
    make();
    ctrl->init("");
    CurrentLogin::instance().update([](CurrentLogin::Record& r) { r.userName = "ann"; });
    static_cast<live_test::LiveFakeExport&>(*ctrl->viewer()->ctrlExport).clipsRunning = true;
    monitors->relay().onMonitorWindowClosed();
    ctrl->userSteps().loginFinished(LoginWindowClosed);
    EXPECT_EQ(CurrentLogin::instance().get().userName, "ann");
    EXPECT_FALSE(sink_->contains("CloseProgram"));
    // Once the export is done the same exit ends the program.
    static_cast<live_test::LiveFakeExport&>(*ctrl->viewer()->ctrlExport).clipsRunning = false;
    QTimer::singleShot(0, &app_, [&] { monitors->relay().onMonitorWindowClosed(); });
    QTimer::singleShot(20000, &app_, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(sink_->contains("user", "CloseProgram;Operator;OperatorName=ann;"));
    EXPECT_EQ(CurrentLogin::instance().get().userName, "");
}

// ---- Remote login

vms_common::network::LoginCommand mainCtlCommand(const std::string& host, const std::string& token)
{
    vms_common::network::LoginCommand command;
    command.host = host;
    command.port = 51410;
    command.token = token;
    return command;
}

TEST_F(MainCtlFixture, ATokenCommandIsTakenAtOnceAndAnsweredWhenTheUserIsApplied)
{
    make();
    ctrl->init("");
    log.clear();
    api->onLoginCommand(mainCtlCommand("127.0.0.1", "tok-1"), 5);
    EXPECT_EQ(log.with("ClientApi.answerLoginCommand"), (std::vector<std::string>{"ClientApi.answerLoginCommand 5 1"}));
    EXPECT_TRUE(ctrl->loginCommand().pending());
    EXPECT_TRUE(log.has("Servers.setCommandPort 51410"));
    EXPECT_TRUE(sink_->contains("login user with token"));
    EXPECT_FALSE(sink_->contains("relogin user"));
    EXPECT_FALSE(sink_->contains("tok-1"));

    ctrl->userSteps().applyNewUser();
    EXPECT_EQ(log.with("ClientApi.answerLoginCommand"),
              (std::vector<std::string>{"ClientApi.answerLoginCommand 5 1", "ClientApi.answerLoginCommand 5 1"}));
    EXPECT_FALSE(ctrl->loginCommand().pending());
}

TEST_F(MainCtlFixture, AReplacedOrDroppedCommandIsAnsweredFalse)
{
    make();
    ctrl->init("");
    log.clear();
    api->onLoginCommand(mainCtlCommand("127.0.0.1", "tok-1"), 5);
    api->onLoginCommand(mainCtlCommand("127.0.0.1", "tok-2"), 6);
    EXPECT_EQ(log.with("ClientApi.answerLoginCommand"),
              (std::vector<std::string>{"ClientApi.answerLoginCommand 5 1", "ClientApi.answerLoginCommand 6 1",
                                        "ClientApi.answerLoginCommand 5 0"}));
    // A logout drops the command still waiting.
    ctrl->userSteps().loginFinished(LoggedOut);
    EXPECT_TRUE(log.has("ClientApi.answerLoginCommand 6 0"));
    EXPECT_FALSE(ctrl->loginCommand().pending());
}

TEST_F(MainCtlFixture, StoredCredentialsGoOnlyToTheirOwnHost)
{
    make();
    ctrl->init("");
    ctrl->clientSettings().setDefaultHost("127.0.0.1");
    ctrl->clientSettings().setDefaultUsername("admin");
    ctrl->clientSettings().setDefaultPassword("stored-secret");
    log.clear();
    // Another host without a token: refused, nothing sent there.
    api->onLoginCommand(mainCtlCommand("198.51.100.7", ""), 3);
    EXPECT_EQ(log.with("ClientApi.answerLoginCommand"),
              (std::vector<std::string>{"ClientApi.answerLoginCommand 3 1", "ClientApi.answerLoginCommand 3 0"}));
    EXPECT_FALSE(ctrl->loginCommand().pending());
    EXPECT_FALSE(sink_->contains("relogin user"));
    EXPECT_TRUE(sink_->contains("warning", "Remote Login Command: refused"));
    // Its own host: the stored login is used again.
    api->onLoginCommand(mainCtlCommand("127.0.0.1", ""), 4);
    EXPECT_TRUE(sink_->contains("relogin user"));
    EXPECT_TRUE(ctrl->loginCommand().pending());
    EXPECT_FALSE(sink_->contains("stored-secret"));
}

// ---- Exit

TEST_F(MainCtlFixture, TheLoginWindowClosedEndsTheProgramWithTheAuditLine)
{
    make();
    ctrl->init("");
    CurrentLogin::instance().update([](CurrentLogin::Record& r) { r.userName = "ann"; });
    QTimer::singleShot(0, &app_, [&] { ctrl->userSteps().loginFinished(LoginWindowClosed); });
    QTimer::singleShot(20000, &app_, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(sink_->contains("user", "CloseProgram;Operator;OperatorName=ann;"));
}

TEST_F(MainCtlFixture, OnlyMonitorWindowsAreMonitorWindows)
{
    make();
    ctrl->init("");
    EXPECT_TRUE(ctrl->programExit().isMonitorWindow(primary_.window()));
    QWidget other;
    EXPECT_FALSE(ctrl->programExit().isMonitorWindow(&other));
}

// ---- Through the peers: the user server's REST side (the stand-in at 443) and its NVPacket side (the
// recording-server stand-in behind socat's TLS front), in a network namespace of its own.

class MainCtlPeers_peer_netns : public MainCtlFixture {
protected:
    void SetUp() override
    {
        for (const char* program : {"/usr/bin/python3", "openssl", "socat"}) {
            if (vexor::test::findProgram(program).empty()) {
                if (vexor::test::runningInCi()) {
                    FAIL() << "required program missing: " << program;
                }
                GTEST_SKIP() << "program not installed: " << program;
            }
        }
        ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
    }

    // Runs the UI until the condition holds or the time is up.
    bool runUntil(const std::function<bool()>& condition, std::chrono::seconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            vexor::test::handleEventsOrSleep(20);
        }
        return true;
    }

    std::vector<std::string> auditLines() const
    {
        std::vector<std::string> found;
        for (const auto& line : sink_->lines()) {
            if (line.kind == "user") {
                found.push_back(line.text);
            }
        }
        return found;
    }

    vexor::test::TempDir certificates;
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
};

TEST_F(MainCtlPeers_peer_netns, AWindowLoginAppliesTheUserAndALogoutDropsIt)
{
    using vexor::test::NvRecordingServer;
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            vexor::test::ScopedEnv trust("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
            vexor::test::ScopedEnv noPlain("VEXOR_DISABLE_TLS", nullptr);
            vexor::test::ScopedEnv noBypass("VEXOR_BYPASS_HTTP_PROXY", nullptr);
            NvRecordingServer::Options serverOptions;
            serverOptions.accounts = {{"Operator One", "", "", "uid-1", false}};
            NvRecordingServer server(serverOptions);
            vexor::test::HttpStandin::Options restOptions;
            restOptions.port = 443;
            restOptions.certificate = certificates.file("server.pem");
            restOptions.key = certificates.file("server.key");
            vexor::test::HttpStandin rest(restOptions);
            if (!rest.ok()) {
                return nlohmann::json{{"error", "the REST stand-in did not start"}}.dump();
            }
            rest.script("/usermanagement/v1/info", 200, "{}");
            rest.script("/usermanagement/v1/providers", 200, R"({"count": 0, "items": []})");
            rest.script("/authentication/v1/basic", 200,
                        R"({"success": true, "userId": "uid-1", "foreignKey": "fk-1", "username": "Operator One",
                            "isAdmin": false, "firstLogin": false})");
            const uint16_t commandPort = vexor::test::freeLoopbackPort();
            const std::string listen = "OPENSSL-LISTEN:" + std::to_string(commandPort) +
                                       ",pf=ip6,reuseaddr,fork,verify=0,cert=" + certificates.file("server.pem") +
                                       ",key=" + certificates.file("server.key");
            vexor::test::PeerProcess front(
                vexor::test::findProgram("socat"),
                {"-lf", "/dev/null", listen, "TCP:127.0.0.1:" + std::to_string(server.commandPort())});
            if (!vexor::test::waitForLoopbackPort(commandPort, std::chrono::seconds(10))) {
                return nlohmann::json{{"error", "the TLS front did not listen"}}.dump();
            }

            ctrl = std::make_unique<TCtrlMain>(commandPort, 51413, 51400, fakeParts());
            ctrl->init("");
            ctrl->mainTimer().tick();
            LoginWindow& window = ctrl->ctrlLogin().window();
            nlohmann::json report;
            report["windowShown"] = window.isVisible();
            window.findChild<QLineEdit*>("host")->setText("127.0.0.1");
            window.findChild<QPushButton*>("checkHost")->click();
            window.findChild<QLineEdit*>("username")->setText("op");
            window.findChild<QLineEdit*>("password")->setText("s3cret");
            window.findChild<QPushButton*>("first_user_authenticate")->click();
            report["loggedIn"] =
                runUntil([&] { return log.has("Monitors.showMonitorWindows 1"); }, std::chrono::seconds(30));
            report["authorized"] =
                server.waitForPacket(vms_common::network::kCmdAuthorizationRequest, std::chrono::seconds(15))
                    .has_value();
            // The user server sends the operator's texts, then "user data complete".
            const auto text = [&](uint32_t command, const std::string& value) {
                vms_common::network::TNVPacket packet(command);
                vexor::test::RecordingServerLink::addCounted(packet, value);
                server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(packet));
            };
            text(0x40110105, "[Servers]\r\nCount=0\r\n");
            text(0x40110113, "monitors of the user");
            text(0x401100F9, "[L1]\r\nname=L1\r\nVersion=2\r\n\r\n");
            vms_common::network::TNVPacket complete(0x4011010A);
            vexor::test::RecordingServerLink::addInt(complete, 0x40110005, 1);
            server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(complete));
            report["applied"] = runUntil([&] { return sink_->contains("New user applied"); }, std::chrono::seconds(30));
            report["operator"] = currentOperator;
            report["calls"] = log.calls;
            kova::TIniFile ini(settingsDirectory() + "kovaclientsettings.ini", crypto::settingsIniCipher(), false);
            report["storedHost"] = ini.readString("Settings", "UserServerAddress", "");

            log.clear();
            report["logout"] = ctrl->userSteps().requestLogout();
            report["loggedOutOperator"] = currentOperator;
            report["logoutCalls"] = log.calls;
            report["windowAgain"] = window.isVisible();
            report["audit"] = auditLines();
            ctrl.reset();
            return report.dump();
        },
        std::chrono::seconds(180));
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    ASSERT_FALSE(report.contains("error")) << report.dump();
    EXPECT_TRUE(report["windowShown"].get<bool>());
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["authorized"].get<bool>());
    ASSERT_TRUE(report["applied"].get<bool>()) << report.dump();
    EXPECT_EQ(report["operator"], "Operator One");
    EXPECT_EQ(report["storedHost"], "127.0.0.1");
    CallLog calls;
    calls.calls = report["calls"].get<std::vector<std::string>>();
    expectInOrder(calls, {"Monitors.showMonitorWindows 1", "ClientApi.setHostText 127.0.0.1",
                          "Servers.setUserServerHost 127.0.0.1", "Servers.loadServerList [Servers]\r\nCount=0\r\n",
                          "Servers.connectAllServers", "ClientApi.setUser Operator One Operator One",
                          "Monitors.setUserProfile", "Monitors.setMonitorsSource monitors of the user",
                          "MacroEngine.queueSignal Operator One", "Monitors.setBarUserProfile"});
    EXPECT_TRUE(report["logout"].get<bool>());
    EXPECT_EQ(report["loggedOutOperator"], "");
    EXPECT_TRUE(report["windowAgain"].get<bool>());
    CallLog logout;
    logout.calls = report["logoutCalls"].get<std::vector<std::string>>();
    expectInOrder(logout, {"MacroEngine.setActive 0", "Servers.clearServers", "ClientApi.forgetUser",
                           "Monitors.showMonitorWindows 0"});
    const std::vector<std::string> audit = report["audit"].get<std::vector<std::string>>();
    const auto has = [&](const std::string& line) {
        return std::find(audit.begin(), audit.end(), line) != audit.end();
    };
    EXPECT_TRUE(has("Operator One;LoggedIn;Operator;Live")) << report["audit"].dump();
    EXPECT_TRUE(has("Operator One;UserLogin;Operator;OperatorUid=Operator One,Host=127.0.0.1;"));
    EXPECT_TRUE(has("UserLogout;Operator;OperatorName=Operator One,Host=127.0.0.1;")) << report["audit"].dump();
}

// ---- The viewer macros page in the program

// The user server's viewer macro list reaches the one viewer macros page (the live mode's and the setup
// tab's) and the engine; the page is the settings bar's "Viewer Macros" page, and the live mode's look-ups
// answer from the rows of that list.
TEST_F(MainCtlFixture, TheUserServersViewerMacroListReachesTheOnePageAndTheEngine)
{
    client_macros::ViewerMacroApiClient* listClient = nullptr;
    ViewerMacroEngineEntry* macroEngine = nullptr;
    MainControllerParts parts = fakeParts();
    parts.live.viewerMacrosConfig = [] { return std::make_unique<LiveViewerMacrosConfig>(); };
    parts.viewerMacroEngine = [&macroEngine] {
        auto made = std::make_unique<ViewerMacroEngineEntry>();
        macroEngine = made.get();
        return made;
    };
    parts.macroApiClient = [&listClient] {
        auto made = std::make_unique<client_macros::ViewerMacroApiClient>();
        listClient = made.get();
        return made;
    };
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    ASSERT_NE(listClient, nullptr);
    ASSERT_NE(macroEngine, nullptr);
    auto* page = dynamic_cast<LiveViewerMacrosConfig*>(ctrl->viewer()->viewerMacrosConfigCtrl.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ctrl->settingsBar().pages.get<IViewerMacrosConfigCtrl>(), static_cast<IViewerMacrosConfigCtrl*>(page));

    bool configured = false;
    page->configurationReceived = [&configured] { configured = true; };
    const auto section = [](const std::string& key, int id, const std::string& name) {
        return "[" + key + "]\r\nid=" + std::to_string(id) + "\r\nname=" + name + "\r\nactive=1\r\n\r\n";
    };
    listClient->macrosReceived(section("a", 1, "Morning") + section("b", 2, "Night"));
    drainPosts();

    ASSERT_EQ(page->editing().macroCount(), 2);
    std::vector<std::string> shown;
    for (const MacroModel& row : page->page().listModel.macros) {
        shown.push_back(row.name);
    }
    EXPECT_TRUE(configured) << "the live mode hears that the configuration arrived";
    std::vector<std::string> running;
    {
        kova::TReadLocker reader(*macroEngine->engine().macroList().lock);
        for (const auto* macro : macroEngine->engine().macroList()) {
            running.push_back(macro->name);
        }
    }
    EXPECT_EQ(running, shown) << "the page and the engine hold the same list";
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Morning", "Night"}));

    ViewerMacrosConfigCtrl& live = *page;
    EXPECT_FALSE(live.macroNameOf("Night").isEmpty());
    EXPECT_TRUE(live.macroNameOf("Noon").isEmpty());
}

// The calendar's "viewer macro start" of an event, as the plug-ins page hands it to the setup mode, opens the
// "Macro Rules" dialog of the live mode's viewer macros page with the event's signal; OK adds the macro there.
TEST_F(MainCtlFixture, ACalendarEventsViewerMacroOpensOnTheViewerMacrosPage)
{
    MainControllerParts parts = fakeParts();
    parts.live.viewerMacrosConfig = [] { return std::make_unique<LiveViewerMacrosConfig>(); };
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    auto* page = dynamic_cast<LiveViewerMacrosConfig*>(ctrl->viewer()->viewerMacrosConfigCtrl.get());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(ctrl->admin(), nullptr);

    std::vector<std::string> opened;
    {
        modal_dialogs::ScopedModalRunner runner([&opened, page](QDialog& dialog) {
            auto* view = dynamic_cast<MacroDetailView*>(&dialog);
            if (view == nullptr) {
                return int(QDialog::Rejected);
            }
            std::string shown = view->form().edName->text().toStdString();
            for (const MacroSignalModel& signal : page->page().detail.signalList().listModel().items) {
                shown += " " + signal.name + "=" + signal.textFor("value");
            }
            opened.push_back(shown);
            EXPECT_TRUE(view->form().btOk->isEnabled());
            view->form().btOk->click();
            return dialog.result();
        });
        IMacroCtrl& calendar = *ctrl->admin();
        calendar.editViewerMacro(3, "Holiday");
    }
    EXPECT_EQ(opened, std::vector<std::string>{"voverir.start.Holiday GenericEvent=voverir.start.Holiday"});
    ASSERT_EQ(page->editing().macroCount(), 1);
    EXPECT_EQ(page->page().listModel.macros[0].name, "voverir.start.Holiday");
    EXPECT_TRUE(page->isChanged());
}

// The profiles page asks the setup mode how many of the live mode's viewer macros use a profile it deletes,
// and has the profile taken out of them: the count is the page's, and the macros that used the profile lose
// it and stop, the others stay as they were.
TEST_F(MainCtlFixture, TheProfilesPagesQuestionsAboutAProfileReachTheLiveModesViewerMacros)
{
    client_macros::ViewerMacroApiClient* listClient = nullptr;
    MainControllerParts parts = fakeParts();
    parts.live.viewerMacrosConfig = [] { return std::make_unique<LiveViewerMacrosConfig>(); };
    parts.viewerMacroEngine = [] { return std::make_unique<ViewerMacroEngineEntry>(); };
    parts.macroApiClient = [&listClient] {
        auto made = std::make_unique<client_macros::ViewerMacroApiClient>();
        listClient = made.get();
        return made;
    };
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    ASSERT_NE(listClient, nullptr);
    ASSERT_NE(ctrl->admin(), nullptr);
    auto* page = dynamic_cast<LiveViewerMacrosConfig*>(ctrl->viewer()->viewerMacrosConfigCtrl.get());
    ASSERT_NE(page, nullptr);
    const auto section = [](const std::string& key, int id, const std::string& name) {
        return "[" + key + "]\r\nid=" + std::to_string(id) + "\r\nname=" + name + "\r\nactive=1\r\n\r\n";
    };
    listClient->macrosReceived(section("a", 1, "Morning") + section("b", 2, "Night watch"));
    drainPosts();
    ASSERT_EQ(page->editing().macroCount(), 2);
    std::vector<MacroModel>& rows = page->page().listModel.macros;
    const auto row = [&rows](const std::string& name) -> MacroModel& {
        return *std::find_if(rows.begin(), rows.end(), [&name](const MacroModel& m) { return m.name == name; });
    };
    row("Night watch").profileName = "Night";

    TCtrlMainAdmin& admin = *ctrl->admin();
    ASSERT_TRUE(admin.countViewerMacrosWithProfile);
    ASSERT_TRUE(admin.removeProfileFromViewerMacros);
    int count = -1;
    admin.countViewerMacrosWithProfile("Night", count);
    EXPECT_EQ(count, 1);
    admin.countViewerMacrosWithProfile("Day", count);
    EXPECT_EQ(count, 0);

    admin.removeProfileFromViewerMacros("Night");
    EXPECT_TRUE(row("Night watch").profileName.empty());
    EXPECT_FALSE(row("Night watch").active) << "a macro without its profile does not run";
    EXPECT_TRUE(row("Morning").active);
    admin.countViewerMacrosWithProfile("Night", count);
    EXPECT_EQ(count, 0);
}

// The setup mode's parts that the main controller connects: the servers page is the settings bar's
// "Servers" tab, a camera edited while its export runs asks the export controller, a server is held while
// the running export takes video from it, and the bar's revert drops the search layouts' edits.
TEST_F(MainCtlFixture, TheSetupModesServersPageExportQuestionsAndSearchLayoutsAreConnected)
{
    MainControllerParts parts = fakeParts();
    live_test::LiveFakeExport* exports = nullptr;
    parts.live.exportCtrl = [this, &exports](vms_common::kova_core_client::IStorageExport*) {
        auto made = std::make_unique<live_test::LiveFakeExport>(log);
        exports = made.get();
        return made;
    };
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    ASSERT_NE(ctrl->admin(), nullptr);
    ASSERT_NE(ctrl->viewer(), nullptr);
    ASSERT_NE(exports, nullptr);
    ASSERT_NE(servers, nullptr);

    SettingsBarCtrl& bar = ctrl->settingsBar();
    ASSERT_NE(bar.pages.get<ICtrlServers>(), nullptr);
    EXPECT_EQ(bar.pages.get<ICtrlServers>(), ctrl->admin()->servers);
    EXPECT_TRUE(bar.hasPage("Servers"));

    // A camera of a running export: the export controller asks, and true means the export goes on.
    ASSERT_TRUE(ctrl->admin()->isDeviceExporting);
    exports->keepExport = true;
    EXPECT_TRUE(ctrl->admin()->isDeviceExporting(42, 5));
    exports->keepExport = false;
    EXPECT_FALSE(ctrl->admin()->isDeviceExporting(42, 6));
    EXPECT_EQ(log.with("Export.checkDeviceInExport"),
              (std::vector<std::string>{"Export.checkDeviceInExport 42 5", "Export.checkDeviceInExport 42 6"}));

    // No run: no server is held (the held case is the peer test below).
    ASSERT_TRUE(servers->isExportActive);
    bool active = true;
    servers->isExportActive(42, active);
    EXPECT_FALSE(active);

    // The revert reaches the person database, match and search layouts: their unsaved edits go.
    ASSERT_NE(bar.pages.database, nullptr);
    ASSERT_NE(bar.pages.match, nullptr);
    ASSERT_NE(bar.pages.search, nullptr);
    TCtrlLayout& database = *ctrl->viewer()->ctrlLayoutDatabase;
    TCtrlLayout& match = *ctrl->viewer()->ctrlLayoutMatch;
    TCtrlLayout& search = ctrl->viewer()->ctrlLayoutKovaSearch->layouts();
    for (TCtrlLayout* layouts : {&database, &match, &search}) {
        layouts->hooks().layoutsChanged = true;
    }
    bar.setModified(true);
    bar.revert(false);
    EXPECT_FALSE(database.hooks().layoutsChanged);
    EXPECT_FALSE(match.hooks().layoutsChanged);
    EXPECT_FALSE(search.hooks().layoutsChanged);
}

class MainCtlExport_peer : public MainCtlFixture {};

// The servers page holds a server (no edit, no delete) only while a run is active and the export takes
// video of one of its cameras: the export client's viewers of the stand-in's camera.
TEST_F(MainCtlExport_peer, AServerIsHeldWhileTheRunningExportTakesItsVideo)
{
    MainCtlSsoStandin sso("", {{5, "Gate", "10.0.0.5", false}});
    vexor::test::NvRecordingServer& standin = sso.standin;
    MainControllerParts parts = fakeParts();
    CtrlServers* realServers = nullptr;
    parts.servers = [&](int) {
        auto made = std::make_unique<CtrlServers>(standin.commandPort());
        realServers = made.get();
        return made;
    };
    vms_common::kova_core_client::IStorageExport* storage = nullptr;
    live_test::LiveFakeExport* exports = nullptr;
    parts.live.exportCtrl = [this, &storage, &exports](vms_common::kova_core_client::IStorageExport* client) {
        storage = client;
        auto made = std::make_unique<live_test::LiveFakeExport>(log);
        exports = made.get();
        return made;
    };
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    ASSERT_NE(realServers, nullptr);
    ASSERT_NE(storage, nullptr);
    ASSERT_NE(exports, nullptr);
    ASSERT_TRUE(realServers->isExportActive);

    vms_common::kova_core_client::TKovaServer* session = nullptr;
    {
        kova::TWriteLocker writer(*realServers->serverList()->lock);
        session = realServers->sessions().addNewServer("127.0.0.1", 0, standin.streamPort());
    }
    realServers->sessions().connectServer(session);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return session->Connection().IsConnected() && session->ServerId() == 4242 &&
                   session->Lists().devices->count() == 1;
        },
        60000));
    const auto held = [&](uint64_t serverId) {
        bool active = false;
        realServers->isExportActive(serverId, active);
        return active;
    };
    constexpr int32_t kVideo = vms_common::kova_core_client::StorageExportClient::kVideoExportDisplayType;
    ASSERT_TRUE(storage->addExportDevice(4242, 5, kVideo));
    EXPECT_FALSE(held(4242)) << "devices chosen, no run yet";
    exports->exporting = true;
    EXPECT_TRUE(held(4242));
    EXPECT_FALSE(held(4343)) << "another server";
    storage->removeExportDevices(kVideo);
    EXPECT_FALSE(held(4242)) << "the run no longer takes its video";
    exports->exporting = false;
    realServers->sessions().clearServers();
}

class MainCtlServers_peer : public MainCtlFixture {};

// The servers controller's picker heads the setup pages in the monitor window: choosing the stand-in's
// server there makes it the setup mode's server.
TEST_F(MainCtlServers_peer, ThePickerAboveTheSetupPagesChoosesTheSetupModesServer)
{
    MainCtlSsoStandin sso("", {{5, "Gate", "10.0.0.5", false}});
    vexor::test::NvRecordingServer& standin = sso.standin;
    CtrlServers* realServers = makeWithRealServers(standin.commandPort());
    ASSERT_NE(realServers, nullptr);
    ASSERT_NE(realServers->model().picker(), nullptr);
    QWidget* picker = realServers->model().picker();
    EXPECT_TRUE(panel_.serverPicker()->isAncestorOf(picker)) << "the picker sits in the window's picker frame";

    vms_common::kova_core_client::TKovaServer* session = nullptr;
    {
        kova::TWriteLocker writer(*realServers->serverList()->lock);
        session = realServers->sessions().addNewServer("127.0.0.1", 0, standin.streamPort());
    }
    realServers->sessions().connectServer(session);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session->Connection().IsConnected() && session->ServerId() == 4242; }, 60000));
    realServers->refresh();
    auto* servers = picker->findChild<QComboBox*>(QStringLiteral("cbServers"));
    ASSERT_NE(servers, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([servers] { return servers->count() >= 1; }, 20000));
    servers->setCurrentIndex(0);
    emit servers->activated(0);
    EXPECT_EQ(ctrl->admin()->currentServer(), session);
    ctrl->admin()->selectServer(nullptr);
    realServers->sessions().clearServers();
}

// After a login the first server of the user's list is the setup mode's server, without the
// administrator choosing it: the pages bound to a server show it from the first visit.
TEST_F(MainCtlServers_peer, TheFirstStoredServerIsTheSetupModesServerAfterTheLogin)
{
    MainCtlSsoStandin sso("127.0.0.1");
    vexor::test::NvRecordingServer& standin = sso.standin;
    CtrlServers* realServers = makeWithRealServers(standin.commandPort());
    ASSERT_NE(realServers, nullptr);
    ctrl->userServer().connection().setHost("127.0.0.1", "");
    ctrl->userServer().setUserText(UserTextSlot::ServerList,
                                   "[127.0.0.1]\r\nid=first\r\nStreamPort=" + std::to_string(standin.streamPort()) +
                                       "\r\n[10.255.255.1]\r\nid=second\r\n");
    EXPECT_EQ(ctrl->admin()->currentServer(), nullptr);
    ctrl->userSteps().applyNewUser();

    ASSERT_EQ(realServers->serverList()->Count(), 2);
    vms_common::kova_core_client::TKovaServer* first = (*realServers->serverList())[0];
    EXPECT_EQ(realServers->model().selectedId(), first->UniqueId());
    EXPECT_EQ(ctrl->admin()->currentServer(), first);
    EXPECT_TRUE(sink_->contains("info", "Selecting server: " + first->Host()));
    ctrl->admin()->selectServer(nullptr);
    realServers->sessions().clearServers();
}

// ---- What the set-up connects, checked by what it does

// The main controller's set-up as the composition gives it: each hook is driven as the program drives it and
// the part it should reach is seen to take the values given.
class AppCompositionSession : public MainCtlFixture {
protected:
    // The pages hold the journal: they go with the main controller, before it.
    ~AppCompositionSession() override { ctrl.reset(); }

    // The main controller with the setup pages made as recording fakes, and the viewer macros' real list
    // client.
    void makeWithSetupPages()
    {
        MainControllerParts parts = fakeParts();
        parts.setup = setupPages.factories();
        parts.macroApiClient = [this] {
            auto made = std::make_unique<client_macros::ViewerMacroApiClient>();
            macroList = made.get();
            return made;
        };
        ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    }

    // A user of the rights' sections applied as the link reports one: on the UI thread, after the posts.
    void applyUser(const std::string& name, const std::string& rightsText)
    {
        ctrl->userServer().setUserText(UserTextSlot::Rights, rightsText);
        CurrentLogin::instance().update([&](CurrentLogin::Record& r) {
            r.host = "users.example";
            r.userName = name;
            r.userId = name + "-uid";
        });
        ctrl->userServer().onUserApplied();
        drainPosts();
    }

    // Chooses the setup tab in the setup menu's bar.
    ::testing::AssertionResult selectSetupTab(const std::string& name)
    {
        CtrlMenuSetup& menu = *ctrl->menuSetup();
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        if (menu.currentName() != name) {
            return ::testing::AssertionFailure() << "the tab " << name << " is not offered";
        }
        return ::testing::AssertionSuccess();
    }

    setup_test::Journal journal;
    setup_test::FakeSetupPages setupPages{journal};
    client_macros::ViewerMacroApiClient* macroList = nullptr;
};

// The viewer macros page as the list client tells it.
class CompositionMacroListPage : public client_macros::ViewerMacroListTarget {
public:
    void setMacros(const std::vector<vms_common::kova_core_client::MacroViewer>&) override {}
    void setNameExists(bool) override {}
    void awaitMacros() override { ++awaited; }
    int awaited = 0;
};

const char* const kCompositionAdminRights =
    "[Live]\r\nid=\r\n[ServerManagement]\r\nid=\r\n[ViewerManagement]\r\nid=\r\n";

// The user's server list and system settings reach the setup pages: made at the first visit of the setup
// mode after the login, and at once for the next user once they are made.
TEST_F(AppCompositionSession, TheUsersServerListAndSystemSettingsReachTheSetupPages)
{
    makeWithSetupPages();
    ctrl->init("");
    ctrl->userServer().setUserText(UserTextSlot::SystemTab, "system of ann");
    applyUser("ann", kCompositionAdminRights);
    EXPECT_EQ(setupPages.systemTab, nullptr) << "made at the first visit";
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup));
    ASSERT_NE(setupPages.systemTab, nullptr);
    EXPECT_TRUE(journal.contains("systemTab.setRestoreSystemText(system of ann)"));
    EXPECT_TRUE(journal.contains("systemTab.setRestoreServerList(set)"));
    EXPECT_TRUE(journal.contains("devices.cameras.analytics.setServerList(set)"));
    EXPECT_TRUE(journal.contains("serverMacros.setServerList(set)"));
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));

    ctrl->userSteps().loginFinished(LoggedOut);
    journal.clear();
    ctrl->userServer().setUserText(UserTextSlot::SystemTab, "system of bob");
    applyUser("bob", kCompositionAdminRights);
    EXPECT_TRUE(journal.contains("systemTab.setRestoreSystemText(system of bob)"));
    EXPECT_TRUE(journal.contains("systemTab.setRestoreServerList(set)"));
}

class AppCompositionSession_peer : public AppCompositionSession {};

// Once the setup pages are made, a user's first server gives the pages its I/O devices: the devices page shows
// that server's list, not the one of the server before.
TEST_F(AppCompositionSession_peer, TheUsersFirstServerGivesTheMadeSetupPagesItsIoDevices)
{
    MainCtlSsoStandin sso("127.0.0.1");
    MainControllerParts parts = fakeParts();
    parts.setup = setupPages.factories();
    CtrlServers* realServers = nullptr;
    parts.servers = [&](int) {
        auto made = std::make_unique<CtrlServers>(sso.standin.commandPort());
        realServers = made.get();
        return made;
    };
    ctrl = std::make_unique<TCtrlMain>(51410, 51413, 51400, std::move(parts));
    ctrl->init("");
    ASSERT_NE(realServers, nullptr);
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup)) << "the pages made";
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));
    ASSERT_NE(setupPages.devices, nullptr);
    journal.clear();
    ctrl->userServer().setUserText(UserTextSlot::ServerList, "[127.0.0.1]\r\nid=first\r\nStreamPort=" +
                                                                 std::to_string(sso.standin.streamPort()) + "\r\n");
    applyUser("ann", kCompositionAdminRights);
    ASSERT_EQ(realServers->serverList()->Count(), 1);
    vms_common::kova_core_client::TKovaServer* first = (*realServers->serverList())[0];
    EXPECT_EQ(ctrl->admin()->currentServer(), first);
    EXPECT_TRUE(journal.contains("devices.setIoDevices(set)")) << ::testing::PrintToString(journal.calls);
    EXPECT_TRUE(journal.contains("serverMacros.setIoDeviceNames(set)"));
    ctrl->admin()->selectServer(nullptr);
    realServers->sessions().clearServers();
}

// What the worker threads post and the application's events reach the part each concerns: the microphone's
// state the bar's indicator, the cluster's relogin the login window, a device preview the devices page, a
// person's result the person database, an export's size the export.
TEST_F(AppCompositionSession, ThePostsAndEventsOfTheWorkersReachThePartsTheyConcern)
{
    makeWithSetupPages();
    ctrl->init("");
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup)) << "the pages made";
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));
    ASSERT_NE(primaryMonitorBar, nullptr);
    QWidget* microphone = primaryMonitorBar->findChild<QWidget*>("laMic");
    ASSERT_NE(microphone, nullptr);
    auto& database = static_cast<live_test::LiveFakeDatabase&>(*ctrl->viewer()->ctrlLayoutDatabase);
    database.active = true;
    int warnings = 0;
    ctrl->objectEvents.warningBox = [&](const QString&, const QString&) { ++warnings; };
    LoginWindow& window = ctrl->ctrlLogin().window();
    struct Delivery {
        const char* name;
        std::function<void()> deliver;
        std::function<bool()> arrived;
    };
    const std::vector<Delivery> deliveries = {
        {"the microphone captures",
         [&] { ctrl->objectEvents.handle(122, std::make_shared<PostedBarText>(true, "Desk mic : 10.0.0.5")); },
         [&] { return !microphone->isHidden() && microphone->toolTip() == "Desk mic : 10.0.0.5"; }},
        {"the microphone stops", [&] { ctrl->objectEvents.handle(122, std::make_shared<PostedBarText>(false, "")); },
         [&] { return microphone->isHidden(); }},
        {"the cluster asks for a relogin", [&] { ctrl->objectEvents.handle(115, nullptr); },
         [&] { return warnings == 1 && window.isVisible(); }},
        {"a device preview's event", [&] { ctrl->objectEvents.handle(98, std::make_shared<int>(0)); },
         [&] { return journal.contains("devices.cameras.deviceSettingsChanged(set)"); }},
        {"a person's result",
         [&] { ctrl->objectEvents.handle(103, std::make_shared<vms_common::kova_core::TDatabaseImage>()); },
         [&] { return log.has("Database.personResultReceived"); }},
        {"an export's size", [&] { ctrl->dispatcher().handleEvent(15, 7300, 0); },
         [&] { return log.has("Export.setExportDataSize 7300"); }},
    };
    for (const Delivery& delivery : deliveries) {
        SCOPED_TRACE(delivery.name);
        window.hide();
        journal.clear();
        log.clear();
        delivery.deliver();
        EXPECT_TRUE(delivery.arrived());
    }
    window.hide();
}

// Closing a monitor window and the dispatcher's steps that leave the setup pages ask first when settings are
// changed: cancelled, nothing is left and the program runs on; asked about nothing, the program ends.
TEST_F(AppCompositionSession, TheWindowsAndTheDispatcherAskBeforeChangedSettingsAreLeft)
{
    make();
    ctrl->init("");
    // The first tick's login window would take the question's place as the modal window.
    ctrl->mainTimer().timer().stop();
    CurrentLogin::instance().update([](CurrentLogin::Record& r) { r.userName = "ann"; });
    // Each question, once it is the modal window, is answered Cancel.
    int asked = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        auto* dialog = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
        QMessageBox* box = dialog ? dialog->messageBox() : nullptr;
        if (box != nullptr && box->button(QMessageBox::Cancel) != nullptr) {
            ++asked;
            box->button(QMessageBox::Cancel)->click();
        }
    });
    answer.start(5);
    EXPECT_TRUE(ctrl->winEvents().canExit());
    EXPECT_TRUE(ctrl->dispatcher().confirmDiscardSettings());
    EXPECT_EQ(asked, 0) << "nothing changed, nothing asked";
    ctrl->settingsBar().setModified(true);
    EXPECT_FALSE(ctrl->winEvents().canExit());
    EXPECT_FALSE(ctrl->dispatcher().confirmDiscardSettings());
    ctrl->winEvents().onExitRequest(0);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(sink_->contains("CloseProgram"));
    ctrl->settingsBar().setModified(false);
    answer.stop();
    QTimer::singleShot(0, &app_, [&] { ctrl->winEvents().onExitRequest(0); });
    QTimer::singleShot(20000, &app_, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(sink_->contains("user", "CloseProgram;Operator;OperatorName=ann;"));
}

// The live mode's and the setup mode's requests, the user server's actions and the edge cameras' pictures reach
// the part each should call, with the values given.
TEST_F(AppCompositionSession, TheModesRequestsAndTheLinksActionsReachThePartsTheyCall)
{
    makeWithSetupPages();
    ctrl->init("");
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup)) << "the pages made";
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));
    LiveModeRequests& requests = ctrl->viewer()->mainRequests;
    TCtrlMainAdmin& admin = *ctrl->admin();
    vms_common::kova_core::TAction action;
    const vms_common::kova_core::TDatabaseImage picture;
    auto& exports = static_cast<live_test::LiveFakeExport&>(*ctrl->viewer()->ctrlExport);
    struct Binding {
        const char* name;
        std::function<void()> raise;
        std::vector<std::string> calls;
        std::vector<std::string> journal;
    };
    const std::vector<Binding> bindings = {
        {"the live mode's macro",
         [&] { requests.executeMacro("Gate opens"); },
         {"MacroEngine.executeMacro Gate opens"}},
        {"the live mode's action", [&] { requests.executeAction(&action); }, {"MacroEngine.executeApiAction"}},
        {"the user server's action",
         [&] {
             ctrl->userServer().onAction(action);
             drainPosts();
         },
         {"MacroEngine.executeApiAction"}},
        {"an edge camera's picture",
         [&] { ctrl->objectEvents.previewImage(7300, picture); },
         {"PreviewImages.onImageReceived 7300"}},
        {"a calendar event's viewer macro",
         [&] { admin.requestViewerMacro(3, "Night watch"); },
         {"Macros.renameCalendarSignal 3 Night watch"}},
        {"a camera edited while it is exported",
         [&] { admin.isDeviceExporting(7300, 2); },
         {"Export.checkDeviceInExport 7300 2"}},
        {"a device changed for the macros",
         [&] { admin.deviceChangedForMacros(7300, 2, "Camera 2", true); },
         {},
         {"serverMacros.deviceChangedForMacros(7300,2,Camera 2,true)"}},
        // A command API connection's action runs in the macro of its connection.
        {"a command API connection's action",
         [&] {
             if (api->executeApiAction) {
                 api->executeApiAction(action, vms_common::kova_core_client::ApiActionSource::ofConnection(7, "ann"));
             }
         },
         {"MacroEngine.executeConnectionAction API:7"}},
    };
    for (const Binding& binding : bindings) {
        SCOPED_TRACE(binding.name);
        log.clear();
        journal.clear();
        binding.raise();
        EXPECT_TRUE(live_test::liveInOrder(log, binding.calls)) << ::testing::PrintToString(log.calls);
        for (const std::string& call : binding.journal) {
            EXPECT_TRUE(journal.contains(call)) << call;
        }
    }
    // The command API steers the program's own monitors and layouts.
    EXPECT_EQ(api->monitors, ctrl->monitorsCtrl());
    EXPECT_EQ(api->layouts, ctrl->viewer()->ctrlLayout.get());
    // The export's answer is the setup mode's.
    for (const bool keep : {true, false}) {
        exports.keepExport = keep;
        EXPECT_EQ(admin.isDeviceExporting(7300, 2), keep);
    }
}

// A recording server's signals reach the viewer macros: the connection's own on the UI thread, the server's
// own posted there from its session's thread.
TEST_F(AppCompositionSession, TheServersSignalsReachTheViewerMacros)
{
    make();
    ctrl->init("");
    ASSERT_NE(servers, nullptr);
    struct Signal {
        const char* name;
        std::function<void(vms_common::kova_core_client::SignalViewer&)> raise;
    };
    const std::vector<Signal> raisings = {
        {"the connection's",
         [this](vms_common::kova_core_client::SignalViewer& signal) { servers->onSignal(&signal); }},
        {"the server's",
         [this](vms_common::kova_core_client::SignalViewer& signal) {
             std::thread([this, &signal] { servers->onSignalViewer(&signal); }).join();
             drainPosts();
         }},
    };
    for (const Signal& raised : raisings) {
        SCOPED_TRACE(raised.name);
        vms_common::kova_core_client::SignalViewer signal("CompositionSignal");
        signal.setValue(std::string("of ") + raised.name);
        log.clear();
        raised.raise(signal);
        EXPECT_TRUE(log.has("MacroEngine.queueSignal of " + std::string(raised.name)))
            << ::testing::PrintToString(log.calls);
    }
}

// The texts of a packet's fields the way a hook fills them: "id=<n>" for the 32-bit integer 0x40110005, every
// other field as its text up to the zero byte.
std::vector<std::string> compositionFieldTexts(const vms_common::network::TNVPacket& packet)
{
    std::vector<std::string> texts;
    for (const vms_common::network::NVItem& item : packet.items()) {
        if (item.id == 0x40110005 && item.size == 4) {
            int32_t value = 0;
            std::memcpy(&value, item.data, 4);
            texts.push_back("id=" + std::to_string(value));
            continue;
        }
        const std::string text(reinterpret_cast<const char*>(item.data), static_cast<size_t>(item.size));
        texts.push_back(text.substr(0, text.find('\0')));
    }
    return texts;
}

// The hooks that speak to the user server send it their commands with the values given: the live mode's
// request of a map image and its check of a viewer macro's name, the setup mode's administration request, and a
// viewer macro's changed property that the macro engine posts.
TEST_F(AppCompositionSession_peer, TheHooksToTheUserServerSendItTheirCommandsWithTheValuesGiven)
{
    using vexor::test::NvRecordingServer;
    vexor::test::TempDir keyFolder;
    const vexor::test::ScopedTestKeyFile keys(keyFolder);
    const vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
    NvRecordingServer::Options options;
    options.accounts = {{"op", "", "", "uid-1", false}};
    NvRecordingServer userServer(options);
    make();
    ctrl->init("");
    vms_common::network::AuthorizationRequest request;
    request.userId = "uid-1";
    request.username = "op";
    ASSERT_TRUE(ctrl->userServer().authorize("127.0.0.1", userServer.commandPort(), request));
    ASSERT_TRUE(userServer.waitForPacket(0x400200DB, std::chrono::seconds(20)).has_value());

    LiveModeRequests& requests = ctrl->viewer()->mainRequests;
    TCtrlMainAdmin& admin = *ctrl->admin();
    struct Sent {
        const char* name;
        std::function<void()> raise;
        uint32_t command;
        std::vector<std::string> fields;
    };
    const std::vector<Sent> table = {
        {"a map image the live mode asks for",
         [&] {
             if (requests.sendUserServerText1) {
                 requests.sendUserServerText1("floor.png");
             }
         },
         0x40110111,
         {"floor.png"}},
        {"a viewer macro's name the live mode checks",
         [&] {
             if (requests.sendUserServerText3) {
                 requests.sendUserServerText3("Gate opens");
             }
         },
         0x4011015B,
         {"Gate opens"}},
        {"the setup mode's administration request",
         [&] {
             if (admin.notifyUserServer) {
                 admin.notifyUserServer();
             }
         },
         0x4011012F,
         {}},
        {"a viewer macro's changed property",
         [&] {
             auto property = std::make_shared<client_macros::ViewerMacroProperty>();
             property->macroId = 7;
             property->name = "State";
             property->value = "open";
             ctrl->objectEvents.handle(client_macros::kViewerMacroPropertyMessage, property);
         },
         0x40110175,
         {"id=7", "State", "open"}},
    };
    for (const Sent& sent : table) {
        SCOPED_TRACE(sent.name);
        sent.raise();
        const auto received = userServer.waitForPacket(sent.command, std::chrono::seconds(20));
        ASSERT_TRUE(received.has_value()) << "the user server received nothing";
        EXPECT_EQ(compositionFieldTexts(received->packet()), sent.fields);
    }
}

// The map panels the map panel controller of the layouts records.
class CompositionMapPanels : public MapPanelCtrl {
public:
    void setMapPanelShown(TfoViewerPanel*, bool) override {}
    void panelDeselected(TfoViewerPanel*) override {}
    void clearViews() override {}
    void reloadMapItems() override {}
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList*) override {}
    bool setMapImage(TfoViewerPanel* panel, const std::string& name, const QByteArray& data) override
    {
        images.push_back(name + " on " + std::to_string(panel->getPanelType()) + ": " + data.toStdString());
        return true;
    }
    std::vector<std::string> images;
};

// A map image the user server sends reaches the map panels of the layouts, on the UI thread.
TEST_F(AppCompositionSession, AMapImageOfTheUserServerReachesTheMapPanelsOfTheLayouts)
{
    make();
    ctrl->init("");
    TCtrlLayout& layouts = *ctrl->viewer()->ctrlLayout;
    auto maps = std::make_unique<CompositionMapPanels>();
    CompositionMapPanels* recorded = maps.get();
    layouts.hooks().mapPanelCtrl = std::move(maps);
    layouts.layoutsStore().setText("[Plan]\r\nid=P-1\r\nVersion=2\r\nPanelCount=2\r\n"
                                   "Panel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=90\r\nPanel.1.Height=90\r\n"
                                   "Panel.1.Type=11\r\nPanel.1.Id=1\r\nPanel.1.Name=floor\r\n"
                                   "Panel.2.Left=100\r\nPanel.2.Top=0\r\nPanel.2.Width=90\r\nPanel.2.Height=90\r\n"
                                   "Panel.2.Type=1\r\nPanel.2.Id=2\r\nPanel.2.Name=camera\r\n\r\n");
    TLayout* plan = layouts.hooks().layouts.findByName("Plan");
    ASSERT_NE(plan, nullptr);
    plan->loadPanelsFromIni(true);
    recorded->images.clear();
    vms_common::kova_core_client::TCtrlUserServerConnection& link = ctrl->userServer();
    ASSERT_TRUE(link.onMapImage);
    const std::string picture = "jpeg";
    // From the link's thread, as the user server's answer arrives.
    std::thread([&] {
        link.onMapImage("floor.jpg", reinterpret_cast<const uint8_t*>(picture.data()),
                        static_cast<int32_t>(picture.size()));
    }).join();
    EXPECT_TRUE(recorded->images.empty()) << "handled on the link's thread";
    drainPosts();
    EXPECT_EQ(recorded->images, std::vector<std::string>{"floor.jpg on 11: jpeg"});
    layouts.layoutsStore().setText("");
}

// Another client's layout status, which a recording server sends from its session's thread, reaches the
// monitors of that client this client shows: each takes the layout the status names.
TEST_F(AppCompositionSession, AServersLayoutStatusReachesTheMonitorsOfTheOtherClients)
{
    live_test::LiveTestMonitor wall{"Wall", ILayoutMonitorView::kRemoteClient, "10.0.0.1"};
    make();
    monitors->list.push_back(&wall);
    ctrl->init("");
    ASSERT_NE(servers, nullptr);
    auto* shown = new TLayout;
    shown->id = "L-7";
    shown->sectionName = "Layout L-7";
    ctrl->viewer()->ctrlLayout->hooks().layouts.Add(shown);
    ASSERT_TRUE(servers->onServerText);
    const std::string status = "<?xml version=\"1.0\"?>\n<layoutstatus><kovas><kova><addresses>10.0.0.1</addresses>"
                               "<kovaid>99</kovaid><monitors><monitor><name>Wall</name><layout><layoutid>L-7"
                               "</layoutid></layout></monitor></monitors></kova></kovas></layoutstatus>";
    std::thread([&] { servers->onServerText(status); }).join();
    drainPosts();
    EXPECT_EQ(wall.layout(), shown);
    wall.setLayout(nullptr);
}

// The edge recordings' pictures come through the program's own preview requester: the one the cameras' current
// pictures reach.
TEST_F(AppCompositionSession, TheEdgeRecordingsTakeTheirPicturesFromTheProgramsPreviewRequester)
{
    make();
    log.clear();
    ctrl->init("");
    EXPECT_TRUE(log.has("PreviewImages.setImageCallback")) << ::testing::PrintToString(log.calls);
}

// The monitor bar's alarm and the servers page's question ask the operator with their own texts: the alarm a
// system event's question, the page whether to save the changed settings, whose answer the settings bar
// carries out.
TEST_F(AppCompositionSession, TheBarsAlarmAndTheServersPagesQuestionAskTheOperator)
{
    makeWithSetupPages();
    ctrl->init("");
    ctrl->mainTimer().timer().stop();
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup)) << "the pages made";
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));
    ASSERT_NE(primaryMonitorBar, nullptr);
    ASSERT_NE(servers, nullptr);
    // Each question, once it is the modal window, is read and answered No.
    std::vector<std::string> asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        auto* dialog = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
        QMessageBox* box = dialog ? dialog->messageBox() : nullptr;
        if (box != nullptr && box->button(QMessageBox::No) != nullptr) {
            asked.push_back(box->text().toStdString());
            box->button(QMessageBox::No)->click();
        }
    });
    answer.start(5);

    vms_common::kova_core_client::SignalViewer event("VexorNotClosedGracefully");
    event.setValue("2027-01-04 01:02:03");
    ASSERT_TRUE(primaryMonitorBar->onAlarmClicked);
    primaryMonitorBar->onAlarmClicked(&event);
    ASSERT_EQ(asked.size(), 1u) << "the alarm asked nothing";
    EXPECT_NE(asked[0].find("Vexor was not closed gracefully"), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("2027-01-04 01:02:03"), std::string::npos) << asked[0];

    ctrl->settingsBar().setModified(true);
    ASSERT_TRUE(servers->askSaveChanges);
    QString text = "Save the changed servers?";
    int buttons = QMessageBox::Yes | QMessageBox::No;
    EXPECT_EQ(servers->askSaveChanges(text, buttons), static_cast<int>(QMessageBox::No));
    answer.stop();
    ASSERT_EQ(asked.size(), 2u) << "the servers page asked nothing";
    EXPECT_EQ(asked[1], "Save the changed servers?");
    EXPECT_FALSE(ctrl->settingsBar().isModified()) << "the settings bar did not revert on No";
}

// The user server's refusal of the logged-in user ends the session and shows the login window with the reason;
// its acceptance changes nothing.
TEST_F(AppCompositionSession, TheUserServersRefusalOfTheUserShowsTheLoginWindow)
{
    make();
    ctrl->init("");
    ctrl->mainTimer().timer().stop();
    LoginWindow& window = ctrl->ctrlLogin().window();
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success ? "accepted" : "refused");
        window.hide();
        CurrentLogin::instance().update([](CurrentLogin::Record& r) {
            r.host = "users.example";
            r.userName = "ann";
            r.userId = "ann-uid";
        });
        vms_common::network::AuthorizationResponse answer;
        answer.success = success;
        answer.error = "The account is locked";
        answer.userId = "ann-uid";
        ctrl->userServer().onAuthorization(answer);
        drainPosts();
        EXPECT_EQ(window.isVisible(), !success);
        EXPECT_EQ(CurrentLogin::instance().get().userName.empty(), !success);
    }
    window.hide();
}

// The user server's end of a monitor tag migration, from the link's thread, reaches the monitor migration on
// the UI thread with the tags and the server.
TEST_F(AppCompositionSession, TheLinksEndOfATagMigrationReachesTheMonitorMigration)
{
    make();
    ctrl->init("");
    const auto& finish = ctrl->userServer().migrateTagsHandler();
    ASSERT_TRUE(finish);
    std::thread([&finish] { finish("tag-Desk;tag-Wall", 7300); }).join();
    EXPECT_FALSE(sink_->contains("[Migrate Monitors] - finishing tag migration")) << "run on the link's thread";
    drainPosts();
    EXPECT_TRUE(sink_->contains("info", "[Migrate Monitors] - finishing tag migration for tags: tag-Desk;tag-Wall"));
}

// A setup tab the settings bar has prepared is refreshed by the setup mode (without a logged-in server its page
// is cleared); the viewer macros' tab is the live mode's, the setup mode's open page is left as it is.
TEST_F(AppCompositionSession, APreparedSetupTabIsRefreshedByTheModeThatOwnsIt)
{
    makeWithSetupPages();
    ctrl->init("");
    applyUser("ann", kCompositionAdminRights);
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup)) << "the pages made";
    ASSERT_TRUE(selectSetupTab("Profiles"));
    struct Prepared {
        const char* tab;
        std::vector<std::string> calls;
    };
    const std::vector<Prepared> table = {
        {"Profiles",
         {"profiles.setServer(null)", "profiles.setProfileList(empty)", "profiles.setDeviceList(null)",
          "profiles.setDeviceSettings(null)"}},
        {"Viewer Macros", {}},
    };
    for (const Prepared& prepared : table) {
        SCOPED_TRACE(prepared.tab);
        journal.clear();
        ctrl->settingsBar().onTabPrepared(prepared.tab);
        EXPECT_EQ(journal.calls, prepared.calls);
    }
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));
}

// A recording server's change of its process settings, as the dispatcher hands it on, reaches the open profiles
// page.
TEST_F(AppCompositionSession, TheProcessSettingsChangeReachesTheOpenProfilesPage)
{
    makeWithSetupPages();
    ctrl->init("");
    applyUser("ann", kCompositionAdminRights);
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeSetup)) << "the pages made";
    ASSERT_TRUE(selectSetupTab("Profiles"));
    journal.clear();
    EXPECT_TRUE(ctrl->dispatcher().handleEvent(47, 0, 0));
    EXPECT_EQ(journal.calls, std::vector<std::string>{"profiles.updateMasks"});
    ASSERT_TRUE(ctrl->userSteps().changeMode(MonitorBarView::ModeLive));
}

// The bar's close button and a closed monitor window close the program: the operator is logged out, the audit
// line names who closed it and the event loop ends.
TEST_F(AppCompositionSession, TheBarsCloseAndAClosedMonitorWindowEndTheProgram)
{
    make();
    ctrl->init("");
    // The first tick's login window would come between.
    ctrl->mainTimer().timer().stop();
    ASSERT_NE(primaryMonitorBar, nullptr);
    ASSERT_NE(ctrl->monitorsCtrl(), nullptr);
    struct Closing {
        const char* name;
        std::function<void()> close;
    };
    const std::vector<Closing> closings = {
        {"the bar's close", [] { primaryMonitorBar->onCloseApplication(); }},
        {"a monitor window closed", [this] { ctrl->monitorsCtrl()->relay().onMonitorWindowClosed(); }},
    };
    for (const Closing& closing : closings) {
        SCOPED_TRACE(closing.name);
        CurrentLogin::instance().update([](CurrentLogin::Record& r) { r.userName = "ann"; });
        sink_->clear();
        QTimer::singleShot(0, &app_, closing.close);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        EXPECT_EQ(QCoreApplication::exec(), 0) << "the program did not end";
        guard.stop();
        EXPECT_TRUE(sink_->contains("user", "CloseProgram;Operator;OperatorName=ann;"));
        EXPECT_TRUE(CurrentLogin::instance().get().userName.empty()) << "the operator stays logged in";
    }
}

// A user without servers leaves the setup mode's settings bar without the server of the one before (whose
// session is gone).
TEST_F(AppCompositionSession, AUserWithoutServersLeavesTheSettingsBarWithoutAServer)
{
    make();
    ctrl->init("");
    ASSERT_EQ(ctrl->serverList().Count(), 0);
    vms_common::kova_core_client::TKovaServer before;
    ctrl->settingsBar().setServer(&before);
    applyUser("ann", kCompositionAdminRights);
    EXPECT_EQ(ctrl->settingsBar().selectedServer(), nullptr);
}

// The viewer macros page waits for the user's list once the user is applied, unless the list came first.
TEST_F(AppCompositionSession, TheViewerMacrosPageAwaitsTheUsersListUnlessItCame)
{
    makeWithSetupPages();
    ctrl->init("");
    ASSERT_NE(macroList, nullptr);
    CompositionMacroListPage page;
    macroList->setTargets(&page, nullptr);
    applyUser("ann", kCompositionAdminRights);
    EXPECT_EQ(page.awaited, 1);

    ctrl->userSteps().loginFinished(LoggedOut);
    page.awaited = 0;
    macroList->macrosReceived("[Gate]\r\nid=1\r\n");
    drainPosts();
    applyUser("bob", kCompositionAdminRights);
    EXPECT_EQ(page.awaited, 0) << "the list came before the user was applied";
    macroList->setTargets(nullptr, nullptr);
}

// A map item's blink a macro writes reaches the blinking of the map items once a user is applied.
TEST_F(AppCompositionSession, AMapItemsBlinkReachesTheBlinkingOnceAUserIsApplied)
{
    make();
    ctrl->init("");
    // No tick of the blinks meanwhile: the blink is seen as recorded.
    ctrl->mainTimer().timer().stop();
    ClientEnvironment::instance().setupMode = false;
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    // The registry's models, as the program's registry offers them from its start (fakes of other cases of
    // this process replace the look-up and leave none); left so, as in the program.
    setConfigModelLookup([&registry](int kind) {
        ConfigModels models;
        if (QBaseConfigCtrl* found = registry.controller(kind)) {
            models.records = found->configModel();
            models.statuses = found->statusModel();
        }
        return models;
    });
    auto lamp = std::make_shared<vms_common::config::MapItemConfig>();
    lamp->uid.value = "lamp";
    lamp->subType.value = 1;
    lamp->idleColor.value = "#00ff00";
    applyUser("ann", "[Live]\r\nid=\r\n");
    QBaseConfigCtrl* items = registry.controller(BlinkItemExecuteCtrl::kMapItemConfigType);
    ASSERT_NE(items, nullptr);
    items->setConfigs({lamp});
    items->setData(QStringLiteral("lamp"), "BlinkDuration", -1, false, false);
    ASSERT_EQ(ctrl->blinkItems().items().size(), 1u);
    EXPECT_EQ(ctrl->blinkItems().items()[0]->uid, QStringLiteral("lamp"));
    registry.clear(BlinkItemExecuteCtrl::kMapItemConfigType);
}

// The rights of each user reach the media service, the engine and the export; a user without them takes them
// back from the one before.
TEST_F(AppCompositionSession, TheUsersRightsReachTheMediaServiceTheEngineAndTheExport)
{
    make();
    ctrl->init("");
    ASSERT_NE(ctrl->viewer(), nullptr);
    const std::shared_ptr<vms_common::kova_core_client::ClientEngine> engine = ctrl->viewer()->clientEngine;
    ASSERT_NE(engine, nullptr);
    ASSERT_FALSE(ctrl->mediaService()->liftPrivacyMask());
    ASSERT_FALSE(engine->audioEnabled());

    log.clear();
    applyUser("ann", "[Live]\r\nid=\r\n[AudioControl]\r\nid=\r\n[LiftPrivacyMask]\r\nid=\r\n");
    EXPECT_TRUE(ctrl->mediaService()->liftPrivacyMask());
    EXPECT_TRUE(engine->audioEnabled());
    EXPECT_EQ(engine->operatorName(), "ann");
    EXPECT_TRUE(log.has("Export.setOperatorName ann"));
    // The wait cursor of the application goes with it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    log.clear();
    applyUser("bob", "[Live]\r\nid=\r\n");
    EXPECT_FALSE(ctrl->mediaService()->liftPrivacyMask());
    EXPECT_FALSE(engine->audioEnabled());
    EXPECT_EQ(engine->operatorName(), "bob");
    EXPECT_TRUE(log.has("Export.setOperatorName bob"));
}

// The user's texts reach the parts that show them: the layouts, the device groups, the multi-layouts with the
// user's own settings and the video wall's settings; the live mode hears of the user and of the servers.
TEST_F(AppCompositionSession, TheUsersTextsReachTheLiveModeTheMultiLayoutsAndTheVideoWall)
{
    make();
    // Held before init, as the link may hold it: none of the link's listeners hands it on, the user's
    // application does.
    ctrl->userServer().setUserText(UserTextSlot::Layouts, live_test::liveFiveLayouts());
    ctrl->userServer().setUserText(UserTextSlot::DeviceSequence,
                                   "[1]\r\nname=Doors\r\ninterval=5\r\ncount=1\r\ndevice.0.deviceid=1\r\n"
                                   "device.0.serverid=9\r\n\r\n");
    ctrl->init("");
    ASSERT_EQ(ctrl->viewer()->ctrlLayout->hooks().layouts.findByName("L3"), nullptr);
    ctrl->userServer().setUserText(UserTextSlot::MultiLayouts, "multi-layouts of ann");
    ctrl->userServer().setUserText(UserTextSlot::EncryptedSetting, "settings of ann");
    ctrl->userServer().setUserText(UserTextSlot::VideoWall, "wall of ann");
    log.clear();
    applyUser("ann", "[Live]\r\nid=\r\n");
    TCtrlMainViewer& live = *ctrl->viewer();
    EXPECT_NE(live.ctrlLayout->hooks().layouts.findByName("L3"), nullptr) << "the user's layouts";
    ASSERT_EQ(live.ctrlLayout->hooks().sequences.deviceSequences().size(), 1u) << "the user's device groups";
    EXPECT_EQ(live.ctrlLayout->hooks().sequences.deviceSequences()[0].name, "Doors");
    EXPECT_TRUE(log.has("MultiLayout.loadFromText multi-layouts of ann"));
    EXPECT_TRUE(log.has("MultiLayout.setUser settings of ann"));
    EXPECT_TRUE(log.has("VideoWall.loadSettingsText wall of ann"));
    EXPECT_EQ(live.serverList, &ctrl->serverList());
    // The live mode's own steps for a new user: the search tabs shown again.
    EXPECT_TRUE(log.has("Search.refreshTabs"));
}

// The media service takes the client's options at init: the hardware decoder, the flag that lets it decode a
// stream of another profile, the log level and the forced RTSP client.
TEST_F(AppCompositionSession, TheMediaServiceTakesTheDecoderTheLogLevelAndTheRtspClientOfTheOptions)
{
    const std::vector<std::string> decoders = vms_common::graphics::hardwareDecoderNames();
    ASSERT_FALSE(decoders.empty()) << "FFmpeg was built without any hardware device type";
    auto& options = ClientEnvironment::instance().options;
    options.setString(ClientOption::VideoDecoderType, decoders.back());
    options.setInt(ClientOption::MediaServiceLogLevel, 3);
    options.setBool(ClientOption::HardwareDecoderAllowProfileMismatch, true);
    options.setBool(ClientOption::ForceRtspClientType, true);
    options.setInt(ClientOption::RtspClientType, 1);
    make();
    ctrl->init("");
    const vms_common::kova_core_client::ClientMediaService& media = *ctrl->mediaService();
    EXPECT_EQ(media.videoDecoder(), decoders.back());
    EXPECT_EQ(media.decoderFlags(), 1);
    EXPECT_EQ(media.logLevel(), 3);
    EXPECT_TRUE(media.rtspClientForced());
    EXPECT_EQ(media.forcedRtspClientType(), 1);
    options.setString(ClientOption::VideoDecoderType, "");
    options.setInt(ClientOption::MediaServiceLogLevel, 0);
    options.setBool(ClientOption::HardwareDecoderAllowProfileMismatch, false);
    options.setBool(ClientOption::ForceRtspClientType, false);
    options.setInt(ClientOption::RtspClientType, 0);
}

// The player takes the decoder of its command line, not the option's.
TEST_F(AppCompositionSession, ThePlayerTakesTheDecoderOfItsCommandLine)
{
    const std::vector<std::string> decoders = vms_common::graphics::hardwareDecoderNames();
    ASSERT_FALSE(decoders.empty()) << "FFmpeg was built without any hardware device type";
    ClientEnvironment::instance().setClientMode(0);
    make();
    ctrl->init(decoders.front());
    EXPECT_EQ(ctrl->mediaService()->videoDecoder(), decoders.front());
    // The player's keys are not an operator's.
    EXPECT_TRUE(ctrl->dispatcher().playerMode);
    ctrl.reset();
    ClientEnvironment::instance().setClientMode(1);
}

// The player's user: the layouts of its export are the layouts' records at once (the player gets no layouts
// text later), and the servers hear which layout it shows.
TEST_F(AppCompositionSession, ThePlayersUserHasTheLayoutsRecordsAndReportsItsLayout)
{
    ClientEnvironment::instance().setClientMode(0);
    make();
    ctrl->init("");
    ctrl->userServer().setUserText(UserTextSlot::Layouts, live_test::liveFiveLayouts());
    QBaseConfigCtrl* records = ConfigCtrlRegistry::instance().controller(1);
    ASSERT_NE(records, nullptr);
    records->clear();
    LiveLayoutReport& report = ctrl->viewer()->layoutReport();
    report.layoutChangedAt = kova::TDateTime();
    ctrl->userSteps().applyPlayerUser();
    std::vector<std::string> names;
    for (const QModelIndex& cell : records->columnIndexes("Name")) {
        names.push_back(cell.data().toString().toStdString());
    }
    for (const char* name : {"L1", "L5"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " of the export's layouts";
    }
    EXPECT_NE(report.layoutChangedAt.value(), 0.0) << "no report of the shown layout";
    ctrl.reset();
    records->clear();
    ClientEnvironment::instance().setClientMode(1);
}

// Every way out of a session ends it: the operator is gone, the session's parts are told and the login window
// is shown for the next one.
TEST_F(AppCompositionSession, EveryLogoutOfTheProgramEndsTheSessionAndShowsTheLoginWindow)
{
    struct Logout {
        const char* name;
        std::function<void(TCtrlMain&)> request;
    };
    const std::vector<Logout> logouts = {
        // Ctrl+L in a monitor window.
        {"the dispatcher's logout request", [](TCtrlMain& main) { main.dispatcher().onLogoutRequest(); }},
        {"the bar's Logout", [](TCtrlMain&) { primaryMonitorBar->onLogout(); }},
        {"the command API's logout", [this](TCtrlMain&) { api->onLogoutCommand(); }},
        {"the inactivity's expiry", [](TCtrlMain& main) { main.autoLogoutBox().expiryCallback(); }},
    };
    make();
    ctrl->init("");
    LoginWindow& window = ctrl->ctrlLogin().window();
    for (const Logout& logout : logouts) {
        SCOPED_TRACE(logout.name);
        window.hide();
        currentOperator = "ann";
        CurrentLogin::instance().update([](CurrentLogin::Record& r) { r.userName = "ann"; });
        log.clear();
        logout.request(*ctrl);
        EXPECT_TRUE(currentOperator.empty());
        EXPECT_TRUE(CurrentLogin::instance().get().userName.empty());
        EXPECT_TRUE(log.has("ClientApi.forgetUser"));
        EXPECT_TRUE(window.isVisible());
    }
    window.hide();
}

// A recording server's text for a viewer macro, from its session's thread, reaches the button of that macro on
// the UI thread.
TEST_F(AppCompositionSession, AServersTextForAViewerMacroReachesItsButton)
{
    make();
    ctrl->init("");
    ASSERT_NE(servers, nullptr);
    auto& macros = static_cast<live_test::LiveFakeMacros&>(*ctrl->viewer()->viewerMacrosConfigCtrl);
    macros.namesById = {{901, "Buttons.b1"}};
    // A layout of one button panel, which shows the text of its macro "Buttons.b1".
    TCtrlLayout& layouts = *ctrl->viewer()->ctrlLayout;
    layouts.layoutsStore().setText("[Buttons]\r\nid=B-1\r\nVersion=2\r\nPanelCount=1\r\nPanel.1.Left=100\r\n"
                                   "Panel.1.Top=0\r\nPanel.1.Width=90\r\nPanel.1.Height=90\r\nPanel.1.Type=20\r\n"
                                   "Panel.1.Id=1\r\nPanel.1.Name=b1\r\nPanel.1.UserButtonType=2\r\n\r\n");
    TLayout* buttons = layouts.hooks().layouts.findByName("Buttons");
    ASSERT_NE(buttons, nullptr);
    buttons->loadPanelsFromIni(true);
    auto* button = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(0));
    ASSERT_NE(button, nullptr);
    log.clear();
    std::thread([this] { servers->onEventText(7300, 901, "Gate opened at 12:00:05"); }).join();
    drainPosts();
    EXPECT_TRUE(log.has("Macros.macroNameOfId 901"));
    EXPECT_EQ(button->subCaption, QStringLiteral("Gate opened at 12:00:05"));
}

// The user server's address the client settings hold is the link's host from the start, before any login.
TEST_F(AppCompositionSession, TheLinkStartsAtTheUserServerOfTheClientSettings)
{
    make();
    ctrl->clientSettings().setUserServerAddress("users.example");
    ctrl->init("");
    EXPECT_EQ(ctrl->userServer().connection().getHost(), "users.example");
    // The program's windows carry its icon.
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

// A client of the video wall answers the other clients' searches from the end of init on.
TEST_F(AppCompositionSession, AVideoWallClientAnswersTheSearchesOnceInitIsDone)
{
    ClientEnvironment::instance().options.setBool(ClientOption::EnableVideoWall, true);
    make();
    ctrl->init("");
    ASSERT_NE(ctrl->discovery().responseThread(), nullptr);
    EXPECT_TRUE(ctrl->discovery().responseThread()->isActive());
}

// The refresh event reports the shown layout to the servers again.
TEST_F(AppCompositionSession, TheRefreshEventReportsTheCurrentLayoutAgain)
{
    make();
    ctrl->init("");
    LiveLayoutReport& report = ctrl->viewer()->layoutReport();
    report.layoutChangedAt = kova::TDateTime();
    report.layoutReportForced = true;
    EXPECT_TRUE(ctrl->dispatcher().handleEvent(53, 0, 0));
    EXPECT_NE(report.layoutChangedAt.value(), 0.0) << "no report pending";
    EXPECT_FALSE(report.layoutReportForced);
}

}  // namespace
