#include "common/network/http/http_digest.h"
#include "common/network/http/http_response_header_parser.h"
#include "common/network/utils/network_endpoint_text.h"
#include "tests/common/test_support.h"

#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

using vms_common::network::DigestAuthentication;
using vms_common::network::ResponseHeaderParser;

// The parameters of an Authorization line by name, quotes removed.
std::map<std::string, std::string> authorizationParameters(const std::string& line)
{
    std::map<std::string, std::string> result;
    static const std::regex parameter(R"re(([a-z]+)=("([^"]*)"|([^,\r]*)))re");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), parameter); it != std::sregex_iterator(); ++it) {
        result[(*it)[1]] = (*it)[3].matched ? (*it)[3].str() : (*it)[4].str();
    }
    return result;
}

TEST(DigestAuthentication_parser, ChallengeWithQop)
{
    DigestAuthentication digest;
    digest.setChallenge(R"(realm="cam", nonce="abc==", qop="auth")");
    EXPECT_EQ(digest.realm, "cam");
    EXPECT_EQ(digest.nonce, "abc==");
    EXPECT_EQ(digest.qop, "auth");
    EXPECT_EQ(digest.challenge, R"(realm="cam", nonce="abc==", qop="auth")");
    EXPECT_EQ(digest.nonceCount, 0u);

    digest.userName = "admin";
    digest.password = "secret";
    digest.method = "GET";
    digest.uri = "/cgi-bin/snapshot.cgi";
    const auto first = authorizationParameters(digest.authorizationHeader());
    EXPECT_EQ(first.at("nc"), "00000001");
    const std::string second = digest.authorizationHeader();
    EXPECT_EQ(authorizationParameters(second).at("nc"), "00000002");
    EXPECT_NE(second.find("nc=\"00000002\""), std::string::npos) << "nc is written in quotes";
    EXPECT_EQ(digest.nonceCount, 2u);
}

TEST(DigestAuthentication_parser, ChallengeParameters)
{
    struct Case {
        std::string challenge;
        std::string realm, nonce, qop;
    };
    const Case cases[] = {
        // The quotes go before the split: a qop list keeps its first entry.
        {R"(realm="r", nonce="n", qop="auth,auth-int", opaque="o")", "r", "n", "auth"},
        // Names are matched exactly.
        {R"(Realm="r", nonce="n")", "", "n", ""},
        {R"(  realm = "r r" ,nonce=n1=2)", " r r", "n1=2", ""},  // the value is all after the first "="
        {R"(algorithm=MD5, stale=FALSE)", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        DigestAuthentication digest;
        digest.nonceCount = 7;
        digest.setChallenge(c.challenge);
        EXPECT_EQ(digest.realm, c.realm) << c.challenge;
        EXPECT_EQ(digest.nonce, c.nonce) << c.challenge;
        EXPECT_EQ(digest.qop, c.qop) << c.challenge;
        EXPECT_EQ(digest.nonceCount, 0u);
    }
}

TEST(DigestAuthentication, KnownAnswerWithQop)
{
    DigestAuthentication digest;
    digest.setChallenge(
        R"(realm="testrealm@host.com", qop="auth,auth-int", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", )"
        R"(opaque="5ccc069c403ebaf9f0171e9517f40e41")");
    digest.userName = "Mufasa";
    digest.password = "Circle Of Life";
    digest.method = "GET";
    digest.uri = "/dir/index.html";
    EXPECT_EQ(digest.authorizationHeader("0a4f113b"),
              "Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
              "response=\"6629fae49393a05397450978507c4ef1\", qop=auth, nc=\"00000001\", cnonce=\"0a4f113b\", "
              "algorithm=MD5\r\n");
}

TEST(DigestAuthentication, KnownAnswerWithoutQop)
{
    DigestAuthentication digest;
    digest.setChallenge(R"(realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093")");
    digest.userName = "Mufasa";
    digest.password = "CircleOfLife";
    digest.method = "GET";
    digest.uri = "/dir/index.html";
    EXPECT_EQ(digest.authorizationHeader(), "Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
                                            "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
                                            "response=\"1949323746fe6a43ef61f9606e7febea\"\r\n");
}

TEST(DigestAuthentication, ClientNoncesAreDecimalAndVary)
{
    DigestAuthentication digest;
    digest.setChallenge(R"(realm="r", nonce="n", qop="auth")");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string cnonce = authorizationParameters(digest.authorizationHeader()).at("cnonce");
        ASSERT_FALSE(cnonce.empty());
        EXPECT_EQ(cnonce.find_first_not_of("0123456789"), std::string::npos) << cnonce;
        EXPECT_TRUE(cnonce == "0" || cnonce[0] != '0') << "no leading zeros: " << cnonce;
        seen.insert(cnonce);
    }
    EXPECT_GT(seen.size(), 15u);
}

