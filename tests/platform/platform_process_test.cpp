#include "common/platform/platform_process.h"
#include "common/platform/platform_system.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <poll.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vexor::platform;

namespace {

// True when pid is no longer a child of this process that could be waited for (it has been reaped).
bool alreadyReaped(int pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

// Whether the process ends within the time (any process, not only a child).
bool endsWithin(int pid, std::chrono::milliseconds timeout)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return false;
    }
    pollfd ready{fd, POLLIN, 0};
    const bool ended = poll(&ready, 1, static_cast<int>(timeout.count())) == 1;
    close(fd);
    return ended;
}

// A file without any execute permission in the test's own temp folder.
std::string plainFile()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/plain-file";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f) {
        std::fputs("#!/bin/sh\n", f);
        std::fclose(f);
    }
    chmod(path.c_str(), 0600);
    return path;
}

TEST(PlatformProcess, BackgroundReapingLeavesNoZombie)
{
    std::vector<std::future<int>> ended;
    std::vector<int> pids;
    for (const char* program : {"/bin/true", "/bin/false", "/bin/true"}) {
        int error = -1;
        const int pid = spawnProcess(program, {}, &error);
        ASSERT_GT(pid, 0) << program;
        EXPECT_EQ(error, 0);
        auto promise = std::make_shared<std::promise<int>>();
        ended.push_back(promise->get_future());
        pids.push_back(pid);
        ASSERT_TRUE(reapInBackground(pid, [promise](int status) { promise->set_value(status); }));
    }
    const int expected[] = {0, 1, 0};
    for (std::size_t i = 0; i < ended.size(); ++i) {
        ASSERT_EQ(ended[i].wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(ended[i].get(), expected[i]);
        // The callback runs after the reap, so no zombie is left behind.
        EXPECT_TRUE(alreadyReaped(pids[i]));
    }
}

TEST(PlatformProcess, SpawnFailuresComeBackAsErrno)
{
    int error = 0;
    EXPECT_EQ(spawnProcess("/nonexistent/program", {}, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(spawnProcess("", {}, &error), -1);
    EXPECT_EQ(error, ENOENT);
    const std::string plain = plainFile();
    EXPECT_EQ(spawnProcess(plain, {}, &error), -1);  // no execute permission, not even for root
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(waitForProcess(getpid()), -1);  // not a child
    EXPECT_EQ(waitForProcess(0), -1);
    EXPECT_FALSE(reapInBackground(-1));
    EXPECT_EQ(killProcess(0), ESRCH);
}

TEST(PlatformProcess, WaitDecodesExitAndSignal)
{
    int pid = spawnProcess("/bin/sh", {"-c", "exit 42"}, nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitForProcess(pid), 42);
    pid = spawnProcess("/bin/sleep", {"30"}, nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(killProcess(pid), 0);
    EXPECT_EQ(waitForProcess(pid), 128 + SIGKILL);
}

TEST(PlatformProcess, SignalsBlockedByTheCallerAreNotPassedOn)
{
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
    const int pid = spawnProcess("/bin/sh", {"-c", "kill -TERM $$; exit 0"}, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitForProcess(pid), 128 + SIGTERM);
}

// The child reads exactly the given text on standard input, blanks and all, then end of file; a text that
// does not fit the pipe starts nothing.
TEST(PlatformProcess, InputReachesTheChildsStandardInput)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string out = std::string(tmp ? tmp : "/tmp") + "/stdin-copy";
    int error = -1;
    const std::string input = "a b\n\"quoted\" ;$x\n";
    const int pid = spawnProcessWithInput("/bin/sh", {"-c", "cat > \"$0\"", out}, input, &error);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(waitForProcess(pid), 0);
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[256] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof(buffer), f);
    std::fclose(f);
    EXPECT_EQ(std::string(buffer, n), input);

    const std::string huge(1 << 20, 'x');
    EXPECT_EQ(spawnProcessWithInput("/bin/true", {}, huge, &error), -1);
    EXPECT_EQ(error, E2BIG);
}

// Waiting for the end keeps the child unreaped, so its pid cannot be reused until waitForProcess.
TEST(PlatformProcess, WaitForEndLeavesTheChildToReap)
{
    int error = 0;
    const int pid = spawnProcess("/bin/sh", {"-c", "exit 7"}, &error);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitForProcessEnd(pid), 0);
    EXPECT_FALSE(alreadyReaped(pid));
    EXPECT_EQ(waitForProcess(pid), 7);
    EXPECT_TRUE(alreadyReaped(pid));
    EXPECT_EQ(waitForProcessEnd(pid), ECHILD);
}

// Children started with options (by fork and exec) behave as spawned ones do: arguments, input, status,
// start failures, a clean signal mask.
TEST(PlatformProcess, ChildrenWithOptionsStartAsOthersDo)
{
    SpawnOptions options;
    options.endsWithCaller = true;
    options.fileSizeLimit = 1 << 20;
    int error = -1;
    int pid = spawnProcess("/bin/sh", {"-c", "exit $0", "42"}, &error, options);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(waitForProcess(pid), 42);

    EXPECT_EQ(spawnProcess("/nonexistent/program", {}, &error, options), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(spawnProcess(plainFile(), {}, &error, options), -1);
    EXPECT_EQ(error, EACCES);

    const char* tmp = std::getenv("TMPDIR");
    const std::string out = std::string(tmp ? tmp : "/tmp") + "/stdin-copy-forked";
    const std::string input = "secret\n";
    // Standard input is the text, standard output /dev/null, and no other descriptor of ours is open.
    pid = spawnProcessWithInput("/bin/sh", {"-c", "cat > \"$0\"; echo seen; ls /proc/self/fd | wc -l >> \"$0\"", out},
                                input, &error, options);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitForProcess(pid), 0);
    // 0, 1, 2 and the descriptor ls lists its folder with.
    EXPECT_EQ(vexor::test::readFile(out), input + "4\n");

    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
    pid = spawnProcess("/bin/sh", {"-c", "kill -TERM $$; exit 0"}, nullptr, options);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitForProcess(pid), 128 + SIGTERM);
}

