// CurlClient against a scripted peer: the bytes it sends and how it reads header lines no real server
// would send.
#include "common/http/client/http_curl_client.h"
#include "tests/common/recording_log_sink.h"
#include "tests/peers/raw_http_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace vms_common::http::client;
using vexor::test::RawHttpPeer;
using namespace std::chrono_literals;

// Puts the path straight behind the port number, so the path must bring its own leading slash. The
// port is asked of the peer at run time, which lets every test run a peer of its own without a
// fixed port.
std::string rawUrl(const RawHttpPeer& peer, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
}

// Counts overlapping matches too, because the search resumes one character after each hit: "aa" in
// "aaa" gives 2. An empty part matches at every position including the end, so "ab" gives 3, and
// the loop still ends because a search starting past the end returns npos.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The header names are sent as they were added, "vexor-originid" in lower case included, and their
// order is checked by comparing the offsets at which the three lines are found.
TEST(CurlClientRequest_peer, GetSendsHeadersInOrderAndNoExpect)
{
    RawHttpPeer peer;
    CurlClient client;
    Request request(rawUrl(peer, "/items?x=1"));
    request.addHeader("X-First", "1");
    request.addHeader("vexor-originid", "abc");
    request.addHeader("X-Last", "3");
    Response response;
    ASSERT_EQ(client.execute(request, response), 0);
    // The wait must come before requests()[0]: without a recorded request the index would be out
    // of range, so the assertion ends the test first.
    ASSERT_TRUE(peer.waitForRequests(1, 5s));
    const std::string sent = peer.requests()[0];
    // A reverse search limited to position 0 can match only at the very start, so this is a prefix
    // test; anything else gives npos.
    EXPECT_EQ(sent.rfind("GET /items?x=1 HTTP/1.1\r\n", 0), 0u) << sent;
    // The line break on both sides makes each pattern match one whole header line, not a part of a
    // longer name or value. Neighbouring lines share a break, which does no harm since each search
    // runs over the full text.
    const std::size_t first = sent.find("\r\nX-First: 1\r\n");
    const std::size_t second = sent.find("\r\nvexor-originid: abc\r\n");
    const std::size_t third = sent.find("\r\nX-Last: 3\r\n");
    ASSERT_NE(first, std::string::npos) << sent;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(sent.find("Expect"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Authorization"), std::string::npos) << "no credentials were set";
}

// The length header has to come from the body given to setBody: ten characters must give a
// Content-Length of 10.
TEST(CurlClientRequest_peer, PostBodyThroughTheReadCallback)
{
    RawHttpPeer peer;
    CurlClient client;
    Request request(rawUrl(peer, "/post"));
    request.method = Request::Post;
    request.setContentType("application/json");
    request.setBody("0123456789");
    Response response;
    ASSERT_EQ(client.execute(request, response), 0);
    ASSERT_TRUE(peer.waitForRequests(1, 5s));
    const std::string sent = peer.requests()[0];
    EXPECT_EQ(sent.rfind("POST /post HTTP/1.1\r\n", 0), 0u) << sent;
    // Counting the bare name catches a second length line, whatever its value; the exact search
    // that follows would be content with the first match.
    EXPECT_EQ(occurrences(sent, "Content-Length"), 1u) << sent;
    EXPECT_NE(sent.find("\r\nContent-Length: 10\r\n"), std::string::npos) << sent;
    // 14 is the 4 characters that end the header block plus the 10 of the body, so this shows both
    // that the body starts right after the blank line and that nothing follows it.
    EXPECT_EQ(sent.substr(sent.size() - 14), "\r\n\r\n0123456789");
    EXPECT_EQ(sent.find("Expect"), std::string::npos) << sent;
}

TEST(CurlClientRequest_peer, MethodsAndBodies)
{
    // An empty body means that setBody is not called at all, rather than called with an empty
    // text.
    struct Case {
        Request::Method method;
        std::string body;
        std::string requestLine;
    };
    const Case cases[] = {
        {Request::Put, "put-body", "PUT /m HTTP/1.1"}, {Request::Patch, "patch", "PATCH /m HTTP/1.1"},
        {Request::Delete, "", "DELETE /m HTTP/1.1"},   {Request::Head, "", "HEAD /m HTTP/1.1"},
        {Request::Options, "", "OPTIONS /m HTTP/1.1"},
    };
    // Each row gets a new peer and a new client, so requests()[0] belongs to this row and no kept
    // connection or earlier setting can influence it.
    for (const Case& c : cases) {
        RawHttpPeer peer;
        CurlClient client;
        Request request(rawUrl(peer, "/m"));
        request.method = c.method;
        if (!c.body.empty()) {
            request.setBody(c.body);
        }
        Response response;
        EXPECT_EQ(client.execute(request, response), 0) << c.requestLine;
        // Unlike the check above it, a failure here ends the remaining rows as well, because the
        // next line reads an element that would not exist.
        ASSERT_TRUE(peer.waitForRequests(1, 5s));
        const std::string sent = peer.requests()[0];
        EXPECT_EQ(sent.rfind(c.requestLine + "\r\n", 0), 0u) << sent;
        if (!c.body.empty()) {
            // Compares just the tail, as long as the body itself: for "put-body" the last 8
            // characters.
            EXPECT_EQ(sent.substr(sent.size() - c.body.size()), c.body);
        }
    }
}

// One scripted reply and what the client must make of it. Rows that expect a failure leave the
// headers and the body empty, since the test does not compare them then.
struct HeaderCase {
    const char* name;
    std::string reply;
    // What execute returns: 0 as soon as a reply could be read, even a 404, and -1 when there was
    // no usable reply. The status expected beside a -1 is 0.
    int result;
    int status;
    // The pairs in order of arrival, with an empty pair closing each header block. A 100 followed
    // by a 201 therefore starts with an empty pair for the 100 and ends with another for the 201.
    std::vector<HeaderPair> headers;
    std::string body;
};

class CurlClientHeaders_parser_peer : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CurlClientHeaders_parser_peer, Reply)
{
    const HeaderCase& c = GetParam();
    RawHttpPeer peer;
    peer.setReplies({{c.reply, true}});
    CurlClient client;
    Request request(rawUrl(peer, "/h"));
    Response response;
    EXPECT_EQ(client.execute(request, response), c.result);
    EXPECT_EQ(response.status, c.status);
    // After a failed exchange the test makes no demand on the headers and body, so a row need not
    // say what a partly read reply leaves behind.
    if (c.result == 0) {
        EXPECT_EQ(response.headers, c.headers);
        EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body);
    }
}

