// The decode step on the real decoders: the JPEG reduction chosen for the panels, empty pictures kept for
// their audio, out-of-order frames dropped from recorded views but kept in live ones, and frames the
// decoder holds back, drained on request.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/decoder_frame_pool.h"
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/engine_texts.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

namespace {

namespace m = vexor::test::media;
using vms_common::graphics::TVideoDataStream;
using vms_common::kova_core_client::DecodePlan;
using vms_common::kova_core_client::DecodeTask;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;

class DecodeTestHandle : public IBitmapOutputHandle {
public:
    explicit DecodeTestHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        auto* handle = dynamic_cast<const DecodeTestHandle*>(other);
        return handle != nullptr && handle->window == window;
    }
    int window;
};

class DecodeTestOutput : public IBitmapOutput {
public:
    explicit DecodeTestOutput(int window) : handle_(window) {}
    void draw(const vms_common::graphics::RyxBitmap&) override {}
    const IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    DecodeTestHandle handle_;
};

void decodeTestAddPanel(DeviceViewerEngine& engine, int window, int32_t width, int32_t height)
{
    std::unique_ptr<IBitmapOutput> output = std::make_unique<DecodeTestOutput>(window);
    kova::TWriteLocker writer(*engine.displayContexts().lock);
    engine.displayContexts().add(output, width, height);
}

// A work item of the engine carrying the frame, run through the decode step alone.
std::shared_ptr<ViewerItem> decodeOne(DeviceViewerEngine& engine, const TVideoDataStream& frame, bool flush = false)
{
    std::shared_ptr<ViewerItem> item = engine.createItem();
    EXPECT_TRUE(item);
    item->resource->setFrameData(frame);
    item->resource->setFlushFlag(flush);
    DecodeTask(nullptr).process(item);
    return item;
}

m::Frames decodeTestClip(const std::string& name, const std::vector<std::string>& arguments,
                         m::Frames (*split)(const std::string&))
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        return {};
    }
    const std::string file = m::ffmpegFile(ffmpeg, name, arguments);
    return file.empty() ? m::Frames{} : split(vexor::test::readFile(file));
}

m::Frames decodeTestJpegFrames()
{
    return decodeTestClip("decode320.mjpeg",
                          {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "2", "-c:v", "mjpeg",
                           "-pix_fmt", "yuvj420p", "-f", "mjpeg"},
                          [](const std::string& stream) {
                              m::Frames frames;
                              size_t start = stream.find("\xff\xd8\xff");
                              while (start != std::string::npos) {
                                  const size_t next = stream.find("\xff\xd8\xff", start + 3);
                                  auto frame = std::make_unique<TVideoDataStream>();
                                  frame->setFrameType(0);
                                  frame->write(
                                      stream.data() + start,
                                      static_cast<int>((next == std::string::npos ? stream.size() : next) - start));
                                  frames.push_back(std::move(frame));
                                  start = next;
                              }
                              return frames;
                          });
}

struct JpegScaleCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> panels;
    bool dewarping;
    int32_t scale;
};

class DecodeTaskJpeg_parser : public ::testing::TestWithParam<JpegScaleCase> {};

TEST_P(DecodeTaskJpeg_parser, ReductionCoversEveryPanel)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const m::Frames frames = decodeTestJpegFrames();
    ASSERT_FALSE(frames.empty());
    const JpegScaleCase& c = GetParam();
    DeviceViewerEngine engine("", 0, 1);
    engine.updateDeviceSettings(
        [&](vms_common::kova_core::TDeviceSettings& device) { device.DewarpingEnabled->setValue(c.dewarping); });
    int window = 0;
    for (const auto& [width, height] : c.panels) {
        decodeTestAddPanel(engine, ++window, width, height);
    }
    std::shared_ptr<ViewerItem> item = decodeOne(engine, *frames[0]);
    EXPECT_EQ(item->result, 0);
    EXPECT_EQ(item->resource->decodeResult(), 0);
    EXPECT_EQ(item->resource->scaleDivisor(), c.scale);
    EXPECT_EQ(item->resource->bitmap()->width(), 320 / c.scale);
    EXPECT_EQ(item->resource->bitmap()->height(), 240 / c.scale);
    // Plain pictures stay planar for the scalers.
    EXPECT_EQ(item->resource->bitmap()->format(), vms_common::graphics::YUV420P);
    // The viewer learns the decoded size.
    EXPECT_EQ(engine.videoWidth(), 320 / c.scale);
    EXPECT_EQ(engine.videoHeight(), 240 / c.scale);
}

