// Test main of every test executable.
// - Each test process gets its own HOME and XDG folders, so no test reads or writes the user's files (a
//   death test's child uses its parent's).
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

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Beside the process's own folders stands a file naming the process: a process that cannot remove its
// folders (killed, crashed, ended with _exit) leaves them to the next test process, which removes those of
// every process that has ended.
std::string homeOwnerFile(const std::string& home)
{
    return home + ".owner";
}

void removeHomesOfEndedProcesses(const std::filesystem::path& root)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        const std::string suffix = ".owner";
        if (name.rfind("vexor-test-", 0) != 0 || name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const long pid = std::strtol(vexor::test::readFile(entry.path().string()).c_str(), nullptr, 10);
        struct stat info {};
        // Only this user's, and only where no process has that id any more (a reused id keeps the folders).
        if (pid <= 0 || ::lstat(entry.path().c_str(), &info) != 0 || info.st_uid != ::getuid() ||
            ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        const std::filesystem::path home = root / name.substr(0, name.size() - suffix.size());
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(home, ignored);
             !ignored && it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            std::error_code mode;
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                                         mode);
        }
        std::filesystem::remove_all(home, ignored);
        std::filesystem::remove(entry.path(), ignored);
    }
}

void endUserFolders()
{
    if (g_home) {
        std::remove(homeOwnerFile(g_home->path()).c_str());
        g_home.reset();
    }
}

void isolateUserFolders()
{
    const char* base = std::getenv("TMPDIR");
    removeHomesOfEndedProcesses(base != nullptr && *base != '\0' ? base : "/tmp");
    g_home = std::make_unique<vexor::test::TempDir>();
    vexor::test::writeFile(homeOwnerFile(g_home->path()), std::to_string(::getpid()));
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
    // A death test's child (the program started again with GoogleTest's internal flag) keeps the folders of
    // the process that started it, which removes them: the child ends by dying, and would leave its own.
    if (::testing::GTEST_FLAG(internal_run_death_test).empty()) {
        isolateUserFolders();
    }
    // A death test's child (started again with GoogleTest's internal flag) runs its one case as usual.
    if (batch.enabled() && ::testing::GTEST_FLAG(internal_run_death_test).empty()) {
        const int rc = vexor::test::batch::runBatch(batch);
        watchTheEnd(rc);
        endUserFolders();
        return rc;
    }
    const int rc = RUN_ALL_TESTS();
    watchTheEnd(rc);
    endUserFolders();
    return rc;
}
