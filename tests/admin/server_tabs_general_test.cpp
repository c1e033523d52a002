// The servers page's "General" tab: the server's version, build and id, the description rule, the one
// cluster button each membership state offers, leaving a cluster, the database row and notice, and the
// servers controller's save of the description.
#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/server_list_view.h"
#include "client/admin/servers/tabs/ctrl_server_tab_general.h"
#include "client/admin/servers/tabs/server_tab_general_view.h"
#include "client/admin/settings_bar.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/threads/thread_locks.h"
#include "common/http/login/http_current_login.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/model/server/kova_settings.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/server_tabs_fakes.h"
#include "ui_kova_servers_page.h"
#include "ui_server_list_view.h"
#include "ui_server_tab_general_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using vms_common::kova_core::KovaServerInfo;
using vms_common::kova_core::TKovaServerInfoList;

namespace {

// The current login as an administrator (or not) while the object lives.
struct StgAdmin {
    explicit StgAdmin(bool admin)
    {
        CurrentLogin::instance().update([admin](CurrentLogin::Record& record) { record.isAdmin = admin; });
    }
    ~StgAdmin() { CurrentLogin::instance().reset(); }
};

KovaServerInfo* stgEntry(const std::string& version, const std::string& build)
{
    auto* info = new KovaServerInfo();
    info->id = "e1";
    info->uniqueId = 4242;
    info->host = "10.0.0.2";
    info->description = "Recorder One";
    info->version = version;
    info->versionDetail = build;
    info->managementAddress = "10.0.0.1";
    return info;
}

struct StgTab {
    StgTab()
    {
        tab.onSettingsChanged = [this](bool changed) { changes.push_back(changed); };
        tab.setParentWidget(&page);
        tab.init(&list);
        view().cluster().messageBox = [this](const QString& text, QMessageBox::StandardButtons) {
            boxes.push_back(text.toStdString());
            return answer;
        };
        view().runNotification = [this](const vms_common::database::config::Notification&) {
            ++notices;
            return noticeAnswer;
        };
        view().configureDatabase = [this] { ++configures; };
        page.resize(1100, 620);
    }
    void show(KovaServerInfo* entry)
    {
        list.clear();
        list.items->Add(entry);
        list.selectIndex(0);
    }
    ServerTabGeneralView& view() { return *tab.view(); }
    Ui::ServerTabGeneralView& form() { return *view().form(); }
    // The one cluster button shown, or "none"/"several".
    std::string shownButton()
    {
        std::vector<std::string> shown;
        for (QPushButton* button :
             {static_cast<QPushButton*>(form().btClusterJoin), form().btClusterLeave,
              static_cast<QPushButton*>(form().btClusterSelfJoin), form().btClusterLeavePermanently}) {
            if (!button->isHidden()) {
                shown.push_back(button->objectName().toStdString() + " \"" + button->text().toStdString() + "\"");
            }
        }
        return shown.size() == 1 ? shown[0] : shown.empty() ? "none" : "several";
    }

    QApplication& app = adminTestApp();
    TKovaServerInfoList list{1};
    StfServers servers;
    QWidget page;
    CtrlServerTabGeneral tab{&servers};
    std::vector<bool> changes;
    std::vector<std::string> boxes;
    int answer = QMessageBox::Yes;
    int notices = 0;
    int noticeAnswer = 0;
    int configures = 0;
};

struct StgVersionCase {
    const char* version;
    const char* shown;
    const char* colour;
};

class ServerTabGeneralVersion : public ::testing::TestWithParam<StgVersionCase> {};

struct StgClusterCase {
    const char* name;
    int32_t flags;
    bool member;  // the membership request's flag; nullptr-like: see hasRequest
    bool hasRequest;
    const char* status;
    const char* message;
    const char* type;
    const char* button;
};

class ServerTabGeneralCluster : public ::testing::TestWithParam<StgClusterCase> {};

}  // namespace

