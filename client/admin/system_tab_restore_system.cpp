/*
 * Lets an operator back up settings or logs of ticked servers and restore one server from a file.
 * The controller turns its server list into model entries and notifies the view, which rebuilds
 * its two server widgets from them. A button click checks the input, locks both halves of the
 * page, asks for a path and starts a worker; the worker's result callback shows a message box and
 * unlocks the page. The enabled state of the two frames is the shared busy flag, so the buttons
 * must be re-evaluated after every change to it.
 */
#include "client/admin/system_tab_restore_system.h"

#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/helpers/filename_validator.h"
#include "common/backup/system_backup.h"
#include "common/backup/system_restore.h"
#include "common/base/files/file_functions.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"

#include "ui_system_tab_restore_system_view.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QListWidgetItem>
#include <QMovie>
#include <QSignalBlocker>
#include <QUrl>

#include <exception>

using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

namespace {

// Both loaders play the same image, but through separate QMovie objects, so each side can start
// and stop without affecting the other.
constexpr const char* kSystemTabLoaderImage = ":/animations/images/ajax-loader.gif";

// The pointer travels as an integer, which lets QComboBox::findData compare entries by address.
// systemTabServerOf is the exact inverse; both must keep using quintptr or the value read back
// would be null.
QVariant systemTabServerData(TKovaServer* server)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(server));
}

TKovaServer* systemTabServerOf(const QVariant& data)
{
    return reinterpret_cast<TKovaServer*>(data.value<quintptr>());
}

// Looks the text up in the translation context of the view, while systemTabMessage uses the
// context "QObject". A text moved from one helper to the other is no longer found under its old
// context and appears untranslated.
QString systemTabText(const char* text)
{
    return QCoreApplication::translate("SystemTabRestoreSystemView", text);
}

QString systemTabMessage(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// No exception leaves a slot or a posted function.
template <typename Body>
void systemTabGuarded(const char* where, Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", where, e.what());
    }
}

}  // namespace

// ---- dialogs

SystemTabRestoreSystemDialogs::~SystemTabRestoreSystemDialogs() = default;

QString SystemTabRestoreSystemDialogs::chooseFolder(QWidget* parent, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
}

QString SystemTabRestoreSystemDialogs::chooseFile(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QString());
}

// The box has no parent and runs its own event loop, so the call returns only once the operator
// has answered, while other events are still processed in the meantime.
int SystemTabRestoreSystemDialogs::showMessage(QMessageBox::Icon icon, const QString& text,
                                               QMessageBox::StandardButtons buttons)
{
    QCustomMessageBox box(icon, QString(), text, buttons, nullptr, Qt::FramelessWindowHint);
    return box.exec();
}

void SystemTabRestoreSystemDialogs::openFolder(const QString& folder)
{
    // fromLocalFile is needed because a plain path parsed as a URL could be misread, for instance
    // a drive letter taken for a scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// ---- view

SystemTabRestoreSystemView::SystemTabRestoreSystemView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::SystemTabRestoreSystemView>()),
      backup_(std::make_unique<SystemBackup>()), restore_(std::make_unique<SystemRestore>()),
      backupMovie_(std::make_unique<QMovie>(QString::fromLatin1(kSystemTabLoaderImage))),
      restoreMovie_(std::make_unique<QMovie>(QString::fromLatin1(kSystemTabLoaderImage))),
      siteValidator_(std::make_unique<FilenameValidator>()), dialogs_(std::make_unique<SystemTabRestoreSystemDialogs>())
{
    // The form's widgets exist only after this call, which also connects the on_<object>_<signal>
    // slots by their names. The site field has no slot of that kind, hence the explicit connection
    // below.
    form_->setupUi(this);
    form_->laBackupLoading->setMovie(backupMovie_.get());
    form_->laRestoreLoading->setMovie(restoreMovie_.get());
    form_->laBackupLoading->hide();
    form_->laRestoreLoading->hide();
    form_->edSiteInfo->setValidator(siteValidator_.get());
    connect(form_->edSiteInfo, &QLineEdit::textChanged, this, [this] { on_lwServerList_itemChanged(); });
    // With no rows and no current server yet, this leaves both buttons disabled from the start.
    updateButtons();
}

