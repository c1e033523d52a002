// A layout and the server renamed and saved through the built client against the demonstration site, as its
// administrator does it, then looked for in the role lists of "User Management": they are listed under their
// new names at once and after a new login, the old names are gone, and the site's "Demo panels" layout and
// its gate macro are listed too. The client is read as a screen reader reads it (app_road_accessible.h).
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

constexpr char kRoleNamesServer[] = "Demo site north";
constexpr char kRoleNamesOldServer[] = "Demonstration site";
// The leading space belongs to the value: it is typed at the end of the old layout name, so "Hall"
// becomes "Hall north".
constexpr char kRoleNamesSuffix[] = " north";
// A page's own tabs (User Management's) lie below the setup mode's bar.
constexpr int kRoleNamesSubTabsTop = 68;

// Waits for a node that passes the test, then clicks it. The result is false both when nothing
// matched within the timeout and when the click failed, so callers can chain steps with || and
// stop at the first that fails.
bool roleNamesClick(Road& road, const std::function<bool(const RoadNode&)>& test, std::chrono::seconds timeout = 60s)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, test, timeout);
    return node && roadClickNode(road, *node);
}

// Clicks a tab by its name and its height on the screen. "Layouts" is asked for both as a tab of
// the setup mode's bar and as a page's own tab, so the name alone would not tell which one is
// meant.
bool roleNamesTab(Road& road, const std::string& name, bool pageTab = false)
{
    // The limit is scaled with the screen: 68 at scale 1.0, 102 at scale 1.5. A tab that starts
    // exactly at the limit counts as a page tab.
    const int top = static_cast<int>(kRoleNamesSubTabsTop * road.screen().scale);
    return roleNamesClick(road, [&](const RoadNode& node) {
        return node.role == "page tab" && node.name == name && node.rect.width() > 0 &&
               (pageTab ? node.rect.top >= top : node.rect.top < top);
    });
}

// Makes a test for a list item on show with exactly this name. Because the whole name is compared,
// a search for "Hall" is not met by "Hall north", which is what lets the old and new names be told
// apart.
std::function<bool(const RoadNode&)> roleNamesListed(const std::string& name)
{
    // The name is captured by copy: callers pass literals, and the temporary string made from one
    // is gone before the returned test is used.
    return
        [name](const RoadNode& node) { return node.role == "list item" && node.name == name && node.has("showing"); };
}

// The layout manager's first layout chosen (the combo box right of the "Layout" label, then the keys); its
// name, "" when none was chosen.
std::string roleNamesChooseFirstLayout(Road& road)
{
    const std::optional<RoadNode> label = roadWaitForNode(road, roadByRoleAndName("label", "Layout"), 60s);
    if (!label) {
        return std::string();
    }
    const LayoutRect row = label->rect;
    // The box may start up to 5 pixels left of the label's right edge and needs only to overlap
    // its row in height. With a label from 100 to 120, a box from 95 to 125 matches, and one that
    // starts at 120 does not.
    const auto combo = [row](const RoadNode& node) {
        return node.role == "combo box" && node.has("showing") && node.rect.left >= row.right - 5 &&
               node.rect.top < row.bottom && node.rect.bottom > row.top;
    };
    if (!roleNamesClick(road, combo) || !road.key("Down") || !road.key("Return")) {
        return std::string();
    }
    // The box is looked up afresh, since the node clicked above holds what was read before the
    // choice. Waiting for a name that isn't empty gives the client time to show the chosen layout.
    const std::optional<RoadNode> chosen = roadWaitForNode(
        road, [&combo](const RoadNode& node) { return combo(node) && !node.name.empty(); }, 30s);
    return chosen ? chosen->name : std::string();
}

// What the role lists show: under each tab, whether the names are listed.
void roleNamesLook(Road& road, nlohmann::json& report, const std::string& step, const std::string& layout,
                   const std::string& oldLayout)
{
    // The tab alone is not enough: the page counts as opened once "Operators" is on show. If it
    // never is, only "opened" is written for this step.
    if (!roleNamesTab(road, "User Management") ||
        !roadWaitForNode(
            road, [](const RoadNode& n) { return n.name == "Operators" && n.has("showing"); }, 60s)) {
        report[step]["opened"] = false;
        return;
    }
    report[step]["opened"] = true;
    nlohmann::json& seen = report[step];
    // A tab that can't be clicked leaves its keys out of the report. The test at the end reads
    // absent keys with defaults that fail, so a skipped list is not taken for a good one.
    if (roleNamesTab(road, "Layouts", true)) {
        seen["layout"] = roadWaitForNode(road, roleNamesListed(layout), 30s).has_value();
        seen["panels"] = roadWaitForNode(road, roleNamesListed("Demo panels"), 10s).has_value();
        // The list is whole once the new name is there: the old one is looked for once.
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        seen["oldLayout"] = tree && tree->find(roleNamesListed(oldLayout)) != nullptr;
        road.grab(step + "-layouts");
    }
    if (roleNamesTab(road, "Servers", true)) {
        seen["server"] = roadWaitForNode(road, roleNamesListed(kRoleNamesServer), 30s).has_value();
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        seen["oldServer"] = tree && tree->find(roleNamesListed(kRoleNamesOldServer)) != nullptr;
        road.grab(step + "-servers");
    }
    if (roleNamesTab(road, "Viewer Macros", true)) {
        seen["gateMacro"] = roadWaitForNode(road, roleNamesListed("Demo panels.Gate"), 30s).has_value();
    }
}

