// The generic list view over 10,000 configuration records, against Qt's own list: a QListView over a
// QSortFilterProxyModel over a QStandardItemModel holding the same name strings, of the same size and
// shown the same way (offscreen).
//
// - ListReset: the records replaced as a whole (the controller's model reset; the reference model cleared
//   and refilled in one column insertion), then the events that lay the list out.
// - ListSearchTyping: "Camera 0123" typed one character at a time into the search (the client's search
//   field; the reference proxy's case-insensitive expression), each followed by the events that lay the
//   list out, then the search emptied again.
//
// Candidate and reference run interleaved in each round, timed in thread CPU time (the machine is shared);
// the counter "cpu_ratio" is candidate / reference. Building the records is not timed.
#include "client/views/generic/client_list_view.h"
#include "tests/fakes/model_config_ctrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kListBenchRecords = 10000;
const QString kListBenchTyped = QStringLiteral("Camera 0123");

double listBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void listBenchApplication()
{
    static int argc = 1;
    static char name[] = "client_list_view_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static QApplication app(argc, argv);
}

std::string listBenchName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Camera %05d", i);
    return name;
}

// Both sides: the client's view bound to a controller, and Qt's list with its own models.
struct ListBenchSides {
    ListBenchSides() : controller(3)
    {
        for (int i = 0; i < kListBenchRecords; ++i) {
            auto record = std::make_shared<vexor::fakes::ViewTestRecord>();
            record->uid.value = "uid-" + std::to_string(i);
            record->name.value = listBenchName(i);
            records.push_back(record);
        }
        controller.setConfigs(records);
        view.setConfigCtrl(&controller);
        view.init();
        view.resize(315, 623);
        view.show();
        search = view.findChild<QLineEdit*>(QStringLiteral("search"));

        refillReference();
        proxy.setSourceModel(&reference);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        list.setModel(&proxy);
        list.resize(315, 573);
        list.show();
        QApplication::processEvents();
    }

    void refillReference()
    {
        reference.clear();
        QList<QStandardItem*> items;
        items.reserve(kListBenchRecords);
        for (int i = 0; i < kListBenchRecords; ++i) {
            items.append(new QStandardItem(QString::fromStdString(listBenchName(i))));
        }
        reference.appendColumn(items);
    }

    vexor::fakes::ModelConfigCtrl controller;
    std::vector<IConfigCtrl::Record> records;
    ClientListView view;
    QLineEdit* search = nullptr;
    QStandardItemModel reference;
    QSortFilterProxyModel proxy;
    QListView list;
};

ListBenchSides& listBenchSides()
{
    listBenchApplication();
    static ListBenchSides sides;
    return sides;
}

void ListReset(benchmark::State& state)
{
    ListBenchSides& sides = listBenchSides();
    double candidate = 0;
    double reference = 0;
    for (auto _ : state) {
        const double start = listBenchThreadSeconds();
        sides.controller.setConfigs(sides.records);
        QApplication::processEvents();
        const double reset = listBenchThreadSeconds();
        sides.refillReference();
        QApplication::processEvents();
        const double refilled = listBenchThreadSeconds();
        candidate += reset - start;
        reference += refilled - reset;
        benchmark::DoNotOptimize(sides.view.model()->rowCount() + sides.proxy.rowCount());
    }
    state.counters["cpu_ratio"] = candidate / reference;
    state.counters["client_ms"] = candidate * 1000.0 / static_cast<double>(state.iterations());
    state.counters["qt_ms"] = reference * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(ListReset)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();

void ListSearchTyping(benchmark::State& state)
{
    ListBenchSides& sides = listBenchSides();
    double candidate = 0;
    double reference = 0;
    for (auto _ : state) {
        const double start = listBenchThreadSeconds();
        for (int typed = 1; typed <= kListBenchTyped.size(); ++typed) {
            sides.search->setText(kListBenchTyped.left(typed));
            QApplication::processEvents();
        }
        sides.search->clear();
        QApplication::processEvents();
        const double searched = listBenchThreadSeconds();
        for (int typed = 1; typed <= kListBenchTyped.size(); ++typed) {
            sides.proxy.setFilterRegularExpression(
                QRegularExpression(kListBenchTyped.left(typed), QRegularExpression::CaseInsensitiveOption));
            QApplication::processEvents();
        }
        sides.proxy.setFilterRegularExpression(QRegularExpression());
        QApplication::processEvents();
        const double filtered = listBenchThreadSeconds();
        candidate += searched - start;
        reference += filtered - searched;
        benchmark::DoNotOptimize(sides.view.model()->rowCount() + sides.proxy.rowCount());
    }
    state.counters["cpu_ratio"] = candidate / reference;
    state.counters["client_ms"] = candidate * 1000.0 / static_cast<double>(state.iterations());
    state.counters["qt_ms"] = reference * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(ListSearchTyping)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();

}  // namespace
