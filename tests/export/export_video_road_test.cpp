// The native video export end to end: the export controller over the program's export client, media
// service and client engine (its export synchroniser and store task), a session logged in to the
// recording-server stand-in, whose script answers the export's picture requests from a real H.264 clip.
// Two cameras; the second is masked at the site (its pictures need their mask, its mask file lies in its
// device folder). The run is accepted through the dialog's hook and its messages travel through the
// program's poster.
#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "client/export/controller/export_controller.h"
#include "client/export/video/video_export_destination_step.h"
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
#include "common/media_service/storage_export_client.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/devices/privacy_mask_settings.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"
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

#include <cerrno>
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

        // The masked camera's mask settings as its server answered them (the session keeps them with the
        // camera; a camera of a server has no folder of its own on the client).
        siteMask = videoRoadMaskText();
        {
            kcc::TDeviceSettingsList& devices = *site.session->Lists().devices;
            devices.lock();
            devices.findById(kVideoRoadMasked)->savePrivacyMask(siteMask);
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
        controller->run().bundle().setFolders(root, player);
        controller->setUserSettings(
            kcc::OperatorRights("[ExportPathSelection]\r\nx=1\r\n[LiftPrivacyMask]\r\nx=1\r\n", "", 0), "op1");
        controller->askQuestion = [this](const QString& text) {
            questions.push_back(text.toStdString());
            return false;
        };
        controller->showInformation = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller->showFailure = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller->showWarningText = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        controller->infoCallback = [this](const std::string& text) { infos.push_back(text); };
        controller->run().init();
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
                folder = controller->run().exportFolder();
            }
        };
        controller->runVideoExportDialog = [this, liftMasks] {
            Ui_foVideoExportDlg& ui = *controller->videoExportDialog().form();
            ui.cxCreateCompressedFolder->setChecked(false);
            ui.cxComments->setChecked(false);
            ui.cxIncludeKovaPlayer->setChecked(true);
            ui.cbLiftPrivacyMask->setChecked(liftMasks);
            ui.edPassword->clear();
            controller->videoExportDialog().destination().setExportPath(destination.path());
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
        EXPECT_TRUE(receiver.saw(21, 1)) << controller->run().failureText();
        EXPECT_FALSE(controller->run().running());
        receiver.beforeDelivery = nullptr;
        return ended && receiver.saw(21, 1) ? folder : std::string();
    }

    export_test::RecordingSite site;
    vexor::test::TempDir install;
    vexor::test::TempDir destination;
    std::string ffmpeg;
    std::string clip;
    std::string root;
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
    EXPECT_EQ(controller->run().timeStamp(), stamp);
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
    vms_common::kova_core::PrivacyMaskSettings expected;
    expected.setXml("", siteMask);
    ASSERT_FALSE(expected.failed);
    vms_common::kova_core::PrivacyMaskSettings carried;
    std::string carriedText;
    carried.loadExisting(bundle.deviceFolder(2), carriedText);
    EXPECT_EQ(carried, expected) << carriedText;
    EXPECT_EQ(carried.regions.size(), 1u);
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
    EXPECT_EQ(boxes[0].rfind("Export finished successfully\n\nStart time: ", 0), 0u) << boxes[0];
}

TEST_F(ExportVideoRoad_peer, SecondRunInTheSameSecondGetsItsNumberAndIsComplete)
{
    const std::string first = runExport(false);
    ASSERT_FALSE(first.empty());
    const std::string second = runExport(false);
    ASSERT_FALSE(second.empty());
    const std::string stamp = controller->run().timeStamp();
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
    const VideoRoadBundle bundle = VideoRoadBundle::of(folder, controller->run().timeStamp());
    const VideoRoadStore stored = readVideoRoadStore(kcc::LocalStorageCtrl::deviceStoreFolder(bundle.store, 2), 2);
    EXPECT_EQ(stored.times.size(), static_cast<size_t>(kVideoRoadFrames));
    EXPECT_EQ(stored.blurRequired, 0);
    const std::string mask = kova::readFileToString(bundle.deviceFolder(2) + "blur/settings.xml");
    EXPECT_NE(mask.find("<enabled>false</enabled>"), std::string::npos) << mask;
}

