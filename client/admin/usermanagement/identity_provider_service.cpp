#include "client/admin/usermanagement/identity_provider_service.h"

#include "client/admin/usermanagement/api_error_dialog.h"
#include "client/admin/usermanagement/identity_provider_dialog.h"
#include "client/admin/usermanagement/identity_provider_user_add_dialog.h"
#include "client/admin/usermanagement/record_href.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/fields/validator_kinds.h"
#include "client/widgets/session/connection_settings.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

namespace um = vms_common::user_management_client;

constexpr int kProviderMenuWidth = 45;
constexpr int kProviderPlainWidth = 25;

void providersWrite(const std::string& text)
{
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

// ---- ProviderTypesModelHandler

ProviderTypesModelHandler::ProviderTypesModelHandler(vms_common::rest_collection::Client& client) : client(client)
{
}

void ProviderTypesModelHandler::readTypes(const std::string& reply, std::vector<std::string>& types)
{
    const nlohmann::json parsed = vms_common::marshalling::json::parseText(reply);
    if (parsed.is_discarded()) {
        types = {"vexor", "keycloak"};
        return;
    }
    // Only a collection whose first item is a record says what is offered.
    const auto items = parsed.is_object() ? parsed.find("items") : parsed.end();
    if (items == parsed.end() || !items->is_array() || items->empty() || !items->front().is_object()) {
        return;
    }
    const auto first = vms_common::marshalling::json::deserialize<um::IdentityProviderTypes>(items->front());
    types.clear();
    std::copy_if(first.types.begin(), first.types.end(), std::back_inserter(types),
                 [](const std::string& type) { return !type.empty(); });
}

void ProviderTypesModelHandler::fetchTypes()
{
    const std::shared_ptr<IModelHandler> self = shared_from_this();
    readTypes(client.get(kPath, self, 0), types);
}

void ProviderTypesModelHandler::onLoad(const nlohmann::json&)
{
}

void ProviderTypesModelHandler::onCreated(const nlohmann::json&, bool)
{
}

void ProviderTypesModelHandler::onUpdated(const nlohmann::json&, bool)
{
}

void ProviderTypesModelHandler::onRemoved(const vms_common::rest_collection::VexorResource&)
{
}

void ProviderTypesModelHandler::clear()
{
}

void ProviderTypesModelHandler::post(std::function<void()>)
{
}

void ProviderTypesModelHandler::requestFinished(int, const std::string&, uint64_t)
{
}

void ProviderTypesModelHandler::onError(int, const vms_common::rest_collection::VexorError&, uint64_t)
{
}

void ProviderTypesModelHandler::saveViewState()
{
}

void ProviderTypesModelHandler::onLoaded()
{
}

void ProviderTypesModelHandler::restoreViewState(const std::optional<std::string>&)
{
}

std::string ProviderTypesModelHandler::name() const
{
    return "providertype";
}

std::string ProviderTypesModelHandler::path() const
{
    return kPath;
}

// ---- IdentityProviderService

IdentityProviderService::IdentityProviderService(vms_common::rest_collection::Client& client, QObject* parent)
    : client(client), parent(parent), model_("provider", {}),
      providerTypes(std::make_shared<ProviderTypesModelHandler>(client))
{
}

IdentityProviderService::~IdentityProviderService()
{
    for (const QMetaObject::Connection& connection : connections) {
        QObject::disconnect(connection);
    }
}

void IdentityProviderService::init(const ProviderDetail& widgets)
{
    detail = widgets;
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    if (detail.providerButton != nullptr) {
        connections.push_back(detail.providerButton->onChanged([this, weak](const QVariant&) {
            if (weak.lock()) {
                switchClicked();
            }
        }));
    }
    if (detail.menu != nullptr) {
        importAction_ =
            detail.menu->addAction(QCoreApplication::translate("IdentityProviderService", "Identity Provider ..."));
        importAction_->setShortcut(QKeySequence());
        connections.push_back(QObject::connect(importAction_, &QAction::triggered, importAction_, [this, weak] {
            if (weak.lock()) {
                openUserImport();
            }
        }));
    }
}

void IdentityProviderService::start()
{
    client.subscribe(shared_from_this());
    providerTypes->fetchTypes();
}

void IdentityProviderService::stop()
{
    client.unsubscribe(shared_from_this());
}

void IdentityProviderService::showSwitch()
{
    if (detail.providerButton != nullptr && currentProvider) {
        detail.providerButton->setChecked(!currentProvider->enabled.vexor);
    }
}

void IdentityProviderService::switchClicked()
{
    if (!currentProvider) {
        ApiErrorDialog::showError("User Provider", 400, "", "Default provider not received");
        return;
    }
    // The dialog edits a copy; the provider changes only when the dialog is accepted.
    IdentityProviderDialog dialog(*currentProvider, providerTypes->types);
    // The click is undone until the change is saved.
    showSwitch();
    if (dialog.exec() != QDialog::Accepted) {
        showSwitch();
        return;
    }
    // The record's href is the server's: the login's credentials go only to the login's own server.
    const std::optional<std::string> target =
        recordRequestPath(currentProvider->href, currentConnectionSettings().rest);
    if (!target) {
        vms_common::logger::Logger::instance().errorf(
            "Identity provider not saved: its address %s is not on the login's server",
            vms_common::marshalling::json::clipForLog(currentProvider->href).c_str());
        return;
    }
    const uint64_t requestId = ++requestCounter;
    pendingRequests[requestId] = detail.providerButton;
    client.patch(*target,
                 vms_common::marshalling::json::serialize(*currentProvider, vms_common::marshalling::kContextUpdate),
                 shared_from_this(), requestId);
}

void IdentityProviderService::openUserImport()
{
    if (!currentProvider) {
        return;
    }
    auto dialog = std::make_shared<IdentityProviderUserAddDlg>(client, parent, currentProvider);
    dialog->exec();
}

void IdentityProviderService::onLoad(const nlohmann::json& reply)
{
    model_.loadCollection(vms_common::marshalling::json::deserialize<um::VexorCollection<Record>>(reply));
}

void IdentityProviderService::onCreated(const nlohmann::json& item, bool)
{
    model_.upsertRecord(vms_common::marshalling::json::deserialize<Record>(item));
    onLoaded();
    restoreViewState(std::nullopt);
}

void IdentityProviderService::onUpdated(const nlohmann::json& item, bool)
{
    Record record = vms_common::marshalling::json::deserialize<Record>(item);
    const int row = model_.rowOfId(record.id);
    if (row >= 0) {
        model_.replaceRecord(row, std::move(record));
    }
    onLoaded();
    restoreViewState(std::nullopt);
}

void IdentityProviderService::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_.removeRecordsOfId(resource.id);
}

