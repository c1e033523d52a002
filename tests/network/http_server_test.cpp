// The embedded HTTP server against curl and a raw socket client on 127.0.0.1: the wire form of answers
// (byte for byte), keep-alive, pipelined bytes, the body limit, the one authentication header passed on,
// cookies, multipart streams from a test broker, TLS with a throw-away CA, and stop with idle
// connections and streams.
#include "common/network/http_server/http_server.h"
#include "common/network/server/server_ssl_context.h"
#include "common/network/server/server_tcp_base.h"
#include "common/network/uri/uri_request.h"
#include "common/system/asio/asio_thread_pool.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/peer_process.h"

#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::http::server::IRequestHandler;
using vms_common::http::server::IResponseHandler;
using vms_common::http::server::IStreamBroker;
using vms_common::http::server::ResponseHandle;
using vms_common::http::server::Server;
using vms_common::uri::Request;

// Records every request and answers with what the test set up.
class HttpServerTestHandler : public IRequestHandler {
public:
    using Answer = std::function<void(const Request&, ResponseHandle&)>;

    // The request is recorded before the answer runs, so a client that has seen its answer can
    // rely on requests holding it already. The lock covers just the push: the answer may block or
    // start threads and runs without it. The notification comes last, after the answer has
    // returned.
    void handleRequest(const Request& request, ResponseHandle& handle) override
    {
        {
            std::lock_guard<std::mutex> lock(waiter.mutex());
            requests.push_back(request);
        }
        if (answer) {
            answer(request, handle);
        }
        waiter.notify();
    }
    // The server asks for this limit through the handler interface. At the default of 0 the small
    // bodies that other tests post (4 and 6 bytes, for example) still get through;
    // BodyLimitRefusesALargerBody sets 10 instead.
    uint64_t bodyLimit() override { return limit; }
    // Text the server reports about its own setup collects here. The TLS tests read it once
    // startServer has returned, to tell a loaded certificate from a missing one.
    std::ostream& errorStream() override { return errors; }

    bool waitRequests(size_t count, std::chrono::milliseconds timeout = 5s)
    {
        return waiter.waitFor(timeout, [&] { return requests.size() >= count; });
    }
    // Takes the waiter's mutex because pool threads may be appending at the same moment; the count
    // can be out of date as soon as it is returned.
    size_t requestCount()
    {
        std::lock_guard<std::mutex> lock(waiter.mutex());
        return requests.size();
    }

    // Its mutex also guards requests: handleRequest appends under it, and a test that reads the
    // vector while requests may still arrive has to hold it too.
    vexor::test::Waiter waiter;
    std::vector<Request> requests;
    // Called from the pool's threads without a lock, so a test assigns it before the server starts
    // and leaves it alone afterwards. An empty function means the request is recorded and left
    // without an answer.
    Answer answer;
    uint64_t limit = 0;
    std::ostringstream errors;
};

// A blocking client socket on 127.0.0.1 with time-limited reads.
class HttpRawClient {
public:
    // Connects at once and blocks until the kernel accepts or refuses. A refusal is not an error
    // here; it shows up in connected(), which the stop test uses to notice that the server has
    // gone.
    explicit HttpRawClient(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~HttpRawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    bool send(const std::string& bytes)
    {
        // MSG_NOSIGNAL turns a write to a connection the server has closed into a false result;
        // without it SIGPIPE would end the whole test program. A partial write counts as failure
        // as well.
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until the text holds `until` (or the peer closes, or the time runs out); returns all read.
    std::string readUntil(const std::string& until, std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The buffer lives on between calls and the search covers all of it. Text received earlier
        // satisfies a later call at once, so a test calls clear() before it waits for a second
        // answer on the same connection. After a close the call returns what had arrived by then,
        // without waiting.
        while (received_.find(until) == std::string::npos && !closed_) {
            // The time left is computed again in each round, so a server that sends its answer in
            // many small pieces cannot stretch the wait beyond the one timeout.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd poller{fd_, POLLIN, 0};
            if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // An orderly end (0) and an error such as a reset (-1) both count as closed. Running
            // out of time leaves closed_ false, which is how waitClosed tells a silent server from
            // one that hung up.
            if (n <= 0) {
                closed_ = true;
                break;
            }
            received_.append(buffer, static_cast<size_t>(n));
        }
        return received_;
    }
    // True once the server closed the connection.
    bool waitClosed(std::chrono::milliseconds timeout = 5s)
    {
        // The searched text starts with a zero byte and does not occur in the answers of these
        // tests, so the read ends by a close or by the timeout. The bytes collected on the way
        // stay in received_, and a test can compare them afterwards with readUntil.
        readUntil(std::string(1, '\0') + "never", timeout);
        return closed_;
    }
    void clear() { received_.clear(); }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

// Runs curl with the arguments and gives its standard output (headers included with -i).
std::string httpRunCurl(const std::string& curl, const std::string& arguments)
{
    // The command goes through a shell, so callers put single quotes around URLs and paths. -s
    // keeps the progress meter out and -m 10 ends a transfer that hangs after ten seconds. A
    // failed transfer shows as missing output, because the exit status is not looked at.
    const std::string command = curl + " -s -m 10 " + arguments;
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    ::pclose(pipe);
    return output;
}

// The fixture runs one server on a pool of three threads, with the test thread as its client. A
// test sets handler_.answer, calls startServer, talks to port_ and leaves the stop to TearDown.
// Members are destroyed in reverse order, so server_ goes first and the pool outlives both the
// server and the handler it refers to.
class HttpServer_peer : public ::testing::Test {
protected:
    // With the default fields the server speaks plain HTTP; the TLS tests pass a certificate chain
    // and a key. A local path makes it listen on a Unix socket in addition to the TCP port.
    void startServer(const vms_common::tcp::ssl::SslContextInitFields& fields = {},
                     const Server::Limits& limits = Server::Limits(), const std::string& localPath = {})
    {
        port_ = vexor::test::freeLoopbackPort();
        server_ = std::make_unique<Server>(pool_.ioContext().get_executor(), handler_, fields);
        // Set before listen, so the limits are already in force for the first connection that is
        // accepted.
        server_->setLimits(limits);
        server_->listen("127.0.0.1", port_, localPath);
        ASSERT_TRUE(vexor::test::waitForListening(port_, 5s));
        // The probe connection of waitForListening made a session of its own; let it go.
        ASSERT_TRUE(vexor::test::pollUntil([&] { return handler_.requestCount() == 0; }, 1s));
    }
    void TearDown() override
    {
        // Null when a test failed before startServer or has destroyed the server itself, as
        // StopReturnsWithIdleKeepAliveConnectionAndIdleStream does. Tests that call stop()
        // themselves come through here a second time, so stopping twice has to work.
        if (server_) {
            server_->stop();
        }
    }
    std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }
    static std::string get(const std::string& target, const std::string& extra = {})
    {
        // The last \r\n is the blank line that ends the head. Extra header lines therefore have to
        // bring their own line ends, or they would run into it.
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
    }

    // Registered before the pool's threads start: the logger's sink list is not guarded.
    vexor::test::WaitingLogCapture log_;
    // Declared before the handler and the server so that it is destroyed after them. With three
    // threads, handlers can run at the same time on different connections, and whatever they share
    // needs a lock.
    vms_common::core::AsioThreadPool pool_{3, "HTTP test"};
    HttpServerTestHandler handler_;
    std::unique_ptr<Server> server_;
    uint16_t port_ = 0;
};

// The target holds two percent-encoded dots, which decode to a parent directory step. --path-as-is
// keeps curl from tidying the path before it is sent, so the server is the one to judge it. The
// refusal happens before the handler is asked, hence the count of 0.
TEST_F(HttpServer_peer, InvalidTargetIsRefusedByteForByte)
{
    VEXOR_REQUIRE_PROGRAM(curl, "curl");
    startServer();
    const std::string answer = httpRunCurl(curl, "-i --path-as-is '" + url("/%2e%2e/x") + "'");
    EXPECT_EQ(answer, "HTTP/1.1 400 Bad Request\r\n"
                      "Connection: close\r\n"
                      "Server: Vexor HTTP Server\r\n"
                      "Content-Type: text/plain\r\n"
                      "Content-Length: 14\r\n"
                      "\r\n"
                      "Invalid target");
    EXPECT_EQ(handler_.requestCount(), 0u);
}

// The checks on the request show how it is normalised: the query name Code arrives as code while
// the value XyZ keeps its case, %26 is decoded to & only after the query was split, and of two
// equal header names the later value wins.
TEST_F(HttpServer_peer, RequestReachesTheHandlerAndTheAnswerClosesTheConnection)
{
    handler_.answer = [](const Request&, ResponseHandle& handle) {
        handle.handler->send(200, "ok", "text/plain", {}, false);
        handle.responded = true;
    };
    startServer();
    HttpRawClient client(port_);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("POST /authorized?Code=a%26b&state=XyZ HTTP/1.1\r\nHost: h\r\nX-Mixed: One\r\n"
                            "x-mixed: Two\r\nContent-Length: 4\r\n\r\nbody"));
    // Waiting for the close first means the comparison below sees everything the server sent.
    // Stray bytes after the body would fail the test, where a plain wait for ok could stop in
    // front of them.
    EXPECT_TRUE(client.waitClosed());
    EXPECT_EQ(client.readUntil("ok"), "HTTP/1.1 200 OK\r\n"
                                      "Connection: close\r\n"
                                      "Server: Vexor HTTP Server\r\n"
                                      "Content-Type: text/plain\r\n"
                                      "Content-Length: 2\r\n"
                                      "\r\n"
                                      "ok");
    ASSERT_TRUE(handler_.waitRequests(1));
    const Request& request = handler_.requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.scheme, "http");
    EXPECT_EQ(request.host, "127.0.0.1");
    EXPECT_EQ(request.path, "/authorized");
    EXPECT_EQ(request.query, (std::map<std::string, std::string>{{"code", "a&b"}, {"state", "XyZ"}}));
    EXPECT_EQ(request.headers.at("x-mixed"), "Two");
    EXPECT_EQ(request.headers.at("host"), "h");
    EXPECT_EQ(request.body, "body");
    EXPECT_TRUE(request.version.empty());
}

