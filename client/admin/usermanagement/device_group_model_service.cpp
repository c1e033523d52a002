#include "client/admin/usermanagement/device_group_model_service.h"

#include "client/admin/usermanagement/add_tree_node_dialog.h"
#include "client/admin/usermanagement/record_href.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/fields/validator_kinds.h"
#include "client/widgets/session/connection_settings.h"
#include "common/base/text/text_conversions.h"
#include "common/http/rest_collection/rest_collection_json_pair.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace {

namespace um = vms_common::user_management_client;

void deviceGroupsWrite(const std::string& text)
{
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The value of field name of a node of that record type: at the field's column plus one (column 0 is the
// display column); invalid when the node has no such column.
template <typename T>
QVariant deviceGroupsNodeValue(const TreeNode& node, const std::string& name)
{
    const int64_t column = fieldColumn<T>(name);
    if (column < 0 || static_cast<size_t>(column + 1) >= node.values.size()) {
        return QVariant();
    }
    return node.values[static_cast<size_t>(column + 1)].second;
}

// The body {field: value} of a detail field's edit; null for a value of no JSON kind. A spin box reports
// its shown text; its number is what the record holds.
nlohmann::json deviceGroupsEditBody(const ValidatorWidget& field, const QVariant& value)
{
    const std::string key = field.field();
    if (const auto* spin = dynamic_cast<const ValidatorSpinBox*>(&field); spin != nullptr && spin->widget()) {
        return vms_common::rest_collection::jsonPair<int>(key, spin->widget()->value());
    }
    switch (value.userType()) {
    case QMetaType::Bool:
        return vms_common::rest_collection::jsonPair<bool>(key, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return vms_common::rest_collection::jsonPair<int>(key, value.toInt());
    case QMetaType::Double:
    case QMetaType::Float:
        return vms_common::rest_collection::jsonPair<double>(key, value.toDouble());
    case QMetaType::QString:
        return vms_common::rest_collection::jsonPair<std::string>(key, value.toString().toStdString());
    default:
        return nlohmann::json();
    }
}

}  // namespace

DeviceGroupModelService::DeviceGroupModelService(vms_common::rest_collection::Client& client, QObject* receiver)
    : client(client),
      dropHandler([this](const std::string& path, const nlohmann::json& body) { postDropped(path, body); }),
      model_("devicegroup", &dropHandler), receiver(receiver)
{
    proxy_.setSourceModel(&model_);
    proxy_.setFilterKeyColumn(0);
}

DeviceGroupModelService::~DeviceGroupModelService()
{
    client.disconnect();
    for (const QMetaObject::Connection& connection : widgetConnections) {
        QObject::disconnect(connection);
    }
    for (const QMetaObject::Connection& connection : connections) {
        QObject::disconnect(connection);
    }
    if (treeView != nullptr && treeView->model() == &proxy_) {
        treeView->setModel(nullptr);
    }
    proxy_.setSourceModel(nullptr);
}

void DeviceGroupModelService::init(const DeviceGroupModelMaster& master, const DeviceGroupModelDetail& detail)
{
    treeView = master.treeView;
    addButton = master.addButton;
    removeButton = master.removeButton;
    filterEdit = master.filterEdit;
    detailWidgets = detail.fields;
    if (treeView != nullptr) {
        treeView->setAcceptDrops(true);
        treeView->setModel(&proxy_);
    }
    for (ValidatorWidget* field : detailWidgets) {
        field->setEnabled(false);
    }
    if (treeView != nullptr && treeView->selectionModel() != nullptr) {
        widgetConnections.push_back(QObject::connect(treeView->selectionModel(), &QItemSelectionModel::currentChanged,
                                                     treeView,
                                                     [this](const QModelIndex& current) { currentChanged(current); }));
    }
    if (addButton != nullptr) {
        widgetConnections.push_back(
            QObject::connect(addButton, &QAbstractButton::clicked, addButton, [this] { addGroup(); }));
    }
    if (removeButton != nullptr) {
        widgetConnections.push_back(
            QObject::connect(removeButton, &QAbstractButton::clicked, removeButton, [this] { removeSelected(); }));
    }
    if (filterEdit != nullptr) {
        widgetConnections.push_back(
            QObject::connect(filterEdit, &QLineEdit::textChanged, filterEdit,
                             [this](const QString& text) { proxy_.setFilterText(text.toStdString()); }));
    }
}

void DeviceGroupModelService::subscribe()
{
    client.subscribe(shared_from_this());
}

void DeviceGroupModelService::unsubscribe()
{
    client.unsubscribe(shared_from_this());
}

TreeNode* DeviceGroupModelService::nodeOf(const QModelIndex& proxyIndex) const
{
    const QModelIndex source = proxy_.mapToSource(proxyIndex);
    if (!source.isValid()) {
        return nullptr;
    }
    return model_.find(static_cast<const int*>(source.internalPointer()));
}

void DeviceGroupModelService::currentChanged(const QModelIndex& current)
{
    const TreeNode* node = nodeOf(current);
    if (removeButton != nullptr) {
        removeButton->setEnabled(node != nullptr && (node->level == 1 || node->level == 3));
    }
    // A member device or the "devices" list shows its group.
    QModelIndex top = proxy_.mapToSource(current);
    while (top.isValid() && top.parent().isValid()) {
        top = top.parent();
    }
    const TreeNode* group = top.isValid() ? model_.find(static_cast<const int*>(top.internalPointer())) : nullptr;
    for (const QMetaObject::Connection& connection : connections) {
        QObject::disconnect(connection);
    }
    connections.clear();
    if (group == nullptr) {
        for (ValidatorWidget* field : detailWidgets) {
            field->clear();
            field->setEnabled(false);
        }
        return;
    }
    for (ValidatorWidget* field : detailWidgets) {
        field->setValue(deviceGroupsNodeValue<Record>(*group, field->field()));
        field->setEnabled(true);
    }
    const std::string groupId = group->name;
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    for (ValidatorWidget* field : detailWidgets) {
        connections.push_back(field->onChanged([this, weak, groupId, field](const QVariant& value) {
            if (weak.lock()) {
                fieldEdited(groupId, field, value);
            }
        }));
    }
}

void DeviceGroupModelService::fieldEdited(const std::string& groupId, ValidatorWidget* field, const QVariant& value)
{
    const uint64_t id = ++requestId;
    pendingEdits[id] = field;
    const nlohmann::json body = deviceGroupsEditBody(*field, value);
    if (body.is_null()) {
        return;
    }
    update(groupId, body, id);
}

void DeviceGroupModelService::update(const std::string& groupId, const nlohmann::json& body, uint64_t id)
{
    client.patch(std::string(kPath) + "/" + encodedPathPart(groupId), body, shared_from_this(), id);
}

void DeviceGroupModelService::addGroup()
{
    AddTreeNodeDialog dialog(QObject::tr("Add Device Group"),
                             [this](const std::string& value, const std::string& field, bool flag) {
                                 return model_.isUnique(value, field, flag);
                             });
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    Record record;
    record.name = dialog.text();
    record.sequence = false;
    record.interval = 1;
    // Only the server's create notification adds the group.
    client.post(kPath, vms_common::marshalling::json::serialize(record, vms_common::marshalling::kContextCreate),
                shared_from_this(), 0);
}

void DeviceGroupModelService::removeSelected()
{
    if (removeButton == nullptr || !removeButton->isEnabled() || treeView == nullptr ||
        treeView->selectionModel() == nullptr) {
        return;
    }
    QCustomMessageBox box(QMessageBox::Question, QObject::tr("Confirm"),
                          QObject::tr("Are you sure you want to delete this item?"), QMessageBox::Yes | QMessageBox::No,
                          nullptr, Qt::FramelessWindowHint);
    box.setObjectName(QStringLiteral("deviceGroupMessageDialog"));
    // Only a Yes deletes: Escape and closing the box answer nothing.
    if (box.exec() != QMessageBox::Yes) {
        return;
    }
    std::vector<const TreeNode*> nodes;
    for (const QModelIndex& index : treeView->selectionModel()->selectedIndexes()) {
        const TreeNode* node = nodeOf(index);
        if (node != nullptr && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) {
            nodes.push_back(node);
        }
    }
    if (std::any_of(nodes.begin(), nodes.end(), [](const TreeNode* node) { return node->level == 2; })) {
        return;
    }
    // Paths first: a request handed to the client changes nothing here, but the nodes are the model's.
    std::vector<std::pair<std::string, std::string>> removals;
    for (const TreeNode* node : nodes) {
        if (node->level == 1) {
            removals.emplace_back(std::string(kPath) + "/" + encodedPathPart(node->name), node->name);
            continue;
        }
        const TreeNode* list = model_.find(node->parentId);
        const TreeNode* group = list != nullptr ? model_.find(list->parentId) : nullptr;
        if (group == nullptr) {
            continue;
        }
        const std::string item = deviceGroupsNodeValue<um::DeviceGroupItem>(*node, "id").toString().toStdString();
        removals.emplace_back(std::string(kPath) + "/" + encodedPathPart(group->name) + "/" +
                                  encodedPathPart(list->data(0).toString().toStdString()) + "/" + encodedPathPart(item),
                              std::string());
    }
    for (const auto& [path, id] : removals) {
        if (id.empty()) {
            client.remove(path, shared_from_this(), 0);
        } else {
            client.remove(path, id, shared_from_this(), 0);
        }
    }
}

void DeviceGroupModelService::postDropped(const std::string& path, const nlohmann::json& body)
{
    // The collection's href is the server's: requests go only to the login's own endpoint.
    const std::optional<std::string> target = recordRequestPath(path, currentConnectionSettings().rest);
    if (!target) {
        vms_common::logger::Logger::instance().errorf("Device group drop refused: %s is not on the login's server",
                                                      vms_common::marshalling::json::clipForLog(path).c_str());
        return;
    }
    client.post(*target, body, shared_from_this(), 0);
}

bool DeviceGroupModelService::isUnique(const std::string& field, const std::string& value, bool flag) const
{
    return model_.isUnique(value, field, flag);
}

void DeviceGroupModelService::onLoad(const nlohmann::json& reply)
{
    model_.collection = vms_common::marshalling::json::deserialize<um::VexorCollection<Record>>(reply);
    model_.announceLoadedRows();
}

void DeviceGroupModelService::onCreated(const nlohmann::json& item, bool own)
{
    Record record = vms_common::marshalling::json::deserialize<Record>(item);
    saveViewState();
    const std::string id = record.id;
    model_.collection.items.push_back(std::move(record));
    // onLoaded rebuilds the tree, announced as one removal and one insertion.
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

void DeviceGroupModelService::onUpdated(const nlohmann::json& item, bool own)
{
    Record record = vms_common::marshalling::json::deserialize<Record>(item);
    saveViewState();
    const std::string id = record.id;
    auto& items = model_.collection.items;
    const auto stored = std::find_if(items.begin(), items.end(), [&](const Record& r) { return r.id == id; });
    if (stored != items.end()) {
        *stored = std::move(record);
    }
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

void DeviceGroupModelService::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_.removeRecord(resource.id);
    restoreViewState(std::nullopt);
}

void DeviceGroupModelService::clear()
{
    model_.clear();
}

void DeviceGroupModelService::post(std::function<void()> function)
{
    postFunction(receiver, std::move(function));
}

void DeviceGroupModelService::requestFinished(int status, const std::string& text, uint64_t id)
{
    deviceGroupsWrite(text);
    if (status != 1) {
        return;
    }
    const auto edit = pendingEdits.find(id);
    if (edit != pendingEdits.end()) {
        edit->second->setOkay(true);
        pendingEdits.erase(edit);
    }
}

void DeviceGroupModelService::onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t)
{
    if (kind != 1) {
        return;
    }
    Error entry(0);
    entry.cmd(error.type)
        .add("status", error.statusMsg)
        .add("msg", error.message)
        .add("data", vms_common::marshalling::json::clipForLog(error.body));
}

void DeviceGroupModelService::saveViewState()
{
    viewState.store(qobject_cast<QTreeView*>(treeView));
}

void DeviceGroupModelService::onLoaded()
{
    deviceGroupsWrite("device groups loaded");
    for (Record& group : model_.collection.items) {
        for (um::DeviceGroupItem& device : group.devices) {
            const auto found = deviceNames.find({kova::strToUInt64Def(device.serverId, 0), device.deviceId});
            device.name = found != deviceNames.end() ? found->second : "Unknown";
        }
    }
    model_.announceLoadedRows();
    proxy_.sort(0, Qt::AscendingOrder);
}

void DeviceGroupModelService::restoreViewState(const std::optional<std::string>& id)
{
    auto* view = qobject_cast<QTreeView*>(treeView);
    viewState.apply(view);
    if (!id || treeView == nullptr || treeView->selectionModel() == nullptr) {
        return;
    }
    const QModelIndexList hits =
        model_.match(model_.index(0, static_cast<int>(fieldColumn<Record>("id"))), Qt::DisplayRole,
                     QString::fromStdString(*id), 1, Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap));
    if (hits.isEmpty()) {
        return;
    }
    treeView->selectionModel()->setCurrentIndex(proxy_.mapFromSource(hits.front()),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current |
                                                    QItemSelectionModel::Rows);
}

std::string DeviceGroupModelService::name() const
{
    return "devicegroup";
}

std::string DeviceGroupModelService::path() const
{
    return kPath;
}
