#include "client/admin/usermanagement/user_scheme_model_service.h"

#include "client/admin/usermanagement/um_service_support.h"
#include "client/widgets/base/function_event.h"
#include "common/marshalling/json/marshalling_json.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <nlohmann/json.hpp>

UserSchemeModelService::UserSchemeModelService(vms_common::rest_collection::Client& client, QObject* receiver,
                                               std::string itemName)
    : client(client), model_(std::make_shared<MarshallingTableModel<Record>>(itemName, nullptr)), receiver(receiver),
      itemName(std::move(itemName))
{
    model_->setMimeType("application/json");
}

UserSchemeModelService::~UserSchemeModelService() = default;

void UserSchemeModelService::init(const ModelServiceMaster& master)
{
    widgets = master;
}

void UserSchemeModelService::subscribe()
{
    client.subscribe(shared_from_this());
}

void UserSchemeModelService::unsubscribe()
{
    client.unsubscribe(shared_from_this());
}

void UserSchemeModelService::onLoad(const nlohmann::json& reply)
{
    model_->loadCollection(
        vms_common::marshalling::json::deserialize<vms_common::user_management_client::VexorCollection<Record>>(reply));
}

void UserSchemeModelService::onCreated(const nlohmann::json& item, bool /*own*/)
{
    model_->upsertRecord(vms_common::marshalling::json::deserialize<Record>(item));
    onLoaded();
}

void UserSchemeModelService::onUpdated(const nlohmann::json& item, bool /*own*/)
{
    Record record = vms_common::marshalling::json::deserialize<Record>(item);
    const int row = model_->rowOfId(record.id);
    if (row >= 0) {
        model_->replaceRecord(row, std::move(record));
    }
    onLoaded();
}

void UserSchemeModelService::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_->removeRecordsOfId(resource.id);
    // A role must not be given a scheme that no longer exists.
    onLoaded();
}

void UserSchemeModelService::clear()
{
    model_->clear();
}

void UserSchemeModelService::post(std::function<void()> function)
{
    postFunction(receiver, std::move(function));
}

void UserSchemeModelService::requestFinished(int /*status*/, const std::string& text, uint64_t /*requestId*/)
{
    umEcho(text);
}

void UserSchemeModelService::onError(int /*kind*/, const vms_common::rest_collection::VexorError& error,
                                     uint64_t /*requestId*/)
{
    umLogError(error);
}

void UserSchemeModelService::saveViewState()
{
}

void UserSchemeModelService::onLoaded()
{
    QComboBox* combo = widgets.comboBox;
    if (combo == nullptr) {
        return;
    }
    // The role shown keeps its scheme: the choice is found again by its id after the refill.
    const QVariant chosen = combo->currentData();
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(QStringLiteral("-"), QString());
    for (const Record& scheme : model_->collection().items) {
        combo->addItem(QString::fromStdString(scheme.name), QString::fromStdString(scheme.id));
    }
    const int index = chosen.isValid() ? combo->findData(chosen) : -1;
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

void UserSchemeModelService::restoreViewState(const std::optional<std::string>& /*id*/)
{
}

std::string UserSchemeModelService::name() const
{
    return itemName;
}

std::string UserSchemeModelService::path() const
{
    return "/usermanagement/v1/" + itemName + "s";
}
