#!/usr/bin/env python3
"""Removes each connection of the program's composition, one at a time, and tells which tests then fail.

A connection is one statement of the composition: a maker of the main controller's parts, a hook or a setter
the program's own code fills on a part, a page given to the setup mode, a part told of a mode change. Each is
named below by its file, the function it is in and the text its statement starts with; the statement runs to
its closing semicolon. For each one the script deletes the statement in SOURCE (a scratch copy of the tree,
built in BUILD), builds the client and its test program, runs the composition tests and, when they all pass,
the rest of the program's tests, then puts the file back. A removal no test notices is a connection without
a test.

  composition-removals.py --list                  the removals, numbered, with their lines in this tree
  composition-removals.py SOURCE BUILD [N ...]    remove each (or those numbered) and print the table
  composition-removals.py --copies K SOURCE BUILD [N ...]
                                                  the same over K copies of SOURCE at once (BUILD inside it)
  --composition-only (before the rest)            only the composition's own tests, never the others
  --tests REGEX (before the rest)                 the first stage's tests: those whose names REGEX matches
                                                  (ctest -R) instead of the composition's own
  --then REGEX (after --tests)                    the second stage's tests, for a removal the first leaves
                                                  passing: those REGEX matches instead of the program's others

With VEXOR_REMOVALS_FIRST_CATCH=1 each stage stops starting tests once one failed (ctest --stop-on-failure):
the table then names the cases that caught a removal first, not all of them, and a run over every removal
takes about half the time.

SOURCE is a scratch tree (git worktree add --detach /tmp/...) built in BUILD with CI's options. With --copies,
K-1 copies of it are made beside it (cp -a, so the build stays up to date) and each is bound over SOURCE's
path in a mount namespace of its own, so its build's paths and the compiler cache's entries hold; the copies
are deleted at the end. Not run by CI: a removal takes a build of the client library and the test program.
"""
import os
import re
import shutil
import signal
import subprocess
import sys

APP = "client/app/"
COMPOSITION = APP + "app_composition.cpp"
MAIN = APP + "ctrl_main.cpp"
SESSION = APP + "ctrl_main_session.cpp"
BINDINGS = APP + "main_bindings.cpp"
TIMER = APP + "main_timer.cpp"
USER_STEPS = APP + "main_user_steps.cpp"
ADMIN = APP + "setup/setup_main_admin.cpp"
LIVE = APP + "live_mode_wiring.cpp"

