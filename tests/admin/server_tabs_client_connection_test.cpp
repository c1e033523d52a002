// The servers page's "Client settings" tab: the login state it shows for each state of the server, the
// questions before a login change, the authentication dialog against the authentication service, and how
// the servers controller applies the login and saves the transcoding settings.
#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"
#include "client/admin/servers/tabs/server_tab_client_connection_view.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "ui_server_tab_client_connection_view.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

using vms_common::kova_core::KovaServerInfo;
using vms_common::kova_core::TKovaServerInfoList;

namespace {

using namespace std::chrono_literals;

// A remote server's entry (a documentation address, never this machine's).
KovaServerInfo* sccEntry(bool connected, bool loggedIn, bool loginRecord)
{
    // The entry always describes a remote server. The three flags select the login state under
    // test and the other values stay fixed, so a test can compare against literals.
    auto* info = new KovaServerInfo();
    info->id = "entry-1";
    info->host = "192.0.2.7";
    info->connected = connected;
    info->authenticated = loggedIn;
    info->loginAs = loginRecord;
    // This is the login host, which is separate from the server's own host. The two addresses
    // differ in the last digits (.70 against .7), so a mixed-up address shows in the expected
    // strings.
    info->entryName = "192.0.2.70";
    info->port = 51999;
    // User id and name exist only with a login record. Without one both are empty, as they are
    // after a deauthentication.
    info->userId = loginRecord ? "uid-bob" : "";
    info->userName = loginRecord ? "bob" : "";
    info->transcodeEnabled = true;
    info->transcodeBandwidth = 800;
    return info;
}

// A tab on a page of its own over a list of one entry, its reports counted and its questions answered.
struct SccTab {
    // Wires the tab to this struct through callbacks that capture this, so they are valid only
    // while the struct lives. Reports are recorded and questions answered without opening a
    // window.
    SccTab()
    {
        tab.onSettingsChanged = [this](bool changed) { changes.push_back(changed); };
        tab.onLoginChanged = [this] { ++loginChanges; };
        // The answer is read when the question is asked, so a test can change answer between two
        // clicks on the same tab.
        tab.onAskSaveChanges = [this](const QString& text, const QFlags<QMessageBox::StandardButton>& buttons) {
            questions.push_back(text);
            askedButtons = buttons;
            return static_cast<int>(answer);
        };
        tab.setParentWidget(&page);
        tab.init(&list);
        // Replaces the step that would open the modal dialog, which would block a test with nobody
        // to answer it. The address is recorded before the outcome is chosen, so refused runs are
        // counted in dialogs too.
        view().runAuthenticator = [this](const std::string& host, uint16_t port, std::string& userId,
                                         std::string& userName) {
            dialogs.push_back(host + ":" + std::to_string(port));
            // A refusal returns before userId and userName are written, as when the dialog is
            // closed without success.
            if (!accept) {
                return false;
            }
            userId = "uid-carol";
            userName = "carol";
            return true;
        };
        page.resize(700, 400);
    }
    // Replaces the list's content with the one entry and selects it, and the form is then filled
    // from it. A second call on the same tab serves as a refresh with new server data.
    void show(KovaServerInfo* entry)
    {
        list.clear();
        list.items->Add(entry);
        list.selectIndex(0);
    }
    ServerTabClientConnectionView& view() { return *tab.view(); }
    Ui::ServerTabClientConnectionView& form() { return *view().form(); }

    // Must stay the first member. Members are initialised in declaration order, and Qt does not
    // allow a QWidget such as page to be built before the application object exists.
    QApplication& app = adminTestApp();
    // Declared before the tab, which gets a pointer to it in init(). Destruction runs in reverse
    // order, so the list outlives the tab.
    TKovaServerInfoList list{1};
    QWidget page;
    CtrlServerTabClientConnection tab;
    // Holds one element per report, so a test can check how many reports came as well as their
    // values.
    std::vector<bool> changes;
    int loginChanges = 0;
    QStringList questions;
    QFlags<QMessageBox::StandardButton> askedButtons;
    QMessageBox::StandardButton answer = QMessageBox::Save;
    bool accept = true;
    std::vector<std::string> dialogs;
};

// One row of the state table: three input flags and what the form must show for them. loggedIn is
// the connection's own state, loginRecord is whether a user is stored, and the two can disagree.
struct SccStateCase {
    const char* name;
    bool connected;
    bool loggedIn;
    bool loginRecord;
    const char* status;  // nullptr: the status row is hidden
    const char* colour;
    // One flag covers both buttons, because exactly one is offered at a time: false means that
    // Deauthenticate is shown instead.
    bool authenticateShown;
};

class ServerTabClientConnectionState : public ::testing::TestWithParam<SccStateCase> {};

}  // namespace

