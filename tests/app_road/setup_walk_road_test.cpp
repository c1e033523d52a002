// A walk through every setup page the administrator's rights give, through the built client against the
// demonstration site, at scale 1 and at QT_SCALE_FACTOR=2: logged in as "demo-admin", the setup mode entered,
// each tab of its bar opened (through the screen walk's plug-in, which reaches the tabs the bar's arrows hide
// at 200 %) and every tab of each page clicked as a person clicks it, read as a screen reader reads the client
// (app_road_accessible.h). On no page does an ERROR line come to the client's log without a message on the
// screen that says what failed; no page is left empty (a list of the site's items with no row and no word
// why); no stand-in text of the forms ("Hello world", "Successfully saved" before anything was saved) shows;
// no field lies beyond the screen where nothing scrolls it into view; the layout manager leaves the setup tab
// bar free and stands within the screen. At 200 % the servers page is grabbed and its rows checked on the
// pixels.
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_walk_client.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

// The forms' stand-in texts, which the pages replace before anything shows.
const std::vector<std::string> walkRoadStandIns = {"Hello world", "Successfully saved"};

// The roles of what a page shows a person.
const std::vector<std::string> walkRoadContentRoles = {
    "label",      "text",      "push button", "check box", "radio button",  "combo box",    "spin button",
    "table cell", "list item", "tree item",   "table",     "tree table",    "list",         "tree",
    "slider",     "page tab",  "canvas",      "image",     "password text", "toggle button"};

// The pages whose list the site sends empty: it holds no viewer macro until one is made.
const std::set<std::string> walkRoadSentEmpty = {"Viewer Macros", "User Management > Viewer Macros"};

const std::vector<std::string> walkRoadFieldRoles = {"text", "combo box", "spin button", "password text"};
const std::vector<std::string> walkRoadViewRoles = {"table", "tree table", "list", "tree"};
const std::vector<std::string> walkRoadRowRoles = {"table cell", "list item", "tree item"};

bool walkRoadIs(const RoadNode& node, const std::vector<std::string>& roles)
{
    return std::find(roles.begin(), roles.end(), node.role) != roles.end();
}

bool walkRoadShown(const RoadNode& node)
{
    return node.has("showing") && node.rect.width() > 0 && node.rect.height() > 0;
}

// What a node says: its name, else its text.
std::string walkRoadSays(const RoadNode& node)
{
    return node.name.empty() ? node.text : node.name;
}

// One page or page tab as the walk saw it.
struct WalkRoadView {
    std::string name;
    std::vector<std::string> texts;  // every label's and text's words on it
    std::vector<std::string> emptyLists;  // the item views that show no row
    std::vector<std::string> cutFields;  // the fields beyond the screen that no scrolling brings into view
    std::vector<std::string> standIns;
    size_t content = 0;
};

class SetupWalkRoad {
public:
    explicit SetupWalkRoad(int scale) : scale_(scale), socket_(sockets_.file("walk")), road_(options(scale, socket_)) {}

    nlohmann::json run()
    {
        if (!adminRoadLogIn(road_, report_)) {
            return report_;
        }
        const size_t beforeSetup = errorLines().size();
        if (!adminRoadEnterSetup(road_, report_)) {
            return report_;
        }
        // The bar's tabs, once the rights that follow the entry are applied.
        std::string tabs;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            tabs = request("tabs");
            if (std::count(tabs.begin(), tabs.end(), '\n') > 10) {
                break;
            }
            road_.waitForWindow("", "", 1s);
        }
        std::vector<std::string> names;
        std::istringstream lines(tabs);
        for (std::string line; std::getline(lines, line) && line != ".";) {
            names.push_back(line);
        }
        report_["tabs"] = names;
        // The first page's load is part of the entry.
        settle();
        const std::vector<std::string> afterEntry = errorLines();
        report_["entryErrors"] = std::vector<std::string>(
            afterEntry.begin() + static_cast<long>(std::min(beforeSetup, afterEntry.size())), afterEntry.end());
        seenErrors_ = afterEntry.size();
        for (size_t index = 0; index < names.size(); ++index) {
            walkTab(index, names[index]);
        }
        report_["views"] = views_;
        report_["stoppedAt"] = "";
        return report_;
    }

