// The saves of the monitors, device groups, user schemes, Citilog and system pages walked through the built
// client against the demonstration site as its administrator: one value changed and saved, what the site
// received (only that value), the value read back after a new login; one bad value typed into a field,
// refused under it with a reason before anything is sent. The client is read as a screen reader reads it
// (app_road_accessible.h).
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// A showing node of that role and name.
std::function<bool(const RoadNode&)> moreSavesNode(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name && node.has("showing"); };
}

bool moreSavesClick(Road& road, const std::string& role, const std::string& name)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, moreSavesNode(role, name), 30s);
    return node && roadClickNode(road, *node);
}

bool moreSavesOpenTab(Road& road, const std::string& tab)
{
    return moreSavesClick(road, "page tab", tab);
}

// The field's text once it shows the value (awaited: a page fills its fields once its data arrived), else
// what it shows after the wait.
std::string moreSavesShown(Road& road, const std::string& role, const std::string& name, const std::string& value)
{
    const auto field = moreSavesNode(role, name);
    std::optional<RoadNode> found = roadWaitForNode(
        road, [&](const RoadNode& node) { return field(node) && node.text == value; }, 30s);
    if (!found) {
        found = roadWaitForNode(road, field, 5s);
    }
    return found ? found->text : std::string("(no field)");
}

// Types the text over what the field holds and leaves it with Tab, as a person does.
bool moreSavesType(Road& road, const std::string& role, const std::string& name, const std::string& text)
{
    const std::optional<RoadNode> field = roadWaitForNode(road, moreSavesNode(role, name), 30s);
    return field && roadClickNode(road, *field) && road.key("ctrl+a") &&
           (text.empty() ? road.key("BackSpace") : road.type(text)) && road.key("Tab");
}

// The reason said under the field: a label with a text, beneath the field's width, just below it.
std::string moreSavesReasonUnder(Road& road, const std::string& role, const std::string& name)
{
    const std::optional<RoadNode> field = roadWaitForNode(road, moreSavesNode(role, name), 10s);
    if (!field) {
        return std::string();
    }
    const LayoutRect under = field->rect;
    const std::optional<RoadNode> reason = roadWaitForNode(
        road,
        [under](const RoadNode& node) {
            return node.role == "label" && !node.name.empty() && node.has("showing") && node.rect.left < under.right &&
                   node.rect.right > under.left && node.rect.top >= under.bottom - 2 &&
                   node.rect.top <= under.bottom + 40;
        },
        20s);
    return reason ? reason->name : std::string();
}

// The site's writes after the first `from`, as "kind text" lines.
std::vector<std::string> moreSavesWritesSince(Road& road, size_t from)
{
    std::vector<std::string> lines;
    const std::vector<vexor::test::DemoSiteWrite> writes = road.site().received();
    for (size_t i = from; i < writes.size(); ++i) {
        lines.push_back(writes[i].kind + " " + writes[i].text.substr(0, 300));
    }
    return lines;
}

// What the site got after `from`, once its first write came or the wait ended (none expected); a second
// write, where none is expected, has had its time to come.
std::vector<std::string> moreSavesAwaitWrites(Road& road, size_t from, std::chrono::seconds wait)
{
    if (road.site().waitForReceived("", from + 1, wait)) {
        road.site().waitForReceived("", from + 2, 5s);
    }
    return moreSavesWritesSince(road, from);
}

// The monitor's name as its edit dialog shows it (the row of the list paints its name but gives none to a
// reader); the dialog closed again unless keepOpen.
std::string moreSavesMonitorName(Road& road, bool keepOpen = false)
{
    const std::optional<RoadNode> row = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "list item" && node.rect.left < 760; }, 30s);
    if (!row || !roadClickNode(road, *row) || !moreSavesClick(road, "push button", "Edit selected monitorName")) {
        return "(no monitor row)";
    }
    const std::optional<RoadNode> name = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "text" && node.name == "Name" && node.has("showing"); },
        30s);
    if (!keepOpen) {
        road.key("Escape");
    }
    return name ? name->text : std::string("(no dialog)");
}

// The text field emptied: its reason under it and the writes it caused (none expected) into the page's
// report, the screen kept as <page>-refused.
void moreSavesRefuseEmpty(Road& road, nlohmann::json& page, const std::string& step, const std::string& field)
{
    const size_t mark = road.site().received().size();
    moreSavesType(road, "text", field, "");
    page["reason"] = moreSavesReasonUnder(road, "text", field);
    road.grab(step + "-refused");
    page["refusedWrites"] = moreSavesAwaitWrites(road, mark, 5s);
}

