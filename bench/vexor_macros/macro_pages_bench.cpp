// The "Macro Rules" dialog of the server macro page loaded with 20 signal and 20 action rows over 10 servers
// of 200 cameras, against 40 bare combo boxes, made and filled with the 2,000 camera names, which is the
// least a row list over that site must do. (The page's rebuild of its macro objects is measured in a process
// of its own: the dialog's tens of thousands of freed widget objects left the heap of this process in a state
// that made the rebuild's and its copy's figures depend on the order the repetitions ran.)
#include "bench/vexor_macros/macro_pages_site.h"
#include "client/macros/editors/actions/macro_actions_ctrl.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/macros/pages/macro_detail_ctrl.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using macro_pages_bench_site::kPagesBenchCameras;
using macro_pages_bench_site::kPagesBenchRows;
using macro_pages_bench_site::kPagesBenchServers;
using macro_pages_bench_site::pagesBenchPlugins;
using macro_pages_bench_site::pagesBenchSite;
using macro_pages_bench_site::PagesBenchSite;

void MacroDetailEdit20And20(benchmark::State& state)
{
    PagesBenchSite& site = pagesBenchSite();
    MacroDetailCtrl detail(MacroTypeServer, pagesBenchPlugins());
    detail.context = &site.sources;
    detail.serverId = 1;
    for (auto _ : state) {
        detail.edit(site.edited);
        benchmark::DoNotOptimize(detail.signalList().rowControllers().size());
        detail.clear();
        // The UI thread's loop delivers what the rows posted (layout requests, deferred deletions); left
        // undelivered they pile up over the iterations and every later object costs more to destroy.
        QCoreApplication::sendPostedEvents();
    }
    detail.edit(site.edited);
    if (detail.signalList().rowControllers().size() != size_t(kPagesBenchRows) ||
        detail.actionList().rowControllers().size() != size_t(kPagesBenchRows) ||
        detail.signalList().rowControllers().front()->wrapper().cameras.items.size() !=
            size_t(kPagesBenchServers) * size_t(kPagesBenchCameras)) {
        state.SkipWithError("the dialog did not load every row over every camera");
    }
    detail.clear();
}

void FortyFilledCombosReference(benchmark::State& state)
{
    PagesBenchSite& site = pagesBenchSite();
    for (auto _ : state) {
        std::vector<std::unique_ptr<QComboBox>> combos;
        for (int c = 0; c < 2 * kPagesBenchRows; ++c) {
            auto combo = std::make_unique<QComboBox>();
            for (const QString& name : site.cameraNames) {
                combo->addItem(name, name);
            }
            combos.push_back(std::move(combo));
        }
        benchmark::DoNotOptimize(combos.back()->count());
        combos.clear();
        QCoreApplication::sendPostedEvents();
    }
}

}  // namespace

BENCHMARK(MacroDetailEdit20And20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(FortyFilledCombosReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
