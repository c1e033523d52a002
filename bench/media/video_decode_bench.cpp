// CPU time (user + system) to decode a 10 s 1080p25 H.264 stream on one thread and convert every picture
// to BGR24, against ffmpeg doing the same with the same libavcodec and the same scaler flags:
//
//   ffmpeg -threads 1 -filter_threads 1 -i <stream> -sws_flags bilinear -vf format=bgr24 -f null -
//
// The stream is made by ffmpeg when the benchmark starts and cut into encoded frames the way receivers
// deliver them (parameter-set prefix on key frames). Both sides report CPU seconds per run as their time;
// the counter ratio_vs_ffmpeg is ours divided by ffmpeg's.
#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/platform/platform_process.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace vms_common::graphics;

namespace {

// Measures two ways of turning one H.264 clip into BGR24 pictures: in-process decoding, charged to
// this process, and an ffmpeg child, charged through the usage of waited-for children. Both draw
// on one Stream, built at the first request: the clip is encoded to a temporary file, read back
// and split into frames held in memory. The in-process side uses the frames, the child reads the
// file. Failures travel as empty fields or negative numbers, which make a benchmark skip itself or
// report a ratio of 0.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Gives -1 when the process cannot be started, otherwise what waiting for it returned; callers
// take 0 as success. Waiting also matters for timing, as RUSAGE_CHILDREN includes a child only
// once it has been waited for.
int benchRun(const std::string& program, const std::vector<std::string>& arguments)
{
    int error = 0;
    const int pid = vexor::platform::spawnProcess(program, arguments, &error);
    return pid < 0 ? -1 : vexor::platform::waitForProcess(pid);
}

// An empty path means that no clip could be made, and frames is then empty too.
struct Stream {
    std::string path;
    std::vector<std::unique_ptr<TVideoDataStream>> frames;
    std::string ffmpeg;
};

// H.264 access units with their SPS/PPS moved into the prefix of key frames.
void benchSplit(const std::string& s, Stream& out)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            // A four-byte start code is recorded from its extra leading zero, so that zero does
            // not end up at the tail of the unit before. With 00 00 00 01 at offsets 10 to 13 the
            // match is at 11 and 10 is stored.
            starts.push_back(i > 0 && s[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    std::string sps, pps, body;
    bool vcl = false;
    bool key = false;
    // Closes the picture gathered so far. Without a slice there is no picture yet, so nothing is
    // emitted and the units in body wait for the next slice.
    auto finish = [&] {
        if (!vcl) {
            return;
        }
        auto frame = std::make_unique<TVideoDataStream>();
        frame->setFrameType(key ? 7 : 8);
        // Frame layout: the number of parameter sets, each set as its length and bytes, then the
        // picture's units up to the end. The sets are kept after use, so a later key frame that
        // brings none of its own gets the latest ones.
        frame->writeInt32(key ? 2 : 0);
        if (key) {
            for (const std::string* set : {&sps, &pps}) {
                frame->writeInt32(static_cast<int32_t>(set->size()));
                frame->write(set->data(), static_cast<int>(set->size()));
            }
        }
        frame->write(body.data(), static_cast<int>(body.size()));
        out.frames.push_back(std::move(frame));
        body.clear();
        vcl = key = false;
    };
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
        const std::string unit = s.substr(starts[k], end - starts[k]);
        const size_t header = unit[2] == 1 ? 3 : 4;
        // The low five bits of the NAL header are the unit type: 0x67 gives 7 (SPS), 0x65 gives 5
        // (IDR slice), 0x41 gives 1 (other slice).
        const int type = unit[header] & 0x1F;
        const bool slice = type == 1 || type == 5;
        // Once a slice is held, SEI, SPS, PPS or a delimiter starts the next picture, and so does
        // a slice with first_mb_in_slice 0, which is coded as a single 1 bit at the top of its
        // first byte. Further slices of the same picture have that bit clear and are appended.
        // Closing comes before the sets are replaced, so the finished picture keeps its own.
        if (vcl && (type == 6 || type == 7 || type == 8 || type == 9 ||
                    (slice && (static_cast<uint8_t>(unit[header + 1]) & 0x80)))) {
            finish();
        }
        if (type == 7) {
            sps = unit;
        } else if (type == 8) {
            pps = unit;
        } else {
            vcl = vcl || slice;
            key = key || type == 5;
            body += unit;
        }
    }
    finish();
}

Stream& benchStream()
{
    static Stream stream = [] {
        Stream made;
        made.ffmpeg = vexor::platform::findProgramOnPath("ffmpeg");
        if (made.ffmpeg.empty()) {
            return made;
        }
        std::string folder = (std::filesystem::temp_directory_path() / "vexor-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so the folder string must
        // be writable.
        if (!mkdtemp(folder.data())) {
            return made;
        }
        made.path = folder + "/t1080.h264";
        // 10 s at 25 pictures a second give 250 pictures, with a key frame at least every 25 and
        // no B-frames, so decode order is display order.
        if (benchRun(made.ffmpeg, {"-nostdin", "-v",       "error",    "-y",
                                   "-f",       "lavfi",    "-i",       "testsrc2=size=1920x1080:rate=25",
                                   "-t",       "10",       "-c:v",     "libx264",
                                   "-preset",  "veryfast", "-g",       "25",
                                   "-bf",      "0",        "-pix_fmt", "yuv420p",
                                   "-f",       "h264",     made.path}) != 0) {
            made.path.clear();
            return made;
        }
        std::ifstream in(made.path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchSplit(bytes, made);
        return made;
    }();
    return stream;
}

double ffmpegCpuSeconds()
{
    Stream& stream = benchStream();
    // The child total already holds earlier runs, the encoding among them, so only the growth
    // belongs to this run.
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    const int status =
        benchRun(stream.ffmpeg, {"-nostdin", "-v", "error", "-threads", "1", "-filter_threads", "1", "-i", stream.path,
                                 "-sws_flags", "bilinear", "-vf", "format=bgr24", "-f", "null", "-"});
    return status == 0 ? cpuSeconds(RUSAGE_CHILDREN) - before : -1.0;
}

void BM_VexorDecodeToBgr24(benchmark::State& state)
{
    Stream& stream = benchStream();
    if (stream.frames.empty()) {
        state.SkipWithError("ffmpeg could not make the stream");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double before = cpuSeconds(RUSAGE_SELF);
        // Decoders and scaler cache are made anew inside the timed span, as each ffmpeg run pays
        // for its own start. Their destruction comes after the second reading and is not counted.
        VideoDecoderSet decoders("", 0);
        RyxBitmap decoded;
        decoded.setFormat(YUV420P);
        RyxBitmap packed;
        ScaleContextCache cache;
        int64_t sequence = 0;
        for (const auto& frame : stream.frames) {
            if (decoders.decode(frame.get(), frame->frameType(), decoded, 0, 1, false, false, sequence++, nullptr) ==
                0) {
                // The target has the decoded size, so only the pixel format changes.
                const ScaleTarget target{decoded.width(), decoded.height(), BGR24};
                cache.convert(decoded, packed, Bilinear, &target);
                benchmark::DoNotOptimize(packed.plane(0));
            }
        }
        const double used = cpuSeconds(RUSAGE_SELF) - before;
        total += used;
        state.SetIterationTime(used);
    }
    // Mean of our runs against a single ffmpeg run: 3 s over 3 iterations against 0.8 s gives
    // 1.25. A failed ffmpeg run returns -1 and shows as ratio 0.
    const double ours = total / static_cast<double>(state.iterations());
    const double theirs = ffmpegCpuSeconds();
    state.counters["frames"] = static_cast<double>(stream.frames.size());
    state.counters["ffmpeg_cpu_s"] = theirs;
    state.counters["ratio_vs_ffmpeg"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_VexorDecodeToBgr24)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_FfmpegDecodeToBgr24(benchmark::State& state)
{
    if (benchStream().path.empty()) {
        state.SkipWithError("ffmpeg could not make the stream");
        return;
    }
    for (auto _ : state) {
        const double used = ffmpegCpuSeconds();
        if (used < 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(used);
    }
}
BENCHMARK(BM_FfmpegDecodeToBgr24)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
