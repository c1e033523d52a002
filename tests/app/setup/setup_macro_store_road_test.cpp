// The server macros page's road to the recording-server stand-in's macro store: a real session logged in to
// the stand-in, the real page in its place behind the setup mode's interface, the "Macro Rules" dialog
// filled as an operator does. Save posts the macro as an enciphered ini text and asks for the list; the
// store numbers the macro, the list it returns shows the page's row with that id, and what the store keeps,
// read back and deciphered, is the text that was sent byte for byte.
#include "client/app/setup/setup_macro_pages.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/pages/macro_detail_form.h"
#include "client/macros/pages/macro_detail_view.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/macro/kova_macro.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/client_style_sheet.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/recording_macros.h"
#include "tests/server_link/standin_session_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::RecordingMacros;
using vms_common::kova_core_client::TKovaServer;

class NoPluginApi : public kova::IPluginApi {
public:
    void getPluginList(ListCallback /*onList*/) override {}
    void getPluginSettings(const std::string& /*path*/, SettingsCallback /*onSettings*/) override {}
};

std::unique_ptr<kova::IPluginApi> noPlugins()
{
    return std::make_unique<NoPluginApi>();
}

class SetupMacroStoreRoad_peer : public ::testing::Test {
protected:
    SetupMacroStoreRoad_peer()
    {
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        recording.link.state.cameras.push_back(
            {7, "Gate cam", "10.0.0.7", false, "LocationName=Gate area\nDomePresetList=Door,Gate,Yard\n"});
        recording.link.answerStartupRequests();
    }
    ~SetupMacroStoreRoad_peer() override
    {
        if (recording.session) {
            recording.session->Connection().Stop();
        }
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::PostRecorder posts;
    vexor::test::StandInSession recording{"4242"};
};

// The macro requests the store handled, as "<method> <path>".
std::vector<std::string> resourcesOf(const RecordingMacros& store)
{
    std::vector<std::string> resources;
    for (const RecordingMacros::Request& request : store.requests()) {
        resources.push_back(request.resource());
    }
    return resources;
}

TEST_F(SetupMacroStoreRoad_peer, ASavedMacroIsNumberedListedWithItsIdAndStoredAsSent)
{
    setup_test::setupTestApp();
    RecordingMacros store(recording.server);
    ASSERT_TRUE(recording.start(posts, 1));
    SetupServerMacrosPage page(noPlugins());
    IServerMacrosConfigCtrl& setupPage = page;
    setupPage.init();
    setupPage.setMacroList(recording.session.get(), 4242, recording.session->Lists().macros.get());

    {
        modal_dialogs::ScopedModalRunner runner([](QDialog& dialog) {
            auto* view = dynamic_cast<MacroDetailView*>(&dialog);
            if (view == nullptr) {
                return int(QDialog::Rejected);
            }
            view->form().edName->setText(QStringLiteral("Gate alarm"));
            view->form().cbConditional->setCurrentIndex(1);  // any signal: no timeout
            view->form().cxMacroActive->setChecked(true);
            view->form().btOk->click();
            return dialog.result();
        });
        setupPage.editing().createMacro();
    }
    ASSERT_EQ(setupPage.editing().macroCount(), 1);
    const std::string uid = page.page().listModel.macros[0].uidText();
    ASSERT_EQ(uid.size(), 24u);
    setupPage.save();

    ASSERT_TRUE(store.waitForRequests(2, 10s));
    ASSERT_EQ(resourcesOf(store), (std::vector<std::string>{"POST server/macros", "GET server/macros"}));
    const RecordingMacros::Request sent = store.requests()[0];
    EXPECT_EQ(sent.contentType, "text/ini");
    ASSERT_TRUE(sent.deciphered) << "the body is enciphered with the site set";
    // The ini text's own form: keys in order without regard to case, CR LF line ends, the section closed by
    // a blank line.
    const std::string golden = "[macro]\r\n"
                               "action.count=0\r\n"
                               "active=1\r\n"
                               "conditionaland=0\r\n"
                               "id=0\r\n"
                               "name=Gate alarm\r\n"
                               "profileId=0\r\n"
                               "signal.count=0\r\n"
                               "tag=" +
                               uid +
                               "\r\n"
                               "timeout=0\r\n"
                               "valid=0\r\n"
                               "\r\n";
    EXPECT_EQ(sent.plainText, golden);
    EXPECT_EQ(sent.id, 1) << "the store numbers the first POST 1";

    // The list the GET brought reaches the session, and the page shows its row with the id.
    ASSERT_TRUE(posts.waitFor(5));
    setupPage.setMacroList(recording.session.get(), 4242, recording.session->Lists().macros.get());
    ASSERT_EQ(setupPage.editing().macroCount(), 1);
    EXPECT_EQ(page.page().listModel.macros[0].id, 1);
    EXPECT_EQ(page.page().listModel.macros[0].uidText(), uid);
    EXPECT_EQ(page.page().listModel.macros[0].name, "Gate alarm");
    EXPECT_FALSE(setupPage.isChanged());

    ASSERT_EQ(store.storedText(1), sent.plainText) << "stored as sent";
}

vms_common::network::HttpRequestPayload macroRequest(int32_t method, const std::string& path,
                                                     const std::string& body = std::string())
{
    vms_common::network::HttpRequestPayload request(method, path);
    if (!body.empty()) {
        request.setBody(body.data(), int32_t(body.size()), "text/ini");
    }
    return request;
}

TEST_F(SetupMacroStoreRoad_peer, TheStoreAppliesPutAndDeleteAndAnswersOneMacroAndTheList)
{
    using vms_common::network::HttpMessage;
    RecordingMacros store(recording.server,
                          {{7, "[macro]\r\nid=7\r\nname=Seven\r\n\r\n"}, {9, "[macro]\r\nname=Nine\r\n\r\n"}});
    ASSERT_TRUE(recording.start(posts, 1));
    TKovaServer& session = *recording.session;
    const std::string renamed = "[macro]\r\nactive=1\r\nid=7\r\nname=Renamed\r\n\r\n";
    const std::optional<std::string> sealed = crypto::encrypt(renamed, crypto::KeySet::site);
    ASSERT_TRUE(sealed.has_value());
    session.Commands().SendHttpRequest(macroRequest(HttpMessage::Get, "/server/macros"));
    ASSERT_TRUE(posts.waitFor(5));
    {
        kova::TReadLocker reader(*session.Lists().macros->lock);
        ASSERT_EQ(session.Lists().macros->Count(), 2);
        EXPECT_EQ((*session.Lists().macros)[1]->id, 9) << "a text without an id is listed with the stored one";
    }
    session.Commands().SendHttpRequest(macroRequest(HttpMessage::Put, "/server/macros/7", *sealed));
    session.Commands().SendHttpRequest(macroRequest(HttpMessage::Put, "/server/macros/99", *sealed));
    session.Commands().SendHttpRequest(macroRequest(HttpMessage::Post, "/server/macros", "not enciphered"));
    session.Commands().SendHttpRequest(macroRequest(HttpMessage::Delete, "/server/macros/9"));
    session.Commands().SendHttpRequest(macroRequest(HttpMessage::Get, "/server/macros/7"));
    ASSERT_TRUE(posts.waitFor(6));
    session.Commands().SendHttpRequest(macroRequest(HttpMessage::Get, "/server/macros"));
    ASSERT_TRUE(posts.waitFor(5, 2));

    ASSERT_TRUE(store.waitForRequests(7, 10s));
    std::vector<std::pair<std::string, bool>> handled;
    for (const RecordingMacros::Request& request : store.requests()) {
        handled.emplace_back(request.resource(), request.applied);
    }
    EXPECT_EQ(handled, (std::vector<std::pair<std::string, bool>>{{"GET server/macros", true},
                                                                  {"PUT server/macros/7", true},
                                                                  {"PUT server/macros/99", false},
                                                                  {"POST server/macros", false},
                                                                  {"DELETE server/macros/9", true},
                                                                  {"GET server/macros/7", true},
                                                                  {"GET server/macros", true}}));
    EXPECT_EQ(store.storedText(7), renamed);
    EXPECT_FALSE(store.storedText(9).has_value());
    EXPECT_EQ(store.macros().size(), 1u) << "nothing stored for the unknown id or the unreadable body";
    kova::TReadLocker reader(*session.Lists().macros->lock);
    ASSERT_EQ(session.Lists().macros->Count(), 1);
    EXPECT_EQ((*session.Lists().macros)[0]->id, 7);
    EXPECT_EQ((*session.Lists().macros)[0]->name, "Renamed");
}

QString clientStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

// The combo box of that name in the row form, set as an operator picks an entry: by its text or its data.
bool choose(QWidget& row, const char* combo, const QString& entry)
{
    auto* box = row.findChild<QComboBox*>(QString::fromLatin1(combo));
    if (box == nullptr) {
        ADD_FAILURE() << "no " << combo;
        return false;
    }
    int index = box->findText(entry);
    if (index < 0) {
        index = box->findData(entry);
    }
    if (index < 0) {
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) {
            shown << box->itemText(i);
        }
        ADD_FAILURE() << combo << " has no " << entry.toStdString() << " in " << shown.join('|').toStdString();
        return false;
    }
    box->setCurrentIndex(index);
    box->activated(index);
    QCoreApplication::processEvents();
    return true;
}

