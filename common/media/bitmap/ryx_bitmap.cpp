/*
 * Keeps pictures of one to three planes in memory the bitmap owns, views from outside, or holds on
 * loan through a shared holder, and rotates, blends, loads, saves and scales them. Format,
 * alignment and size changes run through relayPlanes, which recomputes strides and grows the
 * blocks; its callers put the old fields back when it refuses. The bitmap's pixel-changing methods
 * first move off lent planes through ownHeld, dropHeld or resize, so a lent frame is not altered
 * for its other users. The scaling functions work out a crop or target rectangle, hand it to the
 * libswscale wrappers and leave the scaler context in the destination for the next call. Nothing
 * here locks, so a bitmap used by several threads needs ordering from outside.
 */
#include "common/media/bitmap/ryx_bitmap.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_handle.h"
#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/bitmap/frame_slot.h"
#include "common/platform/platform_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <turbojpeg.h>

#include <opencv2/core.hpp>

namespace vms_common::graphics {

namespace {

// A BMP larger than this cannot hold a picture within the size bounds; it is not read.
constexpr size_t kBitmapMaxBmpFile = size_t(1) << 30;

// For YUV420P this is the luma plane's figure; rowBytes and computeStrides work out chroma
// themselves. An unknown code gives 0, so its row length comes out as 0 too.
int bitmapBytesPerPixel(int format)
{
    switch (format) {
    case BGR24:
    case RGB24:
        return 3;
    case RGB32:
        return 4;
    case GRAY8:
    case YUV420P:
        return 1;
    default:
        return 0;
    }
}

// Guards the code that steps three bytes per pixel (rotation, halving, border clearing after a
// fit). RGB32 must stay out of it, or those loops would cut pixels apart.
bool bitmapIsPacked24(int format)
{
    return format == BGR24 || format == RGB24;
}

// The packed formats a pixel can be read, written and cleared in.
bool bitmapIsPackedColour(int format)
{
    return bitmapIsPacked24(format) || format == RGB32;
}

// Writes black over count pixels of a packed colour format: zero bytes, and an opaque alpha byte for RGB32.
void bitmapFillBlack(uint8_t* pixels, int64_t count, int format)
{
    // Anything but RGB32 is taken as three bytes a pixel, so callers check bitmapIsPackedColour
    // first; a one-byte format would be overrun threefold.
    if (format != RGB32) {
        std::memset(pixels, 0, static_cast<size_t>(count) * 3);
        return;
    }
    const uint32_t black = 0xFF000000u;
    for (int64_t i = 0; i < count; ++i) {
        std::memcpy(pixels + i * 4, &black, 4);
    }
}

// Rounds a row length up to a multiple of 4 or 16. A BGR24 row of 6 pixels is 18 bytes: (18 + 3) /
// 4 * 4 = 20, or (18 + 15) / 16 * 16 = 32 with align16.
int bitmapAlign(int bytes, bool align16)
{
    const int step = align16 ? 16 : 4;
    return (bytes + step - 1) / step * step;
}

// Built byte by byte, so it works at an unaligned address and on a machine of either byte order.
// The caller makes sure that four bytes are there.
uint32_t bitmapReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

int avPixelFormat(int format)
{
    switch (format) {
    case BGR24:
        return AV_PIX_FMT_BGR24;
    case RGB24:
        return AV_PIX_FMT_RGB24;
    case GRAY8:
        return AV_PIX_FMT_GRAY8;
    case YUV420P:
        return AV_PIX_FMT_YUV420P;
    case RGB32:
        // The machine-order word 0xAARRGGBB lies in memory as B, G, R, A on a little-endian
        // processor, which is libav's BGRA.
        return AV_PIX_FMT_BGRA;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// There is no "none" answer as in avPixelFormat: a code without a case of its own, RGB32 and
// YUV420P included, comes back as three-byte BGR. Callers sort out such formats beforehand.
int tjPixelFormat(int format)
{
    switch (format) {
    case RGB24:
        return TJPF_RGB;
    case GRAY8:
        return TJPF_GRAY;
    default:
        return TJPF_BGR;
    }
}

// An unknown method falls back to nearest-pixel scaling, so the result is a usable flag for any
// input.
int scaleFlags(int method)
{
    switch (method) {
    case Bilinear:
        return SWS_BILINEAR;
    case Area:
        return SWS_AREA;
    case Bicubic:
        return SWS_BICUBIC;
    default:
        return SWS_POINT;
    }
}

RyxBitmap::RyxBitmap(bool ownsMemory) : ownsMemory_(ownsMemory)
{
}

// Makes a view: the pixels stay the caller's and must outlive it. It has one plane, so it cannot
// describe the chroma of a YUV420P picture. Negative sizes become 0, which keeps the row loops
// from running.
RyxBitmap::RyxBitmap(uint8_t* data, int width, int height, int stride, int format)
    : format_(format), planeCount_(1), ownsMemory_(false), width_(std::max(width, 0)), height_(std::max(height, 0))
{
    planes_[0] = data;
    strides_[0] = stride;
}

RyxBitmap::~RyxBitmap()
{
    // Must come before the loop: while planes are held, planes_ points at lent memory and the
    // bitmap's own blocks are parked in ownPlanes_. dropHeld puts them back, so free gets the
    // blocks that malloc returned.
    dropHeld();
    if (ownsMemory_) {
        for (uint8_t*& plane : planes_) {
            std::free(plane);
            plane = nullptr;
        }
    }
    sws_freeContext(scaleContext_);
}

// Bounded by the planes the current format uses, so a chroma block left over from an earlier
// YUV420P layout is not handed out after a change to BGR24.
uint8_t* RyxBitmap::plane(int index) const
{
    return index >= 0 && index < planeCount_ ? planes_[index] : nullptr;
}

int RyxBitmap::stride(int index) const
{
    return index >= 0 && index < kMaxPlanes ? strides_[index] : 0;
}

int RyxBitmap::planeSize(int index) const
{
    return index >= 0 && index < kMaxPlanes ? planeSizes_[index] : 0;
}

int RyxBitmap::planeCapacity(int index) const
{
    return index >= 0 && index < kMaxPlanes ? planeCapacities_[index] : 0;
}

// Bytes of picture in a row, without the padding that stride includes. Chroma rounds up: a YUV420P
// picture 5 wide has 3 bytes per chroma row.
int RyxBitmap::rowBytes(int index) const
{
    if (index < 0 || index >= planeCount_) {
        return 0;
    }
    if (index > 0) {
        return format_ == YUV420P ? (width_ + 1) / 2 : 0;
    }
    return width_ * bitmapBytesPerPixel(format_);
}

int RyxBitmap::planeRows(int index) const
{
    if (index < 0 || index >= planeCount_) {
        return 0;
    }
    return index == 0 ? height_ : (height_ + 1) / 2;
}

// Passes ownership to the caller, who must free the context or give it back through
// setScaleContext. The bitmap forgets it, so its destructor cannot free it a second time.
SwsContext* RyxBitmap::takeScaleContext()
{
    return std::exchange(scaleContext_, nullptr);
}

void RyxBitmap::setScaleContext(SwsContext* context)
{
    // A scaler may return the very context it was given. Without this test it would be freed and
    // then kept as a dangling pointer.
    if (context != scaleContext_) {
        sws_freeContext(scaleContext_);
        scaleContext_ = context;
    }
}

// Repoints a view at other pixels, for instance after a resize or format change has cleared its
// plane. Ignored for an owning bitmap, whose block would otherwise be lost and a foreign pointer
// freed later.
void RyxBitmap::setViewPlane(uint8_t* data, int stride)
{
    if (!ownsMemory_) {
        planes_[0] = data;
        strides_[0] = stride;
    }
}

void RyxBitmap::computeStrides()
{
    switch (format_) {
    case BGR24:
    case RGB24:
    case RGB32:
    case GRAY8:
        strides_[0] = bitmapAlign(width_ * bitmapBytesPerPixel(format_), align16_);
        strides_[1] = strides_[2] = strides_[3] = 0;
        break;
    case YUV420P:
        strides_[0] = bitmapAlign(width_, align16_);
        // libav and TurboJPEG write (width + 1) / 2 chroma bytes per row.
        strides_[1] = strides_[2] = bitmapAlign((width_ + 1) / 2, align16_);
        strides_[3] = 0;
        break;
    default:
        break;  // Codes outside the table keep their strides.
    }
}

void RyxBitmap::clearViewPlanes()
{
    for (int i = 0; i < kMaxPlanes; ++i) {
        planes_[i] = nullptr;
        planeSizes_[i] = 0;
        planeCapacities_[i] = 0;
    }
}

// Fits the planes to the current format, size and alignment. Blocks grow but do not shrink, so
// going back to a smaller size allocates nothing. No planes may be held at this point, since
// planes_ is freed here. On refusal strides_ has already been recomputed, and the caller must
// restore it along with the field it changed.
bool RyxBitmap::relayPlanes(bool keepContent)
{
    computeStrides();
    if (!ownsMemory_) {
        // A view cannot allocate, so it forgets its pointer, which no longer fits the new layout.
        // It stays without pixels until setViewPlane.
        clearViewPlanes();
        return true;
    }
    // An odd height is rounded up so that half of it covers the last chroma row: height 5 gives 6
    // luma rows and 3 chroma rows, which agrees with planeRows.
    const int64_t rows = height_ + (height_ & 1);
    int32_t needed[kMaxPlanes] = {};
    for (int i = 0; i < planeCount_ && i < kMaxPlanes; ++i) {
        const int64_t bytes = (i == 0 ? rows : rows / 2) * strides_[i];
        // Plane sizes are kept as 32-bit values, so the 64-bit product is checked before it is
        // narrowed, with room left for the spare bytes added at allocation.
        if (bytes < 0 || bytes > INT32_MAX - kSpareBytes) {
            return false;
        }
        needed[i] = static_cast<int32_t>(bytes);
    }
    // Every block is allocated before anything changes, so a refusal leaves the planes as they were.
    uint8_t* fresh[kMaxPlanes] = {};
    for (int i = 0; i < kMaxPlanes; ++i) {
        if (needed[i] > planeCapacities_[i]) {
            fresh[i] = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(needed[i]) + kSpareBytes));
            if (!fresh[i]) {
                for (uint8_t* block : fresh) {
                    std::free(block);
                }
                return false;
            }
        }
    }
    for (int i = 0; i < kMaxPlanes; ++i) {
        if (fresh[i]) {
            if (keepContent && planes_[i] && planeSizes_[i] > 0) {
                // Copies bytes, not rows, so old rows land in their places only while the stride
                // is unchanged. Growing the height at the same width keeps the picture; a new
                // stride shears it.
                std::memcpy(fresh[i], planes_[i], static_cast<size_t>(std::min(planeSizes_[i], needed[i])));
            }
            std::free(planes_[i]);
            planes_[i] = fresh[i];
            planeCapacities_[i] = needed[i];
        }
        // Also runs for planes the format does not use: their size becomes 0 while the block and
        // its capacity stay for a later layout.
        planeSizes_[i] = needed[i];
    }
    return true;
}

// Ends a loan and brings the bitmap's own blocks back. The size drops to 0 x 0, because those
// blocks may be too small for the lent picture; the next resize then really lays them out instead
// of returning early on an equal size.
void RyxBitmap::dropHeld()
{
    if (!holder_) {
        return;
    }
    for (int i = 0; i < kMaxPlanes; ++i) {
        planes_[i] = ownPlanes_[i];
        planeCapacities_[i] = ownCapacities_[i];
        planeSizes_[i] = 0;
        ownPlanes_[i] = nullptr;
        ownCapacities_[i] = 0;
    }
    width_ = 0;
    height_ = 0;
    computeStrides();
    // Released last, when no plane points into the lent pixels any more, since this may be the
    // reference that keeps them alive.
    holder_.reset();
}

// Turns a held picture into one of the same size in the bitmap's own memory. Methods that
// overwrite everything pass false and skip the copy. If the memory cannot be had, the bitmap is
// left at 0 x 0, so callers test their planes afterwards.
void RyxBitmap::ownHeld(bool keepContent)
{
    if (!holder_) {
        return;
    }
    // The held planes stay alive through this copy of the holder until their pixels are taken.
    const std::shared_ptr<const void> keep = holder_;
    const uint8_t* held[kMaxPlanes] = {planes_[0], planes_[1], planes_[2], planes_[3]};
    int32_t heldStrides[kMaxPlanes];
    std::copy(std::begin(strides_), std::end(strides_), heldStrides);
    const int32_t width = width_;
    const int32_t height = height_;
    dropHeld();
    // resize calls ownHeld itself for a held bitmap, but the holder is already gone here, so the
    // two do not recurse.
    if (!resize(width, height, false)) {
        return;
    }
    for (int i = 0; keepContent && i < planeCount_; ++i) {
        // Lent rows may be padded differently from the bitmap's own, so rows are copied one by
        // one, and no further than the shorter of the two strides.
        const int bytes = std::min({rowBytes(i), heldStrides[i], strides_[i]});
        for (int row = 0; held[i] && planes_[i] && row < planeRows(i); ++row) {
            std::memcpy(planes_[i] + int64_t(row) * strides_[i], held[i] + int64_t(row) * heldStrides[i],
                        static_cast<size_t>(bytes));
        }
    }
}

// Shows lent planes without copying them; holder keeps them alive until dropHeld. Views are
// refused, as are a null holder and sizes resize would refuse, and a refusal leaves the bitmap
// unchanged, including a frame it already holds. The lender's planes must really have the rows and
// strides stated.
bool RyxBitmap::holdPlanes(int format, int width, int height, uint8_t* const planes[3], const int strides[3],
                           std::shared_ptr<const void> holder)
{
    if (!ownsMemory_ || !holder || width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension ||
        int64_t{width} * height > kova::kMaxPicturePixels) {
        return false;
    }
    // Has to run before the parking loop. With an earlier loan still in place, the loop would park
    // the lent pointers as the bitmap's own, and they would be freed later.
    dropHeld();
    for (int i = 0; i < kMaxPlanes; ++i) {
        ownPlanes_[i] = planes_[i];
        ownCapacities_[i] = planeCapacities_[i];
        planes_[i] = nullptr;
        strides_[i] = 0;
        planeSizes_[i] = 0;
        planeCapacities_[i] = 0;
    }
    format_ = format;
    planeCount_ = format == YUV420P ? 3 : 1;
    width_ = width;
    height_ = height;
    holder_ = std::move(holder);
    for (int i = 0; i < planeCount_ && i < 3; ++i) {
        planes_[i] = planes[i];
        strides_[i] = strides[i];
        // Held planes have a size but a capacity of 0, because the bitmap may not reuse or free
        // that memory.
        planeSizes_[i] = static_cast<int32_t>(std::min<int64_t>(int64_t(planeRows(i)) * strides[i], INT32_MAX));
    }
    return true;
}

// Keeps the size but not the picture: the pixels are unspecified afterwards, and a view loses its
// plane. A failed allocation is not reported but rolled back, so callers compare format() with
// what they asked for.
void RyxBitmap::setFormat(int format)
{
    if (format == format_) {
        return;
    }
    ownHeld(false);
    const int32_t oldFormat = format_;
    const int32_t oldCount = planeCount_;
    int32_t oldStrides[kMaxPlanes];
    std::copy(std::begin(strides_), std::end(strides_), oldStrides);
    format_ = format;
    planeCount_ = format == YUV420P ? 3 : 1;
    if (!relayPlanes(false)) {
        format_ = oldFormat;
        planeCount_ = oldCount;
        std::copy(std::begin(oldStrides), std::end(oldStrides), strides_);
    }
}

void RyxBitmap::setAlign16(bool on)
{
    if (on == align16_) {
        return;
    }
    // Lent planes come with strides of their own, so the bitmap moves to its own memory before the
    // new alignment is laid out.
    ownHeld(false);
    int32_t oldStrides[kMaxPlanes];
    std::copy(std::begin(strides_), std::end(strides_), oldStrides);
    align16_ = on;
    if (!relayPlanes(false)) {
        align16_ = !on;
        std::copy(std::begin(oldStrides), std::end(oldStrides), strides_);
    }
}

// The limits are checked before anything is touched, so a refused size leaves even a held frame in
// place. Blocks large enough are reused, hence without keepContent the pixels are unspecified. A
// view given a new size loses its plane.
bool RyxBitmap::resize(int width, int height, bool keepContent)
{
    if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension ||
        int64_t{width} * height > kova::kMaxPicturePixels) {
        return false;
    }
    if (holder_) {
        // Whoever resizes writes next: into planes of the bitmap's own.
        if (keepContent) {
            ownHeld(true);
        } else {
            dropHeld();
        }
    }
    // Comes after the loan has been dealt with: resizing a held bitmap to its present size must
    // still give it writable memory.
    if (width == width_ && height == height_) {
        return true;
    }
    const int32_t oldWidth = width_;
    const int32_t oldHeight = height_;
    int32_t oldStrides[kMaxPlanes];
    std::copy(std::begin(strides_), std::end(strides_), oldStrides);
    width_ = width;
    height_ = height;
    if (!relayPlanes(keepContent)) {
        width_ = oldWidth;
        height_ = oldHeight;
        std::copy(std::begin(oldStrides), std::end(oldStrides), strides_);
        return false;
    }
    return true;
}

// Gives the memory back, which resize(0, 0) does not do. Format and alignment stay.
void RyxBitmap::freeData()
{
    dropHeld();
    if (width_ == 0 && height_ == 0 && planeCapacities_[0] == 0) {
        return;
    }
    width_ = 0;
    height_ = 0;
    if (ownsMemory_) {
        for (uint8_t* plane : planes_) {
            std::free(plane);
        }
    }
    // Needed for owning bitmaps too: the pointers have just been freed, and the destructor would
    // free them again.
    clearViewPlanes();
    computeStrides();
}

// Takes over format, alignment, size and pixels, while the scaler context stays the bitmap's own.
// A view as target is refused. After a failure part of the new layout may already be in force.
bool RyxBitmap::copyFrom(const RyxBitmap& source)
{
    if (!ownsMemory_) {
        return false;
    }
    if (&source == this) {
        // Copying a held bitmap onto itself is a way to make it own its picture.
        ownHeld(true);
        return true;
    }
    dropHeld();
    // Laid out from scratch in the source's shape; nothing of the old content is kept.
    setFormat(source.format_);
    setAlign16(source.align16_);
    // setFormat and setAlign16 roll back silently, so their outcome is read back before pixels are
    // copied into a layout that may not match.
    if (format_ != source.format_ || align16_ != source.align16_ || !resize(source.width_, source.height_, false)) {
        return false;
    }
    const int count = std::min(planeCount_, source.planeCount_);
    for (int i = 0; i < count; ++i) {
        const uint8_t* from = source.planes_[i];
        uint8_t* to = planes_[i];
        if (!from || !to) {
            continue;
        }
        // Two owned planes with equal strides are laid out alike and go over in one copy, padding
        // included. A view or a held plane may end at its last pixel or have a neighbour's pixels
        // between its rows, so those go row by row.
        if (source.ownsMemory_ && !source.holder_ && source.strides_[i] == strides_[i]) {
            std::memcpy(to, from, static_cast<size_t>(std::min(source.planeSizes_[i], planeSizes_[i])));
            continue;
        }
        const int bytes = std::min({rowBytes(i), source.strides_[i], strides_[i]});
        for (int row = 0; row < planeRows(i); ++row) {
            std::memcpy(to + int64_t(row) * strides_[i], from + int64_t(row) * source.strides_[i],
                        static_cast<size_t>(bytes));
        }
    }
    return true;
}

// Exchanges pointers and sizes, not pixels, so it costs the same for any picture. The scaler
// contexts change sides as well; a caller who wants each bitmap to keep its own has to exchange
// them back.
void RyxBitmap::swap(RyxBitmap& other) noexcept
{
    std::swap(format_, other.format_);
    std::swap(planeCount_, other.planeCount_);
    std::swap(ownsMemory_, other.ownsMemory_);
    std::swap(planes_, other.planes_);
    std::swap(planeSizes_, other.planeSizes_);
    std::swap(planeCapacities_, other.planeCapacities_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(strides_, other.strides_);
    std::swap(align16_, other.align16_);
    std::swap(scaleContext_, other.scaleContext_);
    std::swap(holder_, other.holder_);
    std::swap(ownPlanes_, other.ownPlanes_);
    std::swap(ownCapacities_, other.ownCapacities_);
}

void RyxBitmap::clear()
{
    ownHeld(false);
    for (int i = 0; i < planeCount_ && i < 3; ++i) {
        uint8_t* p = planes_[i];
        if (!p) {
            continue;
        }
        if (format_ == RGB32) {
            for (int row = 0; row < planeRows(i); ++row) {
                bitmapFillBlack(p + int64_t(row) * strides_[i], width_, format_);
            }
            continue;
        }
        // Chroma is centred on 128, so zeros there would tint the picture green.
        const int value = (format_ == YUV420P && i > 0) ? 128 : 0;
        if (ownsMemory_) {
            std::memset(p, value, static_cast<size_t>(planeSizes_[i]));
        } else {
            // A view clears only its own area: a sub-area of a larger picture keeps the rest.
            for (int row = 0; row < planeRows(i); ++row) {
                std::memset(p + int64_t(row) * strides_[i], value, static_cast<size_t>(rowBytes(i)));
            }
        }
    }
}

// Returns 0x00RRGGBB whatever the byte order in memory: red 255, green 128, blue 0 reads as
// 0xFF8000. RGB32 leaves its alpha out, and GRAY8 gives the bare grey value in the low byte.
// Positions outside and formats not handled give 0, which cannot be told from black.
uint32_t RyxBitmap::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !planes_[0]) {
        return 0;
    }
    const uint8_t* row = planes_[0] + int64_t(y) * strides_[0];
    switch (format_) {
    case BGR24: {
        const uint8_t* p = row + x * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case RGB24: {
        const uint8_t* p = row + x * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    case RGB32: {
        const uint8_t* p = row + x * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case GRAY8:
        return row[x];
    default:
        return 0;
    }
}

void RyxBitmap::setPixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue)
{
    // The first write to a held bitmap copies the whole picture; later ones go straight to the
    // bitmap's own memory.
    ownHeld(true);
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !planes_[0] || !bitmapIsPackedColour(format_)) {
        return;
    }
    uint8_t* p = planes_[0] + int64_t(y) * strides_[0] + x * bitmapBytesPerPixel(format_);
    if (format_ == RGB32) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        p[3] = 255;
    } else if (format_ == BGR24) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    } else {
        p[0] = red;
        p[1] = green;
        p[2] = blue;
    }
}

