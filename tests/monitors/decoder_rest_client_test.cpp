// The hardware decoder's REST client against a scripted HTTP peer of our own: the login before the first
// request, the cookie on every later one, the header lines in their order, the bodies byte for byte, a new
// login after a refused request; and the replies' readers over odd and broken texts.
#include "client/monitors/decoders/decoder_rest_client.h"

#include "tests/common/recording_log_sink.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/raw_http_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using vexor::test::RawHttpPeer;

RawHttpPeer::Reply decoderReply(const std::string& status, const std::string& headers, const std::string& body)
{
    return {"HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                body,
            false};
}

const RawHttpPeer::Reply kDecoderLoginOk = decoderReply("200 OK", "Set-Cookie: session=abc; Path=/\r\n", "");

// The header lines of a request after the client's own four (Host, Accept, User-Agent, Connection).
std::vector<std::string> decoderExtraHeaders(const std::string& request)
{
    std::vector<std::string> lines;
    size_t start = request.find("Connection: Keep-Alive\r\n");
    if (start == std::string::npos) {
        return lines;
    }
    start += 24;
    const size_t end = request.find("\r\n\r\n", start - 2);
    while (start < end) {
        const size_t next = request.find("\r\n", start);
        lines.push_back(request.substr(start, next - start));
        start = next + 2;
    }
    return lines;
}

std::string decoderBody(const std::string& request)
{
    const size_t at = request.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : request.substr(at + 4);
}

class DecoderRestClient_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.setHost("127.0.0.1");
        client.setPort(peer.port());
    }
    std::vector<std::string> requests(size_t count)
    {
        EXPECT_TRUE(peer.waitForRequests(count, std::chrono::seconds(20)));
        return peer.requests();
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    RawHttpPeer peer;
    decoder::RestClient client;
};

TEST_F(DecoderRestClient_peer, TheFirstRequestLogsInAndLaterOnesCarryTheCookie)
{
    vexor::test::ScopedLogCapture log;
    peer.setReplies({kDecoderLoginOk, decoderReply("200 OK", "", "[]")});
    client.refreshMonitors();
    const std::vector<std::string> sent = requests(2);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].rfind("POST /rest/login HTTP/1.1\r\n", 0), 0U) << sent[0];
    EXPECT_EQ(decoderBody(sent[0]), R"({"UserName": "Admin", "Password": "4716"})");
    EXPECT_EQ(decoderExtraHeaders(sent[0]),
              (std::vector<std::string>{"Content-Type: application/json; charset=utf-8", "Content-Length: 41"}));
    EXPECT_EQ(sent[1].rfind("GET /rest/monitors HTTP/1.1\r\n", 0), 0U) << sent[1];
    EXPECT_EQ(decoderExtraHeaders(sent[1]),
              (std::vector<std::string>{"Content-Type: application/json; charset=utf-8", "Cookie: session=abc"}));
    EXPECT_TRUE(client.monitorsAnswered());
    EXPECT_EQ(client.monitorCount(), 0U);
    // The password goes to the decoder only.
    EXPECT_FALSE(log.sink().contains("4716"));

    // Writes: the body, its length and the cookie last.
    client.setLayoutKind(0, 22);
    client.setViewPortUri(0, 2, "rtsp://10.0.0.5/cam/1");
    const std::vector<std::string> writes = requests(4);
    ASSERT_EQ(writes.size(), 4U);
    EXPECT_EQ(writes[2].rfind("PUT /rest/monitors/0 HTTP/1.1\r\n", 0), 0U);
    EXPECT_EQ(decoderBody(writes[2]), R"({"Layout": {"Kind": 22}})");
    EXPECT_EQ(decoderExtraHeaders(writes[2]), (std::vector<std::string>{"Content-Type: application/json; charset=utf-8",
                                                                        "Content-Length: 24", "Cookie: session=abc"}));
    EXPECT_EQ(writes[3].rfind("PUT /rest/monitors/0/viewports/2 HTTP/1.1\r\n", 0), 0U);
    EXPECT_EQ(decoderBody(writes[3]), R"({"ConnectionUri": "rtsp://10.0.0.5/cam/1"})");

    // Another decoder: logged in anew.
    client.setHost("127.0.0.1");
    EXPECT_FALSE(client.isLoggedIn());
}

