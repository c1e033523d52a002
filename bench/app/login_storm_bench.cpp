// The login storm: 50 recording servers of 200 cameras each deliver their device lists one after the other
// right after a login, each posting code 3. UI-thread time until every code 3 has been handled.
//
// - Candidate: the main event dispatcher handles the 50 messages, in server order, with the real setup-mode
//   controller and a live mode that takes the merged list; the merged list grows by one server per message
//   and the camera names are refilled once every server has delivered. The messages arrive in one turn of
//   the event loop, as a login's burst does, and the time counts the publish of the device records the
//   dispatcher queues behind them.
// - Reference: one rebuild of every list once all lists are there: the merged list made afresh, the device
//   records published once, the camera names filled once, the live mode given the list once. The lower
//   bound of any order of handling.
// Both start from an empty merged list and end with the same records, names and merged list.
#include "client/app/live_mode_interfaces.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/config/layout_records.h"
#include "client/views/generic/config_ctrl.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/fakes/device_config_sink.h"

#include "bench/bench_offscreen_app.h"

#include <QCoreApplication>
#include <QModelIndexList>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStormServers = 50;
constexpr int kStormDevices = 200;

using vms_common::kova_core_client::TKovaServer;

using StormConfigSink = vexor::fakes::DeviceConfigSink;

struct StormSite {
    StormSite() : list(false)
    {
        kova::TWriteLocker writer(*list.lock);
        for (int s = 0; s < kStormServers; ++s) {
            auto server = std::make_unique<TKovaServer>();
            server->serverId = static_cast<uint64_t>(s) + 1;
            server->Lists().devices->lock();
            for (int d = 1; d <= kStormDevices; ++d) {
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

    std::vector<std::unique_ptr<TKovaServer>> servers;
    vms_common::kova_core_client::TKovaServerList list;
};

StormSite& stormSite()
{
    static StormSite* site = new StormSite;
    return *site;
}

// The server list controller's part in the storm: the lists are all there once the merged list holds every
// server's devices; the names are read from every server's own list, as the controller does.
class StormServers : public DispatchedServers {
public:
    explicit StormServers(StormSite& site)
    {
        StormSite* st = &site;
        serverList = [st] { return &st->list; };
        collectDevices = [st](DeviceNameList& names) {
            names.Clear();
            for (const auto& server : st->servers) {
                server->Lists().devices->lockShared();
                for (int32_t i = 0; i < server->Lists().devices->count(); ++i) {
                    const vms_common::kova_core::TDeviceSettings* device = server->Lists().devices->get(i);
                    auto* name = new vms_common::kova_core_types::TDeviceNameLookup();
                    name->deviceId = device->id->getInteger();
                    name->serverId = device->serverId;
                    name->name = device->getDisplayName();
                    name->location = device->LocationName->getText();
                    names.Add(name);
                }
                server->Lists().devices->unlockShared();
            }
        };
        allConnectedServersReady = [st] {
            vms_common::kova_core_client::TDeviceSettingsList* merged = st->list.MergedDevices();
            return merged != nullptr && merged->count() == kStormServers * kStormDevices;
        };
        refreshIfListed = [this](TKovaServer*) { ++changes; };
    }
    // The rows hold this object.
    StormServers(const StormServers&) = delete;
    StormServers& operator=(const StormServers&) = delete;

    int changes = 0;
};

// The live mode's part: it takes the merged list (the live mode hands it to its layouts by reference).
class StormLive : public DispatchedLiveMode {
public:
    // The rows a login's device lists reach.
    StormLive()
    {
        deviceListChanged = [this](vms_common::kova_core_client::TDeviceSettingsList* merged) {
            if (merged != nullptr) {
                merged->lockShared();
                devices = merged->count();
                merged->unlockShared();
            }
        };
        searchServerListChanged = [] {};
    }
    // The rows hold this object.
    StormLive(const StormLive&) = delete;
    StormLive& operator=(const StormLive&) = delete;

    int32_t devices = 0;
};

// What both sides leave behind, checked after the runs.
void stormCounters(benchmark::State& state, const StormConfigSink& sink, TCtrlMainAdmin& admin, const StormLive& live)
{
    state.counters["records"] = static_cast<double>(sink.kept.size());
    state.counters["names"] = static_cast<double>(admin.cameraNames().Count());
    state.counters["merged"] = static_cast<double>(live.devices);
    if (sink.kept.size() != static_cast<size_t>(kStormServers) * kStormDevices ||
        admin.cameraNames().Count() != kStormServers * kStormDevices || live.devices != kStormServers * kStormDevices) {
        state.SkipWithError("the lists are not complete");
    }
}

void BM_LoginStormDispatched(benchmark::State& state)
{
    // The dispatcher queues work behind the messages of a turn on the application's event queue.
    benchOffscreenApplication("login_storm_bench");
    StormSite& site = stormSite();
    StormConfigSink sink;
    setConfigCtrlLookup([&sink](int kind) -> IConfigCtrl* { return kind == 3 ? &sink : nullptr; });
    {
        TCtrlMainAdmin admin({}, {});
        admin.serverListChanged(&site.list);
        StormServers servers(site);
        StormLive live;
        MainEventDispatcher dispatcher;
        dispatcher.servers = &servers;
        dispatcher.setAdminCtrl(&admin);
        dispatcher.viewerCtrl = &live;
        for (auto _ : state) {
            state.PauseTiming();
            site.list.ClearMergedDeviceList();
            state.ResumeTiming();
            for (const auto& server : site.servers) {
                dispatcher.handleEvent(3, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(server.get())), 0);
            }
            // The end of the turn: what the dispatcher queued behind the messages runs.
            QCoreApplication::sendPostedEvents();
        }
        stormCounters(state, sink, admin, live);
        admin.serverListChanged(nullptr);
    }
    setConfigCtrlLookup(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStormServers);
}

void BM_LoginStormOneRebuild(benchmark::State& state)
{
    StormSite& site = stormSite();
    StormConfigSink sink;
    setConfigCtrlLookup([&sink](int kind) -> IConfigCtrl* { return kind == 3 ? &sink : nullptr; });
    {
        TCtrlMainAdmin admin({}, {});
        admin.serverListChanged(&site.list);
        StormServers servers(site);
        StormLive live;
        for (auto _ : state) {
            state.PauseTiming();
            site.list.ClearMergedDeviceList();
            state.ResumeTiming();
            // Every server's devices copied into one list once.
            vms_common::kova_core_client::TDeviceSettingsList* merged = site.list.GetAllDeviceSettings();
            admin.publishDeviceConfigs();
            {
                kova::TWriteLocker writer(*admin.cameraNames().lock);
                servers.collectDevices(admin.cameraNames());
            }
            live.deviceListChanged(merged);
        }
        stormCounters(state, sink, admin, live);
        admin.serverListChanged(nullptr);
    }
    setConfigCtrlLookup(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStormServers);
}

}  // namespace

BENCHMARK(BM_LoginStormDispatched)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LoginStormOneRebuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
