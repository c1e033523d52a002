#pragma once

#include <functional>

namespace vexor::bench {

// Runs `teardown` when the benchmarks have run, before main returns: while every library's statics still
// live, which an exit handler cannot count on (a library's static made after the handler's registration
// goes before it). Teardowns run in the reverse order of their registration.
void atEndOfBenchmarks(std::function<void()> teardown);

}  // namespace vexor::bench
