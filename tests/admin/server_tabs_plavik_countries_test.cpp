// The licence-plate country packs: the servers page's check list with its 1-to-12 rule, the "Available
// countries" dialog that picks a profile's countries among the active packs, and how the servers
// controller fills the list from a server's settings and saves the active packs back.
#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/tabs/ctrl_plavik_countries.h"
#include "client/admin/servers/tabs/plavik_countries_dialog.h"
#include "client/admin/servers/tabs/plavik_countries_view.h"
#include "common/base/threads/thread_locks.h"
#include "common/http/login/http_current_login.h"
#include "common/model/server/kova_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"
#include "ui_plavik_countries_dialog.h"
#include "ui_plavik_countries_view.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vexor::test::NvRecordingServer;
using vms_common::kova_core::TKovaSettings;

namespace {

kova::StringList pcList(const std::string& text)
{
    kova::StringList list;
    list.setDelimitedText(text, ",");
    return list;
}

// The names in the list with their ticks, top to bottom: "BE DE+ NL" (+ = ticked).
std::string pcRows(const QListWidget& list)
{
    std::string rows;
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* item = list.item(row);
        rows += (row == 0 ? "" : " ") + item->text().toStdString() + (item->checkState() == Qt::Checked ? "+" : "");
    }
    return rows;
}

QListWidgetItem* pcRow(const QListWidget& list, const char* name)
{
    const QList<QListWidgetItem*> found = list.findItems(QString::fromLatin1(name), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// The controller with its list on a page of its own, its warnings and reports recorded.
struct PcCountries {
    PcCountries()
    {
        countries.placeView(&page);
        countries.init();
        countries.warn = [this](const QString& text) {
            warnings.push_back(text.toStdString());
            // The refused click is still shown while the box is open.
            rowsWhileWarned = pcRows(*list());
        };
        countries.onModified = [this](bool modified) { reports.push_back(modified); };
    }
    QListWidget* list() const { return countries.view()->form()->lwPlavikAvailableCountries; }
    QString title() const { return countries.view()->form()->laTitle->text(); }
    // A click of the row's box, as the list reports it once the event loop runs.
    void click(const char* name)
    {
        QListWidgetItem* item = pcRow(*list(), name);
        ASSERT_NE(item, nullptr) << name;
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QCoreApplication::sendPostedEvents(countries.view(), QEvent::MetaCall);
    }

    QApplication& app = adminTestApp();
    QWidget page;
    CtrlPlavikAvailableCountries countries;
    std::vector<std::string> warnings;
    std::string rowsWhileWarned;
    std::vector<bool> reports;
};

const char* const kPcTwelve = "A1,A2,A3,A4,A5,A6,A7,A8,A9,B1,B2,B3";

}  // namespace

TEST(PlavikCountries, TheListShowsEveryInstalledPackWithTheActiveOnesTickedAndCountsThem)
{
    PcCountries t;
    t.countries.setCountries(kova::StringList(), kova::StringList());
    EXPECT_EQ(t.list()->count(), 0);
    EXPECT_EQ(t.title(), "Installed Plavik Countries: (0 / 12)");

    // "es" sorts after the capitals; a name active but not installed is shown, ticked.
    t.countries.setCountries(pcList("NL,BE,es,DE"), pcList("NL,DE,FR"));
    EXPECT_EQ(pcRows(*t.list()), "BE DE+ FR+ NL+ es");
    EXPECT_EQ(t.title(), "Installed Plavik Countries: (3 / 12)");
    EXPECT_FALSE(t.countries.modified);
    EXPECT_TRUE(t.reports.empty());
    EXPECT_TRUE(t.warnings.empty());
}

TEST(PlavikCountries, AClickIsAcceptedOnlyWhileOneToTwelvePacksStayActive)
{
    struct Case {
        const char* installed;
        const char* active;
        const char* clicked;
        const char* warning;  // empty: accepted
        unsigned activeAfter;
    };
    const std::string tooMany = "Selected countries cannot exceed 12 countries";
    const std::vector<Case> cases = {
        {"BE,DE,NL", "NL", "NL", "Select at least 1 country", 1},
        {"BE,DE,NL", "DE,NL", "NL", "", 1},
        {"BE,DE,NL", "NL", "DE", "", 2},
        {"A1,A2,A3,A4,A5,A6,A7,A8,A9,B1,B2,B3,C1", "A1,A2,A3,A4,A5,A6,A7,A8,A9,B1,B2", "C1", "", 12},
        {"A1,A2,A3,A4,A5,A6,A7,A8,A9,B1,B2,B3,C1", kPcTwelve, "C1", tooMany.c_str(), 12},
        {"A1,A2,A3,A4,A5,A6,A7,A8,A9,B1,B2,B3,C1", kPcTwelve, "B3", "", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.active) + " clicked " + c.clicked);
        PcCountries t;
        t.countries.setCountries(pcList(c.installed), pcList(c.active));
        const std::string before = pcRows(*t.list());
        t.click(c.clicked);
        EXPECT_EQ(t.countries.model.selectedCount(), c.activeAfter);
        if (*c.warning != '\0') {
            EXPECT_EQ(t.warnings, std::vector<std::string>{c.warning});
            EXPECT_NE(t.rowsWhileWarned, before) << "the click shows until the box is closed";
            EXPECT_EQ(pcRows(*t.list()), before) << "and is drawn back afterwards";
            EXPECT_FALSE(t.countries.modified);
            EXPECT_TRUE(t.reports.empty());
        } else {
            EXPECT_TRUE(t.warnings.empty());
            EXPECT_NE(pcRows(*t.list()), before);
            EXPECT_TRUE(t.countries.modified);
            EXPECT_EQ(t.reports, std::vector<bool>{true});
        }
    }
}

