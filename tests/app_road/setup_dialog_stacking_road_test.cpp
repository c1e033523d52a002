// The setup mode's dialogs under a real window manager (openbox on the road's display): the Edge Server
// page's "Add Edge Server" dialog is transient for the monitor window, stacks above it when it opens and
// stays above it after a click on the monitor window, and lies inside the screen; the setup pages' dialogs
// close on Escape, asking first over a typed edit in a box centred over the dialog that asks; the failover and
// user-management add dialogs carry the window manager's title bar, which says their title once. The client is read as a screen reader reads it (app_road_accessible.h); the
// stacking order and the frames are the window manager's.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_window_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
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
// screen, transient for the window that opened it and above it, and closed by Escape; opened again and typed
// into, Escape asks "Discard the changes?" first, No keeps the dialog, and Cancel closes it.
struct StackingDialogRow {
    const char* tab;
    const char* opener;  // the button's name or tool tip
    const char* marker;  // a text only the dialog shows
    // Opened again and typed into, Escape asks before the edit goes.
    bool asks;
};

constexpr StackingDialogRow kStackingDialogRows[] = {
    {"Edge Server", "Add Edge Server", "Cancel", true},
    {"Viewer Macros", "Add new viewerMacro", "Macro Rules", true},
    {"Layouts", "Add a new layout", "New Layout", true},
    {"Servers", "Add New Server", "Cancel", false},
    {"Server Macros", "Add new serverMacro", "Macro Rules", true},
    {"Profiles", "Add new profile", "Cancel", false},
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

// Reads the client's tree until no node passes the test, or the time runs out.
bool stackingWaitAbsent(Road& road, const std::function<bool(const RoadNode&)>& test, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        if (tree && tree->find(test) == nullptr) {
            return true;
        }
        if (road.client() == nullptr || road.client()->wait(200ms).ended) {
            break;
        }
    }
    return false;
}

// The enabled button once two reads in a row find it at the same place.
std::optional<RoadNode> stackingSettledButton(Road& road, const std::string& name)
{
    std::optional<RoadNode> last = roadWaitForNode(road, adminRoadEnabledButton(name), 20s);
    for (int read = 0; last && read < 20; ++read) {
        const std::optional<RoadNode> again = roadWaitForNode(road, adminRoadEnabledButton(name), 5s);
        if (again && again->rect.left == last->rect.left && again->rect.top == last->rect.top) {
            return again;
        }
        last = again;
    }
    return std::nullopt;
}

// The dialog's own button of that name once it stands still: the last in the reader's tree (a dialog comes after
// the window under it, whose page may hold a button of the same name).
std::optional<RoadNode> stackingDialogButton(Road& road, const std::string& name)
{
    if (!stackingSettledButton(road, name)) {
        return std::nullopt;
    }
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    if (!tree) {
        return std::nullopt;
    }
    const std::vector<const RoadNode*> buttons = tree->findAll(adminRoadEnabledButton(name));
    return buttons.empty() ? std::nullopt : std::optional<RoadNode>(*buttons.back());
}

// The text input the dialog put the keyboard in, else the last editable text of that name (a dialog comes
// after the window under it in the reader's tree).
std::optional<RoadNode> stackingDialogInput(Road& road, const std::string& name)
{
    if (const std::optional<RoadNode> focused = roadWaitForNode(
            road,
            [](const RoadNode& node) {
                return node.role == "text" && node.has("editable") && node.has("showing") && node.has("focused");
            },
            5s)) {
        return focused;
    }
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    if (!tree) {
        return std::nullopt;
    }
    const std::vector<const RoadNode*> named = tree->findAll([&name](const RoadNode& node) {
        return node.role == "text" && node.name == name && node.has("editable") && node.has("showing");
    });
    return named.empty() ? std::nullopt : std::optional<RoadNode>(*named.back());
}

