// The screen walk over the real program's windows: the built client against the demonstration site, with the
// walk's plug-in loaded (tests/screen_walk/plugin/). At scales 1 and 2, logged in as the operator "demo", the
// live mode's monitor window, each list of its live menu, each of the site's layouts, the about panel and its
// dialogs are walked; in the Tools mode the site gives "demo" (the search), its menu, the search layout, every
// tab of the search and a search's results; logged in as the administrator "demo-admin", every tab of the
// setup mode with every tab of its page. No walk finds a window on the screen that has no name and shows
// nothing. Every caption, its text's width in its font and its rectangle go to
// screenshots/app/program_<screen>_x<scale>_walk.txt beside a grab of the screen; no text is cut, no two
// captions overlap, no design placeholder shows.
#include "tests/app_road/app_road.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_walk_client.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// "captions C problems P" of a walk's answer: the problems, -1 when the answer is no walk's.
int walkProblems(const std::string& answer)
{
    int captions = 0;
    int problems = 0;
    return std::sscanf(answer.c_str(), "captions %d problems %d", &captions, &problems) == 2 ? problems : -1;
}

struct ProgramWalk {
    // The road, in the calling process's network namespace: the client logged in, the plug-in listening.
    Road road;
    std::string socketPath;
    std::string suffix;
    nlohmann::json walks = nlohmann::json::object();

    static Road::Options options(const std::string& name, int scale, const std::string& socketPath)
    {
        Road::Options options;
        options.name = name + "_x" + std::to_string(scale);
        // The live layout's own size in the client's pixels at either scale.
        options.screen = RoadScreen{kRoadWideWidth * scale, kRoadWideHeight * scale, static_cast<double>(scale)};
        options.clientEnvironment = {"QT_PLUGIN_PATH=" + roadBinaryDir() + "/tests/qt_plugins",
                                     "QT_QPA_GENERIC_PLUGINS=vexorscreenwalk",
                                     "VEXOR_SCREEN_WALK_SOCKET=" + socketPath};
        return options;
    }

    ProgramWalk(const std::string& name, int scale, const std::string& socketPath)
        : road(options(name, scale, socketPath)), socketPath(socketPath), suffix("_x" + std::to_string(scale))
    {
    }

    // Grabs the screen and walks every shown window as program_<screen>_x<scale>.
    void walk(const std::string& screen)
    {
        roadGrab(road.display(), roadBinaryDir() + "/screenshots/app/program_" + screen + suffix + ".png",
                 road.screen().width, road.screen().height);
        walks[screen] = roadWalkRequest(socketPath, "walk app/program_" + screen + suffix);
    }

    // One request on the way to a screen, kept under key with the answer it should have had.
    void step(const std::string& key, const std::string& request, const std::string& wanted)
    {
        walks[key] = roadWalkRequest(socketPath, request);
        expected[key] = wanted + "\n.\n";
    }

    nlohmann::json report(const std::string& stoppedAt = std::string(), const std::string& why = std::string())
    {
        nlohmann::json result = stoppedAt.empty() ? nlohmann::json::object() : road.failure(stoppedAt, why);
        if (stoppedAt.empty()) {
            result["stoppedAt"] = "";
        }
        result["walks"] = walks;
        result["expected"] = expected;
        return result;
    }

    nlohmann::json expected = nlohmann::json::object();
};

// Whether a pixel is light grey: the floor of the floor plan (the plan is drawn in greys only).
bool walkLightGrey(QRgb pixel)
{
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return low >= 200 && high - low < 16;
}

