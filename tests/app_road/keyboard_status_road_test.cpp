// The serial CCTV keyboard on the System page's Client Settings, through the built client against the
// demonstration site as its administrator: with the site's own keyboard on COM1 (a Ryx keyboard on a
// pseudo-terminal, sending its heartbeat) the page says "Connected"; with a bare line on COM1 that opens but
// on which nothing speaks, it says that no keyboard answers there, until something comes on the line. The
// client is read as a screen reader reads it (app_road_accessible.h). Screens:
// <build>/screenshots/app/keyboard_status_<line>-<step>.png.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/devices/pty_pair.h"
#include "tests/devices/ryx_frame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kConnected[] = "Connected";
constexpr char kNoKeyboard[] = "No keyboard answers on COM1";

// The keyboard's status label as it shows now: the label right of "Keyboard status" on its row.
std::optional<RoadNode> keyboardStatusLabel(Road& road, const std::function<bool(const std::string&)>& wanted,
                                            std::chrono::seconds timeout)
{
    const std::optional<RoadNode> title = roadWaitForNode(
        road, [](const RoadNode& node) { return node.name == "Keyboard status" && node.has("showing"); }, 30s);
    if (!title) {
        return std::nullopt;
    }
    const LayoutRect row = title->rect;
    const auto onRow = [row](const RoadNode& node) {
        return node.role == "label" && node.has("showing") && node.rect.left >= row.right - 2 &&
               node.rect.top < row.bottom && node.rect.bottom > row.top;
    };
    std::optional<RoadNode> label = roadWaitForNode(
        road, [&](const RoadNode& node) { return onRow(node) && wanted(node.name); }, timeout);
    if (!label) {
        label = roadWaitForNode(road, onRow, 5s);
    }
    return label;
}

// Logs in as the administrator and opens System > Client Settings; "" when there, else the step that failed.
std::string keyboardStatusOpenPage(Road& road, nlohmann::json& report)
{
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return "login";
    }
    for (const char* tab : {"System", "Client Settings"}) {
        const std::optional<RoadNode> node = roadWaitForNode(road, roadByRoleAndName("page tab", tab), 30s);
        if (!node || !roadClickNode(road, *node)) {
            return std::string("tab ") + tab;
        }
    }
    return std::string();
}

// The site's keyboard: the page says it is connected.
nlohmann::json siteKeyboardBody()
{
    nlohmann::json report;
    Road::Options options{
        "keyboard_status_site", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true};
    options.siteKeyboard = true;
    Road road(options);
    if (!road.ok()) {
        return road.failure("road", road.why());
    }
    if (const std::string step = keyboardStatusOpenPage(road, report); !step.empty()) {
        return report.empty() ? road.failure(step, road.why()) : report;
    }
    const std::optional<RoadNode> status = keyboardStatusLabel(
        road, [](const std::string& name) { return name == kConnected; }, 60s);
    report["status"] = status ? status->name : std::string("(no label)");
    road.grab("connected");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// A bare line: the port opens, nothing answers; then a heartbeat comes on it.
nlohmann::json silentLineBody()
{
    nlohmann::json report;
    vexor::test::PtyPair line;
    if (!line.start()) {
        return nlohmann::json{{"stoppedAt", "line"}, {"why", line.error()}};
    }
    Road::Options options{"keyboard_status_silent",
                          {kRoadWideWidth, kRoadWideHeight, 1.0},
                          {"--default-ports"},
                          {},
                          {"VEXOR_COM1=" + line.comPath()},
                          true};
    Road road(options);
    if (!road.ok()) {
        return road.failure("road", road.why());
    }
    if (const std::string step = keyboardStatusOpenPage(road, report); !step.empty()) {
        return report.empty() ? road.failure(step, road.why()) : report;
    }
    // The keyboard thread opened the line at the login, long before the page is open.
    const std::optional<RoadNode> silent = keyboardStatusLabel(
        road, [](const std::string& name) { return name == kNoKeyboard; }, 30s);
    report["silent"] = silent ? silent->name : std::string("(no label)");
    road.grab("silent");
    // The keyboard speaks: its heartbeat, as a Ryx keyboard sends it.
    report["written"] = line.peerWrite(vexor::test::ryxFrame(0x4001, {}));
    const std::optional<RoadNode> answered = keyboardStatusLabel(
        road, [](const std::string& name) { return name == kConnected; }, 60s);
    report["answered"] = answered ? answered->name : std::string("(no label)");
    road.grab("answered");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class KeyboardStatusRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(KeyboardStatusRoad_peer_netns_slow, TheSitesKeyboardOnCom1IsConnected)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(siteKeyboardBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_EQ(report.value("status", std::string()), kConnected) << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

TEST_F(KeyboardStatusRoad_peer_netns_slow, ABareLineSaysNoKeyboardAnswersUntilItSpeaks)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(silentLineBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_EQ(report.value("silent", std::string()), kNoKeyboard) << report.dump(1);
    EXPECT_TRUE(report.value("written", false));
    EXPECT_EQ(report.value("answered", std::string()), kConnected) << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
