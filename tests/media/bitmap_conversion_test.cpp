/*
 * Converts painted test pictures between pixel formats and sizes and checks both the pixels and
 * the lifetime of the libswscale contexts behind them. ScaleContextCache keeps one context per set
 * of parameters, while convertBitmap keeps a single one in a pointer that the caller holds and
 * later frees with freeScaleContext. A target, where given, reshapes the destination before
 * scaling. Reuse is shown by comparing context and plane pointers across repeated calls.
 */
#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/bitmap/ryx_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

using namespace vms_common::graphics;

namespace {

// A YUV420P test picture with gradients in all three planes.
void paintYuv(RyxBitmap& bitmap, int width, int height)
{
    // The format is set before resize so that the bitmap gets the three planes painted below.
    bitmap.setFormat(YUV420P);
    // A fatal assertion in a helper leaves just the helper; the calling test goes on with the
    // bitmap as it is.
    ASSERT_TRUE(bitmap.resize(width, height, false));
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < bitmap.planeRows(plane); ++row) {
            for (int x = 0; x < bitmap.rowBytes(plane); ++x) {
                // Values run from 16 to 235 and then start again: x = 219 gives 235 and x = 220
                // gives 16 in row 0. Each row shifts the pattern by the plane number, so the three
                // planes differ.
                bitmap.plane(plane)[row * bitmap.stride(plane) + x] =
                    static_cast<uint8_t>(16 + (x + row * plane) % 220);
            }
        }
    }
}

// Joins the visible bytes of plane 0 and leaves out the padding that a stride may add, since its
// content is undefined and would spoil a comparison. This covers the whole picture for packed
// formats only.
std::string rows(const RyxBitmap& bitmap)
{
    std::string out;
    for (int row = 0; row < bitmap.height(); ++row) {
        out.append(reinterpret_cast<const char*>(bitmap.plane(0)) + row * bitmap.stride(0), bitmap.rowBytes(0));
    }
    return out;
}

int64_t flagsOf(SwsContext* context)
{
    int64_t flags = 0;
    // Reads the flags back from the context itself, including those libswscale settled on its own.
    av_opt_get_int(context, "sws_flags", 0, &flags);
    return flags;
}

}  // namespace

TEST(ScaleContextCache, ConvertsFramesWithOneContextPerParameterSet)
{
    RyxBitmap frame;
    paintYuv(frame, 1920, 1080);
    RyxBitmap packed;  // empty: the target shapes it
    ScaleContextCache cache;
    const ScaleTarget target{1920, 1080, BGR24};
    ASSERT_TRUE(cache.convert(frame, packed, Bilinear, &target));
    EXPECT_EQ(packed.format(), BGR24);
    EXPECT_EQ(packed.width(), 1920);
    EXPECT_EQ(packed.height(), 1080);
    EXPECT_EQ(cache.size(), 1u);

    // The same conversion done directly by libswscale gives the same bytes.
    SwsContext* direct = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 1920, 1080, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(direct, nullptr);
    RyxBitmap expected;
    ASSERT_TRUE(expected.resize(1920, 1080, false));
    // libswscale takes arrays of four planes and strides; the unused places are null and zero.
    const uint8_t* src[4] = {frame.plane(0), frame.plane(1), frame.plane(2), nullptr};
    const int srcStrides[4] = {frame.stride(0), frame.stride(1), frame.stride(2), 0};
    uint8_t* dst[4] = {expected.plane(0), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {expected.stride(0), 0, 0, 0};
    sws_scale(direct, src, srcStrides, 0, 1080, dst, dstStrides);
    sws_freeContext(direct);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 6220800 bytes.
    EXPECT_TRUE(rows(packed) == rows(expected));

    // The next frame reuses context and planes.
    ScaleKey key;
    // Fills the key for the same conversion, so that the context lookup finds the entry made by
    // convert and not a new one; the size check below confirms it.
    prepareScale(frame, packed, Bilinear, &target, key);
    SwsContext* context = cache.context(key);
    const uint8_t* plane = packed.plane(0);
    ASSERT_TRUE(cache.convert(frame, packed, Bilinear, &target));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.context(key), context);
    // An unchanged address shows that the destination was not allocated again for a frame of the
    // same shape.
    EXPECT_EQ(packed.plane(0), plane);

    const ScaleTarget half{960, 540, BGR24};
    // The new size is another key. Its context is added beside the first one, which stays in the
    // cache.
    ASSERT_TRUE(cache.convert(frame, packed, Bilinear, &half));
    EXPECT_EQ(cache.size(), 2u);
}

