// A hardware decoder slower than real time: the decoder set's lag watch tells it from one that is only
// briefly slow, and the set then goes on in software from the next key frame, with the pictures libavcodec's
// software decoder gives. The "hardware" decoder here is a software decoder that says it decodes on a
// device and takes as long as a test tells it, on a clock of the test's own: nothing waits on time.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/decode_lag_watch.h"
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vms_common::graphics;
using vexor::test::ScopedLogCapture;
namespace m = vexor::test::media;

namespace {

constexpr double kDayMicroseconds = 86'400'000'000.0;
// A stream of 25 pictures a second, stamped from an arbitrary day on.
constexpr double kFirstStamp = 46000.5;
constexpr int64_t kFrameStep = 40'000;

double stampOf(int frame)
{
    return kFirstStamp + static_cast<double>(frame) * static_cast<double>(kFrameStep) / kDayMicroseconds;
}

struct LagCase {
    const char* name;
    std::function<int64_t(int)> decodeMs;  // the decoding time of each frame
    int frames;
    int expectedVerdict;  // the first frame judged slower than real time, -1 for none
    bool stamped = true;
};

class DecodeLagWatchRule : public ::testing::TestWithParam<LagCase> {};

TEST_P(DecodeLagWatchRule, JudgesOnlyADecoderThatStaysBehind)
{
    const LagCase& c = GetParam();
    DecodeLagWatch watch;
    int verdict = -1;
    for (int i = 0; i < c.frames && verdict < 0; ++i) {
        if (watch.add(c.stamped ? stampOf(i) : 0.0, c.decodeMs(i) * 1000)) {
            verdict = i;
        }
    }
    EXPECT_EQ(verdict, c.expectedVerdict) << c.name << ", lag at the end " << watch.lag() << " us";
}

// At 60 ms a frame (1.5 times real time) frame n (from 1) comes out 40 + 20 n ms late: above 2 s from
// n = 99, the third such frame is n = 101 (index 100). At 3 s a frame the lag is 3.0, 5.96 and 8.92 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeLagWatchRule,
    ::testing::Values(LagCase{"keepsUp", [](int) { return 30; }, 500, -1},
                      LagCase{"exactlyRealTime", [](int) { return 40; }, 500, -1},
                      LagCase{"oneAndAHalfTimesSlower", [](int) { return 60; }, 500, 100},
                      LagCase{"threeSecondsEach", [](int) { return 3000; }, 10, 2},
                      LagCase{"oneStallOfThreeSeconds", [](int i) { return i == 10 ? 3000 : 5; }, 500, -1},
                      LagCase{"twoStallsApart", [](int i) { return i == 10 || i == 200 ? 3000 : 5; }, 500, -1},
                      LagCase{"aBurstOfFiveSlowFrames", [](int i) { return i >= 50 && i < 55 ? 300 : 5; }, 500, -1},
                      LagCase{"aBurstLongEnoughToBeBehind", [](int i) { return i >= 50 && i < 70 ? 300 : 5; }, 500, 59},
                      LagCase{"noTimeStamps", [](int) { return 3000; }, 50, -1, false}),
    [](const ::testing::TestParamInfo<LagCase>& info) { return std::string(info.param.name); });

