// The message client and its login against the recording-server stand-in on loopback: every login form,
// refusals, connection type 4, stream registration, keep-alive, reconnecting, the queue rules and the
// log lines.
#include "common/base/files/file_functions.h"
#include "common/network/client/nv_message_client.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::test::NvRecordingServer;
using vexor::test::Waiter;
using vexor::test::WaitingLogCapture;
using Channel = NvRecordingServer::Channel;
using namespace std::chrono_literals;

// Two different commands let a test tell a packet that was queued earlier from one sent later.
// LostConnectionLogsInAgainAndDropsTheQueue relies on this: the marker must arrive while the held
// packet must not.
constexpr uint32_t kClientTestCommand = 0x40030200;
constexpr uint32_t kMarkerCommand = 0x40030201;

// Hashes the password on the first call and hands out the same string afterwards. The server
// account, the clients' credentials and the search through the log lines therefore all compare
// against one value. The reference stays valid until the program's static objects are destroyed.
const std::string& goodHash()
{
    static const std::string hash = crypto::hashPassword("secret");
    return hash;
}

// Builds the shared server setup: one account, "op", whose token and user id match what
// tokenAnswer() returns, so a login by password and one by login method reach the same user. The
// connection number 7 is what tests later expect from connectionNumber() and in the stream
// registration.
NvRecordingServer::Options serverOptions(const std::string& version = "2.6.0")
{
    NvRecordingServer::Options options;
    options.version = version;
    options.connectionNumber = 7;
    options.accounts = {{"op", goodHash(), "token-1", "uid-1", false}};
    return options;
}

// Start of the client's log lines for the command connection. It ends with a space, so a message
// is appended directly. It holds only for a client named by configure(), since the name is part of
// the text.
std::string prefixOf(const NvRecordingServer& server)
{
    return "ServerGetClient 127.0.0.1:" + std::to_string(server.commandPort()) + " ";
}

void configure(NVMessageClient& client, const NvRecordingServer& server)
{
    client.setName("ServerGetClient");
    client.setPort(server.commandPort());
    client.setStreamPort(server.streamPort());
    client.setReconnectPause(50);
}

// A packet with one four-byte field; the size given to addField() has to match the int32_t it
// points at.
TNVPacket testPacket(uint32_t command)
{
    TNVPacket packet(command);
    const int32_t value = 42;
    packet.addField(0x40110005, &value, 4, NVKind::Field);
    return packet;
}

// Index of the first received packet with the command, or the count when there is none.
size_t positionOf(const std::vector<NvRecordingServer::ReceivedPacket>& packets, uint32_t command)
{
    // A missing command yields packets.size(), which is larger than every real index. In a check
    // that A comes before B, a missing A therefore fails, but a missing B would pass, so the
    // caller must first make sure that B has arrived.
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].command == command) {
            return i;
        }
    }
    return packets.size();
}

// A login method that answers with what it is given, as a token or single-sign-on login would after
// its own request.
class FixedAuthenticator : public IServerAuthenticator {
public:
    // An empty optional stands for a login method that got no answer, as opposed to an answer with
    // success set to false.
    explicit FixedAuthenticator(std::optional<AuthenticationResponse> answer) : answer_(std::move(answer)) {}
    std::optional<AuthenticationResponse> authenticate(const std::string& host) override
    {
        // The host and the call are recorded before the possible throw, so a failing call is
        // counted as well.
        askedHost = host;
        ++calls;
        if (throws) {
            throw std::runtime_error("login service down");
        }
        // Returns a copy, so the same answer is given again when the client asks once more after
        // reconnecting. UnansweredLoginStepIsDroppedAndLoggedInAgain needs that.
        return answer_;
    }
    int connectionType() const override { return 0; }

    std::string askedHost;
    // Atomic because the test reads it while the client may still be running. askedHost has no
    // such protection, so it is read only after connect() has reported the login.
    std::atomic<int> calls{0};
    // Set it before handing the object to the client; afterwards the client owns the object.
    bool throws = false;

private:
    std::optional<AuthenticationResponse> answer_;
};

// A successful answer for the given user. It serves on both sides: as the result of a login
// method, and through payloadBytes() as a scripted reply of the server.
AuthenticationResponse tokenAnswer(const std::string& userId, const std::string& username)
{
    AuthenticationResponse answer;
    answer.success = true;
    answer.userId = userId;
    answer.username = username;
    answer.token = "token-1";
    return answer;
}

