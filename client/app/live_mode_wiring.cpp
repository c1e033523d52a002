/*
 * Connects the live mode's controllers to one another, to the viewer that holds them and to the
 * user server. The context builders prepare the callbacks that the layout controllers are given,
 * and run() then goes through the controllers step by step, handing each its data sources and
 * callbacks before starting it. The callbacks hold the viewer or this object by reference or
 * pointer and look most controllers up when they are raised, so both must outlive the controllers
 * that keep them. Many controllers are optional: a step whose controller is absent returns early,
 * and callbacks that need it do nothing or give a fallback value. The layout controller, the live
 * controls and the event list are used without such a check and must exist before run().
 */
#include "client/app/live_mode_wiring.h"

#include "client/admin/servers/ctrl_servers.h"
#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_device_config_lookup.h"
#include "client/app/live_layout_editor.h"
#include "client/app/live_mode_switch.h"
#include "client/app/live_monitors.h"
#include "client/app/live_person_layouts.h"
#include "client/app/live_server_requests.h"
#include "client/app/person_list_holder.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/layout_status_report.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/controllers/video_tag_layout_view.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/layouts/resolution_store.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/models/generic_model.h"
#include "common/media/tags/video_tag.h"
#include "common/media_engine/svg_task.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/server/kova_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/recorded_video/playback/playback_remote.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <string>

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::network::TNVPacket;

// A layout callback that tells the live controls of a form or panel the layouts made or deleted, through the
// member given (nothing while there are no live controls).
template <typename Form>
std::function<void(Form*)> toLiveControls(TCtrlMainViewer& viewer, void (TCtrlLiveControls::*member)(Form*))
{
    // The viewer is captured by reference and the member pointer by value. The live controls are
    // looked up at each call, so the callback may be installed before they are made, and a
    // replaced controller is found as well.
    return [&viewer, member](Form* made) {
        if (viewer.ctrlLiveControls) {
            (viewer.ctrlLiveControls.get()->*member)(made);
        }
    };
}

}  // namespace

// The layout step comes first because later steps build on it: the playback step passes on the
// playbackRemote made there, and the multi-layout, macro and video wall steps take pointers into
// the layout controller's hooks. Check those dependencies before moving a step.
void LiveModeWiring::run()
{
    // Logged before any step runs, so the line is in the log even if a later step fails.
    logSkippedSteps();
    initializeCtrlLayout();
    initializeMultiLayoutCtrl();
    initializeCtrlLayoutDatabase();
    initializeCtrlLayoutMatch();
    initializeCtrlLayoutKovaSearch();
    initializePersonList();
    initializeMonitorsCtrl();
    initializeViewerMacrosConfigCtrl();
    initializeCtrlLiveControls();
    initializeCtrlEventList();
    initializeCtrlPlayback();
    initializeCtrlExport();
    initializeCtrlEdgeRequest();
    initializeCtrlVideoTagLayout();
    initializeCtrlEdgeRecord();
    initializeVideoWallCtrl();
    initializeSystemWarnings();
}

// Writes one line that names each absent controller with the step it belongs to, joined by commas.
// With only the export and the video wall absent the list reads "initializeCtrlExport
// (TCtrlExport), initializeVideoWallCtrl (VideoWallCtrl)". It only reports: each step makes its
// own check, so a new optional step needs an entry here as well as its early return.
void LiveModeWiring::logSkippedSteps() const
{
    std::string skipped;
    const auto note = [&](bool present, const char* step, const char* controller) {
        if (!present) {
            // The separator is chosen before the text is appended, so the first entry gets none
            // and each later one starts with a comma.
            skipped += (skipped.empty() ? "" : ", ") + std::string(step) + " (" + controller + ")";
        }
    };
    note(viewer_.multiLayoutCtrl != nullptr, "initializeMultiLayoutCtrl", "MultiLayoutCtrl");
    note(viewer_.ctrlLayoutDatabase != nullptr, "initializeCtrlLayoutDatabase", "TCtrlLayoutDatabase");
    note(viewer_.ctrlLayoutMatch != nullptr, "initializeCtrlLayoutMatch", "TCtrlLayoutMatch");
    note(viewer_.ctrlLayoutKovaSearch != nullptr, "initializeCtrlLayoutKovaSearch", "TCtrlLayoutKovaSearch");
    note(viewer_.monitorsCtrl != nullptr, "initializeMonitorsCtrl", "MonitorsCtrl");
    note(viewer_.viewerMacrosConfigCtrl != nullptr, "initializeViewerMacrosConfigCtrl", "ViewerMacrosConfigCtrl");
    note(viewer_.ctrlExport != nullptr, "initializeCtrlExport", "TCtrlExport");
    note(viewer_.ctrlEdgeRequest != nullptr, "initializeCtrlEdgeRequest", "CtrlEdgeRequest");
    note(viewer_.ctrlVideoTagLayout != nullptr, "initializeCtrlVideoTagLayout", "CtrlVideoTagLayout");
    note(viewer_.ctrlEdgeRecording != nullptr, "initializeCtrlEdgeRecord", "CtrlEdgeRecording");
    note(viewer_.videoWallCtrl != nullptr, "initializeVideoWallCtrl", "VideoWallCtrl");
    note(viewer_.ctrlSystemWarnings != nullptr, "initializeSystemWarnings", "CtrlSystemWarnings");
    // The decoder and the servers have no step of their own in run(). Several steps and callbacks
    // test for them, so their absence turns off parts of those steps rather than a whole one.
    note(viewer_.decoderMainCtrl != nullptr, "decoder init", "PelmarDecoderMainCtrl");
    note(viewer_.ctrlServers != nullptr, "server lookups", "CtrlServers");
    if (!skipped.empty()) {
        vms_common::logger::Logger::instance().infof("Live mode without some controllers; skipped: %s",
                                                     skipped.c_str());
    }
}