TEST_F(DecoderRestClient_peer, ARefusedRequestGetsOneNewLoginAndIsSentAgain)
{
    peer.setReplies({kDecoderLoginOk, decoderReply("401 Unauthorized", "", ""),
                     decoderReply("200 OK", "Set-Cookie: session=def\r\n", ""),
                     decoderReply("200 OK", "", R"([{"Key": 9, "Value": {"Layout": {"Kind": 22}}}])")});
    client.refreshMonitors();
    const std::vector<std::string> sent = requests(4);
    ASSERT_EQ(sent.size(), 4U);
    EXPECT_EQ(sent[2].rfind("POST /rest/login ", 0), 0U);
    EXPECT_NE(sent[3].find("Cookie: session=def\r\n"), std::string::npos);
    ASSERT_EQ(client.monitorCount(), 1U);
    EXPECT_EQ(client.monitor(0).key, 9);
    EXPECT_EQ(client.monitor(0).layoutKind, 22);
}

TEST_F(DecoderRestClient_peer, ADecoderThatKeepsRefusingGetsOnlyOneMoreLogin)
{
    peer.setReplies({kDecoderLoginOk, decoderReply("403 Forbidden", "", ""), kDecoderLoginOk,
                     decoderReply("403 Forbidden", "", "")});
    client.refreshMonitors();
    // Login, request, login, request: then nothing more.
    ASSERT_TRUE(peer.waitForRequests(4, std::chrono::seconds(20)));
    EXPECT_EQ(peer.requests().size(), 4U);
    EXPECT_FALSE(client.monitorsAnswered());
    EXPECT_FALSE(client.isLoggedIn());
}

TEST_F(DecoderRestClient_peer, AFailedLoginSendsNothingElse)
{
    peer.setReplies({decoderReply("500 Internal Server Error", "Set-Cookie: session=abc\r\n", "")});
    client.setLayoutKind(0, 11);
    ASSERT_TRUE(peer.waitForRequests(1, std::chrono::seconds(20)));
    EXPECT_FALSE(client.isLoggedIn());
    // Once more for the next call, and again no PUT.
    client.setLayoutKind(0, 11);
    ASSERT_TRUE(peer.waitForRequests(2, std::chrono::seconds(20)));
    for (const std::string& request : peer.requests()) {
        EXPECT_EQ(request.rfind("POST /rest/login ", 0), 0U) << request;
    }
}

