// Monotonic clock readings. The 32-bit tick count stands in for the Windows tick counter, so that code
// relying on its wrap every 49.7 days behaves the same.
#pragma once

#include <cstdint>

namespace vexor::platform {

// Milliseconds since an unspecified start, never going backwards.
uint64_t monotonicMilliseconds();

// monotonicMilliseconds() cut to 32 bits.
uint32_t tickCount32();

}  // namespace vexor::platform