// Builds the fullest of the four contexts, with both the live hooks and the macro hooks filled.
// The person, search and edge contexts below fill a few live hooks and leave the rest as a new
// LayoutControllerContext has them. The returned context holds references to the viewer and must
// not be used after it is gone.
LayoutControllerContext LiveModeWiring::layoutContext(TCtrlMainViewer& viewer)
{
    // Every callback reaches the live mode through the viewer when it is raised: the parts made after the
    // layout controller (the live controls, the wiring) are found then.
    LayoutControllerContext context;
    LayoutLiveHooks& live = context.live;
    // This is the address of the viewer's own cache, not a copy, so the layouts given this context
    // share one cache with those given the search context.
    live.timelineContext = &viewer.timelineCache;
    live.onMonitorLayoutChanged = [&viewer](ILayoutMonitorView* monitor, bool byCommand) {
        viewer.monitorLayoutChanged(monitor, byCommand);
    };
    live.onViewerSelected = [&viewer](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& shown) {
        viewer.selectDeviceViewer(shown);
    };
    // What the operator is told (a layout a decoder cannot show, a second panel of a single kind): a frameless
    // box with Ok and no title.
    live.showWarning = [](const QString& text) {
        // exec() runs its own event loop until the box is closed. Other events are handled
        // meanwhile, so the code that raised the warning must not count on the live mode being
        // unchanged when the call returns.
        QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
        box.exec();
    };
    live.onLiveControlsAdded = toLiveControls(viewer, &TCtrlLiveControls::addLiveControls);
    live.onLiveControlsRemoved = toLiveControls(viewer, &TCtrlLiveControls::removeLiveControls);
    live.onLiveVideoPanelAdded = toLiveControls(viewer, &TCtrlLiveControls::addLiveVideoPanel);
    live.onLiveVideoPanelRemoved = toLiveControls(viewer, &TCtrlLiveControls::removeLiveVideoPanel);
    live.onTargetPanelAdded = toLiveControls(viewer, &TCtrlLiveControls::addTargetPanel);
    live.onTargetPanelRemoved = toLiveControls(viewer, &TCtrlLiveControls::removeTargetPanel);
    // A pressed button panel runs its viewer macro (the main controller's macro engine, read at each press).
    live.executeMacro = [&viewer](const std::string& macroName) {
        // The request is tested at each press, so a button does nothing until the main controller
        // has set it, and a request set after the wiring still works.
        if (viewer.mainRequests.executeMacro) {
            viewer.mainRequests.executeMacro(macroName);
        }
    };
    // The layout manager's "Show setup menus" box: the main controller shows or hides the setup menus.
    live.onSetupTabsVisible = [&viewer](bool shown) {
        if (viewer.mainRequests.layoutManagerToggled) {
            viewer.mainRequests.layoutManagerToggled(shown);
        }
    };
    // A monitor deleted in the setup leaves the video wall.
    live.onMonitorRemoved = [&viewer](const std::string& title, const std::string& monitorId) {
        if (viewer.mainRequests.monitorRemoved) {
            viewer.mainRequests.monitorRemoved(title, monitorId);
        }
    };
    // The layouts are read again: the decoder control, playback 0 and the event list let go of their panels.
    live.layoutsReset = [&viewer]() { resetLiveViews(viewer); };
    // A camera chosen on a map, where the option makes that an operator's signal rather than a panel's device.
    live.onMapDeviceSignal = [&viewer](uint64_t serverId, int32_t deviceId) {
        viewer.layoutReport().raiseOperatorEvent(serverId, deviceId, "SelectDevice");
    };
    // A layout name that none of the layouts here has is the user server's to judge too (the site's layouts
    // are more than this operator's): the name form accepts it at once, and the server's answer
    // may take that back.
    live.onLayoutNameAccepted = [&viewer](const std::string& name) {
        // The acceptance is set before the name is sent. The other way round, an answer arriving
        // during the send would be overwritten by this line.
        viewer.ctrlLayout->editor().setNameDialogAccept(true);
        // This is the copy that initializeCtrlLayout gave the layouts, not the main controller's
        // current request. Without it the name stays accepted, as no question is sent.
        if (viewer.ctrlLayout->hooks().sendUserServerText2) {
            viewer.ctrlLayout->hooks().sendUserServerText2(name);
        }
    };
    // A change to the layouts stores the whole layouts text with the user server.
    const auto save = [&viewer]() {
        // The layouts text is built only when there is a request to take it.
        if (viewer.mainRequests.saveUserLayouts) {
            viewer.mainRequests.saveUserLayouts(viewer.ctrlLayout->layoutsText());
        }
    };
    // The flag that comes with the change is ignored: a change and an explicit save both store the
    // complete text.
    live.onLayoutsChanged = [save](bool) { save(); };
    live.onSaveLayouts = save;
    // A report object is made for each call from the values passed in, so nothing is kept between
    // two status texts and the lambda captures nothing.
    live.layoutStatusText = [](const std::string& clientId, const std::string& clientName,
                               const std::string& clientAddress, const std::vector<ILayoutMonitorView*>& monitors) {
        return LayoutStatusReport(clientId, clientName, clientAddress).toXml(monitors);
    };

    LayoutMacroHooks& macros = context.macros;
    macros.editButtonMacro = [&viewer](const std::string& key, const QString& current) {
        // Without the macro controller the answer is an empty string, not the current macro;
        // editMapItemMacro below returns the current one in that case.
        return viewer.viewerMacrosConfigCtrl ? viewer.viewerMacrosConfigCtrl->updateButtonMacro(key, current)
                                             : QString();
    };
    macros.findButtonMacro = [&viewer](const std::string& key) {
        return viewer.viewerMacrosConfigCtrl ? viewer.viewerMacrosConfigCtrl->macroNameOf(key) : QString();
    };
    // A map item's macro in the layout editor: the macro of the uid, else the one named by the key, else a new
    // one of that name.
    macros.editMapItemMacro = [&viewer](const std::string& key, const QString& current) {
        // Without the macro controller the map item keeps the macro it has.
        return viewer.viewerMacrosConfigCtrl ? viewer.viewerMacrosConfigCtrl->createButtonMacro(key, current) : current;
    };
    // The macros and multi-layouts that name a layout follow its rename and delete; both are asked before
    // a layout is deleted.
    macros.onLayoutRenamed = [&viewer](const std::string& oldName, const std::string& newName) {
        // The two controllers are tested separately, so a rename still reaches the one that is
        // there when the other is absent.
        if (viewer.viewerMacrosConfigCtrl) {
            viewer.viewerMacrosConfigCtrl->renameLayoutInMacros(oldName, newName);
        }
        if (viewer.multiLayoutCtrl) {
            viewer.multiLayoutCtrl->renameLayout(oldName, newName);
        }
    };
    macros.onLayoutDeleted = [&viewer](const std::string& name) {
        if (viewer.viewerMacrosConfigCtrl) {
            viewer.viewerMacrosConfigCtrl->removeLayoutFromMacros(name);
        }
    };
    macros.isLayoutInMultiLayout = [&viewer](const std::string& name) {
        // Without a multi-layout controller no multi-layout can name the layout, so the answer is
        // false and this question does not hold up a delete.
        return viewer.multiLayoutCtrl ? viewer.multiLayoutCtrl->isLayoutUsed(name) : false;
    };
    macros.macrosUsingLayout = [&viewer](const std::string& name) {
        return viewer.viewerMacrosConfigCtrl ? viewer.viewerMacrosConfigCtrl->macrosUsingLayout(name)
                                             : kova::StringList();
    };
    // A button panel that goes takes its macro with it.
    macros.onButtonMacroRemoved = [&viewer](const QString& macroUid) {
        if (viewer.viewerMacrosConfigCtrl) {
            viewer.viewerMacrosConfigCtrl->deleteMacro(macroUid);
        }
    };
    return context;
}

