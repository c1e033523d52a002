// Helpers for tests of file locking and failing writes: a lock held by another process (util-linux
// flock(1)), a probe that sees a process waiting for a flock, and a forked child for tests that must
// change process-wide limits or namespaces.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace vexor::test {

// Runs the function in a forked child and returns its result as the child's exit code (0..255), or
// 128 + the signal number when the child was killed. The child ends with _exit, so no test teardown runs
// twice.
int runInChild(const std::function<int()>& body);

// Holds an exclusive flock on a file from another process: `flock FILE -c 'echo locked; read x'`.
// start() returns once the child reports that it holds the lock (it reads the child's output, no
// sleeping); release() makes the child's shell see end of input, so it exits and the lock goes.
class ShellFlockHolder {
public:
    ShellFlockHolder() = default;
    ~ShellFlockHolder();
    ShellFlockHolder(const ShellFlockHolder&) = delete;
    ShellFlockHolder& operator=(const ShellFlockHolder&) = delete;

    // False when the program cannot be started or did not report the lock.
    bool start(const std::string& flockProgram, const std::string& path);
    // Lets the lock go and reaps the child; returns its wait status (the shell ends with 1 at end of input).
    int release();

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

// True once /proc/locks shows a process waiting for a flock on the file the path names; false when that
// does not happen within the time-out.
bool waitForFlockWaiter(const std::string& path, std::chrono::milliseconds timeout);

// In a forked child: makes a private mount namespace (as root, or through a user namespace otherwise)
// and mounts a tmpfs of the given size on the folder. False when the system does not allow it.
bool mountSmallTmpfsInChild(const std::string& folder, const std::string& size);

// In a forked child: makes permission bits bind this process even when it runs as root (CI does), by
// clearing its effective capabilities. Files stay reachable, since root still owns them.
bool dropPermissionOverrides();

// In a forked child: fills the file system holding the folder by writing a file until it is full.
bool fillFileSystem(const std::string& folder);

}  // namespace vexor::test
