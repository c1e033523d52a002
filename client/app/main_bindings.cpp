// The callbacks the main controller's parts reach each other through, set by its init.
#include "client/app/main_bindings.h"

#include "client/app/ctrl_main.h"
#include "client/app/live_server_events.h"
#include "client/app/main_discovery.h"
#include "client/app/main_exit.h"
#include "client/app/main_user_server_texts.h"
#include "client/app/main_user_steps.h"
#include "client/app/setup/setup_monitors_page.h"
#include "client/app/setup/setup_page_table.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/login/controller/ctrl_login.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/viewer/controllers/remote_layout.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/media_service/storage_export_client.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/messages/message_poster.h"

namespace {

// The most bytes of a recording server's text for a viewer macro that are handed to the UI thread.
constexpr size_t kBindingsMostEventText = 1024;

}  // namespace

MainBindings::MainBindings(TCtrlMain& main) : main_(main)
{
}

MainBindings::~MainBindings() = default;

void MainBindings::bindMonitors()
{
    MonitorsCtrl& monitors = *main_.monitorsCtrl_;
    monitors.currentUserName = [] { return currentOperator; };
    monitors.onFindClients = [this] { main_.discovery_->searchMonitors(false); };
    monitors.onFindDecoders = [this] { main_.discovery_->searchMonitors(true); };
    monitors.isMonitorInVideoWall = [this](const std::string& monitor) {
        return main_.videoWallCtrl_ && main_.videoWallCtrl_->isMonitorInVideoWall(monitor);
    };
    // A monitor of another client that goes (deleted by the operator, or with the user's monitors at a logout)
    // is no longer mirrored: the remote layout lets go of it before it is deleted (an active mirror stays
    // shown until it is closed).
    monitors.onMonitorDeleting = [this](TKovaMonitor* monitor) {
        TLayoutRemote* remote = main_.viewer_ && main_.viewer_->ctrlLayout
                                    ? main_.viewer_->ctrlLayout->hooks().remoteLayout.get()
                                    : nullptr;
        if (remote != nullptr && monitor != nullptr && remote->remoteMonitor() == monitor) {
            remote->setRemoteKovaMonitor(nullptr);
        }
    };
    monitors.relay().onMonitorWindowClosed = [this] {
        // While clips are exported the operator stays logged in and the program runs on.
        if (!main_.exit_->exportClipsBusy()) {
            main_.exit_->requestExit(0);
        }
    };
}

void MainBindings::bindMonitorBar()
{
    if (!primaryMonitorBar) {
        return;
    }
    MonitorBarView& bar = *primaryMonitorBar;
    bar.onModeSelected = [this](int mode) { return main_.userSteps_->changeMode(mode); };
    // The Setup button, before its mode switch: the system warnings popup of the live mode goes.
    bar.onSettingsPressed = [this] {
        if (main_.viewer_ && main_.viewer_->ctrlSystemWarnings) {
            main_.viewer_->ctrlSystemWarnings->close();
        }
    };
    bar.onVideoWallClicked = [this] {
        if (main_.videoWallCtrl_) {
            main_.videoWallCtrl_->showInLiveMode();
        }
    };
    bar.onExportStatusClicked = [this] {
        if (main_.viewer_ && main_.viewer_->ctrlExport) {
            main_.viewer_->ctrlExport->controller().showStatusDialog();
        }
    };
    bar.onLogout = [this] { return main_.userSteps_->requestLogout(); };
    bar.onCloseApplication = [this] {
        if (!main_.exit_->exportClipsBusy()) {
            main_.exit_->requestExit(0);
        }
    };
}

void MainBindings::bindUserServer()
{
    vms_common::kova_core_client::TCtrlUserServerConnection& link = *main_.userServer_;
    main_.userServerTexts_->bind(link);
    link.onUserApplied = [this] { main_.postToUi([this] { main_.userSteps_->applyNewUser(); }); };
    // A user the user server refuses goes back to the login window, told why, instead of an empty window.
    link.onAuthorization = [this](const vms_common::network::AuthorizationResponse& answer) {
        if (answer.success) {
            return;
        }
        auto refusal = std::make_shared<vms_common::network::AuthorizationResponse>(answer);
        main_.postToUi([this, refusal] { main_.ctrlLogin_->authorizationRefused(*refusal); });
    };
}

