// Export compression of a 40 MiB export (one large video file, partly compressible, and 40 small files):
// ExportCompressTask's whole-folder run (7zz into a temporary name, "7zz t" of the archive, the rename,
// removal of the source) against the bare "7zz a -tzip" of the same folder's contents. Each iteration lays
// out the folder again outside the timing.
#include "common/model/archive/zip_archive.h"
#include "common/platform/platform_process.h"
#include "common/recorded_video/export/export_compress_task.h"
#include "tests/common/test_support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void compressBenchLayOut(const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder + "/Store/KovaStore_001");
    std::string video(32u * 1024u * 1024u, '\0');
    uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < video.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Half of every kilobyte is noise, half repeats: about what encoded video with headers gives.
        video[i] = (i % 1024) < 512 ? static_cast<char>(state) : static_cast<char>(i % 7);
    }
    std::ofstream(folder + "/export.avi", std::ios::binary) << video;
    for (int i = 0; i < 40; ++i) {
        std::ofstream(folder + "/Store/KovaStore_001/part" + std::to_string(i), std::ios::binary)
            << std::string(200u * 1024u, static_cast<char>('a' + i % 26));
    }
}

void BM_ExportCompressTask(benchmark::State& state)
{
    vexor::test::TempDir temp;
    const std::string folder = temp.file("Export_1");
    for (auto _ : state) {
        state.PauseTiming();
        compressBenchLayOut(folder);
        std::filesystem::remove(folder + ".zip");
        vms_common::kova_core_client::ExportCompressTask task;
        task.folder = folder + "/";
        task.archiverPath = vms_common::kova_core::archiverPath();
        task.pending = true;
        state.ResumeTiming();
        if (task.run() != 0) {
            state.SkipWithError("compression failed");
            break;
        }
    }
}
BENCHMARK(BM_ExportCompressTask)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ArchiverAlone(benchmark::State& state)
{
    vexor::test::TempDir temp;
    const std::string folder = temp.file("Export_1");
    const std::string archiver = vms_common::kova_core::archiverPath();
    for (auto _ : state) {
        state.PauseTiming();
        compressBenchLayOut(folder);
        std::filesystem::remove(folder + ".zip");
        state.ResumeTiming();
        int error = 0;
        const int pid =
            vexor::platform::spawnProcess(archiver, {"a", "-r", "-tzip", folder + ".zip", folder + "/*"}, &error);
        if (vexor::platform::waitForProcess(pid) != 0) {
            state.SkipWithError("7zz failed");
            break;
        }
    }
}
BENCHMARK(BM_ArchiverAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
