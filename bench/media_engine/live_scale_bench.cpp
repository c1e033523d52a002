// The two costs of a live picture the client shares with FFmpeg, picture for picture, against FFmpeg's own on
// the same pictures in one process: the demonstration site's full-HD loop (ffmpeg's testsrc2 at 1920x1080
// through x264, an intra picture every 50), the pictures live_pictures_bench streams to the client and
// `ffmpeg -threads 1 -filter_threads 1 -i CLIP -vf scale=W:H:flags=bilinear -pix_fmt bgra -f null -` reads.
// One iteration is one picture.
//
// - LiveScaleClient/W/H: the display step's scaling of a decoded picture into a panel's 32-bit picture, as
//   the live path makes it: scaleWithCrop of the picture's YUV420P planes (held from the decoder's frame, as
//   the decoder hands them on) into a bitmap of the process's bitmap pool in RGB32 of the panel's size, the
//   scaler kept in the panel's context from picture to picture. LiveScaleFfmpeg/W/H: libswscale set up as
//   FFmpeg 5.1's scale filter sets it up for that command (sws_init_context on its options: the sizes,
//   formats, "bilinear", its two parameters left at their defaults, one thread; the picture's colour range
//   unspecified, so the filter sets no colour details), each picture scaled by sws_scale_frame into a frame
//   of a pool as the filter's output frames come from. The picture in both: the same 25 pictures of the
//   loop, decoded once beforehand by libavcodec. 1868x1037 is the one panel of "Demo full HD" on the road's
//   screen, 932x518 a panel of four.
// - LiveDecodeClient: the loop's pictures, cut as a recording server sends them, through the client's decoder
//   set as the decode step calls it into the viewer's YUV420P bitmap; LiveDecodeFfmpeg: the same access units
//   (the bytes the client's decoder is given) through libavcodec opened as `ffmpeg -threads 1` opens it. Each
//   run starts a new decoder at the loop's first picture and runs 50 iterations: one group of pictures.
//
// Goals (scripts/bench_report.py): each at most 1.05 times its reference, on instructions where callgrind
// counts them. Under callgrind a decoding run counts its first 16 pictures (the intra picture and 15
// predicted ones) and a scaling run as many pictures as its minimum time allows, each side the same ones.
#include "common/base/streams/memory_stream.h"
#include "common/media/bitmap/bitmap_scale.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/model/analytics/process/process_item.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/demo_site/demo_site_full_hd.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::graphics::RyxBitmap;
namespace graphics = vms_common::graphics;

constexpr int kScalePictures = 25;
constexpr int kDecodeGroup = 50;

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePointer = std::unique_ptr<AVFrame, FrameFree>;

struct ScalerFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using ScalerPointer = std::unique_ptr<SwsContext, ScalerFree>;

struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecPointer = std::unique_ptr<AVCodecContext, CodecFree>;

// The loop once per process: its pictures as the site cuts them, the bytes the client's H.264 decoder is
// given for each, and the first pictures decoded.
struct LiveScaleClip {
    bool ok = false;
    std::string why;
    vexor::test::media::Frames frames;
    std::vector<std::string> accessUnits;
    std::vector<FramePointer> pictures;
};

const LiveScaleClip& liveScaleClip()
{
    static const LiveScaleClip clip = [] {
        LiveScaleClip made;
        static const vexor::test::TempDir folder;
        vexor::demo::DemoFullHd loop;
        if (!loop.make(folder.path(), vexor::demo::kDemoFullHdWidth, vexor::demo::kDemoFullHdHeight, &made.why)) {
            made.why = "the loop: " + made.why;
            return made;
        }
        made.frames = vexor::test::media::splitH264(vexor::test::readFile(loop.file()));
        for (const auto& frame : made.frames) {
            TRyxMemoryStream rebuilt;
            graphics::rebuildH264Frame(*frame, rebuilt);
            made.accessUnits.emplace_back(rebuilt.memory(), rebuilt.size());
        }
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        CodecPointer context(avcodec_alloc_context3(codec));
        if (!context || avcodec_open2(context.get(), codec, nullptr) < 0) {
            made.why = "libavcodec's H.264 decoder did not open";
            return made;
        }
        FramePointer frame(av_frame_alloc());
        AVPacket* packet = av_packet_alloc();
        for (const std::string& unit : made.accessUnits) {
            if (made.pictures.size() >= kScalePictures) {
                break;
            }
            std::vector<uint8_t> padded(unit.begin(), unit.end());
            padded.resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            packet->data = padded.data();
            packet->size = static_cast<int>(unit.size());
            if (avcodec_send_packet(context.get(), packet) == 0) {
                while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
                    made.pictures.emplace_back(av_frame_clone(frame.get()));
                    av_frame_unref(frame.get());
                }
            }
        }
        av_packet_free(&packet);
        if (made.pictures.size() < kScalePictures || made.pictures.front()->format != AV_PIX_FMT_YUV420P ||
            made.pictures.front()->width != vexor::demo::kDemoFullHdWidth ||
            made.pictures.front()->height != vexor::demo::kDemoFullHdHeight) {
            made.why = "the loop did not decode into 1920x1080 YUV420P pictures";
            return made;
        }
        made.ok = true;
        return made;
    }();
    return clip;
}

