// Sixteen live viewers stream real H.264 pictures through the media service from four receiving threads
// while the UI thread adds, resizes and removes outputs and releases and starts viewers again. Meant to
// run under the thread sanitizer too; it checks that every viewer kept showing pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/link_records/requests/stream_requests.h"
#include "common/media/decoders/decoder_frame_pool.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/stream_request_pass.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/picture_message_support.h"
#include "tests/media_service/live_chain_engine.h"
#include "tests/media_service/media_service_fakes.h"

namespace {

using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::TDeviceViewer;

constexpr int kThreadsViewers = 16;
constexpr int kThreadsFeeders = 4;

// The 50 pictures of a 2-second H.264 test clip (an intra frame every 10), made by ffmpeg; none when it
// could not be made.
vexor::test::media::Frames threadsClipFrames(const std::string& ffmpeg)
{
    const std::string clip =
        vexor::test::media::ffmpegFile(ffmpeg, "threads_320x240.h264",
                                       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "50", "-c:v",
                                        "libx264", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    if (clip.empty()) {
        return {};
    }
    return vexor::test::media::splitH264(vexor::test::readFile(clip));
}

// An output that counts the frames it is given (engine threads) for its viewer's device.
class ThreadsCountingOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    ThreadsCountingOutput(int window, std::atomic<int>* frames) : handle_(window), frames_(frames) {}
    void draw(const vms_common::graphics::RyxBitmap&) override { frames_->fetch_add(1); }
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    vexor::test::TestWindowHandle handle_;
    std::atomic<int>* frames_;
};

TEST(MediaServiceThreads_slow, SixteenViewersStreamWhileTheUiChangesOutputsAndViewers)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const vexor::test::media::Frames frames = threadsClipFrames(ffmpeg);
    ASSERT_EQ(frames.size(), 50U);

    vexor::test::PostRecorder posts;
    vexor::test::RecordingRequestService requests;
    for (int device = 1; device <= kThreadsViewers; ++device) {
        requests.addDevice(5, device);
    }
    vexor::test::LiveChainEngine engine(3);
    ClientMediaService service(engine, 0, requests);

    std::vector<std::atomic<int>> drawn(kThreadsViewers);
    std::vector<std::shared_ptr<TDeviceViewer>> viewers(kThreadsViewers);
    auto startViewer = [&](int index, int window) {
        vms_common::kova_core::StreamRequest request;
        request.serverId = 5;
        request.deviceId = index + 1;
        request.displayType = 1;
        request.bitmapOutput = std::make_unique<ThreadsCountingOutput>(window, &drawn[static_cast<size_t>(index)]);
        request.width = 320;
        request.height = 240;
        viewers[static_cast<size_t>(index)] = service.start(request);
        ASSERT_TRUE(viewers[static_cast<size_t>(index)]);
    };
    for (int i = 0; i < kThreadsViewers; ++i) {
        startViewer(i, i + 1);
    }

    std::atomic<int> feedersDone{0};
    std::vector<std::thread> feeders;
    for (int feeder = 0; feeder < kThreadsFeeders; ++feeder) {
        feeders.emplace_back([&, feeder] {
            using namespace vexor::test::pictures;
            for (int round = 0; round < 3; ++round) {
                for (const auto& frame : frames) {
                    const std::string raw(frame->rawData(), frame->rawSize());
                    for (int device = feeder + 1; device <= kThreadsViewers; device += kThreadsFeeders) {
                        const vms_common::network::TNVPacket picture =
                            parsedMessage({int32Field(0x110003, device), WireField{0x40010046, raw}});
                        service.processImage(5, picture, 1);
                    }
                }
            }
            feedersDone.fetch_add(1);
        });
    }