TEST(LoginSequence, ServerVersionChoosesTheOldForm)
{
    struct Case {
        const char* version;
        bool old;
    };
    // The parts are compared as numbers, neither as text nor as a decimal fraction: "2.10" has
    // minor 10 and is new, "2.05" has minor 5 and is old, and "10.0" is new although it sorts
    // before "2.6" as text. A missing minor, an empty string or plain letters count as old, while
    // a leading space does no harm.
    const Case cases[] = {{"2.5", true},    {"1.9", true},   {"", true},      {"abc", true},
                          {"2", true},      {"2.6", false},  {"2.10", false}, {"3.0", false},
                          {"2.6.0", false}, {" 2.7", false}, {"10.0", false}, {"2.05", true}};
    for (const Case& c : cases) {
        // The quotes in the failure message make the empty version and the one with a leading
        // space recognisable.
        EXPECT_EQ(isServerBefore26(c.version), c.old) << '"' << c.version << '"';
    }
}

// Covers the defaults and setters that need no peer, and the difference between the two ways of
// sending while nothing is connected.
TEST(MessageClient, SettingsWithoutServer)
{
    NVMessageClient client(true, false);
    EXPECT_EQ(client.getPort(), 51410);
    EXPECT_EQ(client.getStreamPort(), 51411);
    EXPECT_EQ(client.getHost(), "127.0.0.1");
    EXPECT_TRUE(client.connect(NVMessageClient::NoWait, 0));  // no wait, no server needed
    client.disconnect(true);

    TNVPacket packet = testPacket(kClientTestCommand);
    // sendNow() needs a live connection and reports failure without one, whereas send() accepts
    // the packet into the queue. The count of 1 also shows that the failed sendNow() left nothing
    // behind in that queue.
    EXPECT_FALSE(client.sendNow(packet));
    EXPECT_TRUE(client.send(packet));
    EXPECT_EQ(client.commandConnection().queuedCount(), 1u);

    client.setHost("10.0.0.5", "");
    client.setTransport(LocalSocketTransport, false, "");
    client.setHost("10.0.0.5", "other");  // same host: nothing changes
    client.setHost("10.0.0.6", "");  // local socket: the stream path stays
    client.setTransport(TcpTransport, false, "");
    client.setHost("10.0.0.7", "");
    EXPECT_EQ(client.getHost(), "10.0.0.7");
    // With a path given, the local socket's path takes the place of the host, so getHost() returns
    // the path and no longer 10.0.0.7.
    client.setTransport(LocalSocketTransport, true, "/run/x/vexorcommand");
    EXPECT_EQ(client.getHost(), "/run/x/vexorcommand");
    EXPECT_EQ(client.getTransport(), LocalSocketTransport);
}

TEST(MessageClient_peer, ConnectedWaitFailsAgainstClosedPortAndKeepsTrying)
{
    // The server is started first, so its port is already taken when a free one is looked up, and
    // the two ports differ.
    NvRecordingServer server(serverOptions());
    const uint16_t port = server.commandPort();
    NVMessageClient client(false, false);
    client.setReconnectPause(50);
    const uint16_t closedPort = vexor::test::freeLoopbackPort();  // nothing listens there
    Waiter waiter;
    std::vector<int> codes;
    // The handler may run on another thread than the test, so the vector is changed under the
    // waiter's mutex. The inner block releases the lock before notify(), so that a woken test can
    // take it at once. The other handlers in these tests follow the same pattern.
    client.networkErrorHandler = [&](int code) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            codes.push_back(code);
        }
        waiter.notify();
    };
    client.setPort(closedPort);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.connect(NVMessageClient::Connected, 300));
    // The failed wait has to last its full 300 ms and not end at the first refused attempt; 10 ms
    // are allowed for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
    // A second error code proves that the client goes on trying by itself after connect() has
    // given up waiting.
    EXPECT_TRUE(waiter.waitFor(5s, [&] { return codes.size() >= 2; }));
    EXPECT_EQ(codes.front(), 10061);
    // A new port drops the attempts; the next connect uses it.
    client.setPort(port);
    EXPECT_TRUE(client.connect(NVMessageClient::Connected, 5000));
    // waiter and codes are declared after client and so are destroyed before it. Stopping here
    // ends the client's work while the objects captured by the handler still exist; the other
    // tests with handlers need their stop() for the same reason.
    client.stop();
}

