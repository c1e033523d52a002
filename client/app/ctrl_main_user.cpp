// The main controller's user steps: the login's outcome, the user's application to the live and setup
// modes, the mode changes and the logout. (Its start and bindings are in ctrl_main_session.cpp.)
#include "client/app/ctrl_main.h"

#include "client/admin/servers/server_picker.h"
#include "client/app/ctrl_main_viewer.h"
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

vms_common::kova_core_client::OperatorRights TCtrlMain::userSettings() const
{
    return userServer_->userRights();
}

void TCtrlMain::loginFinished(int code)
{
    auto& options = ClientEnvironment::instance().options;
    if (code == LoggedIn) {
        const CurrentLogin::Record login = CurrentLogin::instance().get();
        ClientUnitOfWork::instance().connect(login.host, login.port);
        wallMode_ = options.getBool(ClientOption::EnableVideoWall);
        if (viewer_) {
            viewer_->setOverlaysAtTop(wallMode_);
        }
        if (monitorsCtrl_) {
            monitorsCtrl_->windows().showMonitorWindows(true);
        }
    } else if (code == LoggedOut) {
        userServer_->logout();
        CurrentLogin::instance().reset();
        PanelStateCache::instance().clear();
        currentOperator.clear();
        changeMode(MonitorBarView::ModeNone);
        if (viewerMacroEngine_) {
            viewerMacroEngine_->setActive(false);
        }
        // The user's viewer macros leave with the user: none runs for the next one, whose own list comes.
        if (auto* viewerMacros = dynamic_cast<client_macros::ViewerMacroApiClient*>(macroApiClient_.get())) {
            viewerMacros->forget();
        }
        menuSetup_->stop();
        if (loginRoleScheme_) {
            loginRoleScheme_->stop();
        }
        if (viewer_) {
            viewer_->logout();
        }
        if (admin_) {
            admin_->clearServer();
        }
        if (ctrlServers_) {
            ctrlServers_->serverSessions().clearServers();
        }
        if (clientApi_) {
            clientApi_->forgetUser();
        }
        // The user's device records, device groups, map images and map items go with the user: the next one
        // may see other cameras, and sees none of this one's before the servers' own lists come.
        ConfigCtrlRegistry::instance().clearUserConfigs();
        if (monitorsCtrl_) {
            monitorsCtrl_->windows().showMonitorWindows(false);
        }
        menuSetup_->setupFlag = false;
        menuSetup_->setSettingsBarVisible(false);
        menuSetup_->setMenuVisible(false);
        if (viewer_) {
            viewer_->setLayoutManagerChecked(false);
        }
        while (QGuiApplication::overrideCursor()) {
            QGuiApplication::restoreOverrideCursor();
        }
        // A login that a remote command started and that never completed is answered now.
        loginCommand_->answer(false);
    } else if (code == LoginWindowClosed) {
        // While clips are exported the operator stays logged in and the program runs on.
        if (exit_->exportClipsBusy()) {
            return;
        }
        if (exit_->confirmDiscardSettings()) {
            const std::string operatorName = CurrentLogin::instance().get().userName;
            ctrlLogin_->logout();
            exit_->exitAs(0, operatorName);
        }
    }
}

void TCtrlMain::applyNewUser()
{
    applyUser(false);
}

void TCtrlMain::applyPlayerUser()
{
    applyUser(true);
}

