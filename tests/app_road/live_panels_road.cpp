/*
 * Runs the built client through a login with many panels, checks on screen grabs that pictures
 * appear and move, then measures picture rate, CPU, waiting for cores and memory. livePanelsRoad
 * takes these steps in order and returns at the first one that stops it, with that step's name in
 * the figures; panels that never move do not stop it. The FFmpeg functions give reference costs
 * for the same pictures, and run there after the client has been stopped, so the two do not share
 * the cores. Failed measurements come back as -1 or 0 rather than as exceptions.
 */
#include "tests/app_road/live_panels_road.h"

#include "tests/app_road/app_road.h"
#include "tests/common/test_support.h"
#include "tests/common/thread_scheduling.h"
#include "tests/peers/demo_site/demo_site_full_hd.h"

#include <QImage>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

// POSIX leaves this declaration to the program. Both posix_spawn calls pass it on, so the children
// get this process's environment.
extern char** environ;

namespace vexor::road {

namespace {

using namespace std::chrono_literals;

// The grab of a panel's part at 100 a second for this long counts its picture changes.
constexpr int kLivePanelsGrabSeconds = 4;
// The client's CPU is measured over this window once the panels run.
constexpr auto kLivePanelsWindow = 10s;
// FFmpeg's reference decodes the site's loop this many times over (3 x 250 pictures: 30 s of a camera's
// pictures at its rate).
constexpr int kLivePanelsReferenceLoops = 3;
// Turns the reference's count of pictures into seconds, so both FFmpeg CPU figures scale with it.
constexpr int kLivePanelsRate = 25;
// The client logged in with no panel settles its pools and caches within seconds.
constexpr auto kLivePanelsLoggedInSettle = 5s;

// The panels' pictures on the screen.
std::vector<RoadPanel> livePanelsShown(const RoadScreen& screen, int panels)
{
    // The site gives a panel as corner and size, the layout wants edges: a panel at left 640 with
    // width 640 gets the right edge 1280.
    std::vector<LayoutRect> design;
    for (const auto& [left, top, width, height] : vexor::demo::demoFullHdPanels(panels)) {
        design.push_back({left, top, left + width, top + height});
    }
    std::vector<RoadPanel> shown;
    for (const RoadPanel& panel :
         roadPanelsOf(screen, vexor::demo::kDemoFullHdDesignWidth, vexor::demo::kDemoFullHdDesignHeight, design)) {
        RoadPanel picture = roadPanelAt(panel.video, 1.0);
        picture.compared = panel.video;
        shown.push_back(picture);
    }
    return shown;
}

// The mean difference per colour value of a rectangle in two grabs.
double livePanelsDifference(const QImage& first, const QImage& second, const LayoutRect& rect)
{
    // With both grabs in one 32-bit format, each scan line can be read as an array of QRgb,
    // whatever format the grabs came in.
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    long count = 0;
    // The right and bottom edges are exclusive, and the loops are clipped to both images, so grabs
    // of different sizes are never read past their ends. A rectangle wholly outside leaves the
    // count at 0 and gives 0.0, which reads as a picture that stands still.
    for (int y = std::max(rect.top, 0); y < std::min({rect.bottom, a.height(), b.height()}); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = std::max(rect.left, 0); x < std::min({rect.right, a.width(), b.width()}); ++x) {
            // A pixel going from (10, 20, 30) to (13, 20, 27) adds 6 to the sum and 3 to the
            // count: a mean of 2.0.
            sum += std::abs(qRed(lineA[x]) - qRed(lineB[x])) + std::abs(qGreen(lineA[x]) - qGreen(lineB[x])) +
                   std::abs(qBlue(lineA[x]) - qBlue(lineB[x]));
            count += 3;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// The pictures the site's recording server left out so far, from its control channel's status; -1 when it
// does not tell.
long livePanelsDroppedAtSite(Road& road)
{
    const std::string status = road.site().control("status");
    const size_t at = status.find("dropped=");
    // The 8 is the length of "dropped="; strtol stops at the first character after the digits.
    return status.rfind("OK", 0) == 0 && at != std::string::npos ? std::strtol(status.c_str() + at + 8, nullptr, 10)
                                                                 : -1;
}

}  // namespace

double roadFfmpegCpu(const std::string& stream, const std::vector<LayoutRect>& pictures, bool paced)
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    std::vector<pid_t> started;
    // Without the program the loop starts nothing, and the function falls through to -1.
    bool failed = ffmpeg.empty();
    for (const LayoutRect& picture : pictures) {
        if (failed) {
            break;
        }
        std::vector<std::string> arguments{ffmpeg,
                                           "-nostdin",
                                           "-v",
                                           "error",
                                           "-threads",
                                           "1",
                                           "-filter_threads",
                                           "1",
                                           "-i",
                                           stream,
                                           "-vf",
                                           "scale=" + std::to_string(picture.width()) + ":" +
                                               std::to_string(picture.height()) + ":flags=bilinear",
                                           "-pix_fmt",
                                           "bgra",
                                           "-f",
                                           "null",
                                           "-"};
        if (paced) {
            // An input option: before the input it paces.
            arguments.insert(std::find(arguments.begin(), arguments.end(), std::string("-i")), "-re");
        }
        // The pointers lead into the strings of the arguments, so this list is built only after
        // the last insertion, which may move the strings, and the arguments have to live until the
        // spawn has returned.
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        // Ends the starting but not the function: the processes already running are still waited
        // for below, so none is left behind as a zombie.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            failed = true;
            break;
        }
        started.push_back(pid);
    }
    // Waiting begins only once every process was started, so they run side by side as the client's
    // panels do. One that ends early keeps its usage until its turn comes.
    double cpu = 0;
    for (pid_t pid : started) {
        int status = 0;
        rusage usage{};
        pid_t reaped = -1;
        do {
            // wait4 hands over the usage of this one child; RUSAGE_CHILDREN would mix in other
            // children the test has reaped. A signal may interrupt the wait, which is then
            // repeated.
            reaped = wait4(pid, &status, 0, &usage);
        } while (reaped < 0 && errno == EINTR);
        // A process that could not be waited for left no usage to count: the reference failed, it did not
        // cost nothing (a zero here made the ratio 0 and the goal look met).
        failed = failed || reaped != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        cpu += static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6 +
               static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    }
    return failed || cpu <= 0 ? -1 : cpu;
}

double roadResidentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel writes the value in units of 1024 bytes: "VmRSS: 204800 kB" gives 200. A
        // process that has ended has no such line, and the result is 0.
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0;
}

