// The URL, request-head and authentication-value parsers of the request record, on tables of texts, and
// the server's target step: raw and decoded ".." refusals, truncation at a bad escape, and encoded
// separators that stay data of their query item.
#include "common/network/http_server/http_server_target.h"
#include "common/network/uri/uri_request.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using vms_common::uri::Authorization;
using vms_common::uri::ParseResult;
using vms_common::uri::Request;
using Query = std::map<std::string, std::string>;

// One row of the URL table: the text given to parseUrl and what each member of the request must
// hold afterwards. A member the URL does not give is expected empty, or 0 for the port, so a row
// also catches a part that lands in the wrong member.
struct UrlCase {
    std::string url;
    std::string scheme;
    std::string host;
    // The port is 0 both when the URL names none and when its text is no number ("abc"). Values
    // are cut to 16 bits: 99999 is expected as 99999 - 65536 = 34463, and " -1" as 65535.
    // 99999999999 is expected as 0.
    uint16_t port;
    std::string path;
    // Names are expected in lower case. An item without '=' has the value "true", one with nothing
    // after '=' an empty value, and of a repeated name the last value stays.
    Query query;
    // Filled only from a '#' that follows the '?'. An earlier one stays in the path ("/a#frag"),
    // and a second one belongs to the fragment ("f#g").
    std::string fragment;
};

class UriParseUrl_parser : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UriParseUrl_parser, Members)
{
    const UrlCase& c = GetParam();
    Request request;
    const ParseResult result = vms_common::uri::parseUrl(c.url, request);
    // Holds for every row, the empty text and "no-colon" included: parseUrl reports success there
    // and leaves the members empty, so the code alone does not tell that a URL was found.
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(request.scheme, c.scheme);
    EXPECT_EQ(request.host, c.host);
    EXPECT_EQ(request.port, c.port);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.query, c.query);
    EXPECT_EQ(request.fragment, c.fragment);
}

// Escapes stay as written here (x is "%41"); decoding belongs to the server's target step. Without
// a port or a slash, the '?' does not end the host ("h?x=1"), while after a port it begins the
// query.
INSTANTIATE_TEST_SUITE_P(
    Table, UriParseUrl_parser,
    ::testing::Values(UrlCase{"http://127.0.0.1/authorized?code=AbC&state=XyZ",
                              "http",
                              "127.0.0.1",
                              0,
                              "/authorized",
                              {{"code", "AbC"}, {"state", "XyZ"}},
                              ""},
                      UrlCase{"  https://h:8080/", "https", "h", 8080, "/", {}, ""},
                      UrlCase{"http://h:8080?x=1", "http", "h", 8080, "", {}, ""},
                      UrlCase{"http://h:abc/a", "http", "h", 0, "/a", {}, ""},
                      UrlCase{"http://h:99999/a", "http", "h", 34463, "/a", {}, ""},
                      UrlCase{"http://h:99999999999/a", "http", "h", 0, "/a", {}, ""},
                      UrlCase{"http://h: -1/a", "http", "h", 65535, "/a", {}, ""},
                      UrlCase{"http://h?x=1", "http", "h?x=1", 0, "", {}, ""},
                      UrlCase{"http://h/p?X=1&Y", "http", "h", 0, "/p", {{"x", "1"}, {"y", "true"}}, ""},
                      UrlCase{"http://h/p?x=1&x=2", "http", "h", 0, "/p", {{"x", "2"}}, ""},
                      UrlCase{"http://h/p?x=1&&y=2", "http", "h", 0, "/p", {{"x", "1"}, {"", "true"}, {"y", "2"}}, ""},
                      UrlCase{"http://h/p?x=1&y=", "http", "h", 0, "/p", {{"x", "1"}, {"y", ""}}, ""},
                      UrlCase{"http://h/p?x=1&", "http", "h", 0, "/p", {{"x", "1"}}, ""},
                      UrlCase{"http://h/p?", "http", "h", 0, "/p", {}, ""},
                      UrlCase{"http://h/p?k=a=b", "http", "h", 0, "/p", {{"k", "a=b"}}, ""},
                      UrlCase{"http://h/a#frag?x=1", "http", "h", 0, "/a#frag", {{"x", "1"}}, ""},
                      UrlCase{"http://h/a?x=1#f#g", "http", "h", 0, "/a", {{"x", "1"}}, "f#g"},
                      UrlCase{"http://h/a?x=%41", "http", "h", 0, "/a", {{"x", "%41"}}, ""},
                      UrlCase{"no-colon", "", "", 0, "", {}, ""}, UrlCase{"mailto:x@y", "mailto", "", 0, "", {}, ""},
                      UrlCase{"", "", "", 0, "", {}, ""}));

