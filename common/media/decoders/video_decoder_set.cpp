#include "common/media/decoders/video_decoder_set.h"

#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/frames/video_data_stream.h"
#include "common/system/logger/logger.h"

#include <chrono>
#include <mutex>
#include <new>
#include <utility>

namespace vms_common::graphics {

namespace {

bool decoderSetIsKeyType(int frameType)
{
    return frameType >= 0 && frameType <= 15 && ((TVideoDataStream::kKeyFrameTypes >> frameType) & 1);
}

// The codec names of the decoder kinds, as libavcodec names them.
const char* decoderSetCodecName(int kind)
{
    static const char* const names[] = {"", "mjpeg", "mpeg2video", "mpeg4", "h263", "h264", "hevc", "mxpeg"};
    return kind >= 0 && kind <= 7 ? names[kind] : "";
}

std::mutex& decoderSetEnvironmentLock()
{
    static std::mutex lock;
    return lock;
}

VideoDecoderSet::Environment& decoderSetEnvironment()
{
    static VideoDecoderSet::Environment environment;
    return environment;
}

int64_t steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void VideoDecoderSet::setEnvironment(Environment environment)
{
    std::lock_guard<std::mutex> guard(decoderSetEnvironmentLock());
    decoderSetEnvironment() = std::move(environment);
}

VideoDecoderSet::VideoDecoderSet(const std::string& hardwareType, int decoderFlags)
    : hardwareType_(hardwareType), decoderFlags_(decoderFlags)
{
    {
        std::lock_guard<std::mutex> guard(decoderSetEnvironmentLock());
        maker_ = decoderSetEnvironment().maker;
        clock_ = decoderSetEnvironment().clock;
    }
    if (!clock_) {
        clock_ = &steadyMicroseconds;
    }
}

VideoDecoderSet::~VideoDecoderSet() = default;

IVideoDecoder* VideoDecoderSet::decoderFor(int kind)
{
    auto found = decoders_.find(kind);
    if (found != decoders_.end() && found->second) {
        return found->second.get();
    }
    if (kind < 1 || kind > 7) {
        return nullptr;
    }
    // Once the hardware was given up, the stream stays in software, also after clear.
    const std::string hardware = softwareOnly_ ? std::string() : hardwareType_;
    std::unique_ptr<IVideoDecoder> made = maker_ ? maker_(kind, hardware, decoderFlags_) : nullptr;
    if (!made) {
        switch (kind) {
        case 1:
            made.reset(new (std::nothrow) JpegDecoder());
            break;
        case 5:
            made.reset(new (std::nothrow) TH264Decoder(hardware, decoderFlags_));
            break;
        default:
            made.reset(new (std::nothrow) FFmpegDecoder(kind, hardware, decoderFlags_));
            break;
        }
    }
    if (!made) {
        return nullptr;
    }
    IVideoDecoder* decoder = made.get();
    decoders_[kind] = std::move(made);
    return decoder;
}

int VideoDecoderSet::prepare(int kind, int width, int height, int pictures)
{
    IVideoDecoder* decoder = decoderFor(kind);
    auto* software = dynamic_cast<FFmpegDecoder*>(decoder);
    return software != nullptr ? software->reservePictures(width, height, pictures) : 0;
}

int VideoDecoderSet::decode(TVideoDataStream* stream, int frameType, RyxBitmap& bitmap, int rotation, int scale,
                            bool halfHeight, bool interlaced, int64_t sequence, const JpegImageInfo* info)
{
    if (!stream || stream->size() == 0) {
        return DecodeEmptyFrame;
    }
    const bool ordered = sequence != -1;
    if (ordered && (frameType >= 16 || !decoderSetIsKeyType(frameType)) && sequence != lastSequence_ + 1) {
        return DecodeMissingReference;
    }
    const int kind = frameKindOf(frameType);
    if (frameType > 16 || kind == 0) {
        return DecodeUnsupported;
    }
    IVideoDecoder* decoder = decoderFor(kind);
    if (!decoder) {
        return DecodeNoDecoder;
    }
    const uint32_t kindBit = 1U << static_cast<unsigned>(kind);
    if ((keyFrameNeeded_ & kindBit) != 0) {
        // The software decoder that took over has none of the hardware's reference pictures.
        if (!decoderSetIsKeyType(frameType)) {
            return DecodeMissingReference;
        }
        keyFrameNeeded_ &= ~kindBit;
    }
    RyxBitmap& target = rotation != 0 ? scratch_ : bitmap;
    if (&target == &scratch_) {
        // The rotation keeps the pixel format, so the picture is decoded in the caller's.
        scratch_.setFormat(bitmap.format());
    }
    const bool watched = kind != 1 && !softwareOnly_ && decoder->decodesOnHardware();
    const int64_t started = watched ? clock_() : 0;
    const int result = kind == 1 ? decoder->decodeScaled(*stream, target, scale, info, bitmap.format())
                                 : decoder->decode(*stream, frameType, target);
    if (watched && lagWatch_.add(stream->timestamp(), clock_() - started)) {
        // The picture of this frame is still good; the decoder goes, the frames after it go to software.
        fallBackToSoftware(kind);
    } else if (result == DecodeOk && softwareOnly_ && kind != 1) {
        int waiting = FallbackWaitingForPicture;
        fallbackState_.compare_exchange_strong(waiting, FallbackDecoding);
    }
    if (result != DecodeOk) {
        if (result > 0 && ordered) {
            lastSequence_ = sequence;
        }
        return result;
    }
    target.postProcess(bitmap, halfHeight, interlaced, rotation);
    if (ordered) {
        lastSequence_ = sequence;
    }
    return DecodeOk;
}

int VideoDecoderSet::flush(int frameType, RyxBitmap& bitmap, int rotation, bool halfHeight, bool interlaced)
{
    const int kind = frameKindOf(frameType);
    if (frameType > 16 || kind == 0) {
        return DecodeUnsupported;
    }
    IVideoDecoder* decoder = decoderFor(kind);
    if (!decoder) {
        return DecodeNoDecoder;
    }
    RyxBitmap& target = rotation != 0 ? scratch_ : bitmap;
    if (&target == &scratch_) {
        scratch_.setFormat(bitmap.format());
    }
    const int result = decoder->flush(target);
    if (result != DecodeOk) {
        return result;
    }
    target.postProcess(bitmap, halfHeight, interlaced, rotation);
    return DecodeOk;
}

void VideoDecoderSet::reset(int frameType)
{
    const int kind = frameKindOf(frameType);
    if (frameType > 16 || kind == 0) {
        return;
    }
    if (IVideoDecoder* decoder = decoderFor(kind)) {
        decoder->reset();
    }
    lastSequence_ = -1;
}

JpegImageInfo VideoDecoderSet::imageInfo(TVideoDataStream* stream)
{
    IVideoDecoder* decoder = decoderFor(1);
    if (!decoder || !stream) {
        return {};
    }
    return decoder->imageInfo(reinterpret_cast<const uint8_t*>(stream->memory()), stream->size());
}

void VideoDecoderSet::clear()
{
    decoders_.clear();
}

void VideoDecoderSet::fallBackToSoftware(int kind)
{
    logger::Logger::instance().infof(
        "Decoder %s on %s is slower than real time (pictures %lld ms behind the stream), falling back to software "
        "decoder",
        decoderSetCodecName(kind), hardwareType_.c_str(), static_cast<long long>(lagWatch_.lag() / 1000));
    softwareOnly_ = true;
    // Every decoder of the stream that decodes on the hardware goes; their kinds start again at a key frame.
    for (auto it = decoders_.begin(); it != decoders_.end();) {
        if (it->first != 1 && it->second && it->second->decodesOnHardware()) {
            keyFrameNeeded_ |= 1U << static_cast<unsigned>(it->first);
            it = decoders_.erase(it);
        } else {
            ++it;
        }
    }
    fallbackState_.store(FallbackWaitingForPicture);
}

}  // namespace vms_common::graphics
