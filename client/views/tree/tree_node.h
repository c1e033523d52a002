// The node of the trees the client builds over user-management records (roles with their rights lists,
// device groups with their devices). A node is a value: its parent holds it by value in `children`, so a
// node moves when that list grows. Its identity is the address of its shared id, which every copy shares
// and which never moves; tree models keep that address as the internal pointer of their indexes and
// children point to it.
//
//   TreeNode root;                                           // level 0, one column without key or value
//   TreeNode* role = root.addChild(0, "r1", "name", "Admins");   // level 1; pointer valid until root grows
//   const int* identity = role->id.get();                     // stays valid while any copy lives
//
// Built, read and destroyed on the UI thread only.
#pragma once

#include <QVariant>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TreeNode {
public:
    // One column: its name and its value.
    using Value = std::pair<std::string, QVariant>;

    // A root: no parent, level 0, row 0, empty name, one column with an empty key and an invalid value.
    TreeNode();
    // Draws a new id. The one column is (key, the value text as a QString) when the text is not empty, else
    // (key, an invalid QVariant).
    TreeNode(const int* parentId, int32_t parentLevel, int32_t row, std::string name, const std::string& key,
             const std::string& value);

    // Appends a child of this node (this node's id as its parent, level + 1) and returns it. The pointer is
    // valid until this node's children change.
    TreeNode* addChild(int32_t row, const std::string& name, const std::string& key, const std::string& value);
    // Null when the index is not below the number of children.
    TreeNode* child(unsigned index);
    // A copy of the column's value; an invalid QVariant for a column outside the values.
    QVariant data(int column) const;
    // Replaces the column's value; a column outside the values (-1 included) changes nothing.
    void setData(int column, const QVariant& value);
    // The first column of that name (bytes compared, case included), or -1.
    int valueIndex(const std::string& name) const;
    // Drops every child and every column; id and name stay.
    void clear();

    // Shared with every copy; its address is the node's identity. Never null on a constructed node.
    std::shared_ptr<int> id;
    const int* parentId = nullptr;  // the parent's id value; null for a root
    int32_t row = 0;  // index in the parent's children, set by the creator
    std::string name;  // the record id on record nodes; empty elsewhere
    std::vector<Value> values;  // column 0 is the display column
    bool marked = false;  // shown highlighted by the tree model
    int32_t level = 0;  // 0 for a root
    std::vector<TreeNode> children;
};

// The columns as one JSON object, in order: a column named "item" is written under "name"; bool, int,
// unsigned and 64-bit integers and doubles keep their JSON kind, texts become UTF-8 strings, any other value
// is left out; a later column of the same key replaces the earlier. JSON null when nothing was added.
nlohmann::json valuesToJson(const std::vector<TreeNode::Value>& values);
