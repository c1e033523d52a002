// The failover server's log on the Status tab: 50,000 lines (stamps in shuffled order) arriving one by one
// into the log model under its natural-order proxy, sorted newest first, with a list view attached. The
// reference does the same work the plain way: the same lines, already in local time, each appended as one
// QStandardItem row under a QSortFilterProxyModel that compares with QCollator in numeric mode, sorted
// descending with a list view attached.
//
// Both sides insert each line as one row with its text, so the proxy places it once and rebuilds its row
// map once per line, the same on both (at 50,000 lines about 1.45 s of each side's CPU). Appending to a
// QStringListModel instead (insertRows, then setData) made the proxy place an empty row and then move it on
// the data change, three rebuilds per line: that reference spent 87 % of its time there rather than in its
// comparisons, and its ratio to ours moved with the machine's load.
//
// Reports CPU time (everything runs on this thread). Run interleaved:
//   build/bench/admin_bench --benchmark_filter="BM_FailoverLogLines|BM_CollatorStandardItemLines"
//     --benchmark_enable_random_interleaving=true --benchmark_repetitions=3
#include "bench/bench_offscreen_app.h"
#include "client/admin/failover/failover_logger_service.h"
#include "client/views/rest/rest_user_proxy_model.h"

#include <QCollator>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFailoverLogBenchLines = 50000;

// Lines "2024-03-05 hh:mm:ss.zzz - message n" with stamps in a shuffled order, and the same lines with
// their stamps already in local time.
struct FailoverLogBenchLines {
    FailoverLogBenchLines()
    {
        benchOffscreenApplication("failover_log_bench");
        for (int i = 0; i < kFailoverLogBenchLines; ++i) {
            const int second = (i * 7919) % kFailoverLogBenchLines;
            char stamp[64];
            std::snprintf(stamp, sizeof stamp, "2024-03-05 %02d:%02d:%02d.%03d", 10 + second / 3600 % 12,
                          second / 60 % 60, second % 60, i % 1000);
            const std::string line =
                std::string(stamp) + " - recording server " + std::to_string(i % 40) + " answered the watchdog";
            utc.push_back(line);
            local.push_back(FailoverLoggerModel::localLine(line));
        }
    }
    std::vector<std::string> utc;
    QStringList local;
};

const FailoverLogBenchLines& failoverLogBenchLines()
{
    static const FailoverLogBenchLines* lines = new FailoverLogBenchLines();
    return *lines;
}

void BM_FailoverLogLines(benchmark::State& state)
{
    const FailoverLogBenchLines& lines = failoverLogBenchLines();
    for (auto _ : state) {
        FailoverLoggerModel model;
        UserProxyModel proxy;
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder);
        QListView view;
        view.setModel(&proxy);
        for (const std::string& text : lines.utc) {
            vms_common::failover::Logger line;
            line.logger = text;
            model.appendRecord(std::move(line));
        }
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["lines"] = kFailoverLogBenchLines;
}

class FailoverLogBenchCollatorProxy : public QSortFilterProxyModel {
public:
    FailoverLogBenchCollatorProxy()
    {
        collator_.setNumericMode(true);
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        return collator_.compare(left.data().toString(), right.data().toString()) < 0;
    }

private:
    QCollator collator_;
};

void BM_CollatorStandardItemLines(benchmark::State& state)
{
    const FailoverLogBenchLines& lines = failoverLogBenchLines();
    for (auto _ : state) {
        QStandardItemModel model;
        FailoverLogBenchCollatorProxy proxy;
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder);
        QListView view;
        view.setModel(&proxy);
        for (const QString& text : lines.local) {
            model.appendRow(new QStandardItem(text));
        }
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["lines"] = kFailoverLogBenchLines;
}

}  // namespace

BENCHMARK(BM_FailoverLogLines)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollatorStandardItemLines)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
