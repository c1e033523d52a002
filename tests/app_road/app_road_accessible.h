// The client's windows as a screen reader reads them, for the roads that work through the setup screens: the
// accessible objects the client's Qt puts on the accessibility bus (Road::Options::accessible), read by
// tests/app_road/road_accessible.py (Debian's python3-gi and gir1.2-atspi-2.0) and kept as a tree of nodes
// with their roles, names, texts, states and places on the screen. A road finds what a person sees by its
// name, clicks it at its place and checks the pixels there; and it checks that every input has a name.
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

// The client's accessible tree now (shown objects only, unless every); none when the client is not on the
// accessibility bus yet or the reader failed.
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