TEST(PlavikCountries, TheRuleCountsActivePacksNotTheClickedOne)
{
    PcCountries t;
    t.countries.setCountries(pcList("BE,DE,NL"), pcList("NL"));
    // An untick of an inactive pack while one is active, and a tick of an active pack at twelve, are refused.
    t.countries.onCountryChanged("BE", false);
    t.countries.setCountries(pcList("A1"), pcList(kPcTwelve));
    t.countries.onCountryChanged("A1", true);
    EXPECT_EQ(t.warnings,
              (std::vector<std::string>{"Select at least 1 country", "Selected countries cannot exceed 12 countries"}));
    EXPECT_EQ(t.countries.model.selectedCount(), 12U);
    EXPECT_FALSE(t.countries.modified);
}

TEST(PlavikCountries, AReadOnlyListTakesNoClick)
{
    PcCountries t;
    t.countries.setCountries(pcList("BE,DE,NL"), pcList("DE,NL"));
    t.countries.setReadOnly(true);
    t.click("BE");
    t.click("NL");
    EXPECT_EQ(pcRows(*t.list()), "BE DE+ NL+");
    EXPECT_EQ(t.countries.model.selectedCount(), 2U);
    EXPECT_FALSE(t.countries.modified);
    EXPECT_TRUE(t.warnings.empty());
    t.countries.setReadOnly(false);
    t.click("BE");
    EXPECT_EQ(pcRows(*t.list()), "BE+ DE+ NL+");
}

TEST(PlavikCountries, InitTwiceRegistersEachViewOnceAndAClickIsReportedOnce)
{
    PcCountries t;
    t.countries.init();
    EXPECT_EQ(t.countries.model.registeredViews().size(), 2U);
    t.countries.setCountries(pcList("BE,DE,NL"), pcList("NL"));
    t.click("DE");
    EXPECT_EQ(t.reports, std::vector<bool>{true});
    EXPECT_EQ(t.countries.model.selectedCount(), 2U);
}

