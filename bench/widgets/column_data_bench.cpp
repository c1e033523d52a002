// Reading a cell by column name (columnData: the column of the name, then the cell) against reading it by position,
// on the standard item model and on a light table model of the kind the REST lists use.
#include "client/widgets/helpers/ui_helpers.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBenchRows = 1000;
constexpr int kBenchColumns = 12;
constexpr int kBenchColumn = 9;  // "Uid", near the end as record tables have it

QStringList benchHeaders()
{
    QStringList headers;
    for (int c = 0; c < kBenchColumns; ++c) {
        headers.append(c == kBenchColumn ? QStringLiteral("Uid") : QStringLiteral("Column%1").arg(c));
    }
    return headers;
}

// Cells computed on the fly, headers from a list: the cost is the lookup, not the storage.
class BenchTableModel : public QAbstractTableModel {
public:
    BenchTableModel() : headers_(benchHeaders()) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kBenchRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kBenchColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole) {
            return QVariant();
        }
        return index.row() * kBenchColumns + index.column();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return QVariant();
        }
        return headers_.value(section);
    }

private:
    QStringList headers_;
};

std::unique_ptr<QStandardItemModel> benchStandardModel()
{
    auto model = std::make_unique<QStandardItemModel>(kBenchRows, kBenchColumns);
    model->setHorizontalHeaderLabels(benchHeaders());
    for (int r = 0; r < kBenchRows; ++r) {
        for (int c = 0; c < kBenchColumns; ++c) {
            model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        }
    }
    return model;
}

template <typename Model>
void benchByName(benchmark::State& state, Model& model)
{
    const QString name = QStringLiteral("Uid");
    for (auto _ : state) {
        for (int r = 0; r < kBenchRows; ++r) {
            benchmark::DoNotOptimize(columnData(model.index(r, 0), name));
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}

template <typename Model>
void benchByPosition(benchmark::State& state, Model& model)
{
    for (auto _ : state) {
        for (int r = 0; r < kBenchRows; ++r) {
            benchmark::DoNotOptimize(model.index(r, kBenchColumn).data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}

void BM_ColumnDataStandardModel(benchmark::State& state)
{
    auto model = benchStandardModel();
    benchByName(state, *model);
}
BENCHMARK(BM_ColumnDataStandardModel)->MeasureProcessCPUTime();

void BM_IndexDataStandardModel(benchmark::State& state)
{
    auto model = benchStandardModel();
    benchByPosition(state, *model);
}
BENCHMARK(BM_IndexDataStandardModel)->MeasureProcessCPUTime();

void BM_ColumnDataTableModel(benchmark::State& state)
{
    BenchTableModel model;
    benchByName(state, model);
}
BENCHMARK(BM_ColumnDataTableModel)->MeasureProcessCPUTime();

void BM_IndexDataTableModel(benchmark::State& state)
{
    BenchTableModel model;
    benchByPosition(state, model);
}
BENCHMARK(BM_IndexDataTableModel)->MeasureProcessCPUTime();

}  // namespace
