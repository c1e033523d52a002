// The road a new user takes from the login window to moving video, as the road test and the first window's
// benchmark run it: Xvfb, the demonstration site on its default ports and the built client, typed into with
// xdotool and grabbed with ffmpeg's x11grab.
#include "tests/app_road/app_road.h"

#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

extern char** environ;

namespace vexor::road {

using namespace std::chrono_literals;
using vexor::test::ChildEnd;
using vexor::test::ChildProgram;
using vexor::test::DemoSiteProcess;

using namespace std::chrono_literals;
using vexor::test::ChildEnd;
using vexor::test::ChildProgram;
using vexor::test::DemoSiteProcess;

std::string roadBinaryDir()
{
    const char* bin = std::getenv("VEXOR_BINARY_DIR");
    return bin ? bin : ".";
}

// The test's environment without the entries whose names are listed.
std::vector<std::string> roadEnvironmentWithout(const std::vector<std::string>& names)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end() && name.rfind("XDG_", 0) != 0) {
            entries.push_back(text);
        }
    }
    return entries;
}

RoadRun roadRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                std::chrono::seconds timeout)
{
    ChildProgram program(vexor::test::findProgram(argv.front()), argv, environment);
    const ChildEnd end = program.wait(timeout);
    return {end.ended && end.exitCode == 0, program.output()};
}

// A top-level window as xwininfo lists it.
struct RoadWindow {
    std::string id;
    std::string name;
};

// Every named window below the root.
std::vector<RoadWindow> roadWindows(const std::vector<std::string>& environment)
{
    std::vector<RoadWindow> windows;
    const RoadRun run = roadRun({"xwininfo", "-root", "-tree"}, environment);
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t id = line.find("0x");
        const size_t open = line.find(" \"");
        const size_t close = line.find("\":");
        if (id == std::string::npos || open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        windows.push_back({line.substr(id, line.find(' ', id) - id), line.substr(open + 2, close - open - 2)});
    }
    return windows;
}

bool roadEndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool roadViewable(const std::string& id, const std::vector<std::string>& environment)
{
    return roadRun({"xwininfo", "-id", id}, environment).output.find("Map State: IsViewable") != std::string::npos;
}

// Waits until a viewable window's name starts with the text (empty: any name) and ends in the demonstration
// title, other than the excluded name's windows; its id, or "" when the time ran out or the client ended.
std::string roadWaitForWindow(const std::string& start, const std::string& excluded, ChildProgram& client,
                              const std::vector<std::string>& environment, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const RoadWindow& window : roadWindows(environment)) {
            if (window.name.rfind(start, 0) == 0 && (excluded.empty() || window.name.rfind(excluded, 0) != 0) &&
                roadEndsWith(window.name, kRoadTitleEnd) && roadViewable(window.id, environment)) {
                return window.id;
            }
        }
        // Reads the client's output meanwhile; an ended client shows nothing more.
        if (client.wait(250ms).ended) {
            return std::string();
        }
    }
    return std::string();
}