// An HTTP/1.1 answer that keeps the connection carries no Connection line, since staying open is
// the default of that version. The three exchanges share one socket, so a server that closed after
// an answer would fail the next send or read.
TEST_F(HttpServer_peer, KeepAliveServesTheNextRequestAndDropsPipelinedBytes)
{
    handler_.answer = [](const Request& request, ResponseHandle& handle) {
        handle.handler->send(200, request.path, "text/plain", {}, true);
    };
    startServer();
    HttpRawClient client(port_);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(get("/first")));
    EXPECT_EQ(client.readUntil("/first"), "HTTP/1.1 200 OK\r\n"
                                          "Server: Vexor HTTP Server\r\n"
                                          "Content-Type: text/plain\r\n"
                                          "Content-Length: 6\r\n"
                                          "\r\n"
                                          "/first");
    client.clear();
    // Two requests in one segment: the second one's bytes are dropped when the next read starts.
    ASSERT_TRUE(client.send(get("/second") + get("/pipelined")));
    EXPECT_NE(client.readUntil("/second").find("/second"), std::string::npos);
    client.clear();
    ASSERT_TRUE(client.send(get("/third")));
    EXPECT_NE(client.readUntil("/third").find("/third"), std::string::npos);
    // First, second and third make three. Had the pipelined request been served, it would sit at
    // index 2 and push /third further back, which the size and path checks below would both show.
    ASSERT_TRUE(handler_.waitRequests(3));
    std::lock_guard<std::mutex> lock(handler_.waiter.mutex());
    ASSERT_EQ(handler_.requests.size(), 3u);
    EXPECT_EQ(handler_.requests[2].path, "/third");
}

// On one kept-alive connection, requests without a body (complete with their head) and with a body sent in
// two pieces alternate; each is answered either from its handler or later from another thread, and a
// cookie set just before the answer is in it either way.
TEST_F(HttpServer_peer, HeadOnlyAndBodiedRequestsAlternateAnsweredAtOnceOrLater)
{
    // Guards later, which the server's threads fill while they handle requests and the test thread
    // empties at the end.
    std::mutex laterMutex;
    std::vector<std::thread> later;
    handler_.answer = [&](const Request& request, ResponseHandle& handle) {
        // The response handler and the text are captured by value because the second way of
        // answering runs after handleRequest may have returned, when the references request and
        // handle are no longer good. The captured handler keeps the response usable until then.
        auto answer = [handler = handle.handler, text = request.path + ":" + request.body] {
            handler->setCookie("n=" + text);
            handler->send(200, text, "text/plain", {}, true);
        };
        if (request.path.find("later") != std::string::npos) {
            std::lock_guard<std::mutex> lock(laterMutex);
            later.emplace_back(answer);
        } else {
            answer();
        }
    };
    startServer();
    HttpRawClient client(port_);
    ASSERT_TRUE(client.connected());
    struct Step {
        std::string head;
        std::string body;
        std::string expected;
    };
    const std::vector<Step> steps = {
        {get("/now"), "", "/now:"},     {"POST /now HTTP/1.1\r\nContent-Length: 6\r\n\r\n", "abcdef", "/now:abcdef"},
        {get("/later"), "", "/later:"}, {"POST /later HTTP/1.1\r\nContent-Length: 4\r\n\r\n", "wxyz", "/later:wxyz"},
        {get("/now2"), "", "/now2:"},
    };
    for (const Step& step : steps) {
        client.clear();
        // An empty body marks a request that is complete with its head; it has no Content-Length
        // and goes out in one piece.
        if (step.body.empty()) {
            ASSERT_TRUE(client.send(step.head));
        } else {
            // The head with part of the body, then the rest: the answer names the whole body.
            ASSERT_TRUE(client.send(step.head + step.body.substr(0, 2)));
            ASSERT_TRUE(client.send(step.body.substr(2)));
        }
        // The length is built from the expected text: /now:abcdef has 5 + 6 = 11 characters,
        // giving Content-Length: 11. The wait below needs this line in front of the text, because
        // the text alone already occurs in the Set-Cookie line and the read could stop there,
        // before the body.
        const std::string length = "Content-Length: " + std::to_string(step.expected.size()) + "\r\n\r\n";
        EXPECT_EQ(client.readUntil(length + step.expected), "HTTP/1.1 200 OK\r\n"
                                                            "Server: Vexor HTTP Server\r\n"
                                                            "Content-Type: text/plain\r\n"
                                                            "Set-Cookie: n=" +
                                                                step.expected + "\r\n" + length + step.expected)
            << step.expected;
    }
    // The answers to both later requests have arrived, so no handler adds a thread any more. The
    // threads do not take this mutex themselves, and joining them while holding it cannot
    // deadlock.
    std::lock_guard<std::mutex> lock(laterMutex);
    for (auto& thread : later) {
        thread.join();
    }
}

