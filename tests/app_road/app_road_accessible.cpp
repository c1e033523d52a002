// The client's accessible tree read through the road's session bus (tests/app_road/road_accessible.py).
#include "tests/app_road/app_road_accessible.h"

#include "tests/app_road/app_road.h"
#include "tests/common/test_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace vexor::road {

using namespace std::chrono_literals;

bool RoadNode::has(const std::string& state) const
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

const RoadNode* RoadNode::find(const std::function<bool(const RoadNode&)>& test) const
{
    if (test(*this)) {
        return this;
    }
    for (const RoadNode& child : children) {
        if (const RoadNode* found = child.find(test)) {
            return found;
        }
    }
    return nullptr;
}

std::vector<const RoadNode*> RoadNode::findAll(const std::function<bool(const RoadNode&)>& test) const
{
    std::vector<const RoadNode*> found;
    if (test(*this)) {
        found.push_back(this);
    }
    for (const RoadNode& child : children) {
        const std::vector<const RoadNode*> below = child.findAll(test);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

std::string RoadNode::outline(int depth) const
{
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += role + " '" + name + "'";
    if (hasText && !text.empty()) {
        line += " text '" + text.substr(0, 60) + "'";
    }
    line += " " + std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.width()) +
            "x" + std::to_string(rect.height()) + "\n";
    for (const RoadNode& child : children) {
        line += child.outline(depth + 1);
    }
    return line;
}

RoadNode roadNodeFromJson(const nlohmann::json& node, double scale)
{
    RoadNode read;
    if (!node.is_object()) {
        return read;
    }
    const auto textOf = [&node](const char* key) {
        const auto found = node.find(key);
        return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const auto numberOf = [&node, scale](const char* key) {
        const auto found = node.find(key);
        return found != node.end() && found->is_number() ? static_cast<int>(std::lround(found->get<double>() * scale))
                                                         : 0;
    };
    read.role = textOf("role");
    read.name = textOf("name");
    read.description = textOf("description");
    read.hasText = node.contains("text") && node["text"].is_string();
    read.text = textOf("text");
    if (node.contains("states") && node["states"].is_array()) {
        for (const nlohmann::json& state : node["states"]) {
            if (state.is_string()) {
                read.states.push_back(state.get<std::string>());
            }
        }
    }
    const int x = numberOf("x");
    const int y = numberOf("y");
    read.rect = {x, y, x + numberOf("w"), y + numberOf("h")};
    if (node.contains("children") && node["children"].is_array()) {
        for (const nlohmann::json& child : node["children"]) {
            read.children.push_back(roadNodeFromJson(child, scale));
        }
    }
    return read;
}

std::function<bool(const RoadNode&)> roadByRoleAndName(const std::string& role, const std::string& name)
{
    return [role, name](const RoadNode& node) { return node.role == role && node.name == name; };
}

std::function<bool(const RoadNode&)> roadShowingText(const std::string& text)
{
    return [text](const RoadNode& node) {
        return node.name.find(text) != std::string::npos || (node.hasText && node.text.find(text) != std::string::npos);
    };
}

std::optional<RoadNode> roadAccessibleTree(Road& road, bool every)
{
    if (road.client() == nullptr || !road.client()->started()) {
        return std::nullopt;
    }
    std::vector<std::string> argv{"/usr/bin/python3", vexor::test::dataDir() + "/../app_road/road_accessible.py",
                                  std::to_string(road.client()->pid())};
    if (every) {
        argv.push_back("--all");
    }
    const RoadRun run = roadRun(argv, road.tools(), 120s);
    // The reader's warnings share the pipe: the document is its last line.
    const size_t start = run.output.rfind("{\"found\"");
    if (!run.ok || start == std::string::npos) {
        return std::nullopt;
    }
    const nlohmann::json read = nlohmann::json::parse(run.output.substr(start), nullptr, false);
    if (read.is_discarded() || !read.value("found", false) || !read.contains("tree")) {
        return std::nullopt;
    }
    // The bus gives places in the client's own pixels: the screen's divided by its scale.
    return roadNodeFromJson(read["tree"], road.screen().scale > 0 ? road.screen().scale : 1.0);
}

std::optional<RoadNode> roadWaitForNode(Road& road, const std::function<bool(const RoadNode&)>& test,
                                        std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<RoadNode> tree = roadAccessibleTree(road);
        if (tree) {
            if (const RoadNode* found = tree->find(test)) {
                return *found;
            }
        }
        // The client's output is read meanwhile; an ended client shows nothing more.
        if (road.client() == nullptr || road.client()->wait(200ms).ended) {
            break;
        }
    }
    return std::nullopt;
}

bool roadClickNode(Road& road, const RoadNode& node, int repeat)
{
    if (node.rect.width() <= 0 || node.rect.height() <= 0) {
        return false;
    }
    return road.click((node.rect.left + node.rect.right) / 2, (node.rect.top + node.rect.bottom) / 2, 1, repeat);
}

std::vector<const RoadNode*> roadUnnamedInputs(const RoadNode& root)
{
    static const std::vector<std::string> inputs{"text",          "password text", "check box", "radio button",
                                                 "combo box",     "spin button",   "slider",    "push button",
                                                 "toggle button", "entry"};
    return root.findAll([](const RoadNode& node) {
        if (std::find(inputs.begin(), inputs.end(), node.role) == inputs.end() || !node.has("showing")) {
            return false;
        }
        // A text that only shows (a read-only label drawn as a text) is no input.
        if ((node.role == "text" || node.role == "entry") && !node.has("editable")) {
            return false;
        }
        return node.name.empty() && node.description.empty();
    });
}

std::vector<std::string> roadPlaceholders(const RoadNode& root)
{
    // What Qt Designer puts into a new widget, and the numbers a form's author typed as stand-ins.
    static const std::vector<std::string> placeholders{"TextLabel", "PushButton", "CheckBox",      "RadioButton",
                                                       "GroupBox",  "ToolButton", "Layout id 888", "Lorem ipsum",
                                                       "New Item",  "New Column", "New Row"};
    std::vector<std::string> found;
    for (const RoadNode* node : root.findAll([](const RoadNode& n) { return n.has("showing"); })) {
        for (const std::string& placeholder : placeholders) {
            if (node->name.find(placeholder) != std::string::npos ||
                (node->hasText && node->text.find(placeholder) != std::string::npos)) {
                found.push_back(node->role + " '" + node->name + "' '" + node->text + "'");
            }
        }
    }
    return found;
}

namespace {

int roadGrey(QRgb pixel)
{
    return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
}

LayoutRect roadClipped(const QImage& grab, const LayoutRect& rect)
{
    return {std::max(0, rect.left), std::max(0, rect.top), std::min(grab.width(), rect.right),
            std::min(grab.height(), rect.bottom)};
}

}  // namespace

bool roadShowsText(const QImage& grab, const LayoutRect& wanted)
{
    const LayoutRect rect = roadClipped(grab, wanted);
    if (grab.isNull() || rect.width() < 4 || rect.height() < 4) {
        return false;
    }
    std::map<int, int> levels;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            ++levels[roadGrey(grab.pixel(x, y))];
        }
    }
    const int background = std::max_element(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first;
    int apart = 0;
    for (const auto& [level, count] : levels) {
        apart += std::abs(level - background) >= 60 ? count : 0;
    }
    // Glyphs of one short word cover a few percent of a row's box at least, and never most of it.
    const int area = rect.width() * rect.height();
    return apart >= std::max(12, area / 100) && apart <= area * 3 / 4;
}

double roadSpread(const QImage& grab, const LayoutRect& wanted)
{
    const LayoutRect rect = roadClipped(grab, wanted);
    if (grab.isNull() || rect.width() <= 0 || rect.height() <= 0) {
        return 0;
    }
    double sum = 0;
    double squares = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const double grey = roadGrey(grab.pixel(x, y));
            sum += grey;
            squares += grey * grey;
        }
    }
    const double count = static_cast<double>(rect.width()) * rect.height();
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

double roadGreyDifference(const QImage& a, const QImage& b, const LayoutRect& wanted)
{
    const LayoutRect rect = roadClipped(b, roadClipped(a, wanted));
    if (a.isNull() || b.isNull() || rect.width() <= 0 || rect.height() <= 0) {
        return 0;
    }
    double sum = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        }
    }
    return sum / (static_cast<double>(rect.width()) * rect.height());
}

}  // namespace vexor::road
