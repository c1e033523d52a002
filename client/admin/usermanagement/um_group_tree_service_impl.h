// The members of UmGroupTreeService. Only a group service's .cpp includes this, and instantiates the
// template for itself there:
//
//   #include "client/admin/usermanagement/um_group_tree_service_impl.h"
//   template class UmGroupTreeService<um::VexorDeviceGroup, um::DeviceGroupItem>;
#pragma once

#include "client/admin/usermanagement/record_href.h"
#include "client/admin/usermanagement/um_group_tree_service.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/marshalling/json/marshalling_json.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>

#include <nlohmann/json.hpp>

#include <algorithm>

template <class Record, class Item>
UmGroupTreeService<Record, Item>::UmGroupTreeService(vms_common::rest_collection::Client& client, QObject* receiver,
                                                     const char* modelName, const char* path)
    : client_(client),
      dropHandler_([this](const std::string& href, const nlohmann::json& body) { postDropped(href, body); }),
      model_(modelName, &dropHandler_), receiver_(receiver), name_(modelName), path_(path)
{
    proxy_.setSourceModel(&model_);
    proxy_.setFilterKeyColumn(0);
}

template <class Record, class Item>
UmGroupTreeService<Record, Item>::~UmGroupTreeService()
{
    for (const QMetaObject::Connection& connection : widgetConnections_) {
        QObject::disconnect(connection);
    }
    for (const QMetaObject::Connection& connection : detailConnections_) {
        QObject::disconnect(connection);
    }
    if (widgets_.treeView != nullptr && widgets_.treeView->model() == &proxy_) {
        widgets_.treeView->setModel(nullptr);
    }
    proxy_.setSourceModel(nullptr);
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::init(const UmGroupTreeWidgets& widgets, const UmGroupTreeDetail& detail)
{
    widgets_ = widgets;
    details_ = detail.fields;
    QAbstractItemView* tree = widgets_.treeView;
    if (tree != nullptr) {
        tree->setAcceptDrops(true);
        tree->setModel(&proxy_);
    }
    for (ValidatorWidget* field : details_) {
        field->setEnabled(false);
    }
    if (tree != nullptr && tree->selectionModel() != nullptr) {
        widgetConnections_.push_back(QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged,
                                                      tree,
                                                      [this](const QModelIndex& current) { currentChanged(current); }));
    }
    if (QAbstractButton* add = widgets_.addButton) {
        widgetConnections_.push_back(QObject::connect(add, &QAbstractButton::clicked, add, [this] { addRecord(); }));
    }
    if (QAbstractButton* remove = widgets_.removeButton) {
        widgetConnections_.push_back(
            QObject::connect(remove, &QAbstractButton::clicked, remove, [this] { removeSelected(); }));
    }
    if (QLineEdit* filter = widgets_.filterEdit) {
        widgetConnections_.push_back(
            QObject::connect(filter, &QLineEdit::textChanged, filter,
                             [this](const QString& text) { proxy_.setFilterText(text.toStdString()); }));
    }
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::subscribe()
{
    client_.subscribe(shared_from_this());
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::unsubscribe()
{
    client_.unsubscribe(shared_from_this());
}

template <class Record, class Item>
TreeNode* UmGroupTreeService<Record, Item>::nodeOf(const QModelIndex& proxyIndex) const
{
    const QModelIndex source = proxy_.mapToSource(proxyIndex);
    if (!source.isValid()) {
        return nullptr;
    }
    return model_.find(static_cast<const int*>(source.internalPointer()));
}

template <class Record, class Item>
TreeNode* UmGroupTreeService<Record, Item>::recordOf(const QModelIndex& proxyIndex) const
{
    QModelIndex top = proxy_.mapToSource(proxyIndex);
    while (top.isValid() && top.parent().isValid()) {
        top = top.parent();
    }
    return top.isValid() ? model_.find(static_cast<const int*>(top.internalPointer())) : nullptr;
}

template <class Record, class Item>
template <class T>
QVariant UmGroupTreeService<Record, Item>::nodeValue(const TreeNode& node, const std::string& field)
{
    const int64_t column = fieldColumn<T>(field);
    if (column < 0 || static_cast<size_t>(column + 1) >= node.values.size()) {
        return QVariant();
    }
    return node.values[static_cast<size_t>(column + 1)].second;
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::currentChanged(const QModelIndex& current)
{
    const TreeNode* node = nodeOf(current);
    if (widgets_.removeButton != nullptr) {
        widgets_.removeButton->setEnabled(node != nullptr && (node->level == 1 || node->level == 3));
    }
    for (const QMetaObject::Connection& connection : detailConnections_) {
        QObject::disconnect(connection);
    }
    detailConnections_.clear();
    // A list or an entry shows its record.
    TreeNode* record = recordOf(current);
    if (record == nullptr) {
        for (ValidatorWidget* field : details_) {
            field->clear();
            field->setEnabled(false);
        }
        return;
    }
    showingRecord(*record);
    for (ValidatorWidget* field : details_) {
        field->setValue(nodeValue<Record>(*record, field->field()));
        field->setEnabled(true);
    }
    const std::string recordId = record->name;
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    for (ValidatorWidget* field : details_) {
        detailConnections_.push_back(field->onChanged([this, weak, recordId, field](const QVariant& value) {
            if (weak.lock()) {
                fieldEdited(recordId, field, value);
            }
        }));
    }
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::patchRecord(const std::string& recordId, const nlohmann::json& body,
                                                   uint64_t requestId)
{
    client_.patch(std::string(path_) + "/" + encodedPathPart(recordId), body, shared_from_this(), requestId);
}

template <class Record, class Item>
bool UmGroupTreeService<Record, Item>::removeAllowed() const
{
    return widgets_.removeButton != nullptr && widgets_.removeButton->isEnabled() && widgets_.treeView != nullptr &&
           widgets_.treeView->selectionModel() != nullptr;
}

template <class Record, class Item>
std::vector<const TreeNode*> UmGroupTreeService<Record, Item>::selectedNodes() const
{
    std::vector<const TreeNode*> nodes;
    for (const QModelIndex& index : widgets_.treeView->selectionModel()->selectedIndexes()) {
        const TreeNode* node = nodeOf(index);
        if (node != nullptr && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) {
            nodes.push_back(node);
        }
    }
    return nodes;
}

template <class Record, class Item>
std::vector<std::pair<std::string, std::string>>
UmGroupTreeService<Record, Item>::removalsOf(const std::vector<const TreeNode*>& nodes) const
{
    std::vector<std::pair<std::string, std::string>> removals;
    for (const TreeNode* node : nodes) {
        if (node->level == 1) {
            removals.emplace_back(std::string(path_) + "/" + encodedPathPart(node->name), node->name);
            continue;
        }
        const TreeNode* list = model_.find(node->parentId);
        const TreeNode* record = list != nullptr ? model_.find(list->parentId) : nullptr;
        if (record == nullptr) {
            continue;
        }
        // The stored list name: column 0 before any translation.
        const std::string listName = list->data(0).toString().toStdString();
        const std::string entry = nodeValue<Item>(*node, "id").toString().toStdString();
        removals.emplace_back(std::string(path_) + "/" + encodedPathPart(record->name) + "/" +
                                  encodedPathPart(listName) + "/" + encodedPathPart(entry),
                              std::string());
    }
    return removals;
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::sendRemovals(const std::vector<std::pair<std::string, std::string>>& removals)
{
    for (const auto& [path, id] : removals) {
        if (id.empty()) {
            client_.remove(path, shared_from_this(), 0);
        } else {
            client_.remove(path, id, shared_from_this(), 0);
        }
    }
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::onLoad(const nlohmann::json& reply)
{
    model_.collection =
        vms_common::marshalling::json::deserialize<vms_common::user_management_client::VexorCollection<Record>>(reply);
    model_.announceLoadedRows();
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_.removeRecord(resource.id);
    restoreViewState(std::nullopt);
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::clear()
{
    model_.clear();
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::post(std::function<void()> function)
{
    postFunction(receiver_, std::move(function));
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::requestFinished(int status, const std::string& text, uint64_t requestId)
{
    umEcho(text);
    umFieldSaved(pending_, status, requestId);
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::saveViewState()
{
    viewState_.store(treeViewAsTree());
}

template <class Record, class Item>
void UmGroupTreeService<Record, Item>::selectRecordRow(const std::string& id, Qt::MatchFlags flags)
{
    const QModelIndexList hits = model_.match(model_.index(0, static_cast<int>(fieldColumn<Record>("id"))),
                                              Qt::DisplayRole, QString::fromStdString(id), 1, flags);
    if (hits.isEmpty()) {
        return;
    }
    widgets_.treeView->selectionModel()->setCurrentIndex(proxy_.mapFromSource(hits.front()),
                                                         QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Current | QItemSelectionModel::Rows);
}

template <class Record, class Item>
QTreeView* UmGroupTreeService<Record, Item>::treeViewAsTree() const
{
    return qobject_cast<QTreeView*>(widgets_.treeView);
}

template <class Record, class Item>
std::string UmGroupTreeService<Record, Item>::name() const
{
    return name_;
}

template <class Record, class Item>
std::string UmGroupTreeService<Record, Item>::path() const
{
    return path_;
}
