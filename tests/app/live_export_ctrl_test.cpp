// The live mode with the program's own export controller: the maker the program gives the live mode puts
// CtrlExport in place, the live mode wires it (person list, settings, layout controller), the main
// controller's export messages reach it, and the boxes that end a run come back as posted functions.
#include "client/app/live_export_ctrl.h"
#include "client/app/live_user_texts.h"

#include "client/app/ctrl_main_object_events.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/person_list_holder.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_range_step.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/threads/thread_locks.h"
#include "common/base/xml/xml_document.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/osm/osm_model.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/datetime/date_time.h"
#include "tests/app/dispatch_fakes.h"
#include "tests/app/live_mode_test_support.h"
#include "tests/common/post_recorder.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace kcc = vms_common::kova_core_client;

uint64_t liveExportValueOf(const void* object)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}

// The export client's answers per server: data sizes and recorded ranges.
class LiveExportStorage : public kcc::IStorageExport {
public:
    void addExportDevices(const kcc::TDeviceSettingsList&, int32_t) override {}
    bool addExportDevice(uint64_t, int32_t, int32_t) override { return false; }
    void removeExportDevices(int32_t) override {}
    kcc::TDeviceSettingsList* getDeviceList() override { return &devices; }
    void requestExportDataSize(const kova::TDateTime&, const kova::TDateTime&) override {}
    void requestExportRange() override {}
    uint64_t getExportDataSize(uint64_t serverId) override { return sizes[serverId]; }
    std::string getServerDescription(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeStart(uint64_t serverId) override { return ranges[serverId].first; }
    kova::TDateTime getExportRangeEnd(uint64_t serverId) override { return ranges[serverId].second; }
    void startExport(const kova::TDateTime&, const kova::TDateTime&) override {}
    void stopExport() override { ++stops; }
    bool isServerExporting(uint64_t serverId) override { return exporting && serverId == 7; }
    bool isDeviceExporting(uint64_t serverId, int32_t deviceId) override
    {
        return exporting && serverId == 7 && deviceId == 1;
    }
    kcc::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }

    kcc::TDeviceSettingsList devices{true, true};
    std::map<uint64_t, uint64_t> sizes;
    std::map<uint64_t, std::pair<double, double>> ranges;
    int stops = 0;
    // Server 7 and its device 1 take part in the running export.
    bool exporting = false;
};

// Two on-screen-message styles as the user server sends them.
std::string liveExportTwoStyles()
{
    ryx::mvc::Model<OSMModel> styles;
    OSMModel plate;
    plate.id = "s1";
    plate.name = "Plate";
    styles.add(plate);
    OSMModel lane;
    lane.id = "s2";
    lane.name = "Lane";
    styles.add(lane);
    PugiXmlDocument document;
    writeOsmXml(styles, document, "");
    return document.toString();
}

class LiveExportWiring : public live_test::LiveModeFixture {
protected:
    LiveExportWiring()
    {
        exports = &storage_;
        const std::string folder = root_.path();
        adjustParts = [folder](LiveModeParts& parts) {
            parts.exportCtrl = liveExportCtrlMaker(folder + "/", folder + "/vexorplayer/");
        };
        makeAndInit();
        live_ = dynamic_cast<LiveExportCtrl*>(viewer->ctrlExport.get());
        if (live_ != nullptr) {
            live_->showEndBox = [this](const QString& text) { boxes_.push_back(text.toStdString()); };
            live_->showFailureBox = [this](const QString& text) { boxes_.push_back(text.toStdString()); };
            // Never a modal dialog: the test looks at the state while "it runs", then cancels it.
            live_->controller().runVideoExportDialog = [this] {
                if (whileDialogRuns_) {
                    whileDialogRuns_();
                }
                return false;
            };
        }
    }
    ~LiveExportWiring() override { viewer.reset(); }

    // Opens the video export dialog the way a playback panel's export button does.
    void requestExport(double rangeStart, double rangeEnd, double position)
    {
        ExportVideoData data;
        data.rangeStart = rangeStart;
        data.rangeEnd = rangeEnd;
        data.position = position;
        viewer->playbacks[0].onExportVideo(&data);
    }