float RyxBitmap::aspectRatio() const
{
    return height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 0.0f;
}

// Blackens the borders around a rectangle that touches the picture's edges on one axis, as
// scaleBitmapFit makes them. Each side is decided alone: a gap on the left clears columns,
// otherwise the rows above go, and likewise for right and below. A rectangle inset on both axes
// gets its side columns cleared, not its top and bottom.
void RyxBitmap::clearOutside(int x, int y, int w, int h)
{
    ownHeld(true);
    if (!bitmapIsPackedColour(format_) || !planes_[0]) {
        return;
    }
    uint8_t* base = planes_[0];
    const int stride = strides_[0];
    const int pixelBytes = bitmapBytesPerPixel(format_);
    auto zeroColumns = [&](int from, int to) {
        from = std::clamp(from, 0, width_);
        to = std::clamp(to, 0, width_);
        if (from < to) {
            for (int row = 0; row < height_; ++row) {
                bitmapFillBlack(base + int64_t(row) * stride + from * pixelBytes, to - from, format_);
            }
        }
    };
    auto zeroRows = [&](int from, int to) {
        from = std::clamp(from, 0, height_);
        to = std::clamp(to, 0, height_);
        for (int row = from; row < to; ++row) {
            bitmapFillBlack(base + int64_t(row) * stride, width_, format_);
        }
    };
    if (x > 0) {
        zeroColumns(0, x);
    } else {
        zeroRows(0, y);
    }
    // Summed in 64 bits, so a large x and w cannot overflow before the comparison.
    const int64_t right = int64_t(x) + w;
    if (right < width_) {
        zeroColumns(static_cast<int>(std::max<int64_t>(right, 0)), width_);
    } else {
        zeroRows(static_cast<int>(std::clamp<int64_t>(int64_t(y) + h, 0, height_)), height_);
    }
}

