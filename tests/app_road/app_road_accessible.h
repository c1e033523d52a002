// The client's windows as a screen reader reads them, for the roads that work through the setup screens: the
// accessible objects the client's Qt puts on the accessibility bus (Road::Options::accessible), read by
// tests/road_reader/road_accessible_reader (libdbus), one reader process a road
// (RoadReader), and kept as a tree of nodes with their roles, names, texts, states and places on the screen.
// A road finds what a person sees by its name, clicks it at its place and checks the pixels there; and it
// checks that every input has a name.
//
//   Road road({"setup", screen, {"--default-ports"}, {}, {}, true});
//   std::optional<RoadNode> tab = roadWaitForNode(road, roadByRoleAndName("page tab", "Devices"), 60s);
//   roadClickNode(road, *tab);
//   std::optional<RoadNode> tree = roadAccessibleTree(road);
//   const RoadNode* camera = tree->find(roadByRoleAndName("list item", "Demo camera 4"));
#pragma once

#include "common/base/scaling/layout_scaler.h"

#include <QImage>
#include <nlohmann/json_fwd.hpp>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {

class Road;

struct RoadNode {
    std::string role;  // AT-SPI's role name: "push button", "page tab", "text", "list item", "table cell"...
    std::string name;
    std::string description;
    std::string text;  // the text interface's text (inputs and labels), cut to 400 characters
    bool hasText = false;
    std::vector<std::string> states;  // "showing", "focused", "focusable", "editable", "checked"...
    // Its place on the screen, in the screen's pixels.
    LayoutRect rect;
    std::vector<RoadNode> children;

    bool has(const std::string& state) const;
    // The first node in document order (this one included) that the test takes; null when none.
    const RoadNode* find(const std::function<bool(const RoadNode&)>& test) const;
    std::vector<const RoadNode*> findAll(const std::function<bool(const RoadNode&)>& test) const;
    // Every name and text of the subtree, for a failure message.
    std::string outline(int depth = 0) const;
};

RoadNode roadNodeFromJson(const nlohmann::json& node, double scale);

std::function<bool(const RoadNode&)> roadByRoleAndName(const std::string& role, const std::string& name);
// A node whose name or text holds the text.
std::function<bool(const RoadNode&)> roadShowingText(const std::string& text);

// A road's screen reader: "road_accessible_reader --serve", started at the road's first look in the
// environment given (the road's session bus and display) and kept until the road ends, so that the
// connections to the buses are made once a road, not at every look. A look sends a line
// ("PID" or "PID --all": the program is named at every look, so a client started again is read as the one
// running then) and gets the reader's JSON document back as one line. Each read asks the bus afresh; the
// reader keeps nothing of one read for the next but its connections.
//
//   RoadReader reader(road.tools());
//   std::optional<std::string> document = reader.read(road.client()->pid(), false, 120s);
class RoadReader {
public:
    explicit RoadReader(std::vector<std::string> environment);
    // Ends the reader (killed and reaped): no reader outlives its road.
    ~RoadReader();
    RoadReader(const RoadReader&) = delete;
    RoadReader& operator=(const RoadReader&) = delete;

    // The reader's document of the program's tree (every object with every); none when the reader could not
    // start, ended without an answer, or gave none within the time (then it is killed). A reader that ended
    // since the last look is started again; one that was kept from an earlier look and ends without an
    // answer is replaced once within the look, as a reader started for the look would be.
    std::optional<std::string> read(pid_t program, bool every, std::chrono::seconds timeout);
    // The reader running now; -1 when none.
    pid_t pid() const { return pid_; }
    // The readers started so far.
    int starts() const { return starts_; }
    void stop();

private:
    enum class Answer { Line, Ended, Late };
    bool start();
    // Reaps a reader that has ended; false when none runs (any more).
    bool running();
    Answer ask(const std::string& request, std::chrono::steady_clock::time_point deadline, std::string& line);

    std::vector<std::string> environment_;
    pid_t pid_ = -1;
    // The test's end of the socket pair that is the reader's standard input and output.
    int socket_ = -1;
    int starts_ = 0;
    // What the reader wrote past the last full line.
    std::string pending_;
};

// The client's accessible tree now (shown objects only, unless every), read by the road's reader; none when
// the client is not on the accessibility bus yet or the reader failed.
std::optional<RoadNode> roadAccessibleTree(Road& road, bool every = false);
// Reads the tree until the test finds a node (a copy of it) or the time runs out.
std::optional<RoadNode> roadWaitForNode(Road& road, const std::function<bool(const RoadNode&)>& test,
                                        std::chrono::seconds timeout);
bool roadClickNode(Road& road, const RoadNode& node, int repeat = 1);

// The inputs of the subtree a screen reader could not name: editable texts, check and radio boxes, combo
// boxes, spin buttons, sliders and push buttons without a name and without a description.
std::vector<const RoadNode*> roadUnnamedInputs(const RoadNode& root);
// The designer's place-holder texts of the subtree ("TextLabel", "PushButton", "Layout id 888" and the like).
std::vector<std::string> roadPlaceholders(const RoadNode& root);

// Whether the grab shows text at the rectangle: enough pixels that stand apart from the rectangle's
// background (its most common colour), as glyphs do, and not a flat area.
bool roadShowsText(const QImage& grab, const LayoutRect& rect);
// The spread of the grab's grey levels inside the rectangle (a flat area is near 0).
double roadSpread(const QImage& grab, const LayoutRect& rect);
// The mean difference of two grabs' grey levels inside the rectangle (0 where it lies outside either).
double roadGreyDifference(const QImage& a, const QImage& b, const LayoutRect& rect);

}  // namespace vexor::road
