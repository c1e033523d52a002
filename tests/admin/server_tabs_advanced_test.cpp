// The servers page's "Advanced" tab: what a refill shows, what an edit stores, the restart button, and
// how the servers controller saves the tab (and refuses to save a reset tab over a server's settings).
#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/tabs/ctrl_server_tab_advanced.h"
#include "client/admin/servers/tabs/ctrl_server_tab_general.h"
#include "client/admin/servers/tabs/server_tab_advanced_view.h"
#include "client/admin/servers/tabs/server_tab_general_view.h"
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
#include "ui_server_tab_advanced_view.h"
#include "ui_server_tab_general_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using vexor::test::NvRecordingServer;
using vms_common::kova_core::TKovaSettings;

namespace {

using namespace std::chrono_literals;

// One integer row of the tab: its field, its parameter and the model value it feeds.
struct StaIntRow {
    // The line edit's object name, by which the tests find it in the view.
    const char* field;
    // Returns the parameter inside the settings it is given, so the pointer is good for as long as
    // those settings live. The same row serves for filling, comparing and reading ranges.
    std::function<vms_common::param::TKVParamInteger*(TKovaSettings&)> parameter;
    // Reads the model and not the widget, so a test can tell a value that was merely shown from
    // one that was stored.
    std::function<int32_t(const ServerTabAdvancedModel&)> value;
};

// The one table behind the tests that loop over the integer fields; a new integer field needs a
// row here to be covered by them. The names do not match throughout: edPersonExpirationPeriod goes
// with PersonExpirationDate and edPreEventVideoTag with VideoTagStartOffset.
std::vector<StaIntRow> staIntRows()
{
    using M = ServerTabAdvancedModel;
    return {
        {"edPlaybackLimit", [](TKovaSettings& s) { return s.PlaybackLimit; },
         [](const M& m) { return m.playbackLimit; }},
        {"edDaysToStoreMatches", [](TKovaSettings& s) { return s.DaysToStoreMatches; },
         [](const M& m) { return m.daysToStoreMatches; }},
        {"edDaysToStorePOSMessages", [](TKovaSettings& s) { return s.DaysToStorePOSMessages; },
         [](const M& m) { return m.daysToStorePOSMessages; }},
        {"edExternalDBRetentionTime", [](TKovaSettings& s) { return s.ExternalDBRetentionTime; },
         [](const M& m) { return m.externalDBRetentionTime; }},
        {"edPersonExpirationPeriod", [](TKovaSettings& s) { return s.PersonExpirationDate; },
         [](const M& m) { return m.personExpirationPeriod; }},
        {"edTranscodingQuality", [](TKovaSettings& s) { return s.TranscodingQuality; },
         [](const M& m) { return m.transcodingQuality; }},
        {"edPreEventVideoTag", [](TKovaSettings& s) { return s.VideoTagStartOffset; },
         [](const M& m) { return m.preEventVideoTag; }},
        {"edPostEventVideoTag", [](TKovaSettings& s) { return s.PostEventVideoTag; },
         [](const M& m) { return m.postEventVideoTag; }},
        {"edVideoTagMaxStorage", [](TKovaSettings& s) { return s.VideoTagMaxStorage; },
         [](const M& m) { return m.videoTagMaxStorage; }},
        {"edMinimumStorage", [](TKovaSettings& s) { return s.MinimumStorage; },
         [](const M& m) { return m.minimumStorage; }},
        {"edMinimumStorageThreshold", [](TKovaSettings& s) { return s.MinimumStorageThreshold; },
         [](const M& m) { return m.minimumStorageThreshold; }},
        {"edClipRetentionTime", [](TKovaSettings& s) { return s.ClipsRetentionTime; },
         [](const M& m) { return m.clipRetentionTime; }},
        {"edClipRetentionSize", [](TKovaSettings& s) { return s.ClipsRetentionSize; },
         [](const M& m) { return m.clipRetentionSize; }},
    };
}

// The fields that are enabled just while the tab has a server's settings. Those outside this list
// can be edited even on a reset tab, which is why saving such a tab has to be refused elsewhere.
const std::vector<const char*> kStaCoreFields = {
    "edPlaybackLimit",          "edDaysToStoreMatches", "edDaysToStorePOSMessages",
    "edPersonExpirationPeriod", "edPreEventVideoTag",   "edTranscodingQuality",
    "cxMinimumStorage",         "edMinimumStorage",     "edMinimumStorageThreshold"};

// Fields, labels and other widgets that are shown and hidden together, by the flag given to
// setSettings and never without settings. Three of them are core fields too, so being hidden and
// being disabled are checked separately.
const std::vector<const char*> kStaMinimumStorageRows = {"edMinimumStorage",
                                                         "cxMinimumStorage",
                                                         "edMinimumStorageThreshold",
                                                         "laMinimumStorage",
                                                         "laMinimumStorageEnable",
                                                         "laMinimumStorageThreshold",
                                                         "vsStorage",
                                                         "vsStorage2"};

// A tab on a page of its own, with its callbacks counted.
struct StaTab {
    // The callbacks are set first, so a report made during init() would be counted as well. The
    // parent comes before init(), which builds the view inside it.
    StaTab()
    {
        tab.onSettingsChanged = [this](bool changed) { changes.push_back(changed); };
        tab.onRestartServer = [this] { ++restarts; };
        tab.setParentWidget(&page);
        tab.init();
        // Large enough for the last row; the screenshot test fails if a field is clipped off the
        // page.
        page.resize(900, 800);
    }
    // A wrong name is reported with that name, but null is still returned, so a test that uses the
    // result at once will stop there.
    template <typename Widget>
    Widget* child(const char* name)
    {
        auto* widget = tab.view()->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* field(const char* name) { return child<QLineEdit>(name); }

    // Made before the widgets.
    QApplication& app = adminTestApp();
    // Declared before the tab and so destroyed after it. The opposite order has a test of its own
    // below.
    QWidget page;
    CtrlServerTabAdvanced tab;
    // One entry per report, so its size tells how often the tab spoke up and not just that it did.
    std::vector<bool> changes;
    int restarts = 0;
};

// Settings whose every row holds a value of its own, none the default.
void staFill(TKovaSettings& settings)
{
    // The rows get 11 to 23 in table order, so two fields that were swapped would show. The sixth
    // row, the transcoding quality, gets 16 here and is then set to 77, still a value of its own.
    int32_t value = 11;
    for (const StaIntRow& row : staIntRows()) {
        row.parameter(settings)->setValue(value++);
    }
    settings.TranscodingQuality->setValue(77);
    settings.MinimumStorageEnabled->setValue(true);
    settings.FailoverStorePath->setText("\\\\backup\\store");
    settings.FailoverOsUsername->setText("failover-user");
    settings.FailoverOsPassword->setText("f41l-pass");
    settings.EdgeTempPath->setText("E:\\Edge Work");
}

}  // namespace

TEST(ServerTabAdvanced, WithoutAServerTheFieldsShowZerosTheCoreFieldsAreDisabledAndMinimumStorageIsHidden)
{
    StaTab t;
    TKovaSettings settings;
    staFill(settings);
    // The tab is filled before it is reset. On a fresh tab the zeros could simply be what the
    // widgets started with.
    t.tab.setSettings(&settings, true);
    t.tab.setSettings(nullptr, true);
    for (const StaIntRow& row : staIntRows()) {
        // The video tag maximum is the exception among the integer fields: a reset leaves it at 1.
        EXPECT_EQ(t.field(row.field)->text(), row.field == std::string("edVideoTagMaxStorage") ? "1" : "0")
            << row.field;
    }
    for (const char* name : {"edFailoverStorePath", "edFailoverOSUsername", "edFailoverOSPassword", "edEdgeTempPath"}) {
        EXPECT_TRUE(t.field(name)->text().isEmpty()) << name;
    }
    EXPECT_FALSE(t.child<QCheckBox>("cxMinimumStorage")->isChecked());
    for (const char* name : kStaCoreFields) {
        EXPECT_FALSE(t.child<QWidget>(name)->isEnabled()) << name;
    }
    for (const char* name :
         {"edExternalDBRetentionTime", "edPostEventVideoTag", "edVideoTagMaxStorage", "edClipRetentionTime",
          "edClipRetentionSize", "edFailoverStorePath", "edEdgeTempPath", "btRestartServer"}) {
        EXPECT_TRUE(t.child<QWidget>(name)->isEnabled()) << name;
    }
    // The flag given with no settings does not count: there is nothing to show.
    for (const char* name : kStaMinimumStorageRows) {
        // The page is never shown in this test, so isVisible would be false for any widget.
        // isHidden tells whether the widget itself was hidden.
        EXPECT_TRUE(t.child<QWidget>(name)->isHidden()) << name;
    }
    // Filling the fields from code must not count as an edit, or selecting a server would already
    // ask for a save.
    EXPECT_FALSE(t.tab.modified);
    EXPECT_TRUE(t.changes.empty());
}

TEST(ServerTabAdvanced, ARefillShowsEveryParameterAndDoesNotMarkTheTabModified)
{
    StaTab t;
    TKovaSettings settings;
    staFill(settings);
    t.tab.setSettings(&settings, true);
    for (const StaIntRow& row : staIntRows()) {
        // The field and the model are compared with the parameter separately, since either could
        // be filled without the other.
        EXPECT_EQ(t.field(row.field)->text().toInt(), row.parameter(settings)->getValue()) << row.field;
        EXPECT_EQ(row.value(t.tab.model), row.parameter(settings)->getValue()) << row.field;
    }
    EXPECT_EQ(t.field("edFailoverStorePath")->text(), "\\\\backup\\store");
    EXPECT_EQ(t.field("edFailoverOSUsername")->text(), "failover-user");
    EXPECT_EQ(t.field("edFailoverOSPassword")->text(), "f41l-pass");
    // The echo mode masks the password on the screen; text() above still returns it in the clear.
    EXPECT_EQ(t.field("edFailoverOSPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(t.field("edEdgeTempPath")->text(), "E:\\Edge Work");
    EXPECT_TRUE(t.child<QCheckBox>("cxMinimumStorage")->isChecked());
    for (const char* name : kStaCoreFields) {
        EXPECT_TRUE(t.child<QWidget>(name)->isEnabled()) << name;
    }
    for (const char* name : kStaMinimumStorageRows) {
        EXPECT_FALSE(t.child<QWidget>(name)->isHidden()) << name;
    }
    EXPECT_FALSE(t.tab.modified);
    EXPECT_TRUE(t.changes.empty());

    // A server without minimum storage: the rows go, their values still come from its settings.
    t.tab.setSettings(&settings, false);
    for (const char* name : kStaMinimumStorageRows) {
        EXPECT_TRUE(t.child<QWidget>(name)->isHidden()) << name;
    }
    // Hiding the rows does not reset the model behind them: the stored size and the enabled flag
    // stay as the server has them.
    EXPECT_EQ(t.tab.model.minimumStorage, settings.MinimumStorage->getValue());
    EXPECT_TRUE(t.tab.model.minimumStorageEnabled);
}

TEST(ServerTabAdvanced, TypingStoresTheValueAtTheFirstKeystrokeAndAnEmptyFieldIsRefused)
{
    StaTab t;
    TKovaSettings settings;
    staFill(settings);
    t.tab.setSettings(&settings, true);
    t.page.show();
    for (const StaIntRow& row : staIntRows()) {
        // Both are reset for each row, or the edit of the row before would satisfy the checks of
        // this one.
        t.changes.clear();
        t.tab.modified = false;
        QLineEdit* field = t.field(row.field);
        const int32_t before = row.value(t.tab.model);
        field->selectAll();
        // With the whole text selected, one Backspace empties the field. An empty field is no
        // number, so the model keeps the old value instead of falling to 0.
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(row.value(t.tab.model), before) << row.field << ": an empty field is refused";
        EXPECT_FALSE(t.tab.modified) << row.field;
        EXPECT_TRUE(t.changes.empty()) << row.field;
        EXPECT_TRUE(t.tab.view()->refusal().contains("must be a whole number from")) << row.field;
        // The first key stores 4 and the second 42, hence the two reports. Both numbers lie in the
        // range of each row, so neither step is refused.
        QTest::keyClicks(field, "42");
        EXPECT_EQ(row.value(t.tab.model), 42) << row.field;
        EXPECT_TRUE(t.tab.modified) << row.field;
        EXPECT_EQ(t.changes.size(), 2U) << row.field << ": one report per keystroke";
        // The reason left by the emptied field has to go with the first accepted value.
        EXPECT_TRUE(t.tab.view()->refusal().isEmpty()) << row.field;
    }
    t.field("edEdgeTempPath")->selectAll();
    // Typing over a full selection replaces the folder, while the password below has no selection
    // and gets the x at its end.
    QTest::keyClicks(t.field("edEdgeTempPath"), "F:\\tmp");
    EXPECT_EQ(t.tab.model.edgeTempPath, "F:\\tmp");
    QTest::keyClicks(t.field("edFailoverOSPassword"), "x");
    EXPECT_EQ(t.tab.model.failoverOSPassword, "f41l-passx");
    // The letter is sent as the event's text without a key code. It has to arrive in the model as
    // UTF-8, which is what the comparison below expects.
    QTest::sendKeyEvent(QTest::Click, t.field("edFailoverOSUsername"), Qt::Key_unknown, QString::fromUtf8("ü"),
                        Qt::NoModifier);
    EXPECT_EQ(t.tab.model.failoverOSUsername, "failover-userü");
    t.changes.clear();
    // staFill switched the box on, so one click switches it off and gives a single report.
    t.child<QCheckBox>("cxMinimumStorage")->click();
    EXPECT_FALSE(t.tab.model.minimumStorageEnabled);
    EXPECT_EQ(t.changes, std::vector<bool>{true});
}

// A quality of 999, as an administrator types it: the third digit is refused with the reason under the field,
// the model keeps the last taken value, and the view tells its refusal (which keeps Save grey); a server tab
// that holds no server's settings refuses nothing.
TEST(ServerTabAdvanced, ATranscodingQualityOutsideOneToOneHundredIsRefusedWithItsReason)
{
    StaTab t;
    TKovaSettings settings;
    staFill(settings);
    t.tab.setSettings(&settings, true);
    std::vector<QString> refusals;
    // Set after the refill, so the list starts with the first refusal the typing causes.
    t.tab.view()->onRefusalChanged = [&refusals](const QString& reason) { refusals.push_back(reason); };
    // Needed for the check of the reason label: isVisible is true just when the parents are shown
    // too.
    t.page.show();
    QLineEdit* quality = t.field("edTranscodingQuality");
    quality->selectAll();
    // The keys give 9, then 99, then 999. The first two are stored and the third is refused, so
    // the model stays at 99 while the field shows what was typed.
    QTest::keyClicks(quality, "999");
    const std::string reason = "Transcoding quality must be a whole number from 1 to 100";
    EXPECT_EQ(t.tab.model.transcodingQuality, 99);
    EXPECT_EQ(t.tab.view()->refusal().toStdString(), reason);
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.back().toStdString(), reason);
    // The label for the reason is named after its field, with "Reason" added.
    auto* label = t.tab.view()->findChild<QLabel*>("edTranscodingQualityReason");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), reason);
    // Takes the field from 999 back to 99, which is in range again. The callback must report this
    // too, with an empty reason, or whoever listens would go on refusing.
    QTest::keyClick(quality, Qt::Key_Backspace);
    EXPECT_TRUE(t.tab.view()->refusal().isEmpty());
    EXPECT_TRUE(refusals.back().isEmpty());
    EXPECT_TRUE(label->isHidden());

