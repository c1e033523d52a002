// THttpClient through a scripted socket client (the bytes it writes, how it reads replies) and against
// real servers: lighttpd with Digest, and ffmpeg serving an MJPEG multipart stream.
#include "common/base/streams/memory_stream.h"
#include "common/network/http/http_multipart.h"
#include "common/network/http/http_plain_client.h"
#include "common/network/sockets/socket_clients.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using vms_common::network::MultipartHttp;
using vms_common::network::RyxTcpClientInterface;
using vms_common::network::THttpClient;

// A socket client that records what is sent and answers each request with the next scripted reply.
// A request counts as sent once its head and the body its Content-Length announces are there.
class ScriptedSocket : public RyxTcpClientInterface {
public:
    struct Reply {
        std::vector<std::string> pieces;  // what each receive hands out (at most its buffer size)
        bool closeAfter = false;  // the peer closes after the last piece
    };

    void connect() override
    {
        ++connects;
        connected_ = refuseConnect ? false : true;
    }
    void close() override
    {
        if (connected_) {
            ++closes;
        }
        connected_ = false;
        incoming_.clear();
        frontOffset_ = 0;
    }
    int receive(void* buffer, int size) override
    {
        ++receives;
        timedOut_ = false;
        if (!connected_) {
            return -1;
        }
        if (incoming_.empty()) {
            if (closeWhenEmpty_) {
                connected_ = false;
                closeWhenEmpty_ = false;
                return -1;
            }
            timedOut_ = timeout_ > 0;
            return 0;
        }
        const std::string& piece = incoming_.front();
        const int n = std::min<int>(size, static_cast<int>(piece.size() - frontOffset_));
        std::memcpy(buffer, piece.data() + frontOffset_, static_cast<std::size_t>(n));
        frontOffset_ += static_cast<std::size_t>(n);
        if (frontOffset_ == piece.size()) {
            incoming_.pop_front();
            frontOffset_ = 0;
        }
        return n;
    }
    int send(const void* data, int length) override
    {
        if (!connected_) {
            return -1;
        }
        const int n = std::min(length, maxSendChunk);
        sent.append(static_cast<const char*>(data), static_cast<std::size_t>(n));
        pending_.append(static_cast<const char*>(data), static_cast<std::size_t>(n));
        releaseReplies();
        return n;
    }
    bool isConnected() const override { return connected_; }
    std::string host() const override { return host_; }
    void setHost(const std::string& host) override { host_ = host; }
    uint16_t port() const override { return port_; }
    void setPort(uint16_t port) override { port_ = port; }
    void setReceiveTimeout(int milliseconds) override { timeout_ = milliseconds; }
    bool timedOut() const override { return timedOut_; }
    bool verbose() const override { return false; }
    void setVerbose(bool) override {}
    void setConnectTimeout(int) override {}
    int setSendBufferSize(int) override { return 0; }
    int setReceiveBufferSize(int) override { return 0; }
    void updateName() override {}
    int receiveTimeout() const override { return timeout_; }
    void setKeepAlive(bool) override {}

    // The requests written so far, split.
    std::vector<std::string> requests;
    std::string sent;
    std::deque<Reply> replies;
    int maxSendChunk = 1 << 30;
    bool refuseConnect = false;
    int connects = 0;
    int closes = 0;
    int receives = 0;

private:
    void releaseReplies()
    {
        while (true) {
            const std::size_t headEnd = pending_.find("\r\n\r\n");
            if (headEnd == std::string::npos) {
                return;
            }
            std::size_t total = headEnd + 4;
            const std::size_t length = pending_.find("Content-Length: ");
            if (length != std::string::npos && length < headEnd) {
                total += std::stoul(pending_.substr(length + 16));
            }
            if (pending_.size() < total) {
                return;
            }
            requests.push_back(pending_.substr(0, total));
            pending_.erase(0, total);
            if (!replies.empty()) {
                const Reply reply = replies.front();
                replies.pop_front();
                incoming_.insert(incoming_.end(), reply.pieces.begin(), reply.pieces.end());
                closeWhenEmpty_ = reply.closeAfter;
            }
        }
    }

