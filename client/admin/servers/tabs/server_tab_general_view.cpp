/*
 * Shows the current server's version, build, description and management address, and runs the
 * cluster and database parts of the tab. Item notifications of the server info list fill the
 * fields, while refreshClusterStatus() rebuilds the cluster block from the selected server's
 * flags, the stored management connection status and the cluster join request. Joining or leaving
 * a cluster writes the new address into the locked field, reports the change, saves the settings
 * and rebuilds that block. The texts last taken from the list are held beside the fields, so
 * differsFromServer() can tell what has changed since.
 */
#include "client/admin/servers/tabs/server_tab_general_view.h"

#include "client/admin/servers/tabs/edit_server_database.h"
#include "client/admin/servers/tabs/server_ctrl_interface.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/dialogs/database_config_dlg.h"
#include "common/http/login/http_current_login.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/server_connection_status.h"
#include "ui_server_tab_general_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMovie>
#include <QSignalBlocker>
#include <QStyle>

namespace {

QString generalTr(const char* text)
{
    return QCoreApplication::translate("ServerTabGeneralView", text);
}

QString generalQuestionTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Looked up on each call and not kept, so a different login counts from the next refresh on.
bool generalIsAdministrator()
{
    return CurrentLogin::instance().get().isAdmin;
}

void generalSetType(QWidget* label, const char* type)
{
    // A style selector, never a text: not translated.
    setStyleProperty(label, "type", QString::fromLatin1(type));
}

// The management address after either way of leaving a cluster.
constexpr const char* kGeneralLoopbackAddress = "127.0.0.1";

}  // namespace

ServerTabGeneralView::ServerTabGeneralView(IServerCtrl* servers)
    : QWidget(nullptr), servers_(servers), cluster_(servers), form_(std::make_unique<Ui::ServerTabGeneralView>())
{
    form_->setupUi(this);
    // QLabel's automatic format renders a string that looks like HTML. These labels also show
    // strings received from elsewhere, which must appear exactly as they are.
    for (QLabel* label : {static_cast<QLabel*>(form_->laVersionDesc), static_cast<QLabel*>(form_->laBuildDesc),
                          static_cast<QLabel*>(form_->laClusterStatus), form_->databaseHost, form_->databaseStatus}) {
        label->setTextFormat(Qt::PlainText);
    }
    form_->edServerDescription->setValidator(&descriptionValidator_);
    checks_.add(form_->edServerDescription, fieldRules({fieldNameRule(generalTr("Short description")),
                                                        fieldTextRule(generalTr("Short description"),
                                                                      kFieldNameMostCharacters, QStringLiteral(";"))}));
    // onRefusalChanged is tested when a reason changes, not here, so it can be set after
    // construction.
    checks_.onReasonChanged = [this](const QString& reason) {
        if (onRefusalChanged) {
            onRefusalChanged(reason);
        }
    };
    form_->laClusterStatusLoading->hide();
    loading_ = std::make_unique<QMovie>(QStringLiteral(":/animations/images/ajax-loader.gif"));
    form_->laClusterStatusLoading->setMovie(loading_.get());
    connect(form_->btClusterJoin, &QPushButton::clicked, this, [this] {
        std::string address;
        if (cluster_.joinCluster(address)) {
            applyManagementServerAddress(address);
        }
    });
    connect(form_->btClusterLeave, &QPushButton::clicked, this, [this] {
        if (cluster_.leaveCluster()) {
            applyManagementServerAddress(kGeneralLoopbackAddress);
        }
    });
    connect(form_->btClusterLeavePermanently, &QPushButton::clicked, this, [this] {
        if (cluster_.leaveClusterPermanently()) {
            applyManagementServerAddress(kGeneralLoopbackAddress);
        }
    });
    // Unlike the other three handlers, this one does not go through
    // applyManagementServerAddress(): it writes no address into the field and starts no save
    // itself.
    connect(form_->btClusterSelfJoin, &QPushButton::clicked, this, [this] { cluster_.selfJoin(); });
    connect(form_->databaseConfig, &QPushButton::clicked, this, [this] {
        if (configureDatabase) {
            configureDatabase();
        }
    });
    runNotification = [](const vms_common::database::config::Notification& notice) {
        DatabaseConfigNotificationDlg dialog(notice);
        return dialog.exec();
    };
    // The button's handler above reads configureDatabase at the click, so assigning it after the
    // connect is fine, and a later replacement takes effect too.
    configureDatabase = [this] {
        if (servers_ != nullptr) {
            editServerDatabase(*servers_);
        }
    };
    // The address changes only through the cluster buttons.
    form_->edManagementServerAddress->setEnabled(false);
}