TEST(PlavikCountries, ALanguageChangeShowsTheTitleWithoutCountsUntilTheNextNotification)
{
    PcCountries t;
    t.countries.setCountries(pcList("BE,NL"), pcList("NL"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(t.countries.view(), &change);
    EXPECT_EQ(t.title(), "Installed Plavik Countries");
    t.countries.model.notifyViews();
    EXPECT_EQ(t.title(), "Installed Plavik Countries: (1 / 12)");
}

TEST(PlavikCountries, APageThatGoesFirstTakesTheListAlongAndTheControllerLivesOn)
{
    adminTestApp();
    CtrlPlavikAvailableCountries countries;
    {
        QWidget page;
        countries.placeView(&page);
        countries.init();
        EXPECT_EQ(countries.view()->parentWidget(), &page);
    }
    EXPECT_EQ(countries.view(), nullptr);
    EXPECT_EQ(countries.model.registeredViews().size(), 1U) << "only the dialog is left";
    countries.setCountries(pcList("BE"), pcList("BE"));
    EXPECT_EQ(countries.dialog()->form()->lbCountries->count(), 1);
}

// ---- the dialog

namespace {

// One modal run of the dialog: what the operator does in it, and how it ends.
struct PcRun {
    std::vector<const char*> toggled;
    int result;
};

struct PcDialogCase {
    const char* name;
    const char* installed;
    const char* active;
    const char* text;
    const char* rowsShown;  // at the first run
    std::vector<PcRun> runs;
    const char* result;
    unsigned warnings;
};

}  // namespace

TEST(PlavikCountries, TheDialogOffersTheActivePacksAndAnswersTheTickedOnesOrTheTextItWasGiven)
{
    const std::vector<PcDialogCase> cases = {
        {"cancel keeps the text byte for byte",
         "ES,FR,IT",
         "ES,FR",
         " ES , XX,",
         "ES+ FR",
         {{{"FR"}, 0}},
         " ES , XX,",
         0},
        {"the model's order, one comma", "ES,FR", "ES,FR", "ES,FR", "ES+ FR+", {{{}, 1}}, "ES,FR", 0},
        {"the text's order is not kept", "ES,FR", "ES,FR", "FR,ES", "ES+ FR+", {{{}, 1}}, "ES,FR", 0},
        {"an installed but inactive pack is not offered", "ES,FR,IT", "FR", "IT,FR", "FR+", {{{}, 1}}, "FR", 0},
        {"blanks around the commas go", "ES,FR", "ES,FR", "  FR ,  ES  ", "ES+ FR+", {{{}, 1}}, "ES,FR", 0},
        {"names are compared case-sensitively", "ES,FR", "ES,FR", "es,FR", "ES FR+", {{{}, 1}}, "FR", 0},
        {"an empty text needs a tick: warned, reopened with the ticks kept",
         "ES,FR",
         "ES,FR",
         "",
         "ES FR",
         {{{}, 1}, {{"FR"}, 1}},
         "FR",
         1},
        {"no active pack: only cancel ends it", "ES", "", "ES", "", {{{}, 1}, {{}, 1}, {{}, 0}}, "ES", 2},
    };
    for (const PcDialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        PcCountries t;
        t.countries.setCountries(pcList(c.installed), pcList(c.active));
        TfoPlavikAvailableCountries& dialog = *t.countries.dialog();
        QListWidget& rows = *dialog.form()->lbCountries;
        size_t run = 0;
        std::string firstRows;
        std::vector<std::string> rowsAtEachRun;
        dialog.runModal = [&]() {
            rowsAtEachRun.push_back(pcRows(rows));
            if (run >= c.runs.size()) {
                ADD_FAILURE() << "opened again after the last scripted run";
                return 0;
            }
            for (const char* name : c.runs[run].toggled) {
                QListWidgetItem* item = pcRow(rows, name);
                if (item == nullptr) {
                    ADD_FAILURE() << name << " offered";
                    continue;
                }
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            }
            return c.runs[run++].result;
        };
        const std::string listBefore = pcRows(*t.list());
        unsigned warned = 0;
        dialog.warn = [&warned](const QString& text) {
            EXPECT_EQ(text, "Select at least 1 country");
            ++warned;
        };
        EXPECT_EQ(t.countries.selectCountries(c.text), c.result);
        EXPECT_EQ(run, c.runs.size());
        ASSERT_FALSE(rowsAtEachRun.empty());
        EXPECT_EQ(rowsAtEachRun.front(), c.rowsShown);
        EXPECT_EQ(warned, c.warnings);
        // A reopened dialog shows the ticks of the run before.
        for (size_t i = 1; i < rowsAtEachRun.size(); ++i) {
            EXPECT_EQ(rowsAtEachRun[i], rowsAtEachRun[i - 1]) << "run " << i;
        }
        // Choosing a profile's countries changes nothing of the server's.
        EXPECT_FALSE(t.countries.modified);
        EXPECT_TRUE(t.reports.empty());
        EXPECT_EQ(pcRows(*t.list()), listBefore);
        EXPECT_EQ(t.countries.model.selectedCountries().join(","), c.active);
    }
}

TEST(PlavikCountries, TheDialogsButtonsEndItsRealModalRunAcceptedOrNot)
{
    PcCountries t;
    t.countries.setCountries(pcList("ES,FR"), pcList("ES,FR"));
    TfoPlavikAvailableCountries& dialog = *t.countries.dialog();
    bool accepted = false;
    // The click is queued before the modal loop starts and runs inside it.
    QMetaObject::invokeMethod(
        &dialog, [&dialog] { dialog.form()->btOk->click(); }, Qt::QueuedConnection);
    EXPECT_EQ(t.countries.selectCountries("FR"), "FR");
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog, &accepted] {
            accepted = dialog.isVisible();
            dialog.form()->btCancel->click();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(t.countries.selectCountries("ES"), "ES");
    EXPECT_TRUE(accepted) << "the dialog was shown";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// ---- the two forms

TEST(PlavikCountries, TheFormsHoldTheirWidgetsAsTheOtherScreensAndTheStyleSheetNameThem)
{
    PcCountries t;
    const PlavikAvailableCountriesView& view = *t.countries.view();
    const Ui::PlavikAvailableCountriesView& list = *view.form();
    EXPECT_EQ(view.objectName(), "PlavikAvailableCountriesView");
    EXPECT_EQ(list.laTitle->minimumHeight(), 22);
    EXPECT_EQ(list.laTitle->maximumHeight(), 22);
    EXPECT_EQ(list.listWidgetBorder->minimumWidth(), 250);
    EXPECT_EQ(list.listWidgetBorder->maximumWidth(), 250);
    EXPECT_EQ(list.listWidgetBorder->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(list.lwPlavikAvailableCountries->parentWidget(), list.listWidgetBorder);
    EXPECT_TRUE(list.lwPlavikAvailableCountries->alternatingRowColors());
    EXPECT_EQ(list.lwPlavikAvailableCountries->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list.lwPlavikAvailableCountries->selectionBehavior(), QAbstractItemView::SelectRows);

    const TfoPlavikAvailableCountries& dialog = *t.countries.dialog();
    const Ui::foPlavikAvailableCountries& form = *dialog.form();
    EXPECT_EQ(dialog.objectName(), "foPlavikAvailableCountries");
    EXPECT_EQ(dialog.windowTitle(), "Available Countries");
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.laTitleBar->text(), "Available countries");
    EXPECT_EQ(form.laTitleBar->maximumHeight(), 30);
    EXPECT_EQ(form.laTitleBar->alignment(), Qt::AlignCenter);
    EXPECT_EQ(form.lbCountries->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(form.lbCountries->styleSheet(), "#lbCountries{\nbackground-color: #282828;\n}");
    EXPECT_EQ(form.btOk->text(), "OK");
    EXPECT_EQ(form.btCancel->text(), "Cancel");
    EXPECT_EQ(form.btOk->minimumHeight(), 25);
    EXPECT_EQ(form.line->frameShadow(), QFrame::Sunken);
}

// ---- through the servers controller and a recording server

namespace {

struct PcPlainLink {
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
};

std::string pcActive(vms_common::kova_core_client::TKovaServer& session)
{
    session.Lists().settings->lockRead();
    std::string text = session.Lists().settings->PlavikAvailableCountries->getText();
    session.Lists().settings->unlockRead();
    return text;
}

}  // namespace

TEST(PlavikCountries_peer, TheSelectedServersPacksAreListedAndASaveSendsTheActiveOnes)
{
    adminTestApp();
    const PcPlainLink plainLink;
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.loginKind = 2;
        record.userId = "uid-sso";
        record.userName = "sso-user";
        record.credential = crypto::encrypt("secret").value_or("");
    });
    NvRecordingServer::Options options;
    options.version = "2.7.0";
    options.accounts = {{"sso-user", "", "", "uid-sso", false}};
    NvRecordingServer standin(options);
    vexor::test::RecordingServerLink link(standin);
    link.state.version = "2.7.0";
    link.state.uniqueId = "8802";
    link.state.extraSettings = {{0x40010030, "NL, BE,DE"}, {0x4001004C, "NL"}};
    link.answerStartupRequests();
    CtrlServers servers(standin.commandPort());
    servers.init();
    std::vector<std::string> saved;
    servers.onSettingsSaved = [&saved](TKovaSettings* settings) {
        saved.push_back(settings->PlavikAvailableCountries->getText());
        return true;
    };
    CtrlPlavikAvailableCountries& countries = *servers.tabs().plavikCountries();
    ASSERT_EQ(countries.view()->parentWidget(), servers.screens().page()->plavikFrame());
    std::vector<std::string> warnings;
    countries.warn = [&warnings](const QString& text) { warnings.push_back(text.toStdString()); };
    vms_common::kova_core_client::TKovaServer* session = nullptr;
    {
        kova::TWriteLocker writer(*servers.serverList()->lock);
        session = servers.sessions().addNewServer("127.0.0.1", 0, standin.streamPort());
    }
    servers.sessions().connectServer(session);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            session->Lists().settings->lockRead();
            const bool arrived = session->Lists().settings->PlavikInstalledCountries->getText() == "NL, BE,DE";
            session->Lists().settings->unlockRead();
            return arrived && session->serverSettingsFlag.load() && session->Connection().IsConnected();
        },
        60000));
    servers.model().select(0);
    QListWidget& list = *countries.view()->form()->lwPlavikAvailableCountries;
    EXPECT_EQ(pcRows(list), "BE DE NL+");
    EXPECT_FALSE(servers.isModified());

    // The last active pack stays; another one joins it and marks the page.
    pcRow(list, "NL")->setCheckState(Qt::Unchecked);
    QCoreApplication::sendPostedEvents(countries.view(), QEvent::MetaCall);
    EXPECT_EQ(warnings, std::vector<std::string>{"Select at least 1 country"});
    EXPECT_FALSE(servers.isModified());
    pcRow(list, "DE")->setCheckState(Qt::Checked);
    QCoreApplication::sendPostedEvents(countries.view(), QEvent::MetaCall);
    EXPECT_TRUE(servers.isModified());

    // A profile's choice goes through the same dialog, among the active packs only.
    countries.dialog()->runModal = [&countries] {
        EXPECT_EQ(pcRows(*countries.dialog()->form()->lbCountries), "DE NL+");
        return static_cast<int>(QDialog::Accepted);
    };
    EXPECT_EQ(servers.actions().selectPlavikCountries("NL,BE"), "NL");

    servers.settings().saveSettings();
    EXPECT_EQ(saved, std::vector<std::string>{"DE,NL"});
    EXPECT_EQ(pcActive(*session), "DE,NL");
    EXPECT_FALSE(countries.modified);
    EXPECT_FALSE(servers.isModified());

    // A save without a country change leaves the server's text as it is.
    session->Lists().settings->lockWrite();
    session->Lists().settings->PlavikAvailableCountries->setText("NL , DE");
    session->Lists().settings->unlockWrite();
    servers.settings().saveSettings();
    EXPECT_EQ(pcActive(*session), "NL , DE");

    // Read-only: no click gets through; a refresh reads the server's lists again.
    servers.setReadOnly(true);
    servers.refresh();
    EXPECT_EQ(pcRows(list), "BE DE+ NL+");
    pcRow(list, "BE")->setCheckState(Qt::Checked);
    QCoreApplication::sendPostedEvents(countries.view(), QEvent::MetaCall);
    EXPECT_EQ(pcRows(list), "BE DE+ NL+");
    EXPECT_FALSE(servers.isModified());

    // A selected server that is not connected shows an empty list, not the last server's, so that no
    // click on the other server's packs can be saved into it.
    servers.setReadOnly(false);
    {
        kova::TWriteLocker writer(*servers.serverList()->lock);
        servers.sessions().addNewServer("127.0.0.2", 0, standin.streamPort());
    }
    // The list is kept in its display order: find each server's row.
    const auto rowOf = [&servers](bool connected) {
        kova::TReadLocker reader(*servers.serverList()->lock);
        for (int row = 0; row < servers.serverList()->Count(); ++row) {
            if ((*servers.serverList())[static_cast<size_t>(row)]->Connection().IsConnected() == connected) {
                return row;
            }
        }
        return -1;
    };
    servers.model().select(rowOf(false));
    EXPECT_EQ(list.count(), 0);
    servers.model().select(rowOf(true));
    EXPECT_EQ(pcRows(list), "BE DE+ NL+");
    servers.sessions().clearServers();
    servers.refresh();
    EXPECT_EQ(list.count(), 0);
    CurrentLogin::instance().reset();
}