    vexor::test::PostRecorder posts_;
    LiveExportStorage storage_;
    LiveExportCtrl* live_ = nullptr;
    std::vector<std::string> boxes_;
    std::function<void()> whileDialogRuns_;
};

TEST_F(LiveExportWiring, TheProgramsMakerPutsTheExportControllerInPlaceAndTheLiveModeWiresIt)
{
    ASSERT_NE(live_, nullptr) << "the live mode's export is the program's own controller";
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    viewer->userTexts().osmConfigReceived(liveExportTwoStyles());
    kcc::OperatorRights rights("", "", 0);
    rights.exportPathSelection = true;
    viewer->setSettings(rights);
    // The operator's name comes after the rights and must not take them back.
    viewer->userTexts().setOperatorName("ann");

    bool flagWhileOpen = false;
    bool pathSelectable = false;
    size_t styleCount = 0;
    whileDialogRuns_ = [&] {
        flagWhileOpen = layouts.hooks().exportDialogOpen;
        styleCount = live_->layouts().onScreenMessageStyles().items.size();
        const auto* path = live_->controller().videoExportDialog().findChild<QLineEdit*>("edExportPath");
        pathSelectable = path != nullptr && path->isEnabled();
    };
    const double day = 46000.0;
    requestExport(day, day + 1.0, day + 0.5);

    EXPECT_TRUE(flagWhileOpen) << "the layout controller knows an export dialog runs";
    EXPECT_FALSE(layouts.hooks().exportDialogOpen) << "and that it closed";
    EXPECT_EQ(styleCount, 2u) << "the dialog offers the layout controller's styles";
    EXPECT_EQ(&live_->layouts().onScreenMessageStyles(), &layouts.hooks().osmCtrl->model);
    EXPECT_TRUE(pathSelectable) << "the right ExportPathSelection survived the operator's name";
    EXPECT_DOUBLE_EQ(live_->controller().proposedStart().value(), day + 0.5 - CtrlExport::proposalHalfRange);
    EXPECT_DOUBLE_EQ(live_->controller().proposedEnd().value(), day + 0.5 + CtrlExport::proposalHalfRange);
    // The person choice reads the live mode's person list.
    ASSERT_TRUE(live_->controller().videoExportDialog().callbacks.personList);
    EXPECT_EQ(live_->controller().videoExportDialog().callbacks.personList(), viewer->personList->sortedByReference());
}

TEST_F(LiveExportWiring, AStylesDescriptionHoldsThatStyleAlone)
{
    ASSERT_NE(live_, nullptr);
    viewer->userTexts().osmConfigReceived(liveExportTwoStyles());
    PugiXmlDocument document;
    ASSERT_TRUE(document.load_string(live_->layouts().onScreenMessageText("s2").c_str()));
    ryx::mvc::Model<OSMModel> read;
    readOsmXml(document, read);
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].name, "Lane");
    EXPECT_EQ(live_->layouts().onScreenMessageText("gone"), "") << "no style, no osm.xml";
    EXPECT_EQ(live_->layouts().onScreenMessageText(""), "");

    LiveExportLayouts none;
    EXPECT_TRUE(none.onScreenMessageStyles().items.empty());
    EXPECT_EQ(none.onScreenMessageText("s1"), "");
    none.setExportDialogOpen(true);
}

