/*
 * Checks the video and JPEG decoders against independent references: clips are made by ffmpeg, cut
 * into frames, decoded, and compared byte for byte with the pictures ffmpeg or djpeg gives. Most
 * tests go through VideoDecoderSet, which picks a decoder by frame type, checks sequence numbers
 * and finishes the picture; others call one decoder directly. Decoded pictures may refer to
 * buffers of a frame pool shared by the whole process, so tests of the pool compare its counters
 * with values read beforehand and end the decoders' scope before the final check.
 */
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/decoder_frame_pool.h"
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vms_common::graphics;
using vexor::test::ScopedLogCapture;
namespace m = vexor::test::media;

namespace {

// The whole file becomes the payload of one frame, which suits a JPEG, where one file is one
// picture.
std::unique_ptr<TVideoDataStream> frameFromFile(const std::string& path, int type)
{
    const std::string bytes = vexor::test::readFile(path);
    auto frame = std::make_unique<TVideoDataStream>();
    frame->setFrameType(type);
    frame->write(bytes.data(), static_cast<int>(bytes.size()));
    return frame;
}

// Pixel bytes of a binary PPM ("P6") or PGM ("P5") as written by djpeg.
std::string pnmPixels(const std::string& file, int* width, int* height)
{
    size_t at = 0;
    // Skips white space and returns the next word, leaving the position on the byte right after
    // it.
    auto token = [&]() {
        while (at < file.size() && std::isspace(static_cast<unsigned char>(file[at]))) {
            ++at;
        }
        const size_t begin = at;
        while (at < file.size() && !std::isspace(static_cast<unsigned char>(file[at]))) {
            ++at;
        }
        return file.substr(begin, at - begin);
    };
    // The first word is the P5 or P6 mark; the sizes that follow are what counts.
    token();
    *width = std::stoi(token());
    *height = std::stoi(token());
    // The largest sample value, read only to get past it.
    token();
    // Exactly one white space byte ends the header. Skipping more would eat pixels, since a pixel
    // byte can have the value of a space or a line break.
    return file.substr(at + 1);
}

std::string packedRows(const RyxBitmap& bitmap)
{
    std::string out;
    for (int row = 0; row < bitmap.height(); ++row) {
        // Only the used bytes of a row are taken, because the padding up to the stride has no
        // defined content and is not in the reference.
        out.append(reinterpret_cast<const char*>(bitmap.plane(0)) + row * bitmap.stride(0),
                   static_cast<size_t>(bitmap.rowBytes(0)));
    }
    return out;
}

std::string lumaRows(const RyxBitmap& bitmap)
{
    std::string out;
    for (int row = 0; row < bitmap.height(); ++row) {
        // One byte per pixel holds for the luma plane of a planar YUV bitmap, which is what this
        // helper expects.
        out.append(reinterpret_cast<const char*>(bitmap.plane(0)) + row * bitmap.stride(0),
                   static_cast<size_t>(bitmap.width()));
    }
    return out;
}

bool anyLineContains(const ScopedLogCapture& log, const std::string& text)
{
    // The capture comes in as const, while sink() is called on a non-const object.
    return const_cast<ScopedLogCapture&>(log).sink().contains(text);
}

int countLines(ScopedLogCapture& log, const std::string& text)
{
    int count = 0;
    for (const auto& line : log.sink().lines()) {
        // Adds 0 or 1 per line, so a line that holds the text twice still counts once.
        count += line.text.find(text) != std::string::npos;
    }
    return count;
}

}  // namespace

// One clip for the tests that run over every codec: how ffmpeg makes it, how its bytes are cut
// into frames, and the type its first frame must get.
struct CodecCase {
    const char* name;
    const char* file;
    std::vector<std::string> arguments;
    std::function<m::Frames(const std::string&)> split;
    int firstType;
    // An ffmpeg filter for the reference, needed where the decoder itself changes the picture
    // size. Cases that leave it out get an empty string.
    std::string referenceFilter;
};

class VideoDecoderSetCodecs_parser : public ::testing::TestWithParam<CodecCase> {};

// Streams made by ffmpeg, cut into frames as receivers deliver them, decode to exactly the pictures that
// ffmpeg's own decoding of the same file gives.
TEST_P(VideoDecoderSetCodecs_parser, PicturesAreByteIdenticalToFfmpeg)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const CodecCase& c = GetParam();
    const std::string file = m::ffmpegFile(ffmpeg, c.file, c.arguments);
    ASSERT_FALSE(file.empty()) << "ffmpeg could not make " << c.file;
    const std::string reference = m::ffmpegRawYuv(ffmpeg, file, c.referenceFilter);
    ASSERT_FALSE(reference.empty());

    const m::Frames frames = c.split(vexor::test::readFile(file));
    ASSERT_GE(frames.size(), 25u);
    EXPECT_EQ(frames.front()->frameType(), c.firstType);
    EXPECT_TRUE(frames.front()->isKeyFrame());

    // One bitmap taking every picture, and six taking turns: a picture refers to the decoder's frame, which
    // later frames must leave as it was.
    for (int kept : {1, 6}) {
        SCOPED_TRACE("pictures kept: " + std::to_string(kept));
        // A fresh set for each round, so the second cannot lean on reference pictures or a
        // sequence left by the first.
        VideoDecoderSet set("", 0);
        const m::DecodeRun run = m::decodeAll(set, frames, kept);
        // The first error is read only if there is one, as front() of an empty vector is
        // undefined.
        EXPECT_TRUE(run.errors.empty()) << "first error " << (run.errors.empty() ? 0 : run.errors.front());
        EXPECT_EQ(run.pictures, static_cast<int>(frames.size()));
        ASSERT_EQ(run.yuv.size(), reference.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing the pictures; a single one of
        // 1280 x 720 is 1,382,400 bytes.
        EXPECT_TRUE(run.yuv == reference) << "decoded pictures differ from ffmpeg's";
    }
}

