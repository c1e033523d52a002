// Formatting a date-time value (decoding included) against the C library's gmtime_r + snprintf.
#include "common/system/datetime/date_time.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

// 2024-03-05 14:07:09 UTC, moved by a little more than a day per step so that every value is decoded anew.
constexpr double kStartDay = 45356.588;
constexpr time_t kStartSeconds = 1709647629;
constexpr int kSteps = 4096;

void BM_TDateTimeFormat(benchmark::State& state)
{
    kova::TDateTime value;
    int step = 0;
    for (auto _ : state) {
        value.setValue(kStartDay + (step++ % kSteps) * 1.0001);
        std::string text = value.format("yyyy-mm-dd hh:nn:ss.zzz");
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_TDateTimeFormat)->MeasureProcessCPUTime();

void BM_GmtimeSnprintf(benchmark::State& state)
{
    int step = 0;
    char buffer[64];
    for (auto _ : state) {
        const time_t t = kStartSeconds + (step++ % kSteps) * 86409;
        std::tm fields{};
        gmtime_r(&t, &fields);
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", fields.tm_year + 1900,
                      fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, step % 1000);
        std::string text(buffer);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_GmtimeSnprintf)->MeasureProcessCPUTime();

}  // namespace