TEST_P(ServerTabGeneralVersion, CompatibleVersionsArePlainOthersRedAndMarked)
{
    const StgVersionCase& c = GetParam();
    StgTab t;
    t.show(stgEntry(c.version, ""));
    EXPECT_EQ(t.form().laVersionDesc->text(), c.shown);
    EXPECT_TRUE(t.form().laVersionDesc->styleSheet().contains(c.colour, Qt::CaseInsensitive))
        << t.form().laVersionDesc->styleSheet().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerTabGeneralVersion,
                         ::testing::Values(StgVersionCase{"2.7", "2.7", "#bbbbbb"},
                                           StgVersionCase{"2.7.9", "2.7.9", "#bbbbbb"},
                                           StgVersionCase{"2.7.0.1", "2.7.0.1", "#bbbbbb"},
                                           StgVersionCase{"2.6.5", "2.6.5 - Incompatible", "#ff0000"},
                                           StgVersionCase{"2.8", "2.8 - Incompatible", "#ff0000"},
                                           StgVersionCase{"", "-", "#606060"}));

TEST(ServerTabGeneral, TheSelectionFillsTheFieldsWithoutMarkingAndNoSelectionShowsDashes)
{
    StgTab t;
    t.show(stgEntry("2.7.1", "2.7.1.5521"));
    EXPECT_EQ(t.form().edServerDescription->text(), "Recorder One");
    EXPECT_EQ(t.form().edManagementServerAddress->text(), "10.0.0.1");
    EXPECT_FALSE(t.form().edManagementServerAddress->isEnabled()) << "changed only by the cluster buttons";
    EXPECT_EQ(t.form().edServerId->text(), "4242");
    EXPECT_EQ(t.form().laBuildDesc->text(), "2.7.1.5521");
    EXPECT_FALSE(t.form().laBuild->isHidden());
    EXPECT_FALSE(t.tab.modified);
    EXPECT_TRUE(t.changes.empty());

    t.show(stgEntry("2.7.1", "2.7.1"));
    EXPECT_TRUE(t.form().laBuild->isHidden()) << "a build equal to the version";
    EXPECT_TRUE(t.form().laBuildDesc->isHidden());

    t.list.clear();
    t.list.notifyViews(TKovaServerInfoList::kSelectionChanged);
    for (QLineEdit* field :
         {static_cast<QLineEdit*>(t.form().edServerDescription),
          static_cast<QLineEdit*>(t.form().edManagementServerAddress), static_cast<QLineEdit*>(t.form().edServerId)}) {
        EXPECT_EQ(field->text(), "-") << field->objectName().toStdString();
    }
    EXPECT_EQ(t.form().laVersionDesc->text(), "-");

    // No selected server: the cluster section is hidden whoever is logged in.
    const StgAdmin admin(true);
    t.view().refreshClusterStatus();
    for (QWidget* widget :
         {static_cast<QWidget*>(t.form().frClusterButtons), static_cast<QWidget*>(t.form().laClusterButtonsLabel),
          static_cast<QWidget*>(t.form().frClusterStatus), static_cast<QWidget*>(t.form().laClusterStatusLabel)}) {
        EXPECT_TRUE(widget->isHidden()) << widget->objectName().toStdString();
    }
}

TEST(ServerTabGeneral, TheDescriptionRefusesFileNameCharactersAndOneTypedCharacterMarksTheTab)
{
    StgTab t;
    t.show(stgEntry("2.7", ""));
    t.page.show();
    QLineEdit& field = *t.form().edServerDescription;
    field.clear();
    for (const char* refused : {"*", "/", ":", "<", ">", "?", "\\", "|", "\""}) {
        QTest::keyClicks(&field, refused);
        EXPECT_EQ(field.text(), "") << refused;
    }
    EXPECT_FALSE(t.tab.modified);
    QTest::keyClicks(&field, "Hall 2");
    QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, QString::fromUtf8("é"), Qt::NoModifier);
    EXPECT_EQ(field.text(), QString::fromUtf8("Hall 2é"));
    EXPECT_TRUE(t.tab.modified);
    EXPECT_EQ(t.changes.front(), true);
    EXPECT_EQ(t.view().description(), "Hall 2\xC3\xA9");
}

