// The endpoints the REST screens connect with, built from the current login and the environment switches,
// and the ONVIF audio channel's handler through the real websocket client against python3-websockets.
#include "client/widgets/session/connection_settings.h"
#include "client/widgets/session/onvif_audio_handler.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/ws_peers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::rest_collection::ConnectionInfo;
using vms_common::rest_collection::Endpoint;
using vms_common::websocket::ConnectionState;

// A local key set of the test's own, so the login's credential really is encrypted.
class SessionTestKeys {
public:
    SessionTestKeys() : path_(dir_.file("vexor.keys"))
    {
        crypto::KeyFileContent content;
        crypto::Secrets secrets;
        secrets.block = std::string(48, 'b');
        secrets.key = std::string(32, 'k');
        secrets.iv = std::string(16, 'i');
        secrets.aad = std::string(128, 'a');
        content.local = secrets;
        std::ofstream(path_) << crypto::keyFileText(content);
        crypto::setKeyFilePath(path_);
    }
    ~SessionTestKeys()
    {
        CurrentLogin::instance().reset();
        crypto::setKeyFilePath("");
    }

private:
    vexor::test::TempDir dir_;
    std::string path_;
};

struct SessionLogin {
    const char* host;
    const char* user;
    const char* password;
    const char* token;
};

void sessionLogIn(const SessionLogin& login)
{
    const std::string credential = crypto::encrypt(login.password).value_or("");
    ASSERT_FALSE(credential.empty());
    ASSERT_NE(credential, login.password);
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
        record.host = login.host;
        record.port = 443;
        record.userName = login.user;
        record.credential = credential;
        record.token = login.token;
    });
}

TEST(ConnectionSettings, SchemesAndPortsFollowTheSwitches)
{
    SessionTestKeys keys;
    sessionLogIn({"vms.site", "ann", "s3cret pass", ""});
    struct Case {
        const char* disableTls;  // null: unset
        const char* bypassProxy;
        const char* restScheme;
        uint16_t restPort;
        const char* wsScheme;
        uint16_t wsPort;
    } cases[] = {
        {nullptr, nullptr, "https", 443, "wss", 443}, {"true", nullptr, "http", 443, "ws", 443},
        {"TRUE", nullptr, "https", 443, "wss", 443},  // only the exact word turns TLS off
        {"1", nullptr, "https", 443, "wss", 443},     {nullptr, "true", "https", 10000, "wss", 10001},
        {nullptr, "True", "https", 443, "wss", 443},  {"true", "true", "http", 10000, "ws", 10001},
    };
    for (const Case& c : cases) {
        vexor::test::ScopedEnv tls("VEXOR_DISABLE_TLS", c.disableTls);
        vexor::test::ScopedEnv proxy("VEXOR_BYPASS_HTTP_PROXY", c.bypassProxy);
        const ConnectionInfo info = currentConnectionSettings();
        const std::string label =
            std::string(c.disableTls ? c.disableTls : "-") + "/" + (c.bypassProxy ? c.bypassProxy : "-");
        EXPECT_EQ(info.rest.scheme, c.restScheme) << label;
        EXPECT_EQ(info.rest.port, c.restPort) << label;
        EXPECT_EQ(info.websocket.scheme, c.wsScheme) << label;
        EXPECT_EQ(info.websocket.port, c.wsPort) << label;
        for (const Endpoint* endpoint : {&info.rest, &info.websocket}) {
            EXPECT_EQ(endpoint->host, "vms.site") << label;
            EXPECT_EQ(endpoint->user, "ann") << label;
            EXPECT_EQ(endpoint->password, "s3cret pass") << label << ": decrypted";
            EXPECT_EQ(endpoint->token, "") << label;
        }
    }
}