// A decoded picture refers to the decoder's frame: it stays whole when the decoder set is deleted first
// (the address sanitizer checks every byte read here).
TEST(VideoDecoderSet_parser, APictureOutlivesItsDecoders)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file =
        m::ffmpegFile(ffmpeg, "outlive320.h264",
                      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "3", "-c:v", "libx264", "-g",
                       "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    const std::string reference = m::ffmpegRawYuv(ffmpeg, file);
    const m::Frames frames = m::splitH264(vexor::test::readFile(file));
    ASSERT_EQ(frames.size(), 3u);
    RyxBitmap first;
    RyxBitmap last;
    first.setFormat(YUV420P);
    last.setFormat(YUV420P);
    {
        // The set lives in an inner block, so it is gone before any picture byte is read below.
        auto set = std::make_unique<VideoDecoderSet>("", 0);
        // After the bitmap come the rotation, the scale divisor, a flag that doubles the rows,
        // another flag and the sequence number, which counts up from 0 here.
        ASSERT_EQ(set->decode(frames[0].get(), frames[0]->frameType(), first, 0, 1, false, false, 0, nullptr), 0);
        ASSERT_EQ(set->decode(frames[1].get(), frames[1]->frameType(), last, 0, 1, false, false, 1, nullptr), 0);
        // The same bitmap as for the frame before: it must let go of picture 1 and end up with
        // picture 2.
        ASSERT_EQ(set->decode(frames[2].get(), frames[2]->frameType(), last, 0, 1, false, false, 2, nullptr), 0);
        EXPECT_TRUE(first.holdsPlanes());
        EXPECT_TRUE(last.holdsPlanes());
    }
    // Three pictures of 320 x 240 x 3 / 2 = 115,200 bytes each. The first bitmap holds picture 0,
    // and the last holds picture 2, which starts at byte 230,400.
    const size_t bytes = reference.size() / 3;
    EXPECT_TRUE(m::tightYuv(first) == reference.substr(0, bytes));
    EXPECT_TRUE(m::tightYuv(last) == reference.substr(2 * bytes));
    // The pool's reset lets the last reference go.
    BitmapResetPolicy().reset(&first);
    EXPECT_FALSE(first.holdsPlanes());
}

// The "size=WxH" of the clip's test source.
void codecCaseSize(const CodecCase& c, int& width, int& height)
{
    // A clip without a "size=" leaves 0 x 0, which the caller's check on the width catches.
    width = 0;
    height = 0;
    for (const std::string& argument : c.arguments) {
        const size_t at = argument.find("size=");
        if (at != std::string::npos) {
            std::sscanf(argument.c_str() + at, "size=%dx%d", &width, &height);
        }
    }
}

// A stream prepared before its first frame (as a viewer is where it is made) decodes into the memory
// readied for it, however many frames come: with the picture in the chain and the one the output keeps
// still held at each new one (a viewer that keeps up), the process's frame pool makes no buffer beyond
// them, and the pictures stay ffmpeg's.
TEST_P(VideoDecoderSetCodecs_parser, APreparedStreamTakesNoNewPictureMemory)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const CodecCase& c = GetParam();
    const std::string file = m::ffmpegFile(ffmpeg, c.file, c.arguments);
    ASSERT_FALSE(file.empty());
    const std::string reference = m::ffmpegRawYuv(ffmpeg, file, c.referenceFilter);
    m::Frames frames = c.split(vexor::test::readFile(file));
    // The shortest clips run 2 seconds at 25 pictures a second.
    ASSERT_GE(frames.size(), 50u);
    int width = 0;
    int height = 0;
    codecCaseSize(c, width, height);
    ASSERT_GT(width, 0);
    DecoderFramePool& pool = DecoderFramePool::instance();
    // The pool is shared by the process, so buffers already out before this test must not count
    // against it.
    const int out = pool.outCount();
    {
        VideoDecoderSet set("", 0);
        // The number of pictures a decoder of this kind keeps hold of, which is also how many
        // buffers are readied.
        const int readied = FFmpegDecoder::heldPictures(frameKindOf(c.firstType));
        EXPECT_EQ(set.prepare(frameKindOf(c.firstType), width, height, readied), readied);
        // Read after prepare, so the buffers made while readying are left out and any later rise
        // means the stream needed one more.
        const uint64_t made = pool.madeCount();
        const m::DecodeRun run = m::decodeAll(set, frames, 2);
        EXPECT_EQ(pool.madeCount(), made) << "the stream took fresh picture memory";
        EXPECT_TRUE(run.errors.empty());
        EXPECT_EQ(run.pictures, static_cast<int>(frames.size()));
        // The reference is cut to the length decoded; missing pictures are caught by the count
        // above, not here.
        EXPECT_TRUE(run.yuv == reference.substr(0, run.yuv.size()));
    }
    // Every picture is back once the decoders and the last picture let go, and no claim is left.
    EXPECT_EQ(pool.outCount(), out);
    EXPECT_EQ(pool.claimCount(FFmpegDecoder::pictureBytes(frameKindOf(c.firstType), width, height)), 0);
}

