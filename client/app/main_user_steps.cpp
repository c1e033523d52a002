// The main controller's user steps: the login's outcome, the user's application to the live and setup
// modes, the mode changes and the logout.
#include "client/app/main_user_steps.h"

#include "client/admin/servers/server_picker.h"
#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_mode_switch.h"
#include "client/app/live_monitors.h"
#include "client/app/live_server_events.h"
#include "client/app/live_user_texts.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/main_exit.h"
#include "client/app/main_login_command.h"
#include "client/app/player/vexor_player_ctrl.h"
#include "client/app/setup/setup_macro_pages.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_monitors_page.h"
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
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/viewer/controllers/edge_recording_views.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/layout_monitor_view.h"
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
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/server_link/discovery/discovery_response_thread.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/rights/user_profile.h"
#include "common/server_link/server/kova_server.h"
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
#include <thread>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::UserProfile;
using vms_common::kova_core_client::UserTextSlot;

namespace {

vms_common::logger::ILogger& mainUserLog()
{
    return vms_common::logger::Logger::instance();
}

std::string mainUserClock()
{
    return kova::TDateTime::now().format("hh:nn:ss.zzz");
}

}  // namespace

// ---- Login outcome, user application, logout

MainUserSteps::MainUserSteps(TCtrlMain& main) : main_(main)
{
}

vms_common::kova_core_client::OperatorRights MainUserSteps::userSettings() const
{
    return main_.userServer_->userRights();
}

void MainUserSteps::loginFinished(int code)
{
    auto& options = ClientEnvironment::instance().options;
    if (code == LoggedIn) {
        const CurrentLogin::Record login = CurrentLogin::instance().get();
        ClientUnitOfWork::instance().connect(login.host, login.port);
        wallMode_ = options.getBool(ClientOption::EnableVideoWall);
        if (main_.viewer_) {
            main_.viewer_->setOverlaysAtTop(wallMode_);
        }
        if (main_.monitorsCtrl_) {
            main_.monitorsCtrl_->windows().showMonitorWindows(true);
        }
    } else if (code == LoggedOut) {
        main_.userServer_->logout();
        CurrentLogin::instance().reset();
        PanelStateCache::instance().clear();
        currentOperator.clear();
        changeMode(MonitorBarView::ModeNone);
        if (main_.viewerMacroEngine_) {
            main_.viewerMacroEngine_->setActive(false);
        }
        // The user's viewer macros leave with the user: none runs for the next one, whose own list comes.
        if (auto* viewerMacros = dynamic_cast<client_macros::ViewerMacroApiClient*>(main_.macroApiClient_.get())) {
            viewerMacros->forget();
        }
        main_.menuSetup_->stop();
        if (main_.loginRoleScheme_) {
            main_.loginRoleScheme_->stop();
        }
        if (main_.viewer_) {
            main_.viewer_->logout();
        }
        if (main_.admin_) {
            main_.admin_->clearServer();
        }
        if (main_.ctrlServers_) {
            main_.ctrlServers_->serverSessions().clearServers();
        }
        if (main_.clientApi_) {
            main_.clientApi_->forgetUser();
        }
        // The user's device records, device groups, map images and map items go with the user: the next one
        // may see other cameras, and sees none of this one's before the servers' own lists come.
        ConfigCtrlRegistry::instance().clearUserConfigs();
        if (main_.monitorsCtrl_) {
            main_.monitorsCtrl_->windows().showMonitorWindows(false);
        }
        main_.menuSetup_->setupFlag = false;
        main_.menuSetup_->setSettingsBarVisible(false);
        main_.menuSetup_->setMenuVisible(false);
        if (main_.viewer_) {
            main_.viewer_->modeSwitch().setLayoutManagerChecked(false);
        }
        while (QGuiApplication::overrideCursor()) {
            QGuiApplication::restoreOverrideCursor();
        }
        // A login that a remote command started and that never completed is answered now.
        main_.loginCommand_->answer(false);
    } else if (code == LoginWindowClosed) {
        // While clips are exported the operator stays logged in and the program runs on.
        if (main_.exit_->exportClipsBusy()) {
            return;
        }
        if (main_.exit_->confirmDiscardSettings()) {
            const std::string operatorName = CurrentLogin::instance().get().userName;
            main_.ctrlLogin_->logout();
            main_.exit_->exitAs(0, operatorName);
        }
    }
}

void MainUserSteps::applyNewUser()
{
    applyUser(false);
}

void MainUserSteps::applyPlayerUser()
{
    applyUser(true);
}

