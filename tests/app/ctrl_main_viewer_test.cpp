// The live-mode root controller: what it builds and destroys in which order, the wiring steps of init, the
// sequences the main controller runs (server list, user applied, live mode, logout, stop), the forwarding
// operations as one table, and the layout texts other clients report for their monitors.
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_mode_switch.h"
#include "client/app/live_monitors.h"
#include "client/app/live_server_requests.h"
#include "client/app/live_user_texts.h"

#include "client/app/ctrl_main.h"
#include "client/app/live_layout_editor.h"
#include "client/app/live_server_events.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/person_list_holder.h"
#include "client/app/setup/setup_layouts_page.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/controllers/storage_export.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/editor/new_layout_dialog.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_area_selection.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/files/file_paths.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/media/tags/video_tag.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/app/live_mode_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using live_test::CallLog;
using live_test::liveInOrder;
using live_test::LiveTestMonitor;
using vms_common::kova_core_client::OperatorRights;
using vms_common::kova_core_client::TDeviceViewer;

// The screens the fakes' makers made, for the checks of what their controllers handed them.
struct LiveMadeScreens {
    live_test::LiveFakeEdgeRequestView* requestView = nullptr;
    live_test::LiveFakeVideoTagView* tagView = nullptr;
    live_test::LiveFakeEdgeRecordingView* recordingView = nullptr;
};

class LiveModeOrder : public live_test::LiveModeFixture {
protected:
    // The next make's screens are noted in the returned record (it lives in the fixture).
    const LiveMadeScreens& keepScreens()
    {
        adjustParts = [this](LiveModeParts& parts) {
            parts.edgeRequestView = [this] {
                auto view = std::make_unique<live_test::LiveFakeEdgeRequestView>(log);
                screens_.requestView = view.get();
                return view;
            };
            parts.videoTagView = [this] {
                auto view = std::make_unique<live_test::LiveFakeVideoTagView>(log);
                screens_.tagView = view.get();
                return view;
            };
            parts.edgeRecordingView = [this] {
                auto view = std::make_unique<live_test::LiveFakeEdgeRecordingView>(log);
                screens_.recordingView = view.get();
                return view;
            };
        };
        return screens_;
    }

private:
    LiveMadeScreens screens_;
};

const std::vector<std::string> kLiveMadeInOrder = {
    "+Macros",   "+EdgeRequestView", "+VideoTagView", "+MultiLayout",        "+Decoder",      "+Export",
    "+Database", "+Match",           "+Search",       "+IEdgeRecordingView", "+PreviewCache", "+SystemWarnings"};
// The edge recordings' preview cache goes with its controller (just before its screen).
const std::vector<std::string> kLiveDestroyedInOrder = {
    "~SystemWarnings", "~PreviewCache", "~IEdgeRecordingView", "~Search",       "~Match",           "~Database",
    "~Export",         "~Decoder",      "~MultiLayout",        "~VideoTagView", "~EdgeRequestView", "~Macros"};

void liveExpectEachDestroyedOnce(const CallLog& log)
{
    for (const std::string& gone : kLiveDestroyedInOrder) {
        EXPECT_EQ(log.count(gone), 1u) << gone;
    }
}

TEST_F(LiveModeOrder, ConstructionAndTeardownWithoutInit)
{
    make();
    EXPECT_TRUE(liveInOrder(log, kLiveMadeInOrder));
    // The person list goes to the database layout and to export, after everything is made.
    EXPECT_TRUE(liveInOrder(log, {"+SystemWarnings", "Database.setPersonList", "Export.setPersonList"}));
    EXPECT_EQ(database().persons, viewer->personList->persons.get());
    // Until the first server list the macros see an empty placeholder for the camera names.
    EXPECT_EQ(macros().bundle.deviceNames, viewer->placeholderDeviceNames.get());
    log.clear();
    viewer.reset();
    EXPECT_TRUE(liveInOrder(log, kLiveDestroyedInOrder));
    liveExpectEachDestroyedOnce(log);
}

TEST_F(LiveModeOrder, TeardownAfterInitDeletesEveryControllerOnce)
{
    makeAndInit();
    viewer->setServerList(&serverList);
    viewer->userApplied();
    viewer.reset();
    EXPECT_TRUE(liveInOrder(log, kLiveDestroyedInOrder));
    liveExpectEachDestroyedOnce(log);
}

TEST_F(LiveModeOrder, InitRunsItsStepsInOrder)
{
    const LiveMadeScreens& made = keepScreens();
    make();
    attach();
    std::vector<std::string> sent;
    viewer->mainRequests.sendUserServerText1 = [&](const std::string& text) { sent.push_back("text1 " + text); };
    viewer->mainRequests.sendUserServerData = [&](const std::string& text, const void*, int size) {
        sent.push_back("data " + text + " " + std::to_string(size));
    };
    log.clear();
    viewer->init();
    EXPECT_TRUE(liveInOrder(log, {
                                     "MultiLayout.setLayoutList",
                                     "MultiLayout.init",
                                     "Database.setMonitors",
                                     "Database.setPersonList",
                                     "Database.setServer list",
                                     "Database.setOwner 0",
                                     "Database.init",
                                     "Match.setMonitors",
                                     "Match.setOwner 0",
                                     "Match.setMatchCommandHandler",
                                     "Match.setPersonList",
                                     "Match.init",
                                     "Search.setMonitors",
                                     "Search.setServer list",
                                     "Search.setOwner 0",
                                     "Search.init",
                                     "Macros.init",
                                     "Export.setPlaybacks",
                                     "Export.setLayoutController",
                                     "Export.init",
                                     "EdgeRequestView.setDeviceNameLookup",
                                     "VideoTagView.connectSignals",
                                     "IEdgeRecordingView.init",
                                     "VideoWall.setPrimaryBar",
                                     "VideoWall.setLayoutList",
                                     "VideoWall.setMonitors",
                                     "VideoWall.init",
                                     "SystemWarnings.setServerList list",
                                     "SystemWarnings.setExecuteAction empty",
                                     "SystemWarnings.init",
                                     "SystemWarnings.setParentWindow window",
                                     "Decoder.init",
                                     "ClientApi.setPlaybacks",
                                 }));
    EXPECT_EQ(api.playbacks, &viewer->playbacks);
    // The layout controller: the timeline cache, the monitors, the command API, this client's identity.
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    EXPECT_EQ(layouts.hooks().timelineContext, &viewer->timelineCache);
    EXPECT_EQ(layouts.hooks().monitors, monitors.list);
    EXPECT_EQ(layouts.hooks().clientApi, &api);
    EXPECT_EQ(layouts.hooks().clientId, "0");
    EXPECT_EQ(search().base.hooks().timelineContext, &viewer->timelineCache);
    // The built-in layouts join the layouts monitors can show, in the order of their steps; the edge
    // requests list the camera names of all servers, the edge recordings use the server list and monitors.
    ASSERT_EQ(layouts.hooks().externalLayouts.Count(), 3);
    EXPECT_EQ(layouts.hooks().externalLayouts[0], &viewer->ctrlEdgeRequest->layout());
    EXPECT_EQ(layouts.hooks().externalLayouts[1], &viewer->ctrlVideoTagLayout->layout());
    EXPECT_EQ(layouts.hooks().externalLayouts[2], &viewer->ctrlEdgeRecording->layout());
    EXPECT_EQ(layouts.hooks().externalLayouts[1]->sectionName, "Video Tags");
    ASSERT_NE(made.requestView, nullptr);
    EXPECT_EQ(made.requestView->names, viewer->deviceNames.get());
    EXPECT_EQ(viewer->ctrlEdgeRecording->hooks().servers, &serverList);
    EXPECT_EQ(viewer->ctrlEdgeRecording->hooks().monitors, monitors.list);
    EXPECT_EQ(viewer->ctrlVideoTagLayout->playbackPanels().size(), 5u);
    // The layout editor's new-layout dialog and the multi-layout dialog follow the layouts' records; the
    // manager joins them when the editor first needs it.
    std::vector<GenericView*> recordViews = {&viewer->layoutEditor->newLayout(), &multi().recordsView};
    EXPECT_EQ(viewer->layoutEditor->manager(), nullptr);
    EXPECT_EQ(layouts.hooks().layoutModel.registeredViews(), recordViews);
    ASSERT_NE(layouts.layoutManagerForm(), nullptr);
    recordViews.push_back(viewer->layoutEditor->manager());
    EXPECT_EQ(layouts.hooks().layoutModel.registeredViews(), recordViews);
    // The macro editors' sources: the multi-layouts, the layouts, the layouts of the other controllers, the
    // monitors and the camera sequences.
    EXPECT_EQ(macros().bundle.multiLayouts, &multi().model);
    EXPECT_EQ(macros().bundle.layouts, &layouts.hooks().layouts);
    EXPECT_EQ(macros().bundle.addedLayouts, &layouts.hooks().externalLayouts);
    EXPECT_EQ(macros().bundle.monitors, &monitors.model());
    EXPECT_EQ(macros().bundle.cameraSequences, &layouts.hooks().sequences.deviceSequences());
    // The live controls were initialised (their tour editor exists) and both playback controllers tick.
    EXPECT_NE(viewer->ctrlLiveControls->editor(), nullptr);
    EXPECT_TRUE(viewer->playbacks[0].timer()->isActive());
    EXPECT_TRUE(viewer->playbacks[1].timer()->isActive());
    ASSERT_TRUE(viewer->playbackRemote);

    // The copies of the user-server sends: those set at init reach the layouts, the one set later never.
    viewer->mainRequests.sendUserServerText2 = [&](const std::string& text) { sent.push_back("text2 " + text); };
    ASSERT_TRUE(layouts.hooks().sendUserServerText1);
    ASSERT_TRUE(layouts.hooks().sendUserServerData);
    EXPECT_FALSE(layouts.hooks().sendUserServerText2);
    layouts.hooks().sendUserServerText1("map.png");
    layouts.hooks().sendUserServerData("map.png", "ab", 2);
    EXPECT_EQ(sent, (std::vector<std::string>{"text1 map.png", "data map.png 2"}));
}