TEST(UriParseRequest_parser, BareLineFeedIsRefusedWithItsOffset)
{
    Request request;
    const ParseResult result = vms_common::uri::parseRequest("GET / HTTP/1.1\n", request);
    EXPECT_EQ(result.code, -1);
    // The offset counts from 0: "GET / HTTP/1.1" fills 0 to 13, so the line feed is at 14.
    EXPECT_EQ(result.message, "Bad request, expecting \\r, got \\n at char: 14");
    // What was read before the refusal stays in the request, so a caller must look at the code
    // before using the members.
    EXPECT_EQ(request.method, "GET");

    Request leading;
    // The two leading blanks count in the offset: the request line ends at 15, its \r\n takes 16
    // and 17, "A: 1" takes 18 to 21, and the bare line feed is at 22.
    EXPECT_EQ(vms_common::uri::parseRequest("  GET / HTTP/1.1\r\nA: 1\n", leading).message,
              "Bad request, expecting \\r, got \\n at char: 22");
    EXPECT_EQ(leading.version, "HTTP/1.1");
    // The header's line never ended properly, so it is not stored, although the version from the
    // line before is.
    EXPECT_TRUE(leading.headers.empty());

    Request blank;
    EXPECT_EQ(vms_common::uri::parseRequest("GET / HTTP/1.1\r\n\n", blank).message,
              "Bad request, expecting \\r, got \\n at char: 16");
}

TEST(UriParseRequest_parser, HeadWithAbsoluteTargetAndHeaders)
{
    Request request;
    const ParseResult result = vms_common::uri::parseRequest(
        "GET http://h/p?a=1 HTTP/1.1\r\nA: 1\r\nb:2\r\nEmpty:\r\nA: 3\r\n\r\nbody: not a header\r\n", request);
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.path, "/p");
    EXPECT_EQ(request.query, (Query{{"a", "1"}}));
    // Header names keep their case, unlike query names, and the later "A" replaces the earlier.
    // The blank line ends the headers, so "body: not a header" is neither a header nor, as the
    // next check shows, put into the body.
    EXPECT_EQ(request.headers, (Query{{"A", "3"}, {"b", "2"}, {"Empty", ""}}));
    EXPECT_TRUE(request.body.empty());

    Request relative;
    EXPECT_EQ(vms_common::uri::parseRequest("POST /a HTTP/1.0\r\n\r\n", relative).code, 0);
    EXPECT_EQ(relative.method, "POST");
    // A target without a scheme gives no path, though the parse succeeds. Paths like this one are
    // split by requestFromTarget, tested below.
    EXPECT_TRUE(relative.path.empty());
    EXPECT_EQ(relative.version, "HTTP/1.0");
}

TEST(UriParseAuthorization_parser, DigestParametersAndSingleWord)
{
    Authorization digest;
    // Quotes are removed from the values, and what stands between them is data: the blank in "r 1"
    // and the '=' in "n=2" split nothing.
    EXPECT_EQ(vms_common::uri::parseAuthorization(R"(  Digest realm="r 1", nonce="n=2", qop="auth")", digest).code, 0);
    EXPECT_EQ(digest.scheme, "Digest");
    EXPECT_EQ(digest.parameters.size(), 3u);
    EXPECT_EQ(digest.parameters["realm"], "r 1");
    EXPECT_EQ(digest.parameters["nonce"], "n=2");
    EXPECT_EQ(digest.parameters["qop"], "auth");

    Authorization bearer;
    // A word with nothing after it is not taken as the scheme, and the code is still 0.
    EXPECT_EQ(vms_common::uri::parseAuthorization("Bearer", bearer).code, 0);
    EXPECT_TRUE(bearer.scheme.empty());
    EXPECT_TRUE(bearer.parameters.empty());

    // Unterminated quotes and a missing '=' end the scan with what was read.
    Authorization broken;
    vms_common::uri::parseAuthorization(R"(Basic a="1", b="2)", broken);
    EXPECT_EQ(broken.scheme, "Basic");
    EXPECT_EQ(broken.parameters.size(), 1u);
    Authorization trailing;
    vms_common::uri::parseAuthorization(R"(Basic a="1",)", trailing);
    EXPECT_EQ(trailing.parameters.size(), 1u);
}

// One row of the target table. The path, query and fragment are compared only when accepted is
// true; refused rows leave them empty.
struct TargetCase {
    std::string target;
    bool accepted;
    std::string path;
    Query query;
    std::string fragment;
};