// Software pictures are decoded into the process's frame pool: a picture held is a buffer out of it, and a
// decoder made after the first one (a viewer made again) decodes into the buffers the first one gave back.
TEST(VideoDecoderSet_parser, PicturesComeFromTheFramePoolAndTheNextDecoderReusesThem)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file =
        m::ffmpegFile(ffmpeg, "pool352.h264",
                      {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25", "-frames:v", "20", "-c:v", "libx264", "-g",
                       "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    const std::string reference = m::ffmpegRawYuv(ffmpeg, file);
    const m::Frames frames = m::splitH264(vexor::test::readFile(file));
    ASSERT_EQ(frames.size(), 20u);
    DecoderFramePool& pool = DecoderFramePool::instance();
    const int outBefore = pool.outCount();
    {
        VideoDecoderSet set("", 0);
        RyxBitmap picture;
        picture.setFormat(YUV420P);
        ASSERT_EQ(set.decode(frames[0].get(), frames[0]->frameType(), picture, 0, 1, false, false, 0, nullptr), 0);
        // The bitmap still refers to its picture, so at least one more buffer is out than before.
        EXPECT_GT(pool.outCount(), outBefore);
        // The clip can start over in the same set because its first frame is a key frame and needs
        // nothing from before.
        const m::DecodeRun run = m::decodeAll(set, frames, 3);
        EXPECT_TRUE(run.yuv == reference);
    }
    EXPECT_EQ(pool.outCount(), outBefore);
    // Taken once the first set and its pictures are gone, when their buffers are free again.
    const uint64_t made = pool.madeCount();
    VideoDecoderSet next("", 0);
    const m::DecodeRun again = m::decodeAll(next, frames, 3);
    EXPECT_TRUE(again.yuv == reference);
    // Same clip and same number of kept pictures, so the returned buffers must be enough.
    EXPECT_EQ(pool.madeCount(), made);
}

// Claims end with the pictures that use them: readied for 1280x720, a 352x288 stream gives them up at its
// first picture; a decoder that goes before its stream came gives them up as it goes.
TEST(VideoDecoderSet_parser, ClaimsOfAStreamOfAnotherSizeOrOfADecoderThatWentAreGivenUp)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file =
        m::ffmpegFile(ffmpeg, "pool352.h264",
                      {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25", "-frames:v", "20", "-c:v", "libx264", "-g",
                       "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    const m::Frames frames = m::splitH264(vexor::test::readFile(file));
    ASSERT_EQ(frames.size(), 20u);
    DecoderFramePool& pool = DecoderFramePool::instance();
    // Kind 5 is H.264, whose frames have types 7 and 8: decoder kinds and frame types are separate
    // numberings and must not be mixed up.
    const size_t readied = FFmpegDecoder::pictureBytes(5, 1280, 720);
    // Other decoders may have claims on the same size, so only the difference from here is
    // checked.
    const int claimsBefore = pool.claimCount(readied);
    {
        VideoDecoderSet set("", 0);
        EXPECT_EQ(set.prepare(5, 1280, 720, 4), 4);
        EXPECT_EQ(pool.claimCount(readied), claimsBefore + 4);
        RyxBitmap picture;
        picture.setFormat(YUV420P);
        ASSERT_EQ(set.decode(frames[0].get(), frames[0]->frameType(), picture, 0, 1, false, false, 0, nullptr), 0);
        // One picture of the real size is enough to drop all four claims; they do not fade one at
        // a time.
        EXPECT_EQ(pool.claimCount(readied), claimsBefore);
    }
    {
        VideoDecoderSet set("", 0);
        // Nothing is decoded in this block, so only the end of the set can give the three claims
        // back.
        EXPECT_EQ(set.prepare(5, 1280, 720, 3), 3);
        EXPECT_EQ(pool.claimCount(readied), claimsBefore + 3);
    }
    EXPECT_EQ(pool.claimCount(readied), claimsBefore);
}

TEST(FFmpegDecoder, PictureBytesOnlyForKindsAndSizesItCanTell)
{
    // 1920 x 1088 coded rows (whole macroblocks) and some padding: at least the picture, not much more.
    const size_t h264 = FFmpegDecoder::pictureBytes(5, 1920, 1080);
    // 1080 rows are 67.5 macroblocks of 16 and round up to 68, or 1088 rows. That makes 1920 x
    // 1088 x 3 / 2 = 3,133,440 bytes, and the upper bound allows 122,880 more.
    EXPECT_GE(h264, 1920u * 1088 * 3 / 2);
    EXPECT_LT(h264, 1920u * 1088 * 3 / 2 + 1920 * 64);
    // Kind 6 is HEVC. The size must be above the bare 1,382,400 bytes of the picture, since
    // padding comes on top.
    EXPECT_GT(FFmpegDecoder::pictureBytes(6, 1280, 720), 1280u * 720 * 3 / 2);
    EXPECT_EQ(FFmpegDecoder::pictureBytes(1, 1920, 1080), 0u);  // JPEG: TurboJPEG's own
    EXPECT_EQ(FFmpegDecoder::pictureBytes(7, 1920, 1080), 0u);  // MxPEG: coded size not known
    EXPECT_EQ(FFmpegDecoder::pictureBytes(5, 0, 1080), 0u);
    EXPECT_EQ(FFmpegDecoder::pictureBytes(5, 100000, 100000), 0u);  // beyond the picture size limit
    VideoDecoderSet set("", 0);
    // Where no picture size can be told, prepare readies nothing and says so with 0.
    EXPECT_EQ(set.prepare(1, 640, 480, 4), 0);
    EXPECT_EQ(set.prepare(0, 640, 480, 4), 0);
}

// No clip has B-frames, so each frame gives its picture at once and the pictures can be counted
// against the frames. The number after the splitter is the type of the first key frame: 7, 12, 3,
// 9 and 5. For H.263 the widening is 704 x 12 / 11 = 768, so its reference is scaled the same way
// while the other references stay as decoded.
INSTANTIATE_TEST_SUITE_P(
    Streams, VideoDecoderSetCodecs_parser,
    ::testing::Values(CodecCase{"H264",
                                "t720.h264",
                                {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t", "4", "-c:v", "libx264",
                                 "-preset", "veryfast", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"},
                                m::splitH264,
                                7},
                      CodecCase{"HEVC",
                                "t720.hevc",
                                {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t", "4", "-c:v", "libx265",
                                 "-preset", "ultrafast", "-x265-params", "bframes=0:keyint=25:log-level=error",
                                 "-pix_fmt", "yuv420p", "-f", "hevc"},
                                m::splitHevc,
                                12},
                      CodecCase{"MPEG4",
                                "t720.m4v",
                                {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t", "2", "-c:v", "mpeg4", "-g",
                                 "25", "-bf", "0", "-q:v", "4", "-f", "m4v"},
                                m::splitMpeg4,
                                3},
                      CodecCase{"MPEG2",
                                "t720.m2v",
                                {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t", "2", "-c:v", "mpeg2video",
                                 "-g", "25", "-bf", "0", "-q:v", "4", "-f", "mpeg2video"},
                                m::splitMpeg2,
                                9},
                      CodecCase{"H263",
                                "t4cif.h263",
                                {"-f", "lavfi", "-i", "testsrc=size=704x576:rate=25", "-t", "2", "-c:v", "h263", "-g",
                                 "25", "-q:v", "4", "-f", "h263"},
                                m::splitH263,
                                5,
                                // 4CIF pixels are 12:11: the decoder widens the pictures to 768, as nearest-neighbour
                                // scaling does.
                                "scale=768:576:flags=neighbor"}),
    [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

// Scaled sizes are rounded up as TurboJPEG rounds them (641 / 4 gives 161), so the factor asked is the one
// decoded; a bitmap of 160 would make TurboJPEG fall back to 1/8.
TEST(JpegDecoder_parser, EqualsDjpegAtFullAndReducedSizes)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    VEXOR_REQUIRE_PROGRAM(djpeg, "djpeg");
    const std::string large = m::ffmpegFile(
        ffmpeg, "t1080.jpg",
        {"-f", "lavfi", "-i", "testsrc=size=1920x1080", "-frames:v", "1", "-q:v", "3", "-pix_fmt", "yuvj420p"});
    const std::string odd = m::ffmpegFile(
        ffmpeg, "t641.jpg",
        {"-f", "lavfi", "-i", "testsrc=size=641x361", "-frames:v", "1", "-q:v", "3", "-pix_fmt", "yuvj420p"});
    ASSERT_FALSE(large.empty());
    ASSERT_FALSE(odd.empty());
    // Expected sizes are the quotient rounded up: 641 / 2 = 320.5 gives 321, 361 / 4 = 90.25 gives
    // 91, and 361 / 8 = 45.125 gives 46.
    struct Case {
        const std::string* file;
        int scale;
        int width;
        int height;
    } cases[] = {
        {&large, 1, 1920, 1080}, {&large, 4, 480, 270}, {&odd, 2, 321, 181}, {&odd, 4, 161, 91}, {&odd, 8, 81, 46}};
    vexor::test::TempDir dir;
    for (const Case& c : cases) {
        const std::string ppm = dir.file("ref.ppm");
        // The reference is scaled while decoding, as in the decoder under test. Scaling a
        // full-size picture afterwards would give other pixels.
        ASSERT_EQ(m::runProgram(djpeg, {"-scale", "1/" + std::to_string(c.scale), "-ppm", "-outfile", ppm, *c.file}),
                  0);
        int width = 0;
        int height = 0;
        const std::string reference = pnmPixels(vexor::test::readFile(ppm), &width, &height);

        VideoDecoderSet set("", 0);
        RyxBitmap bitmap;
        // PPM stores red first, so RGB24 rows compare without swapping channels.
        bitmap.setFormat(RGB24);
        auto frame = frameFromFile(*c.file, 0);
        // Type 0 is a JPEG picture, and -1 means the frame has no sequence number to check.
        ASSERT_EQ(set.decode(frame.get(), 0, bitmap, 0, c.scale, false, false, -1, nullptr), 0) << c.scale;
        EXPECT_EQ(bitmap.width(), c.width);
        EXPECT_EQ(bitmap.height(), c.height);
        // Both sizes must agree before the bytes are compared, or a difference in shape would look
        // like one in pixels.
        ASSERT_EQ(width, bitmap.width());
        ASSERT_EQ(height, bitmap.height());
        EXPECT_TRUE(packedRows(bitmap) == reference) << c.width << " x " << c.height;
    }
}

TEST(JpegDecoder_parser, YuvOfAnOddSizeGoesStraightIntoThePlanes)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    VEXOR_REQUIRE_PROGRAM(djpeg, "djpeg");
    const std::string jpeg = m::ffmpegFile(
        ffmpeg, "t641.jpg",
        {"-f", "lavfi", "-i", "testsrc=size=641x361", "-frames:v", "1", "-q:v", "3", "-pix_fmt", "yuvj420p"});
    ASSERT_FALSE(jpeg.empty());
    vexor::test::TempDir dir;
    // With -grayscale djpeg writes the JPEG's own luma samples, which is the plane wanted, with no
    // colour conversion between.
    ASSERT_EQ(m::runProgram(djpeg, {"-grayscale", "-outfile", dir.file("y.pgm"), jpeg}), 0);
    int width = 0;
    int height = 0;
    const std::string luma = pnmPixels(vexor::test::readFile(dir.file("y.pgm")), &width, &height);

    VideoDecoderSet set("", 0);
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    auto frame = frameFromFile(jpeg, 0);
    ASSERT_EQ(set.decode(frame.get(), 0, bitmap, 0, 1, false, false, -1, nullptr), 0);
    ASSERT_EQ(bitmap.width(), 641);
    // Half of 641 rounds up to 321 chroma bytes, and padding to a multiple of four gives the
    // stride of 324 checked below.
    ASSERT_EQ(bitmap.height(), 361);
    // 321 chroma bytes per row fit the (641 + 1) / 2 wide rows.
    EXPECT_EQ(bitmap.stride(1), 324);
    EXPECT_TRUE(lumaRows(bitmap) == luma);
}

TEST(JpegDecoder_parser, OtherSubsamplingsReachYuvThroughBgr)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    // 4:2:2 keeps chroma on every row where YUV420P has it on every second one, so these planes
    // cannot be filled directly.
    const std::string jpeg =
        m::ffmpegFile(ffmpeg, "t422.jpg",
                      {"-f", "lavfi", "-i", "color=c=white:size=320x240", "-frames:v", "1", "-pix_fmt", "yuvj422p"});
    ASSERT_FALSE(jpeg.empty());
    auto frame = frameFromFile(jpeg, 0);
    VideoDecoderSet set("", 0);
    const JpegImageInfo fromSet = set.imageInfo(frame.get());
    EXPECT_TRUE(fromSet.valid);
    EXPECT_EQ(fromSet.width, 320);
    EXPECT_EQ(fromSet.height, 240);
    JpegDecoder decoder;
    const JpegImageInfo info = decoder.imageInfo(reinterpret_cast<const uint8_t*>(frame->memory()), frame->size());
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.subsampling, 1);  // TJSAMP_422
    RyxBitmap bitmap;
    // The last argument asks for the output format; the bitmap was never given one and takes it
    // over.
    ASSERT_EQ(decoder.decodeScaled(*frame, bitmap, 1, nullptr, YUV420P), 0);
    EXPECT_EQ(bitmap.format(), YUV420P);
    EXPECT_EQ(bitmap.width(), 320);
    EXPECT_NEAR(bitmap.plane(0)[100 * bitmap.stride(0) + 100], 235, 2);  // white in video range
    // White has no colour, so chroma sits at its middle value of 128. The tolerance of 2 leaves
    // room for rounding in the two conversions.
    EXPECT_NEAR(bitmap.plane(1)[50 * bitmap.stride(1) + 50], 128, 2);
}

TEST(JpegDecoder_parser, ExtraneousBytesBeforeTheEndMarkerStillDecode)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string jpeg =
        m::ffmpegFile(ffmpeg, "t320.jpg", {"-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1"});
    ASSERT_FALSE(jpeg.empty());
    std::string bytes = vexor::test::readFile(jpeg);
    // The insertion below counts back two bytes from the end, so the file has to end exactly with
    // the end marker.
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9");
    bytes.insert(bytes.size() - 2, "\x12\x34\x56");
    TVideoDataStream frame;
    frame.write(bytes.data(), static_cast<int>(bytes.size()));
    VideoDecoderSet set("", 0);
    RyxBitmap bitmap;
    // libjpeg only warns about stray bytes before a marker; the decoder must not turn that into a
    // failure, as the picture is complete.
    EXPECT_EQ(set.decode(&frame, 0, bitmap, 0, 1, false, false, -1, nullptr), 0);
    EXPECT_EQ(bitmap.width(), 320);
}