TEST_F(LiveModeOrder, EveryInterfaceEmptySkipsItsStepsAndNamesThemOnce)
{
    make(false);
    viewer->init();
    size_t skippedLines = 0;
    std::string listed;
    for (const vexor::test::RecordingLogSink::Line& line : sink_->lines()) {
        if (line.text.find("skipped:") != std::string::npos) {
            ++skippedLines;
            listed = line.text;
        }
    }
    EXPECT_EQ(skippedLines, 1u);
    EXPECT_EQ(viewer->ctrlEdgeRequest, nullptr);
    EXPECT_EQ(viewer->ctrlVideoTagLayout, nullptr);
    EXPECT_EQ(viewer->ctrlEdgeRecording, nullptr);
    EXPECT_EQ(viewer->ctrlLayout->hooks().externalLayouts.Count(), 0);
    for (const char* step :
         {"initializeMultiLayoutCtrl (MultiLayoutCtrl)", "initializeCtrlLayoutDatabase (TCtrlLayoutDatabase)",
          "initializeCtrlLayoutMatch (TCtrlLayoutMatch)", "initializeCtrlLayoutKovaSearch (TCtrlLayoutKovaSearch)",
          "initializeMonitorsCtrl (MonitorsCtrl)", "initializeViewerMacrosConfigCtrl (ViewerMacrosConfigCtrl)",
          "initializeCtrlExport (TCtrlExport)", "initializeCtrlEdgeRequest (CtrlEdgeRequest)",
          "initializeCtrlVideoTagLayout (CtrlVideoTagLayout)", "initializeCtrlEdgeRecord (CtrlEdgeRecording)",
          "initializeVideoWallCtrl (VideoWallCtrl)", "initializeSystemWarnings (CtrlSystemWarnings)",
          "decoder init (PelmarDecoderMainCtrl)", "server lookups (CtrlServers)"}) {
        EXPECT_NE(listed.find(step), std::string::npos) << step << " in " << listed;
    }
    // The real controllers of the live mode are still wired and run.
    EXPECT_TRUE(viewer->playbacks[0].timer()->isActive());
    EXPECT_NE(viewer->ctrlLiveControls->editor(), nullptr);
    // The operations that need a missing controller do nothing.
    viewer->setServerList(nullptr);
    viewer->userApplied();
    viewer->modeSwitch().enterLiveMode();
    viewer->selectDeviceViewer(std::make_shared<TDeviceViewer>(1));
    viewer->monitorLayoutChanged(nullptr, false);
    makeDispatchedLiveMode(*viewer)->showSystemEventView();
    viewer->liveMonitors().menuItemChosen("System Events");
    viewer->serverRequests().storePtzSettings(1, 1);
    makeDispatchedLiveMode(*viewer)->refreshEdgeRecordings();
    viewer->userTexts().setOperatorName("ann");
    EXPECT_FALSE(viewer->serverRequests().sendSearchRequest(0, nullptr));
    EXPECT_EQ(viewer->serverRequests().findServer(1), nullptr);
    EXPECT_EQ(viewer->ctrlExport, nullptr) << "without its maker no export part is made";
    viewer->timerTick(kova::TDateTime(45000.0));
    viewer->layoutReport().sendLayoutReport();
    viewer->logout();
    viewer->stopLive();
}

TEST_F(LiveModeOrder, TheBuiltInLayoutsWithTheirScreensAreNotSkipped)
{
    makeAndInit();
    for (const vexor::test::RecordingLogSink::Line& line : sink_->lines()) {
        EXPECT_EQ(line.text.find("CtrlEdgeRequest"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("CtrlVideoTagLayout"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("CtrlEdgeRecording"), std::string::npos) << line.text;
    }
}

TEST_F(LiveModeOrder, AnEdgeRecordingScreenWithoutItsPreviewCacheIsNotMade)
{
    adjustParts = [](LiveModeParts& parts) { parts.edgePreviewCache = nullptr; };
    makeAndInit();
    EXPECT_EQ(viewer->ctrlEdgeRecording, nullptr);
    EXPECT_FALSE(log.has("+IEdgeRecordingView")) << "the screen is not even made";
    EXPECT_NE(viewer->ctrlEdgeRequest, nullptr);
    EXPECT_NE(viewer->ctrlVideoTagLayout, nullptr);
    EXPECT_EQ(viewer->ctrlLayout->hooks().externalLayouts.Count(), 2);
}

TEST_F(LiveModeOrder, TheClientIdentifierComesFromTheMainController)
{
    TCtrlMain main(51410, 51413, 51400);
    make();
    attach();
    viewer->ctrlMain = &main;
    viewer->init();
    EXPECT_NE(main.clientSettings().clientId(), 0u);
    EXPECT_EQ(viewer->clientId, main.clientSettings().clientId());
    EXPECT_EQ(viewer->ctrlLayout->hooks().clientId, std::to_string(main.clientSettings().clientId()));
    EXPECT_EQ(viewer->ctrlLayout->hooks().clientName, main.clientSettings().name());
}

TEST_F(LiveModeOrder, TheEngineGivesThePlaybackAndExportSynchronisers)
{
    make();
    attach();
    viewer->clientEngine = std::make_shared<vms_common::kova_core_client::ClientEngine>(1);
    viewer->init();
    EXPECT_TRUE(viewer->clientEngine->findPlaybackSynchronizer(0));
    EXPECT_TRUE(viewer->clientEngine->findPlaybackSynchronizer(1));
    EXPECT_TRUE(log.has("Export.setExportSynchronizer engine"));
    EXPECT_TRUE(log.has("Export.setExportStoreTask engine"));
    viewer->stopLive();
}

TEST(LiveTimelineCacheFolder, TheOptionWithADelimiterThenTheCachesFolder)
{
    EXPECT_EQ(liveTimelineCacheFolder(""), "TimelineCacheClient/") << "below the working folder";
    EXPECT_EQ(liveTimelineCacheFolder("/var/cache"), "/var/cache/TimelineCacheClient/");
    EXPECT_EQ(liveTimelineCacheFolder("/var/cache/"), "/var/cache/TimelineCacheClient/");
    EXPECT_EQ(liveTimelineCacheFolder("D:\\cache\\"), "D:\\cache\\TimelineCacheClient/");
}

TEST_F(LiveModeOrder, TheTimelineCacheLiesInTheOptionsFolder)
{
    vms_common::kova_core_client::ClientEnvironment::instance().options.setString(
        vms_common::kova_core_client::ClientOption::TimelineCacheStorePath, root_.path() + "/cache");
    make();
    EXPECT_TRUE(std::filesystem::is_directory(root_.path() + "/cache/TimelineCacheClient"));
    // Back to the default (the temporary folder of the client's directories) for the tests after this one.
    vms_common::kova_core_client::ClientEnvironment::instance().options.setString(
        vms_common::kova_core_client::ClientOption::TimelineCacheStorePath, "");
}

// ---- Sequences

TEST_F(LiveModeOrder, ServerListReachesTheLayoutsTheNameListsAndTheMacros)
{
    makeAndInit();
    servers.names = {{3, 7, "Gate", "", "", "", ""}, {4, 7, "Yard", "", "", "", ""}};
    servers.ioNames = {{9, 7, "Relay", "", "", "", ""}};
    viewer->ctrlLiveControls->serverId = 7;
    viewer->ctrlLiveControls->deviceId = 3;
    viewer->setServerList(&serverList);
    EXPECT_TRUE(liveInOrder(log, {"Search.setServer list", "Database.setServer list", "Servers.collectDevices",
                                  "Servers.collectIoDevices"}));
    EXPECT_EQ(viewer->serverList, &serverList);
    EXPECT_EQ(viewer->deviceNames->Count(), 2);
    EXPECT_EQ(viewer->ioDeviceNames->Count(), 1);
    EXPECT_EQ(macros().bundle.servers, &serverList);
    EXPECT_EQ(macros().bundle.deviceNames, viewer->deviceNames.get()) << "the placeholder is replaced";
    EXPECT_EQ(macros().bundle.ioDeviceNames, viewer->ioDeviceNames.get());
    EXPECT_EQ(viewer->ctrlLiveControls->serverId, 7u) << "a camera still in the list stays controlled";

    servers.names = {{4, 7, "Yard", "", "", "", ""}};
    viewer->setServerList(&serverList);
    EXPECT_EQ(viewer->ctrlLiveControls->serverId, 0u) << "a camera no longer listed is let go";
}

// The live mode's init gives the video panels the servers' cameras for drops; it goes with the live mode.
TEST_F(LiveModeOrder, InitInstallsTheDroppedCamerasLookUpOverTheServersDevices)
{
    makeAndInit();
    vms_common::kova_core_client::TKovaServer server;
    server.serverId = 21;
    auto* device = new vms_common::kova_core::TDeviceSettings();
    device->serverId = 21;
    device->id->setInteger(4);
    device->CameraUid->setText("cam-21-4");
    server.Lists().devices->add(device);
    serverList.AddServer(&server);
    const IDeviceConfigLookup* lookup = TfoViewerPanelVideo::deviceConfigLookup();
    ASSERT_NE(lookup, nullptr);
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    EXPECT_TRUE(lookup->findDevice("cam-21-4", serverId, deviceId));
    EXPECT_EQ(serverId, 21u);
    EXPECT_EQ(deviceId, 4);
    serverList.Clear();
    viewer.reset();
    EXPECT_EQ(TfoViewerPanelVideo::deviceConfigLookup(), nullptr);
}

TEST_F(LiveModeOrder, UserAppliedLoadsTheLiveControlsIniOnlyTheFirstTime)
{
    makeAndInit();
    TCtrlLiveControls& live = *viewer->ctrlLiveControls;
    live.commPort = 42;
    viewer->userApplied();
    EXPECT_TRUE(viewer->initialConnectionDone);
    EXPECT_EQ(live.commPort, 1) << "the stored settings (the default port) are read";
    EXPECT_TRUE(liveInOrder(log, {"Database.setOwner 0", "Match.setOwner 0", "Search.setOwner 0", "Search.refreshTabs",
                                  "Decoder.setMonitors", "Decoder.setDeviceNames 0"}));
    live.commPort = 42;
    viewer->userApplied();
    EXPECT_EQ(live.commPort, 42) << "a second user application keeps what changed since";
    viewer->logout();
    EXPECT_FALSE(viewer->initialConnectionDone);
    viewer->userApplied();
    EXPECT_EQ(live.commPort, 1) << "the next login reads them again";
}

TEST_F(LiveModeOrder, EnterLiveModeChoosesByTheFirstRuleThatApplies)
{
    makeAndInit();
    viewer->ctrlLayout->hooks().userName = "anna";
    viewer->ctrlLayout->layoutsStore().setText(live_test::liveFiveLayouts());
    local.selected = true;

    viewer->setSettings(OperatorRights("", "", 1));
    viewer->modeSwitch().enterLiveMode();
    EXPECT_TRUE(userLines().empty()) << "an administrator chooses his layouts himself";
    EXPECT_EQ(local.layout(), nullptr);
    EXPECT_FALSE(log.has("MultiLayout.showCurrentMultiLayout"));
    EXPECT_TRUE(log.has("Decoder.setDeviceNames 0")) << "the decoders' devices are refreshed in any case";

    viewer->setSettings(OperatorRights("[Live]\r\n", "", 0));
    multi().showsCurrent = true;
    viewer->modeSwitch().enterLiveMode();
    EXPECT_TRUE(log.has("MultiLayout.showCurrentMultiLayout"));
    EXPECT_TRUE(userLines().empty()) << "the current multi-layout is shown instead";

    multi().showsCurrent = false;
    viewer->modeSwitch().enterLiveMode();
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(local.layout()->sectionName, "L1");
    ASSERT_FALSE(userLines().empty());
    EXPECT_EQ(userLines().front(), "anna;SelectLayout;Operator;Live;LayoutName=L1");
}

// A layout without a live panel chosen for a decoder: the operator reads why in a frameless box with Ok, and
// the decoder keeps what it had.
TEST_F(LiveModeOrder, ALayoutADecoderCannotShowIsRefusedWithAWarningBox)
{
    live_test::LiveTestMonitor decoder("Wall decoder", ILayoutMonitorView::kDecoder, "10.0.0.31");
    monitors.list = {&local, &decoder};
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    ASSERT_TRUE(static_cast<bool>(layouts.hooks().showWarning));
    layouts.layoutsStore().setText(
        "[Clocks]\r\nid=C-1\r\nVersion=2\r\nPanelCount=1\r\nPanel.1.Type=19\r\nPanel.1.Id=1\r\n"
        "Panel.1.Width=200\r\nPanel.1.Height=100\r\n\r\n");
    QString told;
    bool frameless = false;
    bool answered = false;
    // Stopped after the call: without a box it must not fire later, when the test's locals are gone.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 20000));
        QWidget* box = QApplication::activeModalWidget();
        frameless = box->windowFlags().testFlag(Qt::FramelessWindowHint);
        if (auto* inner = box->findChild<QMessageBox*>()) {
            told = inner->text();
            if (QAbstractButton* ok = inner->button(QMessageBox::Ok)) {
                ok->click();
                answered = true;
            }
        }
        if (!answered) {
            box->close();
        }
    });
    answer.start(0);
    layouts.placement().showLayout(layouts.hooks().layouts.findByName("Clocks"), &decoder, true, true);
    answer.stop();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(frameless);
    EXPECT_EQ(told, QStringLiteral("Layout is not compatible with the decoder"));
    EXPECT_EQ(decoder.layout(), nullptr);
    monitors.list = {&local};
    viewer.reset();
}