TEST_P(ServerTabClientConnectionState, TheStatusItsColourAndTheButtonsFollowTheServer)
{
    const SccStateCase& c = GetParam();
    SccTab t;
    t.show(sccEntry(c.connected, c.loggedIn, c.loginRecord));
    Ui::ServerTabClientConnectionView& form = t.form();
    // The page is never shown in this test, so isVisible() would be false for every widget.
    // isHidden() reports the widget's own flag and works without a window.
    EXPECT_EQ(form.laLoginStatus->isHidden(), c.status == nullptr);
    EXPECT_EQ(form.loginStatus->isHidden(), c.status == nullptr);
    if (c.status != nullptr) {
        EXPECT_EQ(form.loginStatus->text(), c.status);
        // The colour is looked up in the style sheet text, ignoring case, so #BBBBBB and #bbbbbb
        // both match.
        EXPECT_TRUE(form.loginStatus->styleSheet().contains(c.colour, Qt::CaseInsensitive))
            << form.loginStatus->styleSheet().toStdString();
    }
    EXPECT_EQ(form.pbAuthenticate->isHidden(), !c.authenticateShown);
    EXPECT_EQ(form.pbDeauthenticate->isHidden(), c.authenticateShown);
    EXPECT_TRUE(t.view().isEnabled()) << "a server elsewhere";
    EXPECT_TRUE(form.laLocalServerNote->isHidden());
    EXPECT_TRUE(form.cxTranscodingEnabled->isChecked());
    EXPECT_EQ(form.edTranscodingBandwidth->text(), "800");
    const ServerLoginInfo login = t.view().loginInfo();
    // The view's record follows the stored login, not the connection. AcceptedWithoutALogin has
    // loggedIn true and still gives false here, while IncorrectCredentials gives true although the
    // server refused it.
    EXPECT_EQ(login.authenticated, c.loginRecord);
    EXPECT_EQ(login.host, "192.0.2.70");
    EXPECT_EQ(login.port, 51999);
    EXPECT_FALSE(t.tab.modified) << "a refresh is no edit";
    EXPECT_TRUE(t.changes.empty());
}

// The stored login decides the button, with one exception: a connected server that refuses the
// login shows Authenticate again, so that other credentials can be entered. Red is used only while
// connected and not logged in. The row is hidden when there is neither a problem nor a user to
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerTabClientConnectionState,
    ::testing::Values(SccStateCase{"LoginRequired", true, false, false, "Login required", "#ff0000", true},
                      SccStateCase{"IncorrectCredentials", true, false, true, "Incorrect credentials", "#ff0000", true},
                      SccStateCase{"DisconnectedWithALogin", false, false, true, "Logged in as bob", "#bbbbbb", false},
                      SccStateCase{"LoggedIn", true, true, true, "Logged in as bob", "#bbbbbb", false},
                      SccStateCase{"DisconnectedWithoutALogin", false, false, false, nullptr, "", true},
                      SccStateCase{"AcceptedWithoutALogin", true, true, false, nullptr, "", true}),
    [](const ::testing::TestParamInfo<SccStateCase>& info) { return std::string(info.param.name); });

TEST(ServerTabClientConnection, AServerOnThisMachineDisablesTheFieldsAndALineSaysWhy)
{
    SccTab t;
    // The page has to be on screen here, because isVisible() and the laid-out height of the note
    // are checked below.
    t.page.show();
    QLabel* note = t.form().laLocalServerNote;
    for (const char* host : {"127.0.0.1", "localhost", "127.4.5.6"}) {
        KovaServerInfo* entry = sccEntry(true, false, false);
        entry->host = host;
        t.show(entry);
        EXPECT_FALSE(t.form().frClientConnection->isEnabled()) << host;
        EXPECT_FALSE(t.form().pbAuthenticate->isEnabled()) << host;
        EXPECT_FALSE(t.form().edTranscodingBandwidth->isEnabled()) << host;
        // Shown on the page in the page's own colours, not greyed and not only as a tool tip.
        EXPECT_TRUE(note->isVisible()) << host;
        // Qt disables the children of a disabled widget. The note can therefore stay enabled only
        // if it is placed outside frClientConnection.
        EXPECT_TRUE(note->isEnabled()) << host;
        EXPECT_TRUE(note->text().contains("runs on this computer")) << note->text().toStdString();
        EXPECT_GT(note->height(), 0);
    }
    // Goes back to a remote entry on the same tab, to check that the disabled state and the note
    // are undone and do not stick.
    t.show(sccEntry(true, false, false));
    EXPECT_TRUE(t.form().frClientConnection->isEnabled());
    EXPECT_FALSE(note->isVisible()) << "a server elsewhere needs no note";
}