// Follows a complete login by password: greeting, authentication, release of the queue, then
// registration of the stream connection under the number received from the server.
TEST(LoginSequence_peer, CurrentFormLogsInRegistersStreamAndReleasesQueue)
{
    WaitingLogCapture capture;
    NvRecordingServer server(serverOptions("2.6.0"));
    NVMessageClient client(true, false);
    configure(client, server);
    client.setCredentials("op", goodHash());
    client.setUniqueId(99);
    client.setDescription("desk 1");
    Waiter waiter;
    std::vector<std::string> greetings;
    client.greetingHandler = [&](const std::string& text, const std::string& version, const std::string& extra) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            // Cuts the text at the first zero byte, if there is one; without one, find() gives
            // npos and substr() keeps the whole text. The three parts joined by "|" can then be
            // compared in one go, with an empty extra text leaving a trailing "|".
            greetings.push_back(text.substr(0, text.find('\0')) + "|" + version + "|" + extra);
        }
        waiter.notify();
    };
    TNVPacket held = testPacket(kClientTestCommand);
    client.send(held);  // waits for the login

    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    EXPECT_TRUE(client.isLoggedIn());
    EXPECT_EQ(client.connectionNumber(), 7u);
    const auto authentication = server.waitForPacket(kCmdAuthenticationRequest, 5s);
    ASSERT_TRUE(authentication);
    AuthenticationRequest sent;
    nv::readPayload(sent, authentication->packet());
    EXPECT_EQ(sent.username, "op");
    EXPECT_EQ(sent.uniqueId, 99u);
    EXPECT_EQ(sent.description, "desk 1");

    // This wait must come before positionOf(): a packet that had not arrived would get the highest
    // position and the order check would pass without proving anything.
    ASSERT_TRUE(server.waitForPacket(kClientTestCommand, 5s));
    const auto all = server.received();
    EXPECT_LT(positionOf(all, kCmdAuthenticationRequest), positionOf(all, kClientTestCommand));

    ASSERT_TRUE(server.waitForPacket(kCmdGreeting, 5s));  // the stream registration
    // The registration uses the greeting command too, but travels from the client over the stream
    // channel. It carries the 7 from serverOptions(), which is how the second connection is tied
    // to the first.
    EXPECT_EQ(server.registrationNumbers(), std::vector<uint32_t>{7});
    EXPECT_EQ(server.received(kCmdGreeting).front().channel, Channel::Stream);

    ASSERT_TRUE(waiter.waitFor(1s, [&] { return !greetings.empty(); }));
    EXPECT_EQ(greetings.front(), "NVPacket test server|2.6.0|");
    const std::string prefix = prefixOf(server);
    EXPECT_TRUE(capture.contains(prefix + "connected"));
    EXPECT_TRUE(capture.contains(prefix + "greeting received"));
    EXPECT_TRUE(capture.contains(prefix + "authenticating"));
    EXPECT_TRUE(capture.contains(prefix + "authentication ok, username: op"));
    // The stream connection is made separately and may come up after connect() has returned, so
    // this line is waited for, while the lines of the command connection must already be there.
    EXPECT_TRUE(capture.waitFor("ServerGetClient 127.0.0.1:" + std::to_string(server.streamPort()) + " connected", 5s));
    client.stop();
    // The hashed password never reaches the log.
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find(goodHash()), std::string::npos) << line;
    }
}

// The parameter is the version the server announces in its greeting.
class LoginForm_peer : public ::testing::TestWithParam<const char*> {};

TEST_P(LoginForm_peer, ServerVersionGetsItsForm)
{
    // The stand-in refuses the form that does not belong to its version.
    NvRecordingServer server(serverOptions(GetParam()));
    NVMessageClient client(false, false);
    configure(client, server);
    client.setCredentials("op", goodHash());
    EXPECT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    const auto authentication = server.waitForPacket(kCmdAuthenticationRequest, 5s);
    ASSERT_TRUE(authentication);
    const TNVPacket packet = authentication->packet();
    // The item 0x400101F6 occurs only in the old form, so its presence tells the two apart. The
    // expected result comes from isServerBefore26(), whose own answers are pinned down by
    // ServerVersionChoosesTheOldForm.
    const bool oldForm = packet.itemAt(0x400101F6, 0) != nullptr;
    EXPECT_EQ(oldForm, isServerBefore26(GetParam()));
    if (oldForm) {
        // An ASSERT, because the lines below index the items up to 3 and must not run on a shorter
        // packet.
        ASSERT_EQ(packet.items().size(), 6u);
        EXPECT_EQ(packet.items()[2].id, 0x40110005u);
        EXPECT_EQ(packet.items()[3].id, 0x4011000Bu);
        EXPECT_EQ(packet.items()[3].size, 8);
    }
    client.stop();
}

// Three versions for each form: "2.5", "1.9" and the empty one get the old form, "2.6", "2.10" and
// "3.0" the new one.
INSTANTIATE_TEST_SUITE_P(Versions, LoginForm_peer, ::testing::Values("2.5", "1.9", "", "2.6", "2.10", "3.0"));

