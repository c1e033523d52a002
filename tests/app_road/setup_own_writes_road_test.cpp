// A page writes only what its user changed on it, walked through the built client against the demonstration
// site: a Save of the servers page's Advanced tab sends that server's settings and nothing of another page
// (no layouts, no multi-layouts), and no profile is activated on a walk that never chose one. The client is
// read as a screen reader reads it (app_road_accessible.h).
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

// The text input right of the label, in the label's row.
std::function<bool(const RoadNode&)> ownWritesFieldBeside(Road& road, const std::string& label)
{
    std::optional<RoadNode> tree = roadAccessibleTree(road);
    const RoadNode* title =
        tree ? tree->find([&](const RoadNode& node) { return node.role == "label" && node.name == label; }) : nullptr;
    if (title == nullptr) {
        return [](const RoadNode&) { return false; };
    }
    const LayoutRect row = title->rect;
    return [row](const RoadNode& node) {
        const int middle = (node.rect.top + node.rect.bottom) / 2;
        return node.role == "text" && node.rect.left > row.right && middle >= row.top && middle <= row.bottom;
    };
}

bool ownWritesOpenTab(Road& road, const std::string& name)
{
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", name), 30s);
    return tab && roadClickNode(road, *tab);
}

size_t ownWritesCount(Road& road, const std::string& kind)
{
    return adminRoadWrites(road, kind).size();
}

nlohmann::json ownWritesBody()
{
    nlohmann::json report;
    Road road({"setup_own_writes", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || road.startClient().empty()) {
        return road.failure(road.stoppedAt().empty() ? "start" : road.stoppedAt(), road.why());
    }
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report;
    }
    if (!ownWritesOpenTab(road, "Servers") || !ownWritesOpenTab(road, "Advanced")) {
        return road.failure("advanced", "no Advanced tab of the servers page");
    }
    roadWaitForNode(road, roadByRoleAndName("label", "Transcoding quality"), 30s);
    const std::optional<RoadNode> field = roadWaitForNode(road, ownWritesFieldBeside(road, "Transcoding quality"), 30s);
    if (!field) {
        return road.failure("advanced", "no Transcoding quality field");
    }
    roadClickNode(road, *field);
    road.key("ctrl+a");
    road.type("61");
    const std::optional<RoadNode> save = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "push button" && node.name == "Save"; }, 30s);
    if (!save || !roadClickNode(road, *save)) {
        return road.failure("save", "no Save button");
    }
    report["serverSettingsSaved"] = road.site().waitForReceived("server settings", 1, 60s);
    // The writes that would have come with that Save have had their time to arrive.
    report["layoutsWritten"] = road.site().waitForReceived("layouts", 1, 10s);
    report["layoutWrites"] = ownWritesCount(road, "layouts");
    report["multiLayoutWrites"] = ownWritesCount(road, "multi-layouts");
    report["profileActivations"] = ownWritesCount(road, "profile activated");
    road.grab("advanced-saved");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupOwnWritesRoad_peer_netns_slow : public AccessibleRoadTest<> {};

}  // namespace

// A Save of one tab writes that tab's records alone; showing and leaving pages activates no profile.
TEST_F(SetupOwnWritesRoad_peer_netns_slow, ASaveOfTheAdvancedTabWritesNoOtherPagesRecords)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(ownWritesBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", "?"), "") << report.dump(2);
    EXPECT_TRUE(report.value("serverSettingsSaved", false)) << report.dump(2);
    EXPECT_FALSE(report.value("layoutsWritten", true)) << report.dump(2);
    EXPECT_EQ(report.value("layoutWrites", -1), 0);
    EXPECT_EQ(report.value("multiLayoutWrites", -1), 0);
    EXPECT_EQ(report.value("profileActivations", -1), 0);
    EXPECT_TRUE(report.value("clientEnded", false));
}