TEST(ServerTabClientConnection, TranscodingEditsMarkTheTabAtTheFirstKeystrokeAndRefreshesDoNot)
{
    SccTab t;
    t.show(sccEntry(true, true, true));
    t.page.show();
    // The second entry differs from the first in every flag, so this refresh rewrites the form
    // while it is visible. None of that may count as an edit.
    t.show(sccEntry(false, false, false));
    EXPECT_FALSE(t.tab.modified);
    // End puts the cursor behind the last digit, so typing 5 turns 800 into 8005, the value
    // expected below.
    QTest::keyClick(t.form().edTranscodingBandwidth, Qt::Key_End);
    QTest::keyClicks(t.form().edTranscodingBandwidth, "5");
    EXPECT_TRUE(t.tab.modified);
    // One keystroke gives exactly one report, and the refreshes before it gave none.
    EXPECT_EQ(t.changes, std::vector<bool>{true});
    EXPECT_EQ(t.view().transcodingBandwidth(), 8005);
    // The entry starts with transcoding enabled, so one click switches it off and adds the second
    // report.
    t.form().cxTranscodingEnabled->click();
    EXPECT_FALSE(t.view().isTranscodingEnabled());
    EXPECT_EQ(t.changes.size(), 2U);
    t.form().edTranscodingBandwidth->clear();
    EXPECT_EQ(t.view().transcodingBandwidth(), 0) << "no number gives 0";
    // validate() takes both arguments by non-const reference, so they have to be variables.
    QString text = "0";
    int position = 0;
    EXPECT_NE(t.form().edTranscodingBandwidth->validator()->validate(text, position), QValidator::Acceptable);
    // This is the largest 32-bit signed integer. The accepted range therefore reaches the top of
    // int, while 0 lies outside it.
    text = "2147483647";
    EXPECT_EQ(t.form().edTranscodingBandwidth->validator()->validate(text, position), QValidator::Acceptable);
}

TEST(ServerTabClientConnection, CancelOnTheQuestionChangesNothingAndSaveRunsTheDialog)
{
    SccTab t;
    t.show(sccEntry(true, false, false));
    t.page.show();
    t.answer = QMessageBox::Cancel;
    QTest::mouseClick(t.form().pbAuthenticate, Qt::LeftButton);
    // The question comes before the dialog: after Cancel it has been asked once and dialogs is
    // still empty.
    ASSERT_EQ(t.questions, QStringList{"Server settings need to be saved before authorization"});
    EXPECT_EQ(t.askedButtons, QMessageBox::Save | QMessageBox::Cancel);
    EXPECT_TRUE(t.dialogs.empty());
    EXPECT_EQ(t.loginChanges, 0);
    EXPECT_FALSE(t.view().loginInfo().authenticated);

    // The question now passes and the dialog itself fails, which tests the second of the two
    // points where a login change can stop.
    t.answer = QMessageBox::Save;
    t.accept = false;
    t.view().authenticate();
    // There is a single element after two attempts, because the cancelled one never reached the
    // dialog. The address is made of the login host and login port, not the server's own host.
    EXPECT_EQ(t.dialogs, std::vector<std::string>{"192.0.2.70:51999"});
    EXPECT_EQ(t.loginChanges, 0) << "a dialog closed without success changes nothing";
    EXPECT_FALSE(t.view().loginInfo().authenticated);

    t.accept = true;
    t.view().authenticate();
    const ServerLoginInfo login = t.view().loginInfo();
    EXPECT_TRUE(login.authenticated);
    EXPECT_EQ(login.userId, "uid-carol");
    EXPECT_EQ(login.userName, "carol");
    // One report over three attempts: only the accepted one counts as a login change.
    EXPECT_EQ(t.loginChanges, 1);
}

