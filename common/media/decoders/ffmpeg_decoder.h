// vms_common::graphics::FFmpegDecoder: the libavcodec decoder of every video codec but JPEG (MPEG-2,
// MPEG-4 Part 2, H.263, H.265, MxPEG, and H.264 through TH264Decoder). It decodes in software, or on a
// hardware device named by its libavutil type ("vaapi"...) with a fall-back to software when the device
// or the stream does not allow it, and hands each picture to the caller's bitmap: a software YUV420P
// picture for a YUV420P bitmap is not copied, the bitmap holds a reference to the decoder's
// reference-counted frame (RyxBitmap::holdPlanes) until it changes; hardware pictures are copied into the
// bitmap's own planes, everything else goes through a cached libswscale context. Software pictures are
// decoded into buffers of the process's DecoderFramePool, laid out as libavcodec lays out its own.
//
// One decoder is used by one thread at a time. Opening and closing codec contexts is serialised across
// the process (libavcodec's own initialisation is not safe to run concurrently everywhere).
#pragma once

#include "common/base/streams/memory_stream.h"
#include "common/media/decoders/video_decoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct AVBufferRef;
struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace vms_common::graphics {

// The AVCodecID of a decoder kind (1 MJPEG, 2 MPEG-2, 3 MPEG-4, 4 H.263, 5 H.264, 6 HEVC, 7 MxPEG);
// 0 (no codec) outside that range.
int avCodecId(int kind);

class FFmpegDecoder : public IVideoDecoder {
public:
    // Bit 0 of decoderFlags lets hardware decoding accept streams whose profile the hardware does not
    // announce. An empty hardwareType decodes in software.
    FFmpegDecoder(int kind, const std::string& hardwareType, int decoderFlags);
    ~FFmpegDecoder() override;
    FFmpegDecoder(const FFmpegDecoder&) = delete;
    FFmpegDecoder& operator=(const FFmpegDecoder&) = delete;

    // One frame in, at most one picture out. An empty payload is refused (-12): libavcodec would take
    // it as the end of the stream.
    int decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap) override;
    int decodeScaled(TRyxMemoryStream& stream, RyxBitmap& bitmap, int scale, const JpegImageInfo* info,
                     int format) override;
    int decodeBuffer(const uint8_t* data, uint64_t size, RyxBitmap& bitmap, int scale, const JpegImageInfo* info,
                     int format) override;
    // Drains the codec: 0 with a picture it still held, 3 once it is drained.
    int flush(RyxBitmap& bitmap) override;
    JpegImageInfo imageInfo(const uint8_t* data, uint64_t size) override;
    // Drops the reference pictures; the context stays open.
    void reset() override;

    // The bytes of the buffer a software decoder of the kind decodes a width x height picture (YUV 4:2:0)
    // into; 0 for kinds whose coded size is not known beforehand (MxPEG) and sizes beyond the limits.
    static size_t pictureBytes(int kind, int width, int height);
    // Readies count pictures of a width x height stream in the process's frame pool, pages touched
    // (DecoderFramePool::reserve: claims that idle buffers of the size cover first), so that the first
    // pictures of the stream touch no fresh memory; the decoder's next count pictures of that size end the
    // claims, and a picture of another size or the decoder's end gives them up. Nothing for hardware
    // decoding or a decoder that did not open. Returns how many pictures were claimed.
    int reservePictures(int width, int height, int count);
    // The pictures a software stream of the kind holds at once while its viewer keeps up, what a viewer
    // readies: the one being decoded, its reference picture (also the one being rendered) and the one the
    // output keeps for refreshes; one more for H.265, whose decoder keeps a picture beyond its references.
    static int heldPictures(int kind);

    int kind() const { return kind_; }
    // A hardware device type was accepted and has not been given up.
    bool usesHardware() const { return useHardware_; }
    // ...and its device was made, so that libavcodec decodes on it.
    bool decodesOnHardware() const override { return useHardware_ && hardwareDevice_ != nullptr; }
    bool isOpen() const;
    // The cached libswscale context of the conversions into bitmaps; null while none was needed.
    const SwsContext* scalerContext() const { return scaler_; }

protected:
    void openContext();
    void closeContext();
    // Logs "Reset AVCodecContext", then closes and opens the context.
    void resetContext();
    int convertFrame(AVFrame* frame, RyxBitmap& bitmap);

private:
    // The bitmap holds a new reference to source's buffers, showing planes data (height rows); false when
    // no reference could be made.
    static bool holdFrame(const AVFrame& source, const uint8_t* const data[4], const int linesizes[4], int height,
                          RyxBitmap& bitmap);
    struct Callbacks;
    int sendPacket(AVPacket* packet);
    int receiveFrame();
    const char* errorText(int error);

    SwsContext* scaler_ = nullptr;
    // Claims on the frame pool's buffers of claimBytes_ that reservePictures made and the next pictures end.
    size_t claimBytes_ = 0;
    int claims_ = 0;
    AVFrame* frame_ = nullptr;
    bool useHardware_ = false;
    AVFrame* transferFrame_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVBufferRef* hardwareDevice_ = nullptr;
    int hardwarePixelFormat_ = -1;
    int hardwareDeviceType_ = 0;
    bool hardwareFormatFailed_ = false;
    char errorText_[256] = {};
    int decoderFlags_ = 0;
    const AVCodec* codec_ = nullptr;
    AVCodecContext* context_ = nullptr;
    int kind_ = 0;
};

// H.264: each frame's parameter-set prefix is rebuilt into one Annex B buffer before decoding, and the
// context is reopened at the first key frame after two or more failed frames in a row.
class TH264Decoder : public FFmpegDecoder {
public:
    TH264Decoder(const std::string& hardwareType, int decoderFlags);

    int decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap) override;

    int64_t errorCount() const { return errorCount_; }

private:
    TRyxMemoryStream parameterBuffer_;
    int64_t errorCount_ = 0;
};

// The Annex B buffer libavcodec gets for an H.264 frame: the SPS and PPS entries among the first four of
// the parameter-set prefix, then everything after the prefix. An entry claiming more bytes than the
// payload holds ends the walk; nothing is read beyond the payload.
void rebuildH264Frame(TRyxMemoryStream& stream, TRyxMemoryStream& out);

}  // namespace vms_common::graphics