TEST_F(LiveExportWiring, TheDispatchersSizeAndRangeMessagesReachTheController)
{
    ASSERT_NE(live_, nullptr);
    live_test::CallLog calls;
    dispatch_test::DispatchRecordingServers servers(calls);
    kcc::TKovaServerList list(false);
    kcc::TKovaServer first;
    kcc::TKovaServer second;
    kcc::TKovaServer gone;
    first.serverId = 11;
    second.serverId = 12;
    gone.serverId = 13;
    list.AddServer(&first);
    list.AddServer(&second);
    servers.list = &list;
    MainEventDispatcher dispatcher;
    dispatcher.servers = &servers;
    dispatcher.setViewerCtrl(viewer.get());

    const double day = 46000.0;
    requestExport(day + 0.5, day + 0.6, day + 0.55);
    storage_.sizes = {{11, 1000}, {12, 300}, {13, 7}};
    struct Step {
        int code;
        const void* server;  // null: the value is the byte count
        uint64_t bytes;
        uint64_t firstServerSize;  // what the first server answers from this step on; 0: unchanged
        uint64_t expected;
        const char* why;
    };
    const std::vector<Step> steps = {
        {14, &first, 0, 0, 1000, "the first server's size"},
        {14, &first, 0, 1500, 1500, "its answer again replaces its share"},
        {14, &second, 0, 0, 1800, "another server's size is added"},
        {14, &gone, 0, 0, 1800, "a server no longer listed changes nothing"},
        {15, nullptr, 4096, 0, 4096, "the player's store gives the whole size"},
    };
    for (const Step& step : steps) {
        if (step.firstServerSize != 0) {
            storage_.sizes[11] = step.firstServerSize;
        }
        const uint64_t value = step.server != nullptr ? liveExportValueOf(step.server) : step.bytes;
        EXPECT_TRUE(dispatcher.handleEvent(step.code, value, 0));
        EXPECT_EQ(live_->controller().planner().expectedDataSize(), step.expected) << step.why;
    }

    // Code 16: the server's recorded range widens the dialog's.
    storage_.ranges[11] = {day + 0.4, day + 0.58};
    EXPECT_TRUE(dispatcher.handleEvent(16, liveExportValueOf(&first), 0));
    EXPECT_DOUBLE_EQ(live_->controller().videoExportDialog().range().startTime().value(), day + 0.4);
    EXPECT_DOUBLE_EQ(live_->controller().videoExportDialog().range().endTime().value(), day + 0.6);

    // Codes 17 to 22 carry the step first: the range of step 1 is the run's number of steps.
    EXPECT_TRUE(dispatcher.handleEvent(18, 1, 4));
    EXPECT_EQ(live_->controller().statusDialog().stepCount(), 4);
}

TEST_F(LiveExportWiring, TheBoxThatEndsARunOpensFromItsPostedFunction)
{
    ASSERT_NE(live_, nullptr);
    MainEventDispatcher dispatcher;
    dispatcher.setViewerCtrl(viewer.get());
    MainObjectEvents objects;
    struct End {
        int code;
        const char* box;
    };
    const std::vector<End> ends = {
        {19, "Export stopped"},
        {21, "Export finished successfully"},
        {22, "Export failed:\n\n"},
    };
    for (const End& end : ends) {
        posts_.clear();
        boxes_.clear();
        EXPECT_TRUE(dispatcher.handleEvent(end.code, 1, 3));
        EXPECT_TRUE(boxes_.empty()) << end.code << ": no box inside the message that ended the run";
        const std::vector<vexor::test::PostRecorder::Post> posted = posts_.posts(112);
        ASSERT_EQ(posted.size(), 1u) << end.code;
        EXPECT_TRUE(objects.handle(112, posted[0].object));
        ASSERT_EQ(boxes_.size(), 1u) << end.code;
        EXPECT_EQ(boxes_[0].rfind(end.box, 0), 0u) << boxes_[0];
    }
    EXPECT_GE(storage_.stops, 3) << "every end stops the export client";

    // A box still queued when the live mode has gone opens no more.
    posts_.clear();
    EXPECT_TRUE(dispatcher.handleEvent(19, 1, 100));
    const std::vector<vexor::test::PostRecorder::Post> queued = posts_.posts(112);
    ASSERT_EQ(queued.size(), 1u);
    boxes_.clear();
    dispatcher.setViewerCtrl(nullptr);
    viewer.reset();
    EXPECT_TRUE(objects.handle(112, queued[0].object));
    EXPECT_TRUE(boxes_.empty());
}

