/*
 * Scales bitmaps in the ways a display needs and checks the resulting rectangles, pixels and
 * libswscale contexts. Fitting keeps the whole source and leaves bars, filling crops the source to
 * cover the destination, and scaleWithCrop works on raw planes. The bitmap calls keep their
 * context in the destination, so repeated calls can reuse it, while scaleWithCrop takes the old
 * context and returns the one to hold next, which the caller must free. The last test compares
 * whole pictures with those the ffmpeg program makes, byte for byte.
 */
#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

using namespace vms_common::graphics;

namespace {

// Writes the visible bytes of each row and leaves the stride padding alone. In a packed RGB bitmap
// one value fills every channel, so the picture is gray.
void scaleFillPlane(RyxBitmap& bitmap, int plane, uint8_t value)
{
    for (int row = 0; row < bitmap.planeRows(plane); ++row) {
        std::memset(bitmap.plane(plane) + row * bitmap.stride(plane), value, bitmap.rowBytes(plane));
    }
}

// Red carries x / 8, so the column a destination pixel came from can be read back.
void paintColumns(RyxBitmap& bitmap)
{
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // At a width of 1920 the last column gives 1919 / 8 = 239. From 2048 columns on the
            // value would wrap around in the byte.
            bitmap.setPixel(x, y, static_cast<uint8_t>(x / 8), 100, 200);
        }
    }
}

// Samples the middle column, as 0xRRGGBB, which is enough where a row has one colour throughout.
int rowValue(const RyxBitmap& bitmap, int y)
{
    return static_cast<int>(bitmap.pixel(bitmap.width() / 2, y));
}

}  // namespace

TEST(BitmapScale, FitLetterboxesAWideSource)
{
    RyxBitmap source;
    ASSERT_TRUE(source.resize(1920, 1080, false));
    scaleFillPlane(source, 0, 0xC0);
    RyxBitmap destination;
    ASSERT_TRUE(destination.resize(800, 600, false));
    // A gray that is neither black nor the source's colour, so untouched bars would show.
    scaleFillPlane(destination, 0, 0x33);
    // The width is the limit: 1080 * 800 / 1920 = 450 rows, and (600 - 450) / 2 = 75 above them.
    // Right and bottom are exclusive, so the picture ends at row 524.
    const ScaleRect rect = scaleBitmapFit(source, destination, Bilinear, true);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 75);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 525);
    EXPECT_EQ(destination.width(), 800);
    EXPECT_EQ(destination.height(), 600);
    // Exactly the two bars are black; the picture fills the rest.
    EXPECT_EQ(rowValue(destination, 0), 0);
    EXPECT_EQ(rowValue(destination, 74), 0);
    EXPECT_EQ(rowValue(destination, 75), 0xC0C0C0);
    EXPECT_EQ(rowValue(destination, 524), 0xC0C0C0);
    EXPECT_EQ(rowValue(destination, 525), 0);
    EXPECT_EQ(rowValue(destination, 599), 0);
    // The context stays with the destination for the next call.
    EXPECT_NE(destination.scaleContext(), nullptr);
}

TEST(BitmapScale, FitOfATallSourcePillarboxes)
{
    RyxBitmap source;
    ASSERT_TRUE(source.resize(300, 600, false));
    RyxBitmap destination;
    ASSERT_TRUE(destination.resize(800, 600, false));
    // The height already fits, so the picture keeps its width of 300 and starts at (800 - 300) / 2
    // = 250.
    const ScaleRect rect = scaleBitmapFit(source, destination, Nearest, false);
    EXPECT_EQ(rect.left, 250);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 550);
    EXPECT_EQ(rect.bottom, 600);
}