// A refusal finishes the login without success. The queued packet must then neither be sent nor
// open the way for the stream connection.
TEST(LoginSequence_peer, WrongPasswordIsRefusedAndQueueStaysHeld)
{
    WaitingLogCapture capture;
    NvRecordingServer server(serverOptions());
    NVMessageClient client(true, false);
    configure(client, server);
    client.setCredentials("op", crypto::hashPassword("wrong"));
    Waiter waiter;
    std::vector<bool> answers;
    client.authenticationHandler = [&](const std::optional<AuthenticationResponse>& answer) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            // A missing answer and a refusal both become false here;
            // FailingLoginMethodSendsNothing tells the two apart.
            answers.push_back(answer && answer->success);
        }
        waiter.notify();
    };
    TNVPacket held = testPacket(kClientTestCommand);
    client.send(held);
    EXPECT_FALSE(client.connect(NVMessageClient::LoggedIn, 1000));
    // Login done and logged in are separate states: the server has answered, so the first is true,
    // but the answer was no. A caller waiting for LoggedIn therefore gets false.
    EXPECT_TRUE(client.isLoginDone());
    EXPECT_FALSE(client.isLoggedIn());
    EXPECT_TRUE(capture.contains(prefixOf(server) + "authentication failed"));
    ASSERT_TRUE(waiter.waitFor(1s, [&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{false});
    client.stop();
    // Checked after stop(), so that a packet written late would still have been caught.
    EXPECT_TRUE(server.received(kClientTestCommand).empty());
    EXPECT_EQ(server.acceptedCount(Channel::Stream), 0);
}

TEST(LoginSequence_peer, LoginMethodThenAuthorizationAndClientInformation)
{
    WaitingLogCapture capture;
    NvRecordingServer server(serverOptions());
    NVMessageClient client(true, false);
    configure(client, server);
    client.setUniqueId(5);
    client.setDescription("ab");
    auto method = std::make_unique<FixedAuthenticator>(tokenAnswer("uid-1", "op"));
    // The client takes ownership in the next line. The plain pointer is kept only to look at the
    // object, and is valid as long as the client keeps this authenticator.
    FixedAuthenticator* asked = method.get();
    client.setAuthenticator(std::move(method));
    Waiter waiter;
    std::vector<bool> authorizations;
    client.authorizationHandler = [&](const AuthorizationResponse& answer) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            authorizations.push_back(answer.success);
        }
        waiter.notify();
    };
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    EXPECT_EQ(asked->askedHost, "127.0.0.1");
    EXPECT_EQ(asked->calls.load(), 1);
    // The login method replaces the authentication request, so the first login packet the server
    // sees is the authorization, filled with the user from the method's answer.
    EXPECT_TRUE(server.received(kCmdAuthenticationRequest).empty());
    const auto request = server.waitForPacket(kCmdAuthorizationRequest, 5s);
    ASSERT_TRUE(request);
    AuthorizationRequest sent;
    nv::readPayload(sent, request->packet());
    EXPECT_EQ(sent.userId, "uid-1");
    EXPECT_EQ(sent.username, "op");
    EXPECT_EQ(sent.connectionType, 0);
    EXPECT_EQ(sent.description, "ab");

    const auto information = server.waitForPacket(kCmdClientInformation, 5s);
    ASSERT_TRUE(information);
    ClientInformation info;
    nv::readPayload(info, information->packet());
    EXPECT_EQ(info.uniqueId, 5u);
    EXPECT_EQ(info.description, "ab");
    EXPECT_TRUE(server.waitForPacket(kCmdGreeting, 5s));
    EXPECT_EQ(server.registrationNumbers(), std::vector<uint32_t>{7});
    ASSERT_TRUE(waiter.waitFor(1s, [&] { return !authorizations.empty(); }));
    EXPECT_EQ(authorizations, std::vector<bool>{true});
    const std::string prefix = prefixOf(server);
    EXPECT_TRUE(capture.contains(prefix + "authentication ok, username: op"));
    EXPECT_TRUE(capture.contains(prefix + "sending authorization, user: op"));
    EXPECT_TRUE(capture.contains(prefix + "authorization ok, user: op"));
    EXPECT_TRUE(capture.contains("cmd: Sending ClientInformation"));
    client.stop();
}

// The login method itself succeeds here, but the server has no account for "uid-9". The refusal
// comes one step later than with a wrong password, and whatever follows an accepted authorization
// must stay unsent.
TEST(LoginSequence_peer, RefusedAuthorizationNeverWritesClientInformation)
{
    WaitingLogCapture capture;
    NvRecordingServer server(serverOptions());
    NVMessageClient client(true, false);
    configure(client, server);
    client.setAuthenticator(std::make_unique<FederatedAuthenticator>("uid-9", "intruder"));
    TNVPacket held = testPacket(kClientTestCommand);
    client.send(held);
    // LoginDone is reached by a refusal as well, so this returns true and the next line makes the
    // distinction.
    EXPECT_TRUE(client.connect(NVMessageClient::LoginDone, 5000));
    EXPECT_FALSE(client.isLoggedIn());
    EXPECT_TRUE(capture.contains(prefixOf(server) + "authorization failed, user: intruder error: access denied"));
    client.stop();
    EXPECT_TRUE(server.received(kCmdClientInformation).empty());
    EXPECT_TRUE(server.received(kClientTestCommand).empty());
}

