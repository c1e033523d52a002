// The roads a user takes through the built client against the demonstration site: Xvfb, the site on its
// default ports and the built client, typed into with xdotool and grabbed from the X server.
#include "tests/app_road/app_road.h"

#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_pixels.h"
#include "tests/app_road/road_screen_grab.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"

#include <QColor>
#include <QImage>

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

extern char** environ;

namespace vexor::road {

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
std::vector<std::string> roadTypeCommand(const std::string& text)
{
    return {"xdotool", "type", "--delay", "40", "--", text};
}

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
    if (roadCostIsInput(argv)) {
        roadCostNoteInput();
    }
    ChildProgram program(vexor::test::findProgram(argv.front()), argv, environment);
    const ChildEnd end = program.wait(timeout);
    if (roadCostIsInput(argv)) {
        roadCostNoteInput();  // a long text typed: its end counts too
    }
    return {end.ended && end.exitCode == 0, program.output()};
}

namespace {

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

// The CPU seconds (user and system) the process (or one of its threads: its stat file) has used so far; -1
// when it cannot be read.
double roadCpuSecondsOf(const std::string& statFile)
{
    const std::string stat = vexor::test::readFile(statFile);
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

double roadCpuSeconds(pid_t pid)
{
    return roadCpuSecondsOf("/proc/" + std::to_string(pid) + "/stat");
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
    // Checked once a line of the picture's width, so that a far frame costs a few lines.
    return roadMeanDifference(a.rgb.data(), b.data(), b.size(), static_cast<size_t>(a.width) * 3, above);
}

// The best match of a grabbed part among the frames of one camera.
struct RoadMatch {
    double difference = std::numeric_limits<double>::infinity();
    int frame = -1;
};

// ffmpeg's bilinear decode of every frame of the clip (or of the frames given, loop picture numbers in
// ascending order: the others are dropped before they are scaled), stretched to the panel's picture and cut to
// its compared part, each frame measured against the parts given; per part, the best frame. The JPEG's levels
// are read as the range given (ffmpeg's "in_range": "" the JPEG's own full range, "tv" the limited range of
// video).
std::vector<RoadMatch> roadMatchClip(const std::string& clip, const RoadPanel& panel,
                                     const std::vector<const RoadPicture*>& parts, const std::string& range,
                                     const std::vector<int>& frames)
{
    std::vector<RoadMatch> best(parts.size());
    const LayoutRect& c = panel.compared;
    std::ostringstream filter;
    if (!frames.empty()) {
        filter << "select=";
        for (size_t i = 0; i < frames.size(); ++i) {
            filter << (i > 0 ? "+" : "") << "eq(n\\," << frames[i] << ")";
        }
        filter << ",";
    }
    filter << "scale=" << panel.video.width() << ":" << panel.video.height() << ":flags=bilinear"
           << (range.empty() ? std::string() : ":in_range=" + range) << ",crop=" << c.width() << ":" << c.height()
           << ":" << c.left - panel.video.left << ":" << c.top - panel.video.top;
    // The frames chosen only: at a constant rate ffmpeg would fill the gap between two of them (a window that
    // crosses the loop's end, 0 1 2 ... 248 249) with copies, and the later ones would never be compared.
    const std::string command = "ffmpeg -loglevel error -i '" + clip + "' -vf '" + filter.str() +
                                "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return best;
    }
    std::vector<uint8_t> frame(static_cast<size_t>(c.width()) * c.height() * 3);
    const int count = frames.empty() ? kRoadClipFrames : static_cast<int>(frames.size());
    for (int n = 0; n < count && std::fread(frame.data(), 1, frame.size(), pipe) == frame.size(); ++n) {
        for (size_t i = 0; i < parts.size(); ++i) {
            const double difference = roadDifference(*parts[i], frame, best[i].difference);
            if (difference < best[i].difference) {
                best[i] = {difference, frames.empty() ? n : frames[static_cast<size_t>(n)]};
            }
        }
    }
    ::pclose(pipe);
    return best;
}

LayoutRect roadScaled(const LayoutRect& rect, double scale)
{
    return {static_cast<int>(std::lround(rect.left * scale)), static_cast<int>(std::lround(rect.top * scale)),
            static_cast<int>(std::lround(rect.right * scale)), static_cast<int>(std::lround(rect.bottom * scale))};
}

}  // namespace

// The panels of the layout as the monitor window scales it into the area under its bar and right of its live
// menu: in the client's own pixels (the screen's divided by the scale), then in the screen's.
std::vector<RoadPanel> roadPanels(const RoadScreen& screen)
{
    std::vector<LayoutRect> rects;
    for (int n = 0; n < kRoadCameras; ++n) {
        const int left = (n % 2) * kRoadPanelWidth;
        const int top = (n / 2) * kRoadPanelHeight;
        rects.push_back({left, top, left + kRoadPanelWidth, top + kRoadPanelHeight});
    }
    return roadPanelsOf(screen, kRoadLayoutWidth, kRoadLayoutHeight, rects);
}

std::vector<RoadPanel> roadPanelsOf(const RoadScreen& screen, int designWidth, int designHeight,
                                    const std::vector<LayoutRect>& rects)
{
    const double scale = screen.scale > 0 ? screen.scale : 1.0;
    LayoutScaler scaler;
    // A layout without a fixed resolution is laid out on its design height less the task bar's 42 pixels,
    // and takes the shape of the area it is shown in.
    scaler.source = {0, 0, designWidth, designHeight - 42};
    scaler.target = {0, 0, static_cast<int>(std::lround(screen.width / scale)) - kRoadLiveMenuWidth,
                     static_cast<int>(std::lround(screen.height / scale)) - kRoadBarHeight};
    scaler.fillTarget = true;
    std::vector<RoadPanel> panels;
    if (!scaler.calculate()) {
        return panels;
    }
    for (const LayoutRect& design : rects) {
        LayoutRect rect = scaler.mapRect(design);
        rect.left += scaler.result.left + kRoadLiveMenuWidth;
        rect.right += scaler.result.left + kRoadLiveMenuWidth;
        rect.top += scaler.result.top + kRoadBarHeight;
        rect.bottom += scaler.result.top + kRoadBarHeight;
        panels.push_back(roadPanelAt(rect, scale));
    }
    return panels;
}