// HTTP/1.0 closes by default, so keeping the connection has to be said in the answer, unlike in
// the HTTP/1.1 tests. The status line repeats the version of the request, and the explicit length
// of 0 tells the client that the answer ends with its head.
TEST_F(HttpServer_peer, HttpTenRequestWithKeepAliveGetsTheConnectionField)
{
    handler_.answer = [](const Request&, ResponseHandle& handle) {
        handle.handler->send(404, "", "text/html", {}, true);
    };
    startServer();
    HttpRawClient client(port_);
    ASSERT_TRUE(client.send("GET /x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    EXPECT_EQ(client.readUntil("\r\n\r\n"), "HTTP/1.0 404 Not Found\r\n"
                                            "Connection: keep-alive\r\n"
                                            "Server: Vexor HTTP Server\r\n"
                                            "Content-Type: text/html\r\n"
                                            "Content-Length: 0\r\n"
                                            "\r\n");
}

// Checks both sides of the boundary: 11 bytes at a limit of 10 are refused, exactly 10 are served.
// The refusal is a plain close without an answer, and the handler does not see the request.
TEST_F(HttpServer_peer, BodyLimitRefusesALargerBody)
{
    handler_.limit = 10;
    handler_.answer = [](const Request&, ResponseHandle& handle) {
        handle.handler->send(200, "fine", "text/plain", {}, false);
    };
    startServer();
    {
        HttpRawClient client(port_);
        ASSERT_TRUE(client.send("POST /a HTTP/1.1\r\nContent-Length: 11\r\n\r\n12345678901"));
        EXPECT_TRUE(client.waitClosed());
        // The connection is closed already, so this returns at once with whatever was received,
        // which has to be nothing at all.
        EXPECT_EQ(client.readUntil("x"), "");
    }
    HttpRawClient client(port_);
    ASSERT_TRUE(client.send("POST /b HTTP/1.1\r\nContent-Length: 10\r\n\r\n1234567890"));
    EXPECT_NE(client.readUntil("fine").find("fine"), std::string::npos);
    // The count of 1 together with the path /b proves that the refused /a was not handed on.
    ASSERT_TRUE(handler_.waitRequests(1));
    EXPECT_EQ(handler_.requestCount(), 1u);
    EXPECT_EQ(handler_.requests[0].path, "/b");
}

// The handler offers three headers, two of which differ just in letter case, and a single one is
// written: the entry spelled exactly WWW-Authenticate. A cookie belongs to the connection rather
// than to one answer: /again does not set any and still gets sid=1, until /nocookie calls
// setCookie again and the line disappears.
TEST_F(HttpServer_peer, OnlyTheExactAuthenticationEntryIsSentAndCookiesFollowSetCookie)
{
    handler_.answer = [](const Request& request, ResponseHandle& handle) {
        if (request.path == "/cookie") {
            handle.handler->setCookie("sid=1");
        } else if (request.path == "/nocookie") {
            handle.handler->setCookie("");
        }
        handle.handler->send(
            401, "", "text/plain",
            {{"WWW-Authenticate", "Basic realm=\"r\""}, {"www-authenticate", "Digest"}, {"X-Other", "1"}}, true);
    };
    startServer();
    HttpRawClient client(port_);
    const std::string plain = "HTTP/1.1 401 Unauthorized\r\n"
                              "Server: Vexor HTTP Server\r\n"
                              "Content-Type: text/plain\r\n"
                              "WWW-Authenticate: Basic realm=\"r\"\r\n";
    // The tail is kept apart from the rest because the Set-Cookie line goes between
    // WWW-Authenticate and Content-Length. It also serves as the text to wait for, since it closes
    // each of these answers.
    const std::string end = "Content-Length: 0\r\n\r\n";
    ASSERT_TRUE(client.send(get("/plain")));
    EXPECT_EQ(client.readUntil(end), plain + end);
    for (const char* target : {"/cookie", "/again"}) {
        client.clear();
        ASSERT_TRUE(client.send(get(target)));
        EXPECT_EQ(client.readUntil(end), plain + "Set-Cookie: sid=1\r\n" + end) << target;
    }
    client.clear();
    ASSERT_TRUE(client.send(get("/nocookie")));
    EXPECT_EQ(client.readUntil(end), plain + end);
}

// Statuses 204 and 304 must not carry a body, and -1 and 1000 are not three-digit codes. Each call
// throws std::invalid_argument before it uses up the response, so the handler can still send a
// proper 204 afterwards.
TEST_F(HttpServer_peer, InvalidResponsesThrowBeforeAnythingIsWritten)
{
    std::vector<std::string> thrown;
    handler_.answer = [&](const Request&, ResponseHandle& handle) {
        for (int status : {204, 304, -1, 1000}) {
            try {
                handle.handler->send(status, "x", "text/plain", {}, true);
            } catch (const std::invalid_argument& error) {
                thrown.push_back(error.what());
            }
        }
        handle.handler->send(204, "", "text/plain", {}, false);
    };
    startServer();
    HttpRawClient client(port_);
    ASSERT_TRUE(client.send(get("/")));
    EXPECT_TRUE(client.waitClosed());
    // The first 24 characters are the status line of 23 and its \r. Anything written by one of the
    // four refused calls would stand in front of it and break the match.
    EXPECT_EQ(client.readUntil("x").substr(0, 24), "HTTP/1.1 204 No Content\r");
    // The messages come in the order of the loop: two for the forbidden bodies, then two for the
    // status codes. The close seen by the client follows the handler's last send, so the vector is
    // complete by now.
    EXPECT_EQ(thrown, (std::vector<std::string>{"invalid response body", "invalid response body", "invalid status-code",
                                                "invalid status-code"}));
}

// Delivers items from the test thread to every subscriber.
class HttpTestBroker : public IStreamBroker {
public:
    // The returned handle stands for the subscription. The broker keeps just a weak reference to
    // it, so the moment the subscriber lets go can be observed from outside. The callback is not
    // removed then, and deliver goes on calling it.
    std::shared_ptr<void> subscribe(const std::string& topic, Callback callback,
                                    vms_common::http::server::StreamFilter) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        topics_.push_back(topic);
        callbacks_.push_back(std::move(callback));
        auto handle = std::make_shared<int>(0);
        handles_.push_back(handle);
        return handle;
    }
    void deliver(const std::string& data)
    {
        // The callbacks are copied under the lock and called without it. A callback that came back
        // to the broker would otherwise deadlock on the mutex, and a slow one would hold up new
        // subscribers.
        std::vector<Callback> callbacks;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            callbacks = callbacks_;
        }
        for (auto& callback : callbacks) {
            // A separate string is made for each callback, so subscribers share no data with one
            // another.
            callback(std::make_shared<std::string>(data));
        }
    }
    // True while a subscriber still holds its handle.
    bool subscribed()
    {
        // Expired handles stay in the list and are skipped; one living handle is enough for true.
        // That fits the stop tests, which ask whether any stream was left behind.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& handle : handles_) {
            if (!handle.expired()) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> topics()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return topics_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> topics_;
    std::vector<Callback> callbacks_;
    std::vector<std::weak_ptr<void>> handles_;
};