    // The UI thread's changes until the feeders are through.
    int step = 0;
    while (feedersDone.load() < kThreadsFeeders) {
        const int index = step % kThreadsViewers;
        TDeviceViewer& viewer = *viewers[static_cast<size_t>(index)];
        const int window = 1000 + step;
        viewer.addOutput(std::make_unique<ThreadsCountingOutput>(window, &drawn[static_cast<size_t>(index)]), 160, 120);
        vexor::test::TestWindowHandle handle(window);
        viewer.resizeOutput(&handle, 640, 480);
        viewer.removeOutput(&handle);
        if (step % 5 == 4) {
            // A panel lets its viewer go and asks for it again: under a source update it gets the same one,
            // without it a new one.
            auto update = step % 10 == 4 ? service.sourceUpdate() : nullptr;
            viewers[static_cast<size_t>(index)].reset();
            startViewer(index, index + 1);
        }
        ++step;
    }
    for (std::thread& feeder : feeders) {
        feeder.join();
    }
    EXPECT_GT(step, 0);
    // On a loaded machine a viewer restarted late may have had its frames dropped at full strands or still in
    // flight when it went: one more group of pictures from its key frame, then the chains are given time to
    // drain before every viewer is asked to have drawn.
    {
        using namespace vexor::test::pictures;
        for (int device = 1; device <= kThreadsViewers; ++device) {
            for (size_t f = 0; f < 10; ++f) {
                const std::string raw(frames[f]->rawData(), frames[f]->rawSize());
                service.processImage(5, parsedMessage({int32Field(0x110003, device), WireField{0x40010046, raw}}), 1);
            }
        }
        const auto everyViewerDrew = [&] {
            for (const std::atomic<int>& count : drawn) {
                if (count.load() == 0) {
                    return false;
                }
            }
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!everyViewerDrew() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    for (int i = 0; i < kThreadsViewers; ++i) {
        EXPECT_GT(drawn[static_cast<size_t>(i)].load(), 0) << "viewer " << i;
    }
    viewers.clear();
    EXPECT_TRUE(service.viewers().empty());
}

// The UI thread applies a camera's settings again and again (name, RTP time stamps, smoothing, dewarping and
// lens values: what the chain's steps read per picture) while its live viewer streams through the real chain.
// Meant for the thread sanitizer: the steps must never read a record the UI thread is rewriting.
// The rendered pictures of a layout that had more or bigger panels than the one shown now go back at the
// service's maintenance once no frame took them for a whole round between two of them; the ones in use
// stay.
TEST(MediaServiceMaintenance, RenderedPicturesNoFrameTookForARoundGoBack)
{
    vexor::test::RecordingRequestService requests;
    vexor::test::LiveChainEngine engine(1);
    ClientMediaService service(engine, 0, requests);
    using vms_common::kova_core::TProcessItem;
    auto& pool = vms_common::kova_core::processBitmapPool();
    service.maintenance();
    {
        // A full-screen panel's pictures: four at once at some moment, then all back.
        std::vector<vms_common::kova_core::PooledBitmap> rendered;
        for (int i = 0; i < 4; ++i) {
            rendered.push_back(TProcessItem::acquireBitmap());
            ASSERT_TRUE(rendered.back()->resize(1352, 1037, false));
        }
    }
    const size_t freeAfterBigLayout = pool.freeCount();
    ASSERT_GE(freeAfterBigLayout, 4u);
    // The smaller layout that follows renders one picture at a time.
    const auto renderFrames = [] {
        for (int frame = 0; frame < 10; ++frame) {
            ASSERT_TRUE(TProcessItem::acquireBitmap()->resize(336, 257, false));
        }
    };
    renderFrames();
    service.maintenance();
    EXPECT_EQ(pool.freeCount(), 4u) << "all four were taken in this round";
    renderFrames();
    service.maintenance();
    EXPECT_EQ(pool.freeCount(), 1u) << "the three the smaller layout never took went back";
    service.maintenance();
    EXPECT_EQ(pool.freeCount(), 0u) << "no frame took the last one in a whole round";
}

TEST(MediaServiceThreads, DeviceSettingsAppliedWhileALiveChainStreams)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const vexor::test::media::Frames frames = threadsClipFrames(ffmpeg);
    ASSERT_EQ(frames.size(), 50U);

    vexor::test::PostRecorder posts;
    vexor::test::RecordingRequestService requests;
    requests.addDevice(5, 1);
    vexor::test::LiveChainEngine engine(3);
    ClientMediaService service(engine, 0, requests);
    std::atomic<int> drawn{0};
    vms_common::kova_core::StreamRequest request;
    request.serverId = 5;
    request.deviceId = 1;
    request.displayType = 1;
    request.bitmapOutput = std::make_unique<ThreadsCountingOutput>(1, &drawn);
    request.width = 320;
    request.height = 240;
    std::shared_ptr<TDeviceViewer> viewer = service.start(request);
    ASSERT_TRUE(viewer);

    std::atomic<bool> stop{false};
    std::mutex fedMutex;
    std::condition_variable fedSignal;
    int fed = 0;  // Guarded by fedMutex.
    std::thread feeder([&] {
        // Counted in 64 bits: the loop tries again at once while the chain has no free item, and an int
        // went negative within a minute and a half of a slow run, indexing before the frames.
        for (int64_t i = 0; !stop.load(); ++i) {
            if (vexor::test::feedLiveChain(*viewer->engine(), *frames[static_cast<size_t>(i % 50)], i)) {
                std::lock_guard<std::mutex> lock(fedMutex);
                ++fed;
                fedSignal.notify_all();
            }
        }
    });
    constexpr int applied = 200;
    int seen = 0;
    for (int i = 0; i < applied; ++i) {
        {
            // Each change while pictures are on their way: at least one more since the last.
            std::unique_lock<std::mutex> lock(fedMutex);
            if (!fedSignal.wait_for(lock, std::chrono::seconds(30), [&] { return fed > seen; })) {
                ADD_FAILURE() << "no picture fed before change " << i;
                break;
            }
            seen = fed;
        }
        vms_common::kova_core::TDeviceSettings settings;
        settings.id->setValue(1);
        settings.CameraName->setText("camera " + std::to_string(i));
        settings.CameraRtpTimestamps->setValue(i % 2 == 0);
        settings.VideoSmoothing->setValue(i % 3 == 0);
        settings.DewarpingEnabled->setValue(i % 4 == 0);
        settings.DistortionCoefficient->setValue(i % 5 == 0 ? -0.00005f : 0.0f);
        settings.PerspectiveCorrectionEnabled->setValue(i % 6 == 0);
        viewer->applyDeviceSettings(&settings);
    }
    stop = true;
    feeder.join();
    EXPECT_GE(seen, applied);
    // A picture made now carries the last settings applied.
    std::shared_ptr<vms_common::kova_core_client::ViewerItem> last = viewer->engine()->createItem();
    if (last) {
        EXPECT_EQ(last->resource->text(), last->resource->device()->getDisplayName());
        EXPECT_EQ(last->resource->device()->CameraName->getText(), "camera 199");
    }
    EXPECT_EQ(viewer->engine()->deviceSettings()->CameraName->getText(), "camera 199");
    last.reset();
    viewer.reset();
}

}  // namespace

