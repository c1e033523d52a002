// The widgets of the failover page's tabs as the services see them, built without the page's form: each
// editor carries its "field" property, each validator its error and okay labels.
#pragma once

#include "client/admin/failover/backup_service.h"
#include "client/admin/failover/failover_clients_service.h"
#include "client/admin/failover/failover_logger_service.h"
#include "client/admin/failover/failover_options_service.h"
#include "client/admin/failover/failover_timeouts_service.h"
#include "client/admin/failover/manual_takeover_restore_service.h"
#include "client/admin/failover/monitored_server_service.h"
#include "client/admin/failover/status_model_service.h"
#include "client/widgets/fields/validator_kinds.h"
#include "client/widgets/fields/validator_password.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include <string>

namespace fotest {

// An editor with its error and okay labels, all children of one widget.
template <typename Editor>
struct FoRow {
    // The parent owns all three widgets and deletes them with itself, so the row frees nothing,
    // and a copied row points at the same widgets.
    FoRow(QWidget* parent, const char* field)
        : editor(new Editor(parent)), error(new QLabel(parent)), ok(new QLabel(parent))
    {
        // A null field leaves the property unset, as for the backup list and the backup, takeover
        // and restore buttons, which carry no field of the server's record.
        if (field != nullptr) {
            editor->setProperty("field", QString::fromLatin1(field));
        }
    }
    Editor* editor;
    QLabel* error;
    QLabel* ok;
};

// Accepts any text, the empty one included, so this check never turns down what an editor holds.
inline bool foAlways(const std::string&)
{
    return true;
}

// master() and detail() hand out pointers to the tab's widgets and validators, so the tab has to
// stay in place and outlive the services that get them. QWidget cannot be copied, which keeps the
// whole struct from being copied too.
struct FoServersTab {
    FoServersTab()
    {
        port.editor->setProperty("type", QStringLiteral("hidden"));
        // A QSpinBox stops at 99 unless told otherwise: without this line a port such as 51413
        // would be cut to 99.
        port.editor->setMaximum(65535);
        port.editor->setEnabled(false);
        password.editor->setEchoMode(QLineEdit::Password);
        // The validator members are default-built and get their row's three widgets only here,
        // once the rows exist.
        vHost = ValidatorLineEdit(host.editor, host.error, host.ok, true, foAlways, 1);
        vPort = ValidatorSpinBox(port.editor, port.error, port.ok);
        vUsername = ValidatorLineEdit(username.editor, username.error, username.ok, false, foAlways, 1);
        vPassword = ValidatorPassword(password.editor, password.error, password.ok, false, false, false, foAlways, 1);
        vCluster = ValidatorLineEdit(cluster.editor, cluster.error, cluster.ok, true, foAlways, 1);
        vIsMaster = ValidatorCheckBox(isMaster.editor, isMaster.error, isMaster.ok);
        vDatabase = ValidatorPushButton(database.editor, database.error, database.ok);
        vBackup = ValidatorPushButton(backup.editor, backup.error, backup.ok);
        vAutoTakeover = ValidatorCheckBox(autoTakeover.editor, autoTakeover.error, autoTakeover.ok);
        vAutoRestore = ValidatorCheckBox(autoRestore.editor, autoRestore.error, autoRestore.ok);
        vTakeover = ValidatorPushButton(takeover.editor, takeover.error, takeover.ok);
        vRestore = ValidatorPushButton(restore.editor, restore.error, restore.ok);
    }
    MonitoredServerModelMaster master() { return {servers, add, remove, search}; }
    // Passes the addresses of the tab's own validators, with the database button apart from the
    // plain fields. The backup, takeover and restore validators are not among them, as
    // FoServerServices gives those to other services.
    MonitoredServerModelDetail detail()
    {
        return {{&vHost, &vPort, &vUsername, &vPassword, &vCluster, &vIsMaster, &vAutoTakeover, &vAutoRestore},
                &vDatabase};
    }

    // Has to stay the first member: the widgets below take it as their parent while they are
    // built, and, destroyed last, it deletes them only after the validators bound to them are
    // gone.
    QWidget top;
    QListView* servers = new QListView(&top);
    QPushButton* add = new QPushButton(&top);
    QPushButton* remove = new QPushButton(&top);
    QLineEdit* search = new QLineEdit(&top);
    FoRow<QLineEdit> host{&top, "host"};
    FoRow<QSpinBox> port{&top, "port"};
    FoRow<QLineEdit> username{&top, "username"};
    FoRow<QLineEdit> password{&top, "password"};
    FoRow<QLineEdit> cluster{&top, "clusterName"};
    FoRow<QCheckBox> isMaster{&top, "isMaster"};
    FoRow<QPushButton> database{&top, "databaseConnection"};
    FoRow<QListView> backups{&top, nullptr};
    FoRow<QPushButton> backup{&top, nullptr};
    FoRow<QCheckBox> autoTakeover{&top, "autoTakeover"};
    FoRow<QCheckBox> autoRestore{&top, "autoRestore"};
    FoRow<QPushButton> takeover{&top, nullptr};
    FoRow<QPushButton> restore{&top, nullptr};
    ValidatorLineEdit vHost;
    ValidatorSpinBox vPort;
    ValidatorLineEdit vUsername;
    ValidatorPassword vPassword;
    ValidatorLineEdit vCluster;
    ValidatorCheckBox vIsMaster;
    ValidatorPushButton vDatabase;
    ValidatorPushButton vBackup;
    ValidatorCheckBox vAutoTakeover;
    ValidatorCheckBox vAutoRestore;
    ValidatorPushButton vTakeover;
    ValidatorPushButton vRestore;
};

// The Servers tab's services, wired as the page wires them.
struct FoServerServices {
    // Members are built in the order of their declaration, whatever the order written here. It
    // matters because servers is given backups and takeover, and status is given servers: declared
    // any higher, status would be passed a pointer that is not built yet.
    FoServerServices(vms_common::rest_collection::Client* client, QObject* target, FoServersTab& tab)
        : backups(std::make_shared<BackupService>(client, target)),
          takeover(std::make_shared<ManualTakeoverRestoreService>(client, target)),
          servers(std::make_shared<MonitoredServerService>(client, target, backups, takeover)),
          status(std::make_shared<StatusModelService>(client, target, servers))
    {
        // These three labels are children of the tab's top widget, which deletes them, so they are
        // gone once the tab is.
        statusLabel = new QLabel(&tab.top);
        vStatus = ValidatorLabel(statusLabel, new QLabel(&tab.top), new QLabel(&tab.top));
        backups->init({tab.backups.editor, &tab.vBackup});
        servers->init(tab.master(), tab.detail());
        takeover->init({&tab.vTakeover, &tab.vRestore});
        status->init(&vStatus);
    }
    std::shared_ptr<BackupService> backups;
    std::shared_ptr<ManualTakeoverRestoreService> takeover;
    std::shared_ptr<MonitoredServerService> servers;
    std::shared_ptr<StatusModelService> status;
    QLabel* statusLabel = nullptr;
    ValidatorLabel vStatus;
};

}  // namespace fotest