TEST(BitmapScale, FitIntoYuvKeepsTheOldBars)
{
    RyxBitmap source;
    source.setFormat(YUV420P);
    ASSERT_TRUE(source.resize(1920, 1080, false));
    scaleFillPlane(source, 0, 50);
    // Chroma 128 is neutral, so the source is plain gray.
    scaleFillPlane(source, 1, 128);
    scaleFillPlane(source, 2, 128);
    RyxBitmap destination;
    destination.setFormat(YUV420P);
    ASSERT_TRUE(destination.resize(800, 600, false));
    scaleFillPlane(destination, 0, 200);
    // Clearing of the bars is asked for, but a YUV destination keeps what was there. Rows 10 and
    // 590 lie in the bars, outside rows 75 to 524, and still hold 200, while the centre has the
    // source's 50.
    scaleBitmapFit(source, destination, Bilinear, true);
    EXPECT_EQ(destination.plane(0)[10 * destination.stride(0)], 200);
    EXPECT_EQ(destination.plane(0)[300 * destination.stride(0) + 400], 50);
    EXPECT_EQ(destination.plane(0)[590 * destination.stride(0)], 200);
}

TEST(BitmapScale, FitTakesTheSourceFormatButNeverItsSize)
{
    RyxBitmap source;
    source.setFormat(RGB24);
    ASSERT_TRUE(source.resize(64, 48, false));
    RyxBitmap destination;
    destination.setFormat(YUV420P);
    ASSERT_TRUE(destination.resize(32, 24, false));
    // The source's format replaces the destination's, but the size given by the caller stays.
    scaleBitmapFit(source, destination, Nearest, false);
    EXPECT_EQ(destination.format(), RGB24);
    EXPECT_EQ(destination.width(), 32);
    EXPECT_EQ(destination.height(), 24);
}

TEST(BitmapScale, FillCropsTheCentreOntoTheWholeDestination)
{
    RyxBitmap source;
    ASSERT_TRUE(source.resize(1920, 1080, false));
    paintColumns(source);
    RyxBitmap destination;
    ASSERT_TRUE(destination.resize(800, 600, false));
    // The returned right and bottom are the last column and row, 799 and 599, whereas fitting
    // returns the edges just past the picture.
    const ScaleRect rect = scaleBitmapFill(source, destination, Nearest);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 799);
    EXPECT_EQ(rect.bottom, 599);
    // A 1440 x 1080 centre from x = 240: the first column comes from about 240, the last from about 1679.
    // Red carries the column / 8.
    const int firstRed = 240 / 8;
    const int lastRed = 1679 / 8;
    // The expected reds are 30 and 209. Squeezing the full width in without a crop would give
    // about 0 and 239.
    EXPECT_NEAR(static_cast<int>(destination.pixel(0, 300) >> 16), firstRed, 1);
    EXPECT_NEAR(static_cast<int>(destination.pixel(799, 300) >> 16), lastRed, 1);
}

TEST(BitmapScale, GrayAndUnknownSourcesDrawNothing)
{
    // The cast gives both list elements the type int, without which the loop's list type cannot be
    // deduced.
    for (int format : {static_cast<int>(GRAY8), 9}) {
        RyxBitmap source;
        source.setFormat(format);
        ASSERT_TRUE(source.resize(16, 16, false));
        RyxBitmap destination;
        ASSERT_TRUE(destination.resize(8, 8, false));
        // A known fill shows whether anything was drawn, as the pixel check below expects it
        // unchanged.
        scaleFillPlane(destination, 0, 7);
        // A refused source gives a rectangle with right 0. The destination must also keep its own
        // format, since it is not reshaped for a picture that cannot be drawn.
        const ScaleRect rect = scaleBitmap(source, destination, Bilinear, true, false);
        EXPECT_EQ(rect.right, 0) << format;
        EXPECT_EQ(destination.format(), BGR24);
        EXPECT_EQ(destination.pixel(0, 0), 0x070707u);
    }
}