// Removing a server or a device during a run asks through the live mode whether to abort the export: the
// live mode hears "keep it" (true, the removal must wait) only when the server or device takes part and
// the operator says No; Yes stops the run.
// The export status button's dialog runs modally, and the layouts know an export dialog is open while it runs.
TEST_F(LiveExportWiring, TheStatusDialogRunsModallyWhileTheLayoutsKnowItIsOpen)
{
    ASSERT_NE(live_, nullptr);
    TCtrlLayout& layouts = *viewer->ctrlLayout;
    bool modal = false;
    bool flagWhileOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        modal = dialog != nullptr;
        flagWhileOpen = layouts.hooks().exportDialogOpen;
        if (dialog != nullptr) {
            dialog->reject();
        }
    });
    viewer->ctrlExport->controller().showStatusDialog();
    EXPECT_TRUE(modal);
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_FALSE(layouts.hooks().exportDialogOpen);
    EXPECT_FALSE(viewer->ctrlExport->confirmClipsRunning()) << "no run";
}

TEST_F(LiveExportWiring, ARemovalDuringARunHearsWhetherTheOperatorKeepsTheExport)
{
    ASSERT_NE(live_, nullptr);
    MainEventDispatcher dispatcher;
    dispatcher.setViewerCtrl(viewer.get());
    const std::string destination = root_.path() + "/out";
    std::filesystem::create_directories(destination);
    CtrlExport& controller = live_->controller();
    controller.runVideoExportDialog = [&] {
        controller.videoExportDialog().destination().setExportPath(destination);
        return true;
    };
    std::vector<std::string> questions;
    bool answerYes = false;
    controller.askQuestion = [&](const QString& text) {
        questions.push_back(text.toStdString());
        return answerYes;
    };
    struct Case {
        bool device;
        bool exporting;
        bool yes;
        bool kept;
    };
    const Case cases[] = {
        {false, false, true, false}, {false, true, false, true}, {false, true, true, false},
        {true, false, true, false},  {true, true, false, true},  {true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + std::to_string(c.exporting) + std::to_string(c.yes));
        posts_.clear();
        questions.clear();
        storage_.exporting = false;
        const double now = kova::TDateTime::nowUtc().value();
        requestExport(now - 1.0, now - 1.0 / 24, now - 2.0 / 24);
        // The accepted dialog's start message, as the program's queue hands it on.
        const std::vector<vexor::test::PostRecorder::Post> started = posts_.posts(17);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_TRUE(dispatcher.handleEvent(17, started[0].first, started[0].second));
        ASSERT_TRUE(controller.run().running());
        EXPECT_FALSE(viewer->ctrlExport->confirmClipsRunning()) << "only a clip export holds the program open";
        storage_.exporting = c.exporting;
        answerYes = c.yes;
        const bool kept = c.device ? viewer->ctrlExport->progress().checkDeviceInExport(7, 1)
                                   : viewer->ctrlExport->progress().checkServerInExport(7);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(questions.size(), c.exporting ? 1u : 0u);
        bool stopped = false;
        for (const vexor::test::PostRecorder::Post& post : posts_.posts(19)) {
            stopped = stopped || post.first == 1;
        }
        EXPECT_EQ(stopped, c.exporting && c.yes) << "Yes stops the run, No and no question leave it running";
        // The run ends as a stop message ends it, before the next case.
        EXPECT_TRUE(dispatcher.handleEvent(19, 1, 100));
        controller.syncWorker();
        ASSERT_FALSE(controller.run().running());
    }
    // Without a run nothing is asked and nothing is kept.
    storage_.exporting = true;
    questions.clear();
    EXPECT_FALSE(viewer->ctrlExport->progress().checkServerInExport(7));
    EXPECT_FALSE(viewer->ctrlExport->progress().checkDeviceInExport(7, 1));
    EXPECT_TRUE(questions.empty());
}