INSTANTIATE_TEST_SUITE_P(Panels, DecodeTaskJpeg_parser,
                         ::testing::Values(JpegScaleCase{"NoPanel", {}, false, 8},
                                           JpegScaleCase{"Tiny", {{40, 30}}, false, 8},
                                           JpegScaleCase{"Quarter", {{80, 60}}, false, 4},
                                           JpegScaleCase{"QuarterAndFull", {{80, 60}, {320, 240}}, false, 1},
                                           JpegScaleCase{"Dewarping", {{40, 30}}, true, 1}),
                         [](const ::testing::TestParamInfo<JpegScaleCase>& info) {
                             return std::string(info.param.name);
                         });

// An empty picture whose audio decodes stays in the chain even for a recorded view; without decodable
// audio the recorded frame leaves it.
TEST(DecodeTask, EmptyPictureWithAudioKeepsTheFrame)
{
    struct Case {
        uint32_t codec;
        int32_t result;
    };
    // 7: G.711 mu-law, which any 500 bytes are; 1000: a code without a decoder.
    for (const Case& c : {Case{7, 0}, Case{1000, -1}}) {
        DeviceViewerEngine engine("", 0, 2);
        std::shared_ptr<ViewerItem> item = engine.createItem();
        const std::string audio(500, '\x55');
        item->resource->audioData().write(audio.data(), static_cast<int>(audio.size()));
        item->resource->setAudioPayloadType(c.codec);
        const int32_t before = item->resource->decodeResult();
        DecodeTask(nullptr).process(item);
        EXPECT_EQ(DecodeTask::decodeVideo(*item->resource), vms_common::graphics::DecodeEmptyFrame);
        // An empty picture does not touch the stored result.
        EXPECT_EQ(item->resource->decodeResult(), before);
        EXPECT_EQ(item->result, c.result) << "codec " << c.codec;
    }
}

TEST(DecodeTask, AudioOfAHundredThousandBytesIsNotDecoded)
{
    DeviceViewerEngine engine("", 0, 2);
    std::shared_ptr<ViewerItem> item = engine.createItem();
    const std::string audio(DecodeTask::maxAudioBytes, '\x55');
    item->resource->audioData().write(audio.data(), static_cast<int>(audio.size()));
    item->resource->setAudioPayloadType(7);
    DecodeTask(nullptr).process(item);
    EXPECT_EQ(item->result, -1);
}

m::Frames decodeTestH264(int bFrames)
{
    return decodeTestClip(bFrames > 0 ? "decode320b.h264" : "decode320.h264",
                          {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "12", "-c:v", "libx264",
                           "-preset", "veryfast", "-g", "6", "-bf", std::to_string(bFrames), "-pix_fmt", "yuv420p",
                           "-f", "h264"},
                          m::splitH264);
}

// A delta frame without its predecessor: dropped from a recorded view, kept in a live one, and a frame that
// is not a JPEG picture is never kept when full.
TEST(DecodeTask_parser, OutOfOrderFrameLeavesRecordedViewsOnly)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const m::Frames frames = decodeTestH264(0);
    ASSERT_GE(frames.size(), 3u);
    ASSERT_FALSE(frames[2]->isKeyFrame());
    struct Case {
        int32_t displayType;
        int32_t result;
    };
    for (const Case& c : {Case{2, -1}, Case{1, 0}, Case{5, 0}, Case{13, -1}}) {
        DeviceViewerEngine engine("", 0, c.displayType);
        ASSERT_EQ(decodeOne(engine, *frames[0])->resource->decodeResult(), 0);
        // Frame 1 never arrived.
        std::shared_ptr<ViewerItem> item = engine.createItem();
        item->resource->setSequenceNumber(2);
        item->resource->setFrameData(*frames[2]);
        item->keepWhenFull = 1;
        DecodeTask(nullptr).process(item);
        EXPECT_EQ(item->resource->decodeResult(), vms_common::graphics::DecodeMissingReference);
        EXPECT_EQ(item->result, c.result) << "display type " << c.displayType;
        EXPECT_EQ(item->keepWhenFull, 0);
    }
}

