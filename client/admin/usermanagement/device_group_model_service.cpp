#include "client/admin/usermanagement/device_group_model_service.h"

#include "client/admin/usermanagement/add_tree_node_dialog.h"
#include "client/admin/usermanagement/record_href.h"
#include "client/admin/usermanagement/um_group_tree_service_impl.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/views/tree/tree_table_cell_visitor.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/dialogs/modal_runner.h"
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

template class UmGroupTreeService<um::VexorDeviceGroup, um::DeviceGroupItem>;

DeviceGroupModelService::DeviceGroupModelService(vms_common::rest_collection::Client& client, QObject* receiver)
    : UmGroupTreeService(client, receiver, "devicegroup", kPath)
{
}

DeviceGroupModelService::~DeviceGroupModelService()
{
    client_.disconnect();
}

void DeviceGroupModelService::fieldEdited(const std::string& groupId, ValidatorWidget* field, const QVariant& value)
{
    const uint64_t id = ++requestCounter_;
    pending_[id] = field;
    const nlohmann::json body = deviceGroupsEditBody(*field, value);
    if (body.is_null()) {
        return;
    }
    update(groupId, body, id);
}

void DeviceGroupModelService::update(const std::string& groupId, const nlohmann::json& body, uint64_t id)
{
    patchRecord(groupId, body, id);
}

void DeviceGroupModelService::addRecord()
{
    AddTreeNodeDialog dialog(QObject::tr("Add Device Group"),
                             [this](const std::string& value, const std::string& field, bool flag) {
                                 return model_.isUnique(value, field, flag);
                             });
    if (modal_dialogs::runModal(dialog) != QDialog::Accepted) {
        return;
    }
    Record record;
    record.name = dialog.text();
    record.sequence = false;
    record.interval = 1;
    // Only the server's create notification adds the group.
    client_.post(kPath, vms_common::marshalling::json::serialize(record, vms_common::marshalling::kContextCreate),
                 shared_from_this(), 0);
}

void DeviceGroupModelService::removeSelected()
{
    if (!removeAllowed()) {
        return;
    }
    // Only a Yes deletes: Return, Escape and closing the box keep the items.
    if (!askToDelete(QObject::tr("Are you sure you want to delete this item?"),
                     QStringLiteral("deviceGroupMessageDialog"), QMessageBox::Question, QObject::tr("Confirm"))) {
        return;
    }
    const std::vector<const TreeNode*> nodes = selectedNodes();
    if (std::any_of(nodes.begin(), nodes.end(), [](const TreeNode* node) { return node->level == 2; })) {
        return;
    }
    sendRemovals(removalsOf(nodes));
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
    client_.post(*target, body, shared_from_this(), 0);
}

bool DeviceGroupModelService::isUnique(const std::string& field, const std::string& value, bool flag) const
{
    return model_.isUnique(value, field, flag);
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

void DeviceGroupModelService::onLoaded()
{
    umEcho("device groups loaded");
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
    viewState_.apply(treeViewAsTree());
    if (!id || widgets_.treeView == nullptr || widgets_.treeView->selectionModel() == nullptr) {
        return;
    }
    selectRecordRow(*id, Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap));
}
