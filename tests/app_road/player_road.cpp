#include "tests/app_road/player_road.h"

#include "tests/app_road/app_road.h"
#include "tests/app_road/operator_road.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/common/x_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vexor::road {

namespace {

using namespace std::chrono_literals;
using PlayerClock = std::chrono::steady_clock;

// The full-screen layout of the player on the road's 1920x1080 screen at scale 1: the panel above the
// playback strip (175 pixels high), and in the strip's playback form the buttons "Stop playback", "Start
// playback" and "Step 1 frame forwards", 40 pixels apart in the row of the player's buttons.
constexpr int kPlayerStripHeight = 175;
constexpr int kPlayerButtonsRow = 1015;
constexpr int kPlayerStopX = 895;
constexpr int kPlayerPlayX = 935;
constexpr int kPlayerStepX = 975;

// The row of the playback form's buttons in the strip, dark between and around them.
const LayoutRect kPlayerFormRow{kPlayerStopX - 200, kPlayerButtonsRow - 25, kPlayerStepX + 200, kPlayerButtonsRow + 25};

double playerSeconds(PlayerClock::time_point since)
{
    return std::chrono::duration<double>(PlayerClock::now() - since).count();
}

// The player on its own X server: grabs, clicks and the player's process.
class PlayerScreen {
public:
    PlayerScreen(std::string display, std::string name, std::string player, pid_t pid)
        : display_(std::move(display)), name_(std::move(name)), player_(std::move(player)),
          pid_(pid), tools_{"DISPLAY=" + display_, "PATH=/usr/bin:/bin"}
    {
        std::filesystem::create_directories(folder());
    }