TEST(JpegDecoder_parser, BadDataAndWrongTypes)
{
    JpegDecoder decoder;
    RyxBitmap bitmap;
    // A small known size, so that a failed call which touched the bitmap would show.
    ASSERT_TRUE(bitmap.resize(8, 8, false));
    TVideoDataStream garbage;
    garbage.write("not a jpeg at all", 17);
    // -11 stands for data that is no JPEG, while -14 below means that this decoder does not handle
    // the type or the request at all.
    EXPECT_EQ(decoder.decode(garbage, 0, bitmap), -11);
    EXPECT_EQ(bitmap.width(), 8);  // untouched
    EXPECT_EQ(decoder.decode(garbage, 7, bitmap), -14);
    // A JPEG decoder holds no pictures back, so there is nothing it could flush.
    EXPECT_EQ(decoder.flush(bitmap), -14);
    EXPECT_FALSE(JpegDecoder::readJpegInfo(nullptr, 0).valid);
    // A header claiming 65500 x 65500 pixels is refused, not allocated.
    const uint8_t soi[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0xFF, 0xDC, 0xFF, 0xDC, 0x03, 0x01,
                           0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xDA, 0x00, 0x0C, 0x03,
                           0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x00, 0xFF, 0xD9};
    // The size reaches decodeBuffer through this struct. In BGR24 it would take 65500 x 65500 x 3
    // = 12,870,750,000 bytes, so the refusal has to come before any resize.
    JpegImageInfo huge;
    huge.valid = true;
    huge.width = 65500;
    huge.height = 65500;
    EXPECT_EQ(decoder.decodeBuffer(soi, sizeof soi, bitmap, 1, &huge, BGR24), DecodePictureTooLarge);
    EXPECT_EQ(bitmap.width(), 8);  // untouched
    // The plane's capacity is checked too, because memory could have been taken even though the
    // width stayed the same.
    EXPECT_LE(bitmap.planeCapacity(0), 64 * 1024);
}