// The first boundary is sent along with the head, before there is an item, and after that a
// boundary closes each part. A client therefore knows a part is complete without waiting for the
// next item.
TEST_F(HttpServer_peer, StreamWritesOnePartPerItemByteForByte)
{
    HttpTestBroker broker;
    handler_.answer = [&](const Request&, ResponseHandle& handle) {
        handle.handler->startStream(broker, "events", "application/json", nullptr);
    };
    startServer();
    HttpRawClient client(port_);
    ASSERT_TRUE(client.send(get("/stream")));
    const std::string head = client.readUntil("--VexorHttpServerBoundary\r\n");
    // deliver reaches only callbacks registered by then, so an item sent before the subscription
    // would be lost and the comparison of the parts would time out.
    ASSERT_TRUE(vexor::test::pollUntil([&] { return broker.subscribed(); }, 5s));
    EXPECT_EQ(broker.topics(), std::vector<std::string>{"events"});
    // The date changes from run to run, so the head is compared in two pieces around it. The date
    // itself is checked by its shape below.
    EXPECT_EQ(head.substr(0, head.find("Date: ")), "HTTP/1.1 200 OK\r\n"
                                                   "Server: Vexor HTTP Server\r\n"
                                                   "Content-Type: multipart/x-mixed-replace; "
                                                   "boundary=VexorHttpServerBoundary\r\n"
                                                   "Accept-Ranges: bytes\r\n");
    // The 5 skips GMT and its line end, leaving the text from Expires to the first boundary.
    const std::string afterDate = head.substr(head.find("GMT\r\n") + 5);
    EXPECT_EQ(afterDate, "Expires: -1\r\nPragma: no-cache\r\nConnection: Keep-Alive\r\n\r\n"
                         "--VexorHttpServerBoundary\r\n");
    // An HTTP date has a fixed length of 29 characters, such as Sun, 06 Nov 1994 08:49:37 GMT: the
    // comma and space are at positions 3 and 4 and GMT starts at 26. The 6 skips the field name,
    // colon and space.
    const std::string date = head.substr(head.find("Date: ") + 6, 29);
    EXPECT_EQ(date.substr(3, 2), ", ");
    EXPECT_EQ(date.substr(26), "GMT");
    client.clear();
    broker.deliver("abc");
    broker.deliver("hello");
    // An item without content still makes a full part with a length of 0; it is neither dropped
    // nor taken as the end of the stream.
    broker.deliver("");
    const std::string parts = "Content-Type: application/json\r\nContent-Length: 3\r\n\r\nabc\r\n\r\n"
                              "--VexorHttpServerBoundary\r\n"
                              "Content-Type: application/json\r\nContent-Length: 5\r\n\r\nhello\r\n\r\n"
                              "--VexorHttpServerBoundary\r\n"
                              "Content-Type: application/json\r\nContent-Length: 0\r\n\r\n\r\n\r\n"
                              "--VexorHttpServerBoundary\r\n";
    EXPECT_EQ(client.readUntil(parts), parts);
}

// Both connections wait for something that will not come: one for the client's next request, the
// other for the broker's next item. stop() has to end them itself instead of waiting for either.
TEST_F(HttpServer_peer, StopReturnsWithIdleKeepAliveConnectionAndIdleStream)
{
    HttpTestBroker broker;
    handler_.answer = [&](const Request& request, ResponseHandle& handle) {
        if (request.path == "/stream") {
            handle.handler->startStream(broker, "t", "text/plain", nullptr);
        } else {
            handle.handler->send(200, "ok", "text/plain", {}, true);
        }
    };
    startServer();
    HttpRawClient idle(port_);
    ASSERT_TRUE(idle.send(get("/idle")));
    // Reading the answer first makes sure that the connection has been served and is kept alive by
    // the time the server stops.
    idle.readUntil("ok");
    HttpRawClient stream(port_);
    ASSERT_TRUE(stream.send(get("/stream")));
    stream.readUntil("--VexorHttpServerBoundary\r\n");
    ASSERT_TRUE(vexor::test::pollUntil([&] { return broker.subscribed(); }, 5s));

    const auto start = std::chrono::steady_clock::now();
    server_->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(idle.waitClosed(1s));
    EXPECT_TRUE(stream.waitClosed(1s));
    // The session must have released its subscription handle by the time stop() has returned; this
    // is asked once and not polled.
    EXPECT_FALSE(broker.subscribed());
    // Items after the end reach nobody.
    broker.deliver("late");
    // Destroying the server here, while the broker still exists and still holds the callback, is
    // part of the test. TearDown then finds a null pointer.
    server_.reset();
}

TEST_F(HttpServer_peer, TlsServesAClientThatTrustsTheTestCa)
{
    VEXOR_REQUIRE_PROGRAM(curl, "curl");
    vexor::test::ServerCertificates certificates;
    ASSERT_TRUE(certificates.make());
    handler_.answer = [](const Request&, ResponseHandle& handle) {
        handle.handler->send(200, "secure", "text/plain", {}, false);
    };
    startServer({certificates.folder() + "fullchain.crt", certificates.folder() + "private.key", true});
    EXPECT_TRUE(handler_.errors.str().empty()) << handler_.errors.str();
    const std::string answer =
        httpRunCurl(curl, "--cacert '" + certificates.caFile() + "' https://127.0.0.1:" + std::to_string(port_) + "/x");
    EXPECT_EQ(answer, "secure");
}

