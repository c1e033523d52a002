// The server macro page's two heavy steps. Rebuilding the server's macro objects from 500 rows of 10
// signals and 10 actions each, under the list's write lock, against the plain copy of the same rows that any
// change of the page costs anyway. And the "Macro Rules" dialog loaded with 20 signal and 20 action rows
// over 10 servers of 200 cameras, against 40 bare combo boxes, made and filled with the 2,000 camera names,
// which is the least a row list over that site must do.
#include "bench/bench_offscreen_app.h"
#include "client/macros/editors/actions/macro_actions_ctrl.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/macros/models/macro_models.h"
#include "client/macros/pages/macro_detail_ctrl.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/macro/kova_macro.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPagesBenchMacros = 500;
constexpr int kPagesBenchItems = 10;
constexpr int kPagesBenchServers = 10;
constexpr int kPagesBenchCameras = 200;
constexpr int kPagesBenchRows = 20;

class PagesBenchSilentPlugins : public kova::IPluginApi {
public:
    void getPluginList(ListCallback /*onList*/) override {}
    void getPluginSettings(const std::string& /*path*/, SettingsCallback /*onSettings*/) override {}
};

std::unique_ptr<kova::IPluginApi> pagesBenchPlugins()
{
    return std::make_unique<PagesBenchSilentPlugins>();
}

MacroSignalModel pagesBenchSignal(int serverId, int deviceId)
{
    MacroSignalModel signal;
    signal.name = "Motion";
    signal.sourceType = 1;
    signal.setParameter("serverid", std::to_string(serverId), "string");
    signal.setParameter("deviceid", std::to_string(deviceId), "string");
    return signal;
}

MacroActionModel pagesBenchAction(int serverId, int deviceId)
{
    MacroActionModel action;
    action.name = "GoToPreset";
    action.sourceType = 1;
    action.setParameter("serverid", std::to_string(serverId), "string");
    action.setParameter("deviceid", std::to_string(deviceId), "string");
    action.setParameter("value", "2", "string");
    return action;
}

struct PagesBenchSite {
    PagesBenchSite()
    {
        benchOffscreenApplication("vexor_macros_bench");
        for (int s = 1; s <= kPagesBenchServers; ++s) {
            auto* server = new vms_common::kova_core_client::TKovaServer();
            server->serverId = static_cast<uint64_t>(s);
            server->SetDescription("Server " + std::to_string(s));
            for (int d = 1; d <= kPagesBenchCameras; ++d) {
                auto* device = new vms_common::kova_core::TDeviceSettings();
                device->serverId = static_cast<uint64_t>(s);
                device->id->setValue(d);
                device->CameraName->setText("Camera " + std::to_string(s) + "." + std::to_string(d));
                server->devices->add(device);
            }
            {
                kova::TWriteLocker writer(*servers.lock);
                servers.AddServer(server);
            }
            servers.MergeDeviceList(server);
            if (s == 1) {
                first = server;
            }
        }
        {
            kova::TReadLocker reader(*servers.lock);
            const auto& merged = *servers.MergedDevices();
            for (int i = 0; i < merged.count(); ++i) {
                cameraNames.push_back(QString::fromStdString(merged.get(i)->getDisplayName()));
            }
        }
        for (int m = 1; m <= kPagesBenchMacros; ++m) {
            MacroModel macro;
            macro.id = m;
            macro.name = "Macro " + std::to_string(m);
            macro.profileId = 1;
            macro.timeout = 30;
            for (int i = 0; i < kPagesBenchItems; ++i) {
                macro.signalsModel.items.push_back(pagesBenchSignal(1 + i % kPagesBenchServers, 1 + (m + i) % 200));
                macro.signalsModel.items.back().id = i + 1;
                macro.actionsModel.items.push_back(pagesBenchAction(1 + i % kPagesBenchServers, 1 + (m + i) % 200));
                macro.actionsModel.items.back().id = i + 1;
            }
            rows.push_back(macro);
        }
        for (int i = 0; i < kPagesBenchRows; ++i) {
            edited.signalsModel.items.push_back(pagesBenchSignal(1 + i % kPagesBenchServers, 1 + i));
            edited.signalsModel.items.back().id = i + 1;
            edited.actionsModel.items.push_back(pagesBenchAction(1 + i % kPagesBenchServers, 1 + i));
            edited.actionsModel.items.back().id = i + 1;
        }
        edited.name = "Edited";
        sources.servers = &servers;
    }

    vms_common::kova_core_client::TKovaServerList servers{true};
    vms_common::kova_core_client::TKovaServer* first = nullptr;  // Not owned.
    MacroEditorSources sources;
    std::vector<QString> cameraNames;
    std::vector<MacroModel> rows;
    MacroModel edited;
};

PagesBenchSite& pagesBenchSite()
{
    static PagesBenchSite site;
    return site;
}

// The dialog's benchmarks free tens of thousands of widgets' objects; the rebuild and its copy then found
// their small blocks scattered over that freed heap, in the order the repetitions happened to run, and each
// cost more (the copy 1.2 to 3.6 ms). Both start from the heap's free blocks merged and its free pages returned.
void benchPagesCompactHeap()
{
    malloc_trim(0);
}

void ServerMacrosRebuild500(benchmark::State& state)
{
    PagesBenchSite& site = pagesBenchSite();
    client_macros::ServerMacrosConfigCtrl page(pagesBenchPlugins());
    page.editorContext.servers = &site.servers;
    page.server = site.first;
    page.serverId = 1;
    page.init();
    page.macroList = site.first->macros.get();
    page.listModel.setMacros(site.rows);
    benchPagesCompactHeap();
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
    PagesBenchSite& site = pagesBenchSite();
    benchPagesCompactHeap();
    for (auto _ : state) {
        std::vector<MacroModel> copy = site.rows;
        benchmark::DoNotOptimize(copy.data());
    }
}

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

BENCHMARK(ServerMacrosRebuild500)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MacroRowsPlainCopyReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MacroDetailEdit20And20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(FortyFilledCombosReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