    bool connected_ = false;
    bool closeWhenEmpty_ = false;
    bool timedOut_ = false;
    int timeout_ = 50;
    std::string host_;
    uint16_t port_ = 0;
    std::string pending_;
    std::deque<std::string> incoming_;
    std::size_t frontOffset_ = 0;  // bytes of the front piece already handed out
};

const char* const kUserAgent = "User-Agent: Mozilla/5.0 (compatible; Vexor Library; 2.7.9.2)\r\n";

TEST(THttpClient, GetHeadByteForByte)
{
    ScriptedSocket socket;
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
    THttpClient client(true, &socket);
    client.setConnection("cam.local", "", "", 8443);
    EXPECT_EQ(client.get("/cgi?x=1", nullptr, true, true, "X-Extra: 1\r\n"), 2);
    EXPECT_EQ(client.get("/b", nullptr, false, false, ""), 0);
    ASSERT_EQ(socket.requests.size(), 2u);
    EXPECT_EQ(socket.requests[0],
              std::string("GET /cgi?x=1 HTTP/1.1\r\nHost: cam.local\r\nAccept: text/html, */*\r\n") + kUserAgent +
                  "Authorization: Basic Og==\r\nConnection: Keep-Alive\r\nX-Extra: 1\r\n\r\n");
    EXPECT_EQ(socket.requests[1], std::string("GET /b HTTP/1.1\r\nHost: cam.local\r\nAccept: text/html, */*\r\n") +
                                      kUserAgent + "Authorization: Basic Og==\r\n\r\n");
    EXPECT_EQ(socket.port(), 8443);
    EXPECT_EQ(client.statusCode(), 200);
    EXPECT_FALSE(client.isConnected()) << "the second request did not keep the connection";
}

TEST(THttpClient, PostWithBodyAndPartialSends)
{
    ScriptedSocket socket;
    socket.maxSendChunk = 7;
    socket.replies.push_back({{"HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"}});
    THttpClient client(true, &socket);
    client.setHost("decoder");
    client.setAccept("application/json");
    client.setHttpVersion("1.0");
    client.setUserAgent("Agent");
    client.setBasicAuthorization("Admin", "pw");
    TRyxMemoryStream body;
    body.setText("{\"a\":1}");
    client.post("/rest/monitors", nullptr, false, false, "Content-Length: 7\r\n", &body);
    ASSERT_EQ(socket.requests.size(), 1u);
    EXPECT_EQ(socket.requests[0], "POST /rest/monitors HTTP/1.0\r\nHost: decoder\r\nAccept: application/json\r\n"
                                  "User-Agent: Agent\r\nAuthorization: Basic QWRtaW46cHc=\r\nContent-Length: 7\r\n\r\n"
                                  "{\"a\":1}");
    EXPECT_EQ(client.statusCode(), 201);
}

TEST(THttpClient, PlainTcpSendsCredentialsOnlyAfterAChallenge)
{
    struct Case {
        const char* name;
        std::string challenge;
        std::size_t requests;
        std::string secondAuthorization;
    };
    const Case cases[] = {
        {"basic", "WWW-Authenticate: Basic realm=\"cam\"\r\n", 2, "Authorization: Basic dTpw\r\n"},
        {"digest", "WWW-Authenticate: Digest realm=\"cam\", nonce=\"n\", qop=\"auth\"\r\n", 2,
         "Authorization: Digest username=\"u\", realm=\"cam\", nonce=\"n\", uri=\"/a\""},
        {"both_prefers_digest",
         "WWW-Authenticate: Basic realm=\"cam\"\r\nWWW-Authenticate: Digest realm=\"cam\", nonce=\"n\"\r\n", 2,
         "Authorization: Digest username=\"u\""},
        {"no_challenge", "", 1, ""},
    };
    for (const Case& c : cases) {
        ScriptedSocket socket;
        socket.replies.push_back({{"HTTP/1.1 401 Unauthorized\r\n" + c.challenge + "Content-Length: 0\r\n\r\n"}});
        socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
        THttpClient client(false, &socket);
        client.setConnection("cam", "u", "p", 80);
        client.get("/a", nullptr, true, false, "");
        ASSERT_EQ(socket.requests.size(), c.requests) << c.name;
        EXPECT_EQ(socket.requests[0].find("Authorization"), std::string::npos) << c.name;
        if (c.requests == 2) {
            EXPECT_NE(socket.requests[1].find(c.secondAuthorization), std::string::npos)
                << c.name << socket.requests[1];
            EXPECT_EQ(client.statusCode(), 200);
        } else {
            EXPECT_EQ(client.statusCode(), 401);
        }
    }
}

