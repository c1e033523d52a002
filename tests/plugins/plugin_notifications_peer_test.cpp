/*
 * Checks how the plug-in client reads a multipart push stream and hands its notifications to
 * subscribers. Fixture tests run a real TLS exchange: a shell script behind socat records the
 * request head, sends a prepared reply and holds the connection open. The two tests at the end
 * bypass the network and feed parts straight to the handler. In both cases delivery goes through
 * the process-wide message poster into the Qt event queue, so a callback runs once the test pumps
 * events. A poster must therefore exist before a part arrives, and the expectations follow a
 * bounded wait.
 */
#include "client/plugins/plugin_api.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/event_wait.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"
#include "tests/plugins/plugins_test_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Turns posted function objects into Qt events. Registration is global and the destructor sets it
// to null instead of restoring an earlier poster, so keep one instance alive at a time.
class PushUiPoster : public MessagePoster {
public:
    PushUiPoster() { setMessagePoster(this); }
    ~PushUiPoster() override { setMessagePoster(nullptr); }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        // Returning false tells the caller that nothing was queued; any code but 112, or a null
        // object, ends here.
        if (code != 112 || object == nullptr) {
            return false;
        }
        // The lambda holds a copy of the shared pointer, so the function outlives the caller's
        // reference until the event has run. The cast is unchecked: whoever posts code 112 must
        // pass exactly a std::function<void()>.
        return postFunction(&receiver_, [object] { (*static_cast<const std::function<void()>*>(object.get()))(); });
    }

private:
    FunctionEventReceiver<QObject> receiver_;
};

// Tests the condition before pumping, so one that already holds returns true without handling an
// event. The bound is checked between passes, so a slow handler can overrun it; false means the
// time ran out.
bool processUntil(const std::function<bool()>& done, int boundMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs) {
            return false;
        }
        vexor::test::handleEventsOrSleep(50);
    }
    return true;
}

// Content-Length counts the body alone, not the line break after it: "not xml at all" gives 14. No
// closing boundary is ever written, which suits a stream that stays open.
std::string part(const std::string& body)
{
    return "--vexorpush\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body + "\r\n";
}

