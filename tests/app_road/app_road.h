// The roads a user takes through the programs this build made, driven as a person drives them: in a network
// namespace of the caller's own, Xvfb (1920x1080 for the roads of today, 1280x1024 for the first road), the
// demonstration site on the ports an installation has (443 for the logins, 51410 and 51411), and
// "VexorClient -demo" started as a user starts it, with a HOME of its own and the site's authority trusted
// through SSL_CERT_FILE; xdotool types and clicks into the real windows, the screen is grabbed from the X server,
// and what a panel shows is compared with the camera's own pictures and its burnt-in clock read
// (tests/peers/demo_site/demo_site_clock.h). The screens go to <build>/screenshots/app/.
//
//   nlohmann::json report = runInNetworkNamespace([] {
//       Road road({"login_16x9", {1920, 1080, 1.0}});            // Xvfb and the site
//       if (!road.ok() || !road.startClient() || !road.logIn("demo", "demo")) return road.report();
//       const std::vector<RoadPanel> panels = roadPanels(road.screen());   // "Demo 2x2" on this screen
//       QImage shown = road.waitForScreen("pictures", [&](const QImage& s) { return roadPanelsShowPictures(s, panels); }, 60s);
//       std::optional<int64_t> clock = roadReadClock(shown, *roadFindPicture(shown, panels[1]));
//       road.click(x, y); road.type("text"); road.key("Return");
//       return road.report();
//   }, 600s);
#pragma once

#include "common/base/scaling/layout_scaler.h"
#include "tests/app_road/road_cost_watch.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/common/x_server.h"
#include "tests/peers/demo_site_process.h"

#include <QImage>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {

class RoadReader;

// The first road's screen; the roads of today use 1920x1080.
inline constexpr int kRoadScreenWidth = 1280;
inline constexpr int kRoadScreenHeight = 1024;
inline constexpr int kRoadWideWidth = 1920;
inline constexpr int kRoadWideHeight = 1080;
inline constexpr int kRoadCameras = 4;
// Each camera's loop as the site makes it: 640x360, 250 pictures played by the clock at 25 a second.
inline constexpr int kRoadClipFrames = 250;
inline constexpr int kRoadPictureWidth = 640;
inline constexpr int kRoadPictureHeight = 360;
// The burnt-in clock's band at the top of every picture, in the picture's own rows.
inline constexpr int kRoadClockRows = 32;
// The "Demo 2x2" layout as the site sends it: designed for 1280x1024, four panels of 640x491 in two rows
// and two columns, camera n in panel n, each picture stretched over its whole panel.
inline constexpr int kRoadLayoutWidth = 1280;
inline constexpr int kRoadLayoutHeight = 1024;
inline constexpr int kRoadPanelWidth = 640;
inline constexpr int kRoadPanelHeight = 491;
// The monitor bar over the layout of a full-screen monitor window: its form fixes it at 41 pixels, and the
// layout's area starts right below it (the tabs and server picker are hidden in the live mode).
inline constexpr int kRoadBarHeight = 41;
// The live menu, which the live mode shows at the window's left edge after the login: its form fixes it at
// 50 pixels, and the layout's area starts right of it.
inline constexpr int kRoadLiveMenuWidth = 50;
// The picture is stretched over the panel less a line on every side (the panel's frame).
inline constexpr int kRoadVideoMargin = 1;
// What the comparison leaves out of a panel: its border on every side, and its OSD bar at the bottom.
inline constexpr int kRoadPanelInset = 8;
inline constexpr int kRoadOsdBarHeight = 40;
// The mean difference of a panel's picture and its camera's own picture at most (measured: 0.5 to 1 for the
// JPEG pictures the client shows against ffmpeg's decode of the clip, 88 and more against other cameras'),
// and what every other camera's lies above.
inline constexpr double kRoadMatchLimit = 3.0;
inline constexpr char kRoadTitleEnd[] = "demonstration site";
inline constexpr char kRoadLoginTitle[] = "Vexor Client Login";
// The audit line of "Demo 2x2" shown at login (by the site's multi-layout "Demo start").
inline constexpr char kRoadLayoutLine[] = "demo;ShowLayout;Operator;Live;name=Demo 2x2&monitorId=Monitor 1";

// A screen: its size in pixels and the client's QT_SCALE_FACTOR.
struct RoadScreen {
    int width = kRoadWideWidth;
    int height = kRoadWideHeight;
    double scale = 1.0;
};

// Runs a helper program to its end (at most the time given); its output, and whether it ended with 0.
struct RoadRun {
    bool ok = false;
    std::string output;
};

