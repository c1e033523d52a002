/*
 * Turns JPEG payloads into bitmaps and bitmaps into JPEG payloads, with one TurboJPEG handle kept
 * for the life of each object. decode and decodeScaled both end in decodeBuffer, which settles the
 * picture size, sizes the bitmap and lets decodeTo write into its planes; the sizing has to come
 * first, because the scaling follows from the size. info_ holds the header values last read or
 * supplied, while scratch_ and the encoder's output buffer are reused between calls. A handle that
 * could not be created surfaces later as an ordinary failure result.
 */
#include "common/media/decoders/jpeg_codec.h"

#include "common/base/scaling/picture_size_limit.h"
#include "common/base/streams/memory_stream.h"
#include "common/media/bitmap/bitmap_scale.h"

#include <cstring>
#include <turbojpeg.h>

namespace vms_common::graphics {

namespace {

// TurboJPEG's size for a picture dimension decoded at 1/scale: rounded up.
int jpegScaled(int dimension, int scale)
{
    // 1082 rows at scale 8 give (1082 + 7) / 8 = 136. Plain division would give 135, one row too
    // few for TurboJPEG's 1/8 picture. The scale must be at least 1, which decodeBuffer ensures
    // before it calls this.
    return (dimension + scale - 1) / scale;
}

JpegImageInfo jpegHeaderOf(tjhandle handle, const uint8_t* data, uint64_t size)
{
    JpegImageInfo info;
    if (!handle || !data || size == 0) {
        return info;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    const int result =
        tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling, &colorspace);
    if (result != 0 && (width == 0 || height == 0 || subsampling == 0 || colorspace == 0)) {
        return info;
    }
    info.valid = true;
    info.width = width;
    info.height = height;
    info.subsampling = subsampling;
    info.colorspace = colorspace;
    return info;
}

}  // namespace

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress())
{
}

JpegDecoder::~JpegDecoder()
{
    if (handle_) {
        tjDestroy(static_cast<tjhandle>(handle_));
    }
}

int JpegDecoder::decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap)
{
    if (frameType != 0) {
        return DecodeUnsupported;
    }
    // With no info supplied decodeBuffer reads the header itself, and passing the bitmap's own
    // format keeps that format.
    return decodeBuffer(reinterpret_cast<const uint8_t*>(stream.memory()), stream.size(), bitmap, 1, nullptr,
                        bitmap.format());
}

int JpegDecoder::decodeScaled(TRyxMemoryStream& stream, RyxBitmap& bitmap, int scale, const JpegImageInfo* info,
                              int format)
{
    return decodeBuffer(reinterpret_cast<const uint8_t*>(stream.memory()), stream.size(), bitmap, scale, info, format);
}

int JpegDecoder::decodeBuffer(const uint8_t* data, uint64_t size, RyxBitmap& bitmap, int scale,
                              const JpegImageInfo* info, int format)
{
    // Supplied header values spare a parse and become info(); an invalid flag or a size of 0 or
    // less falls back to reading the data.
    if (info && info->valid && info->width > 0 && info->height > 0) {
        info_ = *info;
    } else if (!readHeader(data, size)) {
        return DecodeBadJpegHeader;
    }
    // Checked on the header's size whatever the scale: TurboJPEG's work grows with the whole picture.
    if (!kova::pictureSizeAllowed(info_.width, info_.height)) {
        return DecodePictureTooLarge;
    }
    if (scale < 1) {
        scale = 1;
    }
    bitmap.setFormat(format);
    // Reading the format back is how a format the bitmap did not take is noticed before anything
    // is decoded.
    if (bitmap.format() != format ||
        !bitmap.resize(jpegScaled(info_.width, scale), jpegScaled(info_.height, scale), false)) {
        return DecodeJpegFailed;
    }
    uint8_t* planes[3] = {bitmap.plane(0), bitmap.plane(1), bitmap.plane(2)};
    const int strides[3] = {bitmap.stride(0), bitmap.stride(1), bitmap.stride(2)};
    return decodeTo(data, size, planes, bitmap.width(), bitmap.height(), strides, format) ? DecodeOk : DecodeJpegFailed;
}

int JpegDecoder::flush(RyxBitmap&)
{
    // Every JPEG is a complete picture, so none is held back to be drained.
    return DecodeUnsupported;
}

JpegImageInfo JpegDecoder::imageInfo(const uint8_t* data, uint64_t size)
{
    // The result can be ignored: a failed read leaves info_ invalid, replacing the values of any
    // earlier picture.
    readHeader(data, size);
    return info_;
}

// JPEGs do not refer to each other, so there is no decoding state to drop; info_ keeps its last
// values.
void JpegDecoder::reset()
{
}

bool JpegDecoder::readHeader(const uint8_t* data, uint64_t size)
{
    info_ = jpegHeaderOf(static_cast<tjhandle>(handle_), data, size);
    return info_.valid;
}

JpegImageInfo JpegDecoder::readJpegInfo(const uint8_t* data, uint64_t size)
{
    tjhandle handle = tjInitDecompress();
    const JpegImageInfo info = jpegHeaderOf(handle, data, size);
    if (handle) {
        tjDestroy(handle);
    }
    return info;
}