void IdentityProviderService::clear()
{
    model_.clear();
}

void IdentityProviderService::post(std::function<void()> function)
{
    postFunction(parent, std::move(function));
}

void IdentityProviderService::requestFinished(int status, const std::string& text, uint64_t requestId)
{
    providersWrite(text);
    if (status != 1) {
        return;
    }
    const auto pending = pendingRequests.find(requestId);
    if (pending != pendingRequests.end()) {
        if (pending->second != nullptr) {
            pending->second->setOkay(true);
        }
        pendingRequests.erase(pending);
    }
}

void IdentityProviderService::onError(int, const vms_common::rest_collection::VexorError& error, uint64_t)
{
    Error entry(0);
    entry.cmd(error.type)
        .add("status", error.statusMsg)
        .add("msg", error.message)
        .add("data", vms_common::marshalling::json::clipForLog(error.body));
}

void IdentityProviderService::saveViewState()
{
}

void IdentityProviderService::onLoaded()
{
    const auto& items = model_.collection().items;
    if (!items.empty()) {
        currentProvider = std::make_shared<Record>(items.front());
    } else if (!currentProvider) {
        currentProvider = std::make_shared<Record>(views::rest::newTableRecord<Record>());
    }
    if (detail.menuButton != nullptr) {
        const bool keycloak = currentProvider->enabled.keycloak;
        detail.menuButton->setMenu(keycloak ? detail.menu : nullptr);
        detail.menuButton->setMaximumWidth(keycloak ? kProviderMenuWidth : kProviderPlainWidth);
    }
    showSwitch();
}

void IdentityProviderService::restoreViewState(const std::optional<std::string>&)
{
}

std::string IdentityProviderService::name() const
{
    return "provider";
}

std::string IdentityProviderService::path() const
{
    return kPath;
}