TEST(ServerTabClientConnection, DeauthenticateKeepsHostAndPortAndAsksFirst)
{
    SccTab t;
    // Disconnected with a stored login is a state that offers Deauthenticate, so no connection is
    // needed to drop a login.
    t.show(sccEntry(false, false, true));
    t.page.show();
    t.answer = QMessageBox::Cancel;
    QTest::mouseClick(t.form().pbDeauthenticate, Qt::LeftButton);
    EXPECT_TRUE(t.view().loginInfo().authenticated);
    EXPECT_EQ(t.loginChanges, 0);
    t.answer = QMessageBox::Save;
    QTest::mouseClick(t.form().pbDeauthenticate, Qt::LeftButton);
    EXPECT_EQ(t.questions.back(), "Server settings need to be saved before deauthorization");
    // Only the user is cleared. Host and port stay, so a later authentication still has the same
    // address to go to.
    const ServerLoginInfo login = t.view().loginInfo();
    EXPECT_FALSE(login.authenticated);
    EXPECT_EQ(login.userId, "");
    EXPECT_EQ(login.userName, "");
    EXPECT_EQ(login.host, "192.0.2.70");
    EXPECT_EQ(login.port, 51999);
    EXPECT_EQ(t.loginChanges, 1);
}

TEST(ServerTabClientConnection, AnEmptyLoginHostAuthenticatesAtTheServerItself)
{
    SccTab t;
    KovaServerInfo* entry = sccEntry(true, false, false);
    entry->entryName.clear();
    t.show(entry);
    t.view().authenticate();
    EXPECT_EQ(t.dialogs, std::vector<std::string>{"192.0.2.7:51999"});
}

TEST(ServerTabClientConnection, WithoutAnAnswerNoLoginChanges)
{
    SccTab t;
    // A missing callback must count as a refusal. If it counted as consent, the login could change
    // without the user being asked.
    t.tab.onAskSaveChanges = nullptr;
    t.show(sccEntry(true, false, false));
    t.view().authenticate();
    EXPECT_TRUE(t.dialogs.empty());
    EXPECT_EQ(t.loginChanges, 0);
}

// ---- the real dialog against the authentication service, at its fixed HTTPS port

namespace {

// Authenticates through the tab with the real dialog; what the tab and the service saw, as JSON text.
std::string sccAuthenticateRun(int status, const std::string& body, const vexor::test::TempDir& certificates)
{
    // OpenSSL reads its trusted certificates from the file named here, so the client accepts the
    // server certificate issued by the test's own authority.
    vexor::test::ScopedEnv trust("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
    vexor::test::ScopedEnv tls("VEXOR_DISABLE_TLS", nullptr);
    vexor::test::HttpStandin::Options options;
    options.port = 443;
    options.certificate = certificates.file("server.pem");
    options.key = certificates.file("server.key");
    vexor::test::HttpStandin standin(options);
    // This text is not JSON on purpose: the caller's parse fails on it, and its assertion then
    // prints the text as the reason.
    if (!standin.ok()) {
        return "stand-in did not start";
    }
    standin.script("/authentication/v1/basic", status, body, "{}", 0);
    nlohmann::json report;
    {
        adminTestApp();
        TKovaServerInfoList list(1);
        CtrlServerTabClientConnection tab;
        tab.init(&list);
        int loginChanges = 0;
        tab.onLoginChanged = [&loginChanges] { ++loginChanges; };
        tab.onAskSaveChanges = [](const QString&, const QFlags<QMessageBox::StandardButton>&) {
            return static_cast<int>(QMessageBox::Save);
        };
        KovaServerInfo* entry = sccEntry(true, false, false);
        entry->entryName = "127.0.0.1";
        list.items->Add(entry);
        list.selectIndex(0);
        // Answered from inside the dialog's own loop; a dialog left open after a refusal is cancelled.
        QTimer::singleShot(0, [&report] {
            // The timer is set before authenticate() but can fire only once an event loop runs,
            // which is the one of the modal dialog. The active modal widget is then that dialog.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                report["error"] = "no dialog";
                return;
            }
            // The fields are found by object name, so renaming them in the dialog's form breaks
            // this lookup.
            dialog->findChild<QLineEdit*>("username")->setText("u");
            dialog->findChild<QLineEdit*>("password")->setText("p");
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            // Read directly after the click: for an accepted login the dialog must already be
            // closed when click() returns.
            report["openAfterOk"] = dialog->isVisible();
            if (dialog->isVisible()) {
                // Without this, a refused login would leave the dialog's loop running and
                // authenticate() would not return.
                dialog->reject();
            }
        });
        tab.view()->authenticate();
        const ServerLoginInfo login = tab.view()->loginInfo();
        report["authenticated"] = login.authenticated;
        report["userId"] = login.userId;
        report["userName"] = login.userName;
        report["loginChanges"] = loginChanges;
        // Takes the view off the list while both still exist. The tab is destroyed first at the
        // end of this block, and the list after it.
        list.removeView(tab.view());
    }
    report["requests"] = standin.requests().size();
    return report.dump();
}

// One reply of the service and whether it must count as a login. The HTTP status alone does not
// decide: Accepted and Refused both use 200 and differ in the success field.
struct SccServiceCase {
    const char* name;
    int status;
    const char* body;
    bool accepted;
};

class ServerTabClientConnection_peer_netns : public ::testing::TestWithParam<SccServiceCase> {};

}  // namespace