TEST(DigestAuthentication, ClearKeepsTheCount)
{
    DigestAuthentication digest;
    digest.setChallenge(R"(realm="r", nonce="n", qop="auth")");
    digest.userName = "u";
    digest.password = "p";
    digest.authorizationHeader();
    digest.clear();
    EXPECT_EQ(digest.nonceCount, 1u);
    EXPECT_TRUE(digest.realm.empty() && digest.nonce.empty() && digest.qop.empty() && digest.userName.empty() &&
                digest.password.empty() && digest.challenge.empty());
    digest.setChallenge(R"(realm="r", nonce="n2", qop="auth")");
    EXPECT_EQ(digest.nonceCount, 0u);
}

// ---- ResponseHeaderParser

TEST(ResponseHeaderParser_parser, FortyThreeByteReply)
{
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    ASSERT_EQ(reply.size(), 43u);
    ResponseHeaderParser header;
    header.reset();
    ASSERT_TRUE(header.parse(reply.data(), int(reply.size())));
    EXPECT_TRUE(header.isComplete());
    EXPECT_EQ(header.statusCode(), 200);
    EXPECT_EQ(header.contentLength(), 5);
    EXPECT_EQ(header.headerLength(), 38);
    EXPECT_EQ(header.headerLines().count(), 2);
    EXPECT_EQ(header.headerLines().lines[0], "HTTP/1.1 200 OK");
    EXPECT_EQ(header.headers, (std::map<std::string, std::string>{{"Content-Length", "5"}}));
}

TEST(ResponseHeaderParser_parser, GrowingBuffer)
{
    const std::string reply = "RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nSession: 1\r\nSession: 2;timeout=60\r\n"
                              "content-type:  application/sdp \r\ncontent-length:12\r\n\r\nv=0\r\n";
    ResponseHeaderParser header;
    header.setProtocol("RTSP");
    header.reset();
    // Every prefix: never complete before the empty line has arrived, complete from then on.
    const std::size_t end = reply.find("\r\n\r\n") + 4;
    for (std::size_t n = 0; n <= reply.size(); ++n) {
        ASSERT_TRUE(header.parse(reply.data(), int(n)));
        ASSERT_EQ(header.isComplete(), n >= end) << n;
    }
    EXPECT_EQ(header.headerLength(), int(end));
    EXPECT_EQ(header.statusCode(), 401);
    EXPECT_EQ(header.contentType(), "application/sdp");
    EXPECT_EQ(header.contentLength(), 12);
    EXPECT_EQ(header.headers.at("Session"), "2;timeout=60");
    EXPECT_EQ(header.headers.at("content-length"), "12");
    EXPECT_EQ(header.headers.at("CSeq"), "2");
    EXPECT_EQ(header.headerLines().count(), 6);
}

TEST(ResponseHeaderParser_parser, StatusLineTable)
{
    struct Case {
        const char* protocol;
        std::string statusLine;
        int code;
    };
    const Case cases[] = {
        {"RTSP", "RTSP/1.0 401 Unauthorized", 401},
        {"HTTP", "RTSP/1.0 401 Unauthorized", 0},
        {"HTTP", "http/1.1 404 Not Found", 404},
        {"HTTP", "HTTP/9.9 302", 302},
        {"HTTP", "HTTP/1.1 abc", 0},
        {"HTTP", "HTTP/1.1 -12", 0},
        {"HTTP", "HTTP/1.1", 0},
        {"HTTP", "HTTP/1.1 20", 20},
    };
    for (const Case& c : cases) {
        ResponseHeaderParser header;
        header.setProtocol(c.protocol);
        const std::string reply = c.statusLine + "\r\n\r\n";
        ASSERT_TRUE(header.parse(reply.data(), int(reply.size())));
        EXPECT_TRUE(header.isComplete());
        EXPECT_EQ(header.statusCode(), c.code) << c.statusLine;
    }
}

