// The statistics page filled with 10,000 device records and its "Overall" row, in place (the row count
// stays, as between two statistics messages of one server): sorting, formatting every figure, keeping the
// unrounded values and summing them. The reference is a bare QTableWidget of the same shape given the same
// texts (made once beforehand), bold last row included: what the table itself costs.
//
// Reports CPU time (everything runs on this thread). Run interleaved:
//   build/bench/statistics_fill_bench --benchmark_enable_random_interleaving=true --benchmark_repetitions=5
#include "bench/bench_offscreen_app.h"
#include "client/admin/statistics_page.h"
#include "common/model/analytics/statistics/process_statistics.h"

#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TProcessStatistics;

constexpr int kStatisticsBenchRecords = 10000;

std::vector<std::unique_ptr<TProcessStatistics>> statisticsBenchRecords()
{
    std::vector<std::unique_ptr<TProcessStatistics>> records;
    for (int i = 0; i < kStatisticsBenchRecords; ++i) {
        auto record = std::make_unique<TProcessStatistics>();
        // 7919 shares no factor with 10000, so i * 7919 % 10000 gives each record a different
        // number in scrambled order: 0, 7919, 5838, 3757. A record count divisible by 7919 would
        // make the names repeat.
        record->name = "Camera " + std::to_string((i * 7919) % kStatisticsBenchRecords);
        record->deviceId = i + 1;
        record->keyAverage(0).setLastAverage(25.0F + static_cast<float>(i % 7) * 0.1F);
        record->liveByteAverage.setLastAverage(250000.0F + static_cast<float>(i));
        record->storeDataAverage.setLastAverage(200000.0F);
        record->inputDataAverage.setLastAverage(260000.0F);
        record->outputDataAverage.setLastAverage(90000.0F);
        record->livePercentage = 99.5F;
        // The int64_t factor makes the product 64-bit: at i = 99 it is 123456789 * 100 =
        // 12345678900, too large for a 32-bit int.
        record->diskUsed = int64_t{123456789} * (i % 100 + 1);
        record->firstImage = kova::TDateTime(45000.0 + i % 30);
        record->lastImage = kova::TDateTime(45280.25);
        records.push_back(std::move(record));
    }
    return records;
}

// The constructor fills the page once, copies the resulting cell texts and gives the reference
// table the same shape, so both benchmarks start with their rows and items in place. list only
// borrows the pointers that records owns, so records must neither shrink nor be replaced while
// list is in use.
struct StatisticsBenchFixture {
    StatisticsBenchFixture()
    {
        records = statisticsBenchRecords();
        for (const auto& record : records) {
            list.push_back(record.get());
        }
        page = std::make_unique<TfoStatistics>();
        page->showAvgFrameSize = true;
        page->initialize();
        fillStatistics(*page, list);
        auto* table = page->findChild<QTableWidget*>("twStatistics");
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column) {
                // item() returns null for a cell that was never given an item, so this relies on
                // the fill above having set one in every cell, the last row included.
                cells.append(table->item(row, column)->text());
            }
            texts.push_back(cells);
        }
        reference.setColumnCount(table->columnCount());
        reference.setRowCount(table->rowCount());
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                auto* item = new QTableWidgetItem();
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                reference.setItem(row, column, item);
            }
        }
    }

    // Members are initialised in this order and before the constructor's body, and reference is
    // itself a widget, so this must stay ahead of it: Qt aborts when a widget is created without a
    // QApplication.
    QApplication& app = benchOffscreenApplication("statistics_fill_bench");  // before the first widget
    std::vector<std::unique_ptr<TProcessStatistics>> records;
    std::vector<const TProcessStatistics*> list;
    std::unique_ptr<TfoStatistics> page;
    std::vector<QStringList> texts;
    QTableWidget reference;
};

StatisticsBenchFixture& statisticsBenchFixture()
{
    // Built on the first call and shared by both benchmarks, so the setup stays outside the timed
    // loops and is not done at all when a filter leaves both out. Never deleted, so no widget of
    // the fixture is torn down during static destruction at exit.
    static StatisticsBenchFixture* fixture = new StatisticsBenchFixture();
    return *fixture;
}

void BM_StatisticsPageFill(benchmark::State& state)
{
    StatisticsBenchFixture& fixture = statisticsBenchFixture();
    for (auto _ : state) {
        fillStatistics(*fixture.page, fixture.list);
        benchmark::DoNotOptimize(fixture.page->rowCount());
    }
    state.counters["rows"] = fixture.page->rowCount();
}

void BM_BareTableSameTexts(benchmark::State& state)
{
    StatisticsBenchFixture& fixture = statisticsBenchFixture();
    QTableWidget& table = fixture.reference;
    for (auto _ : state) {
        const int last = table.rowCount() - 1;
        for (int row = 0; row <= last; ++row) {
            const QStringList& cells = fixture.texts[static_cast<size_t>(row)];
            for (int column = 0; column < table.columnCount(); ++column) {
                table.item(row, column)->setText(cells[column]);
            }
        }
        // A copy of the table's font, so only the items of the last row turn bold and the other
        // rows keep the plain font.
        QFont bold = table.font();
        bold.setWeight(75);
        for (int column = 0; column < table.columnCount(); ++column) {
            table.item(last, column)->setFont(bold);
        }
        table.setRowHeight(last, 50);
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.counters["rows"] = table.rowCount();
}

}  // namespace

BENCHMARK(BM_StatisticsPageFill)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTableSameTexts)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