// The camera icons seen on the floor plan of "Demo map" within the area of the grab: the plan is the box of
// the rows and the columns that are mostly its light floor; each camera's icon stands where the site places
// it (its middle as parts of the plan's width and height) and is seen by its state colour round that middle,
// which no grey of the plan has.
int walkMapIconsShown(const QImage& shot, const QRect& area)
{
    const QRect inside = area.intersected(shot.rect());
    std::vector<int> rows(static_cast<size_t>(inside.height()));
    std::vector<int> columns(static_cast<size_t>(inside.width()));
    for (int y = 0; y < inside.height(); ++y) {
        for (int x = 0; x < inside.width(); ++x) {
            if (walkLightGrey(shot.pixel(inside.left() + x, inside.top() + y))) {
                ++rows[static_cast<size_t>(y)];
                ++columns[static_cast<size_t>(x)];
            }
        }
    }
    const auto span = [](const std::vector<int>& counts, int least) {
        const auto first = std::find_if(counts.begin(), counts.end(), [least](int n) { return n > least; });
        const auto last = std::find_if(counts.rbegin(), counts.rend(), [least](int n) { return n > least; });
        return first == counts.end() ? std::pair<int, int>{0, -1}
                                     : std::pair<int, int>{static_cast<int>(first - counts.begin()),
                                                           static_cast<int>(counts.rend() - last) - 1};
    };
    const auto [top, bottom] = span(rows, inside.width() / 4);
    const auto [left, right] = span(columns, inside.height() / 4);
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    if (width < 200 || height < 100) {
        return 0;
    }
    // The corridor, the door, the yard (the dome), the gate. Each icon is a square a twentieth of the plan
    // wide; the box round its middle, three fifths of the icon wide, shows its state colour in its field of
    // view, its lens or its disc (a fifth of the box at least, where the plan alone has none).
    const double places[4][2] = {{0.20, 0.30}, {0.48, 0.70}, {0.70, 0.25}, {0.88, 0.78}};
    const int reachX = std::max(1, static_cast<int>(std::lround(width * 0.015)));
    const int reachY = std::max(1, static_cast<int>(std::lround(height * 0.015)));
    int shown = 0;
    for (const auto& place : places) {
        const int cx = inside.left() + left + static_cast<int>(std::lround(place[0] * width));
        const int cy = inside.top() + top + static_cast<int>(std::lround(place[1] * height));
        int coloured = 0;
        int all = 0;
        for (int y = cy - reachY; y <= cy + reachY; ++y) {
            for (int x = cx - reachX; x <= cx + reachX; ++x) {
                const QRgb pixel = shot.pixel(x, y);
                const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
                const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
                coloured += high - low >= 40 ? 1 : 0;
                ++all;
            }
        }
        shown += coloured * 5 >= all ? 1 : 0;
    }
    return shown;
}

// The client started and "demo" logged in, until the live layout's four panels show pictures (the monitor
// window is whole); the report of where it stopped when it did not get there.
std::optional<nlohmann::json> walkLogInAsDemo(ProgramWalk& program)
{
    Road& road = program.road;
    if (!road.ok()) {
        return program.report(road.stoppedAt(), road.why());
    }
    if (road.startClient().empty() || !road.logIn("demo", "demo")) {
        return program.report(road.stoppedAt(), road.why());
    }
    const std::vector<RoadPanel> panels = roadPanels(road.screen());
    if (road.waitForScreen(
                "pictures", [&](const QImage& shot) { return roadPanelsShowPictures(shot, panels); }, 120s)
            .isNull()) {
        return program.report("pictures", "the live panels showed no pictures");
    }
    return std::nullopt;
}