nlohmann::json moreSavesRoadBody()
{
    nlohmann::json report;
    Road road({"setup_more_saves", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    const auto save = [&road] { return moreSavesClick(road, "push button", "Save"); };

    // ---- Monitors: the local screen's name edited in its dialog, saved with the page's Save.
    if (!moreSavesOpenTab(road, "Monitors") || moreSavesMonitorName(road, true) != "Monitor 1") {
        return road.failure("monitors", "no Monitor 1 in the edit dialog");
    }
    size_t mark = road.site().received().size();
    moreSavesType(road, "text", "Name", "");
    report["monitors"]["reason"] = moreSavesReasonUnder(road, "text", "Name");
    road.grab("monitors-refused");
    const std::optional<RoadNode> ok = roadWaitForNode(road, moreSavesNode("push button", "OK"), 10s);
    report["monitors"]["okEnabled"] = ok && ok->has("enabled");
    moreSavesType(road, "text", "Name", "Hall monitor");
    moreSavesClick(road, "push button", "OK");
    save();
    report["monitors"]["writes"] = moreSavesAwaitWrites(road, mark, 10s);

    // ---- Device Groups: the sequence interval, taken as it is left.
    if (!moreSavesOpenTab(road, "Device Groups") || !moreSavesClick(road, "table cell", "Entrance") ||
        moreSavesShown(road, "text", "Name", "Entrance") != "Entrance") {
        return road.failure("device groups", "no Entrance group");
    }
    moreSavesRefuseEmpty(road, report["groups"], "groups", "Name");
    moreSavesType(road, "text", "Name", "Entrance");
    mark = road.site().received().size();
    moreSavesType(road, "spin button", "Sequence Interval", "12");
    save();
    report["groups"]["writes"] = moreSavesAwaitWrites(road, mark, 60s);
    road.grab("groups-saved");

    // ---- User Schemes: the scheme's name.
    if (!moreSavesOpenTab(road, "User Schemes") || !moreSavesClick(road, "list item", "Day") ||
        !moreSavesClick(road, "page tab", "Details") || moreSavesShown(road, "text", "Name", "Day") != "Day") {
        return road.failure("user schemes", "no Day scheme");
    }
    moreSavesRefuseEmpty(road, report["schemes"], "schemes", "Name");
    mark = road.site().received().size();
    moreSavesType(road, "text", "Name", "Daytime");
    save();
    report["schemes"]["writes"] = moreSavesAwaitWrites(road, mark, 60s);
    road.grab("schemes-saved");

    // ---- Citilog: its port, taken as it is left.
    if (!moreSavesOpenTab(road, "Citilog") ||
        moreSavesShown(road, "text", "Citilog Host", "127.0.0.1") != "127.0.0.1") {
        return road.failure("citilog", "no Citilog host");
    }
    moreSavesRefuseEmpty(road, report["citilog"], "citilog", "Citilog Host");
    moreSavesType(road, "text", "Citilog Host", "127.0.0.1");
    mark = road.site().received().size();
    moreSavesType(road, "spin button", "Citilog Port", "37312");
    report["citilog"]["writes"] = moreSavesAwaitWrites(road, mark, 60s);
    road.grab("citilog-saved");

    // ---- System > Client Settings: the auto logout's minutes, the client's own setting (nothing for the site).
    if (!moreSavesOpenTab(road, "System") || !moreSavesOpenTab(road, "Client Settings") ||
        !roadWaitForNode(road, moreSavesNode("spin button", "Logout after"), 30s)) {
        return road.failure("system", "no Logout after field");
    }
    mark = road.site().received().size();
    moreSavesType(road, "text", "Port", "0");
    report["system"]["reason"] = moreSavesReasonUnder(road, "text", "Port");
    road.grab("system-refused");
    moreSavesType(road, "text", "Port", "1");
    moreSavesType(road, "spin button", "Logout after", "7");
    report["system"]["typed"] = moreSavesShown(road, "spin button", "Logout after", "7 minutes");
    road.grab("system-typed");
    save();
    report["system"]["writes"] = moreSavesAwaitWrites(road, mark, 5s);

    // ---- A new login: each page shows what is held.
    if (!adminRoadLogOut(road).empty()) {
        return road.failure("logout", "no login window after the logout");
    }
    if (!adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.value("stoppedAt", std::string()).empty() ? road.failure("second login", road.why()) : report;
    }
    report["monitors"]["after"] = moreSavesOpenTab(road, "Monitors") ? moreSavesMonitorName(road) : "(no tab)";
    report["groups"]["after"] =
        moreSavesOpenTab(road, "Device Groups") && moreSavesClick(road, "table cell", "Entrance")
            ? moreSavesShown(road, "spin button", "Sequence Interval", "12")
            : "(no group)";
    report["schemes"]["after"] = moreSavesOpenTab(road, "User Schemes") &&
                                         moreSavesClick(road, "list item", "Daytime") &&
                                         moreSavesClick(road, "page tab", "Details")
                                     ? moreSavesShown(road, "text", "Name", "Daytime")
                                     : "(no Daytime scheme)";
    report["citilog"]["after"] =
        moreSavesOpenTab(road, "Citilog") ? moreSavesShown(road, "spin button", "Citilog Port", "37312") : "(no tab)";
    report["system"]["after"] = moreSavesOpenTab(road, "System") && moreSavesOpenTab(road, "Client Settings")
                                    ? moreSavesShown(road, "spin button", "Logout after", "7 minutes")
                                    : "(no tab)";
    road.grab("read-back");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupMoreSavesRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

// Each page's value saved as a person saves it, only that value sent, and read back after a new login; a bad
// value refused under its field with a reason, nothing sent for it.
TEST_F(SetupMoreSavesRoad_peer_netns_slow, MonitorsGroupsSchemesCitilogAndSystemSaveWhatWasChangedAndReadItBack)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(moreSavesRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    const auto writes = [&report](const char* page, const char* key) {
        return report[page].value(key, std::vector<std::string>{std::string("(none recorded)")});
    };
    // Monitors: the machine's own screen renamed in its dialog; its name stays on this machine (none of the
    // site's writes holds it) and is shown after the new login.
    EXPECT_FALSE(report["monitors"].value("reason", std::string()).empty()) << report.dump(1);
    EXPECT_FALSE(report["monitors"].value("okEnabled", true));
    for (const std::string& write : writes("monitors", "writes")) {
        EXPECT_EQ(write.find("Hall monitor"), std::string::npos) << write;
    }
    EXPECT_EQ(report["monitors"].value("after", std::string()), "Hall monitor");
    // Device groups: one change, one write of the interval alone.
    EXPECT_FALSE(report["groups"].value("reason", std::string()).empty()) << report.dump(1);
    EXPECT_TRUE(writes("groups", "refusedWrites").empty()) << report.dump(1);
    EXPECT_EQ(writes("groups", "writes"),
              std::vector<std::string>{"/usermanagement/v1/devicegroups/demo-entrance {\"interval\": 12}"});
    EXPECT_EQ(report["groups"].value("after", std::string()), "12");
    // User schemes.
    EXPECT_FALSE(report["schemes"].value("reason", std::string()).empty()) << report.dump(1);
    EXPECT_TRUE(writes("schemes", "refusedWrites").empty()) << report.dump(1);
    ASSERT_EQ(writes("schemes", "writes").size(), 1U) << report.dump(1);
    EXPECT_NE(writes("schemes", "writes")[0].find("Daytime"), std::string::npos) << report.dump(1);
    EXPECT_EQ(report["schemes"].value("after", std::string()), "Daytime");
    // Citilog: the port typed digit by digit is one write of the port alone.
    EXPECT_FALSE(report["citilog"].value("reason", std::string()).empty()) << report.dump(1);
    EXPECT_TRUE(writes("citilog", "refusedWrites").empty()) << report.dump(1);
    EXPECT_EQ(writes("citilog", "writes"),
              std::vector<std::string>{"/vexorcitilog/v1/config {\"citilogPort\": 37312}"});
    EXPECT_EQ(report["citilog"].value("after", std::string()), "37312");
    // System: the client's own setting, nothing sent to the site, kept over the new login.
    EXPECT_FALSE(report["system"].value("reason", std::string()).empty()) << report.dump(1);
    EXPECT_TRUE(writes("system", "writes").empty()) << report.dump(1);
    EXPECT_EQ(report["system"].value("typed", std::string()), "7 minutes") << "the field as typed, before the Save";
    EXPECT_EQ(report["system"].value("after", std::string()), "7 minutes");
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
