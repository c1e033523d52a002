// The setup mode's screen and keyboard through the real program: the built client against the demonstration
// site, logged in as the administrator "demo-admin", on a 1920x1080 screen at scale 1 and at
// QT_SCALE_FACTOR=2 (a screen of 960x540 of the client's pixels), with the screen walk's plug-in loaded to
// read where the client put its widgets. Every tab of the setup mode's bar the administrator's rights give is
// reachable with the bar's scroll arrows and shown whole at some point, and the arrows are drawn at the
// screen's scale; on every tab Tab brings the focus to a control of the page, and the grab after that Tab
// shows the accent ring round it that the grab before did not; the camera page's form lies within the window.
#include "tests/app_road/app_road.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_walk_client.h"
#include "tests/common/focus_ring_pixels.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// The setup tabs the site's administrator has (the optional ones of a recording server with every option
// on, "Failover" not among them), in the bar's order.
const std::vector<std::string> setupRoadTabs = {
    "Servers",         "Devices",       "Edge Server",  "Citilog", "Profiles", "Calendar",
    "Statistics",      "Server Macros", "POS",          "Layouts", "Monitors", "Viewer Macros",
    "User Management", "Device Groups", "User Schemes", "Plugins", "System"};

// How many Tab presses bring the focus from wherever it is into the page at most.
constexpr int setupRoadTabPresses = 16;

struct SetupRoadRect {
    QRect rect;
    QRect visible;
};