TEST(JpegEncoder, RoundTripsIntoAFramePayload)
{
    RyxBitmap gray;
    gray.setFormat(GRAY8);
    ASSERT_TRUE(gray.resize(64, 48, false));
    gray.clear();
    TVideoDataStream frame;
    frame.setTimestamp(45000.5);
    JpegEncoder encoder;
    // The encoder answers 1 for success and 0 for failure, the other way round from the decoders,
    // where 0 is success.
    ASSERT_EQ(encoder.encode(frame, gray, 75), 1);
    EXPECT_EQ(frame.timestamp(), 45000.5);  // header kept, JPEG in the payload
    const JpegImageInfo info =
        JpegDecoder::readJpegInfo(reinterpret_cast<const uint8_t*>(frame.memory()), frame.size());
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.width, 64);
    // A gray bitmap is written with a single component, not as colour with empty chroma.
    EXPECT_EQ(info.colorspace, 2);  // TJCS_GRAY

    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    // Odd sizes make the chroma planes round up, so the round trip must still give 641 and not 640
    // or 642.
    ASSERT_TRUE(yuv.resize(641, 361, false));
    yuv.clear();
    TRyxMemoryStream stream;
    ASSERT_EQ(encoder.encode(stream, yuv, 90), 1);
    RyxBitmap decoded;
    JpegDecoder decoder;
    ASSERT_EQ(decoder.decodeBuffer(reinterpret_cast<const uint8_t*>(stream.memory()), stream.size(), decoded, 1,
                                   nullptr, YUV420P),
              0);
    EXPECT_EQ(decoded.width(), 641);

    RyxBitmap empty;
    TRyxMemoryStream untouched;
    untouched.write("x", 1);
    // A bitmap without a size is refused, and the stream keeps the byte it had: nothing may be
    // cleared before the check.
    EXPECT_EQ(encoder.encode(untouched, empty, 75), 0);
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(JpegImageInfo, ScaleForPicksADivisorThatCoversTheTarget)
{
    // For 320 x 240, a quarter of 1920 x 1080 is 480 x 270 and still covers it, while an eighth,
    // 240 x 135, does not. For 640 x 480 into 200 x 150, a quarter would be only 160 x 120, and
    // the answer is 1, not 2. A target or picture size of 0 also gives 1.
    struct Case {
        int width, height, maxWidth, maxHeight, expected;
    } cases[] = {
        {1920, 1080, 320, 240, 4}, {3840, 2160, 320, 240, 8}, {1920, 1080, 1920, 1080, 1},
        {640, 480, 200, 150, 1},   {1920, 1080, 0, 240, 1},   {0, 0, 320, 240, 1},
    };
    for (const Case& c : cases) {
        JpegImageInfo info;
        info.valid = true;
        info.width = c.width;
        info.height = c.height;
        EXPECT_EQ(info.scaleFor(c.maxWidth, c.maxHeight), c.expected) << c.width << "x" << c.height;
    }
}

