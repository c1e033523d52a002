#include "client/admin/usermanagement/user_group_service.h"

#include "client/admin/usermanagement/add_tree_node_dialog.h"
#include "client/admin/usermanagement/record_href.h"
#include "client/admin/usermanagement/um_group_tree_service_impl.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/admin/usermanagement/user_service.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/dialogs/modal_runner.h"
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
    if (modal_dialogs::runModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.text();
}

bool rolesConfirm()
{
    // Only a Yes deletes: Return, Escape and closing the box keep the entry.
    return askToDelete(QCoreApplication::translate("QObject", "Are you sure you want to delete this item?"),
                       QStringLiteral("userGroupMessageDialog"), QMessageBox::Question,
                       QCoreApplication::translate("QObject", "Confirm"));
}

}  // namespace

template class UmGroupTreeService<um::VexorRole, um::VexorRoleItem>;

UserGroupService::UserGroupService(vms_common::rest_collection::Client& client, QObject* receiver,
                                   UserService& userService)
    : UmGroupTreeService(client, receiver, "role", kPath), userService(userService)
{
    dialogs.addRole = rolesAddAsk;
    dialogs.confirmDelete = rolesConfirm;
}

UserGroupService::~UserGroupService()
{
    client_.disconnect();
}

void UserGroupService::showingRecord(TreeNode& role)
{
    fillDefaultMultiLayouts(role);
}

void UserGroupService::fieldEdited(const std::string& roleId, ValidatorWidget* field, const QVariant& value)
{
    const uint64_t id = ++requestCounter_;
    // A spin box reports its shown text; its number is what the record holds.
    const auto* spin = dynamic_cast<const ValidatorSpinBox*>(field);
    const nlohmann::json body = spin != nullptr && spin->widget() != nullptr
                                    ? umFieldBody(field->field(), QVariant(spin->widget()->value()))
                                    : umFieldBody(field->field(), value);
    if (body.is_null()) {
        return;
    }
    pending_[id] = field;
    patchRole(roleId, body, id);
}

void UserGroupService::patchRole(const std::string& roleId, const nlohmann::json& body, uint64_t requestId)
{
    patchRecord(roleId, body, requestId);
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
    const auto target = std::find_if(details_.begin(), details_.end(), [](const ValidatorWidget* field) {
        return field->field() == "defaultMultiLayout";
    });
    if (target == details_.end()) {
        return;
    }
    if (auto* combo = dynamic_cast<ValidatorComboBox*>(*target); combo != nullptr && combo->widget() != nullptr) {
        const QSignalBlocker blocker(combo->widget());
        combo->widget()->clear();
        combo->widget()->addItems(choices);
    }
    (*target)->setValue(nodeValue<RoleRecord>(role, "defaultMultiLayout"));
}

bool UserGroupService::isUnique(const std::string& value) const
{
    return std::none_of(model_.root().children.begin(), model_.root().children.end(), [&](const TreeNode& role) {
        return rolesSameAscii(role.data(0).toString().toStdString(), value);
    });
}

void UserGroupService::addRecord()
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
    client_.post(kPath, vms_common::marshalling::json::serialize(record, vms_common::marshalling::kContextCreate),
                 shared_from_this(), 0);
}

void UserGroupService::removeSelected()
{
    if (!removeAllowed()) {
        return;
    }
    const std::vector<const TreeNode*> nodes = selectedNodes();
    // A whole rights list is never deleted: such a selection asks nothing rather than deleting nothing
    // after a Yes.
    if (nodes.empty() ||
        std::any_of(nodes.begin(), nodes.end(), [](const TreeNode* node) { return node->level == 2; })) {
        return;
    }
    // The paths first: the box runs a nested loop in which notifications may rebuild the tree.
    const std::vector<std::pair<std::string, std::string>> removals = removalsOf(nodes);
    if (removals.empty() || !dialogs.confirmDelete || !dialogs.confirmDelete()) {
        return;
    }
    sendRemovals(removals);
}

void UserGroupService::postDropped(const std::string& path, const nlohmann::json& body)
{
    // The collection's href is the server's: requests go only to the login's own endpoint.
    const std::optional<std::string> target = umRecordPath(path);
    if (!target) {
        return;
    }
    client_.post(*target, body, shared_from_this(), 0);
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

void UserGroupService::onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId)
{
    umEcho(error.message);
    if (kind != 1) {
        return;
    }
    const auto edit = pending_.find(requestId);
    if (edit == pending_.end()) {
        umLogError(error);
        return;
    }
    ValidatorWidget* field = edit->second;
    pending_.erase(edit);
    // The server's own words; an answer that did not come or did not parse says so.
    field->showError(error.status == 1000 || error.message.empty() ? umRefusalReason(error).toStdString()
                                                                   : error.message);
    field->setOkay(false);
}

void UserGroupService::onLoaded()
{
    umEcho("roles loaded");
    bool hasUsers = false;
    for (int row = 0; row < model_.rowCount(); ++row) {
        const QModelIndex role = model_.index(row, 0);
        const TreeNode* roleNode = model_.find(static_cast<const int*>(role.internalPointer()));
        const QVariant defaultLayout =
            roleNode != nullptr ? nodeValue<RoleRecord>(*roleNode, "defaultMultiLayout") : QVariant();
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
    QTreeView* tree = treeViewAsTree();
    viewState_.apply(tree);
    if (tree == nullptr) {
        return;
    }
    if (TreeNode* role = recordOf(tree->currentIndex())) {
        fillDefaultMultiLayouts(*role);
    }
    if (!id || tree->selectionModel() == nullptr) {
        return;
    }
    selectRecordRow(*id, Qt::MatchFlags(Qt::MatchExactly | Qt::MatchWrap));
}
