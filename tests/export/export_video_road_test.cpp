// The native video export end to end: the export controller over the program's export client, media
// service and client engine (its export synchroniser and store task), a session logged in to the
// recording-server stand-in, whose script answers the export's picture requests from a real H.264 clip.
// Two cameras; the second is masked at the site (its pictures need their mask, its mask file lies in its
// device folder). The run is accepted through the dialog's hook and its messages travel through the
// program's poster.
#include "client/app/qt_message_poster.h"
#include "client/export/controller/export_controller.h"
#include "client/export/video/video_export_dialog.h"
#include "common/base/files/file_functions.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/datetime/date_time.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/export/export_test_support.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/picture_capture_support.h"
#include "ui_video_export_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace kcc = vms_common::kova_core_client;
namespace fs = std::filesystem;
using namespace export_test;
using vexor::test::RecordingScript;

mode_t videoRoadMode(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class ExportVideoRoad_peer : public ::testing::Test, public export_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(found, "ffmpeg");
        ffmpeg = found;
        clip = videoRoadClip(ffmpeg);
        ASSERT_FALSE(clip.empty()) << "ffmpeg made no H.264 clip";
        const vexor::test::media::Frames frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
        ASSERT_EQ(frames.size(), static_cast<size_t>(kVideoRoadFrames));
        std::vector<RecordingScript::Coded> coded;
        for (const auto& frame : frames) {
            coded.push_back({frame->frameType(), frame->isKeyFrame(), std::string(frame->memory(), frame->size())});
        }
        site.script.setFrames(kVideoRoadOpen, RecordingScript::framesFrom(coded, kVideoRoadBase, 0.04));
        // The masked camera's pictures are marked by its server as needing their mask.
        std::vector<RecordingScript::Frame> masked = RecordingScript::framesFrom(coded, kVideoRoadBase, 0.04);
        for (RecordingScript::Frame& frame : masked) {
            frame.headerFlags = vms_common::graphics::TVideoDataStream::kBlurRequired;
        }
        site.script.setFrames(kVideoRoadMasked, masked);
        ASSERT_TRUE(
            site.start(kVideoRoadServer, "video-road",
                       {{kVideoRoadOpen, "Gate", "10.0.0.1", false}, {kVideoRoadMasked, "Yard", "10.0.0.2", false}}));

        // The masked camera's own folder at the site with its mask settings.
        siteMaskFolder = siteFolders.path() + "/2/";
        fs::create_directories(siteMaskFolder + "blur");
        siteMask = videoRoadMaskText();
        vexor::test::writeFile(siteMaskFolder + "blur/settings.xml", siteMask);
        {
            kcc::TDeviceSettingsList& devices = *site.session->devices;
            devices.lock();
            devices.findById(kVideoRoadMasked)->deviceFolder = siteMaskFolder;
            devices.unlock();
        }

        // An installation with the program, a Qt plug-in and the player's launcher.
        root = install.path() + "/";
        const std::string player = root + "vexorplayer/";
        fs::create_directories(player);
        fs::create_directories(root + "platforms");
        vexor::test::writeFile(root + "VexorClient", "#!/bin/sh\n");
        fs::permissions(root + "VexorClient", fs::perms(0755));
        vexor::test::writeFile(player + "VexorPlayerShortcut", "#!/bin/sh\n");
        fs::permissions(player + "VexorPlayerShortcut", fs::perms(0755));
        vexor::test::writeFile(root + "platforms/libqxcb.so", "plugin");

        controller = std::make_unique<CtrlExport>(site.exports.get());
        controller->setExportSynchronizer(site.engine->exportSynchronizer());
        controller->setExportStoreTask(site.engine->exportStoreTask());
        controller->setBundleFolders(root, player);
        controller->setUserSettings(
            kcc::OperatorRights("[ExportPathSelection]\r\nx=1\r\n[LiftPrivacyMask]\r\nx=1\r\n", "", 0), "op1");
        controller->askQuestion = [this](const QString& text) {
            questions.push_back(text.toStdString());
            return false;
        };
        controller->showInformation = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller->showWarningText = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller->infoCallback = [this](const std::string& text) { infos.push_back(text); };
        controller->init();
        setMessagePoster(&poster);
        receiver.controller = controller.get();
    }

    void TearDown() override
    {
        if (controller) {
            controller->syncWorker();
        }
        setMessagePoster(nullptr);
        for (int code = 17; code <= 22; ++code) {
            QCoreApplication::removePostedEvents(QCoreApplication::instance(), kPostedEventTypeBase + code);
        }
        receiver.controller = nullptr;
        controller.reset();
    }

    // Opens the dialog on the recording of both cameras, accepts it with the player bundle (masks lifted
    // when asked) and waits for the run's end; the export folder, or "" when it did not finish.
    std::string runExport(bool liftMasks)
    {
        receiver.messages.clear();
        // The run's folder, as the controller holds it while the run lasts.
        std::string folder;
        receiver.beforeDelivery = [this, &folder](const ExportMessageReceiver::Message& message) {
            if (message == ExportMessageReceiver::Message{21, 2, 100}) {
                folder = controller->exportFolder();
            }
        };
        controller->runVideoExportDialog = [this, liftMasks] {
            Ui_foVideoExportDlg& ui = *controller->videoExportDialog().form();
            ui.cxCreateCompressedFolder->setChecked(false);
            ui.cxComments->setChecked(false);
            ui.cxIncludeKovaPlayer->setChecked(true);
            ui.cbLiftPrivacyMask->setChecked(liftMasks);
            ui.edPassword->clear();
            controller->videoExportDialog().setExportPath(destination.path());
            return true;
        };
        ExportVideoData data;
        data.rangeStart = videoRoadRangeStart();
        data.rangeEnd = videoRoadRangeEnd();
        data.position = kVideoRoadBase + 1.0 / 86400.0;
        // Every camera of the server.
        controller->exportVideo(&data, kVideoRoadServer, 0, true, "");
        const bool ended = QTest::qWaitFor([&] { return receiver.saw(21, 1) || receiver.saw(22, 1); }, 60000);
        EXPECT_TRUE(ended) << "the export did not end";
        EXPECT_TRUE(receiver.saw(21, 1)) << controller->failureText();
        EXPECT_FALSE(controller->running());
        receiver.beforeDelivery = nullptr;
        return ended && receiver.saw(21, 1) ? folder : std::string();
    }

    vexor::test::TempDir siteFolders;
    export_test::RecordingSite site;
    vexor::test::TempDir install;
    vexor::test::TempDir destination;
    std::string ffmpeg;
    std::string clip;
    std::string root;
    std::string siteMaskFolder;
    std::string siteMask;
    QtMessagePoster poster;
    export_test::ExportMessageReceiver receiver;
    std::unique_ptr<CtrlExport> controller;
    std::vector<std::string> questions;
    std::vector<std::string> boxes;
    std::vector<std::string> infos;
};