TEST(VideoDecoderSet, SequenceChecksRefuseBrokenChains)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file = m::ffmpegFile(ffmpeg, "t320.h264",
                                           {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-c:v",
                                            "libx264", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    ASSERT_FALSE(file.empty());
    const m::Frames frames = m::splitH264(vexor::test::readFile(file));
    ASSERT_GE(frames.size(), 11u);
    ASSERT_EQ(frames[0]->frameType(), 7);
    ASSERT_EQ(frames[1]->frameType(), 8);
    // With -g 10 every tenth frame is a key frame. The restart further down depends on frame 10
    // being one.
    ASSERT_EQ(frames[10]->frameType(), 7);
    VideoDecoderSet set("", 0);
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    // The first key frame comes with sequence 2: a key frame may start the chain at any number.
    ASSERT_EQ(set.decode(frames[0].get(), 7, bitmap, 0, 1, false, false, 2, nullptr), 0);
    // A delta frame has to carry the last sequence plus one, here 2 + 1 = 3.
    ASSERT_EQ(set.decode(frames[1].get(), 8, bitmap, 0, 1, false, false, 3, nullptr), 0);
    EXPECT_EQ(set.lastSequence(), 3);
    // Sequence 5 after 3: the frame in between is missing.
    EXPECT_EQ(set.decode(frames[2].get(), 8, bitmap, 0, 1, false, false, 5, nullptr), -10);
    // A refused frame does not move the sequence on. That is why 6 is refused next although it
    // follows the 5 just offered: the set still waits for 4.
    EXPECT_EQ(set.lastSequence(), 3);
    EXPECT_EQ(set.decode(frames[3].get(), 8, bitmap, 0, 1, false, false, 6, nullptr), -10);
    // A key frame starts a new chain whatever came before.
    EXPECT_EQ(set.decode(frames[10].get(), 7, bitmap, 0, 1, false, false, 9, nullptr), 0);
    EXPECT_EQ(set.lastSequence(), 9);
    // Goes through because 10 follows 9 and the reference picture is the key frame just decoded.
    EXPECT_EQ(set.decode(frames[11].get(), 8, bitmap, 0, 1, false, false, 10, nullptr), 0);
    // Without a sequence there is no check.
    EXPECT_EQ(set.decode(frames[12].get(), 8, bitmap, 0, 1, false, false, -1, nullptr), 0);
    set.reset(8);
    // -1 stands for no sequence yet, the same value a caller passes to skip the check.
    EXPECT_EQ(set.lastSequence(), -1);
}

TEST(VideoDecoderSet, TypesWithoutDecoderAndEmptyFrames)
{
    VideoDecoderSet set("", 0);
    RyxBitmap bitmap;
    TVideoDataStream frame;
    frame.write("abc", 3);
    // Types 1 and 2 have no decoder, so even a frame with data ends in -14.
    EXPECT_EQ(set.decode(&frame, 1, bitmap, 0, 1, false, false, -1, nullptr), -14);
    EXPECT_EQ(set.decode(&frame, 2, bitmap, 0, 1, false, false, -1, nullptr), -14);
    EXPECT_EQ(set.decoderFor(0), nullptr);
    // 17: a broken chain is reported first, a fitting sequence meets the unknown type.
    EXPECT_EQ(set.decode(&frame, 17, bitmap, 0, 1, false, false, 4, nullptr), -10);
    // The set has no sequence yet, which counts as -1. So 0 is the number that fits, whereas the 4
    // above left a gap.
    EXPECT_EQ(set.decode(&frame, 17, bitmap, 0, 1, false, false, 0, nullptr), -14);
    TVideoDataStream empty;
    // A frame without payload and a null frame give the same answer, -12, although a decoder for
    // type 7 exists.
    EXPECT_EQ(set.decode(&empty, 7, bitmap, 0, 1, false, false, -1, nullptr), -12);
    EXPECT_EQ(set.decode(nullptr, 7, bitmap, 0, 1, false, false, -1, nullptr), -12);
    EXPECT_EQ(set.flush(1, bitmap, 0, false, false), -14);
    // reset of a type without a decoder yet creates one.
    set.reset(12);
    // decoderFor takes a decoder kind: frame type 12 belongs to kind 6, HEVC.
    EXPECT_NE(set.decoderFor(6), nullptr);
}

TEST(VideoDecoderSet, RotationAndFieldsFinishThePicture)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string jpeg =
        m::ffmpegFile(ffmpeg, "t640.jpg", {"-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1"});
    const std::string field =
        m::ffmpegFile(ffmpeg, "t704x288.jpg", {"-f", "lavfi", "-i", "testsrc=size=704x288", "-frames:v", "1"});
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(field.empty());
    VideoDecoderSet set("", 0);
    RyxBitmap upright;
    auto frame = frameFromFile(jpeg, 0);
    ASSERT_EQ(set.decode(frame.get(), 0, upright, 0, 1, false, false, -1, nullptr), 0);
    RyxBitmap turned;
    ASSERT_EQ(set.decode(frame.get(), 0, turned, 90, 1, false, false, -1, nullptr), 0);
    // A quarter turn swaps the sides, so 640 x 480 becomes 480 x 640.
    EXPECT_EQ(turned.width(), 480);
    EXPECT_EQ(turned.height(), 640);
    // The turn is clockwise: the top left pixel ends up top right, and the bottom right one below
    // ends up bottom left. Turning the other way would fail both checks.
    EXPECT_EQ(turned.pixel(479, 0), upright.pixel(0, 0));
    EXPECT_EQ(turned.pixel(0, 639), upright.pixel(639, 479));

    RyxBitmap full;
    auto half = frameFromFile(field, 0);
    // The flag set to true marks a picture that holds one field, with half the rows: 288 rows
    // become 576.
    ASSERT_EQ(set.decode(half.get(), 0, full, 0, 1, true, false, -1, nullptr), 0);
    EXPECT_EQ(full.width(), 704);
    EXPECT_EQ(full.height(), 576);
    // Every source row must appear twice, so rows 0 and 1, 2 and 3 and so on are equal. A row is
    // 704 x 3 bytes, as the bitmap's default format has three bytes per pixel.
    for (int row = 0; row < 576; row += 2) {
        ASSERT_EQ(
            std::memcmp(full.plane(0) + row * full.stride(0), full.plane(0) + (row + 1) * full.stride(0), 704 * 3), 0)
            << "row " << row;
    }
}

