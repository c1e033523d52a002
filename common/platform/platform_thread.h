// The calling thread as the kernel sees it: its id and its name.
//
// The kernel keeps at most 15 bytes of a thread name. Callers keep the whole name themselves (for logs and
// reports); the kernel gets the first 15 bytes, which is what tools like top and gdb then show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexor::platform {

// Longest thread name the kernel keeps, in bytes (without the terminating NUL).
constexpr size_t kMaxThreadNameBytes = 15;

// The kernel's id of the calling thread (gettid).
uint32_t currentThreadId();

// Gives the calling thread its name: the first kMaxThreadNameBytes bytes of name. Returns 0, or the
// error code of the call.
int setCurrentThreadName(const std::string& name);

// The name the kernel holds for the calling thread; empty when it cannot be read.
std::string currentThreadName();

}  // namespace vexor::platform
