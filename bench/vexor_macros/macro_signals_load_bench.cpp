// The signal list of a server macro loaded into the macro editor: 20 signals over 10 servers of 200 cameras
// and 10 I/O modules each. Every row copies the merged camera and I/O lists into its device models (the
// merged I/O list rebuilt by that call), reads the machine's adapters once for the source types it offers,
// builds its form and joins the list. The reference does the part that cannot be left out, in the same
// process: one copy of the merged device list into device records per row. Beside the times the counters
// give, per load, the merged I/O list rebuilds and the adapter-list reads.
#include "bench/bench_offscreen_app.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/macros/models/macro_row_models.h"
#include "common/base/models/generic_model.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSignalsLoadServers = 10;
constexpr int kSignalsLoadCameras = 200;
constexpr int kSignalsLoadModules = 10;
constexpr int kSignalsLoadRows = 20;

// A plug-in API that never answers: the rows' plug-in list requests stay pending, as against a site
// without plug-ins that is slow to reply.
class SignalsLoadSilentPlugins : public kova::IPluginApi {
public:
    void getPluginList(ListCallback /*onList*/) override {}
    void getPluginSettings(const std::string& /*path*/, SettingsCallback /*onSettings*/) override {}
};

class SignalsLoadRebuildCounter : public GenericView {
public:
    void update(const GenericModel* /*model*/) override { ++rebuilds; }
    int rebuilds = 0;
};

struct SignalsLoadSite {
    SignalsLoadSite()
    {
        benchOffscreenApplication("vexor_macros_bench");
        for (int s = 1; s <= kSignalsLoadServers; ++s) {
            auto* server = new vms_common::kova_core_client::TKovaServer();
            server->serverId = static_cast<uint64_t>(s);
            server->SetDescription("Server " + std::to_string(s));
            server->SetHost("server" + std::to_string(s) + ".site");
            server->SetManagementServerAddress("127.0.0.1");
            for (int d = 1; d <= kSignalsLoadCameras; ++d) {
                auto* device = new vms_common::kova_core::TDeviceSettings();
                device->serverId = static_cast<uint64_t>(s);
                device->id->setValue(d);
                device->CameraName->setText("Camera " + std::to_string(s) + "." + std::to_string(d));
                device->MivelActive->setValue(d % 50 == 0);
                server->Lists().devices->add(device);
            }
            for (int m = 1; m <= kSignalsLoadModules; ++m) {
                auto* module = new vms_common::kova_core::AdamIOSettings();
                module->setServerId(static_cast<uint64_t>(s));
                module->setId(1000 + m);
                module->setDeviceName("Module " + std::to_string(s) + "." + std::to_string(m));
                module->setDeviceType(m % 2 == 0 ? "Wago" : "6060");
                server->Lists().ioDevices->items->Add(module);
            }
            {
                kova::TWriteLocker writer(*servers.lock);
                servers.AddServer(server);
            }
            servers.MergeDeviceList(server);
        }
        for (int i = 0; i < kSignalsLoadRows; ++i) {
            MacroSignalModel signal;
            signal.name = i % 2 == 0 ? "Motion" : "AlarmInputHigh";
            signal.sourceType = i % 2 == 0 ? 1 : 12;
            signal.setParameter("serverid", std::to_string(1 + i % kSignalsLoadServers), "string");
            signal.setParameter("deviceid", std::to_string(i % 2 == 0 ? 1 + i : 1001), "string");
            signalList.items.push_back(signal);
        }
        servers.GetAllIoDeviceSettings()->addView(&ioRebuilds);
    }

    vms_common::kova_core_client::TKovaServerList servers{true};
    MacroSignalsModel signalList;
    SignalsLoadRebuildCounter ioRebuilds;
};

SignalsLoadSite& signalsLoadSite()
{
    static SignalsLoadSite site;
    return site;
}

void MacroSignalsListLoad(benchmark::State& state)
{
    SignalsLoadSite& site = signalsLoadSite();
    MacroPluginCtrl plugins(std::make_unique<SignalsLoadSilentPlugins>());
    MacroSignalsCtrl ctrl(1, plugins);
    int adapterReads = 0;
    ctrl.readAdapters = [&adapterReads] {
        ++adapterReads;
        return std::make_unique<vms_common::network::TNetworkAdapterList>();
    };
    ctrl.serverId = 1;
    ctrl.serverList = &site.servers;
    ctrl.listView().resize(1900, 800);
    const int rebuildsBefore = site.ioRebuilds.rebuilds;
    int64_t loads = 0;
    for (auto _ : state) {
        ctrl.clearSignalCtrls();
        ctrl.setModel(site.signalList);
        benchmark::DoNotOptimize(ctrl.rowControllers().size());
        ++loads;
    }
    if (ctrl.rowControllers().size() != size_t(kSignalsLoadRows) ||
        ctrl.rowControllers().front()->wrapper().cameras.items.size() !=
            size_t(kSignalsLoadServers) * size_t(kSignalsLoadCameras)) {
        state.SkipWithError("the rows did not list every camera");
    }
    ctrl.clearSignalCtrls();
    state.counters["io_rebuilds_per_load"] =
        benchmark::Counter(double(site.ioRebuilds.rebuilds - rebuildsBefore) / double(loads > 0 ? loads : 1));
    state.counters["adapter_reads_per_load"] = benchmark::Counter(double(adapterReads) / double(loads > 0 ? loads : 1));
}

// One copy of the merged camera list into device records per row, under the same locks.
void MergedDeviceCopyPerRowReference(benchmark::State& state)
{
    SignalsLoadSite& site = signalsLoadSite();
    for (auto _ : state) {
        for (int row = 0; row < kSignalsLoadRows; ++row) {
            MacroDeviceModel cameras;
            kova::TReadLocker reader(*site.servers.lock);
            auto* devices = site.servers.MergedDevices();
            devices->lockShared();
            for (int32_t i = 0; i < devices->count(); ++i) {
                const vms_common::kova_core::TDeviceSettings* device = devices->get(i);
                MacroDevice entry;
                entry.serverId = std::to_string(device->serverId);
                entry.deviceId = device->id->getValue();
                entry.name = device->getDisplayName();
                entry.location = device->LocationName->getText();
                entry.type =
                    vms_common::kova_core::getCameraBrandId(device->CameraType->getText()) == 0 ? "None" : "Camera";
                entry.mivelActive = device->MivelActive->getBool();
                cameras.items.push_back(entry);
            }
            devices->unlockShared();
            benchmark::DoNotOptimize(cameras.items.data());
        }
    }
}

}  // namespace

BENCHMARK(MacroSignalsListLoad)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MergedDeviceCopyPerRowReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