TEST_P(ServerTabGeneralCluster, EachStateOffersItsOneButton)
{
    const StgClusterCase& c = GetParam();
    const StgAdmin admin(true);
    StgTab t;
    t.show(stgEntry("2.7", ""));
    t.servers.selected = SelectedServerInfo{"10.0.0.2", 443, c.flags};
    if (c.hasRequest) {
        ClusterJoinRequest request;
        request.flag = c.member;
        request.host = "10.0.0.99";
        t.servers.request = request;
    }
    t.view().setManagementConnectionStatus(c.status);
    EXPECT_EQ(t.shownButton(), c.button);
    EXPECT_EQ(t.form().laClusterStatus->text(), c.message);
    EXPECT_EQ(t.form().laClusterStatus->property("type").toString(), c.type);
    EXPECT_FALSE(t.form().frClusterStatus->isHidden());
    EXPECT_EQ(t.form().edManagementServerAddress->text(), c.member && c.hasRequest ? "10.0.0.99" : "10.0.0.1");
    EXPECT_FALSE(t.tab.modified) << "a redraw is no edit";

    // Not an administrator: the section goes.
    const StgAdmin user(false);
    t.view().refreshClusterStatus();
    EXPECT_TRUE(t.form().frClusterButtons->isHidden());
    EXPECT_TRUE(t.form().laClusterStatusLabel->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerTabGeneralCluster,
    ::testing::Values(
        StgClusterCase{"MemberOnTheLoginServer", 1 | 4, true, true, "OK", "Cluster joined", "info",
                       "btClusterLeavePermanently \"Leave cluster\""},
        StgClusterCase{"Member", 1, true, true, "OK", "Cluster joined", "info", "btClusterLeave \"Leave cluster\""},
        StgClusterCase{"MasterOnTheLoginServer", 2 | 4, false, true, "OK", "Cluster management", "info",
                       "btClusterSelfJoin \"Join cluster\""},
        StgClusterCase{"Master", 2, false, true, "OK", "Cluster management", "info", "btClusterJoin \"Setup cluster\""},
        StgClusterCase{"NotMasterOnTheLoginServerConnectionLost", 1 | 4, false, true, "Connection lost",
                       "Connection lost", "error", "btClusterLeavePermanently \"Leave cluster\""},
        StgClusterCase{"LoginFailed", 1, false, true, "Login failed (401)", "Login failed (401)", "error",
                       "btClusterJoin \"Setup cluster\""},
        StgClusterCase{"ConnectionLost", 1, false, true, "Connection lost", "Connection lost", "error",
                       "btClusterJoin \"Join cluster\""},
        StgClusterCase{"NoRequest", 1, false, false, "OK", "Failed to load", "error",
                       "btClusterJoin \"Setup cluster\""},
        StgClusterCase{"NoRequestMasterOnTheLoginServer", 2 | 4, false, false, "OK", "Failed to load", "error",
                       "btClusterSelfJoin \"Join cluster\""}),
    [](const ::testing::TestParamInfo<StgClusterCase>& info) { return std::string(info.param.name); });

TEST(ServerTabGeneral, LeavingPlainlyOrPermanentlySetsTheLoopbackAddressAndSavesAtOnce)
{
    const StgAdmin admin(true);
    for (const bool permanently : {false, true}) {
        StgTab t;
        t.show(stgEntry("2.7", ""));
        t.servers.selected = SelectedServerInfo{"10.0.0.2", 443, permanently ? 1 | 4 : 1};
        ClusterJoinRequest member;
        member.flag = true;
        member.host = "10.0.0.99";
        t.servers.request = member;
        t.view().setManagementConnectionStatus("OK");
        t.page.show();
        QPushButton* button = permanently ? t.form().btClusterLeavePermanently : t.form().btClusterLeave;
        ASSERT_FALSE(button->isHidden());
        t.answer = QMessageBox::No;
        button->click();
        EXPECT_EQ(t.servers.saves, 0);
        EXPECT_FALSE(t.tab.modified);
        t.answer = QMessageBox::Yes;
        // The server has left once the save went out.
        t.servers.request->flag = false;
        button->click();
        EXPECT_EQ(t.servers.leaves, std::vector<std::string>{"10.0.0.2"});
        EXPECT_EQ(t.view().managementServerAddress(), "127.0.0.1");
        EXPECT_TRUE(t.tab.modified);
        EXPECT_EQ(t.changes, std::vector<bool>{true});
        EXPECT_EQ(t.servers.saves, 1);
        EXPECT_EQ(t.form().laClusterStatus->text(), "Cluster management") << "the section is redrawn";
    }
}

TEST(ServerTabGeneral, TheDatabaseRowAndTheNoticeOnlyForAnAdministrator)
{
    StgTab t;
    vms_common::database::config::Options options;
    options.host = "db.example";
    options.port = 6543;
    t.view().setDatabaseStatus(true, options);
    EXPECT_EQ(t.form().databaseHost->text(), "db.example:6543");
    EXPECT_EQ(t.form().databaseStatus->text(), "Connected");
    EXPECT_EQ(t.form().databaseStatus->property("type").toString(), "info");
    t.view().setDatabaseStatus(false, options);
    EXPECT_EQ(t.form().databaseStatus->text(), "Disconnected");
    EXPECT_EQ(t.form().databaseStatus->property("type").toString(), "error");

    const vms_common::database::config::Notification notice;
    {
        const StgAdmin user(false);
        t.tab.showDatabaseNotification(notice);
        EXPECT_EQ(t.notices, 0);
    }
    const StgAdmin admin(true);
    t.tab.showDatabaseNotification(notice);
    EXPECT_EQ(t.notices, 1);
    EXPECT_EQ(t.configures, 0) << "a dismissed notice opens nothing";
    t.noticeAnswer = 1;
    t.tab.showDatabaseNotification(notice);
    EXPECT_EQ(t.configures, 1);
}

TEST(ServerTabGeneralOnThePage, SavingWritesTheDescriptionIntoTheServerAndStoresTheList)
{
    adminTestApp();
    CtrlServers servers;
    servers.init();
    int stored = 0;
    servers.onSaveServerList = [&stored](const std::string&) { ++stored; };
    std::vector<std::string> saved;
    servers.onSettingsSaved = [&saved](vms_common::kova_core::TKovaSettings* settings) {
        saved.push_back(settings->KovaDescription->getText());
        return true;
    };
    vms_common::kova_core_client::TKovaServer* server = nullptr;
    {
        kova::TWriteLocker writer(*servers.serverList()->lock);
        server = servers.sessions().addNewServer("127.0.0.2", 51410, 51411);
    }
    servers.model().select(0);
    ServerTabGeneralView& view = *servers.tabs().general()->view();
    ASSERT_EQ(view.parentWidget(), servers.screens().page()->generalFrame());
    EXPECT_EQ(view.description(), "127.0.0.2") << "a new server is described by its host";
    view.form()->edServerDescription->setText("Gate recorder");
    view.settingsChangedCallback();
    EXPECT_TRUE(servers.isModified());
    servers.settings().saveSettings();
    EXPECT_EQ(server->GetDescription(), "Gate recorder");
    EXPECT_EQ(saved, std::vector<std::string>{"Gate recorder"});
    EXPECT_EQ(stored, 1);
    EXPECT_FALSE(servers.tabs().general()->modified);

    // A status report reaches the tab's cluster section.
    servers.tabs().systemStatusReceived("");
    servers.sessions().clearServers();
}

// The page's fixture for a save: one server, selected, whose settings the test sends or refuses.
struct StgSavePage {
    StgSavePage()
    {
        adminTestApp();
        servers.init();
        servers.onSaveServerList = [this](const std::string&) { ++stored; };
        servers.onSettingsSaved = [this](vms_common::kova_core::TKovaSettings* settings) {
            sent.push_back(settings->KovaDescription->getText());
            return serverTakes;
        };
        servers.onRefusalChanged = [this](const QString& reason) { refusals.push_back(reason.toStdString()); };
        {
            kova::TWriteLocker writer(*servers.serverList()->lock);
            server = servers.sessions().addNewServer("127.0.0.2", 51410, 51411);
        }
        servers.model().select(0);
    }
    ~StgSavePage() { servers.sessions().clearServers(); }
    ServerTabGeneralView& view() { return *servers.tabs().general()->view(); }
    // What the server list shows for the server.
    std::string listed()
    {
        const vms_common::kova_core::KovaServerInfo* info = servers.model().infos().current;
        return info != nullptr ? info->description : std::string("(none)");
    }

    CtrlServers servers;
    vms_common::kova_core_client::TKovaServer* server = nullptr;
    bool serverTakes = true;
    int stored = 0;
    std::vector<std::string> sent;
    std::vector<std::string> refusals;
};

TEST(ServerTabGeneralOnThePage, TheServerListShowsTheSavedDescriptionAtOnce)
{
    StgSavePage t;
    EXPECT_EQ(t.listed(), "127.0.0.2");
    t.view().form()->edServerDescription->setText("Demo site A");
    t.view().settingsChangedCallback();
    t.servers.settings().saveSettings();
    EXPECT_EQ(t.sent, std::vector<std::string>{"Demo site A"});
    EXPECT_EQ(t.listed(), "Demo site A");
    EXPECT_EQ(t.view().description(), "Demo site A");
}

// Settings the server could not be sent (no site key, no server) change nothing: the tab keeps its edit and
// the page stays modified, the server keeps its description and the stored list is not written.
TEST(ServerTabGeneralOnThePage, SettingsThatCouldNotBeSentLeaveTheServerAndThePageAsTheyWere)
{
    StgSavePage t;
    t.serverTakes = false;
    t.view().form()->edServerDescription->setText("Demo site A");
    t.view().settingsChangedCallback();
    t.servers.settings().saveSettings();
    EXPECT_EQ(t.sent, std::vector<std::string>{"Demo site A"});
    EXPECT_EQ(t.server->GetDescription(), "127.0.0.2");
    EXPECT_EQ(t.stored, 0);
    EXPECT_TRUE(t.servers.isModified());
    EXPECT_TRUE(t.servers.tabs().general()->modified);
    EXPECT_EQ(t.view().description(), "Demo site A");
    EXPECT_EQ(t.listed(), "127.0.0.2");
}

// The search hides rows, not servers: a selected server that it hides leaves the page without details
// (they would be taken for those of a server still listed), one it keeps shown stays selected.
TEST(ServerTabGeneralOnThePage, ASearchThatHidesTheSelectedServerClearsTheDetails)
{
    StgSavePage t;
    {
        kova::TWriteLocker writer(*t.servers.serverList()->lock);
        t.servers.sessions().addNewServer("10.9.8.7", 51410, 51411);
    }
    t.servers.model().rebuild();
    const auto rowOf = [&t](const std::string& host) {
        const auto& items = *t.servers.model().infos().items;
        for (int row = 0; row < items.Count(); ++row) {
            if (items[static_cast<size_t>(row)]->host == host) {
                return row;
            }
        }
        return -1;
    };
    const int chosen = rowOf("10.9.8.7");
    const int other = rowOf("127.0.0.2");
    ASSERT_GE(chosen, 0);
    ASSERT_GE(other, 0);
    t.servers.model().select(chosen);
    TfoKovaServers& page = *t.servers.screens().page();
    ServerListView& list = *t.servers.screens().listView();
    page.resize(1280, 800);
    page.show();
    QTabWidget* tabs = page.form()->tabWidget;
    ASSERT_EQ(list.currentRow(), chosen);
    ASSERT_TRUE(tabs->isVisible());
    ASSERT_EQ(t.view().description(), "10.9.8.7");
    int questions = 0;
    list.onBeforeServerChange = [&questions] {
        ++questions;
        return static_cast<int>(QMessageBox::Yes);
    };

    QTest::keyClicks(list.form()->edSearchBox, "10.9");
    EXPECT_EQ(list.currentRow(), chosen) << "the selected server still shows";
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(questions, 0);

    list.form()->edSearchBox->clear();
    QTest::keyClicks(list.form()->edSearchBox, "127.0");
    ASSERT_TRUE(list.rowWidget(chosen)->isHidden());
    EXPECT_FALSE(list.rowWidget(other)->isHidden());
    EXPECT_EQ(questions, 1) << "the edits are asked about before they go";
    // The first server still shown is the selected one, and the tabs describe it.
    EXPECT_EQ(list.currentRow(), other);
    EXPECT_EQ(t.listed(), "127.0.0.2");
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(t.view().description(), "127.0.0.2");

    // A search that hides every server leaves none selected and no details.
    const QRect listPlace = list.geometry();
    QTest::keyClicks(list.form()->edSearchBox, "zz");
    EXPECT_EQ(t.servers.model().infos().current, nullptr);
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_FALSE(tabs->isVisible()) << "no details of a server the list hides";
    EXPECT_NE(t.view().description(), "127.0.0.2");
    QApplication::processEvents();
    EXPECT_EQ(list.geometry(), listPlace) << "the list keeps its place without the tabs";
    EXPECT_EQ(questions, 2);
}

// Cancel on the save question keeps the server and its edits.
TEST(ServerTabGeneralOnThePage, CancelOnTheQuestionKeepsTheSelectionTheSearchHides)
{
    StgSavePage t;
    TfoKovaServers& page = *t.servers.screens().page();
    ServerListView& list = *t.servers.screens().listView();
    page.show();
    list.onBeforeServerChange = [] { return static_cast<int>(QMessageBox::Cancel); };
    QTest::keyClicks(list.form()->edSearchBox, "nothing like it");
    ASSERT_TRUE(list.rowWidget(0)->isHidden());
    EXPECT_NE(t.servers.model().infos().current, nullptr);
    EXPECT_TRUE(page.form()->tabWidget->isVisible());
}

struct StgDescriptionCase {
    const char* name;
    QString typed;
    std::string reason;
};

class ServerTabGeneralDescription : public ::testing::TestWithParam<StgDescriptionCase> {};

TEST_P(ServerTabGeneralDescription, IsRefusedWithItsReasonAndNotReportedAsAnEdit)
{
    StgSavePage t;
    t.view().show();
    QLineEdit* field = t.view().form()->edServerDescription;
    field->selectAll();
    // Typed: the form's validator lets only some characters through, so the text is inserted as a paste is.
    field->insert(GetParam().typed);
    EXPECT_EQ(t.view().refusal().toStdString(), GetParam().reason);
    EXPECT_EQ(t.servers.tabs().refusal().toStdString(), GetParam().reason);
    ASSERT_FALSE(t.refusals.empty());
    EXPECT_EQ(t.refusals.back(), GetParam().reason);
    EXPECT_FALSE(t.servers.isModified()) << "a refused text is no edit";
    auto* label = t.view().findChild<QLabel*>("edServerDescriptionReason");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), GetParam().reason);
    field->setText("Gate");
    EXPECT_TRUE(t.refusals.back().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ServerTabGeneralDescription,
    ::testing::Values(StgDescriptionCase{"Empty", "", "Short description can't be empty: type a name"},
                      StgDescriptionCase{"TooLong", QString(10000, QLatin1Char('d')),
                                         "Short description is too long: at most 256 characters"},
                      StgDescriptionCase{"Semicolon", "Gate;2", "Short description can't hold any of ;"}),
    [](const ::testing::TestParamInfo<StgDescriptionCase>& info) { return std::string(info.param.name); });

