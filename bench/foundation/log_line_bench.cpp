// A logged line end to end (the logger call until its bytes are in the file) against what a careful
// engineer would write by hand: fprintf of the same line, with a local time stamp formatted for each line,
// into one file that is flushed when the logger is waited for (once per 1000 lines). Both are timed in real
// time and charged with the CPU time of the whole process, so the writer thread's share is counted.
#include "common/system/logfiles/log_thread_wrapper.h"
#include "common/system/logger/logger.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr int kLinesPerIteration = 1000;

std::string makeFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexor-log-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        return std::string();
    }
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
            for (int i = 0; i < kLinesPerIteration; ++i) {
                logger.debugf("camera %d frame %lld decoded in %d ms", i % 16, static_cast<long long>(n++), 7);
            }
            logger.flush();
        }
        state.SetItemsProcessed(state.iterations() * kLinesPerIteration);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoggedLineEndToEnd)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

// The line as the log writer lays it out: local time with milliseconds, thread, level, message.
void BM_FprintfWithTimeStamp(benchmark::State& state)
{
    const std::string folder = makeFolder();
    FILE* file = std::fopen((folder + "/plain.txt").c_str(), "wb");
    int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLinesPerIteration; ++i) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            tm local{};
            localtime_r(&now.tv_sec, &local);
            std::fprintf(
                file, "%04d%02d%02d - %02d:%02d:%02d:%03d (%04x) (%s) camera %d frame %lld decoded in %d ms\r\n",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_nsec / 1000000), 0x1a2bu, "DEBUG", i % 16, static_cast<long long>(n++), 7);
        }
        std::fflush(file);
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerIteration);
    std::fclose(file);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FprintfWithTimeStamp)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