    // Makes 999 of the 99 again, so there is a standing refusal for the reset to remove.
    QTest::keyClicks(quality, "9");
    EXPECT_FALSE(t.tab.view()->refusal().isEmpty());
    t.tab.setSettings(nullptr, false);
    EXPECT_TRUE(t.tab.view()->refusal().isEmpty()) << "a reset tab refuses nothing";
}

TEST(ServerTabAdvanced, AResetTabStillTakesEditsOutsideTheCoreFieldsAndMarksItself)
{
    StaTab t;
    t.tab.setSettings(nullptr, false);
    t.page.show();
    // A reset leaves 0 in this field, so the key makes it 05, which reads as 5.
    QTest::keyClicks(t.field("edClipRetentionSize"), "5");
    EXPECT_EQ(t.tab.model.clipRetentionSize, 5);
    EXPECT_TRUE(t.tab.modified);
    // The tab is modified and yet not editable. The controller's save meets just this pair in the
    // test against the recording server.
    EXPECT_FALSE(t.tab.model.editable);
}

TEST(ServerTabAdvanced, TheFieldsTakeTheirParametersRangesAndTheVideoTagMaximumTheFullRange)
{
    StaTab t;
    // Fresh settings are enough here, because the ranges belong to the parameters and not to a
    // server's values.
    TKovaSettings defaults;
    for (const StaIntRow& row : staIntRows()) {
        const auto* validator = qobject_cast<const QIntValidator*>(t.field(row.field)->validator());
        ASSERT_NE(validator, nullptr) << row.field;
        EXPECT_EQ(validator->bottom(), row.parameter(defaults)->getMin()) << row.field;
        EXPECT_EQ(validator->top(), row.parameter(defaults)->getMax()) << row.field;
    }
    EXPECT_EQ(t.field("edVideoTagMaxStorage")->toolTip(),
              "Default: 99999. Min: 0 Max: 99999, 0 videotag will not be removed");
    // The largest signed 32-bit value, the top of the full range.
    QString text = "2147483647";
    int position = 0;
    EXPECT_EQ(t.field("edVideoTagMaxStorage")->validator()->validate(text, position), QValidator::Acceptable);
    // One above the top of 100. QIntValidator may answer Intermediate or Invalid for a number out
    // of range, so the check just rules out Acceptable.
    text = "101";
    EXPECT_NE(t.field("edTranscodingQuality")->validator()->validate(text, position), QValidator::Acceptable);
    // The path is free text, and a validator on it would block typing.
    EXPECT_EQ(t.field("edFailoverStorePath")->validator(), nullptr);
}