// Doubles the lines of a field stored in the upper half of the picture: row a is written to rows
// 2a and 2a + 1. At height 480, row 239 goes to 479 and 478, and row 1 to 3 and 2. With an odd
// height the last row is not touched.
void RyxBitmap::expandField()
{
    ownHeld(true);
    const int bytes = rowBytes(0);
    // Relies on the numeric order of the format codes: those from BGR24 to GRAY8 pass. A code
    // added between them would be let in here and in deinterlace.
    if (format_ > GRAY8 || format_ < BGR24 || !planes_[0] || bytes <= 0) {
        return;
    }
    const int stride = strides_[0];
    // Bottom-up, so no source row is overwritten before it is used.
    for (int a = height_ / 2 - 1; a >= 0; --a) {
        const uint8_t* from = planes_[0] + int64_t(a) * stride;
        std::memcpy(planes_[0] + int64_t(2 * a + 1) * stride, from, static_cast<size_t>(bytes));
        // Row 0 is already in its place, and memcpy must not be given the same source and target.
        if (a > 0) {
            std::memcpy(planes_[0] + int64_t(2 * a) * stride, from, static_cast<size_t>(bytes));
        }
    }
}

// Replaces each odd row with the even row above it, dropping one field. At height 5, row 0 goes to
// 1 and row 2 to 3, while row 4 has no partner and stays.
void RyxBitmap::deinterlace()
{
    ownHeld(true);
    const int bytes = rowBytes(0);
    if (format_ > GRAY8 || format_ < BGR24 || !planes_[0] || bytes <= 0) {
        return;
    }
    const int stride = strides_[0];
    for (int i = 0; i < height_ - 1; i += 2) {
        std::memcpy(planes_[0] + int64_t(i + 1) * stride, planes_[0] + int64_t(i) * stride, static_cast<size_t>(bytes));
    }
}

