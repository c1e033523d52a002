// The settings bar's save and revert: every changed page in the fixed order, with the packets the
// recording-server stand-in and the stand-in playing the user server receive on loopback; the save question
// with its three answers; and a dropped server reloading the page shown for it through the real
// connection-status handler.
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/server_connection_status.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/standin_session_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

using setup_test::Journal;
using setup_test::setupTestApp;
using vexor::test::NvRecordingServer;
using vexor::test::PostRecorder;
using vexor::test::StandInSession;
using vexor::test::TempDir;
using vms_common::network::TNVPacket;

constexpr uint32_t kBarFence = 0x40119998;
constexpr uint32_t kBarHttp = vms_common::network::kCmdHttpRequest;

class SettingsBar_peer : public ::testing::Test {
protected:
    SettingsBar_peer()
    {
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        userLink.connection().setReconnectPause(50);
        userLink.clientId = 77;
        userLink.clientName = "VexorClient";

        bar.pages.set<ICtrlServers>(&servers);
        bar.pages.set<ISetupDevicesCtrl>(&devices);
        bar.pages.set<ISetupProfilesAdminCtrl>(&profiles);
        bar.pages.set<ICalendarCtrl>(&calendar);
        bar.pages.set<IServerMacrosConfigCtrl>(&serverMacros);
        bar.pages.set<ISetupPosCtrl>(&pos);
        bar.pages.layouts = &layouts;
        bar.pages.set<IMonitorsCtrl>(&monitors);
        bar.pages.set<IViewerMacrosConfigCtrl>(&viewerMacros);
        bar.pages.set<ICtrlPlugins>(&plugins);
        bar.pages.multiLayouts = &multiLayouts;
        bar.pages.videoWall = &videoWall;
        bar.pages.database = &search;
        bar.pages.match = &search;
        bar.pages.search = &search;
        bar.liveControls = &live;
        bar.userServer = &userLink;
        bar.clientSettingsChanged = [this] {
            journal.add("client.changed");
            return true;
        };
        bar.saveClientSettings = [this] { journal.add("client.save"); };
        bar.init();
    }
    ~SettingsBar_peer() override
    {
        userLink.stop();
        if (recording.session) {
            recording.session->Connection().Stop();
        }
    }

