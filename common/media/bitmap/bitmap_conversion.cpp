/*
 * Turns a whole bitmap into another size or pixel format with libswscale. Both routes begin alike:
 * prepareScale reshapes the destination and fills a ScaleKey, the destination is checked against
 * that key, and conversionRun scales the planes. convertBitmap keeps a single context in the
 * caller's holder and replaces it when the parameters change, while ScaleContextCache keeps one
 * per key until clear or destruction. FormatConverter sits on the cache for same-size conversion
 * to BGR24.
 */
#include "common/media/bitmap/bitmap_conversion.h"

#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/bitmap/ryx_bitmap.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace vms_common::graphics {

namespace {

int conversionFlags(const ScaleKey& key)
{
    int flags = scaleFlags(key.method);
    if ((key.dstWidth & 1) && (key.dstFormat == RGB24 || key.dstFormat == BGR24)) {
        flags |= SWS_FULL_CHR_H_INT;
    }
    // convertBitmap hands these flags to sws_getCachedContext, which compares them with those in
    // the held context; unsettled flags would differ each time and force a new context.
    return swsSettledFlags(avPixelFormat(key.srcFormat), avPixelFormat(key.dstFormat), key.dstWidth, flags);
}

// The planes must exist for the sizes the key names; sws_scale would write through null pointers.
bool conversionPlanesReady(const RyxBitmap& bitmap)
{
    if (bitmap.width() <= 0 || bitmap.height() <= 0 || !bitmap.plane(0)) {
        return false;
    }
    return bitmap.format() != YUV420P || (bitmap.plane(1) && bitmap.plane(2));
}

// libswscale aborts on some parameters it should refuse (a zero size): those never reach it.
bool conversionKeyUsable(const ScaleKey& key)
{
    return key.srcWidth > 0 && key.srcHeight > 0 && key.dstWidth > 0 && key.dstHeight > 0 &&
           avPixelFormat(key.srcFormat) != AV_PIX_FMT_NONE && avPixelFormat(key.dstFormat) != AV_PIX_FMT_NONE;
}

bool conversionRun(SwsContext* context, const RyxBitmap& source, RyxBitmap& destination)
{
    if (!context || !conversionPlanesReady(source) || !conversionPlanesReady(destination)) {
        return false;
    }
    // Packed formats use the first entry alone; the fourth stays null because no format here has a
    // fourth plane.
    const uint8_t* from[4] = {source.plane(0), source.plane(1), source.plane(2), nullptr};
    const int fromStrides[4] = {source.stride(0), source.stride(1), source.stride(2), 0};
    uint8_t* to[4] = {destination.plane(0), destination.plane(1), destination.plane(2), nullptr};
    const int toStrides[4] = {destination.stride(0), destination.stride(1), destination.stride(2), 0};
    // The source goes in as one slice starting at row 0; the result is the number of rows written,
    // so zero or a negative error code means failure.
    return sws_scale(context, from, fromStrides, 0, source.height(), to, toStrides) > 0;
}

}  // namespace

bool ScaleKey::operator==(const ScaleKey& other) const
{
    return srcWidth == other.srcWidth && srcHeight == other.srcHeight && srcFormat == other.srcFormat &&
           dstWidth == other.dstWidth && dstHeight == other.dstHeight && dstFormat == other.dstFormat &&
           method == other.method;
}

size_t ScaleKeyHash::operator()(const ScaleKey& key) const
{
    size_t seed = 0;
    for (int32_t value :
         {key.srcWidth, key.srcHeight, key.srcFormat, key.dstWidth, key.dstHeight, key.dstFormat, key.method}) {
        // Must mix the same fields operator== compares, or equal keys could land in different
        // buckets. The running seed makes order count, so 640x480 and 480x640 normally hash apart.
        seed ^= std::hash<int32_t>()(value) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
    }
    return seed;
}

void prepareScale(const RyxBitmap& source, RyxBitmap& destination, int method, const ScaleTarget* target, ScaleKey& key)
{
    if (target) {
        destination.setFormat(target->format);
        destination.resize(target->width, target->height, false);
    }
    key.srcWidth = source.width();
    key.srcHeight = source.height();
    key.srcFormat = source.format();
    // Taken from the target, not read back from the destination, so that the callers' shape check
    // notices a reshape that did not take effect.
    key.dstWidth = target ? target->width : destination.width();
    key.dstHeight = target ? target->height : destination.height();
    key.dstFormat = target ? target->format : destination.format();
    key.method = method;
}

bool convertBitmap(SwsContext*& holder, const RyxBitmap& source, RyxBitmap& destination, int method,
                   const ScaleTarget* target)
{
    ScaleKey key;
    prepareScale(source, destination, method, target, key);
    // The destination must really have the shape the context is made for.
    if (destination.width() != key.dstWidth || destination.height() != key.dstHeight ||
        destination.format() != key.dstFormat) {
        return false;
    }
    if (!conversionKeyUsable(key)) {
        freeScaleContext(holder);
        return false;
    }
    // The call may free the old context, so its result has to replace the holder at once. A
    // refusal leaves null there, which conversionRun turns into false.
    holder = sws_getCachedContext(holder, key.srcWidth, key.srcHeight,
                                  static_cast<AVPixelFormat>(avPixelFormat(key.srcFormat)), key.dstWidth, key.dstHeight,
                                  static_cast<AVPixelFormat>(avPixelFormat(key.dstFormat)), conversionFlags(key),
                                  nullptr, nullptr, nullptr);
    return conversionRun(holder, source, destination);
}

void freeScaleContext(SwsContext*& holder)
{
    sws_freeContext(holder);
    holder = nullptr;
}

ScaleContextCache::~ScaleContextCache()
{
    clear();
}

void ScaleContextCache::clear()
{
    // Entries can be null, left by keys libswscale refused; sws_freeContext accepts that.
    for (auto& entry : contexts_) {
        freeScaleContext(entry.second);
    }
    contexts_.clear();
}

SwsContext* ScaleContextCache::context(const ScaleKey& key)
{
    if (!conversionKeyUsable(key)) {
        return nullptr;
    }
    // The usability check comes first, so unusable keys add no entry. A usable key that libswscale
    // refuses does leave a null entry, which size() counts and the next call tries to fill again.
    SwsContext*& entry = contexts_[key];
    if (!entry) {
        entry = sws_getContext(key.srcWidth, key.srcHeight, static_cast<AVPixelFormat>(avPixelFormat(key.srcFormat)),
                               key.dstWidth, key.dstHeight, static_cast<AVPixelFormat>(avPixelFormat(key.dstFormat)),
                               conversionFlags(key), nullptr, nullptr, nullptr);
    }
    return entry;
}

bool ScaleContextCache::convert(const RyxBitmap& source, RyxBitmap& destination, int method, const ScaleTarget* target)
{
    ScaleKey key;
    prepareScale(source, destination, method, target, key);
    if (destination.width() != key.dstWidth || destination.height() != key.dstHeight ||
        destination.format() != key.dstFormat) {
        return false;
    }
    return conversionRun(context(key), source, destination);
}

bool FormatConverter::convert(const RyxBitmap& source, RyxBitmap& destination)
{
    // A 1920x1080 YUV420P source asks for 1920x1080 BGR24. Another source size adds a second
    // context beside the first.
    const ScaleTarget target{source.width(), source.height(), BGR24};
    return cache_.convert(source, destination, Bilinear, &target);
}

}  // namespace vms_common::graphics
