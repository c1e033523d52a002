// A two-camera video export through the engine's shared export steps, end to end: the stand-in answers
// each camera's picture requests from a real H.264 clip, the export finishes once, the stores hold every
// frame, their "Video" records put together as an Annex-B stream decode with ffmpeg to the source clip's
// frame checksums, and the export folder opens in the player's store.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/devices/device_settings.h"
#include "common/model/environment/client_environment.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/picture_capture_support.h"
#include "tests/media_service/live_chain_engine.h"
#include "tests/recorded_video/scripted_recording_support.h"

namespace {

namespace m = vexor::test::media;
using namespace vms_common::kova_core_client;
using vms_common::graphics::TVideoDataStream;

constexpr double roadBase = 46300.25;
constexpr double roadStep = 0.04 / 86400.0;
constexpr uint64_t roadServer = 5;
constexpr int32_t roadPlayerGroup = 7;

// The Annex-B form of a stored frame: its parameter sets, then its picture's NAL units.
std::string roadAnnexB(const TVideoDataStream& frame)
{
    const char* bytes = frame.memory();
    const uint64_t size = frame.size();
    std::string out;
    if (size < 4) {
        return out;
    }
    int32_t count = 0;
    std::memcpy(&count, bytes, 4);
    uint64_t at = 4;
    for (int32_t i = 0; i < count && at + 4 <= size; ++i) {
        int32_t length = 0;
        std::memcpy(&length, bytes + at, 4);
        at += 4;
        if (length < 0 || at + static_cast<uint64_t>(length) > size) {
            return std::string();
        }
        out.append(bytes + at, static_cast<size_t>(length));
        at += static_cast<uint64_t>(length);
    }
    out.append(bytes + at, static_cast<size_t>(size - at));
    return out;
}

// The MD5 column of ffmpeg's framemd5 output, one entry per frame.
std::vector<std::string> roadFrameSums(const std::string& text)
{
    std::vector<std::string> sums;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] != '#') {
            sums.push_back(line.substr(line.rfind(',') + 1));
        }
        start = end + 1;
    }
    return sums;
}

std::string roadRun(const std::string& program, const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<std::string> all = arguments;
    all.push_back(output);
    return m::runProgram(program, all) == 0 ? vexor::test::readFile(output) : std::string();
}

