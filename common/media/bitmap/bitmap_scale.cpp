#include "common/media/bitmap/bitmap_scale.h"

#include "common/media/bitmap/ryx_bitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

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
    ScaleContextHolder holder = getScaleContext(context, w, h, srcFormat, dstWidth, dstHeight, dstFormat, flags);
    if (!holder) {
        return nullptr;
    }
    const int rows = sws_scale(holder.get(), src, srcStrides, 0, h, dst, dstStrides);
    if (rows <= 0) {
        return nullptr;
    }
    return holder.release();
}

SwsContext* scalePacked(SwsContext* context, int format, const uint8_t* src, int srcStride, int x, int y, int w, int h,
                        uint8_t* dst, int dstStride, int dstWidth, int dstHeight, int method)
{
    if (!src || !dst) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    const uint8_t* from[4] = {src + int64_t(y) * srcStride + int64_t(x) * 3, nullptr, nullptr, nullptr};
    const int fromStrides[4] = {srcStride, 0, 0, 0};
    uint8_t* to[4] = {dst, nullptr, nullptr, nullptr};
    const int toStrides[4] = {dstStride, 0, 0, 0};
    return scaleRun(context, format, from, fromStrides, w, h, format, to, toStrides, dstWidth, dstHeight,
                    scaleFlags(method));
}

// The three plane starts of a YUV420P crop.
void scaleYuvCrop(const uint8_t* const src[3], const int srcStrides[3], int x, int y, const uint8_t* out[4])
{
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
    return x >= 0 && y >= 0 && w > 0 && h > 0 && int64_t(x) + w <= srcWidth && int64_t(y) + h <= srcHeight;
}

// Rows for a picture scaled one pixel wider than its place, taken from a small shared stock: the process keeps
// at most kScaleScratchKept of them whatever the number of threads that scale, and a picture of the same size
// as the one before takes its rows without allocating. Not cleared: the scaler writes every byte copied out.
class ScaleScratch {
public:
    explicit ScaleScratch(size_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(stockMutex());
            std::vector<Rows>& stock = this->stock();
            for (auto it = stock.begin(); it != stock.end(); ++it) {
                if (it->size >= bytes) {
                    rows_ = std::move(*it);
                    stock.erase(it);
                    return;
                }
            }
        }
        rows_.data.reset(new (std::nothrow) uint8_t[bytes]);
        rows_.size = rows_.data ? bytes : 0;
    }
    ~ScaleScratch()
    {
        if (!rows_.data) {
            return;
        }
        std::lock_guard<std::mutex> lock(stockMutex());
        std::vector<Rows>& stock = this->stock();
        if (stock.size() < kScaleScratchKept) {
            stock.push_back(std::move(rows_));
        } else {
            // The smallest goes: the next picture of the larger size finds its rows.
            auto smallest = std::min_element(stock.begin(), stock.end(),
                                             [](const Rows& a, const Rows& b) { return a.size < b.size; });
            if (smallest->size < rows_.size) {
                *smallest = std::move(rows_);
            }
        }
    }
    ScaleScratch(const ScaleScratch&) = delete;
    ScaleScratch& operator=(const ScaleScratch&) = delete;

    explicit operator bool() const { return static_cast<bool>(rows_.data); }
    uint8_t* data() const { return rows_.data.get(); }

private:
    static constexpr size_t kScaleScratchKept = 2;
    struct Rows {
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0;
    };
    static std::mutex& stockMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Rows>& stock()
    {
        static auto* rows = new std::vector<Rows>();  // never destroyed: scaling threads may outlive statics
        return *rows;
    }

    Rows rows_;
};

}  // namespace

void ScaleContextDeleter::operator()(SwsContext* context) const
{
    sws_freeContext(context);
}

int swsSettledFlags(int avSrcFormat, int avDstFormat, int dstWidth, int flags)
{
    const AVPixFmtDescriptor* from = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(avSrcFormat));
    const AVPixFmtDescriptor* to = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(avDstFormat));
    if (!from || !to || !(to->flags & AV_PIX_FMT_FLAG_RGB) || (flags & SWS_FULL_CHR_H_INT)) {
        return flags;
    }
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
    if (!scaleYuvPlanesSet(src) || !dst || !dst[0] || !dst[1] || !dst[2]) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    const uint8_t* from[4];
    scaleYuvCrop(src, srcStrides, x, y, from);
    const int fromStrides[4] = {srcStrides[0], srcStrides[1], srcStrides[2], 0};
    uint8_t* to[4] = {dst[0], dst[1], dst[2], nullptr};
    const int toStrides[4] = {dstStrides[0], dstStrides[1], dstStrides[2], 0};
    return scaleRun(context, YUV420P, from, fromStrides, w, h, YUV420P, to, toStrides, dstWidth, dstHeight,
                    scaleFlags(method));
}