// A certificate file that cannot be read does not keep the server from listening; startServer
// still sees it accept connections. The problem is reported on the handler's error stream, and
// clients then fail in their handshake.
TEST_F(HttpServer_peer, MissingCertificateGivesOneErrorLineAndHandshakesFail)
{
    VEXOR_REQUIRE_PROGRAM(curl, "curl");
    vexor::test::ServerCertificates certificates;
    ASSERT_TRUE(certificates.make());
    startServer({certificates.folder() + "missing.crt", certificates.folder() + "private.key", true});
    const std::string errors = handler_.errors.str();
    // A result of 0 from rfind with start position 0 means that the text begins with this prefix.
    // What follows it is the library's own wording and is not compared.
    EXPECT_EQ(errors.rfind("HTTP Server use_certificate_chain_file error: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    httpRunCurl(curl, "--cacert '" + certificates.caFile() + "' https://127.0.0.1:" + std::to_string(port_) + "/x");
    EXPECT_TRUE(log_.waitFor("HTTPSession SSLSession::handshake", 5s));
    // No request may reach the handler without a finished handshake, so curl's request leaves no
    // trace here.
    EXPECT_EQ(handler_.requestCount(), 0u);
}

TEST_F(HttpServer_peer, StopIsBoundedWithATlsPeerThatNeverAnswersTheCloseNotification)
{
    vexor::test::ServerCertificates certificates;
    ASSERT_TRUE(certificates.make());
    handler_.answer = [](const Request&, ResponseHandle& handle) {
        handle.handler->send(200, "ok", "text/plain", {}, true);
    };
    startServer({certificates.folder() + "fullchain.crt", certificates.folder() + "private.key", true});
    auto clientContext = vexor::test::testClientContext(certificates.caFile());
    vexor::test::TlsTcpPeer peer(clientContext, port_);
    const std::string request = get("/idle");
    // The peer takes bytes, so the text is converted. Writing it completes one normal exchange,
    // which leaves a kept-alive TLS session for stop() to close.
    ASSERT_TRUE(peer.write(std::vector<uint8_t>(request.begin(), request.end())));
    const std::string expected = "HTTP/1.1 200 OK\r\nServer: Vexor HTTP Server\r\nContent-Type: text/plain\r\n"
                                 "Content-Length: 2\r\n\r\nok";
    // Reading exactly the length of the expected answer returns without waiting for more; the
    // connection stays open after it, so a read to the end would block.
    const std::vector<uint8_t> answer = peer.read(expected.size());
    EXPECT_EQ(std::string(answer.begin(), answer.end()), expected);

    // The peer keeps its connection open and runs nothing: the close notification gets no answer.
    const auto start = std::chrono::steady_clock::now();
    server_->stop();
    const auto took = std::chrono::steady_clock::now() - start;
    // Stopping TLS may wait some time for the peer's reply to the close notification, so the bound
    // is wider than the 1s of the plain connections, but it has to exist.
    EXPECT_LT(took, 4500ms);
    // Read now: the server closed its side after the notification.
    peer.read(1, 2s);
    EXPECT_TRUE(peer.lastError()) << peer.lastError().message();
}

// Stops the server while 12 threads keep connecting, asking and hanging up. Threads 0, 4 and 8
// open streams and push items to the broker, the other nine fetch plain answers. The interest lies
// in the overlap of accepting, answering, delivering and stopping, so the clients are kept running
// through the stop.
TEST_F(HttpServer_peer, StopWhileManyClientsComeAndGo)
{
    HttpTestBroker broker;
    handler_.answer = [&](const Request& request, ResponseHandle& handle) {
        if (request.path == "/stream") {
            handle.handler->startStream(broker, "t", "text/plain", nullptr);
        } else {
            handle.handler->setCookie("n=" + request.path);
            handle.handler->send(200, request.path, "text/plain", {}, request.path != "/last");
        }
    };
    startServer();
    std::atomic<bool> stopping{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 12; ++i) {
        clients.emplace_back([&, i] {
            while (!stopping) {
                HttpRawClient client(port_);
                // After the stop a connect is refused, and that ends the thread even before the
                // flag is set.
                if (!client.connected()) {
                    return;
                }
                const std::string path = i % 4 == 0 ? "/stream" : "/c" + std::to_string(i);
                if (!client.send(get(path))) {
                    continue;
                }
                // Streams are recognised by the boundary text and the others by their own path in
                // the answer. The 2s bound keeps a thread from hanging on a connection that was
                // accepted but not served.
                if (client.readUntil(i % 4 == 0 ? "Boundary\r\n" : path, 2s).find("200 OK") != std::string::npos) {
                    ++answered;
                }
                if (i % 4 == 0) {
                    // Delivery goes to the callbacks of earlier streams as well, many of whose
                    // clients have already hung up. Calling into ended sessions from several
                    // threads at once is intended here.
                    broker.deliver("item");
                }
            }
        });
    }
    // Fifty answers make sure that the stop meets a server in full use and not one whose clients
    // are still starting.
    ASSERT_TRUE(vexor::test::pollUntil([&] { return answered.load() >= 50; }, 20s));
    const auto start = std::chrono::steady_clock::now();
    server_->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Set only after stop() has returned, so that new connections kept arriving during the whole
    // stop.
    stopping = true;
    for (auto& client : clients) {
        client.join();
    }
    EXPECT_FALSE(broker.subscribed());
}

// ---- Deadlines and the connection limit

struct HttpDeadlineCase {
    // Also becomes the last part of the test's name, so it has to be unique in the list and made
    // of letters, digits or underscores.
    const char* name;
    // With TLS on, the peer still sends raw bytes over a plain socket, so the handshake cannot
    // complete.
    bool tls;
    std::string sent;  // what the peer sends, and then nothing more
    bool readAnswer;  // reads one answer before it goes silent
    const char* phase;  // the deadline that closes it
};

// Found by googletest through its argument type. Without it a failing case would be printed as a
// dump of the struct's bytes.
void PrintTo(const HttpDeadlineCase& c, std::ostream* out)
{
    *out << c.name;
}

// Joins the server fixture with the parameter, so the deadline cases use the same startServer and
// log capture as the other tests.
class HttpServerDeadline_peer : public HttpServer_peer, public ::testing::WithParamInterface<HttpDeadlineCase> {};

// A peer that stops half-way through any step is closed by that step's deadline (there once were none: such
// a peer held its session for ever).
TEST_P(HttpServerDeadline_peer, SilentPeerIsClosedByTheDeadlineOfItsStep)
{
    const HttpDeadlineCase& c = GetParam();
    vexor::test::ServerCertificates certificates;
    vms_common::tcp::ssl::SslContextInitFields fields;
    if (c.tls) {
        ASSERT_TRUE(certificates.make());
        fields = {certificates.folder() + "fullchain.crt", certificates.folder() + "private.key", true};
    }
    handler_.answer = [](const Request&, ResponseHandle& handle) {
        handle.handler->send(200, "ok", "text/plain", {}, true);
    };
    Server::Limits limits;
    // The four limits differ and stay short, to keep the test quick. The elapsed time is checked
    // loosely, so it is the phase named in the log that proves which of them closed the
    // connection.
    limits.handshake = 700ms;
    limits.head = 900ms;
    limits.body = 1100ms;
    limits.idle = 1300ms;
    startServer(fields, limits);
    HttpRawClient client(port_);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(c.sent));
    // For the idle case the answer must be in before the silence begins, or the connection would
    // still be in the middle of a request.
    if (c.readAnswer) {
        ASSERT_NE(client.readUntil("ok").find("200 OK"), std::string::npos);
    }
    const auto silent = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.waitClosed(10s)) << "still open";
    // The server starts its clock a little before the client takes this time, so the lower bound
    // lies below the shortest limit of 700ms. It still catches a server that closes the connection
    // straight away.
    EXPECT_GE(std::chrono::steady_clock::now() - silent, 500ms);
    EXPECT_TRUE(log_.waitFor(std::string("phase: ") + c.phase, 5s)) << c.phase;
}

