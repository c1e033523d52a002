#include "client/admin/usermanagement/user_group_service.h"

#include "client/admin/usermanagement/add_tree_node_dialog.h"
#include "client/admin/usermanagement/record_href.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/admin/usermanagement/user_service.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/marshalling/json/marshalling_json.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace {

namespace um = vms_common::user_management_client;
using RoleRecord = um::VexorRole;

// The value of a record field in a node: at the field's column plus one (column 0 is the display column).
template <typename T>
QVariant rolesNodeValue(const TreeNode& node, const std::string& name)
{
    const int64_t column = fieldColumn<T>(name);
    if (column < 0 || static_cast<size_t>(column + 1) >= node.values.size()) {
        return QVariant();
    }
    return node.values[static_cast<size_t>(column + 1)].second;
}

// The stored name of a list node (its column 0 before any translation).
std::string rolesListName(const TreeNode& list)
{
    return list.data(0).toString().toStdString();
}

bool rolesSameAscii(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> rolesAddAsk(const std::function<bool(const std::string&)>& isUnique)
{
    AddTreeNodeDialog dialog(
        QCoreApplication::translate("QObject", "Add User Group"),
        [isUnique](const std::string& value, const std::string&, bool) { return isUnique(value); });
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.text();
}

bool rolesConfirm()
{
    QCustomMessageBox box(QMessageBox::Question, QCoreApplication::translate("QObject", "Confirm"),
                          QCoreApplication::translate("QObject", "Are you sure you want to delete this item?"),
                          QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
    box.setObjectName(QStringLiteral("userGroupMessageDialog"));
    box.messageBox()->setDefaultButton(QMessageBox::No);
    // Only a Yes deletes: Escape and closing the box answer nothing.
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

UserGroupService::UserGroupService(vms_common::rest_collection::Client& client, QObject* receiver,
                                   UserService& userService)
    : client(client),
      dropHandler([this](const std::string& path, const nlohmann::json& body) { postDropped(path, body); }),
      model_("role", &dropHandler), receiver(receiver), userService(userService)
{
    proxy_.setSourceModel(&model_);
    proxy_.setFilterKeyColumn(0);
    dialogs.addRole = rolesAddAsk;
    dialogs.confirmDelete = rolesConfirm;
}

UserGroupService::~UserGroupService()
{
    client.disconnect();
    for (const QMetaObject::Connection& connection : widgetConnections) {
        QObject::disconnect(connection);
    }
    for (const QMetaObject::Connection& connection : changeConnections) {
        QObject::disconnect(connection);
    }
    if (master.treeView != nullptr && master.treeView->model() == &proxy_) {
        master.treeView->setModel(nullptr);
    }
    proxy_.setSourceModel(nullptr);
}

void UserGroupService::init(const UserGroupMaster& widgets, const UserGroupDetail& detail)
{
    master = widgets;
    details = detail.fields;
    if (master.treeView != nullptr) {
        master.treeView->setAcceptDrops(true);
        master.treeView->setModel(&proxy_);
    }
    for (ValidatorWidget* field : details) {
        field->setEnabled(false);
    }
    if (master.treeView != nullptr && master.treeView->selectionModel() != nullptr) {
        widgetConnections.push_back(QObject::connect(master.treeView->selectionModel(),
                                                     &QItemSelectionModel::currentChanged, master.treeView,
                                                     [this](const QModelIndex& current) { currentChanged(current); }));
    }
    if (master.addButton != nullptr) {
        widgetConnections.push_back(
            QObject::connect(master.addButton, &QAbstractButton::clicked, master.addButton, [this] { addRole(); }));
    }
    if (master.removeButton != nullptr) {
        widgetConnections.push_back(QObject::connect(master.removeButton, &QAbstractButton::clicked,
                                                     master.removeButton, [this] { removeSelected(); }));
    }
    if (master.searchEdit != nullptr) {
        widgetConnections.push_back(
            QObject::connect(master.searchEdit, &QLineEdit::textChanged, master.searchEdit,
                             [this](const QString& text) { proxy_.setFilterText(text.toStdString()); }));
    }
}

void UserGroupService::subscribe()
{
    client.subscribe(shared_from_this());
}

void UserGroupService::unsubscribe()
{
    client.unsubscribe(shared_from_this());
}

TreeNode* UserGroupService::nodeOf(const QModelIndex& proxyIndex) const
{
    const QModelIndex source = proxy_.mapToSource(proxyIndex);
    if (!source.isValid()) {
        return nullptr;
    }
    return model_.find(static_cast<const int*>(source.internalPointer()));
}

TreeNode* UserGroupService::roleOf(const QModelIndex& proxyIndex) const
{
    QModelIndex top = proxy_.mapToSource(proxyIndex);
    while (top.isValid() && top.parent().isValid()) {
        top = top.parent();
    }
    return top.isValid() ? model_.find(static_cast<const int*>(top.internalPointer())) : nullptr;
}

void UserGroupService::currentChanged(const QModelIndex& current)
{
    const TreeNode* node = nodeOf(current);
    if (master.removeButton != nullptr) {
        master.removeButton->setEnabled(node != nullptr && (node->level == 1 || node->level == 3));
    }
    for (const QMetaObject::Connection& connection : changeConnections) {
        QObject::disconnect(connection);
    }
    changeConnections.clear();
    TreeNode* role = roleOf(current);
    if (role == nullptr) {
        for (ValidatorWidget* field : details) {
            field->clear();
            field->setEnabled(false);
        }
        return;
    }
    fillDefaultMultiLayouts(*role);
    for (ValidatorWidget* field : details) {
        field->setValue(rolesNodeValue<RoleRecord>(*role, field->field()));
        field->setEnabled(true);
    }
    const std::string roleId = role->name;
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    for (ValidatorWidget* field : details) {
        changeConnections.push_back(field->onChanged([this, weak, roleId, field](const QVariant& value) {
            if (weak.lock()) {
                fieldEdited(roleId, field, value);
            }
        }));
    }
}

void UserGroupService::fieldEdited(const std::string& roleId, ValidatorWidget* field, const QVariant& value)
{
    const uint64_t id = ++requestCounter;
    // A spin box reports its shown text; its number is what the record holds.
    const auto* spin = dynamic_cast<const ValidatorSpinBox*>(field);
    const nlohmann::json body = spin != nullptr && spin->widget() != nullptr
                                    ? umFieldBody(field->field(), QVariant(spin->widget()->value()))
                                    : umFieldBody(field->field(), value);
    if (body.is_null()) {
        return;
    }
    pending[id] = field;
    patchRole(roleId, body, id);
}

void UserGroupService::patchRole(const std::string& roleId, const nlohmann::json& body, uint64_t requestId)
{
    client.patch(std::string(kPath) + "/" + encodedPathPart(roleId), body, shared_from_this(), requestId);
}

void UserGroupService::fillDefaultMultiLayouts(const TreeNode& role)
{
    QStringList choices{QStringLiteral("-")};
    for (const TreeNode& list : role.children) {
        if (rolesListName(list) != "multiLayouts") {
            continue;
        }
        for (const TreeNode& entry : list.children) {
            choices.push_back(entry.data(0).toString());
        }
        break;
    }
    const auto target = std::find_if(details.begin(), details.end(), [](const ValidatorWidget* field) {
        return field->field() == "defaultMultiLayout";
    });
    if (target == details.end()) {
        return;
    }
    if (auto* combo = dynamic_cast<ValidatorComboBox*>(*target); combo != nullptr && combo->widget() != nullptr) {
        const QSignalBlocker blocker(combo->widget());
        combo->widget()->clear();
        combo->widget()->addItems(choices);
    }
    (*target)->setValue(rolesNodeValue<RoleRecord>(role, "defaultMultiLayout"));
}

bool UserGroupService::isUnique(const std::string& value) const
{
    return std::none_of(model_.root().children.begin(), model_.root().children.end(), [&](const TreeNode& role) {
        return rolesSameAscii(role.data(0).toString().toStdString(), value);
    });
}

void UserGroupService::addRole()
{
    if (!dialogs.addRole) {
        return;
    }
    const std::optional<std::string> name =
        dialogs.addRole([this](const std::string& value) { return isUnique(value); });
    if (!name) {
        return;
    }
    RoleRecord record;
    record.name = *name;
    // Only the server's create notification adds the role.
    client.post(kPath, vms_common::marshalling::json::serialize(record, vms_common::marshalling::kContextCreate),
                shared_from_this(), 0);
}

void UserGroupService::removeSelected()
{
    if (master.removeButton == nullptr || !master.removeButton->isEnabled() || master.treeView == nullptr ||
        master.treeView->selectionModel() == nullptr) {
        return;
    }
    std::vector<const TreeNode*> nodes;
    for (const QModelIndex& index : master.treeView->selectionModel()->selectedIndexes()) {
        const TreeNode* node = nodeOf(index);
        if (node != nullptr && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) {
            nodes.push_back(node);
        }
    }
    // A whole rights list is never deleted: such a selection asks nothing rather than deleting nothing
    // after a Yes.
    if (nodes.empty() ||
        std::any_of(nodes.begin(), nodes.end(), [](const TreeNode* node) { return node->level == 2; })) {
        return;
    }
    // The paths first: the box runs a nested loop in which notifications may rebuild the tree.
    std::vector<std::pair<std::string, std::string>> removals;
    for (const TreeNode* node : nodes) {
        if (node->level == 1) {
            removals.emplace_back(std::string(kPath) + "/" + encodedPathPart(node->name), node->name);
            continue;
        }
        const TreeNode* list = model_.find(node->parentId);
        const TreeNode* role = list != nullptr ? model_.find(list->parentId) : nullptr;
        if (role == nullptr) {
            continue;
        }
        const std::string entry = rolesNodeValue<um::VexorRoleItem>(*node, "id").toString().toStdString();
        removals.emplace_back(std::string(kPath) + "/" + encodedPathPart(role->name) + "/" +
                                  encodedPathPart(rolesListName(*list)) + "/" + encodedPathPart(entry),
                              std::string());
    }
    if (removals.empty() || !dialogs.confirmDelete || !dialogs.confirmDelete()) {
        return;
    }
    for (const auto& [path, id] : removals) {
        if (id.empty()) {
            client.remove(path, shared_from_this(), 0);
        } else {
            client.remove(path, id, shared_from_this(), 0);
        }
    }
}

void UserGroupService::postDropped(const std::string& path, const nlohmann::json& body)
{
    // The collection's href is the server's: requests go only to the login's own endpoint.
    const std::optional<std::string> target = umRecordPath(path);
    if (!target) {
        return;
    }
    client.post(*target, body, shared_from_this(), 0);
}

void UserGroupService::onLoad(const nlohmann::json& reply)
{
    model_.collection = vms_common::marshalling::json::deserialize<um::VexorCollection<Record>>(reply);
    model_.announceLoadedRows();
}

void UserGroupService::onCreated(const nlohmann::json& item, bool own)
{
    Record record = vms_common::marshalling::json::deserialize<Record>(item);
    saveViewState();
    const std::string id = record.id;
    // A role already listed (a notification crossing a load) is refreshed rather than listed twice.
    if (!model_.announceUpdatedRecord(record)) {
        model_.announceAppendedRecord(std::move(record));
    }
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

void UserGroupService::onUpdated(const nlohmann::json& item, bool own)
{
    const Record record = vms_common::marshalling::json::deserialize<Record>(item);
    saveViewState();
    model_.announceUpdatedRecord(record);
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(record.id) : std::nullopt);
}

void UserGroupService::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_.removeRecord(resource.id);
    restoreViewState(std::nullopt);
}

void UserGroupService::clear()
{
    model_.clear();
}

void UserGroupService::post(std::function<void()> function)
{
    postFunction(receiver, std::move(function));
}

void UserGroupService::requestFinished(int status, const std::string& text, uint64_t requestId)
{
    umEcho(text);
    umFieldSaved(pending, status, requestId);
}

void UserGroupService::onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId)
{
    umEcho(error.message);
    if (kind != 1) {
        return;
    }
    const auto edit = pending.find(requestId);
    if (edit == pending.end()) {
        umLogError(error);
        return;
    }
    ValidatorWidget* field = edit->second;
    pending.erase(edit);
    field->showError(error.message);
    field->setOkay(false);
}

void UserGroupService::saveViewState()
{
    viewState.store(master.treeView);
}

void UserGroupService::onLoaded()
{
    umEcho("roles loaded");
    bool hasUsers = false;
    for (int row = 0; row < model_.rowCount(); ++row) {
        const QModelIndex role = model_.index(row, 0);
        const TreeNode* roleNode = model_.find(static_cast<const int*>(role.internalPointer()));
        const QVariant defaultLayout =
            roleNode != nullptr ? rolesNodeValue<RoleRecord>(*roleNode, "defaultMultiLayout") : QVariant();
        for (int listRow = 0; listRow < model_.rowCount(role); ++listRow) {
            const QModelIndex listIndex = model_.index(listRow, 0, role);
            const TreeNode* list = model_.find(static_cast<const int*>(listIndex.internalPointer()));
            // The stored list name: a translated label must not hide the list.
            const std::string listName = list != nullptr ? rolesListName(*list) : std::string();
            if (listName == "users") {
                hasUsers = true;
            }
            if (listName != "multiLayouts") {
                continue;
            }
            for (int entry = 0; entry < model_.rowCount(listIndex); ++entry) {
                const QModelIndex entryIndex = model_.index(entry, 0, listIndex);
                const TreeNode* node = model_.find(static_cast<const int*>(entryIndex.internalPointer()));
                const bool marked = node != nullptr && defaultLayout.isValid() && node->data(0) == defaultLayout;
                model_.setData(entryIndex, marked, kTreeRoleHighlight);
            }
        }
    }
    if (hasUsers) {
        const int column = userService.model().columnIndex("username");
        userService.proxy().sort(column, Qt::AscendingOrder);
    }
    proxy_.sort(0, Qt::AscendingOrder);
}

void UserGroupService::restoreViewState(const std::optional<std::string>& id)
{
    viewState.apply(master.treeView);
    if (master.treeView == nullptr) {
        return;
    }
    if (TreeNode* role = roleOf(master.treeView->currentIndex())) {
        fillDefaultMultiLayouts(*role);
    }
    if (!id || master.treeView->selectionModel() == nullptr) {
        return;
    }
    const QModelIndexList hits =
        model_.match(model_.index(0, static_cast<int>(fieldColumn<Record>("id"))), Qt::DisplayRole,
                     QString::fromStdString(*id), 1, Qt::MatchFlags(Qt::MatchExactly | Qt::MatchWrap));
    if (hits.isEmpty()) {
        return;
    }
    master.treeView->selectionModel()->setCurrentIndex(proxy_.mapFromSource(hits.front()),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Current | QItemSelectionModel::Rows);
}

std::string UserGroupService::name() const
{
    return "role";
}

std::string UserGroupService::path() const
{
    return kPath;
}
