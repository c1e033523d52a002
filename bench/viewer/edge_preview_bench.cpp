// One preview picture of the edge-recording screen: a 1920 x 1080 JPEG decoded the way the engine's edge-image
// step decodes it for a 200 x 150 preview (its header read, the reduction chosen for the preview's size, the
// decoder set of a viewer) and scaled into a 200 x 112 RGB image by the screen's scaler, against libjpeg-turbo's
// own `djpeg -scale 1/8` on the same file, which decodes at the same reduction and writes a PPM to /dev/null.
//
// Both sides report CPU seconds per picture as their manual time: ours from getrusage(RUSAGE_SELF) over 100
// pictures; djpeg's from getrusage(RUSAGE_CHILDREN) over 100 runs, less the CPU of 100 runs on an 8 x 8 JPEG
// (the process start, measured once), so that only its decoding counts. The counters give djpeg's raw CPU
// per run too.
#include "client/viewer/controllers/edge_preview_image.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/platform/platform_process.h"

#include <QImage>
#include <QSize>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace vg = vms_common::graphics;

constexpr int kEdgeBenchPictures = 100;

double edgeBenchCpu(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

int edgeBenchRun(const std::string& program, const std::vector<std::string>& arguments)
{
    int error = 0;
    const int pid = vexor::platform::spawnProcess(program, arguments, &error);
    return pid < 0 ? -1 : vexor::platform::waitForProcess(pid);
}

struct EdgeBenchFiles {
    std::string djpeg;
    std::string picture;  // 1920 x 1080
    std::string tiny;  // 8 x 8
    std::string bytes;  // the picture's JPEG
    double startupCpu = -1;  // djpeg's CPU per run on the tiny picture
};

EdgeBenchFiles& edgeBenchFiles()
{
    static EdgeBenchFiles files = [] {
        EdgeBenchFiles made;
        const std::string ffmpeg = vexor::platform::findProgramOnPath("ffmpeg");
        made.djpeg = vexor::platform::findProgramOnPath("djpeg");
        std::string folder = (std::filesystem::temp_directory_path() / "vexor-bench-XXXXXX").string();
        if (ffmpeg.empty() || made.djpeg.empty() || mkdtemp(folder.data()) == nullptr) {
            return made;
        }
        const std::string picture = folder + "/edge1080.jpg";
        const std::string tiny = folder + "/edge8.jpg";
        for (const auto& [path, size] :
             {std::pair{picture, std::string("1920x1080")}, std::pair{tiny, std::string("8x8")}}) {
            if (edgeBenchRun(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "testsrc2=size=" + size + ":rate=1", "-frames:v", "1", "-q:v", "3", path}) != 0) {
                return made;
            }
        }
        std::ifstream in(picture, std::ios::binary);
        made.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        made.picture = picture;
        made.tiny = tiny;
        const double before = edgeBenchCpu(RUSAGE_CHILDREN);
        for (int i = 0; i < kEdgeBenchPictures; ++i) {
            if (edgeBenchRun(made.djpeg, {"-scale", "1/8", "-outfile", "/dev/null", tiny}) != 0) {
                made.picture.clear();
                return made;
            }
        }
        made.startupCpu = (edgeBenchCpu(RUSAGE_CHILDREN) - before) / kEdgeBenchPictures;
        return made;
    }();
    return files;
}

void BM_EdgePreviewDecodeAndScale(benchmark::State& state)
{
    EdgeBenchFiles& files = edgeBenchFiles();
    if (files.bytes.empty()) {
        state.SkipWithError("ffmpeg or djpeg missing, or the picture could not be made");
        return;
    }
    vg::TVideoDataStream frame;
    frame.setFrameType(0);
    frame.write(files.bytes.data(), static_cast<int>(files.bytes.size()));
    vg::VideoDecoderSet decoders("", 0);
    vg::RyxBitmap decoded;
    decoded.setFormat(vg::YUV420P);
    EdgePreviewScaler scaler;
    const QSize box(200, 150);
    int divisor = 0;
    QSize made;
    for (auto _ : state) {
        const double before = edgeBenchCpu(RUSAGE_SELF);
        for (int i = 0; i < kEdgeBenchPictures; ++i) {
            // What the step does per picture: the header, the reduction for the preview's size, the decode.
            const vg::JpegImageInfo header = decoders.imageInfo(&frame);
            divisor = header.valid ? header.scaleFor(box.width(), box.height()) : 1;
            if (decoders.decode(&frame, 0, decoded, 0, divisor, false, false, -1, &header) != 0) {
                state.SkipWithError("the picture did not decode");
                return;
            }
            const QImage image = scaler.scale(decoded, box);
            made = image.size();
            benchmark::DoNotOptimize(image.constBits());
        }
        state.SetIterationTime((edgeBenchCpu(RUSAGE_SELF) - before) / kEdgeBenchPictures);
    }
    state.counters["divisor"] = divisor;
    state.counters["width"] = made.width();
    state.counters["height"] = made.height();
}
BENCHMARK(BM_EdgePreviewDecodeAndScale)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

void BM_DjpegScaleEighth(benchmark::State& state)
{
    EdgeBenchFiles& files = edgeBenchFiles();
    if (files.picture.empty() || files.startupCpu < 0) {
        state.SkipWithError("ffmpeg or djpeg missing, or the picture could not be made");
        return;
    }
    double raw = 0;
    for (auto _ : state) {
        const double before = edgeBenchCpu(RUSAGE_CHILDREN);
        for (int i = 0; i < kEdgeBenchPictures; ++i) {
            if (edgeBenchRun(files.djpeg, {"-scale", "1/8", "-outfile", "/dev/null", files.picture}) != 0) {
                state.SkipWithError("djpeg failed");
                return;
            }
        }
        raw = (edgeBenchCpu(RUSAGE_CHILDREN) - before) / kEdgeBenchPictures;
        state.SetIterationTime(std::max(raw - files.startupCpu, 1e-9));
    }
    state.counters["raw_cpu_us"] = raw * 1e6;
    state.counters["startup_cpu_us"] = files.startupCpu * 1e6;
}
BENCHMARK(BM_DjpegScaleEighth)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
