// Text fields of the setup pages given back their stored text, walked through the built client against the
// demonstration site as its administrator: a field left with the text it had is no change (Apply, or Save and
// Revert, stay grey, and leaving the page asks nothing), and a character typed and erased again greys them
// before the field is left. A camera name the field refuses stays on the field alone: the device list keeps the camera's
// stored name. The client is read as a screen reader reads it (app_road_accessible.h).
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"

#include <QImage>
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

constexpr char kTypedBackRefusedStart[] = "nnnnnnnnnn";

bool typedBackClick(Road& road, const std::function<bool(const RoadNode&)>& test, std::chrono::seconds timeout = 60s)
{
    const std::optional<RoadNode> node = roadWaitForNode(road, test, timeout);
    return node && roadClickNode(road, *node);
}

bool typedBackTab(Road& road, const std::string& tab)
{
    return typedBackClick(road, roadByRoleAndName("page tab", tab));
}

// Whether a node of the list left of that edge shows the text.
std::function<bool(const RoadNode&)> typedBackListShows(int listEdge, const std::string& text)
{
    return [listEdge, text](const RoadNode& node) {
        return node.has("showing") && node.rect.right <= listEdge && node.rect.top >= 100 &&
               (node.name == text || node.text == text);
    };
}

// The devices page with its first camera shown.
bool typedBackFirstCamera(Road& road)
{
    const double scale = road.screen().scale;
    return typedBackTab(road, "Devices") && road.click(static_cast<int>(120 * scale), static_cast<int>(195 * scale)) &&
           roadWaitForNode(
               road,
               [](const RoadNode& node) {
                   return node.role == "text" && node.name == "Name" && node.has("showing") && !node.text.empty();
               },
               60s)
               .has_value();
}

// The servers page with the site's recording server chosen.
bool typedBackSiteServer(Road& road)
{
    const int listEdge = static_cast<int>(379 * road.screen().scale);
    return typedBackTab(road, "Servers") && typedBackTab(road, "General") &&
           typedBackClick(road, typedBackListShows(listEdge, "Demonstration site"), 30s) &&
           roadWaitForNode(
               road,
               [](const RoadNode& node) {
                   return node.role == "text" && node.name == "Short description" && node.text == "Demonstration site";
               },
               30s)
               .has_value();
}

// A text field of a setup page, by the label beside it.
struct TypedBackRow {
    std::string key;
    std::function<bool(Road&)> reach;
    std::string field;
    // The buttons of the page's changes: the devices page applies its camera, the others save and revert.
    std::vector<std::string> buttons;
};

std::vector<TypedBackRow> typedBackRows()
{
    return {
        {"camera name", typedBackFirstCamera, "Name", {"Apply"}},
        {"camera port", typedBackFirstCamera, "Port", {"Apply"}},
        {"camera user name", typedBackFirstCamera, "User name", {"Apply"}},
        {"camera video channel", typedBackFirstCamera, "Video channel", {"Apply"}},
        {"server short description", typedBackSiteServer, "Short description", {"Save", "Revert"}},
    };
}

class TypedBackWalk {
public:
    TypedBackWalk()
        : road_({"setup_typed_back", {kRoadWideWidth, kRoadWideHeight, 1.0}, {"--default-ports"}, {}, {}, true})
    {
    }

    nlohmann::json run()
    {
        if (!road_.ok() || road_.startClient().empty()) {
            return road_.failure(road_.stoppedAt().empty() ? "start" : road_.stoppedAt(), road_.why());
        }
        if (!adminRoadLogIn(road_, report_) || !adminRoadEnterSetup(road_, report_)) {
            return report_;
        }
        for (const TypedBackRow& row : typedBackRows()) {
            walkRow(row, report_["rows"][row.key]);
        }
        refusedName(report_["refusedName"]);
        report_["clientEnded"] = road_.stopClient();
        report_["stoppedAt"] = "";
        return report_;
    }

private:
    std::optional<RoadNode> field(const std::string& name)
    {
        return roadWaitForNode(
            road_,
            [&name](const RoadNode& node) {
                return node.role == "text" && node.name == name && node.has("editable") && node.has("showing");
            },
            30s);
    }

    bool lit(const std::string& button, std::chrono::seconds timeout)
    {
        return roadWaitForNode(road_, adminRoadEnabledButton(button), timeout).has_value();
    }

    // Whether a button of the row's lights within a few seconds of a step that should leave them grey.
    bool anyLit(const TypedBackRow& row)
    {
        for (const std::string& button : row.buttons) {
            if (lit(button, button == row.buttons.front() ? 4s : 1s)) {
                return true;
            }
        }
        return false;
    }

