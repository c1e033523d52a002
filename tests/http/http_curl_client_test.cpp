// CurlClient against the aiohttp stand-in: the three execute forms, cancelling, failures, destruction
// while requests run, local sockets and the idle worker.
#include "common/http/client/http_curl_client.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace {

using namespace vms_common::http::client;
using vexor::test::HttpStandin;
using namespace std::chrono_literals;

// Collects the completions of asynchronous requests for a waiting test.
class Completions {
public:
    ResponseCallback callback(int tag)
    {
        return [this, tag](const Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            results_.push_back({tag, response.status, std::string(response.body.begin(), response.body.end())});
            changed_.notify_all();
        };
    }
    struct Result {
        int tag;
        int status;
        std::string body;
    };
    std::optional<Result> waitFor(int tag, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<Result> found;
        changed_.wait_for(lock, timeout, [&] {
            for (const Result& result : results_) {
                if (result.tag == tag) {
                    found = result;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    bool has(int tag)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Result& result : results_) {
            if (result.tag == tag) {
                return true;
            }
        }
        return false;
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Result> results_;
};

// Takes bytes until told to refuse; counts them.
class CountingConsumer : public stream::IConsumer {
public:
    std::size_t write(const void*, std::size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        total_ += length;
        changed_.notify_all();
        return length;
    }
    bool waitForAtLeast(std::size_t bytes, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return total_ >= bytes; });
    }
    std::size_t total()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return total_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t total_ = 0;
};

#define REQUIRE_STANDIN(standin)                                                                                       \
    VEXOR_REQUIRE_PROGRAM(python_, "/usr/bin/python3");                                                                \
    ASSERT_TRUE((standin).ok()) << "the aiohttp stand-in did not start"

TEST(CurlClient_peer, SynchronousForm)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    CurlClient client;

    Request notFound(standin.url("/status/404"));
    Response response;
    EXPECT_EQ(client.execute(notFound, response), 0) << "an error status is a reply";
    EXPECT_EQ(response.status, 404);

    Request bytes(standin.url("/bytes/5000"));
    EXPECT_EQ(client.execute(bytes, response), 0);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.size(), 5000u);

    Request echo(standin.url("/headers"));
    echo.addHeader("X-Alpha", "1");
    echo.addHeader("X-Beta", "2");
    EXPECT_EQ(client.execute(echo, response), 0);
    const std::string text(response.body.begin(), response.body.end());
    EXPECT_LT(text.find("[\"X-Alpha\", \"1\"]"), text.find("[\"X-Beta\", \"2\"]")) << text;
    EXPECT_EQ(text.find("Expect"), std::string::npos) << text;
}

TEST(CurlClient_peer, CallbackForm)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    Completions done;
    CurlClient client;
    for (int i = 0; i < 5; ++i) {
        client.execute(std::make_unique<Request>(standin.url("/bytes/" + std::to_string(100 + i))), done.callback(i));
    }
    for (int i = 0; i < 5; ++i) {
        const auto result = done.waitFor(i, 10s);
        ASSERT_TRUE(result) << i;
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body.size(), 100u + i);
    }
    EXPECT_FALSE(client.execute(std::unique_ptr<Request>(), done.callback(99))) << "a null request queues nothing";
}

TEST(CurlClient_peer, ConsumerFormStreamsUntilCancelled)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    auto consumer = std::make_shared<CountingConsumer>();
    CurlClient client;
    // No time limit: the stream would otherwise end after 3 s.
    auto cancel = client.execute(std::make_unique<Request>(standin.url("/stream"), true), consumer);
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(consumer->waitForAtLeast(20 * 1024, 10s));
    cancel();
    // After the cancel the worker drops the transfer: a request queued later still completes, and the
    // stream has stopped growing by the time it does.
    Completions done;
    client.execute(std::make_unique<Request>(standin.url("/delay/100")), done.callback(1));
    ASSERT_TRUE(done.waitFor(1, 10s));
    const std::size_t afterCancel = consumer->total();
    Completions again;
    client.execute(std::make_unique<Request>(standin.url("/delay/100")), again.callback(2));
    ASSERT_TRUE(again.waitFor(2, 10s));
    EXPECT_EQ(consumer->total(), afterCancel);
}

TEST(CurlClient_peer, CancelledRequestNeverCallsBack)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    Completions done;
    CurlClient client;
    auto cancel = client.execute(std::make_unique<Request>(standin.url("/delay/300")), done.callback(1));
    cancel();
    cancel();  // twice is harmless
    // A later request that ends after the cancelled one would have.
    client.execute(std::make_unique<Request>(standin.url("/delay/900")), done.callback(2));
    ASSERT_TRUE(done.waitFor(2, 10s));
    EXPECT_FALSE(done.has(1));
    cancel();  // after the item is gone: nothing happens
}