TEST(BitmapScale, SourceOfHeightZeroScalesNothingAndDropsTheCachedContext)
{
    RyxBitmap source;
    ASSERT_TRUE(source.resize(64, 48, false));
    RyxBitmap destination;
    ASSERT_TRUE(destination.resize(32, 32, false));
    // A normal fit comes first so that there is a context to drop.
    scaleBitmapFit(source, destination, Bilinear, false);
    ASSERT_NE(destination.scaleContext(), nullptr);
    RyxBitmap empty;
    ASSERT_TRUE(empty.resize(64, 0, false));
    scaleBitmapFit(empty, destination, Bilinear, false);
    EXPECT_EQ(destination.scaleContext(), nullptr);
}

// A context is the same object, not just one at the same address, when an option set on it survives.
// (libswscale settles some flags itself; a cache asking for others would make a new context every frame.)
TEST(BitmapScale, ContextIsReusedWhileTheParametersStay)
{
    for (int format : {static_cast<int>(BGR24), static_cast<int>(RGB24), static_cast<int>(YUV420P)}) {
        // The odd width makes packed formats use full chroma interpolation, a flag that takes part
        // in the comparison of old and new parameters.
        for (int width : {320, 321}) {
            RyxBitmap source;
            source.setFormat(format);
            ASSERT_TRUE(source.resize(640, 360, false));
            RyxBitmap destination;
            ASSERT_TRUE(destination.resize(width, 180, false));
            scaleBitmapFit(source, destination, Bilinear, false);
            SwsContext* first = destination.scaleContext();
            ASSERT_NE(first, nullptr);
            // Marks this context with an option the scaling calls do not ask for. A context made
            // anew would have the default, none, even if the allocator gave it the old address.
            ASSERT_GE(av_opt_set(first, "alphablend", "checkerboard", 0), 0);
            for (int i = 0; i < 3; ++i) {
                scaleBitmapFit(source, destination, Bilinear, false);
            }
            int64_t marker = 0;
            av_opt_get_int(destination.scaleContext(), "alphablend", 0, &marker);
            // 2 is the number libswscale gives to checkerboard, so reading it back shows that the
            // marked context lasted through three more fits.
            EXPECT_EQ(marker, 2) << "format " << format << " width " << width;
        }
    }
}

TEST(BitmapScale, ScaleFlagsOfEachMethod)
{
    EXPECT_EQ(scaleFlags(Nearest), SWS_POINT);
    EXPECT_EQ(scaleFlags(Bilinear), SWS_BILINEAR);
    EXPECT_EQ(scaleFlags(Area), SWS_AREA);
    EXPECT_EQ(scaleFlags(Bicubic), SWS_BICUBIC);
    // An unknown method falls back to point sampling, whereas an unknown format below gives -1,
    // which is AV_PIX_FMT_NONE.
    EXPECT_EQ(scaleFlags(7), SWS_POINT);
    EXPECT_EQ(avPixelFormat(9), -1);
}

