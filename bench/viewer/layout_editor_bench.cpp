// The layout editor's refills. The multi-layout editor rebuilt for a multi-layout of 24 monitors over 200
// layouts (each row a combo box of the blank entry, the 5 fixed layouts and the layouts the other monitors do
// not show) against 24 bare QComboBoxes in a QTableWidget given the same texts, made ready beforehand. The
// layout manager refreshed from 1,000 layouts against QComboBox::addItems of the names (with the empty first
// row).
//
// Reports CPU time (everything runs on this thread). Run interleaved:
//   build/bench/viewer_bench --benchmark_filter='LayoutEditor|BareCombo' --benchmark_repetitions=5
#include "bench/bench_offscreen_app.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/editor/multi_layouts_dialog.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/layouts/multi_layout_model.h"

#include <QComboBox>
#include <QStringList>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Two pairs of benchmarks time a refill of an editor widget against the same texts put into bare
// Qt widgets. Each pair shares one fixture, built by whichever benchmark asks for it first and
// before its timed loop starts. The editor side is driven only through notifyViews on a model, so
// the view has to be registered with that model beforehand. The multi-layout reference takes its
// texts from the dialog's own combo boxes, so the dialog must be filled before they are copied.
constexpr int kEditorBenchMonitors = 24;
constexpr int kEditorBenchLayouts = 200;
constexpr int kEditorBenchManagerLayouts = 1000;

std::string editorBenchName(int index)
{
    return "Layout " + std::to_string(index);
}

struct EditorBenchMultiLayouts {
    EditorBenchMultiLayouts()
    {
        for (int i = 0; i < kEditorBenchLayouts; ++i) {
            LayoutInfo info;
            info.name = editorBenchName(i);
            layouts.layouts.push_back(info);
        }
        MultiLayout wall;
        wall.name = "Wall";
        for (int monitor = 0; monitor < kEditorBenchMonitors; ++monitor) {
            LayoutInfo view;
            // Steps of 7 give the 24 monitors different layouts that all exist: monitor 0 shows
            // "Layout 0" and monitor 23 shows "Layout 161", below the limit of 200.
            view.name = editorBenchName(monitor * 7);
            wall.views.push_back(view);
        }
        multiLayouts.multiLayouts = {wall};
        multiLayouts.selectedIndex = 0;
        dialog.init();
        layouts.addView(&dialog);
        multiLayouts.addView(&dialog);
        // Both models notify the dialog before its table is read below; rows missing at that point
        // would be missing from the reference too.
        layouts.notifyViews();
        multiLayouts.notifyViews();
        // The same texts, row by row, as the editor offers them.
        auto* table = dialog.findChild<QTableWidget*>("twLayout");
        for (int row = 0; row < table->rowCount(); ++row) {
            // The combo box is used without a null test, so every row of the editor's table must
            // hold one in column 1.
            auto* combo = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
            QStringList entries;
            for (int entry = 0; entry < combo->count(); ++entry) {
                entries.append(combo->itemText(entry));
            }
            rowTexts.push_back(entries);
            // The selection is copied along with the texts, so that the reference also pays for
            // setting a current entry.
            currentEntries.push_back(combo->currentIndex());
        }
        reference.setColumnCount(2);
    }

    // Members are initialised in declaration order, and Qt needs the application object before a
    // widget is constructed, so this must stay above the dialog and the table.
    QApplication& app = benchOffscreenApplication("viewer_bench");  // before the first widget
    LayoutModel layouts;
    MultiLayoutModel multiLayouts;
    TfoEditMultiLayoutsDlg dialog;
    std::vector<QStringList> rowTexts;
    std::vector<int> currentEntries;
    QTableWidget reference;
};

EditorBenchMultiLayouts& editorBenchMultiLayouts()
{
    // Built on the first call and never deleted, so no widget destructor runs during static
    // destruction at exit.
    static auto* fixture = new EditorBenchMultiLayouts();
    return *fixture;
}

