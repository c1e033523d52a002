// The reactions to a recording server that connects or drops, in their order, and the rule for the
// server versions the client supports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/server_connection_status.h"
#include "tests/server_link/client_test_support.h"
#include "tests/server_link/standin_session_support.h"

namespace server_connection_status_test {

using namespace vexor::test;
using vms_common::kova_core_client::isCompatibleServerVersion;
using vms_common::kova_core_client::ServerConnectionStatusHandler;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

struct VersionCase {
    const char* text;
    bool compatible;
};

class ServerVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ServerVersion, IsCompatibleFromTwoSevenUpToTwoEight)
{
    EXPECT_EQ(isCompatibleServerVersion(GetParam().text), GetParam().compatible) << "'" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerVersion,
    ::testing::Values(VersionCase{"2.7", true}, VersionCase{"2.7.0", true}, VersionCase{"2.7.15", true},
                      VersionCase{"2.7.4.9", true},  // a fourth part is ignored
                      VersionCase{"2..7", true},  // empty parts dropped
                      VersionCase{" 2.7", true}, VersionCase{"2.7.99999999999999999999", true},
                      VersionCase{"2.8", false}, VersionCase{"2.8.0", false}, VersionCase{"3.0", false},
                      VersionCase{"2.10", false},  // 2 then 10, not 2.1
                      VersionCase{"2.6.99", false}, VersionCase{"2", false}, VersionCase{"x2.7", false},
                      VersionCase{"", false}, VersionCase{"abc", false}, VersionCase{"2.7.-1", false},
                      VersionCase{"...", false}, VersionCase{"2.07", true}, VersionCase{"2.7beta", true}));

// The four targets write into one log, so the order across them shows.
struct ConnectionTargets : vms_common::kova_core_client::IServerStateController,
                           vms_common::kova_core_client::ISetupPageController,
                           vms_common::kova_core_client::IExportConnectionWatcher,
                           vms_common::kova_core_client::IClipConfigConnections {
    explicit ConnectionTargets(TKovaServerList& list) : list(list) {}

    TKovaServerList* serverList() override { return &list; }
    void refreshServerState() override { log.push_back("servers"); }
    TKovaServer* selectedServer() override { return selected; }
    std::string currentPageName() override { return page; }
    void reloadCurrentPage() override { log.push_back("page " + page); }
    void serverConnectionChanged(TKovaServer* server, bool connected) override
    {
        log.push_back(std::string("export ") + (server == expected ? "same" : "other") + (connected ? " up" : " down"));
    }
    void startConnection(uint64_t serverId) override { log.push_back("clip start " + std::to_string(serverId)); }
    void removeConnection(uint64_t serverId) override { log.push_back("clip remove " + std::to_string(serverId)); }

    TKovaServerList& list;
    TKovaServer* selected = nullptr;
    TKovaServer* expected = nullptr;
    std::string page = "Devices";
    std::vector<std::string> log;
};

TEST(ServerConnectionStatus, OnlyAServerOfTheListByIdentityIsHandled)
{
    TKovaServerList list(false);
    TKovaServer listed;
    TKovaServer other;
    {
        kova::TWriteLocker writer(*list.lock);
        list.AddServer(&listed);
    }
    ConnectionTargets targets(list);
    targets.expected = &listed;
    ServerConnectionStatusHandler handler;
    // Before init nothing is reached (and nothing fails).
    handler.connectionStatusChanged(&listed, true);
    handler.init(&targets, &targets, &targets, &targets);
    handler.connectionStatusChanged(&other, true);
    handler.connectionStatusChanged(nullptr, true);
    EXPECT_TRUE(targets.log.empty());

    // The settings bar sets its page up again only for its selected server and not on "Servers".
    struct Case {
        TKovaServer* selected;
        const char* page;
        bool connected;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {&listed, "Devices", true, {"servers", "page Devices", "export same up", "clip start 0"}},
        {&listed, "Servers", false, {"servers", "export same down", "clip remove 0"}},
        {&other, "Devices", false, {"servers", "export same down", "clip remove 0"}},
        {nullptr, "Devices", true, {"servers", "export same up", "clip start 0"}},
    };
    for (const Case& c : cases) {
        targets.log.clear();
        targets.selected = c.selected;
        targets.page = c.page;
        handler.connectionStatusChanged(&listed, c.connected);
        EXPECT_EQ(targets.log, c.log) << c.page << " " << c.connected;
    }
}

// A session in the list whose stand-in drops it: the session posts message 2 with itself, and the
// dispatcher's call reaches the four targets in order with the server's id.
TEST(ServerConnectionStatus_peer, ADroppedConnectionReachesTheFourTargetsInOrder)
{
    PostRecorder posts;
    StandInSession standIn("4242");
    ASSERT_TRUE(standIn.start(posts, 1));
    TKovaServerList list(false);
    {
        kova::TWriteLocker writer(*list.lock);
        list.AddServer(standIn.session.get());
    }
    ConnectionTargets targets(list);
    targets.expected = standIn.session.get();
    targets.selected = standIn.session.get();
    ServerConnectionStatusHandler handler;
    handler.init(&targets, &targets, &targets, &targets);

    posts.clear();
    standIn.server.dropConnections(NvRecordingServer::Channel::Command);
    ASSERT_TRUE(posts.waitFor(2));
    const auto post = posts.posts(2).front();
    EXPECT_EQ(post.first, reinterpret_cast<uint64_t>(standIn.session.get()));
    handler.connectionStatusChanged(reinterpret_cast<TKovaServer*>(post.first), post.second != 0);
    EXPECT_EQ(targets.log,
              (std::vector<std::string>{"servers", "page Devices", "export same down", "clip remove 4242"}));
    standIn.session->Connection().Stop();
}

}  // namespace server_connection_status_test
