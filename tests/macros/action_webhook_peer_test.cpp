// Webhook requests at real servers: our HTTP stand-in (plain and TLS with a throw-away authority, the
// requests it recorded) and Debian's lighttpd with Digest. Nothing flows back from the webhook but its log
// lines, and it sends one request after the other, so each test ends with a request whose failure line
// tells that every earlier one has been answered.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/macros/actions/macro_action.h"
#include "common/macros/webhook/action_webhook.h"
#include "common/system/logger/logger.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

namespace {

using vms_common::action_webhook::createUriQueueItem;
using vms_common::action_webhook::WebHook;
using vms_common::kova_core::TAction;
using Recorded = vexor::test::HttpStandin::Recorded;

// Keeps the webhook's lines and lets a test wait for one.
class WebhookLog : public vms_common::logger::ILogSink {
public:
    void debug(const std::string& text) override { add("debug", text); }
    void writeDebugChannel(const std::string&, const std::string&) override {}
    void normalDebug(const std::string& text) override { add("normalDebug", text); }
    void info(const std::string&) override {}
    void warning(const std::string& text) override { add("warning", text); }
    void error(const std::string& text) override { add("error", text); }
    void critical(const std::string& text) override { add("critical", text); }
    void user(const std::string&) override {}
    void flush() override {}