nlohmann::json stackingRectJson(const LayoutRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The question's window while it stands: transient for the dialog that asks, its frame centred over the
// dialog's and inside the screen.
void stackingQuestionPlace(Road& road, unsigned long dialog, nlohmann::json& seen)
{
    const std::vector<RoadManagedWindow> stack = roadStackingOrder(road);
    seen["questionStack"] = stackingDescribe(stack);
    const auto question = std::find_if(stack.rbegin(), stack.rend(), [dialog](const RoadManagedWindow& window) {
        return window.transientFor == dialog && window.id != dialog;
    });
    seen["questionTransient"] = dialog != 0 && question != stack.rend();
    const std::optional<LayoutRect> asking = roadWindowFrame(road, dialog);
    const std::optional<LayoutRect> box =
        question != stack.rend() ? roadWindowFrame(road, question->id) : std::optional<LayoutRect>();
    if (!asking || !box) {
        return;
    }
    seen["dialogFrame"] = stackingRectJson(*asking);
    seen["questionFrame"] = stackingRectJson(*box);
    // In the screen's pixels: a pixel of the client's own at either scale, and the halves of odd sizes.
    const int near = static_cast<int>(2 * road.screen().scale) + 1;
    const int across = (box->left + box->right) / 2 - (asking->left + asking->right) / 2;
    const int down = (box->top + box->bottom) / 2 - (asking->top + asking->bottom) / 2;
    seen["questionOffCentre"] = {across, down};
    seen["questionCentred"] = std::abs(across) <= near && std::abs(down) <= near;
    seen["questionInside"] =
        box->left >= 0 && box->top >= 0 && box->right <= kRoadWideWidth && box->bottom <= kRoadWideHeight;
}

// Opened again and typed into: Escape asks before the edit goes, in a box centred over the dialog; No keeps the
// dialog with the edit, and Cancel still closes it without a question.
void stackingTypedEscape(Road& road, const char* opener, const char* marker, nlohmann::json& seen)
{
    const std::optional<RoadNode> button = roadWaitForNode(road, adminRoadButtonSaying(opener), 30s);
    if (!button || !roadClickNode(road, *button) || !roadWaitForNode(road, roadShowingText(marker), 30s)) {
        seen["typedStoppedAt"] = "reopen";
        return;
    }
    const std::optional<RoadNode> input = stackingDialogInput(road, "Name");
    if (!input || !roadClickNode(road, *input) || !road.key("End") || !road.type("1")) {
        seen["typedStoppedAt"] = "type";
        road.key("Escape");
        return;
    }
    const auto question = roadShowingText("Discard the changes?");
    // The dialog that asks: the highest managed window now.
    const std::vector<RoadManagedWindow> before = roadStackingOrder(road);
    const unsigned long dialog = before.empty() ? 0 : before.back().id;
    road.key("Escape");
    seen["askedWhenTyped"] = roadWaitForNode(road, question, 20s).has_value();
    road.grab(std::string("discard-question-") + opener);
    // Placed once its No button stands still (the box settles its size after it shows).
    const std::optional<RoadNode> settled = stackingSettledButton(road, "No");
    if (settled) {
        stackingQuestionPlace(road, dialog, seen);
    }
    // Return takes the question's default answer, No: the box has the keyboard while it stands.
    const std::optional<RoadNode> no = stackingSettledButton(road, "No");
    if (no) {
        road.key("Return");
    }
    road.grab(std::string("discard-kept-") + opener);
    // Kept: the question gone and the typed input still there.
    const LayoutRect at = input->rect;
    const auto typedInput = [at](const RoadNode& node) {
        return node.role == "text" && node.has("showing") && node.rect.left == at.left && node.rect.top == at.top;
    };
    seen["noFound"] = no.has_value();
    seen["questionGone"] = no.has_value() && stackingWaitAbsent(road, question, 20s);
    seen["inputKept"] = seen["questionGone"].get<bool>() && roadWaitForNode(road, typedInput, 10s).has_value();
    seen["keptOnNo"] = seen["inputKept"].get<bool>();
    if (!seen["keptOnNo"].get<bool>()) {
        if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
            for (const RoadNode* node : tree->findAll(question)) {
                seen["questionNodes"].push_back(node->role + " " + node->name +
                                                " showing=" + (node->has("showing") ? "1" : "0"));
            }
        }
        seen["typedInput"] = {input->name, input->text, stackingRectJson(input->rect)};
    }
    // Cancel drops the edit without a question, as it always did.
    const std::optional<RoadNode> cancel = stackingDialogButton(road, "Cancel");
    if (cancel) {
        roadClickNode(road, *cancel);
    }
    seen["closedByCancel"] = cancel.has_value() && stackingWaitAbsent(road, typedInput, 20s) &&
                             !roadWaitForNode(road, question, 2s).has_value();
    seen["typedStoppedAt"] = "";
    if (!seen["closedByCancel"].get<bool>()) {
        // Whatever stands is closed by the keyboard: Escape, and Yes (Tab from the default No) if asked.
        road.key("Escape");
        if (roadWaitForNode(road, question, 5s)) {
            road.key("Tab");
            road.key("Return");
        }
        stackingWaitAbsent(road, typedInput, 10s);
    }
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
        if (row.asks) {
            stackingTypedEscape(road, row.opener, row.marker, seen);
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
        if (!row.asks) {
            continue;
        }
        ASSERT_EQ(seen.value("typedStoppedAt", "?"), "") << seen.dump(2);
        EXPECT_TRUE(seen.value("askedWhenTyped", false)) << "Escape over a typed edit asks first: " << seen.dump(2);
        EXPECT_TRUE(seen.value("questionTransient", false)) << seen.dump(2);
        EXPECT_TRUE(seen.value("questionCentred", false)) << "the question over the dialog: " << seen.dump(2);
        EXPECT_TRUE(seen.value("questionInside", false)) << seen.dump(2);
        EXPECT_TRUE(seen.value("keptOnNo", false)) << seen.dump(2);
        EXPECT_TRUE(seen.value("closedByCancel", false)) << seen.dump(2);
    }
    EXPECT_TRUE(report.value("clientEnded", false));
}