TEST(ConnectionSettings, ATokenGoesOnBothEndpointsAndLogoutEmptiesThem)
{
    SessionTestKeys keys;
    vexor::test::ScopedEnv tls("VEXOR_DISABLE_TLS", nullptr);
    vexor::test::ScopedEnv proxy("VEXOR_BYPASS_HTTP_PROXY", nullptr);
    sessionLogIn({"10.0.0.5", "bob", "pw", "eyJ.token.sig"});
    ConnectionInfo info = currentConnectionSettings();
    EXPECT_EQ(info.rest.token, "eyJ.token.sig");
    EXPECT_EQ(info.websocket.token, "eyJ.token.sig");
    EXPECT_EQ(info.rest.host, "10.0.0.5");

    CurrentLogin::instance().reset();
    info = currentConnectionSettings();
    for (const Endpoint* endpoint : {&info.rest, &info.websocket}) {
        EXPECT_EQ(endpoint->host, "");
        EXPECT_EQ(endpoint->user, "");
        EXPECT_EQ(endpoint->password, "");
        EXPECT_EQ(endpoint->token, "");
    }
    // Schemes and ports do not depend on a login.
    EXPECT_EQ(info.rest.scheme, "https");
    EXPECT_EQ(info.websocket.port, 443);
}

// Readers on four threads while the UI thread replaces the login: each endpoint read has all its fields
// from one login (or from none, after a logout), and the slow decryption does not hold the writer off.
TEST(ConnectionSettings, ReadersOnOtherThreadsSeeWholeFieldsWhileTheLoginIsReplaced)
{
    SessionTestKeys keys;
    const SessionLogin logins[] = {{"a.site", "ann", "password-of-ann", "token-a"},
                                   {"b.site", "bob", "password-of-bob", "token-b"}};
    sessionLogIn(logins[0]);
    using Fields = std::tuple<std::string, std::string, std::string, std::string>;
    const std::set<Fields> wholeLogins{{"a.site", "ann", "password-of-ann", "token-a"},
                                       {"b.site", "bob", "password-of-bob", "token-b"},
                                       {"", "", "", ""}};
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const ConnectionInfo info = currentConnectionSettings();
                for (const Endpoint* e : {&info.rest, &info.websocket}) {
                    if (!wholeLogins.count(Fields{e->host, e->user, e->password, e->token})) {
                        ++torn;
                    }
                }
                ++reads;
            }
        });
    }
    for (int i = 0; i < 300 || reads.load() < 200; ++i) {
        if (i % 50 == 49) {
            CurrentLogin::instance().reset();
        } else {
            sessionLogIn(logins[i % 2]);
        }
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(reads.load(), 200);
}

// ---- The ONVIF audio channel's handler

// Records what reaches the owner through the callbacks, and counts the messages the client delivered to the
// handler, so a test knows they arrived before it looks at what the owner got.
class OnvifAudioOwner {
public:
    struct Event {
        std::string kind;  // a state number or "error"
        std::string text;
        std::thread::id thread;
    };

