// The RTP parser on a 1080p25 H.264 stream (FU-A fragments of at most 1200 bytes) against memcpy of the
// same packets into a frame's buffer, in order and with every block of 100 packets shuffled, which the parser's reorder queue
// must put back. ffmpeg encodes a 4 s clip and sends it as RTP to a socket of the benchmark when it
// starts; the packets are kept in memory. Counters: MB/s of the payload bytes, the memcpy rate of the same
// packets measured beside it, their ratio (parser rate / memcpy rate; both in CPU time of the thread), and
// the allocations per packet after a warm-up pass (a counting operator new; the parser must make none).
#include "common/media/rtp/rtp_parser.h"
#include "common/platform/platform_process.h"
#include "tests/common/counting_new.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using vms_common::network::RtpHeader;
using vms_common::network::RtpParser;
using vms_common::network::TRtpDataType;

// The packets one after the other in one buffer.
struct RtpBenchStream {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<size_t, int>> packets;  // offset and length, in sequence order
    std::vector<std::pair<size_t, int>> shuffled;  // blocks of 100 each in a fixed random order
    std::string error;
};

int rtpBenchRun(const std::string& program, const std::vector<std::string>& arguments)
{
    int error = 0;
    const int pid = vexor::platform::spawnProcess(program, arguments, &error);
    return pid < 0 ? -1 : vexor::platform::waitForProcess(pid);
}

// Receives what ffmpeg sends to a loopback socket until it has been quiet for half a second.
void rtpBenchCapture(const std::string& ffmpeg, const std::string& clip, RtpBenchStream& out)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int buffer = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t addressLength = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0) {
        out.error = "no loopback socket";
        close(fd);
        return;
    }
    const std::string url = "rtp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "?pkt_size=1200";
    int error = 0;
    const int pid = vexor::platform::spawnProcess(
        ffmpeg, {"-nostdin", "-v", "error", "-re", "-i", clip, "-c", "copy", "-f", "rtp", url}, &error);
    if (pid < 0) {
        out.error = "ffmpeg did not start";
        close(fd);
        return;
    }
    uint8_t datagram[65536];
    bool started = false;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, started ? 500 : 20000) <= 0) {
            break;
        }
        const ssize_t n = recv(fd, datagram, sizeof datagram, 0);
        if (n <= 0) {
            break;
        }
        started = true;
        out.packets.emplace_back(out.bytes.size(), static_cast<int>(n));
        out.bytes.insert(out.bytes.end(), datagram, datagram + n);
    }
    close(fd);
    if (vexor::platform::waitForProcess(pid) != 0) {
        out.error = "ffmpeg failed to send";
    }
}

const RtpBenchStream& rtpBenchStream()
{
    static RtpBenchStream stream = [] {
        RtpBenchStream made;
        const std::string ffmpeg = vexor::platform::findProgramOnPath("ffmpeg");
        std::string folder = (std::filesystem::temp_directory_path() / "vexor-bench-XXXXXX").string();
        if (ffmpeg.empty() || !mkdtemp(folder.data())) {
            made.error = "no ffmpeg or no temporary folder";
            return made;
        }
        const std::string clip = folder + "/t1080.h264";
        if (rtpBenchRun(ffmpeg, {"-nostdin", "-v",       "error",    "-y",
                                 "-f",       "lavfi",    "-i",       "testsrc2=size=1920x1080:rate=25",
                                 "-t",       "4",        "-c:v",     "libx264",
                                 "-preset",  "veryfast", "-g",       "25",
                                 "-bf",      "0",        "-pix_fmt", "yuv420p",
                                 "-f",       "h264",     clip}) != 0) {
            made.error = "ffmpeg could not make the clip";
            return made;
        }
        rtpBenchCapture(ffmpeg, clip, made);
        std::filesystem::remove_all(folder);
        // A lost datagram would make the parser measure its gap handling instead.
        for (size_t i = 1; i < made.packets.size() && made.error.empty(); ++i) {
            const uint8_t* previous = made.bytes.data() + made.packets[i - 1].first;
            const uint8_t* current = made.bytes.data() + made.packets[i].first;
            const uint16_t expected = static_cast<uint16_t>(((previous[2] << 8) | previous[3]) + 1);
            if (((current[2] << 8) | current[3]) != expected) {
                made.error = "the capture lost packets";
            }
        }
        if (made.error.empty() && made.packets.size() < 1000) {
            made.error = "too few packets captured";
        }
        // The first packet stays first: after a reset it fixes where the sequence starts. A block of 100
        // keeps at most 99 packets waiting, which the queue holds without giving up on one.
        made.shuffled = made.packets;
        std::mt19937 random(2435);
        for (size_t block = 1; block < made.shuffled.size(); block += 100) {
            const auto begin = made.shuffled.begin() + static_cast<std::ptrdiff_t>(block);
            std::shuffle(begin,
                         begin + static_cast<std::ptrdiff_t>(std::min<size_t>(100, made.shuffled.size() - block)),
                         random);
        }
        return made;
    }();
    return stream;
}

