// The client's command API in the demonstration, steered as a program of the site's own steers it: the built
// client against the demonstration site, logged in as "demo"; scripts/command-api-client.py connects to the
// API over TLS (the site's certificate, which the demonstration puts in the client's data folder), is greeted,
// authenticates as "demo" and sends the macro action "switchlayout" with "Demo 16": the client shows that
// layout (its audit line and its sixteen panels on the screen). The same script with a wrong password is
// refused and changes nothing. Screens: <build>/screenshots/app/command_api-<step>.png.
#include "tests/app_road/app_road.h"
#include "tests/app_road/road_test.h"
#include "tests/common/test_support.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kSixteenLine[] = "demo;ShowLayout;Operator;Live;name=Demo 16";

RoadRun commandApiScript(Road& road, const std::string& password)
{
    return roadRun({"/usr/bin/python3", vexor::test::dataDir() + "/../../scripts/command-api-client.py", "--authority",
                    road.site().authorityFile(), "--user", "demo", "--password", password, "switchlayout", "Demo 16"},
                   road.tools(), 90s);
}

nlohmann::json commandApiBody()
{
    nlohmann::json report;
    Road::Options options{"command_api", {kRoadWideWidth, kRoadWideHeight, 1.0}};
    options.commandApi = true;
    Road road(options);
    if (!road.ok() || road.startClient().empty() || !road.logIn("demo", "demo")) {
        return road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
    }
    // The start layout first: the action's layout is a change the script made.
    const QImage start = road.waitForScreen(
        "start", [&](const QImage& shown) { return roadPanelsShowPictures(shown, roadPanels(road.screen())); }, 60s);
    report["startShown"] = !start.isNull();
    report["sixteenBefore"] = road.countInLog("-USER", kSixteenLine);

    // A wrong password: refused, nothing shown.
    const RoadRun refused = commandApiScript(road, "not-the-password");
    report["refused"] = {{"ok", refused.ok}, {"output", refused.output}};

    const RoadRun taken = commandApiScript(road, "demo");
    report["taken"] = {{"ok", taken.ok}, {"output", taken.output}};
    const QImage sixteen = road.waitForScreen(
        "sixteen", [&](const QImage&) { return road.countInLog("-USER", kSixteenLine) >= 1; }, 60s);
    report["sixteenShown"] = !sixteen.isNull();
    report["sixteenAfter"] = road.countInLog("-USER", kSixteenLine);
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class CommandApiRoad_peer_netns_slow : public RoadTest<> {};

TEST_F(CommandApiRoad_peer_netns_slow, AScriptAuthenticatesAndItsActionShowsALayout)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(commandApiBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report.value("startShown", false));
    EXPECT_EQ(report.value("sixteenBefore", -1), 0);
    const nlohmann::json& refused = report["refused"];
    EXPECT_FALSE(refused.value("ok", true)) << refused.dump(1);
    EXPECT_NE(refused.value("output", std::string()).find("authentication refused"), std::string::npos)
        << refused.dump(1);
    const nlohmann::json& taken = report["taken"];
    EXPECT_TRUE(taken.value("ok", false)) << taken.dump(1);
    const std::string output = taken.value("output", std::string());
    EXPECT_NE(output.find("greeting: "), std::string::npos) << output;
    EXPECT_NE(output.find("authenticated as demo"), std::string::npos) << output;
    EXPECT_NE(output.find("sent switchlayout Demo 16"), std::string::npos) << output;
    EXPECT_TRUE(report.value("sixteenShown", false)) << report.dump(1);
    EXPECT_EQ(report.value("sixteenAfter", 0), 1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