QWidget* rowAt(QListWidget& list, int index)
{
    return index < list.count() ? list.itemWidget(list.item(index)) : nullptr;
}

// Presses the list's add button and answers the row it made.
QWidget* addRow(QWidget& listView, const char* button, QListWidget& list)
{
    auto* add = listView.findChild<QAbstractButton*>(QString::fromLatin1(button));
    if (add == nullptr) {
        ADD_FAILURE() << "no " << button;
        return nullptr;
    }
    const int before = list.count();
    QTest::mouseClick(add, Qt::LeftButton);
    QCoreApplication::processEvents();
    return list.count() == before + 1 ? rowAt(list, before) : nullptr;
}

// xdotool presses on the row's left edge and releases on the upper part of the target row, so that the
// list's own drag loop (QDrag) runs as for an operator; device pixels, as the X server counts them.
bool dragWithThePointer(const std::string& xdotool, QListWidget& list, int from, int to)
{
    const qreal ratio = list.devicePixelRatioF();
    const QRect source = list.visualItemRect(list.item(from));
    const QRect target = list.visualItemRect(list.item(to));
    const QPoint start = list.viewport()->mapToGlobal(QPoint(source.left() + 4, source.center().y())) * ratio;
    const QPoint end = list.viewport()->mapToGlobal(QPoint(source.left() + 4, target.top() + 4)) * ratio;
    QStringList steps{"mousemove", QString::number(start.x()), QString::number(start.y()), "mousedown", "1"};
    for (int step = 1; step <= 10; ++step) {
        const int y = start.y() + (end.y() - start.y()) * step / 10;
        steps << "sleep"
              << "0.05"
              << "mousemove" << QString::number(end.x()) << QString::number(y);
    }
    steps << "sleep"
          << "0.2"
          << "mouseup"
          << "1";
    QProcess pointer;
    pointer.start(QString::fromStdString(xdotool), steps);
    if (!pointer.waitForStarted(10000)) {
        return false;
    }
    // The drag's own loop runs inside this wait until the release ends it.
    return QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 30000) && pointer.exitCode() == 0;
}

