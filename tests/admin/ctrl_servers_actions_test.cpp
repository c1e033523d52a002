// The servers controller's page actions (delete, edit, add, find, restart) with the save question, the
// export guard and the boxes injected; the server infos' order and selection; the server messages by
// severity; the signals completed on the UI thread; the address check; the external database of a host
// nobody lists; and the transcoding settings file.
#include "client/admin/servers/ctrl_servers.h"

#include "client/admin/servers/transcode_settings.h"
#include "common/base/ini/ini_file.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/server_info_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/thumbnails/posted_server_image.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/client_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;

std::vector<TKovaServer*> caSessions(CtrlServers& servers)
{
    kova::TReadLocker reader(*servers.serverList()->lock);
    return std::vector<TKovaServer*>(servers.serverList()->begin(), servers.serverList()->end());
}

std::vector<std::string> caIds(CtrlServers& servers)
{
    std::vector<std::string> ids;
    for (TKovaServer* server : caSessions(servers)) {
        ids.push_back(server->UniqueId());
    }
    return ids;
}

struct CaBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    int buttons;
};

class CaRoles : public IServerRoleUpdater {
public:
    void update(const std::string& uniqueId, const std::string& newAddress) override
    {
        calls.push_back("update " + uniqueId + " " + newAddress);
    }
    void remove(const std::string& uniqueId) override { calls.push_back("remove " + uniqueId); }
    std::vector<std::string> calls;
};

// A controller of loopback servers that refuse connections, with every screen replaced by a record.
class CaServers {
public:
    CaServers() : servers(closedPort())
    {
        servers.onSaveServerList = [this](const std::string& text) {
            ++saves;
            stored = text;
        };
        servers.messageBox = [this](QMessageBox::Icon icon, const QString& title, const QString& text, int buttons) {
            boxes.push_back({icon, title, text, buttons});
            return boxAnswer;
        };
        servers.askSaveChanges = [this](QString&, int&) {
            ++questions;
            return saveAnswer;
        };
        servers.askAddress = [this](const std::string& address, std::string& accepted) {
            addressAsked.push_back(address);
            accepted = addressAnswer;
            return addressAccepted;
        };
        servers.openDiscovery = [this] { ++discoveries; };
        servers.startDiscovery = [this] { ++discoveries; };
        servers.sendRestart = [this](TKovaServer*) {
            ++restarts;
            return true;
        };
        servers.isExportActive = [this](uint64_t, bool& active) { active = exportActive; };
        servers.roleUpdater = &roles;
    }

    static int closedPort()
    {
        // Port 1 on loopback refuses: the sessions try and fail on their own threads.
        return 1;
    }

    CtrlServers servers;
    CaRoles roles;
    std::vector<CaBox> boxes;
    int boxAnswer = QMessageBox::Yes;
    int saveAnswer = QMessageBox::No;
    int questions = 0;
    std::vector<std::string> addressAsked;
    std::string addressAnswer;
    bool addressAccepted = true;
    int discoveries = 0;
    int restarts = 0;
    bool exportActive = false;
    int saves = 0;
    std::string stored;
};

// The server's message report (0x4011015E) as the server sends it: the severity in 0x4011000B, the message
// code in 0x40110005.
void caSetServerMessage(TKovaServer& server, int32_t code, int32_t severity)
{
    vms_common::network::TNVPacket packet(0x4011015E);
    packet.addField(0x4011000B, &severity, 4, vms_common::network::NVKind::Field);
    packet.addField(0x40110005, &code, 4, vms_common::network::NVKind::Field);
    packet.finish();
    vms_common::network::TNVPacket parsed(packet);
    server.Dispatch().DispatchPacket(parsed);
    ASSERT_EQ(server.Lists().GetServerMessage().code, code);
}

const char* const kCaThree =
    "[127.0.0.31]\r\nid=a\r\nDescription=A\r\n\r\n[127.0.0.32]\r\nid=b\r\nDescription=B\r\n\r\n"
    "[127.0.0.33]\r\nid=c\r\nDescription=C\r\n\r\n";

// ---- delete

struct CaDeleteCase {
    const char* name;
    const char* list;
    int selectRow;
    std::vector<std::string> left;
    std::string selected;
};

