// The main controller's init: its parts made and wired, the first window's tick started. (The callbacks
// between the parts are MainBindings', the user's steps MainUserSteps', the ticks MainTimer's.)
#include "client/app/ctrl_main.h"

#include "client/admin/servers/server_picker.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_mode_switch.h"
#include "client/app/live_server_events.h"
#include "client/app/main_bindings.h"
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
#include "client/app/setup/setup_macro_pages.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_monitors_page.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/app/setup/setup_servers_page.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/app/win_event_filter.h"
#include "client/config/controllers/config_client.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/export/clips/clip_config_connections.h"
#include "client/login/controller/ctrl_login.h"
#include "client/login/dialogs/auto_logout_message_box.h"
#include "client/login/domain/domain_login.h"
#include "client/login/languages/ui_languages.h"
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/bar/player_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/maps/blink/blink_item_execute_ctrl.h"
#include "client/monitors/kova_monitor.h"
#include "client/setup/camera/camera_still_pictures.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/controllers/vexor_client_api.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/widgets/controls/custom_timer.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/strings/delimited_fields.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/storage_export_client.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/client/nv_message_client.h"
#include "common/platform/platform_system.h"
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/server_link/discovery/discovery_response_thread.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/rights/user_profile.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/server_connection_status.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/server_link/userserver/counter_status.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"
#include "common/system/threads/task_thread.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QWidget>

#include <sys/resource.h>

#include <fstream>
#include <sstream>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::UserProfile;
using vms_common::kova_core_client::UserTextSlot;

namespace {

vms_common::logger::ILogger& sessionLog()
{
    return vms_common::logger::Logger::instance();
}

// Mode 0 of the client environment is the player. init() reads this once and lets the one answer
// choose the request service, the video decoder, the dispatcher's playerMode and whether the
// client API is wired, so the mode has to be set before init() runs.
bool sessionPlayerMode()
{
    return ClientEnvironment::instance().clientMode == 0;
}

}  // namespace

// ---- init