TEST_P(ServerTabClientConnection_peer_netns, TheServiceDecidesWhetherTheLoginIsTaken)
{
    const SccServiceCase& c = GetParam();
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir certificates;
    ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
    const auto run =
        vexor::test::runInNetworkNamespace([&] { return sccAuthenticateRun(c.status, c.body, certificates); }, 120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // The last argument turns exceptions off. Text that is not JSON gives a discarded value, which
    // the is_object() check below catches.
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.text;
    // One click on OK sends exactly one request, also when the answer is a refusal or a 403.
    EXPECT_EQ(report["requests"], 1) << run.text;
    EXPECT_EQ(report["authenticated"], c.accepted) << run.text;
    EXPECT_EQ(report["loginChanges"], c.accepted ? 1 : 0);
    EXPECT_EQ(report["openAfterOk"], !c.accepted);
    // The id and name come from the service's reply, not from the "u" typed into the dialog. After
    // a refusal both stay empty.
    EXPECT_EQ(report["userId"], c.accepted ? "u7" : "");
    EXPECT_EQ(report["userName"], c.accepted ? "Second User" : "");
}

// The Refused reply carries a user id and name as well, so the test would notice if they were
// taken despite success being false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerTabClientConnection_peer_netns,
    ::testing::Values(
        SccServiceCase{"Accepted", 200,
                       R"({"success": true, "userId": "u7", "foreignKey": "fk", "username": "Second User",
                           "isAdmin": false})",
                       true},
        SccServiceCase{"Refused", 200,
                       R"({"success": false, "userId": "u7", "foreignKey": "fk", "username": "S", "isAdmin": false})",
                       false},
        SccServiceCase{"Forbidden", 403, "{}", false}),
    [](const ::testing::TestParamInfo<SccServiceCase>& info) { return std::string(info.param.name); });

// ---- on the servers page

