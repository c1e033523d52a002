// The viewer macros on loopback: a stand-in user server pushes the operator's viewer macros through the real
// user-server link into the list client and the engine; a keyboard key runs the matching macro on the macro
// thread, its actions come back to the UI thread as posted calls (message 48) and run on the real
// controllers; what goes on to the recording servers reaches stand-ins with two and one cameras, and what
// goes to the user server reaches its stand-in.
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/client_macros/macro_runtime_fixture.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using macro_runtime_test::macroAction;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core::TAction;
using vms_common::kova_core::TSignal;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using Channel = NvRecordingServer::Channel;

NvRecordingServer::Options roadOptions()
{
    NvRecordingServer::Options options;
    options.version = "2.6.0";
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// One viewer macro in the macro ini form, typed key by key: signal "OperatorEvent" with the value, then
// the actions, each with its parameters as (name, value).
std::string
roadMacroSection(const std::string& section, int id, const std::string& name, const std::string& signalValue,
                 const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& actions)
{
    std::string text = "[" + section + "]\r\nid=" + std::to_string(id) + "\r\nname=" + name +
                       "\r\ntimeout=0\r\nprofileid=1\r\nconditionaland=0\r\nactive=1\r\nmacrotimeout=0\r\nvalid=1\r\n"
                       "signal.count=1\r\nsignal.0.name=OperatorEvent\r\nsignal.0.parameter.count=1\r\n"
                       "signal.0.parameter.0.name=value\r\nsignal.0.parameter.0.type=string\r\n"
                       "signal.0.parameter.0.value=" +
                       signalValue + "\r\naction.count=" + std::to_string(actions.size()) + "\r\n";
    for (size_t i = 0; i < actions.size(); ++i) {
        const std::string prefix = "action." + std::to_string(i) + ".";
        text += prefix + "name=" + actions[i].first + "\r\n";
        text += prefix + "parameter.count=" + std::to_string(actions[i].second.size()) + "\r\n";
        for (size_t p = 0; p < actions[i].second.size(); ++p) {
            const std::string key = prefix + "parameter." + std::to_string(p) + ".";
            text += key + "name=" + actions[i].second[p].first + "\r\n";
            text += key + "value=" + actions[i].second[p].second + "\r\n";
        }
    }
    return text + "\r\n";
}

std::vector<uint8_t> roadCounted(uint32_t command, const std::string& text)
{
    vms_common::network::TNVPacket packet(command);
    RecordingServerLink::addCounted(packet, text);
    return NvRecordingServer::packetBytes(packet);
}

// The actions a stand-in received, read back from their packets.
std::vector<std::unique_ptr<TAction>> roadActions(const NvRecordingServer& server)
{
    std::vector<std::unique_ptr<TAction>> actions;
    for (const auto& received : server.received(vms_common::kova_core::kCmdAction)) {
        auto action = std::make_unique<TAction>();
        action->readFrom(received.packet());
        actions.push_back(std::move(action));
    }
    return actions;
}

// A recording server stand-in with its cameras and a session of the client logged in at it.
struct RoadRecorder {
    RoadRecorder(const std::string& uniqueId, int cameras) : link(server)
    {
        link.state.uniqueId = uniqueId;
        for (int id = 1; id <= cameras; ++id) {
            link.state.cameras.push_back({id, "Camera " + std::to_string(id), "10.0.0." + std::to_string(id), false});
        }
        link.answerStartupRequests();
    }

    // The session, added to the list (which owns it); true once it knows its server id and cameras.
    bool connect(vms_common::kova_core_client::TKovaServerList& list, int cameras)
    {
        auto owned = std::make_unique<TKovaServer>();
        owned->SetHost("127.0.0.1");
        owned->SetPorts(server.commandPort(), server.streamPort());
        owned->SetClientIdentity(77, "Test desk");
        owned->Connection().Client().setConnectTimeoutMs(15000);
        session = owned.get();
        {
            kova::TWriteLocker writer(*list.lock);
            list.AddServer(owned.release());
        }
        if (!session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                           vms_common::network::NVMessageClient::LoggedIn)) {
            return false;
        }
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        return QTest::qWaitFor(
            [&] {
                session->Lists().devices->lockShared();
                const int count = session->Lists().devices->count();
                session->Lists().devices->unlockShared();
                return count == cameras && session->ServerId() != 0;
            },
            20000);
    }

    NvRecordingServer server{roadOptions()};
    RecordingServerLink link;
    TKovaServer* session = nullptr;
};

