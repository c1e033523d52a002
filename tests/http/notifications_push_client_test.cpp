// The push client against socat playing the user server's notification stream over TLS: on port 443
// inside a network namespace of the test's own (loopback only, so 127.0.0.1 and 127.0.0.2 are free), and
// the same story on a free loopback port outside any namespace, the form the thread sanitizer can run (a
// threaded sanitized process cannot enter a new namespace).
#include "common/http/client/notifications_push_client.h"

#include "common/base/strings/string_list.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::PeerProcess;
using vexor::test::TempDir;

const char* const kPushReply = "HTTP/1.1 200 OK\r\n"
                               "Content-Type: multipart/x-mixed-replace; boundary=vexorpush\r\n"
                               "\r\n"
                               "--vexorpush\r\n"
                               "Content-Type: application/json\r\n"
                               "Content-Length: 13\r\n"
                               "\r\n"
                               "{\"event\":\"a\"}\r\n"
                               "--vexorpush\r\n"
                               "Content-Type: application/json\r\n"
                               "Content-Length: 13\r\n"
                               "\r\n"
                               "{\"event\":\"b\"}\r\n";

// What the callbacks saw, for the test thread to wait on.
struct PushRecord {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> parts;
    std::vector<bool> states;

    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds timeout = 20s)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return predicate(*this); });
    }
    std::string describeStates()
    {
        std::string text;
        for (const bool state : states) {
            text += state ? 'T' : 'F';
        }
        return text;
    }
    size_t count(bool state) { return size_t(std::count(states.begin(), states.end(), state)); }
};

void pushLoginAs(const std::string& host, const std::string& user, const std::string& password)
{
    const std::string credential = crypto::encrypt(password).value_or("");
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
        record.host = host;
        record.userName = user;
        record.credential = credential;
    });
}

std::string basicOf(const std::string& user, const std::string& password)
{
    return "Authorization: Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
}

// Standard output into a pipe while the object lives, for the client's status lines.
class PushStdoutCapture {
public:
    PushStdoutCapture()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        if (pipe2(pipe_, O_NONBLOCK) == 0) {
            dup2(pipe_[1], STDOUT_FILENO);
        }
    }
    ~PushStdoutCapture()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(pipe_[0]);
        close(pipe_[1]);
    }
    std::string text()
    {
        std::fflush(stdout);
        char buffer[4096];
        for (ssize_t n; (n = read(pipe_[0], buffer, sizeof buffer)) > 0;) {
            text_.append(buffer, size_t(n));
        }
        return text_;
    }

private:
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
    std::string text_;
};

size_t countPushLines(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// Waits until the client has written that many status lines (one per request it sent).
bool waitForPushLines(PushStdoutCapture& capture, size_t lines)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::mutex mutex;
    std::condition_variable never;
    while (countPushLines(capture.text()) < lines) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // A refused try leaves no other trace than its line: look again shortly.
        std::unique_lock<std::mutex> lock(mutex);
        never.wait_for(lock, 20ms);
    }
    return true;
}

// socat plays the server of one connection at a time; the whole story runs against it: two parts, the
// end of the stream, refused retries, a new login elsewhere, an untrusted server.
class PushScenario : public ::testing::Test {
protected:
    // socat serving one connection with the canned reply, which it ends a second later; its log of the
    // traffic (-v, on standard error) comes through standard output, line by line.
    std::unique_ptr<PeerProcess> startServer(const std::string& address, const std::string& certificateFolder)
    {
        const std::string listen = "OPENSSL-LISTEN:" + std::to_string(port_) + ",bind=" + address +
                                   ",reuseaddr,verify=0,cert=" + certificateFolder +
                                   "/server.pem,key=" + certificateFolder + "/server.key";
        return std::make_unique<PeerProcess>(
            "/bin/sh", std::vector<std::string>{"-c", "exec 2>&1; exec \"$@\"", "sh", socat_, "-v", listen,
                                                "SYSTEM:cat " + replyFile_ + "; sleep 1"});
    }

