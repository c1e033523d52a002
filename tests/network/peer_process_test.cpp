// The launcher of the tests' peer programs: a peer that writes more than a pipe holds goes on without a
// reader, a peer goes with the process that started it (killed, its pipes closed), and a peer started on
// a thread that ends stays.
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using vexor::test::PeerProcess;

// True once the descriptor turns readable (a pidfd: its process ended; a pipe: data or its end).
bool ppReadable(int fd, std::chrono::milliseconds timeout)
{
    pollfd wanted{fd, POLLIN, 0};
    return ::poll(&wanted, 1, static_cast<int>(timeout.count())) == 1;
}

int ppPidFd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

TEST(PeerProcess_peer, OutputLongerThanAPipeDoesNotStopThePeer)
{
    // Nobody waits for a line: before the output was drained all the time, the program stopped in its
    // write once the pipe (64 KiB) was full and never ended.
    PeerProcess peer("/usr/bin/head", {"-c", "1000000", "/dev/zero"});
    ASSERT_TRUE(peer.started());
    const int pidFd = ppPidFd(peer.pid());
    ASSERT_GE(pidFd, 0);
    EXPECT_TRUE(ppReadable(pidFd, 30s)) << "the peer is stuck in its output";
    ::close(pidFd);
    EXPECT_EQ(peer.stop(), 0);
    EXPECT_EQ(peer.output().size(), 1000000u);
}

// A peer that needs a while to end after SIGTERM (its children and files first): within the grace it ends by
// itself with its own status; past it, it is killed.
TEST(PeerProcess_peer, APeerThatEndsSlowlyIsKilledOnlyPastTheGraceGiven)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const std::string slowEnd = "import signal, sys, time\n"
                                "def end(*_):\n"
                                "    time.sleep(3)\n"
                                "    sys.exit(7)\n"
                                "signal.signal(signal.SIGTERM, end)\n"
                                "print('ready', flush=True)\n"
                                "time.sleep(600)\n";
    struct Case {
        std::chrono::milliseconds grace;
        int status;
    };
    for (const Case& c : {Case{30s, 7}, Case{500ms, -1}}) {
        PeerProcess peer(python, {"-c", slowEnd});
        ASSERT_FALSE(peer.waitForLine("ready", 30s).empty()) << peer.output();
        EXPECT_EQ(peer.stop(c.grace), c.status) << "grace " << c.grace.count() << " ms";
    }
}

TEST(PeerProcess_peer, PeerEndsWithTheProcessThatStartedIt)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    int pidPipe[2];
    int errorPipe[2];  // the owner's standard error, as a benchmark report reads it
    ASSERT_EQ(::pipe2(pidPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errorPipe, O_CLOEXEC), 0);
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        ::dup2(errorPipe[1], 2);
        PeerProcess standin(python, {vexor::test::peersDir() + "/ws_standin.py"});
        const bool up = !standin.waitForLine("PORT ", 20s).empty();
        const pid_t pid = up ? standin.pid() : -1;
        (void)!::write(pidPipe[1], &pid, sizeof(pid));
        // Until killed.
        while (true) {
            ::pause();
        }
    }
    ::close(pidPipe[1]);
    ::close(errorPipe[1]);
    pid_t standin = -1;
    ASSERT_TRUE(ppReadable(pidPipe[0], 30s));
    ASSERT_EQ(::read(pidPipe[0], &standin, sizeof(standin)), static_cast<ssize_t>(sizeof(standin)));
    ::close(pidPipe[0]);
    ASSERT_GT(standin, 0) << "the stand-in did not come up";
    const int standinFd = ppPidFd(standin);
    ASSERT_GE(standinFd, 0);

    ::kill(owner, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    const bool ended = ppReadable(standinFd, 20s);
    EXPECT_TRUE(ended) << "the stand-in outlived its owner";
    if (!ended) {
        ::kill(standin, SIGKILL);  // a failed run leaves nothing behind
    }
    ::close(standinFd);
    // Nothing holds the owner's standard error open any more: its reader sees the end.
    ASSERT_TRUE(ppReadable(errorPipe[0], 20s));
    char byte;
    ssize_t n;
    while ((n = ::read(errorPipe[0], &byte, 1)) > 0) {}
    EXPECT_EQ(n, 0);
    ::close(errorPipe[0]);
}

TEST(PeerProcess_peer, PeerStartedOnAThreadOutlivesTheThread)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    // Answers SIGUSR1 with a line: a peer killed when its starting thread ended cannot.
    const std::string script = "import signal\n"
                               "signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])\n"
                               "print('READY', flush=True)\n"
                               "signal.sigwait([signal.SIGUSR1])\n"
                               "print('GOT', flush=True)\n";
    std::unique_ptr<PeerProcess> peer;
    pid_t starter = 0;
    std::thread thread([&] {
        starter = static_cast<pid_t>(::syscall(SYS_gettid));
        peer = std::make_unique<PeerProcess>(python, std::vector<std::string>{"-c", script});
    });
    thread.join();
    ASSERT_TRUE(peer->started());
    ASSERT_NE(peer->waitForLine("READY", 20s), "");
    // A joined thread may still be ending in the kernel, where a death signal would be sent; it is gone
    // once its entry leaves /proc. The kernel offers no event for that: look again shortly.
    const std::string entry = "/proc/self/task/" + std::to_string(starter);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    struct stat info {};
    while (::stat(entry.c_str(), &info) == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);
    }
    ASSERT_NE(::stat(entry.c_str(), &info), 0) << "the thread did not end";
    ASSERT_EQ(::kill(peer->pid(), SIGUSR1), 0);
    EXPECT_NE(peer->waitForLine("GOT", 20s), "") << "the peer died with the thread that started it";
}

}  // namespace