TEST_F(LiveExportWiring, TheConnectionWatcherFailsTheRunOfADroppedServerOnly)
{
    ASSERT_NE(live_, nullptr);
    MainEventDispatcher dispatcher;
    dispatcher.setViewerCtrl(viewer.get());
    const std::string destination = root_.path() + "/out";
    std::filesystem::create_directories(destination);
    CtrlExport& controller = live_->controller();
    controller.runVideoExportDialog = [&] {
        controller.videoExportDialog().destination().setExportPath(destination);
        return true;
    };
    const double now = kova::TDateTime::nowUtc().value();
    requestExport(now - 1.0, now - 1.0 / 24, now - 2.0 / 24);
    const std::vector<vexor::test::PostRecorder::Post> started = posts_.posts(17);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(dispatcher.handleEvent(17, started[0].first, started[0].second));
    ASSERT_TRUE(controller.run().running());
    storage_.exporting = true;

    // What the connection status handler is given: a server of the run dropping fails it, another does not.
    kcc::IExportConnectionWatcher* watcher = viewer->ctrlExport->connectionWatcher();
    ASSERT_NE(watcher, nullptr);
    kcc::TKovaServer other;
    other.serverId = 8;
    watcher->serverConnectionChanged(&other, false);
    EXPECT_TRUE(posts_.posts(22).empty());
    EXPECT_TRUE(controller.run().failureText().empty());
    kcc::TKovaServer exporting;
    exporting.serverId = 7;
    watcher->serverConnectionChanged(&exporting, true);
    EXPECT_TRUE(posts_.posts(22).empty()) << "a connection fails nothing";
    watcher->serverConnectionChanged(&exporting, false);
    EXPECT_EQ(posts_.posts(22).size(), 1u);
    EXPECT_EQ(controller.run().failureText(), "Server connection lost");

    // The failed run ends as its message ends it.
    const std::vector<vexor::test::PostRecorder::Post> failed = posts_.posts(22);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(dispatcher.handleEvent(22, failed[0].first, failed[0].second));
    controller.syncWorker();
    EXPECT_FALSE(controller.run().running());
}

}  // namespace

namespace {

// The picture context of a panel, as a video panel adds it to its viewer.
class LiveExportPanelOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    void draw(const vms_common::graphics::RyxBitmap&) override {}
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    class Handle : public vms_common::kova_core_types::IBitmapOutputHandle {
    public:
        bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
    } handle_;
};

// An image export of a fisheye camera looks where the selected panel looks: the view its picture context
// holds as the panel last drew it (pan, tilt and zoom of the dewarper). Without a selection, or with a
// viewer no panel shows, there is no view and the export keeps its last one.
TEST_F(LiveExportWiring, TheSelectedPanelsViewIsTheViewOfItsPicture)
{
    ASSERT_NE(live_, nullptr);
    float pan = -1;
    float tilt = -1;
    float zoom = -1;
    EXPECT_FALSE(live_->layouts().selectedPanelView(pan, tilt, zoom));

    auto shown = std::make_shared<kcc::TDeviceViewer>(2);
    viewer->selectDeviceViewer(shown);
    EXPECT_FALSE(live_->layouts().selectedPanelView(pan, tilt, zoom)) << "a viewer no panel shows";
    EXPECT_EQ(pan, -1);

    shown->addOutput(std::make_unique<LiveExportPanelOutput>(), 640, 480);
    {
        kcc::TDisplayContextList& contexts = shown->displayContexts();
        kova::TReadLocker reader(*contexts.lock);
        ASSERT_EQ(contexts.Count(), 1);
        kova::TWriteLocker writer(*contexts[0]->lock);
        contexts[0]->panX = 135.5;
        contexts[0]->panY = -42.0;
        contexts[0]->zoom = 2.5;
    }
    ASSERT_TRUE(live_->layouts().selectedPanelView(pan, tilt, zoom));
    EXPECT_FLOAT_EQ(pan, 135.5f);
    EXPECT_FLOAT_EQ(tilt, -42.0f);
    EXPECT_FLOAT_EQ(zoom, 2.5f);

    viewer->selectDeviceViewer(nullptr);
    EXPECT_FALSE(live_->layouts().selectedPanelView(pan, tilt, zoom));
}