void MainUserSteps::applyUser(bool player)
{
    using namespace vms_common::kova_core_client;
    // 1, 2
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (!player) {
        mainUserLog().infof("%s - Applying new user", mainUserClock().c_str());
        PanelStateCache::instance().clear();
    }
    // 3: the player rereads its fixed rights, which take the place of the user's everywhere.
    if (player) {
        main_.player_->setPlayerUser();
    }
    const OperatorRights rights = player ? *main_.player_->rights() : userSettings();
    // The named features (Search, Database, ...) are granted by sections of their names, as the rights are.
    // An operator's profile is the rights just read from the same two texts (each deciphering costs a key
    // derivation); the player's has its fixed rights text and no settings text of its own.
    const UserProfile profile = player ? UserProfile(main_.player_->rightsText(), std::string(), rights.givenFlag,
                                                     false, grantedFeatures(main_.player_->rightsText()))
                                       : UserProfile(rights, false, grantedFeatures(rights.rightsSections));
    // 4
    const std::string host = main_.userServer_->connection().getHost();
    main_.clientSettings_.setUserServerAddress(host);
    if (main_.clientApi_) {
        main_.clientApi_->setHostText(host);
    }
    // 5: the windows' live menus leave their mode with the bar, so that the start mode below shows the menu
    // again rather than taking a second Live for the press that hides it.
    if (primaryMonitorBar && primaryMonitorBar->mode != MonitorBarView::ModeSetup) {
        primaryMonitorBar->mode = MonitorBarView::ModeNone;
        if (main_.monitorsCtrl_) {
            main_.monitorsCtrl_->windows().setLiveMenuMode(MonitorBarView::ModeNone);
        }
    }
    // 6
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    currentOperator = login.userName;
    const std::string auditOperator = kova::auditField(currentOperator);
    const std::string auditHost = kova::auditField(host);
    if (!player) {
        mainUserLog().userf("%s;LoggedIn;Operator;Live", auditOperator.c_str());
        mainUserLog().userf("%s;UserLogin;Operator;OperatorUid=%s,Host=%s;", auditOperator.c_str(),
                            auditOperator.c_str(), auditHost.c_str());
    }
    // 7
    main_.settingsBar_->setRights(rights);
    main_.menuSetup_->setRights(rights);
    // 8, 9
    if (main_.ctrlServers_) {
        main_.ctrlServers_->serverSessions().setUserServerHost(host);
        main_.ctrlServers_->serverSessions().loadServerList(main_.userServer_->userText(UserTextSlot::ServerList));
        main_.ctrlServers_->serverSessions().connectAllServers();
    }
    TKovaServerList& list = main_.serverList();
    if (list.Count() == 0) {
        main_.settingsBar_->setServer(nullptr);
    }
    if (main_.viewer_) {
        main_.viewer_->setServerList(&list);
    }
    if (main_.admin_) {
        main_.admin_->serverListChanged(&list);
    }
    // The setup pages of one recording server (devices, profiles, status) show the first server until the
    // administrator picks another: without a selection they open empty.
    if (main_.ctrlServers_ && main_.ctrlServers_->model().selectedId().empty()) {
        main_.ctrlServers_->selectFirstServer();
    }
    // 10, 11
    if (main_.clientApi_) {
        main_.clientApi_->setUser(login.userName, currentOperator);
    }
    if (main_.engine_) {
        main_.engine_->setOperatorName(currentOperator);
        main_.engine_->setAudioEnabled(rights.audioControl);
    }
    if (main_.mediaService_) {
        // The player's operator has no login of a kind the servers should hear of.
        if (!player) {
            main_.mediaService_->setLoginFlag(login.loginKind != 0);
        }
        main_.mediaService_->setLiftPrivacyMask(rights.liftPrivacyMask);
    }
    // 12
    if (main_.viewer_) {
        if (main_.viewer_->ctrlExport) {
            main_.viewer_->ctrlExport->setOperatorName(login.userName);
        }
        main_.viewer_->setSettings(rights);
    }
    // The event colours and the export folder of the user's role; the player's operator has none.
    if (main_.loginRoleScheme_ && !player) {
        main_.loginRoleScheme_->start(login.userId);
    }
    if (main_.monitorsCtrl_) {
        main_.monitorsCtrl_->windows().setUserProfile(profile);
    }
    // 13
    if (main_.viewer_) {
        main_.viewer_->liveMonitors().setMonitorsSource(main_.userServer_->userText(UserTextSlot::Monitors));
        main_.viewer_->userTexts().userLayoutsReceived(main_.userServer_->userText(UserTextSlot::Layouts));
        if (main_.viewer_->multiLayoutCtrl) {
            main_.viewer_->multiLayoutCtrl->loadFromText(main_.userServer_->userText(UserTextSlot::MultiLayouts));
            main_.viewer_->multiLayoutCtrl->setUser(
                crypto::decrypt(main_.userServer_->userText(UserTextSlot::EncryptedSetting)));
        }
        if (main_.videoWallCtrl_) {
            main_.videoWallCtrl_->loadSettingsText(main_.userServer_->userText(UserTextSlot::VideoWall));
        }
        main_.viewer_->ctrlLayout->cameraSequences().setDeviceGroupsText(
            main_.userServer_->userText(UserTextSlot::DeviceSequence));
        main_.viewer_->userApplied();
    }
    if (main_.admin_) {
        main_.admin_->loadIoDevices();
        main_.admin_->setRestoreSystemText(main_.userServer_->userText(UserTextSlot::SystemTab));
    }
    // 14: the monitors keep the wall mode of the login. The player's layouts became the configurations'
    // records with the layouts text above; its settings bar is never marked changed (no setup mode).
    // 15, 16, 17
    main_.blinkItems_->connectConfigCtrl(BlinkItemExecuteCtrl::kMapItemConfigType);
    if (!main_.clientSettings_.save()) {
        mainUserLog().errorf("%s: the client settings could not be saved in %s", "MainUserSteps::applyNewUser",
                             main_.clientSettings_.fileName().c_str());
    }
    if (!player) {
        mainUserLog().infof("%s - New user applied", mainUserClock().c_str());
    }
    // The user server sends the user's viewer macros with the user's texts; the page waits for them.
    if (!player) {
        if (auto* viewerMacros = dynamic_cast<client_macros::ViewerMacroApiClient*>(main_.macroApiClient_.get())) {
            viewerMacros->awaitList();
        }
    }
    // 18
    signalUserLoggedIn(login.userName);
    // 19: the sender of a login command hears of it; whatever it asks next loads the layouts it needs.
    main_.loginCommand_->answer(true);
    // 20: the primary bar shows what the user may do and enters the first mode (Live, else Setup); entering
    // live mode puts the user's first layout on the monitor and reports it to the servers (the player's too).
    if (main_.monitorsCtrl_) {
        main_.monitorsCtrl_->windows().setBarUserProfile(profile);
    }
    if (primaryMonitorBar) {
        primaryMonitorBar->applyStartMode(profile);
    }
    if (wallMode_ && main_.clientApi_) {
        main_.clientApi_->announceMonitors();
    }
    QGuiApplication::restoreOverrideCursor();
}