TEST(LoginSequence_peer, FailingLoginMethodSendsNothing)
{
    WaitingLogCapture capture;
    NvRecordingServer server(serverOptions());
    NVMessageClient client(false, false);
    configure(client, server);
    Waiter waiter;
    std::vector<bool> engaged;
    client.authenticationHandler = [&](const std::optional<AuthenticationResponse>& answer) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            // Records whether there was an answer at all. A method that returns nothing and one
            // that throws must look the same to the handler: an empty optional.
            engaged.push_back(answer.has_value());
        }
        waiter.notify();
    };
    // The first round returns an empty optional, the second throws. Both go through the same
    // client, so the second also shows that a failed method can be replaced.
    for (const bool throws : {false, true}) {
        auto method = std::make_unique<FixedAuthenticator>(std::nullopt);
        method->throws = throws;
        client.setAuthenticator(std::move(method));
        EXPECT_FALSE(client.connect(NVMessageClient::LoginDone, 300));
        // Unlike after a refusal by the server, the login does not count as done, because no
        // answer was obtained.
        EXPECT_FALSE(client.isLoginDone());
        // Ends this connection so that the next method is asked on a new one.
        client.disconnect(true);
    }
    ASSERT_TRUE(waiter.waitFor(1s, [&] { return engaged.size() == 2; }));
    // The extra parentheses are needed: the preprocessor would otherwise split the macro argument
    // at the comma inside the braces.
    EXPECT_EQ(engaged, (std::vector<bool>{false, false}));
    EXPECT_TRUE(capture.contains("IServerAuthenticator::authenticate failed with exception: login service down"));
    EXPECT_TRUE(capture.contains(prefixOf(server) + "authentication failed"));
    client.stop();
    EXPECT_TRUE(server.received(kCmdAuthorizationRequest).empty());
    EXPECT_TRUE(server.received(kCmdAuthenticationRequest).empty());
}

TEST(LoginSequence_peer, LoginStepsDecideWhatIsSent)
{
    NvRecordingServer server(serverOptions());
    NVMessageClient client(false, false);
    configure(client, server);
    // With no step selected, the client connects and takes the greeting but never becomes logged
    // in, so waiting for Connected succeeds and waiting for LoggedIn runs out.
    client.setLoginSteps(0);
    ASSERT_TRUE(client.connect(NVMessageClient::Connected, 5000));
    EXPECT_FALSE(client.connect(NVMessageClient::LoggedIn, 300));
    EXPECT_TRUE(server.received(kCmdAuthenticationRequest).empty());
    EXPECT_TRUE(server.received(kCmdAuthorizationRequest).empty());

    // Authorization only, chosen after the greeting: the request goes out at once.
    AuthorizationRequest request;
    request.userId = "uid-1";
    request.username = "op";
    request.connectionType = 2;
    // Setting the request alone sends nothing as long as the authorization step is off;
    // setLoginSteps() below is what triggers it.
    client.setAuthorizationRequest(request);
    EXPECT_TRUE(server.received(kCmdAuthorizationRequest).empty());
    client.setLoginSteps(NVMessageClient::Authorization);
    EXPECT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    EXPECT_EQ(server.received(kCmdAuthorizationRequest).size(), 1u);
    // The same user again sends nothing new; another user does.
    client.setAuthorizationRequest(request);
    // Only the name differs, the user id stays "uid-1"; that is enough to count as another user.
    request.username = "other";
    client.setAuthorizationRequest(request);
    ASSERT_TRUE(server.waitForPacketCount(kCmdAuthorizationRequest, 2, 5s));
    client.stop();
    const auto requests = server.received(kCmdAuthorizationRequest);
    // Exactly two after stop(): one for "op" and one for "other". A third would mean that the
    // repeated request for "op" had been sent.
    ASSERT_EQ(requests.size(), 2u);
    AuthorizationRequest second;
    nv::readPayload(second, requests[1].packet());
    EXPECT_EQ(second.username, "other");
    EXPECT_TRUE(server.received(kCmdAuthenticationRequest).empty());
}

// The greeting handler has to be called before the login request is built, and the client must
// accept a change of its settings from inside the handler. Otherwise the request would carry the
// former connection type.
TEST(LoginSequence_peer, GreetingHandlerMayChangeTheConnectionType)
{
    NvRecordingServer::Options options = serverOptions();
    options.extraText = "extra";
    NvRecordingServer server(options);
    NVMessageClient client(false, false);
    configure(client, server);
    client.setCredentials("op", goodHash());
    std::string extra;
    client.greetingHandler = [&](const std::string&, const std::string&, const std::string& extraText) {
        extra = extraText;
        client.setConnectionType(6);
    };
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    const auto authentication = server.waitForPacket(kCmdAuthenticationRequest, 5s);
    ASSERT_TRUE(authentication);
    AuthenticationRequest sent;
    nv::readPayload(sent, authentication->packet());
    EXPECT_EQ(sent.connectionType, 6);
    client.stop();
    // extra is written by the handler without a lock, so it is read only after stop().
    EXPECT_EQ(extra, "extra");
}

