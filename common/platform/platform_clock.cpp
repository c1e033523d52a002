#include "common/platform/platform_clock.h"

#include <time.h>

namespace vexor::platform {

uint64_t monotonicMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint32_t tickCount32()
{
    return static_cast<uint32_t>(monotonicMilliseconds());
}

}  // namespace vexor::platform