void TCtrlMain::init(const std::string& videoDecoderType)
{
    using namespace vms_common::kova_core_client;
    auto& options = ClientEnvironment::instance().options;
    const bool player = sessionPlayerMode();
    // Missing parts do not stop the start: their names are joined, so that {"a", "b"} is logged as
    // "a, b", and the steps below test the pointers of the optional parts before using them. A new
    // step that uses such a part needs the same test.
    if (!missingParts_.empty()) {
        std::string names;
        for (const std::string& name : missingParts_) {
            names += (names.empty() ? "" : ", ") + name;
        }
        sessionLog().infof("Main controller: not available, their steps are skipped: %s", names.c_str());
    }

    // 1, 2
    QGuiApplication::restoreOverrideCursor();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/images/icons/DAZIdeze.ico")));
    loadTranslation();

    // 3 to 7
    // The engine's threads decode and scale: one a core the process may run on, not one a core of the
    // machine (a client held to 4 cores by taskset or a cpuset would otherwise queue 15 decoders on them).
    const int processors = vexor::platform::usableProcessorCount();
    engine_ = std::make_shared<ClientEngine>(static_cast<uint64_t>(processors));
    engine_->setEnvironment(&ClientEnvironment::instance());
    // The player serves requests from its own store, the client from the server list. The choice
    // is made before the media service, the export client and the viewer are built, because all
    // three are constructed with this object; it must stay in place as long as they may call it.
    if (player) {
        requestService_ = std::make_unique<LocalRequestService>(&player_->store());
    } else {
        requestService_ = std::make_unique<RemoteServersRequestService>(serverList());
    }
    mediaService_ = std::make_shared<ClientMediaService>(*engine_, 0, *requestService_);
    mediaService_->setLogLevel(options.getInt(ClientOption::MediaServiceLogLevel));
    // The forced type is passed on only when the force option is set. Setting the RTSP client type
    // option alone therefore has no effect here.
    if (options.getBool(ClientOption::ForceRtspClientType)) {
        mediaService_->setForcedRtspClientType(options.getInt(ClientOption::RtspClientType));
    }
    // In the client the option decides and the videoDecoderType argument is ignored. In the player
    // the argument decides, and an empty one leaves the media service with the decoder it was
    // built with.
    if (!player) {
        mediaService_->setVideoDecoder(options.getString(ClientOption::VideoDecoderType));
    } else if (!videoDecoderType.empty()) {
        mediaService_->setVideoDecoder(videoDecoderType);
    }
    if (options.getBool(ClientOption::HardwareDecoderAllowProfileMismatch)) {
        // The flag that lets hardware decoding go on when the stream's profile does not match.
        mediaService_->addDecoderFlags(1);
    }
    exportClient_ = std::make_unique<StorageExportClient>(requestService_.get(), mediaService_);

    // 8
    player_->store().setMediaService(mediaService_->playerMediaSource());
    // 9, 10
    if (monitorsCtrl_) {
        monitorsCtrl_->setMediaService(mediaService_);
        bindings_->bindMonitors();
        // The windows start hidden, as nobody is logged in yet. loginFinished() shows them on
        // LoggedIn and hides them again on LoggedOut.
        monitorsCtrl_->windows().showMonitorWindows(false);
        monitorsCtrl_->init(imageRequester_);
        // Read before the steps that copy this pointer: the dispatcher, the setup mode's system
        // events and the auto-logout box each take its value as it is at that moment. Setting it
        // later would leave them with the old value.
        primaryMonitorBar = monitorsCtrl_->windows().primaryMonitorBar();
    }
    bindings_->bindMonitorBar();
    // The thumbnails read their rows' cells with the views' column lookup and go to the registry's store.
    imageRequester_->setColumnReader(
        [](const QModelIndex& row, const QString& header) { return columnData(row, header); });
    imageRequester_->setThumbnailStore(ConfigCtrlRegistry::instance().thumbnailStore());

    // 11, 12
    userServer_->clientId = clientSettings_.clientId();
    // The identity, the host and the bindings are in place before the link's init(), so that
    // nothing begun there can find them unset.
    userServer_->clientName = kClientKind;
    userServer_->connection().setHost(clientSettings_.userServerAddress(), "");
    bindings_->bindUserServer();
    userServer_->init(macroApiClient_.get());
    clientSettings_.load();

    // 13
    if (ctrlServers_) {
        bindings_->bindServers();
        ctrlServers_->sessions().setClientIdentity(clientSettings_.clientId(), clientSettings_.name());
        ctrlServers_->init();
    }

    // 14, 15
    createViewer();
    // Must follow createViewer(): the setup mode takes its layout, multi-layout and live-control
    // sources from viewer_, and skips all three without an error when there is no viewer yet.
    createAdmin();
    if (BasicLayoutPanelView* panel = primaryMonitorPanel()) {
        // The frames are handed over before menuSetup_->init() below. Without a primary monitor
        // panel the menu is still initialised, but with no frames given to it.
        menuSetup_->setLayoutPanel(panel);
        menuSetup_->setTabFrame(panel->tabs());
        menuSetup_->setServerPickerFrame(panel->serverPicker());
        menuSetup_->setSettingsBarFrame(panel->setupButtons());
        // The frame holds the servers controller's picker: the server-bound tabs choose their server there.
        if (ctrlServers_) {
            placeSetupServerPicker(*ctrlServers_, panel->serverPicker());
        }
    }
    menuSetup_->init();

    // 16, 17: the monitor migration's check runs when the viewer macros' configuration has arrived, its
    // finishing step comes over the link; the macro actions' controllers.
    if (viewer_ && viewer_->viewerMacrosConfigCtrl) {
        viewer_->viewerMacrosConfigCtrl->configurationReceived = [this] { monitorMigration_->check(); };
        // The viewer macros page saves over the user-server link and asks it whether a name is taken.
        if (auto* page = dynamic_cast<SetupViewerMacrosPage*>(viewer_->viewerMacrosConfigCtrl.get())) {
            page->setLink(userServer_.get());
        }
    }
    userServer_->setMigrateTagsHandler([this](const std::string& tags, uint64_t serverId) {
        // The handler gets the tags by reference, while the posted function runs later, after that
        // reference may have ended. The shared copy keeps the text alive until
        // finishTagMigration() has used it on the UI thread.
        auto copy = std::make_shared<std::string>(tags);
        postToUi([this, copy, serverId] { monitorMigration_->finishTagMigration(*copy, serverId); });
    });

    // 18, 19: the timer starts at the end, once everything its first tick (the login window) uses is set.
    discovery_->init();

    // 20
    statusHandler_->init(ctrlServers_.get(), settingsBar_.get(),
                         viewer_ && viewer_->ctrlExport ? viewer_->ctrlExport->connectionWatcher() : nullptr,
                         clipConnections_.get());

    // 21
    winEventsMessageHandler_->onExitRequest = [this](int32_t code) { exit_->requestExit(code); };
    winEventsMessageHandler_->canExit = [this] { return exit_->confirmDiscardSettings(); };
    winEventsMessageHandler_->isMonitorWindow = [this](const void* window) { return exit_->isMonitorWindow(window); };

    // 22
    MainEventDispatcher& dispatcher = *dispatcher_;
    dispatcher.onLogoutRequest = [this] { userSteps_->requestLogout(); };
    dispatcher.onRefresh = [this] {
        if (viewer_) {
            viewer_->layoutReport().reportCurrentLayout(false);
        }
    };
    // The same question guards three ways out: this one, the window filter's canExit above and
    // changeMode() when the setup mode is entered or left. A change in confirmDiscardSettings()
    // therefore reaches all of them.
    dispatcher.confirmDiscardSettings = [this] { return exit_->confirmDiscardSettings(); };
    dispatcher.discovery = discovery_->task();
    dispatcher.onDiscoveryRunEnded = [this] { discovery_->runEnded(); };
    dispatcher.mainCtrl = this;
    if (admin_) {
        dispatcher.setAdminCtrl(admin_.get());
    }
    if (viewer_) {
        dispatcher.setViewerCtrl(viewer_.get());
    }
    // The dispatcher gets raw pointers while this controller keeps the ownership, so a part
    // replaced after init() has to be set here again.
    dispatcher.userGroups = userGroups_.get();
    dispatcher.userServer = userServer_.get();
    if (ctrlServers_) {
        dispatcher.setServers(ctrlServers_.get());
    }
    if (monitorsCtrl_) {
        dispatcher.setMonitors(monitorsCtrl_.get());
    }
    dispatcher.monitorBar = primaryMonitorBar;
    dispatcher.setupMenu = menuSetup_.get();
    dispatcher.macroEngine = viewerMacroEngine_.get();
    dispatcher.connectionStatus = statusHandler_.get();
    dispatcher.playerMode = player;
    // A device's pictures changed on its server: the device objects' cached thumbnail goes with them.
    dispatcher.clearDeviceThumbnail = [](const std::string& uid) { CameraStillPictures::clearStoredThumbnail(uid); };
    // The object events reach the same controllers.
    dispatchedViewer_ = viewer_ ? makeDispatchedLiveMode(*viewer_) : nullptr;
    // The targets of objectEvents may be null, and the step of a null target is skipped. That is
    // why these are assigned without the tests that guard the dispatcher's setters above.
    objectEvents.servers = ctrlServers_.get();
    // A viewer macro's changed property (message 120), stored for the user on the user server.
    objectEvents.userServerRecord = [link = userServer_.get()](const std::shared_ptr<void>& record) {
        // The cast from void is unchecked: the test catches a null record, not one of another
        // type. Whatever is posted under code 120 must really be a ViewerMacroProperty, otherwise
        // its fields are read from foreign memory.
        if (const auto* property = static_cast<const client_macros::ViewerMacroProperty*>(record.get())) {
            link->setViewerMacroProperty(property->macroId, property->name, property->value);
        }
    };
    objectEvents.adminCtrl = admin_ ? &admin_->events() : nullptr;
    // A non-owning pointer, which is why the adapter lives in the member dispatchedViewer_ rather
    // than in a local variable: it has to outlast init() for every object event handled later.
    objectEvents.viewerCtrl = dispatchedViewer_.get();
    objectEvents.images = imageRequester_.get();
    // The cameras' current pictures (object 119) go to the edge recordings' requester that asked for them.
    objectEvents.previewImage = [requester =
                                     std::weak_ptr<edge_recording::IPreviewImageRequester>(previewImageRequester_)](
                                    uint64_t serverId, const vms_common::kova_core::TDatabaseImage& image) {
        // Pictures can arrive after their requester has gone. The hook holds it weakly, so it does
        // not prolong its life; lock() then either keeps it alive for this one call or yields
        // null, and the picture is dropped.
        if (const std::shared_ptr<edge_recording::IPreviewImageRequester> alive = requester.lock()) {
            alive->onImageReceived(serverId, image);
        }
    };
    objectEvents.clientId = clientSettings_.clientId();
    objectEvents.relogin = [this] { ctrlLogin_->restartLogin(); };
    // The microphone page's capture state: the primary bar's indicator.
    objectEvents.barText = [](bool active, const std::string& text) {
        // The pointer is read when the message arrives, not captured when the hook is set, so this
        // test sees the current bar and the text is dropped while there is none.
        if (primaryMonitorBar) {
            primaryMonitorBar->setMicrophoneStatus(active, text);
        }
    };

    // 23
    discovery_->startResponder();

    // 24
    bindings_->bindSettingsBar();

    // 25
    if (viewerMacroEngine_) {
        // The engine gets the viewer, the setup mode, the servers and the macro API before its
        // init(), hence its place after createViewer() and createAdmin(). Moved above them, it
        // would be handed null for both modes.
        viewerMacroEngine_->setViewerParts(viewer_.get(), admin_.get(), ctrlServers_.get(), macroApiClient_.get());
        viewerMacroEngine_->init(monitorsCtrl_.get(), userServer_.get());
    }

    // 26
    autoLogoutBox_->expiryCallback = [this] {
        // The settings are reverted before the logout because a logout from the setup mode passes
        // through changeMode(), which asks confirmDiscardSettings(), and after an expiry there may
        // be nobody to answer. requestLogout() asks that question first instead.
        settingsBar_->revert(false);
        ctrlLogin_->logoutAndShowLogin();
    };
    if (primaryMonitorBar) {
        autoLogoutBox_->centreWindow = primaryMonitorBar->window();
    }
    autoLogoutBox_->hide();

    // 27: the event clips' backend, and its results posted from the servers' threads (107 to 109).
    if (auto* clips = dynamic_cast<IConfigClient*>(clipConnections_.get())) {
        ConfigCtrlRegistry::instance().setClient(clips, 12);
    }
    // The same object is tested for two roles: above as a configuration backend for the registry,
    // here as the receiver of posted clip results. If this cast fails the hook stays empty, which
    // objectEvents allows. The captured pointer does not own the object; clipConnections_ does.
    if (auto* clips = dynamic_cast<ClipConfigServerConnections*>(clipConnections_.get())) {
        objectEvents.clipConfigResult = [clips](int code, const std::shared_ptr<void>& result) {
            clips->handlePostedResult(code, result);
        };
    }

    // 28
    if (!player && clientApi_) {
        clientApi_->onLoginCommand = [this](const vms_common::network::LoginCommand& command, uint32_t connection) {
            loginCommand_->execute(command, connection);
        };
        // When a connection closes, the engine drops the actions that came from it, as their
        // sender can no longer be answered. The source is the same kind of value that
        // executeConnectionAction() receives with each action below.
        clientApi_->onConnectionClosed = [this](const vms_common::kova_core_client::ApiActionSource& source) {
            if (viewerMacroEngine_) {
                viewerMacroEngine_->dropConnectionActions(source);
            }
        };
        if (viewerMacroEngine_) {
            // The way back for actions that came over a connection: the engine names the macro and
            // the API finds the sender from that name. clientApi_ is tested again because the
            // callback stays in the engine after this block has ended.
            viewerMacroEngine_->setPeerAnswer([this](const std::string& macroName, const std::string& text) {
                if (clientApi_) {
                    clientApi_->answerActionSource(macroName, text);
                }
            });
        }
        // These are the last two steps of requestLogout(). Its check for running clip exports and
        // its reset of the settings bar's server are not on this path.
        clientApi_->onLogoutCommand = [this] {
            ctrlLogin_->logout();
            ctrlLogin_->showLoginAgain();
        };
        // The function returns the engine's own result for an action. Without an engine it returns
        // true, so the API sees the action as accepted although nothing has run.
        clientApi_->setControllers(monitorsCtrl_.get(), viewer_ ? viewer_->ctrlLayout.get() : nullptr,
                                   [this](const vms_common::kova_core::TAction& action,
                                          const vms_common::kova_core_client::ApiActionSource& source) {
                                       return !viewerMacroEngine_ ||
                                              viewerMacroEngine_->executeConnectionAction(action, source);
                                   });
        // Comes last in the block, so that a command arriving as soon as the API starts finds its
        // callbacks and controllers set.
        clientApi_->init();
    }

    // The login controller opens its window on the monitor the program starts on.
    ctrlLogin_->setStartupMonitorIndex(
        [this] { return monitorsCtrl_ ? monitorsCtrl_->model().startupMonitorIndex() : -1; });

    // The first tick opens the login window as soon as the event loop runs, not one interval later.
    mainTimer_->timer().startAtOnce(MainTimer::kInterval);
}