INSTANTIATE_TEST_SUITE_P(Scales, SetupDialogsEscapeRoad_peer_netns_slow, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param > 1 ? std::string("Scale2") : std::string("Scale1");
                         });

// The add dialogs of the failover and user-management pages, reached from anywhere in the setup mode.
struct FramedDialogRow {
    const char* key;
    std::function<bool(Road&)> reach;
    const char* opener;  // the button's name or tool tip
    const char* marker;  // a text only the dialog shows
    // At 200 % too: the failover page's add buttons lie below the screen there, under the page's scroll bar.
    bool scaled = true;
};

bool framedClick(Road& road, const std::function<bool(const RoadNode&)>& test)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, test, 60s);
    return node && roadClickNode(road, *node);
}

// The setup mode's tab of that name scrolled into the screen (at 200 % the bar is wider than the screen and
// shows its arrows).
bool framedTabInView(Road& road, const std::string& tab)
{
    for (int step = 0; step < 20; ++step) {
        const std::optional<RoadNode> found = roadWaitForNode(road, roadByRoleAndName("page tab", tab), 30s);
        if (!found) {
            return false;
        }
        // The tab's middle left of the arrows (which lie over the bar's right end) can be clicked.
        const std::optional<RoadNode> back = roadWaitForNode(road, roadByRoleAndName("push button", "Scroll Left"), 1s);
        const int middle = (found->rect.left + found->rect.right) / 2;
        if (middle < (back ? back->rect.left : kRoadWideWidth)) {
            return true;
        }
        const std::optional<RoadNode> arrow =
            roadWaitForNode(road, roadByRoleAndName("push button", "Scroll Right"), 1s);
        if (!arrow || !roadClickNode(road, *arrow)) {
            return false;
        }
    }
    return false;
}