// Left to the implicit order, members would go in reverse declaration order, so the dialogs, the
// validator and the movies would vanish before the workers. The explicit resets end the workers
// while all of these still exist.
SystemTabRestoreSystemView::~SystemTabRestoreSystemView()
{
    // The workers first: their threads end (a running task still finishes) while the form still exists.
    restore_.reset();
    backup_.reset();
}

void SystemTabRestoreSystemView::setDialogs(std::unique_ptr<SystemTabRestoreSystemDialogs> dialogs)
{
    // A null argument keeps the present dialogs, so dialogs_ is never null and the handlers use it
    // without a check.
    if (dialogs) {
        dialogs_ = std::move(dialogs);
    }
}

void SystemTabRestoreSystemView::showEvent(QShowEvent* event)
{
    // Runs before the base class handles the event, so the server list is already reloaded by
    // then. An exception from the callback is logged and the event still gets handled.
    if (onShown) {
        systemTabGuarded("SystemTabRestoreSystemView::onShown", [this] { onShown(); });
    }
    QWidget::showEvent(event);
}

void SystemTabRestoreSystemView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        // The loading messages are set at run time by goBusy, not by the form, so whatever text
        // retranslateUi puts into them is removed again.
        form_->laBackupLoadingMessage->clear();
        form_->laRestoreLoadingMessage->clear();
    }
    QWidget::changeEvent(event);
}

// Notifications without a code carry nothing this page reacts to; the overload with a code does
// the work.
void SystemTabRestoreSystemView::update(const GenericModel*)
{
}

void SystemTabRestoreSystemView::update(const GenericModel* model, int code)
{
    // A notification from another kind of model gives null here and is ignored.
    const auto* pageModel = dynamic_cast<const SystemTabRestoreSystemModel*>(model);
    if (pageModel == nullptr) {
        return;
    }
    if (code == SystemTabRestoreSystemModel::kServersChanged) {
        rebuildServers(*pageModel);
    }
    updateButtons();
}

void SystemTabRestoreSystemView::rebuildServers(const SystemTabRestoreSystemModel& model)
{
    // Must be read before the combo box is cleared, which loses the selection. The old pointer is
    // only compared below, never dereferenced, so it may refer to a server that no longer exists.
    // Ticks are not carried over: every row comes back unchecked.
    TKovaServer* selected = selectedRestoreServer();
    // Both blockers last until the end of the function, so neither slot runs during the rebuild.
    // The caller therefore has to call updateButtons afterwards.
    const QSignalBlocker blockCombo(form_->cbServerList);
    // The list's item signals would re-evaluate the button once per row; it is done once afterwards.
    const QSignalBlocker blockList(form_->lwServerList);
    form_->lwServerList->clear();
    form_->cbServerList->clear();
    for (const SystemTabRestoreSystemModel::Entry& entry : model.entries) {
        const QString description = QString::fromStdString(entry.description);
        // Passing the list widget to the constructor appends the row and gives the widget
        // ownership of it.
        auto* row = new QListWidgetItem(description, form_->lwServerList);
        row->setData(Qt::UserRole, systemTabServerData(entry.server));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // The flag alone shows no check box; an item gets one only once a check state has been
        // set.
        row->setCheckState(Qt::Unchecked);
        form_->cbServerList->addItem(QIcon(), description, systemTabServerData(entry.server));
    }
    // A combo box may make the first entry added to it current by itself. Resetting to -1 ensures
    // that a restore destination is only ever one the operator picked.
    form_->cbServerList->setCurrentIndex(-1);
    if (selected != nullptr) {
        // Finds the earlier choice by address, wherever it now stands. If B was selected in A, B,
        // C and the list is now B, C, the index moves from 1 to 0; if B is gone, findData returns
        // -1 and nothing is selected.
        form_->cbServerList->setCurrentIndex(form_->cbServerList->findData(systemTabServerData(selected)));
    }
    // Without a current item the box would look empty, as if there were no server to choose.
    form_->cbServerList->setPlaceholderText(model.entries.empty()
                                                ? systemTabMessage("No server in the server list")
                                                : systemTabMessage("Select a server as restore destination"));
}