    void start()
    {
        ASSERT_TRUE(recording.start(posts, 1));
        userLink.connection().setHost("127.0.0.1", "");
        userLink.connection().setPort(userStandIn.commandPort());
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        ASSERT_TRUE(userLink.authorize("127.0.0.1", userStandIn.commandPort(), request));
        ASSERT_TRUE(userStandIn.waitForPacket(0x400200DB, std::chrono::seconds(20)).has_value());
        // The client information the link sends once logged in, before the first fence is compared.
        ASSERT_TRUE(userStandIn.waitForPacket(0x400200DF, std::chrono::seconds(20)).has_value());
        bar.setServer(recording.session.get());
        // The calendar's profiles: two, so the per-profile packets show their order.
        calendar.calendarModel.profiles = std::make_shared<vms_common::kova_core::TProfileList>(true);
        for (const auto& [id, name] : {std::pair<int, const char*>{1, "Default"}, {3, "Night"}}) {
            auto* profile = new vms_common::kova_core::TProfile(std::string());
            profile->setId(id);
            profile->setName(name);
            calendar.calendarModel.profiles->Add(profile);
        }
        fence();
    }
    void changeEverything()
    {
        for (bool* flag : {&servers.changed, &devices.changed, &profiles.changed, &calendar.changed,
                           &serverMacros.changed, &pos.changed, &monitors.changed, &viewerMacros.changed,
                           &plugins.changed, &multiLayouts.changed, &videoWall.changed}) {
            *flag = true;
        }
        layouts.hooks().layoutsChanged = true;
        live.modified = true;
        bar.setModified(true);
        journal.clear();
    }
    // Both stand-ins hold everything sent so far once they hold a new fence.
    void fence()
    {
        const size_t recorded = recording.server.received(kBarFence).size();
        const size_t user = userStandIn.received(kBarFence).size();
        recording.session->Commands().SendCommand(kBarFence);
        TNVPacket packet(kBarFence);
        userLink.connection().send(packet);
        ASSERT_TRUE(recording.server.waitForPacketCount(kBarFence, recorded + 1, std::chrono::seconds(20)));
        ASSERT_TRUE(userStandIn.waitForPacketCount(kBarFence, user + 1, std::chrono::seconds(20)));
    }
    // The command-channel commands received between the last two fences. The session answers the list
    // replies of the recording stand-in with request messages of its own, on its own thread: those are left
    // out there (`ownRequests` false).
    static std::vector<uint32_t> sinceFence(const NvRecordingServer& server, bool ownRequests = true)
    {
        std::vector<std::vector<uint32_t>> spans(1);
        for (const NvRecordingServer::ReceivedPacket& packet : server.received()) {
            if (packet.channel != NvRecordingServer::Channel::Command) {
                continue;
            }
            if (!ownRequests && packet.command == kBarHttp) {
                continue;
            }
            if (packet.command == kBarFence) {
                spans.emplace_back();
            } else {
                spans.back().push_back(packet.command);
            }
        }
        return spans.size() >= 2 ? spans[spans.size() - 2] : std::vector<uint32_t>();
    }
    // The method and resource of each request message the user stand-in received.
    std::vector<std::string> httpResources() const
    {
        std::vector<std::string> out;
        for (const NvRecordingServer::ReceivedPacket& received : userStandIn.received(kBarHttp)) {
            vms_common::network::HttpRequestPayload request;
            const TNVPacket packet = received.packet();
            if (!request.readFrom(packet)) {
                out.push_back("unreadable");
                continue;
            }
            out.push_back(std::string(request.method == vms_common::network::HttpMessage::Get ? "GET " : "POST ") +
                          request.pathText());
        }
        return out;
    }
    // The journal's page calls that save, revert or reload, in order.
    std::vector<std::string> steps() const
    {
        std::vector<std::string> out;
        for (const std::string& call : journal.calls) {
            for (const char* what : {".save", ".commitPendingEdits", ".revert", ".reload", ".reset(", ".revertEdits",
                                     ".applyEdits", ".clearChanged", "client.save"}) {
                if (call.find(what) != std::string::npos) {
                    out.push_back(call);
                    break;
                }
            }
        }
        return out;
    }

    struct App {
        App() { setupTestApp(); }
    } app;
    TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    PostRecorder posts;
    StandInSession recording{"4242"};
    NvRecordingServer userStandIn{vexor::test::linkServerOptions()};
    vms_common::kova_core_client::TCtrlUserServerConnection userLink;
    Journal journal;
    setup_test::FakeServers servers{journal};
    setup_test::FakeDevices devices{journal};
    setup_test::FakeProfiles profiles{journal};
    setup_test::FakeCalendar calendar{journal};
    setup_test::FakeServerMacros serverMacros{journal};
    setup_test::FakePos pos{journal};
    setup_test::FakeMonitors monitors{journal};
    setup_test::FakeViewerMacros viewerMacros{journal};
    setup_test::FakePlugins plugins{journal, nullptr};
    setup_test::FakeMultiLayouts multiLayouts{journal};
    setup_test::FakeVideoWall videoWall{journal};
    setup_test::FakeSearchPages search{journal};
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    TCtrlLiveControls live{folder.file("livecontrols.ini")};
    SettingsBarCtrl bar;
};

