// The servers controller's sessions against recording-server stand-ins: a stored list of two servers
// connects both with the current login at the default ports and the logout ends them; each login kind
// presents its user; sessions that drop and reconnect while the logout clears them go cleanly. Password and
// token logins go through the authentication service's stand-in at the HTTPS port 443, and every server of
// a list connects at the controller's one command port, so those runs happen in a network namespace of
// their own, where socat fronts give each stand-in an address of the loopback range at 51410 and 51411.
#include "client/admin/servers/ctrl_servers.h"

#include "common/base/ini/ini_file.h"
#include "common/base/threads/thread_locks.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/server_info_list.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/payload/payload_login_records.h"
#include "common/network/payload/payload_members.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/server_login_choice.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/child_program.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vms_common::kova_core_client::TKovaServer;

NvRecordingServer::Options cspServerOptions()
{
    NvRecordingServer::Options options;
    options.version = "2.7.0";
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", false},
                        {"entry-user", "", "", "uid-9", false},
                        {"sso-user", "", "", "uid-sso", false},
                        {"token-user", "", "", "uid-t", false}};
    return options;
}

void cspSetLogin(int kind)
{
    CurrentLogin::instance().update([kind](CurrentLogin::Record& record) {
        record.loginKind = kind;
        record.userId = kind == 2 ? "uid-sso" : "uid-1";
        record.userName = kind == 2 ? "sso-user" : "op";
        record.credential = crypto::encrypt("secret").value_or("");
        record.token = kind == 4 ? "t0ken-4" : "";
    });
}

// The test key file and the plain link every run here has.
struct CspPlainLink {
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
};

// True once a connection to the address is accepted (the front listens), within the time.
bool cspWaitListening(const std::string& address, uint16_t port, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &target.sin_addr);
        const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0;
        close(fd);
        if (accepted) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// socat fronts: each listens at address:port and forwards every connection to 127.0.0.1:target.
class CspFronts {
public:
    explicit CspFronts(std::string socat) : socat_(std::move(socat)) {}
    bool add(const std::string& address, uint16_t port, uint16_t target)
    {
        fronts_.push_back(std::make_unique<vexor::test::ChildProgram>(
            socat_,
            std::vector<std::string>{socat_,
                                     "TCP-LISTEN:" + std::to_string(port) + ",bind=" + address + ",reuseaddr,fork",
                                     "TCP:127.0.0.1:" + std::to_string(target)},
            std::vector<std::string>{}));
        return fronts_.back()->started() && cspWaitListening(address, port, 30s);
    }

private:
    std::string socat_;
    std::vector<std::unique_ptr<vexor::test::ChildProgram>> fronts_;
};

// The user of the last authorization the stand-in received after the first `before` ones; "none" when
// none came.
std::string cspAuthorizedUser(const NvRecordingServer& server, size_t before)
{
    if (!server.waitForPacketCount(0x400200DB, before + 1, 60s)) {
        return "none";
    }
    const auto packets = server.received(0x400200DB);
    vms_common::network::AuthorizationRequest request;
    vms_common::network::nv::readPayload(request, packets.back().packet());
    return request.userId + "/" + request.username + "/" + std::to_string(request.connectionType);
}

nlohmann::json cspAnswer(const char* id, const char* name)
{
    return nlohmann::json{{"success", true},  {"userId", id},     {"foreignKey", ""},
                          {"username", name}, {"isAdmin", false}, {"firstLogin", false}};
}

// The authentication service's stand-in at 443 with the password and the token answers.
std::unique_ptr<vexor::test::HttpStandin> cspAuthentication()
{
    vexor::test::HttpStandin::Options options;
    options.port = 443;
    auto service = std::make_unique<vexor::test::HttpStandin>(options);
    if (!service->ok()) {
        return nullptr;
    }
    service->script("/authentication/v1/basic", 200, cspAnswer("uid-1", "op").dump());
    nlohmann::json token = cspAnswer("uid-t", "token-user");
    token["token"] = "t0ken-5";
    service->script("/authentication/v1/token", 200, token.dump());
    return service;
}

// The stand-in behind the fronts of the address (51410, 51411 and 443).
bool cspFront(CspFronts& fronts, const std::string& address, const NvRecordingServer& server)
{
    return fronts.add(address, 51410, server.commandPort()) && fronts.add(address, 51411, server.streamPort()) &&
           fronts.add(address, 443, 443);
}

