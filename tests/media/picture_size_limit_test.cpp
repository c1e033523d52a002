// A 629-byte JPEG whose header claims 16384 x 16384 pixels (a 16 x 16 picture from cjpeg with its frame
// header changed) through every decoder entry and bitmap, and a real 9000 x 9000 JPEG (81 million pixels,
// made by ffmpeg) through the decoders: each size is refused from the header, before any picture memory is
// allocated, so the process's peak resident size (read from /proc) barely moves, and the caller's bitmap
// keeps nothing.
#include "common/base/scaling/picture_size_limit.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

#include <gtest/gtest.h>

#include <string>

using namespace vms_common::graphics;

namespace {

// What a case decodes with; made before the peak is measured, so their own set-up does not count.
struct SizeLimitDecoders {
    JpegDecoder jpeg;
    FFmpegDecoder mjpeg{1, "", 0};
    FFmpegDecoder mxpeg{7, "", 0};
    VideoDecoderSet set{"", 0};
};

// The pictures: a small one whose header claims 16384 x 16384, and a whole one beyond the limit.
enum class SizeLimitPicture { Claimed16384, Real9000 };

struct SizeLimitCase {
    const char* name;
    SizeLimitPicture picture;
    int format;  // of the caller's bitmap
    // Decodes the picture's bytes (also in frame, with the frame type the case needs) into bitmap.
    int (*run)(SizeLimitDecoders&, const std::string& bytes, TVideoDataStream& frame, RyxBitmap& bitmap);
};

// A BMP file header (54 bytes) claiming the size, and one byte of pixels.
std::string sizeLimitBmp(int32_t width, int32_t height)
{
    std::string file(55, '\0');
    auto put32 = [&file](std::size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, 55);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    return file;
}

const uint8_t* sizeLimitData(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

class PictureSizeLimit_parser : public ::testing::TestWithParam<SizeLimitCase> {};

}  // namespace

TEST_P(PictureSizeLimit_parser, AHugeHeaderAllocatesNoPicture)
{
    const SizeLimitCase& c = GetParam();
    std::string jpeg;
    if (c.picture == SizeLimitPicture::Claimed16384) {
        jpeg = vexor::test::readFile(vexor::test::dataDir() + "/media/jpeg_claiming_16384x16384.jpg");
        ASSERT_EQ(jpeg.size(), 629u);
    } else {
        VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
        const std::string file = vexor::test::media::ffmpegFile(
            ffmpeg, "gray_9000x9000.jpg",
            {"-f", "lavfi", "-i", "color=gray:size=9000x9000", "-frames:v", "1", "-pix_fmt", "yuvj420p"});
        ASSERT_FALSE(file.empty());
        jpeg = vexor::test::readFile(file);
        ASSERT_EQ(JpegDecoder::readJpegInfo(sizeLimitData(jpeg), jpeg.size()).width, 9000);
    }
    SizeLimitDecoders decoders;
    TVideoDataStream frame;
    frame.write(jpeg.data(), static_cast<int>(jpeg.size()));
    RyxBitmap bitmap;
    bitmap.setFormat(c.format);

    const vexor::test::PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    const int result = c.run(decoders, jpeg, frame, bitmap);
    EXPECT_LT(result, 0);
    // The claimed picture would be 768 MiB in BGR24 (384 MiB in YUV420P), the real one 232 MiB (116 MiB).
    EXPECT_LT(growth.kib(), 32 * 1024) << "KiB above the resident size before the decode";
    EXPECT_EQ(bitmap.width(), 0);
    EXPECT_EQ(bitmap.height(), 0);
    EXPECT_EQ(bitmap.planeCapacity(0), 0);
}

namespace {

// The decoder entries.
int sizeLimitJpegDecode(SizeLimitDecoders& d, const std::string&, TVideoDataStream& frame, RyxBitmap& bitmap)
{
    return d.jpeg.decode(frame, 0, bitmap);
}

int sizeLimitJpegScaledYuv(SizeLimitDecoders& d, const std::string&, TVideoDataStream& frame, RyxBitmap& bitmap)
{
    return d.jpeg.decodeScaled(frame, bitmap, 1, nullptr, YUV420P);
}

// An eighth of the claimed size would still be 2048 x 2048, and the decoder's work follows the whole.
int sizeLimitJpegBufferEighth(SizeLimitDecoders& d, const std::string& bytes, TVideoDataStream&, RyxBitmap& bitmap)
{
    return d.jpeg.decodeBuffer(sizeLimitData(bytes), bytes.size(), bitmap, 8, nullptr, BGR24);
}

// With the header read beforehand, as callers that choose the scale do.
int sizeLimitJpegBufferWithInfo(SizeLimitDecoders& d, const std::string& bytes, TVideoDataStream&, RyxBitmap& bitmap)
{
    const JpegImageInfo info = JpegDecoder::readJpegInfo(sizeLimitData(bytes), bytes.size());
    EXPECT_TRUE(info.valid);
    return d.jpeg.decodeBuffer(sizeLimitData(bytes), bytes.size(), bitmap, 1, &info, GRAY8);
}

int sizeLimitMjpeg(SizeLimitDecoders& d, const std::string&, TVideoDataStream& frame, RyxBitmap& bitmap)
{
    return d.mjpeg.decode(frame, 0, bitmap);
}

int sizeLimitMxpeg(SizeLimitDecoders& d, const std::string&, TVideoDataStream& frame, RyxBitmap& bitmap)
{
    return d.mxpeg.decode(frame, 15, bitmap);
}

int sizeLimitSetJpeg(SizeLimitDecoders& d, const std::string&, TVideoDataStream& frame, RyxBitmap& bitmap)
{
    frame.setFrameType(0);
    return d.set.decode(&frame, 0, bitmap, 0, 1, false, false, -1, nullptr);
}

int sizeLimitSetJpegRotated(SizeLimitDecoders& d, const std::string&, TVideoDataStream& frame, RyxBitmap& bitmap)
{
    frame.setFrameType(0);
    return d.set.decode(&frame, 0, bitmap, 90, 1, false, false, -1, nullptr);
}

int sizeLimitSetMxpeg(SizeLimitDecoders& d, const std::string&, TVideoDataStream& frame, RyxBitmap& bitmap)
{
    frame.setFrameType(15);
    return d.set.decode(&frame, 15, bitmap, 0, 1, false, false, -1, nullptr);
}

int sizeLimitBitmapResize(SizeLimitDecoders&, const std::string&, TVideoDataStream&, RyxBitmap& bitmap)
{
    return bitmap.resize(16384, 16384, false) ? 0 : -1;
}

int sizeLimitBmpHeader(SizeLimitDecoders&, const std::string&, TVideoDataStream&, RyxBitmap& bitmap)
{
    const std::string bmp = sizeLimitBmp(16384, 16384);
    return bitmap.loadBmpData(sizeLimitData(bmp), bmp.size()) ? 0 : -1;
}

constexpr SizeLimitPicture kSizeLimitClaimed = SizeLimitPicture::Claimed16384;
constexpr SizeLimitPicture kSizeLimitReal = SizeLimitPicture::Real9000;

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Entries, PictureSizeLimit_parser,
    ::testing::Values(SizeLimitCase{"jpeg_decode", kSizeLimitClaimed, BGR24, sizeLimitJpegDecode},
                      SizeLimitCase{"jpeg_scaled_yuv", kSizeLimitClaimed, YUV420P, sizeLimitJpegScaledYuv},
                      SizeLimitCase{"jpeg_buffer_eighth", kSizeLimitClaimed, BGR24, sizeLimitJpegBufferEighth},
                      SizeLimitCase{"jpeg_buffer_with_read_header", kSizeLimitClaimed, GRAY8,
                                    sizeLimitJpegBufferWithInfo},
                      SizeLimitCase{"libavcodec_mjpeg", kSizeLimitClaimed, YUV420P, sizeLimitMjpeg},
                      SizeLimitCase{"libavcodec_mxpeg", kSizeLimitClaimed, BGR24, sizeLimitMxpeg},
                      SizeLimitCase{"decoder_set_jpeg", kSizeLimitClaimed, YUV420P, sizeLimitSetJpeg},
                      SizeLimitCase{"decoder_set_jpeg_rotated", kSizeLimitClaimed, BGR24, sizeLimitSetJpegRotated},
                      SizeLimitCase{"decoder_set_mxpeg", kSizeLimitClaimed, BGR24, sizeLimitSetMxpeg},
                      SizeLimitCase{"bitmap_resize", kSizeLimitClaimed, BGR24, sizeLimitBitmapResize},
                      SizeLimitCase{"bitmap_bmp_header", kSizeLimitClaimed, BGR24, sizeLimitBmpHeader},
                      SizeLimitCase{"real_jpeg_decode", kSizeLimitReal, BGR24, sizeLimitJpegDecode},
                      SizeLimitCase{"real_jpeg_scaled_yuv", kSizeLimitReal, YUV420P, sizeLimitJpegScaledYuv},
                      SizeLimitCase{"real_libavcodec_mjpeg", kSizeLimitReal, YUV420P, sizeLimitMjpeg},
                      SizeLimitCase{"real_libavcodec_mxpeg", kSizeLimitReal, BGR24, sizeLimitMxpeg},
                      SizeLimitCase{"real_decoder_set_jpeg", kSizeLimitReal, YUV420P, sizeLimitSetJpeg},
                      SizeLimitCase{"real_decoder_set_mxpeg", kSizeLimitReal, BGR24, sizeLimitSetMxpeg}),
    [](const ::testing::TestParamInfo<SizeLimitCase>& info) { return std::string(info.param.name); });

// The limit itself: 16384 per side and 8192 x 8192 in all, as every decoder and bitmap keeps it.
TEST(PictureSizeLimit, SidesAndAreaAtTheirEdges)
{
    const struct {
        int64_t width;
        int64_t height;
        bool allowed;
    } cases[] = {{1, 1, true},        {8192, 8192, true}, {16384, 4096, true},  {4096, 16384, true},
                 {8193, 8192, false}, {16385, 1, false},  {1, 16385, false},    {16384, 16384, false},
                 {0, 100, false},     {100, -1, false},   {65500, 65500, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(kova::pictureSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
    }
    // A bitmap of the largest area is made; one row more is refused and changes nothing.
    RyxBitmap largest;
    largest.setFormat(GRAY8);
    EXPECT_TRUE(largest.resize(8192, 8192, false));
    EXPECT_FALSE(largest.resize(8192, 8193, false));
    EXPECT_EQ(largest.height(), 8192);
}
