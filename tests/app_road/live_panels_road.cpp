#include "tests/app_road/live_panels_road.h"

#include "tests/app_road/app_road.h"
#include "tests/peers/demo_site/demo_site_full_hd.h"

#include <QImage>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace vexor::road {

namespace {

using namespace std::chrono_literals;

// The grab of a panel's part at 100 a second for this long counts its picture changes.
constexpr int kLivePanelsGrabSeconds = 4;
// The client's CPU is measured over this window once the panels run.
constexpr auto kLivePanelsWindow = 10s;

// The panels' pictures on the screen.
std::vector<RoadPanel> livePanelsShown(const RoadScreen& screen, int panels)
{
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
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    long count = 0;
    for (int y = std::max(rect.top, 0); y < std::min({rect.bottom, a.height(), b.height()}); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = std::max(rect.left, 0); x < std::min({rect.right, a.width(), b.width()}); ++x) {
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
    return status.rfind("OK", 0) == 0 && at != std::string::npos ? std::strtol(status.c_str() + at + 8, nullptr, 10)
                                                                 : -1;
}

// The time the process's threads ran and waited for a core so far (/proc/PID/task/*/schedstat).
std::pair<double, double> livePanelsScheduling(pid_t pid)
{
    std::pair<double, double> times{0, 0};
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (tasks == nullptr) {
        return times;
    }
    while (const dirent* entry = readdir(tasks)) {
        double ran = 0;
        double waited = 0;
        std::ifstream file(folder + "/" + entry->d_name + "/schedstat");
        if (entry->d_name[0] != '.' && file >> ran >> waited) {
            times.first += ran * 1e-9;
            times.second += waited * 1e-9;
        }
    }
    closedir(tasks);
    return times;
}

}  // namespace

double roadShownRate(Road& road, const LayoutRect& picture, int seconds)
{
    const int width = std::min(320, picture.width() / 2) & ~1;
    const int height = std::min(180, picture.height() / 2) & ~1;
    const RoadRun run =
        roadRun({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-framerate", "100",
                 "-video_size", std::to_string(width) + "x" + std::to_string(height), "-i",
                 road.display() + "+" + std::to_string(picture.left + picture.width() / 2) + "," +
                     std::to_string(picture.top + picture.height() / 2),
                 "-t", std::to_string(seconds), "-f", "framemd5", "-"},
                road.tools(), std::chrono::seconds(60 + seconds));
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
        const std::string sum = line.substr(line.find_last_of(", ") + 1);
        changes += grabs++ > 0 && sum != last ? 1 : 0;
        last = sum;
    }
    return grabs > 1 ? changes / static_cast<double>(seconds) : -1;
}

LivePanelsFigures livePanelsRoad(const std::string& name, int panels, const std::string& pictureSize)
{
    LivePanelsFigures figures;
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
    for (const RoadPanel& panel : shown) {
        figures.differences.push_back(moved.isNull() ? 0.0 : livePanelsDifference(first, moved, panel.video));
    }
    const pid_t pid = road.client()->pid();
    const double cpuBefore = road.clientCpuSeconds();
    const auto [ranBefore, waitedBefore] = livePanelsScheduling(pid);
    const auto from = std::chrono::steady_clock::now();
    // The rates are grabbed within the CPU's window, which then runs to its end.
    figures.shownRates = {roadShownRate(road, shown.front().video, kLivePanelsGrabSeconds),
                          roadShownRate(road, shown.back().video, kLivePanelsGrabSeconds)};
    std::this_thread::sleep_until(from + kLivePanelsWindow);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    figures.clientCpu = (road.clientCpuSeconds() - cpuBefore) / seconds;
    const auto [ranAfter, waitedAfter] = livePanelsScheduling(pid);
    const double ran = ranAfter - ranBefore;
    const double waited = waitedAfter - waitedBefore;
    figures.waitShare = ran + waited > 0 ? waited / (ran + waited) : 0;
    figures.dropped = livePanelsDroppedAtSite(road);
    return figures;
}

}  // namespace vexor::road