void TCtrlMain::applyUser(bool player)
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
        player_->setPlayerUser();
    }
    const OperatorRights rights = player ? *player_->rights() : userSettings();
    // The named features (Search, Database, ...) are granted by sections of their names, as the rights are.
    // An operator's profile is the rights just read from the same two texts (each deciphering costs a key
    // derivation); the player's has its fixed rights text and no settings text of its own.
    const UserProfile profile = player ? UserProfile(player_->rightsText(), std::string(), rights.givenFlag, false,
                                                     grantedFeatures(player_->rightsText()))
                                       : UserProfile(rights, false, grantedFeatures(rights.rightsSections));
    // 4
    const std::string host = userServer_->connection().getHost();
    clientSettings_.setUserServerAddress(host);
    if (clientApi_) {
        clientApi_->setHostText(host);
    }
    // 5: the windows' live menus leave their mode with the bar, so that the start mode below shows the menu
    // again rather than taking a second Live for the press that hides it.
    if (primaryMonitorBar && primaryMonitorBar->mode != MonitorBarView::ModeSetup) {
        primaryMonitorBar->mode = MonitorBarView::ModeNone;
        if (monitorsCtrl_) {
            monitorsCtrl_->windows().setLiveMenuMode(MonitorBarView::ModeNone);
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
    settingsBar_->setRights(rights);
    menuSetup_->setRights(rights);
    // 8, 9
    if (ctrlServers_) {
        ctrlServers_->serverSessions().setUserServerHost(host);
        ctrlServers_->serverSessions().loadServerList(userServer_->userText(UserTextSlot::ServerList));
        ctrlServers_->serverSessions().connectAllServers();
    }
    TKovaServerList& list = serverList();
    if (list.Count() == 0) {
        settingsBar_->setServer(nullptr);
    }
    if (viewer_) {
        viewer_->setServerList(&list);
    }
    if (admin_) {
        admin_->serverListChanged(&list);
    }
    // The setup pages of one recording server (devices, profiles, status) show the first server until the
    // administrator picks another: without a selection they open empty.
    if (ctrlServers_ && ctrlServers_->model().selectedId().empty()) {
        ctrlServers_->selectFirstServer();
    }
    // 10, 11
    if (clientApi_) {
        clientApi_->setUser(login.userName, currentOperator);
    }
    if (engine_) {
        engine_->setOperatorName(currentOperator);
        engine_->setAudioEnabled(rights.audioControl);
    }
    if (mediaService_) {
        // The player's operator has no login of a kind the servers should hear of.
        if (!player) {
            mediaService_->setLoginFlag(login.loginKind != 0);
        }
        mediaService_->setLiftPrivacyMask(rights.liftPrivacyMask);
    }
    // 12
    if (viewer_) {
        if (viewer_->ctrlExport) {
            viewer_->ctrlExport->setOperatorName(login.userName);
        }
        viewer_->setSettings(rights);
    }
    // The event colours and the export folder of the user's role; the player's operator has none.
    if (loginRoleScheme_ && !player) {
        loginRoleScheme_->start(login.userId);
    }
    if (monitorsCtrl_) {
        monitorsCtrl_->windows().setUserProfile(profile);
    }
    // 13
    if (viewer_) {
        viewer_->setMonitorsSource(userServer_->userText(UserTextSlot::Monitors));
        viewer_->userLayoutsReceived(userServer_->userText(UserTextSlot::Layouts));
        if (viewer_->multiLayoutCtrl) {
            viewer_->multiLayoutCtrl->loadFromText(userServer_->userText(UserTextSlot::MultiLayouts));
            viewer_->multiLayoutCtrl->setUser(crypto::decrypt(userServer_->userText(UserTextSlot::EncryptedSetting)));
        }
        if (videoWallCtrl_) {
            videoWallCtrl_->loadSettingsText(userServer_->userText(UserTextSlot::VideoWall));
        }
        viewer_->ctrlLayout->cameraSequences().setDeviceGroupsText(userServer_->userText(UserTextSlot::DeviceSequence));
        viewer_->userApplied();
    }
    if (admin_) {
        admin_->loadIoDevices();
        admin_->setRestoreSystemText(userServer_->userText(UserTextSlot::SystemTab));
    }
    // 14: the monitors keep the wall mode of the login. The player's layouts became the configurations'
    // records with the layouts text above; its settings bar is never marked changed (no setup mode).
    // 15, 16, 17
    blinkItems_->connectConfigCtrl(BlinkItemExecuteCtrl::kMapItemConfigType);
    if (!clientSettings_.save()) {
        mainUserLog().errorf("%s: the client settings could not be saved in %s", "TCtrlMain::applyNewUser",
                             clientSettings_.fileName().c_str());
    }
    if (!player) {
        mainUserLog().infof("%s - New user applied", mainUserClock().c_str());
    }
    // The user server sends the user's viewer macros with the user's texts; the page waits for them.
    if (!player) {
        if (auto* viewerMacros = dynamic_cast<client_macros::ViewerMacroApiClient*>(macroApiClient_.get())) {
            viewerMacros->awaitList();
        }
    }
    // 18
    signalUserLoggedIn(login.userName);
    // 19: the sender of a login command hears of it; whatever it asks next loads the layouts it needs.
    loginCommand_->answer(true);
    // 20: the primary bar shows what the user may do and enters the first mode (Live, else Setup); entering
    // live mode puts the user's first layout on the monitor and reports it to the servers (the player's too).
    if (monitorsCtrl_) {
        monitorsCtrl_->windows().setBarUserProfile(profile);
    }
    if (primaryMonitorBar) {
        primaryMonitorBar->applyStartMode(profile);
    }
    if (wallMode_ && clientApi_) {
        clientApi_->announceMonitors();
    }
    QGuiApplication::restoreOverrideCursor();
}

void TCtrlMain::createVexorPlayerCtrl()
{
    player_->onOsmSettings = [this](const std::string& text) {
        if (viewer_) {
            viewer_->osmConfigReceived(text);
        }
    };
    player_->onDevices = [this](vms_common::kova_core_client::TDeviceSettingsList& devices) {
        if (viewer_) {
            viewer_->exportOpened(&devices);
        }
    };
    player_->onReload = [this] {
        if (viewer_) {
            viewer_->resetLayoutStates();
        }
    };
    player_->onPlaybackTime = [this](const kova::TDateTime& time) {
        if (viewer_) {
            viewer_->playbacks[0].setPlaybackDateTime(time, "");
        }
    };
    if (primaryMonitorBar) {
        QWidget* page = primaryMonitorBar->playerPage();
        if (page->layout() != nullptr) {
            page->layout()->addWidget(&player_->bar());
        } else {
            player_->bar().setParent(page);
        }
    }
    player_->init();
}

void TCtrlMain::signalUserLoggedIn(const std::string& userName)
{
    vms_common::kova_core_client::SignalViewer signal("UserLoggedIn");
    signal.setValue(userName);
    signal.markTriggered(kova::TDateTime::nowUtc());
    if (viewerMacroEngine_) {
        viewerMacroEngine_->setActive(true);
        viewerMacroEngine_->queueSignal(signal);
    }
    if (viewer_) {
        viewer_->signalReceived(signal);
    }
}

bool TCtrlMain::changeMode(int mode)
{
    const int before = primaryMonitorBar ? primaryMonitorBar->mode : MonitorBarView::ModeNone;
    if ((before == MonitorBarView::ModeSetup || mode == MonitorBarView::ModeSetup) &&
        !exit_->confirmDiscardSettings()) {
        if (primaryMonitorBar) {
            primaryMonitorBar->restoreModeButton();
        }
        return false;
    }
    // The monitor windows show the menu of the new mode (a second Live or Tools press hides it again).
    if (monitorsCtrl_) {
        monitorsCtrl_->windows().setLiveMenuMode(mode);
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
    if (mode == MonitorBarView::ModeNone && viewer_) {
        viewer_->forgetLayoutsBeforeSetup();
    }
    if (mode != before && !bothLivePages && !noneAfterLive) {
        selectSetupMode(mode == MonitorBarView::ModeSetup);
    }
    return true;
}

void TCtrlMain::selectSetupMode(bool setup)
{
    // 1, 2
    if (viewer_) {
        viewer_->setSetupMode(setup);
    }
    // Hidden in both modes until a setup tab that has settings shows it.
    menuSetup_->setSettingsBarVisible(false);
    menuSetup_->setupFlag = setup;
    // The tabs head the setup pages only: left in the live mode they push its layouts down.
    menuSetup_->setMenuVisible(setup);
    if (viewer_) {
        viewer_->setLayoutManagerChecked(setup);
    }
    // 3
    if (mediaService_) {
        mediaService_->setLiveActive(!setup);
        mediaService_->setMulticastAllowed(!setup);
    }
    if (clientApi_) {
        clientApi_->setSetupMode(setup);
        if (wallMode_) {
            clientApi_->announceMonitors();
        }
    }
    ClientEnvironment::instance().setupMode = setup;
    // 4
    const std::string auditOperator = kova::auditField(currentOperator);
    if (setup) {
        mainUserLog().userf("%s;SelectSetupMode;Operator;Setup;", auditOperator.c_str());
        if (viewer_) {
            viewer_->enterSetupMode();
        }
        if (admin_) {
            admin_->enterSetupMode();
        }
        menuSetup_->showMenu();
    } else {
        mainUserLog().userf("%s;SelectLiveMode;Operator;Live;", auditOperator.c_str());
        menuSetup_->leaveCurrentTab();
        if (admin_) {
            admin_->leaveSetupMode();
        }
        if (viewer_) {
            viewer_->enterLiveMode();
        }
    }
    // 5, 6
    if (viewerMacroEngine_) {
        viewerMacroEngine_->setActive(!setup);
    }
    if (viewer_) {
        viewer_->layoutReport().reportCurrentLayout(false);
    }
    PanelStateCache::instance().clear();
    clearMapItemStates();
}

void TCtrlMain::clearMapItemStates()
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

bool TCtrlMain::requestLogout()
{
    if (exit_->exportClipsBusy()) {
        return false;
    }
    if (!exit_->confirmDiscardSettings()) {
        return false;
    }
    settingsBar_->setServer(nullptr);
    ctrlLogin_->logout();
    ctrlLogin_->showLoginAgain();
    return true;
}

void TCtrlMain::serverSelected()
{
    vms_common::kova_core_client::TKovaServer* server = findSelectedServer();
    if (server) {
        mainUserLog().infof("Selecting server: %s", server->Host().c_str());
    } else {
        mainUserLog().info("No server selected");
    }
    menuSetup_->showOptionalTab("POS", server != nullptr);
    menuSetup_->showOptionalTab("Edge Server", server != nullptr);
    menuSetup_->showOptionalTab("Citilog", server != nullptr);
    menuSetup_->showOptionalTab("Failover", server && server->Host() == userServer_->connection().getHost());
    if (admin_) {
        admin_->selectServer(server);
    }
    if (viewer_) {
        viewer_->personServer().selectServer(server);
    }
    settingsBar_->setServer(server);
}
