// The server macro page's rebuild of the server's macro objects from 500 rows of 10 signals and 10 actions
// each, under the list's write lock, against the plain copy of the same rows that any change of the page
// costs anyway. In a process of its own, apart from the "Macro Rules" dialog's benchmarks: the widget objects
// those free left the heap scattered, and both sides here cost up to three times more after them, by the
// order the repetitions happened to run.
#include "bench/vexor_macros/macro_pages_site.h"
#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/macro/kova_macro.h"
#include "common/server_link/server/kova_server_lists.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using macro_pages_bench_site::kPagesBenchItems;
using macro_pages_bench_site::kPagesBenchMacros;
using macro_pages_bench_site::pagesBenchPlugins;
using macro_pages_bench_site::pagesBenchSite;
using macro_pages_bench_site::PagesBenchSite;

// The rows as the page holds them: loaded from the server's macro objects, so that every signal row carries
// the whole parameter set of its record (the seven every signal has, which the rebuild's objects hold
// whatever the row says). The site's hand-made rows carry two, so their plain copy was less work than the
// copy of any page's rows, while the rebuild still made all seven.
const std::vector<MacroModel>& loadedRows()
{
    static const std::vector<MacroModel> rows = [] {
        PagesBenchSite& site = pagesBenchSite();
        KovaMacroConverter converter(1);
        converter.servers = &site.servers;
        std::vector<MacroModel> loaded;
        loaded.reserve(site.rows.size());
        for (const MacroModel& row : site.rows) {
            vms_common::kova_core::TMacro object;
            KovaMacroConverter::modelToMacro(row, object);
            MacroModel model;
            if (converter.macroToModel(object, model, site.rows)) {
                loaded.push_back(std::move(model));
            }
        }
        return loaded;
    }();
    return rows;
}

void ServerMacrosRebuild500(benchmark::State& state)
{
    PagesBenchSite& site = pagesBenchSite();
    client_macros::ServerMacrosConfigCtrl page(pagesBenchPlugins());
    page.editorContext.servers = &site.servers;
    page.server = site.first;
    page.serverId = 1;
    page.init();
    page.macroList = site.first->Lists().macros.get();
    page.listModel.setMacros(loadedRows());
    for (auto _ : state) {
        page.rebuildMacros();
        benchmark::DoNotOptimize(page.macroList->Count());
    }
    kova::TReadLocker reader(*page.macroList->lock);
    if (page.macroList->Count() != kPagesBenchMacros ||
        (*page.macroList)[0]->expectedSignals.Count() != kPagesBenchItems ||
        (*page.macroList)[0]->actions.Count() != kPagesBenchItems) {
        state.SkipWithError("the rebuild did not make every macro whole");
    }
}

void MacroRowsPlainCopyReference(benchmark::State& state)
{
    const std::vector<MacroModel>& rows = loadedRows();
    if (rows.size() != static_cast<size_t>(kPagesBenchMacros)) {
        state.SkipWithError("the rows were not all loaded");
    }
    for (auto _ : state) {
        std::vector<MacroModel> copy = rows;
        benchmark::DoNotOptimize(copy.data());
    }
}

}  // namespace

BENCHMARK(ServerMacrosRebuild500)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MacroRowsPlainCopyReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