// Blanks in front of a value are dropped and inner ones kept: "X-Spaced:     v a l" gives "v a l",
// and a value of nothing but blanks gives an empty text. The row name becomes part of the test's
// name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, CurlClientHeaders_parser_peer,
    ::testing::Values(
        HeaderCase{"two_lines",
                   "HTTP/1.1 200 OK\r\nA: 1\r\nB: two\r\nContent-Length: 0\r\n\r\n",
                   0,
                   200,
                   {{"A", "1"}, {"B", "two"}, {"Content-Length", "0"}, {"", ""}},
                   ""},
        HeaderCase{"colon_ends_line_and_spaces",
                   "HTTP/1.1 200 OK\r\nX-Empty:\r\nX-Blank:    \r\nX-Spaced:     v a l\r\nContent-Length: 2\r\n\r\nok",
                   0,
                   200,
                   {{"X-Empty", ""}, {"X-Blank", ""}, {"X-Spaced", "v a l"}, {"Content-Length", "2"}, {"", ""}},
                   "ok"},
        HeaderCase{"error_status_is_a_reply",
                   "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope",
                   0,
                   404,
                   {{"Content-Length", "4"}, {"", ""}},
                   "nope"},
        HeaderCase{"status_without_reason", "HTTP/1.1 204\r\n\r\n", 0, 204, {{"", ""}}, ""},
        HeaderCase{"informational_then_final",
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n",
                   0,
                   201,
                   {{"", ""}, {"Location", "/x"}, {"Content-Length", "0"}, {"", ""}},
                   ""},
        HeaderCase{"status_code_no_number", "HTTP/1.1 abc Weird\r\nContent-Length: 0\r\n\r\n", -1, 0, {}, ""},
        HeaderCase{"garbage_instead_of_reply", "\x01\x02garbage\r\n\r\n", -1, 0, {}, ""},
        HeaderCase{"closed_without_reply", "", -1, 0, {}, ""}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// The limit applies to the sum of the header lines: each filler line is just 8012 bytes long, so
// no single line is near the limit.
TEST(CurlClientBounds_parser_peer, HeaderDataOverOneMebibyteIsRefused)
{
    std::string reply = "HTTP/1.1 200 OK\r\n";
    const std::string line = "X-Filler: " + std::string(8000, 'f') + "\r\n";
    // Ends at least 10000 bytes past the limit, so the result does not depend on whether the
    // status line or the line breaks are counted.
    while (reply.size() < Response::kMaxHeaderBytes + 10000) {
        reply += line;
    }
    // The block is completed properly, which leaves its size as the reason for the refusal.
    reply += "Content-Length: 0\r\n\r\n";
    RawHttpPeer peer;
    peer.setReplies({{reply, true}});
    CurlClient client;
    Request request(rawUrl(peer, "/big-head"));
    Response response;
    EXPECT_EQ(client.execute(request, response), -1);
    EXPECT_EQ(response.status, 0);
}

// 67108865 is 64 MiB plus one byte. Just the 5 bytes of "start" follow, so the refusal has to come
// from the announced length and not from counting what arrived.
TEST(CurlClientBounds_parser_peer, AnnouncedBodyOverLimitIsRefusedBeforeSizing)
{
    RawHttpPeer peer;
    peer.setReplies({{"HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\nstart", true}});
    CurlClient client;
    Request request(rawUrl(peer, "/huge"));
    Response response;
    EXPECT_EQ(client.execute(request, response), -1);
    EXPECT_EQ(response.status, 0);
    // The capacity is checked rather than the size, because memory reserved for the body would
    // leave the size at 0 and go unnoticed.
    EXPECT_EQ(response.body.capacity(), 0u) << "nothing was sized for the announced body";

    // The same announcement is fine for a HEAD request, which has no body.
    Request head(rawUrl(peer, "/huge"));
    head.method = Request::Head;
    Response headResponse;
    // The client that refused the first reply is used again, so this also shows that a refusal
    // leaves it fit for the next exchange.
    EXPECT_EQ(client.execute(head, headResponse), 0);
    EXPECT_EQ(headResponse.status, 200);
}

// Without a Content-Length the body lasts until the connection closes, so the limit can be applied
// only to the bytes as they come in.
TEST(CurlClientBounds_parser_peer, UnannouncedBodyOverLimitIsRefused)
{
    std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    reply.append(Response::kMaxBodySize + 4096, 'b');
    RawHttpPeer peer;
    peer.setReplies({{std::move(reply), true}});
    CurlClient client;
    Request request(rawUrl(peer, "/endless"));
    // A time-out would give -1 as well; the long limit keeps a slow run from passing for that
    // reason.
    request.timeoutMs = 120000;
    Response response;
    EXPECT_EQ(client.execute(request, response), -1);
    EXPECT_EQ(response.status, 0);
    // Part of the body may have been kept before the refusal, but not more than the limit.
    EXPECT_LE(response.body.size(), Response::kMaxBodySize);
}

// The limit is inclusive: a body of exactly kMaxBodySize bytes is accepted, while the test with
// one announced byte more is refused.
TEST(CurlClientBounds_parser_peer, BodyJustWithinLimitIsKept)
{
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Response::kMaxBodySize) + "\r\n\r\n";
    reply.append(Response::kMaxBodySize, 'k');
    RawHttpPeer peer;
    peer.setReplies({{std::move(reply), true}});
    CurlClient client;
    Request request(rawUrl(peer, "/limit"));
    // 64 MiB through a sanitizer build on a busy machine can take longer than a real time-out would allow.
    request.timeoutMs = 120000;
    Response response;
    EXPECT_EQ(client.execute(request, response), 0);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.size(), Response::kMaxBodySize);
}