// Builds the live mode, connects its requests to the other parts and then initialises it.
// parts_.live is moved into the viewer, so this can run only once. It needs the export client, the
// request service and the media service, which init() creates earlier.
void TCtrlMain::createViewer()
{
    viewer_ = std::make_unique<TCtrlMainViewer>(exportClient_.get(), *requestService_, std::move(parts_.live));
    TCtrlMainViewer& viewer = *viewer_;
    viewer.videoWallCtrl = videoWallCtrl_.get();
    viewer.ctrlMain = this;
    viewer.ctrlServers = ctrlServers_.get();
    viewer.monitorsCtrl = monitorsCtrl_.get();
    viewer.clientName = clientSettings_.name();
    // One value drives four switches: the setup flag, the settings bar, the menu and the checked
    // state. loginFinished() sets the same four to false on logout, so a fifth one added here
    // needs its reset there. The monitor bar's mode is not changed by this.
    viewer.mainRequests.layoutManagerToggled = [this](bool shown) {
        menuSetup_->setupFlag = shown;
        menuSetup_->setSettingsBarVisible(shown);
        menuSetup_->setMenuVisible(shown);
        if (viewer_) {
            viewer_->modeSwitch().setLayoutManagerChecked(shown);
        }
    };
    viewer.mainRequests.monitorRemoved = [this](const std::string& title, const std::string& name) {
        if (videoWallCtrl_) {
            videoWallCtrl_->deleteMonitorFromVideowall(title, name);
        }
    };
    // The request callbacks below capture this raw pointer by value instead of reading userServer_
    // at each call. The link must outlive the viewer, and replacing it later would leave them with
    // the old one.
    auto* link = userServer_.get();
    viewer.mainRequests.sendUserServerText1 = [link](const std::string& text) { link->requestMapImage(text); };
    viewer.mainRequests.sendUserServerText2 = [link](const std::string& text) { link->checkLayoutName(text); };
    viewer.mainRequests.sendUserServerText3 = [link](const std::string& text) { link->checkMacroName(text); };
    viewer.mainRequests.sendUserServerData = [link](const std::string& name, const void* data, int size) {
        // Null data or a size of 0 or less gives an empty stream, which is still stored under the
        // name. A call with ("plan", nullptr, 0) thus sends "plan" with an empty image rather than
        // nothing.
        TRyxMemoryStream image;
        if (data && size > 0) {
            image.write(data, size);
        }
        link->storeMapImage(name, image);
    };
    viewer.mainRequests.saveUserLayouts = [link](const std::string& text) { link->storeLayouts(text); };
    // A raised signal goes to the macro engine first and then to the live mode's server events,
    // each skipped when its part is absent. The pointer stays the caller's: nothing here deletes
    // it.
    viewer.mainRequests.raiseSignal = [this](vms_common::kova_core_client::SignalViewer* signal) {
        if (!signal) {
            return;
        }
        if (viewerMacroEngine_) {
            viewerMacroEngine_->queueSignal(*signal);
        }
        if (viewer_) {
            viewer_->serverEvents().signalReceived(*signal);
        }
    };
    // Runs an action without a connection source, unlike the API's executeConnectionAction() path,
    // so there is no sender to answer. A null action, or a missing engine, means nothing happens.
    viewer.mainRequests.executeAction = [this](vms_common::kova_core::TAction* action) {
        if (action && viewerMacroEngine_) {
            viewerMacroEngine_->executeApiAction(*action);
        }
    };
    viewer.mainRequests.executeMacro = [this](const std::string& macroName) {
        if (viewerMacroEngine_) {
            viewerMacroEngine_->executeMacro(macroName);
        }
    };
    viewer.clientApi = clientApi_.get();
    viewer.clientEngine = engine_;
    viewer.mediaService = mediaService_;
    viewer.imageRequester = imageRequester_;
    viewer.previewImageRequester = previewImageRequester_;
    // Used without a test, unlike most other parts: ctrlLayout must already exist once the viewer
    // is constructed, before its init() runs.
    viewer.ctrlLayout->setSharedService(counterStatus_);
    viewer.init();
}