nlohmann::json walkOperatorScreens(int scale)
{
    vexor::test::TempDir sockets;
    ProgramWalk program("program_operator", scale, sockets.file("walk"));
    if (std::optional<nlohmann::json> stopped = walkLogInAsDemo(program)) {
        return *stopped;
    }
    Road& road = program.road;
    program.walks["ratio"] = roadWalkRequest(program.socketPath, "ratio");
    program.walk("live");
    // The live menu's lists, each opened by its button and closed by it again.
    const std::pair<const char*, const char*> lists[] = {
        {"pbLayouts", "live_layouts"}, {"pbDeviceSequense", "live_sequences"}, {"pbDevices", "live_cameras"}};
    for (const auto& [button, screen] : lists) {
        program.step(std::string("open ") + screen, std::string("click ") + button, "clicked");
        program.step(std::string("wait ") + screen, "wait ResourceList", "shown");
        program.walk(screen);
        program.step(std::string("close ") + screen, std::string("click ") + button, "clicked");
    }
    // The site's other layouts, each chosen from the layouts list (its rows: "Demo 2x2", "Demo 16", "Demo map",
    // "Demo panels", "Demo timeline", "Demo wall"; the timeline's layout has the event list). The list closes on the choice, once the
    // monitor window shows the layout.
    const auto at = [scale](int value) { return value * scale; };
    const std::pair<int, const char*> layouts[] = {
        {2, "Demo_16"}, {3, "Demo_map"}, {kRoadPanelsRow, "Demo_panels"}, {kRoadTimelineRow, "Demo_timeline"}};
    for (const auto& [row, layout] : layouts) {
        const std::string screen = std::string("layout_") + layout;
        program.step("open " + screen, "click pbLayouts", "clicked");
        program.step("wait " + screen, "wait ResourceList", "shown");
        if (!road.click(at(kRoadListRowX), at(roadLayoutRowY(row)))) {
            return program.report("choose " + screen, "xdotool failed");
        }
        program.step("chosen " + screen, "gone ResourceList", "gone");
        // The map panel asks the site for the floor plan: its four cameras show on it once it came.
        if (std::string(layout) == "Demo_map") {
            const QRect mapArea(at(45), at(85), at(1150), at(945));
            int icons = 0;
            if (road.waitForScreen(
                        "map_icons",
                        [&](const QImage& shot) {
                            icons = walkMapIconsShown(shot, mapArea);
                            return icons == 4;
                        },
                        60s)
                    .isNull()) {
                return program.report("map icons", std::to_string(icons) +
                                                       " of the four cameras showed on the floor plan within 60 s");
            }
        }
        program.walk(screen);
    }
    program.step("pressLogo", "press imKovaLogo", "pressed");
    program.step("waitAbout", "wait foKovaAbout", "shown");
    program.walk("about");
    // The about panel's dialogs, each opened by its button and closed by its own. The panel is a popup that a
    // dialog may close: the logo shows it again where it did.
    const struct {
        const char* button;
        const char* dialog;
        const char* close;
        const char* screen;
    } dialogs[] = {{"userprofile", "UserProfileDlg", "close", "about_user_profile"},
                   {"btShowSystemInfo", "foSystemInfoDialog", "btClose", "about_system_info"},
                   {"btShowCredits", "ufoCreditsDialog", "btClose", "about_credits"}};
    for (const auto& dialog : dialogs) {
        const std::string screen = dialog.screen;
        program.step("about for " + screen, "show foKovaAbout imKovaLogo", "shown");
        program.step("open " + screen, std::string("open ") + dialog.button, "opening");
        program.step("wait " + screen, std::string("wait ") + dialog.dialog, "shown");
        program.walk(screen);
        program.walks[screen + " tabs"] =
            roadWalkRequest(program.socketPath, "walkalltabs app/program_" + screen + program.suffix);
        program.step("close " + screen, std::string("click ") + dialog.close, "clicked");
        program.step("closed " + screen, std::string("gone ") + dialog.dialog, "gone");
    }
    return program.report();
}

// The operator's Tools mode: the bar's Tools button shows the Tools menu beside the live layout, with the one
// tool the site's rights give "demo", the search; its button shows the search layout, each of whose tabs is
// walked, and the list of a search's results.
nlohmann::json walkToolsScreens(int scale)
{
    vexor::test::TempDir sockets;
    ProgramWalk program("program_tools", scale, sockets.file("walk"));
    if (std::optional<nlohmann::json> stopped = walkLogInAsDemo(program)) {
        return *stopped;
    }
    program.step("clickTools", "click btInvestigate", "clicked");
    program.step("waitToolsMenu", "wait pbSearch", "shown");
    program.walk("tools_menu");
    program.step("clickSearch", "click pbSearch", "clicked");
    program.step("waitSearch", "wait tbSearchTabs", "shown");
    program.walk("tools_search");
    program.walks["tools_search tabs"] =
        roadWalkRequest(program.socketPath, "walkalltabs app/program_tools_search" + program.suffix);
    // The results of a search: the site's licence plates (one a minute on camera 4) of every camera at any
    // time, the ANPR tab's device filter turned off.
    program.step("anpr", "tab 1", "ANPR");
    program.step("allCameras", "click cxDevices", "clicked");
    program.step("runSearch", "click btSearch", "clicked");
    program.walks["rows"] = roadWalkRequest(program.socketPath, "rows lvSearchResults");
    program.walk("tools_search_results");
    return program.report();
}

nlohmann::json walkSetupScreens(int scale)
{
    vexor::test::TempDir sockets;
    ProgramWalk program("program_setup", scale, sockets.file("walk"));
    Road& road = program.road;
    if (!road.ok()) {
        return program.report(road.stoppedAt(), road.why());
    }
    if (road.startClient().empty() || !road.logIn("demo-admin", "demo-admin")) {
        return program.report(road.stoppedAt(), road.why());
    }
    // The monitor window shows on the login's answer, its Setup button only once the rights the user server
    // sends after it are applied: a click in between finds no button.
    program.step("waitSetup", "wait btSettings", "shown");
    program.step("clickSetup", "click btSettings", "clicked");
    // The setup mode's page tabs, once its window shows them.
    std::string tabs;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        tabs = roadWalkRequest(program.socketPath, "tabs");
        if (std::count(tabs.begin(), tabs.end(), '\n') > 3) {
            break;
        }
        road.waitForWindow("", "", 1s);
    }
    program.walks["tabs"] = tabs;
    std::istringstream lines(tabs);
    int index = 0;
    for (std::string line; std::getline(lines, line) && line != ".";) {
        std::string screen = "setup_" + std::to_string(index) + "_" + line;
        std::replace_if(
            screen.begin(), screen.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        program.walks["tab " + std::to_string(index)] =
            roadWalkRequest(program.socketPath, "tab " + std::to_string(index));
        program.walk(screen);
        // The page's own tabs, each walked.
        program.walks[screen + " tabs"] =
            roadWalkRequest(program.socketPath, "walktabs app/program_" + screen + program.suffix);
        ++index;
    }
    return program.report();
}

