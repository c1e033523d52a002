// The action row of the macro editor filled for "SelectDevice" over a site of 10,000 cameras: the
// parameter configurator lists every camera, the row orders the choices (digit runs by value) and fills its
// list with the popup fitted to the widest name. The reference is a bare QComboBox given the same 10,000
// names: every name added with its data and the list sorted by the combo box's own model.
#include "bench/bench_offscreen_app.h"
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <QAbstractItemModel>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kRowFillBenchDevices = 10000;

struct RowFillBenchSite {
    RowFillBenchSite()
    {
        benchOffscreenApplication("vexor_macros_bench");
        auto* server = new vms_common::kova_core_client::TKovaServer();
        server->serverId = 5;
        server->SetDescription("Main");
        for (int d = 1; d <= kRowFillBenchDevices; ++d) {
            auto* device = new vms_common::kova_core::TDeviceSettings();
            device->serverId = 5;
            device->id->setValue(d);
            device->CameraName->setText("Camera " + std::to_string(d));
            server->Lists().devices->add(device);
        }
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(server);
        }
        servers.MergeDeviceList(server);
        const auto& merged = *servers.MergedDevices();
        for (int i = 0; i < merged.count(); ++i) {
            names.push_back(merged.get(i)->getDisplayName());
        }
        sources.servers = &servers;
        configurator.sources = &sources;
    }

    vms_common::kova_core_client::TKovaServerList servers{true};
    MacroEditorSources sources;
    ActionParameterConfigurator configurator;
    std::vector<std::string> names;
};

RowFillBenchSite& rowFillBenchSite()
{
    static RowFillBenchSite site;
    return site;
}

void MacroActionRowSelectDevice(benchmark::State& state)
{
    RowFillBenchSite& site = rowFillBenchSite();
    MacroActionView row(2);
    row.parameterConfigurator = &site.configurator;
    row.reset();
    MacroActionModelWrapper wrapper;
    wrapper.addView(&row);
    wrapper.action.sourceType = 3;
    wrapper.action.name = "SelectDevice";
    for (auto _ : state) {
        wrapper.action.setParameter("value", "Camera 5000", "string");
        wrapper.notifyViews();
        benchmark::DoNotOptimize(row.parameterIndex());
    }
    wrapper.removeView(&row);
    if (row.parameterCombo()->count() != kRowFillBenchDevices) {
        state.SkipWithError("the row did not list every camera");
    }
}

void SelectDeviceBareComboReference(benchmark::State& state)
{
    RowFillBenchSite& site = rowFillBenchSite();
    QComboBox combo;
    for (auto _ : state) {
        combo.clear();
        for (const std::string& name : site.names) {
            const QString text = QString::fromStdString(name);
            combo.addItem(text, text);
        }
        combo.model()->sort(0);
        combo.setCurrentIndex(combo.findData(QStringLiteral("Camera 5000")));
        benchmark::DoNotOptimize(combo.currentIndex());
    }
}

}  // namespace

BENCHMARK(MacroActionRowSelectDevice)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(SelectDeviceBareComboReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
