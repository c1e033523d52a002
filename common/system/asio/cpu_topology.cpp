/*
 * Each public function loads an hwloc topology into a local Topology object, tests it, looks up
 * objects and copies the answer into a number or string before the object frees the tree. The
 * copying matters because the objects and their CPU sets belong to the topology. Nothing is kept
 * between calls, so they share no state here, and each pays for a full load.
 */
#include "common/system/asio/cpu_topology.h"

#include <hwloc.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>

namespace vms_common::core {
namespace {

// A loaded topology for the duration of one call.
class Topology {
public:
    Topology()
    {
        if (hwloc_topology_init(&topology_) != 0) {
            topology_ = nullptr;
            return;
        }
        // A failed load still leaves an initialised handle to destroy. The constructor returns
        // normally, so the destructor runs later, and the null pointer keeps it from destroying
        // the handle twice.
        if (hwloc_topology_load(topology_) != 0) {
            hwloc_topology_destroy(topology_);
            topology_ = nullptr;
        }
    }
    ~Topology()
    {
        if (topology_) {
            hwloc_topology_destroy(topology_);
        }
    }
    // A copy would hold the same handle, and both destructors would destroy it.
    Topology(const Topology&) = delete;
    Topology& operator=(const Topology&) = delete;

    explicit operator bool() const { return topology_ != nullptr; }
    hwloc_topology_t get() const { return topology_; }

private:
    hwloc_topology_t topology_ = nullptr;
};

struct BitmapDeleter {
    void operator()(hwloc_bitmap_s* bitmap) const { hwloc_bitmap_free(bitmap); }
};

// True when objects of the type exist at exactly one level of the tree.
bool hasSingleLevel(hwloc_topology_t topology, hwloc_obj_type_t type)
{
    // hwloc gives a negative depth both for an absent type and for one found at several levels, so
    // one comparison rejects both.
    return hwloc_get_type_depth(topology, type) >= 0;
}

uint32_t countAtSingleLevel(hwloc_obj_type_t type)
{
    Topology topology;
    if (!topology || !hasSingleLevel(topology.get(), type)) {
        return 1;
    }
    const int count = hwloc_get_nbobjs_by_type(topology.get(), type);
    // The test comes before the cast: -1 would otherwise turn into 4294967295 processors.
    return count <= 0 ? 1 : static_cast<uint32_t>(count);
}

hwloc_obj_t package(hwloc_topology_t topology, uint32_t packageIndex)
{
    if (!hasSingleLevel(topology, HWLOC_OBJ_PACKAGE)) {
        return nullptr;
    }
    // The index is hwloc's logical one, counted from 0, not the number the operating system uses;
    // past the last package the result is null.
    return hwloc_get_obj_by_type(topology, HWLOC_OBJ_PACKAGE, packageIndex);
}

void writeObject(std::ostream& out, hwloc_obj_t object, int depth)
{
    out << std::string(static_cast<size_t>(depth) * 2, ' ');
    char type[32];
    hwloc_obj_type_snprintf(type, sizeof type, object, 0);
    out << type;
    if (object->os_index != HWLOC_UNKNOWN_INDEX) {
        out << '#' << object->logical_index;
    }
    // Some objects, such as I/O devices, have no CPU set.
    if (object->cpuset) {
        char mask[100];
        hwloc_bitmap_snprintf(mask, sizeof mask, object->cpuset);
        out << " cpumask: " << mask;
    }
    char attributes[1024];
    hwloc_obj_attr_snprintf(attributes, sizeof attributes, object, " ", 0);
    if (attributes[0] != '\0') {
        out << '(' << attributes << ')';
    }
    out << '\n';
    for (unsigned i = 0; i < object->arity; ++i) {
        writeObject(out, object->children[i], depth + 1);
    }
}

}  // namespace

uint32_t cpuPackageCount()
{
    return countAtSingleLevel(HWLOC_OBJ_PACKAGE);
}

uint32_t cpuLogicalProcessorCount()
{
    return countAtSingleLevel(HWLOC_OBJ_PU);
}

uint32_t cpuLogicalProcessorsInPackage(uint32_t packageIndex)
{
    Topology topology;
    if (!topology) {
        return 0;
    }
    const hwloc_obj_t pkg = package(topology.get(), packageIndex);
    if (!pkg) {
        return 0;
    }
    const int puDepth = hwloc_get_type_depth(topology.get(), HWLOC_OBJ_PU);
    // This value is negative too, so it must be tested before the general check below.
    if (puDepth == HWLOC_TYPE_DEPTH_MULTIPLE) {
        return std::numeric_limits<uint32_t>::max();
    }
    if (puDepth < 0) {
        return 0;
    }
    uint32_t count = 0;
    for (hwloc_obj_t pu = hwloc_get_obj_by_depth(topology.get(), puDepth, 0); pu; pu = pu->next_cousin) {
        // An empty set is included in every set, so without the zero test such a processor would
        // count for each package. With a package set of 0x0f, processor 0x04 is counted and 0x10
        // is not.
        if (pu->cpuset && !hwloc_bitmap_iszero(pu->cpuset) && hwloc_bitmap_isincluded(pu->cpuset, pkg->cpuset)) {
            ++count;
        }
    }
    return count;
}

void bindThreadToCpuPackage(uint32_t packageIndex)
{
    Topology topology;
    if (!topology) {
        return;
    }
    if (const hwloc_obj_t pkg = package(topology.get(), packageIndex)) {
        hwloc_set_cpubind(topology.get(), pkg->cpuset, HWLOC_CPUBIND_THREAD);
    }
}

std::string cpuPackageMask(uint32_t packageIndex)
{
    Topology topology;
    if (!topology) {
        return std::string();
    }
    const hwloc_obj_t pkg = package(topology.get(), packageIndex);
    if (!pkg || !pkg->cpuset) {
        return std::string();
    }
    char* text = nullptr;
    if (hwloc_bitmap_asprintf(&text, pkg->cpuset) < 0 || !text) {
        return std::string();
    }
    std::string mask(text);
    // hwloc allocates the text with malloc, so it is freed here once copied.
    std::free(text);
    return mask;
}

bool bindThreadToCpuMask(const std::string& mask)
{
    Topology topology;
    if (!topology) {
        return false;
    }
    std::unique_ptr<hwloc_bitmap_s, BitmapDeleter> set(hwloc_bitmap_alloc());
    if (!set) {
        return false;
    }
    hwloc_bitmap_sscanf(set.get(), mask.c_str());
    return hwloc_set_cpubind(topology.get(), set.get(), HWLOC_CPUBIND_THREAD) == 0;
}

std::string cpuTopologyText()
{
    Topology topology;
    if (!topology) {
        return std::string();
    }
    std::ostringstream out;
    // The handle is a pointer to hwloc_topology, so this picks the operator at the end, not the
    // standard one that prints an address.
    out << topology.get();
    return out.str();
}

}  // namespace vms_common::core

// Declared outside the namespace because its argument type is global, which lets
// argument-dependent lookup find it. A null topology writes nothing.
std::ostream& operator<<(std::ostream& out, hwloc_topology* topology)
{
    if (topology) {
        vms_common::core::writeObject(out, hwloc_get_root_obj(topology), 0);
    }
    return out;
}