// Builds the setup mode and gives it its sources and callbacks. parts_.setup is moved into it, so
// this too can run only once. The callbacks read viewer_ and settingsBar_ when they are called,
// not now.
void TCtrlMain::createAdmin()
{
    // The pages wait for the first entry into the setup mode: most who log in never enter it.
    admin_ = std::make_unique<TCtrlMainAdmin>(mediaService_, imageRequester_, std::move(parts_.setup),
                                              SetupPagesMade::OnFirstEntry);
    TCtrlMainAdmin& admin = *admin_;
    // The servers controller is also the servers page of the setup mode.
    if (ctrlServers_) {
        // The page is kept in a member because admin.servers below receives just a raw pointer to
        // it. Without a servers controller that pointer is null.
        setupServers_ = makeSetupServersPage(*ctrlServers_);
    }
    admin.servers = setupServers_.get();
    admin.setupMenu = menuSetup_.get();
    admin.userGroups = userGroups_.get();
    admin.systemEvents().monitorBar = primaryMonitorBar;
    if (viewer_) {
        admin.setLayoutSource(viewer_->ctrlLayout.get());
        // The cast gives null both when there is no multi-layout controller and when it does not
        // implement the interface, so the setup mode may be handed a null source here.
        admin.setMultiLayoutSource(dynamic_cast<IMultiLayoutCtrl*>(viewer_->multiLayoutCtrl.get()));
        admin.setLiveControls(viewer_->ctrlLiveControls.get());
    }
    admin.saveSettings = [this] { settingsBar_->save(); };
    // A camera edited while its export runs: the export controller asks whether to abort the export; true
    // while it goes on.
    admin.isDeviceExporting = [this](uint64_t serverId, int deviceId) {
        // Without a viewer or an export controller the answer is false: no export can be running,
        // and the edit goes on without a question.
        return viewer_ && viewer_->ctrlExport &&
               viewer_->ctrlExport->progress().checkDeviceInExport(serverId, deviceId);
    };
    // A calendar event's viewer macro (the plug-ins page's calendar) opens on the live mode's viewer
    // macros page.
    admin.requestViewerMacro = [this](int kind, const std::string& name) {
        if (viewer_ && viewer_->viewerMacrosConfigCtrl) {
            viewer_->viewerMacrosConfigCtrl->renameCalendarSignal(kind, name);
        }
    };
    // The count is written only through the viewer macros' controller. Without one it keeps the
    // value it came with, so the caller has to set it to 0 beforehand.
    admin.countViewerMacrosWithProfile = [this](const std::string& profile, int& count) {
        if (viewer_ && viewer_->viewerMacrosConfigCtrl) {
            viewer_->viewerMacrosConfigCtrl->countProfileMacros(profile, &count);
        }
    };
    admin.removeProfileFromViewerMacros = [this](const std::string& profile) {
        if (viewer_ && viewer_->viewerMacrosConfigCtrl) {
            viewer_->viewerMacrosConfigCtrl->removeProfileFromMacros(profile);
            viewer_->viewerMacrosConfigCtrl->save();
        }
        // Outside the test on purpose of order: the macros are changed and saved first, and the
        // settings bar is saved afterwards even when there are no viewer macros to clean.
        settingsBar_->save();
    };
    admin.notifyUserServer = [this] { userServer_->sendAdminRequest(); };
    // The pages made at the first entry take their places in the settings bar and the page area.
    admin.onPagesMade = [this] {
        // Runs at the first entry into the setup mode, not during createAdmin(). The order
        // matters: the pages are listed in the bar, then attached to the layout area, and
        // pagesAdded() is told last, when both are done. Without a primary panel the attaching is
        // skipped.
        SettingsBarCtrl& bar = *settingsBar_;
        admin_->fillSettingsBarPages(bar.pages);
        if (BasicLayoutPanelView* panel = primaryMonitorPanel()) {
            bar.attachPages(panel->layoutArea());
        }
        bar.pagesAdded();
    };
    admin.deviceChangedForMacros = [this](uint64_t serverId, int deviceId, const std::string& text, bool flag) {
        settingsBar_->deviceChangedForMacros(serverId, deviceId, text, flag);
    };
    // Called after all callbacks and sources are assigned, so that whatever it starts can already
    // use them.
    admin.init();
}
