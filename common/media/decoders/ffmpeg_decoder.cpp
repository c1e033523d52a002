#include "common/media/decoders/ffmpeg_decoder.h"

#include "common/base/scaling/picture_size_limit.h"
#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/decoder_frame_pool.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vms_common::graphics {

namespace {

// Opening and closing codec contexts of all video decoders of the process.
std::mutex& ffmpegContextMutex()
{
    static std::mutex mutex;
    return mutex;
}

constexpr int kFfmpegInputPadding = 64;

AVPixelFormat ffmpegMappedFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    default:
        return static_cast<AVPixelFormat>(format);
    }
}

bool ffmpegIsHardwareName(const std::string& name)
{
    const std::vector<std::string> names = hardwareDecoderNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Where the planes of a picture lie in its one buffer.
struct FfmpegFrameLayout {
    int linesizes[4] = {};
    size_t offsets[4] = {};
    bool used[4] = {};
    size_t bytes = 0;
};

// Spare bytes after each plane and the alignment of each plane's start: what libavcodec's own frame pool
// gives (its vector code reads a little past a plane's end).
constexpr size_t kFfmpegPlaneSpare = 16 + 64 - 1;
constexpr size_t kFfmpegPlaneAlign = 64;

// The layout libavcodec's default allocation gives a picture of the context's codec and pixel format (the
// context's own, which avcodec_align_dimensions2 reads): the size padded as the codec wants it, line sizes
// widened until they meet its stride alignment, and here all planes in one buffer. False for formats
// without planes of their own (palettes, hardware surfaces, bitstreams).
bool ffmpegFrameLayout(AVCodecContext* context, int width, int height, FfmpegFrameLayout& layout)
{
    const auto format = static_cast<AVPixelFormat>(context->pix_fmt);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (descriptor == nullptr || width <= 0 || height <= 0 ||
        (descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) != 0) {
        return false;
    }
    int w = width;
    int h = height;
    int strideAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &w, &h, strideAlign);
    int linesizes[4] = {};
    bool aligned = false;
    for (int attempt = 0; attempt < 32 && !aligned; ++attempt) {
        if (av_image_fill_linesizes(linesizes, format, w) < 0) {
            return false;
        }
        aligned = true;
        for (int i = 0; i < 4; ++i) {
            aligned = aligned && (strideAlign[i] <= 0 || linesizes[i] % strideAlign[i] == 0);
        }
        // The lowest set bit of the width doubles it each time, as libavcodec's own loop does.
        w += w & ~(w - 1);
    }
    if (!aligned) {
        return false;
    }
    const ptrdiff_t widths[4] = {linesizes[0], linesizes[1], linesizes[2], linesizes[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, h, widths) < 0) {
        return false;
    }
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        layout.linesizes[i] = linesizes[i];
        if (sizes[i] == 0) {
            continue;
        }
        layout.used[i] = true;
        layout.offsets[i] = at;
        at += (sizes[i] + kFfmpegPlaneSpare + kFfmpegPlaneAlign - 1) / kFfmpegPlaneAlign * kFfmpegPlaneAlign;
    }
    layout.bytes = at;
    return at > 0;
}

// The size libavcodec asks pictures of a stream of the decoder kind for (its coded size): whole macroblocks
// for MPEG-2, MPEG-4 Part 2, H.263 and H.264, whole 8 x 8 coding blocks for H.265; 0 x 0 for other kinds.
void ffmpegCodedSize(int kind, int& width, int& height)
{
    const int unit = kind == 6 ? 8 : (kind >= 2 && kind <= 5 ? 16 : 0);
    if (unit == 0) {
        width = 0;
        height = 0;
        return;
    }
    width = (width + unit - 1) / unit * unit;
    height = (height + unit - 1) / unit * unit;
}

}  // namespace

int avCodecId(int kind)
{
    switch (kind) {
    case 1:
        return AV_CODEC_ID_MJPEG;
    case 2:
        return AV_CODEC_ID_MPEG2VIDEO;
    case 3:
        return AV_CODEC_ID_MPEG4;
    case 4:
        return AV_CODEC_ID_H263;
    case 5:
        return AV_CODEC_ID_H264;
    case 6:
        return AV_CODEC_ID_HEVC;
    case 7:
        return AV_CODEC_ID_MXPEG;
    default:
        return AV_CODEC_ID_NONE;
    }
}