TKovaServer* SystemTabRestoreSystemView::selectedRestoreServer() const
{
    const int index = form_->cbServerList->currentIndex();
    return index < 0 ? nullptr : systemTabServerOf(form_->cbServerList->itemData(index));
}

std::unique_ptr<TKovaServerList> SystemTabRestoreSystemView::checkedServers() const
{
    // False makes the list non-owning. The servers belong to someone else and must survive when
    // this temporary list is destroyed.
    auto list = std::make_unique<TKovaServerList>(false);
    for (int row = 0; row < form_->lwServerList->count(); ++row) {
        const QListWidgetItem* item = form_->lwServerList->item(row);
        if (item->checkState() == Qt::Checked) {
            list->Add(systemTabServerOf(item->data(Qt::UserRole)));
        }
    }
    return list;
}

// Counts the same rows checkedServers would collect, but without building a list, as it runs on
// every tick and every keystroke in the site field.
int SystemTabRestoreSystemView::checkedServerCount() const
{
    int count = 0;
    for (int row = 0; row < form_->lwServerList->count(); ++row) {
        count += form_->lwServerList->item(row)->checkState() == Qt::Checked ? 1 : 0;
    }
    return count;
}

void SystemTabRestoreSystemView::setBackupBusy(bool busy)
{
    if (busy) {
        backupMovie_->start();
        form_->laBackupLoading->show();
        form_->laBackupLoadingMessage->show();
    } else {
        backupMovie_->stop();
        form_->laBackupLoading->hide();
        form_->laBackupLoadingMessage->hide();
    }
}

void SystemTabRestoreSystemView::setRestoreBusy(bool busy)
{
    if (busy) {
        restoreMovie_->start();
        form_->laRestoreLoading->show();
        form_->laRestoreLoadingMessage->show();
    } else {
        restoreMovie_->stop();
        form_->laRestoreLoading->hide();
        form_->laRestoreLoadingMessage->hide();
    }
}

// Calls the two slots directly because enabling a frame or rebuilding with blocked signals emits
// nothing that would trigger them.
void SystemTabRestoreSystemView::updateButtons()
{
    on_lwServerList_itemChanged();
    on_cbServerList_currentIndexChanged(form_->cbServerList->currentIndex());
}

// Ignores which item changed and re-evaluates the whole condition, so it also serves the site
// field and updateButtons. With one of three rows ticked and a valid site text the button is
// enabled; unticking that row gives a count of 0 and disables it.
void SystemTabRestoreSystemView::on_lwServerList_itemChanged(QListWidgetItem*)
{
    // validate takes its arguments by non-const reference and may alter them, so it gets a copy.
    // The field itself is read again for the empty check, which holds whatever the validator says
    // about empty text.
    QString site = form_->edSiteInfo->text();
    int position = 0;
    const bool acceptable = siteValidator_->validate(site, position) == QValidator::Acceptable;
    form_->btBackup->setEnabled(form_->frSystemBackup->isEnabled() && checkedServerCount() > 0 && acceptable &&
                                !form_->edSiteInfo->text().isEmpty());
}

void SystemTabRestoreSystemView::on_cbServerList_currentIndexChanged(int)
{
    form_->btRestore->setEnabled(form_->frSystemRestore->isEnabled() && form_->cbServerList->currentIndex() >= 0);
}

// Signals stay active here, so each row whose state changes re-evaluates the backup button and no
// extra update is needed at the end.
void SystemTabRestoreSystemView::setAllChecks(Qt::CheckState state)
{
    for (int row = 0; row < form_->lwServerList->count(); ++row) {
        form_->lwServerList->item(row)->setCheckState(state);
    }
}

void SystemTabRestoreSystemView::on_pbCheckAll_clicked()
{
    setAllChecks(Qt::Checked);
}

void SystemTabRestoreSystemView::on_pbUncheckAll_clicked()
{
    setAllChecks(Qt::Unchecked);
}

// The argument picks the side that shows the animation; false means restore, not idle. Both frames
// are disabled either way, so a backup and a restore cannot be started from the page at the same
// time.
void SystemTabRestoreSystemView::goBusy(bool backupSide)
{
    if (backupSide) {
        form_->laBackupLoadingMessage->setText(systemTabText("Backup settings"));
        setBackupBusy(true);
    } else {
        form_->laRestoreLoadingMessage->setText(systemTabText("Restore settings"));
        setRestoreBusy(true);
    }
    form_->frSystemBackup->setEnabled(false);
    form_->frSystemRestore->setEnabled(false);
    // Has to follow the frame changes, since the button conditions read the frames' enabled state.
    updateButtons();
}

