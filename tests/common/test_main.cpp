// Test main of every test executable.
// - Each test process gets its own HOME and XDG folders, so no test reads or writes the user's files.
// - The locale comes from the environment (setlocale(LC_ALL, "")), so the number tests can be run again
//   under LC_ALL=de_DE.UTF-8; a locale that was asked for but cannot be set fails the run.
// - With --vexor_case_batch=LIST --vexor_case_results=FOLDER the program runs the cases named in LIST (one
//   full name a line) in this one process, in an order shuffled by a fixed seed (VEXOR_TEST_SEED, printed),
//   and leaves each case's output and verdict in FOLDER for the case's own CTest test to report
//   (tests/common/test_case_report.cpp). See tests/common/test_batch.h.
// - A process that has not ended 120 s after its last case (a thread that never joins, a destructor that
//   waits on a peer) prints every thread's stack (gdb, when installed) and ends with exit code 3, so the
//   hang is a failure that names its place rather than a wait until CTest's limit.
#include "tests/common/test_batch.h"
#include "tests/common/test_support.h"

#include <gmock/gmock.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::unique_ptr<vexor::test::TempDir> g_home;

void isolateUserFolders()
{
    g_home = std::make_unique<vexor::test::TempDir>();
    const std::string home = g_home->path();
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "/config"},  {"XDG_DATA_HOME", "/data"},   {"XDG_CACHE_HOME", "/cache"},
        {"XDG_RUNTIME_DIR", "/runtime"}, {"XDG_STATE_HOME", "/state"}, {"TMPDIR", "/tmp"}};
    for (const auto& [var, sub] : folders) {
        const std::string dir = home + sub;
        std::filesystem::create_directories(dir);
        chmod(dir.c_str(), 0700);
        setenv(var, dir.c_str(), 1);
    }
    setenv("HOME", home.c_str(), 1);
}

// Started when the cases have ended: the rest is the process's own tear-down, which ends in far less.
void watchTheEnd(int rc)
{
    // gdb, a child of this process, may attach to it whatever the machine's ptrace scope.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // VEXOR_TEST_END_WATCH_SECONDS shortens the wait for the watch's own test.
    const char* given = std::getenv("VEXOR_TEST_END_WATCH_SECONDS");
    const long seconds = given != nullptr && std::atol(given) > 0 ? std::atol(given) : 120;
    std::thread([rc, seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr,
                     "\nthe test process has not ended %ld s after its last case (exit code %d); its "
                     "threads:\n",
                     seconds, rc);
        std::fflush(stderr);
        const std::string command =
            "gdb -p " + std::to_string(getpid()) + " -batch -nx -ex 'thread apply all bt' 1>&2 2>/dev/null </dev/null";
        if (std::system("command -v gdb >/dev/null 2>&1") == 0) {
            (void)std::system(command.c_str());
        } else {
            std::fprintf(stderr, "(gdb is not installed)\n");
        }
        std::fflush(stderr);
        _exit(3);
    }).detach();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* lcAll = std::getenv("LC_ALL");
    if (!std::setlocale(LC_ALL, "") && lcAll && *lcAll) {
        std::fprintf(stderr, "cannot set the locale LC_ALL=%s\n", lcAll);
        return 1;
    }
    // The batch's own flags leave argv before GoogleTest and the tests' applications see it.
    vexor::test::batch::BatchOptions batch = vexor::test::batch::takeBatchFlags(argc, argv);
    // A death test in a batch forks a process that other cases' threads may have left locks in: its child
    // starts the program again instead. (Given on the command line, so that the child sees it too.)
    static char threadsafeDeathTests[] = "--gtest_death_test_style=threadsafe";
    std::vector<char*> arguments(argv, argv + argc);
    if (batch.enabled()) {
        arguments.push_back(threadsafeDeathTests);
    }
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;
    argv = arguments.data();
    ::testing::InitGoogleMock(&count, argv);
    // Listing the tests for discovery must not create folders.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    isolateUserFolders();
    // A death test's child (started again with GoogleTest's internal flag) runs its one case as usual.
    if (batch.enabled() && ::testing::GTEST_FLAG(internal_run_death_test).empty()) {
        const int rc = vexor::test::batch::runBatch(batch);
        watchTheEnd(rc);
        g_home.reset();
        return rc;
    }
    const int rc = RUN_ALL_TESTS();
    watchTheEnd(rc);
    g_home.reset();
    return rc;
}
