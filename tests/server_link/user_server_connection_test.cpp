// The user-server link against the stand-in playing the user server: authorization only, the pushed user
// texts and "user data complete", the HTTP messages inside packets, the other received commands and every
// sender's fields.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/base/files/file_functions.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/userserver/macro_api_client.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::IMacroApiClient;
using vms_common::kova_core_client::TCtrlUserServerConnection;
using vms_common::kova_core_client::UserTextSlot;
using vms_common::network::HttpMessage;
using vms_common::network::HttpRequestPayload;
using vms_common::network::kNVTextFieldId;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;
using Channel = NvRecordingServer::Channel;
using Link = RecordingServerLink;

// Everything the link hands out, in arrival order.
class Events {
public:
    void add(const std::string& entry)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(entry);
        }
        changed_.notify_all();
    }
    bool waitFor(const std::string& entry, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout,
                                 [&] { return std::find(log_.begin(), log_.end(), entry) != log_.end(); });
    }
    std::vector<std::string> log()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
};

class RecordingMacroClient : public IMacroApiClient {
public:
    explicit RecordingMacroClient(Events& events) : events_(events) {}
    void macrosReceived(const std::string& text) override { events_.add("macros " + text); }
    void macroUpdated(const std::string& text) override { events_.add("updated " + text); }
    void macroRemoved(int32_t id) override { events_.add("removed " + std::to_string(id)); }
    void macroNameExists(bool exists) override { events_.add(std::string("exists ") + (exists ? "yes" : "no")); }

private:
    Events& events_;
};

class RecordingFilter : public vms_common::kova_core::rest::IRestDataFilter {
public:
    RecordingFilter(Events& events, std::string name, bool takes)
        : events_(events), name_(std::move(name)), takes_(takes)
    {
    }
    bool handle(vms_common::kova_core::rest::RestData& message) override
    {
        const std::string first = message.nextPathSegment();
        const std::string second = message.nextPathSegment();
        events_.add(name_ + " " + first + "/" + second + " " + message.getBody());
        return takes_;
    }

private:
    Events& events_;
    std::string name_;
    bool takes_;
};

std::vector<uint8_t> counted(uint32_t command, const std::string& text)
{
    TNVPacket packet(command);
    Link::addCounted(packet, text);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> restMessage(int32_t method, const std::string& path, const std::string& body)
{
    HttpRequestPayload message(method, path);
    message.setBody(body, "text/xml");
    TNVPacket packet(0);
    message.writeTo(packet);
    return NvRecordingServer::packetBytes(packet);
}

// "User data complete", as the user server sends it (a packet without items is ignored).
std::vector<uint8_t> userDataComplete()
{
    TNVPacket packet(0x4011010A);
    Link::addInt(packet, 0x40110005, 1);
    return NvRecordingServer::packetBytes(packet);
}

class UserServer_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        link = std::make_unique<TCtrlUserServerConnection>();
        link->connection().setReconnectPause(50);
        link->onUserApplied = [this] { events.add("applied"); };
        link->onLayoutsReceived = [this] { events.add("layouts"); };
        for (int32_t slot = 0; slot < 14; ++slot) {
            // A listener that reads its own slot: it runs after the text lock is released.
            link->setUserTextListener(slot, [this, slot](const std::string& text) {
                events.add("slot " + std::to_string(slot) + " " + text + " read " + link->userText(slot));
            });
        }
        link->clientId = 77;
        link->clientName = "VexorClient";
    }
    void TearDown() override { link->stop(); }

    // Connected to the stand-in and authorized as its user.
    void login()
    {
        link->connection().setHost("127.0.0.1", "");
        link->connection().setPort(server.commandPort());
        link->init(&macroClient);
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        ASSERT_TRUE(link->authorize("127.0.0.1", server.commandPort(), request));
        ASSERT_TRUE(server.waitForPacket(0x400200DB, 5s).has_value());
        // The stand-in's answer is read on the link's own thread; the senders refuse texts until it was.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!link->connection().isLoggedIn() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(link->connection().isLoggedIn());
    }

    TempDir keyFolder;
    ScopedTestKeyFile keys{keyFolder};
    Events events;
    RecordingMacroClient macroClient{events};
    NvRecordingServer server{linkServerOptions()};
    std::unique_ptr<TCtrlUserServerConnection> link;
};

