// The export controller against the dialogs it owns, the media engine's synchroniser, store and compression
// tasks, a recording stand-in of the servers' export handle, and progress messages that travel as queued Qt
// events to the UI thread, as the program's poster sends them.
#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "client/export/controller/export_controller.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "client/export/video/video_export_range_step.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/files/file_functions.h"
#include "common/base/models/generic_model.h"
#include "common/base/text/text_conversions.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/osm/osm_model.h"
#include "common/recorded_video/export/export_compress_task.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/export/export_test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "ui_video_export_dialog.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;
namespace fs = std::filesystem;
using vexor::test::TempDir;

using ExportMessage = std::tuple<int32_t, int32_t, int32_t>;  // code, step, value

// Codes 17 to 22 through the program's poster, as the application delivers them.
using ExportCtrlReceiver = export_test::ExportMessageReceiver;

// The servers' export handle: a device list to offer and a record of the calls.
class RecordingStorageExport : public kcc::IStorageExport {
public:
    RecordingStorageExport() : devices(true, true) {}
    void addExportDevices(const kcc::TDeviceSettingsList& list, int32_t displayType) override
    {
        calls.push_back("add " + std::to_string(list.count()) + " " + std::to_string(displayType));
    }
    bool addExportDevice(uint64_t serverId, int32_t deviceId, int32_t displayType) override
    {
        calls.push_back("device " + std::to_string(serverId) + " " + std::to_string(deviceId) + " " +
                        std::to_string(displayType));
        return true;
    }
    void removeExportDevices(int32_t displayType) override { calls.push_back("remove " + std::to_string(displayType)); }
    kcc::TDeviceSettingsList* getDeviceList() override { return &devices; }
    void requestExportDataSize(const kova::TDateTime&, const kova::TDateTime&) override { calls.push_back("size"); }
    void requestExportRange() override { calls.push_back("range"); }
    uint64_t getExportDataSize(uint64_t serverId) override { return sizes[serverId]; }
    std::string getServerDescription(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeStart(uint64_t) override { return 0.0; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return 0.0; }
    void startExport(const kova::TDateTime&, const kova::TDateTime&) override { calls.push_back("start"); }
    void stopExport() override { calls.push_back("stop"); }
    bool isServerExporting(uint64_t) override { return exporting; }
    bool isDeviceExporting(uint64_t, int32_t) override { return exporting; }
    kcc::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }

    kcc::TDeviceSettingsList devices;
    std::map<uint64_t, uint64_t> sizes;
    std::vector<std::string> calls;
    bool exporting = true;
};

// The operator audit channel.
class ExportAuditSink : public vms_common::logger::ILogSink {
public:
    void debug(const std::string&) override {}
    void writeDebugChannel(const std::string&, const std::string&) override {}
    void normalDebug(const std::string&) override {}
    void info(const std::string&) override {}
    void warning(const std::string&) override {}
    void error(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(text);
    }
    void critical(const std::string&) override {}
    void user(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(text);
    }
    void flush() override {}
    std::vector<std::string> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> errors;
};

// The layout controller's side: one on-screen-message style and the flag the dialogs set.
class ExportCtrlLayouts : public IExportLayoutCtrl {
public:
    ExportCtrlLayouts()
    {
        OSMModel style;
        style.id = "s1";
        style.name = "Plate";
        styles.add(style);
    }
    const ryx::mvc::Model<OSMModel>& onScreenMessageStyles() const override { return styles; }
    std::string onScreenMessageText(const std::string& osmId) const override
    {
        return osmId == "s1" ? "<osm name=\"Plate\"/>" : "";
    }
    void setExportDialogOpen(bool open) override { flags.push_back(open); }
    ryx::mvc::Model<OSMModel> styles;
    std::vector<bool> flags;
};

kc::TDeviceSettings* exportCtrlDevice(uint64_t serverId, int32_t id, const std::string& name)
{
    auto* device = new kc::TDeviceSettings();
    device->serverId = serverId;
    device->id->setValue(id);
    device->CameraName->setText(name);
    device->CameraAddress->setText("10.1.2." + std::to_string(id));
    device->CameraAdminName->setText("admin");
    device->CameraAdminPassword->setText("camera-secret");
    return device;
}

mode_t exportModeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// What an accepted dialog carries.
struct ExportChoice {
    bool compress = false;
    bool comments = false;
    bool player = true;
    bool liftMasks = false;
    std::string password;
};

// A controller over the real dialogs, synchroniser, store and compression tasks, with a bundle source
// folder of its own and an export destination.
class ExportCtrlFixture : public ::testing::Test, public export_test::WithApp {
protected:
    // withManifest: the installation carries the build's list of the player's libraries and plug-ins.
    // builtPrograms: the build's own program folder is the installation (nothing is written into it); the
    // player folder holds the built launcher.
    explicit ExportCtrlFixture(bool withManifest = false, const std::string& builtPrograms = std::string(),
                               const std::string& extraManifestLine = std::string())
        : synchronizer(std::make_shared<kcc::TExportSynchronizer>()),
          storeTask(std::make_shared<kcc::ExportStoreTask>()), sink(std::make_shared<ExportAuditSink>()),
          controller(&storage)
    {
        vms_common::logger::Logger::instance().addSink(sink);
        setMessagePoster(&poster);
        receiver.controller = &controller;

        root = install.path() + "/";
        player = root + "vexorplayer/";
        fs::create_directories(player);
        if (!builtPrograms.empty()) {
            // The installation's own player folder, with the launcher its build or installation put there.
            root = builtPrograms;
            player = builtPrograms + "vexorplayer/";
        } else {
            fs::create_directories(root + "platforms");
            vexor::test::writeFile(root + "VexorClient", "#!/bin/sh\n");
            fs::permissions(root + "VexorClient", fs::perms(0755));
            vexor::test::writeFile(player + "VexorPlayerShortcut", "#!/bin/sh\n");
            fs::permissions(player + "VexorPlayerShortcut", fs::perms(0755));
            vexor::test::writeFile(root + "platforms/libqxcb.so", "plugin");
        }
        if (withManifest) {
            fs::create_directories(root + "sys");
            vexor::test::writeFile(root + "sys/libfoo.so.1", "library");
            vexor::test::writeFile(root + "sys/libqxcb.so", "system plugin");
            vexor::test::writeFile(root + CtrlExport::playerManifestName,
                                   root + "sys/libfoo.so.1\tlibfoo.so.1\n" + root +
                                       "sys/libqxcb.so\tplatforms/libqxcb.so\n/etc/passwd\t../outside\n" +
                                       extraManifestLine);
        }
        // An archiver that fails, noting what it was given on its command line.
        fake7zz = install.path() + "/fake7zz";
        vexor::test::writeFile(fake7zz, "#!/bin/sh\necho \"$@\" >> \"$0.args\"\nexit 2\n");
        fs::permissions(fake7zz, fs::perms(0755));

        storage.devices.add(exportCtrlDevice(7, 1, "Gate"));
        storage.devices.add(exportCtrlDevice(7, 2, "Yard"));

        controller.setExportSynchronizer(synchronizer);
        controller.setExportStoreTask(storeTask);
        controller.run().bundle().setFolders(root, player);
        controller.setUserSettings(
            kcc::OperatorRights("[ExportPathSelection]\r\nx=1\r\n[LiftPrivacyMask]\r\nx=1\r\n", "", 0), "op1");
        controller.askQuestion = [this](const QString& text) {
            questions.push_back(text.toStdString());
            return answerYes;
        };
        controller.showInformation = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller.showFailure = [this](const QString& text) {
            failureBoxes.push_back(text.toStdString());
            boxes.push_back(text.toStdString());
        };
        controller.showWarningText = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller.infoCallback = [this](const std::string& text) { infos.push_back(text); };
        // No picture comes for the report of these runs: it is written without one at once.
        controller.reportPictureWait = std::chrono::milliseconds(0);
        controller.run().init();
        // The full-disk tests export onto their small disk.
        dest = export_test::smallDisk().empty() ? destination.path() : export_test::smallDisk();
        controller.videoExportDialog().destination().setExportPath(dest);
    }
    ~ExportCtrlFixture() override
    {
        controller.syncWorker();
        setMessagePoster(nullptr);
        // Messages of this test's jobs still queued must not reach the next test's controller.
        for (int code = 17; code <= 22; ++code) {
            QCoreApplication::removePostedEvents(QCoreApplication::instance(), kPostedEventTypeBase + code);
        }
        vms_common::logger::Logger::instance().removeSink(sink);
    }

