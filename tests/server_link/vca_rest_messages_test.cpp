// A camera's analytics configuration through its recording server: the requests as the recording-server
// stand-in receives them (packets typed by hand), documents stored by PUTs and read back by a fresh
// receiver over a real session, the answers a receiver refuses or ignores, and the camera's exceptions.
// Answers reach the receivers as the main controller hands them on: posted by the session's thread,
// taken on the test's thread, "server" and "devices" read off their path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/analytics/vca_rest_messages.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_posts.h"
#include "tests/model/vca_golden_models.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/server_link/client_test_support.h"

namespace vca_rest_messages_test {

using namespace vexor::test;
using namespace vexor::test::vca;
using vms_common::kova_core::VcaXmlConverter;
using vms_common::kova_core_client::kObjectHttpReply;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::RestMessageReceiverVca;
using vms_common::kova_core_client::RestMessageSenderVca;
using vms_common::kova_core_client::RestPacketObject;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::HttpMessage;
using vms_common::network::HttpRequestPayload;
using Bytes = std::vector<uint8_t>;
using Channel = NvRecordingServer::Channel;

constexpr uint32_t kVcaRestCommand = 0x401C0001;

// GET server/devices/12/vca/object/<resource> (settings or rulesets, eight letters each): the head text of
// 51 characters with its zero in 13 words, and the empty counted body.
Bytes vcaGetPacket(const std::string& resource)
{
    Bytes bytes = {
        0x60, 0x00, 0x00, 0x00,  // length 96
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x20,  // command item: 19 words
        0x01, 0x00, 0x1C, 0x40,  // 0x401C0001
        0x0E, 0x00, 0x00, 0x20,  // field: 14 words
        0x02, 0x00, 0x1C, 0x40,  // 0x401C0002
    };
    const std::string head = "GET /server/devices/12/vca/object/" + resource + " KOVA/1.0";
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.push_back(0);  // the zero that ends the text fills the last word
    const Bytes body = {
        0x02, 0x00, 0x00, 0x20,  // field: 2 words
        0x14, 0x00, 0x11, 0x40,  // 0x40110014
        0x00, 0x00, 0x00, 0x00,  // no bytes
    };
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Counts the full refreshes a model gives its views.
struct VcaRestView : GenericView {
    void update(const GenericModel*) override { ++updates; }
    int updates = 0;
};

// The models, sender and receiver a controller of one kind owns.
struct VcaRestCamera {
    explicit VcaRestCamera(const std::string& kind, int32_t device = 12)
        : sender(&ruleSets, &vcaSettings, &dorskSettings, kind),
          receiver(&ruleSets, &vcaSettings, &dorskSettings, kind), deviceId(device)
    {
        ruleSets.addView(&view);
        vcaSettings.addView(&view);
        dorskSettings.addView(&view);
    }

    RuleSets ruleSets;
    PelmarVcaSettings vcaSettings;
    DorskSettings dorskSettings;
    RestMessageSenderVca sender;
    RestMessageReceiverVca receiver;
    VcaRestView view;
    int32_t deviceId;
};

class VcaRest_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.state.uniqueId = "7";
        link.answerStartupRequests();
        session = makeLinkSession(server);
        ASSERT_TRUE(loginLinkSession(*session));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        // State 24 follows the settings packet once the session holds the server id.
        ASSERT_TRUE(posts.waitFor(24));
        ASSERT_EQ(session->ServerId(), 7u);
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(session.get());
    }
    void TearDown() override
    {
        if (session) {
            session->Connection().Stop();
        }
    }

    // Waits for `count` further answers and hands each, as the routing above the controllers does, to the
    // receiver; returns what receive said for each.
    std::vector<bool> deliver(size_t count, RestMessageReceiverVca& receiver, int32_t deviceId)
    {
        const size_t wanted = handed_ + count;
        EXPECT_TRUE(posts.waitFor(kObjectHttpReply, wanted, 10s)) << wanted;
        std::vector<bool> taken;
        const auto replies = posts.posts(kObjectHttpReply);
        for (; handed_ < replies.size() && handed_ < wanted; ++handed_) {
            const auto object = std::static_pointer_cast<RestPacketObject>(replies[handed_].object);
            EXPECT_EQ(object->server, session.get());
            HttpRequestPayload& payload = *object->payload;
            payload.setReadIndex(0);
            EXPECT_EQ(payload.nextPathSegment(), "server");
            EXPECT_EQ(payload.nextPathSegment(), "devices");
            taken.push_back(receiver.receive(payload, deviceId));
        }
        return taken;
    }