TEST(FFmpegDecoder, CameraPicturesOf1084RowsLoseTheirTopFourRows)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file =
        m::ffmpegFile(ffmpeg, "t1084.h264",
                      {"-f", "lavfi", "-i", "testsrc=size=1920x1084:rate=25", "-frames:v", "3", "-c:v", "libx264",
                       "-preset", "ultrafast", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    ASSERT_FALSE(file.empty());
    const std::string reference = m::ffmpegRawYuv(ffmpeg, file);
    const m::Frames frames = m::splitH264(vexor::test::readFile(file));
    ASSERT_EQ(frames.size(), 3u);
    VideoDecoderSet set("", 0);
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    ASSERT_EQ(set.decode(frames[0].get(), 7, bitmap, 0, 1, false, false, -1, nullptr), 0);
    ASSERT_EQ(bitmap.width(), 1920);
    ASSERT_EQ(bitmap.height(), 1080);
    // The reference's first picture without luma rows 0-3 and chroma rows 0-1.
    const size_t luma = 1920 * 1084;
    // Chroma has half as many rows as luma: 1084 / 2 = 542.
    const size_t chroma = 960 * 542;
    // Each plane skips its own top rows: 4 x 1920 bytes of luma and 2 x 960 of each chroma plane.
    // The U part therefore starts at 2,081,280 + 1,920 = 2,083,200 and the V part another 520,320
    // bytes later.
    const std::string expected = reference.substr(4 * 1920, 1920 * 1080) + reference.substr(luma + 2 * 960, 960 * 540) +
                                 reference.substr(luma + chroma + 2 * 960, 960 * 540);
    EXPECT_TRUE(m::tightYuv(bitmap) == expected);
}

TEST(FFmpegDecoder, SampleAspectRatioWidensThePicture)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    // The width is multiplied by the pixel's aspect ratio: 720 x 16 / 15 = 768. A ratio of 1/1, or
    // no setsar filter at all, leaves 720, and the height stays 576 in each case.
    struct Case {
        const char* name;
        const char* sar;
        int width;
    } cases[] = {{"sar16.h264", "16/15", 768}, {"sar1.h264", "1/1", 720}, {"sar0.h264", nullptr, 720}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v", "1"};
        if (c.sar) {
            arguments.insert(arguments.end(), {"-vf", std::string("setsar=") + c.sar});
        }
        arguments.insert(arguments.end(),
                         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "h264"});
        const std::string file = m::ffmpegFile(ffmpeg, c.name, arguments);
        ASSERT_FALSE(file.empty());
        const m::Frames frames = m::splitH264(vexor::test::readFile(file));
        ASSERT_EQ(frames.size(), 1u);
        // Both output formats must give the same width: the widening may not depend on whether
        // colours are converted as well.
        for (int format : {static_cast<int>(YUV420P), static_cast<int>(BGR24)}) {
            VideoDecoderSet set("", 0);
            if (format == BGR24) {
                // A bitmap of a format outside the table has no scaler: -3, and no abort inside libswscale.
                RyxBitmap unknown;
                unknown.setFormat(9);
                EXPECT_EQ(set.decode(frames[0].get(), 7, unknown, 0, 1, false, false, -1, nullptr), -3);
                // The failed call has already used the decoder, so it is reset before the same key
                // frame is sent again.
                set.reset(7);
            }
            RyxBitmap bitmap;
            bitmap.setFormat(format);
            ASSERT_EQ(set.decode(frames[0].get(), 7, bitmap, 0, 1, false, false, -1, nullptr), 0) << c.name;
            EXPECT_EQ(bitmap.width(), c.width) << c.name << " format " << format;
            EXPECT_EQ(bitmap.height(), 576);
            EXPECT_EQ(bitmap.format(), format);
        }
    }
}

