// Drawing a week of 200 event occurrences: the week view's update, which finds each occurrence's slots by
// comparing the slots' start texts, against the same drawing with the covered slots computed as integer
// slot indexes (the slot that holds the start, then every slot that starts before the end). Both paint
// the same cells of the same kind of table; two models alternate so that every update redraws.
#include <benchmark/benchmark.h>

#include <QTableWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "bench/bench_offscreen_app.h"
#include "client/plugins/calendar/plugin_calendar_week_view.h"

namespace {

constexpr int kPwvEntries = 200;
constexpr int kPwvSlots = 7 * 48;
const double kPwvWeekStart = 45418.0;  // Monday 2024-05-06

PluginCalendarWeekModel pwvModel(int shift)
{
    PluginCalendarWeekModel model;
    for (int day = 0; day < 7; ++day) {
        model.dates.push_back(kPwvWeekStart + day);
    }
    for (int i = 0; i < kPwvEntries; ++i) {
        PluginCalendarWeekEvent event;
        event.id = i + 1;
        event.key = i;
        event.summary = "event " + std::to_string(i);
        // Starts on the quarter hours of the week, lengths from 15 minutes to 3 hours.
        const int quarter = (i * 97 + shift * 13) % (7 * 96);
        event.start = kPwvWeekStart + quarter / 96.0;
        event.end = event.start + ((i % 12) + 1) / 96.0;
        model.events.push_back(event);
    }
    return model;
}

QColor pwvShade(int row)
{
    return row % 2 == 0 ? QColor(0x33, 0x33, 0x33) : QColor(0x30, 0x30, 0x30);
}

// The reference drawing: the view's clearing and painting, the covered slots by integer arithmetic.
void pwvDrawByIndex(QTableWidget& table, const std::vector<PluginCalendarWeekEvent>& events, const QColor& accent)
{
    for (int column = 0; column < 7; ++column) {
        for (int row = 0; row < 48; ++row) {
            QTableWidgetItem* item = table.item(row, column);
            if (!item->text().isEmpty()) {
                item->setText(QString());
            }
            if (!item->toolTip().isEmpty()) {
                item->setToolTip(QString());
                item->setData(PluginCalendarWeekView::kKeyRole, QVariant());
            }
            if (item->background().color() == accent) {
                item->setBackground(pwvShade(row));
            }
        }
    }
    for (const PluginCalendarWeekEvent& event : events) {
        // Whole minutes from the week's start, as the slot texts hold them.
        const long start = std::lround((event.start.value() - kPwvWeekStart) * 1440);
        const long end = std::lround((event.end.value() - kPwvWeekStart) * 1440);
        const long holding = start >= 0 ? start / 30 : -1;
        std::vector<long> covered;
        for (long slot = std::max(0L, holding); slot < kPwvSlots && slot * 30 < std::max(end, start + 1); ++slot) {
            if (slot == holding || (slot * 30 >= start && slot * 30 < end)) {
                covered.push_back(slot);
            }
        }
        bool first = true;
        // The view visits column by column, then row by row: the same order as the slot index.
        for (long slot : covered) {
            QTableWidgetItem* item = table.item(static_cast<int>(slot % 48), static_cast<int>(slot / 48));
            if (first) {
                first = false;
                item->setText(QString::fromStdString(event.summary));
                item->setTextAlignment(Qt::AlignCenter);
                item->setForeground(Qt::black);
                QFont font = item->font();
                font.setWeight(75);
                item->setFont(font);
            }
            item->setBackground(accent);
            item->setToolTip(QString::number(event.id));
            item->setData(PluginCalendarWeekView::kKeyRole, event.key);
        }
    }
}

std::set<std::pair<int, int>> pwvCovered(QTableWidget& table, const QColor& accent)
{
    std::set<std::pair<int, int>> cells;
    for (int column = 0; column < 7; ++column) {
        for (int row = 0; row < 48; ++row) {
            if (table.item(row, column)->background().color() == accent) {
                cells.insert({column, row});
            }
        }
    }
    return cells;
}

// A table like the view's: 7 by 48 items in their row shades.
void pwvFillTable(QTableWidget& table)
{
    table.setColumnCount(7);
    table.setRowCount(48);
    for (int row = 0; row < 48; ++row) {
        for (int column = 0; column < 7; ++column) {
            auto* item = new QTableWidgetItem;
            item->setBackground(pwvShade(row));
            table.setItem(row, column, item);
        }
    }
}

void BM_WeekViewUpdate200(benchmark::State& state)
{
    benchOffscreenApplication("plugins_bench");
    PluginCalendarWeekModel models[2] = {pwvModel(0), pwvModel(1)};
    PluginCalendarWeekModel model = models[0];
    PluginCalendarWeekView view;
    view.setModel(&model);
    // The reference must cover exactly the cells the view covers.
    QTableWidget reference;
    pwvFillTable(reference);
    pwvDrawByIndex(reference, model.events, view.eventColour());
    auto* table = view.findChild<QTableWidget*>("tableWidget");
    if (table == nullptr || pwvCovered(*table, view.eventColour()) != pwvCovered(reference, view.eventColour())) {
        std::fprintf(stderr, "the two drawings cover different slots\n");
        std::abort();
    }
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        model.events = models[turn].events;
        model.notifyViews();
        benchmark::DoNotOptimize(table->item(0, 0));
    }
    view.setModel(nullptr);
}
BENCHMARK(BM_WeekViewUpdate200)->MeasureProcessCPUTime();

void BM_WeekSlotIndexDraw200(benchmark::State& state)
{
    benchOffscreenApplication("plugins_bench");
    PluginCalendarWeekModel models[2] = {pwvModel(0), pwvModel(1)};
    QTableWidget table;
    pwvFillTable(table);
    const QColor accent(0xC2, 0xCD, 0x23);
    std::vector<PluginCalendarWeekEvent> events;
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        // The same copy of the entries the candidate's model takes.
        events = models[turn].events;
        pwvDrawByIndex(table, events, accent);
        benchmark::DoNotOptimize(table.item(0, 0));
    }
}
BENCHMARK(BM_WeekSlotIndexDraw200)->MeasureProcessCPUTime();

}  // namespace