void MainUserSteps::createVexorPlayerCtrl()
{
    main_.player_->onOsmSettings = [this](const std::string& text) {
        if (main_.viewer_) {
            main_.viewer_->userTexts().osmConfigReceived(text);
        }
    };
    main_.player_->onDevices = [this](vms_common::kova_core_client::TDeviceSettingsList& devices) {
        if (main_.viewer_) {
            main_.viewer_->exportOpened(&devices);
        }
    };
    main_.player_->onReload = [this] {
        if (main_.viewer_) {
            main_.viewer_->resetLayoutStates();
        }
    };
    main_.player_->onPlaybackTime = [this](const kova::TDateTime& time) {
        if (main_.viewer_) {
            main_.viewer_->playbacks[0].setPlaybackDateTime(time, "");
        }
    };
    if (primaryMonitorBar) {
        QWidget* page = primaryMonitorBar->playerPage();
        if (page->layout() != nullptr) {
            page->layout()->addWidget(&main_.player_->bar());
        } else {
            main_.player_->bar().setParent(page);
        }
    }
    main_.player_->init();
}

void MainUserSteps::signalUserLoggedIn(const std::string& userName)
{
    vms_common::kova_core_client::SignalViewer signal("UserLoggedIn");
    signal.setValue(userName);
    signal.markTriggered(kova::TDateTime::nowUtc());
    if (main_.viewerMacroEngine_) {
        main_.viewerMacroEngine_->setActive(true);
        main_.viewerMacroEngine_->queueSignal(signal);
    }
    if (main_.viewer_) {
        main_.viewer_->serverEvents().signalReceived(signal);
    }
}

bool MainUserSteps::changeMode(int mode)
{
    const int before = primaryMonitorBar ? primaryMonitorBar->mode : MonitorBarView::ModeNone;
    if ((before == MonitorBarView::ModeSetup || mode == MonitorBarView::ModeSetup) &&
        !main_.exit_->confirmDiscardSettings()) {
        if (primaryMonitorBar) {
            primaryMonitorBar->restoreModeButton();
        }
        return false;
    }
    // The monitor windows show the menu of the new mode (a second Live or Tools press hides it again).
    if (main_.monitorsCtrl_) {
        main_.monitorsCtrl_->windows().setLiveMenuMode(mode);
    }
    if (primaryMonitorBar) {
        primaryMonitorBar->mode = mode;
    }
    const bool bothLivePages = (before == MonitorBarView::ModeLive && mode == MonitorBarView::ModeTools) ||
                               (before == MonitorBarView::ModeTools && mode == MonitorBarView::ModeLive);
    // No mode (the logout) after a live page enters nothing: entering the live mode again would show the
    // first layout and ask the servers for its pictures while they are being removed. From the setup mode
    // the setup pages are still left.
    const bool noneAfterLive = mode == MonitorBarView::ModeNone && before != MonitorBarView::ModeSetup;
    if (mode == MonitorBarView::ModeNone && main_.viewer_) {
        main_.viewer_->modeSwitch().forgetLayoutsBeforeSetup();
    }
    if (mode != before && !bothLivePages && !noneAfterLive) {
        selectSetupMode(mode == MonitorBarView::ModeSetup);
    }
    return true;
}