class ServerTarget_parser : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ServerTarget_parser, Request)
{
    const TargetCase& c = GetParam();
    Request request;
    // An assertion that ends the test, since the members checked below mean something only when
    // the outcome is the expected one.
    ASSERT_EQ(vms_common::http::server::requestFromTarget(c.target, "127.0.0.1", request), c.accepted);
    if (!c.accepted) {
        // A refused target must not leave a half-filled request behind.
        EXPECT_TRUE(request.scheme.empty());
        EXPECT_TRUE(request.host.empty());
        return;
    }
    EXPECT_EQ(request.scheme, "http");
    EXPECT_EQ(request.host, "127.0.0.1");
    EXPECT_EQ(request.port, 0);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.query, c.query);
    EXPECT_EQ(request.fragment, c.fragment);
}

// Splitting comes before decoding, so "%3F" ends up as a '?' inside the path. "&amp;" counts as
// one separator and is replaced once: "&amp;amp;y" leaves the name "amp;y". "%4B" decodes to "K"
// and is then lowered, so "k=2" overwrites it. A ".." is refused in the query too, as is a target
// that does not begin with '/'.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerTarget_parser,
    ::testing::Values(
        TargetCase{"/authorized?code=AbC&state=XyZ", true, "/authorized", {{"code", "AbC"}, {"state", "XyZ"}}, ""},
        TargetCase{"/", true, "/", {}, ""}, TargetCase{"/a?k=v%20w+z", true, "/a", {{"k", "v w z"}}, ""},
        // Encoded separators stay data of their item.
        TargetCase{"/a?k=a%26b%3Dc", true, "/a", {{"k", "a&b=c"}}, ""}, TargetCase{"/a%3Fx=1", true, "/a?x=1", {}, ""},
        TargetCase{"/a?x=1%23f", true, "/a", {{"x", "1#f"}}, ""},
        TargetCase{"/a?%4B=1&k=2", true, "/a", {{"k", "2"}}, ""},
        TargetCase{"/a?x=1&amp;y=2", true, "/a", {{"x", "1"}, {"y", "2"}}, ""},
        TargetCase{"/a?x=1&amp;amp;y=2", true, "/a", {{"x", "1"}, {"amp;y", "2"}}, ""},
        TargetCase{"/a?x=1#f%20g", true, "/a", {{"x", "1"}}, "f g"},
        // A bad escape ends decoding; the rest of the target is dropped.
        TargetCase{"/a%2", true, "/a", {}, ""}, TargetCase{"/a%zz/b?x=1", true, "/a", {}, ""},
        TargetCase{"/a?x=1%", true, "/a", {{"x", "1"}}, ""}, TargetCase{"/..", false, "", {}, ""},
        TargetCase{"/a?x=..", false, "", {}, ""}, TargetCase{"/%2e%2e/x", false, "", {}, ""},
        TargetCase{"/.%2E", false, "", {}, ""}, TargetCase{"x/a", false, "", {}, ""}, TargetCase{"", false, "", {}, ""},
        TargetCase{"http://h/a", false, "", {}, ""}));

TEST(ServerTarget_parser, DecodingStopsAtTheFirstBadEscape)
{
    size_t consumed = 0;
    EXPECT_EQ(vms_common::http::server::decodeTarget("a%41+%4", &consumed), "aA ");
    // One character for "a", three for "%41" and one for "+", which becomes a blank. The count
    // stops before the unfinished "%4".
    EXPECT_EQ(consumed, 5u);
    // The expected text is built with its length, because a decoded zero byte is kept and would
    // end a plain literal.
    EXPECT_EQ(vms_common::http::server::decodeTarget("%00%ff", &consumed), std::string("\0\xff", 2));
    EXPECT_EQ(consumed, 6u);
    // A sign is no hexadecimal digit: a number parser that accepts "-1" would wrongly let this
    // escape through.
    EXPECT_EQ(vms_common::http::server::decodeTarget("%-1x", &consumed), "");
    EXPECT_EQ(consumed, 0u);
}

TEST(ServerTarget_parser, PeerAddressIsTakenAsItIs)
{
    // A local socket's peer path may hold characters that would split a URL.
    Request request;
    // The address contains a '?', which must not start a query: the host keeps it whole, and the
    // query holds only the target's own x=1.
    ASSERT_TRUE(vms_common::http::server::requestFromTarget("/p?x=1", "/run/peer?sock", request));
    EXPECT_EQ(request.host, "/run/peer?sock");
    EXPECT_EQ(request.path, "/p");
    EXPECT_EQ(request.query, (Query{{"x", "1"}}));
}

}  // namespace
