// The websocket client against python3-websockets (ws and wss, permessage-deflate on and off) and an
// in-process Beast peer that records the upgrade requests; name resolution and the default ports in a
// network namespace of their own.
#include "common/http/websocket/websocket_client.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/ws_peers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::BeastWebsocketPeer;
using vexor::test::ScopedEnv;
using vexor::test::WsStandin;
using vms_common::websocket::Client;
using vms_common::websocket::ConnectionState;
using vms_common::websocket::Error;

// The strings are the event kinds of WsRecordingHandler, so waitFor("Connected") and the expected
// "Connecting,Connected,..." lists depend on this exact spelling. A value outside the four
// enumerators falls through the switch and gives "?".
const char* wsStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Disconnected:
        return "Disconnected";
    case ConnectionState::Connecting:
        return "Connecting";
    case ConnectionState::Connected:
        return "Connected";
    case ConnectionState::Closing:
        return "Closing";
    }
    return "?";
}

// Records every callback with the thread it came on; waits on a condition variable.
class WsRecordingHandler : public vms_common::websocket::IClientHandler {
public:
    // State and message events carry code 0, and state events an empty data as well; only "error"
    // fills in both the text and the code that the client passed.
    struct Event {
        std::string kind;  // a state name, "text", "binary" or "error"
        std::string data;  // message, bytes, or the error text
        int code = 0;
        std::thread::id thread;
    };

    // The level is handed to the client through logLevel() and stays fixed for the handler's life;
    // tests that need more log lines ask for 1 or 5.
    explicit WsRecordingHandler(int level = 0) : level_(level) {}

    void connectionStateChanged(const ConnectionState& state) override
    {
        // The event is stored before the hook below runs, so whatever the hook sets off lands
        // after it in the list. A waiting test thread may therefore wake while the hook is still
        // running.
        add({wsStateName(state), "", 0, std::this_thread::get_id()});
        // The mutex is already released here. A hook may call back into the handler, or close the
        // client and so re-enter this method on the same thread, without a deadlock.
        if (onState) {
            onState(state);
        }
    }
    void receiveTextMessage(const std::string& text) override
    {
        add({"text", text, 0, std::this_thread::get_id()});
        // Stored first, passed on second: when the hook throws, the message still counts and shows
        // up in texts().
        if (onText) {
            onText(text);
        }
    }
    void receiveBinaryMessage(const uint8_t* data, std::size_t size) override
    {
        // Built from pointer and size, not from a C string, so zero bytes survive: {0, 1, 2, 0xFF}
        // becomes a string of length 4.
        add({"binary", std::string(reinterpret_cast<const char*>(data), size), 0, std::this_thread::get_id()});
    }
    void error(const Error& error) override { add({"error", error.message, error.code, std::this_thread::get_id()}); }
    int logLevel() const override { return level_; }

    std::vector<Event> events() const
    {
        // A copy is returned under the lock. The I/O thread may append at any moment, and a
        // reference would be left dangling once the vector grows.
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // The kinds in order, joined with ",".
    std::string kinds() const
    {
        std::string text;
        for (const Event& event : events()) {
            text += (text.empty() ? "" : ",") + event.kind;
        }
        return text;
    }
    // Waits until count events of that kind have arrived.
    bool waitFor(const std::string& kind, int count = 1, std::chrono::milliseconds timeout = 10s)
    {
        // The lock is given up while waiting and held again whenever the predicate runs, which is
        // why the predicate uses countLocked(); count() would lock the same mutex a second time.
        std::unique_lock<std::mutex> lock(mutex_);
        // The count covers the handler's whole life, not just the time since this call. An event
        // that has already come returns true at once, and the second connection on one handler
        // needs waitFor("Connected", 2). False means that the time ran out.
        return changed_.wait_for(lock, timeout, [&] { return countLocked(kind) >= count; });
    }
    int count(const std::string& kind) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(kind);
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const Event& event : events()) {
            if (event.kind == "text") {
                result.push_back(event.data);
            }
        }
        return result;
    }

    std::function<void(ConnectionState)> onState;  // runs inside the callback
    // Runs on the thread that delivers the message, after the event is stored. It is read without
    // a lock, so set it before open.
    std::function<void(const std::string&)> onText;

