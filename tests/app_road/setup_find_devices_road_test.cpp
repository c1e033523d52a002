// Find Devices on the devices page walked through the built client against the demonstration site as its
// administrator: the dialog lists the two cameras the site's recording server finds on the network, one of
// them ticked and added, and the site stores it and lists it back to the page. The client is read as a screen
// reader reads it (app_road_accessible.h).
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
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kFindDevicesAdded[] = "127.0.0.5";
constexpr char kFindDevicesOther[] = "127.0.0.6";

std::function<bool(const RoadNode&)> findDevicesNode(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name && node.has("showing"); };
}

bool findDevicesClick(Road& road, const std::string& role, const std::string& name)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, findDevicesNode(role, name), 60s);
    return node && roadClickNode(road, *node);
}

nlohmann::json findDevicesRoadBody()
{
    nlohmann::json report;
    Road road({"setup_find_devices", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    if (!findDevicesClick(road, "page tab", "Devices") || !findDevicesClick(road, "push button", "Find Devices")) {
        return road.failure("devices", "no Find Devices button on the Devices page");
    }
    // The search's rows, by their address cells.
    for (const char* address : {kFindDevicesAdded, kFindDevicesOther}) {
        report["listed"][address] = roadWaitForNode(road, findDevicesNode("table cell", address), 60s).has_value();
    }
    report["results"] = roadWaitForNode(road, findDevicesNode("label", "2 Results"), 10s).has_value();
    road.grab("found");
    const size_t mark = road.site().received().size();
    // Ticked by its check box at the left of the address cell, as a person ticks it.
    const std::optional<RoadNode> cell = roadWaitForNode(road, findDevicesNode("table cell", kFindDevicesAdded), 10s);
    const int boxX = cell ? cell->rect.left + static_cast<int>(10 * road.screen().scale) : 0;
    if (!cell || !road.click(boxX, (cell->rect.top + cell->rect.bottom) / 2) ||
        !findDevicesClick(road, "push button", "Add")) {
        return road.failure("add", "the found camera could not be ticked and added");
    }
    report["addedAtSite"] = road.site().waitForReceived("device added", 1, 60s);
    for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
        if (write.kind == "device added") {
            report["addedTexts"].push_back(write.text.substr(0, 2000));
        }
    }
    report["writesSinceSearch"] = road.site().received().size() - mark;
    // The page counts the new camera once the site pushed its device list again.
    report["listedOnPage"] =
        roadWaitForNode(
            road, [](const RoadNode& node) { return node.has("showing") && node.name.rfind("Cameras: 5 ", 0) == 0; },
            60s)
            .has_value();
    road.grab("added");
    report["clientEnded"] = road.stopClient();
    return report;
}

class SetupFindDevicesRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(SetupFindDevicesRoad_peer_netns_slow, TheSitesFoundCamerasAreListedAndOneIsAdded)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(findDevicesRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    EXPECT_TRUE(report["listed"].value(kFindDevicesAdded, false)) << report.dump(1);
    EXPECT_TRUE(report["listed"].value(kFindDevicesOther, false)) << report.dump(1);
    EXPECT_TRUE(report.value("results", false)) << "the dialog counts the two cameras: " << report.dump(1);
    ASSERT_TRUE(report.value("addedAtSite", false)) << report.dump(1);
    ASSERT_EQ(report["addedTexts"].size(), 1U) << "one camera ticked, one added: " << report.dump(1);
    const std::string added = report["addedTexts"][0].get<std::string>();
    EXPECT_NE(added.find(kFindDevicesAdded), std::string::npos) << added;
    EXPECT_EQ(added.find(kFindDevicesOther), std::string::npos) << added;
    EXPECT_NE(added.find("name=CameraType;value=Axis\n"), std::string::npos)
        << "of a type the catalogue knows: " << added;
    EXPECT_TRUE(report.value("listedOnPage", false)) << report.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