// Before the links are made: they choose plain TCP or TLS when constructed.
struct RoadPlainLinks {
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
};

class MacroRoad_peer : public ::testing::Test,
                       private RoadPlainLinks,
                       protected macro_runtime_test::MacroRuntimeFixture {
protected:
    MacroRoad_peer() { vms_common::kova_core::initPendingCalls(); }
    ~MacroRoad_peer() override
    {
        userServer.stop();
        serverList.StopAll();
        vms_common::kova_core::clearPendingCalls();
    }

    void connectUserServer()
    {
        apiClient.setTargets(nullptr, &engine);
        userServer.connection().setHost("127.0.0.1", "");
        userServer.connection().setPort(users.commandPort());
        userServer.init(&apiClient);
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        ASSERT_TRUE(userServer.authorize("127.0.0.1", users.commandPort(), request));
        ASSERT_TRUE(users.waitForPacket(0x400200DB, 5s).has_value());
    }

    // Runs every posted call (message 48) and posted function (object message 112) in posting order, as
    // the UI thread's dispatcher does.
    void dispatch()
    {
        const std::vector<vexor::test::PostRecorder::Post> all = posts.posts();
        for (size_t i = dispatched; i < all.size(); ++i) {
            if (all[i].code == vms_common::kova_core::kMainThreadCallMessage) {
                vms_common::kova_core::runPendingCall(all[i].first);
            } else if (all[i].code == client_macros::ViewerMacroApiClient::kRunFunctionMessage) {
                (*std::static_pointer_cast<std::function<void()>>(all[i].object))();
            }
        }
        dispatched = all.size();
    }
    // Waits for the macro thread's posted call, then runs it.
    bool runPostedCalls(size_t calls)
    {
        const bool arrived = posts.waitFor(vms_common::kova_core::kMainThreadCallMessage, calls, 10s);
        dispatch();
        return arrived;
    }

    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    vexor::test::PostRecorder posts;
    NvRecordingServer users{roadOptions()};
    client_macros::ViewerMacroApiClient apiClient;
    size_t dispatched = 0;
};

