/*
 * Scales or converts raw picture planes through libswscale, with the context passed in and out by
 * the caller. The public functions check their pointers, move the source pointers to the crop's
 * first pixel and build four-entry plane arrays; scaleRun then gets a matching context and makes
 * one sws_scale call. Ownership of the context passes in with the call: it comes back, possibly
 * replaced, on success, and is freed with null returned on failure. Callers must therefore store
 * the result over their old pointer and not use that pointer again.
 */
#include "common/media/bitmap/bitmap_scale.h"

#include "common/media/bitmap/ryx_bitmap.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace vms_common::graphics {

namespace {

// One sws_scale over the given areas. The context comes from the cache rules of getScaleContext; a
// scaling that produces no rows drops it.
SwsContext* scaleRun(SwsContext* context, int srcFormat, const uint8_t* const src[], const int srcStrides[], int w,
                     int h, int dstFormat, uint8_t* const dst[], const int dstStrides[], int dstWidth, int dstHeight,
                     int flags)
{
    // From here the holder is the sole owner: getScaleContext has reused or freed the context
    // passed in, so that raw pointer must not be touched again.
    ScaleContextHolder holder = getScaleContext(context, w, h, srcFormat, dstWidth, dstHeight, dstFormat, flags);
    if (!holder) {
        return nullptr;
    }
    const int rows = sws_scale(holder.get(), src, srcStrides, 0, h, dst, dstStrides);
    if (rows <= 0) {
        return nullptr;
    }
    // release() gives the context back to the caller; without it the holder would free the context
    // on return and the caller would cache a dangling pointer.
    return holder.release();
}

SwsContext* scalePacked(SwsContext* context, int format, const uint8_t* src, int srcStride, int x, int y, int w, int h,
                        uint8_t* dst, int dstStride, int dstWidth, int dstHeight, int method)
{
    if (!src || !dst) {
        // Taking the context into a holder frees it on return, so this early exit keeps the same
        // ownership rule as a failed scaling. A null context is fine.
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    // Cropping just moves the start pointer: with a stride of 1920, x = 10 and y = 2 begin at byte
    // 2 * 1920 + 10 * 3 = 3870. The 64-bit products keep large pictures from overflowing int. The
    // crop is not checked here, so the caller must keep it inside the picture.
    const uint8_t* from[4] = {src + int64_t(y) * srcStride + int64_t(x) * 3, nullptr, nullptr, nullptr};
    // Still the stride of the full picture, so that stepping down a row skips the pixels outside
    // the crop.
    const int fromStrides[4] = {srcStride, 0, 0, 0};
    uint8_t* to[4] = {dst, nullptr, nullptr, nullptr};
    const int toStrides[4] = {dstStride, 0, 0, 0};
    return scaleRun(context, format, from, fromStrides, w, h, format, to, toStrides, dstWidth, dstHeight,
                    scaleFlags(method));
}

// The three plane starts of a YUV420P crop.
void scaleYuvCrop(const uint8_t* const src[3], const int srcStrides[3], int x, int y, const uint8_t* out[4])
{
    // Chroma has half the resolution both ways, so odd offsets round down. With strides 640, 320,
    // 320 and a crop at x = 101, y = 51, luma starts at 51 * 640 + 101 = 32741 and both chroma
    // planes at 25 * 320 + 50 = 8050.
    out[0] = src[0] + int64_t(y) * srcStrides[0] + x;
    out[1] = src[1] + int64_t(y / 2) * srcStrides[1] + x / 2;
    out[2] = src[2] + int64_t(y / 2) * srcStrides[2] + x / 2;
    out[3] = nullptr;
}

bool scaleYuvPlanesSet(const uint8_t* const planes[3])
{
    return planes && planes[0] && planes[1] && planes[2];
}

bool scaleCropInside(int srcWidth, int srcHeight, int x, int y, int w, int h)
{
    // The sums are 64-bit so that a huge x plus w cannot wrap round and pass. The right edge is
    // exclusive: x = 100 with w = 540 fits a width of 640, x = 101 does not.
    return x >= 0 && y >= 0 && w > 0 && h > 0 && int64_t(x) + w <= srcWidth && int64_t(y) + h <= srcHeight;
}

// The formats a crop is scaled into: the display's 24-bit pictures and the 32-bit ones a window paints as
// they are.
bool scaleCropDestination(int format)
{
    return format == BGR24 || format == RGB32;
}

}  // namespace

void ScaleContextDeleter::operator()(SwsContext* context) const
{
    // FrameSlot also calls this deleter directly with a context that may still be null, which
    // sws_freeContext allows.
    sws_freeContext(context);
}

int swsSettledFlags(int avSrcFormat, int avDstFormat, int dstWidth, int flags)
{
    const AVPixFmtDescriptor* from = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(avSrcFormat));
    const AVPixFmtDescriptor* to = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(avDstFormat));
    // Nothing to settle for a format without a descriptor, a destination that is not RGB, or flags
    // that already hold the bit.
    if (!from || !to || !(to->flags & AV_PIX_FMT_FLAG_RGB) || (flags & SWS_FULL_CHR_H_INT)) {
        return flags;
    }
    // A shift of 0 in both directions means chroma at full resolution. YUV420P has shifts of 1, so
    // YUV420P to BGR24 keeps its flags at width 640 and gains the bit at 641; BGR24 to RGB32 gains
    // it at either width unless SWS_FAST_BILINEAR is set.
    const bool fullChroma = from->log2_chroma_w == 0 && from->log2_chroma_h == 0 && !(flags & SWS_FAST_BILINEAR);
    return (dstWidth & 1) || fullChroma ? flags | SWS_FULL_CHR_H_INT : flags;
}