struct FFmpegDecoder::Callbacks {
    // get_format: the hardware surface format when libavcodec offers it. Without it the frame fails and
    // the decoder falls back to software (decode, step 3).
    static AVPixelFormat getHardwareFormat(AVCodecContext* context, const AVPixelFormat* offered)
    {
        auto* self = static_cast<FFmpegDecoder*>(context->opaque);
        for (const AVPixelFormat* p = offered; p && *p != AV_PIX_FMT_NONE; ++p) {
            if (*p == self->hardwarePixelFormat_) {
                return *p;
            }
        }
        logger::Logger::instance().debugf("Failed to get HW surface format");
        self->hardwareFormatFailed_ = true;
        return AV_PIX_FMT_NONE;
    }

    // get_buffer2: no picture memory beyond the picture size limit, whatever a header claims. The context's
    // max_pixels stops most pictures as their header is read; this also bounds each side.
    static int getBuffer(AVCodecContext* context, AVFrame* frame, int flags)
    {
        if (!kova::pictureSizeAllowed(frame->width, frame->height)) {
            logger::Logger::instance().debugf("Picture of %d x %d refused: beyond the picture size limit", frame->width,
                                              frame->height);
            return AVERROR(EINVAL);
        }
        // Software pictures come from the process's frame pool, where pictures of every decoder are reused;
        // hardware surfaces, codecs that cannot take outside memory and formats without planes of their
        // own keep libavcodec's allocation.
        if (context->hw_frames_ctx != nullptr || (context->codec->capabilities & AV_CODEC_CAP_DR1) == 0 ||
            frame->format != context->pix_fmt) {
            return avcodec_default_get_buffer2(context, frame, flags);
        }
        FfmpegFrameLayout layout;
        if (!ffmpegFrameLayout(context, frame->width, frame->height, layout)) {
            return avcodec_default_get_buffer2(context, frame, flags);
        }
        auto* self = static_cast<FFmpegDecoder*>(context->opaque);
        DecoderFramePool& pool = DecoderFramePool::instance();
        bool claimed = false;
        if (self->claims_ > 0) {
            claimed = DecoderFramePool::bufferSize(layout.bytes) == DecoderFramePool::bufferSize(self->claimBytes_);
            if (claimed) {
                --self->claims_;
            } else {
                // The stream has another size than the one readied: those pictures are not needed.
                pool.unreserve(self->claimBytes_, self->claims_);
                self->claims_ = 0;
            }
        }
        AVBufferRef* buffer = pool.acquire(layout.bytes, claimed);
        if (buffer == nullptr) {
            return AVERROR(ENOMEM);
        }
        std::fill(std::begin(frame->data), std::end(frame->data), nullptr);
        std::fill(std::begin(frame->linesize), std::end(frame->linesize), 0);
        frame->buf[0] = buffer;
        for (int i = 0; i < 4; ++i) {
            frame->linesize[i] = layout.linesizes[i];
            if (layout.used[i]) {
                frame->data[i] = buffer->data + layout.offsets[i];
            }
        }
        frame->extended_data = frame->data;
        return 0;
    }
};

FFmpegDecoder::FFmpegDecoder(int kind, const std::string& hardwareType, int decoderFlags)
    : decoderFlags_(decoderFlags), kind_(kind)
{
    if (!hardwareType.empty()) {
        const AVHWDeviceType type = av_hwdevice_find_type_by_name(hardwareType.c_str());
        if (type == AV_HWDEVICE_TYPE_NONE) {
            logger::Logger::instance().normalDebugf("unknown HW Decoder: %s", hardwareType.c_str());
        } else if (!ffmpegIsHardwareName(hardwareType)) {
            logger::Logger::instance().normalDebugf("unsupported HW Decoder: %s", hardwareType.c_str());
        } else {
            logger::Logger::instance().normalDebugf("using HW Decoder: %s", hardwareType.c_str());
            useHardware_ = true;
            hardwareDeviceType_ = type;
        }
    }
    frame_ = av_frame_alloc();
    transferFrame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    codec_ = avcodec_find_decoder(static_cast<AVCodecID>(avCodecId(kind)));
    openContext();
}

