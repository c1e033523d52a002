#include "common/system/asio/cpu_topology.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace vms_common::core;

namespace {

// CPUs the calling thread may run on, as the kernel reports them.
cpu_set_t threadAffinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

}  // namespace

TEST(CpuTopology, CountsAgreeWithTheKernel)
{
    ASSERT_GE(cpuPackageCount(), 1u);
    // The topology holds every processor the process's cgroup allows; the thread's own affinity may be
    // narrower (taskset), and the machine may have more.
    const cpu_set_t allowed = threadAffinity();
    EXPECT_GE(cpuLogicalProcessorCount(), static_cast<uint32_t>(CPU_COUNT(&allowed)));
    EXPECT_LE(cpuLogicalProcessorCount(), static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_CONF)));
    uint32_t inPackages = 0;
    for (uint32_t i = 0; i < cpuPackageCount(); ++i) {
        const uint32_t n = cpuLogicalProcessorsInPackage(i);
        EXPECT_GE(n, 1u) << "package " << i;
        EXPECT_FALSE(cpuPackageMask(i).empty()) << "package " << i;
        inPackages += n;
    }
    EXPECT_EQ(inPackages, cpuLogicalProcessorCount());
}

TEST(CpuTopology, PackageBeyondTheLastGivesFallbacks)
{
    const uint32_t missing = cpuPackageCount();
    EXPECT_EQ(cpuPackageMask(missing), "");
    EXPECT_EQ(cpuLogicalProcessorsInPackage(missing), 0u);
}

TEST(CpuTopology, MaskBindingFollowsTheText)
{
    // Each case runs on a thread of its own, so the binding does not stay on the test's thread.
    struct Case {
        std::string mask;
        bool bound;
    } cases[] = {
        {cpuPackageMask(0), true},
        {"not a bitmap", false},
    };
    for (const Case& c : cases) {
        bool result = !c.bound;
        std::thread([&] { result = bindThreadToCpuMask(c.mask); }).join();
        EXPECT_EQ(result, c.bound) << c.mask;
    }
}

TEST(CpuTopology, BindingToAPackageRestrictsTheThreadToIt)
{
    const uint32_t perPackage = cpuLogicalProcessorsInPackage(0);
    int allowedAfter = -1;
    std::thread([&] {
        bindThreadToCpuPackage(0);
        const cpu_set_t set = threadAffinity();
        allowedAfter = CPU_COUNT(&set);
    }).join();
    EXPECT_EQ(static_cast<uint32_t>(allowedAfter), perPackage);
}

TEST(CpuTopology, TextIsATreeStartingAtTheMachine)
{
    const std::string text = cpuTopologyText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("Machine", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    // Every line below the root is indented by an even number of blanks, at most one level deeper than
    // the line before it; logical processors appear with their index and CPU set.
    std::istringstream lines(text);
    std::string line;
    size_t previousIndent = 0;
    bool first = true;
    int processors = 0;
    while (std::getline(lines, line)) {
        const size_t indent = line.find_first_not_of(' ');
        EXPECT_EQ(indent % 2, 0u) << line;
        if (!first) {
            EXPECT_LE(indent, previousIndent + 2) << line;
        }
        if (line.compare(indent, 3, "PU#") == 0) {
            ++processors;
            EXPECT_NE(line.find(" cpumask: 0x"), std::string::npos) << line;
        }
        previousIndent = indent;
        first = false;
    }
    EXPECT_EQ(static_cast<uint32_t>(processors), cpuLogicalProcessorCount());
}