    // Opens the dialog for a range ending an hour ago and accepts it with the choice.
    // title: the export's name suffix (a tag's title); inDialog looks at the open dialog before OK.
    void acceptExport(const ExportChoice& choice, const std::string& title = std::string(),
                      const std::function<void()>& inDialog = nullptr)
    {
        controller.runVideoExportDialog = [this, choice, inDialog] {
            Ui_foVideoExportDlg& ui = *controller.videoExportDialog().form();
            ui.cxCreateCompressedFolder->setChecked(choice.compress);
            ui.cxComments->setChecked(choice.comments);
            ui.cxIncludeKovaPlayer->setChecked(choice.player);
            ui.cbLiftPrivacyMask->setChecked(choice.liftMasks);
            ui.edPassword->setText(QString::fromStdString(choice.password));
            controller.videoExportDialog().destination().setExportPath(dest);
            if (inDialog) {
                inDialog();
            }
            return true;
        };
        ExportVideoData data;
        const double now = kova::TDateTime::nowUtc().value();
        data.rangeStart = now - 1.0;
        data.rangeEnd = now - 1.0 / 24;
        data.position = now - 2.0 / 24;
        controller.exportVideo(&data, 7, 0, true, title);
        controller.planner().setExportDataSize(1000);
    }
    // Lets the queued messages flow until the predicate holds.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }
    ::testing::AssertionResult waitForMessage(int32_t code, int32_t step)
    {
        if (waitFor([&] { return receiver.saw(code, step); })) {
            return ::testing::AssertionSuccess();
        }
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "no (" << code << ", " << step << ") among";
        for (const auto& [c, s, v] : receiver.messages) {
            failure << " (" << c << "," << s << "," << v << ")";
        }
        std::lock_guard<std::mutex> lock(sink->mutex);
        for (const std::string& error : sink->errors) {
            failure << "\n" << error;
        }
        return failure;
    }
    // Runs the recordings step to its end as the synchroniser reports it.
    void finishDataStepWhenStarted()
    {
        receiver.beforeDelivery = [this](const ExportMessage& message) {
            if (message == ExportMessage{18, 5, 100}) {
                synchronizer->abortExport("");
            }
        };
    }
    std::string onlyExportFolder() const
    {
        std::vector<std::string> folders;
        for (const auto& entry : fs::directory_iterator(dest)) {
            folders.push_back(entry.path().string());
        }
        return folders.size() == 1 ? folders[0] : std::string();
    }

    TempDir install;
    TempDir destination;
    std::string root;
    std::string player;
    std::string fake7zz;
    std::string dest;
    RecordingStorageExport storage;
    std::shared_ptr<kcc::TExportSynchronizer> synchronizer;
    std::shared_ptr<kcc::ExportStoreTask> storeTask;
    std::shared_ptr<ExportAuditSink> sink;
    QtMessagePoster poster;
    ExportCtrlReceiver receiver;
    CtrlExport controller;
    std::vector<std::string> questions;
    std::vector<std::string> boxes;
    // The boxes of failed runs (also in boxes).
    std::vector<std::string> failureBoxes;
    std::vector<std::string> infos;
    bool answerYes = false;
};

// The dialogs are made when first asked for, not with the controller: a dialog made after the login takes
// the user's rights and the person list given before, and one already made takes a new list.
TEST_F(ExportCtrlFixture, TheDialogsAreMadeAtTheirFirstUseWithWhatWasGivenBefore)
{
    CtrlExport fresh(&storage);
    fresh.run().bundle().setFolders(root, player);
    fresh.run().init();
    EXPECT_FALSE(fresh.hasVideoExportDialog());
    fresh.setUserSettings(kcc::OperatorRights("[LiftPrivacyMask]\r\nx=1\r\n", "", 0), "op1");
    vms_common::kova_core::TPersonList persons(false);
    fresh.setPersonList([&persons] { return &persons; });
    EXPECT_FALSE(fresh.hasVideoExportDialog());

    TfoVideoExportDlg& video = fresh.videoExportDialog();
    EXPECT_TRUE(fresh.hasVideoExportDialog());
    EXPECT_EQ(&fresh.videoExportDialog(), &video);
    ASSERT_TRUE(video.callbacks.personList);
    EXPECT_EQ(video.callbacks.personList(), &persons);
    // The rights allow lifting the privacy masks: the dialog made now knows them.
    video.form()->cbLiftPrivacyMask->setChecked(true);
    EXPECT_TRUE(video.format().liftPrivacyMask());
    TfoImageExportDlg& image = fresh.imageExportDialog();
    ASSERT_TRUE(image.personList);
    EXPECT_EQ(image.personList(), &persons);

    fresh.setPersonList(nullptr);
    EXPECT_FALSE(video.callbacks.personList);
    EXPECT_FALSE(image.personList);
}

TEST_F(ExportCtrlFixture, StepsOfEachOptionCombinationInOrderToTheirEnd)
{
    struct Case {
        bool comments;
        std::vector<int32_t> steps;
        int32_t lastOrdinal;
    };
    const Case cases[] = {
        {false, {2, 3, 5}, 3},
        {true, {2, 3, 5, 10}, 4},
    };
    long runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comments);
        receiver.messages.clear();
        infos.clear();
        boxes.clear();
        finishDataStepWhenStarted();
        acceptExport(ExportChoice{false, c.comments, true, false, ""});
        ASSERT_TRUE(waitForMessage(21, 1));
        EXPECT_EQ(receiver.startedSteps(), c.steps);
        EXPECT_TRUE(receiver.saw(18, 1));
        EXPECT_EQ(std::get<2>(receiver.messages.back()), c.lastOrdinal);
        EXPECT_EQ(receiver.messages.back(), (ExportMessage{21, 1, c.lastOrdinal}));
        EXPECT_FALSE(controller.run().running());
        EXPECT_EQ(infos, (std::vector<std::string>{"Info: Export started", "Info: Export finished succesfully"}));
        // The operator's box says it in plain words, under its own "Information" title.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("Export finished successfully\n\nStart time: ", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find("\nEnd time: "), std::string::npos) << boxes[0];
        // The finished end keeps the folder: one more each run.
        ++runs;
        EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), runs);
    }
}

TEST_F(ExportCtrlFixture, FolderTreeSettingsMasksLauncherAndBundle)
{
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(21, 1));
    const std::string folder = onlyExportFolder();
    ASSERT_FALSE(folder.empty());
    const std::string name = fs::path(folder).filename().string();
    ASSERT_EQ(name.rfind("VexorExport_", 0), 0u) << name;
    const std::string stamp = name.substr(std::string("VexorExport_").size());
    const std::string data = folder + "/Data/Export_" + stamp + "/";
    EXPECT_TRUE(fs::is_directory(data + "Store/KovaStore_001"));
    EXPECT_TRUE(fs::is_directory(data + "Store/KovaStore_002"));
    for (const char* device : {"001", "002"}) {
        SCOPED_TRACE(device);
        const std::string ini = kova::readFileToString(data + "Settings/Devices/" + device + ".Device/Device.ini");
        EXPECT_NE(ini.find("CameraName"), std::string::npos) << "plain text";
        for (const char* key : {"CameraAdminName", "CameraAdminPassword", "CameraAddress", "StreamUri"}) {
            EXPECT_EQ(ini.find(key), std::string::npos) << key;
        }
        EXPECT_EQ(ini.find("camera-secret"), std::string::npos);
    }
    // The launcher at the top and the program in the bundle, still executable.
    EXPECT_EQ(exportModeOf(folder + "/Export_" + stamp), 0755u);
    EXPECT_EQ(exportModeOf(folder + "/Program/VexorPlayer"), 0755u);
    EXPECT_TRUE(fs::is_regular_file(folder + "/Program/platforms/libqxcb.so"));
    EXPECT_EQ(controller.run().bundle().targets().front(), "VexorPlayer");
}

TEST_F(ExportCtrlFixture, LiftedMasksAreWrittenDisabledOthersAreLeftToMaskWhole)
{
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{false, false, false, true, ""});
    ASSERT_TRUE(waitForMessage(21, 1));
    const std::string folder = onlyExportFolder();
    ASSERT_FALSE(folder.empty());
    // Without the player option no program folder, yet the launcher.
    EXPECT_FALSE(fs::exists(folder + "/Program"));
    const std::string stamp = fs::path(folder).filename().string().substr(std::string("VexorExport_").size());
    EXPECT_TRUE(fs::exists(folder + "/Export_" + stamp));
    const std::string mask =
        kova::readFileToString(folder + "/Data/Export_" + stamp + "/Settings/Devices/001.Device/blur/settings.xml");
    EXPECT_NE(mask.find("<enabled>false</enabled>"), std::string::npos) << mask;
}

TEST_F(ExportCtrlFixture, SecondRunInTheSameSecondAndLeftoverArchiveGetNumbers)
{
    TempDir d;
    EXPECT_EQ(CtrlExport::exportFolderName(d.path(), "20240501_102030", ExportFormat::Native, ""),
              "VexorExport_20240501_102030");
    fs::create_directory(d.path() + "/VexorExport_20240501_102030");
    EXPECT_EQ(CtrlExport::exportFolderName(d.path(), "20240501_102030", ExportFormat::Native, ""),
              "VexorExport_20240501_102030 (1)");
    vexor::test::writeFile(d.path() + "/VexorExport_20240501_102030 (1).zip", "");
    EXPECT_EQ(CtrlExport::exportFolderName(d.path(), "20240501_102030", ExportFormat::Native, ""),
              "VexorExport_20240501_102030 (2)");
    EXPECT_EQ(CtrlExport::exportFolderName(d.path(), "20240501_102030", ExportFormat::Native, "Tag 5"),
              "VexorExport_20240501_102030_Tag 5");
    EXPECT_EQ(CtrlExport::exportFolderName(d.path(), "20240501_102030", ExportFormat::Clip, ""),
              "VexorClip_20240501_102030");
    // A title from outside stays one name below the destination.
    EXPECT_EQ(CtrlExport::exportFolderName(d.path(), "T", ExportFormat::Native, "../../etc\n"), "VexorExport_T_etc");
    EXPECT_EQ(CtrlExport::safeNameSuffix("..hidden/x\\y"), "hiddenxy");
}

