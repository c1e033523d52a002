#include "client/views/tree/tree_model.h"

#include "client/views/tree/tree_collection_convertor.h"
#include "client/views/tree/tree_drop_handler.h"
#include "client/views/tree/tree_node_visitor.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "common/base/text/text_conversions.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QMimeData>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr char kTreeJsonFormat[] = "application/json";
// Lists are translated in this context; their elements in the context of their list's name.
constexpr char kTreeListContext[] = "UserGroup";
constexpr int kTreeHighlightWeight = 75;

const QColor& treeHighlightColor()
{
    static const QColor color(194, 205, 35, 255);
    return color;
}

// A role's lists under the titles of the users and roles page's tabs, in the page form's context: what a
// list shows where no catalogue gives its name in "UserGroup" (the record's field name is no reading).
const char* treeListTitle(const std::string& list)
{
    static const std::pair<const char*, const char*> kTitles[] = {
        {"users", "Users"},
        {"servers", "Servers"},
        {"deviceGroups", "Device groups"},
        {"monitors", "Monitors"},
        {"multiLayouts", "Multi Layouts"},
        {"layouts", "Layouts"},
        {"fixedLayouts", "Fixed Layouts"},
        {"viewerMacros", "Viewer Macros"},
        {"functions", "Functions"},
    };
    for (const auto& [name, title] : kTitles) {
        if (list == name) {
            return title;
        }
    }
    return nullptr;
}

}  // namespace

template <typename T>
TreeModel<T>::TreeModel(std::string type, IDropDataHandler* dropHandler)
    : QAbstractItemModel(nullptr), type_(std::move(type)), dropHandler_(dropHandler)
{
}

template <typename T>
TreeModel<T>::~TreeModel() = default;

template <typename T>
TreeNode* TreeModel<T>::find(const int* id) const
{
    if (id == nullptr) {
        return nullptr;
    }
    if (!nodeIndexValid_) {
        // One depth-first walk: the root, then each child's subtree before the next child.
        nodeIndex_.clear();
        std::vector<TreeNode*> pending{const_cast<TreeNode*>(&root_)};
        while (!pending.empty()) {
            TreeNode* node = pending.back();
            pending.pop_back();
            nodeIndex_.emplace(node->id.get(), node);
            for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
                pending.push_back(&*child);
            }
        }
        nodeIndexValid_ = true;
    }
    const auto found = nodeIndex_.find(id);
    return found == nodeIndex_.end() ? nullptr : found->second;
}

template <typename T>
TreeNode* TreeModel<T>::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    return find(static_cast<const int*>(index.internalPointer()));
}

template <typename T>
QModelIndex TreeModel<T>::nodeIndex(const TreeNode& node) const
{
    if (&node == &root_ || node.parentId == nullptr) {
        return QModelIndex();
    }
    return createIndex(node.row, 0, const_cast<int*>(node.id.get()));
}

template <typename T>
QModelIndex TreeModel<T>::index(int row, int column, const QModelIndex& parent) const
{
    // What hasIndex asks of rowCount and columnCount, with one lookup of the parent instead of three.
    const TreeNode* parentNode = parent.isValid() ? nodeOf(parent) : &root_;
    if (parentNode == nullptr || row < 0 || column < 0 || parent.column() > 0 ||
        static_cast<size_t>(row) >= parentNode->children.size() ||
        static_cast<size_t>(column) >= parentNode->values.size()) {
        return QModelIndex();
    }
    return createIndex(row, column, const_cast<int*>(parentNode->children[static_cast<size_t>(row)].id.get()));
}

template <typename T>
QModelIndex TreeModel<T>::parent(const QModelIndex& child) const
{
    const TreeNode* node = nodeOf(child);
    if (node == nullptr) {
        return QModelIndex();
    }
    const TreeNode* parentNode = find(node->parentId);
    if (parentNode == nullptr || parentNode == &root_) {
        return QModelIndex();
    }
    return nodeIndex(*parentNode);
}

template <typename T>
int TreeModel<T>::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0) {
        return 0;
    }
    const TreeNode* node = parent.isValid() ? nodeOf(parent) : &root_;
    return node == nullptr ? 0 : static_cast<int>(node->children.size());
}

template <typename T>
int TreeModel<T>::columnCount(const QModelIndex& parent) const
{
    const TreeNode* node = parent.isValid() ? nodeOf(parent) : &root_;
    return node == nullptr ? 0 : static_cast<int>(node->values.size());
}