TEST(ServerTabAdvanced, StoringClampsIntoTheRangesAndKeepsTheEdgeFolderAsItCame)
{
    StaTab t;
    TKovaSettings server;
    // The default folder, which the tab has to show and store unchanged.
    EXPECT_EQ(server.EdgeTempPath->getText(), "D:\\EdgeTemp");
    t.tab.setSettings(&server, false);
    EXPECT_EQ(t.field("edEdgeTempPath")->text(), "D:\\EdgeTemp");
    // Written straight into the model, past the validators and the view's refusal, so the clamping
    // in the store is what gets tested: 0 becomes 1 and 500 becomes 100.
    t.tab.model.daysToStoreMatches = 0;
    t.tab.model.transcodingQuality = 500;
    TKovaSettings target;
    // Any other text will do: with the default left in place, a store that forgot the folder would
    // pass.
    target.EdgeTempPath->setText("elsewhere");
    // Clears what the line above may have set, so the flag checked at the end can come from the
    // store alone.
    target.setModified(false);
    t.tab.storeInto(target);
    EXPECT_EQ(target.EdgeTempPath->getText(), "D:\\EdgeTemp");
    EXPECT_EQ(target.DaysToStoreMatches->getValue(), 1);
    EXPECT_EQ(target.TranscodingQuality->getValue(), 100);
    EXPECT_EQ(target.VideoTagMaxStorage->getValue(), server.VideoTagMaxStorage->getValue());
    EXPECT_TRUE(target.isModified());
}