RoadRun roadRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                std::chrono::seconds timeout = std::chrono::seconds(30));
// The xdotool command that types the text as it is: "--" ends xdotool's options, so a text that starts with
// "-" (a password) is typed, not read as an unknown option and printed in xdotool's error.
std::vector<std::string> roadTypeCommand(const std::string& text);
// The caller's environment without the entries whose names are listed (nor the XDG_ ones).
std::vector<std::string> roadEnvironmentWithout(const std::vector<std::string>& names);

// A panel on the screen: the whole panel, where its picture is when stretched over it, and the part
// compared (inside its border, below the picture's clock and above its OSD bar). Screen pixels.
struct RoadPanel {
    LayoutRect video;
    LayoutRect compared;
    LayoutRect panel;
};

// The four panels of "Demo 2x2" on the screen (by default the first road's).
std::vector<RoadPanel> roadPanels(const RoadScreen& screen = RoadScreen{kRoadScreenWidth, kRoadScreenHeight, 1.0});
// The panels of a layout designed for that size (without a fixed resolution), its panels' rectangles given
// in its design's pixels, as the monitor window shows it on the screen.
std::vector<RoadPanel> roadPanelsOf(const RoadScreen& screen, int designWidth, int designHeight,
                                    const std::vector<LayoutRect>& rects);
// A panel at that rectangle of the client's own pixels (the screen's divided by the scale), in the screen's.
RoadPanel roadPanelAt(const LayoutRect& rect, double scale);
// The whole layout area of the monitor window (right of the live menu, below the bar) as one panel: where a
// panel shown full screen lies.
RoadPanel roadLayoutArea(const RoadScreen& screen);
// Whether every panel shows a picture on the screen grab (not its black background or a text).
bool roadPanelsShowPictures(const QImage& screen);
bool roadPanelsShowPictures(const QImage& screen, const std::vector<RoadPanel>& panels);

// The burnt-in clock of the camera's picture shown at that rectangle of the grab: its picture number
// (1/25 s since 1970); nothing when it does not read.
std::optional<int64_t> roadReadClock(const QImage& screen, const LayoutRect& picture);
// A 640x360 camera picture of a known moment, for the clock reading's own tests: grey with the clock's code
// cells drawn as the site draws them (white and black blocks).
QImage roadClockPicture(int64_t frame);
// Where the panel's picture is on the grab: of the ways a client shows it (stretched over the panel's video
// area, or kept at 16:9 inside it, centred), the one whose clock reads; nothing when none does.
std::optional<LayoutRect> roadFindPicture(const QImage& screen, const RoadPanel& panel);

// How each panel of two grabs matches the four clips: per panel, per camera, the best frame of each grab.
nlohmann::json roadMatches(const vexor::test::DemoSiteProcess& site, const std::array<QImage, 2>& grabs);
// The same for the panels given (panel n expected to show camera n + 1), e.g. with parts left out that
// something else covers.
nlohmann::json roadMatches(const vexor::test::DemoSiteProcess& site, const std::array<QImage, 2>& grabs,
                           const std::vector<RoadPanel>& panels);
// The loop picture numbers (taken modulo the loop's length) a match compares of a camera (from 1), where not
// all of them: a still picture whose clock was read is that camera's picture of the clock's number.
using RoadClipFrames = std::map<int, std::vector<int64_t>>;
// The same with the camera each panel is expected to show (from 1), which picks the range the pictures'
// levels are read in; a camera of `frames` is compared at those of its pictures only.
nlohmann::json roadMatches(const vexor::test::DemoSiteProcess& site, const std::array<QImage, 2>& grabs,
                           const std::vector<RoadPanel>& panels, const std::vector<int>& cameras,
                           const RoadClipFrames& frames = {});
// Whether every panel of the matches (panel n, camera n + 1) lies within the limit of its own camera in both
// grabs.
bool roadMatchesOwnCameras(const nlohmann::json& matches);
// Whether panel n of the matches lies within the limit of camera cameras[n] in both grabs.
bool roadMatchesCameras(const nlohmann::json& matches, const std::vector<int>& cameras);

// Every descendant of the process, depth first.
std::vector<pid_t> roadDescendants(pid_t pid);

// The build's folder ($VEXOR_BINARY_DIR, else "."); screens go to its screenshots/app/.
std::string roadBinaryDir();
// Grabs the X server's screen into the file (road_screen_grab.h); the picture, null when it failed.
// `captured`, when given, runs as soon as the screen is read, before the file is written (a few hundred
// milliseconds on a busy machine), to note what the moment of the picture was.
QImage roadGrab(const std::string& display, const std::string& file, int width = kRoadScreenWidth,
                int height = kRoadScreenHeight, const std::function<void()>& captured = {});