// The CPU seconds (user and system) the process has used so far; -1 when it cannot be read.
double roadCpuSeconds(pid_t pid)
{
    const std::string stat = vexor::test::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    // After the name: state is field 3, utime field 14 and stime field 15.
    for (int n = 3; n < 14 && fields >> field; ++n) {}
    double user = 0;
    double system = 0;
    if (!(fields >> user >> system)) {
        return -1;
    }
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A picture as rows of RGB bytes.
struct RoadPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The part of the screen grab inside the rectangle.
RoadPicture roadCrop(const QImage& screen, const LayoutRect& rect)
{
    RoadPicture picture;
    picture.width = rect.width();
    picture.height = rect.height();
    const QImage part =
        screen.copy(rect.left, rect.top, rect.width(), rect.height()).convertToFormat(QImage::Format_RGB888);
    picture.rgb.reserve(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < part.height(); ++y) {
        const uint8_t* line = part.constScanLine(y);
        picture.rgb.insert(picture.rgb.end(), line, line + part.width() * 3);
    }
    return picture;
}

// Mean absolute difference per channel of two pictures of one size. Once the sum passes what `above` allows,
// the rest is not counted and the result is only known to be above it: the search for the best frame needs
// no more, and most frames of a clip are far from a part.
double roadDifference(const RoadPicture& a, const std::vector<uint8_t>& b,
                      double above = std::numeric_limits<double>::infinity())
{
    if (a.rgb.size() != b.size() || b.empty()) {
        return std::numeric_limits<double>::infinity();
    }
    const double bound = above * static_cast<double>(b.size());
    const uint8_t* x = a.rgb.data();
    const uint8_t* y = b.data();
    const size_t size = b.size();
    // Checked once a line of the picture's width, so that a far frame costs a few lines.
    const size_t step = std::max<size_t>(static_cast<size_t>(a.width) * 3, 1);
    uint64_t sum = 0;
    for (size_t begin = 0; begin < size; begin += step) {
        const size_t end = std::min(size, begin + step);
        for (size_t i = begin; i < end; ++i) {
            sum += static_cast<uint64_t>(x[i] > y[i] ? x[i] - y[i] : y[i] - x[i]);
        }
        if (static_cast<double>(sum) > bound) {
            return std::numeric_limits<double>::infinity();
        }
    }
    return static_cast<double>(sum) / static_cast<double>(size);
}

// The panels of the layout as the monitor window scales it into the area under its bar and right of its live
// menu.
std::vector<RoadPanel> roadPanels()
{
    LayoutScaler scaler;
    // A layout without a fixed resolution is laid out on its design height less the task bar's 42 pixels.
    scaler.source = {0, 0, kRoadLayoutWidth, kRoadLayoutHeight - 42};
    scaler.target = {0, 0, kRoadScreenWidth - kRoadLiveMenuWidth, kRoadScreenHeight - kRoadBarHeight};
    std::vector<RoadPanel> panels;
    if (!scaler.calculate()) {
        return panels;
    }
    for (int n = 0; n < kRoadCameras; ++n) {
        const int left = (n % 2) * kRoadPanelWidth;
        const int top = (n / 2) * kRoadPanelHeight;
        LayoutRect rect = scaler.mapRect({left, top, left + kRoadPanelWidth, top + kRoadPanelHeight});
        rect.left += scaler.result.left + kRoadLiveMenuWidth;
        rect.right += scaler.result.left + kRoadLiveMenuWidth;
        rect.top += scaler.result.top + kRoadBarHeight;
        rect.bottom += scaler.result.top + kRoadBarHeight;
        const LayoutRect compared{rect.left + kRoadPanelInset, rect.top + kRoadPanelInset, rect.right - kRoadPanelInset,
                                  rect.bottom - kRoadOsdBarHeight};
        const LayoutRect video{rect.left + kRoadVideoMargin, rect.top + kRoadVideoMargin, rect.right - kRoadVideoMargin,
                               rect.bottom - kRoadVideoMargin};
        panels.push_back({video, compared});
    }
    return panels;
}

// Whether every panel shows a picture rather than its black background or a status text: the camera clips
// are bright all over, so a panel showing one is far from black on average.
bool roadPanelsShowPictures(const QImage& screen)
{
    for (const RoadPanel& panel : roadPanels()) {
        const RoadPicture part = roadCrop(screen, panel.compared);
        if (part.rgb.empty()) {
            return false;
        }
        double sum = 0;
        for (uint8_t value : part.rgb) {
            sum += value;
        }
        if (sum / static_cast<double>(part.rgb.size()) < 40.0) {
            return false;
        }
    }
    return true;
}

// The best match of a grabbed part among the frames of one camera.
struct RoadMatch {
    double difference = std::numeric_limits<double>::infinity();
    int frame = -1;
};

// ffmpeg's bilinear decode of every frame of the clip, stretched to the panel's picture and cut to its compared part,
// each frame measured against the parts given; per part, the best frame.
std::vector<RoadMatch> roadMatchClip(const std::string& clip, const RoadPanel& panel,
                                     const std::vector<const RoadPicture*>& parts)
{
    std::vector<RoadMatch> best(parts.size());
    const LayoutRect& c = panel.compared;
    std::ostringstream filter;
    filter << "scale=" << panel.video.width() << ":" << panel.video.height() << ":flags=bilinear,crop=" << c.width()
           << ":" << c.height() << ":" << c.left - panel.video.left << ":" << c.top - panel.video.top;
    const std::string command =
        "ffmpeg -loglevel error -i '" + clip + "' -vf '" + filter.str() + "' -f rawvideo -pix_fmt rgb24 - </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return best;
    }
    std::vector<uint8_t> frame(static_cast<size_t>(c.width()) * c.height() * 3);
    for (int n = 0; n < kRoadClipFrames && std::fread(frame.data(), 1, frame.size(), pipe) == frame.size(); ++n) {
        for (size_t i = 0; i < parts.size(); ++i) {
            const double difference = roadDifference(*parts[i], frame, best[i].difference);
            if (difference < best[i].difference) {
                best[i] = {difference, n};
            }
        }
    }
    ::pclose(pipe);
    return best;
}