TEST_F(DecoderRestClient_peer, TheViewportsOfEachMonitorAreAskedByPosition)
{
    peer.setReplies({kDecoderLoginOk, decoderReply("200 OK", "", R"([{"Key": 7}, {"Key": 3}])"),
                     decoderReply("200 OK", "", R"([{"Value": {"ConnectionUri": "rtsp://a"}}, {"Value": {}}])")});
    client.refreshMonitors();
    client.refreshViewPorts();
    const std::vector<std::string> sent = requests(4);
    ASSERT_EQ(sent.size(), 4U);
    EXPECT_EQ(sent[2].rfind("GET /rest/monitors/0/viewports HTTP/1.1\r\n", 0), 0U);
    EXPECT_EQ(sent[3].rfind("GET /rest/monitors/1/viewports HTTP/1.1\r\n", 0), 0U);
    EXPECT_EQ(decoderExtraHeaders(sent[3]),
              (std::vector<std::string>{"Content-Type: application/json; charset=utf-8", "Cookie: session=abc"}));
    ASSERT_EQ(client.viewPorts(1).size(), 2U);
    EXPECT_EQ(client.viewPorts(1)[0].connectionUri, "rtsp://a");
    EXPECT_EQ(client.viewPorts(1)[1].connectionUri, "");
    EXPECT_TRUE(client.viewPorts(5).empty());
}

// A monitor's viewports are read from its reply when they are asked for: whether asked between two refreshes
// or not, they are always those of the last refresh, and a broken last reply leaves none.
TEST_F(DecoderRestClient_peer, TheViewportsAreThoseOfTheLastRefreshAskedForOrNot)
{
    auto viewPortsReply = [](const std::string& uri) {
        return decoderReply("200 OK", "", R"([{"Value": {"ConnectionUri": ")" + uri + R"("}}])");
    };
    peer.setReplies({kDecoderLoginOk, decoderReply("200 OK", "", R"([{"Key": 0}, {"Key": 1}])"), viewPortsReply("a0"),
                     viewPortsReply("a1"), viewPortsReply("b0"), viewPortsReply("b1"), decoderReply("200 OK", "", "[{"),
                     viewPortsReply("c1")});
    client.refreshMonitors();
    client.refreshViewPorts();
    ASSERT_EQ(client.viewPorts(0).size(), 1U);
    EXPECT_EQ(client.viewPorts(0)[0].connectionUri, "a0");

    client.refreshViewPorts();
    ASSERT_EQ(client.viewPorts(0).size(), 1U);
    EXPECT_EQ(client.viewPorts(0)[0].connectionUri, "b0");
    ASSERT_EQ(client.viewPorts(1).size(), 1U);
    EXPECT_EQ(client.viewPorts(1)[0].connectionUri, "b1");

    client.refreshViewPorts();
    EXPECT_TRUE(client.viewPorts(0).empty());
    ASSERT_EQ(client.viewPorts(1).size(), 1U);
    EXPECT_EQ(client.viewPorts(1)[0].connectionUri, "c1");
    EXPECT_EQ(requests(8).size(), 8U);
}

TEST(DecoderRestClient_parser, MonitorsRepliesOfEveryShape)
{
    struct Case {
        const char* body;
        size_t count;
    };
    const std::vector<Case> cases = {
        {"[]", 0}, {"", 0}, {"[1, 2, 3]", 0}, {"{\"Key\": 1}", 0}, {"[{\"Key\": 1}, 5, {}]", 2}, {"[{", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoder::parseRestMonitors(c.body).size(), c.count) << c.body;
    }
    const std::vector<decoder::RestMonitor> monitors = decoder::parseRestMonitors(
        R"([{"Key": 4, "Value": {"HasViewportInFullScreen": 1, "FullScreenViewportIndex": 2,
            "NumberOfConnectedViewports": "3", "AudioRendererFriendlyName": "HDMI",
            "Layout": {"Kind": 33, "Areas": [{"X": 0.5, "Y": 1, "Width": 0.25, "Height": 0.25}, 7]}}}])");
    ASSERT_EQ(monitors.size(), 1U);
    const decoder::RestMonitor& m = monitors[0];
    EXPECT_EQ(m.key, 4);
    EXPECT_FALSE(m.hasViewportInFullScreen);  // only JSON true
    EXPECT_EQ(m.fullScreenViewportIndex, 2);
    EXPECT_EQ(m.numberOfConnectedViewports, 0);  // a text
    EXPECT_EQ(m.audioRendererName, "HDMI");
    EXPECT_EQ(m.layoutKind, 33);
    ASSERT_EQ(m.areas.size(), 2U);
    EXPECT_DOUBLE_EQ(m.areas[0].x, 0.5);
    EXPECT_DOUBLE_EQ(m.areas[0].y, 0.0);  // an integer is no real
    EXPECT_DOUBLE_EQ(m.areas[0].width, 0.25);
    EXPECT_DOUBLE_EQ(m.areas[1].height, 0.0);
}

TEST(DecoderRestClient_parser, ThePastTheEndMonitorIsTheDefaultOne)
{
    decoder::RestClient client;
    const decoder::RestMonitor& none = client.monitor(5);
    EXPECT_EQ(none.key, -1);
    EXPECT_EQ(none.layoutKind, 0);
    EXPECT_TRUE(none.areas.empty());
    EXPECT_FALSE(client.monitorsAnswered());
}

TEST(DecoderRestClient_parser, TheCookieOfTheHeaderBlock)
{
    struct Case {
        const char* block;
        const char* cookie;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/; HttpOnly\r\n", "a=1"},
        {"HTTP/1.1 200 OK\r\nSet-Cookie: whole\r\n", "whole"},
        {"HTTP/1.1 200 OK\r\nset-cookie: lower\r\n", ""},
        {"HTTP/1.1 200 OK\r\nX-Set-Cookie: inner\r\n", ""},
        {"HTTP/1.1 200 OK\r\nSet-Cookie: first\r\nSet-Cookie: second; x\r\n", "second"},
        {"HTTP/1.1 200 OK\r\nSet-Cookie: ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoder::restCookieOf(c.block), c.cookie) << c.block;
    }
}

TEST(DecoderRestClient_parser, BodiesAreWrittenAsOneLine)
{
    EXPECT_EQ(decoder::restLoginBody("Ad\"min", "p\\w"), R"({"UserName": "Ad\"min", "Password": "p\\w"})");
    EXPECT_EQ(decoder::restLayoutKindBody(11), R"({"Layout": {"Kind": 11}})");
    EXPECT_EQ(decoder::restViewPortBody(""), R"({"ConnectionUri": ""})");
    EXPECT_EQ(decoder::parseRestViewPorts(R"([5, {"Value": {"ConnectionUri": 3}}])").size(), 2U);
}

}  // namespace
