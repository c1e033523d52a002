// The "Server Backup" page headless, with its dialogs and boxes played by the test: button rules, check
// marks, refused characters, busy and idle, cancelling, and the result boxes with their exact texts.
#include "client/admin/system_tab_restore_system.h"
#include "common/backup/system_backup.h"
#include "common/backup/system_restore.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/messages/message_poster.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/test_support.h"
#include "tests/peers/peer_process.h"

#include "tests/common/event_wait.h"
#include "ui_system_tab_restore_system_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

namespace {

// Runs the functions the workers hand to the UI thread on the Qt event loop, as the main controller does.
class AdminUiPoster : public MessagePoster {
public:
    // Registers itself for the whole process, and the destructor takes it out again. A test that
    // starts a run needs one alive from before the click until the result box has been shown.
    AdminUiPoster() { setMessagePoster(this); }
    ~AdminUiPoster() override { setMessagePoster(nullptr); }
    // Reports every plain message as delivered and drops it. Only posted functions matter to these
    // tests.
    bool postMessage(int, uint64_t, uint64_t, bool) override { return true; }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        // Only this code carries a function. Any other object is refused with false, because the
        // cast below would be wrong for it.
        if (code != 112) {
            return false;
        }
        // The type is lost in the void pointer, so the cast holds only as long as the sender puts
        // exactly this function type under this code.
        auto function = std::static_pointer_cast<std::function<void()>>(object);
        // Queued, so the function runs later on the application's thread and not inside this call,
        // whichever thread posts. The lambda holds a copy of the shared pointer, which keeps the
        // function alive until then.
        QMetaObject::invokeMethod(
            &adminTestApp(), [function] { (*function)(); }, Qt::QueuedConnection);
        return true;
    }
};

// The page's dialogs: answers given in advance, and a record of every box and of the page's state while
// a dialog was open.
class AdminFakeDialogs : public SystemTabRestoreSystemDialogs {
public:
    // One message box as the page asked for it, kept so that a test can compare icon, text and
    // buttons afterwards.
    struct Box {
        QMessageBox::Icon icon;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    // The page takes ownership of the dialogs object, so what a test sets and reads lives here,
    // shared by both sides. An empty folder or file stands for a cancelled dialog.
    struct Shared {
        QString folder;
        QString file;
        int answer = QMessageBox::Ok;
        std::vector<Box> boxes;
        QStringList opened;
        // Runs inside chooseFolder() and chooseFile(), the moment at which a real dialog would be
        // open. It may be left empty.
        std::function<void()> whileDialogOpen;
    };

    explicit AdminFakeDialogs(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    QString chooseFolder(QWidget*, const QString&) override
    {
        if (shared_->whileDialogOpen) {
            shared_->whileDialogOpen();
        }
        return shared_->folder;
    }
    QString chooseFile(QWidget*) override
    {
        if (shared_->whileDialogOpen) {
            shared_->whileDialogOpen();
        }
        return shared_->file;
    }
    // Records the box and returns at once, so nothing waits for a user. Every box gets the same
    // answer until the test changes it.
    int showMessage(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) override
    {
        shared_->boxes.push_back({icon, text, buttons});
        return shared_->answer;
    }
    // Only notes the folder, so no file manager opens during a test.
    void openFolder(const QString& folder) override { shared_->opened.append(folder); }

private:
    std::shared_ptr<Shared> shared_;
};

// Builds the page over three servers that cannot be reached, with the dialogs replaced. The
// widgets sit behind pointers because they may be made only after the application exists, and that
// happens in the constructor's body.
class SystemTabPage : public ::testing::Test {
protected:
    SystemTabPage()
    {
        // Has to come first: Qt allows no widget before the application object.
        adminTestApp();
        // Two of the descriptions hold characters that the site field refuses. The list has to
        // show them unchanged all the same.
        for (const char* description : {"Main: hall", "Gate*2", "Yard"}) {
            auto server = std::make_unique<TKovaServer>();
            server->SetHost("127.0.0.1");
            // Nothing listens there: a run against it fails with "Disconnected".
            const auto port = vexor::test::freeLoopbackPort();
            server->SetPorts(port, port);
            server->SetDescription(description);
            // The list gets a plain pointer, and servers keeps the ownership. A test can therefore
            // drop an entry from the list and still compare with the server.
            list.Add(server.get());
            servers.push_back(std::move(server));
        }
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        controller = std::make_unique<CtrlSystemTabRestoreSystem>();
        controller->init(layout);
        controller->setServerList(&list);
        // Only possible after init(), since the call goes to the controller's view. It has to
        // happen before a test presses a button, or the page's own dialogs would open.
        view().setDialogs(std::make_unique<AdminFakeDialogs>(dialogs));
    }
    ~SystemTabPage() override
    {
        // The controller goes before the widget whose layout it was given.
        controller.reset();
        host.reset();
    }