TEST_F(SettingsBar_peer, SaveWritesEveryChangedPageInItsOrder)
{
    start();
    changeEverything();
    bar.save();
    fence();
    EXPECT_EQ(steps(),
              std::vector<std::string>({"servers.save", "devices.saveActivePage", "profiles.commitPendingEdits",
                                        "viewerMacros.save", "multiLayouts.clearChanged", "videoWall.clearChanged",
                                        "monitors.applyEdits", "pos.reset(0)", "calendar.applyEdits",
                                        "serverMacros.save", "plugins.save", "client.save"}));
    // The monitors' edits are applied (their changed mark cleared) once their text is stored.
    EXPECT_LT(journal.indexOf("monitors.monitorsText"), journal.indexOf("monitors.applyEdits"));
    EXPECT_LT(journal.indexOf("monitors.applyEdits"), journal.indexOf("monitors.notifyViews"));
    EXPECT_LT(journal.indexOf("monitors.notifyViews"), journal.indexOf("pos.posSettingsText"));
    EXPECT_LT(journal.indexOf("pos.pumpSettingsText"), journal.indexOf("calendar.applyEdits"));
    EXPECT_FALSE(live.modified) << "the live controls were saved";
    EXPECT_FALSE(bar.isModified());

    // The recording server: POS then pumps, the calendar, then "saved" last; no profile record, as no
    // profile was changed.
    EXPECT_EQ(sinceFence(recording.server, false),
              std::vector<uint32_t>({0x401100FE, 0x401100FD, 0x401100DB, 0x401100CC}));
    EXPECT_TRUE(recording.server.received(0x401100D1).empty());
    // The calendar travels enciphered.
    const std::string stored = setup_test::countedText(recording.server.received(0x401100DB).front().packet());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("[Monday]"), std::string::npos);
    EXPECT_NE(crypto::decrypt(stored, crypto::KeySet::site).find("[Monday]"), std::string::npos);
    EXPECT_EQ(setup_test::countedText(recording.server.received(0x401100FE).front().packet()), "pos settings");
    EXPECT_EQ(setup_test::countedText(recording.server.received(0x401100FD).front().packet()), "pump settings");

    // The user server: layouts, OSD styles, on-screen messages, multi-layouts, video wall, monitors.
    EXPECT_EQ(sinceFence(userStandIn),
              std::vector<uint32_t>({0x401100FA, kBarHttp, kBarHttp, 0x40110100, 0x4011011E, 0x40110114}));
    EXPECT_EQ(httpResources(), std::vector<std::string>({"POST usermanagement/osdstyles", "POST usermanagement/osm"}));
}

// The user server's texts (layouts, multi-layouts, video wall, monitors) leave their pages' unsaved state
// only when the logged-in link took them: without a login, and after the link stopped, nothing goes, every
// page keeps its changes, the bar stays modified and the operator is told once per save; once logged in the
// same save stores them all.
TEST_F(SettingsBar_peer, UserServerTextsTheLinkDoesNotTakeStayUnsavedAndTheOperatorIsTold)
{
    ASSERT_TRUE(recording.start(posts, 1));
    bar.setServer(recording.session.get());
    std::vector<std::string> told;
    bar.showSaveFailure = [&told](const QString& text) { told.push_back(text.toStdString()); };
    const auto changeTheTexts = [this] {
        layouts.hooks().layoutsChanged = true;
        multiLayouts.changed = true;
        videoWall.changed = true;
        monitors.changed = true;
        bar.setModified(true);
        journal.clear();
    };

    changeTheTexts();
    bar.save();
    EXPECT_TRUE(layouts.hooks().layoutsChanged);
    EXPECT_TRUE(multiLayouts.changed);
    EXPECT_TRUE(videoWall.changed);
    EXPECT_FALSE(journal.contains("monitors.applyEdits")) << "the monitors keep their edits";
    EXPECT_FALSE(journal.contains("multiLayouts.clearChanged"));
    EXPECT_TRUE(bar.isModified()) << "the bar still offers the save";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the layouts, the multi-layouts, the video wall, the monitors"), std::string::npos)
        << told[0];
    EXPECT_NE(told[0].find("Your changes are kept"), std::string::npos) << told[0];

    // Logged in: the kept texts are stored by the next save, and nobody is told anything.
    userLink.connection().setHost("127.0.0.1", "");
    userLink.connection().setPort(userStandIn.commandPort());
    vms_common::network::AuthorizationRequest request;
    request.userId = "uid-1";
    request.username = "op";
    ASSERT_TRUE(userLink.authorize("127.0.0.1", userStandIn.commandPort(), request));
    ASSERT_TRUE(userStandIn.waitForPacket(0x400200DF, std::chrono::seconds(20)).has_value());
    fence();
    bar.save();
    fence();
    EXPECT_FALSE(layouts.hooks().layoutsChanged);
    EXPECT_FALSE(multiLayouts.changed);
    EXPECT_FALSE(videoWall.changed);
    EXPECT_TRUE(journal.contains("monitors.applyEdits"));
    EXPECT_FALSE(bar.isModified());
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(sinceFence(userStandIn),
              std::vector<uint32_t>({0x401100FA, kBarHttp, kBarHttp, 0x40110100, 0x4011011E, 0x40110114}));
    EXPECT_EQ(userStandIn.received(0x401100FA).size(), 1u) << "nothing was queued for a later login";

    // The link stopped (a logout, the program ending): refused again.
    userLink.stop();
    changeTheTexts();
    bar.save();
    EXPECT_TRUE(layouts.hooks().layoutsChanged);
    EXPECT_TRUE(multiLayouts.changed);
    EXPECT_TRUE(bar.isModified());
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(userStandIn.received(0x401100FA).size(), 1u);
}