// The picture as the decoder hands it on: the planes of a new reference to the frame, held by the bitmap.
bool liveScaleHeld(const AVFrame& frame, RyxBitmap& bitmap)
{
    AVFrame* held = av_frame_clone(&frame);
    if (held == nullptr) {
        return false;
    }
    std::shared_ptr<const void> holder(held, [](const void* picture) {
        auto* owned = static_cast<AVFrame*>(const_cast<void*>(picture));
        av_frame_free(&owned);
    });
    uint8_t* const planes[3] = {held->data[0], held->data[1], held->data[2]};
    const int strides[3] = {held->linesize[0], held->linesize[1], held->linesize[2]};
    return bitmap.holdPlanes(graphics::YUV420P, held->width, held->height, planes, strides, std::move(holder));
}

void LiveScaleClient(benchmark::State& state)
{
    const LiveScaleClip& clip = liveScaleClip();
    if (!clip.ok) {
        state.SkipWithError(clip.why.c_str());
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<RyxBitmap> sources(clip.pictures.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!liveScaleHeld(*clip.pictures[i], sources[i])) {
            state.SkipWithError("a picture could not be held");
            return;
        }
    }
    graphics::ScaleContextHolder scaler;
    // One picture of the panel's: a live panel's scaler and pooled pictures are there from its first
    // picture on.
    auto scale = [&](const RyxBitmap& source) {
        vms_common::kova_core::PooledBitmap output = vms_common::kova_core::TProcessItem::acquireBitmap();
        output->setFormat(graphics::RGB32);
        if (!output->resize(width, height, false)) {
            return false;
        }
        const uint8_t* planes[3] = {source.plane(0), source.plane(1), source.plane(2)};
        const int strides[3] = {source.stride(0), source.stride(1), source.stride(2)};
        scaler.reset(graphics::scaleWithCrop(scaler.release(), planes, strides, source.width(), source.height(), 0, 0,
                                             source.width(), source.height(), output->plane(0), width, height,
                                             output->stride(0), graphics::Bilinear, graphics::RGB32));
        benchmark::DoNotOptimize(output->plane(0));
        return scaler != nullptr;
    };
    if (!scale(sources.back())) {
        state.SkipWithError("the scaling failed");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        const RyxBitmap& source = sources[next];
        next = (next + 1) % sources.size();
        if (!scale(source)) {
            state.SkipWithError("the scaling failed");
            return;
        }
    }
}