// Refusals are silent and leave the destination's pixels alone. Angles other than 0, 90, 180 and
// 270 are refused.
void RyxBitmap::rotateTo(RyxBitmap& destination, int degrees) const
{
    if (!bitmapIsPacked24(format_) || &destination == this) {
        return;
    }
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) {
        return;
    }
    // The destination keeps its format; a destination of another pixel size would be overrun.
    if (!bitmapIsPacked24(destination.format())) {
        return;
    }
    const bool swapped = degrees == 90 || degrees == 270;
    const int w = swapped ? height_ : width_;
    const int h = swapped ? width_ : height_;
    // The destination must be in the rotated shape before rotateImage runs. A view works only if
    // it already has that size, since resizing it clears its plane and the null test then stops
    // here.
    if (!destination.resize(w, h, false) || !planes_[0] || !destination.plane(0) || width_ == 0 || height_ == 0) {
        return;
    }
    rotateImage(planes_[0], width_, height_, strides_[0], destination.plane(0), w, h, destination.stride(0), degrees);
}

// Lines are repaired before rotating, because field lines are rows only in the unrotated picture.
// The repair happens in this bitmap; destination is written only for a positive rotation, so with
// 0 the caller reads the result here.
void RyxBitmap::postProcess(RyxBitmap& destination, bool halfHeight, bool interlaced, int rotation)
{
    const bool lineFormat = format_ == BGR24 || format_ == RGB24 || format_ == GRAY8;
    if (halfHeight) {
        if (lineFormat && height_ > 0) {
            // Whole-number division tells a bare field from a full-height buffer. 704 x 288 gives
            // 2, so the height is doubled to 576 first, with the width and thus the rows
            // unchanged; 704 x 576 gives 1 and is expanded as it is.
            if (width_ / height_ > 1) {
                resize(width_, height_ * 2, true);
            }
            expandField();
        }
    } else if (interlaced) {
        deinterlace();
    }
    if (rotation > 0 && &destination != this) {
        rotateTo(destination, rotation);
    }
}