TEST_F(MacroRoad_peer, AKeyboardKeyRunsTheMacroTheUserServerSent)
{
    RoadRecorder recorder("1", 2);
    ASSERT_TRUE(recorder.connect(serverList, 2));
    connectUserServer();

    const std::string list =
        roadMacroSection("a", 5, "Keys", "PTZ.Keyboard.Key=F12",
                         {{"StoreBookmark", {{"deviceid", "-1"}, {"serverid", "1"}}},
                          {"SwitchProfile", {{"deviceid", "-1"}, {"serverid", "1"}}},
                          {"StoreBookmark", {{"serverid", "99"}}},
                          {"SwitchLayout", {{"value", "Desk"}}},
                          {"Marker", {{"serverid", "1"}}}}) +
        roadMacroSection("b", 6, "Other", "PTZ.Keyboard.Key=F9", {{"Marker", {{"serverid", "1"}}}});
    users.push(Channel::Command, roadCounted(0x40110173, list));
    ASSERT_TRUE(posts.waitFor(client_macros::ViewerMacroApiClient::kRunFunctionMessage, 1, 10s));
    dispatch();
    {
        kova::TReadLocker reader(*engine.macroList().lock);
        ASSERT_EQ(engine.macroList().Count(), 2);
        // In the order the ini text lists its sections, which need not be the text's.
        std::vector<std::string> names{engine.macroList()[0]->name, engine.macroList()[1]->name};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Keys", "Other"}));
    }

    // Key 11 matches nothing; key 12 then runs Keys once.
    engine.raiseKeyboardSignal(11);
    engine.raiseKeyboardSignal(12);
    ASSERT_TRUE(runPostedCalls(1));
    ASSERT_TRUE(recorder.server.waitForPacketCount(vms_common::kova_core::kCmdAction, 4, 10s));
    EXPECT_EQ(posts.count(vms_common::kova_core::kMainThreadCallMessage), 1u);

    const auto actions = roadActions(recorder.server);
    ASSERT_EQ(actions.size(), 4u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(actions[i]->text, "StoreBookmark");
        EXPECT_EQ(actions[i]->getDeviceId(), static_cast<int32_t>(i + 1));
        EXPECT_EQ(actions[i]->getServerId(), 1u);
        EXPECT_TRUE(actions[i]->parameters.count("signaleventname"));
        EXPECT_TRUE(actions[i]->parameters.count("signaleventvalue"));
    }
    // A profile switch is one action for the server, the device id as it came.
    EXPECT_EQ(actions[2]->text, "SwitchProfile");
    EXPECT_EQ(actions[2]->getDeviceId(), -1);
    EXPECT_EQ(actions[3]->text, "Marker");
    EXPECT_EQ(monitors.getPrimaryMonitor()->layout(), layouts.hooks().layouts.findByName("Desk"));
    EXPECT_EQ(lines("MACRO: macro 'Keys', send action 'storebookmark' to server").size(), 2u);
    EXPECT_EQ(lines("info: MACRO: macro 'Keys', action 'switchlayout' with value 'Desk' executed").size(), 1u);
    EXPECT_EQ(lines("MACRO: macro 'Keys', send action 'switchprofile' to server").size(), 1u);

    // Off, a key does nothing; on again, the same key runs the macro again.
    engine.setActive(false);
    engine.raiseKeyboardSignal(12);
    engine.setActive(true);
    engine.raiseKeyboardSignal(9);
    ASSERT_TRUE(runPostedCalls(2));
    ASSERT_TRUE(recorder.server.waitForPacketCount(vms_common::kova_core::kCmdAction, 5, 10s));
    EXPECT_EQ(roadActions(recorder.server).size(), 5u);
    EXPECT_EQ(lines("MACRO: macro 'Other', send action 'marker' to server").size(), 1u);
    EXPECT_EQ(lines("send action 'storebookmark'").size(), 2u);
}

TEST_F(MacroRoad_peer, UserServerActionsGoOverTheLink)
{
    RoadRecorder recorder("1", 2);
    ASSERT_TRUE(recorder.connect(serverList, 2));
    connectUserServer();
    users.push(Channel::Command,
               roadCounted(0x40110173, roadMacroSection("a", 5, "Keys", "PTZ.Keyboard.Key=F12", {{"Marker", {}}})));
    ASSERT_TRUE(posts.waitFor(client_macros::ViewerMacroApiClient::kRunFunctionMessage, 1, 10s));
    dispatch();

    // "macrosetactive" through the API: the posted property reaches the link as the main controller hands
    // it on.
    TAction active = macroAction("macrosetactive", "Keys");
    active.endOfSequence = true;
    engine.executeApiAction(active);
    engine.actionHandler().execute();
    const auto property =
        posts.lastObject<client_macros::ViewerMacroProperty>(client_macros::kViewerMacroPropertyMessage);
    ASSERT_NE(property, nullptr);
    userServer.setViewerMacroProperty(property->macroId, property->name, property->value);
    ASSERT_TRUE(users.waitForPacketCount(0x40110175, 1, 10s));
    const auto stored = users.received(0x40110175).back().packet();
    std::vector<std::string> texts;
    for (const auto& item : stored.items()) {
        texts.emplace_back(reinterpret_cast<const char*>(item.data), item.size);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].substr(0, 4), std::string("\x05\0\0\0", 4));
    EXPECT_EQ(std::string(texts[1].c_str()), "active");
    EXPECT_EQ(std::string(texts[2].c_str()), "true");

    // A plug-in function goes to the user server with the signal's record id and time.
    TAction plugin = macroAction("plugin.doors.open", "1");
    run("Keys", {&plugin}, {{"signalrecordid", "42"}, {"signaltimestamp", "2026-12-20 10:00:00"}});
    ASSERT_TRUE(users.waitForPacketCount(vms_common::kova_core::kCmdAction, 1, 10s));
    TAction sent;
    sent.readFrom(users.received(vms_common::kova_core::kCmdAction).back().packet());
    EXPECT_EQ(sent.text, "plugin.doors.open");
    EXPECT_EQ(sent.getString("signalid"), "42");
    EXPECT_EQ(sent.getString("signaltimestamp"), "2026-12-20 10:00:00");
}