TEST_F(ExportCtrlFixture, CancelDuringPlayerStepStartsNothingMoreAndDeletesTheFolder)
{
    bool aborted = false;
    receiver.beforeDelivery = [&](const ExportMessage& message) {
        if (message == ExportMessage{17, 3, 2} && !aborted) {
            aborted = true;
            controller.statusDialog().abortHandler();
        }
    };
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(19, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    // The copy job finishes in the background (its files may go under it); its end starts no further step.
    ASSERT_TRUE(waitFor([&] { return receiver.saw(21, 3) || receiver.saw(22, 3); }));
    controller.syncWorker();
    QCoreApplication::processEvents();
    EXPECT_FALSE(receiver.saw(17, 5));
    EXPECT_TRUE(fs::is_empty(dest));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Export stopped"}));
    EXPECT_EQ(infos.back(), "Info: Export aborted");
    const std::vector<std::string> audit = sink->taken();
    ASSERT_FALSE(audit.empty());
    EXPECT_EQ(audit.back().rfind("op1;StopExport;Operator;Live;DeviceGate,Yard;StartDateTime=", 0), 0u) << audit.back();
}

TEST_F(ExportCtrlFixture, StoreErrorStopsTheRunWithItsText)
{
    receiver.beforeDelivery = [this](const ExportMessage& message) {
        if (message == ExportMessage{18, 5, 100}) {
            synchronizer->abortExport("disk gone");
        }
    };
    acceptExport(ExportChoice{false, false, false, false, ""});
    ASSERT_TRUE(waitForMessage(18, 5));
    controller.run().updateProgress();
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: disk gone"}));
    EXPECT_NE(std::find(infos.begin(), infos.end(), "Error: Export path does not exist"), infos.end());
    controller.syncWorker();
    EXPECT_TRUE(fs::is_empty(dest));
}

TEST_F(ExportCtrlFixture, ProgressWithoutAKnownSizePostsNothing)
{
    acceptExport(ExportChoice{false, false, false, false, ""});
    controller.planner().setExportDataSize(0);
    ASSERT_TRUE(waitForMessage(18, 5));
    const size_t before = receiver.messages.size();
    controller.run().updateProgress();
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.messages.size(), before);
    controller.statusDialog().abortHandler();
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
}

TEST_F(ExportCtrlFixture, ProposedRangeAtItsStrictBounds)
{
    const double minute = 1.0 / (24 * 60);
    struct Case {
        double positionAfterStart;  // minutes
        double positionBeforeEnd;
        bool startIsRange;
        bool endIsRange;
    };
    const Case cases[] = {
        {2, 60, true, false},
        {60, 2, false, true},
        {60, 60, false, false},
        {5, 5, true, true},  // exactly five minutes: not later, not earlier
    };
    controller.runVideoExportDialog = [] { return false; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positionAfterStart);
        ExportVideoData data;
        data.rangeStart = 45000.0;
        data.position = 45000.0 + c.positionAfterStart * minute;
        data.rangeEnd = data.position.value() + c.positionBeforeEnd * minute;
        controller.exportVideo(&data, 7, 1, false, "");
        const double start = c.startIsRange ? data.rangeStart.value() : data.position.value() - 5 * minute;
        const double end = c.endIsRange ? data.rangeEnd.value() : data.position.value() + 5 * minute;
        EXPECT_NEAR(controller.proposedStart().value(), start, 1e-9);
        EXPECT_NEAR(controller.proposedEnd().value(), end, 1e-9);
        if (c.startIsRange) {
            EXPECT_EQ(controller.proposedStart().value(), data.rangeStart.value());
        }
        if (c.endIsRange) {
            EXPECT_EQ(controller.proposedEnd().value(), data.rangeEnd.value());
        }
    }
}

TEST_F(ExportCtrlFixture, AskingWhileARunIsActiveOpensNoDialogWhateverTheAnswer)
{
    acceptExport(ExportChoice{false, false, false, false, ""});
    ASSERT_TRUE(waitForMessage(18, 5));
    int opened = 0;
    controller.runVideoExportDialog = [&] { return ++opened > 0; };
    ExportVideoData data;
    data.rangeStart = 45000.0;
    data.rangeEnd = 45001.0;
    data.position = 45000.5;
    answerYes = false;
    controller.exportVideo(&data, 7, 1, false, "");
    EXPECT_TRUE(controller.run().running());
    answerYes = true;
    controller.exportVideo(&data, 7, 1, false, "");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(questions, (std::vector<std::string>(2, "Export in progress \nAbort current export?")));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    const std::vector<std::string> audit = sink->taken();
    EXPECT_EQ(audit.back(), "op1;StopExport;Operator;Live");
}

TEST_F(ExportCtrlFixture, StartLineNamesTheDevicesAndLocalTimes)
{
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(21, 1));
    const std::vector<std::string> audit = sink->taken();
    ASSERT_FALSE(audit.empty());
    const std::string& line = audit.front();
    EXPECT_EQ(line.rfind("op1;StartExport;Operator;Live;StartDateTime=", 0), 0u) << line;
    EXPECT_NE(line.find(", EndDateTime="), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 21), ", Devices=\"Gate,Yard\"") << line;
}

TEST_F(ExportCtrlFixture, SizesOfRepeatedAnswersAreNotAddedTwice)
{
    storage.sizes = {{7, 100}, {8, 50}};
    controller.planner().addExportDataSize(7);
    controller.planner().addExportDataSize(8);
    controller.planner().addExportDataSize(7);
    EXPECT_EQ(controller.planner().expectedDataSize(), 150u);
    EXPECT_EQ(controller.videoExportDialog().destination().dataSize(), 150u);
}

TEST_F(ExportCtrlFixture, DestinationCheckOnLinuxPaths)
{
    controller.planner().checkExportPath("/dev/shm/not/yet");
    EXPECT_EQ(controller.planner().mediumType(), "Harddisk");
    EXPECT_GT(controller.planner().diskFreeBytes(), 0u);
    EXPECT_EQ(controller.videoExportDialog().destination().freeSpace(), controller.planner().diskFreeBytes());
    const uint64_t before = controller.planner().diskFreeBytes();
    controller.planner().checkExportPath("relative/folder");
    EXPECT_EQ(controller.planner().diskFreeBytes(), before);
    EXPECT_EQ(controller.planner().mediumType(), "Harddisk");
}

TEST_F(ExportCtrlFixture, CompressedWithPasswordThroughTheRealArchiver)
{
    ASSERT_TRUE(fs::exists("/usr/bin/7zz")) << "Debian's 7zip";
    controller.run().setArchiverPath("/usr/bin/7zz");
    struct Case {
        bool comments;
        std::vector<int32_t> steps;
        int32_t lastOrdinal;
    };
    const Case cases[] = {
        {false, {2, 3, 5, 9}, 4},
        {true, {2, 3, 5, 10, 9}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comments);
        receiver.messages.clear();
        for (const auto& entry : fs::directory_iterator(dest)) {
            fs::remove_all(entry.path());
        }
        finishDataStepWhenStarted();
        acceptExport(ExportChoice{true, c.comments, false, false, "Se cret\"x"});
        ASSERT_TRUE(waitForMessage(17, 9));
        ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
        EXPECT_EQ(receiver.startedSteps(), c.steps);
        EXPECT_EQ(receiver.messages.back(), (ExportMessage{21, 1, c.lastOrdinal}));
        // Only the verified archive is left; the folder went.
        const std::string archive = onlyExportFolder();
        ASSERT_EQ(fs::path(archive).extension(), ".zip") << archive;
        EXPECT_EQ(std::system(("7zz t -p'Se cret\"x' '" + archive + "' >/dev/null 2>&1").c_str()), 0);
        EXPECT_NE(std::system(("7zz t -pwrong '" + archive + "' >/dev/null 2>&1").c_str()), 0);
    }
}

// A macro's export is a native one whatever the dialog last showed: left on "Clip (.mp4)" with a
// compressed folder, the run packs the whole export folder into one archive, not each file into its own.
TEST_F(ExportCtrlFixture, MacroExportAfterTheDialogWasLeftOnClipPacksTheWholeFolder)
{
    ASSERT_TRUE(fs::exists("/usr/bin/7zz")) << "Debian's 7zip";
    controller.run().setArchiverPath("/usr/bin/7zz");
    Ui_foVideoExportDlg& ui = *controller.videoExportDialog().form();
    ui.cbFormat->setCurrentIndex(static_cast<int>(ExportFormat::Clip));
    ui.cxCreateCompressedFolder->setChecked(true);
    finishDataStepWhenStarted();
    const double now = kova::TDateTime::nowUtc().value();
    ASSERT_TRUE(controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, 7, 1, dest, "macro"));
    EXPECT_EQ(controller.run().format(), ExportFormat::Native);
    ASSERT_TRUE(waitForMessage(17, 9));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    const std::string archive = onlyExportFolder();
    ASSERT_EQ(fs::path(archive).extension(), ".zip") << archive;
    EXPECT_EQ(fs::path(archive).stem().string().rfind("VexorExport_", 0), 0u) << archive;
    EXPECT_EQ(std::system(("7zz t '" + archive + "' >/dev/null 2>&1").c_str()), 0);
}