// Reads the pixel offset, width and height from the 54 bytes of BMP headers, then takes the pixel
// bytes as they lie, in file row order. The caller sets the format beforehand. BMP rows are padded
// to 4 bytes, which matches the strides here while 16-byte alignment is off. A negative height is
// refused.
bool RyxBitmap::loadBmpData(const uint8_t* data, size_t size)
{
    if (!data || size < 54) {
        return false;
    }
    const uint32_t offset = bitmapReadLe32(data + 10);
    const int32_t width = static_cast<int32_t>(bitmapReadLe32(data + 18));
    const int32_t height = static_cast<int32_t>(bitmapReadLe32(data + 22));
    if (offset >= size || !kova::pictureSizeAllowed(width, height)) {
        return false;
    }
    if (!resize(width, height, false) || !planes_[0]) {
        return false;
    }
    // Bounded by both the plane and the bytes that follow the offset, so neither a short file nor
    // trailing data leads the copy out of range.
    const size_t count = std::min<size_t>(static_cast<size_t>(planeSizes_[0]), size - offset);
    std::memcpy(planes_[0], data + offset, count);
    return true;
}

bool RyxBitmap::loadBmp(const std::string& path)
{
    if (!kova::FileExists(path)) {
        return false;
    }
    FILE* file = kova::fopenUtf8(path, "rb");
    if (!file) {
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    bool tooLarge = false;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) {
            break;
        }
        // Tested before the insert, so the buffer does not pass the limit however long the file
        // turns out to be.
        if (bytes.size() + got > kBitmapMaxBmpFile) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return !tooLarge && loadBmpData(bytes.data(), bytes.size());
}