// One road: Xvfb at the screen's size and the demonstration site on its default ports, in the calling
// process's network namespace; the client when asked. Everything started is stopped when the object goes.
class Road {
public:
    struct Options {
        // Names the screens: <build>/screenshots/app/<name>-<step>.png.
        std::string name = "road";
        RoadScreen screen;
        std::vector<std::string> siteArguments{"--default-ports"};
        // Further arguments and environment entries of the client.
        std::vector<std::string> clientArguments;
        std::vector<std::string> clientEnvironment;
        // A session bus of the road's own with the accessibility bus on it, and the client's accessibility on:
        // the road reads the client's windows as a screen reader does (app_road_accessible.h).
        bool accessible = false;
        // Authorities (PEM files) the client trusts beside the site's: other peers' certificates.
        std::vector<std::string> authorities;
        // What the client may cost behind the screen (road_cost_watch.h); beyond it the road's run fails.
        RoadCostBudget cost;
        // The site's serial keyboard as the client's COM1 (VEXOR_COM1), as the demonstration gives it; off, the
        // client has the machine's COM1.
        bool siteKeyboard = false;
        // The client's data folder of all users in the site's folder (-datadir), as the demonstration gives it:
        // the command API is on, with the site's certificate (its listener's threads come with it).
        bool commandApi = false;
        // The demonstration as a user starts it: when given, the road starts `scripts/run-client.sh --demo` with
        // these options on the programs of this build in place of the site and the client (startClient); the
        // site is then the script's, reached through the folder it prints (siteFolder, siteControl), and
        // client() is the script, which stopClient ends as a user's Ctrl+C does. The site's arguments above are
        // not used then, nor are the client's cost and the other client options but the environment entries.
        std::vector<std::string> demoScriptOptions;
    };

    explicit Road(Options options);
    ~Road();
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    // Xvfb and the site are up; else why() tells the step and the reason.
    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    const std::string& stoppedAt() const { return stoppedAt_; }
    const RoadScreen& screen() const { return options_.screen; }
    // The site the road started (not with demoScriptOptions).
    vexor::test::DemoSiteProcess& site() { return *site_; }
    // The site's private folder, and one command of its control channel with its reply ("" when none came):
    // the road's site, or the script's once the script printed its folder.
    std::string siteFolder() const;
    std::string siteControl(const std::string& command) const;
    const std::string& display() const { return display_; }
    // The environment of the tools that talk to the X server (xdotool, xwininfo) and, with accessible, to the
    // session bus.
    const std::vector<std::string>& tools() const { return tools_; }

    // Starts the client and waits until its login window is viewable; its window id, "" when it did not come.
    std::string startClient(std::chrono::seconds timeout = std::chrono::seconds(120));
    // Waits for the login window again (after a logout) and types into it from then on; its id, "" when it
    // did not come in time.
    std::string waitForLoginWindow(std::chrono::seconds timeout);
    // Types the server, the user and the password into the login window as a person does, the last key the
    // Return; the screen before that Return is kept as <name>-login-typed.png.
    bool typeLogin(const std::string& user, const std::string& password);
    // typeLogin, then waits for a viewable monitor window; false (with why) when none came in time.
    bool logIn(const std::string& user, const std::string& password,
               std::chrono::seconds timeout = std::chrono::seconds(60));
    // A viewable window whose name starts with the text and ends in the demonstration title (empty: any
    // name), other than the excluded name's; its id, "" when none came in time or the client ended.
    std::string waitForWindow(const std::string& start, const std::string& excluded, std::chrono::seconds timeout);
    // The names of the client's windows (those ending in the demonstration title).
    std::vector<std::string> windowTitles();

    // The screen now, kept as <name>-<step>.png; null when the grab failed. `captured` as roadGrab's.
    QImage grab(const std::string& step, const std::function<void()>& captured = {});
    // Grabs until the condition holds for a grab (that one is returned and kept as <name>-<step>.png) or the
    // time runs out (null; the last grab kept as <name>-<step>-timeout.png).
    QImage waitForScreen(const std::string& step, const std::function<bool(const QImage&)>& done,
                         std::chrono::seconds timeout);

    // The pointer and the keyboard, through xdotool, in screen pixels.
    bool moveTo(int x, int y);
    bool click(int x, int y, int button = 1, int repeat = 1);
    bool type(const std::string& text);
    bool key(const std::string& keys);