// "Add comments" with a compressed folder: the report step writes one page with the first camera's
// picture, taken at the export's start, into the folder before it is packed.
TEST_F(ExportCtrlFixture, CommentsReportHoldsTheFirstCamerasPictureInsideTheArchive)
{
    ASSERT_TRUE(fs::exists("/usr/bin/7zz")) << "Debian's 7zip";
    controller.run().setArchiverPath("/usr/bin/7zz");
    // The picture comes: the step waits for it, however long the machine takes.
    controller.reportPictureWait = std::chrono::minutes(2);
    auto gate = std::make_shared<kc::TDeviceSettings>();
    gate->serverId = 7;
    gate->id->setValue(1);
    gate->CameraName->setText("Gate");
    std::thread engine;
    receiver.beforeDelivery = [&](const ExportMessage& message) {
        if (message == ExportMessage{18, 5, 100}) {
            synchronizer->abortExport("");
        }
        if (message == ExportMessage{20, 10, 1}) {
            // The report asked for its picture on the UI thread before this message came back.
            engine = std::thread([this, gate] {
                kcc::TProcessItemViewer item;
                item.setServerId(7);
                item.setDeviceSnapshot(gate);
                item.setFrameTime(controller.reports().imageTime());
                item.bitmap()->resize(320, 180, false);
                controller.reports().onExportImage(&item);
            });
        }
    };
    acceptExport(ExportChoice{true, true, false, false, ""});
    const bool ended = waitFor([&] { return receiver.saw(21, 1) || receiver.saw(22, 1); });
    if (engine.joinable()) {
        engine.join();
    }
    ASSERT_TRUE(ended) << "the run did not end";
    EXPECT_EQ(receiver.startedSteps(), (std::vector<int32_t>{2, 3, 5, 10, 9}));
    EXPECT_EQ(receiver.messages.back(), (ExportMessage{21, 1, 5}));
    EXPECT_TRUE(receiver.saw(21, 10));
    // One picture request, of the first camera of the two.
    EXPECT_EQ(std::count(storage.calls.begin(), storage.calls.end(), "device 7 1 14"), 1);
    EXPECT_EQ(std::count(storage.calls.begin(), storage.calls.end(), "device 7 2 14"), 0);

    const std::string archive = onlyExportFolder();
    ASSERT_EQ(fs::path(archive).extension(), ".zip") << archive;
    const std::string report = "Export_" + controller.run().timeStamp() + ".pdf";
    TempDir listing;
    const std::string list = listing.path() + "/list.txt";
    ASSERT_EQ(std::system(("7zz l '" + archive + "' > '" + list + "' 2>&1").c_str()), 0);
    std::ifstream lines(list);
    int reports = 0;
    for (std::string line; std::getline(lines, line);) {
        reports += line.find(".pdf") != std::string::npos ? 1 : 0;
        EXPECT_TRUE(line.find(".pdf") == std::string::npos || line.find(report) != std::string::npos) << line;
    }
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(
        std::system(("7zz e -o'" + listing.path() + "' '" + archive + "' '" + report + "' >/dev/null 2>&1").c_str()),
        0);
    const std::string pdf = listing.path() + "/" + report;
    ASSERT_TRUE(fs::exists(pdf)) << vexor::test::readFile(list);
    // One embedded picture, as the writer marks it (the page has no logos here).
    const std::string bytes = vexor::test::readFile(pdf);
    size_t pictures = 0;
    for (size_t at = bytes.find("/Subtype /Image"); at != std::string::npos;
         at = bytes.find("/Subtype /Image", at + 1)) {
        ++pictures;
    }
    EXPECT_EQ(pictures, 1u);
    const std::string pdfimages = vexor::test::findProgram("pdfimages");
    const std::string pdftotext = vexor::test::findProgram("pdftotext");
    if (pdfimages.empty() || pdftotext.empty()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "poppler-utils missing";
        }
        return;
    }
    EXPECT_EQ(std::system(("test \"$(pdfimages -list '" + pdf + "' | tail -n +3 | wc -l)\" = 1").c_str()), 0);
    EXPECT_EQ(std::system(("pdftotext '" + pdf + "' - | grep -q '^Gate'").c_str()), 0);
    EXPECT_NE(std::system(("pdftotext '" + pdf + "' - | grep -q Yard").c_str()), 0);
}

TEST_F(ExportCtrlFixture, FailingArchiverKeepsTheFolderAndSaysSo)
{
    controller.run().setArchiverPath(fake7zz);
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{true, false, false, false, "pw-on-stdin"});
    ASSERT_TRUE(waitForMessage(22, 1));
    EXPECT_EQ(receiver.messages.back(), (ExportMessage{22, 1, 4}));
    const std::string arguments = kova::readFileToString(fake7zz + ".args");
    EXPECT_NE(arguments.find("-tzip"), std::string::npos) << arguments;
    EXPECT_EQ(arguments.find("pw-on-stdin"), std::string::npos) << arguments;
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    const std::string folder = onlyExportFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Compressing failed, the export folder was kept: " + folder + "/"), std::string::npos)
        << boxes[0];
    EXPECT_EQ(infos.back(), "Info: Export failed");
}

// The build's list of what the player loads: the toolchain's run-time libraries and the xcb plug-in with
// its integration library are in it, the desktop's own base set is not.
TEST(PlayerManifest, ListsWhatTheProgramLoadsWithoutTheBaseSet)
{
    const std::string data = vexor::test::dataDir();
    TempDir dir;
    const std::string manifest = dir.file("player-bundle.txt");
    ASSERT_TRUE(kova::writeStringToFile(dir.file("credits.json"), "{}"));
    const std::string command = "/usr/bin/python3 " + std::string(data) + "/../../scripts/player-manifest.py " +
                                "/usr/bin/7zz /usr/lib/x86_64-linux-gnu/qt5/plugins '" + manifest + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string text = kova::readFileToString(manifest);
    EXPECT_NE(text.find("\tlibstdc++.so.6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tplatforms/libqxcb.so\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tlibQt5XcbQpa.so.5\n"), std::string::npos) << text;
    // The credits' list beside it goes with the player, whose about page reads it.
    EXPECT_NE(text.find(dir.file("credits.json") + "\tcredits.json\n"), std::string::npos) << text;
    for (const char* base : {"\tlibc.so", "\tld-linux", "\tlibxcb.so", "\tlibX11.so", "\tlibGL"}) {
        EXPECT_EQ(text.find(base), std::string::npos) << base;
    }
}

class ExportCtrlManifestFixture : public ExportCtrlFixture {
protected:
    ExportCtrlManifestFixture() : ExportCtrlFixture(true) {}
};

TEST_F(ExportCtrlManifestFixture, ManifestEntriesAndQtConfigGoIntoTheBundle)
{
    const std::vector<std::string>& targets = controller.run().bundle().targets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), "libfoo.so.1"), targets.end());
    EXPECT_EQ(std::find(targets.begin(), targets.end(), "../outside"), targets.end());
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(21, 1));
    const std::string folder = onlyExportFolder();
    EXPECT_EQ(kova::readFileToString(folder + "/Program/libfoo.so.1"), "library");
    EXPECT_EQ(kova::readFileToString(folder + "/Program/platforms/libqxcb.so"), "system plugin");
    EXPECT_EQ(kova::readFileToString(folder + "/Program/qt.conf"), "[Paths]\nPlugins = .\n");
    EXPECT_FALSE(fs::exists(folder + "/outside"));
}

TEST_F(ExportCtrlFixture, ChosenOnScreenMessagesGoPlainIntoTheSettingsFolder)
{
    ExportCtrlLayouts layouts;
    controller.setLayoutController(&layouts);
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{false, false, false, false, ""});
    // Set while the dialog was shown, cleared after it.
    EXPECT_EQ(layouts.flags, (std::vector<bool>{true, false}));
    ASSERT_TRUE(waitForMessage(21, 1));
    const std::string folder = onlyExportFolder();
    const std::string stamp = fs::path(folder).filename().string().substr(std::string("VexorExport_").size());
    EXPECT_EQ(kova::readFileToString(folder + "/Data/Export_" + stamp + "/Settings/osm.xml"), "<osm name=\"Plate\"/>");
    EXPECT_TRUE(storeTask->withOnScreenMessages.load());
}