    void walkRow(const TypedBackRow& row, nlohmann::json& seen)
    {
        const std::optional<RoadNode> found = row.reach(road_) ? field(row.field) : std::nullopt;
        if (!found) {
            seen["stoppedAt"] = "reach";
            return;
        }
        const std::string stored = found->text;
        seen["stored"] = stored;
        const size_t mark = road_.site().received().size();
        // Typed back whole and left.
        if (!roadClickNode(road_, *found) || !road_.key("ctrl+a") || !road_.type(stored) || !road_.key("Tab")) {
            seen["stoppedAt"] = "type back";
            return;
        }
        seen["litAfterTypedBack"] = anyLit(row);
        // A character typed lights the first button; erased again before the field is left, it is grey again.
        if (!roadClickNode(road_, *found) || !road_.key("End") || !road_.type("1")) {
            seen["stoppedAt"] = "type more";
            return;
        }
        seen["litAfterCharacter"] = lit(row.buttons.front(), 10s);
        if (!road_.key("BackSpace")) {
            seen["stoppedAt"] = "erase";
            return;
        }
        seen["litAfterErased"] = anyLit(row);
        road_.key("Tab");
        road_.grab(row.key + "-typed-back");
        // Leaving the page asks nothing.
        if (!typedBackTab(road_, "POS")) {
            seen["stoppedAt"] = "leave";
            return;
        }
        const std::optional<RoadNode> no = roadWaitForNode(road_, adminRoadEnabledButton("No"), 4s);
        seen["askedOnLeaving"] = no.has_value();
        if (no) {
            roadClickNode(road_, *no);
        }
        seen["writes"] = road_.site().received().size() - mark;
        seen["stoppedAt"] = "";
    }

    // A page of 10,000 characters pasted over the first camera's name: refused on the field, while the list
    // keeps the stored name.
    void refusedName(nlohmann::json& seen)
    {
        const std::optional<RoadNode> found = typedBackFirstCamera(road_) ? field("Name") : std::nullopt;
        if (!found) {
            seen["stoppedAt"] = "reach";
            return;
        }
        const std::string stored = found->text;
        seen["stored"] = stored;
        // The list's rows paint their names and give none to a reader: the first row is looked at on the
        // screen, before the typing and after the refusal.
        const double scale = road_.screen().scale;
        const LayoutRect firstRow{static_cast<int>(20 * scale), static_cast<int>(175 * scale),
                                  static_cast<int>(350 * scale), static_cast<int>(215 * scale)};
        const auto paste = [this](int times) {
            std::vector<std::string> argv{"xdotool", "key", "--delay", "20"};
            for (int i = 0; i < times; ++i) {
                argv.emplace_back("ctrl+v");
            }
            return roadRun(argv, road_.tools()).ok;
        };
        if (!roadClickNode(road_, *found) || !road_.key("ctrl+a")) {
            seen["stoppedAt"] = "field";
            return;
        }
        const QImage before = road_.grab("name-before");
        seen["rowShowsText"] = roadShowsText(before, firstRow);
        // Ten typed, copied and pasted on to 250; the 250 copied and pasted on to 10,000.
        const bool typed = road_.type(kTypedBackRefusedStart) && road_.key("ctrl+a") && road_.key("ctrl+c") &&
                           road_.key("End") && paste(24) && road_.key("ctrl+a") && road_.key("ctrl+c") &&
                           road_.key("End") && paste(39) && road_.key("Tab");
        if (!typed) {
            seen["stoppedAt"] = "typing";
            return;
        }
        const std::string reason = "Camera name is too long: at most 256 characters";
        seen["refused"] =
            roadWaitForNode(
                road_, [&reason](const RoadNode& node) { return node.name == reason && node.has("showing"); }, 20s)
                .has_value();
        const QImage after = road_.grab("refused-name");
        seen["rowDifference"] = roadGreyDifference(before, after, firstRow);
        // The stored name typed back, so that the client ends without a question.
        const std::optional<RoadNode> again = field("Name");
        if (!again || !roadClickNode(road_, *again) || !road_.key("ctrl+a") || !road_.type(stored) ||
            !road_.key("Tab")) {
            seen["stoppedAt"] = "name back";
            return;
        }
        seen["stoppedAt"] = "";
    }

    Road road_;
    nlohmann::json report_;
};

class SetupTypedBackRoad_peer_netns_slow : public AccessibleRoadTest<::testing::Test> {};

TEST_F(SetupTypedBackRoad_peer_netns_slow, AFieldLeftWithItsStoredTextIsNoChangeAndTheListKeepsARefusedName)
{
    const vexor::test::NamespaceRun run = roadRunInNamespace([] { return TypedBackWalk().run(); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);
    for (const TypedBackRow& row : typedBackRows()) {
        SCOPED_TRACE(row.key);
        const nlohmann::json& seen = report["rows"][row.key];
        ASSERT_EQ(seen.value("stoppedAt", std::string("?")), "") << seen.dump(1);
        EXPECT_FALSE(seen.value("litAfterTypedBack", true)) << "the stored text typed back is no change";
        EXPECT_TRUE(seen.value("litAfterCharacter", false)) << "a typed character is a change";
        EXPECT_FALSE(seen.value("litAfterErased", true)) << "erased again, it is none";
        EXPECT_FALSE(seen.value("askedOnLeaving", true)) << "leaving an unchanged page asks nothing";
        EXPECT_EQ(seen.value("writes", -1), 0) << seen.dump(1);
    }
    const nlohmann::json& refused = report["refusedName"];
    ASSERT_EQ(refused.value("stoppedAt", std::string("?")), "") << refused.dump(1);
    EXPECT_TRUE(refused.value("rowShowsText", false)) << "the first row shows its name: " << refused.dump(1);
    EXPECT_TRUE(refused.value("refused", false)) << refused.dump(1);
    // A row that took the refused text would read "nnnn…" instead of the name.
    EXPECT_LT(refused.value("rowDifference", 255.0), 1.0) << "the list keeps the stored name: " << refused.dump(1);
    EXPECT_TRUE(report.value("clientEnded", false));
}

}  // namespace