// The OSD styles arrive before any layout is shown (at login): a layout shown afterwards takes the styles its
// video panels name when its monitor reports the change.
TEST_F(LiveModeOrder, ALayoutShownAfterTheStylesArrivedTakesThem)
{
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    ASSERT_TRUE(layouts.hooks().osdStyleCtrl);
    vms_common::kova_core_client::osd::Style standard;
    standard.id = 1;
    standard.name = "Standard";
    standard.fontSize = 23;
    vms_common::kova_core_client::osd::Style night = standard;
    night.id = 4;
    night.name = "Night";
    night.fontSize = 31;
    layouts.hooks().osdStyleCtrl->styles.items = {standard, night};
    layouts.layoutsStore().setText(
        "[Styled]\r\nid=S-1\r\nVersion=2\r\nPanelCount=2\r\nPanel.1.Type=1\r\nPanel.1.Id=1\r\n"
        "Panel.1.Width=200\r\nPanel.1.Height=200\r\nPanel.2.Type=1\r\nPanel.2.Id=2\r\n"
        "Panel.2.Left=200\r\nPanel.2.Width=200\r\nPanel.2.Height=200\r\n"
        "Panel.2.osdstyleid=4\r\n\r\n");
    local.selected = true;
    ASSERT_TRUE(layouts.placement().selectLayout("Styled"));
    ASSERT_NE(local.layout(), nullptr);
    auto* first = qobject_cast<TfoViewerPanelVideo*>(local.layout()->getPanel(0));
    auto* second = qobject_cast<TfoViewerPanelVideo*>(local.layout()->getPanel(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getOsdStyle().fontSize, 23) << "no id: the standard style";
    EXPECT_EQ(second->getOsdStyle().fontSize, 31);
}

TEST_F(LiveModeOrder, EnterLiveModeWithoutMultiLayoutsGoesOnToTheFirstLayout)
{
    makeAndInit(false);
    viewer->monitorsCtrl = &monitors;
    viewer->ctrlLayout->setLayoutMonitors(monitors.list);
    viewer->ctrlLayout->layoutsStore().setText(live_test::liveFiveLayouts());
    viewer->setSettings(OperatorRights("[Live]\r\n", "", 0));
    viewer->modeSwitch().enterLiveMode();
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(local.layout()->sectionName, "L1");
}

TEST_F(LiveModeOrder, EnterLiveModeWithoutLayoutsSelectsNothing)
{
    makeAndInit();
    viewer->setSettings(OperatorRights("[Live]\r\n", "", 0));
    viewer->modeSwitch().enterLiveMode();
    EXPECT_EQ(local.layout(), nullptr);
    EXPECT_TRUE(userLines().empty());
    EXPECT_TRUE(
        liveInOrder(log, {"MultiLayout.showCurrentMultiLayout", "Decoder.setMonitors", "Decoder.setDeviceNames 0"}));
}

TEST_F(LiveModeOrder, LogoutEmptiesTheLiveModeInOrder)
{
    makeAndInit();
    vms_common::kova_core::TPersonList received(true);
    received.Add(new vms_common::kova_core::TPerson());
    viewer->personServer().personListReceived(received);
    viewer->initialConnectionDone = true;
    log.clear();
    viewer->logout();
    EXPECT_TRUE(
        liveInOrder(log, {"SystemWarnings.close", "Database.clearResults", "Match.clearResults", "Search.clearResults",
                          "Export.setOperatorName ", "Monitors.clearMonitors", "Macros.clearListModel"}));
    EXPECT_EQ(viewer->personList->persons->Count(), 0);
    EXPECT_EQ(viewer->personServer().currentServer, nullptr);
    EXPECT_FALSE(viewer->initialConnectionDone);
    EXPECT_EQ(viewer->ctrlEventList->layout(), nullptr);
    // A forced report was made; without servers it waits.
    EXPECT_NE(viewer->layoutReport().layoutChangedAt.value(), 0.0);
}

TEST_F(LiveModeOrder, StopLiveStopsTheControllersInOrder)
{
    makeAndInit();
    viewer->stopLive();
    EXPECT_TRUE(liveInOrder(log, {"Decoder.stop", "Export.clearDialogCallbacks", "Database.stop", "Match.stop",
                                  "Search.stop", "SystemWarnings.clearCallbacks", "Monitors.stop"}));
}

TEST_F(LiveModeOrder, SettingsAndTheOperatorReachTheBuiltInLayouts)
{
    const LiveMadeScreens& made = keepScreens();
    makeAndInit();
    viewer->setSettings(OperatorRights("[Live]\r\n", "", 0));
    ASSERT_TRUE(viewer->userSettings);
    EXPECT_EQ(viewer->ctrlEdgeRecording->hooks().settings, viewer->userSettings);
    ASSERT_NE(made.tagView, nullptr);
    EXPECT_EQ(made.tagView->settings, viewer->userSettings);
    viewer->userTexts().setOperatorName("ann");
    EXPECT_EQ(viewer->ctrlVideoTagLayout->userName, "ann");
    // The video-tag layout's timeline carries the same text as its name.
    ASSERT_NE(viewer->ctrlVideoTagLayout->timeline(), nullptr);
    EXPECT_EQ(viewer->ctrlVideoTagLayout->timeline()->name, "ann");
    // The engine's preview pictures are filed when their message comes.
    log.clear();
    makeDispatchedLiveMode(*viewer)->refreshEdgeRecordings();
    EXPECT_EQ(log.calls, std::vector<std::string>{"PreviewCache.takeQueuedImage"});
}

// The video-tag layout is one of the layout controller's external layouts: shown on a monitor, its timeline takes
// the live mode's timeline cache through the layout controller, as the operator's layouts do; the video-tag
// controller itself keeps neither the cache nor the monitors.
TEST_F(LiveModeOrder, TheVideoTagLayoutOnAMonitorTakesTheTimelineCacheThroughTheLayouts)
{
    makeAndInit();
    CtrlVideoTagLayout& tags = *viewer->ctrlVideoTagLayout;
    ASSERT_NE(tags.timeline(), nullptr);
    EXPECT_NE(tags.timeline()->timelineDataStore(), &viewer->timelineCache);
    ASSERT_TRUE(viewer->ctrlLayout->placement().selectLayout(CtrlVideoTagLayout::kLayoutName));
    EXPECT_EQ(local.layout(), &tags.layout());
    EXPECT_EQ(tags.timeline()->timelineDataStore(), &viewer->timelineCache);
    viewer->stopLive();
}

// Records what the edge recordings' streams asked of the export client.
class LiveRecordingExports : public vms_common::kova_core_client::IStorageExport {
public:
    void addExportDevices(const vms_common::kova_core_client::TDeviceSettingsList&, int32_t) override {}
    bool addExportDevice(uint64_t serverId, int32_t deviceId, int32_t displayType) override
    {
        calls.push_back("add " + std::to_string(serverId) + "/" + std::to_string(deviceId) + "/" +
                        std::to_string(displayType));
        return gives;
    }
    void removeExportDevices(int32_t displayType) override { calls.push_back("remove " + std::to_string(displayType)); }
    vms_common::kova_core_client::TDeviceSettingsList* getDeviceList() override { return nullptr; }
    void requestExportDataSize(const kova::TDateTime&, const kova::TDateTime&) override {}
    void requestExportRange() override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    std::string getServerDescription(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeStart(uint64_t) override { return kova::TDateTime(0.0); }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return kova::TDateTime(0.0); }
    void startExport(const kova::TDateTime&, const kova::TDateTime&) override {}
    void stopExport() override {}
    bool isServerExporting(uint64_t) override { return false; }
    bool isDeviceExporting(uint64_t, int32_t) override { return false; }
    vms_common::kova_core_client::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }

    std::vector<std::string> calls;
    bool gives = true;
};