namespace {

// An output whose frames can be waited for.
class PreparationOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    explicit PreparationOutput(int window) : handle_(window) {}
    void draw(const vms_common::graphics::RyxBitmap&) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++frames_;
        }
        drawn_.notify_all();
    }
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }
    bool waitFor(int frames)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return drawn_.wait_for(lock, std::chrono::seconds(60), [&] { return frames_ >= frames; });
    }

private:
    vexor::test::TestWindowHandle handle_;
    std::mutex mutex_;
    std::condition_variable drawn_;
    int frames_ = 0;  // Guarded by mutex_.
};

struct PreparationCase {
    const char* name;
    const char* codec;
    const char* resolution;
    bool readied;
};

class MediaServicePreparation_parser : public ::testing::TestWithParam<PreparationCase> {};

// A live viewer made by the service is readied for the stream its device names (codec and resolution)
// before its first frame: the process's frame pool gets the stream's pictures at once, and the first frames
// take no more. A device that names no usable stream is not readied: its first frames make their pictures.
TEST_P(MediaServicePreparation_parser, ALiveViewerIsReadiedForItsDevicesStreamBeforeItsFirstFrame)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const PreparationCase& c = GetParam();
    const vexor::test::media::Frames frames = threadsClipFrames(ffmpeg);
    ASSERT_EQ(frames.size(), 50U);
    vexor::test::PostRecorder posts;
    vexor::test::RecordingRequestService requests;
    requests.addDevice(5, 1);
    requests.deviceSetup = [&c](vms_common::kova_core::TDeviceSettings& device) {
        device.Codec->setText(c.codec);
        device.Stream1Resolution->setText(c.resolution);
    };
    vexor::test::LiveChainEngine engine(2);
    ClientMediaService service(engine, 0, requests);
    auto& pool = vms_common::graphics::DecoderFramePool::instance();
    // The counts below are the pictures this viewer makes, which idle pictures of earlier work in the same
    // process would serve instead (ctest runs these cases in processes of their own).
    if (pool.idleCount() > 0) {
        GTEST_SKIP() << "the process's frame pool holds idle pictures of earlier tests";
    }
    const uint64_t before = pool.madeCount();
    auto owned = std::make_unique<PreparationOutput>(1);
    PreparationOutput* output = owned.get();
    vms_common::kova_core::StreamRequest request;
    request.serverId = 5;
    request.deviceId = 1;
    request.displayType = 1;
    request.bitmapOutput = std::move(owned);
    request.width = 160;
    request.height = 120;
    std::shared_ptr<TDeviceViewer> viewer = service.start(request);
    ASSERT_TRUE(viewer);
    const uint64_t pictures = vms_common::kova_core_client::DecodePlan::defaultPictures;
    // One frame at a time, each shown before the next, as a camera's frames come to a viewer that keeps up
    // (which then holds as many pictures as a viewer is readied with).
    uint64_t afterFirst = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(vexor::test::feedLiveChain(*viewer->engine(), *frames[static_cast<size_t>(i)], i));
        ASSERT_TRUE(output->waitFor(i + 1)) << "frame " << i;
        if (i == 0) {
            afterFirst = pool.madeCount();
        }
    }
    if (c.readied) {
        // All were there by the first frame, which took one of them.
        EXPECT_EQ(afterFirst, before + pictures);
    } else {
        EXPECT_LT(afterFirst, before + pictures);
    }
    // A viewer that keeps up holds about as many; one more when the next frame is decoded while the output
    // step still finishes the previous one.
    EXPECT_GE(pool.madeCount(), before + pictures - 1);
    EXPECT_LE(pool.madeCount(), before + pictures + 1);
    viewer.reset();
}

INSTANTIATE_TEST_SUITE_P(Devices, MediaServicePreparation_parser,
                         ::testing::Values(PreparationCase{"Named", "H.264", "320x240", true},
                                           PreparationCase{"NoResolution", "H.264", "", false},
                                           PreparationCase{"JpegCamera", "JPEG", "320x240", false}),
                         [](const ::testing::TestParamInfo<PreparationCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