RoadPanel roadPanelAt(const LayoutRect& rect, double scale)
{
    const LayoutRect video{rect.left + kRoadVideoMargin, rect.top + kRoadVideoMargin, rect.right - kRoadVideoMargin,
                           rect.bottom - kRoadVideoMargin};
    RoadPanel panel;
    panel.panel = roadScaled(rect, scale);
    panel.video = roadScaled(video, scale);
    // Inside the border, below the clock's band (and a line more, where its blocks blur into the picture)
    // and above the OSD bar.
    const int clockBottom =
        panel.video.top +
        static_cast<int>(std::ceil(panel.video.height() * (kRoadClockRows + 2.0) / kRoadPictureHeight));
    panel.compared = {panel.panel.left + static_cast<int>(std::lround(kRoadPanelInset * scale)),
                      std::max(panel.panel.top + static_cast<int>(std::lround(kRoadPanelInset * scale)), clockBottom),
                      panel.panel.right - static_cast<int>(std::lround(kRoadPanelInset * scale)),
                      panel.panel.bottom - static_cast<int>(std::lround(kRoadOsdBarHeight * scale))};
    return panel;
}

RoadPanel roadLayoutArea(const RoadScreen& screen)
{
    const double scale = screen.scale > 0 ? screen.scale : 1.0;
    return roadPanelAt({kRoadLiveMenuWidth, kRoadBarHeight, static_cast<int>(std::lround(screen.width / scale)),
                        static_cast<int>(std::lround(screen.height / scale))},
                       scale);
}

bool roadPanelsShowPictures(const QImage& screen)
{
    return roadPanelsShowPictures(screen, roadPanels());
}

// Whether every panel shows a picture rather than its black background, a status text or the window's own
// grey before the layout's panels are there: the camera clips are bright all over and made of coloured bars,
// so a panel showing one is far from black on average and far from even.
bool roadPanelsShowPictures(const QImage& screen, const std::vector<RoadPanel>& panels)
{
    if (panels.empty()) {
        return false;
    }
    for (const RoadPanel& panel : panels) {
        const RoadPicture part = roadCrop(screen, panel.compared);
        if (part.rgb.empty()) {
            return false;
        }
        double sum = 0;
        double squares = 0;
        for (uint8_t value : part.rgb) {
            sum += value;
            squares += static_cast<double>(value) * value;
        }
        const double count = static_cast<double>(part.rgb.size());
        const double mean = sum / count;
        const double spread = std::sqrt(std::max(0.0, squares / count - mean * mean));
        if (mean < 40.0 || spread < 40.0) {
            return false;
        }
    }
    return true;
}

std::optional<int64_t> roadReadClock(const QImage& screen, const LayoutRect& picture)
{
    if (screen.isNull()) {
        return std::nullopt;
    }
    const QImage rgb = screen.convertToFormat(QImage::Format_RGB888);
    return vexor::demo::readDemoClock(
        rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height(),
        vexor::demo::DemoClockPicture{picture.left, picture.top, picture.width(), picture.height()},
        vexor::demo::demoFrameNow());
}

QImage roadClockPicture(int64_t frame)
{
    QImage picture(kRoadPictureWidth, kRoadPictureHeight, QImage::Format_RGB888);
    picture.fill(QColor(128, 128, 128));
    const auto cells = vexor::demo::demoClockCells(frame);
    for (int i = 0; i < vexor::demo::kDemoClockCells; ++i) {
        const int column = vexor::demo::kDemoClockCodeColumn + i / vexor::demo::kDemoClockRows;
        const int row = i % vexor::demo::kDemoClockRows;
        const int block = vexor::demo::kDemoClockBlock;
        for (int y = row * block; y < (row + 1) * block; ++y) {
            for (int x = column * block; x < (column + 1) * block; ++x) {
                picture.setPixelColor(x, y, cells[static_cast<size_t>(i)] ? Qt::white : Qt::black);
            }
        }
    }
    return picture;
}