// The clip every camera of a road export records: 50 frames of H.264, an intra frame every tenth.
std::string roadClip(const std::string& ffmpeg)
{
    return m::ffmpegFile(ffmpeg, "road.h264",
                         {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "50", "-c:v", "libx264",
                          "-preset", "veryfast", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
}

// A video export through the engine's shared export steps: one export viewer and one store per camera, the
// requests answered from the clip's frames, and how the export ended.
class RoadExport {
public:
    RoadExport(const std::string& root, const std::vector<int32_t>& devices)
        : settingsFolder(root + "/Settings/Devices/"), storeFolder(root + "/Store/"),
          engine(std::make_unique<ClientEngine>(3))
    {
        engine->setEnvironment(&vexor::test::capturingEnvironment());
        engine->audioOutputFactory = [] { return std::make_unique<vexor::test::LiveChainSilence>(); };
        for (int32_t device : devices) {
            viewers.push_back(std::make_unique<TDeviceViewer>(13, "", 0));
            viewers.back()->setServerId(roadServer);
            vms_common::kova_core::TDeviceSettings settings;
            settings.id->setValue(device);
            settings.CameraName->setText("camera " + std::to_string(device));
            // As the media service does: the viewer's settings and its engine's copy, which its items carry.
            viewers.back()->applyDeviceSettings(&settings);
            engine->createTasks(viewers.back().get(), &requests);
            auto storage = std::make_unique<vms_common::kova_storage::DeviceDataStorage>();
            storage->start(device);
            storage->addDirectory(LocalStorageCtrl::deviceStoreFolder(storeFolder, device));
            engine->exportStoreTask()->addStore(roadServer, device, std::move(storage));
            std::filesystem::create_directories(settingsFolder + std::to_string(device));
            vexor::test::writeFile(settingsFolder + std::to_string(device) + "/Device.ini", settings.toIniText(false));
        }
        engine->exportSynchronizer()->setExportFinished([this] { ended(std::string()); });
        engine->exportSynchronizer()->setExportFailed([this](const std::string& error) { ended(error); });
    }
    ~RoadExport()
    {
        if (engine) {
            engine->exportSynchronizer()->setExportFinished(nullptr);
            engine->exportSynchronizer()->setExportFailed(nullptr);
        }
    }

    void start() { engine->exportSynchronizer()->startExport(roadBase - roadStep / 2, roadBase + 49 * roadStep); }

    // Answers the export's requests, each with the clip's first frame after the requested time, as the
    // recording server would, until `count` were answered; adds the bytes of the frames handed out.
    ::testing::AssertionResult answer(const m::Frames& frames, int count, uint64_t& bytes)
    {
        for (int answered = 0; answered < count; ++answered) {
            vexor::test::scripted::SentRequest sent;
            if (!requests.waitPending(sent, std::chrono::seconds(30))) {
                return ::testing::AssertionFailure() << answered << " answered, then none asked";
            }
            if (sent.request.location != 1) {
                return ::testing::AssertionFailure() << "location " << sent.request.location;
            }
            const double t = sent.request.dateTime.value();
            int k = 0;
            while (k < 50 && roadBase + k * roadStep <= t + roadStep / 4) {
                ++k;
            }
            if (k >= 50) {
                return ::testing::AssertionFailure() << "asked past the clip's end";
            }
            TDeviceViewer& viewer = *viewers.at(static_cast<size_t>(sent.request.deviceId - 1));
            TProcessItemViewer* item = viewer.engine()->processFactory().NewSequencedProcessItem();
            if (item == nullptr) {
                return ::testing::AssertionFailure() << "no free item";
            }
            item->setServerId(roadServer);
            item->setStreamType(sent.request.streamType);
            item->setDisplayType(13);
            item->setRequestNumber(sent.request.requestNumber);
            TVideoDataStream frame = *frames[static_cast<size_t>(k)];
            // Stamped as a server stamps recorded pictures: an intra frame with its own time, a predicted one
            // with its intra frame's (every tenth frame is intra), which the player's frame walk asks for.
            frame.setTimestamp(roadBase + (k - k % 10) * roadStep);
            item->setFrameData(frame);
            item->setFrameTime(kova::TDateTime(roadBase + k * roadStep));
            bytes += frame.rawSize();
            std::shared_ptr<ViewerItem> work = ViewerItem::create(item);
            work->tasks = viewer.engine()->tasks();
            work->run();
        }
        return ::testing::AssertionSuccess();
    }

    // Waits until the export reported its end (finished or failed); false after 30 s.
    bool waitForEnd()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return endSignal_.wait_for(lock, std::chrono::seconds(30), [&] { return !ends_.empty(); });
    }
    // Each end reported: "" for finished, else the error.
    std::vector<std::string> ends()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ends_;
    }
    // Until every item is back from the chains.
    void waitForItems()
    {
        for (const auto& viewer : viewers) {
            viewer->engine()->processFactory().waitUntilBusyAtMost(0, std::chrono::steady_clock::now() +
                                                                          std::chrono::seconds(30));
            EXPECT_EQ(viewer->engine()->processFactory().busyCount(), 0);
        }
    }

    const std::string settingsFolder;
    const std::string storeFolder;
    std::unique_ptr<ClientEngine> engine;
    vexor::test::scripted::ScriptedRequests requests;
    std::vector<std::unique_ptr<TDeviceViewer>> viewers;

private:
    void ended(const std::string& error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ends_.push_back(error);
        endSignal_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable endSignal_;
    std::vector<std::string> ends_;
};

TEST(ExportRoad_parser, TwoCameraExportDecodesLikeTheSourceAndOpensInThePlayer)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    VEXOR_REQUIRE_PROGRAM(ffprobe, "ffprobe");
    const std::string clip = roadClip(ffmpeg);
    ASSERT_FALSE(clip.empty());
    const m::Frames frames = m::splitH264(vexor::test::readFile(clip));
    ASSERT_EQ(frames.size(), 50u);

    vexor::test::TempDir temp;
    auto road = std::make_unique<RoadExport>(temp.path(), std::vector<int32_t>{1, 2});
    const std::string& settingsFolder = road->settingsFolder;
    const std::string& storeFolder = road->storeFolder;
    std::unique_ptr<ClientEngine>& engine = road->engine;
    road->start();

    // Each camera: the first frame after the start, then one after the other up to the end's frame.
    uint64_t expectedBytes = 0;
    ASSERT_TRUE(road->answer(frames, 100, expectedBytes));
    ASSERT_TRUE(road->waitForEnd());
    EXPECT_EQ(road->requests.pendingCount(), 0u);
    // The store step has every picture once its items are back, and the end came after it had them.
    road->waitForItems();
    EXPECT_EQ(road->ends(), std::vector<std::string>{""});
    EXPECT_EQ(engine->exportStoreTask()->lastError(), "");
    EXPECT_EQ(engine->exportStoreTask()->bytesWritten(), expectedBytes);
    engine->exportStoreTask()->reset();
    engine->exportSynchronizer()->ClearDeviceSynchronizers();

    // The stored "Video" records of each camera decode as the clip does.
    const std::string sourceSums =
        roadRun(ffmpeg, {"-v", "error", "-i", clip, "-f", "framemd5", "-y"}, temp.path() + "/source.md5");
    ASSERT_EQ(roadFrameSums(sourceSums).size(), 50u);
    for (int32_t device : {1, 2}) {
        vms_common::kova_storage::DeviceDataStorage storage;
        storage.setReadOnly(true);
        storage.addDirectory(LocalStorageCtrl::deviceStoreFolder(storeFolder, device));
        storage.scanDirectories(false);
        storage.start(device);
        vms_common::kova_storage::DeviceDataReaderCache cache;
        vms_common::kova_storage::DeviceDataFrameInfo info;
        TVideoDataStream frame;
        std::string annexB;
        int read = 0;
        double t = 0.0;
        while (storage.getDataAfterDateTime(cache, "Video", t, info, frame, 0.0, true) == 0) {
            annexB += roadAnnexB(frame);
            t = info.current.value();
            ++read;
        }
        EXPECT_EQ(read, 50) << device;
        const std::string exported = temp.path() + "/export" + std::to_string(device) + ".h264";
        vexor::test::writeFile(exported, annexB);
        const std::string sums =
            roadRun(ffmpeg, {"-v", "error", "-f", "h264", "-i", exported, "-f", "framemd5", "-y"}, exported + ".md5");
        EXPECT_EQ(roadFrameSums(sums), roadFrameSums(sourceSums)) << device;
        const std::string count = roadRun(ffprobe,
                                          {"-v", "error", "-f", "h264", "-count_frames", "-select_streams", "v:0",
                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", exported, "-o"},
                                          exported + ".count");
        EXPECT_EQ(count.substr(0, count.find_first_of("\r\n")), "50") << device;
    }

    // The export folder as the player opens it, through the same engine: the player's request service over
    // the store, the media service's viewers, the store handing its pictures to that media service.
    road->viewers.clear();
    LocalStorageCtrl player;
    player.loadStore(settingsFolder, storeFolder);
    EXPECT_EQ(player.deviceCount(), 2);
    EXPECT_TRUE(player.deviceSnapshot(1));
    LocalRequestService playerRequests(&player);
    vexor::test::PostRecorder posts;
    {
        ClientMediaService service(*engine, 0, playerRequests);
        player.setMediaService(service.playerMediaSource());
        for (int32_t device : {1, 2}) {
            EXPECT_TRUE(playerRequests.hasDevice(1, device)) << device;
            EXPECT_EQ(playerRequests.getDeviceName(1, device), "camera " + std::to_string(device));
        }
        EXPECT_FALSE(playerRequests.hasDevice(1, 3));

        // One exported camera in a playback group, its panel the size of the clip without the on-screen bar.
        auto capture = std::make_unique<vexor::test::CapturingOutput>();
        vexor::test::CapturingOutput* output = capture.get();
        vms_common::kova_core::StreamRequest request;
        request.serverId = 1;
        request.deviceId = 2;
        request.displayType = 2;
        request.playbackStreamType = 1;  // the recorded video stream
        request.id = roadPlayerGroup;
        request.bitmapOutput = std::move(capture);
        request.width = 320;
        request.height = 240;
        std::shared_ptr<TDeviceViewer> viewer = service.start(request);
        ASSERT_TRUE(viewer);
        {
            kova::TWriteLocker writer(*viewer->engine()->displayContexts().lock);
            TDisplayContextItem* panel = viewer->engine()->displayContexts().find(output->handle());
            ASSERT_TRUE(panel);
            panel->viewerFlags &= ~8;
        }

        // The range the media service reports is the export's.
        const DateTimeRange range = service.getDateTimeRange();
        ASSERT_TRUE(range.has_value());
        EXPECT_NEAR(range->first.value(), roadBase, roadStep / 4);
        EXPECT_NEAR(range->second.value(), roadBase + 49 * roadStep, roadStep / 4);

        // Message 15: the two cameras' sizes summed.
        const kova::TDateTime from(roadBase - roadStep / 2);
        const kova::TDateTime to(roadBase + 49.5 * roadStep);
        const uint64_t one = player.exportDataSize(from, to, {1});
        const uint64_t two = player.exportDataSize(from, to, {2});
        posts.clear();
        playerRequests.requestExportDataSize(1, from, to, {1, 2});
        const auto sizes = posts.posts(15);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].first, one + two);
        // Up to the last picture's start, every earlier picture of both cameras is counted.
        uint64_t earlier = 0;
        for (size_t k = 0; k + 1 < frames.size(); ++k) {
            earlier += frames[k]->rawSize();
        }
        EXPECT_GE(one, earlier);
        EXPECT_GE(two, earlier);
        EXPECT_LT(player.exportDataSize(from, kova::TDateTime(roadBase + 24.5 * roadStep), {2}), two);

        // The group shows the picture at a time: the store reads it, the viewer's chain decodes and
        // renders it, the panel gets it, equal to ffmpeg's decoding of the same source frame.
        const std::shared_ptr<TPlaybackSynchronizer> group = service.playbackSynchronizer(roadPlayerGroup);
        ASSERT_TRUE(group);
        const std::string reference = roadRun(
            ffmpeg, {"-v", "error", "-i", clip, "-pix_fmt", "bgr24", "-f", "rawvideo", "-y"}, temp.path() + "/ref.bgr");
        const size_t frameBytes = 320 * 240 * 3;
        ASSERT_EQ(reference.size(), frames.size() * frameBytes);
        const auto difference = [&](const std::string& picture, size_t frame) {
            int64_t total = 0;
            for (size_t b = 0; b < frameBytes; ++b) {
                total += std::abs(static_cast<int>(static_cast<uint8_t>(picture[b])) -
                                  static_cast<int>(static_cast<uint8_t>(reference[frame * frameBytes + b])));
            }
            return static_cast<double>(total) / static_cast<double>(frameBytes);
        };
        // An intra frame, then a predicted one, which the group reaches by walking from its intra frame and
        // shows alone.
        const size_t shownFrames[] = {20, 23};
        for (size_t i = 0; i < std::size(shownFrames); ++i) {
            const size_t shown = shownFrames[i];
            SCOPED_TRACE(shown);
            group->showImagesAt(kova::TDateTime(roadBase + static_cast<double>(shown) * roadStep), "road");
            ASSERT_TRUE(output->waitFor(i + 1));
            std::lock_guard<std::mutex> lock(output->mutex);
            ASSERT_EQ(output->frames.size(), i + 1);
            const std::string& picture = output->frames[i];
            ASSERT_EQ(picture.size(), frameBytes);
            const double own = difference(picture, shown);
            EXPECT_LE(own, 2.0);
            // Nearer to its own frame than to either neighbour.
            EXPECT_LT(own, difference(picture, shown - 1));
            EXPECT_LT(own, difference(picture, shown + 1));
        }
        viewer.reset();
    }
    engine.reset();
}

