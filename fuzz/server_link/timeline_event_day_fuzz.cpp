// "Event" day data of the timeline as servers send it: a count, then per event a time and a zero-terminated
// text. Nothing may crash or read past the data, whatever the count announces; every event read is listed
// and counted in its second of the day.
#include <cstdint>

#include "common/server_link/timeline/timeline_preprocessed_cache.h"
#include "fuzz/fuzz_check.h"

using vms_common::kova_core_client::PreprocessedEventInfo;
using vms_common::kova_core_client::rebuildPreprocessedRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PreprocessedEventInfo record;
    record.data.write(reinterpret_cast<const char*>(data), static_cast<int>(size));
    rebuildPreprocessedRecord(record, 1);
    // Each event takes its 8-byte time at least.
    fuzzCheck(size < 4 || record.events.size() <= (size - 4) / 8);
    fuzzCheck(record.rebuiltAt == 1);
    fuzzCheck(record.cumulative.front() == 0);
    fuzzCheck(static_cast<size_t>(record.cumulative.back()) == record.events.size());
    return 0;
}
