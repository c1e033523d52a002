// The device discovery dialog's "Select all cameras" over 2,000 discovered cameras, ticking and then
// unticking them all (the address check asked for every row, the kinds counted once per click), against
// the same 2,000 QTableWidget items ticked and unticked with the table's signals blocked. Judged on
// process CPU time.
#include "bench/bench_offscreen_app.h"
#include "client/setup/devices/device_discovery_dialog.h"
#include "common/model/discovery/device_description.h"
#include "ui_device_discovery_dialog.h"

#include <QCheckBox>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TDeviceDescription;

// With 250 addresses to a block, 2,000 rows fill the blocks 10.0.0.x to 10.0.7.x.
constexpr int kDiscoveryBenchRows = 2000;

std::vector<std::unique_ptr<TDeviceDescription>> discoveryBenchDevices()
{
    std::vector<std::unique_ptr<TDeviceDescription>> devices;
    for (int i = 0; i < kDiscoveryBenchRows; ++i) {
        auto device = std::make_unique<TDeviceDescription>("", "10.0." + std::to_string(i / 250) + "." +
                                                                   std::to_string(i % 250 + 1));
        device->kind = TDeviceDescription::kindCamera;
        device->setMacAddress("00-1a-2b-3c-4d-5e");
        devices.push_back(std::move(device));
    }
    return devices;
}

void BM_DiscoverySelectAllCameras2000(benchmark::State& state)
{
    benchOffscreenApplication("setup_bench");
    TfoDeviceList dialog;
    dialog.init();
    // Stands in for a real address lookup. The generated addresses are not empty, so the check
    // accepts them all and no row is refused its tick.
    dialog.onCheckAddress = [](const std::string& address, bool& ok, bool) { ok = !address.empty(); };
    const auto devices = discoveryBenchDevices();
    for (const auto& device : devices) {
        dialog.addDevice(device.get());
    }
    dialog.setSearching(false);
    QCheckBox* box = dialog.form()->cxSelectAllCameras;
    for (auto _ : state) {
        box->click();
        // The second click undoes the first, so each pass starts from unticked rows and the check
        // after the loop can expect none selected.
        box->click();
    }
    if (dialog.selectedAddresses().count() != 0) {
        state.SkipWithError("rows left ticked");
    }
}

void BM_TableItemsTickedSignalsBlocked2000(benchmark::State& state)
{
    benchOffscreenApplication("setup_bench");
    TfoDeviceList dialog;
    dialog.init();
    const auto devices = discoveryBenchDevices();
    for (const auto& device : devices) {
        dialog.addDevice(device.get());
    }
    dialog.setSearching(false);
    QTableWidget* table = dialog.form()->lvDeviceList;
    for (auto _ : state) {
        for (Qt::CheckState check : {Qt::Checked, Qt::Unchecked}) {
            // blockSignals returns the earlier state, which is put back after the rows. While
            // blocked, the table does not emit itemChanged, so slots connected to that signal do
            // not run for the 2,000 changes.
            const bool blocked = table->blockSignals(true);
            for (int row = 0; row < table->rowCount(); ++row) {
                // The tick sits on the item in column 0. item() returns null for a cell without an
                // item, so this relies on addDevice having filled that column.
                table->item(row, 0)->setCheckState(check);
            }
            table->blockSignals(blocked);
        }
    }
}

}  // namespace

// Process CPU time also counts work done on other threads, which the benchmark thread's own time
// would miss.
BENCHMARK(BM_DiscoverySelectAllCameras2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableItemsTickedSignalsBlocked2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