// The selected panel's viewer reaches the controller, whose image export then opens its dialog; a panel
// without a picture is refused with the controller's warning.
// The export button of the playback bar while a live camera's panel is selected (no playback panel): the
// dialog's export list holds that camera.
TEST_F(LiveExportWiring, TheSelectedCamerasPanelFillsTheExportList)
{
    ASSERT_NE(live_, nullptr);
    for (int32_t id : {1, 2}) {
        auto device = std::make_unique<vms_common::kova_core::TDeviceSettings>();
        device->serverId = 7;
        device->id->setValue(id);
        device->CameraName->setText(id == 1 ? "Gate" : "Yard");
        storage_.devices.add(device.release());
    }
    auto shown = std::make_shared<kcc::TDeviceViewer>(2);
    shown->serverId = 7;
    shown->setDeviceId(2);
    viewer->selectDeviceViewer(shown);
    std::vector<std::string> listed;
    whileDialogRuns_ = [&] {
        const kcc::TDeviceSettingsList& devices = live_->controller().videoExportDialog().devices().exportedDevices();
        for (int32_t i = 0; i < devices.count(); ++i) {
            listed.push_back(devices.get(i)->CameraName->getText());
        }
    };
    const double day = 46000.0;
    requestExport(day, day + 1.0, day + 0.5);
    EXPECT_EQ(listed, std::vector<std::string>{"Yard"});
}

TEST_F(LiveExportWiring, TheSelectedPanelsImageExportReachesTheController)
{
    ASSERT_NE(live_, nullptr);
    std::vector<std::string> warnings;
    live_->controller().showWarningText = [&](const QString& text) { warnings.push_back(text.toStdString()); };
    int dialogs = 0;
    live_->controller().runImageExportDialog = [&] {
        ++dialogs;
        return false;
    };
    auto empty = std::make_shared<kcc::TDeviceViewer>(2);
    viewer->selectDeviceViewer(empty);
    viewer->playbacks[0].onExportImage();
    EXPECT_EQ(warnings, std::vector<std::string>{"No device or panel selected"});
    EXPECT_EQ(dialogs, 0);

    auto shown = std::make_shared<kcc::TDeviceViewer>(2);
    shown->serverId = 7;
    shown->engine()->onFrameTime(kova::TDateTime(46000.25));
    viewer->selectDeviceViewer(shown);
    EXPECT_EQ(live_->controller().lockSelectedViewer(), shown);
    viewer->playbacks[0].onExportImage();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(warnings.size(), 1u);
    // The request's moment is the panel's last picture.
    EXPECT_DOUBLE_EQ(live_->controller().reports().imageTime(), 46000.25);
}

TEST_F(LiveExportWiring, ThePanelsBookmarkAndVideoTagReachTheController)
{
    ASSERT_NE(live_, nullptr);
    std::vector<std::string> warnings;
    live_->controller().showWarningText = [&](const QString& text) { warnings.push_back(text.toStdString()); };
    int bookmarks = 0;
    int tags = 0;
    live_->controller().runBookmarkDialog = [&] {
        ++bookmarks;
        return false;
    };
    live_->controller().runVideoTagDialog = [&] {
        ++tags;
        return 0;
    };
    ExportVideoData request;
    request.markerStart = 46000.25;
    request.markerEnd = 46000.5;
    // Without a panel's picture both are refused.
    viewer->playbacks[0].onBookmark();
    viewer->playbacks[1].onExportVideoTag(&request);
    EXPECT_EQ(warnings, (std::vector<std::string>{"No device or panel selected", "No device or panel selected"}));

    auto shown = std::make_shared<kcc::TDeviceViewer>(2);
    shown->serverId = 7;
    shown->engine()->onFrameTime(kova::TDateTime(46000.25));
    viewer->selectDeviceViewer(shown);
    viewer->playbacks[0].onBookmark();
    EXPECT_EQ(bookmarks, 1);
    viewer->playbacks[1].onExportVideoTag(&request);
    EXPECT_EQ(tags, 1);
    EXPECT_EQ(warnings.size(), 2u);
}

}  // namespace
