// The device records the setup mode publishes to the device configuration controller when the setup server
// changes: 50 recording servers of 200 cameras each.
//
// - Candidate: TCtrlMainAdmin::publishDeviceConfigs, which reads every server's own device list in place,
//   under its shared lock, in server order.
// - Reference 1: the same records built from one merged list that is already there (what the setup mode
//   would do with a merged list kept up to date elsewhere).
// - Reference 2: the merged list made afresh (TKovaServerList::GetAllDeviceSettings copies every device),
//   then the records built from it.
// Every side hands its records to the same controller, which keeps them.
#include "client/app/setup/setup_main_admin.h"
#include "client/config/layout_records.h"
#include "client/views/generic/config_ctrl.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/fakes/device_config_sink.h"

#include <QModelIndexList>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kConfigsServers = 50;
constexpr int kConfigsDevices = 200;

using ConfigsSink = vexor::fakes::DeviceConfigSink;

struct ConfigsSite {
    ConfigsSite() : list(false)
    {
        kova::TWriteLocker writer(*list.lock);
        for (int s = 0; s < kConfigsServers; ++s) {
            auto server = std::make_unique<vms_common::kova_core_client::TKovaServer>();
            server->Lists().devices->lock();
            for (int d = 1; d <= kConfigsDevices; ++d) {
                auto* device = new vms_common::kova_core::TDeviceSettings();
                device->serverId = static_cast<uint64_t>(s) + 1;
                device->id->setValue(d);
                device->CameraName->setText("Camera " + std::to_string(s) + "-" + std::to_string(d));
                device->CameraUid->setText("uid-" + std::to_string(s) + "-" + std::to_string(d));
                device->CameraAddress->setText("10.0." + std::to_string(s) + "." + std::to_string(d));
                device->LocationName->setText("Hall " + std::to_string(d % 12));
                device->CameraType->setText("ONVIF");
                server->Lists().devices->add(device);
            }
            server->Lists().devices->unlock();
            list.AddServer(server.get());
            servers.push_back(std::move(server));
        }
    }

    std::vector<std::unique_ptr<vms_common::kova_core_client::TKovaServer>> servers;
    vms_common::kova_core_client::TKovaServerList list;
};

ConfigsSite& configsSite()
{
    static ConfigsSite* site = new ConfigsSite;
    return *site;
}

// The records of a merged list, field for field as the setup mode fills them.
void configsFromList(vms_common::kova_core_client::TDeviceSettingsList& devices,
                     std::vector<IConfigCtrl::Record>& records)
{
    devices.lockShared();
    records.reserve(static_cast<size_t>(devices.count()));
    for (int32_t i = 0; i < devices.count(); ++i) {
        const vms_common::kova_core::TDeviceSettings* device = devices.get(i);
        auto record = std::make_shared<vms_common::config::DeviceConfig>();
        kova::TReadLocker reader(*device->lock);
        record->name.value = device->getDisplayName();
        record->deviceId.value = device->id ? device->id->getInteger() : 0;
        record->serverId.value = device->serverId;
        record->uid.value = device->CameraUid ? device->CameraUid->getText() : std::string();
        record->ipAddress.value = device->CameraAddress ? device->CameraAddress->getText() : std::string();
        record->locationName.value = device->LocationName ? device->LocationName->getText() : std::string();
        record->driver.value = device->CameraType ? device->CameraType->getText() : std::string();
        records.push_back(std::move(record));
    }
    devices.unlockShared();
}

void BM_SetupPublishDeviceConfigs(benchmark::State& state)
{
    ConfigsSite& site = configsSite();
    ConfigsSink sink;
    setConfigCtrlLookup([&sink](int kind) -> IConfigCtrl* { return kind == 3 ? &sink : nullptr; });
    TCtrlMainAdmin admin({}, {});
    admin.serverListChanged(&site.list);
    for (auto _ : state) {
        admin.publishDeviceConfigs();
        benchmark::DoNotOptimize(sink.kept.data());
    }
    admin.serverListChanged(nullptr);
    setConfigCtrlLookup(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kConfigsServers * kConfigsDevices);
    state.counters["records"] = static_cast<double>(sink.kept.size());
}

void BM_SetupConfigsFromMergedList(benchmark::State& state)
{
    ConfigsSite& site = configsSite();
    ConfigsSink sink;
    vms_common::kova_core_client::TDeviceSettingsList* merged = site.list.GetAllDeviceSettings();
    for (auto _ : state) {
        std::vector<IConfigCtrl::Record> records;
        configsFromList(*merged, records);
        sink.setConfigs(records);
        benchmark::DoNotOptimize(sink.kept.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kConfigsServers * kConfigsDevices);
    state.counters["records"] = static_cast<double>(sink.kept.size());
}

void BM_SetupConfigsFromFreshMerge(benchmark::State& state)
{
    ConfigsSite& site = configsSite();
    ConfigsSink sink;
    for (auto _ : state) {
        std::vector<IConfigCtrl::Record> records;
        configsFromList(*site.list.GetAllDeviceSettings(), records);
        sink.setConfigs(records);
        benchmark::DoNotOptimize(sink.kept.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kConfigsServers * kConfigsDevices);
    state.counters["records"] = static_cast<double>(sink.kept.size());
}

}  // namespace

BENCHMARK(BM_SetupPublishDeviceConfigs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SetupConfigsFromMergedList)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SetupConfigsFromFreshMerge)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