// The start line in local time, the stop line with devices in UTC (the program's own rule; run also in
// a zone with an offset, where the two differ).
TEST_F(ExportCtrlFixture, AuditTimesLocalInTheStartLineUtcInTheStopLine)
{
    bool aborted = false;
    receiver.beforeDelivery = [&](const ExportMessage& message) {
        if (message == ExportMessage{18, 5, 100} && !aborted) {
            aborted = true;
            controller.statusDialog().abortHandler();
        }
    };
    acceptExport(ExportChoice{false, false, false, false, ""});
    ASSERT_TRUE(waitForMessage(19, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    const kova::TDateTime start = controller.proposedStart();
    const kova::TDateTime end = controller.proposedEnd();
    const std::vector<std::string> audit = sink->taken();
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0], "op1;StartExport;Operator;Live;StartDateTime=" + start.utcToLocal().dateTimeString() +
                            ", EndDateTime=" + end.utcToLocal().dateTimeString() + ", Devices=\"Gate,Yard\"");
    EXPECT_EQ(audit[1], "op1;StopExport;Operator;Live;DeviceGate,Yard;StartDateTime=" + start.dateTimeString() +
                            ";EndDateTime=" + end.dateTimeString());
}

TEST_F(ExportCtrlFixture, ServerAndDeviceQuestionsKeepOrAbortTheRun)
{
    struct Case {
        bool running;
        bool exporting;
        bool yes;
        bool kept;  // the answer of the check
        bool stillRunning;
    };
    const Case cases[] = {
        {false, true, true, false, false},  // no run: nothing asked
        {true, false, true, false, true},  // not part of the run: nothing asked
        {true, true, false, true, true},  // No keeps the run
        {true, true, true, false, false},  // Yes aborts it
    };
    for (const bool device : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(device) + std::to_string(c.running) + std::to_string(c.exporting) +
                         std::to_string(c.yes));
            questions.clear();
            if (c.running) {
                acceptExport(ExportChoice{false, false, false, false, ""});
                ASSERT_TRUE(waitFor([&] { return controller.run().currentStep() == 5; }));
            }
            storage.exporting = c.exporting;
            answerYes = c.yes;
            const bool kept =
                device ? controller.run().checkDeviceInExport(7, 1) : controller.run().checkServerInExport(7);
            EXPECT_EQ(kept, c.kept);
            EXPECT_EQ(questions.size(), c.running && c.exporting ? 1u : 0u);
            if (!questions.empty()) {
                EXPECT_EQ(questions[0], device ? "Export in progress for device \nAbort current export?"
                                               : "Export in progress for server \nAbort current export?");
            }
            if (c.stillRunning) {
                EXPECT_TRUE(controller.run().running());
                controller.statusDialog().abortHandler();
            }
            ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
            receiver.messages.clear();
        }
    }
}

// A stop while step 2 is still to make the folder: its job runs after the stop, and what it made goes.
TEST_F(ExportCtrlFixture, StopBeforeTheFolderIsMadeLeavesNothingBehind)
{
    bool aborted = false;
    receiver.beforeDelivery = [&](const ExportMessage& message) {
        if (message == ExportMessage{17, 2, 1} && !aborted) {
            aborted = true;
            controller.statusDialog().abortHandler();
        }
    };
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(19, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    ASSERT_TRUE(waitFor([&] { return receiver.saw(21, 2) || receiver.saw(22, 2); }));
    controller.syncWorker();
    QCoreApplication::processEvents();
    EXPECT_FALSE(receiver.saw(17, 3));
    EXPECT_TRUE(fs::is_empty(dest));
}

// A record as a store keeps it: the 12-byte frame header (type, flags, time) and the payload.
std::string exportCtrlRecord(uint16_t type, double time, const std::string& payload)
{
    std::string record(12, '\0');
    std::memcpy(record.data(), &type, 2);
    std::memcpy(record.data() + 4, &time, 8);
    return record + payload;
}

// A run's store keeps a minute of 1 MiB key frames in one block (the storage's own default starts a new
// block after 50 MiB), and its privacy-mask records are never in the clear: sealed with the site's keys,
// which a reader holding them opens, and not kept at all where the installation has no site keys.
TEST(ExportCtrlDeviceStore, LargeBlocksAndSealedMaskRecords)
{
    namespace ks = vms_common::kova_storage;
    for (const bool siteKeys : {true, false}) {
        SCOPED_TRACE(siteKeys);
        TempDir folder;
        vexor::test::ScopedTestKeyFile keys(folder, true, siteKeys);
        const std::string store = folder.path() + "/KovaStore_001/";
        const double day = 46000.5;
        const double second = 1.0 / 86400;
        const std::string mask = "<frame><svg><polygon points='1,2 3,4 5,6'/></svg></frame>";
        {
            std::unique_ptr<ks::DeviceDataStorage> storage = CtrlExport::newDeviceStore(4, store);
            const std::string payload(1048576, 'v');
            for (int k = 0; k < 60; ++k) {
                const std::string frame = exportCtrlRecord(5, day + k * second, payload);
                ASSERT_GE(storage
                              ->save("Video", 2, kova::TDateTime(day + k * second), frame.data(),
                                     static_cast<int32_t>(frame.size()), (uint64_t{2} << 32) | 1)
                              .code,
                          1)
                    << k;
                const std::string blur = exportCtrlRecord(0, day + k * second, mask);
                const int32_t code = storage
                                         ->save("Blur", 2, kova::TDateTime(day + k * second), blur.data(),
                                                static_cast<int32_t>(blur.size()), uint64_t{2} << 32)
                                         .code;
                EXPECT_EQ(code >= 1, siteKeys) << code;
            }
            ASSERT_TRUE(storage->finishOutputs().succeeded());
            EXPECT_EQ(storage->blockCount(), 1);
        }
        int blurFiles = 0;
        for (const auto& entry : fs::recursive_directory_iterator(store)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            blurFiles += entry.path().filename().string().find(".Blur") != std::string::npos ? 1 : 0;
            EXPECT_EQ(kova::readFileToString(entry.path().string()).find("polygon points"), std::string::npos)
                << entry.path();
        }
        EXPECT_EQ(blurFiles > 0, siteKeys);

        ks::DeviceDataStorage reader;
        reader.setReadOnly(true);
        reader.addDirectory(store);
        reader.scanDirectories(false);
        reader.start(4);
        ks::DeviceDataReaderCache cache;
        cache.decryptBlur = true;
        ks::DeviceDataFrameInfo info;
        vms_common::graphics::TVideoDataStream record;
        const kova::TDateTime middle(day + 30 * second);
        EXPECT_EQ(reader.getDataForDateTime(cache, "Video", middle, info, record, true), 0);
        record.reset();
        const int32_t read = reader.getDataForDateTime(cache, "Blur", middle, info, record, true);
        if (siteKeys) {
            ASSERT_EQ(read, 0);
            EXPECT_NE(std::string(record.rawData(), record.rawSize()).find("polygon points"), std::string::npos);
        } else {
            EXPECT_NE(read, 0);
        }
    }
}

// The build's programs as the installation: the bundle carries the built client as its player.
std::string exportCtrlBuiltPrograms()
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    return binary != nullptr ? std::string(binary) + "/bin/" : std::string();
}

class ExportCtrlBuiltBundle : public ExportCtrlFixture {
protected:
    ExportCtrlBuiltBundle() : ExportCtrlFixture(false, exportCtrlBuiltPrograms()) {}
    explicit ExportCtrlBuiltBundle(const std::string& programs) : ExportCtrlFixture(false, programs) {}
    // Exports a bundle and starts its launcher: the player it starts maps every library of the build's
    // list and the xcb plug-in from the bundle.
    void launcherStartsThePlayerOnTheBundlesOwnLibraries();
};

// The installation as `cmake --install` lays it out, once per process in a folder of its own: the client
// with its list of the player's files in bin/, the launcher in bin/vexorplayer/. "" when it failed.
std::string exportCtrlInstalledPrograms()
{
    static std::unique_ptr<TempDir> prefix;
    static std::string programs;
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const std::string cmake = vexor::test::findProgram("cmake");
    if (prefix || binary == nullptr || cmake.empty()) {
        return programs;
    }
    prefix = std::make_unique<TempDir>();
    const std::string log = prefix->file("install.log");
    const std::string command =
        "'" + cmake + "' --install '" + binary + "' --prefix '" + prefix->path() + "' > '" + log + "' 2>&1";
    if (std::system(command.c_str()) == 0) {
        programs = prefix->path() + "/bin/";
    } else {
        ADD_FAILURE() << command << "\n" << vexor::test::readFile(log);
    }
    return programs;
}

class ExportCtrlInstalledBundle : public ExportCtrlBuiltBundle {
protected:
    ExportCtrlInstalledBundle() : ExportCtrlBuiltBundle(exportCtrlInstalledPrograms()) {}
};

// A file of /proc, whose size reads as 0: read to its end.
std::string exportCtrlProcFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The processes whose program is that file.
std::vector<pid_t> exportCtrlProcessesOf(const std::string& program)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code ignored;
        if (fs::read_symlink(entry.path() / "exe", ignored).string() == program) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The bundle plays without the installation: started from its folder with nothing but a display and a
// home, the launcher starts the bundle's player, which maps every library of the build's list and the xcb
// plug-in from the bundle's program folder and none of them from the system's folders.
TEST_F(ExportCtrlBuiltBundle, LauncherStartsThePlayerOnTheBundlesOwnLibraries)
{
    launcherStartsThePlayerOnTheBundlesOwnLibraries();
}