TEST(LiveEdgeStreamExport, AStreamIsAHeldExportViewerOfItsDisplayType)
{
    LiveRecordingExports exports;
    LiveEdgeStreamExport edge(&exports);
    ::IStorageExport& streams = edge.streams();
    const uint64_t first = streams.startStream(7, 3, 32);
    const uint64_t second = streams.startStream(7, 4, 32);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second) << "each stream started has a handle of its own";
    exports.gives = false;
    EXPECT_EQ(streams.startStream(8, 1, 32), 0u) << "no viewer given: no stream";
    streams.stopStreams(32);
    EXPECT_EQ(exports.calls, (std::vector<std::string>{"add 7/3/32", "add 7/4/32", "add 8/1/32", "remove 32"}));
}

TEST_F(LiveModeOrder, TheEdgeRecordingsStreamThroughTheExportClient)
{
    LiveRecordingExports client;
    exports = &client;
    makeAndInit();
    // Hiding the layout stops its streams: the export client lets go of the edge previews' viewers.
    viewer->ctrlEdgeRecording->deactivate();
    EXPECT_EQ(client.calls, std::vector<std::string>{"remove 32"});
    viewer.reset();
}

TEST_F(LiveModeOrder, SetupModeReachesEveryController)
{
    makeAndInit();
    viewer->modeSwitch().setSetupMode(true);
    EXPECT_TRUE(viewer->setupMode);
    EXPECT_TRUE(liveInOrder(log, {"VideoWall.setSetupMode 1", "Monitors.setSetupMode 1", "Database.reloadLayouts 1",
                                  "Match.reloadLayouts 1", "Search.reloadLayouts 1", "MultiLayout.setSetupMode 1"}));
    log.clear();
    // In setup mode a monitor choice leaves the decoder control where it is.
    monitors.relay().monitorChosen(&local);
    EXPECT_TRUE(log.with("Decoder.").empty());
    viewer->modeSwitch().setSetupMode(false);
    monitors.relay().monitorChosen(&local);
    EXPECT_TRUE(liveInOrder(log, {"Decoder.showInMonitorWindow window", "Decoder.selectDecoderByName Main"}));
}

// ---- The wiring's bindings

TEST_F(LiveModeOrder, TheBindingsReachTheirControllers)
{
    const LiveMadeScreens& made = keepScreens();
    makeAndInit();
    viewer->mainRequests.raiseSignal = [&](vms_common::kova_core_client::SignalViewer* signal) {
        log.add("main.raiseSignal " + signal->getValue() + " " + signal->getServerIdText() + " " +
                std::to_string(signal->getDeviceId()));
    };
    viewer->mainRequests.layoutManagerToggled = [&](bool shown) {
        log.add(std::string("main.layoutManagerToggled ") + (shown ? "1" : "0"));
    };
    viewer->mainRequests.monitorRemoved = [&](const std::string& title, const std::string& monitorId) {
        log.add("main.monitorRemoved " + title + " " + monitorId);
    };
    // Read at each press: the main controller sets it before init, a test after.
    viewer->mainRequests.executeMacro = [&](const std::string& name) { log.add("main.executeMacro " + name); };
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    std::vector<std::string> saved;
    viewer->mainRequests.saveUserLayouts = [&](const std::string& text) { saved.push_back(text); };
    layouts.layoutsStore().setText(live_test::liveFiveLayouts());
    std::string expected;
    layouts.layoutsText(expected);

    struct Binding {
        const char* name;
        std::function<void()> raise;
        std::vector<std::string> calls;
    };
    TLayout foreign;
    auto typeTwo = std::make_shared<TDeviceViewer>(2);
    const std::vector<Binding> bindings = {
        {"layouts: viewer selected",
         [&] { layouts.hooks().onViewerSelected(typeTwo); },
         {"Export.setViewerSelection viewer"}},
        {"layouts: monitor changed",
         [&] { layouts.hooks().onMonitorLayoutChanged(&local, false); },
         {"Monitors.notifyModel 1", "ClientApi.monitorLayoutChanged Main"}},
        {"layouts: button macro name",
         [&] { EXPECT_EQ(layouts.hooks().findButtonMacro("k"), "name-k"); },
         {"Macros.macroNameOf k"}},
        {"layouts: button macro edited",
         [&] { EXPECT_EQ(layouts.hooks().editButtonMacro("k", "m"), "uid-m"); },
         {"Macros.updateButtonMacro k m"}},
        {"layouts: button pressed", [&] { layouts.pressButton("L1.Door"); }, {"main.executeMacro L1.Door"}},
        {"multi: deleted", [&] { multi().multiLayoutDeleted("A"); }, {"Macros.removeMultiLayoutFromMacros A"}},
        {"multi: renamed", [&] { multi().multiLayoutRenamed("A", "B"); }, {"Macros.renameMultiLayoutInMacros A B"}},
        {"database: reset", [&] { database().hooks().layoutsReset(); }, {"Decoder.showInMonitorWindow none"}},
        {"database: server chosen",
         [&] { database().serverIndexChosen(3); },
         {"Database.setServerIndex 3", "Match.setServerIndex 3"}},
        {"match: server chosen",
         [&] { match().serverIndexChosen(-1); },
         {"Database.setServerIndex -1", "Match.setServerIndex -1"}},
        {"match: reset", [&] { match().hooks().layoutsReset(); }, {"Decoder.showInMonitorWindow none"}},
        {"search: reset", [&] { search().layoutsReset(); }, {"Decoder.showInMonitorWindow none"}},
        {"search: monitor changed",
         [&] { search().base.hooks().onMonitorLayoutChanged(&local, true); },
         {"Monitors.notifyModel 1"}},
        {"monitors: video wall", [&] { monitors.videoWallChanged(); }, {"VideoWall.updateVideoWallButton"}},
        {"monitors: monitor chosen",
         [&] { monitors.relay().monitorChosen(&local); },
         {"Decoder.showInMonitorWindow window", "Decoder.selectDecoderByName Main"}},
        {"monitors: decoder closed", [&] { monitors.relay().decoderClosed(); }, {"Decoder.showInMonitorWindow none"}},
        {"monitors: system events",
         [&] { monitors.relay().menuItemChosen("System Events"); },
         {"SystemWarnings.showSystemEventView"}},
        {"monitors: multi-layout",
         [&] { monitors.relay().multiLayoutChosen("M"); },
         {"MultiLayout.showMultiLayoutByName M"}},
        {"video wall: monitor chosen", [&] { wall.monitorChosen(&local); }, {"Decoder.selectDecoderByName Main"}},
        {"video wall: monitor at primary",
         [&] { EXPECT_EQ(wall.monitorAtPrimary(), nullptr); },
         {"VideoWall.monitorAt"}},
        {"live controls: bookmark", [&] { viewer->ctrlLiveControls->onBookmark(); }, {"Export.addBookmark"}},
        {"playback 0: image", [&] { viewer->playbacks[0].onExportImage(); }, {"Export.exportImage"}},
        {"playback 1: bookmark", [&] { viewer->playbacks[1].onBookmark(); }, {"Export.addBookmark"}},
        {"playback 1: video tag", [&] { viewer->playbacks[1].onExportVideoTag(nullptr); }, {"Export.createVideoTag"}},
        {"playback 0: export", [&] { viewer->playbacks[0].onExportVideo(nullptr); }, {"Export.exportVideo 0 0 0 ''"}},
        {"layouts: map item macro",
         [&] { EXPECT_EQ(layouts.hooks().editMapItemMacro("L1.item", "u"), "uid-u"); },
         {"Macros.createButtonMacro L1.item u"}},
        {"layouts: setup menus shown",
         [&] { layouts.hooks().onSetupTabsVisible(true); },
         {"main.layoutManagerToggled 1"}},
        {"layouts: renamed",
         [&] { layouts.hooks().onLayoutRenamed("A", "B"); },
         {"Macros.renameLayoutInMacros A B", "MultiLayout.renameLayout A B"}},
        {"layouts: deleted", [&] { layouts.hooks().onLayoutDeleted("A"); }, {"Macros.removeLayoutFromMacros A"}},
        {"layouts: in a multi-layout",
         [&] { EXPECT_FALSE(layouts.hooks().isLayoutInMultiLayout("A")); },
         {"MultiLayout.isLayoutUsed A"}},
        {"layouts: macros using a layout",
         [&] { EXPECT_EQ(layouts.hooks().macrosUsingLayout("A").count(), 0); },
         {"Macros.macrosUsingLayout A"}},
        {"layouts: button macro removed",
         [&] { layouts.hooks().onButtonMacroRemoved("uid-7"); },
         {"Macros.deleteMacro uid-7"}},
        {"layouts: read again", [&] { layouts.hooks().layoutsReset(); }, {"Decoder.showInMonitorWindow none"}},
        {"layouts: monitor removed",
         [&] { layouts.hooks().onMonitorRemoved("tag-R @ 10.0.0.12", "id-R"); },
         {"main.monitorRemoved tag-R @ 10.0.0.12 id-R"}},
        {"layouts: a camera chosen on a map",
         [&] { layouts.hooks().onMapDeviceSignal(7, 3); },
         {"main.raiseSignal SelectDevice 7 3"}},
        {"edge requests: monitor changed",
         [&] { viewer->ctrlEdgeRequest->hooks().onMonitorLayoutChanged(&local, false); },
         {"Monitors.notifyModel 1"}},
        {"edge recordings: monitor changed",
         [&] { viewer->ctrlEdgeRecording->hooks().onMonitorLayoutChanged(&local, false); },
         {"Monitors.notifyModel 1"}},
        {"video tags: viewer shown",
         [&] { viewer->ctrlVideoTagLayout->onDeviceViewerShown(typeTwo); },
         {"Export.setViewerSelection viewer"}},
        {"video tags: export of the selected tag",
         [&] {
             auto tag = std::make_shared<vms_common::kova_storage::VideoTag>();
             tag->serverId = 7;
             tag->deviceId = 3;
             tag->title = "Gate at noon";
             made.tagView->selected = tag;
             viewer->ctrlVideoTagLayout->onExportVideo(nullptr);
             made.tagView->selected.reset();
         },
         {"Export.exportVideo 7 3 1 'Gate at noon'"}},
    };
    for (const Binding& binding : bindings) {
        SCOPED_TRACE(binding.name);
        log.clear();
        binding.raise();
        EXPECT_TRUE(liveInOrder(log, binding.calls));
    }

    // Menu items other than exactly "System Events" do nothing.
    log.clear();
    monitors.relay().menuItemChosen("system events");
    monitors.relay().menuItemChosen("System Events ");
    EXPECT_TRUE(log.calls.empty());
    // Without a selected tag the video tags export nothing.
    log.clear();
    ASSERT_NE(made.tagView, nullptr);
    viewer->ctrlVideoTagLayout->onExportVideo(nullptr);
    EXPECT_TRUE(log.with("Export.exportVideo").empty());
    // The setup menus' box does nothing while the main controller has no handler.
    viewer->mainRequests.layoutManagerToggled = nullptr;
    layouts.hooks().onSetupTabsVisible(false);
    viewer->mainRequests.monitorRemoved = nullptr;
    layouts.hooks().onMonitorRemoved("tag-R @ 10.0.0.12", "id-R");
    EXPECT_TRUE(log.with("main.").empty());
    // A layout of another controller joins the layouts that monitors can show (after the built-in ones).
    const int builtIn = layouts.hooks().externalLayouts.Count();
    database().layoutCreated(&foreign);
    EXPECT_EQ(layouts.hooks().externalLayouts.IndexOf(&foreign), builtIn);
    search().layoutCreated(&foreign);
    EXPECT_EQ(layouts.hooks().externalLayouts.Count(), builtIn + 2);
    layouts.hooks().externalLayouts.Delete(builtIn + 1);
    layouts.hooks().externalLayouts.Delete(builtIn);
    // A change of the layouts stores the whole layouts text with the user server.
    layouts.hooks().onLayoutsChanged(true);
    layouts.hooks().onSaveLayouts();
    EXPECT_EQ(saved, (std::vector<std::string>{expected, expected}));
    // The macros' text goes to the user server once a sender is set (it may come after init).
    std::vector<std::string> macroTexts;
    macros().sendMacrosText("before");
    viewer->mainRequests.sendUserServerText3 = [&](const std::string& text) { macroTexts.push_back(text); };
    macros().sendMacrosText("after");
    EXPECT_EQ(macroTexts, std::vector<std::string>{"after"});
    // The event list moves playback 0 to an event's time without stopping its auto-selection.
    const kova::TDateTime eventTime(45123.25);
    viewer->ctrlEventList->showEventTime(eventTime, "img-1");
    EXPECT_DOUBLE_EQ(viewer->playbacks[0].playbackDateTime().value(), eventTime.value());
    EXPECT_EQ(viewer->ctrlEventList->findServer(7), nullptr);
    // Without a remote layout no other client's monitor can be mirrored; without an engine no SVG overlay.
    EXPECT_FALSE(wall.remoteMonitorChosen(&local));
    EXPECT_EQ(search().svgOverlayRequested(1, 2, kova::TDateTime(1.0), "<svg/>"), -1);
}