void MainBindings::bindServers()
{
    CtrlServers& servers = *main_.ctrlServers_;
    // The sessions' network threads: only copies are posted, no member is touched there.
    const std::weak_ptr<char> alive = main_.aliveWeak_;
    servers.onServerText = [this, alive](const std::string& text) {
        auto copy = std::make_shared<std::string>(text);
        postObject(TCtrlMain::kRunFunction, std::make_shared<std::function<void()>>([this, alive, copy] {
                       if (alive.lock() && main_.viewer_) {
                           main_.viewer_->layoutReport().applyLayoutStatus(*copy);
                       }
                   }));
    };
    servers.onEventText = [this, alive](uint64_t serverId, int32_t macroId, const std::string& text) {
        // A button shows a line of it: more than a line is not carried to the UI thread.
        auto copy = std::make_shared<std::string>(text.substr(0, kBindingsMostEventText));
        postObject(TCtrlMain::kRunFunction,
                   std::make_shared<std::function<void()>>([this, alive, serverId, macroId, copy] {
                       if (alive.lock() && main_.viewer_) {
                           main_.viewer_->serverEvents().macroViewerTextReceived(serverId, macroId, *copy);
                       }
                   }));
    };
    servers.onSignalViewer = [this, alive](vms_common::kova_core_client::SignalViewer* signal) {
        if (signal == nullptr) {
            return;
        }
        auto copy = std::make_shared<vms_common::kova_core_client::SignalViewer>(*signal);
        postObject(TCtrlMain::kRunFunction, std::make_shared<std::function<void()>>([this, alive, copy] {
                       if (!alive.lock()) {
                           return;
                       }
                       // The event list and the search tabs show the names the server does not send.
                       main_.ctrlServers_->sessions().completeSignalNames(*copy);
                       deliverServerSignal(*copy, true);
                   }));
    };
    // Completed on the UI thread: the connection's own "ServerConnectionLost" and "ServerConnectionRestored"
    // and the servers' signal messages.
    servers.onSignal = [this](vms_common::kova_core_client::SignalViewer* signal) {
        if (signal != nullptr) {
            deliverServerSignal(*signal, false);
        }
    };
    servers.onServerRemoved = [this](uint64_t serverId) {
        // Its session goes after this: the clips' backend must not use its event-clip client any more.
        if (main_.clipConnections_) {
            main_.clipConnections_->removeConnection(serverId);
        }
        if (main_.viewer_) {
            main_.viewer_->serverRemoved(serverId);
        }
        main_.settingsBar_->setServer(nullptr);
        if (main_.admin_) {
            main_.admin_->selectServer(nullptr);
        }
        if (main_.viewer_) {
            main_.viewer_->personServer().selectServer(nullptr);
        }
    };
    servers.startDiscovery = [this] { main_.discovery_->searchServers(); };
    servers.onSaveServerList = [this](const std::string& text) { main_.userServer_->storeServerList(text); };
    // A server is neither edited nor deleted while the running export takes video from it.
    servers.isExportActive = [this](uint64_t serverId, bool& active) {
        active = main_.viewer_ && main_.viewer_->ctrlExport && main_.viewer_->ctrlExport->progress().running() &&
                 main_.exportClient_ && main_.exportClient_->isServerExporting(serverId);
    };
    roleUpdater_ = std::make_unique<ServerRoleUpdater>();
    servers.roleUpdater = roleUpdater_.get();
    servers.onSelectedServerChanged = [this] { main_.userSteps_->serverSelected(); };
}

void MainBindings::deliverServerSignal(const vms_common::kova_core_client::SignalViewer& signal, bool raw)
{
    if (main_.viewerMacroEngine_) {
        main_.viewerMacroEngine_->queueSignal(signal);
    }
    if (main_.viewer_) {
        if (raw) {
            main_.viewer_->serverEvents().serverSignalReceived(signal);
        } else {
            main_.viewer_->serverEvents().signalReceived(signal);
        }
    }
    if (main_.admin_) {
        main_.admin_->systemEvents().signalReceived(signal);
    }
}

void MainBindings::bindSettingsBar()
{
    SettingsBarCtrl& bar = *main_.settingsBar_;
    if (main_.admin_) {
        main_.admin_->fillSettingsBarPages(bar.pages);
        bar.pageToBeMade = [this](const std::string& name) {
            return main_.admin_ && main_.admin_->pages().toBeMade(name);
        };
    }
    if (main_.viewer_) {
        bar.pages.layouts = main_.viewer_->ctrlLayout.get();
        bar.pages.multiLayouts = dynamic_cast<IMultiLayoutCtrl*>(main_.viewer_->multiLayoutCtrl.get());
        bar.pages.set<IViewerMacrosConfigCtrl>(
            dynamic_cast<IViewerMacrosConfigCtrl*>(main_.viewer_->viewerMacrosConfigCtrl.get()));
        // Reverted with the rest: their unsaved layout edits are dropped.
        bar.pages.database = main_.viewer_->ctrlLayoutDatabase.get();
        bar.pages.match = main_.viewer_->ctrlLayoutMatch.get();
        bar.pages.search = main_.viewer_->ctrlLayoutKovaSearch.get();
    }
    bar.pages.videoWall = dynamic_cast<IVideoWallCtrl*>(main_.videoWallCtrl_.get());
    if (main_.monitorsCtrl_) {
        monitorsPage_ = std::make_unique<SetupMonitorsPage>(*main_.monitorsCtrl_);
        bar.pages.set<IMonitorsCtrl>(monitorsPage_.get());
    }
    bar.menu = main_.menuSetup_.get();
    bar.userServer = main_.userServer_.get();
    if (main_.viewer_) {
        bar.events = main_.viewer_->ctrlEventList.get();
        bar.liveControls = main_.viewer_->ctrlLiveControls.get();
    }
    bar.clientSettingsChanged = [this] { return main_.clientSettings_.isModified(); };
    bar.saveClientSettings = [this] { main_.clientSettings_.save(); };
    // The pages take their places in the page area once made, at the first entry into the setup mode
    // (onPagesMade).
    if (BasicLayoutPanelView* panel = primaryMonitorPanel()) {
        bar.attachForm(panel->setupButtons());
    }
    bar.onTabPrepared = [this](const std::string& name) {
        const SetupPageRow* row = setupPageRow(name);
        if (row != nullptr && row->refreshedByLiveMode) {
            if (main_.viewer_) {
                main_.viewer_->refreshOwnedSetupTab();
            }
        } else if (main_.admin_) {
            main_.admin_->refreshTab();
        }
    };
    bar.init();
}
