// vms_common::graphics::RyxBitmap: the picture in memory that every video path shares. Decoders write
// into it, the display renders into it, overlays draw on it, snapshots are encoded from it.
//
//   RyxBitmap frame;                      // BGR24, 0 x 0, owns its planes
//   frame.setFormat(YUV420P);
//   frame.resize(1280, 720, false);       // planes grow once, then are reused frame after frame
//   uint8_t* luma = frame.plane(0);       // rows top-down, frame.stride(0) bytes apart
//
// Layout: rows are padded to a multiple of 4 bytes (16 with setAlign16), so a BGR24 bitmap has exactly the
// memory of a top-down 24-bit DIB. Plane sizes count an even number of rows; every plane is followed by 16
// spare bytes that vectorised scalers may touch. YUV420P chroma planes are (width + 1) / 2 pixels wide and
// (height + 1) / 2 rows high, the sizes libav and TurboJPEG write, so odd sizes never write past a row.
//
// Memory: an owning bitmap only grows its planes (capacities are kept until freeData or destruction), so
// a pooled bitmap allocates nothing once it has reached its working size. A view (ownsMemory false) never
// allocates or frees pixels: its user points plane 0 at memory owned elsewhere with setViewPlane; a change
// of size or format on a view clears its plane pointers.
//
// Bounds: sizes beyond the picture size limit (kMaxDimension per side, kova::kMaxPicturePixels in all) are
// refused (a picture header from a peer cannot make the process allocate gigabytes, nor a pooled bitmap keep
// them), and so are allocations the heap refuses; resize then returns false and leaves the bitmap as it was.
//
// Shared planes: an owning bitmap can instead show planes that someone else owns and keeps alive through
// a holder (a decoder's reference-counted picture, see holdPlanes). Such planes are read-only: every change
// of the bitmap (resize, format, alignment, clear, copyFrom into it, a pixel write, the pool's reset) first
// lets go of them and works on the bitmap's own planes again. The holder keeps the memory valid for as long
// as the bitmap shows it, also after whoever made it (the decoder) is gone.
//
// A bitmap has no lock: one thread uses it at a time.
#pragma once

#include "common/base/scaling/picture_size_limit.h"

#include <cstdint>
#include <memory>
#include <string>

struct SwsContext;

namespace vms_common::graphics {

class FrameSlot;

// Pixel format codes; the numbers are stored and exchanged, so they never change.
enum PixelFormat : int32_t {
    BGR24 = 0,
    RGB24 = 1,
    GRAY8 = 2,
    YUV420P = 3,
    // Four bytes a pixel, blue, green, red and 255 in memory: the word 0xFFRRGGBB of QImage::Format_RGB32 and
    // libav's AV_PIX_FMT_BGRA, so a picture scaled into it is painted without another conversion.
    RGB32 = 4,
};

// Interpolation of the scaling functions; any other code scales as Nearest.
enum ScaleMethod : int32_t {
    Nearest = 0,
    Bilinear = 1,
    Area = 2,
    Bicubic = 3,
};

// Where a scaling put the picture, in destination pixels.
struct ScaleRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The libav pixel format (an AVPixelFormat value) of a format code; -1 for codes outside the table.
int avPixelFormat(int format);
// The TurboJPEG pixel format: TJPF_RGB for RGB24, TJPF_GRAY for GRAY8, TJPF_BGR for every other code.
int tjPixelFormat(int format);
// The libswscale flag of a ScaleMethod code (SWS_POINT for unknown codes).
int scaleFlags(int method);

class RyxBitmap {
public:
    static constexpr int kMaxPlanes = 4;
    static constexpr int kSpareBytes = 16;
    static constexpr int kMaxDimension = kova::kMaxPictureSide;

    // Empty BGR24 bitmap, 0 x 0, rows aligned to 4 bytes.
    explicit RyxBitmap(bool ownsMemory = true);
    // View on outside memory: plane 0 is data with the given stride; plane sizes and capacities 0, one
    // plane whatever the format. The memory stays its owner's.
    RyxBitmap(uint8_t* data, int width, int height, int stride, int format);
    ~RyxBitmap();
    RyxBitmap(const RyxBitmap&) = delete;
    RyxBitmap& operator=(const RyxBitmap&) = delete;