TEST(ServerTabAdvanced, RestartRunsTheCallbackAndWithoutOneDoesNothing)
{
    StaTab t;
    t.page.show();
    QTest::mouseClick(t.child<QPushButton>("btRestartServer"), Qt::LeftButton);
    EXPECT_EQ(t.restarts, 1);
    // A restart is not an edit, so it must not make the page ask for a save.
    EXPECT_FALSE(t.tab.modified);
    // Calling an empty std::function throws, so the tab has to test it before the call.
    t.tab.onRestartServer = nullptr;
    QTest::mouseClick(t.child<QPushButton>("btRestartServer"), Qt::LeftButton);
    EXPECT_EQ(t.restarts, 1);
}

TEST(ServerTabAdvanced, ALanguageChangeWritesTheFormsTextsAgain)
{
    StaTab t;
    // Replaces the form's texts first; otherwise the checks would pass without anything being
    // written again.
    t.child<QLabel>("laPlaybackLimit")->setText("x");
    t.child<QPushButton>("btRestartServer")->setText("x");
    t.field("edFailoverOSUsername")->setToolTip("x");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the texts can be checked without running
    // the event loop.
    QApplication::sendEvent(t.tab.view(), &change);
    EXPECT_EQ(t.child<QLabel>("laPlaybackLimit")->text(), "Playback limit (minutes)");
    EXPECT_EQ(t.child<QPushButton>("btRestartServer")->text(), "Restart server");
    EXPECT_EQ(t.field("edFailoverOSUsername")->toolTip(), "Operating sytem username of the Failover server");
}