    SystemTabRestoreSystemView& view() { return *controller->view(); }
    Ui::SystemTabRestoreSystemView& form() { return view().form(); }
    QListWidget& rows() { return *form().lwServerList; }
    void check(int row, Qt::CheckState state) { rows().item(row)->setCheckState(state); }
    bool backupEnabled() { return form().btBackup->isEnabled(); }
    // Idle means all of it at once: both frames enabled, both loading signs hidden and both
    // messages empty. isHidden() is used because most tests never show the page, and isVisible()
    // would then be false anyway.
    bool idle()
    {
        return form().frSystemBackup->isEnabled() && form().frSystemRestore->isEnabled() &&
               form().laBackupLoading->isHidden() && form().laRestoreLoading->isHidden() &&
               form().laBackupLoadingMessage->text().isEmpty() && form().laRestoreLoadingMessage->text().isEmpty();
    }
    // Runs the event loop until a box was shown, at most the time given.
    bool waitForBox(int milliseconds)
    {
        // The workers' results arrive as queued functions on this thread, so waiting has to handle
        // events, as a plain sleep would never let the box appear. It returns as soon as a box is
        // there, so the limit costs time only on failure.
        QElapsedTimer timer;
        timer.start();
        while (dialogs->boxes.empty() && timer.elapsed() < milliseconds) {
            vexor::test::handleEventsOrSleep(50);
        }
        return !dialogs->boxes.empty();
    }

