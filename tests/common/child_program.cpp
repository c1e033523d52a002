#include "tests/common/child_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>

namespace vexor::test {

namespace {

std::string processReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

pid_t spawnChild(const std::string& program, const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment, const posix_spawn_file_actions_t& actions)
{
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment) {
        env.push_back(const_cast<char*>(e.c_str()));
    }
    env.push_back(nullptr);
    // The signals the test process blocks (none expected) must not be blocked in the program.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), env.data()) != 0) {
        pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    return pid;
}

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, const std::string& folder)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    if (folder.size() >= PATH_MAX) {
        // Too long for one chdir: one step per component.
        posix_spawn_file_actions_addchdir_np(&actions, "/");
        size_t start = 0;
        while (start < folder.size()) {
            size_t end = folder.find('/', start);
            if (end == std::string::npos) {
                end = folder.size();
            }
            if (end > start) {
                posix_spawn_file_actions_addchdir_np(&actions, folder.substr(start, end - start).c_str());
            }
            start = end + 1;
        }
    } else if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_ = spawnChild(program, argv, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    outputFd_ = fds[0];
}

ChildProgram::~ChildProgram()
{
    if (pid_ > 0 && !end_.ended) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (outputFd_ >= 0) {
        close(outputFd_);
    }
}

void ChildProgram::sendSignal(int signo) const
{
    if (pid_ > 0 && !end_.ended) {
        ::kill(pid_, signo);
    }
}

void ChildProgram::readAvailable(int timeoutMs)
{
    if (outputFd_ < 0) {
        return;
    }
    pollfd p{outputFd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return;
    }
    char buffer[4096];
    const ssize_t n = ::read(outputFd_, buffer, sizeof buffer);
    if (n > 0) {
        output_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
        close(outputFd_);
        outputFd_ = -1;
    }
}

ChildEnd ChildProgram::wait(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0 || end_.ended) {
        return end_;
    }
    // Readable once the child has ended: no polling for its end.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // The output the program left in the pipe.
            while (outputFd_ >= 0) {
                readAvailable(1000);
            }
            end_.ended = true;
            if (WIFEXITED(status)) {
                end_.exitCode = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                end_.signal = WTERMSIG(status);
            }
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {outputFd_, POLLIN, 0}};
        const nfds_t count = outputFd_ >= 0 ? 2 : 1;
        if (poll(fds, count, static_cast<int>(left.count())) > 0 && count == 2 && fds[1].revents != 0) {
            readAvailable(0);
        }
    }
    if (pidFd >= 0) {
        close(pidFd);
    }
    return end_;
}

std::string readFilesInFolder(const std::string& folder, const std::string& nameContains)
{
    std::string all;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return all;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name.find(nameContains) != std::string::npos) {
            all += processReadFile(folder + "/" + name);
        }
    }
    closedir(dir);
    return all;
}

size_t countTextInFolder(const std::string& folder, const std::string& nameContains, const std::string& text)
{
    const std::string all = readFilesInFolder(folder, nameContains);
    size_t count = 0;
    for (size_t pos = all.find(text); !text.empty() && pos != std::string::npos; pos = all.find(text, pos + 1)) {
        ++count;
    }
    return count;
}

bool waitForTextInFolder(const std::string& folder, const std::string& nameContains, const std::string& text,
                         std::chrono::milliseconds timeout, size_t occurrences)
{
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int watch = -1;
    bool found = false;
    for (;;) {
        if (watch < 0) {
            watch = inotify_add_watch(fd, folder.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
        }
        if (countTextInFolder(folder, nameContains, text) >= occurrences) {
            found = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // While the folder does not exist yet there is nothing to watch: look again shortly.
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, watch < 0 ? 10 : static_cast<int>(std::min<long long>(left.count(), 1000)));
        char events[4096];
        while (::read(fd, events, sizeof events) > 0) {}
    }
    close(fd);
    return found;
}

}  // namespace vexor::test