    int format() const { return format_; }
    int planeCount() const { return planeCount_; }
    bool ownsMemory() const { return ownsMemory_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool align16() const { return align16_; }
    // Start of a plane; null for planes the format does not use.
    uint8_t* plane(int index) const;
    int stride(int index) const;
    // Bytes of a plane in use for the current size (0 for views).
    int planeSize(int index) const;
    // Bytes allocated for a plane, without the spare bytes.
    int planeCapacity(int index) const;
    // Bytes of one row of a plane before alignment (width x 3 for BGR24, (width + 1) / 2 for chroma).
    int rowBytes(int index) const;
    // Rows of a plane (height, or (height + 1) / 2 for chroma).
    int planeRows(int index) const;

    // The libswscale context of the last scaling into this bitmap, owned by the bitmap; null when none.
    SwsContext* scaleContext() const { return scaleContext_; }
    // Hands the context to the caller, who gives the one now in use back with setScaleContext.
    SwsContext* takeScaleContext();
    // Takes ownership; a different context held before is freed.
    void setScaleContext(SwsContext* context);

    // Views only: plane 0 becomes data with the given stride.
    void setViewPlane(uint8_t* data, int stride);

    // A change re-lays the planes without keeping content.
    void setFormat(int format);
    void setAlign16(bool on);
    // Nothing (true) for the current size; false, changing nothing, for a negative size, a size beyond the
    // picture size limit or an allocation the heap refuses. keepContent copies the bytes in use into grown
    // planes.
    bool resize(int width, int height, bool keepContent);
    // Size 0 x 0 and all plane memory released.
    void freeData();
    // Shows planes held by someone else instead of its own (owning bitmaps only; false for a view or a size
    // beyond the limits): format, size and per-plane start and stride as given; holder keeps the memory alive
    // and is released at the next change of the bitmap or its destruction. Nothing is copied or allocated.
    bool holdPlanes(int format, int width, int height, uint8_t* const planes[3], const int strides[3],
                    std::shared_ptr<const void> holder);
    // True while the bitmap shows held planes (they must not be written).
    bool holdsPlanes() const { return static_cast<bool>(holder_); }
    // Takes the source's format, alignment and size and copies its pixels row by row (a view source
    // too). False when this bitmap is a view or cannot take the size.
    bool copyFrom(const RyxBitmap& source);
    // Exchanges every field, scaler context included.
    void swap(RyxBitmap& other) noexcept;
    // Black: 0 bytes, 128 for the chroma planes of YUV420P, opaque black words for RGB32.
    void clear();

    // 0xRRGGBB for BGR24, RGB24 and RGB32, the grey value for GRAY8; 0 outside the picture or for YUV420P.
    uint32_t pixel(int x, int y) const;
    // BGR24, RGB24 and RGB32 only, inside the picture only.
    void setPixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue);
    // width / height, 0 when the height is not positive.
    float aspectRatio() const;
    // BGR24, RGB24 and RGB32: blackens the bars around a centred rectangle (the two bars a fit scaling
    // leaves).
    void clearOutside(int x, int y, int w, int h);
    // BGR24, RGB24, GRAY8: line-doubles the upper half of the rows over the whole height.
    void expandField();
    // BGR24, RGB24, GRAY8: copies every even row over the odd row below it.
    void deinterlace();
    // BGR24 and RGB24: writes the picture turned clockwise by 0, 90, 180 or 270 degrees into destination,
    // which must have the same format. Other angles or formats change nothing.
    void rotateTo(RyxBitmap& destination, int degrees) const;
    // The finishing steps of a decoded picture: field expansion or deinterlacing on this bitmap, then,
    // when rotation is above 0 and destination is another bitmap, the rotation into it.
    void postProcess(RyxBitmap& destination, bool halfHeight, bool interlaced, int rotation);