    // The client, or with demoScriptOptions the script that started it.
    vexor::test::ChildProgram* client() { return client_.get(); }
    // The client program's pid: the road's client, or the script's (the VexorClient below it); -1 when none runs.
    pid_t clientPid() const;
    // The watch of the running client's costs; null without a client.
    RoadCostWatch* costWatch() { return costWatch_.get(); }
    // The road's screen reader (app_road_accessible.h), made at the first look; it ends with the road.
    RoadReader& reader();
    // The client's CPU seconds (user and system) so far; -1 when not running.
    double clientCpuSeconds() const;
    // The same for the client's UI thread alone (its main thread).
    double uiThreadCpuSeconds() const;
    std::string logFolder() const;
    // How often the text stands in the client's log files whose names contain the part.
    size_t countInLog(const std::string& nameContains, const std::string& text) const;
    // Ends the client (SIGTERM, its end awaited); true when it ended by itself.
    bool stopClient();

    // What a road reports when it stops early: the step, why, the client's output and log.
    nlohmann::json failure(const std::string& step, const std::string& why);

private:
    bool startBus();
    std::string startDemoScript(std::vector<std::string> environment, std::chrono::seconds timeout);

    Options options_;
    std::string why_;
    std::string stoppedAt_;
    std::unique_ptr<vexor::test::TestXServer> xvfb_;
    std::unique_ptr<vexor::test::ChildProgram> bus_;
    std::unique_ptr<vexor::test::DemoSiteProcess> site_;
    std::unique_ptr<vexor::test::ChildProgram> client_;
    std::unique_ptr<RoadCostWatch> costWatch_;
    std::unique_ptr<RoadReader> reader_;
    std::unique_ptr<vexor::test::TempDir> home_;
    std::string display_;
    std::vector<std::string> tools_;
    std::string loginWindow_;
    std::string scriptSiteFolder_;  // with demoScriptOptions, once the script printed it
};

struct RoadOptions {
    // False: the road ends at the first screen on which every panel shows a picture, without comparing it
    // with the clips (the benchmark's end).
    bool compare = true;
    RoadScreen screen{kRoadScreenWidth, kRoadScreenHeight, 1.0};
    std::string name = "road";
    // True: once the panels show their cameras, the road goes on through the live menu: its layouts list
    // opens and closes, camera 2 is dragged from its cameras list onto panel 4, and camera 3 is chosen in it
    // for the selected panel 1. "menuMatches" then holds how the panels match the clips.
    bool liveMenu = false;
};

// Where the live menu's Layouts button and its lists' rows lie on the road's screen at scale 1 (the menu's
// form: 50 pixels wide below the bar, its visible buttons 40 pixels high from 5 pixels below its top, the
// Layouts button first; the list hangs right of the menu, a row per entry below its search bar). The roads
// that go further find the menu's buttons by their accessible names.
inline constexpr int kRoadMenuButtonX = 25;
inline constexpr int kRoadLayoutsButtonY = 66;
inline constexpr int kRoadListRowX = 170;
// The middle of the layouts list's row n (from 1; the layouts in the order of their names, each row with its
// miniature).
inline constexpr int roadLayoutRowY(int row)
{
    return 92 + (row - 1) * 50;
}
// The operator's layouts in that list, sorted by name: "Demo 2x2", "Demo 16", "Demo map", "Demo panels",
// "Demo timeline", "Demo wall", "Demo yard audio", "Demo yard street map".
inline constexpr int kRoadLayoutCount = 8;
inline constexpr int kRoadPanelsRow = 4;
inline constexpr int kRoadTimelineRow = 5;
// The middle of camera n's row (from 1).
inline constexpr int roadCameraRowY(int camera)
{
    return 83 + (camera - 1) * 50;
}

// The road from the login window to moving video in "Demo 2x2", in the calling process's network
// namespace. "stoppedAt" is empty when it reached its end, else the step it did not pass, with "why";
// "clientCpuSecondsToPictures" is the client's CPU time from the Return on the password to the first screen
// with four pictures; "clocks" the picture number each panel's clock read on the second grab, and "now"
// the site's picture number of that grab; "startup" the client's own start-up lines (roadStartupTimes).
nlohmann::json roadBody(const RoadOptions& options = {});

// The three waits the client logs at its start, read from its log text: "loginWindowMs" and
// "threadsAtLoginWindow" (from the start to the login window), "monitorWindowMs" and "picturesMs" (from the
// Return on the password), each with how often its line stands ("...Lines"); a wait not logged is left out.
nlohmann::json roadStartupTimes(const std::string& log);

}  // namespace vexor::road
