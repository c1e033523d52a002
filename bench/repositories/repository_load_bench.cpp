// A collection of 10,000 edge servers (about 2 MB of JSON) loaded from lighttpd on 127.0.0.1: through a
// repository's reload (CurlClient, the member-map reader, records copied into a table model with one row
// insertion) against the reference a careful engineer would write without the repository: one reused
// libcurl easy handle fetching into a string and nlohmann::json::parse of it. Both are synchronous over
// one kept-alive connection; the reference stops at the parsed document, so the ratio is the price of
// typed records in a Qt model.
//
// Needs /usr/sbin/lighttpd; run: build/bench/repositories_bench
#include "bench/bench_lighttpd.h"
#include "common/http/client/http_curl_client.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

constexpr int kRecords = 10000;

std::string collectionText()
{
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kRecords; ++i) {
        items.push_back({{"id", "server-" + std::to_string(i)},
                         {"href", "/edge/servers/server-" + std::to_string(i)},
                         {"type", "edgeservers"},
                         {"name", "Edge server " + std::to_string(i)},
                         {"host", "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)},
                         {"username", "admin"},
                         {"port", 443 + i % 7},
                         {"retention", 168},
                         {"bandwidth", 10000000},
                         {"authorised", i % 2 == 0},
                         {"threshold", 120}});
    }
    return nlohmann::json{{"count", kRecords}, {"items", items}}.dump();
}

// lighttpd serving the collection as one file, for the whole program.
BenchLighttpd& loadServer()
{
    static BenchLighttpd instance("servers.json", collectionText());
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

size_t loadBenchAppend(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void CurlAndJsonParse(benchmark::State& state)
{
    if (!loadServer().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    CURL* easy = curl_easy_init();
    std::string body;
    const std::string url = loadServer().url();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &loadBenchAppend);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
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
    curl_easy_cleanup(easy);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(CurlAndJsonParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
