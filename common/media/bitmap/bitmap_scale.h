// Conversions and scalings over libswscale on raw planes. Creating a libswscale context is expensive, so
// every function takes the context its caller cached, reuses it while the parameters stay the same, and
// returns the context to cache from now on (null on failure, the old one then freed):
//
//   SwsContext* cached = bitmap.takeScaleContext();
//   bitmap.setScaleContext(scaleBgr24(cached, src, srcStride, 0, 0, w, h, dst, dstStride, dw, dh, Bilinear));
//
// Format arguments are the pixel format codes of ryx_bitmap.h. Plane arrays hold three pointers and three
// strides (Y, U, V); chroma rows are (width + 1) / 2 bytes of (height + 1) / 2 rows.
#pragma once

#include <cstdint>
#include <memory>

struct SwsContext;

namespace vms_common::graphics {

struct ScaleContextDeleter {
    void operator()(SwsContext* context) const;
};
using ScaleContextHolder = std::unique_ptr<SwsContext, ScaleContextDeleter>;

// The flags libswscale settles on for a context of these formats (AVPixelFormat values): it adds
// SWS_FULL_CHR_H_INT to packed RGB destinations of odd width or from sources without chroma subsampling.
// sws_getCachedContext compares the flags a context holds with those asked for, so asking for the
// settled flags up front is what lets it keep a context instead of making a new one every frame.
int swsSettledFlags(int avSrcFormat, int avDstFormat, int dstWidth, int flags);

// The cached context for these parameters (sws_getCachedContext: the given context when nothing changed,
// else a new one and the given one freed); SWS_FULL_CHR_H_INT is added for an odd-width RGB24 or BGR24
// destination. Null when libswscale refuses the parameters.
ScaleContextHolder getScaleContext(SwsContext* context, int srcWidth, int srcHeight, int srcFormat, int dstWidth,
                                   int dstHeight, int dstFormat, int flags);

// A crop (x, y, w, h) of a packed picture scaled onto a dstWidth x dstHeight area of the same format.
SwsContext* scaleBgr24(SwsContext* context, const uint8_t* src, int srcStride, int x, int y, int w, int h, uint8_t* dst,
                       int dstStride, int dstWidth, int dstHeight, int method);
SwsContext* scaleRgb24(SwsContext* context, const uint8_t* src, int srcStride, int x, int y, int w, int h, uint8_t* dst,
                       int dstStride, int dstWidth, int dstHeight, int method);
// A crop of a YUV420P picture (chroma at x / 2, y / 2) onto a YUV420P area.
SwsContext* scaleYuv420(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int x, int y, int w,
                        int h, uint8_t* const dst[3], const int dstStrides[3], int dstWidth, int dstHeight, int method);
// A crop of a YUV420P picture onto a BGR24 area.
SwsContext* yuv420ToBgr24(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int x, int y,
                          int w, int h, uint8_t* dst, int dstStride, int dstWidth, int dstHeight, int method);
// Whole pictures into YUV420P of the same size (SWS_POINT).
SwsContext* gray8ToYuv420(SwsContext* context, const uint8_t* src, int srcStride, int width, int height,
                          uint8_t* const dst[3], const int dstStrides[3]);
SwsContext* bgr24ToYuv420(SwsContext* context, const uint8_t* src, int srcStride, int width, int height,
                          uint8_t* const dst[3], const int dstStrides[3]);

// A crop of a packed BGR24, RGB24 or GRAY8 picture (srcFormat) scaled into a BGR24 or RGB32 destination
// (dstFormat) in one pass. quality is a ScaleMethod code (1, bilinear, by default). The crop must lie inside
// the srcWidth x srcHeight picture; null when it does not, the destination format is another, or libswscale
// refuses.
SwsContext* scaleWithCrop(SwsContext* context, const uint8_t* src, int srcStride, int srcFormat, int srcWidth,
                          int srcHeight, int cropX, int cropY, int cropWidth, int cropHeight, uint8_t* dst,
                          int dstWidth, int dstHeight, int dstStride, int quality = 1, int dstFormat = 0);
// The same for a planar YUV420P source.
SwsContext* scaleWithCrop(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int srcWidth,
                          int srcHeight, int cropX, int cropY, int cropWidth, int cropHeight, uint8_t* dst,
                          int dstWidth, int dstHeight, int dstStride, int quality = 1, int dstFormat = 0);

}  // namespace vms_common::graphics
