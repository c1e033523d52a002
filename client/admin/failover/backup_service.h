// The backups of the monitored server selected on the Servers tab ("/failover/v1/monitoredservers/<id>/
// backups"), newest first, and the button that asks the failover server for a backup now. The monitored
// servers' service selects and releases the server; the page never subscribes it.
//
//   backups->init({ui.backups, &backupButton});
//   backups->selectServer("7");      // enabled, subscribed: the list loads the server's backups
//   backups->deselectServer();       // disabled, unsubscribed; the rows stay
#pragma once

#include "client/admin/failover/failover_service.h"

class ValidatorPushButton;

struct BackupModelMaster {
    QAbstractItemView* view = nullptr;
    ValidatorPushButton* button = nullptr;
};

class BackupService : public FailoverService<vms_common::failover::Backup> {
public:
    BackupService(vms_common::rest_collection::Client* client, QObject* target);

    void init(const BackupModelMaster& master);
    // An empty id changes nothing.
    void selectServer(const std::string& serverId);
    void deselectServer();
    // POST path() without a body (the button's click).
    void createBackup();
    const std::string& serverId() const { return serverId_; }

    // A backup of another server (its href not under path()) is not this list's: dropped.
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    // Also clears the button's mark and message.
    void clear() override;
    // Logs, then shows the message under the button and clears its mark.
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override {}
    // Newest first: natural order of "timestamp", descending.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string path() const override;

private:
    bool isOurs(const nlohmann::json& item) const;

    QAbstractItemView* view_ = nullptr;  // Not owned.
    ValidatorPushButton* button_ = nullptr;  // Not owned.
    std::string serverId_;
};