TEST(ServerTabGeneralScreen, AnIncompatibleVersionShowsInRedInTheClientStyle)
{
    StgTab t;
    t.page.setStyleSheet(adminStyleSheet());
    t.show(stgEntry("2.6.5", ""));
    t.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.page));
    QLabel& version = *t.form().laVersionDesc;
    // The layouts settle on the rows left visible (the hidden cluster rows no longer count).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_LT(t.form().laVersion->width(), 300) << "the fields stand next to their labels";
    const QImage red = adminScreenshot(t.page, "server_tab_general_incompatible");
    EXPECT_GT(adminCountPixels(red, t.page, version, version.contentsRect(), QColor(255, 0, 0), 60), 10);
    t.show(stgEntry("2.7.3", ""));
    const QImage plain = adminScreenshot(t.page, "server_tab_general_compatible");
    EXPECT_EQ(adminCountPixels(plain, t.page, version, version.contentsRect(), QColor(255, 0, 0), 60), 0);
    EXPECT_GT(adminCountPixels(plain, t.page, version, version.contentsRect(), QColor(0xBB, 0xBB, 0xBB), 30), 10);
}

// What the settings bar offers after a row of edits of the description, each replacing the whole text as a
// user types it: the held text typed back is no change, and Revert stays offered while a refused text stands.
struct StgBarCase {
    const char* name;
    std::vector<QString> typed;  // each replaces the field's text; empty clears it
    bool save;
    bool revert;
    bool refused;
    bool modified;  // the page asks to save on leaving
};