// The token is sent when the type is None and also when Basic or Digest lacks the user name or the
// password; both parts are needed before those kinds take over.
TEST(CurlClientAuth_peer, BearerToken)
{
    struct Case {
        Request::AuthType type;
        std::string user, password;
        bool bearer;
    };
    const Case cases[] = {
        {Request::None, "", "", true},
        {Request::None, "u", "p", true},  // None never sends user and password
        {Request::Basic, "u", "", true},  // a missing password falls back to the token
        {Request::Digest, "", "p", true},
    };
    for (const Case& c : cases) {
        RawHttpPeer peer;
        CurlClient client;
        Request request(rawUrl(peer, "/t"));
        request.authType = c.type;
        request.userName = c.user;
        request.password = c.password;
        request.token = "tok.en";
        Response response;
        ASSERT_EQ(client.execute(request, response), 0);
        ASSERT_TRUE(peer.waitForRequests(1, 5s));
        const std::string sent = peer.requests()[0];
        EXPECT_NE(sent.find("\r\nAuthorization: Bearer tok.en\r\n"), std::string::npos) << sent;
    }
}

TEST(CurlClientAuth_peer, PlainHttpSendsBasicOnlyAfterAChallenge)
{
    RawHttpPeer peer;
    // The replies are used in order: the 401 for the request without credentials, the 200 for the
    // repeat that the client makes within the same execute call. The caller sees the second
    // status.
    peer.setReplies(
        {{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\nContent-Length: 0\r\n\r\n", false},
         {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true}});
    CurlClient client;
    Request request(rawUrl(peer, "/basic"));
    request.userName = "user";
    request.password = "pass";
    Response response;
    ASSERT_EQ(client.execute(request, response), 0);
    EXPECT_EQ(response.status, 200);
    ASSERT_TRUE(peer.waitForRequests(2, 5s));
    const auto sent = peer.requests();
    EXPECT_EQ(sent[0].find("Authorization"), std::string::npos) << "no credentials before the challenge";
    // Basic joins user name and password with a colon and sends them in Base64, so the exact line
    // can be compared.
    EXPECT_NE(sent[1].find("\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"), std::string::npos) << sent[1];
}

TEST(CurlClientAuth_peer, PlainHttpPrefersDigestWhenOffered)
{
    RawHttpPeer peer;
    // Basic is offered first, so a client that took the first challenge it met would fail here.
    peer.setReplies({{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n"
                      "WWW-Authenticate: Digest realm=\"cam\", nonce=\"n1\", qop=\"auth\"\r\nContent-Length: 0\r\n\r\n",
                      false},
                     {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true}});
    CurlClient client;
    Request request(rawUrl(peer, "/both"));
    request.userName = "user";
    request.password = "pass";
    Response response;
    ASSERT_EQ(client.execute(request, response), 0);
    ASSERT_TRUE(peer.waitForRequests(2, 5s));
    const auto sent = peer.requests();
    EXPECT_EQ(sent[0].find("Authorization"), std::string::npos);
    // Compared up to the user name only: with qop "auth" the rest contains a nonce chosen by the
    // client and a response computed from it, which differ from run to run.
    EXPECT_NE(sent[1].find("\r\nAuthorization: Digest username=\"user\""), std::string::npos) << sent[1];
    EXPECT_EQ(sent[1].find("Basic"), std::string::npos);
}

// A header whose value holds a line break is left out whole instead of being cut at the break, and
// its neighbour still goes out.
TEST(CurlClientAuth_peer, HeaderValuesWithLineBreaksAreDropped)
{
    RawHttpPeer peer;
    CurlClient client;
    Request request(rawUrl(peer, "/inject"));
    request.addHeader("X-Good", "fine");
    // Sent as it stands, this value would end its own line and begin a second header, X-Injected.
    request.addHeader("X-Bad", "a\r\nX-Injected: 1");
    Response response;
    ASSERT_EQ(client.execute(request, response), 0);
    ASSERT_TRUE(peer.waitForRequests(1, 5s));
    const std::string sent = peer.requests()[0];
    EXPECT_NE(sent.find("X-Good: fine"), std::string::npos);
    EXPECT_EQ(sent.find("X-Injected"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("X-Bad"), std::string::npos) << sent;
}

// Collects the log lines containing the text, each on a line of its own with its kind, for the
// failure message; no match gives an empty string.
std::string linesWith(const vexor::test::RecordingLogSink& sink, const std::string& part)
{
    std::string text;
    for (const auto& line : sink.lines()) {
        if (line.text.find(part) != std::string::npos) {
            text += "\n  [" + line.kind + "] " + line.text;
        }
    }
    return text;
}

// A trace must show which headers went over the wire without their secret values. The 401 makes
// the client send an Authorization header, which gives the masking something to work on.
TEST(CurlClientTrace_peer, SecretsAndBodiesNeverLogged)
{
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    // The logger is shared by the whole process, so the sink is taken off again before the checks.
    // The local pointer keeps the recorded lines readable after that.
    vms_common::logger::Logger::instance().addSink(sink);
    RawHttpPeer peer;
    peer.setReplies(
        {{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n\r\n", false},
         {"HTTP/1.1 200 OK\r\nSet-Cookie: session=cookie-secret\r\nContent-Length: 11\r\n\r\nbody-secret", true}});
    CurlClient client;
    client.setLogLevel(2);
    Request request(rawUrl(peer, "/trace"));
    request.userName = "user";
    request.password = "password-secret";
    request.addHeader("Cookie", "c=cookie-secret-2");
    request.setBody("request-body-secret");
    request.method = Request::Post;
    Response response;
    EXPECT_EQ(client.execute(request, response), 0);
    vms_common::logger::Logger::instance().removeSink(sink);

    EXPECT_TRUE(sink->contains("Authorization: *****")) << "the header is traced, its value masked";
    EXPECT_TRUE(sink->contains("Set-Cookie: *****"));
    EXPECT_TRUE(sink->contains("Cookie: *****"));
    // The search is for parts of a line, so "cookie-secret" also covers the request's
    // "cookie-secret-2", and "body-secret" covers "request-body-secret".
    for (const char* secret : {"cookie-secret", "body-secret", "dXWmzhqzAKCso37bFP6eOJMeTER=", "password-secret"}) {
        EXPECT_FALSE(sink->contains(secret)) << secret << linesWith(*sink, secret);
    }
}

}  // namespace