TEST(THttpClient, PlainGetWithoutChallengeFeedsTheDataCallback)
{
    ScriptedSocket socket;
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nab", "cdef"}});
    THttpClient client(false, &socket);
    client.setConnection("cam", "u", "p", 80);
    std::string seen;
    client.setDataCallback([&](const char* data, int length) { seen.append(data, static_cast<std::size_t>(length)); });
    EXPECT_EQ(client.get("/a", nullptr, false, false, ""), 6);
    EXPECT_EQ(socket.requests.size(), 1u);
    EXPECT_EQ(seen, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabcdef");
}

TEST(THttpClient, TlsDigestRetryOfAuthenticatedRequests)
{
    ScriptedSocket socket;
    socket.replies.push_back({{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"abc\", "
                               "qop=\"auth\"\r\nContent-Length: 5\r\n\r\ndenied"}});
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"}});
    THttpClient client(true, &socket);
    client.setConnection("cam", "admin", "secret", 443);
    TRyxMemoryStream output;
    EXPECT_EQ(client.authenticatedGet("/snapshot", &output, true, false, ""), 4);
    ASSERT_EQ(socket.requests.size(), 2u);
    EXPECT_NE(socket.requests[0].find("Authorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);
    EXPECT_NE(socket.requests[1].find("Authorization: Digest username=\"admin\", realm=\"r\", nonce=\"abc\", "
                                      "uri=\"/snapshot\""),
              std::string::npos)
        << socket.requests[1];
    EXPECT_NE(socket.requests[1].find("nc=\"00000001\""), std::string::npos);
    EXPECT_EQ(std::string(output.memory(), output.size()), "body");
    EXPECT_EQ(client.statusCode(), 200);
}

TEST(THttpClient, BearerTokenReplacesTheUsersCredentials)
{
    struct Case {
        const char* name;
        bool tls;
        bool authenticated;  // authenticatedGet rather than get
        std::size_t requests;
        std::string firstAuthorization;  // empty: no Authorization line
        std::string secondAuthorization;
    };
    const std::string bearer = "Authorization: Bearer tok-1\r\n";
    const Case cases[] = {
        {"tls_get", true, false, 1, bearer, ""},
        {"tls_authenticated_401_is_final", true, true, 1, bearer, ""},
        {"plain_only_after_a_challenge", false, false, 2, "", bearer},
    };
    for (const Case& c : cases) {
        ScriptedSocket socket;
        socket.replies.push_back({{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", "
                                   "nonce=\"n\"\r\nContent-Length: 0\r\n\r\n"}});
        socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
        THttpClient client(c.tls, &socket);
        client.setConnection("host", "u", "p", 443);
        client.setBearerToken("tok-1");
        if (c.authenticated) {
            client.authenticatedGet("/a", nullptr, true, false, "");
        } else {
            client.get("/a", nullptr, true, false, "");
        }
        ASSERT_EQ(socket.requests.size(), c.requests) << c.name;
        for (std::size_t i = 0; i < c.requests; ++i) {
            const std::string& expected = i == 0 ? c.firstAuthorization : c.secondAuthorization;
            EXPECT_EQ(socket.requests[i].find("Basic"), std::string::npos) << c.name << socket.requests[i];
            EXPECT_EQ(socket.requests[i].find("Digest"), std::string::npos) << c.name << socket.requests[i];
            if (expected.empty()) {
                EXPECT_EQ(socket.requests[i].find("Authorization"), std::string::npos) << c.name;
            } else {
                EXPECT_NE(socket.requests[i].find(expected), std::string::npos) << c.name << socket.requests[i];
            }
        }
    }

    // Clearing the token gives the user's Basic line back, as every caller without a token has it.
    ScriptedSocket socket;
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
    THttpClient client(true, &socket);
    client.setConnection("host", "u", "p", 443);
    client.setBearerToken("tok-1");
    client.setBearerToken(std::string());
    client.get("/a", nullptr, true, false, "");
    ASSERT_EQ(socket.requests.size(), 1u);
    EXPECT_NE(socket.requests[0].find("Authorization: Basic dTpw\r\n"), std::string::npos) << socket.requests[0];
    EXPECT_EQ(socket.requests[0].find("Bearer"), std::string::npos);
}

TEST(THttpClient_parser, ReplyBodies)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool closeAfter;
        int received;
        std::string body;
        int status;
    };
    const std::string big(10000, 'b');
    const Case cases[] = {
        {"length_zero", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, false, 0, "", 200},
        {"ten_thousand_in_pieces",
         {"HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + big.substr(0, 100), big.substr(100, 5000),
          big.substr(5100)},
         false,
         10000,
         big,
         200},
        {"no_length_until_close", {"HTTP/1.1 200 OK\r\n\r\nab", "cd", "ef"}, true, 6, "abcdef", 200},
        {"length_not_a_number", {"HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\nxy", "z"}, true, 3, "xyz", 200},
        {"negative_length", {"HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\nxy"}, true, 2, "xy", 200},
        {"no_content", {"HTTP/1.1 204 No Content\r\n\r\n"}, false, 0, "", 204},
        {"bare_line_feeds", {"HTTP/1.1 200 OK\nContent-Length: 3\n\nabc"}, false, 3, "abc", 200},
        {"status_no_number", {"HTTP/1.1 2x0 Odd\r\nContent-Length: 1\r\n\r\nq"}, false, 1, "q", 2},
        {"head_too_long", {"HTTP/1.1 200 OK\r\nX: " + std::string(5000, 'h') + "\r\n\r\n"}, false, 0, "", 200},
        {"peer_closes_at_once", {}, true, 0, "", 0},
    };
    for (const Case& c : cases) {
        ScriptedSocket socket;
        socket.replies.push_back({c.pieces, c.closeAfter});
        THttpClient client(true, &socket);
        client.setHost("h");
        client.setReceiveTimeout(10);
        TRyxMemoryStream output;
        EXPECT_EQ(client.get("/", &output, false, false, ""), c.received) << c.name;
        EXPECT_EQ(std::string(output.memory(), output.size()), c.body) << c.name;
        EXPECT_EQ(client.statusCode(), c.status) << c.name;
    }
}

TEST(THttpClient_parser, ContentLengthZeroNeedsNoFurtherReceive)
{
    ScriptedSocket socket;
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
    THttpClient client(true, &socket);
    client.setHost("h");
    EXPECT_EQ(client.get("/", nullptr, true, false, ""), 0);
    EXPECT_EQ(socket.receives, 1);
}

TEST(THttpClient_parser, BodyOverLimitIsRefusedBeforeSizing)
{
    ScriptedSocket socket;
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\nstart"}});
    THttpClient client(true, &socket);
    client.setHost("h");
    TRyxMemoryStream output;
    EXPECT_EQ(client.get("/", &output, true, false, ""), 0);
    EXPECT_EQ(output.size(), 0u);
    EXPECT_EQ(output.capacity(), 0u);
    EXPECT_EQ(client.statusCode(), 0) << "a refused reply is no reply";
    EXPECT_FALSE(client.isConnected());

    // Without a length the stream stops growing at the limit.
    ScriptedSocket endless;
    ScriptedSocket::Reply reply{{"HTTP/1.1 200 OK\r\n\r\n"}, false};
    const std::string piece(1 << 20, 'e');
    for (int i = 0; i < 66; ++i) {
        reply.pieces.push_back(piece);
    }
    endless.replies.push_back(reply);
    THttpClient streaming(true, &endless);
    streaming.setHost("h");
    streaming.setReceiveTimeout(10);
    streaming.get("/", &output, true, false, "");
    EXPECT_LE(static_cast<int64_t>(output.size()), THttpClient::kMaxBodySize);
    EXPECT_EQ(streaming.statusCode(), 0);
}

TEST(THttpClient, ConnectionRules)
{
    {
        // A multipart reply keeps a kept-open connection even after "Connection: close".
        ScriptedSocket socket;
        socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n"
                                   "Connection: close\r\nContent-Length: 0\r\n\r\n"}});
        THttpClient client(true, &socket);
        client.setHost("h");
        client.get("/push", nullptr, true, true, "");
        EXPECT_TRUE(client.isConnected());
        EXPECT_EQ(socket.closes, 0);
    }
    {
        ScriptedSocket socket;
        socket.replies.push_back({{"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"}});
        THttpClient client(true, &socket);
        client.setHost("h");
        client.get("/", nullptr, true, true, "");
        EXPECT_FALSE(client.isConnected());
    }
    {
        // A host change closes the kept connection before the next request.
        ScriptedSocket socket;
        socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
        socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
        THttpClient client(true, &socket);
        client.setHost("first");
        client.get("/", nullptr, true, true, "");
        EXPECT_EQ(socket.connects, 1);
        client.get("/", nullptr, true, true, "");
        EXPECT_EQ(socket.connects, 1) << "same host: the connection is reused";
        client.setHost("second");
        client.get("/", nullptr, true, true, "");
        EXPECT_EQ(socket.closes, 1);
        EXPECT_EQ(socket.connects, 2);
        EXPECT_NE(socket.requests.back().find("Host: second\r\n"), std::string::npos);
    }
    {
        ScriptedSocket socket;
        socket.refuseConnect = true;
        THttpClient client(true, &socket);
        client.setHost("down");
        EXPECT_EQ(client.get("/", nullptr, true, true, ""), 0);
        EXPECT_EQ(client.statusCode(), 0);
        EXPECT_TRUE(socket.sent.empty());
    }
}