// Undoes goBusy for the same side. The frames are enabled before updateButtons, otherwise both
// buttons would stay disabled.
void SystemTabRestoreSystemView::goIdle(bool backupSide)
{
    form_->frSystemBackup->setEnabled(true);
    form_->frSystemRestore->setEnabled(true);
    updateButtons();
    if (backupSide) {
        setBackupBusy(false);
        form_->laBackupLoadingMessage->clear();
    } else {
        setRestoreBusy(false);
        form_->laRestoreLoadingMessage->clear();
    }
}

void SystemTabRestoreSystemView::on_btBackup_clicked()
{
    systemTabGuarded("SystemTabRestoreSystemView::on_btBackup_clicked", [this] {
        // The button is normally disabled without a site text or a ticked server; the handler
        // checks both again and explains what is missing.
        const std::string site = form_->edSiteInfo->text().toStdString();
        if (site.empty()) {
            dialogs_->showMessage(QMessageBox::Warning, systemTabMessage("Please provide site info"), QMessageBox::Ok);
            return;
        }
        const std::unique_ptr<TKovaServerList> servers = checkedServers();
        if (servers->Count() == 0) {
            dialogs_->showMessage(QMessageBox::Warning, systemTabMessage("Select a server as backup source"),
                                  QMessageBox::Ok);
            return;
        }
        // The page is locked before the folder dialog opens, so a cancelled dialog has to unlock
        // it again through goIdle.
        goBusy(true);
        const QString folder =
            dialogs_->chooseFolder(this, QString::fromStdString(kova::GetSpecialFolder(kova::SpecialFolderDocuments)));
        if (folder.isEmpty()) {
            goIdle(true);
            return;
        }
        QPointer<SystemTabRestoreSystemView> view(this);
        // Set before the worker starts, so that it is in place for any result, and replaced on
        // each run because it captures that run's folder. The guarded pointer turns a result
        // arriving after the view's destruction into a no-op. The box comes first, so the page
        // stays locked until it is answered.
        backup_->onResults = [view, folder](const QStringList& succeeded, const QStringList& failed) {
            if (view) {
                view->showBackupResult(folder, succeeded, failed);
                view->goIdle(true);
            }
        };
        if (form_->rbSettings->isChecked()) {
            backup_->backupSettings(*servers, folder.toStdString(), site);
        } else {
            backup_->backupLogs(*servers, folder.toStdString(), site);
        }
    });
}

void SystemTabRestoreSystemView::on_btRestore_clicked()
{
    systemTabGuarded("SystemTabRestoreSystemView::on_btRestore_clicked", [this] {
        TKovaServer* server = selectedRestoreServer();
        if (server == nullptr) {
            dialogs_->showMessage(QMessageBox::Warning, systemTabMessage("Select a server as restore destination"),
                                  QMessageBox::Ok);
            return;
        }
        // Selects the restore side as busy. As with a backup, this happens before the dialog, and
        // cancelling goes back through goIdle.
        goBusy(false);
        const QString file = dialogs_->chooseFile(this);
        if (file.isEmpty()) {
            goIdle(false);
            return;
        }
        QPointer<SystemTabRestoreSystemView> view(this);
        restore_->onResults = [view](const QStringList& succeeded, const QStringList& failed) {
            if (view) {
                view->showRestoreResult(succeeded, failed);
                view->goIdle(false);
            }
        };
        // Only the host, the file path and the command port are handed over, not the server object
        // itself.
        restore_->restoreSettings(server->Host(), file.toStdString(), static_cast<int32_t>(server->CommandPort()));
    });
}