// Grabs the screen with ffmpeg's x11grab into the file; the picture, null when it failed.
QImage roadGrab(const std::string& display, const std::string& file, const std::vector<std::string>& environment)
{
    const RoadRun run = roadRun({"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                                 std::to_string(kRoadScreenWidth) + "x" + std::to_string(kRoadScreenHeight), "-i",
                                 display + "+0,0", "-frames:v", "1", file},
                                environment);
    return run.ok ? QImage(QString::fromStdString(file)) : QImage();
}

// How each panel of two grabs matches the four clips: per grab, per panel, per camera, the best frame. Panels
// of one shape share each clip's decode, which is most of the time this takes.
nlohmann::json roadMatches(const DemoSiteProcess& site, const std::array<QImage, 2>& grabs)
{
    return roadMatches(site, grabs, roadPanels());
}

nlohmann::json roadMatches(const DemoSiteProcess& site, const std::array<QImage, 2>& grabs,
                           const std::vector<RoadPanel>& panels)
{
    std::vector<std::array<RoadPicture, 2>> parts;
    std::map<std::array<int, 6>, std::vector<size_t>> shapes;
    for (size_t p = 0; p < panels.size(); ++p) {
        parts.push_back({roadCrop(grabs[0], panels[p].compared), roadCrop(grabs[1], panels[p].compared)});
        const LayoutRect& v = panels[p].video;
        const LayoutRect& c = panels[p].compared;
        shapes[{v.width(), v.height(), c.width(), c.height(), c.left - v.left, c.top - v.top}].push_back(p);
    }
    // best[panel][camera - 1]: the matches of the panel's two parts.
    std::vector<std::vector<std::vector<RoadMatch>>> best(panels.size(),
                                                          std::vector<std::vector<RoadMatch>>(kRoadCameras));
    for (const auto& shape : shapes) {
        std::vector<const RoadPicture*> compared;
        for (size_t p : shape.second) {
            compared.push_back(&parts[p][0]);
            compared.push_back(&parts[p][1]);
        }
        for (int camera = 1; camera <= kRoadCameras; ++camera) {
            const std::vector<RoadMatch> found =
                roadMatchClip(site.clipFile(camera), panels[shape.second.front()], compared);
            for (size_t i = 0; i < shape.second.size(); ++i) {
                best[shape.second[i]][static_cast<size_t>(camera - 1)] = {found[2 * i], found[2 * i + 1]};
            }
        }
    }
    nlohmann::json matches = nlohmann::json::array();
    for (size_t p = 0; p < panels.size(); ++p) {
        nlohmann::json panel = nlohmann::json::array();
        for (int camera = 1; camera <= kRoadCameras; ++camera) {
            const std::vector<RoadMatch>& pair = best[p][static_cast<size_t>(camera - 1)];
            panel.push_back({{"camera", camera},
                             {"first", pair[0].difference},
                             {"firstFrame", pair[0].frame},
                             {"second", pair[1].difference},
                             {"secondFrame", pair[1].frame}});
        }
        matches.push_back(panel);
    }
    return matches;
}

// The mean of every channel of the screen's part: the camera clips are bright, the live menu's list is dark.
double roadBrightness(const QImage& screen, const LayoutRect& rect)
{
    const RoadPicture part = roadCrop(screen, rect);
    if (part.rgb.empty()) {
        return 0;
    }
    double sum = 0;
    for (uint8_t value : part.rgb) {
        sum += value;
    }
    return sum / static_cast<double>(part.rgb.size());
}

