// The RTSP client against a scripted camera (tests/peers/rtsp_standin.py): request texts and CSeq,
// the back-channel Require line, the answers to 401 (Digest whenever offered), Public, Session and
// Transport replies, Content-Base, replies split over reads or never completed, the camera's own
// GET_PARAMETER and TEARDOWN per session. The reply readers that need no peer are checked as tables.
#include "common/media/rtsp/rtsp_client.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::network::isMulticastAddress;
using vms_common::network::parseTransport;
using vms_common::network::RtspClient;
using vms_common::network::RtspSessionHeader;
using vms_common::network::SdpMediaDescription;
using vms_common::network::TRtpStreamInfo;

// The scripted camera of one test.
class RtspStandinPeer {
public:
    // The script is a JSON object that maps an RTSP method to the list of replies for it. A reply
    // is either plain text or an object that also says how the text is sent (chunks, gap, hold,
    // close, then, later). The text holds {cseq} where the number of the request being answered
    // belongs. The default password is the one rtspClientFor gives the client, so a correct
    // Authorization matches.
    explicit RtspStandinPeer(const nlohmann::json& script, const std::string& password = "secret")
        : process_("/usr/bin/python3",
                   {vexor::test::peersDir() + "/rtsp_standin.py", "--script", script.dump(), "--password", password})
    {
        // The constructor blocks until the peer has announced its port, so a client made
        // afterwards does not race the start of the Python process.
        const std::string line = process_.waitForLine("PORT ", 20s);
        if (!line.empty()) {
            // Skips the five characters of "PORT ". Without that line port_ stays 0, which a test
            // can check before it connects.
            port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
        }
    }

    uint16_t port() const { return port_; }
    // The next request the camera read; null when none comes in time.
    nlohmann::json nextRequest(std::chrono::milliseconds timeout = 10s)
    {
        // Lines come back with their prefix, here eight characters long, and the rest is one JSON
        // object with the fields the tests read: method, url, raw and lines.
        const std::string line = process_.waitForLine("REQUEST ", timeout);
        if (line.empty()) {
            return nullptr;
        }
        // With exceptions turned off, text that is not JSON gives a discarded value instead of a
        // throw. That value is no object either, so callers test is_object() for both a timeout
        // and bad output.
        return nlohmann::json::parse(line.substr(8), nullptr, false);
    }
    // The verdict of the next Authorization the camera saw ("digest ok", "basic user:secret").
    std::string nextAuthorization(std::chrono::milliseconds timeout = 10s)
    {
        const std::string line = process_.waitForLine("AUTH ", timeout);
        return line.empty() ? std::string() : line.substr(5);
    }
    // What the process has printed so far, added to failure messages so that an error in the
    // Python script shows up in the test log.
    std::string output() const { return process_.output(); }

private:
    vexor::test::PeerProcess process_;
    uint16_t port_ = 0;
};

// The URL the client is expected to build from the host, port and path set in rtspClientFor. The
// two must be changed together.
std::string rtspBase(uint16_t port)
{
    return "rtsp://127.0.0.1:" + std::to_string(port) + "/stream1";
}

// The head must end with the line break of its last header and must not contain the blank line,
// because the length header and the blank line are added here. The length is that of the body as
// written, so a {cseq} placeholder belongs in the head, where replacing it cannot make the length
// wrong.
std::string rtspWithBody(const std::string& head, const std::string& body)
{
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Tests rely on the order of the media: mediaDescriptions()[0] is video with control trackID=1 and
// [1] is audio with trackID=2. The audio control is the last line, so finding it shows that the
// body arrived to its end.
const char kRtspSdp[] = "v=0\r\n"
                        "o=- 1 1 IN IP4 127.0.0.1\r\n"
                        "s=cam\r\n"
                        "c=IN IP4 0.0.0.0\r\n"
                        "t=0 0\r\n"
                        "m=video 0 RTP/AVP 96\r\n"
                        "a=rtpmap:96 H264/90000\r\n"
                        "a=control:trackID=1\r\n"
                        "m=audio 0 RTP/AVP 0\r\n"
                        "a=rtpmap:0 PCMU/8000\r\n"
                        "a=control:trackID=2\r\n";

// Extra headers go in front of Content-Length as they are, so each must be a full line with its
// own \r\n.
std::string rtspDescribeReply(const std::string& extraHeaders = std::string())
{
    return rtspWithBody("RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nContent-Type: application/sdp\r\n" + extraHeaders,
                        kRtspSdp);
}

// A client for the peer, with the test's short read time so a reply that never completes ends in 1 s.
std::unique_ptr<RtspClient> rtspClientFor(const RtspStandinPeer& peer, const std::string& user = "user")
{
    // The 10 ms set here is the wait of one read. A reply may take 100 of them, which gives the
    // limit of 1 s.
    auto client = std::make_unique<RtspClient>();
    client->replyReadTimeoutMs = 10;
    client->setStream("127.0.0.1", peer.port(), "/stream1", user, "secret");
    return client;
}

// Element 0 is the request line, element 1 the CSeq and element 2 the first header after it, and
// several tests index by these positions. A missing request gives an empty list.
std::vector<std::string> rtspLines(const nlohmann::json& request)
{
    return request.is_object() ? request["lines"].get<std::vector<std::string>>() : std::vector<std::string>{};
}

}  // namespace