// The label does not own the movie. As a child widget it is destroyed by the QWidget base, after
// the member loading_, so the movie is detached from it first.
ServerTabGeneralView::~ServerTabGeneralView()
{
    form_->laClusterStatusLoading->setMovie(nullptr);
}

void ServerTabGeneralView::update(const GenericModel* /*model*/)
{
}

// Refills the fields from the current entry whichever item was notified, and moves the held texts
// along with them. A description typed but not yet saved is replaced.
void ServerTabGeneralView::update(const GenericModel* model, int /*item*/)
{
    const auto* infos = dynamic_cast<const vms_common::kova_core::TKovaServerInfoList*>(model);
    if (infos == nullptr) {
        return;
    }
    Ui::ServerTabGeneralView& form = *form_;
    const vms_common::kova_core::KovaServerInfo* entry = infos->current;
    if (entry == nullptr) {
        for (QLineEdit* field :
             {static_cast<QLineEdit*>(form.edServerDescription),
              static_cast<QLineEdit*>(form.edManagementServerAddress), static_cast<QLineEdit*>(form.edServerId)}) {
            field->setText(QStringLiteral("-"));
        }
        // The dash is held too, so differsFromServer() gives false while there is no server.
        heldDescription_ = form.edServerDescription->text();
        heldManagementAddress_ = form.edManagementServerAddress->text();
        form.laVersionDesc->setText(QStringLiteral("-"));
        form.laVersionDesc->setColor(QStringLiteral("#606060"));
        return;
    }
    const QString version = QString::fromStdString(entry->version);
    // Tested before compatibility, so a version not known yet shows a grey dash and not a red
    // "Incompatible".
    if (version.isEmpty()) {
        form.laVersionDesc->setText(QStringLiteral("-"));
        form.laVersionDesc->setColor(QStringLiteral("#606060"));
    } else if (vms_common::kova_core_client::isCompatibleServerVersion(entry->version)) {
        form.laVersionDesc->setText(version);
        form.laVersionDesc->setColor(QStringLiteral("#BBBBBB"));
    } else {
        form.laVersionDesc->setText(version + generalTr(" - Incompatible"));
        form.laVersionDesc->setColor(QColor(Qt::red));
    }
    // The build line appears only when it adds something: version "3.1" with detail "3.1" hides
    // it, with detail "3.1.250" shows it.
    const bool showBuild = !entry->versionDetail.empty() && entry->versionDetail != entry->version;
    if (showBuild) {
        form.laBuildDesc->setText(QString::fromStdString(entry->versionDetail));
    }
    form.laBuildDesc->setVisible(showBuild);
    form.laBuild->setVisible(showBuild);
    form.edServerDescription->setText(QString::fromStdString(entry->description));
    form.edManagementServerAddress->setText(QString::fromStdString(entry->managementAddress));
    form.edServerId->setText(QString::number(entry->uniqueId));
    // Read back from the field and not from the entry, because a line edit may alter what it is
    // given, for example by cutting it at its maximum length. Such a change must not count as an
    // edit.
    heldDescription_ = form.edServerDescription->text();
    heldManagementAddress_ = form.edManagementServerAddress->text();
}