private:
    // The caller must hold mutex_. The mutex is not recursive, so this does not lock by itself.
    int countLocked(const std::string& kind) const
    {
        int n = 0;
        for (const Event& event : events_) {
            n += event.kind == kind ? 1 : 0;
        }
        return n;
    }
    void add(Event event)
    {
        {
            // The inner block ends the lock before the notify and before the caller runs a hook. A
            // waiter that wakes up finds the event already in the list.
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }

    const int level_;
    // Mutable because the const readers events() and count() have to lock it too.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

// A throw-away authority trusted through SSL_CERT_FILE, with a server certificate for the given names.
class WsTestTrust {
public:
    explicit WsTestTrust(const std::string& names = "IP:127.0.0.1,DNS:localhost")
    {
        // The certificates have to be there before the variable names ca.pem. The result is kept
        // instead of asserted, because a constructor cannot use ASSERT_*; tests check made()
        // first.
        made_ = vexor::test::makeTestCertificates(dir_.path(), names);
        env_ = std::make_unique<ScopedEnv>("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
    }
    bool made() const { return made_; }
    // Options for a TLS peer that presents this authority's server certificate. The paths point
    // into dir_, so the object has to outlive the peer that reads them.
    WsStandin::Options wss(bool deflate = true) const
    {
        WsStandin::Options options;
        options.certificate = dir_.file("server.pem");
        options.key = dir_.file("server.key");
        options.deflate = deflate;
        return options;
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    // Declared before env_ and therefore destroyed after it: SSL_CERT_FILE stops naming ca.pem
    // before the directory goes away.
    vexor::test::TempDir dir_;
    std::unique_ptr<ScopedEnv> env_;
    bool made_ = false;
};

// The lines logged so far, for failure messages.
std::string wsLogText(vexor::test::ScopedLogCapture& log)
{
    std::string text;
    for (const auto& line : log->lines()) {
        text += line.kind + ": " + line.text + "\n";
    }
    return text;
}

// Expands to two statements, the last without its semicolon. Use it as a statement of its own at
// the start of a test; under an if without braces only the first half would be conditional.
#define REQUIRE_PYTHON_PEERS()                                                                                         \
    VEXOR_REQUIRE_PROGRAM(python_, "/usr/bin/python3");                                                                \
    VEXOR_REQUIRE_PROGRAM(openssl_, "openssl")

// ---- The URL

struct WsBadUrlCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::string url;
};

// Found by GoogleTest through the argument's namespace. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const WsBadUrlCase& c, std::ostream* out)
{
    *out << c.name;
}

class WebsocketBadUrl : public ::testing::TestWithParam<WsBadUrlCase> {};

// A bad URL is refused inside open() itself. One single event in the list also proves that no
// "Connecting" was reported before the refusal.
TEST_P(WebsocketBadUrl, RefusedOnTheCallingThreadWithoutStateReport)
{
    WsRecordingHandler handler(1);
    // Declared before the client, hence destroyed after it, so lines logged while the client is
    // torn down are still captured.
    vexor::test::ScopedLogCapture log;
    Client client(handler);
    client.open(GetParam().url, "", "", "", 1s);
    // Read without waiting: the error must have been delivered by the time open() returns.
    const auto events = handler.events();
    ASSERT_EQ(events.size(), 1u) << handler.kinds();
    EXPECT_EQ(events[0].kind, "error");
    EXPECT_EQ(events[0].code, 2);
    EXPECT_EQ(events[0].data, "URL is not valid");
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(log->contains("normalDebug", "URL is not valid"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WebsocketBadUrl,
                         ::testing::Values(WsBadUrlCase{"other_scheme", "ftp://127.0.0.1:2/x"},
                                           WsBadUrlCase{"https_scheme", "https://127.0.0.1/x"},
                                           WsBadUrlCase{"empty_host", "ws:///x"},
                                           WsBadUrlCase{"no_scheme", "127.0.0.1:80/x"}, WsBadUrlCase{"empty", ""},
                                           WsBadUrlCase{"blank_in_path", "ws://127.0.0.1/a b"},
                                           WsBadUrlCase{"line_break_in_path", "ws://127.0.0.1/a\r\nX-Injected: 1"},
                                           WsBadUrlCase{"control_in_host", std::string("ws://127.0.0.1\x01/a")}),
                         [](const ::testing::TestParamInfo<WsBadUrlCase>& info) {
                             return std::string(info.param.name);
                         });

struct WsTargetCase {
    const char* name;
    std::string suffix;  // after "ws://127.0.0.1:<port>"
    // What the request line must carry, which can differ from the suffix: a missing path is sent
    // as "/".
    std::string target;
};

void PrintTo(const WsTargetCase& c, std::ostream* out)
{
    *out << c.name;
}

class WebsocketTarget_peer : public ::testing::TestWithParam<WsTargetCase> {};

// The peer listens on a port chosen at run time, so the Host field has to name that port next to
// the address.
TEST_P(WebsocketTarget_peer, RequestTargetAndHost)
{
    BeastWebsocketPeer peer;
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler;
    Client client(handler);
    const std::string port = std::to_string(peer.port());
    client.open("ws://127.0.0.1:" + port + GetParam().suffix, "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds();
    const auto heads = peer.heads(1);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].target, GetParam().target);
    EXPECT_EQ(heads[0].field("Host"), "127.0.0.1:" + port);
    client.close();
}

// Query strings stay part of the target, "/a?b=1" going out unchanged, while a question mark with
// nothing behind it is dropped: "/a?" is requested as "/a".
INSTANTIATE_TEST_SUITE_P(Cases, WebsocketTarget_peer,
                         ::testing::Values(WsTargetCase{"path_and_query", "/a?b=1", "/a?b=1"},
                                           WsTargetCase{"nothing_after_question_mark", "/a?", "/a"},
                                           WsTargetCase{"no_path", "", "/"},
                                           WsTargetCase{"deep_path", "/usermanagement/v1/notifications",
                                                        "/usermanagement/v1/notifications"}),
                         [](const ::testing::TestParamInfo<WsTargetCase>& info) {
                             return std::string(info.param.name);
                         });

// The peer is set up with a certificate and speaks TLS, so a client that took "WSS" for plain ws
// would never reach Connected. The echo shows that data passes both ways as well.
TEST(Websocket_peer, SchemeInCapitalsIsTls)
{
    REQUIRE_PYTHON_PEERS();
    WsTestTrust trust;
    ASSERT_TRUE(trust.made());
    WsStandin server(trust.wss());
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler;
    Client client(handler);
    client.open("WSS://localhost:" + std::to_string(server.port()) + "/echo", "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds();
    client.sendTextMessage("over tls");
    ASSERT_TRUE(handler.waitFor("text"));
    EXPECT_EQ(handler.texts(), std::vector<std::string>{"over tls"});
    client.close();
}

// The trust is read at the first wss open, not with the client: a trust file that cannot be loaded fails
// that open with its reason and opens nothing, and the next open reads the trust again.
TEST(Websocket_peer, AnUnreadableTrustFileFailsTheWssOpenAndTheNextOpenReadsTheTrustAgain)
{
    REQUIRE_PYTHON_PEERS();
    WsTestTrust trust;
    ASSERT_TRUE(trust.made());
    WsStandin server(trust.wss());
    ASSERT_TRUE(server.ok());
    const std::string url = "wss://127.0.0.1:" + std::to_string(server.port()) + "/echo";
    vexor::test::TempDir broken;
    vexor::test::writeFile(broken.file("ca.pem"), "not a certificate\n");
    WsRecordingHandler handler;
    std::unique_ptr<Client> client;
    {
        // Covers the setting made by trust for this block only. At the closing brace SSL_CERT_FILE
        // names the good ca.pem again, which the second open relies on.
        ScopedEnv unreadable("SSL_CERT_FILE", broken.file("ca.pem").c_str());
        // The client is built while the trust file is unusable; construction must not fail for a
        // reason that matters to wss alone.
        ASSERT_NO_THROW(client = std::make_unique<Client>(handler));
        client->open(url, "", "", "", 5s);
        const auto events = handler.events();
        // Refused like a bad URL: one error with code 2, delivered before open() returns, with no
        // state reported.
        ASSERT_EQ(events.size(), 1u) << handler.kinds();
        EXPECT_EQ(events[0].kind, "error");
        EXPECT_EQ(events[0].code, 2);
        // Searched for instead of compared, so that the message may carry further detail around
        // the path.
        EXPECT_NE(events[0].data.find("websocket TLS context: cannot load trusted certificates from " +
                                      broken.file("ca.pem")),
                  std::string::npos)
            << events[0].data;
    }
    // The same client object is used again: the failed open must leave it neither "in use" nor
    // holding on to the broken trust.
    client->open(url, "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds();
    client->sendTextMessage("trusted now");
    ASSERT_TRUE(handler.waitFor("text"));
    EXPECT_EQ(handler.texts(), std::vector<std::string>{"trusted now"});
    client->close();
}

// ---- The upgrade request

struct WsHeadCase {
    const char* name;
    std::string user;
    std::string password;
    std::string token;
    // Whether the client offers permessage-deflate in its request.
    bool compression;
    std::string authorization;  // expected; "" for none
};

void PrintTo(const WsHeadCase& c, std::ostream* out)
{
    *out << c.name;
}

class WebsocketUpgradeHead_peer : public ::testing::TestWithParam<WsHeadCase> {};

// Each case makes one real connection and then reads back the request head that the peer recorded.
TEST_P(WebsocketUpgradeHead_peer, Headers)
{
    const WsHeadCase& c = GetParam();
    BeastWebsocketPeer peer;
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler;
    Client client(handler);
    // Set before open(), because the offer is part of the upgrade request that open() sets off.
    client.setCompression(c.compression);
    client.open("ws://127.0.0.1:" + std::to_string(peer.port()) + "/n", c.user, c.password, c.token, 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds();
    const auto heads = peer.heads(1);
    ASSERT_EQ(heads.size(), 1u);
    const auto& head = heads[0];
    EXPECT_EQ(head.field("Host"), "127.0.0.1:" + std::to_string(peer.port()));
    EXPECT_EQ(head.field("User-Agent"), "Ryx WebSocketClient");
    // Presence is checked apart from the value, so that a header sent with an empty value cannot
    // pass for one that was not sent.
    EXPECT_EQ(head.has("Authorization"), !c.authorization.empty());
    EXPECT_EQ(head.field("Authorization"), c.authorization);
    const std::string extensions = head.field("Sec-WebSocket-Extensions");
    if (c.compression) {
        // rfind with position 0 tests for a prefix. Parameters of the extension may follow its
        // name.
        EXPECT_EQ(extensions.rfind("permessage-deflate", 0), 0u) << extensions;
    } else {
        EXPECT_FALSE(head.has("Sec-WebSocket-Extensions")) << extensions;
    }
    client.close();
}

// A token takes precedence: with user "u", password "p:w" and token "t" the header is "Bearer t"
// and the user and password stay out of it. Turning compression off removes the extension header
// but leaves the authorization alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebsocketUpgradeHead_peer,
    ::testing::Values(WsHeadCase{"nothing", "", "", "", true, ""}, WsHeadCase{"token", "", "", "t", true, "Bearer t"},
                      WsHeadCase{"token_wins_over_user_and_password", "u", "p:w", "t", true, "Bearer t"},
                      // Over plain ws the password waits for a challenge this peer never sends.
                      WsHeadCase{"basic_not_sent_unasked_over_plain_ws", "u", "p:w", "", true, ""},
                      WsHeadCase{"empty_password", "u", "", "", true, ""},
                      WsHeadCase{"compression_off", "", "", "t", false, "Bearer t"}),
    [](const ::testing::TestParamInfo<WsHeadCase>& info) { return std::string(info.param.name); });

// Over TLS the credentials go with the first request instead of waiting for a 401.
TEST(Websocket_peer, BasicGoesAtOnceOverTls)
{
    REQUIRE_PYTHON_PEERS();
    WsTestTrust trust;
    ASSERT_TRUE(trust.made());
    WsStandin server(trust.wss());
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler;
    Client client(handler);
    client.open(server.url("/echo"), "u", "p:w", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds();
    const std::string request = server.waitFor("REQUEST ");
    // The Base64 form of "u:p:w". The colon inside the password is kept; a receiver splits at the
    // first colon, giving user "u" and password "p:w".
    EXPECT_NE(request.find(R"(["Authorization", "Basic dTpwOnc="])"), std::string::npos) << request;
    client.close();
}

TEST(Websocket_peer, WssNamesTheHostAndTheTokenWins)
{
    REQUIRE_PYTHON_PEERS();
    WsTestTrust trust;
    ASSERT_TRUE(trust.made());
    WsStandin server(trust.wss());
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler;
    Client client(handler);
    // The server by its name: the TLS handshake carries the name (SNI) and the certificate is checked
    // against it.
    const std::string byName = "wss://localhost:" + std::to_string(server.port()) + "/echo";
    client.open(byName, "u", "p:w", "t", 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds();
    // The peer's waitFor() returns the rest of the line after the given prefix, here just the host
    // name without the port.
    EXPECT_EQ(server.waitFor("SNI "), "localhost");
    // With exceptions switched off a malformed line, or the empty text after a time-out, gives a
    // discarded value. The is_object() check then fails the test instead of an exception ending
    // it.
    const nlohmann::json request = nlohmann::json::parse(server.waitFor("REQUEST "), nullptr, false);
    ASSERT_TRUE(request.is_object());
    // Values are gathered in a vector for each name, so a header sent twice gives two entries and
    // fails the comparison below; a plain map would hide the repetition.
    std::map<std::string, std::vector<std::string>> headers;
    for (const auto& pair : request["headers"]) {
        headers[pair[0].get<std::string>()].push_back(pair[1].get<std::string>());
    }
    EXPECT_EQ(headers["User-Agent"], (std::vector<std::string>{"Ryx WebSocketClient"}));
    EXPECT_EQ(headers["Authorization"], (std::vector<std::string>{"Bearer t"}));
    EXPECT_EQ(headers["Host"], (std::vector<std::string>{"localhost:" + std::to_string(server.port())}));
    client.close();
}

// Two requests are made within one open(): the first without credentials is refused, the second
// answers the challenge. To the handler this is a single attempt, with one "Connecting" and no
// error.
TEST(Websocket_peer, BasicAfterChallengeOverPlainWs)
{
    REQUIRE_PYTHON_PEERS();
    WsStandin server;
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler(5);
    vexor::test::ScopedLogCapture log;
    Client client(handler);
    client.open(server.url("/auth"), "u", "p:w", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds() << wsLogText(log);
    const std::string refused = server.waitFor("REFUSED ");
    // The refused request must not have carried the password, since over plain ws it is sent only
    // once asked for.
    EXPECT_EQ(refused.find("Authorization"), std::string::npos) << refused;
    const std::string request = server.waitFor("REQUEST ");
    EXPECT_NE(request.find(R"(["Authorization", "Basic dTpwOnc="])"), std::string::npos) << request;
    client.sendTextMessage("in");
    ASSERT_TRUE(handler.waitFor("text"));
    EXPECT_EQ(handler.count("error"), 0);
    client.close();
    // Compared right after close() without a wait: called from outside the I/O thread, close()
    // returns only when "Disconnected" has been reported.
    EXPECT_EQ(handler.kinds(), "Connecting,Connected,text,Closing,Disconnected");
}

// With neither user nor token there is nothing to answer the challenge with, so it counts as a
// failed handshake. The error comes between the two states, which makes it event 1.
TEST(Websocket_peer, ChallengeWithoutCredentialsFailsTheHandshake)
{
    REQUIRE_PYTHON_PEERS();
    WsStandin server;
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler;
    Client client(handler);
    client.open(server.url("/auth"), "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Disconnected")) << handler.kinds();
    EXPECT_EQ(handler.kinds(), "Connecting,error,Disconnected");
    EXPECT_EQ(handler.events()[1].data, "ERROR on_handshake");
}

// ---- Messages, against an implementation other than Beast

struct WsEchoCase {
    const char* name;
    bool tls;
    bool clientDeflate;
    bool serverDeflate;
    // Reported as "-" when no extension was agreed.
    std::string extensions;  // what the server reports in use
};

void PrintTo(const WsEchoCase& c, std::ostream* out)
{
    *out << c.name;
}

class WebsocketEcho_peer : public ::testing::TestWithParam<WsEchoCase> {};

TEST_P(WebsocketEcho_peer, MessagesInOrderAndCloseWith1000)
{
    REQUIRE_PYTHON_PEERS();
    const WsEchoCase& c = GetParam();
    WsTestTrust trust;
    ASSERT_TRUE(trust.made());
    // The plain branch takes default options, so deflate is set once more below for both kinds of
    // peer.
    WsStandin::Options options = c.tls ? trust.wss(c.serverDeflate) : WsStandin::Options();
    options.deflate = c.serverDeflate;
    WsStandin server(options);
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler(5);
    vexor::test::ScopedLogCapture log;
    Client client(handler);
    client.setCompression(c.clientDeflate);
    client.open(server.url("/echo"), "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds();
    // Compression is in use only if both sides want it. In "ws_server_declines" the client offers,
    // the server does not accept, and the connection still comes up without it.
    EXPECT_EQ(server.waitFor("EXTENSIONS "), c.extensions);

    // Far larger than the other messages, to show that a long message arrives whole and in its
    // place in the order.
    const std::string large(200000, 'z');
    client.sendTextMessage("one");
    client.sendTextMessage("two");
    client.sendTextMessage("");
    client.sendTextMessage(large);
    const uint8_t bytes[] = {0, 1, 2, 0xFF};
    client.sendBinaryMessage(bytes, sizeof(bytes));
    // The binary message is sent last and echoed last, so once it is back all four texts are in
    // the list too and can be compared without another wait.
    ASSERT_TRUE(handler.waitFor("binary"));
    EXPECT_EQ(handler.texts(), (std::vector<std::string>{"one", "two", "", large}));
    // Each call goes on from the line found before, so two calls with the same prefix give "3 one"
    // and then "3 two": the length, a space, the content. The empty message leaves "0 " with its
    // space.
    EXPECT_EQ(server.waitFor("TEXT "), "3 one");
    EXPECT_EQ(server.waitFor("TEXT "), "3 two");
    EXPECT_EQ(server.waitFor("TEXT "), "0 ");
    // Binary content is reported in hexadecimal, so the four bytes 0, 1, 2, 0xFF read 000102ff.
    EXPECT_EQ(server.waitFor("BINARY "), "4 000102ff");

    client.close();
    // 1000 is the WebSocket status for a normal closure. Seen by the server, it shows that a close
    // frame was sent and the TCP connection was not merely dropped.
    EXPECT_EQ(server.waitFor("CLOSED "), "1000");
    const auto events = handler.events();
    std::vector<std::string> states;
    for (const auto& event : events) {
        // Leaves out the messages only. An "error" would stay in the list and fail the comparison.
        if (event.kind != "text" && event.kind != "binary") {
            states.push_back(event.kind);
        }
    }
    EXPECT_EQ(states, (std::vector<std::string>{"Connecting", "Connected", "Closing", "Disconnected"}))
        << wsLogText(log);
    EXPECT_EQ(events.front().thread, std::this_thread::get_id()) << "Connecting comes on the thread of open";
    EXPECT_NE(events[1].thread, std::this_thread::get_id()) << "Connected comes on the I/O thread";
}

INSTANTIATE_TEST_SUITE_P(Cases, WebsocketEcho_peer,
                         ::testing::Values(WsEchoCase{"ws_deflate", false, true, true, "permessage-deflate"},
                                           WsEchoCase{"ws_no_deflate", false, false, true, "-"},
                                           WsEchoCase{"ws_server_declines", false, true, false, "-"},
                                           WsEchoCase{"wss_deflate", true, true, true, "permessage-deflate"},
                                           WsEchoCase{"wss_no_deflate", true, false, true, "-"}),
                         [](const ::testing::TestParamInfo<WsEchoCase>& info) { return std::string(info.param.name); });

// The TCP_NODELAY setting of this process's socket connected to 127.0.0.1:port; -1 when there is none.
int wsNoDelayOfConnectionTo(uint16_t port)
{
    // Goes through the process's own descriptors, so the option can be read from outside the
    // client, on the very socket it uses.
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return -1;
    }
    int found = -1;
    while (dirent* entry = readdir(folder)) {
        const int fd = atoi(entry->d_name);
        // atoi gives 0 for "." and "..", so the test for fd <= 0 skips both entries. The
        // descriptor of the directory being read is in the list as well and is passed over.
        if (fd <= 0 || fd == dirfd(folder)) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        // getpeername fails for files, pipes, and sockets without a connection, which filters them
        // out. The port is stored in network byte order and has to be converted before the
        // comparison.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
            ntohs(peer.sin_port) != port) {
            continue;
        }
        int value = 0;
        socklen_t size = sizeof(value);
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) == 0) {
            // The loop runs on after a match, so with several connections to the same port the
            // last one read decides; the caller keeps just one open.
            found = value;
        }
    }
    closedir(folder);
    return found;
}

class WebsocketNoDelay_peer : public ::testing::TestWithParam<bool> {};

// A small message written while the peer still owes the ACK of the previous one goes out at once instead of
// waiting for that ACK (up to 40 ms): Nagle's algorithm is off on the connection.
TEST_P(WebsocketNoDelay_peer, EachMessageGoesOutAtOnce)
{
    REQUIRE_PYTHON_PEERS();
    const bool tls = GetParam();
    WsTestTrust trust;
    ASSERT_TRUE(trust.made());
    // One body for both transports: the parameter true selects TLS.
    WsStandin server(tls ? trust.wss() : WsStandin::Options());
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler;
    Client client(handler);
    client.open(server.url("/echo"), "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected")) << handler.kinds();
    // Read while the connection is up, since after close() the socket would no longer be found. 1
    // means that the option is on; the -1 for "no such connection" fails the check too.
    EXPECT_EQ(wsNoDelayOfConnectionTo(server.port()), 1);
    client.close();
}

INSTANTIATE_TEST_SUITE_P(Cases, WebsocketNoDelay_peer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "wss" : "ws"; });

// "Closing" is missing from the expected states on purpose: it belongs to a close started by the
// client. Here the server sends "bye" and ends the session itself.
TEST(Websocket_peer, ServerClosingEndsTheSessionWithoutError)
{
    REQUIRE_PYTHON_PEERS();
    WsStandin server;
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler;
    Client client(handler);
    client.open(server.url("/close"), "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Disconnected")) << handler.kinds();
    EXPECT_EQ(handler.kinds(), "Connecting,Connected,text,Disconnected");
    EXPECT_EQ(handler.texts(), std::vector<std::string>{"bye"});
    // The session is gone: a send is refused, a new open is allowed.
    client.sendTextMessage("late");
    // The refusal is delivered on the calling thread before sendTextMessage() returns, so it is
    // already the last event.
    EXPECT_EQ(handler.events().back().data, "call open first");
    client.open(server.url("/echo"), "", "", "", 5s);
    // The handler still holds the "Connected" of the first session, so the second one is awaited
    // as number 2.
    EXPECT_TRUE(handler.waitFor("Connected", 2));
    client.close();
}

TEST(Websocket_peer, PingsAreAnsweredWhileReading)
{
    REQUIRE_PYTHON_PEERS();
    WsStandin server;
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler;
    Client client(handler);
    client.open(server.url("/ping"), "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected"));
    EXPECT_EQ(server.waitFor("PONG "), "6869");
    client.pong("pay");  // an unasked pong is sent as well, and refused above 125 bytes
    // One byte above the 125 that the WebSocket protocol allows for the payload of a control
    // frame.
    client.pong(std::string(126, 'p'));
    EXPECT_TRUE(handler.waitFor("error"));
    // Code 0, as for the other refused sends; a failed open has code 1 or 2.
    EXPECT_EQ(handler.events().back().code, 0);
    // The refusal ends neither the connection nor its thread.
    client.sendTextMessage("after");
    ASSERT_TRUE(handler.waitFor("text"));
    EXPECT_EQ(handler.texts(), (std::vector<std::string>{"after"}));
    EXPECT_EQ(server.waitFor("TEXT "), "5 after");
    client.close();
    EXPECT_EQ(handler.count("Disconnected"), 1);
}

