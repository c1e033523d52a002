// The setup pages that have Save and Revert, walked through the built client against the demonstration site
// as its administrator, one row of a table a page: a good value typed (Save and Revert light before the field
// is left) and the field left (nothing sent), Save
// (one write of that page's record, carrying the value, and nothing of another page), a second edit undone by
// Revert and a third by "No" on leaving the tab (each puts back what the site holds, nothing sent), each bad
// value refused with its reason (nothing sent), and after a new login the page shows what the site holds.
// A field in one of the page's dialogs (a monitor's or a viewer macro's name) is edited in the dialog and taken
// with its accept button, and looked at by opening the dialog and closing it again. Before the rows, every
// page is only opened, looked at and left: the site receives nothing for that. The client is read as a screen
// reader reads it (app_road_accessible.h).
#include "tests/app_road/admin_road.h"
#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/app_road/road_test.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vexor::road;

using SaveRevertFind = std::function<bool(const RoadNode&)>;

// The site's writes after the first `from`, as "kind text" lines.
std::vector<std::string> saveRevertWritesSince(Road& road, size_t from)
{
    std::vector<std::string> lines;
    const std::vector<vexor::test::DemoSiteWrite> writes = road.site().received();
    for (size_t i = from; i < writes.size(); ++i) {
        lines.push_back(writes[i].kind + " " + writes[i].text.substr(0, 160));
    }
    return lines;
}

// Whatever is still on its way after a step has had its time to arrive: the first write is awaited for a few
// seconds, and a second one after it for a moment more.
void saveRevertLetWritesArrive(Road& road, size_t from)
{
    if (road.site().waitForReceived("", from + 1, 3s)) {
        road.site().waitForReceived("", from + 2, 2s);
    }
}

bool saveRevertOpenTab(Road& road, const std::string& name)
{
    const std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", name), 30s);
    return tab && roadClickNode(road, *tab);
}

// The inputs a row's field can be: a text or spin box typed into, or a check box ticked.
const std::vector<std::string> saveRevertInputRoles = {"text", "spin button", "check box"};

bool saveRevertIsInput(const RoadNode& node)
{
    return std::find(saveRevertInputRoles.begin(), saveRevertInputRoles.end(), node.role) != saveRevertInputRoles.end();
}

// The input right of the label, in its row, among the labels whose left edge lies in [left, right) (the
// POS page's two blocks name their rows alike). The label is looked up at each call: fields move when a
// reason shows above them.
std::function<SaveRevertFind(Road&)> saveRevertBeside(const std::string& label, int left = 0,
                                                      int right = kRoadWideWidth)
{
    return [label, left, right](Road& road) -> SaveRevertFind {
        const std::optional<RoadNode> title = roadWaitForNode(
            road,
            [&](const RoadNode& node) {
                return node.role == "label" && node.name == label && node.has("showing") && node.rect.left >= left &&
                       node.rect.left < right;
            },
            30s);
        if (!title) {
            return [](const RoadNode&) { return false; };
        }
        const LayoutRect row = title->rect;
        // In the label's row: the two overlap from top to bottom.
        return [row](const RoadNode& node) {
            return saveRevertIsInput(node) && node.has("showing") && node.rect.left > row.right &&
                   node.rect.top < row.bottom && node.rect.bottom > row.top;
        };
    };
}

// The input of that role and accessible name.
std::function<SaveRevertFind(Road&)> saveRevertNamed(const std::string& role, const std::string& name)
{
    return [role, name](Road&) -> SaveRevertFind {
        return [role, name](const RoadNode& node) {
            return node.role == role && node.name == name && node.has("showing") && node.has("enabled");
        };
    };
}

// How a row's value is put into its field and read from it: typed as text, or a check box's tick ("checked"
// or "unchecked").
enum class SaveRevertInput { Typed, Ticked };

