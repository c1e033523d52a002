// "Demo panels" walked through the built client against the demonstration site on a 1920x1080 screen, as the
// operator "demo": opened from the live menu's layouts list, each of its panels is checked where a person
// looks and by acting on it: the clock tells the time and ticks, the counter shows what the site counts and
// follows the next door alarm, the button runs its viewer macro and shows the recording server's answer, the
// playback controls step the recorded camera back a minute and play and stop it, and the HTML panel shows the
// site's page. The administrator's new layout named like the operator's is refused on the user server's word.
// Screens: <build>/screenshots/app/<road>-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_events.h"
#include "tests/peers/demo_site/demo_site_panels.h"
#include "tests/peers/netns_runner.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// "Demo panels" as the site describes it (designed for 1920x1080 less the monitor bar).
enum PanelsRoadPanel { kPanelsPlayback, kPanelsControls, kPanelsClock, kPanelsCounter, kPanelsButton, kPanelsPage };

std::vector<RoadPanel> panelsRoadPanels(const RoadScreen& screen)
{
    const int bottom = kRoadWideHeight - 42;
    return roadPanelsOf(screen, kRoadWideWidth, kRoadWideHeight,
                        {{0, 0, 1360, 660},
                         {0, 660, 1360, bottom},
                         {1360, 0, 1920, 180},
                         {1360, 180, 1920, 400},
                         {1360, 400, 1920, 540},
                         {1360, 540, 1920, bottom}});
}

// The pixels of the rectangle within a few steps of the colour.
int panelsRoadCount(const QImage& screen, const LayoutRect& rect, const QColor& colour)
{
    int near = 0;
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, screen.height()); ++y) {
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, screen.width()); ++x) {
            const QColor pixel = screen.pixelColor(x, y);
            near += std::abs(pixel.red() - colour.red()) <= 12 && std::abs(pixel.green() - colour.green()) <= 12 &&
                            std::abs(pixel.blue() - colour.blue()) <= 12
                        ? 1
                        : 0;
        }
    }
    return near;
}

// Their share of the rectangle.
double panelsRoadShare(const QImage& screen, const LayoutRect& rect, const QColor& colour)
{
    const double all = static_cast<double>(std::max(rect.width(), 0)) * std::max(rect.height(), 0);
    return all > 0 ? panelsRoadCount(screen, rect, colour) / all : 0.0;
}

// The pixels of the rectangle that differ between two grabs.
int panelsRoadChanged(const QImage& before, const QImage& after, const LayoutRect& rect)
{
    int changed = 0;
    for (int y = std::max(rect.top, 0); y < std::min({rect.bottom, before.height(), after.height()}); ++y) {
        for (int x = std::max(rect.left, 0); x < std::min({rect.right, before.width(), after.width()}); ++x) {
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    return changed;
}

// The mean grey level of the rectangle.
double panelsRoadBrightness(const QImage& screen, const LayoutRect& rect)
{
    double sum = 0;
    int all = 0;
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, screen.height()); ++y) {
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, screen.width()); ++x) {
            sum += qGray(screen.pixel(x, y));
            ++all;
        }
    }
    return all > 0 ? sum / all : 0.0;
}

bool panelsRoadInside(const LayoutRect& outer, const LayoutRect& inner)
{
    return inner.width() > 0 && inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The name of the first label inside the panel whose name the test takes; nothing when there is none.
std::optional<std::string> panelsRoadLabel(Road& road, const RoadPanel& panel,
                                           const std::function<bool(const std::string&)>& test)
{
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    const RoadNode* found = tree ? tree->find([&](const RoadNode& node) {
        return node.role == "label" && panelsRoadInside(panel.panel, node.rect) && test(node.name);
    })
                                 : nullptr;
    return found ? std::optional<std::string>(found->name) : std::nullopt;
}

// Reads until a label of the panel passes the test or the time runs out.
std::optional<std::string> panelsRoadWaitForLabel(Road& road, const RoadPanel& panel,
                                                  const std::function<bool(const std::string&)>& test,
                                                  std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<std::string> name = panelsRoadLabel(road, panel, test)) {
            return name;
        }
        if (road.client()->wait(250ms).ended) {
            break;
        }
    }
    return std::nullopt;
}