TEST(ScaleContextCache, KeyFlagsFollowMethodAndDestination)
{
    struct Case {
        int width;
        int format;
        int method;
        int64_t flag;
        bool fullChroma;
    } cases[] = {
        {641, RGB24, Bilinear, SWS_BILINEAR, true}, {640, RGB24, Bilinear, SWS_BILINEAR, false},
        {641, BGR24, Area, SWS_AREA, true},         {641, YUV420P, Bicubic, SWS_BICUBIC, false},
        {640, BGR24, 7, SWS_POINT, false},
    };
    ScaleContextCache cache;
    // Full chroma interpolation is expected where an odd width meets a packed RGB format; 640 and
    // YUV420P each lack one of the two. Method 7 is not a known one and falls back to point
    // sampling.
    for (const Case& c : cases) {
        const ScaleKey key{320, 240, YUV420P, c.width, 480, c.format, c.method};
        SwsContext* context = cache.context(key);
        ASSERT_NE(context, nullptr);
        const int64_t flags = flagsOf(context);
        EXPECT_NE(flags & c.flag, 0) << c.width << " " << c.method;
        EXPECT_EQ((flags & SWS_FULL_CHR_H_INT) != 0, c.fullChroma) << c.width << " " << c.format;
    }
}

TEST(ScaleContextCache, RefusedConversionsReturnFalse)
{
    RyxBitmap unknown;
    // A bitmap accepts a format number without a pixel format behind it, so the refusal has to
    // come from the conversion.
    unknown.setFormat(9);
    ASSERT_TRUE(unknown.resize(16, 16, false));
    RyxBitmap destination;
    const ScaleTarget target{16, 16, BGR24};
    ScaleContextCache cache;
    EXPECT_FALSE(cache.convert(unknown, destination, Bilinear, &target));
    SwsContext* holder = nullptr;
    EXPECT_FALSE(convertBitmap(holder, unknown, destination, Bilinear, &target));
    // A refused conversion must not leave a context that the caller would have to free.
    EXPECT_EQ(holder, nullptr);

    RyxBitmap empty;
    empty.setFormat(YUV420P);
    EXPECT_FALSE(cache.convert(empty, destination, Bilinear, &target));
    // The source is valid here, so the refusal is due to the target's size.
    const ScaleTarget tooLarge{70000, 10, BGR24};
    RyxBitmap frame;
    paintYuv(frame, 32, 32);
    EXPECT_FALSE(cache.convert(frame, destination, Bilinear, &tooLarge));
}

TEST(ConvertBitmap, HolderIsReusedUntilTheParametersChange)
{
    RyxBitmap frame;
    paintYuv(frame, 320, 240);
    RyxBitmap packed;
    const ScaleTarget target{320, 240, RGB24};
    SwsContext* holder = nullptr;
    ASSERT_TRUE(convertBitmap(holder, frame, packed, Nearest, &target));
    ASSERT_NE(holder, nullptr);
    SwsContext* first = holder;
    ASSERT_TRUE(convertBitmap(holder, frame, packed, Nearest, &target));
    EXPECT_EQ(holder, first);
    // Without a target the destination's own shape is used.
    packed.resize(160, 120, false);
    // The null target also changes the parameters from 320x240 to 160x120, so the held context no
    // longer fits.
    ASSERT_TRUE(convertBitmap(holder, frame, packed, Nearest, nullptr));
    EXPECT_EQ(packed.width(), 160);
    freeScaleContext(holder);
    EXPECT_EQ(holder, nullptr);
    // The first call set the holder to null, and freeing a null holder must do nothing.
    freeScaleContext(holder);
}

TEST(FormatConverter, LeavesTheSourceAsBgr24)
{
    RyxBitmap frame;
    // Odd in both directions, so the chroma planes cannot be exactly half the picture.
    paintYuv(frame, 641, 361);
    RyxBitmap packed;
    // Starts from another format to show that the converter sets format and size itself.
    packed.setFormat(GRAY8);
    FormatConverter converter;
    ASSERT_TRUE(converter.convert(frame, packed));
    EXPECT_EQ(packed.format(), BGR24);
    EXPECT_EQ(packed.width(), 641);
    EXPECT_EQ(packed.height(), 361);
    const uint8_t* plane = packed.plane(0);
    ASSERT_TRUE(converter.convert(frame, packed));
    EXPECT_EQ(packed.plane(0), plane);
}
