// The small holders of the setup pages (the parking-bay editor, the synchronisation action, the server
// list) and the setup-mode controller reading device lists that server threads replace meanwhile.
#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/app/setup/setup_calendar_page.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_sensit_bay_editor.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/app/setup/setup_server_list_ctrl.h"
#include "client/app/setup/setup_server_list_view.h"
#include "client/app/setup/setup_servers_page.h"
#include "client/app/setup/setup_vexor_sync_ctrl.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/app/setup/setup_fakes.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using setup_test::FakeServers;
using setup_test::FakeSetupPages;
using setup_test::Journal;
using setup_test::setupTestApp;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServer;

void holdersFill(TDeviceSettingsList& list, int count)
{
    for (int i = 1; i <= count; ++i) {
        auto* record = new TDeviceSettings();
        record->serverId = 1;
        record->id->setValue(i);
        record->CameraName->setText("Camera " + std::to_string(i));
        list.add(record);
    }
}

// Keeps the count of every list it is handed, read under the list's lock.
class CountingComboDelegate : public IDeviceComboBoxDelegate {
public:
    QAbstractItemDelegate* itemDelegate() override { return &delegate; }
    void setDeviceSettingsList(TDeviceSettingsList* devices) override
    {
        if (!devices) {
            counts.push_back(-1);
            return;
        }
        devices->lockShared();
        counts.push_back(devices->count());
        devices->unlockShared();
    }

    QStyledItemDelegate delegate;
    std::vector<int> counts;
};

TEST(SetupSensitBayEditor, ModelAndDelegateTakeTheSameListAndNullEmptiesBoth)
{
    setupTestApp();
    auto owned = std::make_unique<CountingComboDelegate>();
    CountingComboDelegate* delegate = owned.get();
    SensitBayEditor editor(std::move(owned));
    EXPECT_EQ(editor.itemDelegate(), &delegate->delegate);
    editor.model.addBay({7, "Bay 1", "1-2"});
    TDeviceSettingsList devices(true, true);
    holdersFill(devices, 3);
    editor.setDeviceSettingsList(&devices);
    EXPECT_EQ(editor.model.deviceList().count(), 3);
    holdersFill(devices, 2);
    editor.setDeviceSettingsList(&devices);
    EXPECT_EQ(editor.model.deviceList().count(), 5) << "the second call replaces the copies";
    editor.setDeviceSettingsList(nullptr);
    EXPECT_EQ(editor.model.deviceList().count(), 0);
    EXPECT_EQ(delegate->counts, std::vector<int>({3, 5, -1}));
    EXPECT_EQ(editor.model.rowCount(), 1) << "the rows stay";

    SensitBayEditor alone(nullptr);
    EXPECT_EQ(alone.itemDelegate(), nullptr);
    alone.setDeviceSettingsList(&devices);
    EXPECT_EQ(alone.model.deviceList().count(), 5);
}

// A server thread replaces the list while the editor takes it: both sides always see the same state.
TEST(SetupSensitBayEditor_threads, BothSidesSeeOneSnapshotWhileTheListChanges)
{
    setupTestApp();
    auto owned = std::make_unique<CountingComboDelegate>();
    CountingComboDelegate* delegate = owned.get();
    SensitBayEditor editor(std::move(owned));
    TDeviceSettingsList devices(true, true);
    holdersFill(devices, 1);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread writer([&] {
        int size = 1;
        while (!stop.load()) {
            TDeviceSettingsList incoming(true, false);
            holdersFill(incoming, size);
            devices.lock();
            devices.copyFrom(incoming);
            devices.unlock();
            size = size % 7 + 1;
            rounds.fetch_add(1);
        }
    });
    int mismatches = 0;
    // Until the writer has changed the list many times, so the two reads overlap its writes.
    for (int i = 0; i < 200 || rounds.load() < 50; ++i) {
        editor.setDeviceSettingsList(&devices);
        mismatches += editor.model.deviceList().count() != delegate->counts.back() ? 1 : 0;
    }
    stop.store(true);
    writer.join();
    EXPECT_EQ(mismatches, 0);
}

// The synchronisation view asks its own question; only its confirmed click reaches the holder's owner.
class FakeSyncView : public IVexorSyncView {
public:
    QWidget* widget() override { return &body; }
    void setConfirmedClick(std::function<void()> confirmed) override { click = std::move(confirmed); }
    // What the view does with the operator's answer.
    void answer(QMessageBox::StandardButton button)
    {
        if (button == QMessageBox::Yes && click) {
            click();
        }
    }

    QWidget body;
    std::function<void()> click;
};