// Tests both sides of the limit: 16 << 20 = 16777216 bytes must arrive, 16777217 must end the
// session.
TEST(Websocket_peer, MessagesAreLimitedTo16MiB)
{
    REQUIRE_PYTHON_PEERS();
    WsStandin server;
    ASSERT_TRUE(server.ok());
    {
        WsRecordingHandler handler;
        Client client(handler);
        client.open(server.url("/big/" + std::to_string(16 << 20)), "", "", "", 5s);
        // Longer than the usual 10 s, because 16 MiB have to be sent and read first.
        ASSERT_TRUE(handler.waitFor("text", 1, 30s)) << handler.kinds();
        EXPECT_EQ(handler.texts()[0].size(), std::size_t(16) << 20);
        client.close();
    }
    // A fresh handler, so that the kinds and counts of the first connection do not mix with those
    // of the second.
    WsRecordingHandler handler(1);
    vexor::test::ScopedLogCapture log;
    Client client(handler);
    client.open(server.url("/big/" + std::to_string((16 << 20) + 1)), "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Disconnected", 1, 30s)) << handler.kinds();
    // No "text" among the kinds: nothing of the oversized message is handed over, not even its
    // beginning. The read fails, and that ends the session.
    EXPECT_EQ(handler.kinds(), "Connecting,Connected,error,Disconnected");
    EXPECT_EQ(handler.events()[2].data, "ERROR on_read");
    EXPECT_TRUE(log->contains("SessionBase::on_read() ERROR on_read data: "));
}