// The same from the installed tree: the installation put the launcher where the export takes it from.
TEST_F(ExportCtrlInstalledBundle, LauncherStartsThePlayerOnTheBundlesOwnLibraries)
{
    ASSERT_FALSE(exportCtrlInstalledPrograms().empty()) << "not installed";
    ASSERT_EQ(root, exportCtrlInstalledPrograms());
    const std::string installed = player + "VexorPlayerShortcut";
    EXPECT_EQ(exportModeOf(installed), 0755u) << installed;
    launcherStartsThePlayerOnTheBundlesOwnLibraries();
}

void ExportCtrlBuiltBundle::launcherStartsThePlayerOnTheBundlesOwnLibraries()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || std::string(display).empty()) {
        // Runs again on an X server of its own, which decides the test.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string data = vexor::test::dataDir();
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string again = "bash '" + std::string(data) + "/../run_on_xvfb.sh' '" + self +
                                  "' --gtest_filter=" + info->test_suite_name() + "." + info->name();
        EXPECT_EQ(std::system(again.c_str()), 0) << again;
        return;
    }
    ASSERT_FALSE(root.empty());
    // The launcher the export copies is the installation's own, from its player folder.
    ASSERT_TRUE(fs::is_regular_file(player + "VexorPlayerShortcut")) << player;
    ASSERT_TRUE(fs::exists(root + "VexorClient")) << "the build's client";
    ASSERT_TRUE(fs::exists(root + CtrlExport::playerManifestName)) << "the build's list of the player's files";
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(21, 1));
    const std::string folder = onlyExportFolder();
    ASSERT_FALSE(folder.empty());
    const std::string stamp = fs::path(folder).filename().string().substr(std::string("VexorExport_").size());
    const std::string program = fs::canonical(folder + "/Program/VexorPlayer").string();
    const std::string programFolder = fs::path(program).parent_path().string() + "/";

    TempDir home;
    TempDir dir;
    const std::string command =
        "cd '" + folder + "' && env -i DISPLAY='" + display + "' HOME='" + home.path() + "' ./Export_" + stamp;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<pid_t> players;
    std::string maps;
    const bool loaded = waitFor([&] {
        players = exportCtrlProcessesOf(program);
        maps = players.empty() ? std::string() : exportCtrlProcFile("/proc/" + std::to_string(players[0]) + "/maps");
        // The plug-in and its integration library, which the loader maps after it.
        return maps.find("/libqxcb.so\n") != std::string::npos &&
               maps.find("/libQt5XcbQpa.so.5\n") != std::string::npos;
    });
    for (pid_t pid : players) {
        ::kill(pid, SIGKILL);
    }
    ASSERT_TRUE(loaded) << "the player did not start or load its platform plug-in: "
                        << (players.empty() ? std::string("no process of ") + program : maps.substr(0, 2000));
    EXPECT_NE(maps.find(programFolder + "platforms/libqxcb.so"), std::string::npos) << maps;
    // What the loader maps at start (ldd of the bundle's program, which its RPATH resolves to the bundle).
    const std::string startup = dir.file("ldd.txt");
    ASSERT_EQ(std::system(("env -i ldd '" + program + "' > '" + startup + "'").c_str()), 0);
    const std::string ldd = kova::readFileToString(startup);
    const std::string manifest = kova::readFileToString(root + CtrlExport::playerManifestName);
    int libraries = 0;
    for (const std::string& line : kova::splitString(manifest, "\n", false)) {
        const std::string target = line.substr(line.find('\t') + 1);
        if (target.find('/') != std::string::npos) {
            continue;  // the image-format plug-ins load on first use
        }
        const bool atStart = ldd.find("\t" + target + " => ") != std::string::npos;
        const bool mapped = maps.find("/" + target + "\n") != std::string::npos;
        if (atStart || mapped || target.rfind("libQt5XcbQpa", 0) == 0) {
            ++libraries;
            EXPECT_NE(maps.find(programFolder + target + "\n"), std::string::npos) << target;
        }
        EXPECT_EQ(maps.find(" " + line.substr(0, line.find('\t')) + "\n"), std::string::npos)
            << target << " from the system";
    }
    EXPECT_GT(libraries, 20);
}

// The markers open the dialog only as a pair; a lone one leaves the proposal and no trackbar option.
TEST_F(ExportCtrlFixture, MarkersOpenTheDialogOnlyAsAPair)
{
    const double second = 1.0 / 86400;
    struct Case {
        double markerStart;
        double markerEnd;
        bool trackbar;
    };
    const Case cases[] = {
        {45000.2, 45000.3, true},
        {45000.2, 0, false},
        {0, 45000.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markerStart);
        bool trackbarAvailable = false;
        kova::TDateTime shownStart;
        kova::TDateTime shownEnd;
        controller.runVideoExportDialog = [&] {
            trackbarAvailable = controller.videoExportDialog().form()->cxUseTrackbarStartEndTime->isEnabled();
            shownStart = controller.videoExportDialog().range().startTime();
            shownEnd = controller.videoExportDialog().range().endTime();
            return false;
        };
        ExportVideoData data;
        data.rangeStart = 45000.0;
        data.rangeEnd = 45001.0;
        data.position = 45000.5;
        data.markerStart = c.markerStart;
        data.markerEnd = c.markerEnd;
        controller.exportVideo(&data, 7, 1, false, "");
        EXPECT_EQ(trackbarAvailable, c.trackbar);
        EXPECT_NEAR(shownStart.value(), c.trackbar ? c.markerStart : 45000.5 - CtrlExport::proposalHalfRange, second);
        EXPECT_NEAR(shownEnd.value(), c.trackbar ? c.markerEnd : 45000.5 + CtrlExport::proposalHalfRange, second);
    }
}

// A range that ends in the future, or has no devices, asks the servers for no size; the size shown is 0.
TEST_F(ExportCtrlFixture, NoSizeRequestForARangeEndingLaterThanNow)
{
    controller.runVideoExportDialog = [this] {
        TfoVideoExportDlg& dialog = controller.videoExportDialog();
        const double now = kova::TDateTime::nowUtc().value();
        // Each edit of the range asks for a size through the dialog's callback.
        dialog.range().setEndTime(now + 1.0 / 24);
        storage.calls.clear();
        dialog.range().setStartTime(now - 1.0 / 24);
        EXPECT_EQ(std::count(storage.calls.begin(), storage.calls.end(), "size"), 0);
        EXPECT_EQ(dialog.destination().dataSize(), 0u);
        dialog.range().setEndTime(now - 1.0 / 48);
        EXPECT_EQ(std::count(storage.calls.begin(), storage.calls.end(), "size"), 1);
        // The viewers of the chosen devices are made again first, for display type 13.
        EXPECT_NE(std::find(storage.calls.begin(), storage.calls.end(), "add 2 13"), storage.calls.end());
        return false;
    };
    ExportVideoData data;
    const double now = kova::TDateTime::nowUtc().value();
    data.rangeStart = now - 1.0;
    data.rangeEnd = now - 1.0 / 24;
    data.position = now - 2.0 / 24;
    controller.exportVideo(&data, 7, 0, true, "");
}

// A bundle file that cannot be copied (its folder is not in the bundle) fails step 3 and the run, which
// then deletes its folder.
class ExportCtrlBrokenBundle : public ExportCtrlFixture {
protected:
    ExportCtrlBrokenBundle() : ExportCtrlFixture(true, std::string(), "/etc/hostname\tno/such/folder/file\n") {}
};

TEST_F(ExportCtrlBrokenBundle, FailedCopyFailsTheRunAndRemovesTheFolder)
{
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(22, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    EXPECT_TRUE(receiver.saw(22, 3));
    EXPECT_FALSE(receiver.saw(17, 5));
    EXPECT_EQ(receiver.messages.back(), (ExportMessage{22, 1, 2}));
    EXPECT_EQ(infos.back(), "Info: Export failed");
    controller.syncWorker();
    EXPECT_TRUE(fs::is_empty(dest));
}

// A tag title of 240 bytes would make a folder name over the file system's 255: the title is cut in
// whole characters, the dialog says so with OK enabled, and the export runs to its end.
TEST_F(ExportCtrlFixture, LongTagTitleIsCutAndTheExportFinishes)
{
    std::string title = "Einfahrt ";
    while (title.size() < 240) {
        title += "\xC3\xA9";
    }
    bool noted = false;
    bool okEnabled = false;
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{}, title, [this, &noted, &okEnabled] {
        TfoVideoExportDlg& dialog = controller.videoExportDialog();
        // What the controller and the servers answer while it is open.
        dialog.destination().setFreeSpace(uint64_t{1} << 30);
        dialog.destination().setDataSize(1000);
        dialog.form()->edComments->setPlainText("Tor");
        noted = dialog.destination().isNameShortened() && !dialog.findChild<QLabel*>("laNameShortened")->isHidden();
        okEnabled = dialog.form()->btOk->isEnabled();
    });
    ASSERT_TRUE(waitForMessage(21, 1));
    EXPECT_TRUE(noted);
    EXPECT_TRUE(okEnabled);
    const std::string folder = onlyExportFolder();
    ASSERT_FALSE(folder.empty());
    const std::string name = fs::path(folder).filename().string();
    EXPECT_LE(name.size() + 4, 255u) << name;
    EXPECT_EQ(name.rfind("VexorExport_", 0), 0u) << name;
    EXPECT_NE(name.find("_Einfahrt \xC3\xA9"), std::string::npos) << name;
    EXPECT_FALSE(QString::fromStdString(name).contains(QChar(0xFFFD))) << name;
    EXPECT_TRUE(fs::is_directory(folder + "/Data"));
}