// Each case stops at another point of a connection's life: before the first byte, inside the head,
// inside the body (3 of 100 bytes sent), after an answer, and before or inside the TLS handshake.
// The last string is built with its length of 5 because it contains a zero byte, at which a plain
// C string would end.
INSTANTIATE_TEST_SUITE_P(
    Steps, HttpServerDeadline_peer,
    ::testing::Values(
        HttpDeadlineCase{"NothingAtAll", false, "", false, "head"},
        HttpDeadlineCase{"HeadThatNeverEnds", false, "GET /x HTTP/1.1\r\nHost: h\r\nX-A: 1\r\n", false, "head"},
        HttpDeadlineCase{"BodyShorterThanItsLength", false, "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc", false,
                         "body"},
        HttpDeadlineCase{"IdleKeepAlive", false, "GET /x HTTP/1.1\r\nHost: h\r\n\r\n", true, "idle"},
        HttpDeadlineCase{"HandshakeNeverStarts", true, "", false, "handshake"},
        HttpDeadlineCase{"HandshakeCutOff", true, std::string("\x16\x03\x01\x00\x40", 5), false, "handshake"}),
    [](const ::testing::TestParamInfo<HttpDeadlineCase>& info) { return std::string(info.param.name); });

// At the limit a new connection closes the one that has waited longest for its peer, so that idle and
// half-sent connections cannot lock a good client out; when every connection is busy with an answer, the
// new one is closed instead. Reaching the limit is logged once.
TEST_F(HttpServer_peer, AtTheLimitTheLongestWaitingConnectionMakesRoom)
{
    // Holding the response handlers keeps their requests unanswered, and so keeps their
    // connections busy for as long as the test needs.
    std::vector<std::shared_ptr<IResponseHandler>> held;
    handler_.answer = [&](const Request& request, ResponseHandle& handle) {
        if (request.path == "/hold") {
            held.push_back(handle.handler);  // answered never: busy
        } else {
            handle.handler->send(200, "ok", "text/plain", {}, false);
        }
    };
    Server::Limits limits;
    limits.maxConnections = 3;
    startServer({}, limits);
    // The probe connection made by startServer would count towards the limit of 3, so the test
    // waits until it has left the list.
    ASSERT_TRUE(vexor::test::pollUntil([&] { return server_->connections().empty(); }, 5s));
    std::vector<std::unique_ptr<HttpRawClient>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<HttpRawClient>(port_));
        // Opening the next client only once the previous one is listed fixes their order: idle[0]
        // is the one that has waited longest.
        ASSERT_TRUE(vexor::test::pollUntil([&] { return server_->connections().size() == idle.size(); }, 5s));
    }
    // The fourth connection at a limit of 3. It has to be served, at the cost of exactly one of
    // the idle ones.
    HttpRawClient good(port_);
    ASSERT_TRUE(good.send(get("/good")));
    EXPECT_NE(good.readUntil("ok").find("200 OK"), std::string::npos);
    EXPECT_TRUE(idle[0]->waitClosed(5s)) << "the oldest waiting connection made room";
    // The first wait gives the server 300ms to close one connection too many; after it a short
    // look at the other is enough.
    EXPECT_FALSE(idle[1]->waitClosed(300ms));
    EXPECT_FALSE(idle[2]->waitClosed(10ms));

    // Three connections busy with answers: the next one finds no room. The idle ones are gone first (the
    // good one was answered without keep-alive), or a lingering idle one would make room for the last.
    idle.clear();
    ASSERT_TRUE(vexor::test::pollUntil([&] { return server_->connections().empty(); }, 5s));
    std::vector<std::unique_ptr<HttpRawClient>> busy;
    for (int i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<HttpRawClient>(port_));
        ASSERT_TRUE(busy.back()->send(get("/hold")));
        // The good request is already counted, so the first /hold is request 2 and the last one
        // request 4. Waiting for each makes sure the connection is busy before the next one
        // arrives.
        ASSERT_TRUE(handler_.waitRequests(2 + static_cast<size_t>(i)));
    }
    HttpRawClient turnedAway(port_);
    EXPECT_TRUE(turnedAway.waitClosed(5s));
    // The connection is turned away by a close alone; no error answer is written to it.
    EXPECT_EQ(turnedAway.readUntil("x", 10ms), "");
    for (const auto& client : busy) {
        EXPECT_FALSE(client->waitClosed(10ms));
    }
    // The limit was reached twice, by the good client and by the one turned away, but the log must
    // hold a single line about it.
    EXPECT_EQ(log_.count("connection limit reached"), 1u);
    // Gives up the unanswered handlers while the server is still there, before TearDown stops it.
    held.clear();
}