// The recordings do not fit on the disk: the run stops (the program polls its progress as the live mode
// does), says the disk is full with the folder and the system's code, and leaves nothing behind.
TEST_F(ExportVideoRoad_peer, FullDiskWhileStoringStopsWithTheDiskFullText)
{
    VEXOR_EXPORT_RUN_ON_SMALL_DISK("1m");
    const std::string disk = export_test::smallDisk();
    // Room for the folders, the settings and the launcher, not for two cameras' recordings.
    ASSERT_TRUE(export_test::fillDisk(disk + "/.filler", 48 * 1024));
    receiver.messages.clear();
    controller->runVideoExportDialog = [this, disk] {
        Ui_foVideoExportDlg& ui = *controller->videoExportDialog().form();
        ui.cxCreateCompressedFolder->setChecked(false);
        ui.cxComments->setChecked(false);
        ui.cxIncludeKovaPlayer->setChecked(false);
        ui.edPassword->clear();
        controller->videoExportDialog().destination().setExportPath(disk);
        return true;
    };
    ExportVideoData data;
    data.rangeStart = videoRoadRangeStart();
    data.rangeEnd = videoRoadRangeEnd();
    data.position = kVideoRoadBase + 1.0 / 86400.0;
    controller->exportVideo(&data, kVideoRoadServer, 0, true, "");
    const bool ended = QTest::qWaitFor(
        [&] {
            controller->run().updateProgress();
            return !controller->run().running() && (receiver.saw(19, 1) || receiver.saw(21, 1) || receiver.saw(22, 1));
        },
        60000);
    ASSERT_TRUE(ended) << "the export did not end";
    EXPECT_TRUE(receiver.saw(19, 1));
    EXPECT_FALSE(receiver.saw(21, 1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: The disk is full: " + disk + "\nError Code: " + ExportRun::errorCodeText(ENOSPC))
        << boxes[0];
    controller->syncWorker();
    ASSERT_TRUE(fs::remove(disk + "/.filler"));
    EXPECT_TRUE(fs::is_empty(disk)) << "the stopped run's folder goes";
}

// ---- On another computer

// The frame the player is asked to show: a predicted one, reached from its intra frame.
constexpr int kVideoRoadShown = 23;

// Every file below the folder, with its size.
std::set<std::string> videoRoadFiles(const std::string& folder)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files.insert(fs::relative(entry.path(), folder).string() + " " +
                     (entry.is_regular_file() ? std::to_string(entry.file_size()) : std::string("dir")));
    }
    return files;
}

// Mean absolute difference of two tight BGR24 pictures of the clip's size over the pixels `take` accepts
// (x, y); -1 when none is taken.
template <typename Take>
double videoRoadDifference(const std::string& picture, const std::string& reference, Take take)
{
    int64_t total = 0;
    int64_t count = 0;
    for (int y = 0; y < kVideoRoadHeight; ++y) {
        for (int x = 0; x < kVideoRoadWidth; ++x) {
            if (!take(x, y)) {
                continue;
            }
            const size_t at = (static_cast<size_t>(y) * kVideoRoadWidth + static_cast<size_t>(x)) * 3;
            for (size_t c = 0; c < 3; ++c) {
                total += std::abs(static_cast<int>(static_cast<uint8_t>(picture[at + c])) -
                                  static_cast<int>(static_cast<uint8_t>(reference[at + c])));
            }
            count += 3;
        }
    }
    return count == 0 ? -1.0 : static_cast<double>(total) / static_cast<double>(count);
}

// Pixels at least 4 away from the mask region's edges, inside or outside it.
bool videoRoadClearlyInside(int x, int y)
{
    return x < kVideoRoadWidth / 2 - 4 && y >= kVideoRoadHeight / 2 + 4;
}
bool videoRoadClearlyOutside(int x, int y)
{
    return x >= kVideoRoadWidth / 2 + 4 || y < kVideoRoadHeight / 2 - 4;
}