TEST(CtrlServersActions, DeleteSelectsTheNeighbourAndTellsTheRolesAndTheRemainingServers)
{
    const std::vector<CaDeleteCase> cases = {
        {"the last of three", kCaThree, 2, {"a", "b"}, "b"},
        {"the middle of three", kCaThree, 1, {"a", "c"}, "c"},
        {"the only one", "[127.0.0.31]\r\nid=a\r\n\r\n", 0, {}, ""},
    };
    for (const CaDeleteCase& test : cases) {
        SCOPED_TRACE(test.name);
        CaServers fixture;
        fixture.servers.sessions().loadServerList(test.list);
        fixture.servers.model().select(test.selectRow);
        const std::string deleted = fixture.servers.model().selectedId();
        fixture.saves = 0;
        fixture.servers.actions().deleteSelectedServer();
        ASSERT_EQ(fixture.boxes.size(), 1U);
        EXPECT_EQ(fixture.boxes[0].text, "Are you sure you want to delete this server?");
        EXPECT_EQ(fixture.boxes[0].title, "");
        EXPECT_EQ(fixture.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(caIds(fixture.servers), test.left);
        EXPECT_EQ(fixture.servers.model().selectedId(), test.selected);
        EXPECT_EQ(fixture.servers.model().selectedRow(),
                  test.selected.empty() ? -1 : fixture.servers.model().selectedRow());
        EXPECT_EQ(fixture.roles.calls, std::vector<std::string>{"remove " + deleted});
        EXPECT_EQ(fixture.saves, test.left.empty() ? 0 : 1) << "the new selection stores the list";
        EXPECT_EQ(fixture.servers.model().infos().items->Count(), static_cast<int>(test.left.size()));
    }
}

TEST(CtrlServersActions, AnActiveExportOrAnswerOtherThanYesDeletesNothing)
{
    CaServers fixture;
    fixture.servers.sessions().loadServerList(kCaThree);
    fixture.servers.model().select(1);
    fixture.exportActive = true;
    fixture.servers.actions().deleteSelectedServer();
    ASSERT_EQ(fixture.boxes.size(), 1U);
    EXPECT_EQ(fixture.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(fixture.boxes[0].title, "Warning");
    EXPECT_EQ(fixture.boxes[0].text, "Export is active for this server!");
    EXPECT_EQ(fixture.boxes[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(caIds(fixture.servers), (std::vector<std::string>{"a", "b", "c"}));

    // Editing during an export does nothing and shows nothing.
    fixture.servers.actions().editSelectedServer();
    EXPECT_TRUE(fixture.addressAsked.empty());
    EXPECT_EQ(fixture.boxes.size(), 1U);

    fixture.exportActive = false;
    for (int answer : {static_cast<int>(QMessageBox::No), 0, CtrlServers::kAnswerCancel}) {
        fixture.boxAnswer = answer;
        fixture.servers.actions().deleteSelectedServer();
    }
    EXPECT_EQ(caIds(fixture.servers), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(fixture.roles.calls.empty());
    EXPECT_EQ(fixture.servers.model().selectedId(), "b");
}

// ---- the save question's Cancel

TEST(CtrlServersActions, CancelInTheSaveQuestionStopsAddFindAndRestart)
{
    CaServers fixture;
    fixture.servers.sessions().loadServerList(kCaThree);
    fixture.servers.model().select(0);
    fixture.saveAnswer = CtrlServers::kAnswerCancel;
    fixture.addressAnswer = "127.0.0.40";
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"add", [&] { fixture.servers.actions().addServerByAddress(); }},
        {"find", [&] { fixture.servers.actions().findServers(); }},
        {"restart", [&] { fixture.servers.actions().restartSelectedServer(); }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        const int before = fixture.questions;
        action();
        EXPECT_EQ(fixture.questions, before + 1);
    }
    EXPECT_TRUE(fixture.addressAsked.empty());
    EXPECT_EQ(fixture.discoveries, 0);
    EXPECT_EQ(fixture.restarts, 0);
    EXPECT_EQ(caSessions(fixture.servers).size(), 3U);

    // Answered otherwise, each goes on.
    fixture.saveAnswer = QMessageBox::No;
    for (const auto& entry : actions) {
        entry.second();
    }
    EXPECT_EQ(fixture.addressAsked, std::vector<std::string>{""});
    EXPECT_EQ(fixture.discoveries, 2) << "the discovery is started and its dialog opened";
    EXPECT_EQ(fixture.restarts, 1);
    EXPECT_TRUE(fixture.servers.sessions().isRestarting(fixture.servers.model().selectedId()));
    ASSERT_NE(fixture.servers.model().infos().current, nullptr);
    EXPECT_TRUE(fixture.servers.model().infos().current->restarting);
}

TEST(CtrlServersActions, AnAddedServerIsSelectedStoredAndTheDefaultRestartSendsNothing)
{
    CaServers fixture;
    fixture.servers.sessions().loadServerList(kCaThree);
    fixture.addressAnswer = "127.0.0.9";
    fixture.servers.actions().addServerByAddress();
    TKovaServer* added = fixture.servers.model().selectedServer();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Host(), "127.0.0.9");
    EXPECT_EQ(fixture.saves, 1);
    EXPECT_NE(fixture.stored.find("[127.0.0.9]"), std::string::npos);

    // Without a restart command the server is not marked restarting.
    CtrlServers plain;
    plain.sessions().loadServerList("[127.0.0.31]\r\nid=a\r\n\r\n");
    plain.selectFirstServer();
    plain.actions().restartSelectedServer();
    EXPECT_FALSE(plain.sessions().isRestarting("a"));
}

// ---- edit

TEST(CtrlServersActions, EditWithOtherLetterCaseDoesNothingAndAnotherAddressKeepsIdLoginAndSelection)
{
    CaServers fixture;
    fixture.servers.sessions().loadServerList("[srv-a.test]\r\nid=a\r\nDescription=A\r\n\r\n"
                                              "[127.0.0.32]\r\nid=b\r\nDescription=B\r\nLoginAs=1\r\nPort=51499\r\n"
                                              "UserId=u-7\r\nUsername=eve\r\n\r\n"
                                              "[127.0.0.33]\r\nid=c\r\nDescription=C\r\n\r\n");
    fixture.servers.model().select(1);
    ASSERT_EQ(fixture.servers.model().selectedId(), "b");
    TKovaServer* before = fixture.servers.model().selectedServer();

    fixture.addressAnswer = "127.0.0.32";
    fixture.servers.actions().editSelectedServer();
    EXPECT_EQ(fixture.addressAsked, std::vector<std::string>{"127.0.0.32"});
    EXPECT_EQ(fixture.servers.model().selectedServer(), before) << "the same address: the same session";
    EXPECT_EQ(fixture.saves, 0);

    fixture.servers.model().select(0);
    fixture.addressAnswer = "SRV-A.TEST";
    fixture.servers.actions().editSelectedServer();
    EXPECT_EQ(caSessions(fixture.servers).front()->Host(), "srv-a.test") << "letter case alone changes nothing";
    EXPECT_TRUE(fixture.roles.calls.empty());

    fixture.servers.model().select(1);
    fixture.addressAnswer = "127.0.0.50";
    fixture.servers.actions().editSelectedServer();
    TKovaServer* edited = fixture.servers.model().selectedServer();
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->Host(), "127.0.0.50");
    EXPECT_EQ(edited->UniqueId(), "b");
    EXPECT_EQ(fixture.servers.model().selectedId(), "b") << "the edited server stays selected";
    const TKovaServer::LoginAs login = edited->GetLoginAs();
    EXPECT_TRUE(login.active);
    EXPECT_EQ(login.port, 51499);
    EXPECT_EQ(login.userId, "u-7");
    EXPECT_EQ(login.username, "eve");
    EXPECT_EQ(login.host, "127.0.0.50") << "the login host that was the old address follows it";
    EXPECT_EQ(fixture.roles.calls, std::vector<std::string>{"update b 127.0.0.50"});
    ASSERT_EQ(fixture.saves, 1);
    kova::TIniFile stored(nullptr, false);
    stored.setText(fixture.stored);
    EXPECT_FALSE(stored.sectionExists("127.0.0.32"));
    EXPECT_EQ(stored.readString("127.0.0.50", "id", ""), "b");
    EXPECT_EQ(stored.readString("127.0.0.50", "UserId", ""), "u-7");
    EXPECT_EQ(caSessions(fixture.servers).size(), 3U);
}

// ---- infos

TEST(CtrlServersInfos, DescriptionsSortNaturallyEqualOnesByHostAndTheSelectionIsCurrent)
{
    CaServers fixture;
    fixture.servers.sessions().loadServerList("[127.0.0.5]\r\nid=s10\r\nDescription=Server 10\r\n\r\n"
                                              "[127.0.0.6]\r\nid=s9\r\nDescription=server 9\r\n\r\n"
                                              "[127.0.0.9]\r\nid=y\r\nDescription=Hall\r\n\r\n"
                                              "[127.0.0.10]\r\nid=x\r\nDescription=Hall\r\n\r\n");
    EXPECT_EQ(caIds(fixture.servers), (std::vector<std::string>{"y", "x", "s9", "s10"}))
        << "the list itself is ordered, so its rows are the infos' rows";
    vms_common::kova_core::TKovaServerInfoList& infos = fixture.servers.model().infos();
    ASSERT_EQ(infos.items->Count(), 4);
    std::vector<std::string> hosts;
    for (const vms_common::kova_core::KovaServerInfo* info : *infos.items) {
        hosts.push_back(info->host);
    }
    EXPECT_EQ(hosts, (std::vector<std::string>{"127.0.0.9", "127.0.0.10", "127.0.0.6", "127.0.0.5"}));
    EXPECT_EQ(infos.current, nullptr);
    fixture.servers.model().select(3);
    ASSERT_NE(infos.current, nullptr);
    EXPECT_EQ(infos.current->id, "s10");
    EXPECT_EQ(infos.current->description, "Server 10");
    EXPECT_EQ(infos.current->port, 51410);
    EXPECT_EQ(infos.current->transcodeBandwidth, TranscodeSettings::kDefaultBandwidth);
    EXPECT_FALSE(infos.current->connected);
    EXPECT_GE(fixture.servers.model().lastRebuildWriteLockNanoseconds(), 0);
}

TEST(CtrlServersInfos, EachInfoCarriesItsOwnServersFieldsAfterTheOrderChanged)
{
    CaServers fixture;
    // Listed against the order, so that every record moves when the list is sorted.
    fixture.servers.sessions().loadServerList("[127.0.0.21]\r\nid=c\r\nDescription=Gate 3\r\n\r\n"
                                              "[127.0.0.22]\r\nid=b\r\nDescription=Gate 20\r\n\r\n"
                                              "[127.0.0.23]\r\nid=a\r\nDescription=Gate 100\r\n\r\n");
    struct Case {
        const char* id;
        bool active;
        const char* loginHost;
        uint16_t port;
        const char* userName;
        const char* management;
    };
    const std::vector<Case> cases = {
        {"a", true, "10.1.0.1", 51501, "anna the administrator of the north site", "mgmt-a.example"},
        {"b", true, "10.1.0.2", 51502, "bert", "mgmt-b.example"},
        {"c", false, "10.1.0.3", 51503, "carla, who watches the second gate at night", ""},
    };
    for (const Case& test : cases) {
        for (TKovaServer* server : caSessions(fixture.servers)) {
            if (server->UniqueId() == test.id) {
                TKovaServer::LoginAs login;
                login.active = test.active;
                login.host = test.loginHost;
                login.port = test.port;
                login.userId = std::string("user-") + test.id;
                login.username = test.userName;
                server->SetLoginAs(login);
                server->SetManagementServerAddress(test.management);
            }
        }
    }
    fixture.servers.model().rebuild();
    EXPECT_EQ(caIds(fixture.servers), (std::vector<std::string>{"c", "b", "a"}));
    vms_common::kova_core::TKovaServerInfoList& infos = fixture.servers.model().infos();
    ASSERT_EQ(infos.items->Count(), 3);
    const std::vector<TKovaServer*> sessions = caSessions(fixture.servers);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.id);
        const vms_common::kova_core::KovaServerInfo* info = infos.findById(test.id);
        ASSERT_NE(info, nullptr);
        const int row = static_cast<int>(
            std::distance(sessions.begin(), std::find_if(sessions.begin(), sessions.end(), [&](TKovaServer* server) {
                              return server->UniqueId() == test.id;
                          })));
        EXPECT_EQ((*infos.items)[row], info) << "the info's row is its server's row";
        EXPECT_EQ(info->host, sessions[size_t(row)]->Host());
        EXPECT_EQ(info->description, sessions[size_t(row)]->GetDescription());
        EXPECT_EQ(info->loginAs, test.active);
        EXPECT_EQ(info->entryName, test.loginHost);
        EXPECT_EQ(info->port, test.port);
        EXPECT_EQ(info->userId, std::string("user-") + test.id);
        EXPECT_EQ(info->userName, test.userName);
        EXPECT_EQ(info->managementAddress, test.management);
    }
}