class ProgramScreens_peer_netns_slow : public RoadTest<::testing::TestWithParam<int>> {};

// What every walk of a report answered: something walked, nothing wrong on it; each step on the way answered
// as it should.
void expectCleanWalks(const nlohmann::json& report, int scale, size_t least)
{
    const nlohmann::json& walks = report["walks"];
    for (const auto& [key, wanted] : report["expected"].items()) {
        EXPECT_EQ(walks.value(key, std::string()), wanted.get<std::string>()) << key << " at scale " << scale;
    }
    size_t walked = 0;
    for (const auto& [screen, answer] : walks.items()) {
        const std::string text = answer.is_string() ? answer.get<std::string>() : std::string();
        if (text.rfind("captions ", 0) != 0) {
            continue;
        }
        ++walked;
        SCOPED_TRACE(screen + " at scale " + std::to_string(scale));
        EXPECT_EQ(text.rfind("captions 0 ", 0), std::string::npos) << text;
        EXPECT_EQ(walkProblems(text), 0) << text;
    }
    EXPECT_GE(walked, least) << walks.dump(1);
}

TEST_P(ProgramScreens_peer_netns_slow, TheOperatorsScreensShowNoCutTextNoOverlapAndNoPlaceholder)
{
    const int scale = GetParam();
    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([scale] { return walkOperatorScreens(scale).dump(); }, 900s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    const nlohmann::json& walks = report["walks"];
    EXPECT_EQ(walks.value("ratio", std::string()), std::to_string(scale) + "\n.\n");
    // The monitor window, the three lists, the three layouts, the about panel and its three dialogs.
    expectCleanWalks(report, scale, 11);
}

TEST_P(ProgramScreens_peer_netns_slow, TheSetupScreensShowNoCutTextNoOverlapAndNoPlaceholder)
{
    const int scale = GetParam();
    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([scale] { return walkSetupScreens(scale).dump(); }, 900s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    const nlohmann::json& walks = report["walks"];
    // The administrator's setup tabs, each walked.
    const std::string tabs = walks.value("tabs", std::string());
    EXPECT_NE(tabs.find("Servers\n"), std::string::npos) << tabs;
    expectCleanWalks(report, scale, static_cast<size_t>(std::count(tabs.begin(), tabs.end(), '\n') - 1));
}

TEST_P(ProgramScreens_peer_netns_slow, TheToolsScreensShowNoCutTextNoOverlapAndNoPlaceholder)
{
    const int scale = GetParam();
    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([scale] { return walkToolsScreens(scale).dump(); }, 900s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    // The search found the site's plates.
    int rows = 0;
    EXPECT_EQ(std::sscanf(report["walks"].value("rows", std::string()).c_str(), "rows %d", &rows), 1);
    EXPECT_GT(rows, 0) << report["walks"].dump(1);
    // The Tools menu, the search layout, its other tabs and the results.
    expectCleanWalks(report, scale, 4);
    // Every result names its server and camera, also one whose signal came before the search was first shown.
    const std::string suffix = "_x" + std::to_string(scale);
    size_t named = 0;
    for (const auto& entry : std::filesystem::directory_iterator(roadBinaryDir() + "/screenshots/app")) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("program_tools_search", 0) != 0 || file.find(suffix + "_") == std::string::npos ||
            file.find("_walk.txt") == std::string::npos) {
            continue;
        }
        std::istringstream lines(vexor::test::readFile(entry.path().string()));
        for (std::string line; std::getline(lines, line);) {
            const size_t cell = line.find("lvSearchResults[");
            if (cell == std::string::npos) {
                continue;
            }
            const std::string column = line.substr(line.find(',', cell) + 1, 2);
            if (column == "1]" || column == "2]") {
                ++named;
                EXPECT_EQ(line.find("]\t\"-\""), std::string::npos) << file << ": " << line;
            }
        }
    }
    EXPECT_GT(named, 0U) << "no result was walked";
}

INSTANTIATE_TEST_SUITE_P(Scales, ProgramScreens_peer_netns_slow, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

}  // namespace