// What the player shows of each camera of a bundle at the shown frame: the store over the bundle, its
// request service, the media service's viewers in one playback group, each panel the clip's size.
std::vector<std::string> videoRoadPlay(const VideoRoadBundle& bundle)
{
    std::vector<std::string> shown;
    kcc::LocalStorageCtrl player;
    player.loadStore(bundle.settings + "Devices/", bundle.store);
    EXPECT_EQ(player.deviceCount(), 2);
    kcc::LocalRequestService playerRequests(&player);
    auto engine = std::make_unique<kcc::ClientEngine>(3);
    engine->setEnvironment(&vexor::test::capturingEnvironment());
    engine->audioOutputFactory = [] { return std::make_unique<vexor::fakes::SilentAudioOutput>(); };
    {
        kcc::ClientMediaService service(*engine, 0, playerRequests);
        player.setMediaService(service.playerMediaSource());
        constexpr int32_t group = 7;
        std::vector<std::shared_ptr<kcc::TDeviceViewer>> viewers;
        std::vector<vexor::test::CapturingOutput*> outputs;
        for (const int32_t device : {kVideoRoadOpen, kVideoRoadMasked}) {
            auto capture = std::make_unique<vexor::test::CapturingOutput>();
            outputs.push_back(capture.get());
            vms_common::kova_core::StreamRequest request;
            request.serverId = 1;
            request.deviceId = device;
            request.displayType = 2;
            request.playbackStreamType = 1;  // the recorded video stream
            request.id = group;
            request.bitmapOutput = std::move(capture);
            request.width = kVideoRoadWidth;
            request.height = kVideoRoadHeight;
            std::shared_ptr<kcc::TDeviceViewer> viewer = service.start(request);
            EXPECT_TRUE(viewer) << device;
            if (!viewer) {
                return shown;
            }
            {
                // Without the on-screen bar the panel shows the picture alone.
                kova::TWriteLocker writer(*viewer->engine()->displayContexts().lock);
                kcc::TDisplayContextItem* panel = viewer->engine()->displayContexts().find(outputs.back()->handle());
                EXPECT_TRUE(panel);
                if (panel != nullptr) {
                    panel->viewerFlags &= ~8;
                }
            }
            viewers.push_back(viewer);
        }
        const std::shared_ptr<kcc::TPlaybackSynchronizer> playback = service.playbackSynchronizer(group);
        EXPECT_TRUE(playback);
        if (playback) {
            playback->showImagesAt(kova::TDateTime(videoRoadTime(kVideoRoadShown)), "road");
            for (vexor::test::CapturingOutput* output : outputs) {
                EXPECT_TRUE(output->waitFor(1));
                std::lock_guard<std::mutex> lock(output->mutex);
                shown.push_back(output->frames.empty() ? std::string() : output->frames.back());
            }
        }
        viewers.clear();
    }
    engine.reset();
    return shown;
}

// Runs only as the child the test below starts: its own HOME and XDG folders, a key file of other local
// keys and no site set. The environment names the bundles ("<kind>=<folder>|<stamp>" each, ';' apart) and
// ffmpeg's reference picture of the shown frame.
TEST(ExportVideoRoadPlayer, DISABLED_PlaysTheBundlesOnThisComputer)
{
    const char* bundles = std::getenv("VEXOR_VIDEO_ROAD_BUNDLES");
    const char* referenceFile = std::getenv("VEXOR_VIDEO_ROAD_REFERENCE");
    ASSERT_TRUE(bundles != nullptr && referenceFile != nullptr) << "started without its bundles";
    // The key file is this computer's own, in its own configuration folder; it has no site set.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(crypto::keyFilePath(), std::string(config) + "/vexor/vexor.keys");
    EXPECT_FALSE(crypto::loadSecrets(crypto::KeySet::site).has_value());
    const std::string reference = vexor::test::readFile(referenceFile);
    ASSERT_EQ(reference.size(), static_cast<size_t>(kVideoRoadWidth) * kVideoRoadHeight * 3);
    const auto all = [](int, int) { return true; };

    std::stringstream list(bundles);
    std::string entry;
    int played = 0;
    while (std::getline(list, entry, ';')) {
        const size_t equals = entry.find('=');
        const size_t bar = entry.find('|');
        ASSERT_TRUE(equals != std::string::npos && bar != std::string::npos) << entry;
        const std::string kind = entry.substr(0, equals);
        SCOPED_TRACE(kind);
        const VideoRoadBundle bundle =
            VideoRoadBundle::of(entry.substr(equals + 1, bar - equals - 1), entry.substr(bar + 1));
        const std::set<std::string> before = videoRoadFiles(bundle.folder);
        const std::vector<std::string> shown = videoRoadPlay(bundle);
        // Playing writes nothing into the bundle.
        EXPECT_EQ(videoRoadFiles(bundle.folder), before);
        ASSERT_EQ(shown.size(), 2u);
        ASSERT_EQ(shown[0].size(), reference.size());
        ASSERT_EQ(shown[1].size(), reference.size());
        // The unmasked camera is the source's frame.
        EXPECT_LE(videoRoadDifference(shown[0], reference, all), 2.0);
        const double outside = videoRoadDifference(shown[1], reference, videoRoadClearlyOutside);
        const double inside = videoRoadDifference(shown[1], reference, videoRoadClearlyInside);
        if (kind == "masked") {
            EXPECT_LE(outside, 2.0);
            EXPECT_GT(inside, 20.0);
        } else if (kind == "lifted") {
            EXPECT_LE(videoRoadDifference(shown[1], reference, all), 2.0);
        } else if (kind == "whole") {
            EXPECT_GT(outside, 20.0);
            EXPECT_GT(inside, 20.0);
        } else {
            ADD_FAILURE() << "unknown kind " << kind;
        }
        ++played;
    }
    EXPECT_EQ(played, 3);
}