// The layout "Buttons" of two button panels, each with the further keys given (a key ending in "=b" gets the
// panel's number after it).
std::string liveButtonsLayout(const std::vector<std::string>& keys)
{
    std::string text = "[Buttons]\r\nid=B-1\r\nVersion=2\r\nPanelCount=2\r\n";
    for (int number = 1; number <= 2; ++number) {
        const std::string p = "Panel." + std::to_string(number) + ".";
        text += p + "Left=" + std::to_string(number * 100) + "\r\n" + p + "Top=0\r\n" + p + "Width=90\r\n" + p +
                "Height=90\r\n" + p + "Type=20\r\n" + p + "Id=" + std::to_string(number) + "\r\n";
        for (const std::string& key : keys) {
            text += p + key + (key.back() == 'b' ? std::to_string(number) : std::string()) + "\r\n";
        }
    }
    return text + "\r\n";
}

// A viewer macro deleted on its page leaves the button panels that ran it; the others keep theirs.
TEST_F(LiveModeOrder, ADeletedViewerMacroLeavesTheButtonPanelsThatRanIt)
{
    makeAndInit();
    ASSERT_TRUE(static_cast<bool>(macros().macroDeleted));
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    layouts.layoutsStore().setText(liveButtonsLayout({}));
    TLayout* buttons = layouts.hooks().layouts.findByName("Buttons");
    ASSERT_NE(buttons, nullptr);
    buttons->loadPanelsFromIni(true);
    auto* first = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(0));
    auto* second = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->setMacroUid(QStringLiteral("macro-1"));
    second->setMacroUid(QStringLiteral("macro-2"));
    layouts.hooks().layoutsChanged = false;
    macros().macroDeleted(QStringLiteral("macro-1"));
    EXPECT_TRUE(first->macroUid.isEmpty());
    EXPECT_EQ(second->macroUid, QStringLiteral("macro-2"));
    EXPECT_TRUE(layouts.hooks().layoutsChanged) << "the layouts are stored again without the macro";

    // A macro renamed on the page to a button's key becomes the macro of that button, which had none now.
    ASSERT_TRUE(static_cast<bool>(macros().macroRenamed));
    first->setName("b1");
    log.clear();
    macros().macroRenamed(QStringLiteral("name-Buttons.b1"));
    EXPECT_TRUE(log.has("Macros.macroNameOf Buttons.b1"));
    EXPECT_EQ(first->macroUid, QStringLiteral("name-Buttons.b1"));
    EXPECT_EQ(second->macroUid, QStringLiteral("macro-2"));
}

// A recording server's text for a viewer macro shows on the buttons that run the macro of that id; a macro
// the operator does not have shows nothing. A layout name the layouts here do not have goes to the user
// server, whose answer reaches the name form.
TEST_F(LiveModeOrder, AServersTextForAViewerMacroShowsOnItsButtonsAndANewLayoutNameGoesToTheUserServer)
{
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    layouts.layoutsStore().setText(liveButtonsLayout({"Name=b", "UserButtonType=2"}));
    TLayout* buttons = layouts.hooks().layouts.findByName("Buttons");
    ASSERT_NE(buttons, nullptr);
    buttons->loadPanelsFromIni(true);
    auto* first = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(0));
    auto* second = qobject_cast<TfoViewerPanelButton*>(buttons->getPanel(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    macros().namesById = {{901, "Buttons.b1"}};
    log.clear();
    viewer->serverEvents().macroViewerTextReceived(7300, 901, "Gate opened at 12:00:05");
    EXPECT_TRUE(log.has("Macros.macroNameOfId 901"));
    EXPECT_EQ(first->subCaption, QStringLiteral("Gate opened at 12:00:05"));
    EXPECT_TRUE(second->subCaption.isEmpty());
    viewer->serverEvents().macroViewerTextReceived(7300, 5, "not the operator's");
    EXPECT_EQ(first->subCaption, QStringLiteral("Gate opened at 12:00:05"));
    EXPECT_TRUE(second->subCaption.isEmpty());

    std::vector<std::string> asked;
    layouts.hooks().sendUserServerText2 = [&asked](const std::string& name) { asked.push_back(name); };
    ASSERT_TRUE(static_cast<bool>(layouts.hooks().onLayoutNameAccepted));
    EXPECT_TRUE(layouts.editor().checkLayoutName("Yard"));
    EXPECT_FALSE(layouts.editor().checkLayoutName("buttons"));
    EXPECT_EQ(asked, std::vector<std::string>{"Yard"}) << "only a name the layouts here do not have";
}

// The monitors' own events and the primary bar's drops that concern the layouts, end to end through the
// monitors controller.
TEST_F(LiveModeOrder, TheMonitorsAndThePrimaryBarReachTheLayouts)
{
    MonitorBarView bar;
    monitors.bar = &bar;
    makeAndInit();
    std::vector<std::string> removed;
    viewer->mainRequests.monitorRemoved = [&](const std::string& title, const std::string& monitorId) {
        removed.push_back(title + " | " + monitorId);
    };
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    layouts.layoutsStore().setText(live_test::liveFiveLayouts());

    // A monitor deleted in the setup leaves the video wall, which knows it by its identifier; one removed
    // without asking (the user's monitors at a logout) tells nobody.
    TKovaMonitor* deleted = monitors.createMonitor();
    deleted->setAddress("10.0.0.12");
    const std::string expected = deleted->tag() + " @ 10.0.0.12 | " + deleted->id();
    ASSERT_TRUE(monitors.removeMonitor(deleted->tag(), true));
    TKovaMonitor* dropped = monitors.createMonitor();
    ASSERT_TRUE(monitors.removeMonitor(dropped->tag(), false));
    EXPECT_EQ(removed, std::vector<std::string>{expected});

    // A layout chosen in a monitor window's menu, and one dropped on the bar's monitor selector.
    ASSERT_NE(layouts.hooks().layouts.findByName("L4"), nullptr);
    monitors.relay().onShowLayout("tag-Main", layouts.hooks().layouts.findByName("L2")->getTagText());
    EXPECT_EQ(local.layout(), layouts.hooks().layouts.findByName("L2"));
    bar.onLayoutDropped("tag-Main", layouts.hooks().layouts.findByName("L4")->getTagText());
    EXPECT_EQ(local.layout(), layouts.hooks().layouts.findByName("L4"));
    log.clear();
    bar.onMultiLayoutDropped("Night");
    EXPECT_TRUE(liveInOrder(log, {"MultiLayout.showMultiLayoutByName Night"}));
    // A multi-layout chosen in a monitor window's menu is named by its uid, not its name; the choice with the
    // monitor's tag selects that monitor first.
    TKovaMonitor* second = monitors.createMonitor();
    log.clear();
    ASSERT_TRUE(second->screenWindow().onMultiLayoutChosen);
    second->screenWindow().onMultiLayoutChosen(QString(), "ml-uid-7");
    second->screenWindow().onMultiLayoutChosen(second->tagText(), "ml-uid-8");
    EXPECT_TRUE(liveInOrder(log, {"MultiLayout.chooseMultiLayout ml-uid-7", "MultiLayout.chooseMultiLayout ml-uid-8"}));
    EXPECT_EQ(monitors.model().getSelectedMonitor(), second);

    // Before the viewer goes, nothing of the monitors or the bar reaches it any more.
    viewer->stopLive();
    EXPECT_FALSE(monitors.onMonitorRemoving);
    EXPECT_FALSE(monitors.relay().onShowDevice);
    EXPECT_FALSE(monitors.relay().onShowDeviceGroup);
    EXPECT_FALSE(monitors.relay().onShowLayout);
    EXPECT_FALSE(monitors.relay().onShowMultiLayout);
    EXPECT_FALSE(bar.onLayoutDropped);
    EXPECT_FALSE(bar.onMultiLayoutDropped);
    monitors.bar = nullptr;
}

// 3D PTZ switched in the live controls switches rectangle drawing on the video panels of the shown layouts.
TEST_F(LiveModeOrder, ThreeDimensionalPtzSwitchesRegionDrawingOnTheShownVideoPanels)
{
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    std::string text = "[Desk]\r\nname=Desk\r\nVersion=2\r\nPanelCount=2\r\n";
    for (const auto& [number, type] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}) {
        const std::string p = "Panel." + std::to_string(number) + ".";
        text += p + "Left=" + std::to_string(320 * (number - 1)) + "\r\n" + p + "Top=0\r\n" + p + "Width=320\r\n" + p +
                "Height=240\r\n" + p + "Type=" + std::to_string(type) + "\r\n";
    }
    layouts.layoutsStore().setText(text + "\r\n");
    TLayout* desk = layouts.hooks().layouts.findByName("Desk");
    ASSERT_NE(desk, nullptr);
    layouts.placement().showLayout(desk, &local, false, false);
    auto* live = qobject_cast<TfoViewerPanelVideo*>(desk->panels.findByType(1));
    auto* playback = qobject_cast<TfoViewerPanelVideo*>(desk->panels.findByType(2));
    ASSERT_NE(live, nullptr);
    ASSERT_NE(playback, nullptr);
    ASSERT_TRUE(viewer->ctrlLiveControls->on3DPtzChanged);
    viewer->ctrlLiveControls->on3DPtzChanged(true);
    EXPECT_TRUE(live->areaSelection().active());
    EXPECT_TRUE(playback->areaSelection().active());
    viewer->ctrlLiveControls->on3DPtzChanged(false);
    EXPECT_FALSE(live->areaSelection().active());
    EXPECT_FALSE(playback->areaSelection().active());
}

