// The per-frame privacy-mask document for a camera with 8 regions of 20 points, against what the same
// engine thread spends on the picture anyway: libavcodec decoding one frame of a 1080p25 H.264 clip
// (testsrc2, libx264 defaults, made by ffmpeg when the benchmark starts), single-threaded. The budget for
// the document is 5 % of the decode.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/model/analytics/privacy_mask_frame.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/devices/device_settings.h"
#include "common/platform/platform_process.h"

using namespace vms_common::kova_core;

namespace {

// Times building the mask document and, separately, decoding video, so the two costs per frame can
// be compared. For the first, generated settings XML is saved into a device, and each pass creates
// one document from an item tied to that device. For the second, a clip is made or reused, read
// into memory and cut into packets before timing, so the loop holds only decoder work. Each pass
// feeds one packet.
std::string maskFrameBenchSettings()
{
    std::string text = "<PrivacyMask><enabled>true</enabled><howToBlur>pixel</howToBlur><blurRadius>20</blurRadius>"
                       "<normalizedScreenSize><normalizedScreenWidth>720</normalizedScreenWidth>"
                       "<normalizedScreenHeight>576</normalizedScreenHeight></normalizedScreenSize>"
                       "<PrivacyMaskRegionList size=\"64\">";
    for (int region = 0; region < 8; ++region) {
        text += "<PrivacyMaskRegion><color>#" + std::string(region % 2 ? "FF8000" : "2040C0") +
                "</color><enabled>true</enabled><RegionCoordinatesList>";
        for (int point = 0; point < 20; ++point) {
            // The points run round an ellipse with radii 40 and 100, centred in a grid of four
            // columns and two rows. Region 5, point 5: the angle is a quarter turn, so x = 90 + 45
            // + 0 = 135 and y = 288 + 144 + 100 = 532.
            const double angle = point * 2 * M_PI / 20;
            const int x = 90 * (region % 4) + 45 + int(40 * std::cos(angle));
            const int y = 288 * (region / 4) + 144 + int(100 * std::sin(angle));
            text += "<RegionCoordinates><positionX>" + std::to_string(x) + "</positionX><positionY>" +
                    std::to_string(y) + "</positionY></RegionCoordinates>";
        }
        text += "</RegionCoordinatesList></PrivacyMaskRegion>";
    }
    return text + "</PrivacyMaskRegionList></PrivacyMask>";
}

void BM_CreateBlurProcessData8x20(benchmark::State& state)
{
    TDeviceSettings device;
    device.savePrivacyMask(maskFrameBenchSettings());
    BlurProcessDataPool pool(0, SIZE_MAX);
    TProcessItem item;
    item.setDevice(&device);
    item.frameStream()->write("frame", 5);
    size_t bytes = 0;
    for (auto _ : state) {
        createBlurProcessData(pool, item);
        // The cast is unchecked and relies on the last entry being the document just created, so
        // the size must be read before the list is cleared.
        bytes = static_cast<BlurProcessData&>(*item.processData().back()).text().size();
        item.clearProcessData();
    }
    state.counters["document_bytes"] = double(bytes);
}
BENCHMARK(BM_CreateBlurProcessData8x20)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// A 1080p H.264 clip of 50 frames, made once.
std::string maskFrameBenchClip()
{
    const std::string path = (std::filesystem::temp_directory_path() / "vexor_mask_bench_1080p.h264").string();
    if (std::filesystem::exists(path)) {
        return path;
    }
    int error = 0;
    // Two seconds at 25 frames per second give the 50 frames. The output is a bare H.264 stream
    // without a container, which is why the reader needs a parser to find the frame boundaries.
    const int pid =
        vexor::platform::spawnProcess("/usr/bin/ffmpeg",
                                      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                                       "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "h264", path},
                                      &error);
    // A failed start or a non-zero exit gives an empty path, which makes the benchmark skip.
    return pid >= 0 && vexor::platform::waitForProcess(pid) == 0 ? path : std::string();
}

// Reference: libavcodec decoding the clip's frames one after another, on one thread; time per frame.
void BM_ReferenceDecodeOne1080pH264Frame(benchmark::State& state)
{
    const std::string path = maskFrameBenchClip();
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // Has to be set before avcodec_open2, which sets up the threading.
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The clip's packets, cut once.
    std::vector<std::vector<uint8_t>> packets;
    for (size_t offset = 0; offset < stream.size();) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser, context, &out, &outSize, stream.data() + offset,
                                          int(stream.size() - offset), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        offset += size_t(used);
        // A size of 0 means the parser took the input without completing a frame. Finished data is
        // copied, because the pointer it returns is only good until the next parser call.
        if (outSize > 0) {
            packets.emplace_back(out, out + outSize);
        }
    }
    uint8_t* out = nullptr;
    int outSize = 0;
    // The parser recognises the end of a frame by the start of the next one, so the last frame is
    // still inside it. Empty input signals the end of the stream and brings that frame out.
    av_parser_parse2(parser, context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (outSize > 0) {
        packets.emplace_back(out, out + outSize);
    }
    size_t next = 0;
    int64_t decoded = 0;
    for (auto _ : state) {
        if (next == packets.size()) {
            // Back to the first (key) frame: a fresh decoder state, as after a seek.
            avcodec_flush_buffers(context);
            next = 0;
        }
        packet->data = packets[next].data();
        packet->size = int(packets[next].size());
        ++next;
        avcodec_send_packet(context, packet);
        // One packet may yield no frame, one or several, since the decoder holds pictures back to
        // put them in display order. Draining it until it has no more to give lets it accept the
        // next packet.
        while (avcodec_receive_frame(context, frame) == 0) {
            ++decoded;
        }
    }
    // This is a total over the run, not a figure per frame. It can be lower than the number of
    // iterations, as flushing at the wrap drops pictures the decoder still held.
    state.counters["frames_out"] = double(decoded);
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&context);
}
BENCHMARK(BM_ReferenceDecodeOne1080pH264Frame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
