// The test main's watch over a process's end: one that hangs after its last case (here an exit handler
// that never returns) ends with exit code 3 and the stacks of its threads, the hanging function named.
#include "tests/common/child_program.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

void hangAtExit()
{
    for (;;) {
        std::this_thread::sleep_for(1h);
    }
}

TEST(TestProcessEnd, AProcessHangingAfterItsCasesEndsWithItsStacks)
{
    if (std::getenv("VEXOR_TEST_HANG_AT_EXIT") != nullptr) {
        std::atexit(hangAtExit);
        return;
    }
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    std::vector<std::string> environment{"VEXOR_TEST_HANG_AT_EXIT=1", "VEXOR_TEST_END_WATCH_SECONDS=1"};
    for (const char* name : {"PATH", "HOME"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    vexor::test::ChildProgram child(self, {self, "--gtest_filter=TestProcessEnd.*"}, environment);
    ASSERT_TRUE(child.started());
    const vexor::test::ChildEnd end = child.wait(300s);
    ASSERT_TRUE(end.ended) << child.output();
    EXPECT_EQ(end.exitCode, 3) << child.output();
    EXPECT_NE(child.output().find("[  PASSED  ] 1 test"), std::string::npos) << child.output();
    EXPECT_NE(child.output().find("has not ended 1 s after its last case (exit code 0)"), std::string::npos)
        << child.output();
    if (std::system("command -v gdb >/dev/null 2>&1") == 0) {
        EXPECT_NE(child.output().find("hangAtExit"), std::string::npos) << child.output();
    }
}

}  // namespace
