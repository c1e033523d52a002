// The setup pages' data walked through the built client against the demonstration site, as the
// administrator meets it: a viewer macro made on the "Viewer Macros" page is listed again after a new login
// (also when the first list after that login did not come: the page says so and asks again when it is
// opened again), edited and deleted, and the site holds what the page shows; the role tabs of "User
// Management" list the site's servers, layouts, monitors and the rest under readable names, a role given a
// layout and a monitor keeps them across a new login, and a list the site answers with no list says so; the
// "Server Backup" page lists the servers, backs one up and restores the site's backup. The client is read as
// a screen reader reads it (app_road_accessible.h) and what it shows is checked on the screen's pixels.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kSetupDataRoadMacro[] = "Lobby round";
constexpr char kSetupDataRoadMacroEdited[] = "Lobby night";
constexpr char kSetupDataRoadMacroFailed[] = "The viewer macros did not come from the user server.";
// The tab bars: the setup mode's below the monitor bar, a page's own (User Management's) below it.
constexpr int kSetupDataRoadSubTabsTop = 68;

// ---- Moving about

// A shown node of that name (any role), on the screen.
std::function<bool(const RoadNode&)> setupDataRoadNamed(const std::string& name)
{
    return [name](const RoadNode& node) { return node.name == name && node.rect.width() > 0 && node.has("showing"); };
}

bool setupDataRoadClick(Road& road, const std::function<bool(const RoadNode&)>& test, std::chrono::seconds timeout)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, test, timeout);
    return node && roadClickNode(road, *node);
}

// The first login starts the client; a later one types into the login window that came back. Then into the
// setup mode.
bool setupDataRoadLogIn(Road& road, bool first, nlohmann::json& report)
{
    if (first) {
        return adminRoadLogIn(road, report) && adminRoadEnterSetup(road, report);
    }
    if (road.waitForLoginWindow(120s).empty() || !road.logIn(kAdminRoadUser, kAdminRoadUser)) {
        report = road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
        return false;
    }
    return adminRoadEnterSetup(road, report);
}

// The setup mode's tab (the upper bar) or a page's own tab (below it) of that name.
bool setupDataRoadTab(Road& road, const std::string& name, bool pageTab = false)
{
    const int top = static_cast<int>(kSetupDataRoadSubTabsTop * road.screen().scale);
    return setupDataRoadClick(
        road,
        [&](const RoadNode& node) {
            return node.role == "page tab" && node.name == name && node.rect.width() > 0 &&
                   (pageTab ? node.rect.top >= top : node.rect.top < top);
        },
        60s);
}

// Whether the node's text is drawn where the tree says it is (grabbed until it is, for a window still
// painting).
bool setupDataRoadOnScreen(Road& road, const RoadNode& node, const std::string& step)
{
    // A label's place spans its row; its text stands at the left of it.
    const std::string& text = node.hasText && !node.text.empty() ? node.text : node.name;
    const double scale = road.screen().scale;
    const int width = static_cast<int>((9 * static_cast<double>(std::min<size_t>(text.size(), 60)) + 24) * scale);
    const LayoutRect part{node.rect.left, node.rect.top, std::min(node.rect.right, node.rect.left + width),
                          std::min(node.rect.bottom, node.rect.top + static_cast<int>(60 * scale))};
    return !road.waitForScreen(
                    step, [&part](const QImage& screen) { return roadShowsText(screen, part); }, 10s)
                .isNull();
}

// The site's viewer macros ([{"id", "owner", "name", "text"}]); empty when the site did not answer.
nlohmann::json setupDataRoadSiteMacros(Road& road)
{
    const std::string reply = road.site().control("viewer-macros");
    if (reply.rfind("OK ", 0) != 0) {
        return nlohmann::json::array();
    }
    const nlohmann::json list = nlohmann::json::parse(reply.substr(3), nullptr, false);
    return list.is_array() ? list : nlohmann::json::array();
}

size_t setupDataRoadWrites(Road& road, const std::string& kind)
{
    const std::vector<vexor::test::DemoSiteWrite> writes = road.site().received();
    return static_cast<size_t>(std::count_if(
        writes.begin(), writes.end(), [&kind](const vexor::test::DemoSiteWrite& write) { return write.kind == kind; }));
}