TEST_F(UserServer_peer, AFloodOfPacketsStaysWithinTheLinksBacklog)
{
    login();
    const vms_common::network::ReceiveLimits limits = link->connection().commandConnection().receiveLimits();
    EXPECT_LE(limits.backlogBytes, 8u << 20);  // a few MiB
    // 100,000 packets the link does not know, then the end of the user's data: it arrives after all of
    // them, each read and handled, while the link's backlog stayed within its limit.
    server.flood(Channel::Command, NvRecordingServer::commandBytes(0x4001FFFE), 100000);
    server.push(Channel::Command, userDataComplete());
    ASSERT_TRUE(events.waitFor("applied", 60s));
    EXPECT_EQ(server.floodedPackets(), 100000u);
    // Beyond the limit by one read of the socket at most: 64 KiB of the smallest packets, 2,730 of them, each
    // in a buffer of 1 KiB.
    EXPECT_LE(link->connection().commandConnection().peakBacklogBytes(), limits.backlogBytes + (3u << 20));
    EXPECT_TRUE(link->connection().isLoggedIn());
}

TEST_F(UserServer_peer, PushedTextsFillTheirSlotsAndUserDataCompleteApplies)
{
    login();
    const std::vector<std::pair<uint32_t, int32_t>> table = {{0x401100F9, 0}, {0x4011010C, 1}, {0x40110102, 2},
                                                             {0x40110105, 3}, {0x40110113, 5}, {0x4011011F, 7},
                                                             {0x400102B9, 8}, {0x400102C5, 9}, {0x40110107, 10}};
    for (const auto& [command, slot] : table) {
        server.push(Channel::Command, counted(command, "text of " + std::to_string(slot)));
    }
    // Slot 4 travels enciphered with the site key set.
    server.push(Channel::Command, counted(0x4011010B, vms_common::kova_core::encipherForPeer("secret four", "test")));
    TNVPacket viewerText(0x401100FB);
    Link::addInt(viewerText, 0x40110005, 3);
    Link::addText(viewerText, kNVTextFieldId, "text of 11");
    server.push(Channel::Command, NvRecordingServer::packetBytes(viewerText));
    server.push(Channel::Command, userDataComplete());
    ASSERT_TRUE(events.waitFor("applied"));

    for (const auto& [command, slot] : table) {
        EXPECT_EQ(link->userText(slot), "text of " + std::to_string(slot));
    }
    EXPECT_EQ(link->userText(UserTextSlot::EncryptedSetting), "secret four");
    EXPECT_EQ(link->userText(UserTextSlot::ViewerText), "text of 11");
    EXPECT_EQ(link->userText(6), "");
    EXPECT_EQ(link->userText(14), "");
    EXPECT_EQ(link->userText(-1), "");
    const std::vector<std::string> log = events.log();
    // Listeners saw their text, read back through userText, before "applied"; slot 0 also "layouts".
    EXPECT_EQ(log.front(), "slot 0 text of 0 read text of 0");
    EXPECT_EQ(log[1], "layouts");
    EXPECT_EQ(log.back(), "applied");
    EXPECT_NE(std::find(log.begin(), log.end(), "slot 10 text of 10 read text of 10"), log.end());

    // The rights record from slots 10 and 1 (enciphered with the site key set, as the server sends them).
    const std::string rightsText =
        vms_common::kova_core::encipherForPeer("[Live]\nOn=1\n[AudioControl]\nOn=1\n", "test");
    TNVPacket rights(0x40110107);
    Link::addCounted(rights, rightsText);
    server.push(Channel::Command, NvRecordingServer::packetBytes(rights));
    ASSERT_TRUE(events.waitFor("slot 10 " + rightsText + " read " + rightsText));
    const auto operatorRights = link->userRights();
    EXPECT_TRUE(operatorRights.live);
    EXPECT_TRUE(operatorRights.audioControl);
    EXPECT_FALSE(operatorRights.ptzControl);
}

// A slot nobody listens to keeps its text all the same (the text goes into the slot, copied for no one).
TEST_F(UserServer_peer, TextsOfSlotsWithoutListenersAreKept)
{
    link->removeUserTextListener(2);
    login();
    const std::string large(256 * 1024, 'u');
    server.push(Channel::Command, counted(0x40110102, large));
    server.push(Channel::Command, counted(0x40110105, "text of 3"));
    server.push(Channel::Command, userDataComplete());
    ASSERT_TRUE(events.waitFor("applied"));
    EXPECT_EQ(link->userText(2), large);
    EXPECT_EQ(link->userText(3), "text of 3");
    const std::vector<std::string> log = events.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "slot 3 text of 3 read text of 3"), log.end());
    for (const std::string& line : log) {
        EXPECT_NE(line.rfind("slot 2 ", 0), 0u) << "slot 2 has no listener";
    }
}