// The error text belongs to the handle's latest failure, so this has to run directly after the
// call it judges, before the handle is used again.
bool JpegDecoder::succeeded(int result) const
{
    if (result == 0) {
        return true;
    }
    if (result != -1) {
        return false;
    }
    // Warnings that libjpeg-turbo reports as errors although the picture was decoded.
    const char* text = tjGetErrorStr2(static_cast<tjhandle>(handle_));
    return text && (std::strstr(text, "extraneous bytes before marker 0xd9") ||
                    std::strstr(text, "Warning: unknown JFIF revision number 2.01"));
}

bool JpegDecoder::decodeTo(const uint8_t* data, uint64_t size, uint8_t* const planes[3], int width, int height,
                           const int strides[3], int format)
{
    auto handle = static_cast<tjhandle>(handle_);
    // Only the first plane is required here, since the packed and grey formats have no other;
    // YUV420P checks its chroma planes below.
    if (!handle || !data || size == 0 || width <= 0 || height <= 0 || !planes[0]) {
        return false;
    }
    const auto length = static_cast<unsigned long>(size);
    switch (format) {
    case BGR24:
    case RGB24:
    case GRAY8:
        return succeeded(
            tjDecompress2(handle, data, length, planes[0], width, strides[0], height, tjPixelFormat(format), 0));
    case YUV420P:
        break;
    default:
        return false;
    }
    if (!planes[1] || !planes[2]) {
        return false;
    }
    // Straight into the planes only when the data really is 4:2:0 YCbCr: TurboJPEG lays the planes out
    // by the picture's own subsampling, and wider chroma would not fit the bitmap's rows.
    const JpegImageInfo actual = jpegHeaderOf(handle, data, size);
    if (actual.valid && actual.colorspace == TJCS_YCbCr && actual.subsampling == TJSAMP_420) {
        int planeStrides[3] = {strides[0], strides[1], strides[2]};
        unsigned char* targets[3] = {planes[0], planes[1], planes[2]};
        return succeeded(tjDecompressToYUVPlanes(handle, data, length, targets, width, planeStrides, height, 0));
    }
    // The JPEG decode does any scaling, so scratch_ gets the target size and the later conversion
    // changes only the pixel layout.
    scratch_.setFormat(BGR24);
    if (!scratch_.resize(width, height, false) || !scratch_.plane(0)) {
        return false;
    }
    if (!succeeded(
            tjDecompress2(handle, data, length, scratch_.plane(0), width, scratch_.stride(0), height, TJPF_BGR, 0))) {
        return false;
    }
    // The scale context is taken out of scratch_ for the conversion, and the one returned is put
    // back for the next picture.
    scratch_.setScaleContext(bgr24ToYuv420(scratch_.takeScaleContext(), scratch_.plane(0), scratch_.stride(0), width,
                                           height, planes, strides));
    return true;
}

JpegEncoder::JpegEncoder() : handle_(tjInitCompress())
{
}

JpegEncoder::~JpegEncoder()
{
    // TurboJPEG allocated this buffer, so tjFree has to release it rather than free or delete.
    if (buffer_) {
        tjFree(buffer_);
    }
    if (handle_) {
        tjDestroy(static_cast<tjhandle>(handle_));
    }
}

int JpegEncoder::encode(TRyxMemoryStream& stream, const RyxBitmap& bitmap, int quality)
{
    auto handle = static_cast<tjhandle>(handle_);
    const int width = bitmap.width();
    const int height = bitmap.height();
    if (!handle || width <= 0 || height <= 0 || !bitmap.plane(0)) {
        return 0;
    }
    int result = -1;
    switch (bitmap.format()) {
    case YUV420P: {
        if (!bitmap.plane(1) || !bitmap.plane(2)) {
            return 0;
        }
        const unsigned char* planes[3] = {bitmap.plane(0), bitmap.plane(1), bitmap.plane(2)};
        int strides[3] = {bitmap.stride(0), bitmap.stride(1), bitmap.stride(2)};
        // bufferSize_ goes in as the room in buffer_ and comes out as the length of the JPEG.
        // TurboJPEG may reallocate the buffer, so both are passed by address and must stay paired.
        result = tjCompressFromYUVPlanes(handle, planes, width, strides, height, TJSAMP_420, &buffer_, &bufferSize_,
                                         quality, 0);
        break;
    }
    case BGR24:
    case RGB24:
    case GRAY8:
        // GRAY8 has no colour to store, so its JPEG carries luminance only.
        result = tjCompress2(handle, bitmap.plane(0), width, bitmap.stride(0), height, tjPixelFormat(bitmap.format()),
                             &buffer_, &bufferSize_, bitmap.format() == GRAY8 ? TJSAMP_GRAY : TJSAMP_420, quality, 0);
        break;
    default:
        return 0;
    }
    // Tested before the stream is touched, so a failed compression leaves the caller's payload as
    // it was.
    if (result != 0 || !buffer_) {
        return 0;
    }
    // The stream gets its own copy, sized before the bytes are written, because the next encode
    // overwrites buffer_.
    stream.setSize(bufferSize_, true);
    std::memcpy(stream.memory(), buffer_, bufferSize_);
    return 1;
}

}  // namespace vms_common::graphics