bool RyxBitmap::saveRaw(const std::string& path) const
{
    if (format_ != BGR24 && format_ != RGB24 && format_ != GRAY8) {
        return false;
    }
    // Writes bare plane bytes with row padding and no header, so a reader must know size, format
    // and stride. For a bitmap laid out in its own memory, an odd height adds a row: 5 rows are
    // saved as 6.
    size_t count = ownsMemory_ ? static_cast<size_t>(planeSizes_[0]) : size_t(std::max(strides_[0], 0)) * height_;
    const char* data = reinterpret_cast<const char*>(planes_[0]);
    if (!data) {
        count = 0;
        // A bitmap without pixels still writes a file, an empty one.
        data = "";
    }
    return vexor::platform::saveFileAtomically(path, std::string_view(data, count)) == 0;
}

bool RyxBitmap::drawToWindow(FrameSlot& window) const
{
    return window.publish(*this);
}

// The size goes to zero first, so the two setters have no pixels to lay out and cannot run short
// of memory. resize also ends a loan. The bitmap's own blocks stay allocated for its next use.
void BitmapResetPolicy::reset(RyxBitmap* bitmap) const
{
    if (bitmap) {
        bitmap->resize(0, 0, false);
        bitmap->setFormat(BGR24);
        bitmap->setAlign16(false);
    }
}