TEST(RtspClient_peer, RequestTextAndCSeqRestartAtConnect)
{
    // One reply is scripted but three OPTIONS are sent, so the test relies on the peer using its
    // last reply again.
    RtspStandinPeer peer(
        nlohmann::json{{"OPTIONS", {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: OPTIONS, DESCRIBE\r\n\r\n"}}});
    ASSERT_NE(peer.port(), 0) << peer.output();
    auto client = rtspClientFor(peer);
    client->connect();
    ASSERT_TRUE(client->isConnected());
    // The port is not RTSP's own, so the URL names it.
    EXPECT_EQ(client->requestUrl(), rtspBase(peer.port()));
    EXPECT_TRUE(client->options());
    // Compares the whole text, so the order of the headers counts too. It also shows that no
    // Authorization is sent although the client has a user and password.
    EXPECT_EQ(peer.nextRequest()["raw"],
              "OPTIONS " + rtspBase(peer.port()) + " RTSP/1.0\r\nCSeq: 1\r\nUser-Agent: VexorRtspClient/1.1\r\n\r\n");
    EXPECT_TRUE(client->options());
    EXPECT_EQ(rtspLines(peer.nextRequest())[1], "CSeq: 2");
    // A second connect() starts a new connection and the numbering with it: the CSeq goes 1, 2 and
    // then 1 again.
    client->connect();
    EXPECT_TRUE(client->options());
    EXPECT_EQ(rtspLines(peer.nextRequest())[1], "CSeq: 1");
}

TEST(RtspClient_peer, FullUrlInThePathIsUsedAsIs)
{
    // An empty script is enough, since this test connects but sends no request.
    RtspStandinPeer peer(nlohmann::json::object());
    auto client = rtspClientFor(peer);
    // Replaces the stream that rtspClientFor set. A path that is already an rtsp URL must come
    // back unchanged, query included, with no host or port put in front of it.
    client->setStream("127.0.0.1", peer.port(), "rtsp://camera.example/live?x=1", "", "");
    client->connect();
    EXPECT_EQ(client->requestUrl(), "rtsp://camera.example/live?x=1");
}

TEST(RtspClient_peer, BackChannelRequireFollowsCSeqInEveryRequest)
{
    RtspStandinPeer peer(
        nlohmann::json{{"OPTIONS", {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: OPTIONS, GET_PARAMETER\r\n\r\n"}},
                       {"DESCRIBE", {rtspDescribeReply()}},
                       {"SETUP",
                        {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: 77;timeout=30\r\n"
                         "Transport: RTP/AVP/TCP;interleaved=0-1\r\n\r\n"}}});
    auto client = rtspClientFor(peer);
    // The flag on the client adds the Require line to its requests, while the flag on the stream
    // request below marks that one medium as the back channel. The test needs both.
    client->backChannel = true;
    auto request = std::make_unique<TRtpStreamInfo>("audio", 0);
    request->backChannel = true;
    client->streamRequests.push_back(std::move(request));
    // describeAndSetup() connects by itself and then sends OPTIONS, DESCRIBE and one SETUP for the
    // requested audio, which is the order the loop below expects.
    ASSERT_TRUE(client->describeAndSetup());
    // For a back channel the two numbers are the interleaved channels on the RTSP connection, not
    // UDP ports: interleaved=0-1 gives 0 and 1.
    EXPECT_EQ(client->mediaDescriptions()[1]->port1, 0);
    EXPECT_EQ(client->mediaDescriptions()[1]->port2, 1);
    // The script has no PLAY entry, so success here relies on the peer answering unscripted
    // methods with 200.
    EXPECT_TRUE(client->play(*client->mediaDescriptions()[1]));
    // The keep-alive goes out as GET_PARAMETER because the scripted Public line lists that method.
    client->sendKeepAlive();
    client->teardown();
    for (const char* method : {"OPTIONS", "DESCRIBE", "SETUP", "PLAY", "GET_PARAMETER", "TEARDOWN"}) {
        const nlohmann::json seen = peer.nextRequest();
        ASSERT_TRUE(seen.is_object()) << method << "\n" << peer.output();
        EXPECT_EQ(seen["method"], method);
        const std::vector<std::string> lines = rtspLines(seen);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], "Require: www.onvif.org/ver20/backchannel") << method;
    }
}

namespace {

struct RtspAuthCase {
    const char* name;
    std::vector<std::string> challenges;  // the WWW-Authenticate lines of the first 401
    bool secondChallenge;  // the retry gets 401 again
    bool succeeds;
    int requests;  // OPTIONS requests the camera sees
    const char* verdict;  // what the camera makes of the retry's Authorization; "" for none
};

// An empty list gives a 401 without any WWW-Authenticate line, which leaves the client nothing to
// answer.
std::string rtspUnauthorized(const std::vector<std::string>& challenges)
{
    std::string text = "RTSP/1.0 401 Unauthorized\r\nCSeq: {cseq}\r\n";
    for (const std::string& line : challenges) {
        text += line + "\r\n";
    }
    return text + "\r\n";
}

}  // namespace

class RtspAuth_peer : public ::testing::TestWithParam<RtspAuthCase> {};

// Nothing goes out before a challenge; Digest is used whenever it is offered, Basic only alone.
TEST_P(RtspAuth_peer, AnswersTheChallengeOnce)
{
    const RtspAuthCase& c = GetParam();
    const std::string ok = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: OPTIONS\r\n\r\n";
    const std::string challenge = rtspUnauthorized(c.challenges);
    // The second entry answers the retry. In the secondChallenge case the camera finds the digest
    // correct and still replies 401, so options() must fail after two requests instead of trying a
    // third time.
    RtspStandinPeer peer(nlohmann::json{{"OPTIONS", {challenge, c.secondChallenge ? challenge : ok}}});
    auto client = rtspClientFor(peer);
    client->connect();
    EXPECT_EQ(client->options(), c.succeeds);
    const std::vector<std::string> first = rtspLines(peer.nextRequest());
    ASSERT_FALSE(first.empty()) << peer.output();
    for (const std::string& line : first) {
        EXPECT_EQ(line.find("Authorization"), std::string::npos) << "sent before any challenge: " << line;
    }
    if (c.requests == 2) {
        // Read before the verdict is checked, so a missing retry stops the test at the size check
        // with a clear failure.
        const std::vector<std::string> retry = rtspLines(peer.nextRequest());
        ASSERT_GE(retry.size(), 3u);
        EXPECT_EQ(retry[1], "CSeq: 2") << "the retry has a number of its own";
        // The peer works out the verdict from the header it received, so "digest ok" proves the
        // hash and not merely the presence of a Digest header.
        EXPECT_EQ(peer.nextAuthorization(), c.verdict);
    } else {
        // A further request with its own number shows that no retry went out.
        client->options();
        EXPECT_EQ(rtspLines(peer.nextRequest())[1], "CSeq: 2");
    }
}

// The first two cases offer the same two schemes in opposite order, and both must end in Digest,
// so the choice cannot depend on which line comes first. They also cover a challenge with
// qop="auth" and one without qop. The case names become part of the test names, which gtest allows
// to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtspAuth_peer,
    ::testing::Values(
        RtspAuthCase{"basicAndDigest",
                     {"WWW-Authenticate: Basic realm=\"cam\"",
                      "WWW-Authenticate: Digest realm=\"cam\", nonce=\"4f1a9c\", qop=\"auth\""},
                     false,
                     true,
                     2,
                     "digest ok"},
        RtspAuthCase{
            "digestThenBasic",
            {"WWW-Authenticate: Digest realm=\"cam\", nonce=\"77aa\"", "WWW-Authenticate: Basic realm=\"cam\""},
            false,
            true,
            2,
            "digest ok"},
        RtspAuthCase{
            "digestOnly", {"WWW-Authenticate: Digest realm=\"cam\", nonce=\"4f1a9c\""}, false, true, 2, "digest ok"},
        RtspAuthCase{"basicOnly", {"WWW-Authenticate: Basic realm=\"cam\""}, false, true, 2, "basic user:secret"},
        RtspAuthCase{"noScheme", {}, false, false, 1, ""},
        RtspAuthCase{"unknownScheme", {"WWW-Authenticate: Bearer realm=\"cam\""}, false, false, 1, ""},
        RtspAuthCase{
            "secondChallenge", {"WWW-Authenticate: Digest realm=\"cam\", nonce=\"1\""}, true, false, 2, "digest ok"}),
    [](const ::testing::TestParamInfo<RtspAuthCase>& info) { return std::string(info.param.name); });

// With an empty user the client still repeats the request after the challenge, but without
// credentials. The second 401 then makes options() fail.
TEST(RtspClient_peer, BasicWithoutUserSendsNoAuthorization)
{
    RtspStandinPeer peer(nlohmann::json{{"OPTIONS", {rtspUnauthorized({"WWW-Authenticate: Basic realm=\"cam\""})}}});
    auto client = rtspClientFor(peer, "");
    client->connect();
    EXPECT_FALSE(client->options());
    // Drops the first request, since the retry is the one under test.
    peer.nextRequest();
    const std::vector<std::string> retry = rtspLines(peer.nextRequest());
    ASSERT_FALSE(retry.empty());
    for (const std::string& line : retry) {
        EXPECT_EQ(line.find("Authorization"), std::string::npos);
    }
}

namespace {

struct RtspPublicCase {
    const char* name;
    const char* reply;
    bool getParameter;
};

}  // namespace

class RtspPublic_peer : public ::testing::TestWithParam<RtspPublicCase> {};

// options() succeeds whatever the Public line says. The line only decides supportsGetParameter(),
// which stays false when the header is empty or absent.
TEST_P(RtspPublic_peer, GetParameterOnlyWhenListed)
{
    RtspStandinPeer peer(nlohmann::json{{"OPTIONS", {GetParam().reply}}});
    auto client = rtspClientFor(peer);
    client->connect();
    EXPECT_TRUE(client->options());
    EXPECT_EQ(client->supportsGetParameter(), GetParam().getParameter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtspPublic_peer,
    ::testing::Values(
        RtspPublicCase{"listed",
                       "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: OPTIONS, DESCRIBE, GET_PARAMETER, PLAY\r\n\r\n",
                       true},
        RtspPublicCase{"notListed", "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic: OPTIONS, DESCRIBE, PLAY\r\n\r\n",
                       false},
        RtspPublicCase{"empty", "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nPublic:\r\n\r\n", false},
        RtspPublicCase{"absent", "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n", false}),
    [](const ::testing::TestParamInfo<RtspPublicCase>& info) { return std::string(info.param.name); });

namespace {

// What one SETUP reply's Session line must lead to. A timeout of 60 is RTSP's default in seconds,
// expected where the line gives no usable number.
struct RtspSessionCase {
    const char* name;
    const char* session;  // the SETUP reply's Session line; "" for none
    bool ok;
    const char* id;
    uint32_t timeout;
};

}  // namespace

class RtspSetupSession_peer : public ::testing::TestWithParam<RtspSessionCase> {};

// A 200 to SETUP without a Session line still makes describeAndSetup() fail, because later
// requests would have no session to name. The ports are expected to be 5000 and 5001 even then.
TEST_P(RtspSetupSession_peer, SessionLineGivesIdAndTimeout)
{
    const RtspSessionCase& c = GetParam();
    std::string reply = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n";
    if (*c.session != '\0') {
        reply += std::string(c.session) + "\r\n";
    }
    reply += "Transport: RTP/AVP;unicast;client_port=5000-5001;server_port=6970-6971\r\n\r\n";
    RtspStandinPeer peer(nlohmann::json{{"DESCRIBE", {rtspDescribeReply()}}, {"SETUP", {reply}}});
    auto client = rtspClientFor(peer);
    client->streamRequests.push_back(std::make_unique<TRtpStreamInfo>("video", 5000));
    EXPECT_EQ(client->describeAndSetup(), c.ok);
    const SdpMediaDescription& video = *client->mediaDescriptions()[0];
    EXPECT_EQ(video.sessionId, c.id);
    EXPECT_EQ(client->sessionTimeout(), c.timeout);
    EXPECT_EQ(video.port1, 5000);
    EXPECT_EQ(video.port2, 5001);
    // The Transport line names no address, so the destination stays empty.
    EXPECT_EQ(video.transportDestination, "");
    // OPTIONS and DESCRIBE come before the SETUP that is checked here.
    peer.nextRequest();
    peer.nextRequest();
    const nlohmann::json setup = peer.nextRequest();
    // This DESCRIBE reply has no Content-Base, so the track's control is joined to the request
    // URL.
    EXPECT_EQ(setup["url"], rtspBase(peer.port()) + "/trackID=1");
    const std::vector<std::string> lines = rtspLines(setup);
    // The stream was asked for with port 5000 alone. The client offers the pair 5000-5001, the
    // second being for RTCP.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Transport: RTP/AVP;unicast;client_port=5000-5001"), lines.end());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtspSetupSession_peer,
    ::testing::Values(RtspSessionCase{"timeout30", "Session: 5F1B09;timeout=30", true, "5F1B09", 30},
                      RtspSessionCase{"noTimeout", "Session: 5F1B09", true, "5F1B09", 60},
                      RtspSessionCase{"timeoutNoNumber", "Session: abc;timeout=x", true, "abc", 60},
                      RtspSessionCase{"noSession", "", false, "", 60}),
    [](const ::testing::TestParamInfo<RtspSessionCase>& info) { return std::string(info.param.name); });

namespace {

// The two flags describe the stream that was requested and decide which parameter holds the
// numbers: client_port for plain unicast, port for multicast, interleaved for the back channel.
// The last four fields are the expected result, with 0 for a number that is missing or unreadable.
struct RtspTransportCase {
    const char* name;
    bool multicast;
    bool backChannel;
    const char* value;
    const char* destination;
    bool isMulticast;
    int32_t port1;
    int32_t port2;
};

}  // namespace

class RtspTransport_parser : public ::testing::TestWithParam<RtspTransportCase> {};

TEST_P(RtspTransport_parser, ReadsAddressAndPorts)
{
    const RtspTransportCase& c = GetParam();
    TRtpStreamInfo request("video", 0);
    request.multicast = c.multicast;
    request.backChannel = c.backChannel;
    const auto transport = parseTransport(request, c.value);
    EXPECT_EQ(transport.destination, c.destination);
    EXPECT_EQ(transport.isMulticast, c.isMulticast);
    EXPECT_EQ(transport.port1, c.port1);
    EXPECT_EQ(transport.port2, c.port2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtspTransport_parser,
    ::testing::Values(
        RtspTransportCase{"unicast", false, false, "RTP/AVP;unicast;client_port=5000-5001;server_port=6970-6971", "",
                          false, 5000, 5001},
        RtspTransportCase{"multicast", true, false, "RTP/AVP;multicast;destination=239.1.2.3;port=5004-5005;ttl=16",
                          "239.1.2.3", true, 5004, 5005},
        RtspTransportCase{"lastAddressWins", false, false,
                          "RTP/AVP;unicast;destination=10.0.0.9;source=10.0.0.5;client_port=5000-5001", "10.0.0.5",
                          false, 5000, 5001},
        RtspTransportCase{"clientPortIsNoPort", true, false, "RTP/AVP;multicast;client_port=5000-5001", "", false, 0,
                          0},
        RtspTransportCase{"interleaved", false, true, "RTP/AVP/TCP;unicast;interleaved=2-3", "", false, 2, 3},
        RtspTransportCase{"longDigitRunsFindTheAddressInside", false, false, "destination=1234.5.6.78901",
                          "234.5.6.789", false, 0, 0},
        RtspTransportCase{"portTooLarge", false, false, "client_port=99999999999-1", "", false, 0, 1},
        RtspTransportCase{"noDigits", false, false, "client_port=-;client_port=a-b", "", false, 0, 0},
        RtspTransportCase{"empty", false, false, "", "", false, 0, 0}),
    [](const ::testing::TestParamInfo<RtspTransportCase>& info) { return std::string(info.param.name); });

TEST(RtspClient_parser, SessionHeaderParts)
{
    // The timeout is kept here as text, so "x" passes. The client turns it into a number later and
    // falls back to 60. A missing id fails the parse but still leaves the timeout "30" filled in,
    // whereas an id with a blank or line break inside leaves both parts empty. Blanks around the
    // id are dropped.
    const struct {
        const char* value;
        bool ok;
        const char* id;
        const char* timeout;
    } cases[] = {{"5F1B09;timeout=30", true, "5F1B09", "30"},
                 {"  5F1B09", true, "5F1B09", ""},
                 {"abc;timeout=x", true, "abc", "x"},
                 {";timeout=30", false, "", "30"},
                 {"abc;", true, "abc", ""},
                 {"abc ;timeout=60", true, "abc", "60"},
                 // The id goes back into every request: a line break or blank inside is refused.
                 {"ab\ncd;timeout=5", false, "", ""},
                 {"ab cd", false, "", ""},
                 {"", false, "", ""}};
    for (const auto& c : cases) {
        // A fresh header for each row, so that empty fields after a refusal are not left over from
        // the row before.
        RtspSessionHeader header;
        EXPECT_EQ(header.parse(c.value), c.ok) << c.value;
        EXPECT_EQ(header.id, c.id) << c.value;
        EXPECT_EQ(header.timeout, c.timeout) << c.value;
    }
}

TEST(RtspClient_parser, ContentBaseFitsARequestLine)
{
    using vms_common::network::rtspContentBase;
    // With two usable lines the last one wins. The second argument is the value to keep when no
    // line is usable.
    EXPECT_EQ(rtspContentBase({"RTSP/1.0 200 OK", "Content-Base: rtsp://cam/a/", "Content-Base: rtsp://cam/b/"}, ""),
              "rtsp://cam/b/");
    // The later value has a line break in it and is passed over, so the earlier one stands.
    // Otherwise it would split the request line it is put into.
    EXPECT_EQ(rtspContentBase({"Content-Base: rtsp://cam/a/", "Content-Base: r;0?\nm=video"}, ""), "rtsp://cam/a/");
    // A blank would end the URL early inside a request line, so the old base is kept.
    EXPECT_EQ(rtspContentBase({"Content-Base: rtsp://cam/a b/"}, "rtsp://old/"), "rtsp://old/");
    EXPECT_EQ(rtspContentBase({"Content-Base: rtsp://cam/\r"}, "rtsp://old/"), "rtsp://old/");
    EXPECT_EQ(rtspContentBase({"content-base: rtsp://cam/"}, "rtsp://old/"), "rtsp://old/");
}

TEST(RtspClient_peer, MalformedControlRefusesTheSetup)
{
    // The control "track 1" holds a blank. It would become part of the SETUP URL, where a blank
    // separates the fields of the request line.
    const std::string sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track 1\r\n";
    RtspStandinPeer peer(nlohmann::json{{"DESCRIBE", {rtspWithBody("RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n", sdp)}}});
    auto client = rtspClientFor(peer);
    client->streamRequests.push_back(std::make_unique<TRtpStreamInfo>("video", 5000));
    EXPECT_FALSE(client->describeAndSetup());
    peer.nextRequest();
    peer.nextRequest();
    // Success means that nothing arrives, so this wait runs its full length on each good run and
    // is kept short. OPTIONS and DESCRIBE were taken out above.
    EXPECT_FALSE(peer.nextRequest(300ms).is_object()) << "no SETUP goes out";
}

TEST(RtspClient_parser, MulticastAddressRange)
{
    EXPECT_TRUE(isMulticastAddress("224.0.0.0"));
    EXPECT_TRUE(isMulticastAddress("239.255.255.255"));
    EXPECT_FALSE(isMulticastAddress("240.0.0.0"));
    EXPECT_FALSE(isMulticastAddress("192.168.1.10"));
    EXPECT_FALSE(isMulticastAddress("239.1.2"));
    EXPECT_FALSE(isMulticastAddress("camera"));
}

namespace {

struct RtspControlCase {
    const char* name;
    const char* contentBase;  // "" for no Content-Base line
    const char* control;
    const char* url;  // "@" stands for the request URL
};

}  // namespace

class RtspControlUrl_peer : public ::testing::TestWithParam<RtspControlCase> {};

// The content base comes from a real DESCRIBE reply, while the medium is made by hand, so a
// control value can be tried without writing a description around it.
TEST_P(RtspControlUrl_peer, JoinsContentBaseAndControl)
{
    const RtspControlCase& c = GetParam();
    const std::string base = *c.contentBase != '\0' ? std::string("Content-Base: ") + c.contentBase + "\r\n" : "";
    RtspStandinPeer peer(nlohmann::json{{"DESCRIBE", {rtspDescribeReply(base)}}});
    auto client = rtspClientFor(peer);
    client->connect();
    ASSERT_TRUE(client->describe());
    EXPECT_EQ(client->contentBase(), c.contentBase);
    SdpMediaDescription media;
    media.control = c.control;
    std::string expected = c.url;
    // The peer's port is known only at run time, so the table cannot hold the full URL.
    // "@/trackID=1" becomes the request URL followed by "/trackID=1".
    if (expected.rfind('@', 0) == 0) {
        expected = client->requestUrl() + expected.substr(1);
    }
    EXPECT_EQ(client->controlUrl(media), expected);
}

// A slash is put between base and control only where the base lacks one, so both forms of the base
// give the same URL. A control that is already a full URL is used alone, with or without a base.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtspControlUrl_peer,
    ::testing::Values(
        RtspControlCase{"baseWithSlash", "rtsp://cam/stream/", "trackID=1", "rtsp://cam/stream/trackID=1"},
        RtspControlCase{"baseWithoutSlash", "rtsp://cam/stream", "trackID=1", "rtsp://cam/stream/trackID=1"},
        RtspControlCase{"controlHoldsBase", "rtsp://cam/stream/", "rtsp://cam/stream/trackID=3",
                        "rtsp://cam/stream/trackID=3"},
        RtspControlCase{"absoluteWithoutBase", "", "rtsp://cam/other/trackID=2", "rtsp://cam/other/trackID=2"},
        RtspControlCase{"relativeWithoutBase", "", "trackID=1", "@/trackID=1"}),
    [](const ::testing::TestParamInfo<RtspControlCase>& info) { return std::string(info.param.name); });

// The two replies are used in order, so the first describe() fills the client and the second gets
// 404. The media and the content base from the first must survive the failure.
TEST(RtspClient_peer, FailedDescribeKeepsTheDescription)
{
    RtspStandinPeer peer(nlohmann::json{
        {"DESCRIBE",
         {rtspDescribeReply("Content-Base: rtsp://cam/a/\r\n"), "RTSP/1.0 404 Not Found\r\nCSeq: {cseq}\r\n\r\n"}}});
    auto client = rtspClientFor(peer);
    client->connect();
    ASSERT_TRUE(client->describe());
    EXPECT_FALSE(client->describe());
    EXPECT_EQ(client->mediaDescriptions().size(), 2u);
    EXPECT_EQ(client->contentBase(), "rtsp://cam/a/");
}

TEST(RtspClient_peer, ReplySplitOverReadsIsJoined)
{
    const std::string reply = rtspDescribeReply();
    // The first cut, after 5 bytes, falls inside "RTSP/1.0", and the other two also fall within
    // the head. The client must therefore keep partial headers between reads as well as a partial
    // body.
    RtspStandinPeer peer(nlohmann::json{{"DESCRIBE", {{{"text", reply}, {"chunks", {5, 30, 40}}}}}});
    auto client = rtspClientFor(peer);
    client->connect();
    EXPECT_TRUE(client->describe());
    ASSERT_EQ(client->mediaDescriptions().size(), 2u);
    EXPECT_EQ(client->mediaDescriptions()[1]->control, "trackID=2");
}

TEST(RtspClient_peer, ReplyThatNeverCompletesGivesStatusZero)
{
    // The 20 bytes sent are the status line and "CSe", after which the peer holds the connection
    // open. The client has seen the 200, yet must report status 0 because the head never ended.
    RtspStandinPeer peer(nlohmann::json{
        {"OPTIONS", {{{"text", "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n"}, {"chunks", {20}}, {"hold", true}}}}});
    auto client = rtspClientFor(peer);
    client->connect();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client->options());
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(client->replyParser().statusCode(), 0);
    // 100 reads of 10 ms each.
    EXPECT_GE(spent, 900ms);
    EXPECT_LT(spent, 10s);
}

// A body claimed beyond what the reply buffer holds is refused at once, not waited for.
TEST(RtspClient_peer, HugeContentLengthIsRefusedAtOnce)
{
    // The length is the largest signed 32-bit number, and three bytes of body follow it.
    RtspStandinPeer peer(
        nlohmann::json{{"OPTIONS", {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nContent-Length: 2147483647\r\n\r\nabc"}}});
    auto client = rtspClientFor(peer);
    client->connect();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client->options());
    // Staying below 900 ms shows that the client did not sit out its 1 s limit for the rest of the
    // body.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_EQ(client->replyParser().statusCode(), 0);
}

// The reply is JSON and not text, so a row can give either a plain reply or an object that also
// cuts it short.
struct RtspBrokenReplyCase {
    const char* name;
    nlohmann::json reply;
};

// gtest finds this function through the type of its argument and calls it to describe the
// parameter, so a failure prints the case name instead of the whole reply.
void PrintTo(const RtspBrokenReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

class RtspBrokenReply_peer : public ::testing::TestWithParam<RtspBrokenReplyCase> {};

// A reply that cannot be framed is no reply: DESCRIBE fails with status 0 and takes no description from it.
TEST_P(RtspBrokenReply_peer, IsNoReply)
{
    RtspStandinPeer peer(nlohmann::json{{"DESCRIBE", {GetParam().reply}}});
    auto client = rtspClientFor(peer);
    client->connect();
    EXPECT_FALSE(client->describe());
    EXPECT_EQ(client->replyParser().statusCode(), 0);
    // The client is new, so an empty list shows that nothing was taken from the broken reply.
    EXPECT_TRUE(client->mediaDescriptions().empty());
}

// Ends after a complete header line, without a length or the blank line, so that a row can add its
// own Content-Length or break off in the middle of one.
const std::string kRtspDescribeHead = "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nContent-Type: application/sdp\r\n";

// 18446744073709551621 is 2^64 + 5, so it would wrap to 5 in 64 bits just as the first row does in
// 32. "12x" starts with digits but is refused as a whole, not read as 12. In BodyCutOff the 120
// bytes reach past the blank line into the 194-byte body, so the head is complete and only the
// body is short.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtspBrokenReply_peer,
    ::testing::Values(
        // 2^32 + 5 once wrapped to 5, and the first five bytes of the description were taken as all of it.
        RtspBrokenReplyCase{"LengthBeyond2To32", kRtspDescribeHead + "Content-Length: 4294967301\r\n\r\n" + kRtspSdp},
        RtspBrokenReplyCase{"LengthOf2To64Plus5",
                            kRtspDescribeHead + "Content-Length: 18446744073709551621\r\n\r\n" + kRtspSdp},
        RtspBrokenReplyCase{"LengthNoNumber", kRtspDescribeHead + "Content-Length: 12x\r\n\r\n" + kRtspSdp},
        RtspBrokenReplyCase{"LengthBeyondTheBuffer", kRtspDescribeHead + "Content-Length: 40000\r\n\r\n" + kRtspSdp},
        // Cut off inside the head, after a status line of 200: once reported as status 200.
        RtspBrokenReplyCase{"HeadCutOff", nlohmann::json{{"text", kRtspDescribeHead + "Content-Le"},
                                                         {"chunks", {30}},
                                                         {"hold", true},
                                                         {"close", true}}},
        RtspBrokenReplyCase{
            "BodyCutOff",
            nlohmann::json{{"text", rtspDescribeReply()}, {"chunks", {120}}, {"hold", true}, {"close", true}}}),
    [](const ::testing::TestParamInfo<RtspBrokenReplyCase>& info) { return std::string(info.param.name); });

// A camera trickling its reply a byte at a time, each read getting something, is given up at the reply's
// deadline (100 reads' worth of time), not when the trickle ends.
TEST(RtspClient_peer, TrickledReplyFailsAtTheDeadline)
{
    const std::string reply = rtspDescribeReply();
    // One chunk of one byte per character, 20 ms apart. The reply text is about 280 bytes, so the
    // trickle lasts some 5.6 s and the 3 s deadline falls well inside it.
    RtspStandinPeer peer(nlohmann::json{
        {"DESCRIBE", {{{"text", reply}, {"chunks", std::vector<int>(reply.size(), 1)}, {"gap", 0.02}}}}});
    auto client = std::make_unique<RtspClient>();
    client->replyReadTimeoutMs = 30;  // a deadline of 3 s; the trickle takes several seconds more
    client->setStream("127.0.0.1", peer.port(), "/stream1", "user", "secret");
    client->connect();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client->describe());
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(client->replyParser().statusCode(), 0);
    EXPECT_GE(spent, 2900ms);
    // This limit lies between the deadline and the end of the trickle, so a client that merely
    // waited for the last byte would fail here.
    EXPECT_LT(spent, 4500ms) << "the trickle alone lasts " << reply.size() * 20 << " ms";
}

TEST(RtspClient_peer, StopFromAnotherThreadEndsAWaitingRead)
{
    RtspStandinPeer peer(
        nlohmann::json{{"OPTIONS", {{{"text", "RTSP/1.0 200 OK\r\n"}, {"chunks", {5}}, {"hold", true}}}}});
    auto client = rtspClientFor(peer);
    client->replyReadTimeoutMs = 1000;  // 100 s to give up alone
    client->connect();
    // Waiting for the peer to read the request makes sure that it has been sent before the stop
    // comes. The thread uses client and peer by reference and must be joined before they go out of
    // scope.
    std::thread stopper([&client, &peer] {
        peer.nextRequest();
        client->requestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the whole program.
    EXPECT_FALSE(client->options());
    // Far below the 100 s that the read would take to give up by itself, so passing means that the
    // stop ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    stopper.join();
    EXPECT_EQ(client->replyParser().statusCode(), 0);
    EXPECT_FALSE(client->options()) << "a stopped client reads no more replies";
}

class RtspCameraRequest_peer : public ::testing::TestWithParam<bool> {};

// The camera's request may come in the same read as a reply (then it is kept for serveServerRequests)
// or on its own later.
TEST_P(RtspCameraRequest_peer, GetParameterIsAnsweredWithItsCSeqAndSession)
{
    // The camera numbers its own requests, so CSeq 7 has nothing to do with the client's count.
    // X-Other is there to show that unrelated headers are not copied into the answer.
    const std::string cameraRequest =
        "GET_PARAMETER rtsp://cam/stream RTSP/1.0\r\nCSeq: 7\r\nSession: 5F1B09\r\nX-Other: 1\r\n\r\n";
    RtspStandinPeer peer(nlohmann::json{
        {"OPTIONS",
         {{{"text", "RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n"}, {"then", cameraRequest}, {"later", GetParam()}}}}});
    auto client = rtspClientFor(peer);
    client->connect();
    ASSERT_TRUE(client->options());
    // Drops the client's OPTIONS, so that the next thing the peer reports is the client's answer
    // to the camera.
    peer.nextRequest();
    nlohmann::json answer;
    // The camera's request may not have arrived at the first call, so serving is repeated: 200
    // tries with a wait of 50 ms give about 10 s.
    for (int attempt = 0; attempt < 200 && !answer.is_object(); ++attempt) {
        client->serveServerRequests();
        answer = peer.nextRequest(50ms);
    }
    ASSERT_TRUE(answer.is_object()) << peer.output();
    // The answer repeats the camera's CSeq and Session and has an empty body. The peer reports it
    // as a request line like others, hence the use of nextRequest() for a reply.
    EXPECT_EQ(answer["raw"], "RTSP/1.0 200 OK\r\nContent-Length: 0\r\nCSeq: 7\r\nSession: 5F1B09\r\n\r\n");
}

// The parameter is the script's "later" flag: false sends the camera's request together with the
// reply, true sends it afterwards.
INSTANTIATE_TEST_SUITE_P(Cases, RtspCameraRequest_peer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "later" : "withTheReply");
                         });

namespace {

// Two media may share one session or have one each. TEARDOWN ends a session, so the ids S1 and S1
// need one and S1 and S2 need two.
struct RtspTeardownCase {
    const char* name;
    std::vector<std::string> sessions;  // of the two SETUP replies
    int teardowns;
};

}  // namespace

class RtspTeardown_peer : public ::testing::TestWithParam<RtspTeardownCase> {};

TEST_P(RtspTeardown_peer, OneTeardownPerSession)
{
    const RtspTeardownCase& c = GetParam();
    // One reply per SETUP, used in order: the first for video and the second for audio.
    std::vector<std::string> setups;
    for (const std::string& id : c.sessions) {
        setups.push_back("RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: " + id +
                         "\r\nTransport: RTP/AVP;unicast;client_port=5000-5001\r\n\r\n");
    }
    RtspStandinPeer peer(nlohmann::json{
        {"DESCRIBE", {rtspDescribeReply("Content-Base: rtsp://127.0.0.1/stream1/\r\n")}}, {"SETUP", setups}});
    auto client = rtspClientFor(peer);
    client->streamRequests.push_back(std::make_unique<TRtpStreamInfo>("video", 5000));
    client->streamRequests.push_back(std::make_unique<TRtpStreamInfo>("audio", 5002));
    ASSERT_TRUE(client->describeAndSetup());
    client->teardown();
    // teardown() also closes the connection, so no further request can follow on it.
    EXPECT_FALSE(client->isConnected());
    std::vector<std::string> tornDown;
    // OPTIONS, DESCRIBE and the SETUPs come first and are passed over. The loop also ends when no
    // request comes within 2 s.
    for (nlohmann::json seen = peer.nextRequest(); seen.is_object(); seen = peer.nextRequest(2s)) {
        if (seen["method"] == "TEARDOWN") {
            // The request names the content base, which stands for the whole presentation, and not
            // the URL of a single track.
            EXPECT_EQ(seen["url"], "rtsp://127.0.0.1/stream1/");
            for (const std::string& line : rtspLines(seen)) {
                if (line.rfind("Session: ", 0) == 0) {
                    tornDown.push_back(line.substr(9));
                }
            }
        }
        if (tornDown.size() == static_cast<std::size_t>(c.teardowns)) {
            break;
        }
    }
    EXPECT_EQ(tornDown.size(), static_cast<std::size_t>(c.teardowns));
}

INSTANTIATE_TEST_SUITE_P(Cases, RtspTeardown_peer,
                         ::testing::Values(RtspTeardownCase{"shared", {"S1", "S1"}, 1},
                                           RtspTeardownCase{"separate", {"S1", "S2"}, 2}),
                         [](const ::testing::TestParamInfo<RtspTeardownCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(RtspClient_peer, PlaySendsTheRangeAndTheMediaSession)
{
    // The SETUP reply has no Transport line, and describeAndSetup() is still expected to succeed.
    RtspStandinPeer peer(
        nlohmann::json{{"DESCRIBE", {rtspDescribeReply()}},
                       {"SETUP", {"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nSession: 5F1B09;timeout=30\r\n\r\n"}}});
    auto client = rtspClientFor(peer);
    client->streamRequests.push_back(std::make_unique<TRtpStreamInfo>("video", 5000));
    ASSERT_TRUE(client->describeAndSetup());
    EXPECT_TRUE(client->play(*client->mediaDescriptions()[0]));
    // The value is a whole header line, name and line break included. It replaces the default
    // range of the first PLAY, "npt=0.000-".
    client->rangeHeader = "Range: clock=20240101T000000Z-\r\n";
    EXPECT_TRUE(client->play(*client->mediaDescriptions()[0]));
    // Skips OPTIONS, DESCRIBE and SETUP, leaving the two PLAY requests.
    for (int i = 0; i < 3; ++i) {
        peer.nextRequest();
    }
    const std::vector<std::string> first = rtspLines(peer.nextRequest());
    const std::vector<std::string> second = rtspLines(peer.nextRequest());
    EXPECT_NE(std::find(first.begin(), first.end(), "Range: npt=0.000-"), first.end());
    // Only the id goes back to the camera. The ";timeout=30" of the SETUP reply must not be
    // repeated.
    EXPECT_NE(std::find(first.begin(), first.end(), "Session: 5F1B09"), first.end());
    EXPECT_NE(std::find(second.begin(), second.end(), "Range: clock=20240101T000000Z-"), second.end());
}

TEST(RtspClient_peer, NoConnectionSendsNothing)
{
    // A peer is started just to learn a port number. Leaving the inner block destroys it, and the
    // test counts on nobody listening there afterwards.
    uint16_t closedPort = 0;
    {
        RtspStandinPeer gone(nlohmann::json::object());
        closedPort = gone.port();
    }
    RtspClient client;
    client.setStream("127.0.0.1", closedPort, "/stream1", "", "");
    client.streamRequests.push_back(std::make_unique<TRtpStreamInfo>("video", 5000));
    // The failed connect inside describeAndSetup() must come back as false and leave the client
    // unconnected.
    EXPECT_FALSE(client.describeAndSetup());
    EXPECT_FALSE(client.isConnected());
}