// ---- server messages

TEST(CtrlServersEvents, AServerMessageShowsABoxOfItsSeverityAndSeverityZeroShowsNothing)
{
    struct Case {
        int severity;
        int code;
        bool shown;
        QMessageBox::Icon icon;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, 1, true, QMessageBox::Information,
         "The setting changes are lost when the failover server starts the restore procedure."},
        {2, 7, true, QMessageBox::Warning, "Unknown server message received."},
        {3, 1, true, QMessageBox::Critical,
         "The setting changes are lost when the failover server starts the restore procedure."},
        {0, 1, false, QMessageBox::NoIcon, ""},
        {4, 1, false, QMessageBox::NoIcon, ""},
    };
    CaServers fixture;
    fixture.servers.sessions().loadServerList("[127.0.0.31]\r\nid=a\r\n\r\n");
    TKovaServer* server = caSessions(fixture.servers).front();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.severity);
        fixture.boxes.clear();
        caSetServerMessage(*server, test.code, test.severity);
        fixture.servers.serverMessageReceived(server);
        if (!test.shown) {
            EXPECT_TRUE(fixture.boxes.empty());
            continue;
        }
        ASSERT_EQ(fixture.boxes.size(), 1U);
        EXPECT_EQ(fixture.boxes[0].icon, test.icon);
        EXPECT_EQ(fixture.boxes[0].title, "Server Message");
        EXPECT_EQ(fixture.boxes[0].text, test.text);
        EXPECT_EQ(fixture.boxes[0].buttons, QMessageBox::Ok);
    }
    // A session that is not listed is not reported.
    TKovaServer stranger;
    caSetServerMessage(stranger, 1, 1);
    fixture.boxes.clear();
    fixture.servers.serverMessageReceived(&stranger);
    EXPECT_TRUE(fixture.boxes.empty());
}