private:
    static Road::Options options(int scale, const std::string& socket)
    {
        Road::Options options;
        options.name = "setup_walk_x" + std::to_string(scale);
        options.screen = RoadScreen{kRoadWideWidth, kRoadWideHeight, static_cast<double>(scale)};
        options.clientEnvironment = {"QT_PLUGIN_PATH=" + roadBinaryDir() + "/tests/qt_plugins",
                                     "QT_QPA_GENERIC_PLUGINS=vexorscreenwalk", "VEXOR_SCREEN_WALK_SOCKET=" + socket};
        options.accessible = true;
        return options;
    }

    std::string request(const std::string& line) { return roadWalkRequest(socket_, line); }

    std::vector<std::string> errorLines() const
    {
        std::vector<std::string> found;
        for (const std::string& line : roadLogLines(road_, {"(ERROR)"})) {
            found.push_back(line.substr(0, 400));
        }
        return found;
    }

    // The mode's tab bar on the screen: the row of page tabs with the most tabs.
    std::optional<LayoutRect> modeBar(const RoadNode& tree) const
    {
        std::vector<const RoadNode*> tabs =
            tree.findAll([](const RoadNode& node) { return node.role == "page tab" && walkRoadShown(node); });
        std::optional<LayoutRect> bar;
        size_t most = 0;
        for (const RoadNode* tab : tabs) {
            const size_t inRow = static_cast<size_t>(std::count_if(
                tabs.begin(), tabs.end(), [tab](const RoadNode* other) { return other->rect.top == tab->rect.top; }));
            if (inRow > most) {
                most = inRow;
                bar = LayoutRect{0, tab->rect.top, road_.screen().width, tab->rect.bottom};
            }
        }
        return bar;
    }

    // The accessible objects of the page: those below the mode's tab bar.
    std::vector<const RoadNode*> pageNodes(const RoadNode& tree, int barBottom) const
    {
        return tree.findAll([barBottom](const RoadNode& node) {
            return walkRoadShown(node) && node.rect.top >= barBottom && walkRoadIs(node, walkRoadContentRoles);
        });
    }

    // What the page below the mode's tab bar shows, as the walk compares it between reads: the window's clock
    // above the bar moves on every second and is no part of the page.
    std::string pageOutline(const RoadNode& tree) const
    {
        const std::optional<LayoutRect> bar = modeBar(tree);
        std::string outline;
        for (const RoadNode* node : pageNodes(tree, bar ? bar->bottom : 0)) {
            outline += node->role + '|' + node->name + '|' + node->text + '\n';
        }
        return outline;
    }

    // Reads the page until what it shows stands still: two reads alike in a row with nothing "Loading", or 20 s
    // passed. Each read asks the client for every shown object, which is what the walk's time goes to: a read
    // alike the one before ends the wait at once. The client takes the click's events, which came first,
    // before it answers the read.
    std::optional<RoadNode> settle()
    {
        std::string was;
        std::optional<RoadNode> tree;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            tree = roadAccessibleTree(road_);
            const std::string now = tree ? pageOutline(*tree) : std::string();
            const bool ready = !now.empty() && now.find("Loading") == std::string::npos;
            if (ready && now == was) {
                break;
            }
            was = ready ? now : std::string();
            if (road_.client() == nullptr || road_.client()->wait(50ms).ended) {
                break;
            }
        }
        return tree;
    }

    WalkRoadView look(const std::string& name, const RoadNode& tree, int barBottom)
    {
        WalkRoadView view;
        view.name = name;
        for (const RoadNode* node : pageNodes(tree, barBottom)) {
            ++view.content;
            const std::string says = walkRoadSays(*node);
            if ((node->role == "label" || node->role == "text") && !says.empty()) {
                view.texts.push_back(says.substr(0, 120));
            }
            for (const std::string& standIn : walkRoadStandIns) {
                if (says.find(standIn) != std::string::npos || node->text.find(standIn) != std::string::npos) {
                    view.standIns.push_back(node->role + " '" + says + "'");
                }
            }
            if (walkRoadIs(*node, walkRoadViewRoles) &&
                node->find([](const RoadNode& row) { return walkRoadIs(row, walkRoadRowRoles); }) == nullptr) {
                view.emptyLists.push_back(node->role + " '" + node->name + "' at " + std::to_string(node->rect.left) +
                                          "," + std::to_string(node->rect.top));
            }
        }
        cutFields(tree, false, view.cutFields);
        return view;
    }

    // The look at a settled page; a list empty without a word why is read again for up to 10 s, as a page whose
    // answer is on its way shows it for a moment (the page's fault only when it stays so). The tree is the last
    // one read.
    WalkRoadView lookSettled(const std::string& name, std::optional<RoadNode>& tree, int barBottom)
    {
        WalkRoadView view = look(name, *tree, barBottom);
        const auto until = std::chrono::steady_clock::now() + 10s;
        const auto leftEmpty = [&name](const WalkRoadView& seen) {
            return !seen.emptyLists.empty() && walkRoadSentEmpty.count(name) == 0 &&
                   std::none_of(seen.texts.begin(), seen.texts.end(), roadIsMessage);
        };
        while (leftEmpty(view) && std::chrono::steady_clock::now() < until) {
            std::optional<RoadNode> again = settle();
            if (!again) {
                break;
            }
            tree = std::move(again);
            view = look(name, *tree, barBottom);
        }
        return view;
    }

    // Whether the node scrolls what it holds: a child of it holds a scroll bar that shows (a scroll area's
    // viewport beside its scroll bars).
    static bool scrolls(const RoadNode& node)
    {
        return std::any_of(node.children.begin(), node.children.end(), [](const RoadNode& child) {
            return child.find([](const RoadNode& part) { return part.role == "scroll bar" && walkRoadShown(part); }) !=
                   nullptr;
        });
    }

    // The fields that lie beyond the screen where nothing that scrolls holds them, and the scrolling parts that
    // lie beyond it themselves.
    void cutFields(const RoadNode& node, bool scrolled, std::vector<std::string>& cut) const
    {
        const bool pane = scrolls(node);
        const bool beyond = node.rect.left < 0 || node.rect.top < 0 || node.rect.right > road_.screen().width ||
                            node.rect.bottom > road_.screen().height;
        if (walkRoadShown(node) && beyond && ((walkRoadIs(node, walkRoadFieldRoles) && !scrolled) || pane)) {
            cut.push_back(node.role + " '" + node.name + "' at " + std::to_string(node.rect.left) + "," +
                          std::to_string(node.rect.top) + " " + std::to_string(node.rect.width()) + "x" +
                          std::to_string(node.rect.height()));
        }
        for (const RoadNode& child : node.children) {
            cutFields(child, scrolled || pane, cut);
        }
    }

    nlohmann::json viewJson(const WalkRoadView& view, const std::vector<std::string>& errors) const
    {
        const bool said = std::any_of(view.texts.begin(), view.texts.end(), roadIsMessage);
        return {{"name", view.name},           {"content", view.content},   {"emptyLists", view.emptyLists},
                {"cutFields", view.cutFields}, {"standIns", view.standIns}, {"errors", errors},
                {"messageShown", said},        {"texts", view.texts}};
    }

    // The ERROR lines logged since the last look.
    std::vector<std::string> newErrors()
    {
        const std::vector<std::string> all = errorLines();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seenErrors_, all.size())), all.end());
        seenErrors_ = all.size();
        return fresh;
    }

    void walkTab(size_t index, const std::string& name)
    {
        const std::string answer = request("tab " + std::to_string(index));
        if (answer != name + "\n.\n") {
            views_.push_back({{"name", name}, {"opened", answer}});
            return;
        }
        std::optional<RoadNode> tree = settle();
        const std::string screen = "tab" + std::to_string(index);
        const QImage shot = road_.grab(screen);
        if (!tree) {
            views_.push_back({{"name", name}, {"opened", "no accessible tree"}});
            return;
        }
        const std::optional<LayoutRect> bar = modeBar(*tree);
        const int barBottom = bar ? bar->bottom : 0;
        if (bar) {
            modeBar_ = *bar;
        }
        views_.push_back(viewJson(lookSettled(name, tree, barBottom), newErrors()));
        if (name == "Layouts") {
            layoutManager(*tree);
        }
        if (scale_ == 2 && name == "Servers") {
            serversPixels(*tree, shot, barBottom);
        }
        // The page's own tabs, each clicked, and the tabs they show in turn.
        std::set<std::string> clicked;
        // The tree the last settle read stands for the page as it is now: no read of its own.
        std::optional<RoadNode> now = tree;
        for (int round = 0; round < 40 && now; ++round) {
            const RoadNode* next = now->find([&](const RoadNode& node) {
                return node.role == "page tab" && walkRoadShown(node) && node.rect.top >= barBottom &&
                       node.has("enabled") && clicked.count(node.name) == 0 && !node.has("selected");
            });
            // The tab shown first counts as clicked.
            for (const RoadNode* selected : now->findAll([&](const RoadNode& node) {
                     return node.role == "page tab" && node.rect.top >= barBottom && node.has("selected");
                 })) {
                clicked.insert(selected->name);
            }
            if (next == nullptr) {
                break;
            }
            const RoadNode tab = *next;
            clicked.insert(tab.name);
            if (!roadClickNode(road_, tab)) {
                views_.push_back({{"name", name + " > " + tab.name}, {"opened", "not clicked"}});
                continue;
            }
            now = settle();
            road_.grab(screen + "-" + std::to_string(clicked.size()));
            if (now) {
                views_.push_back(viewJson(lookSettled(name + " > " + tab.name, now, barBottom), newErrors()));
            }
        }
    }

    // The layout manager, a window of its own over the monitor window, lies below the setup tab bar.
    void layoutManager(const RoadNode& tree)
    {
        // Its title label heads it.
        const RoadNode* manager = tree.find([](const RoadNode& node) {
            return node.role == "label" && node.name == "Layout manager" && walkRoadShown(node);
        });
        if (manager == nullptr) {
            report_["layoutManager"] = "none";
            return;
        }
        report_["layoutManager"] = {{"top", manager->rect.top},
                                    {"barBottom", modeBar_.bottom},
                                    {"left", manager->rect.left},
                                    {"right", manager->rect.right},
                                    {"geometry", request("geometry foLayoutManager")}};
    }

    // At 200 %: the servers list's rows drawn where the list says they are.
    void serversPixels(const RoadNode& tree, const QImage& shot, int barBottom)
    {
        std::vector<const RoadNode*> rows = tree.findAll([barBottom](const RoadNode& node) {
            return walkRoadShown(node) && walkRoadIs(node, walkRoadRowRoles) && node.rect.top >= barBottom &&
                   !node.name.empty();
        });
        nlohmann::json& pixels = report_["serversPixels"];
        pixels["rows"] = rows.size();
        int drawn = 0;
        for (const RoadNode* row : rows) {
            drawn += roadShowsText(shot, row->rect) ? 1 : 0;
        }
        pixels["drawn"] = drawn;
        pixels["tabBarSpread"] = roadSpread(shot, modeBar_);
    }

    int scale_;
    vexor::test::TempDir sockets_;
    std::string socket_;
    Road road_;
    nlohmann::json report_ = nlohmann::json::object();
    nlohmann::json views_ = nlohmann::json::array();
    size_t seenErrors_ = 0;
    LayoutRect modeBar_;
};