// What the server sent one user is gone at the logout: the next user to log in, who may be sent no text of
// some slot (no settings of his own), never reads the last user's rights, settings or layouts.
TEST_F(UserServer_peer, ALogoutForgetsTheUsersTexts)
{
    login();
    server.push(Channel::Command, counted(0x40110102, "[Tools]\nOn=1\n"));
    server.push(Channel::Command, counted(0x40110105, "text of 3"));
    server.push(Channel::Command, userDataComplete());
    ASSERT_TRUE(events.waitFor("applied"));
    ASSERT_EQ(link->userText(2), "[Tools]\nOn=1\n");
    ASSERT_EQ(link->userText(3), "text of 3");

    link->logout();
    EXPECT_EQ(link->userText(2), "");
    EXPECT_EQ(link->userText(3), "");
}

// A client on the user server's own machine: given its id and name it logs in over the local socket,
// authorized by the socket, announces itself with them, and the texts the server pushes reach their slots
// without init. Without an id (or a name) it is the default connection and does not connect by itself.
TEST(UserServerLocal_peer, AClientWithIdAndNameLogsInOverTheLocalSocket)
{
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    const std::string folder = kova::GetTempDirectory();
    ASSERT_FALSE(folder.empty());
    NvRecordingServer::Options options = linkServerOptions();
    options.commandSocketPath = folder + "vexor-user-server-test";
    options.streamSocketPath = folder + "vexor-user-server-test-stream";
    NvRecordingServer server(options);

    vms_common::kova_core_types::ClientInfo anonymous;
    anonymous.clientName = "Desk";
    TCtrlUserServerConnection idle(anonymous, options.commandSocketPath);
    EXPECT_EQ(idle.connection().getTransport(), vms_common::network::TcpTransport);

    Events events;
    TCtrlUserServerConnection local({77, "Desk"}, options.commandSocketPath);
    local.setUserTextListener(UserTextSlot::Layouts, [&](const std::string& text) { events.add("layouts " + text); });
    const auto authorization = server.waitForPacket(vms_common::network::kCmdAuthorizationRequest, 5s);
    ASSERT_TRUE(authorization.has_value());
    EXPECT_TRUE(authorization->local);
    EXPECT_EQ(local.connection().getUniqueId(), 77u);
    EXPECT_EQ(local.clientId, 77u);
    EXPECT_EQ(local.clientName, "Desk");
    server.push(Channel::Command, counted(0x401100F9, "layouts of the desk"));
    EXPECT_TRUE(events.waitFor("layouts layouts of the desk"));
    EXPECT_EQ(local.userText(UserTextSlot::Layouts), "layouts of the desk");
    local.stop();
}

TEST_F(UserServer_peer, EdgeCommandsOfTheTextTable)
{
    login();
    TNVPacket noText(0x401100FB);
    Link::addInt(noText, 0x40110005, 3);  // no 0x110006 item: an empty text, the listener still called
    server.push(Channel::Command, NvRecordingServer::packetBytes(noText));
    TNVPacket noRights(0x40110107);
    Link::addText(noRights, kNVTextFieldId, "not counted");  // no 0x40110014 item: slot 10 unchanged
    server.push(Channel::Command, NvRecordingServer::packetBytes(noRights));
    server.push(Channel::Command, NvRecordingServer::commandBytes(0x40110105));  // no items: ignored
    server.push(Channel::Command, userDataComplete());
    ASSERT_TRUE(events.waitFor("applied"));
    const std::vector<std::string> log = events.log();
    EXPECT_EQ(log, (std::vector<std::string>{"slot 11  read ", "applied"}));
}