// An installation without the player launcher makes no bundle that looks complete and does not start:
// the run fails and says which file is missing.
// A new account has no documents folder, the dialog's default destination: the export makes it, as the
// image export makes its folder, and succeeds into it. A missing folder the operator named is not made.
TEST_F(ExportCtrlFixture, TheMissingDocumentsFolderOfANewAccountIsMadeAndTheExportSucceeds)
{
    TempDir home;
    vexor::test::ScopedEnv homeVariable("HOME", home.path().c_str());
    vexor::test::ScopedEnv configVariable("XDG_CONFIG_HOME", nullptr);
    dest = kova::GetSpecialFolder(kova::SpecialFolderDocuments);
    ASSERT_EQ(kova::ExcludeTrailingPathDelimiter(dest), home.path() + "/Documents");
    ASSERT_FALSE(fs::exists(dest));
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(21, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    EXPECT_TRUE(failureBoxes.empty()) << failureBoxes.front();
    const std::string folder = onlyExportFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fs::path(folder).filename().string().rfind("VexorExport_", 0), 0u) << folder;
    EXPECT_TRUE(fs::is_directory(folder + "/Program"));

    dest = home.path() + "/Named";
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(22, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    EXPECT_FALSE(fs::exists(dest));
    ASSERT_EQ(failureBoxes.size(), 1u);
    EXPECT_NE(failureBoxes[0].find(ExportRun::errorCodeText(ENOENT)), std::string::npos) << failureBoxes[0];
}

// A failed run's box is the failure box, titled as a failure with the critical icon; a finished run's
// stays the information box.
TEST_F(ExportCtrlFixture, AFailedRunSaysSoInTheFailureBox)
{
    const QString text = ExportRun::failedBoxText("The disk is full: /media/usb", ExportRun::errorCodeText(ENOSPC));
    const std::unique_ptr<QCustomMessageBox> box = CtrlExport::failureBox(text);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Export failed"));
    EXPECT_EQ(box->titleBar()->text(), QStringLiteral("Export failed"));
    EXPECT_EQ(box->messageBox()->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->messageBox()->text(), text);
    EXPECT_EQ(box->messageBox()->standardButtons(), QMessageBox::Ok);

    ASSERT_TRUE(fs::remove(player + "VexorPlayerShortcut"));
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(22, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    ASSERT_EQ(failureBoxes.size(), 1u);
    EXPECT_EQ(failureBoxes[0].rfind("Export failed:\n\n", 0), 0u) << failureBoxes[0];
}

// The operator retries an export that failed: the dialog opens again with the cameras and the comment of
// the failed one, while an opening after a run that finished starts from the selected camera alone.
TEST_F(ExportCtrlFixture, ReopeningAfterAFailureKeepsTheCamerasAndTheComment)
{
    TfoVideoExportDlg& dialog = controller.videoExportDialog();
    struct Seen {
        std::vector<int32_t> devices;
        std::string comment;
    };
    std::vector<Seen> openings;
    std::function<void()> inDialog;
    controller.runVideoExportDialog = [&] {
        Seen seen;
        const kcc::TDeviceSettingsList& devices = dialog.devices().exportedDevices();
        for (int32_t i = 0; i < devices.count(); ++i) {
            seen.devices.push_back(devices.get(i)->id->getInteger());
        }
        seen.comment = dialog.form()->edComments->toPlainText().toStdString();
        openings.push_back(seen);
        if (inDialog) {
            inDialog();
        }
        dialog.destination().setExportPath(dest);
        return true;
    };
    ExportVideoData data;
    const double now = kova::TDateTime::nowUtc().value();
    data.rangeStart = now - 1.0;
    data.rangeEnd = now - 1.0 / 24;
    data.position = now - 2.0 / 24;
    auto open = [&] {
        controller.exportVideo(&data, 7, 1, false, "");
        controller.planner().setExportDataSize(1000);
    };

    ASSERT_TRUE(fs::remove(player + "VexorPlayerShortcut"));
    inDialog = [&] {
        dialog.devices().addDevices(7, 2);
        dialog.form()->edComments->setPlainText("Gate incident, north side");
    };
    open();
    ASSERT_TRUE(waitForMessage(22, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    ASSERT_EQ(failureBoxes.size(), 1u);

    vexor::test::writeFile(player + "VexorPlayerShortcut", "#!/bin/sh\n");
    fs::permissions(player + "VexorPlayerShortcut", fs::perms(0755));
    inDialog = nullptr;
    finishDataStepWhenStarted();
    open();
    ASSERT_TRUE(waitForMessage(21, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    open();
    ASSERT_EQ(openings.size(), 3u);
    EXPECT_EQ(openings[0].devices, std::vector<int32_t>{1});
    EXPECT_EQ(openings[0].comment, "");
    EXPECT_EQ(openings[1].devices, (std::vector<int32_t>{1, 2})) << "kept after the failure";
    EXPECT_EQ(openings[1].comment, "Gate incident, north side");
    EXPECT_EQ(openings[2].devices, std::vector<int32_t>{1}) << "a finished run's choices are not kept";
    EXPECT_EQ(openings[2].comment, "");
}

TEST_F(ExportCtrlFixture, MissingLauncherFailsTheRunAndNamesIt)
{
    ASSERT_TRUE(fs::remove(player + "VexorPlayerShortcut"));
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(22, 1));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    EXPECT_EQ(receiver.messages.back(), (ExportMessage{22, 1, 1}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Export failed:\n\nThe player launcher is missing: " + player +
                            "VexorPlayerShortcut\nError Code: " + ExportRun::errorCodeText(ENOENT))
        << boxes[0];
    controller.syncWorker();
    EXPECT_TRUE(fs::is_empty(dest));
}

// A macro's export that fails with nobody watching (the launcher is missing) leaves its line in the audit
// log, with the reason.
TEST_F(ExportCtrlFixture, AFailedUnattendedExportWritesAnAuditLine)
{
    ASSERT_TRUE(fs::remove(player + "VexorPlayerShortcut"));
    finishDataStepWhenStarted();
    const double now = kova::TDateTime::nowUtc().value();
    ASSERT_TRUE(controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, 7, 1, dest, "macro"));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    EXPECT_TRUE(boxes.empty());
    const std::vector<std::string> audit = sink->taken();
    ASSERT_FALSE(audit.empty());
    EXPECT_EQ(audit.back().rfind("op1;ExportVideoTagFailed;Operator;Live;StartDateTime=", 0), 0u) << audit.back();
    EXPECT_NE(audit.back().find("VexorPlayerShortcut"), std::string::npos) << audit.back();
}

// With no device to export, a macro's export fails at once, each with its line in the audit log and the
// failure told, and the next waiting one starts (and fails) in its turn: none is left waiting.
TEST_F(ExportCtrlFixture, MacroExportsWithNoDevicesFailEachWithAnAuditLine)
{
    controller.run().setClipExportRunning(true);
    const double now = kova::TDateTime::nowUtc().value();
    ASSERT_TRUE(controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, 7, 1, dest, "first", "demo"));
    ASSERT_TRUE(controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, 7, 1, dest, "second", ""));
    storage.devices.clear();
    infos.clear();
    controller.run().setClipExportRunning(false);
    EXPECT_FALSE(controller.run().running());
    EXPECT_TRUE(controller.run().pendingExports().empty());
    EXPECT_EQ(infos, (std::vector<std::string>{"Info: Export failed", "Info: Export failed"}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(sink->taken(), (std::vector<std::string>{
                                 "op1;ExportVideoTagFailed;Operator;Live;Title=first, Reason=no devices to export",
                                 "op1;ExportVideoTagFailed;Operator;Live;Title=second, Reason=no devices to "
                                 "export"}));
}

// Behind a running export, macro exports of distinct titles wait up to their bound; beyond, each is
// refused with its line in the audit log, and an equal request is still dropped as a copy.
TEST_F(ExportCtrlFixture, MacroExportsWaitingBehindARunAreBounded)
{
    controller.run().setClipExportRunning(true);
    const double now = kova::TDateTime::nowUtc().value();
    const auto ask = [&](const std::string& title) {
        return controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, 7, 1, dest, title);
    };
    for (size_t i = 0; i < ExportRun::kMaxPendingExports; ++i) {
        EXPECT_TRUE(ask("tag " + std::to_string(i)));
    }
    EXPECT_TRUE(ask("tag 0"));
    EXPECT_FALSE(ask("one more"));
    EXPECT_FALSE(ask("and another"));
    EXPECT_EQ(controller.run().pendingExports().size(), ExportRun::kMaxPendingExports);
    const std::vector<std::string> audit = sink->taken();
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0].rfind("op1;ExportVideoTag;Operator;Live;Refused=4 exports waiting,Account=,Title=one more", 0),
              0u)
        << audit[0];
}

// The bound holds for each account: a command-API account with its exports waiting is refused with its
// line in the audit log, while another account's request and the viewer's own still wait.
TEST_F(ExportCtrlFixture, MacroExportsWaitingAreBoundedForEachAccount)
{
    controller.run().setClipExportRunning(true);
    const double now = kova::TDateTime::nowUtc().value();
    const auto ask = [&](const std::string& title, const std::string& account) {
        return controller.run().exportVideoTag(now - 2.0 / 24, now - 1.0 / 24, 7, 1, dest, title, account).outcome;
    };
    using Outcome = ExportRequests::TagRequest::Outcome;
    for (size_t i = 0; i < ExportRun::kMaxPendingExports; ++i) {
        EXPECT_EQ(ask("demo " + std::to_string(i), "demo"), Outcome::Taken);
    }
    EXPECT_EQ(ask("demo again", "demo"), Outcome::TooManyWaiting);
    EXPECT_EQ(ask("admin's", "demo-admin"), Outcome::Taken);
    EXPECT_EQ(ask("own", ""), Outcome::Taken);
    const std::vector<std::string> audit = sink->taken();
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(
        audit[0].rfind("op1;ExportVideoTag;Operator;Live;Refused=4 exports waiting,Account=demo,Title=demo again", 0),
        0u)
        << audit[0];
    const std::vector<ExportRequests::PendingExport>& waiting = controller.run().pendingExports();
    ASSERT_EQ(waiting.size(), ExportRun::kMaxPendingExports + 2);
    EXPECT_EQ(waiting[ExportRun::kMaxPendingExports].account, "demo-admin");
    EXPECT_EQ(waiting.back().account, "");
}

// On a full disk each step that writes fails the run with what failed in the operator's words, the
// destination and the system's code, and leaves nothing of the run on the disk.
TEST_F(ExportCtrlFixture, FullDiskSaysSoWithTheFolderAndTheCode)
{
    VEXOR_EXPORT_RUN_ON_SMALL_DISK("1m");
    struct Case {
        const char* what;
        uint64_t left;  // bytes left free on the disk
        size_t program;  // the size of the bundle's program
        int32_t failedStep;
        int32_t ordinal;
    };
    const Case cases[] = {
        {"the launcher does not fit (step 2)", 0, 16, 2, 1},
        {"the player's program does not fit (step 3)", 65536, 512 * 1024, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        receiver.messages.clear();
        vexor::test::writeFile(root + "VexorClient", std::string(c.program, 'p'));
        ASSERT_TRUE(export_test::fillDisk(dest + "/.filler", c.left));
        acceptExport(ExportChoice{});
        ASSERT_TRUE(waitForMessage(22, 1));
        ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
        EXPECT_TRUE(receiver.saw(22, c.failedStep));
        EXPECT_EQ(receiver.messages.back(), (ExportMessage{22, 1, c.ordinal}));
        EXPECT_EQ(controller.run().failureText(), "The disk is full: " + dest);
        EXPECT_EQ(controller.run().failureCode(), ExportRun::errorCodeText(ENOSPC));
        EXPECT_EQ(controller.run().failureCode().rfind("28 (", 0), 0u) << controller.run().failureCode();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  "Export failed:\n\nThe disk is full: " + dest + "\nError Code: " + ExportRun::errorCodeText(ENOSPC))
            << boxes[0];
        controller.syncWorker();
        ASSERT_TRUE(fs::remove(dest + "/.filler"));
        EXPECT_TRUE(fs::is_empty(dest)) << "the failed run's folder goes";
    }
}

// The archive does not fit beside the folder it packs: the run fails saying the disk is full, the folder
// is kept and no partial archive is left.
TEST_F(ExportCtrlFixture, FullDiskUnderTheArchiverSaysSoAndKeepsTheFolder)
{
    VEXOR_EXPORT_RUN_ON_SMALL_DISK("1m");
    VEXOR_REQUIRE_PROGRAM(archiver, "7zz");
    controller.run().setArchiverPath(archiver);
    // While the recordings are written, 600 kB that do not compress join the folder: with the folder on
    // the disk, their archive cannot fit too.
    receiver.beforeDelivery = [this](const ExportMessage& message) {
        if (message == ExportMessage{18, 5, 100}) {
            std::string noise(600 * 1024, '\0');
            uint32_t state = 12345;
            for (char& c : noise) {
                state = state * 1103515245u + 12345u;
                c = static_cast<char>(state >> 24);
            }
            vexor::test::writeFile(controller.run().exportFolder() + "noise.bin", noise);
            synchronizer->abortExport("");
        }
    };
    acceptExport(ExportChoice{true, false, false, false, ""});
    ASSERT_TRUE(waitForMessage(17, 9));
    ASSERT_TRUE(waitFor([&] { return !controller.run().running(); }));
    EXPECT_EQ(receiver.messages.back(), (ExportMessage{22, 1, 4}));
    EXPECT_EQ(controller.run().failureCode(), ExportRun::errorCodeText(ENOSPC));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Export failed:\n\nThe disk is full: " + dest + "\nThe export folder was kept: ", 0), 0u)
        << boxes[0];
    controller.syncWorker();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dest)) {
        left.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("VexorExport_", 0), 0u);
    EXPECT_TRUE(fs::is_directory(dest + "/" + left[0])) << "the folder, no archive";
}