// With B-frames the decoder holds the first pictures back (result 2): no size is reported and the frame
// goes on; the flush flag drains the picture at once.
TEST(DecodeTask_parser, HeldBackPictureIsDrainedOnlyWithTheFlushFlag)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const m::Frames frames = decodeTestH264(2);
    ASSERT_GE(frames.size(), 3u);
    {
        DeviceViewerEngine engine("", 0, 2);
        std::shared_ptr<ViewerItem> item = decodeOne(engine, *frames[0]);
        ASSERT_EQ(item->resource->decodeResult(), vms_common::graphics::DecodeNoPicture);
        EXPECT_EQ(item->result, 0);
        EXPECT_EQ(engine.videoWidth(), 0);
    }
    {
        DeviceViewerEngine engine("", 0, 2);
        std::shared_ptr<ViewerItem> item = decodeOne(engine, *frames[0], true);
        EXPECT_EQ(item->resource->decodeResult(), 0);
        EXPECT_EQ(item->result, 0);
        EXPECT_EQ(engine.videoWidth(), 320);
        EXPECT_EQ(engine.videoHeight(), 240);
        // The drained decoder was reset: a delta frame after it has no reference to decode from.
        std::shared_ptr<ViewerItem> next = decodeOne(engine, *frames[1]);
        EXPECT_LT(next->resource->decodeResult(), 0);
    }
}

// A live viewer whose decoded pictures are all out (its later steps fell behind) takes no fresh memory for
// the next frame: the frame leaves the chain, but the decoder has seen it, so the frame after it, which
// refers to it, decodes to exactly the picture ffmpeg makes of it.
TEST(DecodeTask_parser, LiveFrameWithoutAFreePictureIsDroppedAfterTheDecoderSawIt)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const m::Frames frames = decodeTestH264(0);
    ASSERT_GE(frames.size(), 12u);
    vms_common::graphics::VideoDecoderSet reference("", 0);
    const m::DecodeRun expected = m::decodeAll(reference, frames);
    const size_t pictureBytes = 320 * 240 * 3 / 2;
    ASSERT_GE(expected.yuv.size(), pictureBytes * 10);

    DeviceViewerEngine engine("", 0, 1);
    const auto pictures = static_cast<size_t>(engine.processFactory().pictures().limit());
    ASSERT_EQ(pictures, 6u);
    // Frames 0 and 1 are shown and done; 2 to 7 wait in the later steps, holding every picture.
    std::vector<std::shared_ptr<ViewerItem>> waiting;
    size_t index = 0;
    for (; index < 2 + pictures; ++index) {
        std::shared_ptr<ViewerItem> item = decodeOne(engine, *frames[index]);
        ASSERT_EQ(item->resource->decodeResult(), 0) << index;
        if (index >= 2) {
            waiting.push_back(std::move(item));
        }
    }
    ASSERT_EQ(index, 8u);
    ASSERT_FALSE(frames[8]->isKeyFrame());
    ASSERT_FALSE(frames[9]->isKeyFrame());
    std::shared_ptr<ViewerItem> dropped = decodeOne(engine, *frames[8]);
    EXPECT_EQ(dropped->result, -1);
    EXPECT_EQ(dropped->resource->decodeResult(), 0);
    EXPECT_FALSE(dropped->resource->hasBitmap());
    EXPECT_EQ(engine.processFactory().pictures().madeCount(), static_cast<int32_t>(pictures));

    waiting.erase(waiting.begin());
    std::shared_ptr<ViewerItem> next = decodeOne(engine, *frames[9]);
    EXPECT_EQ(next->result, 0);
    ASSERT_EQ(next->resource->decodeResult(), 0);
    EXPECT_TRUE(m::tightYuv(*next->resource->bitmap()) == expected.yuv.substr(9 * pictureBytes, pictureBytes))
        << "frame 9 decoded without frame 8";
    EXPECT_EQ(engine.processFactory().pictures().madeCount(), static_cast<int32_t>(pictures));
}