FFmpegDecoder::~FFmpegDecoder()
{
    if (claims_ > 0) {
        DecoderFramePool::instance().unreserve(claimBytes_, claims_);
    }
    closeContext();
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_frame_free(&transferFrame_);
    av_packet_free(&packet_);
}

const char* FFmpegDecoder::errorText(int error)
{
    av_strerror(error, errorText_, sizeof errorText_);
    return errorText_;
}

bool FFmpegDecoder::isOpen() const
{
    return context_ && avcodec_is_open(context_);
}

void FFmpegDecoder::openContext()
{
    if (!codec_) {
        return;
    }
    std::lock_guard<std::mutex> lock(ffmpegContextMutex());
    const auto type = static_cast<AVHWDeviceType>(hardwareDeviceType_);
    if (useHardware_) {
        const AVCodecHWConfig* found = nullptr;
        for (int i = 0;; ++i) {
            const AVCodecHWConfig* config = avcodec_get_hw_config(codec_, i);
            if (!config) {
                break;
            }
            if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == type) {
                found = config;
                break;
            }
        }
        if (found) {
            hardwarePixelFormat_ = found->pix_fmt;
        } else {
            logger::Logger::instance().debugf(
                "Decoder %s does not support device type %s, falling back to software decoder", codec_->name,
                av_hwdevice_get_type_name(type));
            useHardware_ = false;
        }
    }
    context_ = avcodec_alloc_context3(codec_);
    if (!context_) {
        return;
    }
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context_->opaque = this;
    // Picture sizes come from the stream's headers: none beyond the limit is allocated.
    context_->max_pixels = kova::kMaxPicturePixels;
    context_->get_buffer2 = &Callbacks::getBuffer;
    // Low delay rules frame threads out anyway; saying so keeps libavcodec from warning that the custom
    // allocation (which is thread-safe) is not marked for them.
    context_->thread_type = FF_THREAD_SLICE;
    if (useHardware_) {
        if (decoderFlags_ & 1) {
            context_->hwaccel_flags |= AV_HWACCEL_FLAG_ALLOW_PROFILE_MISMATCH;
        }
        context_->get_format = &Callbacks::getHardwareFormat;
        const int created = av_hwdevice_ctx_create(&hardwareDevice_, type, nullptr, nullptr, 0);
        if (created < 0) {
            logger::Logger::instance().debugf("Error in %s: %s, %s", "av_hwdevice_ctx_create", errorText(created),
                                              "falling back to software decoder");
            context_->get_format = avcodec_default_get_format;
        } else {
            context_->hw_device_ctx = av_buffer_ref(hardwareDevice_);
        }
    }
    const int opened = avcodec_open2(context_, codec_, nullptr);
    if (opened < 0) {
        logger::Logger::instance().debugf("Error in %s: %s", "avcodec_open2", errorText(opened));
    }
}

void FFmpegDecoder::closeContext()
{
    std::lock_guard<std::mutex> lock(ffmpegContextMutex());
    avcodec_free_context(&context_);
    av_buffer_unref(&hardwareDevice_);
}

void FFmpegDecoder::resetContext()
{
    logger::Logger::instance().debugf("Reset AVCodecContext");
    closeContext();
    openContext();
}

int FFmpegDecoder::sendPacket(AVPacket* packet)
{
    const int answer = avcodec_send_packet(context_, packet);
    if (answer == 0) {
        return DecodeOk;
    }
    if (answer == AVERROR(EAGAIN)) {
        return DecodeSendAgain;
    }
    if (answer == AVERROR_EOF) {
        return packet ? DecodeAfterDrain : DecodeOk;
    }
    if (answer > 0) {
        return DecodeUnexpected;
    }
    logger::Logger::instance().debugf("Error in %s: %s", "avcodec_send_packet", errorText(answer));
    return DecodeSendFailed;
}

int FFmpegDecoder::receiveFrame()
{
    const int answer = avcodec_receive_frame(context_, frame_);
    if (answer == 0) {
        return DecodeOk;
    }
    if (answer == AVERROR(EAGAIN)) {
        return DecodeNoPicture;
    }
    if (answer == AVERROR_EOF) {
        return DecodeDrained;
    }
    if (answer > 0) {
        return DecodeUnexpected;
    }
    logger::Logger::instance().debugf("Error in %s: %s", "avcodec_receive_frame", errorText(answer));
    return DecodeReceiveFailed;
}

