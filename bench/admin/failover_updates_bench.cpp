// The failover page's notification round trip: the failover server stand-in (tests/peers/failover, plain
// HTTP) sends 1,000 "update" notifications of one monitored server at once; each makes the collection client
// GET the record's href, hand it to the UI thread and the monitored servers' service compare it cell by cell
// with the row. Timed until every update is applied: the client fetches a record again only once for the
// notifications that come while its fetch waits, so the end is a last notification of another record, which
// the client's one worker fetches after them. The reference fetches the same href 1,000 times with libcurl
// over one kept-alive connection, as a careful engineer would fetch without the client.
//
// Process CPU time: the client's worker and libcurl's threads count. Needs /usr/bin/python3 with
// python3-aiohttp; run: build/bench/admin_bench --benchmark_filter="BM_FailoverUpdateNotifications|
// BM_CurlKeepAliveSameHref"
#include "bench/bench_curl_fetch.h"
#include "bench/bench_offscreen_app.h"
#include "client/admin/failover/backup_service.h"
#include "client/admin/failover/manual_takeover_restore_service.h"
#include "client/admin/failover/monitored_server_service.h"
#include "client/widgets/base/function_event.h"
#include "tests/peers/http_peers.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kFailoverUpdatesBenchCount = 1000;
constexpr const char* kFailoverUpdatesBenchHref = "/failover/v1/monitoredservers/1";
constexpr const char* kFailoverUpdatesBenchMarkerHref = "/failover/v1/monitoredservers/2";

class FailoverUpdatesBenchReceiver : public QObject {
protected:
    void customEvent(QEvent* event) override
    {
        if (!FunctionEvent::dispatch(event)) {
            QObject::customEvent(event);
        }
    }
};

class FailoverUpdatesBenchOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    explicit FailoverUpdatesBenchOwner(QObject& receiver) : receiver_(receiver) {}
    void post(std::function<void()> function) override { postFunction(&receiver_, std::move(function)); }
    vms_common::rest_collection::ConnectionInfo connectionInfo() override { return info; }
    void onConnected() override { connected = true; }
    void onDisconnected(bool) override { connected = false; }
    void onError(int, int, const std::string&) override {}
    vms_common::rest_collection::ConnectionInfo info;  // set before the client is made
    std::atomic<bool> connected{false};

private:
    QObject& receiver_;
};

// Counts the updates of the marker record the service applies.
class FailoverUpdatesBenchServers : public MonitoredServerService {
public:
    using MonitoredServerService::MonitoredServerService;
    void onUpdated(const nlohmann::json& item, bool own) override
    {
        MonitoredServerService::onUpdated(item, own);
        if (item.is_object() && item.value("id", std::string()) == "2") {
            ++markers;
        }
    }
    int markers = 0;
};

// A burst of `count` update notifications of the record at `href` (id `id`), as the stand-in takes it.
std::string failoverUpdatesBenchBurst(const char* id, const char* href, int count)
{
    return nlohmann::json{
        {"text", nlohmann::json{{"method", "update"},
                                {"originId", ""},
                                {"resource", {{"id", id}, {"type", "monitoredserver"}, {"href", href}}}}
                     .dump()},
        {"count", count}}
        .dump();
}