// ---- Refusals and failures

TEST(Websocket_peer, RefusalsOfTheClient)
{
    BeastWebsocketPeer peer;
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler(1);
    vexor::test::ScopedLogCapture log;
    Client client(handler);
    client.sendTextMessage("early");
    const uint8_t byte = 1;
    client.sendBinaryMessage(&byte, 1);
    client.pong("p");
    // Checked without waiting, as these refusals come before each call returns. Nothing has been
    // opened, so there is no I/O thread that could deliver them.
    ASSERT_EQ(handler.count("error"), 3);
    for (const auto& event : handler.events()) {
        EXPECT_EQ(event.code, 0);
        EXPECT_EQ(event.data, "call open first");
        EXPECT_EQ(event.thread, std::this_thread::get_id());
    }
    client.close();
    // Closing a client that is not open gives a log line but no event, so the handler's list stays
    // as it was.
    EXPECT_TRUE(log->contains("not closing inactive session"));

    const std::string url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/x";
    client.open(url, "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected"));
    // The second open meets a live session and is refused with code 1, unlike the code 2 of an
    // open that fails on its URL or its trust file.
    client.open(url, "", "", "", 5s);
    const auto refused = handler.events().back();
    EXPECT_EQ(refused.kind, "error");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.data, "cannot open while session is in use");
    EXPECT_EQ(refused.thread, std::this_thread::get_id());
    // The first connection goes on undisturbed.
    client.sendTextMessage("still here");
    ASSERT_TRUE(handler.waitFor("text"));
    // One recorded head shows that the refused open has not led to a second upgrade request.
    EXPECT_EQ(peer.heads(1).size(), 1u);
    client.close();
    // A second close must do no harm; the session is already gone.
    client.close();
    client.sendTextMessage("after");
    EXPECT_EQ(handler.events().back().data, "call open first");
    // The refused open has reported no state either, so "Connecting" is counted once for the two
    // calls.
    EXPECT_EQ(handler.count("Connecting"), 1);
}