int FFmpegDecoder::decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap)
{
    if (!context_ || !frame_ || !packet_) {
        return DecodeSendFailed;
    }
    const uint64_t size = stream.size();
    if (size == 0) {
        return DecodeEmptyFrame;
    }
    if (size > static_cast<uint64_t>(INT_MAX - kFfmpegInputPadding)) {
        return DecodeSendFailed;
    }
    // libavcodec reads up to 64 bytes beyond its input; they are zeroed in place, inside the stream's
    // own buffer, instead of copying the payload.
    const uint64_t offset = static_cast<uint64_t>(stream.memory() - stream.TRyxMemoryStream::memory());
    if (offset + size + kFfmpegInputPadding - 1 >= stream.capacity()) {
        stream.setSize(size + kFfmpegInputPadding, true);
        stream.setSize(size, true);
    }
    std::memset(stream.memory() + size, 0, kFfmpegInputPadding);
    packet_->data = reinterpret_cast<uint8_t*>(stream.memory());
    packet_->size = static_cast<int>(size);

    int result = sendPacket(packet_);
    if (result > 0) {
        av_packet_unref(packet_);
        return result;
    }
    if (result == DecodeOk) {
        result = receiveFrame();
    }
    if (result < 0 && hardwareFormatFailed_) {
        // libavcodec offered no hardware surface for this stream: software from now on.
        useHardware_ = false;
        hardwareFormatFailed_ = false;
        resetContext();
        packet_->data = reinterpret_cast<uint8_t*>(stream.memory());
        packet_->size = static_cast<int>(size);
        result = context_ ? sendPacket(packet_) : DecodeSendFailed;
        if (result == DecodeOk) {
            result = receiveFrame();
        }
    }
    av_packet_unref(packet_);
    if (result != DecodeOk) {
        return result;
    }
    return convertFrame(frame_, bitmap);
}

int FFmpegDecoder::decodeScaled(TRyxMemoryStream&, RyxBitmap&, int, const JpegImageInfo*, int)
{
    return DecodeUnsupported;
}

int FFmpegDecoder::decodeBuffer(const uint8_t*, uint64_t, RyxBitmap&, int, const JpegImageInfo*, int)
{
    return DecodeUnsupported;
}

JpegImageInfo FFmpegDecoder::imageInfo(const uint8_t*, uint64_t)
{
    return {};
}

int FFmpegDecoder::flush(RyxBitmap& bitmap)
{
    if (!context_ || !frame_) {
        return DecodeSendFailed;
    }
    const int answer = avcodec_send_packet(context_, nullptr);
    if (answer == 0 || answer == AVERROR_EOF) {
        const int received = receiveFrame();
        return received == DecodeOk ? convertFrame(frame_, bitmap) : received;
    }
    if (answer == AVERROR(EAGAIN)) {
        return DecodeSendAgain;
    }
    if (answer > 0) {
        return DecodeUnexpected;
    }
    logger::Logger::instance().debugf("Error in %s: %s", "avcodec_send_packet", errorText(answer));
    return DecodeSendFailed;
}

size_t FFmpegDecoder::pictureBytes(int kind, int width, int height)
{
    const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(avCodecId(kind)));
    ffmpegCodedSize(kind, width, height);
    if (codec == nullptr || !kova::pictureSizeAllowed(width, height) || width <= 0 || height <= 0) {
        return 0;
    }
    // A context that is never opened: avcodec_align_dimensions2 reads only its codec and pixel format.
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) {
        return 0;
    }
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    FfmpegFrameLayout layout;
    const size_t bytes = ffmpegFrameLayout(context, width, height, layout) ? layout.bytes : 0;
    avcodec_free_context(&context);
    return bytes;
}

int FFmpegDecoder::reservePictures(int width, int height, int count)
{
    if (useHardware_ || !isOpen() || (codec_->capabilities & AV_CODEC_CAP_DR1) == 0) {
        return 0;
    }
    const size_t bytes = pictureBytes(kind_, width, height);
    if (bytes == 0 || count <= 0) {
        return 0;
    }
    DecoderFramePool& pool = DecoderFramePool::instance();
    if (claims_ > 0 && DecoderFramePool::bufferSize(bytes) != DecoderFramePool::bufferSize(claimBytes_)) {
        pool.unreserve(claimBytes_, claims_);
        claims_ = 0;
    }
    pool.reserve(bytes, count);
    claimBytes_ = bytes;
    claims_ += count;
    return count;
}

