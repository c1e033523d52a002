// The road a new user takes from the login window to moving video on the programs this build made: in a
// network namespace of the caller's own, Xvfb at 1280x1024 and the demonstration site on the ports an
// installation has (443 for the logins, 51410 and 51411); "VexorClient -demo" started as a user starts it,
// with a HOME of its own and the site's authority trusted through SSL_CERT_FILE. xdotool types the server,
// the user and the password into the real login window; the monitor window shows, and two grabs of the
// screen a second apart are compared with the cameras' clips. The screens go to <build>/screenshots/app/.
#pragma once

#include "common/base/scaling/layout_scaler.h"
#include "tests/peers/demo_site_process.h"

#include <QImage>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace vexor::road {

inline constexpr int kRoadScreenWidth = 1280;
inline constexpr int kRoadScreenHeight = 1024;
inline constexpr int kRoadCameras = 4;
// Each camera's clip as the site makes it: 640x360, 250 pictures played in a loop at 25 a second.
inline constexpr int kRoadClipFrames = 250;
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
inline constexpr double kRoadMatchLimit = 2.0;
inline constexpr char kRoadTitleEnd[] = "demonstration site";
inline constexpr char kRoadLoginTitle[] = "Vexor Client Login";
inline constexpr char kRoadLayoutLine[] = "demo;SelectLayout;Operator;Live;LayoutName=Demo 2x2";

// Runs a helper program to its end (at most the time given); its output, and whether it ended with 0.
struct RoadRun {
    bool ok = false;
    std::string output;
};

RoadRun roadRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                std::chrono::seconds timeout = std::chrono::seconds(30));
// The caller's environment without the entries whose names are listed (nor the XDG_ ones).
std::vector<std::string> roadEnvironmentWithout(const std::vector<std::string>& names);

// A panel on the screen: where its picture is, and the part compared (above its OSD bar, inside its border).
struct RoadPanel {
    LayoutRect video;
    LayoutRect compared;
};

// The four panels of "Demo 2x2" on the screen.
std::vector<RoadPanel> roadPanels();
// Whether every panel of "Demo 2x2" shows a picture on the screen grab (not its black background or a text).
bool roadPanelsShowPictures(const QImage& screen);

// How each panel of two grabs matches the four clips: per panel, per camera, the best frame of each grab.
nlohmann::json roadMatches(const vexor::test::DemoSiteProcess& site, const std::array<QImage, 2>& grabs);
// The same for the panels given (panel n expected to show camera n + 1), e.g. with parts left out that
// something else covers.
nlohmann::json roadMatches(const vexor::test::DemoSiteProcess& site, const std::array<QImage, 2>& grabs,
                           const std::vector<RoadPanel>& panels);

// The build's folder ($VEXOR_BINARY_DIR, else "."); screens go to its screenshots/app/.
std::string roadBinaryDir();
// Grabs the X server's screen with ffmpeg's x11grab into the file; the picture, null when it failed.
QImage roadGrab(const std::string& display, const std::string& file, const std::vector<std::string>& environment);

struct RoadOptions {
    // False: the road ends at the first screen on which every panel shows a picture, without comparing it
    // with the clips (the benchmark's end).
    bool compare = true;
    // True: once the panels show their cameras, the road goes on through the live menu: its layouts list
    // opens and closes, camera 2 is dragged from its cameras list onto panel 4, and camera 3 is chosen in it
    // for the selected panel 1. "menuMatches" then holds how the panels match the clips.
    bool liveMenu = false;
};

// Where the live menu's buttons and its cameras list's rows lie on the road's screen (the menu's form: 50
// pixels wide below the bar, its visible buttons 40 pixels high from 5 pixels below its top; the list hangs
// right of the menu, a row of 38 pixels per camera below its search bar).
inline constexpr int kRoadMenuButtonX = 25;
inline constexpr int kRoadLayoutsButtonY = 66;
inline constexpr int kRoadCamerasButtonY = 106;
inline constexpr int kRoadListRowX = 170;
// The middle of camera n's row (from 1).
inline constexpr int roadCameraRowY(int camera)
{
    return 83 + (camera - 1) * 50;
}

// The road, in the calling process's network namespace. "stoppedAt" is empty when it reached its end, else
// the step it did not pass, with "why"; "clientCpuSecondsToPictures" is the client's CPU time from the Return
// on the password to the first screen with four pictures.
nlohmann::json roadBody(const RoadOptions& options = {});

}  // namespace vexor::road