// A masked export, a lifted one and the masked one without its mask files (as a bundle of an older
// program) are played on another computer: a child process of this program with a home and key file of
// its own.
TEST_F(ExportVideoRoad_peer, BundlesPlayOnAnotherComputerMaskedAsTheSiteHadThem)
{
    // This computer has its local and site keys.
    vexor::test::TempDir keys;
    vexor::test::ScopedTestKeyFile keyFile(keys);
    const std::string masked = runExport(false);
    ASSERT_FALSE(masked.empty());
    const std::string stamp = controller->run().timeStamp();
    const std::string lifted = runExport(true);
    ASSERT_FALSE(lifted.empty());
    // The masked bundle once more without its mask files.
    const std::string whole = destination.path() + "/without masks/";
    fs::copy(masked, whole, fs::copy_options::recursive);
    int removed = 0;
    for (const int number : {1, 2}) {
        removed += fs::remove(VideoRoadBundle::of(whole, stamp).deviceFolder(number) + "blur/settings.xml") ? 1 : 0;
    }
    ASSERT_EQ(removed, 1);

    // ffmpeg's decoding of the shown frame of the source.
    vexor::test::TempDir other;
    const std::string reference = other.file("reference.bgr");
    ASSERT_EQ(vexor::test::media::runProgram(
                  ffmpeg, {"-v", "error", "-i", clip, "-vf", "select=eq(n\\," + std::to_string(kVideoRoadShown) + ")",
                           "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-y", reference}),
              0);

    // The other computer: its own home and XDG folders, other local keys, no site set.
    for (const char* sub : {"home", "config/vexor", "data", "cache", "runtime"}) {
        fs::create_directories(other.file(sub));
    }
    fs::permissions(other.file("runtime"), fs::perms::owner_all);
    crypto::KeyFileContent content;
    content.local = vexor::test::testSecrets(9);
    const std::string keyPath = other.file("config/vexor/vexor.keys");
    vexor::test::writeFile(keyPath, crypto::keyFileText(content));
    fs::permissions(keyPath, fs::perms::owner_read | fs::perms::owner_write);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(other.file("home")));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(other.file("config")));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(other.file("data")));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(other.file("cache")));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(other.file("runtime")));
    environment.insert("VEXOR_VIDEO_ROAD_REFERENCE", QString::fromStdString(reference));
    environment.insert("VEXOR_VIDEO_ROAD_BUNDLES",
                       QString::fromStdString("masked=" + masked + "|" + stamp + ";lifted=" + lifted + "|" + stamp +
                                              ";whole=" + whole + "|" + stamp));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ExportVideoRoadPlayer.DISABLED_*"});
    ASSERT_TRUE(child.waitForStarted(30000));
    const bool finished = child.waitForFinished(240000);
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    if (!finished) {
        child.kill();
        child.waitForFinished(20000);
    }
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

}  // namespace