    std::string folder() const { return roadBinaryDir() + "/screenshots/app/"; }
    std::string file(const std::string& step) const { return folder() + name_ + "-" + step + ".png"; }
    QImage grab(const std::string& step) const
    {
        return roadGrab(display_, file(step), kRoadWideWidth, kRoadWideHeight);
    }
    bool running() const { return roadPlayerRunning(pid_, player_); }
    bool click(int x, int y, int repeat = 1) const
    {
        return roadRun({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                        std::to_string(repeat), "--delay", "80", "1"},
                       tools_)
            .ok;
    }
    bool moveTo(int x, int y) const
    {
        return roadRun({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, tools_).ok;
    }
    // The clock of the picture in the panel on a grab kept as the step, with its place; none when it does
    // not read.
    std::optional<int64_t> clock(const std::string& step, const RoadPanel& panel, LayoutRect* place = nullptr) const
    {
        const QImage screen = grab(step);
        if (screen.isNull() || !roadPanelsShowPictures(screen, {panel})) {
            return std::nullopt;
        }
        const std::optional<LayoutRect> picture = roadFindPicture(screen, panel);
        if (!picture) {
            return std::nullopt;
        }
        if (place != nullptr) {
            *place = *picture;
        }
        return roadReadClock(screen, *picture);
    }
    pid_t pid() const { return pid_; }

private:
    std::string display_;
    std::string name_;
    std::string player_;
    pid_t pid_;
    std::vector<std::string> tools_;
};

nlohmann::json playerPlace(const LayoutRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Full screen, Play at 1x, Stop, three steps of one frame, Play again and SIGTERM while it plays.
bool playerPlayAndStep(const PlayerScreen& screen, nlohmann::json& out)
{
    const auto stop = [&out](const std::string& step, const std::string& why) {
        out["stoppedAt"] = step;
        out["why"] = why;
        return false;
    };
    const RoadPanel area = roadLayoutArea({kRoadWideWidth, kRoadWideHeight, 1.0});
    const RoadPanel full =
        roadPanelAt({kRoadLiveMenuWidth, kRoadBarHeight, kRoadWideWidth, kRoadWideHeight - kPlayerStripHeight}, 1.0);
    // A double click on the picture shows it full screen, with the playback strip below it.
    const int middleX = (area.video.left + area.video.right) / 2;
    const int middleY = (area.video.top + area.video.bottom) / 2;
    if (!screen.click(middleX, middleY, 2)) {
        return stop("full screen", "xdotool failed");
    }
    std::optional<int64_t> shown;
    for (const auto until = PlayerClock::now() + 60s; !shown && PlayerClock::now() < until && screen.running();) {
        // The picture stands above the strip, whose playback form is dark where the first layout's picture
        // was bright.
        shown = screen.clock("player-full", full);
        if (shown && operatorMeanGrey(screen.grab("player-full"), kPlayerFormRow) >= 60.0) {
            shown.reset();
        }
    }
    if (!shown) {
        return stop("full screen", "no picture above the playback strip within 60 s of the double click");
    }
    // The pointer off the picture, then Play.
    screen.moveTo(5, kRoadWideHeight - 5);
    if (!screen.click(kPlayerPlayX, kPlayerButtonsRow)) {
        return stop("play", "xdotool failed");
    }
    const auto played = PlayerClock::now();
    struct Sample {
        double wall;
        int64_t clock;
        std::string file;
        LayoutRect place;
    };
    std::vector<Sample> samples;
    while (playerSeconds(played) < 6.0 && screen.running()) {
        LayoutRect place;
        const std::string step = "player-play-" + std::to_string(samples.size());
        const std::optional<int64_t> clock = screen.clock(step, full, &place);
        if (clock) {
            samples.push_back({playerSeconds(played), *clock, screen.file(step), place});
        }
    }
    // A grab taken while the picture is drawn may read a clock of no picture: the samples taken are those
    // whose clock goes on from a neighbour's about as the wall clock does (within half a second).
    const auto agree = [&samples](size_t a, size_t b) {
        const double expected = (samples[b].wall - samples[a].wall) * 25.0;
        return std::abs(static_cast<double>(samples[b].clock - samples[a].clock) - expected) <= 12.5;
    };
    std::vector<size_t> taken;
    nlohmann::json readings = nlohmann::json::array();
    for (size_t i = 0; i < samples.size(); ++i) {
        const bool kept = (i > 0 && agree(i - 1, i)) || (i + 1 < samples.size() && agree(i, i + 1));
        if (kept) {
            taken.push_back(i);
        }
        readings.push_back({{"wall", samples[i].wall}, {"clock", samples[i].clock}, {"taken", kept}});
    }
    out["played"] = readings;
    // From the second sample taken on: the first may be of the moment the click came.
    if (taken.size() < 4) {
        return stop("play", "fewer than four pictures whose clock read and agreed in 6 s of Play");
    }
    const Sample& from = samples[taken[1]];
    const Sample& to = samples[taken.back()];
    out["playedScreens"]["first"] = {{"file", from.file}, {"picture", playerPlace(from.place)}, {"clock", from.clock}};
    out["playedScreens"]["last"] = {{"file", to.file}, {"picture", playerPlace(to.place)}, {"clock", to.clock}};
    const double wall = to.wall - from.wall;
    out["playRate"] = wall > 0 ? static_cast<double>(to.clock - from.clock) / 25.0 / wall : 0.0;

    // Stopped: two grabs a second apart show the same picture.
    if (!screen.click(kPlayerStopX, kPlayerButtonsRow)) {
        return stop("stop", "xdotool failed");
    }
    std::optional<int64_t> still;
    std::optional<int64_t> since;
    auto sinceTime = PlayerClock::now();
    for (const auto until = PlayerClock::now() + 30s; !still && PlayerClock::now() < until && screen.running();) {
        const std::optional<int64_t> now = screen.clock("player-stopped", full);
        if (!now || now != since) {
            since = now;
            sinceTime = PlayerClock::now();
        } else if (playerSeconds(sinceTime) >= 1.0) {
            still = now;
        }
    }
    if (!still) {
        return stop("stop", "the picture did not stand still within 30 s of Stop");
    }
    // Three steps of one frame, each awaited by its picture.
    nlohmann::json steps = nlohmann::json::array({*still});
    int64_t at = *still;
    for (int step = 1; step <= 3; ++step) {
        if (!screen.click(kPlayerStepX, kPlayerButtonsRow)) {
            return stop("step", "xdotool failed");
        }
        std::optional<int64_t> next;
        std::optional<int64_t> seen;
        LayoutRect place;
        const std::string name = "player-step-" + std::to_string(step);
        for (const auto until = PlayerClock::now() + 30s; PlayerClock::now() < until && screen.running();) {
            // The new picture's clock as two grabs in a row read it: a grab taken while the picture is drawn
            // may read a clock of no picture.
            const std::optional<int64_t> read = screen.clock(name, full, &place);
            if (read && read == seen && *read != at) {
                next = read;
                break;
            }
            seen = read;
        }
        if (!next || *next == at) {
            out["steps"] = steps;
            return stop("step", "no new picture within 30 s of step " + std::to_string(step));
        }
        at = *next;
        steps.push_back(at);
        out["stepScreen"] = screen.file(name);
        out["stepPicture"] = playerPlace(place);
    }
    out["steps"] = steps;

    // SIGTERM while it plays.
    if (!screen.click(kPlayerPlayX, kPlayerButtonsRow)) {
        return stop("play again", "xdotool failed");
    }
    std::optional<int64_t> moving;
    for (const auto until = PlayerClock::now() + 30s; PlayerClock::now() < until && screen.running();) {
        moving = screen.clock("player-play-again", full);
        if (moving && *moving > at + 10) {
            break;
        }
    }
    if (!moving || *moving <= at + 10) {
        return stop("play again", "the picture did not play on within 30 s of Play");
    }
    const auto signalled = PlayerClock::now();
    ::kill(screen.pid(), SIGTERM);
    while (screen.running() && playerSeconds(signalled) < 30.0) {
        std::this_thread::sleep_for(20ms);
    }
    out["ended"] = !screen.running();
    out["sigtermSeconds"] = playerSeconds(signalled);
    return true;
}

}  // namespace

namespace {

std::string playerProgramOf(pid_t pid)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

// The parent's process id, from /proc/PID/stat (the field after the command's closing parenthesis and the
// state); 0 when the process is gone.
pid_t playerParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    return static_cast<pid_t>(parent);
}

// How the player ended, which this process can tell because it is made the player's parent once the
// launcher has ended (a child subreaper): "exit N", "signal N", or "" while it runs or when it is not ours.
std::string playerEnd(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, WNOHANG) != pid) {
        return "";
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// While the player's road runs, orphans of this process's children (the player, once its launcher ended)
// become its own children; afterwards the player is reaped and the setting given back.
class PlayerParent {
public:
    PlayerParent() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~PlayerParent()
    {
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, WNOHANG);
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    void adopt(pid_t pid) { pid_ = pid; }

private:
    pid_t pid_ = 0;
};

// The end of the newest log the player wrote below its home folder: what it said before it stopped.
std::string playerLogTail(const std::string& home)
{
    std::filesystem::path newest;
    std::filesystem::file_time_type newestTime;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(home, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (entry->is_regular_file(error) && entry->path().extension() == ".log") {
            const auto time = entry->last_write_time(error);
            if (newest.empty() || time > newestTime) {
                newest = entry->path();
                newestTime = time;
            }
        }
    }
    if (newest.empty()) {
        return "(no log below " + home + ")";
    }
    const std::string text = vexor::test::readFile(newest.string());
    constexpr size_t kTail = 4000;
    return newest.string() + ":\n" + (text.size() > kTail ? text.substr(text.size() - kTail) : text);
}

// The lines of every log the player wrote below its home folder (its own logs are text files), but for its
// debug log, which repeats every line of the others.
std::vector<std::string> playerLogLines(const std::string& home)
{
    std::vector<std::string> lines;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(home, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        const std::string extension = entry->path().extension().string();
        const bool debugLog = entry->path().filename().string().find("-DEBUG") != std::string::npos;
        if (entry->is_regular_file(error) && !debugLog && (extension == ".log" || extension == ".txt")) {
            std::istringstream text(vexor::test::readFile(entry->path().string()));
            for (std::string line; std::getline(text, line);) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

}  // namespace

pid_t roadPlayerProcess(const std::string& player)
{
    // A child the player forks (to start another program) runs the player's program until its exec; with
    // process ids wrapped round it can come first in /proc. The player is the one whose parent is not a player.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (playerProgramOf(pid) == player && playerProgramOf(playerParentOf(pid)) != player) {
            return pid;
        }
    }
    return 0;
}

bool roadPlayerRunning(pid_t pid, const std::string& player)
{
    return pid > 0 && playerProgramOf(pid) == player;
}

nlohmann::json roadPlayBundle(const std::string& name, const std::string& bundle)
{
    nlohmann::json out;
    PlayerParent parent;
    vexor::test::TempDir home;
    // Another computer's desktop: none of the harness's own settings, its Qt platform ("offscreen" for the
    // widget tests, which the bundle, made for desktops, does not carry) and scale among them.
    std::vector<std::string> plain = roadEnvironmentWithout({"HOME", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"});
    plain.erase(
        std::remove_if(plain.begin(), plain.end(), [](const std::string& entry) { return entry.rfind("QT_", 0) == 0; }),
        plain.end());
    vexor::test::TestXServer server({{"-screen", "0", "1920x1080x24"}, plain, 1920, 1080});
    if (!server.ok()) {
        return {{"stoppedAt", "xvfb"}, {"why", server.why()}};
    }
    const std::string& display = server.display();
    vexor::test::ChildProgram& xvfb = *server.program();
    std::vector<std::string> environment = plain;
    environment.push_back("HOME=" + home.path());
    environment.push_back("DISPLAY=" + display);
    std::string launcher;
    for (const auto& entry : std::filesystem::directory_iterator(bundle)) {
        if (entry.is_regular_file() && entry.path().extension().empty()) {
            launcher = entry.path().string();
        }
    }
    vexor::test::ChildProgram start(launcher, {launcher}, environment, bundle);
    const vexor::test::ChildEnd started = start.wait(60s);
    out["launcherEnded"] = started.ended;
    const std::string player = bundle + "/Program/VexorPlayer";
    pid_t pid = 0;
    const auto found = PlayerClock::now() + 60s;
    while ((pid = roadPlayerProcess(player)) == 0 && PlayerClock::now() < found) {
        xvfb.wait(200ms);
    }
    out["playerStarted"] = pid > 0;
    parent.adopt(pid);
    if (pid <= 0) {
        out["stoppedAt"] = "player";
        out["why"] = "the launcher started no player: " + start.output();
        return out;
    }
    const PlayerScreen screen(display, name, player, pid);
    // Without a click the player shows the export's camera on the whole layout area (its one panel, right
    // of the menu and below the bar), at the first picture of the export: its clock reads there.
    const RoadPanel area = roadLayoutArea({kRoadWideWidth, kRoadWideHeight, 1.0});
    // The pointer, which a fresh X server puts in the screen's middle, off the picture.
    screen.moveTo(5, kRoadWideHeight - 5);
    const auto looked = PlayerClock::now();
    std::optional<LayoutRect> picture;
    std::optional<int64_t> clock;
    while (!clock && PlayerClock::now() < looked + 90s && screen.running()) {
        LayoutRect place;
        clock = screen.clock("player", area, &place);
        if (clock) {
            picture = place;
        } else {
            xvfb.wait(500ms);
        }
    }
    out["pictureSeconds"] = playerSeconds(looked);
    if (!picture || !clock) {
        const bool ended = !screen.running();
        const std::string end = ended ? playerEnd(pid) : "";
        ::kill(pid, SIGKILL);
        out["stoppedAt"] = "player picture";
        out["why"] = "the player showed no camera picture with a clock on its layout within 90 s";
        out["playerEnded"] = ended;
        out["playerEnd"] = end;
        out["launcherOutput"] = start.output();
        out["playerLog"] = playerLogTail(home.path());
        return out;
    }
    out["picture"] = playerPlace(*picture);
    out["clock"] = *clock;
    out["stoppedAt"] = "";
    if (!playerPlayAndStep(screen, out)) {
        ::kill(pid, SIGKILL);
    }
    // Whatever the steps left running.
    for (int i = 0; i < 100 && screen.running(); ++i) {
        xvfb.wait(200ms);
    }
    // What the player said of the bundle's privacy mask, each line once per device it read.
    nlohmann::json maskLines = nlohmann::json::array();
    for (const std::string& line : playerLogLines(home.path())) {
        if (line.find("Privacy-mask") != std::string::npos || line.find("Privacy mask") != std::string::npos) {
            maskLines.push_back(line.substr(0, 400));
        }
    }
    out["privacyMaskLines"] = maskLines;
    return out;
}

}  // namespace vexor::road