// Only the reset hook is filled, so a reload of these layouts lets go of the live views just as a
// reload of the operator's layouts does.
LayoutControllerContext LiveModeWiring::personLayoutContext(TCtrlMainViewer& viewer)
{
    LayoutControllerContext context;
    context.live.layoutsReset = [&viewer]() { resetLiveViews(viewer); };
    return context;
}

// Takes the timeline, selection and live-controls hooks of layoutContext, but not those for video
// panels, target panels or macros. The reset of the live views is not set here either:
// initializeCtrlLayoutKovaSearch gives it to the search layout itself.
LayoutControllerContext LiveModeWiring::searchLayoutContext(TCtrlMainViewer& viewer)
{
    LayoutControllerContext context;
    LayoutLiveHooks& live = context.live;
    live.timelineContext = &viewer.timelineCache;
    live.onMonitorLayoutChanged = [&viewer](ILayoutMonitorView* monitor, bool byCommand) {
        viewer.monitorLayoutChanged(monitor, byCommand);
    };
    live.onViewerSelected = [&viewer](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& shown) {
        viewer.selectDeviceViewer(shown);
    };
    live.onLiveControlsAdded = toLiveControls(viewer, &TCtrlLiveControls::addLiveControls);
    live.onLiveControlsRemoved = toLiveControls(viewer, &TCtrlLiveControls::removeLiveControls);
    return context;
}

// A layout made by an edge controller is handed to the main layout controller through this
// context. The database, match, search and video tag controllers get the same link as a callback
// in their own steps.
LayoutControllerContext LiveModeWiring::edgeLayoutContext(TCtrlMainViewer& viewer)
{
    LayoutControllerContext context;
    context.live.onMonitorLayoutChanged = [&viewer](ILayoutMonitorView* monitor, bool byCommand) {
        viewer.monitorLayoutChanged(monitor, byCommand);
    };
    context.live.onLayoutCreated = [&viewer](TLayout* layout) { viewer.ctrlLayout->addExternalLayout(layout); };
    return context;
}