template <typename T>
QVariant TreeModel<T>::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = nodeOf(index);
    if (node == nullptr) {
        return QVariant();
    }
    if (role == kTreeRoleNode) {
        return QVariant::fromValue(static_cast<void*>(const_cast<TreeNode*>(node)));
    }
    if (role == kTreeRoleLevel) {
        return node->level;
    }
    if (!node->values.empty() && static_cast<size_t>(index.column()) >= node->values.size()) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const TreeNode* parentNode = find(node->parentId);
        std::string context;
        if (parentNode != nullptr) {
            context =
                parentNode->level == 1 ? std::string(kTreeListContext) : parentNode->data(0).toString().toStdString();
        }
        const std::string text = node->data(index.column()).toString().toStdString();
        const std::string translated = translator_.translate(context, text);
        if (parentNode != nullptr && parentNode->level == 1 && translated == text) {
            if (const char* title = treeListTitle(text)) {
                return QCoreApplication::translate("foUserGroup", title);
            }
        }
        return QString::fromStdString(translated);
    }
    case Qt::ForegroundRole:
        return node->marked ? QVariant(treeHighlightColor()) : QVariant();
    case Qt::FontRole: {
        if (!node->marked) {
            return QVariant();
        }
        QFont font;
        font.setWeight(kTreeHighlightWeight);
        return font;
    }
    default:
        return QVariant();
    }
}

template <typename T>
bool TreeModel<T>::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != kTreeRoleHighlight) {
        return false;
    }
    TreeNode* node = nodeOf(index);
    if (node == nullptr) {
        return false;
    }
    node->marked = value.toBool();
    emit dataChanged(index, index);
    return true;
}

template <typename T>
QStringList TreeModel<T>::mimeTypes() const
{
    return {QString::fromStdString(type_), QString::fromLatin1(kTreeJsonFormat)};
}

template <typename T>
QMimeData* TreeModel<T>::mimeData(const QModelIndexList& indexes) const
{
    nlohmann::json payload;
    payload["type"] = type_;
    for (const QModelIndex& index : indexes) {
        int level = index.model() != nullptr ? index.data(kTreeRoleLevel).toInt() : 0;
        const auto* node = static_cast<const TreeNode*>(index.data(kTreeRoleNode).value<void*>());
        if (node == nullptr) {
            continue;
        }
        if (level == 1) {
            // A record drags the elements of its first list.
            if (node->children.empty()) {
                continue;
            }
            node = &node->children.front();
            level = 2;
        }
        if (level == 2) {
            T record;
            TreeNodeToCollectionConvertor<T> convertor(*node);
            vms_common::marshalling::ObjectWrapper<T> wrapper(record);
            convertor.visit(wrapper);
            nlohmann::json items = nlohmann::json::array();
            for (const auto& element : convertor.elements) {
                items.push_back(valuesToJson(element));
            }
            payload["items"] = std::move(items);
            payload["count"] = convertor.elements.size();
        } else if (level == 3) {
            payload["count"] = 1;
            payload["items"].push_back(valuesToJson(node->values));
        }
    }
    auto* mime = new QMimeData();
    mime->setData(QString::fromLatin1(kTreeJsonFormat),
                  QByteArray::fromStdString(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    mime->setData(QString::fromStdString("vexor/" + type_), QByteArray::fromStdString(type_));
    return mime;
}

template <typename T>
bool TreeModel<T>::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data != nullptr && data->hasFormat(QString::fromLatin1(kTreeJsonFormat));
}

template <typename T>
bool TreeModel<T>::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent)
{
    // The drop belongs to the record whose item holds the target.
    QModelIndex item = parent;
    while (item.isValid()) {
        const QModelIndex up = item.parent();
        if (!up.isValid()) {
            break;
        }
        item = up;
    }
    const TreeNode* node = nodeOf(item);
    if (node != nullptr && data != nullptr && dropHandler_ != nullptr) {
        dropHandler_->dataDropped(*data, collection.href, node->name);
    }
    return true;
}

template <typename T>
Qt::ItemFlags TreeModel<T>::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

template <typename T>
QModelIndexList TreeModel<T>::match(const QModelIndex& start, int, const QVariant& value, int, Qt::MatchFlags) const
{
    const std::string id = value.toString().toStdString();
    QModelIndexList found;
    for (size_t i = 0; i < collection.items.size(); ++i) {
        if (collection.items[i].id != id) {
            continue;
        }
        const QModelIndex item = index(static_cast<int>(i), start.column(), QModelIndex());
        if (item.isValid()) {
            found.append(item);
        }
    }
    return found;
}

template <typename T>
void TreeModel<T>::clear()
{
    const int rows = static_cast<int>(root_.children.size());
    if (rows > 0) {
        beginRemoveRows(QModelIndex(), 0, rows - 1);
    }
    root_.clear();
    root_.values.emplace_back(nameKey_, QVariant());
    treeChanged();
    if (rows > 0) {
        endRemoveRows();
    }
}

template <typename T>
void TreeModel<T>::announceLoadedRows()
{
    clear();
    if (collection.items.empty()) {
        return;
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(collection.items.size()) - 1);
    for (T& record : collection.items) {
        appendRecordNode(record);
    }
    endInsertRows();
}