TEST(ResponseHeaderParser_parser, ContentLengthTable)
{
    struct Case {
        std::string line;
        int length;
    };
    const Case cases[] = {
        {"Content-Length: 5", 5},
        {"CONTENT-LENGTH:   77   ", 77},
        {"Content-Length: x", -1},
        {"Content-Length: -3", -1},
        {"Content-Length: 99999999999", -1},
        {"X-Content-Length: 5", 0},
        // Beyond 2^32 a length once wrapped (4294967301 read as 5); beyond 2^31 - 1 it is no length either.
        {"Content-Length: 4294967301", -1},
        {"Content-Length: 4294967296", -1},
        {"Content-Length: 2147483648", -1},
        {"Content-Length: 18446744073709551621", -1},
        {"Content-Length: 2147483647", 2147483647},
        {"Content-Length: 0x10", -1},
        {"Content-Length: 1 2", -1},
        {"Content-Length: 007", 7},
    };
    for (const Case& c : cases) {
        ResponseHeaderParser header;
        const std::string reply = "HTTP/1.1 200 OK\r\n" + c.line + "\r\n\r\n";
        ASSERT_TRUE(header.parse(reply.data(), int(reply.size())));
        EXPECT_EQ(header.contentLength(), c.length) << c.line;
    }
}

TEST(ResponseHeaderParser_parser, LineLengthLimit)
{
    for (const std::size_t length : {std::size_t(4095), std::size_t(4096)}) {
        ResponseHeaderParser header;
        const std::string reply = "HTTP/1.1 200 OK\r\n" + std::string(length, 'a') + "\r\nContent-Length: 1\r\n\r\nx";
        EXPECT_EQ(header.parse(reply.data(), int(reply.size())), length == 4095) << length;
        EXPECT_EQ(header.isComplete(), length == 4095);
        EXPECT_EQ(header.contentLength(), length == 4095 ? 1 : 0) << "nothing after the long line is read";
    }
}

TEST(ResponseHeaderParser_parser, BareLineFeeds)
{
    struct Case {
        std::string reply;
        bool complete;
        int headerLength;
    };
    const Case cases[] = {
        {"HTTP/1.1 204 No Content\n\n", true, 25},
        {"HTTP/1.1 200 OK\nA: 1\n\nbody", true, 22},  // a lone LF ends no line: one line before the end
        {"HTTP/1.1 200 OK\nA: 1\nB: 2\r\n", false, 0},
        {"HTTP/1.1 200 OK\r\nA: 1\n\nbody", true, 23},
        {"HTTP/1.1 200 OK\r\n\nbody", true, 18},  // CR LF then LF
        {"HTTP/1.1 200 OK\r\n", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        ResponseHeaderParser header;
        ASSERT_TRUE(header.parse(c.reply.data(), int(c.reply.size())));
        EXPECT_EQ(header.isComplete(), c.complete) << c.reply;
        EXPECT_EQ(header.headerLength(), c.headerLength) << c.reply;
    }
}

TEST(ResponseHeaderParser_parser, CompleteParserIgnoresFurtherCallsUntilReset)
{
    ResponseHeaderParser header;
    const std::string first = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
    ASSERT_TRUE(header.parse(first.data(), int(first.size())));
    const std::string second = "HTTP/1.1 500 Error\r\n\r\n";
    ASSERT_TRUE(header.parse(second.data(), int(second.size())));
    EXPECT_EQ(header.statusCode(), 200);
    header.reset();
    EXPECT_FALSE(header.isComplete());
    EXPECT_EQ(header.contentLength(), 0);
    EXPECT_TRUE(header.headers.empty());
    ASSERT_TRUE(header.parse(second.data(), int(second.size())));
    EXPECT_EQ(header.statusCode(), 500);
}

TEST(EndpointText, TcpPeerAndLocalPath)
{
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    asio::ip::tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    asio::ip::tcp::socket accepted(io);
    acceptor.accept(accepted);
    EXPECT_EQ(vms_common::network::endpointText(accepted), "127.0.0.1");

    vexor::test::TempDir dir;
    const std::string path = dir.file("control.sock");
    asio::local::stream_protocol::acceptor localAcceptor(io, asio::local::stream_protocol::endpoint(path));
    asio::local::stream_protocol::socket localClient(io);
    localClient.connect(asio::local::stream_protocol::endpoint(path));
    asio::local::stream_protocol::socket localAccepted(io);
    localAcceptor.accept(localAccepted);
    EXPECT_EQ(vms_common::network::endpointText(localAccepted), path);

    asio::ip::tcp::socket unconnected(io);
    try {
        vms_common::network::endpointText(unconnected);
        FAIL() << "an unopened socket has no peer";
    } catch (const boost::system::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("remote_endpoint"), std::string::npos) << error.what();
    }
}

}  // namespace
