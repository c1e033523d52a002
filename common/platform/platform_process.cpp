#include "common/platform/platform_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <linux/close_range.h>

extern char** environ;

namespace vexor::platform {

namespace {

// Owns the spawn attribute and file-action records for one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        attrOk_ = posix_spawnattr_init(&attr_) == 0;
        actionsOk_ = posix_spawn_file_actions_init(&actions_) == 0;
    }
    ~SpawnSetup()
    {
        if (actionsOk_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
        if (attrOk_) {
            posix_spawnattr_destroy(&attr_);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Returns 0 or an errno.
    // inputFd: the descriptor the child reads as standard input; -1 for /dev/null.
    int prepare(int inputFd)
    {
        if (!attrOk_ || !actionsOk_) {
            return ENOMEM;
        }
        // The caller's threads may block or catch signals; the child starts clean.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        int rc = posix_spawnattr_setsigmask(&attr_, &none);
        if (rc == 0) {
            rc = posix_spawnattr_setsigdefault(&attr_, &all);
        }
        if (rc == 0) {
            rc = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        }
        if (rc == 0) {
            rc = inputFd >= 0 ? posix_spawn_file_actions_adddup2(&actions_, inputFd, STDIN_FILENO)
                              : posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        if (rc == 0) {
            rc = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        // Descriptors the caller opened without close-on-exec (sockets, locked files) stay with the caller.
        if (rc == 0) {
            rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        }
        return rc;
    }

    posix_spawnattr_t* attr() { return &attr_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }

private:
    posix_spawnattr_t attr_{};
    posix_spawn_file_actions_t actions_{};
    bool attrOk_ = false;
    bool actionsOk_ = false;
};

int decodeWaitStatus(int status)
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A forked child that cannot become the program: the reason goes to the parent, the child ends.
[[noreturn]] void forkedChildFails(int reportFd, int error)
{
    [[maybe_unused]] const ssize_t ignored = write(reportFd, &error, sizeof error);
    _exit(127);
}

// The child's side of forkAndExec: only async-signal-safe calls between fork and exec, since other
// threads of the parent may have held locks at the fork. A failure is written to reportFd (close-on-exec,
// so the parent reads nothing when the exec worked).
[[noreturn]] void forkedChild(const char* program, char* const* argv, int inputFd, const SpawnOptions& options,
                              pid_t parent, int reportFd, int descriptorLimit)
{
    const auto fail = [reportFd](int error) { forkedChildFails(reportFd, error); };
    if (options.endsWithCaller) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
            fail(errno);
        }
        // The caller may have ended before the death signal was armed.
        if (getppid() != parent) {
            _exit(127);
        }
    }
    if (options.fileSizeLimit > 0) {
        const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            fail(errno);
        }
    }
    const int input = inputFd >= 0 ? inputFd : open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) {
        fail(errno);
    }
    const int output = open("/dev/null", O_WRONLY);
    if (output < 0 || dup2(output, STDOUT_FILENO) < 0) {
        fail(errno);
    }
    // Every descriptor above standard error closes at the exec, the report pipe last of all.
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < descriptorLimit; ++fd) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &defaultAction, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program, argv, environ);
    forkedChildFails(reportFd, errno);
}

// posix_spawn can neither arm a parent-death signal nor set a resource limit in the child, so children
// with such options are started by fork and exec.
int forkAndExec(const char* program, char* const* argv, int inputFd, const SpawnOptions& options, int& err)
{
    rlimit descriptors{};
    const int descriptorLimit = getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < 65536
                                    ? static_cast<int>(descriptors.rlim_cur)
                                    : 65536;
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        err = errno;
        return -1;
    }
    const pid_t parent = getpid();
    // No handler of this process may run in the child between fork and exec.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0) {
        forkedChild(program, argv, inputFd, options, parent, report[1], descriptorLimit);
    }
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        err = forkError;
        return -1;
    }
    int childError = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        waitForProcess(pid);
        err = childError;
        return -1;
    }
    return pid;
}

int spawnWithInput(const std::string& program, const std::vector<std::string>& arguments, int inputFd,
                   const SpawnOptions& options, int& err)
{
    err = 0;
    if (program.empty()) {
        err = ENOENT;
        return -1;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    if (options.endsWithCaller || options.fileSizeLimit > 0) {
        return forkAndExec(program.c_str(), argv.data(), inputFd, options, err);
    }
    SpawnSetup setup;
    err = setup.prepare(inputFd);
    if (err != 0) {
        return -1;
    }
    pid_t pid = -1;
    err = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
    if (err != 0) {
        return -1;
    }
    return pid;
}

}  // namespace

int spawnProcess(const std::string& program, const std::vector<std::string>& arguments, int* error,
                 const SpawnOptions& options)
{
    int ignored = 0;
    return spawnWithInput(program, arguments, -1, options, error ? *error : ignored);
}

int spawnProcessWithInput(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, int* error, const SpawnOptions& options)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) {
        err = errno;
        return -1;
    }
    // The whole input goes in before the child exists: no writer can block on a child that stopped
    // reading, and no SIGPIPE can reach this process. A non-blocking write shows an input too long for
    // the buffer instead of hanging.
    int rc = fcntl(fds[1], F_SETFL, O_NONBLOCK) == 0 ? 0 : errno;
    std::size_t written = 0;
    while (rc == 0 && written < input.size()) {
        const ssize_t n = write(fds[1], input.data() + written, input.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            rc = (n < 0 && errno != EAGAIN) ? errno : E2BIG;
        }
    }
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        err = rc;
        return -1;
    }
    const int pid = spawnWithInput(program, arguments, fds[0], options, err);
    close(fds[0]);
    return pid;
}

int waitForProcessEnd(int pid)
{
    if (pid <= 0) {
        return ECHILD;
    }
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

int waitForProcess(int pid)
{
    if (pid <= 0) {
        return -1;
    }
    int status = 0;
    for (;;) {
        const pid_t rc = waitpid(pid, &status, 0);
        if (rc == pid) {
            return decodeWaitStatus(status);
        }
        if (rc < 0 && errno != EINTR) {
            return -1;
        }
    }
}

bool reapInBackground(int pid, std::function<void(int status)> onEnded)
{
    if (pid <= 0) {
        return false;
    }
    // One small waiting thread per child: waitpid on that pid only, so statuses of children started by
    // others (Qt, the waiting form above) are never taken away from them.
    try {
        std::thread([pid, onEnded = std::move(onEnded)]() {
            const int status = waitForProcess(pid);
            if (onEnded) {
                onEnded(status);
            }
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

int killProcess(int pid)
{
    if (pid <= 0) {
        return ESRCH;
    }
    return kill(pid, SIGKILL) == 0 ? 0 : errno;
}

std::string findProgramOnPath(const std::string& name)
{
    if (name.empty()) {
        return std::string();
    }
    if (name.find('/') != std::string::npos) {
        return isExecutableFile(name) ? name : std::string();
    }
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = folders.find(':', start);
        std::string folder = folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (folder.empty()) {
            folder = ".";
        }
        const std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
        if (colon == std::string::npos) {
            return std::string();
        }
        start = colon + 1;
    }
}

}  // namespace vexor::platform