TEST(LoginSequence_peer, ConnectionType4LogsInOnTheServersCommand)
{
    WaitingLogCapture capture;
    NvRecordingServer server(serverOptions("2.5"));  // an old version changes nothing for type 4
    NVMessageClient client(false, false);
    configure(client, server);
    client.setConnectionType(4);
    client.setCredentials("op", goodHash());
    // The 400 ms are shorter than the roughly 500 ms after which a silent type 4 connection counts
    // as logged in. Success within this time therefore comes from the server's command and not
    // from the time running out.
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 400));
    EXPECT_TRUE(capture.contains(prefixOf(server) + "login ok"));
    const auto authentication = server.waitForPacket(kCmdType4Authentication, 5s);
    ASSERT_TRUE(authentication);
    EXPECT_TRUE(server.received(kCmdAuthenticationRequest).empty());
    TNVPacket queued = testPacket(kClientTestCommand);
    client.send(queued);
    EXPECT_TRUE(server.waitForPacket(kClientTestCommand, 5s));
    client.stop();
    // The prefix already ends with a space, so this text has two in a row, as the client writes it
    // when the login is taken for granted after the silence. It must not appear here.
    EXPECT_FALSE(capture.contains(prefixOf(server) + " connection ok"));
}

TEST(LoginSequence_peer, SilentConnectionType4IsLoggedInAfterAbout500ms)
{
    WaitingLogCapture capture;
    NvRecordingServer::Options options = serverOptions();
    // The server accepts the connection but leaves the type 4 login unanswered, which leads to the
    // path that depends on time.
    options.answerType4Login = false;
    NvRecordingServer server(options);
    NVMessageClient client(false, false);
    configure(client, server);
    client.setConnectionType(4);
    client.setCredentials("op", goodHash());
    ASSERT_TRUE(client.connect(NVMessageClient::Connected, 5000));
    const auto connected = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.isLoggedIn());
    ASSERT_TRUE(capture.waitFor(prefixOf(server) + " connection ok", 5s));
    const auto elapsed = std::chrono::steady_clock::now() - connected;
    // The measurement starts only after connect() has returned, a little later than the client's
    // own, so the lower limit lies below 500 ms. The upper one leaves room for a slow machine.
    EXPECT_GE(elapsed, 400ms);
    EXPECT_LT(elapsed, 2000ms);
    EXPECT_TRUE(client.isLoggedIn());
    EXPECT_FALSE(capture.contains(prefixOf(server) + "login ok"));
    client.stop();
}

TEST(LoginSequence_peer, NoticesReachTheirHandler)
{
    NvRecordingServer server(serverOptions());
    NVMessageClient client(false, false);
    configure(client, server);
    client.setCredentials("op", goodHash());
    Waiter waiter;
    std::vector<std::string> notices;
    client.noticeHandler = [&](int code, const std::string& text) {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            notices.push_back(std::to_string(code) + ":" + text);
        }
        waiter.notify();
    };
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    server.push(Channel::Command, NvRecordingServer::noticeBytes(kCmdNoticeMinusOne, "licence ends"));
    server.push(Channel::Command, NvRecordingServer::noticeBytes(kCmdNoticeMinusTwo, "disk full"));
    ASSERT_TRUE(waiter.waitFor(5s, [&] { return notices.size() == 2; }));
    // Each notice command has its own code, -1 or -2, and the handler gets the notices in the
    // order they were pushed. The check below shows that they do not disturb the login.
    EXPECT_EQ(notices, (std::vector<std::string>{"-1:licence ends", "-2:disk full"}));
    EXPECT_TRUE(client.isLoggedIn());
    client.stop();
}