struct FailoverUpdatesBenchSite {
    FailoverUpdatesBenchSite() : owner(receiver)
    {
        benchOffscreenApplication("failover_updates_bench");
        if (!std::getenv("VEXOR_TEST_DATA")) {
            setenv("VEXOR_TEST_DATA", VEXOR_TEST_DATA_DIR, 1);
        }
        vexor::test::HttpStandin::Options options;
        options.script = "failover/failover_standin.py";
        // The site is kept until the process ends: the stand-in goes with it.
        options.endWithParent = true;
        standin = std::make_unique<vexor::test::HttpStandin>(options);
        if (!standin->ok()) {
            return;
        }
        nlohmann::json seed;
        seed["collections"]["/failover/v1/monitoredservers"] = {
            {"type", "monitoredserver"},
            {"items",
             {{{"id", "1"}, {"host", "127.0.0.1"}, {"port", 1}, {"username", "admin"}},
              {{"id", "2"}, {"host", "127.0.0.2"}, {"port", 2}, {"username", "admin"}}}}};
        standin->seed(seed.dump());
        owner.info.rest.scheme = "http";
        owner.info.rest.host = "127.0.0.1";
        owner.info.rest.port = standin->port();
        owner.info.rest.user = "admin";
        owner.info.rest.password = "secret";
        owner.info.websocket = owner.info.rest;
        owner.info.websocket.scheme = "ws";
        client = std::make_unique<vms_common::rest_collection::Client>(owner);
        servers = std::make_shared<FailoverUpdatesBenchServers>(
            client.get(), &receiver, std::make_shared<BackupService>(client.get(), &receiver),
            std::make_shared<ManualTakeoverRestoreService>(client.get(), &receiver));
        servers->subscribe();
        client->connect("/failover/v1/notifications");
        ready = waitFor([&] { return owner.connected && servers->model().rowCount() == 2; });
    }
    // Sleeps in the event loop until done, woken by each event, or the limit's timer: processEvents with a
    // time limit drops WaitForMoreEvents and returns at once when nothing is queued, so a loop over it spun
    // the UI thread while the updates travelled, counted as the candidate's CPU time.
    bool waitFor(const std::function<bool()>& done)
    {
        bool late = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&late] { late = true; });
        limit.start(60000);
        while (!done()) {
            if (late) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    FailoverUpdatesBenchReceiver receiver;
    FailoverUpdatesBenchOwner owner;
    std::unique_ptr<vexor::test::HttpStandin> standin;
    std::unique_ptr<vms_common::rest_collection::Client> client;
    std::shared_ptr<FailoverUpdatesBenchServers> servers;
    bool ready = false;
};

FailoverUpdatesBenchSite& failoverUpdatesBenchSite()
{
    static FailoverUpdatesBenchSite* site = new FailoverUpdatesBenchSite();
    return *site;
}

void BM_FailoverUpdateNotifications(benchmark::State& state)
{
    FailoverUpdatesBenchSite& site = failoverUpdatesBenchSite();
    if (!site.ready) {
        state.SkipWithError("the failover stand-in did not come up");
        return;
    }
    const std::string burst = failoverUpdatesBenchBurst("1", kFailoverUpdatesBenchHref, kFailoverUpdatesBenchCount);
    const std::string marker = failoverUpdatesBenchBurst("2", kFailoverUpdatesBenchMarkerHref, 1);
    for (auto _ : state) {
        const int target = site.servers->markers + 1;
        int status = 0;
        std::string reply;
        if (!vexor::test::plainHttpExchange(site.standin->port(), "POST", "/_burst", burst, status, reply) ||
            !vexor::test::plainHttpExchange(site.standin->port(), "POST", "/_burst", marker, status, reply) ||
            !site.waitFor([&] { return site.servers->markers >= target; })) {
            state.SkipWithError("the updates did not arrive");
            break;
        }
    }
    state.counters["updates"] = kFailoverUpdatesBenchCount;
}

void BM_CurlKeepAliveSameHref(benchmark::State& state)
{
    FailoverUpdatesBenchSite& site = failoverUpdatesBenchSite();
    if (!site.ready) {
        state.SkipWithError("the failover stand-in did not come up");
        return;
    }
    BenchCurlFetch fetch(site.standin->url(kFailoverUpdatesBenchHref));
    std::string body;
    for (auto _ : state) {
        for (int i = 0; i < kFailoverUpdatesBenchCount; ++i) {
            if (!fetch.get(body)) {
                state.SkipWithError("transfer failed");
                return;
            }
        }
        benchmark::DoNotOptimize(body.size());
    }
    state.counters["updates"] = kFailoverUpdatesBenchCount;
}

}  // namespace

BENCHMARK(BM_FailoverUpdateNotifications)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlKeepAliveSameHref)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