// The plug-in manager's push stream, played by socat over TLS on a free loopback port: one connection gets
// the parts, then the stream stays open until the client closes it.
class PluginNotifications_peer : public testing::Test {
protected:
    void SetUp() override
    {
        plugins_test::application();
        VEXOR_REQUIRE_PROGRAM(socat, "socat");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(dir_.path(), "IP:127.0.0.1,DNS:localhost"));
        // The value is copied into a string at once, because a later setenv may invalidate the
        // pointer. The flag keeps a variable that was unset apart from one that was set but empty.
        const char* trust = std::getenv("SSL_CERT_FILE");
        savedTrust_ = trust ? trust : "";
        hadTrust_ = trust != nullptr;
        setenv("SSL_CERT_FILE", dir_.file("ca.pem").c_str(), 1);
        // The host has to match a name in the certificate made above, here the address 127.0.0.1.
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = "operator";
            record.credential = crypto::encrypt("pw").value_or("");
        });
        const std::string notifications =
            R"(<result><notifications><notification sender="Lights" type="status" message="one"/>)"
            R"(<notification sender="Lights" type="status" message="two"/>)"
            R"(<notification sender="lights" type="enable" message="three" value="1"/></notifications></result>)";
        // The two middle parts hold nothing to deliver. The fourth follows them so that its
        // message, "last", proves the reader carried on past both.
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=vexorpush\r\n\r\n" +
            part(notifications) +
            part("<other><notifications><notification message=\"none\"/></notifications></other>") +
            part("not xml at all") +
            part(R"(<result><notifications><notification sender="Rogue" message="last"/></notifications></result>)");
        vexor::test::writeFile(dir_.file("reply.http"), reply);
        // The request's head is written to request.http before the reply starts, so that whatever the
        // client has received proves the head complete.
        vexor::test::writeFile(dir_.file("serve.sh"), "exec 2>/dev/null\nsed '/^\\r$/q' > '" +
                                                          dir_.file("request.http") + "'\ncat '" +
                                                          dir_.file("reply.http") + "'\nexec cat >/dev/null\n");
        port_ = vexor::test::freeLoopbackPort();
        ASSERT_NE(port_, 0);
        // Without socat's fork option the listener serves a single connection, so a test can open
        // the push stream once. verify=0 means the client needs no certificate of its own.
        const std::string listen = "OPENSSL-LISTEN:" + std::to_string(port_) +
                                   ",bind=127.0.0.1,reuseaddr,verify=0,cert=" + dir_.file("server.pem") +
                                   ",key=" + dir_.file("server.key");
        server_ = std::make_unique<vexor::test::PeerProcess>(
            socat, std::vector<std::string>{listen, "SYSTEM:sh " + dir_.file("serve.sh")});
        ASSERT_TRUE(vexor::test::waitForListeningPort(port_, 20s));
    }
    void TearDown() override
    {
        server_.reset();
        if (hadTrust_) {
            setenv("SSL_CERT_FILE", savedTrust_.c_str(), 1);
        } else {
            unsetenv("SSL_CERT_FILE");
        }
        CurrentLogin::instance().reset();
    }

    // Subscribes once with that login token (empty: the password login) and gives the head of the push
    // request, complete once the first notification has arrived.
    std::string pushRequestHead(const std::string& token)
    {
        // Changes just the token and the login kind; host, user and credential stay as SetUp
        // stored them. An empty token selects kind 1, "tok-77" selects kind 4.
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
            record.token = token;
            record.loginKind = token.empty() ? 1 : 4;
        });
        int calls = 0;
        {
            kova::PluginApi api(port_);
            kova::PluginApi::Subscription subscription =
                api.subscribeNotifications([&](const reflect::Notification&) { ++calls; });
            // EXPECT rather than ASSERT, since ASSERT returns void and this function returns a
            // string. After a timeout the caller still gets whatever was recorded.
            EXPECT_TRUE(processUntil([&] { return calls > 0; }));
        }
        return vexor::test::readFile(dir_.file("request.http"));
    }
    // Counts plain, case-sensitive matches, so a header whose name merely ends in "Authorization:"
    // would count too.
    static size_t credentialLines(const std::string& head)
    {
        size_t count = 0;
        for (size_t at = head.find("Authorization:"); at != std::string::npos;
             at = head.find("Authorization:", at + 1)) {
            ++count;
        }
        return count;
    }

    // Declared before the server, so the directory with its script, key and reply is destroyed
    // after the process object.
    vexor::test::TempDir dir_;
    std::string savedTrust_;
    bool hadTrust_ = false;
    uint16_t port_ = 0;
    std::unique_ptr<vexor::test::PeerProcess> server_;
    PushUiPoster poster_;
};

TEST_F(PluginNotifications_peer, EveryNotificationReachesEverySubscriberInOrderAndTheLastReleaseStops)
{
    kova::PluginApi api(port_);
    std::vector<bool> states;
    kova::PluginApi::Subscription connection = api.subscribeConnection([&](bool up) { states.push_back(up); });
    EXPECT_TRUE(api.hasNotificationClient());
    std::vector<std::string> calls;
    kova::PluginApi::Subscription first =
        api.subscribeNotifications([&](const reflect::Notification& n) { calls.push_back("1:" + n.message); });
    kova::PluginApi::Subscription second =
        api.subscribeNotifications([&](const reflect::Notification& n) { calls.push_back("2:" + n.message); });
    EXPECT_LT(*first, *second);
    // Eight calls are three notifications from the first part plus one from the last, times two
    // subscribers.
    ASSERT_TRUE(processUntil([&] { return calls.size() >= 8 && !states.empty(); }));
    // Order is per part, then per subscriber: the first gets all of a part before the second gets
    // any of it.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"1:one", "1:two", "1:three", "2:one", "2:two", "2:three", "1:last", "2:last"}))
        << "the part without a result and the part that is not XML give no call";
    EXPECT_EQ(states.front(), true);

    first.reset();
    EXPECT_TRUE(api.hasNotificationClient());
    second.reset();
    // The connection subscription is still held here, so it does not keep the channel alive by
    // itself.
    EXPECT_FALSE(api.hasNotificationClient()) << "the last release stops the push channel";
    connection.reset();
}