double roadFfmpegResidentMb(const std::string& stream, const LayoutRect& picture, int decoders)
{
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    if (ffmpeg.empty() || decoders < 1) {
        return -1;
    }
    // A child made by posix_spawn shares this process's memory until its exec, and the kernel keeps that
    // memory's peak as the child's (its ru_maxrss, also the one FFmpeg reports of itself): a shell that
    // forks FFmpeg rather than becoming it gives FFmpeg a peak of its own, which -benchmark prints.
    std::vector<std::string> arguments{"/bin/sh",  "-c",         "\"$0\" \"$@\"; exit $?", ffmpeg,
                                       "-nostdin", "-nostats",   "-hide_banner",           "-v",
                                       "info",     "-benchmark", "-filter_threads",        "1"};
    // FFmpeg applies options to the input that follows them, so the thread limit is repeated
    // before each input.
    for (int n = 0; n < decoders; ++n) {
        arguments.insert(arguments.end(), {"-threads", "1", "-i", stream});
    }
    const std::string scale =
        "scale=" + std::to_string(picture.width()) + ":" + std::to_string(picture.height()) + ":flags=bilinear";
    // The map ties output n to input n. Without it FFmpeg would choose a stream by itself for each
    // output, and some inputs might not be decoded at all.
    for (int n = 0; n < decoders; ++n) {
        arguments.insert(arguments.end(),
                         {"-map", std::to_string(n) + ":v", "-vf", scale, "-pix_fmt", "bgra", "-f", "null", "-"});
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps both original pipe ends out of the child; the copy made on descriptor 2
    // does not carry the flag and stays open there.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This process has to give up its own write end before reading, or the read below would never
    // see the end of the output.
    close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        // The output is drained to its end before the child is waited for: a child blocked on a
        // full pipe would never exit.
        for (;;) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            output.append(buffer, static_cast<size_t>(n));
        }
    }
    close(pipeFds[0]);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    // The last match is taken, and 14 is the length of the text searched for. A value of 51200 KiB
    // after it gives 50. The exit status checked below is the shell's, which passes FFmpeg's on.
    const size_t at = output.rfind("bench: maxrss=");
    if (reaped != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        return -1;
    }
    const double kib = std::strtod(output.c_str() + at + 14, nullptr);
    return kib > 0 ? kib / 1024.0 : -1;
}

