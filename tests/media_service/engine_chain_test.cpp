// The client engine's chains: the live chain's four steps on strands of their own with their limits, no
// chain (logged once) for the kinds built later, and a real H.264 clip through the live chain into a
// capturing output, compared with ffmpeg's own decoding scaled the same way.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/client_audio/audio_outputs.h"
#include "common/client_audio/qt_audio_output.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/marshalling/geometry/geometry_rect_vector.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media_engine/blur_task.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/engine_texts.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_engine/svg_task.h"
#include "common/media_service/client_engine.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/environment/client_environment.h"
#include "common/recorded_video/export/edge_recording_image_synchronizer.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/fakes/silent_audio_output.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/picture_capture_support.h"
#include "tests/recorded_video/scripted_recording_support.h"

namespace {

namespace m = vexor::test::media;
using vms_common::core::StrandExecutionContext;
using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::ClientEngine;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::IAudioOutput;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_client::ViewerTask;
using vms_common::kova_core_types::IBitmapOutput;

using ChainSilentAudio = vexor::fakes::SilentAudioOutput;

std::unique_ptr<ClientEngine> chainEngine()
{
    auto engine = std::make_unique<ClientEngine>(3);
    engine->setEnvironment(&vexor::test::capturingEnvironment());
    engine->audioOutputFactory = [] { return std::make_unique<ChainSilentAudio>(); };
    return engine;
}

// The icons are made once for the process, also when display steps are built on several threads at once.
TEST(EngineChain, StatusIconsLoadOnceForAllDisplaySteps)
{
    std::unique_ptr<ClientEngine> engine = chainEngine();
    std::vector<std::shared_ptr<vms_common::kova_core_client::DisplayTask>> made(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < made.size(); ++i) {
        threads.emplace_back([&, i] { made[i] = engine->createDisplayTask(24); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const vms_common::kova_core_client::StatusIcons& icons = ClientEngine::statusIcons("/nowhere/");
    for (const RyxBitmap& icon : icons.icons) {
        EXPECT_EQ(icon.width(), 16);
        EXPECT_EQ(icon.height(), 16);
    }
    for (const auto& task : made) {
        ASSERT_TRUE(task);
        EXPECT_EQ(task->strand()->limit(), 24u);
        // Every display step shares the one set.
        EXPECT_EQ(task->statusIcons(), &icons);
        // "HighlightColor" at its default, "0x23CDC2".
        EXPECT_EQ(task->highlightColor, 0x23CDC2);
    }
}

TEST(EngineChain, LiveViewerGetsFourStepsOnStrandsOfTheirOwn)
{
    std::unique_ptr<ClientEngine> engine = chainEngine();
    DeviceViewerEngine viewer("", 0, 1);
    const std::shared_ptr<vms_common::kova_core_client::MediaOutputTask> output = engine->buildChain(viewer, 1, false);
    ASSERT_TRUE(output);
    const std::vector<std::shared_ptr<ViewerTask>> tasks = viewer.tasks();
    ASSERT_EQ(tasks.size(), 4u);
    // A refresh starts again at the display step.
    ASSERT_LT(output->displayStep, tasks.size());
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::DisplayTask>(tasks[output->displayStep]));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::DecodeTask>(tasks[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::BlurTask>(tasks[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::DisplayTask>(tasks[2]));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::MediaOutputTask>(tasks[3]));
    const std::vector<uint64_t> limits = {32, 32, 32, StrandExecutionContext::noLimit};
    for (size_t i = 0; i < tasks.size(); ++i) {
        ASSERT_TRUE(tasks[i]->strand());
        EXPECT_EQ(tasks[i]->strand()->limit(), limits[i]);
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(tasks[i]->strand(), tasks[j]->strand());
        }
    }
    viewer.setTasks({});
}

// The viewer's refresh and last-image callbacks reach the output step, and nothing once it is gone.
TEST(EngineChain, ViewerCallbacksReachTheOutputStep)
{
    std::unique_ptr<ClientEngine> engine = chainEngine();
    auto viewer = std::make_unique<vms_common::kova_core_client::TDeviceViewer>(1, "", 0);
    engine->createTasks(viewer.get(), nullptr);
    ASSERT_EQ(viewer->engine()->tasks().size(), 4u);
    std::shared_ptr<ViewerItem> item = viewer->engine()->createItem();
    RyxBitmap& picture = *item->resource->bitmap();
    picture.setFormat(vms_common::graphics::BGR24);
    picture.resize(32, 24, false);
    item->tasks = {viewer->engine()->tasks().back()};
    item->run();
    item.reset();
    vms_common::kova_core::TDatabaseImage image;
    bool halfHeight = true;
    bool interlaced = true;
    vms_common::math::RectFloat crop;
    // Waits for the output step's strand, which has kept the frame by then.
    viewer->captureLastImage(&image, halfHeight, interlaced, &crop);
    EXPECT_EQ(image.decodedPicture().width, 32);
    EXPECT_FALSE(halfHeight);
    viewer->refresh();
    viewer.reset();
}

// The engine owns one Qt audio output and hands it to every output step, which keeps playing through its
// own; the operator's audio right is copied into each step as it is built.
TEST(EngineChain, OutputStepsGetTheEnginesQtAudioOutputAndTheAudioRightOfTheirTime)
{
    // Qt's audio device list and the output's thread want the application object a program has.
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "media_service_tests";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    {
        std::unique_ptr<ClientEngine> engine = chainEngine();
        DeviceViewerEngine first("", 0, 1);
        DeviceViewerEngine second("", 0, 1);
        engine->setAudioEnabled(true);
        const std::shared_ptr<vms_common::kova_core_client::MediaOutputTask> heard =
            engine->buildChain(first, 1, false);
        engine->setAudioEnabled(false);
        const std::shared_ptr<vms_common::kova_core_client::MediaOutputTask> muted =
            engine->buildChain(second, 1, false);
        ASSERT_TRUE(heard && muted);
        vms_common::kova_core_client::QtAudioOutput& output = engine->audioOutput();
        EXPECT_EQ(heard->engineAudioOutput(), &output);
        EXPECT_EQ(muted->engineAudioOutput(), &output);
        EXPECT_TRUE(heard->audioEnabled.load());
        EXPECT_FALSE(muted->audioEnabled.load());

        // The real Qt path: a block reaches the output's own thread, which asks Qt for a device that plays
        // 44100 Hz mono; without one (no sound server here) the block is dropped.
        const std::vector<int16_t> block(882, 1000);
        output.write(kova::TDateTime(0.0), block.data(), static_cast<int32_t>(block.size()));
        output.waitForWorker();
        EXPECT_EQ(output.counters().formatChecks.load(), 1);
        EXPECT_EQ(output.counters().droppedBlocks.load(), output.counters().hasOutput.load() ? 0 : 1);
        first.setTasks({});
        second.setTasks({});
    }
}

// Overlay viewers (the found-event panels) get the shared SVG step in front of their playback group's
// synchroniser, then decode, render and present.
TEST(EngineChain, OverlayViewersGetTheSvgStepBeforeTheirGroupsSynchronizer)
{
    vexor::test::ScopedLogCapture capture;
    std::unique_ptr<ClientEngine> engine = chainEngine();
    DeviceViewerEngine first("", 0, 17);
    DeviceViewerEngine second("", 0, 17);
    const std::shared_ptr<vms_common::kova_core_client::MediaOutputTask> output = engine->buildChain(first, 17, false);
    ASSERT_TRUE(output);
    EXPECT_TRUE(engine->buildChain(second, 17, false));
    // A refresh starts again at the display step, behind the SVG step and the synchroniser.
    EXPECT_EQ(output->displayStep, 3u);
    const auto tasks = first.tasks();
    ASSERT_EQ(tasks.size(), 5u);
    EXPECT_EQ(tasks[0], std::static_pointer_cast<ViewerTask>(engine->svgTask()));
    EXPECT_EQ(tasks[1], std::static_pointer_cast<ViewerTask>(engine->findPlaybackSynchronizer(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::DecodeTask>(tasks[2]));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::DisplayTask>(tasks[3]));
    EXPECT_TRUE(std::dynamic_pointer_cast<vms_common::kova_core_client::MediaOutputTask>(tasks[4]));
    EXPECT_EQ(second.tasks()[0], tasks[0]);
    EXPECT_EQ(second.tasks()[1], tasks[1]);
    EXPECT_NE(second.tasks()[2], tasks[2]);
    EXPECT_FALSE(capture->contains("no task chain"));
}

// Export viewers share the engine's export synchroniser and store step, are registered with their stream
// type and get 4 work items at once; edge-recording viewers share its edge synchroniser, which has no
// strand of its own.
TEST(EngineChain, ExportAndEdgeViewersShareTheEnginesTasks)
{
    using vms_common::kova_core_client::TDeviceViewer;
    vexor::test::ScopedLogCapture capture;
    std::unique_ptr<ClientEngine> engine = chainEngine();
    vexor::test::scripted::ScriptedRequests requests;
    std::vector<std::unique_ptr<TDeviceViewer>> viewers;
    const int32_t types[] = {13, 13, 14, 32, 32};
    for (size_t i = 0; i < std::size(types); ++i) {
        viewers.push_back(std::make_unique<TDeviceViewer>(types[i], "", 0));
        viewers.back()->setServerId(4);
        viewers.back()->setDeviceId(static_cast<int32_t>(20 + i));
        engine->createTasks(viewers.back().get(), &requests);
    }
    const std::vector<std::shared_ptr<ViewerTask>> exportChain = {engine->exportSynchronizer(),
                                                                  engine->exportStoreTask()};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(viewers[i]->engine()->tasks(), exportChain) << i;
        EXPECT_EQ(viewers[i]->engine()->processFactory().itemCount(), 4) << i;
    }
    EXPECT_EQ(viewers[3]->engine()->tasks(),
              (std::vector<std::shared_ptr<ViewerTask>>{engine->edgeRecordingImageSynchronizer()}));
    EXPECT_EQ(viewers[3]->engine()->tasks(), viewers[4]->engine()->tasks());
    EXPECT_FALSE(capture->contains("no task chain"));

    // Strands of their own without limit; none for the edge synchroniser.
    std::set<const StrandExecutionContext*> strands;
    for (const std::shared_ptr<ViewerTask>& task : {std::static_pointer_cast<ViewerTask>(engine->exportSynchronizer()),
                                                    std::static_pointer_cast<ViewerTask>(engine->exportStoreTask()),
                                                    std::static_pointer_cast<ViewerTask>(engine->svgTask())}) {
        ASSERT_TRUE(task->strand());
        EXPECT_EQ(task->strand()->limit(), StrandExecutionContext::noLimit);
        strands.insert(task->strand().get());
    }
    EXPECT_EQ(strands.size(), 3u);
    EXPECT_FALSE(engine->edgeRecordingImageSynchronizer()->strand());

    // The video-export viewers with stream type 3, the image-export viewer with 4; the first edge viewer
    // holds the edge entry.
    engine->exportSynchronizer()->startExport(kova::TDateTime(46000.0), kova::TDateTime(46001.0));
    engine->edgeRecordingImageSynchronizer()->queueEdgeImage(nullptr, 1, kova::TDateTime(46000.2));
    std::vector<std::pair<int32_t, int32_t>> asked;
    for (const auto& sent : requests.sent()) {
        asked.emplace_back(sent.request.deviceId, sent.request.streamType);
    }
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{20, 3}, {21, 3}, {22, 4}, {23, 8}}));
    engine->exportSynchronizer()->ClearDeviceSynchronizers();
    engine->edgeRecordingImageSynchronizer()->removeEdgeDevice();
}

// The chain tests' clip: 25 frames of 640x480 H.264 (a key frame every 10), its frames, and ffmpeg's
// decoding of it scaled bilinearly to a 320x240 panel, as BGR rows.
void engineChainClip(const std::string& ffmpeg, std::string& expected, m::Frames& frames)
{
    const std::string clip =
        m::ffmpegFile(ffmpeg, "chain640.h264",
                      {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-frames:v", "25", "-c:v", "libx264",
                       "-preset", "veryfast", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    ASSERT_FALSE(clip.empty());
    const std::string reference =
        m::ffmpegFile(ffmpeg, "chain640.bgr",
                      {"-i", clip, "-vf", "scale=320:240:flags=bilinear", "-pix_fmt", "bgr24", "-f", "rawvideo"});
    ASSERT_FALSE(reference.empty());
    expected = vexor::test::readFile(reference);
    frames = m::splitH264(vexor::test::readFile(clip));
    ASSERT_EQ(frames.size(), 25u);
}

// A 640x480 H.264 clip as pictures of a live viewer with one 320x240 panel: every frame arrives, in order,
// equal to ffmpeg's decoding scaled bilinearly to the panel within the rounding of two scalers.
TEST(EngineChain_parser, LiveClipReachesThePanelAsFfmpegScalesIt)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    std::string expected;
    m::Frames frames;
    ASSERT_NO_FATAL_FAILURE(engineChainClip(ffmpeg, expected, frames));
    const size_t frameBytes = 320 * 240 * 3;
    ASSERT_EQ(expected.size(), frames.size() * frameBytes);

    std::unique_ptr<ClientEngine> engine = chainEngine();
    auto viewer = std::make_unique<DeviceViewerEngine>("", 0, 1);
    auto capture = std::make_unique<vexor::test::CapturingOutput>();
    vexor::test::CapturingOutput* output = capture.get();
    {
        std::unique_ptr<IBitmapOutput> owned = std::move(capture);
        kova::TWriteLocker writer(*viewer->displayContexts().lock);
        TDisplayContextItem* panel = viewer->displayContexts().add(owned, 320, 240);
        ASSERT_TRUE(panel);
        // The picture alone is compared with ffmpeg's: no on-screen bar over it.
        panel->viewerFlags &= ~8;
    }
    ASSERT_TRUE(engine->buildChain(*viewer, 1, false));
    for (size_t i = 0; i < frames.size(); ++i) {
        // A few frames ahead of the panel at most, as a camera's frames arrive: a live viewer drops a frame
        // rather than hold more decoded pictures than its few.
        ASSERT_TRUE(output->waitFor(i < 3 ? 0 : i - 3));
        std::shared_ptr<ViewerItem> item = viewer->createItem();
        ASSERT_TRUE(item);
        item->resource->setFrameData(*frames[i]);
        item->resource->setReceiveTime(kova::TDateTime(46000.0 + static_cast<double>(i) / 86400.0 / 25.0));
        // A drop would show as a missing frame at the panel; the item's result belongs to the strands now.
        item->run();
    }
    ASSERT_TRUE(output->waitFor(frames.size()));
    EXPECT_EQ(viewer->videoWidth(), 640);
    {
        std::lock_guard<std::mutex> lock(output->mutex);
        ASSERT_EQ(output->frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(output->frames[i].size(), frameBytes);
            int64_t total = 0;
            for (size_t b = 0; b < frameBytes; ++b) {
                total += std::abs(static_cast<int>(static_cast<uint8_t>(output->frames[i][b])) -
                                  static_cast<int>(static_cast<uint8_t>(expected[i * frameBytes + b])));
            }
            EXPECT_LE(static_cast<double>(total) / static_cast<double>(frameBytes), 2.0) << "frame " << i;
        }
    }
    viewer.reset();
}

// The engine's clock for the decoders of the next test (microseconds): the "hardware" decoder there takes
// 3 s a picture on it, while it really decodes in software at once.
std::atomic<int64_t> chainDecoderClock{7'000'000'000};

class ChainSlowHardwareDecoder : public vms_common::graphics::IVideoDecoder {
public:
    int decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap) override
    {
        chainDecoderClock += 3'000'000;
        return software_.decode(stream, frameType, bitmap);
    }
    int decodeScaled(TRyxMemoryStream&, RyxBitmap&, int, const vms_common::graphics::JpegImageInfo*, int) override
    {
        return vms_common::graphics::DecodeUnsupported;
    }
    int decodeBuffer(const uint8_t*, uint64_t, RyxBitmap&, int, const vms_common::graphics::JpegImageInfo*,
                     int) override
    {
        return vms_common::graphics::DecodeUnsupported;
    }
    int flush(RyxBitmap& bitmap) override { return software_.flush(bitmap); }
    vms_common::graphics::JpegImageInfo imageInfo(const uint8_t*, uint64_t) override { return {}; }
    void reset() override { software_.reset(); }
    bool decodesOnHardware() const override { return true; }

private:
    vms_common::graphics::TH264Decoder software_{"", 0};
};

// A live viewer set to "vaapi" whose hardware decoder takes 3 s a picture: the decode step gives the
// hardware up at the third frame, and from the next key frame (10) the panel gets the software decoder's
// pictures, each as ffmpeg scales it; the frames between give the panel nothing new to show.
TEST(EngineChain_parser, ASlowHardwareDecoderGivesWayToSoftwarePicturesAtThePanel)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    std::string expected;
    m::Frames frames;
    ASSERT_NO_FATAL_FAILURE(engineChainClip(ffmpeg, expected, frames));
    ASSERT_TRUE(frames[10]->isKeyFrame());
    const size_t frameBytes = 320 * 240 * 3;

    vms_common::graphics::VideoDecoderSet::setEnvironment(
        {[](int kind, const std::string& hardware, int) -> std::unique_ptr<vms_common::graphics::IVideoDecoder> {
             if (kind == 5 && hardware == "vaapi") {
                 return std::make_unique<ChainSlowHardwareDecoder>();
             }
             return nullptr;
         },
         [] { return chainDecoderClock.load(); }});
    std::unique_ptr<ClientEngine> engine = chainEngine();
    auto viewer = std::make_unique<DeviceViewerEngine>("vaapi", 0, 1);
    vms_common::graphics::VideoDecoderSet::setEnvironment({});
    vexor::test::ScopedLogCapture log;
    auto capture = std::make_unique<vexor::test::CapturingOutput>();
    vexor::test::CapturingOutput* output = capture.get();
    {
        std::unique_ptr<IBitmapOutput> owned = std::move(capture);
        kova::TWriteLocker writer(*viewer->displayContexts().lock);
        TDisplayContextItem* panel = viewer->displayContexts().add(owned, 320, 240);
        ASSERT_TRUE(panel);
        panel->viewerFlags &= ~8;
    }
    ASSERT_TRUE(engine->buildChain(*viewer, 1, false));
    for (size_t i = 0; i < frames.size(); ++i) {
        // One frame at a time: each reaches the panel before the next goes in, so that none is dropped.
        frames[i]->setTimestamp(46000.5 + static_cast<double>(i) / 86400.0 / 25.0);
        std::shared_ptr<ViewerItem> item = viewer->createItem();
        ASSERT_TRUE(item);
        item->resource->setFrameData(*frames[i]);
        item->resource->setReceiveTime(kova::TDateTime(46000.5 + static_cast<double>(i) / 86400.0 / 25.0));
        item->run();
        ASSERT_TRUE(output->waitFor(i + 1)) << "frame " << i;
    }
    EXPECT_EQ(viewer->decoders().fallbackState(), vms_common::graphics::VideoDecoderSet::FallbackDecoding);
    EXPECT_TRUE(log->contains("info", "Decoder h264 on vaapi is slower than real time"));
    std::lock_guard<std::mutex> lock(output->mutex);
    ASSERT_EQ(output->frames.size(), frames.size());
    const auto differs = [&](size_t shown, size_t picture) {
        int64_t total = 0;
        for (size_t b = 0; b < frameBytes; ++b) {
            total += std::abs(static_cast<int>(static_cast<uint8_t>(output->frames[shown][b])) -
                              static_cast<int>(static_cast<uint8_t>(expected[picture * frameBytes + b])));
        }
        return static_cast<double>(total) / static_cast<double>(frameBytes);
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i >= 3 && i < 10) {
            // Waiting for the key frame: an empty picture, which a panel's widget passes over, keeping the
            // hardware's last picture.
            EXPECT_TRUE(output->frames[i].empty()) << "frame " << i;
            continue;
        }
        ASSERT_EQ(output->frames[i].size(), frameBytes) << "frame " << i;
        EXPECT_LE(differs(i, i), 2.0) << "frame " << i;
    }
}
}  // namespace
