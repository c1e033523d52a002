// The macro editors' two costly conversions, each against the part of its work that no careful version
// could avoid:
// - a server's macro list taken into models with both readable texts: 1,000 macros of 6 signals and 6
//   actions over 5 servers of 1,000 cameras each, against the 12,000 server and device lookups (the server
//   list's FindById and the device list's findById, under the same locks) that naming their rows needs;
// - the macro ini text of a 50-action macro, against one encryption with the site key set of a text of the
//   same length, which the server's format requires anyway.
#include "client/macros/convert/kova_macro_converter.h"
#include "client/macros/models/macro_models.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/foundation/crypto_test_keys.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacro;
using vms_common::kova_core::TSignal;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

constexpr int kConversionBenchServers = 5;
constexpr int kConversionBenchDevicesPerServer = 1000;
constexpr int kConversionBenchMacros = 1000;
constexpr int kConversionBenchRows = 6;

// The site both list benchmarks share: servers with their cameras, macros whose rows refer to
// them, and `lookups`, the same references as bare pairs of server and device for the reference to
// walk.
struct ConversionBenchSite {
    ConversionBenchSite()
    {
        for (int s = 1; s <= kConversionBenchServers; ++s) {
            auto* server = new TKovaServer();
            // The ids run from 101 to 105. The draw for the macro rows below relies on this range.
            server->serverId = 100 + uint64_t(s);
            server->SetDescription("Server " + std::to_string(s));
            for (int d = 1; d <= kConversionBenchDevicesPerServer; ++d) {
                auto* device = new vms_common::kova_core::TDeviceSettings();
                device->serverId = server->ServerId();
                device->id->setValue(d);
                device->CameraName->setText("Camera " + std::to_string(s) + "-" + std::to_string(d));
                server->Lists().devices->add(device);
            }
            // Taken anew for each server and held only while it is added; the cameras were put in
            // before, while no one else could see the server.
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(server);
        }
        // The fixed seed, with plain remainders instead of a library distribution, gives the same
        // rows in every run, so figures of separate runs compare.
        std::mt19937 random(7);
        for (int m = 0; m < kConversionBenchMacros; ++m) {
            auto macro = std::make_unique<TMacro>();
            macro->id = m + 1;
            macro->name = "Macro " + std::to_string(m);
            macro->tag[0] = 1;  // tagged: no random source in the loop
            for (int r = 0; r < kConversionBenchRows; ++r) {
                const uint64_t server = 101 + random() % kConversionBenchServers;
                const int device = 1 + int(random() % kConversionBenchDevicesPerServer);
                // Pushed once for the signal and once more for the action below: 1,000 macros of 6
                // rows give 12,000 pairs.
                lookups.emplace_back(server, device);
                auto* signal = new TSignal("Motion");
                signal->setString("serverid", std::to_string(server));
                signal->setString("deviceid", std::to_string(device));
                signal->setString("devicelocation", "Hall");
                macro->expectedSignals.Add(signal);
                auto* action = new TAction("SwitchLayout", true);
                action->setString("serverid", std::to_string(server));
                action->setString("deviceid", std::to_string(device));
                action->setString("value", "Entrance");
                macro->actions.Add(action);
                lookups.emplace_back(server, device);
            }
            macros.push_back(std::move(macro));
        }
    }

    TKovaServerList servers{true};
    std::vector<std::unique_ptr<TMacro>> macros;
    std::vector<std::pair<uint64_t, int>> lookups;
};

// Built at the first call, outside the timed loops, and shared as const. Both users cast that away
// for the server list, whose pointer in the converter and whose use in the reference are
// non-const.
const ConversionBenchSite& conversionBenchSite()
{
    static const ConversionBenchSite site;
    return site;
}

