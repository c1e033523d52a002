// A lock that tells whether another process of the same user already runs under a name: an exclusive,
// non-blocking flock on "<per-user runtime folder>/<name>.lock". The kernel drops it when the holding
// process ends in any way (also SIGKILL or a crash), so a stale lock never keeps a program from starting.
// The descriptor is close-on-exec, so child processes never inherit the lock.
//
// Nothing here logs: acquire() returns 0 or an errno value.
#pragma once

#include <string>

namespace vexor::platform {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // 0 when this process now holds the lock; EWOULDBLOCK when another process (or another InstanceLock
    // of this process) holds it; another errno value when the lock could not be tried.
    int acquire(const std::string& name);
    void release();
    bool held() const { return fd_ >= 0; }

    // The lock file used for a name: characters other than letters, digits, "-", "_" and "." become "_".
    static int lockFilePath(const std::string& name, std::string& out);

private:
    int fd_ = -1;
};

}  // namespace vexor::platform