TEST(SetupVexorSync, OnlyAConfirmedClickSynchronises)
{
    setupTestApp();
    auto owned = std::make_unique<FakeSyncView>();
    FakeSyncView* view = owned.get();
    int syncs = 0;
    {
        VexorSyncCtrl sync(std::move(owned));
        view->answer(QMessageBox::Yes);
        EXPECT_EQ(syncs, 0) << "nothing bound yet";
        sync.onSync = [&syncs] { ++syncs; };
        view->answer(QMessageBox::No);
        EXPECT_EQ(syncs, 0) << "No sends nothing";
        view->answer(QMessageBox::Yes);
        EXPECT_EQ(syncs, 1);
        // A throwing owner is logged, not let out of the view's slot.
        sync.onSync = [] { throw std::runtime_error("user server gone"); };
        EXPECT_NO_THROW(view->answer(QMessageBox::Yes));
        ASSERT_TRUE(static_cast<bool>(view->click));
    }
    VexorSyncCtrl empty(nullptr);
    EXPECT_EQ(empty.view, nullptr);
}

// The list view asks before its current row changes and keeps the row on Cancel.
class FakeServerListView : public IServerListView, public GenericView {
public:
    QWidget* widget() override { return &body; }
    GenericView& genericView() override { return *this; }
    void update(const GenericModel* /*model*/) override {}
    int currentRow() override { return row; }
    void setSearchCallback(std::function<void()> callback) override { search = std::move(callback); }
    void setDoubleClickCallback(std::function<void()> callback) override { doubleClick = std::move(callback); }
    void setSelectCallback(std::function<void()> callback) override { select = std::move(callback); }
    void setDeleteCallback(std::function<void()> callback) override { remove = std::move(callback); }
    void setConfirmCallback(std::function<int()> callback) override { confirm = std::move(callback); }
    // The operator clicks another row.
    void click(int target)
    {
        if (confirm && confirm() == QMessageBox::Cancel) {
            return;
        }
        row = target;
        if (select) {
            select();
        }
    }

    QWidget body;
    int row = 0;
    std::function<void()> search, doubleClick, select, remove;
    std::function<int()> confirm;
};

TEST(SetupServerList, CancelKeepsTheRowAndAnEmptyQuestionAnswersZero)
{
    setupTestApp();
    auto owned = std::make_unique<FakeServerListView>();
    FakeServerListView* view = owned.get();
    ServerListCtrl list(std::move(owned));
    list.connectView();
    EXPECT_EQ(list.confirmChange(), 0);
    std::vector<int> selected;
    list.onCurrentServerChanged = [&selected](int row) { selected.push_back(row); };
    int answer = QMessageBox::Cancel;
    list.onConfirmChange = [&answer] { return answer; };
    view->click(2);
    EXPECT_EQ(view->row, 0);
    EXPECT_TRUE(selected.empty());
    answer = QMessageBox::Yes;
    view->click(2);
    EXPECT_EQ(selected, std::vector<int>({2}));
    int deletes = 0;
    list.onDeleteKey = [&deletes] { ++deletes; };
    view->remove();
    EXPECT_EQ(deletes, 1);
    QWidget container;
    list.addTo(&container);  // no layout: logged, nothing placed
    EXPECT_EQ(view->body.parentWidget(), nullptr);
}

// Server threads replace the device lists while the setup-mode controller reads them for its pages.
TEST(SetupMainAdmin_threads, DeviceListsPushedWhileSelectServerReadsThem)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages pages(journal);
    FakeServers servers(journal);
    TCtrlMainAdmin admin({}, {}, pages.factories());
    admin.servers = &servers;
    admin.init();
    vms_common::kova_core_client::TKovaServer first;
    vms_common::kova_core_client::TKovaServer second;
    std::atomic<bool> stop{false};
    std::atomic<int> pushes{0};
    const auto pusher = [&stop, &pushes](vms_common::kova_core_client::TKovaServer& server) {
        int size = 1;
        while (!stop.load()) {
            TDeviceSettingsList incoming(true, false);
            holdersFill(incoming, size);
            server.Lists().devices->lock();
            server.Lists().devices->copyFrom(incoming);
            server.Lists().devices->unlock();
            size = size % 9 + 1;
            pushes.fetch_add(1);
        }
    };
    std::thread a(pusher, std::ref(first));
    std::thread b(pusher, std::ref(second));
    // Until both threads have pushed many times, so the reads overlap their writes.
    for (int i = 0; i < 200 || pushes.load() < 100; ++i) {
        admin.selectServer(i % 2 ? &first : &second);
        admin.loadDeviceLists();
        journal.clear();
    }
    stop.store(true);
    a.join();
    b.join();
    admin.clearServer();
    EXPECT_EQ(admin.currentServer(), nullptr);
}