TEST(FFmpegDecoder, TwoFailedFramesThenAKeyFrameResetTheContextOnce)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file = m::ffmpegFile(ffmpeg, "t320.h264",
                                           {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-c:v",
                                            "libx264", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    const m::Frames frames = m::splitH264(vexor::test::readFile(file));
    ASSERT_GE(frames.size(), 11u);
    // Capturing starts before the decoder is made, so none of its lines are missed.
    ScopedLogCapture log;
    // The decoder is called directly, so no sequence check of a set can refuse the broken frames
    // first.
    TH264Decoder decoder("", 0);
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    ASSERT_EQ(decoder.decode(*frames[0], 7, bitmap), 0);
    // A delta frame holding nothing but an access unit delimiter: libavcodec finds no picture in it.
    TVideoDataStream broken;
    broken.setFrameType(8);
    // The payload begins with the number of parameter set entries, here 0, so the bytes after it
    // are passed on as they are.
    broken.writeInt32(0);
    broken.write("\x00\x00\x00\x01\x09\xF0", 6);
    EXPECT_EQ(decoder.decode(broken, 8, bitmap), -9);
    EXPECT_EQ(decoder.decode(broken, 8, bitmap), -9);
    EXPECT_EQ(decoder.errorCount(), 2);
    // The errors alone must not cause a reset. Delta frames could not be decoded on a fresh
    // context, so it waits for a key frame.
    EXPECT_EQ(countLines(log, "Reset AVCodecContext"), 0);
    EXPECT_EQ(decoder.decode(*frames[10], 7, bitmap), 0);
    EXPECT_EQ(countLines(log, "Reset AVCodecContext"), 1);
    // A good picture brings the count back to 0, so old errors do not trigger another reset at the
    // next key frame.
    EXPECT_EQ(decoder.errorCount(), 0);
    // The reset context must be able to carry on with the delta frame that builds on the key
    // frame.
    EXPECT_EQ(decoder.decode(*frames[11], 8, bitmap), 0);
}

TEST(FFmpegDecoder, FlushTakesOutHeldPicturesThenReportsDrained)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    // B-frames make the decoder hold pictures back for reordering.
    const std::string file = m::ffmpegFile(ffmpeg, "tb.hevc",
                                           {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "20",
                                            "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                            "bframes=3:log-level=error", "-pix_fmt", "yuv420p", "-f", "hevc"});
    ASSERT_FALSE(file.empty());
    const m::Frames frames = m::splitHevc(vexor::test::readFile(file));
    ASSERT_EQ(frames.size(), 20u);
    VideoDecoderSet set("", 0);
    RyxBitmap bitmap;
    bitmap.setFormat(YUV420P);
    int pictures = 0;
    int held = 0;
    for (const auto& frame : frames) {
        const int result = set.decode(frame.get(), frame->frameType(), bitmap, 0, 1, false, false, -1, nullptr);
        // 0 means a picture came out, and 2 means that the frame was taken but its picture is
        // still held back.
        pictures += result == 0;
        held += result == 2;
    }
    EXPECT_GT(held, 0);
    int flushed = 0;
    int result = 0;
    // Type 13 is an HEVC delta frame and serves only to choose the decoder. Each call gives one
    // held picture until 3 says there are no more.
    while ((result = set.flush(13, bitmap, 0, false, false)) == 0) {
        ++flushed;
    }
    EXPECT_EQ(result, 3);
    EXPECT_GT(flushed, 0);
    // No picture may be lost or given twice: those from decode and those from flush add up to the
    // 20 frames.
    EXPECT_EQ(pictures + flushed, 20);
}

// A YUV picture refers to the decoder's frame and takes no memory of the bitmap's own; converted pictures
// are written into the same planes with the same scaler frame after frame.
TEST(FFmpegDecoder, PlanesAndScalersKeepTheirAddressesAfterWarmUp)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string file = m::ffmpegFile(ffmpeg, "t320.h264",
                                           {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-c:v",
                                            "libx264", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    const m::Frames frames = m::splitH264(vexor::test::readFile(file));
    ASSERT_GE(frames.size(), 20u);
    for (int format : {static_cast<int>(YUV420P), static_cast<int>(RGB24)}) {
        TH264Decoder decoder("", 0);
        RyxBitmap bitmap;
        bitmap.setFormat(format);
        // Two pictures serve as warm-up, after which memory and scaler should have their final
        // addresses.
        ASSERT_EQ(decoder.decode(*frames[0], 7, bitmap), 0);
        ASSERT_EQ(decoder.decode(*frames[1], 8, bitmap), 0);
        const uint8_t* planes[3] = {bitmap.plane(0), bitmap.plane(1), bitmap.plane(2)};
        const SwsContext* scaler = decoder.scalerContext();
        // YUV420P is what the decoder already gives, so only RGB24 needs a scaler.
        EXPECT_EQ(scaler != nullptr, format == RGB24);
        for (size_t i = 2; i < frames.size(); ++i) {
            ASSERT_EQ(decoder.decode(*frames[i], frames[i]->frameType(), bitmap), 0);
            // Holds for both formats: YUV must never make a scaler, and RGB24 must not make a new
            // one for each frame.
            ASSERT_EQ(decoder.scalerContext(), scaler);
            if (format == YUV420P) {
                ASSERT_TRUE(bitmap.holdsPlanes());
                // The planes belong to the decoder's frames and their addresses change with them,
                // so what stays fixed is that the bitmap owns no memory.
                ASSERT_EQ(bitmap.planeCapacity(0), 0);
                continue;
            }
            ASSERT_EQ(bitmap.plane(0), planes[0]);
            ASSERT_EQ(bitmap.plane(1), planes[1]);
            ASSERT_EQ(bitmap.plane(2), planes[2]);
        }
    }
}

TEST(FFmpegDecoder, PayloadEndingAtTheCapacityGetsItsZeroTail)
{
    TRyxMemoryStream stream;
    // Growing in steps of 100 makes the capacity end exactly where the payload does, leaving no
    // spare bytes for the tail.
    stream.setMemoryDelta(100);
    const std::string bytes(100, '\x7F');
    stream.write(bytes.data(), 100);
    ASSERT_EQ(stream.capacity(), 100u);
    FFmpegDecoder decoder(4, "", 0);
    RyxBitmap bitmap;
    decoder.decode(stream, 6, bitmap);  // not H.263 data: the answer does not matter here
    // libavcodec may read beyond the end of its input and wants zeroed padding there, so the
    // decoder has to enlarge the stream to 100 + 64 bytes.
    ASSERT_GE(stream.capacity(), 164u);
    // The tail lies in the capacity only. Counted as payload, it would be taken for picture data
    // by the next reader.
    EXPECT_EQ(stream.size(), 100u);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(stream.memory()[100 + i], 0) << i;
    }
}

struct FallbackCase {
    const char* name;
    int kind;
    const char* hardware;
    const char* expectedLine;  // nullptr: none of the hardware lines
};

class FFmpegDecoderHardware : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FFmpegDecoderHardware, FallsBackWithItsLogLine)
{
    const FallbackCase& c = GetParam();
    vexor::test::TempDir drivers;
    // An empty driver folder makes the VA-API case fail in the same way on machines that do have a
    // driver.
    vexor::test::ScopedEnv noDrivers("LIBVA_DRIVERS_PATH", drivers.path().c_str());
    ScopedLogCapture log;
    FFmpegDecoder decoder(c.kind, c.hardware, 0);
    // Only "vaapi" may end up on hardware here. The other names must report software whatever the
    // machine offers.
    EXPECT_FALSE(decoder.usesHardware() && std::string(c.hardware) != "vaapi");
    // A failed hardware choice must still leave a working decoder.
    EXPECT_TRUE(decoder.isOpen());
    if (c.expectedLine) {
        EXPECT_TRUE(anyLineContains(log, c.expectedLine)) << c.name;
    } else {
        // Parts of the hardware messages: plain software decoding is no fallback and should log
        // none of them.
        for (const char* line : {"HW Decoder", "falling back", "device type"}) {
            EXPECT_FALSE(anyLineContains(log, line)) << c.name << ": " << line;
        }
    }
}

// The names take different ways to software: unknown to the program, known but not supported here,
// not offered for this codec, and failing when the device is created. The last case looks only for
// the name of the failing call, as the rest of the line can vary.
INSTANTIATE_TEST_SUITE_P(
    Names, FFmpegDecoderHardware,
    ::testing::Values(FallbackCase{"software", 5, "", nullptr},
                      FallbackCase{"madeUp", 5, "quantumva", "unknown HW Decoder: quantumva"},
                      FallbackCase{"windowsOnly", 5, "d3d11va", "unsupported HW Decoder: d3d11va"},
                      FallbackCase{
                          "mxpegOnVaapi", 7, "vaapi",
                          "Decoder mxpeg does not support device type vaapi, falling back to software decoder"},
                      FallbackCase{"vaapiWithoutDriver", 5, "vaapi", "av_hwdevice_ctx_create"}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// "vaapi" on a machine without a VA-API driver: the device cannot be created, and the pictures are the
// software decoder's, byte for byte.
TEST(FFmpegDecoderFallback, VaapiWithoutDriverDecodesLikeSoftware)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::vector<std::string> names = hardwareDecoderNames();
    // Without VA-API in libavutil the name would be turned down earlier, and the failing device
    // would never be tried.
    ASSERT_NE(std::find(names.begin(), names.end(), "vaapi"), names.end()) << "libavutil built without VA-API";
    const std::string file =
        m::ffmpegFile(ffmpeg, "t720.h264",
                      {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t", "4", "-c:v", "libx264", "-preset",
                       "veryfast", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    ASSERT_FALSE(file.empty());
    const m::Frames frames = m::splitH264(vexor::test::readFile(file));
    vexor::test::TempDir drivers;
    vexor::test::ScopedEnv noDrivers("LIBVA_DRIVERS_PATH", drivers.path().c_str());
    ScopedLogCapture log;
    VideoDecoderSet hardware("vaapi", 1);
    const m::DecodeRun viaHardware = m::decodeAll(hardware, frames);
    // Both lines are needed: the first shows that hardware was really asked for, the second that
    // it was given up.
    EXPECT_TRUE(log->contains("using HW Decoder: vaapi"));
    EXPECT_TRUE(log->contains("falling back to software decoder"));
    VideoDecoderSet software("", 0);
    const m::DecodeRun viaSoftware = m::decodeAll(software, frames);
    // Checked against the number of frames, so that two empty results cannot pass as equal.
    EXPECT_EQ(viaHardware.pictures, static_cast<int>(frames.size()));
    EXPECT_TRUE(viaHardware.yuv == viaSoftware.yuv);
    EXPECT_TRUE(viaHardware.errors.empty());
}
