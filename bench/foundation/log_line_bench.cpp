// A logged line end to end (the logger call until its bytes are in the file) against fprintf + fflush of
// the same line into one file. Each iteration writes 1000 lines and waits until they are in the file.
#include "common/system/logger/log_thread_wrapper.h"
#include "common/system/logger/logger.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kLinesPerIteration = 1000;

std::string makeFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexor-log-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    return pattern;
}

void BM_LoggedLineEndToEnd(benchmark::State& state)
{
    const std::string folder = makeFolder();
    {
        ryx::LogThreadWrapper writer;
        writer.start(folder, "bench", "", 1LL << 40);
        auto& logger = vms_common::logger::Logger::instance();
        int64_t n = 0;
        for (auto _ : state) {
            for (int i = 0; i < kLinesPerIteration; ++i)
                logger.debugf("camera %d frame %lld decoded in %d ms", i % 16, static_cast<long long>(n++), 7);
            logger.flush();
        }
        state.SetItemsProcessed(state.iterations() * kLinesPerIteration);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoggedLineEndToEnd)->Unit(benchmark::kMicrosecond);

void BM_PlainFprintf(benchmark::State& state)
{
    const std::string folder = makeFolder();
    FILE* file = std::fopen((folder + "/plain.txt").c_str(), "wb");
    int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLinesPerIteration; ++i) {
            std::fprintf(file, "20240305 - 14:07:09:123 (1a2b) (DEBUG) camera %d frame %lld decoded in %d ms\r\n",
                         i % 16, static_cast<long long>(n++), 7);
            std::fflush(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerIteration);
    std::fclose(file);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlainFprintf)->Unit(benchmark::kMicrosecond);

}  // namespace