// Gives the layout controller its monitors, servers, user server requests, identity, services and
// editor options, and calls init() only at the end, when all of them are in place. It also makes
// two objects that others use later: the device lookup of the video panels and the remote side of
// the playback.
void LiveModeWiring::initializeCtrlLayout()
{
    TCtrlLayout& layouts = *viewer_.ctrlLayout;
    viewer_.liveMonitors().monitorListChanged();
    if (viewer_.ctrlServers != nullptr) {
        layouts.setServer(viewer_.ctrlServers->serverList());
    }
    // A camera dragged onto a video panel names its device configuration: the servers' device settings
    // give its server and device.
    viewer_.deviceLookup_ = std::make_unique<LiveDeviceConfigLookup>(
        [this] { return viewer_.ctrlServers != nullptr ? viewer_.ctrlServers->serverList() : viewer_.serverList; });
    // The panels get a plain pointer while the viewer keeps the ownership, so the lookup must stay
    // alive as long as a video panel may ask it. The server list is chosen at each lookup: that of
    // the servers controller when there is one, else the viewer's own.
    TfoViewerPanelVideo::setDeviceConfigLookup(viewer_.deviceLookup_.get());

    // Copies of what is set now: a callback the main controller sets later does not reach the layouts.
    LayoutUserServerSends sends;
    // A request that is not set leaves its member of sends as it was constructed. The layouts then
    // have nothing to call for it, which is why onLayoutNameAccepted tests the hook before using
    // it.
    if (viewer_.mainRequests.sendUserServerText1) {
        sends.sendUserServerText1 = viewer_.mainRequests.sendUserServerText1;
    }
    if (viewer_.mainRequests.sendUserServerText2) {
        sends.sendUserServerText2 = viewer_.mainRequests.sendUserServerText2;
    }
    if (viewer_.mainRequests.sendUserServerData) {
        sends.sendUserServerData = viewer_.mainRequests.sendUserServerData;
    }
    // The type of the argument tells replace() which group of settings is meant. The four calls in
    // this step pass the sends, the identity, the services and the editor options.
    layouts.replace(std::move(sends));

    LayoutClientIdentity client;
    // The main controller's settings take precedence for both the id and the name; the viewer's
    // own values serve when there is no main controller. The id becomes decimal text, so 42 is
    // passed as "42".
    const uint64_t id = viewer_.ctrlMain != nullptr ? viewer_.ctrlMain->clientSettings().clientId() : viewer_.clientId;
    client.clientId = std::to_string(id);
    client.clientName = viewer_.ctrlMain != nullptr ? viewer_.ctrlMain->clientSettings().name() : viewer_.clientName;
    // Without the adapter list the address is empty, and the client is still identified by its id
    // and name.
    client.clientAddress = layouts.hooks().localAdapters ? layouts.hooks().localAdapters->addressText() : std::string();
    layouts.replace(std::move(client));
    LayoutServices services;
    // This is the one place where the layouts get the client API as well; the other layout
    // controllers are given the media service alone through mediaServiceOnly().
    services.clientApi = viewer_.clientApi;
    services.mediaService = viewer_.mediaService;
    layouts.replace(std::move(services));
    // The multi-layout dialog lists the layouts' records. The model goes with the layout controller, before
    // the multi-layout controller and its view.
    if (viewer_.multiLayoutCtrl) {
        // The controller may have no records view, in which case there is nothing to attach and
        // the layout model is left as it is.
        if (GenericView* view = viewer_.multiLayoutCtrl->layoutRecordsView()) {
            layouts.hooks().layoutModel.addView(view);
        }
    }

    // The remote commands of the playback go to the layout that mirrors another client's monitor (none:
    // every command does nothing).
    viewer_.playbackRemote =
        std::make_shared<vms_common::kova_core_client::PlaybackRemote>(layouts.hooks().remoteLayout.get());

    // The layout editor: the panel kinds the options offer, the resolutions of the resolutions file and the
    // monitors the new-layout dialog offers; then the controller sets its forms up and installs their
    // callbacks.
    const auto& options = ClientEnvironment::instance().options;
    // The options are read once, here. A change made to them later does not reach the editor until
    // these options are given again.
    LayoutEditorOptions editorOptions;
    editorOptions.audioPanelsEnabled = options.getBool(ClientOption::EnableAudioPanel);
    editorOptions.timelinePanelEnabled = options.getBool(ClientOption::EnableTimelinePanel);
    // The resolution model is a temporary used to read the file; only its items are kept.
    editorOptions.clientResolutions =
        ResolutionListModel(ClientEnvironment::instance().directories.settingsDirectory).items;
    layouts.replace(std::move(editorOptions));
    if (viewer_.layoutEditor) {
        // A null model is passed on when there is no monitors controller, so the editor is told in
        // both cases.
        viewer_.layoutEditor->observeMonitors(viewer_.monitorsCtrl != nullptr ? &viewer_.monitorsCtrl->model()
                                                                              : nullptr);
        // setLayoutManagerChecked() stores the state but can set the box only on a manager that
        // exists at that moment. This callback closes the gap: a manager made later takes the
        // stored state when it is made.
        viewer_.layoutEditor->whenManagerMade([this](TfoLayoutManagerView& manager) {
            manager.setSetupMenusChecked(viewer_.modeSwitch().layoutManagerChecked());
        });
    }
    // Must stay the last call of the step, since the controller sets itself up from what was given
    // above.
    layouts.init();
}

// Ties the multi-layouts to the layouts they name and to the macros that name them. The callbacks
// are set before init(), so anything raised during it already finds them.
void LiveModeWiring::initializeMultiLayoutCtrl()
{
    if (!viewer_.multiLayoutCtrl) {
        return;
    }
    // The controller gets a pointer to the layout controller's own list, so it sees later
    // additions and renames without being given the list again.
    viewer_.multiLayoutCtrl->setLayoutList(&viewer_.ctrlLayout->hooks().layouts);
    viewer_.multiLayoutCtrl->multiLayoutDeleted = [this](const std::string& name) {
        // The macro controller's own step comes later in run(), so it is looked up here when a
        // multi-layout is deleted and not captured now.
        if (viewer_.viewerMacrosConfigCtrl) {
            viewer_.viewerMacrosConfigCtrl->removeMultiLayoutFromMacros(name);
        }
    };
    viewer_.multiLayoutCtrl->multiLayoutRenamed = [this](const std::string& oldName, const std::string& newName) {
        if (viewer_.viewerMacrosConfigCtrl) {
            viewer_.viewerMacrosConfigCtrl->renameMultiLayoutInMacros(oldName, newName);
        }
    };
    viewer_.multiLayoutCtrl->multiLayoutShown = [this](const std::vector<std::string>& layoutNames) {
        viewer_.ctrlLayout->placement().applyMultiLayout(layoutNames);
    };
    // The layout manager's "Manage Multi Layouts" opens the multi-layout controller's editor.
    if (viewer_.layoutEditor) {
        viewer_.layoutEditor->whenManagerMade([this](TfoLayoutManagerView& manager) {
            // The manager may be made long after this step, so the multi-layout controller is
            // tested again at that time.
            if (viewer_.multiLayoutCtrl) {
                viewer_.multiLayoutCtrl->setLayoutManager(&manager);
            }
        });
    }
    viewer_.multiLayoutCtrl->init();
}

// Requests about persons go to the person server, while layouts made here go to the main layout
// controller. Data sources and callbacks are all set before init().
void LiveModeWiring::initializeCtrlLayoutDatabase()
{
    if (!viewer_.ctrlLayoutDatabase) {
        return;
    }
    TCtrlLayoutDatabase& database = *viewer_.ctrlLayoutDatabase;
    database.setMonitors(viewer_.monitorsCtrl);
    database.layoutCreated = [this](TLayout* layout) { viewer_.ctrlLayout->addExternalLayout(layout); };
    // The person server is reached without a test, so it must exist by the time a person callback
    // is raised, though not yet during this step.
    database.referenceImageRequested = [this](int personId) { viewer_.personServer_->requestReferenceImage(personId); };
    database.personImageSaved = [this](vms_common::kova_core::TDatabaseImage* image) {
        viewer_.personServer_->sendPersonImage(image);
    };
    database.personCommand = [this](int personId) { viewer_.personServer_->sendPersonCommand(personId); };
    database.serverIndexChosen = [this](int index) { viewer_.personServer_->selectServerByIndex(index); };
    database.personSearchRequested = [this](kova::StringList* first, kova::StringList* second, int value, bool flag) {
        viewer_.personServer_->requestPersonSearch(first, second, value, flag);
    };
    // A plain pointer: the viewer's person list keeps the ownership and must keep this object
    // while the database and match layouts use it.
    database.setPersonList(viewer_.personList->persons.get());
    if (viewer_.ctrlServers != nullptr) {
        database.setServer(viewer_.ctrlServers->serverList());
    }
    database.setOwner(viewer_.serverRequests().serverObjects());
    database.replace(mediaServiceOnly());
    database.init();
}