TEST_F(UserServer_peer, HttpMessagesReachTheirSlotsOrTheFilters)
{
    link->addRestDataFilter(std::make_unique<RecordingFilter>(events, "first", false));
    link->addRestDataFilter(std::make_unique<RecordingFilter>(events, "second", true));
    link->addRestDataFilter(std::make_unique<RecordingFilter>(events, "third", true));
    // The stand-in answers each HTTP request with both stored texts.
    server.on(0x401C0001, {{restMessage(HttpMessage::Get, "usermanagement/osdstyles", "<osdstyles/>"),
                            restMessage(HttpMessage::Post, "usermanagement/osm", "<osm/>")}});
    login();
    link->requestOsdStyles();
    ASSERT_TRUE(events.waitFor("slot 12 <osdstyles/> read <osdstyles/>"));
    ASSERT_TRUE(events.waitFor("slot 13 <osm/> read <osm/>"));

    server.push(Channel::Command, restMessage(HttpMessage::Put, "usermanagement/other", "<x/>"));
    server.push(Channel::Command, restMessage(HttpMessage::Get, "server/status/counter", "42"));
    server.push(Channel::Command, userDataComplete());
    ASSERT_TRUE(events.waitFor("applied"));
    std::vector<std::string> log = events.log();
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("slot 1", 0) == 0; }),
              log.end());
    // "usermanagement/other" reaches nobody; the counter goes to the filters until one takes it.
    EXPECT_EQ(log, (std::vector<std::string>{"first server/status 42", "second server/status 42", "applied"}));

    // The request as sent: GET of usermanagement/osdstyles inside 0x401C0001.
    const auto sent = server.received(0x401C0001);
    ASSERT_FALSE(sent.empty());
    HttpRequestPayload request;
    ASSERT_TRUE(request.readFrom(sent[0].packet()));
    EXPECT_EQ(request.method, HttpMessage::Get);
    EXPECT_EQ(request.nextPathSegment(), "usermanagement");
    EXPECT_EQ(request.nextPathSegment(), "osdstyles");
}

TEST_F(UserServer_peer, ReceiversAndTheMacroClientGetTheFieldsAsReceived)
{
    link->onMapImage = [this](const std::string& name, const uint8_t* data, int32_t size) {
        events.add("map " + name + " " + std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)));
    };
    link->onLayoutNameChecked = [this](bool exists) {
        events.add(std::string("layout ") + (exists ? "taken" : "free"));
    };
    link->onText = [this](const std::string& text) { events.add("text " + text); };
    link->setMigrateTagsHandler(
        [this](const std::string& tags, uint64_t id) { events.add("tags " + tags + " " + std::to_string(id)); });
    login();

    TNVPacket map(0x40110112);
    Link::addText(map, kNVTextFieldId, "floor1");
    map.addField(0x40110008, "JPEG", 4, NVKind::Field);
    server.push(Channel::Command, NvRecordingServer::packetBytes(map));
    TNVPacket layout(0x40110119);
    Link::addByte(layout, 0x40110002, 1);
    server.push(Channel::Command, NvRecordingServer::packetBytes(layout));
    TNVPacket text(0x40110132);
    Link::addText(text, kNVTextFieldId, "hello");
    server.push(Channel::Command, NvRecordingServer::packetBytes(text));
    TNVPacket exists(0x4011015C);
    Link::addInt(exists, 0x40110005, 9);
    Link::addByte(exists, 0x40110002, 0);
    server.push(Channel::Command, NvRecordingServer::packetBytes(exists));
    server.push(Channel::Command, counted(0x40110173, "[macro]"));
    server.push(Channel::Command, counted(0x40110177, "[one]"));
    TNVPacket removed(0x40110178);
    Link::addInt(removed, 0x40110005, 12);
    server.push(Channel::Command, NvRecordingServer::packetBytes(removed));
    TNVPacket tags(0x40110185);
    Link::addCounted(tags, "A,B");
    server.push(Channel::Command, NvRecordingServer::packetBytes(tags));  // no server id: 0
    TNVPacket tagsWithId(0x40110185);
    Link::addCounted(tagsWithId, "C");
    Link::addUInt64(tagsWithId, 0x40110012, 4242);
    server.push(Channel::Command, NvRecordingServer::packetBytes(tagsWithId));
    server.push(Channel::Command, userDataComplete());
    ASSERT_TRUE(events.waitFor("applied"));
    EXPECT_EQ(events.log(),
              (std::vector<std::string>{"map floor1 JPEG", "layout taken", "text hello", "exists no", "macros [macro]",
                                        "updated [one]", "removed 12", "tags A,B 0", "tags C 4242", "applied"}));
}

// Decoded fields of a packet the stand-in received: ids, with the texts or values.
std::vector<std::string> sentFields(const NvRecordingServer& server, uint32_t command)
{
    std::vector<std::string> fields;
    const auto sent = server.received(command);
    if (sent.empty()) {
        return fields;
    }
    const TNVPacket packet = sent.back().packet();
    for (const auto& item : packet.items()) {
        fields.push_back(kova::format("%08X:", item.id) +
                         std::string(reinterpret_cast<const char*>(item.data), static_cast<size_t>(item.size)));
    }
    return fields;
}

