// Every name field of the setup mode, walked through the built client against the demonstration site as its
// administrator, as a person types into it: an empty name, another item's name where the list holds each name
// once, 257 characters and a pasted page of 10,000 characters. Each is refused on its field with the reason in
// words, and the site receives nothing for it. A dialog's typed name is dropped with Escape: the dialog asks
// first, No keeps the name, Yes closes the dialog, and the field is reached again for the next text. The client is read as a screen reader reads it
// (app_road_accessible.h).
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

// A showing node of that role and name.
std::function<bool(const RoadNode&)> namesRoadNode(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name && node.has("showing"); };
}

bool namesRoadClick(Road& road, const std::function<bool(const RoadNode&)>& test, std::chrono::seconds timeout = 30s)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, test, timeout);
    return node && roadClickNode(road, *node);
}

bool namesRoadTab(Road& road, const std::string& tab)
{
    return namesRoadClick(road, namesRoadNode("page tab", tab), 60s);
}

// The server list's row whose page describes the server so (the rows carry no names of their own).
bool namesRoadChooseServer(Road& road, const std::string& description)
{
    const int listEdge = static_cast<int>(400 * road.screen().scale);
    const std::optional<RoadNode> list = roadWaitForNode(
        road,
        [listEdge](const RoadNode& node) {
            return node.role == "list" && node.rect.right < listEdge && node.children.size() >= 2;
        },
        60s);
    if (!list) {
        return false;
    }
    const auto described = [&description](const RoadNode& node) {
        return node.role == "text" && node.name == "Short description" && node.text == description;
    };
    for (const RoadNode& row : list->children) {
        if (roadClickNode(road, row) && roadWaitForNode(road, described, 10s)) {
            return true;
        }
    }
    return false;
}

// The layout manager's first layout chosen in its list (the manager opens with none chosen, its edit button
// grey): the combo box right of the "Layout" label opened, the first layout taken with the keyboard.
bool namesRoadChooseFirstLayout(Road& road)
{
    const std::optional<RoadNode> label = roadWaitForNode(road, namesRoadNode("label", "Layout"), 60s);
    if (!label) {
        return false;
    }
    const LayoutRect row = label->rect;
    const bool opened = namesRoadClick(road, [row](const RoadNode& node) {
        return node.role == "combo box" && node.has("showing") && node.rect.left >= row.right - 5 &&
               node.rect.top < row.bottom && node.rect.bottom > row.top;
    });
    return opened && road.key("Down") && road.key("Return");
}

// One name field of the setup mode.
struct NamesRoadField {
    std::string key;
    // From anywhere in the setup mode to the field on the screen (a dialog opened where it is one).
    std::function<bool(Road&)> reach;
    std::string field;  // the text field's accessible name
    // In a dialog: it is opened for each text and closed with Escape after it; a page's field is reached once
    // and given its text back at the end.
    bool dialog = false;
    std::string what;  // what the reasons call it
    // Names other items of the list hold (the first the field does not show is typed); none: no uniqueness.
    std::vector<std::string> taken;
    bool host = false;
};