// "X Y W H" at the start of the text, after the word given (none: at its start).
std::optional<QRect> setupRoadReadRect(const std::string& text, const std::string& after = std::string())
{
    size_t at = 0;
    if (!after.empty()) {
        at = text.find(after);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        at += after.size();
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    if (std::sscanf(text.c_str() + at, "%d %d %d %d", &x, &y, &w, &h) != 4) {
        return std::nullopt;
    }
    return QRect(x, y, w, h);
}

// The answer of "focus" or "geometry": the widget's rectangle and its visible part, on the screen.
std::optional<SetupRoadRect> setupRoadPlace(const std::string& answer, std::string* path = nullptr)
{
    std::istringstream words(answer);
    std::string first;
    std::string second;
    words >> first >> second;
    // "CLASS PATH X Y W H visible ..." for the focus, "X Y W H visible ..." for a geometry.
    const bool focus = !first.empty() && !std::isdigit(static_cast<unsigned char>(first[0])) && first[0] != '-';
    if (path != nullptr) {
        *path = focus ? second : std::string();
    }
    const size_t numbers = focus ? answer.find(' ', answer.find(' ') + 1) + 1 : 0;
    const std::optional<QRect> rect = setupRoadReadRect(answer.substr(numbers));
    const std::optional<QRect> visible = setupRoadReadRect(answer, " visible ");
    if (!rect || !visible) {
        return std::nullopt;
    }
    return SetupRoadRect{*rect, *visible};
}

struct SetupRoadTabBar {
    QRect bar;
    std::vector<QRect> arrows;
    std::vector<std::pair<std::string, QRect>> tabs;
};

SetupRoadTabBar setupRoadTabBar(const std::string& answer)
{
    SetupRoadTabBar bar;
    std::istringstream lines(answer);
    for (std::string line; std::getline(lines, line) && line != ".";) {
        if (line.rfind("bar ", 0) == 0) {
            bar.bar = setupRoadReadRect(line, "bar ").value_or(QRect());
        } else if (line.rfind("arrow ", 0) == 0) {
            bar.arrows.push_back(setupRoadReadRect(line, "arrow ").value_or(QRect()));
        } else if (const std::optional<QRect> tab = setupRoadReadRect(line)) {
            std::istringstream words(line);
            std::string skip;
            words >> skip >> skip >> skip >> skip;
            std::string text;
            std::getline(words, text);
            bar.tabs.emplace_back(text.empty() ? text : text.substr(1), *tab);
        }
    }
    return bar;
}

// Where the tabs of the bar are seen whole: within the bar, left of its arrows when it shows them.
QRect setupRoadTabsArea(const SetupRoadTabBar& bar)
{
    int right = bar.bar.right();
    for (const QRect& arrow : bar.arrows) {
        right = std::min(right, arrow.left() - 1);
    }
    return QRect(QPoint(bar.bar.left(), bar.bar.top()), QPoint(right, bar.bar.bottom()));
}

// The height in screen pixels of the arrow drawn in the button: the rows that hold the arrows' grey.
int setupRoadArrowHeight(const QImage& shot, const QRect& button)
{
    int top = -1;
    int bottom = -1;
    for (int y = button.top(); y <= button.bottom(); ++y) {
        for (int x = button.left(); x <= button.right(); ++x) {
            if (!shot.rect().contains(x, y)) {
                continue;
            }
            const QRgb pixel = shot.pixel(x, y);
            const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            // The idle grey #999999 or the disabled #505050, both above the button's #303030 and #3a3a3a.
            if (low >= 0x48 && high - low < 16) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

QRect setupRoadScaled(const QRect& rect, double scale)
{
    return QRect(static_cast<int>(std::lround(rect.x() * scale)), static_cast<int>(std::lround(rect.y() * scale)),
                 static_cast<int>(std::lround(rect.width() * scale)),
                 static_cast<int>(std::lround(rect.height() * scale)));
}

nlohmann::json setupRoadRectJson(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

class SetupScreenRoad {
public:
    explicit SetupScreenRoad(int scale)
        : scale_(scale), sockets_(), socket_(sockets_.file("walk")), road_(options(scale, socket_))
    {
    }

    nlohmann::json run()
    {
        if (!road_.ok()) {
            return road_.failure(road_.stoppedAt(), road_.why());
        }
        if (road_.startClient().empty() || !road_.logIn("demo-admin", "demo-admin")) {
            return road_.failure(road_.stoppedAt(), road_.why());
        }
        monitorWindow_ = road_.waitForWindow("", kRoadLoginTitle, 30s);
        // The Setup button shows once the rights that follow the login are applied.
        if (request("wait btSettings") != "shown\n.\n" || request("click btSettings") != "clicked\n.\n") {
            return road_.failure("setup", "no Setup button");
        }
        std::string tabs;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline &&
               std::count(tabs.begin(), tabs.end(), '\n') < static_cast<long>(setupRoadTabs.size())) {
            tabs = request("tabs");
            road_.waitForWindow("", "", 1s);
        }
        report_["tabs"] = tabs;
        walkTheBar();
        for (size_t index = 0; index < setupRoadTabs.size(); ++index) {
            tabFocus(index);
        }
        cameraForm();
        report_["stoppedAt"] = "";
        return report_;
    }

private:
    static Road::Options options(int scale, const std::string& socket)
    {
        Road::Options options;
        options.name = "setup_screen_x" + std::to_string(scale);
        options.screen = RoadScreen{kRoadWideWidth, kRoadWideHeight, static_cast<double>(scale)};
        options.clientEnvironment = {"QT_PLUGIN_PATH=" + roadBinaryDir() + "/tests/qt_plugins",
                                     "QT_QPA_GENERIC_PLUGINS=vexorscreenwalk", "VEXOR_SCREEN_WALK_SOCKET=" + socket};
        return options;
    }

    std::string request(const std::string& line) { return roadWalkRequest(socket_, line); }

    // Asks until the answer differs from the one given (a key or click the client handles after xdotool
    // returns), reading the client's output in between; the last answer.
    std::string requestUntilChanged(const std::string& line, const std::string& was)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string now = request(line);
        while (now == was && std::chrono::steady_clock::now() < deadline && road_.client() != nullptr &&
               !road_.client()->wait(100ms).ended) {
            now = request(line);
        }
        return now;
    }

    // The bar's arrows, clicked as a person clicks them: the right one until the last tab shows whole, then the
    // left one until the first does. Which tabs were seen whole on the way, and the arrows' sizes.
    void walkTheBar()
    {
        nlohmann::json& bar = report_["bar"];
        std::vector<bool> seen(setupRoadTabs.size(), false);
        SetupRoadTabBar state = setupRoadTabBar(request("tabrects"));
        bar["arrows"] = state.arrows.size();
        bar["rect"] = setupRoadRectJson(state.bar);
        const auto look = [&](const SetupRoadTabBar& now) {
            const QRect area = setupRoadTabsArea(now);
            for (size_t index = 0; index < now.tabs.size() && index < seen.size(); ++index) {
                seen[index] = seen[index] || area.contains(now.tabs[index].second);
            }
        };
        look(state);
        bar["tabTexts"] = nlohmann::json::array();
        for (const auto& [text, rect] : state.tabs) {
            bar["tabTexts"].push_back(text);
        }
        if (!state.arrows.empty()) {
            const QImage shot = road_.grab("bar");
            nlohmann::json& arrows = bar["arrowSizes"];
            for (const QRect& arrow : state.arrows) {
                const QRect onScreen = setupRoadScaled(arrow, scale_);
                arrows.push_back({{"width", onScreen.width()},
                                  {"height", onScreen.height()},
                                  {"drawnHeight", setupRoadArrowHeight(shot, onScreen)}});
            }
            // Qt puts the left arrow first and the right one at the bar's end.
            const auto byX = [](const QRect& a, const QRect& b) { return a.x() < b.x(); };
            std::sort(state.arrows.begin(), state.arrows.end(), byX);
            for (const bool right : {true, false}) {
                const QRect arrow = right ? state.arrows.back() : state.arrows.front();
                const QPoint middle = setupRoadScaled(arrow, scale_).center();
                int clicks = 0;
                for (; clicks < static_cast<int>(setupRoadTabs.size()); ++clicks) {
                    const size_t end = right ? state.tabs.size() - 1 : 0;
                    if (state.tabs.empty() || setupRoadTabsArea(state).contains(state.tabs[end].second)) {
                        break;
                    }
                    const std::string before = request("tabrects");
                    road_.click(middle.x(), middle.y());
                    state = setupRoadTabBar(requestUntilChanged("tabrects", before));
                    look(state);
                }
                bar[right ? "rightClicks" : "leftClicks"] = clicks;
            }
        }
        bar["seen"] = seen;
    }

    // On tab index: Tab until the focus is on a control of the page; the ring round it. The layouts' page is
    // the layout being edited, with its controls in the layout manager, a window of its own beside it: the
    // road gives that window the focus first, as a window manager would.
    void tabFocus(size_t index)
    {
        nlohmann::json entry;
        const std::string& name = setupRoadTabs[index];
        entry["tab"] = request("tab " + std::to_string(index));
        const bool manager = name == "Layouts";
        const std::string page = manager ? "foLayoutManager/" : "/paLayout/";
        // The keys go to the window the road gave the focus: the monitor window, but on the layouts' page.
        roadRun({"xdotool", "windowfocus", "--sync", monitorWindow_}, road_.tools());
        if (manager) {
            entry["manager"] = request("wait foLayoutManager");
            const RoadRun found =
                roadRun({"xdotool", "search", "--onlyvisible", "--name", "^Layout manager"}, road_.tools());
            const std::string id = found.output.substr(0, found.output.find('\n'));
            entry["managerFocused"] =
                found.ok && !id.empty() && roadRun({"xdotool", "windowfocus", "--sync", id}, road_.tools()).ok;
        }
        std::string path;
        std::optional<SetupRoadRect> focus;
        QImage before;
        int presses = 0;
        for (; presses < setupRoadTabPresses; ++presses) {
            before = road_.grab("tab" + std::to_string(index) + "-before");
            const std::string was = request("focus");
            road_.key("Tab");
            focus = setupRoadPlace(requestUntilChanged("focus", was), &path);
            if (path.find(page) != std::string::npos) {
                break;
            }
        }
        entry["presses"] = presses;
        entry["focus"] = path;
        if (focus) {
            entry["rect"] = setupRoadRectJson(focus->rect);
            entry["visible"] = setupRoadRectJson(focus->visible);
            const QRect inGrab = setupRoadScaled(focus->visible, scale_);
            double drawn = -1;
            road_.waitForScreen(
                "tab" + std::to_string(index) + "-focus",
                [&](const QImage& shot) {
                    drawn = vexor::test::focusRingDrawn(before, shot, inGrab, scale_);
                    return drawn >= 0.7;
                },
                20s);
            entry["ringDrawn"] = drawn;
        }
        report_["focus"][name] = entry;
    }

    // The camera page: its form, the tab widget of the camera's settings, lies in the window whole.
    void cameraForm()
    {
        request("tab 1");
        report_["cameraWait"] = request("wait devicesTabs");
        report_["camera"] = request("geometry devicesTabs");
        report_["cameraTabs"] = request("geometry qt_tabwidget_tabbar");
        road_.grab("camera");
    }

    int scale_;
    vexor::test::TempDir sockets_;
    std::string socket_;
    Road road_;
    std::string monitorWindow_;
    nlohmann::json report_ = nlohmann::json::object();
};

class SetupScreen_peer_netns_slow : public RoadTest<::testing::TestWithParam<int>> {};

TEST_P(SetupScreen_peer_netns_slow, EveryTabIsReachableEveryPageShowsTheKeyboardFocusAndTheCameraFormFits)
{
    const int scale = GetParam();
    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([scale] { return SetupScreenRoad(scale).run().dump(); }, 900s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.text;
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);

    // Every tab of the rights, each seen whole in the bar at some point of the arrows' walk.
    const nlohmann::json& bar = report["bar"];
    ASSERT_EQ(bar["tabTexts"].get<std::vector<std::string>>(), setupRoadTabs) << bar.dump(1);
    for (size_t index = 0; index < setupRoadTabs.size(); ++index) {
        EXPECT_TRUE(bar["seen"][index].get<bool>()) << setupRoadTabs[index] << " never shows whole: " << bar.dump(1);
    }
    // At 200 % the bar is narrower than its tabs: two arrows, each as wide as a finger's tip of the screen and
    // with its arrow drawn at the screen's scale (8 of the client's pixels high).
    if (scale == 2) {
        ASSERT_EQ(bar["arrows"], 2) << bar.dump(1);
    }
    for (const nlohmann::json& arrow : bar.value("arrowSizes", nlohmann::json::array())) {
        EXPECT_GE(arrow["width"].get<int>(), 20 * scale) << arrow.dump();
        EXPECT_GE(arrow["drawnHeight"].get<int>(), 6 * scale) << arrow.dump();
    }

    // The focus on each page, and the ring round it.
    for (const std::string& name : setupRoadTabs) {
        const nlohmann::json& entry = report["focus"][name];
        SCOPED_TRACE(name + " at scale " + std::to_string(scale) + ": " + entry.dump());
        EXPECT_EQ(entry.value("tab", std::string()), name + "\n.\n");
        const std::string page = name == "Layouts" ? "foLayoutManager/" : "/paLayout/";
        EXPECT_NE(entry.value("focus", std::string()).find(page), std::string::npos) << "Tab never reached the page";
        EXPECT_GE(entry.value("ringDrawn", -1.0), 0.7);
    }

    // The camera's form in the window: its rectangle whole on the screen and none of it hidden by the page's
    // scrolling; its tab bar too.
    const QRect screen(0, 0, kRoadWideWidth / scale, kRoadWideHeight / scale);
    for (const char* key : {"camera", "cameraTabs"}) {
        const std::string answer = report.value(key, std::string());
        const std::optional<SetupRoadRect> form = setupRoadPlace(answer);
        ASSERT_TRUE(form.has_value()) << key << ": " << answer;
        EXPECT_TRUE(screen.contains(form->rect)) << key << ": " << answer;
        EXPECT_EQ(form->visible, form->rect) << key << ": " << answer;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SetupScreen_peer_netns_slow, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

}  // namespace