// Opens the URL with a handshake time-out of 1 s against a peer that never answers: the session ends at
// the time-out, with "ERROR on_handshake".
void wsExpectEndAtTheTimeOut(const std::string& url, WsRecordingHandler& handler,
                             const std::function<bool()>& connected = {})
{
    // Lives only in this function, so the client is gone when the caller goes on with its own
    // checks, while the handler keeps the events.
    Client client(handler);
    const auto started = std::chrono::steady_clock::now();
    client.open(url, "", "", "", 1s);
    if (connected) {
        // The optional hook runs between open() and the wait, to prove that the peer took the
        // connection and that the delay is not one of connecting. ASSERT_* leaves this function
        // only; the calling test continues.
        ASSERT_TRUE(connected());
    }
    ASSERT_TRUE(handler.waitFor("Disconnected")) << handler.kinds();
    const auto took = std::chrono::steady_clock::now() - started;
    // The time-out asked for is 1 s. The lower bound allows 100 ms of tolerance and shows that the
    // session did not fail at once; the upper bound leaves room for a slow machine.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(handler.kinds(), "Connecting,error,Disconnected");
    EXPECT_EQ(handler.events()[1].data, "ERROR on_handshake");
}

TEST(Websocket_peer, SilentPeerFailsTheHandshakeAtTheTimeOut)
{
    BeastWebsocketPeer::Options options;
    // In this mode the peer takes the connection but gives no answer to the upgrade, so only the
    // client's own time-out can end the attempt.
    options.mode = BeastWebsocketPeer::Mode::Silent;
    BeastWebsocketPeer peer(options);
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler;
    vexor::test::ScopedLogCapture log;
    wsExpectEndAtTheTimeOut("ws://127.0.0.1:" + std::to_string(peer.port()), handler);
    EXPECT_TRUE(log->contains("normalDebug", "SessionBase::on_handshake() ERROR on_handshake: "));
}

