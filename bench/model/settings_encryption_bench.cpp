// The migration to encrypted settings files over a tree of 2,000 settings files (40 folders of 50 ini
// and xml files of about 2 KiB), next to crypto::encrypt of the same contents in memory: what reading,
// the atomic replacement of every file (write, fsync, rename, folder fsync) and the walk add to the
// encryption itself. The tree is written plain again, untimed, before each run: plainly, without the
// migration's fsyncs, which took as long again as the migration and tell nothing.
#include "common/model/directories/directory_sets.h"
#include "common/model/migration/migration_encrypt_settings.h"
#include "common/platform/platform_files.h"
#include "common/platform/platform_folders.h"
#include "common/system/crypto/crypto_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using vms_common::kova_core::VersionNumber;
using vms_common::kova_core_client::ClientDirectories;
using vms_common::migration::MigrateEncryptSettings;

namespace {

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 50;

struct SettingsFile {
    std::string path;
    std::string content;
};

std::vector<SettingsFile> makeTree(const std::string& settings)
{
    std::vector<SettingsFile> files;
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = settings + "devices" + std::to_string(f) + "/";
        for (int i = 0; i < kFilesPerFolder; ++i) {
            std::string content = "[Device]\r\n";
            for (int k = 0; content.size() < 2048; ++k) {
                content += "Key" + std::to_string(k) + "=value of device " + std::to_string(f * 100 + i) + "\r\n";
            }
            files.push_back({folder + "device" + std::to_string(i) + (i % 2 ? ".xml" : ".ini"), content});
        }
    }
    return files;
}

struct ProcessTimes {
    double user = 0;
    double system = 0;
};

ProcessTimes processTimes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

bool writePlain(const std::vector<SettingsFile>& files)
{
    for (const SettingsFile& file : files) {
        std::filesystem::create_directories(std::filesystem::path(file.path).parent_path());
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
        if (!out.flush()) {
            return false;
        }
    }
    return true;
}

void BM_EncryptSettingsTree(benchmark::State& state)
{
    std::string root;
    if (vexor::platform::makeTempFolder("settings-bench-", root) != 0) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const ClientDirectories dirs(root);
    const std::vector<SettingsFile> files = makeTree(dirs.settingsDirectory);
    std::ostringstream log;
    double userSeconds = 0;
    double systemSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!writePlain(files)) {
            state.SkipWithError("the plain tree could not be written");
            break;
        }
        state.ResumeTiming();
        const ProcessTimes before = processTimes();
        MigrateEncryptSettings task(log, VersionNumber(2, 6, 1), dirs);
        if (task.execute() != 0) {
            state.SkipWithError("the migration failed");
            break;
        }
        const ProcessTimes after = processTimes();
        userSeconds += after.user - before.user;
        systemSeconds += after.system - before.system;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
    // The kernel's part (the writes, fsyncs and renames) moves with the other programs' disk traffic.
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["user_ms"] = userSeconds * 1000.0 / iterations;
    state.counters["system_ms"] = systemSeconds * 1000.0 / iterations;
    vexor::platform::removeTree(root);
}
BENCHMARK(BM_EncryptSettingsTree)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

void BM_EncryptSameBytesInMemory(benchmark::State& state)
{
    std::vector<std::string> contents;
    for (const SettingsFile& file : makeTree("/nowhere/")) {
        contents.push_back(file.content);
    }
    for (auto _ : state) {
        for (const std::string& content : contents) {
            benchmark::DoNotOptimize(crypto::encrypt(content));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(contents.size()));
}
// Its CPU time varies by under 1 % between repetitions: three iterations are enough.
BENCHMARK(BM_EncryptSameBytesInMemory)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

}  // namespace