// The event list's panels changed (an event's camera on the event playback panel): the timeline of the same
// playback controller lists that camera.
TEST_F(LiveModeOrder, AnEventsCameraJoinsTheTimelineOfItsPlayback)
{
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    vms_common::kova_core_client::TDeviceSettingsList devices(true, false);
    auto* camera = new vms_common::kova_core::TDeviceSettings();
    camera->serverId = 12;
    camera->id->setValue(7);
    devices.add(camera);
    layouts.hooks().deviceList = &devices;
    std::string text = "[Events]\r\nname=Events\r\nVersion=2\r\nPanelCount=2\r\n";
    for (const auto& [number, type] : std::vector<std::pair<int, int>>{{1, 6}, {2, 28}}) {
        const std::string p = "Panel." + std::to_string(number) + ".";
        text += p + "Left=0\r\n" + p + "Top=" + std::to_string(240 * (number - 1)) + "\r\n" + p + "Width=320\r\n" + p +
                "Height=240\r\n" + p + "Type=" + std::to_string(type) + "\r\n";
    }
    layouts.layoutsStore().setText(text + "\r\n");
    TLayout* events = layouts.hooks().layouts.findByName("Events");
    ASSERT_NE(events, nullptr);
    layouts.placement().showLayout(events, &local, false, false);
    auto* playback = qobject_cast<TfoViewerPanelVideo*>(events->panels.findByType(6));
    auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(events->panels.findByType(28));
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(timeline, nullptr);
    playback->serverId = 12;
    playback->deviceId = 7;
    ASSERT_TRUE(timeline->timelineState().cameras.empty());

    viewer->ctrlEventList->eventPanelsChanged();
    ASSERT_EQ(timeline->timelineState().cameras.size(), 1u);
    EXPECT_EQ(timeline->timelineState().cameras[0].serverId, 12u);
    EXPECT_EQ(timeline->timelineState().cameras[0].deviceId, 7);

    layouts.placement().setMonitorLayout(nullptr, &local, false);
    layouts.hooks().deviceList = nullptr;
}

// ---- Forwarding operations