TEST(ServerTabAdvanced, APageThatGoesFirstTakesTheViewAlongAndTheTabLivesOn)
{
    adminTestApp();
    CtrlServerTabAdvanced tab;
    {
        // The inner scope ends the page's life before the tab's, and Qt deletes the view along
        // with its parent.
        QWidget page;
        tab.setParentWidget(&page);
        tab.init();
        ASSERT_NE(tab.view(), nullptr);
    }
    // The tab must notice that its view has gone, since view() would otherwise return a pointer to
    // a deleted widget.
    EXPECT_EQ(tab.view(), nullptr);
    // The model keeps its own list of views, and a dead one left in it would be notified by the
    // next change.
    EXPECT_TRUE(tab.model.registeredViews().empty());
    TKovaSettings settings;
    // A refill without a view still reaches the model.
    tab.setSettings(&settings, true);
    EXPECT_EQ(tab.model.daysToStoreMatches, settings.DaysToStoreMatches->getValue());
}

// ---- the tab on the servers page, against the recording-server stand-in

namespace {

struct StaPlainLink {
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
};

NvRecordingServer::Options staServerOptions()
{
    NvRecordingServer::Options options;
    options.version = "2.7.0";
    // The name and the uid are those the test puts into the current login.
    options.accounts = {{"sso-user", "", "", "uid-sso", false}};
    return options;
}

// Every parameter of the tab, as the server sends it (field id, text).
std::vector<std::pair<uint32_t, std::string>> staServerParameters()
{
    // The values are chosen to be recognised later: the test reads 120 as the playback limit, 250
    // as the clip retention size and /store as the failover path.
    return {{0x400102B8, "120"},         {0x4001003E, "60"},  {0x400102AB, "45"},     {0x400102BA, "1"},
            {0x400102BB, "3"},           {0x400102BC, "2"},   {0x400102DD, "8"},      {0x400102DE, "365"},
            {0x400102D1, "14"},          {0x400102D2, "250"}, {0x400102D4, "/store"}, {0x400102D5, "fo-user"},
            {0x400102D6, "fo-password"}, {0x400102D7, "40"}};
}

}  // namespace