std::vector<NamesRoadField> namesRoadFields()
{
    const auto tabThen = [](std::string tab, std::function<bool(Road&)> then) {
        return [tab, then](Road& road) { return namesRoadTab(road, tab) && (!then || then(road)); };
    };
    const auto button = [](std::string saying) {
        return [saying](Road& road) { return namesRoadClick(road, adminRoadButtonSaying(saying)); };
    };
    return {
        {"failover cluster name",
         tabThen("Servers",
                 [](Road& road) {
                     return namesRoadChooseServer(road, "Failover server") && namesRoadTab(road, "Failover");
                 }),
         "Cluster Name",
         false,
         "Cluster name",
         {}},
        {"server short description",
         tabThen("Servers", [](Road& road) { return namesRoadChooseServer(road, "Demonstration site"); }),
         "Short description",
         false,
         "Short description",
         {}},
        {"server macro name",
         tabThen("Server Macros", button("Add new serverMacro")),
         "Name",
         true,
         "Macro name",
         {"Door alarm"}},
        {"layout name",
         tabThen("Layouts",
                 [button](Road& road) {
                     return namesRoadChooseFirstLayout(road) && button("Edit the selected layout name")(road);
                 }),
         "Name",
         true,
         "Layout name",
         {"Demo 2x2", "Demo timeline"}},
        {"monitor name",
         tabThen("Monitors",
                 [](Road& road) {
                     return namesRoadClick(road,
                                           [](const RoadNode& node) {
                                               return node.role == "list item" && node.rect.left < 760 &&
                                                      node.has("showing");
                                           }) &&
                            namesRoadClick(road, adminRoadButtonSaying("Edit selected monitorName"));
                 }),
         "Name",
         true,
         "Monitor name",
         {}},
        {"device group name",
         tabThen("Device Groups",
                 [](Road& road) { return namesRoadClick(road, namesRoadNode("table cell", "Entrance")); }),
         "Name",
         false,
         "Device group name",
         {"Demo tour"}},
        {"user scheme name",
         tabThen("User Schemes",
                 [](Road& road) {
                     return namesRoadClick(road, namesRoadNode("list item", "Day")) && namesRoadTab(road, "Details");
                 }),
         "Name",
         false,
         "Scheme name",
         {}},
        {"profile name",
         tabThen("Profiles", button("Add new profile")),
         "Name",
         true,
         "Profile name",
         {"Always", "Night"}},
        {"user name",
         tabThen("User Management",
                 [](Road& road) {
                     return namesRoadTab(road, "Users") &&
                            namesRoadClick(road, namesRoadNode("list item", "guard"), 60s);
                 }),
         "Name",
         false,
         "Name",
         {"Demo operator", "Demo administrator"}},
        {"citilog host", tabThen("Citilog", {}), "Citilog Host", false, "Citilog host", {}, true},
        {"user login name",
         tabThen("User Management",
                 [](Road& road) {
                     return namesRoadTab(road, "Users") &&
                            namesRoadClick(road, namesRoadNode("list item", "guard"), 60s);
                 }),
         "Username",
         false,
         "Username",
         {"demo", "demo-admin"}},
        {"viewer macro name", tabThen("Viewer Macros", button("Add new viewerMacro")), "Name", true, "Macro name", {}},
    };
}

// The texts typed into every field, in this order.
enum class NamesRoadText { empty, taken, most1, page };

const char* namesRoadTextName(NamesRoadText text)
{
    switch (text) {
    case NamesRoadText::empty:
        return "empty";
    case NamesRoadText::taken:
        return "taken";
    case NamesRoadText::most1:
        return "257";
    case NamesRoadText::page:
        return "10000";
    }
    return "?";
}

std::string namesRoadReason(const NamesRoadField& field, NamesRoadText text, const std::string& taken)
{
    switch (text) {
    case NamesRoadText::empty:
        return field.what + (field.host ? " can't be empty: type an address" : " can't be empty: type a name");
    case NamesRoadText::taken:
        return field.what + " \"" + taken + "\" already exists: choose another";
    case NamesRoadText::most1:
    case NamesRoadText::page:
        return field.what + " is too long: at most " + (field.host ? "255" : "256") + " characters";
    }
    return std::string();
}

// The field holding the keyboard's text: selected whole and typed over as a person does; a long text is typed
// in part and pasted on from the clipboard, as a page pasted into a field is.
bool namesRoadTypeOver(Road& road, const RoadNode& field, NamesRoadText text, const std::string& taken)
{
    if (!roadClickNode(road, field) || !road.key("ctrl+a")) {
        return false;
    }
    const auto paste = [&road](int times) {
        std::vector<std::string> argv{"xdotool", "key", "--delay", "20"};
        for (int i = 0; i < times; ++i) {
            argv.emplace_back("ctrl+v");
        }
        return roadRun(argv, road.tools()).ok;
    };
    switch (text) {
    case NamesRoadText::empty:
        // A change to empty: something typed, then erased.
        return road.type("n") && road.key("ctrl+a") && road.key("BackSpace");
    case NamesRoadText::taken:
        return road.type(taken);
    case NamesRoadText::most1:
    case NamesRoadText::page: {
        // Ten typed, copied and pasted on to 250.
        bool typed =
            road.type("nnnnnnnnnn") && road.key("ctrl+a") && road.key("ctrl+c") && road.key("End") && paste(24);
        if (text == NamesRoadText::most1) {
            return typed && road.type("nnnnnnn");
        }
        // The 250 copied and pasted on to 10,000.
        return typed && road.key("ctrl+a") && road.key("ctrl+c") && road.key("End") && paste(39);
    }
    }
    return false;
}