// Plays the whole scenario and gives back a report instead of asserting. A step that later ones
// depend on ends the run with a failure report, while the outcomes of saves and lookups are stored
// as booleans and the run goes on.
nlohmann::json roleNamesRoadBody()
{
    nlohmann::json report;
    Road road({"setup_role_names", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        // A report already filled by the login or setup helper is returned as it is; the general
        // failure is made only when they left nothing in it.
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    // The server: its short description, saved.
    const std::optional<RoadNode> description = roadWaitForNode(
        road, [](const RoadNode& n) { return n.role == "text" && n.name == "Short description" && n.has("showing"); },
        60s);
    // The old description must be on show before anything is typed. Then ctrl+a selects it, so the
    // typed name replaces the text instead of being added to it.
    if (!description || !roadWaitForNode(road, roadShowingText(kRoleNamesOldServer), 60s) ||
        !roadClickNode(road, *description) || !road.key("ctrl+a") || !road.type(kRoleNamesServer) ||
        !roleNamesClick(road, adminRoadButtonSaying("Save"), 30s)) {
        return road.failure("server", "the short description could not be typed and saved");
    }
    report["serverSaved"] = road.site().waitForReceived("server settings", 1, 60s);

    // A layout: its name edited in the layout manager, saved.
    if (!roleNamesTab(road, "Layouts")) {
        return road.failure("layouts", "no Layouts tab");
    }
    const std::string oldLayout = roleNamesChooseFirstLayout(road);
    const std::string layout = oldLayout + kRoleNamesSuffix;
    report["oldLayout"] = oldLayout;
    // An empty old name means that no layout was chosen. The edit button is then not clicked, and
    // the check below ends the run.
    const std::optional<RoadNode> name =
        !oldLayout.empty() && roleNamesClick(road, adminRoadButtonSaying("Edit the selected layout name"))
            ? roadWaitForNode(road, roadByRoleAndName("text", "Name"), 30s)
            : std::nullopt;
    // Unlike the server's description, the old name is kept: End moves the cursor behind it and
    // only the suffix is typed.
    if (!name || !roadClickNode(road, *name) || !road.key("End") || !road.type(kRoleNamesSuffix) ||
        !roleNamesClick(road, adminRoadButtonSaying("Ok"), 30s)) {
        return road.failure("layout", "the layout's name could not be edited");
    }
    // Counted before Save is clicked, so that earlier layout writes don't pass for this one: with
    // 2 writes so far, the wait below is for the third.
    const size_t layoutWrites = adminRoadWrites(road, "layouts").size();
    if (!roleNamesClick(road, adminRoadButtonSaying("Save"), 30s)) {
        return road.failure("layout save", "no Save for the renamed layout");
    }
    report["layoutSaved"] = road.site().waitForReceived("layouts", layoutWrites + 1, 60s);
    const std::vector<vexor::test::DemoSiteWrite> written = adminRoadWrites(road, "layouts");
    // The last write is the one examined. The brackets make the match cover the whole name: "[Hall
    // north]" is not found in "[Hall north 2]".
    report["layoutWritten"] = !written.empty() && written.back().text.find("[" + layout + "]") != std::string::npos;

    roleNamesLook(road, report, "atOnce", layout, oldLayout);

    // An empty string means that the logout went through; otherwise the text says what was missing
    // and becomes the failure's reason.
    if (const std::string missing = adminRoadLogOut(road); !missing.empty()) {
        return road.failure("logout", missing);
    }
    if (road.waitForLoginWindow(120s).empty() || !road.logIn(kAdminRoadUser, kAdminRoadUser) ||
        !adminRoadEnterSetup(road, report)) {
        return road.failure("second login", road.why());
    }
    // The same names are looked for again in the new session, under a key of their own, so that
    // the two looks can be compared.
    roleNamesLook(road, report, "afterLogin", layout, oldLayout);
    report["clientEnded"] = road.stopClient();
    return report;
}

class SetupRoleNamesRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(SetupRoleNamesRoad_peer_netns_slow, RenamedLayoutAndServerShowInTheRoleListsAtOnceAndAfterANewLogin)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(roleNamesRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    // A report without "stoppedAt" comes from a run that reached its end. ASSERT leaves the test
    // here otherwise, as the checks below would only repeat the one failure many times.
    ASSERT_EQ(report.value("stoppedAt", std::string()), "") << report.dump(1);
    EXPECT_TRUE(report.value("serverSaved", false)) << report.dump(1);
    EXPECT_TRUE(report.value("layoutSaved", false)) << report.dump(1);
    EXPECT_TRUE(report.value("layoutWritten", false)) << report.dump(1);
    for (const char* step : {"atOnce", "afterLogin"}) {
        // A step absent from the report gives an empty object, so every check below falls back on
        // its default and fails.
        const nlohmann::json& seen = report.value(step, nlohmann::json::object());
        EXPECT_TRUE(seen.value("opened", false)) << step << ": " << report.dump(1);
        EXPECT_TRUE(seen.value("layout", false)) << step << ": the layout's new name; " << report.dump(1);
        // The default is true here, the opposite of the new name's: an old name that was never
        // looked for must not count as gone.
        EXPECT_FALSE(seen.value("oldLayout", true)) << step << ": the layout's old name; " << report.dump(1);
        EXPECT_TRUE(seen.value("server", false)) << step << ": the server's new name; " << report.dump(1);
        EXPECT_FALSE(seen.value("oldServer", true)) << step << ": the server's old name; " << report.dump(1);
        EXPECT_TRUE(seen.value("panels", false)) << step << ": " << report.dump(1);
        EXPECT_TRUE(seen.value("gateMacro", false)) << step << ": " << report.dump(1);
    }
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
