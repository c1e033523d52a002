// The processor topology as hwloc sees it: packages (sockets), logical processors, and binding of the
// calling thread to a package or to a CPU set given in hwloc's bitmap text form ("0x0000000f").
//
// Every function builds its own topology and discards it before returning: they are meant for rare calls,
// such as the start of a thread, and never fail loudly (see each function's fallback value).
//
//   if (!vms_common::core::bindThreadToCpuMask(vms_common::core::cpuPackageMask(0))) ...
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

struct hwloc_topology;

namespace vms_common::core {

// Number of processor packages; 1 when the topology has no single package level or reports none.
uint32_t cpuPackageCount();

// Number of logical processors; 1 when the topology has no single processor level or reports none.
uint32_t cpuLogicalProcessorCount();

// Logical processors that lie inside the package. 0 when there is no single package level, no such
// package or no processor level; 4294967295 when processors lie at more than one level.
uint32_t cpuLogicalProcessorsInPackage(uint32_t packageIndex);

// Binds the calling thread to the package's CPU set; nothing happens when there is no such package.
void bindThreadToCpuPackage(uint32_t packageIndex);

// The package's CPU set as bitmap text; empty when there is no single package level or no such package.
std::string cpuPackageMask(uint32_t packageIndex);

// Binds the calling thread to the CPU set written as bitmap text; true when the binding succeeded.
bool bindThreadToCpuMask(const std::string& mask);

// The whole topology tree as text: one line per object, two blanks of indentation per level of depth.
std::string cpuTopologyText();

}  // namespace vms_common::core

// Writes the tree of a loaded topology as cpuTopologyText does.
std::ostream& operator<<(std::ostream& out, hwloc_topology* topology);
