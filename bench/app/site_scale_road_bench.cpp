// A large site in the real client: the demonstration site with 10, 1,000, 10,000 and 20,000 (the site's limit)
// cameras (--cameras N
// --picture-size 320x180 --full-hd 0: every camera on the one recording server, the operator's start layout
// without panels), "VexorClient -demo" on Xvfb at 1920x1080, driven as a person drives it. Every figure is
// the CPU time of the client's UI thread (/proc/PID/task/PID/schedstat) from the action until the screen shows
// its result and the thread is idle again, less what the idle thread spends in as long (its timers), in
// milliseconds:
// - login_ui_ms_N: the Return on the operator's password to the monitor window with its start layout shown
//   (login_cpu_ms_N: the whole client's CPU over the same span); login_ratio_N: against 10 cameras';
// - list_open_ms_N: the live menu's Devices button to its camera list of every camera on the screen;
// - list_filter_ms_N: a camera's whole name typed into the list's search box ("Demo camera N", one
//   keystroke after another, each filtering the list), per keystroke;
// - setup_list_ms_N: as the administrator in the setup mode, the Devices tab to its device list;
// - list_open_ratio_N, list_filter_ratio_N and login_cpu_ratio_N: list_open_ms_N, list_filter_ms_N and
//   login_cpu_ms_N against the same figure with 10 cameras (a large site should cost the operator what a
//   small one does).
// The administrator's client is started again on the same site after the operator's. The benchmark's time
// is login_ui_ms at the last count of cameras. Runs in the benchmark's network namespace.
// VEXOR_LARGE_SITE_COUNTS ("10,20000") measures those counts of cameras only, in that order (the ratios
// want 10 first); VEXOR_LARGE_SITE_PERF profiles each span (LargeProfile).
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace road = vexor::road;
using Clock = std::chrono::steady_clock;

// The UI thread counts as idle once it spent less than this over one look's span.
constexpr double kLargeIdleSeconds = 0.004;
constexpr auto kLargeLook = 500ms;
// The middle of the live menu's list's search box on the screen at scale 1.
constexpr int kLargeSearchX = 160;
constexpr int kLargeSearchY = 53;

// The UI thread's CPU seconds so far, to the nanosecond the scheduler counts (its stat file counts ticks of
// 10 ms); -1 without a client.
double largeUiSeconds(road::Road& site)
{
    if (site.client() == nullptr || !site.client()->started()) {
        return -1;
    }
    const std::string pid = std::to_string(site.client()->pid());
    std::ifstream file("/proc/" + pid + "/task/" + pid + "/schedstat");
    double ran = -1;
    return file >> ran ? ran * 1e-9 : -1;
}

// The UI thread's CPU seconds a second while nothing happens, over a second.
double largeIdleRate(road::Road& site)
{
    const double before = largeUiSeconds(site);
    const auto from = Clock::now();
    std::this_thread::sleep_for(1s);
    return (largeUiSeconds(site) - before) / std::chrono::duration<double>(Clock::now() - from).count();
}

// Looks until the UI thread has been idle for one look (at most two minutes).
void largeWaitIdle(road::Road& site)
{
    const auto deadline = Clock::now() + 120s;
    double last = largeUiSeconds(site);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(kLargeLook);
        const double now = largeUiSeconds(site);
        if (now - last < kLargeIdleSeconds) {
            return;
        }
        last = now;
    }
}

// The cameras of the site being measured, for the names of the profiles.
int largeCameras = 0;