// One page with Save and Revert.
struct SaveRevertRow {
    std::string key;
    std::vector<std::string> tabs;  // clicked in turn from anywhere in the setup mode to the page
    std::function<SaveRevertFind(Road&)> field;
    // The site's records that the page's Save writes, each once: the servers page's description is also the
    // server list's.
    std::vector<std::string> kinds;
    std::string good;
    std::string carried;  // what the written record holds for the good value
    std::string second;
    std::string third;
    // Each bad value and the reason shown for it.
    std::vector<std::pair<std::string, std::string>> bad;
    std::string leaveTo;  // the tab the third edit is left for
    // A spin box keeps its range itself: a bad value leaves one within it on the field (and says so while the
    // field is typed into), which Save would rightly write; it is looked at before the field is left.
    bool clips = false;
    SaveRevertInput input = SaveRevertInput::Typed;
    // What is done on the page, once its tabs are open, before its field shows (a plug-in chosen).
    std::function<bool(Road&)> prepare;
    // What the page has chosen for the field (the layout manager's layout), which Revert keeps.
    std::function<std::string(Road&)> chosen;
    // The field's window scrolls it (the layout manager at 200 %), so its first place is not where it stays:
    // it is also found by its own test (by its name: the label beside a field moves when a reason shows).
    bool moves = false;
    // A field in a dialog of the page: opened from the page for every edit and every look (its tabs open),
    // the edit taken with the dialog's accept button, a look closed with its Cancel. Found by its own test
    // each time.
    std::function<bool(Road&)> openDialog;
    std::string accept = "Ok";
};

// What the row's field shows: its text, or whether it is ticked.
std::string saveRevertValue(const SaveRevertRow& row, const RoadNode& node)
{
    if (row.input == SaveRevertInput::Ticked) {
        return node.has("checked") ? "checked" : "unchecked";
    }
    return node.text;
}

std::string saveRevertLong(size_t length)
{
    return std::string(length, 'w');
}

// The "Lights" plug-in chosen in the Plugins page's list: its settings show below it.
bool saveRevertChooseLights(Road& road)
{
    const std::optional<RoadNode> cell = roadWaitForNode(
        road,
        [](const RoadNode& node) { return node.role == "table cell" && node.name == "Lights" && node.has("showing"); },
        30s);
    return cell && roadClickNode(road, *cell);
}

// The layout manager's combo box of layouts: right of its "Layout" label.
std::optional<RoadNode> saveRevertLayoutCombo(Road& road)
{
    const std::optional<RoadNode> label = roadWaitForNode(road, roadByRoleAndName("label", "Layout"), 30s);
    if (!label) {
        return std::nullopt;
    }
    const LayoutRect row = label->rect;
    return roadWaitForNode(
        road,
        [row](const RoadNode& node) {
            return node.role == "combo box" && node.has("showing") && node.rect.left >= row.right - 5 &&
                   node.rect.top < row.bottom && node.rect.bottom > row.top;
        },
        30s);
}

// The layout manager's first layout chosen in its list: the list opened, its first row (the empty one) and
// the row below it taken with the keyboard, whichever layout was chosen before.
bool saveRevertChooseFirstLayout(Road& road)
{
    const std::optional<RoadNode> combo = saveRevertLayoutCombo(road);
    return combo && roadClickNode(road, *combo) && road.key("Home") && road.key("Down") && road.key("Return");
}

// The layout the layout manager shows chosen (its list's text).
std::string saveRevertChosenLayout(Road& road)
{
    const std::optional<RoadNode> combo = saveRevertLayoutCombo(road);
    return combo ? combo->name : std::string("(no layout list)");
}