TEST(CtrlServersEvents, TheDatabaseOfAHostNobodyListsIsTheLocalDefault)
{
    CaServers fixture;
    fixture.servers.sessions().loadServerList(kCaThree);
    const vms_common::database::config::Options options = fixture.servers.settings().databaseOptions("10.99.0.1");
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 5432);
    EXPECT_EQ(options.username, "");
    EXPECT_EQ(options.password, "");
    EXPECT_FALSE(fixture.servers.settings().isDatabaseConnected("10.99.0.1"));
    EXPECT_FALSE(fixture.servers.settings().clusterJoinRequest("10.99.0.1").has_value());
    EXPECT_FALSE(fixture.servers.settings().selectedServer().has_value());
    fixture.servers.model().select(0);
    const std::optional<SelectedServerInfo> selected = fixture.servers.settings().selectedServer();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->host, "127.0.0.31");
    EXPECT_EQ(selected->port, 443);
    EXPECT_EQ(selected->flags, 1);
    fixture.servers.sessions().setUserServerHost("127.0.0.31");
    EXPECT_EQ(fixture.servers.settings().selectedServer()->flags, 5);
    // Without a site key the join sends nothing.
    EXPECT_FALSE(fixture.servers.settings().joinCluster("10.0.0.1", 443, *selected, "admin", "pw"));
}