TEST(THttpClient, ReadUntilCloseStopsAfterFiveTimeOuts)
{
    ScriptedSocket socket;
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\n\r\nfirst"}});
    THttpClient client(true, &socket);
    client.setHost("h");
    client.setReceiveTimeout(5);
    TRyxMemoryStream output;
    EXPECT_EQ(client.get("/", &output, true, false, ""), 5);
    EXPECT_FALSE(client.isConnected()) << "the fifth time-out closes";
    EXPECT_FALSE(client.isReading());
    EXPECT_EQ(socket.receives, 1 + 5);
}

TEST(THttpClient, RequestHandsOverTheHeadChunkOnce)
{
    ScriptedSocket socket;
    socket.replies.push_back({{"HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed;boundary=b\r\n\r\n--b\r\n", "more"}});
    THttpClient client(true, &socket);
    client.setHost("h");
    client.setReceiveTimeout(10);
    std::vector<std::string> chunks;
    client.setDataCallback([&](const char* data, int length) { chunks.emplace_back(data, length); });
    client.request("GET", "/command?command=notifications", nullptr, true, true, "", nullptr);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed;boundary=b\r\n\r\n--b\r\n");
    EXPECT_TRUE(client.isConnected());
    // The rest waits on the connection for the body loop; the callback may stop it after each chunk.
    client.setDataCallback([&](const char* data, int length) {
        chunks.emplace_back(data, length);
        client.setReading(false);
    });
    EXPECT_EQ(client.readUntilClose(nullptr), 4);
    EXPECT_EQ(chunks.back(), "more");
}