TEST_F(SetupMacroStoreRoad_peer, AMacroBuiltInTheDialogWithADraggedRowIsStoredAsSent)
{
    setup_test::setupTestApp();
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "needs an X server";
    }
    VEXOR_REQUIRE_PROGRAM(xdotool, "xdotool");
    qApp->setStyleSheet(clientStyleSheet());
    ASSERT_FALSE(qApp->styleSheet().isEmpty()) << "kova.css not found";
    RecordingMacros store(recording.server);
    ASSERT_TRUE(recording.start(posts, 1));
    vms_common::kova_core_client::TKovaServerList servers(false);
    servers.AddServer(recording.session.get());
    // The device list has arrived (post 3): the editors offer the merged list, as the program's fan-out
    // merges it.
    vms_common::kova_core_client::TDeviceSettingsList* merged = servers.MergeDeviceList(recording.session.get());
    ASSERT_NE(merged, nullptr);
    merged->lockShared();
    const int32_t mergedCount = merged->count();
    merged->unlockShared();
    ASSERT_EQ(mergedCount, 2);
    SetupServerMacrosPage page(noPlugins());
    IServerMacrosConfigCtrl& setupPage = page;
    setupPage.init();
    setupPage.setServerList(&servers);
    setupPage.setMacroList(recording.session.get(), 4242, recording.session->Lists().macros.get());
    QWidget* shown = setupPage.pageWidget();
    ASSERT_NE(shown, nullptr);
    shown->resize(1200, 700);
    setupPage.showPage(true);
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, 10000));

    bool filled = false;
    std::vector<std::string> actionsAfterDrag;
    {
        modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
            auto* view = dynamic_cast<MacroDetailView*>(&dialog);
            if (view == nullptr) {
                return int(QDialog::Rejected);
            }
            dialog.resize(1900, 900);
            dialog.move(0, 0);
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog, 10000)) {
                ADD_FAILURE() << "the dialog was not shown";
                return int(QDialog::Rejected);
            }
            QTest::keyClicks(view->form().edName, QStringLiteral("Gate alarm"));
            view->form().cbConditional->setCurrentIndex(1);
            auto* signalsView = dialog.findChild<MacroSignalsListView*>();
            auto* actionsView = dialog.findChild<MacroActionsListView*>();
            if (signalsView == nullptr || actionsView == nullptr) {
                ADD_FAILURE() << "no signal or action list";
                return int(QDialog::Rejected);
            }
            QListWidget& signalList = *signalsView->listWidget();
            QListWidget& actionList = *actionsView->listWidget();
            QWidget* signal = addRow(*signalsView, "addSignal", signalList);
            if (signal == nullptr || !choose(*signal, "cbSignalSourceType", "Camera") ||
                !choose(*signal, "cbSignalLocations", "Gate area") || !choose(*signal, "cbSignalDevices", "Gate cam") ||
                !choose(*signal, "cbSignals", "Motion")) {
                return int(QDialog::Rejected);
            }
            QWidget* preset = addRow(*actionsView, "addAction", actionList);
            if (preset == nullptr || !choose(*preset, "cbActionSourceType", "Camera") ||
                !choose(*preset, "cbActionLocations", "Gate area") || !choose(*preset, "cbActionDevices", "Gate cam") ||
                !choose(*preset, "cbActions", "GoToPreset") || !choose(*preset, "cbActionParameterList", "Gate")) {
                return int(QDialog::Rejected);
            }
            QWidget* night = addRow(*actionsView, "addAction", actionList);
            if (night == nullptr || !choose(*night, "cbActionSourceType", "Camera") ||
                !choose(*night, "cbActionLocations", "Gate area") || !choose(*night, "cbActionDevices", "Gate cam") ||
                !choose(*night, "cbActions", "DayNightMode") || !choose(*night, "cbActionParameterList", "Night")) {
                return int(QDialog::Rejected);
            }
            QCoreApplication::processEvents();
            if (!dragWithThePointer(xdotool, actionList, 1, 0)) {
                ADD_FAILURE() << "xdotool failed";
                return int(QDialog::Rejected);
            }
            if (rowAt(actionList, 0) != night || rowAt(actionList, 1) != preset) {
                ADD_FAILURE() << "the second action row was not dragged above the first";
                return int(QDialog::Rejected);
            }
            if (!choose(*preset, "cbActionParameterList", "Yard")) {
                return int(QDialog::Rejected);
            }
            filled = true;
            QTest::mouseClick(view->form().btOk, Qt::LeftButton);
            dialog.hide();
            return dialog.result();
        });
        // What the setup mode's Add button calls for this page.
        setupPage.editing().createMacro();
    }
    ASSERT_TRUE(filled);
    ASSERT_EQ(setupPage.editing().macroCount(), 1);
    const std::string uid = page.page().listModel.macros[0].uidText();
    ASSERT_TRUE(setupPage.isChanged());
    setupPage.save();

    ASSERT_TRUE(store.waitForRequests(2, 10s));
    ASSERT_EQ(resourcesOf(store), (std::vector<std::string>{"POST server/macros", "GET server/macros"}));
    const RecordingMacros::Request sent = store.requests()[0];
    ASSERT_TRUE(sent.deciphered);
    // The macro's ini text: keys in order without regard to case (so "parameter.count" after the entries),
    // CR LF line ends, the section closed by a blank line; the dragged DayNightMode row first, the preset
    // the one chosen last; "tag" the row's uid.
    const std::vector<std::string> goldenLines = {
        "[macro]",
        "action.0.name=DayNightMode",
        "action.0.parameter.0.name=deviceid",
        "action.0.parameter.0.value=7",
        "action.0.parameter.1.name=serverid",
        "action.0.parameter.1.value=4242",
        "action.0.parameter.2.name=devicelocation",
        "action.0.parameter.2.value=Gate area",
        "action.0.parameter.3.name=devicetype",
        "action.0.parameter.3.value=Camera",
        "action.0.parameter.4.name=value",
        "action.0.parameter.4.value=Night",
        "action.0.parameter.5.name=extravalue",
        "action.0.parameter.5.value=",
        "action.0.parameter.6.name=pluginurl",
        "action.0.parameter.6.value=",
        "action.0.parameter.count=7",
        "action.1.name=GoToPreset",
        "action.1.parameter.0.name=deviceid",
        "action.1.parameter.0.value=7",
        "action.1.parameter.1.name=serverid",
        "action.1.parameter.1.value=4242",
        "action.1.parameter.2.name=devicelocation",
        "action.1.parameter.2.value=Gate area",
        "action.1.parameter.3.name=devicetype",
        "action.1.parameter.3.value=Camera",
        "action.1.parameter.4.name=value",
        "action.1.parameter.4.value=3",
        "action.1.parameter.5.name=extravalue",
        "action.1.parameter.5.value=",
        "action.1.parameter.6.name=pluginurl",
        "action.1.parameter.6.value=",
        "action.1.parameter.count=7",
        "action.count=2",
        "active=1",
        "conditionaland=0",
        "id=0",
        "name=Gate alarm",
        "profileId=0",
        "signal.0.name=Motion",
        "signal.0.parameter.0.name=devicelocation",
        "signal.0.parameter.0.type=string",
        "signal.0.parameter.0.value=Gate area",
        "signal.0.parameter.1.name=serverid",
        "signal.0.parameter.1.type=string",
        "signal.0.parameter.1.value=4242",
        "signal.0.parameter.2.name=deviceid",
        "signal.0.parameter.2.type=string",
        "signal.0.parameter.2.value=7",
        "signal.0.parameter.3.name=value",
        "signal.0.parameter.3.type=integer",
        "signal.0.parameter.3.value=",
        "signal.0.parameter.4.name=parametervalue",
        "signal.0.parameter.4.type=string",
        "signal.0.parameter.4.value=",
        "signal.0.parameter.5.name=extravalue",
        "signal.0.parameter.5.type=string",
        "signal.0.parameter.5.value=",
        "signal.0.parameter.6.name=devicetype",
        "signal.0.parameter.6.type=string",
        "signal.0.parameter.6.value=Camera",
        "signal.0.parameter.count=7",
        "signal.count=1",
        "tag=" + uid,
        "timeout=0",
        "valid=1",
        "",
    };
    std::string golden;
    for (const std::string& line : goldenLines) {
        golden += line + "\r\n";
    }
    EXPECT_EQ(sent.plainText, golden);
    EXPECT_EQ(sent.contentType, "text/ini");
    ASSERT_TRUE(posts.waitFor(5));
    setupPage.setMacroList(recording.session.get(), 4242, recording.session->Lists().macros.get());
    ASSERT_EQ(setupPage.editing().macroCount(), 1);
    EXPECT_EQ(page.page().listModel.macros[0].id, 1);
    EXPECT_EQ(page.page().listModel.macros[0].uidText(), uid);
    ASSERT_EQ(store.storedText(1), sent.plainText) << "stored as sent";
    qApp->setStyleSheet(QString());
}

}  // namespace
