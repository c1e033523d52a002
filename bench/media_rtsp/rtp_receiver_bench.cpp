// CPU time to receive a 1080p25 H.264 camera stream (GStreamer's RTSP server, UDP unicast) through the
// camera stream receiver of our own, against ffmpeg receiving the same stream without decoding
// ("-rtsp_transport udp -c copy -f null"). Each side receives for the same number of seconds; the counters
// give both CPU times and their ratio (ours / ffmpeg).
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/rtp_data_receiver.h"
#include "tests/peers/rtsp_gst_camera_peer.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRtpBenchSeconds = 10;

double rtpBenchCpuMs(const rusage& usage)
{
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0 +
           usage.ru_stime.tv_usec / 1000.0;
}

// CPU of this thread while the receiver sets up and runs for the given time; frames received.
double rtpBenchOurs(uint16_t port, int& frames)
{
    // The set-up counts, as ffmpeg's own does.
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    vms_common::network::RtpDataReceiver receiver("VexorRtspClient");
    receiver.setRtspProperties("127.0.0.1", port, "/stream1", "user", "secret", true);
    receiver.start();
    vms_common::graphics::VideoStreamReceiver video;
    vms_common::network::StreamReceiverSet sinks;
    sinks.video = &video;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRtpBenchSeconds);
    while (std::chrono::steady_clock::now() < end) {
        video.reset();
        if (receiver.receive(sinks)) {
            ++frames;
        }
    }
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    receiver.stop();
    return rtpBenchCpuMs(after) - rtpBenchCpuMs(before);
}

// CPU of an ffmpeg that copies the stream to nowhere for the same time; -1 when it did not run.
double rtpBenchFfmpeg(uint16_t port)
{
    const std::string url = "rtsp://user:secret@127.0.0.1:" + std::to_string(port) + "/stream1";
    std::vector<std::string> arguments{"ffmpeg",
                                       "-v",
                                       "error",
                                       "-rtsp_transport",
                                       "udp",
                                       "-allowed_media_types",
                                       "video",
                                       "-i",
                                       url,
                                       "-t",
                                       std::to_string(kRtpBenchSeconds),
                                       "-c",
                                       "copy",
                                       "-f",
                                       "null",
                                       "-"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return rtpBenchCpuMs(usage);
}

void BM_RtpReceiverAgainstFfmpeg(benchmark::State& state)
{
    vexor::test::GstRtspCameraPeer camera("h264", 60, true, false, "1920x1080");
    if (camera.port() == 0) {
        state.SkipWithError("the camera did not start");
        return;
    }
    for (auto _ : state) {
        int frames = 0;
        const double ours = rtpBenchOurs(camera.port(), frames);
        const double ffmpeg = rtpBenchFfmpeg(camera.port());
        if (ffmpeg <= 0) {
            state.SkipWithError("ffmpeg did not run");
            return;
        }
        state.counters["frames"] = frames;
        state.counters["ours_cpu_ms"] = ours;
        state.counters["ffmpeg_cpu_ms"] = ffmpeg;
        state.counters["ratio"] = ours / ffmpeg;
    }
}

}  // namespace

BENCHMARK(BM_RtpReceiverAgainstFfmpeg)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