ScaleContextHolder getScaleContext(SwsContext* context, int srcWidth, int srcHeight, int srcFormat, int dstWidth,
                                   int dstHeight, int dstFormat, int flags)
{
    if ((dstWidth & 1) && (dstFormat == RGB24 || dstFormat == BGR24)) {
        flags |= SWS_FULL_CHR_H_INT;
    }
    const auto from = static_cast<AVPixelFormat>(avPixelFormat(srcFormat));
    const auto to = static_cast<AVPixelFormat>(avPixelFormat(dstFormat));
    // Runs before the parameters are checked, which is harmless: an unknown format has no
    // descriptor and the flags come back unchanged.
    flags = swsSettledFlags(from, to, dstWidth, flags);
    if (from == AV_PIX_FMT_NONE || to == AV_PIX_FMT_NONE || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 ||
        dstHeight <= 0) {
        // What sws_getCachedContext does with parameters it refuses: the old context goes.
        sws_freeContext(context);
        return nullptr;
    }
    return ScaleContextHolder(sws_getCachedContext(context, srcWidth, srcHeight, from, dstWidth, dstHeight, to, flags,
                                                   nullptr, nullptr, nullptr));
}

SwsContext* scaleBgr24(SwsContext* context, const uint8_t* src, int srcStride, int x, int y, int w, int h, uint8_t* dst,
                       int dstStride, int dstWidth, int dstHeight, int method)
{
    // The same format on both sides, so the pixels are resampled without a change of channel
    // order.
    return scalePacked(context, BGR24, src, srcStride, x, y, w, h, dst, dstStride, dstWidth, dstHeight, method);
}

SwsContext* scaleRgb24(SwsContext* context, const uint8_t* src, int srcStride, int x, int y, int w, int h, uint8_t* dst,
                       int dstStride, int dstWidth, int dstHeight, int method)
{
    return scalePacked(context, RGB24, src, srcStride, x, y, w, h, dst, dstStride, dstWidth, dstHeight, method);
}

SwsContext* scaleYuv420(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int x, int y, int w,
                        int h, uint8_t* const dst[3], const int dstStrides[3], int dstWidth, int dstHeight, int method)
{
    // The array pointer is tested before its entries, so a null dst is refused rather than read.
    if (!scaleYuvPlanesSet(src) || !dst || !dst[0] || !dst[1] || !dst[2]) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    const uint8_t* from[4];
    scaleYuvCrop(src, srcStrides, x, y, from);
    const int fromStrides[4] = {srcStrides[0], srcStrides[1], srcStrides[2], 0};
    uint8_t* to[4] = {dst[0], dst[1], dst[2], nullptr};
    const int toStrides[4] = {dstStrides[0], dstStrides[1], dstStrides[2], 0};
    // The destination pointers carry no offset: to paint into part of a larger picture, the caller
    // passes plane pointers already moved there, with that picture's strides.
    return scaleRun(context, YUV420P, from, fromStrides, w, h, YUV420P, to, toStrides, dstWidth, dstHeight,
                    scaleFlags(method));
}

namespace {

// Shared by yuv420ToBgr24 and the planar scaleWithCrop. dstStride is in bytes and has to suit
// dstFormat: a 640-pixel row needs 1920 bytes as BGR24 and 2560 as RGB32.
SwsContext* scaleYuvToPacked(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int x, int y,
                             int w, int h, uint8_t* dst, int dstStride, int dstWidth, int dstHeight, int method,
                             int dstFormat)
{
    if (!scaleYuvPlanesSet(src) || !dst) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    const uint8_t* from[4];
    scaleYuvCrop(src, srcStrides, x, y, from);
    const int fromStrides[4] = {srcStrides[0], srcStrides[1], srcStrides[2], 0};
    uint8_t* to[4] = {dst, nullptr, nullptr, nullptr};
    const int toStrides[4] = {dstStride, 0, 0, 0};
    return scaleRun(context, YUV420P, from, fromStrides, w, h, dstFormat, to, toStrides, dstWidth, dstHeight,
                    scaleFlags(method));
}

}  // namespace