TEST(CtrlServers_peer_netns, TwoStoredServersLogInWithTheCurrentLoginAndTheLogoutEndsThem)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            const CspPlainLink plainLink;
            const auto authentication = cspAuthentication();
            if (!authentication) {
                return "authentication stand-in did not start";
            }
            NvRecordingServer first(cspServerOptions());
            NvRecordingServer second(cspServerOptions());
            CspFronts fronts(socat);
            if (!cspFront(fronts, "127.0.0.2", first) || !cspFront(fronts, "127.0.0.3", second)) {
                return "fronts did not listen";
            }
            cspSetLogin(1);
            std::ostringstream report;
            {
                CtrlServers servers(CtrlServers::kDefaultCommandPort);
                servers.sessions().setClientIdentity(77, "Desk");
                servers.sessions().setUserServerHost("127.0.0.9");
                int removed = 0;
                servers.onServerRemoved = [&removed](uint64_t) { ++removed; };
                // Neither entry names a port: the defaults reach the fronts.
                servers.sessions().loadServerList("[127.0.0.2]\r\nid=first\r\n\r\n[127.0.0.3]\r\nid=second\r\n\r\n");
                servers.sessions().connectAllServers();
                report << "first:" << cspAuthorizedUser(first, 0) << ";second:" << cspAuthorizedUser(second, 0) << ";";
                report << "streams:" << first.waitForAccepted(NvRecordingServer::Channel::Stream, 1, 60s)
                       << second.waitForAccepted(NvRecordingServer::Channel::Stream, 1, 60s) << ";";
                servers.sessions().clearServers();
                report << "removed:" << removed << ";listed:" << servers.serverList()->Count() << ";";
                report << "closed:" << first.waitForClosed(NvRecordingServer::Channel::Command, 1, 30s)
                       << second.waitForClosed(NvRecordingServer::Channel::Command, 1, 30s) << ";";
            }
            for (const auto& request : authentication->requests()) {
                report << request.path << ";";
            }
            CurrentLogin::instance().reset();
            return report.str();
        },
        300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "first:uid-1/op/0;second:uid-1/op/0;streams:11;removed:2;listed:0;closed:11;"
                        "/authentication/v1/basic;/authentication/v1/basic;");
}

TEST(CtrlServers_peer_netns, EachLoginKindPresentsItsUserAndSingleSignOnAsksNoService)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            const CspPlainLink plainLink;
            const auto authentication = cspAuthentication();
            if (!authentication) {
                return "authentication stand-in did not start";
            }
            NvRecordingServer server(cspServerOptions());
            CspFronts fronts(socat);
            if (!cspFront(fronts, "127.0.0.2", server)) {
                return "fronts did not listen";
            }
            std::ostringstream report;
            for (const int kind : {1, 2, 4}) {
                for (const bool loginAs : {false, true}) {
                    cspSetLogin(kind);
                    const size_t before = server.received(0x400200DB).size();
                    const size_t requests = authentication->requests().size();
                    CtrlServers servers;
                    servers.sessions().loadServerList(std::string("[127.0.0.2]\r\nid=k\r\nLoginAs=") +
                                                      (loginAs ? "1" : "0") +
                                                      "\r\nUserId=uid-9\r\nUsername=entry-user\r\n\r\n");
                    servers.sessions().connectAllServers();
                    report << kind << (loginAs ? "+as" : "") << ":" << cspAuthorizedUser(server, before);
                    for (size_t i = requests; i < authentication->requests().size(); ++i) {
                        report << ":" << authentication->requests()[i].path;
                    }
                    report << ";";
                    servers.sessions().clearServers();
                }
            }
            CurrentLogin::instance().reset();
            return report.str();
        },
        300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "1:uid-1/op/0:/authentication/v1/basic;"
                        "1+as:uid-9/entry-user/0;"
                        "2:uid-sso/sso-user/0;"
                        "2+as:uid-sso/sso-user/0;"
                        "4:uid-t/token-user/0:/authentication/v1/token;"
                        "4+as:uid-t/token-user/0:/authentication/v1/token;");
}