void MainUserSteps::selectSetupMode(bool setup)
{
    // 1, 2
    if (main_.viewer_) {
        main_.viewer_->modeSwitch().setSetupMode(setup);
    }
    // Hidden in both modes until a setup tab that has settings shows it.
    main_.menuSetup_->setSettingsBarVisible(false);
    main_.menuSetup_->setupFlag = setup;
    // The tabs head the setup pages only: left in the live mode they push its layouts down.
    main_.menuSetup_->setMenuVisible(setup);
    if (main_.viewer_) {
        main_.viewer_->modeSwitch().setLayoutManagerChecked(setup);
    }
    // 3
    if (main_.mediaService_) {
        main_.mediaService_->setLiveActive(!setup);
        main_.mediaService_->setMulticastAllowed(!setup);
    }
    if (main_.clientApi_) {
        main_.clientApi_->setSetupMode(setup);
        if (wallMode_) {
            main_.clientApi_->announceMonitors();
        }
    }
    ClientEnvironment::instance().setupMode = setup;
    // 4
    const std::string auditOperator = kova::auditField(currentOperator);
    if (setup) {
        mainUserLog().userf("%s;SelectSetupMode;Operator;Setup;", auditOperator.c_str());
        if (main_.viewer_) {
            main_.viewer_->modeSwitch().enterSetupMode();
        }
        if (main_.admin_) {
            main_.admin_->enterSetupMode();
        }
        main_.menuSetup_->showMenu();
    } else {
        mainUserLog().userf("%s;SelectLiveMode;Operator;Live;", auditOperator.c_str());
        main_.menuSetup_->leaveCurrentTab();
        if (main_.admin_) {
            main_.admin_->leaveSetupMode();
        }
        if (main_.viewer_) {
            main_.viewer_->modeSwitch().enterLiveMode();
        }
    }
    // 5, 6
    if (main_.viewerMacroEngine_) {
        main_.viewerMacroEngine_->setActive(!setup);
    }
    if (main_.viewer_) {
        main_.viewer_->layoutReport().reportCurrentLayout(false);
    }
    PanelStateCache::instance().clear();
    clearMapItemStates();
}

void MainUserSteps::clearMapItemStates()
{
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    QBaseConfigCtrl* items = registry.controller(BlinkItemExecuteCtrl::kMapItemConfigType);
    if (!items) {
        return;
    }
    for (const char* property : {"CurrentColor", "CurrentText"}) {
        for (const QModelIndex& index : items->columnIndexes(property)) {
            items->setData(index, QVariant(QString()), false, false);
        }
    }
}

bool MainUserSteps::requestLogout()
{
    if (main_.exit_->exportClipsBusy()) {
        return false;
    }
    if (!main_.exit_->confirmDiscardSettings()) {
        return false;
    }
    main_.settingsBar_->setServer(nullptr);
    main_.ctrlLogin_->logout();
    main_.ctrlLogin_->showLoginAgain();
    return true;
}

void MainUserSteps::serverSelected()
{
    vms_common::kova_core_client::TKovaServer* server = findSelectedServer();
    if (server) {
        mainUserLog().infof("Selecting server: %s", server->Host().c_str());
    } else {
        mainUserLog().info("No server selected");
    }
    main_.menuSetup_->showOptionalTab("POS", server != nullptr);
    main_.menuSetup_->showOptionalTab("Edge Server", server != nullptr);
    main_.menuSetup_->showOptionalTab("Citilog", server != nullptr);
    main_.menuSetup_->showOptionalTab("Failover",
                                      server && server->Host() == main_.userServer_->connection().getHost());
    if (main_.admin_) {
        main_.admin_->selectServer(server);
    }
    if (main_.viewer_) {
        main_.viewer_->personServer().selectServer(server);
    }
    main_.settingsBar_->setServer(server);
}

vms_common::kova_core_client::TKovaServer* MainUserSteps::findSelectedServer()
{
    if (!main_.ctrlServers_) {
        return nullptr;
    }
    const std::string id = main_.ctrlServers_->model().selectedId();
    return id.empty() ? nullptr : main_.serverList().FindByUniqueId(id);
}
