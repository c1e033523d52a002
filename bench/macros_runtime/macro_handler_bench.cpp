// The client macro action handler's walk of its queue and its forwarding to the servers.
//
// MacroHandlerQueue: 100,000 queued actions, 70 % client operations ("setoriginallayout" on the real layout
// controller) and 30 % forwarded to a server of one camera (an unconnected session: the packet is built and
// dropped), then one execute. The reference loop does for each action what the handler must at least do:
// the lower-case name, the std::map lookup and the call of the same operation or the same send.
//
// MacroFanOut2000: a "StoreBookmark" with device id -1 forwarded to a server of 2,000 cameras; the
// reference writes the same 2,000 packets with TAction::writeTo in a plain loop.
//
// Reports CPU time (everything runs on this thread). Run interleaved:
//   build-rel/bench/macros_runtime_bench --benchmark_enable_random_interleaving=true
#include "bench/bench_offscreen_app.h"
#include "client/export/controller/export_controller.h"
#include "client/macros/runtime/client_macro_controllers.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/multilayouts/multi_layout_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "common/base/lists/typed_list.h"
#include "common/base/models/generic_model.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/userserver/user_server_connection.h"

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core_client::TKovaServer;

// Both queue benchmarks report items per second from this count, and a count divisible by ten
// splits exactly into 70,000 client actions and 30,000 forwarded ones.
constexpr int kMacroHandlerBenchActions = 100000;

// Stands in for the application's server source. serverList hands out a pointer to the member
// list, so the handler's controllers may use it only while this object lives.
class MacroBenchServers : public client_macros::MacroServers {
public:
    vms_common::kova_core_client::TKovaServerList* serverList() override { return &list; }
    std::string currentHost() override { return std::string(); }
    vms_common::kova_core_client::TKovaServerList list{true};
};
// Reports the view as visible and ignores requests to show it, so a warning opens no window during
// a measurement.
class MacroBenchWarnings : public client_macros::MacroSystemWarnings {
public:
    bool isViewVisible() override { return true; }
    void showSystemEventView() override {}
};
class MacroBenchMicrophone : public client_macros::MacroMicrophone {
public:
    void setConversation(const std::string&, bool) override {}
};
// Editor and view in one object: modelView returns the object itself, while update and run do
// nothing and both row queries answer -1. The layout controller can thus be built without a real
// editor window.
class MacroBenchEditor : public IMultiLayoutEditor, public GenericView {
public:
    GenericView* modelView() override { return this; }
    void update(const GenericModel*) override {}
    int currentListRow() const override { return -1; }
    int currentViewRow() const override { return -1; }
    void run() override {}
};

// A session of one server id with that many cameras; never connected.
TKovaServer* macroBenchServer(vms_common::kova_core_client::TKovaServerList& list, uint64_t id, int cameras)
{
    auto* session = new TKovaServer();
    session->SetHost("127.0.0.1");
    session->serverId = id;
    // The device list is filled under its own lock, released before the server list's write lock
    // is taken, so the two are not held together here. Camera ids run from 1 to cameras, the range
    // the fan-out reference loops over.
    session->Lists().devices->lock();
    for (int camera = 1; camera <= cameras; ++camera) {
        auto* record = new vms_common::kova_core::TDeviceSettings();
        record->serverId = id;
        record->id->setValue(camera);
        session->Lists().devices->add(record);
    }
    session->Lists().devices->unlock();
    kova::TWriteLocker writer(*list.lock);
    list.AddServer(session);
    return session;
}