// A child that ends with its caller is killed when the thread that started it ends, the way it is when
// the whole process is killed; without the option it goes on running.
TEST(PlatformProcess, ChildEndsWithTheThreadThatStartedIt)
{
    for (const bool endsWithCaller : {true, false}) {
        SpawnOptions options;
        options.endsWithCaller = endsWithCaller;
        int pid = -1;
        std::thread([&] { pid = spawnProcess("/bin/sleep", {"60"}, nullptr, options); }).join();
        ASSERT_GT(pid, 0);
        if (endsWithCaller) {
            EXPECT_TRUE(endsWithin(pid, std::chrono::seconds(20)));
            EXPECT_EQ(waitForProcess(pid), 128 + SIGKILL);
        } else {
            siginfo_t info{};
            ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT), 0);
            EXPECT_EQ(info.si_pid, 0) << "ended with its caller although not asked to";
            killProcess(pid);
            EXPECT_EQ(waitForProcess(pid), 128 + SIGKILL);
        }
    }
}

// A child may not write a file beyond its limit: the write fails and ends it (SIGXFSZ).
TEST(PlatformProcess, FileSizeLimitStopsAChildThatWritesMore)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string out = std::string(tmp ? tmp : "/tmp") + "/limited";
    SpawnOptions options;
    options.fileSizeLimit = 100000;
    const int pid = spawnProcess("/bin/sh", {"-c", "head -c 5000000 /dev/zero > \"$0\"", out}, nullptr, options);
    ASSERT_GT(pid, 0);
    EXPECT_NE(waitForProcess(pid), 0);
    struct stat info {};
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 100000);
}

TEST(PlatformProcess, FindsProgramsOnThePath)
{
    const std::string sh = findProgramOnPath("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(access(sh.c_str(), X_OK), 0);
    EXPECT_EQ(findProgramOnPath("/bin/sh"), "/bin/sh");
    EXPECT_EQ(findProgramOnPath(plainFile()), "");
    EXPECT_EQ(findProgramOnPath("no-such-program-here"), "");
    EXPECT_EQ(findProgramOnPath(""), "");
}

TEST(PlatformSystem, RandomBytesVary)
{
    unsigned char a[32] = {};
    unsigned char b[32] = {};
    ASSERT_EQ(randomBytes(a, sizeof a), 0);
    ASSERT_EQ(randomBytes(b, sizeof b), 0);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    std::vector<unsigned char> big(100000);
    ASSERT_EQ(randomBytes(big.data(), big.size()), 0);
    EXPECT_EQ(std::set<unsigned char>(big.begin(), big.end()).size(), 256u);
}

TEST(PlatformSystem, NamesPathsAndErrors)
{
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(hostName(), host);
    EXPECT_FALSE(effectiveUserName().empty());

    const std::string exe = executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    EXPECT_NE(exe.find("platform_tests"), std::string::npos) << exe;

    // The texts of the C library's own messages (this thread reads them untranslated).
    const locale_t english = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(english);
    EXPECT_EQ(errorText(ENOENT), "No such file or directory");
    EXPECT_EQ(errorText(EACCES), "Permission denied");
    uselocale(previous);
    freelocale(english);
    EXPECT_GE(onlineProcessorCount(), 1);
}

// The count follows the calling thread's affinity mask as it is narrowed: one processor, two, and the whole
// mask the test was given (which, under taskset, is fewer than the machine's online processors).
TEST(PlatformSystem, UsableProcessorsFollowTheAffinityMask)
{
    const std::vector<int> allowed = vexor::test::allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(usableProcessorCount(), static_cast<int>(allowed.size()));
    EXPECT_LE(usableProcessorCount(), onlineProcessorCount());

    std::vector<std::size_t> narrowed{1, 2, allowed.size()};
    for (std::size_t want : narrowed) {
        if (want > allowed.size()) {
            continue;
        }
        SCOPED_TRACE("processors: " + std::to_string(want));
        int counted = 0;
        int setResult = -1;
        // The last processors of the mask rather than the first: a count taken from the lowest numbers
        // would pass by chance.
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t i = allowed.size() - want; i < allowed.size(); ++i) {
                CPU_SET(allowed[i], &set);
            }
            setResult = sched_setaffinity(0, sizeof set, &set);
            counted = usableProcessorCount();
        }).join();
        ASSERT_EQ(setResult, 0);
        EXPECT_EQ(counted, static_cast<int>(want));
    }
    // The thread's narrowing is its own: the caller still has its whole mask.
    EXPECT_EQ(usableProcessorCount(), static_cast<int>(allowed.size()));
}

TEST(PlatformSystem, SharedLibraries)
{
    std::string error;
    void* handle = openLibrary("libcrypto.so.3", &error);
    ASSERT_NE(handle, nullptr) << error;
    EXPECT_NE(librarySymbol(handle, "EVP_md5"), nullptr);
    EXPECT_EQ(librarySymbol(handle, "no_such_symbol"), nullptr);
    EXPECT_TRUE(closeLibrary(handle, &error));

    EXPECT_EQ(openLibrary("libno-such-library.so", &error), nullptr);
    EXPECT_NE(error.find("libno-such-library.so"), std::string::npos) << error;
    EXPECT_FALSE(closeLibrary(nullptr, &error));
    EXPECT_EQ(librarySymbol(nullptr, "x"), nullptr);
}

}  // namespace