// Takes one client through three connections: accepted, refused, accepted again. The packet is
// queued during the second, so it belongs to a connection that is lost before it could be sent.
TEST(LoginSequence_peer, LostConnectionLogsInAgainAndDropsTheQueue)
{
    WaitingLogCapture capture;
    NvRecordingServer server(serverOptions());
    NVMessageClient client(true, false);
    configure(client, server);
    client.setCredentials("op", goodHash());
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    // Waits for the first stream connection, so that the count of 2 at the end really includes a
    // later one.
    ASSERT_TRUE(server.waitForAccepted(Channel::Stream, 1, 5s));

    // Held by a refused login, then dropped with the connection.
    server.on(kCmdAuthenticationRequest, {{NvRecordingServer::payloadBytes(AuthenticationResponse())}, false});
    server.dropConnections(Channel::Command);
    ASSERT_TRUE(capture.waitFor(prefixOf(server) + "disconnected", 5s));
    // Waiting for the second request makes sure that the new login has begun; otherwise connect()
    // could still be satisfied by the state of the first one.
    ASSERT_TRUE(server.waitForPacketCount(kCmdAuthenticationRequest, 2, 5s));
    ASSERT_TRUE(client.connect(NVMessageClient::LoginDone, 5000));
    EXPECT_FALSE(client.isLoggedIn());
    TNVPacket held = testPacket(kClientTestCommand);
    client.send(held);
    EXPECT_EQ(client.commandConnection().queuedCount(), 1u);
    server.on(kCmdAuthenticationRequest, {{NvRecordingServer::payloadBytes(tokenAnswer("uid-1", "op"))}, false});
    // The next login will be accepted. If the queue outlived the connection, the held packet would
    // now go out.
    server.dropConnections(Channel::Command);
    ASSERT_TRUE(server.waitForPacketCount(kCmdAuthenticationRequest, 3, 5s));
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    TNVPacket marker = testPacket(kMarkerCommand);
    client.send(marker);
    // The marker is sent after the held packet was queued. Once it has arrived, a surviving held
    // packet would have been written before it, so its absence is conclusive without a further
    // pause.
    ASSERT_TRUE(server.waitForPacket(kMarkerCommand, 5s));
    EXPECT_TRUE(server.received(kClientTestCommand).empty());
    // The first connection plus one for each of the two drops.
    EXPECT_EQ(server.acceptedCount(Channel::Command), 3);
    // Each login announced the stream connection again with the greeting's number.
    EXPECT_TRUE(server.waitForAccepted(Channel::Stream, 2, 5s));
    client.stop();
}

// A server that accepts the connection and never greets: the wait for the greeting ends at the login step
// time-out, the connection is dropped and made again, as after a loss (it once waited for ever).
TEST(LoginSequence_peer, SilentServerIsDroppedAtTheStepTimeOutAndTriedAgain)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    vexor::test::SilentTcpPeer server;
    ASSERT_TRUE(server.ok());
    WaitingLogCapture capture;
    NVMessageClient client(false, false);
    client.setName("ServerGetClient");
    client.setPort(server.port());
    client.setReconnectPause(50);
    client.setLoginStepTimeoutMs(500);
    client.setCredentials("op", goodHash());
    const auto started = std::chrono::steady_clock::now();
    // The wait of 300 ms ends before the step time-out of 500 ms, so it fails while the first
    // connection is still open and waiting for its greeting.
    EXPECT_FALSE(client.connect(NVMessageClient::LoginDone, 300));
    ASSERT_TRUE(server.waitForAccept(1, 5s));
    ASSERT_TRUE(server.waitForClose(1, 5s)) << "the silent connection is dropped";
    // started was taken before connecting, so the close cannot come earlier than the step
    // time-out; 50 ms are allowed for inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 450ms);
    ASSERT_TRUE(server.waitForAccept(2, 5s)) << "and made again";
    EXPECT_TRUE(capture.waitFor("no answer within 500 ms, connecting again", 5s));
    client.stop();
}

// A server that greets and never answers the authentication, or answers it and never the authorization:
// each step waits the time-out, then the connection is made again and the login starts afresh.
TEST(LoginSequence_peer, UnansweredLoginStepIsDroppedAndLoggedInAgain)
{
    NvRecordingServer server(serverOptions());
    // An empty list of replies makes the server take the request and stay silent.
    server.on(kCmdAuthenticationRequest, {{}, false});
    NVMessageClient client(false, false);
    configure(client, server);
    client.setLoginStepTimeoutMs(500);
    client.setCredentials("op", goodHash());
    EXPECT_FALSE(client.connect(NVMessageClient::LoginDone, 300));
    ASSERT_TRUE(server.waitForPacketCount(kCmdAuthenticationRequest, 2, 10s));
    const auto requests = server.received(kCmdAuthenticationRequest);
    EXPECT_EQ(requests[0].connection, 1);
    // The repeated request comes from a new connection, so the client did not simply send it again
    // on the old one. The gap between the two covers the step time-out.
    EXPECT_EQ(requests[1].connection, 2);
    EXPECT_GE(requests[1].time - requests[0].time, 450ms);

    // The authentication answered by a login method, the authorization never.
    NvRecordingServer second(serverOptions());
    second.on(kCmdAuthorizationRequest, {{}, false});
    NVMessageClient methodClient(false, false);
    configure(methodClient, second);
    methodClient.setLoginStepTimeoutMs(500);
    methodClient.setAuthenticator(std::make_unique<FixedAuthenticator>(tokenAnswer("uid-1", "op")));
    EXPECT_FALSE(methodClient.connect(NVMessageClient::LoggedIn, 300));
    ASSERT_TRUE(second.waitForPacketCount(kCmdAuthorizationRequest, 2, 10s));
    const auto authorizations = second.received(kCmdAuthorizationRequest);
    EXPECT_EQ(authorizations[1].connection, 2);
    // Answered now: the login completes on the connection made next.
    AuthorizationResponse accepted;
    accepted.success = true;
    accepted.userId = "uid-1";
    accepted.username = "op";
    second.on(kCmdAuthorizationRequest, {{NvRecordingServer::payloadBytes(accepted)}, false});
    // The client may be in the middle of a step that is still unanswered. The long wait leaves
    // time for that step to run out and for the next connection to get the new reply.
    EXPECT_TRUE(methodClient.connect(NVMessageClient::LoggedIn, 10000));
    methodClient.stop();
    client.stop();
}