SwsContext* yuv420ToBgr24(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int x, int y,
                          int w, int h, uint8_t* dst, int dstStride, int dstWidth, int dstHeight, int method)
{
    // The crop is taken as given; scaleWithCrop is the variant that checks it against the picture
    // size.
    return scaleYuvToPacked(context, src, srcStrides, x, y, w, h, dst, dstStride, dstWidth, dstHeight, method, BGR24);
}

namespace {

SwsContext* scaleWholeToYuv(SwsContext* context, int format, const uint8_t* src, int srcStride, int width, int height,
                            uint8_t* const dst[3], const int dstStrides[3])
{
    if (!src || !dst || !dst[0] || !dst[1] || !dst[2]) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    const uint8_t* from[4] = {src, nullptr, nullptr, nullptr};
    const int fromStrides[4] = {srcStride, 0, 0, 0};
    uint8_t* to[4] = {dst[0], dst[1], dst[2], nullptr};
    const int toStrides[4] = {dstStrides[0], dstStrides[1], dstStrides[2], 0};
    // Both sides get the same size, so luma is not resized; the chroma planes still come out at
    // half size, 3x2 for a 5x3 picture.
    return scaleRun(context, format, from, fromStrides, width, height, YUV420P, to, toStrides, width, height,
                    SWS_POINT);
}

}  // namespace

SwsContext* gray8ToYuv420(SwsContext* context, const uint8_t* src, int srcStride, int width, int height,
                          uint8_t* const dst[3], const int dstStrides[3])
{
    // The source format is part of what a context is matched on, so alternating this with
    // bgr24ToYuv420 on one cached context rebuilds it at each switch.
    return scaleWholeToYuv(context, GRAY8, src, srcStride, width, height, dst, dstStrides);
}

SwsContext* bgr24ToYuv420(SwsContext* context, const uint8_t* src, int srcStride, int width, int height,
                          uint8_t* const dst[3], const int dstStrides[3])
{
    return scaleWholeToYuv(context, BGR24, src, srcStride, width, height, dst, dstStrides);
}

SwsContext* scaleWithCrop(SwsContext* context, const uint8_t* src, int srcStride, int srcFormat, int srcWidth,
                          int srcHeight, int cropX, int cropY, int cropWidth, int cropHeight, uint8_t* dst,
                          int dstWidth, int dstHeight, int dstStride, int quality, int dstFormat)
{
    // The value 3 is also computed for formats not handled here, but the check below returns
    // before it is used.
    const int bytesPerPixel = srcFormat == GRAY8 ? 1 : 3;
    if ((srcFormat != BGR24 && srcFormat != RGB24 && srcFormat != GRAY8) || !scaleCropDestination(dstFormat) || !src ||
        !dst || !scaleCropInside(srcWidth, srcHeight, cropX, cropY, cropWidth, cropHeight)) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    // A cropX of 10 moves the start by 10 bytes in GRAY8 and by 30 in BGR24 or RGB24.
    const uint8_t* from[4] = {src + int64_t(cropY) * srcStride + int64_t(cropX) * bytesPerPixel, nullptr, nullptr,
                              nullptr};
    const int fromStrides[4] = {srcStride, 0, 0, 0};
    uint8_t* to[4] = {dst, nullptr, nullptr, nullptr};
    const int toStrides[4] = {dstStride, 0, 0, 0};
    return scaleRun(context, srcFormat, from, fromStrides, cropWidth, cropHeight, dstFormat, to, toStrides, dstWidth,
                    dstHeight, scaleFlags(quality));
}

SwsContext* scaleWithCrop(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int srcWidth,
                          int srcHeight, int cropX, int cropY, int cropWidth, int cropHeight, uint8_t* dst,
                          int dstWidth, int dstHeight, int dstStride, int quality, int dstFormat)
{
    // Null planes are left to scaleYuvToPacked, which frees the context in the same way, so each
    // failure ends with the context gone and null returned.
    if (!scaleCropDestination(dstFormat) ||
        !scaleCropInside(srcWidth, srcHeight, cropX, cropY, cropWidth, cropHeight)) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    return scaleYuvToPacked(context, src, srcStrides, cropX, cropY, cropWidth, cropHeight, dst, dstStride, dstWidth,
                            dstHeight, quality, dstFormat);
}

}  // namespace vms_common::graphics
