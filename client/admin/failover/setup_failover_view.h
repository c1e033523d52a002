// The setup page of the failover server ("Failover"): its monitored recording servers, failover clients,
// settings, timeouts, status and log, reached over the failover server's REST API and notification
// websocket at the host of the current login with that login's credentials. Showing the page connects and
// subscribes the status and the visible tab's service, hiding it disconnects, a change of tab moves the
// subscription; rows change only through the server's notifications:
//
//   auto page = std::make_shared<SetupFailoverView>();
//   page->hide();          // made once, then only shown and hidden
//   page->show();          // connects to https://<login host>/failover/v1/ (443, or 30000/30001 bypassed)
//
// UI thread only, except post and connectionInfo, which the collection client calls from its own threads.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"
#include "client/widgets/fields/validator_password.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class BackupService;
class FailoverClientsService;
class FailoverLoggerService;
class FailoverOptionsService;
class FailoverTimeoutsService;
class ManualTakeoverRestoreService;
class MonitoredServerService;
class StatusModelService;
class Ui_SetupFailoverView;

class SetupFailoverView : public FunctionEventReceiver<QWidget>,
                          public vms_common::rest_collection::IConnectionHandler {
    Q_OBJECT

public:
    static constexpr const char* kNotificationPath = "/failover/v1/notifications";
    // How long a message stays in the log entry line.
    static constexpr int kMessageMs = 10000;

    SetupFailoverView();
    ~SetupFailoverView() override;

    // ---- IConnectionHandler
    void post(std::function<void()> function) override;
    // The login's host, user name and deciphered password or token, on the failover server's schemes and
    // ports.
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override;
    void onDisconnected(bool unexpected) override;
    void onError(int severity, int source, const std::string& text) override;
    int logLevel() const override { return 0; }

    Ui_SetupFailoverView* form() const { return form_; }
    vms_common::rest_collection::Client& client() { return client_; }
    MonitoredServerService& monitoredServers() { return *servers_; }
    FailoverClientsService& failoverClients() { return *clients_; }
    FailoverOptionsService& options() { return *options_; }
    FailoverTimeoutsService& timeouts() { return *timeouts_; }
    FailoverLoggerService& log() { return *log_; }
    StatusModelService& status() { return *status_; }
    BackupService& backups() { return *backups_; }
    ManualTakeoverRestoreService& takeover() { return *takeover_; }
    QTimer& messageTimer() { return messageTimer_; }

public slots:
    void on_failoverTabs_currentChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void subscribeTab(int index);
    void unsubscribeTabs();
    void setConnectionStatus(const char* text, const char* type);

    Ui_SetupFailoverView* form_;  // Owned; the widgets are the page's children.
    vms_common::rest_collection::Client client_;
    std::shared_ptr<BackupService> backups_;
    std::shared_ptr<ManualTakeoverRestoreService> takeover_;
    std::shared_ptr<MonitoredServerService> servers_;
    std::shared_ptr<FailoverClientsService> clients_;
    std::shared_ptr<FailoverOptionsService> options_;
    std::shared_ptr<FailoverTimeoutsService> timeouts_;
    std::shared_ptr<FailoverLoggerService> log_;
    std::shared_ptr<StatusModelService> status_;
    QTimer messageTimer_;
    // The fields, in the order the services receive them.
    ValidatorLineEdit serverHost_;
    ValidatorSpinBox serverPort_;
    ValidatorLineEdit serverUsername_;
    ValidatorPassword serverPassword_;
    ValidatorLineEdit serverClusterName_;
    ValidatorCheckBox serverIsMaster_;
    ValidatorPushButton serverDatabaseConfig_;
    ValidatorPushButton backup_;
    ValidatorLineEdit clientHost_;
    ValidatorSpinBox clientPort_;
    ValidatorLineEdit clientClusterName_;
    ValidatorPushButton clientTestLoginCommand_;
    ValidatorLineEdit backupDir_;
    ValidatorLineEdit storePath_;
    ValidatorLineEdit serverCommAddr_;
    ValidatorSpinBox serverCommPort_;
    ValidatorLineEdit clientCommAddr_;
    ValidatorSpinBox clientCommPort_;
    ValidatorLineEdit federationAddr_;
    ValidatorSpinBox federationPort_;
    ValidatorLineEdit federationClusterName_;
    ValidatorCheckBox dailyBackup_;
    ValidatorDateTimeEdit backupTime_;
    ValidatorPushButton databaseConfig_;
    ValidatorCheckBox autoTakeover_;
    ValidatorCheckBox autoRestore_;
    ValidatorSpinBox connected_;
    ValidatorSpinBox started_;
    ValidatorSpinBox keepalive_;
    ValidatorSpinBox normalShutdown_;
    ValidatorSpinBox abnormalShutdown_;
    ValidatorLabel statusLabel_;
    ValidatorPushButton takeoverButton_;
    ValidatorPushButton restoreButton_;
};