TEST(ServerTabAdvanced_peer, SelectEditSaveChangesExactlyTheEditedParametersAndAResetTabSavesNothing)
{
    adminTestApp();
    const StaPlainLink plainLink;
    // The current login is one record for the whole process, so the test resets it at its end.
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        // Single sign-on: the stand-in takes the user it names.
        record.loginKind = 2;
        record.userId = "uid-sso";
        record.userName = "sso-user";
        record.credential = crypto::encrypt("secret").value_or("");
    });
    NvRecordingServer standin(staServerOptions());
    vexor::test::RecordingServerLink link(standin);
    link.state.version = "2.7.0";
    link.state.uniqueId = "8801";
    // The settings and the answers are set up before the session connects, because the session
    // asks for them at its start.
    link.state.extraSettings = staServerParameters();
    link.answerStartupRequests();
    CtrlServers servers(standin.commandPort());
    servers.init();
    std::vector<std::string> saved;
    // Stands in for the save to the server: the text is kept for the comparison, and true reports
    // success.
    servers.onSettingsSaved = [&saved](TKovaSettings* settings) {
        saved.push_back(settings->toText("", false));
        return true;
    };
    int modifiedReports = 0;
    servers.onModifiedChanged = [&modifiedReports](bool) { ++modifiedReports; };
    vms_common::kova_core_client::TKovaServer* session = nullptr;
    {
        // Adding a session changes the list, so it needs the write lock. The lock's scope ends
        // before connectServer is called.
        kova::TWriteLocker writer(*servers.serverList()->lock);
        session = servers.sessions().addNewServer("127.0.0.1", 0, standin.streamPort());
    }
    servers.sessions().connectServer(session);
    // True once the last awaited value, 250, is there and the connection stands. The settings are
    // read under their lock, as the session fills them while the test waits.
    const auto settingsArrived = [&] {
        session->Lists().settings->lockRead();
        const bool arrived = session->Lists().settings->ClipsRetentionSize->getValue() == 250;
        session->Lists().settings->unlockRead();
        return arrived && session->Connection().IsConnected();
    };
    ASSERT_TRUE(QTest::qWaitFor(settingsArrived, 60000));
    // Selecting the first row is what fills the tabs from the session's settings.
    servers.model().select(0);
    CtrlServerTabAdvanced& tab = *servers.tabs().advanced();
    ServerTabAdvancedView& view = *tab.view();
    ASSERT_EQ(view.parentWidget(), servers.screens().page()->advancedFrame());
    EXPECT_EQ(view.form()->edPlaybackLimit->text(), "120");
    EXPECT_EQ(view.form()->edDaysToStoreMatches->text(), "30");
    EXPECT_EQ(view.form()->edClipRetentionSize->text(), "250");
    EXPECT_EQ(view.form()->edEdgeTempPath->text(), "/var/tmp/edge");
    EXPECT_TRUE(view.form()->cxMinimumStorage->isChecked());
    EXPECT_FALSE(view.form()->laMinimumStorage->isHidden()) << "the server offers minimum storage";
    // Showing a server's values is not an edit, on the page as on the single tab.
    EXPECT_FALSE(servers.isModified());

    // Taken before the typing, under the lock, as the text to compare the saved settings with.
    session->Lists().settings->lockRead();
    const std::string before = session->Lists().settings->toText("", false);
    session->Lists().settings->unlockRead();
    servers.screens().page()->show();
    view.form()->edPlaybackLimit->selectAll();
    // Replaces 120 by 90, and the value is looked for again after the save and after the revert.
    QTest::keyClicks(view.form()->edPlaybackLimit, "90");
    view.form()->edFailoverStorePath->selectAll();
    QTest::keyClicks(view.form()->edFailoverStorePath, "/other");
    // The description, on the General tab, goes with the same save.
    QLineEdit* description = servers.tabs().general()->view()->form()->edServerDescription;
    description->selectAll();
    QTest::keyClicks(description, "Gate");
    EXPECT_TRUE(servers.isModified());
    EXPECT_GT(modifiedReports, 0);
    // Edits on two tabs go out in one save, so the callback runs once.
    servers.settings().saveSettings();
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_FALSE(servers.isModified());
    EXPECT_FALSE(tab.modified);
    // Line by line, only the two edited parameters differ.
    const auto lines = [](const std::string& text) {
        std::map<std::string, std::string> byName;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // The key is the line up to its first semicolon, such as "name=PlaybackLimit". A line
            // without a semicolon is its own key, since substr then takes the whole line.
            byName[line.substr(0, line.find(';'))] = line;
        }
        return byName;
    };
    const auto old = lines(before);
    const auto now = lines(saved[0]);
    std::vector<std::string> differing;
    for (const auto& [name, line] : now) {
        const auto found = old.find(name);
        // A name that was not there before counts as a difference, just as a changed line does.
        if (found == old.end() || found->second != line) {
            differing.push_back(name);
        }
    }
    // The map sorts by key, so the names come in alphabetical order and not in the order of
    // typing.
    EXPECT_EQ(differing,
              (std::vector<std::string>{"name=FailoverStorePath", "name=KovaDescription", "name=PlaybackLimit"}));

    // The server drops out of view: a reset tab (one day of retention, no path) is never saved over it.
    tab.setSettings(nullptr, false);
    // The reset tab takes this edit and marks itself, which is the case the save has to withstand.
    QTest::keyClicks(view.form()->edClipRetentionSize, "7");
    ASSERT_TRUE(tab.modified);
    servers.settings().saveSettings();
    // Still the one save from before: the callback was not called again, and the session's own
    // settings keep their 30 days and 250.
    EXPECT_EQ(saved.size(), 1U);
    session->Lists().settings->lockRead();
    EXPECT_EQ(session->Lists().settings->DaysToStoreMatches->getValue(), 30);
    EXPECT_EQ(session->Lists().settings->ClipsRetentionSize->getValue(), 250);
    session->Lists().settings->unlockRead();
    // The refused edit is dropped and not left waiting, or the next save would meet it again.
    EXPECT_FALSE(tab.modified);

    // Revert: the session connects again and the tab shows the server's own values once they are back.
    servers.refresh();
    // The session's settings hold the 90 from the first save, so the refresh shows it in place of
    // the reset tab's 0.
    ASSERT_EQ(view.form()->edPlaybackLimit->text(), "90");
    // Remembers how many packets have come so far. The session was already connected once, and a
    // request from that time must not pass for the one the revert causes.
    const size_t asked = standin.received().size();
    servers.actions().revertChanges();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Takes the list anew on each poll and looks just at the packets that came after the
            // revert began.
            const auto packets = standin.received();
            for (size_t i = asked; i < packets.size(); ++i) {
                if (packets[i].command == 0x400300E0) {
                    return true;
                }
            }
            return false;
        },
        60000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            session->Lists().settings->lockRead();
            // The recording server still sends the 120 it was set up with, so its return shows
            // that the settings came from the server again and not from the local edit.
            const bool back = session->Lists().settings->PlaybackLimit->getValue() == 120;
            session->Lists().settings->unlockRead();
            return back && session->Connection().IsConnected();
        },
        60000));
    // The arrival of the settings is awaited first; refreshing earlier could fill the tab with the
    // old values.
    servers.refresh();
    EXPECT_EQ(view.form()->edPlaybackLimit->text(), "120");
    EXPECT_EQ(view.form()->edFailoverStorePath->text(), "/store");
    servers.sessions().clearServers();
    CurrentLogin::instance().reset();
}

