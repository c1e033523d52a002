// Clips made by ffmpeg at test time travel as picture messages, are loaded into process items and decoded
// through the item: the pictures equal ffmpeg's own decoding (H.264 and HEVC byte for byte, MJPEG within
// the rounding of two JPEG decoders).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/picture_message_support.h"

namespace {

namespace m = vexor::test::media;
using vexor::test::pictures::parsedMessage;
using vexor::test::pictures::timeField;
using vexor::test::pictures::WireField;
using vms_common::graphics::TVideoDataStream;
using vms_common::graphics::VideoDecoderSet;
using vms_common::graphics::YUV420P;
using vms_common::kova_core_client::loadProcessItem;
using vms_common::kova_core_client::TProcessFactoryViewer;
using vms_common::kova_core_client::TProcessItemViewer;

// JPEG images of an MJPEG stream, each a frame of type 0.
m::Frames splitJpegImages(const std::string& stream)
{
    m::Frames frames;
    size_t start = stream.find("\xff\xd8\xff");
    while (start != std::string::npos) {
        size_t next = stream.find("\xff\xd8\xff", start + 3);
        const size_t end = next == std::string::npos ? stream.size() : next;
        auto frame = std::make_unique<TVideoDataStream>();
        frame->setFrameType(0);
        frame->write(stream.data() + start, static_cast<int>(end - start));
        frames.push_back(std::move(frame));
        start = next;
    }
    return frames;
}

struct ItemDecodeRun {
    std::string yuv;
    int pictures = 0;
    std::vector<int> errors;
    int secondDecodeMismatches = 0;
};

// Every frame as a picture message (the whole frame in field 0x40010046), loaded into an item of the
// factory and decoded through it; the last item flushes what the decoder still holds.
ItemDecodeRun decodeThroughItems(TProcessFactoryViewer& factory, const m::Frames& frames)
{
    ItemDecodeRun run;
    for (size_t i = 0; i < frames.size(); ++i) {
        const TVideoDataStream& frame = *frames[i];
        const std::vector<WireField> fields = {
            timeField(0x40010002, 45000.0 + static_cast<double>(i) / 86400.0 / 25.0),
            {0x40010046, std::string(frame.rawData(), frame.rawSize())},
        };
        TProcessItemViewer* item = factory.NewSequencedProcessItem();
        if (!item) {
            run.errors.push_back(-1000);
            break;
        }
        item->setDisplayType(1);
        loadProcessItem(parsedMessage(fields), *item);
        item->bitmap()->setFormat(YUV420P);
        item->setFlushFlag(i + 1 == frames.size());
        const int result = item->decode(1, nullptr);
        if (result == 0) {
            const std::string picture = m::tightYuv(*item->bitmap());
            run.yuv += picture;
            ++run.pictures;
            // A second decode returns the stored result and leaves the picture alone.
            if (item->decode(1, nullptr) != result || m::tightYuv(*item->bitmap()) != picture) {
                ++run.secondDecodeMismatches;
            }
        } else if (result < 0) {
            run.errors.push_back(result);
        }
        item->release();
    }
    return run;
}

struct ItemCodecCase {
    const char* name;
    const char* file;
    std::vector<std::string> arguments;
    std::function<m::Frames(const std::string&)> split;
};

// Test listings name the codec instead of dumping the case's bytes.
void PrintTo(const ItemCodecCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ProcessItemDecode_parser : public ::testing::TestWithParam<ItemCodecCase> {};

TEST_P(ProcessItemDecode_parser, PicturesEqualFfmpegsOwnDecoding)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const ItemCodecCase& c = GetParam();
    const std::string file = m::ffmpegFile(ffmpeg, c.file, c.arguments);
    ASSERT_FALSE(file.empty()) << "ffmpeg could not make " << c.file;
    const std::string reference = m::ffmpegRawYuv(ffmpeg, file);
    ASSERT_FALSE(reference.empty());
    const m::Frames frames = c.split(vexor::test::readFile(file));
    ASSERT_GE(frames.size(), 20u);

    VideoDecoderSet decoders("", 0);
    TProcessFactoryViewer factory;
    factory.setDecoders(&decoders);
    const ItemDecodeRun run = decodeThroughItems(factory, frames);
    factory.stopAndWait(nullptr);
    EXPECT_TRUE(run.errors.empty()) << "first error " << (run.errors.empty() ? 0 : run.errors.front());
    EXPECT_EQ(run.pictures, static_cast<int>(frames.size()));
    EXPECT_EQ(run.secondDecodeMismatches, 0);
    ASSERT_EQ(run.yuv.size(), reference.size());
    EXPECT_TRUE(run.yuv == reference) << "decoded pictures differ from ffmpeg's";
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ProcessItemDecode_parser,
    ::testing::Values(ItemCodecCase{"H264",
                                    "item320.h264",
                                    {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "1.2", "-c:v",
                                     "libx264", "-preset", "veryfast", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p",
                                     "-f", "h264"},
                                    m::splitH264},
                      ItemCodecCase{"HEVC",
                                    "item320.hevc",
                                    {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "1.2", "-c:v",
                                     "libx265", "-preset", "ultrafast", "-x265-params",
                                     "bframes=0:keyint=10:log-level=error", "-pix_fmt", "yuv420p", "-f", "hevc"},
                                    m::splitHevc}),
    [](const ::testing::TestParamInfo<ItemCodecCase>& info) { return std::string(info.param.name); });

TEST(ProcessItemDecode_parser, MjpegPicturesMatchFfmpegWithinRounding)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file = m::ffmpegFile(ffmpeg, "item320.mjpeg",
                                           {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "1", "-c:v",
                                            "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p", "-f", "mjpeg"});
    ASSERT_FALSE(file.empty());
    // JPEG pictures are full range: compared in ffmpeg's full-range YUV, not converted.
    const std::string referencePath =
        m::ffmpegFile(ffmpeg, "item320.mjpeg.yuvj", {"-i", file, "-f", "rawvideo", "-pix_fmt", "yuvj420p"});
    ASSERT_FALSE(referencePath.empty());
    const std::string reference = vexor::test::readFile(referencePath);
    const m::Frames frames = splitJpegImages(vexor::test::readFile(file));
    ASSERT_EQ(frames.size(), 25u);

    VideoDecoderSet decoders("", 0);
    TProcessFactoryViewer factory;
    factory.setDecoders(&decoders);
    const ItemDecodeRun run = decodeThroughItems(factory, frames);
    factory.stopAndWait(nullptr);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.secondDecodeMismatches, 0);
    ASSERT_EQ(run.yuv.size(), reference.size());
    int largest = 0;
    int64_t total = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const int difference = std::abs(static_cast<int>(static_cast<uint8_t>(run.yuv[i])) -
                                        static_cast<int>(static_cast<uint8_t>(reference[i])));
        largest = std::max(largest, difference);
        total += difference;
    }
    // Two JPEG decoders differ in their inverse transforms by a grey level now and then (measured: at most
    // 1, on one sample in two hundred).
    EXPECT_LE(largest, 2);
    EXPECT_LT(static_cast<double>(total) / static_cast<double>(reference.size()), 0.05);
}

}  // namespace
