// The operator's "Demo timeline" through the built client against the demonstration site: the event list's
// rows name their server and their device and are drawn in the colours of the user scheme of the
// operator's role ("Day": motion blue, alarm red), a recording server that drops its connection is said in
// the list at once and on the live panels with the recording server's own address, and the timeline's
// "Step to latest recording" reaches the present while the layout stays open.
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/operator_road.h"
#include "tests/app_road/operator_timeline_road.h"
#include "tests/app_road/road_test.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/netns_runner.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// The colours of the site's "Day" scheme, which the operators' role names.
const QColor kEventRoadMotion(0x40, 0xA0, 0xFF);
const QColor kEventRoadAlarm(0xFF, 0x40, 0x40);
constexpr int kEventRoadColourWithin = 40;
// Text pixels of a row's five cells in one colour: far more than stray anti-aliasing gives.
constexpr int kEventRoadColouredPixels = 60;
// How long the operator may wait for a lost recording server to be said on the screen: the command
// connection notices a dropped connection at once, and the list takes its rows every 200 ms; a busy
// machine is given a keep-alive interval (5 s) of room.
constexpr double kEventRoadLossSeconds = 5.0;

// A row of the event list on the screen.
struct EventRoadRow {
    std::string words;
    LayoutRect band;
};

// The rows the table shows, newest first, each with its band on the screen: the rows the debug log added,
// the last added on top (a rebuild adds every row again, oldest first), as many as fit below each other.
std::vector<EventRoadRow> eventRoadShownRows(const std::vector<OperatorEventRow>& added, const LayoutRect& rows)
{
    std::vector<EventRoadRow> shown;
    for (size_t j = 0; j < added.size(); ++j) {
        const OperatorEventRow& row = added[added.size() - 1 - j];
        const int top = rows.top + static_cast<int>(j) * row.height;
        if (row.height <= 0 || top + row.height > rows.bottom) {
            break;
        }
        shown.push_back({row.words, {rows.left, top, rows.right, top + row.height}});
    }
    return shown;
}

// The newest shown row whose words hold the text; null when none does.
const EventRoadRow* eventRoadNewest(const std::vector<EventRoadRow>& rows, const std::string& text)
{
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const EventRoadRow& row) { return row.words.find(text) != std::string::npos; });
    return found == rows.end() ? nullptr : &*found;
}

class AppRoadEventList_peer_netns_slow : public RoadTest<> {};

// The door alarm's row is red and camera 1's motion row blue, as the operators' scheme "Day" gives them,
// and both name the site's recording server and their camera.
TEST_F(AppRoadEventList_peer_netns_slow, RowsNameTheirServerAndDeviceInTheColoursOfTheRolesScheme)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad("event_list_scheme", screen, [&](Road& road, OperatorReport& out) {
            if (!operatorShowTimeline(road, out)) {
                return false;
            }
            const std::optional<LayoutRect> rows = operatorEventRowsPlace(road);
            if (!rows) {
                return out.stop("event list", "the event list's rows were not placed within 60 s");
            }
            EventRoadRow motion;
            EventRoadRow alarm;
            const QImage shown = road.waitForScreen(
                "coloured_rows",
                [&](const QImage& grab) {
                    const std::vector<EventRoadRow> visible =
                        eventRoadShownRows(operatorEventRows(operatorDebugLog(road)), *rows);
                    const EventRoadRow* m = eventRoadNewest(visible, "| Motion |");
                    const EventRoadRow* a = eventRoadNewest(visible, "| CamAlarmInput");
                    if (m == nullptr || a == nullptr) {
                        return false;
                    }
                    motion = *m;
                    alarm = *a;
                    return operatorPixelsNear(grab, m->band, kEventRoadMotion, kEventRoadColourWithin) >
                               kEventRoadColouredPixels &&
                           operatorPixelsNear(grab, a->band, kEventRoadAlarm, kEventRoadColourWithin) >
                               kEventRoadColouredPixels;
                },
                90s);
            out.json["motionWords"] = motion.words;
            out.json["alarmWords"] = alarm.words;
            if (shown.isNull()) {
                return out.stop("colours", "no blue motion row and red alarm row within 90 s");
            }
            // Each row in its own colour only.
            out.json["motionRedPixels"] =
                operatorPixelsNear(shown, motion.band, kEventRoadAlarm, kEventRoadColourWithin);
            out.json["alarmBluePixels"] =
                operatorPixelsNear(shown, alarm.band, kEventRoadMotion, kEventRoadColourWithin);
            return true;
        });
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "event_list_scheme: " << report["motionWords"] << " / " << report["alarmWords"] << "\n";
    EXPECT_NE(report["motionWords"].get<std::string>().find("| Demonstration site | Demo camera 1 | Motion |"),
              std::string::npos);
    EXPECT_NE(report["alarmWords"].get<std::string>().find("| Demonstration site | Demo camera 2 | CamAlarmInput"),
              std::string::npos);
    EXPECT_LT(report["motionRedPixels"].get<int>(), 5);
    EXPECT_LT(report["alarmBluePixels"].get<int>(), 5);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// The site's recording server drops its connections: the event list says "Server connection lost" of the