// The settings bar's Save, and the wait for that many writes of the kind at the site.
bool setupDataRoadSave(Road& road, const std::string& kind, size_t count)
{
    return setupDataRoadClick(road, adminRoadButtonSaying("Save"), 30s) &&
           road.site().waitForReceived(kind, count, 60s);
}

// ---- Road 1: a viewer macro across logins

nlohmann::json setupDataRoadMacroBody()
{
    nlohmann::json report;
    Road road({"setup_data_macros", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !setupDataRoadLogIn(road, true, report) || !setupDataRoadTab(road, "Viewer Macros")) {
        return report.empty() ? road.failure("viewer macros", "no Viewer Macros tab") : report;
    }
    // Made: its name alone, Ok, Save.
    if (!setupDataRoadClick(road, adminRoadButtonSaying("Add new viewerMacro"), 60s) ||
        !roadWaitForNode(road, roadShowingText("Macro Rules"), 30s) ||
        !setupDataRoadClick(road, roadByRoleAndName("text", "Name"), 10s) || !road.type(kSetupDataRoadMacro) ||
        !setupDataRoadClick(road, adminRoadButtonSaying("Ok"), 30s)) {
        return road.failure("made", "the macro dialog did not take a name and Ok");
    }
    report["madeSaved"] = setupDataRoadSave(road, "viewer macro", 1);
    const nlohmann::json made = setupDataRoadSiteMacros(road);
    report["madeAtSite"] = made;

    // A new login whose list the site leaves out: the page says it is waiting, then that the list did not
    // come; opened again, it asks for the list and shows the macro.
    if (const std::string problem = adminRoadLogOut(road); !problem.empty()) {
        return road.failure("logout", problem);
    }
    report["withheld"] = road.site().control("withhold-viewer-macros-once none");
    if (!setupDataRoadLogIn(road, false, report) || !setupDataRoadTab(road, "Viewer Macros")) {
        return report.contains("stoppedAt") ? report : road.failure("viewer macros again", "no Viewer Macros tab");
    }
    const std::optional<RoadNode> loading = roadWaitForNode(road, roadShowingText("Loading…"), 30s);
    report["loadingShown"] = loading && setupDataRoadOnScreen(road, *loading, "macros-loading");
    report["listedWhileWaiting"] = roadWaitForNode(road, setupDataRoadNamed(kSetupDataRoadMacro), 1s).has_value();
    const std::optional<RoadNode> failed = roadWaitForNode(road, roadShowingText(kSetupDataRoadMacroFailed), 60s);
    report["failureShown"] = failed && setupDataRoadOnScreen(road, *failed, "macros-failed");
    report["failureText"] = failed ? failed->name + failed->text : std::string();
    if (!setupDataRoadTab(road, "Layouts") || !setupDataRoadTab(road, "Viewer Macros")) {
        return road.failure("again", "the tabs could not be changed");
    }
    std::optional<RoadNode> row = roadWaitForNode(road, setupDataRoadNamed(kSetupDataRoadMacro), 60s);
    report["listedAfterAskingAgain"] = row && setupDataRoadOnScreen(road, *row, "macros-listed");
    report["failureGone"] = !roadWaitForNode(road, roadShowingText(kSetupDataRoadMacroFailed), 2s).has_value();

    // Edited: renamed in its dialog, saved under its own id.
    if (!row || !roadClickNode(road, *row) ||
        !setupDataRoadClick(road, adminRoadButtonSaying("Edit selected viewerMacro"), 30s) ||
        !roadWaitForNode(road, roadShowingText("Macro Rules"), 30s) ||
        !setupDataRoadClick(road, roadByRoleAndName("text", "Name"), 10s) || !road.key("ctrl+a") ||
        !road.type(kSetupDataRoadMacroEdited) || !setupDataRoadClick(road, adminRoadButtonSaying("Ok"), 30s)) {
        return road.failure("edit", "the macro could not be opened and renamed");
    }
    report["editSaved"] = setupDataRoadSave(road, "viewer macro", 2);
    report["editedAtSite"] = setupDataRoadSiteMacros(road);
    row = roadWaitForNode(road, setupDataRoadNamed(kSetupDataRoadMacroEdited), 30s);
    report["editedListed"] = row && setupDataRoadOnScreen(road, *row, "macros-edited");

    // Deleted: the page's Delete, Yes, Save.
    if (!row || !roadClickNode(road, *row) ||
        !setupDataRoadClick(road, adminRoadButtonSaying("Delete selected viewerMacro"), 30s) ||
        !setupDataRoadClick(road, adminRoadButtonSaying("Yes"), 30s)) {
        return road.failure("delete", "the macro could not be deleted");
    }
    report["deleteSaved"] = setupDataRoadSave(road, "viewer macro deleted", 1);
    report["deletedAtSite"] = setupDataRoadSiteMacros(road);
    report["deletedListed"] = roadWaitForNode(road, setupDataRoadNamed(kSetupDataRoadMacroEdited), 3s).has_value();
    // After one more login the page shows what the site holds: nothing.
    if (const std::string problem = adminRoadLogOut(road); !problem.empty()) {
        return road.failure("last logout", problem);
    }
    if (!setupDataRoadLogIn(road, false, report) || !setupDataRoadTab(road, "Viewer Macros")) {
        return report.contains("stoppedAt") ? report : road.failure("last login", "no Viewer Macros tab");
    }
    report["listedAtLastLogin"] =
        roadWaitForNode(road, setupDataRoadNamed(kSetupDataRoadMacroEdited), 10s).has_value() ||
        roadWaitForNode(road, setupDataRoadNamed(kSetupDataRoadMacro), 1s).has_value();
    report["loadingAtLastLogin"] = roadWaitForNode(road, roadShowingText("Loading…"), 1s).has_value();
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 2: the role tabs

// The rights tabs of User Management and an item each must list, as the site holds them.
const std::vector<std::pair<std::string, std::string>>& setupDataRoadRightsTabs()
{
    static const std::vector<std::pair<std::string, std::string>> tabs{
        {"Servers", "Demonstration site"}, {"Device groups", "Demo tour"},        {"Multi Layouts", "Demo start"},
        {"Layouts", "Demo 2x2"},           {"Fixed Layouts", "Live 9+1"},         {"Functions", "Live access"},
        {"Monitors", "Monitor 1"},         {"Viewer Macros", kSetupDataRoadMacro}};
    return tabs;
}

// A tree item's child of that name (indented below it); the item is opened by a double click when the child
// does not show yet (a tree kept open across the page's loads stays so).
std::optional<RoadNode> setupDataRoadChild(Road& road, const RoadNode& parent, const std::string& name)
{
    const auto child = [&](const RoadNode& node) {
        return node.name == name && node.rect.width() > 0 && node.rect.left > parent.rect.left &&
               node.rect.top > parent.rect.top && node.rect.right < parent.rect.left + 400;
    };
    if (std::optional<RoadNode> shown = roadWaitForNode(road, child, 3s)) {
        return shown;
    }
    if (!roadClickNode(road, parent, 2)) {
        return std::nullopt;
    }
    return roadWaitForNode(road, child, 20s);
}

nlohmann::json setupDataRoadRolesBody()
{
    nlohmann::json report;
    Road road({"setup_data_roles", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !setupDataRoadLogIn(road, true, report)) {
        return report;
    }
    // A viewer macro of the administrator's, which the role tab of viewer macros lists.
    if (!setupDataRoadTab(road, "Viewer Macros") ||
        !setupDataRoadClick(road, adminRoadButtonSaying("Add new viewerMacro"), 60s) ||
        !roadWaitForNode(road, roadShowingText("Macro Rules"), 30s) ||
        !setupDataRoadClick(road, roadByRoleAndName("text", "Name"), 10s) || !road.type(kSetupDataRoadMacro) ||
        !setupDataRoadClick(road, adminRoadButtonSaying("Ok"), 30s) || !setupDataRoadSave(road, "viewer macro", 1)) {
        return road.failure("macro", "the viewer macro was not made");
    }
    // The fixed layouts' list is answered with no list once.
    report["refusal"] = road.site().control("refuse-collection-once fixedlayouts");
    if (!setupDataRoadTab(road, "User Management") || !roadWaitForNode(road, setupDataRoadNamed("Operators"), 60s)) {
        return road.failure("user management", "the roles did not show");
    }
    // The hint beside the users on how they join a role.
    report["usersHint"] =
        roadWaitForNode(road, roadShowingText("- To add items to a role, drag the selected items to the role."), 10s)
            .has_value();
    nlohmann::json tabs = nlohmann::json::object();
    for (const auto& [tab, item] : setupDataRoadRightsTabs()) {
        nlohmann::json& entry = tabs[tab];
        if (!setupDataRoadTab(road, tab, true)) {
            entry["opened"] = false;
            continue;
        }
        const std::optional<RoadNode> listed =
            roadWaitForNode(road, roadByRoleAndName("list item", item), tab == "Fixed Layouts" ? 5s : 30s);
        entry["listed"] = listed && setupDataRoadOnScreen(road, *listed, "tab-" + tab);
        if (tab == "Fixed Layouts") {
            const std::optional<RoadNode> failed =
                roadWaitForNode(road, roadShowingText("The list could not be read"), 30s);
            entry["failureShown"] = failed && setupDataRoadOnScreen(road, *failed, "fixed-layouts-failed");
        }
    }
    report["tabs"] = tabs;
    // What the site gives a user beside its stored lists (the operator's "Demo panels" and its button's
    // macro) is listed as well, so that a role can be given it.
    for (const auto& [tab, item] : std::vector<std::pair<std::string, std::string>>{
             {"Layouts", "Demo panels"}, {"Viewer Macros", "Demo panels.Gate"}}) {
        report["granted"][item] = setupDataRoadTab(road, tab, true) &&
                                  roadWaitForNode(road, roadByRoleAndName("list item", item), 30s).has_value();
    }
    // The role's lists under their tabs' titles.
    std::optional<RoadNode> operators = roadWaitForNode(road, setupDataRoadNamed("Operators"), 10s);
    if (!operators) {
        return road.failure("operators", "no role Operators");
    }
    nlohmann::json titles = nlohmann::json::object();
    for (const char* title : {"Users", "Servers", "Device groups", "Monitors", "Multi Layouts", "Layouts",
                              "Fixed Layouts", "Viewer Macros", "Functions"}) {
        titles[title] = setupDataRoadChild(road, *operators, title).has_value();
    }
    report["roleLists"] = titles;
    std::optional<RoadNode> tree = roadAccessibleTree(road);
    report["rawNames"] = nlohmann::json::array();
    for (const char* raw : {"deviceGroups", "fixedLayouts", "multiLayouts", "viewerMacros"}) {
        if (tree && tree->find(setupDataRoadNamed(raw))) {
            report["rawNames"].push_back(raw);
        }
    }
    // "Demo 2x2" and "Monitor 1" dragged onto the role.
    const auto give = [&](const std::string& tab, const std::string& item, const std::string& list) {
        const std::string path = "/usermanagement/v1/roles/role-operators/" + list;
        const size_t before = setupDataRoadWrites(road, path);
        const std::optional<RoadNode> from = setupDataRoadTab(road, tab, true)
                                                 ? roadWaitForNode(road, roadByRoleAndName("list item", item), 30s)
                                                 : std::nullopt;
        const std::optional<RoadNode> role = roadWaitForNode(road, setupDataRoadNamed("Operators"), 10s);
        return from && role && adminRoadDrag(road, *from, *role) && road.site().waitForReceived(path, before + 1, 60s);
    };
    report["layoutGiven"] = give("Layouts", "Demo 2x2", "layouts");
    report["monitorGiven"] = give("Monitors", "Monitor 1", "monitors");
    const std::vector<vexor::test::DemoSiteWrite> layoutWrites =
        adminRoadWrites(road, "/usermanagement/v1/roles/role-operators/layouts");
    report["layoutWrite"] = layoutWrites.empty() ? std::string() : layoutWrites.back().text;
    road.grab("given");

    // After a new login the role holds both.
    if (const std::string problem = adminRoadLogOut(road); !problem.empty()) {
        return road.failure("logout", problem);
    }
    if (!setupDataRoadLogIn(road, false, report) || !setupDataRoadTab(road, "User Management")) {
        return report.contains("stoppedAt") ? report : road.failure("again", "no User Management tab");
    }
    operators = roadWaitForNode(road, setupDataRoadNamed("Operators"), 60s);
    if (!operators) {
        return road.failure("operators again", "no role Operators");
    }
    for (const auto& given :
         std::vector<std::pair<std::string, std::string>>{{"Layouts", "Demo 2x2"}, {"Monitors", "Monitor 1"}}) {
        const std::string& title = given.first;
        const std::string item = given.second;
        const std::optional<RoadNode> list = setupDataRoadChild(road, *operators, title);
        const std::optional<RoadNode> held = list ? setupDataRoadChild(road, *list, item) : std::nullopt;
        report["readBack"][title] = held && setupDataRoadOnScreen(road, *held, "read-back-" + title);
    }
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// ---- Road 3: the server backup and restore

nlohmann::json setupDataRoadBackupBody()
{
    nlohmann::json report;
    Road road({"setup_data_backup", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !setupDataRoadLogIn(road, true, report) || !setupDataRoadTab(road, "System") ||
        !setupDataRoadTab(road, "Server Backup", true)) {
        return report.empty() ? road.failure("server backup", "no Server Backup tab") : report;
    }
    // The restore's server, chosen in its box.
    const std::optional<RoadNode> box = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "combo box" && node.rect.width() > 300; }, 30s);
    // With no server chosen the box says what to do (its placeholder, drawn at its left): not an empty box.
    if (box) {
        // Inside its frame, whose lines are no text.
        const int frame = static_cast<int>(4 * road.screen().scale);
        const LayoutRect said{box->rect.left + frame, box->rect.top + frame,
                              std::min(box->rect.right, box->rect.left + static_cast<int>(400 * road.screen().scale)),
                              box->rect.bottom - frame};
        report["boxSaysChoose"] =
            !road.waitForScreen(
                     "restore-box", [&said](const QImage& screen) { return roadShowsText(screen, said); }, 10s)
                 .isNull();
    }
    // Its list holds every server of the Servers page, the failover server too: the recording server is found
    // by its name, as one types into an open list.
    if (!box || !roadClickNode(road, *box) || !road.type("Demonstration site") || !road.key("Return")) {
        return road.failure("server box", "the restore's server box could not be opened");
    }
    const std::optional<RoadNode> chosen = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.role == "combo box" && (node.name + node.text).find("Demonstration site") != std::string::npos;
        },
        10s);
    report["serverChosen"] = chosen && setupDataRoadOnScreen(road, *chosen, "restore-server");

    // The site's own backup restored through the file dialog.
    const std::string archive = road.site().folder() + "/backups/Demonstration site - settings - 127.0.0.2.zip";
    report["archiveThere"] = std::filesystem::exists(archive);
    if (!setupDataRoadClick(road, adminRoadButtonSaying("Restore"), 30s) ||
        !roadWaitForNode(
            road, [](const RoadNode& node) { return node.role == "dialog" || node.role == "file chooser"; }, 30s) ||
        !road.key("ctrl+a") || !road.type(archive) || !road.key("Return")) {
        return road.failure("restore", "the file dialog did not take the archive");
    }
    report["restored"] = road.site().waitForReceived("settings restored", 1, 90s);
    report["accepted"] = road.site().waitForReceived("restore accepted", 1, 30s);
    const std::optional<RoadNode> told = roadWaitForNode(road, roadShowingText("System is restored!"), 60s);
    report["restoreTold"] = told && setupDataRoadOnScreen(road, *told, "restored");
    setupDataRoadClick(road, adminRoadButtonSaying("Ok"), 10s);
    report["refused"] = setupDataRoadWrites(road, "settings restore refused");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

// The site keeps its restorable backup with 7zz.
class SetupDataRoad_peer_netns_slow : public AccessibleRoadTest<> {
protected:
    void SetUp() override
    {
        AccessibleRoadTest<>::SetUp();
        if (!IsSkipped()) {
            VEXOR_REQUIRE_PROGRAM(found, "7zz");
        }
    }
};

TEST_F(SetupDataRoad_peer_netns_slow, AViewerMacroIsListedAfterANewLoginEditedAndDeletedAsTheSiteHoldsIt)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(setupDataRoadMacroBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["madeSaved"].get<bool>());
    ASSERT_EQ(report["madeAtSite"].size(), 1u) << report.dump(1);
    const nlohmann::json made = report["madeAtSite"][0];
    EXPECT_EQ(made["name"], kSetupDataRoadMacro);
    EXPECT_EQ(made["owner"], "uid-demo-admin") << "the macro is the administrator's own";
    // The list that did not come is told, and never taken for an empty one.
    EXPECT_EQ(report["withheld"], "OK");
    EXPECT_TRUE(report["loadingShown"].get<bool>()) << report.dump(1);
    EXPECT_FALSE(report["listedWhileWaiting"].get<bool>());
    EXPECT_TRUE(report["failureShown"].get<bool>()) << report.dump(1);
    EXPECT_TRUE(report["listedAfterAskingAgain"].get<bool>()) << report.dump(1);
    EXPECT_TRUE(report["failureGone"].get<bool>());
    // Edited and deleted, the site holding what the page shows.
    EXPECT_TRUE(report["editSaved"].get<bool>());
    ASSERT_EQ(report["editedAtSite"].size(), 1u) << report.dump(1);
    EXPECT_EQ(report["editedAtSite"][0]["name"], kSetupDataRoadMacroEdited);
    EXPECT_EQ(report["editedAtSite"][0]["id"], made["id"]) << "the same macro, renamed";
    EXPECT_TRUE(report["editedListed"].get<bool>());
    EXPECT_TRUE(report["deleteSaved"].get<bool>());
    EXPECT_TRUE(report["deletedAtSite"].empty()) << report["deletedAtSite"].dump();
    EXPECT_FALSE(report["deletedListed"].get<bool>());
    EXPECT_FALSE(report["listedAtLastLogin"].get<bool>());
    EXPECT_FALSE(report["loadingAtLastLogin"].get<bool>()) << "the list came at the login";
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(SetupDataRoad_peer_netns_slow, TheRoleTabsListTheSitesItemsAndARoleKeepsWhatItWasGivenAcrossALogin)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(setupDataRoadRolesBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["usersHint"].get<bool>());
    EXPECT_EQ(report["refusal"], "OK");
    for (const auto& [tab, item] : setupDataRoadRightsTabs()) {
        SCOPED_TRACE(tab);
        const nlohmann::json entry = report["tabs"].value(tab, nlohmann::json::object());
        if (tab == "Fixed Layouts") {
            // The list the site answered with no list says so, and is not shown as an empty one.
            EXPECT_FALSE(entry.value("listed", true)) << entry.dump();
            EXPECT_TRUE(entry.value("failureShown", false)) << entry.dump();
        } else {
            EXPECT_TRUE(entry.value("listed", false)) << item << ": " << entry.dump();
        }
    }
    EXPECT_TRUE(report["granted"].value("Demo panels", false)) << report["granted"].dump();
    EXPECT_TRUE(report["granted"].value("Demo panels.Gate", false)) << report["granted"].dump();
    for (const auto& [title, found] : report["roleLists"].items()) {
        EXPECT_TRUE(found.get<bool>()) << title;
    }
    EXPECT_TRUE(report["rawNames"].empty()) << report["rawNames"].dump();
    EXPECT_TRUE(report["layoutGiven"].get<bool>());
    EXPECT_TRUE(report["monitorGiven"].get<bool>());
    const nlohmann::json written = nlohmann::json::parse(report["layoutWrite"].get<std::string>(), nullptr, false);
    EXPECT_NE(report["layoutWrite"].get<std::string>().find("Demo 2x2"), std::string::npos) << written.dump();
    EXPECT_TRUE(report["readBack"].value("Layouts", false)) << report.dump(1);
    EXPECT_TRUE(report["readBack"].value("Monitors", false)) << report.dump(1);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

TEST_F(SetupDataRoad_peer_netns_slow, TheRestoreListsTheServersAndRestoresTheSitesBackup)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(setupDataRoadBackupBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    EXPECT_TRUE(report["boxSaysChoose"].get<bool>()) << "the box with no server chosen says what to do";
    EXPECT_TRUE(report["serverChosen"].get<bool>());
    EXPECT_TRUE(report["archiveThere"].get<bool>());
    EXPECT_TRUE(report["restored"].get<bool>());
    EXPECT_TRUE(report["accepted"].get<bool>());
    EXPECT_TRUE(report["restoreTold"].get<bool>());
    EXPECT_EQ(report["refused"], 0);
    EXPECT_TRUE(report["clientEnded"].get<bool>());
}

}  // namespace
