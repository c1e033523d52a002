#include "common/network/http/http_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vms_common::network::HttpMessage;

TEST(HttpMessage, TextOfTheOsdStylesRequest)
{
    HttpMessage message;
    message.setPathSegments("usermanagement", "osdstyles");
    message.contentType = "text/xml";
    message.contentLength = 42;
    EXPECT_EQ(message.toText(),
              "GET /usermanagement/osdstyles KOVA/1.0\r\nContent-Type: text/xml\r\nContent-Length: 42");
}

TEST(HttpMessage, TextOfEveryHeaderInItsOrder)
{
    HttpMessage message;
    message.method = HttpMessage::Delete;
    message.setPathSegments("a", "b c", "d");
    message.eof = true;
    message.contentLength = 7;
    message.userName = "op";
    message.contentType = "application/json";
    message.userId = "not written";
    EXPECT_EQ(message.toText(), "DELETE /a/b%20c/d KOVA/1.0\r\nContent-Type: application/json\r\nUserName: op\r\n"
                                "Content-Length: 7\r\nEof: true");
}

TEST(HttpMessage, TextOfDefaultsAndUnknownMethod)
{
    HttpMessage message;
    EXPECT_EQ(message.toText(), "GET  KOVA/1.0");
    message.method = 9;
    message.setPath("x");
    EXPECT_EQ(message.toText(), "/x KOVA/1.0");
}

TEST(HttpMessage, RoundTripKeepsSpacesInSegments)
{
    HttpMessage sent;
    sent.method = HttpMessage::Post;
    sent.setPathSegments("devices", "front door", "settings");
    sent.userName = "Jane Doe";
    sent.contentLength = 1000;
    sent.eof = true;

    HttpMessage received;
    ASSERT_TRUE(received.parse(sent.toText()));
    EXPECT_EQ(received.method, HttpMessage::Post);
    EXPECT_EQ(received.pathSegments(), (std::vector<std::string>{"devices", "front door", "settings"}));
    EXPECT_EQ(received.pathText(), "devices/front door/settings");
    EXPECT_EQ(received.userName, "Jane Doe");
    EXPECT_EQ(received.contentLength, 1000);
    EXPECT_TRUE(received.eof);
    EXPECT_EQ(received.toText(), sent.toText());
}

struct RequestLineCase {
    const char* name;
    std::string text;
    bool result;
    int32_t method;
    std::vector<std::string> segments;
    std::string protocol;
    std::string version;
};

class HttpMessageLine_parser : public ::testing::TestWithParam<RequestLineCase> {};

TEST_P(HttpMessageLine_parser, RequestLine)
{
    const RequestLineCase& c = GetParam();
    HttpMessage message;
    message.method = HttpMessage::Delete;  // parse starts from a reset record
    message.setPathSegments("stale", "segments");
    EXPECT_EQ(message.parse(c.text), c.result);
    EXPECT_EQ(message.method, c.method);
    EXPECT_EQ(message.pathSegments(), c.segments);
    EXPECT_EQ(message.protocol, c.protocol);
    EXPECT_EQ(message.version, c.version);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpMessageLine_parser,
    ::testing::Values(RequestLineCase{"empty_segments", "PUT /a//b/ KOVA/2.1", true, 2, {"a", "", "b"}, "KOVA", "2.1"},
                      RequestLineCase{"unknown_method", "PATCH /x KOVA/1.0", true, 1, {"x"}, "KOVA", "1.0"},
                      RequestLineCase{"lower_case_method", "post /x KOVA/1.0", true, 1, {"x"}, "KOVA", "1.0"},
                      RequestLineCase{"two_pieces", "GET /x", false, 1, {}, "KOVA", "1.0"},
                      RequestLineCase{"four_pieces", "GET /x KOVA/1.0 extra", false, 1, {}, "KOVA", "1.0"},
                      RequestLineCase{"protocol_without_version", "DELETE /x HTTP", true, 4, {"x"}, "HTTP", "1.0"},
                      RequestLineCase{"version_after_first_slash", "POST /x A/B/C", true, 3, {"x"}, "A", "B/C"},
                      RequestLineCase{"escaped_space", "GET /a%20b/c KOVA/1.0", true, 1, {"a b", "c"}, "KOVA", "1.0"},
                      RequestLineCase{"leading_double_slash", "GET //a KOVA/1.0", true, 1, {"", "a"}, "KOVA", "1.0"},
                      RequestLineCase{"path_without_slash", "GET a/b KOVA/1.0", true, 1, {"a", "b"}, "KOVA", "1.0"},
                      RequestLineCase{"empty_path", "GET  KOVA/1.0", true, 1, {}, "KOVA", "1.0"},
                      RequestLineCase{"blanks_around_line", "  GET /x KOVA/1.0  \r\n", true, 1, {"x"}, "KOVA", "1.0"},
                      RequestLineCase{"blanks_only", "    ", true, 1, {}, "KOVA", "1.0"},
                      RequestLineCase{"empty_text", "", false, 1, {}, "KOVA", "1.0"}),
    [](const ::testing::TestParamInfo<RequestLineCase>& info) { return std::string(info.param.name); });

