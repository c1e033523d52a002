// The test main's watch over a process's end: one that hangs after its last case (here an exit handler
// that never returns) ends with exit code 3 and the stacks of its threads, the hanging function named; and
// the folders a process left when it could not end normally are removed by the next one.
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
    vexor::test::ChildProgram child(self, {self, "--gtest_filter=TestProcessEnd.AProcessHanging*"}, environment);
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

// A process that ended without removing its folders (its id no longer in use), one that still runs (this
// one), and a folder without a file naming its process: the next test process removes the first only.
TEST(TestProcessEnd, TheFoldersOfAnEndedProcessAreRemovedByTheNext)
{
    if (std::getenv("VEXOR_TEST_ONLY_START") != nullptr) {
        return;
    }
    vexor::test::TempDir root;
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto leave = [&](const std::string& name, pid_t owner) {
        std::filesystem::create_directories(root.file(name + "/config/vexor"));
        vexor::test::writeFile(root.file(name + "/config/vexor/settings.ini"), "[a]\n");
        std::filesystem::permissions(root.file(name + "/config"),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (owner > 0) {
            vexor::test::writeFile(root.file(name + ".owner"), std::to_string(owner));
        }
    };
    leave("vexor-test-ended", ended);
    leave("vexor-test-running", ::getpid());
    leave("vexor-test-unowned", 0);
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    vexor::test::ChildProgram child(self, {self, "--gtest_filter=TestProcessEnd.TheFoldersOf*"},
                                    {"VEXOR_TEST_ONLY_START=1", "TMPDIR=" + root.path()});
    ASSERT_TRUE(child.started());
    const vexor::test::ChildEnd end = child.wait(300s);
    ASSERT_TRUE(end.ended && end.exitCode == 0) << child.output();
    EXPECT_FALSE(std::filesystem::exists(root.file("vexor-test-ended")));
    EXPECT_FALSE(std::filesystem::exists(root.file("vexor-test-ended.owner")));
    EXPECT_TRUE(std::filesystem::exists(root.file("vexor-test-running/config/vexor/settings.ini")));
    EXPECT_TRUE(std::filesystem::exists(root.file("vexor-test-unowned/config/vexor/settings.ini")));
    // The child's own folders went with its normal end.
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
        left += entry.path().filename().string().rfind("vexor-test-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(left, 3u);
}

}  // namespace
