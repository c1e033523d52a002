// "videotag" day data of the timeline as servers send it: a count, then per tag an id, three times and two
// zero-terminated texts. Nothing may crash or read past the data, whatever the count announces; every time
// read names a second of its day, the index of the day's coverage table.
#include <cstdint>

#include "common/server_link/timeline/timeline_preprocessed_cache.h"
#include "fuzz/fuzz_check.h"

using vms_common::kova_core_client::readVideoTagDay;
using vms_common::kova_core_client::timelineSecondOfDay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRyxMemoryStream stream;
    stream.write(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const auto tags = readVideoTagDay(stream);
    // Each tag takes its id and three times at least.
    fuzzCheck(size < 4 || tags.size() <= (size - 4) / 32);
    for (const auto& tag : tags) {
        for (const double time : {tag.start, tag.dateTime, tag.end}) {
            const int second = timelineSecondOfDay(time);
            fuzzCheck(second >= 0 && second < 86400);
        }
    }
    return 0;
}