TEST(ServerTabClientConnectionOnThePage, TheLoginIsAppliedToItsOwnServerOnlyAndSavingStoresTheTranscoding)
{
    adminTestApp();
    vexor::test::TempDir folder;
    CtrlServers servers;
    servers.init();
    // Points the settings at a temporary folder, so the test starts without stored values and
    // writes nowhere else.
    servers.transcodeSettings().setPath(folder.file("transcodesettings.ini"));
    std::vector<std::string> stored;
    servers.onSaveServerList = [&stored](const std::string& text) { stored.push_back(text); };
    int saved = 0;
    // Returning true reports the save as successful, and the modified marks are expected to be
    // cleared afterwards.
    servers.onSettingsSaved = [&saved](vms_common::kova_core::TKovaSettings*) {
        ++saved;
        return true;
    };
    vms_common::kova_core_client::TKovaServer* first = nullptr;
    vms_common::kova_core_client::TKovaServer* second = nullptr;
    {
        // The server list is changed only under its write lock. The block ends before a server is
        // selected, so the lock is not held while the views read the list.
        kova::TWriteLocker writer(*servers.serverList()->lock);
        // Loopback hosts, so that the reconnection after a login change stays on this machine (nothing
        // listens there: it fails at once). The tab is disabled for them; its operations run all the same.
        first = servers.sessions().addNewServer("127.0.0.2", 51410, 51411);
        second = servers.sessions().addNewServer("127.0.0.3", 51410, 51411);
    }
    vms_common::kova_core_client::TKovaServer::LoginAs login;
    login.active = true;
    login.host = "127.0.0.22";
    login.port = 51444;
    login.userId = "uid-bob";
    login.username = "bob";
    // The login is set on the server before it is selected, so the view must pick it up from there
    // on select(0).
    first->SetLoginAs(login);
    servers.model().select(0);
    ServerTabClientConnectionView& view = *servers.tabs().clientConnection()->view();
    ASSERT_EQ(view.parentWidget(), servers.screens().page()->clientSettingsFrame());
    EXPECT_EQ(view.loginInfo().userName, "bob");
    EXPECT_EQ(view.form()->edTranscodingBandwidth->text(), "512") << "a host without stored transcoding";

    // Deauthenticate: the record without user goes to the server, host and port kept.
    view.deauthenticate();
    // Read back from the server object and not from the view, which proves that the controller
    // passed the changed record on.
    const auto applied = first->GetLoginAs();
    EXPECT_FALSE(applied.active);
    EXPECT_EQ(applied.host, "127.0.0.22");
    EXPECT_EQ(applied.port, 51444);
    EXPECT_EQ(applied.username, "");
    EXPECT_FALSE(stored.empty()) << "the list is stored after a login change";

    // The second server selected: its record is its own, not the first one's.
    servers.model().select(1);
    // The view's record carries the id of the server it belongs to. After the selection changes it
    // must name the second server, or a login could be applied to the wrong one.
    EXPECT_EQ(view.loginEntryId(), second->UniqueId());
    EXPECT_FALSE(second->GetLoginAs().active);
    // The second server never had a login, so its login host is empty, and applying the record
    // fills in the server's own address.
    servers.actions().applySelectedServerLogin();
    EXPECT_EQ(second->GetLoginAs().host, "127.0.0.3") << "an empty login host is the server's own";

    // Transcoding edited and saved: the file, the entry and the server take it.
    view.form()->cxTranscodingEnabled->setChecked(true);
    view.form()->edTranscodingBandwidth->setText("900");
    // The values above are set from code and not typed, so the edit is reported by hand here.
    view.modifiedCallback();
    EXPECT_TRUE(servers.isModified());
    servers.settings().saveSettings();
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(servers.isModified());
    EXPECT_FALSE(servers.tabs().clientConnection()->modified);
    // A new object loads the file from disk, so these checks cover what was written and not what
    // the controller holds in memory.
    TranscodeSettings reread;
    reread.setPath(folder.file("transcodesettings.ini"));
    reread.load();
    EXPECT_TRUE(reread.get("127.0.0.3").enabled);
    EXPECT_EQ(reread.get("127.0.0.3").bandwidth, 900);
    EXPECT_FALSE(reread.get("127.0.0.2").enabled) << "the other server keeps its own";
    EXPECT_EQ(servers.model().infos().findById(second->UniqueId())->transcodeBandwidth, 900);
    servers.sessions().clearServers();
}

TEST(ServerTabClientConnectionScreen, LoginRequiredShowsInRedInTheClientStyle)
{
    SccTab t;
    t.page.setStyleSheet(adminStyleSheet());
    t.show(sccEntry(true, false, false));
    t.page.show();
    // The screenshot needs a window that is really on screen, so the test waits for that and stops
    // here if it does not happen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.page));
    const QImage shot = adminScreenshot(t.page, "server_tab_client_connection_login_required");
    QLabel& status = *t.form().loginStatus;
    const QRect text = status.contentsRect();
    EXPECT_GT(adminCountPixels(shot, t.page, status, text, QColor(255, 0, 0), 60), 10);
    EXPECT_FALSE(t.form().pbAuthenticate->isHidden());

    // The same label changes from red to grey. Its contentsRect() is read again for the checks
    // below, since the new text can give the label another size.
    t.show(sccEntry(false, false, true));
    const QImage grey = adminScreenshot(t.page, "server_tab_client_connection_logged_in");
    // No red pixel may remain, which shows that the earlier colour was replaced and not just
    // covered by the longer text.
    EXPECT_EQ(adminCountPixels(grey, t.page, status, status.contentsRect(), QColor(255, 0, 0), 60), 0);
    EXPECT_GT(adminCountPixels(grey, t.page, status, status.contentsRect(), QColor(0xBB, 0xBB, 0xBB), 30), 10);
}
