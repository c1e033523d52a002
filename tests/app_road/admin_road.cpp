/*
 * Drives the client through a Road by finding nodes in its accessibility tree and clicking them,
 * from login through the setup mode to logout. adminRoadLogIn comes first, since
 * adminRoadEnterSetup looks for the Setup button that the login brings up. These two return false
 * and fill the report on failure, while adminRoadLogOut returns the reason as text, empty on
 * success. The predicate builders choose nodes for the waits, and the last functions drag between
 * nodes and pick out the writes the demo site received.
 */
#include "tests/app_road/admin_road.h"

#include <chrono>
#include <optional>

namespace vexor::road {

using namespace std::chrono_literals;

bool adminRoadLogIn(Road& road, nlohmann::json& report, const std::string& user)
{
    // The chain stops at the first step that fails, so no login is tried without a started client.
    // The report names the step the road stopped at, or "login" when the road recorded none.
    if (!road.ok() || road.startClient().empty() || !road.logIn(user, user)) {
        report = road.failure(road.stoppedAt().empty() ? "login" : road.stoppedAt(), road.why());
        return false;
    }
    if (!roadWaitForNode(road, roadByRoleAndName("check box", "Setup"), 120s)) {
        report = road.failure("setup button", "no Setup button on the monitor bar within 120 s of the login");
        return false;
    }
    return true;
}

bool adminRoadEnterSetup(Road& road, nlohmann::json& report)
{
    const std::optional<RoadNode> setup = roadWaitForNode(road, roadByRoleAndName("check box", "Setup"), 60s);
    if (!setup || !roadClickNode(road, *setup)) {
        report = road.failure("setup button", "the Setup button could not be clicked");
        return false;
    }
    if (!roadWaitForNode(road, roadByRoleAndName("page tab", "Servers"), 120s)) {
        report = road.failure("setup mode", "no setup tab bar within 120 s of the Setup button");
        return false;
    }
    return true;
}

std::string adminRoadLogOut(Road& road)
{
    // Runs only on a failure, so the text shows the bar as it is then. A node from 5 to 40 counts
    // as on the bar, one ending at 46 does not; fillers and panels are left out as mere layout.
    const auto barControls = [&road] {
        std::string found;
        if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
            for (const RoadNode* node : tree->findAll([](const RoadNode& node) {
                     return node.rect.top >= 0 && node.rect.bottom <= 45 && node.rect.width() > 0 &&
                            node.role != "filler" && node.role != "panel";
                 })) {
                found += node->role + " '" + node->name + "' at " + std::to_string(node->rect.left) + "; ";
            }
        }
        return found;
    };
    const std::optional<RoadNode> exit = roadWaitForNode(road, adminRoadExitButton(), 60s);
    if (!exit || !roadClickNode(road, *exit)) {
        return "no exit button: " + barControls();
    }
    // The exit menu drops below the button, its Logout entry first (a popup window of 125 by 80 pixels of
    // the client's, which the accessibility bus does not always list).
    const std::optional<RoadNode> logout = roadWaitForNode(road, roadByRoleAndName("push button", "Logout"), 10s);
    road.grab("exit-menu");
    const double scale = road.screen().scale;
    // Without a listed entry the click is placed relative to the exit button: at scale 2 that is
    // 120 right of its left edge and 40 below its bottom.
    if (logout ? !roadClickNode(road, *logout)
               : !road.click(exit->rect.left + static_cast<int>(60 * scale),
                             exit->rect.bottom + static_cast<int>(20 * scale))) {
        return "no Logout entry: " + barControls();
    }
    // A question about leaving the session is answered Yes where it comes.
    if (const std::optional<RoadNode> yes = roadWaitForNode(road, adminRoadEnabledButton("Yes"), 5s)) {
        // The click's result is not checked here; the wait for the login window decides whether
        // the logout worked.
        roadClickNode(road, *yes);
    }
    return road.waitForLoginWindow(120s).empty() ? "no login window within 120 s of the logout" : "";
}

std::function<bool(const RoadNode&)> adminRoadExitButton()
{
    return [](const RoadNode& node) {
        return (node.name == "Logout or close application" || node.name == "Logout") &&
               (node.role == "check box" || node.role == "push button");
    };
}

// The name is captured by value, so the predicate can outlive the caller's string.
std::function<bool(const RoadNode&)> adminRoadEnabledButton(const std::string& name)
{
    return
        [name](const RoadNode& node) { return node.role == "push button" && node.name == name && node.has("enabled"); };
}

std::function<bool(const RoadNode&)> adminRoadButtonSaying(const std::string& text)
{
    return [text](const RoadNode& node) {
        return node.role == "push button" && (node.name == text || node.description == text) && node.has("enabled");
    };
}

bool adminRoadDrag(Road& road, const RoadNode& from, const RoadNode& to)
{
    const int fromX = from.rect.left + 20;
    const int fromY = (from.rect.top + from.rect.bottom) / 2;
    const int toX = to.rect.left + 30;
    const int toY = (to.rect.top + to.rect.bottom) / 2;
    bool dragged = road.moveTo(fromX, fromY) && roadRun({"xdotool", "mousedown", "1"}, road.tools()).ok &&
                   road.moveTo(fromX + 6, fromY) && road.moveTo(fromX + 14, fromY);
    // Multiplying before dividing makes step 12 land exactly on the target: from 100 to 205, step
    // 1 gives 108 and step 12 gives 205.
    for (int step = 1; dragged && step <= 12; ++step) {
        dragged = road.moveTo(fromX + (toX - fromX) * step / 12, fromY + (toY - fromY) * step / 12);
    }
    return dragged && road.moveTo(toX + 2, toY) && roadRun({"xdotool", "mouseup", "1"}, road.tools()).ok;
}

// Returns copies in the order received, empty when no write has this kind.
std::vector<vexor::test::DemoSiteWrite> adminRoadWrites(Road& road, const std::string& kind)
{
    std::vector<vexor::test::DemoSiteWrite> found;
    for (const vexor::test::DemoSiteWrite& write : road.site().received()) {
        if (write.kind == kind) {
            found.push_back(write);
        }
    }
    return found;
}

}  // namespace vexor::road