// A clock text ("5:57:38 PM", "17:57:38") as seconds of the day; -1 when it is none.
int panelsRoadClockSeconds(const std::string& text)
{
    static const std::regex clock(R"(^(\d{1,2}):(\d{2}):(\d{2})(?:\s*([AaPp])\.?\s*[Mm]\.?)?$)");
    std::smatch match;
    if (!std::regex_match(text, match, clock)) {
        return -1;
    }
    int hours = std::stoi(match[1]);
    if (match[4].matched) {
        const bool afternoon = match[4].str() == "P" || match[4].str() == "p";
        hours = hours % 12 + (afternoon ? 12 : 0);
    }
    return hours * 3600 + std::stoi(match[2]) * 60 + std::stoi(match[3]);
}

int panelsRoadNowSeconds()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

bool panelsRoadNumber(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of the last count the site pushed to the counter panel; -1 when none.
long panelsRoadPushed(Road& road)
{
    long value = -1;
    const std::string prefix = std::string(vexor::demo::kDemoPanelsCounterTag) + "=";
    for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
        if (write.kind == "counter value" && write.text.rfind(prefix, 0) == 0) {
            value = std::stol(write.text.substr(prefix.size()));
        }
    }
    return value;
}

// A button of the playback controls, found by what its tool tip says (the play buttons are toggles).
std::function<bool(const RoadNode&)> panelsRoadButton(const std::string& says)
{
    return [says](const RoadNode& node) {
        return (node.role == "push button" || node.role == "check box") &&
               (node.name == says || node.description == says) && node.has("enabled");
    };
}

// The playback panel's picture moment: its burnt-in clock in picture numbers (1/25 s).
std::optional<int64_t> panelsRoadPicture(const QImage& screen, const RoadPanel& panel)
{
    return operatorClock(screen, panel);
}

bool panelsRoadShowPanels(Road& road, OperatorReport& out)
{
    const double scale = road.screen().scale;
    const auto at = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const LayoutRect underTheList{at(80), at(200), at(200), at(400)};
    if (!road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY)) ||
        road.waitForScreen(
                "list", [&](const QImage& shown) { return panelsRoadBrightness(shown, underTheList) < 60; }, 30s)
            .isNull()) {
        return out.stop("list", "the layouts list did not open within 30 s");
    }
    const std::string shownLine = std::string("ShowLayout;Operator;Live;name=") + vexor::demo::kDemoPanelsLayout;
    if (!road.click(at(kRoadListRowX), at(roadLayoutRowY(kRoadPanelsRow))) ||
        road.waitForScreen(
                "panels", [&](const QImage&) { return road.countInLog("-USER", shownLine) >= 1; }, 60s)
            .isNull()) {
        return out.stop("panels", "\"Demo panels\" was not shown within 60 s of its row's click");
    }
    return true;
}

class DemoPanelsRoad_peer_netns_slow : public RoadTest<> {};
class DemoPanelsScaledRoad_peer_netns_slow : public RoadTest<::testing::TestWithParam<double>> {};

}  // namespace