    void attach(OnvifAudio::Handler& handler)
    {
        handler.stateCallback = [this](const ConnectionState& state) {
            add({std::to_string(static_cast<int>(state)), "", std::this_thread::get_id()});
        };
        handler.errorCallback = [this](const vms_common::websocket::Error& error) {
            add({"error", error.message, std::this_thread::get_id()});
        };
    }
    void add(Event event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    bool waitFor(const std::string& kind, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (const Event& e : events_) {
                if (e.kind == kind) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

class CountingAudioHandler : public OnvifAudio::Handler {
public:
    void receiveTextMessage(const std::string& text) override
    {
        OnvifAudio::Handler::receiveTextMessage(text);
        bump(texts_);
    }
    void receiveBinaryMessage(const uint8_t* data, std::size_t size) override
    {
        OnvifAudio::Handler::receiveBinaryMessage(data, size);
        bump(binaries_);
    }
    bool waitForMessages(int texts, int binaries)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return texts_ >= texts && binaries_ >= binaries; });
    }

private:
    void bump(int& counter)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counter;
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    int texts_ = 0;
    int binaries_ = 0;
};

std::string stateKind(ConnectionState state)
{
    return std::to_string(static_cast<int>(state));
}

TEST(OnvifAudioHandler_peer, StatesReachTheOwnerOnTheWorkerThreadMessagesNever)
{
    vexor::test::WsStandin standin;
    ASSERT_TRUE(standin.ok()) << "python3-websockets peer did not start";
    CountingAudioHandler handler;
    EXPECT_EQ(handler.logLevel(), 0);
    OnvifAudioOwner owner;
    owner.attach(handler);
    {
        vms_common::websocket::Client client(handler);
        client.open(standin.url("/echo"), "", "", "", 10s);
        ASSERT_TRUE(owner.waitFor(stateKind(ConnectionState::Connected)));
        client.sendTextMessage("audio start");
        const uint8_t samples[] = {0x00, 0xff, 0x10, 0x80};
        client.sendBinaryMessage(samples, sizeof samples);
        EXPECT_NE(standin.waitFor("TEXT "), "");
        EXPECT_NE(standin.waitFor("BINARY "), "");
        // Both echoes reached the handler...
        ASSERT_TRUE(handler.waitForMessages(1, 1));
        client.close();
    }
    ASSERT_TRUE(owner.waitFor(stateKind(ConnectionState::Disconnected)));
    // ...and nothing of them reached the owner: only states, in order.
    std::string kinds;
    for (const OnvifAudioOwner::Event& e : owner.events()) {
        kinds += (kinds.empty() ? "" : ",") + e.kind;
        if (e.kind == stateKind(ConnectionState::Connected)) {
            EXPECT_NE(e.thread, std::this_thread::get_id()) << "Connected comes on the client's worker thread";
        }
    }
    EXPECT_EQ(kinds, "1,2,3,0");
}

// The websocket client ends a refused connection without an error of its own: the owner learns of it
// through the states. A server that refuses the upgrade is a session error, which reaches the error
// callback on the worker thread.
TEST(OnvifAudioHandler_peer, ARefusedConnectionEndsTheStatesARefusedUpgradeReachesTheErrorCallback)
{
    {
        OnvifAudio::Handler handler;
        OnvifAudioOwner owner;
        owner.attach(handler);
        vms_common::websocket::Client client(handler);
        const uint16_t closed = vexor::test::freeLoopbackPort();
        client.open("ws://127.0.0.1:" + std::to_string(closed) + "/audio", "", "", "", 10s);
        ASSERT_TRUE(owner.waitFor(stateKind(ConnectionState::Disconnected)));
        std::string kinds;
        for (const OnvifAudioOwner::Event& e : owner.events()) {
            kinds += (kinds.empty() ? "" : ",") + e.kind;
        }
        EXPECT_EQ(kinds, "1,0");
    }
    vexor::test::WsStandin standin;
    ASSERT_TRUE(standin.ok()) << "python3-websockets peer did not start";
    OnvifAudio::Handler handler;
    OnvifAudioOwner owner;
    owner.attach(handler);
    vms_common::websocket::Client client(handler);
    // Without credentials the Basic challenge of "/auth" cannot be answered.
    client.open(standin.url("/auth"), "", "", "", 10s);
    ASSERT_TRUE(owner.waitFor("error"));
    EXPECT_NE(standin.waitFor("REFUSED "), "");
    bool sawError = false;
    for (const OnvifAudioOwner::Event& e : owner.events()) {
        if (e.kind == "error") {
            sawError = true;
            EXPECT_EQ(e.text, "ERROR on_handshake");
            EXPECT_NE(e.thread, std::this_thread::get_id());
        }
        EXPECT_NE(e.kind, stateKind(ConnectionState::Connected));
    }
    EXPECT_TRUE(sawError);
}

TEST(OnvifAudioHandler_peer, WithoutCallbacksEverythingIsSwallowed)
{
    vexor::test::WsStandin standin;
    ASSERT_TRUE(standin.ok()) << "python3-websockets peer did not start";
    CountingAudioHandler handler;  // no callbacks assigned
    {
        vms_common::websocket::Client client(handler);
        // The server says "bye" and closes: a message, state changes and the end, none with a callback.
        client.open(standin.url("/close"), "", "", "", 10s);
        ASSERT_TRUE(handler.waitForMessages(1, 0));
        EXPECT_NE(standin.waitFor("CLOSED "), "");
    }
    handler.error({0, "ERROR on_read"});
    handler.connectionStateChanged(ConnectionState::Disconnected);
    EXPECT_FALSE(handler.stateCallback);
    EXPECT_FALSE(handler.errorCallback);
}

}  // namespace
