/*
 * Connects the current row of a server list to its detail fields and to two helper services,
 * either of which may be absent. Row changes arrive through onRowSelected and onNoRow, which pass
 * the selection on to the helpers. Edits and additions go out as requests, while updateStatusCode
 * writes a reported code straight into the table and adjusts the backups to it.
 */
#include "client/admin/failover/monitored_server_service.h"

#include "client/admin/failover/backup_service.h"
#include "client/admin/failover/manual_takeover_restore_service.h"
#include "client/admin/failover/setup_failover_servers_add.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/network/utils/network_utils.h"

#include <nlohmann/json.hpp>

#include <utility>

MonitoredServerService::MonitoredServerService(vms_common::rest_collection::Client* client, QObject* target,
                                               std::shared_ptr<BackupService> backups,
                                               std::shared_ptr<ManualTakeoverRestoreService> takeover)
    : FailoverMasterDetailService(client, target, "monitoredserver", "/failover/v1/monitoredservers", "host",
                                  "MonitoredServerService http"),
      backups_(std::move(backups)), takeover_(std::move(takeover))
{
}

MonitoredServerService::~MonitoredServerService() = default;

void MonitoredServerService::init(const MonitoredServerModelMaster& master, const MonitoredServerModelDetail& detail)
{
    databaseButton_ = detail.databaseButton;
    std::vector<ValidatorWidget*> fields = detail.fields;
    if (databaseButton_ != nullptr) {
        // The database button joins the fields so that it is bound and enabled with them;
        // connectButton then gives it its own action.
        fields.push_back(databaseButton_);
    }
    initMasterDetail(master, std::move(fields));
    if (backups_) {
        // No row has been chosen yet, so the backups start empty and without a server.
        backups_->clear();
        backups_->deselectServer();
    }
}

void MonitoredServerService::onRowSelected(int, const std::string& id)
{
    if (backups_) {
        backups_->selectServer(id);
    }
    if (takeover_) {
        takeover_->selectServer(id);
    }
}

void MonitoredServerService::onNoRow()
{
    if (backups_) {
        backups_->clear();
        backups_->deselectServer();
    }
    if (takeover_) {
        takeover_->deselectServer();
    }
}

QMetaObject::Connection MonitoredServerService::connectButton(ValidatorWidget* button, int row, const std::string& id)
{
    if (button != databaseButton_) {
        return {};
    }
    std::weak_ptr<FailoverService> weak = shared_from_this();
    // The hook keeps the row and id it was connected with, so it is valid for that selection only.
    return button->onChanged([weak, button, row, id](const QVariant&) {
        if (auto service = weak.lock()) {
            static_cast<MonitoredServerService*>(service.get())->editDatabaseConnection(button, row, id);
        }
    });
}

void MonitoredServerService::editDatabaseConnection(ValidatorWidget* button, int row, const std::string& id)
{
    const uint64_t requestId = nextRequest(button);
    // The row was captured when the button was connected, and the table may have shrunk since.
    if (row < 0 || row >= model().rowCount()) {
        return;
    }
    nlohmann::json connection =
        failoverEditedDatabaseConnection(model().collection().items[row].databaseConnection, true);
    if (connection.is_null()) {
        return;
    }
    nlohmann::json body;
    body["databaseConnection"] = std::move(connection);
    // From here only the id counts, so rows that move while the dialog is open do not redirect the
    // PATCH.
    patchItem(id, body, requestId);
}

void MonitoredServerService::addItem()
{
    // The dialog checks host and port against the loaded table while the user types.
    SetupFailoverServersAdd dialog([this](const std::string& host, int port) { return uniqueHostPort(host, port); });
    if (modal_dialogs::runModal(dialog) != QDialog::Accepted) {
        return;
    }
    vms_common::failover::MonitoredServer server;
    server.host = dialog.host();
    server.port = dialog.port();
    server.username = dialog.username();
    server.password = dialog.password();
    // From here on come starting values that are not taken from the dialog.
    server.clusterName = "vexor";
    server.isMaster = false;
    server.httpPort = vms_common::network::httpsPort();
    server.statusCode = 0;
    server.autoTakeover = false;
    server.autoRestore = false;
    server.databaseConnection = vms_common::failover::DatabaseConnection();
    nlohmann::json body = vms_common::marshalling::json::serialize(server, vms_common::marshalling::kContextCreate);
    // Has to follow serialize, or the request would carry zero characters instead of the password.
    std::fill(server.password.begin(), server.password.end(), '\0');
    // Request ids count from 1, so 0 matches no waiting field.
    client_->post(path(), body, self(), 0);
}

void MonitoredServerService::updateStatusCode(const vms_common::failover::Status& status)
{
    if (!isSubscribed()) {
        return;
    }
    const int row = model().rowOfId(status.monitoredServerId);
    // The server the operator sees as current, not the row remembered at the last change of the rows.
    if (row < 0 || row != currentSourceRow()) {
        return;
    }
    const int code = status.watchdog.code;
    const int column = model().columnIndex("statusCode");
    // Only a change goes further. With 0 stored, the reports 0, -1, -1, 0 do nothing, deselect, do
    // nothing and select again.
    if (model().collection().items[row].statusCode == code) {
        return;
    }
    model().setData(model().index(row, column), code, Qt::EditRole);
    if (!backups_) {
        return;
    }
    // Unlike onNoRow, this does not clear the backups and leaves the takeover buttons alone; 0
    // counts as a code that selects.
    if (code < 0) {
        backups_->deselectServer();
    } else {
        backups_->selectServer(model().collection().items[row].id);
    }
}