// Wired like the database layout, with the same person list and the same target for reference
// images and the server choice, but it also asks for the match list and sends match commands. It
// is given no server list.
void LiveModeWiring::initializeCtrlLayoutMatch()
{
    if (!viewer_.ctrlLayoutMatch) {
        return;
    }
    TCtrlLayoutMatch& match = *viewer_.ctrlLayoutMatch;
    match.setMonitors(viewer_.monitorsCtrl);
    match.setOwner(viewer_.serverRequests().serverObjects());
    match.layoutCreated = [this](TLayout* layout) { viewer_.ctrlLayout->addExternalLayout(layout); };
    match.matchListRequested = [this]() { viewer_.personServer_->requestMatchList(); };
    match.setMatchCommandHandler(
        [this](vms_common::kova_core::TKovaMatch* found) { viewer_.personServer_->sendMatchCommand(found); });
    match.referenceImageRequested = [this](int personId) { viewer_.personServer_->requestReferenceImage(personId); };
    match.serverIndexChosen = [this](int index) { viewer_.personServer_->selectServerByIndex(index); };
    match.setPersonList(viewer_.personList->persons.get());
    match.replace(mediaServiceOnly());
    match.init();
}

// The search layout wraps a layout controller of its own. The servers, the services and init() go
// to that inner one through layouts(), while the monitors, the owner and the callbacks are set on
// the wrapper.
void LiveModeWiring::initializeCtrlLayoutKovaSearch()
{
    if (!viewer_.ctrlLayoutKovaSearch) {
        return;
    }
    LiveSearchLayout& search = *viewer_.ctrlLayoutKovaSearch;
    search.setMonitors(viewer_.monitorsCtrl);
    if (viewer_.ctrlServers != nullptr) {
        search.layouts().setServer(viewer_.ctrlServers->serverList());
    }
    // The result goes back to the search layout: 0 when the text was handed over, -1 when there is
    // no engine or no SVG task.
    search.svgOverlayRequested = [this](uint64_t serverId, int32_t deviceId, const kova::TDateTime& time,
                                        const std::string& text) {
        return renderSvgOverlay(serverId, deviceId, time, text);
    };
    search.layoutCreated = [this](TLayout* layout) { viewer_.ctrlLayout->addExternalLayout(layout); };
    // The result of the send is returned, so the search layout can tell how its request went.
    search.searchRequestReady = [this](uint64_t serverId, TNVPacket* packet) {
        return viewer_.serverRequests().sendSearchRequest(serverId, packet);
    };
    search.layoutsReset = [this]() { resetLiveViews(viewer_); };
    search.setOwner(viewer_.serverRequests().serverObjects());
    search.layouts().replace(mediaServiceOnly());
    search.layouts().init();
}

void LiveModeWiring::initializePersonList()
{
    // The receiver is whichever server is current when the packet is sent, not the one current
    // during the wiring.
    viewer_.personList->sendPacket = [this](TNVPacket* packet) {
        viewer_.personServer_->sendPacketToCurrentServer(packet);
    };
}

// Routes what is chosen on the monitors and in their menus to the controller concerned. No init()
// follows here; the step only sets callbacks.
void LiveModeWiring::initializeMonitorsCtrl()
{
    if (viewer_.monitorsCtrl == nullptr) {
        return;
    }
    // The video wall's own step runs much later, so a change of the monitors before that must find
    // it through this test.
    viewer_.monitorsCtrl->videoWallChanged = [this]() {
        if (viewer_.videoWallCtrl != nullptr) {
            viewer_.videoWallCtrl->updateVideoWallButton();
        }
    };
    viewer_.monitorsCtrl->relay().monitorChosen = [this](ILayoutMonitorView* monitor) {
        showDecoderForMonitor(monitor);
    };
    // A null window takes the decoder off the monitor window; entering the setup mode and
    // resetLiveViews() do the same.
    viewer_.monitorsCtrl->relay().decoderClosed = [this]() {
        if (viewer_.decoderMainCtrl) {
            viewer_.decoderMainCtrl->showInMonitorWindow(nullptr);
        }
    };
    viewer_.monitorsCtrl->relay().menuItemChosen = [this](const QString& item) {
        viewer_.liveMonitors().menuItemChosen(item);
    };
    // This choice names the multi-layout by its name, while onShowMultiLayout below passes a uid.
    // The two go to different methods, so their arguments must not be swapped.
    viewer_.monitorsCtrl->relay().multiLayoutChosen = [this](const QString& name) {
        if (viewer_.multiLayoutCtrl) {
            viewer_.multiLayoutCtrl->showMultiLayoutByName(name);
        }
    };
    viewer_.monitorsCtrl->monitorListChanged = [this]() { viewer_.liveMonitors().monitorListChanged(); };
    // The monitors' own events that concern the layouts: a monitor deleted in the setup, and the choices of a
    // monitor window's menu (a camera for the current panel, a camera sequence, a layout for that monitor).
    viewer_.monitorsCtrl->onMonitorRemoving = [this](TKovaMonitor* monitor) {
        viewer_.ctrlLayout->monitorRemoving(monitor);
    };
    // Qt's string is converted to UTF-8 for the layout controller. onShowLayout below passes its
    // tags on as Qt strings.
    viewer_.monitorsCtrl->relay().onShowDevice = [this](const QString& uid) {
        viewer_.ctrlLayout->panelDevices().setDeviceByUid(uid.toStdString());
    };
    viewer_.monitorsCtrl->relay().onShowDeviceGroup = [this](const QString& uid) {
        viewer_.ctrlLayout->cameraSequences().startSequenceByGroupUid(uid.toStdString());
    };
    viewer_.monitorsCtrl->relay().onShowLayout = [this](const QString& monitorTag, const QString& layoutTag) {
        viewer_.ctrlLayout->placement().showLayoutOnTaggedMonitor(monitorTag, layoutTag);
    };
    // The menu names a multi-layout by its uid (the monitor was already selected by the monitors controller).
    viewer_.monitorsCtrl->relay().onShowMultiLayout = [this](const QString& uid) {
        if (viewer_.multiLayoutCtrl) {
            viewer_.multiLayoutCtrl->chooseMultiLayout(uid);
        }
    };
}

