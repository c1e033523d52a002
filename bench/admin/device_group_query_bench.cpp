// The camera setup's device-group question, timed against a fair reference on the same stand-ins (the
// aiohttp REST stand-in and the python3-websockets notification stand-in, both over TLS with a throw-away
// authority), interleaved in every round:
//
// - BM_DeviceGroupQuery: DeviceGroupQueryService::query to its answer on the UI thread: the service's own
//   collection client opens the notification channel, loads "/usermanagement/v1/devicegroups?deviceid=5&
//   serverid=42" when it is up, hands the reply to the UI thread, and closes the channel again.
// - BM_BareChannelAndGet: the same two secure connections made bare: a websocket::Client opened on the
//   notification stand-in, rest_collection::Client::get of the same path once it is up (the reply text left
//   unparsed), the channel closed. The query must open the channel: the collection client loads only once its
//   notification channel is up, and the service keeps no channel between queries. A GET alone would leave
//   out a whole TLS handshake that no caller of the query can skip: about half of the query's CPU time where
//   the system's OpenSSL configuration puts P-384 first among the key-exchange groups.
//
// Process CPU time: the clients' workers and libcurl's threads work for both. Needs /usr/bin/python3 with
// python3-aiohttp and python3-websockets, and openssl; run: build/bench/admin_bench
// --benchmark_filter="BM_DeviceGroupQuery|BM_BareChannelAndGet"
#include "bench/bench_offscreen_app.h"
#include "client/admin/usermanagement/device_group_query_service.h"
#include "client/widgets/base/function_event.h"
#include "common/http/websocket/websocket_client.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/ws_peers.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr const char* kGroupQueryPath = "/usermanagement/v1/devicegroups?deviceid=5&serverid=42";

// The two stand-ins with their certificates, for the whole program.
struct GroupQueryPeers {
    GroupQueryPeers()
    {
        if (!std::getenv("VEXOR_TEST_DATA")) {
            setenv("VEXOR_TEST_DATA", VEXOR_TEST_DATA_DIR, 1);
        }
        if (!vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost")) {
            return;
        }
        setenv("SSL_CERT_FILE", dir.file("ca.pem").c_str(), 1);
        vexor::test::HttpStandin::Options restOptions;
        restOptions.certificate = dir.file("server.pem");
        restOptions.key = dir.file("server.key");
        rest = std::make_unique<vexor::test::HttpStandin>(restOptions);
        vexor::test::WsStandin::Options wsOptions;
        wsOptions.certificate = dir.file("server.pem");
        wsOptions.key = dir.file("server.key");
        notifications = std::make_unique<vexor::test::WsStandin>(wsOptions);
        if (!rest->ok() || !notifications->ok()) {
            return;
        }
        const nlohmann::json group = {
            {"id", "G1"},
            {"type", "devicegroup"},
            {"href", "/usermanagement/v1/devicegroups/G1"},
            {"name", "Lobby"},
            {"sequence", false},
            {"interval", 5},
            {"devices", {{{"id", "I7"}, {"name", "cam"}, {"serverId", "42"}, {"deviceId", 5}}}}};
        ok = rest->script(
            "/usermanagement/v1/devicegroups", 200,
            nlohmann::json{{"href", "/usermanagement/v1/devicegroups"}, {"count", 1}, {"items", {group}}}.dump());
        info.rest.scheme = "https";
        info.rest.host = "127.0.0.1";
        info.rest.port = rest->port();
        info.rest.token = "t0ken";
        info.websocket.scheme = "wss";
        info.websocket.host = "127.0.0.1";
        info.websocket.port = notifications->port();
    }

    vexor::test::TempDir dir;
    std::unique_ptr<vexor::test::HttpStandin> rest;
    std::unique_ptr<vexor::test::WsStandin> notifications;
    vms_common::rest_collection::ConnectionInfo info;
    bool ok = false;
};

GroupQueryPeers& groupQueryPeers()
{
    static GroupQueryPeers instance;
    return instance;
}

