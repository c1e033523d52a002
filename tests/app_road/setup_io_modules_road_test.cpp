// An I/O module added on the devices page walked through the built client against the demonstration site as
// its administrator: the site's recording server keeps it and lists it back, so the page counts it and its
// row shows its name and address at once, after the tab is left and after a new login. The client is read as
// a screen reader reads it (app_road_accessible.h).
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kModulesRoadName[] = "Yard relays";
constexpr char kModulesRoadAddress[] = "10.0.0.9";
// The module's row: its address and type under its name.
constexpr char kModulesRoadRow[] = "10.0.0.9 - 6050";
constexpr char kModulesRoadCounted[] = "Cameras: 4 - Intercoms: 0 - IODevices: 1";

std::function<bool(const RoadNode&)> modulesRoadNode(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name && node.has("showing"); };
}

bool modulesRoadClick(Road& road, const std::function<bool(const RoadNode&)>& test)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, test, 60s);
    return node && roadClickNode(road, *node);
}

// The devices page's I/O tab, opened from the setup mode's tab bar; its button shows only an icon and says
// what it opens in its tool tip (a checkable button, which a reader calls a check box).
bool modulesRoadOpenTab(Road& road)
{
    return modulesRoadClick(road, modulesRoadNode("page tab", "Devices")) &&
           modulesRoadClick(road, [](const RoadNode& node) {
               return (node.role == "check box" || node.role == "push button") && node.has("showing") &&
                      (node.name == "I/O devices" || node.description == "I/O devices");
           });
}

// What the tab shows of the module: the page's count, and in the list left of the form the module's row,
// named after the module and described by its address and type.
void modulesRoadShown(Road& road, nlohmann::json& report, const std::string& step)
{
    const auto counted = [](const RoadNode& node) { return node.has("showing") && node.name == kModulesRoadCounted; };
    const int listRight = static_cast<int>(350 * road.screen().scale);
    const auto inList = [listRight](const std::string& text) {
        return [listRight, text](const RoadNode& node) {
            return node.has("showing") && node.role == "list item" && node.rect.right <= listRight &&
                   (node.name == text || node.description == text);
        };
    };
    report[step]["counted"] = roadWaitForNode(road, counted, 60s).has_value();
    report[step]["row"] = roadWaitForNode(road, inList(kModulesRoadRow), 30s).has_value();
    report[step]["named"] = roadWaitForNode(road, inList(kModulesRoadName), 10s).has_value();
    if (!report[step]["row"].get<bool>() || !report[step]["named"].get<bool>()) {
        report[step]["seen"] = roadAccessibleTree(road).value_or(RoadNode{}).outline().substr(0, 6000);
    }
    road.grab(step);
}

bool modulesRoadTypeInto(Road& road, const std::string& field, const std::string& text)
{
    const std::optional<RoadNode> input = roadWaitForNode(road, modulesRoadNode("text", field), 30s);
    return input && roadClickNode(road, *input) && road.key("ctrl+a") && road.type(text);
}

nlohmann::json modulesRoadBody()
{
    nlohmann::json report;
    Road road({"setup_io_modules", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    if (!modulesRoadOpenTab(road)) {
        return road.failure("devices", "no I/O devices tab on the Devices page: " +
                                           roadAccessibleTree(road).value_or(RoadNode{}).outline());
    }
    report["countedBefore"] =
        roadWaitForNode(
            road, [](const RoadNode& node) { return node.has("showing") && node.name.rfind("Cameras: 4 ", 0) == 0; },
            60s)
            .value_or(RoadNode{})
            .name;
    if (!modulesRoadClick(road, adminRoadButtonSaying("Add new IODevice")) ||
        !modulesRoadTypeInto(road, "Name", kModulesRoadName) ||
        !modulesRoadTypeInto(road, "Address", kModulesRoadAddress)) {
        return road.failure("add", "no new module's form");
    }
    if (!modulesRoadClick(road, adminRoadEnabledButton("Apply"))) {
        return road.failure("apply", "Apply is not enabled for the new module");
    }
    report["addedAtSite"] = road.site().waitForReceived("device added", 1, 60s);
    for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
        if (write.kind == "device added") {
            report["addedTexts"].push_back(write.text.substr(0, 2000));
        }
    }
    modulesRoadShown(road, report, "atOnce");

    // Another page and back.
    if (!modulesRoadClick(road, modulesRoadNode("page tab", "Servers")) ||
        !roadWaitForNode(road, modulesRoadNode("page tab", "General"), 60s) || !modulesRoadOpenTab(road)) {
        return road.failure("left", "the I/O devices tab could not be opened again");
    }
    modulesRoadShown(road, report, "afterLeaving");

    // A new login.
    if (const std::string missing = adminRoadLogOut(road); !missing.empty()) {
        return road.failure("logout", missing);
    }
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report) || !modulesRoadOpenTab(road)) {
        return road.failure("second login", "no I/O devices tab after a new login: " + road.why());
    }
    modulesRoadShown(road, report, "afterLogin");
    report["clientEnded"] = road.stopClient();
    return report;
}

class SetupIoModulesRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(SetupIoModulesRoad_peer_netns_slow, AnAddedModuleIsCountedAndListedAtOnceAfterLeavingAndAfterANewLogin)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(modulesRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    EXPECT_EQ(report.value("countedBefore", std::string()), "Cameras: 4 - Intercoms: 0 - IODevices: 0");
    ASSERT_TRUE(report.value("addedAtSite", false)) << report.dump(1);
    ASSERT_EQ(report["addedTexts"].size(), 1U) << report.dump(1);
    const std::string added = report["addedTexts"][0].get<std::string>();
    EXPECT_NE(added.find(std::string("DeviceName=") + kModulesRoadName), std::string::npos) << added;
    EXPECT_NE(added.find(std::string("IpAddress=") + kModulesRoadAddress), std::string::npos) << added;
    for (const char* step : {"atOnce", "afterLeaving", "afterLogin"}) {
        EXPECT_TRUE(report[step].value("counted", false)) << step << ": " << report.dump(1);
        EXPECT_TRUE(report[step].value("row", false)) << step << ": " << report.dump(1);
        EXPECT_TRUE(report[step].value("named", false)) << step << ": " << report.dump(1);
    }
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