// A recorded view is never dropped for want of a picture: its frames are all shown, in order.
TEST(DecodeTask_parser, RecordedFrameWithoutAFreePictureIsStillDecoded)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const m::Frames frames = decodeTestH264(0);
    ASSERT_GE(frames.size(), 10u);
    DeviceViewerEngine engine("", 0, 2);
    std::vector<std::shared_ptr<ViewerItem>> waiting;
    for (size_t i = 0; i < 10; ++i) {
        waiting.push_back(decodeOne(engine, *frames[i]));
        EXPECT_EQ(waiting.back()->result, 0) << i;
        EXPECT_EQ(waiting.back()->resource->decodeResult(), 0) << i;
        EXPECT_EQ(waiting.back()->resource->bitmap()->width(), 320) << i;
    }
}

// What a device says of its stream, read into the plan its viewer is readied with.
TEST(DecodePlan, FromTheDevicesCodecAndResolutionTexts)
{
    struct Case {
        const char* codec;
        const char* resolution;
        int32_t kind;
        int32_t width;
        int32_t height;
        int32_t pictures = 3;
    };
    for (const Case& c :
         {Case{"H.264", "1920x1080", 5, 1920, 1080}, Case{"h264", "1280 x 720", 5, 1280, 720},
          Case{"AVC", "640X480", 5, 640, 480}, Case{"H265", "3840*2160", 6, 3840, 2160, 4},
          Case{"HEVC", "1920x1080", 6, 1920, 1080, 4}, Case{"MPEG-4", "704x576", 3, 704, 576},
          Case{"MPEG2", "720x576", 2, 720, 576}, Case{"H.263", "352x288", 4, 352, 288},
          // No plan: JPEG and unknown codecs, missing, malformed or oversized resolutions.
          Case{"MJPEG", "1920x1080", 0, 0, 0}, Case{"", "1920x1080", 0, 0, 0}, Case{"H264", "", 0, 0, 0},
          Case{"H264", "1920x1080p", 0, 0, 0}, Case{"H264", "1920", 0, 0, 0}, Case{"H264", "0x0", 0, 0, 0},
          Case{"H264", "-1920x1080", 0, 0, 0}, Case{"H264", "99999x99999", 0, 0, 0}}) {
        SCOPED_TRACE(std::string(c.codec) + " / " + c.resolution);
        const DecodePlan plan = vms_common::kova_core_client::decodePlanOf(c.codec, c.resolution);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        EXPECT_EQ(plan.pictures, c.kind == 0 ? DecodePlan::defaultPictures : c.pictures);
    }
}