// Turns three-byte pixels clockwise between two separate buffers; the byte order within a pixel is
// not changed.
bool rotateImage(const uint8_t* src, int width, int height, int srcStride, uint8_t* dst, int dstWidth, int dstHeight,
                 int dstStride, int degrees)
{
    if (!src || !dst || width <= 0 || height <= 0) {
        return false;
    }
    const bool swapped = degrees == 90 || degrees == 270;
    // The sizes must match exactly: given a target of another shape, OpenCV would allocate a new
    // one and dst would stay unwritten.
    if ((degrees != 0 && degrees != 180 && !swapped) || dstWidth != (swapped ? height : width) ||
        dstHeight != (swapped ? width : height)) {
        return false;
    }
    const cv::Mat from(height, width, CV_8UC3, const_cast<uint8_t*>(src), static_cast<size_t>(srcStride));
    cv::Mat to(dstHeight, dstWidth, CV_8UC3, dst, static_cast<size_t>(dstStride));
    switch (degrees) {
    case 0:
        from.copyTo(to);
        break;
    case 90:
        cv::transpose(from, to);
        // Transposing moves row r, column c to row c, column r; mirroring left to right then
        // completes the clockwise turn. In a 3 x 2 picture the top-left pixel ends at the top
        // right of the 2 x 3 result. For 270 the mirroring is top to bottom, and it ends at the
        // bottom left.
        cv::flip(to, to, 1);
        break;
    case 180:
        cv::flip(from, to, -1);
        break;
    default:
        cv::transpose(from, to);
        cv::flip(to, to, 0);
        break;
    }
    return true;
}

// alpha, from 0 to 255, is the weight of what dst already holds: 255 keeps dst, 0 replaces it with
// src. With dst 100, src 200 and alpha 51 the result is 0.2 * 100 + 0.8 * 200 = 180.
void blendImages(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height, int alpha)
{
    if (!dst || !src || width <= 0 || height <= 0) {
        return;
    }
    cv::Mat to(height, width, CV_8UC3, dst, static_cast<size_t>(dstStride));
    const cv::Mat from(height, width, CV_8UC3, const_cast<uint8_t*>(src), static_cast<size_t>(srcStride));
    cv::addWeighted(to, alpha / 255.0, from, (255 - alpha) / 255.0, 0.0, to);
}

// True while the halved picture still covers w x h: 1920 x 1080 can be halved for 960 x 540, but
// not for 961 x 540.
bool canHalve(const RyxBitmap& bitmap, int w, int h)
{
    return bitmap.width() / 2 >= w && bitmap.height() / 2 >= h;
}

// Makes each pixel the average of a 2 x 2 block, rounded down. An odd last row or column is
// dropped, so 5 becomes 2. Refusals are silent.
void halveBitmap(RyxBitmap& destination, const RyxBitmap& source)
{
    if (!bitmapIsPacked24(source.format()) || &destination == &source) {
        return;
    }
    destination.setFormat(source.format());
    const int w = source.width() / 2;
    const int h = source.height() / 2;
    if (destination.format() != source.format() || !destination.resize(w, h, false)) {
        return;
    }
    const uint8_t* from = source.plane(0);
    uint8_t* to = destination.plane(0);
    if (!from || !to) {
        return;
    }
    const int srcStride = source.stride(0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* upper = from + int64_t(2 * y) * srcStride;
        const uint8_t* lower = upper + srcStride;
        uint8_t* out = to + int64_t(y) * destination.stride(0);
        for (int x = 0; x < w * 3; ++x) {
            // Finds the left source byte of the same channel. For x = 4 (green of output pixel 1)
            // it is 1 * 6 + 1 = 7, the green of source pixel 2, and column + 3 = 10 is that of
            // pixel 3.
            const int column = (x / 3) * 6 + x % 3;
            out[x] = static_cast<uint8_t>((upper[column] + upper[column + 3] + lower[column] + lower[column + 3]) >> 2);
        }
    }
}

namespace {

// Scales a crop of source onto a destination area through the converter of the format; the context
// cached in the destination is used and replaced.
void bitmapScaleInto(const RyxBitmap& source, int x, int y, int w, int h, RyxBitmap& destination, int left, int top,
                     int dw, int dh, int method)
{
    // From here the context belongs to this function, so each way out must either free it or store
    // its successor in the destination.
    SwsContext* cached = destination.takeScaleContext();
    const bool usable = w > 0 && h > 0 && dw > 0 && dh > 0 && source.plane(0) && destination.plane(0);
    if (!usable) {
        // libswscale refuses degenerate sizes; the cached context goes with it.
        ScaleContextHolder dropped(cached);
        return;
    }
    SwsContext* next = nullptr;
    switch (source.format()) {
    case BGR24:
    case RGB24: {
        uint8_t* to = destination.plane(0) + int64_t(top) * destination.stride(0) + left * 3;
        next = source.format() == BGR24 ? scaleBgr24(cached, source.plane(0), source.stride(0), x, y, w, h, to,
                                                     destination.stride(0), dw, dh, method)
                                        : scaleRgb24(cached, source.plane(0), source.stride(0), x, y, w, h, to,
                                                     destination.stride(0), dw, dh, method);
        break;
    }
    case YUV420P: {
        const uint8_t* src[3] = {source.plane(0), source.plane(1), source.plane(2)};
        const int srcStrides[3] = {source.stride(0), source.stride(1), source.stride(2)};
        if (!src[1] || !src[2] || !destination.plane(1) || !destination.plane(2)) {
            ScaleContextHolder dropped(cached);
            return;
        }
        // Chroma has half the resolution, so the target offsets are halved too: top 60 starts at
        // chroma row 30.
        uint8_t* dst[3] = {
            destination.plane(0) + int64_t(top) * destination.stride(0) + left,
            destination.plane(1) + int64_t(top / 2) * destination.stride(1) + left / 2,
            destination.plane(2) + int64_t(top / 2) * destination.stride(2) + left / 2,
        };
        const int dstStrides[3] = {destination.stride(0), destination.stride(1), destination.stride(2)};
        next = scaleYuv420(cached, src, srcStrides, x, y, w, h, dst, dstStrides, dw, dh, method);
        break;
    }
    default:
        ScaleContextHolder dropped(cached);
        return;
    }
    destination.setScaleContext(next);
}

bool bitmapScalable(int format)
{
    return format == BGR24 || format == RGB24 || format == YUV420P;
}

}  // namespace