    // Certificates and the reply; the test fails when they cannot be made.
    void prepare(const std::string& socat)
    {
        socat_ = socat;
        std::filesystem::create_directories(folder_.file("trusted"));
        std::filesystem::create_directories(folder_.file("untrusted"));
        ASSERT_TRUE(
            vexor::test::makeTestCertificates(folder_.file("trusted"), "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost"))
            << "openssl";
        ASSERT_TRUE(vexor::test::makeTestCertificates(folder_.file("untrusted"), "IP:127.0.0.1,DNS:localhost"));
        replyFile_ = folder_.file("reply.http");
        vexor::test::writeFile(replyFile_, kPushReply);
    }

    // "ok", or what went wrong.
    std::string runStory()
    {
        std::string failures;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) {
                failures += what + "; ";
            }
        };
        // What the server logged of one request: its request line and its authorization line.
        auto requestSeenBy = [](PeerProcess& server) {
            const std::string line = server.waitForLine("GET /command", 20s);
            return line + "|" + server.waitForLine("Authorization:", 5s);
        };
        setenv("SSL_CERT_FILE", (folder_.file("trusted") + "/ca.pem").c_str(), 1);
        PushStdoutCapture statusLines;
        pushLoginAs("127.0.0.1", "ann", "pw1");

        auto first = startServer("127.0.0.1", folder_.file("trusted"));
        check(vexor::test::waitForListeningPort(port_, 20s), "first server listening");
        PushRecord record;
        auto push = std::make_unique<NotificationsPushClient>(port_);
        push->onNotification = [&](const std::string& type, const kova::StringList* headers, const char* data,
                                   int length) {
            std::lock_guard<std::mutex> lock(record.mutex);
            record.parts.push_back(type + " " + std::string(data, size_t(length)) + " " +
                                   std::to_string(headers ? headers->count() : -1));
            record.changed.notify_all();
        };
        push->onConnectionChanged = [&](bool connected) {
            std::lock_guard<std::mutex> lock(record.mutex);
            record.states.push_back(connected);
            record.changed.notify_all();
        };
        push->SetActive(true);

        const std::string firstRequest = requestSeenBy(*first);
        check(firstRequest.rfind("GET /command?command=notifications HTTP/1.1", 0) == 0, "request line");
        check(firstRequest.find(basicOf("ann", "pw1")) != std::string::npos, "Basic of ann: " + firstRequest);
        check(record.waitFor([](PushRecord& r) { return r.parts.size() >= 2; }), "two parts");
        // The server ends the connection a second after its reply.
        check(record.waitFor([](PushRecord& r) { return r.count(false) == 1; }), "disconnected");
        {
            std::lock_guard<std::mutex> lock(record.mutex);
            check(record.parts.size() == 2 && record.parts[0].rfind("application/json {\"event\":\"a\"}", 0) == 0 &&
                      record.parts[1].rfind("application/json {\"event\":\"b\"}", 0) == 0,
                  "the parts' texts");
        }
        // Refused tries go on without further reports.
        const size_t triesBefore = countPushLines(statusLines.text());
        check(waitForPushLines(statusLines, triesBefore + 3), "retries while refused");
        {
            std::lock_guard<std::mutex> lock(record.mutex);
            check(record.states == std::vector<bool>({true, false}),
                  "true once, false once: " + record.describeStates());
        }

        // A new login elsewhere: the next connection goes there, with the new user.
        pushLoginAs("127.0.0.2", "bob", "pw2");
        auto second = startServer("127.0.0.2", folder_.file("trusted"));
        const std::string secondRequest = requestSeenBy(*second);
        check(secondRequest.find(basicOf("bob", "pw2")) != std::string::npos, "Basic of bob: " + secondRequest);
        check(record.waitFor([](PushRecord& r) { return r.count(true) == 2 && r.parts.size() == 4; }),
              "reconnected to the new host");
        check(record.waitFor([](PushRecord& r) { return r.count(false) == 2; }), "the new host ended");
        second->stop();
        check(second->output().find(basicOf("ann", "pw1")) == std::string::npos, "no old credentials");

        // A server the trust does not know gets no request and no credentials: its log holds the
        // refused handshake only.
        pushLoginAs("127.0.0.1", "ann", "pw1");
        auto untrusted = startServer("127.0.0.1", folder_.file("untrusted"));
        check(!untrusted->waitForLine("20", 20s).empty(), "the untrusted server saw a handshake");
        untrusted->stop();
        check(untrusted->output().find("Authorization") == std::string::npos, "no credentials when untrusted");
        check(untrusted->output().find("GET /command") == std::string::npos, "no request when untrusted");

        const auto before = std::chrono::steady_clock::now();
        push.reset();
        check(std::chrono::steady_clock::now() - before < 2s, "stops at once");

        const std::string lines = statusLines.text();
        check(lines.find("/command?command=notifications, status: 200\n") != std::string::npos,
              "status 200 line: " + lines.substr(0, 300));
        check(lines.find("/command?command=notifications, status: 0\n") != std::string::npos, "failed try line");
        return failures.empty() ? "ok" : failures;
    }

    uint16_t port_ = 443;
    std::string socat_;
    std::string replyFile_;
    TempDir folder_;
};

