#include "client/admin/usermanagement/password_history_service.h"

#include "client/admin/usermanagement/password_history_dialog.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/logger.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<PasswordHistoryService::Record> passwordHistoryAsk(const PasswordHistoryService::Record& policy)
{
    PasswordHistoryDlg dialog(policy, nullptr);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    PasswordHistoryService::Record edited = policy;
    edited.enabled = dialog.isHistoryEnabled();
    edited.count = dialog.reuseCount();
    return edited;
}

}  // namespace

PasswordHistoryService::PasswordHistoryService(vms_common::rest_collection::Client& client, QObject* receiver)
    : client(client), receiver(receiver), model_("passwordhistory", {})
{
    askPolicy = passwordHistoryAsk;
    model_.setMimeType("application/json");
}

PasswordHistoryService::~PasswordHistoryService()
{
    QObject::disconnect(buttonConnection);
    client.disconnect();
}

void PasswordHistoryService::init(ValidatorPushButton* pushButton)
{
    button = pushButton;
    if (button == nullptr) {
        return;
    }
    QObject::disconnect(buttonConnection);
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    buttonConnection = button->onChanged([this, weak](const QVariant&) {
        if (weak.lock()) {
            editPolicy();
        }
    });
}

void PasswordHistoryService::subscribe()
{
    client.subscribe(shared_from_this());
}

void PasswordHistoryService::unsubscribe()
{
    client.unsubscribe(shared_from_this());
}

std::optional<PasswordHistoryService::Record> PasswordHistoryService::policy() const
{
    if (!current) {
        return std::nullopt;
    }
    return *current;
}

bool PasswordHistoryService::isReuseCheckEnabled() const
{
    const auto& items = model_.collection().items;
    return !items.empty() && items.front().enabled;
}

void PasswordHistoryService::editPolicy()
{
    if (!current) {
        vms_common::logger::Logger::instance().info("Password history: no policy loaded yet; nothing to edit");
        if (button != nullptr) {
            // The click toggled the button: it shows the policy, which is unknown.
            button->setChecked(false);
        }
        return;
    }
    // The dialog edits a copy: the policy stays what the server holds until its notification comes.
    const Record shown = *current;
    std::optional<Record> edited = askPolicy ? askPolicy(shown) : std::nullopt;
    if (button != nullptr && current) {
        button->setChecked(current->enabled);
    }
    if (!edited) {
        return;
    }
    const uint64_t requestId = ++requestCounter;
    if (button != nullptr) {
        pending[requestId] = button;
    }
    const std::optional<std::string> target = umRecordPath(edited->href);
    if (!target) {
        return;
    }
    client.patch(*target, vms_common::marshalling::json::serialize(*edited, vms_common::marshalling::kContextUpdate),
                 shared_from_this(), requestId);
}

void PasswordHistoryService::onLoad(const nlohmann::json& reply)
{
    model_.loadCollection(
        vms_common::marshalling::json::deserialize<vms_common::user_management_client::VexorCollection<Record>>(reply));
}

void PasswordHistoryService::onCreated(const nlohmann::json& /*item*/, bool /*own*/)
{
}

void PasswordHistoryService::onUpdated(const nlohmann::json& item, bool /*own*/)
{
    Record record = vms_common::marshalling::json::deserialize<Record>(item);
    const int row = model_.rowOfId(record.id);
    if (row >= 0) {
        model_.replaceRecord(row, std::move(record));
    }
    onLoaded();
}

void PasswordHistoryService::onRemoved(const vms_common::rest_collection::VexorResource& /*resource*/)
{
}

void PasswordHistoryService::clear()
{
    model_.clear();
}

void PasswordHistoryService::post(std::function<void()> function)
{
    postFunction(receiver, std::move(function));
}

void PasswordHistoryService::requestFinished(int status, const std::string& text, uint64_t requestId)
{
    umEcho(text);
    umFieldSaved(pending, status, requestId);
}

void PasswordHistoryService::onError(int /*kind*/, const vms_common::rest_collection::VexorError& error,
                                     uint64_t /*requestId*/)
{
    umLogError(error);
}

void PasswordHistoryService::saveViewState()
{
}

void PasswordHistoryService::onLoaded()
{
    const auto& items = model_.collection().items;
    if (!items.empty()) {
        current = std::make_shared<Record>(items.front());
    }
    if (button != nullptr && current) {
        button->setChecked(current->enabled);
    }
}

void PasswordHistoryService::restoreViewState(const std::optional<std::string>& /*id*/)
{
}

std::string PasswordHistoryService::name() const
{
    return "passwordhistory";
}

std::string PasswordHistoryService::path() const
{
    return kPath;
}
