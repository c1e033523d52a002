// The setup mode's dialogs under a real window manager (openbox on the road's display): the Edge Server
// page's "Add Edge Server" dialog is transient for the monitor window, stacks above it when it opens and
// stays above it after a click on the monitor window, and lies inside the screen. The client is read as a
// screen reader reads it (app_road_accessible.h); the stacking order is the window manager's.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_window_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

constexpr char kStackingDialogTitle[] = "Add Edge Server";

// Where the window of that name stands in the stacking order (0 the lowest); -1 when it is not managed.
int stackingPlace(const std::vector<RoadManagedWindow>& stack, const std::function<bool(const RoadManagedWindow&)>& is)
{
    for (size_t place = 0; place < stack.size(); ++place) {
        if (is(stack[place])) {
            return static_cast<int>(place);
        }
    }
    return -1;
}

nlohmann::json stackingDescribe(const std::vector<RoadManagedWindow>& stack)
{
    nlohmann::json windows = nlohmann::json::array();
    for (const RoadManagedWindow& window : stack) {
        windows.push_back({{"id", window.id}, {"name", window.name}, {"transientFor", window.transientFor}});
    }
    return windows;
}

nlohmann::json stackingBody(double scale)
{
    nlohmann::json report;
    Road road({scale > 1 ? "dialog_stacking_2" : "dialog_stacking",
               {kRoadWideWidth, kRoadWideHeight, scale},
               {"--default-ports"},
               {},
               {},
               true});
    if (!road.ok()) {
        return road.failure(road.stoppedAt().empty() ? "start" : road.stoppedAt(), road.why());
    }
    const RoadWindowManager manager(road);
    if (!manager.ok()) {
        return road.failure("window manager", manager.why());
    }
    if (road.startClient().empty() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", "Edge Server"), 60s);
    if (!tab || !roadClickNode(road, *tab)) {
        return road.failure("edge server", "no Edge Server tab");
    }
    const std::optional<RoadNode> add = roadWaitForNode(road, adminRoadButtonSaying(kStackingDialogTitle), 60s);
    if (!add || !roadClickNode(road, *add)) {
        return road.failure("add", "no Add Edge Server button");
    }
    const std::optional<RoadNode> cancel = roadWaitForNode(road, adminRoadEnabledButton("Cancel"), 30s);
    if (!cancel) {
        return road.failure("dialog", "no Cancel button of the add dialog");
    }
    const auto isMonitor = [](const RoadManagedWindow& window) {
        return window.name.find(kRoadTitleEnd) != std::string::npos && window.transientFor == 0;
    };
    const auto isDialog = [](const RoadManagedWindow& window) { return window.transientFor != 0; };
    std::vector<RoadManagedWindow> stack = roadStackingOrder(road);
    report["stackOpened"] = stackingDescribe(stack);
    const int monitor = stackingPlace(stack, isMonitor);
    const int dialog = stackingPlace(stack, isDialog);
    report["transient"] = dialog >= 0 && monitor >= 0 &&
                          stack[static_cast<size_t>(dialog)].transientFor == stack[static_cast<size_t>(monitor)].id;
    report["aboveWhenOpened"] = dialog > monitor && monitor >= 0;
    road.grab("dialog-opened");
    // The monitor window clicked where the dialog is not (its left edge, halfway down).
    road.click(5, kRoadWideHeight / 2);
    stack = roadStackingOrder(road);
    report["stackAfterClick"] = stackingDescribe(stack);
    report["aboveAfterClick"] =
        stackingPlace(stack, isDialog) > stackingPlace(stack, isMonitor) && stackingPlace(stack, isMonitor) >= 0;
    // Inside the screen, in the screen's pixels as the screen reader gives them (the road clicks them).
    const LayoutRect inScreen{0, 0, kRoadWideWidth, kRoadWideHeight};
    report["cancelInside"] = cancel->rect.left >= inScreen.left && cancel->rect.top >= inScreen.top &&
                             cancel->rect.right <= inScreen.right && cancel->rect.bottom <= inScreen.bottom;
    report["cancelRect"] = {cancel->rect.left, cancel->rect.top, cancel->rect.right, cancel->rect.bottom};
    if (const std::optional<RoadNode> again = roadWaitForNode(road, adminRoadEnabledButton("Cancel"), 10s)) {
        roadClickNode(road, *again);
    }
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupDialogStackingRoad_peer_netns_slow : public AccessibleRoadTest<::testing::TestWithParam<double>> {
protected:
    void SetUp() override
    {
        AccessibleRoadTest<::testing::TestWithParam<double>>::SetUp();
        if (!IsSkipped()) {
            VEXOR_REQUIRE_PROGRAM(windowManager, "openbox");
            VEXOR_REQUIRE_PROGRAM(properties, "xprop");
        }
    }
};

}  // namespace

TEST_P(SetupDialogStackingRoad_peer_netns_slow, TheAddEdgeServerDialogStaysAboveTheMonitorWindow)
{
    const double scale = GetParam();
    const vexor::test::NamespaceRun run = roadRunInNamespace([scale] { return stackingBody(scale); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", "?"), "") << report.dump(2);
    EXPECT_TRUE(report.value("transient", false)) << report.dump(2);
    EXPECT_TRUE(report.value("aboveWhenOpened", false)) << report.dump(2);
    EXPECT_TRUE(report.value("aboveAfterClick", false)) << report.dump(2);
    EXPECT_TRUE(report.value("cancelInside", false)) << report.dump(2);
    EXPECT_TRUE(report.value("clientEnded", false));
}

INSTANTIATE_TEST_SUITE_P(Scales, SetupDialogStackingRoad_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param > 1 ? std::string("Scale2") : std::string("Scale1");
                         });

// The dialogs the setup pages open from their buttons, each as a person meets it: opened, lying inside the
// screen, transient for the window that opened it and above it, and closed by Escape.
struct StackingDialogRow {
    const char* tab;
    const char* opener;  // the button's name or tool tip
    const char* marker;  // a text only the dialog shows
};

constexpr StackingDialogRow kStackingDialogRows[] = {
    {"Edge Server", "Add Edge Server", "Cancel"},
    {"Viewer Macros", "Add new viewerMacro", "Macro Rules"},
    {"Layouts", "Add a new layout", "New Layout"},
    {"Servers", "Add New Server", "Cancel"},
    {"Server Macros", "Add new serverMacro", "Macro Rules"},
    {"Profiles", "Add new profile", "Cancel"},
};

// Reads the stacking order until the window is no longer managed, or the time runs out.
bool stackingWaitGone(Road& road, unsigned long window, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<RoadManagedWindow> stack = roadStackingOrder(road);
        if (std::none_of(stack.begin(), stack.end(),
                         [window](const RoadManagedWindow& managed) { return managed.id == window; })) {
            return true;
        }
        if (road.client() == nullptr || road.client()->wait(200ms).ended) {
            break;
        }
    }
    return false;
}

nlohmann::json stackingDialogsBody(double scale)
{
    nlohmann::json report;
    Road road({scale > 1 ? "dialog_escape_2" : "dialog_escape",
               {kRoadWideWidth, kRoadWideHeight, scale},
               {"--default-ports"},
               {},
               {},
               true});
    if (!road.ok()) {
        return road.failure(road.stoppedAt().empty() ? "start" : road.stoppedAt(), road.why());
    }
    const RoadWindowManager manager(road);
    if (!manager.ok()) {
        return road.failure("window manager", manager.why());
    }
    if (road.startClient().empty() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    nlohmann::json rows = nlohmann::json::object();
    for (const StackingDialogRow& row : kStackingDialogRows) {
        nlohmann::json& seen = rows[row.opener];
        const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", row.tab), 60s);
        if (!tab || !roadClickNode(road, *tab)) {
            seen["stoppedAt"] = "tab";
            continue;
        }
        const std::optional<RoadNode> opener = roadWaitForNode(road, adminRoadButtonSaying(row.opener), 60s);
        if (!opener || !roadClickNode(road, *opener)) {
            seen["stoppedAt"] = "opener";
            continue;
        }
        const std::optional<RoadNode> marker = roadWaitForNode(road, roadShowingText(row.marker), 30s);
        if (!marker) {
            seen["stoppedAt"] = "dialog";
            continue;
        }
        road.grab(std::string("opened-") + row.tab);
        const std::vector<RoadManagedWindow> stack = roadStackingOrder(road);
        seen["stack"] = stackingDescribe(stack);
        // The dialog: the highest managed window; transient for a window below it.
        bool transient = false;
        if (!stack.empty() && stack.back().transientFor != 0) {
            transient = std::any_of(stack.begin(), stack.end() - 1, [&stack](const RoadManagedWindow& window) {
                return window.id == stack.back().transientFor;
            });
        }
        seen["transientAndAbove"] = transient;
        // The dialog's own buttons can be seen and clicked: their tops and middles inside the screen (a
        // button's style may let its border reach a pixel or two past its strip).
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        bool inside = tree.has_value();
        if (tree) {
            for (const RoadNode* button : tree->findAll([](const RoadNode& node) {
                     return node.role == "push button" && node.has("showing") && node.rect.width() > 0 &&
                            (node.name == "Ok" || node.name == "OK" || node.name == "Cancel");
                 })) {
                const int middle = (button->rect.top + button->rect.bottom) / 2;
                if (button->rect.left < 0 || button->rect.top < 0 || button->rect.right > kRoadWideWidth ||
                    middle > kRoadWideHeight) {
                    inside = false;
                    seen["outside"].push_back(
                        {{"name", button->name},
                         {"rect", {button->rect.left, button->rect.top, button->rect.right, button->rect.bottom}}});
                }
            }
        }
        seen["inside"] = inside;
        const unsigned long dialog = stack.empty() ? 0 : stack.back().id;
        road.key("Escape");
        seen["closedByEscape"] = dialog != 0 && stackingWaitGone(road, dialog, 20s);
        seen["stoppedAt"] = "";
        if (!seen["closedByEscape"].get<bool>()) {
            road.grab(std::string("not-closed-") + row.tab);
            road.key("Escape");
            stackingWaitGone(road, dialog, 10s);
        }
    }
    report["rows"] = rows;
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupDialogsEscapeRoad_peer_netns_slow : public SetupDialogStackingRoad_peer_netns_slow {};

TEST_P(SetupDialogsEscapeRoad_peer_netns_slow, EveryDialogLiesInsideTheScreenAboveItsOwnerAndClosesOnEscape)
{
    const double scale = GetParam();
    const vexor::test::NamespaceRun run = roadRunInNamespace([scale] { return stackingDialogsBody(scale); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", "?"), "") << report.dump(2);
    for (const StackingDialogRow& row : kStackingDialogRows) {
        SCOPED_TRACE(row.opener);
        const nlohmann::json seen = report["rows"].value(row.opener, nlohmann::json::object());
        ASSERT_EQ(seen.value("stoppedAt", "?"), "") << report.dump(2);
        EXPECT_TRUE(seen.value("transientAndAbove", false)) << seen.dump(2);
        EXPECT_TRUE(seen.value("inside", false)) << seen.dump(2);
        EXPECT_TRUE(seen.value("closedByEscape", false)) << seen.dump(2);
    }
    EXPECT_TRUE(report.value("clientEnded", false));
}

INSTANTIATE_TEST_SUITE_P(Scales, SetupDialogsEscapeRoad_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param > 1 ? std::string("Scale2") : std::string("Scale1");
                         });

nlohmann::json managerStackingBody()
{
    nlohmann::json report;
    Road road({"manager_stacking", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok()) {
        return road.failure(road.stoppedAt().empty() ? "start" : road.stoppedAt(), road.why());
    }
    const RoadWindowManager manager(road);
    if (!manager.ok()) {
        return road.failure("window manager", manager.why());
    }
    if (road.startClient().empty() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", "Layouts"), 60s);
    if (!tab || !roadClickNode(road, *tab)) {
        return road.failure("layouts", "no Layouts tab");
    }
    if (!roadWaitForNode(road, roadShowingText("Layout manager"), 60s)) {
        return road.failure("manager", "no layout manager on the Layouts tab");
    }
    const auto isMonitor = [](const RoadManagedWindow& window) {
        return window.name.find(kRoadTitleEnd) != std::string::npos && window.transientFor == 0;
    };
    // The manager: the highest managed window that is not the monitor window.
    const auto check = [&](const std::string& step) {
        const std::vector<RoadManagedWindow> stack = roadStackingOrder(road);
        const int monitor = stackingPlace(stack, isMonitor);
        int top = -1;
        for (int place = 0; place < static_cast<int>(stack.size()); ++place) {
            if (place != monitor) {
                top = place;
            }
        }
        report[step + "Stack"] = stackingDescribe(stack);
        report[step + "Transient"] =
            monitor >= 0 && top >= 0 &&
            stack[static_cast<size_t>(top)].transientFor == stack[static_cast<size_t>(monitor)].id;
        report[step + "Above"] = monitor >= 0 && top > monitor;
    };
    check("opened");
    // A layout chosen in the manager's list of layouts.
    const std::optional<RoadNode> label = roadWaitForNode(road, roadByRoleAndName("label", "Layouts"), 30s);
    std::optional<RoadNode> combo;
    if (label) {
        const LayoutRect near = label->rect;
        combo = roadWaitForNode(
            road,
            [near](const RoadNode& node) {
                return node.role == "combo box" && node.rect.top >= near.top - 5 && node.rect.top <= near.bottom + 60 &&
                       node.rect.left >= near.left - 400 && node.rect.left <= near.right + 400;
            },
            30s);
    }
    report["layoutChosen"] = false;
    if (combo && roadClickNode(road, *combo)) {
        if (const std::optional<RoadNode> item =
                roadWaitForNode(road, roadByRoleAndName("list item", "Demo timeline"), 20s)) {
            report["layoutChosen"] = roadClickNode(road, *item);
        }
    }
    road.grab("manager-layout-chosen");
    check("chosen");
    road.click(5, kRoadWideHeight / 2);
    road.grab("manager-after-click");
    check("clicked");
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupManagerStackingRoad_peer_netns_slow : public AccessibleRoadTest<> {
protected:
    void SetUp() override
    {
        AccessibleRoadTest<>::SetUp();
        if (!IsSkipped()) {
            VEXOR_REQUIRE_PROGRAM(windowManager, "openbox");
            VEXOR_REQUIRE_PROGRAM(properties, "xprop");
        }
    }
};

// The layout manager is a tool window of the monitor window: above it when it opens, after a layout is
// chosen in it and after a click on the monitor window.
TEST_F(SetupManagerStackingRoad_peer_netns_slow, TheLayoutManagerStaysAboveTheMonitorWindow)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(managerStackingBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", "?"), "") << report.dump(2);
    EXPECT_TRUE(report.value("layoutChosen", false)) << report.dump(2);
    for (const char* step : {"opened", "chosen", "clicked"}) {
        EXPECT_TRUE(report.value(std::string(step) + "Transient", false)) << step << report.dump(2);
        EXPECT_TRUE(report.value(std::string(step) + "Above", false)) << step << report.dump(2);
    }
    EXPECT_TRUE(report.value("clientEnded", false));
}

// The window ids of xprop's lines, as the stacking order reads them.
TEST(RoadWindowIds, XpropWindowListsAreRead)
{
    EXPECT_EQ(roadWindowIds("_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600003"),
              (std::vector<unsigned long>{0x400007, 0x600003}));
    EXPECT_EQ(roadWindowIds("WM_TRANSIENT_FOR(WINDOW): window id # 0x1a00005"),
              (std::vector<unsigned long>{0x1a00005}));
    EXPECT_TRUE(roadWindowIds("_NET_CLIENT_LIST_STACKING:  not found.").empty());
    EXPECT_TRUE(roadWindowIds("").empty());
}