TEST_F(ExportVideoRoad_peer, BothCamerasStoredWithPlainSettingsMaskFilesLauncherAndBundle)
{
    const std::string folder = runExport(false);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(infos, (std::vector<std::string>{"Info: Export started", "Info: Export finished succesfully"}));
    EXPECT_EQ(receiver.startedSteps(), (std::vector<int32_t>{2, 3, 5}));

    // "VexorExport_" and the range start's local time, right below the destination.
    const std::string stamp = kova::TDateTime(videoRoadRangeStart()).utcToLocal().format("yyyymmdd_hhnnss");
    EXPECT_EQ(controller->timeStamp(), stamp);
    EXPECT_EQ(folder, destination.path() + "/VexorExport_" + stamp + "/");
    const VideoRoadBundle bundle = VideoRoadBundle::of(folder, stamp);

    // Every picture of both cameras once, in order, the masked camera's still marked as needing its mask.
    for (const int32_t number : {1, 2}) {
        SCOPED_TRACE(number);
        const VideoRoadStore stored =
            readVideoRoadStore(kcc::LocalStorageCtrl::deviceStoreFolder(bundle.store, number), number);
        ASSERT_EQ(stored.times.size(), static_cast<size_t>(kVideoRoadFrames));
        for (int k = 0; k < kVideoRoadFrames; ++k) {
            EXPECT_NEAR(stored.times[static_cast<size_t>(k)], videoRoadTime(k), 0.5 / 86400000.0) << k;
        }
        EXPECT_EQ(stored.blurRequired, number == 2 ? kVideoRoadFrames : 0);
    }
    // The export asked each camera's pictures one after the other, always the first after a time.
    for (const int32_t device : {kVideoRoadOpen, kVideoRoadMasked}) {
        const std::vector<RecordingScript::Request> asked = site.script.requestsOf(device);
        ASSERT_GE(asked.size(), static_cast<size_t>(kVideoRoadFrames)) << device;
        for (size_t i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].location, 1) << device << " " << i;
            if (i > 0) {
                EXPECT_GT(asked[i].time, asked[i - 1].time) << device << " " << i;
            }
        }
    }

    // Each device's settings plain, without a single connection key or address.
    const char* names[] = {"Gate", "Yard"};
    for (const int32_t number : {1, 2}) {
        SCOPED_TRACE(number);
        const std::string ini = kova::readFileToString(bundle.deviceFolder(number) + "Device.ini");
        EXPECT_NE(ini.find(names[number - 1]), std::string::npos) << ini;
        for (const char* key : {"CameraAdminName", "CameraAdminPassword", "CameraAddress", "StreamUri", "10.0.0."}) {
            EXPECT_EQ(ini.find(key), std::string::npos) << key << "\n" << ini;
        }
    }
    // The masked camera's mask file as the site has it; the other camera has none.
    EXPECT_EQ(kova::readFileToString(bundle.deviceFolder(2) + "blur/settings.xml"), siteMask);
    EXPECT_FALSE(fs::exists(bundle.deviceFolder(1) + "blur/settings.xml"));

    // The launcher at the top, the player program and its plug-in in the bundle, still executable.
    EXPECT_EQ(videoRoadMode(folder + "Export_" + stamp), 0755u);
    EXPECT_EQ(videoRoadMode(folder + "Program/VexorPlayer"), 0755u);
    EXPECT_TRUE(fs::is_regular_file(folder + "Program/platforms/libqxcb.so"));
    // The bundle opens in the player's store with both cameras.
    kcc::LocalStorageCtrl player;
    player.loadStore(bundle.settings + "Devices/", bundle.store);
    EXPECT_EQ(player.deviceCount(), 2);
    EXPECT_TRUE(questions.empty());
    // The one box of the run: its end.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Info: Export finished succesfully", 0), 0u) << boxes[0];
}