// The site's writes after the first `from`, as "kind text" lines.
std::vector<std::string> namesRoadWritesSince(Road& road, size_t from)
{
    std::vector<std::string> lines;
    const std::vector<vexor::test::DemoSiteWrite> writes = road.site().received();
    for (size_t i = from; i < writes.size(); ++i) {
        lines.push_back(writes[i].kind + " " + writes[i].text.substr(0, 200));
    }
    return lines;
}

// After Escape on a dialog holding a typed name: whether it asks to discard it (true) or closed at once
// (false, once its field is gone).
bool namesRoadDiscardAsked(Road& road, const NamesRoadField& field)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
            if (tree->find(roadShowingText("Discard the changes?")) != nullptr) {
                return true;
            }
            const bool fieldShows = tree->find([&field](const RoadNode& node) {
                return node.role == "text" && node.name == field.field && node.has("showing");
            }) != nullptr;
            if (!fieldShows) {
                return false;
            }
        }
        if (road.client() == nullptr || road.client()->wait(200ms).ended) {
            break;
        }
    }
    return false;
}

// Whether the dialog's name field still shows.
bool namesRoadFieldShows(Road& road, const NamesRoadField& field)
{
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    return tree && tree->find([&field](const RoadNode& node) {
        return node.role == "text" && node.name == field.field && node.has("showing");
    }) != nullptr;
}