TEST_F(LiveModeOrder, ForwardingOperationsAsOneTable)
{
    makeAndInit();
    struct Row {
        const char* operation;
        std::function<void()> run;
        std::vector<std::string> calls;
    };
    int value = 5;
    vms_common::network::HttpRequestPayload devicesReply;
    devicesReply.setPathSegments({"devices", "3", "vca"});
    const std::vector<Row> rows = {
        {"addExportSize", [&] { makeDispatchedLiveMode(*viewer)->addExportSize(7); }, {"Export.addExportDataSize 7"}},
        {"setExportSize", [&] { makeDispatchedLiveMode(*viewer)->setExportSize(7); }, {"Export.setExportDataSize 7"}},
        {"updateExportRange",
         [&] { makeDispatchedLiveMode(*viewer)->updateExportRange(7); },
         {"Export.addExportRange 7"}},
        {"exportProgress",
         [&] { makeDispatchedLiveMode(*viewer)->exportProgress(2, 19, 40); },
         {"Export.onExportMessage 2 19 40"}},
        {"exportPdf",
         [&] { makeDispatchedLiveMode(*viewer)->exportPdf(); },
         {"Export.updateImageExportDialog", "Export.updateBookmarkDialog"}},
        {"searchTimerEvent",
         [&] { makeDispatchedLiveMode(*viewer)->searchTimerEvent(7, &value); },
         {"Search.timerEvent 7 5"}},
        {"exportImage", [&] { makeDispatchedLiveMode(*viewer)->exportImage(); }, {"Export.exportImage"}},
        {"showSystemEventView",
         [&] { makeDispatchedLiveMode(*viewer)->showSystemEventView(); },
         {"SystemWarnings.showSystemEventView"}},
        {"remoteMonitorChanged",
         [&] { makeDispatchedLiveMode(*viewer)->remoteMonitorChanged(0x1234); },
         {"Monitors.monitorChanged 4660", "VideoWall.updateVideoWallButton"}},
        {"setOverlaysAtTop true", [&] { viewer->setOverlaysAtTop(true); }, {"VideoWall.placeOverlay 0"}},
        {"setOverlaysAtTop false", [&] { viewer->setOverlaysAtTop(false); }, {"VideoWall.placeOverlay 42"}},
        {"serverSignalReceived",
         [&] { viewer->serverEvents().serverSignalReceived(vms_common::kova_core_client::SignalViewer("PelmarVCA")); },
         {"SystemWarnings.addSignal PelmarVCA", "Search.signalReceived PelmarVCA"}},
        {"setOperatorName",
         [&] { viewer->userTexts().setOperatorName("anna"); },
         {"Search.setOperatorName anna", "Export.setOperatorName anna"}},
        {"setMonitorsSource",
         [&] { viewer->liveMonitors().setMonitorsSource("[Mon]"); },
         {"Monitors.setMonitorsSource [Mon]"}},
        {"deviceListChanged",
         [&] { viewer->deviceListChanged(nullptr); },
         {"Servers.collectDevices", "Search.devicesChanged"}},
        {"searchServerListChanged",
         [&] { makeDispatchedLiveMode(*viewer)->searchServerListChanged(); },
         {"Search.setServer none"}},
        {"refreshIoDeviceNames", [&] { viewer->refreshIoDeviceNames(); }, {"Servers.collectIoDevices"}},
        {"personResultReceived (none active)", [&] { viewer->personServer().personResultReceived(nullptr); }, {}},
        {"matchReceived (not active)", [&] { makeDispatchedLiveMode(*viewer)->matchReceived(7); }, {}},
        {"searchDevicesReply (view hidden)",
         [&] { viewer->serverEvents().searchDevicesReply(nullptr, devicesReply); },
         {}},
        {"timerTick (no export)", [&] { viewer->timerTick(kova::TDateTime(45000.0)); }, {}},
        {"refreshOwnedSetupTab (no server)", [&] { viewer->refreshOwnedSetupTab(); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        log.clear();
        row.run();
        if (row.calls.empty()) {
            EXPECT_TRUE(log.calls.empty()) << log.calls.front();
        } else {
            EXPECT_TRUE(liveInOrder(log, row.calls));
        }
    }

    // The match layout takes matches and person results only while it is the active layout; the database
    // layout the results likewise.
    match().active = true;
    database().active = true;
    log.clear();
    makeDispatchedLiveMode(*viewer)->matchReceived(7);
    makeDispatchedLiveMode(*viewer)->plateMatchReceived(8);
    viewer->personServer().personResultReceived(nullptr);
    EXPECT_TRUE(liveInOrder(log, {"Match.matchReceived 7", "Match.plateMatchReceived 8",
                                  "Database.personResultReceived", "Match.personResultReceived"}));
    // An export under way steps on the timer.
    exporter().exporting = true;
    log.clear();
    viewer->timerTick(kova::TDateTime(45000.0));
    EXPECT_EQ(log.calls, std::vector<std::string>{"Export.updateProgress"});
    // The devices reply reaches the VCA tab only while the search shows, for a path under "devices".
    search().visible = true;
    log.clear();
    vms_common::kova_core_client::TKovaServer server;
    viewer->serverEvents().searchDevicesReply(&server, devicesReply);
    vms_common::network::HttpRequestPayload other;
    other.setPathSegments({"servers", "3"});
    viewer->serverEvents().searchDevicesReply(&server, other);
    EXPECT_EQ(log.calls, std::vector<std::string>{"Search.takeDevicesReply 0"});
    // The operator's name also heads the audit lines of the layouts, the live controls and the event list.
    EXPECT_EQ(viewer->ctrlLayout->hooks().userName, "anna");
    EXPECT_EQ(viewer->ctrlLiveControls->userName, "anna");
    EXPECT_EQ(viewer->ctrlEventList->userName, "anna");
}

TEST_F(LiveModeOrder, ADeviceViewerOfPlaybackReachesExportButNotTheLiveControls)
{
    makeAndInit();
    TCtrlLiveControls& live = *viewer->ctrlLiveControls;
    live.serverId = 7;
    live.deviceId = 3;
    viewer->selectDeviceViewer(std::make_shared<TDeviceViewer>(2));
    EXPECT_EQ(live.serverId, 7u) << "display type 2 is playback: the live controls keep their camera";
    EXPECT_TRUE(log.has("Export.setViewerSelection viewer"));
    EXPECT_NE(viewer->layoutReport().layoutChangedAt.value(), 0.0) << "a selection is reported";
    for (int liveType : {1, 5, 21}) {
        live.serverId = 7;
        viewer->selectDeviceViewer(std::make_shared<TDeviceViewer>(liveType));
        EXPECT_EQ(live.serverId, 0u) << "type " << liveType << " (no PTZ camera) replaces the controlled one";
    }
    live.serverId = 7;
    viewer->selectDeviceViewer(nullptr);
    EXPECT_EQ(live.serverId, 0u);
    EXPECT_TRUE(log.has("Export.setViewerSelection none"));
}

TEST_F(LiveModeOrder, LayoutIndexWrapsAndANegativeOneIsIgnored)
{
    makeAndInit();
    viewer->ctrlLayout->layoutsStore().setText(live_test::liveFiveLayouts());
    local.selected = true;
    makeDispatchedLiveMode(*viewer)->selectLayoutByIndex(7);
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(local.layout()->sectionName, "L3");
    makeDispatchedLiveMode(*viewer)->selectLayoutByIndex(-1);
    EXPECT_EQ(local.layout()->sectionName, "L3");
    makeDispatchedLiveMode(*viewer)->selectLayoutByIndex(4);
    EXPECT_EQ(local.layout()->sectionName, "L5");
}

// The monitor windows are made after init (at the first login), a user's monitors come and go with the
// user: the layouts always work on the monitors that exist.
TEST_F(LiveModeOrder, TheLayoutsFollowTheMonitorsThatExist)
{
    monitors.list.clear();
    makeAndInit();
    EXPECT_TRUE(viewer->ctrlLayout->hooks().monitors.empty());
    ASSERT_TRUE(monitors.monitorListChanged);

    // The screens' windows appear; the first live mode shows the first layout on them.
    monitors.list = {&local};
    monitors.monitorListChanged();
    EXPECT_EQ(viewer->ctrlLayout->hooks().monitors, monitors.list);
    viewer->ctrlLayout->layoutsStore().setText(live_test::liveFiveLayouts());
    viewer->setSettings(OperatorRights("[Live]\r\n", "", 0));
    auto second = std::make_unique<LiveTestMonitor>("Second", ILayoutMonitorView::kLocalScreen, "10.0.0.9");
    monitors.list.push_back(second.get());
    local.selected = true;
    viewer->modeSwitch().enterLiveMode();
    EXPECT_EQ(viewer->ctrlLayout->hooks().monitors, monitors.list) << "live mode reads the monitors again";
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(local.layout()->sectionName, "L1");

    // A user's monitors text brings another client's monitor; the logout deletes it.
    auto users = std::make_unique<LiveTestMonitor>("Users", ILayoutMonitorView::kRemoteClient, "10.0.0.1");
    monitors.list.push_back(users.get());
    viewer->liveMonitors().setMonitorsSource("[Monitors]");
    EXPECT_EQ(viewer->ctrlLayout->hooks().monitors.size(), 3u);
    monitors.goneOnClear = {users.get(), second.get()};
    viewer->logout();
    users.reset();
    second.reset();
    EXPECT_EQ(viewer->ctrlLayout->hooks().monitors, std::vector<ILayoutMonitorView*>{&local});
    // What runs after the logout touches only the monitors that are left.
    viewer->layoutReport().reportCurrentLayout(true);
    makeDispatchedLiveMode(*viewer)->selectLayoutByIndex(1);
    EXPECT_EQ(local.layout()->sectionName, "L2");
}

TEST_F(LiveModeOrder, MonitorLayoutChangesOfOtherClientsAndInSetupModeChangeNothing)
{
    makeAndInit();
    LiveTestMonitor remote("Other", ILayoutMonitorView::kRemoteClient, "10.0.0.1");
    viewer->monitorLayoutChanged(&remote, false);
    EXPECT_TRUE(log.calls.empty());
    viewer->modeSwitch().setSetupMode(true);
    log.clear();
    viewer->monitorLayoutChanged(&local, false);
    viewer->monitorLayoutChanged(nullptr, false);
    EXPECT_TRUE(log.calls.empty());
    viewer->modeSwitch().setSetupMode(false);
    log.clear();
    // Without a monitor: the model and the report, not the command API.
    viewer->monitorLayoutChanged(nullptr, false);
    EXPECT_EQ(log.calls, std::vector<std::string>{"Monitors.notifyModel 1"});
    // A monitor showing a layout gets the region macros that name it.
    viewer->ctrlLayout->layoutsStore().setText(live_test::liveFiveLayouts());
    local.selected = true;
    viewer->ctrlLayout->placement().selectLayout("L2");
    log.clear();
    viewer->monitorLayoutChanged(&local, false);
    EXPECT_TRUE(liveInOrder(
        log, {"Macros.regionClickMacros L2", "Monitors.notifyModel 1", "ClientApi.monitorLayoutChanged Main"}));
}

// ---- Layout texts of other clients' monitors

class RemoteMonitorLayout : public live_test::LiveModeFixture {
protected:
    RemoteMonitorLayout()
    {
        monitors.list = {&local, &remote};
        makeAndInit();
        viewer->ctrlLayout->layoutsStore().setText(live_test::liveFiveLayouts());
        // Reading the layouts resets the live views; the tests look at what follows.
        log.clear();
    }

    LiveTestMonitor remote{"Other", ILayoutMonitorView::kRemoteClient, "10.0.0.1"};
};

TEST_F(RemoteMonitorLayout, TheFirstSectionNamesTheLayout)
{
    monitors.remoteTexts[&remote] = "[L4]\r\nname=L4\r\n[L2]\r\nname=L2\r\n";
    viewer->liveMonitors().remoteMonitorLayoutReceived(&remote);
    ASSERT_NE(remote.layout(), nullptr);
    EXPECT_EQ(remote.layout()->sectionName, "L4");
    EXPECT_TRUE(liveInOrder(
        log, {"Monitors.remoteLayoutText Other", "Monitors.notifyModel 1", "VideoWall.updateVideoWallButton"}));
}

TEST_F(RemoteMonitorLayout, NoneForADashAnUnknownNameAndAnEmptyText)
{
    for (const std::string& text :
         {std::string("-"), std::string("[Nope]\r\n"), std::string(""), std::string("no sections at all"),
          "[L2]\r\n" + std::string(2 * 1024 * 1024, 'x')}) {
        remote.setLayout(viewer->ctrlLayout->hooks().layouts.findByName("L1"));
        monitors.remoteTexts[&remote] = text;
        log.clear();
        viewer->liveMonitors().remoteMonitorLayoutReceived(&remote);
        EXPECT_EQ(remote.layout(), nullptr) << text.substr(0, 20);
        EXPECT_TRUE(log.has("Monitors.notifyModel 1"));
    }
}

TEST_F(RemoteMonitorLayout, AMonitorNotInTheListIsIgnored)
{
    LiveTestMonitor stranger("Stranger", ILayoutMonitorView::kRemoteClient);
    viewer->liveMonitors().remoteMonitorLayoutReceived(&stranger);
    viewer->liveMonitors().remoteMonitorLayoutReceived(nullptr);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(stranger.layoutSets, 0);
}

TEST(RemoteLayoutName_parser, TheFirstSectionOrNone)
{
    std::string name;
    EXPECT_FALSE(remoteLayoutName("-", name));
    EXPECT_FALSE(remoteLayoutName("", name));
    EXPECT_FALSE(remoteLayoutName("key=value\r\n", name));
    EXPECT_FALSE(remoteLayoutName("[Empty]\r\n", name)) << "a section without keys is none";
    ASSERT_TRUE(remoteLayoutName("[Lobby]\r\nname=Lobby\r\n[Gate]\r\n", name));
    EXPECT_EQ(name, "Lobby");
    ASSERT_TRUE(remoteLayoutName("[Yard]\r\nname=Yard\r\n[Gate]\r\nname=Gate\r\n", name));
    EXPECT_EQ(name, "Yard") << "in the text's order, whatever order the ini keeps";
    ASSERT_TRUE(remoteLayoutName("-\r\n[Empty]\n[Gate]\nname=Gate", name));
    EXPECT_EQ(name, "Gate");
    EXPECT_FALSE(remoteLayoutName("[L2]\r\nname=L2\r\n" + std::string(kMaxRemoteLayoutBytes, 'x'), name));
}

// The setup mode takes the live layout off the monitors (its pages share the layout area, and a layout left
// there is drawn over them); the "Layouts" tab opens the layout manager over the selected monitor's window
// and shows the layout chosen there; leaving the tab closes the manager and takes the layout off again.
TEST_F(LiveModeOrder, SetupTakesTheLiveLayoutOffAndTheLayoutsTabEditsOneWithTheManager)
{
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    EXPECT_EQ(layouts.hooks().layoutManager, nullptr) << "made when the tab first needs it";
    layouts.layoutsStore().setText(live_test::liveFiveLayouts());
    local.selected = true;
    viewer->setSettings(OperatorRights("[Live]\r\n[ViewerManagement]\r\n", "", 0));
    viewer->modeSwitch().enterLiveMode();
    ASSERT_NE(local.layout(), nullptr);
    TLayout* live = local.layout();
    ASSERT_FALSE(live->background->isHidden());

    viewer->modeSwitch().setSetupMode(true);
    viewer->modeSwitch().enterSetupMode();
    EXPECT_EQ(local.layout(), nullptr);
    EXPECT_TRUE(live->background->isHidden()) << "nothing of the live layout stays drawn";

    local.window()->show();
    setupLayoutsEditing(layouts, true);
    setupLayoutsEnabled(layouts, true);
    EXPECT_TRUE(layouts.hooks().editMode);
    ASSERT_NE(layouts.hooks().layoutManager, nullptr);
    QWidget* manager = layouts.hooks().layoutManager->widget();
    EXPECT_TRUE(manager->isVisible()) << "the tab's page is the layout manager over the monitor";
    EXPECT_TRUE(manager->isEnabled());
    ASSERT_TRUE(layouts.placement().selectLayout("L2"));
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(local.layout()->sectionName, "L2");
    TLayout* edited = local.layout();

    setupLayoutsEditing(layouts, false);
    EXPECT_FALSE(layouts.hooks().editMode);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(local.layout(), nullptr) << "the next tab's page is not covered";
    EXPECT_TRUE(edited->background->isHidden());

    setupLayoutsEditing(layouts, true);
    setupLayoutsEnabled(layouts, false);
    EXPECT_FALSE(manager->isEnabled()) << "without the right or a connected server";
    setupLayoutsEditing(layouts, false);
}

// The setup mode takes the layouts off the screens. An administrator, whom the live mode gives no layout by
// its rules, finds the one he had chosen there again, unless it went meanwhile or a logout came between; an
// operator's live mode goes on choosing by its rules.
TEST_F(LiveModeOrder, AnAdministratorFindsHisLayoutAgainAfterTheSetupMode)
{
    struct Case {
        const char* name;
        uint8_t administrator;
        std::function<void(TCtrlLayout&)> inSetup;
        const char* shownAfter;  // null: none
    };
    const std::string withoutL3 = "[L1]\r\nname=L1\r\nVersion=2\r\n\r\n[L2]\r\nname=L2\r\nVersion=2\r\n\r\n";
    const std::vector<Case> cases{
        {"kept", 1, [](TCtrlLayout&) {}, "L3"},
        {"another edited on the Layouts tab", 1,
         [](TCtrlLayout& layouts) {
             setupLayoutsEditing(layouts, true);
             layouts.placement().selectLayout("L2");
             setupLayoutsEditing(layouts, false);
         },
         "L3"},
        {"deleted in the setup mode", 1,
         [&withoutL3](TCtrlLayout& layouts) { layouts.layoutsStore().setText(withoutL3); }, nullptr},
        {"a logout between", 1, [this](TCtrlLayout&) { viewer->logout(); }, nullptr},
        {"an operator", 0, [](TCtrlLayout&) {}, "L1"},
    };
    makeAndInit();
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    local.selected = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layouts.layoutsStore().setText(live_test::liveFiveLayouts());
        viewer->setSettings(OperatorRights("[Live]\r\n[ViewerManagement]\r\n", "", c.administrator));
        viewer->modeSwitch().enterLiveMode();
        ASSERT_TRUE(layouts.placement().selectLayout("L3"));
        viewer->modeSwitch().setSetupMode(true);
        viewer->modeSwitch().enterSetupMode();
        ASSERT_EQ(local.layout(), nullptr);
        c.inSetup(layouts);
        viewer->modeSwitch().setSetupMode(false);
        viewer->modeSwitch().enterLiveMode();
        if (c.shownAfter == nullptr) {
            EXPECT_EQ(local.layout(), nullptr);
        } else {
            ASSERT_NE(local.layout(), nullptr);
            EXPECT_EQ(local.layout()->sectionName, c.shownAfter);
            EXPECT_FALSE(local.layout()->background->isHidden()) << "drawn again";
        }
        // Only once: the next live mode of the administrator chooses nothing again.
        layouts.resetMonitors();
        viewer->modeSwitch().enterLiveMode();
        EXPECT_EQ(local.layout() == nullptr, c.administrator != 0);
    }
}

// A login hands the layouts text twice; the second, unchanged, is not applied again, while a change of the
// layouts in between, or a logout, applies it again.
TEST_F(LiveModeOrder, TheSameLayoutsTextIsAppliedOncePerLoginUnlessTheLayoutsChanged)
{
    makeAndInit();
    const auto skipped = [this] {
        int count = 0;
        for (const vexor::test::RecordingLogSink::Line& line : sink_->lines()) {
            count += line.text.find("Layouts text unchanged") != std::string::npos ? 1 : 0;
        }
        return count;
    };
    const auto rawText = [this] {
        std::string out;
        viewer->ctrlLayout->layoutsText(out);
        return out;
    };
    // The layouts text without the tags, which each apply draws afresh for a layout that has none.
    const auto text = [&rawText] {
        const std::string out = rawText();
        std::string kept;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("tag=", 0) != 0) {
                kept += line + "\n";
            }
        }
        return kept;
    };
    viewer->userTexts().userLayoutsReceived(live_test::liveFiveLayouts());
    const std::string applied = text();
    const std::string firstTags = rawText();
    ASSERT_NE(applied.find("[L5]"), std::string::npos) << applied;
    EXPECT_EQ(skipped(), 0);

    // Not applied again: the layouts keep the tags the first apply drew.
    viewer->userTexts().userLayoutsReceived(live_test::liveFiveLayouts());
    EXPECT_EQ(skipped(), 1);
    EXPECT_EQ(rawText(), firstTags);

    // Another text is applied.
    viewer->userTexts().userLayoutsReceived("[Other]\r\nname=Other\r\nVersion=2\r\n\r\n");
    EXPECT_EQ(text().find("[L5]"), std::string::npos);
    viewer->userTexts().userLayoutsReceived(live_test::liveFiveLayouts());
    EXPECT_EQ(skipped(), 1);
    EXPECT_EQ(text(), applied);

    // A layout renamed since: the same text puts it back.
    viewer->ctrlLayout->editor().renameLayout("L1", "Renamed");
    ASSERT_NE(text().find("Renamed"), std::string::npos);
    viewer->userTexts().userLayoutsReceived(live_test::liveFiveLayouts());
    EXPECT_EQ(skipped(), 1);
    EXPECT_EQ(text(), applied);

    // After a logout the next login applies it.
    viewer->logout();
    viewer->userTexts().userLayoutsReceived(live_test::liveFiveLayouts());
    EXPECT_EQ(skipped(), 1);
    EXPECT_EQ(text(), applied);
}

