// The decoder control's lists and the layout's moves between a decoder (a scripted HTTP peer of our own)
// and the viewports' model.
#include "client/monitors/decoders/decoder_models.h"
#include "client/monitors/decoders/decoder_rest_client.h"

#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/raw_http_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using vexor::test::RawHttpPeer;

RawHttpPeer::Reply modelsReply(const std::string& headers, const std::string& body)
{
    return {"HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
            false};
}

// Counts the notifications of a model.
class ModelsCountingView : public GenericView {
public:
    void update(const GenericModel*) override { ++updates; }
    int updates = 0;
};

class DecoderModels_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.setHost("127.0.0.1");
        client.setPort(peer.port());
        layout.addView(&view);
    }
    void TearDown() override { layout.removeView(&view); }
    // Login, then the monitors reply, then the viewports reply of monitor 0 (and of any further monitor).
    void script(const std::string& monitors, const std::string& viewPorts)
    {
        peer.setReplies(
            {modelsReply("Set-Cookie: s=1\r\n", ""), modelsReply("", monitors), modelsReply("", viewPorts)});
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    RawHttpPeer peer;
    decoder::RestClient client;
    decoder::LayoutModel layout;
    ModelsCountingView view;
};

TEST_F(DecoderModels_peer, TheFirstMonitorsKindGivesTheGridAndItsAddresses)
{
    script(R"([{"Key": 5, "Value": {"Layout": {"Kind": 22}}}])",
           R"([{"Value": {"ConnectionUri": "rtsp://a"}}, {"Value": {"ConnectionUri": "rtsp://b"}},
               {"Value": {"ConnectionUri": "rtsp://c"}}])");
    layout.setLayout(1);
    layout.setViewPort(0, "Lobby", "rtsp://x");
    view.updates = 0;
    decoder::syncLayoutModel(client, layout);
    EXPECT_EQ(layout.dimension, 2);
    ASSERT_EQ(layout.items.size(), 4U);
    const std::vector<std::string> addresses = {"rtsp://a", "rtsp://b", "rtsp://c", ""};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(layout.items[i].index, static_cast<int32_t>(i));
        EXPECT_EQ(layout.items[i].connectionUri, addresses[i]);
        // A camera's name does not outlive a synchronisation.
        EXPECT_TRUE(layout.items[i].name.empty());
    }
    EXPECT_EQ(view.updates, 2);
}

TEST_F(DecoderModels_peer, KindsAndRepliesWithoutAGrid)
{
    struct Case {
        const char* monitors;
        int32_t dimension;
    };
    const std::vector<Case> cases = {
        {R"([{"Key": 0, "Value": {"Layout": {"Kind": 44}}}])", 0},
        {"[]", 0},
        {"", -1},
    };
    for (const Case& c : cases) {
        script(c.monitors, "[]");
        client.setHost("127.0.0.1");
        decoder::syncLayoutModel(client, layout);
        EXPECT_EQ(layout.dimension, c.dimension) << c.monitors;
        EXPECT_TRUE(layout.items.empty()) << c.monitors;
    }
}

TEST(DecoderModels, ADecoderThatDoesNotAnswerGivesNoGrid)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    uint16_t closedPort = 0;
    {
        RawHttpPeer gone;
        closedPort = gone.port();
    }
    decoder::RestClient client;
    client.setHost("127.0.0.1");
    client.setPort(closedPort);
    decoder::LayoutModel layout;
    layout.setLayout(3);
    decoder::syncLayoutModel(client, layout);
    EXPECT_EQ(layout.dimension, -1);
    EXPECT_TRUE(layout.items.empty());
}

TEST_F(DecoderModels_peer, ThePushesWriteMonitorZeroOnly)
{
    peer.setReplies({modelsReply("Set-Cookie: s=1\r\n", ""), modelsReply("", "")});
    for (int32_t none : {4, 0, -1}) {
        layout.setLayout(none);
        decoder::pushLayoutKind(client, layout);
    }
    decoder::pushViewPort(client, layout, 0);
    EXPECT_TRUE(peer.requests().empty());
    layout.setLayout(3);
    decoder::pushLayoutKind(client, layout);
    layout.setViewPort(8, "Gate", "rtsp://gate");
    decoder::pushViewPort(client, layout, 8);
    ASSERT_TRUE(peer.waitForRequests(3, std::chrono::seconds(20)));
    const std::vector<std::string> sent = peer.requests();
    EXPECT_EQ(sent[1].rfind("PUT /rest/monitors/0 HTTP/1.1\r\n", 0), 0U);
    EXPECT_NE(sent[1].find(R"({"Layout": {"Kind": 33}})"), std::string::npos);
    EXPECT_EQ(sent[2].rfind("PUT /rest/monitors/0/viewports/8 HTTP/1.1\r\n", 0), 0U);
    EXPECT_NE(sent[2].find(R"({"ConnectionUri": "rtsp://gate"})"), std::string::npos);
}

TEST(DecoderModels, FindingADecoderByAddressThenName)
{
    DecoderModel decoders;
    decoders.items = {{"Hall", "10.0.0.1"}, {"Hall", "10.0.0.2"}, {"Gate", "10.0.0.3"}};
    struct Case {
        Decoder query;
        int current;
    };
    const std::vector<Case> cases = {
        {{"Hall", "10.0.0.2"}, 1}, {{"Hall", ""}, 0}, {{"Gate", "10.9.9.9"}, -1}, {{"", ""}, -1}, {{"", "10.0.0.3"}, 2},
    };
    for (const Case& c : cases) {
        decoders.current = 1;
        decoders.find(c.query);
        EXPECT_EQ(decoders.current, c.current) << c.query.name << " " << c.query.address;
    }
    decoders.current = 7;
    decoders.fixCurrent();
    EXPECT_EQ(decoders.current, 0);
    DecoderModel none;
    none.fixCurrent();
    EXPECT_EQ(none.current, -1);
}

TEST(DecoderModels, TheKindTable)
{
    const std::vector<std::pair<int32_t, int32_t>> kinds = {{11, 1}, {22, 2}, {33, 3}, {44, 0}, {0, 0}, {-11, 0}};
    for (const auto& [kind, dimension] : kinds) {
        EXPECT_EQ(decoder::dimensionOfLayoutKind(kind), dimension) << kind;
    }
    EXPECT_EQ(decoder::layoutKindOfDimension(2), 22);
    EXPECT_EQ(decoder::layoutKindOfDimension(0), 0);
    EXPECT_EQ(decoder::layoutKindOfDimension(4), 0);
}

}  // namespace