// A host of a hundred thousand characters names nothing; connecting it returns at once and the logout ends
// it. In a namespace of its own: nothing of its name resolution leaves the computer.
TEST(CtrlServers_peer_netns, AHostOfAHundredThousandCharactersConnectsWithoutHoldingTheCaller)
{
    const auto run = vexor::test::runInNetworkNamespace(
        []() -> std::string {
            const CspPlainLink plainLink;
            cspSetLogin(2);
            const std::string host(100000, 'h');
            std::ostringstream report;
            {
                CtrlServers servers;
                int removed = 0;
                servers.onServerRemoved = [&removed](uint64_t) { ++removed; };
                servers.sessions().loadServerList("[" + host + "]\r\nid=long\r\n\r\n");
                servers.sessions().connectAllServers();
                servers.sessions().clearServers();
                report << "removed:" << removed << ";listed:" << servers.serverList()->Count();
            }
            CurrentLogin::instance().reset();
            return report.str();
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "removed:1;listed:0");
}

TEST(CtrlServers_peer, DeviceListsAreReadyOnceEveryConnectedServerHasItsClientHandler)
{
    const CspPlainLink plainLink;
    cspSetLogin(2);
    NvRecordingServer standin(cspServerOptions());
    CtrlServers servers(standin.commandPort());
    TKovaServer* offline = nullptr;
    TKovaServer* session = nullptr;
    {
        kova::TWriteLocker writer(*servers.serverList()->lock);
        offline = servers.sessions().addNewServer("127.0.0.1", 0, 1);
        session = servers.sessions().addNewServer("127.0.0.1", 0, standin.streamPort());
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool up = false;
    bool ready = false;
    session->Callbacks().onConnectionChanged = [&](TKovaServer*, bool connected) {
        std::lock_guard<std::mutex> lock(mutex);
        up = connected;
        changed.notify_all();
    };
    session->Callbacks().onClientHandlerReady = [&](TKovaServer*) {
        std::lock_guard<std::mutex> lock(mutex);
        ready = true;
        changed.notify_all();
    };
    servers.sessions().connectServer(session);
    ASSERT_NE(cspAuthorizedUser(standin, 0), "none");
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return up; }));
    }
    EXPECT_FALSE(offline->Connection().IsConnected());
    EXPECT_FALSE(servers.sessions().allConnectedServersReady()) << "the connected server is not ready yet";
    standin.push(NvRecordingServer::Channel::Command, NvRecordingServer::commandBytes(0x400102AD));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return ready; }));
    }
    EXPECT_TRUE(servers.sessions().allConnectedServersReady()) << "the server that is not connected does not count";
    servers.sessions().clearServers();
    CurrentLogin::instance().reset();
}

// The settings come before the lists, since only a session that knows its server's id and version keeps
// the device list; a server that drops the connection is asked again, so the lists it changed meanwhile
// come back.
TEST(CtrlServers_peer, EachConnectionAsksForTheSettingsThenTheDeviceAndProfileLists)
{
    const CspPlainLink plainLink;
    cspSetLogin(2);
    NvRecordingServer standin(cspServerOptions());
    vexor::test::RecordingServerLink link(standin);
    link.state.version = "2.7.0";
    link.state.uniqueId = "7301";
    link.state.cameras = {{1, "Gate", "10.0.0.1", false, ""}, {2, "Hall", "10.0.0.2", false, ""}};
    link.state.profiles = {{1, "Always", true}};
    link.answerStartupRequests();
    CtrlServers servers(standin.commandPort());
    TKovaServer* session = nullptr;
    {
        kova::TWriteLocker writer(*servers.serverList()->lock);
        session = servers.sessions().addNewServer("127.0.0.1", 0, standin.streamPort());
    }
    const auto listed = [&] {
        session->Lists().devices->lockShared();
        const int32_t count = session->Lists().devices->count();
        session->Lists().devices->unlockShared();
        return count;
    };
    servers.sessions().connectServer(session);
    ASSERT_TRUE(standin.waitForPacketCount(0x400300D5, 1, 60s));
    std::vector<uint32_t> asked;
    for (const auto& packet : standin.received()) {
        if (packet.command == 0x400300E0 || packet.command == 0x400300C9 || packet.command == 0x400300D5) {
            asked.push_back(packet.command);
        }
    }
    EXPECT_EQ(asked, (std::vector<uint32_t>{0x400300E0, 0x400300C9, 0x400300D5}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == 2; }, 60000)) << listed();
    EXPECT_EQ(session->ServerId(), 7301U);

    // A third camera while the connection is down: the next connection brings it.
    link.state.cameras.push_back({3, "Yard", "10.0.0.3", false, ""});
    link.answerStartupRequests();
    standin.dropConnections(NvRecordingServer::Channel::Command);
    ASSERT_TRUE(standin.waitForPacketCount(0x400300C9, 2, 60s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == 3; }, 60000)) << listed();
    servers.sessions().clearServers();
    CurrentLogin::instance().reset();
}