TEST(DecodeLagWatch, AStampThatJumpsStartsTheCountAgain)
{
    DecodeLagWatch watch;
    EXPECT_FALSE(watch.add(stampOf(0), 3'000'000));
    EXPECT_FALSE(watch.add(stampOf(1), 3'000'000));
    EXPECT_EQ(watch.lag(), 5'960'000);
    // A seek back: the lag starts from this frame alone.
    EXPECT_FALSE(watch.add(stampOf(0), 3'000'000));
    EXPECT_EQ(watch.lag(), 3'000'000);
    EXPECT_FALSE(watch.add(stampOf(1), 3'000'000));
    EXPECT_TRUE(watch.add(stampOf(2), 3'000'000));
    // A jump of more than 10 s ahead does the same.
    EXPECT_FALSE(watch.add(stampOf(2) + 11.0 / 86400.0, 10'000));
    EXPECT_EQ(watch.lag(), 10'000);
}

// ---- The decoder set with a slow "hardware" decoder

// The test's clock, in microseconds; the slow decoder moves it on by its decoding time.
int64_t testNow = 1'000'000'000;

class SlowHardwareDecoder : public IVideoDecoder {
public:
    explicit SlowHardwareDecoder(std::function<int64_t(int)> decodeMs) : decodeMs_(std::move(decodeMs)) {}
    int decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap) override
    {
        testNow += decodeMs_(frames_++) * 1000;
        return software_.decode(stream, frameType, bitmap);
    }
    int decodeScaled(TRyxMemoryStream& stream, RyxBitmap& bitmap, int scale, const JpegImageInfo* info,
                     int format) override
    {
        return software_.decodeScaled(stream, bitmap, scale, info, format);
    }
    int decodeBuffer(const uint8_t* data, uint64_t size, RyxBitmap& bitmap, int scale, const JpegImageInfo* info,
                     int format) override
    {
        return software_.decodeBuffer(data, size, bitmap, scale, info, format);
    }
    int flush(RyxBitmap& bitmap) override { return software_.flush(bitmap); }
    JpegImageInfo imageInfo(const uint8_t* data, uint64_t size) override { return software_.imageInfo(data, size); }
    void reset() override { software_.reset(); }
    bool decodesOnHardware() const override { return true; }

private:
    std::function<int64_t(int)> decodeMs_;
    int frames_ = 0;
    TH264Decoder software_{"", 0};
};

// Every set made while it lives gets the slow decoder for "vaapi" H.264 and the test's clock.
class SlowHardwareEnvironment {
public:
    explicit SlowHardwareEnvironment(std::function<int64_t(int)> decodeMs)
    {
        VideoDecoderSet::setEnvironment(
            {[this, decodeMs](int kind, const std::string& hardware, int) -> std::unique_ptr<IVideoDecoder> {
                 made.push_back(hardware);
                 if (kind == 5 && hardware == "vaapi") {
                     return std::make_unique<SlowHardwareDecoder>(decodeMs);
                 }
                 return nullptr;
             },
             [] { return testNow; }});
    }
    ~SlowHardwareEnvironment() { VideoDecoderSet::setEnvironment({}); }
    SlowHardwareEnvironment(const SlowHardwareEnvironment&) = delete;
    SlowHardwareEnvironment& operator=(const SlowHardwareEnvironment&) = delete;

    std::vector<std::string> made;  // the hardware type of each decoder asked for
};

class DecoderSetFallback_parser : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
        const std::string file =
            m::ffmpegFile(ffmpeg, "fallback320.h264",
                          {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "200", "-c:v", "libx264",
                           "-preset", "veryfast", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(file.empty());
        reference = m::ffmpegRawYuv(ffmpeg, file);
        frames = m::splitH264(vexor::test::readFile(file));
        ASSERT_EQ(frames.size(), 200u);
        for (size_t i = 0; i < frames.size(); ++i) {
            frames[i]->setTimestamp(stampOf(static_cast<int>(i)));
        }
    }

    std::string referencePicture(size_t frame) const
    {
        const size_t bytes = reference.size() / frames.size();
        return reference.substr(frame * bytes, bytes);
    }

    // Decodes every frame with sequence numbers; the results, and each picture checked against ffmpeg's.
    std::vector<int> decodeAll(VideoDecoderSet& set, std::vector<int>* states = nullptr)
    {
        std::vector<int> results;
        RyxBitmap bitmap;
        bitmap.setFormat(YUV420P);
        for (size_t i = 0; i < frames.size(); ++i) {
            const int result = set.decode(frames[i].get(), frames[i]->frameType(), bitmap, 0, 1, false, false,
                                          static_cast<int64_t>(i), nullptr);
            results.push_back(result);
            if (states != nullptr) {
                states->push_back(set.fallbackState());
            }
            if (result == DecodeOk) {
                EXPECT_TRUE(m::tightYuv(bitmap) == referencePicture(i)) << "picture " << i << " differs";
            }
        }
        return results;
    }

    std::string reference;
    m::Frames frames;
};

}  // namespace

// 60 ms a picture at 25 pictures a second: judged at frame 100, and the stream goes on in software from
// the key frame at 125, picture for picture ffmpeg's; the frames between wait for it (-10).
TEST_F(DecoderSetFallback_parser, ASlowHardwareDecoderFallsBackToSoftwareAtTheNextKeyFrame)
{
    SlowHardwareEnvironment environment([](int) { return 60; });
    ScopedLogCapture log;
    VideoDecoderSet set("vaapi", 0);
    std::vector<int> states;
    const std::vector<int> results = decodeAll(set, &states);

    for (int i = 0; i <= 100; ++i) {
        ASSERT_EQ(results[i], DecodeOk) << i;
    }
    EXPECT_EQ(states[99], VideoDecoderSet::NoFallback);
    EXPECT_EQ(states[100], VideoDecoderSet::FallbackWaitingForPicture);
    for (int i = 101; i < 125; ++i) {
        EXPECT_EQ(results[i], DecodeMissingReference) << i;
        EXPECT_EQ(states[i], VideoDecoderSet::FallbackWaitingForPicture) << i;
    }
    ASSERT_TRUE(frames[125]->isKeyFrame());
    for (int i = 125; i < 200; ++i) {
        ASSERT_EQ(results[i], DecodeOk) << i;
        EXPECT_EQ(states[i], VideoDecoderSet::FallbackDecoding) << i;
    }
    EXPECT_EQ(environment.made, (std::vector<std::string>{"vaapi", ""}));
    auto* software = dynamic_cast<TH264Decoder*>(set.decoderFor(5));
    ASSERT_NE(software, nullptr) << "the set's own software decoder";
    EXPECT_FALSE(software->decodesOnHardware());

    int lines = 0;
    for (const auto& line : log.sink().lines()) {
        lines += line.text.find("slower than real time") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.sink().contains(
        "Decoder h264 on vaapi is slower than real time (pictures 2060 ms behind the stream), falling back to "
        "software decoder"));

    // The stream stays in software, also with decoders made anew.
    set.clear();
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    EXPECT_EQ(set.decode(frames[0].get(), 7, bitmap, 0, 1, false, false, -1, nullptr), DecodeOk);
    EXPECT_EQ(environment.made.back(), "");
}

// Slow for a few frames, or one long stall: the hardware decoder keeps the stream.
TEST_F(DecoderSetFallback_parser, ABrieflySlowHardwareDecoderKeepsTheStream)
{
    for (const auto& [name, slowness] : std::vector<std::pair<std::string, std::function<int64_t(int)>>>{
             {"five frames of 300 ms", [](int i) { return i >= 50 && i < 55 ? 300 : 5; }},
             {"one stall of 3 s", [](int i) { return i == 30 ? 3000 : 5; }}}) {
        SCOPED_TRACE(name);
        SlowHardwareEnvironment environment(slowness);
        ScopedLogCapture log;
        VideoDecoderSet set("vaapi", 0);
        std::vector<int> states;
        const std::vector<int> results = decodeAll(set, &states);
        EXPECT_EQ(results, std::vector<int>(frames.size(), DecodeOk));
        EXPECT_EQ(states, std::vector<int>(frames.size(), VideoDecoderSet::NoFallback));
        EXPECT_EQ(environment.made, std::vector<std::string>{"vaapi"});
        EXPECT_FALSE(log.sink().contains("slower than real time"));
    }
}

// Only pictures from a hardware device are judged: a software decoder, however slow, and the decoder of a
// hardware name whose device could not be made are left alone.
TEST_F(DecoderSetFallback_parser, SoftwareDecodingIsNeverJudged)
{
    vexor::test::TempDir drivers;
    vexor::test::ScopedEnv noDrivers("LIBVA_DRIVERS_PATH", drivers.path().c_str());
    // Every reading of the clock is 3 s after the one before.
    VideoDecoderSet::setEnvironment({{}, [] { return testNow += 3'000'000; }});
    for (const char* hardware : {"", "vaapi"}) {
        SCOPED_TRACE(hardware);
        ScopedLogCapture log;
        VideoDecoderSet set(hardware, 0);
        std::vector<int> states;
        const std::vector<int> results = decodeAll(set, &states);
        EXPECT_EQ(results, std::vector<int>(frames.size(), DecodeOk));
        EXPECT_EQ(states, std::vector<int>(frames.size(), VideoDecoderSet::NoFallback));
        EXPECT_FALSE(log.sink().contains("slower than real time"));
    }
    VideoDecoderSet::setEnvironment({});
}
