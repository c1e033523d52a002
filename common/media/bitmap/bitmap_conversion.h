// Whole-bitmap conversions into other sizes or pixel formats over libswscale, with the context either kept
// by the caller (one-off conversions: a snapshot before JPEG encoding) or cached per parameter set (the
// display task converting every decoded YUV420P frame to BGR24):
//
//   ScaleContextCache cache;                                   // lives as long as the display task
//   ScaleTarget target{frame.width(), frame.height(), BGR24};
//   cache.convert(frame, packed, Bilinear, &target);           // one context per distinct parameter set
//
// Nothing is allocated frame after frame once the destination and the context exist.
// A cache or a holder belongs to one thread; there are no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

struct SwsContext;

namespace vms_common::graphics {

class RyxBitmap;

struct ScaleKey {
    int32_t srcWidth = 0;
    int32_t srcHeight = 0;
    int32_t srcFormat = 0;
    int32_t dstWidth = 0;
    int32_t dstHeight = 0;
    int32_t dstFormat = 0;
    int32_t method = 0;

    bool operator==(const ScaleKey& other) const;
};

struct ScaleKeyHash {
    size_t operator()(const ScaleKey& key) const;
};

// The destination picture wanted: the destination bitmap is reshaped to it first.
struct ScaleTarget {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
};

// With a target the destination takes its format and then its size (content not kept) and the key's
// destination values are the target's; without one they are the destination's own. The source values
// are the source's.
void prepareScale(const RyxBitmap& source, RyxBitmap& destination, int method, const ScaleTarget* target,
                  ScaleKey& key);
// Converts with the context in holder (reused while the parameters stay, replaced otherwise). False when
// libswscale refuses or produces no rows; the destination's pixels then stay as they were. The caller
// frees the holder's context with freeScaleContext.
bool convertBitmap(SwsContext*& holder, const RyxBitmap& source, RyxBitmap& destination, int method,
                   const ScaleTarget* target);
void freeScaleContext(SwsContext*& holder);

class ScaleContextCache {
public:
    ScaleContextCache() = default;
    ~ScaleContextCache();
    ScaleContextCache(const ScaleContextCache&) = delete;
    ScaleContextCache& operator=(const ScaleContextCache&) = delete;

    // The context of the key, created on first use; null when libswscale refuses (tried again next time).
    SwsContext* context(const ScaleKey& key);
    bool convert(const RyxBitmap& source, RyxBitmap& destination, int method, const ScaleTarget* target);
    void clear();
    size_t size() const { return contexts_.size(); }

private:
    std::unordered_map<ScaleKey, SwsContext*, ScaleKeyHash> contexts_;  // Owned contexts.
};

// Keeps its libswscale contexts; convert leaves the source in the destination as BGR24 of the same size.
class FormatConverter {
public:
    bool convert(const RyxBitmap& source, RyxBitmap& destination);

private:
    ScaleContextCache cache_;
};

}  // namespace vms_common::graphics