// The servers page's failover server chosen, then the Failover page and its own tab of that name.
bool framedFailoverTab(Road& road, const char* inner)
{
    if (!framedClick(road, roadByRoleAndName("page tab", "Servers"))) {
        return false;
    }
    const int listEdge = static_cast<int>(379 * road.screen().scale);
    const auto described = [](const RoadNode& node) {
        return node.role == "text" && node.name == "Short description" && node.text == "Failover server";
    };
    const std::optional<RoadNode> list = roadWaitForNode(
        road,
        [listEdge](const RoadNode& node) {
            return node.role == "list" && node.rect.right < listEdge && node.children.size() >= 2;
        },
        60s);
    bool chosen = false;
    for (const RoadNode& row : list ? list->children : std::vector<RoadNode>()) {
        if (!chosen && roadClickNode(road, row)) {
            chosen = roadWaitForNode(road, described, 10s).has_value();
        }
    }
    // The page's own tab of that name, below the setup mode's tab bar (which has a "Servers" tab too).
    const int barBottom = static_cast<int>(70 * road.screen().scale);
    return chosen && framedTabInView(road, "Failover") &&
           framedClick(road, roadByRoleAndName("page tab", "Failover")) &&
           framedClick(road, [inner, barBottom](const RoadNode& node) {
               return node.role == "page tab" && node.name == inner && node.has("showing") && node.rect.top > barBottom;
           });
}

std::vector<FramedDialogRow> framedDialogRows()
{
    return {
        {"failover server", [](Road& road) { return framedFailoverTab(road, "Servers"); }, "Add Server",
         "Add Monitored Server", false},
        {"failover client", [](Road& road) { return framedFailoverTab(road, "Clients"); }, "Add Client",
         "Add Failover Client", false},
        {"user",
         [](Road& road) {
             return framedClick(road, roadByRoleAndName("page tab", "User Management")) &&
                    framedClick(road, roadByRoleAndName("page tab", "Users"));
         },
         "Add User", "Password"},
    };
}

nlohmann::json framedDialogsBody(double scale)
{
    nlohmann::json report;
    Road road({scale > 1 ? "dialog_frames_2" : "dialog_frames",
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
    for (const FramedDialogRow& row : framedDialogRows()) {
        if (scale > 1 && !row.scaled) {
            continue;
        }
        nlohmann::json& seen = report["rows"][row.key];
        if (!row.reach(road)) {
            seen["stoppedAt"] = "reach";
            road.grab(std::string("unreached-") + row.key);
            if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
                seen["tree"] = tree->outline();
            }
            continue;
        }
        const std::vector<RoadManagedWindow> before = roadStackingOrder(road);
        const std::optional<RoadNode> opener = roadWaitForNode(road, adminRoadButtonSaying(row.opener), 60s);
        if (!opener || !roadClickNode(road, *opener)) {
            seen["stoppedAt"] = "opener";
            if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
                seen["tree"] = tree->outline();
            }
            continue;
        }
        if (!roadWaitForNode(road, roadShowingText(row.marker), 30s)) {
            seen["stoppedAt"] = "dialog";
            continue;
        }
        road.grab(std::string("framed-") + row.key);
        // The dialog: the managed window that was not there before.
        const std::vector<RoadManagedWindow> stack = roadStackingOrder(road);
        std::optional<RoadManagedWindow> dialog;
        for (const RoadManagedWindow& window : stack) {
            const bool old = std::any_of(before.begin(), before.end(),
                                         [&window](const RoadManagedWindow& known) { return known.id == window.id; });
            if (!old) {
                dialog = window;
            }
        }
        seen["stack"] = stackingDescribe(stack);
        seen["managed"] = dialog.has_value();
        seen["frameTop"] = dialog ? dialog->frameTop : -1;
        seen["transientAndAbove"] =
            dialog && dialog->transientFor != 0 && !stack.empty() && stack.back().id == dialog->id &&
            std::any_of(stack.begin(), stack.end() - 1,
                        [&dialog](const RoadManagedWindow& window) { return window.id == dialog->transientFor; });
        seen["title"] = dialog ? dialog->name : std::string();
        // Its buttons inside the screen.
        bool inside = false;
        if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
            inside = true;

            for (const RoadNode* button : tree->findAll([](const RoadNode& node) {
                     return node.role == "push button" && node.has("showing") && node.rect.width() > 0 &&
                            (node.name == "Ok" || node.name == "OK" || node.name == "Cancel");
                 })) {
                const int middle = (button->rect.top + button->rect.bottom) / 2;
                inside = inside && button->rect.left >= 0 && button->rect.top >= 0 &&
                         button->rect.right <= kRoadWideWidth && middle <= kRoadWideHeight;
            }
        }
        seen["inside"] = inside;
        // The title said once, by the frame: no label inside says it again once the frame is drawn.
        const std::string title = dialog ? dialog->name : std::string();
        seen["titleLabelGone"] = !title.empty() && stackingWaitAbsent(
                                                       road,
                                                       [&title](const RoadNode& node) {
                                                           return node.role == "label" && node.has("showing") &&
                                                                  (node.name == title || node.text == title);
                                                       },
                                                       20s);
        road.grab(std::string("framed-settled-") + row.key);
        road.key("Escape");
        seen["closedByEscape"] = dialog && stackingWaitGone(road, dialog->id, 20s);
        seen["stoppedAt"] = "";
    }
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupFramedDialogsRoad_peer_netns_slow : public SetupDialogStackingRoad_peer_netns_slow {};