// ---- signals

// Keeps what is posted, to run it later as the UI thread would.
class CaPoster : public MessagePoster {
public:
    CaPoster() { setMessagePoster(this); }
    ~CaPoster() override { setMessagePoster(nullptr); }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        posts.emplace_back(code, object);
        return true;
    }
    void runFunctions()
    {
        for (const auto& [code, object] : posts) {
            if (code == 112) {
                (*std::static_pointer_cast<std::function<void()>>(object))();
            }
        }
        posts.clear();
    }
    std::vector<std::pair<int, std::shared_ptr<void>>> posts;
};

TEST(CtrlServersEvents, ASignalIsCompletedOnTheUiThreadAndOneOfAServerGoneMeanwhileIsDropped)
{
    CaPoster poster;
    CaServers fixture;
    fixture.servers.sessions().loadServerList("[127.0.0.31]\r\nid=a\r\nDescription=Yard\r\n\r\n");
    TKovaServer* server = caSessions(fixture.servers).front();
    server->serverId = 77;
    vexor::test::addSessionCamera(*server, 5, "Gate");
    std::vector<std::string> received;
    fixture.servers.onSignal = [&received](vms_common::kova_core_client::SignalViewer* viewer) {
        received.push_back(viewer->getString("ServerName") + "/" + viewer->getString("DeviceName") + "/" +
                           viewer->serverName + "/" + viewer->deviceName);
    };
    auto signal = [](uint64_t serverId, int deviceId, const std::string& deviceName) {
        auto viewer = std::make_unique<vms_common::kova_core_client::SignalViewer>("Motion");
        viewer->setServerId(serverId);
        viewer->setDeviceId(deviceId);
        if (!deviceName.empty()) {
            viewer->setString("DeviceName", deviceName);
        }
        return viewer;
    };
    server->Callbacks().onSignal(signal(77, 5, ""));
    EXPECT_TRUE(received.empty()) << "nothing runs on the network thread";
    ASSERT_EQ(poster.posts.size(), 1U);
    EXPECT_EQ(poster.posts[0].first, 112);
    poster.runFunctions();
    EXPECT_EQ(received, std::vector<std::string>{"Yard/Gate/Yard/Gate"});

    received.clear();
    server->Callbacks().onSignal(signal(77, 0, ""));
    server->Callbacks().onSignal(signal(77, 5, "Kept"));
    poster.runFunctions();
    EXPECT_EQ(received, (std::vector<std::string>{"Yard//Yard/", "Yard/Kept/Yard/"}));

    received.clear();
    server->Callbacks().onSignal(signal(77, 5, ""));
    fixture.servers.sessions().clearServers();
    poster.runFunctions();
    EXPECT_TRUE(received.empty()) << "the server left the list before the post ran";
}