// A destination on another file system than the installation (a removable disk): the kernel may refuse
// to copy between them by itself, and the bundle is still copied whole, its program still executable.
TEST_F(ExportCtrlFixture, BundleOntoAnotherFileSystemIsWhole)
{
    // Room for the archiver the bundle carries too.
    VEXOR_EXPORT_RUN_ON_SMALL_DISK("32m");
    std::string program(256 * 1024, '\0');
    for (size_t i = 0; i < program.size(); ++i) {
        program[i] = static_cast<char>(i * 131 % 251);
    }
    vexor::test::writeFile(root + "VexorClient", program);
    finishDataStepWhenStarted();
    acceptExport(ExportChoice{});
    ASSERT_TRUE(waitForMessage(21, 1));
    const std::string folder = onlyExportFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(vexor::test::readFile(folder + "/Program/VexorPlayer"), program);
    EXPECT_EQ(exportModeOf(folder + "/Program/VexorPlayer"), 0755u);
    const std::string stamp = fs::path(folder).filename().string().substr(std::string("VexorExport_").size());
    EXPECT_EQ(vexor::test::readFile(folder + "/Export_" + stamp),
              vexor::test::readFile(player + "VexorPlayerShortcut"));
}

// The clip export's free-space question: exactly enough is enough; without room the operator declines or
// picks another folder, which is then checked.
TEST_F(ExportCtrlFixture, FreeSpaceQuestion)
{
    controller.planner().checkExportPath("/dev/shm");
    const uint64_t free = controller.planner().diskFreeBytes();
    ASSERT_GT(free, 0u);
    EXPECT_TRUE(controller.planner().checkFreeSpace(free));
    EXPECT_TRUE(questions.empty());

    answerYes = false;
    EXPECT_FALSE(controller.planner().checkFreeSpace(free + 1));
    EXPECT_EQ(questions, (std::vector<std::string>{
                             "You don't have enough space. \nDo you want to choose another file location?"}));

    // Yes, then another folder: it holds when it has the room, else the question comes again (now No).
    questions.clear();
    controller.planner().checkExportPath(dest);
    const uint64_t roomOfDest = controller.planner().diskFreeBytes();
    controller.planner().checkExportPath("/dev/shm");
    std::vector<std::string> starts;
    controller.chooseFolder = [&](const std::string& start) {
        starts.push_back(start);
        return dest;
    };
    controller.askQuestion = [&](const QString& text) {
        questions.push_back(text.toStdString());
        return questions.size() == 1;
    };
    const bool room = roomOfDest >= free + 1;
    EXPECT_EQ(controller.planner().checkFreeSpace(free + 1), room);
    EXPECT_EQ(questions.size(), room ? 1u : 2u);
    EXPECT_EQ(controller.destination(), dest);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_FALSE(starts[0].empty()) << "starts in the documents folder";
}

// An optical disc as the destination: its medium, no free space and the dialog's warning; another
// destination takes the warning away again.
TEST_F(ExportCtrlFixture, OpticalDiscDestinationShowsTheWarning)
{
    TempDir fixture;
    const std::string disc = fs::canonical(destination.path()).string();
    vexor::test::writeFile(fixture.file("mountinfo"),
                           "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n33 22 11:0 / " + disc + " ro - iso9660 /dev/sr0 ro\n");
    controller.planner().setVolumeSources(fixture.file("mountinfo"), fixture.file("sys"));
    controller.planner().checkExportPath(disc + "/sub");
    EXPECT_EQ(controller.planner().mediumType(), "CDROM");
    EXPECT_EQ(controller.planner().diskFreeBytes(), 0u);
    EXPECT_EQ(controller.videoExportDialog().destination().freeSpace(), 0u);
    EXPECT_FALSE(controller.videoExportDialog().form()->laWarning->isHidden());
    controller.planner().checkExportPath(install.path());
    EXPECT_EQ(controller.planner().mediumType(), "Harddisk");
    EXPECT_GT(controller.planner().diskFreeBytes(), 0u);
    EXPECT_TRUE(controller.videoExportDialog().form()->laWarning->isHidden());
}

}  // namespace