// site's server within the time the connection takes to notice; the live panels of "Demo 2x2" say it too,
// with the address of the recording server's cameras (127.0.0.2, not the user server's 127.0.0.1); when the
// server is back the panels are live again.
TEST_F(AppRoadEventList_peer_netns_slow, ALostRecordingServerIsSaidInTheListAndOnThePanelsWithItsAddress)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad(
            "event_list_lost_server", screen,
            [&](Road& road, OperatorReport& out) {
                if (!operatorShowTimeline(road, out)) {
                    return false;
                }
                const std::optional<LayoutRect> rows = operatorEventRowsPlace(road);
                if (!rows) {
                    return out.stop("event list", "the event list's rows were not placed within 60 s");
                }
                const size_t before = operatorEventRows(operatorDebugLog(road)).size();
                const auto dropped = OperatorClock::now();
                const std::string reply = road.site().control("pause drop");
                if (reply.rfind("OK", 0) != 0) {
                    return out.stop("drop", "the site's control channel said \"" + reply + "\"");
                }
                EventRoadRow lost;
                if (road.waitForScreen(
                            "lost_row",
                            [&](const QImage& grab) {
                                const std::vector<OperatorEventRow> added = operatorEventRows(operatorDebugLog(road));
                                if (added.size() <= before) {
                                    return false;
                                }
                                const std::vector<EventRoadRow> shown = eventRoadShownRows(added, *rows);
                                const EventRoadRow* row = eventRoadNewest(shown, "| ServerConnectionLost |");
                                if (row == nullptr) {
                                    return false;
                                }
                                lost = *row;
                                return operatorLightPixels(grab, row->band) > 20;
                            },
                            60s)
                        .isNull()) {
                    return out.stop("lost row", "no \"Server connection lost\" row within 60 s of the drop");
                }
                out.json["lostSeconds"] = operatorSeconds(dropped);
                out.json["lostWords"] = lost.words;
                // "Demo 2x2": the live panels say it, naming where their cameras are.
                if (!road.click(kRoadMenuButtonX, kRoadLayoutsButtonY) ||
                    road.waitForScreen(
                            "list", [&](const QImage& grab) { return operatorLayoutsListOpen(grab); }, 30s)
                        .isNull() ||
                    !road.click(kRoadListRowX, roadLayoutRowY(1))) {
                    return out.stop("four", "the layouts list did not open within 30 s");
                }
                const std::optional<RoadNode> told = roadWaitForNode(road, roadShowingText("Address: 127.0.0.2"), 60s);
                if (!told) {
                    const std::optional<RoadNode> tree = roadAccessibleTree(road);
                    return out.stop("address", "no panel named the address 127.0.0.2 within 60 s: " +
                                                   (tree ? tree->outline() : std::string("no tree")));
                }
                const std::optional<RoadNode> tree = roadAccessibleTree(road);
                out.json["statusText"] = told->name + told->text;
                out.json["userServerAddressShown"] =
                    tree && tree->find(roadShowingText("Address: 127.0.0.1")) != nullptr;
                const std::string goReply = road.site().control("resume");
                if (goReply.rfind("OK", 0) != 0) {
                    return out.stop("resume", "the site's control channel said \"" + goReply + "\"");
                }
                const std::vector<RoadPanel> four = roadPanels(screen);
                if (road.waitForScreen(
                            "live_again", [&](const QImage& grab) { return operatorAllLive(grab, four); }, 120s)
                        .isNull()) {
                    return out.stop("live again", "the panels were not live within 120 s of the server's return");
                }
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "event_list_lost_server: said " << report["lostSeconds"]
              << " s after the drop: " << report["lostWords"] << "; the panel: " << report["statusText"] << "\n";
    EXPECT_LE(report["lostSeconds"].get<double>(), kEventRoadLossSeconds) << "measured to the grab that showed it";
    EXPECT_NE(report["lostWords"].get<std::string>().find("| Demonstration site |"), std::string::npos);
    EXPECT_NE(report["statusText"].get<std::string>().find("Server connection lost"), std::string::npos);
    EXPECT_FALSE(report["userServerAddressShown"].get<bool>());
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

// "Demo timeline" stays open half a minute; "Step to latest recording" then shows the recording of the last
// seconds (the recording server tells of its growing recordings), not the moment the layout was opened.
TEST_F(AppRoadEventList_peer_netns_slow, StepToLatestRecordingReachesThePresentWhileTheLayoutStaysOpen)
{
    const vexor::test::NamespaceRun run = operatorRun(1.0, [](const RoadScreen& screen) {
        return operatorRoad(
            "event_list_latest", screen,
            [&](Road& road, OperatorReport& out) {
                if (!operatorShowTimeline(road, out)) {
                    return false;
                }
                const RoadPanel video = operatorTimelinePanels(screen)[0];
                const int64_t opened = vexor::demo::demoFrameNow();
                // The layout's first pictures: the recording of the moment it was opened, without a click.
                std::optional<int64_t> clock;
                if (road.waitForScreen(
                            "first_pictures",
                            [&](const QImage& grab) { return (clock = operatorClock(grab, video)).has_value(); }, 60s)
                        .isNull()) {
                    return out.stop("first pictures", "the video panel showed no recording within 60 s");
                }
                out.json["firstFromOpened"] = static_cast<double>(*clock - opened) / 25.0;
                const std::optional<RoadNode> latest = roadWaitForNode(
                    road,
                    [](const RoadNode& node) {
                        return node.description == "Step to latest recording" && node.has("showing");
                    },
                    60s);
                if (!latest) {
                    return out.stop("button", "no \"Step to latest recording\" button within 60 s");
                }
                // Half a minute of the site's clock with the layout open.
                if (road.waitForScreen(
                            "half_a_minute",
                            [&](const QImage&) { return vexor::demo::demoFrameNow() - opened >= 30 * 25; }, 60s)
                        .isNull()) {
                    return out.stop("wait", "the site's clock did not reach half a minute");
                }
                const std::optional<int64_t> before = operatorPlaybackMoment(road);
                const int64_t clicked = vexor::demo::demoFrameNow();
                if (!roadClickNode(road, *latest)) {
                    return out.stop("click", "xdotool failed");
                }
                std::optional<int64_t> moment;
                if (road.waitForScreen(
                            "latest",
                            [&](const QImage& grab) {
                                moment = operatorPlaybackMoment(road);
                                clock = operatorClock(grab, video);
                                return moment && moment != before && clock && std::llabs(*clock - *moment) <= 3 * 25;
                            },
                            60s)
                        .isNull()) {
                    return out.stop("latest", "the video panel did not show the latest recording within 60 s");
                }
                out.json["latestBeforeClickSeconds"] = static_cast<double>(clicked - *moment) / 25.0;
                out.json["openedBeforeClickSeconds"] = static_cast<double>(clicked - opened) / 25.0;
                return true;
            },
            true);
    });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = operatorReportOf(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    std::cout << "event_list_latest: the first pictures " << report["firstFromOpened"]
              << " s from the opening; the latest recording " << report["latestBeforeClickSeconds"]
              << " s before the click, the layout opened " << report["openedBeforeClickSeconds"] << " s before it\n";
    // The site tells of its recordings every 10 s; the audit line holds whole seconds.
    EXPECT_LE(report["latestBeforeClickSeconds"].get<double>(), 12.0);
    EXPECT_GE(report["latestBeforeClickSeconds"].get<double>(), -2.0);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

}  // namespace