// A peer that accepts TCP and never answers the ClientHello: the handshake time-out covers the TLS
// handshake too (it once covered the upgrade only, and such a session stayed Connecting for ever).
TEST(Websocket_peer, SilentPeerFailsTheTlsHandshakeAtTheTimeOut)
{
    // Only Python is needed here: the handshake never gets as far as a certificate, so none is
    // made.
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    vexor::test::SilentTcpPeer peer;
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler;
    wsExpectEndAtTheTimeOut("wss://127.0.0.1:" + std::to_string(peer.port()), handler,
                            [&] { return peer.waitForAccept(1, 10s); });
    EXPECT_TRUE(peer.waitForClose(1, 10s)) << "the connection is closed, not left open";
}

// A message written before the upgrade has completed is lost, and says so; it never goes out later.
TEST(Websocket_peer, WriteWhileConnectingIsDropped)
{
    BeastWebsocketPeer::Options options;
    options.mode = BeastWebsocketPeer::Mode::Silent;
    BeastWebsocketPeer peer(options);
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler;
    vexor::test::ScopedLogCapture log;
    Client client(handler);
    // A time-out of 30 s keeps the session connecting for the whole test, so the write cannot meet
    // a session that has already failed.
    client.open("ws://127.0.0.1:" + std::to_string(peer.port()), "", "", "", 30s);
    // Makes sure that the peer has the connection before the message is sent.
    ASSERT_TRUE(peer.waitForConnections(1));
    client.sendTextMessage("early");
    // The stop is queued behind the write on the session's thread, so once closed the write has been seen.
    client.close();
    EXPECT_TRUE(log->contains("SessionBase::write() websocket is not open"));
    EXPECT_EQ(handler.count("Connected"), 0) << handler.kinds();
}

TEST(Websocket_peer, CloseWhileTheServerStaysSilent)
{
    BeastWebsocketPeer::Options options;
    options.mode = BeastWebsocketPeer::Mode::Silent;
    BeastWebsocketPeer peer(options);
    ASSERT_TRUE(peer.ok());
    // The peer is shared by both rounds and counts its connections from the start, which is why
    // the ws round waits for 1 and the wss round for 2.
    for (const std::string scheme : {"ws", "wss"}) {
        WsRecordingHandler handler;
        Client client(handler);
        client.open(scheme + "://127.0.0.1:" + std::to_string(peer.port()), "", "", "", 30s);
        // wss waits in the TLS handshake, ws in the upgrade: both without an end of their own.
        ASSERT_TRUE(peer.waitForConnections(scheme == "ws" ? 1 : 2)) << scheme;
        const auto started = std::chrono::steady_clock::now();
        client.close();
        // Well below the 30 s handshake time-out, so close() has to break off the pending
        // handshake and cannot be sitting it out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        const std::string kinds = handler.kinds();
        // The broken-off handshake may or may not be reported as an error, depending on how far it
        // had got. Both lists are accepted, but the order of the states is fixed.
        EXPECT_TRUE(kinds == "Connecting,Closing,Disconnected" || kinds == "Connecting,Closing,error,Disconnected")
            << scheme << ": " << kinds;
    }
}

TEST(Websocket, RefusedPortEndsWithoutError)
{
    // A port of the loopback address with no listener, so the connection is refused at once and
    // the time-out plays no part.
    const uint16_t closed = vexor::test::freeLoopbackPort();
    WsRecordingHandler handler;
    vexor::test::ScopedLogCapture log;
    Client client(handler);
    client.open("ws://127.0.0.1:" + std::to_string(closed) + "/x", "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Disconnected"));
    EXPECT_EQ(handler.kinds(), "Connecting,Disconnected");
    // 111 is ECONNREFUSED on Linux. A failure to connect appears in the log only; the handler just
    // sees the session end, without an "error".
    EXPECT_TRUE(log->contains("normalDebug", "Session::on_connect() ERROR on_connect: system:111"));
}