TEST(ServerTabAdvancedScreen, EveryFieldShowsItsValueInTheClientStyle)
{
    StaTab t;
    t.page.setStyleSheet(adminStyleSheet());
    TKovaSettings settings;
    staFill(settings);
    t.tab.setSettings(&settings, true);
    t.page.show();
    // The picture is taken once the window system has exposed the page; before that it might not
    // be drawn yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.page));
    const QImage shot = adminScreenshot(t.page, "server_tab_advanced");
    // On a scaled display the picture has more pixels than the page has units: a page 900 wide in
    // a picture 1800 wide gives a ratio of 2.
    const qreal ratio = static_cast<qreal>(shot.width()) / t.page.width();
    for (const StaIntRow& row : staIntRows()) {
        QLineEdit* field = t.field(row.field);
        // Leaves out two units on each side, so the colours of the border do not count as content.
        const QRect local = field->rect().adjusted(2, 2, -2, -2);
        const QPoint origin = field->mapTo(&t.page, local.topLeft());
        // Converts the field's place to picture pixels. At a ratio of 2, a field at 10, 20 is
        // looked for at 20, 40, and its size doubles too.
        const QRect area(QPointF(origin * ratio).toPoint(), (QSizeF(local.size()) * ratio).toSize());
        // Checked before the pixels are read, because reading outside the picture gives no usable
        // colour.
        ASSERT_TRUE(shot.rect().contains(area)) << row.field << ": clipped off the page";
        // The background and the digits at least: a field drawn empty shows one colour.
        std::set<QRgb> colours;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                colours.insert(shot.pixel(x, y));
            }
        }
        // More than two colours are asked for, so a plain background with one more shade does not
        // pass as a drawn number.
        EXPECT_GT(colours.size(), 2U) << row.field;
    }
    // Each label stands level with its field, down to the last row.
    for (const auto& [label, field] :
         std::vector<std::pair<const char*, const char*>>{{"laPlaybackLimit", "edPlaybackLimit"},
                                                          {"laMinimumStorageThreshold", "edMinimumStorageThreshold"},
                                                          {"label_3", "edFailoverOSPassword"},
                                                          {"laRestartServer", "btRestartServer"}}) {
        // The centres are compared and not the tops, as a label and its field may differ in
        // height. Both are mapped to the page first, because a widget's own coordinates start at
        // its own corner.
        const int labelY = t.child<QWidget>(label)->mapTo(&t.page, t.child<QWidget>(label)->rect().center()).y();
        const int fieldY = t.child<QWidget>(field)->mapTo(&t.page, t.child<QWidget>(field)->rect().center()).y();
        // Two units of tolerance allow for rounding of the centres; a label that slipped by a row
        // would be off by far more.
        EXPECT_NEAR(labelY, fieldY, 2) << label;
    }
}