    PostRecorder posts;
    NvRecordingServer server{linkServerOptions()};
    RecordingServerLink link{server};
    CameraAnalytics camera{server, 12};
    std::unique_ptr<TKovaServer> session;
    TKovaServerList servers{false};
    size_t handed_ = 0;
};

TEST_F(VcaRest_peer, RequestAllSendsTheTwoGetsInOrder)
{
    VcaRestCamera vca("vca");
    vca.sender.serverList = &servers;
    // Nothing leaves for a server the list does not hold, nor from a sender without a list.
    vca.sender.requestAll(8, 12);
    VcaRestCamera unlisted("vca");
    unlisted.sender.requestAll(7, 12);
    vca.sender.requestAll(7, 12);
    ASSERT_TRUE(server.waitForPacketCount(kVcaRestCommand, 2, 5s));
    const auto sent = server.received(kVcaRestCommand);
    ASSERT_EQ(sent.size(), 2u);  // the requests above would have come first on the one connection
    EXPECT_EQ(sent[0].bytes, vcaGetPacket("settings"));
    EXPECT_EQ(sent[1].bytes, vcaGetPacket("rulesets"));
    // The camera has nothing stored yet: both answers are empty documents.
    EXPECT_EQ(deliver(2, vca.receiver, 12), (std::vector<bool>{true, true}));
    EXPECT_EQ(vca.ruleSets.current, -1);
    EXPECT_EQ(vca.view.updates, 2);
}

TEST_F(VcaRest_peer, PutsStoreDocumentsThatAFreshReceiverReadsBack)
{
    VcaRestCamera editor("vca");
    editor.sender.serverList = &servers;
    editor.ruleSets.add(goldenZoneRuleSet());
    editor.ruleSets.add(goldenMultizoneRuleSet());
    editor.ruleSets.add(goldenLeftObjectRuleSet());
    editor.vcaSettings.enabled = true;
    editor.vcaSettings.activeRuleSet = editor.ruleSets.items[0].fileName;
    editor.sender.putRuleSets(7, 12);
    editor.sender.putSettings(7, 12);
    ASSERT_TRUE(camera.waitForRequests(2, 5s));

    const VcaXmlConverter converter;
    const std::string list = converter.writeRuleSets(editor.ruleSets);
    const std::string settings = converter.writeVcaSettings(editor.vcaSettings);
    const auto requests = camera.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].head, "PUT /server/devices/12/vca/object/rulesets KOVA/1.0\r\nContent-Type: text/xml\r\n"
                                "Content-Length: " +
                                    std::to_string(list.size()));
    EXPECT_TRUE(requests[0].headTerminated);
    EXPECT_EQ(requests[0].body, list + std::string(1, '\0'));  // the text travels with its zero
    EXPECT_EQ(requests[1].head, "PUT /server/devices/12/vca/object/settings KOVA/1.0\r\nContent-Type: text/xml\r\n"
                                "Content-Length: " +
                                    std::to_string(settings.size()));
    EXPECT_EQ(camera.stored("vca", "rulesets"), list);
    EXPECT_EQ(camera.stored("vca", "settings"), settings);

    VcaRestCamera fresh("vca");
    fresh.sender.serverList = &servers;
    fresh.sender.requestAll(7, 12);
    EXPECT_EQ(deliver(2, fresh.receiver, 12), (std::vector<bool>{true, true}));
    ASSERT_EQ(fresh.ruleSets.items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fresh.ruleSets.items[i], editor.ruleSets.items[i]) << i;
    }
    EXPECT_EQ(fresh.ruleSets.current, 0);
    EXPECT_TRUE(fresh.vcaSettings.enabled);
    EXPECT_EQ(fresh.vcaSettings.activeRuleSet, editor.vcaSettings.activeRuleSet);
    EXPECT_EQ(fresh.view.updates, 2);
}

