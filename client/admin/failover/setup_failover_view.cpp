#include "client/admin/failover/setup_failover_view.h"

#include "client/admin/failover/backup_service.h"
#include "client/admin/failover/failover_clients_service.h"
#include "client/admin/failover/failover_logger_service.h"
#include "client/admin/failover/failover_options_service.h"
#include "client/admin/failover/failover_timeouts_service.h"
#include "client/admin/failover/manual_takeover_restore_service.h"
#include "client/admin/failover/monitored_server_service.h"
#include "client/admin/failover/status_model_service.h"
#include "client/views/rest/rest_status_text.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/views/resource_delegate.h"
#include "common/http/login/http_current_login.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/log_entry.h"

#include "ui_setup_failover_view.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

// Q_INIT_RESOURCE must be used outside any namespace. The rows' icons are the admin library's resources,
// which a static library registers only when asked.
static void failoverInitResourceFile()
{
    Q_INIT_RESOURCE(admin);
}

namespace {

const char* failoverSourceName(int source)
{
    switch (source) {
    case 1:
        return "http";
    case 2:
        return "ws";
    default:
        return "unknown";
    }
}

bool failoverAlways(const std::string&)
{
    return true;
}

QString failoverTr(const char* text)
{
    return QCoreApplication::translate("SetupFailoverView", text);
}

}  // namespace

