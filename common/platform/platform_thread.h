// The name the kernel holds for the calling thread. The id and the setter live with the other system
// facts (platform_system.h); this reads the name back, for checks and reports.
//
// The kernel keeps at most 15 bytes of a thread name. Callers keep the whole name themselves (for logs and
// reports); the kernel gets a cut copy, which is what tools like top and gdb then show.
#pragma once

#include <cstddef>
#include <string>

namespace vexor::platform {

// Longest thread name the kernel keeps, in bytes (without the terminating NUL).
constexpr size_t kMaxThreadNameBytes = 15;

// The name the kernel holds for the calling thread; empty when it cannot be read.
std::string currentThreadName();

}  // namespace vexor::platform