// Waits until the test finds nothing on the screen (a dialog closed); false when it is still there at the end.
bool saveRevertWaitGone(Road& road, const SaveRevertFind& find, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        if (tree && tree->find(find) == nullptr) {
            return true;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The Monitors page's first monitor chosen in its list and its edit dialog opened (the pencil).
bool saveRevertEditFirstMonitor(Road& road)
{
    const std::optional<RoadNode> monitor = roadWaitForNode(
        road,
        [](const RoadNode& node) {
            return node.role == "list item" && node.has("showing") && node.rect.left < kRoadWideWidth / 2;
        },
        30s);
    if (!monitor || !roadClickNode(road, *monitor)) {
        return false;
    }
    const std::optional<RoadNode> edit = roadWaitForNode(road, adminRoadButtonSaying("Edit selected monitorName"), 20s);
    return edit && roadClickNode(road, *edit);
}

// The user's first viewer macro chosen in the Viewer Macros page's list.
bool saveRevertChooseFirstViewerMacro(Road& road)
{
    const std::optional<RoadNode> macro = roadWaitForNode(
        road, [](const RoadNode& node) { return node.role == "list item" && node.has("showing"); }, 30s);
    return macro && roadClickNode(road, *macro);
}

// The user has a viewer macro to edit: once the page's list came (its "Loading…" gone), a user without one
// makes one as a person does ("+", its name, Ok, Save) and the walk waits for the site to hold it. The page
// then lists it, after a new login too.
bool saveRevertHaveViewerMacro(Road& road)
{
    if (!saveRevertWaitGone(road, roadShowingText("Loading…"), 60s)) {
        return false;
    }
    const std::optional<RoadNode> tree = roadAccessibleTree(road);
    if (!tree) {
        return false;
    }
    if (tree->find([](const RoadNode& node) { return node.role == "list item" && node.has("showing"); }) != nullptr) {
        return true;
    }
    const size_t made = road.site().received().size();
    const std::optional<RoadNode> add = roadWaitForNode(road, adminRoadButtonSaying("Add new viewerMacro"), 30s);
    if (!add || !roadClickNode(road, *add)) {
        return false;
    }
    const std::optional<RoadNode> name = roadWaitForNode(road, roadByRoleAndName("text", "Name"), 30s);
    if (!name || !roadClickNode(road, *name) || !road.type("Walk macro")) {
        return false;
    }
    const std::optional<RoadNode> ok = roadWaitForNode(road, adminRoadEnabledButton("Ok"), 20s);
    if (!ok || !roadClickNode(road, *ok) || !saveRevertWaitGone(road, adminRoadEnabledButton("Ok"), 20s)) {
        return false;
    }
    const std::optional<RoadNode> save = roadWaitForNode(road, adminRoadEnabledButton("Save"), 20s);
    return save && roadClickNode(road, *save) && road.site().waitForReceived("viewer macro", 1, 60s) &&
           road.site().received().size() > made && saveRevertChooseFirstViewerMacro(road);
}

// The first viewer macro's "Macro Rules" dialog opened (chosen, then the pencil).
bool saveRevertEditFirstViewerMacro(Road& road)
{
    if (!saveRevertChooseFirstViewerMacro(road)) {
        return false;
    }
    const std::optional<RoadNode> edit = roadWaitForNode(road, adminRoadButtonSaying("Edit selected viewerMacro"), 20s);
    return edit && roadClickNode(road, *edit) && roadWaitForNode(road, roadShowingText("Macro Rules"), 30s);
}

std::vector<SaveRevertRow> saveRevertRows()
{
    return {
        {"servers advanced",
         {"Servers", "Advanced"},
         saveRevertBeside("Transcoding quality"),
         {"server settings"},
         "66",
         ";66;",
         "67",
         "68",
         {{"999", "Transcoding quality must be a whole number from 1 to 100"},
          {"0", "Transcoding quality must be a whole number from 1 to 100"}},
         "POS"},
        {"servers general",
         {"Servers", "General"},
         saveRevertNamed("text", "Short description"),
         {"server settings", "server list"},
         "Walk site",
         "Walk site;",
         "Walk site two",
         "Walk site three",
         {{saveRevertLong(257), "Short description is too long: at most 256 characters"}},
         "POS"},
        {"pos",
         {"POS"},
         saveRevertBeside("Port", 0, 430),
         {"pos settings"},
         "7603",
         "Port=7603",
         "7604",
         "7605",
         {{"70000", "POS port must be a whole number from 0 to 65535"}},
         "Servers"},
        {"profiles",
         {"Profiles"},
         saveRevertNamed("spin button", "500 - 3600000"),
         {"profile settings"},
         "7000",
         "value=7000",
         "7100",
         "7200",
         {{"99999999", "The value must be between 500 and 3600000"}},
         "POS",
         true},
        {"calendar",
         {"Calendar"},
         saveRevertBeside("Enable Calendar"),
         {"calendar"},
         "unchecked",
         "Enabled=0",
         "checked",
         "checked",
         {},
         "POS",
         false,
         SaveRevertInput::Ticked},
        // The keyboard's port is this machine's own setting: Save sends the site nothing for it.
        {"system",
         {"System", "Client Settings"},
         saveRevertNamed("text", "Port"),
         {},
         "2",
         "",
         "3",
         "4",
         {{"0", "Port must be a whole number from 1 to 16"}, {"17", "Port must be a whole number from 1 to 16"}},
         "POS"},
        // The first plug-in's settings, which its plug-in manager keeps (the write holds the form's fields,
        // "groupid=3&label=Porch": the site logs its size alone, and the new login reads the value back).
        {"plugins",
         {"Plugins"},
         saveRevertBeside("label"),
         {"/plugins/Lights/updatesettings"},
         "Porch",
         "",
         "Porch two",
         "Porch three",
         {},
         "POS",
         false,
         SaveRevertInput::Typed,
         saveRevertChooseLights},
        // The first macro's "Active" box in the server's macro list: Save writes that macro's record.
        {"server macros",
         {"Server Macros"},
         saveRevertNamed("check box", "Active"),
         {"server macro PUT server/macros/1"},
         "unchecked",
         "active=0",
         "checked",
         "checked",
         {},
         "POS",
         false,
         SaveRevertInput::Ticked},
        // The first monitor's name, in its edit dialog. It is this machine's screen, whose name its local
        // monitors file keeps: the user's monitors text that Save stores with it carries no name.
        {"monitors",
         {"Monitors"},
         saveRevertNamed("text", "Name"),
         {"monitors"},
         "Walk monitor",
         "",
         "Walk monitor two",
         "Walk monitor three",
         {},
         "POS",
         false,
         SaveRevertInput::Typed,
         {},
         {},
         false,
         saveRevertEditFirstMonitor,
         "OK"},
        // The user's first viewer macro's name, in its "Macro Rules" dialog: Save writes that macro.
        {"viewer macros",
         {"Viewer Macros"},
         saveRevertNamed("text", "Name"),
         {"viewer macro"},
         "Walk gate",
         "Walk gate",
         "Walk gate two",
         "Walk gate three",
         {},
         "POS",
         false,
         SaveRevertInput::Typed,
         saveRevertHaveViewerMacro,
         {},
         false,
         saveRevertEditFirstViewerMacro},
        // A layout's grid, in the layout manager over the monitor window: the user server's layouts text
        // holds it (every layout of the site is stored without it).
        {"layouts",
         {"Layouts"},
         saveRevertNamed("check box", "Show grid"),
         {"layouts"},
         "checked",
         "SnapToGrid=1",
         "unchecked",
         "unchecked",
         {},
         "POS",
         false,
         SaveRevertInput::Ticked,
         saveRevertChooseFirstLayout,
         saveRevertChosenLayout,
         true},
    };
}

// The pages only opened, looked at and left before the rows.
const std::vector<std::string>& saveRevertLookedAt()
{
    static const std::vector<std::string> tabs{"Devices", "Profiles", "Calendar",      "POS",           "Server Macros",
                                               "Layouts", "Monitors", "Viewer Macros", "Device Groups", "User Schemes",
                                               "Plugins", "System",   "Servers"};
    return tabs;
}

// A road case: the rows it walks (by key), whether every page is looked at first, and the client's scale.
struct SaveRevertCase {
    std::string name;
    std::vector<std::string> rows;
    bool lookFirst = false;
    double scale = 1.0;
};

std::vector<SaveRevertRow> saveRevertRowsOf(const SaveRevertCase& walked)
{
    std::vector<SaveRevertRow> rows;
    for (SaveRevertRow& row : saveRevertRows()) {
        if (std::find(walked.rows.begin(), walked.rows.end(), row.key) != walked.rows.end()) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

class SaveRevertWalk {
public:
    explicit SaveRevertWalk(SaveRevertCase walked)
        : walked_(std::move(walked)), road_({"setup_save_revert_" + walked_.name,
                                             {kRoadWideWidth, kRoadWideHeight, walked_.scale},
                                             {"--default-ports"},
                                             {},
                                             {},
                                             true})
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
        if (walked_.lookFirst) {
            lookAtEveryPage();
        }
        for (const SaveRevertRow& row : saveRevertRowsOf(walked_)) {
            const auto start = std::chrono::steady_clock::now();
            walkRow(row, report_["rows"][row.key]);
            report_["rows"][row.key]["seconds"] =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        }
        if (!adminRoadLogOut(road_).empty()) {
            return road_.failure("logout", "no login window after the logout");
        }
        if (!adminRoadLogIn(road_, report_) || !adminRoadEnterSetup(road_, report_)) {
            return report_;
        }
        for (const SaveRevertRow& row : saveRevertRowsOf(walked_)) {
            nlohmann::json& seen = report_["rows"][row.key];
            const std::optional<RoadNode> field = reach(row, &row.good);
            seen["afterLogin"] = field ? saveRevertValue(row, *field) : std::string("(no field)");
        }
        // The first Save of the new session, which began in the setup mode: the page's records alone again.
        const std::vector<SaveRevertRow> rows = saveRevertRowsOf(walked_);
        if (!rows.empty()) {
            resave(rows.front(), report_["rows"][rows.front().key]);
        }
        report_["clientEnded"] = road_.stopClient();
        report_["stoppedAt"] = "";
        return report_;
    }

private:
    void lookAtEveryPage()
    {
        nlohmann::json& looked = report_["lookedAt"];
        for (const std::string& tab : saveRevertLookedAt()) {
            const size_t mark = road_.site().received().size();
            const auto start = std::chrono::steady_clock::now();
            if (!saveRevertOpenTab(road_, tab)) {
                looked[tab]["opened"] = false;
                continue;
            }
            // The page is looked at once its tab is the current one (the tab list is named after it).
            looked[tab]["shown"] =
                roadWaitForNode(
                    road_, [&tab](const RoadNode& node) { return node.role == "page tab list" && node.name == tab; },
                    20s)
                    .has_value();
            lookAtPage(tab);
            saveRevertLetWritesArrive(road_, mark);
            looked[tab]["writes"] = saveRevertWritesSince(road_, mark);
            looked[tab]["seconds"] =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        }
    }

    // What a person looks at on some pages: the servers' own tabs, and a layout chosen in the layout manager.
    void lookAtPage(const std::string& tab)
    {
        if (tab == "Servers") {
            for (const char* inner : {"Advanced", "Client settings", "Server Status", "General"}) {
                saveRevertOpenTab(road_, inner);
                roadWaitForNode(
                    road_, [inner](const RoadNode& node) { return node.role == "page tab list" && node.name == inner; },
                    10s);
            }
        } else if (tab == "Layouts") {
            saveRevertChooseFirstLayout(road_);
        } else {
            roadAccessibleTree(road_);
        }
    }

    // The row's page opened and its field found; with `showing`, the field once it shows that text (else the
    // field as it is after 30 s).
    std::optional<RoadNode> reach(const SaveRevertRow& row, const std::string* showing = nullptr)
    {
        for (const std::string& tab : row.tabs) {
            if (!saveRevertOpenTab(road_, tab)) {
                return std::nullopt;
            }
            if (tab == "Servers" && !chooseSiteServer()) {
                return std::nullopt;
            }
        }
        if (row.prepare && !row.prepare(road_)) {
            return std::nullopt;
        }
        return readField(row, showing);
    }

    // The field as field() finds it; a dialog's opened first and closed again with its Cancel (nothing typed:
    // it closes without a question).
    std::optional<RoadNode> readField(const SaveRevertRow& row, const std::string* showing = nullptr)
    {
        if (!row.openDialog) {
            return field(row, showing);
        }
        if (!row.openDialog(road_)) {
            return std::nullopt;
        }
        const std::optional<RoadNode> found = field(row, showing);
        const std::optional<RoadNode> cancel = roadWaitForNode(road_, adminRoadEnabledButton("Cancel"), 20s);
        if (!cancel || !roadClickNode(road_, *cancel) ||
            !saveRevertWaitGone(road_, adminRoadEnabledButton(row.accept), 20s)) {
            return std::nullopt;
        }
        return found;
    }

    // The site's recording server chosen in the server list (which lists the servers by their descriptions,
    // the first one chosen after a login), under the description it has before or after the walk's save.
    bool chooseSiteServer()
    {
        const int listEdge = static_cast<int>(379 * road_.screen().scale);
        const std::optional<RoadNode> server = roadWaitForNode(
            road_,
            [listEdge](const RoadNode& node) {
                return node.rect.right < listEdge && node.rect.top > 140 && node.has("showing") &&
                       (roadShowingText("Demonstration site")(node) || roadShowingText("Walk site")(node));
            },
            30s);
        return server && roadClickNode(road_, *server);
    }

    // The field: found by the row's test the first time, then where it was then. A reason shown under a field
    // grows its row downwards, which moves the row's label, not the field.
    std::optional<RoadNode> field(const SaveRevertRow& row, const std::string* showing = nullptr)
    {
        const auto placed = places_.find(row.key);
        SaveRevertFind find;
        if (placed == places_.end() || row.openDialog) {
            find = row.field(road_);
        } else {
            const LayoutRect place = placed->second;
            // A field that moves with its window's scrolling is also found by the row's own test.
            const SaveRevertFind own = row.moves ? row.field(road_) : SaveRevertFind();
            find = [place, own](const RoadNode& node) {
                return (saveRevertIsInput(node) && node.has("showing") && std::abs(node.rect.left - place.left) <= 4 &&
                        std::abs(node.rect.top - place.top) <= 4) ||
                       (own && own(node));
            };
        }
        std::optional<RoadNode> found;
        if (showing != nullptr) {
            const std::string text = *showing;
            found = roadWaitForNode(
                road_, [&](const RoadNode& node) { return find(node) && saveRevertValue(row, node) == text; }, 30s);
        }
        if (!found) {
            found = roadWaitForNode(road_, find, 30s);
        }
        if (found && placed == places_.end()) {
            places_[row.key] = found->rect;
        }
        return found;
    }

    // The text typed over the field's, and (with leave) the field left with Tab.
    bool typeAndLeave(const SaveRevertRow& row, const std::string& text, bool leave = true)
    {
        if (row.openDialog) {
            // Typed into the dialog and taken with its accept button: the page then holds the edit.
            const std::optional<RoadNode> found = row.openDialog(road_) ? field(row) : std::nullopt;
            if (!found || !roadClickNode(road_, *found) || !road_.key("ctrl+a") || !road_.type(text)) {
                return false;
            }
            const std::optional<RoadNode> accept = roadWaitForNode(road_, adminRoadEnabledButton(row.accept), 20s);
            return accept && roadClickNode(road_, *accept) &&
                   saveRevertWaitGone(road_, adminRoadEnabledButton(row.accept), 20s);
        }
        const std::optional<RoadNode> found = field(row);
        if (found && row.input == SaveRevertInput::Ticked) {
            // A tick is taken as it is clicked: there is nothing to leave.
            return saveRevertValue(row, *found) == text || roadClickNode(road_, *found);
        }
        return found && roadClickNode(road_, *found) && road_.key("ctrl+a") &&
               (text.empty() ? road_.key("BackSpace") : road_.type(text)) && (!leave || road_.key("Tab"));
    }

    bool press(const std::string& button)
    {
        const std::optional<RoadNode> found = roadWaitForNode(road_, adminRoadEnabledButton(button), 20s);
        return found && roadClickNode(road_, *found);
    }

    // The row's second value saved: the kinds of what the site received for it.
    void resave(const SaveRevertRow& row, nlohmann::json& seen)
    {
        const size_t mark = road_.site().received().size();
        if (!reach(row) || !typeAndLeave(row, row.second) || !press("Save")) {
            seen["resaveKinds"] = "(not saved)";
            return;
        }
        awaitSave(row, mark);
        std::vector<std::string> kinds;
        const std::vector<vexor::test::DemoSiteWrite> all = road_.site().received();
        for (size_t i = mark; i < all.size(); ++i) {
            kinds.push_back(all[i].kind);
        }
        std::sort(kinds.begin(), kinds.end());
        seen["resaveKinds"] = kinds;
    }

    // The writes of a Save after the first `from`: the first one awaited for a long while (a page may gather its
    // records first), then whatever follows it.
    void awaitSave(const SaveRevertRow& row, size_t from)
    {
        if (!row.kinds.empty()) {
            road_.site().waitForReceived("", from + 1, 30s);
        }
        saveRevertLetWritesArrive(road_, from);
    }

    void walkRow(const SaveRevertRow& row, nlohmann::json& seen)
    {
        const std::optional<RoadNode> first = reach(row);
        if (!first) {
            seen["stoppedAt"] = "reach";
            return;
        }
        seen["before"] = saveRevertValue(row, *first);
        if (row.chosen) {
            seen["chosen"] = row.chosen(road_);
        }

        // Typed and not yet left: Save and Revert light, since a click on Save takes the typed value. Then left:
        // nothing sent.
        size_t mark = road_.site().received().size();
        if (!typeAndLeave(row, row.good, false)) {
            seen["stoppedAt"] = "type good";
            return;
        }
        seen["typedLights"] = {{"Save", roadWaitForNode(road_, adminRoadEnabledButton("Save"), 10s).has_value()},
                               {"Revert", roadWaitForNode(road_, adminRoadEnabledButton("Revert"), 10s).has_value()}};
        if (!road_.key("Tab")) {
            seen["stoppedAt"] = "leave good";
            return;
        }
        saveRevertLetWritesArrive(road_, mark);
        seen["leftWrites"] = saveRevertWritesSince(road_, mark);

        // Save: one write of the page's record, carrying the value.
        mark = road_.site().received().size();
        if (!press("Save")) {
            seen["stoppedAt"] = "save";
            return;
        }
        awaitSave(row, mark);
        const std::vector<vexor::test::DemoSiteWrite> all = road_.site().received();
        nlohmann::json saved = nlohmann::json::array();
        for (size_t i = mark; i < all.size(); ++i) {
            saved.push_back({{"kind", all[i].kind},
                             {"carries", all[i].text.find(row.carried) != std::string::npos},
                             {"text", all[i].text.substr(0, 200)}});
        }
        seen["saveWrites"] = saved;
        road_.grab(row.key + "-saved");

        // A second edit, then Revert and Yes: the site's value back on the screen, nothing sent.
        mark = road_.site().received().size();
        if (!typeAndLeave(row, row.second) || !press("Revert")) {
            seen["stoppedAt"] = "revert";
            return;
        }
        if (const std::optional<RoadNode> yes = roadWaitForNode(road_, adminRoadEnabledButton("Yes"), 10s)) {
            roadClickNode(road_, *yes);
        }
        const std::optional<RoadNode> reverted = readField(row, &row.good);
        seen["reverted"] = reverted ? saveRevertValue(row, *reverted) : std::string("(no field)");
        // Still to be edited: the field takes input, on what the page had chosen.
        seen["revertedEnabled"] = reverted && reverted->has("enabled");
        if (row.chosen) {
            seen["chosenAfterRevert"] = row.chosen(road_);
        }
        saveRevertLetWritesArrive(road_, mark);
        seen["revertWrites"] = saveRevertWritesSince(road_, mark);

        // A third edit, then another tab and "No": the site's value back, nothing sent.
        mark = road_.site().received().size();
        if (!typeAndLeave(row, row.third) || !saveRevertOpenTab(road_, row.leaveTo)) {
            seen["stoppedAt"] = "leave";
            return;
        }
        const std::optional<RoadNode> no = roadWaitForNode(road_, adminRoadEnabledButton("No"), 10s);
        seen["askedOnLeaving"] = no.has_value();
        if (no) {
            roadClickNode(road_, *no);
        }
        const std::optional<RoadNode> discarded = reach(row, &row.good);
        seen["discarded"] = discarded ? saveRevertValue(row, *discarded) : std::string("(no field)");
        saveRevertLetWritesArrive(road_, mark);
        seen["leaveWrites"] = saveRevertWritesSince(road_, mark);

        // Each bad value: its reason, Save grey, nothing sent even when Save is clicked.
        for (const auto& [value, reason] : row.bad) {
            nlohmann::json& refused =
                seen["bad"][value.size() > 20 ? std::to_string(value.size()) + " characters" : value];
            mark = road_.site().received().size();
            if (!typeAndLeave(row, value, !row.clips)) {
                refused["stoppedAt"] = "type";
                continue;
            }
            const std::string why = reason;
            refused["reason"] =
                roadWaitForNode(
                    road_, [&why](const RoadNode& node) { return node.name == why && node.has("showing"); }, 20s)
                    .has_value();
            const std::optional<RoadNode> save = roadWaitForNode(road_, roadByRoleAndName("push button", "Save"), 10s);
            refused["saveEnabled"] = save && save->has("enabled");
            road_.grab(row.key + "-refused");
            if (row.clips) {
                // The kept value taken, as a person leaves the field; Revert below gives back the site's.
                road_.key("Tab");
            } else if (save) {
                roadClickNode(road_, *save);
            }
            saveRevertLetWritesArrive(road_, mark);
            refused["writes"] = saveRevertWritesSince(road_, mark);
        }
        // The bad values undone, so that the next row's tab change asks nothing.
        mark = road_.site().received().size();
        if (press("Revert")) {
            if (const std::optional<RoadNode> yes = roadWaitForNode(road_, adminRoadEnabledButton("Yes"), 10s)) {
                roadClickNode(road_, *yes);
            }
        }
        const std::optional<RoadNode> last = readField(row, &row.good);
        seen["afterBad"] = last ? saveRevertValue(row, *last) : std::string("(no field)");
        saveRevertLetWritesArrive(road_, mark);
        seen["afterBadWrites"] = saveRevertWritesSince(road_, mark);
    }

    SaveRevertCase walked_;
    Road road_;
    std::map<std::string, LayoutRect> places_;
    nlohmann::json report_;
};

class SetupSaveRevertRoad_peer_netns_slow : public AccessibleRoadTest<::testing::TestWithParam<SaveRevertCase>> {};

// Every page with Save and Revert writes exactly on Save, once, its own record with the value; Revert and "No"
// give back what the site holds; a bad value is refused with its reason; a new login shows the saved value;
// a page only looked at writes nothing.
TEST_P(SetupSaveRevertRoad_peer_netns_slow, EachPageWritesItsOwnRecordOnSaveAloneAndRevertGivesBackTheSites)
{
    const SaveRevertCase walked = GetParam();
    const vexor::test::NamespaceRun run = roadRunInNamespace([walked] { return SaveRevertWalk(walked).run(); });
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = roadReport(run);
    ASSERT_EQ(report.value("stoppedAt", std::string("?")), "") << report.dump(1);

    for (const std::string& tab : walked.lookFirst ? saveRevertLookedAt() : std::vector<std::string>()) {
        const nlohmann::json& looked = report["lookedAt"][tab];
        EXPECT_TRUE(looked.value("writes", std::vector<std::string>{"(not looked at)"}).empty())
            << tab << " only looked at: " << looked.dump(1);
    }
    const std::vector<std::string> none;
    for (const SaveRevertRow& row : saveRevertRowsOf(walked)) {
        const nlohmann::json seen = report["rows"].value(row.key, nlohmann::json::object());
        SCOPED_TRACE(row.key + ": " + seen.dump(1));
        ASSERT_FALSE(seen.contains("stoppedAt")) << seen.dump(1);
        EXPECT_EQ(seen["typedLights"], nlohmann::json({{"Save", true}, {"Revert", true}}))
            << "a value typed and not yet left is an edit";
        EXPECT_EQ(seen.value("leftWrites", std::vector<std::string>{"?"}), none) << "leaving the field wrote";
        // Save writes each of the page's records once, one of them carrying the value, and nothing else.
        const nlohmann::json saved = seen.value("saveWrites", nlohmann::json::array());
        std::vector<std::string> kinds;
        bool carried = false;
        for (const nlohmann::json& write : saved) {
            kinds.push_back(write.value("kind", std::string()));
            carried = carried || write.value("carries", false);
        }
        std::vector<std::string> expected = row.kinds;
        std::sort(kinds.begin(), kinds.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kinds, expected) << saved.dump(1);
        if (!row.carried.empty()) {
            EXPECT_TRUE(carried) << "the record carries " << row.carried << ": " << saved.dump(1);
        }
        EXPECT_EQ(seen.value("reverted", std::string()), row.good) << "Revert puts back the site's value";
        EXPECT_TRUE(seen.value("revertedEnabled", false)) << "the field can be edited again after Revert";
        if (row.chosen) {
            EXPECT_FALSE(seen.value("chosen", std::string()).empty()) << "the page had nothing chosen";
            EXPECT_EQ(seen.value("chosenAfterRevert", std::string("?")), seen.value("chosen", std::string()))
                << "Revert keeps what the page had chosen";
        }
        EXPECT_EQ(seen.value("revertWrites", std::vector<std::string>{"?"}), none) << "Revert wrote";
        EXPECT_TRUE(seen.value("askedOnLeaving", false)) << "leaving an edited page asks";
        EXPECT_EQ(seen.value("discarded", std::string()), row.good) << "\"No\" puts back the site's value";
        EXPECT_EQ(seen.value("leaveWrites", std::vector<std::string>{"?"}), none) << "\"No\" wrote";
        const nlohmann::json bad = seen.value("bad", nlohmann::json::object());
        for (const nlohmann::json& refused : bad) {
            EXPECT_FALSE(refused.contains("stoppedAt")) << refused.dump(1);
            EXPECT_TRUE(refused.value("reason", false)) << refused.dump(1);
            if (!row.clips) {
                EXPECT_FALSE(refused.value("saveEnabled", true)) << refused.dump(1);
            }
            EXPECT_EQ(refused.value("writes", std::vector<std::string>{"?"}), none) << refused.dump(1);
        }
        EXPECT_EQ(bad.size(), row.bad.size());
        EXPECT_EQ(seen.value("afterBad", std::string()), row.good);
        EXPECT_EQ(seen.value("afterBadWrites", std::vector<std::string>{"?"}), none);
        EXPECT_EQ(seen.value("afterLogin", std::string()), row.good) << "a new login shows the site's value";
        if (seen.contains("resaveKinds")) {
            EXPECT_EQ(seen["resaveKinds"], nlohmann::json(expected)) << "the new session's first Save";
        }
    }
    EXPECT_TRUE(report.value("clientEnded", false));
}

// The servers page after every page was looked at, as the first Save of a session; then the other pages; the
// pages edited in the layout manager and in dialogs also at 200 %.
INSTANTIATE_TEST_SUITE_P(Pages, SetupSaveRevertRoad_peer_netns_slow,
                         ::testing::Values(SaveRevertCase{"servers", {"servers advanced", "servers general"}, true},
                                           SaveRevertCase{
                                               "others", {"pos", "profiles", "calendar", "system", "plugins"}, false},
                                           SaveRevertCase{"layouts", {"layouts"}, false},
                                           SaveRevertCase{"layouts_x2", {"layouts"}, false, 2.0},
                                           SaveRevertCase{"macros", {"server macros"}, false},
                                           SaveRevertCase{"macros_x2", {"server macros"}, false, 2.0},
                                           SaveRevertCase{"monitors", {"monitors"}, false},
                                           SaveRevertCase{"monitors_x2", {"monitors"}, false, 2.0},
                                           SaveRevertCase{"viewer_macros", {"viewer macros"}, false},
                                           SaveRevertCase{"viewer_macros_x2", {"viewer macros"}, false, 2.0}),
                         [](const ::testing::TestParamInfo<SaveRevertCase>& info) { return info.param.name; });

}  // namespace
