// The monitor bar's drop-down with 200 monitors: the rows rebuilt on a model's code 2 and refreshed in place
// on code 3, against a QListWidget with the same rows (a 200 x 50 widget of number, picture, name and
// layout labels per monitor, the same texts and the same elided names) built and refreshed by hand.
#include "bench/bench_offscreen_app.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/monitor_drop_down.h"

#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDropDownBenchMonitors = 200;

MonitorsModel& dropDownBenchModel()
{
    static MonitorsModel* model = [] {
        auto* made = new MonitorsModel();
        for (int i = 0; i < kDropDownBenchMonitors; ++i) {
            auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
            monitor->setTag(std::to_string(i));
            monitor->setType(ILayoutMonitorView::kDecoder);
            monitor->setName("Decoder station number " + std::to_string(i + 1));
            monitor->setAddress("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
            monitor->setActive(true);
            made->monitors.Add(monitor);
        }
        made->numberMonitors();
        made->setSelectedMonitor("7");
        return made;
    }();
    return *model;
}

// A plain row: the same labels as the drop-down's row, filled the same way.
struct DropDownBenchRow {
    QWidget* widget = nullptr;
    QLabel* number = nullptr;
    QLabel* picture = nullptr;
    QLabel* name = nullptr;
    QLabel* layout = nullptr;
};

DropDownBenchRow dropDownBenchMakeRow()
{
    DropDownBenchRow row;
    row.widget = new QWidget();
    row.widget->setFixedSize(200, 50);
    auto* box = new QHBoxLayout(row.widget);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    auto* left = new QWidget(row.widget);
    left->setMaximumWidth(59);
    row.number = new QLabel(left);
    row.number->setGeometry(16, 17, 18, 13);
    row.picture = new QLabel(left);
    row.picture->setGeometry(14, 16, 22, 18);
    box->addWidget(left);
    auto* right = new QWidget(row.widget);
    auto* column = new QVBoxLayout(right);
    row.name = new QLabel(right);
    row.name->setFixedWidth(141);
    row.layout = new QLabel(right);
    row.layout->setFixedWidth(141);
    column->addWidget(row.name);
    column->addWidget(row.layout);
    box->addWidget(right);
    return row;
}

void dropDownBenchFillRow(DropDownBenchRow& row, TKovaMonitor* monitor)
{
    row.number->setText(QString::number(monitor->number()));
    row.widget->setToolTip(QStringLiteral("Decoder: %1").arg(QString::fromStdString(monitor->address())));
    row.name->setText(
        QFontMetrics(row.name->font())
            .elidedText(QString::fromStdString(monitor->name()), Qt::ElideMiddle, row.name->width() - 13));
    row.layout->setText(QStringLiteral("-"));
    const bool selected = monitor->isSelected();
    row.number->setStyleSheet(selected ? QStringLiteral("color: #C2CD23;") : QStringLiteral("color: #9A9A9A;"));
    row.picture->setProperty("state", selected ? QStringLiteral("selected") : QStringLiteral("idle"));
    row.widget->setEnabled(monitor->isActive());
}

class DropDownBenchReference {
public:
    void rebuild(const MonitorsModel& model)
    {
        list_.clear();
        rows_.clear();
        for (int i = 0; i < model.getMonitorCount(); ++i) {
            DropDownBenchRow row = dropDownBenchMakeRow();
            dropDownBenchFillRow(row, model.getMonitor(i));
            auto* item = new QListWidgetItem();
            item->setSizeHint(row.widget->size());
            list_.addItem(item);
            list_.setItemWidget(item, row.widget);
            rows_.push_back(row);
        }
    }
    void refresh(const MonitorsModel& model)
    {
        for (size_t i = 0; i < rows_.size(); ++i) {
            dropDownBenchFillRow(rows_[i], model.getMonitor(static_cast<int>(i)));
        }
    }
    QListWidget& list() { return list_; }

private:
    QListWidget list_;
    std::vector<DropDownBenchRow> rows_;
};

void BM_MonitorDropDownRebuild(benchmark::State& state)
{
    benchOffscreenApplication("monitors_bench");
    MonitorsModel& model = dropDownBenchModel();
    MonitorDropDownButton button;
    for (auto _ : state) {
        button.popup().list()->update(&model, MonitorsModel::kMonitorsAdded);
        benchmark::DoNotOptimize(button.popup().list()->count());
    }
}

void BM_PlainListWidgetRebuild(benchmark::State& state)
{
    benchOffscreenApplication("monitors_bench");
    MonitorsModel& model = dropDownBenchModel();
    DropDownBenchReference reference;
    for (auto _ : state) {
        reference.rebuild(model);
        benchmark::DoNotOptimize(reference.list().count());
    }
}

void BM_MonitorDropDownRefresh(benchmark::State& state)
{
    benchOffscreenApplication("monitors_bench");
    MonitorsModel& model = dropDownBenchModel();
    MonitorDropDownButton button;
    button.popup().list()->update(&model, MonitorsModel::kMonitorsAdded);
    for (auto _ : state) {
        button.popup().list()->update(&model, MonitorsModel::kMonitorDataChanged);
        benchmark::DoNotOptimize(button.popup().height());
    }
}

void BM_PlainListWidgetRefresh(benchmark::State& state)
{
    benchOffscreenApplication("monitors_bench");
    MonitorsModel& model = dropDownBenchModel();
    DropDownBenchReference reference;
    reference.rebuild(model);
    for (auto _ : state) {
        reference.refresh(model);
        benchmark::DoNotOptimize(reference.list().count());
    }
}

}  // namespace

BENCHMARK(BM_MonitorDropDownRebuild)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListWidgetRebuild)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonitorDropDownRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListWidgetRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