SetupFailoverView::SetupFailoverView()
    : FunctionEventReceiver(nullptr), form_(new Ui_SetupFailoverView()), client_(*this),
      backups_(std::make_shared<BackupService>(&client_, this)),
      takeover_(std::make_shared<ManualTakeoverRestoreService>(&client_, this)),
      servers_(std::make_shared<MonitoredServerService>(&client_, this, backups_, takeover_)),
      clients_(std::make_shared<FailoverClientsService>(&client_, this)),
      options_(std::make_shared<FailoverOptionsService>(&client_, this)),
      timeouts_(std::make_shared<FailoverTimeoutsService>(&client_, this)),
      log_(std::make_shared<FailoverLoggerService>(&client_, this)),
      status_(std::make_shared<StatusModelService>(&client_, this, servers_))
{
    static const bool resourcesRegistered = (failoverInitResourceFile(), true);
    (void)resourcesRegistered;
    Ui_SetupFailoverView& ui = *form_;
    ui.setupUi(this);
    ui.tabWidget->hide();
    ui.tabWidget_2->hide();
    ui.frame_42->hide();
    ui.frame_43->hide();
    ui.failoverTabs->removeTab(ui.failoverTabs->indexOf(ui.takeoverTab));
    ui.failoverTabs->removeTab(ui.failoverTabs->indexOf(ui.restoreTab));
    ui.failoverTabs->setCurrentIndex(0);

    auto* serverRows = new ryx::view::ResourceDelegate(ui.servers);
    serverRows->nameColumn = QStringLiteral("host");
    serverRows->statusIcon = QStringLiteral(":/images/ServerIcon.png");
    serverRows->frameHighlighted = true;
    ui.servers->setItemDelegate(serverRows);
    auto* clientRows = new ryx::view::ResourceDelegate(ui.clients);
    clientRows->nameColumn = QStringLiteral("host");
    clientRows->statusIcon = QStringLiteral(":/TopMenu/images/TopMenu/Monitor.svg");
    clientRows->checkedSuffix = QStringLiteral("Checked");
    clientRows->frameHighlighted = true;
    ui.clients->setItemDelegate(clientRows);

    MonitoredServerService* servers = servers_.get();
    auto hostUnique = [servers](const std::string& text) { return servers->isUnique("host", text); };
    backup_ = ValidatorPushButton(ui.backup, ui.backupError, ui.backupOk);
    backups_->init({ui.backups, &backup_});

    serverHost_ = ValidatorLineEdit(ui.serverHost, ui.serverHostErr, ui.serverHostOk, true, hostUnique, 1);
    serverPort_ = ValidatorSpinBox(ui.serverPort, ui.serverPortErr, ui.serverPortOk);
    serverUsername_ =
        ValidatorLineEdit(ui.serverUsername, ui.serverUsernameErr, ui.serverUsernameOk, false, failoverAlways, 1);
    serverPassword_ = ValidatorPassword(ui.serverPassword, ui.serverPasswordErr, ui.serverPasswordOk, false, false,
                                        false, failoverAlways, 1);
    serverClusterName_ = ValidatorLineEdit(ui.serverClusterName, ui.serverClusterNameErr, ui.serverClusterNameOk, true,
                                           failoverAlways, 1);
    serverHost_.setTextRule(fieldHostRule(failoverTr("Host")));
    serverClusterName_.setNameRule(failoverTr("Cluster name"));
    serverIsMaster_ = ValidatorCheckBox(ui.serverIsMaster, ui.serverIsMasterErr, ui.serverIsMasterOk);
    serverDatabaseConfig_ =
        ValidatorPushButton(ui.serverDatabaseConfig, ui.serverDatabaseConfigError, ui.serverDatabaseConfigOk);
    autoTakeover_ = ValidatorCheckBox(ui.autoTakeover, ui.autoTakeoverErr, ui.autoTakeoverOk);
    autoRestore_ = ValidatorCheckBox(ui.autoRestore, ui.autoRestoreErr, ui.autoRestoreOk);
    // Picture buttons: their tool tips say what they do, and name them to a screen reader.
    ui.serverAdd->setToolTip(failoverTr("Add Server"));
    ui.clientAdd->setToolTip(failoverTr("Add Client"));
    servers_->init({ui.servers, ui.serverAdd, ui.serverRemove, ui.serverSearch},
                   {{&serverHost_, &serverPort_, &serverUsername_, &serverPassword_, &serverClusterName_,
                     &serverIsMaster_, &autoTakeover_, &autoRestore_},
                    &serverDatabaseConfig_});

    clientHost_ = ValidatorLineEdit(ui.clientHost, ui.clientHostErr, ui.clientHostOk, true, hostUnique, 1);
    clientPort_ = ValidatorSpinBox(ui.clientPort, ui.clientPortErr, ui.clientPortOk);
    clientClusterName_ = ValidatorLineEdit(ui.clientClusterName, ui.clientClusterNameErr, ui.clientClusterNameOk, true,
                                           failoverAlways, 1);
    clientHost_.setTextRule(fieldHostRule(failoverTr("Host")));
    clientClusterName_.setNameRule(failoverTr("Cluster name"));
    clientTestLoginCommand_ =
        ValidatorPushButton(ui.clientTestLoginCommand, ui.clientTestLoginCommandErr, ui.clientTestLoginCommandOk);
    clients_->init({ui.clients, ui.clientAdd, ui.clientRemove, ui.clientSearch},
                   {{&clientHost_, &clientPort_, &clientClusterName_, &clientTestLoginCommand_}});

    backupDir_ = ValidatorLineEdit(ui.backupDir, ui.backupDirErr, ui.backupDirOk, false, failoverAlways, 1);
    storePath_ = ValidatorLineEdit(ui.storePath, ui.storePathErr, ui.storePathOk, false, failoverAlways, 1);
    serverCommAddr_ =
        ValidatorLineEdit(ui.serverCommAddr, ui.serverCommAddrErr, ui.serverCommAddrOk, false, failoverAlways, 1);
    serverCommPort_ = ValidatorSpinBox(ui.serverCommPort, ui.serverCommAddrErr, ui.serverCommAddrOk);
    clientCommAddr_ =
        ValidatorLineEdit(ui.clientCommAddr, ui.clientCommAddrErr, ui.clientCommAddrOk, false, failoverAlways, 1);
    clientCommPort_ = ValidatorSpinBox(ui.clientCommPort, ui.clientCommAddrErr, ui.clientCommAddrOk);
    federationAddr_ = ValidatorLineEdit(ui.federationAddr, ui.federationErr, ui.federationOk, false, failoverAlways, 1);
    federationPort_ = ValidatorSpinBox(ui.federationPort, ui.federationErr, ui.federationOk);
    federationClusterName_ = ValidatorLineEdit(ui.federationClusterName, ui.federationClusterNameErr,
                                               ui.federationClusterNameOk, false, failoverAlways, 1);
    federationClusterName_.setTextRule(fieldTextRule(failoverTr("Cluster name")));
    dailyBackup_ = ValidatorCheckBox(ui.dailyBackup, ui.dailyBackupErr, ui.dailyBackupOk);
    backupTime_ = ValidatorDateTimeEdit(ui.backupTime, ui.backupTimeErr, ui.backupTimeOk);
    databaseConfig_ = ValidatorPushButton(ui.databaseConfig, ui.databaseConfigErr, ui.databaseConfigOk);
    options_->init({{&backupDir_, &storePath_, &dailyBackup_, &backupTime_, &serverCommAddr_, &serverCommPort_,
                     &clientCommAddr_, &clientCommPort_, &federationAddr_, &federationPort_, &federationClusterName_},
                    &databaseConfig_});

    connected_ = ValidatorSpinBox(ui.connected, ui.connectedError, ui.connectedOk);
    started_ = ValidatorSpinBox(ui.started, ui.startedError, ui.startedOk);
    keepalive_ = ValidatorSpinBox(ui.keepalive, ui.keepaliveError, ui.keepaliveOk);
    normalShutdown_ = ValidatorSpinBox(ui.normalShutdown, ui.normalShutdownError, ui.normalShutdownOk);
    abnormalShutdown_ = ValidatorSpinBox(ui.abnormalShutdown, ui.abnormalShutdownError, ui.abnormalShutdownOk);
    timeouts_->init({{&connected_, &started_, &keepalive_, &normalShutdown_, &abnormalShutdown_}});

    log_->init(ui.logger, ui.clear);
    statusLabel_ = ValidatorLabel(ui.status, ui.statusError, ui.statusOk);
    status_->init(&statusLabel_);
    takeoverButton_ = ValidatorPushButton(ui.takeover, ui.takeoverError, ui.takeoverOk);
    restoreButton_ = ValidatorPushButton(ui.restore, ui.restoreError, ui.restoreOk);
    takeover_->init({&takeoverButton_, &restoreButton_});

    // One timer for the message line: a newer message is never cleared by an older one's timer.
    messageTimer_.setSingleShot(true);
    messageTimer_.setInterval(kMessageMs);
    connect(&messageTimer_, &QTimer::timeout, this, [this] {
        form_->logEntry->clear();
        setStyleProperty(form_->logEntry, "level", QStringLiteral("info"));
    });
}

