/*
 * Holds a per-name flock through one open descriptor, from a successful acquire() until release()
 * or destruction. The lock file itself stays on disk afterwards, since only the flock on it
 * counts.
 */
#include "common/platform/platform_instance_lock.h"

#include "common/platform/platform_files.h"
#include "common/platform/platform_folders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace vexor::platform {

InstanceLock::~InstanceLock()
{
    release();
}

int InstanceLock::lockFilePath(const std::string& name, std::string& out)
{
    std::string folder;
    if (int err = userRuntimeFolder(folder)) {
        return err;
    }
    // Names that differ only in replaced characters share one lock: "a/b" and "a_b" both use
    // "a_b.lock".
    std::string safe = name.empty() ? std::string("_") : name;
    for (char& c : safe) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        if (!keep) {
            c = '_';
        }
    }
    if (safe.front() == '.') {
        safe.front() = '_';
    }
    out = folder + "/" + safe + ".lock";
    return 0;
}

int InstanceLock::acquire(const std::string& name)
{
    // An earlier lock is given up first, so a failed acquire leaves this object holding nothing.
    release();
    std::string path;
    if (int err = lockFilePath(name, path)) {
        return err;
    }
    const int fd = openFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return -fd;
    }
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved before closeFile, which could change errno.
        const int err = errno;
        closeFile(fd);
        return err;
    }
    fd_ = fd;
    return 0;
}

void InstanceLock::release()
{
    if (fd_ < 0) {
        return;
    }
    // Closing the only descriptor of the open file releases the flock.
    closeFile(fd_);
    fd_ = -1;
}

}  // namespace vexor::platform