std::string roadLoopWindow(Road& road, int loops)
{
    const std::string loop = vexor::test::readFile(road.site().folder() + "/full-hd.h264");
    const std::string stream = road.site().folder() + "/full-hd-window.h264";
    std::string window;
    for (int n = 0; n < loops; ++n) {
        // A raw H.264 stream has no container header or index, so joined copies read as one longer
        // stream.
        window += loop;
    }
    vexor::test::writeFile(stream, window);
    return stream;
}

double roadShownRate(Road& road, const LayoutRect& picture, int seconds)
{
    // At most half the picture, so a grab starting at the centre stays inside it, and rounded down
    // to an even number: a width of 350 gives 175, then 174.
    const int width = std::min(320, picture.width() / 2) & ~1;
    const int height = std::min(180, picture.height() / 2) & ~1;
    const RoadRun run =
        roadRun({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-framerate", "100",
                 "-video_size", std::to_string(width) + "x" + std::to_string(height), "-i",
                 road.display() + "+" + std::to_string(picture.left + picture.width() / 2) + "," +
                     std::to_string(picture.top + picture.height() / 2),
                 "-t", std::to_string(seconds), "-f", "framemd5", "-"},
                road.tools(), std::chrono::seconds(60 + seconds));
    // A picture too small for a grab has a width or height of 0 here and counts as a failed grab.
    if (!run.ok || width <= 0 || height <= 0) {
        return -1;
    }
    std::istringstream lines(run.output);
    std::string line;
    std::string last;
    int changes = 0;
    int grabs = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The checksum is the last field of a framemd5 line; the search stops at a comma or a
        // blank, whichever comes last.
        const std::string sum = line.substr(line.find_last_of(", ") + 1);
        // The first grab has nothing to be compared with and counts as no change: checksums A A B
        // B C make 2 changes. At 100 grabs a second, a picture shown for 40 ms is seen about four
        // times.
        changes += grabs++ > 0 && sum != last ? 1 : 0;
        last = sum;
    }
    return grabs > 1 ? changes / static_cast<double>(seconds) : -1;
}