int FFmpegDecoder::heldPictures(int kind)
{
    return kind == 6 ? 4 : 3;
}

void FFmpegDecoder::reset()
{
    if (isOpen()) {
        avcodec_flush_buffers(context_);
    }
}

int FFmpegDecoder::convertFrame(AVFrame* frame, RyxBitmap& bitmap)
{
    AVFrame* source = frame;
    if (frame && hardwarePixelFormat_ != AV_PIX_FMT_NONE && frame->format == hardwarePixelFormat_) {
        AVPixelFormat* formats = nullptr;
        if (!frame->hw_frames_ctx ||
            av_hwframe_transfer_get_formats(frame->hw_frames_ctx, AV_HWFRAME_TRANSFER_DIRECTION_FROM, &formats, 0) <
                0 ||
            !formats || formats[0] == AV_PIX_FMT_NONE) {
            av_freep(&formats);
            return DecodeHwNoFormat;
        }
        const AVPixelFormat target = formats[0];
        av_freep(&formats);
        if (transferFrame_->format != target || transferFrame_->width != frame->width ||
            transferFrame_->height != frame->height || !transferFrame_->buf[0]) {
            av_frame_unref(transferFrame_);
            transferFrame_->format = target;
            transferFrame_->width = frame->width;
            transferFrame_->height = frame->height;
            if (av_frame_get_buffer(transferFrame_, 0) < 0) {
                return DecodeHwNoMemory;
            }
        }
        if (av_hwframe_transfer_data(transferFrame_, frame, 0) < 0) {
            return DecodeHwCopyFailed;
        }
        source = transferFrame_;
    }
    if (!source || source->format == AV_PIX_FMT_NONE) {
        return DecodeNoFrame;
    }
    const uint8_t* data[4] = {source->data[0], source->data[1], source->data[2], source->data[3]};
    const int linesizes[4] = {source->linesize[0], source->linesize[1], source->linesize[2], source->linesize[3]};
    const int width = source->width;
    int height = source->height;
    const bool yuv420 = source->format == AV_PIX_FMT_YUV420P;
    if (yuv420 && width == 1920 && height == 1084) {
        // Some cameras code 1080p as 1084 rows; the top 4 are not picture.
        data[0] += 4 * linesizes[0];
        data[1] += 2 * linesizes[1];
        data[2] += 2 * linesizes[2];
        height = 1080;
    }
    const AVRational aspect = source->sample_aspect_ratio;
    const bool corrected = aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den;
    int outWidth = width;
    if (corrected) {
        outWidth = static_cast<int>(std::min<int64_t>(int64_t(width) * aspect.num / aspect.den, INT_MAX));
    }
    if (yuv420 && !corrected && source == frame && bitmap.format() == YUV420P && bitmap.ownsMemory() &&
        linesizes[0] > 0 && linesizes[1] > 0 && linesizes[2] > 0 &&
        holdFrame(*source, data, linesizes, height, bitmap)) {
        return DecodeOk;
    }
    if (!bitmap.resize(outWidth, height, false)) {
        return DecodeConvertFailed;
    }
    if (yuv420 && !corrected && bitmap.format() == YUV420P && linesizes[0] > 0 && linesizes[1] > 0 &&
        linesizes[2] > 0) {
        const int rows[3] = {height, (height + 1) / 2, (height + 1) / 2};
        for (int i = 0; i < 3; ++i) {
            uint8_t* to = bitmap.plane(i);
            if (!to) {
                return DecodeConvertFailed;
            }
            if (bitmap.stride(i) == linesizes[i]) {
                std::memcpy(to, data[i], static_cast<size_t>(linesizes[i]) * rows[i]);
                continue;
            }
            const size_t bytes = static_cast<size_t>(std::min(bitmap.stride(i), linesizes[i]));
            for (int row = 0; row < rows[i]; ++row) {
                std::memcpy(to + int64_t(row) * bitmap.stride(i), data[i] + int64_t(row) * linesizes[i], bytes);
            }
        }
        return DecodeOk;
    }
    const AVPixelFormat from = ffmpegMappedFormat(source->format);
    const auto to = static_cast<AVPixelFormat>(avPixelFormat(bitmap.format()));
    if (to == AV_PIX_FMT_NONE || outWidth <= 0 || height <= 0) {
        // libswscale would abort on these instead of refusing them.
        sws_freeContext(scaler_);
        scaler_ = nullptr;
        return DecodeNoScaler;
    }
    scaler_ = sws_getCachedContext(scaler_, width, height, from, outWidth, height, to,
                                   swsSettledFlags(from, to, outWidth, SWS_POINT), nullptr, nullptr, nullptr);
    if (!scaler_) {
        return DecodeNoScaler;
    }
    uint8_t* planes[4] = {bitmap.plane(0), bitmap.plane(1), bitmap.plane(2), nullptr};
    const int strides[4] = {bitmap.stride(0), bitmap.stride(1), bitmap.stride(2), 0};
    const int rowsDone = sws_scale(scaler_, data, linesizes, 0, height, planes, strides);
    return rowsDone > 0 ? DecodeOk : DecodeConvertFailed;
}