class NotificationsPushClient_netns_peer : public PushScenario {};

TEST_F(NotificationsPushClient_netns_peer, StreamsPartsReconnectsAndFollowsTheLogin)
{
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    prepare(socat);
    ASSERT_FALSE(HasFatalFailure());
    vexor::test::ScopedTestKeyFile keys(folder_);
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace([&] { return runStory(); }, 120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "ok");
}

class NotificationsPushClientLoopback_peer : public PushScenario {};

TEST_F(NotificationsPushClientLoopback_peer, StreamsPartsReconnectsAndFollowsTheLogin)
{
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    prepare(socat);
    ASSERT_FALSE(HasFatalFailure());
    vexor::test::ScopedTestKeyFile keys(folder_);
    port_ = vexor::test::freeLoopbackPort();
    ASSERT_NE(0, port_);
    const char* oldTrust = std::getenv("SSL_CERT_FILE");
    const std::string savedTrust = oldTrust ? oldTrust : "";
    EXPECT_EQ(runStory(), "ok");
    if (oldTrust) {
        setenv("SSL_CERT_FILE", savedTrust.c_str(), 1);
    } else {
        unsetenv("SSL_CERT_FILE");
    }
    CurrentLogin::instance().reset();
}

TEST(NotificationsPushClient, StopsAtOnceWithoutAServer)
{
    // Port 9 on loopback: nothing listens, every try is refused at once.
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "127.0.0.1"; });
    for (int round = 0; round < 20; ++round) {
        bool called = false;
        NotificationsPushClient push(9);
        push.onConnectionChanged = [&](bool) { called = true; };
        push.SetActive(true);
        const auto before = std::chrono::steady_clock::now();
        push.Terminate();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
        EXPECT_FALSE(called);  // never connected: the state never changed
    }
    CurrentLogin::instance().reset();
}

TEST(NotificationsPushClient, RetriesAboutEvery100msWhileUnreachable)
{
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "127.0.0.1"; });
    PushStdoutCapture capture;
    std::mutex mutex;
    std::condition_variable tried;
    NotificationsPushClient push(9);
    push.onConnectionChanged = [&](bool) { ADD_FAILURE() << "never connected, so never changed"; };
    push.SetActive(true);
    std::string lines;
    const auto start = std::chrono::steady_clock::now();
    // Ten tries take about a second; the status lines are the event (no other signal of a refused try).
    while (std::chrono::steady_clock::now() - start < 5s) {
        lines = capture.text();
        if (std::count(lines.begin(), lines.end(), '\n') >= 10) {
            break;
        }
        std::unique_lock<std::mutex> lock(mutex);
        tried.wait_for(lock, 20ms);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    push.Terminate();
    EXPECT_GE(std::count(lines.begin(), lines.end(), '\n'), 10) << lines;
    EXPECT_GE(elapsed, 800ms);
    EXPECT_NE(lines.find("/command?command=notifications, status: 0\n"), std::string::npos) << lines;
    CurrentLogin::instance().reset();
}

}  // namespace
