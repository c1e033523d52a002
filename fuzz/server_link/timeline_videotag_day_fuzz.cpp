// "videotag" day data of the timeline as servers send it: a count, then per tag an id, three times and two
// zero-terminated texts. Nothing may crash or read past the data, whatever the count announces, and no
// second is covered by more tags than were read.
#include <cstdint>

#include "common/server_link/timeline/timeline_preprocessed_cache.h"
#include "fuzz/fuzz_check.h"

using vms_common::kova_core_client::PreprocessedVideoTagInfo;
using vms_common::kova_core_client::rebuildPreprocessedRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PreprocessedVideoTagInfo record;
    record.data.write(reinterpret_cast<const char*>(data), static_cast<int>(size));
    rebuildPreprocessedRecord(record, 1);
    // Each tag takes its id and three times at least.
    fuzzCheck(size < 4 || record.tags.size() <= (size - 4) / 32);
    const auto tags = static_cast<int64_t>(record.tags.size());
    fuzzCheck(record.cumulative.front() == 0);
    fuzzCheck(record.cumulative.back() >= 0 && record.cumulative.back() <= tags * 86400);
    return 0;
}