# (file, function, the statement's start) of every connection.
REMOVALS = [
    # The process-wide makers and the makers of the main controller's parts.
    (COMPOSITION, "composeMainControllerParts", "setUserProfileDlgFactory(makeSetupUserProfileDlg);"),
    (COMPOSITION, "composeMainControllerParts", "setUserSchemeServiceMaker("),
    (COMPOSITION, "composeMainControllerParts", "monitors->setScreens("),
    (COMPOSITION, "composeMainControllerParts", "parts.monitors = "),
    (COMPOSITION, "composeMainControllerParts", "parts.videoWall = "),
    (COMPOSITION, "composeMainControllerParts", "parts.userGroups = "),
    (COMPOSITION, "composeMainControllerParts", "parts.servers = "),
    (COMPOSITION, "composeMainControllerParts", "parts.previewImageRequester = "),
    (COMPOSITION, "composeMainControllerParts", "parts.viewerMacroEngine = "),
    (COMPOSITION, "composeMainControllerParts", "parts.clientApi = "),
    (COMPOSITION, "composeMainControllerParts", "parts.clipConnections = "),
    (COMPOSITION, "composeMainControllerParts", "parts.macroApiClient = "),
    (COMPOSITION, "composeMainControllerParts", "parts.loginRoleScheme = "),
    (COMPOSITION, "composeMainControllerParts", "live.viewerMacrosConfig = "),
    (COMPOSITION, "composeMainControllerParts", "live.multiLayout = "),
    (COMPOSITION, "composeMainControllerParts", "live.decoderMain = "),
    (COMPOSITION, "composeMainControllerParts", "live.remoteLayout = "),
    (COMPOSITION, "composeMainControllerParts", "live.exportCtrl = "),
    (COMPOSITION, "composeMainControllerParts", "live.layoutDatabase = "),
    (COMPOSITION, "composeMainControllerParts", "live.layoutMatch = "),
    (COMPOSITION, "composeMainControllerParts", "live.layoutKovaSearch = "),
    (COMPOSITION, "composeMainControllerParts", "live.systemWarnings = "),
    (COMPOSITION, "composeMainControllerParts", "live.edgeRequestView = "),
    (COMPOSITION, "composeMainControllerParts", "live.edgeRecordingView = "),
    (COMPOSITION, "composeMainControllerParts", "live.edgePreviewCache = "),
    (COMPOSITION, "composeMainControllerParts", "live.videoTagView = "),
    (COMPOSITION, "composeMainControllerParts", "setup.set<IEdgeServersPage>("),
    (COMPOSITION, "composeMainControllerParts", "setup.setTab(row.name, "),
    (COMPOSITION, "composeMainControllerParts", "setup.set<IBlinkItemExecuteCtrl>("),
    (COMPOSITION, "composeMainControllerParts", "setup.set<IServerMacrosConfigCtrl>("),
    (COMPOSITION, "composeMainControllerParts", "setup.set<ISetupDevicesCtrl>("),
    (COMPOSITION, "composeMainControllerParts", "setup.set<ICtrlStatistics>("),
    (COMPOSITION, "composeMainControllerParts", "setup.set<ICtrlSystemTab>("),
    (COMPOSITION, "composeMainControllerParts", "setup.set<ISetupPosCtrl>("),
    (COMPOSITION, "composeMainControllerParts", "setup.set<ISetupProfilesAdminCtrl>("),
    (COMPOSITION, "composeMainControllerParts", "setup.set<ITfoDeviceGroup>("),
    (COMPOSITION, "composeMainControllerParts", "setup.set<ICtrlPlugins>("),
    # The application's events to the main controller.
    (COMPOSITION, "bindApplicationEvents", "filter.onActivity = "),
    (COMPOSITION, "bindApplicationEvents", "filter.onKovaEvent = "),
    (COMPOSITION, "bindApplicationEvents", "filter.onObjectEvent = "),
    (COMPOSITION, "bindApplicationEvents", "filter.onKeyPress = "),
    (COMPOSITION, "bindApplicationEvents", "filter.isActivityWatched = "),
    # What the main controller's construction connects.
    (MAIN, "TCtrlMain::TCtrlMain", "ctrlLogin_->setInitialPasswordChange("),
    (MAIN, "TCtrlMain::TCtrlMain", "loginRoleScheme_->onChanged = "),
    (TIMER, "MainTimer::MainTimer", "timer_->onTimeout = "),
    (MAIN, "TCtrlMain::TCtrlMain", "userServer_->addRestDataFilter("),
    (MAIN, "TCtrlMain::TCtrlMain", "userServer_->onAction = "),
    # What its init connects.
    (SESSION, "TCtrlMain::init", "engine_->setEnvironment("),
    (SESSION, "TCtrlMain::init", "QGuiApplication::setWindowIcon("),
    (SESSION, "TCtrlMain::init", "loadTranslation();"),
    (SESSION, "TCtrlMain::init", "mediaService_->setLogLevel("),
    (SESSION, "TCtrlMain::init", "mediaService_->setForcedRtspClientType("),
    (SESSION, "TCtrlMain::init", "mediaService_->setVideoDecoder(options.getString(ClientOption::VideoDecoderType));"),
    (SESSION, "TCtrlMain::init", "mediaService_->setVideoDecoder(videoDecoderType);"),
    (SESSION, "TCtrlMain::init", "mediaService_->addDecoderFlags("),
    (SESSION, "TCtrlMain::init", "player_->store().setMediaService("),
    (SESSION, "TCtrlMain::init", "monitorsCtrl_->setMediaService("),
    (SESSION, "TCtrlMain::init", "bindings_->bindMonitors();"),
    (SESSION, "TCtrlMain::init", "monitorsCtrl_->init(imageRequester_);"),
    (SESSION, "TCtrlMain::init", "monitorsCtrl_->windows().showMonitorWindows(false);"),
    (SESSION, "TCtrlMain::init", "primaryMonitorBar = monitorsCtrl_->windows().primaryMonitorBar();"),
    (SESSION, "TCtrlMain::init", "bindings_->bindMonitorBar();"),
    (SESSION, "TCtrlMain::init", "imageRequester_->setColumnReader("),
    (SESSION, "TCtrlMain::init", "imageRequester_->setThumbnailStore("),
    (SESSION, "TCtrlMain::init", "userServer_->clientId = "),
    (SESSION, "TCtrlMain::init", "userServer_->clientName = "),
    (SESSION, "TCtrlMain::init", "userServer_->connection().setHost("),
    (SESSION, "TCtrlMain::init", "bindings_->bindUserServer();"),
    (SESSION, "TCtrlMain::init", "userServer_->init(macroApiClient_.get());"),
    (SESSION, "TCtrlMain::init", "clientSettings_.load();"),
    (SESSION, "TCtrlMain::init", "bindings_->bindServers();"),
    (SESSION, "TCtrlMain::init", "ctrlServers_->sessions().setClientIdentity("),
    (SESSION, "TCtrlMain::init", "ctrlServers_->init();"),
    (SESSION, "TCtrlMain::init", "createViewer();"),
    (SESSION, "TCtrlMain::init", "createAdmin();"),
    (SESSION, "TCtrlMain::init", "menuSetup_->setLayoutPanel(panel);"),
    (SESSION, "TCtrlMain::init", "menuSetup_->setTabFrame(panel->tabs());"),
    (SESSION, "TCtrlMain::init", "menuSetup_->setServerPickerFrame(panel->serverPicker());"),
    (SESSION, "TCtrlMain::init", "menuSetup_->setSettingsBarFrame(panel->setupButtons());"),
    (SESSION, "TCtrlMain::init", "placeSetupServerPicker(*ctrlServers_, panel->serverPicker());"),
    (SESSION, "TCtrlMain::init", "menuSetup_->init();"),
    (SESSION, "TCtrlMain::init", "viewer_->viewerMacrosConfigCtrl->configurationReceived = "),
    (SESSION, "TCtrlMain::init", "page->setLink(userServer_.get());"),
    (SESSION, "TCtrlMain::init", "userServer_->setMigrateTagsHandler("),
    (SESSION, "TCtrlMain::init", "statusHandler_->init("),
    (SESSION, "TCtrlMain::init", "discovery_->init();"),
    (SESSION, "TCtrlMain::init", "winEventsMessageHandler_->onExitRequest = "),
    (SESSION, "TCtrlMain::init", "winEventsMessageHandler_->canExit = "),
    (SESSION, "TCtrlMain::init", "winEventsMessageHandler_->isMonitorWindow = "),
    (SESSION, "TCtrlMain::init", "dispatcher.onLogoutRequest = "),
    (SESSION, "TCtrlMain::init", "dispatcher.onRefresh = "),
    (SESSION, "TCtrlMain::init", "dispatcher.confirmDiscardSettings = "),
    (SESSION, "TCtrlMain::init", "dispatcher.discovery = "),
    (SESSION, "TCtrlMain::init", "dispatcher.onDiscoveryRunEnded = "),
    (SESSION, "TCtrlMain::init", "dispatcher.mainCtrl = "),
    (SESSION, "TCtrlMain::init", "dispatcher.setAdminCtrl("),
    (SESSION, "TCtrlMain::init", "dispatcher.setViewerCtrl("),
    (SESSION, "TCtrlMain::init", "dispatcher.userGroups = "),
    (SESSION, "TCtrlMain::init", "dispatcher.userServer = "),
    (SESSION, "TCtrlMain::init", "dispatcher.setServers("),
    (SESSION, "TCtrlMain::init", "dispatcher.setMonitors("),
    (SESSION, "TCtrlMain::init", "dispatcher.monitorBar = "),
    (SESSION, "TCtrlMain::init", "dispatcher.setupMenu = "),
    (SESSION, "TCtrlMain::init", "dispatcher.macroEngine = "),
    (SESSION, "TCtrlMain::init", "dispatcher.connectionStatus = "),
    (SESSION, "TCtrlMain::init", "dispatcher.playerMode = "),
    (SESSION, "TCtrlMain::init", "dispatcher.clearDeviceThumbnail = "),
    (SESSION, "TCtrlMain::init", "dispatchedViewer_ = "),
    (SESSION, "TCtrlMain::init", "objectEvents.servers = "),
    (SESSION, "TCtrlMain::init", "objectEvents.userServerRecord = "),
    (SESSION, "TCtrlMain::init", "objectEvents.adminCtrl = "),
    (SESSION, "TCtrlMain::init", "objectEvents.viewerCtrl = "),
    (SESSION, "TCtrlMain::init", "objectEvents.images = "),
    (SESSION, "TCtrlMain::init", "objectEvents.previewImage = "),
    (SESSION, "TCtrlMain::init", "objectEvents.clientId = "),
    (SESSION, "TCtrlMain::init", "objectEvents.relogin = "),
    (SESSION, "TCtrlMain::init", "objectEvents.barText = "),
    (SESSION, "TCtrlMain::init", "bindings_->bindSettingsBar();"),
    (SESSION, "TCtrlMain::init", "discovery_->startResponder();"),
    (SESSION, "TCtrlMain::init", "viewerMacroEngine_->setViewerParts("),
    (SESSION, "TCtrlMain::init", "viewerMacroEngine_->init(monitorsCtrl_.get(), userServer_.get());"),
    (SESSION, "TCtrlMain::init", "autoLogoutBox_->expiryCallback = "),
    (SESSION, "TCtrlMain::init", "autoLogoutBox_->centreWindow = "),
    (SESSION, "TCtrlMain::init", "autoLogoutBox_->hide();"),
    (SESSION, "TCtrlMain::init", "ConfigCtrlRegistry::instance().setClient(clips, 12);"),
    (SESSION, "TCtrlMain::init", "objectEvents.clipConfigResult = "),
    (SESSION, "TCtrlMain::init", "clientApi_->onLoginCommand = "),
    (SESSION, "TCtrlMain::init", "clientApi_->onLogoutCommand = "),
    (SESSION, "TCtrlMain::init", "clientApi_->setControllers("),
    (SESSION, "TCtrlMain::init", "clientApi_->init();"),
    (SESSION, "TCtrlMain::init", "ctrlLogin_->setStartupMonitorIndex("),
    (SESSION, "TCtrlMain::init", "mainTimer_->timer().startAtOnce(MainTimer::kInterval);"),
    # The live mode's partners.
    (SESSION, "TCtrlMain::createViewer", "viewer.videoWallCtrl = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.ctrlMain = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.ctrlServers = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.monitorsCtrl = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.clientName = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.layoutManagerToggled = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.monitorRemoved = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.sendUserServerText1 = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.sendUserServerText2 = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.sendUserServerText3 = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.sendUserServerData = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.saveUserLayouts = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.raiseSignal = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.executeAction = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mainRequests.executeMacro = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.clientApi = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.clientEngine = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.mediaService = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.imageRequester = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.previewImageRequester = "),
    (SESSION, "TCtrlMain::createViewer", "viewer.ctrlLayout->setSharedService("),
    (SESSION, "TCtrlMain::createViewer", "viewer.init();"),
    # The setup mode's partners and pages.
    (SESSION, "TCtrlMain::createAdmin", "setupServers_ = makeSetupServersPage("),
    (SESSION, "TCtrlMain::createAdmin", "admin.servers = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.setupMenu = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.userGroups = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.systemEvents().monitorBar = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.setLayoutSource("),
    (SESSION, "TCtrlMain::createAdmin", "admin.setMultiLayoutSource("),
    (SESSION, "TCtrlMain::createAdmin", "admin.setLiveControls("),
    (SESSION, "TCtrlMain::createAdmin", "admin.saveSettings = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.isDeviceExporting = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.requestViewerMacro = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.countViewerMacrosWithProfile = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.removeProfileFromViewerMacros = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.notifyUserServer = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.onPagesMade = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.deviceChangedForMacros = "),
    (SESSION, "TCtrlMain::createAdmin", "admin.init();"),
    (APP + "main_discovery.cpp", "MainDiscovery::init", "task.onDisposed = "),
    (APP + "main_discovery.cpp", "MainDiscovery::init", "task.installCallbacks();"),
    (APP + "main_discovery.cpp", "MainDiscovery::init", "task.setAnnouncedNames("),
    (APP + "main_discovery.cpp", "MainDiscovery::init", "ask(Search::Servers);"),
    (BINDINGS, "MainBindings::bindMonitors", "monitors.currentUserName = "),
    (BINDINGS, "MainBindings::bindMonitors", "monitors.onFindClients = "),
    (BINDINGS, "MainBindings::bindMonitors", "monitors.onFindDecoders = "),
    (BINDINGS, "MainBindings::bindMonitors", "monitors.isMonitorInVideoWall = "),
    (BINDINGS, "MainBindings::bindMonitors", "monitors.onMonitorDeleting = "),
    (BINDINGS, "MainBindings::bindMonitors", "monitors.relay().onMonitorWindowClosed = "),
    (BINDINGS, "MainBindings::bindMonitorBar", "bar.onModeSelected = "),
    (BINDINGS, "MainBindings::bindMonitorBar", "bar.onSettingsPressed = "),
    (BINDINGS, "MainBindings::bindMonitorBar", "bar.onVideoWallClicked = "),
    (BINDINGS, "MainBindings::bindMonitorBar", "bar.onExportStatusClicked = "),
    (BINDINGS, "MainBindings::bindMonitorBar", "bar.onLogout = "),
    (BINDINGS, "MainBindings::bindMonitorBar", "bar.onCloseApplication = "),
    (APP + "main_user_server_texts.cpp", "MainUserServerTexts::bind", "link.onMapImage = "),
    (APP + "main_user_server_texts.cpp", "MainUserServerTexts::bind", "link.onLayoutNameChecked = "),
    (APP + "main_user_server_texts.cpp", "MainUserServerTexts::bind", "link.setUserTextListener(UserTextSlot::OsdStyles,"),
    (APP + "main_user_server_texts.cpp", "MainUserServerTexts::bind", "link.setUserTextListener(UserTextSlot::OnScreenMessages,"),
    (APP + "main_user_server_texts.cpp", "MainUserServerTexts::bind", "link.setUserTextListener(UserTextSlot::Layouts,"),
    (APP + "main_user_server_texts.cpp", "MainUserServerTexts::bind", "link.setUserTextListener(UserTextSlot::DeviceSequence,"),
    (APP + "main_user_server_texts.cpp", "MainUserServerTexts::bind", "link.setUserTextListener(UserTextSlot::ViewerText,"),
    (BINDINGS, "MainBindings::bindUserServer", "main_.userServerTexts_->bind(link);"),
    (BINDINGS, "MainBindings::bindUserServer", "link.onUserApplied = "),
    (BINDINGS, "MainBindings::bindUserServer", "link.onAuthorization = "),
    (APP + "main_user_server_texts.cpp", "MainUserServerTexts::bind", "link.onLayoutsReceived = "),
    (BINDINGS, "MainBindings::bindServers", "servers.onServerText = "),
    (BINDINGS, "MainBindings::bindServers", "servers.onEventText = "),
    (BINDINGS, "MainBindings::bindServers", "servers.onSignalViewer = "),
    (BINDINGS, "MainBindings::bindServers", "servers.onSignal = "),
    (BINDINGS, "MainBindings::bindServers", "servers.onServerRemoved = "),
    (BINDINGS, "MainBindings::bindServers", "servers.startDiscovery = "),
    (BINDINGS, "MainBindings::bindServers", "servers.onSaveServerList = "),
    (BINDINGS, "MainBindings::bindServers", "servers.isExportActive = "),
    (BINDINGS, "MainBindings::bindServers", "roleUpdater_ = "),
    (BINDINGS, "MainBindings::bindServers", "servers.roleUpdater = "),
    (BINDINGS, "MainBindings::bindServers", "servers.onSelectedServerChanged = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "main_.admin_->fillSettingsBarPages(bar.pages);"),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pageToBeMade = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pages.layouts = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pages.multiLayouts = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pages.set<IViewerMacrosConfigCtrl>("),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pages.database = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pages.match = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pages.search = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pages.videoWall = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "monitorsPage_ = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.pages.set<IMonitorsCtrl>("),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.menu = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.userServer = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.events = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.liveControls = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.clientSettingsChanged = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.saveClientSettings = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.attachForm(panel->setupButtons());"),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.onTabPrepared = "),
    (BINDINGS, "MainBindings::bindSettingsBar", "bar.init();"),
    # What the application of a user gives the parts.
    (USER_STEPS, "MainUserSteps::applyUser", "QGuiApplication::setOverrideCursor("),
    (USER_STEPS, "MainUserSteps::applyUser", "PanelStateCache::instance().clear();"),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.player_->setPlayerUser();"),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.clientSettings_.setUserServerAddress("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.clientApi_->setHostText("),
    (USER_STEPS, "MainUserSteps::applyUser", "primaryMonitorBar->mode = "),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.monitorsCtrl_->windows().setLiveMenuMode("),
    (USER_STEPS, "MainUserSteps::applyUser", "currentOperator = "),
    (USER_STEPS, "MainUserSteps::applyUser", 'mainUserLog().userf("%s;LoggedIn;'),
    (USER_STEPS, "MainUserSteps::applyUser", 'mainUserLog().userf("%s;UserLogin;'),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.settingsBar_->setRights("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.menuSetup_->setRights("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.ctrlServers_->serverSessions().setUserServerHost("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.ctrlServers_->serverSessions().loadServerList("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.ctrlServers_->serverSessions().connectAllServers();"),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.settingsBar_->setServer(nullptr);"),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->setServerList("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.admin_->serverListChanged("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.ctrlServers_->selectFirstServer();"),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.clientApi_->setUser("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.engine_->setOperatorName("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.engine_->setAudioEnabled("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.mediaService_->setLoginFlag("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.mediaService_->setLiftPrivacyMask("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->ctrlExport->setOperatorName("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->setSettings("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.loginRoleScheme_->start("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.monitorsCtrl_->windows().setUserProfile("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->liveMonitors().setMonitorsSource("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->userTexts().userLayoutsReceived("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->multiLayoutCtrl->loadFromText("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->multiLayoutCtrl->setUser("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.videoWallCtrl_->loadSettingsText("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->ctrlLayout->cameraSequences().setDeviceGroupsText("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.viewer_->userApplied();"),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.admin_->loadIoDevices();"),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.admin_->setRestoreSystemText("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.blinkItems_->connectConfigCtrl("),
    (USER_STEPS, "MainUserSteps::applyUser", "viewerMacros->awaitList();"),
    (USER_STEPS, "MainUserSteps::applyUser", "signalUserLoggedIn("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.loginCommand_->answer(true);"),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.monitorsCtrl_->windows().setBarUserProfile("),
    (USER_STEPS, "MainUserSteps::applyUser", "primaryMonitorBar->applyStartMode("),
    (USER_STEPS, "MainUserSteps::applyUser", "main_.clientApi_->announceMonitors();"),
    (USER_STEPS, "MainUserSteps::applyUser", "QGuiApplication::restoreOverrideCursor();"),
    # The live mode's own wiring.
    (LIVE, "LiveModeWiring::run", "logSkippedSteps("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlLayout("),
    (LIVE, "LiveModeWiring::run", "initializeMultiLayoutCtrl("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlLayoutDatabase("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlLayoutMatch("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlLayoutKovaSearch("),
    (LIVE, "LiveModeWiring::run", "initializePersonList("),
    (LIVE, "LiveModeWiring::run", "initializeMonitorsCtrl("),
    (LIVE, "LiveModeWiring::run", "initializeViewerMacrosConfigCtrl("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlLiveControls("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlEventList("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlPlayback("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlExport("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlEdgeRequest("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlVideoTagLayout("),
    (LIVE, "LiveModeWiring::run", "initializeCtrlEdgeRecord("),
    (LIVE, "LiveModeWiring::run", "initializeVideoWallCtrl("),
    (LIVE, "LiveModeWiring::run", "initializeSystemWarnings("),
    (LIVE, "LiveModeWiring::layoutContext", "live.timelineContext = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onMonitorLayoutChanged = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onViewerSelected = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.showWarning = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onLiveControlsAdded = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onLiveControlsRemoved = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onLiveVideoPanelAdded = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onLiveVideoPanelRemoved = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onTargetPanelAdded = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onTargetPanelRemoved = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.executeMacro = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onSetupTabsVisible = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onMonitorRemoved = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.layoutsReset = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onMapDeviceSignal = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onLayoutNameAccepted = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onLayoutsChanged = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.onSaveLayouts = "),
    (LIVE, "LiveModeWiring::layoutContext", "live.layoutStatusText = "),
    (LIVE, "LiveModeWiring::layoutContext", "macros.editButtonMacro = "),
    (LIVE, "LiveModeWiring::layoutContext", "macros.findButtonMacro = "),
    (LIVE, "LiveModeWiring::layoutContext", "macros.editMapItemMacro = "),
    (LIVE, "LiveModeWiring::layoutContext", "macros.onLayoutRenamed = "),
    (LIVE, "LiveModeWiring::layoutContext", "macros.onLayoutDeleted = "),
    (LIVE, "LiveModeWiring::layoutContext", "macros.isLayoutInMultiLayout = "),
    (LIVE, "LiveModeWiring::layoutContext", "macros.macrosUsingLayout = "),
    (LIVE, "LiveModeWiring::layoutContext", "macros.onButtonMacroRemoved = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "viewer_.liveMonitors().monitorListChanged("),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "layouts.setServer("),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "viewer_.deviceLookup_ = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "TfoViewerPanelVideo::setDeviceConfigLookup("),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "sends.sendUserServerText1 = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "sends.sendUserServerText2 = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "sends.sendUserServerData = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "layouts.replace(std::move(sends))"),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "client.clientId = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "client.clientName = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "client.clientAddress = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "layouts.replace(std::move(client))"),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "services.clientApi = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "services.mediaService = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "layouts.replace(std::move(services))"),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "layouts.hooks().layoutModel.addView("),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "viewer_.playbackRemote ="),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "editorOptions.audioPanelsEnabled = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "editorOptions.timelinePanelEnabled = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "editorOptions.clientResolutions ="),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "layouts.replace(std::move(editorOptions))"),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "viewer_.layoutEditor->observeMonitors("),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "viewer_.layoutEditor->whenManagerMade("),
    (LIVE, "LiveModeWiring::initializeCtrlLayout", "layouts.init("),
    (LIVE, "LiveModeWiring::personLayoutContext", "context.live.layoutsReset = "),
    (LIVE, "LiveModeWiring::searchLayoutContext", "live.timelineContext = "),
    (LIVE, "LiveModeWiring::searchLayoutContext", "live.onMonitorLayoutChanged = "),
    (LIVE, "LiveModeWiring::searchLayoutContext", "live.onViewerSelected = "),
    (LIVE, "LiveModeWiring::searchLayoutContext", "live.onLiveControlsAdded = "),
    (LIVE, "LiveModeWiring::searchLayoutContext", "live.onLiveControlsRemoved = "),
    (LIVE, "LiveModeWiring::edgeLayoutContext", "context.live.onMonitorLayoutChanged = "),
    (LIVE, "LiveModeWiring::edgeLayoutContext", "context.live.onLayoutCreated = "),
    (LIVE, "LiveModeWiring::initializeMultiLayoutCtrl", "viewer_.multiLayoutCtrl->setLayoutList("),
    (LIVE, "LiveModeWiring::initializeMultiLayoutCtrl", "viewer_.multiLayoutCtrl->multiLayoutDeleted = "),
    (LIVE, "LiveModeWiring::initializeMultiLayoutCtrl", "viewer_.multiLayoutCtrl->multiLayoutRenamed = "),
    (LIVE, "LiveModeWiring::initializeMultiLayoutCtrl", "viewer_.multiLayoutCtrl->multiLayoutShown = "),
    (LIVE, "LiveModeWiring::initializeMultiLayoutCtrl", "viewer_.layoutEditor->whenManagerMade("),
    (LIVE, "LiveModeWiring::initializeMultiLayoutCtrl", "viewer_.multiLayoutCtrl->init("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.setMonitors("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.layoutCreated = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.referenceImageRequested = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.personImageSaved = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.personCommand = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.serverIndexChosen = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.personSearchRequested = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.setPersonList("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.setServer("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.setOwner("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.replace("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutDatabase", "database.init("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.setMonitors("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.setOwner("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.layoutCreated = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.matchListRequested = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.setMatchCommandHandler("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.referenceImageRequested = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.serverIndexChosen = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.setPersonList("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.replace("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutMatch", "match.init("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.setMonitors("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.layouts().setServer("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.svgOverlayRequested = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.layoutCreated = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.searchRequestReady = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.layoutsReset = "),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.setOwner("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.layouts().replace("),
    (LIVE, "LiveModeWiring::initializeCtrlLayoutKovaSearch", "search.layouts().init("),
    (LIVE, "LiveModeWiring::initializePersonList", "viewer_.personList->sendPacket = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->videoWallChanged = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->relay().monitorChosen = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->relay().decoderClosed = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->relay().menuItemChosen = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->relay().multiLayoutChosen = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->monitorListChanged = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->onMonitorRemoving = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->relay().onShowDevice = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->relay().onShowDeviceGroup = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->relay().onShowLayout = "),
    (LIVE, "LiveModeWiring::initializeMonitorsCtrl", "viewer_.monitorsCtrl->relay().onShowMultiLayout = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "parts.multiLayouts = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "parts.layouts = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "parts.addedLayouts = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "parts.monitors = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "parts.cameraSequences = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "viewer_.mergeMacroSources("),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "viewer_.viewerMacrosConfigCtrl->sendMacrosText = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "viewer_.viewerMacrosConfigCtrl->macroDeleted = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "viewer_.viewerMacrosConfigCtrl->macroRenamed = "),
    (LIVE, "LiveModeWiring::initializeViewerMacrosConfigCtrl", "viewer_.viewerMacrosConfigCtrl->init("),
    (LIVE, "LiveModeWiring::initializeCtrlLiveControls", "viewer_.ctrlLiveControls->onDevicePtzSettingsChanged = "),
    (LIVE, "LiveModeWiring::initializeCtrlLiveControls", "viewer_.ctrlLiveControls->onBookmark = "),
    (LIVE, "LiveModeWiring::initializeCtrlLiveControls", "viewer_.ctrlLiveControls->on3DPtzChanged = "),
    (LIVE, "LiveModeWiring::initializeCtrlLiveControls", "viewer_.ctrlLiveControls->init("),
    (LIVE, "LiveModeWiring::initializeCtrlEventList", "events.findServer = "),
    (LIVE, "LiveModeWiring::initializeCtrlEventList", "events.completeNames = "),
    (LIVE, "LiveModeWiring::initializeCtrlEventList", "events.showEventTime = "),
    (LIVE, "LiveModeWiring::initializeCtrlEventList", "events.eventT"),
    (LIVE, "LiveModeWiring::initializeCtrlEventList", "events.eventDeviceSelected = "),
    (LIVE, "LiveModeWiring::initializeCtrlEventList", "events.eventPanelsChanged = "),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.onPositionChanged = "),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.onExportVideo = "),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.onExportImage = "),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.onBookmark = "),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.onExportVideoTag = "),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.onAudioChanged = "),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.setPlaybackSynchronizer("),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.setRemote("),
    (LIVE, "LiveModeWiring::initializeCtrlPlayback", "playback.activate("),
    (LIVE, "LiveModeWiring::initializeCtrlExport", "viewer_.ctrlExport->controller().setExportSynchronizer("),
    (LIVE, "LiveModeWiring::initializeCtrlExport", "viewer_.ctrlExport->controller().setExportStoreTask("),
    (LIVE, "LiveModeWiring::initializeCtrlExport", "viewer_.ctrlExport->setPlaybacks("),
    (LIVE, "LiveModeWiring::initializeCtrlExport", "viewer_.ctrlExport->setLayoutController("),
    (LIVE, "LiveModeWiring::initializeCtrlExport", "viewer_.ctrlExport->progress().init("),
    (LIVE, "LiveModeWiring::initializeCtrlEdgeRequest", "requests.setDeviceNames("),
    (LIVE, "LiveModeWiring::initializeCtrlEdgeRequest", "requests.init("),
    (LIVE, "LiveModeWiring::initializeCtrlVideoTagLayout", "tags.onDeviceViewerShown = "),
    (LIVE, "LiveModeWiring::initializeCtrlVideoTagLayout", "tags.onLayoutCreated = "),
    (LIVE, "LiveModeWiring::initializeCtrlVideoTagLayout", "tags.onExportVideo = "),
    (LIVE, "LiveModeWiring::initializeCtrlVideoTagLayout", "tags.mediaService = "),
    (LIVE, "LiveModeWiring::initializeCtrlVideoTagLayout", "tags.init("),
    (LIVE, "LiveModeWiring::initializeCtrlVideoTagLayout", "tags.setTimelineText("),
    (LIVE, "LiveModeWiring::initializeCtrlEdgeRecord", "recordings.setLayoutMonitors("),
    (LIVE, "LiveModeWiring::initializeCtrlEdgeRecord", "recordings.thumbnailRequester = "),
    (LIVE, "LiveModeWiring::initializeCtrlEdgeRecord", "recordings.setEdgeRecordingPreviewImageRequester("),
    (LIVE, "LiveModeWiring::initializeCtrlEdgeRecord", "recordings.setServer("),
    (LIVE, "LiveModeWiring::initializeCtrlEdgeRecord", "recordings.setSynchronizer("),
    (LIVE, "LiveModeWiring::initializeCtrlEdgeRecord", "recordings.init("),
    (LIVE, "LiveModeWiring::initializeVideoWallCtrl", "viewer_.videoWallCtrl->setPrimaryBar("),
    (LIVE, "LiveModeWiring::initializeVideoWallCtrl", "viewer_.videoWallCtrl->setLayoutList("),
    (LIVE, "LiveModeWiring::initializeVideoWallCtrl", "viewer_.videoWallCtrl->setMonitors("),
    (LIVE, "LiveModeWiring::initializeVideoWallCtrl", "viewer_.videoWallCtrl->layoutChosenForMonitor = "),
    (LIVE, "LiveModeWiring::initializeVideoWallCtrl", "viewer_.videoWallCtrl->remoteMonitorChosen = "),
    (LIVE, "LiveModeWiring::initializeVideoWallCtrl", "viewer_.videoWallCtrl->monitorChosen = "),
    (LIVE, "LiveModeWiring::initializeVideoWallCtrl", "viewer_.videoWallCtrl->monitorAtPrimary = "),
    (LIVE, "LiveModeWiring::initializeVideoWallCtrl", "viewer_.videoWallCtrl->init("),
    (LIVE, "LiveModeWiring::initializeSystemWarnings", "viewer_.ctrlSystemWarnings->setServerList("),
    (LIVE, "LiveModeWiring::initializeSystemWarnings", "viewer_.ctrlSystemWarnings->setExecuteAction("),
    (LIVE, "LiveModeWiring::initializeSystemWarnings", "viewer_.ctrlSystemWarnings->init("),
    (LIVE, "LiveModeWiring::initializeSystemWarnings", "viewer_.ctrlSystemWarnings->setParentWindow("),
    # The parts a change of mode tells.
    (USER_STEPS, "MainUserSteps::changeMode", "main_.monitorsCtrl_->windows().setLiveMenuMode(mode);"),
    (USER_STEPS, "MainUserSteps::changeMode", "selectSetupMode(mode == MonitorBarView::ModeSetup);"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.viewer_->modeSwitch().setSetupMode(setup);"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.menuSetup_->setMenuVisible(setup);"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.viewer_->modeSwitch().setLayoutManagerChecked(setup);"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.mediaService_->setLiveActive(!setup);"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.mediaService_->setMulticastAllowed(!setup);"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.clientApi_->setSetupMode(setup);"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.viewer_->modeSwitch().enterSetupMode();"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.admin_->enterSetupMode();"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.menuSetup_->showMenu();"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.menuSetup_->leaveCurrentTab();"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.admin_->leaveSetupMode();"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.viewer_->modeSwitch().enterLiveMode();"),
    (USER_STEPS, "MainUserSteps::selectSetupMode", "main_.viewerMacroEngine_->setActive(!setup);"),
    # The setup mode's pages and what the setup mode gives them.
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ICtrlServers>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ISetupDevicesCtrl>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ISetupProfilesAdminCtrl>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ICalendarCtrl>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ICtrlStatistics>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<IServerMacrosConfigCtrl>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ISetupPosCtrl>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ITfoUserGroup>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ITfoDeviceGroup>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<ICtrlPlugins>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<SystemTabView>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.set<IEdgeServersPage>("),
    (ADMIN, "TCtrlMainAdmin::fillSettingsBarPages", "pages.setAt<ISetupPage>(tab, "),
    (ADMIN, "TCtrlMainAdmin::initializePages", "pages_->get<IEdgeServersPage>()->setDeviceListSource("),
    (ADMIN, "TCtrlMainAdmin::initializeCtrlServers", "servers->setServerSettingsSaved("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setServerCommand("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setPacketSender("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setDeviceBusyQuestion("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setOpenWebPage("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setDeviceLinkedToPos("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setDeviceRemoved("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setDeviceChangedForMacros("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setPreviewViewer("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupDevicesCtrl", "devices->setPreviewClosed("),
    (ADMIN, "TCtrlMainAdmin::initializeProfilesCtrl", "profiles->setPickServer("),
    (ADMIN, "TCtrlMainAdmin::initializeProfilesCtrl", "profiles->setCountMacrosWithProfile("),
    (ADMIN, "TCtrlMainAdmin::initializeProfilesCtrl", "profiles->setRemoveProfileFromMacros("),
    (ADMIN, "TCtrlMainAdmin::initializeProfilesCtrl", "profiles->setActivateProfile("),
    (ADMIN, "TCtrlMainAdmin::initializeProfilesCtrl", "profiles->setRequestProcessSettings("),
    (ADMIN, "TCtrlMainAdmin::initializeProfilesCtrl", "profiles->setDeviceChanged("),
    (ADMIN, "TCtrlMainAdmin::initializeProfilesCtrl", "profiles->setPreviewViewer("),
    (ADMIN, "TCtrlMainAdmin::initializeProfilesCtrl", "profiles->setPreviewClosed("),
    (ADMIN, "TCtrlMainAdmin::initializeBlinkItemExecuteCtrl", "pages_->get<IBlinkItemExecuteCtrl>()->setActivateProfile("),
    (ADMIN, "TCtrlMainAdmin::initializeCtrlStatistics", "pages_->get<ICtrlStatistics>()->setDeviceChanged("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupPosCtrl", "pos->setHomePreset("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupPosCtrl", "pos->setDeviceChanged("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupPosCtrl", "pos->setProcessRequest("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupPosCtrl", "pos->setPreviewViewer("),
    (ADMIN, "TCtrlMainAdmin::initializeSetupPosCtrl", "pos->setPreviewClosed("),
    (ADMIN, "TCtrlMainAdmin::initializeCtrlSystemTab", "tab->setKeyboardSettingsHandler("),
    (ADMIN, "TCtrlMainAdmin::initializeCtrlSystemTab", "tab->setSettingsChangedHandler("),
    (ADMIN, "TCtrlMainAdmin::initializeCtrlSystemTab", "tab->setDecoderChosenHandler("),
    (APP + "setup/setup_system_events.cpp", "SetupSystemEvents::init", "monitorBar->onAlarmClicked = "),
    (APP + "setup/setup_settings_bar_ctrl.cpp", "SettingsBarCtrl::init", "pages.get<ICtrlServers>()->setSaveQuestion("),
]

# The composition's own tests first; the program's other tests (the demonstration site's own excepted) only
# for a removal those leave passing.
COMPOSITION_TESTS = "^AppComposition"
FAILED_LINE = r"^\s*\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Child aborted)"
OTHER_TESTS = ["-L", "^vexor_app$", "-E", "DemoSite_|fuzz_replay|AppComposition"]


def code_of(line):
    line = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
    return re.sub(r"//.*", "", line)


def function_body(lines, function):
    """The first and last line index of the function's definition (its name at the start of a line's code)."""
    name = re.escape(function)
    for start, line in enumerate(lines):
        if not line.startswith((" ", "}", "/", "#")) and re.search(r"(^|[\s*&])" + name + r"\(", line):
            for end in range(start + 1, len(lines)):
                if lines[end].startswith("}"):
                    return start, end
    return None


def statement(lines, function, begins):
    """The first and last line index of the statement that begins so inside the function."""
    body = function_body(lines, function)
    if body is None:
        return None
    found = [i for i in range(body[0], body[1]) if lines[i].strip().startswith(begins)]
    if len(found) != 1:
        return None
    start = found[0]
    depth = 0
    for end in range(start, body[1]):
        code = code_of(lines[end])
        depth += sum(code.count(c) for c in "({[") - sum(code.count(c) for c in ")}]")
        if depth <= 0 and code.rstrip().endswith(";"):
            return start, end
    return None


def run(command, cwd=None, env=None):
    return subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def first_catch():
    """The stages' extra ctest argument when a removal's first catch is enough."""
    return ["--stop-on-failure"] if os.environ.get("VEXOR_REMOVALS_FIRST_CATCH") == "1" else []


def failed_tests(source, build, composition_only=False, first=COMPOSITION_TESTS, then=None):
    env = dict(os.environ, VEXOR_BINARY_DIR=build, QT_QPA_PLATFORM="offscreen",
               VEXOR_TEST_DATA=os.path.join(source, "tests", "data"))
    # The composition's cases side by side, each in a process (and the site's in a namespace) of its own. A case
    # that fails once and passes when run again failed of the machine (a port another copy's case holds), not
    # of the removal. A removal can leave a case waiting for good: its limit is about three times the longest
    # case of a loaded two-core run (42 s), so that a hang costs two minutes, not five, and a slow pass never
    # reads as one.
    done = run(["ctest", "-R", first, "-j4", "--timeout", "120", "--repeat", "until-pass:2"] + first_catch(), cwd=build,
               env=env)
    failed = re.findall(FAILED_LINE, done.stdout, re.M)
    if done.returncode != 0 and not failed:
        failed = ["ctest of the composition ended with " + str(done.returncode)]
    if failed or composition_only:
        return sorted(set(failed))
    # A test that fails once and passes when run again failed of the machine (a port another run holds),
    # not of the removal.
    if then:
        done = run(["ctest", "-R", then, "-j3", "--timeout", "300", "--repeat", "until-pass:2"] + first_catch(),
                   cwd=build, env=env)
    else:
        done = run(["ctest", "-j3", "--timeout", "300", "--repeat", "until-pass:2"] + OTHER_TESTS + first_catch(),
                   cwd=build)
    return sorted(set(re.findall(FAILED_LINE, done.stdout, re.M)))


def remove_each(source, build, numbers, composition_only=False, first=COMPOSITION_TESTS, then=None):
    print("| # | connection | failing tests |")
    print("|---|---|---|")
    # In the order asked for.
    for number in numbers or range(1, len(REMOVALS) + 1):
        path, function, begins = REMOVALS[number - 1]
        full = os.path.join(source, path)
        with open(full, encoding="utf-8") as f:
            original = f.read()
        lines = original.split("\n")
        found = statement(lines, function, begins)
        name = f"{os.path.basename(path)} {function.split('::')[-1]}: `{begins.strip()}`"
        if found is None:
            print(f"| {number} | {name} | (statement not found) |", flush=True)
            continue
        kept = os.path.join(build, "composition-removal.orig")
        shutil.copyfile(full, kept)
        try:
            with open(full, "w", encoding="utf-8") as f:
                f.write("\n".join(lines[: found[0]] + lines[found[1] + 1:]))
            # The client program only for the other tests, some of which start it.
            targets = ["app_tests"] + ([] if composition_only else ["VexorClient"])
            built = run(["cmake", "--build", build, "-j4", "--target"] + targets)
            if built.returncode != 0:
                # Deleted, the statement leaves a name unused (-Werror): kept but never run instead.
                disabled = lines[: found[0]] + ["if (false) {"] + lines[found[0]:found[1] + 1] + ["}"] + \
                    lines[found[1] + 1:]
                with open(full, "w", encoding="utf-8") as f:
                    f.write("\n".join(disabled))
                built = run(["cmake", "--build", build, "-j4", "--target"] + targets)
            if built.returncode != 0:
                result = "(does not build)"
            else:
                failed = failed_tests(source, build, composition_only, first, then)
                result = ", ".join(failed) if failed else ("**none** of the composition's tests" if composition_only
                                                           else "**none**")
        finally:
            shutil.copyfile(kept, full)
            os.remove(kept)
        print(f"| {number} | {name} | {result} |", flush=True)


def remove_over_copies(copies, source, build, numbers, composition_only=False, first=COMPOSITION_TESTS,
                       then=None):
    """The removals shared out over the source and copies-1 copies of it, the table printed in order."""
    if copies < 1 or not (build + os.sep).startswith(source + os.sep):
        print("--copies needs a count of at least 1 and BUILD inside SOURCE")
        return 2
    numbers = numbers or list(range(1, len(REMOVALS) + 1))
    trees = [source] + [f"{source}-copy{k}" for k in range(2, copies + 1)]
    script = os.path.abspath(__file__)
    left = run(["git", "-C", source, "status", "--porcelain", "--untracked-files=no"]).stdout.strip()
    if left:
        print("SOURCE has changes (a removal left behind?); restore it first:\n" + left)
        return 2
    children = []
    try:
        # Every copy made before any removal starts: a copy taken during one would keep it.
        for tree in trees[1:]:
            shutil.rmtree(tree, ignore_errors=True)
            subprocess.run(["cp", "-a", source, tree], check=True)
        for k, tree in enumerate(trees):
            share = [str(n) for n in numbers[k::copies]]
            if not share:
                continue
            table = open(f"{tree}.removals.md", "w", encoding="utf-8")
            command = [sys.executable, script] + (["--composition-only"] if composition_only else []) + \
                ["--tests", first] + (["--then", then] if then else []) + [source, build] + share
            if tree != source:
                # The copy seen at the source's own path: its build's absolute paths and the cache's keys hold.
                command = ["unshare", "-rm", "--propagation", "private", "sh", "-c",
                           'mount --bind "$0" "$1" && shift && exec "$@"', tree, source] + command
            children.append((subprocess.Popen(command, stdout=table, stderr=subprocess.STDOUT, text=True), table))
        for child, table in children:
            child.wait()
            table.close()
    finally:
        # Stopped early: each share puts its file back before the copies go.
        for child, _ in children:
            if child.poll() is None:
                child.terminate()
                child.wait()
        for tree in trees:
            if tree != source:
                shutil.rmtree(tree, ignore_errors=True)
    rows = {}
    for tree in trees:
        path = f"{tree}.removals.md"
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                for line in f:
                    match = re.match(r"\| (\d+) \|", line)
                    if match:
                        rows[int(match.group(1))] = line.rstrip("\n")
            os.remove(path)
    print("| # | connection | failing tests |")
    print("|---|---|---|")
    for number in sorted(rows):
        print(rows[number])
    return 0 if len(rows) == len(numbers) else 1


def stop_on_terminate():
    """A termination ends the run as an error does, so the file being changed is put back first."""
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(1))


def main(argv):
    stop_on_terminate()
    composition_only = "--composition-only" in argv[1:2]
    if composition_only:
        argv = argv[:1] + argv[2:]
    first = COMPOSITION_TESTS
    if len(argv) >= 3 and argv[1] == "--tests":
        first = argv[2]
        argv = argv[:1] + argv[3:]
    then = None
    if len(argv) >= 3 and argv[1] == "--then":
        then = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) == 2 and argv[1] == "--list":
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        missing = 0
        for number, (path, function, begins) in enumerate(REMOVALS, 1):
            with open(os.path.join(root, path), encoding="utf-8") as f:
                found = statement(f.read().split("\n"), function, begins)
            missing += found is None
            where = f"{found[0] + 1}-{found[1] + 1}" if found else "NOT FOUND"
            print(f"{number}\t{path}:{where}\t{function}\t{begins}")
        return 1 if missing else 0
    if len(argv) >= 5 and argv[1] == "--copies":
        return remove_over_copies(int(argv[2]), os.path.abspath(argv[3]), os.path.abspath(argv[4]),
                                  [int(n) for n in argv[5:]], composition_only, first, then)
    if len(argv) < 3:
        print(__doc__)
        return 2
    remove_each(os.path.abspath(argv[1]), os.path.abspath(argv[2]), [int(n) for n in argv[3:]], composition_only,
                first, then)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
