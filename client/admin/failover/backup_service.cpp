/*
 * Lists the backups of the selected server and requests a new one when the button changes.
 * selectServer stores the id from which path() builds the address that createBackup posts to and
 * isOurs filters by, so created and updated items of other servers are not passed on to the base
 * class. A failed post finds its way back to the button through the request id. View and button
 * are both optional.
 */
#include "client/admin/failover/backup_service.h"

#include "client/widgets/fields/validator_kinds.h"

#include <QAbstractItemView>
#include <QListView>

#include <nlohmann/json.hpp>

BackupService::BackupService(vms_common::rest_collection::Client* client, QObject* target)
    : FailoverService(client, target, "backup", "", "name", "Backup service http")
{
}

void BackupService::init(const BackupModelMaster& master)
{
    view_ = master.view;
    button_ = master.button;
    if (auto* list = qobject_cast<QListView*>(view_)) {
        list->setModel(&proxy());
        list->setModelColumn(std::max(0, model().columnIndex("name")));
    }
    if (button_ != nullptr) {
        // A weak pointer, so the button's handler neither keeps the service alive nor runs on a
        // destroyed one. shared_from_this needs an owning shared_ptr, so this cannot move into the
        // constructor.
        std::weak_ptr<FailoverService> weak = shared_from_this();
        button_->onChanged([weak](const QVariant&) {
            if (auto service = weak.lock()) {
                static_cast<BackupService*>(service.get())->createBackup();
            }
        });
        button_->setEnabled(false);
    }
    if (view_ != nullptr) {
        view_->setEnabled(false);
    }
}

void BackupService::selectServer(const std::string& serverId)
{
    serverId_ = serverId;
    if (serverId.empty()) {
        return;
    }
    if (button_ != nullptr) {
        button_->clear();
        button_->setEnabled(true);
    }
    if (view_ != nullptr) {
        view_->setEnabled(true);
    }
    subscribe();
}

void BackupService::deselectServer()
{
    unsubscribe();
    if (button_ != nullptr) {
        button_->setEnabled(false);
    }
    if (view_ != nullptr) {
        view_->setEnabled(false);
    }
}

void BackupService::createBackup()
{
    if (button_ != nullptr) {
        button_->clear();
    }
    const uint64_t requestId = nextRequest(button_);
    client_->post(path(), nullptr, self(), requestId);
}

bool BackupService::isOurs(const nlohmann::json& item) const
{
    // The closing slash limits the match to entries below the collection: for server 7,
    // /failover/v1/monitoredservers/7/backups/3 passes, while the same path under server 70 does
    // not, nor does an item without a string href.
    const std::string prefix = path() + "/";
    auto href = item.find("href");
    return href != item.end() && href->is_string() && href->get<std::string>().compare(0, prefix.size(), prefix) == 0;
}

void BackupService::onCreated(const nlohmann::json& item, bool own)
{
    if (isOurs(item)) {
        FailoverService::onCreated(item, own);
    }
}

void BackupService::onUpdated(const nlohmann::json& item, bool own)
{
    if (isOurs(item)) {
        FailoverService::onUpdated(item, own);
    }
}

void BackupService::clear()
{
    FailoverService::clear();
    if (button_ != nullptr) {
        button_->clear();
    }
}

void BackupService::onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId)
{
    if (kind != 1) {
        return;
    }
    logError(error);
    // An error whose id is not pending is logged but shown on no widget.
    auto found = pendingRequests().find(requestId);
    if (found == pendingRequests().end()) {
        return;
    }
    ValidatorWidget* widget = found->second;
    widget->showError(error.message);
    widget->setOkay(false);
    forgetRequest(requestId);
}

void BackupService::onLoaded()
{
    proxy().sort(model().columnIndex("timestamp"), Qt::DescendingOrder);
}

std::string BackupService::path() const
{
    return "/failover/v1/monitoredservers/" + serverId_ + "/backups";
}
