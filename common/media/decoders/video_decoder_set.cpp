#include "common/media/decoders/video_decoder_set.h"

#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/frames/video_data_stream.h"

#include <new>

namespace vms_common::graphics {

namespace {

bool decoderSetIsKeyType(int frameType)
{
    return frameType >= 0 && frameType <= 15 && ((TVideoDataStream::kKeyFrameTypes >> frameType) & 1);
}

}  // namespace

VideoDecoderSet::VideoDecoderSet(const std::string& hardwareType, int decoderFlags)
    : hardwareType_(hardwareType), decoderFlags_(decoderFlags)
{
}

VideoDecoderSet::~VideoDecoderSet() = default;

IVideoDecoder* VideoDecoderSet::decoderFor(int kind)
{
    auto found = decoders_.find(kind);
    if (found != decoders_.end() && found->second) {
        return found->second.get();
    }
    std::unique_ptr<IVideoDecoder> made;
    switch (kind) {
    case 1:
        made.reset(new (std::nothrow) JpegDecoder());
        break;
    case 5:
        made.reset(new (std::nothrow) TH264Decoder(hardwareType_, decoderFlags_));
        break;
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
        made.reset(new (std::nothrow) FFmpegDecoder(kind, hardwareType_, decoderFlags_));
        break;
    default:
        return nullptr;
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
    RyxBitmap& target = rotation != 0 ? scratch_ : bitmap;
    if (&target == &scratch_) {
        // The rotation keeps the pixel format, so the picture is decoded in the caller's.
        scratch_.setFormat(bitmap.format());
    }
    const int result = kind == 1 ? decoder->decodeScaled(*stream, target, scale, info, bitmap.format())
                                 : decoder->decode(*stream, frameType, target);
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

}  // namespace vms_common::graphics
