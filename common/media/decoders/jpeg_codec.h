// JPEG through the TurboJPEG API of libjpeg-turbo.
//
// vms_common::graphics::JpegDecoder is the decoder of frame type 0: it reads image information without
// decoding, decodes at 1/2, 1/4 or 1/8 size for small viewers (the bitmap is sized with TurboJPEG's own
// rounding, so the factor asked is the factor used), and writes YUV 4:2:0 JPEGs straight into YUV420P
// bitmaps; other JPEGs reach a YUV420P bitmap through a BGR24 intermediate.
//
// vms_common::graphics::JpegEncoder turns a bitmap into a JPEG in a memory stream (the payload of a frame),
// reusing its output buffer from call to call.
//
// Handles are not shared: one decoder per decoder set, one encoder per owner, one thread at a time.
#pragma once

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/video_decoder.h"

#include <cstdint>

namespace vms_common::graphics {

class JpegDecoder : public IVideoDecoder {
public:
    JpegDecoder();
    ~JpegDecoder() override;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // -14 for any frame type but 0; else the whole payload at full size into the bitmap's format.
    int decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap) override;
    int decodeScaled(TRyxMemoryStream& stream, RyxBitmap& bitmap, int scale, const JpegImageInfo* info,
                     int format) override;
    // -11 when the header cannot be read and -17 when it claims a picture beyond the picture size limit
    // (the bitmap is not touched either way), -1 when the data cannot be decoded (the bitmap then has the
    // requested size and undefined content), 0 with the picture.
    int decodeBuffer(const uint8_t* data, uint64_t size, RyxBitmap& bitmap, int scale, const JpegImageInfo* info,
                     int format) override;
    int flush(RyxBitmap& bitmap) override;
    JpegImageInfo imageInfo(const uint8_t* data, uint64_t size) override;
    void reset() override;

    // Reads the header into info(); false (info() invalid) when it does not read. libjpeg-turbo reports
    // some harmless warnings as errors: the header then still counts when none of its four values is 0.
    bool readHeader(const uint8_t* data, uint64_t size);
    const JpegImageInfo& info() const { return info_; }
    // The same rule with a handle of its own, for callers without a decoder.
    static JpegImageInfo readJpegInfo(const uint8_t* data, uint64_t size);

    // Decodes into caller planes of width x height (TurboJPEG picks the scaling factor from them).
    bool decodeTo(const uint8_t* data, uint64_t size, uint8_t* const planes[3], int width, int height,
                  const int strides[3], int format);

private:
    bool succeeded(int result) const;

    void* handle_ = nullptr;  // tjhandle
    JpegImageInfo info_;
    RyxBitmap scratch_;
};

class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // 1 when the stream now holds a JPEG of the bitmap (quality 1 to 100; 4:2:0, or greyscale for GRAY8);
    // 0, the stream unchanged, for an empty bitmap, an unknown format or a refusal.
    int encode(TRyxMemoryStream& stream, const RyxBitmap& bitmap, int quality);

private:
    void* handle_ = nullptr;  // tjhandle
    unsigned char* buffer_ = nullptr;  // TurboJPEG's, grown by it and kept between calls
    unsigned long bufferSize_ = 0;
};

}  // namespace vms_common::graphics