void BM_DeviceGroupQuery(benchmark::State& state)
{
    benchOffscreenApplication("admin_bench");
    if (!groupQueryPeers().ok) {
        state.SkipWithError("the stand-ins did not start");
        return;
    }
    DeviceGroupQueryService::Settings settings;
    const vms_common::rest_collection::ConnectionInfo info = groupQueryPeers().info;
    settings.connectionInfo = [info] { return info; };
    settings.notificationPath = "/relay";
    const auto service = std::make_shared<DeviceGroupQueryService>(settings);
    int64_t wrong = 0;
    for (auto _ : state) {
        QEventLoop loop;
        std::optional<DeviceGroupMembership> answer;
        service->query({{"deviceid", "5"}, {"serverid", "42"}}, [&](DeviceGroupMembership a) {
            answer = a;
            loop.quit();
        });
        if (!answer) {
            loop.exec();
        }
        wrong += answer == DeviceGroupMembership::Member ? 0 : 1;
    }
    state.counters["wrong"] = static_cast<double>(wrong);
}

// The owner of the reference's client: nothing is posted to it for a get.
class GroupQueryBareOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    explicit GroupQueryBareOwner(vms_common::rest_collection::ConnectionInfo info) : info_(std::move(info)) {}
    void post(std::function<void()> function) override { function(); }
    vms_common::rest_collection::ConnectionInfo connectionInfo() override { return info_; }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string&) override {}

private:
    const vms_common::rest_collection::ConnectionInfo info_;
};

// A handler of nothing: the get's errors would go to it.
class GroupQueryBareHandler : public vms_common::rest_collection::IModelHandler {
public:
    void onLoad(const nlohmann::json&) override {}
    void onCreated(const nlohmann::json&, bool) override {}
    void onUpdated(const nlohmann::json&, bool) override {}
    void onRemoved(const vms_common::rest_collection::VexorResource&) override {}
    void clear() override {}
    void post(std::function<void()>) override {}
    void requestFinished(int, const std::string&, uint64_t) override {}
    void onError(int, const vms_common::rest_collection::VexorError&, uint64_t) override {}
    void saveViewState() override {}
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string name() const override { return "devicegroup"; }
    std::string path() const override { return kGroupQueryPath; }
};

// The channel's owner of the fair reference: it only tells when the channel is up and when it is gone.
class GroupQueryChannelOwner : public vms_common::websocket::IClientHandler {
public:
    void connectionStateChanged(const vms_common::websocket::ConnectionState& state) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = state;
        }
        changed_.notify_all();
    }
    void receiveTextMessage(const std::string&) override {}
    void receiveBinaryMessage(const uint8_t*, std::size_t) override {}
    void error(const vms_common::websocket::Error&) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
        }
        changed_.notify_all();
    }
    // Whether the channel came up (false: it failed or went).
    bool waitConnected()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] {
            return failed_ || state_ == vms_common::websocket::ConnectionState::Connected ||
                   state_ == vms_common::websocket::ConnectionState::Disconnected;
        });
        const bool up = !failed_ && state_ == vms_common::websocket::ConnectionState::Connected;
        failed_ = false;
        return up;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    vms_common::websocket::ConnectionState state_ = vms_common::websocket::ConnectionState::Disconnected;
    bool failed_ = false;
};

void BM_BareChannelAndGet(benchmark::State& state)
{
    benchOffscreenApplication("admin_bench");
    if (!groupQueryPeers().ok) {
        state.SkipWithError("the stand-ins did not start");
        return;
    }
    const vms_common::rest_collection::ConnectionInfo& info = groupQueryPeers().info;
    const std::string channelUrl = "wss://127.0.0.1:" + std::to_string(info.websocket.port) + "/relay";
    GroupQueryBareOwner owner(info);
    vms_common::rest_collection::Client client(owner);
    const auto handler = std::make_shared<GroupQueryBareHandler>();
    GroupQueryChannelOwner channelOwner;
    vms_common::websocket::Client channel(channelOwner);
    int64_t wrong = 0;
    for (auto _ : state) {
        channel.open(channelUrl, "", "", info.websocket.token, std::chrono::seconds(5));
        const bool up = channelOwner.waitConnected();
        const std::string reply = client.get(kGroupQueryPath, handler, 0);
        channel.close();
        wrong += up && reply.find("\"G1\"") != std::string::npos ? 0 : 1;
    }
    state.counters["wrong"] = static_cast<double>(wrong);
}

BENCHMARK(BM_DeviceGroupQuery)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareChannelAndGet)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