// Runs on the strand after everything posted to it before (a strand runs its work in order).
void decodeTestDrainStrand(vms_common::core::StrandExecutionContext& strand)
{
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    strand.post([&reached] { reached.set_value(); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

// A live viewer readied where it is made: the preparation runs on the decode step's strand before the first
// frame, and the first frames decode into the memory it readied; it takes no sequence number from them.
TEST(DecodeTask_parser, APreparedViewerDecodesItsFirstFramesIntoReadiedMemory)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const m::Frames frames = decodeTestH264(0);
    ASSERT_GE(frames.size(), 12u);
    vms_common::core::AsioThreadPool pool(2, "Engine");
    auto strand = std::make_shared<vms_common::core::StrandExecutionContext>(pool.ioContext(), 32);
    auto decode = std::make_shared<DecodeTask>(strand);
    DeviceViewerEngine engine("", 0, 1);
    auto& framePool = vms_common::graphics::DecoderFramePool::instance();
    // Idle buffers of the size that earlier work gave back cover claims before any is made, so the claims
    // tell what was readied, whatever ran before in this process.
    const size_t pictureBytes = vms_common::graphics::FFmpegDecoder::pictureBytes(5, 320, 240);
    const int claimsBefore = framePool.claimCount(pictureBytes);
    EXPECT_FALSE(decode->prepare(engine, DecodePlan{5, 0, 240}));
    EXPECT_FALSE(DecodeTask(nullptr).prepare(engine, DecodePlan{5, 320, 240}));
    ASSERT_TRUE(decode->prepare(engine, DecodePlan{5, 320, 240}));
    decodeTestDrainStrand(*strand);
    EXPECT_EQ(framePool.claimCount(pictureBytes), claimsBefore + DecodePlan::defaultPictures);
    EXPECT_GE(framePool.idleCount(), DecodePlan::defaultPictures);
    const uint64_t readied = framePool.madeCount();
    std::shared_ptr<ViewerItem> shown;
    for (size_t i = 0; i < 12; ++i) {
        std::shared_ptr<ViewerItem> item = engine.createItem();
        EXPECT_EQ(item->resource->sequenceNumber(), static_cast<int64_t>(i));
        item->resource->setFrameData(*frames[i]);
        DecodeTask(nullptr).process(item);
        EXPECT_EQ(item->resource->decodeResult(), 0) << i;
        // The previous frame was presented: the viewer keeps one picture for a refresh, as it does live.
        shown = std::move(item);
    }
    EXPECT_EQ(framePool.madeCount(), readied) << "the first frames took fresh picture memory";
    EXPECT_EQ(framePool.claimCount(pictureBytes), claimsBefore) << "the first frames did not use the claims";
}

// A viewer deleted while its preparation still waits on the strand waits for it, and the preparation then
// readies nothing (the address and thread sanitizers check the viewer's lifetime here).
TEST(DecodeTask, AViewerDeletedBeforeItsPreparationRanWaitsForIt)
{
    vms_common::core::AsioThreadPool pool(2, "Engine");
    auto strand = std::make_shared<vms_common::core::StrandExecutionContext>(pool.ioContext(), 32);
    auto decode = std::make_shared<DecodeTask>(strand);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> blocking;
    strand->post([&blocking, released] {
        blocking.set_value();
        released.wait();
    });
    blocking.get_future().wait();
    auto engine = std::make_unique<DeviceViewerEngine>("", 0, 1);
    std::promise<void> stopping;
    // Called by the deletion once the viewer's items are marked stopped, before it waits for them.
    engine->setStopCallback([&stopping] { stopping.set_value(); });
    const uint64_t madeBefore = vms_common::graphics::DecoderFramePool::instance().madeCount();
    ASSERT_TRUE(decode->prepare(*engine, DecodePlan{5, 1920, 1080}));
    std::promise<void> deleted;
    std::thread deleting([&engine, &deleted] {
        engine.reset();
        deleted.set_value();
    });
    stopping.get_future().wait();
    // The deletion waits for the preparation's item, which waits behind the blocking work.
    std::future<void> done = deleted.get_future();
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.set_value();
    deleting.join();
    decodeTestDrainStrand(*strand);
    EXPECT_EQ(vms_common::graphics::DecoderFramePool::instance().madeCount(), madeBefore);
}

TEST(EngineTexts, ExactWording)
{
    namespace t = vms_common::kova_core_client::engine_texts;
    EXPECT_STREQ(t::decodeVideoFailed, "Decode: DecodeVideo failed for device %d: %s");
    EXPECT_STREQ(t::decodeAudioFailed, "Decode: DecodeAudio failed for device %d: %s");
    EXPECT_STREQ(t::failedWithException, "%s failed with exception: %s");
    EXPECT_STREQ(t::mediaOutputPacing,
                 "Mediaoutput device %d timestamp %s: drift %lld, age: %lld, presentationdiff: %lld");
}

}  // namespace

namespace {

struct HeldPictureCase {
    std::string name;
    int32_t displayType;
    const char* file;
    std::vector<std::string> arguments;
    m::Frames (*split)(const std::string&);
    // The ffmpeg filter that gives the decoder's pictures (empty: ffmpeg's decode as it is).
    std::string referenceFilter;
    // The picture refers to the decoder's frame (false: converted into the picture's own memory).
    bool held = true;
};

void PrintTo(const HeldPictureCase& c, std::ostream* out)
{
    *out << c.name;
}

class DecodeTaskHeldPictures_parser : public ::testing::TestWithParam<HeldPictureCase> {};

std::vector<std::string> heldPictureClip(const char* codec, std::vector<std::string> extra, const char* format,
                                         const char* size = "320x240")
{
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i", std::string("testsrc=size=") + size + ":rate=25", "-frames:v", "30", "-c:v", codec};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {"-f", format});
    return arguments;
}

}  // namespace

// Live, playback and export pictures of every codec refer to the decoder's frames while they wait in the
// later steps (five at a time here, as a viewer's pool holds them): each is still exactly ffmpeg's picture
// when it is read after the decoder has gone on, also after the viewer's decoders are deleted.
TEST_P(DecodeTaskHeldPictures_parser, PicturesWaitingInTheChainStayFfmpegsPictures)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const HeldPictureCase& c = GetParam();
    const std::string file = m::ffmpegFile(ffmpeg, c.file, c.arguments);
    ASSERT_FALSE(file.empty());
    const std::string reference = m::ffmpegRawYuv(ffmpeg, file, c.referenceFilter);
    const m::Frames frames = c.split(vexor::test::readFile(file));
    ASSERT_EQ(frames.size(), 30u);
    const size_t pictureBytes = reference.size() / frames.size();
    ASSERT_EQ(reference.size(), pictureBytes * frames.size());

    std::deque<std::pair<size_t, std::shared_ptr<ViewerItem>>> waiting;
    size_t compared = 0;
    auto compareOldest = [&] {
        const auto& [index, item] = waiting.front();
        EXPECT_EQ(item->resource->bitmap()->holdsPlanes(), c.held) << index;
        EXPECT_TRUE(m::tightYuv(*item->resource->bitmap()) == reference.substr(index * pictureBytes, pictureBytes))
            << "picture " << index << " changed while later frames were decoded";
        ++compared;
        waiting.pop_front();
    };
    DeviceViewerEngine engine("", 0, c.displayType);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::shared_ptr<ViewerItem> item = decodeOne(engine, *frames[i]);
        ASSERT_EQ(item->resource->decodeResult(), 0) << i;
        waiting.emplace_back(i, std::move(item));
        if (waiting.size() > 5) {
            compareOldest();
        }
    }
    // The decoders let go of their frames; the waiting pictures keep theirs.
    engine.decoders().clear();
    while (!waiting.empty()) {
        compareOldest();
    }
    EXPECT_EQ(compared, frames.size());
}