TEST(CtrlServersEvents, ImagesGoToTheUiThreadWithTheServersIdAndACopy)
{
    CaPoster poster;
    CaServers fixture;
    fixture.servers.sessions().loadServerList("[127.0.0.31]\r\nid=a\r\n\r\n");
    TKovaServer* server = caSessions(fixture.servers).front();
    vms_common::kova_core::TDatabaseImage image;
    image.id = 9;
    image.deviceId = 5;
    server->Callbacks().onDatabaseImage(77, image);
    server->Callbacks().onDeviceImage(77, image);
    image.deviceId = 6;
    ASSERT_EQ(poster.posts.size(), 2U);
    EXPECT_EQ(poster.posts[0].first, CtrlServers::kPostThumbnailImage);
    EXPECT_EQ(poster.posts[1].first, CtrlServers::kPostPreviewImage);
    for (const auto& [code, object] : poster.posts) {
        const auto& posted = *std::static_pointer_cast<PostedServerImage>(object);
        EXPECT_EQ(posted.serverId, 77U);
        EXPECT_EQ(posted.requestNumber, 9U);
        ASSERT_NE(posted.image, nullptr);
        EXPECT_EQ(posted.image->deviceId, 5) << "a copy: the session reuses its image";
    }
}

// ---- address check

TEST(CtrlServersActions, TheAddressCheckAnswersEmptyListedOrInvalid)
{
    CaServers fixture;
    fixture.servers.sessions().loadServerList("[10.1.2.3]\r\nid=a\r\n\r\n");
    fixture.servers.resolveAddress = [](const std::string& name) -> std::string {
        if (name == "rec1.test") {
            return "10.0.0.5";
        }
        if (name == "rec2.test") {
            return "10.1.2.3";
        }
        if (name == "10.0.0.7" || name == "10.1.2.3") {
            return name;
        }
        if (name == "broken.test") {
            return "10.0.0.999";
        }
        return std::string();
    };
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"rec1.test", 0}, {"  10.0.0.7 ", 0}, {"rec2.test", 2}, {"10.1.2.3", 2}, {"nowhere.test", 1},
        {"", 1},          {"broken.test", 4},
    };
    for (const auto& [address, code] : cases) {
        EXPECT_EQ(fixture.servers.actions().checkAddress(address), code) << address;
    }
}