// The disk fills while the pictures are only buffered in the stores (as they are with the stores' usual
// buffers): every picture was "written", and the last writes, when the stores are finished, fail. The
// export must end as failed, with the camera and the space left in its error, and leave no store in the
// export folder; reporting it finished would hand the operator an export without a single frame.
TEST(ExportRoad_parser, AnExportToADiskThatFillsFailsNamingTheCameraAndLeavesNoStore)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string clip = roadClip(ffmpeg);
    ASSERT_FALSE(clip.empty());
    const m::Frames frames = m::splitH264(vexor::test::readFile(clip));
    ASSERT_EQ(frames.size(), 50u);

    vexor::test::TempDir temp;
    RoadExport road(temp.path(), {1});
    {
        // No file of this process may grow beyond 16 KiB from now on: the clip is larger.
        vexor::test::ScopedFileSizeLimit full(16384);
        road.start();
        uint64_t bytes = 0;
        ASSERT_TRUE(road.answer(frames, 50, bytes));
        ASSERT_GT(bytes, 16384u);
        ASSERT_TRUE(road.waitForEnd());
        road.waitForItems();
    }
    const std::vector<std::string> ends = road.ends();
    ASSERT_EQ(ends.size(), 1u);
    const std::string& error = ends[0];
    EXPECT_NE(error, "") << "reported finished";
    EXPECT_NE(error.find("Export of camera \"camera 1\" (device 1 of server 5) failed: write failure"),
              std::string::npos)
        << error;
    const std::string folder = LocalStorageCtrl::deviceStoreFolder(road.storeFolder, 1);
    EXPECT_NE(error.find(" bytes free on " + folder), std::string::npos) << error;
    EXPECT_EQ(road.engine->exportStoreTask()->lastError(), error);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(road.storeFolder)) {
        if (entry.is_regular_file()) {
            left.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(left, std::vector<std::string>()) << "a failed export leaves no store behind";
    // The player finds no camera there.
    LocalStorageCtrl player;
    player.loadStore(road.settingsFolder, road.storeFolder);
    EXPECT_FALSE(player.deviceSnapshot(1));
}

}  // namespace