template <typename T>
bool TreeModel<T>::isUnique(const std::string& value, const std::string&, bool) const
{
    return std::none_of(root_.children.begin(), root_.children.end(), [&](const TreeNode& node) {
        return kova::sameText(node.data(0).toString().toStdString(), value);
    });
}

template <typename T>
size_t TreeModel<T>::count() const
{
    return root_.children.size();
}

template <typename T>
void TreeModel<T>::appendRecordNode(T& record)
{
    TreeNode* node = root_.addChild(static_cast<int32_t>(root_.children.size()), record.id, nameKey_, record.name);
    treeChanged();
    rebuildNode(*node, record);
}

template <typename T>
typename TreeModel<T>::ListIndexes TreeModel<T>::rebuildNode(TreeNode& node, T& record)
{
    vms_common::marshalling::ObjectWrapper<T> wrapper(record);
    TableCellVisitor cells;
    cells.visit(wrapper);
    const auto named = std::find_if(cells.values.begin(), cells.values.end(),
                                    [&](const TreeNode::Value& cell) { return cell.first == nameKey_; });
    if (named != cells.values.end()) {
        node.clear();
        node.values.push_back(*named);
    }
    node.values.insert(node.values.end(), cells.values.begin(), cells.values.end());
    const size_t columns = node.values.size();

    TreeNodeVisitor<T> visitor(this, &node);
    visitor.visit(wrapper);
    // The walk adds the lists and repeats the plain fields, which the cells above already made the node's
    // columns (behind the display value, in the record's order).
    node.values.resize(columns);
    treeChanged();
    return visitor.arrayChildren;
}

template <typename T>
void TreeModel<T>::removeChildNodes(TreeNode& node)
{
    for (TreeNode& child : node.children) {
        removeChildNodes(child);
    }
    if (node.children.empty()) {
        return;
    }
    beginRemoveRows(nodeIndex(node), 0, static_cast<int>(node.children.size()) - 1);
    node.clear();
    treeChanged();
    endRemoveRows();
}

template <typename T>
void TreeModel<T>::announceAppendedRecord(T record)
{
    const int row = static_cast<int>(root_.children.size());
    beginInsertRows(QModelIndex(), row, row);
    collection.items.push_back(std::move(record));
    appendRecordNode(collection.items.back());
    endInsertRows();
}

template <typename T>
bool TreeModel<T>::announceUpdatedRecord(const T& record)
{
    const auto item = std::find_if(root_.children.begin(), root_.children.end(),
                                   [&](const TreeNode& node) { return node.name == record.id; });
    if (item == root_.children.end()) {
        return false;
    }
    const auto row = static_cast<size_t>(item - root_.children.begin());
    auto& items = collection.items;
    auto stored =
        std::find_if(items.begin(), items.end(), [&](const T& candidate) { return candidate.id == record.id; });
    if (stored == items.end()) {
        items.push_back(record);
        stored = items.end() - 1;
    } else {
        *stored = record;
    }
    removeChildNodes(root_.children[row]);
    // The lists come back as one insertion; the node's columns are refilled before it, silently.
    TreeNode rebuilt = root_.children[row];
    rebuildNode(rebuilt, *stored);
    const int lists = static_cast<int>(rebuilt.children.size());
    root_.children[row].values = rebuilt.values;
    const QModelIndex first = index(static_cast<int>(row), 0);
    emit dataChanged(first, index(static_cast<int>(row), std::max(0, columnCount() - 1)));
    if (lists > 0) {
        beginInsertRows(first, 0, lists - 1);
        root_.children[row].children = std::move(rebuilt.children);
        treeChanged();
        endInsertRows();
    }
    return true;
}

template <typename T>
void TreeModel<T>::removeRecord(const std::string& id)
{
    const auto item = std::find_if(root_.children.begin(), root_.children.end(),
                                   [&](const TreeNode& node) { return node.name == id; });
    if (item == root_.children.end()) {
        return;
    }
    const auto row = static_cast<int>(item - root_.children.begin());
    auto& items = collection.items;
    const auto record =
        std::find_if(items.begin(), items.end(), [&](const T& candidate) { return candidate.id == id; });
    if (record != items.end()) {
        items.erase(record);
    }
    removeChildNodes(root_.children[static_cast<size_t>(row)]);
    beginRemoveRows(QModelIndex(), row, row);
    root_.children.erase(root_.children.begin() + row);
    // The items behind move up before the removal ends, so the rows that views read from then on hold.
    for (size_t i = static_cast<size_t>(row); i < root_.children.size(); ++i) {
        --root_.children[i].row;
    }
    treeChanged();
    endRemoveRows();
}

template class TreeModel<vms_common::user_management_client::VexorDeviceGroup>;
template class TreeModel<vms_common::user_management_client::VexorRole>;