TEST(CtrlServersActions, TheCountryPackChoiceGoesToItsDialogOrKeepsTheInput)
{
    CtrlServers servers;
    EXPECT_EQ(servers.actions().selectPlavikCountries("DE,FR"), "DE,FR");
    std::vector<std::string> asked;
    servers.selectCountries = [&asked](const std::string& names) {
        asked.push_back(names);
        return std::string("NL");
    };
    EXPECT_EQ(servers.actions().selectPlavikCountries("DE,FR"), "NL");
    EXPECT_EQ(asked, std::vector<std::string>{"DE,FR"});
}

// ---- the transcoding file

TEST(TranscodeSettings, MissingBandwidthReadsAs512AForeignSectionSurvivesAndTheFileReadsBack)
{
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys(folder);
    const std::string path = folder.file("transcodesettings.ini");
    {
        kova::TIniFile ini(path, crypto::settingsIniCipher(), false);
        ini.writeString("10.0.0.5", "enabletranscoding", "true");
        ini.writeString("10.0.0.6", "enabletranscoding", "0");
        ini.writeString("10.0.0.6", "bandwidth", "300");
        ini.writeString("10.0.0.7", "bandwidth", "fast");
        ASSERT_TRUE(ini.updateFile());
    }
    TranscodeSettings settings;
    settings.setPath(path);
    settings.load();
    ASSERT_EQ(settings.hosts().size(), 3U);
    EXPECT_TRUE(settings.get("10.0.0.5").enabled);
    EXPECT_EQ(settings.get("10.0.0.5").bandwidth, 512) << "no bandwidth key";
    EXPECT_FALSE(settings.get("10.0.0.6").enabled);
    EXPECT_EQ(settings.get("10.0.0.6").bandwidth, 300);
    EXPECT_EQ(settings.get("10.0.0.7").bandwidth, 512) << "no number";
    // A host that is not in the file reads as the default and is not written by the next save.
    EXPECT_FALSE(settings.get("10.0.0.99").enabled);
    EXPECT_EQ(settings.get("10.0.0.99").bandwidth, 512);
    EXPECT_EQ(settings.hosts().count("10.0.0.99"), 0U);
    EXPECT_FALSE(settings.get("10.0.0.5 ").enabled) << "hosts are compared byte for byte";

    TranscodeSettings writer;
    writer.setPath(path);
    writer.set("10.0.0.5", {true, 800});
    ASSERT_TRUE(writer.save());
    kova::TIniFile back(path, crypto::settingsIniCipher(), false);
    EXPECT_EQ(back.readString("10.0.0.5", "enabletranscoding", ""), "1");
    EXPECT_EQ(back.readString("10.0.0.5", "bandwidth", ""), "800");
    EXPECT_EQ(back.readString("10.0.0.6", "bandwidth", ""), "300") << "a host the map does not hold survives";
    EXPECT_FALSE(back.sectionExists("10.0.0.99"));
    std::ifstream raw(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("bandwidth"), std::string::npos) << "the file is stored enciphered";
}

TEST(TranscodeSettings, AFileThatDoesNotReadIsNeverWrittenOver)
{
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys(folder);
    const std::string path = folder.file("transcodesettings.ini");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string("\x00\x01garbage", 9);
    }
    TranscodeSettings settings;
    settings.setPath(path);
    settings.load();
    EXPECT_TRUE(settings.hosts().empty());
    settings.set("10.0.0.5", {true, 800});
    EXPECT_FALSE(settings.save());
    std::ifstream raw(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x00\x01garbage", 9));
}

}  // namespace