TEST(HttpMessage_parser, HeaderLines)
{
    HttpMessage message;
    // The request line is invalid, the headers are still taken; later lines overwrite earlier ones.
    EXPECT_FALSE(message.parse("GET /x\r\nContent-Length: abc\r\nEof: on\r\nX-Content-Type: a\r\n"
                               "UserName: first\r\nUserName: second"));
    EXPECT_EQ(message.contentLength, 0);
    EXPECT_TRUE(message.eof);
    EXPECT_EQ(message.contentType, "a");
    EXPECT_EQ(message.userName, "second");

    // The first name by priority wins, and the value runs to the end of the line.
    ASSERT_TRUE(message.parse("GET /x KOVA/1.0\r\nContent-Type: text/xml UserName: bob\r\nContent-Length: 12\r\n"
                              "Other: 1\r\nEof: false"));
    EXPECT_EQ(message.contentType, "text/xml UserName: bob");
    EXPECT_EQ(message.userName, "");
    EXPECT_EQ(message.contentLength, 12);
    EXPECT_FALSE(message.eof);
}

TEST(HttpMessage_parser, ContentLengthIsNeverNegative)
{
    HttpMessage message;
    ASSERT_TRUE(message.parse("GET /x KOVA/1.0\r\nContent-Length: -5"));
    EXPECT_EQ(message.contentLength, 0);
    ASSERT_TRUE(message.parse("GET /x KOVA/1.0\r\nContent-Length: 99999999999"));
    EXPECT_EQ(message.contentLength, 0);
    ASSERT_TRUE(message.parse("GET /x KOVA/1.0\r\nContent-Length: 2147483647"));
    EXPECT_EQ(message.contentLength, 2147483647);
}

TEST(HttpMessage_parser, ReadsOnlyTheGivenLength)
{
    const std::string text = "GET /a/b KOVA/1.0\r\nContent-Length: 12345";
    HttpMessage message;
    ASSERT_TRUE(message.parse(text.data(), text.size() - 3));
    EXPECT_EQ(message.contentLength, 12);
    EXPECT_FALSE(message.parse(nullptr, 0));
}

// A reply's status line: written only when there is one, read back, and no number is no status.
TEST(HttpMessage_parser, StatusOfAReply)
{
    HttpMessage reply;
    reply.method = HttpMessage::Put;
    reply.setPathSegments("server", "macros", "7");
    EXPECT_EQ(reply.toText(), "PUT /server/macros/7 KOVA/1.0");
    reply.status = 409;
    ASSERT_EQ(reply.toText(), "PUT /server/macros/7 KOVA/1.0\r\nStatus: 409");
    HttpMessage read;
    ASSERT_TRUE(read.parse(reply.toText()));
    EXPECT_EQ(read.status, 409);
    EXPECT_EQ(read.pathText(), "server/macros/7");
    ASSERT_TRUE(read.parse("PUT /x KOVA/1.0\r\nStatus: refused"));
    EXPECT_EQ(read.status, 0);
    ASSERT_TRUE(read.parse("PUT /x KOVA/1.0\r\nStatus: -500"));
    EXPECT_EQ(read.status, 0);
    ASSERT_TRUE(read.parse("PUT /x KOVA/1.0"));
    EXPECT_EQ(read.status, 0) << "a parse starts from no status";
}

TEST(HttpMessage, ResetKeepsOnlyTheUserId)
{
    HttpMessage message;
    ASSERT_TRUE(message.parse("POST /a KOVA/3.0\r\nContent-Type: t\r\nUserName: u\r\nContent-Length: 3\r\nEof: 1"));
    message.userId = "42";
    message.nextPathSegment();
    message.reset();
    EXPECT_EQ(message.toText(), "GET  KOVA/1.0");
    EXPECT_EQ(message.readIndex(), 0u);
    EXPECT_EQ(message.userId, "42");
}

TEST(HttpMessage, PathWalk)
{
    HttpMessage message;
    message.setPathSegments("a", "b");
    EXPECT_TRUE(message.hasPathSegment("b"));
    EXPECT_FALSE(message.hasPathSegment("B"));
    EXPECT_EQ(message.nextPathSegment(), "a");
    EXPECT_EQ(message.nextPathSegment(), "b");
    EXPECT_EQ(message.nextPathSegment(), "");
    EXPECT_EQ(message.nextPathSegment(), "");
    EXPECT_EQ(message.readIndex(), 2u);
    message.setReadIndex(3);
    EXPECT_EQ(message.readIndex(), 2u);
    message.setReadIndex(0);
    EXPECT_EQ(message.nextPathSegment(), "a");
}

TEST(HttpMessage, SetPath)
{
    HttpMessage message;
    message.setPath("//x/y");
    EXPECT_EQ(message.pathSegments(), std::vector<std::string>{"x/y"});
    EXPECT_EQ(message.pathText(), "x/y");
    message.setPath("///");
    EXPECT_EQ(message.pathSegments(), std::vector<std::string>{""});
    EXPECT_EQ(message.pathText(), "");
    EXPECT_EQ(HttpMessage().pathText(), "");
}

}  // namespace