TEST_F(VcaRest_peer, CountingCamerasTakeTheirOwnForms)
{
    VcaRestCamera editor("dorsk");
    editor.sender.serverList = &servers;
    editor.ruleSets.add(goldenDorskRuleSet());
    editor.dorskSettings = goldenDorskSettings();
    editor.sender.putRuleSets(7, 12);
    editor.sender.putSettings(7, 12);
    // A sender of another kind sends its settings request without a body.
    VcaRestCamera other("privacy");
    other.sender.serverList = &servers;
    other.sender.putSettings(7, 12);
    ASSERT_TRUE(camera.waitForRequests(3, 5s));
    const auto requests = camera.requests();
    EXPECT_EQ(requests[1].head, "PUT /server/devices/12/dorsk/object/settings KOVA/1.0\r\nContent-Type: text/xml\r\n"
                                "Content-Length: " +
                                    std::to_string(golden("dorsk_settings.xml").size()));
    EXPECT_EQ(camera.stored("dorsk", "settings"), golden("dorsk_settings.xml"));
    EXPECT_EQ(requests[2].head, "PUT /server/devices/12/privacy/object/settings KOVA/1.0");
    EXPECT_EQ(requests[2].body, "");

    VcaRestCamera fresh("dorsk");
    fresh.sender.serverList = &servers;
    fresh.sender.requestAll(7, 12);
    EXPECT_EQ(deliver(2, fresh.receiver, 12), (std::vector<bool>{true, true}));
    ASSERT_EQ(fresh.ruleSets.items.size(), 1u);
    EXPECT_EQ(fresh.ruleSets.items[0], editor.ruleSets.items[0]);
    EXPECT_EQ(fresh.dorskSettings.algorithm, "yolo");
    EXPECT_FLOAT_EQ(fresh.dorskSettings.threshold, 45);
    EXPECT_EQ(fresh.dorskSettings.framerateFactor, 2);
}

TEST_F(VcaRest_peer, AnswersForOtherCamerasKindsAndResources)
{
    VcaRestCamera twelve("vca", 12);
    twelve.vcaSettings.activeRuleSet = "kept.xml";
    const std::string document = golden("vca_settings.xml");
    struct Case {
        std::string path;
        bool taken;
        bool changes;
    };
    const std::vector<Case> cases = {
        {"server/devices/13/vca/object/settings", false, false},
        {"server/devices/12/dorsk/object/settings", false, false},
        {"server/devices/12/vca/status/settings", true, false},
        {"server/devices/12/vca/object/thumbnail", true, false},
        {"server/devices/12", false, false},
        {"server/devices/0/vca/object/settings", false, false},
        // Without a device id the answer belongs to every receiver of its kind.
        {"server/devices/vca/object/settings", true, true},
    };
    for (const Case& c : cases) {
        server.push(Channel::Command, CameraAnalytics::answer("GET", c.path, document));
        twelve.vcaSettings.activeRuleSet = "kept.xml";
        const int updates = twelve.view.updates;
        EXPECT_EQ(deliver(1, twelve.receiver, 12), std::vector<bool>{c.taken}) << c.path;
        EXPECT_EQ(twelve.vcaSettings.activeRuleSet == "kept.xml", !c.changes) << c.path;
        EXPECT_EQ(twelve.view.updates, updates + (c.changes ? 1 : 0)) << c.path;
    }
    // The counting receiver of device 12 takes its own kind.
    VcaRestCamera counting("dorsk", 12);
    server.push(Channel::Command, CameraAnalytics::answer("GET", "server/devices/12/dorsk/object/settings",
                                                          golden("dorsk_settings.xml")));
    EXPECT_EQ(deliver(1, counting.receiver, 12), std::vector<bool>{true});
    EXPECT_FLOAT_EQ(counting.dorskSettings.threshold, 45);
}

