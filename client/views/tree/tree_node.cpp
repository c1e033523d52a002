/*
 * Builds tree nodes, reads and changes their columns, and turns a column list into JSON. Children
 * live by value in their parent's vector, so identity rests on the shared id drawn at
 * construction, whose address addChild hands to the new child. Columns are addressed by position;
 * valueIndex finds one by name, and its -1 for a missing name can go straight into data or
 * setData.
 */
#include "client/views/tree/tree_node.h"

#include <nlohmann/json.hpp>

namespace {

// Counts the nodes constructed in this process (copies draw nothing); the first node gets 1. UI thread only.
uint32_t g_treeNodeIdCounter = 0;

// Each call allocates its own int, so two live ids never share an address; an address can be used
// again only after the last copy of its node is gone.
std::shared_ptr<int> nextTreeNodeId()
{
    ++g_treeNodeIdCounter;
    return std::make_shared<int>(static_cast<int>(g_treeNodeIdCounter));
}

}  // namespace

// The parent level of -1 makes the delegated constructor arrive at level 0.
TreeNode::TreeNode() : TreeNode(nullptr, -1, 0, std::string(), std::string(), std::string())
{
}

TreeNode::TreeNode(const int* parentId, int32_t parentLevel, int32_t row, std::string name, const std::string& key,
                   const std::string& value)
    : id(nextTreeNodeId()), parentId(parentId), row(row), name(std::move(name)), level(parentLevel + 1)
{
    // An empty text becomes an invalid value rather than an empty string, so valuesToJson leaves
    // that column out.
    values.emplace_back(key, value.empty() ? QVariant()
                                           : QVariant(QString::fromUtf8(value.data(), static_cast<int>(value.size()))));
}

TreeNode* TreeNode::addChild(int32_t childRow, const std::string& childName, const std::string& key,
                             const std::string& value)
{
    // Growth may move the earlier children, but their ids stay put, so the parentId of their own
    // children still holds.
    children.emplace_back(id.get(), level, childRow, childName, key, value);
    return &children.back();
}

TreeNode* TreeNode::child(unsigned index)
{
    return index < children.size() ? &children[index] : nullptr;
}

QVariant TreeNode::data(int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= values.size()) {
        return QVariant();
    }
    return values[static_cast<size_t>(column)].second;
}

void TreeNode::setData(int column, const QVariant& value)
{
    if (column < 0 || static_cast<size_t>(column) >= values.size()) {
        return;
    }
    values[static_cast<size_t>(column)].second = value;
}

int TreeNode::valueIndex(const std::string& columnName) const
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].first == columnName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TreeNode::clear()
{
    children.clear();
    // Column 0 goes too, so setData(0, ...) has no effect until a column is added again.
    values.clear();
}

nlohmann::json valuesToJson(const std::vector<TreeNode::Value>& values)
{
    nlohmann::json object;
    for (const auto& [columnName, value] : values) {
        // Columns "item" = "a" and then "name" = "b" both land under "name" and give {"name":"b"};
        // an invalid later value would leave "a" standing.
        const std::string key = columnName == "item" ? std::string("name") : columnName;
        switch (static_cast<QMetaType::Type>(value.userType())) {
        case QMetaType::Bool:
            object[key] = value.toBool();
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            object[key] = static_cast<int64_t>(value.toLongLong());
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            object[key] = static_cast<uint64_t>(value.toULongLong());
            break;
        case QMetaType::Double:
            object[key] = value.toDouble();
            break;
        case QMetaType::QString:
            object[key] = value.toString().toStdString();
            break;
        default:
            break;
        }
    }
    return object;
}