// The address is compared as well: applyManagementServerAddress() changes the field but not the
// held text, so a joined or left cluster counts as a difference until the list brings the new
// address.
bool ServerTabGeneralView::differsFromServer() const
{
    return form_->edServerDescription->text() != heldDescription_ ||
           form_->edManagementServerAddress->text() != heldManagementAddress_;
}

// Gives the text as it stands in UTF-8, even one that the field's check refuses.
std::string ServerTabGeneralView::description() const
{
    return form_->edServerDescription->text().toUtf8().toStdString();
}

std::string ServerTabGeneralView::managementServerAddress() const
{
    return form_->edManagementServerAddress->text().toUtf8().toStdString();
}

// Works in three steps: the status text and its style, then the flags, then the buttons chosen
// from those flags. Without a selected server, or for a user who is no administrator, the whole
// block is hidden.
void ServerTabGeneralView::refreshClusterStatus()
{
    Ui::ServerTabGeneralView& form = *form_;
    const std::optional<SelectedServerInfo> info =
        servers_ != nullptr ? servers_->selectedServer() : std::optional<SelectedServerInfo>();
    if (!info || !generalIsAdministrator()) {
        form.frClusterButtons->hide();
        form.laClusterButtonsLabel->hide();
        form.frClusterStatus->hide();
        form.laClusterStatusLabel->hide();
        return;
    }
    // Any status other than "OK" is itself the message and is shown as an error.
    QString message = QString::fromStdString(managementConnectionStatus_);
    const char* type = "error";
    bool joined = false;
    const bool managementOk = managementConnectionStatus_ == "OK";
    if (managementOk) {
        // Asked only while the management connection is fine. Without an answer the text becomes
        // "Failed to load" in the error style, yet kManagementOk is still added below, because the
        // connection itself works.
        if (const std::optional<ClusterJoinRequest> request = cluster_.clusterJoinRequest()) {
            type = "info";
            joined = request->flag;
            if (joined) {
                message = generalQuestionTr("Cluster joined");
                const QSignalBlocker blocker(form.edManagementServerAddress);
                form.edManagementServerAddress->setText(QString::fromStdString(request->host));
            } else {
                message = generalQuestionTr("Cluster management");
            }
        } else {
            message = generalQuestionTr("Failed to load");
        }
    }
    form.laClusterStatus->setText(message);
    generalSetType(form.laClusterStatus, type);
    int32_t flags = info->flags;
    // Tested first because a joined server also has managementOk true; it must get the member bit
    // and not kManagementOk.
    if (joined) {
        flags |= kClusterMember;
    } else if (!managementOk) {
        // The status text is the only sign of a failed login here, so the match depends on this
        // exact English wording. A reworded or translated status would lose the flag and with it
        // the "Setup cluster" choice.
        if (message.contains(QStringLiteral("Login failed"))) {
            flags |= kManagementLoginFailed;
        }
    } else {
        flags |= kManagementOk;
    }
    createClusterButtons(flags);
}

// Hides the four buttons and then shows exactly one. The order of the tests decides:
// kClusterMember | 4 also passes the plain kClusterMember test, so the combined one has to come
// first or the permanent leave would never be offered to a member.
void ServerTabGeneralView::createClusterButtons(int32_t flags)
{
    Ui::ServerTabGeneralView& form = *form_;
    form.frClusterButtons->show();
    form.laClusterButtonsLabel->show();
    form.frClusterStatus->show();
    form.laClusterStatusLabel->show();
    form.btClusterJoin->hide();
    form.btClusterSelfJoin->hide();
    form.btClusterLeave->hide();
    form.btClusterLeavePermanently->hide();
    // True only when all the given bits are set: with flags 4, has(2 | 4) computes 4 & 6 = 4,
    // which is not 6, and gives false.
    const auto has = [flags](int32_t bits) { return (flags & bits) == bits; };
    if (has(kClusterMember | 4)) {
        form.btClusterLeavePermanently->show();
    } else if (has(kClusterMember)) {
        form.btClusterLeave->show();
    } else if (has(2 | 4)) {
        form.btClusterSelfJoin->setEnabled(true);
        form.btClusterSelfJoin->show();
    } else if (has(kManagementOk)) {
        // One button serves both "Setup cluster" and "Join cluster", so each branch that shows it
        // also sets its text.
        form.btClusterJoin->setText(generalQuestionTr("Setup cluster"));
        form.btClusterJoin->show();
    } else if (has(1 | 4)) {
        form.btClusterLeavePermanently->show();
    } else if (has(1 | kManagementLoginFailed)) {
        form.btClusterJoin->setText(generalQuestionTr("Setup cluster"));
        form.btClusterJoin->show();
    } else {
        form.btClusterJoin->setText(generalQuestionTr("Join cluster"));
        form.btClusterJoin->show();
    }
}

