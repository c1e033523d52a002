// The "Server Backup" page of the setup mode's system tab: back up the settings or log files of chosen
// recording servers into zip archives in a folder of the operator's choice, named with a site text, and
// restore one server's settings from such an archive.
//
//   CtrlSystemTabRestoreSystem page;       // held by the system tab's controller
//   page.init(tabLayout);                  // adds the view; rebuilt at every show
//   page.setServerList(&servers);          // whenever the client's list is handed over
//
// The view owns the backup and restore workers, whose results come back on the UI thread. Its folder
// and file dialogs, its message boxes and the opening of the backup folder go through one seam
// (SystemTabRestoreSystemDialogs), so its tests run headless. Everything here runs on the UI thread.
#pragma once

#include "common/base/models/generic_model.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLayout;
class QListWidgetItem;
class QMovie;
class FilenameValidator;
class SystemBackup;
class SystemRestore;

namespace Ui {
class SystemTabRestoreSystemView;
}

namespace vms_common::kova_core_client {
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

// The page's dialogs and boxes. The default shows the standard dialogs, the framed message box and opens
// the folder with the desktop's handler.
class SystemTabRestoreSystemDialogs {
public:
    virtual ~SystemTabRestoreSystemDialogs();
    // An existing folder, or "" when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& startFolder);
    // An existing file, or "" when cancelled.
    virtual QString chooseFile(QWidget* parent);
    // A modal box with an empty title; the button clicked.
    virtual int showMessage(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons);
    virtual void openFolder(const QString& folder);
};

class SystemTabRestoreSystemModel : public GenericModel {
public:
    // Item code of a change of the server entries.
    static constexpr int kServersChanged = 3;

    struct Entry {
        std::string description;  // UTF-8
        vms_common::kova_core_client::TKovaServer* server = nullptr;  // not owned
    };

    std::vector<Entry> entries;
};

class SystemTabRestoreSystemView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit SystemTabRestoreSystemView(QWidget* parent = nullptr);
    ~SystemTabRestoreSystemView() override;

    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    // The server of cbServerList's current item; null when none is current.
    vms_common::kova_core_client::TKovaServer* selectedRestoreServer() const;
    // The servers of the fully checked rows, in row order, in a list that does not own them.
    std::unique_ptr<vms_common::kova_core_client::TKovaServerList> checkedServers() const;
    int checkedServerCount() const;
    void setBackupBusy(bool busy);
    void setRestoreBusy(bool busy);

    // The result boxes of a run, shown when the workers report.
    void showBackupResult(const QString& folder, const QStringList& succeeded, const QStringList& failed);
    void showRestoreResult(const QStringList& succeeded, const QStringList& failed);

    void setDialogs(std::unique_ptr<SystemTabRestoreSystemDialogs> dialogs);
    Ui::SystemTabRestoreSystemView& form() const { return *form_; }
    SystemBackup& backupWorker() const { return *backup_; }
    SystemRestore& restoreWorker() const { return *restore_; }

    // Called at every show event; may be empty.
    std::function<void()> onShown;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btBackup_clicked();
    void on_btRestore_clicked();
    void on_pbCheckAll_clicked();
    void on_pbUncheckAll_clicked();
    void on_lwServerList_itemChanged(QListWidgetItem* item = nullptr);
    void on_cbServerList_currentIndexChanged(int index);

private:
    void rebuildServers(const SystemTabRestoreSystemModel& model);
    void setAllChecks(Qt::CheckState state);
    void updateButtons();
    void goBusy(bool backupSide);
    void goIdle(bool backupSide);

    std::unique_ptr<Ui::SystemTabRestoreSystemView> form_;
    std::unique_ptr<SystemBackup> backup_;
    std::unique_ptr<SystemRestore> restore_;
    std::unique_ptr<QMovie> backupMovie_;
    std::unique_ptr<QMovie> restoreMovie_;
    std::unique_ptr<FilenameValidator> siteValidator_;
    std::unique_ptr<SystemTabRestoreSystemDialogs> dialogs_;
};

class CtrlSystemTabRestoreSystem {
public:
    CtrlSystemTabRestoreSystem();
    ~CtrlSystemTabRestoreSystem();
    CtrlSystemTabRestoreSystem(const CtrlSystemTabRestoreSystem&) = delete;
    CtrlSystemTabRestoreSystem& operator=(const CtrlSystemTabRestoreSystem&) = delete;

    // Adds the view to the layout (which takes it over) and fills it.
    void init(QLayout* layout);
    // Not owned; null leaves no entries.
    void setServerList(vms_common::kova_core_client::TKovaServerList* list);
    void reloadServers();
    // The user's system-tab setting text: not interpreted, only announces a change.
    void setUserSettingsText(const std::string& text);

    SystemTabRestoreSystemModel& model() { return model_; }
    SystemTabRestoreSystemView* view() const { return view_; }

private:
    SystemTabRestoreSystemModel model_;
    QPointer<SystemTabRestoreSystemView> view_;
    vms_common::kova_core_client::TKovaServerList* serverList_ = nullptr;
};