std::optional<LayoutRect> roadFindPicture(const QImage& screen, const RoadPanel& panel)
{
    const LayoutRect& area = panel.video;
    int width = area.width();
    int height = width * 9 / 16;
    if (height > area.height()) {
        height = area.height();
        width = height * 16 / 9;
    }
    const int left = area.left + (area.width() - width) / 2;
    const int top = area.top + (area.height() - height) / 2;
    for (const LayoutRect& candidate : {area, LayoutRect{left, top, left + width, top + height}}) {
        if (roadReadClock(screen, candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Grabs the screen into the file; the picture, null when it failed.
QImage roadGrab(const std::string& display, const std::string& file, int width, int height,
                const std::function<void()>& captured)
{
    const QImage screen = roadScreenImage(display, width, height);
    if (captured) {
        captured();
    }
    // The file is for people who look at a road afterwards; the road goes on with the picture.
    if (!screen.isNull()) {
        screen.save(QString::fromStdString(file));
    }
    return screen;
}

// How each panel of two grabs matches the four clips: per grab, per panel, per camera, the best frame. Panels
// of one shape share each clip's decode, which is most of the time this takes.
nlohmann::json roadMatches(const DemoSiteProcess& site, const std::array<QImage, 2>& grabs)
{
    return roadMatches(site, grabs, roadPanels());
}

namespace {

// With `expected` (the camera of each panel, from 1), the panels' own cameras are matched first, and when one
// of them lies beyond the limit in either grab the rest is not matched and the result is null: the caller
// then matches again in the other range.
nlohmann::json roadMatchesInRange(const DemoSiteProcess& site, const std::array<QImage, 2>& grabs,
                                  const std::vector<RoadPanel>& panels, const std::string& range,
                                  const std::map<int, std::vector<int>>& frames,
                                  const std::vector<int>* expected = nullptr)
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
    const auto match = [&](const std::vector<size_t>& shaped, int camera) {
        std::vector<const RoadPicture*> compared;
        for (size_t p : shaped) {
            compared.push_back(&parts[p][0]);
            compared.push_back(&parts[p][1]);
        }
        const auto chosen = frames.find(camera);
        const std::vector<RoadMatch> found =
            roadMatchClip(site.clipFile(camera), panels[shaped.front()], compared, range,
                          chosen == frames.end() ? std::vector<int>() : chosen->second);
        for (size_t i = 0; i < shaped.size(); ++i) {
            best[shaped[i]][static_cast<size_t>(camera - 1)] = {found[2 * i], found[2 * i + 1]};
        }
    };
    // The cameras each shape's panels expect, matched first.
    std::map<std::array<int, 6>, std::vector<int>> first;
    if (expected != nullptr && expected->size() == panels.size()) {
        for (const auto& shape : shapes) {
            for (size_t p : shape.second) {
                const int camera = (*expected)[p];
                std::vector<int>& cameras = first[shape.first];
                if (camera >= 1 && camera <= kRoadCameras &&
                    std::find(cameras.begin(), cameras.end(), camera) == cameras.end()) {
                    cameras.push_back(camera);
                }
            }
            for (int camera : first[shape.first]) {
                match(shape.second, camera);
            }
        }
        for (size_t p = 0; p < panels.size(); ++p) {
            const int camera = (*expected)[p];
            if (camera < 1 || camera > kRoadCameras) {
                return nullptr;
            }
            const std::vector<RoadMatch>& pair = best[p][static_cast<size_t>(camera - 1)];
            if (!(pair[0].difference <= kRoadMatchLimit && pair[1].difference <= kRoadMatchLimit)) {
                return nullptr;
            }
        }
    }
    for (const auto& shape : shapes) {
        const std::vector<int>& done = first[shape.first];
        for (int camera = 1; camera <= kRoadCameras; ++camera) {
            if (std::find(done.begin(), done.end(), camera) == done.end()) {
                match(shape.second, camera);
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

}  // namespace

// The client shows the JPEG pictures' levels as video's limited range (measured: about 0.5 against a decode
// read so, about 6 against one of the JPEG's own full range, for camera 2's colours): matched so first, and
// in the JPEG's own range when that does not match, so that a client that shows the full range passes too.
nlohmann::json roadMatches(const DemoSiteProcess& site, const std::array<QImage, 2>& grabs,
                           const std::vector<RoadPanel>& panels)
{
    std::vector<int> cameras;
    for (size_t p = 0; p < panels.size(); ++p) {
        cameras.push_back(static_cast<int>(p % kRoadCameras) + 1);
    }
    return roadMatches(site, grabs, panels, cameras);
}

nlohmann::json roadMatches(const DemoSiteProcess& site, const std::array<QImage, 2>& grabs,
                           const std::vector<RoadPanel>& panels, const std::vector<int>& cameras,
                           const RoadClipFrames& frames)
{
    std::map<int, std::vector<int>> chosen;
    for (const auto& [camera, numbers] : frames) {
        std::vector<int>& loop = chosen[camera];
        for (const int64_t number : numbers) {
            loop.push_back(static_cast<int>(((number % kRoadClipFrames) + kRoadClipFrames) % kRoadClipFrames));
        }
        std::sort(loop.begin(), loop.end());
        loop.erase(std::unique(loop.begin(), loop.end()), loop.end());
    }
    // The limited range's matches of the other cameras are only of use when the own ones match in it.
    nlohmann::json matches = roadMatchesInRange(site, grabs, panels, "tv", chosen, &cameras);
    if (roadMatchesCameras(matches, cameras)) {
        return matches;
    }
    return roadMatchesInRange(site, grabs, panels, std::string(), chosen);
}

bool roadMatchesOwnCameras(const nlohmann::json& matches)
{
    if (!matches.is_array() || matches.size() > static_cast<size_t>(kRoadCameras)) {
        return false;
    }
    std::vector<int> cameras;
    for (size_t p = 0; p < matches.size(); ++p) {
        cameras.push_back(static_cast<int>(p) + 1);
    }
    return roadMatchesCameras(matches, cameras);
}

bool roadMatchesCameras(const nlohmann::json& matches, const std::vector<int>& cameras)
{
    if (!matches.is_array() || matches.empty() || matches.size() != cameras.size()) {
        return false;
    }
    for (size_t p = 0; p < matches.size(); ++p) {
        if (cameras[p] < 1 || cameras[p] > kRoadCameras) {
            return false;
        }
        const nlohmann::json& own = matches[p][static_cast<size_t>(cameras[p] - 1)];
        if (!(own["first"].get<double>() <= kRoadMatchLimit && own["second"].get<double>() <= kRoadMatchLimit)) {
            return false;
        }
    }
    return true;
}

// ---- Road

Road::Road(Options options) : options_(std::move(options))
{
    const auto stop = [this](const std::string& step, const std::string& why) {
        stoppedAt_ = step;
        why_ = why;
    };
    // A display number of the road's own, answering before anything starts on it (x_server.h).
    xvfb_ = std::make_unique<vexor::test::TestXServer>(vexor::test::TestXServer::Options{
        {"-screen", "0", std::to_string(options_.screen.width) + "x" + std::to_string(options_.screen.height) + "x24"},
        roadEnvironmentWithout({}),
        options_.screen.width,
        options_.screen.height});
    if (!xvfb_->ok()) {
        stop("xvfb", xvfb_->why());
        return;
    }
    display_ = xvfb_->display();
    if (options_.demoScriptOptions.empty()) {
        site_ = std::make_unique<DemoSiteProcess>(options_.siteArguments);
        if (!site_->ok()) {
            stop("site", "the site did not start: " + site_->output());
            return;
        }
    }
    home_ = std::make_unique<vexor::test::TempDir>();
    tools_ = roadEnvironmentWithout({"HOME", "DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "SSL_CERT_FILE",
                                     "VEXOR_BYPASS_HTTP_PROXY", "VEXOR_DISABLE_TLS", "XAUTHORITY",
                                     "DBUS_SESSION_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"});
    tools_.push_back("HOME=" + home_->path());
    tools_.push_back("DISPLAY=" + display_);
    std::filesystem::create_directories(roadBinaryDir() + "/screenshots/app");
    if (options_.accessible && !startBus()) {
        stop("session bus", "dbus-daemon did not start: " + (bus_ ? bus_->output() : std::string()));
    }
}

bool Road::startBus()
{
    // The bus starts the accessibility bus (at-spi-bus-launcher) when the client first asks for it; both
    // keep their sockets in a runtime folder of the road's own.
    const std::string runtime = home_->path() + "/runtime";
    std::error_code made;
    std::filesystem::create_directories(runtime, made);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, made);
    const std::string address = "unix:path=" + runtime + "/bus";
    std::vector<std::string> environment = tools_;
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    bus_ = std::make_unique<ChildProgram>(
        vexor::test::findProgram("dbus-daemon"),
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=" + address, "--print-address"},
        environment);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (bus_->output().find(runtime + "/bus") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (bus_->wait(100ms).ended) {
            return false;
        }
    }
    if (bus_->output().find(runtime + "/bus") == std::string::npos) {
        return false;
    }
    tools_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    tools_.push_back("XDG_RUNTIME_DIR=" + runtime);
    return true;
}

Road::~Road()
{
    stopClient();
    // The reader talks to the road's session bus: it ends before the bus.
    reader_.reset();
    site_.reset();
    bus_.reset();
    xvfb_.reset();
}

std::string Road::startClient(std::chrono::seconds timeout)
{
    if (!ok()) {
        return std::string();
    }
    std::vector<std::string> environment = tools_;
    environment.push_back("QT_QPA_PLATFORM=xcb");
    if (!options_.demoScriptOptions.empty()) {
        return startDemoScript(environment, timeout);
    }
    std::string trusted = site_->authorityFile();
    if (!options_.authorities.empty()) {
        trusted = home_->file("authorities.pem");
        std::string bundle = vexor::test::readFile(site_->authorityFile());
        for (const std::string& file : options_.authorities) {
            bundle += vexor::test::readFile(file);
        }
        vexor::test::writeFile(trusted, bundle);
    }
    environment.push_back("SSL_CERT_FILE=" + trusted);
    if (options_.accessible) {
        environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    }
    if (options_.screen.scale != 1.0) {
        std::ostringstream factor;
        factor << options_.screen.scale;
        environment.push_back("QT_SCALE_FACTOR=" + factor.str());
    }
    environment.insert(environment.end(), options_.clientEnvironment.begin(), options_.clientEnvironment.end());
    if (options_.siteKeyboard) {
        environment.push_back("VEXOR_COM1=" + site_->keyboardLine());
    }
    std::vector<std::string> arguments{"VexorClient",  "-demo",
                                       "-m",           "host=127.0.0.1",
                                       "-commandPort", std::to_string(site_->commandPort()),
                                       "-configdir",   site_->clientFolder()};
    if (options_.commandApi) {
        arguments.insert(arguments.end(), {"-datadir", site_->dataFolder()});
    }
    arguments.insert(arguments.end(), options_.clientArguments.begin(), options_.clientArguments.end());
    client_ =
        std::make_unique<ChildProgram>(roadBinaryDir() + "/bin/VexorClient", arguments, environment, home_->path());
    if (!client_->started()) {
        stoppedAt_ = "client";
        why_ = "VexorClient did not start";
        return std::string();
    }
    costWatch_ = std::make_unique<RoadCostWatch>(client_->pid(), options_.cost);
    loginWindow_ = waitForWindow(kRoadLoginTitle, "", timeout);
    if (loginWindow_.empty()) {
        stoppedAt_ = "login window";
        why_ = "no viewable window \"" + std::string(kRoadLoginTitle) + "... " + kRoadTitleEnd + "\" within " +
               std::to_string(timeout.count()) + " s";
    }
    return loginWindow_;
}

std::string Road::startDemoScript(std::vector<std::string> environment, std::chrono::seconds timeout)
{
    // As the tests run the script: on the programs this build made, nothing installed or built.
    environment.push_back("VEXOR_DEMO_PROGRAMS=" + roadBinaryDir());
    if (options_.accessible) {
        environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    }
    environment.insert(environment.end(), options_.clientEnvironment.begin(), options_.clientEnvironment.end());
    std::vector<std::string> arguments{"bash", vexor::test::dataDir() + "/../../scripts/run-client.sh", "--demo"};
    arguments.insert(arguments.end(), options_.demoScriptOptions.begin(), options_.demoScriptOptions.end());
    client_ = std::make_unique<ChildProgram>("/bin/bash", arguments, environment, home_->path());
    if (!client_->started()) {
        stoppedAt_ = "script";
        why_ = "run-client.sh did not start";
        return std::string();
    }
    loginWindow_ = waitForWindow(kRoadLoginTitle, "", timeout);
    // "   (the client's settings and log are in <site folder>/client while it runs)", printed before the client
    // starts.
    const std::string& output = client_->output();
    const std::string before = "(the client's settings and log are in ";
    const size_t begin = output.find(before);
    const size_t end = begin == std::string::npos ? begin : output.find("/client while it runs)", begin);
    if (end != std::string::npos) {
        scriptSiteFolder_ = output.substr(begin + before.size(), end - begin - before.size());
    }
    if (loginWindow_.empty()) {
        stoppedAt_ = "login window";
        why_ = "no viewable window \"" + std::string(kRoadLoginTitle) + "... " + kRoadTitleEnd + "\" within " +
               std::to_string(timeout.count()) + " s of the script's start: " + output;
    }
    return loginWindow_;
}

std::string Road::siteFolder() const
{
    return site_ ? site_->folder() : scriptSiteFolder_;
}

std::string Road::siteControl(const std::string& command) const
{
    return site_ ? site_->control(command) : vexor::test::demoSiteControl(scriptSiteFolder_, command);
}

std::string Road::waitForLoginWindow(std::chrono::seconds timeout)
{
    const std::string window = waitForWindow(kRoadLoginTitle, "", timeout);
    if (!window.empty()) {
        loginWindow_ = window;
    }
    return window;
}

bool Road::typeLogin(const std::string& user, const std::string& password)
{
    // Typed as a person types: the focus on the login window, then the keys (each field typed over what it
    // may hold already: the start argument's host, the user of the session before a logout).
    const auto focus = [&] {
        return !loginWindow_.empty() && roadRun({"xdotool", "windowfocus", "--sync", loginWindow_}, tools_).ok;
    };
    bool focused = focus();
    if (!focused) {
        // A window found while it was being replaced or mapped takes no focus: the login window shown now,
        // before anything is typed.
        std::cerr << "road: the login window " << loginWindow_ << " took no focus; looking for it again\n";
        focused = !waitForLoginWindow(std::chrono::seconds(30)).empty() && focus();
    }
    if (!focused) {
        stoppedAt_ = "typing";
        why_ = "xdotool failed: the login window " + loginWindow_ + " took no focus";
        return false;
    }
    // A field typed over: selected whole, then the text. Where xdotool fails (the window it typed into went
    // while the login window was made again after a logout), the field is typed over once more in the login
    // window shown now, as a person would; what failed is said.
    std::string failed;
    const auto run = [&](const std::vector<std::string>& argv) {
        const RoadRun done = roadRun(argv, tools_);
        if (!done.ok) {
            // The keys pressed are named; a typed text (a password among them) is not.
            const std::string what = argv[1] == "key" ? "key " + argv.back() : std::string("type");
            failed += (failed.empty() ? "" : "; ") + what + ": " + done.output;
        }
        return done.ok;
    };
    const auto field = [&](const std::string& text) {
        const auto once = [&] { return run({"xdotool", "key", "ctrl+a"}) && run(roadTypeCommand(text)); };
        if (once()) {
            return true;
        }
        std::cerr << "road: typing into the login window failed (" << failed << "); typing the field again\n";
        return !waitForLoginWindow(std::chrono::seconds(30)).empty() && focus() && once();
    };
    const auto press = [&](const std::string& keys) { return run({"xdotool", "key", keys}); };
    const bool typed = field("127.0.0.1") && press("Return") && field(user) && press("Tab") && field(password) &&
                       !grab("login-typed").isNull() && press("Return");
    if (!typed) {
        stoppedAt_ = "typing";
        why_ = "xdotool failed" + (failed.empty() ? std::string(" (the grab of the typed login)") : ": " + failed);
    }
    return typed;
}

bool Road::logIn(const std::string& user, const std::string& password, std::chrono::seconds timeout)
{
    if (!typeLogin(user, password)) {
        return false;
    }
    if (waitForWindow("", kRoadLoginTitle, timeout).empty()) {
        grab("no-monitor-window");
        stoppedAt_ = "monitor window";
        why_ = "no viewable monitor window ending in \"" + std::string(kRoadTitleEnd) + "\" within " +
               std::to_string(timeout.count()) + " s of the Return on the password";
        return false;
    }
    return true;
}

std::string Road::waitForWindow(const std::string& start, const std::string& excluded, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (client_ && std::chrono::steady_clock::now() < deadline) {
        for (const RoadWindow& window : roadWindows(tools_)) {
            if (window.name.rfind(start, 0) == 0 && (excluded.empty() || window.name.rfind(excluded, 0) != 0) &&
                roadEndsWith(window.name, kRoadTitleEnd) && roadViewable(window.id, tools_)) {
                return window.id;
            }
        }
        // Reads the client's output meanwhile; an ended client shows nothing more.
        if (client_->wait(250ms).ended) {
            return std::string();
        }
    }
    return std::string();
}

std::vector<std::string> Road::windowTitles()
{
    std::vector<std::string> titles;
    for (const RoadWindow& window : roadWindows(tools_)) {
        if (roadEndsWith(window.name, kRoadTitleEnd)) {
            titles.push_back(window.name);
        }
    }
    return titles;
}

QImage Road::grab(const std::string& step, const std::function<void()>& captured)
{
    return roadGrab(display_, roadBinaryDir() + "/screenshots/app/" + options_.name + "-" + step + ".png",
                    options_.screen.width, options_.screen.height, captured);
}

QImage Road::waitForScreen(const std::string& step, const std::function<bool(const QImage&)>& done,
                           std::chrono::seconds timeout)
{
    const std::string file = roadBinaryDir() + "/screenshots/app/" + options_.name + "-" + step;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QImage last;
    while (std::chrono::steady_clock::now() < deadline) {
        // Only the grab that ends the wait is kept: writing each one's PNG cost more than the grab.
        last = roadScreenImage(display_, options_.screen.width, options_.screen.height);
        if (!last.isNull() && done(last)) {
            last.save(QString::fromStdString(file + ".png"));
            return last;
        }
        // The screen has no event to wait for: it is looked at again after a while in which the client's
        // output (or, before the client, Xvfb's) is read; an ended client or X server shows nothing more.
        ChildProgram* watched = client_ ? client_.get() : xvfb_->program();
        if (watched == nullptr || watched->wait(200ms).ended) {
            break;
        }
    }
    if (!last.isNull()) {
        last.save(QString::fromStdString(file + ".png"));
        last.save(QString::fromStdString(file + "-timeout.png"));
    }
    return QImage();
}

bool Road::moveTo(int x, int y)
{
    // xdotool's --sync waits until the pointer has left where it was, so a move to where it already is (a
    // second click at one place: a scroll arrow, a wheel turned over a list) would wait out xdotool's own
    // 15 s: there is nothing to move then.
    const RoadRun where = roadRun({"xdotool", "getmouselocation", "--shell"}, tools_);
    const std::string at = "X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
    if (where.ok && where.output.rfind(at, 0) == 0) {
        return true;
    }
    return roadRun({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, tools_).ok;
}

bool Road::click(int x, int y, int button, int repeat)
{
    return moveTo(x, y) &&
           roadRun({"xdotool", "click", "--repeat", std::to_string(repeat), "--delay", "80", std::to_string(button)},
                   tools_)
               .ok;
}

bool Road::type(const std::string& text)
{
    return roadRun(roadTypeCommand(text), tools_).ok;
}

bool Road::key(const std::string& keys)
{
    return roadRun({"xdotool", "key", keys}, tools_).ok;
}

RoadReader& Road::reader()
{
    if (!reader_) {
        reader_ = std::make_unique<RoadReader>(tools_);
    }
    return *reader_;
}

pid_t Road::clientPid() const
{
    if (!client_ || !client_->started()) {
        return -1;
    }
    if (options_.demoScriptOptions.empty()) {
        return client_->pid();
    }
    for (pid_t pid : roadDescendants(client_->pid())) {
        std::error_code error;
        const std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
        if (!error && roadEndsWith(exe, "/bin/VexorClient")) {
            return pid;
        }
    }
    return -1;
}

double Road::clientCpuSeconds() const
{
    return client_ && client_->started() ? roadCpuSeconds(client_->pid()) : -1;
}

double Road::uiThreadCpuSeconds() const
{
    if (!client_ || !client_->started()) {
        return -1;
    }
    const std::string pid = std::to_string(client_->pid());
    return roadCpuSecondsOf("/proc/" + pid + "/task/" + pid + "/stat");
}

std::string Road::logFolder() const
{
    const std::string folder = siteFolder();
    return folder.empty() ? std::string() : folder + "/client/vexor/vexorclient/log";
}

size_t Road::countInLog(const std::string& nameContains, const std::string& text) const
{
    return vexor::test::countTextInFolder(logFolder(), nameContains, text);
}

bool Road::stopClient()
{
    if (!client_) {
        return true;
    }
    if (costWatch_) {
        // Judged before the end: what a client writes as it ends (its settings) is no cost of its running.
        if (const std::string over = costWatch_->overBudget(); !over.empty()) {
            roadCostNoteFailure("the client's costs on the road \"" + options_.name + "\": " + over);
        }
        costWatch_.reset();
    }
    client_->sendSignal(SIGTERM);
    const ChildEnd end = client_->wait(60s);
    return end.ended;
}

nlohmann::json Road::failure(const std::string& step, const std::string& why)
{
    nlohmann::json report{{"stoppedAt", step}, {"why", why}};
    if (client_) {
        // The script's site removes its folder, the client's log with it, when the script ends.
        const bool script = !options_.demoScriptOptions.empty();
        if (script) {
            report["log"] = vexor::test::readFilesInFolder(logFolder(), "");
        }
        stopClient();
        report["clientOutput"] = client_->output();
        if (!script) {
            report["log"] = vexor::test::readFilesInFolder(logFolder(), "");
        }
    }
    return report;
}

std::vector<pid_t> roadDescendants(pid_t pid)
{
    std::vector<pid_t> found;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child = 0; children >> child;) {
        found.push_back(child);
        for (pid_t below : roadDescendants(child)) {
            found.push_back(below);
        }
    }
    return found;
}

// ---- The road to moving video

namespace {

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
void roadThroughTheLiveMenu(nlohmann::json& result, Road& road)
{
    const auto stop = [&result](const std::string& step, const std::string& why) {
        result["menuStoppedAt"] = step;
        result["menuWhy"] = why;
    };
    const auto click = [&road](int x, int y) { return road.click(x, y); };
    // The menu's Layouts and Devices buttons, found by the names a screen reader says: where they stand
    // depends on which of the menu's buttons the user's rights and the site's lists show.
    struct Place {
        int x = 0;
        int y = 0;
    };
    const auto buttonPlace = [&road](const std::string& name) -> std::optional<Place> {
        const std::optional<RoadNode> node = roadWaitForNode(road, roadByRoleAndName("push button", name), 60s);
        if (!node || node->rect.width() <= 0 || node->rect.height() <= 0) {
            return std::nullopt;
        }
        return Place{(node->rect.left + node->rect.right) / 2, (node->rect.top + node->rect.bottom) / 2};
    };
    // The part of panel 1 the popup list hangs over.
    const LayoutRect underTheList{80, 200, 200, 400};
    // Grabs until the part's brightness is on the wanted side of the limit (or the time is up).
    const auto waitForPart = [&road](const LayoutRect& part, bool dark, const std::string& name) {
        return !road.waitForScreen(
                        name, [&](const QImage& grab) { return (roadBrightness(grab, part) < 60.0) == dark; }, 30s)
                    .isNull();
    };

    // The menu is at the window's left edge: its column is not the layout's.
    const QImage shown = road.grab("live_menu");
    result["menuColumnBrightness"] = shown.isNull() ? -1.0 : roadBrightness(shown, {5, 200, 45, 900});
    const std::optional<Place> layouts = buttonPlace("Layouts");
    const std::optional<Place> devices = buttonPlace("Devices");
    if (!layouts || !devices) {
        return stop("menu buttons", "the live menu's \"Layouts\" and \"Devices\" buttons were not on the "
                                    "accessibility bus within 60 s");
    }
    result["menuButtons"] = {{"layouts", {layouts->x, layouts->y}}, {"devices", {devices->x, devices->y}}};
    // Layouts opens the list of the site's layouts over panel 1; a second press closes it.
    if (!click(layouts->x, layouts->y) || !waitForPart(underTheList, true, "layouts_list")) {
        return stop("layouts list", "the layouts list did not open over panel 1 within 30 s");
    }
    if (!click(layouts->x, layouts->y) || !waitForPart(underTheList, false, "layouts_closed")) {
        return stop("layouts list closed", "the layouts list stayed open within 30 s of the second press");
    }
    // Camera 2 dragged from the cameras list onto panel 4, in steps: the drag begins with the row under the
    // pointer once it is 10 pixels from the press (a small step along the row first, as a hand moves), then
    // follows the pointer's moves; the list comes back after a camera's drag and is closed again.
    const std::vector<RoadPanel> panels = roadPanels(road.screen());
    const int targetX = (panels[3].video.left + panels[3].video.right) / 2;
    const int targetY = (panels[3].video.top + panels[3].video.bottom) / 2;
    if (!click(devices->x, devices->y) || !waitForPart(underTheList, true, "cameras_list")) {
        return stop("cameras list", "the cameras list did not open within 30 s");
    }
    bool dragged =
        road.moveTo(kRoadListRowX, roadCameraRowY(2)) && roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok &&
        road.moveTo(kRoadListRowX + 6, roadCameraRowY(2)) && road.moveTo(kRoadListRowX + 14, roadCameraRowY(2));
    for (int step = 1; dragged && step <= 12; ++step) {
        dragged = road.moveTo(kRoadListRowX + (targetX - kRoadListRowX) * step / 12,
                              roadCameraRowY(2) + (targetY - roadCameraRowY(2)) * step / 12);
    }
    dragged = dragged && road.moveTo(targetX + 3, targetY + 3) && roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
    if (!dragged || !waitForPart(underTheList, true, "cameras_after_drag")) {
        return stop("drag", "xdotool failed, or the cameras list did not come back after the drag");
    }
    if (!click(devices->x, devices->y) || !waitForPart(underTheList, false, "cameras_closed")) {
        return stop("cameras list closed", "the cameras list stayed open within 30 s");
    }
    // Camera 3 chosen in the list for panel 1, which a click selected: the list closes.
    const int firstX = (panels[0].video.left + panels[0].video.right) / 2;
    const int firstY = (panels[0].video.top + panels[0].video.bottom) / 2;
    if (!click(firstX, firstY) || !click(devices->x, devices->y) ||
        !waitForPart(underTheList, true, "cameras_list_again") || !click(kRoadListRowX, roadCameraRowY(3)) ||
        !waitForPart(underTheList, false, "camera_chosen")) {
        return stop("camera chosen", "the cameras list did not open and close again within 30 s");
    }
    // Until the panels show the cameras so placed (ffmpeg's decode of the clips against two grabs).
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    nlohmann::json matches;
    const std::array<int, 4> wanted{3, 2, 3, 2};
    while (std::chrono::steady_clock::now() < deadline) {
        std::array<QImage, 2> grabs;
        grabs[0] = road.grab("menu_first");
        if (road.client()->wait(1s).ended) {
            break;
        }
        grabs[1] = road.grab("menu_second");
        if (grabs[0].isNull() || grabs[1].isNull()) {
            return stop("grab", "the X server's screen could not be grabbed");
        }
        // The cameras now placed pick the levels the pictures are compared in.
        matches = roadMatches(road.site(), grabs, panels, {wanted.begin(), wanted.end()});
        if (roadMatchesCameras(matches, {wanted.begin(), wanted.end()})) {
            break;
        }
    }
    result["menuMatches"] = matches;
    if (matches.is_null()) {
        stop("menu video", "no grab of the panels after the live menu's steps");
    }
}

}  // namespace

nlohmann::json roadStartupTimes(const std::string& log)
{
    nlohmann::json times = nlohmann::json::object();
    // "<what> <ms> ms (<cpu> CPU s, <threads> threads)", as the client writes each of the three.
    const auto read = [&](const std::string& what, const char* msKey, const char* threadsKey) {
        int lines = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + what.size())) {
            long long ms = -1;
            double cpu = 0;
            int threads = -1;
            if (std::sscanf(log.c_str() + at + what.size(), " %lld ms (%lf CPU s, %d threads)", &ms, &cpu, &threads) ==
                3) {
                ++lines;
                times[msKey] = ms;
                if (threadsKey != nullptr) {
                    times[threadsKey] = threads;
                }
            }
        }
        times[std::string(msKey) + "Lines"] = lines;
    };
    read("Start-up: the login window showed after", "loginWindowMs", "threadsAtLoginWindow");
    read("Login: the monitor window showed after the Return in", "monitorWindowMs", nullptr);
    // "Login: all <n> pictures drew after the Return in": the count is the client's own.
    int lines = 0;
    for (size_t at = log.find("Login: all "); at != std::string::npos; at = log.find("Login: all ", at + 1)) {
        int pictures = 0;
        long long ms = -1;
        double cpu = 0;
        int threads = 0;
        double sinceReturn = 0;
        const int read = std::sscanf(
            log.c_str() + at,
            "Login: all %d pictures drew after the Return in %lld ms (%lf CPU s, %d threads, %lf CPU s since",
            &pictures, &ms, &cpu, &threads, &sinceReturn);
        if (read >= 2) {
            ++lines;
            times["pictures"] = pictures;
            times["picturesMs"] = ms;
            // The client's own CPU seconds from the Return to the moment the last picture drew.
            if (read == 5) {
                times["picturesCpuSeconds"] = sinceReturn;
            } else {
                times.erase("picturesCpuSeconds");
            }
        }
    }
    times["picturesMsLines"] = lines;
    return times;
}

// The step the road reached, and what was seen on it.
nlohmann::json roadBody(const RoadOptions& options)
{
    // The live menu's steps find its buttons as a screen reader does.
    Road road({options.name, options.screen, {"--default-ports"}, {}, {}, options.liveMenu});
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    if (road.site().commandPort() != 51410) {
        return road.failure("site", "the site did not start on its default ports: " + road.site().output());
    }
    if (road.startClient().empty() || !road.typeLogin("demo", "demo")) {
        return road.failure(road.stoppedAt(), road.why());
    }
    nlohmann::json result;
    const auto returned = std::chrono::steady_clock::now();
    const double cpuAtReturn = road.clientCpuSeconds();
    if (road.waitForWindow("", kRoadLoginTitle, 30s).empty()) {
        road.grab("no-monitor-window");
        return road.failure("monitor window", "no viewable monitor window ending in \"" + std::string(kRoadTitleEnd) +
                                                  "\" within 30 s of the Return on the password");
    }
    result["monitorShownSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - returned).count();

    // Grabbed until the four panels show their cameras (the first pictures come after the window), then once
    // more a second later.
    const std::vector<RoadPanel> panels = roadPanels(options.screen);
    std::array<QImage, 2> grabs;
    nlohmann::json matches;
    auto videoDeadline = std::chrono::steady_clock::now() + 60s;
    bool moving = false;
    while (!moving && std::chrono::steady_clock::now() < videoDeadline) {
        // Grabbed again until every panel shows a picture; only then is a pair compared with the clips,
        // which takes far longer than a grab.
        grabs[0] = road.waitForScreen(
            "first", [&](const QImage& screen) { return roadPanelsShowPictures(screen, panels); },
            std::chrono::duration_cast<std::chrono::seconds>(videoDeadline - std::chrono::steady_clock::now()) + 1s);
        if (grabs[0].isNull()) {
            break;
        }
        if (!result.contains("clientCpuSecondsToPictures")) {
            // What the client spent from the Return on the password to the first screen with four pictures.
            result["clientCpuSecondsToPictures"] = road.clientCpuSeconds() - cpuAtReturn;
            result["picturesSeconds"] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - returned).count();
        }
        if (!options.compare) {
            moving = true;
            break;
        }
        if (road.client()->wait(1s).ended) {
            break;
        }
        // The site's moment of the grab itself: the panels' clocks are compared with it, not with the time the
        // grab's file took to write.
        grabs[1] = road.grab("second", [&] { result["now"] = vexor::demo::demoFrameNow(); });
        if (grabs[1].isNull()) {
            return road.failure("grab", "the X server's screen could not be grabbed");
        }
        const double cpuAtGrab = road.clientCpuSeconds();
        const auto compared = std::chrono::steady_clock::now();
        matches = roadMatches(road.site(), grabs, panels);
        // The comparison is the road's own work, which a busy machine makes long: the client's time to
        // show its cameras does not include it.
        videoDeadline += std::chrono::steady_clock::now() - compared;
        // What the client spent from the Return on the password to the pictures that matched.
        result["clientCpuSecondsToVideo"] = cpuAtGrab - cpuAtReturn;
        moving = roadMatchesOwnCameras(matches);
    }
    result["matches"] = matches;
    for (const RoadPanel& panel : panels) {
        const std::optional<LayoutRect> picture = grabs[1].isNull() ? std::nullopt : roadFindPicture(grabs[1], panel);
        const std::optional<int64_t> clock = picture ? roadReadClock(grabs[1], *picture) : std::nullopt;
        result["clocks"].push_back(clock ? nlohmann::json(*clock) : nlohmann::json());
        const std::optional<LayoutRect> before = grabs[0].isNull() ? std::nullopt : roadFindPicture(grabs[0], panel);
        const std::optional<int64_t> early = before ? roadReadClock(grabs[0], *before) : std::nullopt;
        result["firstClocks"].push_back(early ? nlohmann::json(*early) : nlohmann::json());
    }
    result["videoSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - returned).count();
    // The live requests of the layout shown at the login, before the live menu changes any panel: the media
    // service's debug line names each request with its cameras.
    result["liveRequestLines"] = road.countInLog("-DEBUG", "Requesting 4 live cameras at ");
    if (moving && options.liveMenu) {
        roadThroughTheLiveMenu(result, road);
        moving = !result.contains("menuStoppedAt");
    }
    result["titles"] = road.windowTitles();
    // The audit lines' own file (the debug file repeats them).
    result["layoutLines"] = road.countInLog("-USER", kRoadLayoutLine);
    // Every controller the client's macro actions drive is there, or the program says which is not.
    result["macroActionsOff"] = road.countInLog("", "MACRO: the client macro actions are off");
    result["clientEnded"] = road.stopClient();
    // Read once the client has ended, with its log written out: its main files alone (the debug file
    // repeats their lines, the audit file has its own).
    std::string mainLog;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(road.logFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.find("-DEBUG") == std::string::npos &&
            name.find("-USER") == std::string::npos) {
            std::ifstream file(entry.path(), std::ios::binary);
            mainLog.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    result["startup"] = roadStartupTimes(mainLog);
    result["stoppedAt"] = moving ? "" : "video";
    if (!moving) {
        // A menu step that failed names itself; else the panels never showed their cameras.
        result["why"] = result.contains("menuStoppedAt")
                            ? "the live menu's step \"" + result["menuStoppedAt"].get<std::string>() +
                                  "\" failed: " + result.value("menuWhy", std::string())
                            : std::string("the panels did not all show their own cameras within 60 s");
        result["log"] = vexor::test::readFilesInFolder(road.logFolder(), "");
    }
    return result;
}

}  // namespace vexor::road
