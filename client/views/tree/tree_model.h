// A REST collection of user-management records that hold lists (roles with their nine rights lists,
// device groups with their devices) as a three-level Qt tree: one item per record (level 1), under it one
// item per list of the record (level 2), under each list one item per element (level 3). Its owner, the
// collection's REST handler, stores a loaded collection and announces it:
//
//   TreeModel<VexorRole> roles("role", &dropHandler);
//   roles.collection = std::move(loaded);       // href, count, items
//   roles.announceLoadedRows();                  // the whole tree rebuilt, as one insertion of the records
//
// Item data: roles 0 and 2 the column's value, translated (records without context, lists in "UserGroup",
// a role's list that no catalogue names there under the title of its tab on the users and roles page,
// "Device groups" for "deviceGroups"; elements in their list's name); role 6 a bold font and role 9 the
// colour (194, 205, 35) on highlighted items; role 258 the node's address (void*), role 259 its level.
// setData with role 257 sets the highlight.
// Dragging writes the dragged lists or elements as one JSON collection under "application/json" beside
// the marker "vexor/<type>"; a drop is handed to the drop handler with the collection's href and the id of
// the record it landed on.
//
// An index's internal pointer is the address of its node's shared id (nodes move, ids do not); an index
// whose node is gone finds nothing and gives invalid results. UI thread only.
#pragma once

#include "client/views/tree/tree_node.h"
#include "common/http/user_management/user_management_collection.h"
#include "common/http/user_management/user_management_records.h"
#include "common/translator/translator.h"

#include <QAbstractItemModel>
#include <QList>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class IDropDataHandler;

// Item data roles of the tree models.
constexpr int kTreeRoleHighlight = Qt::UserRole + 1;  // setData only: the item is shown highlighted
constexpr int kTreeRoleNode = Qt::UserRole + 2;  // the node's address as void*
constexpr int kTreeRoleLevel = Qt::UserRole + 3;  // 1 record, 2 list, 3 list element

template <typename T>
class TreeModel : public QAbstractItemModel {
public:
    // For each list of a record: the list item's index and the indexes of its element items.
    using ListIndexes = std::vector<std::pair<QModelIndex, QList<QModelIndex>>>;

    // type: the kind name ("role", "devicegroup", "device"); the drop handler is not owned and may be null.
    TreeModel(std::string type, IDropDataHandler* dropHandler);
    ~TreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    // 0 under an index of a column above 0.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The number of the parent node's columns; one at the top level.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The kind name, then "application/json".
    QStringList mimeTypes() const override;
    // The caller owns the result.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Always true: whether the data suits the record is the drop handler's decision.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The record items of every record whose id equals the value's text byte for byte, in record order;
    // role, hit count, flags and start row play no part.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // Removes every item (one announced removal) and leaves the root with one invalid column.
    void clear();
    // clear, then every record of the collection as one announced insertion.
    void announceLoadedRows();
    // True when no record item shows the value, letters compared without regard to ASCII case; the field
    // and the flag play no part.
    bool isUnique(const std::string& value, const std::string& field, bool caseSensitive) const;
    // The number of record items.
    size_t count() const;

    // The node whose id lives at that address; null when none does.
    TreeNode* find(const int* id) const;
    // The index of a node's column 0; invalid for the root.
    QModelIndex nodeIndex(const TreeNode& node) const;
    // Appends a record item for the record and fills it; announces nothing.
    void appendRecordNode(T& record);
    // Refills a record item from the record: its columns and its lists; returns what it added, for the
    // caller to announce.
    ListIndexes rebuildNode(TreeNode& node, T& record);
    // Removes the node's descendants, deepest first, each level as one announced removal, and its columns.
    void removeChildNodes(TreeNode& node);
    // Appends the record to the collection and its item to the tree, as one announced insertion at the end;
    // the other items, and the views' current and selected items, stay as they are.
    void announceAppendedRecord(T record);
    // Refills the item of the record with that id from the record, and the stored record: its lists
    // removed (announced), its columns changed (announced) and its lists inserted again (announced). False
    // when no item has that id.
    bool announceUpdatedRecord(const T& record);
    // Removes the record of that id from the collection and its item from the tree; nothing when no item
    // has that id.
    void removeRecord(const std::string& id);

    const std::string& type() const { return type_; }
    const std::string& nameKey() const { return nameKey_; }
    const std::string& itemKey() const { return itemKey_; }
    const TreeNode& root() const { return root_; }

    // The loaded collection: its REST path (handed to the drop handler) and its records, in the order of
    // the record items. Filled by the owner.
    vms_common::user_management_client::VexorCollection<T> collection;

private:
    TreeNode* nodeOf(const QModelIndex& index) const;
    // The id index answers find in constant time; every change of the tree's shape drops it and the next
    // find rebuilds it in one walk.
    void treeChanged() { nodeIndexValid_ = false; }

    std::string type_;
    TreeNode root_;
    std::string nameKey_ = "name";
    std::string itemKey_ = "name";
    ryx::Translator translator_;
    IDropDataHandler* dropHandler_;  // Not owned.
    mutable std::unordered_map<const int*, TreeNode*> nodeIndex_;
    mutable bool nodeIndexValid_ = false;
};

extern template class TreeModel<vms_common::user_management_client::VexorDeviceGroup>;
extern template class TreeModel<vms_common::user_management_client::VexorRole>;