TEST(LoginSequence_peer, KeepAliveGoesOutAtTheInterval)
{
    NvRecordingServer server(serverOptions());
    NVMessageClient client(false, false);
    configure(client, server);
    client.setCredentials("op", goodHash());
    client.setKeepAliveInterval(100);
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    // Three packets and not one, to show that the keep-alive repeats.
    ASSERT_TRUE(server.waitForPacketCount(TNetworkClientThread::kKeepAliveCommand, 3, 5s));
    client.stop();
}

// Compares the ways of sending on a live connection, then sends one packet with no connection open
// beforehand.
TEST(MessageClient_peer, PooledDirectAndOneShotSending)
{
    NvRecordingServer server(serverOptions());
    NVMessageClient client(false, false);
    configure(client, server);
    client.setCredentials("op", goodHash());
    NVPacketFactory factory(2);
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));

    NVPacketHandle pooled = factory.create(kClientTestCommand);
    const int32_t value = 7;
    pooled->addField(0x40110005, &value, 4, NVKind::Field);
    // The handle is moved into the call, so pooled must not be used afterwards.
    EXPECT_TRUE(client.sendPooled(std::move(pooled)));
    TNVPacket direct = testPacket(kMarkerCommand);
    EXPECT_TRUE(client.sendNow(direct));
    client.sendSessionEnd();
    const auto received = server.waitForPacket(kClientTestCommand, 5s);
    ASSERT_TRUE(received);
    int32_t echoed = 0;
    // A result of zero or more means that the field was found; echoed then holds the value, here
    // 7.
    EXPECT_GE(received->packet().getValue(0x40110005, echoed), 0);
    EXPECT_EQ(echoed, 7);
    EXPECT_TRUE(server.waitForPacket(kMarkerCommand, 5s));
    EXPECT_TRUE(server.waitForPacket(kCmdSessionEnd, 5s));
    client.disconnect(true);
    EXPECT_FALSE(client.isConnected());

    // One packet on a connection of its own: logs in, writes, and lets go again.
    TNVPacket once = testPacket(0x40030203);
    EXPECT_TRUE(client.sendOnce(once, 5000));
    EXPECT_TRUE(server.waitForPacket(0x40030203, 5s));
    // The count includes the connection closed by disconnect() above, so the second close is that
    // of sendOnce() itself, which happens without a call to disconnect() or stop().
    EXPECT_TRUE(server.waitForClosed(Channel::Command, 2, 5s));
    client.stop();
}

TEST(LoginSequence_peer, HandlerExceptionIsLoggedAndLoginGoesOn)
{
    WaitingLogCapture capture;
    NvRecordingServer server(serverOptions());
    NVMessageClient client(false, false);
    configure(client, server);
    client.setCredentials("op", goodHash());
    // Throws for every packet the handler is given, including those of the login. The client has
    // to catch this around the handler, or the exception would cut off the login step the packet
    // belongs to.
    client.packetHandler = [](TNVPacket*) { throw std::runtime_error("boom"); };
    EXPECT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    EXPECT_TRUE(capture.contains("NVMessageClient::packetHandler failed with exception: boom"));
    client.stop();
}

TEST(LoginSequence_peer, LocalSocketLoginAuthorizedBySocket)
{
    const std::string folder = kova::GetTempDirectory();
    ASSERT_FALSE(folder.empty());
    NvRecordingServer::Options options = serverOptions();
    options.commandSocketPath = folder + "vexor-test-command";
    options.streamSocketPath = folder + "vexor-test-stream";
    NvRecordingServer server(options);
    WaitingLogCapture capture;
    NVMessageClient client(false, false);
    client.setName("UserServerClient");
    // The socket path stands where a TCP client has host and port, which is why the log line
    // checked below has the path alone after the client's name.
    client.setTransport(LocalSocketTransport, true, options.commandSocketPath);
    client.setAuthenticator(std::make_unique<UnixSocketAuthenticator>(2));
    ASSERT_TRUE(client.connect(NVMessageClient::LoggedIn, 5000));
    const auto request = server.waitForPacket(kCmdAuthorizationRequest, 5s);
    ASSERT_TRUE(request);
    // Confirms that the request came over the local socket and not over the TCP port.
    EXPECT_TRUE(request->local);
    EXPECT_TRUE(
        capture.contains("UserServerClient " + options.commandSocketPath + " authorization ok, user: Administrator"));
    client.stop();
}

}  // namespace