// Gives the macro editor the lists a macro can refer to, then connects the macros to the user
// server and the button panels. The lists are passed as pointers to the controllers' own data, so
// those controllers must outlive the editor's use of them.
void LiveModeWiring::initializeViewerMacrosConfigCtrl()
{
    if (!viewer_.viewerMacrosConfigCtrl) {
        return;
    }
    MacroEditorSources parts;
    // The multi-layouts and the monitors may be null when their controllers are absent; the
    // layouts, the added layouts and the camera sequences come from the layout controller and are
    // always set.
    parts.multiLayouts = viewer_.multiLayoutCtrl ? viewer_.multiLayoutCtrl->multiLayoutModel() : nullptr;
    parts.layouts = &viewer_.ctrlLayout->hooks().layouts;
    parts.addedLayouts = &viewer_.ctrlLayout->hooks().externalLayouts;
    parts.monitors = viewer_.monitorsCtrl != nullptr ? &viewer_.monitorsCtrl->model() : nullptr;
    parts.cameraSequences = &viewer_.ctrlLayout->hooks().sequences.deviceSequences();
    // Done before init(), so the sources are known when the macro controller starts.
    viewer_.mergeMacroSources(parts);
    // The request is looked up at each send, so one set later by the main controller still takes
    // effect, unlike the two text requests copied into the layouts in initializeCtrlLayout.
    viewer_.viewerMacrosConfigCtrl->sendMacrosText = [this](const std::string& text) {
        if (viewer_.mainRequests.sendUserServerText3) {
            viewer_.mainRequests.sendUserServerText3(text);
        }
    };
    // A macro deleted on the page leaves the button panels that ran it.
    viewer_.viewerMacrosConfigCtrl->macroDeleted = [this](const QString& macroUid) {
        // The counterpart of onButtonMacroRemoved in layoutContext: there a removed panel deletes
        // its macro, here a deleted macro is taken out of the panels.
        if (viewer_.ctrlLayout) {
            viewer_.ctrlLayout->removeButtonMacroReferences(macroUid);
        }
    };
    // A renamed macro: the button panels it now names run it.
    viewer_.viewerMacrosConfigCtrl->macroRenamed = [this](const QString& macroUid) {
        if (viewer_.ctrlLayout) {
            viewer_.ctrlLayout->updateButtonPanels(macroUid);
        }
    };
    viewer_.viewerMacrosConfigCtrl->init();
}

// The live controls are used without a test, so they must exist before run(). The callbacks of
// toLiveControls do test for them, because a layout may raise those earlier.
void LiveModeWiring::initializeCtrlLiveControls()
{
    viewer_.ctrlLiveControls->onDevicePtzSettingsChanged = [this](uint64_t serverId, int32_t deviceId) {
        viewer_.serverRequests().storePtzSettings(serverId, deviceId);
    };
    viewer_.ctrlLiveControls->onBookmark = [this]() { addBookmark(); };
    // The 3D PTZ mode: every video panel's rectangle mode.
    viewer_.ctrlLiveControls->on3DPtzChanged = [this](bool on) {
        viewer_.ctrlLayout->panelDevices().setRegionDrawing(on);
    };
    viewer_.ctrlLiveControls->init();
}

// Connects the event list to the servers, to playback 0 and to the timelines. The event list must
// exist before this step, and at least one playback must be there when an event is shown.
void LiveModeWiring::initializeCtrlEventList()
{
    TCtrlEventList& events = *viewer_.ctrlEventList;
    events.findServer = [this](unsigned long long serverId) { return viewer_.serverRequests().findServer(serverId); };
    // Without the servers controller the names are not completed and the result is false.
    events.completeNames = [this](vms_common::kova_core_client::SignalViewer& event) {
        return viewer_.ctrlServers != nullptr && viewer_.ctrlServers->sessions().completeSignalNames(event);
    };
    // Choosing an event moves playback 0 only; the other playbacks keep their position.
    events.showEventTime = [this](const kova::TDateTime& time, const std::string& imageId) {
        viewer_.playbacks[0].setPlaybackDateTimeWithoutNotify(time, imageId);
    };
    // Copied once here, so the event list does not follow a later change of the option.
    events.eventTimeInMilliseconds =
        ClientEnvironment::instance().options.getBool(ClientOption::EventTimeInMilliSeconds);
    // The ids of the chosen device are not needed: playback 0 is stopped whichever camera it is,
    // and the export takes its viewer from the event playback panel.
    events.eventDeviceSelected = [this](unsigned long long, int) { stopPlaybackAndExportEvent(); };
    // An event's camera went onto the event playback panel, or the event panels left: the timelines list the
    // playback cameras of their controller again.
    events.eventPanelsChanged = [this]() { viewer_.ctrlLayout->timelines().syncTimelines(); };
}