// Two succeeded and none failed reports success; one of each reports errors but still offers the
// folder; no success at all, even with both lists empty, is a failure without that offer. Entries
// are joined without a separator, so line breaks between them must come with the entries.
void SystemTabRestoreSystemView::showBackupResult(const QString& folder, const QStringList& succeeded,
                                                  const QStringList& failed)
{
    const QString question = systemTabMessage("Do you want to open the backup location?");
    if (failed.isEmpty() && !succeeded.isEmpty()) {
        const QString text = systemTabMessage("Backup finished!") + QStringLiteral("\n\n%1").arg(question);
        if (dialogs_->showMessage(QMessageBox::Information, text, QMessageBox::Yes | QMessageBox::No) ==
            QMessageBox::Yes) {
            dialogs_->openFolder(folder);
        }
    } else if (!succeeded.isEmpty()) {
        const QString text = systemTabMessage("Backup finished with errors!") +
                             QStringLiteral("\n\n%1\n").arg(systemTabMessage("Succeed:")) + succeeded.join(QString()) +
                             QStringLiteral("\n\n%1\n").arg(systemTabMessage("Failed:")) + failed.join(QString()) +
                             QStringLiteral("\n\n%1").arg(question);
        if (dialogs_->showMessage(QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            dialogs_->openFolder(folder);
        }
    } else {
        const QString text = systemTabMessage("Failed to create a system backup!") +
                             QStringLiteral("\n\n%1\n").arg(systemTabMessage("Failed:")) + failed.join(QString());
        dialogs_->showMessage(QMessageBox::Warning, text, QMessageBox::Ok);
    }
}

void SystemTabRestoreSystemView::showRestoreResult(const QStringList& succeeded, const QStringList& failed)
{
    // Unlike a backup, a restore has no partial success: one entry in failed is enough for the
    // failure text, and so are two empty lists.
    if (!failed.isEmpty() || succeeded.isEmpty()) {
        const QString text = systemTabMessage("Failed to restore the system!") +
                             QStringLiteral("\n\n%1\n").arg(systemTabMessage("Failed:")) + failed.join(QString());
        dialogs_->showMessage(QMessageBox::Warning, text, QMessageBox::Ok);
    } else {
        const QString text = systemTabMessage("System is restored!") +
                             QStringLiteral("\n\n%1").arg(systemTabMessage("Server is restarting"));
        dialogs_->showMessage(QMessageBox::Information, text, QMessageBox::Ok);
    }
}

// ---- controller

CtrlSystemTabRestoreSystem::CtrlSystemTabRestoreSystem() : view_(new SystemTabRestoreSystemView(nullptr))
{
}

// The guarded pointer is null if a parent widget has already deleted the view. Otherwise the view
// is taken out of the model before deletion, so that the model keeps no pointer to a deleted
// object.
CtrlSystemTabRestoreSystem::~CtrlSystemTabRestoreSystem()
{
    if (view_) {
        model_.removeView(view_);
        delete view_.data();
    }
}

void CtrlSystemTabRestoreSystem::init(QLayout* layout)
{
    // Adding the view gives it the layout's widget as parent. With a null layout it stays without
    // a parent, and the destructor deletes it.
    if (layout != nullptr) {
        layout->addWidget(view_);
    }
    view_->onShown = [this] { reloadServers(); };
    model_.addView(view_);
    model_.notifyViews(SystemTabRestoreSystemModel::kServersChanged);
}

void CtrlSystemTabRestoreSystem::setServerList(TKovaServerList* list)
{
    // Only the pointer is kept, and it is read again at every show. The list must stay alive until
    // another list or null is set here.
    serverList_ = list;
    reloadServers();
}

// Rebuilds all entries from the current list, skipping null slots, so entry indexes can differ
// from list indexes. Descriptions are held as strings, servers as plain pointers. Views are
// notified even when nothing is left, which empties their widgets.
void CtrlSystemTabRestoreSystem::reloadServers()
{
    model_.entries.clear();
    if (serverList_ != nullptr) {
        for (int i = 0; i < serverList_->Count(); ++i) {
            TKovaServer* server = (*serverList_)[static_cast<size_t>(i)];
            if (server != nullptr) {
                model_.entries.push_back({server->GetDescription(), server});
            }
        }
    }
    model_.notifyViews(SystemTabRestoreSystemModel::kServersChanged);
}

void CtrlSystemTabRestoreSystem::setUserSettingsText(const std::string&)
{
    // Makes the view rebuild from the entries already in the model; the server list is not read
    // again.
    model_.notifyViews(SystemTabRestoreSystemModel::kServersChanged);
}