// Connections arriving on two listening sockets at once are taken by different threads, each making
// room at the limit. However their steps interleave, a connection chosen to make room is closed and the
// server ends with no more open connections than its limit (one chosen before its session was known once
// stayed open, uncounted, for good).
TEST_F(HttpServer_peer, ConnectionsOnTwoSocketsAtOnceNeverOutgrowTheLimit)
{
    // Holds the Unix socket file, so the path belongs to this run and cannot meet that of another
    // test.
    vexor::test::TempDir dir;
    const std::string path = dir.file("http.sock");
    handler_.answer = [](const Request&, ResponseHandle& handle) {
        handle.handler->send(200, "ok", "text/plain", {}, false);
    };
    Server::Limits limits;
    limits.maxConnections = 2;
    startServer({}, limits, path);
    ASSERT_TRUE(vexor::test::pollUntil([&] { return server_->connections().empty(); }, 5s));
    // 150 connections on each socket make 300 against a limit of 2, so nearly every accept has to
    // make room while the other thread may be doing the same.
    constexpr int kEach = 150;
    std::vector<int> held;
    std::mutex heldMutex;
    // The descriptors are collected and left open, so a connection that ends was ended by the
    // server and not by its client.
    auto keep = [&](int fd) {
        std::lock_guard<std::mutex> lock(heldMutex);
        held.push_back(fd);
    };
    std::thread tcp([&] {
        for (int i = 0; i < kEach; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port_);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            keep(fd);
        }
    });
    std::thread local([&] {
        for (int i = 0; i < kEach; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // snprintf cuts a path that is too long and still terminates it, so the fixed-size
            // sun_path is not overrun.
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            keep(fd);
        }
    });
    tcp.join();
    local.join();
    // Every connection but the last two is closed by the server; once it is, none waits to be accepted.
    auto closedByServer = [&] {
        std::size_t closed = 0;
        for (const int fd : held) {
            pollfd poller{fd, POLLIN, 0};
            char byte = 0;
            // Nothing is sent on these sockets and the server has nothing to answer, so a readable
            // one has been closed: recv then gives 0 or an error. MSG_PEEK and MSG_DONTWAIT let
            // the same socket be looked at again and again without changing its state or blocking.
            if (::poll(&poller, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
                ++closed;
            }
        }
        return closed;
    };
    // 2 * 150 - 2 = 298 closed connections. A smaller number means that the server holds more than
    // its limit, a larger one that it closed connections it had room for.
    EXPECT_TRUE(vexor::test::pollUntil([&] { return closedByServer() == 2 * kEach - 2; }, 10s))
        << closedByServer() << " of " << 2 * kEach << " closed at a limit of 2";
    // A connection closed to make room leaves the server's list once its session has ended, which can be
    // just after its peer sees the close.
    EXPECT_TRUE(vexor::test::pollUntil([&] { return server_->connections().size() == 2u; }, 5s))
        << server_->connections().size() << " connections listed at a limit of 2";
    // Both places are taken by silent connections, so this request also shows that making room
    // still works after the rush.
    HttpRawClient good(port_);
    ASSERT_TRUE(good.send(get("/good")));
    EXPECT_NE(good.readUntil("ok").find("200 OK"), std::string::npos);
    for (const int fd : held) {
        ::close(fd);
    }
}

std::string httpServerHelperPath()
{
    // The environment variable wins when it is set. Otherwise the folder is derived from the
    // running program by dropping two path parts: /b/tests/t becomes /b/tests, then /b, and the
    // result is /b/bin/http_server_helper.
    if (const char* bin = std::getenv("VEXOR_BINARY_DIR")) {
        return std::string(bin) + "/bin/http_server_helper";
    }
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminator, so the length is taken from its result. If it fails, the path
    // is empty and the caller's check for an executable file reports it.
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/bin/http_server_helper";
}