SetupFailoverView::~SetupFailoverView()
{
    // The fields and services go before the widgets they are bound to: no widget signal may reach them on
    // the way (a focused editor reports the end of its edit when it is destroyed).
    for (QObject* child : findChildren<QObject*>()) {
        child->blockSignals(true);
    }
    delete form_;
}

void SetupFailoverView::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo SetupFailoverView::connectionInfo()
{
    CurrentLogin::Record login = CurrentLogin::instance().get();
    vms_common::rest_collection::ConnectionInfo info;
    info.rest.scheme = vms_common::network::failoverHttpScheme();
    info.rest.host = login.host;
    info.rest.port = vms_common::network::failoverHttpsPort();
    info.rest.user = login.userName;
    info.rest.password = crypto::decrypt(login.credential);
    info.rest.token = login.token;
    info.websocket = info.rest;
    info.websocket.scheme = vms_common::network::failoverWebsocketScheme();
    info.websocket.port = vms_common::network::failoverWebsocketPort();
    return info;
}

void SetupFailoverView::setConnectionStatus(const char* text, const char* type)
{
    const std::string host = CurrentLogin::instance().get().host;
    form_->connectionStatus->setText(QCoreApplication::translate("SetupFailoverView", text)
                                         .arg(QString::fromLatin1(host.c_str(), static_cast<int>(host.size()))));
    setStyleProperty(form_->connectionStatus, "type", QString::fromLatin1(type));
}

void SetupFailoverView::onConnected()
{
    setConnectionStatus(QT_TRANSLATE_NOOP("SetupFailoverView", "Connected to: %1"), "connected");
    setEnabled(true);
    const vms_common::rest_collection::ConnectionInfo info = connectionInfo();
    Info entry(0);
    entry.cmd("SetupFailover").message("connected").add("host", info.rest.host).add("port", info.rest.port);
}

void SetupFailoverView::onDisconnected(bool unexpected)
{
    setConnectionStatus(QT_TRANSLATE_NOOP("SetupFailoverView", "Disconnected from: %1"), "disconnected");
    setEnabled(false);
    const vms_common::rest_collection::ConnectionInfo info = connectionInfo();
    if (unexpected) {
        Error entry(0);
        entry.cmd("SetupFailover").message("disconnected").add("host", info.rest.host).add("port", info.rest.port);
    } else {
        Info entry(0);
        entry.cmd("SetupFailover").message("disconnected").add("host", info.rest.host).add("port", info.rest.port);
    }
}

void SetupFailoverView::onError(int severity, int source, const std::string& text)
{
    const char* sourceName = failoverSourceName(source);
    // The log has the report's own text; the line says it in the user's words, or nothing.
    const QString line = restStatusText(severity, source, text);
    switch (severity) {
    case 1: {
        Error entry(0);
        entry.cmd(sourceName).add("msg", text);
        break;
    }
    case 0: {
        Info entry(0);
        entry.cmd(sourceName).add("msg", text);
        break;
    }
    case 2: {
        Debug entry(0);
        entry.cmd("WebSocket").add("msg", text);
        break;
    }
    default:
        break;
    }
    if ((severity == 0 || severity == 1) && !line.isEmpty()) {
        form_->logEntry->setText(line);
        setStyleProperty(form_->logEntry, "level", severity == 1 ? QStringLiteral("error") : QStringLiteral("info"));
    }
    messageTimer_.start();
}

void SetupFailoverView::unsubscribeTabs()
{
    servers_->unsubscribe();
    clients_->unsubscribe();
    options_->unsubscribe();
    timeouts_->unsubscribe();
}

void SetupFailoverView::subscribeTab(int index)
{
    switch (index) {
    case 0:
        servers_->subscribe();
        break;
    case 1:
        clients_->subscribe();
        break;
    case 2:
        options_->subscribe();
        break;
    case 3:
        timeouts_->subscribe();
        break;
    case 4:
        log_->subscribe();
        break;
    default:
        break;
    }
}

void SetupFailoverView::showEvent(QShowEvent*)
{
    unsubscribeTabs();
    takeover_->deselectServer();
    log_->unsubscribe();
    status_->subscribe();
    subscribeTab(form_->failoverTabs->currentIndex());
    client_.connect(kNotificationPath);
}

void SetupFailoverView::hideEvent(QHideEvent*)
{
    client_.disconnect();
}

void SetupFailoverView::on_failoverTabs_currentChanged(int index)
{
    // Called from setupUi too, before the services are bound; the tab handling starts with the first show.
    if (!isVisible()) {
        return;
    }
    unsubscribeTabs();
    log_->unsubscribe();
    subscribeTab(index);
}

void SetupFailoverView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}