void BM_LayoutEditorMultiLayoutRebuild(benchmark::State& state)
{
    EditorBenchMultiLayouts& fixture = editorBenchMultiLayouts();
    for (auto _ : state) {
        // Nothing in the models changes between passes, so every pass asks for the same rebuild.
        // The findChild lookup below is timed as well.
        fixture.multiLayouts.notifyViews();
        benchmark::DoNotOptimize(fixture.dialog.findChild<QTableWidget*>("twLayout")->rowCount());
    }
    state.counters["rows"] = fixture.dialog.findChild<QTableWidget*>("twLayout")->rowCount();
}

void BM_BareComboTableRebuild(benchmark::State& state)
{
    EditorBenchMultiLayouts& fixture = editorBenchMultiLayouts();
    QTableWidget& table = fixture.reference;
    for (auto _ : state) {
        table.clearContents();
        // Each pass starts with no rows, while the two columns set in the fixture remain.
        table.setRowCount(0);
        for (size_t row = 0; row < fixture.rowTexts.size(); ++row) {
            const int at = table.rowCount();
            table.insertRow(at);
            table.setItem(at, 0, new QTableWidgetItem(QString::number(at + 1)));
            auto* combo = new QComboBox;
            combo->addItems(fixture.rowTexts[row]);
            // The index can only be set once the entries exist; on an empty combo box it would
            // select nothing.
            combo->setCurrentIndex(fixture.currentEntries[row]);
            // The table takes ownership of the combo box, as it does of the item in column 0.
            table.setCellWidget(at, 1, combo);
        }
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.counters["rows"] = table.rowCount();
}

struct EditorBenchManager {
    EditorBenchManager()
    {
        for (int i = 0; i < kEditorBenchManagerLayouts; ++i) {
            LayoutInfo info;
            info.name = editorBenchName(i);
            layouts.layouts.push_back(info);
            names.append(QString::fromStdString(info.name));
        }
        layouts.resolutions.items = {{800, 600}, {1920, 1080}};
        layouts.selectedIndex = 3;
        // Layout 3 must already be in the list here; index 1 picks the 1920 x 1080 entry set
        // above.
        layouts.layouts[3].resolutionIndex = 1;
        view.offerPanelKinds(false, false);
        // The refresh benchmark reaches the view only through this model's notifyViews, so it
        // depends on this call.
        view.observe(layouts);
    }

    QApplication& app = benchOffscreenApplication("viewer_bench");
    LayoutModel layouts;
    TfoLayoutManagerView view;
    QStringList names;
    QComboBox reference;
};

EditorBenchManager& editorBenchManager()
{
    static auto* fixture = new EditorBenchManager();
    return *fixture;
}

void BM_LayoutEditorManagerRefresh(benchmark::State& state)
{
    EditorBenchManager& fixture = editorBenchManager();
    for (auto _ : state) {
        fixture.layouts.notifyViews();
        benchmark::DoNotOptimize(fixture.view.findChild<QComboBox*>("cbLayouts")->count());
    }
    state.counters["rows"] = fixture.view.findChild<QComboBox*>("cbLayouts")->count();
}

void BM_BareComboAddItems(benchmark::State& state)
{
    EditorBenchManager& fixture = editorBenchManager();
    QComboBox& combo = fixture.reference;
    for (auto _ : state) {
        combo.clear();
        combo.addItem(QString());
        combo.addItems(fixture.names);
        // The empty first row shifts the names by one, so entry 4 is "Layout 3", matching
        // selectedIndex 3 in the model. The count is 1,001.
        combo.setCurrentIndex(4);
        benchmark::DoNotOptimize(combo.count());
    }
    state.counters["rows"] = combo.count();
}

}  // namespace

// The two benchmarks of a pair use the same time unit, so their results can be compared directly.
BENCHMARK(BM_LayoutEditorMultiLayoutRebuild)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareComboTableRebuild)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutEditorManagerRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareComboAddItems)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