// Fits the whole source into the destination without distortion and centres it; right and bottom
// of the returned rectangle are one past the picture. 1920 x 1080 into 640 x 480 gives height 640
// / 1.778 = 360 and top (480 - 360) / 2 = 60, so {0, 60, 640, 420}. A refused call returns a
// default rectangle.
ScaleRect scaleBitmapFit(const RyxBitmap& source, RyxBitmap& destination, int method, bool clearBorders)
{
    ScaleRect rect;
    if (!bitmapScalable(source.format()) || &source == &destination) {
        return rect;
    }
    if (destination.format() != source.format()) {
        destination.setFormat(source.format());
        if (destination.format() != source.format()) {
            return rect;
        }
    }
    const int dw = destination.width();
    const int dh = destination.height();
    const float sourceRatio = source.aspectRatio();
    const float destinationRatio = destination.aspectRatio();
    int left = 0;
    int top = 0;
    int sw = dw;
    int sh = dh;
    // Ratios are zero or more, so the source ratio is above zero in this branch and can be divided
    // by. An empty source has ratio 0 and takes the other one, where the width becomes 0 and
    // nothing is scaled.
    if (sourceRatio > destinationRatio) {
        sh = std::clamp(static_cast<int>(static_cast<float>(dw) / sourceRatio), 0, dh);
        top = (dh - sh) / 2;
    } else if (destinationRatio > sourceRatio) {
        sw = std::clamp(static_cast<int>(static_cast<float>(dh) * sourceRatio), 0, dw);
        left = (dw - sw) / 2;
    }
    rect = {left, top, left + sw, top + sh};
    // With a view on either side no pixels are scaled, but the rectangle is still worked out and
    // returned.
    if (source.ownsMemory() && destination.ownsMemory()) {
        bitmapScaleInto(source, 0, 0, source.width(), source.height(), destination, left, top, sw, sh, method);
    }
    // YUV420P borders keep their old content, so a caller who wants them black clears the
    // destination first.
    if (clearBorders && bitmapIsPacked24(destination.format())) {
        destination.clearOutside(left, top, sw, sh);
    }
    return rect;
}

// Covers the whole destination by cropping the source evenly on one axis. 1920 x 1080 into 640 x
// 480 keeps 1080 * 1.333 = 1440 columns, starting at (1920 - 1440) / 2 = 240.
ScaleRect scaleBitmapFill(const RyxBitmap& source, RyxBitmap& destination, int method)
{
    ScaleRect rect;
    if (!bitmapScalable(source.format()) || &source == &destination) {
        return rect;
    }
    if (destination.format() != source.format()) {
        destination.setFormat(source.format());
        if (destination.format() != source.format()) {
            return rect;
        }
    }
    const int sw = source.width();
    const int sh = source.height();
    const float sourceRatio = source.aspectRatio();
    const float destinationRatio = destination.aspectRatio();
    int x = 0;
    int y = 0;
    int cw = sw;
    int ch = sh;
    if (destinationRatio > sourceRatio) {
        ch = destinationRatio > 0 ? std::clamp(static_cast<int>(static_cast<float>(sw) / destinationRatio), 0, sh) : 0;
        y = (sh - ch) / 2;
    } else {
        cw = std::clamp(static_cast<int>(static_cast<float>(sh) * destinationRatio), 0, sw);
        x = (sw - cw) / 2;
    }
    // Right and bottom are the last column and row here, 639 and 479 for 640 x 480, unlike the
    // one-past values of scaleBitmapFit.
    rect = {0, 0, destination.width() - 1, destination.height() - 1};
    if (source.ownsMemory() && destination.ownsMemory()) {
        bitmapScaleInto(source, x, y, cw, ch, destination, 0, 0, destination.width(), destination.height(), method);
    }
    return rect;
}

// clearBorders has no effect with fill, which leaves no borders. The returned rectangle follows
// the convention of the function chosen.
ScaleRect scaleBitmap(const RyxBitmap& source, RyxBitmap& destination, int method, bool clearBorders, bool fill)
{
    return fill ? scaleBitmapFill(source, destination, method)
                : scaleBitmapFit(source, destination, method, clearBorders);
}

}  // namespace vms_common::graphics
