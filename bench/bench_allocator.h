#pragma once

#include <malloc.h>

#include <cstddef>

namespace vexor::bench {

// Fixes glibc's mmap and trim thresholds for the rest of the process. glibc gives the heap's top back to
// the kernel once a free leaves more than the trim threshold there, serves a block above the mmap threshold
// with fresh pages, and raises both thresholds when such a block is freed: whether a benchmark's blocks came
// back from the heap or landed on fresh pages (a page fault every 4 KiB, each page zeroed by the kernel) then
// depends on what the process ran before. With both fixed above the benchmarks' largest blocks, a pair
// compares its two sides' work rather than the allocator's state. The first call sets them; later calls
// change nothing.
inline void fixAllocatorThresholds(std::size_t mmapThreshold, std::size_t trimThreshold)
{
    static const bool fixed = [&] {
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(mmapThreshold));
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(trimThreshold));
        return true;
    }();
    static_cast<void>(fixed);
}

}  // namespace vexor::bench