TEST_F(VcaRest_peer, ExceptionsReachTheControllersHandler)
{
    VcaRestCamera vca("vca");
    vca.sender.serverList = &servers;
    std::vector<std::string> errors;
    vca.receiver.onException = [&](const std::string& what) { errors.push_back(what); };
    vca.ruleSets.add(goldenZoneRuleSet());
    camera.failNext("Rule set <Entrance> & its zones exceed the licence");
    camera.failNext(std::string(2000, 'x'));
    vca.sender.requestRuleSets(7, 12);
    vca.sender.requestSettings(7, 12);
    EXPECT_EQ(deliver(2, vca.receiver, 12), (std::vector<bool>{true, true}));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Rule set <Entrance> & its zones exceed the licence");
    EXPECT_EQ(errors[1], std::string(1024, 'x'));  // clipped
    EXPECT_EQ(vca.ruleSets.items.size(), 1u);  // an exception changes no model
    EXPECT_EQ(vca.view.updates, 0);

    // Without a handler the answer is taken and ignored.
    VcaRestCamera quiet("vca");
    server.push(Channel::Command, CameraAnalytics::answer("GET", "server/devices/12/vca/object/exception",
                                                          CameraAnalytics::exceptionBody("ignored")));
    EXPECT_EQ(deliver(1, quiet.receiver, 12), std::vector<bool>{true});
}

// ---- the receiver's path walk without a session

HttpRequestPayload vcaRestAnswer(const std::vector<std::string>& afterDevices, const std::string& body)
{
    HttpRequestPayload payload;
    std::vector<std::string> segments = {"server", "devices"};
    segments.insert(segments.end(), afterDevices.begin(), afterDevices.end());
    payload.setPathSegments(segments);
    payload.setBody(body, "text/xml");
    payload.nextPathSegment();
    payload.nextPathSegment();
    return payload;
}

TEST(VcaRest_parser, ReceiverPathWalk)
{
    struct Case {
        std::vector<std::string> path;
        bool taken;
        bool read;
    };
    const std::vector<Case> cases = {
        {{"12", "vca", "object", "settings"}, true, true},
        {{"012", "vca", "object", "settings"}, true, true},
        {{"12", "vca", "object", "settings", "extra"}, true, true},
        {{"12abc", "vca", "object", "settings"}, true, true},  // an unsigned decimal number with a tail
        {{"13", "vca", "object", "settings"}, false, false},
        {{"12", "dorsk", "object", "settings"}, false, false},
        {{"12"}, false, false},
        {{}, false, false},
        {{"vca", "object", "settings"}, true, true},
        {{"vca"}, true, false},
        {{"dorsk", "object", "settings"}, false, false},
        {{"12", "vca"}, true, false},
        {{"12", "vca", "Object", "settings"}, true, false},
        {{"12", "vca", "object"}, true, false},
        {{"18446744073709551628", "vca", "object", "settings"}, false, false},
        {{"-12", "vca", "object", "settings"}, false, false},
    };
    const std::string document = golden("vca_settings.xml");
    for (const Case& c : cases) {
        VcaRestCamera camera("vca");
        HttpRequestPayload payload = vcaRestAnswer(c.path, document);
        EXPECT_EQ(camera.receiver.receive(payload, 12), c.taken) << ::testing::PrintToString(c.path);
        EXPECT_EQ(camera.vcaSettings.enabled, c.read) << ::testing::PrintToString(c.path);
        EXPECT_EQ(camera.view.updates, c.read ? 1 : 0) << ::testing::PrintToString(c.path);
    }
    // A receiver notifies its views also when the document does not read.
    VcaRestCamera broken("vca");
    HttpRequestPayload garbage = vcaRestAnswer({"12", "vca", "object", "rulesets"}, "<rulesets><ruleset>");
    broken.ruleSets.add(goldenZoneRuleSet());
    EXPECT_TRUE(broken.receiver.receive(garbage, 12));
    EXPECT_EQ(broken.view.updates, 1);
    EXPECT_EQ(broken.ruleSets.items.size(), 1u);  // an unreadable list costs no rule sets
}

}  // namespace vca_rest_messages_test