// With VEXOR_LARGE_SITE_PERF set to a folder, "perf record" samples the client's threads with their call
// graphs over a measured span, into folder/<span>_<cameras>.data (VEXOR_LARGE_SITE_PERF_HZ samples a second,
// 2000 unless set). perf tells nothing when it has attached: the span starts a second after it is started.
// perf's own CPU is its process's, not the client's.
class LargeProfile {
public:
    LargeProfile(road::Road& site, const std::string& name)
    {
        const char* folder = std::getenv("VEXOR_LARGE_SITE_PERF");
        if (folder == nullptr || site.client() == nullptr) {
            return;
        }
        const std::string pid = std::to_string(site.client()->pid());
        const std::string out = std::string(folder) + "/" + name + ".data";
        pid_ = fork();
        if (pid_ == 0) {
            const char* rate = std::getenv("VEXOR_LARGE_SITE_PERF_HZ");
            execlp("perf", "perf", "record", "-q", "-F", rate != nullptr ? rate : "2000", "-g", "--call-graph",
                   "dwarf,16384", "-p", pid.c_str(), "-o", out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(1s);
    }
    ~LargeProfile()
    {
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    LargeProfile(const LargeProfile&) = delete;
    LargeProfile& operator=(const LargeProfile&) = delete;

private:
    pid_t pid_ = -1;
};

// The mean difference per colour value of a rectangle of two grabs.
double largeDifference(const QImage& first, const QImage& second, const LayoutRect& rect)
{
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    long count = 0;
    for (int y = std::max(rect.top, 0); y < std::min({rect.bottom, a.height(), b.height()}); y += 2) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = std::max(rect.left, 0); x < std::min({rect.right, a.width(), b.width()}); x += 2) {
            sum += std::abs(qGray(lineA[x]) - qGray(lineB[x]));
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// An action measured: the UI thread's CPU from before `act` until the rectangle of the screen differs from
// what it showed before and the thread is idle again, less the idle rate over that span; in milliseconds,
// -1 when the screen did not change within a minute.
template <typename Act>
double largeMeasure(road::Road& site, const std::string& step, const LayoutRect& changes, Act act)
{
    largeWaitIdle(site);
    const double idle = largeIdleRate(site);
    LargeProfile profile(site, step + "_" + std::to_string(largeCameras));
    const QImage before = site.grab(step + "-before");
    const double cpu = largeUiSeconds(site);
    const auto from = Clock::now();
    if (before.isNull() || !act()) {
        return -1;
    }
    const QImage after = site.waitForScreen(
        step, [&](const QImage& grab) { return largeDifference(before, grab, changes) > 2.0; }, 60s);
    if (after.isNull()) {
        return -1;
    }
    largeWaitIdle(site);
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    return std::max(0.0, largeUiSeconds(site) - cpu - idle * seconds) * 1000.0;
}

struct LargeFigures {
    std::string stoppedAt;
    double loginUiMs = -1;
    double loginCpuMs = -1;
    double listOpenMs = -1;
    double listFilterMs = -1;
    double setupListMs = -1;
};

// The live menu's button of that name, found as a screen reader finds it.
std::optional<road::RoadNode> largeButton(road::Road& site, const std::string& name)
{
    return road::roadWaitForNode(site, road::roadByRoleAndName("push button", name), 60s);
}

LargeFigures largeRun(int cameras)
{
    LargeFigures figures;
    largeCameras = cameras;
    road::Road::Options options;
    options.name = "site_scale_" + std::to_string(cameras);
    options.screen = {road::kRoadWideWidth, road::kRoadWideHeight, 1.0};
    options.siteArguments = {"--default-ports", "--cameras", std::to_string(cameras), "--picture-size", "320x180",
                             "--full-hd",       "0"};
    options.accessible = true;
    road::Road site(options);
    if (!site.ok() || site.startClient().empty()) {
        figures.stoppedAt = "site or client: " + site.why();
        return figures;
    }
    // The login: from the Return on the password (typed before it) to the layout shown and the thread idle.
    largeWaitIdle(site);
    {
        const double idle = largeIdleRate(site);
        LargeProfile profile(site, "login_" + std::to_string(cameras));
        const double ui = largeUiSeconds(site);
        const double cpu = site.clientCpuSeconds();
        const auto from = Clock::now();
        if (!site.logIn("demo", "demo")) {
            figures.stoppedAt = "login: " + site.why();
            return figures;
        }
        const auto deadline = Clock::now() + 120s;
        while (site.countInLog("", "ShowLayout;Operator;Live;name=Demo full HD") == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
        }
        largeWaitIdle(site);
        const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
        figures.loginUiMs = std::max(0.0, largeUiSeconds(site) - ui - idle * seconds) * 1000.0;
        figures.loginCpuMs = (site.clientCpuSeconds() - cpu) * 1000.0;
    }
    // The live menu's camera list, then a camera's name typed into its search box.
    const std::optional<road::RoadNode> devices = largeButton(site, "Devices");
    if (!devices) {
        figures.stoppedAt = "the live menu's Devices button";
        return figures;
    }
    const LayoutRect list{road::kRoadLiveMenuWidth, road::kRoadBarHeight, 420, road::kRoadWideHeight - 60};
    figures.listOpenMs = largeMeasure(site, "list", list, [&] {
        return site.click((devices->rect.left + devices->rect.right) / 2,
                          (devices->rect.top + devices->rect.bottom) / 2);
    });
    if (figures.listOpenMs < 0) {
        figures.stoppedAt = "the camera list";
        return figures;
    }
    // The search box stands at the list's top, right of its magnifier (the list's form).
    if (!site.click(kLargeSearchX, kLargeSearchY)) {
        figures.stoppedAt = "the camera list's search box";
        return figures;
    }
    const std::string name = "Demo camera " + std::to_string(cameras);
    const double typed = largeMeasure(site, "filter", list, [&] { return site.type(name); });
    figures.listFilterMs = typed < 0 ? -1 : typed / static_cast<double>(name.size());
    if (typed < 0) {
        figures.stoppedAt = "the filtered list";
        return figures;
    }
    // The administrator's setup mode on the same site.
    site.stopClient();
    nlohmann::json report;
    if (!road::adminRoadLogIn(site, report) || !road::adminRoadEnterSetup(site, report)) {
        figures.stoppedAt = "the administrator's setup mode: " + report.dump();
        return figures;
    }
    const std::optional<road::RoadNode> tab =
        road::roadWaitForNode(site, road::roadByRoleAndName("page tab", "Devices"), 60s);
    if (!tab) {
        figures.stoppedAt = "the setup mode's Devices tab";
        return figures;
    }
    const LayoutRect page{0, 120, road::kRoadWideWidth, road::kRoadWideHeight};
    figures.setupListMs = largeMeasure(site, "setup_list", page, [&] { return road::roadClickNode(site, *tab); });
    if (figures.setupListMs < 0) {
        figures.stoppedAt = "the setup mode's device list";
    }
    return figures;
}

void BM_LargeSite(benchmark::State& state)
{
    setenv("VEXOR_BINARY_DIR", VEXOR_BENCH_BINARY_DIR, 0);
    for (auto _ : state) {
        LargeFigures base;
        double lastLogin = 0;
        // Against 10 cameras' figure, 0 when that is none.
        const auto ratio = [](double figure, double small) { return small > 0 ? figure / small : 0; };
        std::vector<int> counts{10, 1000, 10000, 20000};
        if (const char* only = std::getenv("VEXOR_LARGE_SITE_COUNTS")) {
            counts.clear();
            for (const char* at = only; *at != 0;) {
                char* end = nullptr;
                counts.push_back(static_cast<int>(std::strtol(at, &end, 10)));
                at = *end == ',' ? end + 1 : end;
            }
        }
        for (int cameras : counts) {
            const LargeFigures figures = largeRun(cameras);
            if (!figures.stoppedAt.empty()) {
                state.SkipWithError(
                    ("with " + std::to_string(cameras) + " cameras the run stopped at " + figures.stoppedAt).c_str());
                return;
            }
            const std::string n = std::to_string(cameras);
            state.counters["login_ui_ms_" + n] = figures.loginUiMs;
            state.counters["login_cpu_ms_" + n] = figures.loginCpuMs;
            state.counters["list_open_ms_" + n] = figures.listOpenMs;
            state.counters["list_filter_ms_" + n] = figures.listFilterMs;
            state.counters["setup_list_ms_" + n] = figures.setupListMs;
            if (cameras == 10) {
                base = figures;
            } else {
                state.counters["login_ratio_" + n] = ratio(figures.loginUiMs, base.loginUiMs);
                state.counters["login_cpu_ratio_" + n] = ratio(figures.loginCpuMs, base.loginCpuMs);
                state.counters["list_open_ratio_" + n] = ratio(figures.listOpenMs, base.listOpenMs);
                state.counters["list_filter_ratio_" + n] = ratio(figures.listFilterMs, base.listFilterMs);
            }
            lastLogin = figures.loginUiMs;
        }
        state.SetIterationTime(lastLogin / 1000.0);
    }
}
BENCHMARK(BM_LargeSite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