    // Fills plane 0 with the pixel array of a BMP file (rows in file order, format unchanged). A missing,
    // unreadable or malformed file (shorter than 54 bytes, pixel offset outside the file, a size beyond
    // the picture size limit) leaves the bitmap as it was; the result says whether it was loaded.
    bool loadBmp(const std::string& path);
    // The same on the bytes of a file already in memory.
    bool loadBmpData(const uint8_t* data, size_t size);
    // BGR24, RGB24, GRAY8: replaces the file with the bytes of plane 0 in use (no header). False when the
    // format is not covered or the file cannot be written; an old file then stays whole.
    bool saveRaw(const std::string& path) const;
    // Shows a BGR24 picture on a panel's video window: the frame goes into the window's frame slot, from
    // which the window paints it (1:1 when the sizes agree, stretched otherwise). False when the bitmap
    // cannot be shown (other format, empty).
    bool drawToWindow(FrameSlot& window) const;

private:
    void computeStrides();
    // Recomputes the strides and re-lays the planes; false when a plane cannot be allocated.
    bool relayPlanes(bool keepContent);
    void clearViewPlanes();
    // Back to the own planes, 0 x 0: the held planes are let go without copying.
    void dropHeld();
    // Back to the own planes at the current size, with the held pixels copied when keepContent.
    void ownHeld(bool keepContent);

    int32_t format_ = BGR24;
    int32_t planeCount_ = 1;
    bool ownsMemory_ = true;
    uint8_t* planes_[kMaxPlanes] = {};  // Owned (malloc) when ownsMemory_; kept while unused.
    int32_t planeSizes_[kMaxPlanes] = {};
    int32_t planeCapacities_[kMaxPlanes] = {};
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t strides_[kMaxPlanes] = {};
    bool align16_ = false;
    SwsContext* scaleContext_ = nullptr;  // Owned.
    // While planes are held: what keeps them alive, and the own planes put aside meanwhile.
    std::shared_ptr<const void> holder_;
    uint8_t* ownPlanes_[kMaxPlanes] = {};  // Owned while holder_ is set.
    int32_t ownCapacities_[kMaxPlanes] = {};
};

// Reset step of the bitmap pool: 0 x 0, BGR24, 4-byte rows; plane memory is kept.
struct BitmapResetPolicy {
    void reset(RyxBitmap* bitmap) const;
};

// Scales source into destination: scaleBitmapFill when fill is true, else scaleBitmapFit.
ScaleRect scaleBitmap(const RyxBitmap& source, RyxBitmap& destination, int method, bool clearBorders, bool fill);
// The whole source into the largest centred rectangle of the destination with the source's aspect ratio
// (right and bottom exclusive). The destination keeps its size and takes the source's format. GRAY8 and
// unknown sources draw nothing; YUV420P bars are not cleared.
ScaleRect scaleBitmapFit(const RyxBitmap& source, RyxBitmap& destination, int method, bool clearBorders);
// The centred part of the source with the destination's aspect ratio onto the whole destination; returns
// (0, 0, width - 1, height - 1).
ScaleRect scaleBitmapFill(const RyxBitmap& source, RyxBitmap& destination, int method);
// 24-bit sources: destination = half width and half height, each pixel the average of a 2 x 2 block.
void halveBitmap(RyxBitmap& destination, const RyxBitmap& source);
// True when the bitmap halved still covers w x h.
bool canHalve(const RyxBitmap& bitmap, int w, int h);
// 24-bit rotation by 0, 90, 180 or 270 degrees clockwise; false for other angles. The destination is
// dstWidth x dstHeight (the source's size, swapped for 90 and 270).
bool rotateImage(const uint8_t* src, int width, int height, int srcStride, uint8_t* dst, int dstWidth, int dstHeight,
                 int dstStride, int degrees);
// 24-bit blend: dst = dst x alpha / 255 + src x (255 - alpha) / 255.
void blendImages(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height, int alpha);

}  // namespace vms_common::graphics