// A calendar that cannot go to the recording server (no site key to encipher it, no server) is not taken as
// saved: the page keeps its week, nothing of it is sent and the operator is told.
TEST_F(SettingsBar_peer, ACalendarThatCannotBeSentKeepsItsWeek)
{
    start();
    std::vector<std::string> told;
    bar.showSaveFailure = [&told](const QString& text) { told.push_back(text.toStdString()); };
    calendar.changed = true;
    bar.setModified(true);
    journal.clear();
    {
        vexor::test::ScopedTestKeyFile withoutSite(folder, true, false);
        bar.save();
    }
    fence();
    EXPECT_FALSE(journal.contains("calendar.applyEdits"));
    EXPECT_TRUE(bar.isModified());
    EXPECT_EQ(sinceFence(recording.server, false), std::vector<uint32_t>({0x401100CC}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the calendar"), std::string::npos) << told[0];

    // The fixture's keys again (the scope above took the key file away).
    vexor::test::ScopedTestKeyFile siteAgain(folder);
    bar.setServer(nullptr);
    bar.save();
    EXPECT_FALSE(journal.contains("calendar.applyEdits")) << "no server to send it to";
    EXPECT_EQ(told.size(), 2u);

    bar.setServer(recording.session.get());
    bar.save();
    fence();
    EXPECT_TRUE(journal.contains("calendar.applyEdits"));
    EXPECT_FALSE(bar.isModified());
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(SettingsBar_peer, RevertTakesEveryChangedPageBackInItsOrder)
{
    start();
    changeEverything();
    bar.revert(false);
    fence();
    EXPECT_EQ(steps(), std::vector<std::string>({"search.revertEdits", "search.revertEdits", "search.revertEdits",
                                                 "monitors.revert", "videoWall.reload", "multiLayouts.revert",
                                                 "videoWall.reload", "calendar.revert", "serverMacros.revert",
                                                 "viewerMacros.revert", "servers.revert", "plugins.revert",
                                                 "profiles.revert", "pos.revert", "devices.revert"}));
    EXPECT_FALSE(layouts.hooks().layoutsChanged);
    EXPECT_FALSE(bar.isModified());
    // Profiles: devices and profiles again; POS: devices and its three requests; "reverted" last.
    EXPECT_EQ(
        sinceFence(recording.server, false),
        std::vector<uint32_t>({0x400300C9, 0x400300D5, 0x400300C9, 0x400300F5, 0x400300F3, 0x400300F4, 0x401100CD}));
    // OSD styles and on-screen messages asked again, then the viewer macros.
    EXPECT_EQ(sinceFence(userStandIn), std::vector<uint32_t>({kBarHttp, kBarHttp, 0x40110172}));
    EXPECT_EQ(httpResources(), std::vector<std::string>({"GET usermanagement/osdstyles", "GET usermanagement/osm"}));
}

TEST_F(SettingsBar_peer, NothingIsSavedOrRevertedWhileUnmodified)
{
    start();
    changeEverything();
    bar.setModified(false);
    journal.clear();
    bar.save();
    bar.revert(true);
    fence();
    EXPECT_TRUE(steps().empty());
    EXPECT_TRUE(sinceFence(recording.server, false).empty());
    EXPECT_TRUE(sinceFence(userStandIn).empty());
}

TEST_F(SettingsBar_peer, TheSaveQuestionSavesRevertsOrStays)
{
    start();
    // Unmodified: Yes without a box.
    {
        setup_test::AnswerNextBox answer(QMessageBox::No);
        EXPECT_EQ(bar.askSave(), QMessageBox::Yes);
        QApplication::processEvents();
        EXPECT_EQ(answer.asked(), 0);
    }
    struct Case {
        QMessageBox::StandardButton answer;
        uint32_t last;  // the last command the recording server received; 0: none
        bool modifiedAfter;
    };
    for (const Case& c : {Case{QMessageBox::Yes, 0x401100CC, false}, Case{QMessageBox::No, 0x401100CD, false},
                          Case{QMessageBox::Cancel, 0, true}}) {
        changeEverything();
        setup_test::AnswerNextBox answer(c.answer);
        EXPECT_EQ(bar.askSave(), c.answer);
        EXPECT_EQ(answer.asked(), 1);
        EXPECT_EQ(answer.text(), "Settings have changed, save these settings?");
        fence();
        const std::vector<uint32_t> commands = sinceFence(recording.server, false);
        if (c.last) {
            ASSERT_FALSE(commands.empty());
            EXPECT_EQ(commands.back(), c.last);
        } else {
            EXPECT_TRUE(commands.empty()) << std::hex << (commands.empty() ? 0 : commands.front());
            EXPECT_TRUE(steps().empty());
        }
        EXPECT_EQ(bar.isModified(), c.modifiedAfter);
    }
}

// A field of a page that refuses its input keeps Save and Apply grey with the field's reason on the bar and as
// their tool tip, and nothing is saved, also through the save question, which then keeps the operator on the
// page; once the field takes its input again, Save saves.
TEST_F(SettingsBar_peer, ARefusedFieldKeepsSaveGreyWithItsReasonAndNothingIsSaved)
{
    start();
    std::vector<std::string> told;
    bar.showSaveFailure = [&told](const QString& text) { told.push_back(text.toStdString()); };
    ASSERT_TRUE(static_cast<bool>(pos.refusalCallback));
    ASSERT_TRUE(static_cast<bool>(servers.refusalCallback));
    ASSERT_TRUE(static_cast<bool>(devices.refusalCallback));
    pos.changed = true;
    pos.changeCallback(true);
    devices.changeCallback(true);
    QAbstractButton* save = bar.form().button(6);
    QAbstractButton* apply = bar.form().button(4);
    EXPECT_TRUE(save->isEnabled());
    const QString reason = QStringLiteral("POS port must be a whole number from 0 to 65535");
    pos.refusalCallback(reason);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(bar.form().button(5)->isEnabled()) << "Revert stays";
    EXPECT_TRUE(save->toolTip().contains(reason)) << save->toolTip().toStdString();
    ASSERT_NE(bar.form().refusalLabel(), nullptr);
    EXPECT_FALSE(bar.form().refusalLabel()->isHidden());
    EXPECT_TRUE(bar.form().refusalLabel()->text().contains(reason));
    // Another page's refusal is told with the page's name while this one is shown.
    EXPECT_EQ(bar.refusal().toStdString(), "POS: " + reason.toStdString());

    journal.clear();
    EXPECT_FALSE(bar.save());
    fence();
    EXPECT_TRUE(sinceFence(recording.server, false).empty());
    EXPECT_TRUE(steps().empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(reason.toStdString()), std::string::npos) << told[0];
    EXPECT_TRUE(bar.isModified());
    {
        setup_test::AnswerNextBox answer(QMessageBox::Yes);
        EXPECT_EQ(bar.askSave(), QMessageBox::Cancel) << "the operator stays with the refused field";
        EXPECT_EQ(answer.asked(), 1);
    }
    fence();
    EXPECT_TRUE(sinceFence(recording.server, false).empty());

    pos.refusalCallback(QString());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(bar.form().refusalLabel()->isHidden());
    EXPECT_TRUE(save->toolTip().isEmpty());
    EXPECT_TRUE(bar.save());
    fence();
    const std::vector<uint32_t> sent = sinceFence(recording.server, false);
    EXPECT_NE(std::find(sent.begin(), sent.end(), 0x401100FEu), sent.end());
}

// A value typed into a field and not yet left counts: the save and the leave question take it first (the
// field is left, so its page has it), and the field keeps the focus.
TEST_F(SettingsBar_peer, AValueTypedAndNotYetLeftIsSavedAndAskedAbout)
{
    start();
    QWidget window;
    auto* field = new QLineEdit(&window);
    QObject::connect(field, &QLineEdit::editingFinished, [this, field] {
        pos.changed = field->text() != QStringLiteral("7600");
        pos.changeCallback(pos.changed);
    });
    window.show();
    QApplication::setActiveWindow(&window);
    field->setText(QStringLiteral("7600"));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("1"));
    ASSERT_FALSE(bar.isModified()) << "typed, not left";
    journal.clear();
    EXPECT_TRUE(bar.save());
    fence();
    EXPECT_EQ(steps(), std::vector<std::string>({"pos.reset(0)", "client.save"}));
    const std::vector<uint32_t> sent = sinceFence(recording.server, false);
    EXPECT_NE(std::find(sent.begin(), sent.end(), 0x401100FEu), sent.end());
    EXPECT_EQ(QApplication::focusWidget(), field) << "the field keeps the focus";

    // Leaving the tab with a value typed: the question comes, and No puts the page back.
    pos.changed = false;
    bar.setModified(false);
    QTest::keyClicks(field, QStringLiteral("2"));
    journal.clear();
    setup_test::AnswerNextBox answer(QMessageBox::No);
    EXPECT_EQ(bar.askSave(), QMessageBox::No);
    EXPECT_EQ(answer.asked(), 1);
    EXPECT_TRUE(journal.contains("pos.revert"));
    EXPECT_FALSE(bar.isModified());
}

// A field that refuses what was typed is an edit too: Revert is offered without any other change, and takes
// back the refusing page, writing nothing.
TEST_F(SettingsBar_peer, ARefusedFieldAloneOffersRevertWhichTakesItsPageBack)
{
    start();
    QAbstractButton* revert = bar.form().button(5);
    EXPECT_FALSE(revert->isEnabled());
    pos.refusalCallback(QStringLiteral("FTP path is too long"));
    EXPECT_FALSE(bar.isModified());
    EXPECT_TRUE(revert->isEnabled());
    EXPECT_FALSE(bar.form().button(6)->isEnabled());
    journal.clear();
    bar.revert(false);
    fence();
    EXPECT_EQ(steps(), std::vector<std::string>(
                           {"search.revertEdits", "search.revertEdits", "search.revertEdits", "pos.revert"}));
    for (const uint32_t command : sinceFence(recording.server, false)) {
        EXPECT_NE(command, 0x401100FEu);
        EXPECT_NE(command, 0x401100FDu);
    }
}

// The connection-status handler reaches the bar as its setup page controller: a dropped selected server
// prepares the shown page again.
TEST_F(SettingsBar_peer, ADroppedServerReloadsItsPageThroughTheStatusHandler)
{
    start();
    struct Targets : vms_common::kova_core_client::IServerStateController,
                     vms_common::kova_core_client::IExportConnectionWatcher,
                     vms_common::kova_core_client::IClipConfigConnections {
        explicit Targets(vms_common::kova_core_client::TKovaServerList& list) : list(list) {}
        vms_common::kova_core_client::TKovaServerList* serverList() override { return &list; }
        void refreshServerState() override {}
        void serverConnectionChanged(vms_common::kova_core_client::TKovaServer*, bool) override {}
        void startConnection(uint64_t) override {}
        void removeConnection(uint64_t) override {}
        vms_common::kova_core_client::TKovaServerList& list;
    };
    vms_common::kova_core_client::TKovaServerList list(false);
    {
        kova::TWriteLocker writer(*list.lock);
        list.AddServer(recording.session.get());
    }
    Targets targets(list);
    vms_common::kova_core_client::ServerConnectionStatusHandler handler;
    handler.init(&targets, &bar, &targets, &targets);
    BasicLayoutPanelView panel;
    CtrlMenuSetup menu;
    menu.setLayoutPanel(&panel);
    menu.setTabFrame(panel.tabs());
    menu.setServerPickerFrame(panel.serverPicker());
    menu.setSettingsBarFrame(panel.setupButtons());
    menu.init();
    bar.menu = &menu;
    bar.init();
    menu.setRights(vms_common::kova_core_client::OperatorRights("[ServerManagement]\nx=1\n", std::string(), 0));
    menu.showMenu();
    menu.tabBar()->setCurrentIndex(1);
    ASSERT_EQ(menu.currentName(), "Devices");
    std::vector<std::string> prepared;
    bar.onTabPrepared = [&prepared](const std::string& name) { prepared.push_back(name); };
    posts.clear();
    recording.server.dropConnections(NvRecordingServer::Channel::Command);
    ASSERT_TRUE(posts.waitFor(2));
    const auto post = posts.posts(2).front();
    handler.connectionStatusChanged(reinterpret_cast<vms_common::kova_core_client::TKovaServer*>(post.first),
                                    post.second != 0);
    EXPECT_EQ(prepared, std::vector<std::string>({"Devices"})) << "the page shown is prepared again";
    EXPECT_EQ(bar.selectedServer(), recording.session.get());
    bar.menu = nullptr;
}

// The setup mode's pages are made at its first entry: until then their tabs are offered on the word of
// the setup-mode controller, and once added they are placed beside the pages placed at the start (none
// twice), told of changes and given the operator's rights as the others were.
TEST(SettingsBar, PagesAddedAfterInitArePlacedOnceWiredAndGivenTheRights)
{
    setupTestApp();
    Journal journal;
    setup_test::FakeServers servers(journal);
    setup_test::FakeDevices devices(journal);
    setup_test::FakeProfiles profiles(journal);
    QWidget area;
    auto* layout = new QVBoxLayout(&area);
    SettingsBarCtrl bar;
    bar.pages.set<ICtrlServers>(&servers);
    bool toBeMade = true;
    bar.pageToBeMade = [&toBeMade](const std::string& name) {
        return toBeMade && (name == "Devices" || name == "Profiles");
    };
    bar.attachPages(&area);
    bar.init();
    bar.setRights(vms_common::kova_core_client::OperatorRights("[ServerManagement]\nx=1\n", std::string(), 0));
    EXPECT_TRUE(bar.hasPage("Devices"));
    EXPECT_TRUE(bar.hasPage("Profiles"));
    EXPECT_FALSE(bar.hasPage("POS")) << "a page no one makes is not offered";
    EXPECT_EQ(layout->count(), 1);

    toBeMade = false;
    bar.pages.set<ISetupDevicesCtrl>(&devices);
    bar.pages.set<ISetupProfilesAdminCtrl>(&profiles);
    journal.clear();
    bar.attachPages(&area);
    bar.pagesAdded();
    EXPECT_EQ(layout->count(), 3) << "the servers page stays placed once";
    EXPECT_GE(layout->indexOf(devices.pageWidget()), 0);
    EXPECT_GE(layout->indexOf(profiles.pageWidget()), 0);
    EXPECT_TRUE(bar.hasPage("Devices"));
    for (const char* call : {"devices.setChangeCallback", "devices.cameras.setLiftPrivacyMask(false)",
                             "profiles.setChangeCallback", "profiles.setPrivacyMaskPreview(false)"}) {
        EXPECT_TRUE(journal.contains(call)) << call;
    }
    // A page's change now marks the bar modified.
    ASSERT_TRUE(static_cast<bool>(devices.changeCallback));
    devices.changeCallback(true);
    EXPECT_TRUE(bar.isModified());
    bar.pages = SettingsBarPages();
}

}  // namespace