// Real layout, monitor and playback controllers wired to the stub interfaces above, plus the
// prepared actions. The engine receives raw pointers to sibling members, so the fixture has to
// stay at one address for as long as the engine is used.
struct MacroHandlerBenchFixture {
    MacroHandlerBenchFixture()
    {
        // The monitors are initialised before their list is passed to the layouts, and all of it
        // happens before engine.init receives the controllers.
        monitors.init({});
        layouts.setLayoutMonitors(monitors.monitors());
        multi.init();
        oneCamera = macroBenchServer(servers.list, 1, 1);
        client_macros::VexorClientControllers controllers;
        controllers.monitors = &monitors;
        controllers.layouts = &layouts;
        controllers.multiLayouts = &multi;
        controllers.signalList = &signalList;
        controllers.servers = &servers;
        controllers.playback = &playbacks[0];
        controllers.systemWarnings = &warnings;
        controllers.exporter = &exporter;
        controllers.systemTab = &microphone;
        controllers.userServer = &userServer;
        engine.init(controllers);
        for (int i = 0; i < kMacroHandlerBenchActions; ++i) {
            // The last digit of i picks the kind: 0 to 6 is a client operation, 7 to 9 is
            // forwarded. For example, i = 157 gives a "StoreBookmark" with value "v57" for camera
            // 1 of server 1, while i = 153 gives a "SetOriginalLayout" with value "v53" and no
            // target ids.
            auto action = std::make_unique<TAction>(i % 10 < 7 ? "SetOriginalLayout" : "StoreBookmark", false);
            action->setValueText("v" + std::to_string(i % 100));
            if (i % 10 >= 7) {
                action->setServerId(1);
                action->setDeviceId(1);
            }
            actions.push_back(std::move(action));
        }
        // The unique_ptrs in actions own the objects; list repeats their raw pointers because
        // queueMacroActions takes a list. Neither container may change between runs, as both queue
        // benchmarks read the same actions.
        for (const auto& action : actions) {
            list.Add(action.get());
        }
    }

    QApplication& app = benchOffscreenApplication("macros_runtime_bench");  // before the first widget
    MonitorsCtrl monitors;
    // Members are constructed in declaration order: playbacks has to precede layouts, and editor
    // has to precede multi, because each is passed to the constructor of the one after it.
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    MacroBenchEditor editor;
    MultiLayoutController multi{editor};
    vms_common::kova_core::TSignalList signalList;
    MacroBenchServers servers;
    MacroBenchWarnings warnings;
    CtrlExport exporter{nullptr};
    MacroBenchMicrophone microphone;
    vms_common::kova_core_client::TCtrlUserServerConnection userServer;
    client_macros::ViewerMacroEngine engine;
    TKovaServer* oneCamera = nullptr;
    std::vector<std::unique_ptr<TAction>> actions;
    kova::TypedList<TAction*> list{false};
};

// Built on the first call, which every caller makes before its timed loop, so creating the actions
// is not measured. The object is never deleted, so its widgets and controllers are not torn down
// during static destruction at exit.
MacroHandlerBenchFixture& macroHandlerBenchFixture()
{
    // Kept for the whole run.
    static MacroHandlerBenchFixture* fixture = new MacroHandlerBenchFixture();
    return *fixture;
}

void MacroHandlerQueue(benchmark::State& state)
{
    MacroHandlerBenchFixture& fixture = macroHandlerBenchFixture();
    client_macros::ClientMacroActionHandler& handler = fixture.engine.actionHandler();
    for (auto _ : state) {
        // Queueing is inside the timed loop along with execute, so the result covers both. The
        // reference likewise copies its actions within its loop.
        handler.queueMacroActions("Bench", 1, fixture.list, {}, false);
        handler.execute();
    }
    state.SetItemsProcessed(state.iterations() * kMacroHandlerBenchActions);
}