// Escape on the dialog holding the typed text, answered as a person answers: where it asks, No (its default,
// Return) keeps the dialog with the text, and Escape again with Yes (Tab from No) lets it go; the dialog is then
// gone, so that the field is reached afresh for the next text.
void namesRoadEscapeDialog(Road& road, const NamesRoadField& field, nlohmann::json& seen)
{
    const auto question = roadShowingText("Discard the changes?");
    road.key("Escape");
    const bool asked = namesRoadDiscardAsked(road, field);
    seen["asked"] = asked;
    if (asked) {
        road.key("Return");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        bool kept = false;
        while (!kept && std::chrono::steady_clock::now() < deadline) {
            const std::optional<RoadNode> tree = roadAccessibleTree(road);
            kept = tree && tree->find(question) == nullptr && namesRoadFieldShows(road, field);
            if (!kept && (road.client() == nullptr || road.client()->wait(200ms).ended)) {
                break;
            }
        }
        seen["keptOnNo"] = kept;
        road.key("Escape");
        if (namesRoadDiscardAsked(road, field)) {
            road.key("Tab");
            road.key("Return");
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        closed = !namesRoadFieldShows(road, field);
        if (!closed && (road.client() == nullptr || road.client()->wait(200ms).ended)) {
            break;
        }
    }
    seen["closed"] = closed;
}

// Each text typed into the field: the reason it shows, and what the site received for it.
void namesRoadWalkField(Road& road, const NamesRoadField& field, nlohmann::json& report)
{
    const auto findField = [&road, &field] {
        return roadWaitForNode(
            road,
            [&field](const RoadNode& node) {
                return node.role == "text" && node.name == field.field && node.has("editable") && node.has("showing");
            },
            30s);
    };
    if (!field.dialog && !field.reach(road)) {
        report["stoppedAt"] = "reach";
        return;
    }
    std::optional<RoadNode> found = field.dialog ? std::nullopt : findField();
    const std::string original = found ? found->text : std::string();
    const size_t fieldMark = road.site().received().size();
    for (const NamesRoadText text :
         {NamesRoadText::empty, NamesRoadText::taken, NamesRoadText::most1, NamesRoadText::page}) {
        nlohmann::json& seen = report[namesRoadTextName(text)];
        if (field.dialog && (!field.reach(road) || !(found = findField()))) {
            seen["stoppedAt"] = "reach";
            continue;
        }
        if (!found) {
            seen["stoppedAt"] = "field";
            continue;
        }
        std::string taken;
        for (const std::string& name : field.taken) {
            if (taken.empty() && name != found->text) {
                taken = name;
            }
        }
        if (text == NamesRoadText::taken && taken.empty()) {
            seen["skipped"] = "the list may hold a name more than once";
            if (field.dialog) {
                road.key("Escape");
            }
            continue;
        }
        if (!namesRoadTypeOver(road, *found, text, taken)) {
            seen["stoppedAt"] = "typing";
            continue;
        }
        // A page's field is left as a person leaves it, with Tab, which commits what it takes; a dialog's Ok is
        // looked at instead of pressed.
        if (!field.dialog) {
            road.key("Tab");
        }
        const std::string reason = namesRoadReason(field, text, taken);
        seen["expected"] = reason;
        seen["refused"] =
            roadWaitForNode(
                road, [&reason](const RoadNode& node) { return node.name == reason && node.has("showing"); }, 20s)
                .has_value();
        if (field.dialog) {
            const std::optional<RoadNode> ok = roadWaitForNode(
                road,
                [](const RoadNode& node) {
                    return node.role == "push button" && (node.name == "Ok" || node.name == "OK") &&
                           node.has("showing");
                },
                10s);
            seen["okEnabled"] = !ok || ok->has("enabled");
        }
        road.grab(field.key + "-" + namesRoadTextName(text));
        // What came by the time the reason shows; a write sent late is caught by the field's wait below.
        seen["writes"] = namesRoadWritesSince(road, fieldMark);
        if (field.dialog) {
            // The typed name dropped: Escape asks first where the field holds other than it opened with.
            seen["edited"] = text != NamesRoadText::empty || !found->text.empty();
            namesRoadEscapeDialog(road, field, seen);
        } else {
            found = findField();
        }
    }
    // Nothing is to come for any of the texts: one wait a field for a write sent late, not one a text.
    if (road.site().waitForReceived("", fieldMark + 1, 5s)) {
        road.site().waitForReceived("", fieldMark + 2, 2s);
    }
    report["writes"] = namesRoadWritesSince(road, fieldMark);
    if (!field.dialog && found) {
        // The page's own name back, and a page with a Save bar reverted, so that leaving it asks nothing.
        if (roadClickNode(road, *found) && road.key("ctrl+a")) {
            road.type(original);
            road.key("Tab");
        }
        if (const std::optional<RoadNode> revert = roadWaitForNode(road, adminRoadEnabledButton("Revert"), 5s)) {
            roadClickNode(road, *revert);
            if (const std::optional<RoadNode> yes = roadWaitForNode(road, adminRoadEnabledButton("Yes"), 5s)) {
                roadClickNode(road, *yes);
            }
        }
    }
}

nlohmann::json namesRoadBody()
{
    nlohmann::json report;
    Road road({"setup_names", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true});
    if (!road.ok() || !adminRoadLogIn(road, report) || !adminRoadEnterSetup(road, report)) {
        return report.empty() ? road.failure("login", road.why()) : report;
    }
    for (const NamesRoadField& field : namesRoadFields()) {
        namesRoadWalkField(road, field, report["fields"][field.key]);
    }
    report["clientEnded"] = road.stopClient();
    report["stoppedAt"] = "";
    return report;
}

class SetupNamesRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

// Every name field refuses an empty name, another item's, 257 characters and a pasted page, each with its
// reason on the screen, and the site receives nothing for any of them.
TEST_F(SetupNamesRoad_peer_netns_slow, EveryNameFieldRefusesWithItsReasonAndSendsNothing)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace(namesRoadBody);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    for (const NamesRoadField& field : namesRoadFields()) {
        SCOPED_TRACE(field.key);
        const nlohmann::json& seen = report["fields"][field.key];
        ASSERT_FALSE(seen.contains("stoppedAt")) << seen.dump(1);
        EXPECT_TRUE(seen.value("writes", std::vector<std::string>{"(none recorded)"}).empty()) << seen.dump(1);
        for (const NamesRoadText text :
             {NamesRoadText::empty, NamesRoadText::taken, NamesRoadText::most1, NamesRoadText::page}) {
            const nlohmann::json& typed = seen[namesRoadTextName(text)];
            SCOPED_TRACE(namesRoadTextName(text));
            if (typed.contains("skipped")) {
                EXPECT_EQ(text, NamesRoadText::taken) << typed.dump(1);
                continue;
            }
            EXPECT_FALSE(typed.contains("stoppedAt")) << typed.dump(1);
            EXPECT_TRUE(typed.value("refused", false)) << typed.dump(1);
            EXPECT_FALSE(typed.value("okEnabled", false)) << "a dialog's Ok stays grey: " << typed.dump(1);
            if (field.dialog) {
                // Escape asks over a typed name, No keeps it, Yes closes the dialog; an untouched one closes.
                EXPECT_EQ(typed.value("asked", false), typed.value("edited", true)) << typed.dump(1);
                if (typed.value("asked", false)) {
                    EXPECT_TRUE(typed.value("keptOnNo", false)) << typed.dump(1);
                }
                EXPECT_TRUE(typed.value("closed", false)) << typed.dump(1);
            }
            EXPECT_TRUE(typed.value("writes", std::vector<std::string>{"(none recorded)"}).empty()) << typed.dump(1);
        }
    }
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