// The stand-ins drop their connections over and over while the sessions log in again, and the logout
// clears the sessions in the middle of it. Run under the thread sanitizer too.
TEST(CtrlServers_peer, SessionsThatDropAndReconnectAreClearedAtTheLogout)
{
    const CspPlainLink plainLink;
    // Single sign-on: the client answers for its own login, no service is asked.
    cspSetLogin(2);
    NvRecordingServer first(cspServerOptions());
    NvRecordingServer second(cspServerOptions());
    CtrlServers servers;
    std::atomic<int> removed{0};
    servers.onServerRemoved = [&removed](uint64_t) { ++removed; };
    for (int round = 0; round < 3; ++round) {
        TKovaServer* one = nullptr;
        TKovaServer* two = nullptr;
        {
            kova::TWriteLocker writer(*servers.serverList()->lock);
            one = servers.sessions().addNewServer("127.0.0.1", 0, first.streamPort());
            two = servers.sessions().addNewServer("127.0.0.1", 0, second.streamPort());
        }
        one->Connection().Client().setReconnectPause(20);
        two->Connection().Client().setReconnectPause(20);
        const size_t firstBefore = first.received(0x400200DB).size();
        const size_t secondBefore = second.received(0x400200DB).size();
        servers.sessions().setCommandPort(first.commandPort());
        servers.sessions().connectServer(one);
        servers.sessions().setCommandPort(second.commandPort());
        servers.sessions().connectServer(two);
        ASSERT_TRUE(first.waitForPacketCount(0x400200DB, firstBefore + 1, 60s)) << round;
        ASSERT_TRUE(second.waitForPacketCount(0x400200DB, secondBefore + 1, 60s)) << round;
        std::atomic<bool> stop{false};
        std::thread dropper([&] {
            while (!stop.load()) {
                const int firstAccepted = first.acceptedCount(NvRecordingServer::Channel::Command);
                const int secondAccepted = second.acceptedCount(NvRecordingServer::Channel::Command);
                first.dropConnections(NvRecordingServer::Channel::Command);
                second.dropConnections(NvRecordingServer::Channel::Command);
                // The next drop once both are back (or the logout ended them).
                first.waitForAccepted(NvRecordingServer::Channel::Command, firstAccepted + 1, 2s);
                second.waitForAccepted(NvRecordingServer::Channel::Command, secondAccepted + 1, 2s);
            }
        });
        // Both have logged in again after a drop before the logout comes.
        EXPECT_TRUE(first.waitForPacketCount(0x400200DB, firstBefore + 2, 60s)) << round;
        EXPECT_TRUE(second.waitForPacketCount(0x400200DB, secondBefore + 2, 60s)) << round;
        servers.sessions().clearServers();
        stop = true;
        dropper.join();
        EXPECT_EQ(servers.serverList()->Count(), 0) << round;
        EXPECT_EQ(removed.load(), 2 * (round + 1)) << round;
    }
    CurrentLogin::instance().reset();
}

// The fields of a kind-2 item: a text up to its zero, or the first bytes.
std::string cspFieldText(const vms_common::network::NVItem& item)
{
    std::string text(reinterpret_cast<const char*>(item.data), static_cast<size_t>(item.size));
    return text.substr(0, text.find('\0'));
}