// The field is written first, since managementServerAddress() reads it, then the change is
// reported and only then saved. The signals are blocked just for the write, which leaves
// notifyChanged() as the one report.
void ServerTabGeneralView::applyManagementServerAddress(const std::string& address)
{
    {
        const QSignalBlocker blocker(form_->edManagementServerAddress);
        form_->edManagementServerAddress->setText(QString::fromStdString(address));
    }
    notifyChanged();
    if (servers_ != nullptr) {
        servers_->saveSettings();
    }
    refreshClusterStatus();
}

// The text is kept because showEvent() rebuilds the cluster block later without a new status.
void ServerTabGeneralView::setManagementConnectionStatus(const std::string& text)
{
    managementConnectionStatus_ = text;
    refreshClusterStatus();
}

void ServerTabGeneralView::setDatabaseStatus(bool connected, const vms_common::database::config::Options& options)
{
    form_->databaseHost->setText(QStringLiteral("%1:%2").arg(QString::fromStdString(options.host)).arg(options.port));
    form_->databaseStatus->setText(connected ? generalTr("Connected") : generalTr("Disconnected"));
    generalSetType(form_->databaseStatus, connected ? "info" : "error");
}

// Received options change nothing here; showEvent() fetches them from servers_ itself.
void ServerTabGeneralView::databaseOptionsReceived(const vms_common::database::config::Options& /*options*/)
{
}

void ServerTabGeneralView::showDatabaseNotification(const vms_common::database::config::Notification& notice)
{
    if (!generalIsAdministrator() || !runNotification) {
        return;
    }
    // 1 is QDialog::Accepted: only a confirmed notification goes on to the database configuration.
    if (runNotification(notice) == 1 && configureDatabase) {
        configureDatabase();
    }
}

// Brings the cluster and database parts up to date each time the tab appears, so changes made
// while it was hidden are caught up.
void ServerTabGeneralView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshClusterStatus();
    if (servers_ != nullptr) {
        if (const std::optional<SelectedServerInfo> info = servers_->selectedServer()) {
            setDatabaseStatus(servers_->isDatabaseConnected(info->host), servers_->databaseOptions(info->host));
        }
    }
}

void ServerTabGeneralView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void ServerTabGeneralView::notifyChanged()
{
    if (settingsChangedCallback) {
        settingsChangedCallback();
    }
}

// Typing the held text back is reported too; the receiver can ask differsFromServer() whether
// anything is left to save.
void ServerTabGeneralView::on_edServerDescription_textEdited(const QString& /*text*/)
{
    // The typed text reaches this slot before the field's check has seen it.
    // A refused text is no edit; one that takes the held text back ends the edit.
    FieldCheck* check = checks_.checkOf(form_->edServerDescription);
    // Used without a null test because the constructor registers this field with checks_.
    check->recheck();
    if (check->accepts()) {
        notifyChanged();
    }
}

// Runs only for typed text, which the disabled field does not take; the cluster handlers call
// notifyChanged() themselves.
void ServerTabGeneralView::on_edManagementServerAddress_textEdited(const QString& /*text*/)
{
    notifyChanged();
}