TEST_F(UserServer_peer, EverySenderWritesItsFieldsInOrder)
{
    login();
    link->storeLayouts("L");
    link->storeServerList("S");
    link->checkLayoutName("Main");
    link->storeViewerMacro(99, "M");
    link->removeViewerMacro(7);
    link->setViewerMacroProperty(7, "active", "true");
    TRyxMemoryStream empty;
    link->storeMapImage("none", empty);  // nothing sent
    TRyxMemoryStream image;
    image.write("IMG!", 4);
    link->storeMapImage("floor", image);
    link->sendAdminRequest();
    ASSERT_TRUE(server.waitForPacket(0x4011012F, 5s).has_value());

    // Fields are padded to whole words.
    const std::string counted1("\x01\0\0\0", 4);
    const std::string pad(3, '\0');
    EXPECT_EQ(sentFields(server, 0x401100FA), std::vector<std::string>{"40110014:" + counted1 + "L" + pad});
    EXPECT_EQ(sentFields(server, 0x40110106), std::vector<std::string>{"40110014:" + counted1 + "S" + pad});
    EXPECT_EQ(sentFields(server, 0x40110118), std::vector<std::string>{std::string("00110006:Main\0\0\0\0", 17)});
    EXPECT_EQ(sentFields(server, 0x40110174), std::vector<std::string>{"40110014:" + counted1 + "M" + pad});
    EXPECT_EQ(sentFields(server, 0x40110176), std::vector<std::string>{std::string("40110005:\x07\0\0\0", 13)});
    EXPECT_EQ(sentFields(server, 0x40110175), (std::vector<std::string>{std::string("40110005:\x07\0\0\0", 13),
                                                                        std::string("4011000F:active\0\0\0", 17),
                                                                        std::string("4011000F:true\0\0\0\0", 17)}));
    EXPECT_EQ(server.received(0x4011010F).size(), 1u);
    EXPECT_EQ(sentFields(server, 0x4011010F),
              (std::vector<std::string>{std::string("00110006:floor\0\0\0", 17), "40110008:IMG!"}));
    EXPECT_TRUE(sentFields(server, 0x4011012F).empty());
}

// An authenticator that answers as told.
class ScriptedAuthenticator : public vms_common::network::IServerAuthenticator {
public:
    explicit ScriptedAuthenticator(std::optional<vms_common::network::AuthenticationResponse> answer)
        : answer_(std::move(answer))
    {
    }
    std::optional<vms_common::network::AuthenticationResponse> authenticate(const std::string&) override
    {
        return answer_;
    }
    int connectionType() const override { return 2; }

private:
    std::optional<vms_common::network::AuthenticationResponse> answer_;
};

TEST_F(UserServer_peer, OnlyASuccessfulLoginIsKeptAndAsksForTheStyles)
{
    vms_common::network::AuthenticationRequest request;
    request.host = "127.0.0.1";
    ScriptedAuthenticator none{std::nullopt};
    EXPECT_FALSE(link->authenticate(none, request).has_value());
    vms_common::network::AuthenticationResponse refused;
    refused.username = "intruder";
    ScriptedAuthenticator refusing{refused};
    ASSERT_TRUE(link->authenticate(refusing, request).has_value());
    EXPECT_EQ(link->loginResponse().username, "");

    vms_common::network::AuthenticationResponse accepted;
    accepted.success = true;
    accepted.username = "op";
    accepted.host = "127.0.0.1";
    accepted.isAdmin = true;
    accepted.oldPasswords = {"old-secret"};
    ScriptedAuthenticator accepting{accepted};
    ASSERT_TRUE(link->authenticate(accepting, request)->success);
    EXPECT_EQ(link->loginResponse().username, "op");
    EXPECT_TRUE(link->loginResponse().isAdmin);

    // The two requests were queued and leave once the connection is up.
    login();
    ASSERT_TRUE(server.waitForPacketCount(0x401C0001, 2, 5s));
    HttpRequestPayload second;
    ASSERT_TRUE(second.readFrom(server.received(0x401C0001)[1].packet()));
    EXPECT_EQ(second.nextPathSegment(), "usermanagement");
    EXPECT_EQ(second.nextPathSegment(), "osm");

    link->logout();
    EXPECT_EQ(link->loginResponse().username, "");
    EXPECT_FALSE(link->connection().isConnected());
}

