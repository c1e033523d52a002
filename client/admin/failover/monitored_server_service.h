// The monitored servers of the Servers tab ("/failover/v1/monitoredservers"): the list by host with its
// search, the detail fields of the current server (each finished edit PATCHes one member), its database
// connection (DatabaseConfigDlg with the connection test), adding through SetupFailoverServersAdd and
// deleting after a question. It selects the current server for the backups and the manual takeover, and
// takes over the watchdog code that the status service reports for it.
#pragma once

#include "client/admin/failover/failover_service.h"

class BackupService;
class ManualTakeoverRestoreService;
class ValidatorPushButton;

using MonitoredServerModelMaster = FailoverModelMaster;

struct MonitoredServerModelDetail {
    // host, port, username, password, clusterName, isMaster, autoTakeover, autoRestore (any order: each is
    // bound by its "field" property).
    std::vector<ValidatorWidget*> fields;
    ValidatorPushButton* databaseButton = nullptr;
};

class MonitoredServerService : public FailoverMasterDetailService<vms_common::failover::MonitoredServer> {
public:
    MonitoredServerService(vms_common::rest_collection::Client* client, QObject* target,
                           std::shared_ptr<BackupService> backups,
                           std::shared_ptr<ManualTakeoverRestoreService> takeover);
    ~MonitoredServerService() override;

    void init(const MonitoredServerModelMaster& master, const MonitoredServerModelDetail& detail);
    // The watchdog code of the server the list shows as current becomes its "statusCode"; a negative code
    // releases its backups, another one selects them again. Nothing while unsubscribed.
    void updateStatusCode(const vms_common::failover::Status& status);
    // Runs the add dialog and POSTs the new server.
    void addItem() override;
    // The database dialog for the row: on acceptance PATCHes {"databaseConnection": {...}}.
    void editDatabaseConnection(ValidatorWidget* button, int row, const std::string& id);

protected:
    void onRowSelected(int row, const std::string& id) override;
    void onNoRow() override;
    QMetaObject::Connection connectButton(ValidatorWidget* button, int row, const std::string& id) override;

private:
    std::shared_ptr<BackupService> backups_;
    std::shared_ptr<ManualTakeoverRestoreService> takeover_;
    ValidatorPushButton* databaseButton_ = nullptr;  // Not owned.
};
