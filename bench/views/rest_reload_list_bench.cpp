// A collection of 10,000 edge servers reloaded and shown in a list (the names column of a QListView, laid
// out and painted offscreen): through the data service (the repository's reload into its table model)
// against what a careful engineer would write without it: one reused libcurl handle fetching the same body
// from the same lighttpd, nlohmann::json::parse, and a QStandardItemModel of the same twelve columns and
// strings in the same kind of list. Both run synchronously; the transfer may run on the HTTP client's own
// thread, so the figure to compare is the process CPU time per reload ("cpu_ms", all threads) beside the
// wall time.
//
// Needs /usr/sbin/lighttpd; run: build-rel/bench/rest_reload_list_bench
#include "bench/bench_curl_fetch.h"
#include "bench/bench_edge_servers.h"
#include "bench/bench_lighttpd.h"
#include "bench/bench_offscreen_app.h"
#include "client/views/rest/rest_data_service.h"
#include "common/http/client/http_curl_client.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"

#include <QApplication>
#include <QListView>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <string>

namespace {

constexpr int kReloadBenchRecords = 10000;
// The table model's columns: the records' members in name order.
const char* const kReloadBenchColumns[] = {"authorised", "bandwidth", "host",      "href",      "id",   "name",
                                           "password",   "port",      "retention", "threshold", "type", "username"};
constexpr int kReloadBenchNameColumn = 5;

QApplication& reloadBenchApplication()
{
    return benchOffscreenApplication("rest_reload_list_bench");
}

BenchLighttpd& reloadBenchServer()
{
    static BenchLighttpd instance("servers.json", benchEdgeServersBody(kReloadBenchRecords));
    return instance;
}

double reloadBenchProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Lays the list out and paints it, as showing it does.
void reloadBenchShow(QListView& list)
{
    QApplication::processEvents();
    list.viewport()->repaint();
}

void BM_DataServiceReloadShownInList(benchmark::State& state)
{
    reloadBenchApplication();
    if (!reloadBenchServer().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    auto model =
        std::make_unique<vms_common::repositories::TableModel<vms_common::data_dict::resources::EdgeServers>>();
    model->setName("edgeservers");
    model->setUrl(reloadBenchServer().url());
    ClientUnitOfWork::instance().setRepository(
        vms_common::openapi::makeRepository(std::make_shared<vms_common::http::client::CurlClient>(true),
                                            std::move(model)),
        "edgeservers");
    DataService service("edgeservers");
    QListView list;
    list.setModel(service.model());
    list.setModelColumn(kReloadBenchNameColumn);
    list.resize(400, 600);
    list.show();
    const double cpuStart = reloadBenchProcessCpuMs();
    for (auto _ : state) {
        int status = -1;
        service.reload({}, {}, [&](int s, const std::string&) { status = s; });
        reloadBenchShow(list);
        if (status != 0 || service.model()->rowCount() != kReloadBenchRecords) {
            state.SkipWithError("reload failed");
            break;
        }
    }
    state.counters["cpu_ms"] = (reloadBenchProcessCpuMs() - cpuStart) / static_cast<double>(state.iterations());
    list.setModel(nullptr);
    ClientUnitOfWork::instance().reset();
}

QString reloadBenchText(const nlohmann::json& value)
{
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return value.is_null() ? QString() : QString::fromStdString(value.dump());
}

void BM_CurlJsonStandardModelShownInList(benchmark::State& state)
{
    reloadBenchApplication();
    if (!reloadBenchServer().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    QStandardItemModel model;
    QListView list;
    list.setModel(&model);
    list.resize(400, 600);
    list.show();
    BenchCurlFetch fetch(reloadBenchServer().url() + "?offset=0&limit=10000");
    std::string body;
    const double cpuStart = reloadBenchProcessCpuMs();
    for (auto _ : state) {
        if (!fetch.get(body)) {
            state.SkipWithError("transfer failed");
            break;
        }
        const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
        if (document.is_discarded() || !document.contains("items")) {
            state.SkipWithError("parse failed");
            break;
        }
        model.clear();
        model.setColumnCount(12);
        for (const nlohmann::json& item : document["items"]) {
            QList<QStandardItem*> row;
            for (const char* column : kReloadBenchColumns) {
                row.append(new QStandardItem(reloadBenchText(item.contains(column) ? item[column] : nlohmann::json())));
            }
            model.appendRow(row);
        }
        list.setModelColumn(kReloadBenchNameColumn);
        reloadBenchShow(list);
    }
    state.counters["cpu_ms"] = (reloadBenchProcessCpuMs() - cpuStart) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_DataServiceReloadShownInList)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CurlJsonStandardModelShownInList)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