// Gives each playback the same callbacks, its own synchronizer and then activates it. The
// callbacks do not capture the index, so the controllers they call cannot tell from them which
// playback raised the event.
void LiveModeWiring::initializeCtrlPlayback()
{
    for (size_t index = 0; index < viewer_.playbacks.size(); ++index) {
        TCtrlPlayback& playback = viewer_.playbacks[index];
        // A position change in any of the playbacks ends the automatic selection of events.
        playback.onPositionChanged = [this]() { viewer_.ctrlEventList->setAutoSelectEvent(false); };
        playback.onExportVideo = [this](ExportVideoData* data) {
            uint64_t serverId = 0;
            int32_t deviceId = 0;
            // The camera is asked for when the export starts, so it is the one selected then and
            // not the one selected during the wiring. Both ids stay 0 if the call does not fill
            // them.
            viewer_.ctrlLayout->panelDevices().selectedPlaybackDevice(serverId, deviceId);
            if (viewer_.ctrlExport) {
                viewer_.ctrlExport->controller().exportVideo(data, serverId, deviceId, false, "");
            }
        };
        playback.onExportImage = [this]() {
            if (viewer_.ctrlExport) {
                viewer_.ctrlExport->controller().exportImage();
            }
        };
        playback.onBookmark = [this]() { addBookmark(); };
        playback.onExportVideoTag = [this](ExportVideoData* data) {
            if (viewer_.ctrlExport) {
                viewer_.ctrlExport->controller().createVideoTag(data);
            }
        };
        playback.onAudioChanged = [this](bool on) {
            // The viewer holds the media service weakly. lock() keeps it alive for the length of
            // this call, and nothing happens when it is already gone.
            if (const std::shared_ptr<vms_common::kova_core_client::IMediaService> media =
                    viewer_.mediaService.lock()) {
                media->setPlaybackAudio(on);
            }
        };
        // The synchronizer is picked by the playback's index, so the second playback (index 1)
        // gets number 1. Without an engine the playbacks are still activated, but with no
        // synchronizer set here.
        if (viewer_.clientEngine) {
            playback.setPlaybackSynchronizer(
                viewer_.clientEngine->getPlaybackSynchronizer(static_cast<int32_t>(index)));
        }
        // Only the first playback can steer another client's monitor. The remote object was made
        // in initializeCtrlLayout, so that step has to run before this one.
        if (index == 0) {
            playback.setRemote(viewer_.playbackRemote);
        }
        // Comes after the callbacks, the synchronizer and the remote, so an activated playback is
        // already fully connected.
        playback.activate();
    }
}

// The export is given the synchronizer and store task only when there is an engine, but the
// playbacks and the layout controller in either case.
void LiveModeWiring::initializeCtrlExport()
{
    if (!viewer_.ctrlExport) {
        return;
    }
    if (viewer_.clientEngine) {
        viewer_.ctrlExport->controller().setExportSynchronizer(viewer_.clientEngine->exportSynchronizer());
        viewer_.ctrlExport->controller().setExportStoreTask(viewer_.clientEngine->exportStoreTask());
    }
    // The address of the viewer's whole collection of playbacks, which must not be moved or
    // destroyed while the export uses it.
    viewer_.ctrlExport->setPlaybacks(&viewer_.playbacks);
    viewer_.ctrlExport->setLayoutController(viewer_.ctrlLayout.get());
    viewer_.ctrlExport->progress().init();
}

// The names are passed as a plain pointer before init(); the viewer keeps the ownership.
void LiveModeWiring::initializeCtrlEdgeRequest()
{
    if (!viewer_.ctrlEdgeRequest) {
        return;
    }
    CtrlEdgeRequest& requests = *viewer_.ctrlEdgeRequest;
    requests.setDeviceNames(viewer_.deviceNames.get());
    requests.init();
}

// Sets the callbacks and the media service, starts the controller and only then gives it the
// timeline text.
void LiveModeWiring::initializeCtrlVideoTagLayout()
{
    if (!viewer_.ctrlVideoTagLayout) {
        return;
    }
    CtrlVideoTagLayout& tags = *viewer_.ctrlVideoTagLayout;
    tags.onDeviceViewerShown = [this](const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer) {
        viewer_.selectDeviceViewer(viewer);
    };
    // Its panels raise their events to the layout controller like those of the operator's layouts.
    tags.onLayoutCreated = [this](TLayout* layout) {
        // The events are assigned before the layout is added, so it is already connected when the
        // layout controller takes it in.
        viewer_.ctrlLayout->assignLayoutEvents(layout);
        viewer_.ctrlLayout->addExternalLayout(layout);
    };
    // The export of the selected tag's camera, named by the tag's title; nothing without a selected tag.
    tags.onExportVideo = [this](ExportVideoData* data) {
        // The tag is held by a shared pointer, so it stays valid through the export even if the
        // selection changes meanwhile.
        const std::shared_ptr<vms_common::kova_storage::VideoTag> tag =
            viewer_.ctrlVideoTagLayout->view().getSelectedVideoTag();
        if (viewer_.ctrlExport && tag) {
            // The camera comes from the tag and not from the selected playback panel. The last two
            // arguments also differ from the playback export, which passes false and an empty
            // name.
            viewer_.ctrlExport->controller().exportVideo(data, tag->serverId, tag->deviceId, true, tag->title);
        }
    };
    tags.mediaService = viewer_.mediaService;
    tags.init();
    // Its timeline's name text is the one the other controllers are given (the operator's name), also when
    // that came before the layout was set up.
    tags.setTimelineText(viewer_.ctrlLayout->hooks().userName);
}

// Passes on the monitors, the two image requesters and, where present, the servers and the
// engine's preview synchronizer, all before init().
void LiveModeWiring::initializeCtrlEdgeRecord()
{
    if (!viewer_.ctrlEdgeRecording) {
        return;
    }
    CtrlEdgeRecording& recordings = *viewer_.ctrlEdgeRecording;
    recordings.setLayoutMonitors(viewer_.liveMonitors().monitorList());
    recordings.thumbnailRequester = viewer_.imageRequester;
    recordings.setEdgeRecordingPreviewImageRequester(viewer_.previewImageRequester);
    if (viewer_.ctrlServers != nullptr) {
        recordings.setServer(viewer_.ctrlServers->serverList());
    }
    if (viewer_.clientEngine) {
        recordings.setSynchronizer(viewer_.clientEngine->edgeRecordingImageSynchronizer());
    }
    recordings.init();
}