// Every codec's test stream in every view that decodes: live (1), playback (2) and export (13).
std::vector<HeldPictureCase> heldPictureCases()
{
    struct Clip {
        const char* codec;
        const char* file;
        std::vector<std::string> arguments;
        m::Frames (*split)(const std::string&);
        const char* referenceFilter;
        bool held;
    };
    const std::vector<Clip> clips = {
        {"H264", "held320.h264", heldPictureClip("libx264", {"-g", "10", "-bf", "0", "-pix_fmt", "yuv420p"}, "h264"),
         m::splitH264, "", true},
        {"Hevc", "held320.hevc",
         heldPictureClip(
             "libx265",
             {"-preset", "ultrafast", "-x265-params", "bframes=0:keyint=10:log-level=error", "-pix_fmt", "yuv420p"},
             "hevc"),
         m::splitHevc, "", true},
        {"Mpeg4", "held320.m4v", heldPictureClip("mpeg4", {"-g", "10", "-bf", "0", "-q:v", "4"}, "m4v"), m::splitMpeg4,
         "", true},
        {"Mpeg2", "held720.m2v",
         heldPictureClip("mpeg2video", {"-g", "10", "-bf", "0", "-q:v", "4"}, "mpeg2video", "1280x720"), m::splitMpeg2,
         "", true},
        // 4CIF pixels are 12:11: the decoder widens the pictures to 768, as nearest-neighbour scaling does, into
        // the picture's own memory.
        {"H263", "held4cif.h263", heldPictureClip("h263", {"-g", "10", "-q:v", "4"}, "h263", "704x576"), m::splitH263,
         "scale=768:576:flags=neighbor", false},
    };
    const std::pair<const char*, int32_t> views[] = {{"Live", 1}, {"Playback", 2}, {"Export", 13}};
    std::vector<HeldPictureCase> cases;
    for (const Clip& clip : clips) {
        for (const auto& [view, displayType] : views) {
            cases.push_back(HeldPictureCase{std::string(view) + clip.codec, displayType, clip.file, clip.arguments,
                                            clip.split, clip.referenceFilter, clip.held});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(CodecsAndViews, DecodeTaskHeldPictures_parser, ::testing::ValuesIn(heldPictureCases()),
                         [](const ::testing::TestParamInfo<HeldPictureCase>& info) { return info.param.name; });