TEST_P(DemoPanelsScaledRoad_peer_netns_slow, EveryPanelOfDemoPanelsWorksInTheRunningClient)
{
    const double scale = GetParam();
    const vexor::test::NamespaceRun run = operatorRun(scale, [scale](const RoadScreen& screen) {
        return operatorRoad(
            operatorRoadName("road_demo_panels", scale), screen,
            [&](Road& road, OperatorReport& out) {
                if (!panelsRoadShowPanels(road, out)) {
                    return false;
                }
                const std::vector<RoadPanel> panels = panelsRoadPanels(screen);

                // The site's page over TLS: its colour over the HTML panel.
                const QColor page(vexor::demo::kDemoPanelsPageColour);
                double pageShare = 0;
                if (road.waitForScreen(
                            "page",
                            [&](const QImage& shown) {
                                pageShare = panelsRoadShare(shown, panels[kPanelsPage].compared, page);
                                return pageShare > 0.6;
                            },
                            60s)
                        .isNull()) {
                    out.json["pageShare"] = pageShare;
                    return out.stop("page", "the site's page did not show in the HTML panel within 60 s");
                }
                out.json["pageShare"] = pageShare;

                // The clock: the time of day, and a later one a moment after.
                const auto isClock = [](const std::string& text) { return panelsRoadClockSeconds(text) >= 0; };
                const std::optional<std::string> first =
                    panelsRoadWaitForLabel(road, panels[kPanelsClock], isClock, 30s);
                if (!first) {
                    return out.stop("clock", "no time of day in the clock panel within 30 s");
                }
                const int firstNow = panelsRoadNowSeconds();
                const std::optional<std::string> later = panelsRoadWaitForLabel(
                    road, panels[kPanelsClock],
                    [&](const std::string& text) { return isClock(text) && text != *first; }, 10s);
                out.json["clock"] = {{"first", *first},
                                     {"firstOffBy", panelsRoadClockSeconds(*first) - firstNow},
                                     {"later", later.value_or("")}};
                const QImage clockGrab = road.grab("clock");
                out.json["clockShowsText"] = roadShowsText(clockGrab, panels[kPanelsClock].compared);

                // The counter: what the site pushed, then one more at the next door alarm.
                const std::optional<std::string> count =
                    panelsRoadWaitForLabel(road, panels[kPanelsCounter], panelsRoadNumber, 30s);
                if (!count) {
                    return out.stop("counter", "no number in the counter panel within 30 s");
                }
                out.json["counter"] = {{"shown", std::stol(*count)}, {"pushed", panelsRoadPushed(road)}};
                const std::string next = std::to_string(std::stol(*count) + 1);
                const std::optional<std::string> followed = panelsRoadWaitForLabel(
                    road, panels[kPanelsCounter], [&](const std::string& text) { return text == next; },
                    std::chrono::seconds(vexor::demo::kDemoDoorPeriodSeconds + 10));
                out.json["counter"]["followed"] = followed.value_or("");
                out.json["counter"]["pushedAfter"] = panelsRoadPushed(road);
                road.grab("counter");

                // The button: its macro goes to the recording server, whose answer the button shows.
                const LayoutRect& button = panels[kPanelsButton].panel;
                const size_t actions = [&road] {
                    size_t found = 0;
                    for (const auto& write : road.site().received()) {
                        found += write.kind == "action" ? 1 : 0;
                    }
                    return found;
                }();
                const QImage unpressed = road.grab("button-before");
                if (!road.click((button.left + button.right) / 2, (button.top + button.bottom) / 2)) {
                    return out.stop("button", "xdotool failed");
                }
                out.json["actionReceived"] = road.site().waitForReceived("action", actions + 1, 30s);
                const std::optional<std::string> answered = panelsRoadWaitForLabel(
                    road, panels[kPanelsButton],
                    [](const std::string& text) { return text.find("Gate opened at") != std::string::npos; }, 30s);
                out.json["buttonText"] = answered.value_or("");
                // The second line is drawn in its own colour, and not as it was before.
                const QImage pressed = road.grab("button");
                const QColor secondLine(0xC2, 0xCD, 0x23);
                out.json["buttonSecondLine"] = {{"before", panelsRoadCount(unpressed, button, secondLine)},
                                                {"after", panelsRoadCount(pressed, button, secondLine)},
                                                {"changed", panelsRoadChanged(unpressed, pressed, button)}};
                out.json["buttonMacroLines"] = road.countInLog("", "MACRO: macro 'Demo panels.Gate'");

                // The playback controls drive the layout's playback panel: a minute back, then playing, then
                // stopped.
                const QImage before = road.grab("playback-before");
                const std::optional<int64_t> shownAt = panelsRoadPicture(before, panels[kPanelsPlayback]);
                if (!shownAt) {
                    return out.stop("playback", "the playback panel's picture clock does not read");
                }
                const std::optional<RoadNode> back =
                    roadWaitForNode(road, panelsRoadButton("Step 1 minute backwards"), 30s);
                if (!back || !roadClickNode(road, *back)) {
                    return out.stop("minute back", "no \"Step 1 minute backwards\" button of the playback controls");
                }
                std::optional<int64_t> stepped;
                if (road.waitForScreen(
                            "minute-back",
                            [&](const QImage& shown) {
                                stepped = panelsRoadPicture(shown, panels[kPanelsPlayback]);
                                return stepped && *stepped <= *shownAt - 55 * 25;
                            },
                            30s)
                        .isNull()) {
                    out.json["stepped"] = stepped ? *stepped - *shownAt : 0;
                    return out.stop("minute back", "the picture did not go a minute back within 30 s");
                }
                out.json["steppedFrames"] = *stepped - *shownAt;
                const std::optional<RoadNode> play = roadWaitForNode(road, panelsRoadButton("Start playback"), 30s);
                if (!play || !roadClickNode(road, *play)) {
                    return out.stop("play", "no \"Start playback\" button of the playback controls");
                }
                std::optional<int64_t> playing;
                if (road.waitForScreen(
                            "playing",
                            [&](const QImage& shown) {
                                playing = panelsRoadPicture(shown, panels[kPanelsPlayback]);
                                return playing && *playing >= *stepped + 2 * 25;
                            },
                            30s)
                        .isNull()) {
                    return out.stop("play", "the picture did not play on within 30 s of the Play button");
                }
                const std::optional<RoadNode> stop = roadWaitForNode(road, panelsRoadButton("Stop playback"), 30s);
                if (!stop || !roadClickNode(road, *stop)) {
                    return out.stop("stop", "no \"Stop playback\" button of the playback controls");
                }
                // Stopped: two grabs a second apart show the same moment.
                std::optional<int64_t> still;
                const QImage stopped = road.waitForScreen(
                    "stopped",
                    [&](const QImage& shown) {
                        const std::optional<int64_t> now = panelsRoadPicture(shown, panels[kPanelsPlayback]);
                        const bool same = now && still && *now == *still;
                        still = now;
                        return same && !road.client()->wait(1s).ended;
                    },
                    30s);
                out.json["stoppedStill"] = !stopped.isNull();
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << operatorRoadName("road_demo_panels", scale) << ": " << report.dump() << "\n";
    EXPECT_GT(report["pageShare"].get<double>(), 0.6);
    // The clock tells the time of day (within the moments of the two reads) and ticks.
    EXPECT_LE(std::abs(report["clock"]["firstOffBy"].get<int>()), 3) << report["clock"].dump();
    EXPECT_NE(report["clock"]["later"], "") << "the clock ticks";
    EXPECT_TRUE(report["clockShowsText"].get<bool>());
    // The counter shows the site's count and follows it.
    EXPECT_EQ(report["counter"]["shown"], report["counter"]["pushed"]) << report["counter"].dump();
    EXPECT_EQ(report["counter"]["followed"], std::to_string(report["counter"]["shown"].get<long>() + 1));
    EXPECT_EQ(report["counter"]["pushedAfter"], report["counter"]["shown"].get<long>() + 1);
    // The button ran its macro; the recording server's answer is its second line, drawn in its colour.
    EXPECT_TRUE(report["actionReceived"].get<bool>());
    EXPECT_NE(report["buttonText"].get<std::string>().find("Gate opened at"), std::string::npos);
    EXPECT_GT(report["buttonSecondLine"]["before"].get<int>(), 5) << "\"Press to open the gate\"";
    EXPECT_GT(report["buttonSecondLine"]["after"].get<int>(), 5);
    EXPECT_GT(report["buttonSecondLine"]["changed"].get<int>(), 30) << "another text";
    EXPECT_GE(report["buttonMacroLines"].get<size_t>(), 1u);
    // A minute back (its picture numbers, with the step's own frames about it), playing, then stopped.
    EXPECT_LE(report["steppedFrames"].get<int64_t>(), -55 * 25);
    EXPECT_GE(report["steppedFrames"].get<int64_t>(), -65 * 25);
    EXPECT_TRUE(report["stoppedStill"].get<bool>());
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoPanelsScaledRoad_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) { return operatorScaleName(info.param); });

// The administrator's new layout may not take the name of the operator's "Demo panels": the layouts of the
// administrator do not have it, so the name goes to the user server, whose answer refuses it in the
// new-layout dialog with its reason and the Ok button off; another name is taken.
TEST_F(DemoPanelsRoad_peer_netns_slow, ANewLayoutNamedLikeAnotherUsersIsRefusedOnTheUserServersWord)
{
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [] {
            Road road(
                {"road_panels_layout_name", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
            if (!road.ok() || road.startClient().empty() || !road.logIn("demo-admin", "demo-admin")) {
                return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why()).dump();
            }
            const auto clickNode = [&road](const std::function<bool(const RoadNode&)>& test, const std::string& step) {
                const std::optional<RoadNode> node = roadWaitForNode(road, test, 60s);
                return node && roadClickNode(road, *node) ? std::string() : step;
            };
            const auto okButton = [](bool enabled) {
                return [enabled](const RoadNode& node) {
                    return node.role == "push button" && node.name == "Ok" && node.has("enabled") == enabled;
                };
            };
            nlohmann::json report;
            for (const auto& [test, step] : std::vector<std::pair<std::function<bool(const RoadNode&)>, std::string>>{
                     {roadByRoleAndName("check box", "Setup"), "setup"},
                     {roadByRoleAndName("page tab", "Layouts"), "layouts tab"},
                     {panelsRoadButton("Add a new layout"), "new layout"},
                     {roadByRoleAndName("text", "Name"), "name field"}}) {
                const std::string failed = clickNode(test, step);
                if (!failed.empty()) {
                    const std::optional<RoadNode> tree = roadAccessibleTree(road);
                    report = road.failure(failed, "not found or not clicked");
                    report["tree"] = tree ? tree->outline() : std::string();
                    return report.dump();
                }
            }
            const std::string refusal =
                std::string("Layout name \"") + vexor::demo::kDemoPanelsLayout + "\" already exists: choose another";
            road.type(vexor::demo::kDemoPanelsLayout);
            report["refused"] = roadWaitForNode(road, roadShowingText(refusal), 30s).has_value();
            report["okOff"] = roadWaitForNode(road, okButton(false), 30s).has_value();
            report["answeredTaken"] = road.countInLog("-DEBUG", "Layout name is unique: false");
            road.grab("refused");
            road.key("ctrl+a");
            road.type("Demo gatehouse");
            report["okOn"] = roadWaitForNode(road, okButton(true), 30s).has_value();
            const std::optional<RoadNode> tree = roadAccessibleTree(road);
            report["refusalGone"] = tree && tree->find(roadShowingText(refusal)) == nullptr;
            report["answeredFree"] = road.countInLog("-DEBUG", "Layout name is unique: true");
            road.grab("accepted");
            clickNode(roadByRoleAndName("push button", "Cancel"), "cancel");
            report["clientEnded"] = road.stopClient();
            report["stoppedAt"] = "";
            return report.dump();
        },
        900s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["refused"].get<bool>()) << report.dump(1);
    EXPECT_TRUE(report["okOff"].get<bool>());
    EXPECT_GE(report["answeredTaken"].get<size_t>(), 1u) << "the user server's answer, not the client's own list";
    EXPECT_TRUE(report["okOn"].get<bool>());
    EXPECT_TRUE(report["refusalGone"].get<bool>());
    EXPECT_GE(report["answeredFree"].get<size_t>(), 1u);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}