// The failover and user-management add dialogs are windows of the window manager with its title bar (so they
// can be moved and closed as any window) that says their title once, transient for the monitor window and above
// it, inside the screen.
TEST_P(SetupFramedDialogsRoad_peer_netns_slow, TheAddDialogsHaveATitleBarAndStayAboveTheMonitorWindow)
{
    const double scale = GetParam();
    const vexor::test::NamespaceRun run = roadRunInNamespace([scale] { return framedDialogsBody(scale); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", "?"), "") << report.dump(2);
    for (const FramedDialogRow& row : framedDialogRows()) {
        if (scale > 1 && !row.scaled) {
            continue;
        }
        SCOPED_TRACE(row.key);
        const nlohmann::json seen = report["rows"].value(row.key, nlohmann::json::object());
        ASSERT_EQ(seen.value("stoppedAt", "?"), "") << seen.dump(2);
        EXPECT_TRUE(seen.value("managed", false)) << seen.dump(2);
        EXPECT_GT(seen.value("frameTop", -1), 0) << "a title bar: " << seen.dump(2);
        EXPECT_TRUE(seen.value("transientAndAbove", false)) << seen.dump(2);
        EXPECT_FALSE(seen.value("title", std::string()).empty()) << seen.dump(2);
        EXPECT_TRUE(seen.value("titleLabelGone", false)) << "the title once, in the frame: " << seen.dump(2);
        EXPECT_TRUE(seen.value("inside", false)) << seen.dump(2);
        EXPECT_TRUE(seen.value("closedByEscape", false)) << seen.dump(2);
    }
    EXPECT_TRUE(report.value("clientEnded", false));
}

INSTANTIATE_TEST_SUITE_P(Scales, SetupFramedDialogsRoad_peer_netns_slow, ::testing::Values(1.0, 2.0),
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

// The title bar's height of xprop's frame line, and its four sides.
TEST(RoadWindowIds, XpropFrameExtentsAreRead)
{
    EXPECT_EQ(roadFrameTop("_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 1"), 22);
    EXPECT_EQ(roadFrameTop("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"), 0);
    EXPECT_EQ(roadFrameTop("_NET_FRAME_EXTENTS:  not found."), -1);
    EXPECT_EQ(roadFrameExtents("_NET_FRAME_EXTENTS(CARDINAL) = 2, 3, 22, 4"), (std::array<int, 4>{2, 3, 22, 4}));
    EXPECT_FALSE(roadFrameExtents("_NET_FRAME_EXTENTS(CARDINAL) = 2, 3").has_value());
    EXPECT_FALSE(roadFrameExtents("_NET_FRAME_EXTENTS:  not found.").has_value());
}

// A window's place and size of xwininfo's report.
TEST(RoadWindowIds, XwininfoPlaceAndSizeAreRead)
{
    const std::string report = "xwininfo: Window id: 0x1a00007 \"Discard\"\n\n"
                               "  Absolute upper-left X:  810\n  Absolute upper-left Y:  -4\n"
                               "  Relative upper-left X:  0\n  Relative upper-left Y:  0\n"
                               "  Width: 400\n  Height: 152\n  Depth: 24\n";
    EXPECT_EQ(roadWindowInfoRect(report), (LayoutRect{810, -4, 1210, 148}));
    EXPECT_FALSE(roadWindowInfoRect("xwininfo: error: No such window").has_value());
}