TEST_F(ExportVideoRoad_peer, SecondRunInTheSameSecondGetsItsNumberAndIsComplete)
{
    const std::string first = runExport(false);
    ASSERT_FALSE(first.empty());
    const std::string second = runExport(false);
    ASSERT_FALSE(second.empty());
    const std::string stamp = controller->timeStamp();
    EXPECT_EQ(second, destination.path() + "/VexorExport_" + stamp + " (1)/");
    // The first folder is untouched by the second run, the second is whole.
    for (const std::string& folder : {first, second}) {
        SCOPED_TRACE(folder);
        const VideoRoadBundle bundle = VideoRoadBundle::of(folder, stamp);
        for (const int32_t number : {1, 2}) {
            EXPECT_EQ(
                readVideoRoadStore(kcc::LocalStorageCtrl::deviceStoreFolder(bundle.store, number), number).times.size(),
                static_cast<size_t>(kVideoRoadFrames))
                << number;
        }
        EXPECT_TRUE(fs::is_regular_file(bundle.deviceFolder(2) + "blur/settings.xml"));
        EXPECT_TRUE(fs::is_regular_file(folder + "Export_" + stamp));
    }
}

TEST_F(ExportVideoRoad_peer, LiftedMasksStoreThePicturesUnmarkedAndTheMaskDisabled)
{
    const std::string folder = runExport(true);
    ASSERT_FALSE(folder.empty());
    const VideoRoadBundle bundle = VideoRoadBundle::of(folder, controller->timeStamp());
    const VideoRoadStore stored = readVideoRoadStore(kcc::LocalStorageCtrl::deviceStoreFolder(bundle.store, 2), 2);
    EXPECT_EQ(stored.times.size(), static_cast<size_t>(kVideoRoadFrames));
    EXPECT_EQ(stored.blurRequired, 0);
    const std::string mask = kova::readFileToString(bundle.deviceFolder(2) + "blur/settings.xml");
    EXPECT_NE(mask.find("<enabled>false</enabled>"), std::string::npos) << mask;
}

}  // namespace