TEST(BitmapScale, ScaleWithCropWritesBgr24FromBothForms)
{
    RyxBitmap source;
    source.setFormat(RGB24);
    ASSERT_TRUE(source.resize(64, 32, false));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The halves differ in red alone, so red tells which side of the picture was read.
            source.setPixel(x, y, x < 32 ? 250 : 10, 20, 30);
        }
    }
    RyxBitmap destination;
    ASSERT_TRUE(destination.resize(16, 16, false));
    // Takes the right half, 32x32 from x = 32, down to 16x16. Null means that no context is held
    // yet.
    SwsContext* context = scaleWithCrop(nullptr, source.plane(0), source.stride(0), RGB24, 64, 32, 32, 0, 32, 32,
                                        destination.plane(0), 16, 16, destination.stride(0), Nearest);
    ASSERT_NE(context, nullptr);
    // Red near 10 proves the offset was applied; the left half would give 250.
    EXPECT_NEAR(static_cast<int>(destination.pixel(8, 8) >> 16), 10, 2);
    // Unchanged parameters reuse the context.
    EXPECT_EQ(scaleWithCrop(context, source.plane(0), source.stride(0), RGB24, 64, 32, 32, 0, 32, 32,
                            destination.plane(0), 16, 16, destination.stride(0), Nearest),
              context);
    // A crop that leaves the picture is refused and the held context dropped.
    EXPECT_EQ(scaleWithCrop(context, source.plane(0), source.stride(0), RGB24, 64, 32, 40, 0, 32, 32,
                            destination.plane(0), 16, 16, destination.stride(0), Nearest),
              nullptr);

    RyxBitmap yuv;
    yuv.setFormat(YUV420P);
    ASSERT_TRUE(yuv.resize(64, 32, false));
    // 235 is the brightest luma of limited range video and should be stretched to about 255 in
    // RGB.
    scaleFillPlane(yuv, 0, 235);
    scaleFillPlane(yuv, 1, 128);
    scaleFillPlane(yuv, 2, 128);
    const uint8_t* planes[3] = {yuv.plane(0), yuv.plane(1), yuv.plane(2)};
    const int strides[3] = {yuv.stride(0), yuv.stride(1), yuv.stride(2)};
    // The planar form takes three planes with their strides and no source format; method and
    // destination format are left to their defaults.
    SwsContext* planar = scaleWithCrop(nullptr, planes, strides, 64, 32, 0, 0, 64, 32, destination.plane(0), 16, 16,
                                       destination.stride(0));
    ASSERT_NE(planar, nullptr);
    // Goes through blue, green and red of the 0xRRGGBB value.
    for (int shift : {0, 8, 16}) {
        EXPECT_GE((destination.pixel(3, 3) >> shift) & 0xFF, 250u);  // video white
    }
    // The last returned context belongs to the caller, and the deleter is called by hand because
    // it was held as a plain pointer.
    ScaleContextDeleter()(planar);
}

TEST(BitmapScale, OddWidthPackedDestinationsUseFullChromaInterpolation)
{
    auto flagsOf = [](SwsContext* context) {
        int64_t flags = 0;
        av_opt_get_int(context, "sws_flags", 0, &flags);
        return flags;
    };
    struct Case {
        int width;
        int format;
        bool full;
    } cases[] = {{640, RGB24, false}, {641, RGB24, true}, {641, BGR24, true}, {641, YUV420P, false}};
    for (const Case& c : cases) {
        // The holder frees its context at the end of each pass, so no case starts from the flags
        // of another.
        ScaleContextHolder context = getScaleContext(nullptr, 640, 360, YUV420P, c.width, 360, c.format, SWS_BILINEAR);
        ASSERT_TRUE(context);
        // Full interpolation needs both an odd width and a packed format: 640 in RGB24 and 641 in
        // YUV420P each miss one condition.
        EXPECT_EQ((flagsOf(context.get()) & SWS_FULL_CHR_H_INT) != 0, c.full) << c.width << " " << c.format;
        EXPECT_NE(flagsOf(context.get()) & SWS_BILINEAR, 0);
    }
    // A format outside the table is refused.
    EXPECT_FALSE(getScaleContext(nullptr, 640, 360, 9, 641, 360, RGB24, SWS_BILINEAR));
}