// A server thread writes the current server's profile list while the setup mode hands it to its pages (the
// real calendar page among them, which reads it under its lock): no page reads it under a lock the setup
// mode already holds, so a writer waiting between the two never stops the UI thread.
TEST(SetupMainAdmin_threads, AProfileListWrittenWhileThePagesTakeItNeverStallsTheSetupMode)
{
    setupTestApp();
    Journal journal;
    FakeSetupPages pages(journal);
    FakeServers servers(journal);
    SetupPageFactories factories = pages.factories();
    factories.set<IBlinkItemExecuteCtrl>(makeSetupCalendarPage);
    TCtrlMainAdmin admin({}, {}, std::move(factories));
    admin.servers = &servers;
    admin.init();
    vms_common::kova_core_client::TKovaServer server;
    {
        kova::TWriteLocker writer(*server.Lists().profiles->lock);
        for (int id : {1, 4, 6}) {
            auto* profile = new vms_common::kova_core::TProfile(std::string());
            profile->setId(id);
            profile->setName("p" + std::to_string(id));
            server.Lists().profiles->Add(profile);
        }
    }
    admin.selectServer(&server);
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        int active = 1;
        while (!stop.load()) {
            kova::TWriteLocker locked(*server.Lists().profiles->lock);
            server.Lists().profiles->setActiveProfileId(active);
            active = active == 1 ? 4 : 1;
            writes.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000 || writes.load() < 1000; ++i) {
        admin.events().profileListChanged();
        journal.clear();
    }
    stop.store(true);
    writer.join();
    EXPECT_GE(writes.load(), 1000);
    admin.clearServer();
}

// The holder over the real list view of the server administration: rows from the info list, Cancel keeps
// the row, Delete reaches the holder, and the holder's end silences the view.
TEST(SetupServerList, TheRealListViewAsksBeforeARowChangeAndReportsDelete)
{
    setupTestApp();
    vms_common::kova_core::TKovaServerInfoList infos(1);
    for (const char* id : {"a", "b", "c"}) {
        auto* info = new vms_common::kova_core::KovaServerInfo;
        info->id = id;
        info->host = std::string("10.0.0.") + id;
        infos.items->Add(info);
    }
    auto list = std::make_unique<ServerListCtrl>(makeServerListView());
    ASSERT_NE(serverListViewOf(*list->view), nullptr);
    list->attach(&infos);
    infos.notifyViews(3);
    auto* rows = list->view->widget()->findChild<QListWidget*>("lwServerList");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 3);
    std::vector<int> selected;
    list->onCurrentServerChanged = [&selected](int row) { selected.push_back(row); };
    int answer = QMessageBox::Cancel;
    list->onConfirmChange = [&answer] { return answer; };
    rows->setCurrentRow(2);
    EXPECT_EQ(list->view->currentRow(), -1);
    EXPECT_TRUE(selected.empty());
    answer = QMessageBox::No;
    rows->setCurrentRow(2);
    EXPECT_EQ(selected, std::vector<int>{2});
    int deletes = 0;
    list->onDeleteKey = [&deletes] { ++deletes; };
    QTest::keyClick(list->view->widget(), Qt::Key_Backspace);
    EXPECT_EQ(deletes, 1);
    infos.removeView(&list->view->genericView());
    list.reset();
}

// The setup mode's servers page is the servers controller's: its page, its question, its flags.
TEST(SetupServersPage, TheSetupModeReachesTheControllersPageQuestionAndFlags)
{
    setupTestApp();
    CtrlServers servers(1);
    servers.init();
    std::unique_ptr<ICtrlServers> page = makeSetupServersPage(servers);
    EXPECT_EQ(page->pageWidget(), static_cast<QWidget*>(servers.screens().page()));
    EXPECT_EQ(page->serverList(), servers.serverList());
    std::vector<int> asked;
    page->setSaveQuestion([&asked](const QString&, int buttons) {
        asked.push_back(buttons);
        return static_cast<int>(QMessageBox::Cancel);
    });
    int opened = 0;
    servers.askAddress = [&opened](const std::string&, std::string&) {
        ++opened;
        return false;
    };
    page->buttonActions().add();
    EXPECT_EQ(asked, std::vector<int>{0});
    EXPECT_EQ(opened, 0) << "Cancel stops the add";
    std::vector<bool> changes;
    page->setChangeCallback([&changes](bool changed) { changes.push_back(changed); });
    servers.settingsChanged(true);
    EXPECT_TRUE(page->isChanged());
    EXPECT_EQ(changes, std::vector<bool>{true});
    page->save();
    EXPECT_FALSE(page->isChanged());
    servers.sessions().loadServerList("[10.0.0.1]\r\nid=a\r\n\r\n");
    TKovaServer* listed = servers.serverList()->front();
    TKovaServer stranger;
    EXPECT_TRUE(page->listsServer(listed));
    EXPECT_FALSE(page->listsServer(&stranger));
    page->setPageReadOnly(true);
    EXPECT_TRUE(servers.isReadOnly());
    page->setStatusText("<systemstatus><statusevents><managementconnectionstatus>Login failed"
                        "</managementconnectionstatus></statusevents></systemstatus>");
    EXPECT_EQ(servers.tabs().managementConnectionStatus(), "Login failed");
    EXPECT_EQ(page->pickServer("text"), "text");
}

}  // namespace
