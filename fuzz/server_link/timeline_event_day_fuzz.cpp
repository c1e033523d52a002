// "Event" day data of the timeline as servers send it: a count, then per event a time and a zero-terminated
// text. Nothing may crash or read past the data, whatever the count announces; every event read has a time
// that names a second of its day, the index of the day's tables.
#include <cmath>
#include <cstdint>

#include "common/server_link/timeline/timeline_preprocessed_cache.h"
#include "fuzz/fuzz_check.h"

using vms_common::kova_core_client::readEventDay;
using vms_common::kova_core_client::timelineDayOf;
using vms_common::kova_core_client::timelineSecondOfDay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRyxMemoryStream stream;
    stream.write(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const auto events = readEventDay(stream);
    // Each event takes its 8-byte time at least.
    fuzzCheck(size < 4 || events.size() <= (size - 4) / 8);
    for (const auto& [time, text] : events) {
        fuzzCheck(std::isfinite(time));
        const int second = timelineSecondOfDay(time);
        fuzzCheck(second >= 0 && second < 86400);
        (void)timelineDayOf(time);
    }
    return 0;
}