TEST(THttpClient, Addresses)
{
    std::string text = "10.0.0.255";
    EXPECT_EQ(THttpClient::nextIpAddress(text), "10.0.1.0");
    EXPECT_EQ(text, "10.0.1.0");
    text = "192.168.1.254";
    EXPECT_EQ(THttpClient::nextIpAddress(text), "192.168.1.255");
    text = "no address";
    EXPECT_EQ(THttpClient::nextIpAddress(text), "");
    EXPECT_EQ(text, "no address");
    EXPECT_FALSE(THttpClient::isValidIpAddress("0.0.0.0"));
    EXPECT_FALSE(THttpClient::isValidIpAddress("1.2.3"));
    EXPECT_TRUE(THttpClient::isValidIpAddress("192.168.1.20"));
}

// ---- Real peers

TEST(THttpClient_peer, LighttpdDigest)
{
    VEXOR_REQUIRE_PROGRAM(lighttpd, "/usr/sbin/lighttpd");
    vexor::test::TempDir dir;
    vexor::test::LighttpdPeer server(dir.path());
    ASSERT_TRUE(server.ok());
    THttpClient client(false);
    client.setConnection("127.0.0.1", vexor::test::LighttpdPeer::kUser, vexor::test::LighttpdPeer::kPassword,
                         server.port());
    client.setReceiveTimeout(3000);
    TRyxMemoryStream output;
    EXPECT_EQ(client.authenticatedGet("/protected/secret.txt", &output, false, false, ""), 10);
    EXPECT_EQ(client.statusCode(), 200);
    EXPECT_EQ(std::string(output.memory(), output.size()), vexor::test::LighttpdPeer::kSecret);
    EXPECT_NE(client.replyHeaders().find("HTTP/1.1 200 OK\r\n"), std::string::npos);

    // Plain GET over plain TCP answers the challenge the same way; a kept connection serves a second file.
    EXPECT_EQ(client.get("/protected/secret.txt", &output, true, true, ""), 10);
    EXPECT_EQ(client.statusCode(), 200);
    EXPECT_EQ(client.get("/files/hello.txt", &output, true, true, ""), 5);
    EXPECT_EQ(std::string(output.memory(), output.size()), "hello");

    client.setPassword("wrong");
    client.authenticatedGet("/protected/secret.txt", &output, false, false, "");
    EXPECT_EQ(client.statusCode(), 401);
}