    // Declared before list, so the servers are destroyed after the list that points to them.
    std::vector<std::unique_ptr<TKovaServer>> servers;
    TKovaServerList list{false};
    std::shared_ptr<AdminFakeDialogs::Shared> dialogs = std::make_shared<AdminFakeDialogs::Shared>();
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CtrlSystemTabRestoreSystem> controller;
};

TEST_F(SystemTabPage, FormAsBuilt)
{
    EXPECT_EQ(view().objectName(), "SystemTabRestoreSystemView");
    EXPECT_EQ(view().windowTitle(), "Form");
    EXPECT_EQ(view().minimumSize(), QSize(911, 437));
    // The note describes the list it stands under: the server list's recording servers, none else.
    EXPECT_EQ(form().laExplainNote->text(),
              "The list shows the recording servers of the Servers page, each by its short description.");
    EXPECT_EQ(form().pbCheckAll->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(form().rbSettings->isChecked());
    ASSERT_EQ(rows().count(), 3);
    EXPECT_EQ(rows().item(0)->text(), "Main: hall");
    EXPECT_EQ(rows().item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form().cbServerList->count(), 3);
    // No restore server is chosen beforehand, so Restore stays disabled until the user picks one.
    EXPECT_EQ(form().cbServerList->currentIndex(), -1);
    EXPECT_FALSE(backupEnabled());
    EXPECT_FALSE(form().btRestore->isEnabled());
    EXPECT_TRUE(idle());
}

TEST_F(SystemTabPage, BackupButtonNeedsSiteAndCheckedServer)
{
    form().edSiteInfo->setText("Site A");
    EXPECT_FALSE(backupEnabled()) << "site text but no checked row";
    check(1, Qt::Checked);
    EXPECT_TRUE(backupEnabled());
    // The change from checked to partly checked has to disable the button again, so the page must
    // follow every change of a check mark and not only the first.
    check(1, Qt::PartiallyChecked);
    EXPECT_FALSE(backupEnabled()) << "a partly checked row does not count";
    EXPECT_EQ(view().checkedServerCount(), 0);
    check(2, Qt::Checked);
    // Row 2 is still checked, so only the missing site text can disable the button here.
    form().edSiteInfo->clear();
    EXPECT_FALSE(backupEnabled()) << "no site text";
}

TEST_F(SystemTabPage, CheckAllThenUncheckAll)
{
    form().edSiteInfo->setText("Site A");
    QTest::mouseClick(form().pbCheckAll, Qt::LeftButton);
    EXPECT_EQ(view().checkedServerCount(), 3);
    EXPECT_TRUE(backupEnabled());
    const auto checked = view().checkedServers();
    ASSERT_EQ(checked->Count(), 3);
    // The very servers of the list and not copies, in the order of the rows.
    EXPECT_EQ((*checked)[0], servers[0].get());
    EXPECT_EQ((*checked)[2], servers[2].get());
    QTest::mouseClick(form().pbUncheckAll, Qt::LeftButton);
    EXPECT_EQ(view().checkedServerCount(), 0);
    EXPECT_FALSE(backupEnabled());
}

TEST_F(SystemTabPage, SiteRefusesFileNameCharacters)
{
    check(0, Qt::Checked);
    // Typed key by key, so every character passes the field's input handling. setText() would
    // bypass a validator.
    QTest::keyClicks(form().edSiteInfo, "Site");
    ASSERT_TRUE(backupEnabled());
    for (const char* refused : {"\"", "*", "/", ":", "<", ">", "?", "\\", "|"}) {
        QTest::keyClicks(form().edSiteInfo, refused);
        // A refused character leaves the text as it was, so the button keeps its state too.
        EXPECT_EQ(form().edSiteInfo->text(), "Site") << refused;
        EXPECT_TRUE(backupEnabled()) << refused;
    }
}

TEST_F(SystemTabPage, ShowingAgainClearsChecksAndKeepsListedSelection)
{
    // Set before the first show, which clears the check mark but must keep the restore server, as
    // that one is still listed.
    check(0, Qt::Checked);
    form().cbServerList->setCurrentIndex(1);
    EXPECT_TRUE(form().btRestore->isEnabled());
    host->show();  // the page's first show event
    EXPECT_EQ(view().checkedServerCount(), 0);
    EXPECT_EQ(view().selectedRestoreServer(), servers[1].get());
    EXPECT_TRUE(form().btRestore->isEnabled());

    // The selected server leaves the list: the selection goes with it.
    list.erase(list.begin() + 1);
    // Hiding and showing gives the page a new show event, after which the shortened list has to be
    // in place.
    view().hide();
    view().show();
    EXPECT_EQ(rows().count(), 2);
    EXPECT_EQ(view().selectedRestoreServer(), nullptr);
    EXPECT_FALSE(form().btRestore->isEnabled());
}

TEST_F(SystemTabPage, BusyWhileTheFolderDialogIsOpenAndIdleWhenCancelled)
{
    form().edSiteInfo->setText("Site A");
    check(0, Qt::Checked);
    bool busySeen = false;
    // Runs in the middle of the click below. This is the only chance to see the busy state,
    // because a cancelled dialog has made the page idle again when the click returns.
    dialogs->whileDialogOpen = [&] {
        busySeen = !form().frSystemBackup->isEnabled() && !form().frSystemRestore->isEnabled() &&
                   !form().laBackupLoading->isHidden() && form().laBackupLoadingMessage->text() == "Backup settings" &&
                   !backupEnabled() && !form().btRestore->isEnabled();
    };
    dialogs->folder.clear();  // cancelled
    QTest::mouseClick(form().btBackup, Qt::LeftButton);
    // Also shows that the dialog was opened at all, since nothing else sets the flag.
    EXPECT_TRUE(busySeen);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(backupEnabled());
    // Cancelling is no failure, so no box tells about it.
    EXPECT_TRUE(dialogs->boxes.empty());

    form().cbServerList->setCurrentIndex(0);
    // Cleared, so the result of the backup cannot pass for the one of the restore. The file is
    // still empty, so this dialog counts as cancelled too.
    busySeen = false;
    dialogs->whileDialogOpen = [&] {
        busySeen = !form().frSystemBackup->isEnabled() && !form().laRestoreLoading->isHidden() &&
                   form().laRestoreLoadingMessage->text() == "Restore settings";
    };
    QTest::mouseClick(form().btRestore, Qt::LeftButton);
    EXPECT_TRUE(busySeen);
    EXPECT_TRUE(idle());
}

TEST_F(SystemTabPage, ChecksBeforeARunShowTheirWarnings)
{
    // Called by name because the buttons are disabled in these states and a click would not reach
    // the slots. Each call stops at its first missing item: here the site and the check mark are
    // both missing, and only the site is reported.
    QMetaObject::invokeMethod(&view(), "on_btBackup_clicked");
    form().edSiteInfo->setText("Site A");
    // With the site given, the same slot gets as far as its second check and finds no checked
    // server.
    QMetaObject::invokeMethod(&view(), "on_btBackup_clicked");
    QMetaObject::invokeMethod(&view(), "on_btRestore_clicked");
    ASSERT_EQ(dialogs->boxes.size(), 3u);
    EXPECT_EQ(dialogs->boxes[0].text, "Please provide site info");
    EXPECT_EQ(dialogs->boxes[1].text, "Select a server as backup source");
    EXPECT_EQ(dialogs->boxes[2].text, "Select a server as restore destination");
    for (const auto& box : dialogs->boxes) {
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }
    EXPECT_TRUE(idle());
}

// One result box: what the run reports and the user answers, followed by what the box must look
// like. The text is compared whole, line breaks included.
struct AdminBoxCase {
    const char* name;
    bool backup;
    QStringList succeeded;
    QStringList failed;
    int answer;
    // From here on the expected values: icon, buttons, text, and whether the folder is opened.
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    const char* text;
    bool opensFolder;
};

// Adds the parameter to the existing fixture. TestWithParam would bring the test base class in a
// second time.
class SystemTabResultBox : public SystemTabPage, public ::testing::WithParamInterface<AdminBoxCase> {};

TEST_P(SystemTabResultBox, TextAndButtons)
{
    const AdminBoxCase& c = GetParam();
    dialogs->answer = c.answer;
    // The result is handed to the view directly, so the texts are checked without a run and
    // without workers.
    if (c.backup) {
        view().showBackupResult("/home/op/Backups", c.succeeded, c.failed);
    } else {
        view().showRestoreResult(c.succeeded, c.failed);
    }
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text.toStdString(), c.text);
    EXPECT_EQ(dialogs->boxes[0].icon, c.icon);
    EXPECT_EQ(dialogs->boxes[0].buttons, c.buttons);
    // The folder is opened only after a backup that offered it and got Yes for an answer.
    EXPECT_EQ(dialogs->opened, c.opensFolder ? QStringList{"/home/op/Backups"} : QStringList());
}

// A result line names the step, the host and then the error. Without an error the space before the
// line break stays, and the expected texts below contain it.
const QString kAdminOk = " - backup settings (10.0.0.5) \n";
const QString kAdminFailed = " - backup settings (10.0.0.6) Timeout\n";

// The lists decide the box. Successes alone give an information box that does not name them,
// successes with failures a warning with both lists, and failures alone a warning with the
// failures. Only a backup with at least one success asks whether to open the folder, the others
// offer just Ok. Each line brings its own line break, so two more before "Failed:" make the two
// empty lines in the mixed text.
INSTANTIATE_TEST_SUITE_P(
    Boxes, SystemTabResultBox,
    ::testing::Values(
        AdminBoxCase{"BackupFinished",
                     true,
                     {kAdminOk},
                     {},
                     QMessageBox::Yes,
                     QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No,
                     "Backup finished!\n\nDo you want to open the backup location?",
                     true},
        AdminBoxCase{"BackupFinishedNotOpened",
                     true,
                     {kAdminOk, kAdminOk},
                     {},
                     QMessageBox::No,
                     QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No,
                     "Backup finished!\n\nDo you want to open the backup location?",
                     false},
        AdminBoxCase{"BackupWithErrors",
                     true,
                     {kAdminOk},
                     {kAdminFailed},
                     QMessageBox::Yes,
                     QMessageBox::Warning,
                     QMessageBox::Yes | QMessageBox::No,
                     "Backup finished with errors!\n\nSucceed:\n - backup settings (10.0.0.5) \n\n\nFailed:\n - backup "
                     "settings (10.0.0.6) Timeout\n\n\nDo you want to open the backup location?",
                     true},
        AdminBoxCase{"BackupFailed",
                     true,
                     {},
                     {kAdminFailed, kAdminFailed},
                     QMessageBox::Ok,
                     QMessageBox::Warning,
                     QMessageBox::Ok,
                     "Failed to create a system backup!\n\nFailed:\n - backup settings (10.0.0.6) Timeout\n - backup "
                     "settings (10.0.0.6) Timeout\n",
                     false},
        AdminBoxCase{"Restored",
                     false,
                     {" - restore settings (rs) \n"},
                     {},
                     QMessageBox::Ok,
                     QMessageBox::Information,
                     QMessageBox::Ok,
                     "System is restored!\n\nServer is restarting",
                     false},
        AdminBoxCase{"RestoreFailed",
                     false,
                     {},
                     {" - restore settings (rs) Disconnected\n"},
                     QMessageBox::Ok,
                     QMessageBox::Warning,
                     QMessageBox::Ok,
                     "Failed to restore the system!\n\nFailed:\n - restore settings (rs) Disconnected\n",
                     false}),
    [](const ::testing::TestParamInfo<AdminBoxCase>& info) { return std::string(info.param.name); });

// A whole run through the workers: the server cannot be reached, so the page reports the failure and is
// idle again; both frames stay disabled while the run goes on.
TEST_F(SystemTabPage, BackupRunEndsInItsResultBox)
{
    // Made before the click, because the workers need it to hand their results over. As a local
    // object it is gone before the fixture takes the page down.
    AdminUiPoster poster;
    vexor::test::TempDir folder;
    dialogs->folder = QString::fromStdString(folder.path());
    form().edSiteInfo->setText("Site A");
    check(2, Qt::Checked);
    QTest::mouseClick(form().btBackup, Qt::LeftButton);
    // These checks cannot race with the end of the run: its result waits in the event queue, which
    // is not handled before waitForBox().
    EXPECT_FALSE(form().frSystemBackup->isEnabled());
    EXPECT_FALSE(form().frSystemRestore->isEnabled());
    EXPECT_FALSE(backupEnabled()) << "no second run while one goes on";
    view().resize(911, 437);
    // grab() paints the view without showing it, so the busy page can be saved in a headless run.
    EXPECT_TRUE(view().grab().save(adminScreenshotFolder() + "/server_backup_busy.png"));

    ASSERT_TRUE(waitForBox(20000));
    // One line, since only row 2 was checked. It names the server by its host and not by the
    // description shown in the list.
    EXPECT_EQ(dialogs->boxes[0].text, "Failed to create a system backup!\n\nFailed:\n - backup settings (127.0.0.1) "
                                      "Disconnected\n");
    EXPECT_TRUE(idle());
    // A backup that failed completely leaves nothing in the chosen folder.
    EXPECT_TRUE(QDir(QString::fromStdString(folder.path())).isEmpty());
}

TEST_F(SystemTabPage, RestoreOfMissingArchiveReportsAtOnce)
{
    AdminUiPoster poster;
    // A path that is not empty counts as a chosen file, so the run starts although the archive
    // does not exist.
    dialogs->file = "/nonexistent/backup.zip";
    form().cbServerList->setCurrentIndex(0);
    QTest::mouseClick(form().btRestore, Qt::LeftButton);
    ASSERT_TRUE(waitForBox(10000));
    // The error is about the archive's content and not "Disconnected", although nothing listens on
    // the server's port either.
    EXPECT_EQ(
        dialogs->boxes[0].text,
        "Failed to restore the system!\n\nFailed:\n - restore settings (127.0.0.1) Content appears to be empty\n");
    // The page has to be usable again after a failed restore, just as after a failed backup.
    EXPECT_TRUE(idle());
}

}  // namespace