// The live panels' scaling gives FFmpeg's own pixels: the display step's call into the RGB32 picture a window
// paints against `ffmpeg -vf scale=W:H:flags=bilinear -pix_fmt bgra` (the reference the live pictures are
// measured against) on the same 1920x1080 pictures, byte for byte: the same filter, flags, chroma
// interpolation and rounding. 1868x1037 and 932x518 are the panels of one and of four cameras, 1843x1037 a
// picture fitted into the first (odd: both sides interpolate chroma fully), 640x360 a grown-down thumbnail.
TEST(BitmapScale, LivePanelScalingGivesFfmpegsPixels)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    namespace m = vexor::test::media;
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    // Two pictures, so that the second is scaled with the context left by the first.
    constexpr int kPictures = 2;
    const std::string pictures = m::ffmpegFile(ffmpeg, "live-scale-source.yuv",
                                               {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v",
                                                std::to_string(kPictures), "-f", "rawvideo", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(pictures.empty()) << "ffmpeg could not make the pictures";
    const std::string yuv = vexor::test::readFile(pictures);
    // YUV420P takes one byte of luma and half a byte of chroma per pixel: 1920 * 1080 * 3 / 2 =
    // 3110400 bytes.
    const size_t pictureBytes = size_t(kWidth) * kHeight * 3 / 2;
    ASSERT_EQ(yuv.size(), pictureBytes * kPictures);

    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{1868, 1037}, Size{932, 518}, Size{1843, 1037}, Size{640, 360}}) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        // The size is part of the file name, so the four results do not overwrite each other.
        const std::string scaled = m::ffmpegFile(
            ffmpeg, "live-scale-" + name + ".bgra",
            {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "1920x1080", "-i", pictures, "-vf",
             "scale=" + std::to_string(size.width) + ":" + std::to_string(size.height) + ":flags=bilinear", "-pix_fmt",
             "bgra", "-f", "rawvideo"});
        ASSERT_FALSE(scaled.empty()) << "ffmpeg could not scale to " << name;
        const std::string reference = vexor::test::readFile(scaled);
        const size_t rowBytes = size_t(size.width) * 4;
        ASSERT_EQ(reference.size(), rowBytes * size.height * kPictures) << name;

        // Lives across both pictures of one size and starts from null for the next size.
        SwsContext* context = nullptr;
        for (int n = 0; n < kPictures; ++n) {
            RyxBitmap source;
            source.setFormat(YUV420P);
            ASSERT_TRUE(source.resize(kWidth, kHeight, false));
            const char* from = yuv.data() + pictureBytes * n;
            for (int plane = 0; plane < 3; ++plane) {
                // The file holds the planes one after another without padding, while the bitmap's
                // rows may be padded. So the rows are copied one at a time and the read pointer
                // runs on from plane to plane.
                for (int row = 0; row < source.planeRows(plane); ++row) {
                    std::memcpy(source.plane(plane) + row * source.stride(plane), from, source.rowBytes(plane));
                    from += source.rowBytes(plane);
                }
            }
            RyxBitmap picture;
            // RGB32 must have the byte order of ffmpeg's bgra, or the comparison below would fail
            // at once.
            picture.setFormat(RGB32);
            ASSERT_TRUE(picture.resize(size.width, size.height, false));
            const uint8_t* planes[3] = {source.plane(0), source.plane(1), source.plane(2)};
            const int strides[3] = {source.stride(0), source.stride(1), source.stride(2)};
            // The crop is the whole picture. Method and format are named here because they must
            // match the bilinear flag and bgra output of the reference.
            context = scaleWithCrop(context, planes, strides, kWidth, kHeight, 0, 0, kWidth, kHeight, picture.plane(0),
                                    size.width, size.height, picture.stride(0), Bilinear, RGB32);
            ASSERT_NE(context, nullptr) << name;
            long differing = 0;
            int firstRow = -1;
            for (int y = 0; y < size.height; ++y) {
                // The reference pictures follow each other without gaps. At 640x360, row 0 of the
                // second one starts at 360 * 2560 = 921600.
                const char* expected = reference.data() + (size_t(n) * size.height + y) * rowBytes;
                const auto* got = reinterpret_cast<const char*>(picture.plane(0) + int64_t(y) * picture.stride(0));
                // Counts differing bytes instead of stopping at the first, so a failure shows
                // whether a few pixels or the whole picture are off.
                for (size_t i = 0; i < rowBytes; ++i) {
                    if (got[i] != expected[i]) {
                        ++differing;
                        // Keeps the first row found, as -1 means that none has been seen yet.
                        firstRow = firstRow < 0 ? y : firstRow;
                    }
                }
            }
            EXPECT_EQ(differing, 0) << name << " picture " << n << ": bytes differ from ffmpeg's, the first in row "
                                    << firstRow;
        }
        // Freed once both pictures are done, because each call handed the context on to the next.
        ScaleContextDeleter()(context);
    }
}