TEST(THttpClient_peer, FfmpegMjpegStreamIntoWholeParts)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const uint16_t port = vexor::test::freeLoopbackPort();
    // ffmpeg serves one connection: it is watched for listening, never probed.
    vexor::test::PeerProcess stream(ffmpeg,
                                    {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                     "testsrc=size=320x240:rate=25", "-frames:v", "30", "-c:v", "mjpeg", "-f", "mpjpeg",
                                     "-content_type", "multipart/x-mixed-replace;boundary=ffmpeg", "-listen", "1",
                                     "http://127.0.0.1:" + std::to_string(port) + "/stream.mjpg"});
    ASSERT_TRUE(vexor::test::waitForListeningPort(port, std::chrono::seconds(20)));

    std::string raw;
    std::vector<std::string> parts;
    MultipartHttp multipart;
    multipart.setPartHandler([&](const std::string& type, const kova::StringList&, const char* data, int length) {
        EXPECT_EQ(type, "image/jpeg");
        parts.emplace_back(data, static_cast<std::size_t>(length));
    });
    THttpClient client(false);
    client.setHost("127.0.0.1");
    client.setPort(port);
    client.setReceiveTimeout(2000);
    client.setDataCallback([&](const char* data, int length) {
        raw.append(data, static_cast<std::size_t>(length));
        multipart.feed(data, length);
    });
    client.request("GET", "/stream.mjpg", nullptr, true, true, "", nullptr);
    ASSERT_EQ(client.statusCode(), 200);
    while (client.isConnected()) {
        client.readUntilClose(nullptr);
    }
    ASSERT_GE(parts.size(), 25u) << "30 pictures were sent";
    for (const std::string& part : parts) {
        ASSERT_GE(part.size(), 4u);
        EXPECT_EQ(static_cast<unsigned char>(part[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(part[1]), 0xD8);
        EXPECT_EQ(static_cast<unsigned char>(part[part.size() - 2]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(part[part.size() - 1]), 0xD9);
    }

    // The same bytes in any chunking give the same pictures.
    std::mt19937 random(3);
    for (int round = 0; round < 10; ++round) {
        MultipartHttp again;
        std::vector<std::string> reparsed;
        again.setPartHandler([&](const std::string&, const kova::StringList&, const char* data, int length) {
            reparsed.emplace_back(data, static_cast<std::size_t>(length));
        });
        for (std::size_t at = 0; at < raw.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % (round < 5 ? 7 : 70000), raw.size() - at);
            again.feed(raw.data() + at, static_cast<int>(n));
            at += n;
        }
        EXPECT_EQ(reparsed, parts) << "round " << round;
    }
}

}  // namespace