// The server in a process of 256 open files, against 150 heads that never end and 150 bodies shorter than
// their Content-Length (once they took every descriptor, and a good request was never accepted): a good
// request is answered at once, and every one of the 300 is closed, to make room or at its deadline.
TEST(HttpServerLimits_peer, HalfSentRequestsUnderAFileLimitLeaveRoomForAGoodRequest)
{
    VEXOR_REQUIRE_PROGRAM(prlimit, "prlimit");
    const std::string helper = httpServerHelperPath();
    ASSERT_EQ(::access(helper.c_str(), X_OK), 0) << helper;
    const uint16_t port = vexor::test::freeLoopbackPort();
    // The limit applies to the helper started by prlimit and not to this test, which needs 300
    // descriptors of its own for the peers. Everything after the double dash is the helper's
    // command line.
    vexor::test::PeerProcess server(
        prlimit, {"--nofile=256", "--", helper, std::to_string(port), "3000", "3000", "3000", "128"});
    ASSERT_FALSE(server.waitForLine("LISTENING", 20s).empty()) << server.output();
    std::vector<std::unique_ptr<HttpRawClient>> peers;
    for (int i = 0; i < 300; ++i) {
        auto peer = std::make_unique<HttpRawClient>(port);
        ASSERT_TRUE(peer->connected()) << i;
        // Even numbers leave the head without its closing blank line; odd ones finish the head but
        // send 3 of 4096 body bytes. That gives 150 of each kind.
        ASSERT_TRUE(peer->send(i % 2 == 0 ? "GET /slow HTTP/1.1\r\nHost: h\r\nX-Slow: 1\r\n"
                                          : "POST /half HTTP/1.1\r\nHost: h\r\nContent-Length: 4096\r\n\r\nabc"));
        peers.push_back(std::move(peer));
    }
    const auto asked = std::chrono::steady_clock::now();
    HttpRawClient good(port);
    ASSERT_TRUE(good.send("GET /good HTTP/1.1\r\nHost: h\r\n\r\n"));
    // The answer is recognised by the path in its body, so the helper is expected to send the
    // request's path back.
    EXPECT_NE(good.readUntil("/good", 5s).find("200 OK"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
    // One bound for them all: a server that closes none must not hold the test for each.
    const auto closedBy = std::chrono::steady_clock::now() + 15s;
    size_t open = 0;
    for (auto& peer : peers) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(closedBy - std::chrono::steady_clock::now());
        // The remaining time is cut off at zero once the common deadline has passed. waitClosed
        // then reports just what the client has already noticed, so a failing run ends soon after
        // 15s instead of waiting for each peer.
        open += peer->waitClosed(std::max(left, 0ms)) ? 0 : 1;
    }
    EXPECT_EQ(open, 0u);
    // After all 300 were closed the server must still accept, which shows that their descriptors
    // were given back.
    HttpRawClient after(port);
    ASSERT_TRUE(after.send("GET /after HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_NE(after.readUntil("/after", 5s).find("200 OK"), std::string::npos);
}

// A server of the test's own, without the probe connection of startServer, so that ids can be counted.
class HttpServerIds_peer : public ::testing::Test {
protected:
    using ConnectionInfo = vms_common::tcp::server::ConnectionInfo;

    void SetUp() override
    {
        handler_.answer = [](const Request& request, ResponseHandle& handle) {
            handle.handler->send(200, request.path, "text/plain", {}, true);
        };
    }
    // Needs no null check as long as each test calls listen() first; a new test on this fixture
    // has to do the same.
    void TearDown() override { server_->stop(); }
    void listen(const std::string& localPath = {})
    {
        port_ = vexor::test::freeLoopbackPort();
        server_ = std::make_unique<Server>(pool_.ioContext().get_executor(), handler_,
                                           vms_common::tcp::ssl::SslContextInitFields{});
        server_->listen("127.0.0.1", port_, localPath);
        // Asks the server itself whether it listens. Trying it with a connection, as the other
        // fixture does, would use up id 1 and shift the expected numbers.
        ASSERT_TRUE(vexor::test::pollUntil([&] { return server_->isListening(); }, 5s));
    }
    // id:port of every open connection ("id:" for local sockets, whose peers have no port or path).
    std::vector<std::string> connectionTexts()
    {
        std::vector<std::string> texts;
        for (const ConnectionInfo& info : server_->connections()) {
            texts.push_back(std::to_string(info.id) + ":" + info.address + (info.port != 0 ? ":" : "") +
                            (info.port != 0 ? std::to_string(info.port) : ""));
        }
        return texts;
    }
    // Gives the port at the client's end of the connection, which is the one the server lists as
    // the peer's port.
    static uint16_t localPort(int fd)
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    vexor::test::WaitingLogCapture log_;
    // A single thread on purpose: the test of a lost peer blocks it with one task and thereby
    // holds back the whole server.
    vms_common::core::AsioThreadPool pool_{1, "HTTP ids test"};
    HttpServerTestHandler handler_;
    std::unique_ptr<Server> server_;
    uint16_t port_ = 0;
};

TEST_F(HttpServerIds_peer, IdsCountFromOneAndAreNotReused)
{
    listen();
    std::vector<std::unique_ptr<HttpRawClient>> clients;
    std::vector<std::string> expected;
    for (int i = 1; i <= 3; ++i) {
        clients.push_back(std::make_unique<HttpRawClient>(port_));
        ASSERT_TRUE(clients.back()->connected());
        const std::string path = "/c" + std::to_string(i);
        ASSERT_TRUE(clients.back()->send("GET " + path + " HTTP/1.1\r\nHost: h\r\n\r\n"));
        // Waiting for each answer before the next client connects ties client i to id i;
        // connections made together could be accepted in another order.
        ASSERT_NE(clients.back()->readUntil(path).find("200 OK"), std::string::npos);
        expected.push_back(std::to_string(i) + ":127.0.0.1:" + std::to_string(localPort(clients.back()->fd())));
    }
    EXPECT_EQ(connectionTexts(), expected);
    // The second one leaves; the next connection gets a new id, not the freed one.
    clients[1].reset();
    // The server notices the hang-up on its own thread, so the list is polled until it has shrunk
    // to two.
    ASSERT_TRUE(vexor::test::pollUntil([&] { return server_->connections().size() == 2; }, 5s));
    HttpRawClient fourth(port_);
    ASSERT_TRUE(fourth.send("GET /c4 HTTP/1.1\r\nHost: h\r\n\r\n"));
    ASSERT_NE(fourth.readUntil("/c4").find("200 OK"), std::string::npos);
    // The list keeps the order of the ids: 1 and 3 remain, followed by 4. Id 2 stays unused
    // although its connection has gone.
    EXPECT_EQ(connectionTexts(), (std::vector<std::string>{expected[0], expected[2],
                                                           "4:127.0.0.1:" + std::to_string(localPort(fourth.fd()))}));
}

TEST_F(HttpServerIds_peer, PeerGoneBeforeItsAddressIsReadGetsNoSessionAndAcceptingGoesOn)
{
    listen();
    // The server's only thread is held while a client connects and resets its connection: when the
    // accept completes the peer is gone and its address cannot be read.
    std::promise<void> held;
    std::promise<void> release;
    // The task reports that it runs and then blocks until released. Both promises live in the
    // test's frame, so release has to be fulfilled before the test ends, or the pool's thread
    // would wait on.
    boost::asio::post(pool_.ioContext(), [&] {
        held.set_value();
        release.get_future().wait();
    });
    // Without this wait the client could connect before the thread is held, and the server would
    // still read its address in time.
    held.get_future().wait();
    {
        HttpRawClient gone(port_);
        // The connect succeeds although the server's thread is blocked, because the kernel
        // completes it and queues the connection for a later accept.
        ASSERT_TRUE(gone.connected());
        // Lingering switched on with a time of 0 makes close() send a reset instead of an orderly
        // end. The client's destructor at the end of the block triggers it.
        const linger reset{1, 0};
        ASSERT_EQ(::setsockopt(gone.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    }
    release.set_value();
    // The lost peer must not stop the accepting, so the next client is served as usual and gets id
    // 1.
    HttpRawClient next(port_);
    ASSERT_TRUE(next.send("GET /next HTTP/1.1\r\nHost: h\r\n\r\n"));
    EXPECT_NE(next.readUntil("/next").find("200 OK"), std::string::npos);
    // The lost peer took no id.
    EXPECT_EQ(connectionTexts(), (std::vector<std::string>{"1:127.0.0.1:" + std::to_string(localPort(next.fd()))}));
    ASSERT_TRUE(handler_.waitRequests(1));
    EXPECT_EQ(handler_.requestCount(), 1u);
}

TEST_F(HttpServerIds_peer, LocalSocketServesRequests)
{
    vexor::test::TempDir dir;
    const std::string path = dir.file("http.sock");
    // A socket file left by an earlier run is replaced.
    {
        // Closing a bound Unix socket does not remove its file, which leaves just what a server
        // that ended without cleaning up would leave. A bind to the existing path would fail
        // unless the file is removed first.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }
    listen(path);
    // isListening() was already waited for in listen(); this makes sure that the local socket in
    // particular takes connections. Each attempt uses a fresh socket and closes it again.
    ASSERT_TRUE(vexor::test::pollUntil(
        [&] {
            const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(probe);
            return connected;
        },
        5s));
    // The probes above made sessions of their own; the test goes on once the server has dropped
    // them.
    ASSERT_TRUE(vexor::test::pollUntil([&] { return server_->connections().empty(); }, 5s));
    VEXOR_REQUIRE_PROGRAM(curl, "curl");
    // curl connects to the socket file and uses the host of the URL just for the request. The body
    // is the path without its query, 6 characters, while a=1 shows up in the parsed query.
    const std::string answer = httpRunCurl(curl, "-i --unix-socket '" + path + "' http://localhost/local?a=1");
    EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\n"
                      "Server: Vexor HTTP Server\r\n"
                      "Content-Type: text/plain\r\n"
                      "Content-Length: 6\r\n"
                      "\r\n"
                      "/local");
    ASSERT_TRUE(handler_.waitRequests(1));
    std::lock_guard<std::mutex> lock(handler_.waiter.mutex());
    EXPECT_EQ(handler_.requests[0].path, "/local");
    EXPECT_EQ(handler_.requests[0].query.at("a"), "1");
}

}  // namespace