TEST(CtrlServers_peer_netns, ThreeServersOrderedJoinLeaveDatabaseAndTheNoticeAfterADelete)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            const CspPlainLink plainLink;
            std::vector<std::unique_ptr<NvRecordingServer>> standins;
            for (const char* version : {"2.7.1", "2.8", "2.7"}) {
                NvRecordingServer::Options options = cspServerOptions();
                options.version = version;
                standins.push_back(std::make_unique<NvRecordingServer>(options));
            }
            CspFronts fronts(socat);
            const std::vector<std::string> hosts = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
            for (size_t i = 0; i < hosts.size(); ++i) {
                if (!fronts.add(hosts[i], 51410, standins[i]->commandPort()) ||
                    !fronts.add(hosts[i], 51411, standins[i]->streamPort())) {
                    return "fronts did not listen";
                }
            }
            cspSetLogin(2);
            std::ostringstream report;
            {
                CtrlServers servers(CtrlServers::kDefaultCommandPort);
                servers.sessions().setUserServerHost("127.0.0.2");
                std::vector<std::string> stored;
                servers.onSaveServerList = [&stored](const std::string& text) { stored.push_back(text); };
                servers.messageBox = [](QMessageBox::Icon, const QString&, const QString&, int) {
                    return static_cast<int>(QMessageBox::Yes);
                };
                servers.sessions().loadServerList("[127.0.0.1]\r\nid=one\r\nDescription=Server 10\r\n\r\n"
                                                  "[127.0.0.3]\r\nid=two\r\nDescription=server 9\r\n\r\n"
                                                  "[127.0.0.4]\r\nid=three\r\nDescription=server 9\r\n\r\n");
                servers.sessions().connectAllServers();
                for (const auto& standin : standins) {
                    if (cspAuthorizedUser(*standin, 0) == "none") {
                        return "a server was not logged in to";
                    }
                }
                // The greeting came before the login: every session knows its version now.
                servers.model().rebuild();
                for (const vms_common::kova_core::KovaServerInfo* info : *servers.model().infos().items) {
                    report << info->description << "@" << info->host << "=" << info->version << ";";
                }
                const SelectedServerInfo first{"127.0.0.2", 443, 0};
                report << "join:" << servers.settings().joinCluster("10.0.0.1", 8443, first, "admin", "pw-1") << ";";
                servers.settings().leaveCluster(first);
                vms_common::database::config::Options database;
                database.host = "db.test";
                database.port = 5433;
                database.username = "vexor";
                database.password = "db-pw";
                servers.settings().setDatabaseOptions(first, database);
                servers.settings().setDatabaseOptions(SelectedServerInfo{"10.9.9.9", 443, 0}, database);
                const auto join = standins[0]->waitForPacket(CtrlServers::kCmdJoinCluster, 60s);
                if (!join) {
                    return "no join";
                }
                const vms_common::network::TNVPacket packet = join->packet();
                for (const vms_common::network::NVItem& item : packet.items()) {
                    report << std::hex << item.id << std::dec << "/" << item.kind << ";";
                }
                if (packet.items().size() == 4) {
                    const auto& items = packet.items();
                    uint16_t port = 0;
                    std::memcpy(&port, items[1].data, 2);
                    report << cspFieldText(items[0]) << "," << port << "," << cspFieldText(items[2]) << ","
                           << crypto::tryDecrypt(cspFieldText(items[3]), crypto::KeySet::site).value_or("?") << ";";
                }
                report << "leave:" << standins[0]->waitForPacketCount(CtrlServers::kCmdLeaveCluster, 1, 60s)
                       << ";db:" << standins[0]->waitForPacketCount(0x400302DA, 1, 60s) << ";";
                // Delete the middle row (three, at 127.0.0.4): the others each hear of it once, and the stored
                // list keeps the user server's own under the loopback address.
                servers.model().select(1);
                const std::string deleted = servers.model().selectedId();
                servers.actions().deleteSelectedServer();
                report << "deleted:" << deleted << ";left:" << servers.serverList()->Count() << ";";
                for (size_t i = 0; i < 2; ++i) {
                    report << "notice" << i << ":" << standins[i]->waitForPacketCount(0x400300CA, 1, 60s) << ";";
                }
                kova::TIniFile last(nullptr, false);
                last.setText(stored.empty() ? std::string() : stored.back());
                report << "stored:" << last.getSections().size() << last.sectionExists("127.0.0.1") << ";";
                servers.sessions().clearServers();
            }
            for (size_t i = 0; i < standins.size(); ++i) {
                report << "count" << i << ":" << standins[i]->received(0x400302DA).size()
                       << standins[i]->received(0x400300CA).size() << ";";
            }
            CurrentLogin::instance().reset();
            return report.str();
        },
        300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "server 9@127.0.0.3=2.8;server 9@127.0.0.4=2.7;Server 10@127.0.0.2=2.7.1;join:1;"
                        "110006/2;40110005/2;110006/2;110006/2;10.0.0.1,8443,admin,pw-1;leave:1;db:1;"
                        "deleted:three;left:2;notice0:1;notice1:1;stored:21;count0:11;count1:01;count2:00;");
}