TEST(Websocket_peer, UntrustedOrMisnamedCertificateEndsBeforeTheUpgrade)
{
    REQUIRE_PYTHON_PEERS();
    struct Case {
        const char* name;
        std::string serverNames;
        bool trustServer;
    };
    // Each case breaks one condition: "untrusted" has a matching name from an authority that is
    // not trusted, "misnamed" a trusted authority but a certificate for another name than the one
    // in the URL.
    for (const Case& c : {Case{"untrusted", "IP:127.0.0.1", false}, Case{"misnamed", "DNS:other.example", true}}) {
        WsTestTrust server(c.serverNames);
        ASSERT_TRUE(server.made());
        WsStandin peer(server.wss());
        ASSERT_TRUE(peer.ok());
        WsTestTrust other;  // replaces SSL_CERT_FILE while it lives
        // The last of three settings of SSL_CERT_FILE: server and other have each made their own,
        // and this one decides. Scoped objects end in reverse order, so each one undoes its
        // setting on top of the one before.
        ScopedEnv trust("SSL_CERT_FILE", (c.trustServer ? server : other).file("ca.pem").c_str());
        WsRecordingHandler handler;
        vexor::test::ScopedLogCapture log;
        {
            // The client is destroyed before the kinds are compared, which also shows that tearing
            // down a finished session reports nothing more.
            Client client(handler);
            client.open(peer.url("/echo"), "u", "secret", "", 5s);
            ASSERT_TRUE(handler.waitFor("Disconnected")) << c.name;
        }
        EXPECT_EQ(handler.kinds(), "Connecting,Disconnected") << c.name;
        EXPECT_TRUE(log->contains("normalDebug", "SSLSession::on_ssl_handshake() ERROR on_ssl_handshake: ")) << c.name;
        // An empty result means that no such line came within 500 ms. The request would have
        // carried the user and password, so it must not go out before the certificate has been
        // accepted.
        EXPECT_EQ(peer.waitFor("REQUEST ", 500ms), "") << c.name << ": no upgrade request may reach it";
    }
}

// ---- Threads and teardown

std::vector<std::string> wsThreadNames()
{
    std::vector<std::string> names;
    // Linux lists each thread of the process as a directory here, with the thread's name in its
    // file "comm".
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            // If a thread ends between the listing and this read, the name stays empty and simply
            // matches nothing.
            std::getline(comm, name);
            names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

int wsSessionThreadNumber()
{
    int highest = 0;
    for (const std::string& name : wsThreadNames()) {
        if (name.rfind("WS_Session ", 0) == 0) {
            // "WS_Session " is 11 characters long, so the number starts at offset 11: "WS_Session
            // 7" gives 7. With no such thread alive the result stays 0.
            highest = std::max(highest, std::atoi(name.c_str() + 11));
        }
    }
    return highest;
}

TEST(Websocket, EachClientStartsItsNumberedThreadAtItsFirstOpen)
{
    WsRecordingHandler handler;
    // Measured instead of assumed to be 0, so the test does not depend on other clients in the
    // process.
    const int before = wsSessionThreadNumber();
    auto first = std::make_unique<Client>(handler);
    Client second(handler);
    // A client that has not opened keeps no thread.
    EXPECT_EQ(wsSessionThreadNumber(), before);
    // Nothing listens on port 1: the open fails, on the thread it started.
    first->open("ws://127.0.0.1:1/", "", "", "", 5s);
    const int number = wsSessionThreadNumber();
    // Greater, not exactly one more: the numbering may have moved on with threads that have ended
    // and are no longer listed.
    EXPECT_GT(number, before);
    second.open("ws://127.0.0.1:1/", "", "", "", 5s);
    // Nothing else opens a client in between, so the second client's thread takes the very next
    // number.
    EXPECT_EQ(wsSessionThreadNumber(), number + 1);
    // A second open reuses the thread.
    ASSERT_TRUE(handler.waitFor("Disconnected")) << handler.kinds();
    // Brings the first client to rest, so that the open below cannot be refused because its
    // session is still in use.
    first->close();
    first->open("ws://127.0.0.1:1/", "", "", "", 5s);
    // A new thread would have been given number + 2; the highest number staying the same shows
    // that the first client went on with its old one.
    EXPECT_EQ(wsSessionThreadNumber(), number + 1);
    first.reset();
    // Destroying the first client leaves the thread of the second, which holds the highest number,
    // running.
    EXPECT_EQ(wsSessionThreadNumber(), number + 1);
}

TEST(Websocket_peer, CloseFromACallbackDoesNotWaitForItself)
{
    BeastWebsocketPeer peer;
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler;
    // Declared after the handler and so destroyed before it; the client calls the handler through
    // a reference until its session has ended.
    Client client(handler);
    // close() runs on the I/O thread here. If it waited for that thread to finish, it would wait
    // for itself and the session would hang. Set before open(), so that the I/O thread finds the
    // hook in place.
    handler.onText = [&](const std::string&) { client.close(); };
    client.open("ws://127.0.0.1:" + std::to_string(peer.port()), "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected"));
    client.sendTextMessage("close me");
    // The wait is needed because the close happens on the other thread; the test thread has no
    // call of its own that returns when it is done.
    ASSERT_TRUE(handler.waitFor("Disconnected")) << handler.kinds();
    EXPECT_EQ(handler.kinds(), "Connecting,Connected,text,Closing,Disconnected");
    client.close();
}

TEST(Websocket_peer, DestroyingAConnectedClientSendsAClose)
{
    REQUIRE_PYTHON_PEERS();
    WsStandin server;
    ASSERT_TRUE(server.ok());
    WsRecordingHandler handler;
    {
        Client client(handler);
        client.open(server.url("/echo"), "", "", "", 5s);
        ASSERT_TRUE(handler.waitFor("Connected"));
    }
    // Leaving the block runs the destructor, which has to go through the same states as close()
    // and finish them before it returns, as nothing is awaited here.
    EXPECT_EQ(handler.kinds(), "Connecting,Connected,Closing,Disconnected");
    EXPECT_EQ(server.waitFor("CLOSED "), "1000");
}