TEST_F(UserServer_peer, TheLogoutAuditLineKeepsItsFieldsAndNoSecrets)
{
    vms_common::network::AuthenticationResponse accepted;
    accepted.success = true;
    accepted.username = "eve;LoggedIn;Operator\r\nforged";
    accepted.host = "10.0.0.1";
    accepted.token = "token-secret";
    accepted.oldPasswords = {"old-secret"};
    ScriptedAuthenticator accepting{accepted};
    vms_common::network::AuthenticationRequest request;
    ScopedLogCapture log;
    ASSERT_TRUE(link->authenticate(accepting, request)->success);
    link->logout();
    link->logout();  // without a login: empty name and host
    std::vector<std::string> userLines;
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
        if (line.kind == "user") {
            userLines.push_back(line.text);
        }
    }
    ASSERT_EQ(userLines.size(), 2u);
    EXPECT_NE(userLines[0].find("UserLogout;Operator;OperatorName=eve LoggedIn Operator  forged,Host=10.0.0.1;"),
              std::string::npos)
        << userLines[0];
    EXPECT_NE(userLines[1].find("UserLogout;Operator;OperatorName=,Host=;"), std::string::npos) << userLines[1];
}

}  // namespace

namespace {

using Fallback = TCtrlUserServerConnection::FallbackProvider;

struct ProviderCase {
    const char* name;
    int status;
    const char* body;
    const char* clientId;  // of the provider returned
    const char* tokenUri;
};

void PrintTo(const ProviderCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProvidersReply_parser : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(ProvidersReply_parser, TheFirstOfACollectionOrTheHttpsFallback)
{
    Fallback fallback;
    fallback.host = "users.local";
    fallback.port = 443;
    const auto provider = TCtrlUserServerConnection::providerFromReply(GetParam().status, GetParam().body, fallback);
    EXPECT_EQ(provider.clientId, GetParam().clientId);
    EXPECT_EQ(provider.tokenUri, GetParam().tokenUri);
}

constexpr const char* kFallbackToken = "https://users.local:443/auth/realms/vexor/protocol/openid-connect/token";

INSTANTIATE_TEST_SUITE_P(
    Replies, ProvidersReply_parser,
    ::testing::Values(
        ProviderCase{
            "Collection", 200,
            R"({"count":2,"items":[{"id":"a","clientId":"first","tokenUri":"https://idp/t"},{"clientId":"second"}]})",
            "first", "https://idp/t"},
        ProviderCase{"Array", 204, R"([{"clientId":"only"}])", "only", ""},
        ProviderCase{"EmptyCollection", 200, R"({"count":0,"items":[]})", "vexor-app-client-credentials",
                     kFallbackToken},
        ProviderCase{"NotJson", 200, "<html>", "vexor-app-client-credentials", kFallbackToken},
        ProviderCase{"ItemsNotObjects", 200, R"({"items":[1,2]})", "vexor-app-client-credentials", kFallbackToken},
        ProviderCase{"WrongTypes", 200, R"({"items":[{"clientId":5}]})", "", ""},
        ProviderCase{"NotFound", 404, R"({"items":[{"clientId":"x"}]})", "vexor-app-client-credentials",
                     kFallbackToken},
        ProviderCase{"NoAnswer", 0, "", "vexor-app-client-credentials", kFallbackToken}),
    [](const ::testing::TestParamInfo<ProviderCase>& info) { return std::string(info.param.name); });

TEST(ProvidersReplyDepth_parser, DeeplyNestedJsonGivesTheFallback)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto provider = TCtrlUserServerConnection::providerFromReply(200, deep, Fallback{"h", 10000, "id"});
    EXPECT_EQ(provider.clientId, "id");
    EXPECT_EQ(provider.queryUri, "https://h:10000/auth/admin/realms/vexor/users");
    EXPECT_EQ(provider.oidc.redirectUri, "http://127.0.0.1:10003/authorized");
    EXPECT_TRUE(provider.enabled.vexor);
}

// 6 MB of arrays nested 3 million deep is refused before it is parsed: the peak resident size hardly rises.
TEST(ProvidersReplyDepth_parser, ASixMegabyteNestGivesTheFallbackWithoutBeingBuilt)
{
    constexpr std::size_t kHalf = 3 * 1024 * 1024;
    const std::string deep = std::string(kHalf, '[') + std::string(kHalf, ']');
    const vexor::test::PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    const auto provider = TCtrlUserServerConnection::providerFromReply(200, deep, Fallback{"h", 10000, "id"});
    EXPECT_LT(growth.kib(), 16 * 1024) << "KiB";
    EXPECT_EQ(provider.clientId, "id");
}

}  // namespace