// Gives the video wall its monitors and layouts, and lets it place a layout, choose a remote
// monitor and open the decoder through this object. These helpers are shared with other steps, so
// a change in one affects more than the wall.
void LiveModeWiring::initializeVideoWallCtrl()
{
    if (viewer_.videoWallCtrl == nullptr) {
        return;
    }
    // The bar is null without a monitors controller; the wall is then set up without a primary
    // bar.
    viewer_.videoWallCtrl->setPrimaryBar(
        viewer_.monitorsCtrl != nullptr ? viewer_.monitorsCtrl->windows().primaryMonitorBar() : nullptr);
    viewer_.videoWallCtrl->setLayoutList(&viewer_.ctrlLayout->hooks().layouts);
    viewer_.videoWallCtrl->setMonitors(viewer_.monitorsCtrl);
    viewer_.videoWallCtrl->layoutChosenForMonitor = [this](ILayoutMonitorView* monitor, const std::string& name) {
        showLayoutOnMonitorByName(monitor, name);
    };
    // The result of the choice goes back to the wall, unlike the callbacks around it that only
    // pass a choice on.
    viewer_.videoWallCtrl->remoteMonitorChosen = [this](ILayoutMonitorView* monitor) {
        return viewer_.liveMonitors().setRemoteMonitor(monitor);
    };
    viewer_.videoWallCtrl->monitorChosen = [this](ILayoutMonitorView* monitor) { showDecoderForMonitor(monitor); };
    viewer_.videoWallCtrl->monitorAtPrimary = [this]() { return monitorAtPrimaryPosition(); };
    viewer_.videoWallCtrl->init();
}

// The server list may be null here. The parent window is set after init(), and it is the primary
// window at the time of the wiring.
void LiveModeWiring::initializeSystemWarnings()
{
    if (!viewer_.ctrlSystemWarnings) {
        return;
    }
    viewer_.ctrlSystemWarnings->setServerList(viewer_.ctrlServers != nullptr ? viewer_.ctrlServers->serverList()
                                                                             : nullptr);
    viewer_.ctrlSystemWarnings->setExecuteAction(viewer_.mainRequests.executeAction);
    viewer_.ctrlSystemWarnings->init();
    viewer_.ctrlSystemWarnings->setParentWindow(viewer_.liveMonitors().primaryWindow());
}

// Returns 0 once the text has been handed to the engine's SVG task and -1 when there is no engine
// or no task. A 0 says nothing about whether the overlay has been drawn.
int LiveModeWiring::renderSvgOverlay(uint64_t serverId, int32_t deviceId, const kova::TDateTime& time,
                                     const std::string& text)
{
    if (!viewer_.clientEngine || !viewer_.clientEngine->svgTask()) {
        return -1;
    }
    viewer_.clientEngine->svgTask()->setSvg(serverId, deviceId, time, text);
    return 0;
}

void LiveModeWiring::showDecoderForMonitor(ILayoutMonitorView* monitor)
{
    // In the setup mode the decoder must stay hidden, since the setup pages take the same area and
    // enterSetupMode() has just taken it off. The flag is the one setSetupMode() stores in the
    // viewer.
    if (viewer_.setupMode || !viewer_.decoderMainCtrl || monitor == nullptr) {
        return;
    }
    // The decoder appears in the primary window whichever monitor was chosen; the monitor only
    // decides which decoder is selected there.
    viewer_.decoderMainCtrl->showInMonitorWindow(viewer_.liveMonitors().primaryWindow());
    viewer_.decoderMainCtrl->selectDecoderOf(monitor);
}

void LiveModeWiring::showLayoutOnMonitorByName(ILayoutMonitorView* monitor, const std::string& layoutName)
{
    // A null monitor is ignored, so the video wall may report a choice without one.
    if (monitor != nullptr) {
        viewer_.ctrlLayout->placement().showNamedLayoutOn(monitor, layoutName);
    }
}

// Finds the wall's monitor at the place of the primary window, in three cases: null without a
// primary monitor, the primary monitor itself when it has no window or there is no video wall, and
// otherwise what the wall finds at the window's position.
ILayoutMonitorView* LiveModeWiring::monitorAtPrimaryPosition()
{
    ILayoutMonitorView* primary = viewer_.liveMonitors().primaryMonitor();
    if (primary == nullptr) {
        return nullptr;
    }
    QWidget* window = primary->window();
    if (window == nullptr || viewer_.videoWallCtrl == nullptr) {
        return primary;
    }
    // The window's own top left corner (0, 0) is turned into desktop coordinates. For a window
    // whose corner lies at (1920, 0) on the desktop, the wall is asked for the monitor at (1920,
    // 0).
    return viewer_.videoWallCtrl->monitorAt(window->mapToGlobal(QPoint(0, 0)));
}

// Runs when an event's camera is selected: playback 0 stops, and the export then works on the
// viewer of the event playback panel.
void LiveModeWiring::stopPlaybackAndExportEvent()
{
    viewer_.playbacks[0].stopIfPlaying();
    TfoViewerPanelEventPlayback* panel = viewer_.ctrlEventList->eventPlaybackPanel();
    // Without an export controller, a panel or a viewer in it, the export keeps its former
    // selection, but the playback has been stopped all the same.
    if (viewer_.ctrlExport && panel != nullptr && panel->viewer()) {
        viewer_.ctrlExport->setViewerSelection(panel->viewer());
    }
}

// Shared by the live controls and the playbacks, so a bookmark takes the same way through the
// export controller from both. Without that controller the request is dropped.
void LiveModeWiring::addBookmark()
{
    if (viewer_.ctrlExport) {
        viewer_.ctrlExport->controller().addBookmark();
    }
}

// Lets go of the panels before layouts are read again. The viewer comes as a parameter because the
// callbacks made in layoutContext and personLayoutContext capture only the viewer and not this
// object.
void LiveModeWiring::resetLiveViews(TCtrlMainViewer& viewer)
{
    if (viewer.decoderMainCtrl) {
        viewer.decoderMainCtrl->showInMonitorWindow(nullptr);
    }
    if (viewer.clientEngine) {
        // Only synchronizer 0 is stopped, and a null result is skipped, so a reset before that
        // playback is set up does no harm.
        if (auto sync = viewer.clientEngine->findPlaybackSynchronizer(0)) {
            sync->stopPlayback();
        }
    }
    // Done whether or not there is a decoder or an engine, so the event list does not keep a panel
    // of the layouts being replaced.
    viewer.ctrlEventList->clearEventListPanel();
}

// Leaves clientApi as a new LayoutServices has it. The database, match and search layouts are
// given this, each as a separate copy.
LayoutServices LiveModeWiring::mediaServiceOnly() const
{
    LayoutServices services;
    services.mediaService = viewer_.mediaService;
    return services;
}