LivePanelsFigures livePanelsRoad(const std::string& name, int panels, const std::string& pictureSize,
                                 bool ffmpegReference)
{
    LivePanelsFigures figures;
    // Returns a copy of the figures with what was measured up to the failed step.
    const auto stop = [&figures](const std::string& step, const std::string& why) {
        figures.stoppedAt = step;
        figures.why = why;
        return figures;
    };
    Road::Options options;
    options.name = name;
    options.screen = {kRoadWideWidth, kRoadWideHeight, 1.0};
    options.siteArguments = {"--default-ports", "--cameras", std::to_string(panels), "--picture-size",
                             pictureSize,       "--full-hd", std::to_string(panels)};
    Road road(options);
    if (!road.ok()) {
        return stop("site", road.why());
    }
    if (road.startClient().empty() || !road.logIn("demo", "demo")) {
        return stop("login", road.why());
    }
    const std::vector<RoadPanel> shown = livePanelsShown(road.screen(), panels);
    const QImage first = road.waitForScreen(
        "pictures", [&shown](const QImage& grab) { return roadPanelsShowPictures(grab, shown); }, 180s);
    if (first.isNull()) {
        return stop("pictures", "not every panel showed a picture within 180 s");
    }
    // Every panel's picture moves on from the first grab's.
    const QImage moved = road.waitForScreen(
        "moved",
        [&shown, &first](const QImage& grab) {
            return std::all_of(shown.begin(), shown.end(), [&](const RoadPanel& panel) {
                return livePanelsDifference(first, grab, panel.video) > kLivePanelsMoved;
            });
        },
        60s);
    // A timeout here does not stop the road: every difference is then 0, below kLivePanelsMoved,
    // and the caller is left to judge it.
    for (const RoadPanel& panel : shown) {
        figures.differences.push_back(moved.isNull() ? 0.0 : livePanelsDifference(first, moved, panel.video));
    }
    const pid_t pid = road.client()->pid();
    const double cpuBefore = road.clientCpuSeconds();
    const auto [ranBefore, waitedBefore] = vexor::test::processScheduling(pid);
    const auto from = std::chrono::steady_clock::now();
    // The rates are grabbed within the CPU's window, which then runs to its end.
    figures.shownRates = {roadShownRate(road, shown.front().video, kLivePanelsGrabSeconds),
                          roadShownRate(road, shown.back().video, kLivePanelsGrabSeconds)};
    // The two grabs take about 8 of the 10 seconds. Should they take longer, this returns at once,
    // and the division below uses the time that really passed.
    std::this_thread::sleep_until(from + kLivePanelsWindow);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    figures.clientCpu = (road.clientCpuSeconds() - cpuBefore) / seconds;
    const auto [ranAfter, waitedAfter] = vexor::test::processScheduling(pid);
    const double ran = ranAfter - ranBefore;
    const double waited = waitedAfter - waitedBefore;
    // 6 s run and 2 s waited give 0.25.
    figures.waitShare = ran + waited > 0 ? waited / (ran + waited) : 0;
    figures.dropped = livePanelsDroppedAtSite(road);
    // Has to be read before the client is stopped below, as its status is gone afterwards.
    figures.residentMb = roadResidentMb(pid);
    if (ffmpegReference) {
        road.stopClient();
        std::vector<LayoutRect> pictures;
        for (const RoadPanel& panel : shown) {
            pictures.push_back(panel.video);
        }
        const std::string window = roadLoopWindow(road, kLivePanelsReferenceLoops);
        const double cpu = roadFfmpegCpu(window, pictures);
        if (cpu < 0) {
            return stop("ffmpeg's reference", "an ffmpeg process could not start or failed");
        }
        const double pictureSeconds =
            kLivePanelsReferenceLoops * vexor::demo::kDemoFullHdLoopFrames / static_cast<double>(kLivePanelsRate);
        // Divided by the length of one camera's pictures, not by the panels, so it compares
        // directly with clientCpu: 60 CPU seconds over 30 s make 2 cores for all panels together.
        figures.ffmpegCpu = cpu / pictureSeconds;
        const double paced = roadFfmpegCpu(window, pictures, true);
        if (paced < 0) {
            return stop("ffmpeg's paced reference", "an ffmpeg process could not start or failed");
        }
        figures.ffmpegPacedCpu = paced / pictureSeconds;
        const double one = roadFfmpegResidentMb(window, pictures.front(), 1);
        const double two = roadFfmpegResidentMb(window, pictures.front(), 2);
        if (one < 0 || two < 0) {
            return stop("ffmpeg's memory", "an ffmpeg process could not start or failed");
        }
        // The difference cancels what a process costs without any stream: 80 MB with one decoder
        // and 110 MB with two leave 30 MB for a decoder and its scaler.
        figures.ffmpegDecoderMb = two - one;
    }
    return figures;
}

double livePanelsLoggedInResidentMb(const std::string& name, int cameras, const std::string& pictureSize,
                                    std::string* why)
{
    Road::Options options;
    options.name = name;
    options.screen = {kRoadWideWidth, kRoadWideHeight, 1.0};
    options.siteArguments = {"--default-ports", "--cameras", std::to_string(cameras), "--picture-size", pictureSize,
                             "--full-hd",       "0"};
    Road road(options);
    if (!road.ok()) {
        *why = "site: " + road.why();
        return -1;
    }
    if (road.startClient().empty() || !road.logIn("demo", "demo")) {
        *why = "login: " + road.why();
        return -1;
    }
    // A fixed wait, since there is no panel whose picture could tell that the client is ready.
    std::this_thread::sleep_for(kLivePanelsLoggedInSettle);
    return roadResidentMb(road.client()->pid());
}

}  // namespace vexor::road
