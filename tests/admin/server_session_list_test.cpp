// The sessions without their controller: a load makes every session through the owner's step, in name order,
// and tells the owner once; connecting goes through the owner's step in list order; a restarted server is
// forgotten with its session; a session that is not listed is left alone.
#include "client/admin/servers/server_session_list.h"

#include "common/base/ini/ini_file.h"
#include "common/base/threads/thread_locks.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/admin/server_parts_fixture.h"
#include "tests/common/recording_log_sink.h"
#include "tests/network/nvpacket_golden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;

TEST(ServerSessionList, ALoadMakesEachSessionThroughTheOwnersStepAndConnectingGoesThroughItsStep)
{
    ServerPartsFixture owner;
    std::vector<std::string> saved;
    // Set after the sessions were constructed and still called on a save, so the sessions use the
    // fixture's hook itself and not a copy.
    owner.hooks.onSaveServerList = [&saved](const std::string& text) { saved.push_back(text); };
    owner.sessions.loadServerList("[10.0.0.2]\r\nid=b\r\n\r\n[10.0.0.1]\r\nid=a\r\nCommandPort=6000\r\n\r\n");
    // The fixture's load step records itself and calls back into the sessions, which then go
    // through the add step once per section. The single "changed" comes last, when both sessions
    // are in the list.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"load", "add 10.0.0.1", "add 10.0.0.2", "changed"}));
    ASSERT_EQ(owner.hosts(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    // The port comes from the section's CommandPort entry.
    EXPECT_EQ(owner.sessions.list()[0]->CommandPort(), 6000U);

    owner.events.clear();
    // The fixture's connect step just records the host, so nothing here reaches the network.
    owner.sessions.connectAllServers();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"connect 10.0.0.1", "connect 10.0.0.2"}));

    owner.sessions.saveServerList();
    ASSERT_EQ(saved.size(), 1U);
    // The saved text is parsed again in memory. The empty default makes a missing id fail the
    // checks instead of passing unnoticed.
    kova::TIniFile stored(nullptr, false);
    stored.setText(saved[0]);
    EXPECT_EQ(stored.readString("10.0.0.1", "id", ""), "a");
    EXPECT_EQ(stored.readString("10.0.0.2", "id", ""), "b");
    EXPECT_EQ(owner.sessions.serverListText(), saved[0]);
}

TEST(ServerSessionList, ARestartedServerIsForgottenWithItsSessionAndAtTheLogout)
{
    ServerPartsFixture owner;
    std::vector<uint64_t> removed;
    owner.hooks.onServerRemoved = [&removed](uint64_t serverId) { removed.push_back(serverId); };
    owner.sessions.loadServerList("[10.0.0.1]\r\nid=a\r\n\r\n[10.0.0.2]\r\nid=b\r\n\r\n");
    // Set by hand, as no connection supplies it. The two ids have separate uses: the removal is
    // reported with this number, while restarting servers are kept by the text id.
    owner.sessions.list()[0]->serverId = 41;
    // Both servers are marked but one is removed, so the checks tell forgetting one mark from
    // forgetting them all.
    owner.sessions.markRestarting("a");
    owner.sessions.markRestarting("b");
    // The session's pointer must not be used after this call; the other session moves up to index
    // 0.
    owner.sessions.removeServer(owner.sessions.list()[0]);
    EXPECT_FALSE(owner.sessions.isRestarting("a"));
    EXPECT_TRUE(owner.sessions.isRestarting("b"));
    EXPECT_EQ(removed, std::vector<uint64_t>{41});
    EXPECT_EQ(owner.hosts(), std::vector<std::string>{"10.0.0.2"});

    owner.events.clear();
    // Clearing also drops the mark of "b", which the removal above had left, and the owner hears
    // of it once.
    owner.sessions.clearServers();
    EXPECT_TRUE(owner.sessions.restartingIds().empty());
    EXPECT_TRUE(owner.hosts().empty());
    EXPECT_EQ(owner.events, std::vector<std::string>{"changed"});
}

TEST(ServerSessionList, ASessionThatIsNotListedIsLeftAloneAndNotReported)
{
    ServerPartsFixture owner;
    std::vector<uint64_t> removed;
    owner.hooks.onServerRemoved = [&removed](uint64_t serverId) { removed.push_back(serverId); };
    owner.sessions.loadServerList("[10.0.0.1]\r\nid=a\r\n\r\n");
    // It has the same host as the listed session, so isListed must compare the session itself and
    // not its host.
    TKovaServer foreign;
    foreign.SetHost("10.0.0.1");
    foreign.serverId = 7;
    EXPECT_FALSE(owner.sessions.isListed(&foreign));
    EXPECT_FALSE(owner.sessions.isListed(nullptr));
    // This session lives on the stack, so an attempt to delete it would be undefined behaviour;
    // being unlisted has to stop the removal first. A null session is ignored in the same way.
    owner.sessions.removeServer(&foreign);
    owner.sessions.deleteServer(nullptr);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(owner.hosts(), std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(owner.sessions.findServerByHost("10.0.0.1"), owner.sessions.list()[0]);
    EXPECT_EQ(owner.sessions.findServerByHost("10.0.0.9"), nullptr);
}

// A server's text for the viewer (0x400102C6: the value the text is for, the text) reaches the owner with the
// server's id; a server without an owner's callback drops it with a line.
TEST(ServerSessionList, AServersTextForTheViewerReachesTheOwnerWithTheServersId)
{
    ServerPartsFixture owner;
    std::vector<std::string> heard;
    TKovaServer* server = owner.add("10.0.0.1");
    ASSERT_NE(server, nullptr);
    // Differs from the value in the packet, so the two numbers cannot be mistaken for each other
    // in what is heard.
    server->serverId = 7300;
    vms_common::network::TNVPacket built(0x400102C6);
    const int32_t value = 901;
    built.addField(0x40110151, &value, 4, vms_common::network::NVKind::Field);
    const std::string text = "Gate opened";
    // The length includes the closing zero: "Gate opened" has 11 characters and goes as 12 bytes.
    built.addField(vms_common::network::kNVTextFieldId, text.c_str(), static_cast<int32_t>(text.size() + 1),
                   vms_common::network::NVKind::Field);
    // The packet has to be finished before its bytes are taken below.
    built.finish();
    // As it arrives: parsed from its bytes.
    vms_common::network::TNVPacket packet{vms_common::network::NVStreamHandle()};
    packet.setStream(vexor::test::golden::streamOf(vexor::test::golden::bytesOf(built)));
    // Capturing starts before the first dispatch, whose log line is the only trace of the dropped
    // text.
    vexor::test::ScopedLogCapture log;
    server->Dispatch().DispatchPacket(packet);
    EXPECT_TRUE(log->contains("debug", "CtrlServers: onEventText is not set; skipped"));
    owner.hooks.onEventText = [&heard](uint64_t serverId, int32_t macroId, const std::string& what) {
        heard.push_back(std::to_string(serverId) + " " + std::to_string(macroId) + " " + what);
    };
    // The same packet is dispatched again, now with a callback set. One entry in heard shows that
    // the text dropped before was not kept for later.
    server->Dispatch().DispatchPacket(packet);
    EXPECT_EQ(heard, std::vector<std::string>{"7300 901 Gate opened"});
}

}  // namespace