// Applying a layouts text, and telling the second hand-over of the same text apart, build no layout's panels:
// a layout whose section saving would change (here an event playback panel that stores a camera, and a
// panel without its tag) is built when first shown, once the user's servers and rights are known, and keeps
// its camera; the rights applied between the two hand-overs reach the layouts read before them.
TEST_F(LiveModeOrder, TheLayoutsTextIsAppliedWithoutBuildingTheLayoutsPanels)
{
    makeAndInit();
    const std::string text = "[Timeline]\r\nPanelCount=1\r\nVersion=2\r\nWidth=1920\r\nHeight=1080\r\n"
                             "Panel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=1280\r\nPanel.1.Height=720\r\n"
                             "Panel.1.Type=6\r\nPanel.1.Name=Camera 1\r\nPanel.1.Id=1\r\nPanel.1.ServerId=7\r\n"
                             "Panel.1.DeviceId=1\r\n\r\n";
    const auto skipped = [this] {
        int count = 0;
        for (const vexor::test::RecordingLogSink::Line& line : sink_->lines()) {
            count += line.text.find("Layouts text unchanged") != std::string::npos ? 1 : 0;
        }
        return count;
    };
    viewer->userTexts().userLayoutsReceived(text);
    TLayout* layout = viewer->ctrlLayout->hooks().layouts.findByName("Timeline");
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(layout->panelsLoaded);
    EXPECT_EQ(layout->panels.Count(), 0);

    // The login's order: the user's rights, then the same text again, which is not applied again; the
    // layout read before holds the user's rights (what its timeline may export, whether it keeps its state).
    viewer->setSettings(
        OperatorRights("[Live]\nEnabled=1\n[ExportControl]\nEnabled=1\n[KeepLayoutState]\nEnabled=1\n", "", 0));
    viewer->userTexts().userLayoutsReceived(text);
    EXPECT_EQ(skipped(), 1);
    ASSERT_EQ(viewer->ctrlLayout->hooks().layouts.findByName("Timeline"), layout);
    EXPECT_FALSE(layout->panelsLoaded);
    ASSERT_NE(layout->userSettings, nullptr);
    EXPECT_TRUE(layout->userSettings->exportControl);
    EXPECT_TRUE(layout->hasRight("KeepLayoutState"));

    // Built when it is needed, from its section as it came: the panel has its camera.
    layout->loadPanelsFromIni(true);
    ASSERT_EQ(layout->panels.Count(), 1);
    auto* video = qobject_cast<TfoViewerPanelVideo*>(layout->panels[size_t{0}]);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->deviceId, 1);

    // The stored text keeps the camera the section gave the panel: a layout written back (a Save of the
    // layouts) must not lose its event playback panel's camera.
    std::string stored;
    viewer->ctrlLayout->layoutsText(stored);
    EXPECT_NE(stored.find("Panel.1.Type=6"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Panel.1.DeviceId=1\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Panel.1.ServerId=7\r\n"), std::string::npos) << stored;
}

}  // namespace

namespace {

// A login's two hand-overs of a layouts text large enough to be parsed off the UI thread: the second comes
// while the first is still being parsed, or after it was applied; either way the text is applied once.
TEST_F(LiveModeOrder, ALargeLayoutsTextIsAppliedOncePerLoginWhileParsedAndAfter)
{
    makeAndInit();
    const auto count = [this](const char* text) {
        int found = 0;
        for (const vexor::test::RecordingLogSink::Line& line : sink_->lines()) {
            found += line.text.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    };
    std::string text;
    for (int i = 0; text.size() <= LayoutsStore::kOffThreadBytes; ++i) {
        text += "[Big " + std::to_string(10000 + i) + "]\r\nVersion=2\r\nWidth=1280\r\nHeight=720\r\nGridSize=10\r\n" +
                "Filler=" + std::string(200, 'x') + "\r\ntag=AAECAwQFBgcICQoLDA0ODw==\r\n\r\n";
    }
    const int before = count("Layouts text applied");

    // The user-text listener's hand-over, then step 13's while the first is parsed.
    viewer->userTexts().userLayoutsReceived(text);
    ASSERT_TRUE(viewer->ctrlLayout->layoutsStore().parsing());
    viewer->userTexts().userLayoutsReceived(text);
    EXPECT_EQ(count("Layouts text unchanged"), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !viewer->ctrlLayout->layoutsStore().parsing(); }, 60000));
    EXPECT_EQ(count("Layouts text applied") - before, 1);
    ASSERT_NE(viewer->ctrlLayout->hooks().layouts.findByName("Big 10000"), nullptr);

    // Once applied, the same text again (the order the other way round) is skipped too.
    const TLayout* first = viewer->ctrlLayout->hooks().layouts.findByName("Big 10000");
    viewer->userTexts().userLayoutsReceived(text);
    EXPECT_FALSE(viewer->ctrlLayout->layoutsStore().parsing());
    EXPECT_EQ(count("Layouts text unchanged"), 2);
    EXPECT_EQ(count("Layouts text applied") - before, 1);
    EXPECT_EQ(viewer->ctrlLayout->hooks().layouts.findByName("Big 10000"), first);

    // After a logout the next login applies it again.
    viewer->logout();
    viewer->userTexts().userLayoutsReceived(text);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !viewer->ctrlLayout->layoutsStore().parsing(); }, 60000));
    EXPECT_EQ(count("Layouts text applied") - before, 2);
}

}  // namespace