TEST_F(MacroRoad_peer, TagsBookmarksAndExportEventsReachTheirServers)
{
    RoadRecorder first("1", 2);
    RoadRecorder second("7", 1);
    ASSERT_TRUE(first.connect(serverList, 2));
    ASSERT_TRUE(second.connect(serverList, 1));

    // "triggersignal" of the operator event: "Bookmark" to the first server only.
    TAction trigger = macroAction("triggersignal", "OperatorEvent");
    TAction unknown = macroAction("triggersignal", "NoSuchSignal");
    run("A", {&trigger});
    run("B", {&unknown});
    EXPECT_EQ(lines("action 'triggersignal' with value 'NoSuchSignal' could not be executed").size(), 1u);
    ASSERT_TRUE(first.server.waitForPacketCount(vms_common::kova_core::kCmdSignalToUserServer, 1, 10s));
    TSignal bookmark;
    bookmark.readFrom(first.server.received(vms_common::kova_core::kCmdSignalToUserServer).back().packet());
    EXPECT_EQ(bookmark.getValue(), "Bookmark");

    // Tag video: server id 1 means every server, with "singleserver" "0"; 7 only that one, with "1".
    TAction everywhere = macroAction("TagVideoStart", "Entrance");
    everywhere.setString("serverid", "1");
    run("A", {&everywhere});
    TAction single = macroAction("TagVideoStart", "Yard");
    single.setString("serverid", "7");
    run("A", {&single});
    // The export's start, as the export controller reports it.
    ASSERT_TRUE(static_cast<bool>(exporter.infoCallback));
    exporter.infoCallback("Info: Export started");
    // An export of a video tag to a folder that does not exist tells every server.
    TAction exportTag = macroAction("exportvideotag");
    exportTag.setString("filepath", "/no-such-volume/tags");
    exportTag.setString("startdate", "2026-12-20 10:00:00");
    exportTag.setString("enddate", "2026-12-20 10:01:00");
    run("A", {&exportTag});
    EXPECT_EQ(lines("action 'exportvideotag' with value '' executed").size(), 1u);

    ASSERT_TRUE(first.server.waitForPacketCount(vms_common::kova_core::kCmdAction, 3, 10s));
    ASSERT_TRUE(second.server.waitForPacketCount(vms_common::kova_core::kCmdAction, 4, 10s));
    const auto atFirst = roadActions(first.server);
    const auto atSecond = roadActions(second.server);
    ASSERT_EQ(atFirst.size(), 3u);
    ASSERT_EQ(atSecond.size(), 4u);
    for (const auto* actions : {&atFirst, &atSecond}) {
        const TAction& event = *actions->back();
        EXPECT_EQ(event.text, "ExportEvent");
        EXPECT_EQ(event.valueText(), "Error: Export path does not exist");
    }
    EXPECT_EQ(atFirst[0]->text, "TagVideoStart");
    EXPECT_EQ(atFirst[0]->getString("title"), "Entrance");
    EXPECT_EQ(atFirst[0]->getString("singleserver"), "0");
    EXPECT_EQ(atSecond[0]->getString("singleserver"), "0");
    EXPECT_EQ(atSecond[1]->getString("title"), "Yard");
    EXPECT_EQ(atSecond[1]->getString("singleserver"), "1");
    for (const auto* actions : {&atFirst, &atSecond}) {
        const TAction& event = *(*actions)[actions->size() - 2];
        EXPECT_EQ(event.text, "ExportEvent");
        EXPECT_EQ(event.valueText(), "Info: Export started");
    }
}

}  // namespace