// The same actions copied into a queue, each taken out, its name lower-cased, looked up and its operation
// called.
void MacroHandlerQueueReference(benchmark::State& state)
{
    MacroHandlerBenchFixture& fixture = macroHandlerBenchFixture();
    std::map<std::string, std::function<bool(TAction&)>> table;
    table["setoriginallayout"] = [&fixture](TAction&) {
        fixture.layouts.placement().setOriginalLayout();
        return true;
    };
    // These names match none of the queued actions. They only bring the map to seven entries, so
    // that a lookup has several keys to compare.
    for (const char* name : {"selectmonitor", "switchlayout", "zoom", "settext", "wait", "playsound"}) {
        table[name] = [](TAction&) { return true; };
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<TAction>> queue;
        queue.reserve(fixture.actions.size());
        for (const auto& action : fixture.actions) {
            // Each action is copied, so the operations and sends work on the copies and the
            // fixture's actions stay the same for the next iteration. Freeing the copies is also
            // part of the measured time.
            queue.push_back(std::make_unique<TAction>(*action));
        }
        for (auto& item : queue) {
            // "SetOriginalLayout" becomes "setoriginallayout" and is found in the table;
            // "StoreBookmark" becomes "storebookmark", is not found, and takes the branch that
            // sends to the server.
            const std::string key = kova::lowerCase(item->text);
            const auto found = table.find(key);
            if (found != table.end()) {
                benchmark::DoNotOptimize(found->second(*item));
            } else {
                // The read lock is taken anew for each forwarded action, 30,000 times per
                // iteration, and is held until the send returns.
                kova::TReadLocker reader(*fixture.servers.list.lock);
                fixture.oneCamera->Commands().ExecuteServerAction(*item);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMacroHandlerBenchActions);
}

struct MacroFanOutBenchFixture {
    // Server id 2 keeps this session distinct from the one-camera session, and the reference
    // writes the same id into its packets.
    MacroFanOutBenchFixture() { server = macroBenchServer(list, 2, 2000); }
    vms_common::kova_core_client::TKovaServerList list{true};
    TKovaServer* server = nullptr;
};

MacroFanOutBenchFixture& macroFanOutBenchFixture()
{
    static MacroFanOutBenchFixture* fixture = new MacroFanOutBenchFixture();
    return *fixture;
}

// Borrows the shared handler: its controllers are copied, the server source is swapped for one
// that returns the 2,000-camera list, and the original is put back after the loop. sendToServers
// is called directly, so queueing and the name lookup are not part of this figure.
void MacroFanOut2000(benchmark::State& state)
{
    MacroHandlerBenchFixture& handlerFixture = macroHandlerBenchFixture();
    MacroFanOutBenchFixture& fixture = macroFanOutBenchFixture();
    MacroBenchServers servers;
    // The handler's servers for this run: the 2,000-camera server only.
    client_macros::VexorClientControllers controllers = handlerFixture.engine.actionHandler().controllers();
    handlerFixture.engine.actionHandler().deinit();
    // Unlike MacroBenchServers, this returns a list owned elsewhere, so the large session is built
    // once in its fixture and reused each time the benchmark function is entered.
    struct FanOutServers : client_macros::MacroServers {
        vms_common::kova_core_client::TKovaServerList* list = nullptr;
        vms_common::kova_core_client::TKovaServerList* serverList() override { return list; }
        std::string currentHost() override { return std::string(); }
    } fanOut;
    fanOut.list = &fixture.list;
    controllers.servers = &fanOut;
    handlerFixture.engine.actionHandler().init(controllers);
    TAction bookmark("StoreBookmark", true);
    // Every camera of the server: -1 is written as it is (setDeviceId writes ids below 1 as 0).
    bookmark.setParameter("deviceid", "integer", "-1");
    bookmark.setValueText("b");
    for (auto _ : state) {
        // The pending item is built from the bookmark in each iteration, so its construction is
        // measured too, but only once per 2,000 packets.
        client_macros::ClientMacroActionHandler::PendingMacroAction item("Bench", 1, bookmark, {});
        handlerFixture.engine.actionHandler().sendToServers(item);
    }
    // The handler must be given its own servers again before this function returns: fanOut is a
    // local object, and the handler would otherwise keep a pointer to it after its lifetime ended.
    // MacroHandlerQueue also relies on finding the one-camera list.
    handlerFixture.engine.actionHandler().deinit();
    controllers.servers = &handlerFixture.servers;
    handlerFixture.engine.actionHandler().init(controllers);
    // One forwarded action counts as 2,000 items, one per camera, which makes the rate comparable
    // with the reference.
    state.SetItemsProcessed(state.iterations() * 2000);
}

void MacroFanOut2000Reference(benchmark::State& state)
{
    TAction bookmark("StoreBookmark", true);
    bookmark.setValueText("b");
    for (auto _ : state) {
        // One copy per iteration is retargeted for each camera, so only the ids change between
        // packets. setDeviceId is sufficient here because the ids start at 1.
        TAction action(bookmark);
        for (int camera = 1; camera <= 2000; ++camera) {
            action.setServerId(2);
            action.setDeviceId(camera);
            // A fresh packet for each camera keeps the fields of one from piling up in the next.
            // Reading its item count through DoNotOptimize keeps the compiler from discarding the
            // result.
            vms_common::network::TNVPacket packet(0);
            action.writeTo(packet);
            benchmark::DoNotOptimize(packet.items().size());
        }
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

// With random interleaving these may run in any order and in alternation, so each benchmark has to
// leave the shared fixture as it found it.
BENCHMARK(MacroHandlerQueue)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MacroHandlerQueueReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MacroFanOut2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(MacroFanOut2000Reference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