class ServerTabGeneralBar : public ::testing::TestWithParam<StgBarCase> {};

TEST_P(ServerTabGeneralBar, OffersSaveAndRevertOnlyForAChangeOrARefusal)
{
    const StgBarCase& c = GetParam();
    adminTestApp();
    TfoSettings bar;  // outlives the page, which reports to it until it is gone
    StgSavePage t;
    bar.setButtonsVisible(TfoSettings::kRevert | TfoSettings::kSave);
    t.servers.onModifiedChanged = [&bar](bool modified) { bar.setModified(modified); };
    t.servers.onRefusalChanged = [&bar](const QString& reason) { bar.setRefusal(reason); };
    t.view().show();
    QLineEdit* field = t.view().form()->edServerDescription;
    for (const QString& text : c.typed) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    EXPECT_EQ(bar.button(6)->isEnabled(), c.save) << "Save";
    EXPECT_EQ(bar.button(5)->isEnabled(), c.revert) << "Revert";
    EXPECT_EQ(!bar.refusal().isEmpty(), c.refused) << bar.refusal().toStdString();
    EXPECT_EQ(t.servers.isModified(), c.modified);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ServerTabGeneralBar,
    ::testing::Values(StgBarCase{"Changed", {"Gate"}, true, true, false, true},
                      StgBarCase{"HeldTextTypedBack", {"127.0.0.2"}, false, false, false, false},
                      StgBarCase{"ChangedAndTypedBack", {"Gate", "127.0.0.2"}, false, false, false, false},
                      StgBarCase{"Emptied", {""}, false, true, true, false},
                      StgBarCase{"ChangedThenEmptied", {"Gate", ""}, false, true, true, true},
                      StgBarCase{"TooLong", {QString(257, QLatin1Char('d'))}, false, true, true, true},
                      StgBarCase{"RefusedThenTypedBack", {"", "127.0.0.2"}, false, false, false, false},
                      StgBarCase{"RefusedThenChanged", {"", "Gate 2"}, true, true, false, true}),
    [](const ::testing::TestParamInfo<StgBarCase>& info) { return std::string(info.param.name); });
