// vms_common::graphics::VideoDecoderSet: the decoders of one stream. Every consumer of encoded video (a
// device viewer, a thumbnail or snapshot path, the player's store) owns one and hands it one frame at a
// time:
//
//   VideoDecoderSet decoders(hardwareName, 0);        // "" for software decoding
//   int result = decoders.decode(&frame, frame.frameType(), bitmap, frame.rotation(), 1,
//                                frame.isHalfHeight(), frame.isInterlaced(), sequence++, nullptr);
//
// The set picks the decoder of the frame type (created on first use), refuses a delta frame that does not
// follow its predecessor when a sequence number is given (-10 until the next key frame), and finishes the
// picture: field expansion, deinterlacing and rotation. Result codes are those of video_decoder.h.
//
// A YUV420P bitmap that gets a software-decoded picture is not written: it holds a reference to the
// decoder's frame (RyxBitmap::holdsPlanes) and shows its planes read-only until the bitmap next changes,
// also after the set is gone. Live, playback and export pictures all come this way; whoever wants to write
// into a picture changes it first (resize, clear...), which gives it planes of its own.
//
// A hardware decoder that stays slower than real time (DecodeLagWatch) is given up for the rest of the
// stream: the set logs it once, makes software decoders from then on and refuses delta frames until the
// next key frame, which the software decoder starts from. fallbackState tells other threads.
//
// A set is used by one thread at a time.
#pragma once

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/decode_lag_watch.h"
#include "common/media/decoders/video_decoder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace vms_common::graphics {

class TVideoDataStream;

class VideoDecoderSet {
public:
    // Makes the decoder of a kind for a hardware type ("" for software); null leaves it to the set.
    using DecoderMaker =
        std::function<std::unique_ptr<IVideoDecoder>(int kind, const std::string& hardwareType, int decoderFlags)>;
    // A steady clock in microseconds.
    using Clock = std::function<int64_t()>;
    // What sets made from now on use instead of their own decoders and the steady clock (empty members:
    // the set's own). For a process that runs decoders it provides, and for tests.
    struct Environment {
        DecoderMaker maker;
        Clock clock;
    };
    static void setEnvironment(Environment environment);

    enum FallbackState : int {
        NoFallback = 0,
        FallbackWaitingForPicture = 1,  // the hardware was given up; no software picture yet
        FallbackDecoding = 2,  // the software decoder gives pictures
    };

    // hardwareType: a libavutil hardware device type name, empty for software; decoderFlags bit 0 lets
    // hardware decoding accept streams whose profile the hardware does not announce.
    VideoDecoderSet(const std::string& hardwareType, int decoderFlags);
    ~VideoDecoderSet();
    VideoDecoderSet(const VideoDecoderSet&) = delete;
    VideoDecoderSet& operator=(const VideoDecoderSet&) = delete;

    // Decodes one frame into bitmap. rotation in degrees (0, 90, 180, 270); scale the JPEG divisor (1, 2, 4
    // or 8); sequence raised by one per frame of the stream, -1 for no order check; info the JPEG header
    // when already read.
    int decode(TVideoDataStream* stream, int frameType, RyxBitmap& bitmap, int rotation, int scale, bool halfHeight,
               bool interlaced, int64_t sequence, const JpegImageInfo* info);
    // Takes a held picture out of the decoder of the frame type and finishes it like decode.
    int flush(int frameType, RyxBitmap& bitmap, int rotation, bool halfHeight, bool interlaced);
    // Resets the decoder of the frame type (creating it when missing) and forgets the sequence.
    void reset(int frameType);
    // The JPEG header of a frame's payload; all zero when no JPEG decoder can be had.
    JpegImageInfo imageInfo(TVideoDataStream* stream);
    // Deletes every decoder; the next frames create new ones.
    void clear();
    // The decoder of a kind, created on first use; null when it cannot be made.
    IVideoDecoder* decoderFor(int kind);
    // Before a stream's first frame: creates (and opens) the decoder of the kind and readies pictures of
    // width x height for it in the process's frame pool (FFmpegDecoder::reservePictures; none for JPEG,
    // MxPEG or hardware decoding), so that the stream's first frames neither open a codec nor touch fresh
    // memory. Returns how many pictures were readied.
    int prepare(int kind, int width, int height, int pictures);

    int64_t lastSequence() const { return lastSequence_; }
    const std::string& hardwareType() const { return hardwareType_; }
    // Any thread.
    FallbackState fallbackState() const { return static_cast<FallbackState>(fallbackState_.load()); }

private:
    void fallBackToSoftware(int kind);

    std::string hardwareType_;
    int decoderFlags_ = 0;
    RyxBitmap scratch_;  // decode target of pictures that are rotated afterwards
    std::unordered_map<int, std::unique_ptr<IVideoDecoder>> decoders_;
    int64_t lastSequence_ = -1;
    DecoderMaker maker_;
    Clock clock_;
    DecodeLagWatch lagWatch_;
    bool softwareOnly_ = false;  // the hardware was given up
    uint32_t keyFrameNeeded_ = 0;  // bit per decoder kind: its new decoder starts at a key frame
    std::atomic<int> fallbackState_{NoFallback};
};

}  // namespace vms_common::graphics