bool FFmpegDecoder::holdFrame(const AVFrame& source, const uint8_t* const data[4], const int linesizes[4], int height,
                              RyxBitmap& bitmap)
{
    // A new reference to the decoder's reference-counted buffers: libavcodec never writes into a picture it
    // has handed out, and the buffers live until the last reference goes, also after this decoder.
    AVFrame* held = av_frame_clone(&source);
    if (held == nullptr) {
        return false;
    }
    std::shared_ptr<const void> holder(held, [](const void* picture) {
        auto* owned = static_cast<AVFrame*>(const_cast<void*>(picture));
        av_frame_free(&owned);
    });
    uint8_t* const planes[3] = {const_cast<uint8_t*>(data[0]), const_cast<uint8_t*>(data[1]),
                                const_cast<uint8_t*>(data[2])};
    return bitmap.holdPlanes(YUV420P, source.width, height, planes, linesizes, std::move(holder));
}

TH264Decoder::TH264Decoder(const std::string& hardwareType, int decoderFlags)
    : FFmpegDecoder(5, hardwareType, decoderFlags)
{
}

int TH264Decoder::decode(TRyxMemoryStream& stream, int frameType, RyxBitmap& bitmap)
{
    if (errorCount_ > 1 && frameType == 7) {
        resetContext();
        errorCount_ = 0;
    }
    rebuildH264Frame(stream, parameterBuffer_);
    const int result = FFmpegDecoder::decode(parameterBuffer_, frameType, bitmap);
    errorCount_ = result < 0 ? errorCount_ + 1 : 0;
    return result;
}

void rebuildH264Frame(TRyxMemoryStream& stream, TRyxMemoryStream& out)
{
    const uint64_t payload = stream.size();
    out.setSize(payload + kFfmpegInputPadding, false);
    out.seek(0);
    stream.seek(0);
    const char* base = stream.memory();
    int32_t count = 0;
    if (stream.readInt32(count) == 4) {
        for (int i = 0; i < std::min(count, 4); ++i) {
            int32_t length = 0;
            if (stream.readInt32(length) != 4) {
                break;
            }
            if (length <= 3) {
                continue;  // not skipped: the next length is read from the entry's own bytes
            }
            const uint64_t at = stream.position();
            if (static_cast<uint64_t>(length) > payload - at) {
                break;
            }
            const auto* entry = reinterpret_cast<const uint8_t*>(base + at);
            int header = -1;
            if (entry[0] == 0 && entry[1] == 0 && entry[2] == 1) {
                header = entry[3];
            } else if (length > 4 && entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 1) {
                header = entry[4];
            }
            if (header >= 0 && ((header & 0x1F) == 7 || (header & 0x1F) == 8)) {
                out.write(entry, length);
            }
            stream.seek(at + static_cast<uint64_t>(length));
        }
    }
    for (uint64_t at = stream.position(); at < payload;) {
        const int chunk = static_cast<int>(std::min<uint64_t>(payload - at, INT_MAX));
        out.write(base + at, chunk);
        at += static_cast<uint64_t>(chunk);
    }
    out.setSize(out.position(), true);
}

}  // namespace vms_common::graphics