SwsContext* yuv420ToBgr24(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int x, int y,
                          int w, int h, uint8_t* dst, int dstStride, int dstWidth, int dstHeight, int method)
{
    if (!scaleYuvPlanesSet(src) || !dst) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    const uint8_t* from[4];
    scaleYuvCrop(src, srcStrides, x, y, from);
    const int fromStrides[4] = {srcStrides[0], srcStrides[1], srcStrides[2], 0};
    if ((dstWidth & 1) == 0 || (w == dstWidth && h == dstHeight) || dstWidth <= 0 || dstHeight <= 0) {
        uint8_t* to[4] = {dst, nullptr, nullptr, nullptr};
        const int toStrides[4] = {dstStride, 0, 0, 0};
        return scaleRun(context, YUV420P, from, fromStrides, w, h, BGR24, to, toStrides, dstWidth, dstHeight,
                        scaleFlags(method));
    }
    // An odd width makes libswscale interpolate the chroma of every pixel in plain C, three times the time of
    // an even one (a panel 613 pixels wide: 2 ms a picture against 0.6): the picture is scaled one pixel
    // wider into rows of the shared stock and its first dstWidth pixels copied out. The scale differs by a
    // pixel in dstWidth + 1, the last column of the source is all the picture gives up.
    const int evenWidth = dstWidth + 1;
    const int scratchStride = (evenWidth * 3 + 15) & ~15;
    const size_t scratchBytes = static_cast<size_t>(scratchStride) * static_cast<size_t>(dstHeight);
    ScaleScratch scratch(scratchBytes);
    if (!scratch) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    uint8_t* to[4] = {scratch.data(), nullptr, nullptr, nullptr};
    const int toStrides[4] = {scratchStride, 0, 0, 0};
    SwsContext* scaled = scaleRun(context, YUV420P, from, fromStrides, w, h, BGR24, to, toStrides, evenWidth, dstHeight,
                                  scaleFlags(method));
    if (scaled == nullptr) {
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(dstWidth) * 3;
    for (int row = 0; row < dstHeight; ++row) {
        std::memcpy(dst + static_cast<ptrdiff_t>(row) * dstStride,
                    scratch.data() + static_cast<ptrdiff_t>(row) * scratchStride, rowBytes);
    }
    return scaled;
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
    return scaleRun(context, format, from, fromStrides, width, height, YUV420P, to, toStrides, width, height,
                    SWS_POINT);
}

}  // namespace

SwsContext* gray8ToYuv420(SwsContext* context, const uint8_t* src, int srcStride, int width, int height,
                          uint8_t* const dst[3], const int dstStrides[3])
{
    return scaleWholeToYuv(context, GRAY8, src, srcStride, width, height, dst, dstStrides);
}

SwsContext* bgr24ToYuv420(SwsContext* context, const uint8_t* src, int srcStride, int width, int height,
                          uint8_t* const dst[3], const int dstStrides[3])
{
    return scaleWholeToYuv(context, BGR24, src, srcStride, width, height, dst, dstStrides);
}

SwsContext* scaleWithCrop(SwsContext* context, const uint8_t* src, int srcStride, int srcFormat, int srcWidth,
                          int srcHeight, int cropX, int cropY, int cropWidth, int cropHeight, uint8_t* dst,
                          int dstWidth, int dstHeight, int dstStride, int quality)
{
    const int bytesPerPixel = srcFormat == GRAY8 ? 1 : 3;
    if ((srcFormat != BGR24 && srcFormat != RGB24 && srcFormat != GRAY8) || !src || !dst ||
        !scaleCropInside(srcWidth, srcHeight, cropX, cropY, cropWidth, cropHeight)) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    const uint8_t* from[4] = {src + int64_t(cropY) * srcStride + int64_t(cropX) * bytesPerPixel, nullptr, nullptr,
                              nullptr};
    const int fromStrides[4] = {srcStride, 0, 0, 0};
    uint8_t* to[4] = {dst, nullptr, nullptr, nullptr};
    const int toStrides[4] = {dstStride, 0, 0, 0};
    return scaleRun(context, srcFormat, from, fromStrides, cropWidth, cropHeight, BGR24, to, toStrides, dstWidth,
                    dstHeight, scaleFlags(quality));
}

SwsContext* scaleWithCrop(SwsContext* context, const uint8_t* const src[3], const int srcStrides[3], int srcWidth,
                          int srcHeight, int cropX, int cropY, int cropWidth, int cropHeight, uint8_t* dst,
                          int dstWidth, int dstHeight, int dstStride, int quality)
{
    if (!scaleCropInside(srcWidth, srcHeight, cropX, cropY, cropWidth, cropHeight)) {
        ScaleContextHolder dropped(context);
        return nullptr;
    }
    return yuv420ToBgr24(context, src, srcStrides, cropX, cropY, cropWidth, cropHeight, dst, dstStride, dstWidth,
                         dstHeight, quality);
}

}  // namespace vms_common::graphics