TEST(Websocket_peer, AThrowingHandlerDoesNotEndTheConnection)
{
    BeastWebsocketPeer peer;
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler;
    vexor::test::ScopedLogCapture log;
    Client client(handler);
    // The handler stores the message before this hook throws, so "throw" is counted as received
    // although its handling failed.
    handler.onText = [](const std::string& text) {
        if (text == "throw") {
            throw std::runtime_error("handler broke");
        }
    };
    client.open("ws://127.0.0.1:" + std::to_string(peer.port()), "", "", "", 5s);
    ASSERT_TRUE(handler.waitFor("Connected"));
    client.sendTextMessage("throw");
    client.sendTextMessage("after");
    // The second message can only arrive if the I/O thread survived the exception and went on
    // reading.
    ASSERT_TRUE(handler.waitFor("text", 2));
    EXPECT_EQ(handler.texts(), (std::vector<std::string>{"throw", "after"}));
    EXPECT_TRUE(log->contains("error", "websocket::Client receiveTextMessage failed with exception: handler broke"));
    client.close();
}

// Sends, opens and closes from several threads against one live connection after another. Each sender
// sends a fixed number of messages, so the I/O thread is never asked for more than it can carry.
TEST(WebsocketConcurrency_peer, SendsOpensAndClosesFromSeveralThreads)
{
    BeastWebsocketPeer peer;
    ASSERT_TRUE(peer.ok());
    WsRecordingHandler handler;
    Client client(handler);
    const std::string url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/t";
    // Counts the senders still at work, so the main loop can keep opening and closing for as long
    // as there is traffic.
    std::atomic<int> running{4};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it; the rest is captured by reference
        // and stays valid, since the threads are joined before the test ends.
        senders.emplace_back([&, t] {
            const uint8_t byte = static_cast<uint8_t>(t);
            for (int i = 0; i < 2000; ++i) {
                // Many of these calls meet a closed or still connecting session. Such refusals are
                // expected and add "error" events, which the checks at the end leave out.
                client.sendTextMessage("from " + std::to_string(t));
                client.sendBinaryMessage(&byte, 1);
                client.pong("p");
            }
            --running;
        });
    }
    int rounds = 0;
    // Runs until all senders are done and at least five rounds were made, so that reopening is
    // tested even if the senders finish early.
    while (running > 0 || rounds < 5) {
        ++rounds;
        client.open(url, "", "", "", 5s);
        // The handler is shared by all rounds, so round n waits for the n-th "Connected". This
        // also shows that close() left the client ready to be opened again.
        EXPECT_TRUE(handler.waitFor("Connected", rounds, 10s));
        client.close();
    }
    for (auto& sender : senders) {
        sender.join();
    }
    // One of each state for every round: no transition may be lost or reported twice while the
    // senders interfere. Only this thread opens and closes, so the number is exact.
    EXPECT_EQ(handler.count("Connecting"), rounds);
    EXPECT_EQ(handler.count("Connected"), rounds);
    EXPECT_EQ(handler.count("Closing"), rounds);
    EXPECT_EQ(handler.count("Disconnected"), rounds);
}

// ---- Default ports and name resolution, inside a network namespace

TEST(Websocket_peer_netns, DefaultPortsAndUnresolvableHost)
{
    REQUIRE_PYTHON_PEERS();
    WsTestTrust trust;
    ASSERT_TRUE(trust.made());
    const std::string ca = trust.file("ca.pem");
    const WsStandin::Options wssOptions = trust.wss();
    // The body only collects text and asserts nothing itself; the whole report is compared in one
    // go once the run is over.
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            std::string report;
            ScopedEnv trusted("SSL_CERT_FILE", ca.c_str());
            {
                BeastWebsocketPeer::Options options;
                // The default port of ws. The URL below leaves the port out, so the client reaches
                // this peer only if it fills in 80 itself. In a namespace of its own the port
                // cannot clash with a service of the machine.
                options.port = 80;
                BeastWebsocketPeer peer(options);
                WsRecordingHandler handler;
                Client client(handler);
                client.open("ws://127.0.0.1/x", "", "", "", 5s);
                handler.waitFor("Connected", 1, 5s);
                const auto heads = peer.heads(1, 5s);
                // Taken before close(), which is why the report ends at "Connected". "-" stands
                // for no request received, so a failure can be read from the text.
                report += "ws " + handler.kinds() + " " + (heads.empty() ? "-" : heads[0].field("Host")) + ";";
                client.close();
            }
            {
                WsStandin::Options options = wssOptions;
                // The same for wss, where the default is 443.
                options.port = 443;
                WsStandin server(options);
                WsRecordingHandler handler;
                Client client(handler);
                client.open("wss://localhost/echo", "", "", "", 5s);
                handler.waitFor("Connected", 1, 5s);
                const std::string request = server.waitFor("REQUEST ", 5s);
                // Host carries the port even when it is the default one and the URL does not name
                // it.
                report += std::string("wss ") + handler.kinds() +
                          (request.find(R"(["Host", "localhost:443"])") != std::string::npos ? " host" : " no host") +
                          ";";
                client.close();
            }
            for (const std::string scheme : {"ws", "wss"}) {
                WsRecordingHandler handler;
                vexor::test::ScopedLogCapture log;
                Client client(handler);
                // The top-level domain "invalid" is reserved and never resolves, so the attempt
                // ends at name resolution, before any connection is made.
                client.open(scheme + "://no-such-host.invalid/x", "", "", "", 5s);
                handler.waitFor("Disconnected", 1, 20s);
                // The log line names the session class, which differs between the plain and the
                // TLS client.
                const std::string line = scheme == "ws" ? "Session::on_resolve() ERROR on_resolve: "
                                                        : "SSLSession::on_resolve() ERROR on_resolve: ";
                report += scheme + " " + handler.kinds() + (log->contains(line) ? " logged" : " not logged") + ";";
            }
            return report;
        },
        120s);
    // Comes before the comparison, because the text means something only if the body really ran in
    // its namespace.
    VEXOR_REQUIRE_NAMESPACE(run);
    // The four parts follow the order of the blocks above. A host that cannot be resolved ends
    // like a refused port: "Disconnected" without an "error", the reason being in the log only.
    EXPECT_EQ(run.text, "ws Connecting,Connected 127.0.0.1:80;"
                        "wss Connecting,Connected host;"
                        "ws Connecting,Disconnected logged;"
                        "wss Connecting,Disconnected logged;");
}

}  // namespace