// The memcpy reference: every packet copied into a buffer of one frame, from its start again after each
// packet with the marker bit (a frame's last), as the parser gathers a frame. A buffer of the whole stream
// (2.5 MB, beyond a core's cache here) made the reference wait on the shared cache, whose speed moved
// with whatever else ran on the machine, where the parser's frame stays in the core's own cache.
void rtpBenchCopyPass(const RtpBenchStream& stream, std::vector<uint8_t>& target)
{
    size_t offset = 0;
    for (const auto& packet : stream.packets) {
        const uint8_t* bytes = stream.bytes.data() + packet.first;
        std::memcpy(target.data() + offset, bytes, static_cast<size_t>(packet.second));
        offset = (bytes[1] & 0x80) != 0 ? 0 : offset + static_cast<size_t>(packet.second);
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
}

// The size rtpBenchCopyPass needs: the largest frame's packets.
size_t rtpBenchLargestFrame(const RtpBenchStream& stream)
{
    size_t largest = 0;
    size_t frame = 0;
    for (const auto& packet : stream.packets) {
        frame += static_cast<size_t>(packet.second);
        largest = std::max(largest, frame);
        if ((stream.bytes[packet.first + 1] & 0x80) != 0) {
            frame = 0;
        }
    }
    return largest;
}

// CPU seconds of the calling thread: the machine is shared, so wall time would measure the others too.
double rtpBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds per memcpy pass over 200 passes, measured next to each parser run.
double rtpBenchCopySeconds(const RtpBenchStream& stream)
{
    std::vector<uint8_t> target(rtpBenchLargestFrame(stream));
    rtpBenchCopyPass(stream, target);
    const double start = rtpBenchThreadSeconds();
    for (int i = 0; i < 200; ++i) {
        rtpBenchCopyPass(stream, target);
    }
    return (rtpBenchThreadSeconds() - start) / 200;
}

void BM_RtpMemcpy(benchmark::State& state)
{
    const RtpBenchStream& stream = rtpBenchStream();
    if (!stream.error.empty()) {
        state.SkipWithError(stream.error.c_str());
        return;
    }
    std::vector<uint8_t> target(rtpBenchLargestFrame(stream));
    for (auto _ : state) {
        rtpBenchCopyPass(stream, target);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.bytes.size()));
}
BENCHMARK(BM_RtpMemcpy)->MeasureProcessCPUTime();

// One pass is one connection start: reset, then every packet of the stream.
void rtpBenchParse(benchmark::State& state, bool reordered)
{
    const RtpBenchStream& stream = rtpBenchStream();
    if (!stream.error.empty()) {
        state.SkipWithError(stream.error.c_str());
        return;
    }
    const auto& order = reordered ? stream.shuffled : stream.packets;
    int64_t now = 0;
    RtpParser parser([&now] { return now; });
    parser.streamType = 5;
    parser.clockRate = 90000;
    size_t units = 0;
    size_t unitBytes = 0;
    parser.dataCallback = [&](TRtpDataType, const uint8_t*, int length, const RtpHeader&) {
        ++units;
        unitBytes += static_cast<size_t>(length);
    };
    auto pass = [&] {
        parser.reset();
        for (const auto& packet : order) {
            parser.ParseRtpPacket(stream.bytes.data() + packet.first, packet.second);
        }
    };
    pass();  // warm-up: the pool, the queue and the frame buffers reach their sizes
    const int lost = parser.takeLostPackets();
    const size_t warmUnits = units;
    const size_t before = vexor::test::allocationCount();
    const double start = rtpBenchThreadSeconds();
    for (auto _ : state) {
        pass();
    }
    const double seconds = rtpBenchThreadSeconds() - start;
    const size_t allocations = vexor::test::allocationCount() - before;
    if (lost != 0 || parser.takeLostPackets() != 0 || units != warmUnits * (state.iterations() + 1)) {
        state.SkipWithError("the parser lost packets or units");
        return;
    }
    const double copySeconds = rtpBenchCopySeconds(stream);
    const double passSeconds = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.bytes.size()));
    state.counters["packets"] = static_cast<double>(order.size());
    state.counters["memcpy_MB/s"] = static_cast<double>(stream.bytes.size()) / copySeconds / 1e6;
    state.counters["parser_MB/s"] = static_cast<double>(stream.bytes.size()) / passSeconds / 1e6;
    state.counters["ratio_parser_vs_memcpy"] = copySeconds / passSeconds;
    state.counters["allocs/packet"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * order.size());
    benchmark::DoNotOptimize(unitBytes);
}

void BM_RtpParserH264(benchmark::State& state)
{
    rtpBenchParse(state, false);
}
BENCHMARK(BM_RtpParserH264)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_RtpParserH264Reordered(benchmark::State& state)
{
    rtpBenchParse(state, true);
}
BENCHMARK(BM_RtpParserH264Reordered)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