TEST(CurlClient_peer, FailuresGiveStatusZero)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    const uint16_t closedPort = vexor::test::freeLoopbackPort();
    CurlClient client;

    Request refused("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    Response response;
    EXPECT_EQ(client.execute(refused, response), -1);
    EXPECT_EQ(response.status, 0);

    Request closed(standin.url("/close"));
    EXPECT_EQ(client.execute(closed, response), -1);

    Request slow(standin.url("/delay/3000"));
    slow.timeoutMs = 200;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.execute(slow, response), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

    Completions done;
    client.execute(std::make_unique<Request>("http://127.0.0.1:" + std::to_string(closedPort) + "/"), done.callback(1));
    const auto result = done.waitFor(1, 10s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0);
}

TEST(CurlClient_peer, DestructionWhileRunningJoinsWithoutCallbacks)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    std::atomic<int> callbacks{0};
    const auto start = std::chrono::steady_clock::now();
    {
        CurlClient client;
        for (int i = 0; i < 4; ++i) {
            client.execute(std::make_unique<Request>(standin.url("/delay/5000")),
                           [&callbacks](const Response&) { ++callbacks; });
        }
        client.execute(std::make_unique<Request>(standin.url("/stream"), true), std::make_shared<CountingConsumer>());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "the destructor does not wait for the transfers";
    EXPECT_EQ(callbacks.load(), 0);
}

TEST(CurlClient_peer, LocalSocket)
{
    vexor::test::TempDir dir;
    HttpStandin::Options options;
    options.unixPath = dir.file("standin.sock");
    HttpStandin standin(options);
    REQUIRE_STANDIN(standin);
    CurlClient client;
    Request request("http://localhost/status/202");
    request.unixSocketPath = options.unixPath;
    Response response;
    EXPECT_EQ(client.execute(request, response), 0);
    EXPECT_EQ(response.status, 202);
}

TEST(CurlClient_peer, ReusedHandleForgetsPerRequestOptions)
{
    vexor::test::TempDir dir;
    HttpStandin::Options options;
    options.unixPath = dir.file("standin.sock");
    HttpStandin standin(options);
    REQUIRE_STANDIN(standin);
    CurlClient client(true);

    Request viaSocket("http://localhost/status/201");
    viaSocket.unixSocketPath = options.unixPath;
    Request head(standin.url("/bytes/10"));
    head.method = Request::Head;
    Request deleted(standin.url("/headers"));
    deleted.method = Request::Delete;
    deleted.authType = Request::None;
    deleted.token = "t1";
    for (Request* request : {&viaSocket, &head, &deleted}) {
        Response response;
        EXPECT_EQ(client.execute(*request, response), 0);
    }
    // A plain GET after them: not to the socket, not HEAD, not DELETE, no bearer token.
    Request plain(standin.url("/bytes/7"));
    Response response;
    EXPECT_EQ(client.execute(plain, response), 0);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.size(), 7u);
    const auto recorded = standin.requests();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().method, "GET");
    EXPECT_EQ(recorded.back().path, "/bytes/7");
    EXPECT_EQ(recorded.back().header("Authorization"), "");
}

// A callback that queues the next request (on the worker's own thread) has it run, one after another,
// also when nothing else is running that would wake the worker.
TEST(CurlClient_peer, RequestsQueuedFromCallbacksRun)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    Completions done;
    CurlClient client;
    constexpr int kChain = 5;
    std::function<void(int)> start = [&](int tag) {
        const ResponseCallback record = done.callback(tag);
        client.execute(std::make_unique<Request>(standin.url("/bytes/" + std::to_string(10 + tag))),
                       [&, tag, record](const Response& response) {
                           record(response);
                           if (tag + 1 < kChain) {
                               start(tag + 1);
                           }
                       });
    };
    start(0);
    for (int tag = 0; tag < kChain; ++tag) {
        const auto result = done.waitFor(tag, 10s);
        ASSERT_TRUE(result) << tag;
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body.size(), static_cast<size_t>(10 + tag));
    }
}

TEST(CurlClient_peer, IdleWorkerWithFinishedKeepAliveItemsSleeps)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    Completions done;
    CurlClient client;
    client.execute(std::make_unique<Request>(standin.url("/bytes/10"), true), done.callback(1));
    ASSERT_TRUE(done.waitFor(1, 10s));
    // The finished keep-alive item stays with the worker; the worker must now sleep, not spin.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    never.wait_for(lock, 500ms);  // the measuring window itself
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto cpuMs = [](const rusage& usage) {
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    EXPECT_LT(cpuMs(after) - cpuMs(before), 100.0);
    // And it still notices new work at once.
    const auto start = std::chrono::steady_clock::now();
    client.execute(std::make_unique<Request>(standin.url("/bytes/1")), done.callback(2));
    ASSERT_TRUE(done.waitFor(2, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(CurlClient_peer, CallbackExceptionDoesNotStopTheWorker)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    Completions done;
    CurlClient client;
    client.execute(std::make_unique<Request>(standin.url("/bytes/1")),
                   [](const Response&) { throw std::runtime_error("handler broke"); });
    client.execute(std::make_unique<Request>(standin.url("/bytes/2")), done.callback(2));
    const auto result = done.waitFor(2, 10s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "xx");
}

}  // namespace