TEST_F(PluginNotifications_peer, NoDeliveryReachesADestroyedClientAndLateReleasesDoNothing)
{
    // Declared outside the block so that it outlives the client; the counter does too, because the
    // callback refers to it.
    kova::PluginApi::Subscription survivor;
    int calls = 0;
    {
        kova::PluginApi api(port_);
        survivor = api.subscribeNotifications([&](const reflect::Notification&) { ++calls; });
        // The pushed parts are posted before the connection is reported; destroy the client on that report.
        bool connected = false;
        kova::PluginApi::Subscription connection = api.subscribeConnection([&](bool up) { connected = up; });
        ASSERT_TRUE(processUntil([&] { return connected || calls > 0; }));
        // Parts from the stream may already have been delivered during the wait, so counting
        // starts afresh.
        calls = 0;
        api.handlePushedPart("<result><notifications><n message=\"late\"/></notifications></result>", 66);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    survivor.reset();  // after its client: nothing to do, no crash
}

TEST_F(PluginNotifications_peer, APasswordLoginsPushRequestCarriesItsBasicLine)
{
    const std::string head = pushRequestHead("");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(head.rfind("GET /command?command=notifications HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Authorization: Basic b3BlcmF0b3I6cHc=\r\n"), std::string::npos) << head;  // operator:pw
    EXPECT_EQ(credentialLines(head), 1u) << head;
}

TEST_F(PluginNotifications_peer, ATokenLoginsPushRequestCarriesItsBearerTokenAndNoPassword)
{
    const std::string head = pushRequestHead("tok-77");
    EXPECT_NE(head.find("Authorization: Bearer tok-77\r\n"), std::string::npos) << head;
    EXPECT_EQ(credentialLines(head), 1u) << head;
    EXPECT_EQ(head.find("Basic"), std::string::npos) << head;
}

TEST(PluginNotificationParts, OversizedOrResultlessPartsAreDroppedAndAConnectionAloneStartsNothing)
{
    plugins_test::application();
    PushUiPoster poster;
    kova::PluginApi api(1);
    std::vector<std::string> got;
    kova::PluginApi::Subscription connection = api.subscribeConnection([](bool) {});
    EXPECT_TRUE(api.hasNotificationClient());
    const std::string small = R"(<result><notifications><n message="small"/></notifications></result>)";
    // Well-formed and padded with spaces: the padding alone equals the limit and the markup takes
    // it over, so size is the sole reason to drop it.
    std::string large = "<result><notifications><n message=\"large\"/></notifications>";
    large += std::string(kova::PluginApi::kMaxPushPartBytes, ' ') + "</result>";
    // The handler needs a subscriber to deliver to; a port nobody listens on keeps the channel quiet.
    kova::PluginApi::Subscription subscriber =
        api.subscribeNotifications([&](const reflect::Notification& n) { got.push_back(n.message); });
    api.handlePushedPart(large.data(), large.size());
    api.handlePushedPart("<other/>", 8);
    // Goes last, so that once it arrives the two earlier parts have had their turn and the exact
    // comparison shows they gave nothing.
    api.handlePushedPart(small.data(), small.size());
    ASSERT_TRUE(processUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::string>{"small"});
}

TEST(PluginNotificationParts, ASubscriberAddedBeforeDeliveryGetsThePartAndAReleasedOneDoesNot)
{
    plugins_test::application();
    PushUiPoster poster;
    kova::PluginApi api(1);  // a port nobody listens on keeps the channel quiet
    std::vector<std::string> got;
    kova::PluginApi::Subscription early =
        api.subscribeNotifications([&](const reflect::Notification& n) { got.push_back("early:" + n.message); });
    kova::PluginApi::Subscription leaving =
        api.subscribeNotifications([&](const reflect::Notification& n) { got.push_back("leaving:" + n.message); });
    const std::string part = R"(<result><notifications><n message="a"/><n message="b"/></notifications></result>)";
    api.handlePushedPart(part.data(), part.size());  // posted, not yet delivered
    kova::PluginApi::Subscription late =
        api.subscribeNotifications([&](const reflect::Notification& n) { got.push_back("late:" + n.message); });
    // Recipients are settled at delivery, not when the part is handed in: this release and the
    // late subscription both come after the part, and both count.
    leaving.reset();
    // Two recipients times two notifications make four. A call to the released subscriber would
    // come before the late one's and so show up in the comparison.
    ASSERT_TRUE(processUntil([&] { return got.size() >= 4; }));
    EXPECT_EQ(got, (std::vector<std::string>{"early:a", "early:b", "late:a", "late:b"}));
}

}  // namespace