// libswscale as the scale filter opens it for `scale=W:H:flags=bilinear` into bgra on one filter thread.
SwsContext* liveScaleFilterContext(const AVFrame& picture, int width, int height)
{
    SwsContext* context = sws_alloc_context();
    if (context == nullptr) {
        return nullptr;
    }
    av_opt_set_int(context, "srcw", picture.width, 0);
    av_opt_set_int(context, "srch", picture.height, 0);
    av_opt_set_int(context, "src_format", picture.format, 0);
    av_opt_set_int(context, "dstw", width, 0);
    av_opt_set_int(context, "dsth", height, 0);
    av_opt_set_int(context, "dst_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(context, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_double(context, "param0", SWS_PARAM_DEFAULT, 0);
    av_opt_set_double(context, "param1", SWS_PARAM_DEFAULT, 0);
    av_opt_set_int(context, "threads", 1, 0);
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    return context;
}

void LiveScaleFfmpeg(benchmark::State& state)
{
    const LiveScaleClip& clip = liveScaleClip();
    if (!clip.ok) {
        state.SkipWithError(clip.why.c_str());
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    ScalerPointer scaler(liveScaleFilterContext(*clip.pictures.front(), width, height));
    // The filter's output frames come from a pool of its own: the same memory picture after picture.
    FramePointer pooled(av_frame_alloc());
    FramePointer output(av_frame_alloc());
    if (!scaler || !pooled || !output) {
        state.SkipWithError("libswscale refused the scale filter's set-up");
        return;
    }
    pooled->width = width;
    pooled->height = height;
    pooled->format = AV_PIX_FMT_BGRA;
    if (av_frame_get_buffer(pooled.get(), 0) < 0) {
        state.SkipWithError("no memory for the filter's frame");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        const AVFrame& source = *clip.pictures[next];
        next = (next + 1) % clip.pictures.size();
        av_frame_ref(output.get(), pooled.get());
        av_frame_copy_props(output.get(), &source);
        if (sws_scale_frame(scaler.get(), output.get(), &source) < 0) {
            state.SkipWithError("sws_scale_frame failed");
            return;
        }
        benchmark::DoNotOptimize(output->data[0]);
        av_frame_unref(output.get());
    }
}

void LiveDecodeClient(benchmark::State& state)
{
    const LiveScaleClip& clip = liveScaleClip();
    if (!clip.ok) {
        state.SkipWithError(clip.why.c_str());
        return;
    }
    graphics::VideoDecoderSet decoders("", 0);
    RyxBitmap bitmap;
    size_t next = 0;
    for (auto _ : state) {
        const auto& frame = clip.frames[next];
        bitmap.setFormat(graphics::YUV420P);
        const int result =
            decoders.decode(frame.get(), frame->frameType(), bitmap, 0, 1, false, false, int64_t(next), nullptr);
        if (result < 0) {
            state.SkipWithError(("picture " + std::to_string(next) + " did not decode").c_str());
            return;
        }
        benchmark::DoNotOptimize(bitmap.plane(0));
        next = (next + 1) % clip.frames.size();
    }
}

void LiveDecodeFfmpeg(benchmark::State& state)
{
    const LiveScaleClip& clip = liveScaleClip();
    if (!clip.ok) {
        state.SkipWithError(clip.why.c_str());
        return;
    }
    // As the command opens it: one thread, the rest libavcodec's defaults.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    CodecPointer context(avcodec_alloc_context3(codec));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "threads", "1", 0);
    const int opened = context ? avcodec_open2(context.get(), codec, &options) : -1;
    av_dict_free(&options);
    if (opened < 0) {
        state.SkipWithError("libavcodec's H.264 decoder did not open");
        return;
    }
    // The access units with libavcodec's input padding, as a demuxer's packets come.
    std::vector<std::vector<uint8_t>> units;
    for (const std::string& unit : clip.accessUnits) {
        units.emplace_back(unit.begin(), unit.end());
        units.back().resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }
    FramePointer frame(av_frame_alloc());
    AVPacket* packet = av_packet_alloc();
    size_t next = 0;
    for (auto _ : state) {
        packet->data = units[next].data();
        packet->size = static_cast<int>(clip.accessUnits[next].size());
        if (avcodec_send_packet(context.get(), packet) != 0) {
            state.SkipWithError(("picture " + std::to_string(next) + " did not decode").c_str());
            break;
        }
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            benchmark::DoNotOptimize(frame->data[0]);
            av_frame_unref(frame.get());
        }
        next = (next + 1) % units.size();
    }
    av_packet_free(&packet);
}

}  // namespace

BENCHMARK(LiveScaleClient)->Args({1868, 1037})->Args({932, 518})->MeasureProcessCPUTime();
BENCHMARK(LiveScaleFfmpeg)->Args({1868, 1037})->Args({932, 518})->MeasureProcessCPUTime();
BENCHMARK(LiveDecodeClient)->Iterations(kDecodeGroup)->MeasureProcessCPUTime();
BENCHMARK(LiveDecodeFfmpeg)->Iterations(kDecodeGroup)->MeasureProcessCPUTime();