// The live menu's steps of the road (RoadOptions::liveMenu), after the panels showed their cameras: the
// result gets "menuMatches", or "menuStoppedAt" with "menuWhy".
void roadThroughTheLiveMenu(nlohmann::json& result, const DemoSiteProcess& site, ChildProgram& client,
                            const std::string& display, const std::string& folder,
                            const std::vector<std::string>& tools)
{
    const auto stop = [&result](const std::string& step, const std::string& why) {
        result["menuStoppedAt"] = step;
        result["menuWhy"] = why;
    };
    const auto move = [&tools](int x, int y) {
        return roadRun({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, tools).ok;
    };
    const auto click = [&](int x, int y) { return move(x, y) && roadRun({"xdotool", "click", "1"}, tools).ok; };
    // The part of panel 1 the popup list hangs over.
    const LayoutRect underTheList{80, 200, 200, 400};
    // Grabs until the part's brightness is on the wanted side of the limit (or the time is up); the last grab.
    const auto waitForPart = [&](const LayoutRect& part, bool dark, const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        QImage grab;
        while (std::chrono::steady_clock::now() < deadline) {
            grab = roadGrab(display, folder + "/" + name + ".png", tools);
            if (!grab.isNull() && (roadBrightness(grab, part) < 60.0) == dark) {
                return true;
            }
            if (client.wait(200ms).ended) {
                break;
            }
        }
        return false;
    };

    // The menu is at the window's left edge: its column is not the layout's.
    const QImage shown = roadGrab(display, folder + "/road_live_menu.png", tools);
    result["menuColumnBrightness"] = shown.isNull() ? -1.0 : roadBrightness(shown, {5, 200, 45, 900});
    // Layouts opens the list of the site's layouts over panel 1; a second press closes it.
    if (!click(kRoadMenuButtonX, kRoadLayoutsButtonY) || !waitForPart(underTheList, true, "road_layouts_list")) {
        return stop("layouts list", "the layouts list did not open over panel 1 within 30 s");
    }
    if (!click(kRoadMenuButtonX, kRoadLayoutsButtonY) || !waitForPart(underTheList, false, "road_layouts_closed")) {
        return stop("layouts list closed", "the layouts list stayed open within 30 s of the second press");
    }
    // Camera 2 dragged from the cameras list onto panel 4, in steps: the drag begins with the row under the
    // pointer once it is 10 pixels from the press (a small step along the row first, as a hand moves), then
    // follows the pointer's moves; the list comes back after a camera's drag and is closed again.
    const std::vector<RoadPanel> panels = roadPanels();
    const int targetX = (panels[3].video.left + panels[3].video.right) / 2;
    const int targetY = (panels[3].video.top + panels[3].video.bottom) / 2;
    if (!click(kRoadMenuButtonX, kRoadCamerasButtonY) || !waitForPart(underTheList, true, "road_cameras_list")) {
        return stop("cameras list", "the cameras list did not open within 30 s");
    }
    bool dragged = move(kRoadListRowX, roadCameraRowY(2)) && roadRun({"xdotool", "mousedown", "1"}, tools).ok &&
                   move(kRoadListRowX + 6, roadCameraRowY(2)) && move(kRoadListRowX + 14, roadCameraRowY(2));
    for (int step = 1; dragged && step <= 12; ++step) {
        dragged = move(kRoadListRowX + (targetX - kRoadListRowX) * step / 12,
                       roadCameraRowY(2) + (targetY - roadCameraRowY(2)) * step / 12);
    }
    dragged = dragged && move(targetX + 3, targetY + 3) && roadRun({"xdotool", "mouseup", "1"}, tools).ok;
    if (!dragged || !waitForPart(underTheList, true, "road_cameras_after_drag")) {
        return stop("drag", "xdotool failed, or the cameras list did not come back after the drag");
    }
    if (!click(kRoadMenuButtonX, kRoadCamerasButtonY) || !waitForPart(underTheList, false, "road_cameras_closed")) {
        return stop("cameras list closed", "the cameras list stayed open within 30 s");
    }
    // Camera 3 chosen in the list for panel 1, which a click selected: the list closes.
    const int firstX = (panels[0].video.left + panels[0].video.right) / 2;
    const int firstY = (panels[0].video.top + panels[0].video.bottom) / 2;
    if (!click(firstX, firstY) || !click(kRoadMenuButtonX, kRoadCamerasButtonY) ||
        !waitForPart(underTheList, true, "road_cameras_list_again") || !click(kRoadListRowX, roadCameraRowY(3)) ||
        !waitForPart(underTheList, false, "road_camera_chosen")) {
        return stop("camera chosen", "the cameras list did not open and close again within 30 s");
    }
    // Until the panels show the cameras so placed (ffmpeg's decode of the clips against two grabs).
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    nlohmann::json matches;
    const std::array<int, 4> wanted{3, 2, 3, 2};
    while (std::chrono::steady_clock::now() < deadline) {
        std::array<QImage, 2> grabs;
        grabs[0] = roadGrab(display, folder + "/road_menu_first.png", tools);
        if (client.wait(1s).ended) {
            break;
        }
        grabs[1] = roadGrab(display, folder + "/road_menu_second.png", tools);
        if (grabs[0].isNull() || grabs[1].isNull()) {
            return stop("grab", "ffmpeg's x11grab gave no picture");
        }
        matches = roadMatches(site, grabs);
        bool placed = true;
        for (size_t p = 0; p < wanted.size(); ++p) {
            const nlohmann::json& own = matches[p][static_cast<size_t>(wanted[p] - 1)];
            placed = placed && own["first"].get<double>() <= kRoadMatchLimit &&
                     own["second"].get<double>() <= kRoadMatchLimit;
        }
        if (placed) {
            break;
        }
    }
    result["menuMatches"] = matches;
    if (matches.is_null()) {
        stop("menu video", "no grab of the panels after the live menu's steps");
    }
}

// The step the road reached, and what was seen on it.
nlohmann::json roadBody(const RoadOptions& options)
{
    nlohmann::json result;
    const auto fail = [&result](const std::string& step, const std::string& why) {
        result["stoppedAt"] = step;
        result["why"] = why;
        return result;
    };
    ChildProgram xvfb(vexor::test::findProgram("Xvfb"),
                      {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                       std::to_string(kRoadScreenWidth) + "x" + std::to_string(kRoadScreenHeight) + "x24"},
                      roadEnvironmentWithout({}));
    // Xvfb prints the display it took as a line of its own (its warnings share the pipe).
    const auto xvfbNumber = [&xvfb] {
        std::istringstream lines(xvfb.output());
        std::string line;
        while (std::getline(lines, line) && !lines.eof()) {
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                return line;
            }
        }
        return std::string();
    };
    const auto xvfbDeadline = std::chrono::steady_clock::now() + 60s;
    while (xvfbNumber().empty() && std::chrono::steady_clock::now() < xvfbDeadline) {
        if (xvfb.wait(100ms).ended) {
            break;
        }
    }
    const std::string number = xvfbNumber();
    if (number.empty()) {
        return fail("xvfb", "Xvfb gave no display: " + xvfb.output());
    }
    const std::string display = ":" + number;

    DemoSiteProcess site({"--default-ports"});
    if (!site.ok() || site.commandPort() != 51410) {
        return fail("site", "the site did not start on its default ports: " + site.output());
    }
    vexor::test::TempDir home;
    std::vector<std::string> environment =
        roadEnvironmentWithout({"HOME", "DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "SSL_CERT_FILE",
                                "VEXOR_BYPASS_HTTP_PROXY", "VEXOR_DISABLE_TLS", "XAUTHORITY"});
    environment.push_back("HOME=" + home.path());
    environment.push_back("DISPLAY=" + display);
    // The tools of the test talk to the same X server as the client.
    const std::vector<std::string> tools = environment;
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("SSL_CERT_FILE=" + site.authorityFile());
    const std::string logFolder = site.clientFolder() + "/vexor/vexorclient/log";

    ChildProgram client(roadBinaryDir() + "/bin/VexorClient",
                        {"VexorClient", "-demo", "-m", "host=127.0.0.1", "-commandPort",
                         std::to_string(site.commandPort()), "-configdir", site.clientFolder()},
                        environment, home.path());
    if (!client.started()) {
        return fail("client", "VexorClient did not start");
    }
    const auto stopAndSay = [&](const std::string& step, const std::string& why) {
        client.sendSignal(SIGTERM);
        client.wait(60s);
        result["clientOutput"] = client.output();
        result["log"] = vexor::test::readFilesInFolder(logFolder, "");
        return fail(step, why);
    };

    const std::string login = roadWaitForWindow(kRoadLoginTitle, "", client, tools, 120s);
    if (login.empty()) {
        return stopAndSay("login window", "no viewable window \"" + std::string(kRoadLoginTitle) + "... " +
                                              kRoadTitleEnd + "\" within 120 s");
    }
    // Typed as a person types: the focus on the login window, then the keys (the server typed over what the
    // field may hold already, as the start argument's host). The screen before the last Return is kept.
    const std::string folder = roadBinaryDir() + "/screenshots/app";
    std::filesystem::create_directories(folder);
    const bool typed = roadRun({"xdotool", "windowfocus", "--sync", login}, tools).ok &&
                       roadRun({"xdotool", "key", "ctrl+a"}, tools).ok &&
                       roadRun({"xdotool", "type", "--delay", "40", "127.0.0.1"}, tools).ok &&
                       roadRun({"xdotool", "key", "Return"}, tools).ok &&
                       roadRun({"xdotool", "type", "--delay", "40", "demo"}, tools).ok &&
                       roadRun({"xdotool", "key", "Tab"}, tools).ok &&
                       roadRun({"xdotool", "type", "--delay", "40", "demo"}, tools).ok &&
                       !roadGrab(display, folder + "/road_login_typed.png", tools).isNull() &&
                       roadRun({"xdotool", "key", "Return"}, tools).ok;
    if (!typed) {
        return stopAndSay("typing", "xdotool failed");
    }
    const auto returned = std::chrono::steady_clock::now();
    const double cpuAtReturn = roadCpuSeconds(client.pid());
    const std::string monitor = roadWaitForWindow("", kRoadLoginTitle, client, tools, 30s);
    if (monitor.empty()) {
        roadGrab(display, folder + "/road_no_monitor_window.png", tools);
        return stopAndSay("monitor window", "no viewable monitor window ending in \"" + std::string(kRoadTitleEnd) +
                                                "\" within 30 s of the Return on the password");
    }
    result["monitorShownSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - returned).count();

    // Grabbed until the four panels show their cameras (the first pictures come after the window), then once
    // more a second later.
    std::array<QImage, 2> grabs;
    nlohmann::json matches;
    const auto videoDeadline = std::chrono::steady_clock::now() + 60s;
    bool moving = false;
    while (!moving && std::chrono::steady_clock::now() < videoDeadline) {
        // Grabbed again until every panel shows a picture; only then is a pair compared with the clips,
        // which takes far longer than a grab.
        grabs[0] = roadGrab(display, folder + "/road_first.png", tools);
        if (grabs[0].isNull()) {
            return stopAndSay("grab", "ffmpeg's x11grab gave no picture");
        }
        if (!roadPanelsShowPictures(grabs[0])) {
            if (client.wait(200ms).ended) {
                break;
            }
            continue;
        }
        if (!result.contains("clientCpuSecondsToPictures")) {
            // What the client spent from the Return on the password to the first screen with four pictures.
            result["clientCpuSecondsToPictures"] = roadCpuSeconds(client.pid()) - cpuAtReturn;
            result["picturesSeconds"] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - returned).count();
        }
        if (!options.compare) {
            moving = true;
            break;
        }
        if (client.wait(1s).ended) {
            break;
        }
        grabs[1] = roadGrab(display, folder + "/road_second.png", tools);
        if (grabs[0].isNull() || grabs[1].isNull()) {
            return stopAndSay("grab", "ffmpeg's x11grab gave no picture");
        }
        const double cpuAtGrab = roadCpuSeconds(client.pid());
        matches = roadMatches(site, grabs);
        // What the client spent from the Return on the password to the pictures that matched.
        result["clientCpuSecondsToVideo"] = cpuAtGrab - cpuAtReturn;
        moving = true;
        for (int p = 0; p < kRoadCameras; ++p) {
            const nlohmann::json& own = matches[static_cast<size_t>(p)][static_cast<size_t>(p)];
            moving = moving && own["first"].get<double>() <= kRoadMatchLimit &&
                     own["second"].get<double>() <= kRoadMatchLimit;
        }
    }
    result["matches"] = matches;
    result["videoSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - returned).count();
    if (moving && options.liveMenu) {
        roadThroughTheLiveMenu(result, site, client, display, folder, tools);
        moving = !result.contains("menuStoppedAt");
    }
    for (const RoadWindow& window : roadWindows(tools)) {
        if (roadEndsWith(window.name, kRoadTitleEnd)) {
            result["titles"].push_back(window.name);
        }
    }
    // The audit lines' own file (the debug file repeats them).
    result["layoutLines"] = vexor::test::countTextInFolder(logFolder, "-USER", kRoadLayoutLine);
    // Every controller the client's macro actions drive is there, or the program says which is not.
    result["macroActionsOff"] =
        vexor::test::countTextInFolder(logFolder, "", "MACRO: the client macro actions are off");
    client.sendSignal(SIGTERM);
    const ChildEnd end = client.wait(60s);
    result["clientEnded"] = end.ended;
    result["stoppedAt"] = moving ? "" : "video";
    if (!moving) {
        result["why"] = "the panels did not all show their own cameras within 60 s";
        result["log"] = vexor::test::readFilesInFolder(logFolder, "");
    }
    return result;
}

}  // namespace vexor::road