    bool waitFor(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return countLocked(text) > 0; });
    }
    int count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(text);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    void add(const std::string& kind, const std::string& text)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(kind + ": " + text);
        }
        changed_.notify_all();
    }
    int countLocked(const std::string& text) const
    {
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

std::string failureLine(const std::string& method, const std::string& uri)
{
    return "debug: Macro webhook " + method + " failed, with uri: " + uri;
}

class ActionWebhook_peer : public ::testing::Test {
protected:
    ActionWebhook_peer() { vms_common::logger::Logger::instance().addSink(log_); }
    ~ActionWebhook_peer() override { vms_common::logger::Logger::instance().removeSink(log_); }

    // Builds the request as the client's performer does and queues it.
    void send(WebHook& webhook, const std::string& method, const std::string& url, const std::string& body = "",
              std::map<std::string, std::string> event = {}, std::map<std::string, std::string> extra = {})
    {
        TAction action(method, false);
        action.setString("value", url);
        action.setString("Body", body);
        action.setString("macroname", "Door macro");
        action.setInteger("macroid", 4);
        for (const auto& [name, value] : extra) {
            action.setString(name, value);
        }
        webhook.execute(createUriQueueItem(action, event));
    }

    // Sends a request that fails and waits for its line: every request queued before it has ended.
    bool drain(WebHook& webhook, const std::string& url)
    {
        const std::string unique = url + "?drain=" + std::to_string(++drains_);
        send(webhook, "GET", unique);
        return log_->waitFor(failureLine("GET", unique));
    }

    static const Recorded* find(const std::vector<Recorded>& requests, const std::string& path)
    {
        auto it = std::find_if(requests.begin(), requests.end(), [&](const Recorded& r) { return r.path == path; });
        return it == requests.end() ? nullptr : &*it;
    }

    std::shared_ptr<WebhookLog> log_ = std::make_shared<WebhookLog>();
    int drains_ = 0;
};

TEST_F(ActionWebhook_peer, MethodsBodiesAndHeadersArriveAsBuilt)
{
    vexor::test::HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    const std::map<std::string, std::string> event{{"EventName", "Front door"},
                                                   {"EventId", "17"},
                                                   {"EventValue", "x/../y?a#b@evil"},
                                                   {"DeviceName", "say \"hi\""}};
    {
        WebHook webhook;
        send(webhook, "GET", standin.url("/get") + "?door=%EventName%&b=%2F&a=1&a=2&flag", "", event);
        send(webhook, "POST", standin.url("/signals"), "%Signals%", event);
        send(webhook, "UPDATE", standin.url("/update"), "42");
        send(webhook, "PUT", standin.url("/put"), R"(<e n="%DeviceName%">%EventName%</e>)", event);
        send(webhook, "DELETE", standin.url("/delete"), "42");
        send(webhook, "Post", standin.url("/lower"), "42");
        send(webhook, "POST", standin.url("/empty"), "");
        send(webhook, "POST", standin.url("/in/%EventValue%/end") + "?v=%EventValue%", "", event);
        send(webhook, "POST", standin.url("/json"), R"({"id":%EventId%,"device":"%DeviceName%"})", event);
        ASSERT_TRUE(drain(webhook, standin.url("/status/500")));
    }
    const std::vector<Recorded> requests = standin.requests();

    const Recorded* get = find(requests, "/get?door=Front%20door&b=%2F&a=1&a=2&flag");
    ASSERT_NE(get, nullptr) << "the query arrives as typed, with the value encoded";
    EXPECT_EQ(get->method, "GET");

    const Recorded* signals = find(requests, "/signals");
    ASSERT_NE(signals, nullptr);
    EXPECT_EQ(signals->method, "POST");
    EXPECT_EQ(signals->body, R"({"macro":"Door macro","signals":[{"DeviceId":"","DeviceName":"say \"hi\"",)"
                             R"("EventId":"17","EventName":"Front door","EventValue":"x/../y?a#b@evil","ServerId":"",)"
                             R"("ServerName":"","extravalue":""}]})");
    EXPECT_EQ(signals->header("Content-Type"), "application/json");
    EXPECT_EQ(signals->header("Content-Length"), std::to_string(signals->body.size()));

    const Recorded* update = find(requests, "/update");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->method, "PATCH");
    EXPECT_EQ(update->body, "42");

    const Recorded* put = find(requests, "/put");
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->method, "PUT");
    EXPECT_EQ(put->body, "<?xml version=\"1.0\"?>\n<e n=\"say &quot;hi&quot;\">Front door</e>\n");
    EXPECT_EQ(put->header("Content-Type"), "application/xml");

    const Recorded* deleted = find(requests, "/delete");
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->method, "DELETE");
    EXPECT_EQ(deleted->body, "");

    const Recorded* lower = find(requests, "/lower");
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->method, "GET") << "only the upper-case word is POST";
    EXPECT_EQ(lower->body, "");

    const Recorded* empty = find(requests, "/empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->method, "POST");
    EXPECT_EQ(empty->header("Content-Type"), "");
    EXPECT_TRUE(empty->header("Content-Length").empty() || empty->header("Content-Length") == "0");

    const Recorded* hostile = find(requests, "/in/x%2F..%2Fy%3Fa%23b%40evil/end?v=x%2F..%2Fy%3Fa%23b%40evil");
    ASSERT_NE(hostile, nullptr) << "the value stays inside the path and the query at 127.0.0.1";
    EXPECT_EQ(hostile->header("Host"), "127.0.0.1:" + std::to_string(standin.port()));

    const Recorded* json = find(requests, "/json");
    ASSERT_NE(json, nullptr);
    const auto parsed = nlohmann::json::parse(json->body, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << json->body;
    EXPECT_EQ(parsed["device"], "say \"hi\"");
    EXPECT_EQ(parsed["id"], 17);
}

TEST_F(ActionWebhook_peer, SuccessIsTwoHundredTo226AndEveryOtherStatusLogsOneLine)
{
    vexor::test::HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    {
        WebHook webhook;
        for (int status : {204, 227, 226, 302, 404, 200}) {
            send(webhook, "POST", standin.url("/status/" + std::to_string(status)), "{}");
        }
        ASSERT_TRUE(drain(webhook, standin.url("/status/500")));
    }
    for (int status : {204, 226, 200}) {
        EXPECT_EQ(log_->count("/status/" + std::to_string(status)), 0) << status;
    }
    for (int status : {227, 302, 404}) {
        EXPECT_EQ(log_->count(failureLine("POST", standin.url("/status/" + std::to_string(status)))), 1) << status;
    }
    EXPECT_EQ(standin.requests().size(), 7u) << "a redirect is not followed";
}

TEST_F(ActionWebhook_peer, RefusedPortIsLoggedOnceWithinItsTimeOut)
{
    WebHook webhook;
    const std::string url = "http://127.0.0.1:1/hook";
    const auto start = std::chrono::steady_clock::now();
    send(webhook, "POST", url, "{}");
    ASSERT_TRUE(log_->waitFor(failureLine("POST", url)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    EXPECT_EQ(log_->count("Macro webhook"), 1);
}

TEST_F(ActionWebhook_peer, LoggedUrlLeavesOutItsCredentials)
{
    WebHook webhook;
    send(webhook, "GET", "http://operator:hunter2@127.0.0.1:1/hook");
    ASSERT_TRUE(log_->waitFor(failureLine("GET", "http://127.0.0.1:1/hook")));
    for (const std::string& line : log_->lines()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
}

TEST_F(ActionWebhook_peer, CredentialsOnlyWhenBothAreSet)
{
    vexor::test::HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    {
        WebHook webhook;
        send(webhook, "GET", standin.url("/challenge/Basic?who=user"), "", {}, {{"Username", "user"}});
        send(webhook, "GET", standin.url("/challenge/Basic?who=password"), "", {}, {{"Password", "pw"}});
        send(webhook, "GET", standin.url("/challenge/Basic?who=both"), "", {},
             {{"Username", "user"}, {"Password", "pw"}});
        ASSERT_TRUE(drain(webhook, standin.url("/status/500")));
    }
    for (const char* who : {"user", "password"}) {
        EXPECT_EQ(log_->count(failureLine("GET", standin.url(std::string("/challenge/Basic?who=") + who))), 1) << who;
    }
    EXPECT_EQ(log_->count("who=both"), 0);
    int authorized = 0;
    for (const Recorded& request : standin.requests()) {
        if (!request.header("Authorization").empty()) {
            ++authorized;
            EXPECT_EQ(request.path, "/challenge/Basic?who=both");
            EXPECT_EQ(request.header("Authorization"), "Basic dXNlcjpwdw==");
        }
    }
    EXPECT_EQ(authorized, 1) << "plain http: credentials only in answer to the challenge";
}

TEST_F(ActionWebhook_peer, TlsWithTheTrustedAuthorityAndAnOutsideCertificateOnlyWithTheSwitch)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    ASSERT_TRUE(vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost"));
    vexor::test::HttpStandin::Options options;
    options.certificate = dir.file("server.pem");
    options.key = dir.file("server.key");
    vexor::test::HttpStandin standin(options);
    ASSERT_TRUE(standin.ok());
    ASSERT_EQ(standin.url("/x").rfind("https://", 0), 0u);
    {
        vexor::test::ScopedEnv trust("SSL_CERT_FILE", dir.file("ca.pem").c_str());
        WebHook webhook;
        send(webhook, "POST", standin.url("/status/200?to=trusted"), "%Signals%");
        ASSERT_TRUE(drain(webhook, standin.url("/status/500")));
        EXPECT_EQ(log_->count("to=trusted"), 0);
        ASSERT_NE(find(standin.requests(), "/status/200?to=trusted"), nullptr);
    }
    {
        vexor::test::ScopedEnv trust("SSL_CERT_FILE", nullptr);
        WebHook webhook;
        send(webhook, "POST", standin.url("/status/200?to=outside"), "{}");
        send(webhook, "POST", standin.url("/status/200?to=switched"), "{}", {},
             {{"Skip certificate verification", "on"}});
        ASSERT_TRUE(drain(webhook, standin.url("/status/500")));
    }
    EXPECT_EQ(log_->count(failureLine("POST", standin.url("/status/200?to=outside"))), 1);
    EXPECT_EQ(find(standin.requests(), "/status/200?to=outside"), nullptr);
    EXPECT_EQ(log_->count(failureLine("POST", standin.url("/status/200?to=switched"))), 0);
    EXPECT_NE(find(standin.requests(), "/status/200?to=switched"), nullptr);
    EXPECT_EQ(log_->count("warning: Macro webhook POST sent without certificate verification"), 1);
}

TEST_F(ActionWebhook_peer, DigestAtLighttpd)
{
    VEXOR_REQUIRE_PROGRAM(lighttpd, "/usr/sbin/lighttpd");
    vexor::test::TempDir dir;
    vexor::test::LighttpdPeer server(dir.path());
    ASSERT_TRUE(server.ok());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    {
        WebHook webhook;
        send(webhook, "GET", base + "/protected/secret.txt?try=right", "", {},
             {{"Username", vexor::test::LighttpdPeer::kUser}, {"Password", vexor::test::LighttpdPeer::kPassword}});
        send(webhook, "GET", base + "/protected/secret.txt?try=wrong", "", {},
             {{"Username", vexor::test::LighttpdPeer::kUser}, {"Password", "not the password"}});
        ASSERT_TRUE(drain(webhook, base + "/files/missing"));
    }
    EXPECT_EQ(log_->count("try=right"), 0);
    EXPECT_EQ(log_->count(failureLine("GET", base + "/protected/secret.txt?try=wrong")), 1);
}

}  // namespace