// Runs what the sessions post to the UI thread on the test's thread, as the main controller does.
class CspUiQueue : public MessagePoster {
public:
    CspUiQueue() { setMessagePoster(this); }
    ~CspUiQueue() override { setMessagePoster(nullptr); }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.emplace_back(code, object);
        changed_.notify_all();
        return true;
    }
    // Runs the functions posted so far; false when none came within the time.
    bool runPosted(std::chrono::milliseconds timeout)
    {
        std::vector<std::pair<int, std::shared_ptr<void>>> posts;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, timeout, [this] { return !posts_.empty(); })) {
                return false;
            }
            posts.swap(posts_);
        }
        for (const auto& [code, object] : posts) {
            if (code == CtrlServers::kPostRunFunction) {
                (*std::static_pointer_cast<std::function<void()>>(object))();
            }
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<int, std::shared_ptr<void>>> posts_;  // Guarded by mutex_
};

TEST(CtrlServers_peer, SignalsPushedWhileServersAreDeletedAndInfosRebuiltReachTheUiThreadOnly)
{
    const CspPlainLink plainLink;
    cspSetLogin(2);
    CspUiQueue ui;
    std::vector<std::unique_ptr<NvRecordingServer>> standins;
    for (unsigned long long id : {41ULL, 42ULL}) {
        NvRecordingServer::Options options = cspServerOptions();
        options.serverId = id;
        options.version = "2.7.1";
        standins.push_back(std::make_unique<NvRecordingServer>(options));
    }
    CtrlServers servers;
    const std::thread::id uiThread = std::this_thread::get_id();
    std::map<uint64_t, int> delivered;
    bool offThread = false;
    servers.onSignal = [&](vms_common::kova_core_client::SignalViewer* viewer) {
        offThread = offThread || std::this_thread::get_id() != uiThread;
        ++delivered[viewer->getServerId()];
    };
    std::vector<TKovaServer*> sessions;
    {
        kova::TWriteLocker writer(*servers.serverList()->lock);
        for (const auto& standin : standins) {
            sessions.push_back(
                servers.sessions().addNewServer("127.0.0.1", standin->commandPort(), standin->streamPort()));
        }
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        sessions[i]->serverId = 41 + i;
        sessions[i]->Connection().Connect(createServerAuthenticator(*sessions[i]), 0);
    }
    for (const auto& standin : standins) {
        ASSERT_NE(cspAuthorizedUser(*standin, 0), "none");
    }
    for (size_t i = 0; i < standins.size(); ++i) {
        vms_common::kova_core_client::SignalViewer signal("Motion");
        signal.setServerId(41 + i);
        vms_common::network::TNVPacket packet(0x40010064);
        signal.writeTo(packet, 0x40010064);
        standins[i]->pushEvery(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(packet), 1ms, 400);
    }
    // Until the second server has delivered some signals, the infos are rebuilt between the hand-overs;
    // then the first server goes while its stand-in still pushes.
    bool deleted = false;
    while (delivered[42] < 50 && ui.runPosted(30s)) {
        servers.model().rebuild();
        if (!deleted && delivered[41] >= 10) {
            servers.sessions().deleteServer(sessions[0]);
            deleted = true;
        }
    }
    const int firstAtDeletion = delivered[41];
    while (ui.runPosted(200ms)) {}
    EXPECT_TRUE(deleted);
    EXPECT_GE(delivered[42], 50);
    EXPECT_EQ(delivered[41], firstAtDeletion) << "nothing of the deleted server after its deletion";
    EXPECT_FALSE(offThread);
    for (const auto& standin : standins) {
        standin->stopPushing();
    }
    servers.sessions().clearServers();
    CurrentLogin::instance().reset();
}

}  // namespace
