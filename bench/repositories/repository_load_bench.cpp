// A collection of 10,000 edge servers (about 2 MB of JSON) loaded from lighttpd on 127.0.0.1: through a
// repository's reload (CurlClient, the member-map reader, records copied into a table model with one row
// insertion) against the reference a careful engineer would write without the repository: one reused
// libcurl easy handle fetching into a string and nlohmann::json::parse of it. Both are synchronous over
// one kept-alive connection; the reference stops at the parsed document, so the ratio is the price of
// typed records in a Qt model.
//
// Needs /usr/sbin/lighttpd; run: build/bench/repositories_bench
#include "bench/bench_curl_fetch.h"
#include "bench/bench_edge_servers.h"
#include "bench/bench_lighttpd.h"
#include "common/http/client/http_curl_client.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

constexpr int kRecords = 10000;

// lighttpd serving the collection as one file, for the whole program.
BenchLighttpd& loadServer()
{
    static BenchLighttpd instance("servers.json", benchEdgeServersBody(kRecords));
    return instance;
}

void RepositoryReload(benchmark::State& state)
{
    if (!loadServer().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    auto model =
        std::make_unique<vms_common::repositories::TableModel<vms_common::data_dict::resources::EdgeServers>>();
    auto* view = model.get();
    auto repository = vms_common::openapi::makeRepository(std::make_shared<vms_common::http::client::CurlClient>(true),
                                                          std::move(model));
    for (auto _ : state) {
        vms_common::data_dict::resources::ErrorResponse error;
        if (!repository->reload(loadServer().url(), "application/json", error) || view->count() != kRecords) {
            state.SkipWithError("reload failed");
            return;
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(RepositoryReload)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void CurlAndJsonParse(benchmark::State& state)
{
    if (!loadServer().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    BenchCurlFetch fetch(loadServer().url());
    std::string body;
    for (auto _ : state) {
        if (!fetch.get(body)) {
            state.SkipWithError("transfer failed");
            break;
        }
        const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
        if (document.is_discarded() || document["items"].size() != kRecords) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(CurlAndJsonParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
