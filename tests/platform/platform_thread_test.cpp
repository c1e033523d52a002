/*
 * Checks the kernel's view of a thread, its id and its name, mostly from short-lived threads that
 * are joined before their results are read.
 */
#include "common/platform/platform_system.h"
#include "common/platform/platform_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>

using namespace vexor::platform;

TEST(PlatformThread, IdIsTheKernelsAndDiffersPerThread)
{
    const uint32_t mainId = currentThreadId();
    // The main thread's kernel id is the process id.
    EXPECT_EQ(mainId, static_cast<uint32_t>(getpid()));
    uint32_t otherId = 0;
    std::thread([&] { otherId = currentThreadId(); }).join();
    EXPECT_NE(otherId, 0u);
    EXPECT_NE(otherId, mainId);
}

TEST(PlatformThread, NamesLongerThanTheKernelKeepsAreCut)
{
    // Linux keeps 15 bytes of a name plus the terminator, so "TCP Server Thread 12" is cut after
    // "Thre", and cutting is still reported as success (0).
    struct Case {
        std::string given;
        std::string kept;
    } cases[] = {
        {"LogThread", "LogThread"},
        {"Exactly15Bytes!", "Exactly15Bytes!"},
        {"TCP Server Thread 12", "TCP Server Thre"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string seen = "unset";
        int rc = -1;
        // A thread of its own takes the name, so the test runner's thread keeps its own.
        std::thread([&] {
            rc = setCurrentThreadName(c.given);
            seen = currentThreadName();
        }).join();
        EXPECT_EQ(rc, 0) << c.given;
        EXPECT_EQ(seen, c.kept) << c.given;
    }
}