void MacroListToModelsWithTexts(benchmark::State& state)
{
    const ConversionBenchSite& site = conversionBenchSite();
    KovaMacroConverter converter(1);
    converter.servers = const_cast<TKovaServerList*>(&site.servers);
    // Made once and filled again in each pass. From the second pass on, the converter writes over
    // models that already hold rows and texts, so the figure is mostly that of refilling and not
    // of first filling.
    std::vector<MacroModel> models(site.macros.size());
    for (auto _ : state) {
        for (size_t i = 0; i < site.macros.size(); ++i) {
            converter.macroToModel(*site.macros[i], models[i], {});
        }
        benchmark::DoNotOptimize(models.data());
    }
    // Items are macros here and in the reference, so the two rates compare directly; one item of
    // the reference stands for 12 lookups.
    state.SetItemsProcessed(state.iterations() * kConversionBenchMacros);
}
BENCHMARK(MacroListToModelsWithTexts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Repeats just the lookups the conversion needs, with the locks taken anew for each pair as
// separate rows would take them.
void ServerAndDeviceLookupsReference(benchmark::State& state)
{
    const ConversionBenchSite& site = conversionBenchSite();
    auto& servers = const_cast<TKovaServerList&>(site.servers);
    for (auto _ : state) {
        // Summing the hits gives the lookups a result that is used, so they cannot be optimised
        // away. With every pair present it reaches 12,000 in a pass.
        size_t found = 0;
        for (const auto& [serverId, deviceId] : site.lookups) {
            // Held to the end of the loop body, so the server found stays in the list while its
            // devices are searched. The device list's own shared lock is taken inside this one;
            // code that takes both should keep that order.
            kova::TReadLocker reader(*servers.lock);
            // The result is used without a null test, which holds only because the pairs were
            // drawn from the ids this site was built with.
            TKovaServer* server = servers.FindById(serverId);
            server->Lists().devices->lockShared();
            found += server->Lists().devices->findById(deviceId) != nullptr ? 1 : 0;
            server->Lists().devices->unlockShared();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kConversionBenchMacros);
}
BENCHMARK(ServerAndDeviceLookupsReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A key file of random secrets in a folder of this process's own, used from the first benchmark on.
bool conversionBenchKeys()
{
    // `mkdtemp` writes the folder's real name over the six X's, so this must be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/vexor-macro-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return false;
    }
    const crypto::KeyFileContent content = vexor::test::testKeyFileContent(11);
    const std::string path = std::string(folder) + "/bench.keys";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // whole file is on disk before `loadSecrets` reads it.
    std::ofstream(path) << crypto::keyFileText(content);
    // The path holds for the whole process, and both ini benchmarks call this function. Each call
    // makes a new folder and file and points the path there.
    crypto::setKeyFilePath(path);
    // False when the site key set could not be loaded; the callers then skip their benchmark.
    return crypto::loadSecrets(crypto::KeySet::site).has_value();
}

// Builds the model both ini benchmarks start from, so the reference's length follows any change
// made here. The last action, for i = 49, has id 49, device "50" and the value "Layout 49".
MacroModel conversionBenchWideMacro()
{
    MacroModel model;
    model.id = 12;
    model.name = "Fifty actions";
    model.signalsModel.items.resize(1);
    model.signalsModel.items[0].name = "Motion";
    for (int i = 0; i < 50; ++i) {
        MacroActionModel action;
        action.id = i;
        action.name = "SwitchLayout";
        action.setParameter("serverid", "101", "string");
        action.setParameter("deviceid", std::to_string(i + 1), "string");
        action.setParameter("value", "Layout " + std::to_string(i), "string");
        model.actionsModel.items.push_back(action);
    }
    return model;
}

void MacroIniOfFiftyActions(benchmark::State& state)
{
    if (!conversionBenchKeys()) {
        state.SkipWithError("no site key");
        return;
    }
    const MacroModel model = conversionBenchWideMacro();
    // Outside the loop, so each pass writes into the same string and the last text is still there
    // for the size counter.
    std::string out;
    for (auto _ : state) {
        KovaMacroConverter::modelToIni(model, out);
        benchmark::DoNotOptimize(out.data());
    }
    // This is the size of the encrypted text as stored. The reference's counter of the same name
    // is the plain length, so the two differ for the same macro.
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(MacroIniOfFiftyActions)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Measures the cipher's share alone: one encryption of as many characters as the macro's plain ini
// text has, without building that text.
void SiteEncryptionOfSameLengthReference(benchmark::State& state)
{
    if (!conversionBenchKeys()) {
        state.SkipWithError("no site key");
        return;
    }
    // The plain ini text of the same macro has this length; any text of it costs the cipher the same.
    std::string plainLength;
    {
        const MacroModel model = conversionBenchWideMacro();
        std::string out;
        KovaMacroConverter::modelToIni(model, out);
        // `modelToIni` gives encrypted text, so the plain length is found by decrypting with the
        // same key set. The variable holds the text itself; only its size is used. All of this
        // happens before the timed loop.
        plainLength = crypto::decrypt(out, crypto::KeySet::site);
    }
    const std::string text(plainLength.size(), 'x');
    for (auto _ : state) {
        // The result is made anew in each pass, so its allocation and release are measured with
        // the cipher.
        auto stored = crypto::encrypt(text, crypto::KeySet::site);
        benchmark::DoNotOptimize(stored);
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(SiteEncryptionOfSameLengthReference)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