class SetupWalkRoad_peer_netns_slow : public AccessibleRoadTest<::testing::TestWithParam<int>> {};

TEST_P(SetupWalkRoad_peer_netns_slow, EverySetupPageShowsWhatItLoadsAndSaysWhatFailed)
{
    const int scale = GetParam();
    const vexor::test::NamespaceRun run = roadRunInNamespace([scale] { return SetupWalkRoad(scale).run(); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);

    EXPECT_TRUE(report["entryErrors"].empty()) << "entering the setup mode: " << report["entryErrors"].dump(1);
    const std::vector<std::string> tabs = report["tabs"].get<std::vector<std::string>>();
    EXPECT_GE(tabs.size(), 15U) << report["tabs"].dump();
    size_t views = 0;
    for (const nlohmann::json& view : report["views"]) {
        const std::string name = view.value("name", std::string());
        SCOPED_TRACE(name + " at scale " + std::to_string(scale) + ": " + view.dump());
        ++views;
        ASSERT_FALSE(view.contains("opened")) << "the page did not open";
        EXPECT_GT(view.value("content", 0), 0) << "nothing shows";
        if (!view["errors"].empty()) {
            EXPECT_TRUE(view.value("messageShown", false)) << "an ERROR in the log with no word on the page";
        }
        if (walkRoadSentEmpty.count(name) == 0) {
            EXPECT_TRUE(view["emptyLists"].empty() || view.value("messageShown", false)) << "a list left empty";
        }
        EXPECT_TRUE(view["standIns"].empty());
        EXPECT_TRUE(view["cutFields"].empty()) << "a field beyond the screen that no scrolling reaches";
    }
    EXPECT_GT(views, tabs.size()) << "the pages' own tabs were walked too";

    const nlohmann::json& manager = report["layoutManager"];
    ASSERT_TRUE(manager.is_object()) << manager.dump();
    EXPECT_GE(manager.value("top", 0), manager.value("barBottom", 1)) << "the layout manager covers the tab bar";
    // Its window within the screen (the client's pixels): what it cannot show, it scrolls.
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::sscanf(manager.value("geometry", std::string()).c_str(), "%d %d %d %d", &x, &y, &width, &height), 4)
        << manager.dump();
    EXPECT_GE(y, 0) << manager.dump();
    EXPECT_LE(y + height, kRoadWideHeight / scale) << "the layout manager reaches below the screen: " << manager.dump();
    if (scale == 2) {
        const nlohmann::json& pixels = report["serversPixels"];
        EXPECT_GT(pixels.value("rows", 0), 0) << pixels.dump();
        EXPECT_EQ(pixels.value("drawn", -1), pixels.value("rows", 0)) << pixels.dump();
        EXPECT_GT(pixels.value("tabBarSpread", 0.0), 5.0) << pixels.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SetupWalkRoad_peer_netns_slow, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

}  // namespace
