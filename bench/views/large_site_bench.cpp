// The list models of a large site, each against the same work done once:
//
// - SearchValuePaints: a search result whose value is 400 KB (20,000 counting-zone parts, translated by the
//   views tests' German catalogue) shown by a table through 20 paints (20 data() calls for its value cell),
//   against one translateValue of the value, the work a paint needs at most once.
// - DeviceListFill: 10,000 devices of 10 servers added to the device list model, against the same devices
//   appended to a bare list model over a plain device list, with one hash-set look-up each for the
//   duplicate check. The reference announces each row it appends (beginInsertRows, endInsertRows), as
//   every list model appended row by row must so that its views and proxies follow: Qt's part of that is
//   some 600 instructions a row, twice the rest of the work, and a reference that left it out measured
//   Qt's announcements rather than the device list model's own work.
//
// Candidate and reference run interleaved in each round, timed in thread CPU time (the machine is shared);
// the counter "cpu_ratio" is candidate / reference. Building the devices is not timed.
#include "bench/bench_instructions.h"
#include "client/views/devices/device_list_models.h"
#include "client/views/search/search_results_table_model.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include "bench/bench_offscreen_app.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QTranslator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using vms_common::kova_core::TDeviceSettings;

constexpr int kLargeSitePaints = 20;
constexpr int kLargeSiteDevices = 10000;

double largeSiteThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The application and the catalogue the model's translator reads, once per process.
void largeSiteCatalogue()
{
    benchOffscreenApplication("views_bench");
    static QTranslator catalogue;
    static const bool loaded =
        catalogue.load(QStringLiteral(VEXOR_LARGE_SITE_BENCH_QM)) && QCoreApplication::installTranslator(&catalogue);
    if (!loaded) {
        std::fprintf(stderr, "catalogue %s not loaded\n", VEXOR_LARGE_SITE_BENCH_QM);
    }
}

void SearchValuePaints(benchmark::State& state)
{
    largeSiteCatalogue();
    std::string value;
    for (int i = 0; i < 20000; ++i) {
        value += "Zone A, Type=Person, ";
    }
    auto signal = std::make_shared<vms_common::kova_core_client::SignalViewer>();
    for (const std::string& text : {std::string("2024-03-01 10:20:30"), std::string("Main server"), std::string("Gate"),
                                    std::string("Counting"), value}) {
        signal->addDisplayText(text);
    }
    const std::vector<KovaSearchResultsTableModel::Result> results = {signal};
    double candidate = 0;
    double reference = 0;
    for (auto _ : state) {
        KovaSearchResultsTableModel model;
        model.setResults(&results);
        vexor::bench::markSideStart();
        const double start = largeSiteThreadSeconds();
        for (int paint = 0; paint < kLargeSitePaints; ++paint) {
            benchmark::DoNotOptimize(model.data(model.index(0, 4)));
        }
        const double painted = largeSiteThreadSeconds();
        vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
        benchmark::DoNotOptimize(QString::fromStdString(model.translateValue(value)));
        const double translated = largeSiteThreadSeconds();
        vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        candidate += painted - start;
        reference += translated - painted;
    }
    state.counters["cpu_ratio"] = candidate / reference;
    state.counters["paints_ms"] = candidate * 1000.0 / static_cast<double>(state.iterations());
    state.counters["once_ms"] = reference * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(SearchValuePaints)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

std::vector<std::unique_ptr<TDeviceSettings>> largeSiteDevices()
{
    std::vector<std::unique_ptr<TDeviceSettings>> devices;
    devices.reserve(kLargeSiteDevices);
    for (int i = 0; i < kLargeSiteDevices; ++i) {
        auto device = std::make_unique<TDeviceSettings>();
        device->serverId = static_cast<uint64_t>(i % 10);
        device->id->setValue(i / 10);
        devices.push_back(std::move(device));
    }
    return devices;
}

struct LargeSiteKeyHash {
    size_t operator()(const std::pair<uint64_t, int32_t>& key) const
    {
        return std::hash<uint64_t>()(key.first * 1000003u ^ static_cast<uint32_t>(key.second));
    }
};

// The least a list model appending devices one at a time does: the duplicate check and the announced row.
class LargeSiteBareListModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : list.count();
    }
    QVariant data(const QModelIndex& /*index*/, int /*role*/) const override { return {}; }

    void append(std::unique_ptr<TDeviceSettings>& device)
    {
        if (!keys.emplace(device->serverId, device->id->getValue()).second) {
            return;
        }
        const int row = list.count();
        beginInsertRows(QModelIndex(), row, row);
        list.add(device.release());
        endInsertRows();
    }

    vms_common::kova_core_client::TDeviceSettingsList list{true, true};
    std::unordered_set<std::pair<uint64_t, int32_t>, LargeSiteKeyHash> keys;
};

void DeviceListFill(benchmark::State& state)
{
    largeSiteCatalogue();
    double candidate = 0;
    double reference = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<TDeviceSettings>> forModel = largeSiteDevices();
        std::vector<std::unique_ptr<TDeviceSettings>> forList = largeSiteDevices();
        ViewerPanelDeviceListModel model;
        LargeSiteBareListModel bare;

        vexor::bench::markSideStart();
        const double start = largeSiteThreadSeconds();
        for (std::unique_ptr<TDeviceSettings>& device : forModel) {
            model.addDevice(std::move(device));
        }
        const double filled = largeSiteThreadSeconds();
        vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
        for (std::unique_ptr<TDeviceSettings>& device : forList) {
            bare.append(device);
        }
        const double appended = largeSiteThreadSeconds();
        vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        benchmark::DoNotOptimize(model.rowCount() + bare.rowCount());
        candidate += filled - start;
        reference += appended - filled;
    }
    state.counters["cpu_ratio"] = candidate / reference;
    state.counters["model_ms"] = candidate * 1000.0 / static_cast<double>(state.iterations());
    state.counters["once_ms"] = reference * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(DeviceListFill)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

}  // namespace
