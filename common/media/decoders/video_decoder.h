// vms_common::graphics::IVideoDecoder: what every video decoder offers its decoder set (video_decoder_set.h),
// which owns the decoders of one stream and calls them from one thread at a time.
//
// Decode operations return a result code and never throw: 0 a picture is in the bitmap; 1 to 3 steer the
// caller (send again after taking a picture out, no picture yet, drained); negative codes are errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TRyxMemoryStream;

namespace vms_common::graphics {

class RyxBitmap;

enum DecodeResult : int32_t {
    DecodeOk = 0,
    DecodeSendAgain = 1,  // the decoder takes no more input before a picture is taken out
    DecodeNoPicture = 2,  // no picture yet
    DecodeDrained = 3,  // the decoder is drained
    DecodeJpegFailed = -1,  // decoding the JPEG image failed
    DecodeConvertFailed = -2,  // converting the decoded picture into the bitmap failed
    DecodeNoScaler = -3,  // no scaler for the conversion
    DecodeNoFrame = -4,  // the decoder delivered no picture or no pixel format
    DecodeHwCopyFailed = -5,  // copying a hardware picture into memory failed
    DecodeHwNoMemory = -6,  // no memory picture for the hardware copy
    DecodeHwNoFormat = -7,  // the hardware picture offers no format to copy into
    DecodeReceiveFailed = -8,  // receiving a picture failed
    DecodeSendFailed = -9,  // sending the data failed
    DecodeMissingReference = -10,  // delta frame whose predecessor is missing
    DecodeBadJpegHeader = -11,
    DecodeEmptyFrame = -12,
    DecodeUnexpected = -13,  // unexpected positive answer from libavcodec
    DecodeUnsupported = -14,  // frame type or operation not supported
    DecodeAfterDrain = -15,  // data sent to a decoder that was drained
    DecodeNoDecoder = -16,  // no decoder could be created for the frame type
    DecodePictureTooLarge = -17,  // the header claims a picture beyond the picture size limit
};

// What a JPEG header says, read without decoding. colorspace and subsampling are TurboJPEG's codes.
struct JpegImageInfo {
    bool valid = false;
    int32_t colorspace = 0;
    int32_t height = 0;
    int32_t subsampling = 0;
    int32_t width = 0;

    // The JPEG scale divisor (1, 4 or 8; never 2) whose picture still covers the image fitted into
    // maxWidth x maxHeight.
    int scaleFor(int maxWidth, int maxHeight) const;
};

class IVideoDecoder {
public:
    virtual ~IVideoDecoder() = default;
    // Decodes one frame (the stream's payload) into the bitmap.
    virtual int decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap) = 0;
    // Decodes the payload at 1/scale size into the given pixel format, with image information known
    // beforehand when info is not null.
    virtual int decodeScaled(TRyxMemoryStream& stream, RyxBitmap& bitmap, int scale, const JpegImageInfo* info,
                             int format) = 0;
    virtual int decodeBuffer(const uint8_t* data, uint64_t size, RyxBitmap& bitmap, int scale,
                             const JpegImageInfo* info, int format) = 0;
    // Takes out a picture the decoder still holds.
    virtual int flush(RyxBitmap& bitmap) = 0;
    virtual JpegImageInfo imageInfo(const uint8_t* data, uint64_t size) = 0;
    // Forgets the reference pictures.
    virtual void reset() = 0;
    // Its pictures come from a hardware device (the decoder set watches whether it keeps up).
    virtual bool decodesOnHardware() const { return false; }
};

// The hardware device types of the linked libavutil, in its order ("vaapi", "vdpau"...).
std::vector<std::string> hardwareDecoderNames();
// Those of hardwareDecoderNames whose default device opens on this machine (each opened and closed again).
std::vector<std::string> openableHardwareDecoderNames();

// Decoder kinds: 1 JPEG (frame type 0), 2 MPEG-2 (9-11), 3 MPEG-4 Part 2 (3, 4), 4 H.263 (5, 6),
// 5 H.264 (7, 8), 6 H.265 (12-14), 7 MxPEG (15, 16); 0 for frame types without a decoder.
int frameKindOf(int frameType);

}  // namespace vms_common::graphics
